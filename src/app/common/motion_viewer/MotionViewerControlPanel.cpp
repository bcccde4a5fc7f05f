#include <app/common/ds/Datasheet.h>
#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerControlPanel.h>
#include <app/common/prototype/PrototypeMenuWindow.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace vireo::motionviewer {

namespace {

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

using Kit = PrototypeMenu::Window;

const char* W(std::int32_t window) { return MotionViewerControlPanel::windowName(window); }

FixedName rowName(const char* sheetName, std::int32_t row) {
    FixedName name{};
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText(sheetName)) : nullptr;
    if (sheet && row >= 0 && row < sheet->getCount(false) && sheet->getRowNameById(&name, row, false) != 0)
        name = FixedName{};
    return name;
}

std::int32_t rowCount(const char* sheetName) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText(sheetName)) : nullptr;
    return sheet ? sheet->getCount(false) : 0;
}

std::string label(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, FixedName::kSize)); }

}  // namespace

FixedName MotionViewerControlPanel::specOfRow(std::int32_t row) { return rowName("r_charaspec", row); }
FixedName MotionViewerControlPanel::mapSetOfRow(std::int32_t row) { return rowName("r_mapset", row); }

std::int32_t MotionViewerControlPanel::mapSetGroupOf(const FixedName& name) {
    if (strnlen(name.chars, FixedName::kSize) >= 10) {
        for (std::int32_t g = 0; g < kMapSetGroupCount - 1; ++g)
            if (std::memcmp(name.chars + 6, kMapSetGroups[g].code, 4) == 0) return g;
    }
    return kMapSetGroupCount - 1;
}

MotionViewerControlPanel::MotionViewerControlPanel(PrototypeMenu::CallBack* callback) {
    if (!callback) return;
    windows_ = true;
    constexpr float kX = 40.0f, kY = 60.0f, kWidth = 320.0f, kHeight = 400.0f;
    // The main menu and the main control: one item per panel command.
    Kit::createList(W(kMain), kX, kY, kWidth, kHeight, callback, 10);
    Kit::setTitle(W(kMain), "MotionViewer");
    const struct {
        const char* label;
        std::int32_t command, argument;
    } mainItems[] = {
        {"Load Chara", 0, 0},     {"Remove Chara", 1, 0}, {"Remove All", 5, 0},    {"Map Set", 2, 0},
        {"Jump Position", 4, 0},  {"Return To Field", 3, 0}, {"Weapon", 6, 0},     {"Exte", 7, 0},
        {"Mark", 8, 0},           {"Control", 10, 0},     {"Memory Survey", 34, 0}, {"Test List", 35, 0},
        {"Close", 11, 0},
    },
      controlItems[] = {
          {"Play", 14, 0},        {"Action / Trigger", 15, 0}, {"<< List", 16, 0},  {"List >>", 17, 0},
          {"Next Chara", 20, 0},  {"Prev Chara", 21, 0},       {"Turn", 32, 0},     {"Battle Stance", 13, 0},
          {"Walk", 13, 1},        {"Stand", 13, 2},            {"Reset Motion", 13, 3}, {"Reset Action", 13, 7},
          {"Menu", 12, 0},
      };
    for (const auto& item : mainItems) Kit::addItem(W(kMain), item.label, item.command, item.argument);
    Kit::createList(W(kMainControl), kX, kY, kWidth, kHeight, callback, 12);
    Kit::setTitle(W(kMainControl), "MotionViewer Control");
    for (const auto& item : controlItems) Kit::addItem(W(kMainControl), item.label, item.command, item.argument);

    Kit::createSelection(W(kCharaSpecKind), "CharaSpecKind", kSpecKindItems, 0, 0, callback, 22);
    Kit::createList(W(kCharaSpecList), kX, kY, kWidth, kHeight, callback, 23);
    Kit::setTitle(W(kCharaSpecList), "Select CharaSpec");
    std::string groups;
    for (const MapSetGroup& g : kMapSetGroups) groups += (groups.empty() ? "" : "|") + std::string(g.name);
    Kit::createSelection(W(kMapSetKind), "MapSetKind", groups.c_str(), 0, 0, callback, 24);
    Kit::createList(W(kMapSetList), kX, kY, kWidth, kHeight, callback, 25);
    Kit::setTitle(W(kMapSetList), "Select MapSet");
    Kit::createList(W(kMapPos), kX, kY, kWidth, kHeight, callback, 26);
    Kit::setTitle(W(kMapPos), "Jump Position");
    Kit::createSelection(W(kWeaponSlot), "WeaponSlot", "Slot0|Slot1|Slot2|Slot3", 0, 0, callback, 27);
    Kit::createList(W(kWeaponModel), kX, kY, kWidth, kHeight, callback, 28);
    Kit::setTitle(W(kWeaponModel), "Select Weapon");
    Kit::createSelection(W(kExteSlot), "ExteSlot", "head|pdnt|neck|chst|back|sldr|hip|side|tato|tail", 0, 0,
                            callback, 29);
    Kit::createList(W(kExteModel), kX, kY, kWidth, kHeight, callback, 30);
    Kit::setTitle(W(kExteModel), "Select Exte");
    std::string marks;
    static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    for (std::int32_t i = 0; i < 24; ++i) {
        marks += std::string(i ? "|" : "") + "番号" + (i >= 10 ? kDigits[i / 10] : "") + kDigits[i % 10];
    }
    Kit::createSelection(W(kMark), "刻印＆コート選択", marks.c_str(), 0, 0, callback, 31);

    Kit::createList(W(kSelectAction), kX, kY, kWidth, kHeight, callback, 9);
    Kit::setTitle(W(kSelectAction), "Action(+R2:B-Off, R1:loop)");
    clearActions();
    Kit::createList(W(kSelectTrigger), kX, kY, kWidth, kHeight, callback, 9);
    Kit::setTitle(W(kSelectTrigger), "SelectTrigger");
    for (std::int32_t i = 0; i < MotionViewerChara::kTriggerCount; ++i)
        Kit::addItem(W(kSelectTrigger), MotionViewerChara::trigger(i).label, 19, i);
    Kit::createList(W(kSelectTurn), kX, kY, kWidth, kHeight, callback, 33);
    Kit::setTitle(W(kSelectTurn), "Turn(+R1:Run, R2:Walk)");
    char turn[32];
    for (std::int32_t i = 0; i < MotionViewerChara::kNoTurn; ++i) {
        std::snprintf(turn, sizeof turn, "Turn %3d度", i * 10 - 180);
        Kit::addItem(W(kSelectTurn), turn, 33, i);
    }
    Kit::addItem(W(kSelectTurn), "終了", 33, MotionViewerChara::kNoTurn);
}

