// The shared Vulkan context, SPIR-V reflection and object sets (VulkanCore.h).
#include <plat/gpu/VulkanCore.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <plat/gpu/Gpu.h>
#include <plat/os/Process.h>

namespace plat::gpu::vulkan {

namespace calls {
// Defined by hand because it comes from dlsym; the other calls are looked up through it.
PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
// The same list of calls is expanded three times with different macros: here it defines null
// pointers, in openLoader it looks up the global calls and in findCalls those that need an
// instance.
#define VULKAN_FUNCTION(name) PFN_##name name = nullptr;
#define VULKAN_GLOBAL_FUNCTION(name) PFN_##name name = nullptr;
#include <plat/gpu/VulkanFunctions.inc>
#undef VULKAN_FUNCTION
#undef VULKAN_GLOBAL_FUNCTION
}  // namespace calls

namespace {

// Atomic because a validation message arrives on whichever thread made the Vulkan call. It only
// counts up, so a caller interested in one stretch of work compares two readings.
std::atomic<std::uint32_t> gValidationErrors{0};

// Opens the loader and finds the calls it answers without an instance; false (and why) when
// there is no loader. The loader stays open for the process.
bool openLoader(std::string* why) {
    // An empty variable counts as unset, so the usual library name is used.
    const char* name = std::getenv("VIREO_VULKAN_LOADER");
    if (!name || !*name) name = "libvulkan.so.1";
    // RTLD_NOW resolves the library's symbols here, so one that cannot be used fails with a
    // message instead of at a later call.
    void* loader = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    // The comma expression stores the message and then yields false. The same form is used for the
    // other failures here, so why must not be null.
    if (!loader) return *why = std::string("no Vulkan loader (") + name + " is not installed)", false;
    vkGetInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
    if (!vkGetInstanceProcAddr) return *why = std::string("the Vulkan loader ") + name + " has no vkGetInstanceProcAddr", false;
#define VULKAN_FUNCTION(name)
// With a null instance the loader answers only the global calls; the others are left for findCalls
// once an instance exists.
#define VULKAN_GLOBAL_FUNCTION(name) name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(VK_NULL_HANDLE, #name));
#include <plat/gpu/VulkanFunctions.inc>
#undef VULKAN_FUNCTION
#undef VULKAN_GLOBAL_FUNCTION
    // Of the global calls only this one is required here. The version and extension queries may
    // stay null, as a Vulkan 1.0 loader has no version query, and are tested where they are used.
    if (!vkCreateInstance) return *why = std::string("the Vulkan loader ") + name + " cannot make instances", false;
    return true;
}

// The calls through the instance; false (and the first missing one) when the loader lacks one.
bool findCalls(VkInstance instance, std::string* why) {
// Empty, because openLoader has already found the global calls and a lookup through the instance
// could replace them with null.
#define VULKAN_GLOBAL_FUNCTION(name)
// Returns at the first name that is not found, so after success the calls listed here can be used
// without a null test.
#define VULKAN_FUNCTION(name)                                                                       \
    name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(instance, #name));                  \
    if (!name) return *why = "the Vulkan loader lacks " #name " (a Vulkan 1.1 call)", false;
#include <plat/gpu/VulkanFunctions.inc>
#undef VULKAN_FUNCTION
#undef VULKAN_GLOBAL_FUNCTION
    return true;
}

// The instance extensions of surfaces on the window systems SDL may be on, those the loader
// has; none unless VK_KHR_surface is among them.
std::vector<const char*> surfaceExtensions() {
    std::vector<const char*> wanted;
    if (!vkEnumerateInstanceExtensionProperties) return wanted;
    std::uint32_t count = 0;
    // The first call only fetches the count, the second fills the array. The same pair of calls is
    // used for the other Vulkan lists below.
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> have(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, have.data());
    auto has = [&](const char* name) {
        for (const VkExtensionProperties& e : have)
            if (std::strcmp(e.extensionName, name) == 0) return true;
        return false;
    };
    if (!has("VK_KHR_surface")) return wanted;
    wanted.push_back("VK_KHR_surface");
    for (const char* name : {"VK_KHR_xcb_surface", "VK_KHR_xlib_surface", "VK_KHR_wayland_surface"})
        if (has(name)) wanted.push_back(name);
    // The base extension alone cannot make a surface. A loader with VK_KHR_surface but none of the
    // three window systems therefore gives an empty list, which Owner reads as no presenting.
    if (wanted.size() == 1) wanted.clear();
    return wanted;
}

// Asked before an extension is enabled, because vkCreateDevice fails when given one that the
// device does not have.
bool deviceHas(VkPhysicalDevice physical, const char* name) {
    std::uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> have(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, have.data());
    for (const VkExtensionProperties& e : have)
        if (std::strcmp(e.extensionName, name) == 0) return true;
    return false;
}

// All the presenting calls or none.
void findPresentCalls(Context& c) {
    // Filled locally and copied to the context only when complete, so an early return never leaves
    // a half-filled table there.
    Context::Presenting p;
// On a missing call this returns from findPresentCalls itself; the cast to void lets the
// assignment stand in a return statement.
#define PRESENT_CALL(name) \
    p.name = reinterpret_cast<PFN_##name>(vkGetInstanceProcAddr(c.instance, #name)); \
    if (!p.name) return void(c.presentError = "the Vulkan loader lacks " #name);
    PRESENT_CALL(vkDestroySurfaceKHR)
    PRESENT_CALL(vkGetPhysicalDeviceSurfaceSupportKHR)
    PRESENT_CALL(vkGetPhysicalDeviceSurfaceCapabilitiesKHR)
    PRESENT_CALL(vkGetPhysicalDeviceSurfaceFormatsKHR)
    PRESENT_CALL(vkGetPhysicalDeviceSurfacePresentModesKHR)
    PRESENT_CALL(vkCreateSwapchainKHR)
    PRESENT_CALL(vkDestroySwapchainKHR)
    PRESENT_CALL(vkGetSwapchainImagesKHR)
    PRESENT_CALL(vkAcquireNextImageKHR)
    PRESENT_CALL(vkQueuePresentKHR)
#undef PRESENT_CALL
    c.present = p;
    // Presenting works from here on, so a reason left by an earlier step must not remain.
    c.presentError.clear();
}

// Counts and prints errors; warnings are delivered too but are dropped here. The VK_FALSE at the
// end lets the Vulkan call that caused the message go on as usual.
VKAPI_ATTR VkBool32 VKAPI_CALL onValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        ++gValidationErrors;
        const std::string line = std::string("[Gpu] validation: ") + (data && data->pMessage ? data->pMessage : "?") + "\n";
        plat::os::debugOutput(line.c_str());
    }
    return VK_FALSE;
}

// Builds the context in its constructor and takes it down in its destructor. A failed step writes
// c.error and returns at once, leaving later handles null, so the destructor can release exactly
// what was made. Lack of presenting is not such a failure: it goes to c.presentError and the
// context still works for drawing off screen.
struct Owner {
    Context c;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;

