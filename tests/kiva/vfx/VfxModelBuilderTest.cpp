// Effect model construction from writer-built files of every version: the same nodes, buffers
// and materials from the same content, parameter registration into the shared table, vertex
// data in place or copied, sprite buffers and their slots, and a table of damaged models that
// each build refuses with its cause.
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/VfxMaterialResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Texture/VfxTexture.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelBuilder.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/PrimitiveBuffer/VfxPrimitiveBuffer.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VertexBuffer/VfxVertexBuffer.h>
#include <writers/VfxResourceWriter.h>

#include <cstring>
#include <functional>
#include <string>

#include "LogCapture.h"
#include "VfxBuildableModels.h"
#include "VfxModelFixture.h"

namespace {

using namespace vfxtest;
using fixtures::VfxModelDescription;
using VRM::VfxModelBuilder;
using VRM::VfxModelResource;
namespace Loader = ::Varn::Kiva::Engine::Vfx::ResourceLoader::Model;
namespace Format = ::Varn::Kiva::Engine::Vfx::VfxResourceFormat;

// Writes a model description as a file image of a chosen version, builds a model from it and
// compares the result with the description. The version picks the path: from 3 on, a view fixes
// the image in place and the model is built from that view, while older images pass through the
// loader and a conversion. On both paths the texture table is filled between build and link,
// because linking hands its pointers to the materials. BuildAt drops the previous model first, so
// one test can build several in turn.
struct Version {
    std::uint32_t version, revision;
};

class VfxModelBuilderTest : public VfxModelDevice {
protected:
    void TearDown() override {
        // The model goes before the loaded image it was built from, and both go before the device
        // that holds its buffers.
        model_.Destroy();
        if (loaded_) VMem::Free(loaded_);
        loaded_ = nullptr;
        VfxModelDevice::TearDown();
    }
    // Builds and links the description written at the version; false when the build refuses.
    bool BuildAt(const VfxModelDescription& d, Version v, VRM::IBufferAllocator* allocator = nullptr,
                 std::uint8_t* inPlace = nullptr, bool bigEndian = false) {
        model_.Destroy();
        if (loaded_) VMem::Free(loaded_);
        loaded_ = nullptr;
        // Replacing image_ invalidates bytes the previous model or view may still refer to, which
        // is why the model is destroyed above.
        image_ = fixtures::WriteVfxModel(d, v.version, v.revision, bigEndian);
        std::uint8_t* bytes = image_.data();
        // The caller's memory must have room for the whole image. Tests get the size right by
        // writing the same description at the same version for their allocator.
        if (inPlace) {
            std::memcpy(inPlace, image_.data(), image_.size());
            bytes = inPlace;
        }
        if (v.version >= 3) {
            // A fresh view: a view takes an image at an address it fixed before as fixed.
            view_ = Format::ModelImage();
            if (!view_.Fix(bytes, std::uint32_t(image_.size()))) return false;
            // A refusal returns before linking, so a test that expects one sees the model exactly
            // as the builder left it.
            if (!VfxModelBuilder::BuildFromImage(model_, view_, allocator, inPlace)) return false;
            FillTextures();
            VfxModelBuilder::LinkFromImage(model_, view_);
            return true;
        }
        // The loader returns a separate image that the fixture owns and frees with VMem::Free,
        // either in the next BuildAt or in TearDown.
        loaded_ = Loader::ModelLoader::LoadFromMemory(bytes, std::uint32_t(image_.size()), 0);
        if (!loaded_) return false;
        // Runs between loading and building, so a test can put values into the loaded image that
        // the writer would not produce. Versions from 3 on never get here.
        if (tweak_) tweak_(*loaded_);
        if (!VfxModelBuilder::BuildFromLoadedImage(model_, *loaded_, allocator, inPlace)) return false;
        FillTextures();
        VfxModelBuilder::LinkFromLoadedImage(model_, *loaded_);
        return true;
    }
    // Entry i gets the address of textures_[i], which lets a test recognise a texture by its
    // pointer. The array has four entries, so a description may not name more textures than that.
    void FillTextures() {
        for (std::uint32_t i = 0; i < model_.GetTextureCount(); ++i)
            model_.GetTextureTable()[i] = &textures_[i];
    }
    // Answers 255 for a name that has no slot in the shared table.
    static std::uint8_t Slot(const char* name) { return Mat::FindParameterIndex(name); }
    // The list holds slots of the shared table, not the material's own parameter numbers, so
    // callers pass the result of Slot.
    bool Lists(const VRM::VfxMaterialResource& m, std::uint8_t slot) {
        for (std::uint32_t i = 0; i < m.GetParameterCount(); ++i)
            if (m.GetParameterList()[i] == slot) return true;
        return false;
    }

