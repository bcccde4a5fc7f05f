/*
 * Drives the keyboard device with simulated keys and compares the events it reports, as text, with
 * the expected ones. The rig's setKey changes a key, device update() is one poll, and a Recorder
 * that hooks itself to the keyboard on attach collects the downs and ups in order. Further tests
 * cover the key name and character tables, the cached layout language and the settings read from a
 * config tree, which choose the keyboard's read mode. The rig, the layout cache, the shared config
 * and the device holder outlive a single test, so tests that change them reset or detach them
 * around their checks.
 */
#include <app/common/io/ExeConfig.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <app/common/io/keyboard/Keyboard.h>
#include <app/common/io/keyboard/KeyboardDetail.h>
#include <plat/input/Testing.h>
#include <util/lib_gf/Config.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vireo::io::keyboard;
namespace rig = plat::input::testing;

namespace {

// DirectInput key codes. The recorded events print them in decimal, so A (0x1E) shows as "down 30"
// and left Shift (0x2A) as "down 42".
constexpr std::uint32_t kA = 0x1E, kLShift = 0x2A, kRShift = 0x36, kCapital = 0x3A, kKana = 0x70, kKanji = 0x94,
                        kLControl = 0x1D;

// One object listens at two levels: to the device for attach and detach, and, from onAttached on,
// to the keyboard for its keys. Without the addListener call there, events would stay empty. The
// keyboard pointer is kept after a detach, so use it just while its device lives.
struct Recorder : IKeyboardListener, IDeviceStateListener {
    std::vector<std::string> events;
    int attached = 0, detached = 0;
    IKeyboard* keyboard = nullptr;
    void onKeyDown(const std::uint32_t* key, IKeyboard*) override { events.push_back("down " + std::to_string(*key)); }
    void onKeyUp(const std::uint32_t* key, IKeyboard*) override { events.push_back("up " + std::to_string(*key)); }
    void onAttached(IKeyboard* k) override {
        ++attached;
        keyboard = k;
        k->addListener(this);
    }
    void onDetached(IKeyboard* k) override {
        ++detached;
        k->removeListener(this);
    }
};

// The device is deleted in TearDown while recorder_, its listener, is still alive, and before the
// rig it reads from is reset.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { rig::reset(); }
    void TearDown() override {
        delete device_;
        rig::reset();
    }
    // Overwrites device_ without deleting the old one, so a test that calls this again must delete
    // the device first. No poll happens here: the recorder hears of the attach at the first
    // update().
    detail::KeyboardDevice* make(const detail::KeyRepeatSettings& settings) {
        device_ = new detail::KeyboardDevice(new detail::KeyboardDeviceNative(settings));
        device_->addStateListener(&recorder_);
        return device_;
    }
    detail::KeyboardDevice* device_ = nullptr;
    Recorder recorder_;
};

TEST_F(KeyboardTest, FirstUpdateAttachesOnceAndPacketModeGivesOneDownAndOneUpForAHeldKey) {
    make(detail::kPacketSettings);
    for (int frame = 0; frame < 5; ++frame) device_->update();
    EXPECT_EQ(1, recorder_.attached);
    ASSERT_TRUE(recorder_.keyboard);
    EXPECT_TRUE(recorder_.keyboard->isConnected());
    rig::setKey(kA, true);
    // A hundred polls with the key held must add nothing to the single "down 30", which is how
    // packet mode differs from the repeating mode tested below.
    for (int frame = 0; frame < 100; ++frame) device_->update();
    rig::setKey(kA, false);
    device_->update();
    // A further poll, to show that the release isn't reported a second time.
    device_->update();
    EXPECT_EQ((std::vector<std::string>{"down 30", "up 30"}), recorder_.events);
    EXPECT_EQ(0, recorder_.detached);
}

