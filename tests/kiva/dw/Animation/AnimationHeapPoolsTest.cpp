// The seven pool kinds the animation set-up makes among its curve heaps: one pool per kind,
// made once and destroyed once, a failed pool object that the set-up and shutdown step over,
// and the shutdown in exactly the reverse of the set-up.
#include <Kiva/Engine/Dw/Animation/AnimationHeapPools.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Eng = ::Varn::Kiva::Engine;

constexpr const char* kHeapLabel = "Kiva.Dw.Animation.Heap";

struct Event {
    bool alloc;
    std::uint32_t kinds;  // bit k - 1 set while kind k has a pool
    std::uint32_t curveHeaps;
};
std::vector<Event>* gEvents = nullptr;
std::vector<std::pair<std::string, int>>* gLines = nullptr;

std::uint32_t KindMask() {
    std::uint32_t mask = 0;
    for (std::uint32_t k = 1; k <= A::kAnimationHeapKindCount; ++k)
        if (A::AnimationHeapKind(k)->GetSingleton()) mask |= 1u << (k - 1);
    return mask;
}
void OnAlloc(std::uint32_t, const char* label) {
    if (gEvents && label && std::strcmp(label, kHeapLabel) == 0) gEvents->push_back({true, 0, 0});
}
void OnFree(std::uint32_t, const char* label) {
    if (gEvents && label && std::strcmp(label, kHeapLabel) == 0)
        gEvents->push_back({false, KindMask(), A::GetCurveHeapCount()});
}
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Every pool made in a space of the test's own whose allocations and frees are counted; the
// module's pools are shut down again at the end.
class AnimationHeapPoolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        A::ReleaseCurveHeaps();
        space_ = Mem::CreateSpace(Mem::kSystemHeap, 0, storage_, "PoolTestSpace");
        ASSERT_NE(space_, nullptr);
        space_->SetHooks(&OnAlloc, &OnFree, nullptr);
        Mem::PushCurrentSpace(space_);
        gEvents = &events_;
        gLines = &lines_;
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
    }
    void TearDown() override {
        A::ReleaseCurveHeaps();
        Eng::engineLogCallback = saved_;
        gEvents = nullptr;
        gLines = nullptr;
        Mem::PopCurrentSpace();
        space_->SetHooks(nullptr, nullptr, nullptr);
        Mem::DestroySpace(space_);
    }
    int Allocations() const {
        int n = 0;
        for (const Event& e : events_) n += e.alloc;
        return n;
    }
    int Frees() const { return int(events_.size()) - Allocations(); }

    alignas(16) unsigned char storage_[Mem::kSystemHeapSpaceHeaderSize];
    Mem::Space* space_ = nullptr;
    std::vector<Event> events_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(AnimationHeapPoolsTest, EachKindHasItsSizesAndOnePoolMadeOnce) {
    const std::uint32_t sizes[] = {296, 28, 28, 88, 24, 20, 40};
    const std::uint16_t chunks[] = {10, 1, 1, 1, 1, 1, 10};
    for (std::uint32_t k = 1; k <= A::kAnimationHeapKindCount; ++k) {
        A::UnitHeapKind& kind = *A::AnimationHeapKind(k);
        EXPECT_EQ(kind.GetBlockSize(), sizes[k - 1]) << k;
        EXPECT_EQ(kind.GetBlocksPerChunk(), chunks[k - 1]) << k;
        A::UnitHeap* pool = kind.GetInstance();
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(kind.GetSingleton(), pool);
        EXPECT_EQ(kind.GetListHead(), pool);
        EXPECT_EQ(pool->next, nullptr);
        EXPECT_EQ(pool->GetPageCount(), 0u);  // nothing allocates from it
        ASSERT_TRUE(kind.HasTag());
        EXPECT_STREQ(kind.GetTag().label, kHeapLabel);
        EXPECT_EQ(kind.GetTag().alignment, 16u);
        EXPECT_EQ(kind.GetTag().secondWord, 0u);
        const int before = Allocations();
        EXPECT_EQ(kind.GetInstance(), pool);  // the same pool, nothing allocated
        EXPECT_EQ(Allocations(), before);
    }
    EXPECT_EQ(A::AnimationHeapKind(0), nullptr);
    EXPECT_EQ(A::AnimationHeapKind(8), nullptr);
}

