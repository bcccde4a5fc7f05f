// The runtime resource of a "vmdl" binary: its reference table lists the main record's
// texture list (checked against the binary), and Build makes its model object (KaxModel, from
// the record's embedded files; a reload builds it again). A record of another kind, a model
// kind above 1, a record too short, a texture list past the binary, and a model that cannot
// be made (its files absent, past the binary or refused) fall back to the process-wide dummy
// model (the red cube), which the dummy resource holds shared. Status 1: no memory for the
// reference table.
#pragma once
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {

class ExModelResource : public ExBaseResource {
public:
    static constexpr std::uint16_t kStatusNoReferenceMemory = 1;
    // The main record: id 0, buffers 24, texture list 32 (entries of 24 bytes) and its count
    // 36, record kind 40, model file 44/48, model kind 52, animation 56/60, instance 64/68.
    static constexpr std::uint32_t kRecordSize = 72;
    static constexpr std::uint32_t kTextureEntrySize = 24;

    // The binary behind handle (blockSize bytes); allocator: the engine memory interface for
    // the model's vertex and index data (null: none); finder as SetResourceData.
    ExModelResource(std::uint8_t category, ILinkHandle* handle, std::uint32_t blockSize, void* allocator,
                    IResourceReference* finder);
    ~ExModelResource() override;

    std::uint32_t GetStatusLevel(std::uint16_t code) const override;
    int FormatStatus(std::uint16_t code, char* buffer, std::size_t size) const override;
    std::uint32_t GetMemorySize() const override { return extraMemorySize_ + std::uint32_t(sizeof(*this)); }
    void Rebuild() override;
    void Build() override;
    void AsynchronousBuild() override;
    bool AsynchronousUpdate(IVfxObject::IResourceManager* manager) override;
    void OnEndedGC() override;
    bool SetupReferenceTable() override;
    void ReplaceWithUnknownHandle(ILinkHandle* handle, void* allocator) override;
    void ReplaceHandle(ILinkHandle* handle) override;
    void ReplaceData(const void* binary) override;
    void OnLinkHandleMoved(ILinkHandle* handle, std::int32_t displacement) override;

    Resource::BaseModel* GetModel() const { return model_; }
    void* GetBufferAllocator() const { return allocator_; }
    bool IsDummy() const { return dummy_; }

    static void CreateDummyExModelResource_Static();
    static void DeleteDummyExModelResource();
    static ExModelResource* GetDummy();

private:
    struct DummyTag {};
    ExModelResource(DummyTag, std::uint8_t category);
    void CreateModel_();
    void UseDummy_();
    void ReleaseModelData_();
    void Reload_();

    Resource::BaseModel* model_ = nullptr;
    void* allocator_ = nullptr;
    bool dummy_ = false;
    // The object is the dummy's: never read or deleted here (the dummy may already be gone).
    bool fellBack_ = false;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ExResource
