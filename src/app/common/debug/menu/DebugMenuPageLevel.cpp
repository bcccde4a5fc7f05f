/*
 * Formats stored story progress as fixed-width text blocks: one quest-control entry looked up in a
 * data sheet, the counters and flags of one main-quest region, and the run values of one mission
 * record. Each draw routine takes its entry from the page's public selection fields, gathers the
 * values into local arrays and builds whole lines with snprintf for print(). A bad selection ends
 * the quest and region blocks early, while the mission block falls back to zeros. The routines
 * share only the selection and the id list, which setQuestControlList must fill before the quest
 * block can show anything.
 */
#include <app/common/debug/menu/DebugMenuPageLevel.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/debug_draw/ShiftJisText.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <cstdio>
#include <cstring>

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace vireo::DebugMenu {
namespace {

using ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText::DebugTextManager;
namespace schema = ds::schema;

struct Region {
    const char* prefix;
    const char* name;  // UTF-8; shown in Shift_JIS
};
// The index is the page's region, and drawMainQuestStatus derives the counter block from the same
// index, so reordering the rows would pair a region's flags with another's counters. The prefixes
// are 12 characters long, which leaves room for the three digits added there.
constexpr Region kRegions[DebugMenuPageLevel::kRegionCount] = {
    {"flg_cvnmain_", "  コルヴェイン  "}, {"flg_tsymain_", "  テッサリー  "}, {"flg_fmcmain_", " ファーマーチ "},
    {"flg_asfmain_", "アッシェンフラッツ"}, {"flg_ptlmain_", "   ポータル   "},
};

// A clear flag still gives two characters, as wide as the two-digit column headings, so the cells
// after it keep their columns.
const char* cell(bool set) { return set ? debug::kMarkNo : "  "; }

void print(const char* text, std::int32_t x, std::int32_t y, std::int32_t line, std::uint32_t color) {
    if (DebugTextManager* printer = DebugTextManager::Get()) printer->Print(text, float(x + 2), float(y + 12 * line), color);
}

// Tries the debug space, then the default one, then whatever is current. The last is handed on
// untested, so the caller still has to handle null.
Mem::Space* debugSpace() {
    if (Mem::Space* space = Mem::GetDebugSpace()) return space;
    if (Mem::Space* space = Mem::GetDefaultSpace()) return space;
    return Mem::CurrentSpace();
}

// A text field of a row of the sheet ("" when it holds none).
const char* rowText(const ds::Datasheet& sheet, const std::uint8_t* row, std::size_t field) {
    // Built on the first call and kept. The field index selects a layout, the layout names the
    // word of the row, and sheet.text() turns that word into a string, so the row has to come from
    // the same sheet.
    static const db::SheetFields layouts(schema::kQuestCtrlFields,
                                         std::uint32_t(sizeof schema::kQuestCtrlFields / sizeof(const char*)));
    const char* text = sheet.text(ds::readRecordWord(row, layouts[field].word));
    return text != nullptr ? text : "";
}

}  // namespace

const char* questStateName(std::int32_t state, char* buffer) {
    switch (state) {
    case 0: return "BeforeAccept";
    case 1000: return "Acceptable";
    case 9000: return "Cleared";
    // Twelve bytes are just enough for the longest value: "-2147483648" has 11 characters and the
    // terminator.
    default: std::snprintf(buffer, 12, "%d", state); return buffer;
    }
}

DebugMenuPageLevel::~DebugMenuPageLevel() { setQuestControlList(nullptr, 0); }

bool DebugMenuPageLevel::setQuestControlList(const std::int32_t* ids, std::int32_t count) {
    // The old block goes before the new one is copied, so ids must not point into the list that
    // questControlList() returned. FreeBlock needs only the pointer, so the space that
    // debugSpace() chose is not remembered.
    if (questControlList_ != nullptr) Mem::FreeBlock(questControlList_);
    questControlList_ = nullptr;
    questControlCount_ = 0;
    if (ids == nullptr || count <= 0) return true;
    Mem::Space* space = debugSpace();
    questControlList_ = static_cast<std::int32_t*>(
        space != nullptr ? space->Allocate(std::size_t(count) * sizeof(std::int32_t), "Vireo.Debug") : nullptr);
    if (questControlList_ == nullptr) return false;
    std::memcpy(questControlList_, ids, std::size_t(count) * sizeof(std::int32_t));
    // Set last, so that after a failed allocation the list is null and the count is 0 together.
    questControlCount_ = count;
    return true;
}

void DebugMenuPageLevel::drawQuestControlStatus(std::int32_t x, std::int32_t y) const {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    // The position is a public field that setQuestControlList leaves alone; after a shorter list
    // is set it can point past the end, and then nothing is drawn.
    if (manager == nullptr || questControlList_ == nullptr || questControlPosition < 0 ||
        questControlPosition >= questControlCount_)
        return;
    // The manager's lock is held for the lookup alone.
    const ds::Datasheet* sheet = manager->find(FixedName::fromText("r_quest_ctrl"));
    if (sheet == nullptr) return;
    const std::uint8_t* row = sheet->getRecordById(questControlList_[questControlPosition], true);
    if (row == nullptr) return;
    using db::fieldIndex;
    const auto id = std::int32_t(ds::readRecordWord(row, 0));
    // Titles and descriptions are literals or "$" text ids of the GUI's tables.
    auto resolve = [](gui::GuiString& out, const char* text) -> const char* {
        if (text[0] != '$') return text;
        out.set(text);
        return out.text() != nullptr ? out.text() : "";
    };
    // Declared outside the lambda because the pointers it returns may come from out.text() and are
    // used until the line is formatted below.
    gui::GuiString titleText, descriptionText;
    const char* title = resolve(titleText, rowText(*sheet, row, fieldIndex(schema::kQuestCtrlFields, "sTitleStrId")));
    const char* description =
        resolve(descriptionText, rowText(*sheet, row, fieldIndex(schema::kQuestCtrlFields, "sInfoStrId")));
    const char* npc = rowText(*sheet, row, fieldIndex(schema::kQuestCtrlFields, "sTargetObject"));

    // Ids 1-1000 are entries of the main table (a state and three counters), later ids of
    // the side table (a state and one counter); an entry past either table reads 0.
    std::int32_t values[4] = {};
    bool flags[15] = {};
    // Id 1001 is entry 0 of the side table and id 1 is entry 0 of the main one. For side-table ids
    // values[2] and values[3] keep their 0, so counters 1 and 2 show as 0000.
    if (id > 1000) {
        const std::int32_t entry = id - 1001;
        values[0] = db::getTable512Value(entry, 0);
        values[1] = db::getTable512Value(entry, 1);
        for (std::int32_t bit = 0; bit < 15; ++bit) flags[bit] = db::testKindBit512(bit, entry);
    } else {
        const std::int32_t entry = id - 1;
        for (std::int32_t v = 0; v < 4; ++v) values[v] = db::getTable150Value(entry, v);
        for (std::int32_t bit = 0; bit < 15; ++bit) flags[bit] = db::testKindBit150(bit, entry);
    }
    char state[12];
    char line[512];
    print(debug::shiftJis("  ID    タイトル                    States        NPC-ID            説明"), x, y, 0, kHeading);
    // A long description is cut at the end of the buffer; being the last column, it shortens no
    // other text unless the title or NPC name is itself very long.
    std::snprintf(line, sizeof line, "  %04d  %-26s  %-12s  %-16s  %s", id, title, questStateName(values[0], state), npc,
                  description);
    print(line, x, y, 1, kData);
    print("  counter(0-2)   Bit(0-14)", x, y, 2, kHeading);
    std::snprintf(line, sizeof line, "  0: %04d        __|00_01_02_03_04_05_06_07_08_09_10_11_12_13_14", values[1]);
    print(line, x, y, 3, kData);
    std::int32_t n = std::snprintf(line, sizeof line, "  1: %04d          |", values[2]);
    // n is the offset of the next cell: each pass writes over the previous terminator and adds one
    // cell and a space.
    for (bool f : flags) n += std::snprintf(line + n, sizeof line - std::size_t(n), "%s ", cell(f));
    print(line, x, y, 4, kData);
    std::snprintf(line, sizeof line, "  2: %04d", values[3]);
    print(line, x, y, 5, kData);
}

void DebugMenuPageLevel::drawMainQuestStatus(std::int32_t x, std::int32_t y) const {
    // Counters of another region would lie outside the 288 of the table.
    if (region < 0 || region >= kRegionCount) return;
    const Region& r = kRegions[region];
    std::int32_t c[10];
    // Region 0 reads values 10 to 19 and region 4 reads 50 to 59; values 0 to 9 belong to no
    // region here.
    for (std::int32_t i = 0; i < 10; ++i) c[i] = db::getPartyTableValue((region + 1) * 10 + i);
    const char* cells[100];
    for (std::int32_t n = 1; n <= 100; ++n) {
        char name[32];
        // Flag names count from 001 while cells count from 0: n = 24 asks for the flag ending in
        // 024 and fills cells[23], which is drawn in row 02, column 03.
        std::snprintf(name, sizeof name, "%s%03d", r.prefix, n);
        const FixedName flag = FixedName::fromText(name);  // at most 15 characters
        cells[n - 1] = cell(db::getEventFlag(&flag));
    }
    char line[512];
    std::snprintf(line, sizeof line, debug::shiftJis("  大陸名  %s"), debug::shiftJis(r.name));
    print(line, x, y, 0, kHeading);
    print("  counter(0-9)              Bit(0-99)", x, y, 1, kHeading);
    std::snprintf(line, sizeof line,
                  "  0: %04d    5: %04d    __|00_01_02_03_04_05_06_07_08_09  __|00_01_02_03_04_05_06_07_08_09", c[0],
                  c[5]);
    print(line, x, y, 2, kData);
    // Row k of a half holds its cells 10k+1 to 10k+10; the right half starts at 51.
    static const char* const kRows[4] = {
        "  1: %04d    6: %04d    00|%s %s %s %s %s %s %s %s %s %s  05|%s %s %s %s %s %s %s %s %s %s",
        "  2: %04d    7: %04d    01|%s %s %s %s %s %s %s %s %s %s  06|%s %s %s %s %s %s %s %s %s %s",
        "  3: %04d    8: %04d    02|%s %s %s %s %s %s %s %s %s %s  07|%s %s %s %s %s %s %s %s %s %s",
        "  4: %04d    9: %04d    03|%s %s %s %s %s %s %s %s %s %s  08|%s %s %s %s %s %s %s %s %s %s",
    };
    // Counters 0 and 5 are already in the line above, so rows 0 to 3 show c[k + 1] and c[k + 6]
    // and the fifth has only flags. For k = 2 that is c[3] and c[8], with cells[20] to [29] on the
    // left and cells[70] to [79] on the right.
    for (std::int32_t k = 0; k < 5; ++k) {
        const char* const* l = cells + 10 * k;
        const char* const* q = cells + 50 + 10 * k;
        if (k < 4)
            std::snprintf(line, sizeof line, kRows[k], c[k + 1], c[k + 6], l[0], l[1], l[2], l[3], l[4], l[5], l[6],
                          l[7], l[8], l[9], q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8], q[9]);
        else
            std::snprintf(line, sizeof line,
                          "                        04|%s %s %s %s %s %s %s %s %s %s  09|%s %s %s %s %s %s %s %s %s %s",
                          l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], q[0], q[1], q[2], q[3], q[4],
                          q[5], q[6], q[7], q[8], q[9]);
        print(line, x, y, 3 + k, kData);
    }
}

