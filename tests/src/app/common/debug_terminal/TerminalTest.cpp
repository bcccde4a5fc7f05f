/*
 * Types into the debug terminal through a fake keyboard and checks what its shell does. A press
 * goes from the keyboard to its listeners and into the line being edited; Enter submits that line,
 * and the terminal's next update runs it and adds the answer to the output buffer, where the tests
 * read it back. The fixture creates the terminal before the keyboard is announced and clears the
 * process terminal when a test ends. Further down, the line buffer, the command parser, the
 * command table and the key table setting are tested without the fixture.
 */
#include <app/common/debug/GameDebug.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/debug_terminal/Shell.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <util/lib_gf/Config.h>
#include <util/lib_sys/DebugOptions.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace term = ::vireo::debug::terminal;
namespace kb = ::vireo::io::keyboard;

namespace {

// DirectInput codes of the keys the tests type.
constexpr std::uint32_t kA = 30, kE = 18, kH = 35, kK = 37, kM = 50, kO = 24, kU = 22, kY = 21;
constexpr std::uint32_t kP = 25, kN = 49, kSpace = 57, kEnter = 28, kUp = 200, kDown = 208, kLeft = 203;

// A keyboard whose modifiers the test sets.
class FakeKeyboard : public kb::IKeyboard {
public:
    void addListener(kb::IKeyboardListener* l) override { listeners.push_back(l); }
    void removeListener(kb::IKeyboardListener* l) override { std::erase(listeners, l); }
    void getState(kb::KeyState*) const override {}
    // Answers from the three flags at the moment of asking. press() does not touch them, so a test
    // sets a flag before the press and clears it afterwards.
    bool isModifierDown(const std::uint32_t* code) const override {
        return (*code == kb::kModShift && shift) || (*code == kb::kModControl && ctrl) || (*code == kb::kModAlt && alt);
    }
    bool isConnected() const override { return true; }
    void deviceHook1() override {}
    void setLayout(const std::uint32_t* l) override { layout = *l; }
    void deviceHook2(std::uint32_t) override {}
    void deviceHook3(std::uint32_t) override {}
    void setReadMode(const kb::ReadMode* m) override { mode = *m; }

    void press(std::uint32_t key) {
        // Iterates over a copy, since a callback may add or remove listeners and that would
        // invalidate iterators into the real list.
        auto copy = listeners;
        for (auto* l : copy) l->onKeyDown(&key, this);
        // The key-up follows only after all listeners had the key-down. It uses the same copy, so
        // a listener that removed itself meanwhile is still called once more.
        for (auto* l : copy) l->onKeyUp(&key, this);
    }

    std::vector<kb::IKeyboardListener*> listeners;
    bool shift = false, ctrl = false, alt = false;
    // Stays 99 until setLayout() is called, so the first test can tell that the terminal chose a
    // layout.
    std::uint32_t layout = 99;
    kb::ReadMode mode = kb::ReadMode::Packet;
};

class FakeDevice : public kb::IKeyboardDevice {
public:
    void addStateListener(kb::IDeviceStateListener* l) override { listeners.push_back(l); }
    void removeStateListener(kb::IDeviceStateListener* l) override { std::erase(listeners, l); }
    // The same keyboard is returned for any index.
    kb::IKeyboard* getKeyboard(std::uint32_t) override { return &keyboard; }
    void update() override {}
    // Tells the listeners registered so far. One added later hears nothing from this device, so
    // the terminal has to exist before the call.
    void attach() {
        for (auto* l : listeners) l->onAttached(&keyboard);
    }
    std::vector<kb::IDeviceStateListener*> listeners;
    FakeKeyboard keyboard;
};

class TerminalTest : public ::testing::Test {
protected:
    TerminalTest() {
        // Must come before attach(): the terminal gets its keyboard through the listener it
        // registers on this device.
        terminal_ = term::createDebugTerminal(&device_);
        term::setTerminal(terminal_);  // "exit" closes the process terminal
        device_.attach();
        terminal_->open();
        // The tests need the editor and the output buffer of the concrete Shell. The cast is
        // unchecked and relies on createDebugTerminal() having made a Shell.
        shell_ = static_cast<term::Shell*>(terminal_->getShell());
        // Executed directly and not typed, because typing already depends on the key table this
        // command selects.
        shell_->execute("loadkeys", {"us"}, shell_->output());  // US key table for the typing below
    }
    // The destructor body runs before the members are destroyed, so device_ still exists while the
    // process terminal is reset.
    ~TerminalTest() override { term::setTerminal(nullptr); }

