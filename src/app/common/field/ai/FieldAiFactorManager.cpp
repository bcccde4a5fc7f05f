/*
 * Keeps a fixed pool of AI factors and finds them by id, key, object pointer or distance. The add
 * methods all go through createFactor and then use the returned id to fill in further fields.
 * Searches walk the slots upwards and return the first match, not the nearest. The bound field
 * tells who holds a point: findDestinationPoint, claimPoint and occupyPoint set it, and
 * releasePoint frees it. Pointers into the pool must not be kept across a release, because the
 * slot's record is cleared and reused; an id reveals that change.
 */
#include <app/common/field/ai/FieldAiFactorManager.h>
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::field::ai {
namespace {

float distance(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

constexpr std::uint8_t kOccupyWait = 30;
constexpr std::uint8_t kStandingChance = 30;  // of 30: a standing point is always taken

// Half a turn about the matrix's own vertical axis: its side and forward axes reverse.
Matrix44 halfTurn(Matrix44 m) {
    // Reversing two axes together keeps the matrix's handedness; row 1 and the position in row 3
    // are not touched.
    for (int r : {0, 2}) {
        m[r].x = -m[r].x;
        m[r].y = -m[r].y;
        m[r].z = -m[r].z;
    }
    return m;
}

}  // namespace

Matrix44 FieldAiFactorGenerator::matrixFor(const FieldAiFactor& factor) const { return factor.matrix; }

FieldAiFactorManager::FieldAiFactorManager() {
    // Starting at 1 makes the first id of slot 0 equal to 0x10000, which leaves 0 free to mean
    // failure.
    for (auto& g : generations_) g = 1;
}

FieldAiFactorManager::~FieldAiFactorManager() { FieldAiCounters::add(FieldAiCounters::kFactor, -activeCount()); }

std::uint32_t FieldAiFactorManager::createFactor(std::int32_t kind, FieldAiFactorGenerator* generator,
                                                 const Matrix44& matrix, float radius, std::int32_t target,
                                                 std::uint16_t value16, std::int32_t valueA, std::int32_t valueB,
                                                 std::uint32_t flags) {
    for (std::int32_t slot = 0; slot < kCapacity; ++slot) {
        if (used_[slot]) continue;
        FieldAiFactor& f = factors_[slot];
        f = FieldAiFactor{};
        // The generation is in the upper half and the slot in the lower: slot 5 in generation 2
        // gives 0x00020005.
        f.id = std::uint32_t(generations_[slot]) << 16 | std::uint32_t(slot);
        f.key = FixedName::formatHexIdPair(std::uint32_t(slot), generations_[slot]);
        f.generator = generator;
        f.kind = kind;
        f.matrix = matrix;
        f.radius = radius;
        f.target = target;
        f.value16 = value16;
        f.valueA = valueA;
        f.valueB = valueB;
        f.flags = flags;
        used_[slot] = true;
        FieldAiCounters::add(FieldAiCounters::kFactor, 1);
        // Called once the slot is in use and the fields above are set. What the callers add
        // afterwards, such as the point's name, chance or owner, is not there yet.
        if (generator) generator->onCreate(f);
        return f.id;
    }
    reportDebugError(nullptr, "FieldAiFactorManager.cpp", __LINE__, 18, "[FieldAi] all %d AI factors are used",
                     kCapacity);
    return 0;
}

FieldAiFactor* FieldAiFactorManager::getFactor(std::uint32_t id) {
    // Ids come from scripts: check the slot and its generation before touching the pool.
    const std::uint32_t slot = id & 0xFFFFu;
    // After slot 5 has moved on to generation 2, the old id 0x00010005 no longer matches and gives
    // null. Id 0 fails too, as no generation is 0.
    if (slot >= std::uint32_t(kCapacity) || !used_[slot] || (id >> 16) != generations_[slot]) return nullptr;
    return &factors_[slot];
}

// The generation advances at release, so older ids stop resolving at once and not only when the
// slot is used again. The generator is not told.
bool FieldAiFactorManager::releaseFactor(std::uint32_t id) {
    FieldAiFactor* f = getFactor(id);
    if (!f) return false;
    const std::uint32_t slot = id & 0xFFFFu;
    used_[slot] = false;
    FieldAiCounters::add(FieldAiCounters::kFactor, -1);
    // Generations run 1..0xFFFF so no id is ever 0.
    generations_[slot] = std::uint16_t(generations_[slot] == 0xFFFF ? 1 : generations_[slot] + 1);
    *f = FieldAiFactor{};
    return true;
}

FieldAiFactor* FieldAiFactorManager::findByKey(const FixedName& key) {
    for (std::int32_t slot = 0; slot < kCapacity; ++slot)
        if (used_[slot] && FixedName::compare(factors_[slot].key, key) == 0) return &factors_[slot];
    return nullptr;
}

// kSearchMarked takes precedence over kSearchIdle; with neither set, the search is for a free
// factor. A candidate that fails its tests only moves the walk on to the next slot.
FieldAiFactor* FieldAiFactorManager::findNear(const Vector& position, float radius, std::int32_t flags,
                                              bool pointsOnly) {
    for (std::int32_t slot = 0; slot < kCapacity; ++slot) {
        if (!used_[slot] || (pointsOnly && !factors_[slot].named)) continue;
        FieldAiFactor& f = factors_[slot];
        const float d = distance(f.matrix[3], position);
        if (d > radius) continue;
        if (flags & kSearchMarked) {
            // A marked factor must be at least 12 away, so a radius below 12 finds none. Whether
            // it is bound is not looked at.
            if (!(f.flags & FieldAiFactor::kFlagNearSearch) || d < 12.0f) continue;
            random_ = random_ * 1103515245u + 12345u;
            // The roll runs from 0 to 29 and passes below the larger of chance and 15. A chance of
            // 30 therefore always passes, and a chance of 0 still passes on 15 of the 30 values.
            const std::uint32_t roll = (random_ >> 16) % 30u;
            if (roll >= std::uint32_t(f.chance > 15 ? f.chance : 15)) continue;
            return &f;
        }
        if (flags & kSearchIdle) {
            // An idle point must be unbound, not busy, have its timer run out and lie at least 20
            // away.
            if (f.bound != FieldAiFactor::kFree || f.busy != 0 || f.type != 1 || f.timer > 0 || d < 20.0f) continue;
            return &f;
        }
        if (f.bound != FieldAiFactor::kFree || (f.flags & FieldAiFactor::kFlagNoFree)) continue;
        return &f;
    }
    return nullptr;
}

FieldAiFactor* FieldAiFactorManager::findNamed(const FixedName& name, std::int32_t kind) {
    if (name.isEmpty()) return nullptr;
    FieldAiFactor* f = findByKey(name);
    // The kind is checked only on the first factor carrying the key, so a name held by another
    // kind gives null.
    return f != nullptr && f->kind == kind ? f : nullptr;
}

std::uint32_t FieldAiFactorManager::addNamed(const FixedName& name, std::int32_t kind, const Matrix44& matrix,
                                             std::uint32_t flags) {
    // Names are unique across kinds: a second factor under a used name is refused with 0 and the
    // first stays unchanged.
    if (name.isEmpty() || findByKey(name) != nullptr) return 0;
    const std::uint32_t id = createFactor(kind, &pointGenerator, matrix, 0.0f, -1, 0, 0, -1, flags);
    // The name replaces the key made from slot and generation, so findByKey finds the factor by
    // name from here on. With a full pool the id is 0, no factor is found and 0 is returned.
    if (FieldAiFactor* f = getFactor(id)) f->key = name;
    return id;
}

std::uint32_t FieldAiFactorManager::addPoint(const FixedName& name, const Matrix44& matrix, PointFamily family) {
    // Standing and idle points are left to their own searches: the free search passes them.
    const std::uint32_t flags = family == PointFamily::kStanding ? FieldAiFactor::kFlagNearSearch | FieldAiFactor::kFlagNoFree
                                : family == PointFamily::kIdle   ? FieldAiFactor::kFlagNoFree
                                                                 : 0u;
    const std::uint32_t id = addNamed(name, kKindPoint, matrix, flags);
    if (FieldAiFactor* f = getFactor(id)) {
        // Marks the factor as a point for the points-only search and for removePoints.
        f->named = true;
        f->chance = family == PointFamily::kStanding ? kStandingChance : 0;
        f->type = family == PointFamily::kIdle ? 1 : 0;
    }
    return id;
}

std::uint32_t FieldAiFactorManager::addInterestPoint(const FixedName& name, const std::uint8_t* record,
                                                     const void* owner, const Matrix44& matrix) {
    // Interest points are not marked as named, so removePoints leaves them alone and they go
    // through removeInterestPoint. The record and owner are kept as pointers only.
    const std::uint32_t id = addNamed(name, kKindInterest, matrix, FieldAiFactor::kFlagNoFree);
    if (FieldAiFactor* f = getFactor(id)) {
        f->record = record;
        f->owner = owner;
    }
    return id;
}

std::uint32_t FieldAiFactorManager::addMapInterestPoint(const FixedName& name, const std::uint8_t* record,
                                                        const Matrix44& matrix) {
    return addInterestPoint(name, record, nullptr, matrix);
}

bool FieldAiFactorManager::removeInterestPoint(const FixedName& name) {
    FieldAiFactor* f = findNamed(name, kKindInterest);
    return f != nullptr && releaseFactor(f->id);
}

std::uint32_t FieldAiFactorManager::addFactor(const void* owner, const void* factor, const Matrix44& matrix,
                                              float priority, std::int32_t target, std::int32_t kind, float time) {
    // These factors have no generator and keep their generated key; findByObject finds them again
    // by the pointer stored below.
    const std::uint32_t id = createFactor(kind, nullptr, matrix, 0.0f, target, 0, 0, -1, FieldAiFactor::kFlagNoFree);
    if (FieldAiFactor* f = getFactor(id)) {
        f->owner = owner;
        f->object = factor;
        f->priority = priority;
        f->time = time;
    }
    return id;
}

FieldAiFactor* FieldAiFactorManager::findByObject(const void* factor) {
    if (factor == nullptr) return nullptr;
    for (std::int32_t slot = 0; slot < kCapacity; ++slot)
        if (used_[slot] && factors_[slot].object == factor) return &factors_[slot];
    return nullptr;
}

bool FieldAiFactorManager::findDestinationPoint(const Vector& position, float radius, std::int32_t mode,
                                                FixedName* name, Matrix44* matrix, bool anyFactor) {
    // On a miss the caller's name and matrix stay as they were.
    FieldAiFactor* f = findNear(position, radius, mode, !anyFactor);
    if (f == nullptr) return false;
    *name = f->key;
    const FieldAiFactorGenerator fallback;
    const FieldAiFactorGenerator& generator = f->generator != nullptr ? *f->generator : fallback;
    // A marked hit is handed out without a reservation, so a later search may return the same
    // point.
    if (mode & kSearchMarked) {
        *matrix = halfTurn(generator.matrixFor(*f));
        return true;
    }
    f->busy = 0;
    // The reservation hides the point from further idle and free searches, and claimPoint refuses
    // it as well, until releasePoint frees it.
    f->bound = FieldAiFactor::kReservedByNear;
    if (mode & kSearchIdle) {
        *matrix = generator.matrixFor(*f);
        return true;
    }
    f->flags |= FieldAiFactor::kFlagReserved7;
    *matrix = halfTurn(generator.matrixFor(*f));
    return true;
}

bool FieldAiFactorManager::claimPoint(const FixedName& name, std::intptr_t owner, bool flag) {
    FieldAiFactor* f = findNamed(name, kKindPoint);
    // The first claim wins; a repeated claim fails even for the same owner.
    if (f == nullptr || f->bound != FieldAiFactor::kFree) return false;
    f->bound = owner;
    f->busy = 0;
    if (flag) f->flags |= FieldAiFactor::kFlagBindExtra;
    return true;
}

// The holder is not checked, so any caller who knows the name frees the point. Both flags set by
// reserving or claiming are cleared, so the next holder starts without them.
bool FieldAiFactorManager::releasePoint(const FixedName& name) {
    FieldAiFactor* f = findNamed(name, kKindPoint);
    if (f == nullptr) return false;
    f->bound = FieldAiFactor::kFree;
    f->busy = 0;
    f->wait = 0;
    f->flags &= ~(FieldAiFactor::kFlagReserved7 | FieldAiFactor::kFlagBindExtra);
    return true;
}

bool FieldAiFactorManager::occupyPoint(const FixedName& name, std::intptr_t handle, bool wait) {
    FieldAiFactor* f = findNamed(name, kKindPoint);
    if (f == nullptr) return false;
    // Unlike claimPoint, this takes over the point without testing whether someone holds it.
    f->bound = handle;
    f->wait = wait ? kOccupyWait : 0;
    return true;
}

bool FieldAiFactorManager::pointExists(const FixedName& name) { return findNamed(name, kKindPoint) != nullptr; }

std::int32_t FieldAiFactorManager::removePoints() {
    std::int32_t n = 0;
    // Releasing inside the walk is possible because slots never move.
    for (std::int32_t slot = 0; slot < kCapacity; ++slot)
        if (used_[slot] && factors_[slot].named && releaseFactor(factors_[slot].id)) ++n;
    return n;
}

std::int32_t FieldAiFactorManager::activeCount() const {
    std::int32_t n = 0;
    for (bool u : used_) n += u ? 1 : 0;
    return n;
}

}  // namespace vireo::field::ai