    VfxModelResource model_{17};
    Format::ModelImage view_;
    Loader::LoadedModelImage* loaded_ = nullptr;
    fixtures::Bytes image_;
    VRM::VfxTexture textures_[4];
    // Stays in force for later BuildAt calls of the same test until it is set back to null.
    std::function<void(Loader::LoadedModelImage&)> tweak_;
};

// Version 3 is absent: the image view reads vertex buffers in the version-4 layout only.
const Version kVersions[] = {{1, 0}, {2, 0}, {2, 1}, {4, 0}};

TEST_F(VfxModelBuilderTest, EveryVersionBuildsTheSameModel) {
    for (const bool big : {false, true})
        for (const Version v : kVersions) {
            SCOPED_TRACE(std::to_string(v.version) + "." + std::to_string(v.revision) +
                         (big ? " big-endian" : ""));
            ASSERT_TRUE(BuildAt(MeshModel(), v, nullptr, nullptr, big));
            EXPECT_EQ(model_.GetNodeCount(), 2u);
            EXPECT_EQ(model_.GetSinglePrimitiveBufferCount(), 2u);
            EXPECT_EQ(model_.GetMultPrimitiveBufferCount(), 0u);
            EXPECT_EQ(model_.GetVertexBufferCount(), 2u);
            EXPECT_EQ(model_.GetIndexBufferCount(), 2u);
            EXPECT_EQ(model_.GetMaterialCount(), 2u);
            EXPECT_EQ(model_.GetDeclarationCount(), 1u);
            // Node 1 under node 0: translations 3 and 5 add up.
            EXPECT_EQ(model_.GetNodeWorldMatrix(1)[3].z, 8.0f);
            EXPECT_EQ(model_.GetNode(1)->parent, 0);
            EXPECT_EQ(model_.GetNode(0)->attachment, model_.GetSinglePrimitiveBuffer(0));
            EXPECT_EQ(model_.GetNode(1)->attachmentIndex, 1);
            // Vertices readable through the owner's layout.
            float p[4] = {};
            // Buffer 1 is Triangle(1), whose vertex 2 is (2, 2 % 2, 1) = (2, 0, 1).
            ASSERT_EQ(model_.GetVertexBuffer(1)->ReadPosition(p, 2), 3u);
            EXPECT_EQ(p[0], 2.0f);
            EXPECT_EQ(p[2], 1.0f);
            EXPECT_EQ(model_.GetIndexBuffer(1)->indexCount, 3);
            EXPECT_EQ(model_.GetIndexBuffer(1)->materialIndex, 1);
            // Materials: render states, parameters ("lightCount" takes no slot), textures.
            const VRM::VfxMaterialResource& m0 = *model_.GetMaterial(0);
            const VRM::VfxMaterialResource& m1 = *model_.GetMaterial(1);
            EXPECT_EQ(m0.blendMode, 1);
            EXPECT_EQ(m0.cullMode, 1);
            // The state bytes of this material contain no 8, so the expected value is a mapped
            // engine code and not a copied byte.
            EXPECT_EQ(m1.blendMode, 8);
            // Both materials carry the same 23 parameters. The first adds tintColor and
            // warpMatrix, and two more with its diffuseMap sampler, diffuseMapTexMatrix among
            // them. The second has sampler -1 and adds tintColor alone.
            EXPECT_EQ(m0.GetParameterCount(), 23 + 2 + 2);
            EXPECT_EQ(m1.GetParameterCount(), 23 + 1);
            EXPECT_TRUE(Lists(m0, Slot("tintColor")));
            EXPECT_TRUE(Lists(m0, Slot("diffuseMapTexMatrix")));
            EXPECT_EQ(Slot("lightCount"), 255);
            EXPECT_EQ(Mat::GetMaterialParameterTable()->GetDescriptor(Slot("warpMatrix"))->sizeCode, 5);
            // Both materials name tintColor and so share one slot. The 9 of the second replaces
            // the 0.5 of the first.
            EXPECT_EQ(Mat::GetMaterialParameterTable()->GetValue(Slot("tintColor"))[0],
                      9.0f);  // the last model wins
            EXPECT_EQ(m0.textureCount, 1);
            // The first material pairs texture 0 with its sampler and the second names texture 1,
            // so these pointers show that linking resolved the indices through the filled table.
            EXPECT_EQ(m0.currentTextures[0], &textures_[0]);
            EXPECT_EQ(m1.baseTextures[0], &textures_[1]);
            EXPECT_EQ(model_.GetMaterialPointer(1), model_.GetMaterial(1));
        }
}

TEST_F(VfxModelBuilderTest, ImageBoxesAndTheQuantisationRule) {
    VfxModelDescription d = MeshModel();
    d.vertexBuffers[0].elements = {{3, 3, 10, 0}};  // 16-bit quantised positions
    d.vertexBuffers[0].stride = 6;
    // Three vertices of 6 bytes make 18. All are zero, so the box checked below cannot have been
    // computed from the vertices and must come from the model buffer record.
    d.vertexBuffers[0].data.assign(18, 0);
    ASSERT_TRUE(BuildAt(d, {4, 0}));
    const auto* box = model_.GetQuantisationBoxAddress();
    EXPECT_EQ(box->min.x, -1.0f);
    EXPECT_EQ(box->max.z, 3.0f);
    // The w of the upper corner carries the scale that turns a 16-bit integer into a fraction of
    // the box.
    EXPECT_FLOAT_EQ(box->max.w, 1.0f / 32767.0f);
    // The second record's own box runs from 1 down to -1, so a minimum of -2 cannot have come from
    // it.
    EXPECT_EQ(model_.GetSinglePrimitiveBuffer(1)->bounds.min.y, -2.0f);  // the first record's box
    // The conversion path takes each buffer's own bounds.
    ASSERT_TRUE(BuildAt(MeshModel(), {2, 1}));
    // Triangle(1) has the vertices (0, 0, 1), (1, 1, 1) and (2, 0, 1), hence 2 for the largest x
    // and 1 for the smallest z.
    EXPECT_EQ(model_.GetSinglePrimitiveBuffer(1)->bounds.max.x, 2.0f);
    EXPECT_EQ(model_.GetSinglePrimitiveBuffer(1)->bounds.min.z, 1.0f);
}

TEST_F(VfxModelBuilderTest, SpriteBuffersTakeSlotsInOrderAndSubBufferZeroBounds) {
    for (const Version v : {Version{2, 1}, Version{4, 0}}) {
        ASSERT_TRUE(BuildAt(SpriteModel(), v));
        ASSERT_EQ(model_.GetMultPrimitiveBufferCount(), 2u);
        VRM::VfxMultPrimitiveBuffer* a = model_.GetMultPrimitiveBuffer(0);
        VRM::VfxMultPrimitiveBuffer* b = model_.GetMultPrimitiveBuffer(1);
        EXPECT_EQ(a->GetSubBufferCount(), 2u);
        // The sprite lists {0, 1} and {2} name vertex buffers directly, and a named buffer gets
        // the sprite buffer as its owner.
        EXPECT_EQ(a->GetVertexBufferIndex(0), 0);
        EXPECT_EQ(a->GetVertexBufferIndex(1), 1);
        EXPECT_EQ(b->GetVertexBufferIndex(0), 2);
        EXPECT_EQ(model_.GetVertexBuffer(2)->owner, b);
        // Four vertices put x at 0 to 3, and the first vertex buffer of the second sprite lies at
        // z = 2.
        EXPECT_EQ(a->bounds.max.x, 3.0f);
        EXPECT_EQ(b->bounds.min.z, 2.0f);
        EXPECT_EQ(model_.GetNode(1)->attachment, b);
    }
    VfxModelDescription d = SpriteModel();
    // A sprite buffer without sub-buffers still builds. It has no vertices to measure, so its
    // bounds fall back to the box from -1 to 1.
    d.spriteBuffers[1].indices.clear();
    ASSERT_TRUE(BuildAt(d, {4, 0}));
    EXPECT_EQ(model_.GetMultPrimitiveBuffer(1)->bounds.min.x, -1.0f);
    EXPECT_EQ(model_.GetMultPrimitiveBuffer(1)->bounds.max.y, 1.0f);
}

TEST_F(VfxModelBuilderTest, InPlaceDataFollowsTheImageAndOldImagesCopyWhenMisaligned) {
    const fixtures::Bytes written = fixtures::WriteVfxModel(MeshModel(), 4, 0, false);
    MovingAllocator allocator(written);
    ASSERT_TRUE(BuildAt(MeshModel(), {4, 0}, &allocator, allocator.Data()));
    // Vertex data used in place needs no copy; the buffers hold references into the allocator's
    // memory instead.
    EXPECT_EQ(model_.GetVertexCopy(), nullptr);
    EXPECT_NE(model_.GetVertexBuffer(0)->reference, nullptr);
    EXPECT_EQ(allocator.live, 4);  // two vertex and two index buffers
    model_.Destroy();
    EXPECT_EQ(allocator.live, 0);

    LogCapture log;
    const fixtures::Bytes old = fixtures::WriteVfxModel(MeshModel(), 2, 1, false);
    MovingAllocator oldAllocator(old);
    // Two bytes more take the second buffer's data off its alignment, so it cannot be used where
    // it lies and the conversion has to copy.
    tweak_ = [](Loader::LoadedModelImage& image) { image.vertexDataOffsets[1] += 2; };
    ASSERT_TRUE(BuildAt(MeshModel(), {2, 1}, &oldAllocator, oldAllocator.Data()));
    EXPECT_TRUE(log.Contains("Vertex Copy!!"));
    EXPECT_TRUE(log.Contains("Convert Miss"));
    EXPECT_NE(model_.GetVertexCopy(), nullptr);
    // The buffer no longer refers to the image and reads from the copy, where vertex 1 still has
    // its x of 1.
    EXPECT_EQ(model_.GetVertexBuffer(1)->reference, nullptr);
    float p[4] = {};
    ASSERT_EQ(model_.GetVertexBuffer(1)->ReadPosition(p, 1), 3u);
    EXPECT_EQ(p[0], 1.0f);
    // Cleared so that the next build sees its offsets unchanged; the copy made there is then due
    // to the separate streams and not to alignment.
    tweak_ = nullptr;
    // Separate streams are always interleaved into the copy.
    const fixtures::Bytes streams = fixtures::WriteVfxModel(MeshModel(), 2, 0, false);
    MovingAllocator streamAllocator(streams);
    ASSERT_TRUE(BuildAt(MeshModel(), {2, 0}, &streamAllocator, streamAllocator.Data()));
    EXPECT_TRUE(log.Contains("old Version"));
    EXPECT_NE(model_.GetVertexCopy(), nullptr);
}

TEST_F(VfxModelBuilderTest, AParameterOfAnEarlierModelKeepsItsSlot) {
    std::uint8_t before = 0;
    // Registering the name before the build puts it in the table as an earlier model would. The
    // build must find it by name and overwrite the value, not take a second slot.
    ASSERT_EQ(Mat::GetMaterialParameterTable()->AddParameterAnySlot("tintColor", 0, 0, 16), Mat::kAddOk);
    before = Slot("tintColor");
    ASSERT_TRUE(BuildAt(MeshModel(), {4, 0}));
    EXPECT_EQ(Slot("tintColor"), before);
    EXPECT_EQ(Mat::GetMaterialParameterTable()->GetValue(before)[3], 9.0f);
}

// One way to spoil a good description, with a piece of the message the refusal must log. The
// sprite flag picks the sprite model as the starting point instead of the mesh.
struct Damage {
    const char* name;
    std::function<void(VfxModelDescription&)> change;
    const char* message;
    bool sprite = false;
};

TEST_F(VfxModelBuilderTest, DamagedModelsAreRefusedWithTheirCause) {
    const Damage damages[] = {
        {"sixteen materials", [](VfxModelDescription& d) { d.materials.resize(16, d.materials[1]); },
         "16 materials"},
        {"a child cycle",
         [](VfxModelDescription& d) {
             // Nodes 1 and 2 end up listing each other while node 0 lists nothing. The loop cannot
             // be reached from node 0, so a check that walked down from there would miss it.
             d.nodeValues.push_back(d.nodeValues[1]);
             d.nodes[0].children = {};
             d.nodes[1].children = {2};
             d.nodes.push_back({0, -1, 2, -1, 0, {1}});
         },
         "form a cycle"},
        {"a node listing itself", [](VfxModelDescription& d) { d.nodes[1].children = {1}; }, "lists child 1"},
        {"a node listed twice",
         [](VfxModelDescription& d) {
             d.nodes[0].children = {1, 1};
         },
         "listed twice"},
        {"a child past the nodes", [](VfxModelDescription& d) { d.nodes[0].children = {7}; },
         "lists child 7"},
        {"a sprite entry past the vertex buffers",
         [](VfxModelDescription& d) {
             // The sprite model has three vertex buffers, 0 to 2. Entry 0 is valid, so the second
             // one must be the cause.
             d.spriteBuffers[0].indices = {0, 5};
         },
         "names vertex buffer 5", true},
        {"index buffer 9 of 2",
         [](VfxModelDescription& d) {
             // Vertex buffer 1 exists, which leaves the index half of the pair as the one bad
             // value.
             d.modelBuffers[1].pairs = {1, 9};
         },
         "index buffer 9 of 2"},
        {"more singles than vertex buffers",
         [](VfxModelDescription& d) { d.modelBuffers.push_back(d.modelBuffers[0]); }, "3 model buffers"},
        {"97 slots in one material",
         [](VfxModelDescription& d) {
             // Every parameter gets a name of its own, since equal names would share a slot and
             // the count would stay low. The first material is emptied below, so the refusal can
             // only concern the second.
             d.names[5].clear();
             d.materials[1].parameters.clear();
             for (int i = 0; i < 97; ++i) {
                 d.names[5].push_back("p" + std::to_string(i));
                 d.materials[1].parameters.push_back({0, 1, 0, {1.0f}, std::int16_t(i)});
             }
             d.materials[0].parameters.clear();
         },
         "more than 96 slots"},
        {"sprite and model buffers",
         [](VfxModelDescription& d) {
             d.spriteBuffers = {{0, {0}}};
         },
         "sprite and model buffers together"},
        {"a sixteen-element declaration",
         [](VfxModelDescription& d) {
             // The model's one declaration is taken from vertex buffer 0, so its element list is
             // the one to overfill. A declaration holds 15 elements at most.
             d.vertexBuffers[0].elements.clear();
             for (std::uint16_t i = 0; i < 16; ++i)
                 d.vertexBuffers[0].elements.push_back({6, 4, 10, std::uint16_t(i % 3)});
         },
         "16 elements"},
        {"a node value past the values", [](VfxModelDescription& d) { d.nodes[1].indexB = 4; },
         "node value 4"},
        {"an attachment past the singles", [](VfxModelDescription& d) { d.nodeValues[1].indexB = 2; },
         "single buffer 2 of 2"},
        {"a declaration past the vertex buffers", [](VfxModelDescription& d) { d.declarations = {3}; },
         "vertex buffer 3 of 2"},
        {"a parameter name past the names",
         [](VfxModelDescription& d) { d.materials[1].parameters[0].name = 8; }, "names 8"},
        {"a sprite of two vertices", [](VfxModelDescription& d) { d.vertexBuffers[2] = Triangle(0, 2); },
         "has 2 vertices", true},
        {"no index buffers", [](VfxModelDescription& d) { d.indexBuffers.clear(); },
         "no vertex or index buffers"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each row starts from a fresh description, so damage does not add up from one row to the
        // next.
        VfxModelDescription d = damage.sprite ? SpriteModel() : MeshModel();
        damage.change(d);
        // Created inside the loop so that a message logged for an earlier row cannot satisfy this
        // one.
        LogCapture log;
        EXPECT_FALSE(BuildAt(d, {4, 0}));
        EXPECT_TRUE(log.Contains(damage.message));
        // A refused build must leave nothing half made, whichever stage found the damage.
        EXPECT_EQ(model_.GetNodeCount(), 0u);
        EXPECT_EQ(model_.GetMaterialCount(), 0u);
    }
}

TEST_F(VfxModelBuilderTest, AFullParameterTableRefusesTheBuild) {
    Mat::DataTableMap* table = Mat::GetMaterialParameterTable();
    // The 1000 is just an upper limit; the loop stops at the first name the table does not accept.
    // The model's own names then find no room.
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "filler" + std::to_string(i);
        if (table->AddParameterAnySlot(name.c_str(), 0, 0, 16) != Mat::kAddOk) break;
    }
    LogCapture log;
    EXPECT_FALSE(BuildAt(MeshModel(), {4, 0}));
    EXPECT_TRUE(log.Contains("registration answered"));
    EXPECT_EQ(model_.GetMaterialCount(), 0u);
}

TEST_F(VfxModelBuilderTest, TooManyVertexBuffersForTheSignaturesRefuseTheConversion) {
    alignas(16) static std::uint8_t small[128];
    VMem::SetTemporalBuffer(small, sizeof small);
    LogCapture log;
    // An old version is needed here because the conversion is what uses this memory. Unlike the
    // creation of a declaration, which ends the process, it logs the message and refuses the
    // build.
    EXPECT_FALSE(BuildAt(MeshModel(), {2, 1}));
    EXPECT_TRUE(log.Contains("give me more temporal buffer."));
}

}  // namespace
