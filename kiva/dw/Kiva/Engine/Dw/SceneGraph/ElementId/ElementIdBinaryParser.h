// Element ids read in place from an element-id binary (ElementIdBinary.txt): the
// IElementIdContainer interface and its parser. i is an element index and j an influence
// index 0-3; out of range means the parser is empty or i is not below the count, and each
// query then answers its documented value. The parser checks the whole block once at
// construction: a version-2 or damaged block makes an empty parser, with a report.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId {

class IElementIdContainer {
public:
    // -1 when no element has exactly this name; 0 from an empty parser.
    virtual std::int32_t FindElement(const char* name) const = 0;
    virtual std::uint16_t GetElementCount() const = 0;
    virtual const char* GetJointName(std::int32_t i) const = 0;    // null; "trans" when empty
    virtual const char* GetElementName(std::int32_t i) const = 0;  // null; "" when empty
    virtual Math::Vector GetPosition(std::int32_t i) const = 0;    // (x, y, z, 1); (0, 0, 0, 1)
    virtual Math::Vector GetExtraPoint(std::int32_t i) const = 0;  // (x, y, z, 1); (0, 0, 0, 1)
    virtual bool HasInfluences(std::int32_t i) const = 0;
    virtual const char* GetInfluenceJointName(std::int32_t i, std::int32_t j) const = 0;  // null
    virtual float GetInfluenceWeight(std::int32_t i, std::int32_t j) const = 0;          // 0
    virtual Math::Vector GetInfluencePoint(std::int32_t i) const = 0;      // (x, y, z, 1); (0, 0, 0, 0)
    virtual Math::Vector GetInfluenceDirection(std::int32_t i) const = 0;  // (x, y, z, 0); (0, 1, 0, 0)
    virtual float GetInfluenceFactor(std::int32_t i) const = 0;            // 1
    // The three position floats of entry i inside the block; null out of range.
    virtual const float* GetPositionData(std::int32_t i) const = 0;
    virtual ~IElementIdContainer() = default;
};

class ElementIdBinaryParser : public IElementIdContainer, public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kHeaderSize = 64;
    static constexpr std::uint32_t kEntrySize = 32;
    static constexpr std::uint32_t kExtraPointSize = 12;
    static constexpr std::uint32_t kInfluenceSize = 48;

    // Over size bytes at block (which must stay readable until Rebind or destruction);
    // name is for the reports only.
    ElementIdBinaryParser(const void* block, std::size_t size, const char* name = nullptr);
    // The block moved (same size): every pointer follows it. Nothing for an empty parser.
    void Rebind(const void* block);
    bool IsEmpty() const { return block_ == nullptr; }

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
    void Bind(const unsigned char* block);
    const unsigned char* Entry(std::int32_t i) const;       // null out of range
    const unsigned char* Influence(std::int32_t i) const;   // null without a record

    const unsigned char* block_ = nullptr;
    const unsigned char* entries_ = nullptr;
    const unsigned char* extraPoints_ = nullptr;  // null below version 3
    std::uint16_t count_ = 0;
    bool hasExtraPoints_ = false;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::ElementId
