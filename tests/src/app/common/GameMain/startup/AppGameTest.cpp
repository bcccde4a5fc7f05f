// The game application object: its frame tasks in the task table, the ready word, focus
// suspend and resume, pause, the frame-rate stack, the application lock with the interval
// gate, the game threads and the per-frame settings (pad masks, menu language).
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>
#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Fw/Scheduler/SchedulerManager.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <gtest/gtest.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Util/Kinet/DebugUtility/Common/Control/PageInfo.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>
#include <app/common/debug_draw/CameraExportLink.h>
#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/debug/LoadViewer/CameraViewers.h>
#include <app/common/debug/LoadViewer/CostViewers.h>
#include <app/common/debug/LoadViewer/SectionViewers.h>
#include <app/common/debug/LoadViewer/ViewerManager.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/io/ExeConfig.h>
#include <util/lib_gf/Config.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/main/GameFlags.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/GameMain/scene/GameScene.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/GameMain/startup/GameMainStateServices.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>
#include <util/lib_sys/DebugOptions.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Fw/Framework/Kax/KaxManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Fw/Menu/MenuManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Fw/WindowMessage.h>
#include <Kiva/Engine/Memory/Object.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/fs/Testing.h>
#include <plat/os/Clock.h>
#include <plat/window/Menu.h>
#include <plat/window/Testing.h>

#include "app/common/GameMain/startup/AppGame.h"
#include "app/common/GameMain/startup/IntervalGate.h"
#include "app/common/GameMain/scene/SceneDataSheetService.h"
#include "app/common/scene/datasheet/SceneDataSheet.h"
#include "app/common/scene/datasheet/SceneDataSheetMapDelete.h"
#include "app/common/scene/datasheet/SceneDataSheetMapLoad.h"
#include "util/lib_gf/SaveCipher.h"
#include "DemoSheets.h"
#include "app/common/db/api/DatabaseApi.h"
#include "app/common/db/party/DatabasePartyManager.h"
#include "app/common/zone/ZoneInterface.h"
#include "app/common/GameMain/sound/SoundConfigurationText.h"
#include "app/common/GameMain/world/VireoWorld.h"
#include "app/common/io/FileController.h"
#include "app/common/io/Hid.h"
#include "app/common/lang/java/JavaInterface.h"
#include "app/common/lang/java/vm/JavaVm.h"
#include "app/common/loader/AppGameFrame.h"
#include "app/common/main/GameFlags.h"
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>
#include <app/common/GameMain/script/ScriptNativeClasses.h>
#include "app/common/natives/JavaNativeInterfaceWindow.h"
#include "app/common/main/ScriptTaskIdServer.h"
#include <app/common/sound/layout/LayoutController.h>
#include "app/common/sound/BusManager.h"
#include "app/common/zone/ZoneInterface.h"
#include "app/common/zone/ZoneServices.h"
#include "app/common/main/MainStateMachine.h"
#include "app/common/main/RegionSettings.h"
#include "plat/os/Process.h"
#include "util/lib_sys/DebugLog.h"
#include "util/lib_sys/DebugOptions.h"
#include <app/common/debug/DebugUi.h>
#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Draw.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <plat/gpu/Testing.h>
#include "app/common/main/SaveDataCreators.h"
#include "util/lib_gf/SaveData.h"
#include "util/lib_sys/AppThread.h"
#include "util/lib_sys/DelegateQueue.h"
#include "util/lib_sys/LockedHeap.h"
#include "../../loader/HeldLoadJob.h"

extern char** environ;

namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace pw = plat::window;
using vireo::AppGame;

class LanguageGame : public AppGame {
public:
    explicit LanguageGame(const char* startFolder) : AppGame(startFolder) {}
    std::int32_t code = -1;
    // What was still there when the framework's finalizing step began.
    bool threadsAtFinalize = false, hidAtFinalize = false, loadersAtFinalize = false;
    int finalizes = 0;

protected:
    std::int32_t LanguageSettingCode() override { return code; }
    void OnFinalize() override {
        ++finalizes;
        threadsAtFinalize = GetInitializerThread() || GetUpdateThread() || GetTrophyThread();
        hidAtFinalize = vireo::io::getHid() != nullptr;
        loadersAtFinalize = GetAsyncLoaderManager() || GetCutSceneDataLoader() || GetMainStateMachine();
        AppGame::OnFinalize();
    }
};

// Counts the hooks the application calls.
struct CountingService : vireo::AppGameFrame {
    int updates = 0, updateEnds = 0, intervals = 0, scenes = 0, drawEnds = 0, pauses = 0, resumes = 0, stops = 0;
    void onUpdate(std::int32_t*) override { ++updates; }
    void onUpdateEnd(std::int32_t*) override { ++updateEnds; }
    void onInterval(std::int32_t*) override { ++intervals; }
    void updateScene(std::int32_t*) override { ++scenes; }
    void onDrawEnd() override { ++drawEnds; }
    void onPause(std::uint32_t mask) override {
        ++pauses;
        pauseMasks.push_back(mask);
    }
    void onResume(std::uint32_t mask) override {
        ++resumes;
        resumeMasks.push_back(mask);
    }
    std::vector<std::uint32_t> pauseMasks, resumeMasks;
    void onStop() override { ++stops; }
    void onTerminate() override { ++terminates; }
    int terminates = 0;
    int total() const { return updates + updateEnds + intervals + scenes + drawEnds + pauses + resumes + stops; }
};

struct CountingRows : vireo::ActorFrameRows {
    std::atomic<int> rows{0}, pathParts[3] = {0, 0, 0};
    int prepares = 0;
    void updateActorCle(std::int32_t*) override { ++rows; }
    void updateActor2(std::int32_t*) override { ++rows; }
    void updateActorOth(std::int32_t*) override { ++rows; }
    void updateActor3(std::int32_t*) override { ++rows; }
    void updateActorHi(std::int32_t*) override { ++rows; }
    void updateActorLow(std::int32_t*) override { ++rows; }
    void updateActor4(std::int32_t*) override { ++rows; }
    void updateActorFix(std::int32_t*) override { ++rows; }
    void updateActor5(std::int32_t*) override { ++rows; }
    void updatePreTransform(std::int32_t*) override { ++rows; }
    void updateSceneChr(std::int32_t*) override { ++rows; }
    void updateScene2(std::int32_t*) override { ++rows; }
    void updateSceneCle(std::int32_t*) override { ++rows; }
    void updateScene3(std::int32_t*) override { ++rows; }
    void updateScenePath(std::int32_t*) override { ++rows; }
    void updateScenePathPart(std::int32_t*, std::int32_t part) override { ++pathParts[part]; }
    void updateVfxSniffCamera(std::int32_t*) override { ++rows; }
    void prepareDraw() override { ++prepares; }
};

struct CountingGui : vireo::GuiFrameSteps {
    int menuTextures = 0, prepares = 0, backBuffers = 0;
    void drawMenuTexture() override { ++menuTextures; }
    void prepareDraw() override { ++prepares; }
    void drawBackBuffer() override { ++backBuffers; }
};

std::atomic<int> gResidentRuns{0};
void readyAtOnce(AppGame* game) {
    ++gResidentRuns;
    game->MarkReady();
}

// Set in the child process that runs one case.
constexpr const char* kOwnProcessMark = "VIREO_APPGAME_CASE";

