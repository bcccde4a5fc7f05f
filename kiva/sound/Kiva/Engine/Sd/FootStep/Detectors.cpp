/*
 * Decides which foot, arm or wing event, if any, a pair of consecutive analysed frames shows.
 * BodySetTable::Detect clears the query, tries the detectors placed before, then the body set's
 * list for the requested pass, then those placed after, and stops at the first that fires, so list
 * order is priority. A detector that can fire compares the two frames through a View and reports
 * kind, index and strength, the last mostly scaled by the set's parameters. The sets, the table
 * and the landing tuning are shared by all analysers, and the sets are registered during static
 * initialisation.
 */
#include <Kiva/Engine/Sd/FootStep/Detectors.h>

#include <Kiva/Engine/Common/ThreadRandom.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Varn::Kiva::Engine::Sd::FootStep {

namespace {

constexpr float kHalfPi = 1.5707964f;
// Radians, just short of a quarter circle. The limit itself is already backwards, as Forwards()
// uses strict comparisons and Backwards() is its exact opposite.
constexpr float kTurnLimit = 1.57f;

// Read afresh at each detection without a lock, so a change made through GetLandingTuning applies
// to all body sets from the next detection on.
LandingTuning gLandingTuning;

// Holds references into the query's context, so it must not outlive the Detect call that builds
// it, and both frame pointers must be set.
struct View {
    const DetectContext& c;
    const MotionFrame& cur;
    const MotionFrame& prev;
    explicit View(const DetectQuery& q)
        : c(*q.context), cur(*q.context->current), prev(*q.context->previous) {}

    float Read(const MotionFrame& f, int source, int index, int vector, int component) const {
        return ReadFeature(f, c.counts, source, index, vector, component, 0.0f);
    }
    bool Contact(const MotionFrame& f, int k) const { return IsOnGround(f, c.counts, k); }
    // True only for the one frame in which contact begins, which keeps a resting foot from
    // sounding again on later frames. LiftOff and the two airborne edges below work the same way.
    bool TouchDown(int k) const { return Contact(cur, k) && !Contact(prev, k); }
    bool LiftOff(int k) const { return Contact(prev, k) && !Contact(cur, k); }
    static bool Airborne(const MotionFrame& f) { return (f.header->flags & kFrameAirborne) != 0; }
    bool AirborneStarts() const { return Airborne(cur) && !Airborne(prev); }
    bool AirborneEnds() const { return Airborne(prev) && !Airborne(cur); }
    bool Forwards() const { return cur.header->turn > -kTurnLimit && cur.header->turn < kTurnLimit; }
    bool Backwards() const { return !Forwards(); }
    float RootTotal(const MotionFrame& f) const { return f.header->rootSpeed.w; }
    float RootZ() const { return cur.header->rootSpeed.z; }
    // rootSpeed.y is stored without a sign, so this is the change in how fast the root moves
    // vertically: negative when it is being braked, whichever way it was going.
    float RootVerticalChange() const { return cur.header->rootSpeedChange.y; }
    // First configured foot not in contact now; 0 when all are.
    int FirstFootOff() const {
        for (int k = 0; k < c.counts.feet; ++k)
            if (!Contact(cur, k)) return k;
        return 0;
    }
};

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The landing rule with Mode clear; false when the rule does not fire.
bool Landing(const View& v, int feet, bool hardKind, std::int32_t& kind, std::int32_t& foot,
             float& strength) {
    if (!v.AirborneEnds()) return false;
    const LandingTuning& t = gLandingTuning;
    foot = 0;
    if (t.LandingNeedsContact != 0) {
        foot = -1;
        // Only feet 0 and 1 can satisfy the contact rule, even for a body with more feet. With
        // neither down on the landing frame, no landing is reported.
        for (int k = 0; k < std::min(feet, 2); ++k)
            if (v.Contact(v.cur, k)) {
                foot = k;
                break;
            }
        if (foot < 0) return false;
    }
    // The loss or gain of total speed sets the strength, capped at 1 and lifted to the floor. With
    // a scale of 20 and a floor of 0.3, a change of 8 gives 0.4, and a change of 2 gives 0.1,
    // raised to 0.3. The lower bound on the scale prevents a division by zero.
    float x = std::fabs(v.cur.header->rootSpeedChange.w) / std::max(t.LandingScale, 0.01f);
    float s = std::min(x, 1.0f);
    strength = s > t.LandingFloor ? s : t.LandingFloor;
    kind = kFootLanding;
    // Reads the previous frame because the analyser has already reset airborneTime to 0 on the
    // landing frame. A hard landing gets a fixed 2.0, above the cap of the ratio.
    if (hardKind && v.prev.header->airborneTime >= t.HardLandingTime) {
        kind = kFootLandHard;
        strength = 2.0f;
    }
    return true;
}

}  // namespace

