// A mission NPC's binding to its NPC definition and chara spec: the version suffix, the index
// check, the battle values and a missing spec.
#include "MissionNpcWorldDouble.h"

#include <app/common/field/ai/MissionNpcManager.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vireo::field::ai {
namespace {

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
        return specs.count(name.c_str()) != 0 ? specBytes : nullptr;
    }
    const std::uint8_t* findSpecPart(const std::uint8_t* spec, std::int32_t k) override { return spec + 4 * k; }
    bool specSheet = true;
    std::map<std::string, NpcDefinition> definitions;
    std::map<std::string, int> specs;
    std::uint8_t specBytes[64] = {};
};

NpcDefinition definition(const char* spec, std::int32_t index, std::int32_t battleId = 0, std::int32_t group = 0) {
    NpcDefinition d;
    d.specId = FixedName::fromText(spec);
    d.index = index;
    d.battleId = battleId;
    d.battleGroup = group;
    return d;
}

TEST(MissionNpcBindTest, DefinitionGivesTheSpecNameAndBattleValues) {
    BindWorld world;
    world.definitions["npc_baker"] = definition("c_baker", 8, 41, 3);
    world.definitions["npc_guard"] = definition("c_guard", 7);
    world.specs["c_baker03"] = 1;
    world.specs["c_baker"] = 1;
    world.specs["index_error"] = 1;
    world.specs["npc_plain"] = 1;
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
    world.definitions["npc_long"] = definition("c_abcdefghijklm", 1);
    MissionNpc npc;
    npc.instance = FixedName::fromText("npc_long");
    npc.bindDefinition(world, 1, 12);
    EXPECT_STREQ(npc.specName.c_str(), "c_abcdefghijklm");  // cut at 15 characters
}

}  // namespace
}  // namespace vireo::field::ai
