// Frames, host calls and the pause-and-continue protocol, run on javac-compiled classes.
#include <app/common/lang/java/vm/PreparedCode.h>
#include <gtest/gtest.h>
#include <util/lib_sys/ScreenMessages.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "JavaTestSupport.h"

namespace vireo::lang::java {
namespace {

using test::callInt;
using test::loadFixture;
namespace preparedTesting = vireo::lang::java::testing;

std::int32_t staticInt(const char* className, const char* field) {
    ClassRecord* c = findClass(className);
    if (!c) return -1;
    for (std::uint32_t i = 0; i < c->fieldCount; ++i)
        if (std::strcmp(utf8At(c, fieldsOf(c)[i].nameIndex), field) == 0)
            return static_cast<std::int32_t>(fieldsOf(c)[i].staticValue.value);
    return -1;
}

// waitHere pauses until g_release is set, checking each time that its frame was rebuilt
// with the operand stack exactly as it left it.
bool g_release = false;
int g_nativeCalls = 0;
VmSlot* g_stackAtPause = nullptr;
VmSlot g_topAtPause{};
bool g_stackKept = true;

void waitHere(VmContext* c) {
    ++g_nativeCalls;
    if (c->suspendCode == 0) {
        g_stackAtPause = c->stackTop;
        g_topAtPause = *c->stackTop;
    } else {
        g_stackKept = g_stackKept && c->stackTop == g_stackAtPause &&
                      c->stackTop->type == g_topAtPause.type && c->stackTop->value == g_topAtPause.value;
    }
    if (!g_release) {
        setSuspend(c, 1);  // the argument stays on the stack
        return;
    }
    setSuspend(c, 0);
    const VmSlot x = popSlot(c);
    pushInt(c, static_cast<std::int32_t>(x.value) * 10);
}

// waitAt pauses on 2 until g_release is set; it gives ten times its argument.
void waitAt(VmContext* c) {
    ++g_nativeCalls;
    if (c->stackTop->value == 2 && !g_release) {
        setSuspend(c, 1);
        return;
    }
    setSuspend(c, 0);
    pushInt(c, static_cast<std::int32_t>(popSlot(c).value) * 10);
}

// takesAll pops its argument and pushes nothing; leavesExtra pushes its result over it.
void takesAll(VmContext* c) {
    popSlot(c);
}
void leavesExtra(VmContext* c) {
    pushInt(c, static_cast<std::int32_t>(c->stackTop->value) * 2);
}

const NativeRow kRows[] = {{"Pauser", "waitHere", waitHere},
                           {"Calls", "waitAt", waitAt},
                           {"Unbalanced", "takesAll", takesAll},
                           {"Unbalanced", "leavesExtra", leavesExtra},
                           {"", "", nullptr}};

class InterpreterTest : public test::MachineTest {
protected:
    void SetUp() override {
        g_release = false;
        g_nativeCalls = 0;
        g_stackAtPause = nullptr;
        g_topAtPause = VmSlot{};
        g_stackKept = true;
        setNativeTable(kRows);
        loadFixture("interp", "Pauser");
        loadFixture("interp", "Deep");
        context_ = JavaVm::acquireContext(kPoolNorm);
    }
    void TearDown() override {
        JavaVm::releaseContext(context_);
        MachineTest::TearDown();
    }
    VmContext* context_ = nullptr;
};

TEST_F(InterpreterTest, APauseThreeFramesDeepContinuesWhereItStopped) {
    context_->flags |= kFlagMayPause | kFlagHostScript;
    int code = 0;
    callInt(context_, "Pauser", "level1", &code);
    EXPECT_EQ(code, kCallPaused);
    EXPECT_EQ(context_->depth, 0);
    EXPECT_EQ(context_->suspendCode, 1u);
    EXPECT_EQ(staticInt("Pauser", "afterLevel3"), 0);

    callInt(context_, "Pauser", "level1", &code);
    EXPECT_EQ(code, kCallPaused);
    EXPECT_EQ(g_nativeCalls, 2);
    EXPECT_EQ(staticInt("Pauser", "afterLevel3"), 0);
    EXPECT_EQ(staticInt("Pauser", "afterLevel2"), 0);

    g_release = true;
    const std::int32_t r = callInt(context_, "Pauser", "level1", &code);
    EXPECT_EQ(code, kCallDone);
    EXPECT_EQ(r, (8 * 10 * 2 + 5) + 7);
    EXPECT_EQ(g_nativeCalls, 3);
    EXPECT_TRUE(g_stackKept);
    EXPECT_EQ(context_->suspendCode, 0u);
    EXPECT_EQ(context_->depth, 0);
    EXPECT_EQ(context_->flags & kFlagHostScript, 0u);
    EXPECT_EQ(staticInt("Pauser", "afterLevel3"), 1);
    EXPECT_EQ(staticInt("Pauser", "afterLevel2"), 1);
    EXPECT_EQ(context_->stackTop, context_->emptyStack());
    EXPECT_EQ(context_->localsAt, context_->emptyLocals());
}

TEST_F(InterpreterTest, APauseInAContextThatMayNotPauseStopsTheProgram) {
    EXPECT_DEATH(callInt(context_, "Pauser", "level1"), "may not pause");
}

TEST_F(InterpreterTest, FifteenFramesRunAndASixteenthStops) {
    EXPECT_EQ(callInt(context_, "Deep", "fourteen"), 13);
    EXPECT_DEATH(callInt(context_, "Deep", "fifteen"), "more than 15 script frames");
}

TEST_F(InterpreterTest, LocalSpaceRunningOutStopsTheProgram) {
    EXPECT_EQ(callInt(context_, "Deep", "wideTwo"), 17 + 0);
    EXPECT_DEATH(callInt(context_, "Deep", "wideFour"), "local variable space exhausted");
}

bool screenShows(const char* text) {
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row) {
        ScreenMessage m;
        if (getScreenMessage(row, &m) && std::strstr(m.text, text)) return true;
    }
    return false;
}

// A call that leaves eight local slots or fewer is reported, and one that leaves two or fewer
// more urgently, in both loops (the recursive calls run in the caller's loop when prepared).
TEST_F(InterpreterTest, CallsLeavingFewLocalSlotsAreReported) {
    struct Case {
        const char* method;
        std::int32_t result;
        const char* report;
    } cases[] = {
        {"wideThree", 17 * 2 + 17 * 1,
         "Java[wideFrame]の呼び出しの時点でスタックの残りサイズが8を下回りました"},
        {"tightTwo", 27 * 1, "Java[tightFrame]の呼び出しの時点でスタックの残りサイズが2を下回りました"},
    };
    for (bool enabled : {true, false}) {
        preparedTesting::setPreparedCodeEnabled(enabled);
        for (const Case& c : cases) {
            vireo::testing::clearScreenMessages();
            EXPECT_EQ(callInt(context_, "Deep", c.method), c.result) << c.method << " prepared " << enabled;
            EXPECT_TRUE(screenShows(c.report)) << c.method << " prepared " << enabled;
        }
    }
    preparedTesting::setPreparedCodeEnabled(true);
    vireo::testing::clearScreenMessages();
}

// Helpers called from loops: a stop on a later call (when the call runs in the caller's
// loop) names the helper, and one after the helpers returned names the caller, in both loops.
TEST_F(InterpreterTest, AStopInACalledHelperNamesTheHelperAndAfterItsReturnTheCaller) {
    loadFixture("interp", "Calls");
    struct Case {
        const char* method;
        const char* message;
    } cases[] = {
        {"indexOnLastCall", "array index out of bounds in Calls.at"},
        {"divideOnLastCall", "integer division by zero in Calls.divide"},
        {"nullOnLastCall", "field access on null or non-object in Calls.valueOf"},
        {"stopAfterReturn", "null array in Calls.stopAfterReturn"},
    };
    for (bool enabled : {true, false}) {
        preparedTesting::setPreparedCodeEnabled(enabled);
        int code = -9;
        // 2 i + i / 4 + table[i % 3] summed over i < 50, as the JVM has it.
        EXPECT_EQ(callInt(context_, "Calls", "helpersInLoops", &code), 2987) << "prepared " << enabled;
        EXPECT_EQ(code, kCallDone);
        for (const Case& c : cases)
            EXPECT_DEATH(callInt(context_, "Calls", c.method), c.message)
                << c.method << " prepared " << enabled;
    }
    preparedTesting::setPreparedCodeEnabled(true);
}

// A pause inside a helper that a loop has called before (so the call runs in the loop's own
// frame) unwinds and continues there, with the stacks empty at the end.
TEST_F(InterpreterTest, APauseInAHelperCalledFromALoopContinuesWhereItStopped) {
    loadFixture("interp", "Calls");
    context_->flags |= kFlagMayPause | kFlagHostScript;
    int code = 0;
    callInt(context_, "Calls", "pauseInLoop", &code);
    EXPECT_EQ(code, kCallPaused);
    EXPECT_EQ(context_->depth, 0);
    callInt(context_, "Calls", "pauseInLoop", &code);
    EXPECT_EQ(code, kCallPaused);
    EXPECT_EQ(g_nativeCalls, 4);
    g_release = true;
    EXPECT_EQ(callInt(context_, "Calls", "pauseInLoop", &code), 1 + 11 + 21 + 31);
    EXPECT_EQ(code, kCallDone);
    EXPECT_EQ(g_nativeCalls, 6);
    EXPECT_EQ(context_->suspendCode, 0u);
    EXPECT_EQ(context_->depth, 0);
    EXPECT_EQ(context_->stackTop, context_->emptyStack());
    EXPECT_EQ(context_->localsAt, context_->emptyLocals());
}

TEST_F(InterpreterTest, HostArgumentsBuildTheDescriptorAndArePushedInOrder) {
    const VmHostArg args[] = {{kHostString, 0, "first"}, {kHostInt, 21, nullptr}, {kHostString, 0, "last"}};
    VmSlot result{kSlotPrimitive, 7, 7};
    EXPECT_EQ(callByName(context_, "Pauser", "withArgs", args, 3, &result, kHostInt), kCallDone);
    EXPECT_EQ(result.type, 0);
    EXPECT_EQ(result.value, 42u);
    // Another return type names another method: none here.
    EXPECT_EQ(callByName(context_, "Pauser", "withArgs", args, 3, &result, kHostFloat), kCallNoMethod);
    EXPECT_EQ(result.value, 0u);
}

TEST_F(InterpreterTest, NineArgumentsAreRefusedWithoutTouchingTheContext) {
    VmHostArg args[9];
    for (auto& a : args) a = VmHostArg{kHostInt, 1, nullptr};
    VmCallRecord before = *currentCallRecord(context_);
    VmSlot result{kSlotPrimitive, 0, 99};
    EXPECT_EQ(callByName(context_, "Pauser", "withArgs", args, 9, &result, kHostInt), kCallFailed);
    EXPECT_EQ(result.value, 99u);
    EXPECT_EQ(std::memcmp(&before, currentCallRecord(context_), sizeof before), 0);
    EXPECT_EQ(context_->stackTop, context_->emptyStack());
}

TEST_F(InterpreterTest, AMissingClassEndsTheCallAndLeavesTheContextUsable) {
    loadFixture("interp", "Missing");
    int code = 0;
    EXPECT_EQ(callInt(context_, "Missing", "run", &code), 0);
    EXPECT_EQ(code, kCallFailed);
    EXPECT_EQ(context_->depth, 0);
    EXPECT_EQ(context_->stackTop, context_->emptyStack());
    EXPECT_EQ(callInt(context_, "Deep", "fourteen"), 13);
    EXPECT_EQ(callInt(context_, "NoSuchClass", "run", &code), 0);
    EXPECT_EQ(code, kCallFailed);
}

TEST_F(InterpreterTest, FloatToIntTruncatesTo64BitsAndKeepsTheLowWord) {
    loadFixture("interp", "Floats");
    struct Case {
        const char* method;
        std::int32_t expected;
    } cases[] = {
        {"notANumber", 0},
        {"tenBillion", 1410065408},  // 10,000,000,000 mod 2^32
        {"beyondLong", -1},          // the largest 64-bit value's low word
        {"beyondLongNegative", 0},   // the smallest's
        {"minusThreePointNine", -3},
        {"localNotANumber", 0},
        {"infinity", -1},  // as the largest 64-bit value
        {"minusInfinity", 0},
        {"threeBillion", -1294967296},  // 3,000,000,000 - 2^32
        {"minusThreeBillion", 1294967296},
        {"minusOneHalf", 0},
        {"sumBeyondLong", -1},
    };
    for (bool enabled : {true, false}) {
        preparedTesting::setPreparedCodeEnabled(enabled);
        for (const Case& c : cases)
            EXPECT_EQ(callInt(context_, "Floats", c.method), c.expected)
                << c.method << " prepared " << enabled;
    }
    preparedTesting::setPreparedCodeEnabled(true);
}

// Every differential method gives the same result in the prepared loop and in the checked
// byte loop (the JVM's results are compared with the prepared loop elsewhere).
TEST_F(InterpreterTest, BothInstructionLoopsAgreeOnTheDifferentialMethods) {
    std::istringstream names(VIREO_DIFF_METHODS);
    std::vector<std::string> methods;
    for (std::string name; names >> name;) methods.push_back(name);
    ASSERT_GT(methods.size(), 10u);
    // Loaded afresh for each loop: the methods change static fields.
    auto loadDiff = [] {
        return std::vector<LoadedClass*>{loadFixture("diff", "Base"), loadFixture("diff", "Sub"),
                                         loadFixture("diff", "Diff")};
    };
    std::vector<std::int32_t> prepared;
    std::vector<LoadedClass*> loaded = loadDiff();
    for (const std::string& m : methods) prepared.push_back(callInt(context_, "Diff", m.c_str()));
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) unloadClassFile(*it);
    loaded = loadDiff();
    preparedTesting::setPreparedCodeEnabled(false);
    for (std::size_t i = 0; i < methods.size(); ++i) {
        int code = -9;
        EXPECT_EQ(callInt(context_, "Diff", methods[i].c_str(), &code), prepared[i]) << methods[i];
        EXPECT_EQ(code, kCallDone) << methods[i];
    }
    preparedTesting::setPreparedCodeEnabled(true);
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) unloadClassFile(*it);
}

