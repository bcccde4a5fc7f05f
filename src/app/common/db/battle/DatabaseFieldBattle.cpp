/*
 * Takes the game from a field encounter into a battle and back, as step machines that a caller
 * polls. The encounter record says where the party met its enemy, the set-up loads and places the
 * scene's entries, and the battle's end unlinks the characters and resets the set-up on the main
 * queue. Beside this stand two tables of chara spec replacements; changing one for a character on
 * the field runs through the field reload, which compares a snapshot of the party with its current
 * members. The engine is reached through the function pointers in gServices, where an unset
 * pointer skips its work or gives a default.
 */
#include <app/common/db/battle/DatabaseBattleLink.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_gf/FormatString.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace vireo::db {
namespace {
using D = SheetReader<ds::schema::kDlcFields, kSheetDlc>;
using Bt = SheetReader<ds::schema::kBtChspecFields, kSheetBattleCharaSpec>;
// Gives the index of a named column of the battle chara spec sheet, for the Bt reader. DI does the
// same for the DLC sheet and the D reader; an index from one schema means nothing in the other.
#define BT(name) fieldIndex(ds::schema::kBtChspecFields, name)
using Pt = SheetReader<ds::schema::kPartyFields, kSheetParty>;
constexpr std::uint32_t kRoleBattlePlanner = 19;
// The party sheet's own reports go to whichever planner keeps it.
constexpr std::uint32_t kRoleSomePlanner = 21;
// Copied whole by setFieldBattleServices. The pointers may be null, so a new call through this
// needs its own test, with an outcome that lets a waiting step go on.
FieldBattleServices gServices;
#define DI(name) fieldIndex(ds::schema::kDlcFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseFieldBattle";
constexpr std::uint32_t kRoleProgrammer = 22;

// The one instance, owned here from createInstance to destroyInstance. The queued callbacks read
// it when they run, which can be after it was destroyed, hence their null tests.
FieldBattleApi* gApi = nullptr;

// Runs in parallel with kDestinationField: index i of both names one source and destination pair
// of a DLC row, so the two lists must keep the same order and length.
constexpr std::size_t kSourceField[kReplacePairs] = {DI("s8SourceCharaSpec"), DI("s8SourceCharaSpec2"),
                                                      DI("s8SourceCharaSpec3"), DI("s8SourceCharaSpec4"),
                                                      DI("s8SourceCharaSpec5")};
constexpr std::size_t kDestinationField[kReplacePairs] = {
    DI("s8DestinationCharaSpec"), DI("s8DestinationCharaSpec2"), DI("s8DestinationCharaSpec3"),
    DI("s8DestinationCharaSpec4"), DI("s8DestinationCharaSpec5")};

// Table 0 is the one written to the save data; table 1 holds the temporary replacements that
// undoTemporaryReplacements takes back. Other numbers would index past tables_.
bool validTable(std::int32_t table) {
    return table == 0 || table == 1;
}

// The set-up's step, shared by the program; 0 again when a battle has ended.
std::int32_t gSetupState = 0;

// Counts as idle when no loader is connected; otherwise the steps that wait here, in the set-up
// and in the swap, would never advance.
bool loaderIdle() {
    return gServices.loaderIdle == nullptr || gServices.loaderIdle();
}

// The main-thread end of a battle: the battle map the set-up loaded is released.
DelegateQueue::Word finishBattleEnd(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    // Flag 1 is the useMap argument the set-up was given. Clearing it with the release keeps a
    // second run of this callback from releasing the map again.
    if (gApi != nullptr && gApi->getFlag(1) && gApi->getBattleSceneId() >= 0) {
        if (gServices.releaseBattleMap != nullptr) gServices.releaseBattleMap();
        gApi->setFlag(1, false);
    }
    // Runs whether or not a map was released: without it setupFieldBattle would stay at its last
    // step and report the next battle as ready at once.
    gSetupState = 0;
    return 0;
}

// Queued by step 5 of updateFieldReload. Step 6 waits for the mark, so the snapshot is taken after
// the main queue has got through the work posted before this.
DelegateQueue::Word markReloadReady(DelegateQueue::Word, DelegateQueue::Word, DelegateQueue::Word) {
    if (gApi != nullptr) gApi->setReloadReady();
    return 0;
}

DatabaseParty* currentParty() {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    return manager != nullptr ? manager->currentParty() : nullptr;
}

// The current field members' records (up to three); their number.
std::int32_t fieldMemberRecords(DatabasePartyMember** out) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = currentParty();
    // The buffer is wider than the three records handed back, since the party fills in handles for
    // as many field members as it has. A handle without a record is skipped, so out has no holes
    // and the result may be below the party's count.
    std::int32_t handles[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    const std::int32_t count = party != nullptr ? party->getFieldMembers(handles) : 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && n < 3; ++i)
        if (DatabasePartyMember* m = manager->getMember(handles[i])) out[n++] = m;
    return n;
}

FixedName equipmentName(std::int32_t id) {
    // A negative id is an empty slot and gives an empty name, as does an id without an entry.
    // Callers compare these names, so two empty slots count as equal.
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    const EquipmentEntry* e = equipment != nullptr && id >= 0 ? equipment->getEntry(id) : nullptr;
    return e != nullptr ? e->name : FixedName{};
}

// The leader's character name and its garb (member slot 5).
FixedName leaderName(FixedName* garb) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = currentParty();
    // Without a party the manager is not touched, as currentParty gives null when the manager is
    // missing. With no leader both the name and the garb come back empty, so a caller never sees
    // an old garb.
    const DatabasePartyMember* leader = party != nullptr ? manager->getMember(party->getLeader()) : nullptr;
    if (garb != nullptr) *garb = leader != nullptr ? equipmentName(leader->equipment[5]) : FixedName{};
    return leader != nullptr ? leader->name : FixedName{};
}

// The party's battle members (up to three); their number.
std::int32_t battleMembers(std::int32_t* out) {
    // The caller passes room for kPartyBattleMax handles, preset to -1. Nothing is written when
    // there is no party, so the count has to be checked before the handles are used.
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    return party != nullptr ? party->getBattleMembers(out) : 0;
}
}  // namespace

bool BattleSceneEntry::fromScene(const BattleSceneInfo& scene, std::int32_t i, BattleSceneEntry* out) {
    BattlePlacement p;
    // Tested before out is reset, so a failed read leaves the caller's entry as it was. Callers
    // skip that index and go on with the next.
    if (out == nullptr || !scene.getPlacement(&p, i)) return false;
    *out = BattleSceneEntry();
    out->kind = std::uint8_t(p.getKind());
    out->memberNumber = p.getPartySlot();
    out->fixedKind = std::uint8_t(p.getValue12());
    out->charaName = p.getRowName();
    out->battleSpec = p.getSpec();
    out->angle = p.getAngle();
    out->position = p.getPosition();
    out->firstFlag = p.isPlaced();
    out->secondPositive = p.getValue20() > 0;
    return true;
}

bool readFieldPlayerMatrix(Matrix44* out) {
    if (gServices.playerState == nullptr || out == nullptr) return false;
    // The service fills three outputs and the caller wants the first; the other two are dropped.
    // On false, out keeps its former value.
    Matrix44 second;
    float value = 0.0f;
    gServices.playerState(out, &second, &value);
    return true;
}

void setFieldBattleServices(const FieldBattleServices& services) {
    gServices = services;
}

FieldEncounterInfo::FieldEncounterInfo() {
    // The matrices need a usable value even when no service fills them: recordEncounter takes the
    // midpoint and the direction from their translation rows.
    playerMatrix.setIdentity();
    objectMatrix.setIdentity();
    playerMatrix2.setIdentity();
}

FieldTransfer::FieldTransfer() {
    // captureFieldMembers relies on these identities when there is no leader, where it just shifts
    // two of the matrices along x.
    for (Matrix44& m : matrices) m.setIdentity();
}

FieldBattleApi::FieldBattleApi() {
    resetBattleState();
}

void FieldBattleApi::createInstance() {
    // A second call keeps the existing instance. If the allocation fails gApi stays null, which is
    // why the free functions at the end test the instance before using it.
    if (gApi == nullptr) gApi = new (std::nothrow) FieldBattleApi();
}

FieldBattleApi* FieldBattleApi::instance() {
    return gApi;
}

void FieldBattleApi::destroyInstance() {
    delete gApi;
    gApi = nullptr;
}

FieldBattleApi::~FieldBattleApi() {
    // Another listener may have been set in the meantime, so the registration is taken back only
    // when it still points here. Left in place, it would point at a deleted object.
    if (ds::getCharaSpecReplaceListener() == this) ds::setCharaSpecReplaceListener(nullptr);
}

void FieldBattleApi::resetBattleState() {
    // Flag 12 starts set and the other flags clear. With it set, updateFieldReload hands the
    // captured character ids to the field; a swap clears it for as long as it runs.
    flags_ = 1u << 12;
    sceneId_ = -1;
    sceneValue_ = 0;
    thirdWord_ = 0;
    spaceMatrix_.setIdentity();
    std::fill(spaceExtents_, spaceExtents_ + 4, 0.0f);
    spaceKind_ = 0;
    effect_ = EncounterEffect();
    clearBattleList();
    encounter_ = FieldEncounterInfo();
    transfer_ = FieldTransfer();
    // Both go back together: the undo resumes at undoIndex_ in table 1, and a half-done undo must
    // not go on after the state has been reset.
    undoStep_ = 0;
    undoIndex_ = 0;
}

