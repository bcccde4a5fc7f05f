/*
 * Holds the one party manager, which owns the member records, the single party, the item bags and
 * the progress tables and counters of a game. Members are reached by handle, a slot in the low 16
 * bits with a generation above it, and getMember() checks both, so a stale handle finds nobody. A
 * new game clears the values, releases the old members and adds the sheet's defaults; a loaded
 * game goes through restoreAfterLoad(), which claims the saved slots again. Table accessors check
 * their indexes: bad reads give 0, false or empty, and bad writes are dropped.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace vireo::db {
namespace {
using Pt = SheetReader<ds::schema::kPartyFields, kSheetParty>;
// Reports carry this fixed name instead of the path the compiler would supply.
constexpr const char* kSource = "src/app/common/db/DatabasePartyManager";
constexpr std::uint32_t kRoleSomePlanner = 21;
constexpr std::uint32_t kRoleSearchItems = 23;
constexpr std::int32_t kSearchItemSwitchRow = 49;
DatabasePartyManager* gManager = nullptr;
ProgressStateHook gProgressHook = nullptr;

// Without a hook the first change is printed and later ones pass in silence, because the static
// guard lasts for the whole process. The hook takes kind before value; the message prints them the
// other way round.
void tellProgress(std::int32_t kind, std::int32_t value) {
    static ::Varn::Kiva::Engine::SaidOnce reported;
    if (gProgressHook != nullptr)
        gProgressHook(kind, value);
    else if (reported.First())
        debugPrintf("[DB] no progress display installed: progress %d (kind %d) not shown\n", value, kind);
}
}  // namespace

// The hook lives outside the manager, so it can be set before createInstance() and stays set after
// destroyInstance(). Null removes it.
void DatabasePartyManager::setProgressStateHook(ProgressStateHook hook) {
    gProgressHook = hook;
}

// reset() is not run here, so creating the manager tells no progress and leaves the section
// trailer alone. The full clearing comes with startNewGame().
DatabasePartyManager::DatabasePartyManager() {
    party_.reset(0);
    resetFieldQuestRecord();
    for (auto& slot : keyed_) slot[0] = -1, slot[1] = 0;
}

// Anything that must survive into the new game has to be written after this call: startNewGame()
// adds the members and stamps the start time later for that reason.
void DatabasePartyManager::reset() {
    // Every saved group, the two reserved blocks included; the members, bags and party are
    // released by their own steps.
    std::memset(byteFlags_, 0, sizeof byteFlags_);
    std::memset(table288_, 0, sizeof table288_);
    eventFlags_.reset();
    std::memset(searchItems_, 0, sizeof searchItems_);
    noticePointFlags_.reset();
    teleportBits_[0] = teleportBits_[1] = 0;
    std::fill(scriptWords_, scriptWords_ + kScriptWordCount, 0);
    currentZoneId_ = 0;
    std::fill(zoneMasks_, zoneMasks_ + kZoneMaskRows, 0);
    partyCounters_[0] = partyCounters_[1] = 0;
    // The first word of a cleared pair is -1, not 0, so a plain memset to zero would not give the
    // state the constructor sets up.
    for (auto& slot : keyed_) slot[0] = -1, slot[1] = 0;
    contentMask_ = contentMaskSeen_ = 0;
    money_ = moneySpent_ = moneyEarned_ = moneyRecord_ = 0;
    zoneAreaName_ = scriptAreaName_ = FixedName{};
    areaDefault_[0] = areaDefault_[1] = areaOverride_[0] = areaOverride_[1] = FixedName{};
    playTicks_ = worldTime_ = elapsedMs_ = timeValue2_ = timeValue3_ = 0;
    steps_ = 0;
    gp_ = gpAux_ = 0;
    // The limit starts at kMoneyMax, unlike gp_ and gpAux_ beside it, which start at 0.
    maxGp_ = kMoneyMax;
    gpWordB_ = qvtLossWord_ = 0;
    clearRecordB();
    std::memset(naviMap_, 0, sizeof naviMap_);
    std::memset(naviMapRevealed_, 0, sizeof naviMapRevealed_);
    for (FixedName& n : named_) n = FixedName{};
    historyName_ = storedName_ = FixedName{};
    secondName_ = thirdName_ = FixedName{};
    saveStepFlag_ = 0;
    for (FixedName& n : auxNames_) n = FixedName{};
    for (auto& set : auxPairNames_) std::fill(set, set + 3, FixedName{});
    std::memset(auxPairValues_, 0, sizeof auxPairValues_);
    std::memset(newMarks_, 0, sizeof newMarks_);
    std::memset(reservedBits_, 0, sizeof reservedBits_);
    std::memset(historyBits_, 0, sizeof historyBits_);
    std::memset(historyValues_, 0, sizeof historyValues_);
    std::memset(historyValuesA_, 0, sizeof historyValuesA_);
    std::memset(gateFlags_, 0, sizeof gateFlags_);
    historyBitWord_ = fieldWordE_ = 0;
    savedDirection_ = savedPosition_ = Varn::Kiva::Engine::Math::Vector{0.0f, 0.0f, 0.0f, 0.0f};
    std::memset(reservedBlockA_, 0, sizeof reservedBlockA_);
    clearStoredBlock();
    life_ = LifeValues();
    partyWords_[0] = partyWords_[1] = 0;
    pairWordC_ = pairWordD_ = 0;
    std::memset(rawValueA_, 0, 16);
    std::memset(rawValueB_, 0, 16);
    std::memset(rawName_, 0, 16);
    std::memset(table150_, 0, sizeof table150_);
    for (auto& k : kind150_) k.reset();
    progress150_.reset();
    std::memset(table512_, 0, sizeof table512_);
    for (auto& k : kind512_) k.reset();
    bits512_.reset();
    std::memset(firstSetTime_, 0, sizeof firstSetTime_);
    std::memset(firstSetPlay_, 0, sizeof firstSetPlay_);
    std::memset(questClearCounts_, 0, sizeof questClearCounts_);
    std::memset(itemUse_, 0, sizeof itemUse_);
    std::memset(itemUseBackup_, 0, sizeof itemUseBackup_);
    std::memset(itemGetCounts_, 0, sizeof itemGetCounts_);
    std::memset(itemCategoryCounters_, 0, sizeof itemCategoryCounters_);
    std::memset(itemKindCounters_, 0, sizeof itemKindCounters_);
    std::memset(gpSpent_, 0, sizeof gpSpent_);
    // The valid flag goes down together with the copy it guards, so the zeroed copy cannot pass
    // for a real backup.
    usedGpBackupValid_ = false;
    std::memset(usedGpBackup_, 0, sizeof usedGpBackup_);
    std::memset(extinctRealTimes_, 0, sizeof extinctRealTimes_);
    std::memset(extinctGameTimes_, 0, sizeof extinctGameTimes_);
    std::memset(extinctCounts_, 0, sizeof extinctCounts_);
    std::memset(defeatedCounts_, 0, sizeof defeatedCounts_);
    std::memset(bossTryCounts_, 0, sizeof bossTryCounts_);
    std::memset(bossDefeatedCounts_, 0, sizeof bossDefeatedCounts_);
    std::memset(bossGameTimes_, 0, sizeof bossGameTimes_);
    std::memset(trophyRealTimes_, 0, sizeof trophyRealTimes_);
    std::memset(trophyGameTimes_, 0, sizeof trophyGameTimes_);
    std::memset(dailyBitsA_, 0, sizeof dailyBitsA_);
    std::memset(dlcRealTimes_, 0, sizeof dlcRealTimes_);
    std::memset(dlcGameTimes_, 0, sizeof dlcGameTimes_);
    std::memset(dailyBitsB_, 0, sizeof dailyBitsB_);
    std::memset(weaponCounters_, 0, sizeof weaponCounters_);
    std::memset(weaponSellCounts_, 0, sizeof weaponSellCounts_);
    std::memset(weaponModCounts_, 0, sizeof weaponModCounts_);
    std::memset(shieldCounters_, 0, sizeof shieldCounters_);
    std::memset(shieldSellCounts_, 0, sizeof shieldSellCounts_);
    std::memset(shieldModCounts_, 0, sizeof shieldModCounts_);
    std::memset(accessoryCounters_, 0, sizeof accessoryCounters_);
    std::memset(costumeGetFlags_, 0, sizeof costumeGetFlags_);
    std::memset(costumeColorFlags_, 0, sizeof costumeColorFlags_);
    std::memset(decorationGetFlags_, 0, sizeof decorationGetFlags_);
    std::memset(abilityGetCounts_, 0, sizeof abilityGetCounts_);
    std::memset(abilityModCounts_, 0, sizeof abilityModCounts_);
    std::memset(itemCounters16_, 0, sizeof itemCounters16_);
    std::memset(materialUseCounts_, 0, sizeof materialUseCounts_);
    std::memset(materialSellCounts_, 0, sizeof materialSellCounts_);
    startTime_ = postItemBuyCount_ = dropItemGetCount_ = treasureBoxCount_ = treasureBoxGpCount_ = 0;
    // Starts at 1 while the counters around it start at 0.
    playCount_ = 1;
    std::memset(reservedBlockB_, 0, sizeof reservedBlockB_);
    resetFieldQuestRecord();
    keyItemCountA_ = keyItemCountB_ = 0;
    // Both words rest at -1, so they must stay out of any grouped clearing to zero.
    zoneStateWordA_ = zoneStateWordB_ = -1;
    progressValue_ = 0;
    locationKind_ = 0;
    locationId_ = FixedName{};
    locationPosition_[0] = locationPosition_[1] = locationPosition_[2] = 0.0f;
    // The fourth component is 1, the same value beginLocation() writes.
    locationPosition_[3] = 1.0f;
    // Told after progressValue_ has been cleared, so the display and the stored value agree.
    tellProgress(0, 0);
    // The trailer is optional, and is called last, once the manager's own values are in their
    // new-game state.
    if (IPartySectionTrailer* trailer = getSectionTrailer()) trailer->resetForNewGame();
}

// The order matters: the old values go first, then the old members and their ids, and only then
// are the sheet's members added. Without the release, old members would still hold their slots and
// names, and addMember() would refuse the new ones.
void DatabasePartyManager::startNewGame() {
    reset();
    releasePartyData();
    if (const ds::Datasheet* sheet = getResidentDatasheet(kSheetParty); sheet != nullptr && sheet->hasBody()) {
        for (std::int32_t i = 0; i < sheet->getCount(false); ++i) {
            FixedName rowName{};
            // A return of 0 means the row name was read; a row whose name cannot be read is passed
            // over.
            if (sheet->getRowNameById(&rowName, i, false) == 0) addMemberDefault(rowName);
        }
    }
    // The start time and the trophy and content times are written after reset(), which zeroes all
    // of them.
    startTime_ = std::uint32_t(plat::os::unixTimeSeconds());
    recordUnlockedTrophyTimes();
    recordDlcTimes();
}

// An unused slot is wiped and gets handle -1. A used slot claims its id, recalculates its values
// and finds its sheet row again; a full load then also compares the saved specs with the sheet,
// while a quick one stops before that.
void DatabasePartyManager::restoreMember(DatabasePartyMember& m, bool quick) {
    if (!m.isInUse()) {
        m.reset();
        m.handle = -1;
        return;
    }
    // The member was saved with its handle: its slot's id node is taken again with the
    // generation after the saved one.
    const std::int32_t handle = m.handle;
    // A saved handle must name the slot it was saved in: handle 00050002 has generation 5 and
    // belongs in slot 2. If the two disagree, getMember() could not reach the record by its own
    // handle.
    if (handle == -1 || (handle & 0xFFFF) != m.slot)
        plat::os::fatal("[DB] member slot %d saved in use with handle %08x", std::int32_t(m.slot), std::uint32_t(handle));
    if (!memberIds_.claim(std::uint16_t(m.slot), std::uint16_t(std::uint32_t(handle) >> 16)))
        plat::os::fatal("[DB] member slot %d's id is in use twice", std::int32_t(m.slot));
    m.recalculateKeepingGauges();
    // The row is a pointer into the resident sheet, which means nothing after a load, so it is
    // looked up by name even on a quick one.
    m.partyRow = findPartyRow(m.name);
    if (quick || m.partyRow == nullptr) return;
    const FixedName spec = Pt::name(m.partyRow, fieldIndex(ds::schema::kPartyFields, "sCharaSpecId"));
    // The sheet wins over the save: a spec edited since the game was saved replaces the stored
    // one.
    if (spec != m.charaSpec) {
        debugPrintf("%sのキャラスペックが変更されました(%s->%s)\n", m.name.c_str(), m.charaSpec.c_str(), spec.c_str());
        m.charaSpec = spec;
    }
    // The stored battle spec is left as saved, so this change is told at every continue.
    const FixedName battleSpec = Pt::name(m.partyRow, fieldIndex(ds::schema::kPartyFields, "sBattleCharaSpecId"));
    if (battleSpec != m.battleCharaSpec) {
        debugPrintf("%sのバトルキャラスペックが変更されました(%s->%s)\n", m.name.c_str(), m.battleCharaSpec.c_str(),
                    battleSpec.c_str());
        m.applyCharaSpec(battleSpec);
    }
}

// Runs after the saved sections have been read, since it works from the handles, flags and names
// they hold. The quick form rebuilds only what the members and styles need; the full form also
// takes in new trophies and contents and shows the progress again.
void DatabasePartyManager::restoreAfterLoad(bool quick) {
    // The styles' names and texts are not saved: rebuilt after every load.
    party_.refreshStyles();
    // Every node is freed before any is claimed. A node still held from the game played before the
    // load would make its claim fail, and that is fatal.
    memberIds_.releaseAll();
    for (DatabasePartyMember& m : members_) restoreMember(m, quick);
    // The remembered name and handle may belong to a member of the game before the load.
    lookupValid_ = false;
    if (quick) return;
    // A continued game takes the trophies and contents gained since it was saved.
    recordUnlockedTrophyTimes();
    recordDlcTimes();
    constexpr std::int32_t kRunModeNoTi810 = 4;
    if (getRunMode() == kRunModeNoTi810) {
        // In this run mode the current party's leader loses this one ability after each full load;
        // with no party or leader nothing happens.
        if (DatabasePartyMember* leader = getMember(getCurrentPartyLeader()))
            leader->forgetAbility(FixedName::fromText("ti810_00"));
    }
    // The display still shows the state from before the load, so the loaded value is told again.
    tellProgress(0, progressValue_);
}

// The byte table rests at 255 in every place. All blocks are zeroed first and block 1 is then
// filled with set bits, so the two block steps cannot change places: the wide clear would wipe
// block 1.
void DatabasePartyManager::resetFieldQuestRecord() {
    std::memset(byteTable_, 0xff, sizeof byteTable_);
    std::memset(fieldQuestBlocks_, 0, sizeof fieldQuestBlocks_);
    std::memset(fieldQuestBlocks_[1], 0xff, sizeof fieldQuestBlocks_[1]);
}

std::uint32_t DatabasePartyManager::getFieldQuestBlockWord(std::int32_t block, std::int32_t word) const {
    if (block < 0 || block >= kFieldQuestBlocks || word < 0 || word >= kFieldQuestBlockWords) return 0;
    return fieldQuestBlocks_[block][word];
}

// A second call keeps the existing manager. If memory runs out the pointer stays null, which is
// why users of instance() test it.
void DatabasePartyManager::createInstance() {
    if (gManager == nullptr) gManager = new (std::nothrow) DatabasePartyManager();
}

DatabasePartyManager* DatabasePartyManager::instance() {
    return gManager;
}

// Deleting null is harmless, so this may be called without a manager; clearing the pointer lets
// createInstance() build a new one.
void DatabasePartyManager::destroyInstance() {
    delete gManager;
    gManager = nullptr;
}

// Each member slot is registered whether in use or not, so the set of sections does not depend on
// who is in the party; restoreMember() sorts out the unused ones. The registered objects are parts
// of the manager, so it has to outlive their registration.
void DatabasePartyManager::registerSections() {
    registerSaveSection(this);
    registerSaveSection(&party_);
    for (DatabasePartyMember& m : members_) registerSaveSection(&m);
    struct Registerer : ItemBagSet::IBagVisitor {
        void visit(ItemBag* bag) override { registerSaveSection(bag); }
    } registerer;
    bags_.visitBags(&registerer);
}

// The ability item is created first, because the bag stores the text made from its id and not the
// item name. A none id means that nothing was created or pushed.
AbilityId DatabasePartyManager::addAbilityItemToBag(const FixedName& itemName, bool boosted) {
    constexpr std::int32_t kAbilityBag = 5;
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    if (abilities == nullptr) return AbilityId();
    const AbilityId id = abilities->addAbilityItem(nullptr, itemName, boosted);
    if (id.isNone()) return id;
    const FixedName text = id.getName();
    const std::int32_t result = bags_.push(kAbilityBag, text, 1);
    // The bag took nothing, so the new ability item is cleared again; otherwise it would stay in
    // use with no bag entry leading to it.
    if (result == 0) {
        abilities->clearAbilityItem(id);
        return AbilityId();
    }
    // Counted under the plain item name, so that items of one kind add up although each has its
    // own id text.
    recordObtained(itemName, 1);
    // Result 2 still keeps the item and returns its id; it is only noted in the log.
    if (result == 2) debugPrintf("[DB] ability over %s -> %s\n", itemName.c_str(), text.c_str());
    return id;
}

// Lets go of members, party and bags but leaves the progress tables and counters, which reset()
// clears.
void DatabasePartyManager::release() {
    releasePartyData();
    currentPartyIndex_ = 0;
    locationId_ = FixedName{};
    defaultSaveKind_ = 0;
    bags_.resetAll();
}

// Index 0 has the only party. Any other index gives null, including the 255 that marks a member in
// no party.
DatabaseParty* DatabasePartyManager::getParty(std::int32_t index) {
    return index == 0 ? &party_ : nullptr;
}

DatabaseParty* DatabasePartyManager::currentParty() {
    return getParty(currentPartyIndex_);
}

// Index 1 is accepted as well; while it is set, currentParty() is null, the leader reads -1 and
// the name is empty. A refused index leaves the current one in place.
bool DatabasePartyManager::setCurrentPartyIndex(std::int32_t index) {
    if (index != 0 && index != 1) return false;
    currentPartyIndex_ = index;
    return true;
}

// A -1 stands for no current party as well as for a party without a leader.
std::int32_t DatabasePartyManager::getCurrentPartyLeader() {
    DatabaseParty* party = currentParty();
    return party != nullptr ? party->getLeader() : -1;
}

FixedName DatabasePartyManager::getCurrentPartyName() {
    DatabaseParty* party = currentParty();
    return party != nullptr ? party->getName() : FixedName{};
}

const std::uint8_t* DatabasePartyManager::findPartyRow(const FixedName& name) {
    return findResidentRow(kSheetParty, name);
}

// Refuses a name already in use and a fourth member, returning -1 for both. A name without a sheet
// row is reported but still becomes a member, with its handle returned and no battle spec applied,
// so a valid handle does not promise a partyRow.
std::int32_t DatabasePartyManager::addMember(const FixedName& name) {
    // Names must be unique because findMemberByName() stops at the first match; a second member of
    // the same name could not be found.
    if (findMemberByName(name) != -1) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner, "すでに同じ名前のパーティメンバーがいます<%s>。",
                         name.c_str());
        return -1;
    }
    // A loaded count may say fewer members than are in use: every slot taken refuses too.
    if (memberCount_ > 2 || memberIds_.usedCount() >= memberIds_.capacity()) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner, "パーティメンバー数がＭＡＸです。");
        return -1;
    }
    Gf::GfIdNodeList::Node* node = memberIds_.allocate();
    if (node == nullptr || node->index >= kPartyMemberSlots)
        plat::os::fatal("[DB] member id list handed out slot %d", node != nullptr ? std::int32_t(node->index) : -1);
    // The handle joins slot and generation: index 1 with generation 4 gives 00040001.
    const std::int32_t handle = std::int32_t(node->index) | std::int32_t(node->generation) << 16;
    // Advanced once the handle is built, so the next member to take this slot gets a different
    // handle and copies of the old one stop matching.
    Gf::GfIdNodeList::advanceGeneration(node);
    DatabasePartyMember& m = members_[node->index];
    // The reset comes before the handle, name and in-use flag are written, since it would wipe
    // them.
    m.reset();
    m.handle = handle;
    m.name = name;
    m.memberFlags |= DatabasePartyMember::kInUse;
    // Every member counts, so that removeMember's decrease always matches an increase.
    ++memberCount_;
    m.partyRow = findPartyRow(name);
    if (m.partyRow == nullptr) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner, "party.xlsに<%s>が定義されていません。",
                         name.c_str());
        return handle;
    }
    const FixedName spec = Pt::name(m.partyRow, fieldIndex(ds::schema::kPartyFields, "sBattleCharaSpecId"));
    // The spec is stored even when empty, but applied only when there is one. A failed apply is
    // reported and the member stays.
    m.setSecondarySpec(spec);
    if (!spec.isEmpty() && !m.applyCharaSpec(spec))
        reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner,
                         "party.xls中の<%s>のバトルキャラスペック<%s>がみつかりません。", name.c_str(), spec.c_str());
    return handle;
}

// After a refused add the handle is -1, for which getMember() gives null, so no record is touched.
std::int32_t DatabasePartyManager::addMember(const FixedName& name, std::uint8_t specByte) {
    const std::int32_t handle = addMember(name);
    if (DatabasePartyMember* m = getMember(handle)) m->specByte = specByte;
    return handle;
}

// Returns false for an unknown or already removed handle, so removing twice does no harm.
bool DatabasePartyManager::removeMember(std::int32_t handle) {
    DatabasePartyMember* m = getMember(handle);
    if (m == nullptr) return false;
    // Done while the record is intact: the party is found through the member's partyIndex, and the
    // handle stops resolving once the record is reset.
    removeMemberFromParty(handle);
    m->reset();
    m->handle = -1;
    // Frees the slot's id for the next addMember().
    memberIds_.removeAt(std::uint32_t(handle & 0xFFFF));
    if (memberCount_ > 0) --memberCount_;
    // findMemberByName() trusts its remembered pair without looking at the record, so a pair
    // naming this member has to be forgotten here.
    if (lookupValid_ && lookupHandle_ == handle) {
        lookupValid_ = false;
        lookupHandle_ = -1;
        lookupName_ = FixedName{};
    }
    return true;
}

// The one gate from handle to record. The slot picks the record, and the whole handle must then
// match, so after slot 1 has been given to someone else the earlier handle 00040001 yields null.
// Callers keep the handle, not the pointer, because the record is reused.
DatabasePartyMember* DatabasePartyManager::getMember(std::int32_t handle) {
    if (handle == -1 || (handle & 0xFF00) != 0) return nullptr;
    // The slot is checked before it indexes the three records: a script's handle may hold any slot.
    const std::int32_t slot = handle & 0xFFFF;
    if (slot >= kPartyMemberSlots) return nullptr;
    DatabasePartyMember& m = members_[slot];
    return m.handle == handle && m.isInUse() ? &m : nullptr;
}

// Goes by slot alone without a generation check, so it answers with whoever holds the slot now.
DatabasePartyMember* DatabasePartyManager::memberAtSlot(std::int32_t slot) {
    if (slot < 0 || slot >= kPartyMemberSlots || !members_[slot].isInUse()) return nullptr;
    return &members_[slot];
}

// Remembers the last name found, which makes repeated questions about one member cheap. A miss is
// not remembered, so a member added later under that name is found at once.
std::int32_t DatabasePartyManager::findMemberByName(const FixedName& name) {
    if (name.isEmpty()) return -1;
    if (lookupValid_ && lookupName_ == name) return lookupHandle_;
    for (DatabasePartyMember& m : members_) {
        if (!m.isInUse() || m.name != name) continue;
        lookupName_ = name;
        lookupHandle_ = m.handle;
        lookupValid_ = true;
        return m.handle;
    }
    return -1;
}

FixedName DatabasePartyManager::getMemberName(std::int32_t handle) {
    const DatabasePartyMember* m = getMember(handle);
    return m != nullptr ? m->name : FixedName{};
}

FixedName DatabasePartyManager::getMemberCharaSpec(std::int32_t handle) {
    const DatabasePartyMember* m = getMember(handle);
    return m != nullptr ? m->charaSpec : FixedName{};
}

// Takes over just the id of the given character handle.
bool DatabasePartyManager::setMemberChara(std::int32_t handle, const DatabaseCharaHandle& chara) {
    DatabasePartyMember* m = getMember(handle);
    if (m == nullptr) return false;
    m->chara.setId(chara.getId());
    return true;
}

DatabaseCharaHandle DatabasePartyManager::getMemberChara(std::int32_t handle) {
    const DatabasePartyMember* m = getMember(handle);
    return m != nullptr ? m->chara : DatabaseCharaHandle();
}

const std::uint8_t* DatabasePartyManager::getMemberPartyRow(std::int32_t handle) {
    const DatabasePartyMember* m = getMember(handle);
    return m != nullptr ? m->partyRow : nullptr;
}

// The member leaves its present party first, so it is not listed twice. Returns 1 when the party
// took it, and 0 for an unknown party or handle or a refused add.
std::int32_t DatabasePartyManager::addMemberToParty(std::int32_t partyIndex, std::int32_t handle) {
    DatabaseParty* party = getParty(partyIndex);
    if (party == nullptr || getMember(handle) == nullptr) return 0;
    removeMemberFromParty(handle);
    return party->addMember(handle) ? 1 : 0;
}

// The record says which party to leave, so no index is needed; a member in no party gives 0.
std::int32_t DatabasePartyManager::removeMemberFromParty(std::int32_t handle) {
    const DatabasePartyMember* m = getMember(handle);
    DatabaseParty* party = m != nullptr ? getParty(m->partyIndex) : nullptr;
    return party != nullptr && party->removeMember(handle) ? 1 : 0;
}

// The 0 for an unknown handle cannot be told from a query that answers 0.
std::int32_t DatabasePartyManager::memberQuery(std::int32_t handle, std::int32_t kind, std::int32_t value) {
    DatabasePartyMember* m = getMember(handle);
    return m != nullptr ? m->query(kind, value) : 0;
}

// Command 3 returns the held count of the named item, 8 prints the battle members and returns 0,
// and 10 renames the current party, giving 1 on success. Other numbers do nothing and return 0.
std::int32_t DatabasePartyManager::partyCommand(std::int32_t command, const FixedName* name) {
    switch (command) {
    case 3: return getItemHeldCount(name);
    case 8: dumpBattleMembers(); return 0;
    case 10: {
        DatabaseParty* party = currentParty();
        if (party == nullptr || name == nullptr) return 0;
        party->setName(*name);
        return 1;
    }
    default: return 0;
    }
}

void DatabasePartyManager::recalculateAllMembers() {
    for (DatabasePartyMember& m : members_)
        if (m.isInUse()) m.recalculate();
}

void DatabasePartyManager::releasePartyData() {
    // The loop walks the records, not the party list, so members in no party are released too.
    for (DatabasePartyMember& m : members_)
        if (m.isInUse()) removeMember(m.handle);
    // Set outright, because a count read from a save may differ from the number of members just
    // removed.
    memberCount_ = 0;
    // The party is cleared after its members have left it, and keeps its number.
    party_.reset(party_.getPartyNumber());
}

// Needed after the party sheet is loaded anew, as the kept row pointers still lead into the old
// data. A name that is gone from the sheet leaves the member with a null row.
void DatabasePartyManager::reloadSheets() {
    for (DatabasePartyMember& m : members_)
        if (m.isInUse()) m.partyRow = findPartyRow(m.name);
}

void DatabasePartyManager::setMemberEquipment(std::int32_t handle, std::int32_t slot, std::int32_t equipmentId) {
    if (DatabasePartyMember* m = getMember(handle)) m->setEquipment(slot, equipmentId);
}

void DatabasePartyManager::dumpBattleMembers() {
    debugPrintf("[btdebug]======= dump battle member =====\n");
    if (DatabaseParty* party = currentParty()) {
        std::int32_t handles[kPartyBattleMax];
        party->getBattleMembers(handles);
        // All three places can be walked whatever the count: unused ones hold -1, for which
        // getMember() gives null.
        for (std::int32_t i = 0; i < kPartyBattleMax; ++i) {
            const DatabasePartyMember* member = getMember(handles[i]);
            if (member == nullptr) continue;
            debugPrintf("[btdebug] --- member[%d] ---\n", i);
            // Names are cut at 16 characters, so printing does not rely on a closing zero within
            // the array.
            debugPrintf("[btdebug] %.16s\n", member->name.chars);
        }
    }
    debugPrintf("[btdebug] ================================\n");
}

void DatabasePartyManager::setMemberStyleText(std::int32_t handle, const FixedName& text) {
    if (DatabasePartyMember* m = getMember(handle)) m->styleText = text;
}

void DatabasePartyManager::setMemberStyleColour(std::int32_t handle, std::uint8_t colour) {
    if (DatabasePartyMember* m = getMember(handle)) m->colour = colour;
}

void DatabasePartyManager::refreshMember(std::int32_t handle) {
    if (DatabasePartyMember* m = getMember(handle)) m->recalculate();
}

std::int32_t DatabasePartyManager::getScriptWord(std::int32_t index) const {
    return index >= 0 && index < kScriptWordCount ? scriptWords_[index] : 0;
}

void DatabasePartyManager::setScriptWord(std::int32_t index, std::int32_t value) {
    if (index >= 0 && index < kScriptWordCount) scriptWords_[index] = value;
}

FixedName DatabasePartyManager::getNameTableEntry(std::int32_t index) const {
    return index >= 0 && index < kNameTableEntries ? nameTable_[index] : FixedName{};
}

void DatabasePartyManager::setNameTableEntry(std::int32_t index, const FixedName& name) {
    if (index >= 0 && index < kNameTableEntries) nameTable_[index] = name;
}

// Sets id and kind only; position and area names stay as they were, unlike in beginLocation().
void DatabasePartyManager::setLocation(const FixedName& id, std::uint8_t kind) {
    locationId_ = id;
    locationKind_ = kind;
}

namespace {
bool inRange(std::int32_t v, std::int32_t count) {
    return v >= 0 && v < count;
}
// A kind outside the table is reported, while a bad entry or slot number is quietly refused. The
// setters test locked_ first, so a locked write gives no report.
bool knownKind(std::int32_t kind) {
    if (inRange(kind, kTableKinds)) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, 0, "[DB] table kind %d outside 0..16", kind);
    return false;
}
}  // namespace

std::int32_t DatabasePartyManager::getTable150Value(std::int32_t entry, std::int32_t slot) const {
    return inRange(entry, kTable150Entries) && inRange(slot, kTable150Slots) ? table150_[entry][slot] : 0;
}
// Values are cut to 16 bits: 70000 is stored as 4464. While locked_ is set the write is dropped
// without notice, as in the other setters of the 150 and 512 tables.
void DatabasePartyManager::setTable150Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (!locked_ && inRange(entry, kTable150Entries) && inRange(slot, kTable150Slots))
        table150_[entry][slot] = std::uint16_t(value);
}
bool DatabasePartyManager::testKindBit150(std::int32_t kind, std::int32_t entry) const {
    return knownKind(kind) && inRange(entry, kTable150Entries) && kind150_[kind].test(std::size_t(entry));
}
void DatabasePartyManager::setKindBit150(std::int32_t kind, std::int32_t entry, bool on) {
    if (locked_ || !knownKind(kind) || !inRange(entry, kTable150Entries)) return;
    // Set 15 is the cleared set: each clear-to-set change counts one clear of the quest.
    constexpr std::int32_t kClearedSet = 15;
    // Setting a bit that is already set does not count again, and the count stops at 255 instead
    // of wrapping to 0. The test has to come before the bit is written below, or the change could
    // not be seen.
    if (kind == kClearedSet && on && !kind150_[kind].test(std::size_t(entry)) && questClearCounts_[entry] < 255)
        ++questClearCounts_[entry];
    kind150_[kind].set(std::size_t(entry), on);
}
// Reads the clear count, not the bit in set 15, so it stays true after that bit is cleared or
// resetProgressTables() empties the sets.
bool DatabasePartyManager::testFirstSeen150(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) && questClearCounts_[entry] != 0;
}
bool DatabasePartyManager::testProgressBit150(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) && progress150_.test(std::size_t(entry));
}
// Only setting a bit with flag 0 stamps the times. Clearing it, or passing another flag, changes
// the bit alone.
void DatabasePartyManager::setProgressBit150(std::int32_t flag, std::int32_t entry, bool on) {
    if (locked_ || !inRange(entry, kTable150Entries)) return;
    progress150_.set(std::size_t(entry), on);
    if (!on || flag != 0) return;
    // A 0 means not stamped yet, so the first time is kept when the bit is cleared and set again.
    // Real and game time are tested separately.
    if (firstSetTime_[entry] == 0) firstSetTime_[entry] = realTimeNow();
    if (firstSetPlay_[entry] == 0) firstSetPlay_[entry] = gameTimeNow();
}
std::uint32_t DatabasePartyManager::getFirstSetTime(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) ? firstSetTime_[entry] : 0;
}
std::uint32_t DatabasePartyManager::getFirstSetPlaySeconds(std::int32_t entry) const {
    return inRange(entry, kTable150Entries) ? firstSetPlay_[entry] : 0;
}
std::int32_t DatabasePartyManager::getTable512Value(std::int32_t entry, std::int32_t slot) const {
    return inRange(entry, kTable512Entries) && inRange(slot, kTable512Slots) ? table512_[entry][slot] : 0;
}
void DatabasePartyManager::setTable512Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (!locked_ && inRange(entry, kTable512Entries) && inRange(slot, kTable512Slots))
        table512_[entry][slot] = std::uint16_t(value);
}
bool DatabasePartyManager::testKindBit512(std::int32_t kind, std::int32_t entry) const {
    return knownKind(kind) && inRange(entry, kTable512Entries) && kind512_[kind].test(std::size_t(entry));
}
void DatabasePartyManager::setKindBit512(std::int32_t kind, std::int32_t entry, bool on) {
    if (!locked_ && knownKind(kind) && inRange(entry, kTable512Entries)) kind512_[kind].set(std::size_t(entry), on);
}
bool DatabasePartyManager::testBit512(std::int32_t entry) const {
    return inRange(entry, kTable512Entries) && bits512_.test(std::size_t(entry));
}
void DatabasePartyManager::setBit512(std::int32_t entry, bool on) {
    if (!locked_ && inRange(entry, kTable512Entries)) bits512_.set(std::size_t(entry), on);
}

// A place outside the table reads 0, while an untouched one reads 255 after
// resetFieldQuestRecord(), so the two can be told apart.
std::int32_t DatabasePartyManager::getByteTableValue(std::int32_t position) const {
    return inRange(position, kByteTableSize) ? byteTable_[position] : 0;
}
// Keeps the low 8 bits, and unlike the table setters above does not look at locked_.
void DatabasePartyManager::setByteTableValue(std::int32_t position, std::int32_t value) {
    if (inRange(position, kByteTableSize)) byteTable_[position] = std::uint8_t(value);
}

// Clears part of the progress for another run through the game. Quest clear counts, first-set
// times, progress150_, bits512_ and money are not touched, so they carry over; reset() is the one
// that clears those. It works even while locked_ is set.
void DatabasePartyManager::resetProgressTables() {
    std::memset(table150_, 0, sizeof table150_);
    for (auto& k : kind150_) k.reset();
    std::memset(table512_, 0, sizeof table512_);
    for (auto& k : kind512_) k.reset();
    resetFieldQuestRecord();
    keyItemCountA_ = 0;
    // Only the first kWorkValuesReset values go; the rest of the table is kept. The event flags
    // and script words below are split in the same way, the flags losing their first part and the
    // words their last.
    std::memset(table288_, 0, kWorkValuesReset * sizeof table288_[0]);
    for (std::int32_t i = 0; i < kEventFlagsReset; ++i) eventFlags_.reset(std::size_t(i));
    std::memset(searchItems_, 0, sizeof searchItems_);
    life_ = LifeValues();
    for (std::int32_t i = kScriptModeWordFirst; i < kScriptWordCount; ++i) scriptWords_[i] = 0;
    worldTime_ = 0;
    gpAux_ = 0;
    countPlaythrough();
    clearStoredBlock();
}

void DatabasePartyManager::setLifeValues(float m, float s, std::int32_t word, float a, float d) {
    // The rise is taken against the old value, so this has to run before m is stored. Going from
    // 0.25 to 0.75 sets ml to 0.5; a fall or an equal value leaves the previous ml standing. The s
    // and sl pair works alike.
    if (m > life_.m) life_.ml = m - life_.m;
    if (s > life_.s) life_.sl = s - life_.s;
    life_.a = a;
    life_.m = m;
    life_.s = s;
    life_.word = word;
    life_.d = d;
}

void DatabasePartyManager::printLifeReport() const {
    char line[128];
    // Values are printed as hundredths, and T is the sum of m and s: 0.25 and 0.5 show as T:75.00.
    // Longer text is cut to fit the line.
    std::snprintf(line, sizeof line, "getLife T:%3.2f/D:%3.2f/M:%3.2f/S:%3.2f/A:%3.2f/Ml:%3.2f/Sl:%3.2f",
                  double((life_.m + life_.s) * 100.0f), double(life_.d * 100.0f), double(life_.m * 100.0f),
                  double(life_.s * 100.0f), double(life_.a * 100.0f), double(life_.ml * 100.0f),
                  double(life_.sl * 100.0f));
    debug::DebugDraw::printLine(line, -1);
}

namespace {
bool rewardSlot(std::int32_t index) {
    return index >= 0 && index < kRewardSlots;
}
}  // namespace

std::uint32_t DatabasePartyManager::getRewardCounter(std::int32_t index) const {
    return rewardSlot(index) ? rewardCounters_[index] : 0;
}

void DatabasePartyManager::setRewardCounter(std::int32_t index, std::uint32_t value) {
    if (rewardSlot(index)) rewardCounters_[index] = value;
}

// One bit per slot in a 64-bit word; a slot outside the range reads as not delivered.
bool DatabasePartyManager::isRewardDelivered(std::int32_t index) const {
    return rewardSlot(index) && ((rewardDelivered_ >> index) & 1u) != 0;
}

void DatabasePartyManager::markRewardDelivered(std::int32_t index) {
    // The 1 is widened before the shift, because shifting a 32-bit 1 by 32 or more is undefined.
    // Marking a slot twice changes nothing.
    if (rewardSlot(index)) rewardDelivered_ |= std::uint64_t(1) << index;
}

std::uint32_t DatabasePartyManager::getTrophyRewardWord(std::int32_t trophy) const {
    return rewardSlot(trophy) ? trophyRewardWords_[trophy] : 0;
}

void DatabasePartyManager::setTrophyRewardWord(std::int32_t trophy, std::uint32_t value) {
    if (rewardSlot(trophy)) trophyRewardWords_[trophy] = value;
}

bool DatabasePartyManager::isTrophyRewardDelivered(std::int32_t trophy) const {
    return rewardSlot(trophy) && ((trophyRewardDelivered_ >> trophy) & 1u) != 0;
}

void DatabasePartyManager::markTrophyRewardDelivered(std::int32_t trophy) {
    if (rewardSlot(trophy)) trophyRewardDelivered_ |= std::uint64_t(1) << trophy;
}

void DatabasePartyManager::clearRecordA() {
    std::memset(recordA40_, 0, sizeof recordA40_);
    std::memset(recordA112_, 0, sizeof recordA112_);
    std::memset(recordAWords_, 0, sizeof recordAWords_);
    recordAName_ = FixedName{};
}

void DatabasePartyManager::clearRecordB() {
    for (auto& pair : recordBNames_) pair[0] = pair[1] = FixedName{};
    std::memset(recordBTail_, 0, sizeof recordBTail_);
}

// A row past the end is reported with the table's size, while a negative row or a bad byte index
// is only printed; all of them read 0. A value above 1 in the switch row is reported but still
// returned.
std::int32_t DatabasePartyManager::getSearchItemValue(std::int32_t row, std::int32_t index) const {
    if (row >= kSearchItemRows) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleSearchItems, "検索アイテムの最大数をオーバーしました。<%d個>",
                         kSearchItemRows);
        return 0;
    }
    if (row < 0 || index < 0 || index >= kSearchItemBytes) {
        debugPrintf("[DB] search item row %d byte %d lies outside the table\n", row, index);
        return 0;
    }
    const std::int32_t value = searchItems_[row][index];
    if (row == kSearchItemSwitchRow && value > 1)
        reportDebugError(nullptr, kSource, __LINE__, kRoleSearchItems,
                         "8月17日以降新規NEW GAMEからプレイしている場合は、メモリ破壊の恐れがあるので至急ご報告ください！！！"
                         "それより古い場合は大丈夫です。");
    return value;
}

void DatabasePartyManager::setSearchItemValue(std::int32_t row, std::int32_t index, std::int32_t value) {
    if (row < 0 || row >= kSearchItemRows || index < 0 || index >= kSearchItemBytes) {
        debugPrintf("[DB] search item row %d byte %d lies outside the table\n", row, index);
        return;
    }
    // Row 49 is a switch; another value is a script fault (saves of one old build held such
    // bytes), kept as given.
    if (row == kSearchItemSwitchRow && value != 0 && value != 1)
        reportDebugError(nullptr, kSource, __LINE__, kRoleSearchItems,
                         "8月17日以降の新規NEW GAMEからプレイしている場合は、メモリ破壊の恐れがあるので至急ご報告ください！！！"
                         "それより古い場合は大丈夫です。");
    // Stored as one byte, so 256 becomes 0 and -1 becomes 255.
    searchItems_[row][index] = std::uint8_t(value);
}

bool DatabasePartyManager::testHistoryBit(std::int32_t row, std::int32_t bit) const {
    if (row < 0 || row >= kHistoryWords || bit < 0 || bit >= 32) return false;
    return ((historyBits_[row] >> bit) & 1u) != 0;
}

void DatabasePartyManager::setHistoryBit(std::int32_t row, std::int32_t bit, bool on) {
    if (row < 0 || row >= kHistoryWords || bit < 0 || bit >= 32) return;
    historyBits_[row] = on ? historyBits_[row] | (1u << bit) : historyBits_[row] & ~(1u << bit);
}

// Each row has two values, and bit kHistoryBankBit of its history bits picks the one in use.
// Changing that bit through setHistoryBit() switches to the other value without altering either.
std::int32_t DatabasePartyManager::getHistoryValue(std::int32_t row) const {
    if (row < 0 || row >= kHistoryWords) return 0;
    return historyValues_[historyBits_[row] >> kHistoryBankBit & 1u][row];
}

// Writes to the bank the row has selected now, so a caller that wants the other bank must switch
// the bit first.
void DatabasePartyManager::setHistoryValue(std::int32_t row, std::int32_t value) {
    if (row < 0 || row >= kHistoryWords) {
        debugPrintf("[DB] history row %d lies outside the table\n", row);
        return;
    }
    historyValues_[historyBits_[row] >> kHistoryBankBit & 1u][row] = value;
}

// This form works on one word shared by all rows and is separate from the row and bit form above.
bool DatabasePartyManager::testHistoryBit(std::int32_t bit) const {
    return bit >= 0 && bit < 32 && ((historyBitWord_ >> bit) & 1u) != 0;
}

void DatabasePartyManager::setHistoryBit(std::int32_t bit, bool on) {
    if (bit < 0 || bit >= 32) return;
    historyBitWord_ = on ? historyBitWord_ | (1u << bit) : historyBitWord_ & ~(1u << bit);
}

std::int32_t DatabasePartyManager::getHistoryPhase(std::int32_t row) const {
    return row >= 0 && row < kHistoryWords ? std::int32_t(historyBits_[row] >> kHistoryBankBit & 1u) : 0;
}

bool DatabasePartyManager::testGateFlag(std::int32_t row) const {
    if (row < 0 || row >= kGateRows) return false;
    // Flags are packed 32 to a word: row 37 is bit 5 of word 1, since 37 >> 5 is 1 and 37 & 31 is
    // 5.
    return ((gateFlags_[row >> 5] >> (row & 31)) & 1u) != 0;
}

void DatabasePartyManager::setGateFlag(std::int32_t row, bool on) {
    if (row < 0 || row >= kGateRows) return;
    const std::uint32_t mask = 1u << (row & 31);
    gateFlags_[row >> 5] = on ? gateFlags_[row >> 5] | mask : gateFlags_[row >> 5] & ~mask;
}

// Each row holds 64 bits, so the mask is built in 64-bit width. False means the row or bit was out
// of range and nothing changed.
bool DatabasePartyManager::setZoneMaskBit(std::int32_t row, std::int32_t bit, bool on) {
    if (row < 0 || row >= kZoneMaskRows || bit < 0 || bit > 63) {
        debugPrintf("[DB] zone mask row %d bit %d lies outside the table\n", row, bit);
        return false;
    }
    const std::uint64_t mask = std::uint64_t(1) << bit;
    zoneMasks_[row] = on ? zoneMasks_[row] | mask : zoneMasks_[row] & ~mask;
    return true;
}

// A non-empty override hides the default. Clearing the override brings the default back, so it
// need not be set again.
FixedName DatabasePartyManager::getAreaName(std::int32_t which) const {
    if (which != 0 && which != 1) return FixedName{};
    return areaOverride_[which].isEmpty() ? areaDefault_[which] : areaOverride_[which];
}

void DatabasePartyManager::setAreaNameDefault(std::int32_t which, const FixedName& name) {
    if (which == 0 || which == 1) areaDefault_[which] = name;
}

void DatabasePartyManager::setAreaNameOverride(std::int32_t which, const FixedName& name) {
    if (which == 0 || which == 1) areaOverride_[which] = name;
}

// Replaces both overrides, so an empty name here uncovers the default for that area. Only x and z
// are given; the height is stored as 0.
void DatabasePartyManager::beginLocation(const FixedName& id, const FixedName& nameA, const FixedName& nameB,
                                         std::uint8_t kind, float x, float z) {
    areaOverride_[0] = nameA;
    areaOverride_[1] = nameB;
    locationKind_ = kind;
    locationPosition_[0] = x;
    locationPosition_[1] = 0.0f;
    locationPosition_[2] = z;
    locationPosition_[3] = 1.0f;
    locationId_ = id;
}

void DatabasePartyManager::endLocation(const FixedName& id) {
    // Only the location now in force can be ended. If A begins, then B, a late end of A does
    // nothing and B keeps its names; an empty id never matches.
    if (locationId_.isEmpty() || id != locationId_) return;
    areaOverride_[0] = areaOverride_[1] = FixedName{};
    locationKind_ = 0;
    locationId_ = FixedName{};
}

// The report is a trace of the call, not a failure; the id is stored in either case.
void DatabasePartyManager::setLastSelectedHistoryId(const FixedName& id) {
    debugPrintf("[DatabasePartyManager::setLastSelectedHistoryId] %.16s\n", id.chars);
    reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner, "[DatabasePartyManager::setLastSelectedHistoryId] %.16s",
                     id.chars);
    setNamed(StoredName::kLastHistoryId, id);
}

void DatabasePartyManager::setLastSelectedChaosHistoryId(const FixedName& id) {
    debugPrintf("[DatabasePartyManager::setLastSelectedChaosHistoryId] %.16s\n", id.chars);
    reportDebugError(nullptr, kSource, __LINE__, kRoleSomePlanner,
                     "[DatabasePartyManager::setLastSelectedChaosHistoryId] %.16s", id.chars);
    setNamed(StoredName::kLastChaosHistoryId, id);
}

namespace {
// Adds in 64 bits and clamps to the counter's own range, so counters stop at their ends instead of
// wrapping: an 8-bit counter at 250 plus 10 becomes 255, and one at 3 minus 5 becomes 0.
template <class T>
void addSaturating(T& counter, std::int32_t amount) {
    const std::int64_t sum = std::int64_t(counter) + amount;
    counter = T(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<T>::max()));
}
}  // namespace

std::uint32_t DatabasePartyManager::getItemUseCount(std::int32_t number) const {
    return number >= 0 && number < 64 ? itemUse_[number] : 0;
}

void DatabasePartyManager::addItemCounter16(std::int32_t number, std::int32_t amount) {
    if (number >= 0 && number < 256) addSaturating(itemCounters16_[number], amount);
}

std::int32_t DatabasePartyManager::getItemCounter16(std::int32_t number) const {
    return number >= 0 && number < 256 ? itemCounters16_[number] : 0;
}

void DatabasePartyManager::addItemCategoryCounter(std::int32_t category, std::int32_t amount) {
    if (category >= 0 && category < kItemBagCategories) addSaturating(itemCategoryCounters_[category], amount);
}

std::uint32_t DatabasePartyManager::getItemCategoryCounter(std::int32_t category) const {
    return category >= 0 && category < kItemBagCategories ? itemCategoryCounters_[category] : 0;
}

std::uint32_t DatabasePartyManager::getItemKindCounter(std::int32_t kind) const {
    return kind >= 0 && kind < kItemBagCategories ? itemKindCounters_[kind] : 0;
}

std::int32_t DatabasePartyManager::getWeaponCounter(std::int32_t number) const {
    return number >= 0 && number < 128 ? weaponCounters_[number] : 0;
}

std::int32_t DatabasePartyManager::getShieldCounter(std::int32_t number) const {
    return number >= 0 && number < 128 ? shieldCounters_[number] : 0;
}

// A name that gives no index below 256 is not counted.
void DatabasePartyManager::countAccessory(const FixedName& name) {
    if (const std::int32_t i = itemIndex(name, 256); i >= 0) addSaturating(accessoryCounters_[i], 1);
}

std::int32_t DatabasePartyManager::getAccessoryCounter(std::int32_t number) const {
    return number >= 0 && number < 256 ? accessoryCounters_[number] : 0;
}

// Both counters rise by at most 255 a call, and an amount of 0 or less adds nothing, which makes
// it a way to read the total. resetProgressTables() clears keyItemCountA_ only, so the returned
// keyItemCountB_ runs on across playthroughs.
std::int32_t DatabasePartyManager::addTrophyItemCount(std::int32_t amount) {
    if (amount > 0) {
        addSaturating(keyItemCountA_, std::min(amount, 255));
        addSaturating(keyItemCountB_, std::min(amount, 255));
    }
    return keyItemCountB_;
}

void DatabasePartyManager::markItemObtained(std::int32_t number) {
    if (number >= 0 && number < 128) itemObtained_.set(std::size_t(number));
}

bool DatabasePartyManager::isItemMarkedObtained(std::int32_t number) const {
    return number >= 0 && number < 128 && itemObtained_.test(std::size_t(number));
}

// False means an unknown member or a bad index; the setters after it drop a call for an unknown
// handle without telling the caller.
bool DatabasePartyManager::setMemberParam(std::int32_t handle, std::int32_t index, std::int32_t value) {
    DatabasePartyMember* m = getMember(handle);
    if (m == nullptr || index < 0 || index >= DatabasePartyMember::kParams) return false;
    m->setParam(index, value);
    return true;
}

void DatabasePartyManager::setMemberHp(std::int32_t handle, std::int32_t value) {
    if (DatabasePartyMember* m = getMember(handle)) m->setHp(value);
}

void DatabasePartyManager::setMemberHpRatio(std::int32_t handle, std::int32_t a, std::int32_t b) {
    if (DatabasePartyMember* m = getMember(handle)) m->setHpRatio(a, b);
}

void DatabasePartyManager::setMemberQvt(std::int32_t handle, std::int32_t value) {
    if (DatabasePartyMember* m = getMember(handle)) m->setGauge(value);
}

void DatabasePartyManager::setMemberQvtRatio(std::int32_t handle, std::int32_t a, std::int32_t b) {
    if (DatabasePartyMember* m = getMember(handle)) m->setGaugeRatio(a, b);
}

bool DatabasePartyManager::hasMemberAbility(std::int32_t handle, const FixedName& ability) {
    DatabasePartyMember* m = getMember(handle);
    return m != nullptr && m->knowsAbility(ability);
}

bool DatabasePartyManager::learnMemberAbility(std::int32_t handle, const FixedName& ability) {
    DatabasePartyMember* m = getMember(handle);
    return m != nullptr && m->learnAbility(ability);
}

bool DatabasePartyManager::forgetMemberAbility(std::int32_t handle, const FixedName& ability) {
    DatabasePartyMember* m = getMember(handle);
    return m != nullptr && m->forgetAbility(ability);
}

// Returns how many abilities the member has learned, read after sorting; 0 also stands for an
// unknown handle.
std::int32_t DatabasePartyManager::sortMemberAbilities(std::int32_t handle) {
    DatabasePartyMember* m = getMember(handle);
    if (m == nullptr) return 0;
    m->sortAbilities();
    return m->learnedCount;
}

// True when the member's own clearing returns something other than 0, and false for an unknown
// handle.
bool DatabasePartyManager::clearMemberAbilities(std::int32_t handle) {
    DatabasePartyMember* m = getMember(handle);
    return m != nullptr && m->clearAbilities() != 0;
}

// Looks through the styles of the current party. With no manager or no current party the answer is
// false, the same as for an item nobody wears.
bool isEquippedInAnyStyle(std::int32_t equipmentId) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    return party != nullptr && party->isEquippedInAnyStyle(equipmentId);
}

bool isAbilityInAnyStyle(std::int32_t abilityId) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    return party != nullptr && party->isAbilityInAnyStyle(abilityId);
}

}  // namespace vireo::db
