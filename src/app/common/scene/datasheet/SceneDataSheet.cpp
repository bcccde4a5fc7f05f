/*
 * Resolves a fixed list of game sheets to handles, owns the scene's per-map helpers and keeps the
 * loaded map's layout instances in sorted cells searched by name or by parameter kind.
 * Construction stops the program when a listed sheet is missing, so the data-sheet manager must be
 * filled first. The hooks the game installs (loader, main queue, suspend size) and the current
 * sheet pointer sit in process-wide atomics, and the code that uses a hook copes with its absence.
 * The frame update drives commands, encounters, fades, sky and lights in a fixed order. Insertion
 * and binary search rely on the same order within a cell, so code that fills a cell must keep it.
 */
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>

#include <app/common/scene/core/SceneCollisionControler.h>
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/ScenePathDebugView.h>
#include <app/common/scene/datasheet/ScreenEnvSchedule.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>

#include <Kiva/Engine/Fw/FrameworkLogHook.h>
#include <Kiva/Engine/Lay/Default/Misc/SeamlessMap/LayToolSeamlessMapController.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vireo::scene {
namespace Mem = ::Varn::Kiva::Engine::Memory;
using SeamlessMap = ::Varn::Kiva::Engine::Lay::Default::Misc::SeamlessMap::LayToolSeamlessMapController;
using Layout::VireoLayoutInstanceObject;

namespace {
// A name's position is its table index: "r_environ" opens the fifth row of six, so it is 24, the
// value kTableEnviron repeats. Inserting or moving a name shifts the later ones away from those
// constants and from fixed uses such as tables[3].
const char* const kTableNames[SceneDataSheet::kTableCount] = {
    "r_script",       "r_charaspec",    "r_sdmasts",      "r_attreff",      "r_select",       "r_wind",
    "r_windset",      "r_charafamily",  "r_ai",           "r_btstab",       "r_gatetab",      "r_searchitem",
    "r_weather",      "r_sceneattri",   "r_spotlight",    "r_aispec",       "r_gimmicstate",  "r_talkspec",
    "r_globalse",     "r_enhance",      "r_enhance_act",  "r_enscale",      "r_lightanim",    "r_bt_voice",
    "r_environ",      "r_npc_def",      "r_mob_list",     "r_mob_sch",      "r_mob_def",      "r_fao_list",
    "r_fao_sch",      "r_fao_def",      "r_fao_style",    "r_plan_map",     "r_bt_sct_sch",   "r_bt_sct_atr",
    "r_bt_enc_atr",   "r_deathzone",    "r_deathzonesch", "r_shutter",      "r_shuttersch",   "r_charavari",
    "r_clock",        "r_charaexinfo",  "r_train",        "r_trainsch",     "r_eventlist",    "r_stream",
    "r_streamsch",    "r_relativetimer", "r_station",     "r_destpoint",    "r_colorcustom",  "r_colorcorrect",
    "r_decoration",   "r_deathzonepop", "r_deathzonelev", "r_deathzoneatr", "r_npcinte_list", "r_npcinte_sch",
    "r_npcinte_def",  "r_bindint_sty",  "r_bl_link_att",
};
// "attreff_light" is looked up right after this table.
constexpr std::int32_t kAttreffLightAfter = 6;

// The position here is also the index into gRouteMarker and the argument of routeMarkerConstant: 0
// is max, 5 is cmin.
const char* const kRouteMarkerKeys[6] = {"fld_rt_mrk_max",  "fld_rt_mrk_min",  "fld_rt_mrk_amax",
                                         "fld_rt_mrk_amin", "fld_rt_mrk_cmax", "fld_rt_mrk_cmin"};
// Zero until a row gives a value; a later read that lacks the row leaves the earlier value in
// place.
float gRouteMarker[6] = {};

std::atomic<SuspendSizeSource> gSuspendSize{nullptr};
// Borrowed, not owned: the destructor of the sheet it names resets it to null.
std::atomic<SceneDataSheet*> gCurrent{nullptr};
std::atomic<MainQueueSource> gMainQueue{nullptr};
std::atomic<DefaultLoaderSource> gDefaultLoader{nullptr};

// Must hold before instanceCells is indexed: categories 0..7, subtypes 0..31.
bool inTable(std::int32_t category, std::int32_t subtype) {
    return category >= 0 && category < SceneDataSheet::kCategoryCount && subtype >= 0 &&
           subtype < SceneDataSheet::kSubtypeCount;
}

// Category 5's first cell is ordered by parameter kind, every other cell by name.
bool sortedByKind(std::int32_t category, std::int32_t subtype) {
    // findTypedRange searches this cell by kind, and addMapInstance asks here which order to
    // insert by; the two must agree on the cell.
    return category == 5 && subtype == 0;
}

// Null both when there is no manager yet and when the manager lacks the sheet; callers cannot tell
// the two apart.
ds::Datasheet* findSheetLocked(const char* name) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->find(FixedName::fromText(name)) : nullptr;
}

