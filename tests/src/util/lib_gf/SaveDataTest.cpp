/*
 * Drives the save and load state machines end to end against a creator that keeps its image in
 * memory. Sections register with a creator; updateSave lays out their headers and areas in one
 * buffer and has them serialize, then the creator enciphers and stores it. updateLoad reads the
 * image back, verifies it and lets the sections deserialize, while updateReadOnly hands the
 * verified image to the creator itself. A step returns 0 while it is busy, 1 when done and a
 * negative value on failure, so the tests poll through run.
 */
#include <util/lib_gf/SaveData.h>
#include <util/lib_gf/SaveCipher.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr Gf::SaveCipherKey kKey{{0xCAFEF00Du, 0x0BADBEEFu}};

// A section with a given name, size and fill; counts the calls the machines make.
class Section : public Gf::SaveDataSerializer {
public:
    // The size must be at least 4, because serialize starts with a four-byte word and fills the
    // remaining size - 4 bytes.
    Section(const char* name, std::int32_t size, std::uint8_t fill, bool world = false)
        : name_(name), size_(size), fill_(fill), world_(world) {}
    std::int32_t isWorldState() override { return world_ ? 1 : 0; }
    // Fills the estimate exactly: a size of 10 gives the bytes 1, 2, 3, 4 and then six fill bytes.
    // The leading word exposes byte order and the fill tells whose area a byte came from.
    void serialize() override {
        ++serialized;
        writeU32(0x01020304u);
        std::vector<std::uint8_t> bytes(std::size_t(size_ - 4), fill_);
        write(bytes.data(), size_ - 4);
    }
    // Reads the whole current area, even when the image stored fewer bytes. The loaded version,
    // revision and size are captured here because they describe the section being loaded.
    void deserialize() override {
        ++deserialized;
        got.assign(std::size_t(size_), 0);
        read(got.data(), size_);
        version = getLoadedVersion();
        revision = getLoadedRevision();
        loadedSize = getLoadedSize();
    }
    void keepSkippedWorldState() override {
        ++kept;
        // The stored size can exceed the present area, so the copy is limited to the smaller of
        // the two.
        keptBytes.assign(getData(), getData() + std::min(getLoadedSize(), getCapacity()));
    }
    std::uint32_t getVersion() override { return 11; }
    std::uint32_t getRevision() override { return 9; }
    std::int32_t getSizeEstimate() override { return size_; }
    void getName(FixedName* out) override { *out = FixedName::fromText(name_.c_str()); }

    // Changes the size reported by the next getSizeEstimate call, which lets a test load an image
    // saved with a different size.
    void resize(std::int32_t size) { size_ = size; }

    std::string name_;
    std::int32_t size_;
    std::uint8_t fill_;
    bool world_;
    int serialized = 0;
    int deserialized = 0;
    int kept = 0;
    std::vector<std::uint8_t> keptBytes;
    std::uint32_t version = 0, revision = 0;
    // -1 marks a section that has not been loaded, since a stored size cannot be negative.
    std::int32_t loadedSize = -1;
    std::vector<std::uint8_t> got;
};

