/*
 * Queues path requests by key and carries them through a fixed set of search slots. A request is
 * appended in state 0, assignSlots gives it a slot when one is free, and repeated processSlot
 * calls start the search (state 1), step it and finish it (state 2), after which findFinished
 * hands it out. It holds its slot until remove or clearAll drops it. The list lock guards the
 * links and the state; the search itself runs outside that lock, with busy_ and orphaned_ keeping
 * a removed request alive until its task is done.
 */
#include <app/common/scene/datasheet/ScenePathSearch.h>

#include <atomic>
#include <cstring>

#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace {

constexpr std::uint32_t kRolePlanner = 21;
constexpr std::uint32_t kWarning = 0x8000;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::atomic<bool (*)()> gRiding{nullptr};
// Shared by all lists, so the missing riding query is logged once per run of the program.
std::atomic<bool> gSaidRiding{false};

// Compares the full stored size with a default-built name, not just the text. Both add methods
// refuse such a key.
bool isNoKey(const FixedName& key) {
    static const FixedName kZero{};
    return std::memcmp(key.chars, kZero.chars, FixedName::kSize) == 0;
}

}  // namespace

// Keeps only the pointers: the searches are not deleted here and have to outlive the list. A null
// slot is allowed and is skipped wherever the slots are used.
PathSearchRequestList::PathSearchRequestList(SceneIndexPathSearch* const slots[kSlots]) {
    for (std::int32_t i = 0; i < kSlots; ++i) slots_[i] = slots[i];
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

PathSearchRequestList::~PathSearchRequestList() {
    // Needs the lock, so it runs before the lock is destroyed. No processSlot call may still be
    // running at this point, since it takes the lock again when its work ends.
    clearAll();
    ThreadUtil::MutexEx::destroy(&lock_);
}

void PathSearchRequestList::setRidingQuery(bool (*riding)()) { gRiding.store(riding); }

// The caller holds the lock, as for the other Locked methods. Keys are unique in the list because
// both add methods look here first.
PathSearchItem* PathSearchRequestList::findLocked(const FixedName& key) const {
    for (PathSearchItem* i = first_; i; i = i->next)
        if (FixedName::compare(i->key, key) == 0) return i;
    return nullptr;
}

// New requests go to the end, and assignSlots relies on that order to serve the oldest first.
void PathSearchRequestList::appendLocked(PathSearchItem* item) {
    item->previous = last_;
    item->next = nullptr;
    if (last_)
        last_->next = item;
    else
        first_ = item;
    last_ = item;
    ++count_;
}

void PathSearchRequestList::unlinkLocked(PathSearchItem* item) {
    if (item->previous)
        item->previous->next = item->next;
    else
        first_ = item->next;
    if (item->next)
        item->next->previous = item->previous;
    else
        last_ = item->previous;
    item->next = item->previous = nullptr;
    --count_;
}

// Releases the key in every slot, whichever one the request had, then takes it off the list. A
// request that processSlot is working on cannot be deleted yet, so it is only marked and
// processSlot deletes it.
void PathSearchRequestList::dropLocked(PathSearchItem* item) {
    for (SceneIndexPathSearch* s : slots_)
        if (s) s->release(item->key);
    unlinkLocked(item);
    if (item->busy_)
        item->orphaned_ = true;  // its slot task still reads it
    else
        delete item;
}

// Fails for an empty key or one already queued, so a caller has to remove the old request before
// asking again under the same key.
bool PathSearchRequestList::addBetween(std::uint32_t start, std::uint32_t goal, std::int32_t laneFlag,
                                       const FixedName& key, std::uint32_t required, std::uint32_t forbidden,
                                       std::int32_t allowance) {
    if (isNoKey(key)) return false;
    ThreadUtil::MutexExLock hold(&lock_);
    if (findLocked(key)) return false;
    auto* item = new PathSearchItem;
    item->start = start;
    item->goal = goal;
    item->kind = 0;
    item->laneFlag = laneFlag;
    item->key = key;
    // The excluded bits are taken out once, here: required 0x7 with 0x2 excluded stores 0x5.
    // Changing the exclusions later does not touch requests already queued.
    item->requiredAttributes = (required ? required : kDefaultBetweenMask) & ~excluded_;
    item->forbiddenAttributes = forbidden;
    item->restrictedAllowance = std::uint8_t(allowance);
    item->created = plat::os::microseconds();
    appendLocked(item);
    return true;
}

bool PathSearchRequestList::addAway(std::uint32_t start, const float direction[4], std::int32_t laneFlag,
                                    float minDistance, const FixedName& key, std::uint32_t required,
                                    std::uint32_t forbidden, std::uint32_t exclusion, std::int32_t keepResultChain,
                                    std::int32_t allowance) {
    if (isNoKey(key)) return false;
    ThreadUtil::MutexExLock hold(&lock_);
    if (findLocked(key)) return false;
    auto* item = new PathSearchItem;
    item->start = start;
    // An away request has no goal yet; processSlot fills it in when the search ends.
    item->goal = kNone;
    // The search is given the opposite of the caller's direction.
    for (int i = 0; i < 4; ++i) item->direction[i] = -direction[i];
    item->minDistance = minDistance;
    item->kind = 1;
    item->laneFlag = laneFlag;
    item->key = key;
    item->requiredAttributes = required ? required : kDefaultAwayMask;
    item->forbiddenAttributes = forbidden;
    item->destinationExclusion = exclusion;
    item->keepResultChain = keepResultChain;
    item->restrictedAllowance = std::uint8_t(allowance);
    item->created = plat::os::microseconds();
    appendLocked(item);
    return true;
}

void PathSearchRequestList::remove(const FixedName& key) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (PathSearchItem* item = findLocked(key)) dropLocked(item);
}

