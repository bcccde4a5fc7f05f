// The effects engine's view of the world it runs in: the current time in the engine's ticks
// (300,000 a second, a 32-bit count that wraps) and the movable-memory handle adapter.
#pragma once
#include <Kiva/Engine/Vfx/IVfxObject/IObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IHandleAdapter;

inline constexpr double kTicksPerSecond = 300000.0;

class IWorld : public IObject {
public:
    virtual void GetTime(std::int32_t* ticks) = 0;
    // Null while the world lends none.
    virtual IHandleAdapter* GetHandleAdapter() = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
