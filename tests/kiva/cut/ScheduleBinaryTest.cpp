/*
 * Checks that ScheduleBinary validates a schedule image, reads it in place and refuses damaged
 * input with a specific reason. Most tests begin with the same well-filled spec, let the writer
 * turn it into bytes, and then either read values back or damage the spec or the bytes before
 * Open. The lookups hand out pointers into the caller's buffer, so the buffer has to outlive the
 * binary or be replaced through Rebase. ChunkIterator, which walks the chunks of such an image, is
 * also tested on its own. Log lines reach the fixture through a global callback that is restored
 * after each test.
 */
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
using cuttest::Bytes;
using cuttest::ScheduleSpec;

// Set only while a fixture is active; Record ignores lines when it is null.
std::vector<std::pair<std::string, int>>* gLog = nullptr;

int Record(const char* text, int level) {
    if (gLog) gLog->emplace_back(text, level);
    return 0;
}

// Puts the capturing callback in place for each test and restores the previous one afterwards, so
// no test leaves a pointer to its own log_ behind.
class ScheduleBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLog = &log_;
    }
    void TearDown() override {
        Eng::engineLogCallback = saved_;
        gLog = nullptr;
    }
    bool Logged(const std::string& text, int level) const {
        for (const auto& line : log_)
            if (line.first == text && line.second == level) return true;
        return false;
    }
    std::vector<std::pair<std::string, int>> log_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// A schedule with something in every section.
ScheduleSpec Rich() {
    ScheduleSpec s;
    // The type tables refer to these texts by index: actor type {2, 3} is "ProxyActor" in version
    // 3, and clip type {1, 4} is "IfClip" in version 4. Changing the order changes the type names.
    s.strings = {"CommonActor", "IfClip", "ProxyActor"};
    s.actorTypes = {{0, 1}, {2, 3}};
    s.clipTypes = {{1, 4}};
    // The second argument is the value the tests read back at byte 24 of the actor record, 7 and 8
    // here. The first is the index into actorTypes.
    s.actors = {cuttest::ActorRecord(0, 7), cuttest::ActorRecord(1, 8, 2, Bytes(12, 0xaa))};
    cuttest::BlockSpec b0;
    b0.name = "opening";
    b0.length = 30000;
    b0.clips = {cuttest::ClipRecord(0, 0, 0, 0), cuttest::ClipRecord(0, 1, 10010, 1, Bytes(8, 1))};
    cuttest::BlockSpec b1;
    b1.name = "ending";
    b1.flags = 1;
    // The third block keeps the defaults and has no clips, so the reader also meets a block with
    // nothing set.
    s.blocks = {b0, b1, cuttest::BlockSpec{}};
    cuttest::Connection c;
    c.target = 1;
    c.conditions = {{0, 0, 1, 5, ""}, {0, 1, 0, 0, "text"}};
    s.instances = {{0, {c}}, {1, {}}, {2, {}}};
    // Each track names its parent first, with -1 for the root, followed by indices into
    // trackProperties. A parent has to come before its children, so both later tracks can point at
    // track 0.
    s.tracks = {{-1, {0}}, {0, {1, 0, 1}}, {0, {}}};
    // The first two bytes of a property are a little-endian 16-bit value, so Bytes{5, 0} reads
    // back as 5.
    s.trackProperties = {Bytes{3, 0, 9, 9}, Bytes{5, 0}};
    s.withPacks = true;
    s.packs = {{"pack_a", 11}, {"pack_bb", 12}};
    s.clipGids = {1001, 1002};
    s.resourceIds = {{"model_a", 0x6d6f64}, {"motion_b", 0x6d7462}};
    return s;
}

