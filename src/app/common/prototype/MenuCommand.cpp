/*
 * Creates menu items under ids and builds windows from op records run one after another. A raw
 * record becomes a tagged one in fromRaw; the run functions hand it to executeMenuCommand, which
 * holds commandLock and sends it by op number to the create, link, focus or property step. What
 * one record leaves in the build context (window, current item, parent stack, cursor, pending size
 * and colours) decides where the next one acts, so the order of records matters. A build has to
 * end through finishBuiltWindow, which closes the ring of up and down links and takes the window
 * off the stack. itemTableLock and menuLock are taken inside commandLock here.
 */
#include <app/common/prototype/MenuCommand.h>

#include <app/common/prototype/Items.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::PrototypeMenu {
namespace {

Item* makeItem(std::int32_t kind) {
    switch (kind) {
    case kKindItem: return new Item(kKindItem);
    case kKindWindow: return new Window;
    case kKindFrame: return new Frame;
    case kKindRect: return new Rect;
    case kKindText: return new Text;
    case kKindSeparator: return new Separator;
    case kKindButton: return new Button;
    case kKindCheckButton: return new CheckButton;
    case kKindCounter: return new Counter;
    case kKindTableSelection: return new TableSelection;
    case kKindSlider: return new Slider;
    case kKindLine: return new Line;
    case kKindGroup: return new Group;
    case kKindGroupWithScrollBar: return new GroupWithScrollBar;
    default: return nullptr;
    }
}

}  // namespace

Item* createItemOfKind(std::int32_t kind) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) return nullptr;
    if (kind < 0 || kind >= kKindCount) {
        debugPrintf("[PrototypeMenu] createItemOfKind: no item kind %d\n", int(kind));
        return nullptr;
    }
    // Built before itemTableLock is taken, so no constructor runs under that lock, and a failed
    // creation uses up no id.
    Item* item = makeItem(kind);
    if (item == nullptr) return nullptr;
    takeLock(&m->itemTableLock, "itemTableLock");
    const Gf::GfIdNodeList::Slot slot = m->idPool.add();
    if (slot.slot < 0) {
        giveLock(&m->itemTableLock, "itemTableLock");
        plat::os::fatal("[PrototypeMenu] all %d item ids are in use", int(kItemIdCount));
    }
    // Slot 5 in generation 3 gives 0x00030005. Slots stay below 1024, so even generation 0xFFFF
    // ends at 0xFFFF03FF and no item gets -1, the value that stands for no item.
    item->id = (slot.generation & 0xFFFF) << 16 | slot.slot;
    m->itemTable[slot.slot] = item;
    giveLock(&m->itemTableLock, "itemTableLock");
    return item;
}

std::int32_t releaseItemId(std::int32_t id) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr || id == -1) return 0;
    // The mask leaves 0 to 65535 even for a negative id, so only the upper bound needs a test
    // before the table is indexed.
    const std::int32_t slot = id & 0xFFFF;
    if (slot >= kItemIdCount) return 0;
    takeLock(&m->itemTableLock, "itemTableLock");
    // An id of an earlier generation names a slot that another item holds now: freeing it
    // would leave that item's id to the next one made.
    const Item* holder = m->itemTable[slot];
    const bool held = holder != nullptr && holder->id == id;
    // The entry is cleared together with the slot, under one lock. A second release of the same id
    // then finds no holder, logs and returns 0.
    if (held && m->idPool.removeAt(std::uint32_t(slot))) m->itemTable[slot] = nullptr;
    giveLock(&m->itemTableLock, "itemTableLock");
    if (!held) debugPrintf("[PrototypeMenu] releaseItemId: 0x%08x is not a live item's id\n", unsigned(id));
    return held ? 1 : 0;
}

Item* getItemById(std::int32_t id) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr || id == -1) return nullptr;
    const std::int32_t slot = id & 0xFFFF;
    if (slot >= kItemIdCount) return nullptr;
    return m->itemTable[slot];
}

std::int32_t itemIdsInUse() {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) return 0;
    std::int32_t used = 0;
    for (Item* item : m->itemTable) used += item != nullptr;
    return used;
}

Window* getWindowById(std::int32_t id) {
    Item* item = getItemById(id);
    return item != nullptr ? item->asWindow() : nullptr;
}

// Records.

void MenuCommand::assign(const MenuCommand& source) {
    // Each argument first gives up what it held and copies a text into a label of its own, so the
    // two records never share a label.
    op = source.op;
    for (int i = 0; i < 4; ++i) args[i].assign(source.args[i]);
}

