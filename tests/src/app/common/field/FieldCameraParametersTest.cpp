// Camera parameter sets from "r_fldcam" rows written by the sheet writer: the fixed-point
// fields, the conversions and limits of the setters, the fallback to the common set for an
// unknown or short record, and the collision bodies renewed with the new radii.
#include <app/common/field/FieldCameraParameters.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "FieldCameraFixture.h"
#include "FieldCameraSheet.h"

namespace vireo::field::test {
namespace {

// Writes camera rows as text, loads them into the data-sheet manager, selects a set by name and
// reads the result from the controller's parameters and context. The sheet has to be loaded before
// select(), which first finds the record and then applies it. Expected values often differ from
// the sheet's, because the setters convert angles, order the two distances and hold some values
// within limits. The manager is destroyed after the controller, so no camera is left that could
// still refer to a sheet.
class FieldCameraParametersTest : public FieldCameraTest {
protected:
    void SetUp() override {
        FieldCameraTest::SetUp();
        ds::DatasheetManager::createInstance();
    }
    void TearDown() override {
        FieldCameraTest::TearDown();
        ds::DatasheetManager::destroyInstance();
    }
    // The two steps go together: the first finds the record, or the common one in its place, and
    // the second brings its values to the controller and renews the collision bodies.
    void select(const char* name) {
        camera_->setParameterSet(FixedName::fromText(name));
        camera_->applyParameters();
    }
};

// A field is cut out of the word by its lowest bit and width, its top bit is taken as the sign,
// and the result is divided by 16.
TEST_F(FieldCameraParametersTest, FixedPointFieldsAreSignedSixteenths) {
    struct Case {
        std::uint32_t word;
        std::int32_t bit, width;
        float expected;
    };
    // 0x3FFF in 14 bits is all ones, so -1, and gives -1/16; 0x3FF0 is -16 and gives -1. In 19
    // bits 0x40000 is the sign bit alone: -262144 / 16 = -16384. The row with bit 18 shows that
    // the position is honoured.
    const Case cases[] = {{0x3FFFu, 0, 14, -1.0f / 16.0f}, {0x3FF0u, 0, 14, -1.0f}, {0x10u << 18, 18, 14, 1.0f},
                          {0x1FFu, 0, 9, -1.0f / 16.0f}, {0x40000u, 0, 19, -16384.0f}, {0x7FFFFu, 0, 19, -1.0f / 16}};
    for (const Case& k : cases)
        EXPECT_FLOAT_EQ(unpackFieldCameraFixed(k.word, k.bit, k.width), k.expected) << k.word;
}

TEST_F(FieldCameraParametersTest, ARowReachesTheControllerThroughItsSetters) {
    // The second row holds the distances the other way round and values beyond the limits, so its
    // results show what the setters do with them.
    loadSheet(cameraSheetText({
                  {"fc_pc_common", {}},
                  {"fc_pc_gln",
                   {{"f10EyeAimDistanceAtStop", "5"}, {"f10EyeAimDistanceAtMoving", "3"},
                    {"fCollisionSolveInterporationRateX", "0.5"}, {"fFreeCameraAimHeight", "-2"},
                    {"f14CameraRadius", "-1"}, {"fCameraNearZDefault", "0.01"}}},
              }),
              "r_fldcam", kFieldCameraRecordSize);
    // An empty name selects the common set.
    select("");
    EXPECT_EQ(camera_->parameterSetName(), FixedName::fromText("fc_pc_common"));
    // A copy, which has to be read again after the next select(); the context is asked afresh each
    // time.
    FieldCameraParameters p = camera_->parameters();
    EXPECT_FLOAT_EQ(camera_->context().nearDistance, 3.0f);
    EXPECT_FLOAT_EQ(camera_->context().farDistance, 5.0f);
    EXPECT_FLOAT_EQ(camera_->context().targetDistance, 3.0f);
    EXPECT_FLOAT_EQ(p.collisionRateX, 1.0f);
    EXPECT_FLOAT_EQ(p.aimHeight, 1.2f);
    // The row says 50.
    EXPECT_FLOAT_EQ(p.fieldOfView, 84.0f);  // never the sheet's
    EXPECT_FLOAT_EQ(p.interpolationTime, 1.5f);
    // The sheet's angle is 1, and the threshold is the sine of half of it, about 0.479.
    EXPECT_FLOAT_EQ(p.railSwitchThreshold, std::fabs(std::sin(0.5f)));
    // 60 degrees in the row become about 1.047 rad.
    EXPECT_NEAR(camera_->context().pitch.limit, 60.0f * 3.1415927f / 180.0f, 1e-5f);
    // 8 pi is four full turns.
    EXPECT_NEAR(camera_->context().yaw.limit, 8.0f * 3.1415927f, 1e-5f);
    EXPECT_NEAR(p.compositionChangeAngle, 10.0f * 3.1415927f / 180.0f, 1e-5f);
    EXPECT_EQ(p.followingDelay, 4);
    EXPECT_FLOAT_EQ(p.cameraRadius, 0.3125f);
    EXPECT_FLOAT_EQ(p.nearClip, 0.2f);
    EXPECT_FLOAT_EQ(p.farClip, 3000.0f);
    EXPECT_FLOAT_EQ(p.rateAtBackRunning, 0.25f);
    EXPECT_FLOAT_EQ(p.alphaDistanceMaxPc, 1.25f);

    select("fc_pc_gln");
    p = camera_->parameters();
    EXPECT_EQ(camera_->parameterSetName(), FixedName::fromText("fc_pc_gln"));
    EXPECT_FLOAT_EQ(camera_->context().nearDistance, 3.0f);  // the smaller, whichever field holds it
    EXPECT_FLOAT_EQ(camera_->context().farDistance, 5.0f);
    // 0.5 in the row comes out as 500, while the Z rate, left at 1, stays 1.
    EXPECT_FLOAT_EQ(p.collisionRateX, 500.0f);
    EXPECT_FLOAT_EQ(p.collisionRateZ, 1.0f);
    // The row's -2 is raised to 0: an aim height does not go below the ground point.
    EXPECT_FLOAT_EQ(p.aimHeight, 0.0f);
    // The radius has no such lower limit, and its sign survives the fixed-point field.
    EXPECT_FLOAT_EQ(p.cameraRadius, -1.0f);
    // 0.01 is raised to the smallest near distance, 0.1.
    EXPECT_FLOAT_EQ(p.nearClip, 0.1f);
}

TEST_F(FieldCameraParametersTest, AnUnknownOrShortRecordFallsBackToTheCommonSet) {
    loadSheet(cameraSheetText({{"fc_pc_common", {{"fFreeCameraAimHeight", "1.75"}}}}), "r_fldcam",
              kFieldCameraRecordSize);
    // Two fields of four bytes make a record of 8, so "fc_short" is found by name but is too small
    // to be a camera record.
    loadSheet("sheet r_short\nversion 1\nfield fA\nfield fB\nrow fc_short 1 2\n", "r_short", 8);
    for (const char* name : {"fc_nothing", "fc_short"}) {
        ::vireo::testing::clearScreenMessages();
        select(name);
        EXPECT_EQ(camera_->parameterSetName(), FixedName::fromText("fc_pc_common")) << name;
        // 1.75 is not the table's 1.2, so the value must have come from the common row loaded
        // here.
        EXPECT_FLOAT_EQ(camera_->parameters().aimHeight, 1.75f);
        // The message names the set that was asked for, not the one used instead.
        EXPECT_NE(screenText().find(name), std::string::npos) << screenText();
    }
}

TEST_F(FieldCameraParametersTest, ApplyingRenewsTheCollisionBodiesWithTheNewRadii) {
    // The world has to exist before start(), where the bodies are made.
    makeWorld();
    loadSheet(cameraSheetText({{"fc_pc_common", {}},
                               {"fc_pc_gln",
                                {{"f14CameraRadius", "0.5"},
                                 {"f10EyeAimDistanceAtStop", "4"},
                                 {"f10EyeAimDistanceAtMoving", "6"},
                                 {"fCameraNearZDefault", "0.25"}}}}),
              "r_fldcam", kFieldCameraRecordSize);
    select("fc_pc_common");
    start();
    RD::RigidBody* old[3];
    for (int i = 0; i < 3; ++i) {
        old[i] = camera_->collisionBody(i);
        ASSERT_NE(old[i], nullptr);
    }
    const std::int32_t before = world_->GetRigidBodyCount();
    select("fc_pc_gln");
    // An equal count means that the three old bodies left the world as the three new ones came in.
    EXPECT_EQ(world_->GetRigidBodyCount(), before);
    struct Expect {
        float radius, height;
    };
    // Body 0 takes the near clip distance, 0.25, as its radius. Bodies 1 and 2 take the camera
    // radius, 0.5, with the smaller and the larger eye distance, 4 and 6, as their heights.
    const Expect expected[3] = {{0.25f, 0.0f}, {0.5f, 4.0f}, {0.5f, 6.0f}};
    for (int i = 0; i < 3; ++i) {
        RD::RigidBody* b = camera_->collisionBody(i);
        ASSERT_NE(b, nullptr);
        RD::Shape* s = b->GetFirstShape();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetCollisionGroup(), FieldCameraController::kCollisionGroup);
        EXPECT_FLOAT_EQ(s->GetExtents().x, expected[i].radius) << i;
        // Body 0 has no height to compare; the 0 in its entry only fills the place.
        if (i > 0) {
            EXPECT_FLOAT_EQ(s->GetHeight(), expected[i].height) << i;
        }
    }
    camera_->stop();
    EXPECT_EQ(camera_->collisionBody(0), nullptr);
    EXPECT_EQ(world_->GetRigidBodyCount(), before - 3);
}

// The bodies are made where nothing places them, at the world's origin: they stay out of the
// world's queries there, so a ray down through the origin (the heroine's ground and area casts
// when she stands there) passes them.
TEST_F(FieldCameraParametersTest, TheCollisionBodiesStayOutOfTheWorldsQueries) {
    makeWorld();
    loadSheet(cameraSheetText({{"fc_pc_common", {}}}), "r_fldcam", kFieldCameraRecordSize);
    select("fc_pc_common");
    start();
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(camera_->collisionBody(i), nullptr);
        EXPECT_FALSE(camera_->collisionBody(i)->IsActive()) << i;
    }
    // Down from 1 m above the origin, every group.
    const RD::Ray ray{Vector(0.0f, 1.0f, 0.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f)};
    RD::RaycastHit hit;
    EXPECT_FALSE(world_->Raycast(&hit, &ray, 0xFFFFFFFFu, 1000.0f, nullptr, 0, nullptr) && hit.body)
        << "a camera body was hit";
    // A body of the world at the same place is still found.
    addBox(Vector(0.0f, -0.5f, 0.0f, 1.0f), Vector(2.0f, 0.5f, 2.0f, 0.0f), 1);
    // The box's centre is at y = -0.5 with a half height of 0.5, so its top is at y = 0 and the
    // ray meets it after 1 m. This shows that the miss above came from the camera's bodies and not
    // from the ray.
    RD::RaycastHit ground;
    ASSERT_TRUE(world_->Raycast(&ground, &ray, 0xFFFFFFFFu, 1000.0f, nullptr, 0, nullptr));
    EXPECT_EQ(ground.body, bodies_.back());
}

