// Doubles shared by the effect tests: a scene-side engine effect that records what the game
// asks of it, and scene services whose objects' node matrices the test sets.
#pragma once
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace effect_test {

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

// The offset can be read back from the fourth row: translation(4, 5, 6) has 6 in [3].z.
inline Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44::makeTranslation(m, Vector{x, y, z, 1.0f});
    return m;
}

// Calls are recorded and otherwise have no effect on each other: Play does not make IsPlaying
// true, and MoveMatrix leaves the matrix alone. A test can thus tell which call the game really
// made.
class RecordingEffect final : public Varn::Kiva::Engine::Common::ISceneObject::IEffect {
public:
    // Gives GetMatrix a defined answer before the first write.
    RecordingEffect() { world.setIdentity(); }
    void SetMatrix(const Matrix44& m) override {
        world = m;
        ++matrixWrites;
    }
    Matrix44 GetMatrix() const override { return world; }
    // Kept apart from world, so a move is not mistaken for a SetMatrix.
    void MoveMatrix(const Matrix44& m) override { moves.push_back(m); }
    void AddUpdateFlags(std::uint32_t how) override { endRequests.push_back(static_cast<std::int32_t>(how)); }
    void AddListener(IEffectListener*) override {}
    void RemoveListener(IEffectListener*) override {}
    // Only the last word is kept. EffectInterfaceTest reads the effect's category bits from it.
    void SetUserData(std::uint32_t word) override { userData = word; }
    std::uint32_t GetUserData() const override { return userData; }
    void SetVisible(bool visible) override { visibility.push_back(visible); }
    void Play() override { ++runs; }
    void Stop() override { ++holds; }
    // Stores 1 for an immediate release and 0 otherwise, so the list's length is the number of
    // releases. The object itself is not freed; it stays with the factory that made it.
    void Release(bool immediate) override { releases.push_back(immediate ? 1 : 0); }
    void SetTimeControlFromNow(std::int32_t ticks) override { endTimes.push_back(ticks); }
    // Accepts any actor and slot, so a bind never fails on the engine's side.
    bool SetActorByIndex(Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* actor, std::uint32_t slot) override {
        boundActor = actor;
        boundSlot = static_cast<std::int32_t>(slot);
        return true;
    }
    void SetDrawEnabled(bool on) override { switches.push_back(on); }
    bool IsPlaying() const override { return running; }
    void SetSpeedScale(float scale) override { speedScales.push_back(scale); }
    void SetColor(const Vector& v) override { colours.push_back(v); }
    void SetTag(std::uintptr_t value) override { tags.push_back(value); }
    void Set2DPosition(const Vector& v) override { positions.push_back(v); }
    void AddFrameTime(const std::int32_t& ticks) override { frameTimes.push_back(ticks); }
    // Records the unit and kind and, for kind 2, the footstep request with its material's
    // name (the record lives for the call only).
    bool SetUnitParameterByName(const char* unit, std::uintptr_t kind, std::uintptr_t record) override {
        units.emplace_back(unit);
        unitKinds.push_back(static_cast<std::int32_t>(kind));
        // The record is a bare address whose type depends on the kind, so it may only be read as a
        // footstep request when the kind is 2.
        if (kind == 2) {
            footRequest = *reinterpret_cast<const FootStepRequest*>(record);
            footMaterial = footRequest.material ? footRequest.material->c_str() : "";
            // The copied request would otherwise keep pointing at a material that is gone after
            // the call. Its name was copied just before, with an empty string for a null material.
            footRequest.material = nullptr;
        }
        return true;
    }
    using FootStepRequest = vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep::FootStepRequest;
    std::vector<std::string> units;
    std::vector<std::int32_t> unitKinds;
    FootStepRequest footRequest;
    std::string footMaterial;

    // An effect counts as visible until it is told otherwise, and after that the latest call
    // decides: hidden and then shown again gives true.
    bool visible() const { return visibility.empty() || visibility.back(); }

    Matrix44 world;
    int matrixWrites = 0;
    std::vector<Matrix44> moves;
    std::vector<std::int32_t> endRequests;
    std::uint32_t userData = 0;
    std::vector<bool> visibility;
    int runs = 0, holds = 0;
    std::vector<std::int32_t> releases, endTimes;
    Varn::Kiva::Engine::Common::ISceneObject::IVfxActor* boundActor = nullptr;
    // -1 means that no bind has arrived yet.
    std::int32_t boundSlot = -1;
    std::vector<bool> switches;
    bool running = false;  // the running query's answer
    std::vector<float> speedScales;
    std::vector<Varn::Kiva::Engine::Common::ISceneObject::EffectVector> colours;
    std::vector<std::uintptr_t> tags;
    std::vector<Varn::Kiva::Engine::Common::ISceneObject::EffectVector> positions;
    std::vector<std::int32_t> frameTimes;
};

// Answers node matrices from a table the test fills, and logs which nodes were asked for.
class SceneServices : public vireo::effect::IEffectServices {
public:
    void getNodeMatrix(std::int32_t handle, std::int32_t node, Matrix44& out) override {
        // Logged before the lookup, so requests for nodes the test never set are recorded as well.
        reads.emplace_back(handle, node);
        auto it = nodes.find({handle, node});
        // A node that was not set gives the identity, so the output is written on both paths.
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
