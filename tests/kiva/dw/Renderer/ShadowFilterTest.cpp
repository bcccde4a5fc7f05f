// The shadow filter on the stand-in device: its kernel and reduced kernel, the atlas
// matrices, and the passes of Apply with their targets, samplers and constants (journal).
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/BlobShadow.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ShadowFilter.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "../../memory/MovableTestSupport.h"

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = ::plat::gpu::testing;

// Recomputes the kernel in double precision: tap i lies 0.7 i texels out and weighs a Gaussian of
// i times the area of the ring it stands for, divided by the sum of all eight. Tap 1, for example,
// has r = 0.7, a ring of 1.7 x 1.7 = 2.89 and a Gaussian of 0.953, so about 2.75 before the
// division.
TEST(ShadowKernel, DefaultSpacingRingsAndRatios) {
    const R::ShadowKernel k = R::ShadowFilter::MakeKernel(0.7f, 512, 1024);
    double w[8], sum = 0;
    for (int i = 0; i < 8; ++i) {
        const double r = 0.7 * i;
        // The ring of width 2 around r: (r + 1)^2 - (r - 1)^2 = 4r once r reaches 1.
        const double ring = r >= 1 ? 4 * r : (r + 1) * (r + 1);
        w[i] = std::exp(-(0.22 * i) * (0.22 * i)) * ring;
        sum += w[i];
    }
    float ratios = 0;
    for (int i = 0; i < 8; ++i) {
        // The eight ratios are packed into two vectors of four: tap 5 is ratio[1].v[1].
        EXPECT_NEAR(k.ratio[i / 4].v[i % 4], w[i] / sum, 1e-6) << i;
        ratios += k.ratio[i / 4].v[i % 4];
        // Radius 0.7 i texels along the diagonal (i + 0.5) x 90 degrees.
        const double theta = (i + 0.5) * 3.14159265358979 / 2;
        // Offsets are in texture coordinates, so x is divided by the width and y by the height.
        // Tap 1 points to 135 degrees: x = -0.7071 x 0.7 / 512, about -0.00097. Eight taps go
        // round the four diagonals twice.
        EXPECT_NEAR(k.offset[i].v[0], std::cos(theta) / 512 * 0.7 * i, 1e-7) << i;
        EXPECT_NEAR(k.offset[i].v[1], std::sin(theta) / 1024 * 0.7 * i, 1e-7) << i;
        EXPECT_EQ(0.0f, k.offset[i].v[2]);
        // Scaled back to texels, the radius is the same on both axes although the atlas is twice
        // as high as it is wide.
        const double radius = std::hypot(k.offset[i].v[0] * 512, k.offset[i].v[1] * 1024);
        EXPECT_NEAR(radius, 0.7 * i, 1e-4) << i;
    }
    EXPECT_NEAR(1.0f, ratios, 1e-6f);
}

// With spacing 0 each radius is 0 and each ring has the area (0 + 1)^2 = 1, so the ring factor
// drops out and the Gaussian of the tap number remains. The weights still differ from tap to tap
// although all taps hit the same spot.
TEST(ShadowKernel, ZeroSpacingGivesOneSpotWithGaussianWeights) {
    const R::ShadowKernel k = R::ShadowFilter::MakeKernel(0.0f, 256, 512);
    double sum = 0;
    for (int i = 0; i < 8; ++i) sum += std::exp(-(0.22 * i) * (0.22 * i));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(0.0f, k.offset[i].v[0]);
        EXPECT_EQ(0.0f, k.offset[i].v[1]);
        EXPECT_NEAR(k.ratio[i / 4].v[i % 4], std::exp(-(0.22 * i) * (0.22 * i)) / sum, 1e-6) << i;
    }
}

