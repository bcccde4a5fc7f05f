/*
 * Drives ResourceStorage against a driver double and real sound memory, checking who owns a loaded
 * file after an add, when its bank leaves the driver and how full groups refuse. A single file
 * added to a named group is registered once in "general" and linked from that group, so a later
 * add of the same name shares the first copy. Dropping the last link starts the removal, which
 * waits while the sound plays and is finished by collectReleased(). The fixture ends a test by
 * releasing everything and expecting an empty driver. The last test runs loaders and lookups in
 * parallel.
 */
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Process.h>

#include <atomic>
#include <memory>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "DriverBanksDouble.h"
#include "SoundFileFixture.h"

using namespace vireo::sound;
using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }
FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }

// Puts one storage over one driver double, so a test can compare what the storage answers with
// what the driver holds: the adds it counted, the live ids and the ids marked as playing.
class StorageTest : public SoundFiles {
protected:
    // Both handles belong to the test until an add keeps them. The child is a view into the block
    // and is what a registered node later reports as its sound data.
    struct File {
        SoundBlock* block;
        SoundBlock* child;
    };
    // A loaded file as the load command hands it over: the block and its data child.
    File file(std::uint32_t size = 64) {
        SoundBlock* block = MemoryBank::getInstance()->allocate(std::int32_t(size));
        std::memset(block->Lock(), 0, size);
        block->Unlock();
        MemoryBank::getInstance()->account(block, true);
        return {block, block->CreateSubHandle(0, size, 128, "child")};
    }
    // What the load command does with a file the storage did not keep.
    void free(File f) {
        // The child lies inside the block, so it goes back first.
        if (f.child) f.block->ReleaseSubHandle(f.child);
        MemoryBank::getInstance()->release(f.block, FixedName{});
    }
    // Adds a fresh file under a name "general" does not hold yet, and cleans up after a refusal.
    // The lookup before the add matters because an add of a known name also answers true but
    // leaves the file with the caller.
    bool addSingle(const char* group, const std::string& name) {
        File f = file();
        const bool kept = storage->getDataId(N("general"), N(name)) == 0 &&
                          storage->addSingleResource(N(group), N(name), f.block, f.child);
        // After a refusal an id of 0 shows that the storage kept nothing, so the file is still the
        // test's to free.
        if (!kept && storage->getDataId(N("general"), N(name)) == 0) free(f);
        return kept;
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // Reports print the role name in parentheses; matching them too avoids a hit on the same word
    // elsewhere in the text.
    static std::string role(std::uint32_t code) { return std::string("(") + vireo::getReportRoleName(code) + ")"; }

    void SetUp() override {
        SoundFiles::SetUp();
        storage = std::make_unique<ResourceStorage>(&banks);
    }
    // The order matters: releaseAll() parks what still plays, clearing the playing set lets
    // collectReleased() unload it, and the storage must be gone before the base class takes the
    // heaps down.
    void TearDown() override {
        storage->releaseAll();
        banks.playing.clear();
        EXPECT_TRUE(storage->collectReleased());
        EXPECT_TRUE(banks.live.empty()) << "every bank left the driver";
        storage.reset();
        SoundFiles::TearDown();
    }

    DriverBanks banks;
    std::unique_ptr<ResourceStorage> storage;  // made once the heaps are there
};

// Follows one file through its whole life: registered by the first add, shared by the second, kept
// by the remaining link and at last by the playing sound.
TEST_F(StorageTest, OneFileForTwoGroupsLivesOnceInGeneral) {
    File first = file();
    ASSERT_TRUE(storage->addSingleResource(N("a"), N("se_door"), first.block, first.child));
    const std::uint32_t id = storage->getDataId(N("general"), N("se_door"));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(storage->getDataId(N("a"), N("se_door")), id);
    // The second load of the same file only links; the caller frees its copy.
    File second = file();
    // True means the group now has the name, not that the file was taken. The unchanged add count
    // below shows that the driver saw the first file only.
    ASSERT_TRUE(storage->addSingleResource(N("b"), N("se_door"), second.block, second.child));
    free(second);
    EXPECT_EQ(banks.adds, 1);
    EXPECT_EQ(storage->getDataId(N("b"), N("se_door")), id);
    EXPECT_EQ(storage->findNameByDataId(id), N("se_door"));
    // The three are "a", "b" and "general", which came into being with the first add.
    EXPECT_EQ(storage->groupCount(), 3);

    EXPECT_TRUE(storage->releaseResource(N("a"), N("se_door")));
    EXPECT_EQ(banks.live.count(id), 1u) << "b still holds it";
    EXPECT_EQ(storage->getDataId(N("a"), N("se_door")), 0u);
    EXPECT_EQ(storage->groupCount(), 2) << "a emptied and went";

    // Playing keeps it: released from b, parked, gone once the sound stopped.
    banks.playing.insert(id);
    // With the link of b gone no group asks for the file, yet the driver still plays it, so the
    // bank has to stay until a later collect.
    storage->releaseResource(N("b"), N("se_door"));
    EXPECT_EQ(banks.live.count(id), 1u);
    EXPECT_FALSE(storage->collectReleased());
    banks.playing.clear();
    // The answer is true once nothing is left waiting. The same collect also drops the emptied
    // "general", hence the group count of 0.
    EXPECT_TRUE(storage->collectReleased()) << "the last group emptied";
    EXPECT_TRUE(banks.live.empty());
    EXPECT_EQ(storage->groupCount(), 0);
}

TEST_F(StorageTest, AResourceStillPlayingWaitsInThePendingArray) {
    ASSERT_TRUE(addSingle("general", "se_loop"));
    const std::uint32_t id = storage->getDataId(N("general"), N("se_loop"));
    banks.playing.insert(id);
    // False here means "not yet", not "unknown name": the release is remembered, and the test does
    // not ask for it again before the final collect.
    EXPECT_FALSE(storage->releaseResource(N("general"), N("se_loop")));
    EXPECT_NE(storage->getDataId(N("general"), N("se_loop")), 0u) << "still answered while pending";
    EXPECT_FALSE(storage->collectReleased());
    banks.playing.clear();
    EXPECT_TRUE(storage->collectReleased());
    EXPECT_EQ(storage->getDataId(N("general"), N("se_loop")), 0u);
}

// Whether a missing group is reported depends on its name. "abc" starts with the same letter as
// the exempt "act02" and is still reported, so the first letter alone does not exempt a group.
TEST_F(StorageTest, ReleasesFromMissingGroupsReportUnlessExempt) {
    ASSERT_TRUE(addSingle("a", "se_x"));
    struct Case {
        const char* group;
        bool reported;
    } cases[] = {{"_script", false}, {"_bgm_script", false}, {"evt01", false}, {"act02", false}, {"abc", true}};
    for (const Case& c : cases) {
        // A new capture for each case keeps one group's report out of the check of the next.
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(storage->releaseResource(N(c.group), N("se_x"))) << c.group;
        const std::string text = capture.Text();
        EXPECT_EQ(has(text, "未登録のため削除出来ない"), c.reported) << c.group << ": " << text;
        if (c.reported) {
            EXPECT_TRUE(has(text, role(0x8025))) << text;
            EXPECT_TRUE(has(text, "音資源[se_x]をグループ[abc]から")) << text;
        }
    }
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(storage->releaseResource(N("a"), N("se_missing")));
    EXPECT_TRUE(capture.Text().empty()) << "a group that lacks the name is silent";
}

// Both limits warn from the first count at or above 80 percent. For 256 resources that is 204.8,
// so the 205th add warns; for 32 groups it is 25.6, so the 26th does.
TEST_F(StorageTest, CapacitiesWarnFromEightyPercentAndRefuseWhenFull) {
    // Resources of one group: the 205th warns, the 257th is refused and its file freed.
    for (int i = 1; i <= 256; ++i) {
        plat::os::testing::DebugOutputCapture capture;
        ASSERT_TRUE(addSingle("general", "se_" + std::to_string(i))) << i;
        EXPECT_EQ(has(capture.Text(), "MAX を越えつつあります"), i >= 205) << i;
        if (i == 205) {
            EXPECT_TRUE(has(capture.Text(), "(205/256)") && has(capture.Text(), role(21))) << capture.Text();
        }
    }
    {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(addSingle("general", "se_257"));
        EXPECT_TRUE(has(capture.Text(), "group [general] is full (256/256)")) << capture.Text();
    }
    // Names: capacity 2 writes 2 and counts all.
    FixedName names[3] = {};
    // The return value is the number of names the group holds, not the number written, so a caller
    // can see that its array was too short. The third element proves that nothing is written past
    // the capacity.
    EXPECT_EQ(storage->getResourceNames(N("general"), names, 2), 256);
    EXPECT_EQ(names[0], N("se_1"));
    EXPECT_EQ(names[1], N("se_2"));
    EXPECT_TRUE(names[2].isEmpty());
    EXPECT_EQ(storage->getResourceNames(N("nothing"), names, 2), 0);
    // Empties the storage so that the group count starts from zero for the second half.
    storage->releaseAll();

    // Groups: from the 26th on a warning, the 33rd refused (general is the first).
    for (int i = 2; i <= 32; ++i) {
        plat::os::testing::DebugOutputCapture capture;
        ASSERT_TRUE(addSingle(("g" + std::to_string(i)).c_str(), "se_" + std::to_string(i))) << i;
        EXPECT_EQ(has(capture.Text(), "グループの数が大杉"), i >= 26) << i << capture.Text();
        if (i == 26) {
            EXPECT_TRUE(has(capture.Text(), "(26/32)") && has(capture.Text(), role(37))) << capture.Text();
        }
    }
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(addSingle("g33", "se_33"));
    // se_2 is loaded, so the missing room for another group is the one reason this link can fail.
    EXPECT_FALSE(storage->acquireResource(N("g33"), N("se_2")));
    EXPECT_TRUE(has(capture.Text(), "no room for group [g33] (32/32)")) << capture.Text();
    EXPECT_EQ(storage->groupCount(), 32);
}

// Each add puts the data into "general" and a link into "a". The room in "a" has to be checked
// first, or a refused link would leave behind data that no group holds. The unchanged add count
// and the missing id show that order.
TEST_F(StorageTest, AFullGroupRefusesALinkBeforeTheDataGoesIn) {
    for (int i = 1; i <= 256; ++i) ASSERT_TRUE(addSingle("a", "se_" + std::to_string(i)));
    const std::int32_t adds = banks.adds;
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(addSingle("a", "se_257"));
    EXPECT_EQ(banks.adds, adds) << "nothing registered";
    EXPECT_EQ(storage->getDataId(N("general"), N("se_257")), 0u);
    EXPECT_TRUE(has(capture.Text(), "group [a] is full (256/256)")) << capture.Text();
}

TEST_F(StorageTest, AddsOfANameAlreadyThereFollowTheReportTable) {
    ASSERT_TRUE(addSingle("general", "se_twice"));
    {
        // Single: true with a new reference.
        plat::os::testing::DebugOutputCapture capture;
        File f = file();
        EXPECT_TRUE(storage->addSingleResource(N("general"), N("se_twice"), f.block, f.child));
        free(f);
        EXPECT_TRUE(has(capture.Text(),
                        "vireo::sound::ResourceGroup::addSingleResource():  ここに来るケースはあるのか"))
            << capture.Text();
        EXPECT_TRUE(has(capture.Text(), role(16)));
        // The two adds left two references, so this release answers true and the resource stays
        // with one.
        EXPECT_TRUE(storage->releaseResource(N("general"), N("se_twice")));
        EXPECT_NE(storage->getDataId(N("general"), N("se_twice")), 0u) << "one reference left";
    }
    {
        // Link: false with a new reference.
        ASSERT_TRUE(storage->acquireResource(N("a"), N("se_twice")));
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_TRUE(storage->acquireResource(N("a"), N("se_twice"))) << "a held reference is added to";
        EXPECT_TRUE(capture.Text().empty());
        EXPECT_FALSE(storage->acquireResource(N("b"), N("se_other"))) << "nothing to link to";
        // "general" and "a" remain. Group "b" had to be made before the link was tried, and a
        // failed link must not use up one of the 32 places.
        EXPECT_EQ(storage->groupCount(), 2) << "the group made for nothing went again";
    }
    // The driver refuses a single file: false, the caller frees.
    banks.refuseNext = 1;
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(addSingle("general", "se_refused"));
    EXPECT_TRUE(has(capture.Text(), "addSingleResource():  SoundSystem::AddData() failed. [se_refused]"))
        << capture.Text();
}

// A refused item costs the pack that item alone; the add as a whole still answers true.
TEST_F(StorageTest, PacksLeaveRefusedItemsOutAndAppendLater) {
    // Room for four items of 256 bytes: three go in with the pack, and the last quarter is kept
    // for the item appended later.
    SoundBlock* block = MemoryBank::getInstance()->allocate(4 * 256);
    MemoryBank::getInstance()->account(block, true);
    PackedResource::PackItem items[3];
    for (int i = 0; i < 3; ++i)
        items[i] = {N("p_item" + std::to_string(i)), block->CreateSubHandle(std::uint32_t(i) * 256, 256, 128, "child")};
    banks.adds = 0;
    banks.refuseNext = 0;
    // Refuse the second item only.
    struct Refuse final : driver::IBankService {
        explicit Refuse(DriverBanks* inner) : inner(inner) {}
        std::uint32_t addData(std::uint32_t* out, SoundBlock* data) override {
            // Counts calls instead of looking at names, so p_item1 fails as the second call and
            // the appended p_item3, the fourth, goes through.
            if (++calls == 2) return *out = 0;
            return inner->addData(out, data);
        }
        FixedName removeData(FixedName* o, std::uint32_t id) override { return inner->removeData(o, id); }
        std::uint32_t createStreamBank(std::uint32_t* o, const FixedName& n, bool b) override {
            return inner->createStreamBank(o, n, b);
        }
        bool isInUse(std::uint32_t id) override { return inner->isInUse(id); }
        StreamReader* findReader(std::uint32_t) override { return nullptr; }
        DriverBanks* inner;
        int calls = 0;
    } refuse{&banks};
    // Declared after the service it points to, so it is destroyed before it. The fixture's own
    // storage stays empty here.
    ResourceStorage packs{&refuse};
    plat::os::testing::DebugOutputCapture capture;
    ASSERT_TRUE(packs.addPackedResource(N("a"), N("p_pack"), block, items, 3));
    EXPECT_TRUE(has(capture.Text(), "addPackedResource():  [p_item1] can't register sound resource.")) << capture.Text();
    // The add writes to the caller's array: a cleared child tells the caller that this handle is
    // already released and must not be released again.
    EXPECT_EQ(items[1].child, nullptr) << "its child went back";
    EXPECT_NE(packs.getDataId(N("a"), N("p_item0")), 0u);
    EXPECT_EQ(packs.getDataId(N("a"), N("p_item1")), 0u);
    EXPECT_NE(packs.getDataId(N("a"), N("p_item2")), 0u);
    ReferencePtr<SoundResourceNode> node = packs.getResourceNode(N("a"), N("p_item2"));
    ASSERT_TRUE(node.Get());
    EXPECT_EQ(node->getDataId(), packs.getDataId(N("a"), N("p_item2")));
    // Drops the node before the group is released; a node still held would keep the pack from
    // unloading, and the collect at the end would answer false.
    node.Reset();

    // A later item joins the pack in "general".
    PackedResource::PackItem late{N("p_item3"), block->CreateSubHandle(3 * 256, 256, 128, "child")};
    EXPECT_TRUE(packs.appendPackedItem(N("p_pack"), late));
    EXPECT_NE(packs.getDataId(N("a"), N("p_item3")), 0u);
    EXPECT_FALSE(packs.appendPackedItem(N("p_other"), late)) << "no such pack";

    packs.releaseGroup(N("a"));
    EXPECT_TRUE(packs.collectReleased());
}

TEST_F(StorageTest, ARefusedStreamReportsAndAnswersFalse) {
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(storage->addStreamResource(N("general"), N("music_01"), true));
    EXPECT_TRUE(has(capture.Text(), "addStreamData(): ストリーム音[music_01]が登録出来ない")) << capture.Text();
    EXPECT_TRUE(has(capture.Text(), role(36)));
}

// The data of both files lives in "general", so that group cannot simply be emptied: se_step goes
// with its link from "field", while system_syserr stays because "resident" still links to it.
TEST_F(StorageTest, ReleaseAllExceptResidentKeepsTheResidentGroup) {
    ASSERT_TRUE(addSingle("resident", "system_syserr"));
    ASSERT_TRUE(addSingle("field", "se_step"));
    storage->releaseAllExceptResident();
    EXPECT_NE(storage->getDataId(N("resident"), N("system_syserr")), 0u);
    EXPECT_EQ(storage->getDataId(N("general"), N("se_step")), 0u) << "its only link went";
    EXPECT_EQ(storage->groupCount(), 2);

    char text[64];
    DebugInfoCollector collector(text, sizeof text, N("attribute"));
    storage->collectDebugInfo(&collector);
    EXPECT_TRUE(has(text, "general")) << text;
    EXPECT_TRUE(has(text, "resident")) << text;
    // The buffer has 4 bytes including the terminator: "abcd" needs 5 and is left out whole, not
    // cut, while "abc" needs exactly 4 and fits.
    DebugInfoCollector tiny(text, 4, N("attribute"));
    tiny.append("abcd");
    EXPECT_STREQ(text, "") << "a text that does not fit is skipped";
    tiny.append("abc");
    EXPECT_STREQ(text, "abc");
}

}  // namespace