namespace {

// Only the low 32 bits count: 0xFFFFFFFF reads as -1 whether or not the upper half of a 64-bit
// word is filled.
MenuValue rawInt(std::uintptr_t w) { return MenuValue::fromInt(std::int32_t(std::uint32_t(w))); }
MenuValue rawText(std::uintptr_t w) {
    // A null word becomes an untyped value and not an empty string value, because createItemOp
    // calls setText for any value of string type.
    return w != 0 ? MenuValue::fromString(reinterpret_cast<const char*>(w)) : MenuValue();
}
// 255 gives 1.0 and 51 gives 0.2; nothing is clamped, so 510 gives 2.0.
MenuValue rawByte(std::uintptr_t w) { return MenuValue::fromFloat(float(std::int32_t(std::uint32_t(w))) / 255.0f); }

}  // namespace

// The words carry no type, so the op alone decides how they are read. An op without a branch here,
// such as 1036 or 1037, gets no arguments; a new op that takes some needs a branch, or its words
// are dropped.
MenuCommand MenuCommand::fromRaw(const MenuCommandRaw& raw) {
    MenuCommand c;
    c.op = raw.op;
    const std::int32_t op = raw.op;
    if (op == 1 || op == 1040) {
        c.args[0] = rawText(raw.args[0]);
    } else if (op >= 1024 && op <= 1035) {
        c.args[0] = rawText(raw.args[0]);
        c.args[1] = rawText(raw.args[1]);
    } else if (op == 1038 || op == 1039 || op == 2057) {
        c.args[0] = rawInt(raw.args[0]);
        c.args[1] = rawText(raw.args[1]);
        c.args[2] = rawText(raw.args[2]);
    } else if (op == 2060 || op == 2061) {
        c.args[0] = rawInt(raw.args[0]);
        c.args[1] = rawText(raw.args[1]);
    } else if ((op >= 2048 && op <= 2053) || op == 2056 || op == 2059 || (op >= 2062 && op <= 2069) || op == 2073) {
        // Positions and sizes travel as whole numbers too; applyPropertyOp reads them with
        // asFloat, which turns 40 into 40.0.
        for (int i = 0; i < 4; ++i) c.args[i] = rawInt(raw.args[i]);
    } else if (op == 2054 || op == 2058) {
        for (int i = 0; i < 4; ++i) c.args[i] = rawByte(raw.args[i]);
    } else if (op == 2055) {
        c.args[0] = rawByte(raw.args[0]);
    } else if (op == 2070) {
        // Other widths are whole numbers, so -1 is how a raw table asks for the half-unit line.
        c.args[0] = std::int32_t(std::uint32_t(raw.args[0])) == -1 ? MenuValue::fromFloat(0.5f) : rawInt(raw.args[0]);
    } else if (op == 2071) {
        // Kept at full pointer width; rawInt would cut the address to 32 bits.
        c.args[0] = MenuValue::fromPointer(reinterpret_cast<void*>(raw.args[0]));
    } else if (op == 2072) {
        c.args[0] = rawInt(raw.args[0]);
    }
    return c;
}

// The build context.

void MenuBuildContext::reset() {
    // The parent stack is not touched, so a caller has to empty it first, by finishBuiltWindow or
    // clearStack. The pending size and colours keep their old contents, which count for nothing
    // while their flags are false.
    window = item = parent = nullptr;
    cursor = Vector(6.0f, 6.0f, 0.0f, 0.0f);
    pendingKeyMask = 0;
    sizePending = colourPending = labelColourPending = closeGroupAtEnd = false;
}

void MenuBuildContext::init() {
    reset();
    clearStack();
}

// Deletes the entries only; the items they point to stay in the menu. The destructor calls this as
// well, so an abandoned build leaks no entry.
void MenuBuildContext::clearStack() {
    while (ParentEntry* e = stack.head) {
        stack.head = e->next;
        delete e;
    }
    stack.tail = nullptr;
    stack.count = 0;
}

void MenuBuildContext::pushParent(Item* p) {
    auto* e = new (std::nothrow) ParentEntry;
    if (e == nullptr) plat::os::fatal("[PrototypeMenu] no memory for a menu build entry");
    e->parent = p;
    // The cursor is saved as it stands now, so a caller that wants a fresh one inside the new
    // parent must change it after this call. A group placed at (6, 30) saves that point, its
    // children start at (0, 0), and popParent brings (6, 30) back.
    e->cursor = cursor;
    e->prev = stack.tail;
    if (stack.tail != nullptr)
        stack.tail->next = e;
    else
        stack.head = e;
    stack.tail = e;
    ++stack.count;
    parent = p;
}

