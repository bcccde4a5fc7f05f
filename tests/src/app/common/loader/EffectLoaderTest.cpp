// The effect loader over an archive of effect packs (XKQ packages made by vireo-pack's
// writer) and their image banks, with copying node factories, a counting movable space and
// the memory budget watched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "FakeMovableSpace.h"
#include "KvqWriter.h"

using namespace vireo::loader;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

const Varn::Kiva::Engine::Memory::AllocTag kTag = Varn::Kiva::Engine::Memory::MakeTag("Test.EffectNode");

FixedName N(const char* text) { return FixedName::fromText(text); }

// Hits may overlap, since the search goes on one character past the last one. A text without the
// pattern gives 0.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Stands in for the real node factories: every entry becomes a DefaultResourceNode with the
// entry's type code and a copy of its bytes, so tests can look nodes up without any rendering.
class CopyFactory : public SGR::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SG::ReferencePtr<SGR::ResourceNode>& out, const std::uint32_t* type, const char*,
                              const void* data, std::uint32_t size, std::int32_t) override {
        auto* node = new (kTag) SGR::DefaultResourceNode;
        node->SetResourceType(*type);
        node->CopyData(data, std::int32_t(size));
        out = node;
    }
    bool TakesHandle() const override { return false; }
};

// The bound texture uploads: (node name, data address).
std::vector<std::pair<std::string, const void*>> gUploads;
// The service callbacks capture nothing and write to these globals instead. Globals outlive a
// test, so SetUp empties them each time.
std::vector<std::pair<std::int32_t, SGR::ResourceNode*>> gVleafSlots;
std::vector<std::string> gStopped;
std::vector<std::int32_t> gModes;
// Both the pack builder and the effect loader ask this flag through their services, so a test
// turns effects off for the two at once.
bool gEnabled = true;

// A pack's image bank is filed under the pack's ID plus 1. The IDs here are therefore two apart:
// pack A uses ...100 and ...101, pack B ...102 and ...103.
constexpr std::uint64_t kPackA = 0x8002000100ull;
constexpr std::uint64_t kPackB = 0x8002000102ull;
constexpr std::uint64_t kBankOnly = 0x8002000104ull;  // no pack file, only its bank (+1)
constexpr std::uint32_t kBankSize = 1000;             // charged as 1024
constexpr std::uint64_t kTitleEffect = 0x80020001a0ull;  // 0x20000a0 + 0x100 for a language other than 0
constexpr std::uint64_t kObsidiaCommon = 0x8002002000ull;

// A writer error is recorded but does not stop the caller, which then files whatever bytes came
// out.
std::vector<std::uint8_t> effectPack(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t value) { return std::vector<std::uint8_t>(n, value); }

