// One attack object of a battle that can hit (a swing's volume, a bullet, a spell's area): its
// row of "r_damagesrc", owner, target, links to a parent and children, the scene obstacle it
// owns and the row readings the hit code uses. Made and destroyed only by the battle main
// object (BattleMain::createDamageSource, removeDamageSource) in its pool of 48, under its
// `lock`; everything here runs with that lock held. The scene object and its placement go
// through BattleServices, whose defaults are the scene API.
#pragma once
#include <app/common/battle/main/BattleObject.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vireo::battle {

class BattleDamageSourceControl;

// The creating object of clip kinds 1..8: its flag word, times (ticks of 300,000 a second)
// and track count. Not owned; outlives the source's scene object.
struct BattleDamageSourceClip {
    std::uint32_t flagWord = 0;
    std::int32_t startTime = 0;
    std::int32_t endTime = 0;
    std::int32_t secondEndTime = 0;
    std::int32_t trackCount = 0;
    // What the sweeps read of the clip: the motion-track block of kinds 4 and 5 (not owned,
    // trackSize bytes), the weapon part it strikes with (kinds 7, 8; empty none), the model
    // node whose position moves every swept segment (empty none) and the radius factor of
    // weapon shapes.
    const std::uint8_t* trackBlock = nullptr;
    std::size_t trackSize = 0;
    FixedName part{};
    FixedName node{};
    float radius = 1.0f;
};

class BattleDamageSource : public BattleObject {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    // flags bits.
    static constexpr std::uint32_t kHasSustainOverride = 0x1;
    static constexpr std::uint32_t kHoldMotion = 0x2;
    static constexpr std::uint32_t kSceneObjectCreated = 0x4;
    static constexpr std::uint32_t kFollowedByBattle = 0x8;
    static constexpr std::uint32_t kEndRequested = 0x10;
    static constexpr std::uint32_t kFinished = 0x20;
    static constexpr std::uint32_t kHitTarget = 0x40;
    static constexpr std::uint32_t kHasScript = 0x80;
    static constexpr std::uint32_t kClipFlag = 0x100;
    static constexpr std::uint32_t kReleasePending = 0x200;
    static constexpr std::uint32_t kOwnerStateMarks = 0x400 | 0x800 | 0x1000 | 0x2000;
    static constexpr std::uint32_t kUseRelatedAsOrigin = 0x4000;
    static constexpr std::uint32_t kKeepBonus = 0x8000;
    static constexpr std::uint32_t kCharaContact = 0x20000;
    static constexpr std::uint32_t kCarriedToFollowUps = 0x40000;
    static constexpr std::uint32_t kFirstUseInBattle = 0x80000;
    static constexpr std::uint32_t kOwnerFlag161 = 0x100000;
    static constexpr std::uint32_t kOwnerFlag154 = 0x200000;

    // Takes a damage-source reference on owner, target and related (those not -1), binds the
    // label's row (reported when missing; every read then gives zero) and finds the row's
    // script, whose "OnInit" the battle main object runs once it has set the handle.
    BattleDamageSource(std::int32_t owner, std::int32_t target, std::int32_t related, const FixedName& label,
                       const FixedName& abilityLabel, std::uint8_t creationByte, std::int32_t kind,
                       const BattleDamageSourceClip* clip);
    // Gives the references back and calls releaseCallback(releaseUserData) once.
    ~BattleDamageSource() override;
    BattleDamageSource(const BattleDamageSource&) = delete;
    BattleDamageSource& operator=(const BattleDamageSource&) = delete;

    std::int32_t getHandle() const override { return handle(); }
    BattleDamageSource* asBattleDamageSource() override { return this; }

    // The obstacle and its control, placed by the row's form and origin; a second call is
    // reported and does nothing, as does a scene with no obstacle left (sceneObject stays -1).
    void createSceneObject(const BattleDamageSourceClip* clip);
    // createSceneObject when not done yet, then the shot effect; false (reported) when the
    // scene object could not be made: the caller releases the source.
    bool createSceneObjectAndShot();
    // The control, made here and owned by the source; its handle (the source's own handle).
    std::int32_t createControl();
    BattleDamageSourceControl* control() const { return control_.get(); }
    void setParent(std::int32_t parentHandle, const Matrix44& matrix);

    // Link counters (0..255): a counter stays at its bound with a report.
    std::uint8_t addChildLink();
    std::uint8_t removeChildLink();
    std::uint8_t reserveChildLink();
    std::uint8_t releaseChildReservation();

    // A handle that must resolve: stops the program otherwise.
    static BattleDamageSource* getLiveDamageSource(std::int32_t handle);

