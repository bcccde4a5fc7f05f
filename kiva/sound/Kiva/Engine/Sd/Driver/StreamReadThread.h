// The stream read thread ("KivaSd StreamHandler"): the only place where the driver waits for
// file data. One first-in first-out queue of requests from a fixed pool of 20: events, which
// call a stream bank back on the thread, and reads, which fill memory through a reader and
// retry partial reads, yielding to queued requests between tries. Callable from any thread;
// cancelling marks a running request and never interrupts it.
#pragma once
#include <Kiva/Engine/Common/Thread.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

// What an event request calls on the thread.
class IStreamReadEventReceiver {
public:
    virtual ~IStreamReadEventReceiver() = default;
    virtual void OnStreamReadThreadEvent() = 0;
};

// What a read request reads through.
class IStreamRequestReader {
public:
    virtual ~IStreamRequestReader() = default;
    // Bytes read into destination, fewer to be retried, kReadFailed on failure.
    virtual std::uint64_t Read(void* destination, std::uint64_t offset, std::uint64_t size) = 0;
    // Whether a read running through this reader may be abandoned by a cancel.
    virtual bool CanCancel() = 0;
};

inline constexpr std::uint64_t kReadFailed = ~std::uint64_t(0);
inline constexpr std::int32_t kStreamRequestCount = 20;
inline constexpr std::int32_t kStreamRetryWarning = 10000;

// Once; false when the object, its pool or the thread cannot be had.
bool CreateStreamReadThread(const ::Varn::Kiva::Engine::Common::ThreadParameters& parameters);
// Request ids are ((node index + 1) << 24) | (24-bit counter), never 0; 0 answers a request
// that could not be made (no thread, or all 20 nodes in use, said in one log line).
// total, when given, receives the bytes read once the read ends.
std::uint32_t QueueRead(IStreamRequestReader* reader, void* destination, std::uint64_t offset, std::uint64_t size,
                        std::uint32_t owner, std::uint64_t* total);
std::uint32_t QueueEvent(std::uint32_t owner, IStreamReadEventReceiver* receiver);
// True for 0 and once the request's node no longer carries the id.
bool IsRequestDone(std::uint32_t requestId);
// True while a queued request has the owner, or the running one has it and cannot be abandoned.
bool HasPendingRequests(std::uint32_t owner);
// Drops the owner's queued requests and marks its running one cancelled; false when that
// running request is an event or a read that cannot be abandoned.
bool CancelRequests(std::uint32_t owner);
// Drops every queued request and marks the running one cancelled; with wait, polls every 4 ms
// until a running event or uncancellable read has ended.
void CancelAllRequests(bool wait);
// Finishes the running request, ends the thread and frees everything; nothing without a thread.
void ShutdownStreamReadThread();
bool HasStreamReadThread();

}  // namespace Varn::Kiva::Engine::Sd::Driver
