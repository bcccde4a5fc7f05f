// The resident initialiser on "GameInitializer": area and language, the archives of the data
// folder, the loaders and the resident data, then the ready word and the application
// environment. The services of subsystems that do not exist yet stay null; the frame tasks
// check them. A stop writes its reason to standard error and ends the process.
#include <app/common/debug/window/DebugWindowWorld.h>
#include <app/common/GameMain/gui/GameGuiFieldInterface.h>
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/field/GameFieldStreamServices.h>
#include <app/common/GameMain/startup/GameMemoryProbes.h>
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/GameMain/zone/ZoneScriptClasses.h>
#include <app/common/GameMain/startup/GameInitialConfiguration.h>
#include <app/common/GameMain/startup/ResidentBackground.h>
#include <app/common/GameMain/startup/ResidentSound.h>
#include <app/common/GameMain/world/VireoWorld.h>
#include <app/common/GameMain/startup/ResidentCharacters.h>
#include <app/common/GameMain/battle/BattleScriptBundles.h>
#include <app/common/GameMain/effect/GameEffectServices.h>
#include <app/common/GameMain/startup/ResidentEffects.h>
#include <app/common/GameMain/startup/ResidentStartup.h>
#include <app/common/GameMain/script/ScriptIdSheet.h>
#include <app/common/GameMain/script/ScriptNativeClasses.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Solution/StoreClient.h>
#include <app/common/debug/MemoryLeakChecker.h>
#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/GameMain/debug/DevelopmentRun.h>
#include <app/common/lang/java/JavaDebugProtocol.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/devutil/ResidentDatasheets.h>
#include <app/common/io/ContentFileTable.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/io/DownloadContent.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/GameMain/gui/GameGuiLoadServices.h>
#include <app/common/loader/LoaderBase.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/loader/MemoryPackage.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/actor/ActorInterface.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorEnhanceHost.h>

#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/animation/PombitWand.h>
#include <app/common/GameMain/debug/GameDebugCommandServices.h>
#include <app/common/GameMain/field/GameField.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneNavimap.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/GameMain/battle/GameBattleServices.h>
#include <app/common/battle/main/BattleInterface.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/LoaderResourceNameListSaveManager.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/db/chara/DatabaseResourceNames.h>
#include <app/common/loader/TextResourceLoader.h>
#include <app/common/effect/EffectInterface.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZonePackage.h>
#include <app/osdep/win/config/PcConfig.h>
#include <app/osdep/win/gui/GuiSaveLoadWin32.h>
#include <app/osdep/win/osk/TextEntry.h>
#include <app/common/GameMain/startup/GameMainStateServices.h>
#include <app/osdep/win/trophy/TrophyCore.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>
#include <app/common/accclip/AccClipRegistry.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaMovie.h>
#include <app/common/cinema/cutclip/VireoFootLandClip.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>
#include <Kiva/Engine/Fw/Framework/Movie/Player.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <app/common/GameMain/cinema/GameCinemaServices.h>
#include <app/common/GameMain/scene/GameBgInstances.h>

