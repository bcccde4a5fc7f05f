// Foot-sound detectors and body sets: the rules that turn two motion frames into foot, arm
// and wing events, the five default body sets and the global table the analysers use.
#pragma once
#include <Kiva/Engine/Sd/FootStep/MotionFrame.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::FootStep {

inline constexpr int kDetectKinds = 14;
inline constexpr int kBodySets = 6;

// Values index detectors_ and params_, so they must stay dense from 0: feet take 0-9, arms 10-11,
// wings 12-13. A new kind also needs kDetectKinds raised and room in the matching list of
// RaceDetectInfo.
enum DetectKind : std::int32_t {
    kFootWalk = 0, kFootRun, kFootJump, kFootLanding, kFootSliding, kFootRetreat, kFootSquat,
    kFootStand, kFootLadderStep, kFootLandHard, kArmShake, kArmRaise, kWingUp, kWingDown,
};

enum DetectPass : int { kPassFoot = 0, kPassArm = 1, kPassWing = 2 };

struct DetectParam {
    std::uint32_t source;  // feature source; 0 = the constant maximum
    std::uint32_t curve;   // 0 linear, 1 sine, 2 one minus cosine
    float minimum;
    float maximum;
};

// Holds plain pointers to the two frames, so the frames must outlive any query that uses the
// context. Both start null, as on a first frame with nothing before it.
struct DetectContext {
    std::uint32_t bodySetIndex = 0;
    FrameCounts counts;
    const MotionFrame* current = nullptr;
    const MotionFrame* previous = nullptr;
    std::uint8_t mode = 0;
};

inline constexpr std::uint8_t kStrengthSet = 0x01;

// Carries the question in and the answer out: the caller sets context and type, a detector fills
// the rest through Report. Kind and index stay -1 until then, since 0 is a valid kind (kFootWalk)
// and a valid body part.
struct DetectQuery {
    const DetectContext* context = nullptr;
    int type = kPassFoot;
    std::int32_t kind = -1;
    std::int32_t index = -1;
    float strength = 0.0f;
    std::uint8_t flags = 0;

    // Overwrites any earlier answer in the same query. The flag is OR-ed in, so other bits
    // survive, and it tells a reported strength of 0 from the initial 0.
    void Report(std::int32_t k, std::int32_t i, float s) {
        kind = k;
        index = i;
        strength = s;
        flags |= kStrengthSet;
    }
};

// Tuning of the landing and ladder rules.
struct LandingTuning {
    float LandingScale = 40.0f;
    float LandingFloor = 0.95f;
    std::uint8_t LandingNeedsContact = 0;
    float HardLandingTime = 0.9f;  // seconds in the air
    float LadderSpeed = 5.0f;      // km/h
};
// Returns a mutable reference, so a write through it changes the tuning itself and not a copy.
LandingTuning& GetLandingTuning();

// One rule for one event. Detect is const and gets its whole input from the query, so whatever it
// finds has to leave through that query as well.
class IAutoSeMotionDetector {
public:
    virtual ~IAutoSeMotionDetector() = default;
    virtual bool Detect(DetectQuery& query) const = 0;
    virtual int GetDetectorType() const = 0;
};

// Maps each kind to a detector and its parameters, with one ordered list of kinds per body area.
// Derived sets own the detector objects as members; this base keeps bare pointers to them.
class RaceDetectInfo {
public:
    RaceDetectInfo();
    virtual ~RaceDetectInfo() = default;
    // Copying is barred because a copy's pointers would still lead to the detectors inside the
    // source object, whose owner_ also names the source.
    RaceDetectInfo(const RaceDetectInfo&) = delete;
    RaceDetectInfo& operator=(const RaceDetectInfo&) = delete;

    // Separate from the constructor because a virtual call made while the base is being
    // constructed would not reach the derived override.
    virtual bool Initialize();
    virtual void Unused() {}

    // The pointer is not owned: the defaulted destructor deletes nothing, so the detector must
    // live as long as this set is used.
    void SetDetector(int kind, IAutoSeMotionDetector* detector);
    IAutoSeMotionDetector* GetDetector(int kind) const;
    void SetParam(int kind, const DetectParam& param);
    // Null outside 0-13.
    const DetectParam* GetParam(int kind) const;
    bool RunList(int type, DetectQuery& query) const;

    // The lists have 10 + 2 + 2 = 14 entries, one for each kind. Entries are unsigned bytes, so a
    // -1 stored here would read back as 255.
    std::uint8_t footList[10];
    std::uint8_t armList[2];
    std::uint8_t wingList[2];

private:
    IAutoSeMotionDetector* detectors_[kDetectKinds];
    DetectParam params_[kDetectKinds];
};

// The strength of an event from the parameter record and body part i of a frame.
float EventStrength(const MotionFrame& frame, const FrameCounts& counts, const DetectParam& param,
                    int index);

class DefaultAutoSeDetectorBase : public IAutoSeMotionDetector {
public:
    explicit DefaultAutoSeDetectorBase(const RaceDetectInfo* owner) : owner_(owner) {}
    int GetDetectorType() const override { return 2; }

protected:
    float Strength(const DetectQuery& q, int kind, int index) const;
    // Not owned. The detectors below are members of the set they point to, so the owner outlives
    // them.
    const RaceDetectInfo* owner_;
};

