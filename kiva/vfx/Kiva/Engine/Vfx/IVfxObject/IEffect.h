// An effect as the effects engine hands it out: play and stop, visibility, colour, matrix,
// actors, time control, culling and the owner's words. The slots keep the order of the
// engine's effect table (the destructor third). "Alive" operations do nothing, or answer
// false, once the effect was released. Owners call them from the thread that runs the
// effect's context, or between its updates.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>
#include <Kiva/Engine/Vfx/IVfxObject/IEffectListener.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IEffect {
public:
    virtual void AddListener(IEffectListener* listener) = 0;     // kept once
    virtual void RemoveListener(IEffectListener* listener) = 0;  // the first match
    virtual ~IEffect() = default;
    // 0 unconformable effect, 1 effect, 2 group.
    virtual std::int32_t GetEffectKind() const = 0;
    // Queues the effect for deletion by its context; immediate also drops its contents now.
    virtual void Release(bool immediate) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Restart() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual bool IsPlayingNow() const = 0;
    virtual bool HasStartDelay() const = 0;
    virtual bool IsEnded() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // Bit 0: finish (endless repeats stop wrapping).
    virtual void AddUpdateFlags(std::uint32_t bits) = 0;
    virtual bool TestUpdateFlags(std::uint32_t bits) const = 0;
    virtual void SetColor(const Math::Vector& colour) = 0;
    virtual Math::Vector GetColor() const = 0;
    virtual Math::Vector GetResultColor() const = 0;
    virtual void SetMatrix(const Math::Matrix44& matrix) = 0;
    virtual void SetPosition(const Math::Matrix44& matrix) = 0;
    virtual void MoveMatrix(const Math::Matrix44& matrix) = 0;
    virtual Math::Matrix44 GetMatrix() const = 0;
    virtual Math::Matrix44 GetLocalMatrix() const = 0;
    virtual Math::Matrix44 GetResultMatrix() const = 0;
    // Screen-space effects: only x and y reach the camera.
    virtual const Math::Vector& Get2DPosition() const = 0;
    virtual void Set2DPosition(const Math::Vector& position) = 0;
    // The actor slot the effect's data names (length bytes), or its four-byte code; false
    // when the data names no such actor.
    virtual bool SetActor(const char* name, std::uint32_t length, IActor* actor) = 0;
    virtual bool SetActor(std::uint32_t code, IActor* actor) = 0;
    virtual bool SetActorByIndex(std::uint32_t index, IActor* actor) = 0;
    virtual IActor* GetActor(std::uint32_t index) const = 0;
    // The length of the effect's data in ticks.
    virtual std::uint32_t GetFrameTime() const = 0;
    virtual void AddFrameTime(std::int32_t ticks) = 0;
    virtual void ResetFrameTime() = 0;
    virtual void AddStartDelay(std::int32_t ticks) = 0;
    virtual void SetTimeControlMode(std::uint32_t mode) = 0;
    virtual void SetTimeControlStart(std::int32_t ticks) = 0;
    virtual void SetTimeControlEnd(std::int32_t ticks) = 0;
    virtual void SetTimeControlFromNow(std::int32_t end) = 0;
    virtual std::uint8_t GetTimeControlMode() const = 0;
    virtual void SetSpeedScale(float scale) = 0;
    // Modes 0-3 (bits above 2 ignored); 4-7 stop the program.
    virtual void SetCullingMode(std::uint32_t mode) = 0;
    virtual void SetUserData(std::uint32_t word) = 0;
    virtual std::uint32_t GetUserData() const = 0;
    virtual bool SetUnitParameterByName(const char* name, std::uintptr_t a, std::uintptr_t b) = 0;
    // The drawing's light set (pointer-sized): at first the renderer's "Alternative" set.
    virtual void SetTag(std::uintptr_t word) = 0;
    virtual std::uintptr_t GetTag() const = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
