/*
 * Drives the field debug pages from tables: parallel arrays give each item its key, label, value
 * names, range and two routines, one to apply a key and one to write the label. A key enters
 * through onKey, whose change routine steps the value held by the kit, passes it to the matching
 * game switch and flags the item. The next onChange rewrites the flagged labels, and onOpen
 * rewrites them all. Marker items work on the shared gMarkerEditor state instead of the kit's
 * value. The page constructors fill the tables, so a page has to exist before its window is built.
 */
#include <app/common/debug/menu/FieldDebugPages.h>

#include <app/common/debug_draw/ShiftJisText.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/ai/FieldAi.h>
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <app/common/main/AppDebugRecord.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneDebugSwitches.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/ScenePathDebugView.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::DebugMenu {
namespace {

namespace Kit = PrototypeMenu;
using field::ai::FieldAiCounters;
using field::ai::FieldAiDebugSwitches;

constexpr std::size_t kLabelSize = 64;
constexpr std::int32_t kMarkerCategory = 3;

// Labels and value names are written in UTF-8 here; the kit draws Shift_JIS. Plain ASCII is
// handed on as it is (the converter keeps only 64 texts for the run).
const char* shown(const char* utf8, char* buffer, std::size_t size) {
    // The result is either utf8 itself or buffer, so both must outlive its use. "ON" comes back
    // untouched, while "道" starts with byte 0xE9 and is converted into buffer. The cast is needed
    // because plain char may be signed, and then no byte would reach 0x80.
    if (utf8 == nullptr) return "";
    for (const char* p = utf8; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) {
            std::snprintf(buffer, size, "%s", debug::shiftJis(utf8));
            return buffer;
        }
    return utf8;
}

// Labels are cut to the kit's 64 bytes.
__attribute__((format(printf, 2, 3))) void formatLabel(char* out, const char* format, ...) {
    // The buffer must have kLabelSize bytes, since its size is not passed; vsnprintf ends the text
    // within them. The format attribute lets the compiler check the arguments as it does for
    // printf.
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, kLabelSize, format, args);
    va_end(args);
}

void writeLabel(FieldDebugPageTable& table, std::int32_t item, const char* text) {
    Kit::setItemLabel(table.window, table.keys[item], text);
    Kit::refreshItemLabel(table.window, table.keys[item]);
}

// The kit holds the current value and the table only its range, so every reader asks the kit.
std::int32_t itemValue(const FieldDebugPageTable& table, std::int32_t item) {
    return Kit::getItemValue(table.window, table.keys[item]);
}

// ---- The field items ----

constexpr const char* kFieldKeys[DebugMenuPageFieldAi::kItemCount] = {
    "dflag.f.PlayerNearPathSartchDraw.debugDraw",
    "dflag.f.pathSartchDraw.Flag",
    "dflag.f.pathSartchDrawStyle.Flag",
    "dflag.f.PathSartchWarnDraw.Flag",
    "dflag.f.PositionMarkerEdit.Flag",
    "dflag.f.PositionMarkerEditSelect.Flag",
    "dflag.f.PositionMarkerEditX.Flag",
    "dflag.f.PositionMarkerEditY.Flag",
    "dflag.f.PositionMarkerEditZ.Flag",
    "dflag.f.PositionMarkerEditVolume.Flag",
    "dflag.f.Test.Flag",
    "dflag.f.Field.Attack.Effect.Flag",
    "dflag.f.Field.Attack.Collision.Flag",
    "dflag.f.Field.Ai.Instance",
    "dflag.f.Field.Ai.Talk.Mode",
    "dflag.f.Field.Ai.Disable.Party",
    "dflag.f.Field.Ai.Disable.Npc",
    "dflag.f.Field.Ai.Disable.Enemy",
    "dflag.f.Field.Ai.Gene.Resume",
    "dflag.f.Field.Ai.Gene.Suspend",
    "dflag.f.Field.Ai.Factor",
    "dflag.f.Field.Ai.All.Dead",
    "dflag.f.Field.Ai.Find.Mode",
};

// Same order as kFieldKeys, gFieldChoices and kFieldItems. The index also selects the cases in
// applyFieldItem, applyFieldChoiceItem and applyMarkerItem, so an item inserted in the middle
// shifts all of them.
constexpr const char* kFieldLabels[DebugMenuPageFieldAi::kItemCount] = {
    "PcNearPathSartchDraw", "pathSartchDraw", "pathSartchStyle", "ai-pathSartchDraw", "PositionMarkerEdit",
    "MarkerSelect:[○Reset]", "PositionMarkerEditX", "PositionMarkerEditY", "PositionMarkerEditZ",
    "PositionMarkerEditVolume", "SceneHiMoveInstanceCount", "攻撃エフェクト", "攻撃判定", "FieldAiInstance情報",
    "トークモード", "State", "ＮＰＣＡＩ停止", "敵ＡＩ停止", "実行中ジェネレータ", "停止中ジェネレータ",
    "実行ファクター", "殺人", "敵発見モード",
};

// Name lists end with a null pointer, which formatItemLabel relies on to detect a value without a
// name. The number of names should match the item's range: six here for 0 to 5.
constexpr const char* kPathDrawNames[] = {"Off", "FloorConnectNear", "FloorConnect", "AllNear", "All", "SafePos", nullptr};
constexpr const char* kPathStyleNames[] = {"Off", "道", "狭い", "ジャンプ", "ハシゴ", "シャッター", nullptr};
constexpr const char* kOffOnNames[] = {"OFF", "ON", nullptr};
constexpr const char* kPushNames[] = {"push", nullptr};
constexpr const char* kFindModeNames[] = {"そのまま", "すぐに発見", "発見しない", nullptr};

// "001:椅子に座る" .. "125:店員座わり"; an action without a name shows "%03d:".
char gIdleActionTexts[field::ai::kIdleActionCount][48];
// One entry more than there are actions, so that the last stays null and ends the list.
const char* gIdleActionNames[field::ai::kIdleActionCount + 1] = {};

// Value i shows the number i + 1, so value 0 reads "001:" and the action's name. Longer texts are
// cut to 48 bytes. Has to run before the field window shows item 15.
void buildIdleActionNames() {
    for (std::int32_t i = 0; i < field::ai::kIdleActionCount; ++i) {
        std::snprintf(gIdleActionTexts[i], sizeof gIdleActionTexts[i], "%03d:%s", int(i + 1),
                      field::ai::idleActionName(i));
        gIdleActionNames[i] = gIdleActionTexts[i];
    }
}

// Null for items whose label needs no names: switches show true or false, and the marker items
// have their own label routine.
const char* const* gFieldChoices[DebugMenuPageFieldAi::kItemCount] = {
    nullptr, kPathDrawNames, kPathStyleNames, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, kOffOnNames,    kOffOnNames,     kPushNames, nullptr, gIdleActionNames, nullptr, nullptr, nullptr,
    nullptr, nullptr, kPushNames, kFindModeNames,
};

constexpr FieldDebugItem item(std::int32_t kind, std::int32_t minimum, std::int32_t maximum,
                              FieldDebugChangeRoutine change, FieldDebugLabelRoutine label) {
    return FieldDebugItem{kind, minimum, maximum, 0, change, label};
}
// With a range of 0 to 1 either direction toggles: from 1, next gives 2 and wraps to 0; from 0,
// previous gives -1 and wraps to 1.
constexpr FieldDebugItem fieldSwitch() {
    return item(FieldDebugItem::kSwitch, 0, 1, applyFieldItem, formatItemLabel);
}
// A maximum of 0 makes a push button: the value stays 0, but the change routine still runs for
// each key.
constexpr FieldDebugItem fieldChoice(std::int32_t maximum) {
    return item(FieldDebugItem::kChoice, 0, maximum, applyFieldItem, formatItemLabel);
}
// The kit's value is only a dummy here; what the label shows comes from gMarkerEditor. Stepping it
// serves to flag the item for a new label.
constexpr FieldDebugItem markerItem() {
    return item(FieldDebugItem::kNumber, 0, 1, applyMarkerItem, formatMarkerItemLabel);
}
// As an action it is passed over by formatItemLabel, so the label set when the window was built
// stays.
constexpr FieldDebugItem returnItem() {
    return item(FieldDebugItem::kAction, 0, 0, returnToParentPage, formatItemLabel);
}
// applySwitchItem does no more than step the value, so the state lives in the kit under the item's
// key.
constexpr FieldDebugItem statusSwitch() {
    return item(FieldDebugItem::kSwitch, 0, 1, applySwitchItem, formatItemLabel);
}

// Each maximum has to agree with the names at the same index in gFieldChoices, for example 2 for
// the three names of item 22.
constexpr FieldDebugItem kFieldItems[DebugMenuPageFieldAi::kItemCount] = {
    fieldSwitch(),
    item(FieldDebugItem::kChoice, 0, 5, applyFieldChoiceItem, formatItemLabel),
    item(FieldDebugItem::kChoice, 0, 5, applyFieldChoiceItem, formatItemLabel),
    fieldSwitch(),
    markerItem(),
    markerItem(),
    markerItem(),
    markerItem(),
    markerItem(),
    markerItem(),
    item(FieldDebugItem::kAction, 0, 0, reportHiMoveCounts, formatItemLabel),
    fieldChoice(1),
    fieldChoice(1),
    fieldChoice(0),
    fieldSwitch(),
    fieldChoice(field::ai::kIdleActionCount - 1),
    fieldSwitch(),
    fieldSwitch(),
    fieldSwitch(),
    fieldSwitch(),
    fieldSwitch(),
    fieldChoice(0),
    item(FieldDebugItem::kChoice, 0, 2, applyFieldChoiceItem, formatItemLabel),
};

// ---- The status, display and test pages ----

constexpr const char* kStatusKeys[DebugMenuPageFieldAiDebugStatus::kItemCount] = {
    "dflag.f.FieldAiDebugStatus.LinkState",   "dflag.f.FieldAiDebugStatus.AiAggressiveState",
    "dflag.f.FieldAiDebugStatus.AiTerritoryInside", "dflag.f.FieldAiDebugStatus.AiActionState",
    "dflag.f.FieldAiDebugStatus.AiFindLevel", "dflag.f.FieldAiDebugStatus.AiActive",
    "dflag.f.FieldAiDebugStatus.AiCallBack",  "dflag.f.FieldAiDebugStatus.FmsState",
    "dflag.f.FieldAiDebugStatus.MoveState",   "dflag.f.FieldAiDebugStatus.ExistCore",
    "dflag.f.FieldAiDebugStatus.Return",
};
constexpr const char* kStatusLabels[DebugMenuPageFieldAiDebugStatus::kItemCount] = {
    "LinkState", "AiAggressiveState", "AiTerritoryInside", "AiActionState", "AiFindLevel", "AiActive",
    "AiCallBack", "FmsState", "MoveState", "ExistCore", "戻る",
};
// Ten switches and the return item last, in the order of kStatusKeys.
constexpr FieldDebugItem kStatusItems[DebugMenuPageFieldAiDebugStatus::kItemCount] = {
    statusSwitch(), statusSwitch(), statusSwitch(), statusSwitch(), statusSwitch(), statusSwitch(),
    statusSwitch(), statusSwitch(), statusSwitch(), statusSwitch(), returnItem(),
};

constexpr const char* kDisplayKeys[DebugMenuPageFieldAiDebugStatusAiDisp::kItemCount] = {
    "dflag.f.FieldAiDebugStatusAiDisp.AiActionState", "dflag.f.FieldAiDebugStatusAiDisp.JumpBoxDisp",
    "dflag.f.FieldAiDebugStatusAiDisp.Return"};
constexpr const char* kDisplayLabels[DebugMenuPageFieldAiDebugStatusAiDisp::kItemCount] = {"AiActionState",
                                                                                            "JumpBoxDisp", "戻る"};
constexpr FieldDebugItem kDisplayItems[DebugMenuPageFieldAiDebugStatusAiDisp::kItemCount] = {
    statusSwitch(), statusSwitch(), returnItem()};

constexpr const char* kTestKeys[DebugMenuPageFieldAiDebugStatusTest::kItemCount] = {
    "dflag.f.FieldAiDebugStatusTest.posX", "dflag.f.FieldAiDebugStatusTest.posY",
    "dflag.f.FieldAiDebugStatusTest.posZ", "dflag.f.FieldAiDebugStatusTest.Return"};
constexpr const char* kTestLabels[DebugMenuPageFieldAiDebugStatusTest::kItemCount] = {"posX", "posY", "posZ",
                                                                                      "戻る"};
// The coordinates step by one and wrap at the ends: 1000 followed by next gives -1000.
constexpr FieldDebugItem kTestItems[DebugMenuPageFieldAiDebugStatusTest::kItemCount] = {
    item(FieldDebugItem::kNumber, -1000, 1000, applySwitchItem, formatItemLabel),
    item(FieldDebugItem::kNumber, -1000, 1000, applySwitchItem, formatItemLabel),
    item(FieldDebugItem::kNumber, -1000, 1000, applySwitchItem, formatItemLabel), returnItem()};

// Shared by the status, display and test pages, and sized for the status page, which has the most
// items of the three.
const char* const* const kNoChoices[DebugMenuPageFieldAiDebugStatus::kItemCount] = {};

// The name of the field window and the parent that the three other pages return to.
constexpr const char* kFieldWindow = "debug_menu_field";

// ---- The marker editor ----

constexpr const char* kMarkerKindNames[MarkerEditorState::kKindCount] = {
    "PLAYERENTRY", "ENEMYENTRY", "OBJECTENTRY", "NPCENTRY",   "BATTLEPOSITION", "POSITION",
    "HOMEPOSITION", "PARTYCHARAENTRY", "AIRPATH", "FIELDROUTE", "KEYFRAME", "AUTOENCOUNT",
    "ACTIONCIRCLE", "INTEREST", "GENERAL", "FAOBJECT",
};

// One editor state for the whole program: applyMarkerItem changes it, the label routine reads it,
// and markerEditor() hands it out.
MarkerEditorState gMarkerEditor;

// The data sheet when it has its layout manager; otherwise the editor starts again and the
// caller does nothing.
scene::SceneDataSheet* editorSheet() {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (sheet != nullptr && sheet->getLayoutManager() != nullptr) return sheet;
    // The label routine comes through here too, so merely refreshing a marker label without a
    // sheet restarts the editor.
    gMarkerEditor.reset();
    return nullptr;
}

std::int32_t markerCount(const scene::SceneDataSheet& sheet, std::int32_t kind) {
    const std::int32_t n = sheet.getInstanceCount(kMarkerCategory, kind);
    // A negative count is taken as an empty list, so callers may test for 0 alone.
    return n > 0 ? n : 0;
}

// A position past the end of the kind's list (the map's markers changed under it) selects the
// first marker; an empty list selects none and leaves the position as it was.
scene::Layout::VireoLayoutInstanceObject* selectedMarker(const scene::SceneDataSheet& sheet) {
    const std::int32_t count = markerCount(sheet, gMarkerEditor.kind);
    if (count == 0) return nullptr;
    // The corrected position is stored, not just used, so later steps and the highlighted marker
    // start from a valid place.
    if (gMarkerEditor.position < 0 || gMarkerEditor.position >= count) gMarkerEditor.position = 0;
    return sheet.findInstanceAt(kMarkerCategory, gMarkerEditor.kind, gMarkerEditor.position);
}

void markSelection(FieldDebugPageTable& table) {
    // Items 5 to 8 are the marker's name and its X, Y and Z, all of which show another marker once
    // the selection moves. onChange picks the flags up.
    for (std::int32_t i = 5; i <= 8 && i < table.count; ++i) table.changed[i] = 1;
}

// The first argument says which byte of the record holds the bit. Without a record the request is
// dropped.
void setRecordBit(std::atomic<std::uint8_t> main::AppDebugRecord::*byte, std::uint8_t bit, bool on) {
    if (main::AppDebugRecord* record = main::appDebugRecord()) main::AppDebugRecord::setBit(record->*byte, bit, on);
}

void printCountLine(const char* format, FieldAiCounters::Kind kind) {
    char line[1024];
    // The format must have exactly two int conversions, the current count first and the highest
    // second.
    std::snprintf(line, sizeof line, format, int(FieldAiCounters::current(kind)), int(FieldAiCounters::highest(kind)));
    debugPrintf("%s\n", line);
}

void sendKillToActors() {
    scene::Scene* world = scene::Scene::getInstance();
    if (world == nullptr) return;
    scene::SceneObjectTypeIterator objects;
    objects.begin(*world, 1);
    // The bound ends the walk after kObjectBudgets[1] objects, whatever the iterator would still
    // yield.
    std::int32_t index = 0;
    for (scene::SceneObject* object = objects.next(); object != nullptr && index < scene::Scene::kObjectBudgets[1];
         object = objects.next(), ++index)
        field::ai::FieldAi::sendEvent(object->handle(), 56, 1, nullptr);
}

}  // namespace

