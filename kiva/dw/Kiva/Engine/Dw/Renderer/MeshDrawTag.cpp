/*
 * Draws one mesh of a model instance in the colour, shadow or depth pre-pass by filling
 * vertex-shader registers and the shared draw context, then issuing the geometry. A tag is
 * prepared beforehand: mesh, batch and owner first, then the material, then its transform shaders.
 * The three passes share a pattern: common state, context fields, shader choice, transforms,
 * material, direction and wind, and last the shaders and geometry. The steps hand results on
 * through the context rather than arguments: link matrix, skin collector, overrides and tag-state
 * cache are written by one step and read by a later one, so their order matters.
 */
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/CellGridBatch.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/MatrixCollector.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/ModelInstanceNode.h>
#include <Kiva/Engine/Dw/Renderer/RendererReport.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/ShaderFactory.h>
#include <Kiva/Engine/Dw/Renderer/ShadowDepthShaders.h>
#include <Kiva/Engine/Dw/Renderer/TransformShader.h>
#include <Kiva/Engine/Dw/Renderer/WindParameter.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <plat/gpu/Gpu.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

void SetConstants(std::uint32_t reg, const float* data, std::uint32_t count) {
    // The count is in registers of four floats, so data must hold 4 x count floats. Without a
    // device the call is skipped and the caller is not told.
    if (::plat::gpu::Device* device = RenderInterface::GetDevice()) device->SetVertexShaderConstantF(reg, data, count);
}

// Reads on from the first row's x, which relies on the rows lying one after another in memory.
// Passing 3 rows leaves the fourth register untouched.
void SetConstants(std::uint32_t reg, const Matrix44& m, std::uint32_t rows) { SetConstants(reg, &m.row[0].x, rows); }

Matrix44 IdentityMatrix() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

bool IsZero(const Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && v.w == 0.0f; }

// The world matrix of the drawable's joint named name; null when absent.
bool FindJointMatrix(const DrawableObject* drawable, const char* name, Matrix44* out) {
    // On false, out keeps what the caller put there. ApplyDirectionConstants relies on this: its
    // "muki" matrix starts as the identity and stays so for a drawable without a skeleton or
    // without that joint.
    const SceneGraph::CharacterSkeletonNode* node = drawable ? drawable->GetSkeleton() : nullptr;
    const SceneGraph::Skeleton* s = node ? node->GetSkeleton() : nullptr;
    if (!s) return false;
    const std::int32_t j = s->FindJointIndex(name);
    if (j < 0 || j >= s->GetJointCount()) return false;
    *out = s->GetJointWorldMatrix(j);
    return true;
}

// The material's shader list seen as permutations by light key: the key's word is the
// capability mask, its second word the request tag (byte 5, the light value, is the pass kind).
class ListPermutations final : public IShaderPermutationSet {
public:
    explicit ListPermutations(const MaterialShaderList* list) : list_(list) {}
    VertexShader* FindVertexPermutation(const LightCountKey& key) override {
        // A missing list and a request that no set answers both end as null, which ChooseShaders
        // passes on as a null shader instead of failing.
        const MaterialShaderList::VertexSet* set = list_ ? list_->SelectVertexShaderSet(RequestOf(key)) : nullptr;
        return set ? static_cast<VertexShader*>(set->Front()) : nullptr;
    }
    PixelShader* FindPixelPermutation(const LightCountKey& key) override {
        const MaterialShaderList::PixelSet* set = list_ ? list_->SelectPixelShaderSet(RequestOf(key)) : nullptr;
        return set ? static_cast<PixelShader*>(set->Front()) : nullptr;
    }

private:
    static ShaderSetRequest RequestOf(const LightCountKey& key) {
        ShaderSetRequest request;
        request.mask = key.word;
        std::memcpy(&request.tag, key.bytes, sizeof request.tag);
        return request;
    }
    // Not owned. The object lives on the stack of ChooseShaders for one lookup, so the list has to
    // outlast that call and no more.
    const MaterialShaderList* list_;
};

}  // namespace

std::int32_t MeshDrawTag::PermutationId(std::int32_t pass, bool skinned, bool wind, bool direction, bool batched,
                                        bool baked, std::int32_t bakedMode) {
    // The transform shader's selector numbers its permutations this way: batched meshes are
    // its pivoted ones, direction meshes its Ulmarith ones.
    return TransformShader::SelectIndex(pass, skinned, wind, baked, bakedMode, direction, batched);
}

