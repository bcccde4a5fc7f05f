/*
 * Checks the values a new TargettingPoseDebugControl starts with, and that deleting a control also
 * destroys the one global TargetingPoseDebugObject, whether or not that object was ever made.
 */
#include <app/common/motion_viewer/TargettingPoseDebugControl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vireo::motionviewer::TargetingPoseDebugObject;
using vireo::motionviewer::TargettingPoseDebugControl;

TEST(TargettingPoseDebugControl, StartsAtItsMenuValues) {
    TargettingPoseDebugControl control;
    for (std::int32_t word : control.words) EXPECT_EQ(0, word);
    EXPECT_EQ(1.0f, control.weight);
    EXPECT_EQ(-1, control.index);
    // Both steps are powers of two, 1/8 and 1/128, so a float holds them exactly and plain
    // equality is enough.
    EXPECT_EQ(0.125f, control.coarseStep);
    EXPECT_EQ(0.0078125f, control.fineStep);
    EXPECT_EQ(0x10000u, control.flags[0]);
    EXPECT_EQ(1u, control.flags[1]);
}

TEST(TargettingPoseDebugControl, DeletingItDestroysTheGlobalObject) {
    // With and without an object: the delete through the base pointer never fails.
    for (bool made : {true, false}) {
        std::unique_ptr<TargettingPoseDebugControl> control(new TargettingPoseDebugControl());
        if (made) {
            ASSERT_NE(nullptr, TargetingPoseDebugObject::createInstance());
        }
        EXPECT_EQ(made, TargetingPoseDebugObject::instance() != nullptr);
        control.reset();
        EXPECT_EQ(nullptr, TargetingPoseDebugObject::instance()) << made;
    }
    // A second create answers the same object.
    TargetingPoseDebugObject* first = TargetingPoseDebugObject::createInstance();
    EXPECT_EQ(first, TargetingPoseDebugObject::createInstance());
    // No control is left to delete this last object, so it is destroyed by hand and does not
    // outlive the test.
    TargetingPoseDebugObject::destroyInstance();
}

}  // namespace