// Broken run-time rules stop the program the same way in both loops.
TEST_F(InterpreterTest, RunTimeChecksStopTheProgramInBothLoops) {
    loadFixture("interp", "Checks");
    struct Case {
        const char* method;
        const char* message;
    } cases[] = {
        {"indexPastEnd", "array index out of bounds in Checks.indexPastEnd"},
        {"negativeIndex", "array index out of bounds in Checks.negativeIndex"},
        {"bytePastEnd", "array index out of bounds in Checks.bytePastEnd"},
        {"nullArray", "null array in Checks.nullArray"},
        {"nullLength", "null array in Checks.nullLength"},
        {"nullLocalLength", "null array in Checks.nullLocalLength"},
        {"nullField", "field access on null or non-object in Checks.nullField"},
        {"nullFieldStore", "field access on null or non-object in Checks.nullFieldStore"},
        {"divideByZero", "integer division by zero in Checks.divideByZero"},
        {"remainderByZero", "integer division by zero in Checks.remainderByZero"},
        {"negativeLength", "bad array length in Checks.negativeLength"},
    };
    for (bool enabled : {true, false}) {
        preparedTesting::setPreparedCodeEnabled(enabled);
        for (const Case& c : cases)
            EXPECT_DEATH(callInt(context_, "Checks", c.method), c.message)
                << c.method << " prepared " << enabled;
    }
    preparedTesting::setPreparedCodeEnabled(true);
}

