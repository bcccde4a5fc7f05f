// The native-call support functions, on a context heap of their own.
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/natives/NativeSupport.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "../lang/java/JavaTestSupport.h"

namespace vireo::lang::java {
namespace {

class NativeSupportTest : public test::MachineTest {
protected:
    void SetUp() override { context_ = JavaVm::acquireContext(kPoolNorm); }
    void TearDown() override {
        JavaVm::releaseContext(context_);
        MachineTest::TearDown();
    }
    VmContext* context_ = nullptr;
};

TEST_F(NativeSupportTest, StringsAreCopiedIntoTheHeapWithTheirLength) {
    VmSlot s{};
    EXPECT_EQ(newStringFromText(context_, &s, "lantern"), 7);
    EXPECT_EQ(s.type, kSlotCharArray);
    EXPECT_EQ(s.aux, 7);
    EXPECT_STREQ(vmText(s.value), "lantern");
    EXPECT_EQ(findObjectEntry(context_, s.value)->slotType, kSlotCharArray);

    const char* parts[] = {"ab", nullptr, "c"};
    newStringConcat(context_, &s, parts, 3);
    EXPECT_EQ(s.aux, 3);
    EXPECT_STREQ(vmText(s.value), "abc");

    char* copy = newStringFromFixedName(context_, &s, FixedName{});
    EXPECT_EQ(s.aux, 0);
    EXPECT_EQ(copy[0], 0);
    newStringFromFixedName(context_, &s, FixedName::fromText("a_name_of_15_ch"));
    EXPECT_EQ(s.aux, 15);
}

TEST_F(NativeSupportTest, VectorsRoundTripWithTheirOwnW) {
    const float v[4] = {1.5f, -2.0f, 3.25f, 9.0f};
    VmSlot slot{};
    newVector3(context_, &slot, v);
    EXPECT_EQ(slot.type, kSlotObject);
    EXPECT_EQ(slot.aux, 24);
    float back[4] = {};
    readVector3(back, slot);
    EXPECT_EQ(back[0], 1.5f);
    EXPECT_EQ(back[2], 3.25f);
    EXPECT_EQ(back[3], 1.0f);

    const float many[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    VmSlot array{};
    newVector3Array(context_, many, 3, &array);
    EXPECT_EQ(array.type, kSlotRefArray);
    EXPECT_EQ(array.aux, 12);
    EXPECT_NE(context_->flags & kFlagCollectPermitted, 0u);
    float out[3][4] = {};
    EXPECT_EQ(readVector3Array(out, 3, array), 3);
    EXPECT_EQ(out[2][1], 10.0f);
    EXPECT_EQ(out[1][3], 0.0f);
    EXPECT_DEATH(readVector3Array(out, 2, array), "3 vectors for room of 2");
}

TEST_F(NativeSupportTest, ArraysOfNamesAndAddresses) {
    VmSlot slot{kSlotPrimitive, 9, 9};
    const std::int32_t before = context_->objectCount;
    newStringArrayFromFixedNames(context_, &slot, nullptr, 0);
    EXPECT_EQ(slot.type, kSlotRefArray);
    EXPECT_EQ(slot.aux, 0);
    EXPECT_EQ(slot.value, 0u);
    EXPECT_EQ(context_->objectCount, before);  // no collection, no block

    const FixedName names[] = {FixedName::fromText("north"), FixedName::fromText("south")};
    newStringArrayFromFixedNames(context_, &slot, names, 2);
    const auto* elements = static_cast<const VmAddr*>(vmPtr(slot.value));
    EXPECT_STREQ(vmText(elements[1]), "south");

    VmSlot text{};
    newStringFromText(context_, &text, "kept");
    pushSlot(context_, text);
    const char* texts[] = {vmText(context_->stackTop->value)};
    VmSlot addresses{};
    newAddressArray(context_, &addresses, texts, 1);
    EXPECT_EQ(addresses.type, kSlotIntArray);
    // The copying collection before the array moved the text; the array holds where the
    // caller said it was, as given.
    EXPECT_EQ(static_cast<const VmAddr*>(vmPtr(addresses.value))[0], vmOffset(texts[0]));
}

// A slot records an array's length in 16 bits: 16,383 32-bit elements fit, 16,384 are
// refused before anything is allocated, as newarray refuses them.
TEST_F(NativeSupportTest, NativeArraysLongerThanASlotRecordsStopTheProgram) {
    constexpr std::uint32_t kLoanBytes = 2 * 160 * 1024;  // two halves, each above 64 KB
    void* loan = vmAllocate(kLoanBytes);
    ASSERT_NE(loan, nullptr);
    useBorrowedHeap(context_, loan, kLoanBytes);
    constexpr int kMost = 0xFFFF / 4;
    auto* word = static_cast<char*>(vmAllocate(8));  // the addresses must lie in the region
    ASSERT_NE(word, nullptr);
    std::strcpy(word, "text");
    const std::vector<const char*> texts(kMost + 1, word);
    VmSlot array{};
    newAddressArray(context_, &array, texts.data(), kMost);
    EXPECT_EQ(array.aux, kMost * 4);
    EXPECT_EQ(findObjectEntry(context_, array.value)->end - array.value, std::uint32_t{kMost} * 4);
    EXPECT_EQ(static_cast<const VmAddr*>(vmPtr(array.value))[kMost - 1], vmOffset(texts[0]));

    const std::vector<FixedName> names(kMost + 1);
    const std::vector<std::array<float, 4>> vectors(kMost + 1);
    const auto* xyzw = reinterpret_cast<const float(*)[4]>(vectors.data());
    EXPECT_DEATH(newAddressArray(context_, &array, texts.data(), kMost + 1),
                 "a native array of 16384 elements");
    EXPECT_DEATH(newStringArrayFromFixedNames(context_, &array, names.data(), kMost + 1),
                 "a native array of 16384 elements");
    EXPECT_DEATH(newVector3Array(context_, xyzw, kMost + 1, &array), "a native array of 16384 elements");
    EXPECT_DEATH(newAddressArray(context_, &array, texts.data(), 0x7FFFFFFF), "a native array of 2147483647");
    // A negative count is a null array, as before.
    newAddressArray(context_, &array, nullptr, -3);
    EXPECT_EQ(array.value, 0u);
    useOwnHeap(context_);
    vmFree(loan);
    vmFree(word);
}

TEST_F(NativeSupportTest, FirstFieldsAndCharacterObjects) {
    VmSlot holder{};
    newVector3(context_, &holder, std::array<float, 4>{0, 0, 0, 0}.data());
    setFirstField(holder, 1234);
    EXPECT_EQ(getFirstField(holder), 1234u);
    db::DatabaseCharaHandle handle;
    setHandleFromObject(&handle, holder);
    EXPECT_EQ(handle.getId(), 1234);
    std::int32_t sceneObject = 0;
    getSceneObjectOfCharaObject(&sceneObject, holder);
    EXPECT_EQ(sceneObject, -1);  // no character manager: every id resolves to nothing
    setFirstField(holder, static_cast<std::uint32_t>(db::DatabaseCharaHandle::kNoneId));
    getSceneObjectOfCharaObject(&sceneObject, holder);
    EXPECT_EQ(sceneObject, -1);
}

TEST(NativeTables, TextIncludesAndActionCodes) {
    struct Includes {
        const char* a;
        const char* b;
        int expected;
    } includes[] = {{"abcd", "bd", 1}, {"abd", "c", 0}, {"abc", "", 1}, {"", "a", 0}};
    for (const auto& c : includes) EXPECT_EQ(textIncludes(c.a, c.b), c.expected) << c.a << " " << c.b;

    struct Code {
        std::uint32_t (*table)(std::int32_t);
        std::int32_t index;
        std::uint32_t expected;
    } codes[] = {{actionStateCodeA, 0, 0x20000},
                 {actionStateCodeA, 14, 0x2000E},
                 {actionStateCodeA, 15, 0x20100},
                 {actionStateCodeA, 20, 0x20204},
                 {actionStateCodeA, 21, 0x20003},
                 {actionStateCodeA, -1, 0x20003},
                 {actionStateCodeB, 11, 0x9900B},
                 {actionStateCodeB, 12, 0x9910B},
                 {actionStateCodeB, 18, 0x9910E},
                 {actionStateCodeB, 19, 0x99003},
                 {aiActionCode, 0, 3},
                 {aiActionCode, 1, 33},
                 {aiActionCode, 44, 24},
                 {aiActionCode, 50, 1},
                 {aiActionCode, 51, 3}};
    for (const auto& c : codes) EXPECT_EQ(c.table(c.index), c.expected) << c.index;
}

}  // namespace
}  // namespace vireo::lang::java
