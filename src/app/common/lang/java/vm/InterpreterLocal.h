// Pieces shared by the two instruction loops: the checked byte loop (JavaVmCode.cpp) and
// the prepared-code loop (PreparedCode.cpp). Internal to the interpreter.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "JavaVm.h"

namespace vireo::lang::java::interp {

// Stops the program naming the running method.
[[noreturn, gnu::cold]] void stop(const VmContext* c, const char* what);
[[noreturn, gnu::cold]] void refused(const VmContext* c, std::uint8_t op);

inline std::int16_t s16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(p[0] << 8 | p[1]);
}
inline std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::int32_t s32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                     std::uint32_t{p[2]} << 8 | p[3]);
}
inline float asFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A slot built in one 64-bit word, so it is stored with one write: a slot written field by
// field and read back whole at the next pop stalls the processor's store forwarding.
static_assert(std::endian::native == std::endian::little);
inline VmSlot makeSlot(std::int16_t type, std::uint16_t aux, std::uint32_t value) {
    const std::uint64_t word = std::uint64_t{static_cast<std::uint16_t>(type)} | std::uint64_t{aux} << 16 |
                               std::uint64_t{value} << 32;
    VmSlot s;
    std::memcpy(&s, &word, sizeof s);
    return s;
}
inline VmSlot primitiveSlot(std::uint32_t value) {
    return makeSlot(kSlotPrimitive, 0, value);
}
// A reference field or static never assigned holds an empty slot: read as a reference it
// is null, as aconst_null pushes it.
inline VmSlot asReference(const VmSlot& s) {
    std::uint64_t word;  // tested and copied whole, as it is stored
    std::memcpy(&word, &s, sizeof word);
    if (static_cast<std::uint16_t>(word) == kSlotEmpty) word = kSlotObject;
    VmSlot r;
    std::memcpy(&r, &word, sizeof r);
    return r;
}
// The same for the strict loads (aload_0 to aload_3), where a primitive value stops the
// program.
inline VmSlot strictReference(const VmContext* c, const VmSlot& s) {
    if (s.type == kSlotPrimitive) stop(c, "aload of a primitive");
    return asReference(s);
}

// A float result written as its type word and its value, each as its consumers read it: the
// next float operation reads the value word straight from the store, without moving the
// float through an integer register.
inline void storeFloat(VmSlot* to, float f) {
    const std::uint32_t type = static_cast<std::uint16_t>(kSlotPrimitive);
    std::memcpy(to, &type, 4);
    std::memcpy(reinterpret_cast<std::uint8_t*>(to) + 4, &f, 4);
}
// An int result written the same way: a load of the value word alone is served from its own
// store, where the upper half of one 8-byte store would wait for the store to complete.
inline void storeInt(VmSlot* to, std::uint32_t v) {
    const std::uint32_t type = static_cast<std::uint16_t>(kSlotPrimitive);
    std::memcpy(to, &type, 4);
    std::memcpy(reinterpret_cast<std::uint8_t*>(to) + 4, &v, 4);
}
// Reads a slot that storeInt or storeFloat may have just written, word by word: one 8-byte
// read of two 4-byte stores would wait for both to complete. The empty asm keeps the compiler
// from joining the two reads.
inline VmSlot readByWords(const VmSlot* from) {
    std::uint32_t low, high;
    std::memcpy(&low, from, 4);
    std::memcpy(&high, reinterpret_cast<const std::uint8_t*>(from) + 4, 4);
    asm("" : "+r"(low));
    const std::uint64_t word = low | std::uint64_t{high} << 32;
    VmSlot s;
    std::memcpy(&s, &word, sizeof s);
    return s;
}
// Writes a slot word by word, for slots read next by their value word.
inline void storeByWords(VmSlot* to, const VmSlot& s) {
    std::uint64_t word;
    std::memcpy(&word, &s, sizeof word);
    auto low = static_cast<std::uint32_t>(word);
    const auto high = static_cast<std::uint32_t>(word >> 32);
    asm("" : "+r"(low));
    std::memcpy(to, &low, 4);
    std::memcpy(reinterpret_cast<std::uint8_t*>(to) + 4, &high, 4);
}
// Copies a slot with one 64-bit write.
inline void storeSlot(VmSlot* to, const VmSlot& s) {
    std::uint64_t word;
    std::memcpy(&word, &s, sizeof word);
    std::memcpy(to, &word, sizeof word);
}

