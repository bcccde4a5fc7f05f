// The effect model resource assembled by hand on the stand-in device: node matrices and the
// root through an instance transform, bounds accumulation, the centroid, draws of single and
// multi primitive buffers with their material tests, the animation frame and textures.
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Animation/VfxAnimationResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Instance/VfxModelInstanceResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VertexBuffer/VfxVertexBuffer.h>

#include <cmath>

#include "VfxModelFixture.h"

namespace {

using namespace vfxtest;
using VMath::Aabb;
using VMath::Matrix44;
using VMath::Vector;
using VRM::VfxMaterialResource;
using VRM::VfxModelResource;

// The smallest pair that makes a material drawable: position passed through, plain white out.
// Neither reads a constant or a texture, so the tests depend on the model's state alone.
constexpr const char* kVertex = "float4 main(float4 p : POSITION) : POSITION { return p; }\n";
constexpr const char* kPixel = "float4 main() : COLOR { return float4(1, 1, 1, 1); }\n";

// Keeps each frame number passed to Update(), so a test can see both whether the model called it
// and with what.
class RecordingAnimation : public VRM::VfxAnimationResource {
public:
    std::uint32_t GetTrackCount() const override { return 3; }
    TrackTarget* GetTrackTarget(std::uint32_t t) override { return t < 3 ? &targets[t] : nullptr; }
    bool Update(std::int32_t frame) override {
        frames.push_back(frame);
        return false;
    }
    // The first number picks the kind of object (0 a node, 2 a single buffer, 3 a multi buffer)
    // and the second its index. The address starts null and is filled in when the model resolves
    // its targets; index 7 is past the two single buffers on purpose.
    TrackTarget targets[3] = {{0, 1, nullptr}, {3, 0, nullptr}, {2, 7, nullptr}};
    std::vector<std::int32_t> frames;
};

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}
// The offset ends up in row 3 of the matrix, which is where the tests read it back.
Matrix44 Translation(float x, float y, float z) {
    Matrix44 m;
    Matrix44::makeTranslation(m, Vector(x, y, z, 1));
    return m;
}