// A creator storing its image in memory, enciphered as the game's creators do.
class MemoryCreator : public Gf::SaveDataCreator {
public:
    std::vector<std::uint8_t> disk;
    // Returned by waitWrite once the busy polls are used up: positive stores the image, negative
    // is a storage error.
    std::int32_t writeResult = 1;
    std::int32_t readResult = 0;  // 0: the disk's size
    // Number of polls that still answer 0. Writing and reading draw on the same counter, so a test
    // sets it again before each run.
    int busyPolls = 0;
    int dataReads = 0;
    std::vector<std::uint8_t> seenByOwner;
    int pending = 0;
    bool accept = true;
    int begins = 0, ends = 0;

protected:
    // The size covers the whole image including the eight-byte trailer, so only size - 8 bytes are
    // plain data. Enciphering in place gives back exactly size when size is a multiple of eight,
    // which the assertion checks.
    void beginWrite(std::uint8_t* buffer, std::int32_t size) override {
        ASSERT_EQ(Gf::encipherSaveData(kKey, buffer, buffer, size - 8), size);
    }
    std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) override {
        // The comma expression uses up one poll and returns 0, meaning not finished yet.
        if (busyPolls > 0) return --busyPolls, 0;
        // A failed write leaves the previous disk contents as they were.
        if (writeResult > 0) disk.assign(buffer, buffer + size);
        return writeResult;
    }
    // Returns the byte count on success. An empty disk would therefore look the same as a busy
    // one, so a test needs an image on disk, or a readResult, before it loads.
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override {
        if (busyPolls > 0) return --busyPolls, 0;
        if (readResult != 0) return readResult;
        if (std::int32_t(disk.size()) > size) return -2;
        std::memcpy(buffer, disk.data(), disk.size());
        return std::int32_t(disk.size());
    }
    // Takes a copy so that a test can inspect the image after the run has ended.
    std::int32_t onDataRead(std::uint8_t* buffer, std::int32_t size) override {
        ++dataReads;
        seenByOwner.assign(buffer, buffer + size);
        return 0;
    }
    // Deciphers in place and returns the plain length, or -1, which the load passes on as its own
    // result.
    std::int32_t verifyData(std::uint8_t* buffer, std::int32_t length) override {
        return Gf::decipherSaveData(kKey, buffer, buffer, length);
    }
    void onBegin() override { ++begins; }
    void onEnd() override { ++ends; }
    // Answers 0 as many times as pending says, then 1: with pending at 2 the answers are 0, 0, 1.
    std::int32_t pollRequest() override { return pending-- <= 0 ? 1 : 0; }
    std::int32_t acceptRequest() override { return accept ? 1 : 0; }
};

// Calls one of the update methods until it gives a final result. The limit of 1000 turns a machine
// that never finishes into a result of 0, which fails the caller's check instead of hanging the
// test.
std::int32_t run(std::int32_t (Gf::SaveDataCreator::*step)(), Gf::SaveDataCreator& c) {
    for (int i = 0; i < 1000; ++i) {
        std::int32_t r = (c.*step)();
        if (r != 0) return r;
    }
    return 0;
}

std::uint32_t be32(const std::uint8_t* p) {
    // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // shift into an int's sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The sizes add up to 37 and none is a multiple of four except Beta's, so gaps or alignment
// between areas would show up in the offsets.
struct Three {
    Section a{"Alpha", 10, 0xAA};
    Section b{"Beta", 20, 0xBB};
    Section c{"Gamma", 7, 0xCC};
};

TEST(SaveData, ThreeSectionsLayOutWithBigEndianHeaders) {
    MemoryCreator creator;
    Three s;
    creator.registerSerializer(&s.a);
    creator.registerSerializer(&s.b);
    creator.registerSerializer(&s.c);
    // Three 32-byte headers and 37 data bytes make 133, which rounds up to 144; the fixed 32 bytes
    // bring it to 176.
    EXPECT_EQ(creator.getTotalSize(), ((3 * 32 + 37 + 15) & ~15) + 32);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    ASSERT_EQ(creator.disk.size(), 176u);

    auto image = creator.disk;
    // The trailer takes the last 8 of the 176 bytes, leaving 168 of plain data.
    ASSERT_EQ(Gf::decipherSaveData(kKey, image.data(), image.data(), 176), 168);
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    const std::uint32_t sizes[] = {10, 20, 7};
    for (int i = 0; i < 3; ++i) {
        // A header holds the name from offset 0, the version at 16, the revision at 20, a zero
        // word at 24 and the size at 28, with numbers in big-endian order.
        const std::uint8_t* h = image.data() + 32 * i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(h)), names[i]);
        EXPECT_EQ(be32(h + 16), 11u);
        EXPECT_EQ(be32(h + 20), 9u);
        EXPECT_EQ(be32(h + 24), 0u);
        EXPECT_EQ(be32(h + 28), sizes[i]);
    }
    // Areas back to back: Beta starts 10 bytes after Alpha, with its big-endian word first.
    EXPECT_EQ(be32(image.data() + 96), 0x01020304u);
    EXPECT_EQ(be32(image.data() + 106), 0x01020304u);
    EXPECT_EQ(image[106 + 4], 0xBB);
    // Offset 130 is the first fill byte of Gamma, just after its leading word.
    EXPECT_EQ(image[96 + 10 + 20 + 4], 0xCC);
    // The data ends at 133; the rest up to the trailer has to be zero instead of leftover memory.
    for (std::size_t i = 96 + 37; i < 168; ++i) EXPECT_EQ(image[i], 0) << i;
    // Finishing a save releases the buffer and detaches the sections from it, so their data
    // pointers must not be kept.
    EXPECT_EQ(creator.getBuffer(), nullptr);
    EXPECT_EQ(s.a.getData(), nullptr);
    EXPECT_EQ(creator.begins, 1);
    EXPECT_EQ(creator.ends, 1);
}

