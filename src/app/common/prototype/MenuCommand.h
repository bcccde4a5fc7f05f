// The item factory and the item ids: the only place that assigns ids. An id is
// generation << 16 | slot over 1,024 slots held by the manager under its itemTableLock; a
// slot given back comes out again with the next generation.
#pragma once
#include <app/common/prototype/Item.h>
#include <app/common/prototype/MenuValue.h>

#include <cstdint>
#include <vector>

namespace vireo::PrototypeMenu {

class Item;

constexpr std::int32_t kItemIdCount = 1024;

// A fresh item of that kind (0-13) in debug memory with its id; null without a manager, for
// an unknown kind, or when debug memory is exhausted. All 1,024 ids in use stops the program.
Item* createItemOfKind(std::int32_t kind);
// Frees the id's slot when it holds the item of exactly that id: 1; a stale id (an earlier
// generation of the slot), a free slot, -1 or no manager change nothing: 0.
std::int32_t releaseItemId(std::int32_t id);
// The live item of the id's slot (the generation is not compared); null for -1, a slot
// outside the table, a free slot or without a manager.
Item* getItemById(std::int32_t id);
// Ids in use (0 without a manager).
std::int32_t itemIdsInUse();

// Menu descriptions: records of an op and four tagged arguments, ended by op 0, run one at a
// time under the manager's commandLock against a build context that carries the window, the
// current item, the open groups and the placement cursor from one record to the next.
// Compiled-in tables of plain words; a word holds a pointer for the ops that take a text
// (1, 1024-1035, 1038-1040, 2057, 2060, 2061) or a callback (2071).
struct MenuCommandRaw {
    std::int32_t op = 0;
    std::uintptr_t args[4] = {};
};

struct MenuCommand {
    std::int32_t op = 0;
    MenuValue args[4];

    void assign(const MenuCommand& source);
    // Colour words / 255; a line width of -1 gives 0.5; a null text word gives no argument.
    static MenuCommand fromRaw(const MenuCommandRaw& raw);
};

class MenuBuildContext {
public:
    MenuBuildContext() { init(); }
    ~MenuBuildContext() { clearStack(); }
    MenuBuildContext(const MenuBuildContext&) = delete;
    MenuBuildContext& operator=(const MenuBuildContext&) = delete;

    // Window, item, parent null; cursor (6, 6, 0, 0); nothing pending.
    void reset();
    // reset, and the parent stack emptied.
    void init();
    void clearStack();
    void pushParent(Item* item);
    // The popped item becomes current with its saved cursor; the new top becomes the parent.
    Item* popParent();
    // Adds to a built window: after the named item (or its last child), inside a group that
    // is current (closed again at the end). A missing window stops the program with
    // stopWhenMissing, else answers false.
    bool continueIn(const char* windowName, const char* itemName, bool stopWhenMissing = true);

    struct ParentEntry {
        ParentEntry* next = nullptr;
        ParentEntry* prev = nullptr;
        Item* parent = nullptr;
        Vector cursor;
    };

    Item* window = nullptr;
    Item* item = nullptr;
    Item* parent = nullptr;
    Vector cursor{6.0f, 6.0f, 0.0f, 0.0f};
    std::uint32_t pendingKeyMask = 0;
    struct {
        ParentEntry* head = nullptr;
        ParentEntry* tail = nullptr;
        std::int32_t count = 0;
    } stack;
    bool sizePending = false;
    Vector pendingSize;
    bool colourPending = false;
    float pendingColour[4] = {};
    bool labelColourPending = false;
    float pendingLabelColour[4] = {};
    bool closeGroupAtEnd = false;
};

// The window of the id, or null.
Window* getWindowById(std::int32_t id);

// One op under commandLock: 0, or -1 for a refused op.
std::int32_t executeMenuCommand(const MenuCommand& command, MenuBuildContext& context);
// Ops 2048-2071 and 2073 on the current item (-1 without one).
std::int32_t applyPropertyOp(const MenuCommand& command, MenuBuildContext& context);
// Every record up to op 0 in a context of its own; 0, the first refusing record's result
// (the window stays as far as it was built), -1 without a manager.
std::int32_t runMenuCommands(const MenuCommand* commands);
// One record; op 0 ends the build (closing a group continueIn opened, finishing the window).
std::int32_t runMenuCommand(MenuBuildContext& context, const MenuCommand& command);
// Every record before the first op 0 (not run), results ignored.
void runMenuCommandsIn(MenuBuildContext& context, const MenuCommand* commands);
std::int32_t endMenuCommands(MenuBuildContext& context);
// Converts and runs every record before the first op 0; the last one's result (0 for none).
std::int32_t runRawMenuCommands(MenuBuildContext& context, const MenuCommandRaw* commands);

// A 0-terminated description built in code, for the kit's own windows; the records live as
// long as it does.
class MenuDescription {
public:
    MenuDescription& add(std::int32_t op, MenuValue a = {}, MenuValue b = {}, MenuValue c = {}, MenuValue d = {}) {
        MenuCommand& m = list_.emplace_back();
        m.op = op;
        m.args[0] = a;
        m.args[1] = b;
        m.args[2] = c;
        m.args[3] = d;
        return *this;
    }
    const MenuCommand* done() {
        list_.emplace_back();
        return list_.data();
    }

private:
    std::vector<MenuCommand> list_;
};

// Short makers of a description's values.
namespace describe {
inline MenuValue I(std::int32_t v) { return MenuValue::fromInt(v); }
inline MenuValue F(float v) { return MenuValue::fromFloat(v); }
inline MenuValue S(const char* t) { return MenuValue::fromString(t); }
}  // namespace describe

}  // namespace vireo::PrototypeMenu
