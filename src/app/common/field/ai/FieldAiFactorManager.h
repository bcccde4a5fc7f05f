// The AI factor pool: 512 placed points of interest that NPC AIs react to. A factor id is
// generation << 16 | slot (never 0); an id whose slot is 512 or more or whose generation is
// not the slot's current one names no factor, so ids kept past a release do nothing. Factors
// are found by their 16-byte key. Four fixed generators give a factor its matrix. Not locked:
// the field update and the script natives use it in turn.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::field::ai {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

struct FieldAiFactor;

class FieldAiFactorGenerator {
public:
    virtual ~FieldAiFactorGenerator() = default;
    // Told when a factor of the generator is created.
    virtual void onCreate(FieldAiFactor&) {}
    // The factor's matrix as the generator places it; the stored placement by default.
    virtual Matrix44 matrixFor(const FieldAiFactor& factor) const;
};

struct FieldAiFactor {
    static constexpr std::uint32_t kFlagReserved7 = 1u << 7;    // taken by a near search
    static constexpr std::uint32_t kFlagNearSearch = 1u << 15;  // found by the marked search
    static constexpr std::uint32_t kFlagNoFree = 1u << 17;      // never found by the free search
    static constexpr std::uint32_t kFlagBindExtra = 1u << 18;
    static constexpr std::intptr_t kFree = -1, kReservedByNear = -2;

    std::uint32_t id = 0;
    FixedName key{};
    FieldAiFactorGenerator* generator = nullptr;
    std::int32_t kind = 0;
    Matrix44 matrix;
    float radius = 0.0f;
    std::int32_t target = -1;
    std::uint16_t value16 = 0;
    std::int32_t valueA = 0, valueB = 0;
    std::uint32_t flags = 0;
    std::intptr_t bound = kFree;  // the scene handle or pointer it is bound to
    std::uint8_t busy = 0;
    std::uint8_t wait = 0;
    std::uint8_t chance = 0;   // the marked search's chance (of 30)
    std::uint8_t type = 0;     // type 1: found by the idle search
    std::int32_t timer = 0;
    std::uint8_t maskLow = 0, maskHigh = 0;  // refused by an AI whose mask bytes 1 and 2 share a bit
};

class FieldAiFactorManager {
public:
    static constexpr std::int32_t kCapacity = 512;
    static constexpr std::int32_t kSearchMarked = 2, kSearchIdle = 4;

    FieldAiFactorManager();
    ~FieldAiFactorManager();
    FieldAiFactorManager(const FieldAiFactorManager&) = delete;
    FieldAiFactorManager& operator=(const FieldAiFactorManager&) = delete;

    // A fresh factor's id, 0 when all 512 are used (reported).
    std::uint32_t createFactor(std::int32_t kind, FieldAiFactorGenerator* generator, const Matrix44& matrix,
                               float radius, std::int32_t target, std::uint16_t value16, std::int32_t valueA,
                               std::int32_t valueB, std::uint32_t flags);
    // False for a stale or out-of-range id.
    bool releaseFactor(std::uint32_t id);
    // Null for a stale or out-of-range id.
    FieldAiFactor* getFactor(std::uint32_t id);
    FieldAiFactor* findByKey(const FixedName& key);
    // The first factor of the search (flag 2 marked, 4 idle, else free) within radius of the
    // position; null when none. The marked search keeps 12 units away, the idle one 20.
    FieldAiFactor* findNear(const Vector& position, float radius, std::int32_t flags);
    std::int32_t activeCount() const;

    FieldAiFactorGenerator pointGenerator, playerGenerator, originGenerator, objectGenerator;
    std::int32_t playerParamInt = 1;
    float playerParamFloat = 10.0f;
    std::int64_t originParams[2] = {0, 0};
    std::int32_t originParamInt = 0;

private:
    FieldAiFactor factors_[kCapacity];
    std::uint16_t generations_[kCapacity];
    bool used_[kCapacity] = {};
    std::uint32_t random_ = 0x2545F491u;
};

}  // namespace vireo::field::ai