TEST_F(ScheduleBinaryTest, ReadsEverySectionInPlace) {
    Bytes image = cuttest::WriteSchedule(Rich());
    S::ScheduleBinary binary;
    ASSERT_TRUE(binary.Open(image.data(), image.size()));
    EXPECT_TRUE(log_.empty());
    const S::ScheduleLayout& l = binary.Layout();
    EXPECT_EQ(l.actorCount, 2u);
    EXPECT_EQ(l.blockCount, 3u);
    EXPECT_EQ(l.clipCount, 2u);
    EXPECT_EQ(l.instanceCount, 3u);
    EXPECT_EQ(l.trackCount, 3u);
    EXPECT_EQ(l.packCount, 2u);
    EXPECT_STREQ(binary.ActorTypeName(1), "ProxyActor");
    EXPECT_EQ(binary.ActorTypeVersion(1), 3);
    EXPECT_STREQ(binary.ClipTypeName(0), "IfClip");
    EXPECT_EQ(binary.ClipTypeVersion(0), 4);
    std::size_t length = 0;
    const std::uint8_t* block = binary.Block(1, &length);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(block), "ending");
    // The block has no clips, so its 48 bytes are the block header alone.
    EXPECT_EQ(length, 48u);
    // The block length is stored at byte 20 of the block, after the name at its start.
    EXPECT_EQ(S::ReadS32(binary.Block(0) + 20), 30000);
    EXPECT_EQ(binary.Instance(1)[0], 1);
    EXPECT_EQ(S::ReadU32(binary.Actor(1) + 24), 8u);
    // A track starts with its parent as a signed 16-bit value, and byte 3 holds the number of
    // properties, three for this track.
    EXPECT_EQ(S::ReadS16(binary.Track(1)), 0);
    EXPECT_EQ(binary.Track(1)[3], 3);
    EXPECT_EQ(S::ReadS16(binary.TrackProperty(1)), 5);
    EXPECT_EQ(binary.ClipGid(1), 1002u);
    EXPECT_STREQ(reinterpret_cast<const char*>(binary.ResourceIdName(1)), "motion_b");
    EXPECT_EQ(binary.ResourceIdType(0), 0x6d6f64u);
    // FindResource returns the start of the resource's data. The 16-byte name field sits directly
    // before it, so stepping back 16 bytes must land on the name.
    EXPECT_STREQ(reinterpret_cast<const char*>(binary.FindResource("String") - 16), "String");
    // Everything points into the caller's bytes.
    EXPECT_GE(binary.Block(0), image.data());
    EXPECT_LT(binary.Block(0), image.data() + image.size());
}

// Most lookups use the count itself as the index, the first value that is out of range, and some
// use -1. Lookups that return a pointer answer null, while the ones that return a number, ClipGid
// and ResourceIdType, answer 0.
TEST_F(ScheduleBinaryTest, IndexedLookupsOutsideTheirTablesFindNothing) {
    Bytes image = cuttest::WriteSchedule(Rich());
    S::ScheduleBinary binary;
    ASSERT_TRUE(binary.Open(image.data(), image.size()));
    EXPECT_EQ(binary.Block(3), nullptr);
    EXPECT_EQ(binary.Instance(3), nullptr);
    EXPECT_EQ(binary.Actor(2), nullptr);
    EXPECT_EQ(binary.Track(3), nullptr);
    EXPECT_EQ(binary.TrackProperty(50), nullptr);
    EXPECT_EQ(binary.TrackProperty(-1), nullptr);
    EXPECT_EQ(binary.ClipGid(2), 0u);
    EXPECT_EQ(binary.ClipGid(-1), 0u);
    EXPECT_EQ(binary.ResourceIdName(2), nullptr);
    EXPECT_EQ(binary.ResourceIdType(-1), 0u);
    EXPECT_EQ(binary.ActorTypeName(2), nullptr);
    EXPECT_EQ(binary.ClipTypeName(1), nullptr);
    EXPECT_EQ(binary.String(-1), nullptr);
    EXPECT_EQ(binary.String(3), nullptr);
    EXPECT_EQ(binary.Resource(9), nullptr);
    EXPECT_EQ(binary.FindResource("Light"), nullptr);
}

// Clips name markers and targets by string index too, so strings after the last type name
// must read back; the table ends where its first text begins.
TEST_F(ScheduleBinaryTest, StringsPastTheTypeNamesReadBack) {
    ScheduleSpec spec = Rich();
    // The type tables use only indices 0 to 2, so entries 3 and 4 can be found only by reading the
    // whole table. Index 5 is the first one past it.
    spec.strings = {"CommonActor", "IfClip", "ProxyActor", "MarkerA", "TargetB"};
    Bytes image = cuttest::WriteSchedule(spec);
    S::ScheduleBinary binary;
    ASSERT_TRUE(binary.Open(image.data(), image.size()));
    EXPECT_STREQ(binary.String(3), "MarkerA");
    EXPECT_STREQ(binary.String(4), "TargetB");
    EXPECT_EQ(binary.String(5), nullptr);
}

