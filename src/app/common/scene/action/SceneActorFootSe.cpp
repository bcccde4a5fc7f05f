/*
 * Turns the posed joints of an actor's part into footstep, arm-swing and wing sounds and step
 * effects. Set-up fills one limb record per tracked foot or wing from the foot-sound resource, the
 * data sheets and the skeleton, then sizes the analyser to match. At each update the joint
 * positions go into the analyser's input, the analysis runs, and the events it reports pass the
 * root-state and cooldown gates before a sound or effect is requested. Arm sounds stay in slots
 * that move them along with the forearm. The listener's flag word is shared by all these steps: it
 * holds the limb count, the manual-contact mode and the sound and effect switches.
 */
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/scene/action/FootSeDebugView.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <new>

namespace vireo::scene {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

constexpr std::uint32_t kRoleSoundPlanner = 37;
constexpr std::int32_t kZoneStateEncount = 5;
constexpr const char* kLimbLabel = "Vireo.FootSe.Limbs";

// Motions whose steps the analyser treats as special, checked by prefix in this order.
constexpr const char* kSpecialPrefixes[] = {"agg1",     "attack",    "back1", "f_sp",   "jump1_0", "jump1_4",
                                            "magic",    "sp",        "z_agg1", "z_encou1", "z_search1", "turn",
                                            "z_turn",   "walk",      "z_walk", "run",    "z_run",   "at"};

// The first foot-sound node at or under a reference resource, depth first.
FootSeResourceNode* findFootSeNode(SG::DagNode* node) {
    // A node is tested before its children, and one child's whole subtree before the next sibling,
    // so with several foot-sound nodes the one nearest the start of that walk wins.
    if (!node) return nullptr;
    if (auto* found = dynamic_cast<FootSeResourceNode*>(node)) return found;
    for (SG::DagNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (FootSeResourceNode* below = findFootSeNode(child)) return below;
    }
    return nullptr;
}

}  // namespace

// The mask 0x7F covers bits 0 to 6, where bits 4 to 6 are the limb count, and 0x3F << 13 covers
// bits 13 to 18. Bits 7 to 12 and those from 19 up are left as they were.
BaseFootSeEventListener::BaseFootSeEventListener() {
    // The racial type and the unnamed bits survive; the rest starts clear.
    flags_ &= ~(0x7Fu | (0x3Fu << 13));
}

BaseFootSeEventListener::~BaseFootSeEventListener() {
    // The limb block comes from the global memory space and not from new, so it has to be handed
    // back by hand.
    freeLimbs();
    analyzer_.Release();
}

// This gate is asked by foot events, arm and wing swings and step effects alike. A fade of exactly
// 0.01 still sounds, anything above it mutes, and a hook that is not installed counts as no reason
// to mute.
bool BaseFootSeEventListener::isMuted() const {
    const SceneActorGuiHooks& gui = sceneActorGuiHooks();
    if (gui.screenFadeAmount && gui.screenFadeAmount() > 0.01f) return true;
    const FootSeHooks& hooks = footSeHooks();
    return hooks.zoneState && hooks.zoneState() == kZoneStateEncount;
}

void BaseFootSeEventListener::reset(bool keepHistory) {
    // The flag makes playFootEvent swallow the next sound that would otherwise have played. Limb
    // records and their cooldowns are untouched.
    flags_ |= kSkipNextSound;
    if (!keepHistory) detail::logAbsentOnce("the foot-sound analyser's history words");
}

// Contact bits are cleared whichever way the mode is switched, so that neither mode starts with
// feet planted by the other one.
void BaseFootSeEventListener::setManualContact(bool on) {
    for (std::uint32_t i = 0; limbs_ && i < limbCount(); ++i) limbs_[i].contact = 0;
    setFlagBits(kManualContact, on);
}

void BaseFootSeEventListener::setFootContact(const char* elementName, bool on) {
    if (!owner_ || !owner_->getEngineActor() || !elementName) return;
    const std::int32_t element = owner_->findElementByName(elementName);
    SceneActorActionController* controller = owner_->actionController();
    const SceneActor* actor = controller ? controller->owner : nullptr;
    // Without an actor the root state is passed as -1, which matches neither scripted-contact
    // state, so the contact bit is still set but the mode does not change.
    setFootContactElement(element, on, actor ? actor->getRootState() : -1);
}

// The first limb with that element takes the bit and the search stops; an element that no limb has
// changes nothing. Lifting a foot (on false) never switches the mode.
void BaseFootSeEventListener::setFootContactElement(std::int32_t element, bool on, std::int32_t rootState) {
    if (!limbs_ || element < 0) return;
    for (std::uint32_t i = 0; i < limbCount(); ++i) {
        if (limbs_[i].footElement != element) continue;
        limbs_[i].contact = on ? 1u : 0u;
        // The scripted-contact states hand the feet to the caller. The flag is set directly so
        // that the foot just planted keeps its bit.
        if (on && !isManualContact() && (rootState == 0x10000000 || rootState == 0x10000001))
            flags_ |= kManualContact;
        return;
    }
}

// The flag is rebuilt from nothing for each motion, so a null name leaves it clear. analyzeFrame
// hands it to the analyser as the game flag.
void BaseFootSeEventListener::classifyMotion(const char* motionName) {
    flags_ &= ~kSpecialMotion;
    if (motionName) {
        for (const char* prefix : kSpecialPrefixes) {
            // The comparison covers the prefix's length only and is case-sensitive: "walk_a"
            // matches "walk", while "Walk_a" does not. Short entries catch a lot, since "sp" takes
            // any name that starts with these two letters.
            if (std::strncmp(motionName, prefix, std::strlen(prefix)) == 0) {
                flags_ |= kSpecialMotion;
                break;
            }
        }
    }
    detail::logAbsentOnce("the foot-sound analyser's history words");
}