// Compiles the shaders once per test but leaves the model empty, so each test calls Build() itself
// and chooses the number of multi buffers.
class VfxModelResourceTest : public VfxModelDevice {
protected:
    void SetUp() override {
        VfxModelDevice::SetUp();
        vs_ = Compile(kVertex, false);
        ps_ = Compile(kPixel, true);
    }
    // Build() leaves the scene open, so it is closed here first. The model is destroyed before the
    // base class takes away the parameter table and the device.
    void TearDown() override {
        if (Core()->IsInScene()) Core()->EndScene();
        model_.Destroy();
        VfxModelDevice::TearDown();
    }
    // Two nodes (1 a child of 0), a single buffer on each, two float3 vertex buffers of three
    // vertices, two index buffers drawn with materials 0 and 1; multi buffers when asked.
    void Build(std::uint32_t multis = 0) {
        // Has to come before the getters below, which hand out records from this block. The third
        // number counts vertex buffers: with one multi buffer it is 3, where 0 and 1 serve the
        // single buffers and 2 the multi buffer.
        VfxModelResource::BlockLayout layout{1, 2, 2 + multis, 2, 2, 1, 1, multis, 0};
        ASSERT_TRUE(model_.AllocateBlock(layout));
        const VRM::VfxVertexElement e{0, 3, 0, 0};
        ASSERT_TRUE(model_.GetDeclaration(0)->Create(1, &e));
        ASSERT_TRUE(model_.CreateMaterials(2));
        for (std::uint32_t m = 0; m < 2; ++m) {
            VfxMaterialResource* material = model_.GetMaterial(m);
            ASSERT_TRUE(material->BuildParameterList(nullptr, 0));
            ASSERT_TRUE(material->CreateShader(nullptr, vs_.data(), std::uint32_t(vs_.size()), ps_.data(),
                                               std::uint32_t(ps_.size()), false));
        }
        // The material pointer table is filled by the builder; here by hand.
        ASSERT_TRUE(model_.CreateSinglePrimitiveBuffers(2));
        ASSERT_TRUE(model_.CreateMultPrimitiveBuffers(multis));
        for (std::uint32_t i = 0; i < 2; ++i) {
            VRM::VfxSinglePrimitiveBuffer* s = model_.GetSinglePrimitiveBuffer(i);
            s->declaration = model_.GetDeclaration(0);
            s->ownIndex = std::uint16_t(i);
            s->vertexBufferIndex = std::int32_t(i);
            // Three floats of 4 bytes. Three such vertices make 36 bytes, exactly one row of
            // vertices_.
            s->stride = 12;
            s->vertexCount = 3;
            s->quantisationBox = model_.GetQuantisationBoxAddress();
            VRM::VfxVertexBuffer* vb = model_.GetVertexBuffer(i);
            // The owner is set before Create(), and the link runs both ways: the single buffer
            // finds this vertex buffer by index, the vertex buffer knows its owner by pointer.
            vb->owner = s;
            ASSERT_TRUE(vb->Create(3, 12, vertices_[i], nullptr, VRM::kBufferUsage, 0));
            VRM::VfxIndexBuffer* ib = model_.GetIndexBuffer(i);
            ASSERT_TRUE(ib->Create(3, 1, indices_, nullptr, VRM::kBufferUsage, 1));
            // An index into the material pointer table. Giving each index buffer its own material
            // lets the tests switch off or pick out the draw of one node.
            ib->materialIndex = std::uint8_t(i);
            VRM::VfxModelNode* node = model_.GetNode(i);
            node->attachment = s;
            node->attachmentIndex = std::int16_t(i);
            node->visible = 1;
            s->bounds.set(Vector(-1, -1, -1, 1), Vector(1, 1, 1, 1));
        }
        for (std::uint32_t k = 0; k < multis; ++k) {
            VRM::VfxMultPrimitiveBuffer* m = model_.GetMultPrimitiveBuffer(k);
            m->SetSubBufferCount(1);
            // Each multi buffer gets one slot of the shared sprite lists, as it has one
            // sub-buffer. The slot holds a vertex buffer index, 2 + k, because the first two
            // belong to the single buffers.
            m->list = model_.GetSpriteLists() + k;
            m->list[0] = std::int32_t(2 + k);
            m->declaration = model_.GetDeclaration(0);
            m->stride = 12;
            m->ownIndex = 0;
            VRM::VfxVertexBuffer* vb = model_.GetVertexBuffer(2 + k);
            vb->owner = m;
            ASSERT_TRUE(vb->Create(4, 12, sprite_, nullptr, VRM::kBufferUsage, 0));
        }
        // The tree is stored in both directions and both are needed: world matrices are taken
        // through parent, while the bounding box walks the child lists.
        model_.GetChildLists()[0] = 1;
        model_.GetNode(0)->children = model_.GetChildLists();
        model_.GetNode(0)->childCount = 1;
        model_.GetNode(1)->parent = 0;
        pointers_[0] = model_.GetMaterial(0);
        pointers_[1] = model_.GetMaterial(1);
        SetPointers();
        // A test may call Build() again after Destroy(), and then the scene is already open.
        if (!Core()->IsInScene()) Core()->BeginScene();
        probe::clearJournal();
    }
    void SetPointers();
    // Counts since the last clearJournal(), so a test clears the journal before each step it wants
    // to count.
    std::size_t Draws() { return Entries(probe::Op::DrawIndexed).size(); }
    // Points at the value inside the parameter table, so a write through it is what the next draw
    // reads.
    static float* ControlColor() {
        return Mat::GetMaterialParameterTable()->GetValue(Mat::GetCachedParameterSlots().controlColor);
    }

