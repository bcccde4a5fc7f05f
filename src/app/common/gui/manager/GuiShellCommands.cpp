#include <app/common/gui/manager/GuiShellCommands.h>

#include <app/common/debug_terminal/Terminal.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiTextConvert.h>

#include <plat/window/Clipboard.h>

#include <cstdio>
#include <string>

namespace vireo::gui {
namespace {

using debug::terminal::ShellString;
using Arguments = std::vector<ShellString>;

GuiCinemaCommand gCinema;
GuiMessageCommand gMessage;
GuiSubLocationCommand gSubLocation;
GuiTalkCommand gTalk;
GuiCreditCommand gCredit;

struct Entry {
    const char* name;
    debug::terminal::ICommand* command;
};
const Entry kCommands[] = {{"guicinema", &gCinema}, {"guimsg", &gMessage},    {"guimsgA", &gMessage},
                           {"guisubloc", &gSubLocation}, {"guitalk", &gTalk}, {"guicredit", &gCredit}};

debug::terminal::IShell* gShell = nullptr;
// The terminal whose shell took them, null for a shell given directly.
debug::terminal::Terminal* gTerminal = nullptr;

// The clipboard's Unicode text in the game's text of the current language; false without one.
bool clipboardText(std::string* out) {
    std::u16string wide;
    if (!plat::window::getClipboardUnicode(&wide)) return false;
    const std::int32_t length = util::wideToText(nullptr, wide.c_str());
    out->assign(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0) util::wideToText(out->data(), wide.c_str());
    return true;
}

// Split at the first line feed, a carriage return before it removed; without one the whole
// text is both parts.
void splitLines(const std::string& text, std::string* first, std::string* rest, bool* split) {
    const std::size_t feed = text.find('\n');
    *split = feed != std::string::npos;
    if (!*split) {
        *first = *rest = text;
        return;
    }
    std::size_t end = feed;
    if (end > 0 && text[end - 1] == '\r') --end;
    *first = text.substr(0, end);
    *rest = text.substr(feed + 1);
}

void openMessage(const char* text) {
    api::openSystemWindow(FixedName{}, 400, 200, 1, 1, text, true, 0, 5000.0f, 0, 0, 0);
}

}  // namespace

void GuiCinemaCommand::execute(const ShellString&, const Arguments& arguments, debug::terminal::IOutputStream&) {
    if (!arguments.empty()) {
        api::openCinemaMessage(arguments[0].c_str(), 0, 5000.0f);
        return;
    }
    std::string text;
    if (clipboardText(&text)) api::openCinemaMessage(text.c_str(), 0, 5000.0f);
}

void GuiMessageCommand::execute(const ShellString& word, const Arguments& arguments,
                                debug::terminal::IOutputStream&) {
    if (!arguments.empty()) {
        openMessage(arguments[0].c_str());
        return;
    }
    std::string text;
    if (word != "guimsgA" && clipboardText(&text)) {
        openMessage(text.c_str());
        return;
    }
    // The ANSI text goes as it is: the game's text shares its byte scheme.
    if (plat::window::getClipboardAnsi(&text)) openMessage(text.c_str());
}

void GuiSubLocationCommand::execute(const ShellString&, const Arguments& arguments,
                                    debug::terminal::IOutputStream&) {
    if (arguments.size() == 2) {
        api::openSubLocationTitle(arguments[0].c_str(), arguments[1].c_str(), nullptr, 0, 2000.0f);
        return;
    }
    if (arguments.size() == 1) {
        api::openSubLocationTitle(nullptr, arguments[0].c_str(), nullptr, 0, 2000.0f);
        return;
    }
    if (!arguments.empty()) return;
    std::string text, first, rest;
    bool split = false;
    if (!clipboardText(&text)) return;
    splitLines(text, &first, &rest, &split);
    api::openSubLocationTitle(first.c_str(), rest.c_str(), nullptr, 0, 2000.0f);
}

void GuiTalkCommand::execute(const ShellString&, const Arguments& arguments, debug::terminal::IOutputStream&) {
    // Speaker and text id are 16-byte names: at most 15 characters of each.
    if (arguments.size() == 2) {
        const FixedName text = FixedName::fromText(arguments[1].c_str());
        api::addAutoTalkLog(FixedName::fromText(arguments[0].c_str()), text.c_str(), nullptr, 1.0f);
        return;
    }
    if (arguments.size() == 1) {
        const FixedName text = FixedName::fromText(arguments[0].c_str());
        api::addAutoTalkLog(FixedName{}, text.c_str(), nullptr, 1.0f);
        return;
    }
    if (!arguments.empty()) return;
    std::string text, first, rest;
    bool split = false;
    if (!clipboardText(&text)) return;
    splitLines(text, &first, &rest, &split);
    const FixedName speaker = split ? FixedName::fromText(first.c_str()) : FixedName{};
    const FixedName line = FixedName::fromText((split ? rest : text).c_str());
    api::addAutoTalkLog(speaker, line.c_str(), nullptr, 1.0f);
}

void GuiCreditCommand::execute(const ShellString&, const Arguments&, debug::terminal::IOutputStream&) {
    if (GuiManager* manager = getGuiManager()) manager->showCreditRoll();
}

void registerGuiShellCommands(debug::terminal::IShell* shell) {
    if (!shell || gShell) return;
    gShell = shell;
    for (const Entry& e : kCommands) shell->attachCommand(e.name, e.command);
}

void registerGuiShellCommandsOnTerminal() {
    if (gShell) return;
    debug::terminal::Terminal* terminal = debug::terminal::getTerminal();
    if (!terminal) return;
    registerGuiShellCommands(terminal->getShell());
    if (gShell) gTerminal = terminal;
}

void unregisterGuiShellCommands() {
    if (!gShell) return;
    const bool shellGone = gTerminal && debug::terminal::installedTerminal() != gTerminal;
    if (!shellGone)
        for (std::size_t i = std::size(kCommands); i-- > 0;) gShell->detachCommand(kCommands[i].command);
    gShell = nullptr;
    gTerminal = nullptr;
}

bool guiShellCommandsRegistered() { return gShell != nullptr; }

}  // namespace vireo::gui
