// The three named fronts over the class table and the by-name call: the digest flag by
// handle, static method runs with their result codes, and the class-existence test.
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <string>

#include "JavaTestSupport.h"

namespace vireo::lang::java {
namespace {

using test::loadFixture;

// Reads a static field straight from the class table, without running script code. A missing class
// or field gives -1, so an expected 0 also proves that the field was found.
std::int32_t staticInt(const char* className, const char* field) {
    ClassRecord* c = findClass(className);
    if (!c) return -1;
    for (std::uint32_t i = 0; i < c->fieldCount; ++i)
        if (std::strcmp(utf8At(c, fieldsOf(c)[i].nameIndex), field) == 0)
            return static_cast<std::int32_t>(fieldsOf(c)[i].staticValue.value);
    return -1;
}

// hold pauses on its first run and returns on the next.
bool g_holdPaused = false;
// The context's suspend code tells the two runs apart. At 0 it is set to 1, which pauses the
// calling script; when the script continues, this runs again, sees 1 and puts back 0 so that the
// method can go on.
void hold(VmContext* c) {
    if (c->suspendCode == 0) {
        g_holdPaused = true;
        setSuspend(c, 1);
        return;
    }
    setSuspend(c, 0);
}
// The row with empty names and a null function ends the table.
const NativeRow kRows[] = {{"Wrapped", "hold", hold}, {"", "", nullptr}};

class ScriptCallWrappersTest : public test::MachineTest {
protected:
    void SetUp() override {
        g_holdPaused = false;
        setNativeTable(kRows);
        context_ = JavaVm::acquireContext(kPoolNorm);
        // The switch is program-wide, so its earlier state is kept for TearDown. It is turned on
        // because one test looks for a message in the debug output.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    }
    void TearDown() override {
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
        // Must come before the base TearDown, which expects every pool to have no context in use.
        JavaVm::releaseContext(context_);
        MachineTest::TearDown();
    }
    // Looks the flag up in the class table by slot, so it shows what was really stored there. The
    // handle must belong to a loaded class.
    static std::uint8_t flagOf(const LoadedClass* handle) {
        return classAt(static_cast<int>(handle->slot))->saved;
    }
    VmContext* context_ = nullptr;
    bool logWasOn_ = false;
};

TEST_F(ScriptCallWrappersTest, DigestFlagTakesTheLowEightBitsOfTheValue) {
    LoadedClass* c = loadFixture("wrappers", "Wrapped");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(flagOf(c), 0u);  // freshly loaded: unflagged
    // The flag keeps a whole byte rather than a yes or no: 0x1FF becomes 0xFF, and 256 becomes 0
    // although it isn't zero. The cases run in order on one class, so 256 also has to overwrite
    // the 1 left by the case before it.
    struct Case {
        std::int32_t value;
        std::uint8_t flag;
    } cases[] = {{1, 1}, {256, 0}, {0x1FF, 0xFF}, {257, 1}, {0, 0}};
    for (const Case& k : cases) {
        JavaVm::setClassDigestFlag(c, k.value);
        EXPECT_EQ(flagOf(c), k.flag) << k.value;
    }
}

TEST_F(ScriptCallWrappersTest, DigestFlagReachesTheLastSlotAndIgnoresIndexesOutsideTheTable) {
    // Lets the table be filled without running the static initialiser of each class.
    testing::setStaticInitEnabled(false);
    LoadedClass* last = nullptr;
    for (int i = 0; i < kMaxClasses; ++i) {
        last = loadFixture("fill", "Fill" + std::to_string(i));
        ASSERT_NE(last, nullptr) << i;
    }
    // Works only because the table starts empty, so that kMaxClasses loads reach the final slot.
    // The test stops here if they don't.
    ASSERT_EQ(last->slot, static_cast<std::uint32_t>(kMaxClasses - 1));
    JavaVm::setClassDigestFlag(last, 1);
    EXPECT_EQ(flagOf(last), 1u);
    // Handles naming index 344 and -1: nothing in the table changes (and nothing is read).
    for (std::uint32_t slot : {static_cast<std::uint32_t>(kMaxClasses), 0xFFFFFFFFu}) {
        // A handle built by hand, with just the slot number set to a value beyond the table.
        // 0xFFFFFFFF is -1 when taken as a signed index, so both ends of the range are covered.
        LoadedClass outside{slot, 0, nullptr};
        JavaVm::setClassDigestFlag(&outside, 1);
    }
    // Stops one short of the end because the last slot is flagged on purpose and is checked
    // separately.
    for (int i = 0; i < kMaxClasses - 1; ++i) EXPECT_EQ(classAt(i)->saved, 0u) << i;
    EXPECT_EQ(flagOf(last), 1u);
}

TEST_F(ScriptCallWrappersTest, AClassLoadedIntoAFlaggedClassesSlotStartsUnflagged) {
    LoadedClass* first = loadFixture("wrappers", "Wrapped");
    // Copied before the unload, since the handle isn't used after it.
    const std::uint32_t slot = first->slot;
    JavaVm::setClassDigestFlag(first, 1);
    unloadClassFile(first);
    LoadedClass* again = loadFixture("interp", "Deep");
    // If the new class landed in another slot, an unflagged result would prove nothing about
    // reuse, so the test ends here.
    ASSERT_EQ(again->slot, slot);
    EXPECT_EQ(flagOf(again), 0u);
}

TEST_F(ScriptCallWrappersTest, ClassExistsIsCaseSensitive) {
    EXPECT_EQ(JavaVm::classExists("Wrapped"), 0);
    loadFixture("wrappers", "Wrapped");
    // Beyond case, the list holds a shortened name and an empty one: the whole name has to match,
    // not just its beginning.
    struct Case {
        const char* name;
        std::int32_t exists;
    } cases[] = {{"Wrapped", 1}, {"wrapped", 0}, {"WRAPPED", 0}, {"Wrappe", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(JavaVm::classExists(c.name), c.exists) << c.name;
}

TEST_F(ScriptCallWrappersTest, RunStaticMethodFailsUntilTheClassIsLoadedThenRuns) {
    plat::os::testing::DebugOutputCapture capture;
    // Plants a non-zero result so that the zero value and type read below can only come from the
    // call clearing the record, even though it failed.
    currentCallRecord(context_)->result = VmSlot{kSlotPrimitive, 0, 77};
    EXPECT_EQ(JavaVm::runStaticMethod(context_, "Wrapped", "tick", 0), kCallFailed);
    EXPECT_NE(capture.Text().find("can't find class Wrapped"), std::string::npos) << capture.Text();
    EXPECT_EQ(currentCallRecord(context_)->result.value, 0u);
    EXPECT_EQ(currentCallRecord(context_)->result.type, 0);

    loadFixture("wrappers", "Wrapped");
    EXPECT_EQ(JavaVm::runStaticMethod(context_, "Wrapped", "tick", 0), kCallDone);
    EXPECT_EQ(staticInt("Wrapped", "ticks"), 1);

    currentCallRecord(context_)->result = VmSlot{kSlotPrimitive, 0, 77};
    // A missing method has its own code, distinct from the one for a missing class. The stale 77
    // is cleared here too, and ticks staying at 1 shows that no script code ran.
    EXPECT_EQ(JavaVm::runStaticMethod(context_, "Wrapped", "noSuchMethod", 0), kCallNoMethod);
    EXPECT_EQ(currentCallRecord(context_)->result.value, 0u);
    EXPECT_EQ(staticInt("Wrapped", "ticks"), 1);
}

TEST_F(ScriptCallWrappersTest, ASuspendedRunIsContinuedByTheNextCall) {
    loadFixture("wrappers", "Wrapped");
    // Both flags are added for this test, which needs a call that can stop midway and report
    // kCallPaused.
    context_->flags |= kFlagMayPause | kFlagHostScript;
    EXPECT_EQ(JavaVm::runStaticMethod(context_, "Wrapped", "holding", 0), kCallPaused);
    EXPECT_TRUE(g_holdPaused);
    EXPECT_EQ(staticInt("Wrapped", "ticks"), 1);
    // The method counts in ticks before it calls hold and in resumed after it, so 1 and 0 place
    // the pause exactly between the two.
    EXPECT_EQ(staticInt("Wrapped", "resumed"), 0);
    // The same arguments on the same context pick up the paused run. A fresh start would have
    // raised ticks to 2.
    EXPECT_EQ(JavaVm::runStaticMethod(context_, "Wrapped", "holding", 0), kCallDone);
    // Continued, not started again: the count before the pause ran once.
    EXPECT_EQ(staticInt("Wrapped", "ticks"), 1);
    EXPECT_EQ(staticInt("Wrapped", "resumed"), 1);
}

}  // namespace
}  // namespace vireo::lang::java
