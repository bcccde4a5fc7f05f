/*
 * Finds out which content packages are present and keeps the lists that answer questions about
 * them. A request sets a flag; updateDlcScan, called once per frame, posts a GetDlcList whose run
 * fills its own arrays on a loader thread, and a later call copies these into gList and rebuilds
 * the sorted unavailable list. While a scan is pending the folders in gList must not change,
 * because run compares the new folders with them to decide what to mount. Package facts come from
 * the resident sheet, searched row by row; the request flags and the save counter are atomics.
 */
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <cstring>

namespace vireo::db {
namespace {
using D = SheetReader<ds::schema::kDlcFields, kSheetDlc>;
// Fields that carry a number suffix are reached as the index of the first plus k, which needs them
// to stand next to each other in the schema.
#define DI(name) fieldIndex(ds::schema::kDlcFields, name)
constexpr std::uint32_t kBundle = 6;

// In each array only the first count entries mean anything. The folders are raw folder numbers,
// the available list holds package ids, and the two can differ. The pending scan is owned here
// until updateDlcScan deletes it.
struct DlcList {
    std::int32_t available[kDlcListMax];
    std::int32_t availableCount = 0;
    std::int32_t folders[kDlcListMax];
    std::int32_t folderCount = 0;
    FixedName unavailable[kDlcUnavailableMax];
    std::int32_t unavailableCount = 0;
    GetDlcList* pendingScan = nullptr;
    std::uint32_t pendingTask = 0;
};
DlcList gList;
// The list's refresh flag, raised on "GameInitializer".
std::atomic<bool> gListRefresh{false};
DlcScanServices gServices;
// Set by the resident initialiser's thread (its data is loaded by then), read and cleared by
// the main thread's frame.
std::atomic<bool> gRescanRequested{false};
std::atomic<std::int32_t> gSaveBusy{0};
// Set by the application's mount of package 0, which runs on the scanning loader thread.
std::atomic<bool> gBaseContentMounted{false};

// Insertion, removal and binary search of the unavailable list all use this order; a search in
// another order would miss entries.
bool less(const FixedName& a, const FixedName& b) {
    // Four big-endian words, first word first: the byte order.
    return std::memcmp(a.chars, b.chars, FixedName::kSize) < 0;
}

bool excluded(const FixedName& name) {
    static const char* const kNames[] = {"e605", "e606", "e607", "e608", "e609", "e610", "e611"};
    for (const char* n : kNames)
        if (name == FixedName::fromText(n)) return true;
    return false;
}

// An excluded item is answered as empty, so callers that pass over empty names pass over it too.
FixedName itemOf(const std::uint8_t* row, std::int32_t k) {
    const FixedName name = D::listName(row, DI("s8TargetItemId0") + std::size_t(k));
    return excluded(name) ? FixedName{} : name;
}

// Without the sheet f is not called at all, and rows that checkedRow refuses are left out.
template <typename F>
void forEachRow(F&& f) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDlc);
    if (sheet == nullptr) return;
    for (std::int32_t i = 0; i < sheet->body().getRowCount(); ++i)
        if (const std::uint8_t* row = checkedRow(kSheetDlc, sheet, sheet->body().getRowData(i))) f(row);
}

const std::uint8_t* rowOf(std::int32_t id) {
    const std::uint8_t* found = nullptr;
    forEachRow([&](const std::uint8_t* row) {
        if (found == nullptr && std::int32_t(D::u(row, DI("u24PackageIndex"))) == id) found = row;
    });
    return found;
}

bool contains(const std::int32_t* list, std::int32_t count, std::int32_t value) {
    return std::find(list, list + count, value) != list + count;
}

void addOnce(std::int32_t* list, std::int32_t& count, std::int32_t value) {
    if (count < kDlcListMax && !contains(list, count, value)) list[count++] = value;
}

void mountPackage(std::int32_t id, bool script) {
    if (gServices.mount != nullptr) gServices.mount(id, script);
}

void takeScanResults(GetDlcList* scan) {
    gList.availableCount = std::clamp(scan->availableCount, 0, kDlcListMax);
    std::copy(scan->availableIds, scan->availableIds + gList.availableCount, gList.available);
    gList.folderCount = std::clamp(scan->folderCount, 0, kDlcListMax);
    std::copy(scan->folderNumbers, scan->folderNumbers + gList.folderCount, gList.folders);
    // Comes last, because the rebuild asks isDlcAvailable, which reads the list copied above.
    rebuildUnavailableItems();
}
}  // namespace