    // Types text (lower-case letters and spaces) and Enter, then lets the shell run it.
    void run(const std::string& text) {
        type(text);
        device_.keyboard.press(kEnter);
        terminal_->update();
    }
    // Presses go out with whatever modifier flags are set at the time, which is how a test types
    // capitals.
    void type(const std::string& text) {
        for (char c : text) device_.keyboard.press(codeOf(c));
    }
    // Keys of one letter row have consecutive codes, so the code is the row's first code plus the
    // position: 'e' is third in the first row, 16 + 2 = 18, and 'k' is eighth in the second, 30 +
    // 7 = 37. Capitals, digits and punctuation are in no row and give 0.
    static std::uint32_t codeOf(char c) {
        static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const std::uint32_t kFirst[] = {16, 30, 44};
        if (c == ' ') return kSpace;
        for (int r = 0; r < 3; ++r)
            for (int i = 0; kRows[r][i] != '\0'; ++i)
                if (kRows[r][i] == c) return kFirst[r] + static_cast<std::uint32_t>(i);
        return 0;
    }
    // Control is held for both the key-down and the key-up, then released so that the letters
    // typed next are plain again.
    void ctrl(std::uint32_t key) {
        device_.keyboard.ctrl = true;
        device_.keyboard.press(key);
        device_.keyboard.ctrl = false;
    }
    std::vector<std::string> tail(std::uint32_t n) const {
        const term::LineBuffer& out = shell_->getOutput();
        std::vector<std::string> lines;
        // With fewer than n lines the loop starts at 0; the unsigned subtraction would wrap around
        // otherwise. With 5 lines and n = 2 it starts at 3, so the result runs from older to
        // newer.
        for (std::uint32_t i = out.count() > n ? out.count() - n : 0; i < out.count(); ++i)
            lines.emplace_back(out.line(i).c_str());
        return lines;
    }
    // The line still being edited, without the "> " prompt that the output and the drawn line
    // show.
    std::string line() const { return shell_->editor().line().c_str(); }