// A class file of one static method "run()I" with the given code, written by hand: javac
// never stores a primitive where a reference is read.
std::vector<std::uint8_t> handMadeClass(const char* name, const std::vector<std::uint8_t>& code,
                                        std::uint16_t maxStack, std::uint16_t maxLocals) {
    std::vector<std::uint8_t> out;
    auto u1 = [&](unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); };
    auto u2 = [&](unsigned v) {
        u1(v >> 8);
        u1(v & 0xFF);
    };
    auto u4 = [&](std::uint32_t v) {
        u2(v >> 16);
        u2(v & 0xFFFF);
    };
    auto utf8 = [&](const char* text) {
        u1(1);
        u2(static_cast<unsigned>(std::strlen(text)));
        for (const char* p = text; *p; ++p) u1(static_cast<unsigned char>(*p));
    };
    u4(0xCAFEBABE);
    u2(0);
    u2(52);
    u2(8);  // constants 1-7
    utf8(name);
    u1(7);
    u2(1);
    utf8("java/lang/Object");
    u1(7);
    u2(3);
    utf8("run");
    utf8("()I");
    utf8("Code");
    u2(0x21);  // public super
    u2(2);
    u2(4);
    u2(0);     // interfaces
    u2(0);     // fields
    u2(1);     // methods
    u2(0x09);  // public static
    u2(5);
    u2(6);
    u2(1);
    u2(7);
    u4(static_cast<std::uint32_t>(12 + code.size()));
    u2(maxStack);
    u2(maxLocals);
    u4(static_cast<std::uint32_t>(code.size()));
    out.insert(out.end(), code.begin(), code.end());
    u2(0);  // exception table
    u2(0);  // attributes
    u2(0);  // class attributes
    return out;
}

