// Reads a "VRKTRES " resource package in place (layout in ResourcePackage.txt). A big-endian
// image is converted once, in place, and marked so by its byte-order byte; ids are left as
// stored and read big-endian at access, so any number of readers may parse the same image.
// Every count, offset, size and string is checked against the image before anything is
// converted: a damaged image is reported at level 3 and reads as an empty package.
// The image (or owner handle) must outlive the reader. One thread at a time.
#pragma once
#include <Kiva/Engine/Dw/ResourceLoader/IResourceData.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {

class ResourceData final : public IResourceData {
public:
    static constexpr std::uint32_t kHeaderSize = 64;
    static constexpr std::uint32_t kDescriptorSize = 16;
    static constexpr std::uint32_t kMinimumVersion = 4000;

    // A bare image of size bytes (no sub-handles).
    ResourceData(void* image, std::uint32_t size);
    // The owner's current image; one sub-handle of the owner per resource, which the owner
    // releases with itself.
    ResourceData(::Varn::Kiva::Engine::Memory::Alternative::IHandle* owner, std::int32_t ownerValue);
    ~ResourceData() override;
    ResourceData(const ResourceData&) = delete;
    ResourceData& operator=(const ResourceData&) = delete;

    std::uint32_t GetCount() const override;
    const void* FindData(const char* name, std::uint32_t n) const override;
    const void* GetData(std::uint32_t i) const override;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetHandle(std::uint32_t i) const override;
    std::int32_t GetOwnerValue() const override { return ownerValue_; }
    std::uint32_t GetSize(std::uint32_t i) const override;
    const char* GetEntryName(std::uint32_t i) const override;
    std::uint32_t GetType(std::uint32_t i) const override;
    std::uint64_t GetIdHalf(std::uint32_t i, std::uint32_t half) const override;
    std::uint32_t GetRootType() const override;

    bool IsValid() const { return header_ != nullptr; }
    // The owner handle given at construction (null for a bare image).
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetOwner() const { return owner_; }
    // Special descriptors found (0, 1 or 2).
    std::uint32_t GetSpecialCount() const { return special_; }
    // Descriptor index of the first descriptor named name, or -1.
    std::int32_t FindDescriptor(const char* name) const;

private:
    void Parse(unsigned char* image, std::uint32_t size);
    std::uint32_t DescriptorWord(std::uint32_t d, std::uint32_t word) const;

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* owner_ = nullptr;
    std::int32_t ownerValue_ = 0;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle** subHandles_ = nullptr;
    unsigned char* dataArea_ = nullptr;
    unsigned char* header_ = nullptr;  // null while the image is missing or damaged
    std::uint32_t descriptorCount_ = 0;
    unsigned char* descriptors_ = nullptr;
    const char** strings_ = nullptr;
    std::uint32_t stringCount_ = 0;
    std::uint32_t special_ = 0;
    std::int32_t typeDescriptor_ = -1;
    std::int32_t idDescriptor_ = -1;
};

}  // namespace Varn::Kiva::Engine::Dw::ResourceLoader