bool MeshDrawTag::IsBaked(std::int32_t* mode) const {
    // Bytes 14 and 15 of the marked sampler's record are read as signed: an index byte of 0xFF is
    // -1 and means no map, while 0 is a valid index. The record stored in the material is
    // preferred and the parameter block is searched when there is none. On false, mode is not
    // written, so callers must initialise it.
    const Material* data = material ? material->GetMaterial() : nullptr;
    if (!data) return false;
    const std::uint8_t* record = data->markedSampler;
    if (!record) record = data->GetParameterBlock().FindMarkedSampler();
    if (!record || std::int8_t(record[14]) < 0) return false;
    if (mode) *mode = std::int8_t(record[15]);
    return true;
}

// Reads mesh, batch and material, so it has to run again when one of them changes; the passes use
// the stored pointers and do not look the shaders up again. The permutation numbers are stored
// even when there is no transform shader, in which case both pointers become null.
void MeshDrawTag::SelectShaders() {
    const std::uint16_t flags = GetMaterialFlags();
    const bool skinned = mesh && !mesh->envelopes.empty();
    std::int32_t mode = 0;
    const bool baked = IsBaked(&mode);
    TransformShader* shaders = GetTransformShader();
    // The order has to match the pass numbers PermutationId takes: 0 for colour, 1 for shadow.
    VertexShader** out[2] = {&colourPassShader, &shadowPassShader};
    for (std::int32_t pass = 0; pass < 2; ++pass) {
        permutation[pass] = PermutationId(pass, skinned, (flags & kWindFlag) != 0, (flags & kDirectionFlag) != 0,
                                          batch != nullptr, baked, mode);
        *out[pass] = shaders ? shaders->GetShader(permutation[pass]) : nullptr;
    }
}

// The mesh must be set before this call, because its compression decides whether decoding
// constants are computed. Scale 1 and offset 0 are written first, so an uncompressed mesh, or an
// owner without a container, passes its positions through unchanged even if the tag was attached
// to something else before.
void MeshDrawTag::Attach(ModelInstanceNode* owner, std::int32_t meshIndex) {
    instance = owner;
    index = meshIndex;
    for (int i = 0; i < 4; ++i) {
        positionScale[i] = 1.0f;
        positionOffset[i] = 0.0f;
    }
    const MeshContainer* container = owner ? owner->GetContainer() : nullptr;
    if (!mesh || !mesh->compressedPosition || !container) return;
    ::Varn::Kiva::Engine::Math::Aabb box = container->decodeBox;
    // An all-zero decode box counts as not given; using it would make scale and offset zero and
    // collapse the mesh into one point.
    if (IsZero(box.min) && IsZero(box.max)) box = container->modelBox;
    const float mins[4] = {box.min.x, box.min.y, box.min.z, box.min.w};
    const float maxs[4] = {box.max.x, box.max.y, box.max.z, box.max.w};
    if (mesh->positionTypeClass == 4) {
        // 16-bit signed positions span -32767 .. 32767.
        float step;
        // These bits are a float just above 2^-16, about 1/65534, that is one over the width of
        // the raw range. For a box from -1 to 3 the scale is 4/65534 and the offset 1, so raw
        // 32767 gives 32767 x 4/65534 + 1 = 3 and raw -32767 gives -1.
        const std::uint32_t bits = 0x37800100u;
        std::memcpy(&step, &bits, sizeof step);
        for (int i = 0; i < 3; ++i) positionScale[i] = (maxs[i] - mins[i]) * step;
        positionScale[3] = 1.0f;
    } else {
        // Other position types are scaled by the half extent, which suits raw values from -1 to 1:
        // with a box from -1 to 3 the scale is 2 and the offset 1, so raw 1 gives 3 and raw -1
        // gives -1.
        for (int i = 0; i < 4; ++i) positionScale[i] = (maxs[i] - mins[i]) * 0.5f;
    }
    for (int i = 0; i < 3; ++i) positionOffset[i] = (maxs[i] + mins[i]) * 0.5f;
    positionOffset[3] = 0.0f;
}