// A listener added once the keyboard is attached hears of it at once, and only once; its keys
// reach it as the first listener's do.
TEST_F(KeyboardTest, AListenerAddedAfterTheAttachHearsOfItAtOnce) {
    make(detail::kPacketSettings);
    device_->update();
    Recorder late;
    device_->addStateListener(&late);
    EXPECT_EQ(1, late.attached);
    device_->update();
    rig::setKey(kA, true);
    device_->update();
    EXPECT_EQ(1, late.attached);
    EXPECT_EQ((std::vector<std::string>{"down 30"}), late.events);
    // late is a local that dies before the device does, so it has to leave both the device's list
    // and the keyboard's list that it joined in onAttached.
    device_->removeStateListener(&late);
    late.keyboard->removeListener(&late);
    // Before any attach there is nothing to hear.
    delete device_;
    // Built directly and not through make(), so that early is its sole state listener. It gets no
    // update(), hence no attach.
    device_ = new detail::KeyboardDevice(new detail::KeyboardDeviceNative(detail::kPacketSettings));
    Recorder early;
    device_->addStateListener(&early);
    EXPECT_EQ(0, early.attached);
    device_->removeStateListener(&early);
}

// The edges between two polls, as a slow frame sees them: every press and release comes once,
// each key changes at most once a poll and a second press waits for the next poll, in order.
TEST_F(KeyboardTest, EveryEdgeBetweenTwoPollsIsSeenOnceAndInOrder) {
    constexpr std::uint32_t kReturn = 0x1C, kDown = 0xD0;
    struct Edge {
        std::uint32_t key;
        bool down;
    };
    // The number of strings in polls is also the number of updates run, and the trailing "" proves
    // that nothing is left over.
    struct Case {
        const char* what;
        std::vector<Edge> beforeFirstPoll;
        std::vector<std::string> polls;  // the events of polls 1, 2, ... ("" none)
    } cases[] = {
        {"a tap", {{kReturn, true}, {kReturn, false}}, {"down 28", "up 28", ""}},
        {"two taps", {{kReturn, true}, {kReturn, false}, {kReturn, true}, {kReturn, false}},
         {"down 28", "up 28", "down 28", "up 28", ""}},
        {"a move then a decide",
         {{kDown, true}, {kReturn, true}, {kDown, false}, {kReturn, false}},
         {"down 208", "up 208 down 28", "up 28", ""}},
        {"a press held", {{kA, true}}, {"down 30", ""}},
    };
    // Take the move then decide: poll 1 reports the press of 208, and the press of 28 has to wait.
    // Poll 2 takes that press and the release of 208, listing the release first although it came
    // second. The release of 28 would be that key's second change in the poll, so it falls to poll
    // 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig::reset();
        delete device_;
        recorder_ = Recorder();
        make(detail::kPacketSettings);
        // Attaches before the edges are made, so they arrive as changes between polls and not as
        // keys already down at the start.
        device_->update();
        for (const Edge& e : c.beforeFirstPoll) rig::setKey(e.key, e.down);
        std::vector<std::string> seen;
        for (std::size_t poll = 0; poll < c.polls.size(); ++poll) {
            recorder_.events.clear();
            device_->update();
            std::string line;
            for (const std::string& e : recorder_.events) line += (line.empty() ? "" : " ") + e;
            seen.push_back(line);
        }
        EXPECT_EQ(c.polls, seen);
    }
    // The key still held, released and pressed again between two polls: up in one, down in
    // the next.
    recorder_.events.clear();
    // Carries on from the last case in the table, which has to stay last because it leaves A held
    // and reported as down.
    rig::setKey(kA, false);
    rig::setKey(kA, true);
    device_->update();
    device_->update();
    device_->update();
    EXPECT_EQ((std::vector<std::string>{"up 30", "down 30"}), recorder_.events);
}

