#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Shader/ShaderEnvironment.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Animation/VfxAnimationResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Instance/VfxModelInstanceResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VertexBuffer/VfxVertexBuffer.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace {

namespace Math = ::Varn::Kiva::Engine::Math;
using Math::Aabb;
using Math::Matrix44;
using Math::Vector;

const Matrix44& Identity() {
    static const Matrix44 identity = [] {
        Matrix44 m;
        m.setIdentity();
        return m;
    }();
    return identity;
}

// a x b in the row-vector convention (a applies first).
Matrix44 Times(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    b.multiply(out, a);
    return out;
}

std::size_t Align(std::size_t n) {
    return (n + 15u) & ~std::size_t(15u);
}

template <class T>
T* MakeArray(std::uint32_t n, std::uint8_t category, const char* function) {
    void* block = Common::Memory::Malloc(sizeof(T) * n, category, 16, function, __FILE__, __LINE__);
    if (!block) return nullptr;
    T* array = static_cast<T*>(block);
    for (std::uint32_t i = 0; i < n; ++i) new (array + i) T();
    return array;
}

template <class T>
void DestroyArray(T* array, std::uint32_t n) {
    if (!array) return;
    for (std::uint32_t i = 0; i < n; ++i) array[i].~T();
    Common::Memory::Free(array);
}

bool ControlColorHides(const VfxMaterialResource& material) {
    const std::uint8_t slot = Material::GetCachedParameterSlots().controlColor;
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    if (!table || slot == Material::DataTableMap::kNoSlot) return false;
    return table->GetValue(slot)[3] <= 0.0f && material.blendMode != VfxMaterialResource::kBlendOff;
}

void DrawWith(VfxModelResource& model, const VfxMaterialResource* filter, const Matrix44& world,
              VfxPrimitiveBuffer& buffer, std::uint32_t vertexBufferIndex, bool sprite) {
    VfxIndexBuffer* ib = model.GetIndexBuffer(buffer.ownIndex);
    VfxVertexBuffer* vb = model.GetVertexBufferAt(vertexBufferIndex);
    if (!ib || !vb) return;
    VfxMaterialResource* material = model.GetMaterialPointer(ib->materialIndex);
    if (!material || (filter && material != filter) || !(material->flags & VfxMaterialResource::kEnabled))
        return;
    if (ControlColorHides(*material)) return;
    // Sprites are never culled.
    if (sprite) material->cullMode = 0;
    // A material whose file carries no program draws with the render interface's default pair.
    const bool withoutProgram = !material->GetShader();
    if (withoutProgram)
        material->ApplyWithoutProgram(world);
    else
        material->Apply(world, vb->owner ? vb->owner->GetQuantisationBox() : nullptr);
    RenderStateCache& cache = RenderStateCache::GetInstance();
    cache.SetVertexBuffer(vb->device, buffer.stride);
    cache.SetVertexDeclaration(buffer.declaration ? buffer.declaration->device : nullptr);
    cache.SetIndexBuffer(ib->device);
    // The highest index the vertices allow: the device checks the range against the stream.
    const std::uint32_t vertices = buffer.GetVertexCount();
    if (RenderInterface::ICore* core = RenderInterface::GetCore()) {
        core->DrawIndexedPrimitive(ib->primitiveType, 0, vertices ? vertices - 1 : 0, 0, ib->indexCount);
        if (withoutProgram) core->SetTransform(0, &Identity().row[0].x);
    }
}

}  // namespace

// ---- primitive buffers ----

void VfxSinglePrimitiveBuffer::Draw(VfxModelResource& model, const VfxMaterialResource* filter,
                                    const Matrix44& world) {
    if (vertexBufferIndex < 0) return;
    DrawWith(model, filter, world, *this, std::uint32_t(vertexBufferIndex), false);
}

