/*
 * Drives the on-screen text entry through a simulated window system, from key, character,
 * composition or pad input to the text handed back. Input is queued on a fake main window, whose
 * procedure the entry replaces while it exists. What the entry lets through lands in gMainSaw, so
 * a test can tell a consumed message from one passed on. A run goes create(), open(), input,
 * update(), then getResult() and getText(), and isDone() turns true only in update(). Cursor
 * positions count bytes of the encoded text, while length() and the maximum count characters.
 */
#include <app/osdep/win/osk/OskImpl.h>
#include <app/osdep/win/osk/TextEntry.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/osdep/win/osk/TextInputWindow.h>
#include <app/common/gui/product/tarka/common/GuiMainSnsMsgEdit.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <plat/window/Subclass.h>
#include <plat/window/Testing.h>
#include <plat/window/TextInput.h>
#include <plat/window/TextInputTesting.h>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;
namespace fw = Varn::Kiva::Engine::Fw::Framework;
namespace gui = vireo::gui;
using vireo::io::osk::OskImpl;
using vireo::io::osk::TextEntry;
using vireo::io::osk::TextInputWindow;

// Sounds and a font of 10 pixels per byte.
class FakeGui : public gui::GuiManager {
public:
    void playSound(std::int32_t n) override { sounds.push_back(n); }
    void playCursorSound() override { sounds.push_back(kCursor); }
    std::int32_t measureTextWidth(const char* text) override { return std::int32_t(std::strlen(text)) * 10; }

    // Stands for the cursor sound in the list, so that it can be told from the numbered sounds,
    // which are 3, 4, 5 and 74 in these tests.
    static constexpr std::int32_t kCursor = -1;
    std::vector<std::int32_t> sounds;
};

std::vector<pw::Message> gMainSaw;  // what reached the main window's own procedure

// Records first, then hands on to the default procedure. That second step matters: it is what
// turns a committed composition into character messages, which the composition test counts.
std::int64_t MainProc(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    gMainSaw.push_back(pw::Message{w, m, wp, lp, 0});
    return pw::defWindowProc(w, m, wp, lp);
}

class TextEntryTest : public ::testing::Test {
protected:
    // The ASSERTs here are fatal, so a failed setup skips the test body. The configuration and the
    // GUI manager are registered by pointer to fixture members, which is why TearDown has to clear
    // both.
    void SetUp() override {
        rig::reset();
        gMainSaw.clear();
        ASSERT_TRUE(pw::registerClass("Main", &MainProc));
        window = pw::createWindow("Main", "", pw::style::kPopup, 0, 0, 1280, 720, 0);
        // The window handle is an integer carried in a pointer field. The entry finds its main
        // window through this configuration, so it has to be set before create().
        configuration.window = reinterpret_cast<void*>(static_cast<std::intptr_t>(window));
        fw::SetInitialConfiguration(&configuration);
        ASSERT_TRUE(gui::createProductIds());
        gui::setGuiManager(&fakeGui);
    }
    // The entry goes first, while the window it hooks and the GUI manager whose input state it
    // clears still exist. destroy() also has to accept an entry that was never created or is
    // already destroyed, since some tests leave it so.
    void TearDown() override {
        entry.destroy();
        gui::setGuiManager(nullptr);
        gui::destroyProductIds();
        fw::SetInitialConfiguration(nullptr);
        vireo::main::testing::resetRegionSettings();
        rig::reset();
    }