LandingTuning& GetLandingTuning() { return gLandingTuning; }

// The value 255 marks an empty list place, which RunList skips, so a set that was never
// initialised reports nothing.
RaceDetectInfo::RaceDetectInfo() {
    for (auto& d : detectors_) d = nullptr;
    for (auto& p : params_) p = DetectParam{4, 0, 1.0f, 1.0f};
    std::fill(std::begin(footList), std::end(footList), 255);
    std::fill(std::begin(armList), std::end(armList), 255);
    std::fill(std::begin(wingList), std::end(wingList), 255);
}

// Derived sets call this before anything else: it overwrites all parameters, so a SetParam made
// earlier would be lost.
bool RaceDetectInfo::Initialize() {
    // One row per kind. The two rows with source 0 skip the measurement, so their strength is the
    // maximum, 1.0.
    static const DetectParam kDefaults[kDetectKinds] = {
        {1, 0, 0.0f, 10.0f}, {1, 0, 0.0f, 30.0f}, {1, 0, 0.0f, 10.0f}, {1, 0, 0.0f, 10.0f},
        {1, 1, 0.0f, 10.0f}, {1, 0, 0.0f, 10.0f}, {0, 0, 0.0f, 1.0f},  {0, 0, 0.0f, 1.0f},
        {1, 0, 0.0f, 10.0f}, {1, 0, 0.0f, 10.0f}, {9, 0, 0.5f, 5.0f},  {9, 0, 0.5f, 5.0f},
        {12, 0, 0.5f, 5.0f}, {12, 0, 0.5f, 5.0f},
    };
    // The order is the priority within a frame. In the human set's numbering, ladder steps and
    // hard landings come first, then jump and landing, then run, retreat and walk, so a touch-down
    // that is also a landing does not sound as a step.
    static const std::uint8_t kFoot[10] = {8, 9, 2, 3, 1, 5, 0, 4, 6, 7};
    std::copy(std::begin(kDefaults), std::end(kDefaults), params_);
    std::copy(std::begin(kFoot), std::end(kFoot), footList);
    armList[0] = 10;
    armList[1] = 11;
    wingList[0] = 12;
    wingList[1] = 13;
    return true;
}

// Keeps the bare pointer, so the detector must live as long as the set uses it; the sets here pass
// their own members. A kind out of range is ignored, and null removes a detector.
void RaceDetectInfo::SetDetector(int kind, IAutoSeMotionDetector* detector) {
    if (kind >= 0 && kind < kDetectKinds) detectors_[kind] = detector;
}

IAutoSeMotionDetector* RaceDetectInfo::GetDetector(int kind) const {
    return kind >= 0 && kind < kDetectKinds ? detectors_[kind] : nullptr;
}

void RaceDetectInfo::SetParam(int kind, const DetectParam& param) {
    if (kind >= 0 && kind < kDetectKinds) params_[kind] = param;
}

const DetectParam* RaceDetectInfo::GetParam(int kind) const {
    return kind >= 0 && kind < kDetectKinds ? &params_[kind] : nullptr;
}

