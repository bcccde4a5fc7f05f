// The game's start-up data: the default sound configuration text and the spaces the game
// makes inside DefaultSpace while the engine sets up its spaces.
#include <gtest/gtest.h>

#include <string>

#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/GameMain/startup/GameInitialConfiguration.h>
#include <app/common/GameMain/sound/SoundConfigurationText.h>

namespace {

namespace Mem = Varn::Kiva::Engine::Memory;

// Rebuilds the whole text from a table of entries and compares it with the shipped constant, so a
// lost space, tab or line end shows up as a failure as surely as a changed number.
TEST(SoundConfigurationText, IsTheDriversDefaultTextByteForByte) {
    // Each entry padded to 28 columns, except the buses that share another bus's sounds,
    // which end in two tabs.
    struct Line {
        const char* entry;
        // Picks the line ending: true appends two tabs whatever the entry's length, false pads
        // with spaces.
        bool tabs;
    };
    // The order is part of the text. The seven buses with sounds of their own add up to MAX_SOUND:
    // 5 + 59 + 16 + 15 + 40 + 26 + 10 = 171. A negative number matches the place of the bus whose
    // sounds are shared: SE is the second bus and SE2 has -2, MENU is the seventh and MENU2 has
    // -7.
    const Line lines[] = {
        {"OUTPUT_CHANNELS   6", false},     {"MAX_SOUND       171", false},       {"MAX_BUS           7", false},
        {"MAX_REVERB        1", false},     {"MAX_BANK        1000", false},      {"BUS MUSIC         5 2D", false},
        {"BUS SE           59 3D", false},  {"BUS VOICE        16 3D", false},    {"BUS SYSTEM       15 2D", false},
        {"BUS Ambient      40 3D", false},  {"BUS FootStep     26 3D", false},    {"BUS MENU         10 2D", false},
        {"BUS SE2          -2 3D", true},   {"BUS SE3          -2 3D", true},     {"BUS SE4          -2 3D", true},
        {"BUS SE5          -2 3D", true},   {"BUS SE6          -2 3D", true},     {"BUS SE7          -2 3D", true},
        {"BUS VOICE2       -3 3D", true},   {"BUS Ambient2     -5 3D", true},     {"BUS Ambient3     -5 3D", true},
        {"BUS FootStep2    -6 3D", true},   {"BUS MENU2        -7 3D", true},     {"VOLUME_CURVE VIREO", false},
        {"LISTENER_PAN_MODE NORMAL", false}, {"XAUDIO2_PROCESSOR 16", false},     {"MULTISTREAM_PRIORITY 1001", false},
        {"END", false},
    };
    std::string expected;
    for (const Line& line : lines) {
        const std::string entry = line.entry;
        // "END" has 3 characters, so it gets 25 spaces before the line end. An untabbed entry must
        // not be longer than 28 characters: the subtraction is unsigned and would wrap to a huge
        // count, which std::string refuses by throwing.
        expected += "\t\t\t  " + entry + (line.tabs ? std::string("\t\t") : std::string(28 - entry.size(), ' ')) + "\r\n";
    }
    // The text stops after two tabs that follow the last line end, with no line end of its own.
    expected += "\t\t";
    // Built from pointer and length, so the comparison covers the full declared length even if a
    // zero byte lay inside it.
    const std::string actual(vireo::kDefaultSoundConfigurationText, vireo::kDefaultSoundConfigurationTextLength);
    EXPECT_EQ(expected, actual);
    // This string is built up to the first zero byte instead. Equal sizes show that the text has
    // no zero inside and is terminated right where the declared length ends.
    EXPECT_EQ(expected.size(), std::string(vireo::kDefaultSoundConfigurationText).size());
}

class GameSpacesTest : public ::testing::Test {
protected:
    // The three spaces take 13 + 24 + 1 = 38 MiB, which leaves 10 MiB of the region for whatever
    // else DefaultSpace has to hold.
    static constexpr std::size_t kDefaultRegion = 48u << 20;  // room for the 38 MiB of game spaces

