/*
 * Builds limb records for an action player from a foot-sound node among its model's references,
 * and keeps the contact bits and mode flags of the feet. rebuildFootSounds creates a listener,
 * setUpFootSounds_ fills it, and only a successful set-up stores it in footSe_, which then owns
 * it. Limb count, racial type and mode bits share one flag word, so a change to one must mask out
 * the others. Contact is written by two routes: trackFoot derives it from movement, while
 * setFootLand sets it by joint name and can switch the listener to manual contact.
 */
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/FootSeResourceNode.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneActorFootSe.h>
#include <app/common/scene/SceneActorParts.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <new>

namespace vireo::scene {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

constexpr std::uint32_t kRoleSoundPlanner = 37;
constexpr const char* kLimbLabel = "Vireo.FootSe.Limbs";

// Motions whose steps the analyser treats as special, checked by prefix in this order.
constexpr const char* kSpecialPrefixes[] = {"agg1",     "attack",    "back1", "f_sp",   "jump1_0", "jump1_4",
                                            "magic",    "sp",        "z_agg1", "z_encou1", "z_search1", "turn",
                                            "z_turn",   "walk",      "z_walk", "run",    "z_run",   "at"};

// The first foot-sound node at or under a reference resource, depth first.
FootSeResourceNode* findFootSeNode(SG::DagNode* node) {
    // The null test also covers an empty reference slot, so callers can pass a reference on
    // without checking it.
    if (!node) return nullptr;
    if (auto* found = dynamic_cast<FootSeResourceNode*>(node)) return found;
    for (SG::DagNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (FootSeResourceNode* below = findFootSeNode(child)) return below;
    }
    return nullptr;
}

}  // namespace

// The mask covers bits 0 to 6 (four mode flags and the limb count) and bits 13 to 18; bits 7 to 12
// hold the racial type.
BaseFootSeEventListener::BaseFootSeEventListener() {
    // The racial type and the unnamed bits survive; the rest starts clear.
    flags_ &= ~(0x7Fu | (0x3Fu << 13));
}

BaseFootSeEventListener::~BaseFootSeEventListener() {
    freeLimbs();
    analyzer_.Release();
}

bool BaseFootSeEventListener::isMuted() const {
    detail::logAbsentOnce("the foot-sound mute (screen fade and encounter state)");
    return false;
}

void BaseFootSeEventListener::reset(bool keepHistory) {
    flags_ |= kSkipNextSound;
    if (!keepHistory) detail::logAbsentOnce("the foot-sound analyser's history words");
}

// Every contact bit is cleared on a change in either direction, so a contact left by the previous
// mode is not taken over by the next one.
void BaseFootSeEventListener::setManualContact(bool on) {
    for (std::uint32_t i = 0; limbs_ && i < limbCount(); ++i) limbs_[i].contact = 0;
    setFlagBits(kManualContact, on);
}

void BaseFootSeEventListener::setFootContact(const char* elementName, bool on) {
    if (!owner_ || !owner_->getEngineActor() || !elementName) return;
    const std::int32_t element = owner_->findElementByName(elementName);
    SceneActorActionController* controller = owner_->actionController();
    // Without an owning actor the state passed on is -1, which matches neither scripted state: the
    // contact is still written but the mode stays as it is.
    const SceneActor* actor = controller ? controller->owner : nullptr;
    setFootContactElement(element, on, actor ? actor->getRootState() : -1);
}

void BaseFootSeEventListener::setFootContactElement(std::int32_t element, bool on, std::int32_t rootState) {
    // Unfilled records hold footElement -1, so a negative element must be turned away here or an
    // unresolved name would match the first empty record.
    if (!limbs_ || element < 0) return;
    for (std::uint32_t i = 0; i < limbCount(); ++i) {
        if (limbs_[i].footElement != element) continue;
        limbs_[i].contact = on ? 1u : 0u;
        // The scripted-contact states hand the feet to the caller. The flag is set directly so
        // that the foot just planted keeps its bit.
        if (on && !isManualContact() && (rootState == 0x10000000 || rootState == 0x10000001))
            flags_ |= kManualContact;
        // Only the first matching limb is written; a later record with the same foot element keeps
        // its contact.
        return;
    }
}

void BaseFootSeEventListener::classifyMotion(const char* motionName) {
    // Cleared first, so a null name or one without a listed prefix leaves the motion ordinary. For
    // example "walk_a" matches "walk" and sets the mark, while "jump1_2" matches neither jump
    // prefix.
    flags_ &= ~kSpecialMotion;
    if (motionName) {
        for (const char* prefix : kSpecialPrefixes) {
            if (std::strncmp(motionName, prefix, std::strlen(prefix)) == 0) {
                flags_ |= kSpecialMotion;
                break;
            }
        }
    }
    detail::logAbsentOnce("the foot-sound analyser's history words");
}

std::uint32_t BaseFootSeEventListener::allocateLimbs(std::uint32_t entryCount) {
    // Dropping the old block first lets the function be called again on a listener that already
    // has limbs without leaking them.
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
        // A failed allocation is treated as zero limbs, so the count in the flag word never
        // promises records that limbs_ does not have.
        if (!block) count = 0;
        limbs_ = static_cast<FootLimbRecord*>(block);
        // The block is raw memory; constructing each record gives its elements and joints the -1
        // that marks them as unset.
        for (std::uint32_t i = 0; i < count; ++i) new (&limbs_[i]) FootLimbRecord();
    }
    // The count sits in bits 4 to 6: five limbs store 0x50. Eight would store 0x80, which is the
    // lowest racial type bit, hence the limit applied above.
    flags_ = (flags_ & ~(7u << 4)) | (count << 4);
    return count;
}

// Pointer and count are cleared together because the limb loops take their bound from the flag
// word. The records need no destructor call, as they hold only plain numbers.
void BaseFootSeEventListener::freeLimbs() {
    if (limbs_) Mem::GetGlobalSpace()->Free(limbs_);
    limbs_ = nullptr;
    flags_ &= ~(7u << 4);
}

// Contact is an edge, not a level: if the still test gives no, yes, yes over three calls, contact
// reads 0, 1, 0. A new record has its last position at the origin, so the first call measures the
// distance from there.
bool BaseFootSeEventListener::trackFoot(std::uint32_t limb, float x, float y, float z, float threshold) {
    if (!limbs_ || limb >= limbCount()) return false;
    FootLimbRecord& r = limbs_[limb];
    const float dx = x - r.lastX, dy = y - r.lastY, dz = z - r.lastZ;
    // Squared lengths are compared to avoid a square root. With a threshold of 0.5, a move of 0.3
    // is still (0.25 > 0.09). The comparison is strict, so a threshold of 0 never counts as still.
    const bool still = threshold * threshold > dx * dx + dy * dy + dz * dz;
    // Only the frame the foot is planted counts as contact; a foot that stays still does not.
    r.contact = (still && !r.stillLastFrame) ? 1u : 0u;
    r.stillLastFrame = still ? 1 : 0;
    r.lastX = x;
    r.lastY = y;
    r.lastZ = z;
    return still;
}

void FootSeEventListener::update(std::uint32_t /*frameStep*/) {
    if (!owner_ || !limbs_) return;
    detail::logAbsentOnce("the foot-sound listener's frame analysis");
}

void FootSeEventListener::onFootEvent(std::int32_t, float, float, float, std::int32_t, float) {
    if (isMuted()) return;
    detail::logAbsentOnce("the foot sound play (sound groups)");
}

void FootSeEventListener::onArmEvent(float, float, float, std::int32_t, float, std::int32_t) {
    if (isMuted()) return;
    detail::logAbsentOnce("the arm sound play (sound groups)");
}

void FootSeEventListener::onWingEvent(float, float, float, std::int32_t, float) {
    if (isMuted()) return;
    detail::logAbsentOnce("the wing sound play (sound groups)");
}

std::int32_t FootSeEventListener::spawnFootEffect(std::int32_t mode) {
    if (isMuted() || !(flags_ & kEffectsEnabled)) return -1;
    if (mode < 0) return -1;
    detail::logAbsentOnce("the footstep effect request");
    return -1;
}

