// The marker family's sizes and flags words by kind.
#include "app/common/scene/layout/VireoLayoutInstanceObject.h"

namespace vireo::scene::Layout {

namespace {
struct MarkerKindFacts {
    std::int32_t kind;
    std::uint32_t infoSize, baseSize;
    std::int32_t flagsOffset;  // -1: none
};
constexpr MarkerKindFacts kMarkerKinds[] = {
    {0, 112, 120, 48}, {1, 236, 188, 172}, {2, 80, 76, 68},  {3, 192, 132, 72}, {4, 32, 4, -1},
    {5, 96, 68, 32},   {6, 96, 72, 32},    {7, 40, 12, 32},  {8, 96, 68, 32},   {9, 104, 72, 32},
    {10, 116, 68, 32}, {13, 100, 100, -1}, {14, 48, 48, -1}, {15, 52, 52, -1},
};

const MarkerKindFacts* markerKind(std::int32_t kind) {
    for (const MarkerKindFacts& f : kMarkerKinds)
        if (f.kind == kind) return &f;
    return nullptr;
}
}  // namespace

PositionMarkerInstanceObjectBase::PositionMarkerInstanceObjectBase(EngineInstance* instance, std::int32_t kind,
                                                                   GameRecord info)
    : VireoLayoutInstanceObject(instance, kind), info_(info) {}

std::uint32_t PositionMarkerInstanceObjectBase::getInstanceInfoSize() const {
    const MarkerKindFacts* f = markerKind(getBaseObjectParamKind());
    return f ? f->infoSize : 32;
}

std::uint32_t PositionMarkerInstanceObjectBase::getBaseParamSize() const {
    const MarkerKindFacts* f = markerKind(getBaseObjectParamKind());
    return f ? f->baseSize : 4;
}

const std::uint32_t* PositionMarkerInstanceObjectBase::getInfoFlags() const {
    const MarkerKindFacts* f = markerKind(getBaseObjectParamKind());
    if (!f || f->flagsOffset < 0 || !info_.present()) return nullptr;
    const auto at = static_cast<std::size_t>(f->flagsOffset);
    if (info_.size < at + 4) return nullptr;
    return reinterpret_cast<const std::uint32_t*>(info_.data + at);
}

}  // namespace vireo::scene::Layout
