/*
 * Handles over memory that stays where it is are checked here: Lock gives the fixed address, and a
 * sub-handle is an address range inside its parent's range. The records for sub-handles come from
 * a space that can be set per handle, the global one by default, so the tests supply a small
 * private space and read its free bytes to see records taken and released. A static handle over
 * constant program bytes is used through the same interface.
 */
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/StaticHandle.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "LogCapture.h"

namespace {

namespace alt = Varn::Kiva::Engine::Memory::Alternative;
namespace mem = Varn::Kiva::Engine::Memory;

TEST(FixedHandle, LockReturnsTheSameAddressEveryTime) {
    alignas(32) unsigned char picture[256] = {};
    alt::Handle h(picture, sizeof picture);
    EXPECT_EQ(h.GetAlignment(), 32u);
    EXPECT_EQ(h.GetSize(), 256u);
    EXPECT_EQ(h.GetSpace(), nullptr);
    EXPECT_EQ(h.GetBlock()->GetRecord(), static_cast<void*>(&h));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.Lock(), picture);
        h.Unlock();
    }
    EXPECT_EQ(h.AddListener(nullptr, 0), nullptr);
    alt::Handle empty;
    EXPECT_EQ(empty.GetAddress(), nullptr);
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.CreateSubHandle(0, 1, 1, "none"), nullptr);
}

TEST(FixedHandle, SubHandlesComeFromTheHandlesSpaceAndGoWithTheHandle) {
    memtest::AlignedMemory memory(64 << 10);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, 64 << 10, memory.Get(), "HandleSubs");
    const std::uint32_t freeAtStart = space->GetFreeBytes();
    unsigned char data[512];
    {
        alt::Handle h(data, sizeof data, 32, "Kiva.Test.Picture");
        EXPECT_EQ(h.GetSubHandleSpace(), mem::GetGlobalSpace());
        // Set before the first sub-handle is made, so that their records all show up in this
        // space's free bytes.
        h.SetSubHandleSpace(space);
        alt::IHandle* a = h.CreateSubHandle(16, 64, 16, "a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetAddress(), data + 16);
        // The cast to Handle gives the address of the whole object, which is the block the space
        // is asked about.
        EXPECT_EQ(mem::OwnerOf(static_cast<alt::Handle*>(a)), space);
        EXPECT_STREQ(space->GetBlockLabel(static_cast<alt::Handle*>(a)), "Kiva.Memory.Alternative.Handle");
        alt::IHandle* inner = a->CreateSubHandle(8, 8, 8, "inner");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->GetAddress(), data + 24);
        // 500 + 13 is 513, one byte past the end, while the 0 + 512 request further down ends
        // exactly at it.
        EXPECT_EQ(h.CreateSubHandle(500, 13, 1, "over"), nullptr);
        h.ReleaseSubHandle(inner);  // not a direct sub-handle of h: nothing
        h.CreateSubHandle(0, 512, 1, "whole");
        EXPECT_LT(space->GetFreeBytes(), freeAtStart);
    }
    EXPECT_EQ(space->GetFreeBytes(), freeAtStart);  // the destructor released them all
    mem::DestroySpace(space);
}

TEST(FixedHandle, ExhaustedSubHandleSpaceGivesNull) {
    memtest::AlignedMemory memory(4096);
    mem::Space* space = mem::CreateSpace(mem::kComplexLink, 4096, memory.Get(), "Tiny");
    unsigned char data[16];
    alt::Handle h(data, sizeof data);
    h.SetSubHandleSpace(space);
    memtest::LogCapture log;
    // The loop is expected to end on the null from the full space; the limit of 1,000 keeps it
    // finite if that null never comes.
    int made = 0;
    while (h.CreateSubHandle(0, 1, 1, "many") && made < 1000) ++made;
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 1000);
    EXPECT_EQ(log.Lines().size(), 1u);
    h.SetSubHandleSpace(nullptr);
    EXPECT_EQ(h.GetSubHandleSpace(), mem::GetGlobalSpace());
}

// Read-only bytes held in the program, reached through one handle made on first use.
alignas(32) const unsigned char kProgramBytes[96] = {1, 2, 3};
alt::IHandle& ProgramBytes() {
    static alt::StaticHandle handle(kProgramBytes, sizeof kProgramBytes, "Program");
    return handle;
}

TEST(FixedHandle, StaticHandleGivesTheProgramsBytes) {
    alt::IHandle& h = ProgramBytes();
    EXPECT_EQ(&ProgramBytes(), &h);
    EXPECT_EQ(h.GetAddress(), static_cast<const void*>(kProgramBytes));
    EXPECT_EQ(h.GetSize(), 96u);
    EXPECT_EQ(h.GetAlignment(), 32u);
    EXPECT_STREQ(h.GetLabel(), "Program");
    EXPECT_EQ(h.Lock(), h.GetAddress());
    h.Unlock();
    alt::IHandle* part = h.CreateSubHandle(32, 32, 32, "part");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetAddress(), static_cast<const void*>(kProgramBytes + 32));
    // The static handle outlives the test, so the part is released here and not left to a
    // destructor.
    h.ReleaseSubHandle(part);
}

}  // namespace
