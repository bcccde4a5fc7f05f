/*
 * Decides in two steps how a character reacts to the heroine. test takes a fresh snapshot of the
 * player, picks a reaction from it and the character's flags, goal and distance, and keeps the
 * outcome in the factor; apply turns that stored outcome into a ReactionGoal and passes it to the
 * host. apply takes no snapshot of its own, so it must follow the test of the same character,
 * before the factor tests another. Both steps reach the player and the field AI only through
 * awarenessHost().
 */
#include "UnaggPlayerFactor.h"

#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cmath>
#include <cstring>
#include <random>

namespace vireo::field {
namespace {

// The masks overlap on purpose of use: kLa00Flags contains kWideFlag, and the kZe00Flags bit is
// also in kRestKinds. kWideFlag is not in kRestKinds, so a character needs some other bit to be
// considered for resting.
constexpr std::uint32_t kRestKinds = 0x723c02, kWideFlag = 0x10000, kLa00Flags = 0x18000, kZe00Flags = 2;

class FieldAwarenessHost : public AwarenessHost {
public:
    // The scene thread writes these under the controller's lock; the factor takes it too.
    void readPlayer(PlayerAwareness* out) override {
        *out = PlayerAwareness{};
        // The root's spin lock is taken before, not inside, the controller's lock.
        out->riding = FieldInterface::isRiding();
        PlayerController* p = PlayerController::getInstance();
        // Without a player the defaults stand, among them an enemy distance of 100 and an identity
        // matrix.
        if (p == nullptr) return;
        ThreadUtil::MutexExLock guard(p->lock());
        out->restTimer = p->restTimer();
        out->guiState = p->guiState();
        out->nearestEnemyDistance = p->nearestEnemyDistance();
        out->wideNotice = p->wideNotice();
        out->costumeLa00 = p->costumeLa00();
        out->costumeZe00 = p->costumeZe00();
        out->restMarker = p->restMarker();
        p->copyWorldMatrix(out->worldMatrix);  // re-entrant: the lock is held already
    }
    bool sceneFlag6() override { return false; }
    std::uint32_t random(std::uint32_t n) override {
        // One engine per thread needs no lock. The fixed seed gives each thread the same sequence
        // in every run.
        thread_local std::minstd_rand engine(0x5eed);
        // A range of zero answers 0, because the remainder by zero is undefined.
        return n == 0 ? 0 : std::uint32_t(engine() % n);
    }
    bool nearestRestMarker(const float*, std::int32_t*) override { return false; }
    void addReactionGoal(const void*, const ReactionGoal&) override {
        api::sayAbsentOnce("the field AI's reaction goals");
    }
};

FieldAwarenessHost gFieldHost;
AwarenessHost* gHost = nullptr;

float length3(const float a[3], const float b[3]) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

AwarenessHost& awarenessHost() { return gHost != nullptr ? *gHost : gFieldHost; }
// The host is not owned and must stay alive until another one, or null, is set.
void setAwarenessHost(AwarenessHost* host) { gHost = host; }

// Relies on the snapshot and kind flags that test has just stored. It replaces whatever reaction
// was chosen before, and checks no distance.
bool UnaggPlayerFactor::costumeReaction() {
    if ((player_.costumeLa00 && (lastKindFlags_ & kLa00Flags) != 0) || (player_.costumeZe00 && (lastKindFlags_ & kZe00Flags) != 0)) {
        reaction_ = kCostume;
        return true;
    }
    return false;
}

// May write the character's goal wait time even when the answer is false, which is why the
// character is not const here.
bool UnaggPlayerFactor::test(const AwarenessRegistration& reg, AwarenessSubject& npc) {
    if (npc.objectKind == 4) return false;
    AwarenessHost& host = awarenessHost();
    host.readPlayer(&player_);
    lastKindFlags_ = npc.kindFlags;
    helpFlag_ = false;
    photoFlag_ = false;
    reaction_ = player_.motionState;
    const float d = length3(npc.position, reg.position);
    const float ned = player_.nearestEnemyDistance;
    // Only one of the two bits counts at a time: 0x400 while she rides, 0x200 otherwise. A
    // character without an AI record skips this check.
    if (npc.hasAiRecord && (!npc.aiActive || (npc.aiFlags & (player_.riding ? 0x400u : 0x200u)) != 0)) return false;
    if (player_.guiState && ned < 10.0f) reaction_ = kNotice;

    if (!(player_.restTimer > 0.0f)) {
        // Goal 39 is the one apply gives for a rest, so a character still holding it is left alone
        // once the rest timer is no longer running.
        if (npc.hasGoal && npc.goalKind == 39) return false;
    } else if ((npc.kindFlags & kRestKinds) != 0) {
        const float r = player_.wideNotice ? 200.0f : (npc.kindFlags & kWideFlag) != 0 ? 20.0f : 15.0f;
        if (d <= r) {
            if (npc.hasGoal) {
                if ((ned < 12.0f && npc.goalKind != 39) || (ned >= 12.0f && npc.goalKind == 39)) return true;
            } else if (player_.restTimer > 15.0f) {
                closeCount_ = 0;
                reaction_ = kRest;
                return true;
            }
        }
    }

    if (reaction_ == kNotice) {
        helpFlag_ = npc.aiItemAnswer >= 0;
        if (player_.riding && npc.isCycleNpc) return false;
        if (npc.hasGoal) {
            // The wait is 0.5 to 0.9999 with an enemy nearer than 20 or scene flag 6 set, and 3.0
            // to 4.9999 otherwise.
            if (npc.goalWaitTime != nullptr)
                *npc.goalWaitTime = host.sceneFlag6() || ned < 20.0f ? 0.5f + float(host.random(5000)) * 0.0001f
                                                                     : 3.0f + float(host.random(20000)) * 0.0001f;
            if (npc.goalSubKind == 5 && closeCount_ < 1 && ned > 12.0f) return false;
            if (npc.goalSubKind == 2 && !helpFlag_ && (closeCount_ > 1 || ned < 10.0f)) return false;
        }
        // The same condition picks goal 46 or 45 in apply, so the two must change together. With
        // an enemy at 8 and no help flag, a character 12 away passes; with the help flag the
        // radius is 10 and it does not.
        const float radius = (closeCount_ > 1 || ned < 10.0f) && !helpFlag_ ? 20.0f : 10.0f;
        // Goal 23 is the costume goal from apply; a character following it is not pulled away by a
        // notice.
        if (d <= radius && !(npc.hasGoal && npc.goalKind == 23)) return true;
    } else if (reaction_ == kNone) {
        // The exact opposite of the condition in costumeReaction(). In this branch a matching
        // costume therefore skips the checks below and is sure to succeed at the final return.
        const bool costumeAllows = (!player_.costumeLa00 || (npc.kindFlags & kLa00Flags) == 0) &&
                                   (!player_.costumeZe00 || (npc.kindFlags & kZe00Flags) == 0);
        if (costumeAllows) {
            if (npc.hasGoal && npc.goalKind > 44) return true;
            if ((npc.kindFlags & kWideFlag) != 0 && d <= reg.radius) return true;
            if (player_.actorState == 6 && player_.firstMotionSlot > 0 && d * d <= 25.0f) {
                // Lets apply tell the photo pose from the other ways of passing with kNone.
                photoFlag_ = true;
                return true;
            }
            if (player_.riding && (npc.kindFlags & kWideFlag) != 0 && d <= reg.radius) return true;
        }
    }
    return costumeReaction();
}

// Fills in only what differs from the ReactionGoal defaults, then hands over the goal at the
// single call at the end.
void UnaggPlayerFactor::apply(const AwarenessRegistration& reg, const AwarenessSubject& npc) {
    AwarenessHost& host = awarenessHost();
    ReactionGoal g;
    g.owner = reg.owner;
    const float ned = player_.nearestEnemyDistance;
    switch (reaction_) {
        case kNotice:
            // Gives a wait of 3.0 to 5.9999.
            g.wait = 3.0f + float(host.random(30000)) * 0.0001f;
            g.values[0] = 17, g.values[1] = 11;
            if ((closeCount_ > 1 || ned < 10.0f) && !helpFlag_) {
                g.kind = 46, g.weight = 5;
                // For a character of size 1 this is 23, against 7 in the calmer case below.
                g.firstDistance = npc.size * 3.0f + 20.0f;
                g.flags = 0x80000c00u;
            } else {
                g.kind = 45, g.weight = 2;
                g.firstDistance = npc.size * 2.0f + 5.0f;
                g.secondDistance = 20.0f;
                g.flags = 0x80000000u;
            }
            break;
        case kRest:
            g.kind = 39;
            g.values[0] = 18;
            if ((npc.kindFlags & kWideFlag) != 0) {
                g.weight = 20, g.mode = 2, g.firstDistance = npc.size * 2.0f + 5.5f;
            } else {
                g.weight = 10, g.mode = 0, g.firstDistance = 30.0f;
            }
            // The marker from the snapshot goes along only when the host finds a marker near the
            // character; otherwise restMarker stays 0.
            if (host.nearestRestMarker(npc.position, &g.markerTask)) g.restMarker = player_.restMarker;
            break;
        case kCostume:
            g.kind = 23, g.weight = 10, g.mode = 1;
            g.firstDistance = npc.size * 1.5f + 3.5f;
            g.values[0] = 15;
            g.target = -2, g.extra = 1024;
            g.hasTargetMatrix = true;
            // A copy of the snapshot, so the goal holds where she stood at the time of the test
            // and does not follow her.
            std::memcpy(g.targetMatrix, player_.worldMatrix, sizeof g.targetMatrix);
            break;
        case kNone:
            g.kind = 32, g.weight = 2, g.flags = 0x80000000u;
            if (photoFlag_) {
                g.values[0] = 2, g.values[1] = 10, g.values[2] = 5, g.values[3] = 11;
            } else {
                g.mode = 4, g.firstDistance = 7.0f, g.values[0] = 18, g.target = -1;
            }
            break;
        // The reaction starts as the player's motion state, which may be a number without a case
        // here; no goal is added then.
        default: return;
    }
    host.addReactionGoal(npc.npc, g);
}

}  // namespace vireo::field
