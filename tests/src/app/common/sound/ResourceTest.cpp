/*
 * Tests single files, packs and links one level below the storage, with a bank service double that
 * can report an id as playing or refuse its removal. A resource starts with one reference, and
 * each link adds both a reference and a link count. tryRelease() gives up a reference no link
 * accounts for, and the last one goes only if the data could be unloaded. A resource must be
 * released down to zero before it is deleted. The remaining tests cover lip sync registration,
 * debug texts, the checks that stop the program and the pool's fill warning.
 */
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/sound/LinkResource.h>
#include <app/common/sound/PackedResource.h>
#include <app/common/sound/SingleResource.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Process.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "SoundFileFixture.h"

using namespace vireo::sound;
using Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

// The driver side as the resources see it: ids in use and ids that refuse removal.
class BankServiceDouble final : public driver::IBankService {
public:
    // Ids count up from 100, so a registered sound does not get 0, the value lookups use for "not
    // found".
    std::uint32_t addData(std::uint32_t* outId, SoundBlock*) override { return *outId = nextId++; }
    // Answers by name, both through the pointer and as the return value. A refused id adds to the
    // call count but not to the removed list, so tests can tell an attempt from a success.
    FixedName removeData(FixedName* outcome, std::uint32_t id) override {
        ++removeCalls;
        const bool ok = !refused.count(id);
        if (ok) removed.push_back(id);
        return *outcome = N(ok ? "success" : "fail");
    }
    std::uint32_t createStreamBank(std::uint32_t* outId, const FixedName&, bool) override { return *outId = 0; }
    // Counts the questions as well, so a test can prove that the driver was not asked at all.
    bool isInUse(std::uint32_t id) override {
        ++inUseCalls;
        return inUse.count(id) != 0;
    }
    StreamReader* findReader(std::uint32_t) override { return nullptr; }

    std::uint32_t nextId = 100;
    std::set<std::uint32_t> inUse, refused;
    std::vector<std::uint32_t> removed;
    int removeCalls = 0, inUseCalls = 0;
};

// Joins the appended texts without separators, so the expected strings show exactly which spaces
// the resources write themselves. The block handles in the entries are for comparison only and are
// not released here.
class Collector final : public IDebugInfoCollector {
public:
    explicit Collector(const char* kind) : kind_(N(kind)) {}
    void append(const char* text) override { text_ += text; }
    FixedName getKindName() const override { return kind_; }
    void addMemoryMapEntry(const FixedName& name, SoundBlock* handle) override {
        entries.push_back({std::string(name.chars), handle});
    }
    std::string text_;
    std::vector<std::pair<std::string, SoundBlock*>> entries;

private:
    FixedName kind_;
};

class ResourceTest : public SoundFiles {
protected:
    SoundResourceNode* node(const char* name, std::uint32_t id, SoundBlock* data) {
        return new (Varn::Kiva::Engine::Memory::MakeTag(kSoundResourceNodeLabel)) SoundResourceNode(N(name), id, data);
    }
    // A file block as the loader leaves it, holding bytes.
    SoundBlock* file(const std::vector<std::uint8_t>& bytes) {
        SoundBlock* block = MemoryBank::getInstance()->allocate(std::int32_t(bytes.size()));
        std::memcpy(block->Lock(), bytes.data(), bytes.size());
        block->Unlock();
        MemoryBank::getInstance()->account(block, true);
        return block;
    }
    // A single file whose node data is a child of its block, as the registration makes it.
    SingleResource* single(const char* name, std::size_t size = 64) {
        SoundBlock* block = file(std::vector<std::uint8_t>(size, 0));
        SoundBlock* child = block->CreateSubHandle(0, std::uint32_t(size), 128, "child");
        std::uint32_t id = 0;
        bank.addData(&id, child);
        return new SingleResource(N(name), id, node(name, id, child), block, &bank);
    }
    BankServiceDouble bank;
};

