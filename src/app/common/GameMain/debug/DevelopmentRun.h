// What a development run ("--development") adds to the game: the debug terminal reads the
// window's typed text and the standard input and mirrors its output on standard output; the
// camera export link connects to its local port; the script debugger listens on its own.
#pragma once
#include <cstdint>

namespace vireo {

// Once the real terminal is installed, on the main thread: its streams and, with a main
// window, the window's typed text. Nothing outside a development run.
void startDevelopmentTerminal();
// Gives the main window its own procedure back (when ours is still on top). Main thread.
void stopDevelopmentTerminal();

// The camera export link connects to the modelling tool's command port on this machine
// (127.0.0.1, the setting "camera_export_port", else kCameraExportPort) and the application's
// sender loop runs it. A port nobody listens on is named once and the link stays off; false
// then, and outside a development run.
constexpr std::uint16_t kCameraExportPort = 7001;
bool startCameraExport();
// The link closed and its loop stopped.
void stopCameraExport();
// The script debugger's port on this machine in a development run (the setting
// "script_debugger_port", else kScriptDebuggerPort); 0 outside one.
constexpr std::uint16_t kScriptDebuggerPort = 8000;
std::uint16_t scriptDebuggerPort();
// The setting's port: a decimal number 1-65535; fallback for a missing or other value.
std::uint16_t settingPort(const char* name, std::uint16_t fallback);

}  // namespace vireo
