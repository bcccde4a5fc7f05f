// The battle-wide target the player fights, its marker and focus, the choice of the next
// target (nearest in front, or the next on screen), the lock-on cycle, the steered character's
// switch and the requests the player's leader makes. The caller holds `lock` unless a member
// takes it.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/chara/BattleCharaIterator.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleMainLocal.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <util/lib_gf/QuickSort.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cmath>
#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
constexpr std::uint32_t kMarkBit = 0x8000u;
constexpr float kFacingBonusAngle = 1.3962635f;  // 80 degrees
// Each character lands in at most one of the two arrays findScreenTarget builds, so either array
// must be able to hold the whole character list.
constexpr std::int32_t kMaxCandidates = kBattleObjectCount;

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

float distance3(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The angle on the ground between a facing and the way to a point; 0 when the point is where
// the searcher stands or the facing has no ground part.
float flatAngle(const Vector& facing, const Vector& from, const Vector& to) {
    // Height plays no part, so a target straight above the searcher counts as standing on the same
    // spot. Facing (0,0,1) with a point 3 right and 3 ahead gives a cosine of 0.707, about 0.785
    // radians.
    const float vx = to.x - from.x, vz = to.z - from.z;
    const float lv = std::sqrt(vx * vx + vz * vz), lf = std::sqrt(facing.x * facing.x + facing.z * facing.z);
    if (lv < 1e-6f || lf < 1e-6f) return 0.0f;
    float c = (vx * facing.x + vz * facing.z) / (lv * lf);
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN and spoil
    // the cost comparison in findNearestTarget.
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    return std::acos(c);
}

// A candidate in findScreenTarget; the key is the screen x for a character in view and the bearing
// for one out of view, so the two kinds are sorted apart.
struct Keyed {
    std::int32_t handle;
    float key;
};

// Ascending by key; equal keys keep their order (at most 19 entries).
void sortByKey(Keyed* items, std::int32_t count) {
    for (std::int32_t i = 1; i < count; ++i) {
        const Keyed v = items[i];
        std::int32_t j = i - 1;
        // The strict comparison is what leaves equal keys in list order; with >= two characters at
        // the same x would swap places.
        while (j >= 0 && items[j].key > v.key) {
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = v;
    }
}

}  // namespace

// True tells the caller to drop the request: either flag 35 is set, or event 0 of the UI manager
// is 3, which is also logged. The event count is tested first so that event 0 is read only when
// there is one.
bool BattleMain::isStepGuarded() {
    if (flag(35)) return true;
    if (uiManager != nullptr && uiManager->eventCount() > 0 && uiManager->recentEvent(0) == 3) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle | kMarkBit, "意図しないステップから処理しようとしたので無視します");
        return true;
    }
    return false;
}

// The old mark is cleared before the new one is set, so focusing the same character again still
// ends with its mark on. A handle that finds no character leaves no focus, stored as -1.
void BattleMain::setFocusCharacter(std::int32_t handle) {
    if (BattleChara* old = getBattleChara(focusHandle)) old->setMark(BattleChara::kMarkFocus, false);
    BattleChara* c = getBattleChara(handle);
    focusHandle = c != nullptr ? handle : -1;
    if (c != nullptr) c->setMark(BattleChara::kMarkFocus, true);
}

// Without a leader nothing changes at all. The targeted marks move only when the handle differs,
// but the leader's lock and the focus are brought into line on every call, so setting the same
// target again works as a refresh.
void BattleMain::setTarget(std::int32_t target, bool give, bool marker, bool camera) {
    BattleChara* leader = getBattleChara(leaderHandle);
    if (leader == nullptr) return;
    if (target != targetHandle) {
        if (BattleChara* old = getBattleChara(targetHandle)) old->setMark(BattleChara::kMarkTargeted, false);
        targetHandle = target;
        if (BattleChara* now = getBattleChara(target)) now->setMark(BattleChara::kMarkTargeted, true);
    }
    updateTargetMarker(marker);
    if (!give) return;
    // A leader busy in an action keeps the target it acts on.
    if (leader->testFlag(6) != 0 && leader->getLockTarget() != target && leader->testFlag(46) == 0) {
        // Here camera only overrides the busy check: with it set, or with the leader's flag 58
        // set, the target is recorded even during an action. The battle-wide target has already
        // changed by this point; only the record below is held back.
        if (leader->testFlag(58) == 0 && !camera) return;
    }
    // This receives the target just set, not the one it replaced. Callers that pass give as false,
    // such as the fallback in onTargetGone, leave the earlier record standing.
    previousTargetHandle = target;
}

