// The front: context pools, calls by script id through the sheet and the dynamic script
// database, and the "java" save version.
#include <app/common/main/ScriptStaticCall.h>
#include <gtest/gtest.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/AppThread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "JavaTestSupport.h"

namespace vireo::lang::java {
namespace {

FixedName name(const char* text) {
    return FixedName::fromText(text);
}
// A name that lives until the end of the full expression.
const FixedName* ptr(const FixedName& n) {
    return &n;
}

// A small script id sheet.
const ScriptRecord kAllNine{"Sheet", "all", 4, {1, 2, 3, 4}, 3, {"s", "t", "u"}};
// Zero counts mean these records add no integers or strings of their own, so the called method
// gets just what the caller passes in.
const ScriptRecord kName{"Sheet", "name", 0, {}, 0, {}};
const ScriptRecord kWithText{"Sheet", "withText", 0, {}, 0, {}};
const ScriptRecord kWithValue{"Sheet", "withValue", 0, {}, 0, {}};
// Returns pointers to namespace constants, so a record stays valid for as long as the machine may
// use it. The id and the method name can differ: "text" leads to withText and "value" to
// withValue. A null return marks the id as not in the sheet.
const ScriptRecord* lookup(const FixedName& id) {
    if (id == name("all")) return &kAllNine;
    if (id == name("name")) return &kName;
    if (id == name("text")) return &kWithText;
    if (id == name("value")) return &kWithValue;
    return nullptr;
}

class JavaInterfaceTest : public test::MachineTest {
protected:
    // Runs before each test because the base TearDown unloads every class and clears the sheet
    // lookup, so neither survives from one test to the next.
    void SetUp() override {
        test::loadFixture("interp", "Deep");
        test::loadFixture("interp", "Sheet");
        setScriptSheetLookup(lookup);
    }
};

// Drains the pool to its capacity, which the check for 8 pins down, then asks for one more. The
// death check runs that extra call in a child process, so this process still owns its contexts and
// must release them before TearDown counts the pools.
TEST_F(JavaInterfaceTest, AnEmptyPoolStopsTheProgram) {
    std::vector<VmContext*> held;
    for (int i = 0; i < testing::poolCapacity(kPoolNorm); ++i)
        held.push_back(JavaVm::acquireContext(kPoolNorm));
    EXPECT_EQ(testing::poolInUse(kPoolNorm), 8u);
    EXPECT_DEATH(JavaVm::acquireContext(kPoolNorm), "context pool norm is empty");
    for (VmContext* c : held) JavaVm::releaseContext(c);
}

TEST_F(JavaInterfaceTest, AnyPoolOnTheMainThreadTakesTheHighPool) {
    VmContext* held[4];
    // On the main thread kPoolAny draws from the high pool and leaves the norm pool untouched.
    // Four calls use it up, and the fifth stops the program instead of waiting.
    for (auto& c : held) c = JavaVm::acquireContext(kPoolAny);
    EXPECT_EQ(testing::poolInUse(kPoolHigh), 4u);
    EXPECT_EQ(testing::poolInUse(kPoolNorm), 0u);
    EXPECT_DEATH(JavaVm::acquireContext(kPoolAny), "context pool high is empty");
    int dummy = 0;
    // The address belongs to a local int, not to a pool entry. The count staying at 4 shows that
    // the call put nothing back.
    JavaVm::releaseContext(reinterpret_cast<VmContext*>(&dummy));  // no context: ignored
    EXPECT_EQ(testing::poolInUse(kPoolHigh), 4u);
    for (auto* c : held) JavaVm::releaseContext(c);
    EXPECT_EQ(testing::poolInUse(kPoolHigh), 0u);
}

// Atomic because the worker thread stores it while the test thread polls it.
std::atomic<VmContext*> g_workerContext{nullptr};
// Blocks inside acquireContext until a norm context is free, so a non-null g_workerContext means
// that the wait is over. The worker doesn't release the context; the test does.
void worker(std::uint32_t, std::uint32_t) {
    g_workerContext = JavaVm::acquireContext(kPoolAny);
}

TEST_F(JavaInterfaceTest, AnyPoolOffTheMainThreadWaitsForANormContext) {
    // The global outlives a single run of the test, so it is cleared before the worker can start.
    g_workerContext = nullptr;
    VmContext* held[8];
    for (auto& c : held) c = JavaVm::acquireContext(kPoolNorm);
    auto* thread = new AppThread();
    thread->start(worker, 65536, 0, nullptr, "java pool waiter", false, 0);
    // Holds whether or not the worker has started yet, since there is no free context it could
    // have been given.
    EXPECT_EQ(g_workerContext.load(), nullptr);  // every norm context is held
    // Exactly one context becomes free, so the worker must end up with this very pointer.
    // Releasing one from the middle of the array makes the identity check below meaningful.
    JavaVm::releaseContext(held[5]);
    // Bounds the polling, so a worker that is never woken shows up as a failed comparison after 20
    // seconds, not as an endless loop here.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_workerContext.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(g_workerContext.load(), held[5]);
    thread->requestExit(true);
    thread->release();
    delete thread;
    for (VmContext* c : held) JavaVm::releaseContext(c);  // the worker's is held[5]
}

TEST_F(JavaInterfaceTest, DynamicScriptIdsComeFromTheDigestAndRegisterOnce) {
    // An argument is a pair of words, the type and then the value, and both go into the digest.
    // The resulting id is "sdb" followed by the first 12 hex digits.
    const std::uint32_t argument[2] = {kHostInt, 5};
    FixedName key;
    addDynamicScriptDb("Deep", "down", argument, &key);
    // md5("Deep" "down" 00000000 00000005) begins 0a2be59d52ac.
    EXPECT_STREQ(key.c_str(), "sdb0a2be59d52ac");
    // The same class, method and argument give the same digest, so the second add finds the
    // existing entry: the key is equal and the count stays at 1.
    FixedName again;
    addDynamicScriptDb("Deep", "down", argument, &again);
    EXPECT_EQ(again, key);
    EXPECT_EQ(testing::dynamicScriptCount(), 1);
    // The id alone is enough to run the script: the stored argument 5 is passed to Deep.down,
    // which gives 5 back.
    EXPECT_EQ(JavaVm::callDefault(&key, nullptr), 5);
    removeScriptId(key);
    EXPECT_EQ(testing::dynamicScriptCount(), 0);
}

TEST_F(JavaInterfaceTest, AnUnknownScriptIdCallsNothingAndReturnsZero) {
    const std::uint32_t argument[2] = {kHostInt, 9};
    FixedName key;
    // Here the caller chooses the id, unlike the digest ids above. The call returning 9 first
    // leaves a non-zero result behind, so the zeros that follow can't be mistaken for it.
    registerScriptId(name("nine"), "Deep", "down", argument, &key);
    EXPECT_EQ(JavaVm::callDefault(&key, nullptr), 9);
    // Not the previous call's result.
    EXPECT_EQ(JavaVm::callDefault(ptr(name("nowhere")), nullptr), 0);
    EXPECT_EQ(JavaVm::callDefault(nullptr, nullptr), 0);
    // The key itself is still intact; only its entry is gone, so the same call that gave 9 now
    // gives 0.
    clearScriptDb();
    EXPECT_EQ(JavaVm::callDefault(&key, nullptr), 0);
}

TEST_F(JavaInterfaceTest, SheetCallsPassFirstNameIntegersStringsThenTextOrValue) {
    // 1 + 4 + 3 arguments: called. With the text, 9 arguments: nothing is called.
    EXPECT_EQ(JavaVm::callDefault(ptr(name("all")), nullptr), 1 + 2 + 3 + 4);
    // The sheet record already fills 8 arguments, and the text would be the ninth. The call is
    // dropped as a whole rather than cut short, hence 0 and not 10.
    EXPECT_EQ(JavaVm::callDefault(ptr(name("all")), "text"), 0);
    EXPECT_EQ(JavaVm::callDefault(ptr(name("text")), "some text"), 77);
    // The value reaches the method as its last argument and comes back tripled: 14 gives 42, and
    // -3 gives -9 further down.
    EXPECT_EQ(JavaVm::callDefaultWithValue(ptr(name("value")), 14), 42);
    EXPECT_STREQ(JavaVm::callStaticForName(ptr(name("Rowan")), ptr(name("name")), nullptr).c_str(), "Rowan");
    VmContext* c = JavaVm::acquireContext(kPoolCinema);
    EXPECT_EQ(JavaVm::callMethodWithValue(c, nullptr, ptr(name("value")), -3), -9);
    // The in-call flag must be clear again once the call has returned, before the context goes
    // back to its pool.
    EXPECT_EQ(c->hostFlags & kHostFlagInCall, 0);
    JavaVm::releaseContext(c);
}

TEST_F(JavaInterfaceTest, TheMainModulesStaticScriptCallsRunInTheMachine) {
    // The task waits and timer events of the main module call scripts through this.
    EXPECT_EQ(main::scriptStaticCall(), &JavaVm::callStatic);
    // Goes through the pointer compared above: an id in the sheet reaches withText and gives 77,
    // while an unknown id gives 0 as it does for a direct call.
    EXPECT_EQ(main::callScriptStatic(nullptr, ptr(name("text")), "some text"), 77);
    EXPECT_EQ(main::callScriptStatic(nullptr, ptr(name("nowhere")), nullptr), 0);
}

TEST_F(JavaInterfaceTest, SaveVersionFollowsSavedFieldsNotMethodCode) {
    const std::uint32_t empty = javaSaveVersion();
    // Loads one variant of the class Saved, flags it, takes the version and unloads it again.
    // Without the unload, variants of the same name would pile up and each version would depend on
    // the earlier ones.
    auto versionWith = [](const char* group) {
        LoadedClass* saved = test::loadFixture(group, "Saved");
        setClassSaved(saved, true);
        const std::uint32_t v = javaSaveVersion();
        unloadClassFile(saved);
        return v;
    };
    const std::uint32_t original = versionWith("save1");
    EXPECT_NE(original, empty);
    // The top bit stays clear, so the version is also non-negative when read as a signed 32-bit
    // number.
    EXPECT_EQ(original & 0x80000000u, 0u);
    EXPECT_EQ(versionWith("save3"), original);  // other method code
    EXPECT_NE(versionWith("save2"), original);  // one more field
    // Every variant is unloaded by now, so the version is back at its starting value. The section
    // check below relies on this when it compares getVersion with empty.
    EXPECT_EQ(javaSaveVersion(), empty);

    Gf::SaveDataSerializer* section = javaSaveSerializer();
    FixedName sectionName;
    section->getName(&sectionName);
    EXPECT_STREQ(sectionName.c_str(), "java");
    EXPECT_EQ(section->getVersion(), empty);
    EXPECT_EQ(section->getRevision(), 1u);
    EXPECT_EQ(section->getSizeEstimate(), 0);
    EXPECT_EQ(section->isWorldState(), 0);
}

}  // namespace
}  // namespace vireo::lang::java
