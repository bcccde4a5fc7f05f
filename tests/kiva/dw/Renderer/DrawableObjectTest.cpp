// Drawables over mesh containers written by the fixture writers: model instances with one
// draw tag per mesh, material binding, the pass gates, visibility and colour groups, bounds,
// and arenas too small for the instance and tag arrays.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/Renderer/Material.h>
#include <Kiva/Engine/Dw/Renderer/MaterialInstance.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/MeshDrawTag.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <writers/MaterialWriter.h>
#include <writers/StreamWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Engine = ::Varn::Kiva::Engine;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace probe = plat::gpu::testing;
using fixtures::Bytes;
using fixtures::Stream;

// Messages the engine logged during the current test. SetUp empties it after installing Capture,
// so the tests count just their own reports.
std::vector<std::string> gLog;
// Copies the text into a string, so an entry stays valid after the engine reuses or drops the
// buffer it passed in.
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}

// Vertex v sits at (v, 1, -2), three floats of 4 bytes, which is where the stride of 12 comes
// from. Three vertices give 36 bytes and a box from x 0 to x 2 with no extent in y or z.
Stream Positions(std::uint32_t vertices) {
    Stream s;
    s.elements = {{0, 1, 3, 0, 0}};
    s.count = vertices;
    s.stride = 12;
    for (std::uint32_t v = 0; v < vertices; ++v)
        for (float f : {float(v), 1.0f, -2.0f}) fixtures::PutF32(s.data, f);
    return s;
}

// A mesh of one triangle over three vertices. With skinned set, one envelope covers all three
// vertices, and that is what makes the mesh's draw tag non-rigid and so exempt from frustum
// culling in the tests below.
fixtures::MeshDescription Triangle(const std::string& name, bool skinned = false) {
    fixtures::MeshDescription m;
    m.name = name;
    m.vertexCount = 3;
    m.streams = {fixtures::IndexStream({0, 1, 2}), Positions(3)};
    if (skinned) m.envelopes = {fixtures::WriteEnvelope({"hip", {0, 1, 2}, 0})};
    return m;
}

// Counts the indexed draws journalled since the journal was last cleared. Callers clear it first,
// or draws of an earlier pass are counted again.
int Draws() {
    const auto journal = probe::journal();
    return int(std::count_if(journal.begin(), journal.end(),
                             [](const probe::Entry& e) { return e.op == probe::Op::DrawIndexed; }));
}

