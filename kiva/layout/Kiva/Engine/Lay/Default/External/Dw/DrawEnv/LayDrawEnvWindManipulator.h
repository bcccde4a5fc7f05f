// Puts wind animations on a draw environment's wind: four motion slots made from raw motion
// data (or borrowed nodes, which come first) and a base motion. Applying offers the first
// power set of the first slot with one to the wind, which keeps a single set, and sets the
// wind's direction. The nodes must outlive the wind they were applied to: its power sets
// read their curves. Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/Dw/DrawEnv/LayoutDrawEnv.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {
class AnimationResourceNode;
}

namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv {

class LayDrawEnvWindManipulator : public Calyra::LayoutMemoryObject,
                                  public Calyra::External::Dw::DrawEnv::ILayDrawEnvWindManipulator {
public:
    using AnimationResourceNode = ::Varn::Kiva::Engine::Dw::Animation::AnimationResourceNode;
    static constexpr std::uint32_t kSlotCount = 4;

    LayDrawEnvWindManipulator() = default;
    ~LayDrawEnvWindManipulator() override;

    bool SetMotion(std::uint32_t index, const void* data, std::uint32_t length) override;
    bool SetBaseMotion(const void* data, std::uint32_t length) override;
    bool SetMotionRef(std::uint32_t index, ResourceNode* node) override;
    // Without a runtime record on the object nothing happens. A base motion is never applied:
    // it is reported once per manipulator.
    void ApplyWind(Calyra::External::Dw::DrawEnv::ILayoutDrawEnvObject* object, const float* parameters) override;

    AnimationResourceNode* BaseMotion = nullptr;
    AnimationResourceNode* Motions[kSlotCount] = {};
    ResourceNode* MotionRefs[kSlotCount] = {};

private:
    static AnimationResourceNode* MakeNode(const void* data, std::uint32_t length);
    static void Drop(AnimationResourceNode*& node);
    bool baseMotionReported_ = false;
};

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv
