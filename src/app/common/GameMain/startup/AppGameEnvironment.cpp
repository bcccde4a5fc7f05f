// The last step of the game's start-up on "GameInitializer": the resident script classes.
#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/actor/ActorInterface.h>

#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/gui/product/title/CompanyLogo.h>
#include <app/common/lang/java/vm/ClassPack.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DelegateQueue.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {

constexpr std::uint64_t fileId(std::uint32_t low, std::uint32_t high) { return std::uint64_t(high) << 32 | low; }

constexpr std::uint64_t kClassGroupIds[AppGame::kClassGroupCount] = {
    fileId(0x1000001, 64), fileId(0x1000002, 64), fileId(0x1000003, 64), fileId(0x1000004, 64),
    fileId(0x1000005, 64), fileId(0x1000006, 64), fileId(0x1000106, 64), fileId(0x1000107, 64),
    fileId(0x1000108, 64), fileId(0x1000109, 64), fileId(0x100010A, 64),
};
constexpr std::uint64_t kBattleResidentClassId = fileId(0x1000400, 64);
constexpr std::uint32_t kOptionContentInUse = 0x100000;
constexpr std::int32_t kResidentQuestFile = 3000;

// Triggers are fired on the main thread.
std::uintptr_t fireInitEnd(std::uintptr_t game, std::uintptr_t, std::uintptr_t) {
    if (main::MainStateMachine* machine = reinterpret_cast<AppGame*>(game)->GetMainStateMachine())
        machine->fireTrigger(main::TRIGGER_INIT_END);
    return 0;
}

}  // namespace

std::int32_t AppGame::LoadBattleResidentClassFiles() {
    auto** handles = reinterpret_cast<lang::java::LoadedClass**>(battleResidentHandles_);
    // The pack's classes load on the main thread through the main queue.
    const std::int32_t stored = lang::java::loadClassPack(kBattleResidentClassId, handles, kBattleResidentCapacity);
    if (stored <= 0) return -1;
    battleResidentCount_ = stored;
    if (stored >= kBattleResidentReportAt)
        reportDebugError(nullptr, __FILE__, __LINE__, 8, "バトルJavaハンドルの空きが枯渇まであと（%d/%d)", stored,
                         kBattleResidentCapacity);
    return 0;
}

void AppGame::ReleaseBattleResidentClassFiles() {
    auto** handles = reinterpret_cast<lang::java::LoadedClass**>(battleResidentHandles_);
    lang::java::unloadClassPack(handles, battleResidentCount_);
    for (void*& handle : battleResidentHandles_) handle = nullptr;
    battleResidentCount_ = 0;
}

void AppGame::RunResidentRequests() {
    // The content hooks have nothing to do here; the list is read again when content is in use.
    if (optionFlags_ & kOptionContentInUse) db::raiseDlcListRefresh();
    // Both data loaders were set up (onInitialize) when they were made. The field's resident
    // sheets (its two sheet packages, among them the NPCs' schedule and AI sheets, and the
    // size tables) come first: the scene data sheet looks the NPC sheets up by name when a
    // map loads. Then the field's two resident quest packs: the area talk pack, and file
    // 3000, the first number that is taken as a file number rather than a quest number.
    if (fieldLoader_) {
        fieldLoader_->loadFieldData();
        fieldLoader_->requestResident(loader::kAreaTalkPackNumber);
        fieldLoader_->requestResident(kResidentQuestFile);
    }
}

std::uint64_t AppGame::InitializeApplicationEnvironment() {
    auto leaving = [this] {
        const std::uint32_t f = flags_.load();
        return (f & (FLAG_SHUTDOWN_REQUEST | FLAG_SHUTDOWN)) || shutdownCounter_ < 0 ||
               (stateFlags_.load() & kStateGateClosed);
    };
    // A trophy core that never comes up must not hold start-up back.
    const std::uint32_t start = plat::os::milliseconds();
    while (!trophyCoreReady_.load() && !leaving() && plat::os::milliseconds() - start <= kTrophyWaitLimitMs)
        WaitForInterval(1);
    // The start-up scripts are the game itself: without one of them nothing runs. They load
    // while the boot logo shows: its own display time covers them, and the title need not
    // wait for them after it.
    std::uint64_t failed = 0;
    for (std::int32_t group = 0; group < kClassGroupCount && !failed; ++group) {
        if (!lang::java::loadClassGroup(kClassGroupIds[group])) {
            debugPrintf("AppGame::initializeApplicationEnvironment loadClassFile<%d> error\n", group);
            failed = kClassGroupIds[group];
        }
    }
    if (!failed && LoadBattleResidentClassFiles() < 0) {
        debugPrintf("AppGame::initializeApplicationEnvironment loadBattleResidentJavaClassFiles error\n");
        failed = kBattleResidentClassId;
    }
    // The boot logo is asked to finish and waited for, a failure above included; a shutdown
    // ends the wait. Without the area and language the logo never starts: there is nothing to
    // wait for.
    if (gui::CompanyLogo* logo = services_.companyLogo; logo && main::isRegionSettingsReady()) {
        logo->finish([](void* game) { static_cast<AppGame*>(game)->Lock(); },
                     [](void* game) { static_cast<AppGame*>(game)->Unlock(); },
                     [](void* game) {
                         auto* self = static_cast<AppGame*>(game);
                         const std::uint32_t f = self->flags_.load();
                         return (f & (FLAG_SHUTDOWN_REQUEST | FLAG_SHUTDOWN)) || self->shutdownCounter_ < 0 ||
                                (self->stateFlags_.load() & kStateGateClosed);
                     },
                     this);
    }
    if (failed) return failed;
    while (!IsReady() && !leaving()) WaitForInterval(1);
    RunResidentRequests();
    if (actorInterface_) actorInterface_->onResidentReady();
    db::requestDlcScan();
    // The main state machine's first trigger, then the resident script entry.
    if (mainStateMachine_) mainQueue_->postQueued(&fireInitEnd, nullptr, reinterpret_cast<std::uintptr_t>(this));
    residentScriptEnabled_.store(1);
    return 0;
}

}  // namespace vireo