// Fixture that owns whatever the tests build. The helpers return raw pointers into these members,
// valid until TearDown, so tests never delete what Container, Material or Make gave them.
class Drawables : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
        context_ = std::make_unique<R::DrawContext>();
        // A pass draws an instance when (context mask & instance mask) equals passValue. With 0x3
        // and 0x1, an instance mask of 1 gives 1 and draws, while a mask of 2 gives 2 and does
        // not.
        context_->passMask = 0x3;
        context_->passValue = 0x1;
        // A frustum that holds everything near the origin.
        Math::Matrix44 wide;
        wide.setIdentity();
        // Scales x, y and z by 0.01 and leaves w at 1, so the clip limit of 1 lies 100 units out.
        // A vertex at x 2 lands at 0.02, well inside; one at x 1000 lands at 10, outside.
        for (int r = 0; r < 3; ++r) wide[r][r] = 0.01f;
        context_->SetFrustum(wide);
    }
    // Releases users before what they use: the drawable before the containers and materials its
    // instances were bound to, the containers before the trees they were built from, the materials
    // before their handles, and the handles before the raw storage. The device is finalized last,
    // once nothing that was created on it is left in these members.
    void TearDown() override {
        drawable_.reset();
        containers_.clear();
        trees_.clear();
        materials_.clear();
        handles_.clear();
        stores_.clear();
        context_.reset();
        // Runs after every test, whether or not it opened an arena, so a test that stops at a
        // failed ASSERT does not leave fixed memory open for the next one.
        R::CloseFixedMemory();
        R::DestroyFixedMemoryContext();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        probe::reset();
    }
    // A mesh container of one part named name holding the meshes, all built.
    R::MeshContainer* Container(const char* name, const std::vector<fixtures::MeshDescription>& meshes) {
        // The added 1 takes in the terminating zero, so the NAME chunk holds a complete C string.
        Bytes nameBytes(name, name + std::strlen(name) + 1);
        fixtures::Chunk part = fixtures::MakeChunk("MDL", {}, {fixtures::MakeChunk("NAME", nameBytes)});
        for (const auto& m : meshes) part.children.push_back(fixtures::MeshChunk(m));
        // Each byte vector lives behind its own pointer and stays in bytes_. The tree below
        // receives a raw pointer to the data, and that address does not move when bytes_ grows
        // with a second container.
        bytes_.push_back(std::make_unique<Bytes>(fixtures::WriteChunkData("wrb", 34, true, fixtures::MakeChunk("ROOT", {}, {part}))));
        trees_.push_back(std::make_unique<R::ChunkTree>(bytes_.back()->data(), std::uint32_t(bytes_.back()->size())));
        const R::ChunkView view = trees_.back()->root.FindChild("MDL");
        containers_.emplace_back(new (Engine::Memory::MakeTag("Test")) R::MeshContainer(view, std::int32_t(meshes.size())));
        // The container is made for a fixed number of meshes and then filled index by index. With
        // no meshes the loop does not run and the container stays valid but empty.
        for (std::uint32_t j = 0; j < meshes.size(); ++j) EXPECT_TRUE(R::BuildMesh(*containers_.back(), view, j, nullptr, nullptr));
        return containers_.back().get();
    }
    // A material resource node named name (its material may be absent: only names and ids
    // are matched here).
    R::MaterialResourceNode* Material(const char* name) {
        fixtures::MaterialData d;
        d.programs = {{"a.vpo", 1}, {"a.fpo", 1}};
        const Bytes bytes = fixtures::WriteMaterialData(d);
        auto& store = stores_.emplace_back(new std::uint8_t[bytes.size() + 16]);
        // Rounds the address up to a multiple of 16. An address ending in 0x8 becomes 0x17 after
        // adding 15 and 0x10 after masking, a skip of 8 bytes. The skip is at most 15, so the 16
        // spare bytes allocated above always leave room for the whole file.
        auto* aligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(store.get()) + 15) & ~std::uintptr_t(15));
        std::memcpy(aligned, bytes.data(), bytes.size());
        // The handle gets the aligned address, not the start of the allocation, so the allocation
        // itself must stay in stores_ for as long as the handle is used.
        handles_.emplace_back(new (Engine::Memory::MakeTag("Test")) Alt::Handle(aligned, std::uint32_t(bytes.size())));
        const std::uint32_t type = R::kTypeMaterial;
        materials_.emplace_back(R::MaterialResourceNode::CreateOnHandle(&type, name, handles_.back().get()));
        EXPECT_NE(nullptr, materials_.back().Get());
        return materials_.back().Get();
    }
    // A drawable with one instance per container, its materials bound.
    R::DrawableObject* Make(const std::vector<R::MeshContainer*>& parts, const std::vector<R::MaterialResourceNode*>& materials) {
        drawable_ = std::unique_ptr<R::DrawableObject>(new (Engine::Memory::MakeTag("Test")) R::DrawableObject());
        // Materials come first because BindMaterials below looks them up on the drawable. Entries
        // may be null: the slot is still counted, so later materials keep their index.
        EXPECT_TRUE(drawable_->CreateMaterialInstances(std::int32_t(materials.size()), materials.data()));
        EXPECT_TRUE(drawable_->CreateInstances(std::int32_t(parts.size())));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            drawable_->GetInstance(std::int32_t(i))->passMask = 1;  // as an instance record would set it
            // Build creates one draw tag per mesh and BindMaterials then gives those tags their
            // materials, so the two calls can't change places.
            drawable_->GetInstance(std::int32_t(i))->Build(parts[i], drawable_.get());
            drawable_->GetInstance(std::int32_t(i))->BindMaterials(drawable_.get());
        }
        return drawable_.get();
    }
    // Clears the journal before drawing, so the result covers this one pass and calls can be
    // repeated with changed state in between.
    int DrawnInColourPass() {
        probe::clearJournal();
        RI::BeginScene();
        drawable_->Draw();
        RI::EndScene();
        return Draws();
    }

    // The callback that was installed before SetUp, put back in TearDown because the callback is a
    // global shared with other tests.
    Engine::EngineLogFunction savedLog_ = nullptr;
    std::unique_ptr<R::DrawContext> context_;
    // Not cleared in TearDown. Being declared before trees_, it is destroyed after it, so the
    // bytes outlive the trees on either path.
    std::vector<std::unique_ptr<Bytes>> bytes_;
    std::vector<std::unique_ptr<R::ChunkTree>> trees_;
    std::vector<std::unique_ptr<R::MeshContainer>> containers_;
    // The unaligned allocations behind the handles. Nothing reads through these pointers directly;
    // they are kept for ownership.
    std::vector<std::unique_ptr<std::uint8_t[]>> stores_;
    std::vector<std::unique_ptr<Alt::Handle>> handles_;
    std::vector<SG::ReferencePtr<R::MaterialResourceNode>> materials_;
    std::unique_ptr<R::DrawableObject> drawable_;
};

// Mesh names are matched to material names without regard to case: "Skin" takes "skin" and "hair"
// takes "HAIR". The mesh "cloth" finds nothing, because the second slot is null, and its tag has
// to stay out of every pass and out of the queue.
TEST_F(Drawables, TagsBindByMeshNameAndUnboundTagsNeverDrawOrQueue) {
    R::MeshContainer* part = Container("body", {Triangle("Skin"), Triangle("cloth"), Triangle("hair", true)});
    R::DrawableObject* d = Make({part}, {Material("skin"), nullptr, Material("HAIR")});
    R::ModelInstanceNode* instance = d->GetInstance(0);
    ASSERT_EQ(3u, instance->GetDrawTagCount());
    EXPECT_NE(nullptr, instance->GetDrawTag(0)->material);
    EXPECT_EQ(nullptr, instance->GetDrawTag(1)->material);
    EXPECT_EQ(d->GetMaterialInstance(2), instance->GetDrawTag(2)->material);  // null slot 1 skipped
    // The report must name the mesh and appear exactly once, so one unbound mesh does not log
    // again for every material tried.
    EXPECT_EQ(1, std::count_if(gLog.begin(), gLog.end(), [](const std::string& s) {
                  return s.find("'cloth'") != std::string::npos && s.find("not drawn") != std::string::npos;
              }));
    EXPECT_TRUE(instance->GetDrawTag(0)->rigid);
    EXPECT_FALSE(instance->GetDrawTag(2)->rigid);

    EXPECT_EQ(2, DrawnInColourPass());
    probe::clearJournal();
    RI::BeginScene();
    d->DrawShadow();
    d->DrawPrepass();  // no material asks for the pre-pass
    RI::EndScene();
    // Both passes share one journal: the shadow pass adds a draw for each of the two bound tags
    // and the pre-pass adds none.
    EXPECT_EQ(2, Draws());

    R::DrawTagQueue queue;
    queue.AddBucketSet(2, 2, 1);
    // Enqueue is handed just the queue, so the set to be filled has to be selected beforehand.
    queue.currentSet = queue.sets[0];
    d->viewDepth = 0.25f;
    d->Enqueue(&queue);
    int queued = 0;
    // Which bucket a tag falls into is left open. Every list is walked through next, and the two
    // bound tags must turn up somewhere, each carrying the drawable's viewDepth of 0.25.
    for (std::int32_t b = 0; b < queue.sets[0]->bucketCount; ++b)
        for (R::DrawTag* t = queue.sets[0]->buckets[b]; t; t = t->next) {
            ++queued;
            EXPECT_NE(instance->GetDrawTag(1), t);
            EXPECT_EQ(0.25f, t->depth);
        }
    EXPECT_EQ(2, queued);
}

