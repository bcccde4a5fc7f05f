// Code of the shaders the engine holds in itself, compiled from Shaders/*.hlsl at build time.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface::BuiltinCode {

#define KIVA_DW_BUILTIN_SHADER(name)      \
    extern const std::uint8_t name[];     \
    extern const std::uint32_t name##Size;
KIVA_DW_BUILTIN_SHADER(kDefaultVS)
KIVA_DW_BUILTIN_SHADER(kDefaultPS)
KIVA_DW_BUILTIN_SHADER(kSolidColorVS)
KIVA_DW_BUILTIN_SHADER(kSolidColorPS)
KIVA_DW_BUILTIN_SHADER(kColorMatrixVS)
KIVA_DW_BUILTIN_SHADER(kColorMatrixPS)
KIVA_DW_BUILTIN_SHADER(kUpscaleVS)
KIVA_DW_BUILTIN_SHADER(kUpscalePS)
KIVA_DW_BUILTIN_SHADER(kDebugTextVS)
KIVA_DW_BUILTIN_SHADER(kDebugTextPS)
KIVA_DW_BUILTIN_SHADER(kFlatVS)
KIVA_DW_BUILTIN_SHADER(kFlatPS)
KIVA_DW_BUILTIN_SHADER(kPreviewVS)
KIVA_DW_BUILTIN_SHADER(kChannelsPS)
KIVA_DW_BUILTIN_SHADER(kColorPS)
#undef KIVA_DW_BUILTIN_SHADER

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::BuiltinCode