    bool canHit(std::int32_t chara) const;
    // The row of hit hitIndex along the row's upgrade chain (a copy of info without one).
    void getInfoForHit(db::BattleDamageSourceInfo& out, std::int32_t hitIndex) const;
    std::int32_t getSustainFrames(std::int32_t hitIndex) const;
    void setSustainFrames(std::int16_t frames);
    std::int32_t getType(std::int32_t hitIndex) const;
    std::int32_t getExType(std::int32_t hitIndex) const;
    std::int32_t getCrackValue(std::int32_t hitIndex) const;
    std::int32_t getPower() const;
    std::int32_t getStatusEffectTime(std::int32_t slot) const;
    std::uint32_t getElementMask(std::int32_t hitIndex) const;
    bool hasElement(std::int32_t hitIndex, std::int32_t element) const;
    bool isOwnerPlayerGroup() const;
    bool isOwnerGroupZero() const;
    // The scene object's global matrix (identity without one).
    void getSceneMatrix(Matrix44& out) const;
    void getCreationMatrix(Matrix44& out) const { out = creationMatrix; }
    void getOriginMatrix(Matrix44& out) const { out = originMatrix; }
    // Kinds 6..8 only.
    void setClipFrameCount(std::uint16_t frames);
    // The late-phase sweeps of clip sources between the previous and the current clip frame:
    // spheres cast along the motion track's points (kinds 4, 5) or the owner's weapon shapes
    // (kinds 6..8); what they touch becomes contacts of the obstacle.
    void sweepMotionTrack();
    void sweepWeapon();
    // Tells the control's program that chara was hit.
    void notifyHit(std::int32_t chara);
    // With "u1ClearOnClack": endRequested; answers the column.
    bool requestEndOnCrack();
    void markFinished();
    // The first step of removal: script "OnRelease", the parent's link, the control's bound
    // objects. The battle main object calls it once.
    void release();
    void releaseSceneObjects();
    static std::int32_t framesToMilliseconds(std::int32_t frames) { return frames * 1000 / 60; }

    // ---- Fields (the BattleObject part holds the scene object handle, sceneObjectHandle). ----
    Matrix44 creationMatrix{};
    Matrix44 originMatrix{};
    Matrix44 parentMatrix{};
    std::int32_t controlHandle = -1;
    std::int32_t owner = -1;
    std::int32_t originChara = -1;
    std::int32_t target = -1;
    std::int32_t relatedChara = -1;
    std::int32_t parent = -1;
    std::uint16_t sustainOverride = 0;
    std::uint8_t creationByte = 0;
    std::uint8_t childLinks = 0;
    std::uint8_t reservedLinks = 0;
    std::int8_t ownerElement = -1;
    std::uint8_t hitIndex = 0;
    std::uint8_t styleWord = 0xff;
    std::int8_t abilityButton = -1;
    std::uint8_t ownerSlot = 0;
    std::uint16_t clipFrameCount = 0;
    std::int16_t gpAmount = 0;
    std::uint16_t attackValue = 0;
    std::uint16_t magicValue = 0;
    // Percent points: the owner's parameter 42 and its auto abilities' bonus, which may be negative.
    std::int32_t bonusValue = 0;
    float powerScale = 1.0f;
    std::uint32_t flags = 0;
    db::BattleDamageSourceInfo info;
    FixedName label{};
    FixedName abilityLabel{};
    // The script's resource path ("" none) and its two arguments.
    char scriptPath[48] = {};
    std::int32_t scriptArgs[2] = {};
    std::int32_t kind = -1;
    const BattleDamageSourceClip* clip = nullptr;
    std::int32_t clipFrame = -1;
    std::int32_t previousClipFrame = -1;
    std::int32_t olderClipFrame = -1;
    Matrix44 previousSweepMatrix{};
    // The clip's motion-track block was refused (reported once; the source is not swept).
    bool trackRefused = false;
    // Called by the destructor with the user value; the value stays a 32-bit word.
    void (*releaseCallback)(std::int32_t) = nullptr;
    std::int32_t releaseUserData = 0;
    // Whether the obstacle was given a physics shape ("real_collision", forms 4..8): its
    // contacts then come from the physics overlap list.
    bool physicsShape = false;
    // The value clips store through the battle API.
    std::int32_t clipValue = 0;

    // Script events: 2 "OnInit", 3 "OnRelease", 4 "OnActivate", 5 "OnDeactivate", 8 "OnMain".
    void runScriptEvent(std::int32_t event);

private:
    bool placementBase(Matrix44& base, std::int32_t selector, std::int32_t joint) const;
    bool charaMatrix(std::int32_t chara, std::int32_t joint, Matrix44& out) const;
    float ownerScale() const;

    std::unique_ptr<BattleDamageSourceControl> control_;
};

// Whether a source's owner carries database flag 26 (it may hit itself, and its sources scale
// with its model); false without a database character.
bool ownerHasDatabaseFlag26(const BattleChara* owner);

// The pool of 48 damage-source blocks, made with the battle main object.
bool createBattleDamageSourcePool();
void destroyBattleDamageSourcePool();
std::int32_t battleDamageSourcePoolFree();

}  // namespace vireo::battle
