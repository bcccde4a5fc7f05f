/*
 * Runs a compiled list of arithmetic records over a skeleton once per update and then moves the
 * random curves that feed named parameters. The constructor resolves names to indices, with -1 for
 * absent ones, so update does no joint lookups by name. In update the clocks and blends advance
 * first, then the records run in list order, each through evaluate, term and operand, and last
 * come the curves and their bindings. Controllers start disabled, so nothing moves before
 * setEnabled(true). The built-in rule set shares the joints and the enabled and paused state but
 * replaces update completely.
 */
#include <app/common/animation/JointExpressionController.h>

#include <app/common/animation/JointExpressionResourceNode.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::animation {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTicksPerSecond = 300000.0f;
constexpr std::uint32_t kRoleCharacterDesigner = 32;

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// Truncation toward zero that stays defined for values from data: NaN gives 0, and values
// beyond the 32-bit range stop at its ends.
std::int32_t truncated(float v) {
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31. The next one, 2147483648, no longer fits the
    // integer, and converting it would be undefined.
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return std::int32_t(v);
}
float& axis(Vector& v, std::int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float axisOf(const Vector& v, std::int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
}  // namespace

JointExpressionController::JointExpressionController(const JointExpressionResourceNode* node, PoseJoints* joints)
    : joints_(joints), data_(node ? node->getData() : nullptr) {
    if (!data_) return;
    const JointExpressionData& d = *data_;
    jointTable_.resize(d.jointNames.size(), -1);
    for (std::size_t i = 0; i < d.jointNames.size(); ++i)
        jointTable_[i] = joints_ ? joints_->findJoint(d.jointNames[i].c_str()) : -1;
    // Only 'C' and 'M' records ever move their weight; the others stay at 1, so their value is
    // written unscaled.
    weights_.assign(d.records.size(), 1.0f);
    for (const JointExpressionRecord& r : d.records) {
        const std::int32_t j = jointTable_[std::size_t(r.joint)];
        // A joint with several 'O' records is listed once for each; resetOffsets then just zeroes
        // it again.
        if (r.kind == 'O' && j >= 0) offsetJoints_.push_back(j);
    }
    if (d.version >= 7 && !d.bindings.empty()) {
        curves_.resize(d.curves.size());
        for (std::size_t i = 0; i < d.curves.size(); ++i) {
            const RandomCurveDefinition& def = d.curves[i];
            CurveState& s = curves_[i];
            // The mode holds two choices: its tens give the starting direction and its last digit
            // the curve kind that advance uses. Mode 23 starts downward with kind 3, mode 13
            // upward with the same kind.
            const bool fromTop = def.mode / 10 > 1;
            s.direction = fromTop ? -1.0f : 1.0f;
            randomizeSpeed(def, s);
            // Overrides the ramp that randomizeSpeed has just set up from speed 0, so the curve
            // starts at its full drawn speed.
            s.speed = s.speedTarget;
            randomizeWait(def, s);
            newMinimum(def, s);
            newMaximum(def, s);
            checkRange(s);
            s.value = s.minimum;
        }
        boundObjects_.assign(d.bindings.size(), -1);
        for (std::size_t i = 0; i < d.bindings.size(); ++i) {
            const char* name = d.bindings[i].object.c_str();
            boundObjects_[i] = joints_ ? joints_->findParameterObject(name) : -1;
            if (boundObjects_[i] < 0) {
                ++missingBindings_;
                debugPrintf("RandomCurve : %sという名前のノードは存在しません\n", name);
            }
        }
    }
}

void JointExpressionController::noteInvalidResult(const char* what) {
    if (invalidResults_++ == 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleCharacterDesigner,
                         "[JointExpression] %s is not a number; that write is skipped", what);
}

// ---- Evaluation ----

float JointExpressionController::component(std::int32_t jointName, std::int32_t c) const {
    // Component numbers run 1-3 translation, 4-6 rotation offset, 7-9 local angles and 10-12
    // scale. Offsets are read live, so a record sees what earlier records wrote this frame; angles
    // that update still holds in its own pose are not visible here yet.
    const std::int32_t j = jointTable_[std::size_t(jointName)];
    if (j < 0 || !joints_) return 0.0f;
    if (c >= 4 && c <= 6) {
        const Vector* offset = joints_->rotationOffset(j);
        return offset ? axisOf(*offset, c - 4) : 0.0f;
    }
    JointLocalPose pose;
    if (!joints_->readLocalPose(j, pose)) return 0.0f;
    if (c <= 3) return axisOf(pose.translation, c - 1);
    if (c <= 9) return axisOf(pose.angles, c - 7);
    return axisOf(pose.scale, c - 10);
}

float JointExpressionController::input(std::int32_t constant) const {
    // The constant's value, not its index, selects the input. Input 0 passes only in an update
    // where the pulse countdown stands at 0, inputs 1 and 2 pass always, and any other number
    // gives 1.
    const std::int32_t which = truncated(data_->constants[std::size_t(constant)]);
    if (which == 0) return pulseCountdown_ == 0.0f ? inputs_[0] : 0.0f;
    if (which == 1 || which == 2) return inputs_[which];
    return 1.0f;
}

// The streams were checked when the resource was read; the index tests only guard the vector.
float JointExpressionController::operand(const std::vector<std::int32_t>& t, std::size_t& at) const {
    if (at >= t.size()) return 0.0f;
    bool negate = false;
    std::int32_t w = t[at++];
    // The minus belongs to this one operand and is applied last, after a bracket or function has
    // been worked out.
    if (w == kTokenNegate && at < t.size()) {
        negate = true;
        w = t[at++];
    }
    float v = 0.0f;
    if (w == kTokenJoint && at + 1 < t.size()) {
        v = component(t[at], t[at + 1]);
        at += 2;
    } else if (w == kTokenConstant && at < t.size()) {
        v = data_->constants[std::size_t(t[at++])];
    } else if (w == kTokenInput && at < t.size()) {
        v = input(t[at++]);
    } else if (w == kTokenOpen) {
        // evaluate stops at the first word that is no operator, which here is the closing word; it
        // must be stepped over or the caller would read it as the next token.
        v = evaluate(t, at);
        ++at;  // the closing word
    } else if (w == kTokenFunction && at < t.size()) {
        const std::int32_t f = t[at++];
        // The argument is a full expression, so following products and sums up to the next closing
        // word belong to the function. Function 0 turns degrees into radians (180 gives pi), any
        // other takes the absolute value.
        v = evaluate(t, at);
        v = f == 0 ? v * kPi / 180.0f : std::fabs(v);
    }
    return negate ? -v : v;
}

float JointExpressionController::term(const std::vector<std::int32_t>& t, std::size_t& at) const {
    // Products and quotients group from the left: 12 / 3 * 2 gives 8. A zero divisor is not caught
    // here; 0 / 0 becomes NaN, which update filters out before writing.
    float v = operand(t, at);
    while (at < t.size() && (t[at] == kTokenMultiply || t[at] == kTokenDivide)) {
        const bool divide = t[at++] == kTokenDivide;
        const float r = operand(t, at);
        v = divide ? v / r : v * r;
    }
    return v;
}

float JointExpressionController::evaluate(const std::vector<std::int32_t>& t, std::size_t& at) const {
    float v = term(t, at);
    while (at < t.size() && (t[at] == kTokenAdd || t[at] == kTokenSubtract)) {
        const bool subtract = t[at++] == kTokenSubtract;
        // The rate scales every term after the first, never the first itself: 2 + 3 at rate 0.5
        // gives 3.5. Brackets go through the same path, so nested sums are scaled at each level.
        const float r = term(t, at) * rate_;
        v = subtract ? v - r : v + r;
    }
    return v;
}

// ---- Per frame ----

void JointExpressionController::resetOffsets() {
    if (!enabled_ || paused_ || !joints_) return;
    // An 'O' record adds to the offset it finds. Unless the offsets are cleared between updates,
    // each frame's contribution would pile up on the last one.
    for (const std::int32_t j : offsetJoints_)
        if (Vector* offset = joints_->rotationOffset(j)) *offset = Vector{0, 0, 0, 0};
}

void JointExpressionController::update(std::int64_t ticks) {
    if (!data_ || !enabled_ || paused_ || !joints_) return;
    const JointExpressionData& d = *data_;
    // f counts frames of 1/30 second, scaled by the rate: 10000 ticks at rate 1 give 1.
    const float f = float(ticks) * 30.0f / kTicksPerSecond * rate_;
    // The reload comes before the countdown, so a 0 lasts for the record pass of one update and is
    // replaced in the next. With the period of 30 and rate 1, input 0 pulses about once a second.
    if (pulseCountdown_ == 0.0f) pulseCountdown_ = pulsePeriod_;
    pulseCountdown_ = pulseCountdown_ - f < 0.0f ? 0.0f : pulseCountdown_ - f;
    // Blending runs in real seconds and ignores the rate, unlike the pulse, the intensity and the
    // weights.
    blend_ = clamp01(blend_ + float(ticks) / kTicksPerSecond * blendRate_);
    // Closes a fifth of the gap per frame: from 0 towards 1 it goes 0.2, then 0.36.
    intensity_ += (intensityTarget_ - intensity_) * 0.2f * f;

    std::int32_t current = -1;
    bool first = true;
    bool anglesWritten = false;
    JointLocalPose pose;
    for (std::size_t i = 0; i < d.records.size(); ++i) {
        const JointExpressionRecord& r = d.records[i];
        const std::int32_t j = jointTable_[std::size_t(r.joint)];
        // Neighbouring records on one joint share a single pose, and its angles are written once,
        // when the joint changes. If a joint returns later in the list, its pose is read afresh.
        if (first || j != current) {
            if (anglesWritten && current >= 0) joints_->writeLocalAngles(current, pose.angles);
            anglesWritten = false;
            current = j;
            first = false;
            if (j >= 0 && !joints_->readLocalPose(j, pose)) pose = JointLocalPose{};
        }
        std::size_t at = 0;
        const float v = evaluate(r.tokens, at);
        if (j < 0) continue;
        Vector* offset = joints_->rotationOffset(j);
        if (r.kind == 'A') joints_->markDriven(j);
        float value = v;
        if (r.kind == 'O') {
            value = intensity_ * blend_ * v;
            // Several 'O' records on one component therefore sum up, whereas other kinds replace
            // what was there.
            if (r.target <= 6) value += offset ? axisOf(*offset, r.target - 4) : 0.0f;
        }
        if (d.weightColumns > 0 && (r.kind == 'C' || r.kind == 'M')) {
            const std::int32_t column = r.kind == 'C' ? contactState_ : moveState_;
            if (column >= 0 && column < d.weightColumns) {
                // The table has one row per record: with 3 columns, record 2 and state 1 read
                // entry 7. A state outside the columns leaves the weight where it was.
                const float target = d.weights[i * std::size_t(d.weightColumns) + std::size_t(column)];
                weights_[i] += (target - weights_[i]) * 0.2f * f;
            }
        }
        const float written = weights_[i] * value;
        // Tested before the write, because a NaN stored in a joint would spread to every
        // expression that reads it. The component keeps its previous value.
        if (std::isnan(written)) {
            noteInvalidResult("a record's value");
            continue;
        }
        if (r.target <= 6) {
            if (offset) axis(*offset, r.target - 4) = written;
        } else {
            axis(pose.angles, r.target - 7) = written;
            anglesWritten = true;
        }
    }
    // The last joint has no successor to trigger the write inside the loop.
    if (anglesWritten && current >= 0) joints_->writeLocalAngles(current, pose.angles);

    if (d.version < 7 || curves_.empty()) return;
    // All curves move before any binding reads them, so bindings that share a curve get the same
    // output this frame.
    for (std::size_t i = 0; i < curves_.size(); ++i) advance(d.curves[i], curves_[i], f);
    for (std::size_t i = 0; i < d.bindings.size(); ++i) {
        if (boundObjects_[i] < 0) continue;
        const RandomCurveBinding& b = d.bindings[i];
        const RandomCurveDefinition& def = d.curves[std::size_t(b.curve)];
        float value = curves_[std::size_t(b.curve)].output;
        // Maps the curve's base range onto the binding's own: 15 within 10 to 20 gives g = 0.5,
        // which is 2 for low 0 and high 4. An empty base range would divide by zero, so the raw
        // value passes through.
        if (b.ranged && def.maximumBase != def.minimumBase) {
            const float g = (value - def.minimumBase) / (def.maximumBase - def.minimumBase);
            value = b.low + (b.high - b.low) * g;
        }
        joints_->setParameter(boundObjects_[i], b.parameter.c_str(), value);
    }
}

// ---- Random curves ----

void JointExpressionController::randomizeSpeed(const RandomCurveDefinition& d, CurveState& s) {
    if (d.steps == 0) return;
    // Speeds are given in steps per frame. A range of 0 to 10 in 20 steps makes a step 0.5; with
    // speedLow 1, a draw of 2 gives a target of 1.5.
    const float step = (d.maximumBase - d.minimumBase) / float(d.steps);
    const std::int32_t spread = truncated(d.speedHigh - d.speedLow + 1.0f);
    s.speedTarget = (float(Gf::randomIndex(spread)) + d.speedLow) * step;
    // speedChange carries the sign of the gap, as advance relies on when it ramps up or down.
    // Without a change time the new speed applies at once.
    if (d.speedChangeTime > 0.0f)
        s.speedChange = (s.speedTarget - s.speed) / d.speedChangeTime;
    else
        s.speed = s.speedTarget;
}

void JointExpressionController::randomizeWait(const RandomCurveDefinition& d, CurveState& s) {
    // Counted in the same frames as f; only whole frames are added, so a fraction in waitLow is
    // kept.
    s.wait = d.waitLow + float(Gf::randomIndex(truncated(d.waitHigh - d.waitLow + 1.0f)));
}

void JointExpressionController::newMinimum(const RandomCurveDefinition& d, CurveState& s) {
    // A positive jitter moves the minimum up and, in newMaximum, the maximum down, so the range
    // only shrinks. Base 10 with jitter 4 and a draw of 5000 gives 12.
    s.minimum = d.minimumBase + d.minimumJitter * (float(Gf::randomIndex(10001)) / 10000.0f);
}

void JointExpressionController::newMaximum(const RandomCurveDefinition& d, CurveState& s) {
    s.maximum = d.maximumBase - d.maximumJitter * (float(Gf::randomIndex(10001)) / 10000.0f);
}

void JointExpressionController::checkRange(CurveState& s) {
    // Large jitters can make the ends cross: base 0 to 10 with jitter 8 on both sides may give 8
    // and 2. The fallback of 0 to 1 ignores the base range.
    if (s.minimum <= s.maximum) return;
    s.minimum = 0.0f;
    s.maximum = 1.0f;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleCharacterDesigner,
                     "random animationの最小値が最大値を超える設定になってるので値を強制リセットします");
}

