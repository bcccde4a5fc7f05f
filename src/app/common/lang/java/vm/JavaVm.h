// The interpreter and the per-context object heap. Hosts call scripts by class and method
// name (callByName); a native may pause its script (setSuspend), which unwinds every frame
// into the context and is continued by calling the same entry again on a later frame.
// Broken rules of the machine (frame depth, stack space, refused opcodes, heap limits)
// stop the program through plat::os::fatal.
#pragma once
#include <cstdint>

#include "ClassTable.h"
#include "VmContext.h"

namespace vireo::lang::java {

// Results of the call functions.
constexpr int kCallDone = 0;
constexpr int kCallFailed = -1;  // class missing, too many arguments, or the call was abandoned
constexpr int kCallNoMethod = -2;
constexpr int kCallPaused = -3;

// Empties the stacks and frames (depth 0) and clears the reset flags; keeps the heap.
void resetContext(VmContext* context);

// Host calls. args: host arguments (kHostString texts are copied into the context for the
// call's lifetime). result (may be null) receives the call record's result slot.
int callByName(VmContext* context, const char* className, const char* methodName, const VmHostArg* args,
               int argCount, VmSlot* result, std::int32_t returnType);
int runByClassName(VmContext* context, const char* className, const char* methodName, bool fromRecord);
int runClassEntry(int classIndex, VmContext* context, const char* methodName, bool fromRecord);
int invokeByName(VmContext* context, ClassRecord* c, const char* methodName, bool isStatic,
                 const char* descriptor, bool fromRecord);
// Pushes a frame for the method and runs it; the arguments are on the operand stack.
void invokeMethod(VmContext* context, ClassRecord* c, MethodRecord* m, bool isStatic);

VmCallRecord* currentCallRecord(VmContext* context);
// Allowed only while flags bit 7 is set (else the program stops).
void setSuspend(VmContext* context, std::uint32_t code);
// The context's script frames, innermost first, in the debug print; only at its verbose level.
void printCallStack(VmContext* context);

// A fresh instance of cls (field slots empty: zero as numbers, null as references;
// superclass fields first, one spare slot) in the context heap; out receives its reference slot. May collect.
void* newInstance(VmContext* context, ClassRecord* cls, VmSlot* out);

// --- Object heap ---
// A zero-filled, 16-byte aligned block of at least one byte in the active heap half,
// entered in the object table with what it holds (slotType, aux; see VmObjectEntry).
// May collect first. Running out after both collections, or the table reaching 384
// entries, stops the program.
void* allocateObject(VmContext* context, std::uint32_t bytes, std::int16_t slotType = kSlotEmpty,
                     std::uint16_t aux = 0);
constexpr int kCollectCopy = 0;
constexpr int kCollectSweep = 1;
void collect(VmContext* context, int mode);
void collectLocked(VmContext* context, int mode);
// buffer must be a block of the VM region (vmAllocate) and outlive the loan.
void useBorrowedHeap(VmContext* context, void* buffer, std::uint32_t bytes);
void useOwnHeap(VmContext* context);
// Builds the context's own heap of bytes (two halves) in the VM region, once.
void initContextHeap(VmContext* context, std::uint32_t bytes);
// Frees a block of either area's half.
void freeObjectMemory(VmContext* context, int half, void* address);
// The object-table entry holding address, or null.
const VmObjectEntry* findObjectEntry(const VmContext* context, VmAddr address);
// The same over every heap a script's references may lead into: the context's own, then
// that of the context that runs static initialisers (statics built there are read by
// scripts in every context). Null when no heap holds the address.
const VmObjectEntry* findObjectEntryAnyHeap(const VmContext* context, VmAddr address);
// The context that runs static initialisers, or null before the first class loaded.
VmContext* staticInitContext();

// The machine-wide monitor lock, created with the first context heap.
void lockMonitor();
void unlockMonitor();

// --- Native binding ---
using NativeFunction = void (*)(VmContext* context);
struct NativeRow {
    const char* className;  // simple class name, without package
    const char* methodName;
    NativeFunction function;
};
// The static native table, ended by a row whose class name is empty or null. Install it
// before loading classes: methods keep the row index they bound to.
void setNativeTable(const NativeRow* rows);
// Binds a method of a just-parsed class (flags cleared first). A row naming a method that
// is not native stops the program.
void bindNative(ClassRecord* c, MethodRecord* m);
NativeFunction nativeFunctionOf(const MethodRecord* m);

// The class named by an invokespecial whose call is skipped (the root of every class).
constexpr const char kFixedClassName[] = "java/lang/Object";
static_assert(sizeof(kFixedClassName) == 17, "the fixed class name is 16 bytes");

}  // namespace vireo::lang::java
