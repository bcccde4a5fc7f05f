// A recording effects engine for the layout's effect bridge tests: effects whose storage is
// the test's, and an inner creator that makes them (or, when told, nothing).
#pragma once
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace efxtest {

namespace Kax = Varn::Kiva::Engine::KivaVfx::Kax;
using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
using EffectVector = Varn::Kiva::Engine::Common::ISceneObject::EffectVector;
using IEffectListener = Varn::Kiva::Engine::Common::ISceneObject::IEffectListener;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// An effect whose storage is the test's: a release is recorded, never freed, so a call after
// it is seen instead of reading freed memory.
class RecordingEffect final : public IEffect {
public:
    void Release(bool immediate) override {
        // Logged before released is set, so the first release is not counted in callsAfterRelease,
        // while a second one would be.
        Call(std::string("release ") + (immediate ? "1" : "0"));
        released = true;
        // A listener may answer by calling RemoveListener, which changes the list during the
        // round. The copy keeps the loop valid, and a listener removed meanwhile is still told, so
        // it must still exist.
        const std::vector<IEffectListener*> copy = listeners;
        for (IEffectListener* l : copy) l->OnEffectDestroyed(this, 0);
    }
    void Play() override { Call("play"); }
    void Stop() override { Call("stop"); }
    void Restart() override { Call("restart"); }
    // The comma operator logs the question and then gives a fixed answer; the log is mutable so
    // that const questions can be recorded too.
    bool IsPlaying() const override { return Call("playing"), true; }
    bool HasStartDelay() const override { return Call("delay"), true; }
    bool IsEnded() const override { return Call("ended"), false; }
    void SetVisible(bool v) override { Call(std::string("visible ") + (v ? "1" : "0")); }
    bool IsVisible() const override { return Call("visible"), true; }
    void AddUpdateFlags(std::uint32_t m) override { Call("flags " + std::to_string(m)); }
    void SetColor(const EffectVector& v) override {
        Call("colour");
        colour = v;
    }
    // Always 1, 2, 3, 4, whatever SetColor stored; a test that wants the colour set reads the
    // colour field.
    EffectVector GetColor() const override { return Call("get colour"), EffectVector{1, 2, 3, 4}; }
    void SetMatrix(const Matrix44& m) override {
        Call("matrix");
        matrix = m;
    }
    void AddListener(IEffectListener* l) override {
        Call("listen");
        // No check for duplicates: a listener added twice is told twice, and one RemoveListener
        // takes out both entries.
        listeners.push_back(l);
    }
    void RemoveListener(IEffectListener* l) override {
        Call("unlisten");
        std::erase(listeners, l);
    }
    void ResetFrameTime() override { Call("reset frame"); }
    void SetTimeControlMode(std::uint32_t v) override { Call("time mode " + std::to_string(v)); }
    void SetTimeControlStart(std::int32_t v) override { Call("time start " + std::to_string(v)); }
    void SetTimeControlEnd(std::int32_t v) override { Call("time end " + std::to_string(v)); }
    // Slot 41: a time-control mode is set (the manipulator holds its play).
    std::uint8_t GetTimeControlMode() const override { return busy ? 1 : 0; }

    // The engine's end of play.
    void Finish() {
        // Copied for the same reason as in Release, since a listener may release the effect or
        // unregister while being told. The round itself is not logged and does not set released.
        const std::vector<IEffectListener*> copy = listeners;
        for (IEffectListener* l : copy) l->OnEffectFinished(this);
    }
    void Call(const std::string& what) const {
        calls.push_back(what);
        if (released) ++callsAfterRelease;
    }

    mutable std::vector<std::string> calls;
    EffectVector colour;
    std::vector<IEffectListener*> listeners;
    Matrix44 matrix;
    bool busy = false;
    bool released = false;
    mutable int callsAfterRelease = 0;
};

class RecordingEngine : public Kax::IInnerEffectCreator {
public:
    IEffect* CreateEffect(Kax::EffectCreator&, void* owner, const void* resource) override {
        // Recorded before the refusal, so owners and resources count the requests and effects
        // counts the successes: one refused call leaves 1, 1 and 0.
        owners.push_back(owner);
        resources.push_back(resource);
        if (fail) return nullptr;
        // The engine owns the effect and the caller gets a plain pointer. It stays valid as the
        // vector grows and after Release, until the engine itself is destroyed.
        effects.push_back(std::make_unique<RecordingEffect>());
        return effects.back().get();
    }
    RecordingEffect* Last() { return effects.empty() ? nullptr : effects.back().get(); }

    std::vector<std::unique_ptr<RecordingEffect>> effects;
    std::vector<void*> owners;
    std::vector<const void*> resources;
    bool fail = false;
};

}  // namespace efxtest