// The leader's lock follows the battle-wide target whatever show says; show only decides whether
// the focus mark is touched. A handle that is neither -1 nor a present character is not passed on
// to the leader.
void BattleMain::updateTargetMarker(bool show) {
    BattleChara* leader = getBattleChara(leaderHandle);
    // The leader as its own target means no target: it never holds itself.
    // The leader takes it as its target (its AI's too, which its abilities aim at); no target
    // only clears the lock, keeping what the leader has queued.
    if (leader != nullptr && targetHandle != leaderHandle && leader->getLockTarget() != targetHandle &&
        (targetHandle == -1 || getBattleChara(targetHandle) != nullptr)) {
        if (targetHandle == -1) leader->setLockTargetHandle(-1);
        else leader->setLockTarget(targetHandle, false);
    }
    if (!show || uiManager == nullptr) return;
    // Flag 26 suppresses the focus, so the old mark is removed here instead of being moved to the
    // target.
    if (flag(26)) {
        setFocusCharacter(-1);
        return;
    }
    if (leader != nullptr) setFocusCharacter(targetHandle);
}

void BattleMain::setTargetMarkerShown(bool shown) {
    if (flag(4) == shown) return;
    setFlag(4, shown);
    updateTargetMarker(shown);
}

void BattleMain::refreshTarget() {
    setMainCameraTarget(targetHandle, false);
    updateTargetMarker(true);
}

// With lost set the wanted target is a character the leader is not hostile to; otherwise it is a
// hostile one. A present target that already fits is kept, and only a misfit leads to a new
// choice. Step 8 skips everything, including flag 30, which the other paths set through keep.
void BattleMain::retarget(bool lost, bool second) {
    if (currentStep() == 8) return;
    BattleChara* leader = getBattleChara(leaderHandle);
    const BattleChara* target = getBattleChara(targetHandle);
    const bool hostile = leader != nullptr && target != nullptr && leader->isHostileTo(targetHandle);
    const auto keep = [&]() {
        setFlag(30, true);
        updateTargetMarker(true);
    };
    if (target != nullptr && !target->isBeingReleased()) {
        // From pushBattleTarget both arguments are false, so a hostile target not being released
        // stays, while a friendly one falls through to the search. With second set, a hostile
        // target is given up too, unless it is the leader's own handle.
        if ((lost && !hostile) || (!lost && hostile && (!second || targetHandle == leaderHandle))) return keep();
    }
    if (target != nullptr && target->isBeingReleased() && target->isPlayerGroup() && lost) return keep();
    std::int32_t choice = -1;
    if (lost) {
        choice = second ? leaderHandle : getFirstSlotMember(false);
    } else if (leader != nullptr) {
        // What the leader is already locked on wins over a search, provided it is present, hostile
        // and not being released, so the battle-wide target rejoins the leader's instead of
        // pulling it elsewhere.
        const std::int32_t own = leader->getLockTarget();
        const BattleChara* ownChara = getBattleChara(own);
        if (ownChara != nullptr && !ownChara->isBeingReleased() && leader->isHostileTo(own)) {
            choice = own;
        } else {
            TargetQuery q;
            q.searcher = leaderHandle;
            q.reference = targetHandle;
            choice = findNearestTarget(q);
        }
    }
    // A friendly choice (lost set) is passed with give false, so it does not reach
    // previousTargetHandle. When no choice was found the old target stays, and keep still runs.
    if (choice != -1) setTarget(choice, !lost, true, true);
    keep();
}

