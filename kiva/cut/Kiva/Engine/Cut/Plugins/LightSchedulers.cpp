/*
 * Reads the actor records of light schedules in place and turns them into calls on the layer
 * controller of one loaded motion. CreateMotion loads that motion and keeps its index and
 * controller; before it, and after ReleaseMotion, layer_ is null and the track setters do nothing.
 * Requests by command id are looked up in layer 0's entries and stored in the layer actors alone,
 * without touching the controller. The action schedule needs no such state and just answers from
 * its first block and first actor.
 */
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {
// Stands in when an id has no entry; its blend of 6 also replaces a stored blend of 0 in unforced
// requests to all layers.
constexpr MotionCommand kDefaultCommand{3, 6, 0};
}

// ---- actors ----

LayerActor::LayerActor(const std::uint8_t* record, S::ResourceReference* reference, const S::TypeEntry& type)
    : BaseActorImpl(record, reference, type) {
    // The float at 8 is read only from version 1 on, with the layer enable bit set and a record of
    // at least 12 bytes; otherwise weight keeps its default of 1.
    if (DataVersion() >= 1 && GetLayerEnableBit() && S::ReadS16(record_) >= 12) {
        std::uint32_t bits = S::ReadU32(record_ + 8);
        float initial;
        static_assert(sizeof initial == sizeof bits);
        std::memcpy(&initial, &bits, sizeof initial);
        weight = initial;
    }
}

// The count is split over six bits of byte 6 and seven bits of byte 7, whose other bits are flags.
// The parts combine only when both are non-zero: low 5 and high 2 give 133, while low 0 and high 2
// give 2. The result is then cut to the 4-byte entries that fit, so a 20-byte record with entries
// from 12 yields at most 2.
std::uint32_t LayerActor::GetCommandCount() const {
    const std::uint32_t low = record_[6] & 0x3F, high = record_[7] & 0x7F;
    const std::uint32_t stored = high == 0 ? low : low == 0 ? high : high * 64 + low;
    const std::size_t length = static_cast<std::size_t>(S::ReadS16(record_));
    const std::size_t room = length > EntriesOffset() ? (length - EntriesOffset()) / 4 : 0;
    return static_cast<std::uint32_t>(std::min<std::size_t>(stored, room));
}

// The index is not checked here: it must be below GetCommandCount(), or the read leaves the
// record.
MotionCommand LayerActor::GetCommand(std::uint32_t index) const {
    const std::uint8_t* entry = record_ + EntriesOffset() + 4 * std::size_t{index};
    return MotionCommand{entry[0], entry[1], S::ReadS16(entry + 2)};
}

// From version 2 on the track bit has its own place in byte 7; in older records it is the same bit
// that GetLayerEnableBit reads.
bool LayerActor::GetTrackEnableBit() const {
    return DataVersion() >= 2 ? (record_[7] & 0x80) != 0 : (record_[6] & 0x40) != 0;
}

// ---- motion schedule ----

MotionActor* MccScheduler::GetMotionActor() const {
    // An actor 0 of another type gives null just as an empty schedule does, so callers need a
    // single test.
    return GetActorCount() > 0 ? dynamic_cast<MotionActor*>(GetActor(0)) : nullptr;
}

LayerActor* MccScheduler::GetLayerActor(std::uint32_t layer) const {
    if (layer >= GetLayerActorCount()) return nullptr;
    return dynamic_cast<LayerActor*>(GetActor(static_cast<std::int32_t>(layer + 1)));
}

// Counting stops at the first actor that is not a layer, so each index below the result has a
// layer actor. A record claiming 4 layers but followed by only 2 counts as 2.
std::uint32_t MccScheduler::GetLayerActorCount() const {
    const MotionActor* motion = GetMotionActor();
    if (!motion) return 0;
    // A record may claim more layers than follow it: only the layer actors present count.
    std::uint32_t n = 0;
    while (n < motion->GetLayerCount() && dynamic_cast<LayerActor*>(GetActor(static_cast<std::int32_t>(n + 1)))) ++n;
    return n;
}

// The result is 0 without a controller, which is why loops bounded by it use layer_ and the layer
// actors without a null test.
std::uint32_t MccScheduler::GetLayerCount() const {
    if (!layer_) return 0;
    return std::min(GetLayerActorCount(), layer_->GetTrackCount());
}

