// Re-drawing an actor's meshes with effect materials, over a test model with the named meshes
// "L_arm", "arm_R" and "arm": name patterns, the construction check by mode, the model
// visibility step, the draw plan of modes 1-3 with fall-backs and repeats, the mesh matrix,
// the bound without an actor, the material-value callback and the texture transform.
#include <app/common/effect/KaxControl/Controls/DrawResource/DrawResourceActor.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include "PrinterHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace D = vireo::effect::KaxControl::Controls::DrawResource;
using Varn::Kiva::Engine::Vfx::Common::Io::Printer;

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

using effect_test::lastLine;

// Bindings are told apart by address; the broken ones do not resolve.
struct Bindings final : D::BindingResolver {
    int primary = 0, a = 0, b = 0, broken = 0;
    std::set<const void*> unresolved{&broken};
    bool resolves(const void* binding) override { return !unresolved.count(binding); }
};

struct Recorder final : D::MeshDrawer {
    struct Draw {
        std::string node, material;
        const void* binding;
        Matrix44 matrix;
    };
    std::vector<Draw> draws;
    void drawMesh(const D::NodeView& node, std::int32_t mesh, const void* binding, const Matrix44& matrix) override {
        draws.push_back({node.name, node.meshes[mesh].materialName, binding, matrix});
    }
};

// The test model: node "body" (group 0) with meshes L_arm and arm_R, node "arm" (group 3)
// with mesh arm.
struct Model {
    D::MeshView bodyMeshes[2] = {{"L_arm", {0, 0, 0, 1}, {2, 4, 6, 1}, nullptr}, {"arm_R", {0, 0, 0, 1}, {1, 1, 1, 1}, nullptr}};
    D::MeshView armMeshes[1] = {{"arm", {0, 0, 0, 1}, {1, 1, 1, 1}, nullptr}};
    D::NodeView nodes[2];
    Model() {
        nodes[0] = {"body", 0, kIdentity, bodyMeshes, 2};
        nodes[1] = {"arm", 3, kIdentity, armMeshes, 1};
        nodes[1].world.row[3] = Vector(0, 10, 0, 1);
    }
};

