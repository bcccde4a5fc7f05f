#include <app/common/GameMain/startup/WinMain.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Common/Thread.h>
#include <Kiva/Engine/Common/Timer/TimerCallback.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/FrameworkWindow.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Solution/StoreClient.h>
#include <plat/audio/Audio.h>
#include <plat/fs/Folder.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/PresentHook.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <plat/window/Display.h>
#include <plat/window/Menu.h>
#include <plat/window/Window.h>

#include <app/common/GameMain/startup/GameInitialConfiguration.h>
#include <app/common/GameMain/startup/RunOptions.h>
#include <app/common/io/DebugOptionFile.h>
#include <app/common/io/ExeConfig.h>
#include <util/lib_gf/Config.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo {

const char kProductGuid[] = "6f1c2a9e-4b3d-4e57-9a80-3c5d7e1f2b64";
const char kBuildTag[] = "Kiva:1049/tarka:1049M";

namespace {

namespace Fw = Varn::Kiva::Engine::Fw::Framework;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace pw = plat::window;

std::string GuardName(const char* productGuid, const char* suffix) { return std::string(productGuid) + suffix; }

unsigned char* gBlock = nullptr;
std::size_t gBlockSize = 0;

void Report(const char* reason) { std::fprintf(stderr, "hollinfall: %s\n", reason); }

// Whatever the device presents, the window on the display shows.
void ShowPresentedFrame(std::int64_t window, const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                        void*) {
    pw::showFrame(window, pixels, width, height);
}

// The Vulkan device presents to the window's own surface where the display makes one.
std::uint64_t MakeWindowSurface(std::int64_t window, void* instance, std::string* why, void*) {
    return pw::createVulkanSurface(window, instance, why);
}

}  // namespace

InstanceGuard::InstanceGuard(const char* productGuid, std::uint32_t rebootWaitLimitMs) {
    const std::string reboot = GuardName(productGuid, ":Reboot");
    // A restarting instance holds the reboot guard until it has gone. The guard is per user,
    // so only our own processes can hold it; still, wait a bounded time only.
    std::uint32_t waited = 0;
    for (;;) {
        plat::os::NamedGuard probe;
        const plat::os::NamedGuard::Result result = probe.Create(reboot.c_str());
        if (result != plat::os::NamedGuard::Result::AlreadyExisted) break;  // made (and let go) or failed
        if (waited >= rebootWaitLimitMs) {
            reason = "a restarting instance did not end in time; not starting a second instance";
            return;
        }
        plat::os::sleepMilliseconds(kRebootWaitStepMs);
        waited += kRebootWaitStepMs;
    }
    switch (entrance_.Create(GuardName(productGuid, ":Entrance").c_str())) {
        case plat::os::NamedGuard::Result::Created:
            outcome = Outcome::Run;
            return;
        case plat::os::NamedGuard::Result::AlreadyExisted:
            outcome = Outcome::SecondInstance;
            return;
        case plat::os::NamedGuard::Result::Failed:
            reason = "cannot create the single-instance guard";
            return;
    }
}

bool CreateRebootGuard(const char* productGuid) {
    // Held until the process ends; the kernel lets it go with the process.
    static plat::os::NamedGuard guard;
    const plat::os::NamedGuard::Result result = guard.Create(GuardName(productGuid, ":Reboot").c_str());
    return result != plat::os::NamedGuard::Result::Failed;
}

void CarveMemoryRegions(unsigned char* base, const std::size_t sizes[], MemoryRegion regions[], int count) {
    unsigned char* next = base;
    for (int i = 0; i < count; ++i) {
        regions[i].size = sizes[i];
        regions[i].base = sizes[i] ? next : nullptr;
        next += sizes[i];
    }
}

bool ReserveMemoryRegions(const InitialConfiguration& configuration) {
    std::size_t sizes[InitialConfiguration::kRegionCount];
    std::size_t total = 0;
    for (int i = 0; i < InitialConfiguration::kRegionCount; ++i) total += sizes[i] = configuration.RegionSize(i);
    gBlock = static_cast<unsigned char*>(plat::os::reserveAndCommit(total));
    if (!gBlock) return false;
    gBlockSize = total;
    MemoryRegion regions[InitialConfiguration::kRegionCount];
    CarveMemoryRegions(gBlock, sizes, regions, InitialConfiguration::kRegionCount);
    Mem::SetDefaultSpaceRegion(regions[InitialConfiguration::kDefaultRegion].size, regions[InitialConfiguration::kDefaultRegion].base);
    Mem::SetDebugSpaceRegion(regions[InitialConfiguration::kDebugRegion].size, regions[InitialConfiguration::kDebugRegion].base);
    Mem::SetManagedSpaceRegion(regions[InitialConfiguration::kManagedRegion].size, regions[InitialConfiguration::kManagedRegion].base);
    Mem::SetSoundSpaceRegion(regions[InitialConfiguration::kSoundRegion].size, regions[InitialConfiguration::kSoundRegion].base);
    Mem::SetFileBufferRegion(regions[InitialConfiguration::kFileBufferRegion].size, regions[InitialConfiguration::kFileBufferRegion].base);
    Mem::SetVolatileSpaceRegion(regions[InitialConfiguration::kVolatileRegion].size, regions[InitialConfiguration::kVolatileRegion].base);
    return true;
}