TEST_F(AnimationHeapPoolsTest, DestroyingAPoolUnlinksItAndFreesOnlyItsObjectOnce) {
    A::UnitHeapKind& two = *A::AnimationHeapKind(2);
    A::UnitHeapKind& three = *A::AnimationHeapKind(3);
    A::UnitHeap* pool2 = two.GetInstance();
    A::UnitHeap* pool3 = three.GetInstance();
    ASSERT_TRUE(pool2 && pool3);
    EXPECT_NE(pool2, pool3);  // same block size, separate kinds
    events_.clear();
    two.DestroyInstance();
    EXPECT_EQ(Frees(), 1);
    EXPECT_EQ(two.GetSingleton(), nullptr);
    EXPECT_EQ(two.GetListHead(), nullptr);
    EXPECT_EQ(three.GetSingleton(), pool3);
    EXPECT_EQ(three.GetListHead(), pool3);
    two.DestroyInstance();  // nothing left to destroy
    EXPECT_EQ(Frees(), 1);
    // A later call makes a new pool.
    EXPECT_NE(two.GetInstance(), nullptr);
    EXPECT_EQ(two.GetListHead(), two.GetSingleton());
}

TEST_F(AnimationHeapPoolsTest, AKindGoingOutOfScopeDestroysItsPoolUnlessAlreadyDestroyed) {
    {
        A::UnitHeapKind kind(64, 2);
        ASSERT_NE(kind.GetInstance(), nullptr);
        events_.clear();
    }
    EXPECT_EQ(Frees(), 1);
    {
        A::UnitHeapKind kind(64, 2);
        ASSERT_NE(kind.GetInstance(), nullptr);
        kind.DestroyInstance();
        events_.clear();
    }
    EXPECT_EQ(Frees(), 0);
}

// The set-up makes every pool in one sequence; with one pool object failing the others are
// made, and the shutdown destroys only those, in exactly the reverse order.
TEST_F(AnimationHeapPoolsTest, SetUpStepsOverAFailedPoolAndShutdownReversesIt) {
    A::CreateCurveHeaps();
    EXPECT_EQ(A::GetCurveHeapCount(), 20u);
    EXPECT_EQ(KindMask(), 0x7Fu);
    A::AnimationHeapKind(4)->DestroyInstance();

    // A full space: only kind 4 needs a new object in a second set-up.
    alignas(16) static unsigned char memory[8192];
    Mem::Space* tiny = Mem::CreateSpace(Mem::kComplexLink, sizeof memory, memory, "Tiny");
    ASSERT_NE(tiny, nullptr);
    for (std::size_t size : {256u, 16u, 0u}) {
        while (tiny->Allocate(size, "Test.Filler")) {
        }
    }
    lines_.clear();
    Mem::PushCurrentSpace(tiny);
    A::CreateCurveHeaps();
    Mem::PopCurrentSpace();
    Mem::DestroySpace(tiny);
    EXPECT_EQ(KindMask(), 0x77u);
    EXPECT_EQ(A::GetCurveHeapCount(), 20u);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].first.find("Memory allocation fail"), std::string::npos);
    EXPECT_NE(lines_[0].first.find("for Kiva.Dw.Animation.Heap, in Tiny."), std::string::npos);

    // Expected shutdown: the set-up sequence backwards, kind 4 skipped.
    std::vector<Event> expected;
    std::uint32_t kinds = 0x77, curves = 20;
    std::vector<int> sequence;  // 0: a heap list, k: kind k
    sequence.push_back(0);
    for (int k : {1, 2, 3}) sequence.push_back(k);
    sequence.push_back(0);
    sequence.push_back(4);
    for (int i = 0; i < 18; ++i) sequence.push_back(0);
    for (int k : {5, 6, 7}) sequence.push_back(k);
    for (auto it = sequence.rbegin(); it != sequence.rend(); ++it) {
        if (*it == 4) continue;
        if (*it == 0) --curves;
        else kinds &= ~(1u << (*it - 1));
        expected.push_back({false, kinds, curves});
    }
    events_.clear();
    A::ReleaseCurveHeaps();
    ASSERT_EQ(events_.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events_[i].kinds, expected[i].kinds) << i;
        EXPECT_EQ(events_[i].curveHeaps, expected[i].curveHeaps) << i;
    }
    for (std::uint32_t k = 1; k <= A::kAnimationHeapKindCount; ++k) {
        EXPECT_EQ(A::AnimationHeapKind(k)->GetSingleton(), nullptr) << k;
        EXPECT_EQ(A::AnimationHeapKind(k)->GetListHead(), nullptr) << k;
    }
    // A later set-up tries the failed kind again.
    A::CreateCurveHeaps();
    EXPECT_EQ(KindMask(), 0x7Fu);
}

}  // namespace
