/*
 * Lends interpreter contexts from fixed pools and turns script ids into method calls on them. A
 * static call takes a context, finds the id in the installed sheet or else in the dynamic table,
 * builds the arguments, runs callByName and gives the context back. initScriptMachine sets up the
 * class table, the pools and both locks once, and the functions that lend contexts call it
 * themselves. g_poolLock guards the pool bitmaps and g_dbLock the dynamic buckets. The last part
 * derives a save version from the classes flagged as saved.
 */
#include "JavaInterface.h"

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/main/ScriptStaticCall.h>
#include <plat/os/Process.h>
#include <util/lib_gf/Md5.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vm/ClassTable.h"
#include "vm/JavaVm.h"

namespace vireo::lang::java {

namespace {

constexpr const char* kSourceFile = "src/app/common/lang/java/JavaInterface";

struct PoolSpec {
    const char* label;
    int count;
    std::uint32_t heapBytes;
};
// Indexed by the kPool constants, so rows and constants must keep the same order. The order also
// fixes the context numbers: high 0 to 3, scene 4 to 11, norm 12 to 19, cinema 20 to 27, control
// 28.
constexpr PoolSpec kPools[kPoolCount] = {
    {"high", 4, 6144}, {"scene", 8, 1424}, {"norm", 8, 16384}, {"cinema", 8, 18432}, {"control", 1, 16384},
};

// Bit i of bitmap is set while contexts[i] is lent, so a pool can hold at most 32 contexts; used
// equals the number of set bits.
struct Pool {
    VmContext* contexts = nullptr;
    int count = 0;
    std::uint32_t bitmap = 0;
    std::uint32_t used = 0;
};

struct DynamicEntry {
    std::string text;  // class name, NUL, method name, NUL
    FixedName key;
    std::uint32_t methodOffset;
    std::uint32_t argument[2];
};

Pool g_pools[kPoolCount];
ThreadUtil::MutexEx g_poolLock;
ThreadUtil::MutexEx g_dbLock;
std::once_flag g_initOnce;
std::vector<DynamicEntry> g_buckets[128];
std::atomic<ScriptSheetLookup> g_sheetLookup{nullptr};
::Varn::Kiva::Engine::SaidOnce g_sheetAbsentReported;

// Takes the place of a null first name and of a null script id alike.
const FixedName kDefaultFirstName{};

// Keeps the low 7 bits, giving 0 to 127 to match the 128 buckets: a hash of 0x1A5 goes to bucket
// 0x25. The mask and the array size must change together.
std::uint32_t bucketOf(const FixedName& key) {
    return FixedName::hash(key) & 0x7F;
}

// Lends the lowest free context, or null when all are out: with bitmap 1011 it returns contexts[2]
// and leaves 1111. The context still holds its last user's state, so callers reset it. The lock
// exists only after initScriptMachine.
VmContext* tryPool(int index) {
    Pool& p = g_pools[index];
    ThreadUtil::MutexEx::lock(&g_poolLock);
    VmContext* found = nullptr;
    for (int i = 0; i < p.count; ++i) {
        if (p.bitmap & (1u << i)) continue;
        p.bitmap |= 1u << i;
        ++p.used;
        found = &p.contexts[i];
        break;
    }
    ThreadUtil::MutexEx::unlock(&g_poolLock);
    return found;
}

// Builds the call record's arguments from the script id and runs the call.
std::int32_t callById(VmContext* context, const FixedName* firstNameOrNull, const FixedName* scriptIdOrNull,
                      const char* text, const std::int32_t* value, std::int32_t returnType) {
    const FixedName& firstName = firstNameOrNull ? *firstNameOrNull : kDefaultFirstName;
    const FixedName& scriptId = scriptIdOrNull ? *scriptIdOrNull : kDefaultFirstName;
    VmHostArg args[kMaxHostArgs] = {};
    int count = 0;
    char className[64];
    char methodName[64];
    auto add = [&](std::int32_t type, std::uint32_t v, const char* s) {
        // count goes on past the end of the array while nothing is written there, so the check
        // before the call sees the true number.
        if (count < kMaxHostArgs) args[count] = VmHostArg{type, v, s};
        ++count;
    };
    // The sheet is asked first, so its record hides a dynamic entry with the same id.
    if (const ScriptRecord* rec = JavaInterface::findScriptRecord(scriptId)) {
        // Checked before the loops index the record. At these limits a call has at most 9
        // arguments: the first name, 4 integers, 3 strings, and one text or value.
        if (rec->intCount > 4 || rec->stringCount > 3)
            plat::os::fatal("[JavaVm] script id %s: %u integers and %u strings", scriptId.c_str(),
                            rec->intCount, rec->stringCount);
        std::snprintf(className, sizeof className, "%s", rec->className ? rec->className : "");
        std::snprintf(methodName, sizeof methodName, "%s", rec->methodName ? rec->methodName : "");
        // The order is part of the contract with the script method: first name, sheet integers,
        // sheet strings, then the caller's text or value. A record with 2 integers and 1 string,
        // called with a text, gives 5 arguments.
        add(kHostString, 0, firstName.c_str());
        for (std::uint32_t i = 0; i < rec->intCount; ++i)
            add(kHostInt, static_cast<std::uint32_t>(rec->ints[i]), nullptr);
        for (std::uint32_t i = 0; i < rec->stringCount; ++i) add(kHostString, 0, rec->strings[i]);
        if (text) add(kHostString, 0, text);
        if (value) add(kHostInt, static_cast<std::uint32_t>(*value), nullptr);
    } else {
        // A dynamic entry passes exactly one argument, with argument[0] as its type and
        // argument[1] as its value; the first name, text and value of the caller are not used
        // here.
        bool found = false;
        ThreadUtil::MutexEx::lock(&g_dbLock);
        for (const DynamicEntry& e : g_buckets[bucketOf(scriptId)]) {
            if (e.key != scriptId) continue;
            // Both names are copied while the lock is held, because the entry may be moved or
            // erased by another thread once it is released.
            std::snprintf(className, sizeof className, "%s", e.text.c_str());
            std::snprintf(methodName, sizeof methodName, "%s", e.text.c_str() + e.methodOffset);
            add(static_cast<std::int32_t>(e.argument[0]), e.argument[1], nullptr);
            found = true;
            break;
        }
        ThreadUtil::MutexEx::unlock(&g_dbLock);
        if (!found) {
            // An empty id is passed over quietly and an unknown one is reported; both return 0.
            if (!scriptId.isEmpty())
                reportDebugError(nullptr, kSourceFile, 484, 21, "指定したスクリプトID<%s> が見つかりません。",
                                 scriptId.c_str());
            return 0;
        }
    }
    if (count > kMaxCallArgs) return 0;  // callByName would refuse: nothing is called
    VmSlot result{};
    context->hostFlags |= kHostFlagInCall;
    const int r = callByName(context, className, methodName, args, count, &result, returnType);
    context->hostFlags &= ~kHostFlagInCall;
    // A call that failed or paused also gives 0, so the caller can't tell it from a script that
    // returned 0.
    return r == kCallDone ? static_cast<std::int32_t>(result.value) : 0;
}

}  // namespace

void initScriptMachine() {
    // Threads that arrive during the first run wait until it is complete. Nothing called in this
    // body may call initScriptMachine again, as call_once would then wait on itself.
    std::call_once(g_initOnce, [] {
        initClassTable();
        for (int index : {kPoolNorm, kPoolHigh, kPoolScene, kPoolCinema, kPoolControl}) {
            Pool& p = g_pools[index];
            p.count = kPools[index].count;
            p.contexts = new VmContext[p.count];
            for (int i = 0; i < p.count; ++i) {
                resetContext(&p.contexts[i]);
                initContextHeap(&p.contexts[i], kPools[index].heapBytes);
            }
            // Used for the log line only; the heapBytes of the contexts are not counted in it.
            const int bytes = static_cast<int>(sizeof(VmContext) * p.count + 8);
            if (index == kPoolCinema) {
                debugPrintf("java context size cinema<%d>\n", bytes);
            } else {
                debugPrintf("java context size %s <%d>\n", kPools[index].label, bytes);
            }
        }
        ThreadUtil::MutexEx::prepare(&g_poolLock);
        ThreadUtil::MutexEx::create(&g_poolLock);
        ThreadUtil::MutexEx::prepare(&g_dbLock);
        ThreadUtil::MutexEx::create(&g_dbLock);
    });
}

void setScriptSheetLookup(ScriptSheetLookup lookup) {
    g_sheetLookup = lookup;
}

const ScriptRecord* JavaInterface::findScriptRecord(const FixedName& scriptId) {
    // Loaded once into a local, so a change by another thread can't turn it null between the test
    // and the call.
    ScriptSheetLookup lookup = g_sheetLookup.load();
    if (!lookup) {
        if (g_sheetAbsentReported.First()) debugPrintf("[JavaVm] no script id sheet is installed\n");
        return nullptr;
    }
    return lookup(scriptId);
}

// Only kPoolAny off the main thread waits: a ninth such caller sleeps until one of the 8 norm
// contexts is released. In the other cases an empty pool is fatal, so a fifth kPoolAny context
// held at once on the main thread, which draws on the 4 high ones, ends the program.
VmContext* JavaVm::acquireContext(int pool) {
    initScriptMachine();
    VmContext* c = nullptr;
    if (pool == kPoolAny && !ThreadUtil::isMainThread()) {
        while (!(c = tryPool(kPoolNorm))) ThreadUtil::sleep100();
    } else {
        const int index = pool == kPoolAny ? kPoolHigh : pool;
        if (index < 0 || index >= kPoolCount) plat::os::fatal("[JavaVm] no context pool %d", pool);
        c = tryPool(index);
        if (!c) plat::os::fatal("[JavaVm] context pool %s is empty", kPools[index].label);
    }
    // A release resets only a paused context, so the clean start is ensured here.
    resetContext(c);
    return c;
}

// Never waits and never ends the program: a bad pool number and an empty pool both give null.
VmContext* JavaVm::tryAcquireContext(int pool) {
    initScriptMachine();
    const int index = pool == kPoolAny ? (ThreadUtil::isMainThread() ? kPoolHigh : kPoolNorm) : pool;
    if (index < 0 || index >= kPoolCount) return nullptr;
    VmContext* c = tryPool(index);
    if (c) resetContext(c);
    return c;
}

void JavaVm::releaseContext(VmContext* context) {
    initScriptMachine();
    // Done before the pool lock is taken, since dropCall may release a child context and come back
    // here for the same lock. A context from outside the pools is left alone.
    if (contextNumber(context) >= 0) dropCall(context);
    ThreadUtil::MutexEx::lock(&g_poolLock);
    for (Pool& p : g_pools) {
        if (context < p.contexts || context >= p.contexts + p.count) continue;
        const int i = static_cast<int>(context - p.contexts);
        // The test makes a second release harmless to the count: used drops only when the bit was
        // still set.
        if (p.bitmap & (1u << i)) {
            p.bitmap &= ~(1u << i);
            --p.used;
        }
        break;
    }
    ThreadUtil::MutexEx::unlock(&g_poolLock);
}

void JavaVm::dropCall(VmContext* context) {
    // Paused: back at host level with a pause in force. A running call is on its host's stack.
    if (context == nullptr || context->depth != 0 || context->suspendCode == 0) return;
    // Detached first, so this context no longer points at a child that another caller may already
    // have been lent. The child's own paused call and children are dropped in the same way.
    if (VmContext* child = context->childContext) {
        context->childContext = nullptr;
        releaseContext(child);
    }
    // Must come before the reset, while the flag still tells that this call holds the monitor;
    // otherwise the monitor would stay locked with nobody left to release it.
    if (context->flags & kFlagHoldsMonitor) {
        context->flags &= ~kFlagHoldsMonitor;
        unlockMonitor();
    }
    resetContext(context);
}

// Adds the sizes of the pools before the context's own: the third norm context is 4 + 8 + 2 = 14.
// A pointer outside the pools, null included, gives -1.
int JavaVm::contextNumber(const VmContext* context) {
    initScriptMachine();
    int base = 0;
    for (const Pool& p : g_pools) {
        if (context >= p.contexts && context < p.contexts + p.count) return base + static_cast<int>(context - p.contexts);
        base += p.count;
    }
    return -1;
}

// Reads the constant table, 4 + 8 + 8 + 8 + 1 = 29, so it needs no started machine.
int JavaVm::contextCount() {
    int count = 0;
    for (const PoolSpec& p : kPools) count += p.count;
    return count;
}

// The inverse of contextNumber: 14 loses 4, then 8, and the remaining 2 is below 8, giving "norm"
// with index 2. For a number out of range it returns null and leaves indexInPool as it was.
const char* JavaVm::contextPoolLabel(int number, int* indexInPool) {
    if (number < 0) return nullptr;
    for (const PoolSpec& p : kPools) {
        if (number < p.count) {
            if (indexInPool) *indexInPool = number;
            return p.label;
        }
        number -= p.count;
    }
    return nullptr;
}

std::int32_t JavaVm::callMethod(VmContext* context, const FixedName* firstName, const FixedName* scriptId,
                                const char* text) {
    return callById(context, firstName, scriptId, text, nullptr, kHostInt);
}

std::int32_t JavaVm::callMethodWithValue(VmContext* context, const FixedName* firstName,
                                         const FixedName* scriptId, std::int32_t value) {
    return callById(context, firstName, scriptId, nullptr, &value, kHostInt);
}

std::int32_t JavaVm::callMethodDefault(VmContext* context, const FixedName* scriptId, const char* text) {
    return callMethod(context, &kDefaultFirstName, scriptId, text);
}

// The script's answer is the address of a text in the machine, so it must be turned into a name
// before the context is released or reset.
FixedName JavaVm::callMethodForName(VmContext* context, const FixedName* firstName, const FixedName* scriptId,
                                    const char* text) {
    const auto address =
        static_cast<VmAddr>(callById(context, firstName, scriptId, text, nullptr, kHostString));
    return FixedName::fromText(vmText(address));
}

// Borrows a context for just this call. A script that pauses is not resumed: the release drops it
// and the result is 0. Each nested call holds a further context until it returns, and off the main
// thread the call may wait for one.
std::int32_t JavaVm::callStatic(const FixedName* firstName, const FixedName* scriptId, const char* text) {
    VmContext* c = acquireContext(kPoolAny);
    const std::int32_t r = callMethod(c, firstName, scriptId, text);
    releaseContext(c);
    return r;
}

namespace {
// The main module's script services (task waits, timer events) call scripts through this;
// it is in place as soon as the machine is part of the program, as the machine starts
// itself on the first call.
[[maybe_unused]] const bool g_staticCallInstalled = (main::setScriptStaticCall(&JavaVm::callStatic), true);
}  // namespace

std::int32_t JavaVm::callStaticWithValue(const FixedName* firstName, const FixedName* scriptId,
                                         std::int32_t value) {
    VmContext* c = acquireContext(kPoolAny);
    const std::int32_t r = callMethodWithValue(c, firstName, scriptId, value);
    releaseContext(c);
    return r;
}

FixedName JavaVm::callStaticForName(const FixedName* firstName, const FixedName* scriptId, const char* text) {
    VmContext* c = acquireContext(kPoolAny);
    // The name is made before the release, after which the context may be lent again and its text
    // overwritten.
    const FixedName r = callMethodForName(c, firstName, scriptId, text);
    releaseContext(c);
    return r;
}

std::int32_t JavaVm::callDefault(const FixedName* scriptId, const char* text) {
    return callStatic(&kDefaultFirstName, scriptId, text);
}

std::int32_t JavaVm::callDefaultWithValue(const FixedName* scriptId, std::int32_t value) {
    return callStaticWithValue(&kDefaultFirstName, scriptId, value);
}

// Calls by class and method name without a script id, and returns callByName's own code, so
// failure can be told from a result of 0. The context is already released on return, so a text
// result must be fetched with callClassMethodForText instead.
int JavaVm::callClassMethod(const char* className, const char* methodName, const VmHostArg* args, int count,
                            VmSlot* result, std::int32_t returnType) {
    VmContext* c = acquireContext(kPoolAny);
    const int r = callByName(c, className, methodName, args, count, result, returnType);
    releaseContext(c);
    return r;
}

bool JavaVm::callClassMethodForText(const char* className, const char* methodName, const VmHostArg* args,
                                   int count, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return false;
    // Emptied before the call, so a failed call or a null answer leaves an empty string. A longer
    // text is cut to size - 1 characters.
    out[0] = 0;
    VmContext* c = acquireContext(kPoolAny);
    VmSlot result{};
    const int r = callByName(c, className, methodName, args, count, &result, kHostString);
    // The text lives in the context's heap: copy it before the context is reused.
    const bool answered = r == kCallDone && result.value != 0;
    if (answered) std::snprintf(out, size, "%s", vmText(static_cast<VmAddr>(result.value)));
    releaseContext(c);
    return answered;
}

// Decides whether a class counts in javaSaveVersion. Only the low byte is kept, so 1 includes the
// class and 0x100 leaves it out. An index out of range or without a class changes nothing.
void JavaVm::setClassDigestFlag(const LoadedClass* handle, std::int32_t value) {
    lockClassTable();
    // The class index is signed: a negative one must not reach the table.
    const std::int32_t index = static_cast<std::int32_t>(handle->slot);
    if (index >= 0 && index < kMaxClasses)
        if (ClassRecord* c = classAt(index)) c->saved = static_cast<std::uint8_t>(value & 0xFF);
    unlockClassTable();
}

int JavaVm::runStaticMethod(VmContext* context, const char* className, const char* methodName,
                            std::int32_t switchValue) {
    return runByClassName(context, className, methodName, switchValue != 0);
}

std::int32_t JavaVm::classExists(const char* className) {
    return isClassLoaded(className) ? 1 : 0;
}

// The first registration of a key wins: a duplicate is reported and leaves the stored entry as it
// is, yet outKey is still filled in.
void registerScriptId(const FixedName& key, const char* className, const char* methodName,
                      const std::uint32_t argument[2], FixedName* outKey) {
    initScriptMachine();
    ThreadUtil::MutexEx::lock(&g_dbLock);
    std::vector<DynamicEntry>& bucket = g_buckets[bucketOf(key)];
    bool present = false;
    for (const DynamicEntry& e : bucket) present = present || e.key == key;
    if (!present) {
        DynamicEntry e;
        e.text = std::string(className) + '\0' + methodName;
        e.key = key;
        // Class "Foo" with method "run" is stored as Foo, NUL, run, so the method begins at offset
        // 4; callById relies on this to read both names from one string.
        e.methodOffset = static_cast<std::uint32_t>(std::strlen(className) + 1);
        e.argument[0] = argument[0];
        e.argument[1] = argument[1];
        bucket.push_back(std::move(e));
    }
    ThreadUtil::MutexEx::unlock(&g_dbLock);
    // Reported after the unlock, so the table isn't held while the message is written.
    if (present)
        reportDebugError(nullptr, kSourceFile, 794, 0x8015, "%s/%sのスクリプトIDはすでに登録されています",
                         className, methodName);
    if (outKey) *outKey = key;
}

// The key is derived from the content: the same class, method and arguments give the same id in
// every run, and adding them again ends as a duplicate in registerScriptId.
void addDynamicScriptDb(const char* className, const char* methodName, const std::uint32_t argument[2],
                        FixedName* outKey) {
    Gf::Md5 md5;
    md5.update(className, std::strlen(className));
    md5.update(methodName, std::strlen(methodName));
    for (int i = 0; i < 2; ++i) {
        // Written out high byte first, so the digest doesn't depend on the machine's byte order:
        // 0x01020304 is hashed as 01 02 03 04.
        const std::uint8_t word[4] = {
            static_cast<std::uint8_t>(argument[i] >> 24), static_cast<std::uint8_t>(argument[i] >> 16),
            static_cast<std::uint8_t>(argument[i] >> 8), static_cast<std::uint8_t>(argument[i])};
        md5.update(word, 4);
    }
    std::uint8_t digest[16];
    md5.final(digest);
    // Exactly filled: "sdb", 12 hex digits from 6 digest bytes, and the NUL make 16. A longer
    // prefix or more digits would be cut off.
    char text[16];
    std::snprintf(text, sizeof text, "sdb%02x%02x%02x%02x%02x%02x", digest[0], digest[1], digest[2],
                  digest[3], digest[4], digest[5]);
    const FixedName key = FixedName::fromText(text);
    debugPrintf("add dynamic script db <%s> classname = %s methodname = %s\n", text, className, methodName);
    registerScriptId(key, className, methodName, argument, outKey);
}

void removeScriptId(const FixedName& key) {
    initScriptMachine();
    ThreadUtil::MutexEx::lock(&g_dbLock);
    std::vector<DynamicEntry>& bucket = g_buckets[bucketOf(key)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->key == key) {
            bucket.erase(it);
            // Registration keeps a key unique, so one match is enough; the loop must stop here
            // because erase invalidates the iterator. An unknown key is ignored.
            break;
        }
    }
    ThreadUtil::MutexEx::unlock(&g_dbLock);
}

