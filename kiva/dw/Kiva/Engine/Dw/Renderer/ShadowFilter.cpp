/*
 * Draws a full-resolution sun-shadow mask in five passes: a half-size depth copy, a resolve of the
 * two cascades, blob boxes, a blur and an upsample. The constructor builds the programs and looks
 * up their constants once. Apply then runs the passes in an order that matters, because later ones
 * read what earlier ones left in the half-size textures. The passes share one set of render
 * states, which DrawBlobShadows changes and puts back. RunScreenShadow is the per-frame entry: it
 * calls Apply or ClearMask, then publishes the mask and a reduced kernel in the draw context.
 */
#include <Kiva/Engine/Dw/Renderer/ShadowFilter.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/PropagateMeshPool.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <plat/gpu/Gpu.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The compiled programs (shaders/ShadowFilter.hlsl, built by vireo-shaders).
namespace ShadowFilterCode {
Alt::IHandle& ShadowCopyVS(); Alt::IHandle& ShadowCopyPS(); Alt::IHandle& ShadowResolveVS();
Alt::IHandle& ShadowResolvePS(); Alt::IHandle& ShadowBlobVS(); Alt::IHandle& ShadowBlobPS();
Alt::IHandle& ShadowBlurVS(); Alt::IHandle& ShadowBlurPS(); Alt::IHandle& ShadowUpsampleVS();
Alt::IHandle& ShadowUpsamplePS();
}  // namespace ShadowFilterCode

namespace {

using namespace FilterPass;

constexpr double kPi = 3.14159265358979323846;
// Centre and side weights of the five-tap blur; with both sides they sum to 1.
constexpr float kBlurG0 = 0.32938075f, kBlurG1 = 0.24077734f, kBlurG2 = 0.09453228f;

// The raw pointers returned by the create calls become the pass's own, to be deleted by Destroy.
// Each release() makes the local owner let go first, or the shader would be deleted at the end of
// this function.
ShadowFilter::Pass MakePass(Alt::IHandle& vertexCode, Alt::IHandle& pixelCode) {
    ShadowFilter::Pass pass;
    RI::OwnedPtr<RI::VertexShader> vertex;
    RI::OwnedPtr<RI::PixelShader> pixel;
    pass.vertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(vertexCode));
    vertex.release();
    pass.pixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(pixelCode));
    pixel.release();
    pass.surfaceSize = Handle(pass.vertexShader, "s_surfaceSize");
    return pass;
}

// Deleting null does nothing, so a pass whose program failed needs no check. The reset leaves null
// pointers and a zero handle behind, so a second call does no harm.
void Destroy(ShadowFilter::Pass& pass) {
    delete pass.vertexShader;
    delete pass.pixelShader;
    pass = ShadowFilter::Pass{};
}

// A null or zero-sized texture counts as one texel, which keeps the reciprocals taken from these
// sizes finite.
float WidthOf(const RI::Texture* t) { return t && t->width ? float(t->width) : 1.0f; }
float HeightOf(const RI::Texture* t) { return t && t->height ? float(t->height) : 1.0f; }

Float4 All(float v) { return Float4{{v, v, v, v}}; }
Float4 Row(const Math::Vector& v) { return Float4{{v.x, v.y, v.z, v.w}}; }

// Binds the pass's programs (the default ones where a program failed) and sets its surface size.
void Use(const ShadowFilter::Pass& pass, const RI::Texture* target) {
    Upload(pass.vertexShader, pass.surfaceSize, Float4{{WidthOf(target), HeightOf(target), 0.0f, 1.0f}});
    if (pass.vertexShader)
        RI::renderSetVertexShader(pass.vertexShader);
    else
        RI::ApplyDefaultVertexShader();
    if (pass.pixelShader)
        RI::renderSetPixelShader(pass.pixelShader);
    else
        RI::ApplyDefaultPixelShader();
}