void FieldBattleApi::newGameReset() {
    // resetBattleState leaves the replacement tables alone, so they are cleared here. Registering
    // the listener here means that replacements take part in chara spec look-ups once this has
    // run, not from construction.
    resetBattleState();
    clearTable(0);
    clearTable(1);
    ds::setCharaSpecReplaceListener(this);
}

void FieldBattleApi::clearTable(std::int32_t table) {
    if (!validTable(table)) return;
    for (ReplaceEntry& e : tables_[table]) e = ReplaceEntry();
}

void FieldBattleApi::lookUpDlcRow(ReplaceEntry& e) const {
    // An entry needs both names to match a row. One with an empty side keeps a null dlcRow.
    if (e.from.isEmpty() || e.to.isEmpty()) return;
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDlc);
    if (sheet == nullptr) return;
    for (std::int32_t r = 0; r < sheet->body().getRowCount(); ++r) {
        const std::uint8_t* row = checkedRow(kSheetDlc, sheet, sheet->body().getRowData(r));
        if (row == nullptr) continue;
        for (std::int32_t i = 0; i < kReplacePairs; ++i) {
            // Source and destination must match in the same pair. With the pairs a to x and b to y
            // in one row, an entry from b to y matches at i = 1, while one from a to y matches
            // nothing.
            if (D::listName(row, kSourceField[i]) != e.from || D::listName(row, kDestinationField[i]) != e.to)
                continue;
            e.dlcRow = row;
            // All the pairs of the row are copied, not just the one that matched. In the example
            // above, replacing b by y also makes replaceResourceId turn a into x, so characters
            // sold together change together.
            for (std::int32_t k = 0; k < kReplacePairs; ++k) {
                e.sources[k] = D::listName(row, kSourceField[k]);
                e.destinations[k] = D::listName(row, kDestinationField[k]);
            }
            debugPrintf("found dlc ds\n");
            return;
        }
    }
}

void FieldBattleApi::addReplacement(const FixedName& from, const FixedName& to, std::int32_t table) {
    if (!validTable(table)) return;
    for (ReplaceEntry& e : tables_[table]) {
        // An empty from marks a free entry, and the first free one is taken. When the table is
        // full the request is dropped without a report. A second entry for the same from is not
        // looked for; setReplacement and replaceEntry clear the old one first.
        if (!e.from.isEmpty()) continue;
        e = ReplaceEntry();
        e.from = from;
        e.to = to;
        lookUpDlcRow(e);
        return;
    }
}

void FieldBattleApi::setReplacement(const FixedName& from, const FixedName& to, std::int32_t table) {
    if (!validTable(table)) return;
    // Clears each entry for this from before adding the new one, since getReplacement returns the
    // first match and an older entry could hide the new one. The cleared place is free again, so
    // this also works in a full table.
    for (ReplaceEntry& e : tables_[table])
        if (!e.from.isEmpty() && e.from == from) e = ReplaceEntry();
    addReplacement(from, to, table);
}

FixedName FieldBattleApi::getReplacement(const FixedName& from, std::int32_t table) const {
    if (!validTable(table) || from.isEmpty()) return FixedName{};
    for (const ReplaceEntry& e : tables_[table])
        if (e.from == from) return e.to;
    return FixedName{};
}

FixedName FieldBattleApi::getReplacementInEither(const FixedName& from) const {
    // Table 0 has precedence: a temporary replacement for the same name is used only when table 0
    // has none.
    const FixedName first = getReplacement(from, 0);
    return first.isEmpty() ? getReplacement(from, 1) : first;
}

bool FieldBattleApi::replaceResourceId(FixedName* id) {
    if (id == nullptr || id->isEmpty()) return false;
    for (const ReplaceEntry& e : tables_[0]) {
        // Table 0 replaces through the pairs of the DLC row. An entry whose row was not found is
        // passed over here, although getReplacement still reports it.
        if (e.dlcRow == nullptr) continue;
        for (std::int32_t i = 0; i < kReplacePairs; ++i) {
            if (e.sources[i].isEmpty() || e.sources[i] != *id) continue;
            *id = e.destinations[i];
            return true;
        }
    }
    // Table 1 is asked when table 0 had no match and compares the entry's own names, so temporary
    // replacements need no DLC row. The first match ends the search: the new id is not looked up
    // again, and chains such as a to b to c stop at b.
    for (const ReplaceEntry& e : tables_[1]) {
        if (e.from.isEmpty() || e.from != *id) continue;
        *id = e.to;
        return true;
    }
    return false;
}

void FieldBattleApi::setEncounter(const FieldEncounterInfo& record) {
    encounter_ = record;
    // Flag 10 mirrors the kinds 4 to 9 of the current record, as recordEncounter also sets it. A
    // new way of storing a record has to set it too, or the flag describes the previous encounter.
    setFlag(10, record.kind >= 4 && record.kind <= 9);
    encounter_.flags |= FieldEncounterInfo::kValid;
}

bool FieldBattleApi::sceneHasNoSpecialEntry(std::int32_t sceneId) {
    BattleSceneInfo scene;
    // A scene that can't be loaded, -1 included, counts as having no entry of kind 5.
    // recordEncounter relies on that when neither look-up found a scene.
    if (scene.load(sceneId, 0) < 0) return true;
    for (std::int32_t i = 0; i < scene.getTotalCount(); ++i) {
        BattleSceneEntry e;
        if (BattleSceneEntry::fromScene(scene, i, &e) && e.kind == 5) return false;
    }
    return true;
}

// Builds the record from the field object the player met: first the state and matrices, then the
// scene, then the values derived from both. The old record is dropped first, so a negative id
// leaves a blank one behind.
void FieldBattleApi::recordEncounter(std::int32_t objectId) {
    encounter_ = FieldEncounterInfo();
    if (objectId < 0) return;
    FieldEncounterInfo& r = encounter_;
    if (gServices.encounterState != nullptr) gServices.encounterState(&r.kind, &r.count);
    r.objectId = objectId;
    if (gServices.playerState != nullptr) gServices.playerState(&r.playerMatrix, &r.playerMatrix2, &r.value);
    std::int32_t symbolIndex = -1;
    FixedName group{};
    if (gServices.symbolObject != nullptr)
        gServices.symbolObject(objectId, &r.objectName, &group, &r.objectMatrix, &symbolIndex);
    FixedName linked{};
    bool throughTable = false;
    // The placement named by the object is asked first, then the encounter table by symbol index.
    // The outputs are reset between the two, so that a failed first look-up leaves nothing behind
    // in the record.
    if (gServices.findPlacementScene == nullptr ||
        !gServices.findPlacementScene(r.objectName, &r.sceneId, &r.subId, &linked)) {
        r.sceneId = -1;
        r.subId = 0;
        linked = FixedName{};
        if (symbolIndex >= 0 && symbolIndex <= 0xFFFF && gServices.findEncounterScene != nullptr &&
            gServices.findEncounterScene(symbolIndex, r.objectName, &r.sceneId, &r.subId, &linked)) {
            throughTable = true;
            if (r.sceneId < 0) r.sceneId = -1;
        }
    }
    if (gServices.backgroundName != nullptr) r.backgroundName = gServices.backgroundName();
    r.flags |= FieldEncounterInfo::kRecorded;
    // The bit is set when the service reports that it marked the symbol. releaseEncounter unmarks
    // by object id and doesn't look at this bit.
    if (gServices.markSymbol != nullptr && gServices.markSymbol(objectId)) r.flags |= 1u << 10;
    const bool noSpecial = sceneHasNoSpecialEntry(r.sceneId);
    // The kind 5 entry is kept when the field state is set and the encounter effect is strong;
    // otherwise kNoSpecialEntry is raised, as it is when the scene has no such entry. setupScene
    // reads this flag to decide flag 7.
    const bool keep = gServices.fieldStateSet != nullptr && gServices.fieldStateSet() && isEncounterEffectStrong();
    if (noSpecial || !keep)
        r.flags |= FieldEncounterInfo::kNoSpecialEntry;
    else
        r.flags &= ~FieldEncounterInfo::kNoSpecialEntry;
    const Vector& p = r.playerMatrix.row[3];
    const Vector& o = r.objectMatrix.row[3];
    // Halfway between player and symbol, raised by 1.2. With the player at (0, 0, 0) and the
    // symbol at (4, 0, 2) it is (2, 1.2, 1).
    r.midpoint = Vector((p.x + o.x) * 0.5f, (p.y + o.y) * 0.5f + 1.2f, (p.z + o.z) * 0.5f, 1.0f);
    const float dx = o.x - p.x, dy = o.y - p.y, dz = o.z - p.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Player and symbol on one spot have no direction between them.
    r.direction = length > 0.0f ? Vector(dx / length, dy / length, dz / length, 0.0f) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
    // A scene from the encounter table carries the linked name and the override name, and one from
    // the placement carries the group name. The unused names stay empty from the reset at the top.
    if (throughTable) {
        r.flags |= 1u << 7;
        r.overrideName = FixedName::fromText("sys_override_br");
        r.linkedName = linked;
    } else {
        r.groupName = group;
    }
    setFlag(10, r.kind >= 4 && r.kind <= 9);
    r.flags |= FieldEncounterInfo::kValid;
}