// A record without a handle is passed over, so a lock that was never created needs no special
// case. A held one stops the program, because its holder would go on to release a lock that no
// longer exists.
void destroyLock(ThreadUtil::MutexEx* record, const char* what) {
    if (record->handle == nullptr) return;
    if (record->lockCount != 0) plat::os::fatal("[SceneDataSheet] %s is still held at destruction", what);
    ThreadUtil::MutexEx::destroy(record);
}
}  // namespace

void setSuspendSizeSource(SuspendSizeSource source) {
    gSuspendSize.store(source);
}

void setDefaultLoaderSource(DefaultLoaderSource source) {
    gDefaultLoader.store(source);
}

loader::AsyncLoader* SceneDataSheet::getLoader() const {
    if (asyncLoader != nullptr) return asyncLoader;
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread changes the source in between.
    DefaultLoaderSource source = gDefaultLoader.load();
    return source != nullptr ? source() : nullptr;
}

void setMainQueueSource(MainQueueSource source) {
    gMainQueue.store(source);
}

DelegateQueue* mainDelegateQueue() {
    MainQueueSource source = gMainQueue.load();
    return source != nullptr ? source() : nullptr;
}

// true means the work was queued, not that it has an effect yet; on false the work is dropped and
// fn never runs.
bool SceneDataSheet::postMainWork(DelegateQueue::Function fn, DelegateQueue::Word a1, DelegateQueue::Word a2,
                                  DelegateQueue::Word a3) {
    MainQueueSource source = gMainQueue.load();
    DelegateQueue* queue = source != nullptr ? source() : nullptr;
    if (queue == nullptr) {
        // exchange returns the old value, so one caller alone sees false and logs, even when
        // several threads arrive together.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no main queue: layout work is not posted\n");
        return false;
    }
    queue->post(fn, nullptr, a1, a2, a3);
    return true;
}

DelegateQueue* SceneDataSheet::getMainQueue() {
    MainQueueSource source = gMainQueue.load();
    return source != nullptr ? source() : nullptr;
}

DelegateQueue::Word SceneDataSheet::callMainWork(DelegateQueue::Function fn, DelegateQueue::Word a1,
                                                 DelegateQueue::Word a2, DelegateQueue::Word a3) {
    MainQueueSource source = gMainQueue.load();
    DelegateQueue* queue = source != nullptr ? source() : nullptr;
    if (queue == nullptr) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no main queue: layout work runs on the caller\n");
        // Without a queue fn still runs and the caller gets its result; postMainWork drops the
        // work in the same case.
        return fn(a1, a2, a3);
    }
    return queue->call(fn, nullptr, a1, a2, a3);
}

bool SceneDataSheet::requestEmptyLoad() {
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.loaderCommand41 == nullptr) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no loader: the empty load is not requested\n");
        return false;
    }
    return hooks.loaderCommand41(FixedName{}) != 0;
}

