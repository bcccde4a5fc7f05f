/*
 * Builds the viewer's debug menu as fifteen prototype-menu windows and turns the user's choices
 * into viewer actions. Each row carries a command number and an argument, which the menu hands to
 * ControlPanelCallback::onKey; that takes the viewer's lock and changes its state, character or
 * settings. The constructor creates the windows with fixed rows or a placeholder, and the fill
 * methods later replace rows from datasheets or a character's motions. Without a menu manager
 * windows_ is not set, and the fill methods do no more than their bookkeeping.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerControlPanel.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::motionviewer {

namespace {

// Indexed by window number, as kCancelCommands is, so both tables and the window numbers have to
// change together.
constexpr const char* kWindowNames[MotionViewerControlPanel::kWindowCount] = {
    "mview_main",         "mview_main_control", "mview_select_action", "mview_charaspec_kind", "mview_charaspec_list",
    "mview_map_set_kind", "mview_mapset_list",  "mview_select_trigger", "mview_map_pos",       "mview_weapon_slot",
    "mview_weapon_model", "mview_mark",         "mview_select_turn",   "mview_exte_slot",      "mview_exte_model",
};

// First character, then (for the kinds split further) the second and third; 0 matches any.
struct KindRule {
    char first;
    char second;
    char third;
    std::int32_t kind;
};

// Checked in order: the longer prefixes first.
constexpr KindRule kKindRules[] = {
    {'p', 0, 0, MotionViewerControlPanel::kKindPc},
    {'n', '_', 'l', MotionViewerControlPanel::kKindNpc3},
    {'n', '_', 0, MotionViewerControlPanel::kKindNpc2},
    {'n', 0, 0, MotionViewerControlPanel::kKindNpc},
    {'w', 0, 0, MotionViewerControlPanel::kKindWeapon},
    {'f', 0, 0, MotionViewerControlPanel::kKindFieldObject},
    {'m', 0, 0, MotionViewerControlPanel::kKindMonster},
    {'s', 0, 0, MotionViewerControlPanel::kKindSummon},
    {'e', '_', 0, MotionViewerControlPanel::kKindEtc},
    {'e', 0, 0, MotionViewerControlPanel::kKindExte},
};

// The map-set groups of this game's areas: a name and the area code at characters 6 to 9 of
// a map set's name; the last group takes every map set of no listed area.
struct MapSetGroup {
    const char* name;
    const char* code;
};
constexpr MapSetGroup kMapSetGroups[MotionViewerControlPanel::kMapSetGroupCount] = {
    {"Hollinfall", "holl"}, {"Meadow", "mead"}, {"Wood", "wood"},  {"Lake", "lake"}, {"Cave", "cave"},
    {"Mine", "mine"},       {"Ruin", "ruin"},   {"Tomb", "tomb"},  {"Fort", "fort"}, {"Keep", "keep"},
    {"Port", "port"},       {"Isle", "isle"},   {"Peak", "peak"},  {"Vale", "vale"}, {"Moor", "moor"},
    {"Dune", "dune"},       {"Other", ""},
};

namespace menu = PrototypeMenu;
using namespace PrototypeMenu::describe;
using PrototypeMenu::MenuBuildContext;
using PrototypeMenu::MenuDescription;
using PrototypeMenu::MenuValue;

const char* W(std::int32_t window) { return MotionViewerControlPanel::windowName(window); }

// Every window: its title text, and its rows as buttons in a scrolling group, rebuilt on
// each fill.
constexpr const char* kTitleItem = "msg";
constexpr const char* kRowsItem = "#group";
constexpr float kX = 40.0f, kY = 60.0f;
constexpr std::int32_t kVisibleRows = 16;
// Item ids are shared by every menu of the program (1,024): the lists filled from the sheets
// keep their first rows.
constexpr std::size_t kMaxListRows = 128;

// The command each window's cancel reports, in window order.
constexpr std::int32_t kCancelCommands[MotionViewerControlPanel::kWindowCount] = {
    10, 12, 9, 22, 23, 24, 25, 9, 26, 27, 28, 31, 33, 29, 30};

// Command and argument come back unchanged in ControlPanelCallback::onKey, where an argument of -1
// stands for no choice.
struct PanelRow {
    std::string label;
    std::int32_t command;
    std::int32_t argument;
};

// The window hidden at the panel's place, its callback hearing every row; false without a
// menu manager.
bool buildWindow(std::int32_t window, const char* title, menu::CallBack* callback) {
    // Only the title goes in here; setRows adds the row group afterwards. Cancel is bound on the
    // window here and again on each row there.
    MenuDescription d;
    d.add(1, S(W(window)))
        .add(2048, F(kX), F(kY), F(0))
        .add(2071, MenuValue::fromPointer(callback))
        .add(2062, I(menu::kKeyCancel), I(menu::kActionNotifyCallBack), I(kCancelCommands[window]), I(-1));
    d.add(1025, S(kTitleItem), S(title))
        .add(2059, I(1))
        .add(2048, F(5), F(5), F(0))
        .add(2051, F(128), F(16), F(0))
        .add(2068, I(20));  // stretched to the window's width
    return menu::runMenuCommands(d.done()) == 0;
}

// The rows replace the window's rows (the focus goes with them); a choice reaches the
// callback as onKey (7, command, argument), a cancel as onKey (6, the window's command, -1).
void setRows(std::int32_t window, const std::vector<PanelRow>& rows) {
    const char* name = W(window);
    if (menu::getPrototypeMenuManager() == nullptr) return;
    // The old group goes first, because the new one is added under the same name.
    menu::removeItem(name, kRowsItem);
    // The width follows the longest text, title included, at 6 units a byte and no less than 128:
    // 20 bytes stay at 128, 30 bytes make 180. Bytes are counted, so multi-byte text gets extra
    // room.
    const char* title = menu::getItemText(name, kTitleItem);
    std::size_t widest = title ? std::strlen(title) : 0;
    for (const PanelRow& row : rows) widest = std::max(widest, row.label.size());
    const float w = float(std::max<std::size_t>(128, widest * 6));
    const std::int32_t count = std::int32_t(rows.size());
    const bool scroll = count > kVisibleRows;
    const std::int32_t shown = scroll ? kVisibleRows : count;
    const std::int32_t page = kVisibleRows / 2;
    menu::setItemSize(name, kTitleItem, w + 11, 16);

    // Rows are named by their index, which cursorOf reads back and setCursor looks up. All names
    // are made before the first c_str is taken, because a growing vector could move the strings
    // and leave earlier pointers dangling.
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < count; ++i) names.push_back(std::to_string(i));
    MenuDescription d;
    // The height stops growing at 16 rows although all rows are added: 3 rows give 18 * 3 + 4 =
    // 58, and 16 or more give 292.
    d.add(1035, S(kRowsItem)).add(2048, F(1), F(23), F(0)).add(2051, F(w + 11), F(float(18 * shown + 4)), F(0));
    for (std::int32_t i = 0; i < count; ++i) {
        const PanelRow& row = rows[std::size_t(i)];
        d.add(1027, S(names[std::size_t(i)].c_str()), S(row.label.c_str()))
            .add(2059, I(1))
            .add(2051, F(w), F(16), F(0))
            .add(2048, F(4), F(float(18 * i + 4)), F(0))
            .add(2062, I(menu::kKeyDecide), I(menu::kActionNotifyCallBack), I(row.command), I(row.argument))
            .add(2062, I(menu::kKeyCancel), I(menu::kActionNotifyCallBack), I(kCancelCommands[window]), I(-1));
        // Left and right jump half a page, 8 rows, and are bound only when the list is longer than
        // what is visible.
        if (scroll) {
            d.add(2062, I(menu::kKeyLeft), I(menu::kActionMoveFocusBy), I(page), I(0))
                .add(2062, I(menu::kKeyRight), I(menu::kActionMoveFocusBy), I(page), I(2));
        }
    }
    d.add(1036).add(1037);
    MenuBuildContext context;
    // The old rows are already gone at this point, so a failure here leaves the window with its
    // title alone.
    if (!context.continueIn(name, kTitleItem, false)) return;
    menu::runMenuCommandsIn(context, d.done());
    menu::endMenuCommands(context);
}

// The rows of "a|b|c", each choosing its index with the command.
std::vector<PanelRow> splitRows(const char* items, std::int32_t command) {
    // "a|b" gives rows 0 and 1. Two bars in a row give an empty label that still uses up an index,
    // a bar at the end adds nothing, and an empty string gives no rows.
    std::vector<PanelRow> rows;
    for (const char* at = items; *at;) {
        const char* bar = std::strchr(at, '|');
        const std::size_t length = bar ? std::size_t(bar - at) : std::strlen(at);
        // The argument is the row count before the push, so an entry's place in the string is the
        // value onKey receives; moving an entry changes its meaning.
        rows.push_back(PanelRow{std::string(at, length), command, std::int32_t(rows.size())});
        at += length + (bar ? 1 : 0);
    }
    return rows;
}

// The focused row's index, 0 when none has the focus.
std::int32_t cursorOf(std::int32_t window) {
    char focused[16];
    if (menu::getFocusedItemName(W(window), focused, sizeof focused) != 0) return 0;
    return std::atoi(focused);
}

void setCursor(std::int32_t window, std::int32_t row) { menu::focusItem(W(window), std::to_string(row).c_str()); }

// A sheet's list past kMaxListRows keeps its first rows, said once a run.
void keepFirstRows(std::vector<PanelRow>& rows, const char* what) {
    if (rows.size() <= kMaxListRows) return;
    // One flag serves all the lists, so once one cut has been reported, later ones happen without
    // a message.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        debugPrintf("MotionViewer: the %s list keeps its first %zu of %zu rows\n", what, kMaxListRows, rows.size());
    rows.resize(kMaxListRows);
}

// An empty name stands for each kind of failure, whether no manager, no sheet, a row out of range
// or a failed lookup, so callers need to test only isEmpty.
FixedName rowName(const char* sheetName, std::int32_t row) {
    FixedName name{};
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText(sheetName)) : nullptr;
    // The lookup reports success as 0; on failure the name is cleared again, so nothing
    // half-written gets out.
    if (sheet && row >= 0 && row < sheet->getCount(false) && sheet->getRowNameById(&name, row, false) != 0)
        name = FixedName{};
    return name;
}

// A missing sheet counts as zero rows, which makes the lists fall back to their placeholder row.
std::int32_t rowCount(const char* sheetName) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText(sheetName)) : nullptr;
    return sheet ? sheet->getCount(false) : 0;
}

// The length is bounded, so a name that fills the whole array needs no terminator.
std::string label(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, FixedName::kSize)); }

}  // namespace

FixedName MotionViewerControlPanel::specOfRow(std::int32_t row) { return rowName("r_charaspec", row); }
FixedName MotionViewerControlPanel::mapSetOfRow(std::int32_t row) { return rowName("r_mapset", row); }

// Characters 6 to 9 exist only in names of ten or more, so shorter ones go straight to the last
// group. A name with "wood" at that place gives 2.
std::int32_t MotionViewerControlPanel::mapSetGroupOf(const FixedName& name) {
    if (strnlen(name.chars, FixedName::kSize) >= 10) {
        // The last group is left out of the search because it is the fallback result.
        for (std::int32_t g = 0; g < kMapSetGroupCount - 1; ++g)
            if (std::memcmp(name.chars + 6, kMapSetGroups[g].code, 4) == 0) return g;
    }
    return kMapSetGroupCount - 1;
}

// Creates all the windows or none. A null callback returns before windows_ is set, and a failed
// window destroys those already made, so the other methods need to test only that flag.
MotionViewerControlPanel::MotionViewerControlPanel(PrototypeMenu::CallBack* callback) {
    if (!callback) return;
    // The main menu and the main control: one item per panel command.
    const std::vector<PanelRow> mainItems = {
        {"Load Chara", 0, 0},    {"Remove Chara", 1, 0},    {"Remove All", 5, 0},      {"Map Set", 2, 0},
        {"Jump Position", 4, 0}, {"Return To Field", 3, 0}, {"Weapon", 6, 0},          {"Exte", 7, 0},
        {"Mark", 8, 0},          {"Control", 10, 0},        {"Memory Survey", 34, 0}, {"Test List", 35, 0},
        {"Close", 11, 0},
    };
    // Command 13 passes its argument on as a character command: Walk sends 1, Reset Motion 3 and
    // Reset Action 7. Play has its own number, 14, which onKey turns into character command 4.
    const std::vector<PanelRow> controlItems = {
        {"Play", 14, 0},       {"Action / Trigger", 15, 0}, {"<< List", 16, 0},         {"List >>", 17, 0},
        {"Next Chara", 20, 0}, {"Prev Chara", 21, 0},       {"Turn", 32, 0},            {"Battle Stance", 13, 0},
        {"Walk", 13, 1},       {"Stand", 13, 2},            {"Reset Motion", 13, 3},    {"Reset Action", 13, 7},
        {"Menu", 12, 0},
    };
    std::string groups;
    // Building the rows from the group table keeps a row's index equal to its group number, the
    // value command 24 passes on.
    for (const MapSetGroup& g : kMapSetGroups) groups += (groups.empty() ? "" : "|") + std::string(g.name);
    std::string marks;
    static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    // The tens digit appears from 10 on: index 7 gives 番号７ and index 12 gives 番号１２.
    for (std::int32_t i = 0; i < 24; ++i)
        marks += std::string(i ? "|" : "") + "番号" + (i >= 10 ? kDigits[i / 10] : "") + kDigits[i % 10];
    std::vector<PanelRow> triggers;
    for (std::int32_t i = 0; i < MotionViewerChara::kTriggerCount; ++i)
        triggers.push_back(PanelRow{MotionViewerChara::trigger(i).label, 19, i});
    std::vector<PanelRow> turns;
    char turn[32];
    // Makes 37 rows from -180 to 180 degrees with the formula that startTurn applies to the index.
    // The row added after the loop carries kNoTurn, which onKey takes as leaving the list.
    for (std::int32_t i = 0; i < MotionViewerChara::kNoTurn; ++i) {
        std::snprintf(turn, sizeof turn, "Turn %3d度", i * 10 - 180);
        turns.push_back(PanelRow{turn, 33, i});
    }
    turns.push_back(PanelRow{"終了", 33, MotionViewerChara::kNoTurn});

    // Lists that depend on a sheet or a character start with one placeholder whose argument is -1,
    // the value a cancel also has, until a fill method replaces it. Entries have to stay in window
    // order, because the clean-up below destroys the windows numbered under the failing one.
    const struct {
        std::int32_t window;
        const char* title;
        std::vector<PanelRow> rows;
    } windows[kWindowCount] = {
        {kMain, "MotionViewer", mainItems},
        {kMainControl, "MotionViewer Control", controlItems},
        {kSelectAction, "Action(+R2:B-Off, R1:loop)", {{"<no_action>", 18, -1}}},
        {kCharaSpecKind, "CharaSpecKind", splitRows(kSpecKindItems, 22)},
        {kCharaSpecList, "Select CharaSpec", {{"<no data>", 23, -1}}},
        {kMapSetKind, "MapSetKind", splitRows(groups.c_str(), 24)},
        {kMapSetList, "Select MapSet", {{"<no_item>", 25, -1}}},
        {kSelectTrigger, "SelectTrigger", triggers},
        {kMapPos, "Jump Position", {{"<no_item>", 26, -1}}},
        {kWeaponSlot, "WeaponSlot", splitRows("Slot0|Slot1|Slot2|Slot3", 27)},
        {kWeaponModel, "Select Weapon", {{"<no data>", 28, -1}}},
        {kMark, "刻印＆コート選択", splitRows(marks.c_str(), 31)},
        {kSelectTurn, "Turn(+R1:Run, R2:Walk)", turns},
        {kExteSlot, "ExteSlot", splitRows("head|pdnt|neck|chst|back|sldr|hip|side|tato|tail", 29)},
        {kExteModel, "Select Exte", {{"<no data>", 30, -1}}},
    };
    for (const auto& w : windows) {
        if (!buildWindow(w.window, w.title, callback)) {
            // Without a menu manager (the product) the panel has no windows.
            debugPrintf("MotionViewer: no prototype menu manager: the panel has no windows\n");
            for (std::int32_t made = 0; made < w.window; ++made) menu::destroyWindowByName(W(made));
            return;
        }
        setRows(w.window, w.rows);
    }
    windows_ = true;
}

MotionViewerControlPanel::~MotionViewerControlPanel() {
    if (!windows_) return;
    for (std::int32_t w = 0; w < kWindowCount; ++w) menu::destroyWindowByName(W(w));
}

void MotionViewerControlPanel::open(std::int32_t window) const {
    if (windows_) menu::openWindow(W(window), 0);
}

// Notes the focused row of the three spec lists so that fillSpecs can return to it. The focus is
// read before the window closes.
void MotionViewerControlPanel::close(std::int32_t window) {
    if (!windows_) return;
    if (window == kCharaSpecList) specCursor_ = cursorOf(window);
    if (window == kWeaponModel) weaponCursor_ = cursorOf(window);
    if (window == kExteModel) exteCursor_ = cursorOf(window);
    menu::closeWindow(W(window));
}

// Lists the spec rows of one kind. A row's argument is its row number in the sheet, not its place
// in the list, so neither the filter nor the 128-row cut disturbs what specOfRow finds later.
void MotionViewerControlPanel::fillSpecs(std::int32_t window, std::int32_t kind, bool weaponList,
                                         std::int32_t command, std::int32_t* cache, std::int32_t* cursor) {
    if (!windows_) return;
    // Compared before the cache is overwritten: a refill with the same kind puts the cursor back
    // where close left it, while a new kind starts at the top.
    const bool same = *cache == kind;
    std::vector<PanelRow> rows;
    const std::int32_t count = rowCount("r_charaspec");
    for (std::int32_t row = 0; row < count; ++row) {
        const FixedName spec = specOfRow(row);
        if (!spec.isEmpty() && specKindOf(spec, weaponList) == kind) rows.push_back(PanelRow{label(spec), command, row});
    }
    keepFirstRows(rows, "spec");
    if (rows.empty()) rows.push_back(PanelRow{"<no data>", command, -1});
    setRows(window, rows);
    *cache = kind;
    setCursor(window, same ? *cursor : 0);
}

void MotionViewerControlPanel::fillSpecList(std::int32_t kind) {
    fillSpecs(kCharaSpecList, kind, false, 23, &specKind, &specCursor_);
}
// Passing true makes specKindOf give names starting with s the weapon list's kind; the other two
// fills pass false.
void MotionViewerControlPanel::fillWeaponList() {
    fillSpecs(kWeaponModel, kWeaponListKind, true, 28, &weaponKind, &weaponCursor_);
}
void MotionViewerControlPanel::fillExteList() { fillSpecs(kExteModel, kExteListKind, false, 30, &exteKind, &exteCursor_); }

// Forgetting actionsOf_ makes the next fillActions start at row 0, even with keepCursor.
void MotionViewerControlPanel::clearActions() {
    actionCount_ = 0;
    actionsOf_ = nullptr;
    if (windows_) setRows(kSelectAction, {{"<no_action>", 18, -1}});
}

void MotionViewerControlPanel::fillActions(const MotionViewerChara* chara, bool keepCursor) {
    if (!chara) return clearActions();
    // Read before setRows, which removes the focused row. Comparing the pointers keeps one
    // character's cursor from being applied to another's list.
    const std::int32_t cursor = keepCursor && chara == actionsOf_ && windows_ ? cursorOf(kSelectAction) : 0;
    // The full count is stored ahead of the windows_ test, so it holds without a menu too. The
    // list may show fewer rows, such as 128 of 300 motions.
    actionCount_ = chara->motionCount;
    actionsOf_ = chara;
    if (!windows_) return;
    std::vector<PanelRow> rows;
    for (std::int32_t i = 0; i < chara->motionCount; ++i) rows.push_back(PanelRow{label(chara->motions[i]), 18, i});
    keepFirstRows(rows, "action");
    if (rows.empty()) rows.push_back(PanelRow{"<no_action>", 18, -1});
    setRows(kSelectAction, rows);
    setCursor(kSelectAction, cursor);
}

void MotionViewerControlPanel::fillMapSetList(std::int32_t group) {
    previousMapSetKind = mapSetKind;
    mapSetKind = group;
    // The first choice and a repeat of the same group pass silently; only a change from one group
    // to another prints the note, and only once.
    if (previousMapSetKind != -1 && previousMapSetKind != group) {
        static bool said = false;
        if (!said) debugPrintf("MotionViewer: no background registration of a map-set group's resources\n");
        said = true;
    }
    if (!windows_) return;
    std::vector<PanelRow> rows;
    const std::int32_t count = rowCount("r_mapset");
    for (std::int32_t row = 0; row < count; ++row) {
        const FixedName name = mapSetOfRow(row);
        if (!name.isEmpty() && mapSetGroupOf(name) == group) rows.push_back(PanelRow{label(name), 25, row});
    }
    keepFirstRows(rows, "map set");
    if (rows.empty()) rows.push_back(PanelRow{"<no_item>", 25, -1});
    setRows(kMapSetList, rows);
}

// Lists the positions that belong to one map block. Records are looked up by number from 0000 and
// the walk ends at the first missing one, so the numbering must have no gaps: without 0005, 0006
// is not reached.
void MotionViewerControlPanel::fillJumpPositions(std::int32_t blockIndex) {
    previousMapSetBlock = mapSetBlock;
    mapSetBlock = blockIndex;
    if (!windows_) return;
    std::vector<PanelRow> rows;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_debug")) : nullptr;
    char name[24];
    for (std::int32_t n = 0; sheet && n < 10000 && std::int32_t(rows.size()) < kMaxJumpPositions; ++n) {
        std::snprintf(name, sizeof name, "dbg_pc_pos_%04d", n);
        const std::uint8_t* row = sheet->findRecord(FixedName::fromText(name));
        if (!row) break;
        // Records of other blocks are passed over without using a row, so the record number n, not
        // the place in the list, has to be the argument.
        if (static_cast<std::int32_t>(ds::readRecordWord(row, 1)) != blockIndex) continue;
        const char* text = sheet->text(ds::readRecordWord(row, 3));
        // A record without text is shown under its own name.
        rows.push_back(PanelRow{text ? text : name, 26, n});
    }
    if (rows.empty()) rows.push_back(PanelRow{"<no_item>", 26, -1});
    setRows(kMapPos, rows);
}

// A number outside the table gives an empty name instead of a read past the end.
const char* MotionViewerControlPanel::windowName(std::int32_t window) {
    return window >= 0 && window < kWindowCount ? kWindowNames[window] : "";
}

// The first rule whose set characters all match decides: "n_l01" is kKindNpc3, "n_a01" kKindNpc2
// and "n001" kKindNpc. If the plain n rule stood first it would catch all three. A name that fits
// no rule counts as kKindEtc.
std::int32_t MotionViewerControlPanel::specKindOf(const FixedName& spec, bool weaponList) {
    const char* c = spec.chars;
    for (const KindRule& rule : kKindRules) {
        if (c[0] != rule.first) continue;
        if (rule.second && c[1] != rule.second) continue;
        if (rule.third && c[2] != rule.third) continue;
        if (rule.kind == kKindSummon && weaponList) return kWeaponListKind;
        return rule.kind;
    }
    return kKindEtc;
}

namespace {

// False without a pad, so commands 20 and 21 still work then. R1 with left or right picks a
// look-at partner in MotionViewerChara::update, and onKey leaves the current character alone while
// R1 is down.
bool rightButton1Held() {
    const io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    return pad && (pad->buttons & io::pad::kRightButton1) != 0;
}

}  // namespace

// Single entry for the panel's rows and cancels. The viewer's lock is taken before its members are
// touched and held until the return, so a state change and the data stored with it appear together
// to other holders of the lock.
std::int32_t ControlPanelCallback::onKey(std::int32_t key, std::intptr_t command, std::intptr_t value) {
    const std::int32_t kind = static_cast<std::int32_t>(command);
    // A cancel becomes -1 whatever value came with it, so the cases below need one test for the
    // cancel key and the placeholder rows.
    const std::int32_t argument = key == PrototypeMenu::kKeyCancel ? -1 : static_cast<std::int32_t>(value);
    MotionViewer& v = *viewer_;
    ThreadUtil::MutexExLock held(&v.lock);
    const bool cancel = argument == -1;
    // A chosen spec row: loaded (load, then add) or added at once when resident; a row the
    // sheet does not hold counts as a cancel.
    auto chooseSpec = [&](bool create, std::int32_t loadState, std::int32_t addState, std::int32_t back) {
        // A cancel skips the sheet lookup, so an empty spec covers both it and a missing row; only
        // the missing row is logged.
        const FixedName spec = cancel ? FixedName{} : MotionViewerControlPanel::specOfRow(argument);
        if (spec.isEmpty()) {
            if (!cancel) debugPrintf("MotionViewer: \"r_charaspec\" has no row %d\n", argument);
            return v.changeState(back, 0);
        }
        v.changeState(v.requestChara(spec, create) == 1 ? loadState : addState, 0);
    };
    switch (kind) {
    case 0: v.changeState(MotionViewer::kStateSpecKind, 0); break;
    case 1: v.removeCurrent(); break;
    case 2: v.changeState(MotionViewer::kStateMapSetKind, 0); break;
    case 3: v.returnToField(); break;
    case 4: v.changeState(MotionViewer::kStateJumpList, 0); break;
    case 5: v.changeState(MotionViewer::kStateRemoveAll, 0); break;
    case 6: v.changeState(MotionViewer::kStateWeaponSlot, 0); break;
    case 7: v.changeState(MotionViewer::kStateExteSlot, 0); break;
    case 8: v.changeState(MotionViewer::kStateMark, 0); break;
    case 9: v.changeState(MotionViewer::kStateMainControl, 0); break;
    // The main menu's cancel, which needs a current character to reach the control window. Command
    // 9, the cancel of the action and trigger lists, goes there without that test.
    case 10:
        if (v.currentChara()) v.changeState(MotionViewer::kStateMainControl, 0);
        break;
    case 11: v.changeState(MotionViewer::kStateClose, 0); break;
    case 12: v.changeState(MotionViewer::kStateMainMenu, 0); break;
    case 13: v.sendCharaCommand(argument); break;
    case 14: v.sendCharaCommand(4); break;
    // The two list commands set the selector and then fall into 15, which picks its window by the
    // selector just set; the order of the labels matters.
    case 16:
    case 17:
        v.setActionSelector(kind == 16);
        [[fallthrough]];
    case 15:
        v.changeState(v.selector == 0 ? MotionViewer::kStateActionWindow : MotionViewer::kStateTriggerWindow, 0);
        break;
    // fillActions numbers its rows without filtering, so the argument is also the index into the
    // character's motions. The placeholder passes -1 on, and the control window follows either
    // way.
    case 18:
        v.setCurrentMotion(argument);
        v.changeState(MotionViewer::kStateMainControl, 0);
        break;
    case 19:
        v.setCurrentTrigger(argument);
        v.changeState(MotionViewer::kStateMainControl, 0);
        break;
    case 20:
    case 21:
        if (!rightButton1Held()) v.selectNeighbour(kind == 21);
        break;
    // 22, 24, 26, 27 and 29 share one pattern: the chosen argument travels along as the new
    // state's argument, and a cancel returns to the main menu.
    case 22: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateSpecList, argument); break;
    // The last argument is where a cancel or a missing row leads, here one level up to the kind
    // list.
    case 23: chooseSpec(true, MotionViewer::kStateWaitLoad, MotionViewer::kStateAddPending, MotionViewer::kStateSpecKind); break;
    case 24: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateMapSetList, argument); break;
    case 25: {
        // As in chooseSpec, an empty name covers both a cancel and a missing row; both return to
        // the group list.
        const FixedName name = cancel ? FixedName{} : MotionViewerControlPanel::mapSetOfRow(argument);
        if (name.isEmpty()) {
            if (!cancel) debugPrintf("MotionViewer: \"r_mapset\" has no row %d\n", argument);
            v.changeState(MotionViewer::kStateMapSetKind, 0);
        } else {
            v.enterMapSet(name);
        }
        break;
    }
    case 26: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateJumpStart, argument); break;
    case 27: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateWeaponList, argument); break;
    case 28:
        // Unlike 23, this and 30 pass false for create, and a cancel goes back to the slot choice.
        chooseSpec(false, MotionViewer::kStateWeaponLoad, MotionViewer::kStateAttachWeapon, MotionViewer::kStateWeaponSlot);
        break;
    case 29: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateExteList, argument); break;
    case 30:
        chooseSpec(false, MotionViewer::kStateExteLoad, MotionViewer::kStateAttachExte, MotionViewer::kStateExteSlot);
        break;
    case 31: debugPrintf("紋章切り替えは廃止\n"); break;
    case 32: v.changeState(MotionViewer::kStateTurn, 0); break;
    case 33:
        // Only the row after the angles leaves the turn list. An angle changes no state here, so
        // several turns can be tried one after another.
        if (argument == MotionViewerChara::kNoTurn) {
            v.changeState(MotionViewer::kStateMainControl, 0);
        } else {
            // Stored before the command goes out, because character command 8 takes the viewer's
            // turn item. Row 27, for example, asks for 90 degrees.
            v.turnItem = argument;
            v.sendCharaCommand(8);
        }
        break;
    case 34: v.startSurvey(); break;
    case 35:
        v.startListMode();
        // The state changes only if startListMode has left the list active; otherwise the panel
        // stays where it was.
        if (v.testList.active) v.changeState(MotionViewer::kStateListReload, 0);
        break;
    default: break;
    }
    return PrototypeMenu::kFeedbackNone;
}

}  // namespace vireo::motionviewer
