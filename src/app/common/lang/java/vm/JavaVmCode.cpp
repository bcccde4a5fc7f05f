// The frame loop and the instruction set. One switch runs a frame's code; invokes recurse
// into invokeMethod (at most 15 frames). Bytecode is outside input: every local index,
// stack move, branch target, constant index and array access is checked, and a breach
// stops the program like the machine's other broken rules.
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

#include "DebugHook.h"
#include "InterpreterLocal.h"
#include "PreparedCode.h"

namespace vireo::lang::java {

namespace {
// Runs Java bytecode against a shared context that holds the operand stack, the locals and the
// saved state for each frame depth. A call enters through invokeMethod, which has enterFrame set
// up or restore the frame and then hands it to prepared code or to the byte loop. The loop works
// on its own copies of the stack and locals pointers, so it writes the stack pointer back before
// calls and allocations and rereads both after a call. On a pause the byte loop unwinds the C++
// recursion, saving pc, stack and locals by depth, so that a continued call can walk down the same
// path. Field and method lookups leave their results in the constant entries they started from.
constexpr const char* kCodeSourceFile = "src/app/common/lang/java/vm/JavaVmCode";
}  // namespace

namespace interp {

// The interpreter's checks are written on the footing that this does not return: the code after a
// failed check carries on as if the check had held.
void stop(const VmContext* c, const char* what) {
    // A depth of 0 or one beyond the table falls back to entry 0, so the report itself cannot
    // index outside frameNames.
    const auto& n = c->frameNames[c->depth > 0 && c->depth < kMaxFrames ? c->depth : 0];
    plat::os::fatal("[JavaVm] %s in %s.%s", what, n.className ? n.className : "?", n.method ? n.method : "?");
}

// Unlike stop it indexes by depth without a range test; the byte loop calls it from inside a
// running frame.
void refused(const VmContext* c, std::uint8_t op) {
    const auto& n = c->frameNames[c->depth];
    plat::os::fatal("[JavaVm] refused opcode 0x%02X in %s.%s", op, n.className ? n.className : "?",
                    n.method ? n.method : "?");
}

// Resolves a field reference and leaves the result in the constant entry itself: the record's
// offset in b, the slot index in two bytes of pad. A field that cannot be found ends the run here,
// whereas a missing method is handed back to the caller.
CachedField resolveFieldCached(VmContext* ctx, ClassRecord* c, std::uint32_t index) {
    ConstantEntry* e = constantAt(c, index);
    const ResolvedField r = resolveField(c, index);
    if (!r.field) stop(ctx, "field not found");
    const auto slot = static_cast<std::uint16_t>(r.slotIndex);
    e->b = vmOffset(r.field);
    // Copied bytewise because pad + 1 need not be aligned for a 16-bit store.
    std::memcpy(e->pad + 1, &slot, 2);
    return {r.field, r.slotIndex};
}

ResolvedMethod resolveMethodCached(ClassRecord* c, std::uint32_t index) {
    // For index 0 or one past the table e stays null, and the test of e->tag below relies on
    // resolveMethod finding no method for such an index.
    ConstantEntry* e = index && index < c->constantCount ? constantAt(c, index) : nullptr;
    const ResolvedMethod r = resolveMethod(c, index);
    // Only a Methodref entry receives the cached result; a method found through another kind of
    // entry is returned without being stored.
    if (r.method && e->tag == kConstMethodref) {
        e->b = vmOffset(r.method);
        // The class slot is stored plus one, so the class in slot 0 is written as 1 and stays
        // distinct from a zero field.
        const auto owner = static_cast<std::uint16_t>(slotOfClass(r.owner) + 1);
        std::memcpy(e->pad + 3, &owner, 2);
    }
    return r;
}

// Follows the chain from method reference to class entry to name text and compares that text with
// kFixedClassName. It works on names alone, so the class need not be loaded. An index out of range
// or an entry of another kind answers false instead of stopping.
bool namesFixedClass(ClassRecord* c, std::uint32_t methodref) {
    if (methodref == 0 || methodref >= c->constantCount) return false;
    const ConstantEntry* e = constantAt(c, methodref);
    if (e->tag != kConstMethodref) return false;
    const ConstantEntry* cls = constantAt(c, e->a.index.first);
    return std::memcmp(vmText(cls->a.word), kFixedClassName, sizeof kFixedClassName) == 0;
}

}  // namespace interp

namespace {

using namespace interp;

// Returns the size of the field area, counting the slots once per class. cls->pad keeps the count
// plus one, so 0 means not counted yet: three fields are stored as 4, and a class without fields
// as 1, which is not counted again.
std::uint32_t instanceBytes(VmContext* ctx, ClassRecord* cls) {
    if (!cls->pad) {
        const std::uint32_t slots = instanceFieldSlots(cls);
        // The byte count must fit the 16 bits newInstance narrows it to; at 8 bytes a slot, the
        // largest accepted count of 7999 gives 63992.
        if (slots >= 8000) stop(ctx, "class with too many fields");
        cls->pad = static_cast<std::uint16_t>(slots + 1);
    }
    return (cls->pad - 1u) * sizeof(VmSlot);
}

}  // namespace

// Allocates an instance and describes it twice: the returned pointer reaches the field slots, and
// out receives the reference slot the program will hold. No constructor runs here; bytecode calls
// it with a separate invokespecial.
void* newInstance(VmContext* context, ClassRecord* cls, VmSlot* out) {
    const std::uint32_t fieldBytes = instanceBytes(context, cls);
    // The block is one slot longer than its fields, so even a class without fields asks for some
    // memory. The recorded length covers the fields alone, and fieldSlot therefore keeps field
    // access out of the extra slot.
    auto* slots = static_cast<VmSlot*>(allocateObject(context, fieldBytes + sizeof(VmSlot), kSlotObject,
                                                      static_cast<std::uint16_t>(fieldBytes)));
    // The block comes zero-filled: every field an empty slot, zero read as a number and
    // null read as a reference, as an unassigned Java field is.
    *out = makeSlot(kSlotObject, static_cast<std::uint16_t>(fieldBytes), vmOffset(slots));
    return slots;
}

namespace interp {

// Runs one frame from pc until it returns, pauses or is abandoned. The debugger's form
// reports every instruction to the debugger before it runs (m is the frame's method then).
template <bool kDebugged>
void runByteFrameOf(VmContext* ctx, ClassRecord* c, const MethodRecord* m, const CodeRecord* code,
                    const std::uint8_t* pc) {
    // The depth is taken once because calls below change ctx->depth while they run; the saved
    // state on unwinding must go under this frame's own number.
    const int depth = ctx->depth;
    const std::uint8_t* const codeStart = static_cast<const std::uint8_t*>(vmPtr(code->code));
    const std::uint8_t* const codeEnd = codeStart + code->codeLength;
    const std::uint32_t maxLocals = code->maxLocals;
    // The operand stack grows downwards: it is empty when sp equals stackBase and full when sp
    // reaches operandArea. Popping stops at this frame's own base, so a frame cannot consume the
    // operands of its caller.
    VmSlot* const stackBase = ctx->frameStackBase[depth];
    VmSlot* const stackLimit = ctx->operandArea;
    // sp and lv are working copies. Code outside this function sees the stack only as of the last
    // SYNC, and both must be reread after a call.
    VmSlot* sp = ctx->stackTop;
    VmSlot* lv = ctx->localsAt;

// The room check runs before the argument is evaluated, and the argument sits in the same
// expression as the decrement. The handlers therefore pop into a variable first and do not pass a
// POP as the argument.
#define PUSH(s)                                                    \
    do {                                                           \
        if (sp <= stackLimit) stop(ctx, "operand stack overflow"); \
        *--sp = (s);                                               \
    } while (0)
#define PUSH_INT(v) PUSH((primitiveSlot(static_cast<std::uint32_t>(v))))
// Yields the top slot and moves sp up; the check against stackBase comes before the read.
#define POP() (sp >= stackBase ? stop(ctx, "operand stack underflow") : (void)0, *sp++)
// The unsigned cast makes a negative index fail the same single comparison. The lv[0] after stop
// only gives both branches the same type.
#define LOCAL(i) \
    (static_cast<std::uint32_t>(i) < maxLocals ? lv[i] : (stop(ctx, "local index out of range"), lv[0]))
// Needed before anything that reads ctx->stackTop: a callee finds its arguments there, and
// allocateObject is handed the context.
#define SYNC() (ctx->stackTop = sp)
// Offsets count from the opcode's own address, so pc must still point at the instruction when this
// runs. The new address is checked before pc takes it.
#define JUMP(offset)                                                                \
    do {                                                                            \
        const std::uint8_t* target = pc + (offset);                                 \
        if (target < codeStart || target >= codeEnd) stop(ctx, "jump out of code"); \
        pc = target;                                                                \
    } while (0)

    // Turns an array slot and an index into an element address. The slot's aux is the array's
    // length in bytes: with width 4 and aux 12, index 2 ends at byte 12 and passes, while index 3
    // would end at 16 and stops. The 64-bit product keeps a huge index from wrapping back into
    // range.
    auto arrayAt = [&](std::uint32_t width, std::int32_t index, VmSlot array) -> std::uint8_t* {
        if (!array.value) stop(ctx, "null array");
        if (array.type < kSlotRefArray || array.type > kSlotLongArray) stop(ctx, "not an array");
        if (index < 0 || (static_cast<std::uint64_t>(index) + 1) * width > array.aux)
            stop(ctx, "array index out of bounds");
        return static_cast<std::uint8_t*>(vmPtr(array.value)) + static_cast<std::uint32_t>(index) * width;
    };
    // Finds a field by its slot number inside an object. aux holds the byte size of the field area
    // as newInstance set it, so a slot number that belongs to a larger class is stopped. Arrays
    // are refused by their type, null by its zero value.
    auto fieldSlot = [&](VmSlot ref, std::uint32_t slotIndex) -> VmSlot* {
        if (ref.type != kSlotObject || !ref.value) stop(ctx, "field access on null or non-object");
        if ((slotIndex + 1) * sizeof(VmSlot) > ref.aux) stop(ctx, "field outside its object");
        return static_cast<VmSlot*>(vmPtr(ref.value)) + slotIndex;
    };
    auto intOf = [](const VmSlot& s) { return static_cast<std::int32_t>(s.value); };
    // The right operand lies on top and is popped first. Working on unsigned words makes add,
    // subtract and multiply wrap as Java ints do, where signed overflow would be undefined in C++.
    auto binaryInt = [&](std::uint8_t op) {
        const std::uint32_t b = POP().value;
        const std::uint32_t a = POP().value;
        std::uint32_t r = 0;
        switch (op) {
            case 0x60:
                r = a + b;
                break;
            case 0x64:
                r = a - b;
                break;
            case 0x68:
                r = a * b;
                break;
            case 0x6C:
            case 0x70: {
                const auto sa = static_cast<std::int32_t>(a);
                const auto sb = static_cast<std::int32_t>(b);
                // Java would throw an exception the program could catch; here a zero divisor ends
                // the run, for the remainder as well.
                if (sb == 0) stop(ctx, "integer division by zero");
                // Dividing the most negative int by -1 overflows in C++, so this divisor is kept
                // away from / and %. Unsigned negation gives the quotient, and the remainder is 0
                // for every dividend.
                if (sb == -1) {
                    r = op == 0x6C ? 0u - a : 0u;  // the most negative value stays itself
                } else {
                    r = static_cast<std::uint32_t>(op == 0x6C ? sa / sb : sa % sb);
                }
                break;
            }
            case 0x78:
                // Java uses only the low five bits of a shift count, so a shift by 33 moves one
                // bit; C++ leaves counts of 32 and more undefined.
                r = a << (b & 31);
                break;
            case 0x7A:
                // The signed shift copies the sign bit in, while 0x7C below shifts in zeros: -8 by
                // 1 gives -4 here and 0x7FFFFFFC there.
                r = static_cast<std::uint32_t>(static_cast<std::int32_t>(a) >> (b & 31));
                break;
            case 0x7C:
                r = a >> (b & 31);
                break;
            case 0x7E:
                r = a & b;
                break;
            case 0x80:
                r = a | b;
                break;
            case 0x82:
                r = a ^ b;
                break;
        }
        PUSH_INT(r);
    };
    // Floats travel through the stack as their bit patterns in the value word and are tagged like
    // ints. Division by zero needs no check, since IEEE arithmetic gives an infinity or NaN.
    auto binaryFloat = [&](std::uint8_t op) {
        const float b = asFloat(POP().value);
        const float a = asFloat(POP().value);
        float r = 0;
        switch (op) {
            case 0x62:
                r = a + b;
                break;
            case 0x66:
                r = a - b;
                break;
            case 0x6A:
                r = a * b;
                break;
            case 0x6E:
                r = a / b;
                break;
            case 0x72:
                // fmod keeps the sign of the dividend as Java's % does: -5.5 % 2 gives -1.5.
                r = std::fmod(a, b);
                break;
        }
        PUSH_INT(floatBits(r));
    };
    // Shared by the conditional branches, which are all three bytes long: the opcode and a signed
    // 16-bit offset. The caller has already popped the operands while computing the condition.
    auto branchIf = [&](bool taken) {
        if (taken) {
            JUMP(s16(pc + 1));
        } else {
            pc += 3;
        }
    };
    // A non-reference load retags the slot as primitive whatever it held. Only the one-byte forms
    // 0x2A to 0x2D ask for strictReference; the indexed and wide reference loads go through
    // asReference.
    auto loadLocal = [&](std::uint32_t index, bool reference, bool strict) {
        const VmSlot s = LOCAL(index);
        if (!reference) {
            PUSH_INT(s.value);
        } else {
            PUSH(strict ? strictReference(ctx, s) : asReference(s));
        }
    };
    // The opcode, not the popped slot, decides how the value is tagged. A jsr return address is
    // also stored through the reference form, and ret later tests its type, so asReference has to
    // keep that type intact.
    auto storeLocal = [&](std::uint32_t index, bool reference) {
        const VmSlot s = POP();
        LOCAL(index) = reference ? asReference(s) : primitiveSlot(s.value);
    };
    // The result is popped into v before leaveFrame runs, so what is handed over does not depend
    // on this frame's stack slots. A return without a value passes null.
    auto doReturn = [&](bool hasValue, bool primitive) {
        VmSlot v{};
        if (hasValue) v = primitive ? POP() : asReference(POP());
        sp = leaveFrame(ctx, depth, hasValue ? &v : nullptr, primitive);
    };

    for (;;) {
        // Straight-line code can walk past its last instruction without any jump, so the position
        // is checked before each opcode is fetched.
        if (pc >= codeEnd) stop(ctx, "ran past the end of the code");
        // The plain form drops this call at compile time, which is why it can run with a null m.
        // The debugger gets the offset from the start of the code, not an address.
        if constexpr (kDebugged) debughook::onInstruction(ctx, c, m, static_cast<std::uint32_t>(pc - codeStart));
        const std::uint8_t op = *pc;
        switch (op) {
            case 0x00:  // nop
            case 0xCA:  // breakpoint
                ++pc;
                break;
            case 0x01:
                // Null is an object slot with value 0; the null tests in the other handlers look
                // at the value word.
                PUSH(makeSlot(kSlotObject, 0, 0));
                ++pc;
                break;
            case 0x02:
            case 0x03:
            case 0x04:
            case 0x05:
            case 0x06:
            case 0x07:
            case 0x08:
                // 0x02 pushes -1, 0x03 pushes 0, and so on up to 5 for 0x08.
                PUSH_INT(static_cast<std::int32_t>(op) - 3);
                ++pc;
                break;
            case 0x0B:
            case 0x0C:
            case 0x0D:
                // 0x0B, 0x0C and 0x0D push 0.0, 1.0 and 2.0, as bit patterns.
                PUSH_INT(floatBits(static_cast<float>(op - 0x0B)));
                ++pc;
                break;
            case 0x10:
                // The operand byte is signed: 0xFF pushes -1, not 255.
                PUSH_INT(static_cast<std::int8_t>(pc[1]));
                pc += 2;
                break;
            case 0x11:
                PUSH_INT(s16(pc + 1));
                pc += 3;
                break;
            case 0x12:
            case 0x13: {
                // The short form has a one-byte index, the wide one two bytes; the length added to
                // pc below must follow the same choice.
                const std::uint32_t index = op == 0x12 ? pc[1] : u16(pc + 1);
                if (index == 0 || index >= c->constantCount) stop(ctx, "bad constant index");
                const ConstantEntry* e = constantAt(c, index);
                // A float constant already holds its bit pattern, so both kinds are pushed as the
                // raw word.
                if (e->tag == kConstInteger || e->tag == kConstFloat) {
                    PUSH_INT(e->a.word);
                } else if (e->tag == kConstString) {
                    // No string object is made: the slot points straight at the constant's text
                    // and carries its length in aux, tagged as a char array. aaload has a case of
                    // its own for such texts, as they have no heap entry.
                    const ConstantEntry* text = constantAt(c, e->a.index.first);
                    PUSH(makeSlot(kSlotCharArray, static_cast<std::uint16_t>(text->a.word), text->b));
                } else {
                    stop(ctx, "ldc of an unsupported constant");
                }
                pc += op == 0x12 ? 2 : 3;
                break;
            }
            case 0x15:
            case 0x17:
                loadLocal(pc[1], false, false);
                pc += 2;
                break;
            case 0x19:
                loadLocal(pc[1], true, false);
                pc += 2;
                break;
            case 0x1A:
            case 0x1B:
            case 0x1C:
            case 0x1D:
                loadLocal(op - 0x1A, false, false);
                ++pc;
                break;
            case 0x22:
            case 0x23:
            case 0x24:
            case 0x25:
                loadLocal(op - 0x22, false, false);
                ++pc;
                break;
            case 0x2A:
            case 0x2B:
            case 0x2C:
            case 0x2D:
                loadLocal(op - 0x2A, true, true);
                ++pc;
                break;
            case 0x2E:    // iaload
            case 0x30: {  // faload
                // Array instructions find the index on top and the array beneath it, so the index
                // must be popped before the POP inside the arrayAt call.
                const std::int32_t index = intOf(POP());
                std::uint32_t v;
                std::memcpy(&v, arrayAt(4, index, POP()), 4);
                PUSH_INT(v);
                ++pc;
                break;
            }
            case 0x32: {  // aaload: the element's own kind and length from its object entry
                const std::int32_t index = intOf(POP());
                // A reference array keeps only 4-byte addresses, so the rest of the slot has to be
                // rebuilt. For a text outside the heaps the length is counted up to its
                // terminating zero.
                VmAddr element;
                std::memcpy(&element, arrayAt(4, index, POP()), 4);
                if (!element) {
                    PUSH(makeSlot(kSlotObject, 0, 0));
                } else if (const VmObjectEntry* e = findObjectEntryAnyHeap(ctx, element)) {
                    // An entry without a recorded slot type is treated as a plain object.
                    const std::int16_t type =
                        e->slotType == kSlotEmpty ? std::int16_t{kSlotObject} : e->slotType;
                    PUSH((makeSlot(type, e->aux, element)));
                } else {
                    // In no heap: a constant text stored by aastore.
                    PUSH(makeSlot(kSlotCharArray, static_cast<std::uint16_t>(std::strlen(vmText(element))),
                                  element));
                }
                ++pc;
                break;
            }
            case 0x33: {  // baload
                const std::int32_t index = intOf(POP());
                const VmSlot array = POP();
                // One opcode serves byte and boolean arrays. A boolean gives its low bit; a byte
                // is sign-extended, so 0x80 reads as -128.
                const std::uint8_t b = *arrayAt(1, index, array);
                PUSH_INT(array.type == kSlotBoolArray ? (b & 1) : static_cast<std::int8_t>(b));
                ++pc;
                break;
            }
            case 0x34:    // caload
            case 0x35: {  // saload
                const std::int32_t index = intOf(POP());
                std::uint16_t v;
                std::memcpy(&v, arrayAt(2, index, POP()), 2);
                // The same two bytes widen differently: 0xFFFF becomes 65535 as a char and -1 as a
                // short.
                PUSH_INT(op == 0x34 ? static_cast<std::int32_t>(v) : static_cast<std::int16_t>(v));
                ++pc;
                break;
            }
            case 0x36:
            case 0x38:
                storeLocal(pc[1], false);
                pc += 2;
                break;
            case 0x3A:
                storeLocal(pc[1], true);
                pc += 2;
                break;
            case 0x3B:
            case 0x3C:
            case 0x3D:
            case 0x3E:
                storeLocal(op - 0x3B, false);
                ++pc;
                break;
            case 0x43:
            case 0x44:
            case 0x45:
            case 0x46:
                storeLocal(op - 0x43, false);
                ++pc;
                break;
            case 0x4B:
            case 0x4C:
            case 0x4D:
            case 0x4E:
                storeLocal(op - 0x4B, true);
                ++pc;
                break;
            case 0x4F:    // iastore
            case 0x51:    // fastore
            case 0x53: {  // aastore
                // Only the value word is stored. For a reference this drops the type and length,
                // which aaload must later find again from the address.
                const std::uint32_t v = POP().value;
                const std::int32_t index = intOf(POP());
                std::memcpy(arrayAt(4, index, POP()), &v, 4);
                ++pc;
                break;
            }
            case 0x54: {  // bastore
                const std::uint32_t v = POP().value;
                const std::int32_t index = intOf(POP());
                // Kept in a variable because its type is needed again to decide whether the value
                // is cut to one bit.
                const VmSlot array = POP();
                *arrayAt(1, index, array) =
                    static_cast<std::uint8_t>(array.type == kSlotBoolArray ? v & 1 : v);
                ++pc;
                break;
            }
            case 0x55:    // castore
            case 0x56: {  // sastore
                // Narrowing before the store drops the upper half, as Java does: 65537 is stored
                // as 1.
                const auto v = static_cast<std::uint16_t>(POP().value);
                const std::int32_t index = intOf(POP());
                std::memcpy(arrayAt(2, index, POP()), &v, 2);
                ++pc;
                break;
            }
            case 0x57:
                (void)POP();
                ++pc;
                break;
            case 0x58:
                (void)POP();
                (void)POP();
                ++pc;
                break;
            case 0x59: {  // dup
                // Popping and pushing twice, instead of copying in place, keeps both the underflow
                // and the overflow check in play.
                const VmSlot a = POP();
                PUSH(a);
                PUSH(a);
                ++pc;
                break;
            }
            case 0x5A: {  // dup_x1
                // a is the old top and b the slot beneath it, so b, a becomes a, b, a with the top
                // on the right. The variants below name their slots in the same order.
                const VmSlot a = POP(), b = POP();
                PUSH(a);
                PUSH(b);
                PUSH(a);
                ++pc;
                break;
            }
            case 0x5B: {  // dup_x2
                // d, b, a becomes a, d, b, a.
                const VmSlot a = POP(), b = POP(), d = POP();
                PUSH(a);
                PUSH(d);
                PUSH(b);
                PUSH(a);
                ++pc;
                break;
            }
            case 0x5C: {  // dup2
                const VmSlot a = POP(), b = POP();
                PUSH(b);
                PUSH(a);
                PUSH(b);
                PUSH(a);
                ++pc;
                break;
            }
            case 0x5D: {  // dup2_x1
                // d, b, a becomes b, a, d, b, a.
                const VmSlot a = POP(), b = POP(), d = POP();
                PUSH(b);
                PUSH(a);
                PUSH(d);
                PUSH(b);
                PUSH(a);
                ++pc;
                break;
            }
            case 0x5E: {  // dup2_x2
                // e, d, b, a becomes b, a, e, d, b, a.
                const VmSlot a = POP(), b = POP(), d = POP(), e = POP();
                PUSH(b);
                PUSH(a);
                PUSH(e);
                PUSH(d);
                PUSH(b);
                PUSH(a);
                ++pc;
                break;
            }
            case 0x5F: {  // swap
                const VmSlot a = POP(), b = POP();
                PUSH(a);
                PUSH(b);
                ++pc;
                break;
            }
            case 0x60:
            case 0x64:
            case 0x68:
            case 0x6C:
            case 0x70:
            case 0x78:
            case 0x7A:
            case 0x7C:
            case 0x7E:
            case 0x80:
            case 0x82:
                binaryInt(op);
                ++pc;
                break;
            case 0x62:
            case 0x66:
            case 0x6A:
            case 0x6E:
            case 0x72:
                binaryFloat(op);
                ++pc;
                break;
            case 0x74: {
                const std::uint32_t v = POP().value;
                // Unsigned negation wraps, so the most negative int stays itself without undefined
                // overflow.
                PUSH_INT(0u - v);
                ++pc;
                break;
            }
            case 0x76: {
                const std::uint32_t v = POP().value;
                // Flipping the sign bit turns 0.0 into -0.0 as Java requires; subtracting from
                // zero would give 0.0.
                PUSH_INT(v ^ 0x80000000u);
                ++pc;
                break;
            }
            case 0x84: {  // iinc
                // The step is a signed byte, so 0xFF counts down by one. The addition is done
                // unsigned and wraps at the ends of the int range.
                VmSlot& local = LOCAL(pc[1]);
                local = makeSlot(kSlotPrimitive, 0,
                                 local.value + static_cast<std::uint32_t>(static_cast<std::int8_t>(pc[2])));
                pc += 3;
                break;
            }
            case 0x86: {
                const VmSlot v = POP();
                // Large ints lose their low bits here: 16777217 becomes 16777216.
                PUSH_INT(floatBits(static_cast<float>(intOf(v))));
                ++pc;
                break;
            }
            case 0x8B: {
                const std::uint32_t v = POP().value;
                // A plain C++ cast is undefined for NaN and for values beyond the int range, hence
                // the helper.
                PUSH_INT(floatToInt(asFloat(v)));
                ++pc;
                break;
            }
            case 0x91: {
                const std::uint32_t v = POP().value;
                // Keeps the low byte and sign-extends it: 200 becomes -56. The next two cases do
                // the same for 16 bits, to a char without sign and to a short with sign, where
                // 40000 becomes -25536.
                PUSH_INT(static_cast<std::int8_t>(v));
                ++pc;
                break;
            }
            case 0x92: {
                const std::uint32_t v = POP().value;
                PUSH_INT(v & 0xFFFF);
                ++pc;
                break;
            }
            case 0x93: {
                const std::uint32_t v = POP().value;
                PUSH_INT(static_cast<std::int16_t>(v));
                ++pc;
                break;
            }
            case 0x95:    // fcmpl
            case 0x96: {  // fcmpg
                const float b = asFloat(POP().value);
                const float a = asFloat(POP().value);
                std::int32_t r;
                // The two opcodes differ only for NaN. Having both lets a compiler pick the one
                // that makes any ordered comparison with NaN come out false.
                if (std::isnan(a) || std::isnan(b)) {
                    r = op == 0x95 ? -1 : 1;
                } else {
                    r = a > b ? 1 : (a < b ? -1 : 0);
                }
                PUSH_INT(r);
                ++pc;
                break;
            }
            case 0x99:
                branchIf(intOf(POP()) == 0);
                break;
            case 0x9A:
                branchIf(intOf(POP()) != 0);
                break;
            case 0x9B:
                branchIf(intOf(POP()) < 0);
                break;
            case 0x9C:
                branchIf(intOf(POP()) >= 0);
                break;
            case 0x9D:
                branchIf(intOf(POP()) > 0);
                break;
            case 0x9E:
                branchIf(intOf(POP()) <= 0);
                break;
            case 0x9F:
            case 0xA0:
            case 0xA1:
            case 0xA2:
            case 0xA3:
            case 0xA4: {
                const std::int32_t b = intOf(POP());
                const std::int32_t a = intOf(POP());
                // The order must follow the opcodes from 0x9F up, since the opcode is the index:
                // 0xA1 picks entry 2, a < b.
                const bool taken[] = {a == b, a != b, a<b, a >= b, a> b, a <= b};
                branchIf(taken[op - 0x9F]);
                break;
            }
            case 0xA5:
            case 0xA6: {  // if_acmpeq, if_acmpne: value words only
                const std::uint32_t b = POP().value;
                const std::uint32_t a = POP().value;
                // For 0xA6 the right side is false, so unequal values make both sides false and
                // the branch is taken.
                branchIf((a == b) == (op == 0xA5));
                break;
            }
            case 0xA7:
                JUMP(s16(pc + 1));
                break;
            case 0xC8:
                JUMP(s32(pc + 1));
                break;
            case 0xA8:    // jsr
            case 0xC9: {  // jsr_w
                // Computed while pc still stands on the opcode. It may equal codeEnd when the jsr
                // is the last instruction; ret checks the range when the address is used.
                const std::uint8_t* next = pc + (op == 0xA8 ? 3 : 5);
                PUSH(makeSlot(kSlotReturnAddress, 4, vmOffset(next)));
                if (op == 0xA8) {
                    JUMP(s16(pc + 1));
                } else {
                    JUMP(s32(pc + 1));
                }
                break;
            }
            case 0xA9: {  // ret
                const VmSlot s = LOCAL(pc[1]);
                // The type tag keeps an ordinary number or reference from serving as a jump
                // target.
                if (s.type != kSlotReturnAddress) stop(ctx, "ret without a return address");
                const auto* target = static_cast<const std::uint8_t*>(vmPtr(s.value));
                // The saved address is absolute, so JUMP cannot be used, and an address from
                // another method's code fails this check too.
                if (target < codeStart || target >= codeEnd) stop(ctx, "jump out of code");
                pc = target;
                break;
            }
            case 0xAA: {  // tableswitch
                const std::int32_t key = intOf(POP());
                // The operands start at the next multiple of four counted from the start of the
                // code, not from the memory address: an opcode at offset 5 or 7 has them at 8, one
                // at offset 8 has them at 12.
                const std::uint8_t* p = codeStart + ((pc - codeStart + 4) & ~std::ptrdiff_t{3});
                // Room for the default offset, low and high must be known before any of them is
                // read.
                if (codeEnd - p < 12) stop(ctx, "truncated tableswitch");
                const std::int32_t low = s32(p + 4), high = s32(p + 8);
                // The entry count is worked out in 64 bits, since high - low can exceed the int
                // range. Passing this test puts the whole table inside the code, so the lookup
                // below needs no check of its own.
                if (low > high || (static_cast<std::int64_t>(high) - low + 1) * 4 > codeEnd - p - 12)
                    stop(ctx, "malformed tableswitch");
                // With low 3, key 5 reads the third entry, at p + 20. A key outside the range
                // takes the default offset at p.
                const std::int32_t offset = key < low || key > high
                                                ? s32(p)
                                                : s32(p + 12 + 4 * (static_cast<std::int64_t>(key) - low));
                JUMP(offset);
                break;
            }
            case 0xAB: {  // lookupswitch: pairs searched in order
                const std::int32_t key = intOf(POP());
                const std::uint8_t* p = codeStart + ((pc - codeStart + 4) & ~std::ptrdiff_t{3});
                if (codeEnd - p < 8) stop(ctx, "truncated lookupswitch");
                const std::int32_t pairs = s32(p + 4);
                // The bound on the pair count also keeps 8 * i in the search below within the
                // code.
                if (pairs < 0 || static_cast<std::int64_t>(pairs) * 8 > codeEnd - p - 8)
                    stop(ctx, "malformed lookupswitch");
                // The default stands unless a pair matches. Each pair holds its key first and the
                // offset four bytes later, and the first match wins, so the search does not depend
                // on sorted keys.
                std::int32_t offset = s32(p);
                for (std::int32_t i = 0; i < pairs; ++i) {
                    if (s32(p + 8 + 8 * i) == key) {
                        offset = s32(p + 12 + 8 * i);
                        break;
                    }
                }
                JUMP(offset);
                break;
            }
            case 0xAC:
            case 0xAE:
                // The frame is already left when this function returns; the calling loop picks up
                // the result by rereading ctx->stackTop.
                doReturn(true, true);
                return;
            case 0xB0:
                doReturn(true, false);
                return;
            case 0xB1:
                doReturn(false, false);
                return;
            case 0xB2: {  // getstatic
                // The whole slot is copied, so a static keeps the type and length of what was
                // stored as well as its value.
                const VmSlot v = fieldAt(ctx, c, u16(pc + 1)).field->staticValue;
                PUSH(v);
                pc += 3;
                break;
            }
            case 0xB3: {  // putstatic
                FieldRecord* f = fieldAt(ctx, c, u16(pc + 1)).field;
                f->staticValue = POP();
                pc += 3;
                break;
            }
            case 0xB4: {  // getfield
                const std::uint32_t slot = fieldAt(ctx, c, u16(pc + 1)).slotIndex;
                const VmSlot ref = POP();
                const VmSlot v = *fieldSlot(ref, slot);
                PUSH(v);
                pc += 3;
                break;
            }
            case 0xB5: {  // putfield
                const std::uint32_t slot = fieldAt(ctx, c, u16(pc + 1)).slotIndex;
                // The new value lies above the object reference, so it is popped first.
                const VmSlot v = POP();
                const VmSlot ref = POP();
                *fieldSlot(ref, slot) = v;
                pc += 3;
                break;
            }
            case 0xB6:    // invokevirtual
            case 0xB7:    // invokespecial
            case 0xB8: {  // invokestatic
                const std::uint16_t index = u16(pc + 1);
                // Tested before the method lookup, so this call works without the class or its
                // constructor being resolved.
                if (op == 0xB7 && namesFixedClass(c, index)) {
                    sp = stackBase;  // the root constructor: skipped, dropping the frame's operands
                    pc += 3;
                    break;
                }
                const ResolvedMethod r = methodAt(c, index);
                if (!r.method) {
                    // A missing method does not stop the program: the run is marked abandoned and
                    // unwinds through the branch below like a pause.
                    ctx->abandoned = true;
                } else {
                    SYNC();
                    // A native runs directly on the context, without going through enterFrame.
                    if (NativeFunction native = nativeFunctionOf(r.method)) {
                        native(ctx);
                    } else {
                        // The callee runs with the owning class, since its code's constant indexes
                        // refer to that class's table and not to c's.
                        invokeMethod(ctx, r.owner, r.method, op == 0xB8);
                    }
                    // The callee has moved the shared stack top and the locals pointer, so the
                    // working copies are out of date here.
                    sp = ctx->stackTop;
                    lv = ctx->localsAt;
                }
                if (ctx->suspendCode || ctx->abandoned) {
                    // Unwind: this frame is rebuilt at this invoke when the host calls again.
                    ctx->resumePc[depth] = pc;
                    // pc is saved before being advanced, so continuing repeats the invoke and
                    // through it re-enters the frame below. depth is used instead of ctx->depth,
                    // which the callee may have changed.
                    ctx->resumeStack[depth] = sp;
                    ctx->resumeLocals[depth] = lv;
                    ctx->stackTop = sp;
                    // This exit does not go through leaveFrame, so the depth has to be lowered by
                    // hand. The calling loop then sees the same condition and saves its own frame.
                    ctx->depth = static_cast<std::int16_t>(depth - 1);
                    return;
                }
                pc += 3;
                break;
            }
            case 0xBB: {  // new
                ClassRecord* cls = resolveClass(c, u16(pc + 1));
                if (!cls) stop(ctx, "new of a class that is not loaded");
                // Brings ctx->stackTop up to date before the allocation, so the context shows the
                // operands this frame still holds.
                SYNC();
                VmSlot s;
                newInstance(ctx, cls, &s);
                PUSH(s);
                pc += 3;
                break;
            }
            case 0xBC:    // newarray
            case 0xBD: {  // anewarray
                const std::int32_t count = intOf(POP());
                const std::int16_t type =
                    op == 0xBD ? std::int16_t{kSlotRefArray} : static_cast<std::int16_t>(pc[1] & 15);
                // The raw operand byte is tested, not the masked type, so a byte with high bits
                // set cannot pass for a valid type. The test also comes before the type is used to
                // index kElementShift.
                if (op == 0xBC && (pc[1] < kSlotBoolArray || pc[1] > kSlotLongArray))
                    stop(ctx, "bad newarray type");
                const std::uint32_t shift = op == 0xBD ? 2 : kElementShift[type];
                // The length in bytes has to fit the slot's 16-bit aux, so an array of 4-byte
                // elements ends at 16383 entries: 65532 bytes. A negative count is refused before
                // the cast to unsigned.
                if (count < 0 || (static_cast<std::uint64_t>(count) << shift) > 0xFFFF)
                    stop(ctx, "bad array length");
                const std::uint32_t bytes = static_cast<std::uint32_t>(count) << shift;
                SYNC();
                void* block = allocateObject(ctx, bytes, type, static_cast<std::uint16_t>(bytes));
                PUSH((makeSlot(type, static_cast<std::uint16_t>(bytes), vmOffset(block))));
                // anewarray carries a two-byte class index that is stepped over without being
                // looked up; newarray has a single type byte.
                pc += op == 0xBD ? 3 : 2;
                break;
            }
            case 0xBE: {  // arraylength
                const VmSlot a = POP();
                if (!a.value) stop(ctx, "null array");
                // The element count is worked back from the byte length: 12 bytes of ints give 12
                // >> 2 = 3.
                PUSH_INT(a.aux >> kElementShift[a.type & 15]);
                ++pc;
                break;
            }
            case 0xC0:
                // The reference stays on the stack untouched and the class index is not consulted,
                // so a cast has no effect here.
                pc += 3;
                break;  // checkcast
            case 0xC1: {
                const std::uint32_t v = POP().value;
                // The answer depends only on the reference being non-null; the class index is
                // skipped.
                PUSH_INT(v != 0 ? 1 : 0);
                pc += 3;
                break;
            }
            case 0xC2: {  // monitorenter
                // lockMonitor takes no object, so the reference only decides whether to lock at
                // all. For null the lock is left alone but kFlagInMonitor is still set.
                if (POP().value) {
                    ctx->flags |= kFlagHoldsMonitor;
                    lockMonitor();
                }
                ctx->flags |= kFlagInMonitor;
                ++pc;
                break;
            }
            case 0xC3: {  // monitorexit
                const std::uint32_t ref = POP().value;
                // Undoes monitorenter in reverse: kFlagHoldsMonitor is raised before the lock is
                // taken and cleared only after it is released, so it covers the whole time the
                // lock is held.
                ctx->flags &= ~kFlagInMonitor;
                if (ref) {
                    unlockMonitor();
                    ctx->flags &= ~kFlagHoldsMonitor;
                }
                ++pc;
                break;
            }
            case 0xC4: {  // wide
                // The prefixed opcode sits at pc + 1 and its 16-bit local index at pc + 2, which
                // makes the load and store forms four bytes long.
                const std::uint32_t index = u16(pc + 2);
                switch (pc[1]) {
                    case 0x15:
                    case 0x17:
                        loadLocal(index, false, false);
                        pc += 4;
                        break;
                    case 0x19:
                        loadLocal(index, true, false);
                        pc += 4;
                        break;
                    case 0x36:
                    case 0x38:
                        storeLocal(index, false);
                        pc += 4;
                        break;
                    case 0x3A:
                        storeLocal(index, true);
                        pc += 4;
                        break;
                    case 0x84: {
                        VmSlot& local = LOCAL(index);
                        // The wide increment has a signed 16-bit step after the index, hence six
                        // bytes.
                        local = primitiveSlot(local.value + static_cast<std::uint32_t>(s16(pc + 4)));
                        pc += 6;
                        break;
                    }
                    case 0xA9: {
                        const VmSlot s = LOCAL(index);
                        if (s.type != kSlotReturnAddress) stop(ctx, "ret without a return address");
                        const auto* target = static_cast<const std::uint8_t*>(vmPtr(s.value));
                        if (target < codeStart || target >= codeEnd) stop(ctx, "jump out of code");
                        pc = target;
                        break;
                    }
                    default:
                        stop(ctx, "unsupported wide instruction");
                }
                break;
            }
            case 0xC6:
                branchIf(POP().value == 0);
                break;
            case 0xC7:
                branchIf(POP().value != 0);
                break;
            default:
                // Opcodes refused on purpose are reported with the method that holds them; the
                // line below catches the remaining ones, which merely have no case.
                if (isRefused(op)) refused(ctx, op);
                plat::os::fatal("[JavaVm] opcode 0x%02X has no handler", op);
        }
    }
#undef PUSH
#undef PUSH_INT
#undef POP
#undef LOCAL
#undef SYNC
#undef JUMP
}

// Entry to the plain loop. The method record is null because only the debugger's form reads it.
void runByteFrame(VmContext* ctx, ClassRecord* c, const CodeRecord* code, const std::uint8_t* pc) {
    runByteFrameOf<false>(ctx, c, nullptr, code, pc);
}

}  // namespace interp

// The limit is reported as kMaxFrames - 1 because depth 0 stands for no running frame, so script
// frames number from 1.
void interp::tooManyFrames(const ClassRecord* c, const MethodRecord* m) {
    plat::os::fatal("[JavaVm] more than %d script frames calling %s.%s", kMaxFrames - 1, classNameOf(c),
                    utf8At(c, m->nameIndex));
}

// Grades a shortage of local slots: none left ends the run, one or two gives the sharper report,
// and more than that the milder one. After either report the call goes ahead. Both texts advise
// removing unneeded arguments, variables and wrappers.
void interp::fewLocalsLeft(VmContext* ctx, std::ptrdiff_t freeSlots, const char* methodName) {
    if (freeSlots <= 0) stop(ctx, "local variable space exhausted");
    if (freeSlots <= 2) {
        reportDebugError(nullptr, kCodeSourceFile, 1070, 18,
                         "Java[%s]の呼び出しの時点でスタックの残りサイズが2を下回りました。"
                         "いらない引数、変数、無用なラッパーは削除してください。",
                         methodName);
    } else {
        reportDebugError(nullptr, kCodeSourceFile, 1065, 0x8012,
                         "Java[%s]の呼び出しの時点でスタックの残りサイズが8を下回りました。"
                         "いらない引数、変数、無用なラッパーは削除してください。",
                         methodName);
    }
}

// Prepares the frame for either kind of runner and returns where to start. A new call gets its
// locals filled and starts at the first instruction; while suspendCode is set, the saved state for
// this depth is put back instead.
const std::uint8_t* interp::enterFrame(VmContext* ctx, ClassRecord* c, MethodRecord* m, bool isStatic,
                                       const char* methodName) {
    const CodeRecord* code = codeOf(m);
    // An instance method takes its object as one argument slot beyond the declared ones.
    const int args = m->argSlots + (isStatic ? 0 : 1);
    const int depth = beginFrame(ctx, c, m, code->maxLocals, methodName, classNameOf(c));
    // A continued frame still has its locals from before the pause, and filling them again would
    // overwrite them.
    if (!ctx->suspendCode) fillFrame(ctx, depth, args, code->maxLocals, methodName);
    checkStackRoom(ctx, code->maxStack);

    const std::uint8_t* pc;
    if (ctx->suspendCode) {
        // State is saved by depth and not by method, so a continued run has to enter the same
        // methods in the same order as the paused one.
        pc = ctx->resumePc[depth];
        ctx->stackTop = ctx->resumeStack[depth];
        ctx->localsAt = ctx->resumeLocals[depth];
        // Catches a continuation that reaches a depth where nothing was saved.
        if (!ctx->localsAt || !pc) stop(ctx, "continued frame without saved state");
    } else {
        pc = static_cast<const std::uint8_t*>(vmPtr(code->code));
    }
    return pc;
}

// The common way into a method, for invokes in the byte loop too, so nested calls recurse through
// here. The frame is entered first and then run by prepared code, the debugger's loop or the plain
// loop; a method without code is fatal before any frame state changes.
void invokeMethod(VmContext* ctx, ClassRecord* c, MethodRecord* m, bool isStatic) {
    if (!m->attrCount || !m->code)
        plat::os::fatal("[JavaVm] %s.%s has no code (an unbound native or an abstract method)",
                        classNameOf(c), utf8At(c, m->nameIndex));
    // With a debugger attached new frames take the byte loop that reports to it.
    const bool debugged = debughook::attached();
    // Prepared code is not even looked up while a debugger is attached, since it would bypass the
    // per-instruction report.
    const PreparedCode* prepared = debugged ? nullptr : preparedCodeOf(c, m);
    const char* name = prepared ? preparedMethodName(prepared) : utf8At(c, m->nameIndex);
    const std::uint8_t* pc = enterFrame(ctx, c, m, isStatic, name);
    if (prepared) {
        runPreparedFrame(ctx, c, prepared, pc);
    } else if (debugged) {
        interp::runByteFrameOf<true>(ctx, c, m, codeOf(m), pc);
    } else {
        runByteFrame(ctx, c, codeOf(m), pc);
    }
    // Depth 0 means the outermost frame has ended, by return or by unwinding, so the flag is
    // cleared after a pause as well.
    if (ctx->depth == 0) ctx->flags &= ~kFlagHostScript;
}

}  // namespace vireo::lang::java