TEST(DrawResourceActor, NamePatterns) {
    const D::NamePattern substring[] = {{"arm", 0}};
    const D::NamePattern exact[] = {{"arm", 1}};
    struct Case {
        const char* name;
        const D::NamePattern* patterns;
        std::int32_t count;
        std::uint8_t flags;
        bool expected;
    };
    const Case cases[] = {
        {"L_arm", nullptr, 0, 0, false}, {"L_arm", nullptr, 0, D::kFilterInvert, true},
        {"L_arm", substring, 1, 0, true}, {"arm_R", substring, 1, 0, true},
        {"arm", substring, 1, 0, true},   {"leg", substring, 1, 0, false},
        {"L_arm", exact, 1, 0, false},    {"arm_R", exact, 1, 0, false},
        {"arm", exact, 1, 0, true},       {"arm", exact, 1, D::kFilterInvert, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D::nameMatches(c.name, c.patterns, c.count, c.flags), c.expected)
            << c.name << " count " << c.count << " flags " << int(c.flags);
}

TEST(DrawResourceActor, ConstructionCheckByMode) {
    Bindings b;
    const D::NamePattern any[] = {{"", 0}};
    const D::ListEntry brokenList[2] = {{&b.broken, 0, any, 1}, {&b.broken, 0, any, 1}};
    const D::ListEntry goodList[1] = {{&b.a, 0, any, 1}};
    D::ActorBinding binding;
    binding.mode = 1;
    binding.primary = &b.primary;
    EXPECT_TRUE(D::constructionCheck(binding, b, nullptr));
    binding.primary = &b.broken;
    EXPECT_FALSE(D::constructionCheck(binding, b, nullptr));
    EXPECT_NE(lastLine(4).find("can't get resource!"), std::string::npos);

    binding.mode = 2;
    binding.primary = &b.primary;
    binding.list = brokenList;
    binding.count = 2;
    EXPECT_TRUE(D::constructionCheck(binding, b, nullptr));  // a resolvable primary is enough
    binding.primary = &b.broken;
    EXPECT_FALSE(D::constructionCheck(binding, b, nullptr));
    EXPECT_NE(lastLine(4).find("can't get material resource!"), std::string::npos);
    binding.list = goodList;
    binding.count = 1;
    EXPECT_TRUE(D::constructionCheck(binding, b, nullptr));

    const D::NodeFilter filters[2] = {{{nullptr, 0, any, 1}, goodList, 1}, {{nullptr, 0, any, 1}, brokenList, 2}};
    binding.mode = 3;
    binding.filters = filters;
    binding.count = 1;
    EXPECT_TRUE(D::constructionCheck(binding, b, nullptr));
    binding.count = 2;
    EXPECT_FALSE(D::constructionCheck(binding, b, nullptr));
    binding.primary = &b.primary;
    EXPECT_TRUE(D::constructionCheck(binding, b, nullptr));

    for (std::uint8_t mode : {std::uint8_t(0), std::uint8_t(4)}) {
        binding.mode = mode;
        EXPECT_FALSE(D::constructionCheck(binding, b, nullptr));
    }
}

struct Switch final : D::ModelSwitch {
    std::vector<bool> calls;
    void showModel(bool shown) override { calls.push_back(shown); }
};

TEST(DrawResourceActor, ModelVisibility) {
    Switch actor;
    bool shown = true;
    shown = D::applyModelVisible(0.9f, shown, &actor);  // truncated to 0: hidden
    EXPECT_FALSE(shown);
    shown = D::applyModelVisible(0.0f, shown, &actor);  // no change, no call
    shown = D::applyModelVisible(1.0f, shown, &actor);
    EXPECT_TRUE(shown);
    shown = D::applyModelVisible(-1.5f, shown, &actor);  // -1: shown
    EXPECT_EQ(actor.calls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(D::applyModelVisible(0.0f, true, nullptr));  // without an actor only the bit follows
}

TEST(DrawResourceActor, DrawPlanByMode) {
    Model model;
    Bindings b;
    const D::NamePattern arm[] = {{"arm", 0}};
    const D::NamePattern exactArm[] = {{"arm", 1}};
    const D::NamePattern body[] = {{"body", 1}};

    D::ActorBinding one;
    one.mode = 1;
    one.primary = &b.primary;
    Recorder r1;
    EXPECT_EQ(D::drawActorMeshes(one, model.nodes, 2, 0, kIdentity, b, r1), 3);
    for (const auto& d : r1.draws) EXPECT_EQ(d.binding, &b.primary);
    one.primary = &b.broken;
    Recorder none;
    EXPECT_EQ(D::drawActorMeshes(one, model.nodes, 2, 0, kIdentity, b, none), 0);

    // Mode 2: broken list bindings fall back to the primary; unmatched meshes are not drawn.
    const D::ListEntry list[2] = {{&b.broken, 0, exactArm, 1}, {&b.a, 0, nullptr, 0}};
    D::ActorBinding two;
    two.mode = 2;
    two.primary = &b.primary;
    two.list = list;
    two.count = 2;
    Recorder r2;
    EXPECT_EQ(D::drawActorMeshes(two, model.nodes, 2, 0, kIdentity, b, r2), 1);
    ASSERT_EQ(r2.draws.size(), 1u);
    EXPECT_EQ(r2.draws[0].material, "arm");
    EXPECT_EQ(r2.draws[0].binding, &b.primary);

    // Mode 3: a node two filters match is drawn twice; a mesh two entries match twice too.
    const D::ListEntry armList[2] = {{&b.a, 0, arm, 1}, {&b.b, 0, arm, 1}};
    const D::NodeFilter filters[2] = {{{nullptr, 0, body, 1}, armList, 2}, {{nullptr, D::kFilterInvert, nullptr, 0}, armList, 1}};
    D::ActorBinding three;
    three.mode = 3;
    three.primary = &b.primary;
    three.filters = filters;
    three.count = 2;
    Recorder r3;
    // body: filter 0 (2 meshes x 2 entries) + filter 1 (2 x 1); arm: filter 1 only (1 x 1).
    EXPECT_EQ(D::drawActorMeshes(three, model.nodes, 2, 0, kIdentity, b, r3), 7);

    // Under flag 0x20 only nodes whose group is in the style mask.
    one.primary = &b.primary;
    one.flags = D::kBindStyleMask;
    Recorder r4;
    EXPECT_EQ(D::drawActorMeshes(one, model.nodes, 2, 1u << 3, kIdentity, b, r4), 1);
    EXPECT_EQ(r4.draws[0].node, "arm");
}

TEST(DrawResourceActor, MeshMatrixOrder) {
    Model model;
    Matrix44 base = kIdentity;
    base.row[3] = Vector(100, 0, 0, 1);
    Matrix44 pose = kIdentity;
    pose.row[0] = Vector(0, 1, 0, 0);  // a quarter turn: x goes to y
    pose.row[1] = Vector(-1, 0, 0, 0);
    D::MeshView mesh = model.bodyMeshes[0];
    mesh.pose = &pose;
    D::NodeView node = model.nodes[1];  // world: up 10
    const Matrix44 m = D::meshMatrix(base, node, mesh, D::kBindCentreMeshes);
    Vector p;
    m.transformPoint(p, Vector(0, 0, 0, 1));
    // base (100, 0, 0) + centre (1, 2, 3) = (101, 2, 3), turned: (-2, 101, 3), then up 10.
    EXPECT_NEAR(p.x, -2, 1e-4f);
    EXPECT_NEAR(p.y, 111, 1e-4f);
    EXPECT_NEAR(p.z, 3, 1e-4f);
}

TEST(DrawResourceActor, BoundWithoutAndWithAnActor) {
    const ControlBounds fixed = D::actorBounds(nullptr, nullptr);
    EXPECT_EQ(fixed.minimum.x, -1000000.0f);
    EXPECT_EQ(fixed.maximum.z, 1000000.0f);
    const ControlBounds box{Vector(-1, 0, -1, 1), Vector(1, 2, 1, 1)};
    Matrix44 world = kIdentity;
    world.row[3] = Vector(5, 0, 0, 1);
    const ControlBounds b = D::actorBounds(&box, &world);
    EXPECT_EQ(b.minimum.x, 4.0f);
    EXPECT_EQ(b.maximum.x, 6.0f);
    EXPECT_EQ(b.maximum.y, 2.0f);
}

const float* recordValue(const std::uint8_t*, std::size_t offset, void* user) {
    const auto* values = static_cast<const float(*)[2]>(user);
    return offset == 24 ? values[0] : offset == 28 ? values[1] : values[2];
}

TEST(DrawResourceActor, MaterialValues) {
    // The texture record has its pivot at 16 and 20 (here 0); the colour record its colour at
    // 16, whose third float (at 24) is also the alpha limit and whose byte 28 the flag.
    std::uint8_t textureRecord[40] = {};
    std::uint8_t record[40] = {};
    const float colour[3] = {0.25f, 0.5f, 0.75f};
    std::memcpy(record + 16, colour, sizeof colour);
    float values[3][2] = {{0.5f, 0}, {0, 0}, {2, 3}};  // translation, angle, scale
    std::uint8_t material[16] = {};
    const std::uint32_t extra[1] = {0x3F800000u};
    D::ValueSource source{Vector(0, 0, 0, 1), Vector(5, 1, 1, 1), material, extra, true, Vector(0.2f, 0.4f, 0.6f, 1),
                          recordValue, values};
    float out[16] = {};

    EXPECT_EQ(D::materialValue(10, textureRecord, out, source), 0);  // a small mesh keeps its own matrix
    source.boxMaximum = Vector(40, 1, 1, 1);                          // k = 4
    ASSERT_EQ(D::materialValue(10, textureRecord, out, source), 1);
    EXPECT_FLOAT_EQ(out[0], 8.0f);   // scale 2 x 4
    EXPECT_FLOAT_EQ(out[5], 12.0f);  // 3 x 4
    EXPECT_FLOAT_EQ(out[12], 0.5f);  // the translation after the scale
    source.boxMaximum = Vector(500, 1, 1, 1);  // k capped at 10
    D::materialValue(10, textureRecord, out, source);
    EXPECT_FLOAT_EQ(out[0], 20.0f);

    D::materialValue(17, record, out, source);  // bit 0 of byte 28 clear: the record's colour
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_EQ(out[3], 1.0f);
    record[28] = 1;
    D::materialValue(17, record, out, source);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
    EXPECT_FLOAT_EQ(out[3], 0.4f);  // min(0.4, the float at 24 = 0.75)
    std::memset(record + 24, 0, 4);
    D::materialValue(17, record, out, source);
    EXPECT_EQ(out[3], 1.0f);

    material[15] = 1;
    D::materialValue(26, record, out, source);
    EXPECT_EQ(out[2], 1.0f);
    material[14] = 1;
    D::materialValue(27, record, out, source);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[3], 0.0f);
    source.materialRecord = nullptr;
    D::materialValue(26, record, out, source);
    EXPECT_EQ(out[0], 0.0f);
    D::materialValue(27, record, out, source);
    EXPECT_EQ(out[3], 1.0f);
    D::materialValue(28, record, out, source);
    std::uint32_t word;
    std::memcpy(&word, out, sizeof word);
    EXPECT_EQ(word, 0x3F800000u);
    EXPECT_EQ(D::materialValue(11, record, out, source), 0);
}

TEST(DrawResourceActor, TextureMatrixAboutAPivot) {
    Matrix44 m;
    const float pivot[2] = {0.5f, 0.5f}, none[2] = {0, 0}, unit[2] = {1, 1};
    textureMatrix(m, none, none, 0, unit);
    EXPECT_EQ(std::memcmp(&m, &kIdentity, sizeof m), 0);
    textureMatrix(m, pivot, none, 3.14159265f, unit);  // half a turn about the centre
    Vector p;
    m.transformPoint(p, Vector(0, 0, 0, 1));
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 1, 1e-5f);
    m.transformPoint(p, Vector(0.5f, 0.5f, 0, 1));
    EXPECT_NEAR(p.x, 0.5f, 1e-5f);
}

TEST(DrawResourceActor, NodeDebugLines) {
    Model model;
    char line[1024];
    D::nodeDebugLine(0, model.nodes[0], line, sizeof line);
    EXPECT_STREQ(line, "Node Name (0) : body, Material Name : , L_arm, arm_R");
    // A long list stops at 511 characters.
    std::vector<D::MeshView> many(200, D::MeshView{"material", {}, {}, nullptr});
    D::NodeView big{"big", 0, kIdentity, many.data(), 200};
    D::nodeDebugLine(1, big, line, sizeof line);
    const std::string text(line);
    const std::string head = "Node Name (1) : big, Material Name : ";
    ASSERT_EQ(text.compare(0, head.size(), head), 0);
    EXPECT_EQ(text.size() - head.size(), 511u);
    char tiny[8];
    EXPECT_EQ(D::nodeDebugLine(1, big, tiny, sizeof tiny), 7u);
}

}  // namespace
