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

void requestDlcScan();
bool isDlcScanRequested();
bool isDlcScanPending();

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
// Kind 1 "w_hyw_ea08", 8 "p_hy_ba00", 9 "w_hys_ea00"; the item's kind from "wea_", "cos_", "shi_".
FixedName getFallbackModelName(std::int32_t kind);
FixedName getFallbackModelNameFor(const FixedName& itemName);

// Raised and lowered around every save; a scan starts only while it is 0.
void beginSave();
void endSave();
std::int32_t getSaveBusyCount();

void markBaseContentMounted();
bool isBaseContentMounted();

namespace testing {
// Puts a finished scan's lists in place (ids and folder numbers, cut at 64) and rebuilds the
// unavailable items, as taking a scan's results does.
void setDlcScanResults(const std::int32_t* ids, std::int32_t idCount, const std::int32_t* folders,
                       std::int32_t folderCount);
// Back to the start-up state (lists empty, nothing mounted, no request; the counter too).
void resetDlcList();
}  // namespace testing

}  // namespace vireo::db
