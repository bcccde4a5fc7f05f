// The sky block's tables reach the draw context's sky slots and leave them again.
#include <app/common/loader/BgSkyTables.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cstring>
#include <vector>

#include <writers/TextureDataWriter.h>
#include "../../../../kiva/memory/MovableTestSupport.h"

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The texture nodes of a test lie over handles in a 1 MiB heap of their own, so SetUp brings up
// the device and installs that heap before Table() can be called.
class SkyTables : public ::testing::Test {
protected:
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        Alt::SetResourceSeparateHeap(heap_.Get());
    }
    void TearDown() override {
        // The node references go first, while the heap under their data and the render interface
        // are still in place.
        nodes_.clear();
        Alt::SetResourceSeparateHeap(nullptr);
        RI::Finalize();
        plat::gpu::testing::reset();
    }
    // Writes a small image into texture data, copies it into a heap handle and builds the node
    // over that. The returned pointer is borrowed: nodes_ holds the reference until TearDown.
    R::TextureResourceNodeDDX* Table(const char* name) {
        const fixtures::Bytes bytes =
            fixtures::WriteTextureData({fixtures::WriteDdsImage(4, 2, 0xFF204060), 1, false, 0, 0, false});
        Alt::IHandle* h = heap_->AllocateHandle(bytes.size(), 16, "txb");
        std::memcpy(h->GetAddress(), bytes.data(), bytes.size());
        nodes_.emplace_back(R::TextureResourceNodeDDX::CreateOnHandle(&R::kTypeTxb, name, h, nullptr));
        return nodes_.back().Get();
    }
    memtest::SeparateHeap heap_{1 << 20};
    std::vector<SG::ReferencePtr<R::TextureResourceNodeDDX>> nodes_;
};

TEST_F(SkyTables, TheThreeTablesGoToTheContextAndAreClearedAgain) {
    // The context is not passed to the calls below; they find it themselves, so it must be alive
    // before them.
    R::DrawContext context;
    SG::ReferencePtr<SG::Resource::ResourceNode> block(new (::Varn::Kiva::Engine::Memory::MakeTag("Test"))
                                                          SG::Resource::ResourceRoot(FixedName::fromText("map460")));
    R::TextureResourceNodeDDX* chroma = Table("cm_sky_color1");
    R::TextureResourceNodeDDX* polar = Table("polari_sam1");
    R::TextureResourceNodeDDX* other = Table("solar_sam2");  // not a sky table
    // The near miss goes in as first child: it differs from "solar_sam1" in its last digit, so
    // neither position nor a shared prefix may decide the match.
    block->AddChild(other);
    block->AddChild(chroma);
    block->AddChild(polar);
    // A null texture would equal an empty slot, and the comparisons below would then prove
    // nothing.
    ASSERT_NE(chroma->GetTexture(), nullptr);
    ASSERT_NE(polar->GetTexture(), nullptr);

    vireo::loader::applySkyTables(block.Get());
    EXPECT_EQ(context.skyChromaTexture, chroma->GetTexture());
    EXPECT_EQ(context.skyPolarisationTexture, polar->GetTexture());
    EXPECT_EQ(context.skySolarTexture, nullptr);  // the block has none

    R::TextureResourceNodeDDX* solar = Table("solar_sam1");
    block->AddChild(solar);
    // The children are looked up anew on this call, so a table added after the first one still
    // reaches its slot.
    vireo::loader::applySkyTables(block.Get());
    EXPECT_EQ(context.skySolarTexture, solar->GetTexture());

    vireo::loader::applySkyTables(nullptr);  // no node: the slots stay
    EXPECT_EQ(context.skyChromaTexture, chroma->GetTexture());

    vireo::loader::clearSkyTables();
    EXPECT_EQ(context.skyChromaTexture, nullptr);
    EXPECT_EQ(context.skyPolarisationTexture, nullptr);
    EXPECT_EQ(context.skySolarTexture, nullptr);
}

TEST_F(SkyTables, WithoutADrawContextNothingHappens) {
    // Were a context left over, the two calls below would have slots to write and the test would
    // miss its case.
    ASSERT_EQ(R::GetDrawContext(), nullptr);
    vireo::loader::applySkyTables(nullptr);
    vireo::loader::clearSkyTables();
}

}  // namespace