// Attach must come first: the owner's part flag goes into the sort key, and without an owner the
// 256 bit stays clear. When m is null or has no material, the pointer is still stored but sort
// key, layer, colour group and kind keep their earlier values.
void MeshDrawTag::SetMaterial(MaterialInstanceNode* m) {
    material = m;
    const Material* data = m ? m->GetMaterial() : nullptr;
    if (!data) return;
    sortKey = std::int32_t(data->GetSerialNumber() | (instance && instance->GetPartFlag() == 0 ? 256u : 0u));
    if (data->GetParameters() && data->GetParameterSize() >= 4) {
        const std::uint8_t* p = data->GetParameters();
        // Byte 255 becomes layer -1, while the colour group below keeps 255 as its own mark for
        // none.
        layer = p[2] == 255 ? -1 : std::int32_t(p[2]);
        colourGroup = p[3];
    }
    const std::uint16_t flags = GetMaterialFlags();
    // The first matching bit wins, so flags 0xC01 give kTranslucent and 0xC00 give kList2,
    // although the bit for kList1 is set in both.
    kind = (flags & 0x1) ? kTranslucent : (flags & 0x800) ? kList2 : (flags & 0x400) ? kList1 : kOpaque;
}

std::uint16_t MeshDrawTag::GetMaterialFlags() const { return MaterialFlagsOf(material); }

std::uint16_t MeshDrawTag::MaterialFlagsOf(const MaterialInstanceNode* instance) {
    const Material* m = instance ? instance->GetMaterial() : nullptr;
    // A block too short for the word counts as no flags, which makes the tag opaque, without wind,
    // direction, alpha test or second draw.
    if (!m || !m->GetParameters() || m->GetParameterSize() < 2) return 0;
    std::uint16_t flags;
    std::memcpy(&flags, m->GetParameters(), sizeof flags);
    return flags;
}

bool MeshDrawTag::IsOutsideFrustum(const ::Varn::Kiva::Engine::Math::Frustum& frustum) const {
    // A tag that is not rigid is reported as inside whatever its box says. For a rigid one the
    // answer is as good as worldBox, which this method reads and does not update.
    if (!rigid) return false;
    const Vector centre((worldBox.min.x + worldBox.max.x) * 0.5f, (worldBox.min.y + worldBox.max.y) * 0.5f,
                        (worldBox.min.z + worldBox.max.z) * 0.5f, 1.0f);
    const Vector half((worldBox.max.x - worldBox.min.x) * 0.5f, (worldBox.max.y - worldBox.min.y) * 0.5f,
                      (worldBox.max.z - worldBox.min.z) * 0.5f, 0.0f);
    return ::Varn::Kiva::Engine::Math::FrustumIntersectsBox(frustum, centre, half) == 0;
}

void MeshDrawTag::ApplyViewConstants() {
    if (const DrawContext* context = GetDrawContext()) SetConstants(kViewInverseTranspose, context->viewInverseTranspose, 3);
}

void MeshDrawTag::ApplyCommonState(bool colourPass) {
    DrawContext* context = GetDrawContext();
    // FinishDraw stores the group this test compares. The test ignores colourPass, so a colour
    // draw after depth-only draws of the same group gets its cull, depth and stencil states only
    // if lastStateGroup was changed in between.
    if (!context || context->lastStateGroup == std::int32_t(stateGroup)) return;
    context->ClearTagStateCache();
    ApplyViewConstants();

    RendererResources* resources = GetRendererResources();
    RenderInterface::Texture* dither = resources ? resources->ditherTexture : nullptr;
    // Recorded after the cache is cleared, so that the entry survives and agrees with the texture
    // bound on the next line.
    context->tagState.textures[kDitherStage] = dither;
    RenderInterface::renderSetTexture(kDitherStage, dither);  // null binds the default texture
    RenderInterface::setSamplerLimits(kDitherStage, 0, 0, 1);
    RenderInterface::setSamplerFilterCached(kDitherStage, 2, 2, 1, 0);  // linear, linear, point
    RenderInterface::setSamplerAddress(kDitherStage, 0, 0, 0, 0);       // wrap

    if (!colourPass) return;
    const DrawTagQueue* queue = GetDrawTagQueue();
    RenderInterface::SetCullMode(1);
    RenderInterface::SetDepthFunc(3);
    RenderInterface::setStencilEnable(false);
    RenderInterface::SetDepthEnable(true);
    RenderInterface::SetColorWriteMask(0xF);
    // Depth writes follow bit 0x200 of the queue's pass word; with no queue they are off.
    RenderInterface::setZWriteEnable(queue && (queue->passWord & 0x200) != 0);
}