    FakeDevice device_;
    term::Terminal* terminal_;
    term::Shell* shell_;
};

TEST_F(TerminalTest, EchoJoinsWordsAndUnknownWordsAreReported) {
    EXPECT_EQ(device_.keyboard.layout, kb::kLayout3);  // no keytable setting
    run("  echo   a  b  ");
    // The submitted line is repeated with its spaces untouched, while echo writes each argument
    // followed by one space, hence the space at the end of "a b ".
    EXPECT_EQ(tail(2), (std::vector<std::string>{">   echo   a  b  ", "a b "}));
    // Capitals are typed with Shift.
    device_.keyboard.shift = true;
    type("echo");
    device_.keyboard.shift = false;
    device_.keyboard.press(kEnter);
    terminal_->update();
    // Command names are matched with their case, so "ECHO" does not find "echo".
    EXPECT_EQ(tail(2), (std::vector<std::string>{"> ECHO", "shell: ECHO: command not found"}));
    const std::uint32_t before = shell_->getOutput().count();
    run("");
    // An empty line adds its prompt and nothing else; in particular it is not reported as an
    // unknown command.
    EXPECT_EQ(shell_->getOutput().count(), before + 1);
    EXPECT_EQ(tail(1)[0], "> ");
}

// The terminal's own commands answer by name; the battle command is attached by nobody, so no
// name reaches it (detaching it changes nothing).
TEST_F(TerminalTest, TheTerminalsCommandsAnswerAndTheBattleCommandIsNotAmongThem) {
    // The four commands run in the loop and "exit", which is kept for last because it closes the
    // terminal.
    EXPECT_EQ(shell_->commandCount(), 5u);
    for (const char* name : {"snd", "echo", "loadkeys", "ti"}) {
        run(name);
        // The message for an unknown command is the last line written, so three lines are enough
        // to catch it however much a command prints.
        for (const std::string& l : tail(3)) EXPECT_EQ(l.find("command not found"), std::string::npos) << name << ": " << l;
    }
    // Detaching goes by the command object. This one was never attached, so the count has to stay
    // at five.
    shell_->detachCommand(&vireo::debug::battleCommand());
    EXPECT_EQ(shell_->commandCount(), 5u);
    run("battle");
    EXPECT_EQ(tail(1)[0], "shell: battle: command not found");
    run("exit");
    EXPECT_FALSE(terminal_->isOpen());
}

TEST_F(TerminalTest, LoadkeysAndTi) {
    run("loadkeys");
    EXPECT_EQ(tail(2), (std::vector<std::string>{"Usage:", " loadkeys (us | jp106)"}));
    run("loadkeys fr");
    EXPECT_EQ(tail(1)[0], "fr is not valid");
    run("loadkeys jp");  // "jp106" needs digits; a near miss is not valid
    EXPECT_EQ(tail(1)[0], "jp is not valid");
    run("ti");
    auto lines = tail(4);
    EXPECT_EQ(lines[0], "Terminal information");
    EXPECT_EQ(lines[1], "Memory for ShellString");
    // The byte count depends on what was allocated so far, so just the text around it is compared;
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(lines[2].rfind("  max : ", 0), 0u);
    EXPECT_EQ(lines[3].substr(lines[3].size() - 5), " byte");
    // The peak can equal the present use but never be below it.
    EXPECT_GE(term::shellStringBytesPeak(), term::shellStringBytesNow());
}

TEST_F(TerminalTest, KillAndYankRestoreTheLine) {
    type("abc");
    // Ctrl+A moves to the start, so Ctrl+K, which cuts from the cursor to the end, takes all of
    // "abc".
    ctrl(kA);
    ctrl(kK);
    EXPECT_EQ(line(), "");
    ctrl(kY);
    EXPECT_EQ(line(), "abc");
    // Yanking leaves the cursor behind the inserted text.
    EXPECT_EQ(shell_->editor().cursor(), 3u);
    // The cursor now stands before the 'c'. Ctrl+U still takes the whole line: cutting just the
    // part before the cursor would leave "c" and put "ab" in the kill buffer.
    device_.keyboard.press(kLeft);
    ctrl(kU);
    EXPECT_EQ(line(), "");
    EXPECT_EQ(std::string(shell_->editor().killBuffer().c_str()), "abc");
    type("ab");
    // Ctrl+H deletes the character before the cursor, as Backspace does.
    ctrl(kH);
    EXPECT_EQ(line(), "a");
    ctrl(kE);
    ctrl(kM);  // Ctrl+M submits
    terminal_->update();
    EXPECT_EQ(tail(2), (std::vector<std::string>{"> a", "shell: a: command not found"}));
}

TEST_F(TerminalTest, HistoryBrowsesNewestFirstAndRestoresTheTypedLine) {
    device_.keyboard.press(kUp);  // empty history: nothing
    EXPECT_EQ(line(), "");
    run("a");
    run("b");
    run("c");
    // Typed but not submitted. Browsing has to keep this line aside, because Down past the newest
    // entry brings it back.
    type("e");
    device_.keyboard.press(kUp);
    EXPECT_EQ(line(), "c");
    device_.keyboard.press(kUp);
    EXPECT_EQ(line(), "b");
    ctrl(kP);
    EXPECT_EQ(line(), "a");
    device_.keyboard.press(kUp);  // stays at the oldest
    EXPECT_EQ(line(), "a");
    // From "a" two steps lead over "b" to "c". Had the extra Up at the oldest entry been counted,
    // they would end at "b".
    device_.keyboard.press(kDown);
    device_.keyboard.press(kDown);
    EXPECT_EQ(line(), "c");
    ctrl(kN);
    EXPECT_EQ(line(), "e");
    // The cursor is placed at the end of the restored line.
    EXPECT_EQ(shell_->editor().cursor(), 1u);
}

TEST_F(TerminalTest, OutputKeepsTheNewestLinesAndPagingStops) {
    std::string text;
    // The last line gets no newline, since a trailing one would begin another, empty line and
    // shift the indices below.
    for (int i = 0; i < 400; ++i) text += "line" + std::to_string(i) + (i < 399 ? "\n" : "");
    shell_->output().write(text.c_str());
    // The buffer holds 384 lines, so of these 400 the first 16 are dropped and "line16" moves to
    // index 0.
    ASSERT_EQ(shell_->getOutput().count(), 384u);
    EXPECT_EQ(std::string(shell_->getOutput().line(0).c_str()), "line16");
    EXPECT_EQ(std::string(shell_->getOutput().line(383).c_str()), "line399");
    for (int i = 0; i < 10; ++i) terminal_->pageUp();
    // Scrolling back counts downwards from 0. Ten steps end at -6 because paging stops at the
    // oldest page.
    EXPECT_EQ(terminal_->scrollOffset(), -6);
    terminal_->pageDown();
    // One step forward gives -5 at once: the four steps beyond the limit were not stored up.
    EXPECT_EQ(terminal_->scrollOffset(), -5);
    // Alt+P pages up, any other key goes back to the newest lines.
    device_.keyboard.alt = true;
    device_.keyboard.press(kP);
    device_.keyboard.alt = false;
    EXPECT_EQ(terminal_->scrollOffset(), -6);
    device_.keyboard.press(kO);
    EXPECT_EQ(terminal_->scrollOffset(), 0);
}

TEST_F(TerminalTest, ClosedTerminalIgnoresKeysAndExitCloses) {
    run("exit");
    EXPECT_FALSE(terminal_->isOpen());
    type("abc");
    // Keys pressed while closed are discarded, not queued; after reopening, the line holds "ab"
    // alone.
    EXPECT_EQ(line(), "");
    terminal_->open();
    type("ab");
    EXPECT_EQ(line(), "ab");
}

// The grave key opens a closed terminal (its own key-up and character not typed), Escape
// closes it; while it is open the pads take no keys.
TEST_F(TerminalTest, TheGraveKeyOpensTheTerminalAndEscapeClosesIt) {
    constexpr std::uint32_t kGrave = 41, kEscape = 1;
    run("exit");
    ASSERT_FALSE(terminal_->isOpen());
    EXPECT_FALSE(vireo::io::keyboardTakenByTerminal());
    device_.keyboard.press(kGrave);
    ASSERT_TRUE(terminal_->isOpen());
    EXPECT_TRUE(vireo::io::keyboardTakenByTerminal());
    EXPECT_EQ(line(), "");
    device_.keyboard.press(kEscape);
    EXPECT_FALSE(terminal_->isOpen());
    EXPECT_FALSE(vireo::io::keyboardTakenByTerminal());
    EXPECT_EQ(line(), "");
}

// With typed text, the window's characters fill the line and the keys only edit: a letter key
// adds nothing of its own, Backspace and Enter still work; control characters are dropped, and
// the opening key's own character right after it opened is not typed.
TEST_F(TerminalTest, TypedTextFillsTheLineAndKeysOnlyEdit) {
    constexpr std::uint32_t kGrave = 41, kBackspace = 14;
    ASSERT_TRUE(term::useTypedText());
    // The fixture left the terminal open, so it is closed first to let the grave key do the
    // opening.
    terminal_->close();
    device_.keyboard.press(kGrave);
    term::typeTerminalText("`");
    // The tab is dropped but "~" stays: an opening character is swallowed just once, right after
    // the terminal opens.
    term::typeTerminalText("echo Hi!\t~");
    device_.keyboard.press(kA);
    EXPECT_EQ(line(), "echo Hi!~");
    // Removes the "~", which shows that editing keys act on text that arrived as characters.
    device_.keyboard.press(kBackspace);
    device_.keyboard.press(kEnter);
    terminal_->update();
    EXPECT_EQ(tail(2), (std::vector<std::string>{"> echo Hi!", "Hi! "}));
    // Closed, the text goes nowhere.
    terminal_->close();
    term::typeTerminalText("lost");
    terminal_->open();
    EXPECT_EQ(line(), "");
}

// Shared by the file because setMirror() is given a plain function, which cannot carry a vector of
// its own.
std::vector<std::string> gMirrored;
void mirrorInto(const char* line) { gMirrored.emplace_back(line); }

// A whole line run at once (the standard input's) runs closed or open, joins the history,
// leaves the line being typed alone, and every output line goes to the mirror as well.
TEST_F(TerminalTest, ARunLineLeavesTheTypedLineAndIsMirrored) {
    // The list outlives a single test, so it is emptied before use.
    gMirrored.clear();
    shell_->setMirror(&mirrorInto);
    type("ab");
    device_.keyboard.press(kLeft);
    shell_->runLine("echo x");
    shell_->runLine("nothing here");
    // Compared without any update in between, so runLine() executes at once and does not wait as a
    // typed line does.
    EXPECT_EQ(gMirrored, (std::vector<std::string>{"> echo x", "x ", "> nothing here",
                                                   "shell: nothing: command not found"}));
    EXPECT_EQ(line(), "ab");
    EXPECT_EQ(shell_->editor().cursor(), 1u);
    // Lines from runLine() are browsed like typed ones, the latest first.
    device_.keyboard.press(kUp);
    EXPECT_EQ(line(), "nothing here");
    run("exit");
    shell_->runLine("echo closed");
    EXPECT_EQ(tail(1), (std::vector<std::string>{"closed "}));
    shell_->setMirror(nullptr);
}

// Drawn while open: the output lines from (67, 22) 12 pixels apart, then the input line, whose
// cursor shows as "_" in the blink's odd phases; paged back, the input line is not drawn;
// closed, nothing is.
TEST_F(TerminalTest, TheOpenTerminalDrawsItsLinesAndTheBlinkingInputLine) {
    // Switches on debug drawing, which the texts read below depend on; the bit is cleared at the
    // end because it is not part of the fixture.
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, true);
    run("echo hi");
    type("ab");
    // Gives one frame's texts as "x,y text". The entries are copied before the frame's list is
    // emptied, and emptying it keeps one call's texts out of the next.
    auto drawn = [&] {
        terminal_->draw();
        std::vector<std::string> texts;
        for (const auto& t : vireo::debug::DebugDraw::screenTexts())
            texts.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + t.text);
        vireo::debug::DebugDraw::drawPrintedText(nullptr);  // empties the frame's list
        return texts;
    };
    const std::vector<std::string> first = drawn();
    // The checks below index from the back, so there must be at least the command, its answer and
    // the input line.
    ASSERT_GE(first.size(), 3u);
    // The entry's index gives its row: with five entries the command has index 2 and stands at 22
    // + 12 * 2 = 46.
    EXPECT_EQ(first[first.size() - 3], "67," + std::to_string(22 + 12 * int(first.size() - 3)) + " > echo hi");
    EXPECT_EQ(first[first.size() - 2].substr(first[first.size() - 2].find(' ') + 1), "hi ");
    auto text = [](const std::string& entry) { return entry.substr(entry.find(' ') + 1); };
    // Worked out from the counter, as its value at this point is not fixed: 14 / 15 = 0 shows no
    // cursor, 15 / 15 = 1 shows "_", 30 / 15 = 2 hides it again.
    auto expected = [&] { return (terminal_->blinkCounter() / 15) % 2 == 1 ? "> ab_" : "> ab"; };
    EXPECT_EQ(text(first.back()), expected());
    // Fifteen updates are one phase, so the cursor must have changed from whichever state it was
    // in.
    for (int i = 0; i < 15; ++i) terminal_->update();
    const std::string blinked = text(drawn().back());
    EXPECT_EQ(blinked, expected());
    EXPECT_NE(blinked, text(first.back()));
    terminal_->close();
    EXPECT_TRUE(drawn().empty());
    vireo::setDebugOptionBits(vireo::kDebugDrawWord, vireo::kDebugDrawSwitch, false);
}

