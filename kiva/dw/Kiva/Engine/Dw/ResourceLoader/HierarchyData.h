// Node hierarchies read in place from a skeleton binary: the IHierarchyData interface and
// its container, which indexes the node records and names once and answers about one
// selected node at a time. The node accessors must not be called before a successful
// selection. The container only points into the binary: it is reloaded (LoadSkeletonBinary)
// when the binary moves. One thread (the loader's) uses a container.
#pragma once
#include <Kiva/Engine/Dw/ResourceLoader/SkeletonBinary.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {

class IHierarchyData {
public:
    virtual ~IHierarchyData() = default;
    virtual std::int32_t GetNodeCount() const = 0;
    // False, with the selection kept, when no node has exactly this name.
    virtual bool SelectNodeByName(const char* text) = 0;
    // False, with the selection kept, for an index outside 0 ... count - 1.
    virtual bool SelectNodeByIndex(std::int32_t index) = 0;
    virtual std::uint32_t GetNodeWord68() const = 0;
    virtual const char* GetNodeName() const = 0;
    virtual const char* GetNodeSecondName() const = 0;
    virtual const char* GetNodeTypeName() const = 0;
    virtual std::uint32_t GetNodeValue() const = 0;
    virtual float GetNodeTranslationX() const = 0;
    virtual float GetNodeTranslationY() const = 0;
    virtual float GetNodeTranslationZ() const = 0;
    virtual const float* GetNodeTranslation() const = 0;
    virtual float GetNodeRotationX() const = 0;
    virtual float GetNodeRotationY() const = 0;
    virtual float GetNodeRotationZ() const = 0;
    virtual const float* GetNodeRotation() const = 0;  // four floats
    virtual float GetNodeScaleX() const = 0;
    virtual float GetNodeScaleY() const = 0;
    virtual float GetNodeScaleZ() const = 0;
    virtual const float* GetNodeScale() const = 0;
    virtual std::int32_t GetNodeParent() const = 0;
    virtual std::uint32_t GetNodeWord60() const = 0;
    virtual std::uint32_t GetNodeWord64() const = 0;
    virtual bool GetNodeFlag0() const = 0;
    virtual bool GetNodeFlag3() const = 0;
    virtual bool GetNodeFlag4() const = 0;
    virtual bool GetNodeFlag4Again() const = 0;  // the same bit, asked by a second slot
    virtual bool IsNodeRoot() const = 0;
    virtual bool HasNodeQuaternion() const = 0;
    virtual std::uint32_t GetNodeJointId() const = 0;
    virtual bool IsNodeWord80One() const = 0;
    virtual const float* GetNodeMatrix() const = 0;  // sixteen floats
    virtual float GetNodeScalar() const = 0;
    virtual const std::uint32_t* GetNodeBlock() const = 0;  // six words
    // The operator tables; null below version 7001.
    virtual const unsigned char* GetExtraHeader() const = 0;
    virtual const unsigned char* GetInputRecords() const = 0;
    virtual const unsigned char* GetOperatorRecords() const = 0;
    virtual const unsigned char* GetOperatorEnd() const = 0;  // also the start of the drivers
};

class HierarchyDataContainer : public ::Varn::Kiva::Engine::Memory::Object, public IHierarchyData {
public:
    HierarchyDataContainer() = default;
    ~HierarchyDataContainer() override = default;

    // Indexes a checked, converted binary (see LoadSkeletonBinary); name null means "RefMemory".
    void Load(const unsigned char* binary, const SkeletonLayout& layout, const char* name);
    const char* GetContainerName() const { return name_.c_str(); }
    const SkeletonLayout& GetLayout() const { return layout_; }
    // Sum over the nodes of name length + second-name length + 2.
    std::uint64_t GetNameBytes() const;

    std::int32_t GetNodeCount() const override { return static_cast<std::int32_t>(nodes_.size()); }
    bool SelectNodeByName(const char* text) override;
    bool SelectNodeByIndex(std::int32_t index) override;
    std::uint32_t GetNodeWord68() const override { return Word(68); }
    const char* GetNodeName() const override { return Name(Word(0)); }
    const char* GetNodeSecondName() const override { return Name(Word(4)); }
    const char* GetNodeTypeName() const override { return Name(Word(8)); }
    std::uint32_t GetNodeValue() const override { return Word(12); }
    float GetNodeTranslationX() const override { return GetNodeTranslation()[0]; }
    float GetNodeTranslationY() const override { return GetNodeTranslation()[1]; }
    float GetNodeTranslationZ() const override { return GetNodeTranslation()[2]; }
    const float* GetNodeTranslation() const override { return Floats(16); }
    float GetNodeRotationX() const override { return GetNodeRotation()[0]; }
    float GetNodeRotationY() const override { return GetNodeRotation()[1]; }
    float GetNodeRotationZ() const override { return GetNodeRotation()[2]; }
    const float* GetNodeRotation() const override { return Floats(28); }
    float GetNodeScaleX() const override { return GetNodeScale()[0]; }
    float GetNodeScaleY() const override { return GetNodeScale()[1]; }
    float GetNodeScaleZ() const override { return GetNodeScale()[2]; }
    const float* GetNodeScale() const override { return Floats(44); }
    std::int32_t GetNodeParent() const override { return static_cast<std::int32_t>(Word(56)); }
    std::uint32_t GetNodeWord60() const override { return Word(60); }
    std::uint32_t GetNodeWord64() const override { return Word(64); }
    bool GetNodeFlag0() const override { return (Word(72) & 1u) != 0; }
    bool GetNodeFlag3() const override { return (Word(72) & 8u) != 0; }
    bool GetNodeFlag4() const override { return (Word(72) & 16u) != 0; }
    bool GetNodeFlag4Again() const override { return GetNodeFlag4(); }
    bool IsNodeRoot() const override { return GetNodeParent() == -1; }
    bool HasNodeQuaternion() const override { return (Word(72) & 2u) != 0; }
    std::uint32_t GetNodeJointId() const override { return Word(76); }
    bool IsNodeWord80One() const override { return Word(80) == 1; }
    const float* GetNodeMatrix() const override { return Floats(88); }
    float GetNodeScalar() const override { return Floats(84)[0]; }
    const std::uint32_t* GetNodeBlock() const override;
    const unsigned char* GetExtraHeader() const override { return extraHeader_; }
    const unsigned char* GetInputRecords() const override { return inputs_; }
    const unsigned char* GetOperatorRecords() const override { return operators_; }
    const unsigned char* GetOperatorEnd() const override { return operatorEnd_; }

private:
    std::uint32_t Word(std::uint32_t offset) const;
    const float* Floats(std::uint32_t offset) const;
    const char* Name(std::uint32_t index) const;

    std::string name_;
    const unsigned char* binary_ = nullptr;
    std::vector<const unsigned char*> nodes_;
    std::vector<std::uint32_t> names_;  // offsets of the names from the binary's start
    const unsigned char* selected_ = nullptr;
    SkeletonLayout layout_{};
    const unsigned char* extraHeader_ = nullptr;
    const unsigned char* inputs_ = nullptr;
    const unsigned char* operators_ = nullptr;
    const unsigned char* operatorEnd_ = nullptr;
};

// Checks the binary (size bytes) in its stored order, converts it to little-endian when it
// is big-endian, then (when container is given) loads the container from it. False, with
// *failure naming the check and the bytes untouched, when a check fails.
bool LoadSkeletonBinary(void* binary, std::size_t size, HierarchyDataContainer* container, const char** failure);

}  // namespace Varn::Kiva::Engine::Dw::ResourceLoader
