/*
 * Holds one global object behind a plain pointer: the first createInstance makes it, later calls
 * return the same one, and destroying a control deletes it, after which instance answers null
 * again.
 */
#include "TargettingPoseDebugControl.h"

namespace vireo::motionviewer {

namespace {
TargetingPoseDebugObject* gTargetingPose = nullptr;
}

TargetingPoseDebugObject* TargetingPoseDebugObject::instance() { return gTargetingPose; }

TargetingPoseDebugObject* TargetingPoseDebugObject::createInstance() {
    if (!gTargetingPose) gTargetingPose = new TargetingPoseDebugObject();
    return gTargetingPose;
}

void TargetingPoseDebugObject::destroyInstance() {
    delete gTargetingPose;
    gTargetingPose = nullptr;
}

TargettingPoseDebugControl::~TargettingPoseDebugControl() { TargetingPoseDebugObject::destroyInstance(); }

}  // namespace vireo::motionviewer