bool SceneDataSheet::postLayoutSystemFlag(std::int32_t flag) {
    // The lambda captures nothing: the flag travels as the first word, reduced to 0 or 1.
    return postMainWork(
        [](DelegateQueue::Word on, DelegateQueue::Word, DelegateQueue::Word) -> DelegateQueue::Word {
            // The hooks are read when the work runs, not when it is posted, so true from this
            // method does not prove that a flag hook was there.
            const MapServiceHooks& hooks = mapServiceHooks();
            if (hooks.setLayoutSystemFlag != nullptr) {
                hooks.setLayoutSystemFlag(on != 0);
            } else {
                static std::atomic<bool> said{false};
                if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no layout system: its flag is not set\n");
            }
            return 0;
        },
        flag != 0 ? 1 : 0);
}

SceneDataSheet* getCurrentDataSheet() {
    return gCurrent.load();
}

void setCurrentDataSheet(SceneDataSheet* sheet) {
    gCurrent.store(sheet);
}

const char* SceneDataSheet::tableName(std::int32_t index) {
    return index >= 0 && index < kTableCount ? kTableNames[index] : nullptr;
}

// Without a data-sheet manager this answers the first name of the list. "r_vireo" is not in the
// list, since its absence is not fatal.
const char* SceneDataSheet::firstMissingTable() {
    for (const char* name : kTableNames)
        if (findSheetLocked(name) == nullptr) return name;
    return nullptr;
}

// The member initialisers make the helpers; the body then needs the locks, the tables and the path
// searches in that order, and a failure in resolveTables ends the program before the later steps.
SceneDataSheet::SceneDataSheet()
    : npcTables(std::make_unique<SceneNpcTables>()),
      screenEnvController(std::make_unique<ScreenEnvCollisionController>()),
      cubeMapController(std::make_unique<CubeMapBoxCollisionController>()),
      screenEnvSchedules(std::make_unique<ScreenEnvSchedule[]>(kScheduleCount)),
      environmentManager(std::make_unique<SceneEnvironmentManager>()) {
    // Writes raw zero bytes over the whole object, so it must stay ahead of anything that fills
    // the arrays.
    std::memset(static_cast<void*>(npcTables.get()), 0, sizeof(SceneNpcTables));
    // Logs the low 32 bits of the address; on a 64-bit host the upper half is cut off.
    Varn::Kiva::Engine::Fw::frameworkLogf(2, "SceneDataSheet Addr[0x%08x]\n",
                                          std::uint32_t(reinterpret_cast<std::uintptr_t>(this)));
    // The engine's space once the engine memory is up; the global space before (tools, tests).
    Mem::Space* space = Mem::GetDefaultSpace() != nullptr ? Mem::GetDefaultSpace() : Mem::GetGlobalSpace();
    // Raw engine memory with the object built in place: it must be ended by an explicit destructor
    // call and FreeBlock, as the destructor does, never by delete.
    void* block = space->Allocate(sizeof(SeamlessMap), "Vireo.Scene");
    if (block == nullptr) plat::os::fatal("[SceneDataSheet] no memory for the seamless-map controller");
    sceneMemory = new (block) SeamlessMap();
    ThreadUtil::MutexEx::prepare(&lockA);
    ThreadUtil::MutexEx::create(&lockA);
    ThreadUtil::MutexEx::prepare(&instanceLock);
    ThreadUtil::MutexEx::create(&instanceLock);
    // Past this call every entry of tables is non-null.
    resolveTables();
    loadEncounterTiming();
    createPathSearches();
    sharedState = std::make_unique<SharedState>();
    ThreadUtil::MutexEx::prepare(&sharedState->lock);
    ThreadUtil::MutexEx::create(&sharedState->lock);
    // Grown, or cut back when it came longer.
    workBuffer.resize(kWorkBufferSize);
    inCharaFieldId = -1;
    cubeMapEnv.reset();
    cubeMapChr.reset();
    clearLightSwitches();
    for (std::int32_t& layer : oclLayers) layer = 0;
    FixedName::clear(currentBgSet);
}