TEST(ShadowKernel, ReducedKernelTakesTheOddTaps) {
    R::ShadowKernel k{};
    k.ratio[0] = R::Float4{{0.1f, 0.2f, 0.3f, 0.4f}};
    k.ratio[1] = R::Float4{{0.5f, 0.6f, 0.7f, 0.8f}};
    for (int i = 0; i < 8; ++i) k.offset[i] = R::Float4{{float(i), -float(i), 0, 0}};
    const R::ReducedShadowKernel r = R::ShadowFilter::ReduceKernel(k);
    // Taps 1, 3, 5 and 7 carry 0.2, 0.4, 0.6 and 0.8. Their sum of 2.0 brings the reduced weights
    // to 0.1, 0.2, 0.3 and 0.4, which add up to 1 again.
    const float sum = 0.2f + 0.4f + 0.6f + 0.8f;
    EXPECT_FLOAT_EQ(0.2f / sum, r.weights.v[0]);
    EXPECT_FLOAT_EQ(0.4f / sum, r.weights.v[1]);
    EXPECT_FLOAT_EQ(0.6f / sum, r.weights.v[2]);
    EXPECT_FLOAT_EQ(0.8f / sum, r.weights.v[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(float(2 * i + 1), r.offset[i].v[0]) << "offsets 1, 3, 5, 7";
    // An all-zero store gives zero weights, not 0 / 0.
    const R::ReducedShadowKernel zero = R::ShadowFilter::ReduceKernel(R::ShadowKernel{});
    for (float v : zero.weights.v) EXPECT_EQ(0.0f, v);
}

// The near matrix maps clip x to u = (x + 1) / 2 and clip y to v = (1 - y) / 4, turning y over
// because v grows downwards. The far matrix adds 0.5 to v. Clip point (1, -1) lands on (1, 0.5) in
// the near half and on (1, 1) in the far half.
TEST(ShadowKernel, AtlasMatricesPutTheNearCascadeOnTopAndTheFarOneBelow) {
    struct Case {
        float x, y;
        float u, vNear;
    } cases[] = {{-1, 1, 0, 0}, {1, -1, 1, 0.5f}, {0, 0, 0.5f, 0.25f}, {1, 1, 1, 0}};
    for (const Case& c : cases) {
        Math::Vector n, f;
        R::ShadowFilter::NearAtlasMatrix().transformVector(n, Math::Vector(c.x, c.y, 0.3f, 1));
        R::ShadowFilter::FarAtlasMatrix().transformVector(f, Math::Vector(c.x, c.y, 0.3f, 1));
        EXPECT_FLOAT_EQ(c.u, n.x);
        EXPECT_FLOAT_EQ(c.vNear, n.y);
        EXPECT_FLOAT_EQ(c.u, f.x);
        EXPECT_FLOAT_EQ(c.vNear + 0.5f, f.y);
        EXPECT_FLOAT_EQ(0.3f, n.z) << "depth passes through";
        EXPECT_FLOAT_EQ(1.0f, n.w);
    }
}

// The first two values undo the projection's x and y scale and the third is the z of the view ray.
// The last is the matrix's own depth offset, passed on and not inverted.
TEST(ShadowKernel, ProjectionReciprocal) {
    Math::Matrix44 p;
    Math::makePerspectiveDepth01(p, 1.0f, 1.5f, 0.5f, 100.0f);
    const R::Float4 r = R::ShadowFilter::ProjectionReciprocal(p);
    EXPECT_FLOAT_EQ(1.0f / p[0].x, r.v[0]);
    EXPECT_FLOAT_EQ(1.0f / p[1].y, r.v[1]);
    EXPECT_FLOAT_EQ(-1.0f, r.v[2]) << "the engine's projections look along -z";
    EXPECT_FLOAT_EQ(p[3].z, r.v[3]);
}

class ShadowFilterPasses : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The blob list is shared by the whole process; entries left by another test would add an
        // indexed draw to Apply.
        R::GetBlobShadowList().clear();
        ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(heap.Get());
        // Allocated before the filter, so that it takes room ahead of the filter's staging block.
        // Freeing it later opens the gap that lets compaction move that block.
        filler = heap->AllocateHandle(4096, 128, "filler");
        a = Target(64, 32, RI::kFormatA8R8G8B8);
        b = Target(32, 16, RI::kFormatA8R8G8B8);
        c = Target(32, 16, RI::kFormatA8R8G8B8);
        d = Target(32, 16, RI::kFormatR32F);
        e = Target(64, 32, RI::kFormatR32F);
        atlas = Target(128, 256, RI::kFormatR32F);
        filter = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) R::ShadowFilter();
        Math::makeLookAtRH(view, Math::Vector(0, 2, 8, 1), Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 0));
        Math::makePerspectiveDepth01(projection, 1.0f, 2.0f, 0.5f, 100.0f);
        // Identity cascade matrices leave the inverse view and the atlas matrix as the sole
        // factors of the resolve's columns.
        nearMatrix.setIdentity();
        farMatrix.setIdentity();
    }
    void TearDown() override {
        // Goes first, while the heap that holds its staging block is still set and the device is
        // still up.
        delete filter;
        // Null when the compaction test has already freed it.
        if (filler) heap->FreeHandle(filler);
        ::Varn::Kiva::Engine::Memory::Alternative::SetResourceSeparateHeap(nullptr);
        R::GetBlobShadowList().clear();
        for (RI::Texture* t : {a, b, c, d, e, atlas}) RI::DestroyTexture(t);
        RI::Finalize();
        probe::reset();
    }
    static RI::Texture* Target(std::uint32_t w, std::uint32_t h, std::uint32_t format) {
        return RI::CreateTexture2D(w, h, 1, RI::kUsageRenderTarget, format);
    }
    void Apply(std::uint32_t blurCount, float ringSpacing = 0.7f) {
        // The first bound is 0.2 of the second: 2 and 10. The five values reach the resolve as the
        // four of viewBound: 2, 10, 25, 25.
        const float bounds[5] = {0.2f * 10, 10, 10, 25, 25};
        filter->Apply(a, b, c, d, e, atlas, bounds, nearMatrix, farMatrix, view, projection, ringSpacing, blurCount,
                      20.0f, 0.5f);
    }
    // Per draw: the colour target, the pixel constants by register and the stage textures.
    struct Draw {
        const void* target = nullptr;
        std::map<std::uint32_t, std::vector<float>> pixel;
        std::map<std::uint32_t, const void*> textures;
        std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> samplers;
    };
    // Replays the journal as a running device state and copies it at each DrawUser. The state is
    // not reset between draws, so a draw also shows constants, textures and samplers set by
    // earlier passes, unless its own pass replaced them. Clears and the indexed blob draw add no
    // element.
    static std::vector<Draw> Draws() {
        std::vector<Draw> draws;
        Draw now;
        for (const probe::Entry& en : probe::journal()) {
            // Index 0 is the colour target that the tests compare; other target slots are ignored.
            if (en.op == probe::Op::SetRenderTarget && en.index == 0) now.target = en.object;
            if (en.op == probe::Op::SetPixelShaderConstant) now.pixel[en.index] = en.floats;
            if (en.op == probe::Op::SetTexture) now.textures[en.index] = en.object;
            if (en.op == probe::Op::SetSamplerState) now.samplers[en.index][en.type] = en.value;
            if (en.op == probe::Op::DrawUser) draws.push_back(now);
        }
        return draws;
    }
    std::uint32_t Register(const RI::PixelShader* shader, std::uint32_t handle) {
        // Handles count from 1, so this needs a handle other than 0: 0 - 1 would wrap round to a
        // huge index.
        return shader->constants.entries[handle - 1].registerIndex;
    }
    memtest::SeparateHeap heap{64 * 1024};
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* filler = nullptr;
    // Apply gets no context as an argument, yet the blob switch set on this member decides whether
    // it stamps blobs. The filter must therefore reach this object by another way, and it has to
    // exist when Apply runs.
    R::DrawContext context;
    RI::Texture *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr, *atlas = nullptr;
    R::ShadowFilter* filter = nullptr;
    Math::Matrix44 view, projection, nearMatrix, farMatrix;
};