namespace vireo {

namespace resident {

namespace {
struct AreaProbeRow {
    const char* file;
    std::int32_t area;
};
constexpr AreaProbeRow kAreaProbe[kAreaProbeRows] = {
    {"sys/filelista.win32.bin", 6}, {"sys/filelistv.win32.bin", 5}, {"sys/filelist.win32.bin", 0},
    {"sys/filelistu.win32.bin", 1}, {"sys/fileliste.win32.bin", 4}, {"sys/filelistc.win32.bin", 2},
    {"sys/filelisti.win32.bin", 3},
};
constexpr std::int32_t kEnglishLanguage = 1;
}  // namespace

std::int32_t probeArea(std::uint32_t voiceChoice, bool (*exists)(const char* path)) {
    for (const AreaProbeRow& row : kAreaProbe) {
        if ((row.area == 6 && voiceChoice == 0) || (row.area == 5 && voiceChoice == 1)) continue;
        if (exists(row.file)) return row.area;
    }
    return -1;
}

const char* areaProbeFileName(std::int32_t row) {
    return row >= 0 && row < kAreaProbeRows ? kAreaProbe[row].file : nullptr;
}

std::int32_t storeLanguageCode(std::int32_t area, const char* storeName) {
    if (area == 0) return 0;
    if (!storeName) return kEnglishLanguage;
    // The store's names are lower case; any case matches.
    char lower[32];
    std::size_t i = 0;
    for (; storeName[i]; ++i) {
        if (i + 1 >= sizeof lower) return kEnglishLanguage;
        lower[i] = char(std::tolower(static_cast<unsigned char>(storeName[i])));
    }
    lower[i] = 0;
    const std::int32_t code = main::findLanguageByStoreName(lower);
    return code < 0 ? kEnglishLanguage : code;
}

namespace {
constexpr std::uint32_t kInfoParameters[16] = {
    0x3A71C29Eu, 0x8E05D413u, 0x1FB8627Au, 0xC4293B85u, 0x5D9AE017u, 0x7264F1C8u, 0xA8173D5Bu, 0x0BE6924Fu,
    0xE35C08A1u, 0x49D27E36u, 0xB60F5C92u, 0x2C8BA7E4u, 0x958E1360u, 0x6F41CB0Du, 0xD7A2586Cu, 0x10FD64B9u,
};
std::uint16_t rotateLeft16(std::uint16_t value, std::uint32_t count) {
    count &= 15;
    return count ? std::uint16_t(value << count | value >> (16 - count)) : value;
}
}  // namespace

void scrambleInfoList(std::uint8_t* list, std::uint32_t size) {
    for (std::uint32_t group = 0; group + 8 <= size; group += 8) {
        std::uint8_t* b = list + group;
        const std::uint32_t p = kInfoParameters[(group / 8) & 15];
        b[0] ^= std::uint8_t(p);
        b[1] = std::uint8_t(b[1] + (p >> 8));
        const std::uint16_t word = rotateLeft16(std::uint16_t(b[2] | b[3] << 8), p >> 16);
        b[2] = std::uint8_t(word);
        b[3] = std::uint8_t(word >> 8);
        b[4] ^= std::uint8_t(p >> 24);
    }
}

InfoNotice applyInfoList(std::uint8_t* list, std::uint32_t size) {
    InfoNotice notice;
    if (!list || size < kInfoListHeaderSize) return notice;
    for (std::uint32_t group = 0; group + 8 <= size; group += 8) {
        std::uint8_t* b = list + group;
        const std::uint32_t p = kInfoParameters[(group / 8) & 15];
        b[4] ^= std::uint8_t(p >> 24);
        const std::uint16_t word = rotateLeft16(std::uint16_t(b[2] | b[3] << 8), 16 - ((p >> 16) & 15));
        b[2] = std::uint8_t(word);
        b[3] = std::uint8_t(word >> 8);
        b[1] = std::uint8_t(b[1] - (p >> 8));
        b[0] ^= std::uint8_t(p);
    }
    if (list[14] == 19) {
        // The text ends at its 0, the list's end or the notice's room, whichever comes first.
        std::uint32_t n = 0;
        while (kInfoListHeaderSize + n < size && n + 1 < kInfoNoticeSize && list[kInfoListHeaderSize + n]) {
            notice.text[n] = char(list[kInfoListHeaderSize + n]);
            ++n;
        }
        notice.text[n] = 0;
        notice.show = true;
    }
    notice.deadline = list[15] == 0xFF;
    return notice;
}

void loadKeyAssignments(KeyboardConfig* keys) {
    if (!keys) return;
    keys->loadBuiltInLayout(0);
    keys->load();
}

}  // namespace resident

namespace {

namespace Solution = Varn::Kiva::Engine::Solution;

constexpr std::int32_t kGroupPatch = 0;
constexpr std::int32_t kGroupPatchScript = 1;
constexpr std::int32_t kGroupMain = 8;
constexpr std::int32_t kGroupScript = 9;
constexpr std::int32_t kGroupVoice2 = 12;
constexpr std::int32_t kGroupVoice = 13;
constexpr std::int32_t kGroupMovie = 14;
constexpr std::uint32_t kOptionLanguageSet = 0x20;
constexpr std::uint32_t kOptionContent = 0x100000;
constexpr std::uint32_t kOptionNoInfoList = 0x1000000;
constexpr std::uint32_t kStatePatched = 0x20;

// Missing or damaged data stops start-up as bad input, with status 1.
[[noreturn]] void stop(const char* reason) { plat::os::dataError("resident initialiser: %s", reason); }
[[noreturn]] void stopOnFile(const char* what, const char* path, const char* how) {
    plat::os::dataError("resident initialiser: %s %s %s", what, path, how);
}

bool fileSystemHas(const char* path) {
    return io::FileController::existsByName(path, io::kMethodFileSystem) > 0;
}

io::FileMemoryAllocatorDefault gListAllocator;

void* loadListByName(const char* path, std::int32_t* size) {
    return io::FileController::loadByNameWithAllocator(path, &gListAllocator, size, nullptr, 0,
                                                       io::kMethodFileSystem);
}

enum class ListOutcome { Added, Missing, Damaged, ImageMissing };

// Registers a list with its image; the list is freed again when the controller refuses it.
ListOutcome addListWithOutcome(std::int32_t group, void*& list, std::int32_t size, const char* image) {
    if (!list) return ListOutcome::Missing;
    const std::int32_t added =
        io::FileController::instance()->addFileList(group, list, std::uint32_t(size), image, 0, 0, 0);
    if (added == io::kAddListRefused) {
        gListAllocator.release(list);
        list = nullptr;
        return ListOutcome::Damaged;
    }
    return added == io::kAddListImageNotOpened ? ListOutcome::ImageMissing : ListOutcome::Added;
}

bool addList(std::int32_t group, void*& list, std::int32_t size, const char* image) {
    const ListOutcome outcome = addListWithOutcome(group, list, size, image);
    return outcome == ListOutcome::Added || outcome == ListOutcome::ImageMissing;
}

// The stored path of an archive entry, or its id when the lists do not name it.
void entryName(std::uint64_t id, char* out, std::size_t capacity) {
    if (io::FileController::instance()->resolveId(std::uint32_t(id), std::uint32_t(id >> 32), out,
                                                  std::int32_t(capacity), nullptr) != io::kResolveFound)
        std::snprintf(out, capacity, "(file 0x%02x%08x)", unsigned(id >> 32) & 0xFF, unsigned(id));
}

// A required pair: a missing or damaged list, or a missing image, stops start-up naming the file.
void addRequiredList(std::int32_t group, void*& list, std::int32_t size, const char* listName, const char* image,
                     const char* what, bool required) {
    const ListOutcome outcome = addListWithOutcome(group, list, size, image);
    if (!required) return;
    char name[160];
    switch (outcome) {
        case ListOutcome::Added: return;
        case ListOutcome::Missing:
            std::snprintf(name, sizeof name, "the %s file list", what);
            // A list of 0 bytes reads as none: say which it is.
            stopOnFile(name, listName, !fileSystemHas(listName)                         ? "is missing"
                                       : io::FileController::sizeByName(listName) == 0 ? "is empty"
                                                                                       : "cannot be read");
        case ListOutcome::Damaged:
            std::snprintf(name, sizeof name, "the %s file list", what);
            stopOnFile(name, listName, "is damaged");
        case ListOutcome::ImageMissing:
            std::snprintf(name, sizeof name, "the %s image", what);
            stopOnFile(name, image, "is missing");
    }
}

// Why a required entry of the archives did not load, naming its file: absent from the
// lists, past the end of a short archive, or damaged.
[[noreturn]] void stopOnEntry(const char* what, std::uint64_t id) {
    char why[600];
    io::FileController::instance()->describeUnusableEntry(id, why, sizeof why);
    plat::os::dataError("resident initialiser: %s %s", what, why);
}

// Damage found only once the GUI's files are in use is named on standard error, once a file
// (the title's packages come again at every visit): the file, its archive, what goes missing.
// Main thread (the GUI loader's notices).
void sayDamagedGuiFile(std::uint64_t id, const char* what, const char* loss, const char* detail = "") {
    static std::uint64_t said[64];
    static std::size_t saidCount = 0;
    if (id == 0 || std::find(said, said + saidCount, id) != said + saidCount) return;
    if (saidCount < std::size(said)) said[saidCount++] = id;
    char place[600];
    io::FileController::instance()->describeEntry(id, place, sizeof place);
    reportDataProblem("[GUI] %s %s is damaged%s: %s", what, place, detail, loss);
}

// A save icon's name: "%07x_%07x" of 1234 and the save screen's entry.
bool isSaveIconName(const FixedName& name, std::uint32_t* index) {
    constexpr std::uint32_t kSaveIconFirst = 1234;
    if (strnlen(name.chars, FixedName::kSize) != 15 || name.chars[7] != '_') return false;
    std::uint32_t first = 0;
    FixedName::parseHexIdPair(name, &first, index);
    return first == kSaveIconFirst;
}

void sayGuiTextureOutcome(const loader::GuiLoadNotice& n, std::int32_t failed, const char* firstFailed) {
    // A package's textures are in its data file; a picture without one is its image file.
    const std::uint64_t file = n.dataFileId ? n.dataFileId : n.imageFileId;
    char loss[160];
    if (failed == gui::api::kNotAGuiPackage) {
        std::snprintf(loss, sizeof loss, "the screens of \"%s\" have no parts", n.name.c_str());
        sayDamagedGuiFile(file, "the GUI package", loss, " (not a readable XKQ package)");
    } else if (failed > 0) {
        char what[64];
        std::snprintf(what, sizeof what, "the texture <%s> of", firstFailed ? firstFailed : "");
        if (failed > 1)
            std::snprintf(loss, sizeof loss, "it is not drawn, nor are %d more of its textures", int(failed - 1));
        else
            std::snprintf(loss, sizeof loss, "it is not drawn");
        sayDamagedGuiFile(file, what, loss);
    }
}

constexpr std::int32_t kFileListLoader = 4;
constexpr std::int32_t kExtraPackageZone = 160;

// The action players find their schedules in the resident action loader (null: none).
loader::ActionLoader* gPlayerActionLoader = nullptr;

loader::ResourceNode* findPlayerSchedule(std::int32_t kind, const FixedName& id, const FixedName& charaSpec,
                                         const FixedName& /*specId*/, const FixedName& wspecId) {
    if (!gPlayerActionLoader) return nullptr;
    FixedName name = id;
    return gPlayerActionLoader->findActionResource(kind, &name, charaSpec, wspecId, false);
}

loader::ResourceNode* findGameActorResource(Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, std::uint32_t type,
                                            const FixedName& name) {
    loader::ResourceManager* resources = loader::getResourceManager();
    return resources ? resources->findActorResource(name, type, actor) : nullptr;
}

// The face of an actor's part samples its spec's "f_facialparam" from the action packs.
const Varn::Kiva::Engine::Dw::Animation::IMotionCurveContainer* findPlayerFacialCurves(
    scene::SceneActorActionPlayer* part) {
    if (!gPlayerActionLoader || !part) return nullptr;
    FixedName name = FixedName::fromText("f_facialparam");
    loader::ResourceNode* node = gPlayerActionLoader->findActionResource(0, &name, part->charaSpec(), {}, false);
    const auto* motion = Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Varn::Kiva::Engine::Dw::Animation::AnimationResourceNode>(node);
    return motion ? motion->GetContainer() : nullptr;
}

// The actors' enhance controllers read their lip-sync lines from the resident lip-sync
// loader (null: none), under its lock while they read.
loader::LipSyncResourceLoader* gPlayerLipSyncLoader = nullptr;

bool visitPlayerLipSync(const FixedName& pack, const FixedName& name, animation::LipSyncVisitor& visitor) {
    if (!gPlayerLipSyncLoader) return false;
    loader::LipSyncResourceManipulator data(gPlayerLipSyncLoader, pack, name);
    if (!data.data()) return false;
    visitor.visit(data.data(), data.size());
    return true;
}

// The game database's enhance-availability sheet ("r_chractexist").
constexpr std::int32_t kSheetEnhanceAvailability = 108;

animation::EnhanceRecord playerEnhanceAvailability(const FixedName& spec) {
    ds::Datasheet* sheet = db::getResidentDatasheet(kSheetEnhanceAvailability);
    const std::uint8_t* row = sheet ? sheet->findRecord(spec) : nullptr;
    return row ? animation::EnhanceRecord{row, sheet->body().recordSize()} : animation::EnhanceRecord{};
}

std::int32_t playerWorldHour() {
    return static_cast<std::int32_t>(Gf::WorldTime::getHour(field::FieldWorldTimerManager::instance().currentTime()));
}

// The action players find models and loaded specs in the resident character loader.
loader::ChrLoader* gPlayerChrLoader = nullptr;

loader::ResourceNode* findPlayerModel(const FixedName& model) {
    return gPlayerChrLoader ? gPlayerChrLoader->findModel(model) : nullptr;
}

bool isPlayerSpecLoaded(const FixedName& spec) {
    return loader::ChrLoader::hasLoadedResource(spec);
}

// The GUI finds its packs in the resident GUI loader (null: none), of any category.
loader::GuiResourceLoader* gGuiPackLoader = nullptr;

std::uint8_t* findGuiPackage(const FixedName& name, std::int32_t, std::uint32_t* size) {
    *size = 0;
    if (!gGuiPackLoader) return nullptr;
    std::uint8_t* data = nullptr;
    ThreadUtil::MutexEx::lock(gGuiPackLoader->lock());
    // The resident packs are entered under their category as kind; the packs loaded on request
    // (the title group's among them) under kind 0.
    for (std::int32_t category : {loader::kGuiCategoryResident, loader::kGuiCategoryFont, loader::kGuiCategoryOther, 0}) {
        if (loader::LoaderEntry* entry = gGuiPackLoader->findEntry(name, category); entry && entry->data) {
            data = static_cast<std::uint8_t*>(entry->data);
            *size = std::uint32_t(entry->extra[0]);
            break;
        }
    }
    ThreadUtil::MutexEx::unlock(gGuiPackLoader->lock());
    return data;
}

// The GUI's shutdown gives its packs back, having destroyed their textures itself: the
// loader is not asked to tell the GUI again.
// The resident sheets the package lacks come from their own files through the loaders.
std::int32_t loadResidentSheetFile(const FixedName& name, const ds::DatasheetSchema& schema) {
    loader::DatasheetAllocator allocator;
    return loader::DatasheetLoader::loadRegistryTable(&allocator, name, schema);
}

void releaseGuiPackage(const FixedName& name) {
    if (!gGuiPackLoader) return;
    ThreadUtil::MutexEx::lock(gGuiPackLoader->lock());
    for (std::int32_t category : {loader::kGuiCategoryResident, loader::kGuiCategoryFont, loader::kGuiCategoryOther})
        gGuiPackLoader->unloadNoLock(name, category);
    ThreadUtil::MutexEx::unlock(gGuiPackLoader->lock());
}

}  // namespace

// The main state machine's file-list loader: adds zone 160's package on a loader thread and
// removes it again when the scripts are done with it.
class ExtraPackageJob final : public loader::AsyncLoadJob {
public:
    void run() override {
        if (!list_) list_ = zone::openZonePackage(kExtraPackageZone, 0, false);
    }
    void release() {
        zone::closeZonePackage(list_);
        list_ = nullptr;
    }
    ~ExtraPackageJob() override { release(); }

private:
    void* list_ = nullptr;
};

namespace {

// The action clip classes go into the scene objects' clip registry on the main thread, which
// builds the schedules from it.
std::uintptr_t registerActionClipsOnMain(std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    const auto inserted = static_cast<std::uintptr_t>(accclip::registerActionClips());
    if (auto* clips = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::GetScheduleClipFactory())
        ::vireo::clip::registerVireoFootLandClip(*clips);
    return inserted;
}

// The engine's resource build runs on the main thread's frame update, with no lock of its own.
std::uintptr_t setResourceBuildBudgetOnMain(std::uintptr_t microseconds, std::uintptr_t, std::uintptr_t) {
    if (auto* manager = ::Varn::Kiva::Engine::Dw::SceneGraph::GetResourceAsyncManager())
        manager->SetBudget(static_cast<std::int32_t>(microseconds));
    return 0;
}

std::uintptr_t createMainThreadServices(std::uintptr_t game, std::uintptr_t, std::uintptr_t) {
    // The debug terminal (over the keyboard, which the main thread updates) and the
    // on-screen viewers exist only with the debug tools on.
    if (!(reinterpret_cast<AppGame*>(game)->GetFlags() & AppGame::kFlagDebugOff)) {
        debug::terminal::getTerminal();
        startDevelopmentTerminal();
        if (debug::LoadViewer::createViewerManager())
            debugPrintf("[appGame] debug tools on: the viewer manager and the debug terminal are made\n");
    } else {
        debugPrintf("[appGame] debug tools off: no viewer manager, the null terminal\n");
    }
    reinterpret_cast<AppGame*>(game)->MarkMainThreadServices();
    return 0;
}

}  // namespace

// Logs the milliseconds since the initialiser began with each checkpoint's number.
class ResidentCheckpoints {
public:
    ResidentCheckpoints() : start_(plat::os::milliseconds()) {}
    void mark(std::int32_t number) {
        debugPrintf("initialize time %d <%d>\n", std::int32_t(plat::os::milliseconds() - start_), number);
    }

private:
    std::uint32_t start_;
};

void AppGame::MarkMainThreadServices() {
    flags_.fetch_or(kFlagMainServices);
    // The cutscene classes, for the cutscene player and for every actor's own motion and
    // action schedules, registered over the world and the resource manager's pack inquiry.
    if (!schedulerManager_) {
        schedulerManager_ = new (Varn::Kiva::Engine::Memory::MakeTag("Vireo.GameMain"))
            Varn::Kiva::Engine::Fw::Framework::Scheduler::SchedulerManager();
        schedulerManager_->storage = nullptr;
        schedulerManager_->actorCapacity = 128;
        schedulerManager_->clipCapacity = 1024;
        schedulerManager_->Initialize(GetWorld(), resourceManager_ ? resourceManager_->inquiry() : nullptr);
    }
    if (!mainStateMachine_) {
        mainStateMachine_ = new main::MainStateMachine();
        if (!mainStateServices_) mainStateServices_ = new GameMainStateServices(this);
        main::setOptionFlagsReader([]() -> std::uint32_t {
            AppGame* game = getAppGame();
            return game ? game->GetOptionFlags() : 0;
        });
        mainStateMachine_->setServices(mainStateServices_);
        mainStateMachine_->enterState(main::STATE_INIT);
    }
}

void AppGame::QueueExtraPackage() {
    if (!extraPackageJob_) extraPackageJob_ = new ExtraPackageJob();
    if (asyncLoaders_) asyncLoaders_->loader(kFileListLoader)->requestJob(extraPackageJob_);
}

// Mask 0: the job the loader is running counts as well as the queued ones.
bool AppGame::ExtraPackageIdle() { return asyncLoaders_ == nullptr || asyncLoaders_->loader(kFileListLoader)->isIdle(0); }

void AppGame::ReleaseExtraPackage() {
    if (extraPackageJob_) extraPackageJob_->release();
}

void AppGame::openArchives() {
    io::FileController* controller = io::FileController::instance();
    const char* formZero = main::getAreaLetter(false);
    const char* formOne = main::getAreaLetter(true);
    char list[128];
    char image[128];
    std::int32_t size = 0;

    // Patches: missing lists are no error.
    std::snprintf(list, sizeof list, "udp/filelist_patch_%s.win32.bin", formZero);
    patchLists_[0] = loadListByName(list, &size);
    if (patchLists_[0]) {
        optionFlags_ |= kOptionContent;
        stateFlags_.fetch_or(kStatePatched);
        std::snprintf(image, sizeof image, "udp/vireo_patch_%s.win32.bin", formZero);
        addList(kGroupPatch, patchLists_[0], size, image);
    }
    std::snprintf(list, sizeof list, "udp/filelist_patch_scr_%s.win32.bin", formZero);
    patchLists_[1] = loadListByName(list, &size);
    std::snprintf(image, sizeof image, "udp/vireo_patch_scr_%s.win32.bin", formZero);
    addList(kGroupPatchScript, patchLists_[1], size, image);

    // Movies: missing lists are no error.
    static const char* const kMovieNames[3][2] = {{"sys/movielist%s.win32.bin", "movie/movie%s.win32.bin"},
                                                  {"sys/movielist2%s.win32.bin", "movie/movie2%s.win32.bin"},
                                                  {"sys/movielist3%s.win32.bin", "movie/movie3%s.win32.bin"}};
    for (std::int32_t i = 0; i < 3; ++i) {
        std::snprintf(list, sizeof list, kMovieNames[i][0], formOne);
        movieLists_[i] = loadListByName(list, &size);
        std::snprintf(image, sizeof image, kMovieNames[i][1], formOne);
        addList(kGroupMovie, movieLists_[i], size, image);
    }

    // The main archives; required while the archives-required flag is set.
    const bool required = IsMainArchiveRequired();
    std::snprintf(list, sizeof list, "sys/filelist%s.win32.bin", formOne);
    mainList_ = loadListByName(list, &size);
    checkpoints_->mark(2531);
    std::snprintf(image, sizeof image, "sys/vireo_img%s.win32.bin", formOne);
    addRequiredList(kGroupMain, mainList_, size, list, image, "main", required);

    std::snprintf(list, sizeof list, "sys/filelist2%s.win32.bin", formOne);
    secondList_ = loadListByName(list, &size);
    checkpoints_->mark(2553);
    std::snprintf(image, sizeof image, "sys/vireo_img2%s.win32.bin", formOne);
    addRequiredList(kGroupMain, secondList_, size, list, image, "second", required);

    infoList_ = loadListByName("sys/filelist.info.bin", &infoListSize_);
    if (!infoList_) optionFlags_ |= kOptionNoInfoList;
    checkpoints_->mark(2576);

    std::snprintf(list, sizeof list, "sys/filelist_scr%s.win32.bin", formOne);
    scriptList_ = loadListByName(list, &size);
    std::snprintf(image, sizeof image, "sys/vireo_scr%s.win32.bin", formOne);
    addRequiredList(kGroupScript, scriptList_, size, list, image, "script", required);
    checkpoints_->mark(2603);
    // Files by id are read from the archives from here on: this build has no loose data.
    if (required) controller->setDefaultMethodIndex(io::kMethodImage);

    // The voice name lists live in the main archive and have no image of their own.
    const bool englishVoice = main::isEnglishVoiceArea();
    const std::uint64_t voiceId = std::uint64_t(64) << 32 | (englishVoice ? 0x802u : 0x801u);
    voiceLists_[0] = io::FileController::loadById(voiceId, &size, &gListAllocator, 0, -1);
    if (required && !voiceLists_[0]) stopOnEntry("the voice name list", voiceId);
    if (addListWithOutcome(kGroupVoice, voiceLists_[0], size, nullptr) == ListOutcome::Damaged && required) {
        // The list is an entry of an archive: the line names both.
        char place[600];
        controller->describeEntry(voiceId, place, sizeof place);
        stopOnFile("the voice name list", place, "is damaged (not a readable file list)");
    }
    const std::uint64_t voiceId2 = std::uint64_t(64) << 32 | (englishVoice ? 0x804u : 0x803u);
    voiceLists_[1] = io::FileController::loadById(voiceId2, &size, &gListAllocator, 0, -1);
    addList(kGroupVoice2, voiceLists_[1], size, nullptr);
}

void AppGame::closeArchives() {
    io::FileController* controller = io::FileController::instance();
    void** lists[] = {&patchLists_[0], &patchLists_[1], &movieLists_[0], &movieLists_[1], &movieLists_[2],
                      &mainList_,      &secondList_,    &scriptList_,    &voiceLists_[0], &voiceLists_[1],
                      &infoList_};
    for (void** slot : lists) {
        if (!*slot) continue;
        if (controller && slot != &infoList_) controller->removeFileList(*slot);
        gListAllocator.release(*slot);
        *slot = nullptr;
    }
}

void AppGame::ResidentInitialize() {
    ResidentCheckpoints checkpoints;
    checkpoints_ = &checkpoints;
    checkpoints.mark(2055);

    // 1: the environment settings carry the voice choice.
    if (!environment_) environment_ = new (std::nothrow) EnvironmentConfig();
    if (environment_) environment_->load();
    const std::uint32_t voice = environment_ ? environment_->voiceLanguage : 0;

    // 2, 3: area and language.
    if (!main::isAreaSet()) {
        const std::int32_t area = resident::probeArea(voice, &fileSystemHas);
        if (area < 0) {
            // The main list first, then the other areas' lists looked for.
            char others[400] = {};
            std::size_t used = 0;
            for (std::int32_t row = 0; const char* name = resident::areaProbeFileName(row); ++row) {
                if (std::strcmp(name, "sys/filelist.win32.bin") == 0 || used >= sizeof others) continue;
                const int n = std::snprintf(others + used, sizeof others - used, "%s%s", used ? ", " : "", name);
                used += n > 0 ? std::size_t(n) : 0;
            }
            char reason[600];
            std::snprintf(reason, sizeof reason,
                          "no area file list in the data folder: the main file list sys/filelist.win32.bin is "
                          "missing, and so are the other areas' (%s)",
                          others);
            stop(reason);
        }
        main::setArea(area);
    }
    checkpoints.mark(2161);
    if (!main::isLanguageSet()) {
        const char* storeName = nullptr;
        if (auto* client = Solution::GetStartedStoreClient())
            if (auto* apps = client->getApps()) storeName = apps->getCurrentGameLanguage();
        main::setLanguage(resident::storeLanguageCode(main::peekArea(), storeName));
    }
    // Both are set just above: their absence is a fault of the program, not of the data.
    if (!main::isAreaSet() || !main::isLanguageSet())
        plat::os::fatal("resident initialiser: the area or the language is not set");
    main::markRegionSettingsReady();
    optionFlags_ |= kOptionLanguageSet;

    // 4: downloadable content and its file table.
    if (!downloadContent_)
        downloadContent_ = new (std::nothrow) io::DownloadContent("udp/", "dlc/", "identifier", "", "");
    io::ContentFileTable::install();
    optionFlags_ |= kOptionContent;

    // 5-7: archives.
    openArchives();

    // 8: the main-thread services, before the application lock is taken (the main thread
    // runs the call only after giving the lock up in its interval step).
    CallOnMainThread(&createMainThreadServices, reinterpret_cast<std::uintptr_t>(this));

    // 9: input exists from OnInitialize, where the keyboard table was read; the key
    // assignments of the user's settings.
    Lock();
    if (!keyboardConfig_) keyboardConfig_ = new (std::nothrow) KeyboardConfig();
    resident::loadKeyAssignments(keyboardConfig_);
    // The GUI's key glyphs come from the sheet of the settings' key-layout language.
    if (keyboardConfig_) gui::GuiManager::onKeyGlyphsChanged(keyboardConfig_->getKeyGlyphTextureName());
    checkpoints.mark(2695);

    // 10: random seed; the native script classes.
    Gf::randomSeedAll(plat::os::milliseconds());
    checkpoints.mark(2699);
    {
        std::size_t size = 0;
        const std::uint8_t* package = resident::nativeClassPackage(&size);
        if (const char* missing = resident::registerScriptNativeClasses(package, size, nativeClasses_)) {
            char reason[96];
            std::snprintf(reason, sizeof reason, "the native script class %s did not load", missing);
            // The package is built into the program: a fault of the program itself.
            plat::os::fatal("resident initialiser: %s", reason);
        }
    }
    checkpoints.mark(2704);

    // 11: debug components are off in this build: the null terminal. A development run has
    // the real one, made on the main thread at step 8.
    if (GetFlags() & kFlagDebugOff)
        debug::terminal::setTerminal(new (std::nothrow) debug::terminal::NullTerminal());
    checkpoints.mark(2711);
    if (!ds::DatasheetManager::instance()) ds::DatasheetManager::createInstance();
    resident::installScriptIdSheet();
    checkpoints.mark(2719);

    // 12: the asynchronous loaders.
    if (!asyncLoaders_) asyncLoaders_ = new loader::AsyncLoaderManager();
    if (resourceManager_) resourceManager_->setAsyncLoaders(asyncLoaders_);
    checkpoints.mark(2738);

    // 13, 14: the typed loaders that exist and the loader record pools; the character loader
    // first.
    if (!chrLoader_) {
        chrLoader_ = new loader::ChrLoader(asyncLoaders_);
        chrLoader_->setHooks(residentChrLoaderHooks());
        loader::ChrLoader::install(chrLoader_);
    }
    if (!lipSyncLoader_) {
        lipSyncLoader_ = new loader::LipSyncResourceLoader();
        lipSyncLoader_->setZoneProbe(&db::getCurrentZoneId);
        chrLoader_->setLipSyncLoader(lipSyncLoader_);
    }
    if (!actionLoader_) {
        loader::setActionLoaderServices(residentActionLoaderServices());
        actionLoader_ = new loader::ActionLoader();
        actionLoader_->setLipSyncLoader(lipSyncLoader_);
        chrLoader_->setActionLoader(actionLoader_);
        gPlayerActionLoader = actionLoader_;
        scene::ActionPlayerServices playerServices = scene::actionPlayerServices();
        playerServices.findSchedule = &findPlayerSchedule;
        // What a character's engine actor does not hold itself (its schedules' motions) comes
        // from the resource manager, out of the character's action packs.
        scene::setActorResourceRequest(&findGameActorResource);
        gPlayerChrLoader = chrLoader_;
        playerServices.findModelResource = &findPlayerModel;
        playerServices.isSpecLoaded = &isPlayerSpecLoaded;
        playerServices.worldHour = &playerWorldHour;
        scene::setActionPlayerServices(playerServices);
        gPlayerLipSyncLoader = lipSyncLoader_;
        scene::EnhanceServices enhance = scene::enhanceServices();
        enhance.visitLipSync = &visitPlayerLipSync;
        enhance.facialCurves = &findPlayerFacialCurves;
        enhance.availabilityRecord = &playerEnhanceAvailability;
        scene::setEnhanceServices(enhance);
    }
    if (!bgAnimLoader_) bgAnimLoader_ = new loader::BgAnimLoader();
    // The background animation window lists the loader's animations.
    debug::setBgAnimLoader(bgAnimLoader_);
    if (!datasheetLoader_) {
        datasheetLoader_ = new loader::DatasheetLoader();
        datasheetLoader_->setScriptClassSink(ZoneScriptClasses::instance());
    }
    loader::AsyncLoadServices services = asyncLoaders_->services();
    services.datasheetLoader = datasheetLoader_;
    services.chrLoader = chrLoader_;
    services.lipSyncLoader = lipSyncLoader_;
    services.actionLoader = actionLoader_;
    if (!guiLoader_) {
        guiLoader_ = new loader::GuiResourceLoader(Varn::Kiva::Engine::Memory::Alternative::GetResourceSeparateHeap());
        guiLoader_->onInitialize();
        gGuiPackLoader = guiLoader_;
        // The GUI's textures come with its packages, so their manager exists before the first.
        // Its load manager asks the loaders for the picture packs.
        installGameGuiLoadServices(asyncLoaders_);
        gui::api::createGuiServices();
        loader::GuiNotifier notifier;
        notifier.loaded = [](const loader::GuiLoadNotice& n) {
            std::uint32_t iconIndex = 0;
            if (!n.mapTextures && isSaveIconName(n.name, &iconIndex)) {
                // A save icon: its picture is the image file, the save screen's thumbnail.
                const std::int32_t failed = gui::api::registerSaveIcon(n, std::int32_t(iconIndex), 0);
                if (failed > 0) sayGuiTextureOutcome(n, failed, n.name.c_str());
            } else if (n.mapTextures) {
                // A map picture: its file is the stream's bytes, pinned while it is read; the
                // name's first number goes with it to the navigation map.
                const void* file = n.stream ? n.stream->Lock() : nullptr;
                std::uint32_t first = 0, second = 0;
                FixedName::parseHexIdPair(n.name, &first, &second);
                float x = 0.0f, z = 0.0f;
                std::memcpy(&x, &n.originX, 4);
                std::memcpy(&z, &n.originZ, 4);
                const bool made = gui::api::createGuiMapTextures(
                    n.name.c_str(), n.stream, n.blockSize, n.textureSize, x, z, std::int32_t(first), file,
                    n.stream ? std::uint32_t(n.stream->GetSize()) : 0);
                if (n.stream) n.stream->Unlock();
                if (!made) sayDamagedGuiFile(n.imageFileId, "the map picture", "the navigation map shows no picture");
            } else {
                // The image bank holds the levels a texture keeps apart; pinned while it is read.
                const void* bank = n.stream ? n.stream->Lock() : nullptr;
                const char* firstFailed = nullptr;
                const std::int32_t failed = gui::api::createGuiTextures(
                    n.name.c_str(), static_cast<std::uint8_t*>(n.data), n.dataSize, n.stream, bank,
                    n.stream ? std::uint32_t(n.stream->GetSize()) : 0, &firstFailed);
                if (n.stream) n.stream->Unlock();
                sayGuiTextureOutcome(n, failed, firstFailed);
            }
        };
        notifier.unloaded = [](const FixedName& name) {
            std::uint32_t iconIndex = 0;
            if (isSaveIconName(name, &iconIndex)) gui::api::dropSaveIcon(name.c_str(), std::int32_t(iconIndex));
            gui::api::destroyGuiTextures(name.c_str());
        };
        // The title group arrived: the GUI takes its resources; it is going: the title
        // screens and their resources go first.
        notifier.title = [](bool present) {
            if (present)
                gui::api::reloadTitleResources();
            else
                gui::api::destroyTitleScreens();
        };
        loader::setGuiNotifier(notifier);
        loader::setPackageRegistry(guiLoader_);
    }
    services.guiLoader = guiLoader_;
    if (!cutsceneLoader_) {
        cutsceneLoader_ = new loader::CutSceneDataLoader(
            Varn::Kiva::Engine::Memory::Alternative::GetResourceSeparateHeap(), asyncLoaders_, nullptr);
        cutsceneLoader_->onInitialize();
    }
    actionLoader_->setCutSceneLoader(cutsceneLoader_);
    if (!bgLoader_) {
        bgLoader_ = new loader::BgLoader(asyncLoaders_->registrationLock());
        bgLoader_->setHooks(residentBgLoaderHooks(datasheetLoader_, nullptr));
    }
    services.bgLoader = bgLoader_;
    if (!battleLoader_) {
        battleLoader_ = new loader::BattleDataLoader();
        battleLoader_->packLoader().setRegistrationLock(asyncLoaders_->registrationLock());
        battleLoader_->onInitialize();
        installBattleScriptBundles(true);
    }
    if (!fieldLoader_) {
        fieldLoader_ = new loader::FieldDataLoader(Varn::Kiva::Engine::Memory::GetVolatileSpace(), getTalkSpace());
        fieldLoader_->setRegistrationLock(asyncLoaders_->registrationLock());
        fieldLoader_->onInitialize();
        // The install menu copies the data folder's sets into the user's own data folder.
        char user[256];
        char install[320] = {};
        char data[320] = {};
        if (plat::fs::userFolder(plat::fs::UserFolder::ApplicationData, user, sizeof user))
            std::snprintf(install, sizeof install, "%s/Brisklane/Hollinfall/Install", user);
        std::snprintf(data, sizeof data, "%s/tarka_data", GetDataFolder());
        fieldLoader_->install().setFolders(data, install);
    }
    services.cutsceneLoader = cutsceneLoader_;
    services.battleLoader = battleLoader_;
    services.fieldLoader = fieldLoader_;
    if (!effectLoader_) {
        effectLoader_ = new loader::EffectLoader();
        effectLoader_->onInitialize();
        installEffectLoader(effectLoader_);
        installGameEffectServices(true);
    }
    guiLoader_->setEffectLoader(effectLoader_);
    setBgLoaderEffects(effectLoader_);
    services.effectLoader = effectLoader_;
    if (!sceneDataLoader_) {
        sceneSweep_ = new ResidentSceneSweep{effectLoader_, cutsceneLoader_, chrLoader_, actionLoader_,
                                             battleLoader_, lipSyncLoader_, bgLoader_};
        sceneDataLoader_ = new loader::SceneDataLoader(bgAnimLoader_, datasheetLoader_);
        sceneDataLoader_->setSweep(sceneSweep_);
        // The scene pack's navigation map data goes to the scene data sheet, which asks the
        // first loader for its pictures (commands 25 and 26).
        loader::SceneDataServices sceneServices;
        sceneServices.readNavimap = [](const std::uint8_t* data, std::uint32_t size) {
            if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) sheet->readNavigationMap(data, size);
        };
        // The field data loader looks talk lines up in the scene's talk sheet: it takes the
        // sheet anew whenever the scene loads or drops it.
        sceneServices.talkSheetLoaded = [] {
            AppGame* game = getAppGame();
            if (loader::FieldDataLoader* field = game ? game->GetFieldDataLoader() : nullptr) field->refreshTalkSheet();
        };
        loader::setSceneDataServices(sceneServices);
        scene::SceneNavimap::setRequester([](std::int32_t map, const std::uint32_t* ids, const float* x,
                                             const float* z, std::int32_t count, std::int32_t blockSize,
                                             std::int32_t textureSize, bool load) -> std::int32_t {
            AppGame* game = getAppGame();
            loader::AsyncLoaderManager* loaders = game ? game->GetAsyncLoaderManager() : nullptr;
            loader::AsyncLoader* first = loaders ? loaders->loader(0) : nullptr;
            return first ? first->requestNavimaps(std::uint32_t(map), ids, x, z, count, std::uint32_t(blockSize),
                                                  std::uint32_t(textureSize), load, 0)
                         : 0;
        });
    }
    // The background loader's block scene packs and extension layouts go to the scene's
    // tables; its blocks' animation packs to the BG animation loader.
    loader::setBlockPackSceneLoader(sceneDataLoader_);
    loader::setBgPackCalls(loader::blockPackCalls());
    // Path blocks go to slot 0 of the current scene data sheet's path searches.
    loader::setBlockScenePathSearch([]() -> loader::IScenePathSearch* {
        scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
        return sheet != nullptr ? sheet->getPathSearch(0) : nullptr;
    });
    scene::setLoadedPathBlocksOffer(loader::offerLoadedPathBlocks);
    // The field's light streams read these loaders and the scene's tables.
    installGameFieldStreamServices(true);
    // The debug commands reach the database and the battle scripts through these.
    installGameDebugCommandServices(true);
    bgLoader_->setAnimLoader(bgAnimLoader_);
    services.sceneDataLoader = sceneDataLoader_;
    asyncLoaders_->setServices(services);
    attachSoundRebuildHost(services.soundLoader, chrLoader_);
    // The "loader" section of the world state, made once.
    if (!loader::LoaderResourceNameListSaveManager::instance()) {
        loaderNames_ = loader::LoaderResourceNameListSaveManager::createInstance(asyncLoaders_);
        loader::LoaderSaveHooks hooks;
        hooks.currentCharaSetName = &db::getCurrentCharaSetName;
        hooks.takeBgSetOverride = &db::takePendingBgSetOverride;
        hooks.takeCharaSetOverride = &db::takePendingCharaSetOverride;
        loaderNames_->setHooks(hooks);
        RegisterSerializer(loaderNames_);
    }
    loader::createLoaderRecordPools();
    // The background interface: its block manager, and the map-set locations the loader asks.
    if (!bgInterface_) {
        bgInterface_ = new bg::BgInterface();
        bgInterface_->onInitialize();
        bgLoader_->setHooks(residentBgLoaderHooks(datasheetLoader_, bgInterface_));
        installBgInstanceServices();
        services_.bg = bgInterface_;
    }
    // The actor interface; the scene data sheet follows once the resident sheets are loaded,
    // and the scene's resident set-up with it (its player-size probe reads a resident sheet).
    if (!actorInterface_) {
        installGameScene();
        installScenePhysicsWorld(GetWorld());
        actorInterface_ = new actor::ActorInterface();
        actorInterface_->setHooks(residentActorHooks(chrLoader_));
        setupScenePhysics();
        actorInterface_->applyApplicationFlags(GetFlags());
        services_.actor = actorInterface_;
        services_.actorRows = actorInterface_;
    }

