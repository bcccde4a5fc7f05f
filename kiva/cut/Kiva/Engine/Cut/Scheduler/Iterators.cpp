/*
 * Steps through a scheduler's actors or clips by index and halts at entries of the wanted type.
 * Construction and Next both end in Skip, which advances to a match or to the end, so a valid
 * iterator already stands on a match. The hierarchy iterator chains clip iterators, one for each
 * level the caller adds, and finishes one before going to the next.
 */
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>

#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstring>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {

// Turns the name into its index in the binary's type table, so that the walk compares numbers. A
// null name, a missing binary or an unknown name gives -1, which keeps ActorIterator::Valid false.
std::int32_t ActorTypeIndex(const Scheduler& scheduler, const char* name) {
    const ScheduleBinary* binary = scheduler.GetBinary();
    for (std::uint32_t t = 0; name && binary && t < binary->ActorTypeCount(); ++t) {
        const char* entry = binary->ActorTypeName(t);
        if (entry && std::strcmp(entry, name) == 0) return static_cast<std::int32_t>(t);
    }
    return -1;
}

}  // namespace

// The actor count is read once here, whereas ClipIterator asks the scheduler for its count at each
// check.
ActorIterator::ActorIterator(const Scheduler& scheduler, const char* typeName)
    : scheduler_(&scheduler), type_(ActorTypeIndex(scheduler, typeName)), count_(scheduler.GetActorCount()) {
    Skip();
}

IScheduleActor* ActorIterator::Current() const { return Valid() ? scheduler_->GetActor(index_) : nullptr; }

void ActorIterator::Next() {
    if (!Valid()) return;
    ++index_;
    Skip();
}

// Null entries are passed over too. With actor types 2, 5, 2 and type_ 2, Next moves from index 0
// to 1 and Skip goes on to 2.
void ActorIterator::Skip() {
    while (Valid()) {
        const IScheduleActor* actor = scheduler_->GetActor(index_);
        if (actor && actor->GetTypeIndex() == type_) return;
        ++index_;
    }
}

ClipIterator::ClipIterator(const Scheduler* scheduler, std::int32_t typeIndex)
    : scheduler_(scheduler), type_(typeIndex) {
    Skip();
}

bool ClipIterator::Valid() const { return scheduler_ && type_ >= 0 && index_ < scheduler_->GetClipCount(); }

IClip* ClipIterator::Current() const {
    return Valid() ? scheduler_->GetClip(static_cast<std::int32_t>(index_)) : nullptr;
}

void ClipIterator::Next() {
    if (!Valid()) return;
    ++index_;
    Skip();
}

void ClipIterator::Skip() {
    while (Valid()) {
        const IClip* clip = scheduler_->GetClip(static_cast<std::int32_t>(index_));
        if (clip && clip->GetTypeIndex() == type_) return;
        ++index_;
    }
}

bool ClipIteratorContainsHierarchy::Add(const Scheduler* scheduler, std::int32_t typeIndex) {
    if (count_ == kMaxLevels) {
        EngineLog("[ERROR][Scheduler] ClipIteratorContainsHierarchy MAX is 256", 2);
        return false;
    }
    levels_[count_++] = ClipIterator(scheduler, typeIndex);
    SkipEmpty();
    return true;
}

// level_ only grows and stops at count_. After all levels are used up, a level added later
// therefore becomes current if it holds a match.
void ClipIteratorContainsHierarchy::SkipEmpty() {
    while (level_ < count_ && !levels_[level_].Valid()) ++level_;
}

bool ClipIteratorContainsHierarchy::Valid() const { return level_ < count_ && levels_[level_].Valid(); }

IClip* ClipIteratorContainsHierarchy::Current() const { return Valid() ? levels_[level_].Current() : nullptr; }

void ClipIteratorContainsHierarchy::Next() {
    if (!Valid()) return;
    levels_[level_].Next();
    SkipEmpty();
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
