#include <app/common/ds/Datasheet.h>
#include <app/common/sound/DefaultPrismaEmotionStrategy.h>
#include <app/common/sound/DefaultPrismaRandomStrategy.h>
#include <app/common/sound/PrismaGameState.h>
#include <app/common/sound/PrismaResourceDictionary.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <plat/os/Process.h>

#include <Kiva/Engine/Common/ThreadRandom.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SoundTestHeaps.h"

using namespace vireo::sound;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

// Chooses what the test says.
class FixedRandom : public IPrismaRandomStrategy {
public:
    FixedRandom(std::int16_t pick, std::int16_t voice) : pick_(pick), voice_(voice) {}
    std::int16_t pick(const FixedName&) override { return pick_; }
    std::int16_t pickVoice(const FixedName&, const FixedName&, bool leader, std::int32_t emotion) override {
        lastLeader = leader;
        lastEmotion = emotion;
        return voice_;
    }
    bool lastLeader = false;
    std::int32_t lastEmotion = -1;

private:
    std::int16_t pick_, voice_;
};

class FixedEmotion : public IPrismaEmotionStrategy {
public:
    explicit FixedEmotion(std::int32_t emotion) : emotion_(emotion) {}
    std::int32_t getEmotion(const FixedName&) override { return emotion_; }

private:
    std::int32_t emotion_;
};

FixedName gLeader{};
bool leaderName(FixedName* out) {
    *out = gLeader;
    return !gLeader.isEmpty();
}

class Prisma : public SoundHeapsTest {
protected:
    void TearDown() override {
        PrismaResourceDictionary::setInstance(nullptr);
        PrismaResourceTranslator::setInstance(nullptr);
        setPrismaGameState({});
        gLeader = FixedName{};
        SoundHeapsTest::TearDown();
    }
    // A translator with fixed choices; the test keeps a view of the random strategy.
    PrismaResourceTranslator* fixed(std::int16_t pick, std::int16_t voice, std::int32_t emotion) {
        random = new FixedRandom(pick, voice);
        auto* t = new PrismaResourceTranslator(random, new FixedEmotion(emotion));
        PrismaResourceTranslator::setInstance(t);
        return t;
    }
    FixedRandom* random = nullptr;
};

}  // namespace