// For a battle started by scene number, without a symbol on the field. The player's matrix stands
// in for the object's, so the midpoint is the player's own place raised by 1.2. A negative scene
// keeps the earlier record.
void FieldBattleApi::recordPoppedScene(std::int32_t sceneId) {
    if (sceneId < 0) return;
    FieldEncounterInfo record;
    record.sceneId = sceneId;
    if (gServices.encounterState != nullptr) gServices.encounterState(&record.kind, &record.count);
    if (gServices.playerState != nullptr) gServices.playerState(&record.playerMatrix, &record.playerMatrix2, &record.value);
    record.objectMatrix = record.playerMatrix;
    record.midpoint = record.playerMatrix.row[3];
    record.midpoint.y += 1.2f;
    record.flags |= FieldEncounterInfo::kRecorded | (1u << 7);
    setEncounter(record);
}

void FieldBattleApi::releaseEncounter() {
    // Must come before the record is cleared, as the object id is lost with it. A record made by
    // scene number has no object, and the sign test leaves the service alone for it.
    if (gServices.unmarkSymbol != nullptr && encounter_.objectId >= 0) gServices.unmarkSymbol(encounter_.objectId);
    encounter_ = FieldEncounterInfo();
}

std::int32_t FieldBattleApi::addBattleChara(const BattleCharaEntry& entry) {
    // A character can be in the list once. A repeat returns 0 and leaves the first entry as it is,
    // so changed flags or a new kind in the second entry are not taken over.
    for (std::int32_t i = 0; i < battleCount_; ++i)
        if (battle_[i].charaId == entry.charaId) return 0;
    if (battleCount_ >= kBattleEntryMax) {
        // The list holds 19: a further character is refused like a repeated one.
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "battle entry %d refused: %d entries at most",
                         battleCount_ + 1, kBattleEntryMax);
        return 0;
    }
    battle_[battleCount_++] = entry;
    return 1;
}

void FieldBattleApi::clearBattleList() {
    for (BattleCharaEntry& e : battle_) e = BattleCharaEntry();
    battleCount_ = 0;
}

std::int32_t FieldBattleApi::getBattleList(BattleCharaEntry* out) const {
    // Copies battleCount_ entries, so out needs room for kBattleEntryMax. Passing null just asks
    // for the number.
    if (out != nullptr) std::copy(battle_, battle_ + battleCount_, out);
    return battleCount_;
}

void FieldBattleApi::setFlag(std::int32_t bit, bool on) {
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined in C++, so such
    // bits are ignored.
    if (bit < 0 || bit >= 32) return;
    flags_ = on ? (flags_ | 1u << bit) : (flags_ & ~(1u << bit));
}

void FieldBattleApi::selectEncounterEffect(std::int32_t type) {
    // Saved before the reset for the default case: an unknown type keeps the previous kind and
    // value, gets the text for that kind, and has its other fields at their defaults.
    const std::int32_t previousKind = effect_.kind;
    const std::int32_t previousValue = effect_.value;
    effect_ = EncounterEffect();
    const auto field = [](std::int32_t index) { return gServices.fieldInteger != nullptr ? gServices.fieldInteger(index) : 0; };
    const auto textOf = [](std::int32_t kind) {
        if (kind == 1) return FixedName::fromText("$abeg_eff_002");
        if (kind == 3 || kind == 4) return FixedName::fromText("$abeg_eff_003");
        return FixedName{};
    };
    switch (type) {
    case 0:
        effect_.kind = 1;
        // At difficulty 0 the effect is still of kind 1, but without a value or a text.
        if (getDifficulty() != 0) {
            effect_.value = field(68);
            effect_.text = textOf(1);
        }
        break;
    case 1: effect_.kind = 0; break;
    case 2:
    case 3:
    case 4:
        effect_.kind = 3;
        effect_.value = field(67);
        effect_.text = textOf(3);
        break;
    case 5:
    case 6:
        effect_.kind = 4;
        effect_.value = field(66);
        effect_.text = textOf(4);
        break;
    default:
        effect_.kind = previousKind;
        effect_.value = previousValue;
        effect_.text = textOf(previousKind);
        break;
    }
}

void FieldBattleApi::requestFieldBattle(std::int32_t argument, bool forced) {
    // Forcing sticks: a later request without it doesn't take it back, and the reload clears it
    // when it is done. Setting the step to 1 also starts a reload over that is already running.
    if (forced) forcedReload_ = true;
    reloadStep_ = 1;
    reloadArgument_ = argument;
}

bool FieldBattleApi::isBattleObjectIdle() const {
    // Without the service the battle's own idle state answers, so callers get an answer either
    // way.
    return gServices.battleObjectIdle != nullptr ? gServices.battleObjectIdle() : battleIsIdle();
}

void FieldBattleApi::placeBattleSpace(const FixedName& name) {
    // The service writes to locals, which are copied on success alone. A failed search can
    // therefore not leave a half-written space behind.
    Matrix44 matrix;
    matrix.setIdentity();
    float extents[4] = {};
    bool secondary = false;
    if (gServices.findLayoutInstance != nullptr && !name.isEmpty() &&
        gServices.findLayoutInstance(name, 3, &matrix, extents, &secondary)) {
        spaceMatrix_ = matrix;
        std::copy(extents, extents + 4, spaceExtents_);
        spaceKind_ = secondary ? 1 : 0;
        return;
    }
    reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルスペース %sがみつかりません", name.c_str());
    // An unknown or empty name is reported and replaced by a space at the origin with extents 10,
    // 0, 10, 0, so the entries can still be placed. They then stand around the world's origin, not
    // around the encounter.
    spaceMatrix_.setIdentity();
    spaceExtents_[0] = 10.0f;
    spaceExtents_[1] = 0.0f;
    spaceExtents_[2] = 10.0f;
    spaceExtents_[3] = 0.0f;
    spaceKind_ = 0;
}

// Returns an index into the given arrays, not a member number. Member 0 wins wherever it stands;
// otherwise the first entry of kind 0 is reported and used. Kinds {1, 0, 0} with numbers {0, 2, 1}
// give 1, since index 0 is not of kind 0. Without any such entry the result is -1.
std::int32_t FieldBattleApi::selectLeaderEntry(const std::uint8_t* kinds, const std::int32_t* memberNumbers,
                                              std::int32_t count) const {
    std::int32_t other = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (kinds[i] != 0) continue;
        if (memberNumbers[i] == 0) return i;
        if (other < 0) other = i;
    }
    reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                     "メンバー０（バトルリーダー）がエントリーされていません。");
    return other;
}

std::int32_t FieldBattleApi::selectBattleMember(std::int32_t memberSlot, std::uint8_t fixedKind) const {
    // A slot outside 0 to 2 stops the program, so callers check first: placeSetupEntries drops
    // such numbers before they come here.
    if (memberSlot < 0 || memberSlot > 2) plat::os::fatal("[DB] battle entry member slot %d outside 0..2", memberSlot);
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    std::int32_t members[kPartyBattleMax] = {-1, -1, -1};
    const std::int32_t count = party != nullptr ? party->getBattleMembers(members) : 0;
    // A fixed character is looked up by its specByte alone. If it is not among the battle members
    // the result is -1, with no fall-back to the position, so nobody else takes its place.
    if (fixedKind != 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            const DatabasePartyMember* m = manager->getMember(members[i]);
            if (m != nullptr && m->specByte == fixedKind) return members[i];
        }
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                         "指定された固定キャラがバトルメンバーに入っていません。");
        return -1;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const DatabasePartyMember* m = manager->getMember(members[i]);
        if (m != nullptr && m->battlePosition == memberSlot) return members[i];
    }
    // Used when no member holds the position. A single member fills any slot. Of two members, slot
    // 1 gets the first and slot 2 the second, while slot 0 has no substitute and ends in the
    // report and -1.
    if (count == 1) return members[0];
    if (count == 2 && memberSlot == 2) return members[1];
    if (count == 2 && memberSlot == 1) return members[0];
    reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルメンバーが見つかりませんでした。");
    return -1;
}

