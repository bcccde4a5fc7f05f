/*
 * Drives a rigid body through its setters and checks what arrives in its raw record, in the
 * records of its shapes and in the calls sent to the debug renderer. The fixture creates one body
 * from the world before each test and deletes it before the world is torn down. Tests plant values
 * such as resting straight into the record, then call a setter and see whether it reset them.
 * Shapes hang off the body in a chain of record indices, so body-wide setters are checked on each
 * attached shape. The rotation helpers are also compared with double-precision references, without
 * a body.
 */
#include "PhyTestSupport.h"

#include <cmath>
#include <limits>

#include <Kiva/Engine/Kinet/RigidDynamics/RotationMath.h>

namespace phytest {
namespace {

class RigidBodyTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        body = world->CreateRigidBody();
        // A fatal failure in SetUp skips the test body, so no test runs with a null body; TearDown
        // still runs, and deleting null does nothing.
        ASSERT_NE(body, nullptr);
    }
    void TearDown() override {
        delete body;
        WorldTest::TearDown();
    }
    const RD::BodyData& Data() { return *body->GetData(); }
    RD::RigidBody* body = nullptr;
};

TEST_F(RigidBodyTest, ANewBodyHasItsRecordAtCreationValues) {
    const RD::BodyData& d = Data();
    EXPECT_EQ(d.flags, 0x3400);
    EXPECT_FLOAT_EQ(d.tolerance, 0.05f);
    EXPECT_EQ(d.resting, 0);
    EXPECT_EQ(d.firstShape, -1);
    EXPECT_EQ(d.body, body);
    EXPECT_FLOAT_EQ(d.position.w, 1.0f);
    EXPECT_FLOAT_EQ(d.orientation.w, 1.0f);
    EXPECT_TRUE(body->IsActive());
    EXPECT_EQ(body->GetFlagsByte() & 0x0C, 0x0C);
    EXPECT_EQ(body->Callback().kind, 0);
    EXPECT_EQ(world->GetRigidBodyCount(), 1);
}

TEST_F(RigidBodyTest, SetPositionClampsEachCoordinateAndClearsResting) {
    body->GetData()->resting = 12;
    // x and y are limited to 1e8 in size with their sign kept, z is in range and stays, and the
    // given w of 7 is replaced by 1.
    body->SetPosition(Vector(2e8f, -3e8f, 5, 7));
    const RD::BodyData& d = Data();
    EXPECT_FLOAT_EQ(d.position.x, 1e8f);
    EXPECT_FLOAT_EQ(d.position.y, -1e8f);
    EXPECT_FLOAT_EQ(d.position.z, 5);
    EXPECT_FLOAT_EQ(d.position.w, 1);
    EXPECT_EQ(d.resting, 0);
    body->GetData()->resting = 3;
    body->SetOrientation(Vector(0, 0, 0, 1));
    EXPECT_EQ(Data().resting, 0);
}