bool RaceDetectInfo::RunList(int type, DetectQuery& query) const {
    const std::uint8_t* list = nullptr;
    int n = 0;
    switch (type) {
    case kPassFoot: list = footList; n = 10; break;
    case kPassArm: list = armList; n = 2; break;
    case kPassWing: list = wingList; n = 2; break;
    default: return false;
    }
    // Empty places and kinds without a detector are passed over, which lets all sets share the
    // same default lists although most fill only part of the kinds.
    for (int i = 0; i < n; ++i) {
        if (list[i] >= 128) continue;
        const IAutoSeMotionDetector* d = GetDetector(list[i]);
        if (d != nullptr && d->Detect(query)) return true;
    }
    return false;
}

float EventStrength(const MotionFrame& frame, const FrameCounts& counts, const DetectParam& param,
                    int index) {
    if (param.source == 0) return param.maximum;
    float v = ReadFeature(frame, counts, int(param.source), index, 2, 3, 0.0f);
    float range = param.maximum - param.minimum;
    // A zero range would divide by zero: treat it as a step at the minimum.
    float t = range != 0.0f ? (v - param.minimum) / range : (v >= param.minimum ? 1.0f : 0.0f);
    // Curve 1 rises early and curve 2 late: t = 0.5 becomes about 0.71 or 0.29. The clamp must
    // come before the curve, because past 1 the sine would fall again.
    if (param.curve == 1) t = std::sin(Clamp01(t) * kHalfPi);
    else if (param.curve == 2) t = 1.0f - std::cos(Clamp01(t) * kHalfPi);
    return Clamp01(t);
}

// GetParam answers null for a kind out of range and the result is used unchecked, so kind must be
// one of the set's kinds.
float DefaultAutoSeDetectorBase::Strength(const DetectQuery& q, int kind, int index) const {
    const DetectParam* p = owner_->GetParam(kind);
    return EventStrength(*q.context->current, q.context->counts, *p, index);
}

// ---- human ----

using Human = DefaultDetectInfoStdHuman;

// Walk and run share the touch-down test and split at a total root speed of 10, so they cannot
// both fire. Walk also asks for a reading of at least 0.2 from the foot, which filters out feet
// that barely move. If both feet come down in one frame, foot 0 is reported.
bool Human::FootWalk::Detect(DetectQuery& q) const {
    View v(q);
    for (int k = 0; k < 2; ++k) {
        if (v.TouchDown(k) && v.Read(v.cur, 5, k, 2, 3) >= 0.2f && v.RootTotal(v.cur) < 10.0f &&
            v.Forwards()) {
            q.Report(kFootWalk, k, Strength(q, kFootWalk, k));
            return true;
        }
    }
    return false;
}

bool Human::FootRun::Detect(DetectQuery& q) const {
    View v(q);
    for (int k = 0; k < 2; ++k) {
        if (v.TouchDown(k) && v.RootTotal(v.cur) >= 10.0f && v.Forwards()) {
            q.Report(kFootRun, k, Strength(q, kFootRun, k));
            return true;
        }
    }
    return false;
}

// Going backwards sounds when a foot leaves the ground, not when it lands. Walk and run demand
// Forwards(), so a frame can never match both them and this rule.
bool Human::FootRetreat::Detect(DetectQuery& q) const {
    View v(q);
    for (int k = 0; k < 2; ++k) {
        if (v.LiftOff(k) && v.Backwards()) {
            q.Report(kFootRetreat, k, Strength(q, kFootRetreat, k));
            return true;
        }
    }
    return false;
}

namespace {
bool SecondAboveThird(const View& v, const MotionFrame& f, int k) {
    return v.Read(f, 6, k, 0, 1) > v.Read(f, 7, k, 0, 1);
}
}  // namespace

// Fires on the frame in which the height order of sources 6 and 7 turns over for a foot, with both
// feet on the ground. FootStand below is the mirror image; equal heights count as standing in
// both.
bool Human::FootSquat::Detect(DetectQuery& q) const {
    View v(q);
    if (!v.Contact(v.cur, 0) || !v.Contact(v.cur, 1)) return false;
    for (int k = 0; k < 2; ++k) {
        if (SecondAboveThird(v, v.cur, k) && !SecondAboveThird(v, v.prev, k)) {
            q.Report(kFootSquat, k, Strength(q, kFootSquat, k));
            return true;
        }
    }
    return false;
}

