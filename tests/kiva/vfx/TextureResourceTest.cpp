// Texture resources over writer-built "vtex" binaries on the stand-in device: the texture
// object from the record, the dummy fallbacks (a record of another kind, a non-zero word at
// 36, a short record, no descriptor), the dummy's red texels and life, bare engine textures,
// moves and replacement.
#include "LogCapture.h"
#include "RenderDeviceFixture.h"

#include <Kiva/Engine/KivaVfx/Kax/Factory/ResourceNodeFactories.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>

#include <writers/VtexWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace R = Varn::Kiva::Engine::Vfx::Kax::Resource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using fixtures::VtexDescription;
using fixtures::WriteVtex;
using vfxtest::LogCapture;

// Builds vtex binaries in memory, wraps them in handles and checks which texture an
// ExTextureResource ends up with: one of its own or the dummy shared by the fixture. Further tests
// start from a bare engine texture, move the bytes under a live resource, or swap the handle. The
// fixture installs the manager and the dummy before each test and removes them afterwards.
// Throughout, the bytes and the handle have to stay alive for as long as a resource observes them,
// which decides the order of declarations and resets.
constexpr std::uint8_t kCategory = 14;

// Textures name no other resources: a finder that finds nothing.
struct NoFinder : Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReference {
    void AddReferenceObserver(Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReferenceObserver*) override {}
    Varn::Kiva::Engine::Vfx::IVfxObject::IResource* FindResource(std::uint32_t, const void*) override {
        return nullptr;
    }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

class TextureResource : public vfxtest::RenderDevice {
protected:
    void SetUp() override {
        RenderDevice::SetUp();
        // The manager becomes the default before the dummy is created, and TearDown undoes the two
        // steps in reverse, so the dummy never exists without a default manager.
        X::ExResourceManager::SetDefault(&manager);
        X::ExTextureResource::CreateDummyExTextureResource_Static();
    }
    void TearDown() override {
        X::ExTextureResource::DeleteDummyExTextureResource();
        X::ExResourceManager::SetDefault(nullptr);
        RenderDevice::TearDown();
    }
    // A resource over binary, which the caller keeps, behind a handle of the test's own.
    std::unique_ptr<X::ExTextureResource> Make(std::vector<std::uint8_t>& binary) {
        // The handle receives the raw data pointer, so the caller must not resize the vector while
        // the resource is in use. Each handle is allocated separately because the resource keeps
        // being tied to its address: growing the vector moves the unique_ptrs, not the handles.
        handles.push_back(std::make_unique<M::Handle>(kCategory, binary.data(), 0));
        return std::make_unique<X::ExTextureResource>(kCategory, handles.back().get(), std::uint32_t(binary.size()),
                                                      &finder);
    }
    static R::KaxTexture* DummyTexture() { return X::ExTextureResource::GetDummy()->GetTexture(); }

    // Declared in the fixture, so it outlives the resources that are locals of a test body;
    // TearDown clears the default pointer before this member is destroyed.
    X::ExResourceManager manager{nullptr, 16000};
    NoFinder finder;
    std::vector<std::unique_ptr<M::Handle>> handles;
};

TEST_F(TextureResource, AKindOneRecordBuildsItsOwnTextureFromTheDescriptor) {
    VtexDescription d;
    d.id = "stone";
    d.word = 0x1234;
    std::vector<std::uint8_t> binary = WriteVtex(d);
    auto r = Make(binary);
    R::KaxTexture* t = r->GetTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t, DummyTexture());
    // Kind 0 marks a texture built from the record; the fallback tests expect kind 1 from the
    // dummy.
    EXPECT_EQ(t->GetTextureKind(), 0u);
    EXPECT_EQ(t->GetOwner(), r.get());
    EXPECT_EQ(t->GetTextureWord(), 0x1234u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->GetId())), "stone");
    EXPECT_TRUE(r->GetFlags() & X::ExBaseResource::kFlagBuilt);
    // A resource with its own texture counts that texture plus its own object size. With the
    // dummy, only the object size is counted, as the fallback test checks.
    EXPECT_EQ(r->GetMemorySize(), t->GetMemorySize() + sizeof(X::ExTextureResource));
    ASSERT_NE(t->GetEffectTexture(), nullptr);
    auto device = t->GetEffectTexture()->GetDeviceTexture();
    ASSERT_NE(device, nullptr);
    // The 8 by 8 size comes from the description's defaults, which this test leaves unchanged.
    EXPECT_EQ(I().baseTexture->GetWidth(device), 8u);
    EXPECT_EQ(I().baseTexture->GetHeight(device), 8u);
}