// Each gate is closed on its own and opened again before the next one is tried, so a count of 0
// can come from that gate alone. Two meshes, both bound, make 2 the full count.
TEST_F(Drawables, PassGatesVisibilityAndTheFrustum) {
    R::MeshContainer* part = Container("body", {Triangle("skin"), Triangle("hair", true)});
    R::DrawableObject* d = Make({part}, {Material("skin"), Material("hair")});
    d->GetInstance(0)->passMask = 15;  // (0x3 & 15) != 0x1
    EXPECT_EQ(0, DrawnInColourPass());
    d->GetInstance(0)->passMask = 1;
    EXPECT_EQ(2, DrawnInColourPass());

    d->GetInstance(0)->passMask = 0x2;  // (0x3 & 0x2) != 0x1
    EXPECT_EQ(0, DrawnInColourPass());
    d->GetInstance(0)->passMask = 0x5;  // (0x3 & 0x5) == 0x1
    EXPECT_EQ(2, DrawnInColourPass());

    // The instance is in group 0, so bit 0 decides for it. Mask 0 hides its tags and reads back as
    // 0, mask 1 shows them again.
    d->SetMeshGroupVisibility(0);
    EXPECT_EQ(0, DrawnInColourPass());
    EXPECT_EQ(0u, d->GetMeshGroupVisibility());
    // Has to be restored before the culling check below; with the group still hidden the count
    // there would be 0 for the wrong reason.
    d->SetMeshGroupVisibility(1);
    EXPECT_EQ(1u, d->GetMeshGroupVisibility());

    // Far away: the rigid tag is culled, the skinned one never is.
    Math::Matrix44 away;
    away.setIdentity();
    // Row 3 holds the translation. At x 1000 the 0.01 scale of the fixture's frustum gives 10, far
    // past the limit of 1.
    away[3] = Math::Vector(1000, 0, 0, 1);
    d->SetMatrix(away);
    // Brings the world bounds up to the new matrix before the pass. The remaining draw is the
    // skinned "hair" tag.
    d->UpdateWorldBounds();
    EXPECT_EQ(1, DrawnInColourPass());
}

TEST_F(Drawables, AnEmptyContainerGivesNoTagsAndPassesDoNothing) {
    R::MeshContainer* part = Container("empty", {});
    R::DrawableObject* d = Make({part}, {Material("skin")});
    R::ModelInstanceNode* instance = d->GetInstance(0);
    EXPECT_EQ(0u, instance->GetDrawTagCount());
    // An index past the end gives null, so callers can probe for a tag without asking for the
    // count first.
    EXPECT_EQ(nullptr, instance->GetDrawTag(0));
    // With no tags nothing is hidden, so an empty instance counts as wholly visible.
    EXPECT_TRUE(instance->IsAllVisible());
    EXPECT_EQ(0, DrawnInColourPass());
    EXPECT_STREQ("empty", instance->GetModelName());
}

