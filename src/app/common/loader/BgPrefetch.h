// The body of the next block, read while the main thread builds the current one. While a
// body is held the registration lock stays held so that no other loader's reads come
// between; the body is remembered with its block's pair name, so only a load of that block
// takes it. Any other outcome drops the body and gives the lock back.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

class BgPrefetch {
public:
    using FreeBody = void (*)(void* data);
    using FreeTexture = void (*)(void* handle, std::int32_t size);

    // freeBody: how a dropped body goes back (null: global delete of bytes); freeTexture: how
    // a dropped texture block goes back (null: nothing is freed).
    explicit BgPrefetch(FreeBody freeBody = nullptr, FreeTexture freeTexture = nullptr)
        : freeBody_(freeBody), freeTexture_(freeTexture) {}
    ~BgPrefetch() { drop(); }
    BgPrefetch(const BgPrefetch&) = delete;
    BgPrefetch& operator=(const BgPrefetch&) = delete;

    // Called with lock held by this thread after a body for pair was read; the lock stays
    // held until the body is taken or dropped. A body already held is dropped first.
    void hold(ThreadUtil::MutexEx* lock, const FixedName& pair, void* data, std::int32_t size);
    // The held body when it is pair's: handed over (the lock stays held for the caller's
    // file phase). A body of another block is dropped and its lock released; false then.
    bool take(const FixedName& pair, void** data, std::int32_t* size);
    // The texture block streamed for the held body; it goes with the body (taken or dropped).
    void setTexture(void* handle, std::int32_t size);
    // The texture of the body last taken (null when none); the caller owns it afterwards.
    void* takeTexture(std::int32_t* size);
    // Frees a held body and releases its lock; nothing when none is held.
    void drop();

    bool holds() const { return lock_ != nullptr; }
    const FixedName& pair() const { return pair_; }
    std::int32_t size() const { return lock_ ? size_ : -1; }

private:
    FreeBody freeBody_;
    FreeTexture freeTexture_;
    void* texture_ = nullptr;
    std::int32_t textureSize_ = 0;
    void* takenTexture_ = nullptr;
    std::int32_t takenTextureSize_ = 0;
    ThreadUtil::MutexEx* lock_ = nullptr;
    FixedName pair_{};
    void* data_ = nullptr;
    std::int32_t size_ = -1;
};

}  // namespace vireo::loader