std::int32_t FieldBattleApi::addHelpMember(std::int32_t argument) {
    (void)argument;  // the character loads nothing of its own here
    DatabasePartyManager* party = DatabasePartyManager::instance();
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    // The current party name doubles as a battle chara spec id. When it is empty or has no row
    // there is no helper and the result is -1, which placeSetupEntries ignores.
    const FixedName spec = party != nullptr ? party->getCurrentPartyName() : FixedName{};
    const std::uint8_t* row = spec.isEmpty() ? nullptr : findResidentRow(kSheetBattleCharaSpec, spec);
    if (row == nullptr || charas == nullptr) return -1;
    const std::int32_t id = charas->createChara(Bt::name(row, BT("sCharaSpec")), true);
    if (id == kNoChara) return -1;
    // Beside the leader's character when there is one: a step to its side and half a step back.
    Matrix44 place = spaceMatrix_;
    const DatabasePartyMember* leader = party->getMember(party->getCurrentPartyLeader());
    const std::int32_t leaderChara = leader != nullptr ? charas->findByName(leader->name, true) : kNoChara;
    // resolveNoLock is used between lockManager and unlockManager, and the pointers it returns are
    // not kept past the unlock. Code added here must not return early while the lock is held.
    charas->lockManager();
    if (DatabaseChara* c = leaderChara != kNoChara ? charas->resolveNoLock(leaderChara) : nullptr) {
        Matrix44 frame;
        c->getTransform(&frame);
        Vector at;
        // The offset is in the leader's own frame: 1 along its x and -0.5 along its z. For an
        // unrotated leader at (5, 0, 5) the helper stands at (6, 0, 4.5). Without a leader it
        // stands at the origin of the battle space.
        frame.transformPoint(at, Vector(1.0f, 0.0f, -0.5f, 1.0f));
        place = frame;
        place.setTranslation(at);
    }
    DatabaseChara* chara = charas->resolveNoLock(id);
    if (chara != nullptr) {
        chara->setOwner(0);
        chara->setOwner(2);
        chara->setBattleEntryName(FixedName::fromText("help_member"));
        chara->setBattleCharaSpec(spec);
        chara->setState(2);
        chara->setTransform(place);
    }
    charas->unlockManager();
    BattleCharaEntry entry;
    entry.charaId = id;
    entry.kind = 2;
    // 255 means that the entry fills none of the slots 0 to 2; addBattleEntry uses the same number
    // for entries that are not party members.
    entry.memberSlot = 255;
    entry.flags = (1u << 0) | (1u << 1) | (1u << 3);
    addBattleChara(entry);
    return id;
}

// False means that the battle spec has no row, not that loading failed. The request names the
// row's chara spec, so several battle specs can lead to the same one.
bool FieldBattleApi::preloadBattleCharaSpec(const FixedName& battleSpec) {
    const std::uint8_t* row = findResidentRow(kSheetBattleCharaSpec, battleSpec);
    if (row == nullptr) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルキャラスペック<%s>がありません。",
                         battleSpec.c_str());
        return false;
    }
    if (gServices.requestCharaSpec != nullptr) gServices.requestCharaSpec(Bt::name(row, BT("sCharaSpec")));
    return true;
}

bool FieldBattleApi::preloadBattleCharaSounds(const FixedName& battleSpec) {
    const std::uint8_t* row = findResidentRow(kSheetBattleCharaSpec, battleSpec);
    if (row == nullptr) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルキャラスペック<%s>がありません。",
                         battleSpec.c_str());
        return false;
    }
    if (gServices.requestCharaSounds != nullptr) gServices.requestCharaSounds(Bt::name(row, BT("sCharaSpec")));
    return true;
}

bool FieldBattleApi::releaseBattleCharaSpec(const FixedName& battleSpec) {
    const std::uint8_t* row = findResidentRow(kSheetBattleCharaSpec, battleSpec);
    if (row == nullptr) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner, "バトルキャラスペック<%s>がありません。",
                         battleSpec.c_str());
        return false;
    }
    // Sounds go first, then the spec, both under the chara spec name from the row. The row must
    // still be found at this time, or nothing is released.
    const FixedName charaSpec = Bt::name(row, BT("sCharaSpec"));
    if (gServices.releaseCharaSounds != nullptr) gServices.releaseCharaSounds(charaSpec);
    if (gServices.releaseCharaSpec != nullptr) gServices.releaseCharaSpec(charaSpec);
    return true;
}

void FieldBattleApi::preloadWithForms(const FixedName& spec) {
    if (spec.chars[0] != 'm') return;
    // Asks for the numbered forms of a spec: "m399" gives "m399_x1", "m399_x2" and so on until a
    // name has no row. The numbers must run without a gap, since _x3 is not reached when _x2 is
    // missing. Specs that don't start with 'm' have no forms here.
    for (std::int32_t n = 1;; ++n) {
        char form[64];
        const int length = formatString(form, sizeof form, "%s_x%d", spec.c_str(), n);
        // A name above the limit ends the loop before it is looked up, so a name cut short can't
        // match the row of another spec.
        if (length < 0 || length > kSpecFormMaxLength) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                             "charaspec id[%s]が%d文字を越えているので Resourceの読み込みをキャンセルします", form,
                             kSpecFormMaxLength);
            return;
        }
        const FixedName name = FixedName::fromText(form);
        if (findResidentRow(kSheetBattleCharaSpec, name) == nullptr) return;
        preloadBattleCharaSpec(name);
        preloadBattleCharaSounds(name);
    }
}

void FieldBattleApi::preloadBattleSpecs(const FixedName* specs, const std::uint8_t* kinds, std::int32_t count) {
    const FixedName always = FixedName::fromText("m399");
    // Runs one step past the list: the last turn is for "m399" and does not read the arrays, so an
    // empty or negative count still loads that one.
    for (std::int32_t i = 0; i <= std::max(count, 0); ++i) {
        const bool last = i == std::max(count, 0);
        const FixedName spec = last ? always : specs[i];
        const std::uint8_t kind = last ? 6 : kinds[i];
        if (spec.isEmpty()) continue;
        // Entries of kind 0 are party members, whose own spec is settled later in addBattleEntry;
        // here just their forms are asked for.
        if (kind != 0) {
            preloadBattleCharaSpec(spec);
            preloadBattleCharaSounds(spec);
        }
        preloadWithForms(spec);
    }
}

std::int32_t FieldBattleApi::isWeakerThanParty(std::int32_t scene, std::int32_t sub) const {
    // These four scenes are answered with 0 whatever their enemies are.
    if (scene == 7800 || scene == 7810 || scene == 7820 || scene == 7830) return 0;
    BattleSceneInfo info;
    (void)sub;  // every sub-scene shares the scene's enemies
    if (info.load(scene, 0) < 0) return 0;
    std::int32_t strongest = 0;
    for (std::int32_t i = 0; i < kBattleSceneEnemySpecs; ++i) {
        const std::uint8_t* row = findResidentRow(kSheetBattleCharaSpec, info.getEnemySpec(i));
        // The highest rank among the scene's enemies counts, and specs without a row add nothing.
        // Ranks 12 and 30 give 30, which is weaker than a threshold of 31 but not of 30. From rank
        // 50 on the answer is 0 for any party.
        if (row != nullptr) strongest = std::max(strongest, std::int32_t(Bt::u(row, BT("u8Rank"))));
    }
    if (strongest >= 50) return 0;
    DatabasePartyManager* party = DatabasePartyManager::instance();
    const std::int32_t threshold = party != nullptr ? party->getPartyThreshold() : 0;
    return strongest < threshold ? 1 : 0;
}

// Fills out with the distinct equipment names of the battle members, in byte order. The order
// doesn't depend on who wears what, so updateFieldReload can compare two lists element by element.
std::int32_t FieldBattleApi::collectEquipmentNames(FixedName* out, std::int32_t capacity) const {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    if (party == nullptr || equipment == nullptr || out == nullptr) return 0;
    std::int32_t members[3];
    const std::int32_t memberCount = party->getBattleMembers(members);
    std::int32_t n = 0;
    const auto less = [](const FixedName& a, const FixedName& b) {
        return std::memcmp(a.chars, b.chars, FixedName::kSize) < 0;
    };
    for (std::int32_t m = 0; m < memberCount; ++m) {
        const DatabasePartyMember* member = manager->getMember(members[m]);
        if (member == nullptr) continue;
        for (std::int32_t id : member->equipment) {
            const EquipmentEntry* e = id >= 0 ? equipment->getEntry(id) : nullptr;
            if (e == nullptr || e->name.isEmpty()) continue;
            FixedName* at = std::lower_bound(out, out + n, e->name, less);
            // A name already in the list, or one beyond capacity, is skipped. The capacity test
            // also guards the shift below, which writes one place past the current end.
            if ((at != out + n && *at == e->name) || n >= capacity) continue;
            std::move_backward(at, out + n, out + n + 1);
            *at = e->name;
            ++n;
        }
    }
    return n;
}

std::int32_t FieldBattleApi::getSetupState() {
    return gSetupState;
}

void FieldBattleApi::setupScene(std::int32_t battleId) {
    sceneId_ = battleId;
    encounterKind_ = 0;
    // Loaded once here and read by the later set-up steps through scene_, so the set-up must go
    // through this before it preloads or places anything.
    scene_.load(battleId, 0);
    setFlag(3, scene_.getFlag0());
    setFlag(2, scene_.getFlag1());
    setFlag(5, scene_.getFlag2());
    setFlag(4, scene_.getFlag3());
    // The encounter places the party only when it was recorded and nothing asks otherwise.
    const bool noRecord = !isEncounterValid() || (encounter_.flags & FieldEncounterInfo::kNoSpecialEntry) != 0 ||
                          !isEncounterEffectStrong();
    // With flag 7 set the encounter record doesn't place the party. It also chooses between flags
    // 8 and 9 in placeSetupEntries and sets bit 1 in the battle entries.
    setFlag(7, noRecord);
    encounterKind_ = encounter_.kind;
    // Bit 9 of the record makes placeSetupEntries take the group name as the battle space; flag 15
    // shows the same to the outside.
    setFlag(15, (encounter_.flags & (1u << 9)) != 0);
    clearBattleList();
}

