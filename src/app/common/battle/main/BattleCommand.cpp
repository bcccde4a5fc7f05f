/*
 * Gives commands their storage and their operands: an operand is a tagged 16-byte value that owns
 * its text, the list links sit inside the commands, and the blocks come from one locked pool of
 * fixed size. A command is allocated, filled with operands, linked into one list at a time,
 * unlinked and then freed, which also frees its operand texts. The lists neither allocate nor free
 * and take no lock, so their caller has to guard them. An empty pool or a foreign block stops the
 * program.
 */
#include <app/common/battle/main/BattleCommand.h>
#include <util/lib_gf/GfMemBlockClassWithMutex.h>

#include <plat/os/Process.h>

#include <cstring>
#include <new>

namespace vireo::battle {

namespace {

using CommandPool = Gf::GfMemBlockClassWithMutex<BattleCommand, BattlePoolLock>;

// The extra byte carries the terminator. The caller owns the copy and must free it with delete[],
// as release does.
char* duplicate(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

// Byte 0 lands at 7, byte 7 at 0 and byte 8 at 15. The result is built in tmp first, so in and out
// may be the same block.
void byteSwapTwoQwords(const void* in, void* out) {
    const auto* src = static_cast<const unsigned char*>(in);
    unsigned char tmp[16];
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 8; ++i) tmp[half * 8 + i] = src[half * 8 + 7 - i];
    std::memcpy(out, tmp, sizeof tmp);
}

// Leaves an empty value with a zero payload, so a second release finds no text to free.
void BattleCommandValue::release() {
    if (tag_ == kText) {
        char* text = nullptr;
        std::memcpy(&text, payload_, sizeof text);
        delete[] text;
    }
    tag_ = kNone;
    std::memset(payload_, 0, sizeof payload_);
}

// Overwrites the payload without freeing it, so the target must hold no text: it runs on a new
// value or right after release. The raw copy briefly leaves two values with one text pointer, and
// the duplicate replaces it so that each frees its own.
void BattleCommandValue::copyFrom(const BattleCommandValue& other) {
    tag_ = other.tag_;
    std::memcpy(payload_, other.payload_, sizeof payload_);
    if (tag_ == kText) {
        char* copy = duplicate(other.asText());
        std::memcpy(payload_, &copy, sizeof copy);
    }
}

BattleCommandValue::BattleCommandValue(const BattleCommandValue& other) { copyFrom(other); }

BattleCommandValue& BattleCommandValue::operator=(const BattleCommandValue& other) {
    // Without this test a self-assignment would free the text before copying it.
    if (this != &other) {
        release();
        copyFrom(other);
    }
    return *this;
}

BattleCommandValue::~BattleCommandValue() { release(); }

BattleCommandValue BattleCommandValue::integer(std::int32_t value) {
    BattleCommandValue v;
    v.tag_ = kInteger;
    std::memcpy(v.payload_, &value, sizeof value);
    return v;
}

BattleCommandValue BattleCommandValue::floating(float value) {
    BattleCommandValue v;
    v.tag_ = kFloat;
    std::memcpy(v.payload_, &value, sizeof value);
    return v;
}

BattleCommandValue BattleCommandValue::text(const char* text) {
    BattleCommandValue v;
    v.tag_ = kText;
    char* copy = duplicate(text);
    std::memcpy(v.payload_, &copy, sizeof copy);
    return v;
}

BattleCommandValue BattleCommandValue::name(const FixedName& name) {
    BattleCommandValue v;
    v.tag_ = kBlock;
    // The halves are stored as native integers, which on a little-endian machine puts each half's
    // characters in reverse order; asName reverses them back.
    const FixedName::SortKey key = FixedName::toSortKey(name);
    std::memcpy(v.payload_, &key.high, 8);
    std::memcpy(v.payload_ + 8, &key.low, 8);
    return v;
}

BattleCommandValue BattleCommandValue::words(std::int32_t w0, std::int32_t w1, std::int32_t w2, std::int32_t w3) {
    BattleCommandValue v;
    v.tag_ = kBlock;
    const std::int32_t w[4] = {w0, w1, w2, w3};
    std::memcpy(v.payload_, w, sizeof w);
    return v;
}

BattleCommandValue BattleCommandValue::vector(float x, float y, float z, float w) {
    BattleCommandValue v;
    v.tag_ = kVector;
    const float c[4] = {x, y, z, w};
    std::memcpy(v.payload_, c, sizeof c);
    return v;
}

// Calls asFloat only for float and vector tags, while asFloat calls back only for integers, so the
// two cannot loop. A float of -2.7 gives -2, a vector gives its truncated x, and a block gives its
// first word unchanged.
std::int32_t BattleCommandValue::asInt() const {
    if (tag_ == kFloat || tag_ == kVector) return std::int32_t(asFloat());
    if (tag_ == kText) return 0;
    std::int32_t value = 0;
    std::memcpy(&value, payload_, sizeof value);
    return value;
}

float BattleCommandValue::asFloat() const {
    if (tag_ == kInteger) return float(asInt());
    if (tag_ == kText) return 0.0f;
    float value = 0.0f;
    std::memcpy(&value, payload_, sizeof value);
    return value;
}

const char* BattleCommandValue::asText() const {
    if (tag_ != kText) return nullptr;
    const char* text = nullptr;
    std::memcpy(&text, payload_, sizeof text);
    return text;
}

// Any tag but a block gives the all-zero name.
FixedName BattleCommandValue::asName() const {
    FixedName name{};
    if (tag_ != kBlock) return name;
    byteSwapTwoQwords(payload_, name.chars);
    return name;
}

// Returns raw bits without conversion: word 0 of the float 1.0 is 0x3f800000, where asInt gives 1.
std::int32_t BattleCommandValue::word(std::int32_t index) const {
    if (tag_ == kText || index < 0 || index > 3) return 0;
    std::int32_t value = 0;
    std::memcpy(&value, payload_ + 4 * index, sizeof value);
    return value;
}

void BattleCommandList::append(BattleCommand* command) {
    command->next = nullptr;
    command->prev = last;
    if (last != nullptr) last->next = command;
    else first = command;
    last = command;
    ++count;
}

// The command must not be in a list already, since its old links are overwritten. Its own links
// are set first, because anchor->next is still needed to reach the follower.
void BattleCommandList::insertAfter(BattleCommand* anchor, BattleCommand* command) {
    if (anchor == nullptr) {
        command->prev = nullptr;
        command->next = first;
        if (first != nullptr) first->prev = command;
        else last = command;
        first = command;
    } else {
        command->prev = anchor;
        command->next = anchor->next;
        if (anchor->next != nullptr) anchor->next->prev = command;
        else last = command;
        anchor->next = command;
    }
    ++count;
}

// The command must be in this very list: a missing neighbour is taken to mean that it is the first
// or last one here, and count drops without a check.
void BattleCommandList::unlink(BattleCommand* command) {
    if (command->prev != nullptr) command->prev->next = command->next;
    else first = command->next;
    if (command->next != nullptr) command->next->prev = command->prev;
    else last = command->prev;
    command->next = command->prev = nullptr;
    --count;
}

void BattlePoolLock::create(BattlePoolLock* lock) {
    ThreadUtil::MutexEx::prepare(&lock->record);
    ThreadUtil::MutexEx::create(&lock->record);
}

// A pool call inside a pool call takes the lock again: the strict form stops the program.
void BattlePoolLock::lock(BattlePoolLock* lock) { ThreadUtil::MutexEx::lockStrict(&lock->record, "battle pool"); }

void BattlePoolLock::unlock(BattlePoolLock* lock) { ThreadUtil::MutexEx::unlockStrict(&lock->record, "battle pool"); }

void BattlePoolLock::destroy(BattlePoolLock* lock) { ThreadUtil::MutexEx::destroy(&lock->record); }

bool createBattleCommandPool() { return CommandPool::createPool(kBattleCommandPoolSize); }
void destroyBattleCommandPool() {
    // Checked before the pool goes, because a command still queued would then point into released
    // memory.
    if (CommandPool::poolExists() && CommandPool::freeCount() != std::uint32_t(kBattleCommandPoolSize))
        plat::os::fatal("battle commands: %u of %d still live when their pool goes",
                        unsigned(kBattleCommandPoolSize - CommandPool::freeCount()), kBattleCommandPoolSize);
    CommandPool::destroyPool();
}
std::int32_t battleCommandPoolFree() { return std::int32_t(CommandPool::freeCount()); }

BattleCommand* allocateBattleCommand() {
    void* block = CommandPool::allocate();
    if (block == nullptr)
        plat::os::fatal("battle commands: the pool of %d commands is empty or absent", kBattleCommandPoolSize);
    // Constructing in place resets links, kind and operands, so nothing of the block's previous
    // use remains.
    return new (block) BattleCommand();
}

void freeBattleCommand(BattleCommand* command) {
    if (command == nullptr) return;
    // Ownership is tested before the destructor runs, so a foreign block is not touched. The
    // destructor is called by hand because the memory returns to the pool; it frees the operand
    // texts.
    if (!CommandPool::owns(command)) plat::os::fatal("battle commands: a block that is not from the command pool was freed");
    command->~BattleCommand();
    CommandPool::free(command);
}

namespace testing {
void lockCommandPool() { BattlePoolLock::lock(Gf::GfStaticLock<CommandPool, BattlePoolLock>::record()); }
void unlockCommandPool() { BattlePoolLock::unlock(Gf::GfStaticLock<CommandPool, BattlePoolLock>::record()); }
}  // namespace testing

}  // namespace vireo::battle