bool Human::FootStand::Detect(DetectQuery& q) const {
    View v(q);
    if (!v.Contact(v.cur, 0) || !v.Contact(v.cur, 1)) return false;
    for (int k = 0; k < 2; ++k) {
        if (SecondAboveThird(v, v.prev, k) && !SecondAboveThird(v, v.cur, k)) {
            q.Report(kFootStand, k, Strength(q, kFootStand, k));
            return true;
        }
    }
    return false;
}

bool Human::FootLadderStep::Detect(DetectQuery& q) const {
    View v(q);
    if ((v.cur.header->flags & kFrameOnLadder) == 0) return false;
    float limit = gLandingTuning.LadderSpeed;
    for (int k = 0; k < 2; ++k) {
        // Catches the moment a foot slows to below the limit. With a limit of 1.0, readings of 1.4
        // then 0.6 fire, and a following 0.3 does not, as the previous one was already below.
        if (v.Read(v.cur, 5, k, 2, 3) < limit && !(v.Read(v.prev, 5, k, 2, 3) < limit)) {
            q.Report(kFootLadderStep, k, Strength(q, kFootLadderStep, k));
            return true;
        }
    }
    return false;
}

bool Human::FootJump::Detect(DetectQuery& q) const {
    View v(q);
    // With the mode set, a jump is read from the root's vertical speed instead of the airborne
    // flag: it must cross 26.5 in this frame while both feet still touch. 20 to 30 fires; 30 to 35
    // does not, being past the limit already, nor does 20 to 45, which reaches the upper bound of
    // 40.
    if (v.c.mode != 0) {
        float before = std::fabs(v.prev.header->rootSpeed.y);
        float now = std::fabs(v.cur.header->rootSpeed.y);
        if (before < 26.5f && now >= 26.5f && now < 40.0f && v.Contact(v.cur, 0) &&
            v.Contact(v.cur, 1)) {
            q.Report(kFootJump, 0, Strength(q, kFootJump, 0));
            return true;
        }
        return false;
    }
    if (!v.AirborneStarts()) return false;
    int index = v.FirstFootOff();
    const FrameVector& s = v.cur.header->rootSpeed;
    // A jump on the spot has almost no horizontal speed (below about 0.32), so it gets a fixed
    // strength instead of one measured from movement.
    float strength = s.x * s.x + s.z * s.z < 0.1f ? 0.9f : Strength(q, kFootJump, index);
    q.Report(kFootJump, index, strength);
    return true;
}

namespace {
// The root must lose at least 15 of its vertical speed in one frame, for instance from 20 to 3,
// while a foot touches down. foot is written only on success.
bool ModeLanding(const View& v, int feet, std::int32_t& foot) {
    if (v.RootVerticalChange() > -15.0f) return false;
    for (int k = 0; k < feet; ++k)
        if (v.TouchDown(k)) {
            foot = k;
            return true;
        }
    return false;
}
}  // namespace

// Can report either kind: Landing changes it to the hard one after a long enough flight. With the
// mode set there is no hard landing, and the strength comes from the parameters rather than the
// tuning.
bool Human::FootLanding::Detect(DetectQuery& q) const {
    View v(q);
    std::int32_t kind = kFootLanding, foot = 0;
    float strength = 0.0f;
    if (v.c.mode != 0) {
        if (!ModeLanding(v, 2, foot)) return false;
        q.Report(kFootLanding, foot, Strength(q, kFootLanding, foot));
        return true;
    }
    if (!Landing(v, 2, true, kind, foot, strength)) return false;
    q.Report(kind, foot, strength);
    return true;
}

