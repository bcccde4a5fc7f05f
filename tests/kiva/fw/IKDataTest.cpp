/*
 * Builds IK data blocks from text descriptions and checks how they are read, refused and carried
 * by resource nodes. WriteIKData returns the bytes together with a map from keys such as
 * "constraint.1" to positions, and the damage tests use that map to overwrite single words before
 * calling ReadIKData. A refusal has to name the failed check, leave the output empty and write one
 * report. The node tests then follow the same bytes through a copying node, a node over a movable
 * handle, and a package loaded into a scene graph. The last of these installs a global resource
 * heap and factory set, which it takes down again in order.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>

#include <cstring>
#include <string>
#include <vector>

#include "../memory/MovableTestSupport.h"
#include <writers/IKDataWriter.h>
#include "ResourcePackageWriter.h"

namespace {

namespace IK = ::Varn::Kiva::Engine::Fw::SceneObject::IK;
namespace C = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// Fills every table of a version 3 block. The two presets overlap on purpose: the first takes
// items 0 and 1, the second item 1 alone. The "-" entries give a joint, a constraint and a point
// without a name, and the constraint with flags 8000000 is the one expected to be marked as
// skipped.
const char* const kArm = R"(
version 3
joints root spine upper_arm hand -
elements hand_tip
layer
solver 1 spine spine upper_arm hand
constraint 0 1 hand
constraint 1 2 upper_arm
constraint 2 8000000 -
layer
solver 4 hand
item upper_arm 1 0.5 0
item hand 0 0 1
preset wave_the_right_hand 0 2
preset rest 1 1
angles bend 90 -45 0 180
fat spine 3 1 1
point tip hand 0.25 -1 2
point - - 0 0 0
)";

// strnlen stops at the end of the array, so a name that fills chars without a terminator is not
// read past it.
std::string Name(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, sizeof n.chars)); }

TEST(IKData, VersionThreeReadsEveryTable) {
    const iktest::IKBlock block = iktest::WriteIKData(kArm);
    IK::IKData d;
    // A null result means success; a refusal returns the text of the check that failed.
    ASSERT_EQ(nullptr, IK::ReadIKData(block.bytes.data(), block.bytes.size(), d));
    EXPECT_EQ(3u, d.version);
    ASSERT_EQ(5u, d.jointNames.size());
    EXPECT_STREQ("upper_arm", d.jointNames[2]);
    EXPECT_EQ(nullptr, d.jointNames[4]);  // offset 0: no name
    ASSERT_EQ(1u, d.elementNames.size());
    EXPECT_STREQ("hand_tip", d.elementNames[0]);

    ASSERT_EQ(2u, d.layers.size());
    ASSERT_EQ(1u, d.layers[0].solvers.size());
    const IK::IKDataSolver& chain = d.layers[0].solvers[0];
    EXPECT_EQ(1, chain.type);
    EXPECT_STREQ("spine", chain.mainJoint);
    // The first spine in the description is the solver's main joint and the names after it form
    // the chain, so the chain has three joints.
    ASSERT_EQ(3u, chain.chain.size());
    EXPECT_STREQ("hand", chain.chain[2]);
    ASSERT_EQ(3u, chain.constraints.size());
    EXPECT_EQ(0, chain.constraints[0].kind);
    // The mask keeps the low 24 bits, because the constraint's kind shares the word from bit 24
    // up.
    EXPECT_EQ(0x1u, chain.constraints[0].flags & 0xFFFFFFu);
    EXPECT_STREQ("hand", chain.constraints[0].joint);
    EXPECT_EQ(1, chain.constraints[1].kind);
    EXPECT_EQ(2, chain.constraints[2].kind);
    // A skipped constraint stays in the list with its kind, so the constraints around it keep
    // their indices.
    EXPECT_TRUE(chain.constraints[2].skipped);
    EXPECT_FALSE(chain.constraints[1].skipped);
    EXPECT_EQ(nullptr, chain.constraints[2].joint);
    // The descriptor points into the caller's block and is not a copy, so the block must live as
    // long as this pointer is used.
    EXPECT_EQ(block.bytes.data() + block.at.at("constraint.1"), chain.constraints[1].descriptor);
    EXPECT_EQ(4, d.layers[1].solvers[0].type);
    EXPECT_TRUE(d.layers[1].solvers[0].chain.empty());

    // A point without name or joint keeps its place in the table as an entry with an empty name
    // and a null joint.
    ASSERT_EQ(2u, d.namedPoints.size());
    EXPECT_EQ("tip", Name(d.namedPoints[0].name));
    EXPECT_STREQ("hand", d.namedPoints[0].joint);
    EXPECT_FLOAT_EQ(0.25f, d.namedPoints[0].x);
    EXPECT_FLOAT_EQ(-1.0f, d.namedPoints[0].y);
    EXPECT_FLOAT_EQ(2.0f, d.namedPoints[0].z);
    EXPECT_EQ("", Name(d.namedPoints[1].name));
    EXPECT_EQ(nullptr, d.namedPoints[1].joint);

    ASSERT_EQ(2u, d.presetItems.size());
    EXPECT_STREQ("upper_arm", d.presetItems[0].joint);
    EXPECT_FLOAT_EQ(0.5f, d.presetItems[0].y);
    ASSERT_EQ(2u, d.presets.size());
    EXPECT_EQ("_the_right_hand", Name(d.presets[0].name));  // 19 characters keep their last 15
    EXPECT_EQ(0, d.presets[0].firstItem);
    // The preset stores a range in the shared item table: first item 0 and count 2 cover both
    // items.
    EXPECT_EQ(2, d.presets[0].itemCount);
    ASSERT_EQ(1u, d.angleSets.size());
    EXPECT_EQ("bend", Name(d.angleSets[0].name));
    EXPECT_EQ(90, d.angleSets[0].degrees[0]);
    EXPECT_EQ(-45, d.angleSets[0].degrees[1]);
    EXPECT_EQ(180, d.angleSets[0].degrees[3]);
    ASSERT_EQ(1u, d.fatScales.size());
    EXPECT_STREQ("spine", d.fatScales[0].joint);
    EXPECT_FLOAT_EQ(3.0f, d.fatScales[0].x);
}

TEST(IKData, VersionTwoReadsPresetsAtByte32AndHasNoNamedPoints) {
    const iktest::IKBlock block = iktest::WriteIKData(
        "version 2\njoints a\nlayer\nsolver 1 a a\nitem a 1 1 1\npreset abcdefghijklmnopqrst 0 1\n");
    IK::IKData d;
    ASSERT_EQ(nullptr, IK::ReadIKData(block.bytes.data(), block.bytes.size(), d));
    EXPECT_EQ(2u, d.version);
    // Version 3 puts its named point fields, with their count at byte 36, where version 2 already
    // has the presets, so the preset block starts 16 bytes later.
    EXPECT_EQ(32u, IK::IKDataPresetBlockOffset(2));
    EXPECT_EQ(48u, IK::IKDataPresetBlockOffset(3));
    EXPECT_EQ(1, block.GetS32(32 + 8));  // the item count sits in the preset block at 32
    EXPECT_TRUE(d.namedPoints.empty());
    ASSERT_EQ(1u, d.presets.size());
    EXPECT_EQ("fghijklmnopqrst", Name(d.presets[0].name));  // 20 characters keep their last 15
    ASSERT_EQ(1u, d.presetItems.size());
}

// Each damage is one table's; the block is refused as a whole with one level-3 report.
TEST(IKData, DamagedBlocksAreRefusedWithOneReport) {
    const iktest::IKBlock good = iktest::WriteIKData(kArm);
    const std::uint32_t end = std::uint32_t(good.bytes.size());
    // One damage: write value at byte position at, then expect the reader to stop with the text in
    // check.
    struct Case {
        const char* what;
        std::uint32_t at;      // UINT32_MAX: resize to value
        std::int32_t value;
        const char* check;
    };
    const std::uint32_t firstLayer = good.at.at("layer.0");
    // Offsets count from the field that holds them, so the table lies at 16 plus the word at 16.
    // The values below are worked out the same way: -17 written at 16 points to byte -1.
    const std::uint32_t jointTable = std::uint32_t(16 + good.GetS32(16));
    // Some values sit exactly on a limit. The next offset of constraint.1 leads to end - 15, one
    // byte too few for a 16-byte header. preset.1 starts at item 1, so a count of 2 would need
    // item 2 of a table with two items. The layer count 0x7FFFFFFF would overflow a 32-bit product
    // of count and record size, and cutting the final byte removes the last name's terminator.
    const Case cases[] = {
        {"version 1", 4, 1, "version below 2"},
        {"version 0", 4, 0, "version below 2"},
        {"layer count past the end", 12, 1000, "layer table outside the block"},
        {"negative layer count", 12, -1, "layer table outside the block"},
        {"huge layer count", 12, 0x7FFFFFFF, "layer table outside the block"},
        {"joint table offset outside", 16, std::int32_t(end), "name table outside the block"},
        {"joint table offset before the block", 16, -17, "name table outside the block"},
        {"element count past the end", 28, 1 << 28, "name table outside the block"},
        {"named points past the end", 36, 100, "named points outside the block"},
        {"solver table outside", firstLayer + 8, -std::int32_t(firstLayer) - 8 - 4, "solver table outside the block"},
        {"solver count past the end", firstLayer + 12, 1 << 20, "solver table outside the block"},
        {"descriptor next offset runs out", good.at.at("constraint.0") + 8, std::int32_t(end),
         "constraint descriptor outside the block"},
        {"descriptor next offset one short of room", good.at.at("constraint.1") + 8,
         std::int32_t(end - good.at.at("constraint.1")) - 15, "constraint descriptor outside the block"},
        {"preset items run past the table", good.at.at("preset.1") + 12, 2, "preset items outside the item table"},
        {"preset first item negative", good.at.at("preset.0") + 8, -1, "preset items outside the item table"},
        {"preset count past the end", 48 + 16, 5000, "preset table outside the block"},
        {"angle sets past the end", 48 + 24, 5000, "angle sets outside the block"},
        {"fat scales past the end", 48 + 32, 5000, "preset table outside the block"},
        {"last name without terminator", UINT32_MAX, std::int32_t(end - 1), "angle set name without terminator"},
        {"joint name past the end", jointTable, std::int32_t(end - jointTable), "name without terminator"},
        {"header cut short", UINT32_MAX, 60, "header shorter than its version"},
        {"no version", UINT32_MAX, 6, "header shorter than its version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Damage goes into a fresh copy, so that one case does not carry over into the next.
        iktest::IKBlock damaged = good;
        if (c.at == UINT32_MAX) damaged.bytes.resize(std::size_t(c.value));
        else damaged.PutS32(c.at, c.value);
        std::vector<std::uint8_t> exact(damaged.bytes);  // no slack after the block for ASan to miss
        memtest::LogCapture log;
        IK::IKData d;
        // A value that no block supplies shows that the reader clears the version on refusal
        // instead of leaving old contents behind.
        d.version = 77;
        const char* failed = IK::ReadIKData(exact.data(), exact.size(), d, "arm");
        // This has to be fatal: EXPECT_STREQ would survive a null, but the string built from check
        // below should be compared with a real refusal.
        ASSERT_NE(nullptr, failed);
        EXPECT_STREQ(c.check, failed);
        EXPECT_EQ(0u, d.version);
        EXPECT_TRUE(d.layers.empty() && d.jointNames.empty() && d.presets.empty());
        // One line per refusal means that reading stops at the first failed check and the callers
        // above it add no report of their own.
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_EQ(3, log.Lines()[0].first);
        EXPECT_NE(std::string::npos, log.Lines()[0].second.find(std::string("\"arm\" refused: ") + c.check));
        EXPECT_EQ('\n', log.Lines()[0].second.back());
    }
}

TEST(IKData, DirectionPayloadsAreReadAndChecked) {
    // The reference joint is the second name on the constraint line, stored at byte 16 of the
    // descriptor, just behind the 16-byte header.
    const iktest::IKBlock good = iktest::WriteIKData("version 3\njoints head\nlayer\nsolver 4 head\nconstraint 3 1 head spine\n");
    IK::IKData d;
    ASSERT_EQ(nullptr, IK::ReadIKData(good.bytes.data(), good.bytes.size(), d));
    ASSERT_EQ(1u, d.layers.at(0).solvers.at(0).constraints.size());
    EXPECT_EQ(3, d.layers[0].solvers[0].constraints[0].kind);
    EXPECT_STREQ("spine", d.layers[0].solvers[0].constraints[0].reference);

    const std::uint32_t end = std::uint32_t(good.bytes.size());
    const std::uint32_t at = good.at.at("constraint.0");
    const std::uint32_t layer = good.at.at("layer.0");
    // The first solver's record: the layer holds its offset at byte 8, counted from that field.
    // The record in turn keeps the offset of its first constraint at byte 24.
    const std::uint32_t entry = std::uint32_t(std::int64_t(layer) + 8 + good.GetS32(layer + 8));
    struct Case {
        const char* what;
        // A case may need several words changed together, since a new descriptor has to look
        // complete up to the part that is missing.
        std::vector<std::pair<std::uint32_t, std::int32_t>> puts;
        const char* check;
    } cases[] = {
        {"reference name past the end", {{at + 16, std::int32_t(end - at - 16)}}, "reference joint name without terminator"},
        // A direction header 16 bytes from the end: its reference field is outside.
        {"descriptor too short",
         {{entry + 24, std::int32_t(end - 16 - entry - 24)}, {end - 12, 0x03000001}, {end - 8, 0}, {end - 4, 0}},
         "direction descriptor outside the block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        iktest::IKBlock damaged = good;
        for (const auto& [position, value] : c.puts) damaged.PutS32(position, value);
        std::vector<std::uint8_t> exact(damaged.bytes);
        memtest::LogCapture log;
        IK::IKData out;
        EXPECT_STREQ(c.check, IK::ReadIKData(exact.data(), exact.size(), out, "head"));
        EXPECT_TRUE(out.layers.empty());
        EXPECT_EQ(1u, log.Lines().size());
    }
}

// One constraint of each kind from 4 to 7, then two more of kind 4 for the older root adjust
// versions. Lines after a constraint fill its payload. Positions are keyed by the constraint's
// number in the text, so constraint.4 is the version 1 root adjust and followers.1 belongs to
// constraint 1. The probe lines of kind 7 leave one of its probes unset.
const char* const kPayloads = R"(
version 3
joints root spine hand head upper_arm
layer
solver 0 root
constraint 4 1 root
rootadjust 3 2.5
entry hand - 0.1 0.2 0.3 0.05 0.5
entry upper_arm head 1 2 3 0.1 1
solver 4 head
constraint 5 1 head spine
lookat -30 20 70 -70 -5 5 10 -10 30 6 6
follower 10 hand spine 0.01 0.02 0.03 0.5
follower 0 upper_arm - 0 0 0 0
solver 2 hand
constraint 6 1 hand
footprobe hand 0 0.08 0 0.5 1
footprobe upper_arm 0.1 0 0.2 0.4 0.9
constraint 7 1 upper_arm
probe upper_arm 0.5 1 0.02 0.1 0 0
solver 2 spine
constraint 4 1 spine
rootadjust 1 0.75
entry hand head
constraint 4 1 spine
rootadjust 2 9
entry hand head
)";

TEST(IKData, KindPayloadsAreRead) {
    const iktest::IKBlock good = iktest::WriteIKData(kPayloads);
    IK::IKData d;
    ASSERT_EQ(nullptr, IK::ReadIKData(good.bytes.data(), good.bytes.size(), d));
    // The solver index follows the text: root adjust, look-at, the two placement kinds together,
    // then the old root adjust versions.
    const auto& solvers = d.layers.at(0).solvers;
    ASSERT_EQ(4u, solvers.size());

    const IK::IKDataConstraint& root = solvers[0].constraints.at(0);
    EXPECT_EQ(3u, root.rootVersion);
    EXPECT_EQ(2.5f, root.initialSpeed);
    ASSERT_EQ(2u, root.rootEntries.size());
    EXPECT_STREQ("hand", root.rootEntries[0].feet[0]);
    // An entry may name one foot; the "-" becomes a null second foot, which users of the entry
    // have to check for.
    EXPECT_EQ(nullptr, root.rootEntries[0].feet[1]);
    EXPECT_EQ(0.3f, root.rootEntries[0].anchor[2]);
    EXPECT_EQ(0.05f, root.rootEntries[0].leadThreshold);
    // The numbers of an entry come in the order anchor x, y, z, lead threshold, tilt factor.
    EXPECT_EQ(0.5f, root.rootEntries[0].tiltFactor);
    EXPECT_STREQ("head", root.rootEntries[1].feet[1]);
    EXPECT_EQ(2.0f, root.rootEntries[1].anchor[1]);

    const IK::IKDataConstraint& look = solvers[1].constraints.at(0);
    EXPECT_STREQ("spine", look.reference);
    // The first eight numbers of the lookat line are signed degrees and the last three are times.
    // Negative values are included so that a read without sign would show.
    const std::int16_t degrees[8] = {-30, 20, 70, -70, -5, 5, 10, -10};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(degrees[k], look.lookDegrees[k]) << k;
    EXPECT_EQ(30, look.lookTimes[0]);
    EXPECT_EQ(6, look.lookTimes[2]);
    ASSERT_EQ(2u, look.followers.size());
    // Follower flags are hexadecimal in the text, so 10 becomes 0x10. As with constraints, the low
    // 24 bits are compared.
    EXPECT_EQ(0x10u, look.followers[0].flags & 0xFFFFFFu);
    EXPECT_STREQ("hand", look.followers[0].joint);
    EXPECT_STREQ("spine", look.followers[0].reference);
    EXPECT_EQ(0.02f, look.followers[0].maxMove[1]);
    EXPECT_EQ(0.5f, look.followers[0].weight);
    EXPECT_EQ(nullptr, look.followers[1].reference);

    const IK::IKDataConstraint& foot = solvers[2].constraints.at(0);
    EXPECT_STREQ("hand", foot.footProbes[0].joint);
    EXPECT_EQ(0.08f, foot.footProbes[0].offset[1]);
    // A foot probe lists its offset first and then start height and ray length, while a joint
    // probe below starts with the two heights and puts its offset last.
    EXPECT_EQ(0.5f, foot.footProbes[0].startHeight);
    EXPECT_EQ(1.0f, foot.footProbes[0].rayLength);
    EXPECT_STREQ("upper_arm", foot.footProbes[1].joint);
    EXPECT_EQ(0.2f, foot.footProbes[1].offset[2]);

    const IK::IKDataConstraint& place = solvers[2].constraints.at(1);
    EXPECT_STREQ("upper_arm", place.jointProbes[0].joint);
    EXPECT_EQ(0.5f, place.jointProbes[0].startHeight);
    EXPECT_EQ(1.0f, place.jointProbes[0].rayLength);
    EXPECT_EQ(0.02f, place.jointProbes[0].soleHeight);
    EXPECT_EQ(0.1f, place.jointProbes[0].offset[0]);
    // The text gives one probe, and the unused slot reads as a null joint instead of being
    // dropped.
    EXPECT_EQ(nullptr, place.jointProbes[1].joint);

    // Version 1 entries hold names only and start from byte +24; version 2 has none.
    const IK::IKDataConstraint& old = solvers[3].constraints.at(0);
    EXPECT_EQ(1u, old.rootVersion);
    EXPECT_EQ(0.75f, old.initialSpeed);
    ASSERT_EQ(1u, old.rootEntries.size());
    EXPECT_STREQ("head", old.rootEntries[0].feet[1]);
    // Fields that a version 1 entry does not store read as zero.
    EXPECT_EQ(0.0f, old.rootEntries[0].tiltFactor);
    const IK::IKDataConstraint& none = solvers[3].constraints.at(1);
    EXPECT_EQ(2u, none.rootVersion);
    // The description does supply an entry and a speed of 9 for this constraint, yet the reader
    // yields no entries and the default speed 1.0, since version 2 does not carry them.
    EXPECT_TRUE(none.rootEntries.empty());
    EXPECT_EQ(1.0f, none.initialSpeed);
}

// Arrays, records and names of every kind's payload are bounded by the block.
TEST(IKData, DamagedKindPayloadsAreRefused) {
    const iktest::IKBlock good = iktest::WriteIKData(kPayloads);
    const auto end = std::int32_t(good.bytes.size());
    const auto at = [&good](const std::string& key) { return good.at.at(key); };
    // The positions are descriptor starts, and the cases add field offsets to them: for a root
    // adjust the entry array's offset is at +20 and its count at +24.
    const std::uint32_t root = at("constraint.0"), look = at("constraint.1"), foot = at("constraint.2"),
                        place = at("constraint.3"), old = at("constraint.4");
    const std::uint32_t entries = at("entries.0"), followers = at("followers.1");
    // One word replaced per case, followed by the check that must catch it.
    struct Case {
        const char* what;
        std::uint32_t position;
        std::int32_t value;
        // Name cases write end minus the field's own position, which leads exactly to the first
        // byte behind the block. For the follower name at followers + 60 the value is end -
        // followers - 60. The version 1 entry case leads to end - 8 when counted from +24, too
        // little for an entry; counted from +20 it would lead to end - 12, so the case also guards
        // the base of the offset.
        const char* check;
    } cases[] = {
        {"entry count past the end", root + 24, 1000, "root adjust entries outside the block"},
        {"huge entry count", root + 24, 0x7FFFFFFF, "root adjust entries outside the block"},
        {"entry array before the block", root + 20, -std::int32_t(root) - 40, "root adjust entries outside the block"},
        {"version 1 entries counted from +24", old + 20, end - std::int32_t(old) - 24 - 8,
         "root adjust entries outside the block"},
        {"foot name past the end", entries, end - std::int32_t(entries), "foot joint name without terminator"},
        {"second foot name past the end", entries + 36, end - std::int32_t(entries) - 36,
         "foot joint name without terminator"},
        {"follower count past the end", look + 36, 100, "look-at followers outside the block"},
        {"negative follower count", look + 36, -1, "look-at followers outside the block"},
        {"follower array outside", look + 32, end, "look-at followers outside the block"},
        {"follower name past the end", followers + 48 + 12, end - std::int32_t(followers) - 60,
         "follower joint name without terminator"},
        {"follower reference past the end", followers + 16, end - std::int32_t(followers) - 16,
         "follower joint name without terminator"},
        {"look-at reference past the end", look + 16, end - std::int32_t(look) - 16,
         "reference joint name without terminator"},
        {"toe probe name past the end", foot + 48 + 8, end - std::int32_t(foot) - 56, "probe joint name without terminator"},
        {"joint probe 2 name past the end", place + 48, end - std::int32_t(place) - 48,
         "probe joint name without terminator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        iktest::IKBlock damaged = good;
        damaged.PutS32(c.position, c.value);
        // Copied so that the buffer ends with the block's last byte and a read past it can be
        // detected.
        std::vector<std::uint8_t> exact(damaged.bytes);
        memtest::LogCapture log;
        IK::IKData out;
        EXPECT_STREQ(c.check, IK::ReadIKData(exact.data(), exact.size(), out, "legs"));
        EXPECT_TRUE(out.layers.empty());
        EXPECT_EQ(1u, log.Lines().size());
    }
    // A descriptor whose header fits but whose payload runs past the end, one per kind.
    const struct {
        std::uint32_t kind;
        const char* check;
    } shorts[] = {{4, "root adjust descriptor outside the block"},
                  {5, "look-at descriptor outside the block"},
                  {6, "foot placement descriptor outside the block"},
                  {7, "joint placement descriptor outside the block"}};
    for (const auto& k : shorts) {
        SCOPED_TRACE(k.kind);
        iktest::IKBlock damaged = good;
        // The last descriptor of the chain moves to a 16-byte tail.
        damaged.bytes.resize(damaged.bytes.size() + 16, 0);
        const auto tail = std::uint32_t(damaged.bytes.size() - 16);
        // The next offset counts from the start of the descriptor and not from its field, so tail
        // - old leads exactly to the tail.
        damaged.PutS32(old + 8, std::int32_t(tail - old));
        damaged.PutS32(tail, 3);
        // The kind goes into the bits from 24 up and flag 1 into the low part; kind 4, for
        // example, gives 0x04000001.
        damaged.PutS32(tail + 4, std::int32_t(k.kind << 24 | 1));
        std::vector<std::uint8_t> exact(damaged.bytes);
        memtest::LogCapture log;
        IK::IKData out;
        EXPECT_STREQ(k.check, IK::ReadIKData(exact.data(), exact.size(), out, "legs"));
    }
}

TEST(IKData, EveryPrefixIsReadOrRefusedInsideTheBlock) {
    memtest::LogCapture log;
    for (const char* description : {kArm, kPayloads}) {
        const iktest::IKBlock good = iktest::WriteIKData(description);
        // Goes up to one byte less than the full size. The last byte is the terminator of the last
        // name, so even the longest prefix has to be refused.
        for (std::size_t n = 0; n < good.bytes.size(); ++n) {
            // A separate vector of n bytes, so that a read beyond the prefix leaves the allocation
            // instead of landing in the rest of the good block.
            std::vector<std::uint8_t> prefix(good.bytes.begin(), good.bytes.begin() + std::ptrdiff_t(n));
            IK::IKData d;
            EXPECT_NE(nullptr, IK::ReadIKData(prefix.data(), prefix.size(), d)) << n;  // names go last
        }
    }
    IK::IKData d;
    EXPECT_STREQ("no data", IK::ReadIKData(nullptr, 0, d));
}

TEST(IKData, ChainEndsAtANextOffsetOfZero) {
    iktest::IKBlock block = iktest::WriteIKData(kArm);
    // The link at +8 of the first of three descriptors is cleared. The other two remain in the
    // block but can no longer be reached, so one constraint is read without an error.
    block.PutS32(block.at.at("constraint.0") + 8, 0);
    IK::IKData d;
    ASSERT_EQ(nullptr, IK::ReadIKData(block.bytes.data(), block.bytes.size(), d));
    EXPECT_EQ(1u, d.layers[0].solvers[0].constraints.size());
}

// Supplies a heap whose handles can move, which the handle test uses to shift a block under a
// living node.
class IKNode : public ::testing::Test {
protected:
    memtest::SeparateHeap heap_{8192, 0, 16, 16};
};

TEST_F(IKNode, CopyKeepsItsOwnBlock) {
    const iktest::IKBlock block = iktest::WriteIKData(kArm);
    C::IKResourceNodeFactory factory;
    const std::uint32_t type = R::MakeTypeCode("fbib");
    SG::ReferencePtr<R::ResourceNode> out;
    // The type code picks the kind of node and the caller's bytes are passed as plain memory, so
    // the node has to make its own copy.
    factory.CreateNodeFromMemory(out, &type, "arm_ik", block.bytes.data(), std::uint32_t(block.bytes.size()), 0);
    ASSERT_TRUE(out);
    auto* node = SG::DownCast<C::IKResourceNode>(out.Get());
    // The cast gives null for a node of another type, and the lines below would then dereference
    // it, so the check is fatal.
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(factory.TakesHandle());
    EXPECT_STREQ("arm_ik", node->GetName());
    EXPECT_EQ(type, node->GetResourceType());
    EXPECT_TRUE(node->OwnsCopy());
    ASSERT_NE(nullptr, node->GetData());
    // A different address with equal contents shows that the node does not depend on the caller's
    // vector.
    EXPECT_NE(static_cast<const void*>(block.bytes.data()), node->GetData());
    ASSERT_EQ(block.bytes.size(), node->GetDataSize());
    EXPECT_EQ(0, std::memcmp(block.bytes.data(), node->GetData(), block.bytes.size()));

    // An empty block gives a node without data, which reads as refused.
    factory.CreateNodeFromMemory(out, &type, "empty", nullptr, 0, 0);
    // out now holds a different node, so the pointer taken earlier must not be used again.
    node = SG::DownCast<C::IKResourceNode>(out.Get());
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(nullptr, node->GetData());
    memtest::LogCapture log;
    IK::IKData d;
    EXPECT_STREQ("no data", IK::ReadIKData(node->GetData(), node->GetDataSize(), d, node->GetName()));
    EXPECT_EQ(1u, log.Lines().size());
}

TEST_F(IKNode, HandleNodeFollowsItsBlockAndLetsGo) {
    const iktest::IKBlock block = iktest::WriteIKData(kArm);
    // Allocated before the IK block so that freeing it opens a gap into which compaction can move
    // the block.
    Alt::IHandle* filler = heap_->AllocateHandle(1024, 16, "filler");
    Alt::IHandle* handle = heap_->AllocateHandle(std::uint32_t(block.bytes.size()), 16, "ik");
    ASSERT_NE(nullptr, filler);
    ASSERT_NE(nullptr, handle);
    std::memcpy(handle->GetAddress(), block.bytes.data(), block.bytes.size());
    C::IKResourceNodeFactory factory;
    const std::uint32_t type = R::MakeTypeCode("fbib");
    {
        SG::ReferencePtr<R::ResourceNode> holder(factory.CreateNode(&type, "arm_ik", handle, 0));
        auto* node = SG::DownCast<C::IKResourceNode>(holder.Get());
        ASSERT_NE(nullptr, node);
        EXPECT_FALSE(node->OwnsCopy());
        EXPECT_EQ(handle, node->GetHandle());
        // Kept for comparison only. After compaction it is a stale address and must not be read.
        const void* before = node->GetData();
        EXPECT_EQ(handle->GetAddress(), before);
        heap_->FreeHandle(filler);
        heap_->CompactLow();
        // Without a real move the next check would pass for a node that had merely stored the old
        // address.
        ASSERT_NE(before, handle->GetAddress());
        EXPECT_EQ(handle->GetAddress(), node->GetData());
        IK::IKData d;
        // Reading starts again from GetData after the move, because pointers from an earlier read
        // would lead to the old place.
        ASSERT_EQ(nullptr, IK::ReadIKData(node->GetData(), node->GetDataSize(), d));
        EXPECT_STREQ("hand", d.layers[0].solvers[0].constraints[0].joint);
    }
    // The node is gone and no longer listens: moving the block again touches nothing freed.
    Alt::IHandle* second = heap_->AllocateHandle(512, 16, "second");
    heap_->FreeHandle(second);
    heap_->CompactLow();
    // The test allocated the handle and frees it itself; the node over it has only followed the
    // block.
    heap_->FreeHandle(handle);
}

TEST(IKSceneGraph, PackageEntryOfKindFbibBecomesAnIKNode) {
    const std::uint32_t type = R::MakeTypeCode("fbib");
    const iktest::IKBlock block = iktest::WriteIKData(kArm);
    namespace pack = ::vireo::pack;
    // Two entries, one IK block and one of another kind, so the test also shows that the kind
    // decides which node is made. The lookup further down uses the last part of the path, "arm_ik"
    // without "model/".
    const std::vector<std::uint8_t> image = pack::buildResourcePackage(
        {{"model/arm_ik", pack::makeTypeCode("fbib"), 0, 1, block.bytes},
         {"model/other", pack::makeTypeCode("dat"), 0, 2, {1, 2}}},
        {.rootType = pack::makeTypeCode("chr")});
    Alt::ISpace* heap = Alt::createSystemHeapSpace("TestIKResourceHeap");
    // The heap is installed before the graph is made, so that it is in place when resources are
    // loaded.
    Alt::SetResourceSeparateHeap(heap);
    {
        memtest::LogCapture log;
        SO::ResourceSceneGraph graph;
        // Creating the graph has to register the factory for this type, without a message that
        // mentions it.
        EXPECT_NE(nullptr, dynamic_cast<C::IKResourceNodeFactory*>(R::GetResourceFactorySet()->GetFactory(&type)));
        EXPECT_EQ(std::string::npos, log.Text().find("\"fbib\""));
        R::ResourceNode* tree = graph.CreateNodeFromBytes(FixedName::fromText("chr"), "chr", image.data(),
                                                          std::uint32_t(image.size()), nullptr);
        ASSERT_NE(nullptr, tree);
        auto* node = SG::DownCast<C::IKResourceNode>(graph.FindNodeBelow(FixedName::fromText("arm_ik"), type, nullptr));
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(type, node->GetResourceType());
        ASSERT_EQ(block.bytes.size(), node->GetDataSize());
        EXPECT_EQ(0, std::memcmp(block.bytes.data(), node->GetData(), block.bytes.size()));
        IK::IKData d;
        EXPECT_EQ(nullptr, IK::ReadIKData(node->GetData(), node->GetDataSize(), d));
        // The entry of kind dat must not come back as an IK node.
        EXPECT_EQ(nullptr, SG::DownCast<C::IKResourceNode>(
                               graph.FindNodeBelow(FixedName::fromText("other"), 0, nullptr)));
    }
    // The registration lasts as long as the graph. After that the factory set goes first, then the
    // global heap pointer is cleared, and last the heap itself is destroyed, so nothing is left
    // pointing to it.
    EXPECT_EQ(nullptr, R::GetResourceFactorySet()->GetFactory(&type));
    R::DestroyResourceFactorySet();
    Alt::SetResourceSeparateHeap(nullptr);
    Alt::destroyAlternativeSpace(heap);
}

}  // namespace
