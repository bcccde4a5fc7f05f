/*
 * Registers small hand-made control module tables in a Kax context and checks what registration
 * writes back into them, together with the name map, the default leaf control and the per-frame
 * work that hang on the same context. The fixture builds a manager with a default context, and its
 * tests pass in an array and then read the links, flags and indices from that array. The map and
 * counter tests need no manager. Limits that end the process are checked with death tests, which
 * run the failing call in a child process.
 */
#include "LogCapture.h"
#include "TestEffects.h"

#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/FrameTimeAccumulator.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace Map = Varn::Kiva::Engine::Vfx::Common::Map;

class ControlModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<Kax::Manager>(&settings);
        manager->CreateDefaultContext();
        context = manager->GetDefaultContext();
    }
    // Declared before the manager, which receives its address, so it is destroyed after the
    // manager.
    Kax::ManagerSettings settings;
    std::unique_ptr<Kax::Manager> manager;
    // Borrowed from the manager, so the fixture does not delete it.
    Kax::Context* context = nullptr;
};

// Gives the base as a name, with null for a module without one. Turning that name into the base
// pointer is left to registration.
Control::ControlModule Named(const char* name, std::uint32_t flags = 0, const char* base = nullptr) {
    Control::ControlModule module;
    module.name = name;
    module.flags = flags;
    module.baseName = base;
    return module;
}

TEST(ControlModuleMapTest, BothHashModesAndTheEmptyName) {
    Control::ControlModuleMap fnv(1, 4);
    // The third argument picks the summing hash. Left out, as for the map above, the FNV hash is
    // used.
    Control::ControlModuleMap sum(1, 4, 1);
    // FNV-1 with offset basis 0: "a" is 0 * prime ^ 'a'; "ab" is ('a' * prime) ^ 'b'.
    EXPECT_EQ(fnv.Hash("a"), 0x61u);
    // Worked through, 0x61 * 16777619 is 0x610098B3, and the XOR with 0x62 gives 0x610098D1.
    EXPECT_EQ(fnv.Hash("ab"), (0x61u * 16777619u) ^ 0x62u);
    EXPECT_EQ(Control::HashControlName("ab"), fnv.Hash("ab"));
    EXPECT_EQ(sum.Hash("a"), 0x61u);
    // 97 * 71 + 98 is 6985, and 6985 % 1021 is 859.
    EXPECT_EQ(sum.Hash("ab"), (0x61u * 71u + 0x62u) % 1021u);
    // Bytes of 0xFF show that characters are taken as unsigned: read as signed they would add -1
    // instead of 255. The running value passes 32 bits at the fifth character, so 40 of them also
    // test the wrap.
    const std::string longName(40, '\xff');
    std::uint32_t h = 0;
    for (unsigned char c : longName) h = h * 71u + c;
    EXPECT_EQ(sum.Hash(longName.c_str()), h % 1021u);  // unsigned arithmetic, wraps before the modulo
    EXPECT_EQ(fnv.Hash(""), 0u);
    EXPECT_EQ(sum.Hash(""), 0u);
    EXPECT_EQ(fnv.Hash(nullptr), 0u);
    EXPECT_EQ(sum.GetHashMode(), 1u);
    // The default mode reports the FNV prime as its mode value, not 0.
    EXPECT_EQ(fnv.GetHashMode(), 16777619u);
    EXPECT_EQ(fnv.GetCategory(), 1u);
}

TEST(ControlModuleMapTest, AddAnswersAddedFullOrKeyPresentAndFindTellsNamesApart) {
    // Mode 1 folds into 1,021 keys: find two different names with one key.
    Control::ControlModuleMap map(1, 2, 1);
    std::unordered_map<std::uint32_t, std::string> seen;
    std::string first, second;
    // Ends by itself: with 1,021 possible keys, two of the first 1,022 names must share one.
    for (int i = 0; first.empty(); ++i) {
        const std::string name = "m" + std::to_string(i);
        // When the key is taken, emplace leaves the stored name alone and returns an iterator to
        // it, so it->second is the earlier of the two colliding names.
        auto [it, fresh] = seen.emplace(map.Hash(name.c_str()), name);
        if (!fresh) first = it->second, second = name;
    }
    Control::ControlModule a = Named(first.c_str()), b = Named(second.c_str()), c = Named("other-name");
    // With the key of the first name, c would be answered with "key present" and the map would not
    // fill up below.
    ASSERT_NE(map.Hash("other-name"), map.Hash(first.c_str()));
    EXPECT_EQ(map.Add(a.name, &a), Map::kAdded);
    EXPECT_EQ(map.Add(b.name, &b), Map::kKeyPresent);
    EXPECT_EQ(map.FindModule(a.name), &a);
    EXPECT_EQ(map.FindModule(b.name), nullptr);  // only its hash matches
    EXPECT_NE(map.Find(b.name), nullptr);        // the entry of the key
    // The refused b took no place, so c gets the second of the two and the map is now full.
    EXPECT_EQ(map.Add(c.name, &c), Map::kAdded);
    Control::ControlModule d = Named("third");
    EXPECT_EQ(map.Add(d.name, &d), Map::kFull);
    EXPECT_EQ(map.FindModule("third"), nullptr);
    EXPECT_EQ(map.FindModule(nullptr), nullptr);
}

