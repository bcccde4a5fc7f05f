// Handles and links to data in movable memory: chains, derived and independent links,
// observers, moves, lock counts and the order of destruction.
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using Varn::Kiva::Engine::Vfx::IVfxObject::ILinkHandle;
using Varn::Kiva::Engine::Vfx::IVfxObject::ILinkHandleObserver;

// Records every notification as "event:user word[:displacement]".
class Observer : public ILinkHandleObserver {
public:
    explicit Observer(std::vector<std::string>* events) : events_(events) {}
    // An observer keeps the list pointers for the elements it watches. One observer may watch
    // several, so the next pointer is stored per element; for an element not seen before the map
    // gives null, the end of the list.
    ILinkHandleObserver* GetNextObserver(ILinkHandle* element) override { return next_[element]; }
    void SetNextObserver(ILinkHandle* element, ILinkHandleObserver* next) override { next_[element] = next; }
    void OnLinkHandleDestroying(ILinkHandle* e) override { Log("destroying", e); }
    void OnLinkHandleReleased(ILinkHandle* e) override { Log("released", e); }
    void OnLinkHandleMoved(ILinkHandle* e, std::int32_t d) override { Log("moved", e, ":" + std::to_string(d)); }

private:
    // Reads the user word inside the callback, so an element must still be intact when the
    // released notice for it arrives.
    void Log(const char* what, ILinkHandle* e, const std::string& extra = "") {
        events_->push_back(std::string(what) + ":" + std::to_string(e->GetUserWord()) + extra);
    }
    std::vector<std::string>* events_;
    std::map<ILinkHandle*, ILinkHandleObserver*> next_;
};

char block[256];

TEST(Handle, DestroyingTheHandleKeepsTheFirstIndependentLinkAsANewHead) {
    std::vector<std::string> events;
    Observer watcher(&events);
    auto* handle = new M::Handle(M::kCategoryIntermediateResource, block, 0);
    ILinkHandle* d1 = handle->CreateDerivedLinkHandle(block + 1, 1);
    ILinkHandle* d2 = handle->CreateDerivedLinkHandle(block + 2, 2);
    ILinkHandle* i = handle->CreateLinkHandle(block + 3, 3);
    ILinkHandle* d3 = i->CreateDerivedLinkHandle(block + 4, 4);
    EXPECT_EQ(d1->GetCategory(), M::kCategoryIntermediateResource);
    EXPECT_EQ(d3->GetBase(), i);
    EXPECT_EQ(d1->GetBase(), handle);
    EXPECT_EQ(d3->GetHandle(), handle);
    d1->AddObserver(&watcher);
    d2->AddObserver(&watcher);
    i->AddObserver(&watcher);
    handle->AddObserver(&watcher);
    // The handle reports destroying first and released last, with its derived links d1 and d2
    // taken down in between. i isn't derived, so it stays silent and becomes the head of what is
    // left, keeping d3, which is based on it. From here handle, d1 and d2 must not be used.
    delete handle;
    EXPECT_EQ(events, (std::vector<std::string>{"destroying:0", "destroying:1", "released:1", "destroying:2",
                                                 "released:2", "released:0"}));
    EXPECT_EQ(i->GetPrevious(), nullptr);
    EXPECT_EQ(i->GetNext(), d3);
    EXPECT_EQ(d3->GetPrevious(), i);
    EXPECT_EQ(d3->GetHandle(), i);
    // The new head counts its own locks.
    d3->Lock();
    d3->Unlock();
    delete i;  // takes d3 with it
    EXPECT_EQ(events.back(), "released:3");
}

TEST(Handle, DestroyingADerivedLinkTakesLaterLinksOfTheSameBaseOnly) {
    M::Handle handle(0, block, 0);
    ILinkHandle* a = handle.CreateDerivedLinkHandle(block, 1);
    ILinkHandle* b = handle.CreateDerivedLinkHandle(block, 2);
    ILinkHandle* i = handle.CreateLinkHandle(block, 3);
    ILinkHandle* c = handle.CreateDerivedLinkHandle(block, 4);
    ILinkHandle* j = i->CreateDerivedLinkHandle(block, 5);  // right after i
    delete b;  // a stays (earlier), c goes (later, same base), i and j stay
    std::vector<std::uint32_t> chain;
    // Walks the chain forwards and checks each link back as well, since the removal has to mend
    // both directions. User words 2 and 4 have left with b and c.
    for (ILinkHandle* e = handle.GetNext(); e; e = e->GetNext()) {
        chain.push_back(e->GetUserWord());
        if (e->GetNext()) {
            EXPECT_EQ(e->GetNext()->GetPrevious(), e);
        }
    }
    EXPECT_EQ(chain, (std::vector<std::uint32_t>{1, 3, 5}));
    (void)a, (void)c, (void)j;
    delete i;  // with j; a goes with the handle
}

