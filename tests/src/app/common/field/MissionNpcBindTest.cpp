// A mission NPC's binding to its NPC definition and chara spec: the version suffix, the index
// check, the battle values and a missing spec.
#include "MissionNpcWorldDouble.h"
#include "SheetText.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>

#include <array>
#include <map>
#include <vector>
#include <string>

namespace vireo::field::ai {
namespace {

// A world answering from maps the tests fill: a name missing from a map is a failed lookup, and
// the out parameter is then left as it was. Claims and object commands are recorded, so a test can
// check what a binding asked for as well as its result.
class BindWorld : public test::MissionNpcWorld {
public:
    bool hasSpecSheet() override { return specSheet; }
    bool findNpcDefinition(const FixedName& name, NpcDefinition* out) override {
        const auto it = definitions.find(name.c_str());
        if (it == definitions.end()) return false;
        *out = it->second;
        return true;
    }
    const std::uint8_t* findCharaSpec(const FixedName& name) override {
        // All specs share one block of bytes. The map decides only whether a name has a spec,
        // never what the spec holds.
        return specs.count(name.c_str()) != 0 ? specBytes : nullptr;
    }
    // Part k starts at word k of the spec, so part 6 is at byte 24, well inside the 64 bytes, and
    // part 0 is the spec's own address.
    const std::uint8_t* findSpecPart(const std::uint8_t* spec, std::int32_t k) override { return spec + 4 * k; }
    bool specSheet = true;
    std::map<std::string, NpcDefinition> definitions;
    std::map<std::string, int> specs;
    std::uint8_t specBytes[64] = {};

