/*
 * Keeps a copy of the game's call table and forwards through it, or logs a notice and returns an
 * empty answer when the pointer is null.
 */
#include <app/common/gui/ports/GuiScriptCalls.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace vireo::gui {
namespace {

// Set once at start-up before the GUI runs; read on the GUI thread.
GuiScriptCalls g_calls;
Varn::Kiva::Engine::SaidOnce g_noValueCall, g_noNameCall;

}  // namespace

// Replaces the whole table: a pointer left null in the new one brings back the fallback answer for
// that call.
void setGuiScriptCalls(const GuiScriptCalls& calls) { g_calls = calls; }

std::int32_t callScriptWithValue(const char* firstName, const char* scriptId, std::int32_t value) {
    if (g_calls.callStaticWithValue) return g_calls.callStaticWithValue(firstName, scriptId, value);
    g_noValueCall.Log("[GUI] no script calls: script-id methods with a value answer 0", 2);
    return 0;
}

FixedName callScriptForName(const char* firstName, const char* scriptId, const char* text) {
    if (g_calls.callStaticForName) return g_calls.callStaticForName(firstName, scriptId, text);
    g_noNameCall.Log("[GUI] no script calls: script-id methods with a text answer the empty name", 2);
    return FixedName{};
}

}  // namespace vireo::gui
