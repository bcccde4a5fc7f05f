// The game's control table on the real effects context: its rows, the wind row's numbers, the
// families, and installation after the engine's table (indices, bases, family lookup).
#include <app/common/effect/KaxControl/Controls/ControlTable.h>

#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

namespace K = Varn::Kiva::Engine::Vfx::Kax;
using namespace vireo::effect::KaxControl::Controls;

// Skips as many characters as the prefix has without comparing them, so the name must begin with
// the prefix; the first test checks that for each row.
std::string shortName(const ControlModule& m) { return m.name + std::strlen(kControlPrefix); }

TEST(GameControlTable, RowsHoldTheirPositionPrefixedNamesAndUniqueIds) {
    const ControlModuleSet set = gameControlModuleSet();
    ASSERT_EQ(set.moduleCount, 127u);
    ASSERT_EQ(set.familyCount, 7u);
    std::set<std::uint32_t> ids;
    std::set<std::string> names;
    for (std::uint32_t i = 0; i < set.moduleCount; ++i) {
        const ControlModule& m = set.modules[i];
        EXPECT_EQ(std::strncmp(m.name, kControlPrefix, std::strlen(kControlPrefix)), 0) << m.name;
        // Each row carries its own position, so inserting or moving a row means renumbering the
        // ones after it.
        EXPECT_EQ(m.declaration[0], i) << m.name;
        EXPECT_LT(m.moduleNumber, 1024u) << m.name;
        // A set's insert reports false for a value it already holds, which is how a repeated
        // number or name shows up.
        EXPECT_TRUE(ids.insert(m.moduleNumber).second) << m.name;
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_EQ(m.version.bytes[0], 3) << m.name;
        // The second version byte repeats the static link count, so the two have to be changed
        // together.
        EXPECT_EQ(m.version.bytes[1], m.staticLinkCount) << m.name;
    }
    // Names at the start, in the middle and at the very end (126 of 127 rows) pin the order of the
    // table.
    EXPECT_EQ(shortName(set.modules[0]), "AbstractGenerate");
    EXPECT_EQ(shortName(set.modules[106]), "ActorElementMatrixLinkEx:MatrixLinkEx");
    EXPECT_EQ(shortName(set.modules[126]), "ScaleAll:CoordLocal");
    EXPECT_EQ(set.modules[116].declaration[1], 1u);  // the generated-normal form
    EXPECT_EQ(set.modules[123].coordinateId, 1u);
    EXPECT_EQ(set.modules[126].coordinateId, 2u);
}

TEST(GameControlTable, WindRowCarriesItsNumbers) {
    const ControlModule* wind = findGameModule("Wind");
    ASSERT_NE(wind, nullptr);
    // The lookup returns the row in the table itself, not a copy, and the named constant must
    // point at the same row.
    EXPECT_EQ(wind, &gameControlModuleSet().modules[kModuleWind]);
    EXPECT_EQ(wind->moduleNumber, 0x149u);
    EXPECT_EQ(wind->flags, 0x413u);
    // 16 is the parameter size carried in the signature; the last test changes just this number to
    // have a reference refused.
    EXPECT_EQ(wind->version.version, 16);
    EXPECT_EQ(wind->version.bytes[1], 2);
    EXPECT_EQ(wind->staticLinkCount, 2u);
    EXPECT_EQ(wind->expressionLinkCount, 0u);
    EXPECT_EQ(wind->baseName, nullptr);
    EXPECT_NE(wind->handlers.construct, nullptr);
    EXPECT_NE(wind->handlers.destruct, nullptr);
    EXPECT_NE(wind->handlers.calc, nullptr);
    EXPECT_NE(wind->handlers.debugDraw, nullptr);
}

TEST(GameControlTable, UnwrittenRowsHaveNullSlotsAndAbstractRowsTheSharedConstruct) {
    const ControlModule* thunder = findGameModule("Thunder");
    ASSERT_NE(thunder, nullptr);
    // The handlers are read as a plain array of pointers, so that a newly added slot is checked
    // too. This relies on the struct being nothing but kHandlerCount pointer-sized slots in a row.
    const auto* slots = reinterpret_cast<void* const*>(&thunder->handlers);
    for (std::uint32_t i = 0; i < K::Control::kHandlerCount; ++i) EXPECT_EQ(slots[i], nullptr) << i;
    // These rows have the shared construct but no calc, so a filled construct slot does not mean
    // that the other slots can be called.
    for (const char* name : {"AbstractGenerate", "ManyGenerateUnit", "TestGenerateAnchor", "SampleB"}) {
        const ControlModule* m = findGameModule(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->handlers.construct, &sharedConstruct) << name;
        EXPECT_EQ(m->handlers.calc, nullptr) << name;
    }
    // An unknown name gives null, not a default row.
    EXPECT_EQ(findGameModule("NoSuchControl"), nullptr);
}