TEST_F(Drawables, GroupsColoursNamesAndLightGroups) {
    R::MeshContainer* part = Container("body", {Triangle("skin"), Triangle("hair")});
    // Both instances share one container, yet tags, groups, colours and names belong to each
    // instance. Hiding a tag of b must therefore leave a untouched.
    R::DrawableObject* d = Make({part, part}, {Material("skin")});
    R::ModelInstanceNode* a = d->GetInstance(0);
    R::ModelInstanceNode* b = d->GetInstance(1);
    a->instanceGroup = 3;
    b->instanceGroup = 3;
    b->GetDrawTag(1)->visible = 0;
    std::int32_t hidden = 0;
    // The optional argument receives the number of hidden tags, here 1 of 2.
    EXPECT_FALSE(b->IsAllVisible(&hidden));
    EXPECT_EQ(1, hidden);
    // Group 3 is bit 3, and 1 << 3 is 8. The bit is set as soon as one instance of the group has
    // all its tags visible: a does, b does not.
    EXPECT_EQ(8u, d->GetMeshGroupVisibility());  // one of the two is wholly visible

    a->GetDrawTag(1)->colourGroup = 2;
    const float red[4] = {1, 0, 0, 0.5f};
    d->SetGroupColour(red, 1u << 2);
    // Replaces the alpha of 0.5 that came with the colour and leaves red, green and blue alone, so
    // green stays 0 below while the group's alpha reads 0.25.
    d->SetGroupAlpha(0.25f, 1u << 2);
    EXPECT_EQ(0.0f, a->GetDrawTag(1)->colourA[1]);
    EXPECT_EQ(1.0f, a->GetDrawTag(0)->colourA[1]);
    EXPECT_EQ(0.25f, a->GetColorGroupAlpha(2));
    // No tag is in group 7; the answer is then 1, fully opaque, not 0.
    EXPECT_EQ(1.0f, a->GetColorGroupAlpha(7));
    d->SetInstanceGroupAlpha(0.5f, 1u << 3);
    EXPECT_EQ(0.5f, b->GetInstanceAlpha(1u << 3));
    // The getter takes a mask, not a number. A mask without the instance's own group gives the
    // neutral 1.
    EXPECT_EQ(1.0f, b->GetInstanceAlpha(1u << 4));

    // With the terminating zero these names need 20 and 21 bytes, and both have to come back
    // whole.
    const std::string inline19(19, 'n'), heap20(20, 'h');
    a->SetName(inline19.c_str());
    b->SetName(heap20.c_str());
    EXPECT_EQ(inline19, a->GetName());
    EXPECT_EQ(heap20, b->GetName());
    // The first call names an existing instance and still returns false, as does the second with
    // an unknown name. The result alone does not tell the two cases apart.
    EXPECT_FALSE(d->SetAttributeOfInstance(heap20.c_str(), "alpha", 1.0f));
    EXPECT_FALSE(d->SetAttributeOfInstance("nobody", "alpha", 1.0f));
    // Both instances come from "body"; the search returns the first in index order.
    EXPECT_EQ(a, d->FindInstanceByModelName("body"));
    EXPECT_EQ(nullptr, d->FindInstanceByModelName("legs"));

    std::vector<R::LightNode*> groups[5];
    // Five groups are offered and four are kept. The fifth is dropped without displacing an
    // earlier one, which the check on index 3 shows. The instance stores the address of each
    // vector, not a copy.
    for (auto& g : groups) a->AddLightGroup(&g);
    EXPECT_EQ(4, a->GetLightGroupCount());
    EXPECT_EQ(&groups[3], a->GetLightGroup(3));
}

TEST_F(Drawables, InstanceValuesReachOnlyTheInstancesOfTheMaskedGroups) {
    R::MeshContainer* part = Container("body", {Triangle("skin")});
    R::DrawableObject* d = Make({part, part, part}, {Material("skin")});
    // Covers both ends of the 32-bit mask and a bit in between. Group 0 is left out of the mask
    // below and serves as the untouched case.
    const std::uint8_t groups[3] = {0, 5, 31};
    for (int i = 0; i < 3; ++i) d->GetInstance(i)->instanceGroup = groups[i];
    const R::DrawableObject::InstanceValues values{{0.5f, 0.25f, 0.125f, 0.75f}, {0.3f, 2.0f}};
    d->SetInstanceValues((1u << 5) | (1u << 31), values);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const R::ModelInstanceNode* instance = d->GetInstance(i);
        const bool set = i != 0;
        // The instance outside the mask must still hold the neutral values: colour 1 in all
        // channels, correction alpha 0 and luminance 1.
        for (int c = 0; c < 4; ++c) EXPECT_EQ(set ? values.colour[c] : 1.0f, instance->colourCorrection[c]);
        EXPECT_EQ(set ? 0.3f : 0.0f, instance->colourCorrectionAlpha);
        EXPECT_EQ(set ? 2.0f : 1.0f, instance->colourCorrectionLuminance);
        // The colour-correct driver reads the record through the drawn mesh's instance.
        ASSERT_GT(instance->GetDrawTagCount(), 0u);
        for (std::uint32_t t = 0; t < instance->GetDrawTagCount(); ++t) EXPECT_EQ(instance, instance->GetDrawTag(t)->instance);
    }
    // A group number past the mask's 32 bits is never in it.
    d->GetInstance(0)->instanceGroup = 40;
    // The mask has every bit set, so just a range check can keep group 40 out. Shifting a 32-bit
    // value by 40 is undefined in C++, and where the processor takes the count modulo 32 it would
    // test bit 8 and match.
    d->SetInstanceValues(0xFFFFFFFFu, values);
    EXPECT_EQ(1.0f, d->GetInstance(0)->colourCorrectionLuminance);
}