// Must run before ApplyTransforms and ApplyWind, which read the link through GetWorldMatrix. A
// mesh with a skin collector gets the identity even when its instance has a link. Both branches
// write matrix and flag, so nothing of the previous tag's link remains.
void MeshDrawTag::ApplySkinSourceAndLink() const {
    DrawContext* context = GetDrawContext();
    if (!context) return;
    const MatrixCollector* collector = instance ? instance->GetSkinMatrices(index) : nullptr;
    context->skinCollector = const_cast<MatrixCollector*>(collector);
    const Matrix44* link = instance ? instance->GetLink() : nullptr;
    if (!collector && link) {
        context->linkMatrix = *link;
        context->linkIsIdentity = 0;
    } else {
        context->linkMatrix = IdentityMatrix();
        context->linkIsIdentity = 1;
    }
}

Matrix44 MeshDrawTag::GetWorldMatrix() const {
    // The skeleton's root carries the drawable's world matrix, so a skinned mesh's palette
    // already puts its vertices in the world: applying the world matrix again would place
    // the body a second time (at twice the offset, turned twice).
    const MatrixCollector* skin = instance ? instance->GetSkinMatrices(index) : nullptr;
    // A collector without a skeleton does not take this exit: such a mesh still gets the
    // drawable's matrix.
    if (skin && skin->GetSkeleton()) return IdentityMatrix();
    const DrawableObject* drawable = instance ? instance->GetDrawable() : nullptr;
    const Matrix44 base = drawable ? drawable->matrix : IdentityMatrix();
    const DrawContext* context = GetDrawContext();
    if (!context || context->linkIsIdentity) return base;
    Matrix44 world;
    base.multiply(world, context->linkMatrix);  // the link applies first
    return world;
}

void MeshDrawTag::ApplyTransforms() const {
    const DrawContext* context = GetDrawContext();
    if (!context) return;
    const Matrix44 world = GetWorldMatrix();
    SetConstants(kWorld, world, 4);
    Matrix44 inverse, inverseTranspose;
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. Its first
    // three rows are enough for directions, so registers 4-6 are written and 7 is not.
    world.inverseAffine(inverse);
    inverse.transpose(inverseTranspose);
    SetConstants(kWorldInverseTranspose, inverseTranspose, 3);
    Matrix44 worldViewProjection, withOffset;
    context->viewProjection.multiply(worldViewProjection, world);
    // The pixel offset is multiplied on last, after the projection, so it shifts the result in
    // clip space and leaves the world and world-view matrices as they are.
    context->pixelOffset.multiply(withOffset, worldViewProjection);
    SetConstants(kWorldViewProjection, withOffset, 4);
    Matrix44 worldView;
    context->view.multiply(worldView, world);
    SetConstants(kWorldView, worldView, 4);
    if (context->skinCollector) static_cast<const MatrixCollector*>(context->skinCollector)->UploadPalette();
}

void MeshDrawTag::ApplyPositionDecoding() const {
    SetConstants(kPositionScale, positionScale, 1);
    SetConstants(kPositionOffset, positionOffset, 1);
}

void MeshDrawTag::ApplyDirectionConstants() const {
    const DrawContext* context = GetDrawContext();
    if (!context) return;
    const DrawableObject* drawable = instance ? instance->GetDrawable() : nullptr;
    Matrix44 muki = IdentityMatrix();
    FindJointMatrix(drawable, "muki", &muki);
    SetConstants(kDirectionJoint, muki, 4);

    const Float4& o = context->directionOrigin;
    float origin[4] = {o[0], o[1], o[2], o[3]};
    // A NaN in any of the four components means that no origin was given. The position then comes
    // from the "trans" joint, or is 0, 0, 0 when that joint is missing. The fourth component is
    // not taken over in either case, since the angle replaces it below.
    if (std::isnan(o[0]) || std::isnan(o[1]) || std::isnan(o[2]) || std::isnan(o[3])) {
        Matrix44 trans;
        const Vector t = FindJointMatrix(drawable, "trans", &trans) ? trans[3] : Vector(0, 0, 0, 1);
        origin[0] = t.x;
        origin[1] = t.y;
        origin[2] = t.z;
    }
    SetConstants(kDirectionVector, context->directionVector.v, 1);
    // The angle moves in sixtieths of a full turn.
    const float n = std::floor((1.0f - context->timePhase) * 60.0f);
    // With timePhase 0.25, n is floor(0.75 x 60) = 45 and the angle 45/60 of a turn, 1.5 pi. Phase
    // 0 gives n = 60, a full turn.
    origin[3] = n / 60.0f * 2.0f * 3.14159265358979f;
    SetConstants(kDirectionOrigin, origin, 1);
}

