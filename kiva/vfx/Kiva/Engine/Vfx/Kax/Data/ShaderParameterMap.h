// Turns the parameter names of an effect definition into slots of the material parameter
// table: a 16-byte aligned block {u16 total size = 2 x count + 6, u16 count, u16 6, count s16
// slots}. Names not yet registered are registered (type 34, their size). False, with one
// line, when the table is missing, a new name carries a type flag (the engine does not know
// it) or registration fails; the effect data is then refused.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

// One effect parameter as the effect definition gives it.
struct EffectParameterDescriptor {
    const char* name = nullptr;
    std::uint16_t size = 0;
    std::uint8_t typeFlag = 0;  // non-zero: a typed parameter the table must already know
};

struct ShaderParameterMapHeader {
    std::uint16_t totalSize;
    std::uint16_t count;
    std::uint16_t headerSize;
};

// block: at least 2 x count + 6 bytes, 16-byte aligned (else the program stops).
bool BuildShaderParameterMap(void* block, const EffectParameterDescriptor* parameters, std::uint32_t count);
inline std::int16_t* ShaderParameterIndices(void* block) {
    return reinterpret_cast<std::int16_t*>(static_cast<char*>(block) + sizeof(ShaderParameterMapHeader));
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