    // Drains the queue completely, including messages that handling another message adds, such as
    // the characters made from a composition. Expectations checked before this would see the old
    // state.
    void Pump() {
        pw::Message m;
        while (pw::peekMessage(&m, true)) pw::dispatchMessage(&m);
    }
    void Type(const std::string& ascii) {
        for (char c : ascii) rig::typeCharacter(window, char16_t(c));
        Pump();
    }
    void Key(std::uint64_t vk) {
        rig::tapKey(window, vk);
        Pump();
    }
    // An ASSERT that fails here leaves only this helper, not the calling test, which goes on and
    // fails at its own expectations.
    void Compose(const std::u16string& text) {
        ASSERT_TRUE(rig::composeText(window, text));
        ASSERT_TRUE(rig::commitComposition(window));
        Pump();
    }
    // Null until create() has made an impl. Each open() may bring a new window, so tests ask again
    // instead of keeping the pointer.
    TextInputWindow* Window() const { return entry.impl() ? entry.impl()->window() : nullptr; }
    std::string Text() const { return Window() ? Window()->text() : "<none>"; }
    // The buffer is filled with Z so that a missing or misplaced terminator shows up in the
    // comparison. Capacity includes the terminator and must be at least 1.
    std::string Result(std::int32_t capacity = 64) const {
        std::vector<char> buffer(std::size_t(capacity), 'Z');
        entry.getText(buffer.data(), capacity);
        return buffer.data();
    }
    // Counts since SetUp, not since the last call, so later expectations add up or compare with an
    // earlier count. With lParamBits at 0 the message alone decides; otherwise all the given bits
    // must be set.
    int MainSaw(std::uint32_t message, std::int64_t lParamBits = 0) const {
        int n = 0;
        for (const pw::Message& m : gMainSaw) n += m.message == message && (m.lParam & lParamBits) == lParamBits;
        return n;
    }

    FakeGui fakeGui;
    fw::InitialConfiguration configuration{0, nullptr};
    pw::Window window = 0;
    TextEntry entry;
};

TEST_F(TextEntryTest, TheNinthCharacterIsRefusedAtMaximumLengthEight) {
    ASSERT_TRUE(entry.create("Name", 8));
    entry.open("");
    Type("ABCDEFGHI");
    EXPECT_EQ("ABCDEFGH", Text());
    EXPECT_EQ(8, Window()->cursor());
    EXPECT_EQ(80, Window()->caretX());
    EXPECT_EQ("ABCDEFGH", Result());
    // Accepted characters go on to the main window; the refused one is consumed.
    EXPECT_EQ(8, MainSaw(pw::msg::kChar));

    // Only printable ASCII is typed; the rest passes by untouched.
    Key(pw::vk::kBack);
    // Backspace left seven characters, so there is room for one. Only the space is taken, but all
    // four messages reach the main window, giving 8 + 4.
    for (char16_t c : {u'\t', u'\x7f', u'か', u' '}) rig::typeCharacter(window, c);
    Pump();
    EXPECT_EQ("ABCDEFG ", Text());
    EXPECT_EQ(8 + 4, MainSaw(pw::msg::kChar));
}

TEST_F(TextEntryTest, CompositionsInsertAtTheCursorAndAreCutAtTheMaximum) {
    rig::setImeKeyboardLayout(true);
    ASSERT_TRUE(entry.create("Name", 8));
    entry.open("");
    rig::ImeState ime;
    ASSERT_TRUE(rig::imeState(window, &ime));
    EXPECT_TRUE(ime.open);
    EXPECT_EQ((pw::Point{328, 128}), ime.compositionWindow);

    Compose(u"かな");
    EXPECT_EQ("\x82\xa9\x82\xc8", Text());
    // The default handling turned the result into characters too; they were not taken twice.
    EXPECT_EQ(2, MainSaw(pw::msg::kChar));
    // Moves from byte 4 to byte 2, between the two characters, so the next composition has to land
    // in the middle.
    Key(pw::vk::kLeft);
    Type("x");  // the editor is open: typed characters come through compositions only
    Compose(u"x");
    EXPECT_EQ("\x82\xa9x\x82\xc8", Text());

    // Five units fit; a composition of eight is cut to them.
    Compose(u"漢字漢字漢字漢字");
    // Three characters were there and five are added, which makes 8 although the text is 15 bytes
    // long. The insertion goes before the last character, which stays at the end.
    EXPECT_EQ(8, Window()->length());
    EXPECT_EQ("\x82\xa9x\x8a\xbf\x8e\x9a\x8a\xbf\x8e\x9a\x8a\xbf\x82\xc8", Text());
    // Full: a further composition is consumed before the main window sees it.
    const int before = MainSaw(pw::msg::kImeComposition, pw::gcs::kResultString);
    // The count is limited to compositions carrying a result string, because other composition
    // messages may still pass.
    Compose(u"字");
    EXPECT_EQ(before, MainSaw(pw::msg::kImeComposition, pw::gcs::kResultString));
    EXPECT_EQ(8, Window()->length());

    // A cancelled composition changes nothing.
    Key(pw::vk::kBack);
    ASSERT_TRUE(rig::composeText(window, u"字"));
    ASSERT_TRUE(rig::cancelComposition(window));
    Pump();
    EXPECT_EQ(7, Window()->length());
    Key(pw::vk::kReturn);
    entry.update();
    EXPECT_TRUE(entry.isDone());
    EXPECT_EQ(0, entry.getResult());
    EXPECT_EQ("\x82\xa9x\x8a\xbf\x8e\x9a\x8a\xbf\x8e\x9a\x82\xc8", Result());
}

// The text is one, two and one bytes wide, so the valid cursor positions are 0, 1, 3 and 4, and
// never 2. A key that changes nothing must also be silent: four presses of Left from 4 give 3, 1,
// 0, 0 and just three sounds.
TEST_F(TextEntryTest, EditingKeysWalkWholeCharacters) {
    ASSERT_TRUE(entry.create("Name", 8));
    struct Case {
        const char* what;
        std::vector<std::uint64_t> keys;
        std::string text;
        std::int32_t cursor;
        std::vector<std::int32_t> sounds;
    } cases[] = {
        {"backspace before a two-byte character", {pw::vk::kLeft, pw::vk::kBack}, "ab", 1, {5, 74}},
        {"left over it", {pw::vk::kLeft, pw::vk::kLeft}, "a\x82\xa9" "b", 1, {5, 5}},
        {"right at the end does nothing", {pw::vk::kRight}, "a\x82\xa9" "b", 4, {}},
        {"left at the start does nothing",
         {pw::vk::kLeft, pw::vk::kLeft, pw::vk::kLeft, pw::vk::kLeft},
         "a\x82\xa9" "b",
         0,
         {5, 5, 5}},
        {"right over it", {pw::vk::kLeft, pw::vk::kLeft, pw::vk::kLeft, pw::vk::kRight, pw::vk::kRight},
         "a\x82\xa9" "b", 3, {5, 5, 5, FakeGui::kCursor, FakeGui::kCursor}},
        {"backspace at the start", {pw::vk::kLeft, pw::vk::kLeft, pw::vk::kLeft, pw::vk::kBack}, "a\x82\xa9" "b", 0, {5, 5, 5}},
        {"backspace twice", {pw::vk::kBack, pw::vk::kBack}, "a", 1, {74, 74}},
    };
    for (const Case& c : cases) {
        entry.open("");
        const char16_t text[] = u"aかb";
        // Inserts directly, because a typed non-ASCII character would be refused. The cursor ends
        // at byte 4, where each case starts.
        Window()->insert(text, 3);
        fakeGui.sounds.clear();
        for (std::uint64_t key : c.keys) Key(key);
        EXPECT_EQ(c.text, Text()) << c.what;
        EXPECT_EQ(c.cursor, Window()->cursor()) << c.what;
        EXPECT_EQ(c.cursor * 10, Window()->caretX()) << c.what;
        EXPECT_EQ(c.sounds, fakeGui.sounds) << c.what;
        // The keys are the text entry's own.
        EXPECT_EQ(0, MainSaw(pw::msg::kKeyDown)) << c.what;
    }
    // Deleting reaches the result too, so a removed character is never handed out.
    entry.open("");
    Type("abc");
    Key(pw::vk::kBack);
    Key(pw::vk::kReturn);
    entry.update();
    EXPECT_EQ("ab", Result());
}

