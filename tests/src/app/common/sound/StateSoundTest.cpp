/*
 * Follows a state code through StateSound to the sound service: the code selects a sheet column,
 * the row gives a command line, tokenize() splits it and dispatch() runs it. The service, storage,
 * bind and listener are doubles that record their calls, so most tests compare text such as "play
 * general/se_a 0.0 0". The fixture registers a small sheet and the game state callbacks before it
 * creates the sound. The callbacks read the statics in Game, which SetUp() resets for each test. A
 * second fixture adds a sound dictionary and a scene flag for the long voice and pick letter
 * tests.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/StateSound.h>
#include <app/common/sound/driver/SoundService.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>

#include <Kiva/Engine/Common/ThreadRandom.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SoundTestHeaps.h"

using namespace vireo::sound;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
std::string S(const FixedName& name) { return name.c_str(); }

// A sound that plays until stopped and remembers its fades; its bank id is its play number.
class VoiceProxy final : public driver::NullSoundControllerProxy {
public:
    VoiceProxy(std::vector<std::string>* log, std::uint32_t bank, std::string name)
        : log_(log), bank_(bank), name_(std::move(name)) {}
    void stop(float fade) override {
        // std::to_string() writes six decimals and the first three characters keep one of them, so
        // 0.5 is logged as "0.5" from "0.500000". This holds for fades from 0 up to, but not
        // including, 10.
        log_->push_back("stop " + name_ + " " + std::to_string(fade).substr(0, 3));
        // From here on the proxy reports neither playing nor valid, but it still gives its bank
        // id.
        playing_ = false;
    }
    bool isPlaying() override { return playing_; }
    bool isValid() override { return playing_; }
    void getBankId(std::uint32_t* out) override { *out = bank_; }

private:
    // Shared with the service double, so plays and stops stand in one list in the order they
    // happened. The service therefore has to outlive its proxies.
    std::vector<std::string>* log_;
    std::uint32_t bank_;
    std::string name_;
    bool playing_ = true;
};

class ServiceDouble final : public driver::ISoundService {
public:
    void update() override {}
    bool isLoaded(const FixedName&, const FixedName&) override { return true; }
    void play2d(SoundHandle*, const FixedName&, const FixedName&, float, std::uint8_t) override {}
    void play2dFrom(SoundHandle*, const FixedName&, const FixedName&, float, float, std::uint8_t) override {}
    void play3d(SoundHandle*, const FixedName&, const FixedName&, const float[4], float, std::uint8_t, float,
                float) override {}
    // Of the play calls, this one alone leaves a trace. A line sent through play2d or play3d would
    // leave the log empty and fail the comparison.
    void play3dBound(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint32_t, std::uint32_t,
                     const float position[4], float fadeIn, std::uint8_t createFlag) override {
        log.push_back("play " + S(group) + "/" + S(name) + " " + std::to_string(fadeIn).substr(0, 3) + " " +
                      std::to_string(createFlag));
        // Kept so that a test can tell whether the position came from the bind double, which
        // answers x = 7.
        lastX = position[0];
        // Every play gets a proxy of its own, with a reference taken before the handle is made, so
        // stopping one sound leaves the state of the others alone.
        auto* proxy = new VoiceProxy(&log, bankOf(S(name)), S(name));
        proxy->addRef();
        *out = SoundHandle(proxy, name);
    }
    void stop(const FixedName&, const FixedName&, float) override {}
    void stopAll(float) override {}
    bool play3dByKey(const FixedName&, const FixedName&, const FixedName&, const float[4], float,
                     std::uint8_t) override {
        return true;
    }
    bool stopByKey(const FixedName&, float) override { return true; }
    bool setVolume(const FixedName&, const FixedName&, float, float) override { return true; }
    float getValue(const FixedName&, const FixedName&) override { return 0.0f; }
    bool pause(const FixedName&, const FixedName&, float) override { return true; }
    bool resume(const FixedName&, const FixedName&, float) override { return true; }
    bool setLevel(const FixedName&, const FixedName&, float) override { return true; }
    bool getStreamProgress(const FixedName&, const FixedName&, std::uint32_t*, std::uint32_t*) override {
        return false;
    }
    void stopAllExceptKept(float) override {}
    void selectKeptBank(const FixedName&, const FixedName&) override {}
    void stopEverything(float) override {}

    // Setting the lowest bit keeps the id from being 0, which the storage double uses for a name
    // it does not hold. The id depends on the name alone, so the storage and a playing proxy give
    // the same id for the same sound.
    static std::uint32_t bankOf(const std::string& name) { return std::uint32_t(std::hash<std::string>{}(name) | 1); }
    std::vector<std::string> log;
    float lastX = 0;
};

// "general" holds the names listed.
class StorageDouble final : public ResourceStorage {
public:
    StorageDouble() : ResourceStorage(nullptr) {}
    std::uint32_t getDataId(const FixedName& group, const FixedName& name) override {
        // Names are held in the general group only; any other group gets 0, as an unknown name
        // does.
        if (group != kGeneralGroup) return 0;
        for (const std::string& held : general)
            if (held == S(name)) return ServiceDouble::bankOf(held);
        return 0;
    }
    std::vector<std::string> general;
};

class Bind final : public IBind {
public:
    void bind(const SoundHandle& handle, const FixedName& element) override {
        // The suffix shows that the handle was already started when it was bound, so the tests
        // also check that play comes before bind.
        bound.push_back(S(element) + (handle.isStarted() ? " started" : ""));
    }
    Varn::Kiva::Engine::Math::Vector getElementPosition(const FixedName&) override {
        return Varn::Kiva::Engine::Math::Vector(7, 0, 0, 1);
    }
    std::vector<std::string> bound;
};

class Heard final : public StateSound::IListener {
public:
    void onStateChanged(const SoundHandle&) override {}
    void onStateSoundStarted(const SoundHandle& handle, std::int32_t code) override {
        codes.push_back(code);
        // The listener has to be told after the sound has started, not before.
        EXPECT_TRUE(handle.isStarted());
    }
    std::vector<std::int32_t> codes;
};

// The sound file dictionary: the long voices that exist.
class Dictionary final : public IFileIdServices {
public:
    // The last digit is the version: "bt010hyaa" has version 1, "bt020hyaa" has 1 and 2, and
    // "bt030hyaa" has none.
    std::vector<std::string> names = {"bt010hyaa1", "bt020hyaa1", "bt020hyaa2"};
    std::int32_t sheetRowCount(const char* sheet) override {
        return std::string(sheet) == "r_soundfdic" ? std::int32_t(names.size()) : -1;
    }
    bool sheetRow(const char* sheet, std::int32_t row, FileIdSheetRow* out) override {
        if (std::string(sheet) != "r_soundfdic" || row < 0 || std::size_t(row) >= names.size()) return false;
        *out = {N(names[std::size_t(row)]), std::uint32_t(row + 1), nullptr};
        return true;
    }
};

// The callbacks are lambdas without captures, so they reach a test's settings through statics.
// These last beyond one test and have to be reset before the next.
struct Game {
    static inline bool riding = false;
    static inline std::int32_t cycle = 1;
    static inline std::int32_t zone = 0;
    static inline std::vector<std::string> longVoices;
    static inline std::vector<std::pair<std::string, std::int32_t>> battle;
    static inline std::uint32_t sceneFlags = 0;
};

// The columns the state sheet lays out, in record order.
std::string sheetText() {
    std::string text = "sheet r_state_snd\nversion 1\n";
    // Fields are written in column index order, so the index from columnOfState() meets the field
    // of the same name in the built record. Every column is declared, though a row fills just a
    // few.
    for (std::int32_t c = 0; c < StateSound::kTextColumns + StateSound::kPackedColumns; ++c)
        text += std::string("field ") + StateSound::columnName(c) + "\n";
    // Rows for "p_hy" carry a suffix because the name is resolved before the lookup: "p_hy" reads
    // "p_hy_U0" by default and "p_hy_U5" when the battle calls for it. No plain "p_hy" row exists.
    text +=
        "keyed p_test sMagicAttack=\"s se_magic\" sFieldDamage=\"s se_dmg 0.5\" s5VergeOfDeath=\"s se_verge\" "
        "s5SpecialArtsNormal=\"s se_sp\" s5Gameover=\"s se_over\"\n"
        "keyed p_hy_U0 sFieldDamage=\"s se_plain\" sFieldJump=\"s se_jump\"\n"
        "keyed p_hy_U5 sFieldDamage=\"s se_u5\"\n"
        "keyed m387_A6 sDamage=\"s se_m387\"\n";
    return text;
}

class StateSoundTest : public SoundHeapsTest {
protected:
    void SetUp() override {
        SoundHeapsTest::SetUp();
        Game::riding = false;
        Game::cycle = 1;
        Game::zone = 0;
        Game::longVoices.clear();
        Game::battle.clear();
        Game::sceneFlags = 0;
        vireo::ds::DatasheetManager::createInstance();
        vireo::pack::KvqSheet sheet;
        std::string error;
        // A fatal failure here makes the test framework skip the test body, while TearDown() still
        // runs. It can, since resetting an empty pointer does nothing.
        ASSERT_TRUE(vireo::pack::parseKvqText(sheetText(), &sheet, &error)) << error;
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(vireo::pack::buildKvq(sheet, false, &bytes, &error)) << error;
        // The vector ends with SetUp(), so the bytes go into a heap array of their own, which is
        // what addSheet() receives.
        auto* owned = new std::uint8_t[bytes.size()];
        std::memcpy(owned, bytes.data(), bytes.size());
        ASSERT_EQ(0, vireo::ds::DatasheetManager::instance()->addSheet(N("StateSound"), {}, owned,
                                                                      std::uint32_t(bytes.size()),
                                                                      {1, 140, nullptr, nullptr, 0}, false));
        StateSoundGameState state;
        state.isRiding = [] { return Game::riding; };
        state.gameCycle = [] { return Game::cycle; };
        state.zoneState = [] { return Game::zone; };
        state.setBattleLongVoice = [](const FixedName& voice, const FixedName& actor, bool notPlayer) {
            Game::longVoices.push_back(S(voice) + " " + S(actor) + " " + (notPlayer ? "1" : "0"));
        };
        // The count and the entries come from the same vector, so a test sets up a whole battle by
        // assigning Game::battle.
        state.battleCharacterCount = [] { return std::int32_t(Game::battle.size()); };
        state.battleCharacter = [](std::int32_t i, FixedName* name, std::int32_t* group) {
            *name = N(Game::battle[std::size_t(i)].first);
            *group = Game::battle[std::size_t(i)].second;
            return true;
        };
        setStateSoundGameState(state);
        SoundLoaderHost host;
        host.sceneFlagWord = [] { return Game::sceneFlags; };
        setSoundLoaderHost(host);
        // The sound receives a raw pointer to the storage, so the storage is made first and
        // released last.
        storage = std::make_unique<StorageDouble>();
        sound = std::make_unique<StateSound>(&service, nullptr, storage.get());
        sound->setListener(&heard);
    }
    void TearDown() override {
        // The sound goes first, while the storage, the listener, the callbacks and the sheet
        // manager it was set up with are still in place.
        sound.reset();
        storage.reset();
        setSoundLoaderHost({});
        setStateSoundGameState({});
        vireo::ds::DatasheetManager::destroyInstance();
        SoundHeapsTest::TearDown();
    }
    // Runs one line as the sheet would give it.
    void line(const char* text, std::int32_t code = 1) {
        FixedName words[StateSound::kMaxWords];
        // A line that tokenize() refuses gives no positive count and is not dispatched. Otherwise
        // the line runs for "actor1" with the not-a-player flag off, so long voices logged from
        // here end in 0.
        const std::int32_t n = sound->tokenize(text, words);
        if (n > 0) sound->dispatch(words, n, N("actor1"), &bind, code, false);
    }

    // Declared before the sound and so destroyed after it. A proxy stopped late still finds the
    // log it writes to.
    ServiceDouble service;
    std::unique_ptr<StorageDouble> storage;
    std::unique_ptr<StateSound> sound;
    Bind bind;
    Heard heard;
};

TEST_F(StateSoundTest, StateCodesSelectTheirColumnsOfTheSheetTextAndPacked) {
    // Field codes are mapped first and then looked up: 13 becomes 1011, whose column is
    // sMagicAttack. Code 7 becomes 0, which has no column and gives -1.
    EXPECT_EQ(StateSound::mapFieldCode(7), 0);
    EXPECT_EQ(StateSound::columnOfState(0), -1);
    EXPECT_EQ(StateSound::mapFieldCode(13), 1011);
    EXPECT_STREQ(StateSound::columnName(StateSound::columnOfState(1011)), "sMagicAttack");
    struct Case {
        std::int32_t code;
        const char* column;
        const char* text;
    };
    // "p_test" fills five columns and four of them are read here. The other four cases name a real
    // column that the row leaves empty and expect an empty text.
    const Case cases[] = {
        {1011, "sMagicAttack", "s se_magic"}, {40, "sFieldDamage", "s se_dmg 0.5"},
        {3, "s5VergeOfDeath", "s se_verge"},  {25, "s5SpecialArtsNormal", "s se_sp"},
        {45, "s5GuardHit", ""},               {37, "sAbility5", ""},
        {1002, "sFieldJump", ""},             {12, "s5TimeAbToEnemy", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(StateSound::columnName(StateSound::columnOfState(c.code)), c.column) << c.code;
        EXPECT_STREQ(StateSound::getCommandText(N("p_test"), c.code), c.text) << c.code;
    }
    // A missing row, a code without a column and an empty cell all give the same empty text, so a
    // caller cannot tell them apart by it.
    EXPECT_STREQ(StateSound::getCommandText(N("p_none"), 1011), "");
    EXPECT_STREQ(StateSound::getCommandText(N("p_test"), 1000), "") << "a code without a column";
}

TEST_F(StateSoundTest, FieldAndBattleStatesPlayTheirLinesBoundToTheActor) {
    sound->playFieldState(FixedName{}, N("actor1"), 13, &bind, false);
    EXPECT_TRUE(service.log.empty()) << "an empty spec returns at once";
    sound->playFieldState(N("p_test"), N("actor1"), 7, &bind, false);
    EXPECT_TRUE(service.log.empty()) << "field code 7 selects nothing";
    // The closing true appears as the 1 at the end of the log entry. The battle call below passes
    // false and its entry ends in 0.
    sound->playFieldState(N("p_test"), N("actor1"), 13, &bind, true);
    ASSERT_EQ(service.log, std::vector<std::string>{"play general/se_magic 0.0 1"});
    EXPECT_EQ(service.lastX, 7.0f) << "at the actor's element";
    // The line "s se_magic" names no element, so the sound is bound to "KivaDefault".
    EXPECT_EQ(bind.bound, std::vector<std::string>{"KivaDefault started"});
    // The listener hears the mapped code 1011, not the field code 13 that was passed in.
    EXPECT_EQ(heard.codes, std::vector<std::int32_t>{1011});
    // The line "s se_dmg 0.5" carries a fade, which reaches the service as the fade-in.
    EXPECT_EQ(sound->playBattleState(N("p_test"), N("actor1"), 40, &bind, false, -1), 0);
    EXPECT_EQ(service.log.back(), "play general/se_dmg 0.5 0");
}

// The actor layer's state and voice requests are counted and, with services, play the set's
// line for the kind as a field state.
TEST_F(StateSoundTest, StateAndVoiceRequestsAreCountedAndPlayTheFieldStatesLine) {
    sound->playState("p_test", "actor1", 13, false);
    EXPECT_EQ(service.log, std::vector<std::string>{"play general/se_magic 0.0 0"});
    // The code goes the same way as a state's: 40 selects sFieldDamage. The closing 3 has no
    // visible effect on the entry checked here.
    sound->playVoice("p_test", "actor1", 40, true, 3);
    EXPECT_EQ(service.log.back(), "play general/se_dmg 0.5 1");
    sound->playState("", "actor1", 13, false);
    EXPECT_EQ(service.log.size(), 2u) << "an empty set name plays nothing";
    const StateSound::Requests requests = sound->requests();
    // playState() was called twice, but the call with the empty set name is not counted. lastState
    // keeps 13 as it was passed, not the mapped 1011.
    EXPECT_EQ(requests.states, 1);
    EXPECT_EQ(requests.lastState, 13);
    EXPECT_EQ(requests.voices, 1);
    EXPECT_EQ(requests.lastVoice, 40);

    // The counts belong to the object: this one starts from zero and reaches 1 on its own.
    StateSound idle;  // no services: counted only
    idle.playState("p_test", "actor1", 13, false);
    EXPECT_EQ(service.log.size(), 2u);
    EXPECT_EQ(idle.requests().states, 1);
}

TEST_F(StateSoundTest, CommandsStopCrossAndChangeTheLastSound) {
    line("s se_a");
    line("stop 0.5");
    line("s se_b");
    line("stop");
    line("s se_c");
    // With a single number, x uses it both to fade out the old sound and to fade in the new one,
    // so se_c stops over 1.0 and se_d starts over 1.0.
    line("x se_d 1");
    // With two numbers, the first fades out the old sound and the second fades in the new one:
    // se_d stops over 2.0 and se_e starts over 0.5.
    line("x se_e 2 0.5");
    line("cross se_f");
    // In a cross, the old sound is stopped before the new one is played, and the order of this
    // list holds the code to that.
    const std::vector<std::string> want = {
        "play general/se_a 0.0 0", "stop se_a 0.5", "play general/se_b 0.0 0", "stop se_b 0.0",
        "play general/se_c 0.0 0", "stop se_c 1.0", "play general/se_d 1.0 0", "stop se_d 2.0",
        "play general/se_e 0.5 0", "stop se_e 0.0", "play general/se_f 0.0 0",
    };
    EXPECT_EQ(service.log, want);
    // Six plays and five stops were logged, so the listener is told about starts and not about
    // stops.
    EXPECT_EQ(heard.codes.size(), 6u);
}

TEST_F(StateSoundTest, ChangeToThePlayingSoundDoesNothingAndTellsNoListener) {
    // The general group has to hold both names. The id the storage gives for se_loop then equals
    // the bank id of the playing proxy, as both come from bankOf().
    storage->general = {"se_loop", "se_other"};
    line("s se_loop");
    const std::size_t before = service.log.size();
    line("c se_loop 1");
    // An unchanged size rules out a stop as well as a second play.
    EXPECT_EQ(service.log.size(), before);
    EXPECT_EQ(heard.codes.size(), 1u);
    line("change se_other 1");
    // The old sound is stopped first, so the new play is the last entry.
    EXPECT_EQ(service.log.back(), "play general/se_other 1.0 0");
    EXPECT_EQ(heard.codes.size(), 2u);
}

TEST_F(StateSoundTest, WrongWordCountsLongLinesAndUnknownCommandsAreReportedAndPlayNothing) {
    struct Case {
        const char* line;
        const char* report;
    };
    // The counts step just outside what is allowed: "s" takes a name and one number, so "s a 1 2"
    // fails, and "x" takes a name and two numbers, so "x a 1 2 3" fails. The nine-word line is
    // reported whole, not by its command, as it is turned away before a command is chosen.
    const Case cases[] = {
        {"s", "StateSoundのコマンド引数の数が不正 [s]"},
        {"s a 1 2", "StateSoundのコマンド引数の数が不正 [s]"},
        {"x a 1 2 3", "StateSoundのコマンド引数の数が不正 [x]"},
        {"c", "StateSoundのコマンド引数の数が不正 [c]"},
        {"change", "StateSoundのコマンド引数の数が不正 [change]"},
        {"z", "StateSoundのコマンド引数の数が不正 [z]"},
        {"stop 1 2", "StateSoundのコマンド引数の数が不正 [stop]"},
        {"lazy", "StateSoundのコマンド引数の数が不正 [lazy]"},
        {"play se_a", "未定義のコマンド[play]"},
        {"s se_aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "32文字を越えるコマンドライン"},
        {"s a b c d e f g h", "StateSoundのコマンド引数の数が不正 [s a b c d e f g h]"},
    };
    for (const Case& c : cases) {
        // A new capture for each line keeps the report of an earlier case from satisfying a later
        // one.
        plat::os::testing::DebugOutputCapture capture;
        line(c.line);
        EXPECT_NE(capture.Text().find(c.report), std::string::npos) << c.line << ": " << capture.Text();
    }
    EXPECT_TRUE(service.log.empty());
    EXPECT_TRUE(Game::longVoices.empty());
    // Eight words still fit (and are a wrong count for "s").
    FixedName words[StateSound::kMaxWords];
    // Eight words pass the tokenizer and nine do not, so a wrong count within eight is left for
    // dispatch() to report.
    EXPECT_EQ(sound->tokenize("s a b c d e f g", words), 8);
}

TEST_F(StateSoundTest, LazyAndLongVoiceLinesGoToTheirPlayersWithTheActor) {
    // Static so that the lambda below can use it without a capture, and cleared because it would
    // keep its entries if the test ran again in the same process.
    static std::vector<std::string> lazy;
    lazy.clear();
    // This state replaces the fixture's as a whole, so the long voice callback has to be set again
    // for the z line further down.
    StateSoundGameState state;
    state.setBattleLongVoice = [](const FixedName& voice, const FixedName& actor, bool notPlayer) {
        Game::longVoices.push_back(S(voice) + " " + S(actor) + " " + (notPlayer ? "1" : "0"));
    };
    state.lazyPlayBound = [](const FixedName& name, const FixedName& actor, const FixedName& element, float fade,
                             std::int32_t value) {
        lazy.push_back(S(name) + " " + S(actor) + " " + S(element) + " " + std::to_string(fade).substr(0, 3) + " " +
                       std::to_string(value));
        return true;
    };
    setStateSoundGameState(state);
    line("lazy se_l");
    line("lazy se_m 0.5 Head");
    // Without a fade and an element, the line falls back to 0.0 and "KivaDefault"; the second line
    // gives both.
    EXPECT_EQ(lazy, (std::vector<std::string>{"se_l actor1 KivaDefault 0.0 1", "se_m actor1 Head 0.5 1"}));
    FixedName words[StateSound::kMaxWords];
    const std::int32_t n = sound->tokenize("lazy se_n", words);
    {
        plat::os::testing::DebugOutputCapture capture;
        // dispatch() is called directly because line() fills in an actor. With an empty actor the
        // sound is reported by name and the lazy player is not called, so the list stays at two.
        sound->dispatch(words, n, FixedName{}, &bind, 1, false);
        EXPECT_NE(capture.Text().find("対象Actorの名前が取得出来ない [se_n]"), std::string::npos) << capture.Text();
    }
    EXPECT_EQ(lazy.size(), 2u);
    const std::int32_t z = sound->tokenize("z bt010hyaa1", words);
    // No scene flag is set here, so the voice name goes through as written. The closing true is
    // logged as the 1 at the end.
    sound->dispatch(words, z, N("actor2"), &bind, 1, true);
    EXPECT_EQ(Game::longVoices, std::vector<std::string>{"bt010hyaa1 actor2 1"});
    EXPECT_TRUE(service.log.empty());
}

TEST_F(StateSoundTest, TheRidingProtagonistPlaysTheRidingLinesAndBattleZonesSilenceItsJump) {
    sound->playBattleState(N("p_hy"), N("hy"), 40, &bind, false, -1);
    EXPECT_EQ(service.log.back(), "play general/se_plain 0.0 0");
    Game::riding = true;
    sound->playBattleState(N("p_hy"), N("hy"), 40, &bind, false, -1);
    // No row of the test sheet holds this name, so while riding the line does not come from
    // "p_hy_U0".
    EXPECT_EQ(service.log.back(), "play general/sh1_f846admg 0.0 0");
    Game::cycle = 2;
    sound->playFieldState(N("p_hy"), N("hy"), 4, &bind, false);
    EXPECT_EQ(service.log.back(), "play general/sh1_f864ajump01 0.0 0");
    // Riding is switched off before the zone is set, so the silence below is due to the zone and
    // not to the riding lines.
    Game::riding = false;
    Game::zone = 6;
    const std::size_t before = service.log.size();
    sound->playFieldState(N("p_hy"), N("hy"), 4, &bind, false);
    EXPECT_EQ(service.log.size(), before);
    // The same call with the zone back at 0 plays se_jump. That shows the earlier silence was not
    // a missing line.
    Game::zone = 0;
    sound->playFieldState(N("p_hy"), N("hy"), 4, &bind, false);
    EXPECT_EQ(service.log.back(), "play general/se_jump 0.0 0");
}

TEST_F(StateSoundTest, RowNamesFollowTheBattlesCharacters) {
    // With no battle set, "p_idrel" and "p_hy" still get their default suffixes, while "p_x" is
    // returned as it came.
    EXPECT_EQ(S(sound->resolveRowName(N("p_idrel"))), "p_idrel_A0");
    EXPECT_EQ(S(sound->resolveRowName(N("p_x"))), "p_x");
    EXPECT_EQ(S(sound->resolveRowName(N("p_hy"))), "p_hy_U0");
    Game::battle = {{"m381", 0}, {"m382", 5}};
    EXPECT_EQ(S(sound->resolveRowName(N("p_hy"))), "p_hy_U5") << "only an enemy-side m382 decides";
    Game::battle = {{"m770", 1}};
    EXPECT_EQ(S(sound->resolveRowName(N("m891"))), "m891_A1");
    // The name asked for has its own ending "_x1", which is dropped: the result is "m387_A2", not
    // "m387_x1_A2".
    Game::battle = {{"m000", 1}, {"m387_x2", 1}};
    EXPECT_EQ(S(sound->resolveRowName(N("m387_x1"))), "m387_A2");
    // No m382 is in this battle, so "p_hy" is back on "p_hy_U0". The row is worked out from the
    // current battle at each call, and the earlier "p_hy_U5" is not kept.
    sound->playBattleState(N("p_hy"), N("hy"), 40, &bind, false, -1);
    EXPECT_EQ(service.log.back(), "play general/se_plain 0.0 0");
}

class StateSoundHooksTest : public StateSoundTest {
protected:
    void SetUp() override {
        StateSoundTest::SetUp();
        FileIdProbe::initSoundLookupLock();
        FileIdProbe::setServices(&dictionary);
        FileIdProbe::buildSoundDictionary();
        // Has to follow the base SetUp(), which clears the scene flags. Bit 5 switches on the long
        // voice and pick letter handling tested below.
        Game::sceneFlags = 1u << 5;
        // The random draws are made on this thread. The checks below are written to hold whatever
        // is drawn.
        Varn::Kiva::Engine::Common::SeedThreadRandom();
    }
    void TearDown() override {
        FileIdProbe::clearTables();
        // The dictionary is a member of this fixture, so the probe lets go of its address before
        // the member is destroyed.
        FileIdProbe::setServices(nullptr);
        StateSoundTest::TearDown();
    }
    Dictionary dictionary;
};

TEST_F(StateSoundHooksTest, LongVoicesPickAnExistingVersionOrTheSilentVoice) {
    // Probability 100 and one version that exists: always version 1, also after a 1.
    for (int i = 0; i < 20; ++i) line("z bt010hyaa1100");
    // The word ends in a version count and a three-digit probability: "bt010hyaa1100" is
    // "bt010hyaa" with 1 version at 100. Ruling out a repeat must not leave a voice with a single
    // version silent.
    EXPECT_EQ(Game::longVoices, std::vector<std::string>(20, "bt010hyaa1 actor1 0"));
    EXPECT_EQ(sound->lastLongVoice(), 1);
    Game::longVoices.clear();
    // Probability 0: always silent.
    for (int i = 0; i < 20; ++i) line("z bt010hyaa1000");
    // With probability 000 the player is still called, but with the silent voice, so the twenty
    // requests give twenty entries.
    EXPECT_EQ(Game::longVoices, std::vector<std::string>(20, "bt999hyzz1 actor1 0"));
    Game::longVoices.clear();
    // Two versions: never the same one twice running.
    for (int i = 0; i < 20; ++i) line("z bt020hyaa2100");
    // Fatal, because the loop below indexes twenty entries.
    ASSERT_EQ(Game::longVoices.size(), 20u);
    // With two existing versions and probability 100, avoiding a repeat means the voices
    // alternate; which one comes first is left open.
    for (std::size_t i = 1; i < 20; ++i) EXPECT_NE(Game::longVoices[i], Game::longVoices[i - 1]) << i;
    Game::longVoices.clear();
    // Neither drawn version exists: the silent voice.
    line("z bt030hyaa2100");
    EXPECT_EQ(Game::longVoices, std::vector<std::string>{"bt999hyzz1 actor1 0"});
}

TEST_F(StateSoundHooksTest, ThePickLetterIsWrittenOnlyForALongEnoughNameThatGeneralHolds) {
    // Each base name is held with a different letter, so the value stored below finds a match for
    // se_hit and none for se_ab.
    storage->general = {"se_hit_ay", "se_ab_az"};
    // "p_none" has no row, so nothing plays, yet the last argument is kept for the lines that
    // follow.
    sound->playBattleState(N("p_none"), N("a"), 1, &bind, false, 4);  // stores pick value 4
    line("s se_hit_ax");
    EXPECT_EQ(service.log.back(), "play general/se_hit_ay 0.0 0") << "4 mod 3 = 1 gives 'y'";
    // The value 4 gives 'y' again, but general holds "se_ab_az" and not "se_ab_ay", so the name
    // keeps its 'x'.
    line("s se_ab_ax");
    EXPECT_EQ(service.log.back(), "play general/se_ab_ax 0.0 0") << "not held: unchanged";
    line("s se_x");
    EXPECT_EQ(service.log.back(), "play general/se_x 0.0 0") << "a short name is left alone";
    // General still holds "se_hit_ay", so the cleared flag is what keeps the letter from being
    // written.
    Game::sceneFlags = 0;
    line("s se_hit_ax");
    EXPECT_EQ(service.log.back(), "play general/se_hit_ax 0.0 0") << "hooks only under scene flag 5";
}

}  // namespace