// A handle of 0 means that the constant's name was not found in the program. The other tests turn
// handles into registers by subtracting 1, so they depend on what is checked here.
TEST_F(ShadowFilterPasses, EveryProgramAndHandleIsFound) {
    for (const R::ShadowFilter::Pass* p :
         {&filter->copy, &filter->resolve, &filter->blob, &filter->blur, &filter->upsample}) {
        ASSERT_NE(nullptr, p->vertexShader);
        ASSERT_NE(nullptr, p->pixelShader);
        EXPECT_NE(0u, p->surfaceSize);
    }
    EXPECT_NE(0u, filter->copyScreenReciprocal);
    EXPECT_NE(0u, filter->resolveViewBound);
    EXPECT_NE(0u, filter->resolveProjectionReciprocal);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(0u, filter->nearColumns[i]);
        EXPECT_NE(0u, filter->farColumns[i]);
        EXPECT_NE(0u, filter->blurOffsets[i]);
        EXPECT_NE(0u, filter->blurWeights[i]);
        EXPECT_NE(0u, filter->blurEdges[i]);
        EXPECT_NE(0u, filter->bilateralOffsets[i]);
    }
    for (int i = 0; i < 8; ++i) EXPECT_NE(0u, filter->offsetHandles[i]);
    EXPECT_NE(0u, filter->blobWorldProjection);
    EXPECT_NE(0u, filter->blobShadeFactor);
}

TEST_F(ShadowFilterPasses, KernelBeforeTheFirstApplyIsFiniteAndAfterItIsTheLastOnes) {
    R::ReducedShadowKernel before = filter->GetReducedKernel();
    float sum = 0;
    for (float w : before.weights.v) {
        EXPECT_TRUE(std::isfinite(w));
        sum += w;
    }
    // A sum of 1 rules out an all-zero kernel, whose reduced weights would all be 0 although they
    // are finite.
    EXPECT_NEAR(1.0f, sum, 1e-6f);
    Apply(1, 0.0f);
    const R::ReducedShadowKernel after = filter->GetReducedKernel();
    // Apply builds its kernel from the ring spacing and the size of the atlas, 128 x 256, not from
    // the size of the mask.
    const R::ReducedShadowKernel expected = R::ShadowFilter::ReduceKernel(R::ShadowFilter::MakeKernel(0.0f, 128, 256));
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(expected.weights.v[i], after.weights.v[i]);
    // ClearMask keeps the stored kernel.
    filter->ClearMask(a);
    EXPECT_FLOAT_EQ(expected.weights.v[0], filter->GetReducedKernel().weights.v[0]);
}