MotionViewerControlPanel::~MotionViewerControlPanel() {
    if (!windows_) return;
    for (std::int32_t w = 0; w < kWindowCount; ++w) Kit::destroy(W(w));
}

void MotionViewerControlPanel::open(std::int32_t window) const {
    if (windows_) Kit::open(W(window));
}

void MotionViewerControlPanel::close(std::int32_t window) {
    if (!windows_) return;
    if (window == kCharaSpecList) specCursor_ = Kit::cursor(W(window));
    if (window == kWeaponModel) weaponCursor_ = Kit::cursor(W(window));
    if (window == kExteModel) exteCursor_ = Kit::cursor(W(window));
    Kit::close(W(window));
}

void MotionViewerControlPanel::fillSpecs(std::int32_t window, std::int32_t kind, bool weaponList,
                                         std::int32_t command, std::int32_t* cache, std::int32_t* cursor) {
    if (!windows_) return;
    const bool same = *cache == kind;
    Kit::clear(W(window));
    const std::int32_t rows = rowCount("r_charaspec");
    for (std::int32_t row = 0; row < rows; ++row) {
        const FixedName spec = specOfRow(row);
        if (!spec.isEmpty() && specKindOf(spec, weaponList) == kind)
            Kit::addItem(W(window), label(spec).c_str(), command, row);
    }
    if (Kit::itemCount(W(window)) == 0) Kit::addItem(W(window), "<no data>", command, -1);
    *cache = kind;
    Kit::setCursor(W(window), same ? *cursor : 0);
}

void MotionViewerControlPanel::fillSpecList(std::int32_t kind) {
    fillSpecs(kCharaSpecList, kind, false, 23, &specKind, &specCursor_);
}
void MotionViewerControlPanel::fillWeaponList() {
    fillSpecs(kWeaponModel, kWeaponListKind, true, 28, &weaponKind, &weaponCursor_);
}
void MotionViewerControlPanel::fillExteList() { fillSpecs(kExteModel, kExteListKind, false, 30, &exteKind, &exteCursor_); }

void MotionViewerControlPanel::clearActions() {
    actionCount_ = 0;
    actionsOf_ = nullptr;
    if (!windows_) return;
    Kit::clear(W(kSelectAction));
    Kit::addItem(W(kSelectAction), "<no_action>", 18, -1);
}

void MotionViewerControlPanel::fillActions(const MotionViewerChara* chara, bool keepCursor) {
    if (!chara) return clearActions();
    const std::int32_t cursor = keepCursor && chara == actionsOf_ ? Kit::cursor(W(kSelectAction)) : 0;
    actionCount_ = chara->motionCount;
    actionsOf_ = chara;
    if (!windows_) return;
    Kit::clear(W(kSelectAction));
    for (std::int32_t i = 0; i < chara->motionCount; ++i)
        Kit::addItem(W(kSelectAction), label(chara->motions[i]).c_str(), 18, i);
    if (chara->motionCount == 0) Kit::addItem(W(kSelectAction), "<no_action>", 18, -1);
    Kit::setCursor(W(kSelectAction), cursor);
}

