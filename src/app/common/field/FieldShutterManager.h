// The field's shutters (doors and gates that switch a block's light): each shutter has a name, a
// state (1 open, 0 closed) and up to two listeners. A change of state calls the listeners' open
// or close with its mode, the end of the change their finish; a shutter bound to a block finds
// the block's light stream by its key and binds it with the shutter's state. The shutter
// table of the scene is not read yet: shutters are added by their owners. Main thread.
#pragma once
#include "FieldShutterListener.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class FieldStreamManager;

class FieldShutterManager {
public:
    static constexpr std::int32_t kShutters = 32;
    static constexpr std::int32_t kListeners = 2;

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

private:
    struct Shutter {
        FixedName name{};
        std::int32_t state = 0;
        IShutterOpenCloseListner* listeners[kListeners] = {};
    };
    bool valid(std::int32_t shutter) const { return shutter >= 0 && shutter < count_; }
    Shutter shutters_[kShutters];
    std::int32_t count_ = 0;
};

}  // namespace vireo::field