// The oversized triangle over the whole target; the vertex programs apply the half-pixel shift.
void DrawTriangle() {
    // The corners (-1, 1), (-1, -3) and (3, 1) cover the whole -1..1 square: the long edge runs
    // along x - y = 2 and just touches the corner (1, -1). One triangle leaves no diagonal seam
    // across the target. The stride of 12 is three floats.
    static const float kTriangle[9] = {-1.0f, 1.0f, 0.0f, -1.0f, -3.0f, 0.0f, 3.0f, 1.0f, 0.0f};
    RI::DrawPrimitiveUP(RI::kPrimitiveTriangles, 3, RI::kVertexPosition, 12, kTriangle);
    RI::EndScene();
}

// Point filtering hands the pixel program single texels, so depths on two sides of an edge are not
// averaged before it can compare them.
void BindPoint(std::int32_t stage, RI::Texture* texture) {
    BindSampler(stage, texture, kClamp, kClamp, kWrap, kPoint, kPoint, kPoint);
}

// Row i of a matrix constant (four registers from the handle's).
void UploadRow(const RI::VertexShader* shader, std::uint32_t handle, int i, const Math::Vector& row) {
    // Handles count from 1, and 0 stands for no constant, hence the handle - 1 below. A program
    // that failed or lacks the matrix is skipped without an error.
    if (!shader || handle == 0 || handle > shader->constants.count) return;
    if (::plat::gpu::Device* device = RI::GetDevice()) {
        const float v[4] = {row.x, row.y, row.z, row.w};
        device->SetVertexShaderConstantF(shader->constants.entries[handle - 1].registerIndex + std::uint32_t(i), v, 1);
    }
}

// One step of Newton's method on the float reciprocal, as the device's approximation would get.
float Reciprocal(float x) {
    // The step r(2 - xr) refines r towards 1/x. x must not be 0: r would be infinite, and 0 times
    // infinity turns the result into NaN.
    const float r = 1.0f / x;
    return r * (2.0f - x * r);
}

}  // namespace