// A motion that is already loaded must be released first, because success overwrites the only copy
// of its index. A failure before that point leaves the members as they were.
bool MccScheduler::CreateMotion(IActor* actor) {
    if (!actor) {
        EngineLog("[ERROR]MccScheduler:CreateMotion NONE IActor\n", 2);
        return false;
    }
    auto* motions = actor->GetMotionController();
    if (!motions) {
        EngineLog("[ERROR]MccScheduler:CreateMotion NONE MotionController\n", 2);
        return false;
    }
    MotionActor* record = GetMotionActor();
    S::ResourceReference* reference = GetResourceReference();
    SGR::ResourceNode* node = nullptr;
    if (record && reference) {
        node = reference->FindResource(record->GetTarget(), record->GetMotionId());
        // The named idle motion is tried only when the record's own id finds nothing; without a
        // motion record or a resource reference neither lookup runs.
        if (!node)
            node = reference->FindResourceByName(record->GetTarget(), FixedName::fromText("s1z_idle1"),
                                                 SGR::MakeTypeCode("mtb"));
    }
    if (!node) {
        EngineLog("[ERROR]MccScheduler:CreateMotion NONE ResourceNode\n", 2);
        return false;
    }
    const std::int32_t index = motions->LoadMotion(node);
    if (index == -1) {
        EngineLog("[ERROR]MccScheduler:CreateMotion MISS\n", 2);
        return false;
    }
    motionIndex_ = index;
    layer_ = motions->GetLayerController(index);
    // The controller as a whole starts disabled; the loop below sets only the enables of the
    // single tracks. A track is on when both the runtime switch and the record's bit allow it.
    if (layer_) layer_->SetEnabled(false);
    for (std::uint32_t i = 0; i < GetLayerCount(); ++i) {
        LayerActor* layer = GetLayerActor(i);
        layer_->SetTrackEnabled(i, layer->layerEnable && layer->GetLayerEnableBit());
    }
    return true;
}

// With no actor or motion controller the index is simply forgotten. Calling it again is harmless,
// since -1 skips the removal, and the answer is true on each path.
bool MccScheduler::ReleaseMotion(IActor* actor) {
    if (motionIndex_ != -1 && actor && actor->GetMotionController())
        actor->GetMotionController()->RemoveLayer(motionIndex_);
    motionIndex_ = -1;
    layer_ = nullptr;
    return true;
}

// The mask's count at 2 must equal the count in the motion record, not the number of layer actors
// present. Entries are 4 bytes apart, so layer 2 is read at 14. No length is passed in, so the
// caller must supply a mask that covers the layers. Unlike ApplyTrackLayerEnables, this also
// updates the loaded tracks at once.
void MccScheduler::ApplyLayerMask(const std::uint8_t* mask) {
    const MotionActor* motion = GetMotionActor();
    if (!mask || !motion || S::ReadS16(mask + 2) != motion->GetLayerCount()) return;
    for (std::uint32_t i = 0; i < GetLayerActorCount(); ++i) {
        LayerActor* layer = GetLayerActor(i);
        layer->layerEnable = S::ReadU16(mask + 6 + 4 * std::size_t{i}) != 0;
        if (layer_) layer_->SetTrackEnabled(i, layer->layerEnable && layer->GetLayerEnableBit());
    }
}

void MccScheduler::ApplyTrackLayerEnables(const std::uint8_t* property, std::size_t room) {
    const MotionActor* motion = GetMotionActor();
    if (!property || !motion || room < 4) return;
    const std::uint32_t n = motion->GetLayerCount();
    // The last u16 starts at 6 + 4 * (n - 1) and ends 2 bytes later: 3 layers need 16 bytes. The
    // test on n keeps n - 1 from wrapping around at 0.
    if (S::ReadS16(property + 2) != static_cast<std::int16_t>(n) || (n > 0 && room < 8 + 4 * std::size_t{n - 1}))
        return;
    for (std::uint32_t i = 0; i < n; ++i)
        if (LayerActor* layer = GetLayerActor(i)) layer->layerEnable = S::ReadU16(property + 6 + 4 * std::size_t{i}) != 0;
}

// Id 0 never matches an entry, so asking for it yields the default or false. Without a layer 0 the
// answer is false even with useDefault, and a false answer leaves *out untouched.
bool MccScheduler::FindMotionCommand(std::int16_t id, bool useDefault, MotionCommand* out) const {
    const LayerActor* layer = GetLayerActor(0);
    if (!layer) return false;
    for (std::uint32_t i = 0; i < layer->GetCommandCount(); ++i) {
        const MotionCommand entry = layer->GetCommand(i);
        if (entry.id != 0 && entry.id == id) {
            *out = entry;
            return true;
        }
    }
    if (!useDefault) return false;
    *out = kDefaultCommand;
    return true;
}