TEST_F(RigidBodyTest, SettersReachEveryShapeRecord) {
    RD::Shape* a = body->AddBoxShape(Vector(1, 1, 1, 0));
    RD::Shape* b = body->AddSphereShape(1);
    int tag = 0;
    body->SetUserData(&tag);
    body->SetShapeUserValue(-1);
    const struct {
        std::uint8_t given, stored;
    } groups[] = {{37, 5}, {31, 31}, {0, 0}, {255, 31}};
    for (const auto& g : groups) {
        // The body's setter keeps the low five bits instead of clamping: 37 is 32 + 5 and becomes
        // 5, where a clamp would give 31. The shape's own setter, tested at the end, does no such
        // masking.
        body->SetCollisionGroup(g.given);
        EXPECT_EQ(a->GetCollisionGroup(), g.stored) << int(g.given);
        EXPECT_EQ(b->GetCollisionGroup(), g.stored);
    }
    for (RD::Shape* s : {a, b}) {
        EXPECT_EQ(s->GetShapeData()->userData, &tag);
        EXPECT_EQ(s->GetShapeData()->userValue, -1);
    }
    body->SetOverlapOnly(true);
    body->SetQueryExempt(true);
    body->SetPairFlag(true);
    EXPECT_TRUE(body->IsOverlapOnly());
    // The three setters together fill the low three bits on top of the 0x18 a shape starts with;
    // switching them off must leave 0x18 intact.
    EXPECT_EQ(a->GetShapeData()->flags, 0x18 | 0x07);
    body->SetOverlapOnly(false);
    body->SetQueryExempt(false);
    body->SetPairFlag(false);
    EXPECT_EQ(b->GetShapeData()->flags, 0x18);
    body->SetFlag0100(true);
    body->SetBothSidesReport(true);
    EXPECT_EQ(Data().flags, 0x3400 | 0x0100 | 0x0200);
    EXPECT_TRUE(body->IsBothSidesReport());
    // Shape::SetCollisionGroup keeps the value as given.
    a->SetCollisionGroup(40);
    EXPECT_EQ(a->GetCollisionGroup(), 40);
}

TEST_F(RigidBodyTest, UserDataOnABodyWithoutShapesStaysInTheBody) {
    int tag = 0;
    body->SetUserData(&tag);
    EXPECT_EQ(body->GetUserData(), &tag);
}

TEST_F(RigidBodyTest, SetActiveSwitchesShapesAndRemembersThePreviousState) {
    RD::Shape* a = body->AddBoxShape(Vector(1, 1, 1, 0));
    body->GetData()->resting = 9;
    body->SetActive(true);  // already on: nothing changes
    EXPECT_EQ(Data().resting, 9);
    EXPECT_TRUE(body->GetFlagsByte() & 0x04);
    body->SetActive(false);
    EXPECT_FALSE(body->IsActive());
    EXPECT_EQ(a->GetShapeData()->flags & 0x10, 0);
    // Bit 0x04 holds the state before the latest SetActive call, not the current one. It is set
    // after on-to-off and clear after off-to-on, so the current state has to be read from
    // IsActive.
    EXPECT_TRUE(body->GetFlagsByte() & 0x04);  // it was on before this call
    RD::Shape* late = body->AddSphereShape(1);
    EXPECT_EQ(late->GetShapeData()->flags & 0x10, 0);  // joins inactive
    body->SetActive(true);
    EXPECT_FALSE(body->GetFlagsByte() & 0x04);
    EXPECT_EQ(Data().resting, 0);
    EXPECT_EQ(a->GetShapeData()->flags & 0x10, 0x10);
    EXPECT_EQ(late->GetShapeData()->flags & 0x10, 0x10);
}

// New shapes are put at the head, so adding a, b, c gives the chain c, b, a. The links are record
// indices with -1 as the end, and the body's and shapes' object pointers must stay in step with
// them, which is why both are checked.
TEST_F(RigidBodyTest, ShapeChainsFollowAddAndRemove) {
    RD::Shape* a = body->AddBoxShape(Vector(1, 1, 1, 0));
    RD::Shape* b = body->AddSphereShape(1);
    RD::Shape* c = body->AddCapsuleShape(1, 2);
    EXPECT_EQ(body->GetFirstShape(), c);
    EXPECT_EQ(Data().firstShape, c->GetRecordIndex());
    EXPECT_EQ(c->GetShapeData()->next, b->GetRecordIndex());
    EXPECT_EQ(b->GetShapeData()->previous, c->GetRecordIndex());
    EXPECT_EQ(a->GetShapeData()->next, -1);
    EXPECT_EQ(c->GetShapeData()->owner, std::uint32_t(body->GetDataIndex()));

    body->RemoveShape(c);  // the head: its next becomes the first
    EXPECT_EQ(Data().firstShape, b->GetRecordIndex());
    EXPECT_EQ(b->GetShapeData()->previous, -1);
    EXPECT_EQ(body->GetFirstShape(), b);
    body->RemoveShape(a);  // the tail
    EXPECT_EQ(b->GetShapeData()->next, -1);
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_EQ(Core().ShapeCount(), 1);
}

