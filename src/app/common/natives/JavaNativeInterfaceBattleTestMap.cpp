/*
 * Turns script calls into calls on the zone interface, the party state, the database and the scene
 * data sheet. Each native pops its arguments last first, then looks up the service it needs; a
 * native with a result pushes one even when the service is absent, so the script's stack stays
 * balanced. The zone and the loaders come through the function pointers in gSources, and an absent
 * service is reported once per native. Battle-scene and test-map creation share gRememberedBlock,
 * which createRememberedZone builds from again.
 */
#include "JavaNativeInterfaceBattleTestMap.h"

#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabaseZoneRecord.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/natives/NativeSupport.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_gf/QuickSort.h>

#include <cstring>
#include <mutex>
#include <set>
#include <tuple>

namespace vireo::lang::java::natives {
namespace {

using window::popBool;
using window::popFloat;
using window::popInt;
using window::popName;
using window::pushBool;

ZoneNativeSources gSources;
// Written before the zone is asked to create the block, so it keeps the number whatever the zone
// answers.
std::int32_t gRememberedBlock = 0;

// Jump flags of the script jumps; the zone decides what they mean.
constexpr std::uint32_t kJumpFlags = 4;
// Load flags of the creation rows.
constexpr std::uint32_t kLoadStep = 9;
constexpr std::uint32_t kLoadStepGui = 257;
constexpr std::uint32_t kLoadTestMap = 3;
// Numerically this is kLoadStep with 512 added (9 + 512 = 521).
constexpr std::uint32_t kLoadBattleMap = 521;
// The loader that takes the test map's background set.
constexpr std::int32_t kTestMapLoader = 4;
// The one zone number for which prepareBattleTestMap asks for a different background set.
constexpr std::int32_t kTestMapBgZone = 911;
// Bit 20 of the second flags word: the debug battle scenes use fixed blocks.
constexpr std::uint32_t kDebugBlockOverride = 1u << 20;
// Sizes both arrays of listZoneSlotNames; names beyond it are dropped.
constexpr std::int32_t kSlotListMax = 256;

// Keyed by the texts' addresses: the callers pass literals, and a lookup of a notice already
// said allocates nothing, however often a polling script asks.
using NoticeKey = std::tuple<const char*, const char*, const char*>;
std::mutex gNoticeLock;
// The key compares pointers, not characters: equal texts at two addresses count as two notices.
std::set<NoticeKey> gNoticesSaid;

void sayAbsent(const char* native, const char* what) { sayAbsentOnce("BattleTestMap", native, what); }

// Asks the source on each call and keeps no copy, so a zone interface that appears or goes later
// is noticed.
zone::ZoneInterface* zoneOrSay(const char* native) {
    zone::ZoneInterface* z = gSources.zone ? gSources.zone() : nullptr;
    if (!z) sayAbsent(native, "the zone interface");
    return z;
}

// Answers 0 when the zone interface is absent; prepareBattleTestMap takes any other value as a
// creation that began.
std::int32_t createZone(const char* native, std::int32_t zone, std::uint32_t flags) {
    zone::ZoneInterface* z = zoneOrSay(native);
    return z ? z->createZone(zone, 0, flags) : 0;
}

// The jumps: zone, then as many names as the row takes (the rest stay empty).
template <int Names>
void jump(VmContext* c) {
    // There are three names whatever the row, because requestZoneChange takes three texts: jump<1>
    // fills names[0] and passes the other two as they were initialized.
    FixedName names[3] = {};
    // The script's last argument is on top, so the names fill from the highest index down: jump<2>
    // pops names[1], names[0], then the zone. For jump<0> the loop does not run.
    for (int i = Names - 1; i >= 0; --i) names[i] = popName(c);
    const std::int32_t zone = popInt(c);
    zone::ZoneInterface* z = zoneOrSay("jumpToZone");
    if (!z) {
        pushInt(c, 0);
        return;
    }
    // The same four zeros serve both array parameters of the request.
    const std::int32_t none[4] = {};
    pushInt(c, z->requestZoneChange(zone, kJumpFlags, nullptr, none, none, names[0].c_str(), names[1].c_str(),
                                    names[2].c_str()));
}

// The mode-word rows: clear (0), set (1) and get of one of the seven words.
db::DatabasePartyManager* partyOrSay() {
    // Every read and write of a mode word comes through here, so their notices share one native
    // name and an absent party is reported once for all of them.
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (!party) sayAbsent("scriptModeWord", "the party state");
    return party;
}
template <int Word, int Value>
void writeModeWord(VmContext*) {
    // Word and Value are fixed at compile time, so the row has no argument to pop. Without a party
    // the write is dropped.
    if (db::DatabasePartyManager* party = partyOrSay()) party->setScriptModeWord(Word, Value);
}
template <int Word>
void readModeWord(VmContext* c) {
    db::DatabasePartyManager* party = partyOrSay();
    // An absent party reads as 0, the same as a cleared word.
    pushInt(c, party ? party->getScriptModeWord(Word) : 0);
}

void getCurrentZoneId(VmContext* c) { pushInt(c, db::getCurrentZoneId()); }

void getZoneState(VmContext* c) {
    zone::ZoneInterface* z = zoneOrSay("getZoneState");
    // Here absence is -1, not the 0 that the creation rows use.
    pushInt(c, z ? z->getZoneState() : -1);
}

void sendZoneTrigger(VmContext* c) {
    // Popped before the zone is looked up, so the argument leaves the stack even when there is no
    // zone to trigger.
    const std::int32_t trigger = popInt(c);
    if (zone::ZoneInterface* z = zoneOrSay("sendZoneTrigger")) z->requestTrigger(zone::ZoneTrigger(trigger));
}

// Characters 3 to 6 of the name, fewer when it ends earlier, make the slot name looked for.
void findZoneSlotByNamePart(VmContext* c) {
    const FixedName name = popName(c);
    // Zeroed and filled with four characters at most, so it stays terminated: "abcdefgh" gives
    // "defg" and "abcde" gives "de".
    char part[16] = {};
    for (int i = 0; i < 4 && name.chars[3 + i] != '\0'; ++i) part[i] = name.chars[3 + i];
    zone::ZoneInterface* z = zoneOrSay("findZoneSlotByNamePart");
    pushInt(c, z ? z->findZoneByDescriptionName(part) : -1);
}

// Order used by quickSort16, which moves 16-byte records: the bytes are copied back into names so
// that FixedName's own comparison decides.
int compareNames(const Gf::QuickSortRecord16& a, const Gf::QuickSortRecord16& b) {
    FixedName x, y;
    std::memcpy(x.chars, a.words, 16);
    std::memcpy(y.chars, b.words, 16);
    return FixedName::compare(x, y);
}

// Gathers display names during one walk over the zone descriptions. visit returns nothing and so
// cannot end the walk; once 256 names are held it ignores the rest. The names are stored as sort
// records so that they can be sorted in place.
class SlotNameList final : public zone::ZoneInterface::IZoneInfoWalker {
public:
    void visit(const zone::ZoneDescription& d) override {
        if (count >= kSlotListMax) return;
        std::memcpy(names[count].words, d.displayName, 16);
        ++count;
    }
    Gf::QuickSortRecord16 names[kSlotListMax] = {};
    std::int32_t count = 0;
};

void listZoneSlotNames(VmContext* c) {
    SlotNameList list;
    // Without a zone interface the count stays 0, and the script gets the same answer as for a
    // zone without slots.
    if (zone::ZoneInterface* z = zoneOrSay("listZoneSlotNames")) z->walkZoneDescriptions(&list);
    Gf::quickSort16(list.names, list.count, &compareNames);
    // The array builder takes FixedName, so the sorted records are copied over once more.
    FixedName names[kSlotListMax];
    for (std::int32_t i = 0; i < list.count; ++i) std::memcpy(names[i].chars, list.names[i].words, 16);
    VmSlot out{};
    // No slot gives the null array of no element.
    newStringArrayFromFixedNames(c, &out, names, list.count);
    pushSlot(c, out);
}

template <int Index>
void getZoneBgmName(VmContext* c) {
    // Index picks which of the zone's music names is read: the row getZoneBgmName uses 0 and
    // getZoneBgmName2 uses 1.
    VmSlot out{};
    newStringFromFixedName(c, &out, db::getZoneBgmName(Index));
    pushSlot(c, out);
}

// Drops the zone's answer and pushes nothing, while the two rows below push it; a row changed from
// one form to the other would shift the script's stack by a slot.
void createZoneStep(VmContext* c) { createZone("createZoneStep", popInt(c), kLoadStep); }
void createZoneStep2(VmContext* c) { pushInt(c, createZone("createZoneStep2", popInt(c), kLoadStep)); }
void createZoneStep3(VmContext* c) { pushInt(c, createZone("createZoneStep3", popInt(c), kLoadStepGui)); }

void prepareBattleTestMap(VmContext* c) {
    const std::int32_t zone = popInt(c);
    const std::int32_t r = createZone("prepareBattleTestMap", zone, kLoadTestMap);
    // The background set is requested only once the zone has taken the creation. A missing loader
    // is reported but does not change the answer pushed below, which is the zone's alone.
    if (r != 0) {
        loader::AsyncLoaderManager* loaders = gSources.loaders ? gSources.loaders() : nullptr;
        loader::AsyncLoader* l = loaders ? loaders->loader(kTestMapLoader) : nullptr;
        if (l) l->requestBgSet(FixedName::fromText(zone == kTestMapBgZone ? "mset_tbgb_def" : "mset_tbtl_mtest"), nullptr);
        else sayAbsent("prepareBattleTestMap", "the test map's background loader");
    }
    pushInt(c, r);
}

// The block of a map: its block index, then the block id of that index; 0 or less is none.
std::int32_t blockOfMap(zone::ZoneInterface* z, const FixedName& map) {
    if (map.isEmpty()) return 0;
    const std::int32_t index = z->findBlockIndex(map.c_str());
    if (index <= 0) return 0;
    // This second lookup is passed on untested, which is why the callers check for a block above 0
    // themselves.
    return z->findZoneByLocation(index);
}

// Shared end of the two map creations. The zone's answer is dropped, as neither caller pushes a
// result.
void createBlock(zone::ZoneInterface* z, std::int32_t block) {
    gRememberedBlock = block;
    z->createZone(block, 0, kLoadBattleMap);
}

void createBattleSceneZone(VmContext* c) {
    const std::int32_t scene = popInt(c);
    zone::ZoneInterface* z = zoneOrSay("createBattleSceneZone");
    if (!z) return;
    db::BattleSceneInfo info;
    FixedName rowName{};
    std::int32_t count = 0;
    // Zero means the scene was found. On any other answer nothing is created and the remembered
    // block stays as it was.
    if (db::findBattleSceneInfo(scene, &info, &rowName, 0, &count) != 0) return;
    std::int32_t block = blockOfMap(z, info.getMapSetName());
    // Tested before the debug override, so a scene whose own map gives no block creates nothing
    // even with the flag set.
    if (block <= 0) return;
    const std::uint32_t second = gSources.secondFlags ? gSources.secondFlags() : 0;
    if (second & kDebugBlockOverride) {
        // With the flag set, scene 6500 gets block 71 and scene 16500 gets block 161, while scene
        // 7000 keeps the block of its map.
        if (scene >= 6000 && scene <= 6999) block = 71;
        else if (scene >= 16000 && scene <= 16999) block = 161;
    }
    createBlock(z, block);
}

// The test map's name: the first field of its "r_bttestmap" row, a text.
FixedName testMapName(std::int32_t row) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets ? sheets->find(FixedName::fromText("r_bttestmap")) : nullptr;
    const std::uint8_t* record = sheet ? sheet->getRecordById(row, true) : nullptr;
    // A missing manager, sheet or row gives an empty name, which blockOfMap turns into 0, so
    // createTestMapZone then creates nothing.
    if (!record) return FixedName{};
    std::uint32_t offset;
    // Copied bytewise because the record is a plain byte pointer, which promises no alignment for
    // a 32-bit read. Offset 0 stands for no text.
    std::memcpy(&offset, record, sizeof offset);
    const char* text = offset != 0 ? sheet->text(offset) : nullptr;
    return FixedName::fromText(text);
}

void createTestMapZone(VmContext* c) {
    // The top argument is not used, but it has to come off the stack to reach the row number
    // beneath it.
    popInt(c);
    const std::int32_t row = popInt(c);
    zone::ZoneInterface* z = zoneOrSay("createTestMapZone");
    if (!z) return;
    const std::int32_t block = blockOfMap(z, testMapName(row));
    if (block > 0) createBlock(z, block);
}

void createRememberedZone(VmContext* c) {
    popInt(c);
    // Before any battle-scene or test-map creation the block is 0 and is passed on as it is. The
    // remembered value is not changed, so the call can be repeated.
    pushInt(c, createZone("createRememberedZone", gRememberedBlock, kLoadBattleMap));
}

void destroyZoneStep(VmContext*) {
    if (zone::ZoneInterface* z = zoneOrSay("destroyZoneStep")) z->destroyZone(false);
}
// Makes the same request as destroyZoneStep but hands the zone's answer to the script, or 0
// without a zone.
void destroyZoneStep2(VmContext* c) {
    zone::ZoneInterface* z = zoneOrSay("destroyZoneStep2");
    pushInt(c, z ? z->destroyZone(false) : 0);
}

scene::SceneDataSheet* sceneSheetOrSay(const char* native) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet) sayAbsent(native, "the scene data sheet");
    return sheet;
}

