/*
 * Holds queued function pointers in one static ring and runs them in order when the frame flushes.
 * QueueDeferredCommand writes at the write index, and FlushDeferredCommands reads from the read
 * index until the two meet. Nothing here takes a lock, so queueing and flushing must stay on one
 * thread.
 */
#include <Kiva/Engine/Dw/RenderInterface/DeferredCommands.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterfaceLocal.h>
#include <plat/gpu/Gpu.h>
#include <plat/os/Clock.h>
#include <plat/os/Thread.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
namespace {

struct Entry {
    DeferredCommand command = nullptr;
    void* argument = nullptr;
};

struct Ring {
    Entry entries[kDeferredCommands];
    std::uint32_t read = 0, write = 0;
    bool enabled = false;
    void (*postFlush)() = nullptr;
    std::uint64_t flushTime = 0;
};

Ring& ring() {
    static Ring r;
    return r;
}

// The mask replaces a modulo and holds only while kDeferredCommands is a power of two: 126 goes to
// 127, and 127 goes to 0.
constexpr std::uint32_t Next(std::uint32_t index) { return (index + 1) & (kDeferredCommands - 1); }

// Device loss and a refused call count as finished too, since otherwise the polling loop in the
// flush would not end.
bool Finished(::plat::gpu::Result r) {
    return r == ::plat::gpu::Result::Ok || r == ::plat::gpu::Result::DeviceLost ||
           r == ::plat::gpu::Result::InvalidCall;
}

}  // namespace

void SetDeferredCommandsEnabled(bool on) { ring().enabled = on; }
bool DeferredCommandsEnabled() { return ring().enabled; }
std::uint32_t DeferredReadIndex() { return ring().read; }
std::uint32_t DeferredWriteIndex() { return ring().write; }
void SetPostFlushStep(void (*step)()) { ring().postFlush = step; }
std::uint64_t GetDeferredFlushTime() { return ring().flushTime; }

bool QueueDeferredCommand(DeferredCommand command, void* argument) {
    Ring& r = ring();
    if (!command || Next(r.write) == r.read) return false;
    r.entries[r.write] = Entry{command, argument};
    r.write = Next(r.write);
    return true;
}

void FlushDeferredCommands() {
    Ring& r = ring();
    bool ran = false;
    // The enabled flag is read again on each pass, so a command that turns the ring off leaves the
    // rest queued for a later flush.
    while (r.enabled && r.read != r.write) {
        // Taken out before it runs: a command may queue another.
        const Entry e = r.entries[r.read];
        r.entries[r.read] = Entry{};
        r.read = Next(r.read);
        e.command(e.argument);
        ran = true;
    }
    r.flushTime = ::plat::os::performanceCounter();
    Detail::CoreState* s = Detail::core().state;
    if (ran && s && s->timestampQuery) {
        std::uint64_t stamp = 0;
        s->timestampQuery->Issue();
        while (!Finished(s->timestampQuery->GetData(&stamp, 8, true))) ::plat::os::sleepMilliseconds(0);
    }
    if (r.postFlush) r.postFlush();
}

void ResetDeferredCommands() { ring() = Ring{}; }

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
