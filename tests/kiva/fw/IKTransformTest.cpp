/*
 * Checks the scale, rotation and translation transform of the IK code against the engine's
 * matrices, and the timed blend between two vectors. Two fixed transforms with unrelated angles
 * feed the composition tests, so a swapped order or a missed inverse shows up as a numeric
 * difference. The blend test steps one object through its whole duration, and its expected values
 * depend on the order of those steps.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKTransform.h>

#include <cmath>

#include "../common/MathTestSupport.h"

namespace {

namespace IK = ::Varn::Kiva::Engine::Fw::SceneObject::IK;
namespace M = ::Varn::Kiva::Engine::Math;

// The scale is uniform on purpose of the tests: unequal scales under a rotated child would bring
// shear, which a scale, a rotation and a translation can't hold.
IK::IKTransform Make(float s, M::Quaternion q, M::Vector t) {
    IK::IKTransform x;
    x.scale = M::Vector(s, s, s, 1.0f);
    x.rotation = q;
    x.translation = t;
    return x;
}

const IK::IKTransform kParent = Make(2.0f, M::Quaternion::fromEuler(0.3f, -0.7f, 1.1f), M::Vector(1, -2, 3, 1));
const IK::IKTransform kChild = Make(0.5f, M::Quaternion::fromEuler(-1.2f, 0.4f, 0.2f), M::Vector(0.5f, 4, -1, 1));

TEST(IKTransform, ComposeWithInverseIsTheIdentity) {
    for (const IK::IKTransform& t : {kParent, kChild}) {
        const IK::IKTransform id = IK::IKTransform::Compose(t, t.Inverse());
        mathtest::expectNear(M::Vector(1, 1, 1, 1), id.scale);
        mathtest::expectNear(M::Vector(0, 0, 0, 1), id.translation);
        // q and -q are the same turn.
        const float sign = id.rotation.w < 0 ? -1.0f : 1.0f;
        mathtest::expectNear(M::Quaternion(0, 0, 0, 1),
                             M::Quaternion(sign * id.rotation.x, sign * id.rotation.y, sign * id.rotation.z,
                                           sign * id.rotation.w));
    }
}

TEST(IKTransform, ComposeMatchesTheMatrixProductAndPointMapping) {
    const IK::IKTransform both = IK::IKTransform::Compose(kParent, kChild);
    M::Matrix44 product;
    kParent.ToMatrix().multiply(product, kChild.ToMatrix());  // the child's matrix applies first
    mathtest::expectNear(product, both.ToMatrix(), 1e-4f);

    const M::Vector p(0.25f, -3, 2, 1);
    M::Vector viaMatrix;
    both.ToMatrix().transformPoint(viaMatrix, p);
    const M::Vector viaTransform = kParent.TransformPoint(kChild.TransformPoint(p));
    mathtest::expectNear(M::Vector(viaMatrix.x, viaMatrix.y, viaMatrix.z, 1), viaTransform, 1e-4f);
    // The input w of 5 must come out as 0, and the length stays 1 although kParent scales by 2:
    // only the rotation applies.
    const M::Vector turned = kParent.RotateVector(M::Vector(1, 0, 0, 5));
    EXPECT_EQ(0.0f, turned.w);
    EXPECT_NEAR(1.0f, std::sqrt(turned.x * turned.x + turned.y * turned.y + turned.z * turned.z), 1e-5f);
}

TEST(IKTransform, FromMatrixTakesScaleRotationAndTranslationApart) {
    IK::IKTransform t = kParent;
    // Three different scales reveal axes that get swapped. The rotation is compared through the
    // matrix, since its quaternion may come back negated.
    t.scale = M::Vector(2, 3, 0.5f, 1);
    const IK::IKTransform back = IK::IKTransform::FromMatrix(t.ToMatrix());
    mathtest::expectNear(t.scale, back.scale);
    mathtest::expectNear(t.translation, back.translation);
    mathtest::expectNear(t.ToMatrix(), back.ToMatrix(), 1e-4f);
}

TEST(IKBlend, MovesLinearlyAndLandsOnTheGoal) {
    IK::IKBlend b;
    b.Set(M::Vector(0, 0, 0, 7), M::Vector(2, 4, -8, 7), 0.5f);
    EXPECT_TRUE(b.Running());
    mathtest::expectNear(M::Vector(0, 0, 0, 7), b.current);
    b.Advance(0.25f);
    mathtest::expectNear(M::Vector(1, 2, -4, 7), b.current);
    // At 0.375 of 0.5 seconds the fraction is 0.75, so x is 0 + 0.75 * 4 = 3 and z is 0.75 * -8 =
    // -6.
    b.goal = M::Vector(4, 4, -8, 7);  // a moving goal: current keeps interpolating from the start
    b.Advance(0.125f);
    mathtest::expectNear(M::Vector(3, 3, -6, 7), b.current);
    b.Advance(0.125f);
    mathtest::expectNear(M::Vector(4, 4, -8, 7), b.current);
    EXPECT_FALSE(b.Running());
    EXPECT_EQ(0.0f, b.elapsed);

    IK::IKBlend now;
    // With a zero duration, the first Advance lands on the goal even with a zero step.
    now.Set(M::Vector(1, 1, 1, 1), M::Vector(5, 6, 7, 9), 0.0f);
    now.Advance(0.0f);
    mathtest::expectNear(M::Vector(5, 6, 7, 1), now.current);  // w is kept when the time is up
}

}  // namespace