void changeWeather(VmContext* c) {
    // The script's order is weather, value, time; the pops run backwards and the request puts them
    // in order again.
    const float time = popFloat(c);
    const std::int32_t value = popInt(c);
    const std::int32_t weather = popInt(c);
    if (scene::SceneDataSheet* sheet = sceneSheetOrSay("changeWeather")) sheet->requestSceneAttribute(weather, value, time);
}
void isWeatherChanging(VmContext* c) {
    scene::SceneDataSheet* sheet = sceneSheetOrSay("isWeatherChanging");
    // An absent sheet reads as no change under way, so a script that waits for the change to end
    // is not held up by it.
    pushBool(c, sheet && sheet->isWeatherChanging());
}
void suspendWeather(VmContext* c) {
    const std::int32_t weather = popInt(c);
    if (scene::SceneDataSheet* sheet = sceneSheetOrSay("suspendWeather")) sheet->suspendSceneAttribute(weather);
}

void getZoneQuickSaveFlag(VmContext* c) {
    zone::ZoneInterface* z = zoneOrSay("getZoneQuickSaveFlag");
    pushInt(c, z ? z->quickSaveCreationFlag() : 0);
}
void setZoneFakeIconSkip(VmContext* c) {
    const std::int32_t value = popInt(c);
    if (zone::ZoneInterface* z = zoneOrSay("setZoneFakeIconSkip")) z->setFakeIconSkip(value);
}

