/*
 * Turns a block of material data into a Material held by a resource node. Either factory entry
 * leads to SetUp, which converts the header, sizes and allocates an arena, and then has Build run
 * at once or as a task of the current loading job. Build finds the parameter block, loads the
 * shaders and makes the Material, whose parameters normally point straight into the data block.
 * That is why the node listens to the data handle: when the block moves, the pointers are shifted
 * by the same distance. Ownership of data, arena and parameter copy is tracked separately, and the
 * destructor releases them in dependency order.
 */
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>

#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Res = SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;

VIREO_REGISTER_NODE_TYPE(MaterialResourceNode, &Res::ResourceNode::typeInfo);

namespace {

constexpr Mem::AllocTag kNodeTag = Mem::MakeTag("Kiva.Dw.Renderer");
constexpr Mem::AllocTag kArenaTag = Mem::MakeTag("Kiva.Dw.Renderer.Fixed.Mat");
constexpr std::uint32_t kHeaderBytes = 32;
constexpr std::uint32_t kListsEnd = 32;  // two lists of three words from +8

std::uint32_t gSerial = 0;

// Copied bytewise, so p needs no alignment.
std::uint32_t NativeWord(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A zero-terminated text starting at offset inside size bytes.
bool TextFits(const std::uint8_t* block, std::uint32_t size, std::uint32_t offset) {
    return offset < size && std::memchr(block + offset, 0, size - offset) != nullptr;
}

// Low byte first, so the header must have been converted already: bytes 40 01 (hex) then give
// 0x0140 = 320.
std::uint32_t RootOffset(const std::uint8_t* data) { return std::uint32_t(data[14] | data[15] << 8); }

// A bit of a program's flags word and the arena bytes it adds, before scaling by pointer width.
struct FeatureFigure {
    int bit;
    std::uint32_t bytes;
};
constexpr FeatureFigure kFeatures[] = {{2, 240}, {4, 512}, {5, 512}, {19, 64}, {20, 64}, {21, 64}, {22, 96}, {25, 64}};

}  // namespace

// ---- Parameter block ----

ParameterBlock::ParameterBlock(const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kListsEnd) return;
    // Set before the checks because Word reads through block_; cleared again below if anything
    // fails.
    block_ = block;
    size_ = size;
    for (int list = 0; list < 2; ++list) {
        const auto count = std::int32_t(Word(8 + 12 * std::uint32_t(list)));
        const std::uint32_t records = Word(12 + 12 * std::uint32_t(list)), names = Word(16 + 12 * std::uint32_t(list));
        // Summed in 64 bits so that large offsets cannot wrap. With size 100 and three entries, a
        // table at 88 just fits (88 + 12 = 100) and one at 89 does not.
        bool fits = count >= 0 && std::uint64_t(records) + 4u * std::uint64_t(count) <= size &&
                    std::uint64_t(names) + 4u * std::uint64_t(count) <= size;
        for (std::int32_t i = 0; fits && i < count; ++i) {
            const std::uint32_t record = Word(records + 4 * std::uint32_t(i));
            fits = std::uint64_t(record) + kRecordHeader <= size && TextFits(block, size, Word(names + 4 * std::uint32_t(i)));
            if (fits) {
                // A record carries its own name besides the one in the name table; it starts at
                // +32 when sampler state precedes it, else at +16. ReadReference later runs strlen
                // on it, so its terminator has to lie inside the block.
                const std::uint32_t nameAt = record + ((block[record + 3] & kSamplerStateFlag) ? 32u : 16u);
                fits = TextFits(block, size, nameAt);
            }
        }
        // One bad entry in either list invalidates the whole view, after which Count is 0 and the
        // lookups return null.
        if (!fits) {
            block_ = nullptr;
            size_ = 0;
            return;
        }
    }
}

// Unchecked: callers pass only offsets that the constructor has already tested.
std::uint32_t ParameterBlock::Word(std::uint32_t offset) const { return NativeWord(block_ + offset); }

std::int32_t ParameterBlock::Count(int list) const {
    return block_ ? std::int32_t(Word(8 + 12 * std::uint32_t(list))) : 0;
}