void MccScheduler::SetAllTrackWeights(float weight) {
    for (std::uint32_t i = 0; i < GetLayerCount(); ++i) layer_->SetTrackWeight(i, weight);
}

void MccScheduler::SetLayerRequest(std::uint32_t layer, std::uint8_t blendFrames, std::int32_t mode,
                                   std::uint8_t flag) {
    LayerActor* actor = GetLayerActor(layer);
    if (!actor) return;
    actor->layerIndex = static_cast<std::uint8_t>(layer);
    actor->blendFrames = blendFrames;
    actor->mode = mode;
    actor->requestFlag = flag;
}

void MccScheduler::SetAllLayerRequests(std::uint8_t blendFrames, std::int32_t mode, std::uint8_t flag) {
    for (std::uint32_t i = 0; i < GetLayerActorCount(); ++i) SetLayerRequest(i, blendFrames, mode, flag);
}

void MccScheduler::SetTrackWeight(std::uint32_t track, float weight) {
    if (layer_) layer_->SetTrackWeight(track, weight);
}

void MccScheduler::RequestAllLayersByCommand(std::int16_t id, std::uint8_t flag, bool force,
                                             std::int32_t maximumBlend) {
    MotionCommand entry;
    if (!FindMotionCommand(id, true, &entry)) return;
    // An unforced request turns a stored 0 into the default 6, while a forced one keeps the 0. Bit
    // 7 is then resolved: 0x85 becomes 0 when forced and 5 otherwise.
    std::uint8_t blend = force || entry.blend != 0 ? entry.blend : kDefaultCommand.blend;
    if (blend & 0x80) blend = force ? 0 : blend & 0x7F;
    // The cap comes last so that it also limits the default: a maximum of 4 turns 6 into 4. Zero
    // or a negative maximum means no cap.
    if (maximumBlend > 0 && blend > maximumBlend) blend = static_cast<std::uint8_t>(maximumBlend);
    SetAllLayerRequests(blend, entry.mode, flag);
}

void MccScheduler::RequestLayerByCommand(std::uint32_t layer, std::int16_t id, std::uint8_t flag) {
    MotionCommand entry;
    if (!FindMotionCommand(id, true, &entry)) return;
    SetLayerRequest(layer, entry.blend, entry.mode, flag);
}

float MccScheduler::GetTrackResultWeight(std::uint32_t track) const {
    return layer_ ? layer_->GetTrackWeight(track) : 0.0f;
}

// 0 can mean either no blending or no such layer.
std::uint8_t MccScheduler::GetLayerBlendFrames(std::uint32_t layer) const {
    const LayerActor* actor = GetLayerActor(layer);
    return actor ? actor->blendFrames : 0;
}

void MccScheduler::SetTrackBlendWeight(std::uint32_t track, float weight) {
    if (layer_) layer_->SetTrackBlendWeight(track, weight);
}

void MccScheduler::SetAllTrackBlendWeights(float weight) {
    for (std::uint32_t i = 0; i < GetLayerCount(); ++i) layer_->SetTrackBlendWeight(i, weight);
}

void MccScheduler::SetTrackEnable(std::uint32_t track, bool on) {
    if (layer_) layer_->SetTrackEnabled(track, on);
}

// Sets the tracks from the record's track bit alone; the runtime layerEnable switch that
// CreateMotion and ApplyLayerMask honour plays no part here. Returns how many tracks were set.
std::uint32_t MccScheduler::ApplyLayerEnables() {
    const std::uint32_t count = GetLayerCount();
    for (std::uint32_t i = 0; i < count; ++i) SetTrackEnable(i, GetLayerActor(i)->GetTrackEnableBit());
    return count;
}

void MccScheduler::SetMotionSpeed(float speed) {
    if (layer_) layer_->SetSpeed(speed);
}

// ---- action schedule ----

std::int32_t AccScheduler::GetActionLength() const {
    const S::ScheduleBinary* binary = GetBinary();
    const std::uint8_t* block = binary ? binary->Block(0) : nullptr;
    return block ? binary->BlockLength(block) : 0;
}

ActionActor* AccScheduler::GetActionActor() const {
    return GetActorCount() > 0 ? dynamic_cast<ActionActor*>(GetActor(0)) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