// Bases stand after the modules that name them, so a base cannot be looked up while its derived
// module is being added. The whole table has to be in the map before the links are made.
TEST_F(ControlModuleTest, RegistrationGivesIndicesBasesAndFlagsOfTheWholeBaseChain) {
    // The derived module comes first, its base's base last.
    Control::ControlModule modules[] = {Named("derived", 0x1, "middle"), Named("middle", 0x2000, "root"),
                                        Named("root", 0x2000000), Named("alone", 0x10)};
    context->SetControlModuleTable({modules, 4, nullptr, 0});
    EXPECT_EQ(modules[0].base, &modules[1]);
    EXPECT_EQ(modules[1].base, &modules[2]);
    // 0x1 | 0x2000 | 0x2000000: flags come from the base's base too, not just from the direct
    // base. They flow one way, so the root below keeps its own value.
    EXPECT_EQ(modules[0].flags, 0x2002001u);
    EXPECT_EQ(modules[1].flags, 0x2002000u);
    EXPECT_EQ(modules[2].flags, 0x2000000u);
    EXPECT_EQ(modules[3].flags, 0x10u);
    // The index is the position in the registered table, counted from 0.
    EXPECT_EQ(modules[3].index, 3);
    EXPECT_EQ(context->FindControlModule("root"), &modules[2]);
}

// Has its own manager and context, so the death test can run it as one statement without the
// fixture.
void RegisterOneNameTwice() {
    Kax::ManagerSettings settings;
    Kax::Manager manager(&settings);
    manager.CreateDefaultContext();
    Control::ControlModule modules[2] = {Named("twice"), Named("twice")};
    manager.GetDefaultContext()->SetControlModuleTable({modules, 2, nullptr, 0});
}

TEST(ControlModuleDeathTest, ANameHashingLikeAnEarlierOneStopsRegistration) {
    // A table that names one module twice (code, not data): the map answers "key present".
    EXPECT_DEATH(RegisterOneNameTwice(), "control module could not be added");
}

// The three root names are given in the order life, matrix, colour, which is also the order of the
// entries in the table.
TEST_F(ControlModuleTest, DefaultLeafControlHoldsTheThreeRootEntriesInOneAlignedBlock) {
    Control::ControlModule modules[] = {Named(Kax::Context::kRootControlNames[0]),
                                        Named(Kax::Context::kRootControlNames[1]),
                                        Named(Kax::Context::kRootControlNames[2])};
    context->SetControlModuleTable({modules, 3, nullptr, 0});
    const Control::DefaultLeafControl* leaf = context->GetDefaultLeafControl();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetLifeModule(), &modules[0]);
    EXPECT_EQ(leaf->GetMatrixModule(), &modules[1]);
    EXPECT_EQ(leaf->GetColorModule(), &modules[2]);
    const Control::LeafControlTable* table = leaf->GetTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table) % 16, 0u);
    ASSERT_EQ(table->count, 3u);
    const Control::LeafControlEntry* entries = table->Entries();
    // The ids do not follow the entry order (-3, -1, -2), so an entry has to be looked up by id
    // and not by a position worked out from it.
    EXPECT_EQ(entries[0].controlId, -3);
    EXPECT_EQ(entries[1].controlId, -1);
    EXPECT_EQ(entries[2].controlId, -2);
    EXPECT_EQ(entries[0].module, &modules[0]);
    EXPECT_EQ(entries[1].module, &modules[1]);
    EXPECT_EQ(entries[2].module, &modules[2]);
    const char* begin = reinterpret_cast<const char*>(table);
    for (int i = 0; i < 3; ++i) {
        const char* parameter = static_cast<const char*>(entries[i].parameter);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(parameter) % 16, 0u) << i;
        // entries + 3 is the first byte behind the entry array. A parameter starting below it
        // would overlap the entries.
        EXPECT_GE(parameter, reinterpret_cast<const char*>(entries + 3));  // inside the block, after the entries
        EXPECT_LT(parameter - begin, 256);
    }
    const auto* life = static_cast<const Control::LeafLifeParameter*>(entries[0].parameter);
    EXPECT_EQ(life->start, 0);
    EXPECT_EQ(life->end, 0);
    EXPECT_EQ(life->enabled, 1);
    const auto* matrix = static_cast<const Control::MatrixLeafParameter*>(entries[1].parameter);
    for (int i = 0; i < 3; ++i) {
        // Zero translation and rotation with scale 1 leave a matrix unchanged, and the colour of
        // four ones below does the same for a multiplied colour.
        EXPECT_EQ(matrix->translation[i], 0.0f);
        EXPECT_EQ(matrix->rotation[i], 0.0f);
        EXPECT_EQ(matrix->scale[i], 1.0f);
    }
    const auto* colour = static_cast<const Control::ColorLeafParameter*>(entries[2].parameter);
    for (float v : colour->rgba) EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(table->Find(-1), &entries[1]);
    EXPECT_EQ(table->Find(7), nullptr);
}

