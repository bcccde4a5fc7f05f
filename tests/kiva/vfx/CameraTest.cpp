// The effects cameras: modifiers with their largest-magnitude rule, directly set matrices,
// the orbit camera, the 2-D camera's pixel mapping and the shared projection.
#include <gtest/gtest.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>

#include <cmath>

namespace {

namespace Cam = ::Varn::Kiva::Engine::Vfx::Common::Camera;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace Dirty = ::Varn::Kiva::Engine::Vfx::IVfxObject::CameraDirty;

// Compares absolute differences element by element. The streamed row index tells which row failed,
// since the expectation text names only the member and not the value of r.
void ExpectNear(const Math::Matrix44& a, const Math::Matrix44& b, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(a[r].x, b[r].x, tolerance) << r;
        EXPECT_NEAR(a[r].y, b[r].y, tolerance) << r;
        EXPECT_NEAR(a[r].z, b[r].z, tolerance) << r;
        EXPECT_NEAR(a[r].w, b[r].w, tolerance) << r;
    }
}

// Takes a world point through the view and projection to normalized device coordinates. The view
// result is rebuilt with w = 1 because the projection reads all four components, and the final
// division by c.w completes the mapping. It reads the camera's matrices as they are, so callers
// run Update after changing anything.
Math::Vector Project(Cam::D2Camera& camera, const Math::Vector& p) {
    Math::Vector v, c;
    camera.GetViewMatrix()->transformPoint(v, p);
    camera.GetProjectionMatrix()->transformVector(c, Math::Vector(v.x, v.y, v.z, 1));
    return Math::Vector(c.x / c.w, c.y / c.w, c.z / c.w, 1);
}

TEST(EffectCamera, DefaultsAndTheScreenTransformProjection) {
    Cam::BaseCamera camera;
    EXPECT_EQ(camera.GetDirtyMask(), 0u) << "updated at construction";
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.7777778f);
    EXPECT_EQ(camera.GetWidth(), 1280u);
    EXPECT_EQ(camera.GetEye()->z, 10.0f);
    Math::Matrix44 expected;
    Math::makePerspectiveDepth01(expected, 0.7853982f, 1.7777778f, 1.0f, 1000000.0f);
    ExpectNear(*camera.GetProjectionMatrix(), expected);
    Math::Matrix44 look;
    Math::makeLookAtRH(look, Math::Vector(0, 0, 10, 1), Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 1));
    ExpectNear(*camera.GetViewMatrix(), look);
    // The setter leaves exactly its own bit in the mask, because construction had already brought
    // the mask to zero.
    camera.SetFov(1.0f);
    EXPECT_TRUE(camera.IsDirty());
    EXPECT_EQ(camera.GetDirtyMask(), Dirty::kFov);
}

TEST(EffectCamera, ActiveModifiersTakeTheLargestOffsetPerAxis) {
    // The third argument is the number of modifier slots, here 0 to 3.
    Cam::BaseCamera camera(nullptr, 0, 4);
    // A copy is needed here: GetViewMatrix points into the camera, and the Update below rewrites
    // that matrix.
    const Math::Matrix44 before = *camera.GetViewMatrix();
    camera.SetModifierBits(Cam::CameraModifier::kUnclaimed);
    EXPECT_FALSE(camera.HasActiveModifier());
    camera.GetModifier(0)->offset = Math::Vector(0.5f, -2.0f, 0, 0);
    camera.GetModifier(2)->offset = Math::Vector(-1.0f, 1.0f, 0, 0);
    // Only slots 0 and 2 are released. Slots 1 and 3 keep the disable bit and contribute nothing.
    camera.ClearModifierBits(Cam::CameraModifier::kUnclaimed, 0);
    camera.ClearModifierBits(Cam::CameraModifier::kUnclaimed, 2);
    EXPECT_TRUE(camera.HasActiveModifier());
    camera.Update();
    const Math::Matrix44& after = *camera.GetViewMatrix();
    // Each axis is chosen separately by magnitude and keeps its sign: x takes -1 from slot 2 over
    // 0.5, y takes -2 from slot 0 over 1. Adding the offsets would give -0.5 and -1 instead.
    EXPECT_FLOAT_EQ(after[3].x - before[3].x, -1.0f);
    EXPECT_FLOAT_EQ(after[3].y - before[3].y, -2.0f);
    EXPECT_FLOAT_EQ(after[3].z - before[3].z, 0.0f);
    for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(after[r].x, before[r].x) << "roll 0 turns nothing";
    ExpectNear(*camera.GetProjectionMatrix(), *camera.GetBaseProjectionMatrix());
    // Modifiers change only the final matrices; the base view stays as it was, so offsets cannot
    // pile up from frame to frame.
    ExpectNear(*camera.GetBaseViewMatrix(), before);
}

