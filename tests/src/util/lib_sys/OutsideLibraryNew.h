// The outside library of the global allocation tests (OutsideLibraryNew.cpp, a shared object).
#pragma once
#include <cstddef>

namespace vireo::test {

__attribute__((visibility("default"))) char* outsideNew(std::size_t size);
__attribute__((visibility("default"))) void outsideDelete(char* block);

}  // namespace vireo::test