bool Human::FootSliding::Detect(DetectQuery&) const { return false; }
// Hard landings come from FootLanding. This kind stands before the plain landing in the foot list,
// and answering false lets the search go on to that rule.
bool Human::FootLandHard::Detect(DetectQuery&) const { return false; }
bool Human::ArmRaise::Detect(DetectQuery&) const { return false; }

bool Human::ArmShake::Detect(DetectQuery& q) const {
    View v(q);
    if (v.c.mode != 0) return false;
    // Leaving the ground or returning to it shakes the arms at full strength, ahead of the finer
    // rules below.
    if (View::Airborne(v.prev) != View::Airborne(v.cur)) {
        q.Report(kArmShake, 0, 1.0f);
        return true;
    }
    constexpr float kDown = -1.5708f;
    for (int k = 0; k < 2; ++k) {
        // Fires when the arm's angle rises past a quarter circle below zero, on the crossing frame
        // only.
        if (v.Read(v.cur, 10, k, 1, 0) > kDown && v.Read(v.prev, 10, k, 1, 0) <= kDown) {
            float r = Common::RandomUnitFloat();
            // Shifts the strength by up to 0.2 either way so repeated swings differ: 0.5 with a
            // draw of 0.75 becomes 0.6.
            q.Report(kArmShake, k, Clamp01(Strength(q, kArmShake, k) + r * 0.4f - 0.2f));
            return true;
        }
    }
    if ((v.cur.header->flags & kFrameArmSwing) != 0 && (v.TouchDown(0) || v.TouchDown(1))) {
        // Two statements keep the order of the draws fixed, which the arguments of a single call
        // would not.
        float r1 = Common::RandomUnitFloat();
        float r2 = Common::RandomUnitFloat();
        // The factor 1.8 favours arm 0: draws below about 0.56 truncate to 0, the rest to 1. The
        // strength lies between 0.25 and 0.75.
        q.Report(kArmShake, int(r1 * 1.8f), Clamp01(r2 * 0.5f + 0.25f));
        return true;
    }
    return false;
}

Human::DefaultDetectInfoStdHuman() = default;

bool Human::Initialize() {
    RaceDetectInfo::Initialize();
    // The position in this array is the kind under which a detector is stored, so the order must
    // match the kind numbers.
    IAutoSeMotionDetector* d[12] = {&walk_,   &run_,  &jump_,   &landing_,  &sliding_,  &retreat_,
                                    &squat_,  &stand_, &ladder_, &landHard_, &armShake_, &armRaise_};
    for (int k = 0; k < 12; ++k) SetDetector(k, d[k]);
    SetParam(kFootWalk, {1, 0, -5.0f, 5.0f});
    SetParam(kFootJump, {1, 0, -5.0f, 5.0f});
    SetParam(kFootLanding, {1, 0, -5.0f, 5.0f});
    SetParam(kFootRun, {1, 0, -10.0f, 20.0f});
    return true;
}

// ---- four feet, one foot, six feet: common pieces ----

namespace {

// Call after RaceDetectInfo::Initialize, which would otherwise put its defaults back. The wide
// ranges keep slow steps audible: a run reading of 5 gives (5 + 10) / 30 = 0.5.
void ManyFootParams(RaceDetectInfo& set) {
    set.SetParam(kFootWalk, {1, 0, -5.0f, 5.0f});
    set.SetParam(kFootRun, {1, 0, -10.0f, 20.0f});
}

}  // namespace

using Four = DefaultDetectInfoStd4Feet;

// Splits from run at 10 on the root's z speed, where the human set uses the total. The first foot
// in index order that touches down is reported, so several landing together give one event.
bool Four::FootWalk::Detect(DetectQuery& q) const {
    View v(q);
    if (!(v.RootZ() < 10.0f) || !v.Forwards()) return false;
    for (int k = 0; k < 4; ++k)
        if (v.TouchDown(k)) {
            q.Report(kFootWalk, k, Strength(q, kFootWalk, k));
            return true;
        }
    return false;
}