// The chain is copy e to d, resolve d and the atlas into b, blur b to c and c back to b, then
// upsample into a. Each blur is a pair of draws that ends in b, so the upsample reads b for any
// blur count, including 0, and no pass samples the texture it draws into.
TEST_F(ShadowFilterPasses, PassesDrawIntoTheirTargetsWithTheirInputs) {
    for (std::uint32_t blurs : {0u, 1u, 2u}) {
        probe::clearJournal();
        Apply(blurs);
        const std::vector<Draw> draws = Draws();
        // Copy, resolve and upsample make 3, plus 2 for each blur: 3, 5 and 7 draws.
        ASSERT_EQ(3u + 2u * blurs, draws.size()) << blurs;
        EXPECT_EQ(d->level0, draws[0].target);
        EXPECT_EQ(e->texture, draws[0].textures.at(0));
        EXPECT_EQ(b->level0, draws[1].target);
        EXPECT_EQ(d->texture, draws[1].textures.at(0));
        EXPECT_EQ(atlas->texture, draws[1].textures.at(1));
        for (std::uint32_t n = 0; n < blurs; ++n) {
            EXPECT_EQ(c->level0, draws[2 + 2 * n].target);
            EXPECT_EQ(b->texture, draws[2 + 2 * n].textures.at(0));
            EXPECT_EQ(b->level0, draws[3 + 2 * n].target);
            EXPECT_EQ(c->texture, draws[3 + 2 * n].textures.at(0));
            EXPECT_EQ(d->texture, draws[3 + 2 * n].textures.at(1));
        }
        const Draw& last = draws.back();
        EXPECT_EQ(a->level0, last.target);
        EXPECT_EQ(b->texture, last.textures.at(0));
        EXPECT_EQ(d->texture, last.textures.at(1));
        EXPECT_EQ(e->texture, last.textures.at(2));
    }
}

TEST_F(ShadowFilterPasses, ResolveConstantsAndAtlasSampler) {
    probe::clearJournal();
    Apply(1);
    const std::vector<Draw> draws = Draws();
    // With one blur the draws are 0 copy, 1 resolve, 2 horizontal blur, 3 vertical blur and 4
    // upsample; the indices below rely on this order.
    ASSERT_EQ(5u, draws.size());
    const Draw& resolve = draws[1];
    const RI::PixelShader* ps = filter->resolve.pixelShader;
    EXPECT_EQ((std::vector<float>{2.0f, 10.0f, 25.0f, 25.0f}),
              resolve.pixel.at(Register(ps, filter->resolveViewBound)));
    // The reciprocal size is that of b, the 32 x 16 target of the resolve, and not of the 64 x 32
    // mask.
    EXPECT_EQ((std::vector<float>{1.0f / 32, 1.0f / 16, 0, 0}),
              resolve.pixel.at(Register(ps, filter->resolveScreenReciprocal)));
    // With identity cascade matrices the near columns are those of V^-1 x near atlas matrix.
    Math::Matrix44 vi, chain, columns;
    ASSERT_TRUE(view.inverseGeneral(vi));
    R::ShadowFilter::NearAtlasMatrix().multiply(chain, vi);
    // Transposed because each uploaded vector is one column of the matrix: the program gets one
    // atlas coordinate from one dot product with the view point.
    chain.transpose(columns);
    for (int i = 0; i < 4; ++i) {
        const std::vector<float>& got = resolve.pixel.at(Register(ps, filter->nearColumns[i]));
        EXPECT_NEAR(columns[i].x, got[0], 1e-5f);
        EXPECT_NEAR(columns[i].y, got[1], 1e-5f);
        EXPECT_NEAR(columns[i].z, got[2], 1e-5f);
        EXPECT_NEAR(columns[i].w, got[3], 1e-5f);
    }
    // The atlas: border addressing with an all-ones border, linear filtering.
    const std::map<std::uint32_t, std::uint32_t>& s1 = resolve.samplers.at(1);
    EXPECT_EQ(4u, s1.at(1)) << "D3DTADDRESS_BORDER on U";
    EXPECT_EQ(4u, s1.at(2));
    // A fetch outside the atlas yields 1, the far end of the depth range, so a receiver nearer
    // than that counts as lit.
    EXPECT_EQ(0xFFFFFFFFu, s1.at(4)) << "D3DSAMP_BORDERCOLOR";
    EXPECT_EQ(2u, s1.at(5)) << "linear magnification";
    // The blur's edge weights follow m.
    const Draw& blur = draws[2];
    const RI::PixelShader* bp = filter->blur.pixelShader;
    // An edge weight is m times the tap's Gaussian weight: 20 x 0.24077734, about 4.816.
    EXPECT_FLOAT_EQ(20.0f * 0.24077734f, blur.pixel.at(Register(bp, filter->blurEdges[0]))[0]);
    EXPECT_FLOAT_EQ(0.32938075f, blur.pixel.at(Register(bp, filter->blurWeight))[3]);
    // The taps step by -1, 1, -2 and 2 texels. Entry 2 of the horizontal draw is -2 / 32 in x, and
    // entry 3 of the vertical draw is 2 / 16 in y.
    EXPECT_FLOAT_EQ(-2.0f / 32, blur.pixel.at(Register(bp, filter->blurOffsets[2]))[0]);
    EXPECT_FLOAT_EQ(2.0f / 16, draws[3].pixel.at(Register(bp, filter->blurOffsets[3]))[1]);
    // The upsample's offsets in half texels of A.
    const RI::PixelShader* up = filter->upsample.pixelShader;
    // Exact comparison works because the divisors are powers of two: 1.5 / 64 and 1.5 / 32 have no
    // rounding.
    EXPECT_EQ((std::vector<float>{3 * 0.5f / 64, 3 * 0.5f / 32, 0, 0}),
              draws[4].pixel.at(Register(up, filter->bilateralOffsets[0])));
    EXPECT_EQ((std::vector<float>{-0.5f / 64, -0.5f / 32, 0, 0}),
              draws[4].pixel.at(Register(up, filter->bilateralOffsets[3])));
}