// The hostile, targetable character with the lowest cost wins. Cost is the distance from the
// searcher plus the distance from the reference, less a bonus for being in front, plus a charge
// for others engaging it. At 4 and 6 units, dead ahead with two others on it, the cost is 10 - 3 +
// 6 = 13.
std::int32_t BattleMain::findNearestTarget(const TargetQuery& query) {
    if (query.searcher == -1) return -1;
    if (query.lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        TargetQuery unlocked = query;
        // The copy goes in with lockIt cleared so that the second call runs the search itself
        // under the guard; left set, the method would call itself without end.
        unlocked.lockIt = false;
        return findNearestTarget(unlocked);
    }
    BattleChara* searcher = getBattleChara(query.searcher);
    if (searcher == nullptr) return -1;
    // In flag 42 battles, searchers of groups 1 and 5 get a random opponent from chooseTarget, and
    // none of the distance scoring below applies.
    if (searcher->isGroup1or5() && flag(42)) return chooseTarget(query.searcher);
    const Matrix44 at = charaMatrix(*searcher);
    const Vector from = at.row[3];
    const BattleChara* reference = getBattleChara(query.reference);
    // Without a reference the searcher's own position stands in, so its distance simply counts
    // twice and the order by distance is unchanged.
    const Vector refPoint = reference != nullptr ? charaMatrix(*reference).row[3] : from;
    std::int32_t best = -1;
    float bestCost = 0.0f;
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        BattleChara* c = static_cast<BattleChara*>(o);
        if (c == searcher || !searcher->isHostileTo(c->getHandle()) || !searcher->isTargetableBy(c->getHandle())) continue;
        const Vector p = charaMatrix(*c).row[3];
        float cost = distance3(from, p) + distance3(refPoint, p);
        // Taking off 1000 puts characters sharing the reference's name ahead of others at ordinary
        // distances, with the usual cost still ranking them among themselves. The comparison is
        // bounded by the name array's size.
        if (query.preferReferenceName && reference != nullptr &&
            std::strncmp(c->displayName, reference->displayName, sizeof c->displayName) == 0)
            cost -= 1000.0f;
        const float a = flatAngle(at.row[2], from, p);
        // The bonus falls evenly with the angle: 3 units dead ahead, 1.5 at 40 degrees, 0 at 80
        // and beyond. A character on the searcher's own spot has angle 0 and gets all of it.
        if (a <= kFacingBonusAngle) cost -= (1.0f - a / kFacingBonusAngle) * 3.0f;
        // Others already engaging it: spread the attackers unless it is our own target.
        if (c->getHandle() != searcher->getLockTarget()) {
            std::int32_t engaged = 0;
            for (BattleObject* e = charas.first; e != nullptr; e = e->chainNext) {
                const BattleChara* other = static_cast<BattleChara*>(e);
                if (other != searcher && other != c && other->getLockTarget() == c->getHandle()) ++engaged;
            }
            cost += 3.0f * float(engaged);
        }
        // Costs can be negative, so best being -1 marks the first candidate rather than any cost
        // value. On a tie the character earlier in the list stays.
        if (best == -1 || cost < bestCost) {
            best = c->getHandle();
            bestCost = cost;
        }
    }
    return best;
}

