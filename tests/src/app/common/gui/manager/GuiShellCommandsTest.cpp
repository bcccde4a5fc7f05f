// The GUI's debug-shell commands over the stand-in clipboard: what each sends to the GUI from
// its arguments or the clipboard, and their registration on a real shell with the GUI's start
// and shutdown.
#include <app/common/debug_terminal/Shell.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiShellCommands.h>
#include <app/common/gui/product/hud/GuiSubLocationTitle.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/title/GuiCreditRoll.h>
#include <app/common/main/RegionSettings.h>

#include <plat/window/Testing.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../GuiWindowResources.h"

namespace vireo::gui::test {
namespace shell_commands_test {

using debug::terminal::ShellString;

// A shell that records registrations in order and finds a command by its name.
class RecordingShell : public debug::terminal::NullShell {
public:
    // Unlike the real shell it accepts a name twice, so a repeated registration would show up as
    // extra entries in the log.
    void attachCommand(const char* name, debug::terminal::ICommand* command) override {
        log.push_back("+" + std::string(name));
        table.emplace_back(name, command);
    }
    // Removes one entry per call, the first that holds the object. A command registered under two
    // names therefore has to be detached twice, and an unknown one leaves a "-?" in the log.
    void detachCommand(debug::terminal::ICommand* command) override {
        for (auto it = table.begin(); it != table.end(); ++it)
            if (it->second == command) {
                log.push_back("-" + it->first);
                table.erase(it);
                return;
            }
        log.push_back("-?");
    }
    // Null for a name that was never attached or has been detached; run() turns that into a test
    // failure.
    debug::terminal::ICommand* find(const ShellString& name) const {
        for (const auto& [n, c] : table)
            if (name == n.c_str()) return c;
        return nullptr;
    }
    std::vector<std::string> log;
    std::vector<std::pair<std::string, debug::terminal::ICommand*>> table;
};

class GuiShellCommandsTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        // Clipboard texts convert to the game's text of the current language.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        // Both forms null means an empty clipboard, so a test that sets nothing does not depend on
        // what an earlier one left there.
        plat::window::testing::setClipboardForms(nullptr, nullptr);
        registerGuiShellCommands(&shell_);
    }
    // Unregistering takes no argument and so works on the shell given at registration. It has to
    // come before the members are destroyed, shell_ among them.
    void TearDown() override {
        unregisterGuiShellCommands();
        plat::window::testing::setClipboardForms(nullptr, nullptr);
        main::testing::resetRegionSettings();
        GuiSystemWindowTest::TearDown();
    }
    // Null makes a form absent, which is not the same as an empty text: the message command falls
    // back to the ANSI form only when the Unicode one is absent.
    void clipboard(const char16_t* unicode, const char* ansi = nullptr) {
        const std::u16string u(unicode ? unicode : u"");
        const std::string a(ansi ? ansi : "");
        plat::window::testing::setClipboardForms(unicode ? &u : nullptr, ansi ? &a : nullptr);
    }
    // One command line as the shell splits it, then a GUI frame.
    void run(const char* line) {
        ShellString word;
        std::vector<ShellString> arguments;
        debug::terminal::parseCommandLine(ShellString(line), word, arguments);
        debug::terminal::ICommand* command = shell_.find(word);
        // An ASSERT in a helper returns from the helper alone, so the calling test goes on after
        // this failure.
        ASSERT_NE(command, nullptr) << line;
        // The command comes from the recording shell, but its output goes to output_, a real shell
        // that serves no other purpose here.
        command->execute(word, arguments, output_.output());
        manager->update(0.016f);
    }
    template <class T>
    std::vector<T*> screens() {
        // Collected into a list first, so callers can destroy products without disturbing the walk
        // along the manager's chain.
        std::vector<T*> out;
        for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
        return out;
    }
    template <class T>
    void destroyAll() {
        // The frame after the requests lets the manager finish the removal, so the next case of a
        // table starts without leftovers and can expect exactly one screen.
        for (T* t : screens<T>()) manager->destroyProduct(t->getId(), false);
        manager->update(0.016f);
    }

    RecordingShell shell_;
    debug::terminal::Shell output_{1};
};

TEST_F(GuiShellCommandsTest, CommandsJoinARealShellInTableOrderAndLeaveItInReverse) {
    const std::vector<std::string> attached{"+guicinema", "+guimsg", "+guimsgA", "+guisubloc", "+guitalk", "+guicredit"};
    EXPECT_EQ(shell_.log, attached);
    unregisterGuiShellCommands();
    // The message object leaves twice, once for each of its names.
    const std::vector<std::string> detached{"-guicredit", "-guitalk", "-guisubloc", "-guimsg", "-guimsgA", "-guicinema"};
    // The first six entries are the registrations checked above. In strict reverse order guimsgA
    // would leave before guimsg, but both calls pass the same object and the recording shell drops
    // its first entry, which is guimsg.
    EXPECT_EQ(std::vector<std::string>(shell_.log.begin() + 6, shell_.log.end()), detached);
    EXPECT_TRUE(shell_.table.empty());

    // On the real shell: beside its own two commands, a duplicate name would stop the program,
    // so a second registration must add nothing.
    debug::terminal::Shell real(1);
    // Measured and not assumed, so the test holds whatever number of commands the shell brings
    // along.
    const std::uint32_t own = real.commandCount();
    registerGuiShellCommands(&real);
    registerGuiShellCommands(&real);
    EXPECT_EQ(real.commandCount(), own + 6);
    unregisterGuiShellCommands();
    EXPECT_EQ(real.commandCount(), own);
    EXPECT_FALSE(guiShellCommandsRegistered());
    // Empties the collected reports, so that the count below concerns the second unregistering
    // alone.
    reports();
    unregisterGuiShellCommands();  // none registered: no shell is asked (no "not registered" report)
    EXPECT_EQ(count(reports(), "detachCommand"), 0);
    // Puts back the state SetUp left, so TearDown has a registration to undo as in the other
    // tests.
    registerGuiShellCommands(&shell_);
}