TEST_F(ShadowFilterPasses, RenderStatesForTheWholeApply) {
    probe::clearJournal();
    Apply(1);
    // The last write wins, so this holds the states at the end of Apply. The blob list is empty
    // here, so no blob draw changes them on the way.
    std::map<std::uint32_t, std::uint32_t> states;
    for (const probe::Entry& en : probe::journal())
        if (en.op == probe::Op::SetRenderState) states[en.index] = en.value;
    // D3DRS_ ZENABLE 7, ZWRITEENABLE 14, ALPHATESTENABLE 15, CULLMODE 22, ALPHABLENDENABLE 27,
    // STENCILENABLE 52, COLORWRITEENABLE 168.
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {{7, 0}, {14, 0}, {15, 0}, {22, 1}, {27, 0},
                                                                {52, 0}, {168, 0xF}};
    for (const auto& [state, value] : expected) {
        // Tested before the lookup, because operator[] would insert a 0 for a state that was never
        // set, and 0 is the expected value of most rows.
        ASSERT_TRUE(states.count(state)) << state;
        EXPECT_EQ(value, states[state]) << state;
    }
}

// White with alpha 1 is what the resolve gives for a lit pixel, so a cleared mask means no shadow
// anywhere.
TEST_F(ShadowFilterPasses, ClearMaskWhitensTheMaskOnly) {
    probe::clearJournal();
    filter->ClearMask(a);
    int clears = 0;
    const void* target = nullptr;
    for (const probe::Entry& en : probe::journal()) {
        if (en.op == probe::Op::SetRenderTarget && en.index == 0) target = en.object;
        if (en.op == probe::Op::Clear) {
            ++clears;
            EXPECT_EQ(a->level0, target);
            // The flags hold the colour bit alone; depth would add 2 and stencil 4.
            EXPECT_EQ(1u, en.type) << "colour only";
            EXPECT_EQ(1.0f, en.color.r);
            EXPECT_EQ(1.0f, en.color.a);
        }
    }
    EXPECT_EQ(1, clears);
}

TEST_F(ShadowFilterPasses, TheFrameStepLeavesTheMaskAndReducedKernelInTheContext) {
    // The third value scales the first bound. Limited to 1 it gives 12 x 1 = 12, as checked below;
    // taken as 2 it would give 24, past the near cascade's end at 12.
    context.screenShadowParams = R::Float4{{12, 30, 2.0f, 0.99f}};  // s above 1 acts as 1
    context.shadowAtlas = atlas;
    context.shadowRingSpacing = 1.5f;
    context.SetView(view);
    context.SetProjection(projection);
    probe::clearJournal();
    R::RunScreenShadow(*filter, context, true, a, b, c, d, e);
    const std::vector<Draw> draws = Draws();
    ASSERT_EQ(5u, draws.size()) << "one blur by default";
    EXPECT_EQ((std::vector<float>{12, 12, 30, 30}),
              draws[1].pixel.at(Register(filter->resolve.pixelShader, filter->resolveViewBound)));
    const R::ReducedShadowKernel k = R::ShadowFilter::ReduceKernel(R::ShadowFilter::MakeKernel(1.5f, 128, 256));
    for (int i = 0; i < 4; ++i) {
        // Equality can be exact: both sides come from the same functions with the same spacing and
        // atlas size.
        EXPECT_EQ(k.weights.v[i], context.shadowRandomizeRatio.v[i]);
        EXPECT_EQ(k.offset[i].v[0], context.shadowRandomizeOffset[i].v[0]);
    }
    EXPECT_EQ(a, context.screenShadowTexture);

    // Shadows off: the mask is cleared, the kernel of the last Apply stays.
    context.screenShadowTexture = nullptr;
    probe::clearJournal();
    R::RunScreenShadow(*filter, context, false, a, b, c, d, e);
    // The clear is not a DrawUser entry, so an empty list means that no filter pass ran.
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(a, context.screenShadowTexture);
    EXPECT_EQ(k.weights.v[1], context.shadowRandomizeRatio.v[1]);
}

