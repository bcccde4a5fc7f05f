/*
 * Checks lights with GoogleTest from single node to final selection: how a node takes attributes
 * and places itself, which debug shapes it draws, and how the manager culls lights and picks those
 * that affect a drawable. The Lights fixture sets up one camera, one drawable and one manager; a
 * test makes lights, offers them through a light set or registers them as globals, calls
 * SelectLights and reads the outcome from the drawable. Globals need CullGlobalLights first,
 * because it fills the visible list. The gizmo tests share one debug primitive list, so it is
 * cleared around them. Registered lights must be removed before Shutdown, which otherwise ends the
 * program.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = Varn::Kiva::Engine::Math;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

constexpr float kPi = 3.1415927f;

// Compares component by component with an absolute tolerance, so a failure names the component but
// reports a line in this helper, not the caller's.
void ExpectNear(const Math::Vector& v, float x, float y, float z, float w, float eps = 1e-5f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_NEAR(v.w, w, eps);
}

TEST(LightNode, AttributesByTheirFirstTwoCharacters) {
    struct Case {
        const char* name;
        float value;
        float R::LightNode::*field;
        float expected;
    };
    // Angles go in as degrees and are stored in radians, so 90 becomes pi/2; the other values are
    // stored unchanged. "cn" and "cnAngle" must reach the same field, since the rest of the name
    // is ignored.
    const Case cases[] = {
        {"cn", 90, &R::LightNode::coneAngle, kPi / 2},
        {"cnAngle", 90, &R::LightNode::coneAngle, kPi / 2},
        {"pa", 180, &R::LightNode::penumbraAngle, kPi},
        {"range", 7, &R::LightNode::range, 7},
        {"intensity", 3, &R::LightNode::intensity, 3},
        {"dr", 0.5f, &R::LightNode::drValue, 0.5f},
    };
    for (const Case& c : cases) {
        SG::ReferencePtr<R::LightNode> light(new (Mem::MakeTag("Test")) R::LightNode());
        EXPECT_TRUE(light->SetAttribute(c.name, c.value)) << c.name;
        EXPECT_NEAR((*light).*(c.field), c.expected, 1e-6f) << c.name;
    }
    R::LightNode light;
    for (const char* channel : {"cR", "cG", "cB", "cA"}) EXPECT_TRUE(light.SetAttribute(channel, 0.25f));
    for (float c : light.colour) EXPECT_EQ(0.25f, c);
    // Unknown names, and "co" which only looks like a colour, change nothing and answer true.
    R::LightNode fresh;
    // The empty name is included because a lookup on two characters must also cope with a name
    // that has none.
    for (const char* name : {"co", "colorR", "x", "", "tx"}) EXPECT_TRUE(fresh.SetAttribute(name, 9));
    for (float c : fresh.colour) EXPECT_EQ(1.0f, c);
    EXPECT_EQ(1.0f, fresh.range);
    EXPECT_EQ(0.0f, fresh.coneAngle);
    EXPECT_EQ(1.0f, fresh.intensity);
}

TEST(LightNode, FreeLightKeepsItsOwnPositionAndDirection) {
    R::LightNode light;
    ExpectNear(light.GetDirection(), 0, 0, 0, 1);
    // The stored direction keeps its length and only has w forced to 0; normalising happens on
    // reading. (0, 3, 4) has length 5, hence 0.6 and 0.8.
    light.SetDirection(Math::Vector(0, 3, 4, 7));
    ExpectNear(light.direction, 0, 3, 4, 0);
    ExpectNear(light.GetDirection(), 0, 0.6f, 0.8f, 0, 1e-4f);
    light.SetPosition(Math::Vector(1, 2, 3, 1));
    ExpectNear(light.GetPosition(), 1, 2, 3, 1);
    EXPECT_STREQ("", light.GetDisplayName());
}

TEST(LightNode, LookAtFollowsItsFormula) {
    // The eye looks along -z, and row 2 points back from target to eye, (0, 0, 1). Row 0 comes out
    // as -x. The last row is minus the dot product of the eye with each axis: -(-1) = 1, -2 and
    // -3.
    const Math::Matrix44 m =
        R::LightNode::MakeLookAt(Math::Vector(1, 2, 3, 1), Math::Vector(1, 2, 2, 1), Math::Vector(0, 1, 0, 1));
    ExpectNear(m[0], -1, 0, 0, 0);
    ExpectNear(m[1], 0, 1, 0, 0);
    ExpectNear(m[2], 0, 0, 1, 0);
    ExpectNear(m[3], 1, -2, -3, 1);
}

TEST(LightNode, AttachedLightFollowsItsRecordAndOwner) {
    R::LightAttachment record;
    record.name = "joint_head";
    Math::Matrix44 owner;
    // The owner only translates by 10 in x, so the gap between a record-space and a world-space
    // position is easy to see.
    owner.setIdentity();
    owner[3] = Math::Vector(10, 0, 0, 1);
    R::LightNode light;
    light.attached = &record;
    light.attachedOwner = &owner;
    EXPECT_STREQ("joint_head", light.GetDisplayName());

    // The setter writes into the record's current matrix relative to the owner and forces w to 1,
    // while the getter adds the owner's transform: 1 + 10 = 11.
    light.SetPosition(Math::Vector(1, 2, 3, 0));
    ExpectNear(record.matrices[0][3], 1, 2, 3, 1);
    ExpectNear(light.GetPosition(), 11, 2, 3, 1);
    // Zero makes matrices[1] the current one. Writes must then go there and leave the earlier (1,
    // 2, 3) in matrices[0] untouched.
    record.firstIsCurrent = 0;
    light.SetPosition(Math::Vector(4, 5, 6, 0));
    ExpectNear(record.matrices[1][3], 4, 5, 6, 1);
    ExpectNear(record.matrices[0][3], 1, 2, 3, 1);

    // (0, 0, 1): yaw pi/2, so the record turns by the Euler angles (0, -pi, 0).
    light.SetDirection(Math::Vector(0, 0, 1, 0));
    Math::Matrix44 expected;
    // The translation (4, 5, 6) is part of the expected matrix because turning the light must not
    // move it.
    Math::Matrix44::makeFromQuaternionTranslation(expected, Math::Quaternion::fromEuler(0, -kPi, 0),
                                                  Math::Vector(4, 5, 6, 1));
    for (int r = 0; r < 4; ++r) ExpectNear(record.matrices[1][r], expected[r].x, expected[r].y, expected[r].z, expected[r].w);
    ExpectNear(light.GetDirection(), 0, 0, 1, 0, 1e-5f);
    light.SetDirection(Math::Vector(1, 0, 0, 0));
    ExpectNear(light.GetDirection(), 1, 0, 0, 0, 1e-5f);
    ExpectNear(light.GetPosition(), 14, 5, 6, 1);
}

// The debug primitives live outside the fixture, so clearing before and after each test keeps the
// counts and indices used here from depending on test order.
class Gizmo : public ::testing::Test {
protected:
    void SetUp() override { RI::ClearDebugPrimitives(); }
    void TearDown() override { RI::ClearDebugPrimitives(); }
};

TEST_F(Gizmo, PointLightWritesItsLine) {
    R::LightNode light;
    light.kind = R::LightNode::kPoint;
    light.mode = 1;
    light.tag = 0x1F;
    light.index = 3;
    light.position = Math::Vector(1, 2, 3, 1);
    light.range = 5;
    light.colour[0] = 1;
    light.colour[1] = 0.5f;
    light.colour[2] = 0.25f;
    light.intensity = 2;
    light.DrawGizmo();
    ASSERT_EQ(2u, RI::DebugPrimitiveCount());
    const RI::DebugPrimitive* sphere = RI::GetDebugPrimitive(0);
    EXPECT_EQ(RI::DebugShape::Sphere, sphere->shape);
    EXPECT_EQ(5.0f, sphere->radius);
    // Element 12 of the flat transform is the x of the translation row, here the light's own x.
    EXPECT_EQ(1.0f, sphere->transform[12]);
    const RI::DebugPrimitive* text = RI::GetDebugPrimitive(1);
    EXPECT_EQ(RI::DebugShape::Text3D, text->shape);
    // The tag prints as eight hex digits, the index in two columns, and the colour already
    // multiplied by intensity: (1, 0.5, 0.25) times 2 gives (2.00 1.00 0.50). The second letter is
    // the kind. The first letter follows the mode, P for 1 here and V for 0 in the spot test, and
    // the last one is X, or O when marker is 1.
    EXPECT_STREQ("P P 0000001f  3 (    1.00     2.00     3.00) 5.0 (2.00 1.00 0.50) X", text->text);
    EXPECT_EQ(0xFFFFFFFFu, text->packedColor);
}

TEST_F(Gizmo, SpotLightDrawsItsConeAndPenumbra) {
    R::LightNode light;
    light.kind = R::LightNode::kSpot;
    light.mode = 0;
    light.marker = 1;
    light.direction = Math::Vector(0, 0, -1, 0);
    light.range = 2;
    light.SetAttribute("pa", 30);
    light.DrawGizmo();
    ASSERT_EQ(3u, RI::DebugPrimitiveCount());
    const RI::DebugPrimitive* cone = RI::GetDebugPrimitive(0);
    const RI::DebugPrimitive* penumbra = RI::GetDebugPrimitive(1);
    EXPECT_EQ(RI::DebugShape::Cone, cone->shape);
    EXPECT_EQ(0.0f, cone->radius);
    // The radius is range times the tangent of half the angle: 30 degrees gives 2 * tan(15
    // degrees), about 0.536. The cone angle was left at 0, so the first cone has radius 0 but is
    // still drawn.
    EXPECT_NEAR(2.0f * std::tan(kPi / 12), penumbra->radius, 1e-5f);
    EXPECT_NEAR(-2.0f, penumbra->b[2], 1e-6f);
    EXPECT_EQ('V', RI::GetDebugPrimitive(2)->text[0]);
    EXPECT_EQ('S', RI::GetDebugPrimitive(2)->text[2]);
    EXPECT_EQ('O', RI::GetDebugPrimitive(2)->text[std::strlen(RI::GetDebugPrimitive(2)->text) - 1]);
}

TEST_F(Gizmo, DirectionalLightDrawsAnArrowAlongItsDirection) {
    R::LightNode light;
    light.position = Math::Vector(1, 1, 1, 1);
    light.direction = Math::Vector(0, 2, 0, 0);
    light.DrawGizmo();
    const RI::DebugPrimitive* arrow = RI::GetDebugPrimitive(0);
    // Stops the test before the null pointer would be dereferenced, as no primitive count is
    // asserted here.
    ASSERT_NE(nullptr, arrow);
    EXPECT_EQ(RI::DebugShape::Arrow, arrow->shape);
    EXPECT_EQ(1.0f, arrow->radius);
    // The direction is normalised before drawing: from y = 1 the arrow ends at 1 + 1 = 2, whereas
    // the raw length of 2 would end at 3.
    EXPECT_NEAR(2.0f, arrow->b[1], 1e-5f);
}

// A camera at z = 10 looking down -z (60 degrees, square, near 1, far 100), a drawable's
// box around the origin, and lights made as the cases need.
class Lights : public ::testing::Test {
protected:
    void SetUp() override {
        Math::Matrix44 view;
        view.setIdentity();
        // A view matrix moves the world, not the camera, so -10 here puts the camera at z = +10.
        view[3] = Math::Vector(0, 0, -10, 1);
        Math::makePerspectiveDepth01(projection_, kPi / 3, 1.0f, 1.0f, 100.0f);
        manager_.SetCamera(view, projection_);
        drawable_ = SG::ReferencePtr<R::DrawableNode>(new (Mem::MakeTag("Test")) R::DrawableNode());
        // SelectLights rebuilds the selection only while this bit is set.
        drawable_->flags |= 0x400;
        drawable_->localBox.set(Math::Vector(-1, -1, -1, 1), Math::Vector(1, 1, 1, 1));
        drawable_->matrix.setIdentity();
        // This word is the mask matched against a light's index; all ones keeps the mask from
        // rejecting lights unless a test narrows it.
        drawable_->words[5] = 0xFFFFFFFFu;
    }
    void TearDown() override {
        // Works on a copy, so RemoveLights is not handed the list it is shrinking. This has to
        // precede Shutdown, and it runs before lights_ releases the nodes.
        std::vector<R::LightNode*> all = manager_.GlobalLights();
        manager_.RemoveLights(all);
        manager_.Shutdown();
    }
    // Creates a light that lights_ owns but that is not registered with the manager. The returned
    // pointer stays valid when lights_ grows, since only the reference pointers move. The light
    // sits at the origin, in view and inside the drawable's box, so a test must move it to have it
    // culled or out of reach.
    R::LightNode* Make(std::int32_t kind, std::int32_t mode, float range = 1, std::uint32_t tag = 0) {
        lights_.emplace_back(new (Mem::MakeTag("Test")) R::LightNode());
        R::LightNode* l = lights_.back().Get();
        l->kind = kind;
        l->mode = mode;
        l->range = range;
        l->tag = tag;
        l->position = Math::Vector(0, 0, 0, 1);
        return l;
    }
    const R::ModulatedLightSet& Selection() const { return *drawable_->lightSelection; }

    // Nothing passes this context to the manager, yet the tests change its fields and expect the
    // manager to react, so it must exist for as long as the manager is used.
    R::DrawContext context_;
    R::LightManager manager_;
    Math::Matrix44 projection_;
    SG::ReferencePtr<R::DrawableNode> drawable_;
    std::vector<SG::ReferencePtr<R::LightNode>> lights_;
};

TEST_F(Lights, CullingRecordTakesNearAndFarFromTheProjection) {
    EXPECT_NEAR(1.0f, manager_.Record().nearDistance, 1e-4f);
    EXPECT_NEAR(100.0f, manager_.Record().farDistance, 1e-2f);
    ExpectNear(manager_.Record().cameraPosition, 0, 0, 10, 1);
    // The tangent belongs to half the vertical angle: 60 degrees gives tan(30 degrees).
    EXPECT_NEAR(std::tan(kPi / 6), manager_.Record().tangents.y, 1e-5f);
    EXPECT_TRUE(manager_.Record().SphereVisible(Math::Vector(0, 0, 0, 1), 1));
    EXPECT_FALSE(manager_.Record().SphereVisible(Math::Vector(0, 0, 20, 1), 1)) << "behind the camera";
    // At depth 10 the view reaches only 10 * tan(30 degrees), about 5.8, to the side, far short of
    // 50.
    EXPECT_FALSE(manager_.Record().SphereVisible(Math::Vector(50, 0, 0, 1), 1)) << "off to the side";
    EXPECT_FALSE(manager_.Record().SphereVisible(Math::Vector(0, 0, -200, 1), 5)) << "beyond far";
}

TEST_F(Lights, ConditionalLightFollowsTheConditionValue) {
    R::LightNode* light = Make(R::LightNode::kDirectional, 0);
    light->conditional = 1;
    // Slot 3 gates this light: 0 hides it and 0.5 lets it through. Clearing enabled hides it even
    // while the condition holds.
    context_.conditionValues[3] = 0.0f;
    EXPECT_EQ(nullptr, manager_.VisibleLight(light));
    context_.conditionValues[3] = 0.5f;
    EXPECT_EQ(light, manager_.VisibleLight(light));
    light->enabled = 0;
    EXPECT_EQ(nullptr, manager_.VisibleLight(light));
}

TEST_F(Lights, AmbientLightSetsTheAmbientColourAndIsNeverSelected) {
    R::LightNode* ambient = Make(R::LightNode::kAmbient, 0);
    ambient->colour[0] = 0.5f;
    ambient->intensity = 2;
    manager_.AddLight(ambient);
    manager_.CullGlobalLights();
    EXPECT_TRUE(manager_.VisibleGlobalLights().empty());
    // The context receives colour times intensity: 0.5 * 2 = 1 for the first channel, and the
    // default 1 * 2 = 2 for the second.
    EXPECT_EQ(1.0f, context_.ambientColour[0]);
    EXPECT_EQ(2.0f, context_.ambientColour[1]);
    // Offering the ambient light directly, past the culling step, shows that selection itself
    // rejects it too.
    std::vector<R::LightNode*> own{ambient};
    manager_.DefaultSet()->lights = &own;
    manager_.SelectLights(drawable_.Get());
    // The set only borrows the vector, so the pointer is cleared before the local goes out of
    // scope and leaves the manager with a dangling one.
    manager_.DefaultSet()->lights = nullptr;
    EXPECT_EQ(0, Selection().counts[0]);
    EXPECT_EQ(0, Selection().counts[1]);
}

TEST_F(Lights, GroupZeroKeepsTheFourMostImportant) {
    std::vector<R::LightNode*> own;
    // The lights differ only in range, so range alone decides the ranking: 6, 5, 4 and 3 stay, 2
    // and 1 fall out.
    for (float range : {3.0f, 1.0f, 6.0f, 2.0f, 5.0f, 4.0f}) own.push_back(Make(R::LightNode::kPoint, 0, range));
    manager_.DefaultSet()->lights = &own;
    manager_.SelectLights(drawable_.Get());
    manager_.DefaultSet()->lights = nullptr;
    ASSERT_EQ(4, Selection().counts[0]);
    EXPECT_EQ(6.0f, Selection().lights[0][0]->range);
    EXPECT_EQ(5.0f, Selection().lights[0][1]->range);
    EXPECT_EQ(4.0f, Selection().lights[0][2]->range);
    EXPECT_EQ(3.0f, Selection().lights[0][3]->range);
    // Selection also writes the computed importance back into the light.
    EXPECT_GT(own[0]->value, 0.0f);
}

TEST_F(Lights, GroupOneDropsATagThatSpillsPastTheFourth) {
    struct Case {
        std::vector<std::uint32_t> tags;
        std::vector<std::uint32_t> kept;
    };
    // Mode 1 lights are sorted by rising tag and cut to four; if the fifth has the same tag as the
    // fourth, that whole tag goes. The first case sorts to 1, 2, 2, 2, 2, 3: the 2s run past slot
    // four, so only 1 remains. In the second, 5 differs from 4 and the first four stay.
    const Case cases[] = {
        {{2, 2, 1, 2, 3, 2}, {1}},
        {{4, 3, 2, 1, 5}, {1, 2, 3, 4}},
        {{1, 2, 3, 3, 3}, {1, 2}},
        {{3, 1, 2}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<R::LightNode*> own;
        for (std::uint32_t tag : c.tags) own.push_back(Make(R::LightNode::kDirectional, 1, 1, tag));
        manager_.DefaultSet()->lights = &own;
        manager_.SelectLights(drawable_.Get());
        manager_.DefaultSet()->lights = nullptr;
        std::vector<std::uint32_t> kept;
        for (int i = 0; i < Selection().counts[1]; ++i) kept.push_back(Selection().lights[1][i]->tag);
        EXPECT_EQ(c.kept, kept);
    }
}

TEST_F(Lights, MaskFlagAndReachDecideSelection) {
    // Index 0x2 shares no bit with the drawable's mask 0x1 set below, so this light is rejected
    // although a directional light has no reach to fail.
    R::LightNode* masked = Make(R::LightNode::kDirectional, 0);
    masked->index = 0x2;
    R::LightNode* far = Make(R::LightNode::kPoint, 0, 1);
    far->position = Math::Vector(0, 5, 0, 1);  // visible, but its sphere misses the box
    R::LightNode* near = Make(R::LightNode::kPoint, 0, 1);
    // The sphere spans y from 0.5 to 2.5 and so overlaps the box, whose top is at 1; the one at y
    // = 5 reaches down only to 4.
    near->position = Math::Vector(0, 1.5f, 0, 1);
    drawable_->words[5] = 0x1;
    std::vector<R::LightNode*> own{masked, far, near};
    manager_.DefaultSet()->lights = &own;
    manager_.SelectLights(drawable_.Get());
    ASSERT_EQ(1, Selection().counts[0]);
    EXPECT_EQ(near, Selection().lights[0][0]);

    // Without bit 0x400 the drawable keeps its previous selection.
    drawable_->flags &= ~0x400u;
    // This mask would now admit the masked light, so an unchanged result proves that nothing was
    // recomputed.
    drawable_->words[5] = 0x2;
    manager_.SelectLights(drawable_.Get());
    manager_.DefaultSet()->lights = nullptr;
    ASSERT_EQ(1, Selection().counts[0]);
    EXPECT_EQ(near, Selection().lights[0][0]);
}

TEST_F(Lights, CandidatesBeyondThirtyTwoAreDropped) {
    std::vector<R::LightNode*> own;
    for (std::uint32_t i = 0; i < 32; ++i) own.push_back(Make(R::LightNode::kDirectional, 1, 1, 10 + i));
    own.push_back(Make(R::LightNode::kDirectional, 1, 1, 1));  // the 33rd: the smallest tag
    manager_.DefaultSet()->lights = &own;
    manager_.SelectLights(drawable_.Get());
    manager_.DefaultSet()->lights = nullptr;
    ASSERT_EQ(4, Selection().counts[1]);
    // The limit applies in the order offered, before sorting. Had the 33rd light been considered,
    // its tag 1 would come first instead of 10.
    EXPECT_EQ(10u, Selection().lights[1][0]->tag);
}

TEST_F(Lights, GlobalAndContextLightsJoinTheCandidates) {
    R::LightNode* global = Make(R::LightNode::kDirectional, 0);
    R::LightNode* behind = Make(R::LightNode::kPoint, 0, 1);
    behind->position = Math::Vector(0, 0, 30, 1);
    R::LightNode* behindMode1 = Make(R::LightNode::kPoint, 1, 1);
    behindMode1->position = Math::Vector(0, 0, 30, 1);
    manager_.AddLights({global, behind, behindMode1});
    manager_.CullGlobalLights();
    // Both point lights lie behind the camera, but the mode 1 light stays in the visible list
    // while the mode 0 one is dropped and marked with flag 1 and value 0.
    EXPECT_EQ((std::vector<R::LightNode*>{global, behindMode1}), manager_.VisibleGlobalLights());
    EXPECT_EQ(1, behind->flag);
    EXPECT_EQ(0.0f, behind->value);

    // "Alternative" also offers the context's own light.
    drawable_->lightSet = manager_.AlternativeSet();
    context_.defaultLight.mode = 0;
    manager_.SelectLights(drawable_.Get());
    ASSERT_EQ(2, Selection().counts[0]);
    EXPECT_EQ(&context_.defaultLight, Selection().lights[0][0]);
    EXPECT_EQ(global, Selection().lights[0][1]);
    EXPECT_EQ(1, Selection().counts[1]) << "the first of list 1 is kept even when culled";
    // The set came from the manager, so the drawable lets go of it before TearDown shuts the
    // manager down.
    drawable_->lightSet = nullptr;
}

TEST_F(Lights, LightGroupsResolveIndicesThroughTheLookup) {
    struct Lookup : R::ILightLookup {
        std::vector<R::LightNode*> table;
        R::LightNode* FindLight(std::int32_t i) override {
            return i >= 0 && std::size_t(i) < table.size() ? table[std::size_t(i)] : nullptr;
        }
    } lookup;
    lookup.table = {Make(0, 0), Make(1, 0), Make(2, 1)};
    // Index 7 finds no light and is skipped without leaving a gap, and the result follows the
    // order of the indices, not of the table.
    EXPECT_EQ((std::vector<R::LightNode*>{lookup.table[2], lookup.table[0]}),
              manager_.BuildLightGroup({2, 7, 0}, lookup));
}

TEST(LightManagerShutdown, RegisteredLightsStopTheProgram) {
    R::LightNode light;
    // The block runs in a child process, so its registration does not carry over to the checks
    // below. The text must match what the child writes to the error stream.
    EXPECT_DEATH(
        {
            R::LightManager manager;
            manager.AddLight(&light);
            manager.Shutdown();
        },
        "still registered");
    R::LightManager manager;
    manager.AddLight(&light);
    // Adding the same light twice registers it twice, and RemoveLight takes away one entry per
    // call, so two removals are needed before Shutdown may run.
    manager.AddLight(&light);
    manager.RemoveLight(&light);
    EXPECT_EQ(1u, manager.GlobalLights().size());
    manager.RemoveLight(&light);
    manager.Shutdown();
    EXPECT_TRUE(manager.GlobalLights().empty());
}

TEST(PerspectiveDepth01, MapsNearToZeroAndFarToOne) {
    Math::Matrix44 p;
    Math::makePerspectiveDepth01(p, kPi / 3, 16.0f / 9.0f, 0.5f, 80.0f);
    for (float depth : {0.5f, 80.0f}) {
        Math::Vector clip;
        // The camera looks down -z, so a point at distance d has z = -d; depth is only meaningful
        // after dividing by w.
        p.transformPoint(clip, Math::Vector(0, 0, -depth, 1));
        EXPECT_NEAR(depth == 0.5f ? 0.0f : 1.0f, clip.z / clip.w, 1e-5f);
    }
    EXPECT_NEAR(1.0f / std::tan(kPi / 6), p[1][1], 1e-5f);
    // The angle is vertical, so only the x scale shrinks with the aspect ratio: about 1.732 * 9 /
    // 16 = 0.974.
    EXPECT_NEAR(p[1][1] * 9.0f / 16.0f, p[0][0], 1e-5f);
}

}  // namespace
