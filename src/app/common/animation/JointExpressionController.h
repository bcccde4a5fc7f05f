// Joint expressions: each frame after the motion, every record of a joint expression resource
// writes one component of its target joint (rotation offset or local angle) from an
// arithmetic expression over joint components, constants and inputs; random curves drive the
// model's named parameters. DefaultJointExpressionController is the built-in rule set of
// characters without a resource. Elapsed time in ticks of 1/300,000 second. A controller
// borrows its resource node's tables and the joints: it must not outlive either. Records on
// absent joints write nothing; a record whose value is not a number writes nothing that frame
// (one report per controller). The thread that updates the model.
#pragma once
#include <app/common/animation/JointExpressionResource.h>
#include <app/common/animation/PoseJoints.h>

#include <cstdint>
#include <vector>

namespace vireo::animation {

class JointExpressionResourceNode;

class JointExpressionController {
public:
    // A node that refused its resource (or null) gives a controller that does nothing; the
    // host asks hasResource before keeping one.
    JointExpressionController(const JointExpressionResourceNode* node, PoseJoints* joints);
    virtual ~JointExpressionController() = default;
    JointExpressionController(const JointExpressionController&) = delete;
    JointExpressionController& operator=(const JointExpressionController&) = delete;

    virtual void update(std::int64_t ticks);
    // The rotation offsets of the joints the 'O' records drive back to 0.
    virtual void resetOffsets();
    virtual void setEnabled(bool on) { enabled_ = on; }
    virtual bool isEnabled() const { return enabled_; }
    virtual void setPaused(bool on) { paused_ = on; }
    virtual void setRate(float rate) { rate_ = rate; }
    virtual float getRate() const { return rate_; }
    virtual bool hasChannelType(const char* name) const;
    virtual bool hasMovementBlock() const;
    virtual const char* getMovementSubBlock0() const;
    virtual float getMovementValue() const;
    virtual const char* getMovementSubBlock1() const;
    virtual const char* getMovementSubBlock2() const;
    virtual float getTuningAngle() const;
    virtual float getGroundFitWeight() const;
    virtual float getTuningA() const;
    virtual float getTuningB() const;
    virtual void blendIn(float seconds) { blendRate_ = seconds > 0.0f ? 1.0f / seconds : 1e30f; }
    virtual void blendOut(float seconds) { blendRate_ = seconds > 0.0f ? -1.0f / seconds : -1e30f; }

    bool hasResource() const { return data_ != nullptr; }
    bool isPaused() const { return paused_; }
    float getBlend() const { return blend_; }
    void setIntensityTarget(float target) { intensityTarget_ = target; }
    float getIntensity() const { return intensity_; }
    void setContactState(std::int32_t state) { contactState_ = state; }
    void setMoveState(std::int32_t state) { moveState_ = state; }
    std::int32_t getContactState() const { return contactState_; }
    std::int32_t getMoveState() const { return moveState_; }
    void setInput(std::int32_t index, float value) {
        if (index >= 0 && index < 3) inputs_[index] = value;
    }
    float getRecordWeight(std::int32_t record) const;
    // The output of random curve i last frame, and its current range; 0 for an index past them.
    float getCurveOutput(std::int32_t i) const;
    bool getCurveRange(std::int32_t i, float& minimum, float& maximum) const;
    // Bindings whose target object the model lacks (each reported once, at construction).
    std::int32_t getMissingBindings() const { return missingBindings_; }
    // Records whose value was not a number, over the controller's life.
    std::int32_t getInvalidResults() const { return invalidResults_; }

protected:
    explicit JointExpressionController(PoseJoints* joints) : joints_(joints) {}
    // Reported once per controller.
    void noteInvalidResult(const char* what);
    PoseJoints* joints_;
    bool enabled_ = false;
    bool paused_ = false;

private:
    struct CurveState {
        float direction = 1.0f;
        float value = 0.0f;
        float speed = 0.0f;
        float speedTarget = 0.0f;
        float speedChange = 0.0f;
        float wait = 0.0f;
        float minimum = 0.0f;
        float maximum = 0.0f;
        float output = 0.0f;
    };
    float evaluate(const std::vector<std::int32_t>& tokens, std::size_t& at) const;
    float term(const std::vector<std::int32_t>& tokens, std::size_t& at) const;
    float operand(const std::vector<std::int32_t>& tokens, std::size_t& at) const;
    float component(std::int32_t jointName, std::int32_t component) const;
    float input(std::int32_t constant) const;
    void randomizeSpeed(const RandomCurveDefinition& d, CurveState& s);
    void randomizeWait(const RandomCurveDefinition& d, CurveState& s);
    void newMinimum(const RandomCurveDefinition& d, CurveState& s);
    void newMaximum(const RandomCurveDefinition& d, CurveState& s);
    void checkRange(CurveState& s);
    void atBottom(const RandomCurveDefinition& d, CurveState& s);
    void atTop(const RandomCurveDefinition& d, CurveState& s);
    void advance(const RandomCurveDefinition& d, CurveState& s, float f);

    const JointExpressionData* data_ = nullptr;
    std::vector<std::int32_t> jointTable_;  // skeleton index per joint name, -1 absent
    std::vector<std::int32_t> offsetJoints_;
    std::vector<float> weights_;
    float blend_ = 1.0f;
    float blendRate_ = 0.0f;
    float rate_ = 1.0f;
    float intensity_ = 0.0f;
    float intensityTarget_ = 0.0f;
    std::int32_t contactState_ = 0;
    std::int32_t moveState_ = 0;
    std::vector<CurveState> curves_;
    std::vector<std::int32_t> boundObjects_;  // -1 for a binding without target
    float inputs_[3] = {1.0f, 1.0f, 1.0f};
    float pulsePeriod_ = 30.0f;
    float pulseCountdown_ = 30.0f;
    std::int32_t missingBindings_ = 0;
    std::int32_t invalidResults_ = 0;
};

// Without a resource: chest_b, neck, the collars and fore arms follow chest_a's y offset.
class DefaultJointExpressionController final : public JointExpressionController {
public:
    explicit DefaultJointExpressionController(PoseJoints* joints);
    void update(std::int64_t ticks) override;
    void resetOffsets() override {}
    bool hasChannelType(const char* name) const override;
    bool hasMovementBlock() const override { return false; }
    const char* getMovementSubBlock0() const override { return nullptr; }
    float getMovementValue() const override { return 0.0f; }
    const char* getMovementSubBlock1() const override { return nullptr; }
    const char* getMovementSubBlock2() const override { return nullptr; }
    float getTuningAngle() const override { return 1.5707964f; }
    float getGroundFitWeight() const override { return 0.7f; }
    float getTuningA() const override { return 0.4f; }
    float getTuningB() const override { return 0.25f; }

private:
    enum { kChestA, kChestB, kNeck, kLeftCollar, kRightCollar, kLeftForearm, kRightForearm, kCount };
    std::int32_t joints7_[kCount];
};

}  // namespace vireo::animation
