// One pending request object of the achievement core, run through its open, run, close
// and finish steps by the achievement thread. The owner arms it (flags bit 0); an armed
// request runs once per successful open. Not thread-safe: one thread steps a request.
#pragma once
#include <cstdint>

namespace vireo::lang::java {

class StepRequest {
public:
    static constexpr std::uint8_t kArmed = 1;
    static constexpr std::uint8_t kOpen = 2;  // the other bits belong to the owner

    virtual ~StepRequest() = default;

    // True when open already or once Open succeeds (the open bit is then set).
    bool EnsureOpen();
    // True when closed already or once Close succeeds (the open bit is then cleared).
    bool EnsureClosed();
    // Unarmed: true at once. Otherwise opens (false, still armed, when that fails), runs,
    // closes, calls Finish and disarms unless Run or Finish already disarmed it, and
    // returns Run's result.
    bool RunPendingStep();

    std::uint8_t flags = 0;

protected:
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool Run() = 0;
    virtual void Finish() = 0;
};

}  // namespace vireo::lang::java
