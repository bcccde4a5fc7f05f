// The background loader over a live file controller: block textures streamed into movable
// blocks and the extension layouts' images laid over their start.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/main/AppGameMemoryStateChecker.h>

#include "../io/IoFixture.h"
#include "FakeMovableSpace.h"
#include <writers/MapSetRowWriter.h>

using namespace vireo::loader;
using vireo::loader::test::FakeMovableSpace;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.BgStream");

// Every node gets one "txb" child, so the texture upload reaches it.
class TxbGraph : public IResourceGraphBuild {
public:
    std::int32_t beginAsyncBuild(const char*) override { return 1; }
    // The whole node is built in the first step, so a build ends with kCreated at once. The result
    // goes out through the untyped target, which the cast below takes to be a ModelInitTarget.
    StepResult stepAsyncBuild(void* target, std::int32_t, const char* shortName, const char*, void*,
                              const std::uintptr_t[5]) override {
        auto* node = new (kTag) SG::DefaultResourceNode;
        node->SetResourceId(FixedName::fromText(shortName));
        auto* txb = new (kTag) SG::DefaultResourceNode;
        // Cuts the first 9 characters off the block name: "b_loc003_m005" gives "m005", the key
        // the tests look up in gUploads. A name shorter than 9 characters would make substr throw.
        txb->SetResourceId(FixedName::fromText(std::string(shortName).substr(9).c_str()));
        txb->SetResourceType(SG::MakeTypeCode("txb"));
        node->AddChild(txb);
        // This reference belongs to the target. Without it the node handed over would have no
        // counted holder.
        node->AddRef();
        static_cast<ModelInitTarget*>(target)->node = node;
        return kCreated;
    }
    void endAsyncBuild(std::int32_t) override {}
};

// A second upload under the same name replaces the first, so after a layout switch the entry holds
// the texture as last sent.
std::map<std::string, std::vector<std::uint8_t>> gUploads;  // txb name -> bytes last uploaded
std::map<std::string, MapSetRow> gRows;
// Maps a block to its extension layouts 0 and 1, where -1 means that slot is unused. Blocks
// missing here make the blockExtLayouts hook answer false.
std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> gExtLayouts;

// The casts turn a first number of -1 into 0xffffffff before it is formatted. The tests use that
// pair for files that belong to the scene, and (3, block) for files of the location.
std::uint64_t idOf(std::int32_t a, std::int32_t b, std::uint32_t subKind) {
    return bgFileId(FixedName::formatHexIdPair(std::uint32_t(a), std::uint32_t(b)), subKind);
}

std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t value) { return std::vector<std::uint8_t>(size, value); }

