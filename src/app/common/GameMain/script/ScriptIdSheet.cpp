/*
 * Looks a script id up in the resident sheet and unpacks the row's raw words into a record for the
 * script machine. The row may lie in a joined sub-sheet, so the look-up first settles which sheet
 * owns its bytes and only then resolves the texts.
 */
#include <app/common/GameMain/script/ScriptIdSheet.h>

#include <cstdint>
#include <cstring>

#include <app/common/ds/Datasheet.h>
#include <app/common/lang/java/JavaInterface.h>

namespace vireo::resident {
namespace {

// Eleven words of 4 bytes: the last one read, the third string at index 10, covers bytes 40 to 43.
constexpr std::uint32_t kRecordBytes = 44;

// Copied as bytes, so the record needs no 4-byte alignment.
std::uint32_t wordAt(const std::uint8_t* record, std::uint32_t index) {
    std::uint32_t w;
    std::memcpy(&w, record + index * 4, 4);
    return w;
}

}  // namespace

const lang::java::ScriptRecord* findScriptIdRecord(const FixedName& scriptId) {
    thread_local lang::java::ScriptRecord found;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_script")) : nullptr;
    if (!sheet) return nullptr;
    const std::uint8_t* record = sheet->findRecord(scriptId, true);
    if (!record) return nullptr;
    // Texts are offsets into the package of the sheet that holds the row.
    const ds::Datasheet* holder = sheet->contains(record) ? sheet : nullptr;
    // Skipped when the main sheet holds the row; otherwise it ends at the first sub-sheet that
    // does.
    for (std::int32_t i = 0; !holder && i < ds::Datasheet::kMaxSubSheets; ++i) {
        const ds::Datasheet* sub = sheet->subSheet(i);
        if (sub && sub->contains(record)) holder = sub;
    }
    if (!holder || holder->body().recordSize() < kRecordBytes) return nullptr;
    found.className = holder->text(wordAt(record, 0));
    found.methodName = holder->text(wordAt(record, 1));
    found.intCount = wordAt(record, 2);
    for (std::uint32_t i = 0; i < 4; ++i) found.ints[i] = static_cast<std::int32_t>(wordAt(record, 3 + i));
    found.stringCount = wordAt(record, 7);
    for (std::uint32_t i = 0; i < 3; ++i) found.strings[i] = holder->text(wordAt(record, 8 + i));
    return &found;
}

void installScriptIdSheet() { lang::java::setScriptSheetLookup(&findScriptIdRecord); }

}  // namespace vireo::resident