// Returns the number of records really kept, which may be below entryCount after the cap and is 0
// when the allocation fails. Callers must bound their loops by this result and not by the count
// they asked for.
std::uint32_t BaseFootSeEventListener::allocateLimbs(std::uint32_t entryCount) {
    freeLimbs();
    std::uint32_t count = entryCount;
    if (count > kMaxLimbs) {
        // Three bits hold the count: records past the seventh would never be reached.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                         "foot-sound resource has %u entries; only %u limbs are used", entryCount, kMaxLimbs);
        count = kMaxLimbs;
    }
    if (count != 0) {
        void* block = Mem::GetGlobalSpace()->Allocate(sizeof(FootLimbRecord) * count, kLimbLabel);
        if (!block) count = 0;
        limbs_ = static_cast<FootLimbRecord*>(block);
        // Allocate hands out raw memory, so each record has to be constructed in place before its
        // fields are read.
        for (std::uint32_t i = 0; i < count; ++i) new (&limbs_[i]) FootLimbRecord();
    }
    // The count goes into bits 4 to 6: six limbs are stored as 0x60. A count above 7 would spill
    // into bit 7, which is why the cap comes first.
    flags_ = (flags_ & ~(7u << 4)) | (count << 4);
    return count;
}

// The memory is released without running destructors, so FootLimbRecord must not come to own
// anything. Pointer and count are cleared together, because loops over the limbs test both, and a
// second call then does nothing more.
void BaseFootSeEventListener::freeLimbs() {
    if (limbs_) Mem::GetGlobalSpace()->Free(limbs_);
    limbs_ = nullptr;
    flags_ &= ~(7u << 4);
}

// Movement is measured from the previous call, not from where the foot was planted, so a slow
// drift counts as still. With a threshold of 0.1, a move of 0.05 compares 0.01 with 0.0025 and is
// still: the first such frame sets contact, the next one clears it, and both return true. A
// threshold of 0 never gives still, as the comparison is strict.
bool BaseFootSeEventListener::trackFoot(std::uint32_t limb, float x, float y, float z, float threshold) {
    if (!limbs_ || limb >= limbCount()) return false;
    FootLimbRecord& r = limbs_[limb];
    const float dx = x - r.lastX, dy = y - r.lastY, dz = z - r.lastZ;
    const bool still = threshold * threshold > dx * dx + dy * dy + dz * dz;
    // Only the frame the foot is planted counts as contact; a foot that stays still does not.
    r.contact = (still && !r.stillLastFrame) ? 1u : 0u;
    r.stillLastFrame = still ? 1 : 0;
    r.lastX = x;
    r.lastY = y;
    r.lastZ = z;
    return still;
}

namespace {

FootSeHooks gFootSeHooks;
// One counter serves the arm slots of every listener. It is raised before use, so the first sound
// gets 1.
std::uint32_t gArmSeSequence = 0;

bool inRange(std::int32_t state, std::int32_t low, std::int32_t high) { return state >= low && state <= high; }

void toFloats(const Vector& v, float out[4]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

void playFootSe(sound::SoundHandle* out, const FixedName& pack, std::int32_t entry, float volume,
                const float position[4], std::uint8_t flag) {
    // An installed hook replaces the sound interface altogether. With neither present, out stays
    // as the caller passed it.
    if (gFootSeHooks.playFootSe) {
        gFootSeHooks.playFootSe(out, pack, entry, volume, position, flag);
        return;
    }
    if (sound::SoundInterface* sounds = sound::SoundInterface::getInstance()) {
        sounds->playFootstep(out, pack, entry, volume, position, flag);
        return;
    }
    detail::logAbsentOnce("the game sound interface (foot sounds)");
}

// The sound interface's switch for automatic foot sounds; on without an interface.
bool footSoundsSwitchedOn() {
    const sound::SoundInterface* sounds = sound::SoundInterface::getInstance();
    return !sounds || sounds->isAutoSeEnabled();
}

// Battle is read from the effect manager: any mode other than 0 counts.
bool battleRunning() { return effect::getEffectManagerMode() != 0; }

}  // namespace

void setFootSeHooks(const FootSeHooks& hooks) { gFootSeHooks = hooks; }
const FootSeHooks& footSeHooks() { return gFootSeHooks; }

// Events 8 and 9 reuse entries 1 and 3, so the later ones move down by two: the arm events 10 and
// 11 give entries 8 and 9, the wing events 12 and 13 give 10 and 11. Any event outside 0 to 13
// gives -1.
std::int32_t footEventToSoundIndex(std::int32_t event) {
    static const std::int32_t kEntries[14] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 3, 8, 9, 10, 11};
    return event >= 0 && event < 14 ? kEntries[event] : -1;
}

// Water has its own entries for events 0 to 3 only. Events 2 and 3 are not in ascending order: out
// of the water, event 2 gives 18 and event 3 gives 16. The -1 for other events makes playFootEvent
// play nothing.
std::int32_t footWaterSoundIndex(std::int32_t event, bool inWater) {
    switch (event) {
        case 0: return inWater ? 14 : 12;
        case 1: return inWater ? 15 : 13;
        case 2: return inWater ? 19 : 18;
        case 3: return inWater ? 17 : 16;
        default: return -1;
    }
}

// This does not call stop on the sound. A caller that wants to end it has to do so first, while
// the slot still has the handle.
void ArmSeSlot::clear() {
    handle.reset();
    owner = nullptr;
    element = -1;
    sequence = 0;
    active = false;
}

void ArmSeSlot::follow() {
    if (!active || !owner) return;
    // A handle that is no longer valid frees the slot here, which makes room for the next arm
    // sound without cutting off another.
    if (!handle.isValid()) {
        clear();
        return;
    }
    const SceneActorActionPlayer* part = owner->owner();
    // A part without an engine actor has no pose to read. The slot is kept, so following resumes
    // once an engine actor is there again.
    if (!part || !part->getEngineActor()) return;
    Matrix44 m;
    if (element >= 0) {
        if (!part->getElementMatrixByIndex(element, m)) return;
    } else {
        m.setIdentity();
    }
    float position[4];
    toFloats(m[3], position);
    handle.setPosition(position);
}

