// Materials ("shd" data, Formats/material.txt): the resource node keeps the data in a movable
// block, sizes an arena for the material's shader objects from its FILE chunks and makes the
// Material (its shader set from the shader factory, its parameter block) when built. The
// parameter block's lists are checked against the PRAM payload before anything reads them:
// without a valid block, or without a shader set, no material is made (reported once, and
// HasBuildFailed answers true). Set-up and Build run on the loading thread.
#pragma once
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

class TextureHolder;

inline constexpr std::uint32_t kTypeMaterial = SceneGraph::Resource::MakeTypeCode("sdrb");
inline constexpr std::uint32_t kTypeMaterialAlt = SceneGraph::Resource::MakeTypeCode("sdw");
inline constexpr std::uint32_t kFirstMaterialVersion = 46;

// A checked view of a parameter block: both lists' tables, every record's header and name
// lie inside it.
class ParameterBlock {
public:
    static constexpr std::uint32_t kRecordHeader = 16;
    static constexpr std::uint8_t kKindTexture = 2;
    static constexpr std::uint8_t kSamplerStateFlag = 0x20;
    static constexpr std::uint8_t kMarkedFlag = 0x40;

    ParameterBlock() = default;
    ParameterBlock(const std::uint8_t* block, std::uint32_t size);  // invalid when anything does not fit
    bool IsValid() const { return block_ != nullptr; }
    std::int32_t Count(int list) const;
    const std::uint8_t* Record(int list, std::int32_t index) const;
    const char* Name(int list, std::int32_t index) const;
    // The record named name in list (0 constants, 1 samplers), or null.
    const std::uint8_t* Find(int list, const char* name) const;
    // The 16 bytes at +16 of a record as four floats; false (zeros) when they leave the block.
    bool ReadValue(int list, std::int32_t index, float out[4]) const;
    // The first sampler record with the marked flag, or null.
    const std::uint8_t* FindMarkedSampler() const;
    // A kind-2 sampler's referenced texture: false when the record is too short for the id.
    struct Reference {
        FixedName id{}, parentId{};
        std::uint32_t type = 0, parentType = 0;
    };
    bool ReadReference(std::int32_t index, Reference* out) const;

private:
    std::uint32_t Word(std::uint32_t offset) const;
    const std::uint8_t* block_ = nullptr;
    std::uint32_t size_ = 0;
};

class Material : public DwRendererFixedMemoryObject {
public:
    // Takes the shader list over (its own arena mark says where it lies).
    Material(MaterialShaderList* shaders, std::uint8_t* parameters, std::uint32_t size,
             bool ownsParameters, const char* name);
    ~Material() override;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    MaterialShaderList* GetShaderList() const { return shaders_; }
    std::uint8_t* GetParameters() const { return parameters_; }
    std::uint32_t GetParameterSize() const { return size_; }
    bool OwnsParameters() const { return ownsParameters_; }
    ParameterBlock GetParameterBlock() const { return ParameterBlock(parameters_, size_); }
    float GetDiffuseAlpha() const { return diffuseAlpha_; }
    std::uint32_t GetSerialNumber() const { return serial_; }
    const std::string& GetName() const { return name_; }
    // Follows the parameter block when it lies in moved data.
    void MoveParameters(std::int32_t delta);

    // The texture holder bound to sampler i, shared by every instance of the material. Kept
    // beside the parameter block: its 32-bit holder slots cannot take our pointers.
    TextureHolder* GetTextureHolder(std::int32_t i) const {
        return i >= 0 && std::size_t(i) < holders_.size() ? holders_[std::size_t(i)] : nullptr;
    }
    void SetTextureHolder(std::int32_t i, TextureHolder* holder) {
        if (i >= 0 && std::size_t(i) < holders_.size()) holders_[std::size_t(i)] = holder;
    }
    void ReserveTextureHolders(std::int32_t count) {
        if (count > 0 && holders_.size() < std::size_t(count)) holders_.resize(std::size_t(count), nullptr);
    }

    const std::uint8_t* markedSampler = nullptr;  // set when the textures are bound
    bool placedInArena = false;

private:
    MaterialShaderList* shaders_;
    std::uint8_t* parameters_;
    std::uint32_t size_;
    bool ownsParameters_;
    float diffuseAlpha_ = 1.0f;
    std::uint32_t serial_ = 0;
    std::string name_;
    std::vector<TextureHolder*> holders_;
};

class MaterialResourceNode final
    : public SceneGraph::NodeTrait<MaterialResourceNode, SceneGraph::Resource::ResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static SceneGraph::NodeTypeInfo typeInfo;
    // Arena figures: the 32-bit ones scaled by our pointer width, the base at least our
    // Material, so a consistent material never exhausts its arena.
    static constexpr std::uint32_t kPointerScale = sizeof(void*) / 4;
    static constexpr std::uint32_t kArenaBase = 80 * kPointerScale;
    static constexpr std::uint32_t kVertexProgramBytes = 128 * kPointerScale;
    static constexpr std::uint32_t kFragmentProgramBytes = 112 * kPointerScale;
    static constexpr std::uint32_t kFeatureBitBytes = 4 * kPointerScale;

    // Over loaded data, or over a copy of size bytes in the separate heap (owned).
    static MaterialResourceNode* CreateOnHandle(const std::uint32_t* type, const char* name,
                                                ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data);
    static MaterialResourceNode* CreateFromMemory(const std::uint32_t* type, const char* name, const void* data,
                                                  std::uint32_t size);
    ~MaterialResourceNode() override;

    bool Build() override;
    bool IsBuilt() const override { return built_; }
    bool HasBuildFailed() const override { return built_ && !material_; }
    void RequestReferences(SceneGraph::Resource::IReferenceRequestListener* listener) override;
    std::int32_t GetMemorySize() const override;

    Material* GetMaterial() const { return material_; }
    std::uint32_t GetArenaCapacity() const { return capacity_; }
    std::uint32_t GetArenaUsed() const { return used_; }
    bool IsArenaAllowed() const { return arenaAllowed_; }

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue) override;

    // The arena bytes one FILE chunk's program adds (0 when it is not a program); clears
    // *allowed when its flags have bit 0 clear.
    static std::uint32_t ProgramArenaBytes(const ChunkView& file, bool* allowed);

private:
    MaterialResourceNode() = default;
    void SetUp(const std::uint32_t* type, const char* name, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data,
               bool owns);
    void DestroyMaterial();

    Material* material_ = nullptr;
    bool arenaAllowed_ = false;
    bool built_ = false;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    std::string materialName_;
    bool ownsData_ = false;
    unsigned char* arena_ = nullptr;
    std::uint32_t used_ = 0;
    std::uint32_t capacity_ = 0;
};

// Converts the header to native order once (version, root offset, the two 64-bit values) and
// clears the flag; false when size cannot hold the header.
bool ConvertMaterialHeader(std::uint8_t* data, std::uint32_t size);

class MaterialResourceNodeFactory final : public SceneGraph::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SceneGraph::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                   std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