// ---- Blob shadows ----

R::BlobShadowEntry Blob(Math::Vector centre, Math::Vector axis, float halfLength, float radius) {
    R::BlobShadowEntry e;
    e.centre = centre;
    e.axis = axis;
    e.halfLength = halfLength;
    e.radius = radius;
    return e;
}

// The axis has length 2 and comes out as the unit vector (0, 1, 0). The half-size is halfLength +
// 3r = 0.5 + 0.3 = 0.8 along the axis and 3r = 0.3 across it. Corner 0 adds all three half-edges
// to the centre and corner 7 subtracts them.
TEST(BlobShadowBox, CornersFollowTheCapsuleFrame) {
    R::BlobShadowVertex box[8];
    R::MakeBlobShadowBox(Blob(Math::Vector(1, 2, 3, 1), Math::Vector(0, 2, 0, 0), 0.5f, 0.1f), box);
    // A = (0, 1, 0), U = (1, 0, 0), V = A x U = (0, 0, -1); a = 0.8 A, u = 0.3 U, v = 0.3 V.
    EXPECT_FLOAT_EQ(1.3f, box[0].position[0]);
    EXPECT_FLOAT_EQ(2.8f, box[0].position[1]);
    // V points to -z, so adding v lowers z from 3 to 2.7.
    EXPECT_FLOAT_EQ(2.7f, box[0].position[2]);
    EXPECT_FLOAT_EQ(0.7f, box[7].position[0]);
    EXPECT_FLOAT_EQ(1.2f, box[7].position[1]);
    EXPECT_FLOAT_EQ(3.3f, box[7].position[2]);
    EXPECT_FLOAT_EQ(3.3f, box[1].position[2]) << "bit 0 flips v";
    // All eight corners carry the same capsule values, so interpolation across a face leaves them
    // constant for each pixel.
    for (const R::BlobShadowVertex& v : box) {
        EXPECT_EQ((std::vector<float>{1, 2, 3, 0.1f}), std::vector<float>(v.centreRadius, v.centreRadius + 4));
        EXPECT_EQ((std::vector<float>{0, 1, 0, 0.5f}), std::vector<float>(v.axisHalfLength, v.axisHalfLength + 4));
    }
}

TEST(BlobShadowBox, EveryAxisGivesAFiniteBoxHoldingTheCapsule) {
    const float r = 0.2f, halfLength = 0.7f;
    // The sideways vectors come from cross products, which vanish when the axis is parallel to the
    // helper vector. Axes on or close to the coordinate directions, with both signs and several
    // lengths, cover those cases.
    const Math::Vector axes[] = {Math::Vector(1, 0, 0, 0),     Math::Vector(-1, 0, 0, 0), Math::Vector(-3, 0, 0, 0),
                                 Math::Vector(0.95f, 0.1f, 0, 0), Math::Vector(0, 0, -1, 0), Math::Vector(0, -1, 0, 0),
                                 Math::Vector(0.3f, 0.4f, 0.5f, 0)};
    // The half-edges are 0.7 + 0.6 = 1.3, 0.6 and 0.6, which gives sqrt(2.41), about 1.552.
    const float diagonal = std::sqrt((halfLength + 3 * r) * (halfLength + 3 * r) + 2 * (3 * r) * (3 * r));
    for (const Math::Vector& axis : axes) {
        R::BlobShadowVertex box[8];
        R::MakeBlobShadowBox(Blob(Math::Vector(5, 0, -2, 1), axis, halfLength, r), box);
        for (int k = 0; k < 8; ++k) {
            const float dx = box[k].position[0] - 5, dy = box[k].position[1], dz = box[k].position[2] + 2;
            ASSERT_TRUE(std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz)) << axis.x << " corner " << k;
            // All eight corners are equally far from the centre only if the three half-edges are
            // at right angles; a skewed frame would make some diagonals longer than others.
            EXPECT_NEAR(diagonal, std::sqrt(dx * dx + dy * dy + dz * dz), 1e-4f) << axis.x << " corner " << k;
        }
        // Opposite corners differ by 2 (a + u + v): the box has its full width.
        const float w = std::hypot(box[0].position[0] - box[7].position[0], box[0].position[1] - box[7].position[1],
                                   box[0].position[2] - box[7].position[2]);
        EXPECT_NEAR(2 * diagonal, w, 1e-4f) << axis.x;
    }
}

