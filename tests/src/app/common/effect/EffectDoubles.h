// Doubles shared by the effect tests: a scene-side engine effect that records what the game
// asks of it, and scene services whose objects' node matrices the test sets.
#pragma once
#include <app/common/effect/EffectServices.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include <map>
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

    Matrix44 world;
    int matrixWrites = 0;
    std::vector<std::int32_t> endRequests;
    std::uint32_t userData = 0;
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
