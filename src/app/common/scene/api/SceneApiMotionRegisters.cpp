// The scene API's motion-component family: both register banks, the motion flags, the
// settable and record words, the status values and motion-record words with their stale
// defaults, and the main part's state-machine entry list (object lock, then the
// state-machine lock). An actor without a component answers as a stale handle does.
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/api/SceneApiLocal.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene::api {

using namespace detail;

namespace {
// Common entry of the register, flag and status functions. Null covers a missing scene, a stale
// handle and an actor without a component alike, so each caller needs just one test before it
// answers its default.
ActorMotionComponent* component(std::int32_t object) {
    SceneActor* a = detail::actor(object);
    return a ? a->motionComponent : nullptr;
}

// Converts at 30 frames per second and drops the fraction: 1000 ms gives 30 frames, 50 ms gives
// 1.5 and so 1, and 33 ms gives 0.
std::int32_t framesOf(float milliseconds) {
    return static_cast<std::int32_t>(milliseconds * 30.0f / 1000.0f);
}
// Lets integer times share the float conversion, so both kinds round the same way. The getter
// macro relies on this overload to accept either field type.
std::int32_t framesOf(std::int32_t milliseconds) {
    return framesOf(static_cast<float>(milliseconds));
}

// Copies the whole fixed-size name, terminator and padding included, into the slot's words.
// loadName reads the same number of bytes back, so the pair must keep using the same size.
void storeName(SceneValue16& slot, const FixedName& name) {
    std::memcpy(slot.words, name.chars, FixedName::kSize);
}
FixedName loadName(const SceneValue16& slot) {
    FixedName name{};
    std::memcpy(name.chars, slot.words, FixedName::kSize);
    return name;
}

// Bank 2's name registers do not check their index in the component: outside 0..3 reads an
// empty name and writes nothing here.
bool nameIndex2Inside(std::int32_t index, const char* call) {
    // Tested before names2 is indexed, because that array is reached directly and not through
    // wideRegister. Index 3 passes; -1 and 4 are logged and refused.
    if (index >= 0 && index < ActorMotionComponent::kWideRegisters) return true;
    debugPrintf("[Scene] %s: name register %d (0..3)\n", call, index);
    return false;
}
}  // namespace

// ---- Bank 1 ----
void SetActorMotionSlot(std::int32_t object, std::int32_t index, std::int32_t value) {
    // The register accessor returns a reference, so the assignment writes into the bank itself.
    // The same accessor serves both banks, and the bank argument alone decides which one changes.
    // A missing component makes the call do nothing.
    if (ActorMotionComponent* c = component(object)) c->intRegister(c->bank1, index) = value;
}
// Adds to the stored value in place; a negative delta lowers it. Nothing is returned, so the new
// value needs a GetActorMotionSlot call.
void AddActorMotionSlot(std::int32_t object, std::int32_t index, std::int32_t delta) {
    if (ActorMotionComponent* c = component(object)) c->intRegister(c->bank1, index) += delta;
}
std::int32_t GetActorMotionSlot(std::int32_t object, std::int32_t index) {
    ActorMotionComponent* c = component(object);
    // -1 is the answer for a missing component, but it is also a value a register can hold. The
    // caller cannot tell the two apart from the result alone.
    return c ? c->intRegister(c->bank1, index) : -1;
}
void SetActorMotionFloat(std::int32_t object, std::int32_t index, float value) {
    if (ActorMotionComponent* c = component(object)) c->floatRegister(c->bank1, index) = value;
}
float GetActorMotionFloat(std::int32_t object, std::int32_t index) {
    ActorMotionComponent* c = component(object);
    return c ? c->floatRegister(c->bank1, index) : -1.0f;
}
void SetActorMotionName(std::int32_t object, std::int32_t index, const FixedName& name) {
    if (ActorMotionComponent* c = component(object)) storeName(c->wideRegister(c->bank1, index), name);
}
void GetActorMotionName(std::int32_t object, FixedName* out, std::int32_t index) {
    *out = FixedName{};
    ActorMotionComponent* c = component(object);
    if (!c) return;
    // Works on a copy and stops at the first zero, so bytes stored behind the terminator do not
    // reach the caller. GetActorMotionName2 differs: it hands over all the stored bytes.
    const FixedName stored = loadName(c->wideRegister(c->bank1, index));
    // At most 15 characters: the 16th byte stays the terminating zero.
    for (std::size_t i = 0; i + 1 < FixedName::kSize && stored.chars[i] != 0; ++i)
        out->chars[i] = stored.chars[i];
}
void ClearActorMotionRegisters(std::int32_t object) {
    if (ActorMotionComponent* c = component(object)) c->clearBank1();
}

// ---- Bank 2 ----
void SetActorMotionSlot2(std::int32_t object, std::int32_t index, std::int32_t value) {
    if (ActorMotionComponent* c = component(object)) c->intRegister(c->bank2, index) = value;
}
std::int32_t GetActorMotionSlot2(std::int32_t object, std::int32_t index) {
    ActorMotionComponent* c = component(object);
    return c ? c->intRegister(c->bank2, index) : -1;
}
// The value arrives as the raw 32 bits of a float and is reinterpreted, not converted: 0x3F800000
// is stored as 1.0. An integer passed by its numeric value would end up as a quite different
// float.
void SetActorMotionFloat2(std::int32_t object, std::int32_t index, std::uint32_t bits) {
    ActorMotionComponent* c = component(object);
    if (!c) return;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    c->floatRegister(c->bank2, index) = value;
}
float GetActorMotionFloat2(std::int32_t object, std::int32_t index) {
    ActorMotionComponent* c = component(object);
    return c ? c->floatRegister(c->bank2, index) : -1.0f;
}
void SetActorMotionName2(std::int32_t object, std::int32_t index, const FixedName& name) {
    ActorMotionComponent* c = component(object);
    // The component is tested first, so a stale handle stays silent and the index message appears
    // only when there is a component to write to.
    if (c && nameIndex2Inside(index, "SetActorMotionName2")) storeName(c->names2[index], name);
}
void GetActorMotionName2(std::int32_t object, FixedName* out, std::int32_t index) {
    *out = FixedName{};
    ActorMotionComponent* c = component(object);
    // The name was emptied beforehand, so a missing component and a refused index both leave an
    // empty name. The output pointer must be valid even then.
    if (c && nameIndex2Inside(index, "GetActorMotionName2")) *out = loadName(c->names2[index]);
}
void ClearActorMotionRegisters2(std::int32_t object) {
    if (ActorMotionComponent* c = component(object)) c->clearBank2();
}

// ---- Flags and words ----
std::int32_t TestActorMotionFlag(std::int32_t object, std::int64_t bit) {
    ActorMotionComponent* c = component(object);
    if (!c) return 0;
    // The bit is kept in 64 bits up to this test, so a large number is refused and not cut down to
    // a valid one. Such a bit reads as 0, the same as a clear flag.
    if (bit < 0 || bit >= ActorMotionComponent::kFlagBits) {
        debugPrintf("[Scene] TestActorMotionFlag: bit %lld lies outside the motion flag words\n",
                    static_cast<long long>(bit));
        return 0;
    }
    return c->testFlag(bit) ? 1 : 0;
}
void SetActorMotionFlag(std::int32_t object, std::int64_t bit, std::int32_t value) {
    ActorMotionComponent* c = component(object);
    // The range decision is left to setFlag, whose false result triggers the message. A missing
    // component skips both, so the log speaks only of bad bit numbers. Any nonzero value sets the
    // bit.
    if (c && !c->setFlag(bit, value != 0))
        debugPrintf("[Scene] SetActorMotionFlag: bit %lld lies outside the motion flag words\n",
                    static_cast<long long>(bit));
}
void SetActorMotionWord(std::int32_t object, std::int32_t value) {
    if (ActorMotionComponent* c = component(object)) c->settableWord = value;
}
std::int32_t GetActorMotionWord(std::int32_t object) {
    ActorMotionComponent* c = component(object);
    return c ? c->settableWord : 0;
}

namespace {
// Returns 0 whether or not the word was stored, so the result of the SetActorMotionRecordWord
// functions says nothing about success. The word index is not tested here; the wrappers pass only
// 0 to 3.
std::int32_t setRecordWord(std::int32_t object, int word, std::int32_t value) {
    if (ActorMotionComponent* c = component(object)) c->recordWords[word] = value;
    return 0;
}
// A missing component reads as 0, which a stored zero also gives.
std::int32_t getRecordWord(std::int32_t object, int word) {
    ActorMotionComponent* c = component(object);
    return c ? c->recordWords[word] : 0;
}
}  // namespace
std::int32_t SetActorMotionRecordWord0(std::int32_t object, std::int32_t value) {
    return setRecordWord(object, 0, value);
}
std::int32_t SetActorMotionRecordWord1(std::int32_t object, std::int32_t value) {
    return setRecordWord(object, 1, value);
}
std::int32_t SetActorMotionRecordWord2(std::int32_t object, std::int32_t value) {
    return setRecordWord(object, 2, value);
}
std::int32_t SetActorMotionRecordWord3(std::int32_t object, std::int32_t value) {
    return setRecordWord(object, 3, value);
}
std::int32_t GetActorMotionRecordWord0(std::int32_t object) {
    return getRecordWord(object, 0);
}
std::int32_t GetActorMotionRecordWord1(std::int32_t object) {
    return getRecordWord(object, 1);
}
std::int32_t GetActorMotionRecordWord2(std::int32_t object) {
    return getRecordWord(object, 2);
}
std::int32_t GetActorMotionRecordWord3(std::int32_t object) {
    return getRecordWord(object, 3);
}
// Passes both arguments through to the component and returns its answer unchanged; without a
// component the answer is 0.
std::int32_t QueryActorMotion(std::int32_t object, std::int32_t a, std::int32_t b) {
    ActorMotionComponent* c = component(object);
    return c ? c->query(a, b) : 0;
}

// ---- Status values and the motion record ----
#define VIREO_MOTION_GETTER(Name, Type, Default, Expression) \
    Type Name(std::int32_t object) {                         \
        const ActorMotionComponent* c = component(object);   \
        return c ? static_cast<Type>(Expression) : Default;  \
    }
// Each line becomes one getter, and the expression can use c because the macro declares it. Most
// defaults are zero, but ValueB, ValueI, Info4 and Info19 answer -1, so a new line must choose its
// default with care. The Frames getters convert milliseconds first: a stored 500 answers 15.
VIREO_MOTION_GETTER(GetActorMotionCount, std::int32_t, 0, c->counter)
VIREO_MOTION_GETTER(GetActorMotionValueA, std::int32_t, 0, c->valueA)
VIREO_MOTION_GETTER(GetActorMotionValueB, std::int32_t, -1, c->valueB)
VIREO_MOTION_GETTER(GetActorMotionValueC, std::int32_t, 0, c->valueC)
VIREO_MOTION_GETTER(GetActorMotionValueD, std::int32_t, 0, c->valueD)
VIREO_MOTION_GETTER(GetActorMotionValueE, std::uint32_t, 0u, c->valueE)
VIREO_MOTION_GETTER(GetActorMotionValueG, std::int32_t, 0, c->valueG)
VIREO_MOTION_GETTER(GetActorMotionValueH, std::int32_t, 0, c->valueH)
VIREO_MOTION_GETTER(GetActorMotionValueI, std::int32_t, -1, c->valueI)
VIREO_MOTION_GETTER(GetActorMotionValueJ, std::int32_t, 0, c->valueJ)
VIREO_MOTION_GETTER(GetActorMotionValueK, std::int32_t, 0, c->valueK)
VIREO_MOTION_GETTER(GetActorMotionValueL, std::int32_t, 0, c->valueL)
VIREO_MOTION_GETTER(GetActorMotionValueM, std::int32_t, 0, c->valueM)
VIREO_MOTION_GETTER(GetActorMotionTime1Frames, std::int32_t, 0, framesOf(c->time1))
VIREO_MOTION_GETTER(GetActorMotionTime2Frames, std::int32_t, 0, framesOf(c->time2))
VIREO_MOTION_GETTER(GetActorMotionTime3Frames, std::int32_t, 0, framesOf(c->time3))
VIREO_MOTION_GETTER(GetActorMotionTime4Frames, std::int32_t, 0, framesOf(c->time4))
VIREO_MOTION_GETTER(GetActorMotionFloat2Value, float, 0.0f, c->float2)
VIREO_MOTION_GETTER(GetActorMotionFloat4Value, float, 0.0f, c->float4)
VIREO_MOTION_GETTER(GetActorMotionInfo1, std::int32_t, 0, c->record[1])
VIREO_MOTION_GETTER(GetActorMotionInfo2, std::int32_t, 0, c->record[2])
VIREO_MOTION_GETTER(GetActorMotionInfo4, std::int32_t, -1, c->record[4])
VIREO_MOTION_GETTER(GetActorMotionInfo7, std::int32_t, 0, c->record[7])
VIREO_MOTION_GETTER(GetActorMotionInfo9, std::int32_t, 0, c->record[9])
VIREO_MOTION_GETTER(GetActorMotionInfo14, std::int32_t, 0, c->record[14])
VIREO_MOTION_GETTER(GetActorMotionInfo16, std::int32_t, 0, c->record[16])
VIREO_MOTION_GETTER(GetActorMotionInfo18, std::int32_t, 0, c->record[18])
VIREO_MOTION_GETTER(GetActorMotionInfo19, std::int32_t, -1, c->record[19])
VIREO_MOTION_GETTER(GetActorMotionInfo24, std::int32_t, 0, c->record[24])
VIREO_MOTION_GETTER(GetActorMotionInfo3Frames, std::int32_t, 0, framesOf(c->record[3]))
VIREO_MOTION_GETTER(GetActorMotionInfo8Frames, std::int32_t, 0, framesOf(c->record[8]))
VIREO_MOTION_GETTER(GetActorMotionInfo15Frames, std::int32_t, 0, framesOf(c->record[15]))
VIREO_MOTION_GETTER(GetActorMotionInfo17Frames, std::int32_t, 0, framesOf(c->record[17]))
#undef VIREO_MOTION_GETTER

namespace {
// The pointer to member lets one body serve the three float getters below. The output is zeroed
// before the component is looked up, so it is defined on every path, and it must not be null.
void floatOut(std::int32_t object, float* out, float ActorMotionComponent::*member) {
    *out = 0.0f;
    if (const ActorMotionComponent* c = component(object)) *out = c->*member;
}
}  // namespace
void GetActorMotionFloat1Value(std::int32_t object, float* out) {
    floatOut(object, out, &ActorMotionComponent::float1);
}
void GetActorMotionFloat3Value(std::int32_t object, float* out) {
    floatOut(object, out, &ActorMotionComponent::float3);
}
void GetActorMotionFloat5Value(std::int32_t object, float* out) {
    floatOut(object, out, &ActorMotionComponent::float5);
}
void GetActorMotionStub(std::int32_t, float* out) {
    *out = 0.0f;
}
void* GetActorMotionRecordPointer(std::int32_t object) {
    const ActorMotionComponent* c = component(object);
    // Null can mean a missing component or a component whose stored pointer is null.
    return c ? c->recordPointer : nullptr;
}
std::int32_t GetActorMotionElapsedFrames(std::int32_t object) {
    const ActorMotionComponent* c = component(object);
    // The scene is used without a null test because a component can only have been found through
    // an existing scene. With the counter at 1000 and a stamp of 940, the answer is 60.
    return c ? static_cast<std::int32_t>(Scene::getInstance()->frameCounter() - c->stamp) : 0;
}

// ---- The state-machine entry list ----
namespace {
// Runs the operation on the actor's list under its lock and the state-machine lock; false
// when the handle gives no actor or the actor has no list.
template <class Op>
bool withEntryList(std::int32_t object, Op op) {
    // The list pointer is read only once the object lock is held, and the list lock is taken after
    // that. Any new code that needs both must keep this order, since taking them the other way
    // round could deadlock.
    SceneActor* a = detail::actor(object);
    if (!a) return false;
    Locked guard(a);
    // Leaving here is fine for the lock: the guard's destructor releases the object on this path
    // too. On the full path the list lock goes first and the object lock last.
    if (!a->fsmEntryList) return false;
    ActorStateMachineEntryList::lock();
    op(*a->fsmEntryList);
    ActorStateMachineEntryList::unlock();
    return true;
}
}  // namespace

// The value starts at -1 and keeps it when the handle gives no actor or the actor has no list. The
// output pointer is optional and receives the same value as the return.
std::int32_t GetActorFsmValue(std::int32_t* out, std::int32_t object, const ActorFsmQuery& query) {
    std::int32_t value = -1;
    withEntryList(object, [&](ActorStateMachineEntryList& l) { value = l.lookup(query); });
    if (out) *out = value;
    return value;
}
void RemoveActorFsmEntry(std::int32_t object, ActorFsmEntry* entry) {
    withEntryList(object, [&](ActorStateMachineEntryList& l) { l.unlink(entry); });
}
// True means the entry is on the list afterwards, including when it was there before. False means
// a null entry, no actor or no list. The list links the caller's own object, so the entry must
// stay alive until it is removed.
bool AddActorFsmEntry(std::int32_t object, ActorFsmEntry* entry) {
    if (!entry) return false;
    return withEntryList(object, [&](ActorStateMachineEntryList& l) {
        // Linking an entry twice would loop the list.
        if (!l.find(entry)) l.link(entry);
    });
}
void RemoveActorFsmEntriesOfKind(std::int32_t object, std::int32_t kind) {
    // Starts as true so that an actor without a list is not reported as a wrong kind; only
    // unlinkKind can turn it false.
    bool inside = true;
    withEntryList(object, [&](ActorStateMachineEntryList& l) { inside = l.unlinkKind(kind); });
    if (!inside) debugPrintf("[Scene] RemoveActorFsmEntriesOfKind: kind %d (1..32)\n", kind);
}
// Both locks are released before the pointer reaches the caller. SetActorFsmEntryTime therefore
// does its own find and writes inside the same locked operation.
ActorFsmEntry* FindActorFsmEntry(std::int32_t object, const ActorFsmEntry* entry) {
    ActorFsmEntry* found = nullptr;
    withEntryList(object, [&](ActorStateMachineEntryList& l) { found = l.find(entry); });
    return found;
}
void SetActorFsmEntryTime(std::int32_t object, ActorFsmEntry* entry, float seconds) {
    withEntryList(object, [&](ActorStateMachineEntryList& l) {
        // Stores time in units of 1/300000 second, dropping any fraction: 0.5 seconds becomes
        // 150000. The result must fit 32 bits, which limits seconds to about 7158. An entry that
        // is not on this actor's list is left untouched.
        if (ActorFsmEntry* e = l.find(entry)) e->time = static_cast<std::int32_t>(seconds * 300000.0f);
    });
}
void RemoveFsmEntriesOfWorldActors(std::int32_t) {
    // The application world's object list is the engine's; it is not reachable from here yet.
    static bool logged = false;
    if (!logged) {
        logged = true;
        debugPrintf("[Scene] the application world's actor list is not built yet\n");
    }
}

}  // namespace vireo::scene::api
