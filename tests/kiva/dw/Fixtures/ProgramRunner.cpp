#include "ProgramRunner.h"

#include <plat/gpu/Gpu.h>
#include <vulkan/vulkan.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace kiva_test {
namespace {

// ---- The module's reflection ----

enum Op : std::uint32_t {
    kOpName = 5,
    kOpMemberName = 6,
    kOpEntryPoint = 15,
    kOpTypeBool = 20,
    kOpTypeInt = 21,
    kOpTypeFloat = 22,
    kOpTypeVector = 23,
    kOpTypeMatrix = 24,
    kOpTypeImage = 25,
    kOpTypeSampledImage = 27,
    kOpTypeArray = 28,
    kOpTypeStruct = 30,
    kOpTypePointer = 32,
    kOpConstant = 43,
    kOpVariable = 59,
    kOpDecorate = 71,
    kOpMemberDecorate = 72,
};
enum Decoration : std::uint32_t {
    kBlock = 2,
    kRowMajor = 4,
    kArrayStride = 6,
    kMatrixStride = 7,
    kBuiltIn = 11,
    kLocation = 30,
    kBinding = 33,
    kDescriptorSet = 34,
    kOffset = 35,
};
enum Storage : std::uint32_t { kUniformConstant = 0, kInput = 1, kUniform = 2 };

struct Type {
    std::uint32_t op = 0;
    std::uint32_t element = 0;  // component, column or element type
    std::uint32_t count = 1;    // vector components, matrix columns, array length
    bool isSigned = false;
    std::vector<std::uint32_t> members;
};

struct Member {
    std::string name;
    std::uint32_t offset = 0, matrixStride = 0;
    bool rowMajor = false;
    std::uint32_t type = 0;
};

struct Variable {
    std::uint32_t id = 0, type = 0, storage = 0;
    std::string name;
    std::int32_t location = -1, binding = -1;
    std::size_t bindingWord = 0, setWord = 0;  // where the decorations' values sit
    bool builtIn = false;
};

struct Module {
    std::vector<std::uint32_t> words;
    std::string entry;
    std::map<std::uint32_t, Type> types;
    std::map<std::uint32_t, std::uint32_t> pointee;  // pointer type -> pointed type
    std::map<std::uint32_t, std::uint32_t> constants;
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::map<std::uint32_t, Member>> members;  // struct -> member -> data
    std::map<std::uint32_t, std::uint32_t> arrayStride;
    std::vector<Variable> variables;
    std::map<std::uint32_t, bool> blocks;
};

std::string ReadString(const std::vector<std::uint32_t>& w, std::size_t at, std::size_t end) {
    std::string s;
    for (std::size_t i = at; i < end; ++i)
        for (int b = 0; b < 4; ++b) {
            const char c = char((w[i] >> (8 * b)) & 0xFF);
            if (!c) return s;
            s += c;
        }
    return s;
}

bool Reflect(Module& m, std::string* error) {
    const auto& w = m.words;
    if (w.size() < 5 || w[0] != 0x07230203) {
        *error = "the blob carries no SPIR-V module";
        return false;
    }
    std::map<std::uint32_t, Variable> byId;
    for (std::size_t at = 5; at < w.size();) {
        const std::uint32_t count = w[at] >> 16, op = w[at] & 0xFFFF;
        if (count == 0 || at + count > w.size()) {
            *error = "damaged SPIR-V module";
            return false;
        }
        const std::size_t end = at + count;
        switch (op) {
            case kOpName:
                m.names[w[at + 1]] = ReadString(w, at + 2, end);
                break;
            case kOpMemberName:
                m.members[w[at + 1]][w[at + 2]].name = ReadString(w, at + 3, end);
                break;
            case kOpEntryPoint:
                if (m.entry.empty()) m.entry = ReadString(w, at + 3, end);
                break;
            case kOpTypeBool:
            case kOpTypeFloat:
                m.types[w[at + 1]].op = op;
                break;
            case kOpTypeImage:  // count: the dimension (1 2D, 2 3D)
                m.types[w[at + 1]] = Type{op, 0, w[at + 3], false, {}};
                break;
            case kOpTypeSampledImage:  // element: the image type
                m.types[w[at + 1]] = Type{op, w[at + 2], 1, false, {}};
                break;
            case kOpTypeInt:
                m.types[w[at + 1]] = Type{op, 0, 1, w[at + 3] != 0, {}};
                break;
            case kOpTypeVector:
            case kOpTypeMatrix:
                m.types[w[at + 1]] = Type{op, w[at + 2], w[at + 3], false, {}};
                break;
            case kOpTypeArray:
                m.types[w[at + 1]] = Type{op, w[at + 2], w[at + 3], false, {}};  // count: a constant id
                break;
            case kOpTypeStruct: {
                Type t{op, 0, 0, false, {}};
                for (std::size_t i = at + 2; i < end; ++i) t.members.push_back(w[i]);
                m.types[w[at + 1]] = t;
                break;
            }
            case kOpTypePointer:
                m.pointee[w[at + 1]] = w[at + 3];
                break;
            case kOpConstant:
                m.constants[w[at + 2]] = w[at + 3];
                break;
            case kOpVariable: {
                Variable& v = byId[w[at + 2]];
                v.id = w[at + 2];
                v.type = w[at + 1];
                v.storage = w[at + 3];
                break;
            }
            case kOpDecorate: {
                Variable& v = byId[w[at + 1]];
                v.id = w[at + 1];
                const std::uint32_t d = w[at + 2];
                if (d == kLocation) v.location = std::int32_t(w[at + 3]);
                if (d == kBinding) v.binding = std::int32_t(w[at + 3]), v.bindingWord = at + 3;
                if (d == kDescriptorSet) v.setWord = at + 3;
                if (d == kBuiltIn) v.builtIn = true;
                if (d == kBlock) m.blocks[w[at + 1]] = true;
                if (d == kArrayStride) m.arrayStride[w[at + 1]] = w[at + 3];
                break;
            }
            case kOpMemberDecorate: {
                Member& mm = m.members[w[at + 1]][w[at + 2]];
                const std::uint32_t d = w[at + 3];
                if (d == kOffset) mm.offset = w[at + 4];
                if (d == kMatrixStride) mm.matrixStride = w[at + 4];
                if (d == kRowMajor) mm.rowMajor = true;
                break;
            }
            default:
                break;
        }
        at = end;
    }
    for (auto& [id, v] : byId) {
        if (v.type == 0) continue;  // a decorated type, not a variable
        v.name = m.names.count(id) ? m.names[id] : std::string();
        m.variables.push_back(v);
    }
    for (auto& [structId, list] : m.members) {
        const auto t = m.types.find(structId);
        if (t == m.types.end()) continue;
        for (std::uint32_t i = 0; i < t->second.members.size(); ++i) list[i].type = t->second.members[i];
    }
    return true;
}

// The uniform block of the stage ("$Global"), or null.
const Variable* UniformBlock(const Module& m) {
    for (const Variable& v : m.variables) {
        if (v.storage != kUniform) continue;
        const auto p = m.pointee.find(v.type);
        if (p != m.pointee.end() && m.blocks.count(p->second)) return &v;
    }
    return nullptr;
}

std::uint32_t StructOf(const Module& m, const Variable& v) {
    return m.pointee.at(v.type);
}

std::uint32_t BlockSize(const Module& m, std::uint32_t structId);

// Bytes of a type as laid out in a block (enough to hold it; strides come from decorations).
std::uint32_t SizeOf(const Module& m, std::uint32_t typeId, const Member* member) {
    const Type& t = m.types.at(typeId);
    switch (t.op) {
        case kOpTypeVector:
            return 4 * t.count;
        case kOpTypeMatrix: {
            const std::uint32_t stride = member && member->matrixStride ? member->matrixStride : 16;
            const std::uint32_t rows = m.types.at(t.element).count;
            return stride * (member && member->rowMajor ? rows : t.count);
        }
        case kOpTypeArray: {
            const auto s = m.arrayStride.find(typeId);
            const std::uint32_t n = m.constants.at(t.count);
            return (s != m.arrayStride.end() ? s->second : SizeOf(m, t.element, member)) * n;
        }
        case kOpTypeStruct:
            return BlockSize(m, typeId);
        default:
            return 4;
    }
}

std::uint32_t BlockSize(const Module& m, std::uint32_t structId) {
    std::uint32_t size = 0;
    const auto list = m.members.find(structId);
    if (list == m.members.end()) return 16;
    for (const auto& [i, mm] : list->second) size = std::max(size, mm.offset + SizeOf(m, mm.type, &mm));
    return (size + 15) / 16 * 16;
}

void PutScalar(const Module& m, std::uint32_t typeId, std::uint8_t* at, float value) {
    const Type& t = m.types.at(typeId);
    if (t.op == kOpTypeFloat) {
        std::memcpy(at, &value, 4);
    } else {
        const std::int32_t i = t.op == kOpTypeBool ? (value != 0.0f ? 1 : 0) : std::int32_t(value);
        std::memcpy(at, &i, 4);
    }
}

// Writes values (in HLSL order) into a member of type typeId at base; returns values used.
std::size_t Put(const Module& m, std::uint32_t typeId, const Member& member, std::uint8_t* base,
                const float* values, std::size_t count) {
    const Type& t = m.types.at(typeId);
    std::size_t used = 0;
    switch (t.op) {
        case kOpTypeVector:
            for (std::uint32_t c = 0; c < t.count && used < count; ++c)
                PutScalar(m, t.element, base + 4 * c, values[used++]);
            return used;
        case kOpTypeMatrix: {
            // glslang gives an HLSL row r the SPIR-V column r; RowMajor lays SPIR-V rows out whole.
            const Type& column = m.types.at(t.element);
            const std::uint32_t stride = member.matrixStride ? member.matrixStride : 16;
            for (std::uint32_t r = 0; r < t.count; ++r)
                for (std::uint32_t c = 0; c < column.count && used < count; ++c) {
                    const std::uint32_t offset = member.rowMajor ? c * stride + r * 4 : r * stride + c * 4;
                    PutScalar(m, column.element, base + offset, values[used++]);
                }
            return used;
        }
        case kOpTypeArray: {
            const auto s = m.arrayStride.find(typeId);
            const std::uint32_t stride = s != m.arrayStride.end() ? s->second : 16;
            const std::uint32_t n = m.constants.at(t.count);
            for (std::uint32_t e = 0; e < n && used < count; ++e)
                used += Put(m, t.element, member, base + e * stride, values + used, count - used);
            return used;
        }
        case kOpTypeStruct:
            return 0;
        default:
            if (count) PutScalar(m, typeId, base, values[0]);
            return count ? 1 : 0;
    }
}

std::vector<std::uint8_t> FillBlock(const Module& m, const Variable& block,
                                    const std::map<std::string, std::vector<float>>& uniforms) {
    const std::uint32_t s = StructOf(m, block);
    std::vector<std::uint8_t> bytes(BlockSize(m, s), 0);
    const auto list = m.members.find(s);
    if (list == m.members.end()) return bytes;
    for (const auto& [i, mm] : list->second) {
        std::string name = mm.name;
        if (!name.empty() && name[0] == '$') name.erase(0, 1);
        const auto u = uniforms.find(name);
        if (u == uniforms.end()) continue;
        Put(m, mm.type, mm, bytes.data() + mm.offset, u->second.data(), u->second.size());
    }
    return bytes;
}

bool ModuleOf(const std::vector<std::uint8_t>& blob, Module& m, std::string* error) {
    if (blob.size() < 12 || blob.size() % 4) {
        *error = "not a shader blob";
        return false;
    }
    std::vector<std::uint32_t> w(blob.size() / 4);
    std::memcpy(w.data(), blob.data(), blob.size());
    const std::uint32_t comment = w[1];
    const std::size_t n = (comment >> 16) & 0x7FFF;
    if ((comment & 0xFFFF) != 0xFFFE || 2 + n >= w.size() || w.back() != 0x0000FFFF) {
        *error = "not a shader blob";
        return false;
    }
    m.words.assign(w.begin() + std::ptrdiff_t(2 + n), w.end() - 1);
    return Reflect(m, error);
}

// ---- The device ----

struct Device {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t family = 0;
    VkCommandPool pool = VK_NULL_HANDLE;
    std::string name, error;
    VkPhysicalDeviceMemoryProperties memory{};