    // 15: the resident data sheets, then the sound dictionary.
    Unlock();
    checkpoints.mark(2784);
    ds::devutil::setResidentSheetFileLoad(&loadResidentSheetFile);
    const std::int32_t sheets = ds::devutil::loadResidentDatasheets();
    if (sheets == ds::devutil::kResidentPackageUnreadable)
        stopOnEntry("the resident data-sheet package", ds::devutil::kResidentPackageId);
    if (sheets < 0) {
        char path[256];
        char place[600];
        entryName(ds::devutil::kResidentPackageId, path, sizeof path);
        io::FileController::instance()->describeEntry(ds::devutil::kResidentPackageId, place, sizeof place, false);
        char how[800];
        std::snprintf(how, sizeof how, "is damaged: its header or entry table does not fit it (%s)", place);
        stopOnFile("the resident data-sheet package", path, how);
    }
    // A package that reads but lacks a sheet the scene needs is another file under the
    // package's id (a misfiled entry): named here, not where the scene data sheet is made.
    if (const char* missing = scene::SceneDataSheet::firstMissingTable()) {
        char place[600];
        char how[700];
        io::FileController::instance()->describeEntry(ds::devutil::kResidentPackageId, place, sizeof place);
        std::snprintf(how, sizeof how, "lacks the data sheet %s, and no file of its own holds it", missing);
        stopOnFile("the resident data-sheet package", place, how);
    }
    checkpoints.mark(2799);
    // The sound root, with the dictionary in place: its loader frame loads "resident" here.
    if (!services_.sound) {
        services_.sound = startResidentSound(asyncLoaders_, chrLoader_);
        if (Gf::SaveDataSerializer* snapshot = residentSoundSnapshot()) RegisterSerializer(snapshot);
    }

