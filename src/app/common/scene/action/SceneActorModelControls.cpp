// The model controls: set-up, situations and feature masks, physics object groups, the
// per-frame passes.
#include <app/common/scene/action/SceneActorModelControls.h>

#include <Kiva/Engine/Fw/SceneObject/Controllers/PhysicsController.h>
#include <Kiva/Engine/Kinet/Controller/PhysicsInstance.h>
#include <app/common/animation/FatAdjuster.h>
#include <app/common/animation/FootAdjuster.h>
#include <app/common/animation/JointChainBinder.h>
#include <app/common/animation/JointExpressionController.h>
#include <app/common/animation/JointExpressionResourceNode.h>
#include <app/common/animation/JointSway.h>
#include <app/common/animation/PombitWand.h>
#include <app/common/animation/TargettingPoseController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorAimHost.h>
#include <app/common/scene/action/SceneActorGround.h>
#include <app/common/scene/action/SceneActorJointHost.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vireo::scene {

namespace {
// Turns the tick counts passed to the per-frame methods into frames: 5000 ticks are 0.5 frames.
constexpr float kTicksPerFrame = 10000.0f;
// Entry k belongs to entry k of kLetters. The loops walk both tables with one index and a fixed
// bound of 6, so a new letter needs an entry at the same place in both and a higher bound in each
// loop.
constexpr std::uint32_t kLetterBits[] = {SceneActorModelControls::kIObjects, SceneActorModelControls::kHObjects,
                                         SceneActorModelControls::kOObjects, SceneActorModelControls::kFObjects,
                                         SceneActorModelControls::kPObjects, SceneActorModelControls::kXObjects};
constexpr char kLetters[] = {'i', 'h', 'o', 'f', 'p', 'x'};
// Features with controllers, in the order enabling visits them.
constexpr std::uint32_t kControllerOrder[] = {
    SceneActorModelControls::kGroundFit,   SceneActorModelControls::kGroundPairs,
    SceneActorModelControls::kRegistry,    SceneActorModelControls::kContactLean,
    SceneActorModelControls::kMoveJoint,   SceneActorModelControls::kRandomSway,
    SceneActorModelControls::kExpressionBlend, SceneActorModelControls::kJointExpression,
    SceneActorModelControls::kFootAdjuster, SceneActorModelControls::kFootOption,
    SceneActorModelControls::kFatWeight};

// The modulo keeps the shift below 32, where shifting a 32-bit value is defined. The bit therefore
// repeats after 32 objects: indices 1 and 33 both give 0x2.
std::uint32_t objectBit(std::int32_t object) { return 1u << (std::uint32_t(object) % 32u); }
bool isChainLetter(char c) { return c == 'b' || c == 'c' || c == 'd'; }
// The two-digit number ending a name longer than two characters; -1 without one.
std::int32_t trailingNumber(const char* name) {
    const std::size_t n = std::strlen(name);
    if (n <= 2) return -2;  // always selected
    const char a = name[n - 2], b = name[n - 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    // A name such as "c_07" gives 0 * 10 + 7 = 7. The -1 for "c_ab" equals no filter number, so a
    // filtered switch passes over that object, while -2 for a short name such as "c1" is let
    // through by the caller.
    return (a - '0') * 10 + (b - '0');
}
}  // namespace

SceneActorModelControls::SceneActorModelControls() = default;
// Goes through release() because the registry entry is a plain pointer that has to be taken out of
// the registry; destroying the members would not do that.
SceneActorModelControls::~SceneActorModelControls() { release(); }

char SceneActorModelControls::letterOf(std::int32_t object) const {
    const char* name = parts_.physics ? parts_.physics->objectName(object) : nullptr;
    // The result 0 stands for no physics or no name and matches none of the group letters, so such
    // an object drops out of the letter tests without a separate check.
    return name ? name[0] : 0;
}

// ---- Set-up and release ----

void SceneActorModelControls::setUp(SceneActorActionPlayer* part, const SceneActorModelControlsParts& parts,
                                    bool mainPart, bool extra) {
    part_ = part;
    parts_ = parts;
    mainPart_ = mainPart;
    setUp_ = true;
    SceneActorPhysicsObjects* physics = parts_.physics;
    const std::int32_t objects = physics ? physics->objectCount() : 0;
    // There is one list per object whatever its letter, so the object index can be used directly.
    // The lists of objects other than 'h' and 'i' stay empty, and loops over them do nothing.
    subParts_.assign(std::size_t(objects > 0 ? objects : 0), {});
    for (std::int32_t i = 0; i < objects; ++i) {
        const char* name = physics->objectName(i);
        const char letter = name ? name[0] : 0;
        if (letter == 'b') modelFlags |= kHasB | kHasChains;
        if (letter == 'd') modelFlags |= kHasD | kHasChains;
        // A 'c' object needs no flag of its own, because chainSet() falls back to 'c' when neither
        // of the other sets applies.
        if (letter == 'c') modelFlags |= kHasChains;
        if (letter == 'f') modelFlags |= kHasF;
        if (letter == 'h' || letter == 'i') {
            SubPart record;
            record.hMarker = letter == 'h' ? 1 : 0;
            subParts_[std::size_t(i)].assign(std::size_t(physics->subPartCount(i)), record);
        }
        if (letter == 'p') {
            for (std::int32_t b = 0; b < physics->bodyCount(i); ++b) {
                physics->setBodyUserData(i, b, parts_.mainPartUserData);
                const char* shape = physics->shapeName(i, b);
                // A shape name that starts with "co" moves the body into the contact group. The
                // group is read back below rather than the name tested again, so a body that was
                // in that group already is handed to the actor as well.
                if (shape && shape[0] == 'c' && shape[1] == 'o') physics->setShapeGroup(i, b, kCollisionGroupContact);
                physics->setShapeUserValue(i, b, 0);
                // The actor keeps three; it reports and refuses any further body.
                if (physics->shapeGroup(i, b) == kCollisionGroupContact && parts_.actor)
                    parts_.actor->addRigidBody(physics->body(i, b));
            }
        }
        debugPrintf("phy resource name %d:<%s>\n", i, name ? name : "");
    }
    animation::PoseJoints* joints = parts_.joints;
    static const char* const kNames[5] = {"L_uparm", "R_uparm", "chest_b", "chest_a", "trans"};
    // Without joints the slots are -1. runControllers() clears the rotation offsets of these five
    // joints at the start of each pass and skips those that yield no offset.
    for (int i = 0; i < 5; ++i) joints5_[i] = joints ? joints->findJoint(kNames[i]) : -1;

    // Has to come before the main part's controllers: ground fit and the move joint control
    // receive this pointer, and contact lean and the move joint control are not built without it.
    // Resource data wins over the default controller, and a part that meets neither condition gets
    // none.
    if (parts_.expression && parts_.expression->getData())
        expression_ = std::make_unique<animation::JointExpressionController>(parts_.expression, joints);
    else if ((mainPart && parts_.playerOrParty) || extra)
        expression_ = std::make_unique<animation::DefaultJointExpressionController>(joints);

    if (mainPart) {
        if (!registry_) registry_ = SceneActorModelRegistry::append();
        if (!groundFit_ && parts_.ground && animation::hasGroundSlopePoints(*parts_.ground))
            groundFit_ = std::make_unique<animation::GroundFitController>(parts_.ground, joints, parts_.rays,
                                                                          parts_.radius, parts_.height, expression_.get());
        if (!groundPairs_ && parts_.groundPairs && GroundJointPairControl::wanted(*parts_.groundPairs))
            groundPairs_ = std::make_unique<GroundJointPairControl>(parts_.groundPairs, parts_.rays);
        // A player or party member gets contact lean even when its expression has no "ContactAnim"
        // channel; others need the channel.
        if (!contactLean_ && expression_ && (parts_.playerOrParty || expression_->hasChannelType("ContactAnim")))
            contactLean_ = std::make_unique<ContactLeanControl>(parts_.handle, parts_.jointHost, joints);
        if (!moveJoint_ && expression_ && expression_->hasChannelType("MoveAnim") && expression_->hasMovementBlock())
            moveJoint_ = std::make_unique<MoveAnimJointControl>(parts_.jointHost, joints, expression_.get());
        if (!targetting_) targetting_ = std::make_unique<animation::TargettingPoseController>(parts_.aiming);
        const bool playerFlag = (parts_.secondFlags & 0x1000) != 0;
        // The 0x1000 flag replaces the test for leg joints, so a player model without them still
        // gets the adjuster when the flag is set, and then in player mode.
        if (!foot_ && parts_.player && parts_.ground && parts_.rays && joints &&
            (animation::hasLegJoints(*joints) || playerFlag)) {
            foot_ = std::make_unique<animation::FootAdjuster>(parts_.ground, joints, parts_.rays, parts_.radius,
                                                              parts_.height);
            if (playerFlag) foot_->setFlags(foot_->flags() | animation::FootAdjuster::kPlayerMode);
        }
        if (!sway_ && playerFlag) sway_ = std::make_unique<animation::JointSway>(parts_.chains);
        if (!randomSway_) randomSway_ = std::make_unique<animation::RandomJointSway>(parts_.chains);
        if (!fat_ && joints) fat_ = std::make_unique<animation::FatAdjuster>(joints, parts_.enhanceRow);
    }
    // The comparison includes the terminating zero, so this matches the whole name and not a
    // prefix: "w022a" differs at the fifth character. It stands outside the main part block, so
    // other parts can get the wand too.
    if (parts_.partName && std::strncmp(parts_.partName, "w022", 16) == 0 && !wand_)
        wand_ = std::make_unique<animation::PombitWand>(joints);
    // Passing the current situation makes setSituation() write the registry mode and return before
    // it applies a mask, which is why the mask is applied by a separate call afterwards.
    setSituation(situation_);
    applySituationMask(0xFFFFFFFFu);
}

// Brings the object back to its state before setUp(), so it can be set up again for another model.
// The destructor runs it too, so it has to work on an object that was released already or was
// never set up.
void SceneActorModelControls::release() {
    subParts_.clear();
    parts_.physics = nullptr;
    SceneActorModelRegistry::remove(registry_);
    registry_ = nullptr;
    groundFit_.reset();
    groundPairs_.reset();
    expression_.reset();
    contactLean_.reset();
    moveJoint_.reset();
    targetting_.reset();
    foot_.reset();
    sway_.reset();
    randomSway_.reset();
    fat_.reset();
    wand_.reset();
    binder_.reset();
    ownPhysics_.reset();
    ownJoints_.reset();
    ownGround_.reset();
    ownJointHost_.reset();
    ownAimHost_.reset();
    // Back to what the owner's zero-fill gives.
    const std::int32_t situation = 0;
    parts_ = SceneActorModelControlsParts{};
    part_ = nullptr;
    situation_ = situation;
    // The disable masks go with the rest, so an owner that held a feature off has to set its mask
    // again after the next setUp().
    disableMasks[0] = disableMasks[1] = disableMasks[2] = 0;
    appliedDisableMask_ = pendingFeatureResets = pendingObjectResets = 0;
    chainBlend = chestOffset = 0.0f;
    modelFlags = 0;
    objectsActive_ = objectsRequested_ = featuresOn_ = featuresRequested_ = 0;
    suspended_ = 0;
    kinematicMode_ = -1;
    chainWarpJoint_ = -1;
    for (std::int32_t& j : joints5_) j = -1;
    controller_ = nullptr;
    mainPart_ = false;
    groundMask_ = featureMask_ = 0;
    // The list's entries go back to the pool.
    ikTargets_.reset();
    ikTargets_.setOwner(-1);
    // No real group equals this marker, so the first applyLimitGroup() after a release is not
    // mistaken for a repeat.
    appliedLimitGroup_ = kNoLimitGroup;
    // With this false, update() and runControllers() return at once until the next setUp().
    setUp_ = false;
}

// ---- IK targets and the physics instance ----

bool SceneActorModelControls::applyLimitGroup(const IKTargetLimitResourceNode* node, IIkLimitJoints& joints,
                                              std::int32_t group) {
    // kNoLimitGroup is both the upper bound of the valid groups and the marker for none applied.
    // Asking for the group already in force returns false, so false does not always mean a
    // failure.
    if (!node || group < 0 || group >= kNoLimitGroup || group == appliedLimitGroup_) return false;
    // The group is recorded after the node has accepted it, so a failed attempt can be made again
    // with the same number.
    if (!node->applyGroup(joints, group)) return false;
    appliedLimitGroup_ = std::uint8_t(group);
    return true;
}

std::int32_t SceneActorModelControls::objectCount() const {
    auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr;
    return instance ? instance->GetSlotCount() : 0;
}

bool SceneActorModelControls::setObjectEligible(const char* name, bool on) {
    auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr;
    // A missing instance, a null name and an unknown name all end as a negative index and return
    // false without touching the target list.
    const std::int32_t index = instance && name ? instance->FindObject(name) : -1;
    if (index < 0) return false;
    if (!on) {
        ikTargets_.clearEligible(index);
    } else {
        // The mask blocks making an object eligible but not the opposite: the branch above clears
        // eligibility even while the registry feature is held off.
        if (disableMask() & kRegistry) return false;  // bit 4
        ikTargets_.setEligible(index);
    }
    return true;
}

float SceneActorModelControls::instanceValue() const {
    auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr;
    return instance ? instance->GetRateB() : 0.0f;
}

void SceneActorModelControls::setInstanceValue(float value) {
    if (auto* instance = controller_ ? controller_->GetPhysicsInstance() : nullptr) instance->SetRateB(value);
}

// ---- Situations and features ----

std::uint32_t SceneActorModelControls::defaultMask(std::int32_t situation, std::uint8_t flags,
                                                   std::uint32_t motionFlags) {
    // The flag takes bit 2 out of the mask: 0x6ACD97 becomes 0x6ACD93, and 0x62C597 becomes
    // 0x62C593. The masks of situations 3 and 6 and the one chosen by the motion flag do not
    // depend on it.
    const bool noGround = (flags & kNoGroundFit) != 0;
    if (situation == 1 || situation == 5) return noGround ? 0x6ACD93u : 0x6ACD97u;
    if (situation == 3) return 0x241D1u;
    if (situation == 6) return 0x40C091u;
    // Tested after the situations above, so this motion flag has no say in situations 1, 3, 5 and
    // 6.
    if (motionFlags & 0x800000u) return 0x20085u;
    return noGround ? 0x62C593u : 0x62C597u;
}

std::int32_t SceneActorModelControls::situation() const {
    // The alternate set is reported as 101, but situation_ itself stays 3. Code in this class
    // therefore compares with 3 and tests kAlternateSet separately.
    return situation_ == 3 && (modelFlags & kAlternateSet) ? 101 : situation_;
}

// Codes up to 100 are situations. 101 and 102 switch the alternate set on and off and leave the
// situation as it is, and a change to another situation drops the alternate set.
void SceneActorModelControls::setSituation(std::int32_t code) {
    if (code <= 100) {
        if (registry_) {
            std::uint8_t mode = 0x25;
            if (code == 1) mode = 0x01;
            if (code == 3) mode = 0x04;
            if (code == 5 || code == 6) mode = 0x20;
            // Replaces bits 0, 2 and 5 and keeps the others: a mode of 0x67 with code 3 becomes
            // 0x42 | 0x04 = 0x46. This runs before the test for an unchanged code, so repeating a
            // situation still restores its mode bits.
            registry_->mode = std::uint8_t((registry_->mode & ~0x25) | mode);
        }
        if (code == situation_) return;
        modelFlags &= ~kAlternateSet;
        situation_ = code;
    } else if (code == 101) {
        modelFlags |= kAlternateSet;
    } else if (code == 102) {
        modelFlags &= ~kAlternateSet;
    }
    // Reached after a real change of situation and after the codes above 100. Switching the
    // alternate set can change the result of chainSet(), and applying the mask again is what moves
    // the chains over to the new set.
    applySituationMask(0xFFFFFFFFu);
}

void SceneActorModelControls::applySituationMask(std::uint32_t bits) {
    const std::uint32_t b = defaultMask(situation_, modelFlags, parts_.motionFlags);
    if (registry_) updateKinematic();
    if (expression_) {
        expression_->setContactState(0);
        expression_->setMoveState(0);
    }
    modelFlags &= ~kChestOffset;
    // The default mask splits the given bits into those to enable and those to disable. Features
    // outside the given bits are left alone, apart from kSituationZero, which enableFeatures()
    // adds in situation 0.
    enableFeatures(bits & (b | kSituationZero), 1, 0.2f);
    disableFeatures(bits & ~b, 1, 0.2f);
    setSubPartStates(bits & 0x22, 0);
}

std::uint32_t SceneActorModelControls::disableMask() const {
    // A feature is held off while at least one source has its bit. Clearing one slot does not free
    // a bit that another slot or the global state still holds: slots of 0x4, 0x4 and 0 keep 0x4
    // set until both are cleared.
    return disableMasks[0] | disableMasks[1] | disableMasks[2] | globalStateMask();
}

// turn() uses the controllers without a null test, so a bit has to pass here first. Two bits can
// share one controller, such as the foot adjuster and its option, and then both depend on the same
// pointer.
bool SceneActorModelControls::hasController(std::uint32_t bit) const {
    switch (bit) {
    case kGroundFit: return groundFit_ != nullptr;
    case kGroundPairs: return groundPairs_ != nullptr;
    case kRegistry:
    case kRegistryOption: return registry_ != nullptr;
    case kContactLean: return contactLean_ != nullptr;
    case kMoveJoint: return moveJoint_ != nullptr;
    case kRandomSway: return randomSway_ != nullptr;
    case kExpressionBlend:
    case kJointExpression: return expression_ != nullptr;
    case kFootAdjuster:
    case kFootOption: return foot_ != nullptr;
    case kFatWeight: return fat_ != nullptr;
    default: return false;
    }
}

// Blend reaches the ground fit, the expression blend and the fat weight; the other controllers are
// switched without it. The caller keeps featuresOn_ in step, since nothing is recorded here.
void SceneActorModelControls::turn(std::uint32_t bit, bool on, float blend) {
    switch (bit) {
    case kGroundFit: groundFit_->setActive(on, blend); break;
    case kRegistry: registry_->active = on ? 1 : 0; break;
    case kGroundPairs: groundPairs_->enabled = on; break;
    case kContactLean: contactLean_->setEnabled(on); break;
    case kMoveJoint: moveJoint_->enabled = on; break;
    case kRandomSway: randomSway_->setEnabled(on); break;
    case kExpressionBlend:
        if (on)
            expression_->blendIn(blend);
        else
            expression_->blendOut(blend);
        break;
    case kJointExpression: expression_->setEnabled(on); break;
    case kFootAdjuster: foot_->enable(on); break;
    case kFootOption:
        // The option is a flag inside the foot adjuster, so it can change while the adjuster
        // itself is off, and the other flags are kept.
        foot_->setFlags(on ? foot_->flags() | animation::FootAdjuster::kSpeedForNpc
                           : foot_->flags() & ~animation::FootAdjuster::kSpeedForNpc);
        break;
    case kFatWeight:
        if (on)
            fat_->setWeight(0, 1.0f, blend);
        else
            fat_->releaseWeight(0, blend);
        break;
    default: break;
    }
}

// Asks for features rather than forcing them on. A feature under a disable mask has its request
// recorded but stays off, and update() starts it once the mask is lifted.
void SceneActorModelControls::enableFeatures(std::uint32_t bits, std::int32_t option, float blend) {
    if (situation_ == 0) bits |= kSituationZero;
    const std::uint32_t d = disableMask();
    if (bits & kChains) switchChains(true, (d & kChains) != 0, option, blend, false);
    // The IK constraints of kinds 6 and 7 (0x200000) belong to an IK controller no part has yet.
    if ((bits & kRegistryOption) && registry_) registry_->option = true;
    const bool bodySituation = situation_ == 0 || situation_ == 1;
    for (int k = 0; k < 6; ++k) {
        const std::uint32_t bit = kLetterBits[k];
        if (!(bits & bit)) continue;
        // The 'i' and 'h' groups are switched on in situations 0 and 1 only; elsewhere the bit is
        // passed over and no request is recorded for them.
        if ((bit == kIObjects || bit == kHObjects) && !bodySituation) continue;
        // The 'o', 'f' and 'p' groups switch at once; 'i', 'h' and 'x' use the caller's blend.
        const bool zeroBlend = bit == kOObjects || bit == kFObjects || bit == kPObjects;
        switchLetterGroup(kLetters[k], true, (d & bit) != 0, option, zeroBlend ? 0.0f : blend, false, -1);
    }
    for (const std::uint32_t bit : kControllerOrder) {
        if (!(bits & bit) || !hasController(bit)) continue;
        // The request is recorded before the mask is looked at. With the bit masked,
        // featuresRequested_ has it and featuresOn_ does not, and that difference is what lets
        // update() turn the feature on later.
        featuresRequested_ |= bit;
        if (!(d & bit) && !(featuresOn_ & bit)) {
            turn(bit, true, blend);
            featuresOn_ |= bit;
        } else if ((d & bit) && (featuresOn_ & bit)) {
            turn(bit, false, blend);
            featuresOn_ &= ~bit;
        }
    }
}

// Unlike a disable mask this also withdraws the request, so a feature switched off here does not
// return when a mask is lifted.
void SceneActorModelControls::disableFeatures(std::uint32_t bits, std::int32_t option, float blend) {
    if (bits & kChains) switchChains(false, false, option, blend, false);
    if ((bits & kRegistryOption) && registry_) registry_->option = false;
    for (int k = 0; k < 6; ++k) {
        const std::uint32_t bit = kLetterBits[k];
        if (!(bits & bit)) continue;
        const bool zeroBlend = bit == kOObjects || bit == kFObjects || bit == kPObjects;
        switchLetterGroup(kLetters[k], false, false, option, zeroBlend ? 0.0f : blend, false, -1);
    }
    for (const std::uint32_t bit : kControllerOrder) {
        if (!(bits & bit) || !hasController(bit)) continue;
        // Turned off only if it is on, so a repeated call does not start the blend out again.
        if (featuresOn_ & bit) turn(bit, false, blend);
        featuresOn_ &= ~bit;
        featuresRequested_ &= ~bit;
    }
}

// Picks the one chain set in use. In situation 3 a model with 'b' but no 'd' objects stays on 'b'
// even with the alternate set chosen, and a model with neither uses 'c'.
char SceneActorModelControls::chainSet() const {
    if (situation_ != 3) return 'c';
    if ((modelFlags & kAlternateSet) && (modelFlags & kHasD)) return 'd';
    if (modelFlags & kHasB) return 'b';
    return 'c';
}

void SceneActorModelControls::switchChains(bool on, bool hold, std::int32_t option, float blend, bool restore) {
    const char current = chainSet();
    switchLetterGroup(current, on, hold, option, blend, restore, -1);
    for (const char other : {'b', 'c', 'd'}) {
        if (other == current || (situation_ != 3 && other == 'c')) continue;
        // The sets not in use are stopped without a blend, whether the current set is being
        // switched on or off. Passing restore keeps their request bits, so this does not count as
        // a withdrawal.
        switchLetterGroup(other, false, false, option, 0.0f, true, -1);
    }
}

// Works on two bit sets: objectsRequested_ is what callers asked for, objectsActive_ what runs.
// With restore the requests are read but not changed. An active object 2 (bit 0x4) that is masked
// loses its active bit and keeps its request, so lifting the mask starts it again, while an object
// without a request stays off.
void SceneActorModelControls::switchLetterGroup(char letter, bool on, bool hold, std::int32_t option, float blend,
                                                bool restore, std::int32_t filter) {
    SceneActorPhysicsObjects* physics = parts_.physics;
    if (!physics) return;
    for (std::int32_t i = 0; i < physics->objectCount(); ++i) {
        const char* name = physics->objectName(i);
        if (!name || name[0] != letter) continue;
        if (filter >= 0) {
            const std::int32_t n = trailingNumber(name);
            // With a filter of 3, names ending in 03 and names of up to two characters pass; the
            // rest are skipped.
            if (n != -2 && n != filter) continue;
        }
        const std::uint32_t bit = objectBit(i);
        const bool chain = isChainLetter(letter);
        if (on) {
            if (!restore) objectsRequested_ |= bit;
            // Comes after the request is stored, so a held object is remembered. An object that is
            // active already is left alone and not started a second time.
            if (hold || (restore && !(objectsRequested_ & bit)) || (objectsActive_ & bit)) continue;
            objectsActive_ |= bit;
            if (chain) {
                float b = blend;
                // A chain that is not running and lacks the second flag is marked for a reset,
                // which update() carries out. In situation 3 a chain that has the flag starts
                // without a blend instead.
                if (!physics->objectRunning(i) && !physics->objectFlag2(i))
                    pendingObjectResets |= bit;
                else if (situation_ == 3 && physics->objectFlag2(i))
                    b = 0.0f;
                physics->enableObject(i, b, option);
                physics->startObject(i, b, option);
            } else {
                physics->enableObject(i, blend, option);
                if ((letter == 'h' || letter == 'i') && !physics->objectFlag2(i))
                    for (SubPart& s : subParts_[std::size_t(i)]) std::memset(s.state, 1, sizeof s.state);
            }
        } else {
            if (!restore) objectsRequested_ &= ~bit;
            if (!(objectsActive_ & bit)) continue;
            objectsActive_ &= ~bit;
            if (chain) {
                // A chain is stopped in all cases but disabled as well only in situation 6 or on a
                // restore, which covers mask changes and the sets not in use.
                if (situation_ == 6 || restore) physics->disableObject(i, blend, option);
                // Drops a reset still waiting from an earlier start; otherwise the next update()
                // would restart a chain that has just been stopped.
                pendingObjectResets &= ~bit;
                physics->stopObject(i, blend, option);
            } else {
                physics->disableObject(i, blend, option);
            }
        }
    }
}

void SceneActorModelControls::enablePhysicsObject(std::int32_t object, std::int32_t option, float blend) {
    SceneActorPhysicsObjects* physics = parts_.physics;
    // Accepts objects of the chain set in use and ignores all others, so a 'b' chain cannot be
    // started by index while 'c' is current.
    if (!physics || object < 0 || object >= physics->objectCount() || letterOf(object) != chainSet()) return;
    const std::uint32_t bit = objectBit(object);
    objectsRequested_ |= bit;
    // The request is stored above, so an object asked for under a mask starts when update() sees
    // the mask lifted.
    if ((disableMask() & kChains) || (objectsActive_ & bit)) return;
    objectsActive_ |= bit;
    if (!physics->objectRunning(object) && !physics->objectFlag2(object)) pendingObjectResets |= bit;
    physics->enableObject(object, blend, option);
    physics->startObject(object, blend, option);
}

void SceneActorModelControls::enablePhysicsObjectByName(const char* name, std::int32_t option, float blend) {
    if (!parts_.physics || !name) return;
    const std::int32_t i = parts_.physics->findObject(name);
    if (i >= 0) enablePhysicsObject(i, option, blend);
}

// Has two ways to select: a mask of 0 takes the objects of the letter, and any other mask takes
// the objects by bit and ignores the letter. That is why update() can pass 0 as the letter for its
// pending objects.
void SceneActorModelControls::resetLetterGroup(char letter, std::uint32_t mask) {
    SceneActorPhysicsObjects* physics = parts_.physics;
    if (!physics) return;
    const Scene* scene = Scene::getInstance();
    const bool deferred = (scene && scene->frameMs() > 0) || (parts_.motionFlags & 0x800000u);
    for (std::int32_t i = 0; i < physics->objectCount(); ++i) {
        const char l = letterOf(i);
        const std::uint32_t bit = objectBit(i);
        if (mask) {
            if (!(mask & bit)) continue;
            // The bit is cleared as the object is handled, so the same pending reset is not
            // carried out twice.
            pendingObjectResets &= ~bit;
        } else if (l != letter) {
            continue;
        }
        if (l == 'h' || l == 'i')
            for (SubPart& s : subParts_[std::size_t(i)]) std::memset(s.state, 1, sizeof s.state);
        // The blend is at least 0.2 for a chainBlend of 0 or more: 0.3 gives 0.5. update() clears
        // chainBlend between the feature resets and the pending object resets, so the latter run
        // with 0.2.
        if (isChainLetter(l))
            physics->restartChain(i, chainBlend + 0.2f, mask ? 2 : 1, deferred);
        else
            physics->resetObject(i);
    }
}

void SceneActorModelControls::setSubPartState(char letter, std::int32_t state) {
    if (letter != 'h' && letter != 'i') return;
    for (std::size_t i = 0; i < subParts_.size(); ++i)
        if (letterOf(std::int32_t(i)) == letter)
            for (SubPart& s : subParts_[i])
                if (state != 1) s.enable = 1;
}

void SceneActorModelControls::setSubPartStates(std::uint32_t bits, std::int32_t state) {
    if (bits & kIObjects) setSubPartState('i', state);
    if (bits & kHObjects) setSubPartState('h', state);
    if (bits & kXObjects) setSubPartState('x', state);
}

bool SceneActorModelControls::subPartState(std::int32_t object, std::int32_t subPart, std::uint8_t& enable,
                                           std::uint8_t& state) const {
    // The negative test comes before the cast, and the cast before the comparison with an unsigned
    // size. On false neither output is written, which is also the case for an object without sub
    // part records.
    if (object < 0 || std::size_t(object) >= subParts_.size()) return false;
    const auto& records = subParts_[std::size_t(object)];
    if (subPart < 0 || std::size_t(subPart) >= records.size()) return false;
    enable = records[std::size_t(subPart)].enable;
    state = records[std::size_t(subPart)].state[0];
    return true;
}

void SceneActorModelControls::updateKinematic() {
    // The kinematic objects' modes go through the "blki" resource, which no part holds yet:
    // the mode is kept for when it does.
    std::int8_t mode = 0;
    // Situation 3 gives 9 with the alternate set and 2 without it, and other situations give 0.
    // The -1 left by release() shows that no mode has been chosen since.
    if (situation_ == 3) mode = (modelFlags & kAlternateSet) ? 9 : 2;
    kinematicMode_ = mode;
}

bool SceneActorModelControls::isOverlapObject(std::int32_t object, std::int32_t kind) const {
    const char l = letterOf(object);
    return (kind == 0 && l == 'o') || (kind == 1 && l == 'f');
}

bool SceneActorModelControls::registerOverlapBodies(std::int32_t object) {
    // This test also covers missing physics: letterOf() then gives 0, so the loop below can use
    // the pointer without checking it.
    if (letterOf(object) != 'f') return false;
    for (std::int32_t b = 0; b < parts_.physics->bodyCount(object); ++b) {
        parts_.physics->setShapeGroup(object, b, kCollisionGroupOverlap);
        // The user value holds the object index, so a body in the overlap group can be traced back
        // to its object.
        parts_.physics->setShapeUserValue(object, b, object);
    }
    return true;
}

// Remembers where the joint is now, so call it before the model is moved. The next update()
// measures how far the joint went and shifts the chains by that, once. If the position cannot be
// had, an earlier warp that is still waiting stays in place.
void SceneActorModelControls::setChainWarp(std::int32_t joint, float scale) {
    animation::Vector at;
    if (!parts_.joints || !parts_.joints->jointWorldPosition(joint, at)) return;
    chainWarpJoint_ = joint;
    chainWarpPosition_ = at;
    chainWarpScale_ = scale;
}

void SceneActorModelControls::setChainWind(const float wind[4], const float* parameters, float frameMilliseconds,
                                           std::int32_t slot) {
    if (!parts_.physics || !(modelFlags & kHasChains)) return;
    // The strength follows the frame time and is capped at 1. At a wind rate of 1, a 16 ms frame
    // gives 0.512 and a frame of 31.25 ms or longer gives 1.
    const float strength = std::fmin(1.0f, frameMilliseconds * 0.032f * parts_.physics->windRate());
    const char set = chainSet();
    for (std::int32_t i = 0; i < parts_.physics->objectCount(); ++i)
        if (letterOf(i) == set) parts_.physics->setObjectWind(i, wind, parameters, strength, slot);
}

void SceneActorModelControls::resetChainWind(std::int32_t slot) {
    if (!parts_.physics || !(modelFlags & kHasChains)) return;
    const char set = chainSet();
    for (std::int32_t i = 0; i < parts_.physics->objectCount(); ++i)
        if (letterOf(i) == set) parts_.physics->resetObjectWind(i, slot);
}

void SceneActorModelControls::setChainOption(std::int32_t value) {
    if (!parts_.physics || !(modelFlags & kHasChains)) return;
    // Goes to all three chain sets, unlike the wind, which reaches the set in use. A set that
    // becomes current later has the option already.
    for (std::int32_t i = 0; i < parts_.physics->objectCount(); ++i)
        if (isChainLetter(letterOf(i))) parts_.physics->setObjectOption(i, value);
}

void SceneActorModelControls::setHairInput(const void* data, std::int32_t option, float value) {
    if (!parts_.physics) return;
    for (std::int32_t i = 0; i < parts_.physics->objectCount(); ++i) {
        if (letterOf(i) != 'h') continue;
        // Sub parts for which the physics side reports a state other than 0 get no input.
        for (std::int32_t k = 0; k < parts_.physics->subPartCount(i); ++k)
            if (!parts_.physics->subPartState(i, k)) parts_.physics->setHairInput(i, k, data, option, value);
    }
}

void SceneActorModelControls::bindJointChain(const char* first, const char* second) {
    // Made on the first bind and kept afterwards; disableJointChain() merely unbinds it, so a
    // later bind reuses the same binder.
    if (!binder_) binder_ = std::make_unique<animation::JointChainBinder>(parts_.chainSource);
    binder_->bind(first, second);
}

void SceneActorModelControls::disableJointChain() {
    if (binder_) binder_->setBound(false);
}

// ---- Contact lean operations ----

void SceneActorModelControls::setContactTimer(float frames) {
    if (contactLean_) contactLean_->contactTimer = frames;
}
void SceneActorModelControls::setContactSwing(bool on) {
    if (contactLean_) contactLean_->setContactSwing(on);
}
bool SceneActorModelControls::isContactActive() const { return contactLean_ && contactLean_->contactActive(); }
void SceneActorModelControls::setContactSide(bool side) {
    if (contactLean_) contactLean_->setContactSide(side);
}

// ---- Per frame ----

void SceneActorModelControls::resetFeatures(std::uint32_t bits) {
    // Resets the chain set in use and leaves the other two sets alone.
    if (bits & kChains) resetLetterGroup(chainSet(), 0);
    if (bits & kIObjects) resetLetterGroup('i', 0);
    if ((bits & kGroundFit) && groundFit_) groundFit_->finishReset();
    if (bits & kRegistry) resetLetterGroup('k', 0);
    if (bits & kHObjects) resetLetterGroup('h', 0);
    if ((bits & kContactLean) && contactLean_) contactLean_->reset();
    if ((bits & kMoveJoint) && moveJoint_) moveJoint_->reset();
    if (bits & kAObjects) resetLetterGroup('a', 0);
    if ((bits & kTargetting) && targetting_) {
        targetting_->stop();
        // Clears bits 4 to 6 and keeps the other flags: 0x7F becomes 0x0F.
        targetting_->setFlags(targetting_->flags() & ~0x70u);
    }
    if ((bits & kFootAdjuster) && foot_) foot_->reset();
    if (bits & kXObjects) resetLetterGroup('x', 0);
}

// The order matters: the warp comes first, then changed masks, then resets, so that objects
// started by a lifted mask get their pending reset in the same call. It does not look at
// suspended_, so masks and resets go on while the controllers are suspended.
void SceneActorModelControls::update(std::int64_t ticks) {
    if (!setUp_) return;
    // The chest offset needs the model's pose matrices, which no part hands over yet.
    if (chainWarpJoint_ >= 0) {
        animation::Vector now;
        if (parts_.physics && parts_.joints && parts_.joints->jointWorldPosition(chainWarpJoint_, now)) {
            // A joint that went from x = 1 to x = 3 with a scale of 0.5 moves the chains by 1
            // along x.
            const float delta[3] = {(now.x - chainWarpPosition_.x) * chainWarpScale_,
                                    (now.y - chainWarpPosition_.y) * chainWarpScale_,
                                    (now.z - chainWarpPosition_.z) * chainWarpScale_};
            for (std::int32_t i = 0; i < parts_.physics->objectCount(); ++i)
                if (letterOf(i) == 'c') parts_.physics->moveObject(i, delta);
        }
        // Cleared even when the position could not be read, so one warp affects a single update.
        chainWarpJoint_ = -1;
    }
    const std::uint32_t d = disableMask();
    if (d != appliedDisableMask_) {
        // Holds the bits that differ from the last pass, whichever way they went: 0x1 before and
        // 0x5 now gives 0x4, and the other features are not touched.
        const std::uint32_t changed = d ^ appliedDisableMask_;
        // The last argument is restore, so masking keeps the requests and lifting the mask brings
        // back just the objects that had been asked for.
        if (changed & kChains) switchChains(!(d & kChains), false, 1, 0.2f, true);
        for (int k = 0; k < 6; ++k)
            if (changed & kLetterBits[k]) switchLetterGroup(kLetters[k], !(d & kLetterBits[k]), false, 1, 0.2f, true, -1);
        appliedDisableMask_ = d;
        for (const std::uint32_t bit : kControllerOrder) {
            if (!(changed & bit)) continue;
            if (featuresRequested_ & bit)
                enableFeatures(bit, 1, 0.2f);
            else
                disableFeatures(bit, 1, 0.2f);
        }
    }
    resetFeatures(pendingFeatureResets & ~d);
    // Resets of features that are masked at this moment are dropped, not kept for later, since all
    // pending bits are cleared.
    pendingFeatureResets = 0;
    chainBlend = 0.0f;
    if (pendingObjectResets) {
        // Taken as a copy because resetLetterGroup() clears bits of pendingObjectResets while it
        // runs.
        const std::uint32_t mask = pendingObjectResets;
        resetLetterGroup(0, mask);
        pendingObjectResets = 0;
    }
    if (groundPairs_) groundPairs_->update(float(ticks) / kTicksPerFrame);
    if (binder_) binder_->apply();
    // Built from the requests and not from featuresOn_, so a feature that is held off by a mask
    // still shows in this value.
    featureMask_ = featuresRequested_ | groundMask_;
    if (mainPart_ && ikTargets_.owner() != -1) {
        ikTargets_.cleanup();
        ikTargets_.apply(std::int32_t(ticks));
    }
}

void SceneActorModelControls::runControllers(std::int64_t ticks) {
    // A pass of zero ticks or a suspended one leaves the joint offsets of the last pass standing,
    // since even the clearing below is skipped.
    if (!setUp_ || suspended_ || ticks == 0) return;
    const float frames = float(ticks) / kTicksPerFrame;
    note("offsets");
    // The offsets are cleared before any controller runs; doing it later in the pass would wipe
    // what the controllers had written to these joints.
    if (parts_.joints)
        for (const std::int32_t j : joints5_)
            if (animation::Vector* o = parts_.joints->rotationOffset(j)) *o = animation::Vector{0, 0, 0, 0};
    if (expression_) note("expression.resetOffsets"), expression_->resetOffsets();
    if (fat_) note("fat.resetJoints"), fat_->resetJoints(ticks);
    if (groundFit_) note("groundFit"), groundFit_->update(ticks);
    if (foot_) note("foot"), foot_->update(ticks);
    if (contactLean_) note("contactLean"), contactLean_->update(frames);
    if (moveJoint_) note("moveJoint"), moveJoint_->update(frames);
    if (fat_) note("fat.update"), fat_->update(ticks);
    if (wand_) note("wand"), wand_->update(ticks);
    if (expression_) note("expression.update"), expression_->update(ticks);
    if (sway_) note("sway"), sway_->update(ticks);
    if (randomSway_) note("randomSway"), randomSway_->update(ticks);
    if (registry_) {
        // The request is marked as seen even when the registry is inactive. With request 3, last
        // request 2 and active 0 nothing is updated and 3 becomes the last request, so activating
        // it later does not run that update.
        if (registry_->request != registry_->lastRequest && registry_->active == 1) registry_->update();
        registry_->lastRequest = registry_->request;
    }
}

// Freezes the controllers without changing the feature bits or the requests. The result is the new
// suspended state, so it returns true after switching off and false after switching on.
bool SceneActorModelControls::setActive(bool on) {
    if (registry_) registry_->active = on ? 1 : 0;
    if (moveJoint_) moveJoint_->frozen = !on;
    if (contactLean_)
        contactLean_->flags = on ? contactLean_->flags & ~ContactLeanControl::kFrozen
                                 : contactLean_->flags | ContactLeanControl::kFrozen;
    if (foot_) foot_->setPaused(!on);
    if (expression_) expression_->setPaused(!on);
    suspended_ = on ? 0 : 1;
    return suspended_ != 0;
}

void SceneActorModelControls::setTimeScale(float scale) {
    if (parts_.physics) parts_.physics->setTimeScale(scale);
    if (expression_) expression_->setRate(scale);
}

void SceneActorModelControls::updateTargetting(std::uint32_t milliseconds) {
    // Both calls take milliseconds, unlike the passes above, which take ticks.
    if (registry_) registry_->updateSecond(milliseconds);
    if (targetting_) targetting_->update(milliseconds);
}

}  // namespace vireo::scene
