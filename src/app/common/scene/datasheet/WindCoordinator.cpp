/*
 * Finds the wind at a point from the placed objects that are switched on, and keeps two further
 * sources, overrides per actor and emitters set by scripts. Entries of all three come from one
 * fixed pool and are linked by index into three lists, so each kind can use up the room of the
 * others. Field wind has an order of calls: add objects, switch them on, build the tree, then
 * query; switching an object does not touch the tree, which shows the state of its last build. The
 * pool and list helpers do not lock by themselves and rely on their callers holding lock_.
 */
#include <app/common/scene/datasheet/WindCoordinator.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Vector;

namespace {

// Report codes of the wind messages.
constexpr std::uint32_t kCodeNoSet = 28;
constexpr std::uint32_t kCodeAlreadyOn = 0x8012;
constexpr std::uint32_t kCodeNotFound = 18;
// Limits on the diagonal of a merged box, one for each clustering pass of buildTree.
constexpr float kClusterRadius[4] = {200.0f, 400.0f, 800.0f, 1600.0f};

float dot3(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector sub3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
float dist2(const Vector& a, const Vector& b) { return dot3(sub3(a, b), sub3(a, b)); }
// A zero vector stays zero instead of turning into NaN, which matters when two opposite directions
// cancel out in a blend.
Vector normalized(const Vector& v) {
    const float l = std::sqrt(dot3(v, v));
    return l > 0.0f ? Vector(v.x / l, v.y / l, v.z / l, 0.0f) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
}
// Only the first 15 characters count, so names that differ later are the same name here.
bool sameName(const char* a, const char* b) { return std::strncmp(a, b, 15) == 0; }
float diag2(const Vector& mn, const Vector& mx) { return dist2(mx, mn); }

}  // namespace

WindCoordinator::WindCoordinator() {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
    tree_.resize(kTreeNodes);
    // Clearing a vector keeps its capacity, so rebuilding the tree seldom allocates. A node may
    // still hold more than eight children.
    for (TreeNode& n : tree_) n.children.reserve(8);
    // The default set, when the data sheets are up (a coordinator made before them gets its
    // set from the first loadWindSet).
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    if (sheets != nullptr && sheets->find(FixedName::fromText("r_windset")) != nullptr) loadWindSet("wewi_def");
}

WindCoordinator::~WindCoordinator() { ThreadUtil::MutexEx::destroy(&lock_); }

void WindCoordinator::setGlobal(const Vector& direction, std::int32_t mode) {
    globalDirection_ = direction;
    mode_.store(mode);
}

bool WindCoordinator::loadWindSet(const char* setName) {
    const FixedName name = FixedName::fromText(setName);
    if (name == setName_) return true;
    std::memset(levels_, 0, sizeof levels_);
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    ds::Datasheet* set = sheets ? sheets->find(FixedName::fromText("r_windset")) : nullptr;
    ds::Datasheet* wind = sheets ? sheets->find(FixedName::fromText("r_wind")) : nullptr;
    const std::uint8_t* row = set ? set->findRecord(name) : nullptr;
    if (!row || !wind) {
        reportDebugError(nullptr, __FILE__, __LINE__, kCodeNoSet, "風セットが無い！<%s>", name.c_str());
        return false;
    }
    // The row starts with six text offsets, each naming a record of the wind sheet whose values
    // are copied as raw 32-bit words. Only rows 0 to 5 are filled; row 6 keeps the zeros from the
    // memset and serves interpolateLevel as the calm end of the scale.
    for (std::int32_t k = 0; k < 6; ++k) {
        std::uint32_t offset;
        std::memcpy(&offset, row + 4 * k, 4);
        const char* levelName = set->text(offset);
        const std::uint8_t* values = levelName ? wind->findRecord(FixedName::fromText(levelName)) : nullptr;
        if (!values) continue;  // that level stays zero
        for (std::int32_t v = 0; v < kValues; ++v) std::memcpy(&levels_[k][v], values + 4 * v, 4);
    }
    setName_ = name;
    return true;
}

// The pointer leads into levels_, so loading another set changes the values behind it.
const std::int32_t* WindCoordinator::level(std::int32_t n) const {
    return n >= 0 && n < kLevels ? levels_[n] : nullptr;
}

void WindCoordinator::interpolateLevel(std::int32_t v, std::int32_t out[kValues], bool allValues) const {
    // Zero is a case of its own: it returns row 0 unblended, the row that 100 stands for.
    if (v == 0) {
        std::memcpy(out, levels_[0], sizeof levels_[0]);
        return;
    }
    // The nearest row goes out whole first, because with allValues false only value 0 is blended
    // below and the others keep what is copied here. v counts in hundredths with row 0 at 100: 250
    // rounds to row 2, and 30 to the zero row 6.
    std::int32_t nearest = (v + 50) / 100 - 1;
    nearest = nearest < 0 ? 6 : (nearest > 5 ? 5 : nearest);
    std::memcpy(out, levels_[nearest], sizeof levels_[0]);
    const float c = float(v) / 100.0f;
    const float whole = std::floor(c);
    std::int32_t lower = std::int32_t(whole) - 1;
    lower = lower > 5 ? 5 : (lower < 0 ? 6 : lower);
    std::int32_t upper = v / 100;
    upper = upper > 6 ? 5 : (upper < 0 ? 6 : upper);
    // An upper index of 6 stands for level 5 at the top of the table.
    if (upper == 6) upper = 5;
    // For v = 250 this is 0.5, halfway between rows 1 and 2; for v = 50 it is halfway from the
    // zero row to row 0. From 600 up both indices are 5, so the result stays flat. The cast back
    // to an integer drops the fraction.
    const float f = c - whole;
    const std::int32_t n = allValues ? kValues : 1;
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = std::int32_t(float(levels_[upper][i]) * f + float(levels_[lower][i]) * (1.0f - f));
}

// ---- Pool and lists ----

std::int32_t WindCoordinator::take(Kind kind) {
    // The lowest free entry is taken and belongs to no list yet; the caller links it. A full pool
    // gives -1, which must be tested before it is used as an index.
    for (std::int32_t i = 0; i < kPoolEntries; ++i) {
        if (pool_[std::size_t(i)].kind != kFree) continue;
        Entry& e = pool_[std::size_t(i)];
        // The generation has to survive the reset. Otherwise the entry would fall back to its
        // initial number and an old emitter handle could match it again.
        const std::uint16_t generation = e.generation;
        e = Entry{};
        e.generation = generation;
        e.kind = kind;
        ++used_;
        return i;
    }
    return -1;
}

// The entry must be unlinked first. This leaves its links alone, so neighbours in a list would go
// on pointing at an entry that take may hand to another list.
void WindCoordinator::give(std::int32_t index) {
    Entry& e = pool_[std::size_t(index)];
    e.kind = kFree;
    // A new generation makes every handle to the old use stale.
    e.generation = std::uint16_t(e.generation + 1 == 0 ? 1 : e.generation + 1);
    --used_;
}

// Links are pool indices and -1 marks an end. An entry has a single pair of links, so it can be in
// only one list at a time.
void WindCoordinator::pushFront(List& list, std::int32_t index) {
    Entry& e = pool_[std::size_t(index)];
    e.previous = -1;
    e.next = list.head;
    if (list.head >= 0) pool_[std::size_t(list.head)].previous = std::int16_t(index);
    list.head = std::int16_t(index);
    if (list.tail < 0) list.tail = std::int16_t(index);
    ++list.count;
}

void WindCoordinator::pushBack(List& list, std::int32_t index) {
    Entry& e = pool_[std::size_t(index)];
    e.next = -1;
    e.previous = list.tail;
    if (list.tail >= 0) pool_[std::size_t(list.tail)].next = std::int16_t(index);
    list.tail = std::int16_t(index);
    if (list.head < 0) list.head = std::int16_t(index);
    ++list.count;
}

void WindCoordinator::unlink(List& list, std::int32_t index) {
    Entry& e = pool_[std::size_t(index)];
    // At an end of the list there is no neighbour to relink, so head or tail moves instead. The
    // entry must therefore be in this very list, or another list's ends and count would be
    // changed.
    if (e.previous >= 0)
        pool_[std::size_t(e.previous)].next = e.next;
    else
        list.head = e.next;
    if (e.next >= 0)
        pool_[std::size_t(e.next)].previous = e.previous;
    else
        list.tail = e.previous;
    // Since the links are wiped here, a loop that goes on after unlinking must read next
    // beforehand.
    e.next = e.previous = -1;
    --list.count;
}

// ---- Wind objects ----

void WindCoordinator::addObject(const WindObjData& object) {
    ThreadUtil::MutexExLock hold(&lock_);
    // Active entries and tree leaves refer to objects by index, so growth of the vector does not
    // disturb them.
    objects_.push_back(object);
}

std::int32_t WindCoordinator::objectCount() {
    ThreadUtil::MutexExLock hold(&lock_);
    return std::int32_t(objects_.size());
}

// Hands out a copy made under the lock, because a reference into objects_ could dangle once
// another object is added.
bool WindCoordinator::getObject(std::int32_t index, WindObjData* out) {
    ThreadUtil::MutexExLock hold(&lock_);
    if (index < 0 || index >= std::int32_t(objects_.size())) return false;
    *out = objects_[std::size_t(index)];
    return true;
}

bool WindCoordinator::switchOn(const char* name) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int16_t i = active_.head; i >= 0; i = pool_[std::size_t(i)].next)
        if (sameName(objects_[std::size_t(pool_[std::size_t(i)].object)].name, name)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kCodeAlreadyOn,
                             "フィールド風数ON→ONされました<%s>", name);
            return false;
        }
    std::int32_t found = -1;
    // The first match wins. Of several objects with the same name only the first can be switched
    // on, since a second call finds it active and returns false.
    for (std::size_t k = 0; k < objects_.size() && found < 0; ++k)
        if (sameName(objects_[k].name, name)) found = std::int32_t(k);
    if (found < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kCodeNotFound, "フィールド風見つかりません<%s>", name);
        return false;
    }
    const std::int32_t e = take(kActive);
    if (e < 0) {
        // The pool is shared with scripts' emitters and overrides: a full pool skips the object.
        reportDebugError(nullptr, __FILE__, __LINE__, kCodeNotFound, "[Wind] the entry pool is full: <%s> stays off",
                         name);
        return false;
    }
    pool_[std::size_t(e)].object = found;
    // Appending keeps the order of switching on, which is the order buildTree makes its leaves in
    // and so affects the clusters.
    pushBack(active_, e);
    return true;
}

