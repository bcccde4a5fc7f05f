// The field root's message manager as far as the field API reaches it: the encounter gauge
// (its flag word, touched object, counters and the 16-byte encounter record the battle result
// reads) and the party-change notice's pending joined names. Not locked: the field update and
// the main thread's encounter road use it in turn.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class EncountGauge {
public:
    static constexpr std::uint32_t kFlagEncountBusy = 1u << 18;

    // Ends a running display, clears the touched object, counters, result and record, marks
    // the gauge idle and re-arms it.
    void reset();
    void recordTouched(std::int32_t objectId);
    void setResult(float value, std::int32_t result);

    std::uint32_t flags = 0;
    std::int32_t touchedObject = -1;
    std::int32_t counters[2] = {0, 0};
    float value = 0.0f;
    std::int32_t result = 0;
    bool displayRunning = false;
    bool idle = true;
    bool armed = true;
    // The encounter's position (four floats), read by the item drops after a battle.
    alignas(16) float encountRecord[4] = {0, 0, 0, 0};
};

struct PartyChangeNotice {
    static constexpr std::int32_t kSlots = 4;
    // The name goes into the first empty slot and sets mask bit slot + 2; nothing when all
    // four are used.
    void addJoinedName(const FixedName& name);
    FixedName joined[kSlots] = {};
    std::uint32_t mask = 0;
};

class MessageManager {
public:
    EncountGauge& encountGauge() { return gauge_; }
    PartyChangeNotice& partyChangeNotice() { return notice_; }

private:
    EncountGauge gauge_;
    PartyChangeNotice notice_;
};

}  // namespace vireo::field
