// The high-level movement control of a scene object: one control per movement mode (path
// finding to a position or target, ground moves, direction moves with jumps, motion sets,
// stop), each interpreting the parameter keys it knows. The object names it by control
// handle. The mode controls belong to the movement layer and are not built yet: this base
// takes no parameter and refuses every start.
#pragma once
#include <app/common/scene/SceneObjectControl.h>
#include <app/common/scene/SceneValue.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectHiMoveControl : public ISceneObjectControl {
public:
    // What one of the control's two ground probes found this frame: the probed direction's
    // angle relative to the facing (radians) and its sectors, -1 each when it found nothing.
    struct ContactProbe {
        float angle = 0.0f;
        std::int32_t half = -1, quadrant = -1, octant = -1;
    };
    struct SideProbe {
        float angle = 0.0f;
        std::int32_t sector = -1;
    };

    void update(SceneObject* object, std::int32_t group, std::int32_t arg) override {}
    // The mode controls probe; this base finds nothing.
    virtual ContactProbe contactProbe() const { return {}; }
    virtual SideProbe sideProbe() const { return {}; }
    virtual void setParam(std::int32_t mode, std::int32_t key, const SceneValue16& value);
    // True when accepted: the control then keeps the task id until the movement ends; a
    // refused start leaves the id to the caller.
    virtual bool start(std::uint32_t taskId, std::int32_t mode, std::int32_t key, const SceneValue16& value);
};

}  // namespace vireo::scene