// Gives each test a fresh EffectLoader over one archive, with the global services, heap and memory
// checker replaced. TearDown deletes the loader and then checks that blocks, memory charges and
// pool records are back where they began, so every test is also a leak test.
class EffectLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        vireo::main::setArea(1);
        vireo::main::setLanguage(1);
        vireo::main::markRegionSettingsReady();
        // Resource blocks come from space_ from here on, and its liveCount is what the tests use
        // to see that packs and banks are given back.
        Alt::SetResourceSeparateHeap(&space_);
        setLoaderMemoryChecker(&checker_);
        factories_ = new (kTag) SGR::ResourceFactorySet;
        for (const char* type : {"veff", "leaf", "vins", "txb"})
            factories_->RegisterFactory(SGR::MakeTypeCode(type), new (kTag) CopyFactory);
        PackBuildServices build;
        build.factories = factories_;
        build.effectsEnabled = [] { return gEnabled; };
        setPackBuildServices(build);
        gEnabled = true;
        gUploads.clear();
        gVleafSlots.clear();
        gStopped.clear();
        gModes.clear();
        // The upload callback notes the node's name and the address of the image data. Comparing
        // that address with the bank's block shows which bank a texture was bound to.
        setTxbUpload([](ResourceNode* node, const void* data, std::uint32_t) {
            gUploads.emplace_back(node->GetResourceId().chars, data);
        });
        EffectLoaderServices services;
        services.effectsEnabled = [] { return gEnabled; };
        services.setEffectMode = [](std::int32_t mode) { gModes.push_back(mode); };
        services.stopPackEffects = [](const FixedName& pack) { gStopped.push_back(pack.c_str()); };
        // Map 12 matches the "012" in vleafins_012003, the entry of pack B that is meant to fill a
        // scene slot.
        services.sceneMapNumber = [] { return 12; };
        services.setVleafNode = [](std::int32_t index, ResourceNode* node) { gVleafSlots.emplace_back(index, node); };
        setEffectLoaderServices(services);
        // The pools are shared by the whole process, so their use is noted before the loader
        // exists. TearDown compares against these numbers and not against zero.
        resourcesStart_ = packResourcePool().inUse();
        containersStart_ = packContainerPool().inUse();

        std::vector<vireo::pack::PackEntry> entries;
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> data) {
            entries.push_back(vireo::io::test::entry(id, std::move(data), false, "eff/" + std::to_string(id)));
        };
        // Three entries of three types: fx01 is found as kind 5 and lf01 as kind 8, while glow is
        // the texture that needs the bank.
        add(kPackA, effectPack({{"fx01", "veff", bytes(40, 1), ""},
                                {"glow", "tx", bytes(64, 2), ""},
                                {"lf01", "vlef", bytes(24, 3), ""}}));
        add(kPackA + 1, vireo::io::test::patternBytes(kBankSize, 7, false));
        // Pack B repeats the name fx01 on purpose, so loading it after pack A forces a rename.
        add(kPackB, effectPack({{"fx01", "veff", bytes(40, 4), ""},
                                {"vleafins_012003", "vins", bytes(16, 5), ""}}));
        add(kPackB + 1, vireo::io::test::patternBytes(300, 8, false));
        // Only the bank is filed. The pack ID itself has no entry, which gives the case of a bank
        // that arrives without its pack.
        add(kBankOnly + 1, vireo::io::test::patternBytes(kBankSize, 9, false));
        // The ID comes from the loader's own function, so this entry follows its numbering. The
        // numbering itself is checked with fixed values in the location title test.
        add(EffectLoader::locationTitleFileId(3, 1), effectPack({{"title03", "veff", bytes(32, 6), ""}}));
        add(kTitleEffect, effectPack({{"ttl", "veff", bytes(16, 7), ""}}));
        add(kObsidiaCommon, effectPack({{"obc", "veff", bytes(16, 8), ""}}));
        add(kObsidiaCommon + 4, effectPack({{"obp", "veff", bytes(16, 9), ""}}));
        add(FileIdProbe::makeFileId(7, N("fx_gui"), 0, nullptr), effectPack({{"guifx", "veff", bytes(16, 10), ""}}));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/eff_img.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        loader_ = new EffectLoader();
    }
    void TearDown() override {
        // The loader goes first because the checks below measure what it leaves behind. The
        // services, factories and heap stay in place until then, as unloading the remaining packs
        // may still use them.
        delete loader_;
        EXPECT_EQ(0u, space_.liveCount()) << "a block of the resource area was not given back";
        // Index 4 is the same number that the tests pass to loadPack, and the charges for those
        // packs appear under it.
        EXPECT_EQ(0, checker_.getMainCurrent(4));
        EXPECT_EQ(0, checker_.getVideoCurrent(4));
        EXPECT_EQ(resourcesStart_, packResourcePool().inUse());
        EXPECT_EQ(containersStart_, packContainerPool().inUse());
        setEffectLoaderServices({});
        setTxbUpload(nullptr);
        setPackBuildServices({});
        // The build services hold a pointer to this set, so they are cleared before it is deleted.
        delete factories_;
        setLoaderMemoryChecker(nullptr);
        Alt::SetResourceSeparateHeap(nullptr);
        vireo::main::testing::resetRegionSettings();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        ControllerFixture::TearDown();
    }
    // The bank ID directly follows the pack ID. The last argument is a scene slot for vleaf
    // instances, and -1 stands for none.
    void loadA() { loader_->loadPack(N("packa"), kPackA, 0, kPackA + 1, 1, 4, -1); }
    // The lock covers only the lookup. The returned pointer stays usable just as long as nobody
    // unloads the pack, so tests call this once loading has finished and ask again after an
    // unload.
    PackedResourceDataContainer* pack(const char* name) {
        vireo::ThreadUtil::MutexEx::lock(loader_->lock());
        PackedResourceDataContainer* c = loader_->findPack(N(name));
        vireo::ThreadUtil::MutexEx::unlock(loader_->lock());
        return c;
    }

    vireo::loader::test::FakeMovableSpace space_{1 << 20};
    vireo::AppGameMemoryStateChecker checker_;
    SGR::ResourceFactorySet* factories_ = nullptr;
    EffectLoader* loader_ = nullptr;
    std::uint32_t resourcesStart_ = 0;
    std::uint32_t containersStart_ = 0;
};

TEST_F(EffectLoading, APackIsBuiltChargedAndBoundToItsBank) {
    loadA();
    PackedResourceDataContainer* c = pack("packa");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(3u, c->resourceCount());
    EXPECT_TRUE(loader_->hasResource(N("fx01"), 5));
    EXPECT_TRUE(loader_->hasResource(N("lf01"), 8));
    // The kind is part of the lookup: fx01 exists as kind 5, so asking for it as kind 8 must fail.
    EXPECT_FALSE(loader_->hasResource(N("fx01"), 8));
    ASSERT_NE(nullptr, c->textureBlock);
    // The bank file has 1000 bytes but its block is rounded up to 1024, and the video charge uses
    // the rounded size.
    EXPECT_EQ(1024u, c->textureSize);
    EXPECT_EQ(1024, checker_.getVideoCurrent(4));
    EXPECT_EQ(std::int32_t(c->dataSize), checker_.getMainCurrent(4));
    EXPECT_EQ(2u, space_.liveCount());  // the pack's block and its bank
    // The "txb" entry got the bank's bytes.
    ASSERT_EQ(1u, gUploads.size());
    EXPECT_EQ("glow", gUploads[0].first);
    EXPECT_EQ(c->textureBlock->GetAddress(), gUploads[0].second);

    loader_->unloadPack(N("packa"), true, -1);
    // The unload has to undo all three effects of the load: the list entry, the two blocks and the
    // two charges. It also stops the pack's running effects, once.
    EXPECT_EQ(nullptr, pack("packa"));
    EXPECT_EQ(0u, loader_->packCount());
    EXPECT_EQ((std::vector<std::string>{"packa"}), gStopped);
    EXPECT_EQ(0u, space_.liveCount());
    EXPECT_EQ(0, checker_.getVideoCurrent(4));
    EXPECT_EQ(0, checker_.getMainCurrent(4));
}