// Traces the two counters. The target starts at 1 reference and 0 links, and two links bring it to
// 3 and 2. A direct release may take the references down to the link count and no further.
TEST_F(ResourceTest, LinksHoldReferencesADirectReleaseNeverDrops) {
    SingleResource* target = single("se_target");
    // Stands in for the source group. It counts the call and drops no reference, so the test has
    // to perform that release itself and can check the counters in between.
    struct Releaser final : LinkResource::ISourceResourceReleaser {
        explicit Releaser(int* count) : count_(count) {}
        void release() override { ++*count_; }
        static void* operator new(std::size_t size) { return allocateSoundPoolObject(size); }
        // The pool wants the block's size back, which the sized form of delete supplies.
        static void operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }
        int* count_;
    };
    int released = 0;
    auto* a = new LinkResource(target, new Releaser(&released));
    auto* b = new LinkResource(target, new Releaser(&released));
    EXPECT_EQ(target->referenceCount(), 3);
    EXPECT_EQ(target->linkCount(), 2);
    EXPECT_EQ(a->getName(), target->getName());
    EXPECT_EQ(a->getDataId(N("se_target")), target->getDataId(N("se_target")));
    EXPECT_EQ(a->getResourceNode(N("se_target")), target->getResourceNode(N("se_target")));
    // A link owns no block; the memory is reported by its target alone.
    EXPECT_EQ(a->getMemoryHandle(), nullptr);

    EXPECT_TRUE(target->tryRelease());
    EXPECT_EQ(target->referenceCount(), 2);
    EXPECT_TRUE(bank.removed.empty()) << "nothing unloaded";
    // References now equal links, 2 and 2. The call answers true although nothing is dropped, so
    // true does not by itself mean that the data is gone.
    EXPECT_TRUE(target->tryRelease());
    EXPECT_EQ(target->referenceCount(), 2) << "a link's reference stays";
    EXPECT_TRUE(target->forceRelease());
    EXPECT_EQ(target->referenceCount(), 2);

    // A link going drops its link and has the source release its reference.
    a->releaseRef();
    // Deleting the link takes the target's link count to 1 and calls the releaser. The reference
    // count stays at 2 because this releaser does not lower it.
    delete a;
    EXPECT_EQ(released, 1);
    EXPECT_EQ(target->linkCount(), 1);
    EXPECT_EQ(target->referenceCount(), 2);
    // One reference now exceeds the one link, so a direct release can drop it.
    EXPECT_TRUE(target->tryRelease());  // the source group's release
    EXPECT_EQ(target->referenceCount(), 1);
    b->releaseRef();
    delete b;
    EXPECT_EQ(released, 2);
    // No link is left and this is the last reference, so this release reaches the driver.
    EXPECT_TRUE(target->tryRelease());
    EXPECT_EQ(target->referenceCount(), 0);
    EXPECT_EQ(bank.removed.size(), 1u);
    delete target;
}

// Goes through the three things that stop an unload: a held node, a playing bank and a refused
// removal. Each leaves the count at 1, so the same release can be tried again later.
TEST_F(ResourceTest, ASingleFileUnloadsOnlyWhenNothingHoldsIt) {
    SingleResource* resource = single("se_hit");
    const std::uint32_t id = resource->getDataId(N("se_hit"));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(resource->getDataId(N("se_other")), 0u);
    EXPECT_EQ(resource->findName(id), N("se_hit"));
    EXPECT_EQ(resource->findName(id + 1), FixedName{});

    // Someone holds the node: no unload, the count stays.
    ReferencePtr<SoundResourceNode> held = resource->getResourceNode(N("se_hit"));
    EXPECT_FALSE(resource->tryRelease());
    EXPECT_EQ(resource->referenceCount(), 1);
    held.Reset();
    // The driver still plays it.
    bank.inUse.insert(id);
    EXPECT_FALSE(resource->tryRelease());
    bank.inUse.clear();
    // The driver refuses the removal.
    bank.refused.insert(id);
    EXPECT_FALSE(resource->tryRelease());
    // After a refusal the driver still has the bank, so the resource must keep answering with its
    // id.
    EXPECT_EQ(resource->getDataId(N("se_hit")), id);
    bank.refused.clear();

    EXPECT_TRUE(resource->tryRelease());
    EXPECT_EQ(resource->getDataId(N("se_hit")), 0u);
    EXPECT_EQ(resource->getResourceNode(N("se_hit")), nullptr);
    // Already unloaded: no call of the bank service.
    const int calls = bank.removeCalls + bank.inUseCalls;
    EXPECT_TRUE(resource->unload());
    EXPECT_EQ(bank.removeCalls + bank.inUseCalls, calls);
    delete resource;
    EXPECT_EQ(MemoryBank::getInstance()->usedBytes(), 0) << "freed, not kept";
}

// Unlike the se_ file in the test before, whose memory is back at 0 used bytes after the delete,
// this block outlives its resource. take() hands it over, and the test then has to release it.
TEST_F(ResourceTest, BgFilesStayInTheBankUnderTheirName) {
    SingleResource* resource = single("bg_field");
    SoundBlock* block = resource->getMemoryHandle();
    EXPECT_TRUE(resource->tryRelease());
    delete resource;
    EXPECT_EQ(MemoryBank::getInstance()->take(N("bg_field")), block);
    MemoryBank::getInstance()->release(block, FixedName{});
}