std::int32_t parseDlcFolderNumber(const char* name) {
    if (name == nullptr || *name < '0' || *name > '9') return -1;
    std::int64_t n = 0;
    // The limit is tested after each digit, so the 64-bit sum cannot overflow however long the
    // name is. 12abc gives 12, 007 gives 7, and 2147483648 gives -1.
    for (const char* c = name; *c >= '0' && *c <= '9'; ++c) {
        n = n * 10 + (*c - '0');
        if (n > INT32_MAX) return -1;  // a number no package can have
    }
    return std::int32_t(n);
}

std::int32_t GetDlcList::run() {
    availableCount = 0;
    folderCount = 0;
    // Both counts are already 0 here, so with content disabled the main thread takes over empty
    // lists and no package counts as available.
    if (gServices.contentDisabled != nullptr && gServices.contentDisabled()) return 0;
    std::int32_t listed = 0;
    if (gServices.listFolder != nullptr) {
        const bool packed = gServices.packedImages != nullptr && gServices.packedImages();
        listed = gServices.listFolder(packed ? "img/dlc/" : "dlc/", packed ? 2 : 0, entries, kDlcListMax);
    }
    listed = std::clamp(listed, 0, kDlcListMax);
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDlc);
    for (std::int32_t e = 0; e < listed; ++e) {
        // Ends the name inside its buffer even if the listing filled all 256 bytes; the parser
        // reads up to a non-digit.
        entries[e][kDlcFolderNameSize - 1] = 0;
        const std::int32_t n = parseDlcFolderNumber(entries[e]);
        if (n < 0) continue;
        // Noted before the row is looked up, so a folder without a row still counts as installed.
        if (folderCount < kDlcListMax) folderNumbers[folderCount++] = n;
        const std::uint8_t* row = rowOf(n);
        if (row == nullptr) continue;
        if (D::u(row, DI("u3Type")) == kBundle) {
            for (std::size_t m = 0; m < 64; ++m) {
                // A bundle adds its children and not its own number. The child names end at the
                // first empty field, and a child without a row is passed over.
                const FixedName member = D::listName(row, DI("s8ChildPackage0") + m);
                if (member.isEmpty()) break;
                const std::uint8_t* memberRow =
                    sheet != nullptr ? checkedRow(kSheetDlc, sheet, sheet->body().findRow(member)) : nullptr;
                if (memberRow != nullptr)
                    addOnce(availableIds, availableCount, std::int32_t(D::u(memberRow, DI("u24PackageIndex"))));
            }
        } else {
            // The row was looked up under the full number; only the id that is listed is reduced.
            // Folder 18005 lists package 5, the same as folder 5, and addOnce keeps one entry.
            addOnce(availableIds, availableCount, n >= 18000 ? n - 18000 : n);
        }
    }
    // When mounting is not allowed the lists above stay filled and are still taken over; only the
    // mounts are left out.
    if (gServices.mountAllowed == nullptr || !gServices.mountAllowed()) return 0;
    // The previous scan's folders stay put: the main thread takes results only after this ends.
    forEachRow([&](const std::uint8_t* row) {
        const std::int32_t id = std::int32_t(D::u(row, DI("u24PackageIndex")));
        if (id == 0 && isBaseContentMounted()) return;
        // isDlcFolderInstalled reads the previous scan's folders, so a package is mounted here
        // only when its folder is new. With 1 and 2 known before and 1, 2 and 5 found now, 5 alone
        // is mounted, given a row for it.
        if (!contains(folderNumbers, folderCount, id) || isDlcFolderInstalled(id)) return;
        mountPackage(id, false);
        const std::int32_t* extra = nullptr;
        static const std::int32_t kVoice19[] = {40, 41, 42};
        static const std::int32_t kVoice20[] = {30, 31, 32};
        if (id == 19) extra = kVoice19;
        if (id == 20) extra = kVoice20;
        if (extra != nullptr)
            for (std::int32_t k = 0; k < 3; ++k) mountPackage(extra[k], false);
        if (D::u(row, DI("u3Type")) == 3) mountPackage(id, true);
    });
    return 0;
}

void setDlcScanServices(const DlcScanServices& services) {
    gServices = services;
}

