/*
 * Steps one request through open, run, close and finish with two bits of flags as its state; the
 * armed bit is tested again after Run, since clearing it there skips Finish.
 */
#include "StepRequest.h"

namespace vireo::lang::java {

bool StepRequest::EnsureOpen() {
    if (flags & kOpen) return true;
    if (!Open()) return false;
    flags |= kOpen;
    return true;
}

bool StepRequest::EnsureClosed() {
    if (!(flags & kOpen)) return true;
    if (!Close()) return false;
    flags &= static_cast<std::uint8_t>(~kOpen);
    return true;
}

bool StepRequest::RunPendingStep() {
    if (!(flags & kArmed)) return true;
    if (!EnsureOpen()) return false;
    const bool result = Run();
    EnsureClosed();
    if (flags & kArmed) {
        Finish();
        flags &= static_cast<std::uint8_t>(~kArmed);
    }
    return result;
}

}  // namespace vireo::lang::java