    Device() {
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        app.pApplicationName = "kiva program runner";
        app.apiVersion = VK_API_VERSION_1_1;
        VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        ici.pApplicationInfo = &app;
        if (vkCreateInstance(&ici, nullptr, &instance) != VK_SUCCESS) {
            instance = VK_NULL_HANDLE;
            error = "no Vulkan instance (is the Vulkan loader installed?)";
            return;
        }
        std::uint32_t count = 0;
        vkEnumeratePhysicalDevices(instance, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        vkEnumeratePhysicalDevices(instance, &count, devices.data());
        // The software rasteriser first: its results do not depend on the machine's GPU.
        for (VkPhysicalDevice d : devices) {
            VkPhysicalDeviceProperties p;
            vkGetPhysicalDeviceProperties(d, &p);
            if (p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU || physical == VK_NULL_HANDLE) {
                physical = d;
                name = p.deviceName;
            }
        }
        if (physical == VK_NULL_HANDLE) {
            error = "no Vulkan device (is mesa-vulkan-drivers installed?)";
            return;
        }
        std::uint32_t families = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &families, nullptr);
        std::vector<VkQueueFamilyProperties> fp(families);
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &families, fp.data());
        for (family = 0; family < families && !(fp[family].queueFlags & VK_QUEUE_GRAPHICS_BIT); ++family) {
        }
        if (family == families) {
            error = "the Vulkan device has no graphics queue";
            return;
        }
        VkPhysicalDeviceFeatures features{};
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        qci.queueFamilyIndex = family;
        qci.queueCount = 1;
        qci.pQueuePriorities = &priority;
        VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
        dci.queueCreateInfoCount = 1;
        dci.pQueueCreateInfos = &qci;
        dci.pEnabledFeatures = &features;
        if (vkCreateDevice(physical, &dci, nullptr, &device) != VK_SUCCESS) {
            device = VK_NULL_HANDLE;
            error = "the Vulkan device could not be opened";
            return;
        }
        vkGetDeviceQueue(device, family, 0, &queue);
        // The loader unloads the driver when the instance goes, and memory that only the
        // driver's own data pointed to then reads as leaked from an unknown module. Kept
        // loaded, its state stays reachable and LeakSanitizer can name it.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pci.queueFamilyIndex = family;
        vkCreateCommandPool(device, &pci, nullptr, &pool);
        vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    }
    ~Device() {
        if (device) {
            vkDeviceWaitIdle(device);
            vkDestroyCommandPool(device, pool, nullptr);
            vkDestroyDevice(device, nullptr);
        }
        if (instance) vkDestroyInstance(instance, nullptr);
    }
    bool Ready() const { return device != VK_NULL_HANDLE; }