class BgStreams : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        // The threadsafe style runs the test binary afresh for a death test instead of going on
        // from a plain fork, which matters when other threads may be alive.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ControllerFixture::SetUp();
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        // The tests count what is still live in this space once the loader is gone, so a texture
        // or body that was not given back shows up as a nonzero liveCount.
        Alt::SetResourceSeparateHeap(&space_);
        setLoaderMemoryChecker(&checker_);
        setResourceGraphBuild(&graph_);
        setTxbUpload([](SG::ResourceNode* node, const void* data, std::uint32_t size) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            // Copies the bytes during the call. The recorded upload therefore keeps its contents
            // when the loader later changes or frees its buffer.
            gUploads[node->GetResourceId().c_str()] = std::vector<std::uint8_t>(bytes, bytes + size);
        });
        gUploads.clear();
        gRows.clear();
        gExtLayouts.clear();
        BgLoaderHooks h;
        // The returned pointer leads into the row stored in gRows. Adding other rows does not move
        // it, because map entries keep their address, but erasing or overwriting the row would
        // affect a request that still uses it.
        h.findMapSetRow = [](const FixedName& name) -> const std::uint8_t* {
            auto it = gRows.find(name.c_str());
            return it == gRows.end() ? nullptr : reinterpret_cast<const std::uint8_t*>(it->second.words);
        };
        h.locationOfMapSet = [](const FixedName&) { return 3; };
        // When the block is not listed the two outputs stay untouched, so their values count only
        // after a true answer.
        h.blockExtLayouts = [](std::int32_t, std::int32_t block, std::int32_t* ext0, std::int32_t* ext1) {
            auto it = gExtLayouts.find(block);
            if (it == gExtLayouts.end()) return false;
            *ext0 = it->second.first;
            *ext1 = it->second.second;
            return true;
        };
        // Kept in the fixture and not handed to a loader yet: each test makes its own BgLoader and
        // may first add hooks, as the busy test does with renderBusy.
        hooks_ = h;
    }
    // Takes the global pointers back in the reverse order of SetUp. They point at members of this
    // fixture and would dangle in the next test if they stayed.
    void TearDown() override {
        setTxbUpload(nullptr);
        setResourceGraphBuild(nullptr);
        setLoaderMemoryChecker(nullptr);
        Alt::SetResourceSeparateHeap(nullptr);
        ControllerFixture::TearDown();
    }
    // Has to run before the map set is requested, since the files come from this pack. A failed
    // ASSERT leaves only this helper, not the calling test.
    void pack(const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& files) {
        std::vector<vireo::pack::PackEntry> entries;
        for (const auto& [id, bytes] : files)
            entries.push_back(vireo::io::test::entry(id, bytes, false, "bg/" + std::to_string(id)));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/bg_img.bin"));
    }
    // Block 0 and the given blocks of location 3 with bodies and 4,096-byte textures of 0x11.
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> blocks(std::vector<std::int32_t> numbers) {
        // Each block gets a 64-byte body and a 4,096-byte texture, the two sizes the budget sums
        // in the tests are made of. Block 0 is added because a map-set request loads it even when
        // the row does not name it.
        std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> files;
        numbers.push_back(0);
        for (std::int32_t b : numbers) {
            files.push_back({idOf(3, b, kBgBody), filled(64, std::uint8_t(b))});
            files.push_back({idOf(3, b, kBgTexture), filled(4096, 0x11)});
        }
        return files;
    }

    FakeMovableSpace space_{8 << 20};
    vireo::AppGameMemoryStateChecker checker_;
    TxbGraph graph_;
    BgLoaderHooks hooks_;
};

// The bytes of an upload as runs of (value, length).
std::vector<std::pair<int, std::size_t>> runs(const std::vector<std::uint8_t>& bytes) {
    // Equal neighbours are merged: the bytes 1, 1, 2 become (1, 2), (2, 1). Empty input gives no
    // runs, so a texture that was not uploaded compares unequal to any expected list.
    std::vector<std::pair<int, std::size_t>> out;
    for (std::uint8_t b : bytes) {
        if (out.empty() || out.back().first != b)
            out.push_back({b, 1});
        else
            ++out.back().second;
    }
    return out;
}

}  // namespace

