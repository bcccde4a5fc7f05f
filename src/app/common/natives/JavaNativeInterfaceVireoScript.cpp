/*
 * Supplies the native functions that scripts call on the class "Game", bound by name through one
 * table at the end. A native gets the VM context, pops its arguments last one first and pushes its
 * answer, if it has one. Natives that wait are run again from their top at each resume:
 * suspendCode is 0 on the first call, setSuspend with 1 parks the script, and with 0 it lets the
 * script go on. What a wait must remember between those calls is kept in the context, not in
 * statics. State that outlives a call here is the application pointer, which supplies the scene
 * clock, and the one script heap buffer; signals, tasks and debug options are held by other
 * modules.
 */
#include "JavaNativeInterfaceVireo.h"

#include "JavaNativeInterfaceVireoLocal.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/TextUtil.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo::lang::java::natives {
namespace {

using namespace game;

constexpr std::uint32_t kFlagContext3 = kFlagHeld;
constexpr std::uint32_t kStdoutWord = 3;
// A mask, not a bit number: bit 19 of option word 3. In the flat numbering of setDebugOptionFlag
// that is bit 3 * 32 + 19 = 115.
constexpr std::uint32_t kStdoutSwitch = 1u << 19;
constexpr std::uint32_t kScriptErrorRole = 21;

// Stands in while no application is set, so gApplication is never null and application() can
// dereference it without a test.
const GameApplication kNoApplication{};
const GameApplication* gApplication = &kNoApplication;

// --- script control ---

void printHalt(VmContext* c) {
    // A null text prints as an empty one. The brackets nest: the text "x" becomes "halt <x>" in
    // the buffer and "<halt <x>>" in the output.
    const char* text = popText(c);
    char line[128];
    formatString(line, sizeof line, "halt <%s>", text ? text : "");
    debugPrintf("<%s>\n", line);
}

void printScriptCallStack(VmContext* c) { printCallStack(c); }
void collectGarbage(VmContext* c) { collectLocked(c, kCollectCopy); }

// The first call always waits one resume, even for a task that has ended.
void waitScriptTask(VmContext* c) {
    const auto id = std::uint32_t(popInt(c));
    // The pop above runs on the first call and on each resume alike; only suspendCode tells them
    // apart. A resume with a still valid id changes nothing, so the script stays parked.
    if (c->suspendCode == 0)
        setSuspend(c, 1);
    else if (!main::ScriptTaskIdServer::isValidId(id))
        setSuspend(c, 0);
    // The id was popped above, and the next resume pops it again, so its one slot has to be kept
    // for as long as the wait lasts.
    keepArgumentsWhileWaiting(c, 1);
}

// Done means only that the id is not valid now, so an id that never belonged to a task reads as
// done too.
void isScriptTaskDone(VmContext* c) { pushBool(c, !main::ScriptTaskIdServer::isValidId(std::uint32_t(popInt(c)))); }

// The scene clock; false without a scene, whose waits then end at the first resume.
bool sceneClock(std::uint32_t* ms) {
    bool (*clock)(std::uint32_t*) = application().sceneClockMs;
    // The application may leave the clock pointer null; it is tested before the call, and the
    // result then equals that of a clock that answers false.
    return clock && clock(ms);
}

// Deadlines are compared by their difference, so a clock that wraps still ends the wait.
void waitMilliseconds(VmContext* c) {
    // Popped on every call but used only on the first, which turns it into a deadline in userWord.
    // Later calls compare against that deadline and ignore the duration.
    const std::int32_t ms = popInt(c);
    const bool fastForward = window::isFastForward(c);
    std::uint32_t now = 0;
    const bool clocked = sceneClock(&now);
    if (c->suspendCode == 0) {
        if (!clocked) logAbsent("waitMilliseconds");
        // The sum is unsigned, so it may wrap: at now 0xFFFFFFF0 a wait of 32 ms gives the
        // deadline 0x10. At 0xFFFFFFF8 the signed difference is -24 and the wait goes on; at 0x11
        // it is 1 and the wait ends. At exactly 0x10 it is 0, which still waits.
        c->userWord = fastForward || !clocked ? 0 : now + std::uint32_t(ms);
        setSuspend(c, 1);
    } else if (fastForward || !clocked || std::int32_t(now - c->userWord) > 0) {
        setSuspend(c, 0);
    }
    keepArgumentsWhileWaiting(c, 1);
}

// Parks on the first call and releases on the next. It takes no argument, so unlike the other
// waits it has none to keep.
void yieldOnce(VmContext* c) { setSuspend(c, c->suspendCode == 0 ? 1 : 0); }

void isCinemaSkipping(VmContext* c) { pushBool(c, window::isFastForward(c)); }
void getContextFlag3(VmContext* c) { pushBool(c, (c->flags & kFlagContext3) != 0); }
void canSuspend(VmContext* c) { pushBool(c, (c->flags & kFlagMayPause) != 0); }

// The buffer the script heap is laid in: one for the whole program, made with the size of
// the first call that asks for it and kept until a call switches back.
void* gScriptHeap = nullptr;
// Capacity of the buffer, not the size last asked for. If the first call asks for 65536 bytes, a
// later 32768 fits the same buffer, while 131072 is refused until a call with 0 has freed it.
std::uint32_t gScriptHeapBytes = 0;

void useScriptHeap(VmContext* c) {
    const auto size = std::uint32_t(popInt(c));
    if (size == 0) {
        // The context has to leave the borrowed buffer before the buffer is freed; in the other
        // order its heap would for a moment lie in released memory.
        useOwnHeap(c);
        vmFree(gScriptHeap);
        gScriptHeap = nullptr;
        gScriptHeapBytes = 0;
        return;
    }
    if (!gScriptHeap) {
        gScriptHeap = vmAllocate(size);
        // On failure the context keeps the heap it has, and gScriptHeapBytes stays 0, so a later
        // call tries the allocation afresh.
        if (!gScriptHeap) {
            reportDebugError(nullptr, __FILE__, __LINE__, kScriptErrorRole, "script heap of %u bytes: no memory", size);
            return;
        }
        gScriptHeapBytes = size;
    }
    // A heap laid past the buffer's end would write over whatever follows it.
    if (size > gScriptHeapBytes) {
        reportDebugError(nullptr, __FILE__, __LINE__, kScriptErrorRole,
                         "script heap of %u bytes asked in a buffer of %u", size, gScriptHeapBytes);
        return;
    }
    useBorrowedHeap(c, gScriptHeap, size);
}

void addDynamicScript(VmContext* c) {
    const std::int32_t argument = popInt(c);
    const char* method = popText(c);
    const char* cls = popText(c);
    const std::uint32_t words[2] = {0, std::uint32_t(argument)};
    // Starts as the empty name, which is what the script receives if the registration leaves the
    // id unwritten.
    FixedName id = FixedName::fromText("");
    addDynamicScriptDb(cls ? cls : "", method ? method : "", words, &id);
    pushName(c, id);
}

void removeDynamicScript(VmContext* c) { removeScriptId(popName(c)); }

// Asks only whether a record is found under the name; nothing is run or loaded for the answer
// here.
void hasScriptId(VmContext* c) { pushBool(c, JavaInterface::findScriptRecord(popName(c)) != nullptr); }

// The child runs in a context of its own that the caller holds until the child's run ends;
// a cinema being skipped skips the child too.
void runScriptAndWait(VmContext* c) {
    const FixedName id = popName(c);
    const FixedName none = FixedName::fromText("");
    if (c->suspendCode == 0) {
        VmContext* child = JavaVm::tryAcquireContext(kPoolAny);
        // Without a free context the script is reported and skipped. The caller is not suspended,
        // so it carries on at once as if the child had finished.
        if (!child) {
            reportDebugError(nullptr, __FILE__, __LINE__, kScriptErrorRole, "runScriptAndWait: 空いているコンテキストがないので<%.16s> を実行しません",
                             id.chars);
            return;
        }
        // The child inherits just these two flags. It needs kFlagMayPause from the caller because
        // a child that suspends makes the caller wait too.
        child->flags |= c->flags & (window::kFlagFastForward | kFlagMayPause);
        JavaVm::callMethod(child, &none, &id, nullptr);
        // A child that is still suspended after its first run is parked in the caller's context;
        // one that ran to its end is released here and the caller never waits.
        if (child->suspendCode != 0) {
            // The name is saved as raw bytes and copied back on resume, so childScript and the
            // chars of a FixedName must stay the same size.
            std::memcpy(c->childScript, id.chars, sizeof c->childScript);
            c->childContext = child;
            setSuspend(c, 1);
        } else {
            JavaVm::releaseContext(child);
        }
    } else if (VmContext* child = c->childContext) {
        // Tested at every resume, because the skip may begin while the child is already running.
        // The flag is only ever added to the child, not cleared.
        if (window::isFastForward(c)) child->flags |= window::kFlagFastForward;
        FixedName stored;
        std::memcpy(stored.chars, c->childScript, sizeof stored.chars);
        // Continues the child with the name saved at the start, not with the one popped in this
        // call.
        JavaVm::callMethod(child, &none, &stored, nullptr);
        if (child->suspendCode == 0) {
            // The pointer is cleared before the context goes back to the pool, so the caller does
            // not hold on to a context that may be handed to another script.
            c->childContext = nullptr;
            JavaVm::releaseContext(child);
            setSuspend(c, 0);
        }
    } else {
        // Suspended with no child to drive: the wait is ended, since nothing would ever finish it.
        setSuspend(c, 0);
    }
    keepArgumentsWhileWaiting(c, 1);
}

// --- signals and task-end watchers ---

bool signalsReady(const char* native) {
    // Guards the signal and watcher natives. Before the ids are initialised they log their own
    // name and do nothing, or answer false.
    if (main::scriptTaskIdsInitialised()) return true;
    logAbsent(native);
    return false;
}

// Scripts keep to 128 signals and watchers and to registered names; past them a row reports
// and changes nothing.
void reportSignal(const char* format, const char* name) {
    reportDebugError(nullptr, __FILE__, __LINE__, kScriptErrorRole, format, name);
}

void raiseSignal(VmContext* c) {
    const char* name = popText(c);
    // The order of the tests matters: a null name stops silently, an uninitialised table is
    // logged, and only a refused name is reported as an error.
    if (name && signalsReady("raiseSignal") && !main::trySetScriptSignal(name))
        reportSignal("raiseSignal: シグナル<%s> は登録されていません", name);
}
void registerSignal(VmContext* c) {
    const char* name = popText(c);
    if (name && signalsReady("registerSignal") && !main::tryAddScriptSignal(name))
        reportSignal("registerSignal: シグナルが多すぎます。<%s> は登録されません", name);
}
void removeSignal(VmContext* c) {
    const char* name = popText(c);
    if (name && signalsReady("removeSignal")) main::removeScriptSignal(name);
}
void isSignalRaised(VmContext* c) {
    const char* name = popText(c);
    std::uint32_t value = 0;
    // A null name, an unregistered signal and a registered signal with value 0 all read as false,
    // and none of them is reported as an error.
    pushBool(c, name && signalsReady("isSignalRaised") && main::tryGetScriptSignal(name, &value) && value != 0);
}

// A null or unregistered name never waits; the first call of a registered one waits without
// looking at its value. A signal removed while waited for ends the wait.
void waitSignal(VmContext* c) {
    const char* name = popText(c);
    if (!name || !signalsReady("waitSignal")) return;
    std::uint32_t value = 0;
    const bool registered = main::tryGetScriptSignal(name, &value);
    if (c->suspendCode == 0) {
        if (!registered) {
            reportSignal("waitSignal: シグナル<%s> は登録されていません", name);
            return;
        }
        setSuspend(c, 1);
    } else if (!registered || value != 0) {
        // The signal is looked up again at each resume. Any value other than 0 ends the wait, and
        // the value is left as it is, so a second wait on the same signal also ends at its first
        // resume.
        setSuspend(c, 0);
    }
    keepArgumentsWhileWaiting(c, 1);
}

void onScriptTaskEnd(VmContext* c) {
    const FixedName script = popName(c);
    const auto id = std::uint32_t(popInt(c));
    if (signalsReady("onScriptTaskEnd") && !main::tryWaitScriptTask(id, script))
        reportDebugError(nullptr, __FILE__, __LINE__, kScriptErrorRole, "onScriptTaskEnd: 監視が多すぎます。<%.16s> は登録されません",
                         script.chars);
}

// --- strings ---

void concat4(VmContext* c) {
    const char* texts[4];
    // Filled from the back because the last argument is popped first; this way texts holds them in
    // the order the script wrote them.
    for (int i = 3; i >= 0; --i) texts[i] = popText(c);
    VmSlot s;
    newStringConcat(c, &s, texts, 4);
    pushSlot(c, s);
}

// Scripts hand in the format, so it is held to the values the row passes: a conversion that
// would read a pointer (or more values than there are) is refused rather than run.
bool formatTakes(const char* format, const char* conversions, int values) {
    // Counts conversions that take a value. With one value "%5.2f" passes for "f", "%d%%" passes
    // for the integers, and "%d %d" is refused. Using fewer conversions than there are values is
    // accepted.
    int used = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p == '0' || *p == ' ' || *p == '-' || *p == '.' || (*p >= '1' && *p <= '9')) ++p;
        // The terminator needs its own test because strchr finds it in any string, so a format
        // ending in "%" would otherwise pass. Whatever is not skipped above must be a listed
        // conversion, which also refuses "*" and length letters such as "l".
        if (*p == '\0' || !std::strchr(conversions, *p) || ++used > values) return false;
    }
    return true;
}

