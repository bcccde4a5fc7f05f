/*
 * Carries values between native methods and their script's heap. The makers allocate blocks in the
 * context and describe each one in a slot of tag, byte length and offset, while the readers turn
 * the offset back into a pointer and copy the contents out. An allocation may move blocks, so
 * sources are copied first, or, where several blocks refer to each other, NoCollection covers the
 * whole build. Field access, character lookups, a text test and the action code tables complete
 * the set.
 */
#include "NativeSupport.h"

#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <app/common/lang/java/vm/JavaVm.h>

namespace vireo::lang::java {

namespace {

// The block is one byte longer than the recorded length, for the terminator. 65,535 bytes of text
// still work: n + 1u is computed as unsigned int and gives 65,536 instead of wrapping to 0.
char* allocString(VmContext* context, VmSlot* out, const std::string& text) {
    if (text.size() > 0xFFFF) plat::os::fatal("[JavaVm] a native string of %zu bytes", text.size());
    const auto n = static_cast<std::uint16_t>(text.size());
    auto* block = static_cast<char*>(allocateObject(context, n + 1u, kSlotCharArray, n));
    std::memcpy(block, text.c_str(), n + 1u);
    *out = VmSlot{kSlotCharArray, n, vmOffset(block)};
    return block;
}

// The byte length of an array of count 32-bit elements; a slot records at most 0xFFFF
// bytes, so a longer array stops the program, as newarray does. A count of 0 or less
// gives the null array's length word, computed without overflow.
std::uint16_t wordArrayBytes(int count) {
    // 0xFFFF / 4 is 16,383, and 16,383 elements take 65,532 bytes. One more would take 65,536,
    // which wraps to 0 in 16 bits.
    if (count > 0xFFFF / 4) plat::os::fatal("[JavaVm] a native array of %d elements", count);
    // A count of -1 becomes 0xFFFFFFFC here and is cut to 0xFFFC.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(count) * 4u);
}

// The result points into the heap, so use it before the next allocation in this context.
VmSlot* objectFields(const VmSlot& slot) {
    if (!slot.value) plat::os::fatal("[JavaVm] a native read a field of a null object");
    return static_cast<VmSlot*>(vmPtr(slot.value));
}

// Several blocks that are not rooted until the native returns: collect first, then forbid
// collection while they are made.
struct NoCollection {
    VmContext* c;
    explicit NoCollection(VmContext* context) : c(context) {
        // Collecting may move blocks, so take heap pointers only after the guard exists. Guards
        // must not be nested: the destructor sets the flag whatever it was before, and an inner
        // guard would permit collection for the rest of the outer one.
        collectLocked(c, kCollectCopy);
        c->flags &= ~kFlagCollectPermitted;
    }
    ~NoCollection() { c->flags |= kFlagCollectPermitted; }
};

// Room for four slots is allocated, but the recorded length covers three and xyzw[3] is not
// stored. The input is read after the allocation, so it must lie outside this heap.
VmAddr vectorBlock(VmContext* context, const float xyzw[4], std::uint16_t firstAux) {
    auto* slots =
        static_cast<VmSlot*>(allocateObject(context, 4 * sizeof(VmSlot), kSlotObject, 3 * sizeof(VmSlot)));
    for (int i = 0; i < 3; ++i) {
        std::uint32_t bits;
        // Copies the bit pattern, so 1.0f is stored as 0x3F800000; a conversion would store 1.
        std::memcpy(&bits, &xyzw[i], 4);
        slots[i] = VmSlot{kSlotPrimitive, static_cast<std::uint16_t>(i == 0 ? firstAux : 0), bits};
    }
    return vmOffset(slots);
}

// Leaves out[3] alone; the callers set it to 1 for a single vector and 0 for array elements.
void readXyz(float out[4], VmAddr block) {
    const auto* slots = static_cast<const VmSlot*>(vmPtr(block));
    if (!slots) plat::os::fatal("[JavaVm] a native read a null vector");
    for (int i = 0; i < 3; ++i) std::memcpy(&out[i], &slots[i].value, 4);
}

}  // namespace

// A null text makes an empty string. The result is the length without the terminator.
int newStringFromText(VmContext* context, VmSlot* out, const char* text) {
    // Copied out first: the text may lie in this heap, which the allocation may move.
    const std::string copy = text ? text : "";
    allocString(context, out, copy);
    return static_cast<int>(copy.size());
}

void newStringConcat(VmContext* context, VmSlot* out, const char* const* texts, int count) {
    // Joined outside the script heap, so the last read of texts comes before the only allocation.
    std::string joined;
    for (int i = 0; i < count; ++i)
        if (texts[i]) joined += texts[i];
    allocString(context, out, joined);
}

char* newStringFromFixedName(VmContext* context, VmSlot* out, const FixedName& name) {
    // strnlen bounds the read when the name fills its array without a terminator.
    return allocString(context, out, std::string(name.chars, strnlen(name.chars, FixedName::kMaxLength)));
}

void newVector3(VmContext* context, VmSlot* out, const float xyzw[4]) {
    *out = VmSlot{kSlotObject, 3 * sizeof(VmSlot), vectorBlock(context, xyzw, 0)};
}

void readVector3(float out[4], const VmSlot& slot) {
    readXyz(out, slot.value);
    out[3] = 1.0f;
}

void newVector3Array(VmContext* context, const float (*vectors)[4], int count, VmSlot* out) {
    // A negative count becomes 0 and still makes an array block, unlike the two makers below,
    // which answer with a null address.
    const int n = std::max(count, 0);
    const std::uint16_t bytes = wordArrayBytes(n);
    NoCollection guard(context);
    auto* array = static_cast<VmAddr*>(allocateObject(context, bytes, kSlotRefArray, bytes));
    // The pointer array stays valid through these allocations only because the guard forbids
    // collection.
    for (int i = 0; i < n; ++i) array[i] = vectorBlock(context, vectors[i], 4);
    *out = VmSlot{kSlotRefArray, bytes, vmOffset(array)};
}

int readVector3Array(float (*out)[4], int capacity, const VmSlot& slot) {
    // The count comes from the slot's byte length: 12 bytes are 3 elements. A null array reads as
    // empty, but a null element stops the program in readXyz.
    const int n = slot.value ? slot.aux / 4 : 0;
    if (n > capacity) plat::os::fatal("[JavaVm] %d vectors for room of %d", n, capacity);
    const auto* elements = static_cast<const VmAddr*>(vmPtr(slot.value));
    for (int i = 0; i < n; ++i) {
        readXyz(out[i], elements[i]);
        out[i][3] = 0.0f;
    }
    return n;
}

void newStringArrayFromFixedNames(VmContext* context, VmSlot* out, const FixedName* names, int count) {
    const std::uint16_t bytes = wordArrayBytes(count);
    if (count <= 0) {
        *out = VmSlot{kSlotRefArray, bytes, 0};
        return;
    }
    NoCollection guard(context);
    auto* array = static_cast<VmAddr*>(allocateObject(context, bytes, kSlotRefArray, bytes));
    for (int i = 0; i < count; ++i) {
        VmSlot s;
        newStringFromFixedName(context, &s, names[i]);
        // Only the string's address is kept; until out is written, nothing but the guard protects
        // the strings already made.
        array[i] = s.value;
    }
    *out = VmSlot{kSlotRefArray, bytes, vmOffset(array)};
}

void newAddressArray(VmContext* context, VmSlot* out, const char* const* texts, int count) {
    const std::uint16_t bytes = wordArrayBytes(count);
    if (count <= 0) {
        *out = VmSlot{kSlotIntArray, bytes, 0};
        return;
    }
    NoCollection guard(context);
    auto* array = static_cast<VmAddr*>(allocateObject(context, bytes, kSlotIntArray, bytes));
    for (int i = 0; i < count; ++i) array[i] = vmOffsetChecked(texts[i]);
    *out = VmSlot{kSlotIntArray, bytes, vmOffset(array)};
}

std::uint32_t getFirstField(const VmSlot& slot) {
    return objectFields(slot)[0].value;
}

void setFirstField(const VmSlot& slot, std::uint32_t value) {
    objectFields(slot)[0].value = value;
}

void setHandleFromObject(db::DatabaseCharaHandle* handle, const VmSlot& slot) {
    // The word is read as signed, so 0xFFFFFFFF becomes -1, the id for no character.
    handle->setId(static_cast<std::int32_t>(getFirstField(slot)));
}

void getSceneObjectOfCharaObject(std::int32_t* out, const VmSlot& slot) {
    db::DatabaseCharaHandle handle;
    setHandleFromObject(&handle, slot);
    *out = handle.isEmpty() ? -1 : handle.getSceneObjectHandle();
}

int textIncludes(const char* a, const char* b) {
    const std::string sa = a ? a : "";
    const std::string sb = b ? b : "";
    // Both texts must already be sorted by this order, in which byte 0x80 comes before 0x01.
    // Matches need not be adjacent, but repeats count: "abc" includes "ac", while "ab" does not
    // include "aa". An empty b gives 1.
    auto less = [](char x, char y) { return static_cast<signed char>(x) < static_cast<signed char>(y); };
    return std::includes(sa.begin(), sa.end(), sb.begin(), sb.end(), less) ? 1 : 0;
}

std::uint32_t actionStateCodeA(std::int32_t index) {
    static constexpr std::uint32_t kHigh[] = {0x20100, 0x20103, 0x20104, 0x20200, 0x20203, 0x20204};
    // Indexes 0 to 14 map straight on, 15 to 20 go through kHigh (15 gives 0x20100), and other
    // values get the code of index 3.
    if (index >= 0 && index <= 14) return 0x20000 + static_cast<std::uint32_t>(index);
    if (index >= 15 && index <= 20) return kHigh[index - 15];
    return 0x20003;
}

std::uint32_t actionStateCodeB(std::int32_t index) {
    static constexpr std::uint32_t kHigh[] = {0x9910B, 0x9900C, 0x9910C, 0x9900D, 0x9910D, 0x9900E, 0x9910E};
    // Same scheme with the split after 11: index 11 gives 0x9900B, 12 gives 0x9910B, and values
    // outside 0 to 18 get the code of index 3.
    if (index >= 0 && index <= 11) return 0x99000 + static_cast<std::uint32_t>(index);
    if (index >= 12 && index <= 18) return kHigh[index - 12];
    return 0x99003;
}

std::uint32_t aiActionCode(std::int32_t index) {
    static constexpr std::uint8_t kCodes[51] = {3,  33, 25, 28, 29, 30, 27, 31, 32, 26, 14, 6,  9,
                                                10, 11, 8,  12, 13, 7,  45, 15, 34, 16, 35, 18, 19,
                                                20, 21, 22, 23, 37, 38, 39, 40, 41, 42, 46, 47, 48,
                                                49, 50, 51, 52, 53, 24, 54, 55, 56, 43, 44, 1};
    // The bound must match the 51 entries. An index outside it gives 3, the same code as index 0.
    return index >= 0 && index <= 50 ? kCodes[index] : 3;
}

}  // namespace vireo::lang::java
