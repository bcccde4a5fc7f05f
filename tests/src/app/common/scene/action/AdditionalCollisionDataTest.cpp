// The additional collision data node over payloads built here from the format note: copies
// and adopted movable blocks (pinned for the node's life), entry look-ups and a count that
// runs past the payload.
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/AcdbWriter.h>

#include <cstring>
#include <string>
#include <vector>

// Takes any bytes of any length; the last test expects 0 for every input it passes.
extern "C" int AcdbFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::scene::test {
namespace {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// One entry in the order the writer takes it. An empty partner means that the body has none.
struct EntryDesc {
    const char* name;
    const char* partner;
    float baseSize;
    std::uint8_t group, attribute;
    std::uint32_t flags;
};

// The count goes into the header as given and need not match the entries: payload(two_, 3) claims
// three and holds two.
std::vector<std::uint8_t> payload(const std::vector<EntryDesc>& entries, std::uint32_t count) {
    fixtures::AcdbDesc desc;
    desc.count = count;
    for (const EntryDesc& e : entries)
        desc.entries.push_back({e.name, e.partner, e.baseSize, e.group, e.attribute, e.flags});
    return fixtures::WriteAcdb(desc);
}

// A movable block that counts its pins and keeps its one listener.
class FakeHandle final : public Alt::IHandle {
public:
    // Takes over the bytes, so the block's address is that of the vector's buffer and changes when
    // move() swaps it.
    explicit FakeHandle(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void* GetAddress() override { return bytes_.data(); }
    std::uint32_t GetSize() override { return std::uint32_t(bytes_.size()); }
    std::uint32_t GetAlignment() override { return 16; }
    const char* GetLabel() override { return "test"; }
    Alt::IBlock* GetBlock() override { return nullptr; }
    Alt::ISpace* GetSpace() override { return nullptr; }
    // Each Lock must be paired with an Unlock; pins shows how many are still open.
    void* Lock() override {
        ++pins;
        return bytes_.data();
    }
    void Unlock() override { --pins; }
    IHandle* CreateSubHandle(std::uint32_t, std::uint32_t, std::uint32_t, const char*) override { return nullptr; }
    void ReleaseSubHandle(IHandle*) override {}
    // The returned element is just this object's address used as a token. It may be handed back to
    // RemoveListener but never dereferenced. A second listener would replace the first.
    Alt::HandleListenerElement* AddListener(Alt::IHandleListener* l, std::uint32_t) override {
        listener = l;
        return reinterpret_cast<Alt::HandleListenerElement*>(this);
    }
    void RemoveListener(Alt::HandleListenerElement*) override { listener = nullptr; }
    // Moves the bytes (as a compaction would when nothing pinned them) and tells the listener.
    void move() {
        // The copy is made while the old buffer still exists, so its address must differ. The old
        // buffer lives until this method returns, after the listener has been told; an address
        // kept beyond that is dangling.
        std::vector<std::uint8_t> moved = bytes_;
        bytes_.swap(moved);
        if (listener) listener->OnHandleMoved(this, 0, 0);
    }
    int pins = 0;
    Alt::IHandleListener* listener = nullptr;

private:
    std::vector<std::uint8_t> bytes_;
};

class AdditionalCollisionDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
    }
    // The group of 200 checks that the byte is read unsigned, as a signed read would give -56. The
    // second entry has no partner.
    const std::vector<EntryDesc> two_{{"body_a", "body_b", 0.25f, 3, 7, 0x85}, {"body_b", "", 1.0f, 200, 1, 2}};
};

TEST_F(AdditionalCollisionDataTest, EntriesAreReadByIndexAndName) {
    const std::vector<std::uint8_t> bytes = payload(two_, 2);
    auto* node = AdditionalCollisionDataResourceNode::createByCopying("acd", bytes.data(), std::uint32_t(bytes.size()));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getEntryCount(), 2u);
    // A negative index is answered with entry 0, while an index equal to the count gives an empty
    // entry.
    EXPECT_EQ(node->getEntry(-1).bytes, node->getEntry(0).bytes);
    EXPECT_FALSE(node->getEntry(2));
    const AdditionalCollisionEntry a = node->getEntry(0);
    // Room for a name of sixteen characters and its terminator.
    char text[17];
    a.partnerName(text);
    EXPECT_STREQ(text, "body_b");
    EXPECT_FLOAT_EQ(a.baseSize(), 0.25f);
    EXPECT_EQ(a.shapeGroup(), 3);
    EXPECT_EQ(a.attribute(), 7);
    EXPECT_EQ(a.flags(), 0x85u);
    EXPECT_EQ(node->getEntry(1).shapeGroup(), 200);
    EXPECT_EQ(node->findEntry("body_b"), 1);
    EXPECT_EQ(node->findEntry("nobody"), -1);
    EXPECT_FALSE(node->adopted());
    delete node;
}

TEST_F(AdditionalCollisionDataTest, ACountBeyondThePayloadOrNoPayloadGivesNoEntries) {
    // A bad count gives no entries at all, not the ones that would fit: count 3 over two entries
    // reads as 0. With 0xFFFFFFFF the size of the entries, at 88 bytes each, no longer fits in 32
    // bits, so a wrapped product must not pass as a valid size.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"count 0", payload({}, 0)},
        {"count past the payload", payload(two_, 3)},
        {"count near 2^32", payload(two_, 0xFFFFFFFFu)},
        {"shorter than the header", std::vector<std::uint8_t>(6, 0)},
        {"no payload", {}},
    };
    for (const Case& c : cases) {
        auto* node = AdditionalCollisionDataResourceNode::createByCopying("acd", c.bytes.data(),
                                                                          std::uint32_t(c.bytes.size()));
        // Damaged input still yields a node, which simply answers every look-up with nothing.
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->getEntryCount(), 0u) << c.name;
        EXPECT_FALSE(node->getEntry(0)) << c.name;
        EXPECT_EQ(node->findEntry("body_a"), -1) << c.name;
        delete node;
    }
}

