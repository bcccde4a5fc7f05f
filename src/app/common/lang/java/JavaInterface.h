// The script machine's front: five pools of execution contexts, script calls by script id
// (the game's script id sheet, then ids registered at run time) or by class and method
// name, and the "java" save version that fingerprints the saved classes' layout.
// Any thread may call; a held context belongs to the thread that acquired it. The static
// call forms must not run scripts that pause (their context is released at once).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

#include "vm/VmContext.h"

namespace vireo::lang::java {
struct LoadedClass;
}

namespace Gf {
class SaveDataSerializer;
}

namespace vireo::lang::java {

enum ContextPool : int {
    kPoolAny = -1,  // high on the main thread, norm elsewhere
    kPoolHigh = 0,
    kPoolScene = 1,
    kPoolNorm = 2,
    kPoolCinema = 3,
    kPoolControl = 4,
};
constexpr int kPoolCount = 5;

// Builds the pools (norm, high, scene, cinema, control) and their heaps, then the pool and
// database locks; later calls do nothing. Prints each pool's size through debugPrintf.
void initScriptMachine();

// A record of the game's script id sheet.
struct ScriptRecord {
    const char* className;
    const char* methodName;
    std::uint32_t intCount;  // at most 4
    std::int32_t ints[4];
    std::uint32_t stringCount;  // at most 3
    const char* strings[3];
};
// The data-sheet layer installs the lookup of its script id sheet (null: none).
using ScriptSheetLookup = const ScriptRecord* (*)(const FixedName& scriptId);
void setScriptSheetLookup(ScriptSheetLookup lookup);

namespace JavaInterface {
// The sheet record of a script id, or null (also while no sheet is installed).
const ScriptRecord* findScriptRecord(const FixedName& scriptId);
}  // namespace JavaInterface

namespace JavaVm {

// The context, reset, with flags bit 7 clear. Indexes 0-4 try their pool once; kPoolAny
// off the main thread waits for a norm context. An empty pool otherwise stops the program.
VmContext* acquireContext(int pool);
// The same pool, tried once: null (nothing stops) when it has no free context.
VmContext* tryAcquireContext(int pool);
// An address that is no pooled context is ignored. A paused call is dropped first (dropCall).
void releaseContext(VmContext* context);
// Ends a paused call without continuing it: nothing after its wait runs, the child script it
// waits for is dropped and its context released, a monitor it held is given back, and the
// context is idle (reset). A context that is idle or running (inside a call) is left alone.
// The thread that holds the context.
void dropCall(VmContext* context);
// The pooled context's number, unique among all pools' contexts; -1 for any other address.
int contextNumber(const VmContext* context);
// How many pooled contexts there are (their numbers run from 0), and a number's pool label
// and index in its pool ("high", 0); null for a number outside.
int contextCount();
const char* contextPoolLabel(int number, int* indexInPool);

// Calls by script id (names may be null: the empty name). The 32-bit result; 0 when the
// id is found nowhere (reported unless its text is empty) or the call has more than 8
// arguments (nothing is called).
std::int32_t callMethod(VmContext* context, const FixedName* firstName, const FixedName* scriptId,
                        const char* text);
std::int32_t callMethodWithValue(VmContext* context, const FixedName* firstName, const FixedName* scriptId,
                                 std::int32_t value);
std::int32_t callMethodDefault(VmContext* context, const FixedName* scriptId, const char* text);
// A String result copied into a name (at most 15 characters); empty when nothing ran.
FixedName callMethodForName(VmContext* context, const FixedName* firstName, const FixedName* scriptId,
                            const char* text);
std::int32_t callStatic(const FixedName* firstName, const FixedName* scriptId, const char* text);
std::int32_t callStaticWithValue(const FixedName* firstName, const FixedName* scriptId, std::int32_t value);
FixedName callStaticForName(const FixedName* firstName, const FixedName* scriptId, const char* text);
std::int32_t callDefault(const FixedName* scriptId, const char* text);
std::int32_t callDefaultWithValue(const FixedName* scriptId, std::int32_t value);
// acquireContext(kPoolAny), callByName, releaseContext; returns what callByName returned.
int callClassMethod(const char* className, const char* methodName, const VmHostArg* args, int count,
                    VmSlot* result, std::int32_t returnType);
// The same for a method answering a String: its text copied into out (at most size - 1
// characters, always terminated) before the context goes back to its pool. false, out
// empty, when the call does not complete or answers null.
bool callClassMethodForText(const char* className, const char* methodName, const VmHostArg* args, int count,
                            char* out, std::size_t size);

// Marks the handle's class as one that makes up the script save version: its flag becomes
// the low 8 bits of value. Under the class-table lock; a class index outside the table
// (a negative one included) changes nothing. The handle must come from the class loader.
void setClassDigestFlag(const LoadedClass* handle, std::int32_t value);
// runByClassName with the switch: 0 calls the method as "()V" without arguments, non-zero
// takes descriptor and arguments from the context's current call record and stores the
// result there. A null method runs the class entry. kCallDone, kCallFailed (no such class,
// "can't find class %s" printed), kCallNoMethod, or kCallPaused (the next call in the same
// context continues the run). No lock; the caller's thread and context.
int runStaticMethod(VmContext* context, const char* className, const char* methodName,
                    std::int32_t switchValue);
// 1 when a class of exactly that name (case counts) is loaded, else 0. No lock.
std::int32_t classExists(const char* className);

}  // namespace JavaVm

// Dynamic script ids. argument: {host value type, value}, passed as the single argument.
// A key already present keeps its first entry (a warning is reported); outKey receives the
// key, or the empty name when no entry exists.
void registerScriptId(const FixedName& key, const char* className, const char* methodName,
                      const std::uint32_t argument[2], FixedName* outKey);
// The key "sdb" + six digest bytes in hex, from the MD5 of class name, method name and the
// argument words big-endian; the same inputs always give the same key.
void addDynamicScriptDb(const char* className, const char* methodName, const std::uint32_t argument[2],
                        FixedName* outKey);
void removeScriptId(const FixedName& key);
void clearScriptDb();

// The "java" save version: MD5 over the saved classes (name index order) of their names and
// their fields' names, first four digest bytes little-endian, bit 31 clear.
std::uint32_t javaSaveVersion();
// The "java" save section (no world state, nothing stored, revision 1, the version above),
// for the game's save creator to register.
Gf::SaveDataSerializer* javaSaveSerializer();

namespace testing {
std::uint32_t poolInUse(int pool);  // count of held contexts
int poolCapacity(int pool);
int dynamicScriptCount();
}  // namespace testing

}  // namespace vireo::lang::java