void JointExpressionController::atBottom(const RandomCurveDefinition& d, CurveState& s) {
    s.direction = 1.0f;
    randomizeSpeed(d, s);
    randomizeWait(d, s);
    // Only the end now being headed for is drawn again. The minimum stays, since the curve is
    // resting on it during the wait; atTop mirrors this.
    newMaximum(d, s);
    checkRange(s);
}

void JointExpressionController::atTop(const RandomCurveDefinition& d, CurveState& s) {
    s.direction = -1.0f;
    randomizeSpeed(d, s);
    randomizeWait(d, s);
    newMinimum(d, s);
    checkRange(s);
}

void JointExpressionController::advance(const RandomCurveDefinition& d, CurveState& s, float f) {
    if (d.steps == 0) {
        s.output = 0.0f;
        return;
    }
    const std::int32_t kind = d.mode % 10;
    // In these kinds value is a phase from -0.5 to 0.5, not the output. The sine maps it to the
    // base range, slowing at both ends: for 0 to 10, phase 0 gives 5 and 0.25 gives about 8.5.
    // Kinds 3 and 4 bend the phase first, which dwells longer at the ends; kind 3 gives about 9.5
    // at 0.25.
    if (kind == 1 || kind == 3 || kind == 4) {
        if (s.wait > 0.0f) {
            s.wait -= f;
        } else {
            s.value += s.speed * f * s.direction;
            const bool low = s.value <= -0.5f, high = s.value >= 0.5f;
            s.value = low ? -0.5f : (high ? 0.5f : s.value);
            float h = s.value;
            if (kind == 3) h = 0.5f * std::sin(s.value * kPi);
            if (kind == 4) h = 0.5f * std::sin(0.5f * std::sin(s.value * kPi) * kPi);
            s.output = d.minimumBase + (d.maximumBase - d.minimumBase) * (std::sin(h * kPi) + 1.0f) / 2.0f;
            // The jittered limit can stop the curve before its phase ends. Reaching the phase's
            // own end also turns it, so it cannot stick there.
            if (s.output <= s.minimum || low) {
                s.output = s.minimum;
                atBottom(d, s);
            } else if (s.output >= s.maximum || high) {
                s.output = s.maximum;
                atTop(d, s);
            }
        }
    } else {
        if (s.wait > 0.0f) {
            s.output = s.value;
            s.wait -= f;
        } else {
            s.value += s.speed * f * s.direction;
            if (s.value < s.minimum) {
                // Kind 2 wraps round instead of turning: falling below the minimum, it jumps to
                // the maximum. atBottom has set the direction upward, so it must be put back to
                // down afterwards.
                s.value = kind == 2 ? s.maximum : s.minimum;
                atBottom(d, s);
                if (kind == 2) s.direction = -1.0f;
            } else if (s.value > s.maximum) {
                s.value = kind == 2 ? s.minimum : s.maximum;
                atTop(d, s);
                if (kind == 2) s.direction = 1.0f;
            }
            s.output = s.value;
        }
    }
    // Cuts towards zero: with a quantum of 0.25, 0.9 becomes 0.75 and -0.9 becomes -0.75. Only the
    // output is cut; value keeps its precision, so slow movement is not lost.
    if (d.quantum > 0.0f) s.output = std::trunc(s.output / d.quantum) * d.quantum;
    // Runs during waits too. fmin and fmax stop the ramp exactly on the target.
    if (s.speed < s.speedTarget)
        s.speed = std::fmin(s.speed + s.speedChange * f, s.speedTarget);
    else if (s.speed > s.speedTarget)
        s.speed = std::fmax(s.speed + s.speedChange * f, s.speedTarget);
}

// ---- Queries ----

bool JointExpressionController::hasChannelType(const char* name) const {
    if (!data_ || !name) return false;
    for (const std::string& n : data_->channelNames)
        if (n == name) return true;
    return false;
}
bool JointExpressionController::hasMovementBlock() const { return data_ && data_->hasMovement; }
const char* JointExpressionController::getMovementSubBlock0() const {
    // The pointer leads into the resource's own string and is valid only as long as that data.
    return hasMovementBlock() ? data_->movement[0].c_str() : nullptr;
}
const char* JointExpressionController::getMovementSubBlock1() const {
    return hasMovementBlock() ? data_->movement[1].c_str() : nullptr;
}
const char* JointExpressionController::getMovementSubBlock2() const {
    return hasMovementBlock() ? data_->movement[2].c_str() : nullptr;
}
float JointExpressionController::getMovementValue() const {
    return hasMovementBlock() ? data_->movementHundredths * 0.01f : 0.0f;
}
// The fallbacks here and below equal the constants of the built-in rule set.
float JointExpressionController::getTuningAngle() const { return data_ ? data_->tuningAngle : 1.5707964f; }
float JointExpressionController::getGroundFitWeight() const { return data_ ? data_->groundFitWeight : 0.7f; }
float JointExpressionController::getTuningA() const { return data_ ? data_->tuningA : 0.4f; }
float JointExpressionController::getTuningB() const { return data_ ? data_->tuningB : 0.25f; }

