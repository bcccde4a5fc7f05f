#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

ReferenceObject::~ReferenceObject() {
    const std::uint32_t word = GetCountWord();
    if (word != 0 && (word & kOwnerManaged) == 0)
        plat::os::fatal("[SceneGraph] a node with %u references outstanding was destroyed", word & kCountMask);
}

std::uint32_t ReferenceObject::AddRef() { return count_.fetch_add(1, std::memory_order_acq_rel); }

std::uint32_t ReferenceObject::Release() {
    const std::uint32_t before = count_.fetch_sub(1, std::memory_order_acq_rel);
    const std::uint32_t after = before - 1;
    if ((before & kCountMask) == 1) {
        if ((after & kOwnerManaged) == 0) delete this;
        return 0;
    }
    return after & kCountMask;
}

void ReferenceObject::SetAutoDelete(bool on) {
    // One addition flips bit 31 without a carry into the count, so a concurrent AddRef or
    // Release is never lost; the loop only guards against flipping a bit already right.
    std::uint32_t word = count_.load(std::memory_order_acquire);
    for (;;) {
        const bool ownerManaged = (word & kOwnerManaged) != 0;
        if (ownerManaged != on) return;
        if (count_.compare_exchange_weak(word, word + kOwnerManaged, std::memory_order_acq_rel)) return;
    }
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
