// The layout clock: a tree of named periods that a setup listener carries while a layout is
// built, with a pool of spare periods so that none need be allocated during a build. The
// library builds the root ("Root"), resets and destroys the tree; it never fills the timing
// words. Layout build thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LaySTLAllocator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstdint>
#include <string>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

class Chronograph : public LayoutMemoryObject {
public:
    class PeriodPool;

    class Period : public LayoutMemoryObject {
    public:
        explicit Period(std::uint32_t id = 0) : id_(id) {}
        ~Period() override { ReleaseChildren(); }
        Period(const Period&) = delete;
        Period& operator=(const Period&) = delete;

        // Each child goes to this period's pool (its own children first), or is deleted when
        // there is none; then the list is emptied and id, timing, pool link and pool cleared.
        void ReleaseChildren();
        // Drops the children without touching them, for periods whose layout memory is gone.
        void ForgetChildren() { children_.Forget(); }
        void SetName(const char* text) { name_ = text ? text : ""; }
        const char* GetName() const { return name_.c_str(); }
        bool AddChild(Period* child) { return child && children_.PushBack(child); }  // not owned until released
        std::size_t GetChildCount() const { return children_.GetCount(); }
        std::uint32_t GetId() const { return id_; }
        void SetPool(PeriodPool* pool) { pool_ = pool; }
        PeriodPool* GetPool() const { return pool_; }

    private:
        friend class PeriodPool;
        std::uint32_t id_;
        TDynamicPointerArray<Period> children_;
        std::uint32_t timing_[4] = {};
        std::basic_string<char, std::char_traits<char>, LaySTLAllocator<char>> name_;
        Period* poolLink_ = nullptr;
        PeriodPool* pool_ = nullptr;
    };

    class PeriodPool : public LayoutMemoryObject {
    public:
        PeriodPool() = default;
        ~PeriodPool() override;  // deletes every period on the free list
        PeriodPool(const PeriodPool&) = delete;
        PeriodPool& operator=(const PeriodPool&) = delete;

        void Give(Period* period);  // null ignored
        Period* Take();             // a spare period, or null when none is left
        // Allocates n periods under "Kiva.Lay.Common.Chrono"; a failed allocation gives nothing.
        void Fill(int n);
        int GetFreeCount() const;
        // The layout memory was released after the periods were taken: they are gone with it.
        bool LostMemory() const;

    private:
        Period* head_ = nullptr;
        bool ownsPeriods_ = true;
        std::uint32_t releaseCount_ = 0;  // the layout memory's release count at the last Fill
    };

    static constexpr int kPooledPeriods = 8;

    Chronograph();
    ~Chronograph() override;
    Chronograph(const Chronograph&) = delete;
    Chronograph& operator=(const Chronograph&) = delete;

    // Every period below the root goes back to the pool; the root becomes current again.
    void Reset();
    // A clock that outlives the layout memory forgets its periods (they went with it) with
    // one report instead of touching them.
    Period* GetRoot() { return &root_; }
    Period* GetCurrent() { return current_; }
    PeriodPool* GetPool() { return &pool_; }

private:
    PeriodPool pool_;  // before the root: the root's release hands periods to it
    Period root_;
    Period* current_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