TEST_F(Drawables, BoundsAreTheInstancesUnionAndNaNWithoutInstances) {
    R::DrawableObject empty;
    // NaN marks a box that does not exist. Comparisons with NaN are false, so callers have to ask
    // with isnan and can't rely on min being greater than max.
    const Math::Aabb none = empty.GetBounds();
    EXPECT_TRUE(std::isnan(none.min.x) && std::isnan(none.max.z));
    empty.UpdateBounds();
    EXPECT_TRUE(std::isnan(empty.localBox.min.y));

    R::MeshContainer* part = Container("body", {Triangle("skin")});
    R::DrawableObject* d = Make({part}, {});
    d->UpdateBounds();
    // With a single instance and no matrix set, the union is that part's own box. No materials are
    // bound here, so bounds do not depend on binding.
    EXPECT_EQ(part->partBox.min.x, d->localBox.min.x);
    EXPECT_EQ(part->partBox.max.z, d->localBox.max.z);
    EXPECT_EQ(0x80u, d->flags & 0x80u);
    // Without a skeleton the reference point is the world translation.
    Math::Matrix44 m;
    m.setIdentity();
    m[3] = Math::Vector(1, 2, 3, 1);
    d->SetMatrix(m);
    const Math::Vector p = d->GetReferencePoint();
    EXPECT_EQ(2.0f, p.y);
    // A w of 1 makes the result a point, so later transforms apply their translation to it.
    EXPECT_EQ(1.0f, p.w);
}

TEST_F(Drawables, AnArenaTooSmallLeavesPartsOutWithAReport) {
    R::MeshContainer* part = Container("body", {Triangle("skin"), Triangle("hair")});
    ASSERT_TRUE(R::CreateFixedMemoryContext());
    alignas(16) static unsigned char arena[2048];
    std::uint32_t used = 0;
    // Room for the instance array but not for the tags.
    const std::uint32_t instanceBytes = std::uint32_t(16 + sizeof(R::ModelInstanceNode) + 15) & ~15u;
    ASSERT_TRUE(R::OpenFixedMemory(arena, &used, instanceBytes + 16));
    auto d = std::unique_ptr<R::DrawableObject>(new (Engine::Memory::MakeTag("Test")) R::DrawableObject());
    ASSERT_TRUE(d->CreateInstances(1));
    d->GetInstance(0)->Build(part, d.get());
    // Build has no result to check. Failure shows as an instance with no tags and a line in the
    // log, and the instance stays usable.
    EXPECT_EQ(0u, d->GetInstance(0)->GetDrawTagCount());
    EXPECT_TRUE(std::any_of(gLog.begin(), gLog.end(), [](const std::string& s) { return s.find("draw tags") != std::string::npos; }));
    // The count of 100 fails for lack of space, and the drawable then reports 0 materials, so no
    // caller walks an array that was never made.
    EXPECT_FALSE(d->CreateMaterialInstances(100, nullptr));
    EXPECT_EQ(0, d->GetMaterialInstanceCount());
    EXPECT_FALSE(d->CreateInstances(4));
    // The failed call does not keep the instance created earlier: the count drops from 1 to 0.
    EXPECT_EQ(0, d->GetInstanceCount());
    // The instance array lies in the arena, so the drawable has to go before the arena is closed.
    d.reset();
    R::CloseFixedMemory();
}

}  // namespace