bool Four::FootRun::Detect(DetectQuery& q) const {
    View v(q);
    if (!(v.RootZ() >= 10.0f) || !v.Forwards()) return false;
    for (int k = 0; k < 4; ++k)
        if (v.TouchDown(k)) {
            q.Report(kFootRun, k, Strength(q, kFootRun, k));
            return true;
        }
    return false;
}

bool Four::FootRetreat::Detect(DetectQuery& q) const {
    View v(q);
    if (!v.Backwards()) return false;
    for (int k = 0; k < 4; ++k)
        if (v.LiftOff(k)) {
            q.Report(kFootRetreat, k, Strength(q, kFootRetreat, k));
            return true;
        }
    return false;
}

// With the mode set, this set reports no jump at all. A root that is practically still gets the
// fixed 0.9, since a measured strength would say little about the jump.
bool Four::FootJump::Detect(DetectQuery& q) const {
    View v(q);
    if (v.c.mode != 0 || !v.AirborneStarts()) return false;
    int index = v.FirstFootOff();
    float strength = std::fabs(v.RootTotal(v.cur)) < 0.001f ? 0.9f : Strength(q, kFootJump, index);
    q.Report(kFootJump, index, strength);
    return true;
}

// With the mode set, any of the four feet may touch down; otherwise the shared rule looks at feet
// 0 and 1 only.
bool Four::FootLanding::Detect(DetectQuery& q) const {
    View v(q);
    std::int32_t kind = kFootLanding, foot = 0;
    float strength = 0.0f;
    if (v.c.mode != 0) {
        if (!ModeLanding(v, 4, foot)) return false;
        q.Report(kFootLanding, foot, Strength(q, kFootLanding, foot));
        return true;
    }
    // Four-footed landings are never hard ones.
    if (!Landing(v, 4, false, kind, foot, strength)) return false;
    q.Report(kFootLanding, foot, strength);
    return true;
}

Four::DefaultDetectInfoStd4Feet() = default;

// The kinds left without a detector stay null and are skipped by RunList, so the default foot list
// can remain as it is.
bool Four::Initialize() {
    RaceDetectInfo::Initialize();
    SetDetector(kFootWalk, &walk_);
    SetDetector(kFootRun, &run_);
    SetDetector(kFootJump, &jump_);
    SetDetector(kFootLanding, &landing_);
    SetDetector(kFootRetreat, &retreat_);
    ManyFootParams(*this);
    return true;
}

// ---- winged ----

using Wing = DefaultDetectInfoStdWing;

namespace {
bool SecondWingAbove(const View& v, const MotionFrame& f, int k) {
    return v.Read(f, 12, k, 0, 1) > v.Read(f, 11, k, 0, 1);
}
// The exact opposite of SecondWingAbove for ordinary numbers, with a tie counted here. One wing
// can therefore not go up and down in the same frame.
bool FirstWingAtOrAbove(const View& v, const MotionFrame& f, int k) {
    return v.Read(f, 11, k, 0, 1) >= v.Read(f, 12, k, 0, 1);
}
}  // namespace

bool Wing::WingUp::Detect(DetectQuery& q) const {
    View v(q);
    for (int k = 0; k < 2; ++k)
        if (SecondWingAbove(v, v.cur, k) && !SecondWingAbove(v, v.prev, k)) {
            q.Report(kWingUp, k, Strength(q, kWingUp, k));
            return true;
        }
    return false;
}

bool Wing::WingDown::Detect(DetectQuery& q) const {
    View v(q);
    for (int k = 0; k < 2; ++k)
        if (FirstWingAtOrAbove(v, v.cur, k) && !FirstWingAtOrAbove(v, v.prev, k)) {
            q.Report(kWingDown, k, Strength(q, kWingDown, k));
            return true;
        }
    return false;
}

Wing::DefaultDetectInfoStdWing() = default;

// Keeps the base parameters for both wing kinds, so a reading of 2.75 in the range 0.5 to 5 gives
// a strength of 0.5.
bool Wing::Initialize() {
    RaceDetectInfo::Initialize();
    SetDetector(kWingUp, &up_);
    SetDetector(kWingDown, &down_);
    return true;
}

// ---- one foot ----