void updateDlcScan() {
    if (gServices.applicationReady != nullptr && !gServices.applicationReady()) return;
    if (gList.pendingScan != nullptr) {
        // The scan belongs to the loader as long as its task is known; reading or deleting it
        // earlier would race with run. Without the service the task counts as ended.
        if (gServices.taskKnown != nullptr && gServices.taskKnown(gList.pendingTask)) return;
        GetDlcList* scan = gList.pendingScan;
        gList.pendingScan = nullptr;
        gList.pendingTask = 0;
        takeScanResults(scan);
        delete scan;
    }
    // The start-up's raised refresh is a scan request the frame takes once.
    if (gListRefresh.exchange(false)) gRescanRequested.store(true);
    // The flag is left set when a save is busy or nothing can post, so the request is tried again
    // on a later frame.
    if (!gRescanRequested.load() || gSaveBusy.load() != 0 || gServices.post == nullptr) return;
    auto* scan = new (std::nothrow) GetDlcList();
    if (scan == nullptr) return;  // the request stays for the next frame
    // A request that arrives from here on is answered by the scan posted below.
    gRescanRequested.store(false);
    const std::uint32_t task = gServices.post(scan);
    if (task == 0) {
        // Not queued: nothing will run it, so ask again next frame.
        delete scan;
        gRescanRequested.store(true);
        return;
    }
    gList.pendingScan = scan;
    gList.pendingTask = task;
}

void requestDlcScan() {
    gRescanRequested.store(true);
}

bool isDlcScanRequested() {
    return gRescanRequested.load();
}

bool canDlcScanStart() { return gServices.post != nullptr; }

bool isDlcScanPending() {
    return gList.pendingScan != nullptr;
}

// Works in two passes. The first puts each item once into sorted order, available or not; the
// second takes out the items of available packages. An item listed by packages 3 and 5 with only 5
// present is thus removed, which a single pass could get wrong depending on row order.
void rebuildUnavailableItems() {
    FixedName* names = gList.unavailable;
    std::int32_t& count = gList.unavailableCount;
    count = 0;
    forEachRow([&](const std::uint8_t* row) {
        if (D::u(row, DI("u3Type")) == kBundle) return;
        // The bound on count keeps the shift by one below inside the 128 entries; further items
        // are not recorded and so do not count as unavailable.
        for (std::int32_t k = 0; k < 8 && count < kDlcUnavailableMax; ++k) {
            const FixedName name = itemOf(row, k);
            if (name.isEmpty()) continue;
            FixedName* at = std::lower_bound(names, names + count, name, less);
            if (at != names + count && *at == name) continue;
            std::move_backward(at, names + count, names + count + 1);
            *at = name;
            ++count;
        }
    });
    forEachRow([&](const std::uint8_t* row) {
        if (D::u(row, DI("u3Type")) == kBundle || !isDlcAvailable(std::int32_t(D::u(row, DI("u24PackageIndex")))))
            return;
        for (std::int32_t k = 0; k < 8; ++k) {
            const FixedName name = itemOf(row, k);
            FixedName* at = std::lower_bound(names, names + count, name, less);
            if (name.isEmpty() || at == names + count || *at != name) continue;
            // Closing the gap keeps the order, which the next lower_bound and isDlcItemUnavailable
            // need.
            std::move(at + 1, names + count, at);
            --count;
        }
    });
    debugPrintf("[DLC]----begin unavailable DLC----\n");
    // A name may fill its 16 bytes with no terminating zero, so the print is limited to 16.
    for (std::int32_t i = 0; i < count; ++i) debugPrintf("[DLC]%.16s\n", names[i].chars);
    debugPrintf("[DLC]----end unavailable DLC----\n");
}

bool isDlcAvailable(std::int32_t id) {
    return contains(gList.available, gList.availableCount, id);
}

bool isDlcFolderInstalled(std::int32_t number) {
    return contains(gList.folders, gList.folderCount, number);
}

std::int32_t copyAvailableDlcIds(std::int32_t* out, std::int32_t max) {
    const std::int32_t n = std::max(0, std::min(gList.availableCount, max));
    if (out != nullptr) std::copy(gList.available, gList.available + n, out);
    return out != nullptr ? n : 0;
}

bool isDlcItemUnavailable(const FixedName& name) {
    if (name.isEmpty()) return false;
    return std::binary_search(gList.unavailable, gList.unavailable + gList.unavailableCount, name, less);
}

FixedName getDlcText(std::int32_t id, std::int32_t which) {
    if (id < 0 || id > 18 || which < 0 || which > 1) return FixedName{};
    const std::uint8_t* row = rowOf(id);
    return row != nullptr ? D::listName(row, which == 0 ? DI("s8NameStrResId") : DI("s8HelpStrResId")) : FixedName{};
}

