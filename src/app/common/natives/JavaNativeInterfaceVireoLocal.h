// What the Game natives' source files share: the argument helpers of the script classes, the
// application's services as handed in, and the line a row logs when its service is absent.
#pragma once
#include "JavaNativeInterfaceVireo.h"
#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/natives/NativeSupport.h>

namespace vireo::lang::java::natives::game {

using window::dropArguments;
using window::dropArgumentsAnswering;
using window::popBool;
using window::popFloat;
using window::popInt;
using window::popName;
using window::popText;
using window::pushBool;

// The application's services; never null (an empty table when none was handed in).
const GameApplication& application();

// The one line a row writes when the service it calls is not in this build.
inline void logAbsent(const char* native) { debugPrintf("[java game] %s(): no service in this build\n", native); }

inline void pushZeroSlot(VmContext* c) { pushSlot(c, VmSlot{0, 0, 0}); }
inline void pushText(VmContext* c, const char* text) {
    VmSlot s;
    newStringFromText(c, &s, text);
    pushSlot(c, s);
}
inline void pushName(VmContext* c, const FixedName& name) {
    VmSlot s;
    newStringFromFixedName(c, &s, name);
    pushSlot(c, s);
}

// A waiting row keeps its arguments on the stack for the repeated call.
using window::keepArgumentsWhileWaiting;

}  // namespace vireo::lang::java::natives::game
