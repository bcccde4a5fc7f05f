// The Vulkan backend under the graphics device: surfaces that the device draws into get an
// image on the Vulkan device (their mirror); clears are recorded into the frame's command
// buffer and reach the device at Present or when the host looks at the pixels, which is the
// only time the host waits. Every image stays in the general layout, so transfers, clears and
// later draws need only memory barriers between them.
#include <algorithm>
#include <cstring>
#include <vector>

#include <plat/gpu/Gpu.h>
#include <plat/gpu/VulkanCore.h>

#include "GpuLocal.h"

namespace plat::gpu {

namespace vk = vulkan;

namespace detail {

struct Mirror {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    std::uint32_t width = 0, height = 0;
    bool deviceNewer = false;  // the device changed the image since the host pixels were read
    bool hostNewer = false;    // the host changed its pixels since the image was written
};

}  // namespace detail

struct MirrorAccess {
    static detail::Mirror*& mirror(const Surface* s) { return const_cast<Surface*>(s)->mirror_; }
    static std::uint8_t* pixels(const Surface* s) { return s->pixels_; }
    static std::uint32_t pitch(const Surface* s) { return s->pitch_; }
};

namespace detail {

namespace {

// Frames in flight: a command buffer is reused only after its fence says it is done.
constexpr std::uint32_t kFramesInFlight = 2;

struct Staging {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

struct Frame {
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    bool submitted = false;
    std::vector<Staging> staging;  // let go once the fence signals
};

struct State {
    vk::Context* c = nullptr;
    Frame frames[kFramesInFlight];
    std::uint32_t current = 0;
    bool recording = false;
    bool anyWork = false;
    // The targets of the open rendering, if any.
    bool rendering = false;
    Surface* passTargets[kRenderTargetCount] = {};
    Surface* passDepth = nullptr;
};

State* gState = nullptr;

struct FormatMap {
    VkFormat format;
    VkImageAspectFlags aspect;
};

FormatMap deviceFormat(Format f) {
    switch (f) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8: return {VK_FORMAT_B8G8R8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::A8B8G8R8:
        case Format::X8B8G8R8: return {VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::R5G6B5: return {VK_FORMAT_R5G6B5_UNORM_PACK16, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::X1R5G5B5:
        case Format::A1R5G5B5: return {VK_FORMAT_A1R5G5B5_UNORM_PACK16, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::A2R10G10B10: return {VK_FORMAT_A2R10G10B10_UNORM_PACK32, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::L8: return {VK_FORMAT_R8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::A8L8: return {VK_FORMAT_R8G8_UNORM, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::G16R16: return {VK_FORMAT_R16G16_UNORM, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::A16B16G16R16: return {VK_FORMAT_R16G16B16A16_UNORM, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::R32F: return {VK_FORMAT_R32_SFLOAT, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::G16R16F: return {VK_FORMAT_R16G16_SFLOAT, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::A16B16G16R16F: return {VK_FORMAT_R16G16B16A16_SFLOAT, VK_IMAGE_ASPECT_COLOR_BIT};
        case Format::A32B32G32R32F: return {VK_FORMAT_R32G32B32A32_SFLOAT, VK_IMAGE_ASPECT_COLOR_BIT};
        // Depth is kept as floats on the host whatever its nominal bits; so on the device.
        case Format::D16:
        case Format::D24X8: return {VK_FORMAT_D32_SFLOAT, VK_IMAGE_ASPECT_DEPTH_BIT};
        case Format::D24S8:
        case Format::D24FS8:
            return {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT};
        default: return {VK_FORMAT_UNDEFINED, 0};
    }
}

bool attachable(VkFormat format, bool depth) {
    VkFormatProperties p{};
    vkGetPhysicalDeviceFormatProperties(gState->c->physical, format, &p);
    const VkFormatFeatureFlags need =
        (depth ? VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT) |
        VK_FORMAT_FEATURE_TRANSFER_SRC_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    return (p.optimalTilingFeatures & need) == need;
}

void memoryBarrier(VkCommandBuffer c) {
    VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(c, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b, 0,
                         nullptr, 0, nullptr);
}

void releaseStaging(Frame& f) {
    for (const Staging& s : f.staging) {
        vkDestroyBuffer(gState->c->device, s.buffer, nullptr);
        vkFreeMemory(gState->c->device, s.memory, nullptr);
    }
    f.staging.clear();
}

// The frame's command buffer, begun (waiting for its previous use first).
VkCommandBuffer commands() {
    Frame& f = gState->frames[gState->current];
    if (!gState->recording) {
        if (f.submitted) {
            vkWaitForFences(gState->c->device, 1, &f.fence, VK_TRUE, UINT64_MAX);
            vkResetFences(gState->c->device, 1, &f.fence);
            f.submitted = false;
            releaseStaging(f);
        }
        vkResetCommandBuffer(f.commands, 0);
        VkCommandBufferBeginInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        cbi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(f.commands, &cbi);
        gState->recording = true;
    }
    return f.commands;
}

void endRendering() {
    if (!gState->rendering) return;
    vkCmdEndRendering(commands());
    memoryBarrier(commands());
    gState->rendering = false;
}

// Sends the recorded commands to the device; wait: until they are done.
void submit(bool wait) {
    if (!gState->recording) return;
    endRendering();
    Frame& f = gState->frames[gState->current];
    vkEndCommandBuffer(f.commands);
    VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    si.commandBufferCount = 1;
    si.pCommandBuffers = &f.commands;
    vkQueueSubmit(gState->c->queue, 1, &si, f.fence);
    f.submitted = true;
    gState->recording = false;
    if (wait) {
        vkWaitForFences(gState->c->device, 1, &f.fence, VK_TRUE, UINT64_MAX);
        vkResetFences(gState->c->device, 1, &f.fence);
        f.submitted = false;
        releaseStaging(f);
    } else {
        gState->current = (gState->current + 1) % kFramesInFlight;
    }
}

// A host-visible buffer of bytes; kept until the frame's commands are done.
Staging staging(std::size_t bytes, VkBufferUsageFlags usage) {
    Staging s;
    VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bi.size = std::max<std::size_t>(bytes, 16);
    bi.usage = usage;
    if (vkCreateBuffer(gState->c->device, &bi, nullptr, &s.buffer) != VK_SUCCESS) return {};
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(gState->c->device, s.buffer, &req);
    const std::int32_t type = gState->c->memoryType(
        req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = std::uint32_t(type < 0 ? 0 : type);
    if (type < 0 || vkAllocateMemory(gState->c->device, &ai, nullptr, &s.memory) != VK_SUCCESS) {
        vkDestroyBuffer(gState->c->device, s.buffer, nullptr);
        return {};
    }
    vkBindBufferMemory(gState->c->device, s.buffer, s.memory, 0);
    gState->frames[gState->current].staging.push_back(s);
    return s;
}

// Bytes per pixel of the device image's aspect.
std::uint32_t aspectBytes(const Mirror& m, VkImageAspectFlagBits aspect, Format f) {
    if (aspect == VK_IMAGE_ASPECT_DEPTH_BIT) return 4;
    if (aspect == VK_IMAGE_ASPECT_STENCIL_BIT) return 1;
    (void)m;
    return storedBytesPerPixel(f);
}

// Copies the host pixels into the image (recorded; the frame's commands carry it).
void upload(const Surface* s, Mirror& m) {
    const SurfaceDesc& d = s->GetDesc();
    const std::uint8_t* pixels = MirrorAccess::pixels(s);
    const std::uint32_t pitch = MirrorAccess::pitch(s);
    const bool depth = formatInfo(d.format).depth;
    const VkImageAspectFlagBits aspects[2] = {depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT,
                                              VK_IMAGE_ASPECT_STENCIL_BIT};
    endRendering();
    VkCommandBuffer c = commands();
    for (VkImageAspectFlagBits aspect : aspects) {
        if (!(m.aspect & aspect)) continue;
        const std::uint32_t bpp = aspectBytes(m, aspect, d.format);
        const std::size_t bytes = std::size_t(d.width) * d.height * bpp;
        Staging st = staging(bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        if (!st.buffer) return;
        std::uint8_t* mapped = nullptr;
        vkMapMemory(gState->c->device, st.memory, 0, VK_WHOLE_SIZE, 0, reinterpret_cast<void**>(&mapped));
        for (std::uint32_t y = 0; y < d.height; ++y) {
            const std::uint8_t* row = pixels + std::size_t(y) * pitch;
            std::uint8_t* out = mapped + std::size_t(y) * d.width * bpp;
            if (!depth) {
                std::memcpy(out, row, std::size_t(d.width) * bpp);
            } else {
                // Host depth pixels are {float depth, u32 stencil}.
                for (std::uint32_t x = 0; x < d.width; ++x) {
                    if (aspect == VK_IMAGE_ASPECT_DEPTH_BIT) {
                        std::memcpy(out + x * 4, row + x * 8, 4);
                    } else {
                        std::uint32_t stencil;
                        std::memcpy(&stencil, row + x * 8 + 4, 4);
                        out[x] = std::uint8_t(stencil);
                    }
                }
            }
        }
        vkUnmapMemory(gState->c->device, st.memory);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VkImageAspectFlags(aspect), 0, 0, 1};
        copy.imageExtent = {d.width, d.height, 1};
        vkCmdCopyBufferToImage(c, st.buffer, m.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    }
    memoryBarrier(c);
    m.hostNewer = false;
}

// Reads the image back into the host pixels: the one place the host waits for the device.
void download(const Surface* s, Mirror& m) {
    const SurfaceDesc& d = s->GetDesc();
    const bool depth = formatInfo(d.format).depth;
    const VkImageAspectFlagBits aspects[2] = {depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT,
                                              VK_IMAGE_ASPECT_STENCIL_BIT};
    endRendering();
    VkCommandBuffer c = commands();
    Staging out[2];
    for (int i = 0; i < 2; ++i) {
        if (!(m.aspect & aspects[i])) continue;
        const std::uint32_t bpp = aspectBytes(m, aspects[i], d.format);
        out[i] = staging(std::size_t(d.width) * d.height * bpp, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        if (!out[i].buffer) return;
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VkImageAspectFlags(aspects[i]), 0, 0, 1};
        copy.imageExtent = {d.width, d.height, 1};
        vkCmdCopyImageToBuffer(c, m.image, VK_IMAGE_LAYOUT_GENERAL, out[i].buffer, 1, &copy);
    }
    memoryBarrier(c);
    // The staging buffers stay listed with the frame: map them before the wait lets them go.
    std::uint8_t* mapped[2] = {};
    for (int i = 0; i < 2; ++i)
        if (out[i].memory)
            vkMapMemory(gState->c->device, out[i].memory, 0, VK_WHOLE_SIZE, 0, reinterpret_cast<void**>(&mapped[i]));
    Frame& f = gState->frames[gState->current];
    std::vector<Staging> keep;
    keep.swap(f.staging);
    submit(true);
    std::uint8_t* pixels = MirrorAccess::pixels(s);
    const std::uint32_t pitch = MirrorAccess::pitch(s);
    const bool opaque = d.format == Format::X8R8G8B8 || d.format == Format::X8B8G8R8;
    for (std::uint32_t y = 0; y < d.height; ++y) {
        std::uint8_t* row = pixels + std::size_t(y) * pitch;
        if (!depth) {
            const std::uint32_t bpp = storedBytesPerPixel(d.format);
            std::memcpy(row, mapped[0] + std::size_t(y) * d.width * bpp, std::size_t(d.width) * bpp);
            // The unused byte of the X formats reads as the host writes it.
            if (opaque)
                for (std::uint32_t x = 0; x < d.width; ++x) row[x * 4 + 3] = 0xFF;
            if (d.format == Format::X1R5G5B5)
                for (std::uint32_t x = 0; x < d.width; ++x) row[x * 2 + 1] |= 0x80;
        } else {
            for (std::uint32_t x = 0; x < d.width; ++x) {
                std::memcpy(row + x * 8, mapped[0] + (std::size_t(y) * d.width + x) * 4, 4);
                const std::uint32_t stencil = mapped[1] ? mapped[1][std::size_t(y) * d.width + x] : 0;
                std::memcpy(row + x * 8 + 4, &stencil, 4);
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        if (mapped[i]) vkUnmapMemory(gState->c->device, out[i].memory);
    for (const Staging& st : keep) {
        vkDestroyBuffer(gState->c->device, st.buffer, nullptr);
        vkFreeMemory(gState->c->device, st.memory, nullptr);
    }
    m.deviceNewer = false;
}

// The surface's device image, made (and filled from the host) on first use; null when the
// format cannot live on the device.
Mirror* mirrorOf(Surface* s) {
    Mirror*& slot = MirrorAccess::mirror(s);
    if (slot) {
        if (slot->hostNewer) upload(s, *slot);
        return slot;
    }
    const SurfaceDesc& d = s->GetDesc();
    const bool depth = formatInfo(d.format).depth;
    const FormatMap f = deviceFormat(d.format);
    if (f.format == VK_FORMAT_UNDEFINED || !attachable(f.format, depth)) return nullptr;
    vk::Context& c = *gState->c;
    auto* m = new Mirror;
    m->format = f.format;
    m->aspect = f.aspect;
    m->width = d.width;
    m->height = d.height;
    VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ii.imageType = VK_IMAGE_TYPE_2D;
    ii.format = f.format;
    ii.extent = {d.width, d.height, 1};
    ii.mipLevels = 1;
    ii.arrayLayers = 1;
    ii.samples = VK_SAMPLE_COUNT_1_BIT;
    ii.tiling = VK_IMAGE_TILING_OPTIMAL;
    ii.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
               (depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    ii.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkMemoryRequirements req{};
    std::int32_t type = -1;
    if (vkCreateImage(c.device, &ii, nullptr, &m->image) == VK_SUCCESS) {
        vkGetImageMemoryRequirements(c.device, m->image, &req);
        type = c.memoryType(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        if (type < 0) type = c.memoryType(req.memoryTypeBits, 0);
    }
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = std::uint32_t(type);
    if (type < 0 || vkAllocateMemory(c.device, &ai, nullptr, &m->memory) != VK_SUCCESS) {
        if (m->image) vkDestroyImage(c.device, m->image, nullptr);
        delete m;
        return nullptr;
    }
    vkBindImageMemory(c.device, m->image, m->memory, 0);
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = m->image;
    vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
    vi.format = f.format;
    vi.subresourceRange = {f.aspect, 0, 1, 0, 1};
    vkCreateImageView(c.device, &vi, nullptr, &m->view);
    endRendering();
    vk::imageBarrier(commands(), m->image, f.aspect, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
    slot = m;
    upload(s, *m);
    return m;
}

// Opens rendering into the targets and depth unless it is open with them already.
bool beginRendering(Surface* const* targets, std::uint32_t count, Surface* depth) {
    bool same = gState->rendering && gState->passDepth == depth;
    for (std::uint32_t i = 0; i < kRenderTargetCount && same; ++i)
        same = gState->passTargets[i] == (i < count ? targets[i] : nullptr);
    if (same) return true;
    Mirror* colour[kRenderTargetCount] = {};
    Mirror* depthMirror = nullptr;
    std::uint32_t width = UINT32_MAX, height = UINT32_MAX;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!targets[i]) continue;
        if (!(colour[i] = mirrorOf(targets[i]))) return false;
        width = std::min(width, colour[i]->width);
        height = std::min(height, colour[i]->height);
    }
    if (depth) {
        if (!(depthMirror = mirrorOf(depth))) return false;
        width = std::min(width, depthMirror->width);
        height = std::min(height, depthMirror->height);
    }
    if (width == UINT32_MAX) return false;
    endRendering();
    VkRenderingAttachmentInfo attachments[kRenderTargetCount] = {};
    for (std::uint32_t i = 0; i < kRenderTargetCount; ++i) {
        attachments[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        attachments[i].imageView = colour[i] ? colour[i]->view : VK_NULL_HANDLE;
        attachments[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        attachments[i].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachments[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    }
    VkRenderingAttachmentInfo depthAttachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    depthAttachment.imageView = depthMirror ? depthMirror->view : VK_NULL_HANDLE;
    depthAttachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    depthAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    depthAttachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
    ri.renderArea = {{0, 0}, {width, height}};
    ri.layerCount = 1;
    ri.colorAttachmentCount = count;
    ri.pColorAttachments = attachments;
    if (depthMirror) {
        ri.pDepthAttachment = &depthAttachment;
        if (depthMirror->aspect & VK_IMAGE_ASPECT_STENCIL_BIT) ri.pStencilAttachment = &depthAttachment;
    }
    vkCmdBeginRendering(commands(), &ri);
    gState->rendering = true;
    for (std::uint32_t i = 0; i < kRenderTargetCount; ++i) gState->passTargets[i] = i < count ? targets[i] : nullptr;
    gState->passDepth = depth;
    return true;
}

}  // namespace

bool vulkanStart(std::string* why) {
    vk::Context& c = vk::context();
    if (!c.ready()) return *why = c.error, false;
    if (!c.dynamicRendering) return *why = "the Vulkan device lacks dynamic rendering (Vulkan 1.3)", false;
    if (gState) return true;
    gState = new State;
    gState->c = &c;
    for (Frame& f : gState->frames) {
        VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        cai.commandPool = c.pool;
        cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        cai.commandBufferCount = 1;
        VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        if (vkAllocateCommandBuffers(c.device, &cai, &f.commands) != VK_SUCCESS ||
            vkCreateFence(c.device, &fci, nullptr, &f.fence) != VK_SUCCESS) {
            vulkanStop();
            return *why = "the Vulkan device refused command buffers", false;
        }
    }
    return true;
}

void vulkanStop() {
    if (!gState) return;
    submit(true);
    vkDeviceWaitIdle(gState->c->device);
    for (Frame& f : gState->frames) {
        releaseStaging(f);
        if (f.fence) vkDestroyFence(gState->c->device, f.fence, nullptr);
        if (f.commands) vkFreeCommandBuffers(gState->c->device, gState->c->pool, 1, &f.commands);
    }
    delete gState;
    gState = nullptr;
}

void hostAccess(const Surface* s, bool write) {
    Mirror* m = MirrorAccess::mirror(s);
    if (!m || !gState) return;
    if (m->deviceNewer) download(s, *m);
    if (write) m->hostNewer = true;
}

void dropMirror(Surface* s) {
    Mirror*& m = MirrorAccess::mirror(s);
    if (!m) return;
    if (gState) {
        // Recorded commands may use the image: they finish first.
        submit(true);
        for (Frame& f : gState->frames)
            if (f.submitted) {
                vkWaitForFences(gState->c->device, 1, &f.fence, VK_TRUE, UINT64_MAX);
                vkResetFences(gState->c->device, 1, &f.fence);
                f.submitted = false;
                releaseStaging(f);
            }
        for (Surface*& t : gState->passTargets)
            if (t == s) t = nullptr;
        if (gState->passDepth == s) gState->passDepth = nullptr;
        VkDevice d = gState->c->device;
        vkDestroyImageView(d, m->view, nullptr);
        vkDestroyImage(d, m->image, nullptr);
        vkFreeMemory(d, m->memory, nullptr);
    }
    delete m;
    m = nullptr;
}

bool vulkanClear(Surface* const* targets, std::uint32_t targetCount, Surface* depth, const Rect* rects,
                 std::uint32_t rectCount, std::uint32_t flags, const Color& color, float z, std::uint32_t stencil) {
    if (!gState) return false;
    if (!beginRendering(targets, targetCount, depth)) return false;
    std::vector<VkClearAttachment> attachments;
    if (flags & kClearTarget)
        for (std::uint32_t i = 0; i < targetCount; ++i) {
            if (!targets[i]) continue;
            VkClearAttachment a{VK_IMAGE_ASPECT_COLOR_BIT, i, {}};
            a.clearValue.color = {{color.r, color.g, color.b, color.a}};
            attachments.push_back(a);
        }
    VkImageAspectFlags depthAspects = 0;
    if ((flags & kClearDepth) && depth) depthAspects |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if ((flags & kClearStencil) && depth) depthAspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
    if (depthAspects) {
        VkClearAttachment a{depthAspects, 0, {}};
        a.clearValue.depthStencil = {std::clamp(z, 0.0f, 1.0f), stencil & 0xFF};
        attachments.push_back(a);
    }
    std::vector<VkClearRect> clearRects;
    for (std::uint32_t i = 0; i < rectCount; ++i) {
        const Rect& r = rects[i];
        if (r.left >= r.right || r.top >= r.bottom) continue;
        clearRects.push_back({{{r.left, r.top}, {std::uint32_t(r.right - r.left), std::uint32_t(r.bottom - r.top)}}, 0, 1});
    }
    if (!attachments.empty() && !clearRects.empty())
        vkCmdClearAttachments(commands(), std::uint32_t(attachments.size()), attachments.data(),
                              std::uint32_t(clearRects.size()), clearRects.data());
    for (std::uint32_t i = 0; i < targetCount; ++i)
        if (targets[i] && (flags & kClearTarget)) MirrorAccess::mirror(targets[i])->deviceNewer = true;
    if (depthAspects) MirrorAccess::mirror(depth)->deviceNewer = true;
    return true;
}

void vulkanPresent() {
    if (gState) submit(false);
}

}  // namespace detail
}  // namespace plat::gpu