// The table is built with its three entries even when the names are not registered. Code that
// walks it must test the module pointer, as the count says nothing about it.
TEST_F(ControlModuleTest, DefaultLeafControlWithoutTheRootModulesHoldsNullModules) {
    Control::ControlModule modules[] = {Named("something")};
    context->SetControlModuleTable({modules, 1, nullptr, 0});
    const Control::LeafControlTable* table = context->GetDefaultLeafControl()->GetTable();
    ASSERT_EQ(table->count, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(table->Entries()[i].module, nullptr);
}

TEST_F(ControlModuleTest, TheFrameHookAddsEveryNonZeroCalcStepUnlessPaused) {
    Kax::Unit::FrameTimeAccumulator hook;
    context->SetFrameHook(&hook);
    context->UpdateCalc(5000);
    context->UpdateCalc(0);
    context->UpdateCalc(2500);
    // 5000 + 0 + 2500. The paused step of 5000 below must leave this sum as it is.
    EXPECT_EQ(hook.total, 7500);
    hook.pause = 1;
    context->UpdateCalc(5000);
    EXPECT_EQ(hook.total, 7500);
    // The hook is a local object and dies before the fixture's context, so it is detached first.
    context->SetFrameHook(nullptr);
}

TEST_F(ControlModuleTest, TheContextsGenesisBuffersAreClearedEveryGraphFrame) {
    Varn::Kiva::Engine::Vfx::Kax::Graph::GenesisManager* genesis = context->GetGenesisManager();
    ASSERT_NE(genesis, nullptr);
    EXPECT_EQ(genesis->GetBuffer(0)->GetCapacity(), 4096);
    EXPECT_EQ(genesis->GetBuffer(1)->GetCapacity(), 1024);
    Varn::Kiva::Engine::Vfx::Kax::Graph::GenesisTag tag;
    // Puts one entry into buffer 0, which the two graph updates below then keep or clear.
    genesis->CallBuffer(0, &tag, 1, nullptr, nullptr);
    context->UpdateGraph(0);
    EXPECT_EQ(genesis->GetBuffer(0)->GetCount(), 1);  // no step, no frame
    context->UpdateGraph(5000);
    EXPECT_EQ(genesis->GetBuffer(0)->GetCount(), 0);
    EXPECT_NE(context->GetDrawLayerManager(), nullptr);
}

TEST(UnitCountDeathTest, EachCounterStopsAboveItsLimitAndBelowZero) {
    // The messages are regular expressions, hence the escaped full stops. The lambdas capture
    // nothing and so convert to plain function pointers.
    const struct {
        const char* message;
        void (*run)(Kax::BaseUpdatableEffect*);
    } cases[] = {
        {"unit count limit under\\.", [](Kax::BaseUpdatableEffect* e) { e->RemoveUnitCount(); }},
        {"unit count limit over\\.",
         [](Kax::BaseUpdatableEffect* e) {
             // The last of the 65,536 calls is the one that must stop, since 65,535 is still
             // allowed.
             for (int i = 0; i < 65536; ++i) e->AddUnitCount();
         }},
        {"control count limit over\\.",
         [](Kax::BaseUpdatableEffect* e) {
             e->AddControlCount(65535);
             e->AddControlCount(1);
         }},
        {"control count limit under\\.",
         [](Kax::BaseUpdatableEffect* e) {
             // Taking 3 from 2 must stop and not wrap round to a large count.
             e->AddControlCount(2);
             e->RemoveControlCount(3);
         }},
    };
    for (const auto& c : cases) {
        // The cases share one EXPECT_DEATH, so the trace tells which of them failed.
        SCOPED_TRACE(c.message);
        EXPECT_DEATH(
            {
                Kax::BaseUpdatableEffect effect(nullptr);
                c.run(&effect);
            },
            c.message);
    }
}

// Goes up to exactly 65,535 and back to 0, the two ends that the death test above steps over.
TEST(UnitCountTest, CountsRiseAndFallWithinTheirLimits) {
    Kax::BaseUpdatableEffect effect(nullptr);
    for (int i = 0; i < 65535; ++i) effect.AddUnitCount();
    EXPECT_EQ(effect.GetUnitCount(), 65535);
    effect.AddControlCount(65535);
    effect.RemoveControlCount(65535);
    EXPECT_EQ(effect.GetControlCount(), 0);
    for (int i = 0; i < 65535; ++i) effect.RemoveUnitCount();
    EXPECT_EQ(effect.GetUnitCount(), 0);
}

}  // namespace