constexpr char kIntConversions[] = "dxXcD";

// True means that the answer has already been pushed, so the caller must return without pushing
// another. A null format answers a zero slot silently; a format that does not fit is reported
// first.
bool formatRefused(VmContext* c, const char* format, const char* conversions, int values) {
    if (!format) {
        pushZeroSlot(c);
        return true;
    }
    if (formatTakes(format, conversions, values)) return false;
    reportDebugError(nullptr, __FILE__, __LINE__, kScriptErrorRole, "format <%s> does not fit its values", format);
    pushZeroSlot(c);
    return true;
}

void formatInt(VmContext* c) {
    const std::int32_t value = popInt(c);
    const char* format = popText(c);
    if (formatRefused(c, format, kIntConversions, 1)) return;
    char out[128];
    formatString(out, sizeof out, format, value);
    pushText(c, out);
}

void formatInt2(VmContext* c) {
    const std::int32_t b = popInt(c);
    const std::int32_t a = popInt(c);
    const char* format = popText(c);
    if (formatRefused(c, format, kIntConversions, 2)) return;
    char out[128];
    formatString(out, sizeof out, format, a, b);
    pushText(c, out);
}

void formatFloat(VmContext* c) {
    const float value = popFloat(c);
    const char* format = popText(c);
    if (formatRefused(c, format, "f", 1)) return;
    char out[128];
    // Variadic arguments carry no float, and the check above let through only "f", which reads a
    // double.
    formatString(out, sizeof out, format, double(value));
    pushText(c, out);
}