// Gives 0, 1 or 2 for any input: 4 becomes 1. The unsigned cast keeps negatives in range, as -1
// turns into 4294967295 and gives 0, where a signed remainder would give -1.
std::int32_t fieldDebugOperationKind(std::int32_t operation) { return std::int32_t(std::uint32_t(operation) % 3u); }

std::int32_t stepFieldDebugItem(FieldDebugPageTable& table, std::int32_t index, std::int32_t operation) {
    std::int32_t value = itemValue(table, index);
    const std::int32_t kind = fieldDebugOperationKind(operation);
    // Decide leaves value and flag alone, so callers apply the current value once more.
    if (kind == kFieldDebugDecide) return value;
    const FieldDebugItem& rule = table.items[index];
    value += kind == kFieldDebugPrevious ? -1 : 1;
    // Wraps at both ends, given minimum <= maximum. For a range of 0 to 5, next from 5 gives 6 and
    // then 0, and previous from 0 gives -1 and then 5.
    if (value > rule.maximum) value = rule.minimum;
    if (value < rule.minimum) value = rule.maximum;
    Kit::setItemValue(table.window, table.keys[index], value);
    // Flagged even when the range has a single value and nothing changed; the label is then just
    // written again.
    table.changed[index] = 1;
    return value;
}

void applySwitchItem(FieldDebugPageTable& table, std::int32_t index, std::int32_t operation) {
    stepFieldDebugItem(table, index, operation);
}