    std::uint32_t MemoryType(std::uint32_t bits, VkMemoryPropertyFlags wanted) const {
        for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
            if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
        return 0;
    }
};

Device& TheDevice() {
    static Device device;
    return device;
}

// Every object one run makes, destroyed together.
struct Run {
    Device& d;
    std::vector<VkBuffer> buffers;
    std::vector<VkImage> images;
    std::vector<VkImageView> views;
    std::vector<VkSampler> samplers;
    std::vector<VkDeviceMemory> memories;
    std::vector<VkShaderModule> modules;
    VkDescriptorSetLayout layouts[2] = {};
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE, coverPipeline = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkQueryPool queries[2] = {};
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;

    explicit Run(Device& device) : d(device) {}
    ~Run() {
        VkDevice v = d.device;
        if (fence) vkDestroyFence(v, fence, nullptr);
        if (commands) vkFreeCommandBuffers(v, d.pool, 1, &commands);
        for (VkQueryPool q : queries)
            if (q) vkDestroyQueryPool(v, q, nullptr);
        if (descriptorPool) vkDestroyDescriptorPool(v, descriptorPool, nullptr);
        if (pipeline) vkDestroyPipeline(v, pipeline, nullptr);
        if (coverPipeline) vkDestroyPipeline(v, coverPipeline, nullptr);
        if (framebuffer) vkDestroyFramebuffer(v, framebuffer, nullptr);
        if (renderPass) vkDestroyRenderPass(v, renderPass, nullptr);
        if (pipelineLayout) vkDestroyPipelineLayout(v, pipelineLayout, nullptr);
        for (VkDescriptorSetLayout l : layouts)
            if (l) vkDestroyDescriptorSetLayout(v, l, nullptr);
        for (VkShaderModule s : modules) vkDestroyShaderModule(v, s, nullptr);
        for (VkSampler s : samplers) vkDestroySampler(v, s, nullptr);
        for (VkImageView i : views) vkDestroyImageView(v, i, nullptr);
        for (VkImage i : images) vkDestroyImage(v, i, nullptr);
        for (VkBuffer b : buffers) vkDestroyBuffer(v, b, nullptr);
        for (VkDeviceMemory m : memories) vkFreeMemory(v, m, nullptr);
    }