// The slots are followed after the analysis, so an arm sound started in this step is already
// placed by this step's pose. They are also followed when analyzeFrame returns early, so sounds
// that are already playing keep moving while the foot sounds are switched off.
void FootSeEventListener::update(std::uint32_t frameStep) {
    analyzeFrame(frameStep);
    if (footSeDebug().lowestFootMarker && footSeDebug().collector)
        detail::logAbsentOnce("the analyser's lowest foot (the foot-sound debug marker)");
    for (ArmSeSlot& slot : armSlots_) slot.follow();
}

// The output is filled in both cases: on failure with the origin and a w of 1, so a caller that
// ignores the result never reads unset values.
bool FootSeEventListener::elementPosition(std::int32_t element, float out[4]) const {
    Matrix44 m;
    if (element < 0 || !owner_ || !owner_->getElementMatrixByIndex(element, m)) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return false;
    }
    toFloats(m[3], out);
    return true;
}

bool FootSeEventListener::getBodyOrientation(Vector* out) const {
    if (!owner_ || !owner_->getEngineActor()) return false;
    Matrix44 m;
    // In manual-contact mode the hip gives the direction. A model without a "hip" element falls
    // through to "trans", and one without that to the part's world matrix, so with an engine actor
    // present some orientation is always returned.
    const std::int32_t hip = isManualContact() ? owner_->findElementByName("hip") : -1;
    if (hip >= 0 && owner_->getElementMatrixByIndex(hip, m)) {
        // The hip's axes turned into the body's: this rotation first, then the hip.
        Matrix44 r, body;
        r.makeRotationEuler(0.0f, -1.5707964f, 1.5707964f);
        m.multiply(body, r);
        body.toEuler(*out);
        return true;
    }
    const std::int32_t trans = owner_->findElementByName("trans");
    if (trans < 0 || !owner_->getElementMatrixByIndex(trans, m)) owner_->getWorldMatrix(m);
    m.toEuler(*out);
    return true;
}

// False has two effects: analyzeFrame marks the frame as airborne for the analyser, and feedFoot
// denies automatic contact at any height. Manual contact does not ask for it.
bool FootSeEventListener::usesGroundTest(std::int32_t rootState) const {
    if (flags_ & kNoGroundTest) return false;
    return rootState != 5 && rootState != 0x8001 && rootState != 0x104 && rootState != 0x105 && rootState != 0x107;
}