    // 16: the resident GUI packs; "system" and "font" must be in the loader afterwards
    // (missing files still take an entry, so only a full table stops here).
    if (const char* reason = guiLoader_->loadResidentPacks(main::getLanguageIndex())) stop(reason);
    std::uint64_t guiFile = 0;
    if (const char* reason = guiLoader_->residentPackProblem(main::getLanguageIndex(), &guiFile)) {
        // The reason names the package's path, an entry's: the line names its archive too.
        char place[400];
        char line[1400];
        io::FileController::instance()->describeEntry(guiFile, place, sizeof place, false);
        std::snprintf(line, sizeof line, "%s (%s)", reason, place);
        stop(line);
    }
    // The GUI's start-up finds its packs ("system", "font", "fontx") through the loader; they
    // stay the loader's until it goes.
    {
        gui::GuiPackageSource source;
        source.find = &findGuiPackage;
        source.release = &releaseGuiPackage;
        gui::setGuiPackageSource(source);
    }
    // 17: the effect interface, then the effect loader's resident start.
    Lock();
    if (!services_.effect) {
        auto* effects = new effect::EffectInterface();
        // Everything after this expects the manager.
        if (!effects->hasManager()) plat::os::fatal("resident initialiser: the effect manager could not be allocated");
        effects->onInitialize();
        services_.effect = effects;
        effectInterface_ = effects;
    }
    effectLoader_->initEffects();
    Unlock();
    checkpoints.mark(2883);
    // 18: the resident effect packs (a missing pack is no stop).
    loadResidentEffectPacks(effectLoader_, main::getLanguageIndex());
    // 19: the GUI interface, which makes and publishes the GUI manager with its lock and
    // text table, initialised under the application lock; then the resident text packs in
    // its table.
    Lock();
    if (!guiInterface_) {
        guiInterface_ = new gui::GuiInterface();
        // The save worker's save and load screen is this platform's.
        gui::GuiSaveLoadWin32::publish();
        // So is the on-screen text entry the message editors run.
        io::osk::TextEntry::publish();
        // Screens hang their draw nodes under the world's scene root from their first update.
        if (world_) guiInterface_->getManager()->setDrawRoot(world_->GetSceneRoot());
        guiInterface_->onInitialize();
        installGuiFieldInterface(guiInterface_);
        services_.gui = guiInterface_;
        services_.guiSteps = guiInterface_;
    }
    Unlock();
    checkpoints.mark(2930);
    if (!textLoader_) {
        loader::TextRegistry registry;
        registry.add = &gui::api::loadTextResource;
        registry.remove = &gui::api::unloadTextResource;
        loader::setTextRegistry(registry);
        textLoader_ = new loader::TextResourceLoader();
        textLoader_->onInitialize();
        cutsceneLoader_->setTextLoader(textLoader_);
        loader::AsyncLoadServices withText = asyncLoaders_->services();
        withText.textLoader = textLoader_;
        asyncLoaders_->setServices(withText);
    }
    for (const char* pack : {"system", "mission"}) {
        if (textLoader_->load(FixedName::fromText(pack)) >= 0) continue;
        // The pack's name is no file: the line names its entry too.
        char why[600];
        char how[700];
        io::FileController::instance()->describeUnusableEntry(loader::TextResourceLoader::fileIdOf(FixedName::fromText(pack)),
                                                              why, sizeof why);
        std::snprintf(how, sizeof how, "did not load: %s", why);
        stopOnFile("the resident text pack", pack, how);
    }

