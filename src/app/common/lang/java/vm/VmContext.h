// The script machine's values and execution contexts. A VmSlot is the 8-byte tagged value of
// every stack entry, local, field and call result; its value word is 32 bits: an integer, a
// float's bits, or an offset into the VM region (VmRegion.h). A VmContext holds everything
// one script thread needs: stacks, frames, call records, object table and heap areas. A
// context belongs to the thread that acquired it; contexts never grow.
#pragma once
#include <cstdint>

#include "VmRegion.h"

namespace vireo {
class LockedHeap;
}

namespace vireo::lang::java {

// Slot types. 4-11 are the newarray element codes; the low four bits give the element
// shift of an array through kElementShift.
enum SlotType : std::int16_t {
    kSlotEmpty = 0,
    kSlotPrimitive = 1,
    kSlotObject = 2,
    kSlotRefArray = 3,
    kSlotBoolArray = 4,
    kSlotCharArray = 5,  // also every string: NUL-terminated bytes, aux = length
    kSlotFloatArray = 6,
    kSlotDoubleArray = 7,
    kSlotByteArray = 8,
    kSlotShortArray = 9,
    kSlotIntArray = 10,
    kSlotLongArray = 11,
    kSlotReturnAddress = 12,
};
constexpr std::uint8_t kElementShift[16] = {2, 2, 2, 2, 0, 1, 2, 3, 0, 1, 2, 3, 2, 2, 2, 2};

struct VmSlot {
    std::int16_t type;
    std::uint16_t aux;  // bytes of array/string data, or field bytes of an object
    std::uint32_t value;
};
static_assert(sizeof(VmSlot) == 8);

// Host value types, used only in call records.
enum HostType : std::int32_t {
    kHostInt = 0,
    kHostFloat = 1,
    kHostString = 2,
    kHostBoolean = 4,
    kHostVoid = 255,
};

// One host argument. text is the string of a kHostString argument (copied into the region
// when pushed); value carries the 32 bits of the other types.
struct VmHostArg {
    std::int32_t type;
    std::uint32_t value;
    const char* text;
};

constexpr int kMaxFrames = 16;  // depth 0 is the host; at most 15 script frames
constexpr int kMaxHostArgs = 16;
constexpr int kMaxCallArgs = 8;  // callByName refuses more
constexpr int kLocalSlots = 64;
constexpr int kOperandSlots = 64;
constexpr int kObjectTableSize = 384;
constexpr int kCollectThreshold = 320;
constexpr int kScratchWords = 11;
constexpr std::uint32_t kArgTextBytes = 1024;  // per context, for host string arguments

struct VmCallRecord {
    std::int32_t returnType;
    std::int32_t argCount;
    VmHostArg args[kMaxHostArgs];
    VmSlot result;  // after a call: type 0, value the returned 32 bits
};

// An object-table entry. slotType records what the block holds, so the collector traces
// every slot of an instance and every element of a reference array, and aaload can push
// an element's own type and length: kSlotObject an instance (aux = field bytes),
// kSlotRefArray 32-bit references, 4-11 primitive data or text, kSlotEmpty raw bytes.
struct VmObjectEntry {
    VmAddr start;
    VmAddr end;      // start + requested bytes
    VmAddr forward;  // where a copying collection put the block
    std::int16_t slotType;
    std::uint16_t aux;
};

struct VmHeapArea {
    std::uint32_t size = 0;  // bytes of the buffer; 0 when the area is unused
    VmAddr buffer = 0;
    LockedHeap* halves[2] = {nullptr, nullptr};
    VmAddr halfStart[2] = {0, 0};
    std::uint32_t halfBytes = 0;
};

enum ContextFlags : std::uint32_t {
    kFlagInMonitor = 1u << 0,
    kFlagCollectPermitted = 1u << 1,
    kFlagHostScript = 1u << 2,
    // The host holds its paused script: it is not continued until let go (a cinema's pause).
    kFlagHeld = 1u << 3,
    kFlagHoldsMonitor = 1u << 4,
    kFlagBorrowedHeap = 1u << 5,
    // The cinema running the script is skipped: waits of the natives end at once; a nested
    // script's context takes it over.
    kFlagCutscene = 1u << 6,
    kFlagMayPause = 1u << 7,
    kFlagHostMark = 1u << 8,
};
constexpr std::uint16_t kHostFlagInCall = 1u << 1;
// Set by the application on its resident context while input is suspended; a reset clears it.
constexpr std::uint16_t kHostFlagSuspended = 1u << 0;

struct VmContext {
    std::int16_t heapHalf = 0;
    std::uint16_t hostFlags = 0;
    std::uint32_t scratch[kScratchWords] = {};
    std::uint32_t suspendCode = 0;
    VmCallRecord callRecords[kMaxFrames] = {};
    VmHeapArea ownHeap;
    VmHeapArea borrowedHeap;
    VmSlot* localsAt = nullptr;
    VmSlot* stackTop = nullptr;
    std::int16_t depth = 0;
    std::uint16_t frameMaxLocals = 0;
    std::int32_t objectCount = 0;
    std::uint32_t flags = 0;
    std::uint32_t markBits[kObjectTableSize / 32] = {};
    VmObjectEntry objects[kObjectTableSize] = {};
    VmSlot localsArea[kLocalSlots] = {};
    VmSlot operandArea[kOperandSlots] = {};  // directly above localsArea
    VmSlot* frameLocalsBase[kMaxFrames] = {};
    VmSlot* frameStackBase[kMaxFrames] = {};
    const std::uint8_t* resumePc[kMaxFrames] = {};
    VmSlot* resumeStack[kMaxFrames] = {};
    VmSlot* resumeLocals[kMaxFrames] = {};
    struct FrameName {
        const char* method;
        const char* className;
    } frameNames[kMaxFrames] = {};
    std::uint32_t userWord = 0;

