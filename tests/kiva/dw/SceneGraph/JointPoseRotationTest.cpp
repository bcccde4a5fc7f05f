// A joint pose's local rotation as its readers (the debug windows, the joint users) take it.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = ::Varn::Kiva::Engine::Math;

constexpr float kHalfPi = 1.5707964f;

// The angles of q in degrees, through its matrix.
Math::Vector Degrees(const Math::Quaternion& q) {
    // Going through a matrix gives q and -q, which are the same rotation, the same angles. The
    // factor 57.295776 is 180 / pi.
    Math::Matrix44 m;
    Math::Matrix44::makeRotationQuaternion(m, q);
    Math::Vector e;
    m.toEuler(e);
    return Math::Vector(e.x * 57.295776f, e.y * 57.295776f, e.z * 57.295776f, 0.0f);
}

// All three cases carry the same quarter-turn pre-rotation about z and the same override about x,
// so the expected angles show which input was used. In the Euler case 0.5 rad * 57.295776 =
// 28.647888 degrees about y, with no trace of the z turn.
TEST(JointPoseRotation, TheFormAndTheOverrideChooseTheRotation) {
    const Math::Quaternion quarterX = Math::Quaternion::fromEuler(kHalfPi, 0.0f, 0.0f);
    struct Case {
        const char* name;
        std::uint8_t override;
        std::uint32_t flags;
        // The flags decide how rotation is read: as quaternion components x, y, z, w, or as Euler
        // angles in radians with w unused.
        Math::Vector rotation, orientation;
        Math::Vector degrees;
    } cases[] = {
        {"quaternion form: the pre-rotation before an identity", 0, SG::kPoseQuaternion, {0, 0, 0, 1},
         {0, 0, kHalfPi, 0}, {0, 0, 90, 0}},
        {"Euler form: the stored angles, the pre-rotation unread", 0, 0, {0, 0.5f, 0, 0}, {0, 0, kHalfPi, 0},
         {0, 28.647888f, 0, 0}},
        {"override: its rotation, whatever the form", 1, SG::kPoseQuaternion, {0, 0, 0, 1}, {0, 0, kHalfPi, 0},
         {90, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SG::JointPose pose;
        pose.override = c.override;
        pose.flags = c.flags;
        pose.rotation = c.rotation;
        pose.orientation = c.orientation;
        pose.overrideRotation = quarterX;
        // Filled with a value no rotation has, so a component left unwritten would show up in the
        // angles.
        Math::Quaternion out(9, 9, 9, 9);
        Math::Quaternion& back = pose.getLocalRotation(out);
        EXPECT_EQ(&out, &back);
        const Math::Vector d = Degrees(out);
        EXPECT_NEAR(c.degrees.x, d.x, 1e-3f);
        EXPECT_NEAR(c.degrees.y, d.y, 1e-3f);
        EXPECT_NEAR(c.degrees.z, d.z, 1e-3f);
    }
}

// The pre-rotation is on the left, as the skeleton's own rotation has it; the controllers'
// offsets are not part of the local rotation.
TEST(JointPoseRotation, ThePreRotationComesFirstAndOffsetsStayOut) {
    SG::JointPose pose;
    pose.flags = SG::kPoseQuaternion;
    pose.orientation = {0, 0, kHalfPi, 0};
    const Math::Quaternion stored = Math::Quaternion::fromEuler(kHalfPi, 0.0f, 0.0f);
    pose.rotation = {stored.x, stored.y, stored.z, stored.w};
    Math::Quaternion local;
    pose.getLocalRotation(local);
    const Math::Quaternion engine = SG::Skeleton::GetRotation(pose);
    // The order is visible because quarter turns about x and z do not commute: both products have
    // components of magnitude 0.5, but y changes sign. The summed difference is therefore about
    // 1.0, well above the 0.1 asked for below.
    const Math::Quaternion reversed = stored.multiply(Math::Quaternion::fromEuler(0.0f, 0.0f, kHalfPi));
    EXPECT_NEAR(engine.x, local.x, 1e-6f);
    EXPECT_NEAR(engine.y, local.y, 1e-6f);
    EXPECT_NEAR(engine.z, local.z, 1e-6f);
    EXPECT_NEAR(engine.w, local.w, 1e-6f);
    EXPECT_GT(std::fabs(reversed.x - local.x) + std::fabs(reversed.y - local.y) + std::fabs(reversed.z - local.z),
              0.1f);
    // Set after the comparison with Skeleton::GetRotation, so it bears on the second read alone.
    // Exact equality is right here, since the same inputs must repeat the same arithmetic.
    pose.rotationOffset = {0.4f, 0, 0, 0};
    Math::Quaternion withOffset;
    pose.getLocalRotation(withOffset);
    EXPECT_EQ(local.x, withOffset.x);
    EXPECT_EQ(local.w, withOffset.w);
}

}  // namespace