void clearScriptDb() {
    initScriptMachine();
    ThreadUtil::MutexEx::lock(&g_dbLock);
    for (auto& bucket : g_buckets) bucket.clear();
    ThreadUtil::MutexEx::unlock(&g_dbLock);
}

// Hashes the names of the saved classes and of their fields. Classes are taken in name order, so
// the order of loading doesn't matter, but adding, renaming or reordering a field changes the
// version. Field types don't enter into it.
std::uint32_t javaSaveVersion() {
    initClassTable();
    Gf::Md5 md5;
    // Held over the whole walk, as the records and the name pointers belong to the class table.
    lockClassTable();
    int slots[kMaxClasses];
    const int n = classSlotsInNameOrder(slots, kMaxClasses);
    for (int i = 0; i < n; ++i) {
        const ClassRecord* c = classAt(slots[i]);
        if (!c || !c->saved) continue;
        const char* name = classNameOf(c);
        debugPrintf("DIGEST class name <%s>\n", name);
        md5.update(name, std::strlen(name));
        const FieldRecord* fields = fieldsOf(c);
        for (std::uint32_t f = 0; f < c->fieldCount; ++f) {
            const char* field = utf8At(c, fields[f].nameIndex);
            debugPrintf("DIGEST field <%s>\n", field);
            md5.update(field, std::strlen(field));
        }
    }
    unlockClassTable();
    std::uint8_t digest[16];
    md5.final(digest);
    // The first four digest bytes, lowest first, with the top bit cleared so that the value also
    // fits a signed 32-bit integer: 78 56 34 92 gives 0x92345678, then 0x12345678.
    const std::uint32_t word = std::uint32_t{digest[0]} | std::uint32_t{digest[1]} << 8 |
                               std::uint32_t{digest[2]} << 16 | std::uint32_t{digest[3]} << 24;
    return word & 0x7FFFFFFFu;
}

namespace {
// Stores no data of its own; it only contributes the class version under the name "java". The
// version is worked out anew at each request, so it follows classes and flags as they change.
class Serializer final : public Gf::SaveDataSerializer {
public:
    std::int32_t isWorldState() override { return 0; }
    void serialize() override {}
    void deserialize() override {}
    std::uint32_t getVersion() override { return javaSaveVersion(); }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return 0; }
    void getName(FixedName* out) override { *out = FixedName::fromText("java"); }
};
}  // namespace

Gf::SaveDataSerializer* javaSaveSerializer() {
    // Built on the first call and kept until the program ends; callers must not delete it.
    static Serializer serializer;
    return &serializer;
}

namespace testing {
// pool must be a real pool index here, not kPoolAny.
std::uint32_t poolInUse(int pool) {
    return g_pools[pool].used;
}
int poolCapacity(int pool) {
    return kPools[pool].count;
}
int dynamicScriptCount() {
    ThreadUtil::MutexEx::lock(&g_dbLock);
    int n = 0;
    for (const auto& bucket : g_buckets) n += static_cast<int>(bucket.size());
    ThreadUtil::MutexEx::unlock(&g_dbLock);
    return n;
}
}  // namespace testing

}  // namespace vireo::lang::java