float JointExpressionController::getRecordWeight(std::int32_t record) const {
    return record >= 0 && std::size_t(record) < weights_.size() ? weights_[std::size_t(record)] : 0.0f;
}
float JointExpressionController::getCurveOutput(std::int32_t i) const {
    return i >= 0 && std::size_t(i) < curves_.size() ? curves_[std::size_t(i)].output : 0.0f;
}
bool JointExpressionController::getCurveRange(std::int32_t i, float& minimum, float& maximum) const {
    // On false the two outputs are left untouched.
    if (i < 0 || std::size_t(i) >= curves_.size()) return false;
    minimum = curves_[std::size_t(i)].minimum;
    maximum = curves_[std::size_t(i)].maximum;
    return true;
}

// ---- The built-in rule set ----

DefaultJointExpressionController::DefaultJointExpressionController(PoseJoints* joints)
    : JointExpressionController(joints) {
    // The order must match the enum from kChestA on, which indexes joints7_.
    static const char* const kNames[kCount] = {"chest_a", "chest_b", "neck", "L_collar", "R_collar", "L_foarm", "R_foarm"};
    for (int i = 0; i < kCount; ++i) joints7_[i] = joints_ ? joints_->findJoint(kNames[i]) : -1;
}

bool DefaultJointExpressionController::hasChannelType(const char* name) const {
    return name && std::strcmp(name, "ContactAnim") == 0;
}