TEST_F(RigidBodyTest, RemovingAnotherBodysShapeStopsTheProgram) {
    RD::RigidBody* other = world->CreateRigidBody();
    RD::Shape* s = other->AddBoxShape(Vector(1, 1, 1, 0));
    // The death test runs the call in a child process, so in this process the shape is still
    // attached and the other body can be deleted normally.
    EXPECT_DEATH(body->RemoveShape(s), "not this body's");
    delete other;
}

TEST_F(RigidBodyTest, AShapeWhoseAllocationFailsIsNullAndLinksNothing) {
    allocator.refuse = true;
    EXPECT_EQ(body->AddBoxShape(Vector(1, 1, 1, 0)), nullptr);
    allocator.refuse = false;
    EXPECT_EQ(body->GetFirstShape(), nullptr);
    EXPECT_EQ(Data().firstShape, -1);
    EXPECT_EQ(Core().ShapeCount(), 0);
}

TEST(RigidBodyRotation, PolynomialSineAndCosineFollowTheLibrary) {
    // The range covers a little over three turns each way, so the reduction to one turn is tested
    // for both signs.
    for (float a = -20.0f; a <= 20.0f; a += 0.037f) {
        float s, c;
        RD::Detail::SinCos(a, s, c);
        ASSERT_NEAR(s, std::sin(double(a)), 2e-6) << a;
        ASSERT_NEAR(c, std::cos(double(a)), 2e-6) << a;
    }
    // Angles from resource data may be anything: no finite answer, and no undefined conversion.
    for (float a : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f}) {
        float s = 0, c = 0;
        RD::Detail::SinCos(a, s, c);
        // -1e30 is finite, so no value is checked for it; the call itself is the test, since
        // converting a float too large for an integer type is undefined in C++.
        if (!std::isfinite(a)) {
            EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << a;
        }
    }
}