// Candidates in view are ordered by screen x and those out of view by bearing. Direction 1 steps
// to the smaller key and 3 to the larger. The result is -1 when there is no candidate or the
// choice is the current target, so callers need not tell the two apart.
std::int32_t BattleMain::findScreenTarget(const ScreenTargetQuery& query) {
    if (query.lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        ScreenTargetQuery unlocked = query;
        unlocked.lockIt = false;
        return findScreenTarget(unlocked);
    }
    BattleServices& s = battleServices();
    const BattleChara* asker = getBattleChara(query.asker);
    Keyed onScreen[kMaxCandidates];
    Keyed offScreen[kMaxCandidates];
    std::int32_t on = 0, off = 0;
    Vector right(1.0f, 0.0f, 0.0f, 0.0f), forward(0.0f, 0.0f, 1.0f, 0.0f);
    if (!s.cameraAxes(&right, &forward)) {
        right = Vector(1.0f, 0.0f, 0.0f, 0.0f);
        forward = Vector(0.0f, 0.0f, 1.0f, 0.0f);
    }
    const Vector origin = asker != nullptr ? charaMatrix(*asker).row[3] : Vector(0.0f, 0.0f, 0.0f, 1.0f);
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = static_cast<BattleChara*>(o);
        const std::int32_t group = c->getGroup();
        // A negative group must be ruled out before the shift, which is undefined for negative
        // counts. The mask 34, bits 1 and 5, admits groups 1 and 5.
        const bool inMask = group >= 0 && (query.groupMask & (1u << group)) != 0;
        // The current target is let in even outside the mask, because its place in the order is
        // needed to step from it. It must still pass the tests below.
        if (!inMask && c->getHandle() != query.current) continue;
        if (!c->isJoinedAlive() || c->testFlag(79) == 0) continue;
        if (asker != nullptr && !asker->isHostileTo(c->getHandle())) continue;
        const Vector p = charaMatrix(*c).row[3];
        float x = 0.0f, y = 0.0f;
        if (s.projectToScreen(p, &x, &y)) {
            onScreen[on++] = {c->getHandle(), x};
            continue;
        }
        // Off screen: the bearing around the asker from the view's left (-2) to its right (2).
        const float vx = p.x - origin.x, vz = p.z - origin.z;
        const float len = std::sqrt(vx * vx + vz * vz);
        float bearing = 0.0f;
        if (len > 1e-6f) {
            const float r = (vx * right.x + vz * right.z) / len;
            const float f = (vx * forward.x + vz * forward.z) / len;
            // r is the rightward part and f the forward part of the unit direction. In front the
            // bearing is r itself; behind, it folds outward, so r = 0.5 gives 0.5 ahead but 1.5
            // behind, and r = -0.5 behind gives -1.5. Straight behind comes out as 2.
            bearing = f >= 0.0f ? r : (r >= 0.0f ? 2.0f - r : -2.0f - r);
        }
        offScreen[off++] = {c->getHandle(), bearing};
    }
    std::int32_t result = -1;
    std::int32_t index = -1;
    if (on > 0) {
        sortByKey(onScreen, on);
        for (std::int32_t i = 0; i < on; ++i)
            if (onScreen[i].handle == query.current) index = i;
        // Both steps wrap around. With three in view and the current one at index 0, direction 1
        // gives (0 + 3 - 1) % 3 = 2; adding the count first keeps the remainder from going
        // negative.
        if (index >= 0 && query.direction == 1) result = onScreen[(index + on - 1) % on].handle;
        else if (index >= 0 && query.direction == 3) result = onScreen[(index + 1) % on].handle;
        else result = onScreen[on - 1].handle;
    }
    // With the current target not in view, candidates out of view replace any choice made above:
    // direction 1 takes the lowest bearing, any other direction the highest.
    if (off > 0 && index < 0) {
        sortByKey(offScreen, off);
        result = query.direction == 1 ? offScreen[0].handle : offScreen[off - 1].handle;
    }
    return result == query.current ? -1 : result;
}

void BattleMain::selectNearestTarget(bool keep) {
    TargetQuery q;
    q.searcher = leaderHandle;
    q.reference = targetHandle;
    q.preferReferenceName = keep;
    const std::int32_t found = findNearestTarget(q);
    // While a target switch is under way the new target is shown and locked but, with give false,
    // not recorded in previousTargetHandle.
    if (found != -1 && found != targetHandle) setTarget(found, !isTargetSwitching(), true, true);
}

void BattleMain::selectNextScreenTarget(std::uint32_t groupMask, std::int32_t direction) {
    ScreenTargetQuery q;
    q.groupMask = groupMask;
    q.direction = direction;
    q.asker = leaderHandle;
    q.current = targetHandle;
    const std::int32_t found = findScreenTarget(q);
    // Returning here keeps the cursor sound for real changes of target.
    if (found == -1 || found == targetHandle) return;
    setTarget(found, !isTargetSwitching(), true, true);
    battleServices().playCursorSound();
}