void WindCoordinator::switchOff(const char* name) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int16_t i = active_.head; i >= 0; i = pool_[std::size_t(i)].next)
        if (sameName(objects_[std::size_t(pool_[std::size_t(i)].object)].name, name)) {
            // The loop ends right after the unlink, so it never follows the links just wiped. An
            // unknown name changes nothing and is not reported.
            unlink(active_, i);
            give(i);
            return;
        }
}

void WindCoordinator::switchOffAll() {
    ThreadUtil::MutexExLock hold(&lock_);
    while (active_.head >= 0) {
        const std::int32_t i = active_.head;
        unlink(active_, i);
        give(i);
    }
}

void WindCoordinator::clearObjects() {
    // Active entries hold indices into objects_, so they have to go before the vector is emptied.
    // The tree is emptied below for the same reason: computeFieldWind would follow the indices in
    // its leaves. Overrides and emitters hold no such index and stay.
    switchOffAll();
    ThreadUtil::MutexExLock hold(&lock_);
    objects_.clear();
    for (TreeNode& n : tree_) {
        n.object = -1;
        n.children.clear();
        n.level = 0;
    }
    roots_.clear();
}

std::int32_t WindCoordinator::activeCount() {
    ThreadUtil::MutexExLock hold(&lock_);
    return active_.count;
}