// Only formats whose bytes fit a name are taken; the answer is a name of at most 15 characters.
void formatShort(VmContext* c) {
    const std::int32_t value = popInt(c);
    const VmSlot format = popSlot(c);
    // The slot itself is popped, not its text, because the check needs the length in aux: a format
    // too long for pattern is turned away before the copy.
    if (format.value == 0 || format.aux > FixedName::kMaxLength) {
        pushZeroSlot(c);
        return;
    }
    char pattern[16] = {};
    // Copies aux bytes without a terminator; the zero fill of pattern supplies it, which holds
    // only while kMaxLength is below 16.
    std::memcpy(pattern, vmText(format.value), format.aux);
    if (formatRefused(c, pattern, kIntConversions, 1)) return;
    char out[16];
    formatString(out, sizeof out, pattern, value);
    pushName(c, FixedName::fromText(out));
}

void charAt(VmContext* c) {
    const auto index = std::uint32_t(popInt(c));
    const char* text = popText(c);
    // The unsigned index turns -1 into 4294967295, so one length test covers both ends, and out of
    // range answers 0. Bytes are signed: 0xE3 comes back as -29. A character of several bytes is
    // read one byte at a time.
    pushInt(c, text && index < std::strlen(text) ? std::int32_t(static_cast<signed char>(text[index])) : 0);
}

