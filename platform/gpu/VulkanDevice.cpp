// The Vulkan backend under the graphics device: surfaces that the device draws into get an
// image on the Vulkan device (their mirror); clears are recorded into the frame's command
// buffer and reach the device at Present or when the host looks at the pixels, which is the
// only time the host waits. Every image stays in the general layout, so transfers, clears and
// later draws need no layout changes between them; each image's accesses are tracked so that a
// barrier goes in only where a later command reads what an earlier one wrote or writes over
// what it used (a software device waits for all its threads at every barrier).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pthread.h>

#include <plat/gpu/Gpu.h>
#include <plat/gpu/PresentHook.h>
#include <plat/gpu/VulkanCore.h>
#include <plat/os/Process.h>

#include "GpuLocal.h"

namespace plat::gpu {

namespace vk = vulkan;
using namespace vulkan::calls;

namespace detail {

struct Mirror {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkImageView sampleView = VK_NULL_HANDLE;  // as draws sample the surface's texture, made on first use
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    std::uint32_t width = 0, height = 0;
    bool sampled = false;      // the image can be read by the copy program
    bool deviceNewer = false;  // the device changed the image since the host pixels were read
    bool hostNewer = false;    // the host changed its pixels since the image was written
};

}  // namespace detail

struct MirrorAccess {
    static detail::Mirror*& mirror(const Surface* s) { return const_cast<Surface*>(s)->mirror_; }
    static std::uint8_t* pixels(const Surface* s) { return s->pixels_; }
    static std::uint32_t pitch(const Surface* s) { return s->pitch_; }
    static const Texture* container(const Surface* s) { return s->container_; }
    static Texture* face(const CubeTexture* c, std::uint32_t i) { return c->faces_[i]; }
    static Texture* slices(const VolumeTexture* v, std::uint32_t level) { return v->slices_[level]; }
};

namespace detail {

namespace {

// Frames in flight: a command buffer is reused only after its fence says it is done.
constexpr std::uint32_t kFramesInFlight = 2;

struct Staging {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

// A frame's picture copied out by the frame's commands, written once they are done.
struct Capture {
    VkDeviceMemory memory = VK_NULL_HANDLE;  // one of the frame's staging buffers
    FramePicture picture;                    // all but its rows
};

struct Frame {
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    bool submitted = false;
    std::vector<Staging> staging;  // let go once the fence signals
    std::vector<Capture> captures;  // handed to the picture writer once the fence signals
};

// What the command buffer being recorded has bound and set: a draw that needs the same
// leaves it, since each change costs a software device a revalidation.
struct Recorded {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkViewport viewport{};
    VkRect2D scissor{};
    float depthBias[2] = {};
    float blend[4] = {};
    std::uint32_t stencilReference = 0;
    VkCullModeFlags cull = VK_CULL_MODE_NONE;
    bool set = false;  // the values above are in the command buffer
    // Bound vertex streams and constant blocks (none until the first draw binds them).
    VkBuffer vertexBuffers[kStreamCount + 1] = {};
    VkDeviceSize vertexOffsets[kStreamCount + 1] = {};
    std::uint32_t vertexBufferCount = 0;
    VkDescriptorSet blocks = VK_NULL_HANDLE;
    std::uint32_t blockOffsets[2] = {};
    VkDescriptorSet textures = VK_NULL_HANDLE;
};

// Presenting through a swap chain of the window's surface.
struct SwapChain {
    std::int64_t window = 0;
    bool tried = false;   // the surface was asked for
    bool failed = false;  // the window is shown through the present hook instead
    bool stale = false;   // made again before the next image is taken
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{};
    std::vector<VkImage> images;
    std::vector<VkSemaphore> blitted;  // for each image: its blit is done, it may be shown
    VkSemaphore acquired[kFramesInFlight] = {};  // for each frame: its image may be written
};

// The queue is used by the device's thread (under the device lock) and by the presenter; one
// at a time, under this lock. Never taken while waiting for the presenter.
std::mutex gQueueLock;

// Presents on a thread of its own: a software device's present waits until the frame is drawn
// and then hands the picture to the window system, and the game's next frame need not wait for
// either. The swap chain is touched by one thread at a time: the device's thread takes it only
// once the presenter is idle.
class Presenter {
public:
    Presenter() : thread_([this] { run(); }) {}
    ~Presenter() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void post(VkQueue queue, PFN_vkQueuePresentKHR present, VkSwapchainKHR swapchain, std::uint32_t index,
              VkSemaphore wait) {
        std::lock_guard<std::mutex> guard(lock_);
        job_ = {queue, present, swapchain, index, wait};
        pending_ = true;
        changed_.notify_all();
    }
    // Waits until no present is pending; what the last one answered (then forgotten).
    VkResult idle() {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return !pending_; });
        const VkResult r = result_;
        result_ = VK_SUCCESS;
        return r;
    }

private:
    struct Job {
        VkQueue queue = VK_NULL_HANDLE;
        PFN_vkQueuePresentKHR present = nullptr;
        VkSwapchainKHR swapchain = VK_NULL_HANDLE;
        std::uint32_t index = 0;
        VkSemaphore wait = VK_NULL_HANDLE;
    };
    void run() {
        pthread_setname_np(pthread_self(), "Gpu.Present");
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            changed_.wait(guard, [this] { return pending_ || stop_; });
            if (!pending_) return;
            const Job job = job_;
            guard.unlock();
            VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
            pi.waitSemaphoreCount = 1;
            pi.pWaitSemaphores = &job.wait;
            pi.swapchainCount = 1;
            pi.pSwapchains = &job.swapchain;
            pi.pImageIndices = &job.index;
            VkResult r;
            {
                std::lock_guard<std::mutex> queue(gQueueLock);
                r = job.present(job.queue, &pi);
            }
            guard.lock();
            // A failure outranks a change of size, which outranks success.
            if (r != VK_SUCCESS && (result_ == VK_SUCCESS || (r != VK_SUBOPTIMAL_KHR && r != VK_ERROR_OUT_OF_DATE_KHR)))
                result_ = r;
            pending_ = false;
            changed_.notify_all();
        }
    }
    std::mutex lock_;
    std::condition_variable changed_;
    Job job_;
    bool pending_ = false, stop_ = false;
    VkResult result_ = VK_SUCCESS;
    std::thread thread_;
};

// What the recorded commands did to one image since a barrier last ordered it.
struct ImageUse {
    VkPipelineStageFlags writeStages = 0;  // the last write, stages and accesses
    VkAccessFlags writeAccess = 0;
    VkPipelineStageFlags visibleStages = 0;  // where a barrier made that write visible since
    VkAccessFlags visibleAccess = 0;
    VkPipelineStageFlags readStages = 0;  // reads since the last write
};

struct State {
    vk::Context* c = nullptr;
    Presenter* presenter = nullptr;
    SwapChain swap;
    Recorded recorded;
    // The depth step of fixed-point targets that a depth-bias unit moves, in units of 2^-n:
    // Vulkan lets a device take 2^-n or twice that, and Mesa's software
    // rasteriser takes twice.
    float biasUnitSteps = 1.0f;
    Frame frames[kFramesInFlight];
    std::uint32_t current = 0;
    bool recording = false;
    std::uint64_t submits = 0;  // command buffers sent so far: what a recording took lives until then
    bool anyWork = false;
    // The targets of the open rendering, if any.
    bool rendering = false;
    Surface* passTargets[kRenderTargetCount] = {};
    Surface* passDepth = nullptr;
    // Pipelines are made through this cache, kept in cacheFile between runs (empty: not kept).
    VkPipelineCache cache = VK_NULL_HANDLE;
    std::string cacheFile;
    std::size_t cacheStartBytes = 0;
    // Frames presented; the pipelines made when the file was last written and the frame that
    // made the last pipeline (the file is written once the frames stop making new ones).
    std::uint32_t presents = 0, cacheWrittenAt = 0, lastMade = 0, lastMadeAtFrame = 0;
    bool cacheWriteFailed = false;
    // Each image's accesses, kept across submissions (a later command buffer orders against
    // earlier ones through its own barriers), and the image barriers the next command needs.
    std::unordered_map<VkImage, ImageUse> uses;
    std::vector<VkImageMemoryBarrier> waiting;
    VkPipelineStageFlags waitingFrom = 0, waitingTo = 0;
};

State* gState = nullptr;
// Graphics pipelines made so far, by draws and copies.
std::atomic<std::uint32_t> gPipelinesMade{0};
// Host writes to any surface so far: cube and volume images are filled again after one.
std::uint64_t gHostWrites = 1;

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
        // Fixed-point depth keeps its bits on the device, so a depth bias moves depth by the
        // same amount at every distance, as Direct3D's does (the host keeps floats).
        case Format::D16: return {VK_FORMAT_D16_UNORM, VK_IMAGE_ASPECT_DEPTH_BIT};
        case Format::D24X8: return {VK_FORMAT_X8_D24_UNORM_PACK32, VK_IMAGE_ASPECT_DEPTH_BIT};
        case Format::D24S8:
            return {VK_FORMAT_D24_UNORM_S8_UINT, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT};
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

// How a command uses an image.
constexpr VkPipelineStageFlags kShaderStages = VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
constexpr VkPipelineStageFlags kDepthStages =
    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
constexpr VkAccessFlags kColourAttachment = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
constexpr VkAccessFlags kDepthAttachment =
    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;

void queueImageBarrier(VkImage image, VkImageAspectFlags aspect, VkPipelineStageFlags from, VkAccessFlags fromAccess,
                       VkPipelineStageFlags to, VkAccessFlags toAccess, VkImageLayout oldLayout = VK_IMAGE_LAYOUT_GENERAL,
                       VkImageLayout newLayout = VK_IMAGE_LAYOUT_GENERAL) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = fromAccess;
    b.dstAccessMask = toAccess;
    b.oldLayout = oldLayout;
    b.newLayout = newLayout;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    gState->waiting.push_back(b);
    gState->waitingFrom |= from;
    gState->waitingTo |= to;
}

// Notes that the next command uses the image at the stages and accesses given (writes: it
// changes the image), and queues the barrier that orders it after the earlier commands' use
// where one is needed: a read of what they wrote, a write over what they read or wrote.
void useImage(VkImage image, VkImageAspectFlags aspect, VkPipelineStageFlags stages, VkAccessFlags access,
              bool writes) {
    ImageUse& u = gState->uses[image];
    VkPipelineStageFlags from = 0;
    VkAccessFlags fromAccess = 0;
    if (writes) {
        from = u.writeStages | u.readStages;
        fromAccess = u.writeAccess;
    } else if (u.writeStages && ((stages & ~u.visibleStages) || (access & ~u.visibleAccess))) {
        from = u.writeStages;
        fromAccess = u.writeAccess;
    }
    if (from) queueImageBarrier(image, aspect, from, fromAccess, stages, access);
    if (writes) {
        u.writeStages = stages;
        u.writeAccess = access;
        u.visibleStages = u.visibleAccess = 0;
        u.readStages = 0;
    } else {
        if (from) {
            u.visibleStages |= stages;
            u.visibleAccess |= access;
        }
        u.readStages |= stages;
    }
}

// A new image's change from no contents to the general layout, before any use of it.
void queueFirstLayout(VkImage image, VkImageAspectFlags aspect) {
    gState->uses.erase(image);
    queueImageBarrier(image, aspect, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                      VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED);
}

// An image about to go: nothing waits to order it any more.
void forgetImage(VkImage image) {
    if (!gState) return;
    gState->uses.erase(image);
    std::vector<VkImageMemoryBarrier>& w = gState->waiting;
    w.erase(std::remove_if(w.begin(), w.end(), [image](const VkImageMemoryBarrier& b) { return b.image == image; }),
            w.end());
}

// Records the queued barriers, all in one; outside any rendering.
void recordBarriers(VkCommandBuffer c) {
    State& g = *gState;
    if (g.waiting.empty()) return;
    vkCmdPipelineBarrier(c, g.waitingFrom, g.waitingTo, 0, 0, nullptr, 0, nullptr, std::uint32_t(g.waiting.size()),
                         g.waiting.data());
    g.waiting.clear();
    g.waitingFrom = g.waitingTo = 0;
}