// One way to spoil a valid description. The name becomes the test's suffix, so it has to be unique
// and made of letters and digits; edit can be a plain function pointer because the lambdas capture
// nothing.
struct Fallback {
    const char* name;
    void (*edit)(VtexDescription&);
};
// Each entry changes a single field, so a failing case points at one cause. The size limit follows
// from the word at 36: it takes bytes 36 to 39, so a record needs 40 bytes, and one of 32 ends
// before the word starts.
const Fallback kFallbacks[] = {
    {"RecordKindTwo", [](VtexDescription& d) { d.recordKind = 2; }},
    {"NonZeroWordAt36", [](VtexDescription& d) { d.word36 = 7; }},
    {"RecordShorterThan40", [](VtexDescription& d) { d.recordSize = 32; }},
    {"NoDescriptor", [](VtexDescription& d) { d.descriptor = false; }},
};

class TextureFallback : public TextureResource, public ::testing::WithParamInterface<Fallback> {};

TEST_P(TextureFallback, UsesTheDummyWithALevelTwoLineAndNoStop) {
    VtexDescription d;
    d.id = "odd";
    GetParam().edit(d);
    std::vector<std::uint8_t> binary = WriteVtex(d);
    // Capturing starts before Make because the line is logged while the resource is being
    // constructed.
    LogCapture log;
    auto r = Make(binary);
    EXPECT_EQ(r->GetTexture(), DummyTexture());
    EXPECT_EQ(r->GetTexture()->GetTextureKind(), 1u);
    // The text is matched literally, tag included; the rid is the id set in the description above.
    EXPECT_TRUE(log.Contains("[vfx.w2] [ExModelResource] alloc error. use dummy Texture. rid(odd)."));
    EXPECT_EQ(r->GetMemorySize(), sizeof(X::ExTextureResource));
    r.reset();  // the dummy's texture survives a resource that fell back to it
    EXPECT_EQ(DummyTexture()->GetTextureKind(), 1u);
    EXPECT_NE(DummyTexture()->GetEffectTexture()->GetDeviceTexture(), nullptr);
}

// The generator replaces the numeric suffix with the entry's name, as in
// Records/TextureFallback.UsesTheDummyWithALevelTwoLineAndNoStop/NoDescriptor.
INSTANTIATE_TEST_SUITE_P(Records, TextureFallback, ::testing::ValuesIn(kFallbacks),
                         [](const ::testing::TestParamInfo<Fallback>& info) { return std::string(info.param.name); });

TEST_F(TextureResource, TheDummyIsFourByFourOpaqueRedAndShared) {
    R::KaxTexture* t = DummyTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsShared());
    EXPECT_TRUE(X::ExTextureResource::GetDummy()->GetFlags() & X::ExBaseResource::kFlagUnregistered);
    // The cast is unchecked and holds only because the fixture's device creates its textures as
    // RI::Texture.
    auto* device = static_cast<vfxtest::RI::Texture*>(t->GetEffectTexture()->GetDeviceTexture());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->width, 4u);
    EXPECT_EQ(device->height, 4u);
    EXPECT_EQ(device->format, vfxtest::RI::kFormatA8R8G8B8);
    ASSERT_NE(device->texture, nullptr);
    ::plat::gpu::Surface* level = device->texture->GetSurfaceLevel(0);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const ::plat::gpu::Color c = level->ReadPixel(x, y);
            EXPECT_FLOAT_EQ(c.r, 1.0f);
            EXPECT_FLOAT_EQ(c.g, 0.0f);
            EXPECT_FLOAT_EQ(c.b, 0.0f);
            EXPECT_FLOAT_EQ(c.a, 1.0f);
        }
    // The level is a raw pointer that no destructor releases. The loop uses EXPECT, which carries
    // on after a mismatch, so this line is reached even when a texel is wrong.
    level->Release();
}