// Runs the current case alone in a child process of this program (bounded in time) and fails
// the case, with the child's output, when the child does not end with 0.
void RunCurrentCaseInItsOwnProcess() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char outputPath[] = "/tmp/appgame-case-XXXXXX";
    const int output = mkstemp(outputPath);
    ASSERT_GE(output, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    std::vector<std::string> env = {std::string(kOwnProcessMark) + "=1"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("GTEST_", 0) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, filter.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output);
    int status = 0;
    bool ended = false;
    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!(ended = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    std::ifstream in(outputPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(outputPath);
    ASSERT_EQ(spawned, 0) << "the case's own process did not start";
    EXPECT_TRUE(ended) << "the case did not end in time:\n" << text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the case failed in its own process:\n" << text;
}

// A game over real memory spaces (with the file region the file controller needs), a data
// folder two levels above its start folder and a scratch user folder. As in the program, a
// process has one game and one set of spaces: the platform layer and other statics keep
// blocks they took while the game ran. So each case runs in a process of its own, which the
// case started in the test program makes; only there do set-up, body and tear-down act.
class AppGameTest : public ::testing::Test {
protected:
    static constexpr std::size_t kDefaultSize = 24u << 20;
    static constexpr std::size_t kDebugSize = 1u << 20;
    static constexpr std::size_t kFileSize = 3u << 20;

    void SetUp() override {
        if (!std::getenv(kOwnProcessMark)) {
            elsewhere = true;
            RunCurrentCaseInItsOwnProcess();
            return;
        }
        // Window-layer records made before the spaces come from the system heap, so they
        // outlive the spaces of one test.
        pw::testing::reset();
        pw::registerClass("Test.GameWindow", &pw::defWindowProc);
        bar = pw::createMenu();
        window = pw::createWindow("Test.GameWindow", "", 0, 0, 0, 1, 1, 0);

        alignas(16) static unsigned char defaultRegion[kDefaultSize];
        alignas(16) static unsigned char debugRegion[kDebugSize];
        alignas(16) static unsigned char fileRegion[kFileSize];
        Mem::SetDefaultSpaceRegion(kDefaultSize, defaultRegion);
        Mem::SetDebugSpaceRegion(kDebugSize, debugRegion);
        Mem::SetFileBufferRegion(kFileSize, fileRegion);
        Mem::SetFixedPoolSizes(0, 0);
        Mem::SetLeakReportEnabled(false);
        Mem::InitializeSpaces();

        startup.menuBar = reinterpret_cast<void*>(static_cast<std::intptr_t>(bar));
        startup.window = reinterpret_cast<void*>(static_cast<std::intptr_t>(window));
        Fw::SetInitialConfiguration(&startup);

        const std::filesystem::path root = dataRoot.Path();
        std::filesystem::create_directories(root / "tarka_data");
        std::filesystem::create_directories(root / "game" / "bin");
        startFolder = (root / "game" / "bin").string();
    }
    void TearDown() override {
        if (elsewhere) return;
        if (game) {
            if (initialized) game->UnregisterTasks();
            delete game;
        }
        AppGame::SetResidentInitializer(nullptr);
        Fw::SetInitialConfiguration(nullptr);
        pw::destroyMenu(bar);
        if (window) pw::destroyWindow(window);
        pw::unregisterClass("Test.GameWindow");
        pw::testing::reset();
        Mem::FinalizeSpaces();
    }

    // machine: a main state machine the game holds from before its threads start, as the
    // product's own is made before the frames read it.
    void Start(AppGame::ResidentInitializer initializer = nullptr, vireo::main::MainStateMachine* machine = nullptr) {
        AppGame::SetResidentInitializer(initializer);
        game = new (Mem::MakeTag("Test.GameMain")) LanguageGame(startFolder.c_str());
        ASSERT_FALSE(game->StartupFailed());
        if (machine) vireo::testing::setAppGameMainStateMachine(*game, machine);
        game->Initialize();
        initialized = true;
        game->GetGraphicsManager()->GetFramePacer().SetMeasuredFrameTime(5005);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->Frame();
    }
    // Runs frames until done() or the bound; the game threads get their turns in the frames.
    template <class Done>
    bool FramesUntil(Done done, int bound = 20000) {
        for (int i = 0; i < bound; ++i) {
            if (done()) return true;
            game->Frame();
        }
        return done();
    }
    void Message(std::uint32_t message, std::uint64_t wParam) {
        Fw::WindowMessage m{};
        m.window = std::int64_t(window);
        m.message = message;
        m.wParam = wParam;
        game->OnWindowMessage(&m);
    }
    void InstallServices() {
        vireo::AppGameServices& s = game->Services();
        s.battle = &battle;
        s.actor = &actor;
        s.actorRows = &rows;
        s.gui = &gui;
        s.guiSteps = &guiSteps;
        s.bg = &bg;
        s.effect = &effect;
        s.field = &field;
        s.zone = &zone;
        s.sound = &sound;
        s.cinema = &cinema;
    }
    std::u16string Caption(std::uint32_t id) {
        pw::MenuItemInfo info;
        EXPECT_TRUE(pw::getMenuItemInfo(bar, id, false, &info));
        return info.text;
    }

    plat::fs::testing::TempFolder userFolder;
    plat::fs::testing::UserFolderOverride userFolders{userFolder.Path(), userFolder.Path()};
    plat::fs::testing::TempFolder dataRoot;
    std::string startFolder;
    Fw::InitialConfiguration startup{0, nullptr};
    pw::Menu bar = 0;
    pw::Window window = 0;
    LanguageGame* game = nullptr;
    bool initialized = false;
    bool elsewhere = false;  // the case runs in a child process
    CountingService battle, actor, gui, bg, effect, field, zone, sound, cinema;
    CountingRows rows;
    CountingGui guiSteps;
};

struct TaskRow {
    const char* name;
    std::int32_t row;
    std::int32_t slot;
    int count;  // nodes of that name at that place
};

TEST_F(AppGameTest, TheLayoutSystemStartsWithTheGamesInitialiserAndResourceManager) {
    if (elsewhere) return;
    namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
    Start();
    ASSERT_NE(Lay::GetLayoutSystem(), nullptr);
    Lay::Layout::ILayoutWorld* world = Lay::GetLayoutWorld();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(game->GetResourceManager(), nullptr);
    EXPECT_EQ(world->GetResourceManager(), game->GetResourceManager()->inquiry());
    EXPECT_EQ(Lay::GetLayoutSystem()->GetScene(), game->GetWorld());
    EXPECT_FALSE(Lay::GetLayoutMemoryRemainCheck()) << "the game's initialiser leaves the remain check off";
    EXPECT_NE(Lay::GetLayoutDrawManager(), nullptr);
    EXPECT_NE(dynamic_cast<Varn::Kiva::Engine::Lay::Default::External::Dw::LayDefaultDisplayManager*>(
                  Lay::GetLayoutDisplayManager()),
              nullptr);
    Frames(2);
}

// The loaders' node builds (background blocks, models) run in the world's resource graph:
// without it every build fails at once and a loaded block has no node.
TEST_F(AppGameTest, TheLoadersNodeBuildsRunInTheWorldsResourceGraph) {
    if (elsewhere) return;
    Start();
    vireo::loader::ModelInitTarget target{nullptr, nullptr};  // no data: an empty root
    vireo::loader::ModelAsyncInitState state{};
    for (int step = 0; step < 100 && state.result == 0; ++step)
        vireo::loader::delegateFuncModelAsyncInitializer(&target, "b_loc001_m000", &state);
    EXPECT_EQ(1, state.result);
    EXPECT_NE(nullptr, target.node);
    Frames(2);
}

// A loader thread's main-thread call waits for the frame's queue and runs on the main thread
// (node builds and block releases must not race the frame).
TEST_F(AppGameTest, ALoaderThreadsMainThreadCallRunsInTheFrame) {
    if (elsewhere) return;
    Start();
    static std::thread::id mainThread;
    static std::atomic<int> ranOnMain{-1};
    mainThread = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    std::thread loader([&] {
        // A game thread, as the loaders' own are.
        const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
        vireo::ThreadUtil::registerThread(id);
        vireo::loader::callOnMainThread(
            [](std::uintptr_t, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
                ranOnMain = std::this_thread::get_id() == mainThread ? 1 : 0;
                return 0;
            },
            0, 0);
        vireo::ThreadUtil::unregisterThread(id);
        returned = true;
    });
    const bool done = FramesUntil([&] { return returned.load(); }, 2000);
    if (done) loader.join();
    else loader.detach();
    ASSERT_TRUE(done);
    EXPECT_EQ(1, ranOnMain.load());
    Frames(2);
}

TEST_F(AppGameTest, AfterTheWorldTheEffectsResourceIntervalIsSwitchedOff) {
    if (elsewhere) return;
    Start();
    auto* manager = Varn::Kiva::Engine::Fw::Framework::Kax::GetKaxManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetDefaultContext(), nullptr) << "the framework's step ran first";
    EXPECT_FALSE(manager->IsExResourceRegistered());
    EXPECT_EQ(manager->GetFlags() & 8u, 0u);
    // Made over the game's device: the bridge's resource and shader manager.
    EXPECT_NE(dynamic_cast<Varn::Kiva::Engine::KivaVfx::Kax::Resource::KivaResourceManager*>(
                  manager->GetDefaultContext()->GetResourceManager()),
              nullptr);
    const auto* layers = manager->GetDefaultContext()->GetDrawLayerManager();
    EXPECT_EQ(layers->GetLayerCount(), 9) << "the game's layers, mirrored";
    Frames(2);
}

TEST_F(AppGameTest, InitializeLinksThirtyFourTasksAtTheirRowsAndSlots) {
    if (elsewhere) return;
    Start();
    const TaskRow expected[] = {
        {"DRAW_MENU_TEXTURE_VIREO", 5, 0, 1},       {"DRAW_MOVIE_TEXTURE_VIREO", 7, 0, 1},
        {"DRAW_MOVIE_SCREEN_VIREO", 69, 0, 1},      {"DRAW_COMPANY_LOGO_VIREO", 73, 0, 1},
        {"DRAW_BACK_BUFFER_VIREO", 83, 0, 1},       {"UPDATE_BATTLE_VIREO", 111, 0, 1},
        {"UPDATE_ACTOR_VIREO", 113, 0, 1},          {"UPDATE_ACTOR_VIREO_CLE", 115, 0, 1},
        {"UPDATE_ACTOR_VIREO_2", 117, 0, 1},        {"UPDATE_ACTOR_VIREO_OTH", 119, 0, 1},
        {"UPDATE_ACTOR_VIREO_3", 121, 0, 1},        {"UPDATE_ACTOR_VIREO_HI", 123, 0, 1},
        {"UPDATE_ACTOR_VIREO_LOW", 125, 0, 1},      {"UPDATE_ACTOR_VIREO_4", 127, 0, 1},
        {"UPDATE_ACTOR_VIREO_FIX", 129, 0, 1},      {"UPDATE_ACTOR_VIREO_5", 131, 0, 1},
        {"UPDATE_GUI_VIREO", 133, 0, 1},            {"UPDATE_BG_VIREO", 135, 0, 1},
        {"UPDATE_EFFECT_VIREO", 137, 0, 1},         {"UPDATE_PRE_TRANSFORM_VIREO", 215, 0, 1},
        {"UPDATE_ACTOR_WAIT_VIREO", 399, 0, 1},     {"UPDATE_PHYSICS_LOCK_VIREO", 401, 0, 1},
        {"UPDATE_PHYSICS_UNLOCK_VIREO", 403, 0, 1}, {"UPDATE_SCENE_VIREO", 409, 0, 1},
        {"UPDATE_SCENE_VIREO_CHR", 411, 0, 1},      {"UPDATE_SCENE_VIREO_2", 413, 0, 1},
        {"UPDATE_SCENE_VIREO_CLE", 415, 0, 1},      {"UPDATE_SCENE_VIREO_3", 417, 0, 1},
        {"UPDATE_SCENE_VIREO_PATH", 418, -1, 1},    {"UPDATE_SCENE_VIREO_PATH_", 419, -1, 3},
        {"UPDATE_VFX_SNIFF_CAMERA", 423, 0, 1},     {"INTERVAL_DEBUG_MENU_VIREO", 521, 0, 1},
    };
    const Varn::Kiva::Engine::Common::TaskTable* table = game->GetTaskScheduler().GetTable();
    int linked = 0;
    for (const TaskRow& want : expected) {
        const Varn::Kiva::Engine::Common::TaskLink* head = table->GetListHead(want.row, want.slot);
        ASSERT_NE(head, nullptr) << want.name;
        int found = 0;
        for (const auto* link = head->next; link != head; link = link->next) {
            const auto* node = static_cast<const Varn::Kiva::Engine::Common::TaskNode*>(link);
            if (node->object == game && node->name && std::strcmp(node->name, want.name) == 0) ++found;
        }
        EXPECT_EQ(found, want.count) << want.name << " at row " << want.row << " slot " << want.slot;
        linked += found;
    }
    EXPECT_EQ(linked, AppGame::kLinkedTaskCount);
    // The motion node is built at row 221 but never linked; the blank node has no place.
    const auto& motion = game->GetGameTask(33);
    EXPECT_STREQ(motion.name, "UPDATE_MODEL_MOTION_2ND");
    EXPECT_EQ(motion.row, 221);
    EXPECT_FALSE(motion.IsLinked());
    const auto& blank = game->GetGameTask(35);
    EXPECT_EQ(blank.name, nullptr);
    EXPECT_EQ(blank.row, -1);
    EXPECT_EQ(blank.threadSlot, -1);
    EXPECT_FALSE(blank.IsLinked());
}

TEST_F(AppGameTest, SoundStartsWithTheGamesDefaultConfigurationText) {
    if (elsewhere) return;
    Start();
    ASSERT_NE(nullptr, startup.soundConfigurationText);
    EXPECT_STREQ(vireo::kDefaultSoundConfigurationText, startup.soundConfigurationText);
}

TEST_F(AppGameTest, BeforeTheReadyWordOnlyTheMenuTextureDrawActs) {
    if (elsewhere) return;
    Start();
    InstallServices();
    Frames(3);  // the first frame draws nothing, the next two draw
    EXPECT_FALSE(game->IsReady());
    EXPECT_EQ(guiSteps.menuTextures, 2);
    EXPECT_EQ(guiSteps.prepares + guiSteps.backBuffers + rows.prepares, 0);
    EXPECT_EQ(rows.rows.load() + rows.pathParts[0] + rows.pathParts[1] + rows.pathParts[2], 0);
    for (const CountingService* s : {&battle, &actor, &gui, &bg, &effect, &field, &zone, &sound, &cinema})
        EXPECT_EQ(s->total(), 0);

    const std::uint32_t presented = vireo::field::FieldInterface::getFrameCounter();
    game->MarkReady();
    Frames(2);
    EXPECT_EQ(battle.updates, 2);
    EXPECT_EQ(battle.scenes, 2);
    EXPECT_EQ(battle.drawEnds, 2);
    // The field's frame counter counts the presented frames once the game is ready.
    EXPECT_EQ(vireo::field::FieldInterface::getFrameCounter(), presented + 2);
    EXPECT_EQ(actor.updates, 2);
    EXPECT_EQ(actor.scenes, 2);
    EXPECT_EQ(actor.intervals, 2);
    EXPECT_EQ(gui.updates, 2);
    EXPECT_EQ(bg.updates, 2);
    EXPECT_EQ(effect.updates, 2);
    for (const CountingService* s : {&actor, &bg, &effect, &gui, &field, &zone}) EXPECT_EQ(s->updateEnds, 2);
    // Sixteen actor and scene rows per frame, and each path part once.
    EXPECT_EQ(rows.rows.load(), 2 * 16);
    for (int part = 0; part < 3; ++part) EXPECT_EQ(rows.pathParts[part].load(), 2) << part;
    EXPECT_EQ(guiSteps.backBuffers, 2);
    EXPECT_EQ(rows.prepares, 2);
}

TEST_F(AppGameTest, TheResidentInitializerRunsOnGameInitializerAndSetsTheReadyWord) {
    if (elsewhere) return;
    gResidentRuns = 0;
    Start(&readyAtOnce);
    ASSERT_TRUE(FramesUntil([&] { return game->IsReady(); }));
    EXPECT_EQ(gResidentRuns.load(), 1);
}

std::uintptr_t nothingOnMain(std::uintptr_t, std::uintptr_t, std::uintptr_t) { return 0; }
void waitedCallsAroundTheLock(AppGame* game) {
    game->CallOnMainThread(&nothingOnMain, 0);  // allowed: the lock is not held
    game->Lock();
    game->CallOnMainThread(&nothingOnMain, 0);
    game->Unlock();
    game->MarkReady();
}

// Only the main thread's interval step can run a waited call, and it gives the lock up
// there: a caller holding the lock is stopped instead of waiting for ever.
TEST_F(AppGameTest, AWaitedMainThreadCallUnderTheApplicationLockStops) {
    if (elsewhere) return;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Start(&waitedCallsAroundTheLock);
            FramesUntil([&] { return game->IsReady(); }, 2000);
        },
        "holds the application lock");
}

std::atomic<bool> gEnvironmentDone{false};
std::atomic<std::uint64_t> gEnvironmentFailed{0};
std::atomic<bool> gTrophyReadyFirst{false};
void environmentOnly(AppGame* game) {
    vireo::testing::setAppGameOptionFlags(*game, 0x100000);  // content in use
    if (gTrophyReadyFirst) game->MarkTrophyCoreReady();
    gEnvironmentFailed = game->InitializeApplicationEnvironment();
    gEnvironmentDone = true;
}

// The data folder holds no class groups: the environment step stops at group 0, answering its
// file id (start-up stops on it), with the resident script entry off and no first trigger for
// the main state machine. Its first wait lasts until the trophy core is up, or 4 s.
TEST_F(AppGameTest, AMissingClassGroupEndsTheEnvironmentStepAfterTheTrophyWait) {
    if (elsewhere) return;
    plat::os::testing::ManualClock clock;
    for (bool trophyFirst : {false, true}) {
        SCOPED_TRACE(trophyFirst ? "trophy core ready" : "no trophy core");
        gEnvironmentDone = false;
        gTrophyReadyFirst = trophyFirst;
        if (game) {
            game->UnregisterTasks();
            delete game;
            game = nullptr;
        }
        vireo::main::testing::setGameSystemsUp(false);
        vireo::main::MainStateMachine machine;
        machine.enterState(vireo::main::STATE_INIT);
        Start(&environmentOnly, &machine);
        // With the trophy core up the clock stands still: the step must not wait on it.
        const std::uint32_t began = plat::os::milliseconds();
        ASSERT_TRUE(FramesUntil([&] {
            if (!trophyFirst) clock.AdvanceMilliseconds(100);
            return gEnvironmentDone.load();
        }));
        EXPECT_EQ(gEnvironmentFailed.load(), 0x4001000001ull);
        EXPECT_FALSE(game->IsResidentScriptEnabled());
        EXPECT_EQ(game->GetBattleResidentCount(), 0);
        // The step after the ready word was skipped: the content list was not marked for a refresh.
        EXPECT_FALSE(vireo::db::isDlcListRefreshRaised());
        if (!trophyFirst) {
            EXPECT_GE(plat::os::milliseconds() - began, AppGame::kTrophyWaitLimitMs);
        }
        FramesUntil([] { return false; }, 50);
        EXPECT_EQ(machine.getStateValue(), vireo::main::STATE_INIT);
        vireo::testing::setAppGameMainStateMachine(*game, nullptr);
    }
}

std::atomic<bool> gContentInUse{false};
std::atomic<bool> gRefreshRaised{false};
void residentRequestsOnly(AppGame* game) {
    if (gContentInUse) vireo::testing::setAppGameOptionFlags(*game, 0x100000);
    game->MarkReady();
    game->RunResidentRequests();
    // Read at once: the next frame's scan step takes the raised refresh as a scan request.
    gRefreshRaised = vireo::db::isDlcListRefreshRaised();
    gEnvironmentDone = true;
}

// The refresh flag of the content list follows the content option; without a field data
// loader no quest pack is asked for.
TEST_F(AppGameTest, TheContentOptionRaisesTheContentListRefreshOnceTheGameIsReady) {
    if (elsewhere) return;
    for (bool content : {false, true}) {
        SCOPED_TRACE(content ? "content in use" : "no content");
        if (game) {
            game->UnregisterTasks();
            delete game;
            game = nullptr;
        }
        vireo::db::testing::resetDlcList();
        gContentInUse = content;
        gEnvironmentDone = false;
        Start(&residentRequestsOnly);
        ASSERT_TRUE(FramesUntil([&] { return gEnvironmentDone.load(); }));
        EXPECT_EQ(content, gRefreshRaised.load());
    }
    vireo::db::testing::resetDlcList();
}

// The configuration's default switches 18 and 26 follow the application's run mode (with
// its application flag 8) and the confirm-button layout it set up.
TEST_F(AppGameTest, ConfigurationDefaultsFollowTheRunModeAndTheButtonLayout) {
    if (elsewhere) return;
    Start();
    EXPECT_EQ(1, game->GetRunMode());
    auto bit = [](int n) { return (vireo::db::DatabaseConfig::computeDefaultFlags() >> n & 1u) != 0; };
    vireo::testing::clearAppGameFlags(*game, 0x8);
    const struct {
        std::int32_t runMode;
        bool flag8;
        bool bit18;
    } modes[] = {{1, true, false}, {5, false, false}, {5, true, true}};
    for (const auto& c : modes) {
        SCOPED_TRACE(c.runMode);
        vireo::testing::setAppGameRunMode(*game, c.runMode);
        if (c.flag8)
            vireo::testing::setAppGameFlags(*game, 0x8);
        else
            vireo::testing::clearAppGameFlags(*game, 0x8);
        EXPECT_EQ(c.bit18, bit(18));
    }
    const bool layoutWas = vireo::confirmLayoutOppositeFlag;
    for (bool opposite : {false, true}) {
        vireo::confirmLayoutOppositeFlag = opposite;
        EXPECT_EQ(opposite, bit(26));
    }
    vireo::confirmLayoutOppositeFlag = layoutWas;
}