TEST_F(ScheduleBinaryTest, SurvivesAMoveOfItsBytes) {
    Bytes image = cuttest::WriteSchedule(Rich());
    S::ScheduleBinary binary;
    ASSERT_TRUE(binary.Open(image.data(), image.size()));
    Bytes moved = image;
    // Overwriting the old buffer exposes any pointer that still leads into it, since such a lookup
    // would now read 0xee bytes.
    std::fill(image.begin(), image.end(), 0xee);
    // Rebase receives just the new address and no length, so the new buffer must hold the same
    // bytes in the same layout as the one that was opened.
    binary.Rebase(moved.data());
    EXPECT_STREQ(binary.ClipTypeName(0), "IfClip");
    EXPECT_EQ(binary.ClipGid(0), 1001u);
    EXPECT_EQ(S::ReadU32(binary.Actor(0) + 24), 7u);
}

TEST_F(ScheduleBinaryTest, EdgeFormsThatStillRead) {
    {  // a body with no sections: no actors, blocks, clips or tracks
        ScheduleSpec s;
        s.withSectionHeaderOnly = true;
        Bytes image = cuttest::WriteSchedule(s);
        S::ScheduleBinary binary;
        ASSERT_TRUE(binary.Open(image.data(), image.size()));
        // The counts are summed to test them together: the total is 0 when all three are.
        EXPECT_EQ(binary.Layout().actorCount + binary.Layout().blockCount + binary.Layout().trackCount, 0u);
        EXPECT_FALSE(binary.Layout().tracks.Present());
    }
    {  // an unknown section is stepped over; only eight characters of a name are compared
        ScheduleSpec s = Rich();
        s.extraResources = {{"ElementX", Bytes(16, 4)}};
        Bytes image = cuttest::WriteSchedule(s);
        std::size_t packs = cuttest::FindTag(image, "@CDPT");
        ASSERT_NE(packs, std::string::npos);
        // The six bytes are the new tag with its terminator. The chunk size at byte 6 stays as it
        // was, which is what lets the reader step over a section it does not know.
        std::memcpy(image.data() + packs, "@CXYZ", 6);
        S::ScheduleBinary binary;
        ASSERT_TRUE(binary.Open(image.data(), image.size()));
        EXPECT_FALSE(binary.Layout().dataPacks.Present());
        // The sections around the renamed one must still be found.
        EXPECT_EQ(binary.Layout().actorCount, 2u);
        EXPECT_TRUE(binary.Layout().elements.Present());
        EXPECT_NE(binary.FindResource("Element"), nullptr);
    }
}

TEST_F(ScheduleBinaryTest, TheFirstResourceTaggedAndNamedAsTheIdTableIsUsed) {
    ScheduleSpec s = Rich();
    const std::vector<std::pair<std::string, std::uint32_t>> first = {{"first_x", 0x616263}};
    // Three candidates come before the writer's own table: one with the right name but the wrong
    // tag, one with the right tag but the wrong name, and one that matches in both. Picking by tag
    // or by name alone would give a different first entry.
    s.resourcesBeforeIds = {cuttest::Named("RIDTBL", cuttest::IdTable({{"wrong_tag", 1}}), "@CNAM"),
                            cuttest::Named("NOTIDS", cuttest::IdTable({{"wrong_name", 2}}), "@CRES"),
                            cuttest::Named("RIDTBL", cuttest::IdTable(first), "@CRES")};
    Bytes image = cuttest::WriteSchedule(s);  // the writer's own table follows as a second one
    S::ScheduleBinary binary;
    ASSERT_TRUE(binary.Open(image.data(), image.size()));
    // The matching table has one id and the writer's own has two, so the count, together with the
    // failing lookup of index 1 below, shows that the tables are not merged.
    EXPECT_EQ(binary.Layout().idCount, 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(binary.ResourceIdName(0)), "first_x");
    EXPECT_EQ(binary.ResourceIdType(0), 0x616263u);
    EXPECT_EQ(binary.ResourceIdName(1), nullptr);
}

