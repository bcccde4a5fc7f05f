// IK layers and the constraint walks of controller, layer and solver; solver roles and the
// solver types refused; preset data; ray-cast ids; checked indexes.
#include "IKTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using namespace iktest;

// Checks what a controller holds once it is built from a text description, and how its layers,
// solvers and constraints are reached afterwards. A joint-chain solver after the main one adds an
// anchor to the main solver's list, which shows up in walks and counts. Walks are iterators
// embedded in the objects, so starting one over disturbs a walk already running through it, and
// solving reorders a layer's solvers by role. In this description constraint kind 0 is a position,
// 1 a rotation and 2 a pose.
const char* const kTwoLayers = R"(version 3
joints hand head
layer
solver 1 spine spine upper_arm forearm hand
constraint 0 1 hand
constraint 1 0 head
solver 1 head head
constraint 2 0 hand
layer
solver 1 spine spine upper_arm
constraint 1 1 hand
constraint 0 0 forearm
)";

class IKLayerTest : public IKFixture {};

// Runs a walk to its end and copies the constraints out, so a later walk that reuses the same
// iterator cannot change a list already collected. A finished walk must give null. The iterator is
// not deleted here.
std::vector<ISO::IIKConstraint*> Walk(ISO::IIKConstraintIterator* walk) {
    std::vector<ISO::IIKConstraint*> out;
    for (; walk->IsValid(); walk->Next()) out.push_back(walk->Get());
    EXPECT_EQ(nullptr, walk->Get());
    return out;
}

TEST_F(IKLayerTest, WalksVisitLayersThenSolversThenConstraintsInOrder) {
    Build(kTwoLayers);
    ASSERT_EQ(2, controller_->GetLayerCount());
    IK::IKConstraint* handPosition = &Constraint(0, 0, 0);
    IK::IKConstraint* headRotation = &Constraint(0, 0, 1);
    // Index 2 comes after the two constraints described for solver 0, because the anchor is
    // appended to that solver's list.
    IK::IKConstraint* anchor = &Constraint(0, 0, 2);  // the second solver's, on the head
    IK::IKConstraint* handPose = &Constraint(0, 1, 0);
    IK::IKConstraint* handRotation = &Constraint(1, 0, 0);
    IK::IKConstraint* forearm = &Constraint(1, 0, 1);
    using List = std::vector<ISO::IIKConstraint*>;
    EXPECT_EQ(List({handPosition, handPose, handRotation}), Walk(controller_->GetConstraintsByNode(kHand)));
    EXPECT_EQ(List({headRotation, anchor}), Walk(controller_->GetConstraintsByNode(kHead)));
    EXPECT_EQ(List({headRotation, handRotation}), Walk(controller_->GetConstraintsByKind(ISO::kIKRotation)));
    // The anchor comes before handPose, since it is walked with the solver that lists it, not with
    // the one it was made for.
    EXPECT_EQ(List({handPosition, headRotation, anchor, handPose, handRotation, forearm}),
              Walk(controller_->GetConstraints(ISO::kIKWalkAll)));
    // This walk is narrower than the kind: the forearm's constraint is a position too, but is
    // passed over. Likewise the rotation walk below leaves out headRotation, which
    // GetConstraintsByKind does return.
    EXPECT_EQ(List({handPosition}), Walk(controller_->GetConstraints(ISO::kIKWalkPosition)));
    EXPECT_EQ(List({handRotation}), Walk(controller_->GetConstraints(ISO::kIKWalkRotation)));
    EXPECT_TRUE(Walk(controller_->GetConstraints(ISO::kIKWalkNone)).empty());
    EXPECT_TRUE(Walk(controller_->GetConstraintsByNode(kRoot)).empty());
    // Layers and solvers walk their own children the same way.
    EXPECT_EQ(List({handPosition, handPose}), Walk(Layer(0).GetConstraintsByNode(kHand)));
    // The anchor is a pose as well, but it is missing here because it lies in solver 0's list.
    EXPECT_EQ(List({handPose}), Walk(Solver(0, 1).GetConstraintsByKind(ISO::kIKPose)));
}