ShadowFilter::ShadowFilter() {
    copy = MakePass(ShadowFilterCode::ShadowCopyVS(), ShadowFilterCode::ShadowCopyPS());
    resolve = MakePass(ShadowFilterCode::ShadowResolveVS(), ShadowFilterCode::ShadowResolvePS());
    blob = MakePass(ShadowFilterCode::ShadowBlobVS(), ShadowFilterCode::ShadowBlobPS());
    blur = MakePass(ShadowFilterCode::ShadowBlurVS(), ShadowFilterCode::ShadowBlurPS());
    upsample = MakePass(ShadowFilterCode::ShadowUpsampleVS(), ShadowFilterCode::ShadowUpsamplePS());

    // The lookups need the shaders, so they come after the MakePass calls. Each handle belongs to
    // the one program it was asked from and must be uploaded with that same shader.
    copyScreenReciprocal = Handle(copy.pixelShader, "s_screenReciprocal");
    resolveProjectionReciprocal = Handle(resolve.vertexShader, "s_projectionReciprocal");
    resolveViewBound = Handle(resolve.pixelShader, "s_viewBound");
    resolveScreenReciprocal = Handle(resolve.pixelShader, "s_screenReciprocal");
    // Room for the longest name built here: s_viewShadowMatrixNearColumn3 takes 29 characters and
    // the terminator.
    char name[48];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "s_viewShadowMatrixNearColumn%d", i);
        nearColumns[i] = Handle(resolve.pixelShader, name);
        std::snprintf(name, sizeof name, "s_viewShadowMatrixFarColumn%d", i);
        farColumns[i] = Handle(resolve.pixelShader, name);
    }
    for (int i = 0; i < 2; ++i) {
        std::snprintf(name, sizeof name, "s_shadowRatio%d", i);
        ratioHandles[i] = Handle(resolve.pixelShader, name);
    }
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "s_shadowOffset%d", i);
        offsetHandles[i] = Handle(resolve.pixelShader, name);
    }
    blobWorldProjection = Handle(blob.vertexShader, "s_worldProjectionMatrix");
    blobWorldView = Handle(blob.vertexShader, "s_worldViewMatrix");
    blobProjectionReciprocal = Handle(blob.vertexShader, "s_projectionReciprocal");
    blobScreenReciprocal = Handle(blob.pixelShader, "s_screenReciprocal");
    blobShadeFactor = Handle(blob.pixelShader, "s_shadeFactor");
    blurWeight = Handle(blur.pixelShader, "s_blurWeight");
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "s_blurOffset%d", i);
        blurOffsets[i] = Handle(blur.pixelShader, name);
        std::snprintf(name, sizeof name, "s_blurWeight%d", i);
        blurWeights[i] = Handle(blur.pixelShader, name);
        std::snprintf(name, sizeof name, "s_blurEdge%d", i);
        blurEdges[i] = Handle(blur.pixelShader, name);
        std::snprintf(name, sizeof name, "s_bilateralOffset%d", i);
        bilateralOffsets[i] = Handle(upsample.pixelShader, name);
    }
    // Until the first Apply the reduced kernel is the default spacing's, never 0 / 0.
    kernel = MakeKernel(kDefaultRingSpacing, 0, 0);

    // Blob shadows: three four-float elements in stream 0 (position, texture coordinates 0
    // and 1), the index list filled once, two vertex buffers used in turn.
    const RI::VertexElement elements[4] = {{0, 0, 1, 4, 0, {}}, {0, 16, 1, 4, 8, {}}, {0, 32, 1, 4, 9, {}},
                                           {RI::kElementEnd, 0, 0, 0, 0, {}}};
    // The same ownership pattern as in MakePass: the member keeps the raw pointer for the
    // destructor, and release() stops the local owner from deleting it.
    RI::OwnedPtr<RI::VertexDeclaration> declaration;
    blobDeclaration = RI::CreateVertexDeclaration(declaration, elements);
    declaration.release();
    RI::OwnedPtr<RI::IndexBuffer> indices;
    blobIndices = RI::CreateIndexBuffer(indices, kBlobShadowIndexBytes, RI::kBufferSingle, 0, 0);
    indices.release();
    // Each box takes 36 indices, twelve triangles over its eight vertices. The list never changes,
    // because accepted boxes are packed from vertex 0 and a draw simply uses the first 36 indices
    // per box.
    if (blobIndices) {
        std::uint16_t list[kMaxBlobShadowBoxes * 36];
        MakeBlobShadowIndices(list);
        blobIndices->Write(0, kBlobShadowIndexBytes, list);
    }
    // The loop variable is a reference to the array's pointer, so the assignment fills
    // blobVertices itself.
    for (RI::VertexBuffer*& buffer : blobVertices) {
        RI::OwnedPtr<RI::VertexBuffer> vertices;
        buffer = RI::CreateVertexBuffer(vertices, kBlobShadowStagingBytes, RI::kBufferSingle, 0);
        vertices.release();
    }
    // With no such heap blobStaging stays null, and DrawBlobShadows then queues no boxes and draws
    // none.
    if (Alt::ISpace* heap = Alt::GetResourceSeparateHeap())
        blobStaging = heap->AllocateHandle(kBlobShadowStagingBytes, 128, "Kiva.Dw.Renderer.ShadowFilter");
    cullingVolume = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer")) CullingVolume();
}

ShadowFilter::~ShadowFilter() {
    // The block goes back to the space that it names as its own. The check is needed because the
    // call goes through the handle, whereas the deletes below accept null.
    if (blobStaging) blobStaging->GetSpace()->FreeHandle(blobStaging);
    delete blobVertices[0];
    delete blobVertices[1];
    delete blobIndices;
    delete blobDeclaration;
    Destroy(copy);
    Destroy(resolve);
    Destroy(blob);
    Destroy(blur);
    Destroy(upsample);
    delete cullingVolume;
}