TEST(ChunkIteratorTest, WalksSiblingsInsideTheirParent) {
    // The last two arguments are the entry count 3 and the version 7, which are read back below.
    Bytes a = cuttest::Chunk("@AAA", {}, 3, 7);
    Bytes b = cuttest::Chunk("@BBB", Bytes(20, 1));
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    // The iterator takes the number of siblings and the end of the parent. Both limit the walk.
    S::ChunkIterator it(all.data(), 2, all.data() + all.size());
    ASSERT_TRUE(it.Valid());
    EXPECT_STREQ(it.Tag(), "@AAA");
    EXPECT_EQ(it.Version(), 7);
    EXPECT_EQ(it.EntryCount(), 3);
    EXPECT_EQ(it.PayloadLength(), 0u);  // a chunk of size 1
    it.Advance();
    EXPECT_TRUE(it.TagIs("@BBB"));
    // Chunks are measured in units of 16 bytes, header included, so 20 bytes of payload are padded
    // to 32.
    EXPECT_EQ(it.PayloadLength(), 32u);
    it.Advance();
    // Running out of siblings is the normal end: the iterator is no longer valid, but it is not
    // broken either.
    EXPECT_FALSE(it.Valid());
    EXPECT_FALSE(it.Broken());
    EXPECT_EQ(it.Payload(), nullptr);

    // A count beyond what the parent holds stops at its end, broken, instead of reading on.
    S::ChunkIterator past(all.data(), 3, all.data() + all.size());
    past.Advance();
    past.Advance();
    // Two chunks have been passed and a third is promised, but the parent has no bytes left for
    // it.
    EXPECT_TRUE(past.Broken());
    EXPECT_FALSE(past.Valid());
    Bytes zero = a;
    // The size is at byte 6 of the chunk. With a size of 0 the walk would stay on the same chunk
    // forever, so the iterator is broken from the start.
    cuttest::Put16(zero, 6, 0);
    EXPECT_TRUE(S::ChunkIterator(zero.data(), 1, zero.data() + zero.size()).Broken());
}

// One kind of damage: make builds the image and check is the reason Open must give for refusing
// it.
struct Defect {
    const char* name;
    std::function<Bytes()> make;
    S::ScheduleCheck check;
};

// The patch runs on the finished image, so a size or count can be made to contradict data that the
// writer has already laid out.
Bytes Patched(ScheduleSpec spec, const std::function<void(Bytes&)>& patch) {
    Bytes image = cuttest::WriteSchedule(spec);
    patch(image);
    return image;
}

// Reports a missing tag as a test failure and falls back to offset 0. The patches add small
// offsets to the result, and npos would wrap around.
std::size_t Tag(const Bytes& image, const char* tag) {
    std::size_t at = cuttest::FindTag(image, tag);
    EXPECT_NE(at, std::string::npos) << tag;
    return at == std::string::npos ? 0 : at;
}

