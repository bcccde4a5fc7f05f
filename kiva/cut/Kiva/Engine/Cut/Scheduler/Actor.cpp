/*
 * Keeps an actor's listeners free of nulls and duplicates, and answers 0 for header fields when
 * the record is missing or too short to hold them.
 */
#include <Kiva/Engine/Cut/Scheduler/Actor.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Cut::Scheduler {

bool ActorBase::AddListener(IActorListener* listener) {
    if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return false;
    listeners_.push_back(listener);
    return true;
}

bool ActorBase::RemoveListener(IActorListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

bool ActorBase::HasCommonHeader() const {
    // The comparison is signed, so a negative size counts as too short; a size of exactly 28
    // covers the id at 24 to 27.
    return record_ && ReadS16(record_) >= static_cast<std::int16_t>(kRecordLength);
}
std::uint16_t ActorBase::GetRecordValue22() const { return HasCommonHeader() ? ReadU16(record_ + 22) : 0; }
std::uint32_t ActorBase::GetId() const { return HasCommonHeader() ? ReadU32(record_ + 24) : 0; }

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
