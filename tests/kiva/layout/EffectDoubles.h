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
    void Release(std::int32_t value) override {
        Call("release " + std::to_string(value));
        released = true;
        const std::vector<IEffectListener*> copy = listeners;
        for (IEffectListener* l : copy) l->OnEffectDestroyed(this, 0);
    }
    void Start() override { Call("start"); }
    void Stop() override { Call("stop"); }
    void Resume() override { Call("resume"); }
    bool Query6() override { return Call("q6"), true; }
    bool Query10() override { return Call("q10"), true; }
    bool Query11() override { return Call("q11"), false; }
    void SetValue12(std::int32_t v) override { Call("v12 " + std::to_string(v)); }
    bool Query13() override { return Call("q13"), true; }
    void SetMode(std::int32_t m) override { Call("mode " + std::to_string(m)); }
    EffectVector Apply17(EffectVector v) override {
        Call("a17");
        for (float& f : v.v) f *= 2;
        return v;
    }
    EffectVector Get18() override { return Call("g18"), EffectVector{{1, 2, 3, 4}}; }
    void SetMatrix(const Matrix44& m) override {
        Call("matrix");
        matrix = m;
    }
    void AddListener(IEffectListener* l) override {
        Call("listen");
        listeners.push_back(l);
    }
    void RemoveListener(IEffectListener* l) override {
        Call("unlisten");
        std::erase(listeners, l);
    }
    void Pause() override { Call("pause"); }
    void Action35() override { Call("a35"); }
    void SetValue37(std::int32_t v) override { Call("v37 " + std::to_string(v)); }
    void SetValue38(std::int32_t v) override { Call("v38 " + std::to_string(v)); }
    void SetValue39(std::int32_t v) override { Call("v39 " + std::to_string(v)); }
    bool IsBusy() override { return busy; }

    // The engine's end of play.
    void Finish() {
        const std::vector<IEffectListener*> copy = listeners;
        for (IEffectListener* l : copy) l->OnEffectFinished(this);
    }
    void Call(const std::string& what) {
        calls.push_back(what);
        if (released) ++callsAfterRelease;
    }

    std::vector<std::string> calls;
    std::vector<IEffectListener*> listeners;
    Matrix44 matrix;
    bool busy = false;
    bool released = false;
    int callsAfterRelease = 0;
};

class RecordingEngine : public Kax::IInnerEffectCreator {
public:
    IEffect* CreateEffect(Kax::EffectCreator&, void* owner, const void* resource) override {
        owners.push_back(owner);
        resources.push_back(resource);
        if (fail) return nullptr;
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
