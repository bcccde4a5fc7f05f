/*
 * Turns image bytes into render-interface textures held by scene resource nodes. A plain node
 * makes its texture inside SetResourceData, while a DDX node works on a memory block: it finds the
 * image payload within the block, keeps a raw pointer to it and creates the texture when Build
 * runs. That payload pointer is shared state, so the block's move and release callbacks refresh or
 * clear it. Both node kinds create textures through TextureFactoryDDS::CreateInto, which refills
 * an existing holder instead of replacing it. The factories at the end choose the node kind and
 * supply a default type code when the caller gives none.
 */
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace RI = RenderInterface;
namespace Res = SceneGraph::Resource;

VIREO_REGISTER_NODE_TYPE(TextureResourceNode, &Res::ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(TextureResourceNodeDDX, &TextureResourceNode::typeInfo);

namespace {

constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.Renderer");
constexpr Mem::AllocTag kHolderTag = Mem::MakeTag("Kiva.Dw.Renderer.Tex");
constexpr std::uint32_t kMagicBytes = 8;
constexpr std::uint32_t kCountOffset = 8;
constexpr std::uint32_t kOrderOffset = 12;
constexpr std::uint32_t kExtraLengthOffset = 14;
// Serves two layouts: the base added to a short extra length, and the place of the stored offset
// word when the extra length is long.
constexpr std::uint32_t kPayloadWordOffset = 48;
// Covers every field read without a further size check; the last is the two-byte extra length at
// bytes 14 and 15.
constexpr std::uint32_t kFixedHeaderBytes = 16;

std::uint32_t ReadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint32_t ReadBE32(const std::uint8_t* p) {
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
}

// The byte at offset 12 selects the byte order of the count: with it nonzero, count bytes 00 00 00
// 01 read as 1; with it zero, 01 00 00 00 does. A count of zero fails.
bool HeaderPasses(const std::uint8_t* data, std::uint32_t size) {
    static const char kMagic[kMagicBytes] = {'V', 'R', 'K', 'T', 't', 'x', 'b', 0};
    if (!data || size < kFixedHeaderBytes || std::memcmp(data, kMagic, kMagicBytes) != 0) return false;
    const std::uint32_t count =
        data[kOrderOffset] ? ReadBE32(data + kCountOffset) : ReadLE32(data + kCountOffset);
    return count >= 1;
}

}  // namespace

// ---- holder and factory

void TextureHolder::Set(RI::Texture* texture, bool owns) {
    // Setting the texture already held must not destroy it, since it stays in use; only the
    // ownership flag changes then.
    if (texture_ && owns_ && texture_ != texture) RI::DestroyTexture(texture_);
    texture_ = texture;
    // An empty holder never claims ownership, whatever the caller passed.
    owns_ = texture ? owns : false;
}

TextureHolder* TextureFactoryDDS::CreateInto(TextureHolder* holder, const void* data, std::uint32_t size,
                                             const RI::DataSource* imageSource, const char* name) {
    if (!holder) holder = new (kHolderTag) TextureHolder();
    RI::Texture* texture = nullptr;
    // The split-image loader needs both the GTEX magic and an image source. GTEX data without a
    // source goes to the general loader like any other image. The size test keeps the four-byte
    // compare inside the data.
    if (data && size >= 4 && imageSource && std::memcmp(data, "GTEX", 4) == 0)
        texture = RI::LoadGtex(data, size, imageSource, RI::kPoolManaged);
    else
        texture = RI::CreateTextureFromMemory(data, size, 0);
    // The old texture is replaced only once the new one exists. If no holder could be allocated,
    // the new texture has no owner and is destroyed here.
    if (texture) {
        if (holder) holder->Set(texture, true);
        else RI::DestroyTexture(texture);
    } else {
        Report(3, "テクスチャ '%s' が生成できませんでした。\n", name ? name : "");
    }
    return holder;
}

TextureHolder* TextureFactoryDDS::Create(const void* data, std::uint32_t size, const char* name) {
    return CreateInto(nullptr, data, size, nullptr, name);
}

// ---- plain node

TextureResourceNode::~TextureResourceNode() { AdoptHolder(nullptr); }

void TextureResourceNode::AdoptHolder(TextureHolder* holder) {
    // Adopting the holder already in place is harmless: it is neither deleted nor changed.
    if (holder_ != holder) delete holder_;
    holder_ = holder;
}

std::int32_t TextureResourceNode::GetMemorySize() const {
    return std::int32_t(sizeof(TextureResourceNode) + (holder_ ? sizeof(TextureHolder) : 0));
}

void TextureResourceNode::SetResourceData(const char* name, const std::uint32_t* type, const void* data,
                                          std::uint32_t size) {
    SetName(name);
    if (type) SetResourceType(*type);
    // Detached first, so AdoptHolder finds an empty slot and does not delete the holder that
    // CreateInto has just refilled and returned.
    TextureHolder* holder = TakeHolder();
    AdoptHolder(TextureFactoryDDS::CreateInto(holder, data, size, nullptr, GetName()));
}

// ---- engine texture data node

TextureResourceNodeDDX::~TextureResourceNodeDDX() {
    // The listener goes before the block is freed, so that freeing cannot call back into a node
    // being destroyed. After a release callback both pointers are already null and neither step
    // runs. The base destructor then deletes the holder.
    if (block_ && registration_) block_->RemoveListener(registration_);
    registration_ = nullptr;
    if (block_ && ownsBlock_) {
        if (Alt::ISpace* space = block_->GetSpace()) space->FreeHandle(block_);
    }
    block_ = nullptr;
    payload_ = nullptr;
}

std::int32_t TextureResourceNodeDDX::GetMemorySize() const {
    // Counts the node and its holder only; the block and the texture's own memory are left out.
    return std::int32_t(sizeof(TextureResourceNodeDDX) + (GetHolder() ? sizeof(TextureHolder) : 0));
}

// Clears the old result first, so every failing path leaves no payload. An extra length of 16 puts
// the payload at 48 + 16 = 64, and 48 still counts as inline and gives 96; from 49 on, the offset
// is the little-endian word at byte 48, which needs at least 52 bytes of data.
bool TextureResourceNodeDDX::LocatePayload(std::uint8_t* data, std::uint32_t size) {
    payload_ = nullptr;
    payloadSize_ = 0;
    if (!data || size < kFixedHeaderBytes) return false;
    const std::uint32_t extra = std::uint32_t(data[kExtraLengthOffset]) | std::uint32_t(data[kExtraLengthOffset + 1]) << 8;
    // Held in 64 bits so that a huge stored offset such as 0xFFFFFFFE cannot wrap past the range
    // checks when 4 or 128 is added.
    std::uint64_t offset;
    if (extra <= kInlineHeaderLimit) {
        offset = std::uint64_t(kPayloadWordOffset) + extra;
    } else {
        if (size < kPayloadWordOffset + 4) return false;
        offset = ReadLE32(data + kPayloadWordOffset);
    }
    // The payload must at least hold its magic, and a DDS payload its whole header.
    if (offset + 4 > size) return false;
    std::uint8_t* payload = data + offset;
    if (std::memcmp(payload, "DDS ", 4) == 0 && offset + kDdsHeaderBytes > size) return false;
    payload_ = payload;
    // The payload is taken to run to the end of the data, so anything stored behind the image
    // counts towards its size.
    payloadSize_ = std::uint32_t(size - offset);
    return true;
}

void TextureResourceNodeDDX::SetResourceData(const char* name, const std::uint32_t* type, const void* data,
                                             std::uint32_t size) {
    SetName(name);
    if (type) SetResourceType(*type);
    auto* bytes = static_cast<std::uint8_t*>(const_cast<void*>(data));
    // Located before the header check and kept whatever that check says: a bad magic or zero count
    // is only reported, and the payload remains usable by Build.
    const bool located = LocatePayload(bytes, size);
    if (!HeaderPasses(bytes, size) || !located) {
        const Res::ResourceFactorySet* set = Res::GetResourceFactorySet();
        char id[FixedName::kSize] = {};
        if (set) std::memcpy(id, set->GetCurrentResourceId().chars, FixedName::kMaxLength);
        Report(2, "テクスチャの互換性がありません。 ResourceID = %s, TextureName = %s\n", id, GetName());
    }
    // Writes the mark into the caller's bytes, low byte first, as 20 42 58 54. It fills bytes 124
    // to 127, the end of the 128-byte DDS header that LocatePayload has already found to be in
    // range.
    if (payload_ && std::memcmp(payload_, "DDS ", 4) == 0) {
        payload_[kDdsMarkOffset + 0] = std::uint8_t(kDdsMark);
        payload_[kDdsMarkOffset + 1] = std::uint8_t(kDdsMark >> 8);
        payload_[kDdsMarkOffset + 2] = std::uint8_t(kDdsMark >> 16);
        payload_[kDdsMarkOffset + 3] = std::uint8_t(kDdsMark >> 24);
    }
}

void TextureResourceNodeDDX::SetUp(const std::uint32_t* type, const char* name, Alt::IHandle* block,
                                   const RI::DataSource* imageSource) {
    imageSource_ = imageSource;
    block_ = block;
    // The holder exists before the build, and Build fills this same object, so a pointer from
    // GetHolder stays good across a deferred build.
    AdoptHolder(new (kNodeTag) TextureHolder());
    SetResourceData(name, type, block ? block->GetAddress() : nullptr, block ? block->GetSize() : 0);
    SceneGraph::ResourceAsyncManager* manager = SceneGraph::GetResourceAsyncManager();
    // With a current job the build is left to the manager and the texture may not exist yet on
    // return; otherwise the node is built before returning. The block, image source and payload
    // must therefore be set by now.
    if (manager && manager->GetCurrentJob()) {
        manager->AddTaskToCurrentJob(this);
    } else if (manager) {
        manager->ForceBuild(this);
    } else {
        while (!Build()) {
        }
    }
    if (block_) registration_ = block_->AddListener(this, 0);
}

bool TextureResourceNodeDDX::Build() {
    // Set even when no texture results, and every path returns true, so waiting loops end. Success
    // shows in GetTexture, not in IsBuilt.
    built_ = true;
    if (!payload_) return true;  // refused or released data: nothing to read
    TextureHolder* holder = TakeHolder();
    AdoptHolder(TextureFactoryDDS::CreateInto(holder, payload_, payloadSize_, imageSource_, GetName()));
    return true;
}

bool TextureResourceNodeDDX::UploadImage(const RI::DataSource* source) {
    // Works only after a build that made a texture, and while the block still supplies the
    // payload.
    if (!source || !payload_ || !GetTexture()) return false;
    return RI::UploadTextureLevels(payload_, payloadSize_, GetTexture(), source->GetData(), source->GetSize());
}

void TextureResourceNodeDDX::OnHandleMoved(Alt::IHandle*, std::uint32_t, std::int32_t) {
    if (!block_) return;
    // Computes the pointer afresh from the block's new address instead of applying the delta, so
    // the arguments are not needed.
    LocatePayload(static_cast<std::uint8_t*>(block_->GetAddress()), block_->GetSize());
}

void TextureResourceNodeDDX::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    Report(3, "OnRelease TextureResourceNodeDDX\n");
    // Forgetting the block and registration keeps the destructor from touching either again. A
    // texture already built stays in the holder.
    block_ = nullptr;
    registration_ = nullptr;
    payload_ = nullptr;  // a later Build must not read the freed block
    payloadSize_ = 0;
}

