/*
 * Gathers small helpers for scene code: bit and sorted-array searches, matrices built from
 * degrees, grid arithmetic and queries on layout instances. Variants hand over to one worker, so
 * the bit searches differ only in their sizes and limits, and the matrix builders all end in
 * makeMatrixFromEuler. Two process-wide atomics, the grid half cell and the player state source,
 * are set through their setters and read at each use. The instance queries check the parameter
 * kind or the dynamic type before they read fields, so a null instance yields false or 0.
 */
#include <app/common/scene/datasheet/SceneDataSheetUtil.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::scene {
namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
// Zero means that no grid is set; gridSnapRemainder then hands back its input.
std::atomic<float> gHalfCell{0.0f};

// The first non-zero word decides: if its lowest set bit is past the limit, all later bits are
// too. The zero test must stay ahead of __builtin_ctz, which is undefined for 0. The index is left
// untouched when nothing is found.
bool firstBit(const std::uint32_t* words, std::int32_t count, std::int32_t below, std::int32_t* index) {
    for (std::int32_t w = 0; w < count; ++w) {
        if (words[w] == 0) continue;
        const std::int32_t bit = w * 32 + __builtin_ctz(words[w]);
        // Bits at or above the limit are not part of the mask.
        if (bit >= below) return false;
        if (index != nullptr) *index = bit;
        return true;
    }
    return false;
}

// fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough: 270
// becomes -90 and 540 becomes 180. Both 180 and -180 are left as they are.
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}
}  // namespace

// Holds 64 entries and returns null once full, so check the result before writing through it.
TripleList::Entry* TripleList::push(float a, float b, std::int32_t c) {
    if (count > 63) return nullptr;
    entries[count] = Entry{a, b, c};
    return &entries[count++];
}

void clearFourWords(void* value) {
    std::memset(value, 0, 16);
}

bool findFirstBit128(const std::uint32_t words[4], std::int32_t* index) {
    return firstBit(words, 4, 127, index);
}

// Only the low 16 bits of the second word count: {0, 0x8000} finds bit 47, while {0, 0x10000}
// would be bit 48 and finds nothing.
bool findFirstBit48(const std::uint32_t words[2], std::int32_t* index) {
    return firstBit(words, 2, 48, index);
}

