#include <app/common/prototype/MenuCommand.h>

#include <app/common/prototype/Items.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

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
    Item* item = makeItem(kind);
    if (item == nullptr) return nullptr;
    takeLock(&m->itemTableLock, "itemTableLock");
    const Gf::GfIdNodeList::Slot slot = m->idPool.add();
    if (slot.slot < 0) {
        giveLock(&m->itemTableLock, "itemTableLock");
        plat::os::fatal("[PrototypeMenu] all %d item ids are in use", int(kItemIdCount));
    }
    item->id = (slot.generation & 0xFFFF) << 16 | slot.slot;
    m->itemTable[slot.slot] = item;
    giveLock(&m->itemTableLock, "itemTableLock");
    return item;
}

void releaseItemId(std::int32_t id) {
    PrototypeMenuManager* m = getPrototypeMenuManager();
    if (m == nullptr || id == -1) return;
    const std::int32_t slot = id & 0xFFFF;
    if (slot >= kItemIdCount) return;
    takeLock(&m->itemTableLock, "itemTableLock");
    if (m->idPool.removeAt(std::uint32_t(slot))) m->itemTable[slot] = nullptr;
    giveLock(&m->itemTableLock, "itemTableLock");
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

}  // namespace vireo::PrototypeMenu