void stringLength(VmContext* c) {
    const char* text = popText(c);
    pushInt(c, text ? std::int32_t(std::strlen(text)) : 0);
}

// A null text compares as the empty text.
std::int32_t differenceAt(const char* a, const char* b, std::size_t limit) {
    if (!a) a = "";
    if (!b) b = "";
    for (std::size_t i = 0; i < limit; ++i) {
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        // The sign is the reverse of strcmp: "a" against "c" gives 99 - 97 = 2. Stopping when both
        // bytes are 0 keeps the loop inside the two texts even with the limit SIZE_MAX.
        if (ca != cb || ca == 0) return cb - ca;
    }
    return 0;
}

void compareStrings(VmContext* c) {
    const char* b = popText(c);
    const char* a = popText(c);
    pushInt(c, differenceAt(a, b, SIZE_MAX));
}

void compareNames(VmContext* c) {
    const char* b = popText(c);
    const char* a = popText(c);
    // Looks at no more than kSize bytes, so texts that differ only behind them compare as equal,
    // where compareStrings would tell them apart.
    pushInt(c, differenceAt(a, b, FixedName::kSize));
}

void containsSortedChars(VmContext* c) {
    const char* b = popText(c);
    const char* a = popText(c);
    pushBool(c, textIncludes(a ? a : "", b ? b : "") != 0);
}

