// The field's shutters (doors and gates that switch a block's light): each shutter has a name,
// a state (1 open, 0 closed), up to two listeners and a time schedule. A change of state calls
// the listeners' open or close with its mode, the end of the change their finish; a shutter bound to a block finds
// the block's light stream by its key and binds it with the shutter's state. The shutter
// table of the scene is not read yet: shutters are added by their owners. Main thread.
#pragma once
#include "FieldShutterListener.h"
#include "FieldTimeSchedule.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldStreamManager;

// One shutter: its name and state, its listeners, its time schedule, and what the viewers show
// of it: the name of its link, its progress flag and from its placement an edge value and an
// open state.
class Shutter : public FieldTimeSchedule {
public:
    static constexpr std::int32_t kListeners = 2;
    static constexpr std::uint8_t kFlagProgress = 1u << 2;
    const char* idName() const override { return name.c_str(); }
    bool inProgress() const { return (flags & kFlagProgress) != 0; }

    FixedName name{};
    std::int32_t state = 0;
    IShutterOpenCloseListner* listeners[kListeners] = {};
    FixedName linkName{};
    std::uint8_t flags = 0;
    std::uint16_t edge = 0;
    std::uint8_t openState = 0;  // 3 bits
};

class FieldShutterManager : public DebugMenu::DebugTimeScheduleManager {
public:
    static constexpr std::int32_t kShutters = 32;
    static constexpr std::int32_t kListeners = Shutter::kListeners;

    // The shutter's index; -1 (reported) when the table is full. A name already there answers
    // its shutter.
    std::int32_t addShutter(const FixedName& name, std::int32_t state);
    std::int32_t findShutter(const FixedName& name) const;
    // False when the shutter is unknown, the listener null or both places taken.
    bool addListener(std::int32_t shutter, IShutterOpenCloseListner* listener);
    // Finds the stream of the block key, makes it a listener and binds it with the shutter's
    // state; false when the shutter or the stream is missing.
    bool bindStream(std::int32_t shutter, FieldStreamManager& streams, const FixedName& blockKey);
    void setState(std::int32_t shutter, std::int32_t state, bool instant);
    void finish(std::int32_t shutter);
    std::int32_t state(std::int32_t shutter) const;  // -1 for an unknown shutter
    // Every shutter and listener forgotten (listeners are not told).
    void clear();
    // The shutter for its owner to fill (schedule, link, placement); null when unknown.
    Shutter* shutter(std::int32_t index) { return valid(index) ? &shutters_[index] : nullptr; }

    // A shutter's schedule and state while it has a schedule; null otherwise.
    const DebugMenu::IDebugTimeSchedule* getSchedule(std::int32_t index) const override;
    const DebugMenu::IDebugTimeScheduleState* getState(std::int32_t index) const override;
    // The world clock.
    Gf::WorldTime scheduleClock() const override;

private:
    bool valid(std::int32_t shutter) const { return shutter >= 0 && shutter < count_; }
    Shutter shutters_[kShutters];
    std::int32_t count_ = 0;
};

}  // namespace vireo::field
