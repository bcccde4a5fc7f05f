/*
 * Connects a development run to its outside tools: typed window text goes to the debug terminal,
 * and the camera export link is opened or closed. The terminal half works by putting its own
 * procedure in front of the main window's, with gWindow and gPrevious remembering what to undo.
 * The port half reads settings through settingPort, which both the camera link and the script
 * debugger use. Each start function checks for a development run first; the stop functions don't,
 * and can be called when nothing was started.
 */
#include <app/common/GameMain/debug/DevelopmentRun.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/debug_draw/CameraExportLink.h>
#include <app/common/debug_terminal/Terminal.h>
#include <app/common/io/ExeConfig.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <plat/window/Subclass.h>
#include <plat/window/TextInput.h>
#include <plat/window/Window.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdlib>
#include <cstring>

namespace vireo {
namespace {

namespace pw = plat::window;

// Nonzero only while our procedure is installed, so it serves as the "already started" mark too.
pw::Window gWindow = 0;
pw::WindowProc gPrevious = nullptr;

// Printable characters go to the terminal as well as on down the chain (the text entry
// screen has its own procedure and its own rules).
std::int64_t terminalTextProc(pw::Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    // The range keeps out control characters such as Enter (13) and Backspace (8), and guarantees
    // that the cast to char loses nothing.
    if (message == pw::msg::kChar && wParam >= 32 && wParam <= 126) {
        const char text[2] = {char(wParam), 0};
        debug::terminal::typeTerminalText(text);
    }
    return gPrevious ? pw::callWindowProc(gPrevious, window, message, wParam, lParam)
                     : pw::defWindowProc(window, message, wParam, lParam);
}

}  // namespace

void startDevelopmentTerminal() {
    if (!isDevelopmentRun()) return;
    if (!debug::terminal::useStandardStreams()) {
        debugPrintf("[DevelopmentRun] no debug terminal: the shell reads nothing\n");
        return;
    }
    auto* configuration = ::Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    const auto window = configuration ? pw::Window(reinterpret_cast<std::intptr_t>(configuration->window)) : 0;
    // A second installation would save terminalTextProc as its own predecessor, and each message
    // would then call itself without end.
    if (!window || !pw::isWindow(window) || gWindow) return;
    gWindow = window;
    gPrevious = pw::setWindowProc(window, &terminalTextProc);
    debug::terminal::useTypedText();
}

// The list entry is used as a pointer to the setting's text. "7001" gives 7001; "70x" stops at the
// x, and "70000" is out of range, so both are reported and give the fallback. A missing setting
// gives it silently.
std::uint16_t settingPort(const char* name, std::uint16_t fallback) {
    std::uintptr_t value = 0;
    if (io::getExeConfig().getIntList(name, &value, 1) != 1 || value == 0) return fallback;
    const char* text = reinterpret_cast<const char*>(value);
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (!*text || *end || port < 1 || port > 65535) {
        reportDataProblem("[DevelopmentRun] %s is no port (1-65535): \"%s\"; port %u is used", name, text,
                          unsigned(fallback));
        return fallback;
    }
    return std::uint16_t(port);
}

std::uint16_t scriptDebuggerPort() {
    return isDevelopmentRun() ? settingPort("script_debugger_port", kScriptDebuggerPort) : 0;
}

bool startCameraExport() {
    if (!isDevelopmentRun()) return false;
    AppGame* game = getAppGame();
    if (!game) return false;
    const std::uint16_t port = settingPort("camera_export_port", kCameraExportPort);
    // This machine only: the tool runs beside the game.
    if (!debug::CameraExportLink::instance().connect(plat::net::loopback(port))) {
        reportDataProblem("[CameraExportLink] nothing listens on 127.0.0.1:%u: the camera export stays off",
                          unsigned(port));
        return false;
    }
    // Raised only after the connection stands, and lowered before the disconnect in
    // stopCameraExport.
    game->SetCameraExportLinkFlag(true);
    debugPrintf("[CameraExportLink] connected to 127.0.0.1:%u\n", unsigned(port));
    return true;
}

void stopCameraExport() {
    if (AppGame* game = getAppGame()) game->SetCameraExportLinkFlag(false);
    debug::CameraExportLink::instance().disconnect();
}

void stopDevelopmentTerminal() {
    if (!gWindow) return;
    // If another procedure was put on top since, restoring ours would cut that one out. gPrevious
    // keeps its value because terminalTextProc may still be reached through the chain.
    if (pw::isWindow(gWindow) && pw::getWindowProc(gWindow) == &terminalTextProc) pw::setWindowProc(gWindow, gPrevious);
    gWindow = 0;
}

}  // namespace vireo
