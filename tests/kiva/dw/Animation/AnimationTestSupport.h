// Shared by the animation runtime tests: motion shorthands over the fixture writers and a
// fixture that owns a skeleton, a controller and the motions it loads, and plays the owner's
// per-frame order.
#pragma once
#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>
#include <Kiva/Engine/Memory/Space.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../SceneGraph/SkeletonTestSupport.h"
#include <writers/MotionWriter.h>

namespace animtest {

using namespace skeltest;
namespace A = ::Varn::Kiva::Engine::Dw::Animation;
using motiontest::Channel;
using motiontest::Motion;
using motiontest::Target;
inline constexpr float kPi = 3.14159265f;

inline Channel Const(float v, const std::string& custom = "") {
    Channel c;
    c.code = 0;
    c.constant = v;
    c.customName = custom;
    return c;
}
inline Channel RestPose() {
    Channel c;
    c.code = 14;
    return c;
}
// Mask and channels are stored as given, with no check that their counts agree. The vector is
// taken by value and moved into the target, so it is not copied a second time.
inline Target T(const std::string& joint, std::uint16_t mask, std::vector<Channel> channels) {
    Target t;
    t.name = joint;
    t.byName = true;
    t.mask = mask;
    t.channels = std::move(channels);
    return t;
}
inline Motion M(std::vector<Target> targets, float end = 30.0f, std::uint32_t flags = 0) {
    Motion m;
    m.endFrame = end;
    m.flags = flags;
    m.targets = std::move(targets);
    return m;
}

inline std::unique_ptr<A::MotionControlLayer> MakeLayer(A::SkeletonPose* pose = nullptr) {
    // std::make_unique has no way to pass the memory space and the tag, hence the explicit
    // placement form of new.
    return std::unique_ptr<A::MotionControlLayer>(
        new (::Varn::Kiva::Engine::Memory::GetGlobalSpace(), A::kAnimationTag) A::MotionControlLayer(pose));
}

// The fade table is process-wide; a test that builds it gives it back so that the curve heaps
// can be released by any later test.
struct FadeTableScope {
    // The initializer reads IsBuilt before the body calls Build. When scopes nest, the inner one
    // finds the table built and leaves it alone, so only the scope that built it destroys it.
    FadeTableScope() : wasBuilt(A::FadeCurveTable::IsBuilt()) { A::FadeCurveTable::Build(); }
    ~FadeTableScope() {
        if (!wasBuilt) A::FadeCurveTable::Destroy();
    }
    bool wasBuilt;
};

// Records what reaches a joint through SetAttribute.
struct AttributeSink : SG::IAttributeAccessor {
    const char* GetName() const override { return "sink"; }
    bool GetAttribute(const char*, float*) const override { return false; }
    bool SetAttribute(const char* name, float value) override {
        // The name is copied into a std::string, so a recorded call stays readable after the
        // caller's buffer is gone.
        calls.emplace_back(name, value);
        return true;
    }
    std::vector<std::pair<std::string, float>> calls;
};

class AnimationRuntimeTest : public SkeletonFixture {
protected:
    void SetUp() override {
        SkeletonFixture::SetUp();
        A::CreateCurveHeaps();
        // The fade table is built before the two live counts are read, so whatever it allocates
        // belongs to the baseline and is not reported as a leak in TearDown.
        fades_ = std::make_unique<FadeTableScope>();
        liveBefore_ = A::GetCurveLiveCount();
        keysBefore_ = A::GetKeyBlockLiveCount();
        skeleton_ = Make(MakeSkeleton());
        // A failure here leaves SetUp with sk_ null and no controller. GoogleTest then skips the
        // test body but still runs TearDown, which copes with an empty controller_.
        ASSERT_TRUE(skeleton_);
        sk_ = &Proto(skeleton_);
        controller_.reset(new (::Varn::Kiva::Engine::Memory::GetGlobalSpace(), A::kAnimationTag)
                              A::AnimationController(sk_->GetJoints(), 7));
    }
    // j0 - j2, j1 at rest (1, 2, 0) with scale x 2.
    virtual skltest::Skeleton MakeSkeleton() {
        skltest::Skeleton s = skltest::Chain(3);
        s.nodes[1].translation[1] = 2.0f;
        s.nodes[1].scale[0] = 2.0f;
        return s;
    }
    void TearDown() override {
        controller_.reset();
        motions_.clear();
        // The controller and the motions are released first, so a curve or key block still counted
        // here has leaked. The fade table must outlive this check, because the baseline was taken
        // with it built.
        EXPECT_EQ(A::GetCurveLiveCount(), liveBefore_);
        EXPECT_EQ(A::GetKeyBlockLiveCount(), keysBefore_);
        fades_.reset();
        SkeletonFixture::TearDown();
    }
    A::AnimationResourceNode* Load(const Motion& m) {
        const std::vector<std::uint8_t> bytes = motiontest::WriteMotion(m).bytes;
        // motions_ keeps a reference to the node, so the raw pointer returned stays valid until
        // TearDown clears the vector. The serialized bytes last only for this call.
        motions_.emplace_back(factory_.CreateFromMemory(&A::kTypeMotion, "motion", bytes.data(),
                                                        std::uint32_t(bytes.size()), nullptr));
        return motions_.back().Get();
    }
    A::MotionControlLayer* Play(const Motion& m) {
        A::MotionControlLayer* layer = controller_->AddLayer();
        controller_->BindMotion(layer, Load(m));
        return layer;
    }
    // The owner's frame: fades, resolve, evaluate, remainder, finalize.
    void Frame(A::MotionLayerStack& stack) {
        // The same stack goes through the first four steps, while FinalizeIfPending works on the
        // controller alone. Tests that check a joint after one frame depend on this order.
        stack.UpdateFades();
        stack.Resolve();
        controller_->Evaluate(stack);
        controller_->ApplyCapturedRemainder(stack);
        controller_->FinalizeIfPending();
    }
    SG::JointPose& Pose(int i) { return *sk_->GetPose(i); }

    // Members are destroyed in reverse order of declaration: the controller goes before the
    // motions and the skeleton, and the fade scope goes last, even if TearDown did not empty them.
    std::unique_ptr<FadeTableScope> fades_;
    std::uint32_t liveBefore_ = 0;
    std::uint32_t keysBefore_ = 0;
    SG::ReferencePtr<R::SkeletonResourceNode> skeleton_;
    // Borrowed from what skeleton_ holds, and set only after that pointer has been checked.
    SG::Skeleton* sk_ = nullptr;
    A::AnimationResourceNodeFactory factory_;
    std::vector<SG::ReferencePtr<A::AnimationResourceNode>> motions_;
    std::unique_ptr<A::AnimationController> controller_;
};

}  // namespace animtest