TEST_F(Prisma, NamesTakeTheirInsertAfterTheFirstUnderscore) {
    struct Case {
        const char* name;
        std::int16_t pick, voice;
        std::int32_t emotion;
        const char* leader;
        const char* want;
        const char* report;  // "" for none
    };
    const Case cases[] = {
        // A tail starting with a digit takes the insert directly before it.
        {"R_3abc", 2, 0, 0, "", "R_23abc", ""},
        {"R_abc", 5, 0, 0, "", "R_5_abc", ""},
        {"Rabc", 1, 0, 0, "", "Rabc", "[Rabc]"},
        // A mode name ending at its first '_' closes the insert with one.
        {"Mvoice_", 0, 1, 0, "", "Mvoice_A01_", ""},
        {"Mvoice_x", 0, 4, 11, "", "Mvoice_Ab4_x", ""},
        // The leader's code: 'U', and emotions 1 to 6 become '0'.
        {"Mhy_", 0, 2, 3, "Halcyra", "Mhy_U02_", ""},
        {"Mhy_", 0, 2, 7, "Halcyra", "Mhy_U72_", ""},
        {"Mhy_", 0, 2, 3, "halcy_alb", "Mhy_U02_", ""},
        {"Mdr_", 0, 0, 3, "Halcyra", "Mdr_A30_", ""},
        {"Mdr_", 0, 0, 0, "Idrel", "Mdr_U00_", ""},
        // No '_': the code is the whole name, and the name stays as it is.
        {"Mnocode", 0, 0, 0, "", "Mnocode", "[Mnocode]"},
        // 13 characters and an insert of 3 reach 16: too long.
        {"Mabcdefghij_k", 0, 0, 0, "", "Mabcdefghij_k", "[Mabcdefghij_k]"},
        // 12 and 3 pass the length check, but the separate '_' would make 16: refused too.
        {"Mabcdefgh_kl", 0, 0, 0, "", "Mabcdefgh_kl", "[Mabcdefgh_kl]"},
        {"Mbv_abc", 1, 1, 1, "", "Mbv_abc", ""},
        {"se_hit", 1, 1, 1, "", "se_hit", ""},
        // An emotion past the 36 characters gives '0', reported.
        {"Mgl_", 0, 1, 40, "", "Mgl_A01_", "emotion 40"},
    };
    setPrismaGameState({&leaderName, nullptr, nullptr, nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLeader = N(c.leader);
        PrismaResourceTranslator* t = fixed(c.pick, c.voice, c.emotion);
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(std::string(t->translate(N(c.name)).c_str()), c.want);
        if (*c.report)
            EXPECT_NE(capture.Text().find(c.report), std::string::npos) << capture.Text();
        else
            EXPECT_EQ(capture.Text(), "");
    }
}

TEST_F(Prisma, TheLeaderTableIsFoundByTheLeadersName) {
    PrismaResourceTranslator* t = fixed(0, 0, 0);
    EXPECT_FALSE(t->isPartyLeaderCode(N("hy")));  // no source: no leader
    setPrismaGameState({&leaderName, nullptr, nullptr, nullptr});
    gLeader = N("Tavik");
    EXPECT_TRUE(t->isPartyLeaderCode(N("tk")));
    EXPECT_FALSE(t->isPartyLeaderCode(N("dr")));
    gLeader = N("Nobody");
    EXPECT_FALSE(t->isPartyLeaderCode(N("tk")));
}

TEST_F(Prisma, ModeTranslationsReachTheDictionaryAndComeBackWithTheirSuffix) {
    PrismaResourceTranslator* t = fixed(0, 1, 0);
    auto* d = new PrismaResourceDictionary(t);
    PrismaResourceDictionary::setInstance(d);
    EXPECT_EQ(std::string(t->translate(N("Mvoice_")).c_str()), "Mvoice_A01_");
    EXPECT_EQ(std::string(d->lookup(N("Mvoice_xyz")).c_str()), "Mvoice_A01_xyz");
    EXPECT_TRUE(d->lookup(N("Mother_xyz")).isEmpty());
    EXPECT_TRUE(d->lookup(N("Mnounderscore")).isEmpty());
    EXPECT_EQ(d->lookup(N("Mbv_xyz")), N("Mbv_xyz"));
    // Random names are not mode voices: nothing is recorded.
    t->translate(N("R_1a"));
    EXPECT_EQ(d->count(), 1);
    // A suffix that would take the result past 15 characters gives the empty name.
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_TRUE(d->lookup(N("Mvoice_abcdefgh")).isEmpty());
    EXPECT_NE(capture.Text().find("[Mvoice_A01_]"), std::string::npos) << capture.Text();
    // A second dictionary cannot listen while the first does.
    PrismaResourceDictionary::setInstance(nullptr);
    EXPECT_EQ(std::string(t->translate(N("Mvoice_")).c_str()), "Mvoice_A01_");
}

TEST_F(Prisma, TheDictionaryKeepsSixteenKeysAndUpdatesThemEvenWhenFull) {
    PrismaResourceTranslator* t = fixed(0, 0, 0);
    auto* d = new PrismaResourceDictionary(t);
    PrismaResourceDictionary::setInstance(d);
    for (int i = 0; i < 16; ++i) d->record(N(("Mk" + std::to_string(i) + "_").c_str()), N("x"));
    EXPECT_EQ(d->count(), 16);
    d->record(N("Mk3_"), N("Mk3_U00_"));
    EXPECT_EQ(std::string(d->lookup(N("Mk3_a")).c_str()), "Mk3_U00_a");
    plat::os::testing::DebugOutputCapture capture;
    d->record(N("Mk16_"), N("Mk16_A00_"));
    d->record(N("Mk17_"), N("Mk17_A00_"));
    EXPECT_EQ(d->count(), 16);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("[Mk16_]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Mk17_]"), std::string::npos) << "reported once";
    // A key that could not be kept: the name as asked for.
    EXPECT_EQ(d->lookup(N("Mk16_z")), N("Mk16_z"));
}