bool WindCoordinator::buildTree() {
    ThreadUtil::MutexExLock hold(&lock_);
    // Nodes are dealt out of tree_ in order, first the leaves and then the clusters of each pass;
    // used is the next free one.
    std::int32_t used = 0;
    bool overflow = false;
    for (TreeNode& n : tree_) {
        n.object = -1;
        n.children.clear();
        n.level = 0;
    }
    roots_.clear();
    std::vector<std::int16_t> previous, current;
    for (std::int16_t i = active_.head; i >= 0; i = pool_[std::size_t(i)].next) {
        if (used >= kTreeNodes - 1) {
            overflow = true;
            break;
        }
        const WindObjData& o = objects_[std::size_t(pool_[std::size_t(i)].object)];
        TreeNode& leaf = tree_[std::size_t(used)];
        leaf.object = pool_[std::size_t(i)].object;
        // A box turned by 45 degrees about the y axis with half extents of 10 in x and z reaches
        // about 14.1 along both world axes.
        if (o.shape == 1) {
            // The turned box, made axis-aligned: half extents on each world axis.
            float h[3];
            for (int a = 0; a < 3; ++a)
                h[a] = std::fabs(o.rows[0][a]) * o.halfExtents.x + std::fabs(o.rows[1][a]) * o.halfExtents.y +
                       std::fabs(o.rows[2][a]) * o.halfExtents.z;
            leaf.min = Vector(o.centre.x - h[0], o.centre.y - h[1], o.centre.z - h[2], 0.0f);
            leaf.max = Vector(o.centre.x + h[0], o.centre.y + h[1], o.centre.z + h[2], 0.0f);
        } else {
            // Any other shape enters as a point at its centre. computeFieldWind passes over it in
            // the end, but it still uses up nodes and widens the boxes of its clusters.
            leaf.min = leaf.max = Vector(o.centre.x, o.centre.y, o.centre.z, 0.0f);
        }
        previous.push_back(std::int16_t(used++));
    }
    // Each pass groups the nodes of the pass before, under a larger limit. A node that fits
    // nowhere starts a cluster of its own, so every pass adds a layer: a single object ends up as
    // one leaf and four nested clusters, five nodes in all.
    for (std::int32_t pass = 0; pass < 4 && !overflow; ++pass) {
        current.clear();
        const float r2 = kClusterRadius[pass] * kClusterRadius[pass];
        for (std::int16_t node : previous) {
            const TreeNode& n = tree_[std::size_t(node)];
            bool joined = false;
            for (std::int16_t c : current) {
                TreeNode& cluster = tree_[std::size_t(c)];
                Vector mn(std::fmin(cluster.min.x, n.min.x), std::fmin(cluster.min.y, n.min.y),
                          std::fmin(cluster.min.z, n.min.z), 0.0f);
                Vector mx(std::fmax(cluster.max.x, n.max.x), std::fmax(cluster.max.y, n.max.y),
                          std::fmax(cluster.max.z, n.max.z), 0.0f);
                const float grown = diag2(mn, mx);
                // A node joins the first cluster that either barely grows, as when the node
                // already lies inside, or stays under the limit of this pass. In the first pass
                // two points 150 apart join (22500 < 40000), while two points 250 apart do not
                // (62500).
                if (grown <= diag2(cluster.min, cluster.max) + 0.1f || grown < r2) {
                    cluster.min = mn;
                    cluster.max = mx;
                    cluster.children.push_back(node);
                    joined = true;
                    break;
                }
            }
            if (joined) continue;
            if (used >= kTreeNodes - 1) {
                overflow = true;
                break;
            }
            TreeNode& cluster = tree_[std::size_t(used)];
            cluster.level = pass + 1;
            cluster.min = n.min;
            cluster.max = n.max;
            cluster.children.push_back(node);
            current.push_back(std::int16_t(used++));
        }
        // After an overflow the half-made pass is dropped. previous still lists the finished layer
        // below it, which reaches all leaves made so far, so it can serve as the roots and the
        // tree remains searchable although buildTree returns false.
        if (!overflow) previous.swap(current);
    }
    if (overflow) {
        // More objects than the tree holds: those left over take no part in the field wind.
        debugPrintf("WindAABBTree overflow!!\n");
        roots_ = previous;
        return false;
    }
    roots_ = previous;
    return true;
}

