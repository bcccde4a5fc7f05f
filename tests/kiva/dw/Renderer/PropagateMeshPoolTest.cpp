// The propagate-mesh pool over a movable test heap and the stand-in device: its budget, the
// alternating sets, the culling projection, the upload of only the bytes written, the
// registrants' order, drawing (journal) and the flag that switches it all off.
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/PropagateMeshPool.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../../memory/MovableTestSupport.h"

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = ::plat::gpu::testing;
using Pool = R::PropagateMeshPool;

// Writes `pieces` pieces of (indices, vertex-1, vertex-2) bytes, each filled with its number,
// stopping at the first refusal like the renderer's generators.
class Generator : public R::PropagateMeshGenerator {
public:
    // Sizes in bytes, one for each of the three blocks of a set.
    struct Piece {
        std::uint32_t index, vertex1, vertex2;
    };
    // The write positions are taken before Reserve because a granted request moves the counts on;
    // taken afterwards they would point past the piece. With 6 index bytes already used, the
    // second piece is written at offset 6.
    void Generate(Pool& pool) override {
        ++runs;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const Pool::WritePositions at = pool.GetWritePositions();
            const Piece& p = pieces[i];
            if (!pool.Reserve(p.index, p.vertex1, p.vertex2)) break;
            // The fill starts at 1, never 0, so written bytes stand out from the zeros the tests
            // expect in the untouched part of a device buffer.
            std::memset(at.indices, int(i + 1), p.index);
            std::memset(at.vertices1, int(i + 1), p.vertex1);
            std::memset(at.vertices2, int(i + 1), p.vertex2);
            ++written;
        }
    }
    // Returning false leaves out untouched and means that this generator has no box to cull by.
    bool GetBounds(Math::Aabb& out) const override {
        if (!bounded) return false;
        out = box;
        return true;
    }
    std::vector<Piece> pieces;
    int runs = 0, written = 0;
    bool bounded = false;
    Math::Aabb box{};
};

class PropagateMeshPoolTest : public ::testing::Test {
protected:
    // The order matters: the separate heap must be in place before the pool is built, since the
    // pool's constructor takes its blocks from there, and the device must already exist. Tests
    // change context_ afterwards and expect the pool to follow, so the context has to outlive it.
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        Alt::SetResourceSeparateHeap(heap_.Get());
        context_.propagationEnabled = 1;
        context_.propagationDistance = 50.0f;
        context_.view.setIdentity();
        // The angle is 60 degrees in radians, with near plane 0.1 and far plane 1000.
        Math::makePerspectiveDepth01(context_.projection, 1.0471976f, 16.0f / 9.0f, 0.1f, 1000.0f);
        pool_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) Pool(context_);
    }
    void TearDown() override {
        // The pool goes first, while the heap that holds its blocks is still set and the device is
        // still up.
        delete pool_;
        Alt::SetResourceSeparateHeap(nullptr);
        RI::Finalize();
        probe::reset();
    }
    // Counts the indexed draws in the journal. The optional output takes the value of the last one
    // and is left alone when there is none, so it is only telling when the count is 1.
    static std::uint32_t DrawsOf(std::uint32_t* primitives = nullptr) {
        std::uint32_t n = 0;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::DrawIndexed) {
                ++n;
                if (primitives) *primitives = e.value;
            }
        return n;
    }

    // One MiB. Each set needs 12288 + 49152 + 245760 = 307200 bytes, so two sets take 614400 and
    // fit with room over.
    memtest::SeparateHeap heap_{1024 * 1024, 0, 64, 64};
    R::DrawContext context_;
    Pool* pool_ = nullptr;
};

TEST_F(PropagateMeshPoolTest, SetsComeFromTheSeparateHeapAndThePoolIsPublished) {
    EXPECT_EQ(R::GetPropagateMeshPool(), pool_);
    const std::uint32_t sizes[3] = {12288, 49152, 245760};
    for (int set = 0; set < 2; ++set)
        for (int block = 0; block < 3; ++block) {
            Alt::IHandle* h = pool_->GetMemory(set, block);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->GetSize(), sizes[block]);
            EXPECT_EQ(h->GetSpace(), heap_.Get());
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h->GetAddress()) % 128, 0u);
            EXPECT_STREQ(h->GetLabel(), "Kiva.Dw.Renderer.PropagateMesh");
        }
    EXPECT_GE(pool_->Scratch().capacity(), 1024u);
    // Deleting the pool in the middle of the test lets the unpublishing and the return of its
    // blocks be checked before TearDown.
    delete pool_;
    pool_ = nullptr;
    EXPECT_EQ(R::GetPropagateMeshPool(), nullptr);
    // Every block went back: the whole heap can be had again.
    Alt::IHandle* whole = heap_->AllocateHandle(700000, 16, "all");
    EXPECT_NE(whole, nullptr);
    heap_->FreeHandle(whole);
    // Puts the fixture back as SetUp left it; TearDown deletes this pool.
    pool_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Test")) Pool(context_);
}

