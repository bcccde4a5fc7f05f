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

}  // namespace

Matrix44 FieldAiFactorGenerator::matrixFor(const FieldAiFactor& factor) const { return factor.matrix; }

FieldAiFactorManager::FieldAiFactorManager() {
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
    if (slot >= std::uint32_t(kCapacity) || !used_[slot] || (id >> 16) != generations_[slot]) return nullptr;
    return &factors_[slot];
}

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

FieldAiFactor* FieldAiFactorManager::findNear(const Vector& position, float radius, std::int32_t flags) {
    for (std::int32_t slot = 0; slot < kCapacity; ++slot) {
        if (!used_[slot]) continue;
        FieldAiFactor& f = factors_[slot];
        const float d = distance(f.matrix[3], position);
        if (d > radius) continue;
        if (flags & kSearchMarked) {
            if (!(f.flags & FieldAiFactor::kFlagNearSearch) || d < 12.0f) continue;
            random_ = random_ * 1103515245u + 12345u;
            const std::uint32_t roll = (random_ >> 16) % 30u;
            if (roll >= std::uint32_t(f.chance > 15 ? f.chance : 15)) continue;
            return &f;
        }
        if (flags & kSearchIdle) {
            if (f.bound != FieldAiFactor::kFree || f.busy != 0 || f.type != 1 || f.timer > 0 || d < 20.0f) continue;
            return &f;
        }
        if (f.bound != FieldAiFactor::kFree || (f.flags & FieldAiFactor::kFlagNoFree)) continue;
        return &f;
    }
    return nullptr;
}

std::int32_t FieldAiFactorManager::activeCount() const {
    std::int32_t n = 0;
    for (bool u : used_) n += u ? 1 : 0;
    return n;
}

}  // namespace vireo::field::ai