TEST_F(EffectLoading, TheSamePackTwiceKeepsTheFirstAndFreesTheSecond) {
    loadA();
    PackedResourceDataContainer* first = pack("packa");
    ASSERT_NE(nullptr, first);
    // The bank's handle is kept so that the checks after the second load can tell the first bank
    // from a new one with equal contents.
    MovableHandle* bank = first->textureBlock;
    const std::int32_t main = checker_.getMainCurrent(4);
    plat::os::testing::DebugOutputCapture capture;
    loadA();
    // The second pack is dropped as a whole, before its entries are compared with loaded ones.
    // Otherwise each would count as a duplicate and fx01 would come back as gx01.
    EXPECT_EQ(0u, count(capture.Text(), "リそースIDが重複しています"));
    EXPECT_EQ(1u, loader_->packCount());
    EXPECT_EQ(first, pack("packa"));
    EXPECT_EQ(bank, first->textureBlock);
    EXPECT_EQ(3u, first->resourceCount());
    EXPECT_TRUE(loader_->hasResource(N("fx01"), 5));
    EXPECT_FALSE(loader_->hasResource(N("gx01"), 5));
    EXPECT_EQ(main, checker_.getMainCurrent(4));
    EXPECT_EQ(1024, checker_.getVideoCurrent(4));
    EXPECT_EQ(2u, space_.liveCount());
    // However many uploads there were, they must all point into the first bank. An upload from the
    // second one would leave a texture on a freed block.
    for (const auto& upload : gUploads) EXPECT_EQ(bank->GetAddress(), upload.second);
}

TEST_F(EffectLoading, AnEntryNamedLikeALoadedOneIsRenamedByItsFirstCharacter) {
    loadA();
    plat::os::testing::DebugOutputCapture capture;
    loader_->loadPack(N("packb"), kPackB, 0, kPackB + 1, 1, 4, -1);
    // The clash is reported once, for fx01 alone, as the other entry of pack B has a name of its
    // own.
    EXPECT_EQ(1u, count(capture.Text(), "リそースIDが重複しています。<fx01>"));
    EXPECT_EQ(2u, loader_->packCount());
    // The rename raises the first character by one, so "fx01" becomes "gx01". Only the newcomer
    // changes, and the loaded pack keeps its name.
    EXPECT_NE(nullptr, pack("packb")->findResource(5, N("gx01")));
    EXPECT_EQ(nullptr, pack("packb")->findResource(5, N("fx01")));
    EXPECT_NE(nullptr, pack("packa")->findResource(5, N("fx01")));
    // The first pack in list order answers the name.
    EXPECT_EQ(pack("packa")->findResource(5, N("fx01"))->node(), loader_->findEffectNodeLocked(N("fx01")));
    EXPECT_EQ(pack("packa")->findResource(8, N("lf01"))->node(), loader_->findEffectNodeLocked(N("lf01")));
    // The lookup answers for effects and leaves, but not for a texture entry such as glow.
    EXPECT_EQ(nullptr, loader_->findEffectNodeLocked(N("glow")));
    FixedName names[4];
    // The return value is the number of names written, here 2 of the 4 that fit, in the order in
    // which the packs were loaded.
    ASSERT_EQ(2, loader_->listPacks(names, 4));
    EXPECT_STREQ("packa", names[0].c_str());
    EXPECT_STREQ("packb", names[1].c_str());
}

TEST_F(EffectLoading, RenamingEndsWhenEveryFirstCharacterIsTaken) {
    // The cutscene loader claims every name: the renames run out instead of looping.
    EffectLoaderServices services;
    // This set replaces the one from SetUp and fills just two members, so the recording callbacks
    // are not active in this test.
    services.effectsEnabled = [] { return true; };
    // Every name counts as taken, so no rename can succeed. The first character is one byte, which
    // limits the attempts to its 256 values.
    services.cutsceneHasNode = [](std::int32_t, const FixedName&) { return true; };
    setEffectLoaderServices(services);
    plat::os::testing::DebugOutputCapture capture;
    loadA();
    const std::string text = capture.Text();
    EXPECT_EQ(1u, count(text, "no free name for <fx01>"));
    // Three entries with 256 attempts each give 768 messages, and 768 / 3 is 256.
    EXPECT_EQ(256u, count(text, "リそースIDが重複しています。"  "<") / 3);  // 256 renames for each of 3 entries
    // Running out of names does not reject the pack, which is still listed.
    EXPECT_EQ(1u, loader_->packCount());
}