TEST(EffectCamera, RollAndFieldOfViewOfTheLargestModifier) {
    Cam::BaseCamera camera(nullptr, 0, 2);
    camera.GetModifier(0)->roll = 0.1f;
    camera.GetModifier(1)->roll = -0.5f;
    camera.GetModifier(1)->fov = 1.0f;
    // Without an index the call reaches all slots, so both modifiers count in the Update below.
    camera.ClearModifierBits(0xFF);
    camera.Update();
    Math::Matrix44 roll, expected;
    // Roll follows the same magnitude rule, so -0.5 wins over 0.1 with its sign kept.
    roll.makeRotationZ(-0.5f);
    roll.multiply(expected, *camera.GetBaseViewMatrix());
    ExpectNear(*camera.GetViewMatrix(), expected);
    // The vertical scale is 1 / tan(fov / 2). With fov 1.0 that is about 1.8305, and dividing by
    // the aspect gives about 1.0297 for x.
    const float c = 1.0f / std::tan(0.5f);
    EXPECT_NEAR((*camera.GetProjectionMatrix())[1].y, c, 1e-5f);
    EXPECT_NEAR((*camera.GetProjectionMatrix())[0].x, c / 1.7777778f, 1e-5f) << "the aspect stays";
}

TEST(EffectCamera, ModifierAccessSkipsLockedAndOutOfRangeSlots) {
    Cam::BaseCamera camera(nullptr, 0, 16);
    EXPECT_EQ(camera.GetModifier(200), nullptr);
    EXPECT_EQ(camera.GetModifier(16), nullptr);
    EXPECT_NE(camera.GetModifier(15), nullptr);
    camera.LockModifier(3);
    // The call without an index passes over locked slots, so slot 3 keeps its mask of 0 while slot
    // 4 gets the bit.
    camera.SetModifierBits(Cam::CameraModifier::kUnclaimed);
    EXPECT_EQ(camera.GetModifier(3)->disableMask, 0);
    EXPECT_EQ(camera.GetModifier(4)->disableMask, Cam::CameraModifier::kUnclaimed);
    EXPECT_TRUE(camera.HasActiveModifier()) << "the locked one stayed active";
    camera.UnlockModifier(3);
    camera.SetModifierBits(Cam::CameraModifier::kUnclaimed, 3);
    EXPECT_FALSE(camera.HasActiveModifier());
    // A camera built without modifiers has no slot 0 either, so callers have to check the pointer.
    Cam::BaseCamera none;
    EXPECT_EQ(none.GetModifier(0), nullptr);
}

TEST(EffectCamera, DirectlySetViewSurvivesTheFramesEyeChange) {
    Cam::BaseCamera camera;
    Math::Matrix44 set;
    set.setIdentity();
    set[3] = Math::Vector(1, 2, 3, 1);
    // A matrix set directly wins over the eye for one Update only.
    camera.SetViewMatrix(set);
    camera.SetEye(Math::Vector(5, 5, 5, 1));
    camera.Update();
    ExpectNear(*camera.GetViewMatrix(), set);
    // The same eye is set again, and this time the Update builds the view from it. Looking from
    // (5, 5, 5) at the origin gives an x translation of 0, no longer the 1 that was set.
    camera.SetEye(Math::Vector(5, 5, 5, 1));
    camera.Update();
    EXPECT_NE((*camera.GetViewMatrix())[3].x, 1.0f) << "rebuilt after the next Update";
}