void VfxMultPrimitiveBuffer::Draw(VfxModelResource& model, const VfxMaterialResource* filter,
                                  const Matrix44& world) {
    const std::int32_t index = GetVertexBufferIndex(std::uint32_t(current));
    if (current < 0 || index < 0) return;
    DrawWith(model, filter, world, *this, std::uint32_t(index), true);
}

// ---- nodes ----

void VfxModelNode::Reset() {
    local.setIdentity();
    world.setIdentity();
    attachment = nullptr;
    children = nullptr;
    parent = -1;
    attachmentIndex = -1;
    childCount = 0;
    kind = 0;
    visible = 0;
}

bool VfxModelNode::UpdateWorld(VfxModelResource&, const Matrix44& parentMatrix) {
    world = Times(local, parentMatrix);
    return true;
}

void VfxModelNode::DrawAttachment(VfxModelResource& model, const VfxMaterialResource* filter,
                                  const Matrix44& matrix) {
    if (visible == 1 && attachment) attachment->Draw(model, filter, matrix);
}

void VfxModelNode::Draw(VfxModelResource& model) {
    DrawAttachment(model, nullptr, world);
}

void VfxModelNode::DrawForMaterial(VfxModelResource& model, const VfxMaterialResource* filter) {
    DrawAttachment(model, filter, world);
}

Aabb VfxModelNode::GetAttachmentBounds(const VfxModelResource&) const {
    if (attachment) return attachment->bounds;
    Aabb box;
    box.set(Vector(-1, -1, -1, 1), Vector(1, 1, 1, 1));
    return box;
}

// ---- the model ----

VfxModelResource::VfxModelResource(std::uint8_t category) : IVfxModelResourceObject(category) {
    Reset();
}

VfxModelResource::~VfxModelResource() {
    Destroy();
}

void VfxModelResource::Reset() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    quantisationBox_.set(Vector(nan, nan, nan, nan), Vector(nan, nan, nan, nan));
    boundingBox_.set(Vector(0, 0, 0, 0), Vector(0, 0, 0, 0));
    centre_ = Vector(0, 0, 0, 1);
    block_ = vertexCopy_ = nullptr;
    instance_ = nullptr;
    singles_ = nullptr;
    multis_ = nullptr;
    animation_ = nullptr;
    materials_ = nullptr;
    indexBuffers_ = nullptr;
    vertexBuffers_ = nullptr;
    nodes_ = nullptr;
    declarations_ = nullptr;
    textures_ = nullptr;
    materialPointers_ = nullptr;
    childLists_ = spriteLists_ = nullptr;
    baseTextureLists_ = currentTextureLists_ = nullptr;
    nodeCount_ = singleCount_ = multCount_ = declarationCount_ = 0;
    indexBufferCount_ = vertexBufferCount_ = materialCount_ = 0;
    materialCount32_ = 0;
    textureCount_ = 0;
    flags_ = 0;
}

void VfxModelResource::Destroy() {
    DestroyArray(singles_, singleCount_);
    DestroyArray(multis_, multCount_);
    DestroyArray(materials_, materialCount32_);
    Common::Memory::Free(vertexCopy_);
    for (std::uint32_t i = 0; declarations_ && i < declarationCount_; ++i) declarations_[i].Release();
    for (std::uint32_t i = 0; vertexBuffers_ && i < vertexBufferCount_; ++i) vertexBuffers_[i].Release();
    for (std::uint32_t i = 0; indexBuffers_ && i < indexBufferCount_; ++i) indexBuffers_[i].Release();
    Common::Memory::Free(block_);
    Reset();
}