// "-5" gives 5: every byte before the first digit is skipped, a sign too.
void parseInt(VmContext* c) {
    const char* text = popText(c);
    if (!text) {
        pushInt(c, 0);
        return;
    }
    while (*text && (*text < '0' || *text > '9')) ++text;
    // A text without digits leaves the pointer on its terminator, so an empty text is parsed.
    pushInt(c, parseDecimal(text));
}

void nameMatchesKey(VmContext* c) {
    std::uint32_t k[4];
    for (int i = 3; i >= 0; --i) k[i] = std::uint32_t(popInt(c));
    // A script integer holds 32 bits, so the two 64-bit halves of the key arrive as four words,
    // lower word first: a high half of 0x1111111122222222 matches k[0] = 0x22222222 and k[1] =
    // 0x11111111. The name lies below the words on the stack and is popped after them.
    const FixedName::SortKey key = FixedName::toSortKey(popName(c));
    pushBool(c, std::uint32_t(key.high) == k[0] && std::uint32_t(key.high >> 32) == k[1] &&
                    std::uint32_t(key.low) == k[2] && std::uint32_t(key.low >> 32) == k[3]);
}

// --- GUI texts ---

// Parameters used in their main form only: bit i stands for parameter i.
struct TextParameterMask {
    const char* id;
    std::uint32_t mask;
};
// For example 5 is binary 101 and marks parameters 0 and 2, 341 marks 0, 2, 4, 6 and 8, and 4
// marks parameter 2 alone.
constexpr TextParameterMask kTextParameterMasks[] = {
    {"$fl_sys_dirbuys", 1},   {"$fl_sys_gites", 1},     {"$tk_vrb_itm", 1},       {"$tk_sz_infosl", 1},
    {"$tk_sz_info0301", 1},   {"$tk_sz_info0302", 5},   {"$tk_sz_info0303", 21},  {"$tk_sz_info0304", 85},
    {"$tk_sz_info0305", 341}, {"$tk_lndbrg_lx", 1},     {"$tk_kaitei_lst", 1},    {"$tk_lxq_elx02", 1},
    {"$tk_lxq_elx03", 1},     {"$tk_lxq_elx04", 7},     {"$td010qx8030b8h", 1},   {"$fl_qst_fmt", 4},
    {"$tk_give_lst", 1},
};

std::uint32_t textParameterMask(const char* id) {
    for (const TextParameterMask& entry : kTextParameterMasks)
        if (std::strcmp(entry.id, id) == 0) return entry.mask;
    // An id outside the table has no marked parameter, so all its parameters keep their tagged
    // parts.
    return 0;
}

// The longest of a GUI text's strings: its main string and each tagged part.
std::size_t longestPart(const char* text) {
    std::size_t longest = 0;
    // The strings lie one behind the other and an empty one ends them, so the text needs two
    // terminators in a row. "Apple", "Apples" and the empty end give 6. A null text gives 0.
    for (const char* p = text; p && *p;) {
        const std::size_t length = std::strlen(p);
        if (length > longest) longest = length;
        p += length + 1;
    }
    return longest;
}