// Returns how many objects took part, 0 to 3. With 0, target and direction are left untouched, so
// the caller must check the result before reading them.
std::int32_t WindCoordinator::computeFieldWind(const Vector& position, std::int32_t* target, Vector* direction) {
    ThreadUtil::MutexExLock hold(&lock_);
    std::int32_t candidates[64];
    std::int32_t found = 0;
    std::int16_t stack[kTreeNodes];
    std::int32_t depth = 0;
    for (std::int16_t r : roots_)
        if (depth < kTreeNodes) stack[depth++] = r;
    while (depth > 0 && found < 64) {
        const TreeNode& n = tree_[std::size_t(stack[--depth])];
        // Leaves are collected without a box test, because the exact test against the turned box
        // follows below. At most 64 are collected; the walk stops there.
        if (n.object >= 0) {
            candidates[found++] = n.object;
            continue;
        }
        const bool inside = position.x >= n.min.x && position.x <= n.max.x && position.y >= n.min.y &&
                            position.y <= n.max.y && position.z >= n.min.z && position.z <= n.max.z;
        if (!inside) continue;
        for (std::int16_t c : n.children)
            if (depth < kTreeNodes) stack[depth++] = c;
    }
    // The three nearest counting objects, nearest first.
    std::int32_t best[3] = {-1, -1, -1};
    float bestD[3] = {0, 0, 0};
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < found; ++k) {
        const WindObjData& o = objects_[std::size_t(candidates[k])];
        if (o.shape != 1) continue;
        const float d = dist2(position, o.centre);
        // The bounding sphere is the cheap first test, on squared distances. Only then is the
        // offset measured along the box's own three axes and compared with the half extents.
        if (d > o.boundingRadius * o.boundingRadius) continue;
        const Vector rel = sub3(position, o.centre);
        if (std::fabs(dot3(rel, o.rows[0])) > o.halfExtents.x || std::fabs(dot3(rel, o.rows[1])) > o.halfExtents.y ||
            std::fabs(dot3(rel, o.rows[2])) > o.halfExtents.z)
            continue;
        // Insertion into a sorted list of three. With distances 4, 9 and 25 kept, 16 moves from
        // place 3 to place 2 and pushes 25 out. A value that stays at place 3 is farther than all
        // kept ones, and an equal distance goes behind the earlier one.
        std::int32_t at = kept < 3 ? kept : 3;
        while (at > 0 && d < bestD[at - 1]) --at;
        if (at >= 3) continue;
        for (std::int32_t m = 2; m > at; --m) {
            best[m] = best[m - 1];
            bestD[m] = bestD[m - 1];
        }
        best[at] = candidates[k];
        bestD[at] = d;
        if (kept < 3) ++kept;
    }
    if (kept == 0) return 0;
    const WindObjData& o1 = objects_[std::size_t(best[0])];
    *target = 100 * o1.level;
    *direction = o1.direction;
    if (kept >= 2) {
        const WindObjData& o2 = objects_[std::size_t(best[1])];
        const float sum = bestD[0] + bestD[1];
        // The nearer object gets the larger share. Squared distances of 100 and 300 give w = 0.75,
        // so levels 4 and 2 blend to 3.5; adding 0.1 and cutting to an integer gives 3, a target
        // of 300. The 0.1 keeps a sum such as 2.9999 from dropping a level. Two zero distances
        // share equally.
        const float w = sum > 0.0f ? bestD[1] / sum : 0.5f;
        *target = std::int32_t(float(o1.level) * w + float(o2.level) * (1.0f - w) + 0.1f) * 100;
        *direction = normalized(Vector(o1.direction.x * w + o2.direction.x * (1.0f - w),
                                       o1.direction.y * w + o2.direction.y * (1.0f - w),
                                       o1.direction.z * w + o2.direction.z * (1.0f - w), 0.0f));
    }
    if (kept == 3) {
        const WindObjData& o3 = objects_[std::size_t(best[2])];
        const float sum = bestD[1] + bestD[2];
        // The third object is blended with the result of the first two, weighted by the distances
        // of the second and third. This step must come last, since it reads back target and
        // direction as the second step left them.
        const float w = sum > 0.0f ? bestD[2] / sum : 0.5f;
        *target = std::int32_t(float(*target / 100) * w + float(o3.level) * (1.0f - w) + 0.1f) * 100;
        const Vector prev = *direction;
        *direction = normalized(Vector(o3.direction.x * (1.0f - w) + prev.x * w, o3.direction.y * (1.0f - w) + prev.y * w,
                                       o3.direction.z * (1.0f - w) + prev.z * w, 0.0f));
    }
    return kept;
}