TEST(SaveData, SaveThenLoadGivesEverySectionItsBytes) {
    MemoryCreator creator;
    Three s;
    for (auto* x : {&s.a, &s.b, &s.c}) creator.registerSerializer(x);
    creator.busyPolls = 3;
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    // The save has used the counter down to zero, so the load needs its own busy polls.
    creator.busyPolls = 2;
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
    for (auto* x : {&s.a, &s.b, &s.c}) {
        SCOPED_TRACE(x->name_);
        ASSERT_EQ(x->deserialized, 1);
        EXPECT_EQ(be32(x->got.data()), 0x01020304u);
        EXPECT_EQ(x->got.back(), x->fill_);
        EXPECT_EQ(x->version, 11u);
        EXPECT_EQ(x->revision, 9u);
    }
}

TEST(SaveData, AnyDamagedByteFailsTheLoadWithNoSectionTouched) {
    MemoryCreator creator;
    Three s;
    for (auto* x : {&s.a, &s.b, &s.c}) creator.registerSerializer(x);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    const auto good = creator.disk;
    for (std::size_t at = 0; at < good.size(); ++at) {
        // Starts again from the intact image, so exactly one byte is wrong in each round.
        creator.disk = good;
        creator.disk[at] ^= 0x10;
        ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), -1) << at;
    }
    // The counts add up over all the rounds, so this one check covers every damaged offset.
    // Verification has to finish before the first deserialize call for it to hold.
    EXPECT_EQ(s.a.deserialized + s.b.deserialized + s.c.deserialized, 0);
    EXPECT_EQ(creator.getBuffer(), nullptr);
}

// The image itself is intact here. The load fails because the registered sections do not match the
// stored ones in order or number, and that has to be found before any section reads its data.
TEST(SaveData, ReorderedOrMissingSectionFailsWithNoSectionTouched) {
    MemoryCreator writer;
    Three s;
    for (auto* x : {&s.a, &s.b, &s.c}) writer.registerSerializer(x);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, writer), 1);

    struct Case {
        const char* what;
        std::vector<Section*> order;
    };
    const Case cases[] = {
        {"reordered", {&s.b, &s.a, &s.c}},
        {"missing last", {&s.a, &s.b}},
        {"missing first", {&s.b, &s.c}},
        {"extra", {&s.a, &s.b, &s.c, &s.a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sections leave the writer before a reader registers them. In later cases they are
        // already gone, and unregistering an absent section does nothing.
        writer.unregisterSerializer(&s.a);
        writer.unregisterSerializer(&s.b);
        writer.unregisterSerializer(&s.c);
        MemoryCreator reader;
        reader.disk = writer.disk;
        Section extra{"Delta", 4, 0};
        // The extra case lists Alpha a second time as a placeholder. Registering the same section
        // twice adds nothing, so with three sections already present Delta takes its place.
        for (Section* x : c.order) reader.registerSerializer(x == &s.a && reader.getSectionCount() == 3 ? &extra : x);
        EXPECT_EQ(run(&Gf::SaveDataCreator::updateLoad, reader), -1);
        EXPECT_EQ(s.a.deserialized + s.b.deserialized + s.c.deserialized + extra.deserialized, 0);
    }
}

// A changed size is accepted, unlike a changed name or order. Saving 12 bytes and loading 20 gives
// the 12 stored bytes followed by 8 zeros; saving 20 and loading 12 gives the first 12.
TEST(SaveData, SectionThatGrewOrShrankLoadsItsCommonBytes) {
    struct Case {
        std::int32_t saved, loaded;
    };
    for (Case c : {Case{12, 20}, Case{20, 12}, Case{12, 4}, Case{4, 300}}) {
        SCOPED_TRACE(std::to_string(c.saved) + " -> " + std::to_string(c.loaded));
        MemoryCreator creator;
        Section first{"First", 8, 0x11};
        Section changing{"Changing", c.saved, 0x22};
        Section last{"Last", 9, 0x33};
        for (auto* x : {&first, &changing, &last}) creator.registerSerializer(x);
        ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);

        // The disk still has the old layout. For 12 to 20, Last was stored at 96 + 8 + 12 = 116,
        // while the new sizes would put it at 124, so the load must find the data by the stored
        // sizes.
        changing.resize(c.loaded);
        ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
        // The neighbours must come back exact, which shows that the size change shifted neither of
        // them.
        EXPECT_EQ(first.got, std::vector<std::uint8_t>({1, 2, 3, 4, 0x11, 0x11, 0x11, 0x11}));
        EXPECT_EQ(last.got, std::vector<std::uint8_t>({1, 2, 3, 4, 0x33, 0x33, 0x33, 0x33, 0x33}));
        ASSERT_EQ(changing.got.size(), std::size_t(c.loaded));
        EXPECT_EQ(be32(changing.got.data()), 0x01020304u);
        const std::int32_t common = std::min(c.saved, c.loaded);
        // Starts at 4 because the leading word was checked above. With a common size of 4 this
        // loop has nothing to compare.
        for (std::int32_t i = 4; i < common; ++i) EXPECT_EQ(changing.got[std::size_t(i)], 0x22) << i;
        for (std::int32_t i = common; i < c.loaded; ++i) EXPECT_EQ(changing.got[std::size_t(i)], 0) << i;
        // The section learns what the image stored, whatever its area is now.
        EXPECT_EQ(changing.loadedSize, c.saved);
        EXPECT_EQ(first.loadedSize, 8);
    }
}

