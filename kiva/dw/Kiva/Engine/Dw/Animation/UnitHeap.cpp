/*
 * Hands out fixed-size units from pages whose free units are linked through their own first bytes.
 * A UnitHeapList call goes to its heap, which takes its spin lock, picks a page and pops or pushes
 * that page's free list. current_ is the page tried first and spare_ an empty page held back from
 * release. gListLock covers just making and releasing heaps, so every thread must be done with a
 * class's units before Release.
 */
#include <Kiva/Engine/Dw/Animation/UnitHeap.h>
#include <Kiva/Engine/Memory/Space.h>

#include <mutex>
#include <thread>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
constexpr std::size_t kUnitAlignment = 16;
// 20 becomes 35 with its low four bits cleared, which is 32, while 32 stays 32.
constexpr std::size_t RoundUp(std::size_t n) { return (n + kUnitAlignment - 1) & ~(kUnitAlignment - 1); }
// Heap creation and release; allocation and freeing only take the heap's own lock.
std::mutex gListLock;
}  // namespace

struct UnitHeap::Page {
    Page* next;
    void* freeHead;
    std::uint16_t used;
    std::uint16_t capacity;
    std::uint32_t byteSize;  // of its units
    unsigned char* Units() { return reinterpret_cast<unsigned char*>(this) + RoundUp(sizeof(Page)); }
};

// A free unit stores the link to the next one, so units are at least a pointer wide: a size of 4
// is raised to the pointer size and then rounded up to 16.
UnitHeap::UnitHeap(std::size_t unitSize, std::uint32_t unitsPerPage)
    : unitSize_(RoundUp(unitSize < sizeof(void*) ? sizeof(void*) : unitSize)),
      unitsPerPage_(unitsPerPage),
      space_(Mem::CurrentSpace()) {}

UnitHeap::~UnitHeap() { ReleasePages(); }