// Places eight taps on a widening spiral and weights each by the ring it stands for times a
// Gaussian falloff. Tap 0 sits at the centre with weight 1 before normalising, so for a spacing of
// 0 or more the sum cannot be 0.
ShadowKernel ShadowFilter::MakeKernel(float ringSpacing, std::uint32_t atlasWidth, std::uint32_t atlasHeight) {
    ShadowKernel k{};
    double w[8];
    double sum = 0.0;
    for (int i = 0; i < 8; ++i) {
        // Quarter turns starting at 45 degrees, with the radius growing by one spacing per tap. At
        // spacing 0.7, tap 5 lies at 495 degrees, the same as 135, and radius 3.5, about (-2.47,
        // 2.47) texels before the division by the atlas size.
        const double theta = (i + 0.5) * kPi / 2.0;
        const float r = float(i) * ringSpacing;
        const float x = atlasWidth ? float(std::cos(theta)) / float(atlasWidth) : 0.0f;
        const float y = atlasHeight ? float(std::sin(theta)) / float(atlasHeight) : 0.0f;
        k.offset[i] = Float4{{x * r, y * r, 0.0f, 0.0f}};
        const double rd = r;
        // Area, without the factor pi, of a ring two texels wide centred on the tap's radius.
        // Below radius 1 there is no hole to subtract, so it is a full disc. At spacing 0.7, tap 1
        // gets 1.7 squared, 2.89, and tap 2 gets 5.76 - 0.16 = 5.6.
        const double ring = std::pow(rd + 1.0, 2.0) - (rd >= 1.0 ? std::pow(rd - 1.0, 2.0) : 0.0);
        // The falloff depends on the tap's number, not on its radius, so changing the spacing
        // alters the weights only through the ring area. At spacing 0.7, tap 2 weighs about 0.824
        // * 5.6 = 4.61.
        w[i] = std::exp(-std::pow(0.22 * i, 2.0)) * ring;
        sum += w[i];
    }
    // Dividing by the sum makes the eight ratios add up to 1. Tap 5 lands in ratio[1].v[1].
    for (int i = 0; i < 8; ++i) k.ratio[i / 4].v[i % 4] = float(w[i] / sum);
    return k;
}

ReducedShadowKernel ShadowFilter::ReduceKernel(const ShadowKernel& kernel) {
    ReducedShadowKernel r{};
    // Taps 1, 3, 5 and 7, counted through the two four-float groups. They alternate between 135
    // and 315 degrees, so the reduced kernel lies along one diagonal.
    const float a = kernel.ratio[0].v[1], b = kernel.ratio[0].v[3], c = kernel.ratio[1].v[1], d = kernel.ratio[1].v[3];
    const double sum = double(a) + double(b) + double(c) + double(d);
    // A kernel store of zeros (no taps) reduces to zero weights rather than 0 / 0.
    const double s = sum > 0.0 ? sum : 1.0;
    r.weights = Float4{{float(a / s), float(b / s), float(c / s), float(d / s)}};
    // The offsets must use the same odd taps as the weights above, or each weight would apply to
    // another tap's position.
    for (int i = 0; i < 4; ++i) r.offset[i] = kernel.offset[2 * i + 1];
    return r;
}

const Math::Matrix44& ShadowFilter::NearAtlasMatrix() {
    // Built on the first call and then shared, since a function's static is initialised once.
    static const Math::Matrix44 m = [] {
        Math::Matrix44 bias;
        bias.setIdentity();
        bias[0].x = 0.5f;
        bias[1].y = -0.5f;
        bias[3] = Math::Vector(0.5f, 0.5f, 0.0f, 1.0f);
        Math::Matrix44 half;
        half.makeScaling(Math::Vector(1.0f, 0.5f, 1.0f, 1.0f));
        Math::Matrix44 out;
        // multiply applies its argument first, so the bias runs before the halving: v = (0.5 -
        // 0.5y) * 0.5. Clip y of 1 gives v 0 and y of -1 gives v 0.5. In the other order v would
        // run from 0.25 to 0.75, across both cascades.
        half.multiply(out, bias);
        return out;
    }();
    return m;
}

const Math::Matrix44& ShadowFilter::FarAtlasMatrix() {
    static const Math::Matrix44 m = [] {
        Math::Matrix44 down;
        Math::Matrix44::makeTranslation(down, Math::Vector(0.0f, 0.5f, 0.0f, 1.0f));
        Math::Matrix44 out;
        // The shift comes after the near mapping and moves it down by half the atlas: clip y of 1
        // gives v 0.5 and y of -1 gives v 1.
        down.multiply(out, NearAtlasMatrix());
        return out;
    }();
    return m;
}