const std::uint8_t* ParameterBlock::Record(int list, std::int32_t index) const {
    if (index < 0 || index >= Count(list)) return nullptr;
    // Two steps: the list's header gives the table offset (at 12 for list 0, 24 for list 1), and
    // the table entry gives the record's offset from the block start.
    return block_ + Word(Word(12 + 12 * std::uint32_t(list)) + 4 * std::uint32_t(index));
}

const char* ParameterBlock::Name(int list, std::int32_t index) const {
    if (index < 0 || index >= Count(list)) return nullptr;
    return reinterpret_cast<const char*>(block_ + Word(Word(16 + 12 * std::uint32_t(list)) + 4 * std::uint32_t(index)));
}

// With duplicate names the first record wins.
const std::uint8_t* ParameterBlock::Find(int list, const char* name) const {
    for (std::int32_t i = 0; i < Count(list); ++i)
        if (std::strcmp(Name(list, i), name) == 0) return Record(list, i);
    return nullptr;
}

const std::uint8_t* ParameterBlock::FindMarkedSampler() const {
    for (std::int32_t i = 0; i < Count(1); ++i)
        if (Record(1, i)[3] & kMarkedFlag) return Record(1, i);
    return nullptr;
}

bool ParameterBlock::ReadValue(int list, std::int32_t index, float out[4]) const {
    const std::uint8_t* record = Record(list, index);
    std::memset(out, 0, 4 * sizeof(float));
    // The constructor vouches only for the 16-byte record header, so the 16 value bytes behind it
    // are tested here.
    if (!record || std::uint64_t(record - block_) + 32 > size_) return false;
    std::memcpy(out, record + kRecordHeader, 4 * sizeof(float));
    return true;
}

bool ParameterBlock::ReadReference(std::int32_t index, Reference* out) const {
    const std::uint8_t* record = Record(1, index);
    *out = Reference{};
    if (!record) return false;
    const std::uint32_t nameAt = std::uint32_t(record - block_) + ((record[3] & kSamplerStateFlag) ? 32u : 16u);
    const std::uint32_t length = record[2];
    const std::uint32_t nameLength = std::uint32_t(std::strlen(reinterpret_cast<const char*>(block_ + nameAt)));
    // The length byte must cover the name and its terminator, a second text and a 16-byte id. For
    // a 10-character name the least accepted is 28: 11 + 1 for an empty second text + 16.
    if (length <= nameLength + 17) return false;
    const std::uint32_t second = nameAt + nameLength + 1;
    if (!TextFits(block_, size_, second)) return false;
    const std::uint32_t secondLength = std::uint32_t(std::strlen(reinterpret_cast<const char*>(block_ + second)));
    const std::uint32_t fields = second + secondLength + 1;
    if (std::uint64_t(fields) + 16 > size_) return false;
    std::memcpy(out->id.chars, block_ + fields, 16);
    // Type, parent id and parent type are optional. They need both terminators and 40 bytes of
    // fields, hence 42; a shorter record still succeeds, with these left zero from the reset
    // above.
    if (length >= nameLength + secondLength + 42 && std::uint64_t(fields) + 40 <= size_) {
        std::memcpy(&out->type, block_ + fields + 16, 4);
        std::memcpy(out->parentId.chars, block_ + fields + 20, 16);
        std::memcpy(&out->parentType, block_ + fields + 36, 4);
    }
    return true;
}

// ---- Material ----

Material::Material(MaterialShaderList* shaders, std::uint8_t* parameters, std::uint32_t size, bool ownsParameters,
                   const char* name)
    : shaders_(shaders),
      parameters_(parameters),
      size_(size),
      ownsParameters_(ownsParameters),
      serial_(gSerial++),
      name_(name ? name : "") {
    const ParameterBlock block(parameters, size);
    const std::int32_t list = 0;
    for (std::int32_t i = 0; i < block.Count(list); ++i) {
        const std::uint8_t* record = block.Record(list, i);
        if (std::strcmp(block.Name(list, i), "diffuseColor") != 0) continue;
        // The fourth float of the value sits at 16 + 3 * 4 = 28. If the record is a texture or too
        // short, the alpha stays 1.
        if (record[0] != ParameterBlock::kKindTexture && std::uint64_t(record - parameters) + 32 <= size)
            std::memcpy(&diffuseAlpha_, record + 28, 4);
        break;
    }
}

Material::~Material() {
    destroyMaterialShaderList(shaders_);
    if (ownsParameters_) Mem::FreeBlock(parameters_);
}