// The lock is not recursive: code holding it calls PageOf and not Owns, and each early return has
// to unlock by itself.
void UnitHeap::Lock() {
    while (lock_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

UnitHeap::Page* UnitHeap::NewPage() {
    const std::size_t bytes = RoundUp(sizeof(Page)) + unitSize_ * unitsPerPage_;
    Mem::Space* space = space_ ? space_ : Mem::GetGlobalSpace();
    auto* page = static_cast<Page*>(space->Allocate(bytes, Mem::MakeTag("Kiva.Memory.UnitHeap")));
    if (!page) return nullptr;
    page->next = nullptr;
    page->used = 0;
    page->capacity = static_cast<std::uint16_t>(unitsPerPage_);
    page->byteSize = static_cast<std::uint32_t>(unitSize_ * unitsPerPage_);
    page->freeHead = nullptr;
    // Linking from the last unit down leaves unit 0 at the head, so a new page gives out its units
    // in rising address order.
    for (std::uint32_t i = unitsPerPage_; i-- > 0;) {
        void* unit = page->Units() + i * unitSize_;
        *static_cast<void**>(unit) = page->freeHead;
        page->freeHead = unit;
    }
    return page;
}

void* UnitHeap::Allocate() {
    Lock();
    Page* page = current_;
    if (!page || page->used == page->capacity) {
        page = nullptr;
        for (Page* p = pages_; p; p = p->next) {
            if (p->used < p->capacity) {
                page = p;
                break;
            }
        }
        if (!page) {
            page = NewPage();
            if (!page) {
                Unlock();
                return nullptr;
            }
            page->next = pages_;
            pages_ = page;
        }
        current_ = page;
    }
    // The page is about to hold a live unit; left as spare_, it would be released by the next Free
    // on another page.
    if (page == spare_) spare_ = nullptr;
    void* unit = page->freeHead;
    page->freeHead = *static_cast<void**>(unit);
    ++page->used;
    Unlock();
    return unit;
}

// Only a page's address range is tested, so Free relies on being given the exact address Allocate
// returned.
UnitHeap::Page* UnitHeap::PageOf(const void* unit) {
    auto holds = [&](Page* p) {
        const auto* u = static_cast<const unsigned char*>(unit);
        return u >= p->Units() && static_cast<std::size_t>(u - p->Units()) < p->byteSize;
    };
    if (current_ && holds(current_)) return current_;
    for (Page* p = pages_; p; p = p->next) {
        if (holds(p)) return p;
    }
    return nullptr;
}

bool UnitHeap::Owns(const void* unit) {
    Lock();
    const bool owns = PageOf(unit) != nullptr;
    Unlock();
    return owns;
}

bool UnitHeap::Free(void* unit) {
    Lock();
    Page* page = PageOf(unit);
    if (!page) {
        Unlock();
        return false;
    }
    *static_cast<void**>(unit) = page->freeHead;
    page->freeHead = unit;
    --page->used;
    // Set before the spare is released, so current_ cannot be left pointing at that page. Unless
    // its own page goes too, this unit is the next one handed out.
    current_ = page;
    auto unlink = [&](Page* gone) {
        for (Page** link = &pages_; *link; link = &(*link)->next) {
            if (*link == gone) {
                *link = gone->next;
                break;
            }
        }
        Mem::FreeBlock(gone);
    };
    // With pages A and B, freeing A's last unit makes A the spare. The next free in B releases A,
    // and if that was B's last unit, B is now the only page and goes as well.
    if (spare_ && spare_ != page) {
        unlink(spare_);
        spare_ = nullptr;
    }
    if (page->used == 0) {
        if (pages_ == page && !page->next) {
            unlink(page);
            current_ = nullptr;
            spare_ = nullptr;
        } else {
            spare_ = page;
        }
    }
    Unlock();
    return true;
}

void UnitHeap::ReleasePages() {
    Lock();
    while (Page* page = pages_) {
        pages_ = page->next;
        Mem::FreeBlock(page);
    }
    current_ = nullptr;
    spare_ = nullptr;
    Unlock();
}

std::uint32_t UnitHeap::GetLiveCount() {
    Lock();
    std::uint32_t n = 0;
    for (Page* p = pages_; p; p = p->next) n += p->used;
    Unlock();
    return n;
}

std::uint32_t UnitHeap::GetPageCount() {
    Lock();
    std::uint32_t n = 0;
    for (Page* p = pages_; p; p = p->next) ++n;
    Unlock();
    return n;
}

bool UnitHeap::HasSpare() {
    Lock();
    const bool has = spare_ != nullptr;
    Unlock();
    return has;
}

UnitHeap* UnitHeapList::Create() {
    std::lock_guard<std::mutex> guard(gListLock);
    // Two threads can both find no heap in UnitHeapList::Allocate; the second to get the lock sees
    // the first one's heap here and returns it.
    if (UnitHeap* heap = heaps_.load(std::memory_order_acquire)) return heap;
    void* memory = Mem::CurrentSpace()->Allocate(sizeof(UnitHeap), Mem::MakeTag("Kiva.Dw.Animation.Heap"));
    if (!memory) return nullptr;
    auto* heap = new (memory) UnitHeap(unitSize_, unitsPerPage_);
    heaps_.store(heap, std::memory_order_release);
    return heap;
}

void* UnitHeapList::Allocate() {
    UnitHeap* heap = heaps_.load(std::memory_order_acquire);
    if (!heap) heap = Create();
    return heap ? heap->Allocate() : nullptr;
}

bool UnitHeapList::Free(void* unit) {
    for (UnitHeap* heap = heaps_.load(std::memory_order_acquire); heap; heap = heap->next) {
        if (heap->Free(unit)) return true;
    }
    return false;
}

void UnitHeapList::Release() {
    std::lock_guard<std::mutex> guard(gListLock);
    // The list is emptied before the heaps are destroyed, and a later Allocate then makes a new
    // heap.
    UnitHeap* heap = heaps_.exchange(nullptr, std::memory_order_acq_rel);
    while (heap) {
        UnitHeap* next = heap->next;
        heap->~UnitHeap();
        Mem::FreeBlock(heap);
        heap = next;
    }
}

std::uint32_t UnitHeapList::GetLiveCount() {
    std::uint32_t n = 0;
    for (UnitHeap* heap = heaps_.load(std::memory_order_acquire); heap; heap = heap->next) n += heap->GetLiveCount();
    return n;
}

std::uint32_t UnitHeapList::GetPageCount() {
    std::uint32_t n = 0;
    for (UnitHeap* heap = heaps_.load(std::memory_order_acquire); heap; heap = heap->next) n += heap->GetPageCount();
    return n;
}

UnitHeap* UnitHeapList::First() { return heaps_.load(std::memory_order_acquire); }

}  // namespace Varn::Kiva::Engine::Dw::Animation