    VfxModelResource model_{17};
    std::vector<std::uint8_t> vs_, ps_;
    VfxMaterialResource* pointers_[2] = {};
    // Unequal on purpose, so that the sums of all six vertices differ by axis: 5 in x, 7 in y and
    // 9 in z.
    float vertices_[2][9] = {{0, 0, 0, 2, 0, 0, 0, 4, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 7}};
    float sprite_[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::uint16_t indices_[3] = {0, 1, 2};
};

// The pointer table is separate from the materials themselves and the create calls in Build() do
// not fill it, so this must run after CreateMaterials().
void VfxModelResourceTest::SetPointers() {
    model_.GetMaterialPointerTable()[0] = pointers_[0];
    model_.GetMaterialPointerTable()[1] = pointers_[1];
}

TEST_F(VfxModelResourceTest, NodeWorldMatricesFollowParentsAndIndicesPastTheNodesAnswerIdentity) {
    Build();
    ASSERT_EQ(model_.GetMaterialPointer(1), model_.GetMaterial(1));
    model_.GetNode(0)->local = Translation(1, 0, 0);
    model_.GetNode(1)->local = Translation(0, 2, 0);
    // Node 1 collects root, parent and own translation: (0, 0, 3) + (1, 0, 0) + (0, 2, 0) = (1, 2,
    // 3).
    model_.UpdateNodeMatrices(Translation(0, 0, 3));
    EXPECT_EQ(model_.GetNodeWorldMatrix(1)[3].x, 1.0f);
    EXPECT_EQ(model_.GetNodeWorldMatrix(1)[3].y, 2.0f);
    EXPECT_EQ(model_.GetNodeWorldMatrix(1)[3].z, 3.0f);
    // A negative index is not treated like one past the end: x is 1, from the nodes' matrices,
    // where the identity would give 0.
    EXPECT_EQ(model_.GetNodeWorldMatrix(-1)[3].x, 1.0f);
    const Matrix44& past = model_.GetNodeWorldMatrix(2);
    EXPECT_EQ(past[3].x, 0.0f);
    EXPECT_EQ(past[0].x, 1.0f);
    EXPECT_EQ(model_.GetNode(2), nullptr);
    // A node without a parent keeps its previous world.
    model_.GetNode(1)->parent = -1;
    model_.UpdateNodeMatrices(Translation(0, 0, 9));
    // Still 3 from the first update, although the root moved to 9; node 0 takes the new root.
    EXPECT_EQ(model_.GetNodeWorldMatrix(1)[3].z, 3.0f);
    EXPECT_EQ(model_.GetNodeWorldMatrix(0)[3].z, 9.0f);
}

TEST_F(VfxModelResourceTest, BoundsTransformTheAccumulatedBoxWithEachNode) {
    Build();
    Aabb b0, b1;
    b0.set(Vector(0, 0, 0, 1), Vector(1, 1, 1, 1));
    b1.set(Vector(-2, 0, 0, 1), Vector(0, 1, 1, 1));
    model_.GetSinglePrimitiveBuffer(0)->bounds = b0;
    model_.GetSinglePrimitiveBuffer(1)->bounds = b1;
    Matrix44 rotate;
    rotate.makeRotationZ(float(M_PI) / 2);
    model_.GetNode(0)->local = Translation(10, 0, 0);
    model_.GetNode(1)->local = rotate;
    const Matrix44 root = Translation(0, 5, 0);
    model_.ComputeBoundingBox(root);
    Matrix44 m0, m1;
    root.multiply(m0, model_.GetNode(0)->local);
    m0.multiply(m1, model_.GetNode(1)->local);
    // The expected box is built step by step. Node 0's box moves by (10, 5, 0) to (10, 5, 0)-(11,
    // 6, 1) and is merged with node 1's untransformed box into (-2, 0, 0)-(11, 6, 1). That whole
    // box is then transformed by node 1's matrix, so node 0's part passes through both.
    Aabb t0, merged, expected;
    b0.transform(t0, m0);
    t0.merge(merged, b1);
    merged.transform(expected, m1);
    const Aabb* got = model_.GetBoundingBoxAddress();
    EXPECT_NEAR(got->min.x, expected.min.x, 1e-4);
    EXPECT_NEAR(got->max.x, expected.max.x, 1e-4);
    EXPECT_NEAR(got->min.y, expected.min.y, 1e-4);
    EXPECT_NEAR(got->max.y, expected.max.y, 1e-4);
    // A child list that names its own node stops at the depth bound instead of recursing forever.
    model_.GetChildLists()[0] = 0;
    model_.ComputeBoundingBox(root);
    // Getting here is the whole check; the box that results from the loop is not looked at.
    SUCCEED();
}

TEST_F(VfxModelResourceTest, InstanceTransformRecomputesOnlyWhenItChanges) {
    Build();
    VRM::VfxModelInstanceNode record{};
    record.matrix = Identity();
    record.matrix[0].x = 2;
    record.pivot = Vector(0, 0, 1, 1);
    record.pivotFlag = 1;
    // Node 0's box scaled by the root, merged with node 1's and scaled again.
    model_.SetInstanceTransform(&record);
    // 1 * 2 = 2 for node 0, merged with node 1's 1 stays 2, and 2 * 2 = 4 for the second scaling.
    EXPECT_FLOAT_EQ(model_.GetBoundingBoxAddress()->max.x, 4.0f);
    // Changed behind the model's back. Giving the same record again must leave the box at 4; a
    // fresh computation would give 50 * 2 * 2 = 200.
    model_.GetSinglePrimitiveBuffer(0)->bounds.max.x = 50;
    model_.SetInstanceTransform(&record);
    EXPECT_FLOAT_EQ(model_.GetBoundingBoxAddress()->max.x, 4.0f);
    // Root: record x (input without translation) x pivot translation, then the input's translation.
    Matrix44 root;
    model_.RootMatrix(root, Translation(3, 0, 0));
    EXPECT_EQ(root[0].x, 2.0f);
    // 3 and not 6: the input's translation is added after the record's scale and so is not
    // doubled. The 1 in z comes from the pivot.
    EXPECT_EQ(root[3].x, 3.0f);
    EXPECT_EQ(root[3].z, 1.0f);
    model_.SetInstanceTransform(nullptr);
    // Going from a record to none counts as a change, so the box is computed again, now unscaled
    // and with the 50 set above.
    EXPECT_FLOAT_EQ(model_.GetBoundingBoxAddress()->max.x, 50.0f);
}

TEST_F(VfxModelResourceTest, DrawsApplyTheMaterialAndSkipHiddenOrFilteredOnes) {
    Build();
    model_.DrawNodes();
    ASSERT_EQ(Draws(), 2u);
    const probe::Entry draw = Entries(probe::Op::DrawIndexed)[0];
    EXPECT_EQ(draw.value, 1u);  // one triangle
    // controlColor with w = 0 hides blended materials; blend mode 8 still draws.
    ControlColor()[3] = 0.0f;
    model_.GetMaterial(0)->blendMode = 0;
    // The two materials differ only in blend mode here, so the single remaining draw is that of
    // material 1.
    model_.GetMaterial(1)->blendMode = VfxMaterialResource::kBlendOff;
    probe::clearJournal();
    model_.DrawNodes();
    EXPECT_EQ(Draws(), 1u);
    ControlColor()[3] = 1.0f;
    // A filter, a disabled material, a hidden node.
    probe::clearJournal();
    model_.DrawNodesForMaterial(1);
    EXPECT_EQ(Draws(), 1u);
    // One of the two draws goes with each change: node 1's because its material is disabled, node
    // 0's because the node is hidden. The enabled flag is the only bit cleared.
    model_.GetMaterial(1)->flags &= ~std::uint32_t(VfxMaterialResource::kEnabled);
    model_.GetNode(0)->visible = 0;
    probe::clearJournal();
    model_.DrawNodes();
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(VfxModelResourceTest, MultiBuffersDrawTheCurrentSubBufferUnculled) {
    Build(1);
    VRM::VfxMultPrimitiveBuffer* m = model_.GetMultPrimitiveBuffer(0);
    // Set to a value other than 0 so that the check below can tell that Draw() wrote it. The write
    // goes into the material itself and stays there for whoever draws with it next.
    model_.GetMaterial(0)->cullMode = 2;
    m->Draw(model_, nullptr, Identity());
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(model_.GetMaterial(0)->cullMode, 0);
    // Buffer 2 is what slot 0 of the sprite list names, so the draw went through the list.
    EXPECT_EQ(VRM::RenderStateCache::GetInstance().Current().vertexBuffer, model_.GetVertexBuffer(2)->device);
    // Any index outside the sub-buffers means nothing is drawn. The journal is cleared once, so
    // the final count of 0 covers both -1 and 1.
    m->SetCurrentSubBuffer(-1);
    probe::clearJournal();
    m->Draw(model_, nullptr, Identity());
    m->SetCurrentSubBuffer(1);  // past its one sub-buffer
    m->Draw(model_, nullptr, Identity());
    EXPECT_EQ(Draws(), 0u);
    EXPECT_EQ(m->GetVertexCount(), 4);
    // A single buffer has no sub-buffers to choose from and refuses the call.
    EXPECT_FALSE(model_.GetSinglePrimitiveBuffer(0)->SetCurrentSubBuffer(3));
}

TEST_F(VfxModelResourceTest, AnimationFrameSplitsIntoFrameAndMergePercent) {
    RecordingAnimation animation;
    Build();
    ASSERT_TRUE(model_.SetAnimationResource(&animation));
    // Setting the resource that is already set answers false.
    EXPECT_FALSE(model_.SetAnimationResource(&animation));
    model_.SetAnimationFrame(2.75f);
    EXPECT_TRUE(animation.frames.empty());  // no multi buffers
    // The arrays cannot be created twice, so the model is emptied before the second Build(). It
    // also drops the animation, which is why setting the same one succeeds again below.
    model_.Destroy();
    Build(1);
    ASSERT_TRUE(model_.SetAnimationResource(&animation));
    // 2.75 splits into 2, passed to Update(), and 0.75, written to the merge percent parameter.
    model_.SetAnimationFrame(2.75f);
    ASSERT_EQ(animation.frames.size(), 1u);
    EXPECT_EQ(animation.frames[0], 2);
    EXPECT_FLOAT_EQ(
        Mat::GetMaterialParameterTable()->GetValue(Mat::GetCachedParameterSlots().vfxVanmMergePercent)[0],
        0.75f);
    // Answers true even though the last target cannot be found; such a target just keeps a null
    // address.
    ASSERT_TRUE(model_.ResolveAnimationTargets());
    EXPECT_EQ(animation.targets[0].address, model_.GetNode(1));
    EXPECT_EQ(animation.targets[1].address, model_.GetMultPrimitiveBuffer(0));
    EXPECT_EQ(animation.targets[2].address, nullptr);  // single buffer 7 of 2
}

TEST_F(VfxModelResourceTest, CentroidAveragesEveryVertexAndTexturesAreReplaced) {
    Build();
    Vector centre;
    // The mean over all vertices of both buffers: x is (0 + 2 + 0 + 1 + 1 + 1) / 6 = 5/6.
    model_.ComputeCentroid(centre);
    EXPECT_FLOAT_EQ(centre.x, 5.0f / 6);
    EXPECT_FLOAT_EQ(centre.y, 7.0f / 6);
    EXPECT_FLOAT_EQ(centre.z, 9.0f / 6);
    model_.GetCenter(centre);
    EXPECT_EQ(centre.x, 0.0f);  // without multi buffers: the stored centre
    EXPECT_EQ(centre.w, 1.0f);

    // Made-up addresses with no object behind them, so the texture calls in this test may only
    // compare and store the pointers.
    VRM::VfxTexture* a = reinterpret_cast<VRM::VfxTexture*>(std::uintptr_t(0x1000));
    VRM::VfxTexture* b = reinterpret_cast<VRM::VfxTexture*>(std::uintptr_t(0x2000));
    model_.GetTextureTable()[0] = a;
    VRM::VfxTexture* list[1] = {a};
    model_.GetMaterial(1)->textureCount = 1;
    model_.GetMaterial(1)->currentTextures = list;
    // Without an info there is no old texture to look for, and nothing may change.
    model_.ReplaceTexture(nullptr, b);
    EXPECT_EQ(model_.GetTextureTable()[0], a);
    VRM::VfxModelTextureReplacementInfo* info = model_.CreateTextureReplacementInfo(std::uintptr_t(a));
    // The info carries the address of the texture to be replaced. Both the model's table and the
    // material's current list must change, as each holds its own pointer.
    model_.ReplaceTexture(info, b);
    VfxModelResource::DestroyTextureReplacementInfo(info);
    EXPECT_EQ(model_.GetTextureTable()[0], b);
    EXPECT_EQ(list[0], b);
    EXPECT_TRUE(model_.HasTexture(b));
    EXPECT_FALSE(model_.HasTexture(a));
    // The slot is set whatever was there before. The answer of 2 equals the number of materials,
    // although this test gave a texture list to material 1 alone.
    EXPECT_EQ(model_.SetMaterialTextureAll(0, a), 2u);
    EXPECT_EQ(list[0], a);
    // The list is a local array, so the material must let go of it before TearDown() destroys the
    // model.
    model_.GetMaterial(1)->currentTextures = nullptr;
}

TEST_F(VfxModelResourceTest, TextureAddressingWritesOnlyTheSixteenRecords) {
    Build();
    model_.GetMaterial(0)->textureCount = 20;  // slots 16-19 have no record
    model_.GetMaterial(1)->textureCount = 2;
    model_.SetTextureAddressing(3, 1);
    for (std::int32_t s = 0; s < 16; ++s) {
        EXPECT_EQ(VRM::GetSamplerSettings(s)->addressU, 3) << s;
        EXPECT_EQ(VRM::GetSamplerSettings(s)->addressV, 1) << s;
    }
    // The record for slots without one of their own must stay untouched, which shows that slots
    // 16-19 were skipped and not written there.
    EXPECT_EQ(VRM::GetNoSlotSamplerSettings().addressU, 0);
    model_.GetMaterial(0)->textureCount = 0;
}

TEST_F(VfxModelResourceTest, DestroyReleasesEveryDeviceObjectAndArraysAreGuarded) {
    // Counted before Build(), so that the objects of the base fixture cancel out.
    const std::uint32_t before = probe::liveResources();
    Build(1);
    EXPECT_GT(probe::liveResources(), before);
    // An array that exists is not created again; the call is refused and the two buffers stay.
    EXPECT_FALSE(model_.CreateSinglePrimitiveBuffers(1));
    EXPECT_FALSE(model_.CreateMaterials(1));
    EXPECT_EQ(model_.GetSinglePrimitiveBuffer(2), nullptr);
    EXPECT_EQ(model_.GetVertexBufferAt(9), nullptr);
    model_.Destroy();
    // Takes the index buffer binding off the device before counting, so that a buffer still bound
    // there cannot keep the number up.
    Core()->SetIndices(nullptr);
    EXPECT_EQ(probe::liveResources(), before);
    EXPECT_EQ(model_.GetNodeCount(), 0u);
    // Destroy() leaves the box as NaN, so it cannot be mistaken for a real one.
    EXPECT_TRUE(std::isnan(model_.GetQuantisationBoxAddress()->min.x));
    // With the array gone even index 0 ends the process, unlike an index past the end of an
    // existing array, which answers null above. The death check runs in a child process, so the
    // test itself goes on.
    EXPECT_DEATH(model_.GetSinglePrimitiveBuffer(0), "不正アクセス");
}

}  // namespace
