// The one-time start of a fuzz target's process: the thread registry and the debug log that
// the code under test reports through.
#pragma once
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo {

inline void startFuzzTargetOnce() {
    static const bool started = [] {
        ThreadUtil::initialize();
        initDebugLog();
        return true;
    }();
    (void)started;
}

}  // namespace vireo
