// An effect as the engine and the game hold it: they play, move, colour and time it, listen
// to it and hand it back with Release. The effects engine owns it and calls its listeners
// from its own threads; the bridge effects forward every operation to the effects engine's
// effect of the same name.
//
// The operations keep the order of the engine's effect table (destructor first): callers
// such as the layout's manipulator reach them by place. The defaults are the answers of an
// effect that does nothing.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IVfxActor;

// Colours and 2-D positions as effects take them.
using EffectVector = ::Varn::Kiva::Engine::Math::Vector;

class IEffect {
public:
    using IEffectListener = ::Varn::Kiva::Engine::Common::ISceneObject::IEffectListener;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    // 0. Tells every listener OnEffectDestroyed.
    virtual ~IEffect() = default;
    // 1. 0 unconformable effect, 1 effect, 2 group.
    virtual std::int32_t GetEffectKind() const { return 1; }
    // 2. Hands the effect back to the engine; immediate also drops its contents now. Its
    // listeners hear OnEffectDestroyed when the engine deletes it.
    virtual void Release(bool) {}
    virtual void Play() {}     // 3
    virtual void Stop() {}     // 4
    virtual void Restart() {}  // 5
    virtual bool IsPlaying() const { return false; }  // 6
    virtual void Suspend() {}  // 7
    virtual void Resume() {}   // 8
    virtual bool IsPlayingNow() const { return false; }   // 9
    virtual bool HasStartDelay() const { return false; }  // 10
    virtual bool IsEnded() const { return true; }         // 11
    virtual void SetVisible(bool) {}                      // 12
    virtual bool IsVisible() const { return false; }      // 13
    // 14, 15. Bit 0: finish (endless repeats stop wrapping, the effect plays out).
    virtual void AddUpdateFlags(std::uint32_t) {}
    virtual bool TestUpdateFlags(std::uint32_t) const { return false; }
    // 16. The length of the effect's data in ticks (300,000 a second).
    virtual void GetFrameTime(std::uint32_t& out) const { out = 0; }
    virtual void SetColor(const Vector&) {}                // 17
    virtual Vector GetColor() const { return Vector(); }   // 18
    virtual Vector GetResultColor() const { return Vector(); }  // 19
    virtual void SetMatrix(const Matrix44&) {}    // 20
    virtual void SetPosition(const Matrix44&) {}  // 21
    // 22. Sets the matrix at once and tells the effect's units how it moved.
    virtual void MoveMatrix(const Matrix44&) {}
    virtual Matrix44 GetMatrix() const { return Identity_(); }        // 23
    virtual Matrix44 GetLocalMatrix() const { return Identity_(); }   // 24
    virtual Matrix44 GetResultMatrix() const { return Identity_(); }  // 25
    // 26, 27. A screen-space effect's position: (x, y) about the screen centre in pixels.
    virtual void Set2DPosition(const Vector&) {}
    virtual Vector Get2DPosition() const { return Vector(0, 0, 0, 1); }
    // 28-31. The actor slot the effect's data names (length bytes), its four-byte code, or
    // its index; false when the data names no such slot. The actor is a bridge actor.
    virtual bool SetActor(IVfxActor*, const char*, std::uint32_t) { return false; }
    virtual bool SetActor(IVfxActor*, std::uint32_t) { return false; }
    virtual bool SetActorByIndex(IVfxActor*, std::uint32_t) { return false; }
    virtual IVfxActor* GetActor(std::uint32_t) const { return nullptr; }
    // 32, 33. Kept once; removing keeps the others' order.
    virtual void AddListener(IEffectListener*) {}
    virtual void RemoveListener(IEffectListener*) {}
    virtual void AddFrameTime(const std::int32_t&) {}   // 34. Runs the effect this many ticks ahead.
    virtual void ResetFrameTime() {}                    // 35
    virtual void AddStartDelay(const std::int32_t&) {}  // 36
    virtual void SetTimeControlMode(std::uint32_t) {}   // 37
    virtual void SetTimeControlStart(std::int32_t) {}   // 38
    virtual void SetTimeControlEnd(std::int32_t) {}     // 39
    // 40. The effect ends this many ticks from now.
    virtual void SetTimeControlFromNow(std::int32_t) {}
    virtual std::uint8_t GetTimeControlMode() const { return 0; }  // 41
    virtual void SetSpeedScale(float) {}                           // 42
    virtual void SetCullingMode(std::uint32_t) {}                  // 43
    // 44, 45. The owner's word: the game keeps its category bits and marks there.
    virtual void SetUserData(std::uint32_t) {}
    virtual std::uint32_t GetUserData() const { return 0; }
    // 46. Hands (a, b) to the controls of that name; false when none took it.
    virtual bool SetUnitParameterByName(const char*, std::uintptr_t, std::uintptr_t) { return false; }
    // 47, 48. Drawing switched off leaves the effect running unseen.
    virtual void SetDrawEnabled(bool) {}
    virtual bool IsDrawEnabled() const { return true; }
    // 49, 50. The drawing's light set (pointer-sized).
    virtual void SetTag(std::uintptr_t) {}
    virtual std::uintptr_t GetTag() const { return 0; }

private:
    static Matrix44 Identity_() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
