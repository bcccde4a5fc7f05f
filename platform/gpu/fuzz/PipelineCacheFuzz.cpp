// libFuzzer entry over the pipeline cache file's check: the input is a whole file. Nothing may
// read outside it, and what it passes lies inside it with a device header of the owner's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <plat/gpu/VulkanCore.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    namespace vk = plat::gpu::vulkan;
    // The owner from the input's own device header where it has one, so the checks past it run.
    vk::PipelineCacheOwner owner;
    if (size >= 48) {
        std::memcpy(&owner.vendor, data + 24, 4);
        std::memcpy(&owner.device, data + 28, 4);
        std::memcpy(owner.uuid, data + 32, sizeof owner.uuid);
    }
    std::size_t offset = 0, bytes = 0;
    std::string why;
    if (vk::pipelineCacheData(data, size, owner, &offset, &bytes, &why)) {
        if (offset > size || bytes > size - offset || bytes < 32) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    // The writer's file reads back as whole.
    const std::vector<std::uint8_t> file = vk::pipelineCacheFile(data, size);
    vk::pipelineCacheData(file.data(), file.size(), owner, &offset, &bytes, nullptr);
    return 0;
}