// A local holding a primitive value read by aload_0 to aload_3 stops the program in both
// loops; only a slot that was never assigned reads as null.
TEST_F(InterpreterTest, APrimitiveReadAsAReferenceStopsTheProgramInBothLoops) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        std::uint16_t maxStack;
    } cases[] = {
        // iconst_5, astore_0, aload_0, arraylength, ireturn
        {"HandLength", {0x08, 0x4B, 0x2A, 0xBE, 0xAC}, 1},
        // iconst_2, astore_1, aload_0 (never assigned: null), aload_1, if_acmpeq +4, iconst_1, ireturn
        {"HandCompare", {0x05, 0x4C, 0x2A, 0x2B, 0xA5, 0x00, 0x05, 0x04, 0xAC, 0x03, 0xAC}, 2},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = handMadeClass(c.name, c.code, c.maxStack, 2);
        LoadedClass* loaded = loadClassFileLocked(bytes.data(), bytes.size());
        ASSERT_NE(loaded, nullptr) << c.name;
        for (bool enabled : {true, false}) {
            preparedTesting::setPreparedCodeEnabled(enabled);
            EXPECT_DEATH(callInt(context_, c.name, "run"), std::string("aload of a primitive in ") + c.name)
                << "prepared " << enabled;
        }
        preparedTesting::setPreparedCodeEnabled(true);
        unloadClassFile(loaded);
    }
    // aload_0 of a local never assigned, ifnull +5, iconst_0, ireturn, iconst_1, ireturn
    const std::vector<std::uint8_t> bytes =
        handMadeClass("HandNull", {0x2A, 0xC6, 0x00, 0x05, 0x03, 0xAC, 0x04, 0xAC}, 1, 1);
    LoadedClass* loaded = loadClassFileLocked(bytes.data(), bytes.size());
    ASSERT_NE(loaded, nullptr);
    for (bool enabled : {true, false}) {
        preparedTesting::setPreparedCodeEnabled(enabled);
        EXPECT_EQ(callInt(context_, "HandNull", "run"), 1) << "prepared " << enabled;
    }
    preparedTesting::setPreparedCodeEnabled(true);
    unloadClassFile(loaded);
}

