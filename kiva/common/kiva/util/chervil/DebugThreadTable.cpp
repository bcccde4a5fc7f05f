/*
 * Fills a thread snapshot through a replaceable source, which defaults to an adapter over the
 * platform's thread list.
 */
#include <kiva/util/chervil/DebugThreadTable.h>

#include <plat/os/Thread.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Debug::Threading {
namespace {

std::uint32_t platformThreads(Thread::Context* out, std::uint32_t capacity) {
    plat::os::ThreadInfo listed[Thread::kContextCount];
    // The request is cut to the local array's 100 entries, whatever capacity the caller passes.
    const std::uint32_t n = plat::os::listThreads(listed, capacity < std::uint32_t(Thread::kContextCount)
                                                              ? capacity
                                                              : std::uint32_t(Thread::kContextCount));
    for (std::uint32_t i = 0; i < n; ++i) {
        Thread::Context& c = out[i];
        c.identifier = std::uint32_t(listed[i].id);
        c.priority = listed[i].priority;
        c.status = listed[i].running ? Thread::kOnProc : Thread::kSleep;
        // Cuts long names and still ends them with a zero; the "%s" keeps percent signs in a name
        // from being read as formats.
        std::snprintf(c.name, sizeof c.name, "%s", listed[i].name);
    }
    return n;
}

Thread::Source gSource = nullptr;

}  // namespace

void Thread::capture() {
    const Source source = gSource != nullptr ? gSource : &platformThreads;
    const std::uint32_t n = source(contexts, kContextCount);
    // A replacement source may answer more than it was offered; 120 is stored as 100, so count
    // stays within contexts.
    count = n < std::uint32_t(kContextCount) ? n : std::uint32_t(kContextCount);
}

namespace testing {
void setThreadSource(Thread::Source source) { gSource = source; }
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Debug::Threading
