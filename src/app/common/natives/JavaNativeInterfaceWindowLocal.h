// Argument reading and the waiting rule shared by the Window natives' source files.
#pragma once
#include <app/common/gui/GuiApi.h>
#include <util/lib_sys/DebugLog.h>

#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/VmRegion.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::lang::java::natives::window {

inline std::int32_t popInt(VmContext* c) { return std::int32_t(popSlot(c).value); }
inline bool popBool(VmContext* c) { return popSlot(c).value != 0; }
inline void pushBool(VmContext* c, bool v) { pushInt(c, v ? 1 : 0); }
// A float argument: its slot holds the float's bits.
inline float popFloat(VmContext* c) {
    const VmSlot s = popSlot(c);
    float f;
    std::memcpy(&f, &s.value, sizeof f);
    return f;
}

// A string argument's text (strings are NUL-terminated); null for a null reference.
inline const char* popText(VmContext* c) {
    const VmSlot s = popSlot(c);
    return s.value == 0 ? nullptr : vmText(s.value);
}

// A string argument as a screen name: at most 15 characters, up to the first zero; null or
// empty gives the empty name.
inline FixedName popName(VmContext* c) {
    const VmSlot s = popSlot(c);
    if (s.value == 0) return FixedName::fromText("");
    const char* text = vmText(s.value);
    std::size_t length = 0;
    while (length < s.aux && text[length] != '\0') ++length;
    return FixedName::fromText(text, length);
}

// A string array argument: script references keep 4 bytes an element (length / 4 of them);
// null elements stay null.
inline std::vector<const char*> popTextArray(VmContext* c) {
    const VmSlot s = popSlot(c);
    std::vector<const char*> out;
    if (s.value == 0) return out;
    const auto* elements = reinterpret_cast<const VmAddr*>(vmText(s.value));
    for (std::uint32_t i = 0; i < s.aux / 4u; ++i) out.push_back(elements[i] ? vmText(elements[i]) : nullptr);
    return out;
}

// Set while the cinema running the script is skipped: waits end at once.
constexpr std::uint32_t kFlagFastForward = 1u << 6;
// Set by the zone or a cutscene that wants the script's run to end.
constexpr std::uint32_t kFlagStopRequested = 1u << 2;

inline bool isFastForward(const VmContext* c) { return (c->flags & kFlagFastForward) != 0; }

// Rows that do no work: their arguments are dropped, their answers fixed.
template <int Pops>
void dropArguments(VmContext* c) {
    for (int i = 0; i < Pops; ++i) popSlot(c);
}
template <int Pops, std::int32_t Answer>
void dropArgumentsAnswering(VmContext* c) {
    for (int i = 0; i < Pops; ++i) popSlot(c);
    pushInt(c, Answer);
}

// A waiting native keeps its screen's id in the context's native wait word between calls;
// while it still waits, its arguments stay on the stack for the repeated call.
inline void keepArgumentsWhileWaiting(VmContext* c, int arguments) {
    if (c->suspendCode != 0) c->stackTop -= arguments;
}

// The destroy that ends a wait, logged as the destroy row logs it (without the call stack).
inline void destroyLogged(std::int32_t id) {
    debugPrintf("[java window] destroyProduct() productId: %d\n", id);
    gui::api::destroyProduct(id, false);
}

// One call of a native that waits on a screen it opens: the first call opens the screen
// `make` answers and pauses the script; later calls destroy it once it has closed or the cinema
// is skipped. A screen that could not be made (-1) is not waited for when `skipUnmade`. In a
// context that may not pause (pausing there stops the program) the screen is opened and the
// call returns at once, the screen left to the caller (said once).
template <class Make>
void waitOnOpenedScreen(VmContext* c, int arguments, bool skipUnmade, Make make) {
    if (!(c->flags & kFlagMayPause)) {
        const std::int32_t id = make();
        if (id == -1) return;
        gui::api::openProduct(id, false, true);
        static bool said = false;
        if (!said) {
            said = true;
            debugPrintf("[java window] a waiting row in a context that may not wait: screen %d stays open for "
                        "the caller\n",
                        id);
        }
        return;
    }
    if (c->suspendCode == 0) {
        const std::int32_t id = make();
        if (skipUnmade && id == -1) return;
        gui::api::openProduct(id, false, true);
        c->userWord = std::uint32_t(id);
        setSuspend(c, 1);
    } else {
        const std::int32_t id = std::int32_t(c->userWord);
        if (isFastForward(c) || gui::api::isProductClosed(id)) {
            destroyLogged(id);
            setSuspend(c, 0);
        }
    }
    keepArgumentsWhileWaiting(c, arguments);
}

// Blocks the calling script's thread until the screen has closed, the context is asked to
// stop or the main state reaches 11, yielding one turn at a time; then destroys the screen.
// Without the game's turns, or on a thread that may not wait, the screen stays open and the
// call returns at once (said once).
void waitUntilClosedBlocking(VmContext* c, std::int32_t id, const char* row);

}  // namespace vireo::lang::java::natives::window
