// Up to 16 element-id containers joined into one numbering: container k's elements follow
// those of the containers before it. An index outside the total answers the empty parser's
// values and reaches no container.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphFixedMemory.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId {

class ElementIdCompositor : public IElementIdContainer, public DwSceneGraphFixedMemoryObject {
public:
    static constexpr std::int32_t kSlots = 16;

    // Into the first empty slot; false when all are taken or container is null.
    bool Add(const IElementIdContainer* container);
    // Leading non-empty slots.
    std::int32_t GetContainerCount() const;

    std::int32_t FindElement(const char* name) const override;
    std::uint16_t GetElementCount() const override;
    const char* GetJointName(std::int32_t i) const override;
    const char* GetElementName(std::int32_t i) const override;
    Math::Vector GetPosition(std::int32_t i) const override;
    Math::Vector GetExtraPoint(std::int32_t i) const override;
    bool HasInfluences(std::int32_t i) const override;
    const char* GetInfluenceJointName(std::int32_t i, std::int32_t j) const override;
    float GetInfluenceWeight(std::int32_t i, std::int32_t j) const override;
    Math::Vector GetInfluencePoint(std::int32_t i) const override;
    Math::Vector GetInfluenceDirection(std::int32_t i) const override;
    float GetInfluenceFactor(std::int32_t i) const override;
    const float* GetPositionData(std::int32_t i) const override;

private:
    // The container holding element i and its local index; null outside the total.
    const IElementIdContainer* Locate(std::int32_t i, std::int32_t* local) const;

    const IElementIdContainer* slots_[kSlots] = {};
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId
