// The per-frame brain of one damage source: in phase 7 it times the source's life, moves it
// through its program, decides whether contacts are tested, tests them (the obstacle's
// overlap list or every battle character), records hits per target and reports each hit
// through the battle API, lands the source on the ground and finally asks the battle main
// object to remove it; in phase 11 it keeps bound objects in step. Made and owned by its
// source; runs on the battle update thread and takes the battle's `lock` for phase 7.
#pragma once
#include <app/common/db/battle/DatabaseBattleDamageSource.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <memory>

namespace vireo::battle {

class BattleDamageSource;
class IBattleMagicControl;

// Hits on one target: three signed 10-bit counters (landed, missed, guarded) counted modulo
// 1024 in one word whose top two bits a reset keeps, and the clock at the last change.
struct HitRecord {
    std::int32_t chara = -1;
    std::int32_t object = -1;
    std::uint32_t counts = 0;
    std::int32_t stamp = 0;

    void reset();
    std::int32_t landed() const { return field(0); }
    std::int32_t missed() const { return field(10); }
    std::int32_t guarded() const { return field(20); }
    void addLanded(std::int32_t now) { add(0), stamp = now; }
    void addMissed(std::int32_t now) { add(10), stamp = now; }
    void addGuarded() { add(20); }
    // landed (with "u1MultiHitCount"), else landed + missed.
    std::int32_t attempts(const db::BattleDamageSourceInfo& row) const;
    // The next hit's index along the row's counting rules.
    std::int32_t nextHitIndex(const db::BattleDamageSourceInfo& row) const;

private:
    std::int32_t field(int shift) const {
        const std::int32_t v = std::int32_t(counts >> shift & 0x3ffu);
        return v >= 512 ? v - 1024 : v;
    }
    void add(int shift) {
        const std::uint32_t v = ((counts >> shift) + 1u) & 0x3ffu;
        counts = (counts & ~(0x3ffu << shift)) | v << shift;
    }
};
static_assert(sizeof(HitRecord) == 16, "a hit record is four words");

// Milliseconds of life on the battle clock, scaled per step.
struct LifeTimer {
    std::int32_t stamp = 0;
    float elapsed = -1.0f;
    void reset(std::int32_t now) { stamp = now, elapsed = 0.0f; }
    // A negative scale or an advance before the first reset stops the program.
    void advance(float scale, std::int32_t now);
};

class BattleDamageSourceControl {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;

    static constexpr std::uint32_t kFirstFrame = 0x1;
    static constexpr std::uint32_t kEnded = 0x2;
    static constexpr std::uint32_t kHitSomething = 0x4;
    static constexpr std::uint32_t kFinishReported = 0x8;
    static constexpr std::uint32_t kHitTarget = 0x10;
    static constexpr std::uint32_t kGroundHit = 0x20;
    static constexpr std::uint32_t kEndRequested = 0x40;
    static constexpr std::uint32_t kCharaContactUsed = 0x80;
    static constexpr std::uint32_t kPropNeedsIdle = 0x100;
    static constexpr std::int32_t kHitRecordCount = 32;

    // Creates the program the row names (control type 2 or 3), reported when it is not
    // registered; per-target records only for "u3MultiHitType" 1.
    explicit BattleDamageSourceControl(BattleDamageSource* source);
    virtual ~BattleDamageSourceControl();
    BattleDamageSourceControl(const BattleDamageSourceControl&) = delete;
    BattleDamageSourceControl& operator=(const BattleDamageSourceControl&) = delete;

    // When the control is started on its object: the program's start, then the life timer.
    void reset();
    // Phase 7 (life, move, contacts, end) or 11 (bound objects follow); others do nothing.
    void update(std::int32_t phase);
    // 0: the program's onHit with the character; 1: the bound effect, sound, character and
    // weapon prop go.
    std::int32_t onEvent(std::int32_t kind, std::int32_t value);

    HitRecord* addHitRecord(std::int32_t chara, std::int32_t object);
    HitRecord* findRecordByChara(std::int32_t chara);
    HitRecord* findRecordByObject(std::int32_t object);
    bool mayHit(std::int32_t chara);
    bool intervalAllows(std::int32_t chara, std::int32_t object);
    // The permission checks and the form's contact; testOnly stops after the checks.
    bool contactTest(Vector* contact, std::int32_t other, bool testOnly);
    bool registerHit(std::int32_t other, const Vector& contact);
    // The permission checks, then the contact on a live character's surface: its model node 8
    // moved half its collision radius toward the obstacle (the obstacle's position for any
    // other object). The contact normal is up.
    bool charaContactTest(Vector* contact, std::int32_t other);
    // The scene moved the obstacle by a matrix: handed to the program.
    void onMoved(const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t extra);
    void requestEnd() { flags |= kEndRequested; }
    // Where a program aims at a character: its "u14TgElemId" joint, else its position; the
    // origin (w 1) for -1 or a character not in the battle.
    virtual void getAimPosition(Vector& out, std::int32_t chara) const;