// Closing takes two steps: the key closes the window at once, and the next update() makes the
// result available and clears the input state. The first key decides, so Enter after Escape must
// leave the result at 1 and play no second sound.
TEST_F(TextEntryTest, EscapeGivesResultOneWithTheTextSoFarAndEnterZero) {
    ASSERT_TRUE(entry.create("Name", 8));
    const struct {
        std::uint64_t key;
        std::int32_t result;
        std::int32_t sound;
    } cases[] = {{pw::vk::kEscape, 1, 3}, {pw::vk::kReturn, 0, 4}};
    for (const auto& c : cases) {
        fakeGui.sounds.clear();
        entry.open("initial");
        EXPECT_EQ("", Result());  // a new window starts empty, and so does its result
        EXPECT_TRUE(fakeGui.getInputState() & gui::GuiManager::kTextEntryActive);
        EXPECT_FALSE(entry.isDone());
        Type("ab");
        Key(c.key);
        EXPECT_EQ(gui::GuiProduct::kClosed, Window()->stateByte());
        Type("cd");  // a closed window takes nothing more
        Key(pw::vk::kReturn);
        EXPECT_FALSE(entry.isDone());
        entry.update();
        EXPECT_TRUE(entry.isDone());
        EXPECT_FALSE(fakeGui.getInputState() & gui::GuiManager::kTextEntryActive);
        EXPECT_EQ(c.result, entry.getResult()) << c.key;
        EXPECT_EQ("ab", Result()) << c.key;
        EXPECT_EQ(std::vector<std::int32_t>{c.sound}, fakeGui.sounds) << c.key;
    }
    EXPECT_EQ(u"initial", std::u16string(entry.initialText()));
    EXPECT_EQ(u"Name", std::u16string(entry.title()));
    // Other keys are the main window's.
    Key(0x70);
    // The total of 1 covers the whole test, so it also shows that Escape and Enter, even the Enter
    // sent to a closed window, never got through.
    EXPECT_EQ(1, MainSaw(pw::msg::kKeyDown));
}

// The text is four bytes and needs a capacity of 5. At 3, two bytes could be stored, but the
// second would be half of the two-byte character, so only "a" comes back; at 4 that character fits
// whole.
TEST_F(TextEntryTest, GetTextNeverCutsACharacter) {
    ASSERT_TRUE(entry.create("Name", 8));
    entry.open("");
    rig::setImeKeyboardLayout(false);
    Type("a");
    Window()->insert(u"か", 1);
    Type("b");  // copies the whole text to the result
    const struct {
        std::int32_t capacity;
        std::string text;
    } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\x82\xa9"}, {5, "a\x82\xa9" "b"}, {64, "a\x82\xa9" "b"}};
    for (const auto& c : cases) EXPECT_EQ(c.text, Result(c.capacity)) << c.capacity;
}