// The release product draws no development lines over the screen unless a configuration asks
// for them: without one the debug drawing switches of word 0 are off after start-up; with the
// program's section they keep their start values.
constexpr std::uint32_t kDebugDrawingSwitches = (1u << 10) | (1u << 21);
TEST_F(AppGameTest, TheDebugDrawingSwitchesStartOffWithoutAConfiguration) {
    if (elsewhere) return;
    Start();
    EXPECT_EQ(vireo::debugOptionWord(0) & kDebugDrawingSwitches, 0u);
}
TEST_F(AppGameTest, TheDebugDrawingSwitchesKeepTheirStartValuesWithTheProgramsSection) {
    if (elsewhere) return;
    Gf::ConfigRoot config;
    config.addElement(new Gf::ConfigElement("tarka.exe"));
    vireo::io::getExeConfig().attach(&config);
    struct Detach {
        ~Detach() { vireo::io::getExeConfig().attach(nullptr); }
    } detach;
    Start();
    EXPECT_EQ(vireo::debugOptionWord(0) & kDebugDrawingSwitches, kDebugDrawingSwitches);
}

// "enable_chervil" starts the debug UI toolkit with the application: the configured screen,
// the background window, the graphics manager's debug drawing. Its step and its drawing run
// only with the debug tools on, inside the debug pass, with the last text drawn.
TEST_F(AppGameTest, WithEnableChervilAndTheDebugToolsOnTheFrameDrawsTheToolkitsDesktop) {
    if (elsewhere) return;
    namespace ch = Varn::Kiva::Util::Chervil;
    namespace probe = plat::gpu::testing;
    // The toolkit is switched on the way a developer does it: "enable_chervil" in the program's
    // section of the configuration, read at start-up.
    Gf::ConfigRoot config;
    auto* section = new Gf::ConfigElement("tarka.exe");
    section->addDetail(new Gf::ConfigDetail("enable_chervil", "on"));
    config.addElement(section);
    vireo::io::getExeConfig().attach(&config);
    struct Detach {
        ~Detach() { vireo::io::getExeConfig().attach(nullptr); }
    } detach;
    Start();
    ASSERT_NE(vireo::debugOptionWord(vireo::kDebugChervilWord) & vireo::kDebugChervilSwitch, 0u);
    ASSERT_TRUE(vireo::debug::isDebugUiReady());
    ASSERT_NE(ch::desktop, nullptr);
    EXPECT_EQ(ch::screenWidth, 1280);
    EXPECT_EQ(ch::screenHeight, 720);
    ASSERT_EQ(ch::desktop->GetChildCount(), 1);
    auto* background = dynamic_cast<vireo::debug::BackgroundScreenWindow*>(ch::desktop->GetChild(0));
    ASSERT_NE(background, nullptr);
    // The background draws nothing: a plain window beside it shows the toolkit's steps and draws.
    auto* shown = new ch::Window();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(ch::desktop->AddOwned(shown));
    shown->SetSize(300, 200);
    shown->SetTitle("background");
    game->MarkReady();
    auto toolkitDraws = [] {
        int n = 0;
        for (const probe::Entry& e : probe::journal()) n += e.op == probe::Op::DrawUser && e.stride == 8;
        return n;
    };
    // The product's start-up keeps the debug tools off: nothing of the toolkit runs.
    ASSERT_TRUE(game->GetFlags() & AppGame::kFlagDebugOff);
    probe::clearJournal();
    shown->clickCountdown = 5;
    Frames(2);
    EXPECT_EQ(toolkitDraws(), 0);
    EXPECT_EQ(shown->clickCountdown, 5);
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagDebugOff);
    probe::clearJournal();
    Frames(2);
    EXPECT_LT(shown->clickCountdown, 5);  // stepped
    EXPECT_GT(toolkitDraws(), 0);
    EXPECT_EQ(ch::drawMode, ch::kDrawNone);  // the last text batch was drawn
    // The title's glyphs reached the device through the one debug text printer.
    int glyphDraws = 0;
    for (const probe::Entry& e : probe::journal()) glyphDraws += e.op == probe::Op::DrawUser && e.stride == 12;
    EXPECT_GT(glyphDraws, 0);
}

// A developer's run with the debug tool windows (VIREO_MENUS=windows) starts the toolkit as
// "enable_chervil" does, and the frame steps and draws it with the debug components off.
TEST_F(AppGameTest, TheToolWindowsRunStepsAndDrawsTheToolkitWithTheDebugComponentsOff) {
    if (elsewhere) return;
    namespace ch = Varn::Kiva::Util::Chervil;
    namespace probe = plat::gpu::testing;
    vireo::setDebugOptionBits(vireo::kDebugToolWindowsWord, vireo::kDebugToolWindowsSwitch, true);
    struct Off {
        ~Off() {
            vireo::setDebugOptionBits(vireo::kDebugToolWindowsWord, vireo::kDebugToolWindowsSwitch, false);
            vireo::DebugOptionFlags[vireo::kDebugDrawWord] &= ~vireo::kDebugDrawSwitch;
        }
    } off;
    Start();
    ASSERT_NE(vireo::debugOptionWord(vireo::kDebugChervilWord) & vireo::kDebugChervilSwitch, 0u);
    ASSERT_TRUE(vireo::debug::isDebugUiReady());
    ASSERT_NE(ch::desktop, nullptr);
    ASSERT_EQ(ch::desktop->GetChildCount(), 1);
    EXPECT_NE(dynamic_cast<vireo::debug::BackgroundScreenWindow*>(ch::desktop->GetChild(0)), nullptr);
    auto* shown = new ch::Window();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(ch::desktop->AddOwned(shown));
    shown->SetSize(300, 200);
    shown->SetTitle("tools");
    game->MarkReady();
    ASSERT_TRUE(game->GetFlags() & AppGame::kFlagDebugOff);
    probe::clearJournal();
    shown->clickCountdown = 5;
    Frames(2);
    EXPECT_LT(shown->clickCountdown, 5);  // stepped
    EXPECT_GE(shown->clickCountdown, 3);  // once a frame, not twice
    int toolkitDraws = 0;
    for (const probe::Entry& e : probe::journal()) toolkitDraws += e.op == probe::Op::DrawUser && e.stride == 8;
    EXPECT_GT(toolkitDraws, 0);
    EXPECT_EQ(ch::drawMode, ch::kDrawNone);
}

// Nothing in the product makes a prototype menu manager; with one (a test's or a tool's) the
// frame runs its menus: the debug-menu row updates the windows and the debug back-buffer
// draw shows them.
TEST_F(AppGameTest, WithAPrototypeMenuManagerTheFrameUpdatesAndDrawsItsWindows) {
    if (elsewhere) return;
    namespace PM = vireo::PrototypeMenu;
    Start();
    game->MarkReady();
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagDebugOff);
    const FixedName sounds[4] = {};
    ASSERT_NE(PM::createPrototypeMenuManager(sounds), nullptr);
    struct Teardown {
        ~Teardown() {
            PM::destroyPrototypeMenuManager();
            vireo::DebugOptionFlags[vireo::kDebugDrawWord] &= ~vireo::kDebugDrawSwitch;
        }
    } teardown;
    PM::Window* window = PM::createWindow("frame", true);
    ASSERT_NE(window, nullptr);
    window->size = PM::Vector(200.0f, 100.0f, 0.0f, 1.0f);
    window->anchor = 4;
    window->lifetime = 100000;
    PM::Item* text = PM::createItemOfKind(PM::kKindText);
    ASSERT_NE(text, nullptr);
    text->setText("in the frame", false);
    text->position = PM::Vector(6.0f, 6.0f, 0.0f, 1.0f);
    window->appendChild(text);
    PM::openWindowLocked("frame", 0, true);
    vireo::DebugOptionFlags[vireo::kDebugDrawWord] |= vireo::kDebugDrawSwitch;
    vireo::debug::testing::takeDrawnShapes();
    vireo::debug::testing::takeDrawnTextBoxes();
    Frames(2);
    EXPECT_LT(window->lifetime, 100000) << "the debug-menu row updated the window";
    bool body = false;
    for (const auto& s : vireo::debug::testing::takeDrawnShapes())
        body |= s.rectangle && s.x0 == 540.0f && s.y0 == 310.0f && s.x1 == 740.0f && s.y1 == 410.0f;
    EXPECT_TRUE(body) << "the window's body in the debug drawing";
    bool label = false;
    for (const auto& t : vireo::debug::testing::takeDrawnTextBoxes()) label |= t.text == "in the frame" && t.x0 == 546.0f;
    EXPECT_TRUE(label) << "and its text";
    // The main state machine's full reset cancels every open menu.
    vireo::GameMainStateServices(game).cancelDebugMenus();
    EXPECT_EQ(window->resultValue, -2);
    EXPECT_EQ(window->finished, 1);
}

// The on-screen viewers: none in the product's release mode; with the debug tools on, an open
// page is refreshed, tiled and drawn in the frame's debug pass, and the game's end destroys
// the manager.
TEST_F(AppGameTest, WithTheDebugToolsOnAnOpenViewerIsDrawnInTheDebugPass) {
    if (elsewhere) return;
    namespace lv = vireo::debug::LoadViewer;
    namespace probe = plat::gpu::testing;
    Start();
    game->MarkReady();
    ASSERT_TRUE(game->GetFlags() & AppGame::kFlagDebugOff);
    EXPECT_EQ(lv::ViewerManager::instance(), nullptr);
    EXPECT_FALSE(vireo::isAnyViewerOpen());
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagDebugOff);
    lv::ViewerManager* viewers = lv::createViewerManager();
    ASSERT_NE(viewers, nullptr);
    viewers->setViewerEnabled(lv::ViewerKind::MemoryWatchman, true);
    EXPECT_TRUE(vireo::isAnyViewerOpen());  // what the debug-page switcher asks
    probe::clearJournal();
    Frames(2);
    lv::Component* page = viewers->getViewer(lv::ViewerKind::MemoryWatchman);
    EXPECT_EQ(page->isPending(), 0u);
    EXPECT_EQ(page->getX(), 32u);
    EXPECT_EQ(page->getY(), 16u);
    // The panel's grey fill and the header's glyphs reached the device.
    bool panel = false;
    int glyphDraws = 0;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op != probe::Op::DrawUser) continue;
        if (e.stride == 8 && e.vertices.size() >= 8) {
            const auto* v = reinterpret_cast<const lv::DebugVertex*>(e.vertices.data());
            panel = panel || (v[0].x == 33 && v[0].y == 17 && v[0].color[0] == 32 && v[0].color[3] == 192);
        }
        glyphDraws += e.stride == 12;
    }
    EXPECT_TRUE(panel);
    EXPECT_GE(glyphDraws, 14);
    game->UnregisterTasks();
    initialized = false;
    delete game;
    game = nullptr;
    EXPECT_EQ(lv::ViewerManager::instance(), nullptr);
    EXPECT_FALSE(vireo::isAnyViewerOpen());
}

// The physics debug pages' control starts empty; the debug frame gives its events the
// frame's ticks in seconds, and only while the debug tools are on.
struct PageControlClock : Varn::Kiva::Util::Kinet::DebugUtility::Common::Control::IPageInfoEvent {
    std::int32_t OnHeader(const Varn::Kiva::Util::Kinet::DebugUtility::Common::Control::PageHeader&) override {
        return 0;
    }
    void OnFooter(const Varn::Kiva::Util::Kinet::DebugUtility::Common::Control::PageHeader&) override {}
    std::int32_t OnItem(const Varn::Kiva::Util::Kinet::DebugUtility::Common::Control::PageItem&) override {
        return 0;
    }
    void Update(float seconds) override { times.push_back(seconds); }
    std::vector<float> times;
};

TEST_F(AppGameTest, TheDebugFrameGivesThePhysicsPageControlTheFrameTimeInSeconds) {
    if (elsewhere) return;
    namespace ctl = Varn::Kiva::Util::Kinet::DebugUtility::Common::Control;
    ctl::PageInfo& control = ctl::physicsDebugPageControl();
    EXPECT_FALSE(control.HasPageEvent());
    EXPECT_EQ(control.secondEvent, nullptr);
    EXPECT_EQ(control.itemEvents.begin, nullptr);
    EXPECT_EQ(control.secondItemEvents.begin, nullptr);
    Start();
    game->MarkReady();
    PageControlClock clock;
    ASSERT_TRUE(ctl::PageInfo::Append(control.itemEvents, &clock));
    struct Release {
        ~Release() { ctl::physicsDebugPageControl().Destroy(); }
    } release;
    ASSERT_TRUE(game->GetFlags() & AppGame::kFlagDebugOff);
    Frames(2);
    EXPECT_TRUE(clock.times.empty()) << "the product keeps the debug frame off";
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagDebugOff);
    Frames(3);
    ASSERT_EQ(clock.times.size(), 3u);
    // The measured frame of 5,005 ticks (300,000 a second).
    for (const float t : clock.times) EXPECT_FLOAT_EQ(t, 5005.0f / 300000.0f);
}

// With the debug tools on, the game-state and actor pages open by name through the shell's
// viewer command and draw over the running game's own sources (its world among them).
TEST_F(AppGameTest, WithTheDebugToolsOnTheGameStateAndActorPagesDrawOverTheGame) {
    if (elsewhere) return;
    namespace lv = vireo::debug::LoadViewer;
    namespace term = vireo::debug::terminal;
    namespace probe = plat::gpu::testing;
    Start();
    game->MarkReady();
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagDebugOff);
    lv::ViewerManager* viewers = lv::createViewerManager();
    ASSERT_NE(viewers, nullptr);
    struct Out : term::IOutputStream {
        void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
        std::vector<std::string> lines;
    } out;
    for (const char* name : {"ActorList", "ActorSize", "CameraList", "BGMLayer", "LightList", "QuestControl"})
        lv::viewerCommand().execute("viewer", {name, "on"}, out);
    EXPECT_TRUE(out.lines.empty());
    probe::clearJournal();
    Frames(2);
    for (lv::ViewerKind kind : {lv::ViewerKind::ActorList, lv::ViewerKind::ActorSize, lv::ViewerKind::CameraList,
                                lv::ViewerKind::BGMLayer, lv::ViewerKind::LightList, lv::ViewerKind::QuestControl}) {
        lv::Component* page = viewers->getViewer(kind);
        ASSERT_NE(page, nullptr) << lv::viewerKindName(kind);
        EXPECT_EQ(page->isPending(), 0u) << lv::viewerKindName(kind);
    }
    // The camera row comes from the game's world: one row under the header.
    EXPECT_EQ(static_cast<lv::CameraList*>(viewers->getViewer(lv::ViewerKind::CameraList))->rowCount(), 1);
    int glyphDraws = 0;
    for (const probe::Entry& e : probe::journal()) glyphDraws += e.op == probe::Op::DrawUser && e.stride == 12;
    EXPECT_GE(glyphDraws, 2 * 6);  // each page's text reaches the device in both frames
    game->UnregisterTasks();
    initialized = false;
    delete game;
    game = nullptr;
    EXPECT_EQ(lv::ViewerManager::instance(), nullptr);
}

