/*
 * Keeps at most one prefetched body, with its optional texture, and lock_ being non-null is what
 * marks it as held. hold fills the slot, setTexture may add to it, and then take or drop empties
 * it. After a successful take, takeTexture fetches the texture from a separate slot.
 */
#include <app/common/loader/BgPrefetch.h>

namespace vireo::loader {

void BgPrefetch::hold(ThreadUtil::MutexEx* lock, const FixedName& pair, void* data, std::int32_t size) {
    drop();
    lock_ = lock;
    pair_ = pair;
    data_ = data;
    size_ = size;
}

bool BgPrefetch::take(const FixedName& pair, void** data, std::int32_t* size) {
    if (!lock_) return false;
    if (pair_ != pair) {
        drop();
        return false;
    }
    *data = data_;
    *size = size_;
    takenTexture_ = texture_;
    takenTextureSize_ = textureSize_;
    texture_ = nullptr;
    textureSize_ = 0;
    // Cleared without unlocking: the caller now owns the lock and must release it.
    lock_ = nullptr;
    data_ = nullptr;
    size_ = -1;
    FixedName::clear(pair_);
    return true;
}

void BgPrefetch::setTexture(void* handle, std::int32_t size) {
    if (!lock_) return;
    texture_ = handle;
    textureSize_ = size;
}

void* BgPrefetch::takeTexture(std::int32_t* size) {
    void* texture = takenTexture_;
    *size = takenTextureSize_;
    takenTexture_ = nullptr;
    takenTextureSize_ = 0;
    return texture;
}

void BgPrefetch::drop() {
    if (texture_ && freeTexture_) freeTexture_(texture_, textureSize_);
    texture_ = nullptr;
    textureSize_ = 0;
    if (!lock_) return;
    if (freeBody_)
        freeBody_(data_);
    else
        ::operator delete(data_);
    // The members are reset before the unlock, so the lock is kept in a local.
    ThreadUtil::MutexEx* lock = lock_;
    lock_ = nullptr;
    data_ = nullptr;
    size_ = -1;
    FixedName::clear(pair_);
    ThreadUtil::MutexEx::unlock(lock);
}

}  // namespace vireo::loader