TEST(EffectCamera, ShareAndCopyKeepOwnershipApart) {
    Cam::BaseCamera first(nullptr, 7, 16);
    {
        Cam::BaseCamera second(nullptr, 8, 0);
        second.ShareModifiers(first);
        EXPECT_EQ(second.GetModifier(5), first.GetModifier(5));
        second.ownerWord = 0x1234;
        second.ownerByte = 9;
        second.SetFov(0.5f);
        second.SetEye(Math::Vector(1, 2, 3, 1));
        // The copy is taken while the second camera still has unapplied changes. The first
        // receives the owner fields, fov and eye but keeps its own id, and is not dirty
        // afterwards.
        first.CopyFrom(second);
    }  // the second camera does not free the shared modifiers
    EXPECT_EQ(first.GetCameraId(), 7u);
    EXPECT_EQ(first.ownerWord, 0x1234);
    EXPECT_EQ(first.ownerByte, 9);
    EXPECT_FLOAT_EQ(first.GetFov(), 0.5f);
    EXPECT_EQ(first.GetEye()->y, 2.0f);
    EXPECT_FALSE(first.IsDirty());
    ASSERT_NE(first.GetModifier(5), nullptr);
    // The back pointer still names the camera that allocated the modifiers, even after another one
    // shared them.
    EXPECT_EQ(first.GetModifier(5)->camera, &first);
}

TEST(EffectCamera, SphereCameraOrbitsItsTarget) {
    Cam::SphereCamera camera;
    camera.SetTarget(Math::Vector(1, 2, 3, 1));
    camera.SetDistance(4.0f);
    // At 90 degrees the eye stands straight above the target: y = 2 + 4 = 6, with x and z equal to
    // the target's. No Update is needed before GetEye shows it.
    camera.SetElevation(90.0f);
    const Math::Vector* eye = camera.GetEye();
    EXPECT_NEAR(eye->x, 1.0f, 1e-5f);
    EXPECT_NEAR(eye->y, 6.0f, 1e-5f);
    EXPECT_NEAR(eye->z, 3.0f, 1e-5f);
    camera.SetElevation(0.0f);
    // Back at elevation 0, an azimuth of 90 degrees points the distance along x: 1 + 4 = 5, while
    // z stays at 3.
    camera.SetAzimuth(90.0f);
    EXPECT_NEAR(camera.GetEye()->x, 5.0f, 1e-5f);
    EXPECT_NEAR(camera.GetEye()->z, 3.0f, 1e-5f);
}

TEST(EffectCamera, TwoDimensionalCameraMapsOneUnitToOnePixel) {
    Cam::D2Camera camera;
    camera.Update();
    // The point at half of 1280 by 720 has to land on the corner (1, 1) of the normalized range.
    const Math::Vector corner = Project(camera, Math::Vector(640, 360, 0, 1));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    const Math::Vector one = Project(camera, Math::Vector(1, 0, 0, 1));
    EXPECT_NEAR(one.x * 640.0f, 1.0f, 1e-4f) << "one unit, one pixel of the half width";
    // The offset is in pixels: 64 of the 640 in half the width moves the origin by 0.1.
    camera.SetScreenOffset(64, 0);
    camera.Update();
    EXPECT_NEAR(Project(camera, Math::Vector(0, 0, 0, 1)).x, 0.1f, 1e-5f) << "the origin moves by the offset";
    EXPECT_EQ(camera.GetUp()->w, 0.0f);
    EXPECT_EQ(camera.GetCameraId(), 1u);
    EXPECT_EQ(camera.GetScreenItem(), nullptr);
}

}  // namespace
