// Binds native methods by simple class name and method name to the rows of the static
// native table. Names are kept in plain text: the comparison is all that matters.
#include <plat/os/Process.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "JavaVm.h"

namespace vireo::lang::java {

namespace {
const NativeRow kEmptyTable[] = {{"", "", nullptr}};
std::atomic<const NativeRow*> g_rows{kEmptyTable};
}  // namespace

void setNativeTable(const NativeRow* rows) {
    g_rows = rows ? rows : kEmptyTable;
}

void bindNative(ClassRecord* c, MethodRecord* m) {
    m->native = 0;
    const char* className = classNameOf(c);
    const char* slash = std::strrchr(className, '/');
    const std::size_t start = slash ? static_cast<std::size_t>(slash - className) + 1 : 0;
    if (start >= 512) {
        std::printf("class name too long\n");
        plat::os::fatal("[JavaVm] class name too long");
    }
    char simple[512];
    std::snprintf(simple, sizeof simple, "%s", className + start);
    const char* methodName = utf8At(c, m->nameIndex);
    const NativeRow* rows = g_rows.load();
    for (std::uint32_t i = 0; rows[i].className && rows[i].className[0]; ++i) {
        if (std::strcmp(simple, rows[i].className) != 0 || std::strcmp(methodName, rows[i].methodName) != 0)
            continue;
        if (!(m->access & kAccNative)) {
            std::printf("can't find native method [%s/%s]\n", simple, methodName);
            plat::os::fatal("[JavaVm] ordinary method %s.%s is named like a native", simple, methodName);
        }
        m->native = i + 1;
        return;
    }
}

NativeFunction nativeFunctionOf(const MethodRecord* m) {
    return m->native ? g_rows.load()[m->native - 1].function : nullptr;
}

}  // namespace vireo::lang::java