TEST(BlobShadowBox, AZeroAxisGivesABoxAroundTheSphere) {
    R::BlobShadowVertex box[8];
    R::MakeBlobShadowBox(Blob(Math::Vector(1, 1, 1, 1), Math::Vector(0, 0, 0, 0), 0.4f, 0.5f), box);
    for (const R::BlobShadowVertex& v : box) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::isfinite(v.position[i]));
            EXPECT_FLOAT_EQ(1.5f, std::fabs(v.position[i] - 1.0f)) << "half-size 3r";
            EXPECT_EQ(0.0f, v.axisHalfLength[i]) << "the zero axis stays";
        }
    }
}

TEST(BlobShadowBox, IndexListOfTwelveTrianglesPerBox) {
    std::vector<std::uint16_t> list(R::kMaxBlobShadowBoxes * 36);
    R::MakeBlobShadowIndices(list.data());
    // The first two triangles share the edge 1-2 and make up the face of corners 0 to 3; the third
    // starts the next face.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 1, 3, 2, 0, 2, 4}), std::vector<std::uint16_t>(list.begin(), list.begin() + 9));
    // Box n uses the corners 8n to 8n + 7, so the last of the 32 boxes starts at 248 and the list
    // ends on 252.
    EXPECT_EQ(8u * 31 + 4, list.back());
    // 32 boxes x 36 indices x 2 bytes.
    EXPECT_EQ(2304u, list.size() * sizeof(std::uint16_t));
}

// Adds the blob switch to the filter fixture. Blobs show up as DrawIndexed entries, which Draws()
// does not count, so this class reads the journal in its own way.
class BlobShadowPass : public ShadowFilterPasses {
protected:
    void SetUp() override {
        ShadowFilterPasses::SetUp();
        context.blobShadowEnabled = 1;
    }
    // The indexed draws of the last journal: (vertex buffer bound at stream 0, triangles).
    std::vector<std::pair<const void*, std::uint32_t>> BlobDraws() {
        std::vector<std::pair<const void*, std::uint32_t>> draws;
        const void* stream0 = nullptr;
        for (const probe::Entry& en : probe::journal()) {
            // Remembered until the next bind, because the draw entry does not name its vertex
            // buffer.
            if (en.op == probe::Op::SetStreamSource && en.index == 0) stream0 = en.object;
            if (en.op == probe::Op::DrawIndexed) draws.push_back({stream0, en.value});
        }
        return draws;
    }
    const std::uint8_t* BufferBytes(int i) { return filter->blobVertices[i]->Current()->Data(); }
};

TEST_F(BlobShadowPass, UpToThirtyTwoBoxesOfLargeEnoughRadius) {
    // One entry more than fits, all equal: duplicates are not merged, and the 33rd is dropped
    // without any error.
    for (int i = 0; i < 33; ++i) R::GetBlobShadowList().push_back(Blob(Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 0), 0.5f, 0.3f));
    probe::clearJournal();
    Apply(1);
    auto draws = BlobDraws();
    ASSERT_EQ(1u, draws.size());
    // A box has 12 triangles, so 32 boxes make 384.
    EXPECT_EQ(32u * 12, draws[0].second);
    // A count left standing would make the next pass start behind these boxes, with no room for
    // its own.
    EXPECT_EQ(0u, filter->blobBoxCount) << "reset after the pass";

    R::GetBlobShadowList().assign(3, Blob(Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 0), 0.5f, 0.01f));
    probe::clearJournal();
    Apply(1);
    // With no box to stamp, the pass issues no indexed draw at all, not one of zero triangles.
    EXPECT_TRUE(BlobDraws().empty()) << "a radius of 0.01 gives no box";
    // Without the switch nothing is stamped.
    R::GetBlobShadowList().assign(1, Blob(Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 0), 0.5f, 0.3f));
    context.blobShadowEnabled = 0;
    probe::clearJournal();
    Apply(1);
    EXPECT_TRUE(BlobDraws().empty());
}

// The boxes reach 3r = 0.9 from their centres in z. The first spans 19.1 to 20.9, wholly behind
// the camera; the second spans 7.3 to 9.1 and so reaches past the near plane.
TEST_F(BlobShadowPass, BoxesWhollyBehindTheCameraAreCulled) {
    // The camera sits at z 8 looking towards -z with its near plane 0.5 in front.
    R::GetBlobShadowList() = {Blob(Math::Vector(0, 2, 20, 1), Math::Vector(0, 1, 0, 0), 0.5f, 0.3f),
                              Blob(Math::Vector(0, 2, 8.2f, 1), Math::Vector(0, 1, 0, 0), 0.5f, 0.3f)};
    probe::clearJournal();
    Apply(1);
    auto draws = BlobDraws();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(12u, draws[0].second) << "only the box partly in front is drawn";
    R::BlobShadowVertex expected[8];
    R::MakeBlobShadowBox(R::GetBlobShadowList()[1], expected);
    // The surviving box is the list's second entry, yet it sits at the start of the buffer: culled
    // boxes leave no gap.
    const auto* got = reinterpret_cast<const R::BlobShadowVertex*>(BufferBytes(0));
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[k].position[i], got[k].position[i]) << k << i;
}

