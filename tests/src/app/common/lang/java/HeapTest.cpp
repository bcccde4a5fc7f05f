// The per-context heap and its collector, driven through the roots a context has: locals,
// operands and class statics.
#include <gtest/gtest.h>

#include <cstring>

#include "JavaTestSupport.h"

namespace vireo::lang::java {
namespace {

// Builds small object graphs by hand, forces collections and checks which blocks survive, where
// they lie and what they hold. The helpers allocate a block and return a slot describing it; a
// test makes it reachable by storing that slot in a local, on the operand stack, in a static or
// inside another reachable block. A copying collection moves blocks and rewrites those places, but
// not the VmSlot copies held in C++ variables. Tests therefore read addresses again from the roots
// after collecting.
class HeapTest : public test::MachineTest {
protected:
    void SetUp() override {
        context_ = new VmContext();
        resetContext(context_);
        initContextHeap(context_, 4096);
    }
    void TearDown() override {
        delete context_;
        MachineTest::TearDown();
    }

    // The block has room for the terminator, but the slot's size leaves it out: "hello" takes 6
    // bytes and records 5. The result is not yet a root, so an allocation that collects before it
    // is stored would drop the block.
    VmSlot newString(const char* text) {
        const auto n = static_cast<std::uint32_t>(std::strlen(text));
        void* block = allocateObject(context_, n + 1, kSlotCharArray, static_cast<std::uint16_t>(n));
        std::memcpy(block, text, n + 1);
        return VmSlot{kSlotCharArray, static_cast<std::uint16_t>(n), vmOffset(block)};
    }
    // One slot more is allocated than the recorded size covers: three fields ask for 32 bytes and
    // record 24. Fields start as primitive zero, so the collector finds no references in them
    // until a test stores some.
    VmSlot newObject(std::uint32_t fields) {
        auto* slots = static_cast<VmSlot*>(
            allocateObject(context_, (fields + 1) * 8, kSlotObject, static_cast<std::uint16_t>(fields * 8)));
        for (std::uint32_t i = 0; i < fields; ++i) slots[i] = VmSlot{kSlotPrimitive, 0, 0};
        return VmSlot{kSlotObject, static_cast<std::uint16_t>(fields * 8), vmOffset(slots)};
    }
    // Elements are bare 4-byte addresses without a type, and 0 is null. They are not written here,
    // because allocateObject hands out zero-filled blocks. The byte size must fit 16 bits, which
    // limits count to 16383.
    VmSlot newRefArray(std::uint32_t count) {
        void* block =
            allocateObject(context_, count * 4, kSlotRefArray, static_cast<std::uint16_t>(count * 4));
        return VmSlot{kSlotRefArray, static_cast<std::uint16_t>(count * 4), vmOffset(block)};
    }
    static VmSlot* fields(const VmSlot& object) { return static_cast<VmSlot*>(vmPtr(object.value)); }
    static VmAddr* elements(const VmSlot& array) { return static_cast<VmAddr*>(vmPtr(array.value)); }
    static const char* text(VmAddr a) { return vmText(a); }