TEST_F(TextureResource, ABareEngineTextureIsWrappedAndReplaced) {
    auto first = Core()->CreateTexture(2, 2, 1, 0, 4, 1);
    auto second = Core()->CreateTexture(2, 2, 1, 0, 4, 1);
    // Three characters are given and the other 13 bytes are zero, which fills the fixed 16-byte
    // id.
    const std::uint8_t id[16] = {'d', 'y', 'n'};
    X::ExTextureResource r(kCategory, id, first);
    ASSERT_NE(r.GetTexture(), nullptr);
    EXPECT_EQ(r.GetTexture()->GetEffectTexture()->GetDeviceTexture(), first);
    // An unowned texture stays the caller's, before and after the replacement, which is why the
    // test destroys both itself.
    EXPECT_FALSE(r.GetTexture()->GetEffectTexture()->IsOwned());
    r.ReplaceEngineTexture(second);
    EXPECT_EQ(r.GetTexture()->GetEffectTexture()->GetDeviceTexture(), second);
    I().baseTexture->Destroy(first);
    I().baseTexture->Destroy(second);
}

// The host hands the "vtex" factory a texture it already has: no data, no block, no handle,
// and no reference resource is needed; the node answers the id as its name.
TEST_F(TextureResource, TheTextureFactoryMakesANodeOverAnEngineTextureNamedAfterTheId) {
    namespace F = Varn::Kiva::Engine::KivaVfx::Kax::Factory;
    namespace Sg = Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
    namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
    auto device = Core()->CreateTexture(2, 2, 1, 0, 4, 1);
    // The name fills all 16 bytes and leaves no terminator, so the ids below are compared with
    // memcmp over 16 bytes and not as strings.
    const std::uint8_t id[16] = {'s', 'c', 'r', 'e', 'e', 'n', '_', 'c', 'a', 'p', 't', 'u', 'r', 'e', '_', '1'};
    F::EffectResourceNodeFactory textures(nullptr, IV::kResourceTypeVtex);
    F::EffectResourceNodeFactory models(nullptr, IV::kResourceTypeVmdl);
    // The factory's resource type decides: given the same arguments, the one for models answers
    // null.
    EXPECT_EQ(models.CreateNodeFromTexture(id, device), nullptr);
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode> made(
        textures.CreateNodeFromTexture(id, device));
    auto* node = Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sg::TextureResourceSgnode>(made.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetErrorCode(), 0u);
    EXPECT_EQ(node->GetResourceType(), IV::kResourceTypeVtex);
    EXPECT_EQ(std::memcmp(node->GetResourceId().chars, id, 16), 0);
    EXPECT_EQ(node->GetDataBlock(), nullptr);
    EXPECT_EQ(node->GetEffectsHandle(), nullptr);
    EXPECT_TRUE(node->IsBuilt());
    EXPECT_FALSE(node->HasBuildFailed());
    auto* resource = static_cast<X::ExTextureResource*>(node->GetRuntimeResource());
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(std::memcmp(resource->GetResourceId(), id, 16), 0);
    ASSERT_NE(resource->GetTexture(), DummyTexture());
    EXPECT_EQ(resource->GetTexture()->GetEffectTexture()->GetDeviceTexture(), device);
    // Such a node's texture is the one the host may swap later.
    auto next = Core()->CreateTexture(2, 2, 1, 0, 4, 1);
    resource->ReplaceEngineTexture(next);
    EXPECT_EQ(resource->GetTexture()->GetEffectTexture()->GetDeviceTexture(), next);
    made = nullptr;  // the node and its resource go; the engine textures stay the host's
    I().baseTexture->Destroy(device);
    I().baseTexture->Destroy(next);
}