// ---- Overrides ----

bool WindCoordinator::setOverride(std::int32_t actor, const Vector& direction, std::int32_t level, bool world,
                                  float transitionSeconds) {
    ThreadUtil::MutexExLock hold(&lock_);
    // Without an earlier override the transition starts from the global mode. With one it starts
    // from that override's target level, even if its own transition had not finished.
    std::int32_t from = mode_.load();
    for (std::int16_t i = overrides_.head; i >= 0;) {
        const std::int16_t next = pool_[std::size_t(i)].next;
        if (pool_[std::size_t(i)].actor == actor) {
            from = pool_[std::size_t(i)].level;
            unlink(overrides_, i);
            give(i);
        }
        i = next;
    }
    // The actor's old entry is given back before this, so replacing an override succeeds even when
    // the pool was full.
    const std::int32_t e = take(kOverride);
    if (e < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kCodeNotFound, "[Wind] the entry pool is full: no override");
        return false;
    }
    Entry& o = pool_[std::size_t(e)];
    if (transitionSeconds > 0.0f) {
        o.transition = true;
        // Levels from 6 up, which getActorOverrideLevel reports as 0, start the transition at
        // level 0.
        o.startLevel = from >= 6 ? 0 : from;
        o.duration = transitionSeconds;
        o.elapsed = 0.0f;
    }
    o.direction = direction;
    o.level = level;
    o.world = world;
    o.actor = actor;
    pushFront(overrides_, e);
    return true;
}