    // ---- What the motion programs read of their source and its battle; virtual so that a
    // program can be driven by a double of the control. ----
    virtual bool hasSource() const { return source != nullptr; }
    virtual std::int32_t ownerHandle() const;
    virtual std::int32_t targetHandle() const;
    // Whether the handle names a character of the battle, and whether that one is dead.
    virtual bool isCharaLive(std::int32_t chara) const;
    virtual bool isCharaDead(std::int32_t chara) const;
    // The character's scene object (-1 none).
    virtual std::int32_t charaSceneObject(std::int32_t chara) const;
    // The y of the battle's stage matrix (0 without a battle).
    virtual float stageHeight() const;
    // The source's parameter block (loadProgramParameters).
    virtual void loadParameters(std::int32_t (&out)[16]) const;
    // BattleMain::getMagicSpeedScale for the source's target and owner.
    virtual float magicSpeedScale() const;
    // The row's "u1DependFlag": the obstacle follows another object.
    virtual bool followsParent() const;
    // The row's "u1RsvFlag0": the source keeps testing until its own target is hit.
    virtual bool seeksItsTarget() const;
    // The row's effect request of a slot (false, empty, without a row).
    virtual bool effectRequest(std::int32_t slot, db::BattleDamageSourceEffectRequest& out) const;
    // The matrix of the owner's joint that the row's "u14DependElemId" names (its own matrix
    // for 0); false when the owner is -1 or has no scene object.
    virtual bool ownerDependJointMatrix(Varn::Kiva::Engine::Math::Matrix44& out) const;
    // That matrix's position (w 1).
    bool ownerDependJointPosition(Vector& out) const;
    // The source's label ("" without a source).
    virtual FixedName sourceLabel() const;
    // The battle's characters in list order (the count).
    virtual std::int32_t battleCharaHandles(std::int32_t* out, std::int32_t capacity) const;
    // Whether this source may hit the character, and whether its owner may target it.
    virtual bool sourceMayHit(std::int32_t chara) const;
    virtual bool ownerMayTarget(std::int32_t chara) const;
    // The character's kind byte (-1 none).
    virtual std::int32_t charaKind(std::int32_t chara) const;
    // The row's "i16SustainFrame", and a new life of the source in frames.
    virtual std::int32_t rowSustainFrames() const;
    virtual void setSourceLife(std::int32_t frames);
    // Fires the child damage source of a label from this source at a character.
    virtual void shootChild(const FixedName& label, std::int32_t chara);
    // Whether the character takes part in the battle now (joined).
    virtual bool isCharaActive(std::int32_t chara) const;
    // Battle event 8 of the source with a value.
    virtual void postSourceEvent(std::int32_t value);
    // The point the distance ahead of the character (along its facing) minus its position;
    // zero for a character without a scene object.
    virtual Vector charaLookAhead(std::int32_t chara, float distance) const;
    // The row's "u14DependElemId" (0: the owner's own matrix).
    virtual std::int32_t dependElement() const;
    // The x of the row's hit obstacle size, and the row's hit obstacle offset.
    virtual float obstacleSizeX() const;
    virtual Vector obstacleOffset() const;
    // The obstacle's scene object (-1 before the source has one).
    virtual std::int32_t getObjectHandle() const;

    BattleDamageSource* source = nullptr;
    std::int32_t createdStamp = 0;
    HitRecord totals;
    std::uint32_t flags = kFirstFrame;
    db::BattleDamageSourceInfo info;
    std::unique_ptr<HitRecord[]> hitRecords;
    std::int32_t hitRecordCount = 0;
    IBattleMagicControl* program = nullptr;
    std::int32_t boundEffect = -1;
    std::int32_t boundSound = -1;
    std::int32_t boundChara = -1;
    std::int32_t boundProp = -1;
    std::int32_t extraLifeMs = 0;
    LifeTimer lifeTimer;

protected:
    // A control of no source and no program, for doubles.
    BattleDamageSourceControl();

private:
    // The row's multi-hit and contact columns, read once (the row accessors are not free and
    // the contact tests read them for every character every frame).
    struct Rules {
        std::int32_t form = 0;
        std::int32_t type = 0;
        std::int32_t intervalMs = 0;
        std::int32_t limit = 0;
        bool keepTesting = false;    // "u1RsvFlag0"
        bool hitTimeScaled = false;  // "u1RsvFlag4"
        bool onlyLandedCount = false;
    } rules_;
    // The same with the other object's battle character already known (-1 none).
    bool contactTestFor(Vector* contact, std::int32_t chara, std::int32_t other, bool testOnly);
    bool charaContactTestFor(Vector* contact, std::int32_t chara, std::int32_t other);
    bool registerHitFor(std::int32_t chara, std::int32_t other, const Vector& contact);
    void phase7();
    void phase11();
    void moveStep(Vector& before, Vector& after);
    void runContacts(bool charaContact, bool& tested);
    void groundTest(const Vector& before, const Vector& after, bool tested);
    void endSteps();
    void bind();
    void bindCharacter();
    void keepPropInStep(bool first);
    void playHitEffectAt(std::int32_t slot, const Vector& at, float yaw);
    float lifeScale() const;
    bool started_ = false;
};

}  // namespace vireo::battle