void formatGuiText(VmContext* c, const char* id, const std::vector<const char*>& texts,
                   const std::vector<std::int32_t>& counts) {
    if (!id) {
        pushZeroSlot(c);
        return;
    }
    gui::GuiString pattern;
    pattern.set(id, false);
    const std::uint32_t mask = textParameterMask(id);
    // Sized once and never resized, because the arguments below point into the texts these objects
    // hold. They have to live until the text is localized.
    std::vector<gui::GuiString> parameters(texts.size());
    std::vector<gui::GuiTextArgument> arguments(texts.size());
    const char* templ = pattern.text() ? pattern.text() : "";
    // An estimate of the output's size: with a template of 40 bytes and one parameter whose
    // longest part has 20, it is 60 + 30 + 11 + 1 = 102, which fits the local buffer.
    std::size_t size = std::strlen(templ) * 3 / 2;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i]) parameters[i].set(texts[i], true);
        // A 32-bit mask has no bit for parameter 32 and above, and shifting that far is undefined,
        // so the index is tested first.
        if (i < 32 && (mask >> i & 1u) != 0 && parameters[i].text()) {
            // The std::string ends at the first terminator, which drops the tagged parts. It is
            // also a separate copy, so copyFrom does not read from the text it is replacing.
            const std::string main = parameters[i].text();
            parameters[i].copyFrom(main.c_str());
        }
        // A missing text is the GUI's empty text: its parts are looked for behind the first
        // terminator, which a one-byte "" does not have.
        arguments[i].text = parameters[i].text() ? parameters[i].text() : gui::GuiString::emptyText();
        // counts is read by the index of texts, so it must be at least as long; formatTextArray
        // evens out the two before it calls.
        arguments[i].count = counts[i];
        size += longestPart(arguments[i].text) * 3 / 2 + 11;
    }
    size += 1;
    char local[320];
    std::vector<char> heap;
    char* out = local;
    if (size > sizeof local) {
        heap.resize(size);
        out = heap.data();
    }
    gui::util::localizeTextCodes(out, size, templ, arguments.data(), std::int32_t(arguments.size()));
    // Converts in the same buffer, so size has to cover the converted text as well as the
    // localized one.
    gui::api::convertTextToUtf8(out, size);
    pushText(c, out);
}

void formatText1(VmContext* c) {
    const std::int32_t count = popInt(c);
    const char* parameter = popText(c);
    const char* id = popText(c);
    formatGuiText(c, id, {parameter}, {count});
}

void formatText2(VmContext* c) {
    const std::int32_t count2 = popInt(c);
    const char* parameter2 = popText(c);
    const std::int32_t count1 = popInt(c);
    const char* parameter1 = popText(c);
    const char* id = popText(c);
    formatGuiText(c, id, {parameter1, parameter2}, {count1, count2});
}

// As many parameters as the longer array; a missing text is empty, a missing count 0.
void formatTextArray(VmContext* c) {
    const VmSlot countSlot = popSlot(c);
    std::vector<const char*> texts = window::popTextArray(c);
    const char* id = popText(c);
    std::vector<std::int32_t> counts;
    if (countSlot.value != 0) {
        const auto* values = reinterpret_cast<const std::int32_t*>(vmText(countSlot.value));
        // aux is the array's length in bytes, so 12 stands for three counts. A null array leaves
        // counts empty.
        counts.assign(values, values + countSlot.aux / 4u);
    }
    // Two texts with three counts give three parameters: the third text is null, which
    // formatGuiText turns into the GUI's empty text.
    const std::size_t n = texts.size() > counts.size() ? texts.size() : counts.size();
    texts.resize(n, nullptr);
    counts.resize(n, 0);
    formatGuiText(c, id, texts, counts);
}

void getText(VmContext* c) {
    const char* id = popText(c);
    if (!id) {
        pushZeroSlot(c);
        return;
    }
    char out[320];
    gui::api::getText(out, sizeof out, id);
    gui::api::convertTextToUtf8(out, sizeof out);
    pushText(c, out);
}

// --- debug output and options ---

bool stdoutOn() { return (debugOptionWord(kStdoutWord) & kStdoutSwitch) != 0; }