void MeshDrawTag::ApplyWind() const {
    const DrawContext* context = GetDrawContext();
    const WindParameter* wind = context ? context->currentWind : nullptr;
    // Zeros are uploaded when there is no wind, because otherwise the registers would keep the
    // wind of a mesh drawn earlier.
    float values[16] = {};
    if (wind && wind->GetPowerSetCount() > 0) {
        Matrix44 rows = wind->GetWindMatrix();
        if (!batch) {
            Matrix44 inverse;
            // The inverse world matrix brings the wind rows into the mesh's own space. For a
            // skinned mesh over a skeleton the world matrix is the identity, so the rows stay as
            // they are. The link must already be in the context for this tag.
            GetWorldMatrix().inverseAffine(inverse);
            inverse.multiply(rows, wind->GetWindMatrix());
        }
        // Three rows of the matrix fill the first three registers, and the fourth carries the
        // powers in place of the last row.
        std::memcpy(values, &rows.row[0].x, sizeof(float) * 12);
        const Vector& powers = wind->GetPowers();
        values[12] = powers.x;
        values[13] = powers.y;
        values[14] = powers.z;
        values[15] = powers.w;
    }
    SetConstants(kWind, values, 4);
}

// Records the choice in the context and leaves the device alone; SetShaders binds it later. It has
// to run after the overrides are set and before the material is applied, because clearing
// lastMaterial is what makes the material send its states again.
void MeshDrawTag::ChooseShaders() const {
    DrawContext* context = GetDrawContext();
    if (!context) return;
    const Material* data = material ? material->GetMaterial() : nullptr;
    ListPermutations permutations(data ? data->GetShaderList() : nullptr);
    const ShaderChoice choice = ChooseShadersByLights(*context, &permutations, 0);
    RenderInterface::VertexShader* vertex = choice.vertexShader ? choice.vertexShader->shader : nullptr;
    RenderInterface::PixelShader* pixel = choice.pixelShader ? choice.pixelShader->shader : nullptr;
    // Other shaders than the device's: the material's states go again with them.
    if (vertex != RenderInterface::GetCurrentVertexShader() || pixel != RenderInterface::GetCurrentPixelShader())
        context->tagState.lastMaterial = nullptr;
    context->tagState.vertexShader = choice.vertexShader;
    context->tagState.pixelShader = choice.pixelShader;
}

void MeshDrawTag::SetShaders() {
    const DrawContext* context = GetDrawContext();
    if (!context) return;
    RenderInterface::VertexShader* vertex = context->tagState.vertexShader ? context->tagState.vertexShader->shader : nullptr;
    RenderInterface::PixelShader* pixel = context->tagState.pixelShader ? context->tagState.pixelShader->shader : nullptr;
    if (vertex != RenderInterface::GetCurrentVertexShader()) RenderInterface::renderSetVertexShader(vertex);
    if (pixel != RenderInterface::GetCurrentPixelShader()) RenderInterface::renderSetPixelShader(pixel);
}

void MeshDrawTag::ApplyShadowDepthValue() const {
    DrawContext* context = GetDrawContext();
    if (!context) return;
    // A cascade index outside 0 and 1 falls back to 0. The bias table holds two entries per
    // cascade set: the first pair for part flag 0, the second for a set flag, so cascade 1 with
    // the flag uses entry 3.
    const std::int32_t c = context->cascadeIndex >= 0 && context->cascadeIndex < 2 ? context->cascadeIndex : 0;
    const std::int32_t biasIndex = instance && instance->GetPartFlag() ? c + 2 : c;
    const float d = instance && instance->shadowDepthOffset > 0.0f ? instance->shadowDepthOffset : 0.0f;
    // With slope 2, offset 0.5, bias 3 and range 100 the value is (2 x 0.5 + 3) / 100 = 0.04. A
    // negative offset counts as 0. The range is the divisor and must not be zero.
    context->shadowDepthValue = (context->shadowDepthSlope * d + context->shadowDepthBias[biasIndex]) / context->shadowDepthRange[c];
}