Item* MenuBuildContext::popParent() {
    ParentEntry* e = stack.tail;
    if (e == nullptr) return nullptr;
    stack.tail = e->prev;
    if (stack.tail != nullptr)
        stack.tail->next = nullptr;
    else
        stack.head = nullptr;
    --stack.count;
    Item* popped = e->parent;
    // The closed group becomes the current item again, so property records after the end of a
    // group act on the group and not on its last child.
    item = popped;
    cursor = e->cursor;
    delete e;
    parent = stack.tail != nullptr ? stack.tail->parent : nullptr;
    return popped;
}

namespace {

// Leaves a gap of 2 under the item: one at y 6 with height 20 puts the next at y 28, at the same
// x.
Vector below(const Item* i, const Vector& keep) {
    return Vector(i->position.x, i->position.y + i->size.y + 2.0f, keep.z, keep.w);
}

}  // namespace

bool MenuBuildContext::continueIn(const char* windowName, const char* itemName, bool stopWhenMissing) {
    // Drops whatever build the context was carrying, without finishing its window.
    init();
    Window* w = windowName != nullptr ? findWindow(windowName, true) : nullptr;
    if (w == nullptr) {
        if (stopWhenMissing) plat::os::fatal("[PrototypeMenu] continueIn: no window %s", windowName ? windowName : "");
        return false;
    }
    window = w;
    pushParent(w);
    Item* named = itemName != nullptr ? w->findItem(itemName) : nullptr;
    if (named != nullptr) {
        item = named;
        cursor = below(named, cursor);
    } else {
        item = w->getLastChild() != nullptr ? w->getLastChild() : w;
    }
    // The window is left out because it is on the stack already; a second entry for it would
    // remain after finishBuiltWindow pops one.
    if (item != w && item->asGroup() != nullptr) {
        Item* group = item;
        pushParent(group);
        if (Item* last = group->getLastChild()) {
            item = last;
            cursor = below(last, cursor);
        } else {
            cursor = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        }
        // Makes op 0 in runMenuCommand close this group first, as the caller's records never
        // opened it and need not end it.
        closeGroupAtEnd = true;
    }
    return true;
}

// The ops.

