// The downloadable-content list: which packages are present ("available", at most 64 ids),
// which folders the last scan found (at most 64), and the items whose package is missing (at
// most 128, sorted), so that menus hide them and characters fall back to a default model.
// Also the save-busy counter that holds a new scan back while a save runs, and whether
// package 0 has been mounted. Main thread, except the save-busy counter (any thread).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kSheetDlc = 47;
constexpr std::int32_t kDlcListMax = 64;
constexpr std::int32_t kDlcUnavailableMax = 128;

constexpr std::int32_t kDlcFolderNameSize = 256;

// The scan of the content folder, run as a function request on a loader thread. It writes
// only into itself; the main thread reads it after the loader task has ended.
class GetDlcList {
public:
    // Lists the folder, turns folder numbers into package ids and mounts new packages.
    std::int32_t run();

    char entries[kDlcListMax][kDlcFolderNameSize] = {};
    std::int32_t availableIds[kDlcListMax] = {};
    std::int32_t availableCount = 0;
    std::int32_t folderNumbers[kDlcListMax] = {};
    std::int32_t folderCount = 0;
};

// What the scan needs of the application and the loaders, handed in at start-up. Until then
// no scan starts (a request waits).
struct DlcScanServices {
    bool (*applicationReady)() = nullptr;  // null: ready
    // Posts the scan to a loader as a function request: its task id, 0 when not posted.
    std::uint32_t (*post)(GetDlcList* scan) = nullptr;
    bool (*taskKnown)(std::uint32_t taskId) = nullptr;
    // The environment settings exist and their "DownloadContent" is disabled.
    bool (*contentDisabled)() = nullptr;
    bool (*packedImages)() = nullptr;  // list "img/dlc/" in the packed images (mode 2)
    bool (*mountAllowed)() = nullptr;
    // The names of up to max entries of path (mode 0 plain files, 2 packed images).
    std::int32_t (*listFolder)(const char* path, std::int32_t mode, char (*names)[kDlcFolderNameSize],
                               std::int32_t max) = nullptr;
    void (*mount)(std::int32_t packageId, bool script) = nullptr;
};
void setDlcScanServices(const DlcScanServices& services);

// Any thread (the resident initialiser asks once its data is loaded); the main thread's
// updateDlcScan takes the request.
void requestDlcScan();
bool isDlcScanRequested();
bool isDlcScanPending();
// Whether a requested scan can be posted at all (the services are in place).
bool canDlcScanStart();
// Once per frame: takes a finished scan's results, then starts a requested scan when none
// runs and no save is busy.
void updateDlcScan();
// The leading decimal number of a folder name; -1 without a leading digit or when the
// number does not fit an int.
std::int32_t parseDlcFolderNumber(const char* name);

// Empties the unavailable items and lists every item of every non-bundle "r_dlc" row whose
// package is not available (the seven excluded names never), then prints the list.
void rebuildUnavailableItems();

bool isDlcAvailable(std::int32_t id);
bool isDlcFolderInstalled(std::int32_t number);
std::int32_t copyAvailableDlcIds(std::int32_t* out, std::int32_t max);
bool isDlcItemUnavailable(const FixedName& name);
// The text ids (which 0 name, 1 help) and items (0..7) of packages 0..18.
FixedName getDlcText(std::int32_t id, std::int32_t which);
FixedName getDlcItemName(std::int32_t id, std::int32_t k);
// The items a shop of record kind `kind` (low 3 bits of a record's first word) sells: every
// such "r_dlc" record in sheet order, its items 0..7 up to the first empty one; records with
// bit 27 of that word set are left out when skipMarked. At most max names; their count.
std::int32_t collectDlcShopItems(std::int32_t kind, bool skipMarked, FixedName* out, std::int32_t max);
// The "r_dlc" row name of package id (any number), empty when no row has it.
FixedName getDlcRowName(std::int32_t id);
// The name text id of the "r_dlc" row of that name; empty when the row is missing.
FixedName getDlcRowNameText(const FixedName& rowName);
// The help text id of the "r_dlc" row of that name; empty when the row is missing.
FixedName getDlcRowHelpText(const FixedName& rowName);
// Kind 1 "w_hyw_ea08", 8 "p_hy_ba00", 9 "w_hys_ea00"; the item's kind from "wea_", "cos_", "shi_".
FixedName getFallbackModelName(std::int32_t kind);
FixedName getFallbackModelNameFor(const FixedName& itemName);

// Raised and lowered around every save; a scan starts only while it is 0.
void beginSave();
void endSave();
std::int32_t getSaveBusyCount();

void markBaseContentMounted();
bool isBaseContentMounted();

// Raised once at start-up when downloadable content is in use, so that the list is read
// again: the next scan step takes it as a scan request (and lowers it).
void raiseDlcListRefresh();
bool isDlcListRefreshRaised();

namespace testing {
// Puts a finished scan's lists in place (ids and folder numbers, cut at 64) and rebuilds the
// unavailable items, as taking a scan's results does.
void setDlcScanResults(const std::int32_t* ids, std::int32_t idCount, const std::int32_t* folders,
                       std::int32_t folderCount);
// Back to the start-up state (lists empty, nothing mounted, no request, no refresh, no scan services;
// the counter too). A scan still in flight is dropped: its loader must have ended.
void resetDlcList();
}  // namespace testing

}  // namespace vireo::db
