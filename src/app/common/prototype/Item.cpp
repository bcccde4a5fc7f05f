#include <app/common/prototype/Item.h>

#include <app/common/prototype/CallBack.h>
#include <app/common/prototype/ItemTween.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/MenuText.h>
#include <app/common/prototype/PrototypeMenuManager.h>

#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/NameHash.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::PrototypeMenu {

std::uint32_t packColour(float r, float g, float b, float a) {
    auto byte = [](float c) { return std::uint32_t(std::int32_t(c * 255.0f)) & 0xFF; };
    return byte(a) << 24 | byte(b) << 16 | byte(g) << 8 | byte(r);
}

std::uint32_t packColour(const float colour[4]) { return packColour(colour[0], colour[1], colour[2], colour[3]); }

void unpackColour(std::uint32_t packed, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = float(packed >> (8 * i) & 0xFF) / 255.0f;
}

bool isLeftColumn(std::int32_t a) { return a == 0 || a == 3 || a == 6; }
bool isRightColumn(std::int32_t a) { return a == 2 || a == 5 || a == 8; }
bool isTopRow(std::int32_t a) { return a == 0 || a == 1 || a == 2; }
bool isBottomRow(std::int32_t a) { return a == 6 || a == 7 || a == 8; }

Item::Item(std::uint8_t k)
    : kind(k),
      colour(packColour(0.45f, 0.45f, 0.45f, 1.0f)),
      labelColour(packColour(1.0f, 1.0f, 1.0f, 1.0f)),
      stateTime(plat::os::milliseconds()) {}

void* Item::operator new(std::size_t size) noexcept { return allocDebugMemory(size); }
void Item::operator delete(void* block) { Varn::Kiva::Engine::Memory::FreeBlock(block); }

Item::~Item() { destroy(); }

void Item::destroy() {
    if (name != nullptr) ItemLabelPool::instance().release(name);
    if (text != nullptr) ItemLabelPool::instance().release(text);
    name = text = nullptr;
    while (Item* child = getFirstChild()) {
        child->detach();
        delete child;
    }
    while (ItemTween* t = tweens.head) {
        unlinkTween(t);
        delete t;
    }
    for (KeyFunc* node = keyFuncs.first; node != nullptr;) {
        KeyFunc* next = node->next;
        releaseKeyFunc(node);
        node = next;
    }
    keyFuncs = KeyFuncList{};
    keyMask = 0;
    if (id != -1) releaseItemId(id);
    id = -1;
}

void Item::removeChild(Item* child) {
    if (child == nullptr || child->getParent() != this) return;
    child->detach();
    delete child;
}

std::int32_t Item::getDefaultKeyAction(std::int32_t key) const {
    if (key >= 0 && key <= 3) return kActionMoveFocus;
    if (key == kKeyDecide) return kActionDecide;
    if ((key >= 4 && key <= 6) || (key >= 8 && key <= 15)) return kActionPassToParent;
    return kActionNone;
}

std::int32_t Item::update(std::int32_t) { return 0; }

std::int32_t Item::setValue(std::int32_t v) {
    if (v < min) v = min;
    if (v > max) v = max;
    const bool same = v == value;
    value = v;
    return same ? 1 : 0;
}

std::int32_t Item::incrementValue() {
    // In 64 bits: a value at INT32_MAX must wrap, not overflow.
    const std::int64_t v = std::int64_t(value) + 1;
    value = v > max ? min : std::int32_t(v);
    return 1;
}

std::int32_t Item::decrementValue() {
    const std::int64_t v = std::int64_t(value) - 1;
    value = v < min ? max : std::int32_t(v);
    return 1;
}

std::int32_t Item::getDisplayValue() const { return hasFlag(ItemFlags::ValueInHundredths) ? value / 100 : value; }

void Item::setRange(std::int32_t lo, std::int32_t hi) {
    min = lo;
    max = hi;
    if (value < min) value = min;
    if (value > max) value = max;
}

namespace {

ItemLabel* takeLabel(const char* what) {
    ItemLabel* label = ItemLabelPool::instance().allocateLabel();
    if (label == nullptr) plat::os::fatal("[PrototypeMenu] no free label for an item's %s", what);
    return label;
}

}  // namespace

void Item::setName(const char* t) {
    if (name != nullptr) ItemLabelPool::instance().release(name);
    name = nullptr;
    if (t == nullptr) return;
    name = takeLabel("name");
    copyString(name->text, t, kLabelSize);
}

void Item::setText(const char* t, bool convert) {
    if (text != nullptr) ItemLabelPool::instance().release(text);
    text = nullptr;
    if (t == nullptr) return;
    text = takeLabel("text");
    copyString(text->text, convert ? convertMenuText(t).c_str() : t, kLabelSize);
}

bool Item::isNamed(const char* t) const {
    if (name == nullptr) return false;
    if (t == nullptr) return name->text[0] == '\0';
    return compareString(name->text, t) == 0;
}

Item* Item::findItem(const char* n) {
    if (n == nullptr) return nullptr;
    for (Item* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->isNamed(n)) return child;
        if (Item* found = child->findItem(n)) return found;
    }
    return nullptr;
}

Item* Item::getRoot() {
    Item* item = this;
    while (item->getParent() != nullptr) item = item->getParent();
    return item;
}