    VkDeviceMemory Bind(VkMemoryRequirements req, VkMemoryPropertyFlags flags) {
        VkMemoryAllocateInfo ai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        ai.allocationSize = req.size;
        ai.memoryTypeIndex = d.MemoryType(req.memoryTypeBits, flags);
        VkDeviceMemory memory = VK_NULL_HANDLE;
        vkAllocateMemory(d.device, &ai, nullptr, &memory);
        memories.push_back(memory);
        return memory;
    }

    // A host-visible buffer holding bytes (or size zeroed bytes).
    VkBuffer Buffer(VkBufferUsageFlags usage, const void* data, std::size_t size,
                    VkDeviceMemory* memoryOut = nullptr) {
        if (size == 0) size = 16;
        VkBufferCreateInfo bi{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        bi.size = size;
        bi.usage = usage;
        VkBuffer buffer = VK_NULL_HANDLE;
        vkCreateBuffer(d.device, &bi, nullptr, &buffer);
        buffers.push_back(buffer);
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(d.device, buffer, &req);
        VkDeviceMemory memory =
            Bind(req, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkBindBufferMemory(d.device, buffer, memory, 0);
        void* mapped = nullptr;
        vkMapMemory(d.device, memory, 0, VK_WHOLE_SIZE, 0, &mapped);
        if (data)
            std::memcpy(mapped, data, size);
        else
            std::memset(mapped, 0, size);
        vkUnmapMemory(d.device, memory);
        if (memoryOut) *memoryOut = memory;
        return buffer;
    }

    VkImage Image(VkFormat format, std::uint32_t w, std::uint32_t h, VkImageUsageFlags usage,
                  VkImageAspectFlags aspect, VkImageView* view, std::uint32_t depth = 0) {
        VkImageCreateInfo ii{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        ii.imageType = depth ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
        ii.format = format;
        ii.extent = {w, h, depth ? depth : 1};
        ii.mipLevels = 1;
        ii.arrayLayers = 1;
        ii.samples = VK_SAMPLE_COUNT_1_BIT;
        ii.tiling = VK_IMAGE_TILING_OPTIMAL;
        ii.usage = usage;
        ii.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        VkImage image = VK_NULL_HANDLE;
        vkCreateImage(d.device, &ii, nullptr, &image);
        images.push_back(image);
        VkMemoryRequirements req;
        vkGetImageMemoryRequirements(d.device, image, &req);
        vkBindImageMemory(d.device, image, Bind(req, 0), 0);
        VkImageViewCreateInfo vi{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        vi.image = image;
        vi.viewType = depth ? VK_IMAGE_VIEW_TYPE_3D : VK_IMAGE_VIEW_TYPE_2D;
        vi.format = format;
        vi.subresourceRange = {aspect, 0, 1, 0, 1};
        vkCreateImageView(d.device, &vi, nullptr, view);
        views.push_back(*view);
        return image;
    }

    VkShaderModule ShaderModule(const std::vector<std::uint32_t>& words) {
        VkShaderModuleCreateInfo si{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        si.codeSize = words.size() * 4;
        si.pCode = words.data();
        VkShaderModule module = VK_NULL_HANDLE;
        vkCreateShaderModule(d.device, &si, nullptr, &module);
        modules.push_back(module);
        return module;
    }
};

void Barrier(VkCommandBuffer c, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
             VkImageLayout to) {
    VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    b.oldLayout = from;
    b.newLayout = to;
    b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    b.image = image;
    b.subresourceRange = {aspect, 0, 1, 0, 1};
    vkCmdPipelineBarrier(c, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &b);
}

// ---- Texel formats ----

std::uint16_t ToHalf(float f) {
    std::uint32_t x;
    std::memcpy(&x, &f, 4);
    const std::uint32_t sign = (x >> 16) & 0x8000u, biased = (x >> 23) & 0xFFu;
    std::uint32_t mantissa = x & 0x7FFFFFu;
    if (biased == 0xFF) return std::uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const std::int32_t exponent = std::int32_t(biased) - 127 + 15;
    if (exponent >= 31) return std::uint16_t(sign | 0x7C00u);
    std::uint32_t shift = 13, h;
    if (exponent <= 0) {
        if (exponent < -10) return std::uint16_t(sign);
        mantissa |= 0x800000u;
        shift = std::uint32_t(14 - exponent);
        h = mantissa >> shift;
    } else {
        h = std::uint32_t(exponent) << 10 | mantissa >> 13;
    }
    // Round to nearest even; a carry into the exponent is the right answer.
    const std::uint32_t rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (h & 1u))) ++h;
    return std::uint16_t(sign | h);
}

float FromHalf(std::uint16_t h) {
    const float sign = (h & 0x8000u) ? -1.0f : 1.0f;
    const int exponent = (h >> 10) & 31, mantissa = h & 0x3FF;
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(1024 + mantissa), exponent - 25);
}

struct FormatInfo {
    VkFormat format;
    std::uint32_t channels, bytesPerChannel;
    bool normalised;
};

FormatInfo InfoOf(RunnerFormat f) {
    switch (f) {
        case RunnerFormat::kRGBA16F:
            return {VK_FORMAT_R16G16B16A16_SFLOAT, 4, 2, false};
        case RunnerFormat::kRGBA32F:
            return {VK_FORMAT_R32G32B32A32_SFLOAT, 4, 4, false};
        case RunnerFormat::kR32F:
            return {VK_FORMAT_R32_SFLOAT, 1, 4, false};
        case RunnerFormat::kRG16F:
            return {VK_FORMAT_R16G16_SFLOAT, 2, 2, false};
        case RunnerFormat::kRGBA8:
        default:
            return {VK_FORMAT_R8G8B8A8_UNORM, 4, 1, true};
    }
}

// RGBA floats, count texels of them, into the format's bytes.
std::vector<std::uint8_t> Pack(RunnerFormat f, const float* rgba, std::size_t count) {
    const FormatInfo info = InfoOf(f);
    std::vector<std::uint8_t> bytes(count * info.channels * info.bytesPerChannel);
    std::uint8_t* out = bytes.data();
    for (std::size_t t = 0; t < count; ++t)
        for (std::uint32_t c = 0; c < info.channels; ++c) {
            const float v = rgba[t * 4 + c];
            if (info.normalised) {
                *out++ = std::uint8_t(std::min(1.0f, std::max(0.0f, v)) * 255.0f + 0.5f);
            } else if (info.bytesPerChannel == 2) {
                const std::uint16_t h = ToHalf(v);
                std::memcpy(out, &h, 2);
                out += 2;
            } else {
                std::memcpy(out, &v, 4);
                out += 4;
            }
        }
    return bytes;
}

void Unpack(RunnerFormat f, const std::uint8_t* in, std::size_t count, float* rgba) {
    const FormatInfo info = InfoOf(f);
    for (std::size_t t = 0; t < count; ++t)
        for (std::uint32_t c = 0; c < 4; ++c) {
            float v = c == 3 ? 1.0f : 0.0f;
            if (c < info.channels) {
                if (info.normalised) {
                    v = float(*in) / 255.0f;
                } else if (info.bytesPerChannel == 2) {
                    std::uint16_t h;
                    std::memcpy(&h, in, 2);
                    v = FromHalf(h);
                } else {
                    std::memcpy(&v, in, 4);
                }
                in += info.bytesPerChannel;
            }
            rgba[t * 4 + c] = v;
        }
}

const char kPassThrough[] =
    "struct PassOut { float4 position : SV_Position; float4 uv0 : TEXCOORD0; float4 uv1 : TEXCOORD1; };\n"
    "PassOut PassVS(float4 position : POSITION0, float4 uv0 : TEXCOORD0, float4 uv1 : TEXCOORD1) {\n"
    "    PassOut o; o.position = position; o.uv0 = uv0; o.uv1 = uv1; return o;\n"
    "}\n"
    "float4 ShowPS(float4 position : SV_Position, float4 uv0 : TEXCOORD0) : COLOR0 { return uv0; }\n"
    "float4 CoverPS() : COLOR0 { return float4(0, 0, 0, 0); }\n";

}  // namespace

std::vector<std::uint8_t> CompileProgram(const std::string& source, const char* entry, const char* profile,
                                         std::string* errors) {
    std::vector<std::uint8_t> code;
    std::string text;
    if (!plat::gpu::compileShader(source.c_str(), std::uint32_t(source.size()), nullptr, nullptr, entry,
                                  profile, &code, &text))
        code.clear();
    if (errors) *errors = text;
    return code;
}

std::string RunnerDeviceName() {
    const Device& d = TheDevice();
    return d.Ready() ? d.name : d.error;
}

ProgramResult RunProgram(const ProgramRun& request) {
    ProgramResult result;
    Device& d = TheDevice();
    if (!d.Ready()) {
        result.error = d.error;
        return result;
    }
    std::string errors;
    const std::vector<std::uint8_t> vsBlob = request.vertexBlob.empty()
                                                 ? CompileProgram(kPassThrough, "PassVS", "vs_3_0", &errors)
                                                 : request.vertexBlob;
    const std::vector<std::uint8_t> psBlob = request.pixelBlob.empty()
                                                 ? CompileProgram(kPassThrough, "ShowPS", "ps_3_0", &errors)
                                                 : request.pixelBlob;
    const std::vector<std::uint8_t> coverBlob = CompileProgram(kPassThrough, "CoverPS", "ps_3_0", &errors);
    Module vs, ps, cover;
    if (!ModuleOf(vsBlob, vs, &result.error) || !ModuleOf(psBlob, ps, &result.error) ||
        !ModuleOf(coverBlob, cover, &result.error)) {
        result.error = "vertex or pixel program: " + result.error + " " + errors;
        return result;
    }

    Run run(d);
    const std::uint32_t width = request.width, height = request.height;
    result.width = width;
    result.height = height;

    // Uniform blocks move to set 1 (binding 0 vertex, 1 pixel); samplers stay in set 0 at
    // their stage, as the programs declare them.
    std::vector<std::uint8_t> blockBytes[2];
    bool hasBlock[2] = {false, false};
    Module* stages[2] = {&vs, &ps};
    for (int s = 0; s < 2; ++s) {
        const Variable* block = UniformBlock(*stages[s]);
        if (!block) continue;
        hasBlock[s] = true;
        blockBytes[s] = FillBlock(*stages[s], *block, request.uniforms);
        if (block->setWord) stages[s]->words[block->setWord] = 1;
        if (block->bindingWord) stages[s]->words[block->bindingWord] = std::uint32_t(s);
    }
    struct Sampled {
        std::uint32_t binding;
        const RunnerTexture* texture;
        bool volume;
    };
    std::vector<Sampled> sampled;
    for (const Variable& v : ps.variables) {
        if (v.storage != kUniformConstant || v.binding < 0) continue;
        const auto p = ps.pointee.find(v.type);
        if (p == ps.pointee.end() || ps.types[p->second].op != kOpTypeSampledImage) continue;
        const auto t = request.textures.find(v.name);
        static const RunnerTexture kBlack = [] {
            RunnerTexture t;
            t.texels = {0, 0, 0, 0};
            return t;
        }();
        const std::uint32_t dimension = ps.types[ps.types[p->second].element].count;
        if (dimension != 1 && dimension != 2) {
            result.error =
                "sampler '" + v.name + "': only 2D and volume textures are supported by the runner";
            return result;
        }
        sampled.push_back(
            {std::uint32_t(v.binding), t == request.textures.end() ? &kBlack : &t->second, dimension == 2});
    }
    // A vertex program compiled from a source shared with its pixel program declares the same
    // samplers; those share the pixel stage's bindings. Any other vertex sampler is refused.
    std::vector<std::uint32_t> vertexSamplers;
    for (const Variable& v : vs.variables) {
        const auto p = vs.pointee.find(v.type);
        if (v.storage == kUniformConstant && p != vs.pointee.end() &&
            vs.types[p->second].op == kOpTypeSampledImage) {
            const bool shared = std::any_of(sampled.begin(), sampled.end(), [&](const Sampled& s) {
                return v.binding >= 0 && s.binding == std::uint32_t(v.binding);
            });
            if (!shared) {
                result.error = "vertex textures are not supported by the runner";
                return result;
            }
            vertexSamplers.push_back(std::uint32_t(v.binding));
        }
    }

    // Descriptor layouts and sets.
    std::vector<VkDescriptorSetLayoutBinding> samplerBindings;
    for (const Sampled& s : sampled) {
        const bool alsoVertex =
            std::find(vertexSamplers.begin(), vertexSamplers.end(), s.binding) != vertexSamplers.end();
        samplerBindings.push_back({s.binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                                   VkShaderStageFlags(VK_SHADER_STAGE_FRAGMENT_BIT |
                                                      (alsoVertex ? VK_SHADER_STAGE_VERTEX_BIT : 0)),
                                   nullptr});
    }
    const VkDescriptorSetLayoutBinding blockBindings[2] = {
        {0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT, nullptr},
        {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr}};
    VkDescriptorSetLayoutCreateInfo li{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    li.bindingCount = std::uint32_t(samplerBindings.size());
    li.pBindings = samplerBindings.data();
    vkCreateDescriptorSetLayout(d.device, &li, nullptr, &run.layouts[0]);
    li.bindingCount = 2;
    li.pBindings = blockBindings;
    vkCreateDescriptorSetLayout(d.device, &li, nullptr, &run.layouts[1]);
    VkPipelineLayoutCreateInfo pli{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pli.setLayoutCount = 2;
    pli.pSetLayouts = run.layouts;
    vkCreatePipelineLayout(d.device, &pli, nullptr, &run.pipelineLayout);

    const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 16},
                                           {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2}};
    VkDescriptorPoolCreateInfo dpi{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    dpi.maxSets = 2;
    dpi.poolSizeCount = 2;
    dpi.pPoolSizes = sizes;
    vkCreateDescriptorPool(d.device, &dpi, nullptr, &run.descriptorPool);
    VkDescriptorSet sets[2];
    VkDescriptorSetAllocateInfo dai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    dai.descriptorPool = run.descriptorPool;
    dai.descriptorSetCount = 2;
    dai.pSetLayouts = run.layouts;
    vkAllocateDescriptorSets(d.device, &dai, sets);

    VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cai.commandPool = d.pool;
    cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    cai.commandBufferCount = 1;
    vkAllocateCommandBuffers(d.device, &cai, &run.commands);
    VkCommandBuffer c = run.commands;
    VkCommandBufferBeginInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    cbi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(c, &cbi);

    // Uniform buffers (both bindings always written; an absent block gets a small zero buffer).
    std::vector<VkDescriptorBufferInfo> blockInfos(2);
    std::vector<VkWriteDescriptorSet> writes;
    for (std::uint32_t s = 0; s < 2; ++s) {
        const auto& bytes = blockBytes[s];
        blockInfos[s] = {run.Buffer(VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, hasBlock[s] ? bytes.data() : nullptr,
                                    hasBlock[s] ? bytes.size() : 16),
                         0, VK_WHOLE_SIZE};
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = sets[1];
        w.dstBinding = s;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        w.pBufferInfo = &blockInfos[s];
        writes.push_back(w);
    }
    // Textures: staged, copied and made readable before the pass.
    std::vector<VkDescriptorImageInfo> imageInfos(sampled.size());
    for (std::size_t i = 0; i < sampled.size(); ++i) {
        const RunnerTexture& t = *sampled[i].texture;
        const std::uint32_t depth = sampled[i].volume ? std::max<std::uint32_t>(t.depth, 1) : 1;
        const std::size_t texels = std::size_t(t.width) * t.height * depth;
        if (t.texels.size() < texels * 4) {
            result.error = "a texture has fewer texels than its size";
            return result;
        }
        const std::vector<std::uint8_t> bytes = Pack(t.format, t.texels.data(), texels);
        const VkFormat format = InfoOf(t.format).format;
        VkBuffer staging = run.Buffer(VK_BUFFER_USAGE_TRANSFER_SRC_BIT, bytes.data(), bytes.size());
        VkImageView view;
        VkImage image =
            run.Image(format, t.width, t.height, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                      VK_IMAGE_ASPECT_COLOR_BIT, &view, sampled[i].volume ? depth : 0);
        Barrier(c, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        copy.imageExtent = {t.width, t.height, depth};
        vkCmdCopyBufferToImage(c, staging, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        Barrier(c, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
        VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        sci.magFilter = sci.minFilter = t.linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
        sci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        sci.addressModeU = sci.addressModeV = sci.addressModeW =
            t.border  ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER
            : t.clamp ? VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE
                      : VK_SAMPLER_ADDRESS_MODE_REPEAT;
        sci.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
        sci.maxLod = 0.0f;
        VkSampler sampler = VK_NULL_HANDLE;
        vkCreateSampler(d.device, &sci, nullptr, &sampler);
        run.samplers.push_back(sampler);
        imageInfos[i] = {sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = sets[0];
        w.dstBinding = sampled[i].binding;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        w.pImageInfo = &imageInfos[i];
        writes.push_back(w);
    }
    vkUpdateDescriptorSets(d.device, std::uint32_t(writes.size()), writes.data(), 0, nullptr);

    // Target.
    const VkFormat colourFormat = InfoOf(request.target).format;
    VkImageView colourView, depthView;
    VkImage colour = run.Image(colourFormat, width, height,
                               VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                               VK_IMAGE_ASPECT_COLOR_BIT, &colourView);
    VkImage depth = run.Image(VK_FORMAT_D32_SFLOAT, width, height,
                              VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                              VK_IMAGE_ASPECT_DEPTH_BIT, &depthView);
    VkAttachmentDescription attachments[2] = {};
    attachments[0].format = colourFormat;
    attachments[1].format = VK_FORMAT_D32_SFLOAT;
    for (VkAttachmentDescription& a : attachments) {
        a.samples = VK_SAMPLE_COUNT_1_BIT;
        a.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        a.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        a.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        a.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        a.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        a.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    }
    VkAttachmentReference colourRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colourRef;
    subpass.pDepthStencilAttachment = &depthRef;
    VkRenderPassCreateInfo rpi{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    rpi.attachmentCount = 2;
    rpi.pAttachments = attachments;
    rpi.subpassCount = 1;
    rpi.pSubpasses = &subpass;
    vkCreateRenderPass(d.device, &rpi, nullptr, &run.renderPass);
    const VkImageView targetViews[2] = {colourView, depthView};
    VkFramebufferCreateInfo fbi{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    fbi.renderPass = run.renderPass;
    fbi.attachmentCount = 2;
    fbi.pAttachments = targetViews;
    fbi.width = width;
    fbi.height = height;
    fbi.layers = 1;
    vkCreateFramebuffer(d.device, &fbi, nullptr, &run.framebuffer);

    // Vertex inputs: one float4 stream per input location.
    std::vector<VkVertexInputBindingDescription> streams;
    std::vector<VkVertexInputAttributeDescription> inputs;
    std::vector<VkBuffer> vertexBuffers;
    const bool passThrough = request.vertexBlob.empty();
    for (const Variable& v : vs.variables) {
        if (v.storage != kInput || v.builtIn || v.location < 0) continue;
        std::vector<Float4> values(request.vertexCount, Float4{0, 0, 0, 0});
        const auto a = request.attributes.find(v.name);
        if (a != request.attributes.end()) {
            for (std::size_t i = 0; i < values.size() && i < a->second.size(); ++i) values[i] = a->second[i];
        } else if (passThrough && v.name == "position") {
            // The full-screen triangle.
            const Float4 corners[3] = {{-1, -1, 0, 1}, {-1, 3, 0, 1}, {3, -1, 0, 1}};
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = corners[i % 3];
        }
        const std::uint32_t binding = std::uint32_t(streams.size());
        streams.push_back({binding, 16, VK_VERTEX_INPUT_RATE_VERTEX});
        inputs.push_back({std::uint32_t(v.location), binding, VK_FORMAT_R32G32B32A32_SFLOAT, 0});
        vertexBuffers.push_back(
            run.Buffer(VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, values.data(), values.size() * sizeof(Float4)));
    }

    // Pipeline: no culling, depth always passes and is written, Direct3D 9's viewport.
    const VkShaderModule vsModule = run.ShaderModule(vs.words), psModule = run.ShaderModule(ps.words),
                         coverModule = run.ShaderModule(cover.words);
    VkPipelineShaderStageCreateInfo stageInfo[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                    {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    stageInfo[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stageInfo[0].module = vsModule;
    stageInfo[0].pName = vs.entry.c_str();
    stageInfo[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stageInfo[1].module = psModule;
    stageInfo[1].pName = ps.entry.c_str();
    VkPipelineVertexInputStateCreateInfo vii{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vii.vertexBindingDescriptionCount = std::uint32_t(streams.size());
    vii.pVertexBindingDescriptions = streams.data();
    vii.vertexAttributeDescriptionCount = std::uint32_t(inputs.size());
    vii.pVertexAttributeDescriptions = inputs.data();
    VkPipelineInputAssemblyStateCreateInfo iai{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    iai.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // Clip-space y up the target (a negative height) and pixel centres on whole coordinates
    // (the half-pixel offset): a Direct3D 9 window position x lands on Vulkan's x + 0.5.
    VkViewport viewport{0.5f, float(height) + 0.5f, float(width), -float(height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, {width, height}};
    VkPipelineViewportStateCreateInfo vpi{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    vpi.viewportCount = 1;
    vpi.pViewports = &viewport;
    vpi.scissorCount = 1;
    vpi.pScissors = &scissor;
    VkPipelineRasterizationStateCreateInfo rsi{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    rsi.polygonMode = VK_POLYGON_MODE_FILL;
    rsi.cullMode = VK_CULL_MODE_NONE;
    rsi.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo msi{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    msi.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo dsi{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    dsi.depthTestEnable = VK_TRUE;
    dsi.depthWriteEnable = VK_TRUE;
    dsi.depthCompareOp = VK_COMPARE_OP_ALWAYS;
    VkPipelineColorBlendAttachmentState blend{};
    blend.colorWriteMask = 0xF;
    VkPipelineColorBlendStateCreateInfo cbsi{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    cbsi.attachmentCount = 1;
    cbsi.pAttachments = &blend;
    VkGraphicsPipelineCreateInfo gpi{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    gpi.stageCount = 2;
    gpi.pStages = stageInfo;
    gpi.pVertexInputState = &vii;
    gpi.pInputAssemblyState = &iai;
    gpi.pViewportState = &vpi;
    gpi.pRasterizationState = &rsi;
    gpi.pMultisampleState = &msi;
    gpi.pDepthStencilState = &dsi;
    gpi.pColorBlendState = &cbsi;
    gpi.layout = run.pipelineLayout;
    gpi.renderPass = run.renderPass;
    if (vkCreateGraphicsPipelines(d.device, VK_NULL_HANDLE, 1, &gpi, nullptr, &run.pipeline) != VK_SUCCESS) {
        run.pipeline = VK_NULL_HANDLE;
        result.error = "the Vulkan device refused the programs";
        return result;
    }
    // The same draw with a pixel program that never discards: the fragments covered.
    stageInfo[1].module = coverModule;
    stageInfo[1].pName = cover.entry.c_str();
    if (vkCreateGraphicsPipelines(d.device, VK_NULL_HANDLE, 1, &gpi, nullptr, &run.coverPipeline) !=
        VK_SUCCESS) {
        run.coverPipeline = VK_NULL_HANDLE;
        result.error = "the Vulkan device refused the covering program";
        return result;
    }

    // Queries: fragments written by the program, and fragments covered.
    VkQueryPoolCreateInfo qpi{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    qpi.queryType = VK_QUERY_TYPE_OCCLUSION;
    qpi.queryCount = 2;
    vkCreateQueryPool(d.device, &qpi, nullptr, &run.queries[0]);
    vkCmdResetQueryPool(c, run.queries[0], 0, 2);

    VkClearValue clears[2];
    for (int i = 0; i < 4; ++i) clears[0].color.float32[i] = request.clearColour[std::size_t(i)];
    clears[1].depthStencil = {request.clearDepth, 0};
    VkRenderPassBeginInfo rbi{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    rbi.renderPass = run.renderPass;
    rbi.framebuffer = run.framebuffer;
    rbi.renderArea = scissor;
    rbi.clearValueCount = 2;
    rbi.pClearValues = clears;
    std::vector<VkDeviceSize> offsets(vertexBuffers.size(), 0);
    auto draw = [&](VkPipeline pipeline, std::uint32_t query) {
        vkCmdBeginQuery(c, run.queries[0], query, VK_QUERY_CONTROL_PRECISE_BIT);
        vkCmdBeginRenderPass(c, &rbi, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdBindPipeline(c, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(c, VK_PIPELINE_BIND_POINT_GRAPHICS, run.pipelineLayout, 0, 2, sets, 0,
                                nullptr);
        if (!vertexBuffers.empty())
            vkCmdBindVertexBuffers(c, 0, std::uint32_t(vertexBuffers.size()), vertexBuffers.data(),
                                   offsets.data());
        vkCmdDraw(c, request.vertexCount, 1, 0, 0);
        vkCmdEndRenderPass(c);
        vkCmdEndQuery(c, run.queries[0], query);
    };
    draw(run.pipeline, 0);

    // Read back.
    const std::size_t pixels = std::size_t(width) * height;
    const FormatInfo targetInfo = InfoOf(request.target);
    const std::size_t colourBytes = pixels * targetInfo.channels * targetInfo.bytesPerChannel;
    VkDeviceMemory colourMemory, depthMemory;
    VkBuffer colourOut = run.Buffer(VK_BUFFER_USAGE_TRANSFER_DST_BIT, nullptr, colourBytes, &colourMemory);
    VkBuffer depthOut = run.Buffer(VK_BUFFER_USAGE_TRANSFER_DST_BIT, nullptr, pixels * 4, &depthMemory);
    VkBufferImageCopy copy{};
    copy.imageExtent = {width, height, 1};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    vkCmdCopyImageToBuffer(c, colour, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, colourOut, 1, &copy);
    copy.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
    vkCmdCopyImageToBuffer(c, depth, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, depthOut, 1, &copy);
    // The copies finish before the covering draw clears the target again.
    vkCmdPipelineBarrier(c, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                         0, nullptr, 0, nullptr);
    draw(run.coverPipeline, 1);
    vkEndCommandBuffer(c);

    VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    vkCreateFence(d.device, &fci, nullptr, &run.fence);
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &c;
    if (vkQueueSubmit(d.queue, 1, &submit, run.fence) != VK_SUCCESS ||
        vkWaitForFences(d.device, 1, &run.fence, VK_TRUE, 60ull * 1000 * 1000 * 1000) != VK_SUCCESS) {
        result.error = "the draw did not finish";
        return result;
    }
    std::uint64_t counts[2] = {0, 0};
    vkGetQueryPoolResults(d.device, run.queries[0], 0, 2, sizeof counts, counts, 8,
                          VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    result.written = counts[0];
    result.covered = counts[1];

    void* mapped = nullptr;
    result.colour.resize(pixels * 4);
    vkMapMemory(d.device, colourMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
    Unpack(request.target, static_cast<const std::uint8_t*>(mapped), pixels, result.colour.data());
    vkUnmapMemory(d.device, colourMemory);
    result.depth.resize(pixels);
    vkMapMemory(d.device, depthMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
    std::memcpy(result.depth.data(), mapped, pixels * 4);
    vkUnmapMemory(d.device, depthMemory);
    result.ok = true;
    return result;
}

}  // namespace kiva_test