bool FootSeEventListener::feedFoot(std::uint32_t limb, const Vector& p, const Vector* lower, const Vector* upper,
                                   float refY, const FootFeedState& state) {
    if (!limbs_ || limb >= limbCount()) return false;
    FootLimbRecord& r = limbs_[limb];
    const bool manual = isManualContact();
    const bool loose = (state.locomotionMode == 2 || state.locomotionMode == 3) && !manual;
    // The factor applies to the distance before it is squared, so in the loose modes a foot may
    // move ten times as far between two calls and still count as still.
    const float m = state.moveThreshold * (loose ? 10.0f : 1.0f);
    // The movement test rewrites the contact bit in both modes: a bit set from outside lasts
    // until the foot's next test.
    const bool still = trackFoot(limb, p.x, p.y, p.z, m);
    bool contact;
    if (manual) {
        contact = r.contact != 0;
    } else {
        // With refY 0 and a threshold of 0.1, a foot at 0.1 or lower is in contact, moving or not,
        // and one between 0.1 and 0.4 only while still. Mode 3 raises these limits to 0.15 and
        // 0.6. For the battle player the lower limit alone is halved to 0.05, so a foot at 0.07
        // has no contact, because the raised band still begins above 0.1.
        const float t = r.heightThreshold * (state.locomotionMode == 3 ? 1.5f : 1.0f);
        const bool elevated = still && state.rootState != 0x230 && refY + t < p.y && p.y < refY + 4.0f * t;
        const float low = state.battlePlayer ? t * 0.5f : t;
        contact = (p.y <= refY + low || elevated) && state.groundTest;
    }
    if (footSeDebug().collector) {
        const float at[4] = {p.x, p.y, p.z, 1.0f};
        static constexpr float kContact[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        if (contact) addFootSeContactBox(at, kContact);
        if (footSeDebug().thresholdMarkers) {
            // Ground reference and the two height limits, the foot against the lower one, and
            // a drop line to the reference.
            const float t = r.heightThreshold * (state.locomotionMode == 3 ? 1.5f : 1.0f);
            static constexpr float kLimit[4] = {0.5f, 0.8f, 0.5f, 1.0f}, kLow[4] = {1.0f, 0.5f, 0.5f, 1.0f},
                                   kHigh[4] = {0.5f, 0.5f, 1.0f, 1.0f};
            for (float height : {refY, refY + t, refY + 4.0f * t}) {
                const float mark[4] = {p.x, height, p.z, 1.0f};
                addFootSeAxisCross(mark, 0.3f, kLimit);
            }
            addFootSeAxisCross(at, 0.3f, p.y > refY + t ? kHigh : kLow);
            FootSeLine drop;
            for (int i = 0; i < 4; ++i) drop.start[i] = drop.end[i] = at[i], drop.colour[i] = kLimit[i];
            drop.end[1] = refY;
            addFootSeLine(drop);
        }
    }
    const std::int32_t feet = analyzer_.Counts().feet;
    // The analyser may have been set up for fewer feet than there are limb records, so the index
    // is checked against its own count. The w of joint 0 carries the contact as 1 or 0. Joints the
    // caller could not find are not written.
    if (std::int32_t(limb) < feet) {
        ::Varn::Kiva::Engine::Sd::FootStep::FootBlock& in = analyzer_.Input().feet[limb];
        in.joint[0].position = ::Varn::Kiva::Engine::Sd::FootStep::FrameVector(p.x, p.y, p.z, contact ? 1.0f : 0.0f);
        if (lower) in.joint[1].position = *lower;
        if (upper) in.joint[2].position = *upper;
    }
    return contact;
}

void FootSeEventListener::analyzeFrame(std::uint32_t frameStep) {
    namespace FS = ::Varn::Kiva::Engine::Sd::FootStep;
    // While a solo listener is chosen for debugging, all others skip their analysis and so start
    // no new sounds.
    const BaseFootSeEventListener* solo = footSeDebug().solo;
    if (solo && solo != this) return;
    // Either switch is enough to keep the analysis going, because sounds and effects depend on the
    // same events and are gated separately later on.
    if (!(flags_ & (kSoundsEnabled | kEffectsEnabled)) || !owner_ || owner_->areFootSoundsOff()) return;
    SceneActorActionController* controller = owner_->actionController();
    SceneActor* actor = controller ? controller->owner : nullptr;
    if (!owner_->getEngineActor() || !actor) return;
    Vector orientation;
    if (!getBodyOrientation(&orientation)) return;
    // Kept in a member because onFootEvent needs the orientation for the step effect later in this
    // same step and does not get it as an argument.
    toFloats(orientation, orientation_);

    const std::int32_t rootState = actor->getRootState();
    // A step of 5000 gives about 0.0167 seconds. The value serves both as the analyser's time step
    // and as the amount by which the limb cooldowns run down.
    const float seconds = float(frameStep) / 300000.0f;
    const bool groundTest = usesGroundTest(rootState);
    const std::uint32_t type = racialType();
    detail::logAbsentOnce("the scene actor's locomotion mode, weapon stance and ground point (foot sounds)");
    // The header is reached through a pointer, so it is filled only when the analyser has frames
    // to write to.
    if (analyzer_.HasFrames()) {
        Matrix44 m;
        const std::int32_t center = owner_->findElement(ElementReference{0, owner_->findAttachPoint("body_center"), nullptr}, true);
        // Without a "body_center" attach point, or when its matrix cannot be read, the model's own
        // position stands for the root.
        Vector root = center >= 0 && owner_->getElementMatrixByIndex(center, m) ? m[3] : owner_->getModelPosition();
        FS::MotionFrameHeader& in = *analyzer_.Input().header;
        in.rootPosition = FS::FrameVector(root.x, root.y, root.z, 1.0f);
        in.rotation[0] = orientation.x;
        in.rotation[1] = orientation.y;
        in.rotation[2] = orientation.z;
        in.timeStep = seconds;
        std::uint8_t frameFlags = 0;
        if (!groundTest) frameFlags |= FS::kFrameAirborne;
        // dispatchEvents uses the same range, 33 to 35, to let through ladder steps alone. The two
        // tests have to be changed together.
        if (inRange(rootState, 33, 35)) frameFlags |= FS::kFrameOnLadder;
        in.flags = frameFlags;
        analyzer_.SetBodySetIndex(type);
        analyzer_.SetMode(isManualContact() ? 1 : 0);
        analyzer_.SetGameFlag((flags_ & kSpecialMotion) ? 1 : 0);
    }

    const std::int32_t trans = owner_->findElementByName("trans");
    Matrix44 transMatrix;
    // One height serves all feet of the part: that of the "trans" element, or of the model when
    // there is no such element. feedFoot measures every foot against it.
    const float refY = trans >= 0 && owner_->getElementMatrixByIndex(trans, transMatrix) ? transMatrix[3].y
                                                                                          : owner_->getModelPosition().y;
    FootFeedState feed;
    feed.moveThreshold = actor->getGroundThreshold();
    feed.rootState = rootState;
    feed.battlePlayer = battleRunning() && actor->isPlayer(false);
    feed.groundTest = groundTest;
    const FS::FrameCounts counts = analyzer_.Counts();
    for (std::uint32_t i = 0; limbs_ && i < limbCount(); ++i) {
        FootLimbRecord& r = limbs_[i];
        Matrix44 m;
        // For type 1 the first two limb records double as the arms: besides the foot's joints,
        // each holds the upper arm and forearm of its side.
        if (type == 1 && i < 2 && std::int32_t(i) < counts.arms) {
            FS::LimbBlock& arm = analyzer_.Input().arms[i];
            if (r.upperArm >= 0 && owner_->getElementMatrixByIndex(r.upperArm, m)) arm.joint[0].position = m[3];
            if (r.forearm >= 0 && owner_->getElementMatrixByIndex(r.forearm, m)) arm.joint[1].position = m[3];
        }
        if (type == 3) {
            std::int32_t second;
            // For type 3 the field holds an element index stored bit for bit. It has to be copied
            // back, since a conversion from float would give an unrelated number; an index of -1,
            // for example, reads as NaN. The loop then goes on to the next limb before feedFoot
            // could use the field as a height.
            std::memcpy(&second, &r.heightThreshold, sizeof second);
            if (std::int32_t(i) < counts.wings) {
                FS::LimbBlock& wing = analyzer_.Input().wings[i];
                if (r.footElement >= 0 && owner_->getElementMatrixByIndex(r.footElement, m)) wing.joint[0].position = m[3];
                if (second >= 0 && owner_->getElementMatrixByIndex(second, m)) wing.joint[1].position = m[3];
            }
            continue;
        }
        if (type != 1 && type != 2 && type != 4 && type != 5) continue;
        if (r.footElement < 0 || !owner_->getElementMatrixByIndex(r.footElement, m)) {
            // The foot stays where it was, off the ground.
            if (std::int32_t(i) < counts.feet) analyzer_.Input().feet[i].joint[0].position.w = 0.0f;
            continue;
        }
        // The position is copied out here because m is reused for the lower and upper joints just
        // below.
        const Vector p = m[3];
        Vector lower, upper;
        const bool hasLower = r.lowerJoint >= 0 && owner_->getElementMatrixByIndex(r.lowerJoint, m);
        if (hasLower) lower = m[3];
        const bool hasUpper = r.upperJoint >= 0 && owner_->getElementMatrixByIndex(r.upperJoint, m);
        if (hasUpper) upper = m[3];
        feedFoot(i, p, hasLower ? &lower : nullptr, hasUpper ? &upper : nullptr, refY, feed);
    }
    // All input has to be written before this call, and the events read after it belong to this
    // step. spawnFootEffect asks the analyser again for the foot event, so the next analysis must
    // not run before the dispatch is done.
    analyzer_.Analyze();

    FootFrameEvents events;
    events.foot.kind = analyzer_.GetFootEvent(&events.foot.index, &events.foot.strength);
    events.arm.kind = analyzer_.GetArmEvent(&events.arm.index, &events.arm.strength);
    events.wing.kind = analyzer_.GetWingEvent(&events.wing.index, &events.wing.strength);
    FootFrameState state;
    state.rootState = rootState;
    state.seconds = seconds;
    state.volumeFactor = actor->getVolumeCoefficient();
    const SceneActorFieldHooks& field = sceneActorFieldHooks();
    state.riding = field.playerRiding && field.playerRiding();
    state.alwaysSound = footSeDebug().playerAlwaysSounds && actor->isPlayer(false);
    dispatchEvents(events, state);
}

void FootSeEventListener::dispatchEvents(const FootFrameEvents& events, const FootFrameState& state) {
    const std::int32_t event = events.foot.kind;
    const std::int32_t limb = events.foot.index;
    float volume = events.foot.strength * state.volumeFactor;
    // Only the foot volume is scaled by the actor's factor and clamped: 0.8 times 1.5 is 1.2 and
    // becomes 1. Arm and wing strengths are passed on as the analyser gave them.
    volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    // Cooldowns run down for every limb before the check, even in steps without an event, so one
    // that ends in this step no longer holds back its foot.
    for (std::uint32_t i = 0; limbs_ && i < limbCount(); ++i)
        if (limbs_[i].cooldown > 0.0f) limbs_[i].cooldown -= state.seconds;
    const bool inRecords = limbs_ && limb >= 0 && std::uint32_t(limb) < limbCount();
    // Event 2 is exempt from the cooldown. An index outside the records also gives true here, but
    // inRecords stops it further down.
    bool allowed = !inRecords || !(limbs_[limb].cooldown > 0.0f) || event == 2;

    bool footGoesOn = event >= 0;
    if (inRange(state.rootState, 33, 35)) {
        footGoesOn = event == 8;
    } else if (event >= 0) {
        // Root state 36 forces full volume whatever the strength. States 40 and 49 to 51 drop the
        // foot event altogether.
        if (state.rootState == 36) volume = 1.0f;
        if (state.rootState == 40 || inRange(state.rootState, 49, 51)) footGoesOn = false;
    }
    // Every foot event sounds here, the ladder step included: the ladder gate above lets
    // nothing else through.
    if (footGoesOn && event <= 9 && inRecords && limbs_[limb].footElement != -1) {
        float position[4];
        elementPosition(limbs_[limb].footElement, position);
        if (state.alwaysSound) allowed = true;
        // Riding overrides the cooldown here, just as the debug switch for constant sounds does
        // above. The cooldown then starts again even if onFootEvent turns out to be muted.
        if (state.riding || allowed) {
            onFootEvent(limbs_[limb].footElement, position[0], position[1], position[2], event, volume);
            limbs_[limb].cooldown = kFootCooldown;
        }
    }

    // Arm swings are dispatched only for a listener with exactly two limb records; one with four
    // gets none, whatever the analyser reports.
    if (limbCount() == 2) {
        const std::int32_t arm = events.arm.index;
        if ((events.arm.kind == 10 || events.arm.kind == 11) && limbs_ && events.arm.strength > 0.0f && arm >= 0 &&
            std::uint32_t(arm) < limbCount() && limbs_[arm].forearm != -1) {
            float position[4];
            elementPosition(limbs_[arm].forearm, position);
            onArmEvent(position[0], position[1], position[2], events.arm.kind, events.arm.strength, limbs_[arm].forearm);
        }
    }
    if (racialType() == 3) {
        const std::int32_t wing = events.wing.index;
        if (wing != -1 && events.wing.strength > 0.0f && (events.wing.kind == 12 || events.wing.kind == 13) && limbs_ &&
            wing >= 0 && std::uint32_t(wing) < limbCount()) {
            std::int32_t second;
            std::memcpy(&second, &limbs_[wing].heightThreshold, sizeof second);
            // The wing sound comes from the limb's second element. An index of -1 means that this
            // element was not found, and nothing is played.
            if (second != -1) {
                float position[4];
                elementPosition(second, position);
                onWingEvent(position[0], position[1], position[2], events.wing.kind, events.wing.strength);
            }
        }
    }
}

// The part returned supplies the ground material and the sound packs, while element positions
// still come from the listener's own part. The result is null only when the listener has no owner.
SceneActorActionPlayer* FootSeEventListener::soundPart() const {
    if (!owner_) return nullptr;
    // The battle style picks part 0, 10 or 20; without that part the listener's own answers.
    const auto styleSlot = sceneActorFieldHooks().battleStylePartIndex;
    const std::int32_t slot = styleSlot ? styleSlot() : 0;
    SceneActorActionController* controller = owner_->actionController();
    SceneActorActionPlayer* part = controller && slot >= 0 && slot <= 2 ? controller->getPart(10 * slot) : nullptr;
    return part ? part : owner_;
}

void FootSeEventListener::onFootEvent(std::int32_t, float x, float y, float z, std::int32_t event, float volume) {
    if (isMuted() || !footSoundsSwitchedOn()) return;
    SceneActorActionPlayer* part = soundPart();
    if (!part) return;
    SceneActorActionPlayer::FootGround& ground = part->footGround();
    // owner_ needs no test of its own here: soundPart returns null without an owner, and that case
    // has already left the method.
    SceneActorActionController* controller = owner_->actionController();
    SceneActor* actor = controller ? controller->owner : nullptr;
    // Battle takes precedence over manual contact, so the two boosts never add up. The volume is
    // clamped again afterwards: 0.7 in battle becomes 1.1 and then 1.
    if (battleRunning()) volume += 0.4f;
    else if (isManualContact()) volume += 0.2f;
    volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    const float position[4] = {x, y, z, 1.0f};
    // The effect is requested before the sound and does not depend on whether the sound plays. A
    // mode of -1 asks for it only if the analyser reports a foot event.
    spawnFootEffect(actor, ground.material, position, orientation_, -1);

    std::int32_t entry = footEventToSoundIndex(event);
    // A sound that does not play (no pack, skipped, no water entry) prints nothing.
    if (!(flags_ & kSoundsEnabled) || playFootEvent(part, event, entry, volume, position))
        noteFootSeEvent(event, position, volume);
}

bool FootSeEventListener::playFootEvent(SceneActorActionPlayer* part, std::int32_t event, std::int32_t entry,
                                        float volume, const float position[4]) {
    SceneActorActionPlayer::FootGround& ground = part->footGround();
    const bool contactEvent = Analyzer::IsFootContactKind(event);
    FixedName pack = ground.charaPack;
    // Contact events take the pack of the ground, other events the pack of the character. A
    // missing character pack is reported once, as the mark is kept with the part's ground data.
    if (contactEvent) {
        pack = ground.pack;
    } else if (ground.charaPack.isEmpty() && !ground.charaPackReported) {
        ground.charaPackReported = true;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                         "<%s>の charaspec.xls の sSoundPackResourceName_field1 の項目が入力されていません",
                         part->charaSpec().c_str());
    }
    // On water both pack and entry are replaced, for contact events too: event 0 out of the water
    // plays entry 12 of the character pack. A second ground pack, if set, is played below with
    // this same new entry.
    if (ground.material == FixedName::fromText("Water")) {
        pack = ground.charaPack;
        entry = footWaterSoundIndex(event, ground.inWater);
        if (entry < 0) return false;
    }
    // The marker shows in the debug view where a step found no pack. Returning here also leaves
    // the skip flag set, so it waits for a step that could really have sounded.
    if (pack.isEmpty()) {
        static constexpr float kNoPack[4] = {255.0f, 32.0f, 32.0f, 255.0f};
        FootSeMarker marker;
        for (int i = 0; i < 4; ++i) marker.position[i] = position[i], marker.colour[i] = kNoPack[i];
        marker.shape = FootSeMarker::kSphere;
        marker.flags = 0;
        addFootSeMarker(marker);
        return false;
    }
    // Used up by the first sound that gets this far; the step after it is heard again.
    if (flags_ & kSkipNextSound) {
        flags_ &= ~kSkipNextSound;
        return false;
    }
    detail::logAbsentOnce("the battle player handle (foot sounds)");
    const std::uint8_t flag = 1;  // not the battle player
    sound::SoundHandle handle;
    playFootSe(&handle, pack, entry, volume, position, flag);
    if (contactEvent && !ground.secondPack.isEmpty()) {
        sound::SoundHandle second;
        playFootSe(&second, ground.secondPack, entry, volume, position, flag);
    }
    return true;
}

