/*
 * Mounts numbered content packages by loading each one's file list, checking that its image exists
 * and registering both with the file controller. A fixed table of slots under one lock records the
 * mounted lists and which allocator made them; a slot is reserved before loading, then either
 * filled or given back. The folder scan runs as an async loader job and reaches the mount code
 * through the service callbacks installed here, while releaseDlcPackages empties the whole table.
 */
#include <app/common/GameMain/startup/DlcPackages.h>

#include <algorithm>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/startup/GameInitialConfiguration.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/main/RegionSettings.h>
#include <app/osdep/win/config/PcConfig.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <util/lib_gf/FormatString.h>

#include <cstdio>

namespace vireo {

namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

// A slot is free (number -1, list null), reserved (number set, list still null) or mounted (both
// set).
struct DlcSlot {
    void* list = nullptr;
    std::int32_t number = -1;
    bool voice = false;  // the list came from VoiceDlcAllocator
};

struct DlcTable {
    plat::os::CriticalSection lock;
    DlcSlot slots[kDlcSlotCount];
    std::int32_t voiceSlot = -1;
};

DlcTable& table() {
    static DlcTable t;
    return t;
}

void log(const char* text) { Varn::Kiva::Engine::EngineLog(text, 2); }

int formatDlcName(char* out, std::uint32_t capacity, const char* pattern, std::int32_t number, bool script,
                  const char* areaLetter) {
    // The arguments follow the order both patterns share. Number 35, script, area letter "a" gives
    // "dlc/0000020/filelist_p0000035scr_a.win32.bin" for the list.
    return formatString(out, capacity, pattern, dlcFolderOf(number), number, script ? "scr" : "img", areaLetter,
                        "win32", "bin");
}

io::IFileMemoryAllocator* allocatorFor(bool voice) {
    static VoiceDlcAllocator voiceAllocator;
    if (voice) return &voiceAllocator;
    return io::FileMemoryAllocatorDefault::instance();
}

// The voice flag must be the one the list was allocated with, because it picks the allocator that
// frees the memory.
void freeList(void* list, bool voice) {
    if (list) allocatorFor(voice)->release(list);
}

bool downloadContentEnabled() {
    const EnvironmentConfig* environment = getEnvironmentConfig();
    if (!environment) {
        log("[dlc] no environment settings: downloadable content stays off\n");
        return false;
    }
    return environment->isDownloadContentActive();
}

constexpr std::int32_t kDlcScanLoader = 4;

// The scan's function request; one scan runs at a time, so one job object serves them all.
class DlcScanJob final : public loader::AsyncLoadJob {
public:
    void run() override {
        if (scan) scan->run();
    }
    db::GetDlcList* scan = nullptr;
    io::DirectoryEntry entries[db::kDlcListMax];  // written on the loader thread only
};
DlcScanJob gDlcScanJob;

std::int32_t listDlcFolder(const char* path, std::int32_t mode, char (*names)[db::kDlcFolderNameSize],
                           std::int32_t max) {
    const std::int32_t method = mode == 2 ? io::kMethodImage : io::kMethodFileSystem;
    std::int32_t count = io::FileController::listDirectory(path, gDlcScanJob.entries, std::min(max, db::kDlcListMax),
                                                           method);
    // A negative result counts as an empty folder, and the upper bound keeps the loop inside both
    // the shared entries and the caller's names.
    count = std::clamp(count, 0, std::min(max, db::kDlcListMax));
    for (std::int32_t i = 0; i < count; ++i)
        formatString(names[i], db::kDlcFolderNameSize, "%s", gDlcScanJob.entries[i].name);
    return count;
}

}  // namespace

void installDlcScanServices() {
    db::DlcScanServices services;
    services.applicationReady = [] {
        AppGame* game = getAppGame();
        return game != nullptr && game->IsReady();
    };
    services.post = [](db::GetDlcList* scan) -> std::uint32_t {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        if (loaders == nullptr) return 0;
        // Set before the request, because the loader thread may start the job at once and reads
        // this pointer.
        gDlcScanJob.scan = scan;
        return loaders->loader(kDlcScanLoader)->requestJob(&gDlcScanJob);
    };
    services.taskKnown = &main::ScriptTaskIdServer::isValidId;
    // Missing settings read as "not disabled" here, yet a mount still returns Disabled then, since
    // downloadContentEnabled treats missing settings as off.
    services.contentDisabled = [] {
        const EnvironmentConfig* environment = getEnvironmentConfig();
        return environment != nullptr && !environment->isDownloadContentEnabled();
    };
    services.packedImages = [] {
        AppGame* game = getAppGame();
        return game != nullptr && game->IsArchiveOnly();
    };
    services.mountAllowed = [] { return true; };
    services.listFolder = &listDlcFolder;
    // The mount's result is dropped, so this call does not tell the scan whether the package was
    // mounted.
    services.mount = [](std::int32_t packageId, bool script) { mountDlcPackage(packageId, script); };
    db::setDlcScanServices(services);
    // The store layer here knows no content of its own: what is installed is what the scan
    // of the content folder found.
    db::setContentQuery(&db::isDlcAvailable);
}

// Gives the number used in the folder name: 35 lies in folder 20, 45 in folder 19, and 25 keeps
// its own.
std::int32_t dlcFolderOf(std::int32_t number) {
    if (number >= 30 && number <= 39) return 20;
    if (number > 39) return 19;
    return number;
}