TEST_F(AdditionalCollisionDataTest, AnAdoptedBlockStaysPinnedWhileTheNodeLives) {
    // The node reads this block in place, so the handle has to outlive it.
    FakeHandle handle(payload(two_, 2));
    AdditionalCollisionDataResourceNodeFactory factory;
    EXPECT_TRUE(factory.TakesHandle());
    const std::uint32_t type = AdditionalCollisionDataResourceNode::kTypeCode;
    auto* node = static_cast<AdditionalCollisionDataResourceNode*>(factory.CreateNode(&type, "acd", &handle, 0));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->adopted());
    // The pin is taken when the node is created and held, not taken anew for each read.
    EXPECT_EQ(handle.pins, 1);
    EXPECT_EQ(node->getEntryCount(), 2u);
    handle.move();  // a listener follows the block should it move anyway
    // Entry 1 starts 96 bytes in, after the 8-byte header and one 88-byte entry, counted from the
    // address after the move. A node that kept its first address would fail here.
    EXPECT_EQ(node->getEntry(1).bytes, static_cast<const std::uint8_t*>(handle.GetAddress()) + 8 + 88);
    EXPECT_EQ(node->GetResourceType(), AdditionalCollisionDataResourceNode::kTypeCode);
    delete node;
    // Deleting the node gives back its pin and removes its listener; the block itself stays with
    // the test.
    EXPECT_EQ(handle.pins, 0);
    EXPECT_EQ(handle.listener, nullptr);
}

// The text form vireo-pack reads and the check it runs: the payload the reader reads, and
// the damaged counts it refuses.
TEST_F(AdditionalCollisionDataTest, TheTextFormWritesWhatTheReaderReadsAndTheCheckRefusesBadCounts) {
    fixtures::AcdbDesc desc;
    std::string why;
    // The fields are name, partner, base size, group, attribute and flags. A dash stands for no
    // partner, "#" starts a comment, and the flags may be hexadecimal or decimal.
    ASSERT_TRUE(fixtures::ParseAcdbText("# two bodies\nentry hand_r body 0.05 1 2 0x4\nentry body - 0.1 0 0 3\n", &desc,
                                        &why))
        << why;
    const std::vector<std::uint8_t> bytes = fixtures::WriteAcdb(desc);
    // 184 bytes: the header and two entries.
    ASSERT_EQ(bytes.size(), 8u + 2 * 88);
    // Null means that the payload is good; anything else is the reason for refusing it.
    EXPECT_EQ(AdditionalCollisionDataResourceNode::checkPayload(bytes.data(), std::uint32_t(bytes.size())), nullptr);
    auto* node = AdditionalCollisionDataResourceNode::createByCopying("acd", bytes.data(), std::uint32_t(bytes.size()));
    ASSERT_NE(node, nullptr);
    char text[17];
    node->getEntry(0).partnerName(text);
    EXPECT_STREQ(text, "body");
    node->getEntry(1).partnerName(text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(node->getEntry(1).flags(), 3u);
    EXPECT_EQ(node->getEntry(0).attribute(), 2);
    delete node;

    // In turn: a missing flags field, a size that is no number, a group too big for a byte, a name
    // of 17 characters where 16 fit, a negative count and an unknown word.
    struct Refused {
        const char* text;
    } texts[] = {{"entry a - 1 0 0\n"}, {"entry a - x 0 0 0\n"}, {"entry a - 1 256 0 0\n"},
                 {"entry abcdefghijklmnopq - 1 0 0 0\n"}, {"count -1\n"}, {"bodies 2\n"}};
    for (const Refused& r : texts) {
        // Emptied each round, so the message checked below comes from this text and not from the
        // one before.
        why.clear();
        EXPECT_FALSE(fixtures::ParseAcdbText(r.text, &desc, &why)) << r.text;
        EXPECT_NE(why.find("line 1: "), std::string::npos) << r.text;
    }
    // One payload claims an entry more than it holds; the other, at 7 bytes, is one short of the
    // header.
    const std::vector<std::uint8_t> past = payload(two_, 3), cut(bytes.begin(), bytes.begin() + 7);
    EXPECT_NE(AdditionalCollisionDataResourceNode::checkPayload(past.data(), std::uint32_t(past.size())), nullptr);
    EXPECT_NE(AdditionalCollisionDataResourceNode::checkPayload(cut.data(), std::uint32_t(cut.size())), nullptr);
    EXPECT_NE(AdditionalCollisionDataResourceNode::checkPayload(nullptr, 0), nullptr);
}

// The fuzz entry over fixed inputs: the two-entry payload, every prefix and byte flips.
TEST_F(AdditionalCollisionDataTest, FuzzEntryReadsPrefixesAndCorruptions) {
    const std::vector<std::uint8_t> bytes = payload(two_, 2);
    // Runs from no bytes at all up to and including the whole payload.
    for (std::size_t n = 0; n <= bytes.size(); ++n) EXPECT_EQ(AcdbFuzzEntry(bytes.data(), n), 0) << n;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> bad = bytes;
        // Flips all eight bits of one byte in a fresh copy, so each round has a single damaged
        // byte. The first rounds hit the header and with it the count.
        bad[at] ^= 0xFF;
        EXPECT_EQ(AcdbFuzzEntry(bad.data(), bad.size()), 0) << at;
    }
}

}  // namespace
}  // namespace vireo::scene::test