TEST_F(PropagateMeshPoolTest, ReserveGrantsWholeRequestsWithinTheRoomLeft) {
    struct Step {
        std::uint32_t a, b, c;
        bool granted;
        std::uint32_t index, vertex1, vertex2;  // counts after
    };
    // Each inner list starts from zero counts. The first two find the exact limits of a block:
    // 12288 index bytes and 245760 bytes of the second vertex block are granted, one step more is
    // not. The third shows that a request is all or nothing: its 100 index bytes would fit, but
    // 49153 vertex bytes do not, so no count moves. In the fourth, 16 + 0xFFFFFFFF would wrap to
    // 15.
    const std::vector<std::vector<Step>> runs = {
        {{12288, 0, 0, true, 12288, 0, 0}, {2, 0, 0, false, 12288, 0, 0}},
        {{0, 0, 245761, false, 0, 0, 0}, {0, 0, 245760, true, 0, 0, 245760}},
        {{100, 49153, 0, false, 0, 0, 0}, {100, 49152, 0, true, 100, 49152, 0}},
        // A request near 2^32 must not wrap the sum and be granted.
        {{16, 0, 0, true, 16, 0, 0}, {0xFFFFFFFFu, 0, 0, false, 16, 0, 0}, {0, 0xFFFFFFF0u, 0, false, 16, 0, 0}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE(r);
        context_.propagationEnabled = 0;
        // Even with the flag clear, a new frame resets the counts, which is what separates the
        // runs.
        pool_->BeginFrame();  // an empty frame
        for (const Step& s : runs[r]) {
            EXPECT_EQ(pool_->Reserve(s.a, s.b, s.c), s.granted);
            EXPECT_EQ(pool_->GetIndexBytesUsed(), s.index);
            EXPECT_EQ(pool_->GetVertex1BytesUsed(), s.vertex1);
            EXPECT_EQ(pool_->GetVertex2BytesUsed(), s.vertex2);
        }
    }
    // Write positions follow the counts in the current set's blocks.
    const Pool::WritePositions w = pool_->GetWritePositions();
    const int set = pool_->GetCurrentSet();
    EXPECT_EQ(w.indexBytesUsed, 16u);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(w.indices),
              static_cast<std::uint8_t*>(pool_->GetMemory(set, 0)->GetAddress()) + 16);
    EXPECT_EQ(w.vertices2, static_cast<std::uint8_t*>(pool_->GetMemory(set, 2)->GetAddress()));
}

