// An outside library for the global allocation tests: a shared object of its own, as a Vulkan
// layer or driver is, whose new and delete the program's global operators serve.
#include "OutsideLibraryNew.h"

namespace vireo::test {

// The first byte is written after new returns, so new is called, not jumped to: its return
// address lies in this library.
char* outsideNew(std::size_t size) {
    char* block = new char[size];
    block[0] = 0;
    return block;
}
void outsideDelete(char* block) { delete[] block; }

}  // namespace vireo::test