// The order matters: locks are checked and destroyed while their records still exist, and the
// layout is released before the instance cells and the seamless-map controller go.
SceneDataSheet::~SceneDataSheet() {
    environmentManager.reset();
    cubeMapController.reset();
    screenEnvController.reset();
    if (sharedState) {
        destroyLock(&sharedState->lock, "the shared state's lock");
        sharedState.reset();
    }
    destroyPathSearches();
    clearAutoActivations();
    std::free(scratchBuffer);
    scratchBuffer = nullptr;
    destroyLock(&lockA, "lockA");
    destroyLock(&instanceLock, "the instance lock");
    // The handles are borrowed from the data-sheet manager, so they are forgotten, not freed.
    for (ds::Datasheet*& table : tables) table = nullptr;
    releaseMapLayout();
    // A deletion left between its layout step and its wait still holds "lay-delete".
    Mem::FreeBlock(layDeleteHeap);
    layDeleteHeap = nullptr;
    clearMapInstances();
    scene::clearNpcTables(*npcTables);
    // Mirrors the in-place construction: destructor first, then the block goes back to the
    // engine's memory.
    if (sceneMemory != nullptr) {
        sceneMemory->~SeamlessMap();
        Mem::FreeBlock(sceneMemory);
        sceneMemory = nullptr;
    }
    // The exchange needs a variable it may overwrite. It clears the global just when it still
    // names this sheet, so another sheet made current meanwhile stays.
    SceneDataSheet* self = this;
    gCurrent.compare_exchange_strong(self, nullptr);
}

// Each failure leaves the constants at their earlier values: no sheet, no schema, more than 8
// fields, an unreadable layout, or a row that is missing or too short.
void SceneDataSheet::readConstants() {
    ds::Datasheet* sheet = findSheetLocked("r_vireo");
    if (sheet == nullptr) {
        debugPrintf("[SceneDataSheet] r_vireo is not loaded: the constants keep their values\n");
        return;
    }
    // The schema tells which word of a row holds each field, so no word position is fixed here.
    const ds::ResidentSchema* schema = ds::findResidentSchema("r_vireo");
    ds::FieldLayout layouts[8] = {};
    if (schema == nullptr || schema->descriptorCount > 8 ||
        ds::parseFieldLayouts(schema->descriptors, schema->descriptorCount, layouts) < 0)
        return;
    // fVal is the row's float, sResourceName its text.
    const ds::FieldLayout& value = layouts[0];
    const ds::FieldLayout& text = layouts[2];
    // The bytes a row needs to reach the later of the two words. With the value in word 0 and the
    // text in word 2 that is 2 * 4 + 4 = 12.
    const std::uint32_t needed = (text.word > value.word ? text.word : value.word) * 4 + 4;
    auto row = [&](const char* key) -> const std::uint8_t* {
        std::uint32_t size = 0;
        const std::uint8_t* r = sheet->body().findRow(FixedName::fromText(key), &size);
        // A short row counts as missing, which keeps the word reads below inside the row.
        return r != nullptr && size >= needed ? r : nullptr;
    };
    for (std::int32_t i = 0; i < 6; ++i) {
        if (const std::uint8_t* r = row(kRouteMarkerKeys[i])) {
            // The word holds a float's bit pattern; copying the bytes keeps it, where a cast would
            // convert the integer's value.
            const std::uint32_t bits = ds::readRecordWord(r, value.word);
            std::memcpy(&gRouteMarker[i], &bits, sizeof bits);
        }
    }
    // Stores the pointer and copies no characters, so the text must outlive its use here;
    // resolving the tables again refreshes it.
    if (const std::uint8_t* r = row("des_drop_random")) desDropRandom_ = sheet->text(ds::readRecordWord(r, text.word));
}

// Runs at construction and again on a reload, replacing the handles in place. A sheet that has
// gone missing by then stops the program too.
void SceneDataSheet::resolveTables() {
    readConstants();
    for (std::int32_t i = 0; i < kTableCount; ++i) {
        tables[i] = findSheetLocked(kTableNames[i]);
        if (tables[i] == nullptr) plat::os::fatal("[SceneDataSheet] data sheet %s is not loaded", kTableNames[i]);
        if (i == kAttreffLightAfter) {
            // tables[3] is "r_attreff", already resolved because this runs at index 6. The record
            // is just logged, so a missing one does no harm.
            const std::uint8_t* light = tables[3]->findRecord(FixedName::fromText("attreff_light"), true);
            // A missing record shows as zeros; a found one by its address only when verbose.
            const DebugAddress address(light, "");
            debugPrintf("ef <%s>\n", !light ? "00000000" : debugLogVerbose() ? address.c_str() : "found");
        }
    }
}