PixelShader* MeshDrawTag::ShadowPixelShader() const {
    const ShadowMapShader* family = GetShadowMapShader();
    if (!family) return nullptr;
    const float alpha = instance ? instance->alpha : 1.0f;
    // Always an odd member: 1 + 2t + 4 x bit 1 + 8 x baked.
    return family->shaders[ShadowMapShader::SelectIndex(IsBaked(), GetMaterialFlags(), alpha)];
}

PixelShader* MeshDrawTag::PrepassPixelShader(float combinedAlpha) const {
    const DepthShader* family = GetDepthShader();
    if (!family) return nullptr;
    return family->shaders[DepthShader::SelectIndex(IsBaked(), GetMaterialFlags(), combinedAlpha, batch != nullptr)];
}

PixelShader* MeshDrawTag::SecondDrawPixelShader() const {
    const DepthShader* family = GetDepthShader();
    if (!family) return nullptr;
    // Entry bit 1 + 2 x baked + 4 x batched of the odd members.
    const std::uint16_t flags = GetMaterialFlags();
    // An alpha-tested, baked mesh without a batch has entry 1 + 2 = 3 and takes member 7. The
    // largest entry, 7, takes member 15.
    const std::int32_t entry = ((flags & kAlphaTestFlag) ? 1 : 0) + (IsBaked() ? 2 : 0) + (batch ? 4 : 0);
    return family->shaders[2 * entry + 1];
}

void MeshDrawTag::ApplyDrawConstants() {
    DrawContext* context = GetDrawContext();
    if (context) {
        // The pointer stays in the context after the draw; FinishDraw does not clear it. The tag
        // must therefore live as long as something may still read it there.
        context->currentTag = this;
        context->modelFlag = instance && instance->GetPartFlag() ? 1 : 0;
        for (int i = 0; i < 4; ++i) context->groupValue.v[i] = colourA[i] * colourB[i];
    }
}

void MeshDrawTag::ApplyDirectionAndWind() const {
    const std::uint16_t flags = GetMaterialFlags();
    if (flags & kDirectionFlag) ApplyDirectionConstants();
    if (flags & kWindFlag) ApplyWind();
}

bool MeshDrawTag::SetStreamHandle(std::uint32_t stream, RenderInterface::VertexBuffer* buffer) {
    if (stream >= kMaxStreams) return false;
    streamHandles_[stream] = buffer;
    // Recomputed over all slots because a null can remove the last override. After that
    // DrawGeometry goes back to the mesh's own buffers without copying the list. The tag does not
    // own the buffers and releases none of them.
    overridden_ = false;
    for (RenderInterface::VertexBuffer* b : streamHandles_) overridden_ = overridden_ || b;
    return true;
}

void MeshDrawTag::DrawGeometry() const {
    // A batch replaces the mesh altogether, stream overrides included.
    if (batch) {
        batch->Draw();
    } else if (mesh && overridden_) {
        // Works on a copy, so the replacement holds for this tag and not for others that share the
        // mesh. A mesh with two buffers and an override for stream 4 gets a list of five, with
        // null in places 2 and 3.
        std::vector<RenderInterface::VertexBuffer*> buffers = mesh->vertexBuffers;
        for (std::uint32_t s = 0; s < kMaxStreams; ++s)
            if (streamHandles_[s]) {
                if (buffers.size() <= s) buffers.resize(s + 1, nullptr);
                buffers[s] = streamHandles_[s];
            }
        mesh->Draw(buffers.data(), std::uint32_t(buffers.size()));
    } else if (mesh) {
        mesh->Draw();
    }
}

void MeshDrawTag::FinishDraw() {
    if (DrawContext* context = GetDrawContext()) {
        // Counts tags rather than draw calls: the second draw is not added, and a mesh that drew
        // nothing for want of an index buffer still counts.
        ++context->drawCount;
        context->lastStateGroup = std::int32_t(stateGroup);
    }
}

namespace {
void ApplyTransformsAndSkin(const MeshDrawTag& tag) {
    // Fills the context fields that the transforms and the skinning switch read. In another order
    // this mesh would be drawn with the previous tag's link or palette.
    tag.ApplySkinSourceAndLink();
    tag.ApplyTransforms();
    const DrawContext* context = GetDrawContext();
    MatrixCollector::SetSkinningSwitch(context && context->skinCollector);
    tag.ApplyPositionDecoding();
}
}  // namespace