// Walks the character list from the current target, wrapping at the ends, to the first eligible
// character. Eligible means hostile to the leader, or of exactly the leader's group when
// hostileOnly is false.
void BattleMain::cycleTarget(bool forward, bool hostileOnly) {
    BattleChara* leader = getBattleChara(leaderHandle);
    if (leader == nullptr || charas.first == nullptr) return;
    const auto eligible = [&](const BattleChara* c) {
        if (!c->isJoinedAlive() || c->testFlag(79) == 0) return false;
        return hostileOnly ? leader->isHostileTo(c->getHandle()) : c->getGroup() == leader->getGroup();
    };
    BattleObject* start = objectOf(targetHandle);
    BattleObject* o = start;
    // The extra round lets the walk come back to its start, which is tested last. When the current
    // target is not found there is no start to return to, and the count alone ends the loop.
    for (std::int32_t n = 0; n <= charas.count; ++n) {
        if (o == nullptr) o = forward ? charas.first : charas.last;
        else o = forward ? o->chainNext : o->chainPrev;
        // Stepping off either end wraps to the other. The list was checked to be non-empty above,
        // so o is not null from here on.
        if (o == nullptr) o = forward ? charas.first : charas.last;
        if (eligible(static_cast<BattleChara*>(o))) {
            setTarget(o->handle(), true, true, true);
            return;
        }
        if (o == start) return;
    }
}

void BattleMain::selectScreenEnemy(bool forward) { selectNextScreenTarget((1u << 1) | (1u << 5), forward ? 3 : 1); }

// Returns 0 when the request was carried out, even if no other target was found, 1 when the step
// is guarded, and otherwise the switch kind that blocks it: 2 or 4 to 8. Kind 3 does not block.
std::int32_t BattleMain::stepScreenEnemy(bool forward) {
    if (isStepGuarded()) return 1;
    if (targetSwitchKind == 2 || (targetSwitchKind >= 4 && targetSwitchKind <= 8)) return targetSwitchKind;
    selectScreenEnemy(forward);
    return 0;
}

// Handles a character leaving play as the reserve, as the target, or both. With lockIt set it
// takes the mutex and runs itself once more with lockIt cleared, so callers already holding the
// lock pass false.
void BattleMain::onTargetGone(std::int32_t handle, bool byDeath, bool lockIt) {
    if (lockIt) {
        ThreadUtil::MutexExLock guard(&lock);
        onTargetGone(handle, byDeath, false);
        return;
    }
    if (handle != -1 && handle == reserveHandle) switchLeader(-1);
    if (handle != -1 && handle == targetHandle) {
        BattleChara* leader = getBattleChara(leaderHandle);
        if (leader != nullptr && !leader->isTargetableBy(handle)) selectNearestTarget(false);
        // If the target is still the one that went, or is not hostile, the leader becomes its own
        // target, which updateTargetMarker treats as having none. Passing give as false preserves
        // previousTargetHandle.
        if (leader != nullptr && (targetHandle == handle || !leader->isHostileTo(targetHandle)))
            setTarget(leaderHandle, false, true, true);
    }
    if (byDeath) {
        // The camera turns to the new target a little later, sooner while the leader stands idle.
        const BattleChara* leader = getBattleChara(leaderHandle);
        const std::int32_t delay = leader != nullptr && leader->getBattleState() == 0 ? 500 : 1500;
        // This is posted for every death reported here, whether or not the character was the
        // target.
        postImmediateCommand(64, delay, BattleCommandOperands{});
    }
}

void BattleMain::onTargetHidden(std::int32_t handle) {
    const BattleChara* c = getBattleChara(handle);
    // Flag 79 still being set means the character can still be picked, so there is nothing to
    // replace.
    if (c == nullptr || c->testFlag(79) != 0) return;
    onTargetGone(handle, false, false);
    if (uiManager != nullptr) uiManager->refresh();
}

void BattleMain::pushBattleTarget() { retarget(false, false); }