void ReleaseMemoryRegions() {
    if (!gBlock) return;
    plat::os::releaseReserved(gBlock, gBlockSize);
    gBlock = nullptr;
    gBlockSize = 0;
}

namespace {

// The game's id at the store; the store's statistics callbacks carry it.
constexpr std::uint32_t kStoreAppId = 1049;

Varn::Kiva::Engine::Solution::SolutionHolder* gSolutionHolder = nullptr;

}  // namespace

bool StartStoreLayer() {
    if (!gSolutionHolder) gSolutionHolder = new Varn::Kiva::Engine::Solution::SolutionHolder();
    return gSolutionHolder && gSolutionHolder->getClient()->start(kStoreAppId);
}

void ShutdownStoreLayer() {
    if (!gSolutionHolder) return;
    gSolutionHolder->getClient()->shutdown();
    delete gSolutionHolder;
    gSolutionHolder = nullptr;
}

// On the heartbeat thread; the client is started before the heartbeat and never shut down
// while it runs (the process ends first).
void PumpStoreCallbacks(void*) {
    if (gSolutionHolder) gSolutionHolder->getClient()->pumpCallbacks();
}

bool StartHeartBeat() {
    static Varn::Kiva::Engine::Common::Timer::TimerCallback heartBeat;
    Varn::Kiva::Engine::Common::ThreadParameters parameters;
    parameters.name = "Varn.Kiva.Engine.Fw.Framework.HeartBeat";
    parameters.stackSize = 0x10000;
    parameters.priority = plat::os::kPriorityNormal;
    parameters.idealProcessor = -1;
    return heartBeat.StartTick(33, &PumpStoreCallbacks, nullptr, parameters);
}

// Compiled pipelines are kept in the user's data folder beside the saves, so that a later start
// does not compile them again while the logos show. Without a user folder there is no file.
static void UsePipelineCacheFile() {
    char user[512];
    if (!plat::fs::userFolder(plat::fs::UserFolder::ApplicationData, user, sizeof user) &&
        !plat::fs::userFolder(plat::fs::UserFolder::Documents, user, sizeof user)) {
        plat::gpu::setPipelineCacheFile(nullptr);
        return;
    }
    const std::string folder = std::string(user) + "/Brisklane/Hollinfall";
    plat::gpu::setPipelineCacheFile(plat::fs::createFolders(folder.c_str()) ? (folder + "/PipelineCache.bin").c_str()
                                                                           : nullptr);
}

bool ApplyGraphicsOptions(int argumentCount, char** arguments, const char* setting, std::string* error) {
    plat::gpu::Backend backend = plat::gpu::Backend::Automatic;
    if (setting && *setting && !plat::gpu::parseBackend(setting, &backend))
        return *error = std::string("VIREO_GPU names no graphics backend: ") + setting, false;
    const char* frames = nullptr;
    long every = 1;
    bool everyGiven = false;
    for (int i = 1; i < argumentCount; ++i) {
        const char* value = nullptr;
        const char* name = MatchValuedOption(argumentCount, arguments, &i, &value);
        if (!name) continue;
        const std::string n = name;
        if (!value) return *error = n + " needs a value", false;
        if (n == "--gpu" && !plat::gpu::parseBackend(value, &backend))
            return *error = std::string("--gpu takes stand-in, vulkan or automatic, not ") + value, false;
        if (n == "--frames") frames = value;
        if (n == "--every") {
            char* end = nullptr;
            every = std::strtol(value, &end, 10);
            if (!*value || *end || every < 1 || every > 1000000)
                return *error = std::string("--every takes a whole number of frames, not ") + value, false;
            everyGiven = true;
        }
    }
    if (everyGiven && !frames) return *error = "--every needs --frames", false;
    if (frames && (!*frames || !plat::fs::createFolders(frames)))
        return *error = std::string("cannot make the frames folder ") + frames, false;
    plat::gpu::setBackend(backend);
    plat::gpu::setFrameCapture(frames, std::uint32_t(every));
    return true;
}