// With the debug tools on and task profiling switched on through the shell, the cost pages
// see the game's own tasks, the thread page its threads and the section page measures.
TEST_F(AppGameTest, WithProfilingSwitchedOnTheCostPagesSeeTheGamesTasks) {
    if (elsewhere) return;
    namespace lv = vireo::debug::LoadViewer;
    namespace term = vireo::debug::terminal;
    Start();
    game->MarkReady();
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagDebugOff);
    lv::ViewerManager* viewers = lv::createViewerManager();
    ASSERT_NE(viewers, nullptr);
    struct Out : term::IOutputStream {
        void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
        std::vector<std::string> lines;
    } out;
    lv::viewerCommand().execute("viewer", {"profile", "on"}, out);
    for (const char* name : {"CostBar", "CostList", "SectionList", "ThreadList", "CutScheduleList", "MotionList",
                             "PhysicsList"})
        lv::viewerCommand().execute("viewer", {name, "on"}, out);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(game->GetProfilerEnabled());
    Frames(5);
    auto* bar = static_cast<lv::CostBar*>(viewers->getViewer(lv::ViewerKind::CostBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->rowCount(), std::uint32_t(Varn::Kiva::Engine::Common::GetTaskThreadCount()) + 2);
    EXPECT_GT(bar->windowEnd(), bar->windowStart());
    auto* list = static_cast<lv::CostList*>(viewers->getViewer(lv::ViewerKind::CostList));
    EXPECT_GT(list->nameCount(), 0u);
    auto* threads = static_cast<lv::ThreadList*>(viewers->getViewer(lv::ViewerKind::ThreadList));
    EXPECT_GT(threads->threadCount(), 0u);
    auto* section = static_cast<lv::SectionList*>(viewers->getViewer(lv::ViewerKind::SectionList));
    EXPECT_GT(section->informer().count(), 0u);
    for (lv::ViewerKind kind : {lv::ViewerKind::CutScheduleList, lv::ViewerKind::MotionList, lv::ViewerKind::PhysicsList})
        EXPECT_EQ(viewers->getViewer(kind)->isPending(), 0u) << lv::viewerKindName(kind);
    lv::viewerCommand().execute("viewer", {"profile", "off"}, out);
    Frames(2);
    EXPECT_EQ(bar->rowCount(), 0u);
    game->UnregisterTasks();
    initialized = false;
    delete game;
    game = nullptr;
    EXPECT_EQ(lv::ViewerManager::instance(), nullptr);
}

// With the debug tools on, the shutter and death-zone pages open through the shell and draw
// the field managers' schedule tables in the game's debug pass: a scheduled shutter adds its
// table and its line to what reaches the device.
TEST_F(AppGameTest, WithTheDebugToolsOnTheFieldSchedulePagesDrawTheirTables) {
    if (elsewhere) return;
    namespace lv = vireo::debug::LoadViewer;
    namespace term = vireo::debug::terminal;
    namespace probe = plat::gpu::testing;
    Start();
    game->MarkReady();
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagDebugOff);
    lv::ViewerManager* viewers = lv::createViewerManager();
    ASSERT_NE(viewers, nullptr);
    vireo::field::FieldObjectManager* objects = vireo::field::FieldObjectManager::getInstance();
    if (objects == nullptr) objects = vireo::field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    struct Out : term::IOutputStream {
        void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
        std::vector<std::string> lines;
    } out;
    for (const char* name : {"Shutter", "DeathZone"}) lv::viewerCommand().execute("viewer", {name, "on"}, out);
    EXPECT_TRUE(out.lines.empty());
    auto glyphs = [&] {
        probe::clearJournal();
        Frames(2);
        std::size_t n = 0;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::DrawUser && e.stride == 12) n += e.vertices.size() / 12 / 6;
        return n;
    };
    const std::size_t unscheduled = glyphs();
    for (lv::ViewerKind kind : {lv::ViewerKind::Shutter, lv::ViewerKind::DeathZone}) {
        ASSERT_NE(viewers->getViewer(kind), nullptr);
        EXPECT_EQ(viewers->getViewer(kind)->isPending(), 0u);
        EXPECT_EQ(viewers->getViewer(kind)->getHeight(), 76u);
    }
    const std::int32_t gate = objects->shutters().addShutter(FixedName::fromText("gate"), 0);
    ASSERT_EQ(gate, 0);
    objects->shutters().shutter(gate)->setSchedule(FixedName::fromText("sh_day"));
    const std::size_t scheduled = glyphs();
    // Two frames of the table's texts and the shutter line ("InstanceName[gate] ..." alone is 50).
    EXPECT_GE(scheduled, unscheduled + 2 * 50);
    game->UnregisterTasks();
    initialized = false;
    delete game;
    game = nullptr;
    vireo::field::FieldObjectManager::destroy();
}

// The debug tools stop and restart the game's effects world through its stop bit.
TEST_F(AppGameTest, TheDebugDrawingStopsAndRunsTheGamesEffectsWorld) {
    if (elsewhere) return;
    Start();
    ASSERT_NE(game->GetVfxManager(), nullptr);
    auto* world = game->GetVfxManager()->GetKivaWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_FALSE(world->IsStopped());
    EXPECT_TRUE(vireo::debug::DebugDraw::setEffectsRunning(false));
    EXPECT_TRUE(world->IsStopped());
    EXPECT_TRUE(vireo::debug::DebugDraw::setEffectsRunning(true));
    EXPECT_FALSE(world->IsStopped());
}

// While the link flag is set, "GameUpdate" sends the cameras the link holds to the tool at
// the other end; the product never sets the flag or opens the socket.
TEST_F(AppGameTest, WithTheCameraLinkFlagTheUpdateThreadSendsTheQueuedCamera) {
    if (elsewhere) return;
    namespace net = plat::net;
    Start();
    EXPECT_FALSE(game->GetCameraExportLinkFlag());
    vireo::debug::CameraExportLink& link = vireo::debug::CameraExportLink::instance();
    EXPECT_FALSE(link.connected());
    net::Socket listener = net::createTcpSocket();
    ASSERT_TRUE(net::bindSocket(listener, net::loopback(0)));
    ASSERT_TRUE(net::listenOn(listener, 1));
    net::Address bound;
    ASSERT_TRUE(net::localAddress(listener, &bound));
    ASSERT_TRUE(link.connect(net::loopback(bound.port)));
    net::Socket tool = net::acceptConnection(listener, nullptr, 5000);
    ASSERT_NE(tool, net::kInvalidSocket);
    Varn::Kiva::Engine::Math::Matrix44 camera;
    camera.setIdentity();
    ASSERT_TRUE(link.push(camera, 60.0f));
    game->SetCameraExportLinkFlag(true);
    std::string got;
    char buffer[256];
    ASSERT_TRUE(FramesUntil([&] {
        const int n = net::receive(tool, buffer, sizeof buffer, 1);
        if (n > 0) got.append(buffer, std::size_t(n));
        return !got.empty() && got.back() == '\n';
    }));
    EXPECT_EQ(got.rfind("camera -e -position 0.000 0.000 0.000 ", 0), 0u) << got;
    ASSERT_EQ(net::sendAll(tool, "ok\n", 3), 3);
    game->SetCameraExportLinkFlag(false);
    link.disconnect();
    net::closeSocket(tool);
    net::closeSocket(listener);
}

TEST_F(AppGameTest, WithoutAResidentInitializerTheGameRestsUnready) {
    if (elsewhere) return;
    Start();
    // The initialiser's queue has run once "GameInitializer" finished its first turn.
    ASSERT_TRUE(FramesUntil([&] { return game->GetInitializerQueue()->getPendingCount() == 0; }));
    // The once-a-frame step still runs: it counts the frames.
    const std::int32_t before = game->GetFrameCounter();
    Frames(5);
    EXPECT_FALSE(game->IsReady());
    EXPECT_EQ(game->GetFrameCounter(), before + 5);
}

TEST_F(AppGameTest, StartUpMakesTheThreadsQueuesHeapsAndFileController) {
    if (elsewhere) return;
    Start();
    ASSERT_NE(game->GetInitializerThread(), nullptr);
    EXPECT_STREQ(game->GetInitializerThread()->name, "GameInitializer");
    EXPECT_EQ(game->GetInitializerThread()->stackSize, 0x8000);
    ASSERT_NE(game->GetUpdateThread(), nullptr);
    EXPECT_STREQ(game->GetUpdateThread()->name, "GameUpdate");
    EXPECT_EQ(game->GetUpdateThread()->stackSize, 0x8000);
    ASSERT_NE(game->GetTrophyThread(), nullptr);
    EXPECT_STREQ(game->GetTrophyThread()->name, "Trophy");
    EXPECT_EQ(game->GetInitializerQueue()->getOwner(), game->GetInitializerThread());
    EXPECT_EQ(game->GetUpdateQueue()->getOwner(), game->GetUpdateThread());
    ASSERT_NE(game->GetMainQueue(), nullptr);
    EXPECT_EQ(game->GetMainQueue()->getOwner(), nullptr);

    ASSERT_EQ(vireo::io::FileController::instance(), game->GetFileController());
    const std::string data = std::string(dataRoot.Path()) + "/tarka_data";
    EXPECT_STREQ(game->GetFileController()->dataFolder(0), data.c_str());

    ASSERT_NE(game->GetDebugHeap(), nullptr);
    ASSERT_NE(game->GetSoundHeap(), nullptr);
    EXPECT_GE(game->GetDebugHeap()->usableBytes() + vireo::LockedHeap::kOverhead + 16, AppGame::kDebugHeapSize);
    EXPECT_GE(game->GetSoundHeap()->usableBytes() + vireo::LockedHeap::kOverhead + 16, AppGame::kSoundHeapSize);
    ASSERT_NE(game->GetGuiSpace(), nullptr);
    EXPECT_STREQ(game->GetGuiSpace()->GetName(), "Vireo.Space.GUI");
    // Physics memory comes from the main space, tagged as physics.
    auto& physicsAllocator = Varn::Kiva::Engine::Kinet::Base::Memory::GetKivaMemoryAllocator();
    EXPECT_EQ(Varn::Kiva::Engine::Kinet::GetMemoryAllocator(), &physicsAllocator);
    EXPECT_EQ(physicsAllocator.GetPrimarySpace(), Varn::Kiva::Engine::Memory::GetDefaultSpace());
    EXPECT_EQ(physicsAllocator.GetSecondarySpace(), nullptr);
    void* physicsBlock = Varn::Kiva::Engine::Kinet::Allocate(64);
    ASSERT_NE(physicsBlock, nullptr);
    EXPECT_STREQ(Varn::Kiva::Engine::Memory::GetDefaultSpace()->GetBlockLabel(physicsBlock), "Kiva.Phy");
    Varn::Kiva::Engine::Kinet::Free(physicsBlock);
    // The game world, and the cutscene view bound to it.
    ASSERT_NE(game->GetGameWorld(), nullptr);
    EXPECT_EQ(game->GetWorld(), game->GetGameWorld());
    ASSERT_NE(game->GetCutWorld(), nullptr);
    EXPECT_EQ(game->GetCutWorld()->GetBoundWorld(), game->GetWorld());
    // Its physics tells every model object to link its physics rows (the actors' physics
    // hooks, which drive the foot sounds, run from them).
    ASSERT_NE(game->GetWorld()->GetPhysicsSystem(), nullptr);
    EXPECT_EQ(game->GetWorld()->GetPhysicsSystem()->GetOptionWord(), 0x210u);
    char title[64] = {};
    pw::getWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, game->GetWindowTitle());

    // Flags fixed at construction and start-up.
    const std::uint32_t flags = game->GetFlags();
    for (std::uint32_t bit : {0x4u, 0x8u, 0x80000u, 0x8000000u, 0x2u, 0x80u, 0x200u}) EXPECT_TRUE(flags & bit) << bit;
    EXPECT_FALSE(flags & 0x200000u);
    EXPECT_TRUE(game->IsMainArchiveRequired());
    EXPECT_FALSE(game->IsArchiveOnly());
}

// The game-system start's GUI reset clears the whole state, the service state with it (the
// resident screens it keeps are the zone GUI test's: this rig has no resources for them).
TEST_F(AppGameTest, TheGameSystemsGuiResetClearsTheWholeState) {
    if (elsewhere) return;
    Start();
    ASSERT_EQ(vireo::gui::api::getGuiManager(), nullptr);  // this rig starts no GUI of its own
    vireo::GameMainStateServices(game).clearGuiState();     // and without one nothing happens
    ASSERT_NE(vireo::gui::GuiMemoryAllocator::createHeap(), nullptr);
    ASSERT_TRUE(vireo::gui::createProductIds());
    auto* gui = new vireo::gui::GuiManager();
    vireo::gui::setGuiManager(gui);
    gui->initialize();
    gui->setMainMenuExit(5, 0);  // of the full state
    gui->setShopKind(3);
    gui->setTimeScale(0.5f);     // of the service state
    vireo::GameMainStateServices(game).clearGuiState();
    EXPECT_EQ(gui->getTimeScale(), 1.0f);
    EXPECT_EQ(gui->getMainMenuExitCode(), -1);
    EXPECT_EQ(gui->getShopKind(), 10);
    delete gui;
    vireo::gui::setGuiManager(nullptr);
    vireo::gui::destroyProductIds();
    vireo::gui::GuiMemoryAllocator::destroyHeap();
}

// The social feed's wait notice and texts reach the GUI from start-up to the end.
TEST_F(AppGameTest, StartUpGivesTheSocialFeedItsGuiServicesAndTheEndTakesThemAway) {
    if (elsewhere) return;
    Start();
    const vireo::db::SnsGuiServices& services = vireo::db::testing::snsGuiServices();
    EXPECT_NE(services.openSystemMessage, nullptr);
    EXPECT_NE(services.screenIdByName, nullptr);
    EXPECT_NE(services.screenClosed, nullptr);
    EXPECT_NE(services.destroyScreen, nullptr);
    EXPECT_NE(services.text, nullptr);
    game->UnregisterTasks();
    initialized = false;
    delete game;
    game = nullptr;
    EXPECT_EQ(services.openSystemMessage, nullptr);
    EXPECT_EQ(services.text, nullptr);
}