void FieldBattleApi::preloadSetupSpecs() {
    FixedName specs[kBattleEntryMax];
    std::uint8_t kinds[kBattleEntryMax];
    std::int32_t n = 0;
    // Entries without a battle spec are passed over and don't use up a place, so n and not i
    // counts towards the limit.
    for (std::int32_t i = 0; i < scene_.getTotalCount() && n < kBattleEntryMax; ++i) {
        BattleSceneEntry e;
        if (!BattleSceneEntry::fromScene(scene_, i, &e) || e.battleSpec.isEmpty()) continue;
        specs[n] = e.battleSpec;
        kinds[n++] = e.kind;
    }
    preloadBattleSpecs(specs, kinds, n);
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    const FixedName help = manager != nullptr ? manager->getCurrentPartyName() : FixedName{};
    if (!help.isEmpty()) {
        preloadBattleCharaSpec(help);
        preloadBattleCharaSounds(help);
        preloadWithForms(help);
    }
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    std::int32_t members[kPartyBattleMax] = {-1, -1, -1};
    const std::int32_t count = battleMembers(members);
    for (std::int32_t m = 0; m < count && manager != nullptr && equipment != nullptr; ++m) {
        const DatabasePartyMember* member = manager->getMember(members[m]);
        for (std::int32_t slot = 0; member != nullptr && slot < 4; ++slot) {
            // Requests the first four equipment slots of each battle member by entry name.
            // Negative ids are empty slots and must not reach getEntry.
            const EquipmentEntry* e = member->equipment[slot] >= 0 ? equipment->getEntry(member->equipment[slot]) : nullptr;
            if (e != nullptr && !e->name.isEmpty() && gServices.requestCharaSpec != nullptr)
                gServices.requestCharaSpec(e->name);
        }
    }
}

void FieldBattleApi::placeSetupEntries(std::int32_t battleId) {
    FixedName spaceName{};
    bool areaFound = false;
    // The order of choice is the encounter's group name, then the scene's own space name when no
    // map was asked for. If that is empty or a map is used, the battle area is next, then the
    // dummy folder, and at last the scene's name again.
    if ((encounter_.flags & (1u << 9)) != 0) {
        spaceName = encounter_.groupName;
    } else {
        if (!getFlag(1)) spaceName = scene_.getBattleSpaceName();
        if (spaceName.isEmpty() || getFlag(1)) {
            FixedName area{};
            if (gServices.findBattleArea != nullptr && gServices.findBattleArea(battleId, &area)) {
                spaceName = area;
                areaFound = true;
            } else {
                const FixedName dummy = gServices.dummyFolderName != nullptr ? gServices.dummyFolderName() : FixedName{};
                spaceName = !dummy.isEmpty() ? dummy : scene_.getBattleSpaceName();
            }
        }
    }
    // Must come before the entries are added: addBattleEntry and addHelpMember build their
    // positions on spaceMatrix_.
    placeBattleSpace(spaceName);

    BattleSceneEntry entries[kBattleEntryMax + 4];
    std::uint8_t kinds[kBattleEntryMax + 4];
    std::int32_t numbers[kBattleEntryMax + 4];
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < scene_.getTotalCount() && n < kBattleEntryMax + 4; ++i) {
        // Unreadable entries are left out, so the arrays are packed and the index of the leader
        // refers to them, not to the scene's own numbering.
        if (!BattleSceneEntry::fromScene(scene_, i, &entries[n])) continue;
        kinds[n] = entries[n].kind;
        numbers[n] = entries[n].memberNumber;
        ++n;
    }
    const std::int32_t leader = selectLeaderEntry(kinds, numbers, n);
    setFlag(8, false);
    setFlag(9, false);
    // Flags 8 and 9 exclude each other. When the scene has an entry of kind 5, flag 9 is set if
    // flag 7 is, otherwise flag 8. Flag 9 makes addBattleEntry list such an entry as kind 1, so it
    // has to be settled before the loop.
    if (std::find(kinds, kinds + n, std::uint8_t(5)) != kinds + n) setFlag(getFlag(7) ? 9 : 8, true);

    std::int32_t members[kPartyBattleMax] = {-1, -1, -1};
    const std::int32_t memberCount = battleMembers(members);
    bool used[kPartyBattleMax] = {};
    for (std::int32_t i = 0; i < n; ++i) {
        const BattleSceneEntry& e = entries[i];
        if (e.kind == 0) {
            // The leader's entry counts as member 0 even when the scene gives another number. With
            // entries numbered 1 and 2 and no 0, the first is taken as 0 and the second stays 2.
            const std::int32_t number = i == leader ? 0 : e.memberNumber;
            // The slot bits are signed: a negative number is as wrong as one above 2.
            if (number < 0 || number > 2) {
                reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                                 "バトルシーンデータのメンバー番号(%d)が不正です。", number);
                continue;
            }
            if (used[number]) {
                reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                                 "バトルシーンデータに同じメンバー番号(%d)が複数エントリーされています。", number);
                continue;
            }
            // Marked before the member count is checked, so a repeat of a number that the party
            // can't fill is reported as a repeat.
            used[number] = true;
            // Numbers count from 0: a party of two fills 0 and 1, and an entry for 2 is left out
            // of the battle.
            if (number >= memberCount) {
                reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner | 0x8000u,
                                 "バトルシーンのエントリーメンバーNo(%d)は、パーティのバトルメンバーにキャラ登録されていないため無視します",
                                 number);
                continue;
            }
        }
        addBattleEntry(e, 0, i == leader, areaFound);
    }
    addHelpMember(0);
}

// Does one step per call and returns true once step 6 is reached, then on each call until the
// battle's end resets the step. With a map the steps run 0, 1, 2, 3, 4, 5, 6; without one 0, 5, 6;
// with skipMap 0, 1, 5, 6. The short ways don't go through the preloading of step 3. The battle id
// is read in steps 0 and 5, so it must stay the same throughout.
bool FieldBattleApi::setupFieldBattle(std::int32_t battleId, bool useMap, bool skipMap) {
    switch (gSetupState) {
    case 0:
        setupScene(battleId);
        // Set after setupScene and before the placing step, which reads flag 1 for the battle
        // space; the battle's end reads it to know whether a map has to be released.
        setFlag(1, useMap);
        gSetupState = useMap ? 1 : 5;
        return false;
    case 1:
        if (!skipMap && gServices.requestBgSet != nullptr) gServices.requestBgSet(scene_.getMapSetName());
        gSetupState = skipMap ? 5 : 2;
        return false;
    case 2:
        // The map set must be loaded before the specs are requested in step 3. Step 4 then waits a
        // second time, for those specs, before field streaming is stopped.
        if (loaderIdle()) gSetupState = 3;
        return false;
    case 3:
        preloadSetupSpecs();
        gSetupState = 4;
        return false;
    case 4:
        if (!loaderIdle()) return false;
        if (gServices.stopFieldStreaming != nullptr) gServices.stopFieldStreaming();
        gSetupState = 5;
        return false;
    case 5:
        placeSetupEntries(battleId);
        gSetupState = 6;
        return false;
    default: return true;
    }
}