TEST_F(ScheduleBinaryTest, DamagedBinariesAreRefusedWithoutTouchingThem) {
    using C = S::ScheduleCheck;
    const std::vector<Defect> defects = {
        {"truncated header",
         [] {
             Bytes b = cuttest::WriteSchedule(Rich());
             // Ten bytes end before the first chunk offset, which is stored at byte 14.
             b.resize(10);
             return b;
         },
         C::Header},
        {"file cut inside the table",
         [] {
             Bytes b = cuttest::WriteSchedule(Rich());
             // Forty bytes keep the file header and the first chunk's own header, so the chunk
             // size can be read and is found to run past the end.
             b.resize(40);
             return b;
         },
         C::ChunkSize},
        {"first chunk offset past the end", [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, 14, 0xfff0); }); },
         C::Header},
        {"chunk size 0", [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, Tag(b, "@CBKT") + 6, 0); }); },
         C::ChunkSize},
        {"section past its parent",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, Tag(b, "@CACT") + 6, 0x4000); }); }, C::ChunkSize},
        {"child chunk past its section",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, Tag(b, "@CBLK") + 6, 0x80); }); }, C::ChunkSize},
        {"local resource count past its payload",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, 16 + 10, 200); }); }, C::LocalResourceTable},
        {"no local resources", [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, 16 + 10, 0); }); },
         C::LocalResourceTable},
        {"resource offset past the end",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put32(b, 32 + 4, 0x7ffffff0); }); }, C::ResourceOffset},
        {"unterminated type name",
         [] {
             ScheduleSpec s = Rich();
             // The last string is the name of actor type 1, so it is read during the check. Its 40
             // characters make sure that the end of the chunk belongs to this text.
             s.strings.back() = std::string(40, 'x');
             return Patched(s, [](Bytes& b) {
                 std::size_t at = cuttest::FindTag(b, "@CNAM");  // the string table is the first named resource
                 // The chunk size at byte 6 is in units of 16 bytes. One byte is read, which is
                 // enough while the table has fewer than 256 units.
                 std::size_t end = at + b[at + 6] * 16u;
                 // The last 48 bytes cover the end of the text, its terminator and the padding, so
                 // no zero byte remains up to the end of the chunk.
                 for (std::size_t i = end - 48; i < end; ++i) b[i] = 'x';
             });
         },
         C::StringTable},
        {"type name index past the string table",
         [] {
             ScheduleSpec s = Rich();
             s.clipTypes = {{40, 1}};
             return cuttest::WriteSchedule(s);
         },
         C::StringTable},
        {"type count past its payload",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, Tag(b, "@CCPT") + 10, 90); }); }, C::TypeTable},
        {"resource id count past its resource",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put32(b, Tag(b, "@CRES") + 32 + 12, 500); }); },
         C::ResourceIdTable},
        {"second id sub-table past its resource",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put32(b, Tag(b, "@CRES") + 32 + 8, 0x10000); }); },
         C::ResourceIdTable},
        {"no resource id table",
         [] { return Patched(Rich(), [](Bytes& b) { std::memcpy(b.data() + Tag(b, "@CRES") + 16, "RIDTBX", 6); }); },
         C::ResourceIdTable},
        {"clip record of size 0",
         [] {
             ScheduleSpec s = Rich();
             // A clip record begins with its own length, and a walk that advances by 0 would not
             // reach the next record.
             cuttest::Put16(s.blocks[0].clips[1], 0, 0);
             return cuttest::WriteSchedule(s);
         },
         C::ClipRecord},
        {"clip record past its block",
         [] {
             ScheduleSpec s = Rich();
             // The record claims 400 bytes, far more than the block holds after it.
             cuttest::Put16(s.blocks[0].clips[1], 0, 400);
             return cuttest::WriteSchedule(s);
         },
         C::ClipRecord},
        {"clip count past its block",
         [] {
             ScheduleSpec s = Rich();
             // Past the 16-byte chunk header, byte 24 of the block is the clip count. Nine are
             // claimed where two exist.
             return Patched(s, [](Bytes& b) { cuttest::Put16(b, Tag(b, "@CBLK") + 16 + 24, 9); });
         },
         C::ClipRecord},
        {"clip type index beyond the table",
         [] {
             ScheduleSpec s = Rich();
             // Byte 2 of a clip record is its type index. There is one clip type, so 1 is already
             // out of range.
             s.blocks[0].clips[0][2] = 1;
             return cuttest::WriteSchedule(s);
         },
         C::ClipType},
        {"block record shorter than its header",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, Tag(b, "@CBLK") + 6, 3); }); }, C::Block},
        {"instance naming block 9 of 3",
         [] {
             ScheduleSpec s = Rich();
             s.instances[2].block = 9;
             return cuttest::WriteSchedule(s);
         },
         C::Instance},
        {"condition past its instance",
         [] {
             ScheduleSpec s = Rich();
             return Patched(s, [](Bytes& b) { b[Tag(b, "@CBIN") + 16 + 17] = 9; });
         },
         C::Connection},
        {"connections past their instance",
         [] { return Patched(Rich(), [](Bytes& b) { b[Tag(b, "@CBIN") + 16 + 1] = 40; }); }, C::Connection},
        {"track whose parent is itself",
         [] {
             ScheduleSpec s = Rich();
             // A parent index has to be smaller than the track's own, which rules out loops.
             // Naming itself is the closest value that fails.
             s.tracks[1].parent = 1;
             return cuttest::WriteSchedule(s);
         },
         C::Track},
        {"track whose parent comes later",
         [] {
             ScheduleSpec s = Rich();
             s.tracks[0].parent = 2;
             return cuttest::WriteSchedule(s);
         },
         C::Track},
        {"track count past its payload",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put32(b, Tag(b, "@CTRK") + 16, 50); }); }, C::Track},
        {"track property past its table",
         [] {
             ScheduleSpec s = Rich();
             // Only properties 0 and 1 exist.
             s.tracks[2].properties = {20};
             return cuttest::WriteSchedule(s);
         },
         C::TrackPropertyTable},
        {"actor record shorter than its header",
         [] {
             ScheduleSpec s = Rich();
             // An actor record also begins with its length, and 4 bytes cannot hold the field at
             // byte 24.
             cuttest::Put16(s.actors[0], 0, 4);
             return cuttest::WriteSchedule(s);
         },
         C::ActorRecord},
        {"actor type index beyond the table",
         [] {
             ScheduleSpec s = Rich();
             // Two actor types are defined, so 2 is the first index out of range.
             s.actors[1][2] = 2;
             return cuttest::WriteSchedule(s);
         },
         C::ActorType},
        {"data pack name offset past its payload",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put16(b, Tag(b, "@CDPT") + 32 + 4, 0x2000); }); },
         C::DataPack},
        {"data pack step of 0",
         [] { return Patched(Rich(), [](Bytes& b) { cuttest::Put32(b, Tag(b, "@CDPT") + 32, 0); }); }, C::DataPack},
        {"index table entry past its resource",
         [] {
             ScheduleSpec s = Rich();
             // The table has its count at byte 0 and its single entry at byte 2, which is set to
             // reach beyond these 50 bytes.
             Bytes curves(2 + 16 + 32, 0);
             cuttest::Put16(curves, 0, 1);
             cuttest::Put16(curves, 2, 40);
             s.extraResources = {{"@FCURVE", curves}};
             return cuttest::WriteSchedule(s);
         },
         C::IndexTable},
    };
    for (const Defect& d : defects) {
        SCOPED_TRACE(d.name);
        log_.clear();
        Bytes image = d.make();
        // Compared after Open to show that a refused image is left exactly as it was.
        const Bytes before = image;
        S::ScheduleBinary binary;
        EXPECT_FALSE(binary.Open(image.data(), image.size()));
        EXPECT_EQ(binary.Failure(), d.check) << S::ScheduleCheckName(binary.Failure());
        EXPECT_FALSE(binary.IsOpen());
        // After a refusal, lookups behave as if nothing had been opened.
        EXPECT_EQ(binary.Block(0), nullptr);
        EXPECT_EQ(image, before);
        ASSERT_FALSE(log_.empty());
        // Other lines may come first, but the last one logged has to be an error at level 3.
        EXPECT_EQ(log_.back().second, 3);
    }
}