void applyFieldItem(FieldDebugPageTable& table, std::int32_t index, std::int32_t operation) {
    // Runs before the switch so that the cases see the new value. After decide it is the old one,
    // which makes decide repeat the item's action without changing it.
    const std::int32_t v = stepFieldDebugItem(table, index, operation);
    const std::int32_t on = v != 0 ? 1 : 0;
    switch (index) {
        // The switches are stored in relaxed order, so a reader must not conclude from one of them
        // that another has been set already.
        case 0: scene::SceneDebugSwitches::nearPlayerPathDraw.store(on, std::memory_order_relaxed); break;
        case 3: scene::SceneDebugSwitches::aiPathWarningDraw.store(on, std::memory_order_relaxed); break;
        case 10: reportHiMoveCounts(table, index, operation); break;
        case 11: setRecordBit(&main::AppDebugRecord::byte6, main::AppDebugRecord::kAttackEffectBit, on); break;
        case 12: setRecordBit(&main::AppDebugRecord::byte6, main::AppDebugRecord::kAttackCollisionBit, on); break;
        // The five lines print at any of the three keys, since the item has one value and the
        // operation is not looked at.
        case 13:
            printCountLine("Ai           : %05d - %05d", FieldAiCounters::kAi);
            printCountLine("AiItem       : %05d - %05d", FieldAiCounters::kItem);
            printCountLine("AiItemOnOff  : %05d - %05d", FieldAiCounters::kItemOnOff);
            printCountLine("AiFactor     : %05d - %05d", FieldAiCounters::kFactor);
            printCountLine("AiGeneragtor : %05d - %05d", FieldAiCounters::kGenerator);
            break;
        case 14:
            // The registry is dumped only while the talk bit is set in the debug flags; the mode
            // is stored either way.
            if ((main::appDebugFlags().load(std::memory_order_relaxed) & main::kAppDebugTalkBit) != 0)
                if (field::FieldInterface* root = field::FieldInterface::getInstance())
                    root->talkManager().dumpRegistry();
            FieldAiDebugSwitches::talkMode.store(on, std::memory_order_relaxed);
            break;
        // Stores v itself, as the item chooses among the idle actions; on would reduce it to 0 or
        // 1.
        case 15: FieldAiDebugSwitches::forcedIdleAction.store(v, std::memory_order_relaxed); break;
        case 16: FieldAiDebugSwitches::npcAiStopped().store(on, std::memory_order_relaxed); break;
        case 17: FieldAiDebugSwitches::enemyAiStopped().store(on, std::memory_order_relaxed); break;
        case 18: FieldAiDebugSwitches::runningGeneratorDisplay.store(on, std::memory_order_relaxed); break;
        case 19: FieldAiDebugSwitches::suspendedGeneratorDisplay.store(on, std::memory_order_relaxed); break;
        case 20: FieldAiDebugSwitches::runningFactorDisplay.store(on, std::memory_order_relaxed); break;
        // Left, right and decide all send the event, because the operation is not tested here.
        case 21: sendKillToActors(); break;
        default: break;
    }
}

