// The game's text label clip: a label screen with the record's text over the clip's span,
// left out in languages its mask does not hold; it runs under any clip filter. Record layout
// in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Plugins/LabelAndSkipClips.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct MESSAGE_CLIP_DATA {
    static constexpr std::size_t kRecordLength = 56;
    static constexpr std::size_t kEnd = 16, kText = 20, kTextLength = 32, kLanguages = 52;
};

class VireoTextLabelClip : public ::Varn::Kiva::Engine::Cut::Plugins::TextLabelClip {
public:
    using TextLabelClip::TextLabelClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t label() const { return label_; }

private:
    std::int32_t label_ = -1;
};

}  // namespace vireo::cinema::cutclip