TEST(GameControlTable, FamiliesNameTheirMembersWithCodes) {
    struct Case {
        const char* name;
        const char* member;
        std::uint32_t code;
        const char* alternative;
        std::uint32_t alternativeCode;
    };
    // The cases are matched to the families by index, so they must stand in the table's order.
    const Case cases[] = {
        {"ActorElementMatrixFamily", "ActorElementMatrixLinkEx:MatrixLinkEx", 0x26, nullptr, 0},
        {"MatrixOverlapCollision", "MatrixOverlapCollision", 0x285, nullptr, 0},
        {"Position3DBoundFamily", "Position3DBound:CoordRoot", 0x2c3, nullptr, 0},
        {"ColorRGBABlink", "ColorRGBABlink:CoordRoot", 0x1a, "ColorRGBABlink", 0x150},
        {"ColorRGBACameraSpeed", "ColorRGBACameraSpeed:CoordRoot", 0x96, "ColorRGBACameraSpeed", 0x1b7},
        {"ColorRGBATimeScale", "ColorRGBATimeScale:CoordRoot", 0x311, "ColorRGBATimeScale", 0x135},
        {"ScaleAll", "ScaleAll:CoordRoot", 0x2ee, "ScaleAll", 0xa3},
    };
    // Held as a string so that the comparisons below go by the text and not by the addresses of
    // two character arrays.
    const std::string prefix = kControlPrefix;
    for (std::uint32_t i = 0; i < kGameFamilyCount; ++i) {
        const GameFamily& f = gameFamilies()[i];
        const Case& c = cases[i];
        EXPECT_EQ(f.name, prefix + c.name);
        EXPECT_EQ(f.memberName, prefix + c.member);
        EXPECT_EQ(f.memberId, c.code);
        const ControlModule* member = findGameModule(c.member);
        ASSERT_NE(member, nullptr) << c.member;
        // The code is written both in the family and in the member's own row; this ties the two
        // together.
        EXPECT_EQ(member->moduleNumber, c.code) << c.member;
        // The alternative is optional: without one its name is null and its code is 0.
        if (c.alternative) {
            ASSERT_NE(f.alternativeName, nullptr);
            EXPECT_EQ(f.alternativeName, prefix + c.alternative);
        } else {
            EXPECT_EQ(f.alternativeName, nullptr);
        }
        EXPECT_EQ(f.alternativeId, c.alternativeCode);
    }
}

TEST(GameControlTable, InstalledAfterTheEngineTableEveryBaseResolves) {
    K::Manager effects(nullptr);
    effects.CreateDefaultContext();
    K::Context* context = effects.GetDefaultContext();
    // The engine's table has to go in first. The game's rows continue its numbering, and some of
    // them name an engine control as their base.
    context->SetControlModuleTable(K::Control::Controls::GetEngineControlModuleTable());
    // Read before the installation, because afterwards the count includes the game's rows as well.
    const std::uint32_t engineCount = context->GetControlModuleCount();
    ASSERT_EQ(engineCount, 58u);
    installGameControlModules(*context);
    ASSERT_EQ(context->GetControlModuleCount(), engineCount + kGameModuleCount);
    const ControlModuleSet set = gameControlModuleSet();
    for (std::uint32_t i = 0; i < kGameModuleCount; ++i) {
        const ControlModule& m = set.modules[i];
        // With 58 engine rows, the game's first row gets index 58 and its last one 184.
        EXPECT_EQ(m.index, static_cast<std::int32_t>(engineCount + i)) << m.name;
        // The context must find the very rows of the game's table. Installing also writes each
        // row's index and base in place, so the rows are changed by it.
        EXPECT_EQ(context->FindControlModule(m.name), &m) << m.name;
        if (m.baseName) {
            ASSERT_NE(m.base, nullptr) << m.name << " base " << m.baseName;
            EXPECT_STREQ(m.base->name, m.baseName);
        } else {
            EXPECT_EQ(m.base, nullptr) << m.name;
        }
    }
    // The bases form a chain, from GenerateTimeArea to GenerateTime to AbstractGenerate; each row
    // points to its direct base only.
    EXPECT_EQ(findGameModule("GenerateTimeArea")->base, findGameModule("GenerateTime"));
    EXPECT_EQ(findGameModule("GenerateTime")->base, findGameModule("AbstractGenerate"));
    EXPECT_EQ(findGameModule("DistortionModel")->base, findGameModule("ModelUV"));
    // This base carries the engine's prefix, so it can be found only among the engine's rows.
    EXPECT_STREQ(findGameModule("ActorElementMatrixLinkEx:MatrixLinkEx")->base->name,
                 "Varn/Kiva/Engine/Vfx/KaxControl/Controls/MatrixLinkEx:MatrixLinkEx");

    // A family name from effect data resolves to its default member.
    const ControlModule* blink = findGameModule("ColorRGBABlink:CoordRoot");
    K::Control::ControlReference reference;
    // The signature is taken from the member, since a reference is matched by version as well as
    // by name.
    reference.version = blink->version;
    // The fourth family is ColorRGBABlink. Its name is the same text as its alternative's, yet the
    // result must be the CoordRoot member.
    reference.name = gameFamilies()[3].name;
    // Starts at a value that is no row's index, so a call that succeeds without writing the index
    // is noticed.
    std::int32_t index = -2;
    EXPECT_TRUE(context->ResolveControl(reference, &index));
    EXPECT_EQ(index, blink->index);
    // A signature one byte off in its parameter size is refused.
    reference.name = findGameModule("Wind")->name;
    reference.version = findGameModule("Wind")->version;
    EXPECT_TRUE(context->ResolveControl(reference, &index));
    // The name still fits, but 17 is not 16: the signature must match exactly, and no nearest
    // version is taken.
    reference.version.version = 17;
    EXPECT_FALSE(context->ResolveControl(reference, &index));
}

}  // namespace