// A keyboard already attached when the terminal is made reaches its shell all the same.
TEST(Terminal, AKeyboardAttachedBeforeTheTerminalReachesItsShell) {
    // Announces its keyboard from within addStateListener(), thus while the terminal is still
    // being created, so no attach() call is needed.
    class LateDevice : public FakeDevice {
    public:
        void addStateListener(kb::IDeviceStateListener* l) override {
            FakeDevice::addStateListener(l);
            l->onAttached(&keyboard);  // as the game's device tells a late listener
        }
    } device;
    term::Terminal* terminal = term::createDebugTerminal(&device);
    term::setTerminal(terminal);
    terminal->open();
    // No loadkeys here: this key gives "a" with the key table chosen by default too.
    device.keyboard.press(30);  // a
    EXPECT_EQ(std::string(static_cast<term::Shell*>(terminal->getShell())->editor().line().c_str()), "a");
    term::setTerminal(nullptr);
}

TEST(LineBuffer, SplitsAtNewlinesAndCutsOversizedWrites) {
    term::LineBuffer buffer(4);
    // Two adjacent newlines enclose an empty line and the last newline opens another, which makes
    // "a", "", "b", "".
    buffer.append("a\n\nb\n");
    ASSERT_EQ(buffer.count(), 4u);
    EXPECT_EQ(std::string(buffer.line(1).c_str()), "");
    EXPECT_EQ(std::string(buffer.line(3).c_str()), "");
    // Far more lines than twice the capacity in one write: only the newest remain.
    std::string big;
    // Makes 1001 lines, 0 to 999 and "end"; the four kept are 997, 998, 999 and "end".
    for (int i = 0; i < 1000; ++i) big += std::to_string(i) + "\n";
    big += "end";
    buffer.append(big.c_str());
    ASSERT_EQ(buffer.count(), 4u);
    EXPECT_EQ(std::string(buffer.line(0).c_str()), "997");
    EXPECT_EQ(std::string(buffer.line(3).c_str()), "end");
}

