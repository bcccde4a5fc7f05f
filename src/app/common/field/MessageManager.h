// The field root's message manager as far as the field API reaches it: the encounter gauge
// (its flag word, touched object, counters and the 16-byte encounter record the battle result
// reads), the party-change notice's pending joined names and the ordered messages' kinds. Not locked: the field update and
// the main thread's encounter road use it in turn.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class EncountGauge {
public:
    static constexpr std::uint32_t kFlagEncountBusy = 1u << 18;
    // Set when a script starts a battle from the field.
    static constexpr std::uint32_t kFlagBattleStart = 1u << 8;

    // Ends a running display, clears the touched object, counters, result and record, marks
    // the gauge idle and re-arms it.
    void reset();
    void recordTouched(std::int32_t objectId);
    void setResult(float value, std::int32_t result);
    // The automatic enemies' alert: the gauge moves toward target 1024 while on, 0 while
    // off; at once also sets its current level (1023 on, 1 off).
    static constexpr std::int32_t kAlertTarget = 1024;
    void setAlertInput(bool on, bool atOnce);
    // The same by value: a current level below 0 leaves the level as it is.
    void setAlertInput(std::int32_t target, std::int32_t currentLevel);

    std::uint32_t flags = 0;
    std::int32_t touchedObject = -1;
    std::int32_t counters[2] = {0, 0};
    float value = 0.0f;
    std::int32_t result = 0;
    bool displayRunning = false;
    bool idle = true;
    bool armed = true;
    std::int32_t alertTarget = 0;
    std::int32_t alertLevel = 0;
    // The encounter's position (four floats), read by the item drops after a battle.
    alignas(16) float encountRecord[4] = {0, 0, 0, 0};

    // The dial the GUI shows while the level rises, once a field frame: the level steps
    // toward the alert target by kLevelStep; the dial opens when the target first rises or
    // the level stands above 1, shows the level's share of the way to 1024 (arc A) against
    // the rest (arc C) whenever the level changes, and closes once the target is 0 and the
    // level has fallen to 1 or below.
    static constexpr std::int32_t kLevelStep = 32;
    void stepDisplay();
    bool dialShown = false;
    std::int32_t dialLevel = -1;  // the level the dial shows
};

struct PartyChangeNotice {
    static constexpr std::int32_t kSlots = 4;
    static constexpr std::int32_t kListEntries = 7;
    // A member list: up to seven {member value, flag word}.
    struct MemberList {
        std::int32_t count = 0;
        std::uint64_t values[kListEntries] = {};
        std::uint32_t flags[kListEntries] = {};
        void clear() { count = 0; }
        // False (nothing stored) once seven are held.
        bool append(std::uint64_t value, std::uint32_t flagWord);
    };
    // The name goes into the first empty slot and sets mask bit slot + 2; nothing when all
    // four are used.
    void addJoinedName(const FixedName& name);
    // The pending mask joins the saved one, the pending names replace the saved ones, and the
    // pending list is emptied.
    void commit();
    FixedName joined[kSlots] = {};
    std::uint32_t mask = 0;
    FixedName savedNames[kSlots] = {};
    std::uint32_t savedMask = 0;
    MemberList lists[2];
};

// The ordered field messages' kinds: bit k - 1 of the kind mask stands for message kind k.
// Scripts set bits without a lock; a request hands the waiting kinds, with the message data
// that follows the mask, to the ordered message system's active mask.
class FieldMessageKinds {
public:
    static constexpr std::int32_t kWords = 2;
    static constexpr std::int32_t kDataBytes = 64;

    // Bits beyond the mask change nothing.
    void setBit(std::int32_t bit);
    bool isBitSet(std::int32_t bit) const;
    // When the bit is set: bits 0 to 15 join the active mask (an empty active mask takes the
    // whole first word) and the data is copied over the active data; otherwise nothing.
    void requestKind(std::int32_t bit);
    std::uint32_t word(std::int32_t index) const { return index >= 0 && index < kWords ? mask_[index] : 0; }
    std::uint32_t activeMask() const { return activeMask_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* activeData() const { return activeData_; }

private:
    std::uint32_t mask_[kWords] = {};
    std::uint8_t data_[kDataBytes] = {};
    std::uint32_t activeMask_ = 0;
    std::uint8_t activeData_[kDataBytes] = {};
};

// The received notices waiting for the GUI: bit b of the pending mask stands for a notice,
// bits 2 to 5 for items (a 16-byte name each), bit 0 kind 1, bit 1 kind 0 and bits 6 to 15
// kinds 7 to 16. One notice at a time, in a fixed order of the bits, while the GUI shows
// received notices: its display time, the "#FldRMsg" screen's removal, a gap, then the bit
// is cleared (7, 12 and 14 take 8, 13 and 15 with them) and the next one is taken. An item
// without a record, or the same item as the last shown, is cleared without a notice; with
// nothing left to show the last item is forgotten.
class ReceivedNotices {
public:
    static constexpr std::int32_t kBits = 16;
    static constexpr std::int32_t kDefaultDisplayMs = 3000, kDefaultGapMs = 800;
    void setPending(std::int32_t bit);
    // The first item bit (2-5) not pending takes the name; false when all four wait.
    bool addItem(const FixedName& name);
    // Once a field frame: the frame's ticks (300 a millisecond) advance the notices' clock.
    void step(std::int64_t frameTicks);
    // The same at a time in milliseconds.
    void update(std::int64_t nowMs);
    std::uint32_t pending() const { return mask_; }
    std::int32_t current() const { return current_; }
    const FixedName& lastItem() const { return lastItem_; }

private:
    bool start(std::int32_t bit, std::int64_t nowMs);
    void clear(std::int32_t bit);
    std::uint32_t mask_ = 0;
    FixedName items_[4] = {};
    FixedName lastItem_{};
    std::int32_t current_ = -1;
    bool inGap_ = false;
    std::int64_t since_ = 0;
    std::int32_t displayMs_ = 0;
    std::int64_t clockTicks_ = 0;
};

class MessageManager {
public:
    EncountGauge& encountGauge() { return gauge_; }
    ReceivedNotices& receivedNotices() { return received_; }
    PartyChangeNotice& partyChangeNotice() { return notice_; }
    FieldMessageKinds& kinds() { return kinds_; }

private:
    EncountGauge gauge_;
    ReceivedNotices received_;
    PartyChangeNotice notice_;
    FieldMessageKinds kinds_;
};

}  // namespace vireo::field