void isEventOnFieldIdle(VmContext* c) {
    zone::ZoneInterface* z = zoneOrSay("isEventOnFieldIdle");
    pushBool(c, z && z->stateMachine().isEventOnFieldIdle());
}

// Joins script class and method names to functions. Each function has to pop exactly the arguments
// its script method passes and push a result only if the method returns one, so a row and its
// function change together.
const NativeRow kRows[] = {
    {"BattleTestMap", "jumpToZone", &jump<0>},
    {"BattleTestMap", "jumpToZoneAt", &jump<1>},
    {"BattleTestMap", "jumpToZoneAt2", &jump<2>},
    {"BattleTestMap", "jumpToZoneAt3", &jump<3>},
    {"BattleTestMap", "clearScriptModeWord0", &writeModeWord<0, 0>},
    {"BattleTestMap", "setScriptModeWord0", &writeModeWord<0, 1>},
    {"BattleTestMap", "getScriptModeWord0", &readModeWord<0>},
    {"BattleTestMap", "clearScriptModeWord1", &writeModeWord<1, 0>},
    {"BattleTestMap", "setScriptModeWord1", &writeModeWord<1, 1>},
    {"BattleTestMap", "getScriptModeWord1", &readModeWord<1>},
    {"BattleTestMap", "clearScriptModeWord2", &writeModeWord<2, 0>},
    {"BattleTestMap", "setScriptModeWord2", &writeModeWord<2, 1>},
    {"BattleTestMap", "getScriptModeWord2", &readModeWord<2>},
    {"BattleTestMap", "clearScriptModeWord3", &writeModeWord<3, 0>},
    {"BattleTestMap", "setScriptModeWord3", &writeModeWord<3, 1>},
    {"BattleTestMap", "getScriptModeWord3", &readModeWord<3>},
    {"BattleTestMap", "clearScriptModeWord4", &writeModeWord<4, 0>},
    {"BattleTestMap", "setScriptModeWord4", &writeModeWord<4, 1>},
    {"BattleTestMap", "getScriptModeWord4", &readModeWord<4>},
    {"BattleTestMap", "clearScriptModeWord5", &writeModeWord<5, 0>},
    {"BattleTestMap", "setScriptModeWord5", &writeModeWord<5, 1>},
    {"BattleTestMap", "getScriptModeWord5", &readModeWord<5>},
    {"BattleTestMap", "clearScriptModeWord6", &writeModeWord<6, 0>},
    {"BattleTestMap", "setScriptModeWord6", &writeModeWord<6, 1>},
    {"BattleTestMap", "getScriptModeWord6", &readModeWord<6>},
    {"BattleTestMap", "getCurrentZoneId", &getCurrentZoneId},
    {"BattleTestMap", "getZoneState", &getZoneState},
    {"BattleTestMap", "sendZoneTrigger", &sendZoneTrigger},
    {"BattleTestMap", "findZoneSlotByNamePart", &findZoneSlotByNamePart},
    {"BattleTestMap", "listZoneSlotNames", &listZoneSlotNames},
    {"BattleTestMap", "getZoneBgmName2", &getZoneBgmName<1>},
    {"BattleTestMap", "getZoneBgmName", &getZoneBgmName<0>},
    {"BattleTestMap", "createZoneStep", &createZoneStep},
    {"BattleTestMap", "createZoneStep2", &createZoneStep2},
    {"BattleTestMap", "createZoneStep3", &createZoneStep3},
    {"BattleTestMap", "prepareBattleTestMap", &prepareBattleTestMap},
    {"BattleTestMap", "createBattleSceneZone", &createBattleSceneZone},
    {"BattleTestMap", "createTestMapZone", &createTestMapZone},
    {"BattleTestMap", "createRememberedZone", &createRememberedZone},
    {"BattleTestMap", "destroyZoneStep", &destroyZoneStep},
    {"BattleTestMap", "destroyZoneStep2", &destroyZoneStep2},
    {"BattleTestMap", "changeWeather", &changeWeather},
    {"BattleTestMap", "isWeatherChanging", &isWeatherChanging},
    {"BattleTestMap", "suspendWeather", &suspendWeather},
    {"BattleTestMap", "getZoneQuickSaveFlag", &getZoneQuickSaveFlag},
    {"BattleTestMap", "isEventOnFieldIdle", &isEventOnFieldIdle},
    {"BattleTestMap", "setZoneFakeIconSkip", &setZoneFakeIconSkip},
};

}  // namespace