TEST_F(PropagateMeshPoolTest, FramesAlternateAndUploadOnlyTheBytesWritten) {
    Generator g;
    // The third piece asks for 12288 index bytes when 12 are used. The fourth would fit, but the
    // generator stops at the refusal, so the frame totals are 12, 64 and 128 bytes.
    g.pieces = {{6, 32, 64}, {6, 32, 64}, {12288, 0, 0}, {6, 32, 64}};  // the third is refused
    // Constructing a registrant also lists it with the current pool; no Register call is needed.
    R::PropagateMeshRegistrant registrant(&g);
    ASSERT_EQ(pool_->Registrants().size(), 1u);
    // BeginFrame switches sets before it runs the generators, so the first frame already writes
    // set 1.
    const std::int32_t expectedSets[3] = {1, 0, 1};
    std::uint32_t locks[2][3] = {};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        pool_->BeginFrame();
        EXPECT_EQ(pool_->GetCurrentSet(), expectedSets[frame]);
        EXPECT_EQ(g.runs, frame + 1);
        EXPECT_EQ(pool_->GetIndexBytesUsed(), 12u);
        EXPECT_EQ(pool_->GetVertex1BytesUsed(), 64u);
        EXPECT_EQ(pool_->GetVertex2BytesUsed(), 128u);
        g.written = 0;
        ++locks[expectedSets[frame]][0];
    }
    // Both device copies of the current set's buffers hold the written bytes and nothing more.
    RI::VertexBuffer *first = nullptr, *second = nullptr;
    // The last frame wrote set 1, so these are the buffers filled by the first and third frames.
    pool_->GetCurrentVertexBuffers(first, second);
    ASSERT_TRUE(first && second);
    for (const RI::VertexBuffer* vb : {first, second}) {
        const std::uint32_t used = vb == first ? 64 : 128;
        for (const ::plat::gpu::Buffer* copy : vb->buffers) {
            ASSERT_NE(copy, nullptr);
            // Byte 0 comes from the first piece and the last used byte from the second. The byte
            // after it must still be 0, which shows that the upload stopped at the used count and
            // not at the end of the block.
            EXPECT_EQ(copy->Data()[0], 1);
            EXPECT_EQ(copy->Data()[used - 1], 2);
            EXPECT_EQ(copy->Data()[used], 0);
            EXPECT_EQ(copy->GetLockCount(), std::uint32_t(locks[1][0]));  // once per frame of this set
        }
    }
    RI::IndexBuffer* indices = pool_->GetIndexBuffer(1);
    EXPECT_NE(indices->buffers[0], indices->buffers[1]);
    for (const ::plat::gpu::Buffer* copy : indices->buffers) EXPECT_EQ(copy->Data()[11], 2);
    // The other set was written in the middle frame only.
    for (const ::plat::gpu::Buffer* copy : pool_->GetIndexBuffer(0)->buffers) EXPECT_EQ(copy->GetLockCount(), 1u);
}

TEST_F(PropagateMeshPoolTest, WithTheFlagClearNothingRunsUploadsOrDraws) {
    Generator g;
    g.pieces = {{6, 32, 64}};
    R::PropagateMeshRegistrant registrant(&g);
    // This first frame runs with the flag set, which is where the single generator run counted
    // below comes from. It writes set 1.
    pool_->BeginFrame();
    context_.propagationEnabled = 0;
    // Leaves bytes reserved, so that the zero count checked after the next BeginFrame proves a
    // reset.
    pool_->Reserve(6, 0, 0);
    const std::int32_t set = pool_->GetCurrentSet();
    pool_->BeginFrame();
    EXPECT_NE(pool_->GetCurrentSet(), set);
    EXPECT_EQ(pool_->GetIndexBytesUsed(), 0u);
    EXPECT_EQ(g.runs, 1);
    // The set now current is 0, which the earlier frame did not touch, so a single lock would mean
    // that this frame uploaded.
    for (const ::plat::gpu::Buffer* copy : pool_->GetIndexBuffer(pool_->GetCurrentSet())->buffers)
        EXPECT_EQ(copy->GetLockCount(), 0u);
    probe::clearJournal();
    RI::BeginScene();
    // The registrant gets a range that could be drawn, so that the clear flag, and not an empty
    // range, is what stops Draw.
    registrant.indexCount = 3;
    registrant.endVertex = 3;
    pool_->Draw();
    pool_->DrawIndexed(0, 3, 0, 3);
    RI::EndScene();
    EXPECT_EQ(DrawsOf(), 0u);
    // The index buffer must not even be bound, for Draw or for DrawIndexed.
    for (const probe::Entry& e : probe::journal()) EXPECT_NE(e.op, probe::Op::SetIndices);
}

