/*
 * Lets a Java debugger attach over a loopback socket and control the script machine.
 * serveDebuggers takes one client at a time, serveClient cuts its bytes into packets and
 * answerCommand hands each command to the handler of its set. The interpreter comes in from the
 * other side through onInstruction, which notes the frame, tests breakpoints and steps, sends an
 * event and sleeps in waitWhileHeld until a resume lowers the suspend count. Both sides share the
 * request list and the suspend counts under g_mutex. g_sendMutex may be taken while g_mutex is
 * held, never the other way round.
 */
#include "DebugServer.h"

#include <plat/net/Socket.h>
#include <util/lib_sys/DebugLog.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "../JavaDebugProtocol.h"
#include "../JavaInterface.h"
#include "../vm/ClassTable.h"
#include "../vm/DebugHook.h"
#include "../vm/VmContext.h"

namespace vireo::lang::java::debughook {
std::atomic<bool> g_attached{false};
}  // namespace vireo::lang::java::debughook

namespace vireo::JavaVm::debugprotocol {
namespace {

namespace lj = ::vireo::lang::java;
namespace net = ::plat::net;

// Error codes and event kinds of the protocol.
constexpr std::uint16_t kErrInvalidThread = 10;
constexpr std::uint16_t kErrThreadNotSuspended = 13;
constexpr std::uint16_t kErrInvalidObject = 20;
constexpr std::uint16_t kErrInvalidClass = 21;
constexpr std::uint16_t kErrInvalidMethod = 23;
constexpr std::uint16_t kErrInvalidIndex = 503;
constexpr std::uint16_t kErrNotImplemented = 99;
constexpr std::uint16_t kErrAbsentInformation = 101;
constexpr std::uint16_t kErrInvalidEventType = 102;

constexpr std::uint8_t kEventStep = 1;
constexpr std::uint8_t kEventBreakpoint = 2;
constexpr std::uint8_t kEventVmDeath = 99;
// Ordered by reach: when several requests fire together, the hooks use the greatest policy among
// them.
constexpr std::uint8_t kSuspendNone = 0;
constexpr std::uint8_t kSuspendThread = 1;
constexpr std::uint8_t kSuspendAll = 2;
// kStepMin is a step size, the two constants after it are step depths. Depth 1, stepping over
// calls, has no constant; it is what stepArrived does when neither depth matches.
constexpr int kStepMin = 0;
constexpr int kStepInto = 0;
constexpr int kStepOut = 2;

// Ids: types are class-table slots + 1; the thread and thread-group types and objects sit
// above every slot.
constexpr std::uint64_t kThreadClassId = 0x1001;
constexpr std::uint64_t kGroupClassId = 0x1002;
// A thread id is this base plus the thread's number, so 0x10003 is thread 3. With at most 64
// threads the range ends at 0x1003F, below kGroupId.
constexpr std::uint64_t kThreadIdBase = 0x10000;
constexpr std::uint64_t kGroupId = 0x20000;
constexpr int kMaxThreads = 64;
constexpr const char kGroupName[] = "script contexts";

// One instruction's place. Slot and method count from 0 here; writeLocation and readLocation
// convert to ids that are one higher, which keeps 0 free for "none".
struct Where {
    int slot = -1;
    int method = -1;
    std::uint32_t pc = 0;
    bool operator==(const Where& o) const { return slot == o.slot && method == o.method && pc == o.pc; }
};

// suspendCount is what the debugger asked for, parked is what has happened: a suspended context
// keeps running until it reaches the next instruction hook, and one with no script running does
// not park at all.
struct ThreadState {
    int suspendCount = 0;
    bool parked = false;  // waiting in the interpreter's hook
    int parkedDepth = 0;
    // Indexed by the context's call depth, starting at 1, so frames[parkedDepth] is the innermost
    // call.
    Where frames[lj::kMaxFrames];
};

// One event the debugger asked for, as eventRequestSet read it. The origin fields are a snapshot
// of where a step began, taken when the request arrives, because the thread's frames move on
// afterwards.
struct Request {
    std::int32_t id = 0;
    std::uint8_t kind = 0;
    std::uint8_t suspendPolicy = 0;
    std::int32_t count = 0;  // 0: no count filter
    bool expired = false;
    // The thread a breakpoint must be hit on; -1 lets any thread hit it.
    int threadOnly = -1;
    bool hasLocation = false;
    Where location;
    int stepThread = -1;
    int stepSize = 0;
    int stepDepth = 0;
    int originDepth = 0;
    Where origin;
    int originLine = -1;
    std::vector<std::string> classMatch;  // patterns over dotted class names
    std::vector<std::string> classExclude;
};

struct Event {
    std::uint8_t kind;
    std::int32_t request;
};

std::mutex g_mutex;  // everything below
// Shared by all parked threads, so it is signalled with notify_all and each sleeper tests its own
// suspend count again.
std::condition_variable g_wake;
ThreadState g_threads[kMaxThreads];
std::vector<Request> g_requests;
std::int32_t g_nextRequest = 1;
bool g_connected = false;
// Set while breakpoints, steps or held contexts exist: the hook's only read otherwise.
std::atomic<bool> g_interest{false};

// Guards the client socket and the event packet counter, and is held for a whole packet so that
// replies and events from different threads do not mix their bytes.
std::mutex g_sendMutex;
net::Socket g_client = net::kInvalidSocket;
std::uint32_t g_nextEventPacket = 1;

// One more than the pooled contexts, for the thread that stands for all others, and capped to the
// size of g_threads. 20 contexts give 21 threads; 80 give 64, and contexts numbered 63 and up then
// share the last one.
int threadCount() {
    const int n = lj::JavaVm::contextCount() + 1;
    return n < kMaxThreads ? n : kMaxThreads;
}

// The pooled contexts by number; the last thread stands for every other context.
int threadOf(const lj::VmContext* ctx) {
    const int n = lj::JavaVm::contextNumber(ctx);
    const int last = threadCount() - 1;
    return n >= 0 && n < last ? n : last;
}

int threadOfId(std::uint64_t id) {
    if (id < kThreadIdBase || id >= kThreadIdBase + static_cast<std::uint64_t>(threadCount())) return -1;
    return static_cast<int>(id - kThreadIdBase);
}

std::string threadName(int n) {
    int index = 0;
    if (const char* label = lj::JavaVm::contextPoolLabel(n, &index)) return std::string(label) + " " + std::to_string(index);
    return "other contexts";
}

// Works the flag out afresh from requests and suspend counts, so it has to run, under g_mutex,
// after a change to either. A flag left false would let onInstruction run past a new breakpoint or
// suspension.
void updateInterest() {
    bool any = false;
    for (const Request& r : g_requests)
        if (!r.expired && (r.kind == kEventBreakpoint || r.kind == kEventStep)) any = true;
    for (int i = 0; i < threadCount(); ++i)
        if (g_threads[i].suspendCount > 0) any = true;
    g_interest.store(any, std::memory_order_relaxed);
}

// Undoes the slot + 1 mapping: id 1 is slot 0. The range is tested on the full 64 bits, before the
// cast to int could cut a large id down to a valid slot.
lj::ClassRecord* classOfId(std::uint64_t id) {
    if (id == 0 || id > lj::kMaxClasses) return nullptr;
    return lj::classAt(static_cast<int>(id - 1));
}

lj::MethodRecord* methodOf(lj::ClassRecord* c, std::uint64_t id) {
    if (!c || id == 0 || id > c->methodCount) return nullptr;
    return lj::methodsOf(c) + (id - 1);
}

struct Lines {
    std::uint32_t count = 0;
    const std::uint16_t* rows = nullptr;  // start pc, line
};

// An empty result stands for a method without code or without a line table. The table begins with
// a 32-bit row count followed by pairs of 16-bit values; memcpy reads the count without asking for
// any alignment.
Lines linesOf(const lj::MethodRecord* m) {
    if (!m || !m->attrCount || !m->code) return {};
    const lj::CodeRecord* code = lj::codeOf(m);
    if (!code->lineTable) return {};
    const auto* table = static_cast<const std::uint8_t*>(lj::vmPtr(code->lineTable));
    Lines l;
    std::memcpy(&l.count, table, 4);
    l.rows = reinterpret_cast<const std::uint16_t*>(table + 4);
    return l;
}

const lj::MethodRecord* methodAtWhere(const Where& w) {
    lj::ClassRecord* c = lj::classAt(w.slot);
    return c && w.method >= 0 && w.method < c->methodCount ? lj::methodsOf(c) + w.method : nullptr;
}

// The line of the row with the greatest start at or before pc; -1 without one.
int lineOf(const Where& w, bool* rowStart = nullptr) {
    const Lines l = linesOf(methodAtWhere(w));
    int line = -1;
    int best = -1;
    for (std::uint32_t i = 0; i < l.count; ++i) {
        const int start = l.rows[2 * i];
        if (start <= static_cast<int>(w.pc) && start > best) {
            best = start;
            line = l.rows[2 * i + 1];
        }
    }
    if (rowStart) *rowStart = best == static_cast<int>(w.pc);
    return line;
}

std::string signatureOf(const lj::ClassRecord* c) {
    return "L" + std::string(lj::classNameOf(c)) + ";";
}

// Type tag 1 for a class, two ids and a 64-bit code index, 25 bytes in all. Slot 4 with method 0
// goes out as ids 5 and 1.
void writeLocation(DataWriter& w, const Where& where) {
    w.u8(1).id(static_cast<std::uint64_t>(where.slot) + 1).id(static_cast<std::uint64_t>(where.method) + 1).u64(where.pc);
}

// False without a client or when not all bytes went out. The event senders ignore the answer: a
// lost connection also ends serveClient's loop, after which serveDebuggers releases the held
// threads.
bool sendToClient(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(g_sendMutex);
    if (g_client == net::kInvalidSocket) return false;
    return net::sendAll(g_client, bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
}

// Compares call depth first. For a step begun at depth 3, stepping out waits for depth 2 or less.
// At depth 4 a step over lets the call run, while a step into stops there, by line only if the
// method has a line table. Back at depth 2, or in another method at depth 3, both have arrived.
bool stepArrived(const Request& r, int depth, const Where& here) {
    if (r.stepDepth == kStepOut) return depth < r.originDepth;
    if (depth > r.originDepth) return r.stepDepth == kStepInto && (r.stepSize == kStepMin || linesOf(methodAtWhere(here)).count);
    if (depth < r.originDepth || here.slot != r.origin.slot || here.method != r.origin.method) return true;
    if (r.stepSize == kStepMin) return here.pc != r.origin.pc;
    bool rowStart = false;
    const int line = lineOf(here, &rowStart);
    // A jump back to the start of the same line (a loop on one line) is a new line too.
    return line != r.originLine || (rowStart && here.pc < r.origin.pc);
}

// A class pattern: a name, or one with a leading or trailing '*'.
bool patternMatches(const std::string& pattern, const std::string& name) {
    // "*.Foo" is compared with the tail of the name, "a.b.*" with its head including the last dot,
    // and a lone "*" matches any name. The size test keeps the subtraction from wrapping when the
    // name is shorter than the tail.
    if (!pattern.empty() && pattern.front() == '*')
        return name.size() >= pattern.size() - 1 && name.compare(name.size() - (pattern.size() - 1), std::string::npos, pattern, 1) == 0;
    if (!pattern.empty() && pattern.back() == '*') return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return name == pattern;
}

// Patterns come with dots while the class table keeps slashes, hence the copy. A class passes when
// it fits all match patterns and none of the exclude patterns.
bool classFiltersPass(const Request& r, const lj::ClassRecord* c) {
    std::string name = lj::classNameOf(c);
    for (char& ch : name)
        if (ch == '/') ch = '.';
    for (const std::string& p : r.classMatch)
        if (!patternMatches(p, name)) return false;
    for (const std::string& p : r.classExclude)
        if (patternMatches(p, name)) return false;
    return true;
}

// Counts down a count filter: true when the event is to be reported now.
bool countReached(Request& r) {
    if (r.count <= 0) return true;
    // With a count of 3 the first two matches stay silent and the third is reported. The request
    // is then only marked, not erased, because the callers are walking g_requests. Callers test
    // this last, since each call uses up one match.
    if (--r.count > 0) return false;
    r.expired = true;
    return true;
}

// Sleeps until the thread's suspend count is 0 or the client is gone; the wait gives g_mutex up
// meanwhile, so commands can be answered. The loop covers wakeups meant for other threads. parked
// is cleared even when nothing was waited for, because onInstruction sets it beforehand.
void waitWhileHeld(std::unique_lock<std::mutex>& lock, int n, int depth) {
    ThreadState& t = g_threads[n];
    while (t.suspendCount > 0 && g_connected) {
        t.parked = true;
        t.parkedDepth = depth;
        g_wake.wait(lock);
    }
    t.parked = false;
}

void suspendAll(int delta) {
    for (int i = 0; i < threadCount(); ++i) {
        g_threads[i].suspendCount += delta;
        // Resuming all also reaches threads that were not suspended; a count of -1 would swallow
        // the next suspend.
        if (g_threads[i].suspendCount < 0) g_threads[i].suspendCount = 0;
    }
}

// The caller holds g_mutex. With no requests and no suspend counts left, onInstruction returns
// early again, and each parked thread wakes to find its count at 0.
void releaseAllLocked() {
    g_requests.clear();
    for (int i = 0; i < threadCount(); ++i) g_threads[i].suspendCount = 0;
    updateInterest();
    g_wake.notify_all();
}

// --- Commands ---

struct Answer {
    DataWriter data;
    std::uint16_t error = 0;
};

// 0x0200 is the class file's interface flag, which selects type tag 2 instead of 1.
void answerClass(Answer& a, const lj::ClassRecord* c, bool generic) {
    a.data.u8((c->access & 0x0200) ? 2 : 1).id(static_cast<std::uint64_t>(lj::slotOfClass(c)) + 1).string(signatureOf(c));
    if (generic) a.data.string("");
    a.data.s32(7);  // verified, prepared, initialised
}

// Collects first because the count goes out before the entries. With a signature in only, the
// entries leave the signature out, as the debugger has just sent it.
void allClasses(Answer& a, bool generic, const std::string* only) {
    std::vector<const lj::ClassRecord*> found;
    for (int slot = 0; slot < lj::classSlotBound(); ++slot) {
        const lj::ClassRecord* c = lj::classAt(slot);
        if (c && (!only || signatureOf(c) == *only)) found.push_back(c);
    }
    a.data.s32(static_cast<std::int32_t>(found.size()));
    for (const lj::ClassRecord* c : found) {
        if (only) {
            a.data.u8((c->access & 0x0200) ? 2 : 1).id(static_cast<std::uint64_t>(lj::slotOfClass(c)) + 1).s32(7);
        } else {
            answerClass(a, c, generic);
        }
    }
}

// The handlers of all command sets share one contract. They run with g_mutex held by
// answerCommand; false means malformed data and ends the connection, while a request that is
// merely refused sets a.error and returns true.
bool virtualMachine(std::uint8_t command, DataReader& in, Answer& a) {
    switch (command) {
        case 1:  // Version
            a.data.string("Hollinfall script machine").s32(1).s32(8).string("1.8").string("Hollinfall script machine");
            return true;
        case 2: {  // ClassesBySignature
            const std::string signature = in.string();
            if (in.failed()) return false;
            allClasses(a, false, &signature);
            return true;
        }
        case 3:   // AllClasses
        case 20:  // AllClassesWithGeneric
            allClasses(a, command == 20, nullptr);
            return true;
        case 4:  // AllThreads
            a.data.s32(threadCount());
            for (int i = 0; i < threadCount(); ++i) a.data.id(kThreadIdBase + static_cast<std::uint64_t>(i));
            return true;
        case 5:  // TopLevelThreadGroups
            a.data.s32(1).id(kGroupId);
            return true;
        case 6:  // Dispose: the serve loop ends the connection after the reply
            releaseAllLocked();
            return true;
        case 7:  // IDSizes
            // Field, method, object, type and frame ids, in this order, all travel as 64 bits
            // through the id() calls.
            for (int i = 0; i < 5; ++i) a.data.s32(8);
            return true;
        case 8:  // Suspend
        case 9:  // Resume
            // Suspending stops nothing by itself: the raised counts set g_interest, and each
            // script parks at its next instruction. The wakeup below matters for resuming only.
            suspendAll(command == 8 ? 1 : -1);
            updateInterest();
            g_wake.notify_all();
            return true;
        case 12:  // Capabilities: none of the optional ones
            // The protocol fixes how many flags this reply holds, so each one is written as false
            // instead of being left out.
            for (int i = 0; i < 7; ++i) a.data.boolean(false);
            return true;
        case 17:  // CapabilitiesNew
            for (int i = 0; i < 32; ++i) a.data.boolean(false);
            return true;
        case 13:  // ClassPaths: scripts come from class packs, not paths
            a.data.string("").s32(0).s32(0);
            return true;
        case 14: {  // DisposeObjects: ids here never go stale
            const std::int32_t count = in.s32();
            // The count comes from the packet, so the loop also ends at the first short read; a
            // huge count costs no more than the data that is there.
            for (std::int32_t i = 0; i < count && !in.failed(); ++i) {
                in.id();
                in.s32();
            }
            return !in.failed();
        }
        default:
            a.error = kErrNotImplemented;
            return true;
    }
}

// The two types that have no class record. For them the handlers go on with a null c and answer
// with fixed values, such as no fields and no methods.
bool syntheticType(std::uint64_t id) {
    return id == kThreadClassId || id == kGroupClassId;
}

bool referenceType(std::uint8_t command, DataReader& in, Answer& a) {
    const std::uint64_t id = in.id();
    if (in.failed()) return false;
    lj::ClassRecord* c = classOfId(id);
    if (!c && !syntheticType(id)) {
        a.error = kErrInvalidClass;
        return true;
    }
    switch (command) {
        case 1:   // Signature
        case 13:  // SignatureWithGeneric
            a.data.string(c ? signatureOf(c) : id == kThreadClassId ? "Ljava/lang/Thread;" : "Ljava/lang/ThreadGroup;");
            if (command == 13) a.data.string("");
            return true;
        case 2:  // ClassLoader: the machine's own
            a.data.id(0);
            return true;
        case 3:  // Modifiers
            a.data.s32(c ? c->access : 1);
            return true;
        case 4:    // Fields
        case 14: {  // FieldsWithGeneric
            // A field or method id is the index in its class plus one, so it means something only
            // together with the class id; methodOf takes the one off again.
            const std::uint16_t count = c ? c->fieldCount : 0;
            a.data.s32(count);
            for (std::uint16_t i = 0; i < count; ++i) {
                const lj::FieldRecord& f = lj::fieldsOf(c)[i];
                a.data.id(i + 1u).string(lj::utf8At(c, f.nameIndex)).string(lj::utf8At(c, f.descIndex));
                if (command == 14) a.data.string("");
                a.data.s32(f.access);
            }
            return true;
        }
        case 5:     // Methods
        case 15: {  // MethodsWithGeneric
            const std::uint16_t count = c ? c->methodCount : 0;
            a.data.s32(count);
            for (std::uint16_t i = 0; i < count; ++i) {
                const lj::MethodRecord& m = lj::methodsOf(c)[i];
                a.data.id(i + 1u).string(lj::utf8At(c, m.nameIndex)).string(lj::utf8At(c, m.descIndex));
                if (command == 15) a.data.string("");
                a.data.s32(m.access);
            }
            return true;
        }
        case 7:  // SourceFile
            if (!c || !c->sourceFile) {
                a.error = kErrAbsentInformation;
                return true;
            }
            a.data.string(lj::vmText(c->sourceFile));
            return true;
        case 9:  // Status
            a.data.s32(7);
            return true;
        case 10:  // Interfaces: none that the debugger could ask further about
            a.data.s32(0);
            return true;
        case 11:  // ClassObject
            a.error = kErrNotImplemented;
            return true;
        default:
            a.error = kErrNotImplemented;
            return true;
    }
}

bool classType(std::uint8_t command, DataReader& in, Answer& a) {
    const std::uint64_t id = in.id();
    if (in.failed()) return false;
    lj::ClassRecord* c = classOfId(id);
    if (!c && !syntheticType(id)) {
        a.error = kErrInvalidClass;
        return true;
    }
    if (command != 1) {  // only Superclass
        a.error = kErrNotImplemented;
        return true;
    }
    lj::ClassRecord* super = c ? lj::superClassOf(c) : nullptr;
    // 0 tells the debugger that there is no superclass, as for the two synthetic types.
    a.data.id(super ? static_cast<std::uint64_t>(lj::slotOfClass(super)) + 1 : 0);
    return true;
}

bool method(std::uint8_t command, DataReader& in, Answer& a) {
    lj::ClassRecord* c = classOfId(in.id());
    const std::uint64_t methodId = in.id();
    // Tested before c: a short read yields id 0, which would otherwise be answered as an unknown
    // class instead of as a malformed packet.
    if (in.failed()) return false;
    if (!c) {
        a.error = kErrInvalidClass;
        return true;
    }
    lj::MethodRecord* m = methodOf(c, methodId);
    if (!m) {
        a.error = kErrInvalidMethod;
        return true;
    }
    switch (command) {
        case 1: {  // LineTable
            const Lines l = linesOf(m);
            if (!l.count) {
                a.error = kErrAbsentInformation;
                return true;
            }
            // First and last code index, both inclusive: a method with 12 bytes of code answers 0
            // and 11. A non-empty line table implies that the method has code, so codeOf may be
            // used here.
            a.data.u64(0).u64(lj::codeOf(m)->codeLength - 1).s32(static_cast<std::int32_t>(l.count));
            for (std::uint32_t i = 0; i < l.count; ++i) a.data.u64(l.rows[2 * i]).s32(l.rows[2 * i + 1]);
            return true;
        }
        case 2:  // VariableTable
        case 5:  // VariableTableWithGeneric
            a.error = kErrAbsentInformation;
            return true;
        case 4:  // IsObsolete
            a.data.boolean(false);
            return true;
        default:
            a.error = kErrNotImplemented;
            return true;
    }
}

bool threadReference(std::uint8_t command, DataReader& in, Answer& a) {
    const int n = threadOfId(in.id());
    if (in.failed()) return false;
    if (n < 0) {
        a.error = kErrInvalidThread;
        return true;
    }
    ThreadState& t = g_threads[n];
    switch (command) {
        case 1:  // Name
            a.data.string(threadName(n));
            return true;
        case 2:  // Suspend
            ++t.suspendCount;
            updateInterest();
            return true;
        case 3:  // Resume
            if (t.suspendCount > 0) --t.suspendCount;
            updateInterest();
            g_wake.notify_all();
            return true;
        case 4:  // Status: running (between scripts it waits for the next call), and held or not
            a.data.s32(1).s32(t.suspendCount > 0 ? 1 : 0);
            return true;
        case 5:  // ThreadGroup
            a.data.id(kGroupId);
            return true;
        case 6:    // Frames
        case 7: {  // FrameCount
            const std::int32_t start = command == 6 ? in.s32() : 0;
            const std::int32_t length = command == 6 ? in.s32() : 0;
            if (in.failed()) return false;
            // The suspend count decides whether the question is allowed, parked whether there is
            // anything to show: a suspended thread that has not reached the hook answers with 0
            // frames.
            if (t.suspendCount <= 0) {
                a.error = kErrThreadNotSuspended;
                return true;
            }
            // Frames exist only while the context is held inside a script.
            const int frames = t.parked ? t.parkedDepth : 0;
            if (command == 7) {
                a.data.s32(frames);
                return true;
            }
            // A length of -1 asks for all frames from start on: with 3 frames and start 1 that
            // makes 2.
            const int count = length == -1 ? frames - start : length;
            if (start < 0 || start > frames || count < 0 || start + count > frames) {
                a.error = kErrInvalidIndex;
                return true;
            }
            a.data.s32(count);
            for (int i = start; i < start + count; ++i) {
                // The debugger counts from the innermost call, the table from the outermost: with
                // 3 frames, index 0 is depth 3. The frame id packs thread and depth, so thread 2
                // at depth 3 gives 0x303.
                const int depth = frames - i;
                a.data.id(static_cast<std::uint64_t>(n + 1) << 8 | static_cast<std::uint64_t>(depth));
                writeLocation(a.data, t.frames[depth]);
            }
            return true;
        }
        case 12:  // SuspendCount
            a.data.s32(t.suspendCount);
            return true;
        default:
            a.error = kErrNotImplemented;
            return true;
    }
}

bool threadGroup(std::uint8_t command, DataReader& in, Answer& a) {
    const std::uint64_t id = in.id();
    if (in.failed()) return false;
    if (id != kGroupId) {
        a.error = kErrInvalidObject;
        return true;
    }
    switch (command) {
        // Name.
        case 1:
            a.data.string(kGroupName);
            return true;
        // Parent: 0, as the one group is at the top.
        case 2:
            a.data.id(0);
            return true;
        // Children: all threads, then a count of 0 for child groups.
        case 3:
            a.data.s32(threadCount());
            for (int i = 0; i < threadCount(); ++i) a.data.id(kThreadIdBase + static_cast<std::uint64_t>(i));
            a.data.s32(0);
            return true;
        default:
            a.error = kErrNotImplemented;
            return true;
    }
}

// Threads and their group are the only objects shown to the debugger, so any other id is refused
// before the command is looked at.
bool objectReference(std::uint8_t command, DataReader& in, Answer& a) {
    const std::uint64_t id = in.id();
    if (in.failed()) return false;
    const bool thread = threadOfId(id) >= 0;
    if (!thread && id != kGroupId) {
        a.error = kErrInvalidObject;
        return true;
    }
    switch (command) {
        case 1:  // ReferenceType
            a.data.u8(1).id(thread ? kThreadClassId : kGroupClassId);
            return true;
        case 7:  // DisableCollection
        case 8:  // EnableCollection: these objects are never collected
            return true;
        case 9:  // IsCollected
            a.data.boolean(false);
            return true;
        default:
            a.error = kErrNotImplemented;
            return true;
    }
}

// The return value says whether the packet held a whole location, valid whether that place exists.
// An unknown class or method, a method without code or an index past the code's end gives valid
// false and leaves out untouched. The leading type tag is skipped, as the class id is enough.
bool readLocation(DataReader& in, Where* out, bool* valid) {
    in.u8();
    lj::ClassRecord* c = classOfId(in.id());
    const std::uint64_t methodId = in.id();
    const std::uint64_t index = in.u64();
    if (in.failed()) return false;
    lj::MethodRecord* m = methodOf(c, methodId);
    *valid = m && m->attrCount && m->code && index < lj::codeOf(m)->codeLength;
    if (*valid) *out = Where{lj::slotOfClass(c), static_cast<int>(m - lj::methodsOf(c)), static_cast<std::uint32_t>(index)};
    return true;
}

bool eventRequestSet(DataReader& in, Answer& a) {
    Request r;
    r.kind = in.u8();
    r.suspendPolicy = in.u8();
    const std::int32_t modifiers = in.s32();
    if (in.failed() || modifiers < 0) return false;
    // Noted, not acted on at once: reading goes on to the last modifier, so that a short packet is
    // still told apart from a request that is refused.
    bool invalid = false;
    for (std::int32_t i = 0; i < modifiers; ++i) {
        const std::uint8_t kind = in.u8();
        switch (kind) {
            case 1:  // Count
                r.count = in.s32();
                break;
            case 2:  // Conditional (expression id)
                // Modifiers with no field in Request are read all the same, since the next one
                // starts right behind their data.
                in.s32();
                break;
            case 3:  // ThreadOnly
                r.threadOnly = threadOfId(in.id());
                if (r.threadOnly < 0) invalid = true;
                break;
            case 4:  // ClassOnly
            case 11:  // InstanceOnly
                in.id();
                break;
            case 5:  // ClassMatch
                r.classMatch.push_back(in.string());
                break;
            case 6:  // ClassExclude
                r.classExclude.push_back(in.string());
                break;
            case 12:  // SourceNameMatch
                in.string();
                break;
            case 7: {  // LocationOnly
                bool valid = false;
                if (!readLocation(in, &r.location, &valid)) return false;
                r.hasLocation = valid;
                if (!valid) invalid = true;
                break;
            }
            case 8:  // ExceptionOnly
                in.id();
                in.u8();
                in.u8();
                break;
            case 9:  // FieldOnly
                in.id();
                in.id();
                break;
            case 10:  // Step
                r.stepThread = threadOfId(in.id());
                r.stepSize = in.s32();
                r.stepDepth = in.s32();
                if (r.stepThread < 0) invalid = true;
                break;
            case 13:  // PlatformThreadsOnly
                break;
            default:
                // The length of an unknown modifier is unknown too, so nothing after it could be
                // read.
                return false;
        }
        if (in.failed()) return false;
    }
    // Breakpoints and steps are served; the kinds the machine never raises (exceptions,
    // thread starts and ends, class loads) are taken and stay silent; others are refused.
    switch (r.kind) {
        case kEventStep: {
            if (invalid || r.stepThread < 0) {
                a.error = kErrInvalidThread;
                return true;
            }
            const ThreadState& t = g_threads[r.stepThread];
            // A step is measured from a frame, and only a thread waiting in the hook has one that
            // stands still.
            if (!t.parked) {
                a.error = kErrThreadNotSuspended;
                return true;
            }
            r.originDepth = t.parkedDepth;
            r.origin = t.frames[t.parkedDepth];
            // -1 when the method has no line table. A step by line then finds no new line inside
            // it and runs on until the method is left or, stepping in, one with lines is entered.
            r.originLine = lineOf(r.origin);
            break;
        }
        case kEventBreakpoint:
            if (!r.hasLocation) {
                a.error = 24;  // INVALID_LOCATION
                return true;
            }
            break;
        case 4:   // Exception
        case 6:   // ThreadStart
        case 7:   // ThreadDeath
        case 8:   // ClassPrepare
        case 9:   // ClassUnload
        case 90:  // VMStart
        case kEventVmDeath:
            break;
        default:
            a.error = kErrInvalidEventType;
            return true;
    }
    // Ids start at 1 and count on from one debugger to the next; 0 is left for the event nobody
    // requested, in sendMachineEnd.
    r.id = g_nextRequest++;
    g_requests.push_back(r);
    updateInterest();
    a.data.s32(r.id);
    return true;
}

bool eventRequest(std::uint8_t command, DataReader& in, Answer& a) {
    switch (command) {
        case 1:
            return eventRequestSet(in, a);
        case 2: {  // Clear
            const std::uint8_t kind = in.u8();
            const std::int32_t id = in.s32();
            if (in.failed()) return false;
            // Kind and id must both match. Finding nothing is no error: a breakpoint may already
            // have gone with its class in onClassUnloading.
            for (std::size_t i = 0; i < g_requests.size(); ++i) {
                if (g_requests[i].id == id && g_requests[i].kind == kind) {
                    g_requests.erase(g_requests.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            updateInterest();
            return true;
        }
        case 3:  // ClearAllBreakpoints
            // From the back, so that an erase moves only entries already looked at.
            for (std::size_t i = g_requests.size(); i-- > 0;)
                if (g_requests[i].kind == kEventBreakpoint) g_requests.erase(g_requests.begin() + static_cast<std::ptrdiff_t>(i));
            updateInterest();
            return true;
        default:
            a.error = kErrNotImplemented;
            return true;
    }
}

}  // namespace

// Answers one command. g_mutex is held while the handler runs but not while the caller sends the
// reply. False asks the caller to drop the connection and leaves reply untouched; with an error
// code, data the handler had already written is thrown away.
bool answerCommand(const Packet& command, std::vector<std::uint8_t>* reply) {
    DataReader in(command.data, command.dataSize);
    Answer a;
    bool wellFormed = true;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        switch (command.commandSet) {
            case 1:
                wellFormed = virtualMachine(command.command, in, a);
                break;
            case 2:
                wellFormed = referenceType(command.command, in, a);
                break;
            case 3:
                wellFormed = classType(command.command, in, a);
                break;
            case 6:
                wellFormed = method(command.command, in, a);
                break;
            case 9:
                wellFormed = objectReference(command.command, in, a);
                break;
            case 11:
                wellFormed = threadReference(command.command, in, a);
                break;
            case 12:
                wellFormed = threadGroup(command.command, in, a);
                break;
            case 15:
                wellFormed = eventRequest(command.command, in, a);
                break;
            default:
                a.error = kErrNotImplemented;
                break;
        }
    }
    if (!wellFormed) return false;
    *reply = replyPacket(command.id, a.error, a.error ? DataWriter() : a.data);
    return true;
}

// Drops all requests and suspensions but leaves the connection state alone, so an attached
// debugger stays attached.
void resetDebugState() {
    std::lock_guard<std::mutex> lock(g_mutex);
    releaseAllLocked();
}

// Sends one event with suspend policy none and request id 0. Set 64 with command 100 is the
// protocol's composite event, which the hooks below use too. Without a client the packet is
// dropped in sendToClient.
void sendMachineEnd() {
    DataWriter w;
    w.u8(kSuspendNone).s32(1).u8(kEventVmDeath).s32(0);
    std::uint32_t id;
    {
        // Released before sendToClient locks the same mutex again, as std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(g_sendMutex);
        id = g_nextEventPacket++;
    }
    sendToClient(commandPacket(id, 64, 100, w));
}

namespace {

// Reads the client's packets and answers them until it leaves, sends bad bytes or stop()
// answers true.
void serveClient(net::Socket client, bool (*stop)()) {
    // Holds what has arrived but is not yet a whole packet, since one receive may end in the
    // middle of a packet or bring several.
    std::vector<std::uint8_t> pending;
    std::uint8_t chunk[4096];
    for (;;) {
        if (stop()) return;
        // The limited wait lets stop() be asked again while the debugger is silent.
        const int got = net::receive(client, chunk, sizeof chunk, 200);
        if (got == net::kTimedOut) continue;
        if (got <= 0) {
            debugPrintf("[JDWP] the debugger went away\n");
            return;
        }
        pending.insert(pending.end(), chunk, chunk + got);
        std::size_t used = 0;
        for (;;) {
            Packet p;
            // A declared length above kPacketBufferBytes is malformed at once, which bounds
            // pending to that size plus one chunk.
            const PacketRead r = readPacket(pending.data() + used, pending.size() - used, kPacketBufferBytes, &p);
            if (r == PacketRead::kNeedMore) break;
            std::vector<std::uint8_t> reply;
            if (r == PacketRead::kMalformed || (!(p.flags & kReplyFlag) && !answerCommand(p, &reply))) {
                debugPrintf("[JDWP] malformed packet from the debugger: disconnected\n");
                return;
            }
            used += p.length;
            if (reply.empty()) continue;  // a reply to an event: nothing to answer
            if (!sendToClient(reply)) return;
            if (p.commandSet == 1 && p.command == 6) {  // Dispose
                debugPrintf("[JDWP] the debugger detached\n");
                return;
            }
        }
        // Done once after the inner loop: each packet's data points into pending and must stay in
        // place until its command has been answered.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    }
}

// The text may arrive in pieces. No more than its 14 bytes are asked for, so a packet sent right
// behind it stays in the socket for serveClient. A timeout counts as a failure, and the same text
// is echoed only after it has matched.
bool handshake(net::Socket client) {
    char got[kHandshakeBytes];
    std::size_t have = 0;
    while (have < kHandshakeBytes) {
        const int n = net::receive(client, got + have, kHandshakeBytes - have, 5000);
        if (n <= 0) return false;
        have += static_cast<std::size_t>(n);
    }
    return std::memcmp(got, kHandshake, kHandshakeBytes) == 0 &&
           net::sendAll(client, kHandshake, kHandshakeBytes) == static_cast<int>(kHandshakeBytes);
}

}  // namespace

// Blocks until stop() answers true, accepting fails or the port cannot be had. Clients are served
// one after the other; one that fails the handshake is closed and the next is awaited.
void serveDebuggers(std::uint16_t port, int* listener, bool (*stop)()) {
    const net::Socket s = net::createTcpSocket();
    // This machine only: a debugger port open to the network would let anyone drive the scripts.
    if (s == net::kInvalidSocket || !net::bindSocket(s, net::loopback(port)) || !net::listenOn(s, 1)) {
        reportDataProblem("[JDWP] 127.0.0.1:%u is taken or refused: the script debugger stays off", unsigned(port));
        if (s != net::kInvalidSocket) net::closeSocket(s);
        return;
    }
    *listener = s;
    debugPrintf("[JDWP] the script debugger listens on 127.0.0.1:%u\n", unsigned(port));
    while (!stop()) {
        bool timedOut = false;
        // Comes back without a client after a while, so that the loop can ask stop() again.
        const net::Socket client = net::acceptConnection(s, nullptr, 200, &timedOut);
        if (client == net::kInvalidSocket) {
            if (timedOut) continue;
            debugPrintf("[JDWP] accepting a debugger failed: the script debugger stops\n");
            return;
        }
        if (!handshake(client)) {
            debugPrintf("[JDWP] no JDWP handshake: disconnected\n");
            net::closeSocket(client);
            continue;
        }
        debugPrintf("[JDWP] a debugger attached\n");
        {
            // Connection state and socket are set before g_attached goes up, so a hook that goes
            // by that flag finds a client to write to, and waitWhileHeld really holds it.
            std::lock_guard<std::mutex> lock(g_mutex);
            g_connected = true;
        }
        {
            std::lock_guard<std::mutex> lock(g_sendMutex);
            g_client = client;
        }
        lj::debughook::g_attached.store(true);
        serveClient(client, stop);
        lj::debughook::g_attached.store(false);
        {
            // Without this a script parked at a breakpoint would sleep on with nobody left to
            // resume it: waitWhileHeld ends once g_connected is false or its count is 0, and
            // releaseAllLocked wakes it to look.
            std::lock_guard<std::mutex> lock(g_mutex);
            g_connected = false;
            releaseAllLocked();
        }
        {
            std::lock_guard<std::mutex> lock(g_sendMutex);
            g_client = net::kInvalidSocket;
        }
        // Closed only after g_client was cleared under g_sendMutex, so no hook can still be
        // writing to this socket.
        net::shutdownSocket(client);
        net::closeSocket(client);
    }
}

namespace testing {

// serveClient's inner loop over a single buffer, without a socket. Replies are strung together in
// order; an incomplete packet at the end is left unread and gives true, a malformed one gives
// false with the earlier replies kept.
bool feedClientBytes(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>* replies) {
    std::size_t used = 0;
    for (;;) {
        Packet p;
        const PacketRead r = readPacket(bytes + used, size - used, kPacketBufferBytes, &p);
        if (r == PacketRead::kNeedMore) return true;
        std::vector<std::uint8_t> reply;
        if (r == PacketRead::kMalformed || (!(p.flags & kReplyFlag) && !answerCommand(p, &reply))) return false;
        used += p.length;
        replies->insert(replies->end(), reply.begin(), reply.end());
    }
}

// Leaves g_client alone, so with no debugger connected events are built and then dropped in
// sendToClient, while suspending and parking work as usual. Switching off wakes the threads that
// are held.
void attachWithoutClient(bool on) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_connected = on;
        if (!on) releaseAllLocked();
    }
    lj::debughook::g_attached.store(on);
}

}  // namespace testing

}  // namespace vireo::JavaVm::debugprotocol

namespace vireo::lang::java::debughook {

using namespace ::vireo::JavaVm::debugprotocol;

// Runs on the thread that executes the script and may block it for as long as the debugger wants.
// A depth outside 1 to kMaxFrames - 1 has no place in frames and is passed over.
void onInstruction(VmContext* ctx, const ClassRecord* c, const MethodRecord* m, std::uint32_t pc) {
    const int depth = ctx->depth;
    if (depth < 1 || depth >= kMaxFrames) return;
    const int n = threadOf(ctx);
    const Where here{slotOfClass(c), static_cast<int>(m - methodsOf(c)), pc};
    // Noted even when nothing is watched: a context held later must also show its outer calls, and
    // their instructions were passed before the inner call began.
    g_threads[n].frames[depth] = here;
    if (!g_interest.load(std::memory_order_relaxed)) return;

    std::unique_lock<std::mutex> lock(g_mutex);
    // A thread suspended from outside stops here, before the requests are tested, so a breakpoint
    // set on this very instruction during the pause is still met after the resume.
    waitWhileHeld(lock, n, depth);
    std::vector<Event> events;
    std::uint8_t policy = kSuspendNone;
    // All requests met by this instruction go out in one packet. A breakpoint and a finished step
    // on the same instruction make two events but one stop, with the stronger of their policies.
    for (Request& r : g_requests) {
        if (r.expired) continue;
        bool match = false;
        if (r.kind == kEventBreakpoint) {
            match = r.hasLocation && r.location == here && (r.threadOnly < 0 || r.threadOnly == n);
        } else if (r.kind == kEventStep) {
            match = r.stepThread == n && stepArrived(r, depth, here);
        }
        if (!match || !countReached(r)) continue;
        events.push_back(Event{r.kind, r.id});
        if (r.suspendPolicy > policy) policy = r.suspendPolicy;
    }
    if (events.empty()) return;
    DataWriter w;
    w.u8(policy).s32(static_cast<std::int32_t>(events.size()));
    for (const Event& e : events) {
        w.u8(e.kind).s32(e.request).id(kThreadIdBase + static_cast<std::uint64_t>(n));
        writeLocation(w, here);
    }
    if (policy == kSuspendAll) suspendAll(1);
    if (policy == kSuspendThread) ++g_threads[n].suspendCount;
    updateInterest();
    std::uint32_t id;
    {
        std::lock_guard<std::mutex> sendLock(g_sendMutex);
        id = g_nextEventPacket++;
    }
    // Parked before the event leaves: the debugger's first question may be about this frame.
    g_threads[n].parked = true;
    g_threads[n].parkedDepth = depth;
    // g_mutex is still held, so a resume sent in answer can be handled only once waitWhileHeld
    // sleeps or has returned; it cannot slip in between and be lost.
    sendToClient(commandPacket(id, 64, 100, w));
    // Returns at once when nothing has suspended this thread, and takes parked back.
    waitWhileHeld(lock, n, depth);
}

// Reports a loaded class to the requests of kind 8, class prepare. It goes by g_connected, since
// such requests do not raise g_interest. The loading thread appears as the last thread and waits
// with depth 0, so it has no frames to show.
void onClassPrepared(const ClassRecord* c) {
    const int n = threadCount() - 1;  // loading runs outside the script contexts
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_connected) return;
    // Gathered apart because the policy and the count stand in front of the events and are known
    // only after the loop.
    DataWriter events;
    std::int32_t count = 0;
    std::uint8_t policy = kSuspendNone;
    for (Request& r : g_requests) {
        if (r.expired || r.kind != 8 || !classFiltersPass(r, c) || !countReached(r)) continue;
        ++count;
        events.u8(8).s32(r.id).id(kThreadIdBase + static_cast<std::uint64_t>(n));
        events.u8((c->access & 0x0200) ? 2 : 1).id(static_cast<std::uint64_t>(slotOfClass(c)) + 1).string(signatureOf(c)).s32(7);
        if (r.suspendPolicy > policy) policy = r.suspendPolicy;
    }
    if (!count) return;
    DataWriter w;
    w.u8(policy).s32(count);
    for (std::uint8_t b : events.bytes()) w.u8(b);
    if (policy == kSuspendAll) suspendAll(1);
    if (policy == kSuspendThread) ++g_threads[n].suspendCount;
    updateInterest();
    std::uint32_t id;
    {
        std::lock_guard<std::mutex> sendLock(g_sendMutex);
        id = g_nextEventPacket++;
    }
    sendToClient(commandPacket(id, 64, 100, w));
    // The debugger sets its breakpoints in the class before it lets the loader go on.
    waitWhileHeld(lock, n, 0);
}

// Reports to requests of kind 9, class unload, and does not suspend. Breakpoints in the class are
// dropped: they are matched by slot number, so they would fire in another class if one took that
// slot. The event names the class by signature and carries no id.
void onClassUnloading(const ClassRecord* c) {
    const int slot = slotOfClass(c);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_connected) return;
    DataWriter events;
    std::int32_t count = 0;
    // From the back because entries are erased on the way; events therefore go out newest request
    // first.
    for (std::size_t i = g_requests.size(); i-- > 0;) {
        Request& r = g_requests[i];
        if (r.kind == kEventBreakpoint && r.location.slot == slot) {
            g_requests.erase(g_requests.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (r.expired || r.kind != 9 || !classFiltersPass(r, c) || !countReached(r)) continue;
        ++count;
        events.u8(9).s32(r.id).string(signatureOf(c));
    }
    updateInterest();
    if (!count) return;
    DataWriter w;
    w.u8(kSuspendNone).s32(count);
    for (std::uint8_t b : events.bytes()) w.u8(b);
    std::uint32_t id;
    {
        std::lock_guard<std::mutex> sendLock(g_sendMutex);
        id = g_nextEventPacket++;
    }
    sendToClient(commandPacket(id, 64, 100, w));
}

}  // namespace vireo::lang::java::debughook
