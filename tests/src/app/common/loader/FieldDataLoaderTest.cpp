// The field data loader over an archive of field packages, size tables and quest packs made
// by vireo-pack's writers, with a recording text registry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/FieldDataLoader.h>
#include <app/common/loader/TextResourceLoader.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "KvqWriter.h"

using namespace vireo::loader;
using vireo::ds::DatasheetManager;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

// Builds the sheet through its text form: a header, then fields named uVal0, uVal1 and so on, then
// the caller's row lines. The helper returns a value, so it can't use gtest's ASSERT macros. A
// parse or build failure is recorded as a test failure with the writer's error text, and the bytes
// are still returned.
std::vector<std::uint8_t> kvq(const std::string& name, const char* version, int fields, const std::string& rows) {
    vireo::pack::KvqSheet s;
    std::string error;
    std::string text = "sheet " + name + "\nversion " + version + "\n";
    for (int i = 0; i < fields; ++i) text += "field uVal" + std::to_string(i) + "\n";
    text += rows;
    EXPECT_TRUE(vireo::pack::parseKvqText(text, &s, &error)) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(vireo::pack::buildKvq(s, false, &out, &error)) << error;
    return out;
}

// Only the first field carries a value; the rest are zero. row("a1", 16, 5) gives "row a1 5"
// followed by fifteen zeros, so reading word 0 of the record tells which row was found.
std::string row(const std::string& name, int fields, int first) {
    std::string text = "row " + name + " " + std::to_string(first);
    for (int i = 1; i < fields; ++i) text += " 0";
    return text + "\n";
}

std::vector<std::uint8_t> package(const std::vector<vireo::pack::XkqEntrySpec>& entries) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq(entries, &out, &error)) << error;
    return out;
}

// A quest pack: its talk sheet (one row) and a text pack padded to about total bytes.
std::vector<std::uint8_t> questPack(const std::string& rowName, std::size_t total, const char* sheetEntry = "talk") {
    // About 600 bytes are set aside for the sheet and the package tables. A total of 20000 gives
    // 19400 bytes of text, while a total of 600 or less falls back to 16 bytes.
    std::vector<std::uint8_t> text(total > 600 ? total - 600 : 16, 't');
    // The row has the quest's name and first value 1. The text entry has the same name with a
    // text_ prefix, which is how it appears in gTexts.
    return package({{sheetEntry, "", kvq("talk", "0xc297ad05", 15, row(rowName, 15, 1)), ""},
                    {"text_" + rowName, "", text, ""}});
}