TEST_F(IKLayerTest, AskingALayerMeanwhileRestartsTheInnerWalk) {
    Build(kTwoLayers);
    ISO::IIKConstraintIterator* walk = controller_->GetConstraints(ISO::kIKWalkAll);
    ASSERT_EQ(&Constraint(0, 0, 0), walk->Get());
    walk->Next();
    ASSERT_EQ(&Constraint(0, 0, 1), walk->Get());
    // Layer 0's embedded walk is the controller's inner walk: starting it over restarts that.
    Layer(0).GetConstraintsByKind(ISO::kIKPosition);
    // The controller's walk has gone back from the second constraint to the first, which is also
    // the first position constraint of layer 0. Code that is walking a controller must therefore
    // not start a walk on its layers.
    EXPECT_EQ(&Constraint(0, 0, 0), walk->Get());
}

TEST_F(IKLayerTest, RolesAnchorsAndSolveOrder) {
    Build(kTwoLayers);
    EXPECT_EQ(&Solver(0, 0), Layer(0).GetMainSolver());
    EXPECT_EQ(IK::kIKRoleMain, Solver(0, 0).GetRole());
    EXPECT_EQ(IK::kIKRoleAfterMain, Solver(0, 1).GetRole());
    EXPECT_EQ(&Constraint(0, 0, 2), Solver(0, 1).GetAnchor());
    // Solving sorts by role, the highest first.
    Layer(0).Solve();
    EXPECT_EQ(IK::kIKRoleMain, Layer(0).GetSolverAt(0)->GetRole());
    Solver(0, 1).SetRole(IK::kIKRoleRootAfterMain);
    // The pointer is taken before solving, as sorting may change which solver an index names. With
    // its new role this solver must pass the main one.
    IK::IKSolver* root = &Solver(0, 1);
    Layer(0).Solve();
    EXPECT_EQ(root, Layer(0).GetSolverAt(0));
}

TEST_F(IKLayerTest, CheckedIndexesGiveNull) {
    Build(kTwoLayers);
    EXPECT_EQ(nullptr, controller_->GetLayer(-1));
    EXPECT_EQ(nullptr, controller_->GetLayer(2));
    EXPECT_EQ(nullptr, controller_->Get(2));
    EXPECT_EQ(nullptr, Layer(0).GetSolver(-1));
    EXPECT_EQ(nullptr, Layer(0).GetSolver(2));
    EXPECT_EQ(nullptr, Solver(0, 0).Get(-1));
    // The count includes the anchor, so the first index past the end is asked for rather than
    // written as a number.
    EXPECT_EQ(nullptr, Solver(0, 0).Get(Solver(0, 0).GetCount()));
    EXPECT_NE(nullptr, controller_->GetLayer(1));
}

TEST_F(IKLayerTest, AnUnknownSolverTypeLeavesTheControllerEmpty) {
    // The elements, the point and the first solver are all valid, yet the one unknown type has to
    // discard everything, not just its own solver or layer.
    Build("version 3\njoints hand\nelements hand_tip\npoint tip hand 1 0 0\nlayer\n"
          "solver 1 spine spine hand\nsolver 5 hand\n");
    EXPECT_EQ(0, controller_->GetLayerCount());
    EXPECT_EQ(0, controller_->GetElementCount());
    EXPECT_EQ(0, controller_->GetNamedPointCount());
    EXPECT_EQ(1, Reports("solver type 5 is unknown"));
    EXPECT_FALSE(controller_->GetConstraints(ISO::kIKWalkAll)->IsValid());
    // A frame on the emptied controller must still run through.
    Frame(10000);
}

