// A branch point inside a block: on entering, the first branch whose conditions hold selects
// its track (its siblings are switched off); when none holds, every child of the owning track
// is switched off. The record (after the common header): s16 owning track at 16, u8 branch
// count at 18, branches from 20 ({s16 track, u8 condition count, u8 combination, conditions}).
// Branches are read in place; a record whose branches run past it is refused at creation.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {

struct IfClipRecord {
    static constexpr std::size_t kRecordLength = 20;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class IfClip final : public BaseClipImpl<IfClipRecord> {
public:
    using BaseClipImpl::BaseClipImpl;
    void OnEnter(ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
