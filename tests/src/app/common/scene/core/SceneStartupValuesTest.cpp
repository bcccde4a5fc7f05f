// The scene's start state: the null callback and the null element, the shared forms by kind
// (also as the push-out tests them), and the move control's angle defaults.
#include "../SceneFixture.h"

#include <app/common/scene/object/SceneObjectForm.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>

#include <cstring>

namespace vireo::scene::test {
namespace {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

std::uint32_t bitsOf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}

}  // namespace

TEST(SceneStartupValues, TheNullCallbackWasMadeWithoutASceneAndStaysUnregistered) {
    EXPECT_EQ(-1, nullSceneCallback().id());
    EXPECT_EQ(&nullSceneCallback(), &nullSceneCallback());
    EXPECT_EQ(0, nullSceneCallback().invoke(1, 2, 3, SceneValue16{}, SceneValue16{}));
}

class SceneStartupValuesWithScene : public SceneTest {};

TEST_F(SceneStartupValuesWithScene, ALaterSceneDoesNotListTheNullCallback) {
    EXPECT_EQ(0, scene_->callbackCount());
    EXPECT_EQ(nullptr, scene_->findCallback(nullSceneCallback().id()));
    EXPECT_EQ(-1, nullSceneCallback().id());
}

TEST_F(SceneStartupValuesWithScene, AnUnknownElementHandleAnswersTheNullElementOfKindMinusOne) {
    const std::int32_t owner = scene_->createObject(kSceneObjectActor);
    const std::int32_t element = scene_->createElement(kSceneElementCallback, owner);
    ASSERT_NE(-1, element);
    EXPECT_EQ(scene_->findElement(element), &scene_->elementOrNull(element));
    for (std::int32_t unknown : {-1, 0x7fff0000, element + 0x10000}) {
        SCOPED_TRACE(unknown);
        SceneElement& found = scene_->elementOrNull(unknown);
        EXPECT_EQ(&nullSceneElement(), &found);
        EXPECT_EQ(kSceneElementNone, found.type());
        EXPECT_EQ(-1, found.handle());
        EXPECT_EQ(-1, found.ownerHandle());
        EXPECT_EQ(nullptr, found.ownerNext());
        EXPECT_EQ(nullptr, found.asCallback());
    }
}

TEST(SceneStartupValues, FormKindsTwoAndFourAreTheBoxAndTheRay) {
    const Vector size(1.0f, 1.0f, 1.0f, 1.0f);
    const Matrix44 m = at(0, 0, 0);
    // A corner point lies in the box only; the point form holds nothing but its centre.
    const Vector corner(0.9f, 0.9f, 0.9f, 1.0f);
    EXPECT_TRUE(formForKind(kFormBox).contains(corner, m, size));
    EXPECT_FALSE(formForKind(kFormSphere).contains(corner, m, size));
    EXPECT_FALSE(formForKind(kFormPoint).contains(corner, m, size));
    EXPECT_EQ(2, kFormBox);
    EXPECT_EQ(4, kFormRay);
    // The ray form is what the push-out's kind 4 reaches: a sphere across the ray touches it.
    Vector contact;
    const Vector ray(0.0f, 0.0f, 4.0f, 1.0f);
    EXPECT_EQ(1, Scene::testFormByCode(kFormSphere, &contact, at(0, 0, 2), Vector(0.5f, 0.5f, 0.5f, 1), kFormRay,
                                       at(0, 0, 0), ray));
    EXPECT_EQ(0, Scene::testFormByCode(kFormSphere, &contact, at(3, 0, 2), Vector(0.5f, 0.5f, 0.5f, 1), kFormRay,
                                       at(0, 0, 0), ray));
}

// The push-out takes its contacts from the shared forms: every pair of kinds is answered,
// as the forms answer it, and codes outside 0-4 touch nothing.
TEST(SceneStartupValues, ThePushOutTestsEveryFormPairThroughTheSharedForms) {
    const Vector size(1.0f, 1.0f, 1.0f, 1.0f);
    for (std::int32_t a = 0; a < kFormKindCount; ++a)
        for (std::int32_t b = 0; b < kFormKindCount; ++b) {
            SCOPED_TRACE(::testing::Message() << a << " " << b);
            const Matrix44 ma = at(0.2f, 0.0f, 0.0f), mb = at(0.0f, 0.0f, 0.0f);
            Vector pA, nA, pB, nB, contact;
            const bool hit = formForKind(a).overlap(pA, nA, pB, nB, ma, size, b, mb, size);
            EXPECT_EQ(hit ? 1 : 0, Scene::testFormByCode(a, &contact, ma, size, b, mb, size));
            if (hit) {
                EXPECT_EQ(pA.x, contact.x);
                EXPECT_EQ(pA.y, contact.y);
                EXPECT_EQ(pA.z, contact.z);
            }
        }
    Vector contact;
    const Matrix44 m = at(0, 0, 0);
    EXPECT_EQ(0, Scene::testFormByCode(5, &contact, m, size, kFormSphere, m, size));
    EXPECT_EQ(0, Scene::testFormByCode(kFormSphere, &contact, m, size, -1, m, size));
    // Boxes are real forms now, no longer answered "no contact".
    EXPECT_EQ(1, Scene::testFormByCode(kFormBox, &contact, at(1.5f, 0, 0), size, kFormBox, m, size));
}

TEST(SceneStartupValues, MoveControlAngleDefaultsAreSinglePrecisionPiMultiples) {
    const float pi = 3.1415927f;
    struct Case {
        const char* what;
        float value;
        double factor;
        std::uint32_t bits;
    };
    SceneObjectMoveControl move;
    const Case cases[] = {
        {"turn", move.turnSpeedValue, 2.0, 0x40C90FDBu},
        {"turn override", move.turnSpeedOverride, 2.0, 0x40C90FDBu},
        {"quarter turn", move.turnSpeedAux, 0.5, 0x3FC90FDBu},
        {"limit A", move.turnAcceleration, 16.0, 0x42490FDBu},
        {"limit B", move.turnDeceleration, 16.0, 0x42490FDBu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bits, bitsOf(c.value));
        EXPECT_EQ(c.bits, bitsOf(static_cast<float>(double(pi) * c.factor)));
    }
}

}  // namespace vireo::scene::test