    void SetUp() override {
        // Only sets the region; each test calls InitializeSpaces itself, after it has made its
        // configuration or changed the region again.
        Mem::SetDefaultSpaceRegion(kDefaultRegion, nullptr);
        Mem::SetLeakReportEnabled(false);
    }
    void TearDown() override { Mem::SetDefaultSpaceRegion(0, nullptr); }
};

TEST_F(GameSpacesTest, TheConfigurationMakesTheEffectAndTalkSpacesInsideDefaultSpace) {
    char a0[] = "hollinfall";
    char* argv[] = {a0, nullptr};
    // Must exist before InitializeSpaces, because the game's spaces are made during that call.
    vireo::InitialConfiguration configuration(1, argv);
    Mem::InitializeSpaces();

    // The fixed-allocator region: both record pools at their configured sizes.
    ASSERT_NE(nullptr, Mem::GetBlockRecordPool());
    // A pool's capacity is its size in bytes divided by the size of one record, rounded down.
    EXPECT_EQ(vireo::kFixedAllocatorBlockPoolSize / Mem::kBlockRecordSize, Mem::GetBlockRecordPool()->GetCapacity());
    EXPECT_EQ(vireo::kFixedAllocatorListenerPoolSize / Mem::kListenerRecordSize,
              Mem::GetListenerRecordPool()->GetCapacity());

    struct Expected {
        Mem::Space* space;
        const char* name;
        std::size_t size;
    };
    const Expected spaces[] = {
        {vireo::getVfxSpace(), "Vireo.Space.Vfx", 0xD00000},
        {vireo::getVfxResourceSpace(), "Vireo.Space.VfxResource", 0x1800000},
        {vireo::getTalkSpace(), "Vireo.Space.Talk", 0x100000},
    };
    for (const Expected& e : spaces) {
        // An assertion rather than an expectation, since the lines below go through the pointer.
        ASSERT_NE(nullptr, e.space) << e.name;
        EXPECT_STREQ(e.name, e.space->GetName());
        // The configured size is the whole block, header included, so the usable data is somewhat
        // less than, say, 0xD00000 bytes.
        EXPECT_EQ(e.size, e.space->GetHeaderSize() + e.space->GetDataSize()) << e.name;
        EXPECT_EQ(Mem::kComplexLink, e.space->GetKind()) << e.name;
        // DefaultSpace knows the space's own address as a block labelled with the space's name,
        // which shows that the space was allocated there.
        EXPECT_STREQ(e.name, Mem::GetDefaultSpace()->GetBlockLabel(e.space));
        void* block = e.space->Allocate(4096, "Test");
        EXPECT_NE(nullptr, block) << e.name;
        e.space->Free(block);
    }

    EXPECT_EQ(Mem::GetDefaultSpace(), Varn::Kiva::Engine::Fw::SceneObject::MemorySpace(nullptr));

    // The getters are asked again after this call. They must no longer return the old spaces,
    // whose memory lay inside DefaultSpace.
    Mem::FinalizeSpaces();
    // Released before DefaultSpace went: the effect users fall back to the global space.
    EXPECT_EQ(Mem::GetGlobalSpace(), Varn::Kiva::Engine::Fw::SceneObject::MemorySpace(nullptr));
    EXPECT_EQ(Mem::GetGlobalSpace(), vireo::getVfxSpace());
    EXPECT_EQ(Mem::GetGlobalSpace(), vireo::getVfxResourceSpace());
    // The talk space has no fallback: its getter gives null, so callers can't count on a space
    // here as they can with the two effect getters.
    EXPECT_EQ(nullptr, vireo::getTalkSpace());
}

int gEarlyEffectAllocations = 0;
// Stands for an allocation callback set before the game's own. It counts its calls and returns
// null, so an allocation that still came here would also fail the null check in the loop below.
void* CountEarly(std::size_t, std::uint32_t, std::uint32_t, const char*, const char*, std::int32_t) {
    ++gEarlyEffectAllocations;
    return nullptr;
}

TEST_F(GameSpacesTest, TheEffectsMemoryGoesToTheGameSpacesFromTheirSetUp) {
    namespace VfxMemory = Varn::Kiva::Engine::Vfx::Common::Memory;
    gEarlyEffectAllocations = 0;
    // Set before the configuration is made, so that the game's set-up has something to replace.
    VfxMemory::SetCallbacks(&CountEarly, nullptr, nullptr, nullptr);
    vireo::InitialConfiguration configuration(0, nullptr);
    Mem::InitializeSpaces();
    EXPECT_EQ(gEarlyEffectAllocations, 0) << "nothing allocated before the game's callbacks";
    const struct {
        std::uint32_t category;
        Mem::Space* space;
        const char* label;
    } cases[] = {{VfxMemory::kCategoryActor, vireo::getVfxSpace(), "Kiva.Vfx.Framework.Kiva.Fw"},
                 {VfxMemory::kCategoryIntermediateResource, vireo::getVfxResourceSpace(), "Kiva.Vfx.IntermediateResource"},
                 // The game's own types carry the game's labels.
                 {128, vireo::getVfxSpace(), "vireo.Vfx.Default"},
                 {5000, vireo::getVfxSpace(), "vireo.Vfx.Unknown"}};
    for (const auto& c : cases) {
        void* block = VfxMemory::Malloc(64, c.category, 16, "test");
        ASSERT_NE(nullptr, block);
        // Checks the owner as well as the label, because a block could carry the right label and
        // still come from the wrong space.
        EXPECT_EQ(c.space, Mem::OwnerOf(block));
        EXPECT_STREQ(c.label, c.space->GetBlockLabel(block));
        VfxMemory::Free(block);
    }
    EXPECT_EQ(gEarlyEffectAllocations, 0);
    Mem::FinalizeSpaces();
    // The game's callbacks are still in place here, but their spaces are gone, so the block has to
    // come from the global space.
    void* late = VfxMemory::Malloc(64, VfxMemory::kCategoryActor, 16, "test");
    EXPECT_EQ(Mem::GetGlobalSpace(), Mem::OwnerOf(late)) << "after the spaces went";
    VfxMemory::Free(late);
    // The callbacks are global state and TearDown doesn't touch them; without this they would stay
    // set for the tests that follow.
    VfxMemory::ResetCallbacks();
}

TEST_F(GameSpacesTest, TheCombinedSwitchMakesOneEffectSpaceOfBothParts) {
    vireo::InitialConfiguration configuration(0, nullptr);
    // Has to be set between the constructor and InitializeSpaces, which is when the spaces are
    // made.
    configuration.combinedEffectSpace = true;
    Mem::InitializeSpaces();
    Mem::Space* vfx = vireo::getVfxSpace();
    EXPECT_STREQ("Vireo.Space.Vfx", vfx->GetName());
    EXPECT_EQ(vfx, vireo::getVfxResourceSpace());
    // 13 MiB + 24 MiB = 37 MiB in one block, which still fits the 48 MiB region.
    EXPECT_EQ(std::size_t(0xD00000 + 0x1800000), vfx->GetHeaderSize() + vfx->GetDataSize());
    Mem::FinalizeSpaces();
}

TEST_F(GameSpacesTest, WithoutRoomTheSpacesFallBackToTheGlobalSpace) {
    // Replaces the 48 MiB from SetUp before the spaces are made. Neither the 13 MiB nor the 24 MiB
    // space fits into 5 MiB.
    Mem::SetDefaultSpaceRegion(5u << 20, nullptr);
    vireo::InitialConfiguration configuration(0, nullptr);
    Mem::InitializeSpaces();
    EXPECT_EQ(Mem::GetGlobalSpace(), vireo::getVfxSpace());
    EXPECT_EQ(Mem::GetGlobalSpace(), vireo::getVfxResourceSpace());
    EXPECT_NE(nullptr, vireo::getTalkSpace());  // 1 MiB still fits
    Mem::FinalizeSpaces();
}

using GameConfigurationDeathTest = GameSpacesTest;

TEST_F(GameConfigurationDeathTest, ASecondConfigurationStopsTheProgram) {
    vireo::InitialConfiguration first(0, nullptr);
    // The statement runs in a child process, so the stop doesn't end the test run. The first
    // configuration must still be alive at this point, as it is what makes the second one an
    // error.
    EXPECT_DEATH(vireo::InitialConfiguration second(0, nullptr), "a second start-up configuration");
}

}  // namespace