FixedName getDlcRowName(std::int32_t id) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDlc);
    const std::uint8_t* row = rowOf(id);
    FixedName name{};
    if (sheet == nullptr || row == nullptr || sheet->body().findRowNameByData(&name, row) != 0) return FixedName{};
    return name;
}

FixedName getDlcRowNameText(const FixedName& rowName) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDlc);
    if (sheet == nullptr || rowName.isEmpty()) return FixedName{};
    const std::uint8_t* row = checkedRow(kSheetDlc, sheet, sheet->body().findRow(rowName));
    return row != nullptr ? D::listName(row, DI("s8NameStrResId")) : FixedName{};
}

FixedName getDlcRowHelpText(const FixedName& rowName) {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDlc);
    if (sheet == nullptr || rowName.isEmpty()) return FixedName{};
    const std::uint8_t* row = checkedRow(kSheetDlc, sheet, sheet->body().findRow(rowName));
    return row != nullptr ? D::listName(row, DI("s8HelpStrResId")) : FixedName{};
}

FixedName getDlcItemName(std::int32_t id, std::int32_t k) {
    if (id < 0 || id > 18 || k < 0 || k > 7) return FixedName{};
    const std::uint8_t* row = rowOf(id);
    return row != nullptr ? itemOf(row, k) : FixedName{};
}

std::int32_t collectDlcShopItems(std::int32_t kind, bool skipMarked, FixedName* out, std::int32_t max) {
    std::int32_t count = 0;
    if (out == nullptr) return 0;
    forEachRow([&](const std::uint8_t* row) {
        // Kind and mark share the first word. 0x08000003 is kind 3 with bit 27 set, so a call for
        // kind 3 lists it only when skipMarked is false.
        const std::uint32_t word = ds::readRecordWord(row, 0);
        if (std::int32_t(word & 7u) != kind || (skipMarked && (word & (1u << 27)) != 0)) return;
        for (std::int32_t k = 0; k < 8 && count < max; ++k) {
            const FixedName name = D::listName(row, DI("s8TargetItemId0") + std::size_t(k));
            // Stops at the first empty field, unlike the rebuild, which goes on to the next; the
            // excluded names are not filtered here.
            if (name.isEmpty()) break;
            out[count++] = name;
        }
    });
    return count;
}

FixedName getFallbackModelName(std::int32_t kind) {
    switch (kind) {
    case 1: return FixedName::fromText("w_hyw_ea08");
    case 8: return FixedName::fromText("p_hy_ba00");
    case 9: return FixedName::fromText("w_hys_ea00");
    default: return FixedName{};
    }
}

FixedName getFallbackModelNameFor(const FixedName& itemName) {
    if (std::strncmp(itemName.chars, "wea_", 4) == 0) return getFallbackModelName(1);
    if (std::strncmp(itemName.chars, "shi_", 4) == 0) return getFallbackModelName(9);
    if (std::strncmp(itemName.chars, "cos_", 4) == 0) return getFallbackModelName(8);
    return FixedName{};
}

void beginSave() {
    // A count and not a flag, so overlapping saves hold scans back until the last has ended. Each
    // call needs its endSave, or no scan starts again. A scan already posted runs on.
    gSaveBusy.fetch_add(1);
}

void endSave() {
    gSaveBusy.fetch_sub(1);
}

std::int32_t getSaveBusyCount() {
    return gSaveBusy.load();
}

void markBaseContentMounted() {
    gBaseContentMounted.store(true);
}

bool isBaseContentMounted() {
    return gBaseContentMounted.load();
}

void raiseDlcListRefresh() {
    gListRefresh.store(true);
}

bool isDlcListRefreshRaised() {
    return gListRefresh.load();
}

namespace testing {
void setDlcScanResults(const std::int32_t* ids, std::int32_t idCount, const std::int32_t* folders,
                       std::int32_t folderCount) {
    GetDlcList scan;
    scan.availableCount = std::clamp(idCount, 0, kDlcListMax);
    std::copy(ids, ids + scan.availableCount, scan.availableIds);
    scan.folderCount = std::clamp(folderCount, 0, kDlcListMax);
    std::copy(folders, folders + scan.folderCount, scan.folderNumbers);
    takeScanResults(&scan);
}

void resetDlcList() {
    // Deleted before the assignment below, which would lose the pointer to it.
    delete gList.pendingScan;
    gList = DlcList();
    gRescanRequested.store(false);
    gServices = DlcScanServices();
    gSaveBusy.store(0);
    gBaseContentMounted.store(false);
    gListRefresh.store(false);
}
}  // namespace testing

}  // namespace vireo::db