    bool mobListCandidate(const FixedName& name, bool byHome, float out[3]) override {
        // One lookup serves both position tables, so homePosition and a list candidate taken by
        // home cannot disagree about a name.
        const auto& table = byHome ? homes : entries;
        const auto it = table.find(name.c_str());
        if (it == table.end()) return false;
        for (int i = 0; i < 3; ++i) out[i] = it->second[i];
        return true;
    }
    bool homePosition(const FixedName& name, float out[3]) override { return mobListCandidate(name, true, out); }
    bool aiAcceptsNpc(const MissionNpc&) override { return accepts; }
    bool claimPoint(const FixedName& p) override {
        // Counted before the lookup, so failed attempts show up too.
        ++claims;
        return points.count(p.c_str()) != 0;
    }
    bool pointExists(const FixedName& p) override { return points.count(p.c_str()) != 0; }
    void postObjectCommand55(const FixedName& o) override { commands.push_back(o.c_str()); }
    std::map<std::string, std::array<float, 3>> entries, homes;
    std::map<std::string, int> points;
    std::vector<std::string> commands;
    bool accepts = true;
    int claims = 0;
};

// The battle values default to 0, not -1, so a binding that ignored the definition can be told
// from one that copied its defaults.
NpcDefinition definition(const char* spec, std::int32_t index, std::int32_t battleId = 0, std::int32_t group = 0) {
    NpcDefinition d;
    d.specId = FixedName::fromText(spec);
    d.index = index;
    d.battleId = battleId;
    d.battleGroup = group;
    return d;
}

// Each case binds a fresh NPC and follows the chain from instance name to definition to spec name
// to parts. Both c_baker and c_baker03 have specs, so the resulting name shows which one was
// chosen: version 3 appends two digits, version 0 appends nothing.
TEST(MissionNpcBindTest, DefinitionGivesTheSpecNameAndBattleValues) {
    BindWorld world;
    world.definitions["npc_baker"] = definition("c_baker", 8, 41, 3);
    world.definitions["npc_guard"] = definition("c_guard", 7);
    world.specs["c_baker03"] = 1;
    world.specs["c_baker"] = 1;
    // The name used on an index mismatch has a spec of its own here, so the mismatched guard still
    // gets parts. Its battle values are expected as -1, although its definition carries 0.
    world.specs["index_error"] = 1;
    world.specs["npc_plain"] = 1;
    // Byte 43 is 4 * 10 + 3, the highest byte of little-endian word 10, and 0x40 is bit 6 of it,
    // giving 24 + 6 = 30. kFromSpec is expected wherever a spec was found.
    world.specBytes[43] = 0x40;  // bit 30 of word 10
    struct Case {
        const char* instance;
        std::int32_t entry;
        std::uint32_t version;
        const char* spec;
        bool parts, fromSpec;
        std::int32_t battleId, battleGroup;
    } cases[] = {
        {"npc_baker", 8, 3, "c_baker03", true, true, 41, 3},  // version-suffixed
        {"npc_baker", 8, 0, "c_baker", true, true, 41, 3},
        {"npc_guard", 8, 0, "index_error", true, true, -1, -1},  // u11Index 7 on entry 8, reported
        {"npc_plain", 2, 0, "npc_plain", true, true, -1, -1},    // no definition: the instance's name
        {"npc_lost", 2, 0, "npc_lost", false, false, -1, -1},    // no spec: reported, no parts
    };
    for (const Case& c : cases) {
        MissionNpc npc;
        npc.instance = FixedName::fromText(c.instance);
        npc.objectName = FixedName::fromText("en_npc_1009");
        // A binding that finds no spec has to clear this pointer; npc_lost would otherwise keep
        // parts that belong to another spec.
        npc.parts[0] = world.specBytes;  // left from an earlier binding
        npc.bindDefinition(world, c.entry, c.version);
        EXPECT_STREQ(npc.specName.c_str(), c.spec) << c.instance;
        EXPECT_EQ(npc.parts[0] != nullptr, c.parts) << c.instance;
        EXPECT_EQ(npc.parts[6] != nullptr, c.parts) << c.instance;
        EXPECT_EQ((npc.flags & MissionNpc::kFromSpec) != 0, c.fromSpec) << c.instance;
        EXPECT_EQ(npc.battleId, c.battleId) << c.instance;
        EXPECT_EQ(npc.battleGroup, c.battleGroup) << c.instance;
    }
}

// The definition is there on purpose: the empty name shows that binding stops before the lookup,
// rather than failing in it. Not even the instance's name is used as a fallback.
TEST(MissionNpcBindTest, WithoutASpecSheetNothingIsLookedUp) {
    BindWorld world;
    world.specSheet = false;
    world.definitions["npc_baker"] = definition("c_baker", 8);
    MissionNpc npc;
    npc.instance = FixedName::fromText("npc_baker");
    npc.bindDefinition(world, 8, 0);
    EXPECT_TRUE(npc.specName.isEmpty());
    EXPECT_FALSE(npc.hasDefinition);
}

TEST(MissionNpcBindTest, LongSpecWithVersionStaysWithinTheName) {
    BindWorld world;
    // The name already has 15 characters. With the suffix for version 12 it would need 17, so both
    // digits fall away and the plain name remains.
    world.definitions["npc_long"] = definition("c_abcdefghijklm", 1);
    MissionNpc npc;
    npc.instance = FixedName::fromText("npc_long");
    npc.bindDefinition(world, 1, 12);
    EXPECT_STREQ(npc.specName.c_str(), "c_abcdefghijklm");  // cut at 15 characters
}

// Flags are given for kind 7 only, and not to entries in the excluded ranges. Neighbouring cases
// pin the edges: 17 is allowed and 18 is not, 29 is not and 30 is, and likewise 657 and 658, 1321
// and 1322. Entry 30 with kind 6 shows that the kind alone can refuse.
TEST(MissionNpcStepRulesTest, ActivationFlagsSkipTheExcludedEntries) {
    struct Case {
        std::int32_t entry, kind;
        std::uint32_t flags;
    } cases[] = {{20, 7, 0}, {30, 7, 0x30000}, {30, 6, 0}, {17, 7, 0x30000}, {18, 7, 0}, {29, 7, 0},
                 {654, 7, 0}, {657, 7, 0}, {658, 7, 0x30000}, {1002, 7, 0}, {1019, 7, 0}, {1310, 7, 0},
                 {1321, 7, 0}, {1322, 7, 0x30000}};
    for (const Case& c : cases) EXPECT_EQ(MissionNpc::activationFlags(c.entry, c.kind), c.flags) << c.entry;
}

TEST(MissionNpcStepRulesTest, MotionScaleIsBasePlusDrawOverAHundredWhenPositive) {
    BindWorld world;
    float v = 0.0f;
    // A draw range of 1 adds nothing to the base, so the result is 90 / 100 = 0.9. A sum of zero
    // is refused just like a negative one.
    EXPECT_TRUE(MissionNpc::motionScale(90, 1, world, &v));
    EXPECT_FLOAT_EQ(v, 0.9f);
    EXPECT_FALSE(MissionNpc::motionScale(0, 0, world, &v));
    EXPECT_FALSE(MissionNpc::motionScale(-5, 0, world, &v));
}

// One NPC goes through all the calls, so their order matters: the claimed point and the recorded
// commands carry over from one step to the next.
TEST(MissionNpcStepRulesTest, BehaviourKindsCheckTheAiAndClaimPointsOnce) {
    BindWorld world;
    MissionNpc npc;
    const FixedName names[3] = {FixedName::fromText("pt_well"), FixedName::fromText("b"), FixedName::fromText("c")};
    world.accepts = false;
    EXPECT_FALSE(npc.bindBehaviour(world, 5, names));
    // A refusal by the AI comes before any command is posted, so a rejected behaviour leaves no
    // trace on the object.
    EXPECT_TRUE(world.commands.empty());
    EXPECT_FALSE(npc.bindBehaviour(world, 6, names));
    EXPECT_TRUE(npc.bindBehaviour(world, 4, names));  // no check for kind 4
    world.accepts = true;
    EXPECT_TRUE(npc.bindBehaviour(world, 5, names));
    // The one command is from the accepted kind 5 call; kind 4 before it succeeded without posting
    // any.
    EXPECT_EQ(world.commands.size(), 1u);
    world.points["pt_well"] = 1;
    // Reset because the calls above may have tried to claim while no point existed.
    world.claims = 0;
    EXPECT_TRUE(npc.bindBehaviour(world, 4, names));
    // Kind 14 finds the point from the kind 4 call still held and existing, so it keeps it without
    // claiming again.
    EXPECT_TRUE(npc.bindBehaviour(world, 14, names));
    EXPECT_STREQ(npc.claimedPoint.c_str(), "pt_well");
    EXPECT_EQ(world.claims, 1);  // claimed once
    world.points.clear();       // the point vanished: dropped, and the claim fails again
    // Losing the point does not fail the binding: the call still returns true, only without a
    // claimed point.
    EXPECT_TRUE(npc.bindBehaviour(world, 4, names));
    EXPECT_TRUE(npc.claimedPoint.isEmpty());
}

// The mob lists are rows of real datasheets, so each test needs its own datasheet manager. world_
// keeps bare pointers to those rows, which may be used only until TearDown destroys the manager.
class MissionNpcPositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        ds::DatasheetManager::createInstance();
    }
    void TearDown() override { ds::DatasheetManager::destroyInstance(); }
    // Builds a one-row sheet of 20 name fields from text and returns the row's bytes, or null if
    // the sheet was not added. Names beyond those given are written as empty strings, because the
    // row needs a value for every field.
    const std::uint8_t* mobList(const char* sheet, const std::vector<std::string>& names) {
        std::string text = std::string("sheet ") + sheet + "\nversion 1\n";
        for (int i = 0; i < 20; ++i) text += "field sNpcSpec" + std::to_string(i) + "\n";
        text += "row r";
        for (std::size_t i = 0; i < 20; ++i) text += " \"" + (i < names.size() ? names[i] : std::string()) + "\"";
        text += "\n";
        // The record size is 80 bytes: 20 fields of one 4-byte word each.
        const ds::Datasheet* added = field::test::addTextSheet(text, sheet, 4 * 20);
        return added != nullptr ? added->findRecord(FixedName::fromText("r")) : nullptr;
    }
    BindWorld world_;
};