void applyFieldChoiceItem(FieldDebugPageTable& table, std::int32_t index, std::int32_t operation) {
    // The setters below receive the number itself, which the item's range keeps within the names
    // of its list.
    const std::int32_t v = stepFieldDebugItem(table, index, operation);
    switch (index) {
        case 1: scene::setPathDebugDrawMode(v); break;
        case 2: scene::setPathDebugStyle(v); break;
        case 22: FieldAiDebugSwitches::detectionMode.store(v, std::memory_order_relaxed); break;
        default: break;
    }
}

void reportHiMoveCounts(FieldDebugPageTable&, std::int32_t, std::int32_t) { scene::printHiMoveInstanceCounts(); }

void returnToParentPage(FieldDebugPageTable& table, std::int32_t, std::int32_t) {
    Kit::closeWindow(table.window);
    // The own window is closed first, then the parent opens. A page without a parent, as the field
    // page is, just closes.
    if (table.parentWindow != nullptr) Kit::openWindowAt(table.parentWindow, Kit::Vector(-30.0f, 30.0f, 0.0f, 1.0f), -1);
}

void applyMarkerItem(FieldDebugPageTable& table, std::int32_t index, std::int32_t operation) {
    scene::SceneDataSheet* sheet = editorSheet();
    if (sheet == nullptr) return;
    const std::int32_t kind = fieldDebugOperationKind(operation);
    const bool decide = kind == kFieldDebugDecide;
    const std::int32_t direction = kind == kFieldDebugPrevious ? -1 : 1;
    // The returned value is not used; the call is made for its changed flag. Decide skips it, so a
    // case that alters its own label on decide must set the flag itself.
    if (!decide) stepFieldDebugItem(table, index, operation);
    MarkerEditorState& e = gMarkerEditor;
    switch (index) {
        case 4:
            if (decide) {
                e.editing = e.editing != 0 ? 0 : 1;
                setRecordBit(&main::AppDebugRecord::byte5, main::AppDebugRecord::kMarkerEditBit, e.editing != 0);
                // Its own label tells the switch (the value step marks it only for the kind).
                table.changed[index] = 1;
            } else if (e.editing != 0) {
                // Left and right change the kind only while editing, wrapping from 0 to kKindCount
                // - 1 and back.
                e.kind += direction;
                if (e.kind < 0) e.kind = MarkerEditorState::kKindCount - 1;
                if (e.kind >= MarkerEditorState::kKindCount) e.kind = 0;
            }
            // Reached by every key on this item: a position in one kind's list means nothing in
            // another's, so the selection starts at the first marker.
            e.position = 0;
            markSelection(table);
            break;
        case 5: {
            if (e.editing == 0) break;
            const std::int32_t count = markerCount(*sheet, e.kind);
            if (decide) {
                // Back onto the marker the position was read from; the selection stays.
                scene::Layout::VireoLayoutInstanceObject* from =
                    e.rememberedKind >= 0 ? sheet->findInstanceAt(kMarkerCategory, e.rememberedKind, e.rememberedPosition)
                                          : nullptr;
                // Looked up by the remembered kind, not the current one, so decide still undoes
                // the move after the kind was changed. With nothing remembered yet, rememberedKind
                // is negative and nothing moves.
                if (from != nullptr) from->setPlacedPosition(e.remembered);
            } else if (count > 0) {
                // With three markers, next from 2 gives 3 and then 0, and previous from 0 gives -1
                // and then 2. A list of one stays at 0 but still remembers its marker's position
                // anew.
                e.position += direction;
                if (e.position < 0) e.position = count - 1;
                if (e.position >= count) e.position = 0;
                if (scene::Layout::VireoLayoutInstanceObject* marker = selectedMarker(*sheet)) {
                    // Read at the moment of selection, before the X, Y and Z items can move the
                    // marker; this is the place that decide returns it to.
                    marker->getPlacedPosition(e.remembered);
                    e.rememberedKind = e.kind;
                    e.rememberedPosition = e.position;
                }
            }
            if (count > 0)
                if (main::AppDebugRecord* record = main::appDebugRecord()) {
                    // The record gets the position and kind whenever the list has a marker, after
                    // decide as well, so it follows the editor's selection.
                    record->highlightedMarker.store(std::uint16_t(e.position), std::memory_order_relaxed);
                    record->highlightedKind.store(std::uint8_t(e.kind), std::memory_order_relaxed);
                }
            markSelection(table);
            break;
        }
        case 6:
        case 7:
        case 8: {
            if (e.editing == 0 || decide) break;
            const float step = markerStep(e.stepDigit);
            // markerStep gives 0 for a digit it does not know, 0 included, and the marker then
            // stays. Written as a negation, the test would also stop a NaN.
            if (!(step >= 0.001f)) break;
            scene::Layout::VireoLayoutInstanceObject* marker = selectedMarker(*sheet);
            if (marker == nullptr) break;
            float p[4];
            marker->getPlacedPosition(p);
            // Item 6 is p[0], 7 is p[1] and 8 is p[2]. With digit 2, previous subtracts 10 from
            // that coordinate, and the others are written back as they were read.
            p[index - 6] += float(direction) * step;
            marker->setPlacedPosition(p);
            break;
        }
        case 9:
            if (e.editing == 0 || decide) break;
            e.stepDigit += direction;
            // There is no digit 0, so the step jumps over it: previous from 1 gives -1, and next
            // from -1 gives 1. Unlike the other items the digit does not wrap but stops at -2 and
            // 3.
            if (e.stepDigit == 0) e.stepDigit = direction;
            if (e.stepDigit < -2) e.stepDigit = -2;
            if (e.stepDigit > 3) e.stepDigit = 3;
            break;
        default: break;
    }
}