TEST_F(ScheduleBinaryTest, HeaderAndVersionFaultsSayTheirOwnMessages) {
    const char* oldFormat = "[WARNING] スケジュール(MCC,ACC)バイナリが古い形式です。コンバートし直してください。";
    const char* newFormat =
        "[WARNING] プログラムより新しい形式のスケジュール(MCC,ACC)バイナリが指定されました。最新のプログラムを取得してください。";
    // spec changes the input before it is written, and bytes changes the finished image. Either
    // may be empty. lines holds the whole expected log in order.
    struct Case {
        const char* name;
        std::function<void(ScheduleSpec&)> spec;
        std::function<void(Bytes&)> bytes;
        std::vector<const char*> lines;
    };
    const std::vector<Case> cases = {
        {"revision 1", [](ScheduleSpec& s) { s.revision = 1; }, nullptr,
         {"[ERROR]SCBバイナリのリビジョンが違います。bin:1 != rev:2\n"}},
        {"byte order 1", [](ScheduleSpec& s) { s.endian = 1; }, nullptr, {"Invalid schedule data endian.\n"}},
        {"local resource table tag", nullptr, [](Bytes& b) { b[16 + 4] = 'X'; },
         {oldFormat, "error schedule local resource.\n"}},
        {"local resource table version 2", nullptr, [](Bytes& b) { b[16 + 8] = 2; },
         {"error schedule revision.\n"}},
        {"first section version 0", [](ScheduleSpec& s) { s.sectionVersion = 0; }, nullptr, {oldFormat}},
        {"first section version 2", [](ScheduleSpec& s) { s.sectionVersion = 2; }, nullptr, {newFormat}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        ScheduleSpec spec = Rich();
        // Calling an empty std::function throws, so both hooks are tested first.
        if (c.spec) c.spec(spec);
        Bytes image = cuttest::WriteSchedule(spec);
        if (c.bytes) c.bytes(image);
        S::ScheduleBinary binary;
        EXPECT_FALSE(binary.Open(image.data(), image.size()));
        // Exact equality also catches surplus messages. As an ASSERT it keeps the loop below from
        // reading past the end of log_.
        ASSERT_EQ(log_.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(log_[i].first, c.lines[i]);
            EXPECT_EQ(log_[i].second, 3);
        }
    }
}

}  // namespace