// Shared by arms and wings. It returns true only when a sound was requested, and onArmEvent relies
// on that to keep a handle. With sounds switched off the event is still noted for the debug view,
// but the result is false.
bool FootSeEventListener::playSwingSe(float x, float y, float z, std::int32_t event, float strength,
                                      sound::SoundHandle* handle) {
    if (isMuted() || !footSoundsSwitchedOn()) return false;
    const float position[4] = {x, y, z, 1.0f};
    if (!(flags_ & kSoundsEnabled)) {
        noteFootSeEvent(event, position, strength);
        return false;
    }
    SceneActorActionPlayer* part = soundPart();
    if (!part) return false;
    const FixedName& pack = part->footGround().charaPack;
    if (pack.isEmpty()) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                         "<%s>の charaspec.xls の sSoundPackResourceName_field1 が未入力のため腕振り音がなりません",
                         part->charaSpec().c_str());
        return false;
    }
    playFootSe(handle, pack, footEventToSoundIndex(event), strength, position, 1);
    noteFootSeEvent(event, position, strength);
    return true;
}

void FootSeEventListener::onArmEvent(float x, float y, float z, std::int32_t event, float strength, std::int32_t forearm) {
    sound::SoundHandle handle;
    if (playSwingSe(x, y, z, event, strength, &handle) && forearm >= 0) trackArmSe(forearm, handle);
}

