// Battle commands: work that scripts, natives and battle operations ask the battle to do at a
// safe point of its update. A command is a block of the program-wide pool of 64 with a kind
// (1..85), a time word, a delay and four tagged operands; the battle main object keeps three
// queues of them (timed, immediate inbox, deferred). Operand values own their text: copying
// duplicates it, destroying frees it.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo::battle {

constexpr std::int32_t kBattleCommandPoolSize = 64;

// {u32 tag; 16-byte payload}. Tags: 1 integer, 3 float, 4 owned text, 14 a vector, 16 a 16-byte block (a
// name in its sort-key form, or a vector). An integer read of a float truncates it, a float
// read of an integer converts it; an owned text's pointer is never read as a number (0).
class BattleCommandValue {
public:
    static constexpr std::uint32_t kNone = 0;
    static constexpr std::uint32_t kInteger = 1;
    static constexpr std::uint32_t kFloat = 3;
    static constexpr std::uint32_t kText = 4;
    static constexpr std::uint32_t kVector = 14;
    static constexpr std::uint32_t kBlock = 16;

    BattleCommandValue() = default;
    BattleCommandValue(const BattleCommandValue& other);
    BattleCommandValue& operator=(const BattleCommandValue& other);
    ~BattleCommandValue();

    static BattleCommandValue integer(std::int32_t value);
    static BattleCommandValue floating(float value);
    // A copy of text (null stays null).
    static BattleCommandValue text(const char* text);
    // A name as it travels: its sort key (two big-endian 64-bit halves).
    static BattleCommandValue name(const FixedName& name);
    // Up to four 32-bit words (a handle record, a vector's bits).
    static BattleCommandValue words(std::int32_t w0, std::int32_t w1 = 0, std::int32_t w2 = 0, std::int32_t w3 = 0);
    // A vector's four components (kind 14); asFloat reads x, word(i) component i's bits.
    static BattleCommandValue vector(float x, float y, float z, float w);

    std::uint32_t tag() const { return tag_; }
    std::int32_t asInt() const;
    float asFloat() const;
    // The owned text, null for other tags.
    const char* asText() const;
    // The name restored from its sort-key form (byteSwapTwoQwords).
    FixedName asName() const;
    // Payload word 0..3 of a numeric or block value; 0 for an owned text.
    std::int32_t word(std::int32_t index) const;

private:
    void release();
    void copyFrom(const BattleCommandValue& other);
    std::uint32_t tag_ = kNone;
    alignas(8) unsigned char payload_[16] = {};
};

// Reverses the bytes of each 64-bit half of a 16-byte block: a name's sort key back to its text.
void byteSwapTwoQwords(const void* in, void* out);

struct BattleCommand {
    BattleCommand* next = nullptr;
    BattleCommand* prev = nullptr;
    std::int32_t kind = 0;
    std::int32_t dueTimeMs = 0;  // due battle time in the timed queue; the delay elsewhere
    std::int32_t delayMs = 0;
    std::int32_t isDelayed = 0;
    std::int32_t delayStarted = 0;
    std::int32_t ready = 0;
    BattleCommandValue operands[4];
};

struct BattleCommandList {
    BattleCommand* first = nullptr;
    BattleCommand* last = nullptr;
    std::int32_t count = 0;
    void append(BattleCommand* command);
    void insertAfter(BattleCommand* anchor, BattleCommand* command);  // anchor null: at the front
    void unlink(BattleCommand* command);
};

// The lock of a battle block pool: taken only for one pool operation, in the strict form, so a
// nested take on the same thread stops the program.
struct BattlePoolLock {
    ThreadUtil::MutexEx record;
    static void create(BattlePoolLock* lock);
    static void lock(BattlePoolLock* lock);
    static void unlock(BattlePoolLock* lock);
    // At exit; a lock still held stops the program.
    static void destroy(BattlePoolLock* lock);
};

// The command pool (made by createBattleMain, destroyed by destroyBattleMain). allocate stops
// the program when the pool is empty or absent; free stops it for a block of another pool.
BattleCommand* allocateBattleCommand();
void freeBattleCommand(BattleCommand* command);
// Free blocks of the command pool (0 without it).
std::int32_t battleCommandPoolFree();
bool createBattleCommandPool();
void destroyBattleCommandPool();

// The most commands one queue has held when it was executed, and how many have run in all.
std::int32_t battleCommandHighWater();
std::int64_t battleCommandsRun();

// The four operands of a post; empty ones are tag 0.
struct BattleCommandOperands {
    BattleCommandValue op[4];
};

namespace testing {
// Holds the command pool's own lock, as a pool call in progress would.
void lockCommandPool();
void unlockCommandPool();
}  // namespace testing

}  // namespace vireo::battle
