/*
 * Hands out temporary memory from a fixed set of linear allocators carved from one aligned block.
 * Initialize must succeed before the first Acquire; a query then takes a stack, moves its cursor
 * on through Allocate and gives everything back at once with Release. The library lock guards the
 * taken flags, whereas Allocate runs without it and relies on a stack having one holder at a time.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/ScratchStack.h>

#include <plat/os/Process.h>
#include <plat/os/Thread.h>

#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>
#include <Kiva/Engine/Kinet/Context.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

namespace Threading = Base::Threading;

void ScratchStack::Attach(void* base, std::size_t size, const char* user) {
    base_ = static_cast<unsigned char*>(base);
    size_ = size;
    cursor_ = 0;
    user_ = user;
}

void* ScratchStack::Allocate(std::size_t words) {
    // Rounding up keeps the next block 16-byte aligned: 5 words are 20 bytes and move the cursor
    // by 32.
    const std::size_t bytes = (words * 4 + 15) & ~std::size_t(15);
    // The word count is tested as well because words * 4 could wrap for a huge request and slip
    // past the byte test.
    if (words > size_ / 4 || bytes > size_ - cursor_)
        plat::os::fatal("[Kinet] scratch stack of %s overflows: %zu bytes wanted, %zu of %zu in use",
                        user_ ? user_ : "a query", words * 4, cursor_, size_);
    void* p = base_ + cursor_;
    cursor_ += bytes;
    return p;
}

bool ScratchStacks::Initialize() {
    if (memory_) return true;
    memory_ = AllocateAligned(16, kWorkMemorySize);
    if (!memory_) return false;
    for (int i = 0; i < kCount; ++i) {
        stacks_[i].base_ = static_cast<unsigned char*>(memory_) + i * ScratchStack::kSize;
        stacks_[i].cursor_ = 0;
        stacks_[i].taken_ = false;
    }
    return true;
}

void ScratchStacks::Shutdown() {
    Free(memory_);
    memory_ = nullptr;
    for (ScratchStack& s : stacks_) s = ScratchStack{};
}

ScratchStack* ScratchStacks::Acquire(const char* user) {
    if (!memory_) plat::os::fatal("[Kinet] %s: the world's scratch stacks are not set up (world not initialised)",
                                  user ? user : "a query");
    for (;;) {
        {
            Threading::ScopedLock guard(Threading::GetLibraryLock());
            for (ScratchStack& s : stacks_) {
                if (s.taken_) continue;
                s.taken_ = true;
                s.cursor_ = 0;
                s.user_ = user;
                return &s;
            }
        }
        // The lock's scope has ended here, so a holder on another thread can enter Release and
        // free a stack.
        plat::os::yieldThread();
    }
}

void ScratchStacks::Release(ScratchStack* stack) {
    Threading::ScopedLock guard(Threading::GetLibraryLock());
    // The range test comes first, so taken_ is read only through a pointer into the array.
    if (stack < stacks_ || stack >= stacks_ + kCount || !stack->taken_)
        plat::os::fatal("[Kinet] release of a scratch stack that is not one of the world's taken four");
    stack->taken_ = false;
    stack->cursor_ = 0;
    stack->user_ = nullptr;
}

int ScratchStacks::TakenCount() const {
    Threading::ScopedLock guard(Threading::GetLibraryLock());
    int n = 0;
    for (const ScratchStack& s : stacks_) n += s.taken_ ? 1 : 0;
    return n;
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