// Edges the device could not keep (its buffer full) are made good from its state.
TEST_F(KeyboardTest, AnOverflowOfTheBufferedEdgesCatchesUpWithTheState) {
    make(detail::kPacketSettings);
    device_->update();
    // Makes 600 edges without a poll in between, and the Shift press comes after them. If the
    // device just dropped what didn't fit, that press would be lost.
    for (int tap = 0; tap < 300; ++tap) {
        rig::setKey(kA, true);
        rig::setKey(kA, false);
    }
    rig::setKey(kLShift, true);
    // Gives the device a few polls to catch up. The state is checked and not the events, since how
    // many of the taps get reported isn't the point here.
    for (int poll = 0; poll < 4; ++poll) device_->update();
    KeyState state;
    recorder_.keyboard->getState(&state);
    ASSERT_EQ(1u, state.keys.count);
    EXPECT_EQ(kLShift, state.keys.codes[0]);
    // Once the state has been caught up with, a further poll must be silent.
    recorder_.events.clear();
    device_->update();
    EXPECT_TRUE(recorder_.events.empty());
}

TEST_F(KeyboardTest, InputCharModeRepeatsAHeldKeyAfterElevenPollsThenEverySecondButNotModifiers) {
    make(detail::kInputCharSettings);
    device_->update();
    std::vector<int> downs;
    // The shift first: the next press comes a poll later.
    rig::setKey(kLShift, true);
    device_->update();
    rig::setKey(kA, true);
    for (int poll = 1; poll <= 20; ++poll) {
        // Cleared before each poll, so an event found afterwards belongs to exactly this poll
        // number. This also drops the Shift press reported before the loop.
        recorder_.events.clear();
        device_->update();
        for (const std::string& e : recorder_.events) {
            if (e == "down 30") downs.push_back(poll);
            if (e == "down 42") ADD_FAILURE() << "shift repeated at poll " << poll;
            if (e == "up 42") ADD_FAILURE() << "shift released at poll " << poll;
        }
    }
    // The press is seen in poll 1, the first repeat comes 11 polls later in poll 12, and then one
    // in every second poll up to 20.
    EXPECT_EQ((std::vector<int>{1, 12, 14, 16, 18, 20}), downs);
}

TEST_F(KeyboardTest, InputCharModeSkipsTheFirstDelayForAKeyHeldSinceCreation) {
    // Set before make(), so the key is already down when the device is created. A key pressed
    // later would first repeat after 11 polls, as in the test above.
    rig::setKey(kA, true);
    make(detail::kInputCharSettings);
    std::vector<int> downs;
    for (int poll = 1; poll <= 4; ++poll) {
        recorder_.events.clear();
        device_->update();
        for (const std::string& e : recorder_.events)
            if (e == "down 30") downs.push_back(poll);
    }
    // The counters start due: the key stays down in poll 2, is up in 3 and repeats in 4.
    EXPECT_EQ((std::vector<int>{1, 4}), downs);
}

TEST_F(KeyboardTest, LockKeysNeverAppearAndAreNoModifiers) {
    make(detail::kPacketSettings);
    rig::setKey(kCapital, true);
    rig::setKey(kKana, true);
    rig::setKey(kKanji, true);
    // This single update both attaches the recorder and reads the keys, so a reported lock key
    // would show up in its events.
    device_->update();
    KeyState state;
    recorder_.keyboard->getState(&state);
    EXPECT_EQ(0u, state.keys.count);
    EXPECT_TRUE(recorder_.events.empty());
    std::uint32_t control = kModControl;
    EXPECT_FALSE(recorder_.keyboard->isModifierDown(&control));
}

TEST_F(KeyboardTest, ModifierCodesFollowTheKeysDown) {
    make(detail::kPacketSettings);
    rig::setKey(kLShift, true);
    rig::setKey(kRShift, true);
    device_->update();
    // With a single poll the state would hold one Shift and the count of 2 below would fail.
    device_->update();  // one press a poll
    KeyState state;
    recorder_.keyboard->getState(&state);
    ASSERT_EQ(2u, state.modifiers.count);
    EXPECT_EQ(kModLeftShift, state.modifiers.codes[0]);
    EXPECT_EQ(kModRightShift, state.modifiers.codes[1]);
    // The general Shift code is true when a sided one is, while the Control and Alt codes must
    // stay false: a Shift may not leak into other modifiers.
    struct Case {
        std::uint32_t code;
        bool down;
    } cases[] = {{kModShift, true}, {kModLeftShift, true}, {kModRightShift, true}, {kModControl, false},
                 {kModAlt, false},  {kModLeftControl, false}};
    for (const Case& c : cases) EXPECT_EQ(c.down, recorder_.keyboard->isModifierDown(&c.code)) << c.code;
    // Left Control as any key (the buffered edges miss none).
    rig::setKey(kLControl, true);
    device_->update();
    std::uint32_t control = kModControl;
    EXPECT_TRUE(recorder_.keyboard->isModifierDown(&control));
}

