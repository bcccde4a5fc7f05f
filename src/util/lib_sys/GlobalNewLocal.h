// Private to lib_sys: routing of global operator new to C runtime memory.
#pragma once

namespace vireo::detail {

// While one is alive on a thread, global operator new on that thread takes C runtime memory
// instead of DefaultSpace. Used for the stand-ins of kernel objects (mutexes, semaphores,
// threads), which belong to no game space, so they neither count against DefaultSpace nor
// show up in its leak report, and may be closed after the spaces are gone. Nestable.
class RuntimeAllocationScope {
public:
    RuntimeAllocationScope();
    ~RuntimeAllocationScope();
    RuntimeAllocationScope(const RuntimeAllocationScope&) = delete;
    RuntimeAllocationScope& operator=(const RuntimeAllocationScope&) = delete;
};

}  // namespace vireo::detail

namespace vireo::detail {
// True while a RuntimeAllocationScope is alive on the calling thread.
bool runtimeAllocationActive();
}  // namespace vireo::detail