TEST(Handle, MoveShiftsEveryAddressAndTellsEachObserverOnce) {
    std::vector<std::string> events;
    // Both write to one vector, which gives a single order across observers. Declared before the
    // handle, they are still there when it is destroyed.
    Observer first(&events), second(&events);
    M::Handle handle(0, block, 7);
    ILinkHandle* a = handle.CreateLinkHandle(block + 8, 1);
    ILinkHandle* b = a->CreateDerivedLinkHandle(block + 16, 2);
    handle.AddObserver(&first);
    a->AddObserver(&first);
    a->AddObserver(&second);
    b->AddObserver(&second);
    // Move() adds a signed displacement in bytes to the handle and to every link: offsets 0, 8 and
    // 16 become 64, 72 and 80. a has two observers and therefore gives two events.
    handle.Move(64);
    EXPECT_EQ(handle.GetAddress(), block + 64);
    EXPECT_EQ(a->GetAddress(), block + 72);
    EXPECT_EQ(b->GetAddress(), block + 80);
    // Newest observer first within one element.
    EXPECT_EQ(events, (std::vector<std::string>{"moved:7:64", "moved:1:64", "moved:1:64", "moved:2:64"}));
    // Observers are attached per element: second stops watching a but still hears of b.
    a->RemoveObserver(&second);
    events.clear();
    handle.Move(-64);
    EXPECT_EQ(events, (std::vector<std::string>{"moved:7:-64", "moved:1:-64", "moved:2:-64"}));
    EXPECT_EQ(b->GetAddress(), block + 16);
    handle.RemoveObserver(&first);
    a->RemoveObserver(&first);
    b->RemoveObserver(&second);
    delete a;  // with b
    EXPECT_EQ(handle.GetNext(), nullptr);
}

// The count belongs to the head of the chain, so locks taken through the link are undone through
// the handle. Reaching the limit is allowed; one lock more ends the process.
TEST(Handle, LocksNestUpToTheLimitThroughAnyLink) {
    M::Handle handle(0, block, 0);
    ILinkHandle* link = handle.CreateLinkHandle(block, 0);
    for (std::uint32_t n = 0; n < M::kMaxLockCount; ++n) link->Lock();
    EXPECT_EQ(handle.GetLockCount(), M::kMaxLockCount);
    for (std::uint32_t n = 0; n < M::kMaxLockCount; ++n) handle.Unlock();
    EXPECT_EQ(handle.GetLockCount(), 0u);
    delete link;
}

TEST(Handle, LinksAreAllocatedAndFreedThroughTheEffectsMemory) {
    M::ResetCallbacks();
    M::StartStatistics();
    ILinkHandle* survivor = nullptr;
    {
        M::Handle handle(0, block, 0);
        handle.CreateDerivedLinkHandle(block, 0);
        survivor = handle.CreateLinkHandle(block, 0);
        survivor->CreateDerivedLinkHandle(block, 0);
        // The handle lives on the stack and isn't counted, so 3 is the links alone. Leaving the
        // scope frees the derived link; deleting the survivor then frees two blocks, its own link
        // included.
        EXPECT_EQ(M::GetStatistics().liveBlocks, 3u);
    }
    EXPECT_EQ(M::GetStatistics().liveBlocks, 2u) << "the independent link and its own link outlive the handle";
    delete survivor;
    EXPECT_EQ(M::StopStatistics().liveBlocks, 0u);
}

// The first loop runs to kMaxLockCount inclusive, one lock too many. The second block unlocks
// through a link while the handle's count is zero, which must stop just as it would on the handle
// itself.
TEST(HandleDeathTest, LockOverflowAndUnlockUnderflowStop) {
    EXPECT_DEATH(
        {
            M::Handle handle(0, block, 0);
            for (std::uint32_t n = 0; n <= M::kMaxLockCount; ++n) handle.Lock();
        },
        "lock handle error\\.");
    EXPECT_DEATH(
        {
            M::Handle handle(0, block, 0);
            handle.CreateLinkHandle(block, 0)->Unlock();
        },
        "unlock handle error\\.");
}

}  // namespace