TEST_F(IKLayerTest, EverySolverTypeIsBuiltWithItsRole) {
    // Before the joint-chain solver: role 2; after it: 0, the root solver 3.
    Build(R"(version 3
joints hand head
layer
solver 0 root
solver 4 head
solver 1 spine spine hand
solver 0 root
solver 2 hand
solver 3 hand
solver 4 head
)");
    ASSERT_EQ(1, controller_->GetLayerCount());
    const struct {
        // Lambdas without captures convert to this plain function pointer; each tests the solver's
        // real type with dynamic_cast.
        bool (*is)(IK::IKSolver*);
        std::int32_t role;
    } expected[] = {
        {[](IK::IKSolver* s) { return dynamic_cast<IK::RootSolver*>(s) != nullptr; }, IK::kIKRoleBeforeMain},
        {[](IK::IKSolver* s) { return dynamic_cast<IK::OneJointIKSolver*>(s) != nullptr; }, IK::kIKRoleBeforeMain},
        {[](IK::IKSolver* s) { return dynamic_cast<IK::JikSolver*>(s) != nullptr; }, IK::kIKRoleMain},
        {[](IK::IKSolver* s) { return dynamic_cast<IK::RootSolver*>(s) != nullptr; }, IK::kIKRoleRootAfterMain},
        {[](IK::IKSolver* s) { return dynamic_cast<IK::TwoJointIKSolver*>(s) != nullptr; }, IK::kIKRoleAfterMain},
        {[](IK::IKSolver* s) { return dynamic_cast<IK::TwistSolver*>(s) != nullptr; }, IK::kIKRoleAfterMain},
        {[](IK::IKSolver* s) { return dynamic_cast<IK::OneJointIKSolver*>(s) != nullptr; }, IK::kIKRoleAfterMain},
    };
    // An assertion rather than an expectation, because the loop below indexes seven solvers. Types
    // 0 and 4 stand on both sides of the joint-chain solver, so their roles must come from their
    // place, not from the type alone.
    ASSERT_EQ(7, Layer(0).GetSolverCount());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(expected[i].is(&Solver(0, i)));
        EXPECT_EQ(expected[i].role, Solver(0, i).GetRole());
    }
    Frame(10000);
    EXPECT_EQ(0, Reports("IK"));
}

TEST_F(IKLayerTest, PresetDataByNameAndAngleSetsInRadians) {
    Build(R"(version 3
joints hand
layer
item hand 1 2 3
item nope 1 1 1
preset fifteen_chars_x 0 2
preset sixteen_chars_xy 1 1
angles bend 90 -45 0 180
fat spine 3 1 1
)");
    const IK::IKPresetData& data = *controller_->GetPresetData();
    EXPECT_EQ(0, data.FindPreset(FixedName::fromText("fifteen_chars_x")));
    // Stored names keep their last 15 characters; a 16-character name never matches.
    EXPECT_EQ(1, data.FindPreset(FixedName::fromText("ixteen_chars_xy")));
    FixedName sixteen{};
    // All sixteen characters are copied, leaving no terminating zero among them. The comparison
    // already fails at the first character, 's' against the stored 'i'.
    std::memcpy(sixteen.chars, "sixteen_chars_xy", 16);
    EXPECT_EQ(-1, data.FindPreset(sixteen));
    EXPECT_EQ(kHand, data.GetItems()[0].node);
    // An item with an unknown joint keeps its place with node -1. Dropping it would shift the
    // indexes that presets use to refer to items, such as the second preset's 1.
    EXPECT_EQ(-1, data.GetItems()[1].node);
    ASSERT_EQ(1u, data.GetAngleSets().size());
    // Degrees become radians on loading: 90 gives about 1.571 and -45 about -0.785, with the sign
    // kept.
    EXPECT_FLOAT_EQ(90 * 3.1415927f / 180, data.GetAngleSets()[0].radians[0]);
    EXPECT_FLOAT_EQ(-45 * 3.1415927f / 180, data.GetAngleSets()[0].radians[1]);
    EXPECT_EQ(kSpine, data.GetFatScales()[0].node);
    EXPECT_EQ(nullptr, data.GetPreset(2));
}

TEST_F(IKLayerTest, ALayerWhoseConstraintsCastNoRaysGetsNoIds) {
    Build(kTwoLayers);
    EXPECT_EQ(0, Layer(0).GetRaycastCount());
    // Null is accepted and read back as it is.
    Layer(0).SetRaycast(nullptr);
    EXPECT_EQ(nullptr, Layer(0).GetRaycast());
}

}  // namespace
