// The GUI resource loader over an archive of screen packs and image banks, with a recording
// GUI notifier and the memory budget watched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_gf/FileIdProbe.h>

#include "../io/IoFixture.h"

using namespace vireo::loader;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

// Checks the id table on its own, then drives one loader over a small archive built in memory. A
// request goes in by name, kind and two file ids. What comes out is read from three places: the
// loader's entry, the bytes charged to the memory checker and the notices recorded from the GUI
// callbacks. The fixture installs the process-wide hooks before it makes the loader, and deletes
// the loader before it takes them away. This constant is the high half of the GUI file ids, and
// its low 32 bits are zero so that a file number can be OR-ed in.
constexpr std::uint64_t kGui = std::uint64_t(0x80) << 32;

TEST(GuiFileIds, TheTableRows) {
    struct Case {
        GuiFileRow row;
        std::int32_t n;
        std::int32_t language;
        // Low 32 bits only; the loop ORs kGui in.
        std::uint32_t data;
    };
    // Ids advance by two because a data file and its image bank share a pair. AutoClipMenu 499
    // gives 0x3000 + 2 * 499 = 0x33E6, while 500 starts a second range at 0x1000000, so 501 is
    // 0x1000002. Tutorial 2 in language 1 gives 0x4000 + 2 * 0x20 + 2 * 1 = 0x4042. Font has its
    // own ids for 8, 9 and 10, and the other numbers tried, 0 and 3, share 0x208.
    const Case cases[] = {
        {GuiFileRow::ShopMenu, 3, 0, 0x26},
        {GuiFileRow::AutoClipMenu, 499, 0, 0x33E6},
        {GuiFileRow::AutoClipMenu, 500, 0, 0x1000000},
        {GuiFileRow::AutoClipMenu, 501, 0, 0x1000002},
        {GuiFileRow::Tutorial, 2, 1, 0x4042},
        {GuiFileRow::Tutorial, 1, 9, 0x4034},  // language 9 counts as 10
        {GuiFileRow::AutoClipBackground, 4, 0, 0x5008},
        {GuiFileRow::Pack, 1, 0, 0x402},
        {GuiFileRow::FaceBank, 2, 0, 0x82000004},
        {GuiFileRow::Review, 3, 0, 0x2006},
        {GuiFileRow::NumberedScreen, 12, 0, 0x318},
        {GuiFileRow::Font, 8, 0, 0x202},
        {GuiFileRow::Font, 9, 0, 0x204},
        {GuiFileRow::Font, 10, 0, 0x206},
        {GuiFileRow::Font, 0, 0, 0x208},
        {GuiFileRow::Font, 3, 0, 0x208},
        {GuiFileRow::FontX, 8, 0, 0x46E},
        {GuiFileRow::FontX, 10, 0, 0x472},
        {GuiFileRow::FontX, 1, 0, 0x474},
    };
    for (const Case& c : cases) {
        const GuiFileIds ids = guiFileIds(c.row, c.n, c.language);
        EXPECT_EQ(kGui | c.data, ids.data) << int(c.row) << " " << c.n;
        // The bank is checked relative to the data id, so the table needs no second column.
        EXPECT_EQ(ids.data + 1, ids.image) << int(c.row) << " " << c.n;
    }
}

// One callback appends to both loaded and withStream, so the same index in each belongs to the
// same notice; unloaded grows separately.
struct Notices {
    std::vector<std::string> loaded;
    std::vector<std::string> unloaded;
    std::vector<bool> withStream;
};
// The notifier's lambdas capture nothing, so they reach the running test's record through this
// pointer. It has to be set while a notifier that uses it is installed.
Notices* gNotices = nullptr;
// The probe reads this at each call, so a test can flip it between two loads.
bool gAlternative = false;

class GuiLoading : public vireo::io::test::ControllerFixture {
protected:
    // Order matters here: the region settings, the heap, the checker and the notifier are in place
    // before the loader is constructed and initialised at the end.
    void SetUp() override {
        ControllerFixture::SetUp();
        vireo::main::setArea(0);
        vireo::main::setLanguage(0);
        vireo::main::markRegionSettingsReady();
        // The same space serves as the separate resource heap and as the loader's own space, so it
        // has to outlive the loader.
        space_ = Alt::createSystemHeapSpace("TestGuiHeap");
        Alt::SetResourceSeparateHeap(space_);
        setLoaderMemoryChecker(&checker_);
        gNotices = &notices_;
        gAlternative = false;
        setGuiNotifier({[](const GuiLoadNotice& n) {
                            gNotices->loaded.push_back(n.name.c_str());
                            gNotices->withStream.push_back(n.stream != nullptr);
                        },
                        [](const FixedName& n) { gNotices->unloaded.push_back(n.c_str()); }});
        setNavimapAlternativeProbe([] { return gAlternative; });
        std::vector<vireo::pack::PackEntry> entries;
        // The content pattern is seeded with the low 32 bits of the id, so a test can rebuild the
        // expected bytes from the file number alone, such as 0x200. The name is "gui/" and the
        // whole id in decimal, which the error texts checked further down quote.
        auto add = [&](std::uint64_t id, std::size_t size) {
            entries.push_back(vireo::io::test::entry(id, vireo::io::test::patternBytes(size, std::uint32_t(id), false),
                                                     false, "gui/" + std::to_string(id)));
        };
        add(kGui | 0x200, 300);   // system data
        add(kGui | 0x201, 1000);  // system image bank
        add(kGui | 0x27, 500);    // shop menu 3's image bank only
        add(kGui | 0x206, 200);   // "font" for language index 10
        add(kGui | 0x207, 600);
        add(navimapId() + 0x100000, 700);  // the alternative navigation map only
        // A failure here ends SetUp with loader_ still null; TearDown runs all the same, and
        // deleting a null pointer does nothing.
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/gui_img.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        loader_ = new GuiResourceLoader(space_);
        loader_->onInitialize();
    }
    // The loader goes first, so whatever a test left loaded is given back before the balances are
    // compared with zero. The notifier is cleared before gNotices, since its callbacks dereference
    // that pointer, and the space is destroyed only once it is no longer the resource heap.
    void TearDown() override {
        delete loader_;
        EXPECT_EQ(0, checker_.getMainCurrent(3));
        EXPECT_EQ(0, checker_.getVideoCurrent(3));
        EXPECT_EQ(0, checker_.getVideoCurrent(4));
        setNavimapAlternativeProbe(nullptr);
        setGuiNotifier({});
        gNotices = nullptr;
        setLoaderMemoryChecker(nullptr);
        Alt::SetResourceSeparateHeap(nullptr);
        Alt::destroyAlternativeSpace(space_);
        vireo::main::testing::resetRegionSettings();
        ControllerFixture::TearDown();
    }
    // The pair (4, 4) is the name form of the map id 0x40004 that the navigation map test passes,
    // and 100 is the map number used there.
    static std::uint64_t navimapId() {
        return FileIdProbe::makeFileId(8, FixedName::formatHexIdPair(4, 4), 100, nullptr);
    }
    // Kind and category are both 3 here but do different work: the kind is part of the lookup key
    // together with the name, and the category selects the budget that is charged.
    GuiResourceRequest systemRequest() {
        GuiResourceRequest r;
        r.name = FixedName::fromText("system");
        r.kind = 3;
        r.dataFileId = kGui | 0x200;
        r.imageFileId = kGui | 0x201;
        r.category = 3;
        return r;
    }
    // Kind 0 is the default because the shop menu entry is found under it; "system" needs 3 and
    // the fonts need 2.
    LoaderEntry* entryOf(const char* name, std::int32_t kind = 0) {
        return loader_->findEntry(FixedName::fromText(name), kind);
    }
    Alt::ISpace* space_ = nullptr;
    vireo::AppGameMemoryStateChecker checker_;
    Notices notices_;
    GuiResourceLoader* loader_ = nullptr;
};

TEST_F(GuiLoading, InitialisationNamesThePacksAndTitleIds) {
    EXPECT_STREQ("title0", loader_->packName(0).c_str());
    EXPECT_STREQ("title", loader_->packName(2).c_str());
    EXPECT_STREQ("pack", loader_->packName(11).c_str());
    EXPECT_EQ(kGui | 0x100, loader_->titleFileId(0));
    EXPECT_EQ(vireo::main::getLanguageResourceId(-1), loader_->titleFileId(1));
}

TEST_F(GuiLoading, APackWithItsBankIsKeptChargedAndAnnounced) {
    ASSERT_EQ(0, loader_->load(systemRequest()));
    LoaderEntry* e = entryOf("system", 3);
    ASSERT_NE(nullptr, e);
    ASSERT_NE(nullptr, e->data);
    // extra[0] holds the data size in bytes, exactly as read and not rounded.
    EXPECT_EQ(300, e->extra[0]);
    EXPECT_EQ(0, std::memcmp(e->data, vireo::io::test::patternBytes(300, 0x200, false).data(), 300));
    ASSERT_NE(nullptr, e->parts[kVideoPart]);
    EXPECT_EQ(1024, e->partSizes[kVideoPart]);  // rounded to 128
    EXPECT_EQ(0, std::memcmp(e->parts[kVideoPart]->GetAddress(),
                             vireo::io::test::patternBytes(1000, 0x201, false).data(), 1000));
    // The two budgets count differently: main memory is charged the exact 300 bytes, video memory
    // the rounded 1024.
    EXPECT_EQ(300, checker_.getMainCurrent(3));
    EXPECT_EQ(1024, checker_.getVideoCurrent(3));
    EXPECT_EQ((std::vector<std::string>{"system"}), notices_.loaded);
    EXPECT_EQ(std::vector<bool>{true}, notices_.withStream);

    loader_->unload(FixedName::fromText("system"), 3);
    EXPECT_EQ(nullptr, entryOf("system", 3));
    EXPECT_EQ(0, checker_.getMainCurrent(3));
    EXPECT_EQ(0, checker_.getVideoCurrent(3));
    EXPECT_EQ((std::vector<std::string>{"system"}), notices_.unloaded);
}

// The flag silences the notice only; the entry itself is still freed, as the last check shows.
TEST_F(GuiLoading, AnUnloadWithNoGuiNotifyNeverReachesTheGui) {
    ASSERT_EQ(0, loader_->load(systemRequest()));
    loader_->setNoGuiNotify(true);
    // The counter is running, so it is read after the load and just before the unload; only the
    // difference matters.
    const std::uint32_t calls = vireo::loader::testing::mainThreadCallCount();
    loader_->unload(FixedName::fromText("system"), 3);
    EXPECT_EQ(calls, vireo::loader::testing::mainThreadCallCount());
    EXPECT_TRUE(notices_.unloaded.empty());
    EXPECT_EQ(0u, loader_->inUseCount());
}

// A load whose files are both absent still succeeds, so a caller must test data and the video part
// for null even after a zero result. Nothing is charged for such an entry.
TEST_F(GuiLoading, MissingFilesStillTakeAnEntry) {
    GuiResourceRequest r = systemRequest();
    r.name = FixedName::fromText("font");
    r.kind = 2;
    r.category = 2;
    r.dataFileId = kGui | 0x208;
    r.imageFileId = kGui | 0x209;
    ASSERT_EQ(0, loader_->load(r));
    LoaderEntry* e = entryOf("font", 2);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(nullptr, e->data);
    EXPECT_EQ(nullptr, e->parts[kVideoPart]);
    EXPECT_EQ(0, checker_.getMainCurrent(2));
    EXPECT_EQ(0, checker_.getVideoCurrent(2));
}

TEST_F(GuiLoading, The129thResourceIsRefusedAndLeavesNothingBehind) {
    // The names g0 to g127 differ, so each request takes a slot of its own and the table of 128 is
    // exactly full.
    for (int i = 0; i < 128; ++i) {
        GuiResourceRequest r;  // no image bank, no data: an entry only
        r.name = FixedName::fromText(("g" + std::to_string(i)).c_str());
        r.imageFileId = 0;
        ASSERT_EQ(0, loader_->load(r)) << i;
    }
    EXPECT_EQ(128u, loader_->inUseCount());
    EXPECT_TRUE(notices_.loaded.empty());  // entries without a bank are not announced
    // Taken with the table full, so the refused load can be shown to leave the count as it was.
    const std::int32_t listed = loader_->listedCount();
    // Both files of this request exist in the archive; only the missing slot makes it fail.
    EXPECT_EQ(-1, loader_->load(systemRequest()));
    EXPECT_EQ(0, checker_.getMainCurrent(3));
    EXPECT_EQ(0, checker_.getVideoCurrent(3));
    EXPECT_EQ(listed, loader_->listedCount());  // the data block went back
    EXPECT_TRUE(notices_.loaded.empty());
    EXPECT_EQ(nullptr, entryOf("system", 3));
    // Handing over ready-made data meets the same limit as loading from files.
    EXPECT_EQ(-1, loader_->addLoaded(FixedName::fromText("made"), nullptr, 0, nullptr, 4));
    loader_->setNoGuiNotify(true);
    loader_->unloadAll();
    EXPECT_EQ(0u, loader_->inUseCount());
}

// Three rounds use one map id: flag off, flag on, and flag on with another map number. The archive
// holds only the alternative file, so a non-null video part proves which id was asked for.
TEST_F(GuiLoading, NavigationMap100UsesTheAlternativeFileOnlyWhileTheFlagIsSet) {
    const FixedName name = FixedName::formatHexIdPair(4, 4);
    loader_->loadNavimap(100, 0x40004, 64, 128, 1.5f, -2.0f, false);
    LoaderEntry* e = loader_->findEntry(name, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(nullptr, e->parts[kVideoPart]);  // the plain file is not in the archive
    EXPECT_EQ(1, loader_->navimapCount());
    // Unloading takes the numeric id, while the entry is looked up by the name formed from it.
    loader_->unloadNavimap(0x40004);
    EXPECT_EQ(0, loader_->navimapCount());

    gAlternative = true;
    loader_->loadNavimap(100, 0x40004, 64, 128, 1.5f, -2.0f, false);
    e = loader_->findEntry(name, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_NE(nullptr, e->parts[kVideoPart]);
    // The 700-byte file is rounded up to 6 * 128 = 768.
    EXPECT_EQ(768, checker_.getVideoCurrent(3));
    loader_->unloadNavimap(0x40004);

    // gAlternative is still true here, so the null video part below comes from the map number and
    // not from the flag.
    loader_->loadNavimap(101, 0x40004, 64, 128, 0, 0, true);  // another map never switches
    e = loader_->findEntry(name, 0);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(nullptr, e->parts[kVideoPart]);
    loader_->unloadNavimap(0x40004);
    // All three unloads are announced, although only the second entry ever had a bank.
    EXPECT_EQ(3u, notices_.unloaded.size());
}

// The last argument of requestGuiGroup chooses between loading (true) and unloading (false). The
// work is done on the loader's thread, so the test waits for it to drain before it looks at any
// entry.
TEST_F(GuiLoading, GroupCommandsRunOnALoaderThread) {
    vireo::main::initScriptTaskIds(0);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.guiLoader = loader_;
    manager->setServices(services);
    AsyncLoader* l = manager->loader(0);
    // Both conditions are needed: a command can have left the queue and still be executing. The
    // wait gives up after 20 seconds and returns false, which the ASSERT turns into a failure
    // instead of a hang.
    auto drained = [l] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!l->isIdle(0) || l->isExecuting(0)) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    l->requestGuiGroup(1, 3, nullptr, true);  // shop menu 3: bank 0x27, no data file
    ASSERT_TRUE(drained());
    LoaderEntry* e = entryOf("shopmenu");
    ASSERT_NE(nullptr, e);
    EXPECT_NE(nullptr, e->parts[kVideoPart]);
    // The 500-byte bank is rounded up to 512 and charged to category 4, not to the 3 that "system"
    // uses.
    EXPECT_EQ(512, checker_.getVideoCurrent(4));
    l->requestGuiGroup(1, 3, nullptr, false);
    ASSERT_TRUE(drained());
    EXPECT_EQ(0u, loader_->inUseCount());
    // The manager holds a pointer to loader_, so it is deleted here, before TearDown deletes the
    // loader.
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
    EXPECT_EQ((std::vector<std::string>{"shopmenu"}), notices_.loaded);
    EXPECT_EQ((std::vector<std::string>{"shopmenu"}), notices_.unloaded);
}

TEST_F(GuiLoading, WithoutTheGuiNotificationsOnlyLog) {
    // Replaces the recording notifier with an empty one; load and unload must both work when there
    // is no callback to call.
    setGuiNotifier({});
    ASSERT_EQ(0, loader_->load(systemRequest()));
    loader_->unload(FixedName::fromText("system"), 3);
    EXPECT_EQ(0u, loader_->inUseCount());
}

TEST_F(GuiLoading, StartUpPacksFollowTheLanguageIndex) {
    // Null means success; otherwise the result is a text giving the reason, as the full-table test
    // shows.
    ASSERT_EQ(nullptr, loader_->loadResidentPacks(10));
    LoaderEntry* font = entryOf("font", 2);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(200, font->extra[0]);  // 0x80:0x206
    // Language 10 selects the pair 0x206 and 0x207, and the 600-byte bank is rounded up to 5 * 128
    // = 640.
    EXPECT_EQ(640, font->partSizes[kVideoPart]);  // 0x80:0x207
    ASSERT_NE(nullptr, entryOf("system", 3));
    EXPECT_NE(nullptr, entryOf("system", 3)->parts[kVideoPart]);
    EXPECT_NE(nullptr, entryOf("fontx", 2));  // its files are missing: still an entry
    EXPECT_NE(nullptr, loader_->guiHeap());
    // The flag stays set for the rest of the test, so the second unloadAll is silent as well.
    loader_->setNoGuiNotify(true);
    loader_->unloadAll();
    // Entries are unloaded before the heap is destroyed; after that the start-up packs can be
    // loaded again on the same loader.
    loader_->destroyHeap();

    // Language index 0: "font" has no files in this archive and is still found.
    ASSERT_EQ(nullptr, loader_->loadResidentPacks(0));
    ASSERT_NE(nullptr, entryOf("font", 2));
    EXPECT_EQ(nullptr, entryOf("font", 2)->data);
    loader_->unloadAll();
}

// The packs' data must be packages the GUI reads: this archive's are plain bytes; "system",
// looked at first, is named.
TEST_F(GuiLoading, ResidentPacksThatAreNoPackagesAreNamed) {
    // Loading accepts any bytes. Whether they form a package is found out only by the separate
    // call to residentPackProblem.
    ASSERT_EQ(nullptr, loader_->loadResidentPacks(10));
    const char* problem = loader_->residentPackProblem(10);
    ASSERT_NE(nullptr, problem);
    EXPECT_EQ("the GUI's system package gui/" + std::to_string(kGui | 0x200) + " is damaged (not a readable XKQ package)",
              std::string(problem));
    loader_->setNoGuiNotify(true);
    loader_->unloadAll();
    loader_->destroyHeap();
}

// A full table stops start-up at the first required pack without an entry; the reason names
// the pack, its two files (as the archive lists them, or their ids) and the cause.
TEST_F(GuiLoading, AFullTableStopsStartUpNamingThePackAndItsFiles) {
    struct Case {
        int taken;  // entries filled before start-up's packs
        std::int32_t language;
        std::string expected;
    };
    // With 128 slots taken, "system" already finds no room. With 127 taken, "system" gets the last
    // slot and "font" is the first to fail, with the file pair for language 10.
    const Case cases[] = {
        {128, 0,
         "the GUI pack \"system\" (gui/" + std::to_string(kGui | 0x200) + " and gui/" + std::to_string(kGui | 0x201) +
             ") is not loaded: the GUI loader's table is full"},
        {127, 10,
         "the GUI pack \"font\" (gui/" + std::to_string(kGui | 0x206) + " and gui/" + std::to_string(kGui | 0x207) +
             ") is not loaded: the GUI loader's table is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        for (int i = 0; i < c.taken; ++i) {
            GuiResourceRequest r;
            r.name = FixedName::fromText(("g" + std::to_string(i)).c_str());
            ASSERT_EQ(0, loader_->load(r)) << i;
        }
        const char* reason = loader_->loadResidentPacks(c.language);
        ASSERT_NE(nullptr, reason);
        EXPECT_EQ(c.expected, std::string(reason));
        // A refused start-up leaves no GUI heap behind.
        EXPECT_EQ(nullptr, loader_->guiHeap());
        // Both cases share one loader, so the table must be emptied before the next one fills it.
        loader_->unloadAll();
    }
}

TEST_F(GuiLoading, TheHeapIsMadeOnce) {
    loader_->createHeap();
    Alt::ISpace* heap = loader_->guiHeap();
    ASSERT_NE(nullptr, heap);
    // A second call must keep the existing heap; a new one would change the pointer handed out
    // earlier.
    loader_->createHeap();
    EXPECT_EQ(heap, loader_->guiHeap());
    loader_->destroyHeap();
    EXPECT_EQ(nullptr, loader_->guiHeap());
}

}  // namespace