ds::Datasheet* SceneDataSheet::getTable(std::int32_t index) const {
    return index >= 0 && index < kTableCount ? tables[index] : nullptr;
}

NpcTableSheets SceneDataSheet::npcTableSheets() const {
    // Filled by position: the order must match the fields of NpcTableSheets, and two handles
    // swapped by mistake would still compile.
    return NpcTableSheets{tables[kTableMobDef],      tables[kTableMobSchedule],      tables[kTableFaoDef],
                          tables[kTableFaoSchedule], tables[kTableBtSceneAtr],       tables[kTableBtSceneSchedule],
                          tables[kTableEncountAtr],  tables[kTableNpcDef],           tables[kTableInterestDef],
                          tables[kTableInterestSchedule]};
}

void SceneDataSheet::reloadNpcTables() {
    // Must come first, so that the rebuild reads the new handles and not those of sheets that were
    // replaced.
    resolveTables();
    scene::reloadNpcTables(*npcTables, npcTableSheets());
}

float SceneDataSheet::routeMarkerConstant(std::int32_t which) {
    return which >= 0 && which < 6 ? gRouteMarker[which] : 0.0f;
}

void SceneDataSheet::onFrameUpdate(std::int32_t dt) {
    // Commands queued while no map is loaded stay in the ring until a frame with one.
    if (isMapLoaded()) commandRing.runCommands();
    updateAutoActivations(dt);
    cubeMapEnv.update(dt);
    cubeMapChr.update(dt);
    if (environmentManager) {
        // Without the hooks the sky gets time 0, a stopped clock and main state -1.
        const MapLoadHooks& hooks = mapLoadHooks();
        environmentManager->updateSky(dt, hooks.worldTime != nullptr ? hooks.worldTime() : 0,
                                      hooks.worldClockRuns != nullptr && hooks.worldClockRuns(),
                                      hooks.mainState != nullptr ? hooks.mainState() : -1);
    }
    stepLightSwitches();
    {
        const MapServiceHooks& services = mapServiceHooks();
        // Needs the hook as well as a map: with no playerMayAct installed the block's set is never
        // requested from here.
        if (isMapLoaded() && services.playerMayAct != nullptr && services.playerMayAct()) requestBlockBgSet();
    }
    // Ticks to seconds: a dt of 10,000 adds 1/30 s. The sum is not capped here.
    boxBlendElapsed += float(dt) / 300000.0f;
    // The formation AI's process-wide part: the automatic enemies' alert state.
    updateFieldAlertState(dt);
}

std::int32_t SceneDataSheet::getSaveSizeEstimate() const {
    SuspendSizeSource source = gSuspendSize.load();
    // A source that answers 1,000 gives 1,000 + 204,908 = 205,908; without a source the fixed part
    // stands alone.
    return (source != nullptr ? source() : 0) + kSaveFixedSize;
}

void SceneDataSheet::getSaveName(FixedName* out) {
    if (out == nullptr) return;
    FixedName::clear(*out);
    // Copies the 14 letters without a terminator; the clear above supplies the remaining
    // characters.
    std::memcpy(out->chars, "scenedatasheet", 14);
}

// getMapId and getMapSubId answer -1 until the flag is set, so the numbers are stored before it.
void SceneDataSheet::setMapLoaded(std::int32_t id, std::int32_t subId) {
    mapId = id;
    mapSubId = subId;
    sheetFlags |= kFlagMapLoaded;
}

// Null has two meanings: a category or subtype outside the table, or a cell no instance was ever
// put in.
const SceneDataSheet::InstanceList* SceneDataSheet::getMapInstance(std::int32_t category, std::int32_t subtype) const {
    return inTable(category, subtype) ? instanceCells[category][subtype] : nullptr;
}

std::int32_t SceneDataSheet::getInstanceCount(std::int32_t category, std::int32_t subtype) const {
    const InstanceList* cell = getMapInstance(category, subtype);
    return cell != nullptr ? std::int32_t(cell->size()) : 0;
}