TEST(SaveData, EmptyCreatorImageIs32BytesAndLoads) {
    MemoryCreator creator;
    // With no headers and no data, the fixed 32 bytes are all that remains.
    EXPECT_EQ(creator.getTotalSize(), 32);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    EXPECT_EQ(creator.disk.size(), 32u);
    EXPECT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
}

TEST(SaveData, WorldStateFiltersKeepTheLayout) {
    MemoryCreator creator;
    Section progress{"Progress", 8, 0x44};
    Section world{"World", 8, 0x55, true};
    creator.registerSerializer(&progress);
    creator.registerSerializer(&world);
    const std::int32_t size = creator.getTotalSize();

    // The filter flags last for one run: the machine clears them when it finishes, so they must be
    // set again before each filtered save or load.
    creator.skipWorldState = 1;
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    EXPECT_EQ(creator.skipWorldState, 0);
    EXPECT_EQ(world.serialized, 0);
    // A skipped section keeps its header and area, so an image saved with the filter loads with
    // the same set of sections.
    EXPECT_EQ(std::int32_t(creator.disk.size()), size);

    creator.worldStateOnly = 1;
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
    EXPECT_EQ(progress.deserialized, 0);
    ASSERT_EQ(world.deserialized, 1);
    EXPECT_EQ(world.got, std::vector<std::uint8_t>(8, 0));  // skipped at save: zero area
    EXPECT_EQ(creator.worldStateOnly, 0);

    creator.skipWorldState = 1;
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
    EXPECT_EQ(progress.deserialized, 1);
    // Still 1 from the earlier world-only load; this load left the section out.
    EXPECT_EQ(world.deserialized, 1);
}

// A load that leaves the world state out hands each world-state section its stored bytes
// instead (for what it keeps until its world is there); the other loads hand nothing.
TEST(SaveData, ALoadWithoutTheWorldStateHandsTheWorldSectionsTheirBytesToKeep) {
    MemoryCreator creator;
    Section progress{"Progress", 8, 0x44};
    Section world{"World", 12, 0x55, true};
    creator.registerSerializer(&progress);
    creator.registerSerializer(&world);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);

    creator.skipWorldState = 1;
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
    EXPECT_EQ(progress.deserialized, 1);
    EXPECT_EQ(world.deserialized, 0);
    ASSERT_EQ(world.kept, 1);
    std::vector<std::uint8_t> written = {1, 2, 3, 4};
    // Keeps the four bytes of the leading word and appends eight fill bytes, matching what
    // serialize wrote for a size of 12.
    written.resize(12, 0x55);
    EXPECT_EQ(world.keptBytes, written);
    EXPECT_EQ(progress.kept, 0);

    creator.worldStateOnly = 1;
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
    // The first load cleared worldStateOnly, so this one is unfiltered and raises the world count
    // to 2.
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
    EXPECT_EQ(world.deserialized, 2);
    EXPECT_EQ(world.kept, 1);
    EXPECT_EQ(progress.kept, 0);
}

