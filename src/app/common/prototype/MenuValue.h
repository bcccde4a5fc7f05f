// The kit's small storage: the tagged MenuValue (int, float, short string or pointer), the
// pool of 64-byte text labels that holds every item name, item text and string value, and
// the pool of KeyFunc nodes that bind a key of an item to an action with two values. Both
// pools are process-wide and fixed: the manager gives them their memory when it is created
// and takes it back when it is destroyed; without a manager they hand out nothing. Each pool
// has its own strict lock taken only around one pop or push, so any thread may use them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::ThreadUtil {
struct MutexEx;
}

namespace vireo::PrototypeMenu {

constexpr std::int32_t kLabelCount = 2048;
constexpr std::int32_t kLabelSize = 64;  // 63 characters and the terminator
constexpr std::int32_t kKeyFuncCount = 4096;

struct ItemLabel {
    char text[kLabelSize];
};

// Key indices of an item: the pad buttons in between belong to the window's input polling.
enum MenuKey : std::int32_t {
    kKeyUp = 0,
    kKeyLeft = 1,
    kKeyDown = 2,
    kKeyRight = 3,
    kKeyCancel = 6,
    kKeyDecide = 7,
    kKeyFocusGained = 20,
    kKeyFocusLost = 21,
    kKeyCount = 22,
};

enum KeyAction : std::int32_t {
    kActionNone = 0,
    kActionMoveFocus = 1,
    kActionDecide = 2,
    kActionCancel = 3,
    kActionIncrement = 4,
    kActionDecrement = 5,
    kActionOpenWindow = 6,
    kActionOpenWindowAtFocus = 7,
    kActionCloseWindow = 8,
    kActionCloseOwnWindow = 9,
    kActionFocusItem = 10,
    kActionPassToParent = 11,
    kActionNotifyCallBack = 12,
    kActionDecideQuietly = 13,
    kActionMoveFocusBy = 14,
};

// {type; payload}. Types: 0 none, 1 int, 2 float, 3 an owned label (string), 4 a pointer that
// is not owned. An int is sign-extended into the payload; a float keeps its 32 bits in the
// low word. Copying a string copies its text into a new label; clearing returns the label.
struct MenuValue {
    enum Type : std::int32_t { kNone = 0, kInt = 1, kFloat = 2, kString = 3, kPointer = 4 };

    std::int32_t type = kNone;
    std::intptr_t payload = 0;

    MenuValue() = default;
    MenuValue(const MenuValue& source) { copyFrom(source); }
    MenuValue& operator=(const MenuValue& source) {
        assign(source);
        return *this;
    }
    ~MenuValue() { clear(); }

    static MenuValue fromInt(std::int32_t v);
    static MenuValue fromFloat(float v);
    static MenuValue fromPointer(void* p);
    // At most 63 characters in a new label; a null payload for a null text or when no label
    // is free (the text is dropped without a report).
    static MenuValue fromString(const char* text);

    // A float truncated toward zero; every other type the payload's low 32 bits.
    std::int32_t asInt() const;
    // A float as it is; every other type read as a signed integer and converted.
    float asFloat() const;
    // The label's text of a string value, else null.
    const char* asString() const;

    void assign(const MenuValue& source);
    // A string's label is zeroed and returned to the pool; then type and payload are 0.
    void clear();

private:
    void copyFrom(const MenuValue& source);
};

// {next; word: key in bits 0-7 (signed), action in bits 8-15, call hook bit 16, mark bit 17;
// value 1; value 2}. A free node keeps the next free node in its first word.
struct KeyFunc {
    static constexpr std::uint32_t kCallHook = 1u << 16;
    static constexpr std::uint32_t kMarkItem = 1u << 17;

    KeyFunc* next = nullptr;
    std::uint32_t word = 0xFF;
    MenuValue value1;
    MenuValue value2;

    std::int32_t key() const { return static_cast<std::int8_t>(word & 0xFF); }
    std::int32_t action() const { return std::int32_t(word >> 8 & 0xFF); }
    bool callsHook() const { return (word & kCallHook) != 0; }
    bool marksItem() const { return (word & kMarkItem) != 0; }
};

// An item's bound keys in binding order.
struct KeyFuncList {
    KeyFunc* first = nullptr;
    KeyFunc* last = nullptr;
    std::int32_t count = 0;

    // Links the chain after the last node and moves the last pointer to the chain's end.
    void append(KeyFunc* chain);
};

// A fixed pool of equal blocks over one area. Over the life of the program's pools the area
// is given by attach and taken back by detach (which forgets every block).
class BlockPool {
public:
    using LockRecord = ThreadUtil::MutexEx* (*)();
    BlockPool(const char* name, std::size_t blockSize, LockRecord lock)
        : name_(name), blockSize_(blockSize), lock_(lock) {}
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // The area must hold count blocks; every block becomes free.
    void attach(void* area, std::int32_t count);
    void detach();
    bool attached() const { return first_ != nullptr; }

    // A free block or null (none free, or no area).
    void* allocate();
    // A block outside the area stops the program.
    void release(void* block);
    std::int32_t freeCount() const { return freeCount_; }
    std::int32_t capacity() const { return count_; }
    bool contains(const void* block) const;

private:
    void take();
    void give();

    const char* name_;
    std::size_t blockSize_;
    LockRecord lock_;
    unsigned char* first_ = nullptr;
    unsigned char* end_ = nullptr;
    void* freeHead_ = nullptr;
    std::int32_t freeCount_ = 0;
    std::int32_t count_ = 0;
};

// The process's label pool: 2,048 ItemLabel blocks while a manager exists.
class ItemLabelPool : public BlockPool {
public:
    ItemLabelPool();
    static ItemLabelPool& instance();
    ItemLabel* allocateLabel() { return static_cast<ItemLabel*>(allocate()); }
};

// The process's key-function pool: 4,096 KeyFunc nodes while a manager exists.
class KeyFuncPool : public BlockPool {
public:
    KeyFuncPool();
    static KeyFuncPool& instance();
};

// A KeyFunc node from the pool, fresh (next null, values none, key 0xFF, action 0, flags
// clear); an empty pool stops the program.
KeyFunc* allocateKeyFunc();
// Clears both values and returns the node; a node outside the pool stops the program.
void releaseKeyFunc(KeyFunc* node);

}  // namespace vireo::PrototypeMenu