TEST_F(TextEntryTest, ThePadConfirmsCancelsAndMovesWhileTheKeyboardStandsInForNoPad) {
    vireo::io::PadState pads[2];
    pads[0].keyboardEmulation = 1;
    pads[1].keyboardEmulation = 1;
    vireo::io::Hid hub;
    hub.pads[0] = &pads[0];
    hub.pads[1] = &pads[1];
    vireo::io::setHid(&hub);
    vireo::io::confirmButtonMask = 0x20;
    vireo::io::cancelButtonMask = 0x80;

    ASSERT_TRUE(entry.create("Name", 8));
    // Confirm and cancel are read from the newly pressed buttons, moves from the repeated ones.
    // The first two cases leave the entry open, so the following open() replaces a running window,
    // and the pads must still get their 1 back once a later case finishes.
    const struct {
        std::uint32_t pressed, moves;
        std::int32_t result;  // -1: still open
        std::int32_t cursor;
    } cases[] = {
        {0, vireo::io::pad::kLeftButtonLeft, -1, 1},
        {0, vireo::io::pad::kLeftButtonRight, -1, 2},
        {0x20, 0, 0, 2},
        {0x80, 0, 1, 2},
    };
    for (const auto& c : cases) {
        entry.open("");
        EXPECT_EQ(0, pads[0].keyboardEmulation);
        EXPECT_EQ(0, pads[1].keyboardEmulation);
        Type("ab");
        // Typing leaves the cursor at the end, where a move right would show nothing, so it is
        // first put back to 1.
        if (c.moves == vireo::io::pad::kLeftButtonRight) Key(pw::vk::kLeft);
        pads[0].pressed = c.pressed;
        pads[0].repeated = c.moves;
        Window()->getHidListener()->onInput(gui::GuiProduct::kFirstPadHidId, Window());
        EXPECT_EQ(c.cursor, Window()->cursor());
        entry.update();
        EXPECT_EQ(c.result >= 0, entry.isDone());
        if (c.result >= 0) {
            EXPECT_EQ(c.result, entry.getResult());
            EXPECT_EQ(1, pads[0].keyboardEmulation);
            EXPECT_EQ(1, pads[1].keyboardEmulation);
        }
    }
    // Done here and not left to TearDown, because the hub and pads are locals that are gone by
    // then.
    entry.destroy();  // the open window goes, and the pads get the keyboard back
    EXPECT_EQ(1, pads[0].keyboardEmulation);
    vireo::io::setHid(nullptr);
    hub.pads[0] = hub.pads[1] = nullptr;
}

TEST_F(TextEntryTest, DestroyUnhooksTheMainWindowAndClosesTheEditor) {
    rig::setImeKeyboardLayout(true);
    // A maximum of zero is refused, and so is a second create() while an entry exists; the refused
    // call must leave the first hook in place.
    ASSERT_FALSE(entry.create("Name", 0));
    ASSERT_TRUE(entry.create("Name", 4));
    ASSERT_FALSE(entry.create("Again", 4));
    EXPECT_EQ(&OskImpl::windowProc, pw::getWindowProc(window));
    EXPECT_EQ(entry.impl(), pw::getProperty(window, "OskImpl"));
    entry.open("");
    EXPECT_TRUE(pw::isImeOpen(window));
    entry.destroy();
    EXPECT_EQ(&MainProc, pw::getWindowProc(window));
    EXPECT_EQ(nullptr, pw::getProperty(window, "OskImpl"));
    EXPECT_FALSE(pw::isImeOpen(window));
    EXPECT_FALSE(fakeGui.getInputState() & gui::GuiManager::kTextEntryActive);

    // A later subclass over the text entry keeps its chain when the entry goes.
    static pw::WindowProc below = nullptr;
    ASSERT_TRUE(entry.create("Name", 4));
    // The lambda has to convert to a plain function pointer and so cannot capture, which is why
    // the procedure below it is static.
    below = pw::setWindowProc(window, [](pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
        return pw::callWindowProc(below, w, m, wp, lp);
    });
    EXPECT_EQ(&OskImpl::windowProc, below);
    const pw::WindowProc top = pw::getWindowProc(window);
    entry.destroy();
    // The entry is no longer on top, so putting MainProc back would cut out the later subclass.
    // The top procedure therefore stays, and still calls into the entry's old one.
    EXPECT_EQ(top, pw::getWindowProc(window));
    Key(pw::vk::kBack);  // reaches the main window through the orphaned layer unharmed
    EXPECT_EQ(1, MainSaw(pw::msg::kKeyDown));
}

