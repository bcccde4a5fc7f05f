/*
 * Fills the data-sheet manager from one resident package and empties it again. A load reads the
 * file, relocates the buffer, registers each schema row's table with its splits, and then tries
 * separate files for rows the package does not hold. The registered sheets point into the buffer
 * held here, so it must outlive them and is freed only after the unload has removed them. Load and
 * unload build sheet names through the same helpers, which is how the unload finds what was
 * registered.
 */
#include <app/common/ds/devutil/ResidentDatasheets.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::ds::devutil {
namespace {
constexpr std::uint32_t kRoleFramework = 1;

std::uint8_t* gPackage = nullptr;
std::uint32_t gPackageSize = 0;
std::atomic<ResidentSheetFileLoad> gFileLoad{nullptr};

std::int32_t loadSheetFile(const FixedName& name, const DatasheetSchema& schema) {
    // One atomic read into a local, so the pointer tested is the pointer called even if another
    // thread installs a different one.
    if (ResidentSheetFileLoad load = gFileLoad.load()) return load(name, schema);
    static ::Varn::Kiva::Engine::SaidOnce noted;
    if (noted.First()) debugPrintf("[Datasheet] no sheet file load installed: no sheet is read from its own file\n");
    return -1;
}

class NewArrayAllocator : public io::IFileMemoryAllocator {
public:
    // Must stay an array new: a loaded package outlives this allocator and is freed with delete[]
    // by the unload.
    void* allocate(std::size_t size) override { return new std::uint8_t[size]; }
    void release(void* pointer) override { delete[] static_cast<std::uint8_t*>(pointer); }
};

FixedName rowName(std::uint32_t slot) {
    const ResidentSchema* row = residentSchema(slot);
    // This one row's name is a format that takes the language letter. Load and unload agree on the
    // name only while that letter stays the same.
    if (slot != kSoundDictionarySlot) return FixedName::fromText(row->name);
    char name[FixedName::kSize];
    std::snprintf(name, sizeof name, row->name, FileIdProbe::languageLetter());
    return FixedName::fromText(name);
}

bool inPackage(const FixedName& name) {
    std::uint32_t size = 0;
    return findPackageEntry(name.c_str(), gPackage, gPackageSize, &size) != nullptr;
}
}  // namespace

void setResidentSheetFileLoad(ResidentSheetFileLoad load) { gFileLoad.store(load); }

const std::uint8_t* findPackageEntry(const char* name, const std::uint8_t* package, std::uint32_t packageSize,
                                     std::uint32_t* outSize) {
    *outSize = 0;
    const FixedName key = FixedName::fromText(name);
    const std::uint32_t count = XkqPackage::entryCount(package, packageSize);
    // A linear scan does not depend on the table's sort order; the first matching entry with a
    // valid range wins.
    for (std::uint32_t i = 0; i < count; ++i) {
        FixedName entry;
        std::uint32_t offset = 0, size = 0;
        if (XkqPackage::entryAt(package, packageSize, i, &entry, &offset, &size) && entry == key) {
            *outSize = size;
            return package + offset;
        }
    }
    return nullptr;
}

bool residentSplitName(const FixedName& name, std::int32_t split, FixedName* out) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%s_%d", name.c_str(), int(split));
    // snprintf returns the length it needed, so a long name is refused rather than cut, which
    // could make two splits share a name. A 13-character name fits with "_9" (15) but not with
    // "_10" (16).
    if (n <= 0 || std::size_t(n) >= FixedName::kSize) return false;
    *out = FixedName::fromText(text);
    return true;
}

