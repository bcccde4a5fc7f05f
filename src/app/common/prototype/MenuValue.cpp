/*
 * Holds tagged values in a single payload word and hands out text labels and key functions from
 * fixed pools of equal blocks. A string value owns its label: fromString takes one, clear gives it
 * back, and copyFrom makes a second one. Free blocks are chained through their own first word,
 * under the pool's lock. When no block is free, a string value ends up without text, while
 * allocateKeyFunc stops the program.
 */
#include <app/common/prototype/MenuValue.h>

#include <plat/os/Process.h>
#include <util/lib_gf/GfStaticLock.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>
#include <new>

namespace vireo::PrototypeMenu {
namespace {

template <class Owner>
ThreadUtil::MutexEx* lockOf() {
    return Gf::GfStaticLock<Owner, ThreadUtil::MutexEx>::record();
}

}  // namespace

MenuValue MenuValue::fromInt(std::int32_t v) {
    MenuValue value;
    value.type = kInt;
    value.payload = v;
    return value;
}

MenuValue MenuValue::fromFloat(float v) {
    MenuValue value;
    value.type = kFloat;
    // The bit pattern is stored, not the number: 1.0 becomes 0x3F800000, and asFloat copies the
    // same 32 bits back.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    value.payload = static_cast<std::intptr_t>(bits);
    return value;
}

MenuValue MenuValue::fromPointer(void* p) {
    MenuValue value;
    value.type = kPointer;
    value.payload = reinterpret_cast<std::intptr_t>(p);
    return value;
}

MenuValue MenuValue::fromString(const char* text) {
    MenuValue value;
    value.type = kString;
    if (text == nullptr) return value;
    // With no label free the type stays string and the payload stays 0, which asString answers
    // with null.
    if (ItemLabel* label = ItemLabelPool::instance().allocateLabel()) {
        copyString(label->text, text, kLabelSize);
        value.payload = reinterpret_cast<std::intptr_t>(label);
    }
    return value;
}

std::int32_t MenuValue::asInt() const {
    // The fraction is cut toward zero: 2.7 gives 2 and -2.7 gives -2.
    if (type == kFloat) return static_cast<std::int32_t>(asFloat());
    return static_cast<std::int32_t>(payload);
}

float MenuValue::asFloat() const {
    if (type == kFloat) {
        const std::uint32_t bits = static_cast<std::uint32_t>(payload);
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    return static_cast<float>(payload);
}

const char* MenuValue::asString() const {
    if (type != kString || payload == 0) return nullptr;
    return reinterpret_cast<const ItemLabel*>(payload)->text;
}

// Overwrites without releasing, so a label held here would be lost; assign clears first for that
// reason.
void MenuValue::copyFrom(const MenuValue& source) {
    if (source.type == kString) {
        MenuValue copy = fromString(source.asString());
        type = kString;
        payload = copy.payload;
        copy.type = kNone;  // the label is ours now
        copy.payload = 0;
        return;
    }
    type = source.type;
    payload = source.payload;
}

void MenuValue::assign(const MenuValue& source) {
    // Without this test, clear would release the very label that is about to be copied.
    if (&source == this) return;
    clear();
    copyFrom(source);
}

void MenuValue::clear() {
    if (type == kString && payload != 0) {
        ItemLabel* label = reinterpret_cast<ItemLabel*>(payload);
        // Wiped before the release, because afterwards the first word is the free-list link and
        // another thread may already own the block.
        std::memset(label, 0, sizeof *label);
        ItemLabelPool::instance().release(label);
    }
    type = kNone;
    payload = 0;
}

void KeyFuncList::append(KeyFunc* chain) {
    if (chain == nullptr) return;
    if (last != nullptr)
        last->next = chain;
    else
        first = chain;
    KeyFunc* end = chain;
    // Takes over a whole chain: one count for its first node and one for each that follows, so
    // three nodes add 3 and the third becomes last.
    for (++count; end->next != nullptr; end = end->next) ++count;
    last = end;
}

void BlockPool::take() { ThreadUtil::MutexEx::lockStrict(lock_(), name_); }
void BlockPool::give() { ThreadUtil::MutexEx::unlockStrict(lock_(), name_); }

// The area must hold count blocks, each at least as wide as a pointer, as the link is written into
// it.
void BlockPool::attach(void* area, std::int32_t count) {
    take();
    first_ = static_cast<unsigned char*>(area);
    end_ = first_ + blockSize_ * std::size_t(count);
    count_ = count;
    freeCount_ = count;
    freeHead_ = nullptr;
    // Pushed from the end, so the first blocks handed out are those at the start.
    for (std::int32_t i = count; i > 0; --i) {
        void* block = first_ + blockSize_ * std::size_t(i - 1);
        *static_cast<void**>(block) = freeHead_;
        freeHead_ = block;
    }
    give();
}

void BlockPool::detach() {
    take();
    first_ = end_ = nullptr;
    freeHead_ = nullptr;
    freeCount_ = count_ = 0;
    give();
}

bool BlockPool::contains(const void* block) const {
    const unsigned char* b = static_cast<const unsigned char*>(block);
    // Only the start of a block passes: with 64-byte blocks, offset 64 belongs and offset 70 does
    // not.
    return first_ != nullptr && b >= first_ && b < end_ && std::size_t(b - first_) % blockSize_ == 0;
}

void* BlockPool::allocate() {
    take();
    void* block = freeHead_;
    if (block != nullptr) {
        // The block still carries its old link, so the user has to initialise it, as
        // allocateKeyFunc does by constructing in place.
        freeHead_ = *static_cast<void**>(block);
        --freeCount_;
    }
    give();
    return block;
}

void BlockPool::release(void* block) {
    take();
    if (!contains(block)) {
        give();
        plat::os::fatal("[PrototypeMenu] %s: block %p does not belong to the pool", name_, block);
    }
    *static_cast<void**>(block) = freeHead_;
    freeHead_ = block;
    ++freeCount_;
    give();
}

ItemLabelPool::ItemLabelPool() : BlockPool("ItemLabelPool", sizeof(ItemLabel), &lockOf<ItemLabelPool>) {}

ItemLabelPool& ItemLabelPool::instance() {
    static ItemLabelPool pool;
    return pool;
}

KeyFuncPool::KeyFuncPool() : BlockPool("KeyFuncPool", sizeof(KeyFunc), &lockOf<KeyFuncPool>) {}

KeyFuncPool& KeyFuncPool::instance() {
    static KeyFuncPool pool;
    return pool;
}

KeyFunc* allocateKeyFunc() {
    void* block = KeyFuncPool::instance().allocate();
    if (block == nullptr) plat::os::fatal("[PrototypeMenu] KeyFuncPool: no free key function");
    return new (block) KeyFunc();
}

void releaseKeyFunc(KeyFunc* node) {
    // Checked before anything is cleared, so a foreign node is not written to.
    if (!KeyFuncPool::instance().contains(node))
        plat::os::fatal("[PrototypeMenu] KeyFuncPool: node %p does not belong to the pool", static_cast<void*>(node));
    node->value1.clear();
    node->value2.clear();
    node->~KeyFunc();
    // The release overwrites the node's first word, so a caller walking a chain must read next
    // beforehand.
    KeyFuncPool::instance().release(node);
}

}  // namespace vireo::PrototypeMenu