TEST_F(AppGameTest, StartUpGivesTheDebugTextTheFontFromTheDataFolder) {
    if (elsewhere) return;
    namespace DT = Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;
    const std::filesystem::path folder = std::filesystem::path(dataRoot.Path()) / "tarka_data" / "sys" / "debug";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(DEBUG_FONT_DDS, folder / "DebugFontTextureDDS.bin");
    Start();
    EXPECT_EQ(DT::GetFontTextureMaker(), &AppGame::MakeDebugFont);
    ASSERT_NE(DT::DebugTextManager::Get(), nullptr);
    const Varn::Kiva::Engine::Dw::RenderInterface::Texture* font = DT::DebugTextManager::Get()->FontTexture();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->width, 1024u);
    EXPECT_EQ(font->height, 1024u);
    // Finalisation takes the maker away with the graphics manager.
    game->UnregisterTasks();
    initialized = false;
    EXPECT_EQ(DT::DebugTextManager::Get(), nullptr);
    EXPECT_EQ(DT::GetFontTextureMaker(), nullptr);
}

TEST_F(AppGameTest, WithoutTheFontFileTheDebugTextStartsWithoutAFont) {
    if (elsewhere) return;
    namespace DT = Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;
    Start();
    ASSERT_NE(DT::DebugTextManager::Get(), nullptr);
    EXPECT_EQ(DT::DebugTextManager::Get()->FontTexture(), nullptr);
}

struct NamedSection : Gf::SaveDataSerializer {
    void serialize() override {}
    void deserialize() override {}
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return 16; }
    void getName(FixedName* out) override { *out = FixedName::fromText("test"); }
};

std::atomic<int> gWorkRuns{0};
std::string gWorkThread;
void noteWorkThread(void* argument) {
    gWorkThread = vireo::AppThread::current() ? vireo::AppThread::current()->name : "(not a game thread)";
    *static_cast<int*>(argument) = 1;
    ++gWorkRuns;
}

TEST_F(AppGameTest, SaveSectionsJoinAllThreeCreatorsAndTheirWorkRunsOnGameInitializer) {
    if (elsewhere) return;
    Start();
    ASSERT_NE(game->GetSaveDataCreator(), nullptr);
    ASSERT_NE(game->GetDebugSaveDataCreator(), nullptr);
    ASSERT_NE(game->GetAutoSaveDataCreator(), nullptr);
    // The save screen reaches the slot list and its requests through the slot creator.
    EXPECT_EQ(vireo::main::getSaveSlotManager(), game->GetSaveDataCreator());
    NamedSection section;
    game->RegisterSerializer(&section);
    EXPECT_EQ(game->GetSaveDataCreator()->getSectionCount(), 1);
    EXPECT_EQ(game->GetDebugSaveDataCreator()->getSectionCount(), 1);
    EXPECT_EQ(game->GetAutoSaveDataCreator()->getSectionCount(), 1);
    game->UnregisterSerializer(&section);
    EXPECT_EQ(game->GetSaveDataCreator()->getSectionCount(), 0);
    EXPECT_EQ(game->GetDebugSaveDataCreator()->getSectionCount(), 0);
    EXPECT_EQ(game->GetAutoSaveDataCreator()->getSectionCount(), 0);

    vireo::main::ISaveDataHost* host = vireo::main::getSaveDataHost();
    ASSERT_NE(host, nullptr);
    int ran = 0;
    gWorkRuns = 0;
    ASSERT_TRUE(host->postSaveWork(&noteWorkThread, &ran));
    ASSERT_TRUE(FramesUntil([&] { return gWorkRuns.load() == 1; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(gWorkThread, "GameInitializer");
}

TEST_F(AppGameTest, WithoutADataFolderNothingIsMadeAndTheQuitByteIsSet) {
    if (elsewhere) return;
    std::filesystem::remove_all(std::filesystem::path(dataRoot.Path()) / "tarka_data");
    game = new (Mem::MakeTag("Test.GameMain")) LanguageGame(startFolder.c_str());
    EXPECT_TRUE(game->StartupFailed());
    EXPECT_TRUE(game->IsQuitRequested());
    EXPECT_EQ(game->GetDebugHeap(), nullptr);
    EXPECT_EQ(game->GetIntervalGate(), nullptr);
    EXPECT_EQ(game->GetWindowTitle(), nullptr);
}

// Focus messages, then one frame: whether the suspend is in force and the frame-rate depth.
struct FocusCase {
    const char* name;
    const char* messages;  // 'd' deactivate, 'a' activate, '|' a frame
    bool suspended;
    int depth;
};

TEST_F(AppGameTest, FocusLossAndRegainTakeEffectInTheNextFrame) {
    if (elsewhere) return;
    const FocusCase cases[] = {
        {"loss then regain in one frame cancel", "da|", false, 0},
        {"loss suspends", "d|", true, 1},
        {"a second loss before the frame is ignored", "dd|", true, 1},
        {"more losses never push again", "ddddd|ddd|", true, 1},
        {"regain after a suspend resumes", "d|a|", false, 0},
        {"regain without a loss does nothing", "a|", false, 0},
        {"regain then loss within one frame cancel", "d|ad|", true, 1},
    };
    Start();
    for (const FocusCase& c : cases) {
        // Back to an active window with nothing pending.
        Message(Fw::WindowMessages::kActivate, 1);
        game->Frame();
        ASSERT_EQ(game->GetFrameRateDepth(), 0) << c.name;
        for (const char* p = c.messages; *p; ++p) {
            if (*p == 'd') Message(Fw::WindowMessages::kActivate, 0);
            if (*p == 'a') Message(Fw::WindowMessages::kActivate, 1);
            if (*p == '|') game->Frame();
        }
        EXPECT_EQ((game->GetStateFlags() & AppGame::kStateSuspended) != 0, c.suspended) << c.name;
        EXPECT_EQ(game->GetFrameRateDepth(), c.depth) << c.name;
        EXPECT_EQ(game->GetConfiguration()->IsScreenHeld(), c.suspended) << c.name;
        EXPECT_EQ(game->GetFlags() & (AppGame::kFlagSuspendRequest | AppGame::kFlagResumeRequest), 0u) << c.name;
    }
}

TEST_F(AppGameTest, ASuspendPausesSoundAndCinemaUnlessTheGameIsPaused) {
    if (elsewhere) return;
    Start();
    InstallServices();
    const std::uint32_t inputMask = AppGame::kSuspendSoundMask;
    Message(Fw::WindowMessages::kActivate, 0);
    game->Frame();
    // The sound's input hold first, then its pause.
    EXPECT_EQ(sound.pauseMasks, (std::vector<std::uint32_t>{inputMask, 0}));
    EXPECT_EQ(cinema.pauses, 1);
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), 60000.0f / 1001.0f);
    Message(Fw::WindowMessages::kActivate, 1);
    game->Frame();
    EXPECT_EQ(sound.resumeMasks, (std::vector<std::uint32_t>{0, inputMask}));
    EXPECT_EQ(cinema.resumes, 1);

    // While paused only the input hold reaches the sound.
    game->SetPause(true, 0);
    sound.pauseMasks.clear();
    sound.resumeMasks.clear();
    cinema.pauses = cinema.resumes = 0;
    Message(Fw::WindowMessages::kActivate, 0);
    game->Frame();
    Message(Fw::WindowMessages::kActivate, 1);
    game->Frame();
    EXPECT_EQ(sound.pauseMasks, std::vector<std::uint32_t>{inputMask});
    EXPECT_EQ(sound.resumeMasks, std::vector<std::uint32_t>{inputMask});
    EXPECT_EQ(cinema.pauses + cinema.resumes, 0);
}

TEST_F(AppGameTest, ASuspendHoldsTheMainStateMachineAndMarksTheResidentScriptContext) {
    if (elsewhere) return;
    namespace java = vireo::lang::java;
    Start();
    InstallServices();
    vireo::main::MainStateMachine machine;
    vireo::testing::setAppGameMainStateMachine(*game, &machine);
    java::VmContext* context = java::JavaVm::acquireContext(java::kPoolNorm);
    vireo::testing::setAppGameResidentScript(*game, context, false);
    ASSERT_EQ(game->GetResidentScriptContext(), context);
    game->Frame();
    ASSERT_EQ(machine.getPauseCounter(), 0);

    Message(Fw::WindowMessages::kActivate, 0);
    game->Frame();
    EXPECT_EQ(machine.getPauseCounter(), 1);
    EXPECT_TRUE(context->hostFlags & java::kHostFlagSuspended);
    EXPECT_FALSE(context->hostFlags & java::kHostFlagInCall) << "only the suspend bit changes";
    Message(Fw::WindowMessages::kActivate, 1);
    game->Frame();
    EXPECT_EQ(machine.getPauseCounter(), 0);
    EXPECT_FALSE(context->hostFlags & java::kHostFlagSuspended);

    // A pause counts on the machine as well; with the suspend on top the count is two.
    game->SetPause(true, 0);
    EXPECT_EQ(machine.getPauseCounter(), 1);
    Message(Fw::WindowMessages::kActivate, 0);
    game->Frame();
    EXPECT_EQ(machine.getPauseCounter(), 2);
    Message(Fw::WindowMessages::kActivate, 1);
    game->Frame();
    game->SetPause(false, 0);
    EXPECT_EQ(machine.getPauseCounter(), 0);
    EXPECT_TRUE(machine.getPauseFlag());

    // A reset of the context (its next acquisition) clears the bit.
    context->hostFlags |= java::kHostFlagSuspended;
    java::resetContext(context);
    EXPECT_FALSE(context->hostFlags & java::kHostFlagSuspended);

    vireo::testing::setAppGameResidentScript(*game, nullptr, false);
    vireo::testing::setAppGameMainStateMachine(*game, nullptr);
    java::JavaVm::releaseContext(context);
}

TEST_F(AppGameTest, TheResidentScriptEntryRunsEachReadyFrameOnceEnabled) {
    if (elsewhere) return;
    namespace java = vireo::lang::java;
    Start();
    java::VmContext* context = java::JavaVm::acquireContext(java::kPoolNorm);
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    auto runs = [&] {
        // No class "VireoResident" is loaded here, so each run of the entry says so.
        const std::string text = capture.Text(), line = "can't find class VireoResident";
        int n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    vireo::testing::setAppGameResidentScript(*game, context, true);
    Frames(2);
    EXPECT_EQ(runs(), 0) << "not before the ready word";
    game->MarkReady();
    vireo::testing::setAppGameResidentScript(*game, context, false);
    Frames(2);
    EXPECT_EQ(runs(), 0) << "not before the environment enables it";
    vireo::testing::setAppGameResidentScript(*game, context, true);
    Frames(3);
    EXPECT_EQ(runs(), 3);
    EXPECT_EQ(context->depth, 0);
    vireo::testing::setAppGameResidentScript(*game, nullptr, false);
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    java::JavaVm::releaseContext(context);
}

TEST_F(AppGameTest, SetPauseActsOnceForEachChange) {
    if (elsewhere) return;
    Start();
    InstallServices();
    EXPECT_FALSE(game->IsPaused());
    game->SetPause(true, AppGame::kPauseGui | AppGame::kPauseCinema);
    game->SetPause(true, AppGame::kPauseGui | AppGame::kPauseCinema);
    EXPECT_TRUE(game->IsPaused());
    for (const CountingService* s : {&battle, &gui, &cinema, &effect, &sound, &field}) EXPECT_EQ(s->pauses, 1);
    game->SetPause(false, AppGame::kPauseGui | AppGame::kPauseCinema);
    game->SetPause(false, 0);
    EXPECT_FALSE(game->IsPaused());
    for (const CountingService* s : {&battle, &gui, &cinema, &effect, &sound, &field}) EXPECT_EQ(s->resumes, 1);

    // The masks leave services out: no GUI or cinema, no effects, no sound.
    game->SetPause(true, AppGame::kPauseNoEffect | AppGame::kPauseNoSound);
    EXPECT_EQ(gui.pauses, 1);
    EXPECT_EQ(cinema.pauses, 1);
    EXPECT_EQ(effect.pauses, 1);
    EXPECT_EQ(sound.pauses, 1);
    EXPECT_EQ(battle.pauses, 2);
    game->SetPause(false, AppGame::kPauseKeepSound);
    EXPECT_EQ(sound.resumes, 1);
    EXPECT_EQ(effect.resumes, 2);
}

TEST_F(AppGameTest, TheFrameRateStackRestoresModesAndSetsTheRate) {
    if (elsewhere) return;
    Start();
    const float full = 60000.0f / 1001.0f, half = 30000.0f / 1001.0f;
    game->Frame();
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), full);  // mode 0
    game->PushFrameRateMode(2);
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), half);
    game->PushFrameRateMode(1);
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), full);
    game->GetConfiguration()->halfRate = true;
    game->Frame();  // the interval step applies the rate again
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), half);
    game->PushFrameRateMode(0);
    game->PushFrameRateMode(3);
    EXPECT_EQ(game->GetFrameRateDepth(), 4);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(game->PushFrameRateMode(0), "overflow");
    for (std::int32_t mode : {0, 1, 2, 0}) {
        game->PopFrameRateMode();
        EXPECT_EQ(game->GetFrameRateMode(), mode);
    }
    EXPECT_DEATH(game->PopFrameRateMode(), "underflow");
}

// A refresh puts the mode back to 0 and applies it, the stack as it was, even a full one.
TEST_F(AppGameTest, AModeRefreshResetsTheRateModeAndLeavesTheStack) {
    if (elsewhere) return;
    Start();
    const float full = 60000.0f / 1001.0f, half = 30000.0f / 1001.0f;
    game->Frame();
    for (std::int32_t mode : {2, 3, 2, 2}) game->PushFrameRateMode(mode);
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), half);
    game->RefreshFrameRateMode();
    EXPECT_EQ(game->GetFrameRateMode(), 0);
    EXPECT_EQ(game->GetFrameRateDepth(), 4);
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), full);
    game->PopFrameRateMode();
    EXPECT_EQ(game->GetFrameRateMode(), 2);  // what was under it
    EXPECT_FLOAT_EQ(game->GetConfiguration()->GetFrameRate(), half);
    for (int i = 0; i < 3; ++i) game->PopFrameRateMode();
}