// What copies into staging buffers wrote, visible to the host once the commands are done.
void transfersToHost(VkCommandBuffer c) {
    VkMemoryBarrier b{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    b.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(c, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &b, 0, nullptr, 0,
                         nullptr);
}

// The draw backend's memory of a frame is free again once the frame is done (defined below).
void recycleChunks(std::uint32_t frame);
void dropSwapChain(bool all);
void textureChanged(const Texture* texture);
void leaveChunk();
void freeDrawBackend();
void recycleCopies(std::uint32_t frame);
void freeCopyBackend();
void openPipelineCache();
void keepPipelineCache();

void releaseStaging(Frame& f) {
    for (Capture& capture : f.captures) {
        FramePicture& p = capture.picture;
        const std::size_t bytes = std::size_t(rowPitch(p.format, p.width)) * p.height;
        void* mapped = nullptr;
        if (!p.make() || vkMapMemory(gState->c->device, capture.memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS)
            continue;  // this picture is lost; the next may be taken
        std::memcpy(p.rows.get(), mapped, bytes);
        vkUnmapMemory(gState->c->device, capture.memory);
        writeLater(std::move(p));
    }
    f.captures.clear();
    recycleChunks(std::uint32_t(&f - gState->frames));
    recycleCopies(std::uint32_t(&f - gState->frames));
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
        gState->recorded = Recorded{};
    }
    return f.commands;
}

void endRendering() {
    if (!gState->rendering) return;
    vkCmdEndRendering(commands());
    gState->rendering = false;
}

// Sends the recorded commands to the device; wait: until they are done. The commands' copies
// wait for waitFor and signal signalled when these are given.
void submit(bool wait, VkSemaphore waitFor = VK_NULL_HANDLE, VkSemaphore signalled = VK_NULL_HANDLE) {
    if (!gState->recording) return;
    endRendering();
    Frame& f = gState->frames[gState->current];
    vkEndCommandBuffer(f.commands);
    VkSubmitInfo si{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    si.commandBufferCount = 1;
    si.pCommandBuffers = &f.commands;
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_TRANSFER_BIT;
    if (waitFor) {
        si.waitSemaphoreCount = 1;
        si.pWaitSemaphores = &waitFor;
        si.pWaitDstStageMask = &waitStage;
    }
    if (signalled) {
        si.signalSemaphoreCount = 1;
        si.pSignalSemaphores = &signalled;
    }
    {
        std::lock_guard<std::mutex> queue(gQueueLock);
        vkQueueSubmit(gState->c->queue, 1, &si, f.fence);
    }
    f.submitted = true;
    leaveChunk();
    gState->recording = false;
    ++gState->submits;
    if (wait) {
        vkWaitForFences(gState->c->device, 1, &f.fence, VK_TRUE, UINT64_MAX);
        vkResetFences(gState->c->device, 1, &f.fence);
        f.submitted = false;
        releaseStaging(f);
    } else {
        gState->current = (gState->current + 1) % kFramesInFlight;
    }
}

// Sends what is recorded and waits for every frame still in flight: an object that any of
// them uses may go afterwards.
void finishAll() {
    submit(true);
    for (Frame& f : gState->frames)
        if (f.submitted) {
            vkWaitForFences(gState->c->device, 1, &f.fence, VK_TRUE, UINT64_MAX);
            vkResetFences(gState->c->device, 1, &f.fence);
            f.submitted = false;
            releaseStaging(f);
        }
}

// A host-visible buffer of bytes; kept until the frame's commands are done.
Staging staging(std::size_t bytes, VkBufferUsageFlags usage) {
    // The frame is opened first: opening it frees what its previous use held.
    commands();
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

// A staging buffer of `rows` rows of the surface's stored pixels (at most `rowLimit`), each
// `rowBytes` long: copied as stored, or decoded to four floats a pixel where the device lacks
// the format. A buffer that could not be made is empty.
Staging stageSurface(const Surface* surface, Format format, std::uint32_t width, std::uint32_t rows,
                     std::uint32_t rowBytes, bool convert, std::uint32_t rowLimit) {
    Staging st = staging(std::size_t(rowBytes) * rows, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    if (!st.buffer) return st;
    std::uint8_t* mapped = nullptr;
    vkMapMemory(gState->c->device, st.memory, 0, VK_WHOLE_SIZE, 0, reinterpret_cast<void**>(&mapped));
    const std::uint32_t bpp = storedBytesPerPixel(format);
    for (std::uint32_t y = 0; y < rows && y < rowLimit; ++y) {
        const std::uint8_t* row = MirrorAccess::pixels(surface) + std::size_t(y) * MirrorAccess::pitch(surface);
        std::uint8_t* out = mapped + std::size_t(y) * rowBytes;
        if (!convert) {
            std::memcpy(out, row, rowBytes);
            continue;
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const Color colour = decodePixel(format, row + x * bpp);
            std::memcpy(out + x * 16, &colour, 16);
        }
    }
    vkUnmapMemory(gState->c->device, st.memory);
    return st;
}

// The float format a fixed-point depth format falls back to where the device lacks it.
VkFormat floatDepth(VkFormat f) {
    return f == VK_FORMAT_D24_UNORM_S8_UINT ? VK_FORMAT_D32_SFLOAT_S8_UINT : VK_FORMAT_D32_SFLOAT;
}

// Bits of a fixed-point depth format; 0 for float depth.
std::uint32_t depthBits(VkFormat f) {
    switch (f) {
        case VK_FORMAT_D16_UNORM: return 16;
        case VK_FORMAT_X8_D24_UNORM_PACK32:
        case VK_FORMAT_D24_UNORM_S8_UINT: return 24;
        default: return 0;
    }
}

// Bytes per pixel of the device image's aspect.
std::uint32_t aspectBytes(const Mirror& m, VkImageAspectFlagBits aspect, Format f) {
    if (aspect == VK_IMAGE_ASPECT_DEPTH_BIT) return m.format == VK_FORMAT_D16_UNORM ? 2 : 4;
    if (aspect == VK_IMAGE_ASPECT_STENCIL_BIT) return 1;
    return storedBytesPerPixel(f);
}

// A host depth value as the device image's depth texel (bpp bytes), and back.
void putDepth(const Mirror& m, const std::uint8_t* host, std::uint8_t* texel) {
    const std::uint32_t bits = depthBits(m.format);
    if (!bits) return void(std::memcpy(texel, host, 4));
    float d;
    std::memcpy(&d, host, 4);
    const double top = double((1u << bits) - 1);
    const std::uint32_t v = std::uint32_t(std::clamp(double(d), 0.0, 1.0) * top + 0.5);
    if (bits == 16) {
        const std::uint16_t h = std::uint16_t(v);
        std::memcpy(texel, &h, 2);
    } else {
        std::memcpy(texel, &v, 4);
    }
}
void takeDepth(const Mirror& m, const std::uint8_t* texel, std::uint8_t* host) {
    const std::uint32_t bits = depthBits(m.format);
    if (!bits) return void(std::memcpy(host, texel, 4));
    std::uint32_t v = 0;
    if (bits == 16) {
        std::uint16_t h;
        std::memcpy(&h, texel, 2);
        v = h;
    } else {
        std::memcpy(&v, texel, 4);
        v &= 0xFFFFFF;
    }
    const float d = float(double(v) / double((1u << bits) - 1));
    std::memcpy(host, &d, 4);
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
    useImage(m.image, m.aspect, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, true);
    recordBarriers(c);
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
                        putDepth(m, row + x * 8, out + x * bpp);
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
    useImage(m.image, m.aspect, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, false);
    recordBarriers(c);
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
    transfersToHost(c);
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
                takeDepth(m, mapped[0] + (std::size_t(y) * d.width + x) * aspectBytes(m, VK_IMAGE_ASPECT_DEPTH_BIT, d.format),
                          row + x * 8);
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
    FormatMap f = deviceFormat(d.format);
    if (depth && depthBits(f.format) && !attachable(f.format, true)) f.format = floatDepth(f.format);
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
    // Colour images are read by the copy program of scaled and converting copies.
    VkFormatProperties features{};
    vkGetPhysicalDeviceFormatProperties(gState->c->physical, f.format, &features);
    m->sampled = !depth && (features.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT);
    if (m->sampled) ii.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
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
    queueFirstLayout(m->image, f.aspect);
    slot = m;
    upload(s, *m);
    return m;
}

// What a pass clears as it opens, for a clear of its whole area: lavapipe clears an
// attachment's load in its tiles as it draws them, where a clear command inside the pass waits
// for the drawing before it and fills the image on one thread.
struct PassClear {
    bool colour = false;
    VkClearColorValue color{};
    VkImageAspectFlags depthAspects = 0;
    VkClearDepthStencilValue depthStencil{};
};

// The area a pass into the targets and depth draws: the smallest of their sizes. False when
// none is given or one has no device image.
bool passArea(Surface* const* targets, std::uint32_t count, Surface* depth, std::uint32_t* width,
              std::uint32_t* height, Mirror** colour = nullptr, Mirror** depthMirror = nullptr) {
    std::uint32_t w = UINT32_MAX, h = UINT32_MAX;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!targets[i]) continue;
        Mirror* m = mirrorOf(targets[i]);
        if (!m) return false;
        if (colour) colour[i] = m;
        w = std::min(w, m->width);
        h = std::min(h, m->height);
    }
    if (depth) {
        Mirror* m = mirrorOf(depth);
        if (!m) return false;
        if (depthMirror) *depthMirror = m;
        w = std::min(w, m->width);
        h = std::min(h, m->height);
    }
    if (w == UINT32_MAX) return false;
    *width = w;
    *height = h;
    return true;
}

// Opens rendering into the targets and depth unless it is open with them already (a pass that
// clears always opens anew).
bool beginRendering(Surface* const* targets, std::uint32_t count, Surface* depth, const PassClear* clear = nullptr) {
    // Attachments up to the last bound target (pipelines are made for the same count).
    while (count > 0 && !targets[count - 1]) --count;
    bool same = gState->rendering && gState->passDepth == depth && !clear;
    for (std::uint32_t i = 0; i < kRenderTargetCount && same; ++i)
        same = gState->passTargets[i] == (i < count ? targets[i] : nullptr);
    if (same) return true;
    Mirror* colour[kRenderTargetCount] = {};
    Mirror* depthMirror = nullptr;
    std::uint32_t width = 0, height = 0;
    if (!passArea(targets, count, depth, &width, &height, colour, &depthMirror)) return false;
    endRendering();
    VkRenderingAttachmentInfo attachments[kRenderTargetCount] = {};
    for (std::uint32_t i = 0; i < kRenderTargetCount; ++i) {
        attachments[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        attachments[i].imageView = colour[i] ? colour[i]->view : VK_NULL_HANDLE;
        attachments[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        attachments[i].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
        attachments[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        if (clear && clear->colour && colour[i]) {
            attachments[i].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
            attachments[i].clearValue.color = clear->color;
        }
    }
    VkRenderingAttachmentInfo depthAttachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    depthAttachment.imageView = depthMirror ? depthMirror->view : VK_NULL_HANDLE;
    depthAttachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    depthAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    depthAttachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingAttachmentInfo stencilAttachment = depthAttachment;
    if (clear) {
        depthAttachment.clearValue.depthStencil = stencilAttachment.clearValue.depthStencil = clear->depthStencil;
        if (clear->depthAspects & VK_IMAGE_ASPECT_DEPTH_BIT) depthAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        if (clear->depthAspects & VK_IMAGE_ASPECT_STENCIL_BIT) stencilAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        if (colour[i])
            useImage(colour[i]->image, colour[i]->aspect, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                     kColourAttachment, true);
    if (depthMirror) useImage(depthMirror->image, depthMirror->aspect, kDepthStages, kDepthAttachment, true);
    recordBarriers(commands());
    VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
    ri.renderArea = {{0, 0}, {width, height}};
    ri.layerCount = 1;
    ri.colorAttachmentCount = count;
    ri.pColorAttachments = attachments;
    if (depthMirror) {
        ri.pDepthAttachment = &depthAttachment;
        if (depthMirror->aspect & VK_IMAGE_ASPECT_STENCIL_BIT) ri.pStencilAttachment = &stencilAttachment;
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
    VkPhysicalDeviceDriverProperties driver{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties.pNext = &driver;
    vkGetPhysicalDeviceProperties2(c.physical, &properties);
    if (driver.driverID == VK_DRIVER_ID_MESA_LLVMPIPE) gState->biasUnitSteps = 2.0f;
    gState->presenter = new Presenter;
    openPipelineCache();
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

// Waits until the device has done everything, presents included.
void waitIdle() {
    if (gState->presenter) gState->presenter->idle();
    std::lock_guard<std::mutex> queue(gQueueLock);
    vkDeviceWaitIdle(gState->c->device);
}

void vulkanStop() {
    if (!gState) return;
    submit(true);
    waitIdle();
    dropSwapChain(true);
    delete gState->presenter;
    gState->presenter = nullptr;
    freeDrawBackend();
    freeCopyBackend();
    keepPipelineCache();
    if (gState->cache) vkDestroyPipelineCache(gState->c->device, gState->cache, nullptr);
    for (Frame& f : gState->frames) {
        releaseStaging(f);
        if (f.fence) vkDestroyFence(gState->c->device, f.fence, nullptr);
        if (f.commands) vkFreeCommandBuffers(gState->c->device, gState->c->pool, 1, &f.commands);
    }
    delete gState;
    gState = nullptr;
}

void vulkanFramePresented() {
    if (!gState) return;
    ++gState->presents;
    const std::uint32_t made = gPipelinesMade.load();
    if (made != gState->lastMade) {
        gState->lastMade = made;
        gState->lastMadeAtFrame = gState->presents;
    }
    // Two seconds of frames at 60 a second that made no pipeline: the screen's set is whole.
    constexpr std::uint32_t kQuietFrames = 120;
    if (made != gState->cacheWrittenAt && gState->presents - gState->lastMadeAtFrame >= kQuietFrames)
        keepPipelineCache();
}

void vulkanKeepPipelineCache() {
    if (gState) keepPipelineCache();
}

void vulkanFinish() {
    if (gState) finishAll();
}

bool vulkanCapture(const Surface* s, const std::string& path) {
    Mirror* m = MirrorAccess::mirror(s);
    // Where the host's pixels are the newer (or the only) ones, they are the picture.
    if (!gState || !m || !m->deviceNewer || m->hostNewer || !(m->aspect & VK_IMAGE_ASPECT_COLOR_BIT)) return false;
    const SurfaceDesc& d = s->GetDesc();
    endRendering();
    Staging st = staging(std::size_t(rowPitch(d.format, d.width)) * d.height, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    if (!st.buffer) return false;
    VkCommandBuffer c = commands();
    useImage(m->image, m->aspect, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, false);
    recordBarriers(c);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {d.width, d.height, 1};
    vkCmdCopyImageToBuffer(c, m->image, VK_IMAGE_LAYOUT_GENERAL, st.buffer, 1, &copy);
    transfersToHost(c);
    Capture capture;
    capture.memory = st.memory;
    capture.picture.path = path;
    capture.picture.width = d.width;
    capture.picture.height = d.height;
    capture.picture.format = d.format;
    gState->frames[gState->current].captures.push_back(std::move(capture));
    return true;
}

void hostAccess(const Surface* s, bool write) {
    if (write) ++gHostWrites;
    if (write && gState) textureChanged(MirrorAccess::container(s));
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
        finishAll();
        for (Surface*& t : gState->passTargets)
            if (t == s) t = nullptr;
        if (gState->passDepth == s) gState->passDepth = nullptr;
        VkDevice d = gState->c->device;
        vkDestroyImageView(d, m->view, nullptr);
        if (m->sampleView) vkDestroyImageView(d, m->sampleView, nullptr);
        forgetImage(m->image);
        vkDestroyImage(d, m->image, nullptr);
        vkFreeMemory(d, m->memory, nullptr);
    }
    delete m;
    m = nullptr;
}

bool vulkanClear(Surface* const* targets, std::uint32_t targetCount, Surface* depth, const Rect* rects,
                 std::uint32_t rectCount, std::uint32_t flags, const Color& color, float z, std::uint32_t stencil) {
    if (!gState) return false;
    std::uint32_t width = 0, height = 0;
    if (!passArea(targets, targetCount, depth, &width, &height)) return false;
    const VkClearColorValue colour{{color.r, color.g, color.b, color.a}};
    const VkClearDepthStencilValue depthStencil{std::clamp(z, 0.0f, 1.0f), stencil & 0xFF};
    std::vector<VkClearAttachment> attachments;
    if (flags & kClearTarget)
        for (std::uint32_t i = 0; i < targetCount; ++i) {
            if (!targets[i]) continue;
            VkClearAttachment a{VK_IMAGE_ASPECT_COLOR_BIT, i, {}};
            a.clearValue.color = colour;
            attachments.push_back(a);
        }
    VkImageAspectFlags depthAspects = 0;
    if ((flags & kClearDepth) && depth) depthAspects |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if ((flags & kClearStencil) && depth) depthAspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
    if (depthAspects) {
        VkClearAttachment a{depthAspects, 0, {}};
        a.clearValue.depthStencil = depthStencil;
        attachments.push_back(a);
    }
    std::vector<VkClearRect> clearRects;
    for (std::uint32_t i = 0; i < rectCount; ++i) {
        const Rect& r = rects[i];
        if (r.left >= r.right || r.top >= r.bottom) continue;
        clearRects.push_back({{{r.left, r.top}, {std::uint32_t(r.right - r.left), std::uint32_t(r.bottom - r.top)}}, 0, 1});
    }
    const bool whole = clearRects.size() == 1 && clearRects[0].rect.offset.x == 0 && clearRects[0].rect.offset.y == 0 &&
                       clearRects[0].rect.extent.width == width && clearRects[0].rect.extent.height == height;
    if (!attachments.empty() && whole) {
        PassClear pc;
        pc.colour = flags & kClearTarget;
        pc.color = colour;
        pc.depthAspects = depthAspects;
        pc.depthStencil = depthStencil;
        if (!beginRendering(targets, targetCount, depth, &pc)) return false;
    } else if (!beginRendering(targets, targetCount, depth)) {
        return false;
    } else if (!attachments.empty() && !clearRects.empty()) {
        vkCmdClearAttachments(commands(), std::uint32_t(attachments.size()), attachments.data(),
                              std::uint32_t(clearRects.size()), clearRects.data());
    }
    for (std::uint32_t i = 0; i < targetCount; ++i)
        if (targets[i] && (flags & kClearTarget)) MirrorAccess::mirror(targets[i])->deviceNewer = true;
    if (depthAspects) MirrorAccess::mirror(depth)->deviceNewer = true;
    return true;
}

namespace {

void presentLog(const std::string& text) { plat::os::debugOutput(("[Gpu] " + text + "\n").c_str()); }

// Lets the swap chain go (and the surface with it when all); the device is idle first.
void dropSwapChain(bool all) {
    SwapChain& s = gState->swap;
    const vk::Context::Presenting& p = gState->c->present;
    if (s.swapchain || s.surface) {
        finishAll();
        waitIdle();
    }
    VkDevice d = gState->c->device;
    for (VkSemaphore& sem : s.blitted) vkDestroySemaphore(d, sem, nullptr);
    s.blitted.clear();
    for (VkSemaphore& sem : s.acquired)
        if (sem) vkDestroySemaphore(d, sem, nullptr), sem = VK_NULL_HANDLE;
    if (s.swapchain) p.vkDestroySwapchainKHR(d, s.swapchain, nullptr);
    s.swapchain = VK_NULL_HANDLE;
    s.images.clear();
    if (all) {
        if (s.surface) p.vkDestroySurfaceKHR(gState->c->instance, s.surface, nullptr);
        s = SwapChain{};
    }
}

// The window goes on through the present hook: said once (unless there is no display to
// say it of), the swap chain let go.
bool presentFails(const std::string& why) {
    if (!why.empty()) presentLog("the window is shown through a copy of each frame: " + why);
    const std::int64_t window = gState->swap.window;
    dropSwapChain(true);
    gState->swap.window = window;
    gState->swap.tried = gState->swap.failed = true;
    return false;
}

VkSemaphore makeSemaphore() {
    VkSemaphoreCreateInfo ci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore sem = VK_NULL_HANDLE;
    vkCreateSemaphore(gState->c->device, &ci, nullptr, &sem);
    return sem;
}

enum class Made { Yes, NotNow, Never };

// The swap chain at the surface's current size, replacing the one there was; NotNow while the
// window has no area (minimised).
Made makeSwapChain(const Mirror& backBuffer, std::string* why) {
    SwapChain& s = gState->swap;
    const vk::Context& c = *gState->c;
    const vk::Context::Presenting& p = c.present;
    VkSurfaceCapabilitiesKHR caps{};
    if (p.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(c.physical, s.surface, &caps) != VK_SUCCESS)
        return *why = "the window's surface has gone", Made::Never;
    VkExtent2D extent = caps.currentExtent;
    if (extent.width == UINT32_MAX) {
        // The window system takes the swap chain's size: the back buffer's.
        extent.width = std::clamp(backBuffer.width, caps.minImageExtent.width, caps.maxImageExtent.width);
        extent.height = std::clamp(backBuffer.height, caps.minImageExtent.height, caps.maxImageExtent.height);
    }
    if (!extent.width || !extent.height) return Made::NotNow;
    if (!(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT))
        return *why = "the window's images cannot be copied into", Made::Never;
    std::uint32_t count = 0;
    p.vkGetPhysicalDeviceSurfaceFormatsKHR(c.physical, s.surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    p.vkGetPhysicalDeviceSurfaceFormatsKHR(c.physical, s.surface, &count, formats.data());
    // Blitting converts any colour format, so the back buffer's own is only a preference.
    VkSurfaceFormatKHR format{VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    for (const VkSurfaceFormatKHR& f : formats) {
        VkFormatProperties fp{};
        vkGetPhysicalDeviceFormatProperties(c.physical, f.format, &fp);
        if (!(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_DST_BIT)) continue;
        if (format.format == VK_FORMAT_UNDEFINED || f.format == backBuffer.format) format = f;
    }
    if (format.format == VK_FORMAT_UNDEFINED) return *why = "the window has no format to copy into", Made::Never;
    count = 0;
    p.vkGetPhysicalDeviceSurfacePresentModesKHR(c.physical, s.surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    p.vkGetPhysicalDeviceSurfacePresentModesKHR(c.physical, s.surface, &count, modes.data());
    // The device paces presents to the blanks itself: the window system should not wait too.
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    for (VkPresentModeKHR m : {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR})
        if (std::find(modes.begin(), modes.end(), m) != modes.end()) mode = m;
    VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    ci.surface = s.surface;
    ci.minImageCount = caps.minImageCount + 1;
    if (caps.maxImageCount) ci.minImageCount = std::min(ci.minImageCount, caps.maxImageCount);
    ci.imageFormat = format.format;
    ci.imageColorSpace = format.colorSpace;
    ci.imageExtent = extent;
    ci.imageArrayLayers = 1;
    ci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = caps.currentTransform;
    ci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if (!(caps.supportedCompositeAlpha & ci.compositeAlpha))
        ci.compositeAlpha = VkCompositeAlphaFlagBitsKHR(caps.supportedCompositeAlpha & -caps.supportedCompositeAlpha);
    ci.presentMode = mode;
    ci.clipped = VK_TRUE;
    ci.oldSwapchain = s.swapchain;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult r = p.vkCreateSwapchainKHR(c.device, &ci, nullptr, &made);
    dropSwapChain(false);  // the old one, retired by the new one's creation
    if (r != VK_SUCCESS) return *why = "the window's swap chain was refused", Made::Never;
    s.swapchain = made;
    s.format = format.format;
    s.extent = extent;
    s.stale = false;
    count = 0;
    p.vkGetSwapchainImagesKHR(c.device, made, &count, nullptr);
    s.images.resize(count);
    p.vkGetSwapchainImagesKHR(c.device, made, &count, s.images.data());
    for (std::uint32_t i = 0; i < count; ++i) s.blitted.push_back(makeSemaphore());
    for (VkSemaphore& sem : s.acquired) sem = makeSemaphore();
    return Made::Yes;
}

std::atomic<std::uint32_t> gSwapChainPresents{0};

}  // namespace

PictureFit fitPicture(std::uint32_t width, std::uint32_t height, std::uint32_t areaWidth,
                      std::uint32_t areaHeight) {
    if (!width || !height || !areaWidth || !areaHeight) return {0, 0, areaWidth, areaHeight};
    // The side that limits the picture fills the area; the other keeps the picture's aspect,
    // rounded to the nearest pixel.
    PictureFit fit{0, 0, areaWidth, areaHeight};
    if (std::uint64_t(areaWidth) * height > std::uint64_t(areaHeight) * width)
        fit.width = std::uint32_t((std::uint64_t(areaHeight) * width * 2 + height) / (2 * height));
    else
        fit.height = std::uint32_t((std::uint64_t(areaWidth) * height * 2 + width) / (2 * width));
    fit.width = std::max<std::uint32_t>(fit.width, 1);
    fit.height = std::max<std::uint32_t>(fit.height, 1);
    fit.x = (areaWidth - fit.width) / 2;
    fit.y = (areaHeight - fit.height) / 2;
    return fit;
}

bool vulkanPresent(Surface* backBuffer, std::int64_t window) {
    if (!gState) return false;
    SwapChain& s = gState->swap;
    if (s.window != window || !backBuffer) {
        dropSwapChain(true);
        s.window = window;
    }
    const vk::Context& c = *gState->c;
    // The last frame's present is done before the swap chain is touched again; what it met
    // is dealt with now.
    const VkResult shown = gState->presenter->idle();
    if (shown == VK_ERROR_OUT_OF_DATE_KHR || shown == VK_SUBOPTIMAL_KHR) s.stale = true;
    else if (shown != VK_SUCCESS && s.swapchain) return submit(false), presentFails("the window's surface has gone");
    if (!backBuffer || s.failed || (s.tried && !s.surface)) return submit(false), false;
    if (!s.surface) {
        s.tried = true;
        // Said only where a display offers surfaces.
        if (!c.canPresent()) return submit(false), presentFails(surfaceHookSet() ? c.presentError : std::string());
        std::string why;
        s.surface = VkSurfaceKHR(makeSurface(window, c.instance, &why));
        if (!s.surface) return submit(false), presentFails(why);
        VkBool32 supported = VK_FALSE;
        c.present.vkGetPhysicalDeviceSurfaceSupportKHR(c.physical, c.family, s.surface, &supported);
        if (!supported) return submit(false), presentFails("the device's queue cannot present to it");
    }
    Mirror* m = mirrorOf(backBuffer);
    if (!m) return submit(false), presentFails("the back buffer's format cannot live on the device");
    if (!s.swapchain || s.stale) {
        std::string why;
        const Made made = makeSwapChain(*m, &why);
        if (made == Made::Never) return submit(false), presentFails(why);
        if (made == Made::NotNow) return submit(false), true;  // nothing to show it in
    }
    // The frame is opened before the image is taken: opening it waits until the submission
    // that last waited on this frame's semaphore is done.
    endRendering();
    VkCommandBuffer cb = commands();
    VkSemaphore acquired = s.acquired[gState->current];
    std::uint32_t index = 0;
    VkResult r = c.present.vkAcquireNextImageKHR(c.device, s.swapchain, UINT64_MAX, acquired, VK_NULL_HANDLE, &index);
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        s.stale = true;  // the window changed size: this frame is not shown, the next is
        return submit(false), true;
    }
    if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) return submit(false), presentFails("the window's surface has gone");
    if (r == VK_SUBOPTIMAL_KHR) s.stale = true;
    const VkImage image = s.images[index];
    // The taken image's wait is at the transfer stage; its old contents are not kept.
    useImage(m->image, m->aspect, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, false);
    queueImageBarrier(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0,
                      VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    recordBarriers(cb);
    // Scaled to the window's client area with the picture's own aspect, centred, the bars
    // beside or above and below it black, as the copy path shows it.
    const PictureFit fit = fitPicture(m->width, m->height, s.extent.width, s.extent.height);
    if (fit.x != 0 || fit.y != 0 || fit.width != s.extent.width || fit.height != s.extent.height) {
        const VkClearColorValue black{{0.0f, 0.0f, 0.0f, 1.0f}};
        const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(cb, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &all);
        queueImageBarrier(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                          VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        recordBarriers(cb);
    }
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.srcOffsets[1] = {std::int32_t(m->width), std::int32_t(m->height), 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    blit.dstOffsets[0] = {std::int32_t(fit.x), std::int32_t(fit.y), 0};
    blit.dstOffsets[1] = {std::int32_t(fit.x + fit.width), std::int32_t(fit.y + fit.height), 1};
    const bool sameSize = m->width == fit.width && m->height == fit.height;
    vkCmdBlitImage(cb, m->image, VK_IMAGE_LAYOUT_GENERAL, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit,
                   sameSize ? VK_FILTER_NEAREST : VK_FILTER_LINEAR);
    // The present waits on the semaphore the submission signals, which orders it after the blit.
    queueImageBarrier(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                      VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                      VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    recordBarriers(cb);
    submit(false, acquired, s.blitted[index]);
    gState->presenter->post(c.queue, c.present.vkQueuePresentKHR, s.swapchain, index, s.blitted[index]);
    ++gSwapChainPresents;
    return true;
}


// ---------------------------------------------------------------------------------------------
// Draws

namespace {

// Uniform blocks and vertex data of the frame go into chunks of host-visible memory; a chunk
// is reused once the frame that filled it is done.
constexpr VkDeviceSize kChunkBytes = 4u << 20;
constexpr VkDeviceSize kBlockRange = 8192;  // the largest bound range of a uniform block
// The constant blocks' descriptors, vertex and pixel: the vertex program's is read as a storage
// buffer (VulkanStorageBlock.cpp).
constexpr VkDescriptorType kBlockTypes[2] = {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC,
                                             VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC};
// A block is bound with the smallest of these ranges that holds it: a software device copies
// a pixel program's whole bound range at every change of its constants.
constexpr VkDeviceSize kRanges[] = {256, 1024, 4096, kBlockRange};
constexpr std::uint32_t kRangeClasses = 4;

struct Chunk {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint8_t* mapped = nullptr;
    // Both uniform blocks, dynamic offsets into the chunk; one set per pair of bound ranges,
    // made as draws need them.
    VkDescriptorSet sets[kRangeClasses * kRangeClasses] = {};
};

struct Input {
    std::uint32_t location;
    std::uint8_t usage, usageIndex;
};

struct ConstantSlot {
    std::uint32_t member;  // index into the block's members
    std::uint32_t registerSet, registerIndex, registerCount;
};

struct Program {
    bool ok = false;
    std::string error;
    vk::SpirvModule module;
    VkShaderModule shader = VK_NULL_HANDLE;
    std::vector<vk::SpirvMember> members;  // of the uniform block
    std::vector<ConstantSlot> slots;
    std::uint32_t blockBytes = 0;
    std::vector<Input> inputs;  // vertex programs
    std::vector<std::uint32_t> samplers;  // device sampler indices the program reads
    std::vector<std::uint32_t> samplerDims;  // for each: SPIR-V's dimension (1 2-D, 2 3-D, 3 cube)
    std::vector<std::uint32_t> spareSamplers;  // declared but not read: a blank texture
    std::uint32_t colourOutput = 0;  // pixel programs: the variable of COLOR0
    // Pixel programs: the module with the alpha test of each function, made on first use.
    mutable std::map<std::uint32_t, VkShaderModule> alphaTested;
};

// A texture's image on the device, every level, filled from the host levels (or copied from
// the level's own image where the device drew into it).
struct TextureImage {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    bool convert = false;  // through float colours (formats the device lacks)
    bool dirty = true;
    std::uint64_t version = 0;  // cube and volume images: the host writes they were filled after
};

struct DrawBackend {
    VkDescriptorSetLayout samplerLayout = VK_NULL_HANDLE;
    std::vector<VkDescriptorPool> samplerPools[kFramesInFlight];  // made as a frame needs them
    std::uint32_t samplerPoolUsed[kFramesInFlight] = {};
    std::map<const void*, TextureImage> textures;  // 2-D, cube and volume textures
    std::map<std::string, VkSampler> samplers;
    std::uint32_t customBorderSamplers = 0;  // of samplers, those of a custom border colour
    VkDescriptorSetLayout blockLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    std::vector<Chunk> chunks;
    std::vector<std::uint32_t> frameChunks[kFramesInFlight];  // chunks each frame used
    std::vector<std::uint32_t> freeChunks;
    std::uint32_t chunk = UINT32_MAX;  // the chunk being filled
    VkDeviceSize used = 0;
    std::map<const void*, Program> programs;  // by shader, or by built-in program
    std::vector<std::uint8_t> fixedCode[3];  // the built-in programs' blobs (FixedProgram order)
    std::map<std::string, VkPipeline, std::less<>> pipelines;  // looked up without a copy of the key
    std::vector<float> values;  // fillBlock's scratch, kept to spare an allocation a draw
    // The copy of each stream's vertices that this recording already holds: draws of an
    // unchanged buffer share it instead of copying the vertices again.
    struct StreamCopy {
        const Buffer* buffer = nullptr;
        std::uint64_t serial = 0, submits = 0;
        std::uint32_t offset = 0;
        std::uint64_t bytes = 0;
        VkBuffer vk = VK_NULL_HANDLE;
        VkDeviceSize at = 0;
    } streamCopies[kStreamCount];
    // The last block of each stage this recording filled: a draw whose constants are the
    // same takes it again.
    struct LastBlock {
        std::uint64_t submits = UINT64_MAX;
        std::uint32_t chunk = UINT32_MAX, offset = 0, bytes = 0;
    } lastBlocks[2];
    // The last texture set this recording made, and what each of its bindings holds.
    struct LastSamplers {
        VkDescriptorSet set = VK_NULL_HANDLE;
        std::uint64_t submits = UINT64_MAX;
        VkDescriptorImageInfo images[kSamplerCount] = {};
    } lastSamplers;
    VkBuffer zeros = VK_NULL_HANDLE;
    VkDeviceMemory zerosMemory = VK_NULL_HANDLE;
    TextureImage blank;  // 1 x 1 transparent black, for samplers a program declares but never reads
    VkSampler blankSampler = VK_NULL_HANDLE;
    std::set<std::string> reported;
};

DrawBackend* gDraw = nullptr;
// Draws skipped so far and the last report (for tests that must tell a skip from a draw).
// The report sits in a fixed buffer: a static string's heap block would outlive the game's heap,
// which goes before static destructors run.
std::atomic<std::uint32_t> gSkipped{0};
std::mutex gLastSkipLock;
char gLastSkip[256] = {};

void recycleChunks(std::uint32_t frame) {
    if (!gDraw) return;
    for (VkDescriptorPool pool : gDraw->samplerPools[frame]) vkResetDescriptorPool(gState->c->device, pool, 0);
    gDraw->samplerPoolUsed[frame] = 0;
    for (std::uint32_t c : gDraw->frameChunks[frame]) {
        if (c == gDraw->chunk) gDraw->chunk = UINT32_MAX;
        gDraw->freeChunks.push_back(c);
    }
    gDraw->frameChunks[frame].clear();
}

void leaveChunk() {
    if (gDraw) gDraw->chunk = UINT32_MAX;
}

void freeDrawBackend() {
    if (!gDraw) return;
    VkDevice d = gState->c->device;
    for (auto& [key, p] : gDraw->pipelines)
        if (p) vkDestroyPipeline(d, p, nullptr);
    for (auto& [shader, p] : gDraw->programs) {
        if (p.shader) vkDestroyShaderModule(d, p.shader, nullptr);
        for (auto& [function, module] : p.alphaTested)
            if (module) vkDestroyShaderModule(d, module, nullptr);
    }
    for (Chunk& c : gDraw->chunks) {
        vkDestroyBuffer(d, c.buffer, nullptr);
        vkFreeMemory(d, c.memory, nullptr);
    }
    vkDestroyImageView(d, gDraw->blank.view, nullptr);
    forgetImage(gDraw->blank.image);
    vkDestroyImage(d, gDraw->blank.image, nullptr);
    vkFreeMemory(d, gDraw->blank.memory, nullptr);
    vkDestroySampler(d, gDraw->blankSampler, nullptr);
    vkDestroyBuffer(d, gDraw->zeros, nullptr);
    vkFreeMemory(d, gDraw->zerosMemory, nullptr);
    vkDestroyDescriptorPool(d, gDraw->pool, nullptr);
    for (auto& pools : gDraw->samplerPools)
        for (VkDescriptorPool pool : pools) vkDestroyDescriptorPool(d, pool, nullptr);
    for (auto& [key, sampler] : gDraw->samplers) vkDestroySampler(d, sampler, nullptr);
    for (auto& [texture, t] : gDraw->textures) {
        vkDestroyImageView(d, t.view, nullptr);
        forgetImage(t.image);
        vkDestroyImage(d, t.image, nullptr);
        vkFreeMemory(d, t.memory, nullptr);
    }
    vkDestroyDescriptorSetLayout(d, gDraw->samplerLayout, nullptr);
    vkDestroyPipelineLayout(d, gDraw->layout, nullptr);
    vkDestroyDescriptorSetLayout(d, gDraw->blockLayout, nullptr);
    delete gDraw;
    gDraw = nullptr;
}

void report(const std::string& what) {
    ++gSkipped;
    {
        std::lock_guard<std::mutex> guard(gLastSkipLock);
        std::snprintf(gLastSkip, sizeof gLastSkip, "%s", what.c_str());
    }
    if (!gDraw->reported.insert(what).second) return;
    plat::os::debugOutput(("[Gpu] draw skipped: " + what + "\n").c_str());
}

std::string nameOf(const char* kind, const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %p", kind, p);
    return text;
}

bool makeDrawBackend() {
    if (gDraw) return true;
    VkDevice d = gState->c->device;
    auto* b = new DrawBackend;
    const VkDescriptorSetLayoutBinding bindings[2] = {
        {0, kBlockTypes[0], 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {1, kBlockTypes[1], 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}};
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    li.bindingCount = 2;
    li.pBindings = bindings;
    vkCreateDescriptorSetLayout(d, &li, nullptr, &b->blockLayout);
    VkDescriptorSetLayoutBinding samplers[kSamplerCount];
    for (std::uint32_t i = 0; i < kSamplerCount; ++i)
        samplers[i] = {i, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                       i < kVertexSamplerBase ? VkShaderStageFlags(VK_SHADER_STAGE_FRAGMENT_BIT)
                                              : VkShaderStageFlags(VK_SHADER_STAGE_VERTEX_BIT),
                       nullptr};
    li.bindingCount = kSamplerCount;
    li.pBindings = samplers;
    vkCreateDescriptorSetLayout(d, &li, nullptr, &b->samplerLayout);
    // Set 0 the textures, set 1 the constant blocks.
    const VkDescriptorSetLayout layouts[2] = {b->samplerLayout, b->blockLayout};
    VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pli.setLayoutCount = 2;
    pli.pSetLayouts = layouts;
    vkCreatePipelineLayout(d, &pli, nullptr, &b->layout);
    const VkDescriptorPoolSize sizes[2] = {{kBlockTypes[0], 4096}, {kBlockTypes[1], 4096}};
    VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    dpi.maxSets = 4096;
    dpi.poolSizeCount = 2;
    dpi.pPoolSizes = sizes;
    vkCreateDescriptorPool(d, &dpi, nullptr, &b->pool);
    gDraw = b;
    // Inputs a declaration does not feed read zeros from here (a stride of 0).
    VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bi.size = 64;
    bi.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    vkCreateBuffer(d, &bi, nullptr, &b->zeros);
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(d, b->zeros, &req);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = std::uint32_t(std::max(0, gState->c->memoryType(req.memoryTypeBits,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)));
    vkAllocateMemory(d, &ai, nullptr, &b->zerosMemory);
    vkBindBufferMemory(d, b->zeros, b->zerosMemory, 0);
    void* mapped = nullptr;
    vkMapMemory(d, b->zerosMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
    std::memset(mapped, 0, 64);
    vkUnmapMemory(d, b->zerosMemory);
    return true;
}

// Space for bytes in the frame's chunk (aligned); null when the device refuses memory.
std::uint8_t* allocate(VkDeviceSize bytes, VkDeviceSize alignment, VkBuffer* buffer, VkDeviceSize* offset,
                       std::uint32_t* chunk = nullptr) {
    if (bytes + kBlockRange > kChunkBytes) return nullptr;
    // Opening the frame recycles its previous use's chunks: never after taking space here.
    commands();
    VkDeviceSize at = (gDraw->used + alignment - 1) / alignment * alignment;
    if (gDraw->chunk == UINT32_MAX || at + bytes + kBlockRange > kChunkBytes) {
        if (gDraw->freeChunks.empty()) {
            Chunk c;
            VkDevice d = gState->c->device;
            VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
            bi.size = kChunkBytes;
            bi.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                       VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
            if (vkCreateBuffer(d, &bi, nullptr, &c.buffer) != VK_SUCCESS) return nullptr;
            VkMemoryRequirements req;
            vkGetBufferMemoryRequirements(d, c.buffer, &req);
            const std::int32_t type = gState->c->memoryType(
                req.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
            VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
            ai.allocationSize = req.size;
            ai.memoryTypeIndex = std::uint32_t(type);
            if (type < 0 || vkAllocateMemory(d, &ai, nullptr, &c.memory) != VK_SUCCESS) {
                vkDestroyBuffer(d, c.buffer, nullptr);
                return nullptr;
            }
            vkBindBufferMemory(d, c.buffer, c.memory, 0);
            vkMapMemory(d, c.memory, 0, VK_WHOLE_SIZE, 0, reinterpret_cast<void**>(&c.mapped));
            gDraw->freeChunks.push_back(std::uint32_t(gDraw->chunks.size()));
            gDraw->chunks.push_back(c);
        }
        gDraw->chunk = gDraw->freeChunks.back();
        gDraw->freeChunks.pop_back();
        gDraw->frameChunks[gState->current].push_back(gDraw->chunk);
        gDraw->used = 0;
        at = 0;
    }
    const Chunk& c = gDraw->chunks[gDraw->chunk];
    gDraw->used = at + bytes;
    *buffer = c.buffer;
    *offset = at;
    if (chunk) *chunk = gDraw->chunk;
    return c.mapped + at;
}

// The smallest bound range that holds a block of the size.
std::uint32_t rangeClass(std::uint32_t bytes) {
    std::uint32_t k = 0;
    while (k + 1 < kRangeClasses && kRanges[k] < bytes) ++k;
    return k;
}

// The chunk's set for blocks of the two sizes (vertex, pixel); VK_NULL_HANDLE on a refusal.
VkDescriptorSet blockSet(std::uint32_t chunk, std::uint32_t vertexBytes, std::uint32_t pixelBytes) {
    Chunk& c = gDraw->chunks[chunk];
    const std::uint32_t classes[2] = {rangeClass(vertexBytes), rangeClass(pixelBytes)};
    VkDescriptorSet& set = c.sets[classes[0] * kRangeClasses + classes[1]];
    if (set) return set;
    VkDescriptorSetAllocateInfo dai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    dai.descriptorPool = gDraw->pool;
    dai.descriptorSetCount = 1;
    dai.pSetLayouts = &gDraw->blockLayout;
    if (vkAllocateDescriptorSets(gState->c->device, &dai, &set) != VK_SUCCESS) return set = VK_NULL_HANDLE;
    VkDescriptorBufferInfo info[2];
    VkWriteDescriptorSet w[2] = {{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}, {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        info[i] = {c.buffer, 0, kRanges[classes[i]]};
        w[i].dstSet = set;
        w[i].dstBinding = i;
        w[i].descriptorCount = 1;
        w[i].descriptorType = kBlockTypes[i];
        w[i].pBufferInfo = &info[i];
    }
    vkUpdateDescriptorSets(gState->c->device, 2, w, 0, nullptr);
    return set;
}

// ---- Programs ----

// The location a stage interface variable takes, by its semantic, so that separately compiled
// vertex and pixel programs meet: TEXCOORDn at n, COLORn at 16 + n, anything else from 20.
std::int32_t interfaceLocation(const std::string& semantic) {
    std::uint8_t usage = 0, index = 0;
    if (!vk::parseSemantic(semantic, &usage, &index)) return -1;
    if (usage == decl::kTexCoord) return index;
    if (usage == decl::kColorUsage) return 16 + index;
    return 20 + usage;
}

// The program of a blob, made once per key (the shader, or the built-in program's slot).
Program& programOf(const void* shader, const void* code, std::uint32_t size, bool pixel) {
    auto found = gDraw->programs.find(shader);
    if (found != gDraw->programs.end()) return found->second;
    Program& p = gDraw->programs[shader];
    const char* kind = pixel ? "pixel program" : "vertex program";
    std::string error;
    if (!vk::moduleFromBlob(code, size, p.module, &error)) {
        p.error = nameOf(kind, shader) + ": " + error;
        return p;
    }
    vk::SpirvModule& m = p.module;
    // The constant table: registers by name, checked against the register files.
    ShaderConstant constants[256];
    const std::int32_t count = readShaderConstants(code, size, constants, 256);
    const std::uint32_t floatRegisters = pixel ? 224 : 256;
    const vk::SpirvVariable* block = vk::uniformBlock(m);
    if (block) {
        p.blockBytes = vk::blockSize(m, *block);
        const auto list = m.members.find(m.pointee.at(block->type));
        if (list != m.members.end())
            for (const auto& [i, mm] : list->second) p.members.push_back(mm);
        if (block->setWord) m.words[block->setWord] = 1;
        if (block->bindingWord) m.words[block->bindingWord] = pixel ? 1 : 0;
    }
    if (p.blockBytes > kBlockRange) {
        p.error = nameOf(kind, shader) + ": its constants need more than 8192 bytes";
        return p;
    }
    for (std::int32_t i = 0; i < count && i < 256; ++i) {
        const ShaderConstant& c = constants[i];
        const std::uint32_t limit = c.registerSet == 2 ? floatRegisters : 16;
        if (c.registerIndex + c.registerCount > limit) {
            p.error = nameOf(kind, shader) + ": constant '" + c.name + "' names a register out of range";
            return p;
        }
        if (c.registerSet == 3) continue;  // samplers
        for (std::uint32_t k = 0; k < p.members.size(); ++k) {
            std::string name = p.members[k].name;
            if (!name.empty() && name[0] == '$') name.erase(0, 1);
            if (name == c.name) p.slots.push_back({k, c.registerSet, c.registerIndex, c.registerCount});
        }
    }
    for (const vk::SpirvVariable& v : m.variables) {
        if (v.builtIn) continue;
        if (v.storage == vk::kStorageUniformConstant && m.typeOf(v) &&
            m.typeOf(v)->op == vk::kOpTypeSampledImage) {
            const vk::SpirvType* image = m.type(m.typeOf(v)->element);
            if (!image || image->count < 1 || image->count > 3) {
                p.error = nameOf(kind, shader) + ": sampler '" + v.name + "' is not a 2-D, 3-D or cube texture";
                return p;
            }
            // The constant table lists the samplers the program reads; the others stay unbound.
            std::int32_t reg = -1;
            for (std::int32_t i = 0; i < count && i < 256; ++i)
                if (constants[i].registerSet == 3 && v.name == constants[i].name) reg = std::int32_t(constants[i].registerIndex);
            if (reg < 0 && v.setWord && v.bindingWord) {
                // Still given a valid (blank) texture: a device may touch what a module declares.
                const std::uint32_t spare = pixel ? kVertexSamplerBase - 1 : kSamplerCount - 1;
                m.words[v.setWord] = 0;
                m.words[v.bindingWord] = spare;
                p.spareSamplers.push_back(spare);
                continue;
            }
            if (reg < 0 || reg >= (pixel ? 16 : 4) || !v.setWord || !v.bindingWord) {
                p.error = nameOf(kind, shader) + ": sampler '" + v.name + "' has no usable register";
                return p;
            }
            const std::uint32_t binding = pixel ? std::uint32_t(reg) : kVertexSamplerBase + std::uint32_t(reg);
            m.words[v.setWord] = 0;
            m.words[v.bindingWord] = binding;
            p.samplers.push_back(binding);
            p.samplerDims.push_back(image->count);
            continue;
        }
        const bool in = v.storage == vk::kStorageInput, out = v.storage == vk::kStorageOutput;
        if ((!in && !out) || v.location < 0) continue;
        if (!pixel && in) {
            Input input{std::uint32_t(v.location), 0, 0};
            if (!vk::parseSemantic(v.semantic, &input.usage, &input.usageIndex)) {
                p.error = nameOf(kind, shader) + ": input '" + v.name + "' has no vertex semantic";
                return p;
            }
            p.inputs.push_back(input);
        } else if (!pixel && out && v.locationWord && (v.semantic == "POSITION" || v.semantic == "POSITION0")) {
            // Shader model 3's POSITION output is the clip position: the Location decoration
            // becomes BuiltIn Position (both take one operand, and Position is 0).
            m.words[v.locationWord - 1] = 11;
            m.words[v.locationWord] = 0;
        } else if ((!pixel && out) || (pixel && in)) {
            const std::int32_t at = interfaceLocation(v.semantic);
            if (at >= 0 && v.locationWord) m.words[v.locationWord] = std::uint32_t(at);
        } else if (pixel && out && v.locationWord) {
            // COLORn goes to target n.
            std::uint8_t usage = 0, index = 0;
            if (vk::parseSemantic(v.semantic, &usage, &index) && usage == decl::kColorUsage && index < kRenderTargetCount)
                m.words[v.locationWord] = index;
            if (m.words[v.locationWord] == 0) p.colourOutput = v.id;
        }
    }
    // A vertex program reads its block as a storage buffer (VulkanStorageBlock.cpp). Last: the
    // change may insert words, past which the positions noted above would not hold.
    if (block && !pixel && !vk::storageBlockModule(m.words, block->id, &error)) {
        p.error = nameOf(kind, shader) + ": its constant block cannot be read as a storage buffer: " + error;
        return p;
    }
    p.shader = [&] {
        VkShaderModuleCreateInfo si{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        si.codeSize = m.words.size() * 4;
        si.pCode = m.words.data();
        VkShaderModule module = VK_NULL_HANDLE;
        return vkCreateShaderModule(gState->c->device, &si, nullptr, &module) == VK_SUCCESS ? module
                                                                                            : VK_NULL_HANDLE;
    }();
    if (!p.shader) {
        p.error = nameOf(kind, shader) + ": the Vulkan device refused its module";
        return p;
    }
    p.ok = true;
    return p;
}

Program& programOf(const Shader* shader) {
    return programOf(shader, shader->GetCode(), shader->GetCodeSize(), shader->IsPixelShader());
}

// ---- Built-in programs: Direct3D 9's fixed-function path for draws without programs ----
// Lighting is not performed (it is off by default on this device), so the vertex colour, white
// when the vertices carry none, is the diffuse colour. Stage 0 keeps Direct3D's default
// operations: its texture's colour times the diffuse colour with the texture's alpha, or the
// diffuse colour when no texture is bound. Positions go through world x view x projection, or
// are window pixels with a reciprocal w (POSITIONT elements).
const char kFixedFunctionSource[] =
    "float4 ff_columns[4] : register(c0);\n"  // columns of world x view x projection
    "float4 ff_mode : register(c4);\n"        // x: window positions, y: the vertices carry a colour
    "float4 ff_window : register(c5);\n"      // viewport left, top, 2 / width, 2 / height
    "struct FfOut { float4 position : SV_Position; float4 colour : COLOR0; float2 uv : TEXCOORD0; };\n"
    "FfOut ffVertex(float4 p : POSITION0, float4 colour : COLOR0, float2 uv : TEXCOORD0) {\n"
    "    FfOut o;\n"
    "    if (ff_mode.x > 0.5) {\n"
    "        float w = p.w > 0.0 ? 1.0 / p.w : 1.0;\n"
    "        o.position = float4(((p.x - ff_window.x) * ff_window.z - 1.0) * w,\n"
    "                            (1.0 - (p.y - ff_window.y) * ff_window.w) * w, p.z * w, w);\n"
    "    } else {\n"
    "        o.position = float4(dot(p, ff_columns[0]), dot(p, ff_columns[1]), dot(p, ff_columns[2]),\n"
    "                            dot(p, ff_columns[3]));\n"
    "    }\n"
    "    o.colour = ff_mode.y > 0.5 ? colour : float4(1.0, 1.0, 1.0, 1.0);\n"
    "    o.uv = uv;\n"
    "    return o;\n"
    "}\n"
    "float4 ffColour(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return colour; }\n"
    "sampler2D ff_stage0 : register(s0);\n"
    "float4 ffTextured(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {\n"
    "    float4 t = tex2D(ff_stage0, uv);\n"
    "    return float4(t.rgb * colour.rgb, t.a);\n"
    "}\n";

enum FixedProgram : std::uint32_t { kFixedVertex, kFixedColour, kFixedTextured, kFixedProgramCount };

// The built-in program, compiled by the device's own compiler on first use.
Program& fixedProgram(FixedProgram which) {
    static const char* const kEntries[kFixedProgramCount] = {"ffVertex", "ffColour", "ffTextured"};
    std::vector<std::uint8_t>& code = gDraw->fixedCode[which];
    const void* key = &gDraw->fixedCode[which];
    if (code.empty() && !gDraw->programs.count(key)) {
        std::string errors;
        if (!compileShader(kFixedFunctionSource, sizeof kFixedFunctionSource - 1, nullptr, nullptr, kEntries[which],
                           which == kFixedVertex ? "vs_3_0" : "ps_3_0", &code, &errors)) {
            Program& p = gDraw->programs[key];
            p.error = std::string("the built-in program ") + kEntries[which] + " does not compile: " + errors;
            return p;
        }
    }
    return programOf(key, code.data(), std::uint32_t(code.size()), which != kFixedVertex);
}

// The built-in vertex program's registers for the draw (see kFixedFunctionSource).
void fixedRegisters(const DrawState& s, float registers[6 * 4]) {
    const float* w = s.transforms[kTransformWorld];
    const float* v = s.transforms[kTransformView];
    const float* p = s.transforms[kTransformProjection];
    float wv[16], m[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            wv[r * 4 + c] = 0;
            for (int k = 0; k < 4; ++k) wv[r * 4 + c] += w[r * 4 + k] * v[k * 4 + c];
        }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            m[r * 4 + c] = 0;
            for (int k = 0; k < 4; ++k) m[r * 4 + c] += wv[r * 4 + k] * p[k * 4 + c];
        }
    // Register c is column c of the row-vector matrix: clip component c = dot(position, column c).
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) registers[c * 4 + r] = m[r * 4 + c];
    bool window = false, colour = false;
    for (std::uint32_t i = 0; i < s.elementCount; ++i) {
        window = window || s.elements[i].usage == decl::kPositionT;
        colour = colour || (s.elements[i].usage == decl::kColorUsage && s.elements[i].usageIndex == 0);
    }
    const Viewport& vp = s.viewport;
    const float mode[4] = {window ? 1.0f : 0.0f, colour ? 1.0f : 0.0f, 0, 0};
    const float frame[4] = {float(vp.x), float(vp.y), 2.0f / float(std::max(vp.width, 1u)),
                            2.0f / float(std::max(vp.height, 1u))};
    std::memcpy(registers + 16, mode, sizeof mode);
    std::memcpy(registers + 20, frame, sizeof frame);
}

// ---- Textures and samplers ----

template <class T>
void put(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void textureChanged(const Texture* texture) {
    if (!gDraw || !texture) return;
    const auto t = gDraw->textures.find(texture);
    if (t != gDraw->textures.end()) t->second.dirty = true;
}

struct SampledFormat {
    VkFormat format;
    VkComponentMapping swizzle;
};

// How a texture format is sampled: its own bytes where the device has the format (with the
// channels Direct3D reads as 1 made so), VK_FORMAT_UNDEFINED for conversion through floats.
SampledFormat sampledFormat(Format f) {
    const VkComponentSwizzle R = VK_COMPONENT_SWIZZLE_R, G = VK_COMPONENT_SWIZZLE_G, B = VK_COMPONENT_SWIZZLE_B,
                             A = VK_COMPONENT_SWIZZLE_A, ONE = VK_COMPONENT_SWIZZLE_ONE;
    switch (f) {
        case Format::A8R8G8B8: return {VK_FORMAT_B8G8R8A8_UNORM, {R, G, B, A}};
        case Format::X8R8G8B8: return {VK_FORMAT_B8G8R8A8_UNORM, {R, G, B, ONE}};
        case Format::A8B8G8R8: return {VK_FORMAT_R8G8B8A8_UNORM, {R, G, B, A}};
        case Format::X8B8G8R8: return {VK_FORMAT_R8G8B8A8_UNORM, {R, G, B, ONE}};
        case Format::R5G6B5: return {VK_FORMAT_R5G6B5_UNORM_PACK16, {R, G, B, ONE}};
        case Format::A1R5G5B5: return {VK_FORMAT_A1R5G5B5_UNORM_PACK16, {R, G, B, A}};
        case Format::X1R5G5B5: return {VK_FORMAT_A1R5G5B5_UNORM_PACK16, {R, G, B, ONE}};
        case Format::A2R10G10B10: return {VK_FORMAT_A2R10G10B10_UNORM_PACK32, {R, G, B, A}};
        case Format::L8: return {VK_FORMAT_R8_UNORM, {R, R, R, ONE}};
        case Format::A8L8: return {VK_FORMAT_R8G8_UNORM, {R, R, R, G}};
        case Format::G16R16: return {VK_FORMAT_R16G16_UNORM, {R, G, ONE, ONE}};
        case Format::A16B16G16R16: return {VK_FORMAT_R16G16B16A16_UNORM, {R, G, B, A}};
        case Format::R32F: return {VK_FORMAT_R32_SFLOAT, {R, ONE, ONE, ONE}};
        case Format::G16R16F: return {VK_FORMAT_R16G16_SFLOAT, {R, G, ONE, ONE}};
        case Format::A16B16G16R16F: return {VK_FORMAT_R16G16B16A16_SFLOAT, {R, G, B, A}};
        case Format::A32B32G32R32F: return {VK_FORMAT_R32G32B32A32_SFLOAT, {R, G, B, A}};
        case Format::DXT1: return {VK_FORMAT_BC1_RGBA_UNORM_BLOCK, {R, G, B, A}};
        case Format::DXT3: return {VK_FORMAT_BC2_UNORM_BLOCK, {R, G, B, A}};
        case Format::DXT5: return {VK_FORMAT_BC3_UNORM_BLOCK, {R, G, B, A}};
        default: return {VK_FORMAT_UNDEFINED, {R, G, B, A}};
    }
}

bool sampleable(VkFormat format) {
    VkFormatProperties p{};
    vkGetPhysicalDeviceFormatProperties(gState->c->physical, format, &p);
    const VkFormatFeatureFlags need = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
    return (p.optimalTilingFeatures & need) == need;
}

// Records the upload of every level (from the host, or from the level's device image).
void uploadTexture(Texture* texture, TextureImage& t) {
    endRendering();
    VkCommandBuffer c = commands();
    useImage(t.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, true);
    for (std::uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        Surface* surface = texture->GetSurfaceLevel(level);
        const SurfaceDesc& d = surface->GetDesc();
        Mirror* drawn = MirrorAccess::mirror(surface);
        if (drawn && !t.convert && drawn->format == t.format) {
            if (drawn->hostNewer) upload(surface, *drawn);
            useImage(drawn->image, drawn->aspect, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, false);
            recordBarriers(c);
            VkImageCopy copy{};
            copy.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
            copy.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
            copy.extent = {d.width, d.height, 1};
            vkCmdCopyImage(c, drawn->image, VK_IMAGE_LAYOUT_GENERAL, t.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
            texture->Release();
            continue;
        }
        if (drawn && drawn->deviceNewer) download(surface, *drawn);
        c = commands();
        const FormatInfo& info = formatInfo(d.format);
        const std::uint32_t rows = info.compressed ? (d.height + 3) / 4 : d.height;
        const std::uint32_t rowBytes = t.convert ? d.width * 16 : rowPitch(d.format, d.width);
        Staging st = stageSurface(surface, d.format, d.width, rows, rowBytes, t.convert, rows);
        recordBarriers(c);
        if (st.buffer) {
            VkBufferImageCopy copy{};
            copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
            copy.imageExtent = {d.width, d.height, 1};
            vkCmdCopyBufferToImage(c, st.buffer, t.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
        }
        texture->Release();
    }
    t.dirty = false;
}

bool makeImage(const VkImageCreateInfo& ii, VkComponentMapping swizzle, TextureImage& t,
               VkImageViewType viewType = VK_IMAGE_VIEW_TYPE_2D);

// The texture's device image, made and filled on first use and again after host changes;
// null when its format cannot be sampled.
TextureImage* textureImageOf(Texture* texture) {
    auto found = gDraw->textures.find(texture);
    if (found == gDraw->textures.end()) {
        const SurfaceDesc& d = texture->GetLevelDesc(0);
        SampledFormat f = sampledFormat(d.format);
        TextureImage t;
        if (f.format == VK_FORMAT_UNDEFINED || !sampleable(f.format)) {
            if (formatInfo(d.format).compressed || formatInfo(d.format).depth) return nullptr;
            t.convert = true;
            f = {VK_FORMAT_R32G32B32A32_SFLOAT, {}};
        }
        t.format = f.format;
        VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        ii.imageType = VK_IMAGE_TYPE_2D;
        ii.format = f.format;
        ii.extent = {d.width, d.height, 1};
        ii.mipLevels = texture->GetLevelCount();
        ii.arrayLayers = 1;
        ii.samples = VK_SAMPLE_COUNT_1_BIT;
        ii.tiling = VK_IMAGE_TILING_OPTIMAL;
        ii.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        if (!makeImage(ii, f.swizzle, t)) return nullptr;
        found = gDraw->textures.emplace(texture, t).first;
    }
    TextureImage& t = found->second;
    // Levels the device drew into are copied again at every use: their images may have changed.
    bool drawnLevel = false;
    for (std::uint32_t level = 0; level < texture->GetLevelCount() && !drawnLevel; ++level) {
        Surface* surface = texture->GetSurfaceLevel(level);
        drawnLevel = MirrorAccess::mirror(surface) != nullptr;
        texture->Release();
    }
    if (t.dirty || drawnLevel) uploadTexture(texture, t);
    return &t;
}

// What a draw samples of a 2-D texture. A one-level texture the device draws into is read
// from its level's own image (no copy a use), unless the draw writes that image too: then it
// reads a copy taken before the draw, as it did. Null when its format cannot be sampled.
VkImageView textureViewOf(const DrawState& s, Texture* texture, VkImage* image) {
    if (texture->GetLevelCount() == 1) {
        Surface* level = texture->GetSurfaceLevel(0);
        texture->Release();
        Mirror* drawn = MirrorAccess::mirror(level);
        bool written = s.depth == level;
        for (std::uint32_t i = 0; i < kRenderTargetCount; ++i) written = written || s.targets[i] == level;
        const SampledFormat f = sampledFormat(level->GetDesc().format);
        if (drawn && drawn->sampled && !written && f.format == drawn->format) {
            if (drawn->hostNewer) upload(level, *drawn);
            if (!drawn->sampleView) {
                VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
                vi.image = drawn->image;
                vi.viewType = VK_IMAGE_VIEW_TYPE_2D;
                vi.format = drawn->format;
                vi.components = f.swizzle;
                vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
                if (vkCreateImageView(gState->c->device, &vi, nullptr, &drawn->sampleView) != VK_SUCCESS)
                    drawn->sampleView = VK_NULL_HANDLE;
            }
            if (drawn->sampleView) return *image = drawn->image, drawn->sampleView;
        }
    }
    TextureImage* t = textureImageOf(texture);
    if (!t) return VK_NULL_HANDLE;
    *image = t->image;
    return t->view;
}

// The image of a cube (kind 3) or volume (kind 2) texture, filled from the host levels of its
// faces or slices on first use and after any host write; null when its format cannot be
// sampled. What the device drew into a face is read back first.
TextureImage* shapedImageOf(const void* key, std::uint32_t kind, const CubeTexture* cube, const VolumeTexture* volume) {
    const std::uint32_t levels = cube ? cube->GetLevelCount() : volume->GetLevelCount();
    const SurfaceDesc& top = cube ? cube->GetLevelDesc(0) : volume->GetLevelDesc(0);
    auto found = gDraw->textures.find(key);
    if (found == gDraw->textures.end()) {
        SampledFormat f = sampledFormat(top.format);
        TextureImage t;
        if (f.format == VK_FORMAT_UNDEFINED || !sampleable(f.format)) {
            if (formatInfo(top.format).compressed || formatInfo(top.format).depth) return nullptr;
            t.convert = true;
            f = {VK_FORMAT_R32G32B32A32_SFLOAT, {}};
        }
        t.format = f.format;
        VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        ii.imageType = kind == 2 ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
        ii.flags = kind == 3 ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
        ii.format = f.format;
        ii.extent = {top.width, top.height, kind == 2 ? volume->GetLevelDepth(0) : 1};
        ii.mipLevels = levels;
        ii.arrayLayers = kind == 3 ? 6 : 1;
        ii.samples = VK_SAMPLE_COUNT_1_BIT;
        ii.tiling = VK_IMAGE_TILING_OPTIMAL;
        ii.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
        if (!makeImage(ii, f.swizzle, t, kind == 2 ? VK_IMAGE_VIEW_TYPE_3D : VK_IMAGE_VIEW_TYPE_CUBE)) return nullptr;
        found = gDraw->textures.emplace(key, t).first;
    }
    TextureImage& t = found->second;
    if (t.version == gHostWrites) return &t;
    endRendering();
    useImage(t.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, true);
    const std::uint32_t layers = kind == 3 ? 6 : 1;
    for (std::uint32_t layer = 0; layer < layers; ++layer)
        for (std::uint32_t level = 0; level < levels; ++level) {
            Texture* holder = cube ? MirrorAccess::face(cube, layer) : MirrorAccess::slices(volume, level);
            Surface* surface = holder->GetSurfaceLevel(cube ? level : 0);
            hostAccess(surface, false);  // what the device drew into it comes back first
            const SurfaceDesc& d = cube ? cube->GetLevelDesc(level) : volume->GetLevelDesc(level);
            const std::uint32_t depth = cube ? 1 : volume->GetLevelDepth(level);
            const FormatInfo& info = formatInfo(d.format);
            // A volume level's slices lie one under the other in its surface.
            const std::uint32_t rows = (info.compressed ? (d.height + 3) / 4 : d.height) * depth;
            const std::uint32_t rowBytes = t.convert ? d.width * 16 : rowPitch(d.format, d.width);
            Staging st = stageSurface(surface, d.format, d.width, rows, rowBytes, t.convert,
                                      surface->GetDesc().height);
            if (st.buffer) {
                VkBufferImageCopy copy{};
                copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
                copy.imageExtent = {d.width, d.height, depth};
                recordBarriers(commands());
                vkCmdCopyBufferToImage(commands(), st.buffer, t.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
            }
            holder->Release();
        }
    t.version = gHostWrites;
    return &t;
}

// Makes the image of a texture (every level, general layout) and its view.
bool makeImage(const VkImageCreateInfo& ii, VkComponentMapping swizzle, TextureImage& t, VkImageViewType viewType) {
    vk::Context& c = *gState->c;
    if (vkCreateImage(c.device, &ii, nullptr, &t.image) != VK_SUCCESS) return false;
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(c.device, t.image, &req);
    const std::int32_t type = c.memoryType(req.memoryTypeBits, 0);
    VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    ai.allocationSize = req.size;
    ai.memoryTypeIndex = std::uint32_t(type);
    if (type < 0 || vkAllocateMemory(c.device, &ai, nullptr, &t.memory) != VK_SUCCESS) {
        vkDestroyImage(c.device, t.image, nullptr);
        t.image = VK_NULL_HANDLE;
        return false;
    }
    vkBindImageMemory(c.device, t.image, t.memory, 0);
    VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    vi.image = t.image;
    vi.viewType = viewType;
    vi.format = ii.format;
    vi.components = swizzle;
    vi.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0, ii.arrayLayers};
    vkCreateImageView(c.device, &vi, nullptr, &t.view);
    endRendering();
    queueFirstLayout(t.image, VK_IMAGE_ASPECT_COLOR_BIT);
    return true;
}

VkSamplerAddressMode addressMode(std::uint32_t v) {
    switch (v) {
        case 2: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        case 3: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case 4: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        case 5: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
        default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    }
}

// The sampler for a device sampler's states (made once per distinct state).
VkSampler samplerFor(const std::uint32_t* states, std::uint32_t levels) {
    std::string key;
    for (std::uint32_t i = 1; i <= 10; ++i) put(key, states[i]);
    put(key, levels);
    const auto found = gDraw->samplers.find(key);
    if (found != gDraw->samplers.end()) return found->second;
    VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    si.magFilter = states[5] >= 2 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    si.minFilter = states[6] >= 2 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    si.mipmapMode = states[7] >= 2 ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    si.addressModeU = addressMode(states[1]);
    si.addressModeV = addressMode(states[2]);
    si.addressModeW = addressMode(states[3]);
    float bias;
    std::memcpy(&bias, &states[8], 4);
    si.mipLodBias = std::clamp(bias, -15.0f, 15.0f);
    // Without mip filtering only the top level is read.
    si.minLod = float(std::min(states[9], levels - 1));
    si.maxLod = states[7] == 0 ? si.minLod : float(levels);
    // Anisotropic filtering reads as linear: the device is not opened with that feature everywhere.
    // The border colour (A8R8G8B8): one of Vulkan's three standard colours as it is, any other
    // as a custom colour while the device allows more of those samplers; past that (or without
    // the extension) the nearest standard colour by alpha and brightness stands in.
    const std::uint32_t border = states[4];
    const bool standard = border == 0 || border == 0xFF000000u || border == 0xFFFFFFFFu;
    VkSamplerCustomBorderColorCreateInfoEXT custom{VK_STRUCTURE_TYPE_SAMPLER_CUSTOM_BORDER_COLOR_CREATE_INFO_EXT};
    if (!standard && gDraw->customBorderSamplers < gState->c->customBorderSamplers) {
        custom.customBorderColor.float32[0] = float((border >> 16) & 0xFF) / 255.0f;
        custom.customBorderColor.float32[1] = float((border >> 8) & 0xFF) / 255.0f;
        custom.customBorderColor.float32[2] = float(border & 0xFF) / 255.0f;
        custom.customBorderColor.float32[3] = float(border >> 24) / 255.0f;
        custom.format = VK_FORMAT_UNDEFINED;
        si.pNext = &custom;
        si.borderColor = VK_BORDER_COLOR_FLOAT_CUSTOM_EXT;
    } else {
        si.borderColor = (border >> 24) < 128 ? VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK
                         : (border & 0xFFFFFF) >= 0x808080 ? VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE
                                                           : VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    }
    VkSampler sampler = VK_NULL_HANDLE;
    vkCreateSampler(gState->c->device, &si, nullptr, &sampler);
    if (si.pNext && sampler != VK_NULL_HANDLE) ++gDraw->customBorderSamplers;
    gDraw->samplers[key] = sampler;
    return sampler;
}

// The set of the draw's samplers; VK_NULL_HANDLE when none is used, false on a refusal.
bool samplerSet(const DrawState& s, const Program& vs, const Program& ps, VkDescriptorSet* out) {
    *out = VK_NULL_HANDLE;
    if (vs.samplers.empty() && ps.samplers.empty() && vs.spareSamplers.empty() && ps.spareSamplers.empty())
        return true;  // programs that declare no sampler need no set
    VkDescriptorImageInfo infos[kSamplerCount];
    VkWriteDescriptorSet writes[kSamplerCount];
    std::uint32_t count = 0;
    for (const Program* p : {&vs, &ps})
        for (std::size_t k = 0; k < p->samplers.size(); ++k) {
            const std::uint32_t index = p->samplers[k], dim = p->samplerDims[k];
            // The sampler's texture must be of the kind the program reads.
            const void* texture = dim == 2 ? static_cast<const void*>(s.volumes[index])
                                  : dim == 3 ? static_cast<const void*>(s.cubes[index])
                                             : static_cast<const void*>(s.textures[index]);
            const char* kind = dim == 2 ? "volume texture" : dim == 3 ? "cube texture" : "texture";
            if (!texture) {
                report("a program reads sampler " + std::to_string(index) + " with no " + kind + " bound");
                return false;
            }
            const TextureImage* shaped = dim == 1 ? nullptr : shapedImageOf(texture, dim, s.cubes[index], s.volumes[index]);
            VkImage image = shaped ? shaped->image : VK_NULL_HANDLE;
            const VkImageView view = dim == 1 ? textureViewOf(s, s.textures[index], &image) : shaped ? shaped->view : VK_NULL_HANDLE;
            if (!view) {
                report(nameOf(kind, texture) + ": its format cannot be sampled on this device");
                return false;
            }
            useImage(image, VK_IMAGE_ASPECT_COLOR_BIT,
                     p == &vs ? VK_PIPELINE_STAGE_VERTEX_SHADER_BIT : VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                     VK_ACCESS_SHADER_READ_BIT, false);
            const std::uint32_t levels = dim == 2 ? s.volumes[index]->GetLevelCount()
                                         : dim == 3 ? s.cubes[index]->GetLevelCount()
                                                    : s.textures[index]->GetLevelCount();
            infos[count] = {samplerFor(s.samplerStates[index], levels), view, VK_IMAGE_LAYOUT_GENERAL};
            writes[count] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[count].dstBinding = index;
            writes[count].descriptorCount = 1;
            writes[count].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            writes[count].pImageInfo = &infos[count];
            ++count;
        }
    // Every binding of the set is written: the blank texture where no program reads one (a
    // device may look at all of a bound set's bindings).
    bool blankRead = false;
    for (std::uint32_t index = 0; index < kSamplerCount; ++index) {
        {
            bool written = false;
            for (std::uint32_t i = 0; i < count; ++i) written = written || writes[i].dstBinding == index;
            if (written) continue;
            if (!gDraw->blank.image) {
                VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
                ii.imageType = VK_IMAGE_TYPE_2D;
                ii.format = VK_FORMAT_R8G8B8A8_UNORM;
                ii.extent = {1, 1, 1};
                ii.mipLevels = ii.arrayLayers = 1;
                ii.samples = VK_SAMPLE_COUNT_1_BIT;
                ii.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
                if (!makeImage(ii, {}, gDraw->blank, VK_IMAGE_VIEW_TYPE_2D)) return false;
                const VkClearColorValue black{};
                const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
                useImage(gDraw->blank.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_ACCESS_TRANSFER_WRITE_BIT, true);
                recordBarriers(commands());
                vkCmdClearColorImage(commands(), gDraw->blank.image, VK_IMAGE_LAYOUT_GENERAL, &black, 1, &all);
                VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
                vkCreateSampler(gState->c->device, &si, nullptr, &gDraw->blankSampler);
            }
            blankRead = true;
            infos[count] = {gDraw->blankSampler, gDraw->blank.view, VK_IMAGE_LAYOUT_GENERAL};
            writes[count] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[count].dstBinding = index;
            writes[count].descriptorCount = 1;
            writes[count].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            writes[count].pImageInfo = &infos[count];
            ++count;
        }
    }
    if (blankRead) useImage(gDraw->blank.image, VK_IMAGE_ASPECT_COLOR_BIT, kShaderStages, VK_ACCESS_SHADER_READ_BIT, false);
    // A set from the frame's pools; a new pool when they are full. The frame is opened first,
    // or opening it would reset the pool under the new set.
    commands();
    // The same textures and samplers as the last set of this recording: that set serves.
    DrawBackend::LastSamplers& last = gDraw->lastSamplers;
    VkDescriptorImageInfo byBinding[kSamplerCount] = {};
    for (std::uint32_t i = 0; i < count; ++i) byBinding[writes[i].dstBinding] = infos[i];
    bool same = last.set && last.submits == gState->submits;
    for (std::uint32_t i = 0; i < kSamplerCount && same; ++i)
        same = byBinding[i].sampler == last.images[i].sampler && byBinding[i].imageView == last.images[i].imageView;
    if (same) return *out = last.set, true;
    const std::uint32_t frame = gState->current;
    auto& pools = gDraw->samplerPools[frame];
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (gDraw->samplerPoolUsed[frame] < pools.size()) {
            VkDescriptorSetAllocateInfo dai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
            dai.descriptorPool = pools[gDraw->samplerPoolUsed[frame]];
            dai.descriptorSetCount = 1;
            dai.pSetLayouts = &gDraw->samplerLayout;
            if (vkAllocateDescriptorSets(gState->c->device, &dai, out) == VK_SUCCESS) break;
            ++gDraw->samplerPoolUsed[frame];
            continue;
        }
        const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 256 * kSamplerCount};
        VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        dpi.maxSets = 256;
        dpi.poolSizeCount = 1;
        dpi.pPoolSizes = &size;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        if (vkCreateDescriptorPool(gState->c->device, &dpi, nullptr, &pool) != VK_SUCCESS) return false;
        pools.push_back(pool);
        gDraw->samplerPoolUsed[frame] = std::uint32_t(pools.size() - 1);
        attempt = -1;
    }
    if (!*out) return false;
    for (std::uint32_t i = 0; i < count; ++i) writes[i].dstSet = *out;
    vkUpdateDescriptorSets(gState->c->device, count, writes, 0, nullptr);
    last.set = *out;
    last.submits = gState->submits;
    std::copy(byBinding, byBinding + kSamplerCount, last.images);
    return true;
}

// The registers' values in HLSL order for a member of the type at the register (a matrix's
// registers are its columns).
void gather(const vk::SpirvModule& m, std::uint32_t typeId, const float* registers, std::uint32_t reg,
            std::uint32_t regEnd, std::vector<float>& out, int depth) {
    const vk::SpirvType* t = m.type(typeId);
    if (!t || depth > 8) return;
    switch (t->op) {
        case vk::kOpTypeArray: {
            const auto n = m.constants.find(t->count);
            const vk::SpirvType* e = m.type(t->element);
            const std::uint32_t per = e && e->op == vk::kOpTypeMatrix && m.type(e->element)
                                          ? m.type(e->element)->count
                                          : 1;
            for (std::uint32_t i = 0; n != m.constants.end() && i < n->second && reg + i * per < regEnd; ++i)
                gather(m, t->element, registers, reg + i * per, regEnd, out, depth + 1);
            return;
        }
        case vk::kOpTypeMatrix: {
            const vk::SpirvType* column = m.type(t->element);
            const std::uint32_t rows = t->count, columns = column ? column->count : 4;
            for (std::uint32_t r = 0; r < rows; ++r)
                for (std::uint32_t c = 0; c < columns; ++c)
                    out.push_back(reg + c < regEnd && r < 4 ? registers[(reg + c) * 4 + r] : 0.0f);
            return;
        }
        case vk::kOpTypeVector:
            for (std::uint32_t c = 0; c < t->count && c < 4; ++c) out.push_back(reg < regEnd ? registers[reg * 4 + c] : 0);
            return;
        default: out.push_back(reg < regEnd ? registers[reg * 4] : 0.0f);
    }
}

// Writes the program's uniform block from the register files; the dynamic offset.
bool fillBlock(const Program& p, std::uint32_t stage, const float* floats, const std::int32_t* bools,
               const std::int32_t* ints, std::uint32_t* offset, std::uint32_t* chunk) {
    VkBuffer buffer;
    VkDeviceSize at = 0;
    const VkDeviceSize alignment =
        std::max<VkDeviceSize>(std::max(gState->c->properties.limits.minStorageBufferOffsetAlignment,
                                        gState->c->properties.limits.minUniformBufferOffsetAlignment), 16);
    const std::uint32_t size = std::max<std::uint32_t>(p.blockBytes, 16);
    commands();  // opened first: opening a frame recycles its chunks
    const std::uint32_t chunkBefore = gDraw->chunk;
    const VkDeviceSize usedBefore = gDraw->used;
    std::uint8_t* bytes = allocate(size, alignment, &buffer, &at, chunk);
    if (!bytes) return false;
    std::memset(bytes, 0, size);
    std::vector<float>& values = gDraw->values;
    float boolRegisters[16 * 4] = {};
    for (int i = 0; i < 16; ++i) boolRegisters[i * 4] = bools[i] ? 1.0f : 0.0f;
    float intRegisters[16 * 4];
    for (int i = 0; i < 16 * 4; ++i) intRegisters[i] = float(ints[i]);
    for (const ConstantSlot& slot : p.slots) {
        values.clear();
        const vk::SpirvMember& mm = p.members[slot.member];
        const float* file = slot.registerSet == 2   ? floats
                            : slot.registerSet == 0 ? boolRegisters
                            : slot.registerSet == 1 ? intRegisters
                                                    : nullptr;
        if (!file) continue;
        gather(p.module, mm.type, file, slot.registerIndex, slot.registerIndex + slot.registerCount, values, 0);
        vk::putMember(p.module, mm, bytes, p.blockBytes, values.data(), values.size());
    }
    DrawBackend::LastBlock& last = gDraw->lastBlocks[stage];
    if (last.submits == gState->submits && last.chunk == *chunk && chunkBefore == *chunk && last.bytes == size &&
        std::memcmp(gDraw->chunks[*chunk].mapped + last.offset, bytes, size) == 0) {
        // The same constants as the stage's last draw: its block serves, this one is given back.
        gDraw->used = usedBefore;
        *offset = last.offset;
        return true;
    }
    last = {gState->submits, *chunk, std::uint32_t(at), size};
    *offset = std::uint32_t(at);
    return true;
}

// ---- States ----

VkBlendFactor blendFactor(std::uint32_t v) {
    switch (v) {
        case 1: return VK_BLEND_FACTOR_ZERO;
        case 3: return VK_BLEND_FACTOR_SRC_COLOR;
        case 4: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case 5: return VK_BLEND_FACTOR_SRC_ALPHA;
        case 6: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case 7: return VK_BLEND_FACTOR_DST_ALPHA;
        case 8: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        case 9: return VK_BLEND_FACTOR_DST_COLOR;
        case 10: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
        case 11: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
        case 14: return VK_BLEND_FACTOR_CONSTANT_COLOR;
        case 15: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
        default: return VK_BLEND_FACTOR_ONE;
    }
}

VkBlendOp blendOp(std::uint32_t v) {
    switch (v) {
        case 2: return VK_BLEND_OP_SUBTRACT;
        case 3: return VK_BLEND_OP_REVERSE_SUBTRACT;
        case 4: return VK_BLEND_OP_MIN;
        case 5: return VK_BLEND_OP_MAX;
        default: return VK_BLEND_OP_ADD;
    }
}

VkCompareOp compareOp(std::uint32_t v) {
    switch (v) {
        case 1: return VK_COMPARE_OP_NEVER;
        case 2: return VK_COMPARE_OP_LESS;
        case 3: return VK_COMPARE_OP_EQUAL;
        case 4: return VK_COMPARE_OP_LESS_OR_EQUAL;
        case 5: return VK_COMPARE_OP_GREATER;
        case 6: return VK_COMPARE_OP_NOT_EQUAL;
        case 7: return VK_COMPARE_OP_GREATER_OR_EQUAL;
        default: return VK_COMPARE_OP_ALWAYS;
    }
}

VkStencilOp stencilOp(std::uint32_t v) {
    switch (v) {
        case 2: return VK_STENCIL_OP_ZERO;
        case 3: return VK_STENCIL_OP_REPLACE;
        case 4: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
        case 5: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
        case 6: return VK_STENCIL_OP_INVERT;
        case 7: return VK_STENCIL_OP_INCREMENT_AND_WRAP;
        case 8: return VK_STENCIL_OP_DECREMENT_AND_WRAP;
        default: return VK_STENCIL_OP_KEEP;
    }
}

struct ElementFormat {
    VkFormat format;
    std::uint32_t bytes;
};

ElementFormat elementFormat(std::uint8_t type) {
    switch (type) {
        case decl::kFloat1: return {VK_FORMAT_R32_SFLOAT, 4};
        case decl::kFloat2: return {VK_FORMAT_R32G32_SFLOAT, 8};
        case decl::kFloat3: return {VK_FORMAT_R32G32B32_SFLOAT, 12};
        case decl::kFloat4: return {VK_FORMAT_R32G32B32A32_SFLOAT, 16};
        case decl::kColor: return {VK_FORMAT_B8G8R8A8_UNORM, 4};
        case decl::kUByte4: return {VK_FORMAT_R8G8B8A8_USCALED, 4};
        case decl::kShort2: return {VK_FORMAT_R16G16_SSCALED, 4};
        case decl::kShort4: return {VK_FORMAT_R16G16B16A16_SSCALED, 8};
        case decl::kUByte4N: return {VK_FORMAT_R8G8B8A8_UNORM, 4};
        case decl::kShort2N: return {VK_FORMAT_R16G16_SNORM, 4};
        case decl::kShort4N: return {VK_FORMAT_R16G16B16A16_SNORM, 8};
        case decl::kFloat16x2: return {VK_FORMAT_R16G16_SFLOAT, 4};
        case decl::kFloat16x4: return {VK_FORMAT_R16G16B16A16_SFLOAT, 8};
        default: return {VK_FORMAT_UNDEFINED, 0};
    }
}

VkPrimitiveTopology topology(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        case PrimitiveType::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case PrimitiveType::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
        case PrimitiveType::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN;
        default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// A list of at most N that lives on the stack (per-draw lists allocate nothing).
template <class T, std::uint32_t N>
struct FixedList {
    T items[N];
    std::uint32_t count = 0;
    bool push_back(const T& t) { return count < N ? (items[count++] = t, true) : false; }
    std::uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T* data() const { return items; }
    const T* begin() const { return items; }
    const T* end() const { return items + count; }
};

// Bindings: the 16 streams and the zero stream; attributes: Direct3D's 16 input registers.
constexpr std::uint32_t kMaxBindings = kStreamCount + 1, kMaxAttributes = 16;

struct PipelineInputs {
    FixedList<VkVertexInputBindingDescription, kMaxBindings> bindings;
    FixedList<VkVertexInputAttributeDescription, kMaxAttributes> attributes;
};

// A pipeline's key, built on the stack: the bytes of everything the pipeline is made from.
struct PipelineKey {
    char bytes[1024];
    std::size_t size = 0;
    template <class T>
    void put(const T& value) {
        if (size + sizeof value > sizeof bytes) return;  // cannot happen: the parts are bounded
        std::memcpy(bytes + size, &value, sizeof value);
        size += sizeof value;
    }
    std::string_view view() const { return {bytes, size}; }
};

// The pixel program's module with the alpha test of the function; null (with one report)
// when the test cannot be put into it.
VkShaderModule alphaTestedModule(const Program& ps, std::uint32_t function) {
    const auto found = ps.alphaTested.find(function);
    if (found != ps.alphaTested.end()) return found->second;
    std::vector<std::uint32_t> words;
    std::string why;
    VkShaderModule module = VK_NULL_HANDLE;
    if (alphaTestModule(ps.module.words, ps.colourOutput, function, &words, &why)) {
        VkShaderModuleCreateInfo si{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        si.codeSize = words.size() * 4;
        si.pCode = words.data();
        if (vkCreateShaderModule(gState->c->device, &si, nullptr, &module) != VK_SUCCESS) {
            module = VK_NULL_HANDLE;
            why = "the Vulkan device refused the module";
        }
    }
    if (!module) report("the alpha test cannot be put into a pixel program: " + why);
    ps.alphaTested[function] = module;
    return module;
}

// A two-stage graphics pipeline for dynamic rendering over its fixed-function states, or
// null; each one made is counted.
struct PipelineStates {
    const VkPipelineVertexInputStateCreateInfo* vertexInput;
    const VkPipelineInputAssemblyStateCreateInfo* inputAssembly;
    const VkPipelineViewportStateCreateInfo* viewport;
    const VkPipelineRasterizationStateCreateInfo* rasterization;
    const VkPipelineMultisampleStateCreateInfo* multisample;
    const VkPipelineDepthStencilStateCreateInfo* depthStencil;
    const VkPipelineColorBlendStateCreateInfo* colorBlend;
    const VkPipelineDynamicStateCreateInfo* dynamic;
};
VkPipeline createPipeline(const VkPipelineRenderingCreateInfo& rendering, const VkPipelineShaderStageCreateInfo* stages,
                          const PipelineStates& states, VkPipelineLayout layout) {
    VkGraphicsPipelineCreateInfo gpi{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    gpi.pNext = &rendering;
    gpi.stageCount = 2;
    gpi.pStages = stages;
    gpi.pVertexInputState = states.vertexInput;
    gpi.pInputAssemblyState = states.inputAssembly;
    gpi.pViewportState = states.viewport;
    gpi.pRasterizationState = states.rasterization;
    gpi.pMultisampleState = states.multisample;
    gpi.pDepthStencilState = states.depthStencil;
    gpi.pColorBlendState = states.colorBlend;
    gpi.pDynamicState = states.dynamic;
    gpi.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (vkCreateGraphicsPipelines(gState->c->device, gState->cache, 1, &gpi, nullptr, &pipeline) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    ++gPipelinesMade;
    return pipeline;
}

void cacheLog(const std::string& text) { plat::os::debugOutput(("[Gpu] " + text + "\n").c_str()); }

// A cache far larger than any device keeps is no cache: it is not read whole.
constexpr std::size_t kMaxCacheFileBytes = std::size_t(256) << 20;

std::vector<std::uint8_t> readCacheFile(const std::string& path, bool* found) {
    std::vector<std::uint8_t> bytes;
    *found = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    *found = true;
    std::uint8_t chunk[65536];
    for (std::size_t n; bytes.size() <= kMaxCacheFileBytes && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    if (std::ferror(f) || bytes.size() > kMaxCacheFileBytes) bytes.clear();
    std::fclose(f);
    return bytes;
}

// The cache starts from the file when it is whole and this device's; otherwise empty, and a
// file that is there but cannot serve is said once (the next write replaces it).
void openPipelineCache() {
    State& st = *gState;
    st.cacheFile = probe().pipelineCacheFile;
    std::vector<std::uint8_t> file;
    std::size_t offset = 0, bytes = 0;
    if (!st.cacheFile.empty()) {
        bool found = false;
        file = readCacheFile(st.cacheFile, &found);
        std::string why;
        if (found && !vk::pipelineCacheData(file.data(), file.size(), vk::pipelineCacheOwner(st.c->properties),
                                            &offset, &bytes, &why))
            cacheLog("the pipeline cache " + st.cacheFile + " is ignored and made anew: " + why);
    }
    VkPipelineCacheCreateInfo ci{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    ci.initialDataSize = bytes;
    ci.pInitialData = bytes ? file.data() + offset : nullptr;
    if (vkCreatePipelineCache(st.c->device, &ci, nullptr, &st.cache) != VK_SUCCESS) {
        ci.initialDataSize = 0;
        ci.pInitialData = nullptr;
        bytes = 0;
        if (vkCreatePipelineCache(st.c->device, &ci, nullptr, &st.cache) != VK_SUCCESS) st.cache = VK_NULL_HANDLE;
    }
    st.cacheStartBytes = st.cache ? bytes : 0;
    st.lastMade = st.cacheWrittenAt = gPipelinesMade.load();
    st.lastMadeAtFrame = 0;
}

// Writes the cache's data beside the file and renames it over the file, so that a run cut
// short leaves the old file or the new one, never half of one.
void keepPipelineCache() {
    State& st = *gState;
    st.cacheWrittenAt = gPipelinesMade.load();
    if (!st.cache || st.cacheFile.empty() || st.cacheWriteFailed) return;
    std::size_t size = 0;
    std::vector<std::uint8_t> data;
    VkResult r = vkGetPipelineCacheData(st.c->device, st.cache, &size, nullptr);
    if (r == VK_SUCCESS && size) {
        data.resize(size);
        r = vkGetPipelineCacheData(st.c->device, st.cache, &size, data.data());
        data.resize(size);
    }
    if (r != VK_SUCCESS || data.empty()) return;
    const std::vector<std::uint8_t> file = vk::pipelineCacheFile(data.data(), data.size());
    const std::string part = st.cacheFile + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f) written = std::fclose(f) == 0 && written;
    if (written && std::rename(part.c_str(), st.cacheFile.c_str()) == 0) return;
    std::remove(part.c_str());
    st.cacheWriteFailed = true;
    cacheLog("the pipeline cache cannot be written to " + st.cacheFile);
}

VkPipeline pipelineFor(const DrawState& s, const Program& vs, const Program& ps, const PipelineInputs& inputs,
                       PrimitiveType type) {
    const std::uint32_t* r = s.renderStates;
    VkFormat colourFormats[kRenderTargetCount] = {};
    std::uint32_t colourCount = 0;
    for (std::uint32_t i = 0; i < kRenderTargetCount; ++i)
        if (s.targets[i]) {
            colourFormats[i] = MirrorAccess::mirror(s.targets[i])->format;
            colourCount = i + 1;
        }
    const VkFormat depthFormat = s.depth ? MirrorAccess::mirror(s.depth)->format : VK_FORMAT_UNDEFINED;
    const bool depthTest = s.depth && r[7] != 0;
    // The key: everything the pipeline is made from.
    PipelineKey key;
    key.put(vs.shader);
    key.put(ps.shader);
    key.put(topology(type));
    for (const auto& b : inputs.bindings) key.put(b);
    for (const auto& a : inputs.attributes) key.put(a);
    key.put(colourFormats);
    key.put(depthFormat);
    // Direct3D's alpha test (states 15, 24, 25) goes into the pixel program's module.
    const std::uint32_t alphaFunction = r[15] && r[25] != 8 && r[25] >= 1 && r[25] <= 7 ? r[25] : 0;
    VkShaderModule pixelModule = alphaFunction ? alphaTestedModule(ps, alphaFunction) : ps.shader;
    if (!pixelModule) return VK_NULL_HANDLE;
    const float alphaReference[2] = {float(r[24] & 0xFF), float(r[24] & 0xFF) + 1.0f};
    // The cull mode (state 22) is dynamic: a change of it keeps the pipeline.
    const std::uint32_t used[] = {r[7], r[8], r[14], r[19], r[20], 0, r[23], r[27], r[52], r[53], r[54], r[55],
                                  r[56], r[58], r[59], r[168], r[171], r[185], r[186], r[187], r[188], r[189], r[190],
                                  r[191], r[192], r[206], r[207], r[208], r[209], alphaFunction,
                                  alphaFunction ? r[24] & 0xFF : 0};
    key.put(used);
    const auto found = gDraw->pipelines.find(key.view());
    if (found != gDraw->pipelines.end()) return found->second;

    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vs.shader;
    stages[0].pName = vs.module.entry.c_str();
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = pixelModule;
    stages[1].pName = ps.module.entry.c_str();
    const VkSpecializationMapEntry referenceEntries[2] = {{0, 0, 4}, {1, 4, 4}};
    const VkSpecializationInfo reference{2, referenceEntries, sizeof alphaReference, alphaReference};
    if (alphaFunction) stages[1].pSpecializationInfo = &reference;
    VkPipelineVertexInputStateCreateInfo vii{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vii.vertexBindingDescriptionCount = std::uint32_t(inputs.bindings.size());
    vii.pVertexBindingDescriptions = inputs.bindings.data();
    vii.vertexAttributeDescriptionCount = std::uint32_t(inputs.attributes.size());
    vii.pVertexAttributeDescriptions = inputs.attributes.data();
    VkPipelineInputAssemblyStateCreateInfo iai{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    iai.topology = topology(type);
    VkPipelineViewportStateCreateInfo vpi{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vpi.viewportCount = 1;
    vpi.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rsi{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rsi.polygonMode = r[8] == 1 ? VK_POLYGON_MODE_POINT : r[8] == 2 ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    // Direct3D 9's front faces are clockwise on the screen; "cull counter-clockwise" culls the backs.
    rsi.frontFace = VK_FRONT_FACE_CLOCKWISE;
    rsi.cullMode = VK_CULL_MODE_NONE;  // set with the draw
    rsi.depthBiasEnable = VK_TRUE;
    rsi.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo msi{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    msi.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo dsi{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    dsi.depthTestEnable = depthTest;
    dsi.depthWriteEnable = depthTest && r[14] != 0;
    dsi.depthCompareOp = compareOp(r[23]);
    const bool stencil = s.depth && r[52] != 0 && (MirrorAccess::mirror(s.depth)->aspect & VK_IMAGE_ASPECT_STENCIL_BIT);
    dsi.stencilTestEnable = stencil;
    dsi.front = {stencilOp(r[53]), stencilOp(r[55]), stencilOp(r[54]), compareOp(r[56]), r[58] & 0xFF, r[59] & 0xFF, 0};
    dsi.back = r[185] ? VkStencilOpState{stencilOp(r[186]), stencilOp(r[188]), stencilOp(r[187]), compareOp(r[189]),
                                         r[58] & 0xFF, r[59] & 0xFF, 0}
                      : dsi.front;
    VkPipelineColorBlendAttachmentState blends[kRenderTargetCount] = {};
    const std::uint32_t masks[kRenderTargetCount] = {r[168], r[190], r[191], r[192]};
    for (std::uint32_t i = 0; i < colourCount; ++i) {
        VkPipelineColorBlendAttachmentState& b = blends[i];
        b.blendEnable = r[27] != 0;
        b.srcColorBlendFactor = blendFactor(r[19]);
        b.dstColorBlendFactor = blendFactor(r[20]);
        b.colorBlendOp = blendOp(r[171]);
        const bool separate = r[206] != 0;
        b.srcAlphaBlendFactor = separate ? blendFactor(r[207]) : blendFactor(r[19]);
        b.dstAlphaBlendFactor = separate ? blendFactor(r[208]) : blendFactor(r[20]);
        b.alphaBlendOp = separate ? blendOp(r[209]) : blendOp(r[171]);
        // Direct3D's mask bits are red 1, green 2, blue 4, alpha 8, as Vulkan's.
        b.colorWriteMask = masks[i] & 0xF;
        if (!s.targets[i]) b.colorWriteMask = 0;
    }
    VkPipelineColorBlendStateCreateInfo cbsi{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cbsi.attachmentCount = colourCount;
    cbsi.pAttachments = blends;
    const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_DEPTH_BIAS,
                                       VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                                       VK_DYNAMIC_STATE_CULL_MODE};
    VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dyn.dynamicStateCount = std::uint32_t(std::size(dynamics));
    dyn.pDynamicStates = dynamics;
    VkPipelineRenderingCreateInfo rci{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rci.colorAttachmentCount = colourCount;
    rci.pColorAttachmentFormats = colourFormats;
    rci.depthAttachmentFormat = depthFormat;
    rci.stencilAttachmentFormat =
        s.depth && (MirrorAccess::mirror(s.depth)->aspect & VK_IMAGE_ASPECT_STENCIL_BIT) ? depthFormat
                                                                                         : VK_FORMAT_UNDEFINED;
    const VkPipeline pipeline =
        createPipeline(rci, stages, {&vii, &iai, &vpi, &rsi, &msi, &dsi, &cbsi, &dyn}, gDraw->layout);
    gDraw->pipelines.emplace(std::string(key.view()), pipeline);
    return pipeline;
}

}  // namespace

void vulkanDraw(const DrawState& s, const DrawCall& call) {
    if (!gState || !makeDrawBackend()) return;
    // A stage without a program of its own takes the built-in one.
    const Program& vs = s.vertexShader ? programOf(s.vertexShader) : fixedProgram(kFixedVertex);
    const Program& ps = s.pixelShader ? programOf(s.pixelShader)
                                      : fixedProgram(s.textures[0] ? kFixedTextured : kFixedColour);
    for (const Program* p : {&vs, &ps})
        if (!p->ok) return report(p->error);
    const std::uint32_t vertices = vertexCount(call.type, call.primitiveCount);
    // Indices: copied into the frame's memory, and the highest one found for the range check.
    std::uint32_t lowest = 0, highest = 0;
    const std::uint8_t* indexBytes = nullptr;
    bool index32 = false;
    if (call.indexed) {
        if (call.userIndices) {
            indexBytes = call.userIndices;
            index32 = call.userIndex32;
        } else {
            if (!s.indices) return report("an indexed draw without indices");
            index32 = s.indices->IsIndex32();
            const std::uint64_t end = (std::uint64_t(call.startIndex) + vertices) * (index32 ? 4 : 2);
            if (end > s.indices->GetSize()) return report(nameOf("index buffer", s.indices) + ": the draw reads past its end");
            indexBytes = s.indices->Data() + std::size_t(call.startIndex) * (index32 ? 4 : 2);
        }
        lowest = UINT32_MAX;
        for (std::uint32_t i = 0; i < vertices; ++i) {
            std::uint32_t v;
            if (index32) {
                std::memcpy(&v, indexBytes + i * 4, 4);
            } else {
                std::uint16_t h;
                std::memcpy(&h, indexBytes + i * 2, 2);
                v = h;
            }
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    const std::int64_t first = call.indexed ? std::int64_t(call.baseVertex) + lowest : call.startVertex;
    const std::int64_t last = call.indexed ? std::int64_t(call.baseVertex) + highest
                                           : std::int64_t(call.startVertex) + vertices - 1;
    if (first < 0) return report("an indexed draw whose base vertex goes below the first vertex");
    // Streams the declaration reads, and the inputs the vertex program wants.
    PipelineInputs inputs;
    FixedList<VkBuffer, kMaxBindings> buffers;
    FixedList<VkDeviceSize, kMaxBindings> offsets;
    if (vs.inputs.size() > kMaxAttributes) return report(nameOf("vertex program", s.vertexShader) + ": more than 16 inputs");
    std::uint32_t streamBinding[kStreamCount];
    std::fill(streamBinding, streamBinding + kStreamCount, UINT32_MAX);
    std::uint32_t zeroBinding = UINT32_MAX;
    for (const Input& in : vs.inputs) {
        const VertexElement* element = nullptr;
        for (std::uint32_t i = 0; i < s.elementCount; ++i) {
            // The built-in vertex program reads window positions through its position input.
            const std::uint8_t usage = !s.vertexShader && s.elements[i].usage == decl::kPositionT ? decl::kPosition
                                                                                                 : s.elements[i].usage;
            if (usage == in.usage && s.elements[i].usageIndex == in.usageIndex) element = &s.elements[i];
        }
        if (!element || elementFormat(element->type).format == VK_FORMAT_UNDEFINED) {
            if (zeroBinding == UINT32_MAX) {
                zeroBinding = std::uint32_t(inputs.bindings.size());
                inputs.bindings.push_back({zeroBinding, 0, VK_VERTEX_INPUT_RATE_VERTEX});
                buffers.push_back(gDraw->zeros);
                offsets.push_back(0);
            }
            inputs.attributes.push_back({in.location, zeroBinding, VK_FORMAT_R32G32B32A32_SFLOAT, 0});
            continue;
        }
        const std::uint32_t stream = element->stream;
        if (stream >= kStreamCount || (stream != 0 && call.userVertices))
            return report("a declaration that names a stream the draw does not bind");
        if (streamBinding[stream] == UINT32_MAX) {
            const std::uint8_t* data;
            std::uint64_t available;
            std::uint32_t stride;
            if (call.userVertices) {
                data = call.userVertices;
                available = call.userVertexBytes;
                stride = call.userStride;
            } else {
                const Buffer* b = s.streams[stream];
                if (!b) return report("a declaration that reads stream " + std::to_string(stream) + ", which has no buffer");
                if (s.streamOffsets[stream] > b->GetSize())
                    return report(nameOf("vertex buffer", b) + ": the stream starts past its end");
                data = b->Data() + s.streamOffsets[stream];
                available = b->GetSize() - s.streamOffsets[stream];
                stride = s.streamStrides[stream];
            }
            // Every element of the stream, of every vertex the draw reads, lies inside the bytes.
            std::uint32_t elementsEnd = 0;
            for (std::uint32_t i = 0; i < s.elementCount; ++i)
                if (s.elements[i].stream == stream)
                    elementsEnd = std::max<std::uint32_t>(elementsEnd, s.elements[i].offset + elementFormat(s.elements[i].type).bytes);
            const std::uint64_t needed = std::uint64_t(last) * stride + elementsEnd;
            if (needed > available)
                return report((call.userVertices ? std::string("the caller's vertices")
                                                 : nameOf("vertex buffer", s.streams[stream])) +
                              " (stream " + std::to_string(stream) + ") hold fewer vertices than the draw reads");
            VkBuffer buffer;
            VkDeviceSize at;
            commands();  // opened first: a copy is good for the recording it went into
            DrawBackend::StreamCopy& copied = gDraw->streamCopies[stream];
            const Buffer* source = call.userVertices ? nullptr : s.streams[stream];
            if (source && copied.buffer == source && copied.serial == source->GetContentSerial() &&
                copied.submits == gState->submits && copied.offset == s.streamOffsets[stream] && copied.bytes >= needed) {
                buffer = copied.vk;
                at = copied.at;
            } else {
                std::uint8_t* copy = allocate(needed, 16, &buffer, &at);
                if (!copy) return report("a draw whose vertices do not fit the frame's memory");
                std::memcpy(copy, data, needed);
                if (source)
                    copied = {source, source->GetContentSerial(), gState->submits, s.streamOffsets[stream], needed, buffer, at};
                else
                    copied = {};
            }
            streamBinding[stream] = std::uint32_t(inputs.bindings.size());
            inputs.bindings.push_back({streamBinding[stream], stride, VK_VERTEX_INPUT_RATE_VERTEX});
            buffers.push_back(buffer);
            offsets.push_back(at);
        }
        inputs.attributes.push_back({in.location, streamBinding[stream], elementFormat(element->type).format, element->offset});
    }
    VkDescriptorSet textures = VK_NULL_HANDLE;
    if (!samplerSet(s, vs, ps, &textures)) return;
    // A texture written since the rendering opened is read after a barrier, outside it.
    if (!gState->waiting.empty()) endRendering();
    // Targets.
    if (!beginRendering(s.targets, kRenderTargetCount, s.depth))
        return report(nameOf("render target", s.targets[0]) + ": its format cannot be drawn into on this device");
    VkPipeline pipeline = pipelineFor(s, vs, ps, inputs, call.type);
    if (!pipeline) return report("the Vulkan device refused the pipeline of " + nameOf("vertex program", s.vertexShader));
    std::uint32_t dynamicOffsets[2];
    std::uint32_t chunk = UINT32_MAX, chunk2 = UINT32_MAX;
    float fixedFile[6 * 4];
    const float* vertexFile = s.vertexConstants;
    if (!s.vertexShader) {
        fixedRegisters(s, fixedFile);
        vertexFile = fixedFile;
    }
    if (!fillBlock(vs, 0, vertexFile, s.vertexBools, s.vertexInts, &dynamicOffsets[0], &chunk) ||
        !fillBlock(ps, 1, s.pixelConstants, s.pixelBools, s.pixelInts, &dynamicOffsets[1], &chunk2))
        return report("a draw whose constants do not fit the frame's memory");
    if (chunk != chunk2) {
        // The pixel block went into a new chunk: both blocks must sit in one.
        if (!fillBlock(vs, 0, vertexFile, s.vertexBools, s.vertexInts, &dynamicOffsets[0], &chunk) || chunk != chunk2)
            return report("a draw whose constants do not fit the frame's memory");
    }
    VkDescriptorSet set = blockSet(chunk, vs.blockBytes, ps.blockBytes);
    if (!set) return report("a draw whose constants do not fit the frame's memory");
    VkBuffer indexBuffer = VK_NULL_HANDLE;
    VkDeviceSize indexOffset = 0;
    if (call.indexed) {
        std::uint8_t* copy = allocate(std::uint64_t(vertices) * (index32 ? 4 : 2), 4, &indexBuffer, &indexOffset);
        if (!copy) return report("a draw whose indices do not fit the frame's memory");
        std::memcpy(copy, indexBytes, std::size_t(vertices) * (index32 ? 4 : 2));
    }
    VkCommandBuffer c = commands();
    Recorded& was = gState->recorded;
    if (was.pipeline != pipeline) vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    was.pipeline = pipeline;
    if (was.blocks != set || was.blockOffsets[0] != dynamicOffsets[0] || was.blockOffsets[1] != dynamicOffsets[1]) {
        vkCmdBindDescriptorSets(c, VK_PIPELINE_BIND_POINT_GRAPHICS, gDraw->layout, 1, 1, &set, 2, dynamicOffsets);
        was.blocks = set;
        was.blockOffsets[0] = dynamicOffsets[0];
        was.blockOffsets[1] = dynamicOffsets[1];
    }
    if (textures && textures != was.textures)
        vkCmdBindDescriptorSets(c, VK_PIPELINE_BIND_POINT_GRAPHICS, gDraw->layout, 0, 1, &textures, 0, nullptr);
    if (textures) was.textures = textures;
    // Direct3D 9's window: pixel centres on whole coordinates, y down the target.
    const Viewport& v = s.viewport;
    const VkViewport viewport{float(v.x) + 0.5f, float(v.y + v.height) + 0.5f, float(v.width), -float(v.height),
                              v.minZ, v.maxZ};
    Rect area{std::int32_t(v.x), std::int32_t(v.y), std::int32_t(v.x + v.width), std::int32_t(v.y + v.height)};
    if (s.renderStates[kRenderStateScissorTestEnable])
        area = {std::max(area.left, s.scissor.left), std::max(area.top, s.scissor.top),
                std::min(area.right, s.scissor.right), std::min(area.bottom, s.scissor.bottom)};
    const Mirror* m0 = MirrorAccess::mirror(s.targets[0]);
    area.right = std::min<std::int32_t>(area.right, std::int32_t(m0->width));
    area.bottom = std::min<std::int32_t>(area.bottom, std::int32_t(m0->height));
    if (area.right <= area.left || area.bottom <= area.top) return;  // nothing to draw into
    const VkRect2D scissor{{area.left, area.top}, {std::uint32_t(area.right - area.left), std::uint32_t(area.bottom - area.top)}};
    float slope, bias;
    std::memcpy(&slope, &s.renderStates[175], 4);
    std::memcpy(&bias, &s.renderStates[195], 4);
    // Direct3D's depth bias is in depth units, Vulkan's in the target's smallest step: 2^-n
    // (as the device takes it) for n-bit fixed-point depth; for float depth the step at
    // depths of 0.5 to 1 (2^-23).
    const std::uint32_t bits = s.depth ? depthBits(MirrorAccess::mirror(s.depth)->format) : 0;
    const float depthBias[2] = {bits ? bias * float(1u << bits) / gState->biasUnitSteps : bias * float(1u << 23),
                                slope};
    const std::uint32_t f = s.renderStates[193];
    const float constants[4] = {float((f >> 16) & 255) / 255, float((f >> 8) & 255) / 255, float(f & 255) / 255,
                                float(f >> 24) / 255};
    const std::uint32_t reference = s.renderStates[57] & 0xFF;
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!was.set || !same(was.viewport, viewport)) vkCmdSetViewport(c, 0, 1, &viewport);
    if (!was.set || !same(was.scissor, scissor)) vkCmdSetScissor(c, 0, 1, &scissor);
    if (!was.set || !same(was.depthBias, depthBias)) vkCmdSetDepthBias(c, depthBias[0], 0.0f, depthBias[1]);
    if (!was.set || !same(was.blend, constants)) vkCmdSetBlendConstants(c, constants);
    if (!was.set || was.stencilReference != reference)
        vkCmdSetStencilReference(c, VK_STENCIL_FACE_FRONT_AND_BACK, reference);
    // Direct3D 9's front faces are clockwise on the screen; "cull counter-clockwise" culls the backs.
    const std::uint32_t cullState = s.renderStates[22];
    const VkCullModeFlags cull = cullState == 3   ? VK_CULL_MODE_BACK_BIT
                                 : cullState == 2 ? VK_CULL_MODE_FRONT_BIT
                                                  : VK_CULL_MODE_NONE;
    if (!was.set || was.cull != cull) vkCmdSetCullMode(c, cull);
    was.cull = cull;
    was.viewport = viewport;
    was.scissor = scissor;
    std::memcpy(was.depthBias, depthBias, sizeof depthBias);
    std::memcpy(was.blend, constants, sizeof constants);
    was.stencilReference = reference;
    was.set = true;
    bool sameStreams = was.vertexBufferCount == buffers.size();
    for (std::uint32_t i = 0; i < buffers.size() && sameStreams; ++i)
        sameStreams = was.vertexBuffers[i] == buffers.data()[i] && was.vertexOffsets[i] == offsets.data()[i];
    if (!buffers.empty() && !sameStreams) {
        vkCmdBindVertexBuffers(c, 0, std::uint32_t(buffers.size()), buffers.data(), offsets.data());
        was.vertexBufferCount = buffers.size();
        std::copy(buffers.begin(), buffers.end(), was.vertexBuffers);
        std::copy(offsets.begin(), offsets.end(), was.vertexOffsets);
    }
    if (call.indexed) {
        vkCmdBindIndexBuffer(c, indexBuffer, indexOffset, index32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
        vkCmdDrawIndexed(c, vertices, 1, 0, call.baseVertex, 0);
    } else {
        vkCmdDraw(c, vertices, 1, call.startVertex, 0);
    }
    for (std::uint32_t i = 0; i < kRenderTargetCount; ++i)
        if (s.targets[i]) MirrorAccess::mirror(s.targets[i])->deviceNewer = true;
    if (s.depth) MirrorAccess::mirror(s.depth)->deviceNewer = true;
}

void dropTexture(const void* texture) {
    if (!gDraw) return;
    const auto t = gDraw->textures.find(texture);
    if (t == gDraw->textures.end()) return;
    // The frame before this one may still read the image.
    finishAll();
    VkDevice d = gState->c->device;
    vkDestroyImageView(d, t->second.view, nullptr);
    forgetImage(t->second.image);
    vkDestroyImage(d, t->second.image, nullptr);
    vkFreeMemory(d, t->second.memory, nullptr);
    gDraw->textures.erase(t);
}

void dropProgram(const Shader* shader) {
    if (!gDraw) return;
    const auto p = gDraw->programs.find(shader);
    if (p == gDraw->programs.end()) return;
    // The frames in flight may still use its pipelines.
    finishAll();
    if (p->second.shader) vkDestroyShaderModule(gState->c->device, p->second.shader, nullptr);
    for (auto& [function, module] : p->second.alphaTested)
        if (module) vkDestroyShaderModule(gState->c->device, module, nullptr);
    // A later shader at the same address must not meet pipelines keyed by the old module.
    for (auto it = gDraw->pipelines.begin(); it != gDraw->pipelines.end();) {
        VkShaderModule a, b;
        std::memcpy(&a, it->first.data(), sizeof a);
        std::memcpy(&b, it->first.data() + sizeof a, sizeof b);
        if (a == p->second.shader || b == p->second.shader) {
            if (it->second) vkDestroyPipeline(gState->c->device, it->second, nullptr);
            it = gDraw->pipelines.erase(it);
        } else {
            ++it;
        }
    }
    gDraw->programs.erase(p);
}


// ---------------------------------------------------------------------------------------------
// Copies and fills

namespace {

// The copy program: the host's rectangle copy pixel for pixel (the same source pixel under a
// destination pixel's centre, the same linear weights, the same clamping at the rectangle's
// edges and the same rounding into the destination's bits), so that a copy on the device
// gives the pixels the host would. Weights come from whole numbers: fx = ((2x + 1) sw - dw) /
// (2 dw), its floor and a remainder below 2 dw, so the fraction is one exact division.
// What a copy reads and writes (the filter, the channel kinds, each channel's kind of value)
// is fixed per pipeline by specialisation constants: lavapipe runs every side of a branch, so
// a program choosing at run time would do every kind's work for each pixel.
const char kCopyVertex[] =
    "#version 450\n"
    "void main() {\n"
    "    vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));\n"
    "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
const char kCopyPixel[] =
    "#version 450\n"
    "layout(set = 0, binding = 0) uniform sampler2D source;\n"
    "layout(push_constant) uniform Copy {\n"
    "    ivec4 from;    // source rectangle: left, top, width, height\n"
    "    ivec4 to;      // destination rectangle\n"
    "    ivec4 mode;    // linear, source channels, destination channels\n"
    "    vec4 levels;   // the destination's largest value per output channel\n"
    "} copy;\n"
    "layout(constant_id = 0) const int kLinear = 0;\n"
    "layout(constant_id = 1) const int kRead = 0;\n"    // the source's channels
    "layout(constant_id = 2) const int kWritten = 0;\n" // the destination's channels
    // Per output channel: 1 whole values up to its level, 0 a float, -1 a half float.
    "layout(constant_id = 3) const int kLevel0 = 1;\n"
    "layout(constant_id = 4) const int kLevel1 = 1;\n"
    "layout(constant_id = 5) const int kLevel2 = 1;\n"
    "layout(constant_id = 6) const int kLevel3 = 1;\n"
    "layout(location = 0) out vec4 colour;\n"
    "vec4 texel(int x, int y) {\n"
    "    vec4 t = texelFetch(source, ivec2(copy.from.x + clamp(x, 0, copy.from.z - 1),\n"
    "                                      copy.from.y + clamp(y, 0, copy.from.w - 1)), 0);\n"
    "    const int k = kRead;\n"
    "    if (k == 1) return vec4(t.rgb, 1.0);\n"         // X formats: alpha reads 1
    "    if (k == 2) return vec4(t.rrr, 1.0);\n"         // luminance
    "    if (k == 3) return vec4(t.rrr, t.g);\n"         // luminance and alpha
    "    if (k == 4) return vec4(t.rg, 1.0, 1.0);\n"     // two channels
    "    if (k == 5) return vec4(t.r, 1.0, 1.0, 1.0);\n" // one float channel
    "    return t;\n"
    "}\n"
    "int below(int n, int d) { return n >= 0 ? n / d : -((d - 1 - n) / d); }\n"
    // The half float the host's conversion gives (to nearest, ties to even), as a float the
    // device's store keeps as it is.
    "float toHalf(float f) {\n"
    "    if (isnan(f)) return f;\n"
    "    float a = abs(f), r;\n"
    "    if (a >= 65520.0) {\n"
    "        r = uintBitsToFloat(0x7F800000u);\n"
    "    } else if (a < 6.103515625e-05) {\n"
    "        r = roundEven(a * 16777216.0) / 16777216.0;\n"
    "    } else {\n"
    "        int e;\n"
    "        float m = frexp(a, e);\n"
    "        r = ldexp(1.0 + roundEven((m * 2.0 - 1.0) * 1024.0) / 1024.0, e - 1);\n"
    "    }\n"
    "    return uintBitsToFloat(floatBitsToUint(r) | (floatBitsToUint(f) & 0x80000000u));\n"
    "}\n"
    "precise float quantise(float v, float top, const int kind) {\n"
    "    if (kind == 0) return v;\n"
    "    if (kind < 0) return toHalf(v);\n"
    "    if (!(v > 0.0)) return 0.0;\n"
    "    if (v >= 1.0) return 1.0;\n"
    "    return floor(v * top + 0.5) / top;\n"
    "}\n"
    "void main() {\n"
    "    ivec2 d = ivec2(gl_FragCoord.xy) - copy.to.xy;\n"
    "    int sw = copy.from.z, sh = copy.from.w, dw = copy.to.z, dh = copy.to.w;\n"
    "    precise vec4 c;\n"
    "    if (kLinear == 0) {\n"
    "        c = texel(((2 * d.x + 1) * sw) / (2 * dw), ((2 * d.y + 1) * sh) / (2 * dh));\n"
    "    } else {\n"
    "        int nx = (2 * d.x + 1) * sw - dw, ny = (2 * d.y + 1) * sh - dh;\n"
    "        int x0 = below(nx, 2 * dw), y0 = below(ny, 2 * dh);\n"
    "        precise float ax = float(nx - x0 * 2 * dw) / float(2 * dw);\n"
    "        precise float ay = float(ny - y0 * 2 * dh) / float(2 * dh);\n"
    "        vec4 c00 = texel(x0, y0), c10 = texel(x0 + 1, y0), c01 = texel(x0, y0 + 1), c11 = texel(x0 + 1, y0 + 1);\n"
    "        precise float bx = 1.0 - ax, by = 1.0 - ay;\n"
    "        for (int i = 0; i < 4; ++i) {\n"
    "            precise float top = c00[i] * bx + c10[i] * ax;\n"
    "            precise float bottom = c01[i] * bx + c11[i] * ax;\n"
    "            c[i] = top * by + bottom * ay;\n"
    "        }\n"
    "    }\n"
    "    const int k = kWritten;\n"
    "    if (k == 1) c.a = 1.0;\n"            // X formats keep alpha at 1
    "    if (k == 3) c = vec4(c.r, c.a, 0.0, 0.0);\n" // luminance and alpha
    "    colour = vec4(quantise(c.r, copy.levels.x, kLevel0), quantise(c.g, copy.levels.y, kLevel1),\n"
    "                  quantise(c.b, copy.levels.z, kLevel2), quantise(c.a, copy.levels.w, kLevel3));\n"
    "}\n";

struct CopyConstants {
    std::int32_t from[4], to[4], mode[4];
    float levels[4];
};

struct CopyBackend {
    bool tried = false, ok = false;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkShaderModule vertex = VK_NULL_HANDLE, pixel = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    std::map<std::uint64_t, VkPipeline> pipelines;  // by destination format and copy kind
    std::vector<VkDescriptorPool> pools[kFramesInFlight];  // made as a frame needs them
    std::uint32_t poolUsed[kFramesInFlight] = {};
};

CopyBackend* gCopy = nullptr;
std::atomic<std::uint32_t> gDeviceCopies{0}, gDeviceFills{0};

VkShaderModule moduleOf(const std::vector<std::uint32_t>& words) {
    VkShaderModuleCreateInfo si{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    si.codeSize = words.size() * 4;
    si.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    return vkCreateShaderModule(gState->c->device, &si, nullptr, &module) == VK_SUCCESS ? module : VK_NULL_HANDLE;
}

// The copy program and its layout, made once; false (said once) when the device refuses them.
bool copyBackend() {
    if (!gCopy) gCopy = new CopyBackend;
    CopyBackend& b = *gCopy;
    if (b.tried) return b.ok;
    b.tried = true;
    VkDevice d = gState->c->device;
    std::vector<std::uint32_t> vertex, pixel;
    std::string errors;
    if (!compileGlsl(false, kCopyVertex, &vertex, &errors) || !compileGlsl(true, kCopyPixel, &pixel, &errors)) {
        plat::os::debugOutput(("[Gpu] copies stay on the host: the copy program does not compile: " + errors + "\n").c_str());
        return false;
    }
    b.vertex = moduleOf(vertex);
    b.pixel = moduleOf(pixel);
    const VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                               VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    li.bindingCount = 1;
    li.pBindings = &binding;
    vkCreateDescriptorSetLayout(d, &li, nullptr, &b.setLayout);
    const VkPushConstantRange range{VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(CopyConstants)};
    VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pli.setLayoutCount = 1;
    pli.pSetLayouts = &b.setLayout;
    pli.pushConstantRangeCount = 1;
    pli.pPushConstantRanges = &range;
    vkCreatePipelineLayout(d, &pli, nullptr, &b.layout);
    VkSamplerCreateInfo si{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    vkCreateSampler(d, &si, nullptr, &b.sampler);
    b.ok = b.vertex && b.pixel && b.setLayout && b.layout && b.sampler;
    if (!b.ok) plat::os::debugOutput("[Gpu] copies stay on the host: the device refused the copy program\n");
    return b.ok;
}

// The copy program's pipeline for a destination format and a kind of copy (the constants'
// mode and levels); null on a refusal.
VkPipeline copyPipeline(VkFormat format, const std::int32_t mode[4], const float levels[4]) {
    std::int32_t kinds[7] = {mode[0], mode[1], mode[2]};
    for (int i = 0; i < 4; ++i) kinds[3 + i] = levels[i] == 0.0f ? 0 : levels[i] < 0.0f ? -1 : 1;
    std::uint64_t key = std::uint64_t(format) << 32;
    for (int i = 0; i < 7; ++i) key |= std::uint64_t(std::uint32_t(kinds[i] + 1) & 0xF) << (4 * i);
    const auto found = gCopy->pipelines.find(key);
    if (found != gCopy->pipelines.end()) return found->second;
    VkSpecializationMapEntry entries[7];
    for (std::uint32_t i = 0; i < 7; ++i) entries[i] = {i, i * 4, 4};
    VkSpecializationInfo special{7, entries, sizeof kinds, kinds};
    VkPipelineShaderStageCreateInfo stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = gCopy->vertex;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = gCopy->pixel;
    stages[1].pName = "main";
    stages[1].pSpecializationInfo = &special;
    VkPipelineVertexInputStateCreateInfo vii{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo iai{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    iai.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo vpi{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vpi.viewportCount = 1;
    vpi.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo rsi{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rsi.polygonMode = VK_POLYGON_MODE_FILL;
    rsi.cullMode = VK_CULL_MODE_NONE;
    rsi.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo msi{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    msi.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo dsi{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = 0xF;
    VkPipelineColorBlendStateCreateInfo cbsi{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cbsi.attachmentCount = 1;
    cbsi.pAttachments = &blend;
    const VkDynamicState dynamics[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dyn{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dyn.dynamicStateCount = 2;
    dyn.pDynamicStates = dynamics;
    VkPipelineRenderingCreateInfo rci{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rci.colorAttachmentCount = 1;
    rci.pColorAttachmentFormats = &format;
    const VkPipeline pipeline =
        createPipeline(rci, stages, {&vii, &iai, &vpi, &rsi, &msi, &dsi, &cbsi, &dyn}, gCopy->layout);
    gCopy->pipelines[key] = pipeline;
    return pipeline;
}

// A set for the copy's source from the frame's pools; null on a refusal.
VkDescriptorSet copySet(VkImageView view) {
    commands();  // opened first: opening the frame resets its pools
    const std::uint32_t frame = gState->current;
    auto& pools = gCopy->pools[frame];
    VkDescriptorSet set = VK_NULL_HANDLE;
    while (!set) {
        if (gCopy->poolUsed[frame] == pools.size()) {
            const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 64};
            VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
            dpi.maxSets = 64;
            dpi.poolSizeCount = 1;
            dpi.pPoolSizes = &size;
            VkDescriptorPool pool = VK_NULL_HANDLE;
            if (vkCreateDescriptorPool(gState->c->device, &dpi, nullptr, &pool) != VK_SUCCESS) return VK_NULL_HANDLE;
            pools.push_back(pool);
        }
        VkDescriptorSetAllocateInfo dai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        dai.descriptorPool = pools[gCopy->poolUsed[frame]];
        dai.descriptorSetCount = 1;
        dai.pSetLayouts = &gCopy->setLayout;
        if (vkAllocateDescriptorSets(gState->c->device, &dai, &set) != VK_SUCCESS) {
            set = VK_NULL_HANDLE;
            ++gCopy->poolUsed[frame];
        }
    }
    const VkDescriptorImageInfo image{gCopy->sampler, view, VK_IMAGE_LAYOUT_GENERAL};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &image;
    vkUpdateDescriptorSets(gState->c->device, 1, &w, 0, nullptr);
    return set;
}

void recycleCopies(std::uint32_t frame) {
    if (!gCopy) return;
    for (VkDescriptorPool pool : gCopy->pools[frame]) vkResetDescriptorPool(gState->c->device, pool, 0);
    gCopy->poolUsed[frame] = 0;
}

void freeCopyBackend() {
    if (!gCopy) return;
    VkDevice d = gState->c->device;
    for (auto& [key, pipeline] : gCopy->pipelines)
        if (pipeline) vkDestroyPipeline(d, pipeline, nullptr);
    for (auto& pools : gCopy->pools)
        for (VkDescriptorPool pool : pools) vkDestroyDescriptorPool(d, pool, nullptr);
    if (gCopy->sampler) vkDestroySampler(d, gCopy->sampler, nullptr);
    if (gCopy->layout) vkDestroyPipelineLayout(d, gCopy->layout, nullptr);
    if (gCopy->setLayout) vkDestroyDescriptorSetLayout(d, gCopy->setLayout, nullptr);
    if (gCopy->vertex) vkDestroyShaderModule(d, gCopy->vertex, nullptr);
    if (gCopy->pixel) vkDestroyShaderModule(d, gCopy->pixel, nullptr);
    delete gCopy;
    gCopy = nullptr;
}

// How the copy program reads a format's image (its kind of channels) and what the destination
// holds per output channel: the largest whole value, 0 for a float (kept as it is) and -1 for
// a half float (rounded by the program: a device may store halves rounding otherwise).
struct CopyFormat {
    std::int32_t channels;
    float levels[4];
};
CopyFormat copyFormat(Format f) {
    switch (f) {
        case Format::A8R8G8B8:
        case Format::A8B8G8R8: return {0, {255, 255, 255, 255}};
        case Format::X8R8G8B8:
        case Format::X8B8G8R8: return {1, {255, 255, 255, 255}};
        case Format::R5G6B5: return {1, {31, 63, 31, 0}};
        case Format::X1R5G5B5: return {1, {31, 31, 31, 1}};
        case Format::A1R5G5B5: return {0, {31, 31, 31, 1}};
        case Format::A2R10G10B10: return {0, {1023, 1023, 1023, 3}};
        case Format::L8: return {2, {255, 0, 0, 0}};
        case Format::A8L8: return {3, {255, 255, 0, 0}};
        case Format::G16R16: return {4, {65535, 65535, 0, 0}};
        case Format::A16B16G16R16: return {0, {65535, 65535, 65535, 65535}};
        case Format::R32F: return {5, {0, 0, 0, 0}};
        case Format::G16R16F: return {4, {-1, -1, 0, 0}};
        case Format::A16B16G16R16F: return {0, {-1, -1, -1, -1}};
        default: return {0, {0, 0, 0, 0}};
    }
}

// The surface's device image when the surface lives there: it has one already, or it is a
// target the device draws into. Null for surfaces of the host and formats the device lacks.
Mirror* deviceImage(Surface* s) {
    if (!MirrorAccess::mirror(s) && !(s->GetDesc().usage & (kUsageRenderTarget | kUsageDepthStencil))) return nullptr;
    return mirrorOf(s);
}

}  // namespace

bool vulkanStretch(Surface* source, const Rect& sr, Surface* destination, const Rect& dr, bool linear) {
    if (!gState) return false;
    Mirror* from = deviceImage(source);
    Mirror* to = from ? deviceImage(destination) : nullptr;
    if (!from || !to) return false;
    const SurfaceDesc& sd = source->GetDesc();
    const SurfaceDesc& dd = destination->GetDesc();
    const std::int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    const std::int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // The same bytes moved: an image copy (depth surfaces copy whole, so always this way).
    if (sd.format == dd.format && sw == dw && sh == dh) {
        endRendering();
        VkImageCopy copy{};
        copy.srcSubresource = {to->aspect, 0, 0, 1};
        copy.dstSubresource = {to->aspect, 0, 0, 1};
        copy.srcOffset = {sr.left, sr.top, 0};
        copy.dstOffset = {dr.left, dr.top, 0};
        copy.extent = {std::uint32_t(sw), std::uint32_t(sh), 1};
        VkCommandBuffer c = commands();
        if (from != to)
            useImage(from->image, from->aspect, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT, false);
        useImage(to->image, to->aspect, VK_PIPELINE_STAGE_TRANSFER_BIT,
                 VK_ACCESS_TRANSFER_WRITE_BIT | (from == to ? VK_ACCESS_TRANSFER_READ_BIT : 0), true);
        recordBarriers(c);
        vkCmdCopyImage(c, from->image, VK_IMAGE_LAYOUT_GENERAL, to->image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
        to->deviceNewer = true;
        ++gDeviceCopies;
        return true;
    }
    // Drawn: reading and writing one image in one pass is not allowed.
    if (source == destination || !from->sampled || formatInfo(dd.format).depth || !copyBackend()) return false;
    const CopyFormat read = copyFormat(sd.format), written = copyFormat(dd.format);
    CopyConstants k{{sr.left, sr.top, sw, sh},
                    {dr.left, dr.top, dw, dh},
                    {linear ? 1 : 0, read.channels, written.channels, 0},
                    {written.levels[0], written.levels[1], written.levels[2], written.levels[3]}};
    VkPipeline pipeline = copyPipeline(to->format, k.mode, k.levels);
    if (!pipeline) return false;
    VkDescriptorSet set = copySet(from->view);
    if (!set) return false;
    // The source's last writes are behind a barrier before the pass opens.
    endRendering();
    useImage(from->image, from->aspect, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT, false);
    Surface* targets[1] = {destination};
    if (!beginRendering(targets, 1, nullptr)) return false;
    VkCommandBuffer c = commands();
    vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdBindDescriptorSets(c, VK_PIPELINE_BIND_POINT_GRAPHICS, gCopy->layout, 0, 1, &set, 0, nullptr);
    vkCmdPushConstants(c, gCopy->layout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof k, &k);
    const VkViewport viewport{0.0f, 0.0f, float(to->width), float(to->height), 0.0f, 1.0f};
    const VkRect2D scissor{{dr.left, dr.top}, {std::uint32_t(dw), std::uint32_t(dh)}};
    vkCmdSetViewport(c, 0, 1, &viewport);
    vkCmdSetScissor(c, 0, 1, &scissor);
    vkCmdDraw(c, 3, 1, 0, 0);
    endRendering();
    // The draws' bindings and states are no longer what the command buffer holds.
    gState->recorded = Recorded{};
    to->deviceNewer = true;
    ++gDeviceCopies;
    return true;
}

bool vulkanFill(Surface* surface, const Rect& r, const Color& color) {
    if (!gState) return false;
    Mirror* m = deviceImage(surface);
    if (!m) return false;
    // The colour as the format holds it, so the device's own rounding has nothing to round.
    const Format f = surface->GetDesc().format;
    std::uint8_t encoded[16];
    encodePixel(f, color, encoded);
    const Color held = decodePixel(f, encoded);
    const CopyFormat layout = copyFormat(f);
    VkClearAttachment a{VK_IMAGE_ASPECT_COLOR_BIT, 0, {}};
    a.clearValue.color = {{held.r, held.g, held.b, held.a}};
    if (layout.channels == 3) a.clearValue.color = {{held.r, held.a, 0.0f, 0.0f}};
    Surface* targets[1] = {surface};
    if (r.left == 0 && r.top == 0 && std::uint32_t(r.right) == m->width && std::uint32_t(r.bottom) == m->height) {
        PassClear pc;
        pc.colour = true;
        pc.color = a.clearValue.color;
        if (!beginRendering(targets, 1, nullptr, &pc)) return false;
    } else {
        endRendering();
        if (!beginRendering(targets, 1, nullptr)) return false;
        const VkClearRect rect{{{r.left, r.top}, {std::uint32_t(r.right - r.left), std::uint32_t(r.bottom - r.top)}}, 0, 1};
        vkCmdClearAttachments(commands(), 1, &a, 1, &rect);
    }
    m->deviceNewer = true;
    ++gDeviceFills;
    return true;
}

}  // namespace detail

namespace vulkan {
std::uint32_t pipelinesCreated() { return detail::gPipelinesMade.load(); }
std::size_t pipelineCacheStartBytes() {
    std::lock_guard<std::recursive_mutex> guard(detail::lock());
    return detail::gState ? detail::gState->cacheStartBytes : 0;
}
std::uint32_t swapChainPresents() { return detail::gSwapChainPresents.load(); }
std::uint32_t deviceCopies() { return detail::gDeviceCopies.load(); }
std::uint32_t deviceFills() { return detail::gDeviceFills.load(); }
void finishWork() {
    if (detail::gState) detail::finishAll();
}
}  // namespace vulkan

namespace testing {
std::uint32_t skippedDraws() { return detail::gSkipped.load(); }
std::string lastSkippedDraw() {
    std::lock_guard<std::mutex> guard(detail::gLastSkipLock);
    return std::string(detail::gLastSkip);
}
}  // namespace testing

}  // namespace plat::gpu
