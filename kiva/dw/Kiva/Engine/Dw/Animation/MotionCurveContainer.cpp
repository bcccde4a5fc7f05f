#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::Animation {

MotionCurveContainer::MotionCurveContainer(unsigned char** cursor, const void* data, float endFrame,
                                           std::uint16_t trackCount, bool additive)
    : endFrame_(endFrame), trackCount_(trackCount), additive_(additive ? 1 : 0) {
    if (cursor) {
        tracks_ = reinterpret_cast<TrackRecord*>(*cursor);
        for (std::uint16_t t = 0; t < trackCount; ++t) tracks_[t] = TrackRecord{nullptr, 0};
        *cursor += sizeof(TrackRecord) * trackCount;
    }
    if (data) view_ = MotionBinaryView::Open(data);
}

MotionCurveContainer::~MotionCurveContainer() {
    if (tracks_) {
        for (std::uint16_t t = 0; t < trackCount_; ++t) {
            for (std::uint32_t k = 0; k < tracks_[t].count; ++k) {
                ChannelSet* set = tracks_[t].targets[k].channels;
                for (std::uint16_t c = 0; c < set->count; ++c) delete set->curves[c];
                set->count = 0;
            }
        }
    }
    packedStream_ = nullptr;
    packedStreamSize_ = 0;
}

const TargetRecord* MotionCurveContainer::Target(std::uint32_t track, std::uint32_t target) const {
    if (!tracks_ || track >= trackCount_ || target >= tracks_[track].count) return nullptr;
    return &tracks_[track].targets[target];
}

std::uint32_t MotionCurveContainer::GetTargetCount(std::uint32_t track) const {
    return tracks_ && track < trackCount_ ? tracks_[track].count : 0;
}

std::uint32_t MotionCurveContainer::GetTargetNameId(std::uint32_t track, std::uint16_t target) const {
    const TargetRecord* record = Target(track, target);
    if (!record) return kNoTarget;
    const std::uint32_t id = MotionTarget(record->chunk, HasSubNames()).GetNameId();
    return (id & 0x80000000u) ? kNoTarget : id;
}

const char* MotionCurveContainer::GetTargetName(std::uint32_t track, std::uint16_t target) const {
    const TargetRecord* record = Target(track, target);
    return record ? view_.GetString(MotionTarget(record->chunk, HasSubNames()).GetNameId()) : "";
}

const char* MotionCurveContainer::GetTargetSubName(std::uint32_t track, std::uint16_t target) const {
    const TargetRecord* record = Target(track, target);
    if (!record || !HasSubNames()) return "";
    return view_.GetString(MotionTarget(record->chunk, true).GetSubNameId());
}

const char* MotionCurveContainer::FindTargetSubName(std::uint32_t track, std::uint16_t nameId) const {
    if (!HasSubNames()) return "";
    for (std::uint32_t k = 0; k < GetTargetCount(track); ++k) {
        const MotionTarget target(tracks_[track].targets[k].chunk, true);
        if (std::uint16_t(target.GetNameId()) == nameId) return view_.GetString(target.GetSubNameId());
    }
    return "";
}

ICurve* FindChannelByName(const ChannelList& channels, const char* name) {
    for (std::uint16_t i = 0; name && channels.curves && i < channels.count; ++i) {
        ICurve* curve = channels.curves[i];
        if (curve && std::strcmp(curve->GetName(), name) == 0) return curve;
    }
    return nullptr;
}

ChannelList MotionCurveContainer::GetChannels(std::uint32_t track, std::uint16_t target) const {
    const TargetRecord* record = Target(track, target);
    if (!record || record->channels->count == 0) return ChannelList{nullptr, 0, 0};
    return ChannelList{record->channels->curves, record->channels->count,
                       MotionTarget(record->chunk, HasSubNames()).GetChannelMask()};
}

std::uint32_t MotionCurveContainer::FindTarget(std::uint32_t track, const char* name) const {
    for (std::uint32_t k = 0; k < GetTargetCount(track); ++k) {
        if (std::strcmp(GetTargetName(track, std::uint16_t(k)), name) == 0) return k;
    }
    return kNoTarget;
}

ChannelSet* MotionCurveContainer::GetCurve(std::uint32_t track, std::uint32_t target) const {
    const TargetRecord* record = Target(track, target);
    return record ? record->channels : nullptr;
}

ChannelList MotionCurveContainer::FindChannelsByNameId(std::uint32_t nameId) const {
    for (std::uint16_t t = 0; tracks_ && t < trackCount_; ++t) {
        for (std::uint32_t k = 0; k < tracks_[t].count; ++k) {
            if (MotionTarget(tracks_[t].targets[k].chunk, HasSubNames()).GetNameId() == nameId)
                return GetChannels(t, std::uint16_t(k));
        }
    }
    return ChannelList{nullptr, 0, 0};
}

void MotionCurveContainer::AddTarget(std::uint32_t track, const unsigned char* chunk, ChannelSet* channels) {
    TrackRecord& record = tracks_[track];
    record.targets[record.count++] = TargetRecord{chunk, channels};
}

void MotionCurveContainer::SetTargetChunk(std::uint32_t track, std::uint32_t target, const unsigned char* chunk) {
    if (Target(track, target)) tracks_[track].targets[target].chunk = chunk;
}

void MotionCurveContainer::SetView(const void* data) { view_ = MotionBinaryView::Open(data); }

void MotionCurveContainer::SetPackedStream(const unsigned char* stream, std::uint32_t size) {
    packedStream_ = stream;
    packedStreamSize_ = stream ? size : 0;
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