TEST_F(PropagateMeshPoolTest, TheCullingProjectionComesFromTheCameraAndTheDistance) {
    // P11 1.732 and P00 0.974: a vertical field of view of 60 degrees and aspect 1.778.
    Math::Matrix44 p;
    // Set by hand in the row-vector layout: the -1 in p[2][3] makes w equal to -z, for a camera
    // looking along -z.
    p[0][0] = 0.974f;
    p[1][1] = 1.732f;
    p[2][2] = -1000.0f / 999.9f;           // depth 0..1, near 0.1, far 1000
    p[3][2] = -0.1f * 1000.0f / 999.9f;
    p[2][3] = -1.0f;
    context_.projection = p;
    pool_->BeginFrame();
    const Math::Matrix44& culling = pool_->GetCullingProjection();
    // Half of 60 degrees has tangent 0.577, so the element must be 1.732 again; dividing it by
    // [0][0] gives back the aspect, 1.778.
    EXPECT_NEAR(culling[1][1], 1.0f / std::tan(1.0472f / 2), 1e-3f);
    EXPECT_NEAR(culling[1][1] / culling[0][0], 1.778f, 1e-3f);
    // Near 0.1 from the matrix, far at the distance 50.
    for (const float depth : {0.1f, 50.0f}) {
        Math::Vector clip;
        culling.transformPoint(clip, Math::Vector(0, 0, -depth, 1));
        EXPECT_NEAR(clip.z / clip.w, depth < 1 ? 0.0f : 1.0f, 1e-3f);
    }
    // With the near plane at 0.1, a distance of 0.105 would leave a sliver 0.005 deep, and the far
    // plane is expected at 0.115. A distance of 0.05 lies in front of the near plane, so the two
    // change places and near stays below far.
    const struct {
        float distance, nearZ, farZ;
    } ranges[] = {{0.105f, 0.1f, 0.115f}, {50.0f, 0.1f, 50.0f}, {0.05f, 0.05f, 0.1f}};
    for (const auto& r : ranges) {
        float n = 0, f = 0;
        Pool::CullingRange(0.1f, r.distance, n, f);
        EXPECT_NEAR(n, r.nearZ, 1e-6f) << r.distance;
        EXPECT_NEAR(f, r.farZ, 1e-6f) << r.distance;
    }
}

TEST_F(PropagateMeshPoolTest, UnregisterTakesTheFirstOccurrence) {
    Generator ga, gb;
    R::PropagateMeshRegistrant a(&ga), b(&gb);
    // The same registrant may be listed twice. Unregister drops one entry, the earliest, leaving
    // b, a; dropping the last would leave a, b.
    pool_->Register(&a);  // a, b, a
    pool_->Unregister(&a);
    EXPECT_EQ(pool_->Registrants(), (std::vector<R::PropagateMeshRegistrant*>{&b, &a}));
    R::PropagateMeshRegistrant stranger(&ga);
    // The stranger was listed by its own constructor, so this first call removes it and only the
    // second finds nothing.
    pool_->Unregister(&stranger);
    pool_->Unregister(&stranger);  // not listed: nothing
    EXPECT_EQ(pool_->Registrants(), (std::vector<R::PropagateMeshRegistrant*>{&b, &a}));
}

TEST_F(PropagateMeshPoolTest, DrawRunsTheVisibleRegistrantsInsideTheFrustum) {
    // Of the four only shown may draw: hidden is switched off, away lies outside the frustum, and
    // empty is given no index range.
    Generator shown, hidden, away, empty;
    hidden.visible = 0;
    away.bounded = true;  // behind the camera, which looks along -z
    away.box.set(Math::Vector(-1, -1, 5, 1), Math::Vector(1, 1, 6, 1));
    shown.bounded = true;
    shown.box.set(Math::Vector(-1, -1, -6, 1), Math::Vector(1, 1, -5, 1));
    R::PropagateMeshRegistrant rs(&shown), rh(&hidden), ra(&away), re(&empty);
    for (R::PropagateMeshRegistrant* r : {&rs, &rh, &ra}) {
        r->startIndex = 0;
        r->indexCount = 30;
        r->endVertex = 20;
    }
    // The frame is begun before the journal is cleared, so its uploads stay out of the entries
    // examined below.
    pool_->BeginFrame();
    probe::clearJournal();
    RI::BeginScene();
    pool_->Draw();
    RI::EndScene();
    std::uint32_t primitives = 0;
    EXPECT_EQ(DrawsOf(&primitives), 1u);
    // 30 indices make 10 triangles.
    EXPECT_EQ(primitives, 10u);

    // DrawIndexed (0, 30, 0, 20): ten triangles from the current index buffer.
    probe::clearJournal();
    RI::BeginScene();
    // This call takes its range from the arguments, with no registrant or box involved.
    pool_->DrawIndexed(0, 30, 0, 20);
    RI::EndScene();
    // Starts false, so a draw without any SetIndices entry fails; with several entries the last
    // one decides.
    bool indices = false;
    for (const probe::Entry& e : probe::journal())
        if (e.op == probe::Op::SetIndices)
            indices = e.object == pool_->GetIndexBuffer(pool_->GetCurrentSet())->Current();
    EXPECT_TRUE(indices);
    EXPECT_EQ(DrawsOf(&primitives), 1u);
    EXPECT_EQ(primitives, 10u);
}

}  // namespace