std::uint64_t questId(std::int32_t file) {
    return FileIdProbe::makeFileId(15, FixedName::formatHexIdPair(std::uint32_t(file), 0), 0, nullptr);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Journal of the text registry callbacks in call order: "+name" for a registration, "-name" for a
// removal. It is global because the callbacks capture nothing, and SetUp clears it for each test.
std::vector<std::string> gTexts;

// Each test gets a new loader and datasheet manager over the same small archive. Files are added
// by file number, but most tests ask by request number, which is 1001 lower for ordinary quests:
// file 1006 is request 5.
class FieldLoading : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // In this style gtest starts the test binary again for a death test and runs the test from
        // its beginning in the child, SetUp included, rather than carrying on from a bare fork.
        // That suits a process that may have other threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Several tests count messages in captured debug output, so the log switch is on for the
        // whole test. TearDown turns it off again.
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        vireo::main::setArea(0);
        vireo::main::setLanguage(0);
        vireo::main::markRegionSettingsReady();
        DatasheetManager::createInstance();
        gTexts.clear();
        setTextRegistry({[](const FixedName& n, const std::uint8_t*, std::size_t) {
                             gTexts.push_back(std::string("+") + n.c_str());
                             return 0;
                         },
                         [](const FixedName& n) { gTexts.push_back(std::string("-") + n.c_str()); }});
        std::vector<vireo::pack::PackEntry> files;
        // The archive path uses the number of files added so far, so the first is fd/0 and no two
        // paths are equal.
        auto add = [&](std::uint64_t id, std::vector<std::uint8_t> data) {
            files.push_back(vireo::io::test::entry(id, std::move(data), false, "fd/" + std::to_string(files.size())));
        };
        add(kFieldPackAFileId, package({{"fld_a", "", kvq("fld_a", "0x46754421", 16, row("a1", 16, 5)), ""}}));
        add(kFieldPackBFileId, package({{"fld_b", "", kvq("fld_b", "0x2d64fc73", 16, row("b1", 16, 6)), ""}}));
        add(kCharaSizeFileId, kvq("charasize", "0x27e829ea", 2, row("c", 2, 1)));
        add(kCharaMotSizeFileId, kvq("charamotsize", "0xf94d5702", 1, row("m", 1, 2)));
        add(kCharaVfxSizeFileId, kvq("charavfxsize", "0x3766c66f", 2, row("v", 2, 3)));
        add(questId(9999), questPack("area_npc", 2000));
        add(questId(1001), questPack("npc_q0", 2000));
        add(questId(1006), questPack("npc_q5", 20000));
        add(questId(1007), questPack("npc_q6", 40000));
        // Files 1010 to 1019 answer requests 9 to 18. At about 28000 bytes each they are still
        // small enough to be cached, and nine of them nearly fill the cache.
        for (int i = 0; i < 10; ++i) add(questId(1010 + i), questPack("npc_c" + std::to_string(i), 28000));
        add(questId(1030), questPack("npc_dum", 2000, "dummy"));
        add(questId(3150), questPack("npc_3150", 2000));
        std::vector<std::uint8_t> cut = questPack("npc_cut", 2000);
        // By the offsets used for the next pack, a 16-byte header and two 32-byte entries end at
        // byte 80. The cut at 100 therefore leaves the table whole and removes nearly all of the
        // data.
        cut.resize(100);  // the entry table promises more than the file holds
        add(questId(1050), cut);
        std::vector<std::uint8_t> bent = questPack("npc_bent", 2000);
        bent[16 + 32 + 20] = 0x7f;  // the second entry's size runs past the end
        add(questId(1051), bent);
        add(questId(3001), questPack("area_a", 50000));
        add(questId(3002), questPack("area_b", 3000));
        // 0x40000 is 262144, so the text entry alone, at 262544 bytes, is already larger than
        // that. Only the death test loads this pack.
        add(questId(3003), questPack("area_big", 0x40000 + 1000));
        // If the archive can't be registered, the assertion leaves SetUp before the loader is
        // created. gtest then skips the test body but still runs TearDown, where deleting the null
        // loader_ does nothing.
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(files), 0, "sys/fd.bin"));
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        loader_ = new FieldDataLoader;
    }
    void TearDown() override {
        // The loader goes first, while the manager and the text callbacks it uses still exist. The
        // count that follows proves that no sheet stays registered, so a test that adds its own
        // sheet must remove it.
        delete loader_;
        EXPECT_EQ(0, DatasheetManager::instance()->count());
        DatasheetManager::destroyInstance();
        setTextRegistry({});
        vireo::main::testing::resetRegionSettings();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        ControllerFixture::TearDown();
    }
    // Loads and releases a pack so that it is cached.
    void cache(std::int32_t number) {
        // One load and one unload bring the references back to zero, which is the point where a
        // pack is either cached or dropped. This works only for packs under the size limit for
        // caching.
        loader_->loadQuestPack(number, false);
        loader_->unloadQuestPack(number);
    }
    FieldDataLoader* loader_ = nullptr;
};

TEST(QuestNumbers, FileNumbersAndSlots) {
    struct Case {
        std::int32_t request;
        std::int32_t file;
        std::int32_t slot;
    };
    // Requests 0 to 1998 map to file request + 1001 and keep their number as slot. Requests 3000
    // to 3499 are file numbers already, with slot number - 1500, so 3150 gives 1650. The
    // neighbours 2999 and 3500 pin the edges. 9999 is a valid file without a slot, so a slot of -1
    // alone does not mean that the file number is invalid.
    const Case cases[] = {
        {0, 1001, 0},     {5, 1006, 5},     {1998, 2999, 1998}, {2999, -1, -1}, {3000, 3000, 1500},
        {3150, 3150, 1650}, {3499, 3499, 1999}, {3500, -1, -1},  {-1, -1, -1},     {-2000, -1, -1},
        {9999, 9999, -1},
    };
    for (const Case& c : cases) {
        const std::int32_t file = questFileNumber(c.request);
        EXPECT_EQ(c.file, file) << c.request;
        // The slot is taken from the expected file, not the computed one, so an error in one
        // function does not show up as a failure of the other.
        EXPECT_EQ(c.slot, questSlotOfFile(c.file)) << c.request;
    }
}

TEST_F(FieldLoading, FieldDataRegistersItsSheetsAndTheAreaTalkPack) {
    loader_->loadFieldData();
    DatasheetManager* m = DatasheetManager::instance();
    for (const char* name : {"fld_a", "fld_b", "charasize", "charamotsize", "charavfxsize"})
        EXPECT_NE(nullptr, m->find(N(name))) << name;
    // 5 is the first value given to row a1 in SetUp, so this checks the sheet's content and not
    // just its name.
    EXPECT_EQ(5u, vireo::ds::readRecordWord(m->find(N("fld_a"))->findRecord(N("a1")), 0));
    const std::int32_t count = m->count();
    loader_->loadFieldData();  // loaded: nothing read again
    EXPECT_EQ(count, m->count());
    loader_->unloadFieldData();
    EXPECT_EQ(0, m->count());
}

TEST_F(FieldLoading, CommandTwelveLoadsAndUnloadsOneSlot) {
    vireo::ThreadUtil::initialize();
    vireo::main::initScriptTaskIds(0);
    auto* manager = new AsyncLoaderManager;
    AsyncLoadServices services;
    services.fieldLoader = loader_;
    manager->setServices(services);
    AsyncLoader* zero = manager->loader(0);
    // Requests run asynchronously, so every check must wait until the loader is both idle and no
    // longer executing. After ten seconds the wait gives up without failing, and the expectations
    // after it report the problem.
    auto drain = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(zero->isIdle(0) && !zero->isExecuting(0)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    zero->requestQuestPackLoad(5);
    drain();
    EXPECT_EQ(1, loader_->questReferences(5));
    // The sheet is registered under a name made from the request number, not under its package
    // entry name "talk" or file number 1006.
    EXPECT_NE(nullptr, DatasheetManager::instance()->find(N("quest0005")));
    zero->requestQuestPackUnload(5);
    drain();
    EXPECT_EQ(0, loader_->questReferences(5));  // released into the cache from its own slot
    EXPECT_EQ(1, loader_->cachedCount());
    zero->requestFieldData(1);
    drain();
    EXPECT_EQ(1, loader_->questReferences(9999));
    zero->requestFieldData(0);
    drain();
    EXPECT_EQ(-1, loader_->questReferences(9999));
    EXPECT_EQ(0, loader_->cachedCount());  // the field's unload empties the cache
    // The manager was given loader_ as a service, so it is deleted here, before TearDown deletes
    // the loader.
    delete manager;
    vireo::main::testing::resetScriptTaskIds();
}

TEST_F(FieldLoading, NumbersWithoutASlotAreRefused) {
    plat::os::testing::DebugOutputCapture capture;
    for (std::int32_t n : {3500, -2000}) {
        loader_->loadQuestPack(n, false);
        loader_->unloadQuestPack(n);
        EXPECT_FALSE(loader_->isQuestPackSettled(n));
    }
    // Two numbers, each refused once on load and once on unload, make four messages. The settled
    // query adds none.
    EXPECT_EQ(4u, count(capture.Text(), "has no slot"));
    EXPECT_EQ(0u, loader_->activeBytes());
    loader_->loadQuestPack(3150, false);
    EXPECT_EQ(1, loader_->questReferences(3150));
    loader_->unloadQuestPack(3150);
}

// questReferences tells three states apart: a positive count for a pack in use, 0 for one kept in
// the cache, and -1 for one not held. A pack's bytes move between activeBytes and cachedBytes as
// it enters and leaves the cache.
TEST_F(FieldLoading, SmallPacksAreCachedAndLargeOnesUnloaded) {
    loader_->loadQuestPack(5, false);
    loader_->loadQuestPack(5, false);
    EXPECT_EQ(2, loader_->questReferences(5));
    loader_->unloadQuestPack(5);
    EXPECT_EQ(1, loader_->questReferences(5));
    loader_->unloadQuestPack(5);
    EXPECT_EQ(0, loader_->questReferences(5));
    EXPECT_GT(loader_->cachedBytes(), 19000u);
    EXPECT_EQ(0u, loader_->activeBytes());
    EXPECT_NE(nullptr, DatasheetManager::instance()->find(N("quest0005")));  // cached with its sheet
    loader_->loadQuestPack(5, false);  // from the cache, not read again
    EXPECT_EQ(1, loader_->questReferences(5));
    EXPECT_EQ(0u, loader_->cachedBytes());
    loader_->unloadQuestPack(5);

    // At about 40000 bytes this pack is over the size limit for caching, so its last unload
    // removes the sheet and takes its text out of the registry.
    loader_->loadQuestPack(6, false);
    loader_->unloadQuestPack(6);
    EXPECT_EQ(-1, loader_->questReferences(6));
    EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N("quest0006")));
    EXPECT_EQ(std::count(gTexts.begin(), gTexts.end(), "+text_npc_q6"),
              std::count(gTexts.begin(), gTexts.end(), "-text_npc_q6"));
}

TEST_F(FieldLoading, CachingPastTheLimitEvictsTheOldest) {
    for (int i = 0; i < 9; ++i) cache(9 + i);  // nine packs of about 28,000 bytes
    EXPECT_GE(loader_->cachedBytes(), 250000u);
    EXPECT_EQ(9, loader_->cachedCount());
    // Nine packs make about 252000 bytes, and this one would bring the total to about 272000, past
    // the limit. Dropping the oldest leaves about 244000, so one eviction is enough.
    cache(5);  // about 20,000 more
    EXPECT_LT(loader_->cachedBytes(), kQuestCacheBytes);
    EXPECT_EQ(-1, loader_->questReferences(9));   // the oldest went
    EXPECT_EQ(0, loader_->questReferences(17));  // the newest stayed
    EXPECT_EQ(0, loader_->questReferences(5));
    EXPECT_EQ(3, loader_->freeCachedQuestPacks(3));
}

TEST_F(FieldLoading, AMissingFileIsSettledAndNotReadAgain) {
    EXPECT_FALSE(loader_->isQuestPackSettled(40));
    plat::os::testing::DebugOutputCapture capture;
    // Request 40 means file 1041, which SetUp leaves out. Settled therefore means that the load
    // attempt has finished, not that a pack is present.
    loader_->loadQuestPack(40, false);
    EXPECT_TRUE(loader_->isQuestPackSettled(40));
    const std::size_t reads = count(capture.Text(), "create fileobj");
    loader_->loadQuestPack(40, false);
    // The log line for creating a file object stands in for a read: an unchanged count shows that
    // the second load did not open the file again.
    EXPECT_EQ(reads, count(capture.Text(), "create fileobj"));
    EXPECT_EQ(-1, loader_->questReferences(40));
    loader_->unloadQuestPack(40);
    // The missing file is reported once, although it was loaded twice and unloaded once, and the
    // message carries the file number 1041.
    EXPECT_EQ(1u, count(capture.Text(), "Quest-Data 存在しない<en_npc_1041>"));
}

TEST_F(FieldLoading, AreaTalkPacksShareOneBufferAndAreNeverCached) {
    plat::os::testing::DebugOutputCapture capture;
    loader_->loadQuestPack(3001, false);  // the buffer is made on first use
    EXPECT_EQ(1, loader_->questReferences(3001));
    // 3001 still occupies the shared buffer, so this load is refused and takes no reference. Once
    // 3001 is unloaded, the same request succeeds.
    loader_->loadQuestPack(3002, false);
    EXPECT_EQ(-1, loader_->questReferences(3002));
    EXPECT_EQ(1u, count(capture.Text(), "area talk pack 3002 refused"));
    loader_->unloadQuestPack(3001);
    EXPECT_EQ(-1, loader_->questReferences(3001));
    EXPECT_EQ(0, loader_->cachedCount());
    loader_->loadQuestPack(3002, false);
    EXPECT_EQ(1, loader_->questReferences(3002));
    EXPECT_NE(nullptr, loader_->findRecord(N("area_b")));
    loader_->unloadQuestPack(3002);
    // 3002 has just been unloaded, so the buffer is free and the pack's size is what counts. The
    // process ends in the child, so the loader in this process is left unchanged.
    EXPECT_DEATH(loader_->loadQuestPack(3003, false), "AreaTalk Over");
}

TEST_F(FieldLoading, QuestZeroAndTheAreaTalkPackAreKeptApart) {
    loader_->loadQuestPack(9999, false);
    loader_->loadQuestPack(0, false);
    // 9999 has slot -1 and request 0 has slot 0. Separate counts and records show that the two do
    // not share state, and unloading one must leave the other's record findable.
    EXPECT_EQ(1, loader_->questReferences(9999));
    EXPECT_EQ(1, loader_->questReferences(0));
    EXPECT_NE(nullptr, loader_->findRecord(N("area_npc")));
    EXPECT_NE(nullptr, loader_->findRecord(N("npc_q0")));
    loader_->unloadQuestPack(9999);
    EXPECT_EQ(1, loader_->questReferences(0));
    EXPECT_NE(nullptr, loader_->findRecord(N("npc_q0")));
    EXPECT_EQ(nullptr, loader_->findRecord(N("area_npc")));
    loader_->unloadQuestPack(0);
}

TEST_F(FieldLoading, DamagedPacksRegisterNothingAndUnloadCleanly) {
    // Requests 49 and 50 are the cut and the bent pack. A damaged pack still takes a reference, so
    // callers must pair load and unload as for a sound one.
    for (std::int32_t n : {49, 50}) {
        loader_->loadQuestPack(n, false);
        EXPECT_EQ(1, loader_->questReferences(n)) << n;
        loader_->unloadQuestPack(n);
    }
    EXPECT_EQ(nullptr, DatasheetManager::instance()->find(N("quest0049")));
    loader_->freeCachedQuestPacks(8);
    EXPECT_EQ(-1, loader_->questReferences(49));
    EXPECT_EQ(-1, loader_->questReferences(50));
}

TEST_F(FieldLoading, FindRecordLooksAtTheSceneTalkSheetFirst) {
    // npc_q5 is also the row name in quest pack 5, where its first value is 1. The value 77 here
    // shows which sheet answered.
    std::vector<std::uint8_t> talk = kvq("r_talk", "0xc297ad05", 15, row("npc_q5", 15, 77) + row("scene_only", 15, 3));
    auto* owned = new std::uint8_t[talk.size()];
    std::memcpy(owned, talk.data(), talk.size());
    // The description has to match the sheet built above: the same version value, and 60 bytes per
    // row for 15 four-byte fields.
    ASSERT_EQ(0, DatasheetManager::instance()->addSheet(N("r_talk"), FixedName{}, owned, std::uint32_t(talk.size()),
                                                        {0xc297ad05u, 60, nullptr, nullptr, 0}, false));
    loader_->refreshTalkSheet();
    loader_->loadQuestPack(5, false);
    EXPECT_EQ(77u, vireo::ds::readRecordWord(loader_->findRecord(N("npc_q5")), 0));
    EXPECT_NE(nullptr, loader_->findRecord(N("scene_only")));
    EXPECT_EQ(nullptr, loader_->findRecord(N("nobody")));
    loader_->unloadQuestPack(5);
    DatasheetManager::instance()->removeSheet(N("r_talk"));
    // The loader is told after the sheet is removed as well as after it is added, so that its
    // lookups follow the manager's current state.
    loader_->refreshTalkSheet();
    loader_->freeCachedQuestPacks(8);
}

TEST_F(FieldLoading, APlaceholderPackIsReportedAndTheReportStaysTerminated) {
    plat::os::testing::DebugOutputCapture capture;
    // Request 29 is file 1030, whose sheet entry is called "dummy" instead of "talk". The message
    // names the file number, while the report below lists the request number as 0029.
    loader_->loadQuestPack(29, false);
    EXPECT_EQ(1u, count(capture.Text(), "npcdefを確認してください<en_npc_1030>"));
    loader_->loadQuestPack(3150, false);
    char wide[128];
    loader_->formatQuestReport(wide, sizeof wide);
    EXPECT_EQ(0, std::strncmp(wide, "Q(", 2));
    EXPECT_NE(nullptr, std::strstr(wide, "0029 "));
    EXPECT_NE(nullptr, std::strstr(wide, "3150 "));
    char small[8];
    // Filling the buffer with 'x' leaves no zero byte by chance. A length of 7 in 8 bytes then
    // means that the report was cut to fit and its terminator sits in the last byte.
    std::memset(small, 'x', sizeof small);
    loader_->formatQuestReport(small, sizeof small);
    EXPECT_EQ(7u, std::strlen(small));
    loader_->unloadQuestPack(29);
    loader_->unloadQuestPack(3150);
}

}  // namespace