TextureResourceNodeDDX* TextureResourceNodeDDX::CreateFromMemory(const std::uint32_t* type, const char* name,
                                                                 const void* data, std::uint32_t size) {
    Alt::ISpace* space = Alt::GetResourceSeparateHeap();
    // An empty input still gets a one-byte block, and the copy below is then skipped.
    Alt::IHandle* handle = space ? space->AllocateHandle(size ? size : 1, 16, "Kiva.Dw.Renderer.Texture") : nullptr;
    if (!handle) return nullptr;
    if (size) std::memcpy(handle->GetAddress(), data, size);
    auto* node = new (kNodeTag) TextureResourceNodeDDX();
    if (!node) {
        // No node owns the block yet, so it must be given back here.
        space->FreeHandle(handle);
        return nullptr;
    }
    // From here the node's destructor frees the block.
    node->ownsBlock_ = true;
    node->SetUp(type, name, handle, nullptr);
    return node;
}

TextureResourceNodeDDX* TextureResourceNodeDDX::CreateOnHandle(const std::uint32_t* type, const char* name,
                                                               Alt::IHandle* handle,
                                                               const RI::DataSource* imageSource) {
    auto* node = new (kNodeTag) TextureResourceNodeDDX();
    if (!node) return nullptr;
    node->SetUp(type, name, handle, imageSource);
    return node;
}

