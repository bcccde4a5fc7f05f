// The location title clips: one loads a title for the cutscene, the other shows it (by the
// story's day when asked) as a title effect and releases the loaded titles when the last
// title clip showing exits. Record layouts in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct VireoShowLocationTitleClipData {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kMode = 16, kTitle = 20, kTitleLength = 20, kDayChoice = 40;
    // The decimal number from the title text's fifth character (0 without digits).
    static std::int32_t TitleNumber(const std::uint8_t* record);
    // The title the day tables choose for a title number (elapsed and remaining days 1-14).
    static std::int32_t TitleForDay(std::int32_t title, std::int32_t elapsed, std::int32_t remaining);
};

struct VireoLoadLocationTitleClipData {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kTitle = 24, kTitleLength = 20;
    static std::int32_t TitleNumber(const std::uint8_t* record);
};

// How many title clips show titles 12-41 now (0 at start).
std::int32_t locationTitleCount();

class VireoShowLocationTitleClip : public Sched::BaseClipImpl<VireoShowLocationTitleClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;

private:
    std::int32_t effect_ = -1;
    std::int32_t step_ = 0;
    std::uint32_t request_ = 0;
};

class VireoLoadLocationTitleClip : public Sched::BaseClipImpl<VireoLoadLocationTitleClipData> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;

private:
    std::uint32_t request_ = 0;
};

}  // namespace vireo::cinema::cutclip