// The handle is dropped here, so unlike an arm sound a wing sound is not moved after its start.
void FootSeEventListener::onWingEvent(float x, float y, float z, std::int32_t event, float strength) {
    sound::SoundHandle handle;
    playSwingSe(x, y, z, event, strength, &handle);
}

std::int32_t FootSeEventListener::spawnFootEffect(SceneObject* object, const FixedName& material,
                                                  const float position[4], const float orientation[4],
                                                  std::int32_t mode) {
    if (isMuted() || !(flags_ & kEffectsEnabled)) return -1;
    // The kind is read from the analyser and not passed in, so the call must come after this
    // step's analysis. If there is no event, a negative mode gives up, while a mode of 0 or more
    // goes on as event 0.
    std::int32_t event = analyzer_.GetFootEvent(nullptr, nullptr);
    if (event < 0) {
        if (mode < 0) return -1;
        event = 0;
    }
    float at[4] = {position[0], position[1], position[2], position[3]};
    SceneActorActionPlayer* part = soundPart();
    if (part && part->footGround().inWater)
        detail::logAbsentOnce("the water surface height (foot effects)");
    // Event 3 shares the effect of event 1; the two differ only in sound.
    if (event == 3) event = 1;
    if (!gFootSeHooks.requestFootStepEffect) {
        detail::logAbsentOnce("the footstep effect request");
        return -1;
    }
    return gFootSeHooks.requestFootStepEffect(object, event, material, at, orientation, mode);
}

