// What the Vulkan backend of the graphics device is built on, and what tests of compiled
// programs reflect with: the process's one Vulkan device (Mesa's software rasteriser
// preferred, so results do not depend on the machine's GPU), the reflection of the SPIR-V
// module a shader blob carries, uniform blocks filled by member name, and register files
// filled from named values.
//
// The context is made at the first call and lives until the process ends; it is not
// thread-safe: callers serialise their use of the queue (the device does through its lock).
#pragma once
// The loader is opened at run time, not linked: a machine without it runs on the stand-in and
// says so. Only the types come from the header; the calls are the pointers below.
#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plat::gpu::vulkan {

// The Vulkan calls, under their own names (callers say "using namespace
// plat::gpu::vulkan::calls"); null until context() has opened the loader, and null for good
// when there is none. In a namespace, so that they never stand in for the loader's own symbols.
namespace calls {
extern PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr;
#define VULKAN_FUNCTION(name) extern PFN_##name name;
#define VULKAN_GLOBAL_FUNCTION(name) extern PFN_##name name;
#include <plat/gpu/VulkanFunctions.inc>
#undef VULKAN_FUNCTION
#undef VULKAN_GLOBAL_FUNCTION
}  // namespace calls
using namespace calls;

struct Context {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t family = 0;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties memory{};
    VkPhysicalDeviceProperties properties{};
    std::string name;   // the device's name when ready
    std::string error;  // why there is no device ("no Vulkan instance ...") otherwise
    bool validation = false;        // the validation layer is on (VIREO_VULKAN_VALIDATION=1)
    bool dynamicRendering = false;  // Vulkan 1.3's rendering without render pass objects
    // Samplers may take any border colour (VK_EXT_custom_border_color without a format), up to
    // this many samplers of their own colour at once; 0 without the extension.
    std::uint32_t customBorderSamplers = 0;
    // Presenting to windows: the calls of VK_KHR_surface and VK_KHR_swapchain, all set when
    // the loader has a window system's surfaces and the device has swap chains, else all null.
    struct Presenting {
        PFN_vkDestroySurfaceKHR vkDestroySurfaceKHR = nullptr;
        PFN_vkGetPhysicalDeviceSurfaceSupportKHR vkGetPhysicalDeviceSurfaceSupportKHR = nullptr;
        PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR vkGetPhysicalDeviceSurfaceCapabilitiesKHR = nullptr;
        PFN_vkGetPhysicalDeviceSurfaceFormatsKHR vkGetPhysicalDeviceSurfaceFormatsKHR = nullptr;
        PFN_vkGetPhysicalDeviceSurfacePresentModesKHR vkGetPhysicalDeviceSurfacePresentModesKHR = nullptr;
        PFN_vkCreateSwapchainKHR vkCreateSwapchainKHR = nullptr;
        PFN_vkDestroySwapchainKHR vkDestroySwapchainKHR = nullptr;
        PFN_vkGetSwapchainImagesKHR vkGetSwapchainImagesKHR = nullptr;
        PFN_vkAcquireNextImageKHR vkAcquireNextImageKHR = nullptr;
        PFN_vkQueuePresentKHR vkQueuePresentKHR = nullptr;
    } present;
    std::string presentError;  // why present is all null
    bool canPresent() const { return present.vkQueuePresentKHR != nullptr; }
    bool ready() const { return device != VK_NULL_HANDLE; }
    // The first memory type of bits with every wanted property; -1 when none has them.
    std::int32_t memoryType(std::uint32_t bits, VkMemoryPropertyFlags wanted) const;
};

// The process's context, made on first use; check ready(). The loader is "libvulkan.so.1", or
// the file VIREO_VULKAN_LOADER names (tests name a missing one). With VIREO_VULKAN_VALIDATION=1 in
// the environment the Khronos validation layer is enabled and every message it reports as an
// error is counted (validationErrors) and written to the debug output.
Context& context();
std::uint32_t validationErrors();
// Graphics pipelines the device backend has made so far (each state is made once).
std::uint32_t pipelinesCreated();
// Frames the device backend has shown through a window's swap chain so far.
std::uint32_t swapChainPresents();
// Rectangle copies and colour fills the device backend has recorded on the device so far
// (the others were done by the host).
std::uint32_t deviceCopies();
std::uint32_t deviceFills();
// Sends what the device backend has recorded and waits until the device has done it and every
// frame in flight: what one call costs the device can then be timed. From the drawing thread.
void finishWork();

// ---- The pipeline cache file (PipelineCache.cpp) ----

// Whose cache data a file holds: the fields of Vulkan's own cache header.
struct PipelineCacheOwner {
    std::uint32_t vendor = 0, device = 0;
    std::uint8_t uuid[VK_UUID_SIZE] = {};
};
PipelineCacheOwner pipelineCacheOwner(const VkPhysicalDeviceProperties& properties);
// The file's bytes for the device's cache data (vkGetPipelineCacheData's).
std::vector<std::uint8_t> pipelineCacheFile(const void* data, std::size_t size);
// Where in a file the cache data sits (*offset, *bytes) when the file is whole and its data
// was made by owner; false, and why, otherwise.
bool pipelineCacheData(const std::uint8_t* file, std::size_t size, const PipelineCacheOwner& owner,
                       std::size_t* offset, std::size_t* bytes, std::string* why);
