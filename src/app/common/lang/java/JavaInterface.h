// The script machine's front: the calls the rest of the game makes into scripts by script
// id. The machine itself is not part of this build yet, so every call answers "not run"
// (kScriptCallAbsent) after one report line naming the script id; callers must not take
// a script's effects for granted.
#pragma once
#include <cstdint>

struct FixedName;

namespace vireo::lang::java {

constexpr std::int32_t kScriptCallAbsent = -1;

class JavaVm {
public:
    // Calls the script entry registered under scriptId with the text of first as its first
    // string argument (then the entry's bound arguments, then extra when not null). Any
    // thread. Returns the script's result, or kScriptCallAbsent when nothing was called.
    static std::int32_t callStatic(const FixedName* first, const FixedName* scriptId, const char* extra);
};

}  // namespace vireo::lang::java
