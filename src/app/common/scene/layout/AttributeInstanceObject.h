// Two small instance classes: attribute instances (base type 11), which keep the attribute
// value the field sets on them and read the flags word of their instance info, and placed
// sound effects (base type 6), which have no collision part and may be switched off freely.
#pragma once
#include <app/common/scene/layout/LayoutInfoConvert.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

#include <cstdint>

namespace vireo::scene::Layout {

class AttributeInstanceObjectBase : public VireoLayoutInstanceObject {
public:
    static constexpr std::size_t kFlagsOffset = 32;

    AttributeInstanceObjectBase(EngineInstance* instance, GameRecord info)
        : VireoLayoutInstanceObject(instance, 0), info_(info) {}

    // Converts the flags word of the info; false when the info is missing or too short.
    bool prepareInfo() override;
    // The converted flags word; null without info.
    const std::uint32_t* getInfoFlags() const override;
    void setAttributeValue(std::int16_t value) override { attributeValue_ = value; }
    std::int32_t getAttributeValue() const override { return attributeValue_; }
    const GameRecord& instanceInfo() const { return info_; }
    std::uint32_t attributeWord = 0;

private:
    GameRecord info_;
    std::int16_t attributeValue_ = -1;
};

// Switching a sound effect only keeps the bit: the sound layout reads it.
class SEInstanceObject : public VireoLayoutInstanceObject {
public:
    explicit SEInstanceObject(EngineInstance* instance) : VireoLayoutInstanceObject(instance, 0) {}

protected:
    void onEnabledChanged() override {}
};

}  // namespace vireo::scene::Layout