    // The one movie player; its frame memory comes with the game's start (the movie memory).
    if (!services_.moviePlayer) {
        services_.moviePlayer = new (Varn::Kiva::Engine::Memory::MakeTag("Kiva.Fw.Framework.Movie.Player"))
            Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows::Player();
        cinema::api::SetMoviePlayer(services_.moviePlayer);
    }

    // 20: the scene data sheet over the resident sheets, then the game interfaces that
    // exist: the zone interface.
    Lock();
    CreateSceneDataSheet();
    if (actorInterface_) actorInterface_->onInitialize();
    if (!zoneInterface_) {
        zoneSheets_ = new zone::DatasheetZoneSheetLoader(datasheetLoader_);
        zoneServices_ = new GameZoneServices(this);
        zoneStateServices_ = new GameZoneStateServices(this);
        zoneInterface_ = new zone::ZoneInterface(zoneSheets_, zoneStateServices_, zoneServices_);
        zoneInterface_->onInitialize();
        services_.zone = zoneInterface_;
        // The field root, which the zone's load road starts and whose frame the zone runs.
        startGameField(zoneInterface_);
        // The cinema controller, which the zone opens for creation once a zone is ready.
        cinemaServices_ = new GameCinemaServices(this);
        cinemaController_ = new cinema::CinemaController(cinemaServices_);
        cinema::setCinemaController(cinemaController_);
        // The game's clip classes go into the cutscene player's registry before any schedule.
        cinemaController_->onInitialize();
        cinemaController_->installListeners();
        connectGameFieldToCinema(cinemaController_);
        services_.cinema = cinemaController_;
        // The budget checker's peaks of zone-bound categories follow the zone from here on.
        if (memoryChecker_) memoryChecker_->setProbes(gameMemoryProbes());
    }
    // The script debugger link; it serves a debugger only in a development run.
    ::vireo::JavaVm::debugprotocol::setDebuggerPort(scriptDebuggerPort());
    ::vireo::JavaVm::debugprotocol::startProtocolThread(::vireo::JavaVm::debugprotocol::createProtocolManager());
    Unlock();
    CallOnMainThread(&registerActionClipsOnMain, 0);
    // The zone's resident step: its resident packages, its descriptions and its saved section.
    zone::openResidentZonePackages();
    zoneInterface_->buildZoneDescriptions();
    RegisterSerializer(zoneInterface_);
    // The bookshelf's and the scripts' sections store no bytes; they still hold their place
    // in the image's layout and in the digest.
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
        RegisterSerializer(&objects->bookshelf());
    RegisterSerializer(lang::java::javaSaveSerializer());
    // The game database, where the battle interface will initialise, then its sections.
    db::createDatabase();
    db::registerSaveData();
    // The subtitle and speaker-name switches of the configuration reach the GUI once the
    // configuration exists; the settings page applies them again when the player changes them.
    gui::util::applyOption(1);
    gui::util::applyOption(2);
    // The battle interface with its resident battle main object, over the game's neighbours.
    if (!battleInterface_) {
        battleServices_ = new GameBattleServices(this);
        battle::setBattleServices(battleServices_);
        battleInterface_ = new battle::BattleInterface();
        battleInterface_->onInitialize();
        services_.battle = battleInterface_;
    }
    // The background's zone walk: the map sets of every zone's location.
    bgInterface_->buildMapSetTable(zoneLocations(*zoneInterface_), datasheetLoader_);
    checkpoints.mark(2981);

    // 21: the info list's notice; with no GUI its text goes to the log.
    if (infoList_) {
        const resident::InfoNotice notice =
            resident::applyInfoList(static_cast<std::uint8_t*>(infoList_), std::uint32_t(infoListSize_));
        if (notice.show) debugPrintf("info notice: %s\n", notice.text);
        if (notice.deadline) guiEffectDeadline_ = plat::os::milliseconds() + 20000;
        gListAllocator.release(infoList_);
        infoList_ = nullptr;
    }
    checkpoints.mark(2986);

    // 22: from here on the archives are required (the controller has no patch prefix).
    flags_.fetch_or(kFlagMainArchiveRequired);
    checkpoints.mark(2995);

    // 23: the save digest, then the resident script entry's own context.
    if (saveDataCreator_) saveDataCreator_->buildDigest(ds::devutil::kResidentPackageId);
    if (!residentContext_) residentContext_ = lang::java::JavaVm::acquireContext(lang::java::kPoolNorm);
    checkpoints.mark(3019);

    // 24: the trophy core.
    if (!trophy::getTrophyCore()) trophyCore_ = new (std::nothrow) trophy::TrophyCoreImpl();
    checkpoints.mark(3025);
    if (trophy::TrophyCore* core = trophy::getTrophyCore()) {
        if (core->prepare() && core->connect()) {
            checkpoints.mark(3028);
            if (core->refresh()) checkpoints.mark(3031);
        }
        if (core->pendingCount() > 0) core->processQueue();
    }
    trophy::TrophyCoreImpl::markReady();
    MarkTrophyCoreReady();

