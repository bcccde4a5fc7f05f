/*
 * Turns a host's call by class and method name into a run of the interpreter and brings the
 * outcome back. callByName fills the call record of the current depth, then runByClassName,
 * runClassEntry and invokeByName find the class and method, push the arguments and hand over to
 * invokeMethod. The context carries all state between the steps, so a paused call is continued by
 * entering again with the same context. Lookup failures and abandoned calls come back as codes,
 * while broken rules stop the program.
 */
#include "JavaVm.h"

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdio>
#include <cstring>

namespace vireo::lang::java {

namespace {

// Run without a method name: a class's "main" (String[] args).
constexpr const char kMainDescriptor[] = "([Ljava/lang/String;)V";

const char* hostTypeText(std::int32_t type) {
    switch (type) {
        case kHostInt:
            return "I";
        case kHostFloat:
            return "F";
        case kHostString:
            return "Ljava/lang/String;";
        case kHostBoolean:
            return "Z";
        case kHostVoid:
            return "V";
        default:
            plat::os::fatal("[JavaVm] host value type %d has no descriptor", static_cast<int>(type));
    }
}

// Joins the argument types and the return type into the text findMethod looks for: an int and a
// string returning void give "(ILjava/lang/String;)V".
void buildDescriptor(const VmCallRecord* rec, char (&out)[96]) {
    std::size_t used = 0;
    auto append = [&](const char* text) {
        const std::size_t n = std::strlen(text);
        // Using >= keeps one byte for the terminator, so 95 characters fit. Five strings returning
        // void take 93; a sixth stops the program.
        if (used + n >= sizeof out) plat::os::fatal("[JavaVm] call descriptor longer than 95 characters");
        std::memcpy(out + used, text, n);
        used += n;
        out[used] = 0;
    };
    append("(");
    for (int i = 0; i < rec->argCount; ++i) {
        if (rec->args[i].type == kHostVoid) plat::os::fatal("[JavaVm] void host argument");
        append(hostTypeText(rec->args[i].type));
    }
    append(")");
    append(hostTypeText(rec->returnType));
}

// The operand stack grows down towards operandArea, so the distance between the two is the number
// of free slots.
void ensureRoom(VmContext* ctx, int slots) {
    if (ctx->stackTop - ctx->operandArea < slots)
        plat::os::fatal("[JavaVm] no operand room for host arguments");
}

}  // namespace

// Both stacks are empty at their high end. Object heap and frame names are left alone, and flags
// not listed here survive.
void resetContext(VmContext* context) {
    context->depth = 0;
    context->localsAt = context->emptyLocals();
    context->stackTop = context->emptyStack();
    context->frameLocalsBase[0] = context->emptyLocals();
    context->frameStackBase[0] = context->emptyStack();
    context->suspendCode = 0;
    for (int i = 5; i <= 9; ++i) context->scratch[i] = 0;
    context->userWord = 0;
    context->flags &=
        ~(kFlagInMonitor | kFlagHostScript | kFlagHeld | kFlagCutscene | kFlagHostMark | kFlagMayPause);
    context->hostFlags &= ~1u;
    context->abandoned = false;
}

// The record belongs to the current depth, so a pointer taken before a call may not be the current
// record after a reset.
VmCallRecord* currentCallRecord(VmContext* context) {
    if (context->depth < 0 || context->depth >= kMaxFrames)
        plat::os::fatal("[JavaVm] call record of depth %d", static_cast<int>(context->depth));
    return &context->callRecords[context->depth];
}

void setSuspend(VmContext* context, std::uint32_t code) {
    if (!(context->flags & kFlagMayPause))
        plat::os::fatal("[JavaVm] pause requested in a context that may not pause");
    // Only the low 16 bits are kept, and zero means that no pause is pending.
    context->suspendCode = code & 0xFFFF;
}

void printCallStack(VmContext* context) {
    // A block of lines at every window call: the verbose level's alone.
    if (!debugLogVerbose()) return;
    debugPrintf("****** callstack ******\n");
    // beginFrame raises the depth before naming a frame, so script frames start at 1; entries
    // without names are skipped.
    for (int d = context->depth; d >= 0 && d < kMaxFrames; --d) {
        const auto& n = context->frameNames[d];
        if (n.method && n.className) debugPrintf("--- %s.%s()\n", n.className, n.method);
    }
}

// The method is looked up again when a paused call continues, so the host must give the same
// argument and return types each time.
int invokeByName(VmContext* context, ClassRecord* c, const char* methodName, bool isStatic,
                 const char* descriptor, bool fromRecord) {
    VmCallRecord* rec = currentCallRecord(context);
    char built[96];
    if (fromRecord) {
        buildDescriptor(rec, built);
        descriptor = built;
    }
    MethodRecord* m = findMethod(c, methodName, descriptor);
    if (!m) {
        if (std::strcmp(methodName, "main") == 0)
            plat::os::fatal("[JavaVm] %s has no method main%s", classNameOf(c), descriptor);
        rec->result = VmSlot{};
        return kCallNoMethod;
    }
    // A pending suspend code means the call is being continued: its arguments were pushed the
    // first time, and pushing them again would corrupt the stack.
    if (!context->suspendCode) {
        if (fromRecord) {
            if (!isStatic) plat::os::fatal("[JavaVm] host arguments for an instance call");
            ensureRoom(context, rec->argCount);
            char* text = static_cast<char*>(vmPtr(context->argText));
            std::uint32_t textUsed = 0;
            // Pushed left to right on a stack that grows down, the first argument has the highest
            // address. fillFrame starts reading there, so it becomes local 0.
            for (int i = 0; i < rec->argCount; ++i) {
                const VmHostArg& a = rec->args[i];
                switch (a.type) {
                    case kHostInt:
                    case kHostFloat:
                    case kHostBoolean:
                        pushSlot(context, VmSlot{kSlotPrimitive, 0, a.value});
                        break;
                    case kHostString: {
                        const char* s = a.text ? a.text : "";
                        const std::size_t n = std::strlen(s);
                        // textUsed never passes kArgTextBytes, so the subtraction cannot wrap. The
                        // second limit is there because the slot holds the length in 16 bits.
                        if (n + 1 > kArgTextBytes - textUsed || n > 0xFFFF)
                            plat::os::fatal("[JavaVm] host string arguments longer than %u bytes",
                                            kArgTextBytes);
                        std::memcpy(text + textUsed, s, n + 1);
                        pushSlot(context, VmSlot{kSlotCharArray, static_cast<std::uint16_t>(n),
                                                 context->argText + textUsed});
                        textUsed += static_cast<std::uint32_t>(n + 1);
                        break;
                    }
                    default:
                        plat::os::fatal("[JavaVm] host value type %d cannot be passed",
                                        static_cast<int>(a.type));
                }
            }
        } else {
            // At most two slots are needed here: the receiver and main's argument array.
            ensureRoom(context, 2);
            if (!isStatic) {
                VmSlot receiver;
                newInstance(context, c, &receiver);
                pushSlot(context, receiver);
            }
            // Main gets a null reference for its String array.
            if (m->flags & kMethodIsMain) pushSlot(context, VmSlot{kSlotObject, 0, 0});
        }
    }
    invokeMethod(context, c, m, isStatic);
    if (context->abandoned) {
        // A class was missing at a call: the frames are gone, the call ends without result.
        const std::uint32_t flags = context->flags & ~kFlagHostScript;
        // resetContext would also clear flags the host had set, so both words are saved first and
        // put back, except for kFlagHostScript.
        const std::uint16_t hostFlags = context->hostFlags;
        resetContext(context);
        context->flags = flags;
        context->hostFlags = hostFlags;
        // The depth is now 0, so the record is fetched again instead of using rec.
        currentCallRecord(context)->result = VmSlot{};
        return kCallFailed;
    }
    if (context->suspendCode) return kCallPaused;
    if (!fromRecord || rec->returnType == kHostVoid) return kCallDone;
    // Only the value word is passed on; type and aux become zero, so the host must read it by the
    // return type it asked for.
    rec->result = VmSlot{0, 0, popSlot(context).value};
    return kCallDone;
}

int runClassEntry(int classIndex, VmContext* context, const char* methodName, bool fromRecord) {
    ClassRecord* c = classAt(classIndex);
    if (!c) return kCallFailed;
    // With fromRecord set, "()V" is replaced by the descriptor built from the record.
    if (methodName) return invokeByName(context, c, methodName, true, "()V", fromRecord);
    return invokeByName(context, c, "main", true, kMainDescriptor, false);
}

int runByClassName(VmContext* context, const char* className, const char* methodName, bool fromRecord) {
    ClassRecord* c = findClass(className);
    if (!c) {
        debugPrintf("can't find class %s", className);
        currentCallRecord(context)->result = VmSlot{};
        return kCallFailed;
    }
    return runClassEntry(slotOfClass(c), context, methodName, fromRecord);
}

int callByName(VmContext* context, const char* className, const char* methodName, const VmHostArg* args,
               int argCount, VmSlot* result, std::int32_t returnType) {
    // Checked before the record is touched; on this failure result is not written.
    if (argCount > kMaxCallArgs || argCount < 0) return kCallFailed;
    VmCallRecord* rec = currentCallRecord(context);
    rec->returnType = returnType;
    rec->argCount = argCount;
    // Text pointers are copied, not the texts, so they must stay valid until invokeByName has
    // copied the characters.
    for (int i = 0; i < argCount; ++i) rec->args[i] = args[i];
    const int r = runByClassName(context, className, methodName, true);
    if (result) *result = currentCallRecord(context)->result;
    return r;
}

}  // namespace vireo::lang::java