bool ApplySoundOptions(int argumentCount, char** arguments, std::string* error) {
    const char* file = nullptr;
    for (int i = 1; i < argumentCount; ++i) {
        const char* value = nullptr;
        const char* name = MatchValuedOption(argumentCount, arguments, &i, &value);
        if (!name || std::strcmp(name, "--sound") != 0) continue;
        if (!value || !*value) return *error = "--sound needs a file", false;
        file = value;
    }
    if (!file) return true;
    // Made here, so that a file the engine could not open is said before the run starts.
    std::FILE* probe = std::fopen(file, "wb");
    if (!probe) return *error = std::string("cannot write the sound file ") + file, false;
    std::fclose(probe);
    plat::audio::setOutput(plat::audio::Output::WavFile, file);
    return true;
}

static bool AddDebugOptionFile(Gf::ConfigElement* section) {
    char folder[512];
    if (!plat::fs::userFolder(plat::fs::UserFolder::ApplicationData, folder, sizeof folder) &&
        !plat::fs::userFolder(plat::fs::UserFolder::Documents, folder, sizeof folder))
        return false;
    const std::string path = std::string(folder) + "/" + io::kDebugOptionFileName;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;  // none: the defaults
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= io::kDebugOptionFileLimit)
        text.append(buffer, n);
    std::fclose(file);
    std::vector<std::string> refused;
    const std::vector<io::DebugOptionLine> lines = io::parseDebugOptionFile(text.data(), text.size(), &refused);
    for (const std::string& reason : refused)
        reportDataProblem("[DebugOptions] %s, %s: it is skipped", io::kDebugOptionFileName, reason.c_str());
    bool any = false;
    for (const io::DebugOptionLine& line : lines) {
        if (section->findDetail(line.name.c_str())) continue;  // the command line's wins
        section->addDetail(new Gf::ConfigDetail(line.name.c_str(), line.value.c_str()));
        any = true;
    }
    return any;
}

bool ApplySettingOptions(int argumentCount, char** arguments, std::string* error) {
    // The tree outlives every reader: the settings are read until the program ends.
    static std::unique_ptr<Gf::ConfigRoot> tree;
    auto section = std::make_unique<Gf::ConfigElement>("tarka.exe");
    bool any = false;
    for (int i = 1; i < argumentCount; ++i) {
        const char* value = nullptr;
        const char* name = MatchValuedOption(argumentCount, arguments, &i, &value);
        if (!name || std::strcmp(name, "--setting") != 0) continue;
        const char* equals = value ? std::strchr(value, '=') : nullptr;
        if (!equals) return *error = std::string("--setting takes NAME=VALUE, not ") + (value ? value : ""), false;
        const std::string key(value, std::size_t(equals - value));
        if (key.empty() || key.size() > Gf::ConfigDetail::kMaxName)
            return *error = "--setting needs a name of 1 to 63 characters: " + key, false;
        section->addDetail(new Gf::ConfigDetail(key.c_str(), equals + 1));
        any = true;
    }
    // A development run's own debug options, under those of the command line.
    if (isDevelopmentRun()) any = AddDebugOptionFile(section.get()) || any;
    if (!any) return true;
    auto root = std::make_unique<Gf::ConfigRoot>();
    root->addElement(section.release());
    io::getExeConfig().attach(root.get());
    tree = std::move(root);
    return true;
}