// After a native that leaves the stack otherwise than its descriptor says, the frame goes
// on with every stack check: an extra slot is carried, a missing one stops the program.
TEST_F(InterpreterTest, ANativeLeavingAnotherStackDepthKeepsTheStackChecks) {
    loadFixture("interp", "Unbalanced");
    EXPECT_EQ(callInt(context_, "Unbalanced", "useExtra"), 11);
    EXPECT_DEATH(callInt(context_, "Unbalanced", "useNothing"),
                 "operand stack underflow in Unbalanced.useNothing");
}

// A class unloaded and loaded again in the same memory runs its new code, not what was
// prepared for the old one.
TEST_F(InterpreterTest, AReloadedClassRunsItsNewCode) {
    LoadedClass* first = loadFixture("swap1", "Swap");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(callInt(context_, "Swap", "run"), 1);
    unloadClassFile(first);
    LoadedClass* second = loadFixture("swap2", "Swap");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(callInt(context_, "Swap", "run"), 2);
    unloadClassFile(second);
}

// Reader stays loaded while the class whose fields it reads and writes is replaced by one
// with another field before them: its prepared code finds the field's new slot.
TEST_F(InterpreterTest, AReloadedClassWithMovedFieldsIsReadAtTheirNewSlots) {
    LoadedClass* reader = loadFixture("layout1", "Reader");
    LoadedClass* first = loadFixture("layout1", "Holder");
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(callInt(context_, "Reader", "run"), 7);
    EXPECT_EQ(callInt(context_, "Reader", "run"), 7);
    unloadClassFile(first);
    LoadedClass* second = loadFixture("layout2", "Holder");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(callInt(context_, "Reader", "run"), 7);
    unloadClassFile(second);
    unloadClassFile(reader);
}