namespace {

// Indexed by op - 1024, so the order here is the op numbering: 1024 makes a frame, 1027 a button,
// 1035 a group with scroll bar. The length must match the 1024-1035 range tested in
// executeMenuCommand and fromRaw.
constexpr std::int32_t kItemKindOfOp[12] = {kKindFrame,     kKindText,   kKindSeparator,      kKindButton,
                                            kKindCheckButton, kKindCounter, kKindTableSelection, kKindSlider,
                                            kKindRect,      kKindLine,   kKindGroup,          kKindGroupWithScrollBar};

void recordPending(MenuBuildContext& c, bool& flag, float* into, const float* from) {
    // A colour set on the window itself is not handed down to the items made after it.
    if (c.item == c.window) return;
    flag = true;
    for (int i = 0; i < 4; ++i) into[i] = from[i];
}

// Refuses with -1 when no window is open or the name is already used in the window, which ends a
// runMenuCommands list. Items without a name skip that check.
std::int32_t createItemOp(const MenuCommand& cmd, MenuBuildContext& c) {
    if (c.window == nullptr || c.parent == nullptr) return -1;
    const char* name = cmd.args[0].asString();
    if (name != nullptr && c.window->findItem(name) != nullptr) return -1;
    Item* last = c.parent->getLastChild();
    // Measured from the last child as it is now, so a size or position given to it by later
    // records is taken into account.
    if (last != nullptr) c.cursor = below(last, c.cursor);
    c.pendingKeyMask = 0;
    Item* item = createItemOfKind(kItemKindOfOp[cmd.op - 1024]);
    if (item == nullptr) {
        reportMenuMemoryShortage();
        // The answer is still 0, but with no current item the property records that follow are
        // refused with -1 instead of changing the item before.
        c.item = nullptr;
        return 0;
    }
    item->setName(name);
    if (cmd.args[1].type == MenuValue::kString) item->setText(cmd.args[1].asString(), false);
    c.parent->appendChild(item);
    item->position = c.cursor;
    // Siblings are chained as they are made: up leads to the previous one, and its down leads here
    // unless a record has already set it. The first child's up stays null; finishBuiltWindow
    // closes the ring for the window's own children.
    item->links[kKeyUp] = last;
    if (last != nullptr && last->links[kKeyDown] == nullptr) last->links[kKeyDown] = item;
    // The last size set on an item carries over, each axis by its own flag. After a 200 by 20
    // item, one with only InheritWidth becomes 200 wide and keeps its own height.
    if (c.sizePending) {
        if (item->hasFlag(ItemFlags::InheritWidth)) item->size.x = c.pendingSize.x;
        if (item->hasFlag(ItemFlags::InheritHeight)) item->size.y = c.pendingSize.y;
    }
    if (c.colourPending && item->hasFlag(ItemFlags::InheritColour)) item->setColour(c.pendingColour, false);
    if (c.labelColourPending && item->hasFlag(ItemFlags::InheritLabelColour)) item->setLabelColour(c.pendingLabelColour);
    c.item = item;
    if (item->asGroup() != nullptr) {
        // From here on new items go into this group until op 1036. The push comes before the
        // cursor change so that the group's own place is what gets saved.
        c.pushParent(item);
        c.cursor = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return 0;
}

// The window's ring: the last child wraps down to the first and the first up to the last.
void finishBuiltWindow(MenuBuildContext& c) {
    Item* w = c.window;
    if (w == nullptr) return;
    Item* first = w->getFirstChild();
    Item* last = w->getLastChild();
    // A single child gets no ring, as it would only link to itself. Links set by earlier records
    // are kept, since only empty ones are filled.
    if (first != nullptr && first != last) {
        if (last->links[kKeyDown] == nullptr) last->links[kKeyDown] = first;
        if (first->getNeighbour(kKeyUp) == nullptr) first->links[kKeyUp] = last;
    }
    Item* popped = c.popParent();
    // The window must be the only entry left. A group without its op 1036 would be popped in its
    // place, and the program stops.
    if (popped != w) plat::os::fatal("[PrototypeMenu] window %s finished with a group open", w->getName() ? w->getName() : "");
}

std::int32_t linkOp(const MenuCommand& cmd, MenuBuildContext& c, bool both) {
    if (c.window == nullptr) return -1;
    const char* fromName = cmd.args[1].asString();
    const char* toName = cmd.args[2].asString();
    Item* from = fromName != nullptr ? c.window->findItem(fromName) : nullptr;
    Item* to = toName != nullptr ? c.window->findItem(toName) : nullptr;
    // A wrong name stops the program here, while ops 2060 and 2061 skip a missing target and go
    // on.
    if (from == nullptr || to == nullptr)
        plat::os::fatal("[PrototypeMenu] link: no item %s", from == nullptr ? (fromName ? fromName : "") : (toName ? toName : ""));
    from->setLink(cmd.args[0].asInt(), to, both);
    return 0;
}

std::int32_t focusOp(const MenuCommand& cmd, MenuBuildContext& c) {
    Window* w = c.window != nullptr ? c.window->asWindow() : nullptr;
    const char* name = cmd.args[0].asString();
    Item* target = w != nullptr && name != nullptr ? w->findItem(name) : nullptr;
    if (target == nullptr) plat::os::fatal("[PrototypeMenu] focus: no item %s", name ? name : "");
    // The focus keys may open or close windows: they run with menuLock held, after commandLock.
    PrototypeMenuManager* m = getPrototypeMenuManager();
    takeLock(&m->menuLock, "menuLock");
    w->setFocus(target);
    giveLock(&m->menuLock, "menuLock");
    return 0;
}

// A bad key is logged and skipped, and the op still answers 0, so the build goes on. The range
// also keeps the shift by key in op 2062 below 32.
bool keyInRange(std::int32_t key, std::int32_t op) {
    if (key >= 0 && key < kKeyCount) return true;
    debugPrintf("[PrototypeMenu] op %d: key %d is not 0-21, ignored\n", int(op), int(key));
    return false;
}

}  // namespace

std::int32_t applyPropertyOp(const MenuCommand& cmd, MenuBuildContext& c) {
    Item* i = c.item;
    if (i == nullptr) return -1;
    const MenuValue* a = cmd.args;
    switch (cmd.op) {
    case 2048: i->position = Vector(a[0].asFloat(), a[1].asFloat(), a[2].asFloat(), 1.0f); break;
    case 2049: i->position = Vector(a[0].asFloat(), i->position.y, i->position.z, 1.0f); break;
    case 2050: i->position = Vector(i->position.x, a[0].asFloat(), i->position.z, 1.0f); break;
    case 2051:
    case 2052:
    case 2053: {
        // Starts from the present size so that a one-axis op keeps the rest: 100 by 20 with op
        // 2052 and 150 becomes 150 by 20, and that whole size is what later items may inherit.
        Vector s = i->size;
        if (cmd.op == 2051) s = Vector(a[0].asFloat(), a[1].asFloat(), a[2].asFloat(), 1.0f);
        if (cmd.op == 2052) s = Vector(a[0].asFloat(), s.y, s.z, 1.0f);
        if (cmd.op == 2053) s = Vector(s.x, a[0].asFloat(), s.z, 1.0f);
        i->size = s;
        if (i != c.window) {
            c.sizePending = true;
            c.pendingSize = s;
        }
        break;
    }
    case 2054: {
        float current[4];
        unpackColour(i->colour, current);
        // Alpha stays as the item has it and goes into the pending colour. Op 2055 records
        // nothing, so an alpha set before op 2054 passes to later items and one set after it does
        // not.
        const float rgba[4] = {a[0].asFloat(), a[1].asFloat(), a[2].asFloat(), current[3]};
        i->setColour(rgba, false);
        recordPending(c, c.colourPending, c.pendingColour, rgba);
        break;
    }
    case 2055: i->setAlpha(a[0].asFloat()); break;
    case 2056: i->setAnchor(a[0].asInt()); break;
    case 2057: {
        const std::int32_t mode = a[0].asInt();
        i->setRelativeMode(mode);
        // Cleared first, so a name that is not found leaves no target instead of the previous one.
        // Without an item name the window itself is the target.
        i->relativeTo = -1;
        if (mode != 0 && a[1].asString() != nullptr) {
            Window* w = findWindow(a[1].asString(), true);
            Item* target = w;
            if (w != nullptr && a[2].asString() != nullptr) target = w->findItem(a[2].asString());
            if (target != nullptr) i->relativeTo = target->id;
        }
        break;
    }
    case 2058: {
        const float rgba[4] = {a[0].asFloat(), a[1].asFloat(), a[2].asFloat(), 1.0f};
        i->setLabelColour(rgba);
        recordPending(c, c.labelColourPending, c.pendingLabelColour, rgba);
        break;
    }
    case 2059: i->textAlign = std::uint8_t(a[0].asInt()); break;
    case 2060:
    case 2061: {
        const char* name = a[1].asString();
        Item* target = name != nullptr ? i->getRoot()->findItem(name) : nullptr;
        if (target != nullptr) i->setLink(a[0].asInt(), target, cmd.op == 2061);
        break;
    }
    case 2062: {
        const std::int32_t key = a[0].asInt();
        if (!keyInRange(key, cmd.op)) break;
        std::int32_t action = a[1].asInt();
        // An unknown action counts as none, which also takes the key's bit out of the mask.
        // Binding key 3 sets 0x8.
        if (action < 0 || action > kActionMoveFocusBy) action = kActionNone;
        i->bindKeyFunc(key, action, a[2], a[3], 0);
        if (action != kActionNone)
            c.pendingKeyMask |= 1u << key;
        else
            c.pendingKeyMask &= ~(1u << key);
        break;
    }
    case 2063:
    case 2064: {
        const std::int32_t key = a[0].asInt();
        if (!keyInRange(key, cmd.op)) break;
        // Only adds a bit to a key function that exists, so the record must come after the op 2062
        // for that key; otherwise nothing happens.
        if (KeyFunc* f = i->findKeyFunc(key)) f->word |= cmd.op == 2063 ? KeyFunc::kCallHook : KeyFunc::kMarkItem;
        break;
    }
    case 2065: i->setRange(a[0].asInt(), a[1].asInt()); break;
    case 2066: i->setValue(a[0].asInt()); break;
    case 2067:
        if (a[0].asInt() != 0)
            i->show();
        else
            i->hide();
        break;
    case 2068:
    case 2069: {
        const std::int32_t bit = a[0].asInt();
        // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, so such a
        // bit is logged and skipped.
        if (bit < 0 || bit > 31) {
            debugPrintf("[PrototypeMenu] op %d: flag bit %d is not 0-31, ignored\n", int(cmd.op), int(bit));
            break;
        }
        if (cmd.op == 2068)
            i->flags |= 1u << bit;
        else
            i->flags &= ~(1u << bit);
        break;
    }
    case 2070: i->setLineWidth(a[0].asFloat()); break;
    // Read from the payload directly, because asInt would cut the address to 32 bits.
    case 2071: i->setCallBack(static_cast<CallBack*>(reinterpret_cast<void*>(a[0].payload))); break;
    case 2073: i->userWord = std::uint32_t(a[0].asInt()); break;
    default: break;
    }
    return 0;
}

// The lock covers the whole op, and the branches only set result, so the single give at the end is
// reached on each normal path. An op that matches no branch does nothing and answers 0.
std::int32_t executeMenuCommand(const MenuCommand& cmd, MenuBuildContext& c) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr) return -1;
    takeLock(&m->commandLock, "commandLock");
    std::int32_t result = 0;
    const std::int32_t op = cmd.op;
    if (op == 1) {
        const char* name = cmd.args[0].asString();
        // Tested before the open build is touched: a name already in use is refused and the
        // context stays as it was.
        if (findWindow(name != nullptr ? name : "", true) != nullptr) {
            result = -1;
        } else {
            // A new window ends the one before it, so one list can describe several windows. The
            // reset must follow, since finishing still needs the window and its stack entry.
            if (c.window != nullptr) finishBuiltWindow(c);
            c.reset();
            Window* w = createWindow(name, true);
            if (w == nullptr) {
                result = -1;
            } else {
                c.window = c.item = w;
                c.pushParent(w);
            }
        }
    } else if (op >= 1024 && op <= 1035) {
        result = createItemOp(cmd, c);
    } else if (op == 1036) {
        // The count test keeps the window's own entry on the stack, so a surplus op 1036 has no
        // effect. The scroll range is updated now that the group's children are complete.
        if (Item* group = c.stack.count > 1 ? c.popParent() : nullptr) group->updateScrollRange();
    } else if (op == 1037) {
        if (c.window != nullptr) c.window->fitToContent();
    } else if (op == 1038 || op == 1039) {
        result = linkOp(cmd, c, op == 1039);
    } else if (op == 1040) {
        result = focusOp(cmd, c);
    } else if ((op >= 2048 && op <= 2071) || op == 2073) {
        result = applyPropertyOp(cmd, c);
    } else if (op == 2072) {
        Window* w = c.window != nullptr ? c.window->asWindow() : nullptr;
        if (w != nullptr)
            w->lifetime = cmd.args[0].asInt();
        else
            result = -1;
    }
    giveLock(&m->commandLock, "commandLock");
    return result;
}