TEST_F(EffectLoading, AVleafInstanceFillsItsSceneSlotUntilThePackGoes) {
    // The last argument asks for scene slot 3, and the entry's name ends in 003 to match.
    loader_->loadPack(N("packb"), kPackB, 0, kPackB + 1, 1, 4, 3);
    ASSERT_EQ(1u, gVleafSlots.size());
    EXPECT_EQ(3, gVleafSlots[0].first);
    EXPECT_EQ(pack("packb")->findResource(9, N("vleafins_012003"))->node(), gVleafSlots[0].second);
    loader_->unloadPack(N("packb"), true, 3);
    ASSERT_EQ(2u, gVleafSlots.size());
    // The unload passes the same slot and clears it with a null node. Without that the scene would
    // keep a pointer to a node that is gone.
    EXPECT_EQ(nullptr, gVleafSlots[1].second);
}

TEST_F(EffectLoading, AMissingPackGivesItsStreamedBankBack) {
    // The bank exists and can be loaded, but the pack file does not. The loader then has to free
    // the bank's block and take back its charge, since no container will ever own them.
    loader_->loadPack(N("nopack"), kBankOnly, 0, kBankOnly + 1, 1, 4, -1);
    EXPECT_EQ(0u, loader_->packCount());
    EXPECT_EQ(0u, space_.liveCount());
    EXPECT_EQ(0, checker_.getVideoCurrent(4));
}

TEST_F(EffectLoading, NothingLoadsWhileEffectsAreDisabled) {
    gEnabled = false;
    loadA();
    EXPECT_EQ(0u, loader_->packCount());
    // Counting attempts is stricter than counting live blocks: a block that was allocated and
    // freed again would show up here.
    EXPECT_EQ(0, space_.attempts);
    loader_->initEffects();
    gEnabled = true;
    loader_->initEffects();
    // Disabled effects select mode 2 and enabled ones mode 0, in the order of the two calls.
    EXPECT_EQ((std::vector<std::int32_t>{2, 0}), gModes);
}

TEST_F(EffectLoading, LocationTitlesByNumberAndLanguage) {
    EXPECT_STREQ("loctitle_003_01", EffectLoader::locationTitleName(3, 1).c_str());
    // Languages 1 and 10 lie 0x12, or 18, IDs apart. Nine languages at two IDs each fit that,
    // leaving room for a bank after every pack.
    EXPECT_EQ(0x8002008062ull, EffectLoader::locationTitleFileId(3, 1));
    EXPECT_STREQ("loctitle_003_10", EffectLoader::locationTitleName(3, 10).c_str());
    EXPECT_EQ(0x8002008074ull, EffectLoader::locationTitleFileId(3, 10));
    // Language 9 has no title name of its own and shares the one for language 10.
    EXPECT_STREQ("loctitle_003_10", EffectLoader::locationTitleName(3, 9).c_str());

    EXPECT_EQ(kNoLocationTitle, loader_->locationTitle());
    const std::uint32_t calls = vireo::loader::testing::mainThreadCallCount();
    // With no title stored, the unload must return without handing anything to the main thread.
    // The call counter taken just before shows that.
    loader_->unloadLocationTitle(-1);  // none stored
    EXPECT_EQ(calls, vireo::loader::testing::mainThreadCallCount());

    // The language is taken from the region settings, which SetUp sets to 1, so title 3 resolves
    // to loctitle_003_01.
    loader_->loadLocationTitle(3);
    EXPECT_EQ(3, loader_->locationTitle());
    ASSERT_NE(nullptr, pack("loctitle_003_01"));
    EXPECT_TRUE(loader_->hasResource(N("title03"), 5));
    loader_->unloadLocationTitle(-1);
    EXPECT_EQ(nullptr, pack("loctitle_003_01"));
    EXPECT_EQ(kNoLocationTitle, loader_->locationTitle());
}

TEST_F(EffectLoading, NumberedUnloadsAndUnloadAllEmptyTheList) {
    loader_->loadPack(N("fa_1"), kPackA, 0, kPackA + 1, 1, 4, -1);
    loader_->loadPack(N("fa_7"), kPackB, 0, kNoneFileId, 1, 4, -1);
    // The same file is loaded under two pack names and both stay. Whether a pack counts as already
    // loaded is decided by its name, not by its file ID.
    loader_->loadPack(N("other"), kPackB, 0, kNoneFileId, 1, 4, -1);
    EXPECT_EQ(3u, loader_->packCount());
    // Takes every pack named "fa_" plus a number, so fa_1 and fa_7 go and "other" stays.
    loader_->unloadNumbered(N("fa"), 0, true);
    FixedName names[4];
    ASSERT_EQ(1, loader_->listPacks(names, 4));
    EXPECT_STREQ("other", names[0].c_str());
    loader_->unloadAll();
    EXPECT_EQ(0u, loader_->packCount());
}

