// The movie objects' allocation mixin: they come from the engine's spaces with a tag, as
// every engine object (`new (space, tag) T(...)`).
#pragma once
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

class MemoryObject : public ::Varn::Kiva::Engine::Memory::Object {};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
