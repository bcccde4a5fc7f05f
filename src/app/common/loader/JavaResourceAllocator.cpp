#include <app/common/loader/JavaResourceAllocator.h>

#include <util/lib_sys/GlobalNew.h>

#include <new>

namespace vireo::loader {

void* JavaResourceAllocator::allocate(std::size_t size) {
    return allocateTagged(size, "Vireo.Java");
}

void JavaResourceAllocator::release(void* pointer) {
    ::operator delete(pointer);
}

JavaResourceAllocator* JavaResourceAllocator::instance() {
    static JavaResourceAllocator allocator;
    return &allocator;
}

}  // namespace vireo::loader
