/*
 * Checks how sound names are classified, translated and turned into file ids, using a four-row
 * dictionary held in memory. The fixture registers the sheet with FileIdProbe, builds the
 * dictionary from it and installs a translator whose picks are fixed at 0, so every translated
 * name is known beforehand. The dictionary holds what the last build read, so a test that edits
 * the rows has to build again. The music name and child block tests need none of this and run
 * without the fixture.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/SoundUtil.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>

#include <string>

#include "SoundTestHeaps.h"

using namespace vireo::sound;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

// The sound file dictionary as the probe reads it: rows in sort-key order.
class DictionarySheet : public IFileIdServices {
public:
    struct Row {
        const char* name;
        std::uint32_t value;
    };
    // The values matter for the flag test: 0x80000005 has bit 31 set, while 12345 and the two
    // small values have it clear.
    std::vector<Row> rows = {{"R_01abc", 0x00000011}, {"R_1abc", 0x00000010}, {"se_flag", 0x80000005},
                             {"se_hit", 12345}};
    std::int32_t sheetRowCount(const char* sheet) override {
        // Any other sheet name answers -1, which keeps a missing sheet apart from an empty one,
        // whose count would be 0.
        return std::string(sheet) == "r_soundfdic" ? std::int32_t(rows.size()) : -1;
    }
    bool sheetRow(const char* sheet, std::int32_t row, FileIdSheetRow* out) override {
        if (std::string(sheet) != "r_soundfdic" || row < 0 || std::size_t(row) >= rows.size()) return false;
        *out = {N(rows[std::size_t(row)].name), rows[std::size_t(row)].value, nullptr};
        return true;
    }
};

class PickZero : public IPrismaRandomStrategy {
public:
    // A constant pick makes translation repeatable: "R_1abc" comes out as "R_01abc" in every run.
    std::int16_t pick(const FixedName&) override { return 0; }
    std::int16_t pickVoice(const FixedName&, const FixedName&, bool, std::int32_t) override { return 0; }
};
class NoEmotion : public IPrismaEmotionStrategy {
public:
    std::int32_t getEmotion(const FixedName&) override { return 0; }
};

class SoundUtil : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        FileIdProbe::initSoundLookupLock();
        // The probe has to know the sheet before the build below, which reads its rows through
        // these services.
        FileIdProbe::setServices(&sheet);
        FileIdProbe::buildSoundDictionary();
        PrismaResourceTranslator::setInstance(new PrismaResourceTranslator(new PickZero, new NoEmotion));
    }
    void TearDown() override {
        PrismaResourceTranslator::setInstance(nullptr);
        FileIdProbe::clearTables();
        // The probe was given the address of a fixture member, so it is taken back before the
        // fixture is destroyed.
        FileIdProbe::setServices(nullptr);
        SoundHeapsTest::TearDown();
    }
    DictionarySheet sheet;
};

// Records what it was asked for and answers a fixed child.
class RecordingHandle : public Varn::Kiva::Engine::Memory::Alternative::IHandle {
public:
    void* GetAddress() override { return nullptr; }
    std::uint32_t GetSize() override { return 4096; }
    std::uint32_t GetAlignment() override { return 16; }
    const char* GetLabel() override { return "Vireo.Sound.Pack"; }
    Varn::Kiva::Engine::Memory::Alternative::IBlock* GetBlock() override { return nullptr; }
    Varn::Kiva::Engine::Memory::Alternative::ISpace* GetSpace() override { return nullptr; }
    void* Lock() override { return nullptr; }
    void Unlock() override {}
    IHandle* CreateSubHandle(std::uint32_t o, std::uint32_t s, std::uint32_t a, const char* l) override {
        offset = o, size = s, alignment = a, label = l;
        // Answering with itself lets the test see that createChildBlock() returns just what the
        // handle gave it.
        return this;
    }
    void ReleaseSubHandle(IHandle*) override {}
    Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* AddListener(
        Varn::Kiva::Engine::Memory::Alternative::IHandleListener*, std::uint32_t) override {
        return nullptr;
    }
    void RemoveListener(Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement*) override {}
    std::uint32_t offset = 0, size = 0, alignment = 0;
    std::string label;
};

}  // namespace

TEST(SoundNames, MusicNamesEndInTheirFirstFanfaOrStartWithMusic) {
    struct Case {
        const char* name;
        bool music;
    };
    // "x_fanfa_fanfa" fails because its first "_fanfa" is not at the end, although a later one is.
    // The prefix needs its underscore, so "music" and "musicx_a" fail, while "music_" passes with
    // nothing after it.
    const Case cases[] = {{"music_field", true}, {"bgm_fanfa", true},     {"a_fanfa_b", false}, {"music", false},
                          {"x_fanfa_fanfa", false}, {"musicx_a", false}, {"_fanfa", true},      {"", false},
                          {"music_", true}};
    for (const Case& c : cases) EXPECT_EQ(isMusicName(N(c.name)), c.music) << c.name;
}

TEST_F(SoundUtil, TheDictionaryFlagIsBit31AndAMissingNameIsReported) {
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_TRUE(isDictionaryFlagSet(N("se_flag")));
    EXPECT_FALSE(isDictionaryFlagSet(N("se_hit")));
    EXPECT_FALSE(isDictionaryFlagSet(N("R_1abc")));  // a Prisma name: never looked up
    EXPECT_FALSE(isDictionaryFlagSet(N("")));
    // Captured text adds up, so this check stands before the missing name is looked up. It shows
    // that a found name, a Prisma name and an empty name report nothing.
    EXPECT_EQ(capture.Text(), "");
    EXPECT_FALSE(isDictionaryFlagSet(N("se_none")));
    EXPECT_NE(capture.Text().find("[se_none]"), std::string::npos) << capture.Text();
}

TEST_F(SoundUtil, SoundIdsProbeTheNameAsGivenAndStreamIdsTranslateItFirst) {
    // "R_1abc" translates to "R_01abc" (pick 0): each is its own dictionary row.
    EXPECT_EQ(getSoundFileId(N("R_1abc")), FileIdProbe::makeFileId(9, N("R_1abc"), 112, nullptr));
    // Both sides use the same 9 and 112, so the name alone decides the match, here the translated
    // one.
    EXPECT_EQ(getStreamFileId(N("R_1abc")), FileIdProbe::makeFileId(9, N("R_01abc"), 112, nullptr));
    EXPECT_NE(getSoundFileId(N("R_1abc")), getStreamFileId(N("R_1abc")));
    // A name that is not a Prisma name passes through translation unchanged, so both ids agree.
    EXPECT_EQ(getStreamFileId(N("se_hit")), getSoundFileId(N("se_hit")));
    EXPECT_NE(getSoundFileId(N("se_hit")), kNoFileId);
    EXPECT_TRUE(isInSoundDictionary(N("R_1abc")));
    // The row "R_1abc" itself stays. The lookup below still fails, which shows that
    // isInSoundDictionary() goes by the translated name.
    sheet.rows.erase(sheet.rows.begin());  // no "R_01abc" any more
    FileIdProbe::buildSoundDictionary();
    EXPECT_FALSE(isInSoundDictionary(N("R_1abc")));
    EXPECT_TRUE(isInSoundDictionary(N("se_hit")));
}

TEST(SoundBlocks, AChildBlockIsAskedForWithAlignment128AndTheBlocksOwnTag) {
    RecordingHandle block;
    EXPECT_EQ(createChildBlock(&block, 256, 100), &block);
    EXPECT_EQ(block.offset, 256u);
    EXPECT_EQ(block.size, 100u);
    EXPECT_EQ(block.alignment, 128u);
    EXPECT_EQ(block.label, "Vireo.Sound.Pack");
    // A null block yields null and is not asked for a child.
    EXPECT_EQ(createChildBlock(nullptr, 0, 1), nullptr);
}
