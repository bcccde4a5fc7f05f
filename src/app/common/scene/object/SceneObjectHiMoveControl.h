// The high-level movement control of a scene object: one control per movement kind (path
// finding to a position or target, ground moves, direction moves with jumps, motion sets,
// stop), each interpreting the parameter ids it knows. The object names it by control
// handle; SceneObject::setHiMoveKind makes the control of a kind (himove/). Messages of
// command 24 arrive as notify. This base takes no parameter, fills nothing and refuses
// every request.
#pragma once
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/core/SceneValue.h>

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
    // Called under the owner's lock (command 55, the API getters).
    virtual void setParam(std::int32_t kind, std::int32_t id, const SceneValue16& value);
    virtual void getParam(std::int32_t kind, std::int32_t id, SceneValue16* out);
    // True when accepted: the control then keeps the task id until the movement ends; a
    // refused request leaves the id to the caller.
    virtual bool request(std::uint32_t taskId, std::int32_t kind, std::int32_t id, const SceneValue16& value);
};

// The layer between a concrete control T and its base B; it adds nothing.
template <class T, class Owner, class B>
class SceneObjectControlSub : public B {};

}  // namespace vireo::scene