// Pops the running frame (at depth) and pushes the returned value, when there is one, on
// the caller's stack; the caller's stack pointer.
inline VmSlot* leaveFrame(VmContext* ctx, int depth, const VmSlot* value, bool primitive) {
    VmSlot* sp = ctx->frameStackBase[depth];
    ctx->localsAt = ctx->frameLocalsBase[depth];
    ctx->frameNames[depth] = {};
    ctx->depth = static_cast<std::int16_t>(depth - 1);
    if (value) {
        if (sp <= ctx->operandArea) stop(ctx, "operand stack overflow");
        --sp;
        if (primitive) {
            storeInt(sp, value->value);
        } else {
            storeSlot(sp, *value);
        }
    }
    ctx->stackTop = sp;
    return sp;
}

// Truncates toward zero to 64 bits and keeps the low word. NaN gives 0; values beyond the
// 64-bit range take its nearest end, as a 64-bit conversion would.
inline std::int32_t floatToInt(float f) {
    if (std::isnan(f)) return 0;
    std::int64_t wide;
    if (f >= 9.2233720368547758e18f) {
        wide = INT64_MAX;
    } else if (f <= -9.2233720368547758e18f) {
        wide = INT64_MIN;
    } else {
        wide = static_cast<std::int64_t>(f);
    }
    return static_cast<std::int32_t>(static_cast<std::uint64_t>(wide) & 0xFFFFFFFFu);
}

// Opcodes whose handler is a refusal: every long and double instruction, invokeinterface,
// athrow and multianewarray.
// clang-format off
constexpr std::uint8_t kRefusedOpcodes[] = {
    0x09, 0x0A, 0x0E, 0x0F, 0x14,                    // lconst_n, dconst_n, ldc2_w
    0x16, 0x18, 0x1E, 0x1F, 0x20, 0x21, 0x26, 0x27,  // lload, dload, lload_n, dload_n
    0x28, 0x29, 0x2F, 0x31,                          // dload_n, laload, daload
    0x37, 0x39, 0x3F, 0x40, 0x41, 0x42, 0x47, 0x48,  // lstore, dstore, lstore_n, dstore_n
    0x49, 0x4A, 0x50, 0x52,                          // dstore_n, lastore, dastore
    0x61, 0x63, 0x65, 0x67, 0x69, 0x6B, 0x6D, 0x6F,  // ladd .. ddiv
    0x71, 0x73, 0x75, 0x77, 0x79, 0x7B, 0x7D, 0x7F,  // lrem .. land
    0x81, 0x83, 0x85, 0x87, 0x88, 0x89, 0x8A, 0x8C,  // lor, lxor, i2l, i2d, l2i, l2f, l2d, f2l
    0x8D, 0x8E, 0x8F, 0x90, 0x94, 0x97, 0x98,        // f2d, d2i, d2l, d2f, lcmp, dcmpl, dcmpg
    0xAD, 0xAF, 0xB9, 0xBF, 0xC5,                    // lreturn, dreturn, invokeinterface, athrow, multianewarray
};
// clang-format on
static_assert(sizeof kRefusedOpcodes == 65);

constexpr bool isRefused(std::uint8_t op) {
    for (std::uint8_t r : kRefusedOpcodes)
        if (r == op) return true;
    return false;
}

// Resolves a field reference (stopping when it is absent) and caches it in its constant:
// b holds the record's region address, pad bytes 1-2 an instance field's slot index. The
// class table clears these caches whenever a class is loaded or unloaded.
struct CachedField {
    FieldRecord* field;
    std::uint32_t slotIndex;
};
CachedField resolveFieldCached(VmContext* ctx, ClassRecord* c, std::uint32_t index);

inline CachedField fieldAt(VmContext* ctx, ClassRecord* c, std::uint32_t index) {
    if (index == 0 || index >= c->constantCount) stop(ctx, "bad field reference");
    const ConstantEntry* e = constantAt(c, index);
    if (e->tag == kConstFieldref && e->b) {
        std::uint16_t slot;
        std::memcpy(&slot, e->pad + 1, 2);
        return {static_cast<FieldRecord*>(vmPtr(e->b)), slot};
    }
    return resolveFieldCached(ctx, c, index);
}