// Finds the next joined character of group 1 or 5 with flag 79 set, wrapping once around the list.
// A from of -1 starts at the player, and a handle that finds no object gives -1.
std::int32_t BattleMain::nextTarget(std::int32_t from, bool backward) {
    if (from == -1) return playerHandle;
    BattleObject* start = objectOf(from);
    if (start == nullptr) return -1;
    const auto qualifies = [](const BattleObject* o) {
        const BattleChara* c = static_cast<const BattleChara*>(o);
        return c->isJoined() && c->testFlag(79) != 0 && c->isGroup1or5();
    };
    for (BattleObject* o = backward ? start->chainPrev : start->chainNext; o != nullptr;
         o = backward ? o->chainPrev : o->chainNext)
        if (qualifies(o)) return o->handle();
    for (BattleObject* o = backward ? charas.last : charas.first; o != nullptr; o = backward ? o->chainPrev : o->chainNext) {
        // Meeting the start again means no other character qualifies, so the caller keeps what it
        // had; the start itself is not tested.
        if (o == start) return from;
        if (qualifies(o)) return o->handle();
    }
    return -1;
}

void BattleMain::cycleLockedTarget(std::int32_t direction) {
    // Directions 2 and above walk backward here, so 3 goes the other way than it does in
    // findScreenTarget.
    const std::int32_t found = nextTarget(lockedTargetHandle, direction >= 2);
    if (found != -1) setLockedTarget(found);
}

// With flag 42 set, picks at random among at most 16 opponents: a chooser of group 1 gets group 5,
// everyone else group 1, and -1 comes back if there are none. Otherwise the first selectable
// living member of group 0 or 2 in list order is taken, with the player as the fallback.
std::int32_t BattleMain::chooseTarget(std::int32_t chara) {
    const BattleChara* chooser = getBattleChara(chara);
    // The binding of status 33 to its source comes with the status records' sources.
    if (flag(42)) {
        const std::int32_t wanted = chooser != nullptr && chooser->getGroup() == 1 ? 5 : 1;
        std::int32_t picks[16];
        std::int32_t count = 0;
        BattleCharaIterator it(4, 0);
        for (BattleChara* c = it.current; c != nullptr && count < 16; c = it.next())
            if (c->getGroup() == wanted) picks[count++] = c->getHandle();
        if (count == 0) return -1;
        const std::int32_t i = battleServices().randomIndex(count);
        // An index outside the list falls back to the first pick, so the array is not read past
        // its filled part.
        return picks[i >= 0 && i < count ? i : 0];
    }
    for (BattleObject* o = charas.first; o != nullptr; o = o->chainNext) {
        const BattleChara* c = static_cast<BattleChara*>(o);
        if ((c->getGroup() == 0 || c->getGroup() == 2) && c->isJoinedAlive() && c->testFlag(31) == 0 &&
            c->isSelectableTarget(false, false))
            return c->getHandle();
    }
    return playerHandle;
}

}  // namespace vireo::battle

