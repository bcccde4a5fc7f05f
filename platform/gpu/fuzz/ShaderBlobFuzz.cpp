// libFuzzer entry over the shader blob reader: the input is a whole blob. Nothing may read
// outside the input, whatever its counts and offsets say.
#include <cstddef>
#include <cstdint>

#include <plat/gpu/Gpu.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    plat::gpu::ShaderConstant constants[8];
    plat::gpu::readShaderConstants(data, std::uint32_t(size), constants, 8);
    plat::gpu::isPixelShaderBlob(data, std::uint32_t(size));
    return 0;
}