bool FieldBattleApi::addBattleEntry(const BattleSceneEntry& entry, std::int32_t argument, bool leaderEntry,
                                    bool areaFound) {
    (void)argument;  // what the battle loads for the character is the battle's own business
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    if (charas == nullptr) return false;
    FixedName charaName = entry.charaName;
    FixedName battleSpec = entry.battleSpec;
    std::int32_t slot = 255;
    std::int32_t member = -1;
    if (entry.kind != 0) {
        // When the battle space came from a found battle area, entries of kind 1 have their names
        // mapped to that area. This comes before the row look-up, because the mapping may change
        // the battle spec.
        if (areaFound && entry.kind == 1 && gServices.mapPlacementNames != nullptr)
            gServices.mapPlacementNames(&charaName, &battleSpec);
    } else {
        slot = leaderEntry ? 0 : entry.memberNumber;
        member = selectBattleMember(slot, entry.fixedKind);
        DatabasePartyManager* manager = DatabasePartyManager::instance();
        const DatabasePartyMember* m = manager != nullptr ? manager->getMember(member) : nullptr;
        // Without a member the entry is dropped before any character is created.
        if (m == nullptr) return false;
        charaName = m->name;
        // The member's battle character id is its party row's; without one, the one its character
        // carries, and a member without either fights under its own name.
        const std::uint8_t* partyRow = findResidentRow(kSheetParty, charaName);
        battleSpec = partyRow != nullptr ? Pt::name(partyRow, fieldIndex(ds::schema::kPartyFields, "sBattleCharaSpecId"))
                                         : FixedName{};
        if (battleSpec.isEmpty()) {
            battleSpec = charaName;
            charas->lockManager();
            if (DatabaseChara* c = charas->resolveNoLock(charas->findByName(charaName, false)))
                if (!c->getBattleCharaSpec().isEmpty()) battleSpec = c->getBattleCharaSpec();
            charas->unlockManager();
        }
    }
    // The row must exist before a character is looked for or made, since its chara spec is what
    // the character is created with.
    const std::uint8_t* row = findResidentRow(kSheetBattleCharaSpec, battleSpec);
    if (row == nullptr) return false;
    const FixedName charaSpec = Bt::name(row, BT("sCharaSpec"));

    std::int32_t id = charas->findByName(charaName, true);
    // A character already on the field under this name goes on into the battle. One created here
    // still lacks a name and an owner, and gets both below.
    const bool carried = id != kNoChara;
    if (!carried) id = charas->createChara(charaSpec, true);
    if (id == kNoChara) return false;
    Matrix44 rotation, local, world;
    // The angle is in degrees and is turned into radians: 90 becomes about 1.5708. Rotation and
    // position are relative to the battle space, and multiplying by spaceMatrix_ brings them into
    // the world.
    rotation.makeRotationY(entry.angle * 3.14159265358979f / 180.0f);
    local = rotation;
    local.setTranslation(entry.position);
    spaceMatrix_.multiply(world, local);
    charas->lockManager();
    DatabaseChara* chara = charas->resolveNoLock(id);
    // A character that can't be resolved or has bit 4 set takes no part. The result is kept in a
    // local, because the lock has to be released before the return.
    bool skipped = chara == nullptr || (chara->getFlags() & (1u << 4)) != 0;
    if (chara != nullptr && !carried) {
        chara->setName(charaName);
        chara->setOwner(0);
    } else if (chara != nullptr && chara->getCharaSpec() != charaSpec) {
        // The battle sheet has the last word: a character from the field that wears another chara
        // spec is reported and changed to the one from the row.
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattlePlanner,
                         "フィールドからの引き継ぎキャラとバトルエントリー中のキャラスペックが異なります。");
        chara->setCharaSpec(charaSpec);
    }
    if (!skipped) {
        chara->setOwner(2);
        chara->setBattleEntryName(charaName);
        chara->setBattleCharaSpec(battleSpec);
        chara->setState(entry.kind);
        chara->setTransform(world);
    }
    charas->unlockManager();
    if (skipped) return false;

    BattleCharaEntry listed;
    listed.charaId = id;
    listed.kind = entry.kind;
    if (entry.kind == 5 && getFlag(9)) listed.kind = 1;
    // The slot is kept for kind 0 alone. For the leader's entry it is 0, as chosen above, whatever
    // number the scene gave.
    listed.memberSlot = std::uint8_t(entry.kind == 0 ? slot : 255);
    if (entry.kind == 0) {
        DatabasePartyManager* manager = DatabasePartyManager::instance();
        DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
        // Copies the party's transient flags 1, 3 and 4 to the same bit positions: with flags 1
        // and 4 set, partyFlag gains 2 and 16, which is 18.
        for (std::int32_t bit : {1, 3, 4})
            if (party != nullptr && party->testTransientFlag(bit)) listed.partyFlag |= std::uint8_t(1u << bit);
    }
    // Bit 0 is the entry's first flag, bit 1 stands for flag 7 or 9, bit 2 for a positive second
    // value, and bit 3 is set for each entry. A first flag with flag 7 set and no second value
    // gives 1 + 2 + 8 = 11.
    listed.flags = std::uint8_t((entry.firstFlag ? 1u : 0u) | (getFlag(7) || getFlag(9) ? 2u : 0u) |
                                (entry.secondPositive ? 4u : 0u) | 8u);
    return addBattleChara(listed) != 0;
}

// The counterpart of the set-up. The list of battle characters is left in place here and is
// emptied when the next scene is set up or the state is reset.
void FieldBattleApi::endFieldBattle() {
    if (sceneId_ >= 0 && scene_.load(sceneId_, 0) == 0) {
        DatabaseCharaManager* charas = DatabaseCharaManager::instance();
        for (std::int32_t i = 0; i < battleCount_ && charas != nullptr; ++i) {
            charas->lockManager();
            DatabaseChara* chara = charas->resolveNoLock(battle_[i].charaId);
            // The handle is read under the lock, and the unlinking and the return to the field are
            // done after it is released, so neither call runs while the manager is locked.
            const std::int32_t object = chara != nullptr ? chara->getSceneObjectHandle() : -1;
            if (chara != nullptr) chara->setBattleEntryName(FixedName{});
            charas->unlockManager();
            if (chara == nullptr) continue;
            scene::api::UnlinkObjectFromParent(object);
            if (battle_[i].kind == 0 && gServices.returnToField != nullptr) gServices.returnToField(battle_[i].charaId);
        }
    }
    DelegateQueue* queue = gServices.mainQueue != nullptr ? gServices.mainQueue() : nullptr;
    // The map is released on the main thread by way of the queue. Without a queue it is done at
    // once, so the set-up step is reset in both cases.
    if (queue != nullptr)
        queue->postQueued(&finishBattleEnd, nullptr);
    else
        finishBattleEnd(0, 0, 0);
}

void FieldBattleApi::preloadSceneSpecs(std::int32_t battleId) {
    BattleSceneInfo scene;
    if (scene.load(battleId, 0) < 0) return;
    constexpr std::int32_t kListMax = 32;
    FixedName list[kListMax];
    std::int32_t n = 0;
    const auto add = [&](const FixedName& spec) {
        // A spec is added once, and an empty one not at all. The list is larger than the scene
        // entries and "m399" together, so its limit isn't reached here.
        if (spec.isEmpty() || n >= kListMax || std::find(list, list + n, spec) != list + n) return;
        list[n++] = spec;
    };
    for (std::int32_t i = 0, seen = 0; i < scene.getTotalCount() && seen < kBattleEntryMax; ++i) {
        BattleSceneEntry e;
        if (!BattleSceneEntry::fromScene(scene, i, &e)) continue;
        ++seen;
        add(e.battleSpec);
    }
    add(FixedName::fromText("m399"));
    for (std::int32_t i = 0; i < n; ++i)
        if (gServices.addFieldPreload != nullptr) gServices.addFieldPreload(list[i]);
}

void FieldBattleApi::preloadBattleScene(std::int32_t battleId) {
    // One scene is preloaded at a time: the specs of the previous one are released first, even
    // when the new scene then fails to load.
    releaseBattlePreload();
    BattleSceneInfo scene;
    if (scene.load(battleId, 0) < 0) return;
    for (std::int32_t i = 0, seen = 0; i < scene.getTotalCount() && seen < kBattleEntryMax; ++i) {
        BattleSceneEntry e;
        if (!BattleSceneEntry::fromScene(scene, i, &e)) continue;
        ++seen;
        const FixedName& spec = e.battleSpec;
        if (spec.isEmpty() || preloadCount_ >= kPreloadMax ||
            std::find(preloaded_, preloaded_ + preloadCount_, spec) != preloaded_ + preloadCount_)
            continue;
        // Only a spec whose request went out is released later.
        if (preloadBattleCharaSpec(spec)) preloaded_[preloadCount_++] = spec;
    }
}

void FieldBattleApi::releaseBattlePreload() {
    // Releases by the names noted in preloaded_, so the list must be cleared after the loop and
    // not before. Calling this twice is harmless, as the count is 0 the second time.
    for (std::int32_t i = 0; i < preloadCount_; ++i) releaseBattleCharaSpec(preloaded_[i]);
    for (FixedName& spec : preloaded_) spec = FixedName{};
    preloadCount_ = 0;
}

void FieldBattleApi::requestBattleSoundBanks(std::int32_t battleId, std::int32_t argument) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    std::int32_t members[3] = {-1, -1, -1};
    const std::int32_t memberCount = battleMembers(members);
    // battleMembers gives 0 without a manager, so the loop can use manager without a test of its
    // own.
    for (std::int32_t i = 0; i < memberCount; ++i) {
        const DatabasePartyMember* member = manager->getMember(members[i]);
        if (member == nullptr) continue;
        const std::uint8_t* row = findResidentRow(kSheetParty, member->name);
        if (row == nullptr) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner, "party.kvqが正しくない");
            continue;
        }
        const FixedName spec = Pt::name(row, fieldIndex(ds::schema::kPartyFields, "sCharaSpecId"));
        if (spec.isEmpty())
            reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner, "party.kvqにCharaSpecIdが空欄の個所がある");
        else if (gServices.requestCharaSounds != nullptr)
            gServices.requestCharaSounds(spec);
    }
    const FixedName help = manager != nullptr ? manager->getCurrentPartyName() : FixedName{};
    if (const std::uint8_t* row = help.isEmpty() ? nullptr : findResidentRow(kSheetBattleCharaSpec, help))
        if (gServices.requestCharaSounds != nullptr) gServices.requestCharaSounds(Bt::name(row, BT("sCharaSpec")));
    if (gServices.requestSoundBank == nullptr) return;
    gServices.requestSoundBank(FixedName::fromText("magic_"), argument);
    constexpr std::int32_t kSceneBanksMax = 148;
    FixedName banks[kSceneBanksMax];
    const std::int32_t n = gServices.sceneSoundBanks != nullptr ? gServices.sceneSoundBanks(battleId, banks, kSceneBanksMax) : 0;
    // The number returned by the service is cut to the size of the array, because it may be larger
    // than what fits in banks.
    for (std::int32_t i = 0; i < std::min(n, kSceneBanksMax); ++i)
        if (!banks[i].isEmpty()) gServices.requestSoundBank(banks[i], argument);
}