// Needs elements sorted by the same compare. Gives the first position whose element isn't below
// the key, which is the first of several equal ones, or count if all are below.
std::int32_t lowerBound(void* const* elements, std::int32_t count, const void* key, PointerCompare compare) {
    std::int32_t low = 0, high = count;
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (compare(elements[middle], key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::int32_t findExact(void* const* elements, std::int32_t count, const void* key, PointerCompare compare) {
    const std::int32_t at = lowerBound(elements, count, key, compare);
    // The range test must come first, because lowerBound can return count, one past the last
    // element.
    return at < count && compare(elements[at], key) == 0 ? at : -1;
}

// The rows are the rotated axes with no scale, and row 3 is the position. With y = 90 alone, row 0
// is (0, 0, -1) and row 2 is (1, 0, 0), apart from rounding.
void makeMatrixFromEuler(Math::Matrix44& out, const Math::Vector& position, const Math::Vector& degrees) {
    constexpr float kRadians = 3.14159265358979f / 180.0f;
    const float x = wrapDegrees(degrees.x) * kRadians, y = wrapDegrees(degrees.y) * kRadians,
                z = wrapDegrees(degrees.z) * kRadians;
    const float cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                sz = std::sin(z);
    // Row vectors: X applies first, then Y, then Z (M = Rx Ry Rz).
    out.row[0] = Math::Vector(cy * cz, cy * sz, -sy, 0.0f);
    out.row[1] = Math::Vector(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f);
    out.row[2] = Math::Vector(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f);
    out.row[3] = Math::Vector(position.x, position.y, position.z, 1.0f);
}

void makeMatrixFromYaw(Math::Matrix44& out, const Math::Vector& position, float yawDegrees) {
    makeMatrixFromEuler(out, position, Math::Vector(0.0f, yawDegrees, 0.0f, 0.0f));
}

Math::Vector floorVector(const Math::Vector& v) {
    return Math::Vector(std::floor(v.x), std::floor(v.y), std::floor(v.z), std::floor(v.w));
}

// Differs from floorVector below zero: -1.5 becomes -1 here and -2 there.
Math::Vector truncateVector(const Math::Vector& v) {
    return Math::Vector(std::trunc(v.x), std::trunc(v.y), std::trunc(v.z), std::trunc(v.w));
}

void setGridHalfCell(float h) {
    gHalfCell.store(h);
}

float gridHalfCell() {
    return gHalfCell.load();
}

// Signed distance to the nearest multiple of the cell, which is twice the stored half. With a half
// cell of 2, 7 gives -1 (nearest 8) and 5 gives 1 (nearest 4). std::round sends ties away from
// zero, so 6 gives -2 and -6 gives 2.
Math::Vector gridSnapRemainder(const Math::Vector& p) {
    const float cell = 2.0f * gHalfCell.load();
    // Keeps the division below from running with a zero cell.
    if (cell == 0.0f) return p;
    auto rest = [cell](float v) { return v - std::round(v / cell) * cell; };
    return Math::Vector(rest(p.x), rest(p.y), rest(p.z), rest(p.w));
}

void makeGridSnapMatrix(Math::Matrix44& out, const Math::Vector& position) {
    makeMatrixFromEuler(out, position, gridSnapRemainder(position));
}

// Kind 1 gives the area stored in its enemy marker, and kind 3 gets the fixed values at the end.
// Any other kind returns false.
bool getInstanceAiArea(const Layout::VireoLayoutInstanceObject* instance, FixedName* name, std::int32_t* a,
                       std::int32_t* b) {
    if (name != nullptr) FixedName::clear(*name);
    if (a != nullptr) *a = 0;
    if (instance == nullptr) return false;
    if (instance->getBaseObjectParamKind() == 1) {
        const auto* enemy = dynamic_cast<const Layout::EnemyEntryMarkerInstanceObject*>(instance);
        if (enemy == nullptr) return false;
        if (name != nullptr) *name = enemy->aiAreaName;
        if (a != nullptr) *a = enemy->aiAreaWords[0];
        if (b != nullptr) *b = enemy->aiAreaWords[1];
        return true;
    }
    if (instance->getBaseObjectParamKind() != 3) return false;
    if (name != nullptr) *name = FixedName::fromText("AIcomG_AreaRdm");
    if (a != nullptr) *a = 0xfffffff;
    if (b != nullptr) *b = 15;
    return true;
}

// A null instance falls through both casts, since dynamic_cast of null is null, and gives 0.
std::int32_t entryMarkerFlagBit(const Layout::VireoLayoutInstanceObject* instance) {
    if (const auto* enemy = dynamic_cast<const Layout::EnemyEntryMarkerInstanceObject*>(instance))
        return (enemy->paramFlags & Layout::EnemyEntryMarkerInstanceObject::kEntryFlag) != 0 ? 256 : 0;
    if (const auto* npc = dynamic_cast<const Layout::NpcEntryMarkerInstanceObject*>(instance))
        return (npc->paramFlags & Layout::NpcEntryMarkerInstanceObject::kEntryFlag) != 0 ? 256 : 0;
    return 0;
}

namespace {
// Kinds 0 to 3 pass. Null is turned into -1 and fails, so callers can read the instance's fields
// once this returns true.
bool hasParamRecord(const Layout::VireoLayoutInstanceObject* instance) {
    const std::int32_t kind = instance != nullptr ? instance->getBaseObjectParamKind() : -1;
    return kind >= 0 && kind <= 3;
}
std::atomic<PlayerControllerStateSource> gPlayerState{nullptr};
}  // namespace

bool getInstanceParamName(const Layout::VireoLayoutInstanceObject* instance, FixedName* out) {
    if (!hasParamRecord(instance)) return false;
    if (out != nullptr) *out = instance->paramName;
    return true;
}

bool getInstanceNameAndMatrix(const Layout::VireoLayoutInstanceObject* instance, Math::Matrix44* matrix,
                              FixedName* name) {
    if (!hasParamRecord(instance)) return false;
    if (name != nullptr) *name = instance->paramName;
    if (matrix != nullptr) *matrix = instance->worldMatrix;
    return true;
}

// Instances that fail the test return true and aren't counted. The match that brings count up to
// limit returns false: with a limit of 3, the third one. The count isn't reset here, so a reused
// visitor goes on from its old value.
bool CountingVisitor::accept(const Layout::VireoLayoutInstanceObject* instance) {
    if (test == nullptr || !test(instance)) return true;
    ++count;
    return count < limit;
}

void setPlayerControllerStateSource(PlayerControllerStateSource source) {
    gPlayerState.store(source);
}

// Inactive as long as no source is set. The pointer is loaded once, so the one tested is the one
// called.
bool DespairNpcHook::isActive() const {
    PlayerControllerStateSource source = gPlayerState.load();
    return source != nullptr && source() == kDespairState;
}

DespairNpcHook& DespairNpcHook::instance() {
    static DespairNpcHook hook;
    return hook;
}

}  // namespace vireo::scene