using One = DefaultDetectInfo1Foot;

// The direction of travel is not tested, so a touch-down while moving backwards counts as a step
// as well; this set has no retreat rule.
bool One::FootWalk::Detect(DetectQuery& q) const {
    View v(q);
    if (!(v.RootZ() < 10.0f) || !v.TouchDown(0)) return false;
    q.Report(kFootWalk, 0, Strength(q, kFootWalk, 0));
    return true;
}

bool One::FootRun::Detect(DetectQuery& q) const {
    View v(q);
    if (!(v.RootZ() >= 10.0f) || !v.TouchDown(0)) return false;
    q.Report(kFootRun, 0, Strength(q, kFootRun, 0));
    return true;
}

bool One::FootJump::Detect(DetectQuery& q) const {
    View v(q);
    if (v.c.mode != 0 || !v.AirborneStarts()) return false;
    float strength = std::fabs(v.RootTotal(v.cur)) < 0.001f ? 0.9f : Strength(q, kFootJump, 0);
    q.Report(kFootJump, 0, strength);
    return true;
}

bool One::FootLanding::Detect(DetectQuery& q) const {
    View v(q);
    if (v.c.mode != 0 || !v.AirborneEnds()) return false;
    q.Report(kFootLanding, 0, Strength(q, kFootLanding, 0));
    return true;
}

One::DefaultDetectInfo1Foot() = default;

bool One::Initialize() {
    RaceDetectInfo::Initialize();
    SetDetector(kFootWalk, &walk_);
    SetDetector(kFootRun, &run_);
    SetDetector(kFootJump, &jump_);
    ManyFootParams(*this);
    return true;
}

// ---- six feet ----

using Six = DefaultDetectInfo6Foot;

namespace {
bool AnyTouchDown(const View& v, int feet) {
    for (int k = 0; k < feet; ++k)
        if (v.TouchDown(k)) return true;
    return false;
}
}  // namespace

// Any of the six feet can trigger the step, but it is reported, and its strength measured, as foot
// 0.
bool Six::FootWalk::Detect(DetectQuery& q) const {
    View v(q);
    if (!(v.RootZ() < 10.0f) || !v.Forwards() || !AnyTouchDown(v, 6)) return false;
    q.Report(kFootWalk, 0, Strength(q, kFootWalk, 0));
    return true;
}

bool Six::FootRun::Detect(DetectQuery& q) const {
    View v(q);
    if (!(v.RootZ() >= 10.0f) || !v.Forwards() || !AnyTouchDown(v, 6)) return false;
    q.Report(kFootRun, 0, Strength(q, kFootRun, 0));
    return true;
}

// Uses the braking rule with the mode clear, unlike the human and four-footed sets, and watches
// only the first two feet.
bool Six::FootLanding::Detect(DetectQuery& q) const {
    View v(q);
    std::int32_t foot = 0;
    if (v.c.mode != 0 || !ModeLanding(v, 2, foot)) return false;
    q.Report(kFootLanding, foot, Strength(q, kFootLanding, foot));
    return true;
}

bool Six::FootRetreat::Detect(DetectQuery& q) const {
    View v(q);
    for (int k = 0; k < 6; ++k) {
        // The first four feet count when they lift off, the last two when they touch down. The
        // turn belongs to the whole body, so once one foot has changed, a forward frame can end
        // the search at once.
        bool changed = k < 4 ? v.LiftOff(k) : v.TouchDown(k);
        if (!changed) continue;
        if (!v.Backwards()) return false;
        q.Report(kFootRetreat, 0, Strength(q, kFootRetreat, 0));
        return true;
    }
    return false;
}

// Compared like the human rule (previous below 25, current from 25 up to 40) once the
// front feet both lift off; taken literally the rule could never fire.
bool Six::FootJump::Detect(DetectQuery& q) const {
    View v(q);
    // Both front feet must leave the ground in the same frame. Neither the mode nor the airborne
    // flag is looked at.
    if (!v.LiftOff(0) || !v.LiftOff(1)) return false;
    float before = std::fabs(v.prev.header->rootSpeed.y);
    float now = std::fabs(v.cur.header->rootSpeed.y);
    if (!(before < 25.0f && now >= 25.0f && now < 40.0f)) return false;
    q.Report(kFootJump, 0, Strength(q, kFootJump, 0));
    return true;
}