void WindCoordinator::removeOverrides(std::int32_t actor) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int16_t i = overrides_.head; i >= 0;) {
        const std::int16_t next = pool_[std::size_t(i)].next;
        if (pool_[std::size_t(i)].actor == actor) {
            unlink(overrides_, i);
            give(i);
        }
        i = next;
    }
}

std::int32_t WindCoordinator::getActorOverrideLevel(std::int32_t actor) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int16_t i = overrides_.head; i >= 0; i = pool_[std::size_t(i)].next) {
        const Entry& o = pool_[std::size_t(i)];
        if (o.actor != actor) continue;
        // The caller gets 0 both for such a level and for an actor without an override.
        if (o.level >= 6) return 0;
        if (o.transition && o.duration > 0.0f) {
            // Stored levels count from 0 and the result in hundreds from 1. Going from level 1 to
            // level 3, after 1 of 4 seconds, t is 0.25 and the result (0.75 * 2 + 0.25 * 4) * 100
            // = 250.
            const float t = o.elapsed / o.duration;
            return std::int32_t(((1.0f - t) * float(o.startLevel + 1) + t * float(o.level + 1)) * 100.0f);
        }
        return 100 * (o.level + 1);
    }
    return 0;
}

void WindCoordinator::advanceOverride(std::int32_t actor, float seconds) {
    ThreadUtil::MutexExLock hold(&lock_);
    for (std::int16_t i = overrides_.head; i >= 0; i = pool_[std::size_t(i)].next) {
        Entry& o = pool_[std::size_t(i)];
        if (o.actor != actor || !o.transition) continue;
        // Stopping at the duration keeps the blend factor from passing 1. The first match is
        // enough, as setOverride leaves an actor only one entry.
        o.elapsed = o.elapsed + seconds > o.duration ? o.duration : o.elapsed + seconds;
        return;
    }
}

// ---- Emitters ----

WindCoordinator::Entry* WindCoordinator::emitterOf(std::int32_t handle) {
    // The low 16 bits of a handle are the pool index and the 15 above them the generation. The top
    // bit stays clear, so a negative handle never names an emitter.
    if (handle < 0) return nullptr;
    const std::int32_t index = handle & 0xFFFF;
    const std::uint16_t generation = std::uint16_t(std::uint32_t(handle) >> 16 & 0x7FFF);
    if (index >= kPoolEntries) return nullptr;
    Entry& e = pool_[std::size_t(index)];
    // A stale handle fails here even if its entry is in use again, because the generation moved on
    // or the kind is no longer an emitter. The generation is compared in 15 bits, as many as a
    // handle carries.
    return e.kind == kEmitter && (e.generation & 0x7FFF) == generation ? &e : nullptr;
}

std::int32_t WindCoordinator::addRadialEmitter(std::int32_t actor, const Vector& centre, std::int32_t level,
                                               float radius) {
    ThreadUtil::MutexExLock hold(&lock_);
    const std::int32_t e = take(kEmitter);
    if (e < 0) {
        // Scripts fill the pool through the wind API: a full pool answers no emitter.
        reportDebugError(nullptr, __FILE__, __LINE__, kCodeNotFound, "[Wind] the entry pool is full: no emitter");
        return -1;
    }
    Entry& m = pool_[std::size_t(e)];
    m.actor = actor;
    // A negative actor makes an emitter that applies to all actors.
    m.global = actor < 0;
    m.radial = true;
    m.centre = centre;
    // The clamp keeps the level a valid row of levels_. Level 6 mutes the emitter, since
    // applyEmitters skips it.
    m.level = level < 0 ? 0 : (level > 6 ? 6 : level);
    m.radius = radius;
    pushFront(emitters_, e);
    // Entry 5 in generation 2 gives 0x20005.
    return e | std::int32_t(m.generation & 0x7FFF) << 16;
}