void MeshDrawTag::Draw() {
    ApplyCommonState(true);
    ApplyDrawConstants();
    ChooseShaders();
    ApplyTransformsAndSkin(*this);
    const DrawableObject* drawable = instance ? instance->GetDrawable() : nullptr;
    // Hides the kind value of the same name inside this method; here it is the white colour that
    // stands in when there is no drawable.
    static const float kOpaque[4] = {1, 1, 1, 1};
    if (material) material->ApplyColourPass(TagFade(colourA, colourB, drawable ? drawable->colour : kOpaque), batch != nullptr);
    ApplyDirectionAndWind();
    if (instance) instance->ApplyMaterialAnimation();
    SetShaders();
    DrawGeometry();
    const DrawTagQueue* queue = GetDrawTagQueue();
    // 0xFFF until the queue renders a pass; 255 in its depth-sorted pass.
    const std::uint32_t passWord = queue ? queue->passWord : 0xFFF;
    // The low byte of the pass word decides: 0x200 has a low byte of 0 and skips the second draw,
    // while the 0xFFF used without a queue allows it.
    if ((passWord & 0xFF) != 0 && (GetMaterialFlags() & kSecondDrawFlag)) DrawSecondPass();
    FinishDraw();
}

// Sends no transforms, skinning or decoding constants of its own, so it depends on Draw having
// uploaded them for this tag just before.
void MeshDrawTag::DrawSecondPass() {
    DrawContext* context = GetDrawContext();
    if (!context) return;
    context->overrideVertexShader = colourPassShader;
    context->overridePixelShader = SecondDrawPixelShader();
    ChooseShaders();
    RenderInterface::SetAlphaBlendEnable(false);
    RenderInterface::SetAlphaTestEnable(false);
    if (context->secondPassCallback) context->secondPassCallback(false);
    if (material) material->ApplyVertexOnly();
    if (instance) instance->ApplyMaterialAnimation();
    SetShaders();
    DrawGeometry();
    // Cleared at once, since the tags that follow in the colour pass would otherwise take these
    // shaders as well. Overrides that were set before the call are not brought back.
    context->overrideVertexShader = nullptr;
    context->overridePixelShader = nullptr;
    if (context->secondPassCallback) context->secondPassCallback(true);
}

void MeshDrawTag::DrawShadow() {
    ApplyCommonState(false);
    ApplyDrawConstants();
    // Stored in the context before the shaders and material are applied, because it depends on
    // this instance's offset and part flag and so differs between tags.
    ApplyShadowDepthValue();
    if (DrawContext* context = GetDrawContext()) {
        // The draw manager clears the overrides when its shadow pass ends.
        context->overrideVertexShader = shadowPassShader;
        context->overridePixelShader = ShadowPixelShader();
    }
    ChooseShaders();
    ApplyTransformsAndSkin(*this);
    if (material) material->ApplyVertexOnly();
    ApplyDirectionAndWind();
    if (instance) instance->ApplyMaterialAnimation();
    SetShaders();
    DrawGeometry();
    FinishDraw();
}

void MeshDrawTag::DrawPrepass() {
    ApplyCommonState(false);
    ApplyDrawConstants();
    const DrawableObject* drawable = instance ? instance->GetDrawable() : nullptr;
    const float drawableAlpha = drawable ? drawable->colour[3] : 1.0f;
    if (DrawContext* context = GetDrawContext()) {
        context->overrideVertexShader = colourPassShader;
        // The pixel shader depends on the product of the three alphas: 0.5, 0.8 and 1 give 0.4.
        // Both overrides are still set on return, so a colour draw must not follow until they have
        // been cleared.
        context->overridePixelShader = PrepassPixelShader(drawableAlpha * colourB[3] * colourA[3]);
    }
    ChooseShaders();
    ApplyTransformsAndSkin(*this);
    if (material) material->ApplyVertexOnly();
    ApplyDirectionAndWind();
    if (instance) instance->ApplyMaterialAnimation();
    SetShaders();
    DrawGeometry();
    FinishDraw();
}

Vector MeshDrawTag::GetCenter() const {
    // The midpoint of the box with w = 1, so it can be transformed as a point. For a skinned mesh
    // it does not follow the joints, as the box does not.
    return Vector((worldBox.min.x + worldBox.max.x) * 0.5f, (worldBox.min.y + worldBox.max.y) * 0.5f,
                  (worldBox.min.z + worldBox.max.z) * 0.5f, 1.0f);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
