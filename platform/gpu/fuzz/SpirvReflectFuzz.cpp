// libFuzzer entry over the reflection of the SPIR-V module a blob carries: the input's words
// become a blob's payload, then its uniform block is sized and filled, and the alpha test is
// put into the module after the store of each output. Nothing may read or write outside the
// words or the block, whatever the module's counts, ids and offsets say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <plat/gpu/Gpu.h>
#include <plat/gpu/VulkanCore.h>

#include "../GpuLocal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    std::vector<std::uint32_t> words(size / 4);
    if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
    const std::vector<std::uint8_t> blob = plat::gpu::writeShaderBlob(true, {}, words);
    plat::gpu::vulkan::SpirvModule module;
    std::string error;
    if (!plat::gpu::vulkan::moduleFromBlob(blob.data(), std::uint32_t(blob.size()), module, &error)) return 0;
    std::map<std::string, std::vector<float>> uniforms;
    for (const auto& [structId, members] : module.members)
        for (const auto& [index, member] : members) uniforms[member.name] = std::vector<float>(64, 1.0f);
    for (const auto& v : module.variables) {
        module.typeOf(v);
        if (v.storage == plat::gpu::vulkan::kStorageUniform) plat::gpu::vulkan::fillBlock(module, v, uniforms);
        if (v.storage == plat::gpu::vulkan::kStorageOutput) {
            std::vector<std::uint32_t> tested;
            for (std::uint32_t function = 1; function <= 8; ++function)
                plat::gpu::detail::alphaTestModule(module.words, v.id, function, &tested, &error);
        }
    }
    return 0;
}