void Material::MoveParameters(std::int32_t delta) {
    // An owned copy lies outside the data block and does not move with it.
    if (ownsParameters_) return;
    parameters_ += delta;
    // Points into the same parameter block, so it has to shift by the same delta.
    if (markedSampler) markedSampler += delta;
}

// ---- Header ----

bool ConvertMaterialHeader(std::uint8_t* data, std::uint32_t size) {
    if (!data || size < kHeaderBytes) return false;
    // A zero flag means the fields are already in native order. Both SetUp and Build call this,
    // and swapping twice would undo the conversion.
    if (data[12] == 0) return true;
    // Big-endian to little-endian, field by field: version bytes 00 00 00 2E become 2E 00 00 00,
    // which reads as 46.
    std::reverse(data + 8, data + 12);
    std::reverse(data + 14, data + 16);
    std::reverse(data + 16, data + 24);
    std::reverse(data + 24, data + 32);
    data[12] = 0;
    return true;
}

// ---- Node ----

std::uint32_t MaterialResourceNode::ProgramArenaBytes(const ChunkView& file, bool* allowed) {
    std::uint32_t nameOffset = 0, flagsOffset = 0, flags = 0;
    char name[256];
    if (!file.ReadU32(4, &nameOffset) || !file.ReadText(nameOffset, name, sizeof name)) return 0;
    const bool vertex = std::strstr(name, ".vpo") != nullptr, fragment = std::strstr(name, ".fpo") != nullptr;
    if (!vertex && !fragment) return 0;
    std::uint32_t bytes = (vertex ? kVertexProgramBytes : 0) + (fragment ? kFragmentProgramBytes : 0);
    // The bound on flagsOffset keeps flagsOffset + 20 from wrapping round to a small, readable
    // offset.
    if (!file.ReadU32(8, &flagsOffset) || flagsOffset > 0xFFFFFFFFu - 20 || !file.ReadU32(flagsOffset + 20, &flags)) {
        *allowed = false;  // no flags to size by
        return bytes;
    }
    // allowed is only ever cleared here, so a single such program denies the arena to the whole
    // material.
    if (!(flags & 1u)) *allowed = false;
    std::uint32_t set = 0;
    for (const FeatureFigure& f : kFeatures)
        if (flags >> f.bit & 1u) {
            bytes += f.bytes * kPointerScale;
            ++set;
        }
    // The per-feature words are rounded up to 16 bytes together. With 8-byte pointers, a vertex
    // program with bits 2 and 19 set takes 256 + 480 + 128 + 16 = 880.
    return bytes + (set * kFeatureBitBytes + 15u) / 16u * 16u;
}

MaterialResourceNode* MaterialResourceNode::CreateOnHandle(const std::uint32_t* type, const char* name,
                                                           Alt::IHandle* data) {
    if (!data) return nullptr;
    auto* node = new (kNodeTag) MaterialResourceNode();
    if (node) node->SetUp(type, name, data, false);
    return node;
}

MaterialResourceNode* MaterialResourceNode::CreateFromMemory(const std::uint32_t* type, const char* name,
                                                             const void* data, std::uint32_t size) {
    Alt::ISpace* space = Alt::GetResourceSeparateHeap();
    // At least one byte is requested, so empty data still gets a handle and a node.
    Alt::IHandle* handle = space ? space->AllocateHandle(size ? size : 1, 16, "Kiva.Dw.Renderer.Material") : nullptr;
    if (!handle) return nullptr;
    if (size) std::memcpy(handle->GetAddress(), data, size);
    auto* node = new (kNodeTag) MaterialResourceNode();
    if (!node) {
        // No node exists yet to own the handle, so it is freed here; after SetUp the node's
        // destructor does it.
        space->FreeHandle(handle);
        return nullptr;
    }
    node->SetUp(type, name, handle, true);
    return node;
}

