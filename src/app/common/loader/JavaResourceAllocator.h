// The memory of script class files and class packs while they load: global allocation
// under "Vireo.Java", so the loaded script data shows apart in memory reports.
#pragma once
#include <app/common/loader/LoaderFileMemoryAllocators.h>

namespace vireo::loader {

class JavaResourceAllocator : public LabelledFileMemoryAllocator {
public:
    JavaResourceAllocator() : LabelledFileMemoryAllocator("Vireo.Java") {}
    static JavaResourceAllocator* instance();
};

}  // namespace vireo::loader