TEST_F(BgStreams, ExtensionImagesLieSideBySideAtTheStartOfTheBlockTexture) {
    auto files = blocks({5, 6});
    const std::int32_t scene = -1;  // no scene loaded
    // The layout number is added to the file kind, so layouts 2 and 3 of one block have different
    // ids under the same number pair.
    files.push_back({idOf(scene, 5, kBgExtLayout + 2), filled(48, 2)});
    files.push_back({idOf(scene, 5, kBgExtLayout + 3), filled(48, 3)});
    files.push_back({idOf(scene, 5, kBgExtTexture + 2), filled(1024, 0xa2)});
    files.push_back({idOf(scene, 5, kBgExtTexture + 3), filled(1024, 0xa3)});
    // Later switched in from the location's own files.
    files.push_back({idOf(3, 5, kBgExtLayout + 4), filled(32, 4)});
    files.push_back({idOf(3, 5, kBgExtTexture + 4), filled(1024, 0xb4)});
    // Block 6's image is larger than half its texture.
    files.push_back({idOf(scene, 6, kBgExtLayout + 7), filled(16, 7)});
    // 2,064 is 129 times 16, so the size passes the rule on multiples of 16. It is over 2,048,
    // half of the 4,096-byte texture, and that alone keeps the image out.
    files.push_back({idOf(scene, 6, kBgExtTexture + 7), filled(2064, 0xc7)});
    pack(files);
    gExtLayouts[5] = {2, 3};
    gExtLayouts[6] = {7, -1};
    gRows["mset_a"] = vireo::loader::testing::mapSetRow(3, {5, 6});
    {
        BgLoader loader;
        loader.setHooks(hooks_);
        ASSERT_EQ(0, loader.requestMapSet(FixedName::fromText("mset_a")));
        using Runs = std::vector<std::pair<int, std::size_t>>;
        // The images of layouts 2 and 3 take 1,024 bytes each from offset 0, and the remaining
        // 2,048 bytes keep the block's own 0x11.
        EXPECT_EQ(runs(gUploads["m005"]), (Runs{{0xa2, 1024}, {0xa3, 1024}, {0x11, 2048}}));
        EXPECT_EQ(runs(gUploads["m006"]), (Runs{{0x11, 4096}}));
        EXPECT_EQ(runs(gUploads["m000"]), (Runs{{0x11, 4096}}));
        std::int32_t ext0 = 0, ext1 = 0;
        loader.getExtLayouts(5, &ext0, &ext1);
        EXPECT_EQ(2, ext0);
        EXPECT_EQ(3, ext1);
        loader.getExtLayouts(6, &ext0, &ext1);
        EXPECT_EQ(7, ext0);
        EXPECT_EQ(-1, ext1);
        // The sum covers the textures of blocks 0, 5 and 6, so the argument 5 does not select
        // block 5. The extension images add nothing, as they lie inside a texture that is already
        // counted.
        EXPECT_EQ(3 * 4096, checker_.getVideoCurrent(5));
        // Three bodies of 64 bytes plus the layouts 2, 3 and 7 make 304. Layout 7 counts although
        // its image was left out.
        EXPECT_EQ(3 * 64 + 48 + 48 + 16, checker_.getMainCurrent(5));

        // Command 44: layout 0 changes and comes from the (location, block) files.
        loader.switchExtLayouts(5, 4, 3);
        EXPECT_EQ(runs(gUploads["m005"]), (Runs{{0xb4, 1024}, {0xa3, 1024}, {0x11, 2048}}));
        loader.getExtLayouts(5, &ext0, &ext1);
        EXPECT_EQ(4, ext0);
        EXPECT_EQ(3, ext1);
        // Layout 2 gave back its 48 bytes and layout 4 added 32, which brings 304 down to 288.
        // Layout 3 was in both pairs and is counted once.
        EXPECT_EQ(3 * 64 + 32 + 48 + 16, checker_.getMainCurrent(5));
        // Passing -1 for both slots drops the layouts of block 5 only. The 16 bytes of block 6's
        // layout remain, giving 208.
        loader.switchExtLayouts(5, -1, -1);
        EXPECT_EQ(3 * 64 + 16, checker_.getMainCurrent(5));
        loader.unloadAll();
    }
    EXPECT_EQ(0, checker_.getVideoCurrent(5));
    EXPECT_EQ(0, checker_.getMainCurrent(5));
    EXPECT_EQ(0u, space_.liveCount());
}

// The device's busy state holds back every hand-over of a block texture to the main thread:
// the loads of a map set and a layout switch each wait until it has been idle.
std::int32_t gBusyLeft = 0;
std::int32_t gBusyPolls = 0;
TEST_F(BgStreams, TextureHandOversWaitWhileTheDeviceIsBusy) {
    auto files = blocks({5});
    files.push_back({idOf(3, 5, kBgExtLayout + 4), filled(32, 4)});
    pack(files);
    gRows["mset_a"] = vireo::loader::testing::mapSetRow(3, {5});
    hooks_.renderBusy = [] {
        ++gBusyPolls;
        // Answers busy once for each count left and then idle, without going below zero. Starting
        // from 2, the answers are true, true, false.
        return gBusyLeft > 0 && gBusyLeft-- > 0;
    };
    {
        BgLoader loader;
        loader.setHooks(hooks_);
        gBusyLeft = 3;
        gBusyPolls = 0;
        ASSERT_EQ(0, loader.requestMapSet(FixedName::fromText("mset_a")));
        EXPECT_EQ(0, gBusyLeft);
        // Three busy answers plus one idle answer for each of the blocks 0 and 5 make at least
        // five polls.
        EXPECT_GE(gBusyPolls, 3 + 2);  // both blocks asked at least once after the busy answers
        EXPECT_EQ(runs(gUploads["m005"]), (std::vector<std::pair<int, std::size_t>>{{0x11, 4096}}));
        gBusyLeft = 2;
        gBusyPolls = 0;
        gUploads.clear();
        loader.switchExtLayouts(5, 4, -1);
        EXPECT_EQ(0, gBusyLeft);
        // Exactly two busy answers and the idle one that ends the wait: the switch hands over a
        // single texture.
        EXPECT_EQ(3, gBusyPolls);
        // Layout 4 has no image file in the pack, yet the block's texture is handed over again.
        EXPECT_EQ(1u, gUploads.count("m005"));
        loader.unloadAll();
    }
    EXPECT_EQ(0u, space_.liveCount());
}