Float4 ShadowFilter::ProjectionReciprocal(const Math::Matrix44& p) {
    // The last term is passed as it is, not inverted. The other three entries must not be 0; an
    // orthographic projection, whose p[2].w is 0, would put NaN in the third component.
    return Float4{{Reciprocal(p[0].x), Reciprocal(p[1].y), Reciprocal(p[2].w), p[3].z}};
}

// Depth D is written first and read by the resolve, the blur and the upsample. B takes the
// resolve, then the blob boxes on top, then serves as source and target of the blur, and is
// finally read by the upsample. Moving a pass means checking who still needs the contents of B and
// D.
void ShadowFilter::Apply(RI::Texture* maskA, RI::Texture* halfB, RI::Texture* halfC, RI::Texture* depthD,
                         RI::Texture* depthE, RI::Texture* atlas, const float bounds[5],
                         const Math::Matrix44& nearMatrix, const Math::Matrix44& farMatrix,
                         const Math::Matrix44& view, const Math::Matrix44& projection, float ringSpacing,
                         std::uint32_t blurCount, float blurEdge, float blobShadeFactor) {
    // A missing atlas gives a size of 0 and so zero offsets, while the ratios stay usable.
    const ShadowKernel k = MakeKernel(ringSpacing, atlas ? atlas->width : 0, atlas ? atlas->height : 0);

    // Set once for the passes below. DrawBlobShadows switches blending, culling and the colour
    // mask, and must restore these values, because the blur and the upsample do not set them
    // again.
    RI::SetAlphaBlendEnable(false);
    RI::SetCullMode(0);
    RI::SetColorWriteMask(0xF);
    RI::setZWriteEnable(false);
    RI::SetAlphaTestEnable(false);
    RI::SetDepthEnable(false);
    RI::setStencilEnable(false);

    // Taken from B but used for the copy into D as well, so D has to be the same size. For a 1920
    // by 1080 mask, B is 960 by 540 and the constant holds 1/960 and 1/540.
    const float bw = WidthOf(halfB), bh = HeightOf(halfB);
    const Float4 screenReciprocal{{1.0f / bw, 1.0f / bh, 0.0f, 0.0f}};
    const Float4 projectionReciprocal = ProjectionReciprocal(projection);

    // Pass 1: one full-resolution depth of each 2x2 block.
    Begin(depthD);
    BindPoint(0, depthE);
    Upload(copy.pixelShader, copyScreenReciprocal, screenReciprocal);
    Use(copy, depthD);
    DrawTriangle();

    // Pass 2: the cascades resolved through the view-to-atlas matrices.
    Math::Matrix44 viewInverse;
    // A view with no inverse falls back to the identity, so the chains below still start from
    // defined values.
    if (!view.inverseGeneral(viewInverse)) viewInverse.setIdentity();
    Math::Matrix44 nearChain, farChain, nearAtlas, farAtlas, nearColumnsOf, farColumnsOf;
    // Read each chain from the right: view space to world, world to the cascade's clip space, and
    // then clip space to the cascade's half of the atlas.
    nearMatrix.multiply(nearChain, viewInverse);
    NearAtlasMatrix().multiply(nearAtlas, nearChain);
    farMatrix.multiply(farChain, viewInverse);
    FarAtlasMatrix().multiply(farAtlas, farChain);
    // After the transpose, row i holds column i of the matrix, so one column goes up as one
    // four-float constant.
    nearAtlas.transpose(nearColumnsOf);
    farAtlas.transpose(farColumnsOf);

    Begin(halfB);
    BindPoint(0, depthD);
    BindSampler(1, atlas, kBorder, kBorder, kBorder, kLinear, kLinear, kPoint);
    // Lookups outside the atlas return 1 in each channel instead of repeating an edge texel, which
    // would stretch an occluder at the border over everything beyond it.
    RI::SetSamplerBorderColor(1, 0xFFFFFFFFu);
    RendererResources* resources = GetRendererResources();
    // Wrap addressing tiles the rotation texture over the target, and point filtering keeps
    // neighbouring rotations from being mixed.
    BindSampler(2, resources ? resources->rotationTexture : nullptr, kWrap, kWrap, kWrap, kPoint, kPoint, kPoint);
    Upload(resolve.vertexShader, resolveProjectionReciprocal, projectionReciprocal);
    // The near end and the far start collapse into their midpoint, one changeover distance. Bounds
    // of 18, 20, 20, 100, 100 upload as (18, 20, 100, 100).
    Upload(resolve.pixelShader, resolveViewBound,
           Float4{{bounds[0], (bounds[1] + bounds[2]) * 0.5f, bounds[3], bounds[4]}});
    Upload(resolve.pixelShader, resolveScreenReciprocal, screenReciprocal);
    for (int i = 0; i < 4; ++i) {
        Upload(resolve.pixelShader, nearColumns[i], Row(nearColumnsOf[i]));
        Upload(resolve.pixelShader, farColumns[i], Row(farColumnsOf[i]));
    }
    for (int i = 0; i < 2; ++i) Upload(resolve.pixelShader, ratioHandles[i], k.ratio[i]);
    for (int i = 0; i < 8; ++i) Upload(resolve.pixelShader, offsetHandles[i], k.offset[i]);
    Use(resolve, halfB);
    DrawTriangle();

    // Pass 3: the blob shadows into B's colour channels.
    if (const DrawContext* context = GetDrawContext(); context && context->blobShadowEnabled)
        DrawBlobShadows(halfB, view, projection, blobShadeFactor);

    // Pass 4: the depth-aware blur, horizontal into C and vertical back into B.
    for (std::uint32_t n = 0; n < blurCount; ++n) {
        // Both directions run for each n, so the result is back in B whatever blurCount is. With a
        // count of 0 the upsample reads the unblurred B.
        for (int vertical = 0; vertical < 2; ++vertical) {
            RI::Texture* source = vertical ? halfC : halfB;
            RI::Texture* target = vertical ? halfB : halfC;
            const float sx = 1.0f / WidthOf(source), sy = 1.0f / HeightOf(source);
            // Distances in source texels. The order, inner pair and then outer pair, has to match
            // the side weights below.
            const float steps[4] = {-1.0f, 1.0f, -2.0f, 2.0f};
            Begin(target);
            BindPoint(0, source);
            BindPoint(1, depthD);
            for (int i = 0; i < 4; ++i) {
                const Float4 offset = vertical ? Float4{{0.0f, steps[i] * sy, 0.0f, 0.0f}}
                                               : Float4{{steps[i] * sx, 0.0f, 0.0f, 0.0f}};
                Upload(blur.pixelShader, blurOffsets[i], offset);
            }
            Upload(blur.pixelShader, blurWeight, All(kBlurG0));
            const float side[4] = {kBlurG1, kBlurG1, kBlurG2, kBlurG2};
            for (int i = 0; i < 4; ++i) {
                Upload(blur.pixelShader, blurWeights[i], All(side[i]));
                // The edge factor shrinks with the tap's own weight: a blurEdge of 100 gives about
                // 24.1 for the inner taps and 9.45 for the outer ones.
                Upload(blur.pixelShader, blurEdges[i], All(blurEdge * side[i]));
            }
            Use(blur, target);
            DrawTriangle();
        }
    }

    // Pass 5: the bilateral upsample into the full-resolution mask.
    Begin(maskA);
    BindPoint(0, halfB);
    BindPoint(1, depthD);
    BindPoint(2, depthE);
    // Half a mask texel, so a tap of 3 is 1.5 mask texels and a tap of -1 is half a texel back.
    // The two lie two mask texels apart, exactly one texel of the half-size B, so the four taps
    // reach a 2x2 block of neighbours there.
    const float tx = 0.5f / WidthOf(maskA), ty = 0.5f / HeightOf(maskA);
    const float taps[4][2] = {{3, 3}, {-1, 3}, {3, -1}, {-1, -1}};
    for (int i = 0; i < 4; ++i)
        Upload(upsample.pixelShader, bilateralOffsets[i], Float4{{taps[i][0] * tx, taps[i][1] * ty, 0.0f, 0.0f}});
    Use(upsample, maskA);
    DrawTriangle();

    // Stored for GetReducedKernel, which has to be called after Apply to match the frame just
    // drawn.
    kernel = k;
}