std::int32_t WindCoordinator::addDirectionalEmitter(std::int32_t actor, const Vector& centre, const Vector& direction,
                                                    std::int32_t level, float radius) {
    const std::int32_t handle = addRadialEmitter(actor, centre, level, radius);
    ThreadUtil::MutexExLock hold(&lock_);
    // A failed add returns -1, for which emitterOf gives null, so the failure passes straight
    // through to the caller.
    if (Entry* m = emitterOf(handle)) {
        m->radial = false;
        m->direction = direction;
    }
    return handle;
}

bool WindCoordinator::removeEmitter(std::int32_t handle) {
    ThreadUtil::MutexExLock hold(&lock_);
    // The look-up comes before unlinking, so removing the same handle twice returns false and
    // cannot free an entry that now serves someone else.
    Entry* m = emitterOf(handle);
    if (!m) return false;
    const std::int32_t index = handle & 0xFFFF;
    unlink(emitters_, index);
    give(index);
    return true;
}

// The four setters return false for a stale handle and change nothing then. A radial emitter
// stores a direction but does not use it.
bool WindCoordinator::setEmitterDirection(std::int32_t handle, const Vector& direction) {
    Entry* m = emitterOf(handle);
    if (m) m->direction = direction;
    return m != nullptr;
}
bool WindCoordinator::setEmitterCentre(std::int32_t handle, const Vector& centre) {
    Entry* m = emitterOf(handle);
    if (m) m->centre = centre;
    return m != nullptr;
}
bool WindCoordinator::setEmitterLevel(std::int32_t handle, std::int32_t level) {
    Entry* m = emitterOf(handle);
    // Needs the same clamp as a new emitter, because applyEmitters uses the level as a row index.
    if (m) m->level = level < 0 ? 0 : (level > 6 ? 6 : level);
    return m != nullptr;
}
bool WindCoordinator::setEmitterRadius(std::int32_t handle, float radius) {
    Entry* m = emitterOf(handle);
    if (m) m->radius = radius;
    return m != nullptr;
}

// The strongest emitter in reach decides alone; emitters are not blended. When it returns false,
// direction, values and weight are untouched.
bool WindCoordinator::applyEmitters(std::int32_t actor, const Vector& position, Vector* direction,
                                    std::int32_t values[kValues], float* weight) {
    ThreadUtil::MutexExLock hold(&lock_);
    const Entry* winner = nullptr;
    float bestScore = 0.0f, bestWeight = 0.0f;
    for (std::int16_t i = emitters_.head; i >= 0; i = pool_[std::size_t(i)].next) {
        const Entry& m = pool_[std::size_t(i)];
        if ((!m.global && m.actor != actor) || m.level == 6) continue;
        const float r2 = m.radius * m.radius;
        const float s = dist2(position, m.centre);
        if (s > r2 || r2 <= 0.0f) continue;
        // Falls from 1 at the centre to 0 at the radius, with the square of the distance. At
        // distance 5 of radius 10 it is 0.75, so level 4 scores 3.
        const float w = (r2 - s) / r2;
        const float score = float(m.level) * w;
        // The first candidate is taken whatever its score, so a lone emitter of level 0 still
        // wins. On a tie the later entry wins, which is the older emitter, as new ones go to the
        // front.
        if (!winner || score >= bestScore) {
            winner = &m;
            bestScore = score;
            bestWeight = w;
        }
    }
    if (!winner) return false;
    if (winner->radial) {
        // At the centre itself there is no outward direction, so the x axis stands in for it.
        const Vector d = sub3(position, winner->centre);
        *direction = dot3(d, d) <= 0.000001f ? Vector(1.0f, 0.0f, 0.0f, 0.0f) : normalized(d);
    } else {
        *direction = winner->direction;
    }
    // The row is copied at full strength and the weight is handed over separately, for the caller
    // to apply.
    std::memcpy(values, levels_[winner->level], sizeof levels_[0]);
    *weight = bestWeight;
    return true;
}

}  // namespace vireo::scene