void formatItemLabel(FieldDebugPageTable& table, std::int32_t index) {
    const FieldDebugItem& rule = table.items[index];
    if (rule.kind == FieldDebugItem::kAction) return;
    char nameBuffer[kLabelSize], valueBuffer[kLabelSize], text[kLabelSize];
    const char* name = shown(table.labels[index], nameBuffer, sizeof nameBuffer);
    const std::int32_t v = itemValue(table, index);
    switch (rule.kind) {
        case FieldDebugItem::kSwitch: formatLabel(text, "%s@_%s@s5", name, v != 0 ? "true" : "false"); break;
        case FieldDebugItem::kNumber: formatLabel(text, "%s@_%d@s5", name, int(v)); break;
        default: {
            const char* const* names = table.choices != nullptr ? table.choices[index] : nullptr;
            // Without names, or with a negative value, the label stays as it was.
            if (names == nullptr || v < 0) return;
            // Walks the list up to v, because its length is known only by the null at its end. For
            // the one-name push list, v = 1 meets the null at names[1] and the label is left
            // alone.
            for (std::int32_t i = 0; i < v; ++i)
                if (names[i] == nullptr) return;
            if (names[v] == nullptr) return;
            formatLabel(text, "%s@_%s@s5", name, shown(names[v], valueBuffer, sizeof valueBuffer));
            break;
        }
    }
    writeLabel(table, index, text);
}