void ShadowFilter::AddBlobShadowBox(void* staging, const BlobShadowEntry& entry) {
    // Written as a negated comparison so that a NaN radius is rejected too. Entries past the limit
    // are dropped silently.
    if (blobBoxCount >= kMaxBlobShadowBoxes || !(entry.radius > 0.01f) || !staging) return;
    BlobShadowVertex box[8];
    // Built in a local array first, so a box that is culled leaves nothing in the staging block.
    MakeBlobShadowBox(entry, box);
    // Starting from the first vertex avoids made-up extreme values; the loop then widens the
    // bounds over the eight corners.
    Math::Vector mn(box[0].position[0], box[0].position[1], box[0].position[2], 1.0f), mx = mn;
    for (const BlobShadowVertex& v : box) {
        mn = Math::Vector(std::min(mn.x, v.position[0]), std::min(mn.y, v.position[1]), std::min(mn.z, v.position[2]),
                          1.0f);
        mx = Math::Vector(std::max(mx.x, v.position[0]), std::max(mx.y, v.position[1]), std::max(mx.z, v.position[2]),
                          1.0f);
    }
    Math::Aabb bounds;
    bounds.set(mn, mx);
    if (cullingVolume && !cullingVolume->Intersects(bounds)) return;
    // Accepted boxes are packed without gaps, the third one starting at vertex 16. The count moves
    // on only after the copy, so a rejected entry does not use up a slot.
    auto* out = static_cast<BlobShadowVertex*>(staging) + blobBoxCount * 8;
    std::copy(box, box + 8, out);
    ++blobBoxCount;
}