int formatDlcFileListName(char* out, std::uint32_t capacity, std::int32_t number, bool script, const char* areaLetter) {
    return formatDlcName(out, capacity, "dlc/%07d/filelist_p%07d%s_%s.%s.%s", number, script, areaLetter);
}

int formatDlcImageName(char* out, std::uint32_t capacity, std::int32_t number, bool script, const char* areaLetter) {
    return formatDlcName(out, capacity, "dlc/%07d/vireo_p%07d%s_%s.%s.%s", number, script, areaLetter);
}

void* VoiceDlcAllocator::allocate(std::size_t size) { return getVfxSpace()->Allocate(size, Mem::AllocTag{}); }

void VoiceDlcAllocator::release(void* pointer) {
    if (pointer) Mem::FreeBlock(pointer);
}

DlcMount mountDlcPackage(std::int32_t number, bool script) {
    return mountDlcPackageForArea(number, script, main::getAreaLetter(false));
}

DlcMount mountDlcPackageForArea(std::int32_t number, bool script, const char* areaLetter) {
    if (!downloadContentEnabled()) return DlcMount::Disabled;
    if (number < 0) {
        char line[96];
        std::snprintf(line, sizeof line, "[dlc] package number %d refused\n", number);
        log(line);
        return DlcMount::Refused;
    }

    DlcTable& t = table();
    std::int32_t slot = -1;
    {
        // Finding and reserving happen under one lock, so two mounts cannot pick the same slot;
        // the lock is dropped before the slow file work. The search runs downward, so the highest
        // free index is taken first.
        plat::os::ScopedCriticalSection guard(t.lock);
        for (std::int32_t i = kDlcSlotCount - 1; i >= 0 && slot < 0; --i) {
            if (t.slots[i].number < 0) slot = i;
        }
        if (slot < 0) plat::os::fatal("[dlc] all %d package slots are taken (package %d)", kDlcSlotCount, number);
        t.slots[slot].number = number;  // reserved while the list loads
    }
    // Every failure after the reservation has to leave through here, or the slot would stay taken.
    // It takes the lock itself.
    const auto giveBack = [&](DlcMount result) {
        plat::os::ScopedCriticalSection guard(t.lock);
        t.slots[slot] = DlcSlot{};
        return result;
    };

    char listName[128];
    char imageName[128];
    if (formatDlcFileListName(listName, sizeof listName, number, script, areaLetter) < 0 ||
        formatDlcImageName(imageName, sizeof imageName, number, script, areaLetter) < 0)
        return giveBack(DlcMount::Refused);

    const bool voice = isVoiceDlcNumber(number);
    std::int32_t listSize = 0;
    void* list = io::FileController::loadByNameWithAllocator(listName, allocatorFor(voice), &listSize, nullptr, 0,
                                                             io::kMethodFileSystem);
    if (!list) return giveBack(DlcMount::NoList);

    // The list is already in memory, so each failure from here on frees it before the slot is
    // given back.
    if (!io::FileController::existsByName(imageName, io::kMethodFileSystem)) {
        freeList(list, voice);
        return giveBack(DlcMount::NoImage);
    }
    // Package 0 needs its list and image to exist, but neither is registered and no slot stays
    // occupied; it only marks the base content as mounted.
    if (number == 0) {
        freeList(list, voice);
        db::markBaseContentMounted();
        return giveBack(DlcMount::EmptyPackage);
    }
    // The group depends on the number alone: 18 goes to the image group, 19 to the voice group.
    const std::int32_t group = number < 19 ? kDlcImageGroup : kDlcVoiceGroup;
    const std::int32_t added = io::FileController::instance()->addFileList(group, list, std::uint32_t(listSize),
                                                                            imageName, 0, 0, 0);
    if (added == io::kAddListRefused) {
        // Not registered: keeping it would leave a slot with a list nobody reads.
        freeList(list, voice);
        return giveBack(DlcMount::Refused);
    }
    // From here the slot owns the list until releaseDlcPackages frees it. A later voice package
    // overwrites voiceSlot, so the latest one counts.
    plat::os::ScopedCriticalSection guard(t.lock);
    t.slots[slot].list = list;
    t.slots[slot].voice = voice;
    if (voice) t.voiceSlot = slot;
    return DlcMount::Mounted;
}

std::int32_t mountedDlcCount() {
    DlcTable& t = table();
    plat::os::ScopedCriticalSection guard(t.lock);
    std::int32_t count = 0;
    // Testing the list and not the number leaves out slots that are only reserved by a mount still
    // loading.
    for (const DlcSlot& s : t.slots) count += s.list ? 1 : 0;
    return count;
}

std::int32_t getVoiceDlcSlot() {
    DlcTable& t = table();
    plat::os::ScopedCriticalSection guard(t.lock);
    // Is -1 until a voice package is mounted, and again after releaseDlcPackages.
    return t.voiceSlot;
}

void releaseDlcPackages() {
    DlcTable& t = table();
    plat::os::ScopedCriticalSection guard(t.lock);
    io::FileController* controller = io::FileController::instance();
    for (DlcSlot& s : t.slots) {
        if (s.list) {
            // The controller has to drop the list before its memory is freed, or it would go on
            // holding a dangling pointer.
            if (controller) controller->removeFileList(s.list);
            freeList(s.list, s.voice);
        }
        s = DlcSlot{};
    }
    t.voiceSlot = -1;
}

}  // namespace vireo