// The file holds a 4-byte offset at bytes 16 to 19, and the 3-byte tag is expected at that offset.
// A file under 20 bytes has no complete offset, and in a file of 64 bytes the last offset that
// fits the tag is 64 - 3 = 61.
TEST_F(ResourceTest, LipSyncNeedsTheWholeTagInsideTheFile) {
    struct Case {
        const char* what;
        std::size_t size;
        std::int64_t offset;  // -1: none written
        bool tag;
        bool registers;
    };
    const Case cases[] = {
        {"10 bytes", 10, -1, false, false},
        {"19 bytes", 19, -1, false, false},
        {"20 bytes, offset 0 without tag", 20, 0, false, false},
        {"offset at the end", 64, 64, false, false},
        {"offset past the end", 64, 1000, false, false},
        {"offset 2 bytes before the end", 64, 62, true, false},
        {"tag at the end", 64, 61, true, true},
        {"tag inside", 64, 32, true, true},
    };
    // Static, so the two hooks can reach them without capturing anything.
    static std::vector<std::string> registered;
    static int unregistered;
    registered.clear();
    unregistered = 0;
    // Starts from the current host and replaces two hooks, leaving the others as they are.
    SoundLoaderHost host = soundLoaderHost();
    host.registerVoiceData = [](const FixedName& name, SoundBlock*) { registered.push_back(name.chars); };
    host.unregisterVoiceData = [](const FixedName&) { ++unregistered; };
    setSoundLoaderHost(host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registered.clear();
        unregistered = 0;
        std::vector<std::uint8_t> bytes(c.size, 0);
        // Writes the offset with its lowest byte first: 1000 is 0x3E8, so byte 16 becomes 0xE8 and
        // byte 17 becomes 0x03.
        if (c.offset >= 0)
            for (int i = 0; i < 4; ++i) bytes[16 + i] = std::uint8_t(std::uint64_t(c.offset) >> (8 * i));
        // Cuts the tag at the end of the file. At offset 62 only "SR" fits, so a check that reads
        // three bytes there would leave the block.
        if (c.tag) std::memcpy(bytes.data() + c.offset, "SRD", std::min<std::size_t>(3, c.size - std::size_t(c.offset)));
        SoundBlock* block = file(bytes);
        std::uint32_t id = 0;
        bank.addData(&id, nullptr);
        // The node has no sound data, which shows that the lip sync data is found through the file
        // block.
        auto* resource = new SingleResource(N("vo_line"), id, node("vo_line", id, nullptr), block, &bank);
        resource->registerLipSync();
        EXPECT_EQ(resource->isLipSyncRegistered(), c.registers);
        EXPECT_EQ(registered.size(), c.registers ? 1u : 0u);
        EXPECT_TRUE(resource->tryRelease());
        EXPECT_EQ(unregistered, c.registers ? 1 : 0);
        delete resource;
        // The release has already taken the voice data back, so the destructor must not do it a
        // second time.
        EXPECT_EQ(unregistered, c.registers ? 1 : 0) << "once";
    }
}

class PackTest : public ResourceTest {
protected:
    // A pack block with three children and a resource whose items are registered.
    PackedResource* pack(std::vector<std::uint32_t>* ids) {
        SoundBlock* block = file(std::vector<std::uint8_t>(3 * 256, 7));
        auto* resource = new PackedResource(N("se_pack"), block, &bank);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "se_item" + std::to_string(i);
            SoundBlock* child = block->CreateSubHandle(std::uint32_t(i) * 256, 256, 128, "child");
            std::uint32_t id = 0;
            bank.addData(&id, child);
            EXPECT_TRUE(resource->addItem(N(name.c_str()), id, node(name.c_str(), id, child)));
            ids->push_back(id);
        }
        return resource;
    }
};

// A lookup by name compares the first letter with that of the pack's name before anything else. A
// lookup by id has no such filter, which is why findName() still finds xe_other.
TEST_F(PackTest, LookupsNeedThePacksFirstLetter) {
    std::vector<std::uint32_t> ids;
    PackedResource* resource = pack(&ids);
    EXPECT_EQ(resource->itemCount(), 3);
    EXPECT_EQ(resource->getDataId(N("se_item1")), ids[1]);
    EXPECT_NE(resource->getResourceNode(N("se_item2")), nullptr);
    EXPECT_EQ(resource->findName(ids[2]), N("se_item2"));
    EXPECT_EQ(resource->findName(9999), FixedName{});
    EXPECT_EQ(resource->getDataId(N("se_none")), 0u);

    // An item whose name starts with another letter is never found, though it is there.
    std::uint32_t id = 0;
    bank.addData(&id, nullptr);
    EXPECT_TRUE(resource->addItem(N("xe_other"), id, node("xe_other", id, nullptr)));
    EXPECT_EQ(resource->getDataId(N("xe_other")), 0u);
    EXPECT_EQ(resource->getResourceNode(N("xe_other")), nullptr);
    EXPECT_EQ(resource->findName(id), N("xe_other"));

    plat::os::testing::DebugOutputCapture capture;
    // Names are unique within a pack. The first item keeps its place, and the count stays at the
    // three items plus xe_other.
    EXPECT_FALSE(resource->addItem(N("se_item1"), 555, node("se_item1", 555, nullptr)));
    EXPECT_NE(capture.Text().find("サウンド: パック[se_pack] に同名の Resource [se_item1] が存在する"), std::string::npos)
        << capture.Text();
    EXPECT_EQ(resource->itemCount(), 4);

    EXPECT_TRUE(resource->tryRelease());
    EXPECT_EQ(resource->itemCount(), 0);
    delete resource;
}

// A pack unloads item by item and stops at the first refusal. What went before stays unloaded, the
// rest keeps its data, and the reference is kept so that the release can be repeated.
TEST_F(PackTest, ARefusedItemLeavesTheRestLoaded) {
    std::vector<std::uint32_t> ids;
    PackedResource* resource = pack(&ids);
    // The items in bucket order, as the unload walks them.
    std::vector<std::uint32_t> order;
    for (std::uint32_t id : ids) order.push_back(id);
    // Rebuilds the walking order: the lowest two bits of the name's hash choose one of 4 buckets,
    // and within a bucket the items come in the order they were added. Ids were handed out in that
    // same order, so comparing ids settles a tie.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        auto bucket = [&](std::uint32_t id) { return FixedName::hash(resource->findName(id)) & 3; };
        return bucket(a) != bucket(b) ? bucket(a) < bucket(b) : a < b;
    });
    // Refusing the middle item gives all three outcomes at once: one item removed, one refused and
    // one not reached.
    bank.refused.insert(order[1]);
    const std::size_t poolBefore = vireo::getGameHeapService()->pools().freeBlockCount(1);
    EXPECT_FALSE(resource->tryRelease());
    EXPECT_EQ(resource->referenceCount(), 1);
    EXPECT_EQ(resource->getDataId(resource->findName(order[1])), order[1]);
    EXPECT_EQ(resource->getDataId(resource->findName(order[2])), order[2]) << "keeps its data";
    EXPECT_EQ(resource->findName(order[0]), FixedName{}) << "the first is unloaded";
    EXPECT_EQ(bank.removed, std::vector<std::uint32_t>{order[0]});

    bank.refused.clear();
    EXPECT_TRUE(resource->tryRelease());
    // One removal from the first attempt and two from this one; the item already gone is not
    // removed again.
    EXPECT_EQ(bank.removed.size(), 3u);
    EXPECT_EQ(resource->itemCount(), 0);
    EXPECT_GT(vireo::getGameHeapService()->pools().freeBlockCount(1), poolBefore) << "the items went back to their pool";
    // Read before the delete, since the handle is needed afterwards to recognise the kept block.
    SoundBlock* block = resource->getMemoryHandle();
    delete resource;
    EXPECT_EQ(MemoryBank::getInstance()->take(N("se_pack")), block) << "a pack is kept under its name";
    MemoryBank::getInstance()->release(block, FixedName{});
}

TEST_F(PackTest, AHeldItemKeepsThePackLoaded) {
    std::vector<std::uint32_t> ids;
    PackedResource* resource = pack(&ids);
    ReferencePtr<SoundResourceNode> held = resource->getResourceNode(N("se_item2"));
    EXPECT_FALSE(resource->tryRelease());
    // A held node is noticed before any removal, so the items nobody holds stay loaded too. A
    // refusal by the driver shows only at the removal itself and can leave a pack half unloaded.
    EXPECT_TRUE(bank.removed.empty());
    // Set before the node is let go, so there is no moment at which the pack could unload. The
    // next refusal then comes from the playing item alone.
    bank.inUse.insert(ids[0]);
    held.Reset();
    EXPECT_FALSE(resource->tryRelease());
    bank.inUse.clear();
    EXPECT_TRUE(resource->tryRelease());
    delete resource;
}

// The kind name of the collector decides what a resource writes: its block for "memmap", its
// counters for "attribute" and its bare name for "pack", where single files stay silent.
TEST_F(PackTest, DebugInfoByKind) {
    std::vector<std::uint32_t> ids;
    PackedResource* resource = pack(&ids);
    SingleResource* target = single("se_one");
    // With no releaser nothing drops the link's reference on the target when the link goes, so the
    // test does it by hand at the end.
    auto* link = new LinkResource(target, nullptr);
    resource->addRef();

    Collector memmap("memmap");
    resource->collectDebugInfo(&memmap);
    link->collectDebugInfo(&memmap);
    ASSERT_EQ(memmap.entries.size(), 1u) << "a link adds nothing";
    EXPECT_EQ(memmap.entries[0].first, "se_pack");
    EXPECT_EQ(memmap.entries[0].second, resource->getMemoryHandle());

    Collector attribute("attribute");
    resource->collectDebugInfo(&attribute);
    target->collectDebugInfo(&attribute);
    // The numbers are references and links. The pack has its own reference plus the one from
    // addRef() and no link; the single file has its own plus the link's, and 1 link.
    EXPECT_EQ(attribute.text_, "  se_pack ( 2 :  0) - pack  se_one ( 2 :  1) - single");

    Collector packs("pack");
    resource->collectDebugInfo(&packs);
    target->collectDebugInfo(&packs);
    EXPECT_EQ(packs.text_, "se_pack  ");

    resource->releaseRef();
    EXPECT_TRUE(resource->tryRelease());
    delete resource;
    link->releaseRef();
    delete link;
    EXPECT_TRUE(target->tryRelease());  // the reference the link held, as its source releases it
    EXPECT_TRUE(target->tryRelease());
    delete target;
}

// Each death statement runs in a child process, so the counts here do not change and every block
// starts again from 1 reference and 0 links. That is also why the resource can be released
// normally at the end.
TEST_F(ResourceTest, BrokenRulesStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SingleResource* resource = single("se_rule");
    // The counters go to 2 references and 1 link. The first release leaves 1, which the link still
    // covers; the second would leave 0 and stops the program.
    EXPECT_DEATH(
        {
            resource->addRef();
            resource->addLink();
            resource->releaseRef();
            resource->releaseRef();
        },
        "released below its 1 links");
    // One link is covered by the single reference; the second would make 2 links on 1 reference.
    EXPECT_DEATH(
        {
            resource->addLink();
            resource->addLink();
        },
        "more links than references");
    EXPECT_DEATH(delete resource, "destroyed while loaded");
    EXPECT_DEATH(new SingleResource(N("se_x"), 1, nullptr, nullptr, &bank), "no node");
    EXPECT_TRUE(resource->tryRelease());
    delete resource;
}

}  // namespace

namespace {

TEST_F(ResourceTest, ThePoolSaysSoOncePast80PercentBeforeItGrows) {
    vireo::SoundObjectPools& pools = vireo::getGameHeapService()->pools();
    const std::uint32_t capacity = vireo::SoundObjectPools::kShapes[0].firstChunkBlocks;
    // Blocks the fixture already took count towards the limit. The subtraction holds as long as
    // the pool has only its first chunk.
    const std::uint32_t inUse = capacity - pools.freeBlockCount(0);
    std::vector<void*> blocks;
    plat::os::testing::DebugOutputCapture capture;
    // The report is due at the first block above four fifths, in integer arithmetic. A capacity of
    // 100 would stay quiet at 80 blocks and report "81 of 100".
    const std::string line = "[Vireo.Sound.SObj] " + std::to_string(capacity * 4 / 5 + 1) + " of " +
                             std::to_string(capacity) + " blocks of 32 bytes in use";
    while (inUse + blocks.size() < capacity * 4 / 5) blocks.push_back(pools.allocate(0));
    EXPECT_EQ(capture.Text().find("[Vireo.Sound.SObj]"), std::string::npos) << capture.Text();
    blocks.push_back(pools.allocate(0));
    EXPECT_NE(capture.Text().find(line), std::string::npos) << capture.Text();
    while (blocks.size() < capacity + 10) blocks.push_back(pools.allocate(0));
    // The test alone now holds 10 blocks more than the first chunk has, so a second chunk is
    // needed whatever was in use before.
    EXPECT_EQ(pools.chunkCount(0), 2u) << "the pool grew";
    const std::string text = capture.Text();
    // The first and last match are at the same place, so growing past the limit did not repeat the
    // line.
    EXPECT_EQ(text.find("[Vireo.Sound.SObj]"), text.rfind("[Vireo.Sound.SObj]")) << "once";
    for (void* block : blocks) pools.free(0, block);
}

}  // namespace