void ShadowFilter::DrawBlobShadows(RI::Texture* halfB, const Math::Matrix44& view, const Math::Matrix44& projection,
                                   float shadeFactor) {
    // Must come before the boxes are queued, since AddBlobShadowBox tests them against this
    // camera.
    if (cullingVolume) cullingVolume->Setup(view, projection);
    const BlobShadowList& list = GetBlobShadowList();
    const std::size_t n = std::min<std::size_t>(list.size(), kMaxBlobShadowBoxes);
    // The two buffers alternate from call to call, so the one filled by the previous call is left
    // untouched by this one.
    RI::VertexBuffer* buffer = blobVertices[blobToggle];
    if (n > 0 && blobStaging) {
        // Compaction may have moved the block since the last pass: ask its address now and
        // keep it pinned while it is written and copied.
        void* staging = blobStaging->Lock();
        for (std::size_t i = 0; i < n; ++i) AddBlobShadowBox(staging, list[i]);
        // If every entry was rejected, the size is the whole block rather than 0 bytes; the draw
        // below is then skipped.
        const std::uint32_t bytes = blobBoxCount ? blobBoxCount * kBlobShadowBoxBytes : kBlobShadowStagingBytes;
        if (buffer) buffer->Write(0, bytes, staging);
        blobStaging->Unlock();
    }
    if (blobBoxCount > 0) {
        Begin(halfB);
        // Alpha stays out of the mask because it holds the sunlight term from the resolve, which
        // the boxes must not overwrite.
        RI::SetColorWriteMask(0x7);
        RI::SetCullMode(2);
        RI::SetBlendFactorColor(0xFFFFFFFFu);
        RI::SetAlphaBlendEnable(true);
        RI::SetBlendOps(1, 0);
        RI::SetBlendFactors(1, 1, 1, 1);

        Upload(blob.vertexShader, blob.surfaceSize, Float4{{WidthOf(halfB), HeightOf(halfB), 0.0f, 1.0f}});
        Upload(blob.vertexShader, blobProjectionReciprocal, ProjectionReciprocal(projection));
        Math::Matrix44 worldProjection;
        // The boxes' vertices are already in world space, so view alone serves as the world-view
        // matrix, and projection after view as the world-projection one.
        projection.multiply(worldProjection, view);
        for (int i = 0; i < 4; ++i) {
            // These matrices go up row by row into consecutive registers, unlike the resolve's,
            // which go up by column.
            UploadRow(blob.vertexShader, blobWorldProjection, i, worldProjection[i]);
            UploadRow(blob.vertexShader, blobWorldView, i, view[i]);
        }
        Upload(blob.pixelShader, blobScreenReciprocal,
               Float4{{1.0f / WidthOf(halfB), 1.0f / HeightOf(halfB), 0.0f, 0.0f}});
        Upload(blob.pixelShader, blobShadeFactor, Float4{{shadeFactor, 0.0f, 0.0f, 0.0f}});
        if (blob.vertexShader)
            RI::renderSetVertexShader(blob.vertexShader);
        else
            RI::ApplyDefaultVertexShader();
        if (blob.pixelShader)
            RI::renderSetPixelShader(blob.pixelShader);
        else
            RI::ApplyDefaultPixelShader();
        RI::renderSetStreamSource(0, buffer, 0, sizeof(BlobShadowVertex));
        // Only stream 0 is used here; clearing the rest keeps buffers bound by earlier draws out
        // of this one.
        for (std::uint32_t stream = 1; stream < ::plat::gpu::kStreamCount; ++stream)
            RI::renderSetStreamSource(stream, nullptr, 0, 0);
        RI::renderSetVertexDeclaration(blobDeclaration);
        RI::renderSetIndices(blobIndices);
        // The 8 * count - 1 is the highest vertex index, not a vertex count. Three boxes use
        // vertices 0 to 23 and 108 indices.
        RI::DrawIndexedPrimitive(RI::kPrimitiveTriangles, 0, 8 * blobBoxCount - 1, 0, 36 * blobBoxCount);
        RI::EndScene();

        // Back to the states Apply set. Left as they were, the blur passes would blend into their
        // targets and never write alpha.
        RI::SetColorWriteMask(0xF);
        RI::SetCullMode(0);
        RI::SetAlphaBlendEnable(false);
    }
    // The toggle flips even when nothing was drawn. The count must return to 0 here, because the
    // next call takes it as its first free slot.
    blobToggle ^= 1u;
    blobBoxCount = 0;
}