void DebugMenuPageLevel::drawMissionStatus(std::int32_t x, std::int32_t y) const {
    std::int32_t counters[4] = {};
    std::uint32_t flags = 0;
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    // The index is tested before the record is touched. When the test fails the zeros set above
    // are drawn, so the block keeps its shape.
    if (missionIndex >= 0 && missionIndex < kMissionCount && sheet != nullptr) {
        const scene::DatasheetElementNpcDef& record = sheet->npcs().npcs[missionIndex];
        for (std::int32_t i = 0; i < 4; ++i) counters[i] = record.runValues[i];
        flags = std::uint32_t(record.runWord);
    }
    const char* cells[32];
    // The word was made unsigned so that shifting down bit 31 brings in zeros and not copies of
    // the sign.
    for (std::int32_t i = 0; i < 32; ++i) cells[i] = cell((flags >> i & 1u) != 0);
    char line[256];
    print("  counter(0-3)              Bit(0-31)", x, y, 0, kHeading);
    print("             __|00_01_02_03_04_05_06_07_08_09", x, y, 1, kData);
    // Three rows of ten cover bits 0 to 29, row k starting at bit 10k; the two bits left over
    // share the last line with counter 3.
    for (std::int32_t k = 0; k < 3; ++k) {
        const char* const* c = cells + 10 * k;
        std::snprintf(line, sizeof line, "  %d: %04d    %02d|%s %s %s %s %s %s %s %s %s %s", k, counters[k], k, c[0],
                      c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
        print(line, x, y, 2 + k, kData);
    }
    std::snprintf(line, sizeof line, "  3: %04d    03|%s %s", counters[3], cells[30], cells[31]);
    print(line, x, y, 5, kData);
}

}  // namespace vireo::DebugMenu
