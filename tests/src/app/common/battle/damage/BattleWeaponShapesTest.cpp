// The weapon points of a physics instance loaded from an image of the PHB writer: the sphere
// entries of its overlap objects, in order, capped, with their joints' matrices taken into
// the owner's frame.
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <app/common/battle/main/BattleServices.h>
#include <gtest/gtest.h>

#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <writers/PhbWriter.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::battle::test {
namespace {

namespace KC = ::Varn::Kiva::Engine::Kinet::Controller;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

// One shape entry for the image. An empty joint means that the entry hangs on none, x, y, z is its
// offset from the joint, and a box uses radius for all three of its sizes.
struct ShapeDesc {
    std::uint32_t type;  // 1 sphere, 2 box
    std::string joint;
    float radius;
    float x, y, z;
};
// A kind of 2 is an overlap object, whose spheres become weapon points; 1 is a static body.
struct ObjectDesc {
    std::uint32_t kind;
    std::vector<ShapeDesc> shapes;
};

// Builds the image front to back: each object, its shapes, the list that refers to them, and last
// the table of objects. Places are kept as offsets, since the byte vector may move its storage
// while it grows.
std::vector<unsigned char> image(const std::vector<ObjectDesc>& objects) {
    phbtest::PhbWriter w(false);
    w.Header(288);
    std::vector<std::size_t> table;
    int n = 0;
    for (const ObjectDesc& o : objects) {
        const std::size_t at = w.Object(o.kind, "o_" + std::to_string(n++), true, 0, 40);
        table.push_back(at);
        std::vector<std::size_t> records;
        for (const ShapeDesc& s : o.shapes) {
            const float p[3] = {s.x, s.y, s.z}, none[3] = {0, 0, 0};
            const std::size_t shape = w.Shape(s.type, "s", s.joint, s.type == 2 ? 52 : 64, p, none);
            w.F32(shape + 40, s.radius);
            // A box has three floats from offset 40, which fill its 52 bytes exactly; a sphere has
            // just the one.
            if (s.type == 2) w.F32(shape + 44, s.radius), w.F32(shape + 48, s.radius);
            records.push_back(shape);
        }
        // Shapes differ in length, so the object lists them through records of a fixed 12 bytes,
        // each beginning with a reference to its shape.
        const std::size_t first = w.Take(12 * records.size());
        for (std::size_t i = 0; i < records.size(); ++i) w.Ref(first + 12 * i, records[i]);
        w.List(at + 24, first, std::uint32_t(records.size()));
    }
    w.Objects(table);
    return w.bytes;
}

// The matrices act on row vectors, so the translation sits in the fourth row.
Matrix44 translation(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}

// "hand" stands at (10, 0, 0) in the world; no other joint exists.
bool handJoint(void* user, const char* joint, Matrix44* world) {
    // Counts before the name is compared, so that a question for an unknown joint counts too.
    ++*static_cast<int*>(user);
    if (std::strcmp(joint, "hand") != 0) return false;
    *world = translation(10.0f, 0.0f, 0.0f);
    return true;
}

TEST(WeaponShapesTest, OverlapSpheresInOrderWithTheirJointsInTheOwnersFrame) {
    // Five entries give three points: the box and the static body's sphere drop out, and the rest
    // keep their order across objects.
    std::vector<unsigned char> bytes = image({
        {2, {{1, "hand", 0.25f, 0, 1, 0}, {2, "hand", 0.5f, 0, 0, 0}, {1, "", 0.75f, 1, 2, 3}}},
        {1, {{1, "hand", 9.0f, 0, 0, 0}}},  // a static body gives no weapon point
        {2, {{1, "elbow", 0.125f, 0, 0, 1}}},
    });
    KC::PhysicsInstance instance(nullptr);
    ASSERT_TRUE(instance.Load(bytes.data(), bytes.size(), nullptr));
    int asked = 0;
    BattleWeaponShape out[16];
    // The owner's frame stands at (4, 0, 0): the hand is 6 along x in it.
    const Matrix44 toOwner = translation(-4.0f, 0.0f, 0.0f);
    // The capacity passed has to match the length of out, as it is the bound on what gets written.
    ASSERT_EQ(readWeaponShapes(instance, &handJoint, &asked, toOwner, out, 16), 3);
    EXPECT_EQ(asked, 2) << "entries without a joint name ask for none";
    const float radii[3] = {0.25f, 0.75f, 0.125f};
    // The hand comes to 10 - 4 = 6. The entry without a joint and the one whose joint "elbow" is
    // not found both keep a node at 0, not at -4: with no joint matrix, toOwner is not applied
    // either.
    const float nodeX[3] = {6.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].bodyKind, 2);
        EXPECT_EQ(out[i].entryKind, 1);
        EXPECT_FALSE(out[i].hasBdca);
        EXPECT_FLOAT_EQ(out[i].radius, radii[i]);
        EXPECT_FLOAT_EQ(out[i].node.row[3].x, nodeX[i]);
        EXPECT_FLOAT_EQ(out[i].node.row[0].x, 1.0f);
    }
    EXPECT_FLOAT_EQ(out[0].local.y, 1.0f);
    EXPECT_FLOAT_EQ(out[1].local.z, 3.0f);
    // With w = 1 the offset transforms as a point and picks up the node's translation; with 0 it
    // would be turned but not moved.
    EXPECT_FLOAT_EQ(out[1].local.w, 1.0f);
    // The point in the owner's frame: the hand's place plus the local offset.
    Vector p;
    out[0].node.transformPoint(p, out[0].local);
    EXPECT_FLOAT_EQ(p.x, 6.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
}

TEST(WeaponShapesTest, AtMostTheCapacityAndNothingFromAnEmptyInstance) {
    std::vector<ShapeDesc> many;
    // Every entry has its own x, so the value 15 in the last slot shows that the first sixteen
    // were kept, in order.
    for (int i = 0; i < 20; ++i) many.push_back({1, "", 0.01f * float(i + 1), float(i), 0, 0});
    std::vector<unsigned char> bytes = image({{2, many}});
    KC::PhysicsInstance instance(nullptr);
    ASSERT_TRUE(instance.Load(bytes.data(), bytes.size(), nullptr));
    BattleWeaponShape out[16];
    const Matrix44 identity = translation(0, 0, 0);
    // No joint callback is needed here, because no entry names a joint.
    ASSERT_EQ(readWeaponShapes(instance, nullptr, nullptr, identity, out, 16), 16);
    EXPECT_FLOAT_EQ(out[15].local.x, 15.0f);
    // An instance that never loaded an image has no objects, which gives a count of 0 and not an
    // error.
    KC::PhysicsInstance empty(nullptr);
    EXPECT_EQ(readWeaponShapes(empty, nullptr, nullptr, identity, out, 16), 0);
}

}  // namespace
}  // namespace vireo::battle::test