void printFloat(VmContext* c) {
    // Popped before the switch is looked at, so the argument leaves the stack whether or not
    // output is on.
    const float value = popFloat(c);
    if (stdoutOn()) debugPrintf("VM STDOUT:[%f]\n", double(value));
}
void printInt(VmContext* c) {
    const std::int32_t value = popInt(c);
    if (stdoutOn()) debugPrintf("VM STDOUT:[%d]\n", value);
}
void printString(VmContext* c) {
    const char* text = popText(c);
    if (text && stdoutOn()) debugPrintf("VM STDOUT:[%s]\n", text);
}

void printScriptError(VmContext* c) {
    const bool highlight = popBool(c);
    const char* text = popText(c);
    // The text goes in as a value of "%s", not as the format, so percent signs in it are printed
    // as they are. A highlighted message has 0x8000 added to its role.
    if (text) reportDebugError(nullptr, __FILE__, __LINE__, highlight ? kScriptErrorRole | 0x8000u : kScriptErrorRole, "%s", text);
}

template <std::uint32_t Bit>
void setDebugOptionBit(VmContext* c) {
    // Bit is a mask within word 0, so the row for bit 12 passes 1u << 12 and not 12.
    setDebugOptionBits(0, Bit, popBool(c));
}

// Bit numbers and indexes come from scripts: those past the words or the table are ignored
// (and read as clear or 0) rather than reach the memory behind them.
bool optionBitInRange(std::int32_t bit) { return bit >= 0 && bit < 32 * kDebugOptionWordCount; }
bool optionIndexInRange(std::int32_t index) { return index >= 0 && index < kDebugOptionValueCount; }

void setDebugOptionFlag(VmContext* c) {
    const std::int32_t bit = popInt(c);
    // Splits the flat number into word and bit: 115 gives word 3 and bit 19, the switch that
    // stdoutOn reads. The range test must come first, since a negative number would give a
    // negative shift count.
    if (optionBitInRange(bit)) setDebugOptionBits(bit / 32, 1u << (bit % 32), true);
}
void clearDebugOptionFlag(VmContext* c) {
    const std::int32_t bit = popInt(c);
    if (optionBitInRange(bit)) setDebugOptionBits(bit / 32, 1u << (bit % 32), false);
}
void isDebugOptionFlagSet(VmContext* c) {
    const std::int32_t bit = popInt(c);
    pushBool(c, optionBitInRange(bit) && (debugOptionWord(bit / 32) >> (bit % 32) & 1u) != 0);
}
void setDebugOptionValue(VmContext* c) {
    const std::int32_t value = popInt(c);
    const std::int32_t index = popInt(c);
    // Relaxed order makes the single load or store whole, but it does not order other memory
    // around it; a value must not be used to announce that other data is ready.
    if (optionIndexInRange(index)) __atomic_store_n(&DebugOptionValues[index], value, __ATOMIC_RELAXED);
}
void getDebugOptionValue(VmContext* c) {
    const std::int32_t index = popInt(c);
    pushInt(c, optionIndexInRange(index) ? __atomic_load_n(&DebugOptionValues[index], __ATOMIC_RELAXED) : 0);
}

// --- rows without an effect ---

void answerNullReference(VmContext* c) { pushZeroSlot(c); }