void FieldBattleApi::captureFieldMembers(bool dropLeaderName) {
    // With flag 6 clear, the first snapshot is kept and later calls change nothing. With it set,
    // each call takes a new one, which the reload and the swap count on.
    if (!getFlag(6) && transfer_.prepared) return;
    transfer_ = FieldTransfer();
    FixedName garb{};
    const FixedName leader = leaderName(&garb);
    transfer_.leaderName = dropLeaderName ? FixedName{} : leader;
    if (!transfer_.leaderName.isEmpty()) {
        DatabasePartyMember* members[3] = {};
        const std::int32_t n = fieldMemberRecords(members);
        DatabaseCharaManager* charas = DatabaseCharaManager::instance();
        const std::int32_t player = gServices.fieldPlayerObject != nullptr ? gServices.fieldPlayerObject() : -1;
        std::int32_t leaderSlot = -1;
        for (std::int32_t i = 0; i < n; ++i) {
            transfer_.names[i] = members[i]->name;
            transfer_.kinds[i] = members[i]->specByte;
            transfer_.fieldPositions[i] = members[i]->fieldPosition;
            std::int32_t object = -1;
            if (charas != nullptr) {
                // The ids are looked up by name and can go out of date when characters are made
                // anew; refreshCapturedIds renews them from the names in the snapshot.
                transfer_.charaIds[i] = charas->findByName(members[i]->name, true);
                charas->lockManager();
                if (DatabaseChara* c = charas->resolveNoLock(transfer_.charaIds[i])) object = c->getSceneObjectHandle();
                charas->unlockManager();
            }
            if (object >= 0) {
                scene::api::GetObjectMatrix(object, &transfer_.matrices[i]);
                scene::api::GetObjectPosition(object, &transfer_.positions[i]);
            }
            // The position is taken from the member that the player controls. positionCaptured_
            // lets step 3 of the reload move the player there, and without it the player stays
            // where it is.
            if (object >= 0 && object == player) {
                transfer_.playerPosition = transfer_.positions[i];
                positionCaptured_ = true;
            }
            if (members[i]->name == transfer_.leaderName) leaderSlot = i;
        }
        // The leader's matrix goes to the first place, with the others keeping theirs. If the
        // leader is third, matrices 0 and 2 trade places, while names, kinds and ids stay in
        // member order.
        if (leaderSlot > 0) std::swap(transfer_.matrices[0], transfer_.matrices[leaderSlot]);
    } else {
        // No leader to follow: three places in a row.
        for (std::int32_t i = 1; i < 3; ++i) transfer_.matrices[i].row[3].x += 10.0f * float(i);
    }
    transfer_.count = 3;
    transfer_.equipmentCount = collectEquipmentNames(transfer_.equipment, FieldTransfer::kEquipmentMax);
    transfer_.leaderGarb = garb;
    transfer_.prepared = true;
}

void FieldBattleApi::refreshCapturedIds() {
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    for (std::int32_t i = 0; i < 3 && charas != nullptr; ++i)
        if (!transfer_.names[i].isEmpty()) transfer_.charaIds[i] = charas->findByName(transfer_.names[i], true);
}

// Does one step per call. Step 1 compares the party with the snapshot: other members or another
// leader lead through steps 2 to 6, a full reload, while changed equipment alone leads through 7
// and 8, which reload the members' characters. With no difference the request is done.
void FieldBattleApi::updateFieldReload() {
    if (!getFlag(6)) {
        // Nothing is carried to reload: a request made meanwhile is done, or whoever waits on
        // it (the main menu's closing, the zone's menu task) would wait for ever.
        reloadStep_ = 0;
        reloadArgument_ = 0;
        forcedReload_ = false;
        return;
    }
    DatabaseCharaManager* charas = DatabaseCharaManager::instance();
    switch (reloadStep_) {
    case 1: {
        DatabasePartyMember* members[3] = {};
        const std::int32_t n = fieldMemberRecords(members);
        bool same = gServices.fieldPlayerObject != nullptr && gServices.fieldPlayerObject() >= 0 && !forcedReload_;
        for (std::int32_t i = 0; i < 3 && same; ++i)
            same = transfer_.names[i] == (i < n ? members[i]->name : FixedName{});
        FixedName garb{};
        same = same && leaderName(&garb) == transfer_.leaderName && garb == transfer_.leaderGarb;
        if (same) {
            bool changed = false;
            for (std::int32_t i = 0; i < n; ++i) {
                FixedName parts[5];
                // The part services are asked for each member, even after one has reported a
                // change, since the call also updates the parts. The worn garb, slot 5, was
                // compared above for the leader.
                for (std::int32_t k = 0; k < 5; ++k) parts[k] = equipmentName(members[i]->equipment[k]);
                const std::int32_t id = charas != nullptr ? charas->findByName(members[i]->name, true) : -1;
                if (gServices.updateMemberParts != nullptr && gServices.updateMemberParts(id, parts, 5)) changed = true;
            }
            FixedName now[FieldTransfer::kEquipmentMax];
            const std::int32_t count = collectEquipmentNames(now, FieldTransfer::kEquipmentMax);
            const bool sameList = count == transfer_.equipmentCount &&
                                  std::equal(now, now + count, transfer_.equipment);
            reloadStep_ = sameList && !changed ? 0 : 7;
            return;
        }
        // Flag 12 is clear during a swap: the snapshot then still holds the member being taken off
        // the field, and its ids must not be handed over.
        if (getFlag(12) && gServices.setFieldPartyCharacters != nullptr)
            gServices.setFieldPartyCharacters(transfer_.charaIds, transfer_.count < 3 ? transfer_.count : 3);
        reloadStep_ = 2;
        return;
    }
    case 2:
        if (gServices.beginFieldReload != nullptr) gServices.beginFieldReload();
        reloadStep_ = 3;
        return;
    case 3:
        if (gServices.requestPlayerObject != nullptr) gServices.requestPlayerObject(forcedReload_);
        reloadStep_ = 4;
        if (positionCaptured_ && gServices.movePlayer != nullptr) gServices.movePlayer(transfer_.playerPosition);
        return;
    case 4:
        if (gServices.playerObjectReady == nullptr || gServices.playerObjectReady()) reloadStep_ = 5;
        return;
    case 5: {
        Matrix44 places[3];
        std::int32_t count = 3;
        if (transfer_.count < 1) {
            for (Matrix44& m : places) m.setIdentity();
            if (gServices.zonePlacement != nullptr) gServices.zonePlacement(places, 3);
        } else {
            std::copy(transfer_.matrices, transfer_.matrices + 3, places);
        }
        if (gServices.placeFieldMembers != nullptr) gServices.placeFieldMembers(places, count);
        reloadStep_ = 6;
        // Cleared before the mark is queued. In the other order, a queue that ran at once would
        // have its mark wiped and step 6 would wait without end.
        reloadReady_ = false;
        DelegateQueue* queue = gServices.mainQueue != nullptr ? gServices.mainQueue() : nullptr;
        // Flag 13 is set while the temporary replacements are undone; the reload then goes on at
        // the next call without a turn of the main queue.
        if (getFlag(13) || queue == nullptr)
            reloadReady_ = true;
        else
            queue->postQueued(&markReloadReady, nullptr);
        return;
    }
    case 6:
        if (!reloadReady_) return;
        // Renews the snapshot after the reload, so that the next request is compared with the
        // party as it now stands on the field.
        captureFieldMembers(false);
        reloadStep_ = 0;
        reloadArgument_ = 0;
        forcedReload_ = false;
        return;
    case 7:
        if (gServices.requestPlayerObject != nullptr) gServices.requestPlayerObject(forcedReload_);
        reloadStep_ = 8;
        return;
    case 8: {
        if (gServices.playerObjectReady != nullptr && !gServices.playerObjectReady()) return;
        DatabasePartyMember* members[3] = {};
        const std::int32_t n = fieldMemberRecords(members);
        for (std::int32_t i = 0; i < n && charas != nullptr; ++i)
            if (gServices.reloadChara != nullptr) gServices.reloadChara(charas->findByName(members[i]->name, true));
        reloadStep_ = 0;
        return;
    }
    default: return;
    }
}

// An empty to just removes the entry, which is how the undo uses it. The table number is not
// tested before the loop, so callers pass one that validTable has accepted.
void FieldBattleApi::replaceEntry(const FixedName& from, const FixedName& to, std::int32_t table) {
    for (ReplaceEntry& e : tables_[table])
        if (!e.from.isEmpty() && e.from == from) e = ReplaceEntry();
    if (!to.isEmpty()) addReplacement(from, to, table);
}

