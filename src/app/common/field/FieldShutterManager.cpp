/*
 * Keeps a fixed table of shutters and passes their changes on to bound listeners. Shutters are
 * appended and never removed singly, so an index stays good until clear empties the table.
 * Listeners are kept as plain pointers and must outlive their binding.
 */
#include "FieldShutterManager.h"

#include "FieldStreamManager.h"
#include "FieldWorldTimerManager.h"

#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {
constexpr const char* kReportFile = "FieldShutterManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
}  // namespace

// A name already in the table returns its index and keeps its current state; the state passed in
// is then ignored.
std::int32_t FieldShutterManager::addShutter(const FixedName& name, std::int32_t state) {
    const std::int32_t found = findShutter(name);
    if (found >= 0) return found;
    if (count_ >= kShutters) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "Shutter : <%s> : %d shutters already",
                         name.c_str(), kShutters);
        return -1;
    }
    Shutter& s = shutters_[count_];
    s = Shutter{};
    s.name = name;
    s.state = state;
    return count_++;
}

std::int32_t FieldShutterManager::findShutter(const FixedName& name) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (shutters_[i].name == name) return i;
    return -1;
}

// Places fill from the front, so the first null ends the search. Adding the same listener twice
// succeeds without using a second place.
bool FieldShutterManager::addListener(std::int32_t shutter, IShutterOpenCloseListner* listener) {
    if (!valid(shutter) || listener == nullptr) return false;
    for (auto& l : shutters_[shutter].listeners) {
        if (l == listener) return true;
        if (l == nullptr) {
            l = listener;
            return true;
        }
    }
    return false;
}

// The stream must already be in use, since it is looked up by key. Binding again is harmless to
// the table and tells the stream the state once more.
bool FieldShutterManager::bindStream(std::int32_t shutter, FieldStreamManager& streams, const FixedName& blockKey) {
    if (!valid(shutter)) return false;
    MapBlockStream* stream = streams.findStreamByKey(blockKey);
    if (stream == nullptr) {
        debugPrintf("Shutter : <%s> : no light stream of %s\n", shutters_[shutter].name.c_str(), blockKey.c_str());
        return false;
    }
    if (!addListener(shutter, stream)) return false;
    stream->onShutterBind(shutters_[shutter].state);
    return true;
}

// The state is stored before anyone is told, so a listener that asks for it gets the new one.
// Listeners are called even if the state did not change, and a value other than 1 counts as
// closing.
void FieldShutterManager::setState(std::int32_t shutter, std::int32_t state, bool instant) {
    if (!valid(shutter)) return;
    Shutter& s = shutters_[shutter];
    s.state = state;
    for (IShutterOpenCloseListner* l : s.listeners) {
        if (l == nullptr) continue;
        if (state == 1)
            l->onShutterOpen(instant);
        else
            l->onShutterClose(instant);
    }
}

void FieldShutterManager::finish(std::int32_t shutter) {
    if (!valid(shutter)) return;
    for (IShutterOpenCloseListner* l : shutters_[shutter].listeners)
        if (l != nullptr) l->onShutterFinish();
}

std::int32_t FieldShutterManager::state(std::int32_t shutter) const {
    return valid(shutter) ? shutters_[shutter].state : -1;
}

// An index past the count gives null, as does a shutter without a schedule, so a viewer can walk
// indices and skip nulls.
const DebugMenu::IDebugTimeSchedule* FieldShutterManager::getSchedule(std::int32_t index) const {
    return valid(index) && shutters_[index].hasSchedule() ? &shutters_[index] : nullptr;
}

const DebugMenu::IDebugTimeScheduleState* FieldShutterManager::getState(std::int32_t index) const {
    return valid(index) && shutters_[index].hasSchedule() ? &shutters_[index] : nullptr;
}

Gf::WorldTime FieldShutterManager::scheduleClock() const { return FieldWorldTimerManager::instance().currentTime(); }

void FieldShutterManager::clear() {
    for (auto& s : shutters_) s = Shutter{};
    count_ = 0;
}

}  // namespace vireo::field
