// Code of the effects engine's built-in programs, compiled from Shaders/*.hlsl at build time:
// each a static handle whose address and size are the code and its length.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader::BuiltinCode {

#define KIVA_VFX_BUILTIN_SHADER(name) ::Varn::Kiva::Engine::Memory::Alternative::IHandle& name();
KIVA_VFX_BUILTIN_SHADER(Material0VS)
KIVA_VFX_BUILTIN_SHADER(Material0PS)
KIVA_VFX_BUILTIN_SHADER(Material1VS)
KIVA_VFX_BUILTIN_SHADER(Material1PS)
KIVA_VFX_BUILTIN_SHADER(RadialBlurVS)
KIVA_VFX_BUILTIN_SHADER(RadialBlur2PS)
KIVA_VFX_BUILTIN_SHADER(RadialBlur4PS)
KIVA_VFX_BUILTIN_SHADER(RadialBlur8PS)
KIVA_VFX_BUILTIN_SHADER(RadialBlur16PS)
KIVA_VFX_BUILTIN_SHADER(RadialBlur32PS)
#undef KIVA_VFX_BUILTIN_SHADER

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Resource::Shader::BuiltinCode