namespace {

// Loader threads add and release while game threads look names up; time-bounded by counts.
TEST_F(StorageTest, LoaderAndGameThreadsShareTheStorage) {
    constexpr int kRounds = 300;
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            const char* group = t == 0 ? "a" : "b";
            for (int round = 0; round < kRounds; ++round) {
                // Both loaders walk the same 8 names under different groups, so they keep meeting
                // on the same entry in "general", one registering a file while the other links to
                // it.
                const std::string name = "se_" + std::to_string(round % 8);
                File f = file();
                if (!storage->addSingleResource(N(group), N(name), f.block, f.child)) {
                    ADD_FAILURE() << "add refused";
                    free(f);
                    // Nothing was added, so there is no reference to release in this round.
                    continue;
                }
                // A second load of a file already there only linked: its copy goes.
                const auto node = storage->getResourceNode(N("general"), N(name));
                // Compares handles to learn whose copy was kept. Both files are alive at this
                // moment, so their child handles differ, and a mismatch means this thread's file
                // was not taken.
                if (!node.Get() || node->getSoundData() != f.child) free(f);
                // The node above is still held here, so the data may have to wait for a later
                // collect instead of unloading at once.
                storage->releaseResource(N(group), N(name));
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                for (int i = 0; i < 8; ++i) {
                    const FixedName name = N("se_" + std::to_string(i));
                    // A loader may release the resource between any two of these calls, so an id
                    // or node can be out of date at once. The loop therefore checks no answer; it
                    // exercises the lookups during changes.
                    const std::uint32_t id = storage->getDataId(N("general"), name);
                    if (id != 0) ++found;
                    storage->getResourceNode(N("a"), name);
                    storage->findNameByDataId(id);
                    FixedName names[4];
                    storage->getResourceNames(N("b"), names, 4);
                }
            }
        });
    }
    // The loaders end by themselves after their rounds. The lookup threads run until stop is set,
    // so joining them first would wait forever.
    threads[0].join();
    threads[1].join();
    stop = true;
    threads[2].join();
    threads[3].join();
    EXPECT_TRUE(storage->collectReleased()) << "every add was released";
    EXPECT_TRUE(banks.live.empty());
}

}  // namespace
