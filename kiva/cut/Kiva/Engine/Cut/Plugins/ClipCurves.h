// The curve resource of one clip: the "@FCURVE" entry a record names by index (u32 size at
// entry + 16, the curve bytes from entry + 32), carved out of the schedule's block as a
// sub-block and turned into an animation resource node. Curve groups are the named targets
// of the node's first track; channels are found by name ("tx" ... "sz"). Every clip that
// samples curves (placement movers, post effects, effects) loads through this one class.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {
class ICurve;
}  // namespace Varn::Kiva::Engine::Dw::Animation

namespace Varn::Kiva::Engine::Cut::Scheduler {
class ClipParameter;
class Scheduler;
struct Span;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

// The bytes of an index-table entry (u32 size at entry + 16, bytes from entry + 32) as a
// sub-block of the schedule's block, or null when the entry's bytes run past its table, the
// size is 0 or the schedule has no block. Hand it back to scheduler->GetDataBlock().
::Varn::Kiva::Engine::Memory::Alternative::IHandle* CarveIndexEntry(
    const ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler,
    const ::Varn::Kiva::Engine::Cut::Scheduler::Span& table, const std::uint8_t* entry, const char* label);

class ClipCurves {
public:
    enum class Lookup { Found, Missing, Unknown };

    ClipCurves() = default;
    ~ClipCurves() { Release(); }
    ClipCurves(const ClipCurves&) = delete;
    ClipCurves& operator=(const ClipCurves&) = delete;

    // Builds the node from "@FCURVE" entry `index` under nodeName (the type code is always
    // "fcr"). False, with nothing held, when the index names no entry, the entry's bytes run
    // past the table, the schedule has no block to carve from or the node cannot be built.
    // A clip entered again drops what it held first.
    bool Load(::Varn::Kiva::Engine::Cut::Scheduler::ClipParameter& parameter, std::int32_t index,
              const char* nodeName);
    bool IsLoaded() const { return node_.Get() != nullptr; }
    ::Varn::Kiva::Engine::Dw::Animation::MotionCurveContainer* Container() const;

    // The channels of the curve group `name`; empty when there is none. lookup tells a group
    // the data names but has no curves for (Missing) from a name the data never mentions
    // (Unknown).
    ::Varn::Kiva::Engine::Dw::Animation::ChannelList Group(const char* name, Lookup* lookup = nullptr) const;
    static ::Varn::Kiva::Engine::Dw::Animation::ICurve* Channel(
        const ::Varn::Kiva::Engine::Dw::Animation::ChannelList& group, const char* channel);
    // The curve's value at frame t, or fallback without a curve.
    static float Sample(const ::Varn::Kiva::Engine::Dw::Animation::ICurve* curve, float t,
                        float fallback = 0.0f);

    // Destroys the node and hands the sub-block back; safe to call when nothing is held.
    void Release();

private:
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<
        ::Varn::Kiva::Engine::Dw::Animation::AnimationResourceNode>
        node_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* subBlock_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