void MotionViewerControlPanel::fillMapSetList(std::int32_t group) {
    previousMapSetKind = mapSetKind;
    mapSetKind = group;
    if (previousMapSetKind != -1 && previousMapSetKind != group) {
        static bool said = false;
        if (!said) debugPrintf("MotionViewer: no background registration of a map-set group's resources\n");
        said = true;
    }
    if (!windows_) return;
    Kit::clear(W(kMapSetList));
    const std::int32_t rows = rowCount("r_mapset");
    for (std::int32_t row = 0; row < rows; ++row) {
        const FixedName name = mapSetOfRow(row);
        if (!name.isEmpty() && mapSetGroupOf(name) == group) Kit::addItem(W(kMapSetList), label(name).c_str(), 25, row);
    }
    if (Kit::itemCount(W(kMapSetList)) == 0) Kit::addItem(W(kMapSetList), "<no_item>", 25, -1);
}

void MotionViewerControlPanel::fillJumpPositions(std::int32_t blockIndex) {
    previousMapSetBlock = mapSetBlock;
    mapSetBlock = blockIndex;
    if (!windows_) return;
    Kit::clear(W(kMapPos));
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_debug")) : nullptr;
    char name[24];
    for (std::int32_t n = 0; sheet && n < 10000 && Kit::itemCount(W(kMapPos)) < kMaxJumpPositions; ++n) {
        std::snprintf(name, sizeof name, "dbg_pc_pos_%04d", n);
        const std::uint8_t* row = sheet->findRecord(FixedName::fromText(name));
        if (!row) break;
        if (static_cast<std::int32_t>(ds::readRecordWord(row, 1)) != blockIndex) continue;
        const char* text = sheet->text(ds::readRecordWord(row, 3));
        Kit::addItem(W(kMapPos), text ? text : name, 26, n);
    }
    if (Kit::itemCount(W(kMapPos)) == 0) Kit::addItem(W(kMapPos), "<no_item>", 26, -1);
}

const char* MotionViewerControlPanel::windowName(std::int32_t window) {
    return window >= 0 && window < kWindowCount ? kWindowNames[window] : "";
}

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

bool rightButton1Held() {
    const io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    return pad && (pad->buttons & io::pad::kRightButton1) != 0;
}

}  // namespace

std::int32_t ControlPanelCallback::onKey(std::int32_t key, std::intptr_t command, std::intptr_t value) {
    const std::int32_t kind = static_cast<std::int32_t>(command);
    const std::int32_t argument = key == PrototypeMenu::kKeyCancel ? -1 : static_cast<std::int32_t>(value);
    MotionViewer& v = *viewer_;
    ThreadUtil::MutexExLock held(&v.lock);
    const bool cancel = argument == -1;
    // A chosen spec row: loaded (load, then add) or added at once when resident; a row the
    // sheet does not hold counts as a cancel.
    auto chooseSpec = [&](bool create, std::int32_t loadState, std::int32_t addState, std::int32_t back) {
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
    case 10:
        if (v.currentChara()) v.changeState(MotionViewer::kStateMainControl, 0);
        break;
    case 11: v.changeState(MotionViewer::kStateClose, 0); break;
    case 12: v.changeState(MotionViewer::kStateMainMenu, 0); break;
    case 13: v.sendCharaCommand(argument); break;
    case 14: v.sendCharaCommand(4); break;
    case 16:
    case 17:
        v.setActionSelector(kind == 16);
        [[fallthrough]];
    case 15:
        v.changeState(v.selector == 0 ? MotionViewer::kStateActionWindow : MotionViewer::kStateTriggerWindow, 0);
        break;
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
    case 22: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateSpecList, argument); break;
    case 23: chooseSpec(true, MotionViewer::kStateWaitLoad, MotionViewer::kStateAddPending, MotionViewer::kStateSpecKind); break;
    case 24: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateMapSetList, argument); break;
    case 25: {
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
        chooseSpec(false, MotionViewer::kStateWeaponLoad, MotionViewer::kStateAttachWeapon, MotionViewer::kStateWeaponSlot);
        break;
    case 29: v.changeState(cancel ? MotionViewer::kStateMainMenu : MotionViewer::kStateExteList, argument); break;
    case 30:
        chooseSpec(false, MotionViewer::kStateExteLoad, MotionViewer::kStateAttachExte, MotionViewer::kStateExteSlot);
        break;
    case 31: debugPrintf("紋章切り替えは廃止\n"); break;
    case 32: v.changeState(MotionViewer::kStateTurn, 0); break;
    case 33:
        if (argument == MotionViewerChara::kNoTurn) {
            v.changeState(MotionViewer::kStateMainControl, 0);
        } else {
            v.turnItem = argument;
            v.sendCharaCommand(8);
        }
        break;
    case 34: v.startSurvey(); break;
    case 35:
        v.startListMode();
        if (v.testList.active) v.changeState(MotionViewer::kStateListReload, 0);
        break;
    default: break;
    }
    return PrototypeMenu::kFeedbackNone;
}

}  // namespace vireo::motionviewer