bool FieldBattleApi::swapCharaSpec(const FixedName& from, const FixedName& to, std::int32_t table) {
    if (!validTable(table)) return true;
    SwapState& s = swaps_[table];
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = currentParty();
    switch (s.step) {
    case 0: {
        // The field member whose character wears the chara spec.
        std::int32_t handles[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        const std::int32_t count = party != nullptr ? party->getFieldMembers(handles) : 0;
        std::int32_t position = -1;
        DatabaseCharaManager* charas = DatabaseCharaManager::instance();
        for (std::int32_t i = 0; i < count && position < 0 && charas != nullptr && !from.isEmpty(); ++i) {
            const DatabasePartyMember* m = manager->getMember(handles[i]);
            if (m == nullptr) continue;
            const std::int32_t id = charas->findByName(m->name, true);
            charas->lockManager();
            if (DatabaseChara* c = charas->resolveNoLock(id); c != nullptr && c->getCharaSpec() == from) position = i;
            charas->unlockManager();
        }
        // Nobody on the field wears the spec, so nothing has to be unloaded: the table changes and
        // the swap is finished in this same call.
        if (position < 0) {
            replaceEntry(from, to, table);
            break;
        }
        if (!getFlag(6)) {
            s.step = 4;
            return false;
        }
        const std::int32_t temporary = manager->addMember(FixedName::fromText("dummy"), 0);
        if (temporary < 0) {
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                             "no member slot for the swap of %s: the field is not reloaded", from.c_str());
            s.step = 4;
            return false;
        }
        setFlag(12, false);
        // Taken before the party is rearranged: the reload has to find a difference between the
        // snapshot and the members, and the old leader, slot and handle are saved for step 2.
        captureFieldMembers(false);
        s.leader = party->getLeader();
        s.slot = position;
        s.replaced = handles[position];
        s.temporary = temporary;
        for (std::int32_t i = 0; i < count; ++i) party->removeFieldMember(handles[i]);
        party->addMember(temporary);
        party->addFieldMember(temporary);
        party->setLeader(temporary);
        for (std::int32_t i = 0; i < count; ++i)
            if (i != position) party->addFieldMember(handles[i]);
        requestFieldBattle(0, false);
        s.step = 1;
        return false;
    }
    case 1:
        // The table changes once the first reload is over, when the member has left the field and
        // its character isn't there wearing the old spec.
        if (reloadStep_ != 0) return false;
        replaceEntry(from, to, table);
        s.step = 2;
        return false;
    case 2: {
        captureFieldMembers(false);
        if (party != nullptr) {
            party->removeFieldMember(s.temporary);
            // The member goes back to its old place: the ones from there on follow it.
            std::int32_t handles[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
            const std::int32_t count = party->getFieldMembers(handles);
            for (std::int32_t i = s.slot; i < count; ++i) party->removeFieldMember(handles[i]);
            party->addFieldMember(s.replaced);
            for (std::int32_t i = s.slot; i < count; ++i) party->addFieldMember(handles[i]);
            party->setLeader(s.leader);
            party->removeMember(s.temporary);
        }
        manager->removeMember(s.temporary);
        s.temporary = -1;
        s.step = 3;
        requestFieldBattle(0, false);
        return false;
    }
    case 3:
        if (reloadStep_ == 0) s.step = 9;
        return false;
    case 4: s.step = 5; return false;
    case 5:
        if (loaderIdle()) s.step = 6;
        return false;
    case 6:
        // The loader must be idle in two calls, here and in the step before, before the table
        // changes. Work that started in between therefore holds the change back.
        if (!loaderIdle()) return false;
        replaceEntry(from, to, table);
        s.step = 7;
        return false;
    case 7: s.step = 8; return false;
    case 8:
        if (loaderIdle()) s.step = 9;
        return false;
    default: break;
    }
    // Reached from a direct replacement and from step 9 alike. Flag 12 goes back on so that later
    // reloads hand over the captured ids, and the cleared state lets the next swap begin at step
    // 0.
    setFlag(12, true);
    s = SwapState();
    return true;
}

// Takes the temporary replacements back one after the other and returns true when the table is
// empty. At most one swap is advanced per call. The walk stops at the first empty entry, and
// clearTable then empties the rest.
bool FieldBattleApi::undoTemporaryReplacements() {
    for (;;) {
        if (undoStep_ == 0) {
            setFlag(13, true);
            const FixedName from = undoIndex_ < kReplaceEntries ? tables_[1][undoIndex_].from : FixedName{};
            undoStep_ = from.isEmpty() ? 2 : 1;
            continue;
        }
        if (undoStep_ == 1) {
            // The empty second name removes the entry. The name passed in is the table's own,
            // which is blank once the swap has removed it; the steps after that no longer read it.
            if (!swapCharaSpec(tables_[1][undoIndex_].from, FixedName{}, 1)) return false;
            ++undoIndex_;
            undoStep_ = undoIndex_ < kReplaceEntries ? 0 : 2;
            return false;
        }
        setFlag(13, false);
        clearTable(1);
        undoStep_ = 0;
        undoIndex_ = 0;
        return true;
    }
}

void preloadBattleScene(std::int32_t battleId) {
    if (FieldBattleApi* api = FieldBattleApi::instance()) api->preloadBattleScene(battleId);
}

void releaseBattlePreload() {
    if (FieldBattleApi* api = FieldBattleApi::instance()) api->releaseBattlePreload();
}

bool isFieldBattleRequested() {
    FieldBattleApi* api = FieldBattleApi::instance();
    return api != nullptr && api->isFieldBattleRequested();
}

bool testFieldBattleFlag(std::int32_t bit) {
    FieldBattleApi* api = FieldBattleApi::instance();
    return api != nullptr && api->getFlag(bit);
}

std::int32_t requestFieldBattle(std::int32_t argument) {
    FieldBattleApi* api = FieldBattleApi::instance();
    if (api == nullptr) return 0;
    api->requestFieldBattle(argument, false);
    return 1;
}

void recordPartyEquipment() {
    // Renews the whole snapshot of the field party, not just the equipment, and does nothing when
    // flag 6 is clear and a snapshot is already there.
    if (FieldBattleApi* api = FieldBattleApi::instance()) api->captureFieldMembers(false);
}

bool isAppearanceReloadEnabled() {
    const FieldBattleApi* api = FieldBattleApi::instance();
    return api != nullptr && api->getFlag(6);
}

void getFieldBattleInfo(FieldEncounterInfo* out) {
    FieldBattleApi* api = FieldBattleApi::instance();
    // Stops the program instead of returning a blank record, so callers check that an encounter
    // was recorded before they ask.
    if (api == nullptr || !api->isEncounterValid())
        plat::os::fatal("[DB] the field battle's encounter record is not valid");
    if (out != nullptr) *out = api->getEncounter();
}

std::int32_t FieldBattleApi::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (out == nullptr || capacity < kFieldBattleSectionSize) return -1;
    std::uint8_t* p = out;
    // Entries are written in table order, free ones included, so each has a fixed place. The DLC
    // row and its pairs are not written, as they are found again on reading.
    for (const ReplaceEntry& e : tables_[0]) {
        FixedName::encodeForSave(e.from, p);
        FixedName::encodeForSave(e.to, p + FixedName::kSaveSize);
        p += 2 * FixedName::kSaveSize;
    }
    return kFieldBattleSectionSize;
}

bool FieldBattleApi::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    // Tested before the table is touched: data that is too short leaves the current replacements
    // as they are.
    if (in == nullptr || size < kFieldBattleSectionSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_fldbtl: %d bytes, %d expected; not read",
                         size, kFieldBattleSectionSize);
        return false;
    }
    const std::uint8_t* p = in;
    for (ReplaceEntry& e : tables_[0]) {
        e = ReplaceEntry();
        e.from = FixedName::decodeForSave(p);
        e.to = FixedName::decodeForSave(p + FixedName::kSaveSize);
        // An entry without a source is a free one, so a leftover destination is dropped to keep it
        // blank.
        if (e.from.isEmpty()) e.to = FixedName{};
        // Needs the DLC sheet to be resident by now. Without it the entry keeps its names but gets
        // no pairs, and replaceResourceId passes it over.
        lookUpDlcRow(e);
        p += 2 * FixedName::kSaveSize;
    }
    return true;
}

void FieldBattleApi::serialize() {
    std::uint8_t bytes[kFieldBattleSectionSize];
    write(bytes, writeSavedForm(bytes, kFieldBattleSectionSize));
}

void FieldBattleApi::deserialize() {
    std::uint8_t bytes[kFieldBattleSectionSize] = {};
    // Limits the read to what is left in the section, with 0 when the read position is at or past
    // its end. A short section is then refused by readSavedForm, because size is below the full
    // length.
    const std::int32_t size = std::max(0, std::min(kFieldBattleSectionSize, getCapacity() - getReadPos()));
    if (size > 0) read(bytes, size);
    readSavedForm(bytes, size);
}

}  // namespace vireo::db