    // Not part of the shared layout: the region buffer for host string arguments, and the
    // mark that a call was abandoned (a class missing at a call).
    VmAddr argText = 0;
    bool abandoned = false;
    // A child script this context waits for: its script id and the context it runs in
    // (held by the waiting native until the child ends).
    char childScript[16] = {};
    VmContext* childContext = nullptr;
    // The cinema context this context runs a script for (a cinema::CinemaContext, opaque to
    // the machine); null for every other script. Set and cleared by the cinema's owner.
    const void* cinemaOwner = nullptr;
    // Which object-table entry last held an address, by its 16-byte granule: scripts read
    // the same few rows and objects over and over, and blocks never overlap, so an entry
    // still holding the address is the one a scan would find. Blocks are 16-byte aligned
    // and apart, so distinct blocks within 4 KB (a whole heap half of the small pools)
    // never share a hint.
    static constexpr int kEntryHints = 256;
    mutable std::int16_t entryHints[kEntryHints] = {};
    std::int16_t& entryHint(VmAddr address) const { return entryHints[(address >> 4) & (kEntryHints - 1)]; }

    VmSlot* emptyLocals() { return localsArea + kLocalSlots; }
    VmSlot* emptyStack() { return operandArea + kOperandSlots; }
};

// The object-table entry the context's hint names for an address, when that entry still
// holds it; else -1 (a scan of the table decides).
inline int hintedEntry(const VmContext* c, VmAddr address) {
    const int hint = c->entryHint(address);
    return hint < c->objectCount && address >= c->objects[hint].start && address < c->objects[hint].end ? hint
                                                                                                        : -1;
}

// Operand stack helpers for natives: the stack grows downward.
inline VmSlot popSlot(VmContext* c) {
    return *c->stackTop++;
}
inline void pushSlot(VmContext* c, VmSlot s) {
    *--c->stackTop = s;
}
inline void pushInt(VmContext* c, std::int32_t v) {
    pushSlot(c, VmSlot{kSlotPrimitive, 0, static_cast<std::uint32_t>(v)});
}

}  // namespace vireo::lang::java