TEST_F(BlobShadowPass, BuffersAlternateAndTheStatesAreRestored) {
    R::GetBlobShadowList() = {Blob(Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 0), 0.5f, 0.3f)};
    std::vector<const void*> bound;
    for (int pass = 0; pass < 3; ++pass) {
        // Cleared for each pass, so the state checks after the loop see the third pass alone.
        probe::clearJournal();
        Apply(0);
        auto draws = BlobDraws();
        ASSERT_EQ(1u, draws.size());
        bound.push_back(draws[0].first);
    }
    // Two buffers take turns, 0, 1, 0, so a pass does not write into the buffer that the pass
    // before it drew from.
    EXPECT_NE(bound[0], bound[1]);
    EXPECT_EQ(bound[0], bound[2]);
    EXPECT_EQ(filter->blobVertices[0]->Current(), bound[0]);

    // The blob draw's states, and what follows it.
    std::map<std::uint32_t, std::uint32_t> states;
    bool drawn = false;
    std::map<std::uint32_t, std::uint32_t> after;
    for (const probe::Entry& en : probe::journal()) {
        if (en.op == probe::Op::DrawIndexed) drawn = true;
        // Splits the writes at the blob draw: states ends up with the values in force for it,
        // after with the last values set behind it.
        if (en.op == probe::Op::SetRenderState) (drawn ? after : states)[en.index] = en.value;
    }
    // COLORWRITEENABLE 168, CULLMODE 22 (3 counter-clockwise), ALPHABLENDENABLE 27, BLENDOP 171
    // (4 min), BLENDOPALPHA 209 (1 add), SRCBLEND 19 and DESTBLEND 20 (2 one), BLENDFACTOR 193.
    EXPECT_EQ(7u, states[168]);
    EXPECT_EQ(3u, states[22]);
    EXPECT_EQ(1u, states[27]);
    // With the minimum the darker value stays where blobs overlap, and the order of the boxes does
    // not matter. The blend factors play no part in a minimum.
    EXPECT_EQ(4u, states[171]);
    EXPECT_EQ(1u, states[209]);
    EXPECT_EQ(2u, states[19]);
    EXPECT_EQ(2u, states[20]);
    EXPECT_EQ(0xFFFFFFFFu, states[193]);
    // Colour mask, culling and blending are back at the values that the rest of Apply needs;
    // otherwise the upsample would write no alpha and blend into the mask.
    EXPECT_EQ(0xFu, after[168]);
    EXPECT_EQ(1u, after[22]);
    EXPECT_EQ(0u, after[27]);
}

// The staging block lives in a movable heap, so its address holds only until the next compaction.
// The filter has to ask the handle again on each pass; a pointer kept from the first one would
// write into memory that now belongs to another block.
TEST_F(BlobShadowPass, APassAfterCompactionWritesTheMovedStagingBlock) {
    R::GetBlobShadowList() = {Blob(Math::Vector(0, 0, 0, 1), Math::Vector(0, 1, 0, 0), 0.5f, 0.3f)};
    Apply(0);
    void* before = filter->blobStaging->GetAddress();
    heap->FreeHandle(filler);
    // TearDown frees the filler if the pointer is set, so it must be null after this.
    filler = nullptr;
    heap->CompactLow();
    void* after = filter->blobStaging->GetAddress();
    ASSERT_NE(before, after) << "compaction moved the block";
    // Whatever lives where the block was must stay untouched.
    auto* guard = heap->AllocateHandle(8192, 128, "guard");
    ASSERT_NE(nullptr, guard);
    std::memset(guard->GetAddress(), 0xAB, 8192);
    // Differs from the first blob in centre, axis and size, so bytes left over from the first pass
    // cannot pass for the new box.
    R::GetBlobShadowList() = {Blob(Math::Vector(0.5f, 0, 0, 1), Math::Vector(1, 0, 0, 0), 0.2f, 0.25f)};
    probe::clearJournal();
    Apply(0);
    R::BlobShadowVertex expected[8];
    R::MakeBlobShadowBox(R::GetBlobShadowList()[0], expected);
    EXPECT_EQ(0, std::memcmp(expected, filter->blobStaging->GetAddress(), sizeof expected));
    // The first Apply used buffer 0, so this pass writes buffer 1.
    EXPECT_EQ(0, std::memcmp(expected, BufferBytes(1), sizeof expected)) << "the second buffer this time";
    const auto* g = static_cast<const std::uint8_t*>(guard->GetAddress());
    // One stray write would break the 0xAB pattern; the loop stops at the first changed byte and
    // reports where it is.
    for (int i = 0; i < 8192; ++i) ASSERT_EQ(0xAB, g[i]) << i;
    // Freed here because TearDown knows nothing of this block.
    heap->FreeHandle(guard);
}

}  // namespace
