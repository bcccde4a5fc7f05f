// The marker family's sizes and flags words by kind.
#include "app/common/scene/layout/VireoLayoutInstanceObject.h"

#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutBaseObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo::scene::Layout {

namespace {
constexpr std::uint32_t kRoleData = 18;
// One row per marker kind: the bytes of its instance info and base record, and where the flags
// word sits in the info.
struct MarkerKindFacts {
    std::int32_t kind;
    std::uint32_t infoSize, baseSize;
    std::int32_t flagsOffset;  // -1: none
};
// Kinds 11 and 12 have no row, so a row's position does not give its kind and rows are found by
// searching. Each flags offset must also be a word that set-up turns to native order; for kind 3
// prepareNpcEntryInfo does that for the word at 72.
constexpr MarkerKindFacts kMarkerKinds[] = {
    {0, 112, 120, 48}, {1, 236, 188, 172}, {2, 80, 76, 68},  {3, 192, 132, 72}, {4, 32, 4, -1},
    {5, 96, 68, 32},   {6, 96, 72, 32},    {7, 40, 12, 32},  {8, 96, 68, 32},   {9, 104, 72, 32},
    {10, 116, 68, 32}, {13, 100, 100, -1}, {14, 48, 48, -1}, {15, 52, 52, -1},
};

// The info words each kind converts at set-up (floats included).
std::vector<std::uint32_t> markerInfoWords(std::int32_t kind) {
    switch (kind) {
        case 0: return {48};
        case 1: return {68, 72, 172, 208, 216};
        case 2: return {64, 68, 72};
        case 4: return {64};
        case 5:
        case 6:
        case 7:
        case 8:
        case 10: return {32};
        case 9: return {32, 36, 40};
        case 13: return {20, 24, 28, 32, 36, 40, 44, 48};
        case 14: return {20, 24, 28};
        // Kind 3 lands here because prepareNpcEntryInfo converts its words.
        default: return {};
    }
}

const MarkerKindFacts* markerKind(std::int32_t kind) {
    for (const MarkerKindFacts& f : kMarkerKinds)
        if (f.kind == kind) return &f;
    return nullptr;
}
}  // namespace

PositionMarkerInstanceObjectBase::PositionMarkerInstanceObjectBase(EngineInstance* instance, std::int32_t kind,
                                                                   GameRecord info)
    : VireoLayoutInstanceObject(instance, kind), info_(info) {}

std::uint32_t PositionMarkerInstanceObjectBase::markerInfoSize() const {
    const MarkerKindFacts* f = markerKind(getBaseObjectParamKind());
    // A kind without a row answers 32 here and 4 in markerBaseSize, so callers get a size and not
    // a failure.
    return f ? f->infoSize : 32;
}

std::uint32_t PositionMarkerInstanceObjectBase::markerBaseSize() const {
    const MarkerKindFacts* f = markerKind(getBaseObjectParamKind());
    return f ? f->baseSize : 4;
}

// Points into the layout data itself, so the pointer lasts no longer than that block. The record's
// state is not tested: before set-up the word is still in stored order.
const std::uint32_t* PositionMarkerInstanceObjectBase::markerInfoFlags() const {
    const MarkerKindFacts* f = markerKind(getBaseObjectParamKind());
    if (!f || f->flagsOffset < 0 || !info_.present()) return nullptr;
    const auto at = static_cast<std::size_t>(f->flagsOffset);
    // The whole word must fit: for kind 1 the flags at 172 need a record of at least 176 bytes.
    if (info_.size < at + 4) return nullptr;
    return reinterpret_cast<const std::uint32_t*>(info_.data + at);
}

bool positionMarkerKindSizes(std::int32_t kind, std::uint32_t* infoSize, std::uint32_t* baseSize) {
    const MarkerKindFacts* f = markerKind(kind);
    if (!f) return false;
    *infoSize = f->infoSize;
    *baseSize = f->baseSize;
    return true;
}

bool PositionMarkerInstanceObjectBase::prepareKindInfo() {
    if (!info_.present()) return false;
    // A kind without words is marked converted all the same: its readers read it as stored.
    const std::vector<std::uint32_t> words = markerInfoWords(getBaseObjectParamKind());
    return convertInfoWords(info_, words.data(), words.size());
}

