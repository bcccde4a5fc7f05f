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
    lock_ = nullptr;
    data_ = nullptr;
    size_ = -1;
    FixedName::clear(pair_);
    return true;
}

void BgPrefetch::drop() {
    if (!lock_) return;
    if (freeBody_)
        freeBody_(data_);
    else
        ::operator delete(data_);
    ThreadUtil::MutexEx* lock = lock_;
    lock_ = nullptr;
    data_ = nullptr;
    size_ = -1;
    FixedName::clear(pair_);
    ThreadUtil::MutexEx::unlock(lock);
}

}  // namespace vireo::loader