// Six-legged type 5 is looked up by record index alone and ignores the entry name; types 1, 2 and
// 4 go by the name, and any other type fails. The output is cleared first, so after a false return
// all four names are null.
bool footLimbJointNames(std::uint32_t racialType, std::uint32_t record, const char* entryName,
                        FootLimbJointNames* out) {
    *out = FootLimbJointNames{};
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
    // Records 0 and 1 are legs and later ones arms, whatever the name says. "L_toe" in record 0
    // gives L_tibia and L_femur, but in record 2 it gives L_foarm and L_uparm.
    const bool legs = record < 2;
    // The side mark may stand anywhere in the name, and the right side is tested first, so a name
    // holding both marks counts as right. Fin names such as "RB_x" contain neither mark and fall
    // through to the table below.
    if (std::strstr(entryName, "R_")) {
        *out = {legs ? "R_tibia" : "R_foarm", legs ? "R_femur" : "R_uparm", "R_uparm", "R_foarm"};
        return true;
    }
    if (std::strstr(entryName, "L_")) {
        *out = {legs ? "L_tibia" : "L_foarm", legs ? "L_femur" : "L_uparm", "L_uparm", "L_foarm"};
        return true;
    }
    // Type 4 returns here for any name without a side mark, so the fin table is reached only by
    // types 1 and 2.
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
        // Just the first two letters are compared, so "LF_x" and "LF" both give LF_fin and
        // L_arm_b.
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

// Sets or clears one mode flag for the whole listener; the contact bits of the single feet stay as
// they are, unlike with setFootLand.
void SceneActor::setFootLandAll(bool on) {
    SceneActorActionPlayer* part = actionController ? actionController->getPart(0) : nullptr;
    if (FootSeEventListener* feet = part ? part->footSeListener() : nullptr)
        feet->setFlagBits(BaseFootSeEventListener::kNoGroundTest, on);
}

void SceneActorActionPlayer::installFootSounds(FootSeEventListener* listener) {
    // Installing the current listener again must stop here, since the release below would delete
    // the very object being installed. Passing null removes the current one.
    if (listener == footSe_) return;
    releaseFootSounds();
    footSe_ = listener;
    if (!footSe_) return;
    footSe_->setOwner(this);
    // Forced, because a different listener has its own manual flag that may disagree with the
    // player's setting even though that setting has not changed.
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
    // Compared before the bit is written; afterwards the old setting could no longer be told from
    // the new one. An unforced call with the same value leaves the listener's contact bits alone.
    const bool changed = isManualFootContact() != on;
    setBehaviourBit(18, on, false);
    if ((changed || force) && footSe_) footSe_->setManualContact(on);
}

// On true footSe_ owns the listener; on false the caller still owns it and must delete it. The
// previous listener is released first in both cases, so a failed set-up leaves the player with
// none, and the listener passed in must not be the installed one.
bool SceneActorActionPlayer::setUpFootSounds_(FootSeEventListener* listener, std::uint32_t forcedType,
                                              std::int32_t firstEntry) {
    releaseFootSounds();
    if (!listener) return false;
    listener->setOwner(this);
    if (!engineActor_) return false;
    const char* spec = userData_.charaSpec.c_str();
    FootSeResourceNode* node = nullptr;
    for (std::int32_t i = 0; !node && i < engineActor_->GetReferenceCount(); ++i)
        node = findFootSeNode(engineActor_->GetReference(i));

    std::uint32_t type = forcedType;
    // A forced type skips the data sheets altogether, so a missing family row is neither looked up
    // nor reported for it.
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
        // The family sheet's layout places no foot-sound racial type yet: it reads as 0.
        detail::logAbsentOnce("the family row's foot-sound racial type");
        if (node && !SceneDataSheet::getCharaSpecRowText(row, "s10AttributeEffectResourceName").isEmpty())
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundPlanner,
                             "<%s>の charafamily.xls の u6FootSeRacialType の項目が入力されていません", spec);
    }
    // The winged type 3 finds its elements through attach points and can do without a node. Every
    // other type needs one, which is why the record loop below uses node unchecked.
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
        default: return false;
    }
    const SceneActor* actor = owner_ ? owner_->owner : nullptr;
    // The scale never drops below 1, so small models keep the heights of the resource. At scale 2
    // a height of 0.1 with an offset of 0.05 becomes 0.3; at scale 0.5 it stays 0.15.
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
        const std::uint32_t limbCount = listener->allocateLimbs(entries);
        FootLimbRecord* limbs = listener->limbs();
        const std::int32_t start = firstEntry > 0 ? firstEntry : 0;
        // Records are filled from the first entry on, and never past the records kept.
        for (std::uint32_t record = 0; limbs && record < limbCount && start + std::int32_t(record) < std::int32_t(entries);
             ++record) {
            // The resource index n and the record index differ when firstEntry is above 0. With
            // four entries and a start of 2, records 0 and 1 take entries 2 and 3, while records 2
            // and 3 keep their defaults. The joint lookup below goes by record, so entry 2 is
            // treated as a leg.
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
                // A bad entry keeps the foot element and height already written, its joints stay
                // -1, and the remaining entries are still read.
                continue;
            }
            r.lowerJoint = findElementByName(joints.lower);
            r.upperJoint = findElementByName(joints.upper);
            r.upperArm = findElementByName(joints.upperArm);
            r.forearm = findElementByName(joints.forearm);
        }
    }
    const std::int32_t jumpFrames = actor ? actor->getAssumedJumpFrames() : 0;
    // The interval follows the assumed jump length: 20 frames give 0.66, and a value of 0 counts
    // as 10 frames and gives 0.33. Without an actor it is 0.12.
    const float interval = actor ? float(jumpFrames != 0 ? jumpFrames : 10) * 0.033f : 0.12f;
    listener->analyzer().Setup(feet, arms, wings, interval);
    footSe_ = listener;
    return true;
}

bool SceneActorActionPlayer::rebuildFootSounds(bool flag) {
    auto* listener = new FootSeEventListener();
    // The flag forces type 2 and starts at the third entry; otherwise the type is left to the
    // set-up and reading starts at the first entry.
    if (!setUpFootSounds_(listener, flag ? 2u : 0u, flag ? 2 : 0)) {
        delete listener;
        return false;
    }
    // The set-up stores the listener without touching its manual mode, so the player's setting has
    // to be pushed into it here.
    setManualFootContact(isManualFootContact(), true);
    return true;
}

}  // namespace vireo::scene