TEST_F(FieldCameraParametersTest, TheDemoSheetHoldsBothSets) {
    std::FILE* f = std::fopen(DEMO_SHEETS "/r_fldcam.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    // The version line goes in front of the file's text; the generated sheets have theirs after
    // the sheet line.
    loadSheet("version 1\n" + text, "r_fldcam", kFieldCameraRecordSize);
    select("");
    EXPECT_FLOAT_EQ(camera_->parameters().aimHeight, 1.2f);
    EXPECT_FLOAT_EQ(camera_->context().nearDistance, 3.0f);
    EXPECT_FLOAT_EQ(camera_->context().farDistance, 5.0f);
    EXPECT_FLOAT_EQ(camera_->parameters().interpolationTime, 1.5f);
    select("fc_pc_gln");
    EXPECT_FLOAT_EQ(camera_->parameters().aimHeight, 1.8f);
    EXPECT_FLOAT_EQ(camera_->context().nearDistance, 4.0f);
    EXPECT_FLOAT_EQ(camera_->context().farDistance, 7.0f);
}

TEST_F(FieldCameraParametersTest, WithoutTheCommonSetTheProgramStops) {
    loadSheet(cameraSheetText({{"fc_other", {}}}), "r_fldcam", kFieldCameraRecordSize);
    // The statement runs in a child process, and the text it leaves on the error output has to
    // contain the name of the common set.
    EXPECT_DEATH(camera_->setParameterSet(FixedName::fromText("fc_nothing")), "fc_pc_common");
}

}  // namespace
}  // namespace vireo::field::test
