// The AI factor pool: 512 placed points of interest that NPC AIs react to. A factor id is
// generation << 16 | slot (never 0); an id whose slot is 512 or more or whose generation is
// not the slot's current one names no factor, so ids kept past a release do nothing. Factors
// are found by their 16-byte key. Four fixed generators give a factor its matrix. Named
// factors are the map's AI points (the places NPCs walk to and stand at, in three families),
// the interest points NPCs look at and the NPCs' own factors (group conversations): each is
// found by its name, and only the points are found by the destination search. Not locked: the
// field update and the script natives use it in turn.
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
    // Interest points: their interest row (borrowed from the loaded sheet, null none) and the
    // NPC that registered them (null for the map's). NPC factors: the factor object and its
    // priority and time.
    const std::uint8_t* record = nullptr;
    const void* owner = nullptr;
    const void* object = nullptr;
    float priority = 0.0f;
    float time = 0.0f;
    bool named = false;  // a named AI point (removed with the map's points)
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
    // position (of the named AI points only with pointsOnly); null when none. The marked
    // search keeps 12 units away, the idle one 20.
    FieldAiFactor* findNear(const Vector& position, float radius, std::int32_t flags, bool pointsOnly = false);
    std::int32_t activeCount() const;

    // ---- Named factors ----
    // Kinds of the named factors (an NPC factor keeps the kind it is given).
    static constexpr std::int32_t kKindPoint = 0, kKindInterest = 1;
    // The families of AI points the destination search takes: free points (modes 0 and 1; the
    // finder holds the point), standing points (mode 2: a place to stop near, at least 12 away,
    // held by nobody) and idle points (mode 4: at least 20 away; the finder holds the point).
    enum class PointFamily : std::int32_t { kFree, kStanding, kIdle };
    // A named AI point of the family at the matrix (the point generator's); its id, 0 when the
    // name is registered already or the pool is full (reported).
    std::uint32_t addPoint(const FixedName& name, const Matrix44& matrix, PointFamily family);
    // An interest point under a name with its row and its owner; nothing (0) when the name is
    // registered already. Interest points stand at the matrix given (identity when the row
    // places them nowhere) and are never a destination.
    std::uint32_t addInterestPoint(const FixedName& name, const std::uint8_t* record, const void* owner,
                                   const Matrix44& matrix);
    // The map's interest point of that name, with its row, owned by nobody.
    std::uint32_t addMapInterestPoint(const FixedName& name, const std::uint8_t* record, const Matrix44& matrix);
    // Removes the interest point of that name; false (nothing) when none is registered.
    bool removeInterestPoint(const FixedName& name);
    // An NPC's factor object (a group conversation: priority 100.0, target -1, kind 10, time 0)
    // under its owner; never a destination. Its id, 0 when the pool is full.
    std::uint32_t addFactor(const void* owner, const void* factor, const Matrix44& matrix, float priority,
                            std::int32_t target, std::int32_t kind, float time);
    // The factor registered for that factor object; null when none.
    FieldAiFactor* findByObject(const void* factor);

    // A free AI point within radius of the position, by the mode: 2 a standing point (not
    // held; its matrix turned half about its vertical axis, to face where it looks from), 4 an
    // idle point, any other a free point; the idle and free points found are held (reserved)
    // until released. Its name and matrix; false, outputs untouched, when none. Only the
    // named AI points are destinations; anyFactor (the scripts' near search) takes any factor
    // the search mode admits, the scripts' own point factors and the player's among them.
    bool findDestinationPoint(const Vector& position, float radius, std::int32_t mode, FixedName* name,
                              Matrix44* matrix, bool anyFactor = false);
    // A named point held for an owner (flag: the bind's extra bit); false when no point has the
    // name or it is held already.
    bool claimPoint(const FixedName& name, std::intptr_t owner, bool flag);
    // The named point free again for every search; false when no point has the name.
    bool releasePoint(const FixedName& name);
    // The named point taken by the scene object of the handle that stands at it (wait: it
    // keeps it 30 more); false when no point has the name.
    bool occupyPoint(const FixedName& name, std::intptr_t handle, bool wait);
    bool pointExists(const FixedName& name);
    // Every named AI point removed (the map that placed them is gone); the count removed.
    std::int32_t removePoints();

    FieldAiFactorGenerator pointGenerator, playerGenerator, originGenerator, objectGenerator;
    std::int32_t playerParamInt = 1;
    float playerParamFloat = 10.0f;
    std::int64_t originParams[2] = {0, 0};
    std::int32_t originParamInt = 0;

private:
    FieldAiFactor* findNamed(const FixedName& name, std::int32_t kind);
    std::uint32_t addNamed(const FixedName& name, std::int32_t kind, const Matrix44& matrix, std::uint32_t flags);

    FieldAiFactor factors_[kCapacity];
    std::uint16_t generations_[kCapacity];
    bool used_[kCapacity] = {};
    std::uint32_t random_ = 0x2545F491u;
};

}  // namespace vireo::field::ai