    // 25: the effect nodes queued so far are built.
    effectLoader_->waitNodeBuild();
    checkpoints.mark(3274);
    Lock();
    if (resourceManager_) resourceManager_->registerGameFactories();
    animation::setWorldClock(&field::api::GetWorldTime);
    Unlock();
    checkpoints.mark(3285);
    // 26: node builds get their share of each frame, the loaders' delegates and the engine's
    // per-frame resource build alike (the engine's own 2 ms would spread a character over
    // a hundred frames).
    const std::uint32_t slice = zoneInterface_ && zoneInterface_->getZoneState() == 3 ? kModelInitSliceShort
                                                                                       : kModelInitSlice;
    loader::setModelInitTimeSlice(slice);
    CallOnMainThread(&setResourceBuildBudgetOnMain, slice);
    checkpoints.mark(3313);
    MarkReady();
    checkpoints.mark(3330);
    checkpoints_ = nullptr;

    // 28: a start-up script pack that does not load stops here.
    if (const std::uint64_t failed = InitializeApplicationEnvironment())
        stopOnEntry("the start-up script class pack", failed);
}

void AppGame::residentFrameStep() {
    if (mainStateMachine_) mainStateMachine_->update();
    // The effect manager's frame callback and the world rebuild step, while the effect
    // system itself does not exist.
    if (effectLoader_) {
        effectLoader_->nodeBuildQueue().runOneStep();
        effectLoader_->nodeBuildQueue().worldStep();
    }
    if (keyboardConfig_) {
        keyboardConfig_->checkKeyboardLanguage();
        keyboardConfig_->checkConfirmButtonLayout();
    }
    // Pending trophy requests are worked off on "Trophy".
    if (trophy::TrophyCore* core = trophy::getTrophyCore())
        if (trophyThread_ && core->pendingCount() > 0) ThreadUtil::releaseSemaphore(trophyThread_->wakeSemaphore, 1);
}

