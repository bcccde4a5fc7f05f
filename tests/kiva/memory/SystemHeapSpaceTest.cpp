/*
 * Checks handles whose blocks come from the system heap and keep one address for life. Each test
 * makes its own space through a small scoped owner, then compares what the handles, the debug
 * walk, the hooks or the captured log report. Compaction is requested as on a moving space and
 * must change nothing. Outside the death test, handles are freed before the owner goes out of
 * scope, since it destroys their space.
 */
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "MovableTestSupport.h"

namespace {

namespace alt = Varn::Kiva::Engine::Memory::Alternative;

struct SystemSpace {
    SystemSpace() : space(alt::createSystemHeapSpace("SystemMovable")) {}
    ~SystemSpace() { alt::destroyAlternativeSpace(space); }
    alt::SystemHeapSpace* space;
};

TEST(SystemHeapSpace, BlocksAreAlignedAndNeverMove) {
    SystemSpace s;
    ASSERT_NE(s.space, nullptr);
    EXPECT_EQ(s.space->GetKind(), alt::kSystemHeapSpace);
    EXPECT_EQ(s.space->GetSize(), 0u);
    EXPECT_EQ(s.space->GetMemory(), nullptr);
    EXPECT_STREQ(s.space->GetName(), "SystemMovable");

    std::vector<alt::IHandle*> handles;
    // Requests below 16 still get 16: alignment 1 is checked against 16, alignment 4096 against
    // itself.
    for (std::uint32_t alignment : {1u, 16u, 64u, 256u, 4096u}) {
        alt::IHandle* h = s.space->AllocateHandle(100, alignment, "Kiva.Test.System");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h->GetAddress()) % std::max(alignment, 16u), 0u)
            << alignment;
        EXPECT_EQ(h->GetSpace(), s.space);
        memtest::Paint(h, alignment);
        handles.push_back(h);
    }
    std::vector<void*> before;
    for (alt::IHandle* h : handles) before.push_back(h->GetAddress());
    memtest::RecordingListener listener;
    EXPECT_EQ(handles[0]->AddListener(&listener, 1), nullptr);
    // Frees one of the five before compacting, when a moving space might shift the others. Its
    // slot stays in both vectors so that the indexes still match.
    s.space->FreeHandle(handles[1]);
    s.space->CompactLow();
    s.space->CompactAlternating();
    s.space->NotifyCompactionCandidates();
    EXPECT_FALSE(s.space->IsCompacting());
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (i == 1) continue;
        EXPECT_EQ(handles[i]->GetAddress(), before[i]);
        EXPECT_EQ(handles[i]->Lock(), before[i]);  // no pin is kept: Unlock does nothing
        handles[i]->Unlock();
        handles[i]->Unlock();
        s.space->FreeHandle(handles[i]);
    }
    EXPECT_TRUE(listener.moves.empty());
}

TEST(SystemHeapSpace, SubHandlesPointIntoTheirRootAndGoWithIt) {
    SystemSpace s;
    alt::IHandle* root = s.space->AllocateHandle(256, 16, "root");
    alt::IHandle* sub = root->CreateSubHandle(32, 64, 16, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetAddress(), static_cast<unsigned char*>(root->GetAddress()) + 32);
    // Offsets add up along the chain: 32 for sub and 8 within it put inner 40 bytes into root.
    alt::IHandle* inner = sub->CreateSubHandle(8, 8, 8, "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetAddress(), static_cast<unsigned char*>(root->GetAddress()) + 40);
    {
        memtest::LogCapture log;
        // 200 + 57 is 257, one byte past the 256 of root.
        EXPECT_EQ(root->CreateSubHandle(200, 57, 1, "over"), nullptr);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    root->ReleaseSubHandle(inner);
    root->ReleaseSubHandle(inner);  // no longer there: nothing
    root->CreateSubHandle(0, 16, 1, "left for FreeHandle");
    s.space->FreeHandle(root);  // releases the remaining sub-handles (AddressSanitizer checks)
}

TEST(SystemHeapSpace, TheDebugWalkGoesFromNewestToOldest) {
    SystemSpace s;
    EXPECT_EQ(s.space->GetDebugSpace()->First(), nullptr);
    alt::IHandle* a = s.space->AllocateHandle(10, 16, "a");
    alt::IHandle* b = s.space->AllocateHandle(20, 32, "b");
    // Must show up neither as a block of the walk nor in the sub-handle count of a.
    a->CreateSubHandle(0, 4, 1, "sub");
    std::vector<std::string> seen;
    alt::IDebugSpace* walk = s.space->GetDebugSpace();
    for (alt::IDebugBlock* d = walk->First(); d; d = walk->Next()) {
        EXPECT_TRUE(d->IsUsed());
        EXPECT_TRUE(d->IsPinned());
        EXPECT_EQ(d->GetSubHandleCount(), 0u);
        EXPECT_EQ(d->GetListenerCount(), 0u);
        seen.push_back(std::string(d->GetLabel()) + ":" + std::to_string(d->GetSize()) + "/" +
                       std::to_string(d->GetAlignment()));
    }
    // Sizes are the ones asked for, 20 and 10, not rounded up to the alignment.
    EXPECT_EQ(seen, (std::vector<std::string>{"b:20/32", "a:10/16"}));
    s.space->FreeHandle(a);
    s.space->FreeHandle(b);
}

TEST(SystemHeapSpace, HooksAndFailure) {
    // Static, so the hooks can reach it without capturing. It outlives the test body, so a
    // repeated run must start by clearing it.
    static std::vector<std::uint32_t> sizes;
    sizes.clear();
    SystemSpace s;
    // A free adds 1000 to its size, so one list shows both kinds in order: 12, then 1012.
    s.space->SetHooks([](std::uint32_t size, const char*) { sizes.push_back(size); },
                      [](std::uint32_t size, const char*) { sizes.push_back(1000 + size); });
    s.space->FreeHandle(s.space->AllocateHandle(12, 16, "h"));
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{12, 1012}));
    memtest::LogCapture log;
    EXPECT_EQ(s.space->AllocateHandle(std::size_t{1} << 40, 16, "Kiva.Test.Huge"), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(
        log.Lines()[0],
        std::make_pair(3, std::string("Memory allocation fail, 1099511627776 bytes, for Kiva.Test.Huge, in "
                                      "SystemMovable.\n")));
}

TEST(SystemHeapSpaceDeathTest, FreeingAnotherSpacesHandleStopsTheProgram) {
    // Both spaces are built inside the lambda, so they exist only in the child process where
    // EXPECT_DEATH runs it.
    auto freeIntoAnother = [] {
        SystemSpace one;
        SystemSpace two;
        two.space->FreeHandle(one.space->AllocateHandle(8, 16, "x"));
    };
    EXPECT_DEATH(freeIntoAnother(), "of another space");
}

}  // namespace