TEST(ParseCommandLine, WordsSplitAtSpacesOnlyAndStopAt256) {
    term::ShellString word;
    std::vector<term::ShellString> args;
    term::parseCommandLine("   ", word, args);
    EXPECT_TRUE(word.empty());
    EXPECT_TRUE(args.empty());
    // A tab is no separator and stays in the word; the run of two spaces yields no empty argument.
    term::parseCommandLine("go\tx  y", word, args);
    EXPECT_EQ(std::string(word.c_str()), "go\tx");
    ASSERT_EQ(args.size(), 1u);
    term::ShellString many = "cmd";
    for (int i = 0; i < 1000; ++i) many += " w";
    term::parseCommandLine(many, word, args);
    EXPECT_EQ(std::string(word.c_str()), "cmd");
    // The limit of 256 words includes the command, leaving 255 arguments. The "y" from the call
    // before is gone, so the list is replaced, not extended.
    EXPECT_EQ(args.size(), 255u);
}

TEST(HashDebugName, KnownValues) {
    // Null and the empty string are both accepted and hash differently, 0 and 1.
    EXPECT_EQ(term::hashDebugName(nullptr), 0u);
    EXPECT_EQ(term::hashDebugName(""), 1u);
    EXPECT_EQ(term::hashDebugName("a"), 1103527687u);
    EXPECT_EQ(term::hashDebugName("abc"), 352873594u);
}