void formatMarkerItemLabel(FieldDebugPageTable& table, std::int32_t index) {
    scene::SceneDataSheet* sheet = editorSheet();
    if (sheet == nullptr) return;
    const MarkerEditorState& e = gMarkerEditor;
    char nameBuffer[kLabelSize], text[kLabelSize];
    const char* name = shown(table.labels[index], nameBuffer, sizeof nameBuffer);
    // May also pull a stale position back to 0, so the labels and the next key press agree on the
    // marker. Null when the kind has none, and the value part is then left empty.
    scene::Layout::VireoLayoutInstanceObject* marker = selectedMarker(*sheet);
    switch (index) {
        case 4:
            if (e.editing != 0)
                formatLabel(text, "%s_%s@s5", name, markerKindName(e.kind));
            else
                formatLabel(text, "%s_Off@s5", name);
            break;
        case 5:
            if (marker != nullptr)
                formatLabel(text, "%s_%s@s5", name, marker->getInstanceName());
            else
                formatLabel(text, "%s_@s5", name);
            break;
        case 6:
        case 7:
        case 8:
            if (marker != nullptr) {
                float p[4];
                marker->getPlacedPosition(p);
                // Two decimals are enough to show the smallest step, 0.01.
                formatLabel(text, "%s_%.2f@s5", name, double(p[index - 6]));
            } else {
                formatLabel(text, "%s_@s5", name);
            }
            break;
        case 9: {
            char unit[16];
            // The converted unit takes three two-byte characters and a terminator, which fit in
            // its 16 bytes.
            formatLabel(text, "%s_%d%s@s5", name, int(e.stepDigit), shown("ケタ目", unit, sizeof unit));
            break;
        }
        default: return;
    }
    writeLabel(table, index, text);
}