// Alt+Enter toggles full screen in the window; its Enter confirms nothing in the game, even
// held on after Alt is let go or across a loss of the device, while Alt pressed during a held
// Enter takes nothing away.
TEST_F(KeyboardTest, AnEnterPressedWithAltDownIsTheWindowsUntilReleased) {
    // In decimal, as the events show them: Return 28, numpad Enter 156, left Alt 56 and right Alt
    // 184.
    constexpr std::uint32_t kReturn = 0x1C, kNumpadEnter = 0x9C, kLAlt = 0x38, kRAlt = 0xB8;
    for (const auto& settings : {detail::kPacketSettings, detail::kInputCharSettings}) {
        SCOPED_TRACE(settings.mode == ReadMode::Packet ? "packet" : "inputchar");
        // The loop runs twice, so the second pass must drop the device, the keys and the recorded
        // events of the first.
        rig::reset();
        delete device_;
        recorder_ = Recorder();
        make(settings);
        device_->update();
        rig::setKey(kLAlt, true);
        device_->update();
        rig::setKey(kReturn, true);
        // Thirty polls run well past the 11 after which a held key repeats in InputChar mode, so
        // an Enter that was merely hidden at its press would turn up as a repeat.
        for (int poll = 0; poll < 30; ++poll) device_->update();
        rig::setKey(kLAlt, false);
        device_->update();
        // Return is still held here with Alt already up. Reacquiring reads it as down again, and
        // it must not pass for a fresh press.
        rig::loseKeyboardAcquisition();
        for (int poll = 0; poll < 3; ++poll) device_->update();
        rig::setKey(kReturn, false);
        device_->update();
        rig::setKey(kRAlt, true);
        // All four edges fall between two polls, so the polls after them play the edges out one by
        // one. The right Alt and the numpad Enter must act as their counterparts do.
        rig::setKey(kNumpadEnter, true);
        rig::setKey(kNumpadEnter, false);
        rig::setKey(kRAlt, false);
        for (int poll = 0; poll < 4; ++poll) device_->update();
        // A quick Alt+Enter whose Alt goes up first, within one poll of the Enter's press.
        rig::setKey(kLAlt, true);
        rig::setKey(kReturn, true);
        rig::setKey(kLAlt, false);
        rig::setKey(kReturn, false);
        for (int poll = 0; poll < 4; ++poll) device_->update();
        // Both held when the device comes back: Alt is taken as pressed first.
        rig::setKey(kLAlt, true);
        rig::setKey(kReturn, true);
        rig::loseKeyboardAcquisition();
        for (int poll = 0; poll < 4; ++poll) device_->update();
        rig::setKey(kReturn, false);
        rig::setKey(kLAlt, false);
        for (int poll = 0; poll < 2; ++poll) device_->update();
        // Four presses of Alt and no Enter: the long left hold, the right Alt, the quick left one
        // and the left one found down after the loss.
        EXPECT_EQ((std::vector<std::string>{"down 56", "up 56", "down 184", "up 184", "down 56", "up 56", "down 56",
                                            "up 56"}),
                  recorder_.events);
        recorder_.events.clear();
        // Enter on its own, and Enter held before Alt, are keys (a typed key is down for one
        // poll in "inputchar").
        rig::setKey(kReturn, true);
        device_->update();
        rig::setKey(kLAlt, true);
        device_->update();
        rig::setKey(kReturn, false);
        rig::setKey(kLAlt, false);
        device_->update();
        device_->update();
        // In packet mode both keys stay down until the last releases. In InputChar mode the poll
        // that sees Alt go down already lets the typed Enter up, and a poll lists releases before
        // presses, so "up 28" precedes "down 56".
        const std::vector<std::string> held = {"down 28", "down 56", "up 28", "up 56"},
                                       typed = {"down 28", "up 28", "down 56", "up 56"};
        EXPECT_EQ(settings.mode == ReadMode::Packet ? held : typed, recorder_.events);
    }
}