// The GUI loader's effect halves, with a notifier that records what the GUI hears and
// whether the title effect pack is loaded at that moment.
std::vector<std::string> gGuiEvents;
// The title callback captures nothing and reaches the effect loader through this pointer. It is
// set after the base SetUp, which creates the loader, and cleared before the base TearDown deletes
// it.
EffectLoader* gEffects = nullptr;

// Adds a GUI loader on top of the effect loader and records its notices in order: "+" for a loaded
// pack, "-" for an unloaded one, and a sentence for the title.
class GuiEffects : public EffectLoading {
protected:
    void SetUp() override {
        EffectLoading::SetUp();
        gGuiEvents.clear();
        gEffects = loader_;
        GuiNotifier notifier;
        notifier.loaded = [](const GuiLoadNotice& n) { gGuiEvents.push_back(std::string("+") + n.name.c_str()); };
        notifier.unloaded = [](const FixedName& n) { gGuiEvents.push_back(std::string("-") + n.c_str()); };
        notifier.title = [](bool present) {
            // Asking during the callback is what proves the order. A check after loadTitle
            // returned could not tell whether the effect or the notice came first.
            const bool effect = gEffects->hasResource(N("ttl"), 5);
            gGuiEvents.push_back(std::string(present ? "title present" : "title going") +
                                 (effect ? " with its effect" : " without its effect"));
        };
        setGuiNotifier(notifier);
        // The GUI loader allocates from the same space_, so its blocks also count in the leak
        // check of the base class.
        gui_ = new GuiResourceLoader(&space_);
        gui_->onInitialize();
        gui_->setEffectLoader(loader_);
    }
    void TearDown() override {
        // The GUI loader holds a pointer to the effect loader and blocks in space_, so it is
        // deleted before the base TearDown removes the one and counts the other.
        delete gui_;
        setGuiNotifier({});
        gEffects = nullptr;
        EffectLoading::TearDown();
    }
    GuiResourceLoader* gui_ = nullptr;
};

TEST_F(GuiEffects, TheTitleGroupLoadsPacksThenItsEffectThenTellsTheGui) {
    gui_->loadTitle();
    const std::string title0 = gui_->packName(0).c_str(), title1 = gui_->packName(1).c_str();
    EXPECT_EQ((std::vector<std::string>{"+" + title0, "+" + title1, "title present with its effect"}), gGuiEvents);
    ASSERT_NE(nullptr, pack("title"));
    gGuiEvents.clear();
    gui_->unloadTitle();
    // The GUI hears that the title is going while the effect is still loaded, so it can let go of
    // it first. The packs follow afterwards, in the same order as they were loaded.
    EXPECT_EQ((std::vector<std::string>{"title going with its effect", "-" + title0, "-" + title1}), gGuiEvents);
    EXPECT_EQ(nullptr, pack("title"));
    EXPECT_EQ(0u, gui_->inUseCount());
}

TEST_F(GuiEffects, ObsidiaPacksByNumberAndTheCommonOne) {
    // The number -1 stands for the common pack, and loading it also turns streaming off.
    gui_->loadObsidia(-1);
    EXPECT_TRUE(gui_->streamingOff());
    EXPECT_TRUE(loader_->hasResource(N("obc"), 5));
    ASSERT_NE(nullptr, pack("obsidiacmn"));
    // Number 2 is filed at the common ID plus 4, which fits two IDs per number.
    gui_->loadObsidia(2);
    ASSERT_NE(nullptr, pack("obsidiaprs"));
    EXPECT_TRUE(loader_->hasResource(N("obp"), 5));
    gui_->unloadObsidia(2);
    EXPECT_EQ(nullptr, pack("obsidiaprs"));
    // Unloading a numbered pack leaves streaming off. It comes back only when the common pack
    // goes.
    EXPECT_TRUE(gui_->streamingOff());
    gui_->unloadObsidia(-1);
    EXPECT_EQ(nullptr, pack("obsidiacmn"));
    EXPECT_FALSE(gui_->streamingOff());
    // The whole sequence gives the GUI one notice. The effect packs themselves are not announced
    // to it.
    EXPECT_EQ((std::vector<std::string>{"-bonsai"}), gGuiEvents);
}

// The GUI loader has to work without an effect loader: the packs and notices still happen, the
// effect steps are skipped. The fixture's loader_ still exists, so its pack count can show that
// nothing reached it.
TEST_F(GuiEffects, WithoutAnEffectLoaderOnlyTheGuiHalvesRun) {
    gui_->setEffectLoader(nullptr);
    gui_->loadTitle();
    // Two packs and the title notice make three events.
    EXPECT_EQ(3u, gGuiEvents.size());
    EXPECT_EQ("title present without its effect", gGuiEvents.back());
    gui_->loadObsidia(-1);
    gui_->loadEffectPack(N("fx_gui"));
    EXPECT_EQ(0u, loader_->packCount());
    gui_->unloadTitle();
    EXPECT_EQ(0u, gui_->inUseCount());
}

