// The debug control of the targeting pose (a debug menu page's values) and the global
// targeting-pose debug object it owns. The object is the least the control needs: it is
// made on demand and destroyed with the control.
#pragma once
#include <cstdint>

namespace vireo::motionviewer {

class TargetingPoseDebugObject {
public:
    // The global object; null when none was made.
    static TargetingPoseDebugObject* instance();
    static TargetingPoseDebugObject* createInstance();
    static void destroyInstance();
};

class TargettingPoseDebugControl {
public:
    TargettingPoseDebugControl() = default;
    // Also destroys the global targeting-pose debug object.
    virtual ~TargettingPoseDebugControl();
    TargettingPoseDebugControl(const TargettingPoseDebugControl&) = delete;
    TargettingPoseDebugControl& operator=(const TargettingPoseDebugControl&) = delete;

    std::int32_t words[3] = {0, 0, 0};
    float weight = 1.0f;
    std::int32_t index = -1;
    float coarseStep = 0.125f;
    float fineStep = 0.0078125f;
    std::uint32_t flags[2] = {0x10000, 1};
};

}  // namespace vireo::motionviewer