// Two arguments fill both names, a single one the second name only. Clipboard text is split at its
// first line break, with a carriage return before it dropped: one, two and three give "one" and
// "two\nthree". Text without a break goes into both names.
TEST_F(GuiShellCommandsTest, SubLocationTitlesFromArgumentsOrTheClipboardsLines) {
    struct Case {
        const char* line;
        const char16_t* clipboard;  // null: nothing on the clipboard
        const char* first;
        const char* second;
    } cases[] = {
        {"guisubloc North Gate", nullptr, "North", "Gate"},
        {"guisubloc Gate", nullptr, "", "Gate"},
        {"guisubloc", u"a\r\nb", "a", "b"},
        {"guisubloc", u"one\ntwo\nthree", "one", "two\nthree"},
        {"guisubloc", u"whole", "whole", "whole"},
    };
    for (const Case& c : cases) {
        clipboard(c.clipboard);
        run(c.line);
        const std::vector<GuiSubLocationTitle*> titles = screens<GuiSubLocationTitle>();
        ASSERT_EQ(titles.size(), 1u) << c.line;
        EXPECT_STREQ(titles[0]->nameA(), c.first) << c.line;
        EXPECT_STREQ(titles[0]->nameB(), c.second) << c.line;
        destroyAll<GuiSubLocationTitle>();
    }
    clipboard(nullptr);
    run("guisubloc");
    EXPECT_TRUE(screens<GuiSubLocationTitle>().empty()) << "nothing on the clipboard: nothing shown";
}

// A single word is the text itself; with two, the first is the speaker. The clipboard follows the
// same rule by lines. The report cuts the text after 15 characters, so "from the clipboard" is
// expected as "from the clipbo".
TEST_F(GuiShellCommandsTest, TalkLinesTakeASpeakerOnlyWhenGivenOne) {
    struct Case {
        const char* line;
        const char16_t* clipboard;
        const char* report;  // the text id, at most 15 characters
    } cases[] = {
        {"guitalk x", nullptr, "[GUI] addAutoTalkLog(x)\n"},
        {"guitalk wren hello", nullptr, "[GUI] addAutoTalkLog(hello)\n"},
        {"guitalk", u"wren\r\nfrom the clipboard", "[GUI] addAutoTalkLog(from the clipbo)\n"},
        {"guitalk", u"just a line", "[GUI] addAutoTalkLog(just a line)\n"},
    };
    for (const Case& c : cases) {
        clipboard(c.clipboard);
        reports();
        run(c.line);
        EXPECT_EQ(count(reports(), c.report), 1) << c.line;
    }
    clipboard(nullptr);
    reports();
    run("guitalk");
    EXPECT_EQ(count(reports(), "addAutoTalkLog"), 0) << "no clipboard text: no line";
}

// Unicode text is preferred by guimsg, with the ANSI form as a fallback, while guimsgA takes the
// ANSI form even when both are present. The sample has bytes outside ASCII and is compared byte
// for byte, so a conversion on the way would show.
TEST_F(GuiShellCommandsTest, MessagesTakeTheirArgumentTheClipboardsUnicodeTextOrItsAnsiText) {
    const char* ansi = "from \x82\xa0nsi";
    struct Case {
        const char* line;
        const char16_t* unicode;
        const char* ansi;
        const char* shown;  // null: no window
    } cases[] = {
        {"guimsg Hello", nullptr, nullptr, "Hello"},
        {"guimsg", u"from unicode", ansi, "from unicode"},
        {"guimsgA", u"from unicode", ansi, ansi},  // the ANSI form, unconverted
        {"guimsg", nullptr, ansi, ansi},           // no Unicode form: the ANSI one
        {"guimsg", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        clipboard(c.unicode, c.ansi);
        run(c.line);
        const std::vector<GuiMessageWindow*> windows = screens<GuiMessageWindow>();
        if (!c.shown) {
            EXPECT_TRUE(windows.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(windows.size(), 1u) << c.line;
        EXPECT_EQ(std::string(windows[0]->message()), c.shown) << c.line;
        destroyAll<GuiMessageWindow>();
    }
}

TEST_F(GuiShellCommandsTest, CinemaTextsAndTheCreditRoll) {
    run("guicinema Look");
    clipboard(u"from the clipboard");
    run("guicinema");
    std::vector<std::string> texts;
    for (GuiCinemaMessage* m : screens<GuiCinemaMessage>()) texts.push_back(m->messageText());
    // Searched for among the texts, because the message from the first command may still be there
    // too.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "from the clipboard"), texts.end());
    destroyAll<GuiCinemaMessage>();
    run("guicredit");
    run("guicredit extra words");
    // The second command came with extra words while the first roll was up, and there is still a
    // single roll.
    EXPECT_EQ(screens<GuiCreditRoll>().size(), 1u);
}

}  // namespace shell_commands_test
}  // namespace vireo::gui::test
