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

// The AI area of an instance: kind 3 gives "AIcomG_AreaRdm", 0xfffffff and 15; other kinds
// need the entry markers' parameter records, which are not built yet: false (name empty, a 0).
bool getInstanceAiArea(const Layout::VireoLayoutInstanceObject* instance, FixedName* name, std::int32_t* a,
                       std::int32_t* b);

}  // namespace vireo::scene
