// Walks over a schedule's actors or clips of one type, and over the clips of a schedule and
// its nested schedules (at most 256 levels). The walked scheduler must outlive the iterator
// and keep its clips while it is walked. Scheduler thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {

class IClip;
class IScheduleActor;
class Scheduler;

class IClipIterator {
public:
    virtual ~IClipIterator() = default;
    virtual IClip* Current() const = 0;  // null when not valid
    virtual void Next() = 0;
    virtual bool Valid() const = 0;
};

// The actors whose type is `typeName`, in container order; nothing for an unknown name.
class ActorIterator {
public:
    ActorIterator(const Scheduler& scheduler, const char* typeName);
    IScheduleActor* Current() const;
    void Next();
    bool Valid() const { return type_ >= 0 && index_ < count_; }

private:
    void Skip();
    const Scheduler* scheduler_;
    std::int32_t type_;
    std::uint32_t index_ = 0;
    std::uint32_t count_;
};

// The clips of the schedule whose type index is `typeIndex`, by clip index.
class ClipIterator final : public IClipIterator {
public:
    ClipIterator() = default;
    ClipIterator(const Scheduler* scheduler, std::int32_t typeIndex);
    IClip* Current() const override;
    void Next() override;
    bool Valid() const override;

private:
    void Skip();
    const Scheduler* scheduler_ = nullptr;
    std::int32_t type_ = -1;
    std::uint32_t index_ = 0;
};

class ClipIteratorContainsHierarchy final : public IClipIterator {
public:
    static constexpr int kMaxLevels = 256;
    // False (with a level-2 report) when all levels are taken; the level is not added.
    bool Add(const Scheduler* scheduler, std::int32_t typeIndex);
    int LevelCount() const { return count_; }
    IClip* Current() const override;
    void Next() override;
    bool Valid() const override;

private:
    void SkipEmpty();
    ClipIterator levels_[kMaxLevels];
    int count_ = 0;
    int level_ = 0;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