TEST_F(KeyboardTest, LostAcquisitionReleasesHeldKeysAndReportsThemAgainOnReturn) {
    make(detail::kPacketSettings);
    rig::setKey(kA, true);
    device_->update();
    rig::loseKeyboardAcquisition();
    // The first poll after the loss reports the held key as up, the second finds it still down and
    // reports a new press. A game therefore sees a complete up and down and not a key stuck from
    // before.
    device_->update();
    device_->update();
    EXPECT_EQ((std::vector<std::string>{"down 30", "up 30", "down 30"}), recorder_.events);
}

TEST_F(KeyboardTest, SetupFailureLeavesAKeyboardWithoutKeys) {
    // Whichever setup step fails, the keyboard must still attach, stay without keys and leave no
    // device open.
    for (rig::SetupStep step : {rig::SetupStep::Create, rig::SetupStep::Format, rig::SetupStep::CooperativeLevel}) {
        rig::reset();
        rig::failKeyboardSetup(step);
        detail::KeyboardDevice device(new detail::KeyboardDeviceNative(detail::kPacketSettings));
        Recorder recorder;
        device.addStateListener(&recorder);
        rig::setKey(kA, true);
        device.update();
        EXPECT_EQ(1, recorder.attached);
        EXPECT_TRUE(recorder.events.empty());
        EXPECT_EQ(0u, rig::openDeviceCount());
        // recorder is declared after device and so is destroyed first; it has to leave the
        // device's list while both exist.
        device.removeStateListener(&recorder);
    }
}

TEST_F(KeyboardTest, ReadModeCanBeSwitchedThroughTheKeyboard) {
    make(detail::kPacketSettings);
    device_->update();
    ReadMode mode = ReadMode::InputChar;
    recorder_.keyboard->setReadMode(&mode);
    // The cast holds because make() builds the device around a KeyboardDeviceNative. Checking that
    // object shows that the mode set on the keyboard got through to it.
    EXPECT_EQ(ReadMode::InputChar, static_cast<detail::KeyboardDeviceNative*>(device_->native())->readMode());
}

TEST_F(KeyboardTest, ListenerMisuseStops) {
    make(detail::kPacketSettings);
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
    // so device_ here is unchanged by the three calls. make() has already registered recorder_,
    // which makes this the second time.
    EXPECT_DEATH(device_->addStateListener(&recorder_), "twice");
    Recorder other;
    EXPECT_DEATH(device_->removeStateListener(&other), "not registered");
    EXPECT_DEATH(device_->getKeyboard(1), "out of range");
}

TEST(KeyTablesTest, NamesAndCodes) {
    // Several names can share a code, but a code gives back one name: DIK_PGUP leads to 0xC9,
    // which reads back as DIK_PRIOR. The same holds for 0x90, so a name doesn't survive the round
    // trip. Lookup is case-sensitive, and 0 stands for an unknown or null name.
    EXPECT_EQ(0xC9u, dikCodeFromName("DIK_PGUP"));
    EXPECT_STREQ("DIK_PRIOR", dikNameFromCode(0xC9));
    EXPECT_STREQ("DIK_BACK", dikNameFromCode(0x0E));
    EXPECT_STREQ("DIK_PREVTRACK", dikNameFromCode(0x90));
    EXPECT_EQ(0x90u, dikCodeFromName("DIK_CIRCUMFLEX"));
    EXPECT_EQ(0xC8u, dikCodeFromName("DIK_UP"));
    EXPECT_EQ(0u, dikCodeFromName("dik_up"));
    EXPECT_EQ(0u, dikCodeFromName(nullptr));
    EXPECT_STREQ("DIK_ESCAPE", dikNameTable()[0].name);
    EXPECT_STREQ("DIK_MEDIASELECT", dikNameTable()[143].name);
    EXPECT_STREQ("DIK_CIRCUMFLEX", dikNameTable()[159].name);
}

