/*
 * Hands out one shared allocator, built on the first call to instance().
 */
#include <app/common/loader/JavaResourceAllocator.h>

namespace vireo::loader {

JavaResourceAllocator* JavaResourceAllocator::instance() {
    static JavaResourceAllocator allocator;
    return &allocator;
}

}  // namespace vireo::loader
