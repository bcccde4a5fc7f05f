// An effect as the scene objects hold it: they listen to it, pause it until they place it,
// move it, and delete it when it has finished. The effects engine owns it until then and
// calls its listeners from its own threads.
//
// The operations keep the order of the engine's effect table (destructor first), so the
// reserved entries hold the places of operations no scene object calls. The defaults are
// the answers of an effect that does nothing.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IVfxActor;

struct EffectVector {
    float v[4];
};

class IEffect {
public:
    using IEffectListener = ::Varn::Kiva::Engine::Common::ISceneObject::IEffectListener;

    // 0. Tells every listener OnEffectDestroyed.
    virtual ~IEffect() = default;
    virtual void Reserved1() {}
    // 2. Hands the effect back to the engine (0: at once); its listeners hear OnEffectDestroyed.
    virtual void Release(std::int32_t) {}
    virtual void Start() {}   // 3
    virtual void Stop() {}    // 4
    virtual void Resume() {}  // 5
    virtual bool Query6() { return false; }
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual bool Query10() { return false; }
    virtual bool Query11() { return true; }
    virtual void SetValue12(std::int32_t) {}
    virtual bool Query13() { return false; }
    virtual void SetMode(std::int32_t) {}  // 14
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual EffectVector Apply17(EffectVector vector) { return vector; }
    virtual EffectVector Get18() { return EffectVector{}; }
    virtual void Reserved19() {}
    virtual void SetMatrix(const ::Varn::Kiva::Engine::Math::Matrix44& matrix) = 0;  // 20
    virtual void Reserved21() {}
    virtual void Reserved22() {}
    virtual void Reserved23() {}
    virtual void Reserved24() {}
    virtual void Reserved25() {}
    virtual void Reserved26() {}
    virtual void Reserved27() {}
    virtual void Reserved28() {}
    virtual void Reserved29() {}
    virtual void Reserved30() {}
    virtual void Reserved31() {}
    virtual void AddListener(IEffectListener* listener) = 0;     // 32
    virtual void RemoveListener(IEffectListener* listener) = 0;  // 33
    virtual void Pause() = 0;                                    // 34
    virtual void Action35() {}
    virtual void Reserved36() {}
    virtual void SetValue37(std::int32_t) {}
    virtual void SetValue38(std::int32_t) {}
    virtual void SetValue39(std::int32_t) {}
    virtual void Reserved40() {}
    // 41. Still busy with its previous play: a play asked now would not start.
    virtual bool IsBusy() { return false; }
    virtual void SetSpeedScale(float) {}      // 42
    virtual void SetCullingMode(bool) {}      // 43
    // 44, 45. The owner's word: the game keeps its category bits and marks there.
    virtual void SetUserData(std::uint32_t) {}
    virtual std::uint32_t GetUserData() { return 0; }
    // 46. A parameter record of the units that carry a control of that name.
    virtual void SetUnitParameterByName(const char*, std::int32_t, const void*) {}

    // The operations the game's own effects add to the table. The world matrix is the one
    // SetMatrix writes; an effect that does nothing answers the identity.
    virtual ::Varn::Kiva::Engine::Math::Matrix44 GetWorldMatrix() {
        ::Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }
    virtual void SetLocalMatrix(const ::Varn::Kiva::Engine::Math::Matrix44&) {}
    // Binds the effect to an actor (a VFX actor's IVfxActor view); slot 0 is the whole effect.
    virtual void SetActor(IVfxActor*, std::int32_t) {}
    // 1: asks the effect to end (its repeats stop, it plays out).
    virtual void RequestEnd(std::int32_t) {}
    // The effect ends over this many ticks (300,000 a second).
    virtual void SetEndTime(std::int32_t) {}
    // false switches the effect off without ending it.
    virtual void SetSwitch(bool) {}
    virtual void SetTag(std::uintptr_t) {}
    // A screen-space effect's position: (x, y) about the screen centre in pixels, y upward.
    virtual void Set2DPosition(const EffectVector&) {}
    // Runs the effect this many ticks ahead.
    virtual void AddFrameTime(std::int32_t) {}
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