// Array, field and branch code the preparer runs as single operations gives the byte
// loop's values (the JVM's are compared elsewhere), and stops where the byte loop stops,
// with the same message, whether the array sits in one of the first four locals or later.
class FusedFormsTest : public test::MachineTest {};

TEST_F(FusedFormsTest, ValuesAndStopsAreTheByteLoopsOnes) {
    loadFixture("fused", "Fused");
    VmContext* context = JavaVm::acquireContext(kPoolNorm);
    const char* const values[] = {"grid", "bytes", "chars", "bits", "loops", "fields", "returns", "products", "intsAsFloats", "storesBeforeBackEdges", "maskChoices", "tablesOfTables", "belowBounds", "localConditions", "floatConditions", "bitConditions", "elementConditions", "lengthChanges", "atMostBounds"};
    std::vector<std::int32_t> prepared;
    for (const char* m : values) prepared.push_back(callInt(context, "Fused", m));
    preparedTesting::setPreparedCodeEnabled(false);
    for (std::size_t i = 0; i < std::size(values); ++i) {
        int code = -9;
        EXPECT_EQ(callInt(context, "Fused", values[i], &code), prepared[i]) << values[i];
        EXPECT_EQ(code, kCallDone) << values[i];
    }
    struct Case {
        const char* method;
        const char* message;
    } cases[] = {
        {"rowPastEnd", "array index out of bounds in Fused.rowPastEnd"},
        {"columnPastEnd", "array index out of bounds in Fused.columnPastEnd"},
        {"columnBeforeStart", "array index out of bounds in Fused.columnBeforeStart"},
        {"gridStorePastEnd", "array index out of bounds in Fused.gridStorePastEnd"},
        {"gridStoreToNullRow", "null array in Fused.gridStoreToNullRow"},
        {"nullRow", "null array in Fused.nullRow"},
        {"nullTable", "null array in Fused.readGrid"},
        {"rowBeforeStart", "array index out of bounds in Fused.rowBeforeStart"},
        {"computedNullRow", "null array in Fused.computedNullRow"},
        {"offsetPastEnd", "array index out of bounds in Fused.offsetPastEnd"},
        {"flagBeforeStart", "array index out of bounds in Fused.flagBeforeStart"},
        {"flagPastEnd", "array index out of bounds in Fused.flagPastEnd"},
        {"flagStorePastEnd", "array index out of bounds in Fused.flagStorePastEnd"},
        {"intStorePastEnd", "array index out of bounds in Fused.intStorePastEnd"},
        {"charPastEnd", "array index out of bounds in Fused.charPastEnd"},
        {"digitPastEnd", "array index out of bounds in Fused.digitPastEnd"},
        {"maskedPastEnd", "array index out of bounds in Fused.maskedPastEnd"},
        {"unsignedBytePastEnd", "array index out of bounds in Fused.unsignedBytePastEnd"},
        {"compoundPastEnd", "array index out of bounds in Fused.compoundPastEnd"},
        {"fieldTestOnNull", "field access on null or non-object in Fused.fieldTestOnNull"},
        {"lengthOfNull", "null array in Fused.lengthOfNull"},
        {"lengthOfSwappedNull", "null array in Fused.lengthOfSwappedNull"},
        {"remainderByConstantZero", "integer division by zero in Fused.remainderByConstantZero"},
        {"tableOfTablePastEnd", "array index out of bounds in Fused.tableOfTablePastEnd"},
        {"storeBeforeBackEdgePastEnd", "array index out of bounds in Fused.storeBeforeBackEdgePastEnd"},
        {"productPastEnd", "array index out of bounds in Fused.productPastEnd"},
        {"productOfNull", "null array in Fused.productOfNull"},
    };
    for (bool enabled : {false, true}) {
        preparedTesting::setPreparedCodeEnabled(enabled);
        for (const Case& c : cases)
            EXPECT_DEATH(callInt(context, "Fused", c.method), c.message)
                << c.method << " prepared " << enabled;
    }
    preparedTesting::setPreparedCodeEnabled(true);
    JavaVm::releaseContext(context);
}

}  // namespace
}  // namespace vireo::lang::java
