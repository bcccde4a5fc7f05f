/*
 * Holds the loaded classes in a fixed table of slots and finds classes, methods and fields by
 * name. A load turns bytes into an image, copies it into script memory, moves its addresses,
 * completes the record in a slot, indexes the name and then runs static initialisers. Lookups go
 * from a constant to a name, from the name to a slot, and up the superclasses for members.
 * Resolved links are cached in the constants, so loading and unloading must clear those gone
 * stale. loadClassFile and the lookups do not take the table lock themselves.
 */
#include "ClassTable.h"

#include <plat/os/Process.h>
#include <util/lib_gf/NameHash.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include "DebugHook.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "ClassFileLocal.h"
#include "JavaVm.h"
#include "PreparedCode.h"

namespace vireo::lang::java {

namespace {

constexpr const char* kSourceFile = "src/app/common/lang/java/vm/JavaVm";
constexpr std::uint32_t kStaticInitHeapBytes = 18432;  // as large as a cinema context's

// A slot is in use while its marker is non-zero; clearing the record frees it. Loaded classes do
// not move, so a slot number stays good until the unload.
ClassRecord g_slots[kMaxClasses];
// One past the highest slot in use, so walks over the loaded classes stop there.
std::atomic<int> g_slotBound{0};
LoadedClass g_handles[kMaxClasses];
bool g_handleUsed[kMaxClasses];
// Name index: per bucket a list of slots in load order.
int g_bucketHead[kClassNameBuckets];
int g_bucketTail[kClassNameBuckets];
int g_nextInBucket[kMaxClasses];
ThreadUtil::MutexEx g_tableLock;
std::once_flag g_initOnce;
// Until the table exists its bucket heads read 0, not "empty": lookups find nothing then.
std::atomic<bool> g_tableReady{false};
std::atomic<bool> g_staticInitEnabled{true};
std::atomic<VmContext*> g_staticInitContext{nullptr};

int slotOf(const ClassRecord* c) {
    return static_cast<int>(c - g_slots);
}

// The name hash must be set before. Hash 0x1A2B goes to the tail of bucket 0x2B, so a bucket keeps
// load order.
void indexInsert(int slot) {
    const int bucket = g_slots[slot].nameHash & 0xFF;
    g_nextInBucket[slot] = -1;
    if (g_bucketTail[bucket] < 0) {
        g_bucketHead[bucket] = slot;
    } else {
        g_nextInBucket[g_bucketTail[bucket]] = slot;
    }
    g_bucketTail[bucket] = slot;
}

// Finds the bucket from the record's hash, so it must run before the record is cleared.
void indexRemove(int slot) {
    const int bucket = g_slots[slot].nameHash & 0xFF;
    int prev = -1;
    for (int s = g_bucketHead[bucket]; s >= 0; prev = s, s = g_nextInBucket[s]) {
        if (s != slot) continue;
        if (prev < 0) {
            g_bucketHead[bucket] = g_nextInBucket[s];
        } else {
            g_nextInBucket[prev] = g_nextInBucket[s];
        }
        if (g_bucketTail[bucket] == s) g_bucketTail[bucket] = prev;
        return;
    }
}

ClassRecord* findInIndex(const char* name, std::uint16_t hash) {
    for (int s = g_bucketHead[hash & 0xFF]; s >= 0; s = g_nextInBucket[s])
        if (g_slots[s].nameHash == hash && std::strcmp(classNameOf(&g_slots[s]), name) == 0)
            return &g_slots[s];
    return nullptr;
}

// Enters the class under its name; a taken name is changed in place ("_oo", "__o", ...).
void registerName(int slot) {
    ClassRecord& c = g_slots[slot];
    char* name = static_cast<char*>(vmPtr(c.name));
    const std::size_t length = std::strlen(name);
    if (length > kMaxClassNameLength) plat::os::fatal("[JavaVm] class name too long: %.80s", name);
    bool reported = false;
    for (std::size_t changed = 0;; ++changed) {
        // The hash follows each change of the text. With "Foo" taken the tries are "_oo", "__o"
        // and "___"; if that is taken too, the program stops. The earlier class keeps the plain
        // name, so lookups by it still find that one.
        c.nameHash = nameHash(name);
        if (!findInIndex(name, c.nameHash)) break;
        if (!reported) {
            debugPrintf("same class loaded !!! <%s>", name);
            reported = true;
        }
        if (changed >= length) plat::os::fatal("[JavaVm] no free name left for class %s", name);
        name[changed] = '_';
    }
    indexInsert(slot);
}

// Completes a relocated image in the slot: hashes, argument slots, binding, sorted methods.
bool finishClass(int slot) {
    ClassRecord& c = g_slots[slot];
    c.initialised = 0;
    c.saved = 0;
    c.pad = 0;
    MethodRecord* methods = methodsOf(&c);
    for (std::uint32_t i = 0; i < c.methodCount; ++i) {
        MethodRecord& m = methods[i];
        const char* name = utf8At(&c, m.nameIndex);
        const char* descriptor = utf8At(&c, m.descIndex);
        const int slots = detail::descriptorArgSlots(descriptor);
        if (slots < 0) {
            std::printf("[JavaVm] class %s: malformed descriptor %s\n", classNameOf(&c), descriptor);
            return false;
        }
        m.argSlots = static_cast<std::uint16_t>(slots);
        // Values a prepared image may bring along are dropped before bindNative; kMethodIsMain is
        // or-ed in later so that other bits stay.
        m.flags = 0;
        m.native = 0;
        bindNative(&c, &m);
        // Descriptor hash in the high half, name hash in the low: 0x1234 and 0xABCD give
        // 0x1234ABCD.
        m.key = std::uint32_t{nameHash(descriptor)} << 16 | nameHash(name);
        if (std::strcmp(name, "main") == 0) m.flags |= kMethodIsMain;
    }
    // resolveField sifts by these hashes. The fields are not sorted, because their order decides
    // their slot numbers.
    FieldRecord* fields = fieldsOf(&c);
    for (std::uint32_t i = 0; i < c.fieldCount; ++i)
        fields[i].nameHash = nameHash(utf8At(&c, fields[i].nameIndex));
    // findMethod does a binary search and needs this order; methods with equal keys keep the order
    // they had.
    std::stable_sort(methods, methods + c.methodCount,
                     [](const MethodRecord& a, const MethodRecord& b) { return a.key < b.key; });
    return true;
}

std::uint32_t readBigEndian32(const void* data) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The image bytes of a class file or a prepared image, relocated to offset 0 and checked.
bool imageOf(const void* data, std::size_t size, std::vector<std::uint8_t>& image) {
    if (!data || size < 4) {
        VIREO_CLASS_READER_LOG("[JavaVm] class file refused: no data\n");
        return false;
    }
    const std::uint32_t marker = readBigEndian32(data);
    if (marker == kMarkerEnciphered) {
        VIREO_CLASS_READER_LOG("[JavaVm] enciphered class images are not supported\n");
        return false;
    }
    // A prepared image is just copied here; its addresses are checked by relocateImage, which each
    // caller runs next on the copy.
    if (marker == kMarkerInBlock) {
        image.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    } else if (!detail::buildImageFromClassFile(static_cast<const std::uint8_t*>(data), size, image)) {
        return false;
    }
    return true;
}

// Links to the slot go; every cached member resolution and instance size goes too, since
// loading or unloading a superclass moves inherited fields.
void clearLinksTo(int slot) {
    // Visits every loaded class, since any of them may refer to the slot. With slot -1, as on a
    // load, the class links stay and just the member caches and sizes go.
    for (auto& c : g_slots) {
        if (!c.marker) continue;
        c.pad = 0;
        for (std::uint32_t i = 1; i < c.constantCount; ++i) {
            ConstantEntry* e = constantAt(&c, i);
            // Slot 4 is stored as 5, because 0 means not linked.
            if (e->tag == kConstClass && slot >= 0 && e->b == static_cast<std::uint32_t>(slot) + 1) e->b = 0;
            if (e->tag >= kConstFieldref && e->tag <= kConstInterfaceMethodref) detail::clearMemberCache(*e);
        }
    }
    forgetPreparedCaches();
}

// Until registerName a load can be undone: each refusal before it leaves the slot's marker clear
// and no block allocated. The static initialisers run last, when the class can already be found by
// name.
LoadedClass* load(const void* data, std::size_t size) {
    initClassTable();
    int slot = 0;
    while (slot < kMaxClasses && g_slots[slot].marker) ++slot;
    if (slot == kMaxClasses) {
        std::printf("class file load max count over!\n");
        return nullptr;
    }
    int handle = 0;
    while (handle < kMaxClasses && g_handleUsed[handle]) ++handle;
    if (handle == kMaxClasses) plat::os::fatal("[JavaVm] no free class handle");

    std::vector<std::uint8_t> image;
    if (!imageOf(data, size, image)) return nullptr;
    auto* block = static_cast<std::uint8_t*>(vmAllocate(image.size()));
    if (!block) {
        std::printf("[JavaVm] no script memory for a class of %zu bytes\n", image.size());
        return nullptr;
    }
    std::memcpy(block, image.data(), image.size());
    // Addresses in the image count from its start: with the block at VM offset 0x1000, address 56
    // becomes 0x1038.
    if (!detail::relocateImage(block, image.size(), 0, vmOffset(block))) {
        vmFree(block);
        return nullptr;
    }
    // The slot gets its own copy of the record; methods, fields and constants stay in the block,
    // which must live as long as the class.
    std::memcpy(&g_slots[slot], block, sizeof(ClassRecord));
    if (!finishClass(slot)) {
        std::memset(&g_slots[slot], 0, sizeof(ClassRecord));
        vmFree(block);
        return nullptr;
    }
    registerName(slot);
    // Stored after the record is filled, with release order, so a thread that reads the raised
    // bound also sees the record.
    if (slot >= g_slotBound.load(std::memory_order_relaxed)) g_slotBound.store(slot + 1, std::memory_order_release);
    clearLinksTo(-1);
    g_handleUsed[handle] = true;
    g_handles[handle] =
        LoadedClass{static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(image.size()), block};
    if (debughook::attached()) debughook::onClassPrepared(&g_slots[slot]);

    if (g_staticInitEnabled.load()) {
        if (!g_staticInitContext) {
            g_staticInitContext = new VmContext();
            initContextHeap(g_staticInitContext, kStaticInitHeapBytes);
        }
        resetContext(g_staticInitContext);
        runStaticInitializers(g_staticInitContext);
    }
    return &g_handles[handle];
}

}  // namespace

VmContext* staticInitContext() {
    return g_staticInitContext;
}

// Keeps the low 16 bits: 0x9A3C51F7 becomes 0x51F7. Different names can share a hash, so a lookup
// must compare the text too.
std::uint16_t nameHash(const char* text) {
    return static_cast<std::uint16_t>(Gf::hashString(text) & 0xFFFF);
}

const char* utf8At(const ClassRecord* c, std::uint32_t index) {
    if (index == 0 || index >= c->constantCount) return "";
    const ConstantEntry* e = constantAt(c, index);
    return e->tag == kConstUtf8 ? vmText(e->b) : "";
}

void initClassTable() {
    std::call_once(g_initOnce, [] {
        if (!initVmRegion()) plat::os::fatal("[JavaVm] cannot reserve the script memory region");
        std::fill(std::begin(g_bucketHead), std::end(g_bucketHead), -1);
        std::fill(std::begin(g_bucketTail), std::end(g_bucketTail), -1);
        ThreadUtil::MutexEx::prepare(&g_tableLock);
        ThreadUtil::MutexEx::create(&g_tableLock);
        g_tableReady.store(true, std::memory_order_release);
    });
}

// The caller must hold the table lock if other threads use the table.
LoadedClass* loadClassFile(const void* data, std::size_t size) {
    return load(data, size);
}

LoadedClass* loadClassFileLocked(const void* data, std::size_t size) {
    lockClassTable();
    LoadedClass* handle = load(data, size);
    unlockClassTable();
    return handle;
}

void unloadClassFile(LoadedClass* handle) {
    if (!handle) return;
    lockClassTable();
    const int index = static_cast<int>(handle - g_handles);
    if (index < 0 || index >= kMaxClasses || !g_handleUsed[index])
        plat::os::fatal("[JavaVm] unloading a class handle that is not loaded");
    const int slot = static_cast<int>(handle->slot);
    // The hook and the cleanup steps get the record while it is still filled; indexRemove reads
    // its hash, so clearing comes after. The block is freed later still, as the record points into
    // it.
    if (debughook::attached()) debughook::onClassUnloading(&g_slots[slot]);
    forgetPreparedCode(&g_slots[slot]);
    indexRemove(slot);
    clearLinksTo(slot);
    std::memset(&g_slots[slot], 0, sizeof(ClassRecord));
    // The bound drops over the free slots at the top: with slots 3 and 4 free already, unloading
    // slot 5 takes it from 6 to 3 if slot 2 is in use. A gap below a used slot does not lower it.
    int bound = g_slotBound.load(std::memory_order_relaxed);
    while (bound > 0 && !g_slots[bound - 1].marker) --bound;
    g_slotBound.store(bound, std::memory_order_release);
    vmFree(handle->block);
    *handle = LoadedClass{};
    g_handleUsed[index] = false;
    unlockClassTable();
}

void setClassSaved(LoadedClass* handle, bool saved) {
    if (!handle) return;
    lockClassTable();
    g_slots[handle->slot].saved = saved ? 1 : 0;
    unlockClassTable();
}

ClassRecord* classAt(int slot) {
    if (slot < 0 || slot >= kMaxClasses || !g_slots[slot].marker) return nullptr;
    return &g_slots[slot];
}

int classSlotBound() {
    return g_slotBound.load(std::memory_order_acquire);
}

int slotOfClass(const ClassRecord* c) {
    return slotOf(c);
}

ClassRecord* findClass(const char* name) {
    if (!name || !g_tableReady.load(std::memory_order_acquire)) return nullptr;
    return findInIndex(name, nameHash(name));
}

int loadedClassCount() {
    int n = 0;
    for (const auto& c : g_slots) n += c.marker ? 1 : 0;
    return n;
}

// The order is by bucket, then by load order within it, not alphabetical. At most capacity slots
// are written.
int classSlotsInNameOrder(int* out, int capacity) {
    int n = 0;
    if (!g_tableReady.load(std::memory_order_acquire)) return 0;
    for (int b = 0; b < kClassNameBuckets; ++b)
        for (int s = g_bucketHead[b]; s >= 0 && n < capacity; s = g_nextInBucket[s]) out[n++] = s;
    return n;
}

MethodRecord* findMethod(const ClassRecord* c, const char* name, const char* descriptor) {
    if (!c || !c->methodCount) return nullptr;
    const std::uint32_t key = std::uint32_t{nameHash(descriptor)} << 16 | nameHash(name);
    MethodRecord* methods = methodsOf(c);
    MethodRecord* end = methods + c->methodCount;
    // Finds the first method with the key; the loop then steps through its equals, since two
    // signatures can share both hashes.
    MethodRecord* found =
        std::lower_bound(methods, end, key, [](const MethodRecord& m, std::uint32_t k) { return m.key < k; });
    for (MethodRecord* m = found; m < end && m->key == key; ++m)
        if (std::strcmp(utf8At(c, m->nameIndex), name) == 0 &&
            std::strcmp(utf8At(c, m->descIndex), descriptor) == 0)
            return m;
    return nullptr;
}

ClassRecord* resolveClass(ClassRecord* c, std::uint32_t constantIndex) {
    if (constantIndex == 0 || constantIndex >= c->constantCount ||
        constantAt(c, constantIndex)->tag != kConstClass)
        plat::os::fatal("[JavaVm] %s: constant %u is not a class", classNameOf(c), constantIndex);
    ConstantEntry* e = constantAt(c, constantIndex);
    // A link found once saves the search by name. A miss is not stored, so a class loaded later is
    // found on the next call.
    if (e->b) return &g_slots[e->b - 1];
    ClassRecord* found = findClass(vmText(e->a.word));
    if (found) e->b = static_cast<std::uint32_t>(slotOf(found)) + 1;
    return found;
}

// Searches by name on each call. Null means either no superclass or one that is not loaded, so
// walks up the chain end there too.
ClassRecord* superClassOf(ClassRecord* c) {
    return c && c->superClass ? findClass(vmText(static_cast<ConstantEntry*>(vmPtr(c->superClass))->a.word))
                              : nullptr;
}

// Counts one slot per instance field, long and double included. A class with 3 instance fields
// over a superclass with 2 and a static one gives 5.
std::uint32_t instanceFieldSlots(ClassRecord* c) {
    std::uint32_t slots = 0;
    for (int guard = 0; c; c = superClassOf(c)) {
        // A chain of different classes cannot be longer than the table, so a higher count means a
        // loop.
        if (++guard > kMaxClasses) plat::os::fatal("[JavaVm] superclass chain of %s loops", classNameOf(c));
        const FieldRecord* fields = fieldsOf(c);
        for (std::uint32_t i = 0; i < c->fieldCount; ++i) slots += (fields[i].access & kAccStatic) ? 0 : 1;
    }
    return slots;
}

namespace {
// The member reference at index: its class name, name and descriptor texts.
struct MemberRef {
    const char* className;
    const char* name;
    const char* descriptor;
};
MemberRef memberRef(const ClassRecord* c, std::uint32_t index, bool field) {
    const ConstantEntry* e = index && index < c->constantCount ? constantAt(c, index) : nullptr;
    const bool ok = e && (field ? e->tag == kConstFieldref
                                : e->tag == kConstMethodref || e->tag == kConstInterfaceMethodref);
    if (!ok) plat::os::fatal("[JavaVm] %s: constant %u is not a member reference", classNameOf(c), index);
    // The first index leads to the class constant, the second to the name-and-type constant, whose
    // two indices lead to the name and descriptor. relocateImage has already refused indices to
    // the wrong kind of constant.
    const ConstantEntry* cls = constantAt(c, e->a.index.first);
    const ConstantEntry* nat = constantAt(c, e->a.index.second);
    return {vmText(cls->a.word), utf8At(c, nat->a.index.first), utf8At(c, nat->a.index.second)};
}
}  // namespace

ResolvedField resolveField(ClassRecord* c, std::uint32_t fieldrefIndex) {
    const MemberRef ref = memberRef(c, fieldrefIndex, true);
    ClassRecord* owner = findClass(ref.className);
    if (!owner) plat::os::fatal("[JavaVm] can't find class [%s] of field %s", ref.className, ref.name);
    const std::uint16_t hash = nameHash(ref.name);
    // javac names the class of the access, so inherited fields are found up the chain.
    for (int guard = 0; owner; owner = superClassOf(owner)) {
        if (++guard > kMaxClasses) plat::os::fatal("[JavaVm] superclass chain of %s loops", ref.className);
        FieldRecord* fields = fieldsOf(owner);
        std::uint32_t before = 0;
        for (std::uint32_t i = 0; i < owner->fieldCount; ++i) {
            FieldRecord& f = fields[i];
            if (f.nameHash == hash && std::strcmp(utf8At(owner, f.nameIndex), ref.name) == 0) {
                // Superclass fields come first: with 2 inherited slots and one instance field
                // ahead of it in its own class, the field gets slot index 3.
                const std::uint32_t inherited =
                    (f.access & kAccStatic) ? 0 : instanceFieldSlots(superClassOf(owner));
                return {&f, owner, inherited + before};
            }
            before += (f.access & kAccStatic) ? 0 : 1;
        }
    }
    return {nullptr, nullptr, 0};
}

ResolvedMethod resolveMethod(ClassRecord* c, std::uint32_t methodrefIndex) {
    const MemberRef ref = memberRef(c, methodrefIndex, false);
    ClassRecord* owner = findClass(ref.className);
    if (!owner) {
        reportDebugError(nullptr, kSourceFile, 271, 23, "絶対的にJavaがまずい - can't find class [%s]!\n",
                         ref.className);
        return {nullptr, nullptr};
    }
    for (int guard = 0; owner; owner = superClassOf(owner)) {
        if (++guard > kMaxClasses) plat::os::fatal("[JavaVm] superclass chain of %s loops", ref.className);
        // The search starts at the named class, so an override there wins over the inherited
        // method.
        if (MethodRecord* m = findMethod(owner, ref.name, ref.descriptor)) return {m, owner};
    }
    plat::os::fatal("[JavaVm] can't find method %s.%s%s", ref.className, ref.name, ref.descriptor);
}

// Links all class constants of the new classes before any initialiser runs. The classes then run
// in slot order, which can differ from load order when a freed slot was reused. The flag is set
// once all of them have run.
void runStaticInitializers(VmContext* context) {
    for (auto& c : g_slots) {
        if (!c.marker || c.initialised) continue;
        for (std::uint32_t i = 1; i < c.constantCount; ++i)
            if (constantAt(&c, i)->tag == kConstClass) resolveClass(&c, i);
    }
    for (auto& c : g_slots) {
        if (!c.marker || c.initialised) continue;
        invokeByName(context, &c, "<init>", false, "()V", false);
        invokeByName(context, &c, "<clinit>", true, "()V", false);
    }
    for (auto& c : g_slots)
        if (c.marker) c.initialised = 1;
}

void lockClassTable() {
    initClassTable();
    ThreadUtil::MutexEx::lock(&g_tableLock);
}

void unlockClassTable() {
    ThreadUtil::MutexEx::unlock(&g_tableLock);
}

bool peekClassNames(const void* data, std::size_t size, char* thisName, std::size_t thisCapacity,
                    char* superName, std::size_t superCapacity) {
    std::vector<std::uint8_t> image;
    // Moving from 0 to 0 leaves the addresses as they are; the call is made for its checks, after
    // which the offsets can be followed inside the vector. Neither the table nor script memory is
    // touched.
    if (!imageOf(data, size, image) || !detail::relocateImage(image.data(), image.size(), 0, 0)) return false;
    const auto* rec = reinterpret_cast<const ClassRecord*>(image.data());
    auto text = [&](std::uint32_t offset) { return reinterpret_cast<const char*>(image.data() + offset); };
    std::snprintf(thisName, thisCapacity, "%s", text(rec->name));
    const char* super = "";
    if (rec->superClass)
        super = text(reinterpret_cast<const ConstantEntry*>(image.data() + rec->superClass)->a.word);
    std::snprintf(superName, superCapacity, "%s", super);
    return true;
}

// Puts the bytes through load's image and descriptor checks without loading them. Room in the
// table and the length of the name are not looked at.
bool classBytesLoad(const void* data, std::size_t size) {
    std::vector<std::uint8_t> image;
    if (!imageOf(data, size, image) || !detail::relocateImage(image.data(), image.size(), 0, 0)) return false;
    const auto* rec = reinterpret_cast<const ClassRecord*>(image.data());
    const auto* methods = reinterpret_cast<const MethodRecord*>(image.data() + rec->methods);
    const auto* pool = reinterpret_cast<const ConstantEntry*>(image.data() + rec->constantPool);
    for (std::uint32_t i = 0; i < rec->methodCount; ++i)
        if (detail::descriptorArgSlots(
                reinterpret_cast<const char*>(image.data() + pool[methods[i].descIndex].b)) < 0)
            return false;
    return true;
}

namespace testing {

// Classes loaded while this is off stay uninitialised until the next load with it on, which runs
// theirs too.
void setStaticInitEnabled(bool enabled) {
    g_staticInitEnabled = enabled;
}

void unloadAllClasses() {
    for (LoadedClass& handle : g_handles)
        if (g_handleUsed[&handle - g_handles]) unloadClassFile(&handle);
}

std::size_t writeClassImage(const LoadedClass* handle, void* out, std::size_t capacity) {
    if (!handle || !handle->block || capacity < handle->bytes) return 0;
    std::memcpy(out, handle->block, handle->bytes);
    auto* image = static_cast<std::uint8_t*>(out);
    // The reverse of the move in load: for a block at 0x1000, address 0x1038 goes back to 56. It
    // works on the copy, so the loaded class keeps its links and static values. A result of 0 can
    // therefore come after out has been written.
    if (!detail::relocateImage(image, handle->bytes, vmOffset(handle->block), 0)) return 0;
    return handle->bytes;
}

}  // namespace testing

}  // namespace vireo::lang::java