namespace vireo::battle {

namespace {

// The order key of a character; the enemy-information registry gives enemies no record id
// yet, so they sort by part number after the party.
std::int64_t orderKey(const BattleChara& c) {
    if (c.isPlayerGroup()) return c.getPartySlot();
    const std::int64_t recordId = -1;
    return recordId * 65536 + (c.getPartNumber() & 0xffff);
}

// The sort takes a plain function with no context argument, so the battle reaches compareRecords
// through this pointer. It is set only for the length of one sort; sorts must not overlap.
const BattleMain* gSortBattle = nullptr;

int compareRecords(const Gf::QuickSortRecord16& a, const Gf::QuickSortRecord16& b) {
    return gSortBattle->compareCharaOrder(std::int32_t(a.words[0]), std::int32_t(b.words[0]));
}

}  // namespace

std::int32_t BattleMain::compareCharaOrder(std::int32_t a, std::int32_t b) const {
    const BattleObject* oa = objectOf(a);
    const BattleObject* ob = objectOf(b);
    const BattleChara* ca = oa != nullptr ? const_cast<BattleObject*>(oa)->asBattleChara() : nullptr;
    const BattleChara* cb = ob != nullptr ? const_cast<BattleObject*>(ob)->asBattleChara() : nullptr;
    // Handles without a character go behind those that have one, and two such handles count as
    // equal, which keeps the order consistent for the sort.
    if (ca == nullptr || cb == nullptr) return ca != nullptr ? -1 : cb != nullptr ? 1 : 0;
    const std::int64_t ka = orderKey(*ca), kb = orderKey(*cb);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// Sorts through a local copy, so out may be the same array as handles, as queryCharacters uses it.
// At most kBattleObjectCount entries are taken, and the return value says how many were written.
std::int32_t BattleMain::sortHandles(std::int32_t comparator, const std::int32_t* handles, std::int32_t* out,
                                     std::int32_t count) {
    if (count <= 0) return 0;
    if (count > kBattleObjectCount) count = kBattleObjectCount;
    Gf::QuickSortRecord16 work[kBattleObjectCount];
    for (std::int32_t i = 0; i < count; ++i) work[i] = {{std::uint32_t(handles[i]), std::uint32_t(comparator + 1), 0u, 0u}};
    // Only comparator 0 exists: the character order.
    gSortBattle = this;
    Gf::quickSort16(work, count, &compareRecords);
    gSortBattle = nullptr;
    for (std::int32_t i = 0; i < count; ++i) out[i] = std::int32_t(work[i].words[0]);
    return count;
}

// Collects the characters standing in the given relation to handle, leaving out the source in the
// list walk. With out null it returns the full count; otherwise it writes and returns at most
// capacity handles. An unknown query finds nothing.
std::int32_t BattleMain::queryCharacters(std::int32_t query, std::int32_t handle, std::int32_t* out,
                                         std::int32_t capacity) {
    const BattleChara* source = getBattleChara(handle);
    if (source == nullptr) return 0;
    std::int32_t found[kBattleObjectCount];
    std::int32_t n = 0;
    if (query == 4) {
        static ::Varn::Kiva::Engine::SaidOnce said;
        if (said.First())
            debugPrintf("[battle] the AI's damage-source shapes are not read yet: query 4 finds the target alone\n");
        if (getBattleChara(source->getLockTarget()) != nullptr) found[n++] = source->getLockTarget();
    } else {
        for (BattleObject* o = charas.first; o != nullptr && n < kBattleObjectCount; o = o->chainNext) {
            const BattleChara* c = static_cast<BattleChara*>(o);
            if (c == source) continue;
            const std::int32_t h = c->getHandle();
            const bool hostile = source->isHostileTo(h);
            bool take = false;
            switch (query) {
            case 0: take = hostile && source->isTargetableBy(h); break;
            case 1: take = hostile && !source->isTargetableBy(h); break;
            case 2: take = hostile && c->getLockTarget() == handle; break;
            // Wider than query 2: it also takes hostile characters whose current action aims at
            // the source while their lock is elsewhere.
            case 3: take = hostile && (c->getLockTarget() == handle || c->getActionTarget() == handle); break;
            case 5:
                // A player-group source gets living members of group 7; for any other source, both
                // characters must count as being on each other's side.
                take = source->isPlayerGroup() ? c->getGroup() == 7 && c->isJoinedAlive()
                                               : c->isOnSideOfGroup(source->getGroup()) && source->isOnSideOfGroup(c->getGroup());
                break;
            default: break;
            }
            if (take) found[n++] = h;
        }
        // Sorting comes before the cut to capacity, so a short buffer receives the first entries
        // of the character order. The other queries keep list order.
        if (query == 2) sortHandles(0, found, found, n);
    }
    if (out == nullptr) return n;
    const std::int32_t kept = n < capacity ? n : capacity;
    for (std::int32_t i = 0; i < kept; ++i) out[i] = found[i];
    return kept;
}

// Slots holding -1 are empty and skipped. No capacity is passed, so out needs room for every entry
// of specialMembers.
std::int32_t BattleMain::getSpecialMembers(std::int32_t own, std::int32_t* out) const {
    std::int32_t n = 0;
    for (std::int32_t h : specialMembers)
        if (h != -1 && h != own) out[n++] = h;
    return n;
}

}  // namespace vireo::battle