TEST(SaveData, StorageFailuresComeBackOnceAndFreeTheBuffer) {
    MemoryCreator creator;
    Section a{"A", 8, 1};
    creator.registerSerializer(&a);
    // Storage error codes come through unchanged, which lets a caller tell them from the -1 of a
    // failed verification.
    creator.writeResult = -5;
    EXPECT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), -5);
    EXPECT_EQ(creator.getBuffer(), nullptr);
    // A non-zero readResult is returned before the disk is looked at, so it does not matter that
    // the failed save left the disk empty.
    creator.readResult = -7;
    EXPECT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), -7);
    EXPECT_EQ(run(&Gf::SaveDataCreator::updateReadOnly, creator), -7);
    EXPECT_EQ(a.deserialized, 0);
    EXPECT_EQ(creator.getBuffer(), nullptr);
}

TEST(SaveData, ReadOnlyHandsTheVerifiedImageToItsOwner) {
    MemoryCreator creator;
    Section a{"A", 8, 0x66};
    creator.registerSerializer(&a);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateReadOnly, creator), 1);
    EXPECT_EQ(a.deserialized, 0);
    ASSERT_EQ(creator.dataReads, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(creator.seenByOwner.data())), "A");
    EXPECT_EQ(be32(creator.seenByOwner.data() + 28), 8u);
    // The single header takes 32 bytes, so this is the last byte of the section's eight-byte area.
    EXPECT_EQ(creator.seenByOwner[32 + 7], 0x66);

    creator.disk[3] ^= 1;
    EXPECT_EQ(run(&Gf::SaveDataCreator::updateReadOnly, creator), -1);
    // The count has not moved: an image that fails verification is not handed to the owner.
    EXPECT_EQ(creator.dataReads, 1);
}

TEST(SaveData, RegistrationIsOncePerSectionAndThePoolIsBounded) {
    // The node count is shared by all creators, so the test compares with the starting value
    // instead of assuming zero.
    const std::int32_t before = Gf::saveNodesInUse();
    {
        MemoryCreator creator;
        Section a{"A", 4, 0};
        EXPECT_TRUE(creator.registerSerializer(&a));
        // Registering again succeeds but uses no second node.
        EXPECT_TRUE(creator.registerSerializer(&a));
        EXPECT_EQ(creator.getSectionCount(), 1);
        Section stranger{"B", 4, 0};
        creator.unregisterSerializer(&stranger);
        EXPECT_EQ(creator.getSectionCount(), 1);

        // The creator is given raw pointers. Separate allocations keep the section addresses
        // stable while the vector grows.
        std::vector<std::unique_ptr<Section>> many;
        // Fills whatever is left of the pool, however many nodes were in use at the start.
        while (Gf::saveNodesInUse() < Gf::SaveDataCreator::kNodePoolSize) {
            many.push_back(std::make_unique<Section>("N", 4, 0));
            ASSERT_TRUE(creator.registerSerializer(many.back().get()));
        }
        Section one{"Over", 4, 0};
        EXPECT_FALSE(creator.registerSerializer(&one));
        // Removing one section frees its node, and the registration that was just refused then
        // succeeds.
        creator.unregisterSerializer(many.front().get());
        EXPECT_TRUE(creator.registerSerializer(&one));
    }
    // Destroying the creator returns the nodes of the sections still registered with it.
    EXPECT_EQ(Gf::saveNodesInUse(), before);
}