// Null means either unknown or unfinished; contains tells the two apart. The list keeps ownership,
// so the pointer is good only until the request is removed or the list is cleared.
PathSearchItem* PathSearchRequestList::findFinished(const FixedName& key) {
    ThreadUtil::MutexExLock hold(&lock_);
    PathSearchItem* item = findLocked(key);
    return item && item->state == 2 ? item : nullptr;
}

bool PathSearchRequestList::contains(const FixedName& key) {
    ThreadUtil::MutexExLock hold(&lock_);
    return findLocked(key) != nullptr;
}

void PathSearchRequestList::clearAll() {
    // The lock is held for the whole loop, which ends because dropLocked unlinks the first request
    // each time, busy ones included.
    ThreadUtil::MutexExLock hold(&lock_);
    while (first_) dropLocked(first_);
}

std::int32_t PathSearchRequestList::count() {
    ThreadUtil::MutexExLock hold(&lock_);
    return count_;
}

void PathSearchRequestList::addExcludedBits(std::uint32_t bits) {
    ThreadUtil::MutexExLock hold(&lock_);
    excluded_ |= bits;
}
void PathSearchRequestList::removeExcludedBits(std::uint32_t bits) {
    ThreadUtil::MutexExLock hold(&lock_);
    excluded_ &= ~bits;
}
void PathSearchRequestList::clearExcludedBits() {
    ThreadUtil::MutexExLock hold(&lock_);
    excluded_ = 0;
}
void PathSearchRequestList::addRiderBits(std::uint32_t bits) {
    ThreadUtil::MutexExLock hold(&lock_);
    rider_ |= bits;
}
void PathSearchRequestList::removeRiderBits(std::uint32_t bits) {
    ThreadUtil::MutexExLock hold(&lock_);
    rider_ &= ~bits;
}
void PathSearchRequestList::clearRiderBits() {
    ThreadUtil::MutexExLock hold(&lock_);
    rider_ = 0;
}
std::uint32_t PathSearchRequestList::excludedAttributes() {
    ThreadUtil::MutexExLock hold(&lock_);
    return excluded_;
}
std::uint32_t PathSearchRequestList::riderAttributes() {
    ThreadUtil::MutexExLock hold(&lock_);
    return rider_;
}
std::uint32_t PathSearchRequestList::fieldMask(std::int32_t i) {
    ThreadUtil::MutexExLock hold(&lock_);
    // An index out of range reads as 0, the same as a mask that is 0; the setter ignores such an
    // index.
    return i >= 0 && i < 3 ? fieldMasks_[i] : 0;
}
void PathSearchRequestList::setFieldMask(std::int32_t i, std::uint32_t value) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (i >= 0 && i < 3) fieldMasks_[i] = value;
}

std::uint32_t PathSearchRequestList::effectiveRequiredAttributes() {
    // The lock is taken and given back inside this call, so the riding query below runs without
    // it.
    const std::uint32_t m = riderAttributes();
    bool (*riding)() = gRiding.load();
    if (!riding) {
        if (!gSaidRiding.exchange(true)) debugPrintf("[PathSearch] the field's riding flag is absent\n");
        return m;
    }
    // While riding, an empty mask becomes the default mask plus the riding bit, and any other mask
    // just gains the bit. When not riding, the mask is returned as it is, even if 0.
    return riding() ? (m ? m : kDefaultBetweenMask) | kRidingBit : m;
}

void PathSearchRequestList::assignSlots() {
    const std::uint64_t now = plat::os::microseconds();
    // Early on, when the clock is below the leak time, the threshold is 0 and no request counts as
    // old; a plain unsigned subtraction would wrap to a huge value.
    const std::uint64_t threshold = now > kLeakMicroseconds ? now - kLeakMicroseconds : 0;
    ThreadUtil::MutexExLock hold(&lock_);
    bool used[kSlots] = {};
    for (PathSearchItem* item = first_; item; item = item->next) {
        // Only reported, not removed, and reported again on each call while the request stays in
        // the list.
        if (item->created < threshold)
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner | kWarning,
                             "[%s]のPathSearchがリークしている可のう性があります。index(Slot)[%d]", item->key.c_str(),
                             int(item->slot));
        // Slots in use are noted during the same walk that hands out free ones. That works because
        // requests with a slot stand before those without: new ones join at the end and free slots
        // go out in list order.
        if (item->slot >= 0 && item->slot < kSlots) {
            used[item->slot] = true;
        } else {
            for (std::int32_t s = 0; s < kSlots; ++s)
                if (!used[s]) {
                    item->slot = s;
                    used[s] = true;
                    break;
                }
        }
        if (used[0] && used[1] && used[2]) break;
    }
}

