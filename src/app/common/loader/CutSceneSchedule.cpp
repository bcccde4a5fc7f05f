/*
 * Turns the raw bytes of a schedule package into a typed list of its contents. The package is
 * relocated first, then one pass over its entries sorts them by name: ordinary ones are collected
 * with their type letters, and names beginning with '!' are matched against the known special
 * ones. The data pointers handed out point into the package itself, so the block must stay alive
 * and unmoved as long as they are used.
 */
#include <app/common/loader/CutSceneSchedule.h>

#include <cstring>

#include <app/common/ds/Xkq.h>
#include <app/common/loader/LoaderLocal.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;

bool nameIs(const FixedName& name, const char* text) { return name == FixedName::fromText(text); }

}  // namespace

bool readCutSchedulePackage(std::uint8_t* package, std::uint32_t size, CutScheduleContents* out) {
    *out = CutScheduleContents{};
    if (!package || !ds::XkqPackage::relocate(package, size)) return false;
    const std::uint32_t count = ds::XkqPackage::entryCount(package, size);
    // Gathered locally and moved to out only after the last entry, so a bad entry halfway leaves
    // out empty rather than half filled.
    CutScheduleContents contents;
    for (std::uint32_t i = 0; i < count; ++i) {
        FixedName name;
        std::uint32_t offset = 0;
        std::uint32_t dataSize = 0;
        if (!ds::XkqPackage::entryAt(package, size, i, &name, &offset, &dataSize)) {
            VIREO_LOADER_REPORT(kRoleProgrammer, "[CutScene] schedule entry %u lies outside the package", i);
            return false;
        }
        const std::uint8_t* data = package + offset;
        if (name.c_str()[0] != '!') {
            // The entry table fits the package (entryCount checked it), so its type letters do.
            CutScheduleEntry entry{name, {}};
            std::memcpy(entry.type, package + ds::kXkqHeaderSize + i * ds::kXkqEntrySize + 24, 3);
            contents.entries.push_back(entry);
        } else if (nameIs(name, "!!cutreslist")) {
            if (dataSize % kCutAliasRecordSize != 0)
                VIREO_LOADER_REPORT(kRoleProgrammer, "[CutScene] !!cutreslist of %u bytes ends in a partial record",
                                    dataSize);
            // With 70 bytes, records at 0 and 32 are read; 64 + 32 exceeds 70, so the last 6 bytes
            // are never touched.
            for (std::uint32_t at = 0; at + kCutAliasRecordSize <= dataSize; at += kCutAliasRecordSize) {
                const char* record = reinterpret_cast<const char*>(data + at);
                contents.aliases.push_back({FixedName::fromText(record, strnlen(record, 15)),
                                            FixedName::fromText(record + 16, strnlen(record + 16, 15))});
            }
        } else if (nameIs(name, "!!cutvins")) {
            contents.vins = data;
            contents.vinsSize = dataSize;
        } else if (nameIs(name, "!!cutsch")) {
            contents.schedule = data;
            contents.scheduleSize = dataSize;
        } else if (nameIs(name, "!!cutsndrsinf")) {
            contents.soundInfo = data;
            contents.soundInfoSize = dataSize;
            // The size test comes first so that a shorter entry is not read past its end.
            contents.soundInfoValid = dataSize >= 3 && data[0] == 'S' && data[1] == 'R' && data[2] == 'B';
        }
    }
    *out = std::move(contents);
    return true;
}

}  // namespace vireo::loader
