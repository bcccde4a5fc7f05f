/*
 * Registers the entries of one package as sheets that share a schema, and removes them again by
 * name. The sheet data is passed as pointers into the package, without a copy made here, and the
 * name list filled by the first function is what the second one needs.
 */
#include <app/common/loader/SheetPackage.h>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/LoaderLocal.h>

namespace vireo::loader {

namespace {
constexpr std::uint32_t kRoleProgrammer = 22;
}

// Returns -1 without a manager or a usable package, otherwise the number of accepted sheets. Of
// five entries with one empty and one refused, the result is 3.
std::int32_t registerSheetPackage(std::uint8_t* package, std::uint32_t size, const ds::DatasheetSchema& schema,
                                  std::vector<FixedName>* registered) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!manager || !package || !ds::XkqPackage::relocate(package, size)) return -1;
    const std::uint32_t entries = ds::XkqPackage::entryCount(package, size);
    std::int32_t count = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        FixedName name;
        std::uint32_t offset = 0;
        std::uint32_t dataSize = 0;
        if (!ds::XkqPackage::entryAt(package, size, i, &name, &offset, &dataSize) || dataSize == 0) continue;
        const std::int32_t result = manager->addSheet(name, FixedName{}, package + offset, dataSize, schema, true);
        if (result < 0) {
            VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] sheet <%s> refused (%d)", name.c_str(), result);
            continue;
        }
        // Appended, so one list can gather several packages; refused sheets stay out of it.
        registered->push_back(name);
        ++count;
    }
    return count;
}

void unregisterSheets(const std::vector<FixedName>& names) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (!manager) return;
    for (const FixedName& name : names) manager->removeSheet(name);
}

}  // namespace vireo::loader