Six::DefaultDetectInfo6Foot() = default;

bool Six::Initialize() {
    RaceDetectInfo::Initialize();
    SetDetector(kFootWalk, &walk_);
    SetDetector(kFootRun, &run_);
    SetDetector(kFootJump, &jump_);
    SetDetector(kFootLanding, &landing_);
    SetDetector(kFootRetreat, &retreat_);
    ManyFootParams(*this);
    return true;
}

// ---- table ----

BodySetTable::BodySetTable() {
    std::fill(std::begin(sets_), std::end(sets_), nullptr);
    std::fill(std::begin(before_), std::end(before_), nullptr);
    std::fill(std::begin(after_), std::end(after_), nullptr);
}

// Stores the pointer only; a later call for the same index replaces it, null empties the place,
// and an index out of range is ignored.
void BodySetTable::Register(int index, RaceDetectInfo* set) {
    if (index >= 0 && index < kBodySets) sets_[index] = set;
}

RaceDetectInfo* BodySetTable::Get(int index) const {
    return index >= 0 && index < kBodySets ? sets_[index] : nullptr;
}

void BodySetTable::SetBefore(int slot, IAutoSeMotionDetector* detector) {
    if (slot >= 0 && slot < 4) before_[slot] = detector;
}

void BodySetTable::SetAfter(int slot, IAutoSeMotionDetector* detector) {
    if (slot >= 0 && slot < 4) after_[slot] = detector;
}

bool BodySetTable::Detect(DetectQuery& q) const {
    q.kind = -1;
    q.index = -1;
    q.strength = 0.0f;
    q.flags = 0;
    for (const IAutoSeMotionDetector* d : before_)
        if (d != nullptr && d->Detect(q)) return true;
    // Only 0-5 name body sets; the index comes from character data.
    const RaceDetectInfo* set =
        q.context->bodySetIndex < std::uint32_t(kBodySets) ? sets_[q.context->bodySetIndex] : nullptr;
    // Without a set the detectors placed after are not tried either.
    if (set == nullptr) return false;
    if (set->RunList(q.type, q)) return true;
    for (const IAutoSeMotionDetector* d : after_)
        if (d != nullptr && d->Detect(q)) return true;
    return false;
}

namespace {

// Objects in one source file are constructed in the order they are defined, so the sets and the
// table must stay above gRegisterBodySets, whose constructor uses them.
DefaultDetectInfoStdHuman gHumanSet;
DefaultDetectInfoStd4Feet gFourFeetSet;
DefaultDetectInfoStdWing gWingSet;
DefaultDetectInfo1Foot gOneFootSet;
DefaultDetectInfo6Foot gSixFootSet;
BodySetTable gBodySetTable;

struct RegisterBodySets {
    RegisterBodySets() {
        for (int i = 0; i < kBodySets; ++i) gBodySetTable.Register(i, nullptr);
        RaceDetectInfo* sets[5] = {&gHumanSet, &gFourFeetSet, &gWingSet, &gOneFootSet, &gSixFootSet};
        for (int i = 0; i < 5; ++i) {
            sets[i]->Initialize();
            // Index 0 stays empty, so an analyser whose body-set index was never set gets no
            // events. Human is 1, four feet 2, winged 3, one foot 4 and six feet 5; character data
            // relies on these numbers.
            gBodySetTable.Register(i + 1, sets[i]);
        }
    }
} gRegisterBodySets;

}  // namespace

// The analyser picks this up in Setup. A static object in another source file could reach the
// table before the sets are registered, so it should not be used before main.
BodySetTable& BodySetTable::Default() { return gBodySetTable; }

}  // namespace Varn::Kiva::Engine::Sd::FootStep