MarkerEditorState& markerEditor() { return gMarkerEditor; }

const char* markerKindName(std::int32_t kind) {
    // An empty text for a kind out of range keeps the label printable and the array access inside
    // its bounds.
    return kind >= 0 && kind < MarkerEditorState::kKindCount ? kMarkerKindNames[kind] : "";
}

float markerStep(std::int32_t digit) {
    // Digit 1 is the units place, 2 the tens and 3 the hundreds, while -1 and -2 are the first and
    // second decimal places. Zero for other digits tells applyMarkerItem to move nothing.
    switch (digit) {
        case 3: return 100.0f;
        case 2: return 10.0f;
        case 1: return 1.0f;
        case -1: return 0.1f;
        case -2: return 0.01f;
        default: return 0.0f;
    }
}

std::int32_t DebugMenuPageFieldAiBase::onKey(std::int32_t operation, std::intptr_t index, std::intptr_t) {
    // Checked at full width, before the index is narrowed to 32 bits, so a large value cannot wrap
    // into a valid item.
    if (index < 0 || index >= table_->count) return 0;
    const std::int32_t i = std::int32_t(index);
    if (table_->items[i].change != nullptr) table_->items[i].change(*table_, i, operation);
    return 0;
}

// Writes each label whether flagged or not, since the window was built with bare labels that lack
// the values. The flags stay set, so the next onChange may write some of them a second time.
void DebugMenuPageFieldAiBase::onOpen() {
    for (std::int32_t i = 0; i < table_->count; ++i)
        if (table_->items[i].label != nullptr) table_->items[i].label(*table_, i);
}

