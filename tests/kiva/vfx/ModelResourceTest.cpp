// Model resources over writer-built "vmdl" binaries on the stand-in device: the texture list
// as the reference table (checked against the binary), the red cube and the fallbacks to it
// (a record of another kind, a model kind above 1, a short record, a list past the binary),
// builds, the dummy's life and moves.
#include "LogCapture.h"
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Resource/KaxModel.h>

#include <writers/VtexWriter.h>

#include <writers/VmdlWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace R = Varn::Kiva::Engine::Vfx::Kax::Resource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
using fixtures::VmdlDescription;
using fixtures::WriteVmdl;
using vfxtest::LogCapture;
namespace probe = vfxtest::probe;

// Given both to the handles and to the resources built over them.
constexpr std::uint8_t kCategory = 14;

// Resource lookup backed by a map from name to resource. It ignores the requested type, so a test
// can return a resource of the wrong kind on purpose, and it answers null for names not in the
// table.
struct Finder : IV::IResourceReference {
    int lookups = 0;
    std::map<std::string, IV::IResource*> table;
    void AddReferenceObserver(IV::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(IV::IResourceReferenceObserver*) override {}
    IV::IResource* FindResource(std::uint32_t, const void* id) override {
        ++lookups;
        // An id is a 16-byte field that need not end in a zero when the name fills it, hence the
        // bounded length.
        auto it = table.find(std::string(static_cast<const char*>(id), strnlen(static_cast<const char*>(id), 16)));
        return it == table.end() ? nullptr : it->second;
    }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

class ModelResource : public vfxtest::RenderDevice {
protected:
    // The default manager is set before the dummy model is created, and TearDown undoes the steps
    // in reverse, so the dummy is deleted while the manager and the device are still there. A test
    // that deletes the dummy itself has to create it again before it ends.
    void SetUp() override {
        RenderDevice::SetUp();
        X::ExResourceManager::SetDefault(&manager);
        X::ExModelResource::CreateDummyExModelResource_Static();
    }
    void TearDown() override {
        X::ExModelResource::DeleteDummyExModelResource();
        X::ExResourceManager::SetDefault(nullptr);
        RenderDevice::TearDown();
    }
    // The handle points straight into the caller's vector, so the binary must outlive the resource
    // and must not be resized meanwhile. The handles belong to the fixture and therefore outlast
    // resources local to a test; holding them by unique_ptr keeps their addresses stable when the
    // list grows.
    std::unique_ptr<X::ExModelResource> Make(std::vector<std::uint8_t>& binary) {
        handles.push_back(std::make_unique<M::Handle>(kCategory, binary.data(), 0));
        return std::make_unique<X::ExModelResource>(kCategory, handles.back().get(), std::uint32_t(binary.size()),
                                                    nullptr, &finder);
    }
    // Reads the current dummy on every call, so it can only be used while the dummy exists.
    static R::BaseModel* Cube() { return X::ExModelResource::GetDummy()->GetModel(); }

    X::ExResourceManager manager{nullptr, 16000};
    Finder finder;
    std::vector<std::unique_ptr<M::Handle>> handles;
};

TEST_F(ModelResource, TheTextureListBecomesTheReferenceTable) {
    VmdlDescription d;
    d.textures = {"tex_a", "tex_b"};
    std::vector<std::uint8_t> binary = WriteVmdl(d);
    auto r = Make(binary);
    ASSERT_EQ(r->GetReferenceCount(), 2u);
    // Ids lie back to back, 16 bytes each, so the second one starts at offset 16.
    EXPECT_STREQ(reinterpret_cast<const char*>(r->GetReferenceIds() + 16), "tex_b");
    EXPECT_EQ(r->GetReferenceTypes()[0], IV::kResourceTypeVtex);
    // The names are already looked up during construction, at least once for each of the two
    // entries, although the model itself is not built yet.
    EXPECT_GE(finder.lookups, 2);
    EXPECT_FALSE(r->GetFlags() & X::ExBaseResource::kFlagBuilt);  // built later
}

TEST_F(ModelResource, AnEmptyListSetsUpWithoutTablesAndASecondBuildKeepsTheFirst) {
    std::vector<std::uint8_t> binary = WriteVmdl(VmdlDescription{});
    auto r = Make(binary);
    EXPECT_EQ(r->GetReferenceCount(), 0u);
    // The flag means that the table step is done, not that there are entries: it is set with a
    // count of 0.
    EXPECT_TRUE(r->GetFlags() & X::ExBaseResource::kFlagReferenceTables);
    r->Build();
    R::BaseModel* first = r->GetModel();
    ASSERT_NE(first, nullptr);
    LogCapture log;
    r->Build();
    EXPECT_TRUE(log.Contains("have no use Build."));
    EXPECT_EQ(r->GetModel(), first);
}

// One way to spoil a description before it is written. The name becomes the suffix of the
// generated test, so it must be unique and made of letters, digits or underscores.
struct Fallback {
    const char* name;
    void (*edit)(VmdlDescription&);
};
const Fallback kFallbacks[] = {
    {"RecordKindTwo", [](VmdlDescription& d) { d.recordKind = 2; }},
    {"ModelKindTwo", [](VmdlDescription& d) { d.modelKind = 2; }},
    {"RecordShorterThan72", [](VmdlDescription& d) { d.recordSize = 40; }},
};

class ModelFallback : public ModelResource, public ::testing::WithParamInterface<Fallback> {};

// Each parameter breaks a single field, so a failure points to the one check that let the record
// through. The id is set to "odd" so that the log line can be matched to this resource.
TEST_P(ModelFallback, BuildsTheCubeWithItsMemorySizeAndNoStop) {
    VmdlDescription d;
    d.id = "odd";
    GetParam().edit(d);
    std::vector<std::uint8_t> binary = WriteVmdl(d);
    auto r = Make(binary);
    LogCapture log;
    r->Build();
    EXPECT_EQ(r->GetModel(), Cube());
    EXPECT_EQ(r->GetModel()->GetModelKind(), 3u);
    EXPECT_TRUE(log.Contains("[vfx.w2] [ExModelResource] alloc error. use dummy model. rid(odd)."));
    // A resource that fell back reports the shared cube's size plus its own object size, as if the
    // cube were its own model.
    EXPECT_EQ(r->GetMemorySize(), Cube()->GetMemorySize() + sizeof(X::ExModelResource));
    r.reset();  // the cube survives a resource that fell back to it
    EXPECT_EQ(Cube()->GetModelKind(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Records, ModelFallback, ::testing::ValuesIn(kFallbacks),
                         [](const ::testing::TestParamInfo<Fallback>& info) { return std::string(info.param.name); });

TEST_F(ModelResource, ATextureListPastTheBinaryListsNothingAndBuildsTheCube) {
    VmdlDescription d;
    d.textures = {"tex_a"};
    std::vector<std::uint8_t> binary = WriteVmdl(d);
    // The count word claims 200 entries.
    const std::uint32_t at = fixtures::ResourceBinaryWriter::kImageOffset + 24 /* image header */ + 36;
    std::uint32_t count = 0;
    std::memcpy(&count, binary.data() + at, 4);
    // Proves that the computed offset really hits the count word. If the writer's layout changed,
    // the test would stop here instead of overwriting some other field and passing or failing for
    // the wrong reason.
    ASSERT_EQ(count, 1u) << "the record sits right after the image header";
    count = 200;
    std::memcpy(binary.data() + at, &count, 4);
    auto r = Make(binary);
    // A list that can't fit is dropped whole: not even the one real entry is kept.
    EXPECT_EQ(r->GetReferenceCount(), 0u);
    r->Build();
    EXPECT_EQ(r->GetModel(), Cube());
}

TEST_F(ModelResource, TheCubeHasSixOutwardFacesOfFourRedCorners) {
    const auto* cube = dynamic_cast<const R::KaxDummyModel*>(Cube());
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->IsShared());
    const R::KaxDummyModel::Vertex* v = cube->GetVertices();
    // Outward normals in face order: -x, +x, -y, +y, -z, +z. Scaled by 0.5 they also give the
    // plane each face lies in, so face 1 with normal (1, 0, 0) has all its corners at x = 0.5.
    const float expected[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            // The 24 vertices are grouped by face, four in a row: face 2 uses vertices 8 to 11.
            const R::KaxDummyModel::Vertex& x = v[4 * f + k];
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(x.normal[c], expected[f][c]) << f;
                EXPECT_FLOAT_EQ(std::fabs(x.position[c]), 0.5f);
                // Every corner of a face lies on the face's side.
                if (expected[f][c] != 0) {
                    EXPECT_FLOAT_EQ(x.position[c], 0.5f * expected[f][c]);
                }
            }
            EXPECT_EQ(x.colour, 0xFF0000FFu);
        }
    EXPECT_EQ(cube->GetMeshCount(), 1u);
    const auto* box = cube->GetBoundingBox();
    EXPECT_FLOAT_EQ(box->min.x, -0.5f);
    EXPECT_FLOAT_EQ(box->max.z, 0.5f);
}

// The quads themselves have no device primitive on this renderer: the world matrix is set
// for them and put back.
TEST_F(ModelResource, TheCubeDrawLeavesTheWorldMatrixAtIdentity) {
    // Starts from scale 2 and translation (1, 2, 3), so an identity matrix afterwards can only
    // come from the draw.
    float scaled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
    Core()->SetTransform(0, scaled);
    Cube()->Draw();
    float after[16];
    Core()->GetTransform(0, after);
    // In a flat 4x4 matrix the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(after[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(ModelResource, AMovedBinaryIsReBasedAndMarkedMoved) {
    std::vector<std::uint8_t> one = WriteVmdl(VmdlDescription{});
    // The spare 8192 bytes leave room for the copy at offset 4096, so the binary moves inside one
    // allocation that stays valid throughout.
    std::vector<std::uint8_t> space(one.size() + 8192, 0);
    std::memcpy(space.data(), one.data(), one.size());
    auto r = Make(space);
    // The bytes go first and the handle is told second, so the data is already in place when the
    // resource re-bases. Source and target overlap if the binary is longer than 4096 bytes, which
    // memmove allows.
    std::memmove(space.data() + 4096, space.data(), one.size());
    handles.back()->Move(4096);
    EXPECT_EQ(r->GetBinary().image.Base(), space.data() + 4096 + r->GetBinary().imageOffset);
    EXPECT_TRUE(r->GetFlags() & X::ExBaseResource::kFlagMoved);
}

// Texture-list entries bind the named texture resource's effect texture; a missing one, and
// one found as a resource without a texture object, bind the dummy texture's, no stop.
TEST_F(ModelResource, TextureEntriesWithoutATextureObjectBindTheDummyTexture) {
    // The fixture only looks after the dummy model, so this test creates and deletes the dummy
    // texture itself.
    X::ExTextureResource::CreateDummyExTextureResource_Static();
    std::vector<std::uint8_t> textureBinary = fixtures::WriteVtex(fixtures::VtexDescription{});
    handles.push_back(std::make_unique<M::Handle>(kCategory, textureBinary.data(), 0));
    X::ExTextureResource texture(kCategory, handles.back().get(), std::uint32_t(textureBinary.size()), &finder);
    std::vector<std::uint8_t> modelBinary = WriteVmdl(VmdlDescription{});
    auto model = Make(modelBinary);
    finder.table["stone"] = &texture;
    finder.table["not_a_texture"] = model.get();
    auto* dummy = X::ExTextureResource::GetDummy()->GetTexture()->GetEffectTexture();
    // Builds a zero-padded 16-byte id. The buffer is static and shared by all calls, so an id is
    // good only until the next call, and the text must not exceed 16 characters.
    auto id = [](const char* text) {
        static std::uint8_t bytes[16];
        std::memset(bytes, 0, 16);
        std::memcpy(bytes, text, std::strlen(text));
        return bytes;
    };
    LogCapture log;
    EXPECT_EQ(R::FindModelTexture(&finder, IV::kResourceTypeVtex, id("stone")), texture.GetTexture()->GetEffectTexture());
    // Without this the check above could pass with both sides being the dummy.
    EXPECT_NE(texture.GetTexture()->GetEffectTexture(), dummy);
    EXPECT_EQ(R::FindModelTexture(&finder, IV::kResourceTypeVtex, id("absent")), dummy);
    EXPECT_TRUE(log.Contains("[vfx.w2] [KaxModel] missing texture resource. (rid(absent))"));
    // The lookup succeeds here but yields a model resource, so a different warning is expected
    // than for a name that isn't found.
    EXPECT_EQ(R::FindModelTexture(&finder, IV::kResourceTypeVmdl, id("not_a_texture")), dummy);
    EXPECT_TRUE(log.Contains("[vfx.w2] [KaxModel] missing cache texture. (rid(not_a_texture))"));
    model.reset();
    X::ExTextureResource::DeleteDummyExTextureResource();
}

// A resource that fell back never reads the cube again on its way out: the dummy may have
// gone first at shut-down.
TEST_F(ModelResource, AResourceThatFellBackOutlivesTheDummy) {
    VmdlDescription d;
    d.recordKind = 2;
    std::vector<std::uint8_t> binary = WriteVmdl(d);
    auto r = Make(binary);
    r->Build();
    ASSERT_EQ(r->GetModel(), Cube());
    X::ExModelResource::DeleteDummyExModelResource();
    r.reset();
    // TearDown deletes the dummy, so one is put back for it.
    X::ExModelResource::CreateDummyExModelResource_Static();
}

TEST_F(ModelResource, DestroyingTheDummyDeletesTheCube) {
    LogCapture log;
    // Deleting must also clear the global pointer, so that GetDummy answers null and not a stale
    // address. The dummy is then created again, which both checks the creation message and
    // restores what TearDown expects.
    X::ExModelResource::DeleteDummyExModelResource();
    EXPECT_EQ(X::ExModelResource::GetDummy(), nullptr);
    EXPECT_TRUE(log.Contains("[ExModelResource(x"));
    X::ExModelResource::CreateDummyExModelResource_Static();
    EXPECT_TRUE(log.Contains("[ExModelResource] create dummy model."));
}

}  // namespace