CallBack* Item::findCallBack() {
    for (Item* item = this; item != nullptr; item = item->getParent())
        if (item->callback != nullptr) return item->callback;
    return nullptr;
}

void Item::postEvent(std::int32_t k) {
    if (callback != nullptr) postCallBackEvent(callback, k, -1, 0, 0);
}

void Item::setLink(std::int32_t direction, Item* target, bool both) {
    if (direction < 0 || direction > 3) {
        debugPrintf("[PrototypeMenu] setLink: direction %d is not 0-3; ignored\n", int(direction));
        return;
    }
    links[direction] = target;
    if (both && target != nullptr) target->links[direction ^ 2] = this;  // 0<->2, 1<->3
}

Item* Item::getLink(std::int32_t direction) const {
    if (direction < 0 || direction > 3) return nullptr;
    return links[direction];
}

void Item::show() {
    const bool wasHidden = !hasFlag(ItemFlags::Visible);
    flags |= ItemFlags::Visible;
    if (wasHidden && kind == kKindWindow) {
        postEvent(kEventOpen);
        postEvent(kEventChange);
    }
    cancelTweens(3);
    cancelTweens(4);
    onShow();
}

void Item::hide() {
    if (hasFlag(ItemFlags::Visible)) {
        flags &= ~ItemFlags::Visible;
        if (kind == kKindWindow) postEvent(kEventClose);
    }
    cancelTweens(3);
    cancelTweens(4);
    onHide();
}

void Item::setFocused() {
    if (hasFlag(ItemFlags::Focused)) return;
    flags |= ItemFlags::Focused;
    stateTime = plat::os::milliseconds();
}

void Item::setFlagRecursive(std::int32_t bit, bool on) {
    if (bit < 0 || bit > 31) return;
    for (Item* child = getFirstChild(); child != nullptr; child = child->getNextSibling())
        child->setFlagRecursive(bit, on);
    if (on)
        flags |= 1u << bit;
    else
        flags &= ~(1u << bit);
}

Item* Item::getNeighbour(std::int32_t direction) {
    if (asGroup() != nullptr) {
        if (direction == 0) return getLastChild();
        if (direction == 2) return getFirstChild();
        return nullptr;
    }
    if (Item* link = getLink(direction)) return link;
    Item* parent = getParent();
    if (parent != nullptr && parent->asGroup() != nullptr) {
        Item* grand = parent->getParent();
        if (direction == 0) {
            if (parent->getNextSibling() != nullptr) return parent->getNextSibling();
            return grand != nullptr ? grand->getFirstChild() : nullptr;
        }
        if (direction == 2) {
            if (parent->getPrevSibling() != nullptr) return parent->getPrevSibling();
            return grand != nullptr ? grand->getLastChild() : nullptr;
        }
    }
    return nullptr;
}

Item* Item::findSelectable(std::int32_t direction) {
    Item* item = this;
    for (std::int32_t steps = 0;; ++steps) {
        if (steps > 9999)
            plat::os::fatal("[PrototypeMenu] findSelectable: more than 9999 steps (a link cycle without a selectable item)");
        item = item->getNeighbour(direction);
        if (item == nullptr || item == this) return nullptr;
        if (item->hasFlag(ItemFlags::Visible) && item->hasFlag(ItemFlags::Selectable)) return item;
    }
}

KeyFunc* Item::findKeyFunc(std::int32_t key) const {
    if (key < 0 || key >= kKeyCount || !(keyMask & (1u << key))) return nullptr;
    for (KeyFunc* node = keyFuncs.first; node != nullptr; node = node->next)
        if (node->key() == key) return node;
    return nullptr;
}

void Item::bindKeyFunc(std::int32_t key, std::int32_t action, const MenuValue& value1, const MenuValue& value2,
                       std::int32_t callHook) {
    if (key < 0 || key >= kKeyCount) {
        debugPrintf("[PrototypeMenu] bindKeyFunc: key %d is not 0-21; ignored\n", int(key));
        return;
    }
    KeyFunc* node = findKeyFunc(key);
    if (node == nullptr) {
        node = allocateKeyFunc();
        keyMask |= 1u << key;
        keyFuncs.append(node);
    }
    node->word = (node->word & KeyFunc::kMarkItem) | (std::uint32_t(action) & 0xFF) << 8 |
                 (std::uint32_t(key) & 0xFF) | ((callHook & 1) ? KeyFunc::kCallHook : 0);
    node->value1.assign(value1);
    node->value2.assign(value2);
}

void Item::bindKeyFuncValues(std::int32_t key, std::int32_t action, MenuValue value1, MenuValue value2) {
    bindKeyFunc(key, action, value1, value2, 0);
}

WindowHashNode::WindowHashNode(const char* n) : name(n != nullptr ? n : ""), hash(Gf::hashString(name)) {}

void* WindowHashNode::operator new(std::size_t size) noexcept { return allocDebugMemory(size); }
void WindowHashNode::operator delete(void* block) { Varn::Kiva::Engine::Memory::FreeBlock(block); }

bool WindowHashNode::isEqual(const WindowHashNode* key) const {
    return key != nullptr && compareString(name, key->name) == 0;
}

}  // namespace vireo::PrototypeMenu
