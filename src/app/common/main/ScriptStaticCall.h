// The static script call the main module's script services make: a task wait's completion
// and a timer's script event. The script machine sits above this module and installs its
// call when it starts; until then a call runs nothing and answers 0, with one log line.
// Any thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::main {

using ScriptStaticCall = std::int32_t (*)(const FixedName* firstName, const FixedName* scriptId, const char* text);

// Null takes the call away again.
void setScriptStaticCall(ScriptStaticCall call);
ScriptStaticCall scriptStaticCall();
// The installed call's result, or 0 without one.
std::int32_t callScriptStatic(const FixedName* firstName, const FixedName* scriptId, const char* text);

}  // namespace vireo::main