void MaterialResourceNode::SetUp(const std::uint32_t* type, const char* name, Alt::IHandle* data, bool owns) {
    data_ = data;
    ownsData_ = owns;
    auto* bytes = static_cast<std::uint8_t*>(data->Lock());
    const std::uint32_t size = data->GetSize();
    ConvertMaterialHeader(bytes, size);
    arenaAllowed_ = true;
    // Starts with room for the Material itself, rounded up to 16; each program in a FILE chunk
    // then adds its share.
    capacity_ = std::max<std::uint32_t>(kArenaBase, (sizeof(Material) + 15u) / 16u * 16u);
    if (size >= kHeaderBytes) {
        ChunkTree tree(bytes, size, RootOffset(bytes));
        for (ChunkView c = tree.root.FirstChild(); c.IsValid(); c = c.NextSibling(tree.root))
            if (c.HasTag("FILE")) capacity_ += ProgramArenaBytes(c, &arenaAllowed_);
    }
    // bytes is not used past this point, as the block may move once unlocked.
    data->Unlock();
    if (arenaAllowed_) {
        arena_ = static_cast<unsigned char*>(MemorySpace()->Allocate(capacity_, kArenaTag));
        // Running without an arena is not a failure: Build then leaves fixed memory closed and
        // uses ordinary allocations.
        if (!arena_) arenaAllowed_ = false;
    }
    materialName_ = name ? name : "";
    // The node name stops at the first dot: "stone.a.b" becomes "stone". Without a dot, find
    // returns npos and the whole name is kept.
    SetName(materialName_.substr(0, materialName_.find('.')).c_str());
    SetResourceType(type ? *type : kTypeMaterial);
    SceneGraph::ResourceAsyncManager* manager = SceneGraph::GetResourceAsyncManager();
    // Within a loading job the build is only queued, so the material may still be null when SetUp
    // returns. Otherwise it is built before returning.
    if (manager && manager->GetCurrentJob()) {
        manager->AddTaskToCurrentJob(this);
    } else if (manager) {
        manager->ForceBuild(this);
    } else {
        while (!Build()) {
        }
    }
    CloseFixedMemory();
    registration_ = data_->AddListener(this, 0);
}

MaterialResourceNode::~MaterialResourceNode() {
    // The listener goes first, so nothing calls back into a node being torn down. The Material
    // follows while the data and arena it may lie in still exist.
    if (data_ && registration_) data_->RemoveListener(registration_);
    DestroyMaterial();
    if (data_ && ownsData_)
        if (Alt::ISpace* space = data_->GetSpace()) space->FreeHandle(data_);
    data_ = nullptr;
    if (arena_) Mem::FreeBlock(arena_);
    arena_ = nullptr;
}

void MaterialResourceNode::DestroyMaterial() {
    if (!material_) return;
    // Arena memory is released as one block by the node, so here only the destructor runs; delete
    // would try to free a piece of it.
    if (material_->placedInArena)
        material_->~Material();
    else
        delete material_;
    material_ = nullptr;
}