TEST_F(Prisma, DefaultEmotionsFollowTheGameState) {
    static std::int32_t scene, mode, selection;
    setPrismaGameState({nullptr, [] { return scene; }, [] { return mode; }, [] { return selection; }});
    DefaultPrismaEmotionStrategy* s = new DefaultPrismaEmotionStrategy;
    struct Case {
        const char* code;
        std::int32_t scene, mode, selection, want;
    };
    const Case cases[] = {
        {"gl", 7800, 0, 0, 1}, {"gl", 7801, 0, 0, 1}, {"gl", 7802, 0, 0, 0}, {"gl", -1, 2, 9900, 0},
        {"hy", 7800, 2, 0, 7}, {"hy", 0, 0, 9900, 7}, {"hy", 0, 0, 9901, 7}, {"hy", 0, 1, 9902, 0},
        {"tk", 7800, 2, 9900, 0},
    };
    for (const Case& c : cases) {
        scene = c.scene, mode = c.mode, selection = c.selection;
        EXPECT_EQ(s->getEmotion(N(c.code)), c.want) << c.code << " " << c.scene << " " << c.mode << " " << c.selection;
    }
    delete s;
    // Nothing installed: every source answers none.
    setPrismaGameState({});
    DefaultPrismaEmotionStrategy other;
    EXPECT_EQ(other.getEmotion(N("hy")), 0);
    EXPECT_EQ(other.getEmotion(N("gl")), 0);
}

TEST_F(Prisma, VoiceCountsComeFromTheFourBitCountsOfTheCodesRecord) {
    EXPECT_EQ(DefaultPrismaRandomStrategy::voiceCount(N("hy"), true, 0), 0);  // no sheet manager
    vireo::ds::DatasheetManager::createInstance();
    EXPECT_EQ(DefaultPrismaRandomStrategy::voiceCount(N("hy"), true, 0), 0);  // no sheet
    vireo::pack::KvqSheet sheet;
    std::string error;
    // Leader emotions 0-9 are counts 0-9, the others' 10-19: 8-15 in the second word.
    ASSERT_TRUE(vireo::pack::parseKvqText("sheet r_evoice\nversion 1\nfield uWord0\nfield uWord1\nfield uWord2\n"
                                          "row hy 33 1792 9\nrow gl 0 0 0\n",
                                          &sheet, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
    auto* owned = new std::uint8_t[bytes.size()];
    std::memcpy(owned, bytes.data(), bytes.size());
    ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(N("r_evoice"), {}, owned, std::uint32_t(bytes.size()),
                                                                   {1, 12, nullptr, nullptr, 0}, false));
    struct Case {
        const char* code;
        bool leader;
        std::int32_t emotion, want;
    };
    const Case cases[] = {
        {"hy", true, 0, 1},  {"hy", true, 1, 2},   {"hy", true, 2, 0},   {"hy", false, 0, 7},
        {"hy", false, 6, 9}, {"hy", true, 10, 0},  {"hy", true, -1, 0},  {"gl", true, 0, 0},
        {"xx", true, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultPrismaRandomStrategy::voiceCount(N(c.code), c.leader, c.emotion), c.want)
            << c.code << " " << c.leader << " " << c.emotion;
    vireo::ds::DatasheetManager::destroyInstance();
}

TEST_F(Prisma, TheDefaultRandomPickCoversZeroToTheNamesDigit) {
    Varn::Kiva::Engine::Common::SeedThreadRandom();
    DefaultPrismaRandomStrategy* s = new DefaultPrismaRandomStrategy;
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(s->pick(N("R_3abc")));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(s->pick(N("Rnone")), 0);
    EXPECT_EQ(s->pick(N("R_x")), 0);
    EXPECT_NE(capture.Text().find("[Rnone]"), std::string::npos);
    EXPECT_NE(capture.Text().find("[R_x]"), std::string::npos);
    delete s;
    // The translator made on first use takes both default strategies from the sound pools.
    PrismaResourceTranslator* t = PrismaResourceTranslator::getInstance();
    EXPECT_EQ(t, PrismaResourceTranslator::getInstance());
    const std::string picked = t->translate(N("R_1s")).c_str();
    EXPECT_TRUE(picked == "R_01s" || picked == "R_11s") << picked;
}