TEST_F(GuiEffects, EffectCommandsRunOnALoaderThread) {
    vireo::main::initScriptTaskIds(0);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.guiLoader = gui_;
    services.effectLoader = loader_;
    manager->setServices(services);
    AsyncLoader* l = manager->loader(5);
    // An empty queue is not enough, because a command already taken from it may still be running.
    // Both conditions are polled, and after 20 seconds the result is false, so a stuck thread
    // fails the test instead of hanging it.
    auto drained = [l] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!l->isIdle(0) || l->isExecuting(0)) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    // The four requests cover every effect command used here, and nothing is checked until all
    // have run. The matching unloads below are queued in the same order.
    l->requestLocationTitleLoad(3);
    l->requestObsidiaEffectPack(true, 2);
    // Group 0 is the title, so this request must also bring in the effect pack "title".
    l->requestGuiGroup(0, 0, nullptr, true);
    l->requestGuiEffectPack(N("fx_gui"), 1);
    ASSERT_TRUE(drained());
    EXPECT_TRUE(loader_->hasResource(N("guifx"), 5));
    EXPECT_NE(nullptr, pack("loctitle_003_01"));
    EXPECT_NE(nullptr, pack("obsidiaprs"));
    EXPECT_NE(nullptr, pack("title"));
    l->requestLocationTitleUnload(-1);
    l->requestObsidiaEffectPack(false, 2);
    l->requestGuiGroup(0, 0, nullptr, false);
    l->requestGuiEffectPack(N("fx_gui"), 0);
    ASSERT_TRUE(drained());
    EXPECT_EQ(0u, loader_->packCount());
    EXPECT_EQ(0u, gui_->inUseCount());
    // The manager goes before the task IDs are reset and before TearDown deletes the two loaders
    // its services point to.
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
}

// The memory report's lines: each pack with its records, then the nine summaries.
struct Lines : IEffectDebugInformationListener {
    // The row keeps its own copies of the name and the text, so it stays readable after the report
    // call has returned.
    void onLine(const FixedName& pack, std::int32_t kind, const char* text, std::uint32_t colour) override {
        rows.push_back({pack.c_str(), kind, text, colour});
    }
    struct Row {
        std::string pack;
        std::int32_t kind;
        std::string text;
        std::uint32_t colour;
    };
    std::vector<Row> rows;
    // The text must match in full, including the line break. The first match wins, and the pointer
    // is good only while no further row is added.
    const Row* find(const std::string& text) const {
        for (const Row& r : rows)
            if (r.text == text) return &r;
        return nullptr;
    }
};

TEST_F(EffectLoading, TheMemoryReportSortsPacksByName) {
    // Loaded first, so this pack keeps fx01 and the same name in m010_1 becomes gx01. It has no
    // bank, which is why its line shows imgb[0 byte].
    loader_->loadPack(N("0000001_000000a"), kPackB, 0, kNoneFileId, 1, 4, -1);  // a map block
    loader_->loadPack(N("m010_1"), kPackA, 0, kPackA + 1, 1, 4, -1);            // a monster
    Lines lines;
    loader_->writeMemoryReport(lines);
    const std::uint32_t sizeB = pack("0000001_000000a")->dataSize;
    const std::uint32_t sizeA = pack("m010_1")->dataSize;
    // The second half of the pack name is hexadecimal, and a is 10, which the report prints as
    // mapblock0010.
    const std::string block = "mapblock0010 pack[" + std::to_string(sizeB) + " byte] imgb[0 byte]\n";
    ASSERT_NE(nullptr, lines.find(block));
    // Lines for whole packs carry kind -1. Record lines carry the kind of the entry, such as 5 for
    // an effect.
    EXPECT_EQ(-1, lines.find(block)->kind);
    EXPECT_EQ(0xffffffffu, lines.find(block)->colour);
    // The monster's bank (1,024 bytes) is within its per-pack limits.
    const std::string monster = "m010_1 pack[" + std::to_string(sizeA) + " byte] imgb[1024 byte]\n";
    ASSERT_NE(nullptr, lines.find(monster));
    EXPECT_EQ(0xffffffffu, lines.find(monster)->colour);
    // The 40 is the size of the entry's data as SetUp filed it.
    const Lines::Row* record = lines.find("                      VEFF fx01 40\n");
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(5, record->kind);
    EXPECT_EQ("0000001_000000a", record->pack);
    ASSERT_NE(nullptr, lines.find("                      VEFF gx01 40\n"));  // renamed in the second pack
    EXPECT_EQ("m010_1", lines.find("                      VEFF gx01 40\n")->pack);
    const std::string field = "Field pack[" + std::to_string(sizeB) + " byte] imgb[0 byte]\n";
    ASSERT_NE(nullptr, lines.find(field));
    EXPECT_EQ(0xff0080ffu, lines.find(field)->colour);
    // Chara's limits are 0: an empty category is not over them, but any byte would be.
    ASSERT_NE(nullptr, lines.find("Chara pack[0 byte] imgb[0 byte]\n"));
    EXPECT_EQ(0xff0080ffu, lines.find("Chara pack[0 byte] imgb[0 byte]\n")->colour);
    // Only one of the two packs has a bank, so the total image size is the 1024 bytes of that one.
    const std::string total =
        "Total pack[" + std::to_string(sizeA + sizeB) + " byte] imgb[1024 byte]\n";
    EXPECT_NE(nullptr, lines.find(total));
    // Two pack lines, three records of pack A, two of pack B and nine summaries make 16 rows.
    EXPECT_EQ(2u + 3u + 2u + 9u, lines.rows.size());
}

TEST_F(EffectLoading, AnOverLimitPackIsRed) {
    loader_->loadPack(N("c001_1"), kPackA, 0, kPackA + 1, 1, 4, -1);  // Chara: every byte is over
    Lines lines;
    loader_->writeMemoryReport(lines);
    const std::uint32_t size = pack("c001_1")->dataSize;
    const Lines::Row* row = lines.find("c001_1 pack[" + std::to_string(size) + " byte] imgb[1024 byte]\n");
    ASSERT_NE(nullptr, row);
    // The same colour marks the single pack and, below, the summary of its category, since both
    // are measured against limits of 0.
    EXPECT_EQ(0xff0000ffu, row->colour);
    const Lines::Row* sum = lines.find("Chara pack[" + std::to_string(size) + " byte] imgb[1024 byte]\n");
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(0xff0000ffu, sum->colour);
}

std::vector<std::string> gDebugLines;

TEST_F(EffectLoading, TheOverlayShowsSummariesOrOneFilteredPack) {
    EffectLoaderServices services;
    services.effectsEnabled = [] { return true; };
    // The overlay's text goes through this service, so each drawn line can be counted. The list is
    // a global and is emptied before use.
    services.debugText = [](const char* text, std::uint32_t) { gDebugLines.push_back(text); };
    setEffectLoaderServices(services);
    gDebugLines.clear();
    loadA();
    loader_->onDebugDraw();  // the report is off
    EXPECT_TRUE(gDebugLines.empty());
    loader_->setReportEnabled(true);
    EXPECT_EQ(kNoLocationTitle, loader_->locationTitle());  // the switch sits above the title number
    loader_->onDebugDraw();
    EXPECT_EQ(1u + 9u, gDebugLines.size());  // the pack line and the summaries, no records
    gDebugLines.clear();
    // A filter swaps the view: the named pack now shows its records and the nine summaries
    // disappear. A name that matches no pack leaves nothing to draw.
    loader_->setReportFilter(N("packa"));
    loader_->onDebugDraw();
    ASSERT_EQ(4u, gDebugLines.size());  // the pack line and its three records
    // Position 0 means that the line begins with the pack's name.
    EXPECT_EQ(0u, gDebugLines[0].find("packa pack["));
    gDebugLines.clear();
    loader_->setReportFilter(N("absent"));
    loader_->onDebugDraw();
    EXPECT_TRUE(gDebugLines.empty());
}

// The queue's jobs: one at a time, started in one step and finished when the node is built.
class SlowNode : public SGR::DefaultResourceNode {
public:
    bool Build() override {
        ++builds;
        return true;
    }
    // The first poll answers no and every later one yes, so a job with this node needs one step to
    // start and two to be seen as finished. The counter is mutable because the method is const.
    bool IsBuilt() const override { return polls++ >= 1; }
    int builds = 0;
    mutable int polls = 0;
};

// Atomic because the waiting thread counts up while the test thread reads.
std::atomic<int> gIntervalWaits{0};

TEST(EffectNodeBuild, JobsRunOneAtATimeOverSteps) {
    vireo::ThreadUtil::initialize();
    EffectNodeBuildQueue queue;
    EXPECT_TRUE(queue.isIdle());
    // The test holds its own references, so the counters can still be read after the queue has
    // dropped a node.
    SG::ReferencePtr<SlowNode> a(new (kTag) SlowNode), b(new (kTag) SlowNode);
    queue.push(5, a.Get(), 1);
    queue.push(8, b.Get(), 0);
    EXPECT_FALSE(queue.isIdle());
    EXPECT_EQ(2u, queue.waitingCount());
    queue.runOneStep();  // a starts
    EXPECT_EQ(1, a->builds);
    EXPECT_EQ(0, b->builds);
    queue.runOneStep();  // a polled: not yet
    queue.runOneStep();  // a done
    // The step that finishes a does not start b as well. Each step does one thing, so b waits for
    // the next.
    EXPECT_EQ(0, b->builds);
    queue.runOneStep();  // b starts
    EXPECT_EQ(1, b->builds);
    queue.runOneStep();
    // Nothing is waiting any more, but b has been polled just once and is not built. A running job
    // keeps the queue from being idle.
    EXPECT_FALSE(queue.isIdle());
    queue.runOneStep();
    EXPECT_TRUE(queue.isIdle());
}

