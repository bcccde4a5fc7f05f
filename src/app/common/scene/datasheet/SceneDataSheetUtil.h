// Small helpers of the scene data sheet: counters and short fixed lists, occupancy-mask bit
// searches, sorted-array searches, matrix builders from angles, vector rounding and the
// field's grid snap. Plain functions; any thread unless the data they touch says otherwise.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

namespace Layout {
class VireoLayoutInstanceObject;
}

struct LimitedCounter {
    std::int32_t limit = 0;
    std::int32_t second = 0;
    std::int32_t count = 0;
    void init(std::int32_t newLimit) {
        limit = newLimit;
        count = 0;
    }
    bool isOver() const { return limit < count; }
    std::int32_t getCount() const { return count; }
    void setCount(std::int32_t value) { count = value; }
    void setSecond(std::int32_t value) { second = value; }
};

// Up to eight integers; a ninth push is ignored.
struct EightEntryList {
    std::int32_t count = 0;
    std::int32_t values[8] = {};
    void push(std::int32_t value) {
        if (count < 8) values[count++] = value;
    }
};

// Up to 64 triples; push answers the new entry, null when full.
struct TripleList {
    struct Entry {
        float a, b;
        std::int32_t c;
    };
    std::int32_t count = 0;
    Entry entries[64] = {};
    Entry* push(float a, float b, std::int32_t c);
    // Entry i when i < count, else null.
    Entry* get(std::int32_t i) { return i >= 0 && i < count ? &entries[i] : nullptr; }
};

void clearFourWords(void* value);
// The first set bit of four words below 127 / of two words below 48 into *index.
bool findFirstBit128(const std::uint32_t words[4], std::int32_t* index);
bool findFirstBit48(const std::uint32_t words[2], std::int32_t* index);

// Sorted pointer arrays, compare(element, key) < 0 when the element sorts first.
using PointerCompare = std::int32_t (*)(const void* element, const void* key);
// The first index whose element does not sort before key (count when none).
std::int32_t lowerBound(void* const* elements, std::int32_t count, const void* key, PointerCompare compare);
// The index of an element equal to key; -1 when none.
std::int32_t findExact(void* const* elements, std::int32_t count, const void* key, PointerCompare compare);

// Rotation X, then Y, then Z from degrees (each wrapped into -180..180), translation position.
void makeMatrixFromEuler(Varn::Kiva::Engine::Math::Matrix44& out, const Varn::Kiva::Engine::Math::Vector& position,
                         const Varn::Kiva::Engine::Math::Vector& degrees);
// A turn of yawDegrees about Y with translation position.
void makeMatrixFromYaw(Varn::Kiva::Engine::Math::Matrix44& out, const Varn::Kiva::Engine::Math::Vector& position,
                       float yawDegrees);
Varn::Kiva::Engine::Math::Vector floorVector(const Varn::Kiva::Engine::Math::Vector& v);
Varn::Kiva::Engine::Math::Vector truncateVector(const Varn::Kiva::Engine::Math::Vector& v);

// The field's half-cell size h of the grid snap (process-wide).
void setGridHalfCell(float h);
float gridHalfCell();
// What is left of position after rounding each component to the nearest multiple of 2h
// (halves away from zero); h 0 leaves position as it is.
Varn::Kiva::Engine::Math::Vector gridSnapRemainder(const Varn::Kiva::Engine::Math::Vector& position);
// The matrix whose Euler angles (degrees) are position's grid-snap remainder and whose
// translation is position.
void makeGridSnapMatrix(Varn::Kiva::Engine::Math::Matrix44& out, const Varn::Kiva::Engine::Math::Vector& position);

// The AI area of an instance, with name emptied and a = 0 first: an enemy entry marker of
// kind 1 gives its parameter's area name and two words; kind 3 "AIcomG_AreaRdm", 0xfffffff
// and 15; anything else false.
bool getInstanceAiArea(const Layout::VireoLayoutInstanceObject* instance, FixedName* name, std::int32_t* a,
                       std::int32_t* b);
// 256 when the entry marker's entry flag is set (an enemy marker's bit 4, an NPC marker's
// bit 1 of its parameter's flag word); 0 for every other instance and for null.
std::int32_t entryMarkerFlagBit(const Layout::VireoLayoutInstanceObject* instance);
// The parameter record's name of an instance of kinds 0..3; false (out untouched) otherwise.
bool getInstanceParamName(const Layout::VireoLayoutInstanceObject* instance, FixedName* out);
// Kinds 0..3: the parameter record's name and the world matrix; false for null or another kind.
bool getInstanceNameAndMatrix(const Layout::VireoLayoutInstanceObject* instance,
                              Varn::Kiva::Engine::Math::Matrix44* matrix, FixedName* name);

// Counts the instances that answer the kind test, up to a limit: accept answers false once
// the count has reached it (the instance that reached it is counted).
struct CountingVisitor {
    using KindTest = bool (*)(const Layout::VireoLayoutInstanceObject* instance);
    KindTest test = nullptr;
    std::int32_t limit = 0;
    std::int32_t count = 0;
    bool accept(const Layout::VireoLayoutInstanceObject* instance);
};

// The one mission-NPC hook of the map's mission NPCs: they speed up tenfold while the field
// player's controller is in state 302. The state comes from the hook the game installs over
// the field player (absent: no state, so never active).
class DespairNpcHook {
public:
    static constexpr std::int32_t kDespairState = 302;
    virtual ~DespairNpcHook() = default;
    float getSpeedScale() const { return isActive() ? 10.0f : 1.0f; }
    bool isActive() const;
    static DespairNpcHook& instance();
};
using PlayerControllerStateSource = std::int32_t (*)();  // -1: no player
void setPlayerControllerStateSource(PlayerControllerStateSource source);

}  // namespace vireo::scene