TEST_F(TextureResource, AMovedBinaryIsReBasedWithoutTheMovedMark) {
    std::vector<std::uint8_t> one = WriteVtex(VtexDescription{});
    // The 8192 spare bytes leave room for the image to start at 4096 and still end inside the
    // buffer, so the move needs no reallocation.
    std::vector<std::uint8_t> space(one.size() + 8192, 0);
    std::memcpy(space.data(), one.data(), one.size());
    auto r = Make(space);
    R::KaxTexture* t = r->GetTexture();
    ASSERT_NE(t, DummyTexture());
    // memmove is required because source and destination overlap whenever the image is longer than
    // 4096 bytes.
    std::memmove(space.data() + 4096, space.data(), one.size());
    // Overwrites the old start up to exactly where the new copy begins, so a pointer that was not
    // re-based would read 0xEE bytes instead of a leftover valid image.
    std::memset(space.data(), 0xEE, 4096);
    LogCapture log;
    // Called once the bytes are already in their new place; the argument matches the distance they
    // were moved.
    handles.back()->Move(4096);
    EXPECT_EQ(r->GetBinary().image.Base(), space.data() + 4096 + r->GetBinary().imageOffset);
    EXPECT_FALSE(r->GetFlags() & X::ExBaseResource::kFlagMoved);
    // The texture object keeps its address across the move, so pointers to it remain usable.
    EXPECT_EQ(r->GetTexture(), t);
    EXPECT_TRUE(log.Contains("gc. src("));
}

TEST_F(TextureResource, AReplacementWithANonZeroWordAt36FallsBackToTheDummy) {
    std::vector<std::uint8_t> good = WriteVtex(VtexDescription{});
    auto r = Make(good);
    // Confirms that the resource starts with its own texture; otherwise the dummy found later
    // would say nothing about the replacement.
    ASSERT_NE(r->GetTexture(), DummyTexture());
    VtexDescription d;
    d.word36 = 1;
    std::vector<std::uint8_t> bad = WriteVtex(d);
    M::Handle handle(kCategory, bad.data(), 0);
    // Starts after the first build, so the matched line can come only from ReplaceHandle.
    LogCapture log;
    r->ReplaceHandle(&handle);
    EXPECT_EQ(r->GetTexture(), DummyTexture());
    EXPECT_TRUE(log.Contains("use dummy Texture."));
    r.reset();  // before the handle it observes
}

TEST_F(TextureResource, AReplacementRebuildsItsOwnTextureFromTheNewRecord) {
    std::vector<std::uint8_t> good = WriteVtex(VtexDescription{});
    auto r = Make(good);
    VtexDescription d;
    d.word = 99;
    // Entry 3 of the descriptor ends up as the width. With 16 in place of the default 8, the check
    // below can tell the new record from the old one.
    d.desc[3] = 16;
    std::vector<std::uint8_t> next = WriteVtex(d);
    M::Handle handle(kCategory, next.data(), 0);
    r->ReplaceHandle(&handle);
    ASSERT_NE(r->GetTexture(), DummyTexture());
    EXPECT_EQ(r->GetTexture()->GetTextureWord(), 99u);
    EXPECT_EQ(I().baseTexture->GetWidth(r->GetTexture()->GetEffectTexture()->GetDeviceTexture()), 16u);
    // The local handle was declared after r and would be destroyed first, so the resource is
    // released here while the handle it observes still exists.
    r.reset();
}

using TextureResourceDeathTest = TextureResource;

// EXPECT_DEATH runs its statement in a child process, so r and the dummy are intact here for the
// second check and for TearDown. GoogleTest runs suites whose names end in DeathTest ahead of the
// others.
TEST_F(TextureResourceDeathTest, EngineTextureReplacementOfABinaryTextureAndDeletingASharedObjectStop) {
    std::vector<std::uint8_t> binary = WriteVtex(VtexDescription{});
    auto r = Make(binary);
    // The second argument is a regular expression matched against the child's stderr, hence the
    // escaped full stop.
    EXPECT_DEATH(r->ReplaceEngineTexture(nullptr), "non type\\.");
    EXPECT_DEATH(R::BaseResource::Destroy(DummyTexture()), "not delete this instance\\.");
}

}  // namespace
