// Code of the shaders the engine holds in itself, compiled from Shaders/*.hlsl at build time,
// each reached through a static handle (made on first use, destroyed at exit) whose data
// pointer and size are the code and its length. Shaders are made from them through HandleSource.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::BuiltinCode {

#define KIVA_DW_BUILTIN_SHADER(name) ::Varn::Kiva::Engine::Memory::Alternative::IHandle& name();
KIVA_DW_BUILTIN_SHADER(DefaultVS)
KIVA_DW_BUILTIN_SHADER(DefaultPS)
KIVA_DW_BUILTIN_SHADER(SolidColorVS)
KIVA_DW_BUILTIN_SHADER(SolidColorPS)
KIVA_DW_BUILTIN_SHADER(ColorMatrixVS)
KIVA_DW_BUILTIN_SHADER(ColorMatrixPS)
KIVA_DW_BUILTIN_SHADER(UpscaleVS)
KIVA_DW_BUILTIN_SHADER(UpscalePS)
KIVA_DW_BUILTIN_SHADER(DebugTextVS)
KIVA_DW_BUILTIN_SHADER(DebugTextPS)
KIVA_DW_BUILTIN_SHADER(FlatVS)
KIVA_DW_BUILTIN_SHADER(FlatPS)
KIVA_DW_BUILTIN_SHADER(PreviewVS)
KIVA_DW_BUILTIN_SHADER(ChannelsPS)
KIVA_DW_BUILTIN_SHADER(ColorPS)
KIVA_DW_BUILTIN_SHADER(ScreenPixelVS)
KIVA_DW_BUILTIN_SHADER(ScreenPixelPS)
KIVA_DW_BUILTIN_SHADER(FadeVS)
KIVA_DW_BUILTIN_SHADER(FadePS)
KIVA_DW_BUILTIN_SHADER(FillVS)
KIVA_DW_BUILTIN_SHADER(FillPS)
KIVA_DW_BUILTIN_SHADER(ScreenVS)
KIVA_DW_BUILTIN_SHADER(ScreenPS)
#undef KIVA_DW_BUILTIN_SHADER

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::BuiltinCode