void AppGame::releaseResidentServices() {
    // The battle goes before the zone that calls it.
    if (battleInterface_) {
        services_.battle = nullptr;
        delete battleInterface_;
        battleInterface_ = nullptr;
    }
    battle::setBattleServices(nullptr);
    delete battleServices_;
    battleServices_ = nullptr;
    // The cinemas go before the zone they answer.
    if (cinemaController_) {
        services_.cinema = nullptr;
        cinema::setCinemaController(nullptr);
        delete cinemaController_;
        cinemaController_ = nullptr;
    }
    delete cinemaServices_;
    cinemaServices_ = nullptr;
    if (services_.moviePlayer) {
        cinema::api::SetMoviePlayer(nullptr);
        delete services_.moviePlayer;
        services_.moviePlayer = nullptr;
    }
    // The field goes before the zone that runs its frames.
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
        UnregisterSerializer(&objects->bookshelf());
    UnregisterSerializer(lang::java::javaSaveSerializer());
    stopGameField(zoneInterface_);
    if (zoneInterface_) {
        services_.zone = nullptr;
        UnregisterSerializer(zoneInterface_);
        delete zoneInterface_;
        zoneInterface_ = nullptr;
    }
    delete zoneSheets_;
    zoneSheets_ = nullptr;
    delete zoneServices_;
    zoneServices_ = nullptr;
    delete zoneStateServices_;
    zoneStateServices_ = nullptr;
    // The actor interface reads the character loader's spare model: it goes first.
    if (actorInterface_) {
        services_.actor = nullptr;
        services_.actorRows = nullptr;
        delete actorInterface_;
        actorInterface_ = nullptr;
    }
    zone::closeResidentZonePackages();
    delete mainStateMachine_;
    mainStateMachine_ = nullptr;
    main::setOptionFlagsReader(nullptr);
    delete mainStateServices_;
    mainStateServices_ = nullptr;
    if (schedulerManager_) {
        schedulerManager_->Finalize();
        delete schedulerManager_;
        schedulerManager_ = nullptr;
    }
    if (loaderNames_) {
        UnregisterSerializer(loaderNames_);
        delete loaderNames_;
        loaderNames_ = nullptr;
    }
    // Sound goes while the loaders its registrant queues with still exist.
    if (services_.sound) {
        services_.sound = nullptr;
        if (Gf::SaveDataSerializer* snapshot = residentSoundSnapshot()) UnregisterSerializer(snapshot);
        stopResidentSound(asyncLoaders_);
    }
    // The loader threads end before the loaders their commands call.
    delete asyncLoaders_;
    asyncLoaders_ = nullptr;
    // No loader thread is left: what the loaders hand the main thread from here runs in place,
    // and what they queued runs now, while the services it names still exist.
    loader::setLoaderMainQueue(nullptr);
    if (mainQueue_) mainQueue_->run();
    delete extraPackageJob_;
    extraPackageJob_ = nullptr;
    if (chrLoader_) {
        loader::ChrLoader::install(nullptr);
        gPlayerChrLoader = nullptr;
        delete chrLoader_;
        chrLoader_ = nullptr;
    }
    // The blocks give their packs back to the scene's tables and the BG animation loader
    // while both still exist; then the block manager that records them goes.
    installGameFieldStreamServices(false);
    installGameDebugCommandServices(false);
    delete bgLoader_;
    bgLoader_ = nullptr;
    loader::setBgPackCalls(loader::BgPackCalls{});
    loader::setBlockScenePathSearch(nullptr);
    scene::setLoadedPathBlocksOffer(nullptr);
    loader::setBlockPackSceneLoader(nullptr);
    delete sceneDataLoader_;
    sceneDataLoader_ = nullptr;
    delete sceneSweep_;
    sceneSweep_ = nullptr;
    if (chrLoader_) chrLoader_->setActionLoader(nullptr);
    gPlayerActionLoader = nullptr;
    scene::setActorResourceRequest(nullptr);
    delete actionLoader_;
    actionLoader_ = nullptr;
    debug::setBgAnimLoader(nullptr);
    delete bgAnimLoader_;
    bgAnimLoader_ = nullptr;
    gPlayerLipSyncLoader = nullptr;
    delete lipSyncLoader_;
    lipSyncLoader_ = nullptr;
    delete datasheetLoader_;
    datasheetLoader_ = nullptr;
    gui::setGuiPackageSource(gui::GuiPackageSource{});
    gGuiPackLoader = nullptr;
    loader::setPackageRegistry(nullptr);
    delete guiLoader_;
    guiLoader_ = nullptr;
    // The packs are gone: so are the textures made from them.
    loader::setGuiNotifier(loader::GuiNotifier{});
    gui::GuiTextureManager::destroyInstance();
    delete cutsceneLoader_;
    cutsceneLoader_ = nullptr;
    delete battleLoader_;
    battleLoader_ = nullptr;
    installBattleScriptBundles(false);
    delete fieldLoader_;
    fieldLoader_ = nullptr;
    if (bgInterface_) {
        releaseBgInstanceServices();
        services_.bg = nullptr;
        bgInterface_->onTerminate();
        delete bgInterface_;
        bgInterface_ = nullptr;
    }
    if (effectLoader_) {
        effectLoader_->unloadAll();
        installEffectLoader(nullptr);
        installGameEffectServices(false);
        setBgLoaderEffects(nullptr);
        delete effectLoader_;
        effectLoader_ = nullptr;
    }
    if (textLoader_) {
        textLoader_->unload(FixedName::fromText("system"));
        delete textLoader_;
        textLoader_ = nullptr;
    }
    gui::api::resetTextTable();
    loader::setTextRegistry(loader::TextRegistry{});
    if (guiInterface_) {
        services_.gui = nullptr;
        services_.guiSteps = nullptr;
        delete guiInterface_;  // terminates a manager still initialised and unpublishes it
        guiInterface_ = nullptr;
    }
    // The effects go after every service that plays them; an effect frame installed by someone
    // else stays theirs.
    if (effectInterface_) {
        if (services_.effect == effectInterface_) services_.effect = nullptr;
        delete effectInterface_;
        effectInterface_ = nullptr;
    }
    // The data sheet after the effects, as the services that read it have gone.
    releaseSceneDataSheet();
    residentScriptEnabled_.store(0);
    if (residentContext_) {
        lang::java::JavaVm::releaseContext(residentContext_);
        residentContext_ = nullptr;
    }
    resident::releaseScriptNativeClasses(nativeClasses_);
    closeArchives();
    delete downloadContent_;
    downloadContent_ = nullptr;
    delete keyboardConfig_;
    keyboardConfig_ = nullptr;
    delete environment_;
    environment_ = nullptr;
    delete trophyCore_;
    trophyCore_ = nullptr;
}

}  // namespace vireo