TEST(RigidBodyRotation, EulerRowsMatchADoublePrecisionReference) {
    const float angles[][3] = {{0.3f, 0.2f, 0.1f}, {-1.2f, 0.7f, 2.9f}, {3.0f, -1.5f, -0.4f}, {0, 0, 0}, {1.57f, 0, -1.57f}};
    for (const auto& a : angles) {
        const Matrix44 m = RD::Detail::EulerRows(Vector(a[0], a[1], a[2], 0));
        const double cx = std::cos(double(a[0])), sx = std::sin(double(a[0])), cy = std::cos(double(a[1])),
                     sy = std::sin(double(a[1])), cz = std::cos(double(a[2])), sz = std::sin(double(a[2]));
        // The reference turns about x first, then y, then z, for row vectors multiplied from the
        // left.
        const double ref[3][3] = {{cy * cz, cy * sz, -sy},
                                  {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                                  {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], ref[r][c], 1e-5) << r << c;
    }
}

TEST_F(RigidBodyTest, RotationAnglesInvertEulerAngles) {
    // The middle angles stay within a quarter turn of zero, where the angles are unique. At
    // exactly a quarter turn x and z act about the same axis and could not be told apart.
    const float cases[][3] = {{0.3f, 0.2f, 0.1f}, {-0.9f, 1.2f, -2.5f}, {1.4f, -0.3f, 3.0f}};
    for (const auto& a : cases) {
        body->SetRotationEuler(Vector(a[0], a[1], a[2], 0));
        const Vector back = body->GetRotationAngles();
        EXPECT_NEAR(back.x, a[0], 1e-5);
        EXPECT_NEAR(back.y, a[1], 1e-5);
        EXPECT_NEAR(back.z, a[2], 1e-5);
        EXPECT_EQ(back.w, 0.0f);
    }
}

TEST_F(RigidBodyTest, MatrixOfAQuaternionIsItsRotationAndRowsGiveTheQuaternionBack) {
    // A quarter turn about +Y: +Z goes to +X in row-vector form.
    const float h = std::sqrt(0.5f);
    body->SetOrientation(Vector(0, h, 0, h));
    body->SetPosition(Vector(1, 2, 3, 0));
    const Matrix44 m = body->GetMatrix();
    Vector z;
    m.transformDirection(z, Vector(0, 0, 1, 0));
    EXPECT_NEAR(z.x, 1, 1e-6);
    EXPECT_NEAR(z.z, 0, 1e-6);
    EXPECT_FLOAT_EQ(m[3].x, 1);
    EXPECT_FLOAT_EQ(m[3].z, 3);
    // Every branch of the rows-to-quaternion conversion.
    const Vector quats[] = {Vector(0, 0, 0, 1), Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0),
                            Vector(0.5f, 0.5f, 0.5f, 0.5f), Vector(0.7f, 0.1f, -0.1f, 0.7f)};
    for (Vector q : quats) {
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = Vector(q.x / n, q.y / n, q.z / n, q.w / n);
        body->SetRotationMatrix(RD::Detail::RowsFromQuaternion(q));
        const Vector back = body->GetOrientation();
        // q and -q describe the same rotation, so the result is flipped to the side of q before
        // comparing.
        const float sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x * sign, q.x, 1e-5);
        EXPECT_NEAR(back.y * sign, q.y, 1e-5);
        EXPECT_NEAR(back.z * sign, q.z, 1e-5);
        EXPECT_NEAR(back.w * sign, q.w, 1e-5);
    }
}

TEST_F(RigidBodyTest, DebugDrawPicksTheGroupColourAndAlpha) {
    RecordingRenderer renderer;
    body->DebugDraw(~0u);  // no renderer: nothing
    K::SetDebugRenderer(&renderer);
    RD::Shape* box = body->AddBoxShape(Vector(1, 2, 3, 0));
    body->SetCollisionGroup(3);
    body->DebugDraw(~0u);
    ASSERT_EQ(renderer.calls.size(), 2u);
    // The colour call comes before the shapes: red for group 3, with alpha 0.8, which drops to 0.4
    // once the body is overlap-only.
    EXPECT_EQ(renderer.calls[0].values, (std::vector<float>{1, 0, 0, 0.8f}));
    EXPECT_EQ(renderer.calls[1].what, "box");
    EXPECT_FLOAT_EQ(renderer.calls[1].values[17], 2.0f);

    renderer.calls.clear();
    body->SetOverlapOnly(true);
    body->DebugDraw(~0u & ~(1u << 3));  // colour set, the shape's group is masked out
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_FLOAT_EQ(renderer.calls[0].values[3], 0.4f);

    renderer.calls.clear();
    body->SetOverlapOnly(false);
    body->GetData()->resting = 8;
    world->SetDebugFlag(4, true);
    body->DebugDraw(0);
    // With debug flag 4 on, a resting value of 8 darkens the red to a quarter. The mask of 0 hides
    // the shapes but not the colour call.
    EXPECT_EQ(renderer.calls[0].values, (std::vector<float>{0.25f, 0, 0, 0.8f}));

    renderer.calls.clear();
    body->RemoveShape(box);
    body->GetData()->resting = 0;
    body->DebugDraw(~0u);
    // Without a shape there is no group to take a colour from, and the body falls back to white.
    EXPECT_EQ(renderer.calls[0].values, (std::vector<float>{1, 1, 1, 0.8f}));
    renderer.calls.clear();
    body->SetActive(false);
    body->DebugDraw(~0u);
    EXPECT_TRUE(renderer.calls.empty());
}

}  // namespace
}  // namespace phytest