// Gate for the info readers below: a record that is absent, not yet converted or refused gives
// them zero, an empty name or their own default, never bytes in stored order.
bool PositionMarkerInstanceObjectBase::infoReady() const {
    return info_.present() && recordState(info_.data) == RecordState::Converted;
}

std::uint32_t PositionMarkerInstanceObjectBase::infoWord(std::size_t offset) const {
    return infoReady() ? readWord(info_, offset) : 0;
}

FixedName PositionMarkerInstanceObjectBase::infoName(std::size_t offset) const {
    return infoReady() ? readRecordName(info_, offset) : FixedName{};
}

// The four bytes are converted as one integer and only then viewed as a float. The copy moves bits
// without a numeric conversion, so 0x3F800000 gives 1.0.
float PositionMarkerInstanceObjectBase::infoFloat(std::size_t offset) const {
    const std::uint32_t bits = infoWord(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace {
// The marker's base record once its set-up converted it; absent otherwise.
GameRecord convertedBaseRecord(PositionMarkerInstanceObjectBase::EngineInstance* engine) {
    const GameRecord base = engine ? findGameParamRecord(engine->GetBaseObject()) : GameRecord{};
    return base.present() && recordState(base.data) == RecordState::Converted ? base : GameRecord{};
}
}  // namespace

std::uint32_t PositionMarkerInstanceObjectBase::baseWord(std::size_t offset) const {
    const GameRecord base = convertedBaseRecord(getLayoutInstance());
    return base.present() ? readWord(base, offset) : 0;
}

FixedName PositionMarkerInstanceObjectBase::baseName(std::size_t offset) const {
    const GameRecord base = convertedBaseRecord(getLayoutInstance());
    return base.present() ? readRecordName(base, offset) : FixedName{};
}

float PositionMarkerInstanceObjectBase::baseFloat(std::size_t offset) const {
    const std::uint32_t bits = baseWord(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Brings the yaw in degrees into -180 to 180, then builds a rotation about Y with the position in
// the last row. One turn added or removed is enough up to 540 either way: 270 becomes -90.
void makeYawFormMatrix(float degrees, const float position[3], ::Varn::Kiva::Engine::Math::Matrix44* out) {
    float a = degrees;
    if (a > 180.0f) a -= 360.0f;
    else if (a < -180.0f) a += 360.0f;
    if (a < -180.0f || a > 180.0f) {
        // Far outside: folded through a 24-bit fixed-point turn.
        const auto fixed = static_cast<std::int64_t>((a + 180.0f) / 180.0f * 16777215.0f) & 0x1FFFFFF;
        // The mask keeps 25 bits, one turn of 360 degrees, and wraps negative values the same way.
        // An input of 600 is 240 after the first step, scales to about 39146835, is masked to
        // about 5592403 and comes back as about -120.
        a = static_cast<float>(fixed) * 180.0f / 16777215.0f - 180.0f;
    }
    out->makeRotationY(a * 3.14159265358979f / 180.0f);
    out->row[3] = ::Varn::Kiva::Engine::Math::Vector(position[0], position[1], position[2], 1.0f);
}

// Gives a placement, not extents: only yaw and translation go in, while the other rotation axes
// and the scale are left out. Without an engine instance the result is an unrotated matrix at the
// origin.
void PositionMarkerInstanceObjectBase::getBoundingBox(Matrix44* out) const {
    ::Varn::Kiva::Engine::Math::Vector r(0, 0, 0, 0), t(0, 0, 0, 1);
    if (EngineInstance* engine = getLayoutInstance()) {
        engine->GetLocalRotation(&r);
        engine->GetLocalTranslation(&t);
    }
    const float position[3] = {t.x, t.y, t.z};
    makeYawFormMatrix(r.y * 180.0f / 3.14159265358979f, position, out);
}

// Bit 2 of the word at 68 turns the answer off: 0x4 gives false, 0x3 gives true. A record that is
// not ready also gives true.
bool EnemyEntryMarkerInstanceObject::enemyEntryTestA() const {
    return !infoReady() || ((infoWord(68) >> 2) & 1u) == 0;
}

FixedName EnemyEntryMarkerInstanceObject::enemyEntryName(std::int32_t index) const {
    if (index < 0 || index > 3 || !infoReady()) return FixedName{};
    // Four names of 16 bytes fill 76 to 139; index 3 starts at 124.
    return readRecordName(instanceInfo(), 76 + 16 * static_cast<std::size_t>(index));
}

// Top byte of the word whose bit 2 enemyEntryTestA reads: 0x03000004 gives 3. The size test makes
// a short record answer 0xFF, where infoWord alone would give 0.
std::uint8_t EnemyEntryMarkerInstanceObject::entryMarkerByte() const {
    return infoReady() && instanceInfo().size >= 72 ? static_cast<std::uint8_t>(infoWord(68) >> 24) : 0xFF;
}

std::uint32_t EnemyEntryMarkerInstanceObject::getEnemyValueA() const {
    return infoReady() ? readWord(instanceInfo(), 212) : 0;
}

// This info may be a tagged block that has to be rebuilt in the 192-byte form, and the readers
// below rely on that form's offsets.
bool NpcEntryMarkerInstanceObject::prepareNpcEntry() {
    return prepareNpcEntryInfo(instanceInfo());
}

FixedName NpcEntryMarkerInstanceObject::getNpcName(std::int32_t index) const {
    if (index < 0 || index > 2 || !infoReady()) return FixedName{};
    // Three names fill 128 to 175, directly before the values at 176, 180 and 184 that getNpcValue
    // reads.
    return readRecordName(instanceInfo(), 128 + 16 * static_cast<std::size_t>(index));
}

std::int32_t NpcEntryMarkerInstanceObject::getNpcValue(std::int32_t index) const {
    if (index < 0 || index > 2) return 0;
    return static_cast<std::int32_t>(infoWord(176 + 4 * static_cast<std::size_t>(index)));
}

FixedName NpcEntryMarkerInstanceObject::npcEntryCode() const {
    FixedName name{};
    if (!infoReady() || instanceInfo().size < kNpcEntryInfoSize || instanceInfo().data[188] == 0) return name;
    std::memcpy(name.chars, instanceInfo().data + 188, 4);
    return name;
}

void InterestMarkerInstanceObject::onInfoPrepared() {
    // Cleared first, so that a repeated preparation cannot keep the index of an earlier lookup.
    interestIndex = -1;
    const FixedName name = infoName(68);
    if (name.isEmpty()) return;
    const SceneDataSheet* sheet = getCurrentDataSheet();
    const ds::Datasheet* table = sheet != nullptr ? sheet->getTable(SceneDataSheet::kTableInterestDef) : nullptr;
    const std::uint8_t* record = table != nullptr ? table->findRecord(name, true) : nullptr;
    // Word 1 fills bytes 4 to 7, so a table with records under 8 bytes counts as no match. The low
    // half is the index: 0x00050012 gives 18.
    if (record != nullptr && table->body().recordSize() >= 8) {
        interestIndex = static_cast<std::int32_t>(ds::readRecordWord(record, 1) & 0xFFFFu);
        return;
    }
    // Also reached when the data sheet or its table is absent, not just for an unknown name. An
    // empty name has already returned without a report.
    const FixedName id = infoName(0);
    reportDebugError(nullptr, "src/app/common/scene/layout/PositionMarkerInstanceObject", __LINE__, kRoleData,
                     "興味ポイント<DatasheetElementNpcInterestDef>にせってされていません　<%s - %s>", id.c_str(),
                     name.c_str());
}

// On false the output is left unwritten, so the caller must give it a value beforehand.
bool FieldRouteMarkerInstanceObject::routeByte(std::uint8_t* out) const {
    EngineInstance* engine = getLayoutInstance();
    const GameRecord base = engine ? findGameParamRecord(engine->GetBaseObject()) : GameRecord{};
    if (!base.present() || base.size < 8 || recordState(base.data) != RecordState::Converted) return false;
    *out = static_cast<std::uint8_t>(readWord(base, 4) & 0xFF);
    return true;
}

std::int32_t FieldRouteMarkerInstanceObject::routeKind() const {
    std::uint8_t kind = 0;
    return getRouteByte(&kind) ? kind : -1;
}

bool FieldRouteMarkerInstanceObject::showsRoute() const {
    const std::int32_t kind = routeKind();
    // The lower bound matters: routeKind answers -1 when there is no byte to read, and that must
    // not count as a shown route.
    return kind >= 0 && kind <= 2;
}

}  // namespace vireo::scene::Layout
