/*
 * Keeps wind motions in four slots and feeds the power sets made from them to a draw environment's
 * wind. SetMotion builds and owns a node from raw data, while SetMotionRef borrows the caller's
 * node, which ApplyWind then prefers for that slot. ApplyWind needs an object that already has a
 * runtime, and it makes new power sets on every call. Owned nodes carry one reference, taken in
 * MakeNode and given back in Drop.
 */
#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayDrawEnvWindManipulator.h>

#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Renderer/DrawEnvRuntime.h>
#include <Kiva/Engine/Dw/Renderer/WindPowerSet.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <vector>

namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

namespace {

constexpr const char* kNodeFailed = "[Lay:Wind] AnimationResourceNode生成に失敗したようです\n";
constexpr std::uint32_t kTypeBtm = SG::Resource::MakeTypeCode("btm");

}  // namespace

LayDrawEnvWindManipulator::~LayDrawEnvWindManipulator() {
    Drop(BaseMotion);
    for (AnimationResourceNode*& node : Motions) Drop(node);
}

// Empty data never reaches the factory. The reference taken here is the one Drop releases, so each
// node made must end up in a slot that is later dropped.
LayDrawEnvWindManipulator::AnimationResourceNode* LayDrawEnvWindManipulator::MakeNode(const void* data,
                                                                                       std::uint32_t length) {
    if (!data || length == 0) return nullptr;
    A::AnimationResourceNodeFactory factory;
    AnimationResourceNode* node = factory.CreateFromMemory(&kTypeBtm, "", data, length, nullptr);
    if (node) node->AddRef();
    return node;
}

// Takes the pointer by reference and clears it, so dropping the same slot twice releases once.
void LayDrawEnvWindManipulator::Drop(AnimationResourceNode*& node) {
    if (node) node->Release();
    node = nullptr;
}

// Valid indices are 0 to 3. The old motion is dropped before the new one is made, so a failure
// leaves the slot empty instead of keeping the earlier motion.
bool LayDrawEnvWindManipulator::SetMotion(std::uint32_t index, const void* data, std::uint32_t length) {
    if (index >= kSlotCount) {
        EngineLog(kNodeFailed, 2);
        return false;
    }
    Drop(Motions[index]);
    Motions[index] = MakeNode(data, length);
    if (!Motions[index]) {
        EngineLog(kNodeFailed, 2);
        return false;
    }
    return true;
}

bool LayDrawEnvWindManipulator::SetBaseMotion(const void* data, std::uint32_t length) {
    Drop(BaseMotion);
    BaseMotion = MakeNode(data, length);
    if (!BaseMotion) {
        EngineLog(kNodeFailed, 2);
        return false;
    }
    return true;
}

bool LayDrawEnvWindManipulator::SetMotionRef(std::uint32_t index, ResourceNode* node) {
    if (index >= kSlotCount) {
        EngineLog(kNodeFailed, 2);
        return false;
    }
    Drop(Motions[index]);
    // Stored without a reference: the caller has to keep the node alive as long as this slot can
    // be applied. Null clears the borrowed node and still reports failure.
    MotionRefs[index] = node;
    if (!node) {
        EngineLog(kNodeFailed, 2);
        return false;
    }
    return true;
}

void LayDrawEnvWindManipulator::ApplyWind(Calyra::External::Dw::DrawEnv::ILayoutDrawEnvObject* object,
                                          const float* parameters) {
    // Both a missing object and an object without a runtime end the call before any power set is
    // made.
    R::DrawEnvRuntime* runtime = object ? object->GetRuntime() : nullptr;
    if (!runtime) return;
    R::WindParameter& wind = runtime->wind;
    for (std::uint32_t i = 0; i < kSlotCount; ++i) {
        // The cast gives both branches the common type Node. The borrowed node wins; a slot with
        // neither gives null and is skipped.
        SG::Node* source = MotionRefs[i] ? static_cast<SG::Node*>(MotionRefs[i]) : Motions[i];
        // A borrowed node can be any resource node. One that is not an animation node becomes null
        // here and its slot is passed over.
        auto* node = source ? SG::DownCast<AnimationResourceNode>(source) : nullptr;
        A::MotionCurveContainer* container = node ? node->GetContainer() : nullptr;
        if (!container) continue;
        R::WindPowerSetList sets;
        R::CreateWindPowerSetsFromMotion(sets, *container);
        if (sets.empty()) continue;
        // The wind keeps one set: it deletes the first when it already holds one.
        wind.AddPowerSet(sets[0]);
        // Only sets[0] was handed over; the others have no taker and must be deleted here. With
        // three sets, sets[1] and sets[2] go.
        for (std::size_t s = 1; s < sets.size(); ++s) delete sets[s];
        // Reached only for a slot that produced a power set, so without any usable motion the wind
        // keeps its direction.
        if (parameters) wind.SetDirection(Math::Vector(parameters[0], parameters[1], parameters[2], parameters[3]));
    }
    wind.Update(0.0f);
    // A base motion has no place on the wind: it is left unapplied rather than stopping the
    // game over layout data.
    if (BaseMotion && !baseMotionReported_) {
        // The flag belongs to the manipulator, not to the object, so applying one manipulator to
        // many objects logs a single line.
        baseMotionReported_ = true;
        EngineLog("[Lay:Wind] the base motion of a wind manipulator is not applied\n", 2);
    }
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv
