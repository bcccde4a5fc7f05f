/*
 * Tests the loading command from file to registered sound: loadResource reads through
 * LoaderDouble, takes memory from the MemoryBank and registers the items with ResourceStorage,
 * which passes them to the DriverBanks double. That double counts additions and can refuse some,
 * so damaged data can be played through. planBatches, which groups the items of a pack, is tested
 * directly. The fixture runs loads on a registered thread of their own, because the main thread is
 * not allowed to load.
 */
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/thread/LoadCommand.h>
#include <plat/os/Process.h>
#include <util/lib_sys/ThreadUtil.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriverBanksDouble.h"
#include "SoundFileFixture.h"

using namespace vireo::sound;
using namespace vireo::sound::thread;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The resource loader's answer for named files: a block of the file's size, cut into the
// given item sizes for a pack.
class LoaderDouble final : public IResourceLoader {
public:
    struct File {
        std::uint32_t size;
        std::vector<std::uint32_t> items;  // empty: a single file
    };
    SoundBlock* load(const FixedName& name, SoundPackItemList* items) override {
        // Counted before the lookup, so a missing file counts as a read too. Tests use the number
        // to show that a second request stays away from the loader.
        ++reads;
        asked.push_back(name.chars);
        auto it = files.find(name.chars);
        if (it == files.end()) return nullptr;
        SoundBlock* block = MemoryBank::getInstance()->allocate(std::int32_t(it->second.size));
        MemoryBank::getInstance()->account(block, true);
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < it->second.items.size(); ++i) {
            const std::string item = std::string(name.chars) + "_" + std::to_string(i);
            // Items lie one after the other in the block and are named after the pack with their
            // index, such as "p_pack_4". Their sizes must not add up to more than the file's size.
            items->append(name, N(item), block->CreateSubHandle(offset, it->second.items[i], 128, "child"));
            offset += it->second.items[i];
        }
        return block;
    }
    SoundBlock* loadResourceFileToVRam(const FixedName& name, SoundPackItemList* items) override {
        // Both ways of loading share the counter and the list of asked names.
        return load(name, items);
    }
    std::map<std::string, File> files;
    std::vector<std::string> asked;
    int reads = 0;
};

class LoadCommandTest : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        vireo::ThreadUtil::initialize();  // once per process; game threads register with it
        storage = std::make_unique<ResourceStorage>(&banks);
    }
    void TearDown() override {
        // The storage has to let go of its resources, and collectReleased has to confirm it,
        // before the storage and then the fixture's heaps go away.
        storage->releaseAll();
        EXPECT_TRUE(storage->collectReleased());
        storage.reset();
        SoundFiles::TearDown();
    }
    // Runs the command on a game thread, as the loader threads do.
    bool run(const char* group, const char* name) {
        bool result = false;
        // The thread is joined before the function returns, so capturing locals by reference is
        // sound. It registers before the load and unregisters after it, on the thread itself.
        std::thread([&] {
            const std::uint64_t id = vireo::ThreadUtil::getCurrentThreadId();
            vireo::ThreadUtil::registerThread(id);
            result = loadResource(N(group), N(name), storage.get(), &loader, false);
            vireo::ThreadUtil::unregisterThread(id);
        }).join();
        return result;
    }

    DriverBanks banks;
    LoaderDouble loader;
    std::unique_ptr<ResourceStorage> storage;
};

TEST_F(LoadCommandTest, PackItemsAreCutIntoBatchesOfAtMostHalfAMegabyte) {
    // The limit is 512 KB for a batch. With 200 KB items two make 400 and a third would make 600,
    // so the split is 2, 2, 1. An item of 600 KB is over the limit by itself and still goes, alone
    // in its batch. Two of 256 KB fill the limit exactly and stay together, so the 1 KB item opens
    // the next batch.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> sizes;
        std::vector<std::int32_t> batches;
    } cases[] = {
        {"five of 200 KB", {200 << 10, 200 << 10, 200 << 10, 200 << 10, 200 << 10}, {2, 2, 1}},
        {"one of 600 KB alone", {100 << 10, 600 << 10, 100 << 10, 100 << 10}, {1, 1, 2}},
        {"exactly 512 KB fits", {256 << 10, 256 << 10, 1 << 10}, {2, 1}},
        {"nothing", {}, {}},
    };
    SoundBlock* block = MemoryBank::getInstance()->allocate(4 << 20);
    MemoryBank::getInstance()->account(block, true);
    for (const Case& c : cases) {
        std::vector<SoundPackItem> items;
        std::uint32_t offset = 0;
        for (std::uint32_t size : c.sizes) {
            items.push_back({N("p"), block->CreateSubHandle(offset, size, 128, "child")});
            offset += size;
        }
        std::int32_t out[8] = {};
        const std::int32_t n = planBatches(items.data(), std::int32_t(items.size()), out, 8);
        EXPECT_EQ(std::vector<std::int32_t>(out, out + n), c.batches) << c.what;
        // The children go back before the next case cuts the same block from offset 0 again.
        for (auto& item : items) block->ReleaseSubHandle(item.child);
    }
    // More items than the list holds still go in batches that fit the batch records.
    std::vector<SoundPackItem> many(300);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = {N("p"), block->CreateSubHandle(std::uint32_t(i) * 128, 128, 128, "child")};
    std::int32_t out[4] = {};
    // 300 items of 128 bytes are only 38400 bytes, so the size limit plays no part. The split
    // comes from the item capacity: one full batch and one with the rest.
    EXPECT_EQ(planBatches(many.data(), 300, out, 4), 2);
    EXPECT_EQ(out[0], kLoadItemCapacity);
    for (auto& item : many) block->ReleaseSubHandle(item.child);
    MemoryBank::getInstance()->release(block, FixedName{});
}

TEST_F(LoadCommandTest, APackIsRegisteredWholeAndASecondRequestOnlyAddsAReference) {
    loader.files["p_pack"] = {5 * (200 << 10), {200 << 10, 200 << 10, 200 << 10, 200 << 10, 200 << 10}};
    ASSERT_TRUE(run("a", "p_pack"));
    EXPECT_EQ(banks.adds, 5);
    for (int i = 0; i < 5; ++i) EXPECT_NE(storage->getDataId(N("a"), N("p_pack_" + std::to_string(i))), 0u) << i;
    // An item loaded for group "a" is also found when asked for through "general".
    EXPECT_NE(storage->getDataId(N("general"), N("p_pack_4")), 0u);

    ASSERT_TRUE(run("a", "p_pack"));
    ASSERT_TRUE(run("b", "p_pack"));
    EXPECT_EQ(loader.reads, 1) << "no file is read again";
    EXPECT_EQ(banks.adds, 5);
    // Two releases match the two requests made for "a". The request from "b" holds its own
    // reference, so the items stay registered.
    EXPECT_TRUE(storage->releaseResource(N("a"), N("p_pack")));
    EXPECT_TRUE(storage->releaseResource(N("a"), N("p_pack")));
    EXPECT_NE(storage->getDataId(N("b"), N("p_pack_0")), 0u) << "b keeps it";
}

TEST_F(LoadCommandTest, RefusedItemsLoseTheirChildAndTheRestStays) {
    loader.files["p_two"] = {2048, {1024, 1024}};
    // Only the next addition is refused, which is the first item. One refused item does not fail
    // the pack, so the load still returns true.
    banks.refuseNext = 1;
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_TRUE(run("general", "p_two"));
    EXPECT_EQ(storage->getDataId(N("general"), N("p_two_0")), 0u);
    EXPECT_NE(storage->getDataId(N("general"), N("p_two_1")), 0u);
    // The driver refused the item's data: a damaged bank, said in one line, not a lack of room.
    EXPECT_TRUE(has(capture.Text(), "[Sound] the sound file of \"p_two\" is damaged (its bank p_two_0), the sound "
                                     "driver refuses it: the sounds of \"p_two_0\" are not played\n"))
        << capture.Text();
    EXPECT_FALSE(has(capture.Text(), "リンースの登録が出来ない")) << capture.Text();
}

TEST_F(LoadCommandTest, SingleFilesRegisterAndMissingOnesAreReported) {
    loader.files["se_one"] = {512, {}};
    ASSERT_TRUE(run("field", "se_one"));
    EXPECT_NE(storage->getDataId(N("field"), N("se_one")), 0u);
    {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(run("field", "se_none"));
        EXPECT_TRUE(has(capture.Text(), "サウンド: 音ファイル [se_none] を読み込めない")) << capture.Text();
    }
    // The driver refuses the file: reported, and the file goes back (the fixture counts blocks).
    loader.files["se_bad"] = {512, {}};
    // Armed again before each damaged file, because a refusal is used up by the addition it hits.
    banks.refuseNext = 1;
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(run("field", "se_bad"));
    EXPECT_TRUE(has(capture.Text(), "[Sound] the sound file of \"se_bad\" is damaged, the sound driver refuses it: "
                                     "the sounds of \"se_bad\" are not played\n"))
        << capture.Text();
    EXPECT_FALSE(has(capture.Text(), "リンースの登録が出来ない")) << capture.Text();
    // Music is named as music.
    loader.files["music_bad"] = {512, {}};
    banks.refuseNext = 1;
    // Drops the messages about se_bad, so the check below sees only what the music file produced.
    capture.Clear();
    EXPECT_FALSE(run("field", "music_bad"));
    EXPECT_TRUE(has(capture.Text(), "the music \"music_bad\" is not played\n")) << capture.Text();
    EXPECT_EQ(storage->getDataId(N("general"), N("se_bad")), 0u);
    EXPECT_TRUE(run("", "")) << "nothing to do";
}

// A fixed pick and emotion: "R_3abc" becomes "R_23abc".
class PickTwo final : public IPrismaRandomStrategy {
public:
    std::int16_t pick(const FixedName&) override { return 2; }
    std::int16_t pickVoice(const FixedName&, const FixedName&, bool, std::int32_t) override { return 0; }
};
class NoEmotion final : public IPrismaEmotionStrategy {
public:
    std::int32_t getEmotion(const FixedName&) override { return 0; }
};

TEST_F(LoadCommandTest, APrismaNameLoadsItsTranslatedFile) {
    PrismaResourceTranslator::setInstance(new PrismaResourceTranslator(new PickTwo, new NoEmotion));
    loader.files["R_23abc"] = {512, {}};
    const bool loaded = run("field", "R_3abc");
    // Taken out before the assertion, since a failed ASSERT leaves the test at once and would keep
    // the translator installed for later tests.
    PrismaResourceTranslator::setInstance(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loader.asked, (std::vector<std::string>{"R_23abc"}));
    EXPECT_NE(storage->getDataId(N("field"), N("R_23abc")), 0u) << "registered under the file's name";
    // The translator is gone by now, so the name is used as it stands and has to match the one
    // registered above.
    EXPECT_TRUE(run("field", "R_23abc"));
    EXPECT_EQ(loader.reads, 1) << "a second request only adds a reference";
}

TEST_F(LoadCommandTest, TheMainThreadMustNotLoad) {
    // Called directly and not through run, so it executes on the test's main thread. The death
    // test runs the call in a child process and looks for the text in its error output, so the
    // other tests can go on.
    EXPECT_DEATH(loadResource(N("a"), N("se_x"), storage.get(), &loader, false), "main thread");
}

}  // namespace