// With no configuration, create() still succeeds but hooks nothing. Calling cancel() on the window
// directly takes the place of pad input.
TEST_F(TextEntryTest, WithoutAMainWindowOnlyThePadWorks) {
    fw::SetInitialConfiguration(nullptr);
    ASSERT_TRUE(entry.create("Name", 4));
    entry.open("");
    EXPECT_EQ(&MainProc, pw::getWindowProc(window));
    Window()->cancel();
    entry.update();
    EXPECT_TRUE(entry.isDone());
    EXPECT_EQ(1, entry.getResult());
}

TEST_F(TextEntryTest, WesternLanguagesWriteTheLatinRowAndStepOverWholeCharacters) {
    vireo::main::setLanguage(1);
    vireo::main::markRegionSettingsReady();
    rig::setImeKeyboardLayout(true);
    ASSERT_TRUE(entry.create("Name", 8));
    entry.open("");
    // An accented letter takes its Latin-row code; a letter the encoding lacks, the square.
    Compose(u"é한x");
    EXPECT_EQ("\x85\xc8\x81\xa0" "x", Text());
    EXPECT_EQ(3, Window()->length());
    // The text is 5 bytes: Left steps over "x" to 4, Backspace removes the two-byte square and
    // leaves 2, and Left then Right goes to 0 and back to 2, so the Latin-row code also moves as
    // one character.
    Key(pw::vk::kLeft);
    EXPECT_EQ(4, Window()->cursor());
    Key(pw::vk::kBack);
    EXPECT_EQ("\x85\xc8" "x", Text());
    Key(pw::vk::kLeft);
    Key(pw::vk::kRight);
    EXPECT_EQ(2, Window()->cursor());
    Key(pw::vk::kReturn);
    entry.update();
    EXPECT_EQ("\x85\xc8" "x", Result());
    EXPECT_EQ("\x85\xc8", Result(3));  // 2 bytes fit, the "x" does not
}

// The message editor of the social-network screens runs this entry once it is published: the
// typed text reaches its listener cut at a whole character within the caller's buffer.
TEST_F(TextEntryTest, ThePublishedEntryRunsTheMessageEditor) {
    struct Listener : vireo::gui::tarka::common::SnsMsgEditListener {
        void onDecided(const char* text) override { decided.push_back(text); }
        void onCancelled() override { ++cancels; }
        std::vector<std::string> decided;
        int cancels = 0;
    } listener;
    // After this the editor makes its own TextEntry, so the fixture's entry stays unused. The cast
    // below confirms which kind was made.
    TextEntry::publish();
    // Serves as both input and limit: its content becomes the initial text, and its size leaves
    // three bytes plus the terminator for the answer.
    char buffer[4] = "x";
    auto* editor = new vireo::gui::tarka::common::GuiMainSnsMsgEdit("Title", 8, buffer, sizeof buffer, &listener, 0);
    auto* running = dynamic_cast<TextEntry*>(editor->entry());
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(u"x", std::u16string(running->initialText()));
    EXPECT_TRUE(fakeGui.getInputState() & gui::GuiManager::kTextEntryActive);
    rig::setImeKeyboardLayout(false);
    Type("a");
    running->impl()->window()->insert(u"か", 1);
    Type("b");
    Key(pw::vk::kReturn);
    // The Enter key only closes the window; this update notices it and calls the listener.
    editor->update(0.0f);
    EXPECT_FALSE(editor->isEditing());
    EXPECT_FALSE(fakeGui.getInputState() & gui::GuiManager::kTextEntryActive);
    ASSERT_EQ(listener.decided.size(), 1u);
    EXPECT_EQ(listener.decided[0], "a\x82\xa9") << "the b does not fit, and the two-byte character is whole";
    EXPECT_EQ(listener.cancels, 0);
    // The factory outlives the test unless cleared, and later editors would go on using it.
    gui::GuiTextEntry::setFactory(nullptr);
    delete editor;
}

}  // namespace