    VmContext* context_ = nullptr;
};

TEST_F(HeapTest, AStringHeldOnlyInALocalSurvivesACopyWithTheLocalRewritten) {
    newString("garbage one");
    const VmSlot s = newString("hello");
    newString("garbage two");
    // Locals grow downwards from emptyLocals, so moving localsAt down by two opens two slots for
    // the collector to scan.
    context_->localsAt = context_->emptyLocals() - 2;
    context_->localsAt[0] = s;
    context_->localsAt[1] = VmSlot{kSlotCharArray, 3, s.value + 2};  // into the middle
    const std::int16_t half = context_->heapHalf;
    collect(context_, kCollectCopy);
    EXPECT_NE(context_->heapHalf, half);
    // The two garbage strings are gone, and the second local, which points into "hello", does not
    // count as another object. It must keep its distance of 2 bytes from the start after the move.
    EXPECT_EQ(context_->objectCount, 1);
    EXPECT_NE(context_->localsAt[0].value, s.value);
    EXPECT_STREQ(text(context_->localsAt[0].value), "hello");
    EXPECT_EQ(context_->localsAt[1].value, context_->localsAt[0].value + 2);
}

TEST_F(HeapTest, ObjectsReachableOnlyThroughLaterFieldsOrArrayElementsSurvive) {
    const VmSlot a = newObject(3);
    const VmSlot b = newObject(1);
    fields(b)[0] = VmSlot{kSlotPrimitive, 0, 99};
    fields(a)[1] = b;
    fields(a)[2] = newString("second field");
    const VmSlot array = newRefArray(2);
    const VmSlot c = newObject(1);
    fields(c)[0] = newString("in element");
    elements(array)[1] = c.value;
    pushSlot(context_, a);
    pushSlot(context_, array);
    // Copy, sweep, copy: the graph must survive both kinds of collection, and also a copy that
    // follows a sweep.
    for (int round = 0; round < 3; ++round) {
        collect(context_, round == 1 ? kCollectSweep : kCollectCopy);
        // The six are a, b, "second field", the array, c and "in element". Only a and the array
        // are on the stack; the others are found through them.
        EXPECT_EQ(context_->objectCount, 6);
        const VmSlot a2 = context_->stackTop[1];
        const VmSlot arr2 = context_->stackTop[0];
        EXPECT_EQ(fields(fields(a2)[1])[0].value, 99u);
        EXPECT_STREQ(text(fields(a2)[2].value), "second field");
        EXPECT_EQ(elements(arr2)[0], 0u);
        EXPECT_STREQ(text(static_cast<VmSlot*>(vmPtr(elements(arr2)[1]))[0].value), "in element");
    }
    popSlot(context_);  // the array and what only it holds die
    collect(context_, kCollectSweep);
    // Left are a, b and "second field"; the array, c and "in element" went with the popped slot.
    EXPECT_EQ(context_->objectCount, 3);
}

TEST_F(HeapTest, ASweepFreesUnreachableBlocksAndKeepsTheOthersInOrder) {
    const VmSlot first = newString("first");
    newString("dead");
    const VmSlot third = newString("third");
    pushSlot(context_, third);
    // Pushed in the opposite order to their allocation, so the table order checked below cannot
    // come from the order of the roots.
    pushSlot(context_, first);
    collect(context_, kCollectSweep);
    ASSERT_EQ(context_->objectCount, 2);
    EXPECT_EQ(context_->objects[0].start, first.value);
    EXPECT_EQ(context_->objects[1].start, third.value);
    EXPECT_EQ(context_->objects[1].slotType, kSlotCharArray);
}

TEST_F(HeapTest, StaticFieldsAreRootsOfEveryContext) {
    test::loadFixture("diff", "Base");
    test::loadFixture("diff", "Sub");
    test::loadFixture("diff", "Diff");
    ClassRecord* diff = findClass("Diff");
    FieldRecord* shared = nullptr;
    for (std::uint32_t i = 0; i < diff->fieldCount; ++i)
        if (std::strcmp(utf8At(diff, fieldsOf(diff)[i].nameIndex), "shared") == 0)
            shared = &fieldsOf(diff)[i];
    ASSERT_NE(shared, nullptr);
    const VmSlot s = newString("kept by a static");
    newString("dead");
    shared->staticValue = s;
    collect(context_, kCollectCopy);
    EXPECT_EQ(context_->objectCount, 1);
    EXPECT_NE(shared->staticValue.value, s.value);
    EXPECT_STREQ(text(shared->staticValue.value), "kept by a static");
    // Cleared while the context still exists, so that the class keeps no address into the heap of
    // a deleted context.
    shared->staticValue = VmSlot{};
}

TEST_F(HeapTest, TheObjectTableStopsTheProgramAtItsLastEntry) {
    // Each half has 48 KB, while 384 blocks of 32 bytes with header need about 12 KB, so the table
    // runs out before the memory. The array uses one entry itself, and its 400 elements are enough
    // to keep all the objects that fit alive.
    void* buffer = vmAllocate(96 * 1024);
    useBorrowedHeap(context_, buffer, 96 * 1024);
    pushSlot(context_, newRefArray(400));
    auto fill = [&] {
        for (int i = 0;; ++i) {
            const VmSlot o = newObject(1);
            elements(context_->stackTop[0])[i] = o.value;
        }
    };
    EXPECT_DEATH(fill(), "script object table full \\(384 entries\\)");
}

TEST_F(HeapTest, AFullHeapWhileAPauseIsInForceStopsTheProgram) {
    pushSlot(context_, newRefArray(200));
    context_->suspendCode = 1;
    // Each object takes 64 bytes with its header, so at most 64 fit in 4096 bytes. The heap is
    // full long before the 200 elements or the object table are used up.
    auto fill = [&] {
        for (int i = 0;; ++i) elements(context_->stackTop[0])[i] = newObject(4).value;
    };
    EXPECT_DEATH(fill(), "collection while a script is paused");
}

// Small blocks fill the active half from its front, then collections make room again; every
// block comes zero-filled, even where an earlier, dead block left its bytes, and the blocks
// kept alive keep theirs.
TEST_F(HeapTest, SmallBlocksFillTheHalfAndComeZeroFilledAfterEachCollection) {
    // The sizes lie on and around multiples of 16, where the rounding of a block changes.
    for (std::uint32_t bytes : {1u, 12u, 16u, 17u, 48u, 64u, 65u, 200u}) {
        delete context_;
        context_ = new VmContext();
        resetContext(context_);
        initContextHeap(context_, 4096);
        const VmSlot keep = newRefArray(64);
        pushSlot(context_, keep);
        // Rounded up to 16 and then a 16-byte header: 16 bytes take 32, 17 take 48.
        const std::uint32_t blockBytes = (bytes + 15) / 16 * 16 + 16;  // with its header
        const std::uint32_t perHalf = context_->ownHeap.halfBytes / blockBytes;
        const int keepAtMost = static_cast<int>(perHalf / 4);  // a quarter of a half stays live
        int kept = 0;
        int collections = 0;
        for (std::uint32_t i = 0; i < 4 * perHalf; ++i) {
            const int countBefore = context_->objectCount;
            auto* block = static_cast<unsigned char*>(allocateObject(context_, bytes, kSlotByteArray, 0));
            // An allocation without a collection raises the count by exactly one. A count that
            // stays or falls means that dead blocks were dropped on the way.
            if (context_->objectCount <= countBefore) ++collections;
            for (std::uint32_t k = 0; k < bytes; ++k)
                ASSERT_EQ(block[k], 0) << bytes << " bytes, block " << i;
            // Leaves non-zero bytes behind, so that reused memory that was not cleared fails the
            // zero check above.
            std::memset(block, 0xA5, bytes);
            block[0] = static_cast<unsigned char>(i);
            // Every eighth block stays reachable from the array on the stack, up to a quarter of
            // the half.
            if (i % 8 == 0 && kept < keepAtMost) elements(context_->stackTop[0])[kept++] = vmOffset(block);
        }
        EXPECT_GT(collections, 2) << bytes << " bytes";
        for (int k = 0; k < kept; ++k) {
            const auto* block = static_cast<const unsigned char*>(vmPtr(elements(context_->stackTop[0])[k]));
            // The k-th kept block was made at i = 8k, and its first byte holds the low 8 bits of
            // that number.
            EXPECT_EQ(block[0], static_cast<unsigned char>(8 * k)) << bytes << " bytes, kept " << k;
            for (std::uint32_t b = 1; b < bytes; ++b)
                ASSERT_EQ(block[b], 0xA5) << bytes << " bytes, kept " << k;
        }
        popSlot(context_);
    }
}

// Scripts through a pooled context: thousands of small arrays made and dropped give the JVM's
// answer; a script that keeps everything it makes stops with the heap's report.
TEST_F(HeapTest, ScriptsChurningSmallArraysRunAndAHoarderStopsWithTheHeapFullReport) {
    test::loadFixture("interp", "Hoard");
    VmContext* pooled = JavaVm::acquireContext(kPoolNorm);
    EXPECT_EQ(test::callInt(pooled, "Hoard", "churn"), 499970000);
    // The death test runs the call in a child process, so the pooled context here is untouched and
    // can still be released.
    EXPECT_DEATH(test::callInt(pooled, "Hoard", "forever"),
                 "script heap full: [0-9]+ bytes wanted after collecting");
    JavaVm::releaseContext(pooled);
}

TEST_F(HeapTest, ABorrowedHeapTakesTheLiveBlocksAndGivesThemBack) {
    // The heap is still empty, so this only switches the active half. With half 1 active, a move
    // that put the blocks into half 0 of the new heap would fail the range checks.
    collect(context_, kCollectCopy);  // live blocks in half 1 from here on
    const VmSlot s = newString("travelling");
    pushSlot(context_, s);
    const std::int16_t half = context_->heapHalf;
    const std::uint32_t bytes = 16 * 1024;
    void* buffer = vmAllocate(bytes);
    useBorrowedHeap(context_, buffer, bytes);
    EXPECT_EQ(context_->heapHalf, half);
    const VmAddr borrowed = context_->stackTop[0].value;
    // For half 1 of 16 KB the block must lie from offset 8192 up to, but not including, 16384 in
    // the buffer.
    EXPECT_GE(borrowed, vmOffset(buffer) + half * bytes / 2);
    EXPECT_LT(borrowed, vmOffset(buffer) + (half + 1) * bytes / 2);
    EXPECT_STREQ(text(borrowed), "travelling");

    useOwnHeap(context_);
    // Overwritten before the text is read again, so a slot still pointing into the buffer could
    // not pass the comparison.
    std::memset(buffer, 0xAB, bytes);  // the lender may reuse its buffer at once
    vmFree(buffer);
    EXPECT_EQ(context_->heapHalf, half);
    const VmAddr back = context_->stackTop[0].value;
    EXPECT_GE(back, context_->ownHeap.halfStart[half]);
    EXPECT_LT(back, context_->ownHeap.halfStart[half] + context_->ownHeap.halfBytes);
    EXPECT_STREQ(text(back), "travelling");
    EXPECT_EQ(context_->objectCount, 1);
}

}  // namespace
}  // namespace vireo::lang::java
