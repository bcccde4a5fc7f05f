// The GUI's debug-shell commands: "guicinema" (a cutscene message), "guimsg" and "guimsgA" (a
// system message), "guisubloc" (a sub-location title), "guitalk" (an auto-talk line) and
// "guicredit" (the credit roll). Each takes its text from its arguments or, without any, from
// the clipboard (Unicode text converted to the game's text; "guimsgA" the ANSI text as it is);
// with nothing on the clipboard a command does nothing. They run on the shell's thread and
// reach the GUI through gui::api, which locks.
#pragma once
#include <app/common/debug_terminal/Shell.h>

#include <cstdint>

namespace vireo::gui {

class GuiCinemaCommand : public debug::terminal::ICommand {
public:
    void execute(const debug::terminal::ShellString& word, const std::vector<debug::terminal::ShellString>& arguments,
                 debug::terminal::IOutputStream& output) override;
};

class GuiMessageCommand : public debug::terminal::ICommand {
public:
    void execute(const debug::terminal::ShellString& word, const std::vector<debug::terminal::ShellString>& arguments,
                 debug::terminal::IOutputStream& output) override;
};

class GuiSubLocationCommand : public debug::terminal::ICommand {
public:
    void execute(const debug::terminal::ShellString& word, const std::vector<debug::terminal::ShellString>& arguments,
                 debug::terminal::IOutputStream& output) override;
};

class GuiTalkCommand : public debug::terminal::ICommand {
public:
    void execute(const debug::terminal::ShellString& word, const std::vector<debug::terminal::ShellString>& arguments,
                 debug::terminal::IOutputStream& output) override;
};

// Opens the credit roll (its arguments are ignored).
class GuiCreditCommand : public debug::terminal::ICommand {
public:
    void execute(const debug::terminal::ShellString& word, const std::vector<debug::terminal::ShellString>& arguments,
                 debug::terminal::IOutputStream& output) override;
};

// Registers the commands with the shell in the order above ("guimsg" before "guimsgA", one
// object under both names); a second call before unregistering does nothing. Unregistering
// detaches them in the reverse order from the shell they were given to (the message object
// twice), and does nothing when none are registered.
void registerGuiShellCommands(debug::terminal::IShell* shell);
// The same on the shell of the installed terminal (built on first use). Should that terminal
// be replaced before the commands leave, they are only forgotten: its shell went with it.
void registerGuiShellCommandsOnTerminal();
void unregisterGuiShellCommands();
bool guiShellCommandsRegistered();

}  // namespace vireo::gui