TEST(EffectNodeBuild, The512thPushWaitsForRoom) {
    vireo::ThreadUtil::initialize();
    EffectNodeBuildQueue queue;
    SG::ReferencePtr<SGR::ResourceNode> node(new (kTag) SGR::DefaultResourceNode);
    // The queue does not merge repeated nodes, so one node is enough to fill it to its limit of
    // 511.
    for (int i = 0; i < 511; ++i) queue.push(5, node.Get(), 0);
    EXPECT_EQ(511u, queue.waitingCount());
    gIntervalWaits = 0;
    // Replaces the wait between two attempts to push. It counts the rounds and sleeps briefly, so
    // the waiting thread does not spin.
    setIntervalWait([](std::int32_t) {
        ++gIntervalWaits;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::atomic<bool> pushed{false};
    std::thread pusher([&] {
        // A loader thread: only the main thread steps the queue itself.
        const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
        vireo::ThreadUtil::registerThread(id);
        queue.push(5, node.Get(), 0);
        pushed = true;
        vireo::ThreadUtil::unregisterThread(id);
    });
    // Both polling loops share this one deadline, so together they wait at most about 10 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Three rounds show that the push keeps waiting and did not merely pause once.
    while (gIntervalWaits < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(gIntervalWaits.load(), 3);
    EXPECT_FALSE(pushed.load());
    queue.runOneStep();  // takes one job: room for the waiting push
    while (!pushed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The thread is joined before the wait hook is removed, because it may still be inside the
    // hook.
    pusher.join();
    setIntervalWait(nullptr);
    EXPECT_TRUE(pushed.load());
    // One job left the waiting list and one came in, so 511 - 1 + 1 is 511 again.
    EXPECT_EQ(511u, queue.waitingCount());
}

EffectNodeBuildQueue* gStuckQueue = nullptr;
std::atomic<bool> gStuck{false};

TEST(EffectNodeBuild, AFullQueueOnTheMainThreadIsWorkedOffInPlace) {
    vireo::ThreadUtil::initialize();  // this thread is the main thread
    ASSERT_TRUE(vireo::ThreadUtil::isMainThread());
    EffectNodeBuildQueue queue;
    SG::ReferencePtr<SlowNode> first(new (kTag) SlowNode);
    SG::ReferencePtr<SGR::ResourceNode> node(new (kTag) SGR::DefaultResourceNode);
    // The slow node goes in first, so its build counter reveals whether the oldest job was the one
    // started. With the 510 that follow, the queue is full.
    queue.push(5, first.Get(), 0);
    for (int i = 0; i < 510; ++i) queue.push(5, node.Get(), 0);
    ASSERT_EQ(511u, queue.waitingCount());
    // Nobody else steps the queue: a main thread left waiting would wait for ever, so the wait
    // gives up after a while, records it and frees a slot itself.
    gStuckQueue = &queue;
    gIntervalWaits = 0;
    gStuck = false;
    // A way out for the failing case: the first 49 waits do nothing, and the 50th sets gStuck and
    // frees a slot so that the test can end. In the expected run the push makes room itself and
    // gStuck stays false.
    setIntervalWait([](std::int32_t) {
        if (++gIntervalWaits < 50) return;
        gStuck = true;
        gStuckQueue->runOneStep();
    });
    queue.push(6, node.Get(), 0);
    setIntervalWait(nullptr);
    gStuckQueue = nullptr;
    EXPECT_FALSE(gStuck.load());
    EXPECT_EQ(1, first->builds);  // the oldest job was started to make room
    EXPECT_EQ(511u, queue.waitingCount());
    // The bound keeps a stuck queue from looping for ever. One running and 511 waiting jobs, even
    // at three steps each, need 1,536 steps, well below 4000.
    for (int i = 0; i < 4000 && !queue.isIdle(); ++i) queue.runOneStep();
    EXPECT_TRUE(queue.isIdle());
}

TEST(EffectNodeBuild, TheWorldRebuildRunsOnceThroughItsSteps) {
    vireo::ThreadUtil::initialize();
    // Static locals can be used by callbacks that capture nothing. They keep their values between
    // runs in one process, so they are reset right after.
    static int begins = 0;
    static bool rebuilt = false;
    begins = 0;
    rebuilt = false;
    EffectLoaderServices services;
    services.beginWorldRebuild = [] { ++begins; };
    services.isWorldRebuilt = [] { return rebuilt; };
    setEffectLoaderServices(services);
    EffectNodeBuildQueue queue;
    // Without a request a step must do nothing, which the zero count confirms.
    queue.worldStep();
    EXPECT_EQ(0, begins);
    queue.requestWorldRebuild();
    queue.worldStep();
    // The second step only asks whether the rebuild is done. It is not, so the state stays at 2
    // and the rebuild is not begun again.
    queue.worldStep();
    EXPECT_EQ(1, begins);
    EXPECT_EQ(2u, queue.worldStepState());
    rebuilt = true;
    // Once the service reports completion, the next step returns the state to 0, ready for another
    // request.
    queue.worldStep();
    EXPECT_EQ(0u, queue.worldStepState());
    // The services are global, so they are cleared to keep these callbacks out of later tests.
    setEffectLoaderServices({});
}

}  // namespace