// Turns the parent links round so that the path can be followed from the start to the node. With 7
// -> 5 by edge a and 5 -> 2 by edge b, the call on 7 leaves 2 -> 5 by b, 5 -> 7 by a, and 7
// without a parent.
void PathSearchRequestList::reverseChain(SceneIndexPathSearch* search, std::uint32_t node) {
    IndexPathSearchNodeDynamicInfo* dn = search->getDynamicInfo(node);
    if (!dn) return;
    std::uint32_t n = node, p = dn->parent, e = dn->parentEdge;
    dn->parent = dn->parentEdge = kNone;
    // A chain the search built has no loop; the bound only guards damaged dynamic info.
    for (std::uint32_t guard = 0; p != kNone && guard < (1u << 24); ++guard) {
        IndexPathSearchNodeDynamicInfo* dp = search->getDynamicInfo(p);
        if (!dp) break;
        // The old link has to be saved before it is overwritten, or the rest of the chain is lost.
        const std::uint32_t op = dp->parent, oe = dp->parentEdge;
        dp->parent = n;
        dp->parentEdge = e;
        n = p;
        e = oe;
        p = op;
    }
}

// Advances the slot's request by one step in three stages: pick it under the list lock, work under
// the search's shared lock, then store the new state under the list lock. A finished request is
// left as it is.
void PathSearchRequestList::processSlot(std::int32_t slot) {
    if (slot < 0 || slot >= kSlots || !slots_[slot]) return;
    SceneIndexPathSearch* search = slots_[slot];
    PathSearchItem* item = nullptr;
    std::uint8_t state;
    {
        ThreadUtil::MutexExLock hold(&lock_);
        for (PathSearchItem* i = first_; i; i = i->next)
            if (i->slot == slot) {
                item = i;
                break;
            }
        if (!item || item->state == 2) return;
        // Set under the lock, so that a remove from now on marks the request instead of deleting
        // it under this call.
        item->busy_ = true;
        // The work changes this copy. The request's own state is written last, so findFinished
        // cannot hand it out before its result and goal are filled in.
        state = item->state;
    }
    search->lockShared();
    if (state == 0) {
        // A missing start, or a missing goal for kind 0, finishes at once with result 0 and starts
        // no search.
        if (item->start == kNone || (item->kind == 0 && item->goal == kNone)) {
            item->result = 0;
            state = 2;
        } else if (item->kind == 0) {
            // When the search does not start, the state stays 0 and the next call tries again.
            if (search->beginBetween(item->start, item->goal, 0, item->key, item->requiredAttributes,
                                     item->forbiddenAttributes, item->restrictedAllowance))
                state = 1;
        } else if (search->beginAway(item->start, item->direction, item->laneFlag, item->minDistance, item->key,
                                     item->requiredAttributes, item->forbiddenAttributes, item->destinationExclusion,
                                     item->restrictedAllowance)) {
            state = 1;
        }
    } else if (state == 1) {
        // Runs a bounded number of iterations per call. Code 3 leaves the state at 1, so the next
        // call goes on from there.
        const std::int32_t code = search->stepOwned(kIterationsPerFrame, item->key);
        item->result = code;
        if (code != 3) {
            if (item->kind == 0) {
                state = 2;
            } else if (code == 2 || code == 4 || code == 5) {
                item->goal = search->target();
                // Code 5: the slot's dynamic info belongs to another key; leave it alone.
                if (item->goal != kNone && item->keepResultChain == 0 && code != 5) reverseChain(search, item->goal);
                state = 2;
            } else if (!item->retried && search->farthest() > 0.0f) {
                // One more try with a distance the search did reach: a farthest of 12.5 gives
                // 11.5, while 0.4 would give -0.6 and becomes 1. The value is read before the
                // release, and state 0 makes the next call begin afresh.
                item->minDistance = search->farthest() - 1.0f;
                if (item->minDistance < 0.0f) item->minDistance = 1.0f;
                item->retried = 1;
                state = 0;
                search->release(item->key);
            } else {
                // With the retry spent or no distance gained, the request ends where it began: the
                // goal is the start, whose parent is cleared so that the path is that single node.
                item->goal = item->start;
                if (item->start == kNone)
                    reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                                     "地形コリジョンメッシュId[%d]アクセスできないID", -1);
                else if (IndexPathSearchNodeDynamicInfo* d = search->getDynamicInfo(item->start))
                    d->parent = kNone;
                state = 2;
            }
        }
    }
    // Given back before the list lock is taken, so this call does not wait for the list while
    // holding the search.
    search->unlockShared();
    ThreadUtil::MutexExLock hold(&lock_);
    item->busy_ = false;
    if (item->orphaned_) {
        // Removed while its task worked: the key may have taken the slot after the removal
        // released it, so it is released again here.
        search->release(item->key);
        delete item;
        return;
    }
    item->state = state;
}

}  // namespace vireo::scene