// Binds class and method name to a function. A row must pop exactly the arguments its script
// method passes, and push an answer only if the method returns one, or the stack goes out of step.
// This holds for the reserved rows too, whose template numbers give the arguments dropped and the
// answer.
const NativeRow kRows[] = {
    {"Game", "printHalt", &printHalt},
    {"Game", "printCallStack", &printScriptCallStack},
    {"Game", "collectGarbage", &collectGarbage},
    {"Game", "waitScriptTask", &waitScriptTask},
    {"Game", "isScriptTaskDone", &isScriptTaskDone},
    {"Game", "concat4", &concat4},
    {"Game", "formatInt", &formatInt},
    {"Game", "formatInt2", &formatInt2},
    {"Game", "formatFloat", &formatFloat},
    {"Game", "formatText1", &formatText1},
    {"Game", "formatText2", &formatText2},
    {"Game", "formatTextArray", &formatTextArray},
    {"Game", "charAt", &charAt},
    {"Game", "stringLength", &stringLength},
    {"Game", "compareStrings", &compareStrings},
    {"Game", "getText", &getText},
    {"Game", "parseInt", &parseInt},
    {"Game", "printFloat", &printFloat},
    {"Game", "printInt", &printInt},
    {"Game", "printString", &printString},
    {"Game", "waitMilliseconds", &waitMilliseconds},
    {"Game", "compareNames", &compareNames},
    {"Game", "containsSortedChars", &containsSortedChars},
    {"Game", "formatShort", &formatShort},
    {"Game", "reserved40", &dropArguments<2>},
    {"Game", "getConstant136", &dropArgumentsAnswering<0, 136>},
    {"Game", "setDebugOptionBit0", &setDebugOptionBit<1u << 0>},
    {"Game", "raiseSignal", &raiseSignal},
    {"Game", "registerSignal", &registerSignal},
    {"Game", "removeSignal", &removeSignal},
    {"Game", "waitSignal", &waitSignal},
    {"Game", "isSignalRaised", &isSignalRaised},
    {"Game", "useScriptHeap", &useScriptHeap},
    {"Game", "addDynamicScript", &addDynamicScript},
    {"Game", "removeDynamicScript", &removeDynamicScript},
    {"Game", "runScriptAndWait", &runScriptAndWait},
    {"Game", "hasScriptId", &hasScriptId},
    {"Game", "reserved62", &dropArgumentsAnswering<0, 0>},
    {"Game", "onScriptTaskEnd", &onScriptTaskEnd},
    {"Game", "yieldOnce", &yieldOnce},
    {"Game", "reserved82", &dropArguments<0>},
    {"Game", "reserved85", &dropArguments<0>},
    {"Game", "reserved100", &dropArguments<1>},
    {"Game", "reserved101", &dropArguments<1>},
    {"Game", "reserved106", &answerNullReference},
    {"Game", "reserved110", &dropArguments<0>},
    {"Game", "reserved114", &dropArgumentsAnswering<0, 0>},
    {"Game", "printScriptError", &printScriptError},
    {"Game", "setDebugOptionBit12", &setDebugOptionBit<1u << 12>},
    {"Game", "reserved127", &dropArgumentsAnswering<1, 0>},
    {"Game", "reserved128", &dropArgumentsAnswering<1, 0>},
    {"Game", "reserved129", &dropArgumentsAnswering<1, 0>},
    {"Game", "reserved130", &dropArguments<1>},
    {"Game", "reserved131", &dropArguments<1>},
    {"Game", "reserved132", &dropArgumentsAnswering<0, 0>},
    {"Game", "reserved133", &dropArgumentsAnswering<0, 0>},
    {"Game", "reserved134", &dropArgumentsAnswering<1, 0>},
    {"Game", "reserved135", &dropArgumentsAnswering<0, 0>},
    {"Game", "reserved137", &dropArgumentsAnswering<1, 0>},
    {"Game", "reserved139", &dropArgumentsAnswering<1, 0>},
    {"Game", "isCinemaSkipping", &isCinemaSkipping},
    {"Game", "getContextFlag3", &getContextFlag3},
    {"Game", "canSuspend", &canSuspend},
    {"Game", "reserved144", &dropArgumentsAnswering<2, 1>},
    {"Game", "reserved147", &dropArgumentsAnswering<0, 0>},
    {"Game", "reserved165", &dropArgumentsAnswering<0, 0>},
    {"Game", "setDebugOptionFlag", &setDebugOptionFlag},
    {"Game", "clearDebugOptionFlag", &clearDebugOptionFlag},
    {"Game", "isDebugOptionFlagSet", &isDebugOptionFlagSet},
    {"Game", "setDebugOptionValue", &setDebugOptionValue},
    {"Game", "getDebugOptionValue", &getDebugOptionValue},
    {"Game", "nameMatchesKey", &nameMatchesKey},
};

}  // namespace

namespace game {
const GameApplication& application() { return *gApplication; }
}  // namespace game

void setGameApplication(const GameApplication* application) {
    // Only the pointer is kept, so the object must outlive its use here. Passing null goes back to
    // the empty application, under which the scene clock answers false.
    gApplication = application ? application : &kNoApplication;
}

const NativeRow* gameScriptRows() { return kRows; }
// Derived from the table itself, so adding or removing a row needs no change here. It belongs with
// the pointer from gameScriptRows, as the table has no end marker.
std::size_t gameScriptRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