// Declares a detector that inherits the owner constructor and leaves Detect to be defined per
// class. Being nested, FootWalk of one body set is a different type from FootWalk of another, and
// each needs its own Detect body.
#define KIVA_SD_DETECTOR(Name)                                                     \
    class Name : public DefaultAutoSeDetectorBase {                                \
    public:                                                                        \
        using DefaultAutoSeDetectorBase::DefaultAutoSeDetectorBase;                \
        bool Detect(DetectQuery& query) const override;                            \
    }

// Covers the ten foot kinds and both arm kinds, with no wing detector.
class DefaultDetectInfoStdHuman : public RaceDetectInfo {
public:
    KIVA_SD_DETECTOR(FootWalk);
    KIVA_SD_DETECTOR(FootRun);
    KIVA_SD_DETECTOR(FootJump);
    KIVA_SD_DETECTOR(FootLanding);
    KIVA_SD_DETECTOR(FootSliding);
    KIVA_SD_DETECTOR(FootRetreat);
    KIVA_SD_DETECTOR(FootSquat);
    KIVA_SD_DETECTOR(FootStand);
    KIVA_SD_DETECTOR(FootLadderStep);
    KIVA_SD_DETECTOR(FootLandHard);
    KIVA_SD_DETECTOR(ArmShake);
    KIVA_SD_DETECTOR(ArmRaise);
    DefaultDetectInfoStdHuman();
    bool Initialize() override;

private:
    // Passing this here is sound because the base constructor merely stores the pointer; the set
    // is still under construction, so a detector must not call into it yet.
    FootWalk walk_{this};
    FootRun run_{this};
    FootJump jump_{this};
    FootLanding landing_{this};
    FootSliding sliding_{this};
    FootRetreat retreat_{this};
    FootSquat squat_{this};
    FootStand stand_{this};
    FootLadderStep ladder_{this};
    FootLandHard landHard_{this};
    ArmShake armShake_{this};
    ArmRaise armRaise_{this};
};

// Has five foot kinds and neither arms nor wings; sliding, squat, stand, ladder and hard landing
// have no detector of their own here.
class DefaultDetectInfoStd4Feet : public RaceDetectInfo {
public:
    KIVA_SD_DETECTOR(FootWalk);
    KIVA_SD_DETECTOR(FootRun);
    KIVA_SD_DETECTOR(FootJump);
    KIVA_SD_DETECTOR(FootLanding);
    KIVA_SD_DETECTOR(FootRetreat);
    DefaultDetectInfoStd4Feet();
    bool Initialize() override;

private:
    FootWalk walk_{this};
    FootRun run_{this};
    FootJump jump_{this};
    FootLanding landing_{this};
    FootRetreat retreat_{this};
};

class DefaultDetectInfoStdWing : public RaceDetectInfo {
public:
    KIVA_SD_DETECTOR(WingUp);
    KIVA_SD_DETECTOR(WingDown);
    DefaultDetectInfoStdWing();
    bool Initialize() override;

private:
    WingUp up_{this};
    WingDown down_{this};
};

class DefaultDetectInfo1Foot : public RaceDetectInfo {
public:
    KIVA_SD_DETECTOR(FootWalk);
    KIVA_SD_DETECTOR(FootRun);
    KIVA_SD_DETECTOR(FootJump);
    KIVA_SD_DETECTOR(FootLanding);  // owned but not registered
    DefaultDetectInfo1Foot();
    bool Initialize() override;

private:
    FootWalk walk_{this};
    FootRun run_{this};
    FootJump jump_{this};
    FootLanding landing_{this};
};

// Declares the same five kinds as the four-footed set, but as separate types, so a change to one
// rule leaves the other alone.
class DefaultDetectInfo6Foot : public RaceDetectInfo {
public:
    KIVA_SD_DETECTOR(FootWalk);
    KIVA_SD_DETECTOR(FootRun);
    KIVA_SD_DETECTOR(FootJump);
    KIVA_SD_DETECTOR(FootLanding);
    KIVA_SD_DETECTOR(FootRetreat);
    DefaultDetectInfo6Foot();
    bool Initialize() override;

private:
    FootWalk walk_{this};
    FootRun run_{this};
    FootJump jump_{this};
    FootLanding landing_{this};
    FootRetreat retreat_{this};
};

#undef KIVA_SD_DETECTOR

// Body sets by index (0-5; 0 stays empty) and the detectors tried before (6-9) and after
// (10-13) the body set's own list.
class BodySetTable {
public:
    // Keeps bare pointers and has no destructor of its own, so registered sets and detectors must
    // outlive the table.
    BodySetTable();
    // Ignored outside 0-5.
    void Register(int index, RaceDetectInfo* set);
    // Null outside 0-5.
    RaceDetectInfo* Get(int index) const;
    void SetBefore(int slot, IAutoSeMotionDetector* detector);
    void SetAfter(int slot, IAutoSeMotionDetector* detector);
    bool Detect(DetectQuery& query) const;

    // Hands out a reference, so a registration made through it is seen by later users of the same
    // table.
    static BodySetTable& Default();

private:
    RaceDetectInfo* sets_[kBodySets];
    IAutoSeMotionDetector* before_[4];
    IAutoSeMotionDetector* after_[4];
};

}  // namespace Varn::Kiva::Engine::Sd::FootStep
