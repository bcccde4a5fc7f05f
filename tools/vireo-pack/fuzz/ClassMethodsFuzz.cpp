// Arbitrary bytes as a class file: the names the data check reads from it, read again the same
// from the class written back through the renaming writer (renamed to its own name).
#include <cstdlib>
#include <string>
#include <vector>

#include "ClassPackWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string name;
    std::vector<std::string> methods;
    if (!vireo::pack::classMethodNames(data, size, &name, &methods)) return 0;
    vireo::pack::ClassFileBytes file{"fuzz", std::vector<std::uint8_t>(data, data + size)};
    std::string error;
    if (!vireo::pack::renameClass(&file, name, name, &error)) return 0;
    std::string again;
    std::vector<std::string> methodsAgain;
    if (!vireo::pack::classMethodNames(file.bytes.data(), file.bytes.size(), &again, &methodsAgain)) std::abort();
    if (again != name || methodsAgain != methods) std::abort();
    return 0;
}
