/*
 * Cuts a curve resource out of the schedule's block, builds an animation node over it and answers
 * curve lookups by name. Load goes through CarveIndexEntry, which bounds the entry against its
 * table before a handle is made. Group then finds a set of channels, Channel picks one curve from
 * it and Sample evaluates that curve. Node and sub-block are held as a pair: Release drops both,
 * and Load calls it first and again when the node turns out unusable.
 */
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Anim = ::Varn::Kiva::Engine::Dw::Animation;
namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

namespace {
constexpr std::uint32_t kTypeClipCurves = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("fcr");
constexpr std::size_t kEntrySize = 16, kEntryData = 32;
}  // namespace

::Varn::Kiva::Engine::Memory::Alternative::IHandle* CarveIndexEntry(const Sched::Scheduler* scheduler,
                                                                    const Sched::Span& table,
                                                                    const std::uint8_t* entry,
                                                                    const char* label) {
    const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block =
        scheduler ? scheduler->GetDataBlock() : nullptr;
    if (!binary || !entry || !block || !binary->Data()) return nullptr;
    // The table check only places each entry's start inside the table: its size word and
    // bytes are checked here, before anything reads them.
    const std::uint8_t* tableStart = binary->Data() + table.offset;
    const std::uint8_t* tableEnd = tableStart + table.length;
    // The 32 bytes in front of the data must fit before the size word is read. With 100 bytes left
    // in the table, a size of up to 68 then passes.
    if (entry < tableStart || entry >= tableEnd || std::size_t(tableEnd - entry) < kEntryData) return nullptr;
    const std::uint32_t size = Sched::ReadU32(entry + kEntrySize);
    if (size == 0 || size > std::size_t(tableEnd - entry) - kEntryData) return nullptr;
    const auto* base = static_cast<const std::uint8_t*>(block->GetAddress());
    // The offset is counted from the block's address, not the table's: an entry 1024 bytes into
    // the block gives 1056. Data in front of the block would wrap the unsigned offset, so it gets
    // null.
    if (!base || entry + kEntryData < base) return nullptr;
    return block->CreateSubHandle(std::uint32_t(entry + kEntryData - base), size, 4, label);
}

bool ClipCurves::Load(Sched::ClipParameter& parameter, std::int32_t index, const char* nodeName) {
    Release();
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
    if (!binary) return false;
    subBlock_ =
        CarveIndexEntry(scheduler, binary->Layout().curves, parameter.GetCurveEntry(index), "ClipCurves");
    if (!subBlock_) return false;
    // Set only once there is a sub-block to return, since Release hands it back through this
    // pointer.
    block_ = scheduler->GetDataBlock();
    Anim::AnimationResourceNodeFactory factory;
    node_ = factory.CreateOnHandle(&kTypeClipCurves, nodeName, subBlock_, nullptr);
    if (!node_ || node_->IsRefused() || !node_->GetContainer()) {
        Release();
        return false;
    }
    return true;
}

Anim::MotionCurveContainer* ClipCurves::Container() const {
    return node_ ? node_->GetContainer() : nullptr;
}

Anim::ChannelList ClipCurves::Group(const char* name, Lookup* lookup) const {
    Anim::MotionCurveContainer* curves = Container();
    Lookup found = Lookup::Unknown;
    Anim::ChannelList channels{nullptr, 0, 0};
    if (curves && name && curves->GetTrackCount() > 0) {
        // Only track 0 is searched. A name without a target there is looked for among the view's
        // strings, where a match means Missing; a null name, no node or no track leaves Unknown.
        const std::uint32_t target = curves->FindTarget(0, name);
        if (target != Anim::kNoTarget) {
            channels = curves->GetChannels(0, std::uint16_t(target));
            found = Lookup::Found;
        } else {
            const Anim::MotionBinaryView& view = curves->GetView();
            for (std::uint32_t i = 0; view.base && i < view.stringCount && found == Lookup::Unknown; ++i) {
                const char* text = view.GetString(i);
                if (text && std::strcmp(text, name) == 0) found = Lookup::Missing;
            }
        }
    }
    if (lookup) *lookup = found;
    return channels;
}

Anim::ICurve* ClipCurves::Channel(const Anim::ChannelList& group, const char* channel) {
    return Anim::FindChannelByName(group, channel);
}

float ClipCurves::Sample(const Anim::ICurve* curve, float t, float fallback) {
    return curve ? curve->Evaluate(t) : fallback;
}

void ClipCurves::Release() {
    // The node was built on the sub-block, so it goes before the bytes are handed back. Both
    // pointers are then nulled, which makes a second call do nothing.
    node_.Reset();
    if (block_ && subBlock_) block_->ReleaseSubHandle(subBlock_);
    subBlock_ = nullptr;
    block_ = nullptr;
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
