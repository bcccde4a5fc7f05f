// The motion component of a scene actor, as far as the scene API reads and writes it: the
// motion record (word 0 the current motion id), the status values, two register banks, the
// motion flag words, four record words, one settable word and the stamp of its last state
// change. The actor layer fills and drives it; the scene API only reads and writes these
// values. A register index outside its bank stops the program (a caller's programming error);
// a flag bit outside the words reads false and writes nothing (answered false by setFlag).
// No lock: single words are read and written directly from any thread.
//
// Beside it the state-machine entry list of an actor's main part: entries with a kind byte
// (bit k - 1 marks kind k) and a time, guarded by one process-wide state-machine lock.
#pragma once
#include <app/common/scene/core/SceneValue.h>

#include <cstdint>

namespace vireo::scene {

class ActorMotionComponent {
public:
    static constexpr std::int32_t kRecordWords = 25;
    static constexpr std::int32_t kRegisters = 8;
    static constexpr std::int32_t kWideRegisters = 4;
    static constexpr std::int32_t kFlagWords = 4;
    static constexpr std::int64_t kFlagBits = 32 * kFlagWords;

    struct Bank {
        std::int32_t ints[kRegisters] = {};
        float floats[kRegisters] = {};
        SceneValue16 wide[kWideRegisters];
    };

    ActorMotionComponent();

    // Index-checked register access: 0..7 and 0..3, the program stops outside.
    std::int32_t& intRegister(Bank& bank, std::int32_t index);
    float& floatRegister(Bank& bank, std::int32_t index);
    SceneValue16& wideRegister(Bank& bank, std::int32_t index);
    // Bank 1 after a clear: numbers 0, every 16-byte register (0, 0, 0, 1.0).
    void clearBank1();
    void clearBank2();

    bool testFlag(std::int64_t bit) const;
    bool setFlag(std::int64_t bit, bool on);

    // The component's query: 0 until the global motion service answers pairs.
    std::int32_t query(std::int32_t a, std::int32_t b) const;

    std::int32_t record[kRecordWords] = {};
    // Status values in the component's order (times in milliseconds).
    std::int32_t valueA = 0, counter = 0;
    float time1 = 0.0f;
    std::int32_t valueB = 0;
    float float1 = 0.0f;
    std::int32_t valueK = 0, valueL = 0, time2 = 0, valueC = 0, valueD = 0;
    std::uint32_t valueE = 0;
    float float2 = 0.0f, float3 = 0.0f;
    std::int32_t valueM = 0, time3 = 0, valueG = 0;
    float time4 = 0.0f;
    std::int32_t valueH = 0, valueI = 0, valueJ = 0;
    void* recordPointer = nullptr;  // borrowed from the motion driver
    float float4 = 0.0f, float5 = 0.0f;

    Bank bank1;
    Bank bank2;
    SceneValue16 names2[kWideRegisters];  // bank 2's name registers
    std::uint32_t flags[kFlagWords] = {};
    std::int32_t recordWords[4] = {};
    std::int32_t settableWord = 0;
    std::uint32_t stamp = 0;
    bool active = false;
};

struct ActorFsmEntry {
    ActorFsmEntry* next = nullptr;
    std::uint32_t kinds = 0;   // bit k - 1: kind k
    std::int32_t object = -1;  // the handle the entry is about
    std::int32_t value = 0;
    std::int32_t time = 0;  // scene time units (300,000 a second)
};

// A query of the entry list: the first entry about the object whose kind bits meet the
// query's flag byte gives its value.
struct ActorFsmQuery {
    std::uint8_t kinds = 0;
    std::int32_t object = -1;
};

class ActorStateMachineEntryList {
public:
    // The process-wide state-machine lock; the object's lock is taken first.
    static void lock();
    static void unlock();

    // Entries are the caller's; the list only links them (newest first).
    void link(ActorFsmEntry* entry);
    std::int32_t lookup(const ActorFsmQuery& query) const;  // -1 when nothing matches
    void unlink(ActorFsmEntry* entry);                      // nothing when absent
    // Every entry with bit kind - 1; kind outside 1..32: nothing (false).
    bool unlinkKind(std::int32_t kind);
    ActorFsmEntry* find(const ActorFsmEntry* entry) const;
    std::int32_t count() const { return count_; }

private:
    ActorFsmEntry* head_ = nullptr;
    std::int32_t count_ = 0;
};

}  // namespace vireo::scene
