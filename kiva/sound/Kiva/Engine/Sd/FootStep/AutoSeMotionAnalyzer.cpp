/*
 * Turns one actor's raw joint input into speeds, angles and contact state, then into foot, arm and
 * wing events. Setup carves one block into three frames: two that Analyze writes by turns, so the
 * last one stays at hand for differences, and a third that the game fills. Analyze finishes the
 * new frame, flips writeBit_, and lets DetectionPass compare the two through the body-set table;
 * the getters then read results_. Setup must succeed first, and the input needs a fresh positive
 * time step before each Analyze. Records go to the debug link along the way, and a snapshot to the
 * history ring if there is one.
 */
#include <Kiva/Engine/Sd/FootStep/AutoSeMotionAnalyzer.h>

#include <Kiva/Engine/Common/TimeMilliseconds.h>
#include <Kiva/Engine/Sd/FootStep/AutoSeDebugLink.h>
#include <Kiva/Engine/Sd/FootStep/Detectors.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <atomic>
#include <cstddef>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::FootStep {

namespace {

// The components are absolute, so direction is lost; w holds the total. The 3.6 turns units per
// second into thousands of units per hour: d = (0.03, 0, 0.04) over 0.02 s gives k = 180 and the
// result (5.4, 0, 7.2, 9). dt must be above zero, which Analyze checks.
Math::Vector SpeedOf(const Math::Vector& d, float dt) {
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float k = 3.6f / dt;
    return Math::Vector(std::fabs(d.x) * k, std::fabs(d.y) * k, std::fabs(d.z) * k, len * k);
}

// Subtracts w as well, so that for two speeds the w of the result is the change in total speed,
// which the landing rule reads.
Math::Vector Sub(const Math::Vector& a, const Math::Vector& b) {
    return Math::Vector(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}

// Clears w because a joint position may carry the ground-contact flag there, which must not leak
// into a distance.
Math::Vector Sub3(const Math::Vector& a, const Math::Vector& b) {
    return Math::Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}

std::uint32_t Now() { return std::uint32_t(Common::GetTimeMilliseconds()); }

// Analysers post a serial, not their address: it fits the record's 32-bit word and keeps
// addresses out of a block other processes read.
std::uint32_t NextSerial() {
    // Zero is skipped when the counter wraps, since a serial is promised to be non-zero. Relaxed
    // order is enough: the number has to be unique, and no other data is published through it.
    static std::atomic<std::uint32_t> next{0};
    std::uint32_t s;
    do s = next.fetch_add(1, std::memory_order_relaxed) + 1; while (s == 0);
    return s;
}

}  // namespace

namespace {
// Read by Reset alone, so a change reaches an existing analyser only at its next Reset.
std::atomic<bool> gHistorySwitch{false};
}  // namespace

bool IsHistorySwitchOn() { return gHistorySwitch.load(std::memory_order_relaxed); }

namespace testing {
void SetHistorySwitch(bool on) { gHistorySwitch.store(on, std::memory_order_relaxed); }
}  // namespace testing

// Release comes first, while block_ and serial_ still describe the old frames, so that their
// release can be posted. From the constructor block_ is null and nothing is posted.
void AutoSeMotionAnalyzer::Reset() {
    Release();
    writeBit_ = readBit_ = frameCount_ = 0;
    tag_ = 1;
    mode_ = displacementGiven_ = gameFlag_ = 0;
    bodySetIndex_ = 0;
    footCount_ = armCount_ = wingCount_ = 0xFFFFFFFFu;
    table_ = nullptr;
    for (AutoSeResult& r : results_) r = AutoSeResult{};
    setupValue_ = noFootTime_ = 0.0f;
    noFootFlag_ = 0;
    flags_ = 3;
    if (IsHistorySwitchOn()) AllocateHistory();
}

bool AutoSeMotionAnalyzer::Setup(std::uint32_t feet, std::uint32_t arms, std::uint32_t wings,
                                 float value) {
    FreeFrames();
    table_ = &BodySetTable::Default();
    // The block holds three headers, then three foot arrays, three arm arrays and three wing
    // arrays. With 2 feet, 2 arms and no wings that is 3 headers, 6 foot blocks and 6 limb blocks,
    // and the wing pointers stay null.
    std::size_t size = 3 * (sizeof(MotionFrameHeader) + std::size_t(feet) * sizeof(FootBlock) +
                            std::size_t(arms) * sizeof(LimbBlock) +
                            std::size_t(wings) * sizeof(LimbBlock));
    block_ = SdMemoryAllocator::Allocate(size, kLabelFootStep, 16);
    if (block_ == nullptr) return false;
    // Zeroing also leaves the input's time step at 0, so Analyze does nothing until the game has
    // filled a frame.
    std::memset(block_, 0, size);
    auto* bytes = static_cast<std::uint8_t*>(block_);
    auto* headers = reinterpret_cast<MotionFrameHeader*>(bytes);
    bytes += 3 * sizeof(MotionFrameHeader);
    for (int i = 0; i < 3; ++i) frames_[i].header = &headers[i];
    for (int i = 0; i < 3; ++i, bytes += feet * sizeof(FootBlock))
        frames_[i].feet = feet ? reinterpret_cast<FootBlock*>(bytes) : nullptr;
    for (int i = 0; i < 3; ++i, bytes += arms * sizeof(LimbBlock))
        frames_[i].arms = arms ? reinterpret_cast<LimbBlock*>(bytes) : nullptr;
    for (int i = 0; i < 3; ++i, bytes += wings * sizeof(LimbBlock))
        frames_[i].wings = wings ? reinterpret_cast<LimbBlock*>(bytes) : nullptr;
    footCount_ = feet;
    armCount_ = arms;
    wingCount_ = wings;
    setupValue_ = value;
    serial_ = NextSerial();
    AutoSeDebugLink::Global().PostEvent(kRecordCreated, serial_, Now());
    return true;
}

// The record is posted only while a block is held, so a second Release, or one after a failed
// Setup, stays silent.
void AutoSeMotionAnalyzer::Release() {
    if (block_ != nullptr) AutoSeDebugLink::Global().PostEvent(kRecordReleased, serial_, Now());
    FreeFrames();
    FreeHistory();
}

bool AutoSeMotionAnalyzer::AllocateHistory() {
    if (history_ != nullptr) return true;
    history_ = static_cast<AutoSeHistory*>(
        SdMemoryAllocator::Allocate(sizeof(AutoSeHistory), kLabelFootStep, 16));
    if (history_ == nullptr) return false;
    std::memset(static_cast<void*>(history_), 0, sizeof(AutoSeHistory));
    return true;
}

void AutoSeMotionAnalyzer::FreeHistory() {
    SdMemoryAllocator::Free(history_);
    history_ = nullptr;
}

// Needs history_ and a frame block, and must run after writeBit_ has flipped, since CurrentFrame()
// looks at the other side of it. The ring has eight slots: after slot 7, next returns to 0 and the
// oldest snapshot is overwritten.
void AutoSeMotionAnalyzer::WriteSnapshot() {
    AutoSeHistory& h = *history_;
    AutoSeSnapshot& s = h.slots[h.next & 7u];
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    const MotionFrame& cur = CurrentFrame();
    std::memcpy(s.header, cur.header, sizeof s.header);
    // The snapshot arrays have a fixed size, so further feet or limbs are dropped here, while
    // config below keeps the full counts.
    std::uint32_t feet = footCount_ < 6 ? footCount_ : 6;
    std::uint32_t arms = armCount_ < 2 ? armCount_ : 2;
    std::uint32_t wings = wingCount_ < 2 ? wingCount_ : 2;
    if (feet) std::memcpy(s.feet, cur.feet, feet * sizeof(FootBlock));
    if (arms) std::memcpy(s.arms, cur.arms, arms * sizeof(LimbBlock));
    if (wings) std::memcpy(s.wings, cur.wings, wings * sizeof(LimbBlock));
    s.control[0] = tag_;
    s.control[1] = mode_;
    s.control[2] = displacementGiven_;
    s.control[3] = gameFlag_;
    for (int i = 0; i < 3; ++i) s.results[i] = results_[i];
    h.config[0] = bodySetIndex_;
    h.config[1] = footCount_;
    h.config[2] = armCount_;
    h.config[3] = wingCount_;
    h.next = (h.next + 1) & 7u;
}

void AutoSeMotionAnalyzer::FreeFrames() {
    SdMemoryAllocator::Free(block_);
    block_ = nullptr;
    // The frame pointers all lead into the block just freed, so they are cleared along with it.
    for (MotionFrame& f : frames_) f = MotionFrame{};
}

FrameCounts AutoSeMotionAnalyzer::Counts() const {
    FrameCounts c;
    if (block_ == nullptr) return c;
    c.feet = std::int32_t(footCount_);
    c.arms = std::int32_t(armCount_);
    c.wings = std::int32_t(wingCount_);
    return c;
}

// Positions are taken relative to the root and turned by -yaw into the actor's own axes. Speeds
// are therefore relative to the body too: a foot planted on the ground still shows speed while the
// actor moves over it. On the first frame there is nothing to compare with, so both speed vectors
// are zero.
void AutoSeMotionAnalyzer::AnalyzeJoints(JointBlock* cur, const JointBlock* prev,
                                         const JointBlock* in, int joints,
                                         const Math::Vector& root, float yaw, float dt) {
    Math::Matrix44 r;
    r.makeRotationY(-yaw);
    for (int j = 0; j < joints; ++j) {
        Math::Vector local;
        r.transformVector(local, Sub3(in[j].position, root));
        local.w = 0.0f;
        cur[j].position = local;
    }
    for (int j = 0; j < joints; ++j) {
        if (frameCount_ == 0) {
            cur[j].speed = Math::Vector();
            cur[j].speedChange = Math::Vector();
        } else {
            cur[j].speed = SpeedOf(Sub3(cur[j].position, prev[j].position), dt);
            cur[j].speedChange = Sub(cur[j].speed, prev[j].speed);
        }
    }
}

void AutoSeMotionAnalyzer::Analyze() {
    if (block_ == nullptr) return;
    MotionFrameHeader& in = *frames_[2].header;
    float dt = in.timeStep;
    // Written this way round so that NaN is rejected along with zero and negative steps. The
    // results of the last analysed frame stay in place.
    if (!(dt > 0.0f)) return;
    AutoSeDebugLink& link = AutoSeDebugLink::Global();
    const std::uint32_t t = Now();
    const std::uint32_t config[4] = {bodySetIndex_, footCount_, armCount_, wingCount_};
    link.PostData(kRecordConfig, serial_, t, config, sizeof config);

    MotionFrame& cur = frames_[writeBit_];
    const MotionFrame& prev = frames_[writeBit_ ^ 1u];
    MotionFrameHeader& h = *cur.header;
    const MotionFrameHeader& ph = *prev.header;
    h.rootPosition = in.rootPosition;
    std::memcpy(h.rotation, in.rotation, sizeof(h.rotation));
    h.timeStep = dt;
    h.flags = std::uint8_t(in.flags & kFrameInputFlags);
    // Adds up over consecutive airborne frames and drops to 0 on the landing frame itself, so a
    // detector that wants the length of the flight must read the previous frame.
    h.airborneTime = (h.flags & kFrameAirborne) ? ph.airborneTime + dt : 0.0f;

    float yaw = h.rotation[1];
    if (frameCount_ == 0) {
        h.rootSpeed = Math::Vector();
        h.rootSpeedChange = Math::Vector();
        h.heading = 0.0f;
        h.turn = 0.0f;
        h.horizontalSpeed = 0.0f;
    } else {
        Math::Vector d;
        // The game may hand over the root's displacement in the input's rootSpeed. Using it clears
        // the flag, so it must be given anew for each frame.
        if (displacementGiven_) {
            d = in.rootSpeed;
            displacementGiven_ = 0;
        } else {
            d = Sub3(h.rootPosition, ph.rootPosition);
        }
        h.rootSpeed = SpeedOf(d, dt);
        h.rootSpeedChange = Sub(h.rootSpeed, ph.rootSpeed);
        h.horizontalSpeed = std::sqrt(d.x * d.x + d.z * d.z) * 3600.0f / dt / 1000.0f;
        // Below this speed the direction of travel is mostly noise, so the actor counts as facing
        // the way it moves, with no turn.
        if (h.horizontalSpeed < 0.1f) {
            h.turn = 0.0f;
            h.heading = yaw;
        } else {
            h.heading = std::atan2(d.x, d.z);
            float y = WrapAngle(yaw);
            float hd = WrapAngle(h.heading);
            // Brings the heading within half a circle of the yaw, so that turn is the short way
            // round. With y = 3.0 and hd = -3.0, hd becomes 3.283 and turn is -0.283 instead of
            // 6.0.
            if (y - kPi > hd) hd += kTwoPi;
            if (hd > y + kPi) hd -= kTwoPi;
            h.turn = y - hd;
        }
    }

    // The 32-bit layout's pointer words are left out.
    link.PostData(kRecordHeader, serial_, t, &h, offsetof(MotionFrameHeader, arrayWords));

    // Assumed until a foot on the ground clears it, so an actor without feet keeps adding to
    // noFootTime_.
    noFootFlag_ = 1;
    for (std::uint32_t k = 0; k < footCount_; ++k) {
        FootBlock& f = cur.feet[k];
        const FootBlock& inF = frames_[2].feet[k];
        AnalyzeJoints(f.joint, prev.feet[k].joint, inF.joint, 3, in.rootPosition, yaw, dt);
        // AnalyzeJoints has just zeroed w in the output position, so the contact flag is taken
        // from the input and set again as a plain 1 or 0.
        bool ground = inF.joint[0].position.w != 0.0f;
        f.joint[0].position.w = ground ? 1.0f : 0.0f;
        if (ground) noFootFlag_ = 0;
        f.joint[0].angles = AnglesOf(Sub3(f.joint[1].position, f.joint[0].position));
        f.joint[2].angles = AnglesOf(Sub3(f.joint[1].position, f.joint[2].position));
        // The middle joint gets the difference between the directions in which the two outer
        // joints see it, a measure of the bend.
        for (int c = 0; c < 4; ++c)
            f.joint[1].angles[c] = WrapAngle(f.joint[0].angles[c] - f.joint[2].angles[c]);
    }
    if (footCount_ > 0)
        link.PostData(kRecordFeet, serial_, t, cur.feet, std::uint32_t(footCount_ * sizeof(FootBlock)));
    noFootTime_ = noFootFlag_ ? noFootTime_ + dt : 0.0f;

    auto limbs = [&](LimbBlock* curL, const LimbBlock* prevL, const LimbBlock* inL,
                     std::uint32_t count) {
        for (std::uint32_t k = 0; k < count; ++k) {
            AnalyzeJoints(curL[k].joint, prevL[k].joint, inL[k].joint, 2, in.rootPosition, yaw,
                          dt);
            curL[k].joint[0].angles =
                AnglesOf(Sub3(curL[k].joint[1].position, curL[k].joint[0].position));
            curL[k].joint[1].angles =
                AnglesOf(Sub3(curL[k].joint[0].position, curL[k].joint[1].position));
        }
    };
    limbs(cur.arms, prev.arms, frames_[2].arms, armCount_);
    if (armCount_ > 0)
        link.PostData(kRecordArms, serial_, t, cur.arms, std::uint32_t(armCount_ * sizeof(LimbBlock)));
    limbs(cur.wings, prev.wings, frames_[2].wings, wingCount_);
    if (wingCount_ > 0)
        link.PostData(kRecordWings, serial_, t, cur.wings, std::uint32_t(wingCount_ * sizeof(LimbBlock)));
    const std::uint8_t control[4] = {tag_, mode_, displacementGiven_, gameFlag_};
    link.PostData(kRecordControl, serial_, t, control, sizeof control);

    // The flip makes the finished frame the current one. It has to come before the detection
    // passes and the snapshot, which both go through CurrentFrame().
    writeBit_ ^= 1u;
    if (frameCount_ > 1) {
        readBit_ ^= 1u;
    } else {
        ++frameCount_;
    }
    for (int type = 0; type < 3; ++type) DetectionPass(type);
    if (history_ != nullptr) WriteSnapshot();
    // Marks the input as used: a further Analyze without a new time step returns early.
    in.timeStep = 0.0f;
}

void AutoSeMotionAnalyzer::DetectionPass(int type) {
    // Cleared first, so a pass that finds nothing leaves kind -1 and no old event is read twice.
    results_[type] = AutoSeResult{};
    if (frameCount_ == 0 || !DetectionEnabled() || table_ == nullptr) return;
    DetectContext context;
    context.bodySetIndex = bodySetIndex_;
    context.counts = Counts();
    context.current = &CurrentFrame();
    context.previous = &PreviousFrame();
    context.mode = mode_;
    DetectQuery query;
    query.context = &context;
    query.type = type;
    if (table_->Detect(query)) results_[type] = AutoSeResult{query.kind, query.index, query.strength};
}

std::int32_t AutoSeMotionAnalyzer::GetFootEvent(std::int32_t* index, float* strength) const {
    if (index) *index = results_[0].index;
    if (strength) *strength = results_[0].strength;
    return results_[0].kind;
}

std::int32_t AutoSeMotionAnalyzer::GetArmEvent(std::int32_t* index, float* strength) const {
    if (index) *index = results_[1].index;
    if (strength) *strength = results_[1].strength;
    return results_[1].kind;
}

std::int32_t AutoSeMotionAnalyzer::GetWingEvent(std::int32_t* index, float* strength) const {
    if (index) *index = results_[2].index;
    if (strength) *strength = results_[2].strength;
    return results_[2].kind;
}

// A tie goes to the lower index, as the comparison is strict: speeds 4.0, 1.5, 1.5 give foot 1.
// Without feet or frames the result is -1 and the speed stays at the largest float.
std::int32_t AutoSeMotionAnalyzer::FindSlowestFoot(float* speed) const {
    std::int32_t best = -1;
    float bestSpeed = 3.4028235e38f;
    if (block_ != nullptr) {
        const MotionFrame& cur = CurrentFrame();
        for (std::uint32_t k = 0; k < footCount_; ++k) {
            float s = cur.feet[k].joint[0].speed.w;
            if (s < 0.0f) s = 0.0f;
            if (s < bestSpeed) {
                bestSpeed = s;
                best = std::int32_t(k);
            }
        }
    }
    if (speed) *speed = bestSpeed;
    return best;
}

// Leaves out 6 and 7, where the human set places squat and stand, and the -1 of an empty result.
bool AutoSeMotionAnalyzer::IsFootContactKind(std::int32_t kind) {
    return (kind >= 0 && kind <= 5) || kind == 8 || kind == 9;
}

}  // namespace Varn::Kiva::Engine::Sd::FootStep