TEST_F(MissionNpcPositionTest, NearestStrictlyCloserThanTheOrigin) {
    world_.mobLists["n_list"] = mobList("t_ml1", {"e_a", "e_b", "e_c"});
    world_.mobLists["n_empty"] = mobList("t_ml2", {"", "e_a"});
    world_.entries["e_a"] = {10.0f, 0.0f, 0.0f};
    world_.entries["e_b"] = {4.0f, 0.0f, 0.0f};  // the nearest, 1.0 away
    world_.entries["e_c"] = {8.0f, 0.0f, 0.0f};
    world_.homes["e_a"] = {4.0f, 4.0f, 0.0f};
    // The origin is 5.0 away from here, which is the distance a candidate has to beat. e_b at 1.0
    // wins over e_c at 3.0, while e_a, also 5.0 away, could not win even alone.
    const float at[3] = {5.0f, 0.0f, 0.0f};
    float out[3];
    nearestMobListPosition(world_, FixedName::fromText("n_list"), at, false, out);
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    nearestMobListPosition(world_, FixedName::fromText("n_empty"), at, false, out);
    // out still held 4.0 from the call before, so this also shows that the origin is written and
    // not merely left to the caller.
    EXPECT_FLOAT_EQ(out[0], 0.0f);  // the first name empty: the origin
    // A candidate exactly as far as the origin does not replace it.
    world_.mobLists["n_tie"] = mobList("t_ml3", {"e_d"});
    world_.entries["e_d"] = {10.0f, 0.0f, 0.0f};
    nearestMobListPosition(world_, FixedName::fromText("n_tie"), at, false, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    nearestMobListPosition(world_, FixedName::fromText("n_none"), at, false, out);  // reported
    EXPECT_FLOAT_EQ(out[0], 0.0f);

    const FixedName names[3] = {FixedName::fromText("e_c"), FixedName::fromText("e_a"), FixedName{}};
    world_.homes["e_c"] = {1.0f, 2.0f, 3.0f};
    keepPosition(world_, FixedName::fromText("n_list"), 0, names, at, out);
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    world_.mobLists["p_list"] = mobList("t_ml4", {"e_a"});
    keepPosition(world_, FixedName::fromText("p_list"), 0, names, at, out);  // home positions
    // The y value tells the tables apart: e_a's home is (4, 4, 0), about 4.12 away and so nearer
    // than the origin, while its entry position has y = 0.
    EXPECT_FLOAT_EQ(out[1], 4.0f);
    keepPosition(world_, FixedName::fromText("x_list"), 0, names, at, out);  // reported
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // Without a list name, the number picks one of the three names, and that name's home is taken
    // directly with no distance check: e_c's home is about 5.4 away, farther than the origin, and
    // is still returned.
    keepPosition(world_, FixedName{}, 2, names, at, out);  // first name's home
    EXPECT_FLOAT_EQ(out[2], 3.0f);
    keepPosition(world_, FixedName{}, 5, names, at, out);  // second name's home
    EXPECT_FLOAT_EQ(out[1], 4.0f);
    // The third name is empty, so the origin replaces the (4, 4, 0) left in out by the previous
    // call.
    keepPosition(world_, FixedName{}, 4, names, at, out);  // third: none
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

}  // namespace
}  // namespace vireo::field::ai