VireoLayoutInstanceObject* SceneDataSheet::getInstanceAt(std::int32_t category, std::int32_t subtype,
                                                         std::int32_t index) const {
    // assert disappears when NDEBUG is defined; the caller's own range check is then the sole
    // guard for the access below.
    assert(inTable(category, subtype) && index >= 0 && index < getInstanceCount(category, subtype) &&
           "getInstanceAt: index outside the cell (use findInstanceAt for unchecked input)");
    return (*instanceCells[category][subtype])[std::size_t(index)];
}

VireoLayoutInstanceObject* SceneDataSheet::findInstanceAt(std::int32_t category, std::int32_t subtype,
                                                          std::int32_t index) const {
    // The count is 0 for a bad category or a missing cell, so this one test also covers the null
    // list.
    if (index < 0 || index >= getInstanceCount(category, subtype)) return nullptr;
    return (*instanceCells[category][subtype])[std::size_t(index)];
}

// Relies on the cell being in strcmp order. For "e" in {a, c, e, g}: middle 1 is "c", too small,
// so low becomes 2; middle 2 is "e", a hit. Among equal names it returns whichever the halving
// meets first.
VireoLayoutInstanceObject* SceneDataSheet::findInstanceInCell(std::int32_t category, std::int32_t subtype,
                                                              const char* name) const {
    const InstanceList* cell = getMapInstance(category, subtype);
    if (cell == nullptr || name == nullptr) return nullptr;
    // An empty cell gives high = -1, so the loop does not start.
    std::int32_t low = 0, high = std::int32_t(cell->size()) - 1;
    while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        VireoLayoutInstanceObject* instance = (*cell)[std::size_t(middle)];
        const std::int32_t order = std::strcmp(instance->getInstanceName(), name);
        if (order == 0) return instance;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

// The order of subtypes is a priority: a name present in two cells comes from the one listed
// first. A count of 0 or less finds nothing.
VireoLayoutInstanceObject* SceneDataSheet::findInstanceInSubtypes(std::int32_t category, const std::int32_t* subtypes,
                                                                  std::int32_t count, const char* name) const {
    if (subtypes == nullptr) return nullptr;
    for (std::int32_t i = 0; i < count; ++i)
        if (VireoLayoutInstanceObject* hit = findInstanceInCell(category, subtypes[i], name)) return hit;
    return nullptr;
}

VireoLayoutInstanceObject* SceneDataSheet::findInstance(std::int32_t category, const char* name) const {
    for (std::int32_t subtype = 0; subtype < kSubtypeCount; ++subtype)
        if (VireoLayoutInstanceObject* hit = findInstanceInCell(category, subtype, name)) return hit;
    return nullptr;
}

void SceneDataSheet::createPathSearches() {
    destroyPathSearches();
    // Slot 0 must be built first, because slots 1 and 2 are given its pointer.
    for (std::int32_t i = 0; i < kPathSearchCount; ++i)
        pathSearches[i] = std::make_unique<SceneIndexPathSearch>(i, i == 0 ? nullptr : pathSearches[0].get());
    // Three entries written out by hand: a larger kPathSearchCount would leave the added slots
    // null here.
    SceneIndexPathSearch* slots[kPathSearchCount] = {pathSearches[0].get(), pathSearches[1].get(),
                                                     pathSearches[2].get()};
    pathRequests = std::make_unique<PathSearchRequestList>(slots);
}

void SceneDataSheet::destroyPathSearches() {
    // The requests name the searches: they go first.
    pathRequests.reset();
    // Backwards, so that slot 0 outlives the slots that were given its pointer.
    for (std::int32_t i = kPathSearchCount - 1; i >= 0; --i) pathSearches[i].reset();
}

bool SceneDataSheet::loadPathData(std::uint8_t* data, std::uint32_t size) {
    for (std::int32_t i = 0; i < kPathSearchCount; ++i) {
        SceneIndexPathSearch* search = pathSearches[i].get();
        // A slot already loaded is skipped, so a second call tries just those still unloaded.
        if (search == nullptr || search->loadState() != 0) continue;
        // Slot 0 comes first and alone passes true; the later slots then read the same bytes after
        // its turn.
        if (!search->loadMeshNodeBinary(data, size, i == 0)) search->unloadPathData();
    }
    // Slots 1 and 2 may have refused the data and the answer is still true.
    return pathSearches[0] && pathSearches[0]->loadState() == 2;
}

void SceneDataSheet::unloadPathData() {
    // The requests go before the data of the searches they refer to.
    if (pathRequests) pathRequests->clearAll();
    for (std::int32_t i = kPathSearchCount - 1; i >= 0; --i)
        if (pathSearches[i]) pathSearches[i]->unloadPathData();
}

VireoLayoutInstanceObject* SceneDataSheet::findPositionMarker(const char* name) const {
    // 1, 3, 2 is the search order, not a sorting slip: a name in both subtypes 3 and 2 is taken
    // from 3.
    static const std::int32_t kMarkerSubtypes[3] = {1, 3, 2};
    return findInstanceInSubtypes(3, kMarkerSubtypes, 3, name);
}

std::int32_t SceneDataSheet::findTypedRange(std::int32_t kind, std::int32_t* first, std::int32_t* last) const {
    // Cleared up front, so each early return of 0 leaves both outputs at 0.
    if (first != nullptr) *first = 0;
    if (last != nullptr) *last = 0;
    const InstanceList* cell = getMapInstance(5, 0);
    if (cell == nullptr || cell->empty()) return 0;
    const std::int32_t count = std::int32_t(cell->size());
    auto kindAt = [&](std::int32_t i) { return (*cell)[std::size_t(i)]->getBaseObjectParamKind(); };
    std::int32_t low = 0, high = count - 1, hit = -1;
    while (low <= high) {
        const std::int32_t middle = (low + high) / 2;
        // Taken in 64 bits, because 2147483647 minus -1 would overflow 32 bits and turn the search
        // the wrong way.
        const std::int64_t difference = std::int64_t(kind) - kindAt(middle);
        if (difference == 0) {
            hit = middle;
            break;
        }
        if (difference < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    if (hit < 0) return 0;
    // The search may land anywhere in a run of equal kinds, so both ends are walked outwards. For
    // kind 3 in {1, 3, 3, 3, 7} the hit is index 2, and the range becomes 1..3.
    std::int32_t a = hit, b = hit;
    while (a > 0 && kindAt(a - 1) == kind) --a;
    while (b + 1 < count && kindAt(b + 1) == kind) ++b;
    if (first != nullptr) *first = a;
    if (last != nullptr) *last = b;
    return 1;
}

bool SceneDataSheet::addMapInstance(std::int32_t category, std::int32_t subtype, VireoLayoutInstanceObject* instance) {
    if (!inTable(category, subtype) || instance == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, 1, "[SceneDataSheet] instance cell %d/%d is outside the table",
                         category, subtype);
        return false;
    }
    // A reference to the table's own pointer, so the list made on first use is stored in the cell.
    InstanceList*& cell = instanceCells[category][subtype];
    if (cell == nullptr) cell = new InstanceList;
    // Both loops step past equal entries, so instances with the same key keep the order they were
    // registered in: a second "b" put into {b, d} goes between them.
    auto at = cell->begin();
    if (sortedByKind(category, subtype)) {
        while (at != cell->end() && (*at)->getBaseObjectParamKind() <= instance->getBaseObjectParamKind()) ++at;
    } else {
        while (at != cell->end() && std::strcmp((*at)->getInstanceName(), instance->getInstanceName()) <= 0) ++at;
    }
    // Moves the later entries up by one, so an index or range taken from this cell earlier may now
    // point at a different instance.
    cell->insert(at, instance);
    return true;
}

void SceneDataSheet::clearMapInstances() {
    for (auto& row : instanceCells)
        for (InstanceList*& cell : row) {
            // Frees the list and not the instances it points to; layoutInstances owns those. The
            // null lets the cell be filled again.
            delete cell;
            cell = nullptr;
        }
}

}  // namespace vireo::scene