std::int32_t loadResidentDatasheetsFrom(std::uint8_t* package, std::uint32_t size) {
    if (!XkqPackage::relocate(package, size)) {
        // Ownership passes in with the call, so a refused package is freed here and the caller
        // must not touch it again.
        delete[] package;
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "[Datasheet] resident package refused");
        return kResidentPackageDamaged;
    }
    // The old pointer is replaced without being freed, so an earlier load must be unloaded first.
    gPackage = package;
    gPackageSize = size;
    DatasheetManager* manager = DatasheetManager::instance();
    for (std::uint32_t slot = 0; slot < kResidentSchemaCount; ++slot) {
        FixedName name = rowName(slot);
        std::uint32_t length = 0;
        const std::uint8_t* data = findPackageEntry(name.c_str(), gPackage, gPackageSize, &length);
        if (!data) continue;
        // Sheets map in place inside the resident package, which the pass keeps.
        std::int32_t result = manager->addSheet(name, FixedName{}, const_cast<std::uint8_t*>(data), length,
                                                residentSchema(slot)->schema(), true);
        if (result == kSheetNoDescriptors)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "kvq<%s> のバージョンが古いですよ", name.c_str());
        // Any nonzero result also skips the splits, which would have no parent sheet to join.
        if (result != 0) continue;
        // Its splits "<name>_1", "<name>_2" ... of the package join it as sub-sheets in order,
        // up to the first one missing.
        for (std::int32_t split = 1; split <= kMaxResidentSplits; ++split) {
            FixedName splitName{};
            if (!residentSplitName(name, split, &splitName)) break;
            const std::uint8_t* part = findPackageEntry(splitName.c_str(), gPackage, gPackageSize, &length);
            if (!part) break;
            manager->addSheet(splitName, name, const_cast<std::uint8_t*>(part), length, residentSchema(slot)->schema(), true);
        }
    }
    for (std::uint32_t slot = 0; slot < kResidentSchemaCount; ++slot) {
        FixedName name = rowName(slot);
        // This asks whether the package holds the entry, not whether it registered: a table
        // refused in the first pass is not tried from its own file.
        if (inPackage(name)) continue;
        if (loadSheetFile(name, residentSchema(slot)->schema()) < 0)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "kvqリカバリーも失敗！！危険！！<%s>",
                             name.c_str());
    }
    return 0;
}

std::int32_t loadResidentDatasheets() {
    NewArrayAllocator allocator;
    std::int32_t size = 0;
    void* package = io::FileController::loadById(kResidentPackageId, &size, &allocator, 0, -1);
    if (package == nullptr || size <= 0) {
        // An empty file can still come with a buffer, which is released here because nothing has
        // taken it over yet.
        if (package) allocator.release(package);
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleFramework, "[Datasheet] resident package %llx unreadable",
                         static_cast<unsigned long long>(kResidentPackageId));
        // Returning here skips the separate-file pass as well, so no resident sheet is loaded.
        return kResidentPackageUnreadable;
    }
    return loadResidentDatasheetsFrom(static_cast<std::uint8_t*>(package), std::uint32_t(size));
}

std::int32_t unloadResidentDatasheets() {
    DatasheetManager* manager = DatasheetManager::instance();
    for (std::uint32_t slot = 0; slot < kResidentSchemaCount; ++slot) {
        FixedName name = rowName(slot);
        // Tables of the package and tables loaded from their own files alike, their splits
        // first.
        for (std::int32_t split = kMaxResidentSplits; manager && split >= 1; --split) {
            FixedName splitName{};
            // A split name that does not fit is skipped, not taken as the end: counting down,
            // "_10" may be too long while "_9" still fits.
            if (residentSplitName(name, split, &splitName) && manager->find(splitName)) manager->removeSheet(splitName);
        }
        if (manager) manager->removeSheet(name);
    }
    // Freed only after the loop, since registered sheets map straight into this memory. With
    // nothing loaded the pointer is null and the delete does nothing.
    delete[] gPackage;
    gPackage = nullptr;
    gPackageSize = 0;
    return 0;
}

std::int32_t reloadResidentDatasheets() {
    // The old sheets go before the new package is read, so a failed load leaves none of them
    // behind.
    unloadResidentDatasheets();
    return loadResidentDatasheets();
}

}  // namespace vireo::ds::devutil