TEST_F(AppGameTest, ThePhysicsRowsTakeAndGiveBackThePhysicsLock) {
    if (elsewhere) return;
    Start();
    game->MarkReady();
    Frames(3);  // each frame takes the lock at row 401 and gives it back at 403
    game->UpdatePhysicsLock(nullptr);
    game->UpdatePhysicsUnlock(nullptr);
    game->UpdatePhysicsLock(nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(game->UpdatePhysicsLock(nullptr), "physics lock was already held");
    game->UpdatePhysicsUnlock(nullptr);
}

// The field's layout casts (the player's area cast, the population's placement) run in the
// zone's interval step on the main thread; game threads touch the world only under the
// application lock. Neither may meet the world's step at row 402: a stand-in step there marks
// itself while it runs, and the interval step and a thread taking the application lock over
// and over never see the mark.
struct PhysicsStepWatch {
    std::atomic<int> stepping{0};
    std::atomic<int> steps{0};
    void Step(std::int32_t*) {
        stepping = 1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++steps;
        stepping = 0;
    }
    Varn::Kiva::Engine::Common::TaskNode node;
};
struct FieldCastWatch : vireo::AppGameFrame {
    explicit FieldCastWatch(PhysicsStepWatch* w) : watch(w) {}
    void onInterval(std::int32_t*) override {
        ++casts;
        if (watch->stepping.load() || !vireo::ThreadUtil::isMainThread()) ++overlaps;
    }
    PhysicsStepWatch* watch;
    std::atomic<int> casts{0}, overlaps{0};
};

TEST_F(AppGameTest, FieldCastsAndApplicationLockHoldersNeverMeetThePhysicsStep) {
    if (elsewhere) return;
    Start();
    game->MarkReady();
    PhysicsStepWatch step;
    step.node.Set<&PhysicsStepWatch::Step>(&step, Fw::UPDATE_MODEL_PHYSICS, Varn::Kiva::Engine::Common::kMainThreadSlot,
                                           "UPDATE_MODEL_PHYSICS_WATCH");
    ASSERT_TRUE(game->GetTaskScheduler().GetTable()->AddTask(&step.node));
    FieldCastWatch field(&step);
    vireo::AppGameServices& s = game->Services();
    vireo::AppGameFrame* const zone = s.zone;
    s.zone = &field;
    std::atomic<bool> stop{false}, finished{false};
    std::atomic<int> turns{0}, overlaps{0};
    std::thread worker([&] {
        while (!stop.load()) {
            game->Lock();
            if (step.stepping.load()) ++overlaps;
            ++turns;
            game->Unlock();
        }
        finished = true;
    });
    EXPECT_TRUE(FramesUntil([&] { return turns.load() >= 20 && field.casts.load() >= 20 && step.steps.load() >= 20; }));
    stop = true;
    // The worker may be waiting for the lock again: frames give it its last turn.
    EXPECT_TRUE(FramesUntil([&] { return finished.load(); }));
    worker.join();
    s.zone = zone;
    step.node.Unlink();
    EXPECT_EQ(0, field.overlaps.load());
    EXPECT_EQ(0, overlaps.load());
}

TEST_F(AppGameTest, AThreadWaitingForTheIntervalIsReleasedByTheNextFrames) {
    if (elsewhere) return;
    Start();
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        game->WaitForInterval(2);
        done = true;
    });
    EXPECT_TRUE(FramesUntil([&] { return done.load(); }));
    waiter.join();
}

TEST_F(AppGameTest, AnotherThreadGetsTheApplicationLockOnlyInTheIntervalStep) {
    if (elsewhere) return;
    Start();
    std::atomic<int> turns{0};
    std::atomic<bool> stop{false};
    std::atomic<int> frameAtTurn{-1};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        while (!stop.load()) {
            game->Lock();
            // The main thread is inside its interval step: the frame counter does not move.
            const int before = game->GetFrameCounter();
            std::this_thread::yield();
            frameAtTurn = before == game->GetFrameCounter() ? before : -2;
            ++turns;
            game->Unlock();
        }
        finished = true;
    });
    EXPECT_TRUE(FramesUntil([&] { return turns.load() >= 3; }));
    stop = true;
    // The worker may be waiting for the lock again: frames give it its last turn.
    EXPECT_TRUE(FramesUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_NE(frameAtTurn.load(), -2);
}

TEST_F(AppGameTest, StoppingTheGameLetsIntervalWaitersGo) {
    if (elsewhere) return;
    Start();
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        game->WaitForInterval(1000000);
        done = true;
    });
    // Once the waiter holds a slot ("GameUpdate" holds another), the game goes down without
    // running any more frames.
    ASSERT_TRUE(FramesUntil([&] { return __builtin_popcount(game->GetIntervalGate()->waitingMask()) >= 2; }));
    game->UnregisterTasks();
    initialized = false;
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(game->GetStateFlags() & AppGame::kStateGateClosed);
}

// The teardown ends the game threads and gives back the services and input before the
// framework's own step finalizes; it does so in bounded time even while the resident
// initialiser's thread is still at work.
TEST_F(AppGameTest, TerminateEndsThreadsAndServicesBeforeTheFrameworkFinalizes) {
    if (elsewhere) return;
    Start(&readyAtOnce);
    ASSERT_TRUE(FramesUntil([&] { return game->IsReady(); }));
    Frames(3);
    ASSERT_NE(vireo::io::getHid(), nullptr);
    const auto begun = std::chrono::steady_clock::now();
    game->UnregisterTasks();
    initialized = false;
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
    EXPECT_EQ(game->finalizes, 1);
    EXPECT_FALSE(game->threadsAtFinalize);
    EXPECT_FALSE(game->hidAtFinalize);
    EXPECT_FALSE(game->loadersAtFinalize);
    EXPECT_TRUE(game->GetStateFlags() & AppGame::kStateGateClosed);
    EXPECT_EQ(game->GetMainQueue(), nullptr);
}

TEST_F(AppGameTest, ACloseRequestOnlyQuitsWhileExitRequestsAreIgnored) {
    if (elsewhere) return;
    Start();
    InstallServices();
    game->MarkReady();
    game->Frame();
    Message(Fw::WindowMessages::kClose, 0);
    EXPECT_TRUE(game->IsQuitRequested());
    EXPECT_FALSE(game->IsRestartRequested());
    EXPECT_EQ(game->GetFlags() & (AppGame::FLAG_SYSTEM_REQUEST_EXIT | AppGame::FLAG_SHUTDOWN_REQUEST), 0u);
    EXPECT_EQ(sound.pauses + cinema.stops, 0);
    Message(Fw::WindowMessages::kClose, Fw::kCloseRequestRestart);
    EXPECT_TRUE(game->IsRestartRequested());
}

// The zone's neighbours as the teardown of a zone calls them; the file controller is busy for
// the first few asks, so the zone ends over several main-thread steps.
struct EndingZoneServices : vireo::zone::ZoneServices {
    std::atomic<int> busyAsks{3}, saveResets{0};
    bool fileControllerBusy() override { return busyAsks.fetch_sub(1) > 0; }
    void resetSaveManager() override { ++saveResets; }
};

TEST_F(AppGameTest, AnAllowedCloseRequestTakesTheOrderlyChainOnce) {
    if (elsewhere) return;
    Start();
    InstallServices();
    game->MarkReady();
    vireo::main::MainStateMachine machine;
    machine.enterState(vireo::main::STATE_INIT);
    ASSERT_TRUE(machine.fireTrigger(vireo::main::TRIGGER_INIT_END));
    vireo::testing::setAppGameMainStateMachine(*game, &machine);
    EndingZoneServices zoneServices;
    vireo::zone::ZoneInterface zone(nullptr, nullptr, &zoneServices);
    vireo::testing::setAppGameZoneInterface(*game, &zone);
    // The game gives back the zone interface it holds: detach this one on every way out.
    struct Detach {
        AppGame* game;
        ~Detach() { vireo::testing::setAppGameZoneInterface(*game, nullptr); }
    } detach{game};
    vireo::testing::clearAppGameFlags(*game, AppGame::kFlagIgnoreExit);
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    plat::os::testing::DebugOutputCapture capture;
    game->Frame();
    Message(Fw::WindowMessages::kClose, 0);
    EXPECT_TRUE(game->IsQuitRequested());
    EXPECT_EQ(sound.pauses, 1);
    EXPECT_EQ(cinema.stops, 1);
    // The entry loop would stop at the quit byte; the frames here carry the chain on.
    EXPECT_TRUE(FramesUntil([&] { return (game->GetFlags() & AppGame::FLAG_TERMINATE_END) != 0; }, 4000));
    Frames(3);
    const std::string text = capture.Text();
    std::size_t at = 0;
    for (const char* line : {"[appGame] set FLAG_SYSTEM_REQUEST_EXIT\n", "[appGame] set FLAG_SHUTDOWN_REQUEST\n",
                             "[appGame] check FLAG_SYSTEM_REQUEST_EXIT\n", "[appGame] set FLAG_SHUTDOWN\n",
                             "[appGame] initial state detected\n", "[appGame] check terminate request\n",
                             "*** Terminate Async Called\n", "[appGame] FLAG_TERMINATE_END\n"}) {
        const std::size_t next = text.find(line, at);
        ASSERT_NE(next, std::string::npos) << line << text;
        at = next;
    }
    EXPECT_EQ(text.find("*** Terminate Async Called"), text.rfind("*** Terminate Async Called"));
    EXPECT_EQ(text.find("check terminate request"), text.rfind("check terminate request"));
    EXPECT_EQ(machine.getStateValue(), vireo::main::STATE_DEBUG_MENU);  // the hub refuses the exit trigger
    EXPECT_TRUE(game->GetFlags() & AppGame::kFlagTerminating);
    for (CountingService* s : {&cinema, &battle, &field, &gui, &effect}) EXPECT_EQ(s->terminates, 1);
    // The zone was ended once, after the file controller had answered busy three times.
    EXPECT_EQ(zoneServices.saveResets.load(), 1);
    EXPECT_LT(zoneServices.busyAsks.load(), 0);
    game->terminateAsync();  // after FLAG_TERMINATE_END: nothing
    EXPECT_EQ(cinema.terminates, 1);
    EXPECT_EQ(zoneServices.saveResets.load(), 1);
    vireo::testing::setAppGameMainStateMachine(*game, nullptr);
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
}

TEST_F(AppGameTest, ZoneServicesAnswerAbsentLoadersAsIdleAndEmpty) {
    if (elsewhere) return;
    Start();
    vireo::GameZoneStateServices services(game);
    EXPECT_TRUE(services.loaderManagerIdle(0));
    EXPECT_EQ(services.heavyLoaderCommands(), 0);
    EXPECT_EQ(services.requestCharasetReload(), 0u);
    services.requestCharasetLoad("chset_a");
    EXPECT_FALSE(services.cutsceneSchedulesHeld());
    EXPECT_FALSE(services.taskIdValid(0));
}

using HeldJob = vireo::loader::test::HeldLoadJob;

// The zone waits for its loads to be done: a sheet load already taken off the ring (the ring
// is empty, the load still runs) is not idle, nor is one still queued behind it.
TEST_F(AppGameTest, TheZoneWaitsForTheLoadItsLoaderIsRunning) {
    if (elsewhere) return;
    Start();
    auto* loaders = new vireo::loader::AsyncLoaderManager();
    vireo::testing::setAppGameAsyncLoaderManager(*game, loaders);
    vireo::GameZoneServices services(game);
    EXPECT_TRUE(services.loaderIdle(0));
    HeldJob running, queued;
    vireo::loader::AsyncLoader* first = loaders->loader(0);
    first->requestJob(&running);
    ASSERT_TRUE(running.waitStarted());
    ASSERT_EQ(first->queuedCount(), 0);
    EXPECT_FALSE(services.loaderIdle(0)) << "the running load";
    EXPECT_TRUE(services.loaderIdle(1)) << "another loader";
    first->requestJob(&queued);
    EXPECT_FALSE(services.loaderIdle(0)) << "a queued load";
    running.open();
    queued.open();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!services.loaderIdle(0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(services.loaderIdle(0));
    vireo::testing::setAppGameAsyncLoaderManager(*game, nullptr);
    delete loaders;
}

// Background sets have a loader of their own (4): the zone's map-set request and a map
// block's BG set queue there behind a held job, never on the general loader (0), and the
// later set replaces the one still waiting.
TEST_F(AppGameTest, BackgroundSetRequestsQueueOnTheBackgroundLoader) {
    if (elsewhere) return;
    Start();
    auto* loaders = new vireo::loader::AsyncLoaderManager();
    vireo::testing::setAppGameAsyncLoaderManager(*game, loaders);
    vireo::installGameScene();
    const vireo::scene::MapServiceHooks& hooks = vireo::scene::mapServiceHooks();
    ASSERT_NE(hooks.requestBgSet, nullptr);
    vireo::GameZoneServices services(game);
    vireo::loader::AsyncLoader* general = loaders->loader(0);
    vireo::loader::AsyncLoader* background = loaders->loader(4);
    HeldJob generalJob, backgroundJob;
    general->requestJob(&generalJob);
    background->requestJob(&backgroundJob);
    ASSERT_TRUE(generalJob.waitStarted());
    ASSERT_TRUE(backgroundJob.waitStarted());
    EXPECT_NE(services.requestBgSet(FixedName::fromText("mapset_wg"), nullptr), 0u);
    ASSERT_EQ(background->queuedCount(), 1);
    EXPECT_NE(hooks.requestBgSet(FixedName::fromText("mapset_wg_gate")), 0u);
    EXPECT_EQ(general->queuedCount(), 0);
    ASSERT_EQ(background->queuedCount(), 1);
    vireo::loader::AsyncLoadCommand queued;
    ASSERT_TRUE(background->copyQueued(0, &queued));
    EXPECT_EQ(queued.number(), 5);
    EXPECT_EQ(queued.name(16), FixedName::fromText("mapset_wg_gate"));
    EXPECT_TRUE(background->cancel(queued.taskId()));
    generalJob.open();
    backgroundJob.open();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(general->isIdle(0) && background->isIdle(0)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(general->isIdle(0) && background->isIdle(0));
    vireo::scene::setMapServiceHooks(vireo::scene::MapServiceHooks{});
    vireo::testing::setAppGameAsyncLoaderManager(*game, nullptr);
    delete loaders;
}

// A map block's BG set follows the field player: without a player object there is no block
// (whatever the area attributes hold), and she may act exactly when the field says so.
TEST_F(AppGameTest, TheMapBlockHooksReadTheFieldPlayer) {
    if (elsewhere) return;
    Start();
    vireo::installGameScene();
    const vireo::scene::MapServiceHooks& hooks = vireo::scene::mapServiceHooks();
    ASSERT_NE(hooks.playerBlockIndex, nullptr);
    ASSERT_NE(hooks.playerMayAct, nullptr);
    EXPECT_EQ(hooks.playerBlockIndex(), -1);
    EXPECT_FALSE(hooks.playerMayAct());
    vireo::field::FieldInterface::create();
    vireo::field::FieldInterface* root = vireo::field::FieldInterface::getInstance();
    ASSERT_NE(root, nullptr);
    vireo::field::PlayerController* player = vireo::field::PlayerController::getInstance();
    ASSERT_NE(player, nullptr);
    player->setAreaAttribute(vireo::field::PlayerController::kAreaMapBlock, 7);
    EXPECT_EQ(hooks.playerBlockIndex(), -1);
    EXPECT_FALSE(hooks.playerMayAct());
    root->addRunCounter(1);
    EXPECT_EQ(hooks.playerMayAct(), vireo::field::isPlayerOperationEnabled());
    EXPECT_TRUE(hooks.playerMayAct());
    root->addDisableCounter(1);
    EXPECT_FALSE(hooks.playerMayAct());
    root->addDisableCounter(-1);
    root->addRunCounter(-1);
    vireo::field::FieldInterface::destroy();
    EXPECT_FALSE(hooks.playerMayAct());
    vireo::scene::setMapServiceHooks(vireo::scene::MapServiceHooks{});
}

// A field object made for a character spec binds a database character of its name through
// the game's database; a second object of that name gets none; deleting releases it.
TEST_F(AppGameTest, FieldObjectsBindTheirDatabaseCharacters) {
    if (elsewhere) return;
    Start();
    vireo::installGameScene();
    const bool hadManager = vireo::db::DatabaseCharaManager::instance() != nullptr;
    if (!hadManager) vireo::db::DatabaseCharaManager::createInstance();
    vireo::field::FieldInterface::create();
    const FixedName leader = FixedName::fromText("p_leader");
    const std::int32_t id = vireo::field::api::CreateObject(leader, FixedName::fromText("p_spec"), 0);
    ASSERT_GE(id, 0);
    const std::int32_t chara = vireo::field::api::GetObjectRecord(id)->databaseChara;
    ASSERT_GE(chara, 0);
    const vireo::db::DatabaseCharaHandle bound(leader);
    EXPECT_EQ(bound.getId(), chara);
    EXPECT_EQ(vireo::db::DatabaseCharaHandle(chara).getCharaSpec(), FixedName::fromText("p_spec"));
    const std::int32_t twin = vireo::field::api::CreateObject(leader, FixedName::fromText("p_spec"), 0);
    ASSERT_GE(twin, 0);
    EXPECT_EQ(vireo::field::api::GetObjectRecord(twin)->databaseChara, -1);
    vireo::field::api::DeleteObject(twin);
    EXPECT_FALSE(vireo::db::DatabaseCharaHandle(leader).isEmpty());
    vireo::field::api::DeleteObject(id);
    EXPECT_TRUE(vireo::db::DatabaseCharaHandle(leader).isEmpty());
    vireo::field::FieldInterface::destroy();
    if (!hadManager) vireo::db::testing::destroyCharaManager();
    vireo::field::api::setFieldHostHooks({});
}

// The main-thread services bring the cutscene classes' registries: the scheduler manager over
// the game's world, whose registries every actor's own schedules then build with.
TEST_F(AppGameTest, TheMainThreadServicesSetUpTheSchedulesRegistries) {
    if (elsewhere) return;
    Start();
    game->MarkMainThreadServices();
    Varn::Kiva::Engine::Fw::Framework::Scheduler::SchedulerManager* manager = game->GetSchedulerManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsConfigured());
    Varn::Kiva::Engine::Cut::Scheduler::SchedulerParameter* parameter = manager->GetSchedulerParameter();
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->world, game->GetWorld());
    namespace C = Varn::Kiva::Engine::Fw::SceneObject::Controllers;
    EXPECT_EQ(C::GetScheduleParameter(), parameter);
    ASSERT_NE(C::GetScheduleActorFactory(), nullptr);
    EXPECT_NE(C::GetScheduleActorFactory()->Find("MotionCommand"), nullptr) << "a motion schedule could not be built";
    game->MarkMainThreadServices();
    EXPECT_EQ(game->GetSchedulerManager(), manager) << "made once";
}