// The bytes of cache data the live device started from (0: it started empty).
std::size_t pipelineCacheStartBytes();

// ---- The SPIR-V module of a blob ----

struct SpirvType {
    std::uint32_t op = 0;
    std::uint32_t element = 0;  // component, column or element type; image type of a sampled image
    std::uint32_t count = 1;    // vector components, matrix columns, array length id, image dimension
    bool isSigned = false;
    std::vector<std::uint32_t> members;
};

struct SpirvMember {
    std::string name;
    std::uint32_t offset = 0, matrixStride = 0;
    bool rowMajor = false;
    std::uint32_t type = 0;
};

struct SpirvVariable {
    std::uint32_t id = 0, type = 0, storage = 0;
    std::string name;
    std::int32_t location = -1, binding = -1, set = -1;
    std::size_t bindingWord = 0, setWord = 0, locationWord = 0;  // where the decorations' values sit
    bool builtIn = false;
    std::string semantic;  // the HLSL semantic ("TEXCOORD1") when the blob names it
};

// Storage classes and type opcodes callers look at.
constexpr std::uint32_t kStorageUniformConstant = 0, kStorageInput = 1, kStorageUniform = 2, kStorageOutput = 3;
constexpr std::uint32_t kOpTypeBool = 20, kOpTypeInt = 21, kOpTypeFloat = 22, kOpTypeVector = 23,
                        kOpTypeMatrix = 24, kOpTypeImage = 25, kOpTypeSampledImage = 27, kOpTypeArray = 28,
                        kOpTypeStruct = 30;

struct SpirvModule {
    std::vector<std::uint32_t> words;
    std::string entry;
    std::map<std::uint32_t, SpirvType> types;
    std::map<std::uint32_t, std::uint32_t> pointee;  // pointer type -> pointed type
    std::map<std::uint32_t, std::uint32_t> constants;
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::map<std::uint32_t, SpirvMember>> members;  // struct -> member -> data
    std::map<std::uint32_t, std::uint32_t> arrayStride;
    std::vector<SpirvVariable> variables;
    std::map<std::uint32_t, bool> blocks;
    // The type a variable points at, or null.
    const SpirvType* typeOf(const SpirvVariable& v) const;
    const SpirvType* type(std::uint32_t id) const;
};

// Reads the module a shader blob carries (its HLSL semantic decorations are taken into the
// variables and removed from the words, so any device takes them); false (and why in error) for a blob that is not
// whole or carries no well-formed SPIR-V. Every count and id is checked before use.
bool moduleFromBlob(const void* code, std::uint32_t size, SpirvModule& module, std::string* error);

// The module's uniform block (the variable of id block) turned into a storage buffer of the
// same layout, in place: what a vertex program's block is read as (VulkanStorageBlock.cpp).
// False (and why, the words untouched) for a damaged module or one with other uniform or
// storage variables.
bool storageBlockModule(std::vector<std::uint32_t>& words, std::uint32_t block, std::string* why);

// The stage's uniform block ("$Global"), or null.
const SpirvVariable* uniformBlock(const SpirvModule& module);
// Bytes of the block's struct as laid out (a multiple of 16, at most kMaxBlockBytes).
constexpr std::uint32_t kMaxBlockBytes = 65536;
std::uint32_t blockSize(const SpirvModule& module, const SpirvVariable& block);
// Writes values in HLSL order (a matrix by rows, an array element after element, bools and
// integers from 0 or the value) into the member at base; gives the values used. Nothing is
// written outside the member's bytes within the block of blockBytes bytes.
std::size_t putMember(const SpirvModule& module, const SpirvMember& member, std::uint8_t* block,
                      std::uint32_t blockBytes, const float* values, std::size_t count);
// A block's bytes with the named uniforms filled ('$' before a member's name is dropped);
// names the block lacks are ignored.
std::vector<std::uint8_t> fillBlock(const SpirvModule& module, const SpirvVariable& block,
                                    const std::map<std::string, std::vector<float>>& uniforms);

// The inverse of what the device reads from its register files: values in HLSL order (as
// putMember takes them) for a member of the type at register reg, written into registers (4
// floats each; a matrix's registers are its columns); nothing at or past regEnd is written.
// Gives the values used.
std::size_t putRegisters(const SpirvModule& module, std::uint32_t typeId, const float* values, std::size_t count,
                         float* registers, std::uint32_t reg, std::uint32_t regEnd);

// "TEXCOORD3" -> the vertex element usage (Direct3D 9 numbering) and index 3; false for a
// semantic of no vertex usage.
bool parseSemantic(const std::string& semantic, std::uint8_t* usage, std::uint8_t* index);

}  // namespace plat::gpu::vulkan