TEST_F(BgStreams, TheNextBlocksTextureIsStreamedWithItsPrefetchedBody) {
    pack(blocks({5, 6, 7}));
    gRows["mset_a"] = vireo::loader::testing::mapSetRow(3, {5, 6, 7});
    {
        BgLoader loader;
        loader.setHooks(hooks_);
        ASSERT_EQ(0, loader.requestMapSet(FixedName::fromText("mset_a")));
        for (const char* name : {"m000", "m005", "m006", "m007"})
            EXPECT_EQ(runs(gUploads[name]), (std::vector<std::pair<int, std::size_t>>{{0x11, 4096}})) << name;
        // Four textures give 16,384. A texture streamed ahead with the prefetched body and then
        // loaded again would push the budget above this.
        EXPECT_EQ(4 * 4096, checker_.getVideoCurrent(5));
        loader.unloadAll();
    }
    EXPECT_EQ(0, checker_.getVideoCurrent(5));
    EXPECT_EQ(0u, space_.liveCount());
}

// A block whose node is never built (no resource graph) or that has no body still holds its
// texture and packs: they go back when it unloads, with the budget.
TEST_F(BgStreams, ABlockWithoutANodeGivesEveryPartBack) {
    // SetUp has already installed the graph, so it is taken out here, before a loader exists.
    setResourceGraphBuild(nullptr);
    auto files = blocks({5});
    files.push_back({idOf(3, 6, kBgTexture), filled(4096, 0x11)});  // block 6: a texture, no body
    files.push_back({idOf(-1, 5, kBgScenePack), filled(80, 7)});
    files.push_back({idOf(-1, 5, kBgExtLayout + 1), filled(48, 1)});
    pack(files);
    gExtLayouts[5] = {1, -1};
    gRows["mset_a"] = vireo::loader::testing::mapSetRow(3, {5, 6});
    {
        BgLoader loader;
        loader.setHooks(hooks_);
        ASSERT_EQ(0, loader.requestMapSet(FixedName::fromText("mset_a")));
        EXPECT_TRUE(loader.isBlockLoaded(5));
        EXPECT_TRUE(loader.isBlockLoaded(6));
        EXPECT_EQ(nullptr, loader.findBlockNode(3, 5, false));
        EXPECT_EQ(3 * 4096, checker_.getVideoCurrent(5));
        // Only blocks 0 and 5 have bodies, 128 bytes in all. The scene pack adds 80 and the
        // extension layout 48, for a total of 256.
        EXPECT_EQ(2 * 64 + 80 + 48, checker_.getMainCurrent(5));
        // The scene pack and the layout are in the budget above but not in this count, so they do
        // not occupy blocks of the movable space.
        EXPECT_EQ(5u, space_.liveCount());  // three textures and the two bodies
        loader.unloadAll();
        EXPECT_EQ(0, loader.loadedCount());
    }
    EXPECT_EQ(0, checker_.getVideoCurrent(5));
    EXPECT_EQ(0, checker_.getMainCurrent(5));
    EXPECT_EQ(0u, space_.liveCount());
}

TEST_F(BgStreams, AnExtensionImageSizeNotAMultipleOf16Stops) {
    auto files = blocks({5});
    files.push_back({idOf(-1, 5, kBgExtLayout + 1), filled(16, 1)});
    // 1,000 leaves 8 over when divided by 16. It is well below half the texture, so the size limit
    // cannot be what stops the load.
    files.push_back({idOf(-1, 5, kBgExtTexture + 1), filled(1000, 0xa1)});
    pack(files);
    gExtLayouts[5] = {1, -1};
    gRows["mset_a"] = vireo::loader::testing::mapSetRow(3, {5});
    // The statement runs in a child process, so the loader is built inside it and the parent keeps
    // no half-finished load. The pattern is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            BgLoader loader;
            loader.setHooks(hooks_);
            loader.requestMapSet(FixedName::fromText("mset_a"));
        },
        "not a multiple of 16");
}
