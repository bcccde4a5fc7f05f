/*
 * Recycles the periods of a tree through a free list chained by their own poolLink_, so that
 * emptying the tree need not free them. Fill records the layout memory's release count, and a
 * different count later means the periods' storage is gone. The destructors test this first and
 * then drop their pointers instead of following them.
 */
#include <Kiva/Engine/Lay/Calyra/Common/Chronograph.h>

#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

void Chronograph::Period::ReleaseChildren() {
    for (std::size_t i = 0; i < children_.GetCount(); ++i) {
        Period* child = children_[i];
        if (pool_) {
            // This must precede Give: it clears the child's poolLink_, which would cut the free
            // list if the child were already on it.
            child->ReleaseChildren();
            pool_->Give(child);
        } else {
            delete child;
        }
    }
    children_.Reset();
    id_ = 0;
    for (std::uint32_t& word : timing_) word = 0;
    poolLink_ = nullptr;
    // The name is kept, but the pool is not, so a period used again needs SetPool first.
    pool_ = nullptr;
}

Chronograph::PeriodPool::~PeriodPool() {
    if (LostMemory()) {
        head_ = nullptr;
        return;
    }
    while (Period* period = head_) {
        // The link lives inside the period, so the head moves on before the delete.
        head_ = period->poolLink_;
        period->poolLink_ = nullptr;
        if (ownsPeriods_) delete period;
    }
}

void Chronograph::PeriodPool::Give(Period* period) {
    if (!period) return;
    period->poolLink_ = head_;
    head_ = period;
}

Chronograph::Period* Chronograph::PeriodPool::Take() {
    Period* period = head_;
    if (period) {
        head_ = period->poolLink_;
        period->poolLink_ = nullptr;
    }
    return period;
}

bool Chronograph::PeriodPool::LostMemory() const {
    return LayMemorySpace::GetReleaseCount() != releaseCount_;
}

void Chronograph::PeriodPool::Fill(int n) {
    releaseCount_ = LayMemorySpace::GetReleaseCount();
    for (int i = 0; i < n; ++i) Give(new (LayTag("Kiva.Lay.Common.Chrono")) Period(0));
}

int Chronograph::PeriodPool::GetFreeCount() const {
    int count = 0;
    for (const Period* p = head_; p; p = p->poolLink_) ++count;
    return count;
}

Chronograph::Chronograph() : root_(0), current_(&root_) {
    root_.SetName("Root");
    root_.SetPool(&pool_);
    pool_.Fill(kPooledPeriods);
}

Chronograph::~Chronograph() {
    if (pool_.LostMemory()) {
        EngineLog("[Lay:Chronograph] the layout memory was released before the clock; its periods went with it\n", 2);
        // The root's destructor still runs ReleaseChildren after this body; with the list
        // forgotten it finds nothing to touch.
        root_.ForgetChildren();
        root_.SetPool(nullptr);
        return;  // the pool forgets its list as it goes
    }
    Reset();
    // Then the root (empty now) and the pool with every spare period go, as members.
}

void Chronograph::Reset() {
    root_.ReleaseChildren();
    // ReleaseChildren has just cleared the root's pool; without this line later children would be
    // deleted instead of pooled.
    root_.SetPool(&pool_);
    current_ = &root_;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
