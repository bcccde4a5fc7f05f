// Fuzz entry: arbitrary bytes as a joint expression resource. The reader checks them; an
// accepted resource drives a controller over a small skeleton for a few frames (records,
// weights, random curves and bindings all from these bytes).
#include <app/common/animation/JointExpressionController.h>
#include <app/common/animation/JointExpressionResourceNode.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace An = ::vireo::animation;

// Poses persist across frames: angles stored through writeLocalAngles come back from the next
// readLocalPose, so one frame's output can feed the following one.
class Joints final : public An::PoseJoints {
public:
    std::int32_t findJoint(const char* name) const override {
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(name, kNames[i]) == 0) return i;
        return -1;
    }
    // Every index is range-checked, so the -1 that findJoint gives for an unknown name yields null
    // here instead of an address before the array.
    An::Vector* rotationOffset(std::int32_t j) override { return j >= 0 && j < 4 ? &offsets[j] : nullptr; }
    bool readLocalPose(std::int32_t j, An::JointLocalPose& out) const override {
        if (j < 0 || j >= 4) return false;
        out = poses[j];
        return true;
    }
    void writeLocalAngles(std::int32_t j, const An::Vector& angles) override {
        if (j >= 0 && j < 4) poses[j].angles = angles;
    }
    // The first character alone decides: "power" resolves to object 0, while an empty name reads
    // its terminator and gives -1.
    std::int32_t findParameterObject(const char* name) const override { return name[0] == 'p' ? 0 : -1; }
    void setParameter(std::int32_t, const char*, float value) override { last = value; }

    static constexpr const char* kNames[4] = {"j0", "j1", "j2", "chest_a"};
    An::Vector offsets[4]{};
    An::JointLocalPose poses[4]{};
    float last = 0.0f;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The cap keeps the later cast to 32 bits lossless.
    if (size > 0xFFFFFFu) return 0;
    An::JointExpressionResourceNode* node =
        An::JointExpressionResourceNode::createByCopying("fuzz", data, std::uint32_t(size));
    if (!node) return 0;
    // A node can exist without data; it then skips the controller but still reaches the delete
    // below.
    if (node->getData()) {
        // Declared before the controller, which receives its address, so it is destroyed after it.
        // The enclosing block also ends the controller before its node is deleted.
        Joints joints;
        joints.poses[2].angles = An::Vector{0.1f, 0.2f, 0.3f, 0.0f};
        An::JointExpressionController controller(node, &joints);
        controller.setEnabled(true);
        controller.setIntensityTarget(1.0f);
        controller.setContactState(size % 7);
        controller.setMoveState(size % 5);
        controller.blendIn(0.1f);
        for (int frame = 0; frame < 40; ++frame) {
            controller.resetOffsets();
            // The steps cycle through 0, 10000 and 20000, so updates with no elapsed time are
            // exercised too.
            controller.update(10000 * (frame % 3));
        }
        (void)controller.getMovementValue();
        (void)controller.hasChannelType("ContactAnim");
    }
    delete node;
    return 0;
}