void DebugMenuPageFieldAiBase::onChange() {
    for (std::int32_t i = 0; i < table_->count; ++i) {
        if (table_->changed[i] == 0) continue;
        // Cleared before the label routine runs, so a change flagged during it is kept for the
        // next call.
        table_->changed[i] = 0;
        if (table_->items[i].label != nullptr) table_->items[i].label(*table_, i);
    }
}

namespace {
std::uint8_t gFieldChanged[DebugMenuPageFieldAi::kItemCount];
std::uint8_t gStatusChanged[DebugMenuPageFieldAiDebugStatus::kItemCount];
std::uint8_t gDisplayChanged[DebugMenuPageFieldAiDebugStatusAiDisp::kItemCount];
std::uint8_t gTestChanged[DebugMenuPageFieldAiDebugStatusTest::kItemCount];
// Filled by the constructors of pages that are globals of another source file, which may run
// before this file's own dynamic initialisation. The type must therefore need no run-time
// construction, or that would undo what setUp wrote.
FieldDebugPageTable gFieldTable, gStatusTable, gDisplayTable, gTestTable;

// Stores the pointers without copying, so the arrays must live as long as the page, and each needs
// at least count entries. Returning the table lets a constructor call this while passing it to its
// base.
FieldDebugPageTable* setUp(FieldDebugPageTable& table, const char* window, const char* const* keys,
                           const char* const* labels, const char* const* const* choices, const FieldDebugItem* items,
                           std::uint8_t* changed, const char* parent, std::int32_t count) {
    table.window = window;
    table.keys = keys;
    table.labels = labels;
    table.choices = choices;
    table.items = items;
    table.changed = changed;
    table.parentWindow = parent;
    table.count = count;
    return &table;
}
}  // namespace

DebugMenuPageFieldAi::DebugMenuPageFieldAi()
    : DebugMenuPageFieldAiBase(setUp(gFieldTable, kFieldWindow, kFieldKeys, kFieldLabels, gFieldChoices, kFieldItems,
                                     gFieldChanged, nullptr, kItemCount)) {
    // gFieldChoices already points at the array that is filled here, so the names need only be
    // written in place.
    buildIdleActionNames();
}

std::int32_t DebugMenuPageField::onKey(std::int32_t operation, std::intptr_t item, std::intptr_t value) {
    // The field window is bound to this page, but its items belong to the field AI page; both work
    // on the same table.
    return fieldAiPage().onKey(operation, item, value);
}
void DebugMenuPageField::onOpen() { fieldAiPage().onOpen(); }
void DebugMenuPageField::onChange() { fieldAiPage().onChange(); }

DebugMenuPageFieldAi::~DebugMenuPageFieldAi() {
    if (part == nullptr) return;
    // Finished first, while the part is still owned, and then released. A part without an owner is
    // only finished.
    part->finish();
    if (FieldAiPagePart::Owner* owner = part->owner()) owner->release(part);
    part = nullptr;
}

// The window name has to match the one in the field window's links, as the kit opens it by that
// text. The same holds for the display and test pages.
DebugMenuPageFieldAiDebugStatus::DebugMenuPageFieldAiDebugStatus()
    : DebugMenuPageFieldAiBase(setUp(gStatusTable, "debug_Menu_field_ai_debugStatus", kStatusKeys, kStatusLabels,
                                     kNoChoices, kStatusItems, gStatusChanged, kFieldWindow, kItemCount)) {}

DebugMenuPageFieldAiDebugStatusAiDisp::DebugMenuPageFieldAiDebugStatusAiDisp()
    : DebugMenuPageFieldAiBase(setUp(gDisplayTable, "debug_Menu_field_ai_debugStatusAiDisp", kDisplayKeys,
                                     kDisplayLabels, kNoChoices, kDisplayItems, gDisplayChanged, kFieldWindow,
                                     kItemCount)) {}

DebugMenuPageFieldAiDebugStatusTest::DebugMenuPageFieldAiDebugStatusTest()
    : DebugMenuPageFieldAiBase(setUp(gTestTable, "debug_Menu_field_ai_debugStatusTest", kTestKeys, kTestLabels,
                                     kNoChoices, kTestItems, gTestChanged, kFieldWindow, kItemCount)) {}

}  // namespace vireo::DebugMenu