// A command without output, for tests that need something to register.
class Counting : public term::ICommand {
public:
    void execute(const term::ShellString&, const std::vector<term::ShellString>&, term::IOutputStream&) override {
        ++calls;
    }
    int calls = 0;
};

TEST(Shell, CommandTableKeepsOrderAndDetachUnknownChangesNothing) {
    term::Shell shell(1);
    Counting a, b, unknown;
    shell.attachCommand("a", &a);
    shell.attachCommand("b", &b);
    shell.detachCommand(&unknown);
    EXPECT_EQ(shell.commandCount(), 2u);
    shell.detachCommand(&a);
    EXPECT_EQ(shell.commandCount(), 1u);
    // Names must be unique even for a different command object. EXPECT_DEATH runs the call in a
    // child process, so the failure does not end this one.
    EXPECT_DEATH(shell.attachCommand("b", &a), "registered twice");
}

TEST(Shell, TableRefusesThe257thCommand) {
    term::Shell shell(1);
    Counting c;
    std::vector<std::string> names;
    // All names are built before the first is attached and live to the end of the test, so the
    // pointers handed to the shell stay valid.
    for (int i = 0; i < 256; ++i) names.push_back("c" + std::to_string(i));
    // One command object may stand under many names; just the names have to differ.
    for (const std::string& n : names) shell.attachCommand(n.c_str(), &c);
    EXPECT_DEATH(shell.attachCommand("one_more", &c), "full");
}

TEST(NullTerminal, DoesNothing) {
    term::NullTerminal terminal;
    terminal.open();
    EXPECT_FALSE(terminal.isOpen());
    Counting c;
    // Even this terminal returns a shell that can be called, so its users need no null check.
    terminal.getShell()->attachCommand("x", &c);
    EXPECT_EQ(terminal.getShell()->getInputLine().size(), 0u);
    EXPECT_EQ(terminal.getShell()->getCursorColumn(), 0u);
}

}  // namespace

// The "keytable" setting names one of the four key tables; anything else, or none, is 3.
TEST(ShellKeyTable, TheSettingSelectsTheKindByName) {
    struct Case {
        const char* value;  // null: no setting
        std::uint32_t kind;
    } cases[] = {{"us_101_caps_is_ctrl_l", 2}, {"us_101", 1}, {"jp_106", 0}, {"us_102", 3}, {nullptr, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        Gf::ConfigRoot tree;
        auto* section = new Gf::ConfigElement("tarka.exe");
        if (c.value) section->addDetail(new Gf::ConfigDetail("keytable", c.value));
        tree.addElement(section);
        // The configuration is given the address of a local tree, so it is detached again before
        // the tree goes out of scope at the end of each round.
        vireo::io::getExeConfig().attach(&tree);
        EXPECT_EQ(c.kind, term::selectShellKeyTable());
        vireo::io::getExeConfig().attach(nullptr);
    }
    // Here no tree is attached at all, unlike the null case above, which has the section without
    // the setting.
    EXPECT_EQ(3u, term::selectShellKeyTable());
}