TEST(KeyTablesTest, CharactersByLayoutAndShift) {
    // A plain 0 in the character columns means that the key gives no character in that layout; the
    // digit key gives '0'. Return gives 13, a carriage return, with and without Shift.
    struct Case {
        const char* key;
        std::uint32_t layout;
        char plain, shifted;
    } cases[] = {
        {"DIK_2", 0, '2', '"'},       {"DIK_2", 1, '2', '@'},       {"DIK_EQUALS", 0, 0, 0},
        {"DIK_EQUALS", 1, '=', '+'},  {"DIK_0", 0, '0', 0},         {"DIK_0", 1, '0', ')'},
        {"DIK_A", 0, 'a', 'A'},       {"DIK_RETURN", 1, 13, 13},    {"DIK_NUMPAD5", 1, '5', '5'},
        {"DIK_YEN", 0, '\\', '|'},    {"DIK_YEN", 1, 0, 0},         {"DIK_CIRCUMFLEX", 0, '^', '~'},
        {"DIK_AT", 0, '@', '`'},      {"DIK_7", 0, '7', '\''},      {"DIK_7", 1, '7', '&'},
        {"DIK_SEMICOLON", 0, ';', '+'}, {"DIK_BACKSLASH", 1, '\\', '|'}, {"DIK_F1", 0, 0, 0},
        {"DIK_A", 2, 'a', 'A'},
    };
    for (const Case& c : cases) {
        std::uint32_t key = dikCodeFromName(c.key);
        EXPECT_EQ(c.plain, toCharacter(&key, &c.layout)) << c.key << " " << c.layout;
        EXPECT_EQ(c.shifted, toShiftedCharacter(&key, &c.layout)) << c.key << " " << c.layout;
    }
}