bool MaterialResourceNode::Build() {
    if (built_) return true;
    // Set before any work, so a failed build is final and not retried; HasBuildFailed tells it
    // apart by the null material.
    built_ = true;
    if (!data_) return true;
    // Each return below this line has to close the fixed memory again, or later allocations would
    // still go to this arena.
    if (arena_) OpenFixedMemory(arena_, &used_, capacity_);
    auto* bytes = static_cast<std::uint8_t*>(data_->GetAddress());
    const std::uint32_t size = data_->GetSize();
    std::uint32_t version = 0;
    const bool header = size >= kHeaderBytes && std::memcmp(bytes, "VRKT", 4) == 0 && std::memcmp(bytes + 4, "shd", 4) == 0;
    if (size >= kHeaderBytes) {
        ConvertMaterialHeader(bytes, size);
        std::memcpy(&version, bytes + 8, 4);
    }
    // Only reported: the build goes on and can still succeed. Version 45 triggers the message, 46
    // does not.
    if (!header || version < kFirstMaterialVersion) {
        const Res::ResourceFactorySet* set = Res::GetResourceFactorySet();
        char id[FixedName::kSize] = {};
        if (set) std::memcpy(id, set->GetCurrentResourceId().chars, FixedName::kMaxLength);
        Report(2, "マテリアルデータの互換性がありません。 ResourceID = %s, MaterialName = %s\n", id, materialName_.c_str());
    }
    ChunkTree tree(bytes, size, size >= kHeaderBytes ? RootOffset(bytes) : 0);
    const ChunkView pram = tree.root.FindChild("PRAM");
    std::uint8_t* parameters = const_cast<std::uint8_t*>(pram.Payload(0, pram.PayloadSize()));
    const std::uint32_t parameterSize = pram.PayloadSize();
    if (!parameters || !ParameterBlock(parameters, parameterSize).IsValid()) {
        Report(2, "!!! Error !!! material '%s' has no valid parameter block\n", materialName_.c_str());
        CloseFixedMemory();
        return true;
    }
    bool owns = false;
    // A payload off a 16-byte boundary is copied. The Material then owns the copy and ignores
    // moves of the data.
    if (reinterpret_cast<std::uintptr_t>(parameters) % 16 != 0) {
        auto* copy = static_cast<std::uint8_t*>(MemorySpace()->Allocate(parameterSize ? parameterSize : 1, kNodeTag));
        if (!copy) {
            Report(2, "!!! Error !!! material '%s': no memory for its parameter block\n", materialName_.c_str());
            CloseFixedMemory();
            return true;
        }
        std::memcpy(copy, parameters, parameterSize);
        parameters = copy;
        owns = true;
    }
    MaterialShaderList* shaders = nullptr;
    if (ShaderFactory* factory = GetShaderFactory())
        shaders = factory->LoadMaterialShaders(parameters, parameterSize, tree.root.Address(), tree.root.Size());
    // Asked just before the allocation, after the shaders have loaded, because DestroyMaterial
    // later picks its way of freeing by this answer.
    const bool inArena = IsFixedMemoryActive();
    if (shaders) material_ = new (kNodeTag) Material(shaders, parameters, parameterSize, owns, materialName_.c_str());
    if (material_) {
        material_->placedInArena = inArena;
    } else {
        Report(2, "!!! Error !!! material '%s' could not be made\n", materialName_.c_str());
        // No Material took over the shaders or the copied parameters, so both are released here.
        destroyMaterialShaderList(shaders);
        if (owns) Mem::FreeBlock(parameters);
    }
    CloseFixedMemory();
    return true;
}

void MaterialResourceNode::RequestReferences(Res::IReferenceRequestListener* listener) {
    if (!listener || !material_) return;
    const ParameterBlock block = material_->GetParameterBlock();
    for (std::int32_t i = 0; i < block.Count(1); ++i) {
        if (block.Record(1, i)[0] != ParameterBlock::kKindTexture) continue;
        ParameterBlock::Reference r;
        if (!block.ReadReference(i, &r) || r.id.isEmpty()) continue;
        // A parent type means nothing without a parent id, so it is zeroed before the listener
        // sees it.
        if (r.parentId.isEmpty()) r.parentType = 0;
        listener->OnReferenceRequest(&r.id, &r.type, &r.parentId, &r.parentType);
    }
}

std::int32_t MaterialResourceNode::GetMemorySize() const {
    // Counts what the node allocated for itself: the arena at full capacity and a copied parameter
    // block, but not the data block.
    return std::int32_t(sizeof(MaterialResourceNode) + (arena_ ? capacity_ : 0) +
                        (material_ && material_->OwnsParameters() ? material_->GetParameterSize() : 0));
}

void MaterialResourceNode::OnHandleMoved(Alt::IHandle*, std::uint32_t, std::int32_t delta) {
    // Before the build there is nothing to shift, since Build asks the handle for the current
    // address.
    if (material_) material_->MoveParameters(delta);
}

void MaterialResourceNode::OnHandleReleased(Alt::IHandle*, std::uint32_t) {
    Report(3, "OnRelease MaterialResourceNode\n");
    // The handle is gone, so the destructor must neither remove the listener nor free the handle.
    data_ = nullptr;
    registration_ = nullptr;
    ownsData_ = false;
}

void MaterialResourceNodeFactory::CreateNodeFromMemory(SceneGraph::ReferencePtr<Res::ResourceNode>& out,
                                                       const std::uint32_t* type, const char* name, const void* data,
                                                       std::uint32_t size, std::int32_t) {
    // The node works on its own copy, so the caller's data is not needed afterwards; CreateNode
    // instead uses the given handle and leaves its ownership alone.
    out = MaterialResourceNode::CreateFromMemory(type, name, data, size);
}

Res::ResourceNode* MaterialResourceNodeFactory::CreateNode(const std::uint32_t* type, const char* name,
                                                           Alt::IHandle* handle, std::int32_t) {
    return MaterialResourceNode::CreateOnHandle(type, name, handle);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
