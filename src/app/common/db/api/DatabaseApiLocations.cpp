/*
 * Flat functions over the party manager's location, area name, stored name and history state, plus
 * one selected history name kept outside the manager. The manager is looked up again on each call,
 * so before it exists reads give empty names, zeros or false and writes are dropped. Starting a
 * location is the one step that reads sheet data: the name's row supplies the texts, attribute and
 * position handed to the manager. A name with no row starts nothing and gets a debug check of the
 * player's position instead.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::db {
namespace {

// Used both to find the row and as the reader's sheet parameter; the two must name the same sheet,
// or the row's bytes are read with the wrong layout.
constexpr std::int32_t kSheetLocName = 120;
using Loc = SheetReader<ds::schema::kLocNameFields, kSheetLocName>;
using Named = DatabasePartyManager::StoredName;
constexpr std::uint32_t kRoleEither = 23;

// Held outside the party manager, so it can be set and read while there is no manager. It stays
// empty until the first set.
FixedName gSelectedHistoryName{};

DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}

// A null out skips the write and comes back as null, so a caller that dereferences the result must
// pass a real pointer.
FixedName* put(FixedName* out, const FixedName& value) {
    if (out != nullptr) *out = value;
    return out;
}

// With no manager the output is overwritten with the empty name, so a caller does not keep a stale
// one.
FixedName* getNamed(Named which, FixedName* out) {
    const DatabasePartyManager* m = manager();
    return put(out, m != nullptr ? m->getNamed(which) : FixedName{});
}

// A null name leaves the stored one as it is; to clear an entry, pass a pointer to an empty name.
void setNamed(Named which, const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setNamed(which, *name);
}

// Posting flags are switched off once the menu's posting bit (flag table 2, bit 11) is set.
bool postingChecksOff() {
    const DatabaseMenu* menu = DatabaseMenu::instance();
    // With no menu yet the flag counts as unset, so the checks stay on.
    return menu != nullptr && ((menu->data().wordsB[9] >> 11) & 1u) != 0;
}

void checkPostingPosition(const FixedName& name) {
    // strncmp is non-zero when the prefix differs, so just the names starting with "ev_" go on,
    // "ev_comn_015" excepted.
    if (postingChecksOff() || std::strncmp(name.chars, "ev_", 3) != 0 || name == FixedName::fromText("ev_comn_015"))
        return;
    Matrix44 player;
    if (!readFieldPlayerMatrix(&player)) return;
    const Vector& t = player.row[3];
    // Compares the squared distance from the origin, which saves a square root: the limit is a
    // radius of about 0.32. A player at (0.3, 0, 0) gives 0.09 and is reported, one at (0.4, 0, 0)
    // gives 0.16 and is not.
    if (t.x * t.x + t.y * t.y + t.z * t.z < 0.1f)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleEither, "投稿座標が原点です<%.16s>", name.chars);
}

}  // namespace

// An empty or unknown name does not end the running location; the manager is told nothing and its
// state stays.
void beginLocation(const FixedName* name) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || name == nullptr || name->isEmpty()) return;
    const std::uint8_t* row = findResidentRow(kSheetLocName, *name);
    if (row == nullptr) {
        checkPostingPosition(*name);
        return;
    }
    // Columns are found by field name, so the code does not depend on their order in the field
    // list. The area attribute is cut to one byte.
    m->beginLocation(*name, Loc::name(row, fieldIndex(ds::schema::kLocNameFields, "sLocationSimpleName")),
                     Loc::name(row, fieldIndex(ds::schema::kLocNameFields, "sLocationDetailName")),
                     std::uint8_t(Loc::u(row, fieldIndex(ds::schema::kLocNameFields, "u8AreaAttr"))),
                     Loc::f(row, fieldIndex(ds::schema::kLocNameFields, "fX")),
                     Loc::f(row, fieldIndex(ds::schema::kLocNameFields, "fY")));
}

void endLocation(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->endLocation(*name);
}

bool isLocationActive() {
    const DatabasePartyManager* m = manager();
    // A location counts as active exactly while its id is non-empty; the save kind choice rests on
    // the same test.
    return m != nullptr && !m->getLocationId().isEmpty();
}

std::int32_t getLocationKind() {
    const DatabasePartyManager* m = manager();
    // Zero is also the answer when there is no manager, so use isLocationActive to tell whether a
    // location is running.
    return m != nullptr ? m->getLocationKind() : 0;
}

void getLocationPosition(float out[4]) {
    // The caller's array needs room for four floats, as all four are written even without a
    // manager.
    if (out == nullptr) return;
    const DatabasePartyManager* m = manager();
    for (std::int32_t i = 0; i < 4; ++i) out[i] = m != nullptr ? m->getLocationPosition()[i] : 0.0f;
}

// A and B are the manager's area name slots 0 and 1, here and in the setters below.
FixedName* getAreaNameA(FixedName* out) {
    const DatabasePartyManager* m = manager();
    return put(out, m != nullptr ? m->getAreaName(0) : FixedName{});
}

FixedName* getAreaNameB(FixedName* out) {
    const DatabasePartyManager* m = manager();
    return put(out, m != nullptr ? m->getAreaName(1) : FixedName{});
}

void setAreaNameDefaultA(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setAreaNameDefault(0, *name);
}

void setAreaNameDefaultB(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setAreaNameDefault(1, *name);
}

void setAreaNameOverrideA(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setAreaNameOverride(0, *name);
}

void setStoredNameC(const FixedName* name) {
    setNamed(Named::kC, name);
}

void setZoneCharaSetName(const FixedName* name) {
    setNamed(Named::kZoneCharaSet, name);
}

void setStoredNameD(const FixedName* name) {
    setNamed(Named::kD, name);
}

FixedName* getStoredNameD(FixedName* out) {
    return getNamed(Named::kD, out);
}

void setStoredNameE(const FixedName* name) {
    setNamed(Named::kE, name);
}

FixedName* getStoredNameE(FixedName* out) {
    return getNamed(Named::kE, out);
}

void setCharaSetName(const FixedName* name) {
    setNamed(Named::kCharaSet, name);
}

FixedName* getCharaSetName(FixedName* out) {
    return getNamed(Named::kCharaSet, out);
}

void setLastSelectedHistoryId(const FixedName* id) {
    // Written through a manager method of its own, not through setNamed, although the getter reads
    // it back as the ordinary kLastHistoryId entry. The chaos id below works the same way.
    if (DatabasePartyManager* m = manager(); m != nullptr && id != nullptr) m->setLastSelectedHistoryId(*id);
}

FixedName* getLastSelectedHistoryId(FixedName* out) {
    return getNamed(Named::kLastHistoryId, out);
}

void setLastSelectedChaosHistoryId(const FixedName* id) {
    if (DatabasePartyManager* m = manager(); m != nullptr && id != nullptr) m->setLastSelectedChaosHistoryId(*id);
}

FixedName* getLastSelectedChaosHistoryId(FixedName* out) {
    return getNamed(Named::kLastChaosHistoryId, out);
}

void setHistoryName1(FixedName name) {
    setNamed(Named::kHistory1, &name);
}

FixedName getHistoryName1() {
    FixedName out{};
    // getNamed returns the pointer it was given, and that is a local here, so the dereference is
    // valid even with no manager.
    return *getNamed(Named::kHistory1, &out);
}

void setHistoryName2(FixedName name) {
    setNamed(Named::kHistory2, &name);
}

FixedName getHistoryName2() {
    FixedName out{};
    return *getNamed(Named::kHistory2, &out);
}

void setHistoryPlacement(Varn::Kiva::Engine::Math::Matrix44 placement) {
    // Keeps just the direction row and the position row; rows 0 and 1 are dropped and rebuilt by
    // getHistoryPlacement.
    if (DatabasePartyManager* m = manager()) m->setSavedTransform(placement.row[2], placement.row[3]);
}

Varn::Kiva::Engine::Math::Matrix44 getHistoryPlacement() {
    using Varn::Kiva::Engine::Math::Vector;
    const DatabasePartyManager* m = manager();
    const Vector d = m != nullptr ? m->getSavedDirection() : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    const Vector p = m != nullptr ? m->getSavedPosition() : Vector{0.0f, 0.0f, 0.0f, 0.0f};
    Varn::Kiva::Engine::Math::Matrix44 out;
    // The side axis is the cross product of up (0, 1, 0) and the direction: (0, 0, 1) gives (1, 0,
    // 0), and (1, 0, 0) gives (0, 0, -1). Since up is fixed, any roll in the saved matrix is lost,
    // and the axes are orthonormal only for a level direction of length one.
    out.row[0] = Vector{d.z, 0.0f, -d.x, 0.0f};
    out.row[1] = Vector{0.0f, 1.0f, 0.0f, 0.0f};
    out.row[2] = d;
    out.row[3] = p;
    return out;
}

void clearStoredBlock() {
    if (DatabasePartyManager* m = manager()) m->clearStoredBlock();
}

void setSelectedHistoryName(const FixedName* name) {
    if (name != nullptr) gSelectedHistoryName = *name;
}

FixedName* getSelectedHistoryName(FixedName* out) {
    return put(out, gSelectedHistoryName);
}

void setHistoryNamePair(const FixedName* first, const FixedName* second) {
    // Each half is tested on its own, so a null leaves that half unchanged while the other is
    // still stored.
    setNamed(Named::kPairFirst, first);
    setNamed(Named::kPairSecond, second);
}

void getHistoryNamePair(FixedName* first, FixedName* second) {
    getNamed(Named::kPairFirst, first);
    getNamed(Named::kPairSecond, second);
}

FixedName* getCurrentHistoryName(FixedName* out) {
    const DatabasePartyManager* m = manager();
    return put(out, m != nullptr ? m->getCurrentHistoryName() : FixedName{});
}

FixedName* getCurrentHistoryNameCopy(FixedName* out) {
    if (out == nullptr) return out;
    FixedName name{};
    getCurrentHistoryName(&name);
    *out = FixedName{};
    // The output is cleared first and just the characters before the terminator are copied, so the
    // bytes of chars after the name are zero whatever the source held there.
    std::memcpy(out->chars, name.chars, strnlen(name.chars, FixedName::kMaxLength));
    return out;
}

}  // namespace vireo::db