void FootSeEventListener::trackArmSe(std::int32_t element, const sound::SoundHandle& handle) {
    ArmSeSlot* chosen = nullptr;
    for (ArmSeSlot& slot : armSlots_) {
        if (!slot.active) {
            chosen = &slot;
            break;
        }
    }
    if (!chosen) {
        // The oldest by wrap-aware difference, so the counter's turn past 2^32 keeps the order.
        chosen = &armSlots_[0];
        // With sequences 0xFFFFFFFF and 1 the difference is 0xFFFFFFFE, which is -2 as a signed
        // number, so the first is rightly taken as older. This holds as long as the numbers in use
        // lie less than 2^31 apart.
        for (ArmSeSlot& slot : armSlots_)
            if (std::int32_t(slot.sequence - chosen->sequence) < 0) chosen = &slot;
        // The stop has to come before clear, which resets the handle and with it the slot's access
        // to the sound.
        chosen->handle.stop(0.1f);
        chosen->clear();
    }
    chosen->owner = this;
    chosen->handle = handle;
    chosen->element = element;
    chosen->active = true;
    chosen->sequence = ++gArmSeSequence;
}

bool footLimbJointNames(std::uint32_t racialType, std::uint32_t record, const char* entryName,
                        FootLimbJointNames* out) {
    *out = FootLimbJointNames{};
    // Type 5 goes by the record number and ignores the entry's name, so its resource must list the
    // legs in the order of this table.
    if (racialType == 5) {
        static const char* const kSixLegs[6][2] = {{"RB_tibia_b", "RB_femur_b"}, {"LB_tibia_b", "LB_femur_b"},
                                                   {"RB_tibia_a", "RB_femur_a"}, {"LB_tibia_a", "LB_femur_a"},
                                                   {"RF_tibia", "RF_femur"},     {"LF_tibia", "LF_femur"}};
        if (record >= 6) return false;
        out->lower = kSixLegs[record][0];
        out->upper = kSixLegs[record][1];
        return true;
    }
    if (!entryName || (racialType != 1 && racialType != 2 && racialType != 4)) return false;
    // Records 0 and 1 are legs, later ones arms: a name with "L_" gives L_tibia and L_femur for
    // record 1, but L_foarm and L_uparm for record 3. The arm pair is filled in either way, as the
    // first two records also serve as arms.
    const bool legs = record < 2;
    if (std::strstr(entryName, "R_")) {
        *out = {legs ? "R_tibia" : "R_foarm", legs ? "R_femur" : "R_uparm", "R_uparm", "R_foarm"};
        return true;
    }
    if (std::strstr(entryName, "L_")) {
        *out = {legs ? "L_tibia" : "L_foarm", legs ? "L_femur" : "L_uparm", "L_uparm", "L_foarm"};
        return true;
    }
    // A type 4 entry without a side in its name takes this middle limb. The return keeps type 4
    // away from the fin table, which is left to types 1 and 2.
    if (racialType == 4) {
        out->lower = "arm_c";
        out->upper = "collar1a";
        return true;
    }
    static const struct {
        const char* prefix;
        const char* lower;
        const char* upper;
    } kFins[] = {{"RB", "RB_fin", "R_leg_b"}, {"LB", "LB_fin", "L_leg_b"}, {"RF", "RF_fin", "R_arm_b"},
                 {"LF", "LF_fin", "L_arm_b"}};
    for (const auto& fin : kFins) {
        // Two letters decide. "RB_fin" gets this far because it contains neither "R_" nor "L_".
        if (std::strncmp(entryName, fin.prefix, 2) == 0) {
            out->lower = fin.lower;
            out->upper = fin.upper;
            return true;
        }
    }
    return false;
}

void SceneActor::setFootLand(const char* jointName, bool on) {
    SceneActorActionPlayer* part = actionController ? actionController->getPart(0) : nullptr;
    if (FootSeEventListener* feet = part ? part->footSeListener() : nullptr) feet->setFootContact(jointName, on);
}

// Switching this on sets the flag that disables the ground test, so no foot gets contact from its
// height. The contact bits of the limbs are not touched.
void SceneActor::setFootLandAll(bool on) {
    SceneActorActionPlayer* part = actionController ? actionController->getPart(0) : nullptr;
    if (FootSeEventListener* feet = part ? part->footSeListener() : nullptr)
        feet->setFlagBits(BaseFootSeEventListener::kNoGroundTest, on);
}

void SceneActorActionPlayer::installFootSounds(FootSeEventListener* listener) {
    // Installing the current listener again has to stop here, because the release below would
    // delete it. The part takes ownership of the listener; passing null just removes the old one.
    if (listener == footSe_) return;
    releaseFootSounds();
    footSe_ = listener;
    if (!footSe_) return;
    footSe_->setOwner(this);
    // Forced, because the mode of the part has not changed but the new listener has not been told
    // of it yet.
    setManualFootContact(isManualFootContact(), true);
}

void SceneActorActionPlayer::releaseFootSounds() {
    delete footSe_;
    footSe_ = nullptr;
}

void SceneActorActionPlayer::setFootSoundsEnabled(bool on) {
    if (footSe_) footSe_->setFlagBits(BaseFootSeEventListener::kSoundsEnabled, on);
}

bool SceneActorActionPlayer::areFootSoundsEnabled() const {
    return footSe_ && (footSe_->flags() & BaseFootSeEventListener::kSoundsEnabled) != 0;
}

void SceneActorActionPlayer::resetFootSounds() {
    if (footSe_) footSe_->reset(false);
}

void SceneActorActionPlayer::setManualFootContact(bool on, bool force) {
    // The old mode is read before the bit is written. Repeating the same mode without force does
    // not reach the listener, which matters because setManualContact clears the contact bits of
    // all feet.
    const bool changed = isManualFootContact() != on;
    setBehaviourBit(18, on, false);
    if ((changed || force) && footSe_) footSe_->setManualContact(on);
}

