// Pools of fixed-size objects: a UnitHeap hands out units from pages of a fixed number of
// units, keeps at most one empty page as a spare and gives a page back once its last unit
// is freed (the only page is given back at once). Each heap has its own spin lock, so any
// thread may allocate and free. Classes take their objects from a heap of their own by
// deriving from UnitHeapTObject<Self, UnitsPerPage>.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Dw::Animation {

class UnitHeap {
public:
    // Pages come from the current memory space of the moment the heap is made.
    UnitHeap(std::size_t unitSize, std::uint32_t unitsPerPage);
    ~UnitHeap();  // frees every page, live units or not
    UnitHeap(const UnitHeap&) = delete;
    UnitHeap& operator=(const UnitHeap&) = delete;

    // Null when a new page cannot be had.
    void* Allocate();
    // False (nothing done) when the unit lies in none of this heap's pages.
    bool Free(void* unit);
    bool Owns(const void* unit);
    void ReleasePages();

    std::uint32_t GetLiveCount();
    std::uint32_t GetPageCount();
    bool HasSpare();

    UnitHeap* next = nullptr;  // the class's heap list

private:
    struct Page;
    Page* NewPage();
    Page* PageOf(const void* unit);  // lock held
    void Lock();
    void Unlock() { lock_.clear(std::memory_order_release); }

    std::size_t unitSize_;
    std::uint32_t unitsPerPage_;
    ::Varn::Kiva::Engine::Memory::Space* space_;
    Page* pages_ = nullptr;
    Page* current_ = nullptr;
    Page* spare_ = nullptr;
    std::atomic_flag lock_ = ATOMIC_FLAG_INIT;
};

// The heap list of one class. Create returns the existing heap when there is one.
class UnitHeapList {
public:
    UnitHeapList(std::size_t unitSize, std::uint32_t unitsPerPage) : unitSize_(unitSize), unitsPerPage_(unitsPerPage) {}
    UnitHeap* Create();  // null when the heap object cannot be had
    void* Allocate();    // makes the heap on first use
    bool Free(void* unit);  // false (nothing done) for a unit no heap holds
    void Release();      // unlinks and destroys every heap with its pages
    std::uint32_t GetLiveCount();
    std::uint32_t GetPageCount();
    UnitHeap* First();

private:
    std::size_t unitSize_;
    std::uint32_t unitsPerPage_;
    std::atomic<UnitHeap*> heaps_{nullptr};
};

template <class T, std::uint32_t UnitsPerPage>
class UnitHeapTObject {
public:
    static void* operator new(std::size_t size) noexcept {
        return size <= sizeof(T) ? HeapList().Allocate() : nullptr;
    }
    static void operator delete(void* unit) noexcept {
        if (unit) HeapList().Free(unit);
    }
    static UnitHeapList& HeapList() {
        static UnitHeapList list(sizeof(T), UnitsPerPage);
        return list;
    }
};

}  // namespace Varn::Kiva::Engine::Dw::Animation
