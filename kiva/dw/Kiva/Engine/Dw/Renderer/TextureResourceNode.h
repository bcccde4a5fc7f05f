// Texture resource nodes: "dds" data becomes a texture at once; engine texture data ("txb",
// Formats/txb.txt) stays in a movable block, is checked when bound and becomes a texture when
// the node is built (by the asynchronous manager, or at once when it has no job). Nodes are
// made and built on the loading thread; block moves arrive from the movable memory.
#pragma once
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

inline constexpr std::uint32_t kTypeDds = SceneGraph::Resource::MakeTypeCode("dds");
inline constexpr std::uint32_t kTypeTxb = SceneGraph::Resource::MakeTypeCode("txb");

// A texture and whether it is ours to destroy.
class TextureHolder : public ::Varn::Kiva::Engine::Memory::Object {
public:
    TextureHolder() = default;
    ~TextureHolder() override { Reset(); }
    TextureHolder(const TextureHolder&) = delete;
    TextureHolder& operator=(const TextureHolder&) = delete;

    // Destroys the held texture when owned, then holds texture.
    void Set(RenderInterface::Texture* texture, bool owns);
    void Reset() { Set(nullptr, false); }
    RenderInterface::Texture* GetTexture() const { return texture_; }
    bool Owns() const { return owns_; }

private:
    RenderInterface::Texture* texture_ = nullptr;
    bool owns_ = false;
};

class TextureFactory {
public:
    virtual ~TextureFactory() = default;
    virtual const char* GetExtension() const = 0;
    // A new holder filled from size bytes of image file data (null when it cannot be had).
    virtual TextureHolder* Create(const void* data, std::uint32_t size, const char* name) = 0;
};

// DDS, GTEX and PNG images through the render interface.
class TextureFactoryDDS final : public TextureFactory {
public:
    const char* GetExtension() const override { return "dds"; }
    TextureHolder* Create(const void* data, std::uint32_t size, const char* name) override;
    // Fills holder (a new one when null) from size bytes of image; a GTEX image takes the
    // levels it holds apart from imageSource. On failure the holder keeps what it had and the
    // failure is reported with name. Null only when no holder can be had.
    static TextureHolder* CreateInto(TextureHolder* holder, const void* data, std::uint32_t size,
                                     const RenderInterface::DataSource* imageSource, const char* name);
};

class TextureResourceNode : public SceneGraph::NodeTrait<TextureResourceNode, SceneGraph::Resource::ResourceNode> {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    TextureResourceNode() = default;
    ~TextureResourceNode() override;

    std::int32_t GetMemorySize() const override;
    // Names the node, sets its type and makes the texture from size bytes of data.
    virtual void SetResourceData(const char* name, const std::uint32_t* type, const void* data, std::uint32_t size);

    TextureHolder* GetHolder() const { return holder_; }
    RenderInterface::Texture* GetTexture() const { return holder_ ? holder_->GetTexture() : nullptr; }

    // Replaces (and frees) any holder still there.
    void AdoptHolder(TextureHolder* holder);

protected:
    TextureHolder* TakeHolder() {
        TextureHolder* h = holder_;
        holder_ = nullptr;
        return h;
    }

private:
    TextureHolder* holder_ = nullptr;
};

class TextureResourceNodeDDX final
    : public SceneGraph::NodeTrait<TextureResourceNodeDDX, TextureResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static SceneGraph::NodeTypeInfo typeInfo;

    // Extra header length above which the payload offset is read from the header.
    static constexpr std::uint32_t kInlineHeaderLimit = 48;
    static constexpr std::uint32_t kDdsHeaderBytes = 128;
    static constexpr std::uint32_t kDdsMarkOffset = 124;
    static constexpr std::uint32_t kDdsMark = 0x54584220;  // " BXT"

    TextureResourceNodeDDX() = default;
    ~TextureResourceNodeDDX() override;

    // Copies size bytes into a block of its own (resource separate heap); null when the node
    // or the block cannot be had.
    static TextureResourceNodeDDX* CreateFromMemory(const std::uint32_t* type, const char* name, const void* data,
                                                    std::uint32_t size);
    // On the caller's block, which the node never frees; imageSource holds GTEX levels kept
    // apart from the payload (may be null).
    static TextureResourceNodeDDX* CreateOnHandle(const std::uint32_t* type, const char* name,
                                                  ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                  const RenderInterface::DataSource* imageSource);

    bool Build() override;
    bool IsBuilt() const override { return built_; }
    std::int32_t GetMemorySize() const override;
    // The header check: a mismatch is reported and the data bound all the same, unless the
    // payload does not lie inside the data, which leaves the node without payload.
    void SetResourceData(const char* name, const std::uint32_t* type, const void* data, std::uint32_t size) override;

    // Uploads the texture's levels from source through the payload's GTEX header.
    bool UploadImage(const RenderInterface::DataSource* source);

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                          std::uint32_t userValue) override;

    const std::uint8_t* GetPayload() const { return payload_; }
    std::uint32_t GetPayloadSize() const { return payloadSize_; }
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetBlock() const { return block_; }
    bool OwnsBlock() const { return ownsBlock_; }

private:
    void SetUp(const std::uint32_t* type, const char* name, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block,
               const RenderInterface::DataSource* imageSource);
    // Locates the payload of size bytes of data; false (nothing kept) when it lies outside.
    bool LocatePayload(std::uint8_t* data, std::uint32_t size);

    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    const RenderInterface::DataSource* imageSource_ = nullptr;
    std::uint8_t* payload_ = nullptr;
    std::uint32_t payloadSize_ = 0;
    bool built_ = false;
    bool ownsBlock_ = false;
};

// "dds": the texture is made from the bytes at once.
class TextureResourceNodeFactory final : public SceneGraph::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return false; }
    // An empty node: no name, type "null".
    SceneGraph::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                   std::int32_t extra) override;
};

// "txb": nodes on the package's block. The extra word cannot carry an image source on this
// build: loaders with separate image data use TextureResourceNodeDDX::CreateOnHandle.
class TextureResourceNodeDDXFactory final : public SceneGraph::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SceneGraph::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                   std::int32_t extra) override;
};

// A placeholder for loaders: an empty holder, type "txb"; null when it cannot be had.
TextureResourceNode* CreateEmptyTextureNode();

}  // namespace Varn::Kiva::Engine::Dw::Renderer
