// The four 128 KiB scratch stacks that queries take their temporary data from: one 512 KiB
// work memory split in four linear allocators. A step worker keeps one stack over its own
// work memory (Attach). Acquire waits (spinning, yielding) until a
// stack is free, so at most four queries run at once. A query's data must fit its stack:
// going beyond 128 KiB is a sizing error of ours and stops the program naming the query.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail {

class ScratchStack {
public:
    static constexpr std::size_t kSize = 128 * 1024;

    // A stack over size bytes at base (16-byte aligned), empty, named by user.
    void Attach(void* base, std::size_t size, const char* user);
    // n words of 4 bytes, padded up to 16 bytes; stops the program when they do not fit.
    void* Allocate(std::size_t words);
    std::size_t Mark() const { return cursor_; }
    void Restore(std::size_t mark) { cursor_ = mark; }  // frees everything taken after the mark
    std::size_t Used() const { return cursor_; }
    // Names the query in the stop message.
    void SetUser(const char* user) { user_ = user; }

private:
    friend class ScratchStacks;
    unsigned char* base_ = nullptr;
    std::size_t size_ = kSize;
    std::size_t cursor_ = 0;
    const char* user_ = nullptr;
    bool taken_ = false;
};

class ScratchStacks {
public:
    static constexpr int kCount = 4;
    static constexpr std::size_t kWorkMemorySize = kCount * ScratchStack::kSize;  // 512 KiB

    ScratchStacks() = default;
    ~ScratchStacks() { Shutdown(); }
    ScratchStacks(const ScratchStacks&) = delete;
    ScratchStacks& operator=(const ScratchStacks&) = delete;

    bool Initialize();  // takes the work memory from the physics allocator
    void Shutdown();
    bool IsInitialized() const { return memory_ != nullptr; }

    // The main stack when free, else the first free one; waits while all four are taken.
    // The user names the query in a stop message.
    ScratchStack* Acquire(const char* user);
    // Releasing anything but one of the four taken stacks stops the program.
    void Release(ScratchStack* stack);
    int TakenCount() const;

private:
    void* memory_ = nullptr;
    ScratchStack stacks_[kCount];
};

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics::Detail