int WinMain(int argumentCount, char** arguments, ApplicationFactory createApplication) {
    // An argument nobody reads is a mistake of the caller's: said before anything starts.
    if (const std::string unknown = UnknownArguments(argumentCount, arguments); !unknown.empty()) {
        Report(("unknown command-line arguments:" + unknown + " (hollinfall --help lists the options)").c_str());
        return 2;
    }
    // Before any thread or library starts: the window system's and sound server's libraries
    // find the private runtime folder the guards use (without it they complain on their own).
    // Without one no guard can be held: the line saying why is the only one.
    if (!plat::os::shareRuntimeFolder()) return 1;
    // SIGINT, SIGTERM and SIGHUP only set a flag until the window exists; then they close it.
    plat::os::installTerminationHandler(nullptr);

    // Lives until the process ends, holding the entrance guard.
    static InstanceGuard guard(kProductGuid);
    if (guard.outcome == InstanceGuard::Outcome::SecondInstance) {
        // By design: the running instance is brought to the front and this one ends.
        const pw::Window running = pw::findWindow(Fw::kFrameworkWindowClass);
        if (running) pw::setForegroundWindow(running);
        Report(running ? "another instance is running: brought it to the front, this one ends"
                       : "another instance is running (still starting): this one ends");
        return 0;
    }
    if (guard.outcome == InstanceGuard::Outcome::Failed) {
        Report(guard.reason);
        return 1;
    }

    std::string optionError;
    if (!ApplyGraphicsOptions(argumentCount, arguments, std::getenv("VIREO_GPU"), &optionError) ||
        !ApplySoundOptions(argumentCount, arguments, &optionError) ||
        !ApplySettingOptions(argumentCount, arguments, &optionError)) {
        Report(optionError.c_str());
        return 1;
    }
    UsePipelineCacheFile();

    Varn::Kiva::Engine::Common::TaskThreadCountSetting::Set(4);
    // The input-method editor, the multimedia timer period, the callback exception policy and
    // COM are matters of the Windows build with nothing to set here.

    static InitialConfiguration configuration(argumentCount, arguments);
    if (!configuration.SizesAddUp()) {
        Report("the memory region sizes do not add up to the configured total");
        return 1;
    }
    configuration.buildTag = kBuildTag;

    if (!ReserveMemoryRegions(configuration)) {
        Report("cannot reserve the memory regions");
        return 1;
    }
    Mem::InitializeSpaces();

    int exitCode = 0;
    if (!StartStoreLayer()) {
        const std::string reason =
            std::string("cannot start the store client: ") + Varn::Kiva::Engine::Solution::Steam::StoreClient::startFailure();
        Report(reason.c_str());
        exitCode = 1;
    } else {
        // A real window when a display exists; "--headless" keeps the headless one.
        bool headless = false;
        for (int i = 1; i < argumentCount && arguments; ++i)
            if (arguments[i] && std::strcmp(arguments[i], "--headless") == 0) headless = true;
        if (pw::openDisplay(headless)) {
            plat::gpu::setPresentHook(&ShowPresentedFrame, nullptr);
            plat::gpu::setSurfaceHook(&MakeWindowSurface, nullptr);
        }
        const pw::Window window = Fw::CreateFrameworkWindow();
        const pw::Menu menuBar = pw::createMenu();
        if (!window || !menuBar) {
            Report(!window ? "cannot create the main window" : "cannot create the menu bar");
            exitCode = 1;
        } else {
            configuration.window = reinterpret_cast<void*>(static_cast<std::intptr_t>(window));
            configuration.menuBar = reinterpret_cast<void*>(static_cast<std::intptr_t>(menuBar));

            std::string failure;
            Fw::Framework* application = createApplication ? createApplication(&failure) : nullptr;
            if (!application) {
                // One line: the factory's own reason when it gave one.
                Report(failure.empty() ? "cannot create the application object" : failure.c_str());
                exitCode = 1;
            } else if (!application->IsQuitRequested()) {
                application->SetWindowHost(Fw::GetPlatformWindowHost());
                pw::closeOnTermination(window);
                if (plat::os::terminationRequested()) pw::postMessage(window, pw::msg::kClose, 0, 0);
                application->Initialize();
                if (!StartHeartBeat()) Report("the heartbeat thread did not start; store callbacks will not run");
                const bool timerSet = pw::setTimer(window, 0, 1);
                Fw::RunMessageLoop(application);
                if (timerSet) pw::killTimer(window, 0);
                if (application->IsRestartRequested()) {
                    // The new instance waits on the reboot guard until this process has gone.
                    // Without the guard the new one would find this one still running and end.
                    char* restartArguments[] = {arguments && argumentCount > 0 ? arguments[0] : nullptr, nullptr};
                    if (!CreateRebootGuard(kProductGuid)) {
                        Report("cannot hold the restart guard; not restarting");
                    } else if (plat::os::startOwnExecutable(restartArguments) < 0) {
                        Report("cannot start the program again");
                    }
                    guard.Release();
                }
                // The device is not ended on the way out: its pipelines are kept now.
                plat::gpu::keepPipelineCache();
                plat::os::exitImmediately(0);
            }
            delete application;
            pw::closeOnTermination(0);
        }
        if (menuBar) pw::destroyMenu(menuBar);
        if (window) Fw::DestroyFrameworkWindow(window);
        plat::gpu::setPresentHook(nullptr, nullptr);
        plat::gpu::setSurfaceHook(nullptr, nullptr);
        pw::closeDisplay();
    }
    ShutdownStoreLayer();
    // The spaces and their regions stay to the end of the process: main returns, and the
    // static objects' destructors still free their blocks into them. The system reclaims the
    // regions with the process.
    return exitCode;
}

}  // namespace vireo
