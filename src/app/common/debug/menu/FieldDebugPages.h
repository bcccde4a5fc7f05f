// The field debug pages: table-driven pages whose items switch the field's debug drawing and
// AI behaviour, report the field AI's object counts and move the map's position markers by
// hand. A page is a table of items, each with a value rule and two routines: one applies an
// operation (0 previous, 1 next, 2 decide, by the operation modulo 3) and sets the game's
// switch, one writes the item's label. Item values live in the kit's windows (by window and
// item key); the switches and the marker editor's state are globals that keep their values
// while the windows are closed. Every routine runs on the thread that runs the kit's callbacks.
#pragma once
#include <app/common/debug/menu/DebugMenuPage.h>

#include <cstdint>

namespace vireo::DebugMenu {

struct FieldDebugPageTable;

// Applies an operation to the item of that index.
using FieldDebugChangeRoutine = void (*)(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);
// Writes the item's label and has the kit show the item.
using FieldDebugLabelRoutine = void (*)(FieldDebugPageTable& table, std::int32_t item);

struct FieldDebugItem {
    enum Kind : std::int32_t { kSwitch = 0, kNumber = 1, kChoice = 2, kAction = 3 };
    std::int32_t kind = kAction;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t reserved = 0;
    FieldDebugChangeRoutine change = nullptr;
    FieldDebugLabelRoutine label = nullptr;
};

// The arrays are the page's constant tables, one entry per item; choices[i] is the item's
// value names by value, ended by null (null for items that are no choice).
struct FieldDebugPageTable {
    const char* window = nullptr;
    const char* const* keys = nullptr;
    const char* const* labels = nullptr;
    const char* const* const* choices = nullptr;
    const FieldDebugItem* items = nullptr;
    std::uint8_t* changed = nullptr;  // 1: the item's label must be written again
    std::int32_t reserved = 0;
    const char* parentWindow = nullptr;  // where the return item goes back to
    std::int32_t count = 0;
};

// Operations by their value modulo 3.
enum FieldDebugOperation : std::int32_t { kFieldDebugPrevious = 0, kFieldDebugNext = 1, kFieldDebugDecide = 2 };
std::int32_t fieldDebugOperationKind(std::int32_t operation);

// The common value step: reads the item's value from the kit; for previous or next adds -1 or
// +1, wrapping past the item's maximum to its minimum and below its minimum to its maximum,
// writes it back and marks the item changed. Decide changes nothing. The new (or unchanged)
// value.
std::int32_t stepFieldDebugItem(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);

// Change routines.
void applySwitchItem(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);
void applyFieldItem(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);
void applyFieldChoiceItem(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);
void applyMarkerItem(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);
void reportHiMoveCounts(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);
// Closes the page's window and opens the parent window at (-30, 30).
void returnToParentPage(FieldDebugPageTable& table, std::int32_t item, std::int32_t operation);
// Label routines (64-byte labels).
void formatItemLabel(FieldDebugPageTable& table, std::int32_t item);
void formatMarkerItemLabel(FieldDebugPageTable& table, std::int32_t item);

// The position-marker editor of the field items 4-9. The markers of kind k are the current
// data sheet's layout instances of category 3, subtype k.
struct MarkerEditorState {
    static constexpr std::int32_t kKindCount = 16;
    std::int32_t editing = 0;
    std::int32_t kind = 0;
    std::int32_t position = 0;
    std::int32_t stepDigit = 1;  // -2, -1, 1, 2 or 3: the step is 10 to that power (-1: 0.1)
    float remembered[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Which marker the remembered position was read from (kind -1: none read yet).
    std::int32_t rememberedKind = -1;
    std::int32_t rememberedPosition = -1;
    // Back to the start values (the remembered position too).
    void reset() { *this = MarkerEditorState{}; }
};
MarkerEditorState& markerEditor();
// The kind's name ("PLAYERENTRY" .. "FAOBJECT"); "" outside 0-15.
const char* markerKindName(std::int32_t kind);
// The step of the digit: 100, 10, 1, 0.1 or 0.01; 0 for any other digit.
float markerStep(std::int32_t digit);

// The pattern of the four pages: slot 0 gets (operation, item index, 0) and runs the item's
// change routine (0 always); shown writes every label; refresh writes the labels of the
// items marked changed and clears their marks.
class DebugMenuPageFieldAiBase : public DebugMenuPage {
public:
    explicit DebugMenuPageFieldAiBase(FieldDebugPageTable* table) : table_(table) {}
    std::int32_t onKey(std::int32_t operation, std::intptr_t item, std::intptr_t) override;
    void onOpen() override;
    void onChange() override;
    FieldDebugPageTable* table() const { return table_; }

private:
    FieldDebugPageTable* const table_;
};

// A part the field page may own: finished, then handed back to its owner, when the page goes.
class FieldAiPagePart {
public:
    class Owner {
    public:
        virtual void release(FieldAiPagePart* part) = 0;

    protected:
        ~Owner() = default;
    };
    virtual void finish() = 0;
    virtual Owner* owner() = 0;

protected:
    ~FieldAiPagePart() = default;
};

// "debug_menu_field": the 23 field items.
class DebugMenuPageFieldAi : public DebugMenuPageFieldAiBase {
public:
    static constexpr std::int32_t kItemCount = 23;
    DebugMenuPageFieldAi();
    ~DebugMenuPageFieldAi() override;
    FieldAiPagePart* part = nullptr;  // none in this build
};

// The page of the window "debug_menu_field": its items are the field items, driven by the
// field AI page.
class DebugMenuPageField : public DebugMenuPage {
public:
    std::int32_t onKey(std::int32_t operation, std::intptr_t item, std::intptr_t value) override;
    void onOpen() override;
    void onChange() override;
};

class DebugMenuPageFieldAiDebugStatus : public DebugMenuPageFieldAiBase {
public:
    static constexpr std::int32_t kItemCount = 11;
    DebugMenuPageFieldAiDebugStatus();
};

class DebugMenuPageFieldAiDebugStatusAiDisp : public DebugMenuPageFieldAiBase {
public:
    static constexpr std::int32_t kItemCount = 3;
    DebugMenuPageFieldAiDebugStatusAiDisp();
};

class DebugMenuPageFieldAiDebugStatusTest : public DebugMenuPageFieldAiBase {
public:
    static constexpr std::int32_t kItemCount = 4;
    DebugMenuPageFieldAiDebugStatusTest();
};

// The global pages (DebugMenuPages.cpp).
DebugMenuPageField& fieldPage();
DebugMenuPageFieldAi& fieldAiPage();
DebugMenuPageFieldAiDebugStatus& fieldAiStatusPage();
DebugMenuPageFieldAiDebugStatusAiDisp& fieldAiDisplayPage();
DebugMenuPageFieldAiDebugStatusTest& fieldAiTestPage();

}  // namespace vireo::DebugMenu