// ---- factories

void TextureResourceNodeFactory::CreateNodeFromMemory(SceneGraph::ReferencePtr<Res::ResourceNode>& out,
                                                      const std::uint32_t* type, const char* name, const void* data,
                                                      std::uint32_t size, std::int32_t) {
    auto* node = new (kNodeTag) TextureResourceNode();
    if (node) node->SetResourceData(name, type ? type : &kTypeDds, data, size);
    out = node;
}

Res::ResourceNode* TextureResourceNodeFactory::CreateNode(const std::uint32_t*, const char*, Alt::IHandle*,
                                                          std::int32_t) {
    // Takes none of the arguments: this factory declines handles, so the result is only a
    // placeholder.
    auto* node = new (kNodeTag) TextureResourceNode();
    if (node) node->SetResourceType(Res::kTypeNull);
    return node;
}

void TextureResourceNodeDDXFactory::CreateNodeFromMemory(SceneGraph::ReferencePtr<Res::ResourceNode>& out,
                                                         const std::uint32_t* type, const char* name,
                                                         const void* data, std::uint32_t size, std::int32_t) {
    out = TextureResourceNodeDDX::CreateFromMemory(type ? type : &kTypeTxb, name, data, size);
}

Res::ResourceNode* TextureResourceNodeDDXFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                             Alt::IHandle* handle, std::int32_t) {
    return TextureResourceNodeDDX::CreateOnHandle(type ? type : &kTypeTxb, name, handle, nullptr);
}

TextureResourceNode* CreateEmptyTextureNode() {
    auto* node = new (kNodeTag) TextureResourceNode();
    if (!node) return nullptr;
    node->SetResourceType(kTypeTxb);
    // GetTexture returns null until a texture is set on this holder.
    node->AdoptHolder(new (kNodeTag) TextureHolder());
    return node;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
