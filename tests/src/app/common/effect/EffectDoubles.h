// Doubles shared by the effect tests: a scene-side engine effect that records what the game
// asks of it, and scene services whose objects' node matrices the test sets.
#pragma once
#include <app/common/effect/EffectServices.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace effect_test {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

inline Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44::makeTranslation(m, Vector{x, y, z, 1.0f});
    return m;
}

class RecordingEffect final : public Varn::Kiva::Engine::Common::ISceneObject::IEffect {
public:
    RecordingEffect() { world.setIdentity(); }
    void SetMatrix(const Matrix44& m) override {
        world = m;
        ++matrixWrites;
    }
    Matrix44 GetWorldMatrix() override { return world; }
    void RequestEnd(std::int32_t how) override { endRequests.push_back(how); }
    void AddListener(IEffectListener*) override {}
    void RemoveListener(IEffectListener*) override {}
    void Pause() override {}
    void SetUserData(std::uint32_t word) override { userData = word; }
    std::uint32_t GetUserData() override { return userData; }
    void SetValue12(std::int32_t visible) override { visibility.push_back(visible != 0); }
    void Start() override { ++runs; }
    void Stop() override { ++holds; }
    void Release(std::int32_t how) override { releases.push_back(how); }
    void SetEndTime(std::int32_t ticks) override { endTimes.push_back(ticks); }
    void SetActor(Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* actor, std::int32_t slot) override {
        boundActor = actor;
        boundSlot = slot;
    }
    void SetSwitch(bool on) override { switches.push_back(on); }
    bool Query6() override { return running; }
    void SetSpeedScale(float scale) override { speedScales.push_back(scale); }
    Varn::Kiva::Engine::Common::ISceneObject::EffectVector Apply17(
        Varn::Kiva::Engine::Common::ISceneObject::EffectVector v) override {
        colours.push_back(v);
        return v;
    }
    void SetTag(std::uintptr_t value) override { tags.push_back(value); }
    void Set2DPosition(const Varn::Kiva::Engine::Common::ISceneObject::EffectVector& v) override {
        positions.push_back(v);
    }
    void AddFrameTime(std::int32_t ticks) override { frameTimes.push_back(ticks); }
    // Records the unit and kind and, for kind 2, the record's six words.
    void SetUnitParameterByName(const char* unit, std::int32_t kind, const void* record) override {
        units.emplace_back(unit);
        unitKinds.push_back(kind);
        if (kind == 2) {
            const auto* w = static_cast<const std::int32_t*>(record);
            unitWords.assign(w, w + 6);
        }
    }
    std::vector<std::string> units;
    std::vector<std::int32_t> unitKinds;
    std::vector<std::int32_t> unitWords;

    bool visible() const { return visibility.empty() || visibility.back(); }

    Matrix44 world;
    int matrixWrites = 0;
    std::vector<std::int32_t> endRequests;
    std::uint32_t userData = 0;
    std::vector<bool> visibility;
    int runs = 0, holds = 0;
    std::vector<std::int32_t> releases, endTimes;
    Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* boundActor = nullptr;
    std::int32_t boundSlot = -1;
    std::vector<bool> switches;
    bool running = false;  // the running query's answer
    std::vector<float> speedScales;
    std::vector<Varn::Kiva::Engine::Common::ISceneObject::EffectVector> colours;
    std::vector<std::uintptr_t> tags;
    std::vector<Varn::Kiva::Engine::Common::ISceneObject::EffectVector> positions;
    std::vector<std::int32_t> frameTimes;
};

class SceneServices : public vireo::effect::IEffectServices {
public:
    void getNodeMatrix(std::int32_t handle, std::int32_t node, Matrix44& out) override {
        reads.emplace_back(handle, node);
        auto it = nodes.find({handle, node});
        if (it == nodes.end()) {
            out.setIdentity();
        } else {
            out = it->second;
        }
    }
    std::map<std::pair<std::int32_t, std::int32_t>, Matrix44> nodes;
    std::vector<std::pair<std::int32_t, std::int32_t>> reads;
};

}  // namespace effect_test
