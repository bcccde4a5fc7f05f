// The interpreter's side of the script debugger. While a debugger is attached every new
// frame runs in the checked byte loop, which then reports each instruction before it runs;
// without one nothing is called and the prepared code runs as ever.
#pragma once
#include <atomic>
#include <cstdint>

namespace vireo::lang::java {
struct ClassRecord;
struct MethodRecord;
struct VmContext;
}  // namespace vireo::lang::java

namespace vireo::lang::java::debughook {

extern std::atomic<bool> g_attached;
inline bool attached() {
    return g_attached.load(std::memory_order_relaxed);
}

// Before the instruction at pc (a position in m's bytecode) of the context's running frame:
// records where the frame is, reports breakpoints and steps that match, and waits there while
// the debugger holds the context.
void onInstruction(VmContext* ctx, const ClassRecord* c, const MethodRecord* m, std::uint32_t pc);
// A class entered the table (the debugger learns of it, and may hold the loading thread
// while it sets its breakpoints there) / is about to leave it (its breakpoints go with it).
// Under the class-table lock.
void onClassPrepared(const ClassRecord* c);
void onClassUnloading(const ClassRecord* c);

}  // namespace vireo::lang::java::debughook