    Owner() {
        const char* v = std::getenv("VIREO_VULKAN_VALIDATION");
        // Only a value that begins with 1 turns validation on; an unset variable or "0" leaves it
        // off.
        c.validation = v && v[0] == '1';
        if (!openLoader(&c.error)) return;
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        app.pApplicationName = "hollinfall";
        // 1.3 for dynamic rendering where the loader has it; the runner needs only 1.1.
        std::uint32_t loaderVersion = VK_API_VERSION_1_0;
        // The pointer is null on a 1.0 loader, and the version then stays at 1.0. Anything below
        // 1.3 leads to a request for 1.1, so a 1.2 loader is asked for 1.1 as well.
        if (vkEnumerateInstanceVersion) vkEnumerateInstanceVersion(&loaderVersion);
        app.apiVersion = loaderVersion >= VK_API_VERSION_1_3 ? VK_API_VERSION_1_3 : VK_API_VERSION_1_1;
        VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        ici.pApplicationInfo = &app;
        const char* layer = "VK_LAYER_KHRONOS_validation";
        std::vector<const char*> extensions = surfaceExtensions();
        // Decided before the debug extension is appended below; afterwards a list that is not
        // empty would no longer mean that surfaces are available.
        const bool surfaces = !extensions.empty();
        if (!surfaces) c.presentError = "the Vulkan loader has no window system surfaces";
        // The layer's synchronisation checks too: the device's barriers are only those that
        // its commands' reads and writes need, and a missing one is a fault.
        const VkValidationFeatureEnableEXT checks[] = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
        VkValidationFeaturesEXT checking{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
        checking.enabledValidationFeatureCount = 1;
        checking.pEnabledValidationFeatures = checks;
        // The layer, the debug extension and the chained checks go in together. Without validation
        // none is requested, so the instance does not depend on the layer being installed.
        if (c.validation) {
            ici.enabledLayerCount = 1;
            ici.ppEnabledLayerNames = &layer;
            extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
            ici.pNext = &checking;
        }
        ici.enabledExtensionCount = std::uint32_t(extensions.size());
        ici.ppEnabledExtensionNames = extensions.data();
        const VkResult made = vkCreateInstance(&ici, nullptr, &c.instance);
        if (made != VK_SUCCESS) {
            // A failed call does not promise a usable handle, and the destructor destroys any
            // instance that is not null.
            c.instance = VK_NULL_HANDLE;
            c.error = made == VK_ERROR_LAYER_NOT_PRESENT
                          ? "the Vulkan validation layer is missing (is vulkan-validationlayers installed?)"
                          : "no Vulkan instance (the loader found no driver: is mesa-vulkan-drivers installed?)";
            return;
        }
        if (!findCalls(c.instance, &c.error)) {
            // Without its destroy call the instance is left to the process's end.
            c.instance = VK_NULL_HANDLE;
            return;
        }
        if (c.validation) {
            // Kept loaded for the same reason as the driver (below): unloaded with the
            // instance, the layer's own state would read as leaked from an unknown module.
            dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // An extension call, outside the list that findCalls goes through, so it is looked up
            // here. If it is not found the messenger stays null and the context is built without
            // it.
            auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(c.instance, "vkCreateDebugUtilsMessengerEXT"));
            VkDebugUtilsMessengerCreateInfoEXT mi{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
            mi.messageSeverity =
                VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
            mi.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                             VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                             VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
            mi.pfnUserCallback = &onValidationMessage;
            if (create) create(c.instance, &mi, nullptr, &messenger);
        }
        std::uint32_t count = 0;
        vkEnumeratePhysicalDevices(c.instance, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        vkEnumeratePhysicalDevices(c.instance, &count, devices.data());
        // The software rasteriser first: its results do not depend on the machine's GPU.
        for (VkPhysicalDevice d : devices) {
            VkPhysicalDeviceProperties p;
            vkGetPhysicalDeviceProperties(d, &p);
            // A CPU device replaces whatever was chosen before, while another kind is taken only
            // if nothing has been. With a GPU, a second GPU and a CPU device in that order, the
            // first GPU is chosen and then gives way to the CPU device.
            if (p.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU || c.physical == VK_NULL_HANDLE) {
                c.physical = d;
                c.properties = p;
                c.name = p.deviceName;
            }
        }
        if (c.physical == VK_NULL_HANDLE) {
            c.error = "no Vulkan device (is mesa-vulkan-drivers installed?)";
            return;
        }
        std::uint32_t families = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(c.physical, &families, nullptr);
        std::vector<VkQueueFamilyProperties> fp(families);
        vkGetPhysicalDeviceQueueFamilyProperties(c.physical, &families, fp.data());
        // The empty body is intended: the condition does the search and stops at the first family
        // with graphics. If there is none, c.family ends equal to families, which the next test
        // catches.
        for (c.family = 0; c.family < families && !(fp[c.family].queueFlags & VK_QUEUE_GRAPHICS_BIT); ++c.family) {
        }
        if (c.family == families) {
            c.error = "the Vulkan device has no graphics queue";
            return;
        }
        VkPhysicalDeviceFeatures available{};
        vkGetPhysicalDeviceFeatures(c.physical, &available);
        VkPhysicalDeviceFeatures features{};
        // Wireframe fill and sampler border colours are what the engine's states ask for.
        if (!available.fillModeNonSolid) {
            c.error = "the Vulkan device lacks wireframe fill (fillModeNonSolid)";
            return;
        }
        features.fillModeNonSolid = VK_TRUE;
        // These three are optional and follow what the device reports, since enabling a feature it
        // lacks makes vkCreateDevice fail.
        features.independentBlend = available.independentBlend;
        features.samplerAnisotropy = available.samplerAnisotropy;
        features.textureCompressionBC = available.textureCompressionBC;
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        qci.queueFamilyIndex = c.family;
        qci.queueCount = 1;
        qci.pQueuePriorities = &priority;
        VkPhysicalDeviceVulkan13Features available13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceVulkan13Features wanted13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        // Both versions matter: the instance must have been created for 1.3 and the device must
        // support it before the 1.3 structure may be queried. The answer goes into a separate
        // structure so that dynamic rendering is the one 1.3 feature switched on.
        if (app.apiVersion >= VK_API_VERSION_1_3 && c.properties.apiVersion >= VK_API_VERSION_1_3) {
            VkPhysicalDeviceFeatures2 query{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
            query.pNext = &available13;
            vkGetPhysicalDeviceFeatures2(c.physical, &query);
            wanted13.dynamicRendering = available13.dynamicRendering;
            c.dynamicRendering = available13.dynamicRendering == VK_TRUE;
        }
        // Border colours other than the three standard ones need the custom border extension,
        // with colours given without the image's format (the engine's state holds only a colour).
        VkPhysicalDeviceCustomBorderColorFeaturesEXT wantedBorder{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_FEATURES_EXT};
        // Stays 0 unless the extension, both features and a sampler limit above 0 are present. The
        // feature chain, the extension list and the context's own field all depend on this one
        // number.
        std::uint32_t borderSamplers = 0;
        // The version is tested because the two queries below with names ending in 2 entered the
        // core in Vulkan 1.1.
        if (c.properties.apiVersion >= VK_API_VERSION_1_1 &&
            deviceHas(c.physical, VK_EXT_CUSTOM_BORDER_COLOR_EXTENSION_NAME)) {
            VkPhysicalDeviceCustomBorderColorFeaturesEXT border{
                VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_FEATURES_EXT};
            VkPhysicalDeviceFeatures2 query{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
            query.pNext = &border;
            vkGetPhysicalDeviceFeatures2(c.physical, &query);
            VkPhysicalDeviceCustomBorderColorPropertiesEXT limits{
                VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_CUSTOM_BORDER_COLOR_PROPERTIES_EXT};
            VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
            properties.pNext = &limits;
            vkGetPhysicalDeviceProperties2(c.physical, &properties);
            if (border.customBorderColors && border.customBorderColorWithoutFormat &&
                limits.maxCustomBorderColorSamplers > 0) {
                wantedBorder.customBorderColors = VK_TRUE;
                wantedBorder.customBorderColorWithoutFormat = VK_TRUE;
                borderSamplers = limits.maxCustomBorderColorSamplers;
            }
        }
        VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
        dci.queueCreateInfoCount = 1;
        dci.pQueueCreateInfos = &qci;
        dci.pEnabledFeatures = &features;
        // Built from the back: the border structure first, then the 1.3 structure in front of it
        // if used. With both the device sees wanted13, wantedBorder, null; with neither the chain
        // is null.
        const void* chain = nullptr;
        if (borderSamplers > 0) chain = &wantedBorder;
        if (c.dynamicRendering) {
            wanted13.pNext = const_cast<void*>(chain);
            chain = &wanted13;
        }
        dci.pNext = chain;
        const char* swapchain = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
        // The swap chain extension builds on the instance's surface extensions, so it is not
        // enabled without them even if the device offers it.
        const bool swapchains = surfaces && deviceHas(c.physical, swapchain);
        if (surfaces && !swapchains) c.presentError = "the Vulkan device has no swap chains";
        // Room for the two extensions that can be added below; another one needs a larger array.
        const char* deviceExtensions[2];
        std::uint32_t extensionCount = 0;
        if (swapchains) deviceExtensions[extensionCount++] = swapchain;
        if (borderSamplers > 0) deviceExtensions[extensionCount++] = VK_EXT_CUSTOM_BORDER_COLOR_EXTENSION_NAME;
        dci.enabledExtensionCount = extensionCount;
        dci.ppEnabledExtensionNames = extensionCount ? deviceExtensions : nullptr;
        if (vkCreateDevice(c.physical, &dci, nullptr, &c.device) != VK_SUCCESS) {
            // Null tells the destructor that there is no device to wait for or destroy; the
            // instance is still released.
            c.device = VK_NULL_HANDLE;
            c.error = "the Vulkan device could not be opened";
            return;
        }
        // Set only once the device is open, because the samplers can be used only if the extension
        // was really enabled.
        c.customBorderSamplers = borderSamplers;
        // Index 0 is the single queue requested above. It belongs to the device and is not
        // destroyed separately.
        vkGetDeviceQueue(c.device, c.family, 0, &c.queue);
        // A missing call leaves its reason in presentError but does not stop the rest of the
        // setup.
        if (swapchains) findPresentCalls(c);
        // The loader unloads the driver when the instance goes, and memory that only the
        // driver's own data pointed to then reads as leaked from an unknown module. Kept
        // loaded, its state stays reachable and LeakSanitizer can name it.
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        // Lets a command buffer be reset and recorded again by itself, without resetting the whole
        // pool.
        pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        pci.queueFamilyIndex = c.family;
        vkCreateCommandPool(c.device, &pci, nullptr, &c.pool);
        vkGetPhysicalDeviceMemoryProperties(c.physical, &c.memory);
    }
    // The order counts: the device must be idle before its pool goes, the pool goes before the
    // device, and the device and the messenger go before the instance that they were made from.
    ~Owner() {
        if (c.device) {
            vkDeviceWaitIdle(c.device);
            vkDestroyCommandPool(c.device, c.pool, nullptr);
            vkDestroyDevice(c.device, nullptr);
        }
        if (messenger) {
            auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(c.instance, "vkDestroyDebugUtilsMessengerEXT"));
            if (destroy) destroy(c.instance, messenger, nullptr);
        }
        if (c.instance && vkDestroyInstance) vkDestroyInstance(c.instance, nullptr);
    }
};

}  // namespace

// Returns the first memory type that is allowed by the mask and has at least the wanted
// properties, or -1. With bits 0b1010, types 0 and 2 are ruled out; if type 1 is only host visible
// and type 3 is also coherent, asking for both properties gives 3.
std::int32_t Context::memoryType(std::uint32_t bits, VkMemoryPropertyFlags wanted) const {
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
        if ((bits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return std::int32_t(i);
    return -1;
}

// Built on the first call and, by the language's rule for local statics, just once even if threads
// race. A failed setup is not tried again: later calls return the same context with its error.
Context& context() {
    static Owner owner;
    return owner.c;
}

std::uint32_t validationErrors() { return gValidationErrors.load(); }

// ---------------------------------------------------------------------------------------------
// Reflection

namespace {

// Numbers fixed by the SPIR-V standard. An opcode that reflect has no case for is stepped over by
// its word count.
enum Op : std::uint32_t {
    kOpName = 5,
    kOpMemberName = 6,
    kOpEntryPoint = 15,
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

// Nesting of arrays and structs a block may have; deeper (or cyclic) types are refused.
constexpr int kMaxTypeDepth = 8;

// SPIR-V packs text four characters to a word, lowest byte first, up to a zero byte: the word
// 0x6E69616D reads "main". The end bound stops the read at the instruction's last word when the
// zero is absent.
std::string readString(const std::vector<std::uint32_t>& w, std::size_t at, std::size_t end) {
    std::string s;
    for (std::size_t i = at; i < end; ++i)
        for (int b = 0; b < 4; ++b) {
            const char c = char((w[i] >> (8 * b)) & 0xFF);
            if (!c) return s;
            s += c;
        }
    return s;
}

// Words an instruction needs (opcode word included) before its operands may be read.
std::uint32_t minimumWords(std::uint32_t op) {
    // Covers the operands that reflect reads without a further test. A new case there that reads
    // more operands needs its minimum raised here, otherwise a short instruction would be read
    // past its end.
    switch (op) {
        case kOpName: return 3;
        case kOpMemberName: return 4;
        case kOpEntryPoint: return 4;
        case kOpTypeBool:
        case kOpTypeFloat: return 2;
        case kOpTypeImage: return 9;
        case kOpTypeSampledImage: return 3;
        case kOpTypeInt: return 4;
        case kOpTypeVector:
        case kOpTypeMatrix:
        case kOpTypeArray: return 4;
        case kOpTypeStruct: return 2;
        case kOpTypePointer: return 4;
        case kOpConstant: return 4;
        case kOpVariable: return 4;
        case kOpDecorate: return 3;
        case kOpMemberDecorate: return 4;
        default: return 1;
    }
}

// Makes one pass over the instructions in m.words and files what it finds by id. Names and
// decorations come before the types and variables they refer to, so they are gathered in maps
// first and joined to variables and struct members after the pass.
bool reflect(SpirvModule& m, std::string* error) {
    const auto& w = m.words;
    // The header is five words and starts with SPIR-V's magic number; a module in the other byte
    // order fails this test too.
    if (w.size() < 5 || w[0] != 0x07230203) {
        *error = "the blob carries no SPIR-V module";
        return false;
    }
    std::map<std::uint32_t, SpirvVariable> byId;
    for (std::size_t at = 5; at < w.size();) {
        const std::uint32_t count = w[at] >> 16, op = w[at] & 0xFFFF;
        // A count of zero would keep the loop in place for ever. Comparing with the words that
        // remain, rather than adding count to at, keeps the test free of overflow.
        if (count == 0 || count > w.size() - at || count < minimumWords(op)) {
            *error = "damaged SPIR-V module";
            return false;
        }
        const std::size_t end = at + count;
        switch (op) {
            case kOpName: m.names[w[at + 1]] = readString(w, at + 2, end); break;
            case kOpMemberName: m.members[w[at + 1]][w[at + 2]].name = readString(w, at + 3, end); break;
            case kOpEntryPoint:
                // The name follows the execution model and the function id. If a module has
                // several entry points, the first one's name is kept.
                if (m.entry.empty()) m.entry = readString(w, at + 3, end);
                break;
            case kOpTypeBool:
            case kOpTypeFloat: m.types[w[at + 1]] = SpirvType{op, 0, 1, false, {}}; break;
            // For an image the count field holds its dimensionality operand, not a number of
            // elements.
            case kOpTypeImage: m.types[w[at + 1]] = SpirvType{op, 0, w[at + 3], false, {}}; break;
            case kOpTypeSampledImage: m.types[w[at + 1]] = SpirvType{op, w[at + 2], 1, false, {}}; break;
            case kOpTypeInt: m.types[w[at + 1]] = SpirvType{op, 0, 1, w[at + 3] != 0, {}}; break;
            case kOpTypeVector:
            case kOpTypeMatrix:
            // For vectors and matrices the third operand is a plain number, but for an array it is
            // the id of the constant holding the length; arrayLength looks that up.
            case kOpTypeArray: m.types[w[at + 1]] = SpirvType{op, w[at + 2], w[at + 3], false, {}}; break;
            case kOpTypeStruct: {
                SpirvType t{op, 0, 0, false, {}};
                for (std::size_t i = at + 2; i < end; ++i) t.members.push_back(w[i]);
                m.types[w[at + 1]] = t;
                break;
            }
            case kOpTypePointer: m.pointee[w[at + 1]] = w[at + 3]; break;
            // Keeps the first word of the value, which is enough for 32-bit constants; array
            // lengths are read from here.
            case kOpConstant: m.constants[w[at + 2]] = w[at + 3]; break;
            case kOpVariable: {
                // The entry may already exist, because a decoration for this id came earlier; its
                // location, binding and set must be kept.
                SpirvVariable& v = byId[w[at + 2]];
                v.id = w[at + 2];
                v.type = w[at + 1];
                v.storage = w[at + 3];
                break;
            }
            case kOpDecorate: {
                const std::uint32_t d = w[at + 2];
                if (d == kBlock) m.blocks[w[at + 1]] = true;
                if (d == kBuiltIn) byId[w[at + 1]].builtIn = true;
                // Block and BuiltIn are settled above; the decorations below carry a value in the
                // fourth word.
                if (count < 4) break;
                // The word's position is stored beside the value, so the number can be found again
                // in m.words. The positions hold only while no words are inserted or removed.
                if (d == kLocation) byId[w[at + 1]].location = std::int32_t(w[at + 3]), byId[w[at + 1]].locationWord = at + 3;
                if (d == kBinding) byId[w[at + 1]].binding = std::int32_t(w[at + 3]), byId[w[at + 1]].bindingWord = at + 3;
                if (d == kDescriptorSet) byId[w[at + 1]].set = std::int32_t(w[at + 3]), byId[w[at + 1]].setWord = at + 3;
                if (d == kArrayStride) m.arrayStride[w[at + 1]] = w[at + 3];
                break;
            }
            case kOpMemberDecorate: {
                // The struct itself is declared later in the module, so the member is filed by
                // struct id and index and gets its type after the pass.
                SpirvMember& mm = m.members[w[at + 1]][w[at + 2]];
                const std::uint32_t d = w[at + 3];
                if (d == kRowMajor) mm.rowMajor = true;
                if (count < 5) break;
                if (d == kOffset) mm.offset = w[at + 4];
                if (d == kMatrixStride) mm.matrixStride = w[at + 4];
                break;
            }
            default: break;
        }
        at = end;
    }
    // The map is ordered, so m.variables comes out in ascending id order, whatever the order of
    // declaration.
    for (auto& [id, v] : byId) {
        v.id = id;
        if (v.type == 0) continue;  // a decorated type or constant, not a variable
        const auto n = m.names.find(id);
        v.name = n != m.names.end() ? n->second : std::string();
        m.variables.push_back(v);
    }
    for (auto& [structId, list] : m.members) {
        const auto t = m.types.find(structId);
        if (t == m.types.end()) continue;
        // A name or decoration for a member beyond the struct's end keeps its entry but gets no
        // type.
        for (auto& [i, mm] : list)
            if (i < t->second.members.size()) mm.type = t->second.members[i];
    }
    return true;
}

// A length that is not a plain constant, such as a specialization constant, counts as 0, and the
// array is then treated as empty.
std::uint32_t arrayLength(const SpirvModule& m, const SpirvType& t) {
    const auto c = m.constants.find(t.count);
    return c != m.constants.end() ? c->second : 0;
}

// Declared ahead because sizeOf and structSize call each other for nested structs.
std::uint32_t structSize(const SpirvModule& m, std::uint32_t structId, int depth);

// Bytes of a type as laid out in a block (enough to hold it; strides come from decorations);
// kMaxBlockBytes + 1 for anything too deep or too large.
std::uint64_t sizeOf(const SpirvModule& m, std::uint32_t typeId, const SpirvMember* member, int depth) {
    const SpirvType* t = m.type(typeId);
    // The depth limit also ends the recursion for a type that contains itself. The oversized
    // result carries outward, so the enclosing block is seen as too large.
    if (!t || depth > kMaxTypeDepth) return kMaxBlockBytes + 1;
    switch (t->op) {
        case kOpTypeVector: return 4ull * t->count;
        case kOpTypeMatrix: {
            const std::uint64_t stride = member && member->matrixStride ? member->matrixStride : 16;
            const SpirvType* column = m.type(t->element);
            const std::uint64_t rows = column ? column->count : 4;
            // The stride separates columns, or rows if the member is row major. Four columns of
            // three rows at stride 16 take 64 bytes by column and 48 by row.
            return stride * (member && member->rowMajor ? rows : t->count);
        }
        case kOpTypeArray: {
            const auto s = m.arrayStride.find(typeId);
            const std::uint64_t n = arrayLength(m, *t);
            // The decorated stride already includes the padding between elements; without one the
            // element's own size is used.
            const std::uint64_t each = s != m.arrayStride.end() ? s->second : sizeOf(m, t->element, member, depth + 1);
            return std::min<std::uint64_t>(each * n, kMaxBlockBytes + 1);
        }
        case kOpTypeStruct: return structSize(m, typeId, depth + 1);
        default: return 4;
    }
}

std::uint32_t structSize(const SpirvModule& m, std::uint32_t structId, int depth) {
    // The size is the furthest end of any member rather than a sum, as the offsets decide the
    // layout and may leave gaps. It is rounded up to 16 bytes: a last member ending at 68 gives
    // 80.
    std::uint64_t size = 0;
    const auto list = m.members.find(structId);
    // A struct with no recorded members still gets 16 bytes, so its block is never empty.
    if (list == m.members.end()) return 16;
    for (const auto& [i, mm] : list->second) size = std::max(size, mm.offset + sizeOf(m, mm.type, &mm, depth));
    size = (size + 15) / 16 * 16;
    // The cap lies above kMaxBlockBytes on purpose, so a struct inside another still shows as too
    // large.
    return std::uint32_t(std::min<std::uint64_t>(size, kMaxBlockBytes + 16));
}

void putScalar(const SpirvModule& m, std::uint32_t typeId, std::uint8_t* block, std::uint32_t blockBytes,
               std::uint64_t at, float value) {
    // A scalar that does not fit wholly inside the block is dropped. The caller has already
    // counted its value as used, so the values after it keep their places.
    if (at + 4 > blockBytes) return;
    const SpirvType* t = m.type(typeId);
    if (!t || t->op == kOpTypeFloat) {
        std::memcpy(block + at, &value, 4);
    } else {
        // Converts the float to what the shader reads: a bool becomes a 32-bit 0 or 1 and an
        // integer loses its fraction, so 2.9 is stored as 2. A type that is not known is written
        // as a float above.
        const std::int32_t i = t->op == kOpTypeBool ? (value != 0.0f ? 1 : 0) : std::int32_t(value);
        std::memcpy(block + at, &i, 4);
    }
}

// Writes values in their source order at the places that the layout gives them and returns how
// many were consumed. It stops when they run out and leaves the remaining bytes of the block as
// they were.
std::size_t put(const SpirvModule& m, std::uint32_t typeId, const SpirvMember& member, std::uint8_t* block,
                std::uint32_t blockBytes, std::uint64_t base, const float* values, std::size_t count, int depth) {
    const SpirvType* t = m.type(typeId);
    if (!t || depth > kMaxTypeDepth) return 0;
    std::size_t used = 0;
    switch (t->op) {
        case kOpTypeVector:
            for (std::uint32_t c = 0; c < t->count && used < count; ++c)
                putScalar(m, t->element, block, blockBytes, base + 4 * c, values[used++]);
            return used;
        case kOpTypeMatrix: {
            // glslang gives an HLSL row r the SPIR-V column r; RowMajor lays SPIR-V rows out whole.
            const SpirvType* column = m.type(t->element);
            if (!column) return 0;
            const std::uint32_t stride = member.matrixStride ? member.matrixStride : 16;
            for (std::uint32_t r = 0; r < t->count; ++r)
                for (std::uint32_t c = 0; c < column->count && used < count; ++c) {
                    // With stride 16, the value for r = 1 and c = 2 goes to byte 2 x 16 + 4 = 36
                    // in a row major member and to byte 1 x 16 + 8 = 24 otherwise.
                    const std::uint64_t offset = member.rowMajor ? std::uint64_t(c) * stride + r * 4
                                                                 : std::uint64_t(r) * stride + c * 4;
                    putScalar(m, column->element, block, blockBytes, base + offset, values[used++]);
                }
            return used;
        }
        case kOpTypeArray: {
            const auto s = m.arrayStride.find(typeId);
            const std::uint32_t stride = s != m.arrayStride.end() ? s->second : 16;
            const std::uint32_t n = arrayLength(m, *t);
            // Each element takes up where the one before stopped in values. The last condition
            // ends the loop once an element would start past the block, however long the array
            // claims to be.
            for (std::uint32_t e = 0; e < n && used < count && base + std::uint64_t(e) * stride < blockBytes; ++e)
                used += put(m, t->element, member, block, blockBytes, base + std::uint64_t(e) * stride, values + used,
                            count - used, depth + 1);
            return used;
        }
        case kOpTypeStruct: return 0;
        default:
            if (count) putScalar(m, typeId, block, blockBytes, base, values[0]);
            return count ? 1 : 0;
    }
}

}  // namespace

// Null for an unknown id, so callers must test the result; ids come from the module's words and
// may refer to nothing.
const SpirvType* SpirvModule::type(std::uint32_t id) const {
    const auto t = types.find(id);
    return t != types.end() ? &t->second : nullptr;
}

// A variable's declared type is a pointer, so this takes one more step to the type it points to.
// Null if either step fails.
const SpirvType* SpirvModule::typeOf(const SpirvVariable& v) const {
    const auto p = pointee.find(v.type);
    return p != pointee.end() ? type(p->second) : nullptr;
}

namespace {

constexpr std::uint32_t kOpExtension = 10, kOpDecorateString = 5632, kOpMemberDecorateString = 5633,
                        kUserSemantic = 5635;

// Takes the semantic decorations (and the extension that allows them) out of the words.
bool stripSemantics(std::vector<std::uint32_t>& w, std::map<std::uint32_t, std::string>* semantics) {
    if (w.size() < 5 || w[0] != 0x07230203) return true;  // reflect says what is wrong
    // The header is copied as it is and the instructions to keep are appended. Dropping some
    // shifts the later ones, which is why this has to run before reflect notes word positions.
    std::vector<std::uint32_t> kept(w.begin(), w.begin() + 5);
    for (std::size_t at = 5; at < w.size();) {
        const std::uint32_t count = w[at] >> 16, op = w[at] & 0xFFFF;
        if (count == 0 || count > w.size() - at) return false;
        const std::size_t end = at + count;
        bool drop = false;
        if (op == kOpDecorateString && count >= 4) {
            if (w[at + 2] == kUserSemantic) (*semantics)[w[at + 1]] = readString(w, at + 3, end);
            // Dropped even if it is not a semantic, because string decorations rest on the
            // extension declarations being removed.
            drop = true;
        } else if (op == kOpMemberDecorateString) {
            // Semantics on struct members are removed without being noted; the map covers whole
            // variables.
            drop = true;
        } else if (op == kOpExtension && count >= 2) {
            // A search limited to position 0 makes this a prefix test, so
            // "SPV_GOOGLE_hlsl_functionality1" is dropped and extensions from others stay.
            drop = readString(w, at + 1, end).rfind("SPV_GOOGLE_", 0) == 0;
        }
        if (!drop) kept.insert(kept.end(), w.begin() + std::ptrdiff_t(at), w.begin() + std::ptrdiff_t(end));
        at = end;
    }
    // Swapped in only after the full pass, so a damaged module leaves the caller's words
    // unchanged.
    w.swap(kept);
    return true;
}

}  // namespace

// Takes the words out of the blob, strips the semantics, reflects what is left and then gives the
// semantics back to the variables by id. The module is cleared first, so nothing from an earlier
// use remains; after a failure it may be partly filled and should not be used.
bool moduleFromBlob(const void* code, std::uint32_t size, SpirvModule& m, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    m = SpirvModule{};
    if (!shaderBlobPayload(code, size, &m.words)) {
        *error = "not a shader blob";
        return false;
    }
    std::map<std::uint32_t, std::string> semantics;
    if (!stripSemantics(m.words, &semantics)) {
        *error = "damaged SPIR-V module";
        return false;
    }
    if (!reflect(m, error)) return false;
    for (SpirvVariable& v : m.variables) {
        const auto s = semantics.find(v.id);
        if (s != semantics.end()) v.semantic = s->second;
    }
    return true;
}

// The first variable by id that has uniform storage and points to a type marked Block, or null if
// there is none. The pointer leads into m.variables, so it lasts only as long as that vector is
// left alone.
const SpirvVariable* uniformBlock(const SpirvModule& m) {
    for (const SpirvVariable& v : m.variables) {
        if (v.storage != kStorageUniform) continue;
        const auto p = m.pointee.find(v.type);
        if (p != m.pointee.end() && m.blocks.count(p->second)) return &v;
    }
    return nullptr;
}

std::uint32_t blockSize(const SpirvModule& m, const SpirvVariable& block) {
    const auto p = m.pointee.find(block.type);
    if (p == m.pointee.end()) return 16;
    // An oversized struct is cut to the limit here; putScalar then drops writes that fall beyond
    // it.
    return std::min(structSize(m, p->second, 0), kMaxBlockBytes);
}

std::size_t putMember(const SpirvModule& m, const SpirvMember& member, std::uint8_t* block, std::uint32_t blockBytes,
                      const float* values, std::size_t count) {
    return put(m, member.type, member, block, blockBytes, member.offset, values, count, 0);
}

// Spreads packed values over four-float registers starting at reg and returns how many were
// consumed. regEnd is exclusive: the array must reach that far, and values meant for registers at
// or past it are not written.
std::size_t putRegisters(const SpirvModule& m, std::uint32_t typeId, const float* values, std::size_t count,
                         float* registers, std::uint32_t reg, std::uint32_t regEnd) {
    // Walks the type as the device's read of the registers does, element for element.
    struct Walk {
        const SpirvModule& m;
        const float* values;
        // The one cursor shared by the whole recursion, so each nested element continues where the
        // last one ended.
        std::size_t count, used = 0;
        float* registers;
        std::uint32_t regEnd;
        void take(std::uint32_t at, std::uint32_t component) {
            // A value is consumed even if its place lies outside the registers, which keeps the
            // following values in step.
            if (used >= count) return;
            const float v = values[used++];
            if (at < regEnd && component < 4) registers[at * 4 + component] = v;
        }
        void walk(std::uint32_t typeId, std::uint32_t at, int depth) {
            const SpirvType* t = m.type(typeId);
            if (!t || depth > 8 || used >= count) return;
            switch (t->op) {
                case kOpTypeArray: {
                    const auto n = m.constants.find(t->count);
                    const SpirvType* e = m.type(t->element);
                    // Registers from one element to the next. A matrix of four columns with three
                    // rows each takes 3, so element 2 of such an array starts 6 registers after
                    // the first; a vector or scalar takes 1.
                    const std::uint32_t per =
                        e && e->op == kOpTypeMatrix && m.type(e->element) ? m.type(e->element)->count : 1;
                    for (std::uint32_t i = 0; n != m.constants.end() && i < n->second && at + i * per < regEnd; ++i)
                        walk(t->element, at + i * per, depth + 1);
                    return;
                }
                case kOpTypeMatrix: {
                    const SpirvType* column = m.type(t->element);
                    // The values come row by row while each register holds one HLSL column. For a
                    // 4x3 matrix the value at index 4 is row 1, column 1, and goes to the y
                    // component of the second register.
                    const std::uint32_t rows = t->count, columns = column ? column->count : 4;
                    for (std::uint32_t r = 0; r < rows; ++r)
                        for (std::uint32_t c = 0; c < columns; ++c) take(at + c, r);
                    return;
                }
                case kOpTypeVector:
                    for (std::uint32_t c = 0; c < t->count && c < 4; ++c) take(at, c);
                    return;
                default: take(at, 0);
            }
        }
    } w{m, values, count, 0, registers, regEnd};
    w.walk(typeId, reg, 0);
    return w.used;
}

namespace {
struct UsageName {
    const char* name;
    std::uint8_t usage;
};
// The names are in capitals because parseSemantic raises its input before comparing. System values
// such as SV_Position are not listed and so are not matched.
constexpr UsageName kUsages[] = {{"POSITION", decl::kPosition},    {"BLENDWEIGHT", decl::kBlendWeight},
                                 {"BLENDINDICES", decl::kBlendIndices}, {"NORMAL", decl::kNormal},
                                 {"PSIZE", decl::kPointSize},       {"TEXCOORD", decl::kTexCoord},
                                 {"TANGENT", decl::kTangent},       {"BINORMAL", decl::kBinormal},
                                 {"COLOR", decl::kColorUsage},      {"FOG", decl::kFog}};
}  // namespace

// Splits the digits off the end: "TEXCOORD3" gives the usage of TEXCOORD with index 3, and
// "POSITION" without digits gives index 0. The outputs are written only if the name is found.
bool parseSemantic(const std::string& semantic, std::uint8_t* usage, std::uint8_t* index) {
    std::size_t digits = semantic.size();
    while (digits > 0 && semantic[digits - 1] >= '0' && semantic[digits - 1] <= '9') --digits;
    std::string name = semantic.substr(0, digits);
    // HLSL semantics ignore case. Only ASCII letters are changed, so the result does not depend on
    // the locale.
    for (char& ch : name) ch = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    const unsigned long n = digits < semantic.size() ? std::strtoul(semantic.c_str() + digits, nullptr, 10) : 0;
    // Tested before the index is narrowed to a byte, where 260 would turn into 4.
    if (n > 15) return false;
    for (const UsageName& u : kUsages)
        if (name == u.name) return *usage = u.usage, *index = std::uint8_t(n), true;
    return false;
}

std::vector<std::uint8_t> fillBlock(const SpirvModule& m, const SpirvVariable& block,
                                    const std::map<std::string, std::vector<float>>& uniforms) {
    // Starts as zeros, so a member for which no values are given reads as zero in the shader.
    std::vector<std::uint8_t> bytes(blockSize(m, block), 0);
    const auto p = m.pointee.find(block.type);
    const auto list = p != m.pointee.end() ? m.members.find(p->second) : m.members.end();
    if (list == m.members.end()) return bytes;
    for (const auto& [i, mm] : list->second) {
        std::string name = mm.name;
        // One leading dollar sign is removed before the lookup, so a member called "$scale" is
        // filled from the uniform "scale".
        if (!name.empty() && name[0] == '$') name.erase(0, 1);
        const auto u = uniforms.find(name);
        if (u == uniforms.end()) continue;
        // Too few values leave the rest of the member at zero, and surplus values are ignored.
        putMember(m, mm, bytes.data(), std::uint32_t(bytes.size()), u->second.data(), u->second.size());
    }
    return bytes;
}

}  // namespace plat::gpu::vulkan