void DefaultJointExpressionController::update(std::int64_t) {
    if (!enabled_ || paused_ || !joints_) return;
    // The chest joints and the neck are required; without one of them nothing is written, not even
    // the arms.
    if (joints7_[kChestA] < 0 || joints7_[kChestB] < 0 || joints7_[kNeck] < 0) return;
    const Vector* chest = joints_->rotationOffset(joints7_[kChestA]);
    if (!chest) return;
    // Ticks, rate, blend and intensity play no part: the pose follows this one angle directly. For
    // 0.2, chest_b gets 0.2, the neck and forearms -0.3 and the collars 0.1 on x.
    const float a = chest->y;
    if (std::isnan(a)) return noteInvalidResult("chest_a's y offset");
    auto offset = [&](int which) { return joints_->rotationOffset(joints7_[which]); };
    if (Vector* v = offset(kChestB)) v->x = a;
    if (Vector* v = offset(kNeck)) v->x = -1.5f * a;
    if (Vector* v = offset(kLeftCollar)) {
        v->x = 0.5f * a;
        // Only the collar on the side of the turn also gets a y offset: the left for a positive
        // angle, the right for a negative one, both at 0. The other collar's y is not written.
        if (a >= 0.0f) v->y = 0.5f * a;
    }
    if (Vector* v = offset(kRightCollar)) {
        v->x = 0.5f * a;
        if (a <= 0.0f) v->y = 0.5f * a;
    }
    if (Vector* v = offset(kLeftForearm)) v->x = -1.5f * a;
    if (Vector* v = offset(kRightForearm)) v->x = -1.5f * a;
}

}  // namespace vireo::animation
