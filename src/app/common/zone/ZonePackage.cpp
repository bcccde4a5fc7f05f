/*
 * Builds the names under which a zone's package is found, and loads and registers the package's
 * file list. Opening goes from zone, area and part to a pair name, from that to a file id, from
 * the id to a list in allocated memory, and last to a registration that ties the list to its
 * image. The caller keeps the returned list and gives it back by closing, which unregisters before
 * it frees. The resident packages are opened and closed as one group, with their lists and an open
 * flag held at file level.
 */
#include <app/common/zone/ZonePackage.h>

#include <cstdio>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/io/FileController.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {
constexpr std::int32_t kResidentZones[kResidentZonePackageCount] = {100, 110, 120, 121, 122};
constexpr std::int32_t kKindSwitchedOff = 7;
// Runs parallel to kResidentZones; an entry stays null when its package did not open.
void* gResidentLists[kResidentZonePackageCount] = {};
bool gResidentOpen = false;
}  // namespace

void makeZoneName(std::int32_t zone, char (&out)[kZoneNameSize]) {
    formatZoneText(zone, out, std::int32_t(sizeof(out)));
}

void makeZonePackageName(std::int32_t zone, const char* areaLetter, std::int32_t part,
                         char (&out)[kZonePackageNameSize]) {
    char partText[16] = "";
    // Part 0 gets no number, so part 1 shows as 2: zone 110 without a letter gives
    // "zone/vireo_z0110_img2.win32.bin".
    if (part != 0) std::snprintf(partText, sizeof(partText), "%d", part + 1);
    std::snprintf(out, sizeof(out), "zone/vireo_z%04d%s_img%s.%s.bin", zone, areaLetter != nullptr ? areaLetter : "",
                  partText, "win32");
}

void makeZonePackagePairName(std::int32_t zone, std::int32_t areaSetting, std::int32_t part,
                             char (&out)[kZoneNameSize]) {
    const std::uint32_t area = areaSetting >= 1 && areaSetting <= 4 ? std::uint32_t(areaSetting) : 0;
    // The masks hold each half to seven hex digits, so the text and its terminator fill the 16
    // bytes exactly. Zone 110, area 2, part 1 gives "000006e_000000a", since 2 | 1 << 3 is 10.
    std::snprintf(out, sizeof(out), "%07x_%07x", std::uint32_t(zone) & 0xFFFFFFFu,
                  (area | std::uint32_t(part) << 3) & 0xFFFFFFFu);
}

std::int32_t zonePackageArchiveKind(std::int32_t part, bool residentKind) {
    // Part 0 of an ordinary zone gives (4 | 1) + 6 = 11; part 1 of the same zone gives 1 + 6 = 7,
    // the kind the resident packages switch off.
    return ((part == 0 ? 4 : 0) | (residentKind ? 0 : 1)) + 6;
}

void* openZonePackage(std::int32_t zone, std::int32_t part, bool residentKind) {
    io::FileController* controller = io::FileController::instance();
    if (!controller) return nullptr;
    const std::int32_t area = main::getArea();
    const char* letter = main::getAreaLetter(true);
    char image[kZonePackageNameSize];
    char pair[kZoneNameSize];
    makeZonePackageName(zone, letter, part, image);
    makeZonePackagePairName(zone, area, part, pair);

    io::FileMemoryAllocatorDefault* allocator = io::FileMemoryAllocatorDefault::instance();
    const std::uint64_t id = FileIdProbe::makeFileId(4, FixedName::fromText(pair), 0, nullptr);
    std::int32_t size = 0;
    // The list's stored path, for the player's line.
    char listPath[256];
    // The path serves the messages only: when it cannot be resolved, the pair name stands in and
    // the load still goes ahead.
    if (controller->resolveId(std::uint32_t(id), std::uint32_t(id >> 32), listPath, sizeof listPath, nullptr) !=
        io::kResolveFound)
        std::snprintf(listPath, sizeof listPath, "of %s", pair);
    void* list = io::FileController::loadById(id, &size, allocator, 0, -1);
    if (!list) {
        // A zone without a package of its own is no fault; a listed one that does not read is.
        if (io::FileController::existsById(id, -1) > 0)
            reportDataProblem("[Zone] the file list %s of zone %d did not load (damaged in its archive): the zone's "
                              "own files in %s are not read",
                              listPath, int(zone), image);
        debugPrintf("[Zone] no file list for %s\n", image);
        return nullptr;
    }
    const std::int32_t added = controller->addFileList(zonePackageArchiveKind(part, residentKind), list,
                                                       std::uint32_t(size), image, 0, 0, 0);
    // Every failure here frees the list, but one whose image did not open is unregistered first,
    // before its memory goes.
    if (added != io::kAddListOk) {
        // A list whose image did not open would answer every read with a failure.
        if (added == io::kAddListImageNotOpened) controller->removeFileList(list);
        if (added == io::kAddListImageNotOpened)
            reportDataProblem("[Zone] the archive %s of zone %d is missing: the zone's own files are not read", image,
                              int(zone));
        else
            reportDataProblem("[Zone] the file list %s of zone %d is damaged: the zone's own files in %s are not read",
                              listPath, int(zone), image);
        debugPrintf("[Zone] %s was not registered (%d)\n", image, added);
        allocator->release(list);
        return nullptr;
    }
    return list;
}

void closeZonePackage(void* list) {
    if (!list) return;
    if (io::FileController* controller = io::FileController::instance()) controller->removeFileList(list);
    io::FileMemoryAllocatorDefault::instance()->release(list);
}

void openResidentZonePackages() {
    if (gResidentOpen) return;
    for (std::int32_t i = 0; i < kResidentZonePackageCount; ++i)
        gResidentLists[i] = openZonePackage(kResidentZones[i], 0, kResidentZones[i] >= 120);
    if (io::FileController* controller = io::FileController::instance())
        controller->setGroupEnabled(kKindSwitchedOff, 0);
    // Set even when some packages were absent, so that closing still switches the kind back on.
    gResidentOpen = true;
}

void closeResidentZonePackages() {
    for (void*& list : gResidentLists) {
        closeZonePackage(list);
        // Cleared so that a second close finds null and does not free the list twice.
        list = nullptr;
    }
    // Without a preceding open the kind was not switched off here, so its state is left alone.
    if (gResidentOpen) {
        if (io::FileController* controller = io::FileController::instance())
            controller->setGroupEnabled(kKindSwitchedOff, 1);
    }
    gResidentOpen = false;
}

std::int32_t residentZonePackagesOpen() {
    std::int32_t count = 0;
    for (void* list : gResidentLists) count += list != nullptr;
    return count;
}

}  // namespace vireo::zone