bool VfxModelResource::AllocateBlock(const BlockLayout& l) {
    if (block_) return false;
    // Counts are 16-bit in the model.
    if (l.declarations > 0xFFFF || l.nodes > 0xFFFF || l.vertexBuffers > 0xFFFF || l.indexBuffers > 0xFFFF ||
        l.textures > 0xFFFF)
        return false;
    std::size_t size = 0;
    auto part = [&size](std::size_t bytes) {
        const std::size_t at = size;
        size += Align(bytes);
        return at;
    };
    const std::size_t atDeclarations = part(sizeof(VfxVertexDeclaration) * l.declarations);
    const std::size_t atNodes = part(sizeof(VfxModelNode) * l.nodes);
    const std::size_t atVertex = part(sizeof(VfxVertexBuffer) * l.vertexBuffers);
    const std::size_t atIndex = part(sizeof(VfxIndexBuffer) * l.indexBuffers);
    const std::size_t atPointers = part(sizeof(VfxMaterialResource*) * l.materials);
    const std::size_t atTextures = part(sizeof(VfxTexture*) * l.textures);
    const std::size_t atChildren = part(sizeof(std::int32_t) * l.childTotal);
    const std::size_t atSprites = part(sizeof(std::int32_t) * l.spriteTotal);
    const std::size_t atBase = part(sizeof(VfxTexture*) * l.texturePairTotal);
    const std::size_t atCurrent = part(sizeof(VfxTexture*) * l.texturePairTotal);
    void* block = Common::Memory::Malloc(
        size ? size : 16, category_, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelResource::AllocateBlock", __FILE__, __LINE__);
    if (!block) return false;
    std::memset(block, 0, size ? size : 16);
    block_ = block;
    auto* base = static_cast<std::uint8_t*>(block);
    declarations_ = reinterpret_cast<VfxVertexDeclaration*>(base + atDeclarations);
    nodes_ = reinterpret_cast<VfxModelNode*>(base + atNodes);
    vertexBuffers_ = reinterpret_cast<VfxVertexBuffer*>(base + atVertex);
    for (std::uint32_t i = 0; i < l.vertexBuffers; ++i) new (vertexBuffers_ + i) VfxVertexBuffer();
    indexBuffers_ = reinterpret_cast<VfxIndexBuffer*>(base + atIndex);
    materialPointers_ = reinterpret_cast<VfxMaterialResource**>(base + atPointers);
    textures_ = reinterpret_cast<VfxTexture**>(base + atTextures);
    childLists_ = reinterpret_cast<std::int32_t*>(base + atChildren);
    spriteLists_ = reinterpret_cast<std::int32_t*>(base + atSprites);
    baseTextureLists_ = reinterpret_cast<VfxTexture**>(base + atBase);
    currentTextureLists_ = reinterpret_cast<VfxTexture**>(base + atCurrent);
    declarationCount_ = std::uint16_t(l.declarations);
    nodeCount_ = std::uint16_t(l.nodes);
    vertexBufferCount_ = std::uint16_t(l.vertexBuffers);
    indexBufferCount_ = std::uint16_t(l.indexBuffers);
    textureCount_ = std::uint16_t(l.textures);
    for (std::uint32_t i = 0; i < l.declarations; ++i) declarations_[i].Reset();
    for (std::uint32_t i = 0; i < l.nodes; ++i) nodes_[i].Reset();
    for (std::uint32_t i = 0; i < l.vertexBuffers; ++i) vertexBuffers_[i].Reset();
    for (std::uint32_t i = 0; i < l.indexBuffers; ++i) indexBuffers_[i].Reset();
    return true;
}

void* VfxModelResource::AllocateVertexCopy(std::uint32_t size) {
    Common::Memory::Free(vertexCopy_);
    vertexCopy_ = Common::Memory::Malloc(
        size ? size : 16, category_, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelResource::AllocateVertexCopy", __FILE__,
        __LINE__);
    return vertexCopy_;
}

VfxModelNode* VfxModelResource::GetNode(std::uint32_t i) {
    return i < nodeCount_ ? &nodes_[i] : nullptr;
}
const VfxModelNode* VfxModelResource::GetNode(std::uint32_t i) const {
    return i < nodeCount_ ? &nodes_[i] : nullptr;
}

VfxModelResource* VfxModelResource::CreateEmpty() const {
    return Common::NewObject<VfxModelResource>(
        category_, "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelResource::CreateEmpty", __FILE__,
        __LINE__, category_);
}

void VfxModelResource::DestroyEmpty(VfxModelResource* model) {
    Common::DeleteObject(model);
}

void VfxModelResource::SetInstanceTransform(const VfxModelInstanceNode* record) {
    if (record == instance_) return;
    instance_ = record;
    RecomputeBoundingBox();
}

VfxMaterialResource* VfxModelResource::GetMaterial(std::uint32_t i) const {
    return materials_ && i < materialCount32_ ? &materials_[i] : nullptr;
}

bool VfxModelResource::CreateSinglePrimitiveBuffers(std::uint32_t n) {
    if (singles_ || n == 0 || n > 0xFFFF) return false;
    singles_ = MakeArray<VfxSinglePrimitiveBuffer>(
        n, category_,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelResource::CreateSinglePrimitiveBuffers");
    if (!singles_) return false;
    singleCount_ = std::uint16_t(n);
    return true;
}

bool VfxModelResource::CreateMultPrimitiveBuffers(std::uint32_t n) {
    if (multis_ || n > 0xFFFF) return false;
    if (n == 0) return true;
    multis_ = MakeArray<VfxMultPrimitiveBuffer>(
        n, category_,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelResource::CreateMultPrimitiveBuffers");
    if (!multis_) return false;
    multCount_ = std::uint16_t(n);
    return true;
}

VfxSinglePrimitiveBuffer* VfxModelResource::GetSinglePrimitiveBuffer(std::uint32_t i) const {
    if (!singles_) Common::Io::StopProgram("[VfxModelResource] 不正アクセス");
    return i < singleCount_ ? &singles_[i] : nullptr;
}

VfxMultPrimitiveBuffer* VfxModelResource::GetMultPrimitiveBuffer(std::uint32_t i) const {
    if (!multis_) Common::Io::StopProgram("[VfxModelResource] 不正アクセス");
    return i < multCount_ ? &multis_[i] : nullptr;
}

VfxVertexBuffer* VfxModelResource::GetVertexBuffer(std::uint32_t i) const {
    return vertexBuffers_ && i < vertexBufferCount_ ? &vertexBuffers_[i] : nullptr;
}

VfxIndexBuffer* VfxModelResource::GetIndexBuffer(std::uint32_t i) const {
    return indexBuffers_ && i < indexBufferCount_ ? &indexBuffers_[i] : nullptr;
}

VfxVertexDeclaration* VfxModelResource::GetDeclaration(std::uint32_t i) const {
    return declarations_ && i < declarationCount_ ? &declarations_[i] : nullptr;
}

bool VfxModelResource::SetAnimationResource(VfxAnimationResource* animation) {
    if (animation_) return false;
    animation_ = animation;
    return true;
}

bool VfxModelResource::ResolveAnimationTargets() {
    if (!animation_) return false;
    for (std::uint32_t t = 0; t < animation_->GetTrackCount(); ++t) {
        VfxAnimationResource::TrackTarget* target = animation_->GetTrackTarget(t);
        if (!target) continue;
        target->address = nullptr;
        switch (target->kind) {
            case 0:
                target->address = GetNode(target->index);
                break;
            case 2:
                if (singles_ && target->index < singleCount_) target->address = &singles_[target->index];
                break;
            case 3:
                if (multis_ && target->index < multCount_) target->address = &multis_[target->index];
                break;
            default:
                break;
        }
    }
    return true;
}

void VfxModelResource::RootMatrix(Matrix44& out, const Matrix44& input) const {
    if (!instance_) {
        out = input;
        return;
    }
    Matrix44 r = input;
    r[3] = Vector(0, 0, 0, 1);
    out = Times(instance_->matrix, r);
    if (instance_->pivotFlag == 1) {
        Matrix44 t;
        Matrix44::makeTranslation(t, instance_->pivot);
        out = Times(out, t);
    }
    out[3].x += input[3].x;
    out[3].y += input[3].y;
    out[3].z += input[3].z;
}

void VfxModelResource::UpdateNodeMatrices(const Matrix44& matrix) {
    if (nodeCount_ > 0) {
        Matrix44 root;
        RootMatrix(root, matrix);
        nodes_[0].UpdateWorld(*this, root);
        // A parent after its child gives its previous world matrix.
        for (std::uint32_t j = 1; j < nodeCount_; ++j) {
            const std::int32_t p = nodes_[j].parent;
            if (p >= 0 && p < nodeCount_) nodes_[j].UpdateWorld(*this, nodes_[p].world);
        }
    }
    RecomputeBoundingBox();
}

void VfxModelResource::SetAnimationFrame(float frame) {
    if (!animation_ || multCount_ == 0) return;
    const std::int32_t n = std::int32_t(frame);
    const float f = frame - float(n);
    if (materialCount32_ > 0)
        if (Material::DataTableMap* table = Material::GetMaterialParameterTable()) {
            const std::uint8_t slot = Material::GetCachedParameterSlots().vfxVanmMergePercent;
            if (slot != Material::DataTableMap::kNoSlot) table->GetValue(slot)[0] = f;
        }
    animation_->Update(n);
}

void VfxModelResource::DrawNodes() {
    for (std::uint32_t i = 0; i < nodeCount_; ++i) nodes_[i].Draw(*this);
}

void VfxModelResource::DrawNodesForMaterial(std::uint32_t material) {
    VfxMaterialResource* filter = GetMaterialPointer(material);
    for (std::uint32_t i = 0; i < nodeCount_; ++i) nodes_[i].DrawForMaterial(*this, filter);
}

const Matrix44& VfxModelResource::GetNodeWorldMatrix(std::int32_t i) const {
    if (i == -1 && nodeCount_ > 0) return nodes_[0].world;
    if (i >= 0 && i < nodeCount_) return nodes_[i].world;
    return Identity();
}

VfxMaterialResource* VfxModelResource::GetMaterialPointer(std::uint32_t i) const {
    return materialPointers_ && i < materialCount32_ ? materialPointers_[i] : nullptr;
}

void VfxModelResource::ComputeCentroid(Vector& out) const {
    Matrix44 root;
    RootMatrix(root, Identity());
    double sum[3] = {0, 0, 0};
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < vertexBufferCount_; ++i) {
        const VfxVertexBuffer& b = vertexBuffers_[i];
        const std::uint32_t count = b.owner ? b.owner->vertexCount : 0;
        for (std::uint32_t v = 0; v < count; ++v) {
            float p[4] = {0, 0, 0, 1};
            b.ReadPosition(p, v);
            p[3] = 1.0f;
            Vector q;
            root.transformPoint(q, Vector(p[0], p[1], p[2], 1));
            sum[0] += q.x;
            sum[1] += q.y;
            sum[2] += q.z;
        }
        total += count;
    }
    const float n = float(total);
    out = Vector(float(sum[0]) / n, float(sum[1]) / n, float(sum[2]) / n, 1.0f);
}

bool VfxModelResource::CreateMaterials(std::uint32_t n) {
    if (materials_) return false;
    if (n == 0) return true;
    // Constructed one by one, each with the model's category.
    void* block = Common::Memory::Malloc(
        sizeof(VfxMaterialResource) * n, category_, 16,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelResource::CreateMaterials", __FILE__, __LINE__);
    if (!block) return false;
    materials_ = static_cast<VfxMaterialResource*>(block);
    for (std::uint32_t i = 0; i < n; ++i) new (materials_ + i) VfxMaterialResource(category_);
    materialCount32_ = n;
    materialCount_ = std::uint16_t(n);
    return true;
}

void VfxModelResource::ComputeBoundingBox(const Matrix44& root) {
    boundingBox_.set(Vector(100000, 100000, 100000, 1), Vector(-100000, -100000, -100000, 1));
    if (nodeCount_ > 0) AccumulateNodeBounds(boundingBox_, root, nodes_[0]);
}

void VfxModelResource::RecomputeBoundingBox() {
    Matrix44 root;
    RootMatrix(root, Identity());
    ComputeBoundingBox(root);
}

void VfxModelResource::AccumulateNodeBounds(Aabb& box, const Matrix44& parent, const VfxModelNode& node,
                                            std::uint32_t depth) {
    if (depth >= kMaxNodeDepth) return;
    const Matrix44 m = Times(node.local, parent);
    if (node.attachment) {
        Aabb merged;
        box.merge(merged, node.attachment->bounds);
        merged.transform(box, m);
    }
    for (std::uint32_t c = 0; node.children && c < node.childCount; ++c)
        if (const VfxModelNode* child = GetNode(std::uint32_t(node.children[c])))
            AccumulateNodeBounds(box, m, *child, depth + 1);
}

void VfxModelResource::ResetMaterialTextures(std::uint32_t i) {
    if (VfxMaterialResource* m = GetMaterial(i)) m->currentTextures = m->baseTextures;
}

VfxModelTextureReplacementInfo* VfxModelResource::CreateTextureReplacementInfo(std::uintptr_t word) const {
    return Common::NewObject<VfxModelTextureReplacementInfo>(
        category_,
        "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelResource::CreateTextureReplacementInfo", __FILE__,
        __LINE__, word);
}

void VfxModelResource::DestroyTextureReplacementInfo(VfxModelTextureReplacementInfo* info) {
    Common::DeleteObject(info);
}

void VfxModelResource::ReplaceTexture(const VfxModelTextureReplacementInfo* info, VfxTexture* texture) {
    if (!info) return;
    const auto old = reinterpret_cast<VfxTexture*>(info->word);
    for (std::uint32_t i = 0; textures_ && i < textureCount_; ++i)
        if (textures_[i] == old) textures_[i] = texture;
    for (std::uint32_t m = 0; m < materialCount32_; ++m) {
        VfxMaterialResource& material = materials_[m];
        for (std::uint32_t k = 0; material.currentTextures && k < material.textureCount; ++k)
            if (material.currentTextures[k] == old) material.currentTextures[k] = texture;
    }
}

void VfxModelResource::GetCenter(Vector& out) const {
    if (multCount_ > 0)
        ComputeCentroid(out);
    else
        out = centre_;
}

std::uint32_t VfxModelResource::SetMaterialTextureAll(std::uint32_t k, VfxTexture* texture) {
    for (std::uint32_t m = 0; m < materialCount32_; ++m)
        if (materials_[m].textureCount > k && materials_[m].currentTextures)
            materials_[m].currentTextures[k] = texture;
    return materialCount32_;
}

void VfxModelResource::SetTextureAddressing(std::uint8_t u, std::uint8_t v) {
    for (std::uint32_t m = 0; m < materialCount32_; ++m)
        for (std::int32_t s = 0; s < materials_[m].textureCount; ++s)
            if (SamplerSettings* record = GetSamplerSettings(s)) {
                record->addressU = u;
                record->addressV = v;
            }
}

bool VfxModelResource::HasTexture(const VfxTexture* texture) const {
    for (std::uint32_t i = 0; textures_ && i < textureCount_; ++i)
        if (textures_[i] == texture) return true;
    return false;
}

void VfxModelResource::UpdateLitFlag() {
    flags_ &= ~1u;
    for (std::uint32_t m = 0; m < materialCount32_; ++m)
        if (materials_[m].flags & VfxMaterialResource::kLit) flags_ |= 1u;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