// The scripts' file-list poll waits for the file-list loader to be idle: a command it is
// still running keeps the poll false although nothing is queued.
TEST_F(AppGameTest, TheFileListPollWaitsForTheCommandItsLoaderIsRunning) {
    if (elsewhere) return;
    Start();
    // The file list's job opens the extra package by the area's letter (none is in the
    // test's data: the job finds nothing).
    vireo::main::setArea(0);
    vireo::main::markRegionSettingsReady();
    auto* loaders = new vireo::loader::AsyncLoaderManager();
    vireo::testing::setAppGameAsyncLoaderManager(*game, loaders);
    game->MarkMainThreadServices();
    vireo::main::MainStateMachine* machine = game->GetMainStateMachine();
    ASSERT_NE(machine, nullptr);
    vireo::loader::AsyncLoader* fileLoader = loaders->loader(4);
    auto waitIdle = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fileLoader->isIdle(0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return fileLoader->isIdle(0);
    };
    EXPECT_FALSE(machine->addFileList());  // the file list is queued
    ASSERT_TRUE(waitIdle());
    HeldJob running;
    fileLoader->requestJob(&running);
    ASSERT_TRUE(running.waitStarted());
    ASSERT_EQ(fileLoader->queuedCount(), 0);
    EXPECT_FALSE(machine->addFileList()) << "the loader still runs a command";
    running.open();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(machine->addFileList());  // idle: the next call answers
    EXPECT_TRUE(machine->addFileList());
    machine->removeFileList();
    vireo::testing::setAppGameMainStateMachine(*game, nullptr);
    delete machine;
    vireo::testing::setAppGameAsyncLoaderManager(*game, nullptr);
    delete loaders;
}

// The zone's bus fades reach the bus manager, which goes with the game.
TEST_F(AppGameTest, TheZonesBusVolumesReachTheBusManager) {
    if (elsewhere) return;
    Start();
    vireo::GameZoneServices services(game);
    services.setBusVolume(6, 6, 0.25f, 0.0f);
    services.setBusVolume(3, 2, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(vireo::sound::getBusEffectiveVolume(6), 0.25f);
    EXPECT_FLOAT_EQ(vireo::sound::getBusEffectiveVolume(9), 0.5f) << "a child of bus 2";
}

// The zone's music fades move layer 3 of the voice, environment and footstep buses; with no
// layout sound controller the layout counts as released.
TEST_F(AppGameTest, TheZonesMusicFadesAndLayoutReleaseReachTheSoundLayer) {
    if (elsewhere) return;
    Start();
    vireo::GameZoneServices services(game);
    services.setBgmVolumes(false);
    for (std::int32_t bus : {3, 5, 6}) EXPECT_FLOAT_EQ(vireo::sound::getBusLayerVolume(3, bus), 0.0f) << bus;
    EXPECT_FLOAT_EQ(vireo::sound::getBusLayerVolume(3, 2), 1.0f) << "the effect bus stays";
    services.setBgmVolumes(true);
    for (std::int32_t bus : {3, 5, 6}) EXPECT_FLOAT_EQ(vireo::sound::getBusLayerVolume(3, bus), 1.0f) << bus;
    ASSERT_EQ(vireo::sound::layout::getLayoutController(), nullptr);
    EXPECT_TRUE(services.soundLayoutReleased());
    vireo::sound::layout::LayoutController controller;
    vireo::sound::layout::setLayoutController(&controller);
    EXPECT_TRUE(services.soundLayoutReleased()) << "no request left";
    vireo::sound::layout::setLayoutController(nullptr);
}

TEST_F(AppGameTest, TheElapsedTimeCountsOnlyReadyFrames) {
    if (elsewhere) return;
    Start();
    Frames(3);
    EXPECT_EQ(game->GetElapsedMilliseconds(), 0u);
    game->MarkReady();
    Frames(60);
    // 60 steps of 5005 ticks at 300,000 ticks a second.
    EXPECT_EQ(game->GetElapsedMilliseconds(), 60u * 5005u * 1000u / 300000u);
}

// The save slots show the play time: it runs while a game is on and not paused, and stands
// still at the hub, the title and in a pause.
TEST_F(AppGameTest, ThePlayTimeRunsWhileAGameIsOnAndNotPaused) {
    if (elsewhere) return;
    namespace main = vireo::main;
    Start();
    game->MarkReady();
    vireo::db::DatabasePartyManager::createInstance();
    vireo::db::DatabasePartyManager::instance()->setPlayTimeTicks(0);
    main::MainStateMachine machine;
    vireo::testing::setAppGameMainStateMachine(*game, &machine);
    for (main::MainState state : {main::STATE_DEBUG_MENU, main::STATE_TITLE, main::STATE_ZONE_PAUSE}) {
        machine.enterState(state);
        Frames(5);
    }
    EXPECT_EQ(vireo::db::DatabasePartyManager::instance()->getPlayTimeTicks(), 0) << "not outside a game";
    machine.enterState(main::STATE_ZONE);
    Frames(60);
    EXPECT_EQ(vireo::db::DatabasePartyManager::instance()->getPlayTimeTicks(), 60 * 5005);
    game->SetPause(true, AppGame::kPauseGui);
    Frames(10);
    EXPECT_EQ(vireo::db::DatabasePartyManager::instance()->getPlayTimeTicks(), 60 * 5005) << "paused";
    game->SetPause(false, AppGame::kPauseGui);
    Frames(1);
    EXPECT_EQ(vireo::db::DatabasePartyManager::instance()->getPlayTimeTicks(), 61 * 5005);
    vireo::testing::setAppGameMainStateMachine(*game, nullptr);
    vireo::db::DatabasePartyManager::destroyInstance();
}

TEST_F(AppGameTest, TheMenuFollowsTheLanguageSettingOnlyWhenItChanges) {
    if (elsewhere) return;
    Start();
    game->Frame();
    EXPECT_EQ(Caption(1), u"*");  // no setting yet
    game->code = 4;
    game->Frame();
    EXPECT_EQ(Caption(1), u"Neustart");
    const std::uint32_t rebuilds = game->GetMenuManager()->GetRebuildCount();
    game->Frame();
    game->code = 9;  // no captions for it: the menu stays German
    game->Frame();
    EXPECT_EQ(Caption(1), u"Neustart");
    EXPECT_EQ(game->GetMenuManager()->GetRebuildCount(), rebuilds);
    game->code = 0;
    game->Frame();
    EXPECT_EQ(Caption(1), u"再起動");
}

TEST_F(AppGameTest, TheConfirmButtonOptionSetsThePadMasks) {
    if (elsewhere) return;
    Start();
    game->Frame();
    EXPECT_TRUE(vireo::confirmLayoutOppositeFlag);
    EXPECT_EQ(vireo::io::confirmButtonMask, 0x20u);
    EXPECT_EQ(vireo::io::cancelButtonMask, 0x80u);
    game->GetMenuManager()->PushCommand(47);  // Control_ConfirmButtonLayout_Normal
    game->Frame();
    EXPECT_FALSE(vireo::confirmLayoutOppositeFlag);
    EXPECT_EQ(vireo::io::confirmButtonMask, 0x80u);
    EXPECT_EQ(vireo::io::cancelButtonMask, 0x20u);
}

TEST(MenuLanguageName, EightCodesHaveCaptionsTheOthersNone) {
    const char* const expected[] = {"Japanese", "English", nullptr, "Italian", "German", "French",
                                    "Spanish", nullptr, "Korean", nullptr, "TraditionalChinese"};
    for (std::int32_t code = 0; code <= 10; ++code) {
        const char* name = vireo::MenuLanguageName(code);
        if (!expected[code]) {
            EXPECT_EQ(name, nullptr) << code;
        } else {
            EXPECT_STREQ(name, expected[code]) << code;
        }
    }
    EXPECT_EQ(vireo::MenuLanguageName(-1), nullptr);
    EXPECT_EQ(vireo::MenuLanguageName(11), nullptr);
}

}  // namespace

namespace {

// The resident start-up's data-sheet step over the demo sheets, which the test loads into the
// data-sheet manager first (the resident sheets are loaded by then in the program).
void makeDataSheetAndReady(AppGame* game) {
    game->Lock();
    game->CreateSceneDataSheet();
    game->Unlock();
    game->MarkReady();
}

struct SectionList : Gf::SaveDataCreator::IWalker {
    struct Section {
        std::string name;
        std::uint32_t version;
        std::int32_t estimate;
    };
    std::vector<Section> sections;
    void visit(Gf::SaveDataSerializer* serializer) override {
        FixedName name{};
        serializer->getName(&name);
        sections.push_back({name.c_str(), serializer->getVersion(), serializer->getSizeEstimate()});
    }
    const Section* find(const std::string& name) const {
        for (const Section& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    }
};

std::uint64_t saveKeyWord() {
    const Gf::SaveCipherKey key = vireo::main::buildSaveKey();
    return std::uint64_t(key.words[0]) << 32 | key.words[1];
}

// Tells the order of the interval hooks and debug draws of the services it stands for.
struct OrderService : vireo::AppGameFrame {
    OrderService(const char* name, std::vector<std::string>* log) : name_(name), log_(log) {}
    void onInterval(std::int32_t* ticks) override {
        log_->push_back(name_);
        lastTicks = ticks ? *ticks : -1;
    }
    void onDebugDraw() override { log_->push_back(name_ + ".draw"); }
    std::int32_t lastTicks = -1;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class AppGameDataSheetTest : public AppGameTest {
protected:
    void SetUp() override {
        AppGameTest::SetUp();
        if (elsewhere) return;
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        vireo::ds::DatasheetManager::createInstance();
        vireo::scene::test::addDemoTables();
    }
    void TearDown() override {
        if (!elsewhere) {
            if (game && initialized) {
                game->UnregisterTasks();
                initialized = false;
            }
            vireo::ds::DatasheetManager::destroyInstance();
        }
        AppGameTest::TearDown();
    }
    // Ready with the data sheet made by the start-up step.
    void StartWithDataSheet() {
        Start(&makeDataSheetAndReady);
        ASSERT_TRUE(FramesUntil([&] { return game->IsReady(); }));
        ASSERT_NE(game->GetSceneDataSheetService(), nullptr);
    }
};

}  // namespace

TEST_F(AppGameDataSheetTest, TheSheetLivesFromTheResidentStartUpToTheShutdown) {
    if (elsewhere) return;
    EXPECT_EQ(vireo::scene::getCurrentDataSheet(), nullptr);
    StartWithDataSheet();
    vireo::SceneDataSheetService* service = game->GetSceneDataSheetService();
    vireo::scene::SceneDataSheet* sheet = vireo::scene::getCurrentDataSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet, service->sheet());
    EXPECT_EQ(game->Services().dataSheet, service);
    // A second start-up step keeps the one sheet.
    game->CreateSceneDataSheet();
    EXPECT_EQ(game->GetSceneDataSheetService(), service);
    EXPECT_EQ(vireo::scene::getCurrentDataSheet(), sheet);
    // Its frame update runs in the frames: the box blend grows by the frame's seconds.
    const float before = sheet->boxBlendElapsed;
    Frames(3);
    EXPECT_GT(sheet->boxBlendElapsed, before);
    // All three creators hold its section.
    const std::int32_t sections = game->GetSaveDataCreator()->getSectionCount();
    EXPECT_GE(sections, 1);
    EXPECT_EQ(game->GetDebugSaveDataCreator()->getSectionCount(), sections);
    EXPECT_EQ(game->GetAutoSaveDataCreator()->getSectionCount(), sections);