bool SceneActorActionPlayer::setUpFootSounds_(FootSeEventListener* listener, std::uint32_t forcedType,
                                              std::int32_t firstEntry) {
    // The old listener goes first, so a failed set-up leaves the part without foot sounds. The
    // part takes the new one only at the very end; on every false result it still belongs to the
    // caller, who has to delete it.
    releaseFootSounds();
    if (!listener) return false;
    listener->setOwner(this);
    if (!engineActor_) return false;
    const char* spec = userData_.charaSpec.c_str();
    FootSeResourceNode* node = nullptr;
    for (std::int32_t i = 0; !node && i < engineActor_->GetReferenceCount(); ++i)
        node = findFootSeNode(engineActor_->GetReference(i));

    std::uint32_t type = forcedType;
    // A forced type skips the data sheets altogether, so it also works for a spec that has no
    // family row.
    if (type == 0) {
        const std::uint8_t* row = SceneDataSheet::findCharaSpecRow(userData_.charaSpec);
        const std::uint8_t* family =
            row ? SceneDataSheet::findCharaFamilyRow(SceneDataSheet::getCharaSpecRowText(row, "s12FamilyResName"))
                : nullptr;
        if (!family) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                             "<%s> が charafamily.xls に存在しません。確認してください。", spec);
            return false;
        }
        type = SceneDataSheet::getFamilyFootSeRacialType(family);
        // The spec's attribute-effect set is the text column the ground's material names come from.
        if (node && type == 0 && !SceneDataSheet::getCharaSpecRowText(row, "s10sFootAttr").isEmpty())
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                             "<%s>の charafamily.xls の u6FootSeRacialType の項目が入力されていません", spec);
    }
    // Type 3 needs no resource, since its elements come from attach points of the model.
    if (!node && type != 3) return false;
    listener->setRacialType(type);
    listener->setFlagBits(BaseFootSeEventListener::kSoundsEnabled | BaseFootSeEventListener::kEffectsEnabled, true);
    enableFootSounds();

    const std::uint32_t entries = node ? node->getEntryCount() : 0;
    std::uint32_t feet = 0, arms = 0, wings = 0;
    switch (type) {
        case 1: feet = entries; arms = 2; break;
        case 2: case 4: case 5: feet = entries; break;
        case 3: wings = 2; break;
        // Any type outside 1 to 5 ends here, including a 0 from the family row.
        default: return false;
    }
    const SceneActor* actor = owner_ ? owner_->owner : nullptr;
    // Models scaled below 1 keep the heights of the resource, larger ones raise them: with an
    // entry height of 0.05, an offset of 0.01 and a scale of 2 the threshold is 0.12.
    const float scale = modelScale_ > 1.0f ? modelScale_ : 1.0f;
    if (type == 3) {
        listener->allocateLimbs(2);
        FootLimbRecord* limbs = listener->limbs();
        const char* const wing[2][2] = {{"check_step_0", "check_step_2"}, {"check_step_1", "check_step_3"}};
        bool complete = limbs != nullptr;
        for (std::uint32_t i = 0; limbs && i < 2; ++i) {
            const std::int32_t first = findElement(ElementReference{0, findAttachPoint(wing[i][0]), nullptr}, true);
            const std::int32_t second = findElement(ElementReference{0, findAttachPoint(wing[i][1]), nullptr}, true);
            limbs[i].footElement = first;
            // The winged kind keeps its second element where the others keep a height.
            std::memcpy(&limbs[i].heightThreshold, &second, sizeof second);
            complete = complete && first >= 0 && second >= 0;
        }
        if (!complete) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                             "<%s>の翼音用のエレメントIDが設定されていません", spec);
            return false;
        }
    } else if (type != 5 || entries == 6) {
        // Type 5 has joint names for exactly six records, so with any other number of entries no
        // limb records are made.
        const std::uint32_t limbCount = listener->allocateLimbs(entries);
        FootLimbRecord* limbs = listener->limbs();
        const std::int32_t start = firstEntry > 0 ? firstEntry : 0;
        // Records are filled from the first entry on, and never past the records kept.
        for (std::uint32_t record = 0; limbs && record < limbCount && start + std::int32_t(record) < std::int32_t(entries);
             ++record) {
            // With four entries and a start of 2, records 0 and 1 take entries 2 and 3, and the
            // remaining records keep their initial values. The joint names below are chosen by
            // record and not by entry, so these two count as legs.
            const std::int32_t n = start + std::int32_t(record);
            char name[256];
            node->getEntryName(n, name, sizeof name);
            FootLimbRecord& r = limbs[record];
            r.footElement = node->findEntryElement(engineActor_, n);
            r.heightThreshold = (node->getEntryHeight(n) + (actor ? actor->getCheckStepOffsetByName(name) : 0.0f)) * scale;
            r.contact = 0;
            FootLimbJointNames joints;
            if (engineActor_->FindJointExact(name) < 0 || !footLimbJointNames(type, record, name, &joints)) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner, "<%s>の足音データが不正です", spec);
                // A bad entry is reported but does not end the set-up: the limb keeps its foot
                // element and height, and its other joints stay as constructed.
                continue;
            }
            r.lowerJoint = findElementByName(joints.lower);
            r.upperJoint = findElementByName(joints.upper);
            r.upperArm = findElementByName(joints.upperArm);
            r.forearm = findElementByName(joints.forearm);
        }
    }
    const std::int32_t jumpFrames = actor ? actor->getAssumedJumpFrames() : 0;
    // An actor with 20 assumed jump frames gives 0.66, and one with 0 is treated as having 10,
    // which gives 0.33. Without an actor a fixed 0.12 is used.
    const float interval = actor ? float(jumpFrames != 0 ? jumpFrames : 10) * 0.033f : 0.12f;
    listener->analyzer().Setup(feet, arms, wings, interval);
    footSe_ = listener;
    return true;
}

// With flag set, type 2 is forced and filling starts at entry 2; otherwise the type comes from the
// data sheets and all entries count. A listener whose set-up fails was never taken over by the
// part, so it is deleted here.
bool SceneActorActionPlayer::rebuildFootSounds(bool flag) {
    auto* listener = new FootSeEventListener();
    if (!setUpFootSounds_(listener, flag ? 2u : 0u, flag ? 2 : 0)) {
        delete listener;
        return false;
    }
    setManualFootContact(isManualFootContact(), true);
    return true;
}

}  // namespace vireo::scene
