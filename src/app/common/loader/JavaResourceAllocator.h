// The memory of script class files and class packs while they load: global allocation
// under "Vireo.Java", so the loaded script data shows apart in memory reports.
#pragma once
#include <app/common/io/FileStreamListener.h>

namespace vireo::loader {

class JavaResourceAllocator : public io::IFileMemoryAllocator {
public:
    void* allocate(std::size_t size) override;
    void release(void* pointer) override;
    static JavaResourceAllocator* instance();
};

}  // namespace vireo::loader