    game->UnregisterTasks();
    initialized = false;
    EXPECT_EQ(vireo::scene::getCurrentDataSheet(), nullptr);
    EXPECT_EQ(game->GetSceneDataSheetService(), nullptr);
    EXPECT_EQ(vireo::SceneDataSheetService::current(), nullptr);
    EXPECT_EQ(game->Services().dataSheet, nullptr);
    // Its map hooks went with it.
    EXPECT_EQ(vireo::scene::mapLoadHooks().registerResourceErrorEvents, nullptr);
    EXPECT_EQ(vireo::scene::mapDeleteHooks().dropResourceErrorEvents, nullptr);
}

// The save digest walks the registered sections: "scenedatasheet" is among them with version
// 1 and its estimate, and the key the digest gives changes with it.
TEST_F(AppGameDataSheetTest, TheSaveDigestListsTheSheetsSection) {
    if (elsewhere) return;
    Start(&readyAtOnce);
    ASSERT_TRUE(FramesUntil([&] { return game->IsReady(); }));
    game->GetSaveDataCreator()->buildDigest(0);
    const std::uint64_t without = saveKeyWord();
    game->Lock();
    game->CreateSceneDataSheet();
    game->Unlock();
    SectionList list;
    game->GetSaveDataCreator()->walk(&list);
    const SectionList::Section* section = list.find("scenedatasheet");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->version, 1u);
    EXPECT_EQ(section->estimate, game->GetSceneDataSheetService()->sheet()->getSaveSizeEstimate());
    EXPECT_GE(section->estimate, vireo::scene::SceneDataSheet::kSaveFixedSize);
    game->GetSaveDataCreator()->buildDigest(0);
    EXPECT_NE(saveKeyWord(), without);
}

// Once a frame: the interval hooks of the actor interface, the data sheet and the GUI
// interface in that order, each with the frame's ticks; the data sheet's debug draw once.
TEST_F(AppGameDataSheetTest, TheFrameUpdateRunsOnceAFrameAfterTheActorsIntervalAndBeforeTheGuis) {
    if (elsewhere) return;
    Start(&readyAtOnce);
    // The initialiser thread can make the game ready before any frame has run (it often does
    // when the machine is loaded); waiting for it without frames makes that the case every time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!game->IsReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(game->IsReady());
    InstallServices();
    // The framework's first frame never draws; the counted frames come after it.
    Frames(1);
    std::vector<std::string> log;
    OrderService actorOrder("actor", &log), sheetOrder("sheet", &log), guiOrder("gui", &log);
    vireo::AppGameServices& s = game->Services();
    s.actor = &actorOrder;
    s.gui = &guiOrder;
    s.dataSheet = &sheetOrder;
    Frames(3);
    s.dataSheet = nullptr;
    s.actor = &actor;
    s.gui = &gui;
    std::vector<std::string> intervals;
    int draws = 0;
    for (const std::string& entry : log) {
        if (entry == "sheet.draw")
            ++draws;
        else if (entry.find(".draw") == std::string::npos)
            intervals.push_back(entry);
    }
    const std::vector<std::string> once = {"actor", "sheet", "gui"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(intervals, expected);
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(sheetOrder.lastTicks, actorOrder.lastTicks);
    EXPECT_GT(sheetOrder.lastTicks, 0);
}

// From the end of a map load to the map's deletion the resource manager's missing resources
// reach the sheet's ring; the debug draw reports those of 'B' resources and empties it.
TEST_F(AppGameDataSheetTest, AMissingResourceOfALoadedMapReachesTheRing) {
    if (elsewhere) return;
    StartWithDataSheet();
    // The initialiser can make the game ready before any frame, and the framework's first
    // frame never draws: it goes first, so the one frame below draws.
    Frames(1);
    vireo::loader::ResourceManager* resources = game->GetResourceManager();
    ASSERT_NE(resources, nullptr);
    vireo::scene::SceneDataSheet* sheet = game->GetSceneDataSheetService()->sheet();
    const std::uint32_t txb = 't' << 16 | 'x' << 8 | 'b';
    // Before a map: nothing is kept.
    resources->findResource(FixedName::fromText("Bwall_a"), txb, nullptr);
    EXPECT_EQ(sheet->resourceErrors.pendingCount(), 0);

    ASSERT_NE(vireo::scene::mapLoadHooks().registerResourceErrorEvents, nullptr);
    vireo::scene::mapLoadHooks().registerResourceErrorEvents();
    vireo::scene::mapLoadHooks().registerResourceErrorEvents();  // once however often
    EXPECT_TRUE(game->GetSceneDataSheetService()->isListeningForResourceErrors());
    resources->findResource(FixedName::fromText("Bwall_b"), txb, nullptr);
    EXPECT_EQ(sheet->resourceErrors.pendingCount(), 1);
    {
        plat::os::testing::DebugOutputCapture capture;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        game->Frame();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        EXPECT_EQ(sheet->resourceErrors.pendingCount(), 0);
        EXPECT_NE(capture.Text().find("リそースがないざます <種別 txb>"), std::string::npos) << capture.Text();
    }

    ASSERT_NE(vireo::scene::mapDeleteHooks().dropResourceErrorEvents, nullptr);
    vireo::scene::mapDeleteHooks().dropResourceErrorEvents();
    EXPECT_FALSE(game->GetSceneDataSheetService()->isListeningForResourceErrors());
    resources->findResource(FixedName::fromText("Bwall_c"), txb, nullptr);
    EXPECT_EQ(sheet->resourceErrors.pendingCount(), 0);
}

// An error told after the last debug draw does not stop the program when the sheet goes at
// shutdown: it is reported then.
TEST_F(AppGameDataSheetTest, AnErrorStillInTheRingAtShutdownIsReportedNotFatal) {
    if (elsewhere) return;
    StartWithDataSheet();
    vireo::scene::mapLoadHooks().registerResourceErrorEvents();
    game->GetResourceManager()->findResource(FixedName::fromText("Bgate_a"), 't' << 16 | 'x' << 8 | 'b', nullptr);
    ASSERT_EQ(game->GetSceneDataSheetService()->sheet()->resourceErrors.pendingCount(), 1);
    plat::os::testing::DebugOutputCapture capture;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    game->UnregisterTasks();
    initialized = false;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    EXPECT_EQ(vireo::scene::getCurrentDataSheet(), nullptr);
    EXPECT_NE(capture.Text().find("リそースがないざます <種別 txb>"), std::string::npos) << capture.Text();
}

namespace {
// The zone list's attribute sheets, written from the demo world's text by the sheet writer.
class DemoZoneAttributes : public vireo::zone::ZoneSheetLoader {
public:
    std::int32_t load(const ::FixedName& name, const vireo::ds::DatasheetSchema& schema) override {
        const std::string text = vireo::scene::test::readDemoSheetText(name.c_str());
        vireo::pack::KvqSheet sheet;
        std::string error;
        std::vector<std::uint8_t> bytes;
        if (text.empty() || !vireo::pack::parseKvqText(text, &sheet, &error) ||
            !vireo::pack::buildKvq(sheet, false, &bytes, &error))
            return -1;
        auto* package = new std::uint8_t[bytes.size()];
        std::memcpy(package, bytes.data(), bytes.size());
        return vireo::ds::DatasheetManager::instance()->addSheet(name, ::FixedName{}, package,
                                                                 std::uint32_t(bytes.size()), schema, false);
    }
    void unload(const ::FixedName& name) override { vireo::ds::DatasheetManager::instance()->removeSheet(name); }
};
}  // namespace

// The zone's start-up reads the flags of the database's current zone from its description
// slot: found for a zone of the list (no flag set), absent for another zone or without the
// zone interface.
TEST_F(AppGameDataSheetTest, TheZoneStateFindsTheCurrentZonesSlot) {
    if (elsewhere) return;
    Start(&readyAtOnce);
    vireo::scene::test::addDemoSheet("r_zonelist");
    vireo::db::DatabasePartyManager::createInstance();
    vireo::db::setCurrentZoneId(100);
    vireo::GameZoneStateServices services(game);
    std::uint32_t flags = 0xffffffffu;
    EXPECT_FALSE(services.currentZoneFlags(&flags)) << "no zone interface";
    DemoZoneAttributes attributes;
    vireo::zone::ZoneServices zoneServices;
    vireo::zone::ZoneInterface zones(&attributes, &services, &zoneServices);
    zones.buildZoneDescriptions();
    ASSERT_NE(zones.findSlotById(100), nullptr);
    vireo::testing::setAppGameZoneInterface(*game, &zones);
    struct Detach {
        AppGame* game;
        ~Detach() { vireo::testing::setAppGameZoneInterface(*game, nullptr); }
    } detach{game};
    struct Case {
        std::int32_t zone;
        bool found;
    };
    for (const Case& c : {Case{100, true}, Case{110, true}, Case{120, false}, Case{-1, false}}) {
        vireo::db::setCurrentZoneId(c.zone);
        flags = 0xffffffffu;
        EXPECT_EQ(services.currentZoneFlags(&flags), c.found) << c.zone;
        if (c.found) {
            EXPECT_EQ(flags, 0u) << c.zone;
        }
    }
    vireo::db::DatabasePartyManager::destroyInstance();
}

// The blocking main menu's game pause, asked from a thread other than the main one as a
// script's is: the deny counter rises once, the pause with flags 2 is set on the main thread
// and both are given back.
std::atomic<int> gMenuPauseGo{0};
std::atomic<int> gMenuPausedDuring{-1};
std::atomic<int> gMenuDenyDuring{-1};
std::atomic<int> gMenuMayWait{-1};
void menuPauseOffTheMainThread(AppGame* game) {
    while (gMenuPauseGo.load() == 0) game->WaitForInterval(1);
    const vireo::lang::java::natives::WindowMainMenuServices& s = vireo::resident::gameMainMenuServices();
    gMenuMayWait = s.mayWait() ? 1 : 0;
    s.requestGamePause(2);
    gMenuPausedDuring = game->IsPaused() ? 1 : 0;
    gMenuDenyDuring = game->GetMainStateMachine()->getDenyCounter();
    s.yieldTurns(1);
    s.releaseGamePause(1, 2);
    game->MarkReady();
}

TEST_F(AppGameTest, TheMainMenusPauseFromAScriptThreadGoesThroughTheMainThread) {
    if (elsewhere) return;
    Start(&menuPauseOffTheMainThread);
    InstallServices();
    vireo::main::MainStateMachine machine;
    vireo::testing::setAppGameMainStateMachine(*game, &machine);
    vireo::GameZoneStateServices state(game);
    vireo::zone::ZoneInterface zone(nullptr, &state, nullptr);
    vireo::testing::setAppGameZoneInterface(*game, &zone);
    struct Detach {
        AppGame* game;
        ~Detach() {
            vireo::testing::setAppGameZoneInterface(*game, nullptr);
            vireo::testing::setAppGameMainStateMachine(*game, nullptr);
        }
    } detach{game};
    const int denyBefore = machine.getDenyCounter();
    gMenuPauseGo = 1;
    ASSERT_TRUE(FramesUntil([&] { return game->IsReady(); }, 4000));
    gMenuPauseGo = 0;
    EXPECT_EQ(gMenuMayWait.load(), 1) << "a thread other than the main one may wait";
    EXPECT_EQ(gMenuPausedDuring.load(), 1);
    EXPECT_EQ(gMenuDenyDuring.load(), denyBefore + 1);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(machine.getDenyCounter(), denyBefore);
    EXPECT_EQ(cinema.pauses, 1);
    EXPECT_EQ(cinema.resumes, 1);
}

// Before the resident initialiser has made the loaders there is no loader 0: the menu's
// appearance reload gets no task id, so its wait ends at once.
TEST_F(AppGameTest, TheMainMenusAppearanceReloadWithoutLoadersAnswersNoTaskId) {
    if (elsewhere) return;
    Start();
    ASSERT_EQ(game->GetAsyncLoaderManager(), nullptr);
    EXPECT_EQ(vireo::resident::gameMainMenuServices().requestLoaderCommand8(0), 0u);
    EXPECT_FALSE(vireo::main::ScriptTaskIdServer::isValidId(0));
    // The thread the game's frames run on may not wait for them.
    EXPECT_FALSE(vireo::resident::gameMainMenuServices().mayWait());
}

// The script row itself on a thread other than the main one, with the game's services and
// no GUI to open a menu on: the game is paused and given back once, through the main thread,
// and the call returns.
std::atomic<vireo::lang::java::VmContext*> gMenuContext{nullptr};
void runMainMenuRowOffTheMainThread(AppGame* game) {
    while (gMenuPauseGo.load() == 0) game->WaitForInterval(1);
    namespace natives = vireo::lang::java::natives;
    const vireo::lang::java::NativeRow* rows = natives::windowTitleRows();
    for (std::size_t i = 0; i < natives::windowTitleRowCount(); ++i) {
        if (std::strcmp(rows[i].methodName, "runMainMenu") != 0) continue;
        vireo::lang::java::pushInt(gMenuContext.load(), 2);
        rows[i].function(gMenuContext.load());
    }
    game->MarkReady();
}

TEST_F(AppGameTest, TheMainMenuRowPausesTheGameOnceFromAScriptThread) {
    if (elsewhere) return;
    namespace java = vireo::lang::java;
    Start(&runMainMenuRowOffTheMainThread);
    InstallServices();
    vireo::main::MainStateMachine machine;
    vireo::testing::setAppGameMainStateMachine(*game, &machine);
    vireo::GameZoneStateServices state(game);
    vireo::zone::ZoneInterface zone(nullptr, &state, nullptr);
    vireo::testing::setAppGameZoneInterface(*game, &zone);
    java::natives::setWindowMainMenuServices(&vireo::resident::gameMainMenuServices());
    java::VmContext* context = java::JavaVm::acquireContext(java::kPoolNorm);
    ASSERT_NE(context, nullptr);
    gMenuContext = context;
    struct Detach {
        AppGame* game;
        java::VmContext* context;
        ~Detach() {
            java::natives::setWindowMainMenuServices(nullptr);
            java::JavaVm::releaseContext(context);
            vireo::testing::setAppGameZoneInterface(*game, nullptr);
            vireo::testing::setAppGameMainStateMachine(*game, nullptr);
        }
    } detach{game, context};
    const int denyBefore = machine.getDenyCounter();
    java::VmSlot* const stackBefore = context->stackTop;
    gMenuPauseGo = 1;
    ASSERT_TRUE(FramesUntil([&] { return game->IsReady(); }, 4000));
    gMenuPauseGo = 0;
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(machine.getDenyCounter(), denyBefore);
    EXPECT_EQ(cinema.pauses, 1);
    EXPECT_EQ(cinema.resumes, 1);
    EXPECT_EQ(context->stackTop, stackBefore) << "the page popped, nothing pushed";
}