TEST(KeyTablesTest, LayoutLanguageFromTheLayoutNameIsCachedUntilReset) {
    // The name is compared as exact text: "0000040C" gives 2, but the same digits with a small c
    // give 0. That 0 is also the answer for a null name.
    struct Case {
        const char* name;
        std::int32_t language;
    } cases[] = {{"00000411", 5}, {"0000040C", 2}, {"00000816", 0}, {"00000409", 0}, {"00000407", 1},
                 {"00000412", 6}, {"00000404", 7}, {"0000040c", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        rig::reset();
        rig::setKeyboardLayoutName(c.name);
        // Without this, each case after the first would get the first case's cached answer.
        vireo::io::resetKeyboardLayoutLanguage();
        EXPECT_EQ(c.language, vireo::io::getKeyboardLayoutLanguage()) << (c.name ? c.name : "null");
    }
    // The last case was the null name, so the cache holds 0. The new name has no effect until the
    // reset below.
    rig::setKeyboardLayoutName("00000411");
    EXPECT_EQ(0, vireo::io::getKeyboardLayoutLanguage());  // still the cached failure
    vireo::io::resetKeyboardLayoutLanguage();
    EXPECT_EQ(5, vireo::io::getKeyboardLayoutLanguage());
    rig::reset();
}

// ---- Per-executable settings ----

Gf::ConfigRoot* makeTree(const char* section, const char* key, const char* values) {
    // Builds a root with one section that holds one key, its values in a single comma-separated
    // string. The caller deletes the root once no config uses it.
    auto* root = new Gf::ConfigRoot;
    auto* element = new Gf::ConfigElement(section);
    element->addDetail(new Gf::ConfigDetail(key, values));
    root->addElement(element);
    return root;
}

TEST(ExeConfigTest, WithoutTreeEveryKeyIsAbsentAndTheKeyboardReadsPackets) {
    vireo::io::ExeConfig config;
    std::uintptr_t out[4] = {};
    EXPECT_EQ(0, config.getIntList("keyrepeat", out, 4));
    // The shared config has to be without a tree here, which is why the test that attaches one
    // detaches it again.
    EXPECT_EQ(0, vireo::io::getExeConfig().getIntList("keytable", out, 4));
    EXPECT_EQ(ReadMode::Packet, vireo::io::selectKeyRepeatSettings().mode);
}

TEST(ExeConfigTest, SectionsKeysAndCounts) {
    std::uintptr_t out[4] = {};
    {
        Gf::ConfigRoot* tree = makeTree("pelvon.exe", "keytable", "jp");
        vireo::io::ExeConfig config(tree);
        ASSERT_EQ(1, config.getIntList("keytable", out, 4));
        // Values come back in pointer-sized slots; a text value is the address of a C string. It
        // is read before the tree is deleted.
        EXPECT_STREQ("jp", reinterpret_cast<const char*>(out[0]));
        EXPECT_EQ(0, config.getIntList("keyrepeat", out, 4));
        delete tree;
    }
    {
        Gf::ConfigRoot* tree = makeTree("tarka.exe", "field_effect_mode", "1,2,3");
        // An empty second section must not hide the key found in the other one.
        tree->addElement(new Gf::ConfigElement("pelvon.exe"));
        vireo::io::ExeConfig config(tree);
        EXPECT_EQ(3, config.getIntList("field_effect_mode", out, 4));
        // Cleared so that a write past the limit shows: with room for one value the call returns
        // 1, not the 3 values present, and leaves the second slot alone.
        out[1] = 0;
        EXPECT_EQ(1, config.getIntList("field_effect_mode", out, 1));
        EXPECT_EQ(0u, out[1]);
        delete tree;
    }
    {
        // A key under a section of another name isn't found, although its spelling and value are
        // right.
        Gf::ConfigRoot* tree = makeTree("other.exe", "keyrepeat", "inputchar");
        EXPECT_EQ(0, vireo::io::ExeConfig(tree).getIntList("keyrepeat", out, 4));
        delete tree;
    }
}

TEST(ExeConfigTest, KeyRepeatChoosesTheReadMode) {
    struct Case {
        const char* value;
        ReadMode mode;
    } cases[] = {{"inputchar", ReadMode::InputChar}, {"packet", ReadMode::Packet}, {"InputChar", ReadMode::Packet},
                 {"other", ReadMode::Packet}};
    for (const Case& c : cases) {
        Gf::ConfigRoot* tree = makeTree("tarka.exe", "keyrepeat", c.value);
        vireo::io::getExeConfig().attach(tree);
        EXPECT_EQ(c.mode, vireo::io::selectKeyRepeatSettings().mode) << c.value;
        // The shared config outlives this loop, so it must let go of the tree before the tree is
        // deleted.
        vireo::io::getExeConfig().attach(nullptr);
        delete tree;
    }
}

TEST(ExeConfigTest, HolderIsCreatedOnceAndReplacingItDeletesTheDevice) {
    rig::reset();
    KeyboardDeviceHolder* holder = KeyboardDeviceHolder::get();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder, KeyboardDeviceHolder::get());
    EXPECT_EQ(holder->device(), getKeyboardDevice());
    // Creating the holder opens one device, and the repeated get() calls above opened no second
    // one.
    EXPECT_EQ(1u, rig::openDeviceCount());
    vireo::io::setKeyboardDeviceHolder(nullptr);
    EXPECT_EQ(0u, rig::openDeviceCount());
    KeyboardDeviceHolder* again = KeyboardDeviceHolder::get();
    // Compared with null and not with the old holder, since the allocator may well reuse the same
    // address.
    EXPECT_NE(nullptr, again);
    vireo::io::setKeyboardDeviceHolder(nullptr);
    rig::reset();
}

}  // namespace