const NativeRow* battleTestMapRows() { return kRows; }
std::size_t battleTestMapRowCount() { return sizeof kRows / sizeof kRows[0]; }

void sayAbsentOnce(const char* className, const char* native, const char* what) {
    {
        // Lookup and insert share one lock, so of two threads with the same notice only one goes
        // on to print. The lock ends before the printing, which therefore holds up no other
        // thread.
        std::lock_guard<std::mutex> hold(gNoticeLock);
        const NoticeKey key{className, native, what};
        if (gNoticesSaid.count(key) != 0) return;
        gNoticesSaid.insert(key);
    }
    debugPrintf("[%s] %s: %s is absent\n", className, native, what);
}

namespace testing {
void resetAbsentNotices() {
    std::lock_guard<std::mutex> hold(gNoticeLock);
    gNoticesSaid.clear();
}
}  // namespace testing

// Replaces all the sources at once: a pointer left null in the new set makes that service absent,
// even if it was set before.
void setZoneNativeSources(const ZoneNativeSources& sources) { gSources = sources; }
const ZoneNativeSources& zoneNativeSources() { return gSources; }
std::int32_t rememberedBattleMapBlock() { return gRememberedBlock; }
// Chooses what createRememberedZone builds next without creating a zone.
void setRememberedBattleMapBlock(std::int32_t block) { gRememberedBlock = block; }

}  // namespace vireo::lang::java::natives
