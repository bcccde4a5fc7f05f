/*
 * Holds one atomic function pointer and forwards script calls through it.
 */
#include <app/common/main/ScriptStaticCall.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::main {
namespace {

std::atomic<ScriptStaticCall> gCall{nullptr};

}  // namespace

void setScriptStaticCall(ScriptStaticCall call) { gCall.store(call); }

ScriptStaticCall scriptStaticCall() { return gCall.load(); }

std::int32_t callScriptStatic(const FixedName* firstName, const FixedName* scriptId, const char* text) {
    // The pointer is loaded once and that copy is both tested and called, so a concurrent reset to
    // null cannot fall between the two.
    if (ScriptStaticCall call = gCall.load()) return call(firstName, scriptId, text);
    static ::Varn::Kiva::Engine::SaidOnce noted;
    if (noted.First()) debugPrintf("[main] no script machine: static script calls run nothing\n");
    return 0;
}

}  // namespace vireo::main