std::int32_t runMenuCommands(const MenuCommand* commands) {
    if (getPrototypeMenuManager() == nullptr) return -1;
    MenuBuildContext c;
    for (const MenuCommand* cmd = commands; cmd != nullptr && cmd->op != 0; ++cmd) {
        const std::int32_t r = executeMenuCommand(*cmd, c);
        if (r < 0) {
            // The window is not finished on this path, so its ring of links stays open.
            c.clearStack();
            return r;
        }
    }
    if (c.window != nullptr) {
        finishBuiltWindow(c);
        c.reset();
    }
    return 0;
}

std::int32_t runMenuCommand(MenuBuildContext& c, const MenuCommand& cmd) {
    if (getPrototypeMenuManager() == nullptr) return -1;
    if (cmd.op != 0) return executeMenuCommand(cmd, c);
    if (c.window == nullptr) return 0;
    if (c.closeGroupAtEnd) {
        MenuCommand endGroup;
        endGroup.op = 1036;
        // Takes the group off the stack so that the window is on top, as finishBuiltWindow
        // demands.
        executeMenuCommand(endGroup, c);
    }
    finishBuiltWindow(c);
    c.reset();
    return 0;
}

void runMenuCommandsIn(MenuBuildContext& c, const MenuCommand* commands) {
    // Since op 0 is not run, the build stays open and more records may follow; endMenuCommands has
    // to close it.
    for (const MenuCommand* cmd = commands; cmd != nullptr && cmd->op != 0; ++cmd) runMenuCommand(c, *cmd);
}

std::int32_t endMenuCommands(MenuBuildContext& c) { return runMenuCommand(c, MenuCommand{}); }

std::int32_t runRawMenuCommands(MenuBuildContext& c, const MenuCommandRaw* commands) {
    std::int32_t result = 0;
    for (const MenuCommandRaw* raw = commands; raw != nullptr && raw->op != 0; ++raw)
        result = runMenuCommand(c, MenuCommand::fromRaw(*raw));
    return result;
}

}  // namespace vireo::PrototypeMenu