void ShadowFilter::ClearMask(RI::Texture* maskA) {
    RI::SetColorTarget(0, maskA ? maskA->levelSurface : nullptr);
    // The other colour targets and the depth target are unbound first, so the clear reaches only
    // the mask. White puts 1 in alpha, which means fully lit.
    for (std::uint32_t i = 1; i < 4; ++i) RI::SetColorTarget(i, nullptr);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    RI::Clear(1, kWhite, 1.0f, 0);
    RI::EndScene();
}

void RunScreenShadow(ShadowFilter& filter, DrawContext& context, bool shadowsOn, RI::Texture* maskA, RI::Texture* halfB,
                     RI::Texture* halfC, RI::Texture* depthD, RI::Texture* depthE) {
    if (shadowsOn) {
        const float d0 = context.screenShadowParams[0], d1 = context.screenShadowParams[1];
        // Clamping the fraction keeps the near start between 0 and d0 for a positive d0. With s
        // 0.9, d0 20 and d1 100 the bounds are 18, 20, 20, 100, 100.
        const float s = std::clamp(context.screenShadowParams[2], 0.0f, 1.0f);
        const float bounds[5] = {float(double(s) * d0), d0, d0, d1, d1};
        filter.Apply(maskA, halfB, halfC, depthD, depthE, context.shadowAtlas, bounds, context.shadowMatrices[0],
                     context.shadowMatrices[1], context.view, context.projection, context.shadowRingSpacing,
                     context.shadowBlurCount, context.shadowBlurEdge, context.blobShadeFactor);
    } else {
        filter.ClearMask(maskA);
    }
    // Read after Apply so that it belongs to this frame. With shadows off it is the kernel of the
    // last Apply, or the constructor's default with zero offsets, so the context still gets
    // weights that add up to 1.
    const ReducedShadowKernel kernel = filter.GetReducedKernel();
    context.shadowRandomizeRatio = kernel.weights;
    for (int i = 0; i < 4; ++i) context.shadowRandomizeOffset[i] = kernel.offset[i];
    context.screenShadowTexture = maskA;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