// Resolves a method reference and caches it in its constant: b the record, pad bytes 3-4
// the owner's class slot + 1. Null method when the named class is not loaded.
ResolvedMethod resolveMethodCached(ClassRecord* c, std::uint32_t index);

inline ResolvedMethod methodAt(ClassRecord* c, std::uint32_t index) {
    const ConstantEntry* e = index && index < c->constantCount ? constantAt(c, index) : nullptr;
    if (e && e->tag == kConstMethodref && e->b) {
        std::uint16_t owner;
        std::memcpy(&owner, e->pad + 3, 2);
        return {static_cast<MethodRecord*>(vmPtr(e->b)), classAt(owner - 1)};
    }
    return resolveMethodCached(c, index);
}

// True when the method reference names the fixed root class (its constructor is skipped).
bool namesFixedClass(ClassRecord* c, std::uint32_t methodref);

// Pushes m's frame (checking depth, arguments and room) or, while continuing a paused
// call, rebuilds it; the pc to run from. The method must have code.
const std::uint8_t* enterFrame(VmContext* ctx, ClassRecord* c, MethodRecord* m, bool isStatic,
                               const char* methodName);

// The pieces of enterFrame, in its order, for the prepared loop's own calls.
[[noreturn, gnu::cold]] void tooManyFrames(const ClassRecord* c, const MethodRecord* m);
// Stops when no local slot is left after the frame, else reports that few are.
[[gnu::cold]] void fewLocalsLeft(VmContext* ctx, std::ptrdiff_t freeSlots, const char* methodName);

// The next frame's depth, named for the stops and the call stack.
inline int beginFrame(VmContext* ctx, const ClassRecord* c, const MethodRecord* m, std::uint16_t maxLocals,
                      const char* methodName, const char* className) {
    if (ctx->depth + 1 >= kMaxFrames) tooManyFrames(c, m);
    const int depth = ++ctx->depth;
    ctx->frameMaxLocals = maxLocals;
    ctx->frameNames[depth] = {methodName, className};
    return depth;
}

// A fresh frame's locals: the args slots on the operand stack moved into its first locals,
// the others cleared (a local never assigned reads as zero or null).
inline void fillFrame(VmContext* ctx, int depth, int args, std::uint16_t maxLocals, const char* methodName) {
    if (args > maxLocals) stop(ctx, "more arguments than locals");
    if (ctx->emptyStack() - ctx->stackTop < args) stop(ctx, "arguments missing from the operand stack");
    const std::ptrdiff_t freeSlots = (ctx->localsAt - ctx->localsArea) - maxLocals;
    if (freeSlots <= 8) fewLocalsLeft(ctx, freeSlots, methodName);
    ctx->frameLocalsBase[depth] = ctx->localsAt;
    VmSlot* const locals = ctx->localsAt - maxLocals;
    ctx->localsAt = locals;
    const VmSlot* const top = ctx->stackTop + args - 1;
    for (int i = 0; i < args; ++i) {
        // As the callee's loads read them: ints by their value word, references whole.
        const VmSlot arg = readByWords(top - i);
        if (arg.type == kSlotPrimitive) {
            storeByWords(locals + i, arg);
        } else {
            storeSlot(locals + i, arg);
        }
    }
    // A few slots each: stores, not a call to memset (the empty asm keeps the compiler from
    // making one).
    for (int i = args; i < maxLocals; ++i) {
        storeSlot(locals + i, VmSlot{});
        asm("" : "+r"(i));
    }
    ctx->stackTop += args;
    ctx->frameStackBase[depth] = ctx->stackTop;
}

inline void checkStackRoom(VmContext* ctx, std::uint16_t maxStack) {
    if (ctx->stackTop - ctx->operandArea < maxStack) stop(ctx, "operand stack space exhausted");
}

// Runs one frame of the checked byte loop from pc.
void runByteFrame(VmContext* ctx, ClassRecord* c, const CodeRecord* code, const std::uint8_t* pc);

}  // namespace vireo::lang::java::interp
