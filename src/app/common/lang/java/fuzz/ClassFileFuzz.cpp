// Feeds arbitrary bytes to the class file reader and the image checker; both must refuse
// or accept without reading or writing outside their buffers.
#include <app/common/lang/java/vm/ClassFileLocal.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::lang::java::detail;
    std::vector<std::uint8_t> image;
    if (buildImageFromClassFile(data, size, image)) relocateImage(image.data(), image.size(), 0, 0);
    // The same bytes read as a prepared image.
    std::vector<std::uint8_t> raw(data, data + size);
    relocateImage(raw.data(), raw.size(), 0, 0);
    return 0;
}