TEST(SaveData, RequestHandshake) {
    MemoryCreator creator;
    creator.accept = false;
    EXPECT_EQ(creator.request(), 0);
    EXPECT_TRUE(creator.isIdle());
    EXPECT_EQ(creator.updateRequest(), 0);

    creator.accept = true;
    // Two polls answer 0 before the request completes, so updateRequest has to be called
    // repeatedly.
    creator.pending = 2;
    EXPECT_EQ(creator.request(), 1);
    EXPECT_FALSE(creator.isIdle());
    int calls = 0, r = 0;
    while ((r = creator.updateRequest()) == 0 && calls < 100) ++calls;
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(creator.isIdle());
    // Counts the refused request as well, so a refusal must not have called onBegin or onEnd.
    EXPECT_EQ(creator.begins, 1);
    EXPECT_EQ(creator.ends, 1);
}

TEST(SaveDataDeathTest, WritingPastTheEstimateStops) {
    // Reserves 4 bytes but writes 5, going one byte past its area.
    struct Greedy : Section {
        using Section::Section;
        void serialize() override {
            std::uint8_t bytes[5] = {};
            write(bytes, 5);
        }
    };
    MemoryCreator creator;
    Greedy g{"Greedy", 4, 0};
    creator.registerSerializer(&g);
    // The statement runs in a child process, and the text is matched against that process's error
    // output.
    EXPECT_DEATH(run(&Gf::SaveDataCreator::updateSave, creator), "past its reserved size");
}

// A section of vectors: each is written as four big-endian words and read back.
class VectorSection : public Gf::SaveDataSerializer {
public:
    std::vector<Varn::Kiva::Engine::Math::Vector> in, out;
    std::vector<std::uint8_t> written;
    void serialize() override {
        const std::int32_t start = getWritePos();
        for (const auto& v : in) writeWord4(v);
        // Copied during serialize because beginWrite later enciphers the buffer in place, after
        // which the plain words can no longer be read from it.
        written.assign(getData() + start, getData() + getWritePos());
    }
    void deserialize() override {
        // The image does not record a vector count here, so the number to read comes from in,
        // which must not change between save and load.
        out.assign(in.size(), {});
        for (auto& v : out) readWord4(v);
    }
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 0; }
    std::int32_t getSizeEstimate() override { return std::int32_t(16 * in.size()); }
    void getName(FixedName* n) override { *n = FixedName::fromText("Vectors"); }
};

// Copies the bits out, because a NaN never compares equal to itself as a float.
std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(SaveData, VectorWordsAreBigEndianFloatBitsAndComeBackBitForBit) {
    float nan;
    const std::uint32_t nanBits = 0x7FC00000u;
    std::memcpy(&nan, &nanBits, 4);
    VectorSection v;
    // 1e-38f is below the smallest normal float, so it would turn into zero if denormals were
    // flushed, and the NaN checks that its bits survive.
    v.in = {{1.0f, 0.0f, 0.0f, 0.0f}, {-2.5f, 0.5f, 1e-38f, nan}};
    MemoryCreator creator;
    creator.registerSerializer(&v);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    ASSERT_EQ(v.written.size(), 32u);
    // 1.0f has the bits 0x3F800000, stored with the high byte first.
    const std::uint8_t one[16] = {0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(v.written.data(), one, 16), 0);
    EXPECT_EQ(be32(&v.written[16]), bitsOf(-2.5f));
    EXPECT_EQ(be32(&v.written[28]), nanBits);
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateLoad, creator), 1);
    ASSERT_EQ(v.out.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(bitsOf(v.out[i][c]), bitsOf(v.in[i][c])) << i << " " << c;
}

TEST(SaveDataDeathTest, ReadingAVectorPastTheSectionStops) {
    struct Short : VectorSection {
        void deserialize() override {
            Varn::Kiva::Engine::Math::Vector extra;
            // The <= makes one read too many: one stored vector fills the 16-byte area and the
            // second read starts at its end.
            for (std::size_t i = 0; i <= in.size(); ++i) readWord4(extra);
        }
    };
    MemoryCreator creator;
    Short s;
    s.in = {{1.0f, 2.0f, 3.0f, 4.0f}};
    creator.registerSerializer(&s);
    // Short changes only deserialize, so the save succeeds and the stop can come only from the
    // load.
    ASSERT_EQ(run(&Gf::SaveDataCreator::updateSave, creator), 1);
    EXPECT_DEATH(run(&Gf::SaveDataCreator::updateLoad, creator), "past its reserved size");
}

}  // namespace
