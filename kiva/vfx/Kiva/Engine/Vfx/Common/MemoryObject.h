// Objects of the effects engine in its own memory: NewObject constructs a T in a block of the
// category (an orderly stop naming the function when no block can be had), DeleteObject
// destroys one and frees its block (null does nothing).
#pragma once
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <cstdint>
#include <cstdio>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Common {

template <class T, class... Args>
T* NewObject(std::uint32_t category, const char* function, const char* file, std::int32_t line, Args&&... args) {
    void* block = Memory::Malloc(sizeof(T), category, 16, function, file, line);
    if (!block) {
        char cause[160];
        std::snprintf(cause, sizeof cause, "[vfx] %s: no memory", function);
        Io::StopProgram(cause);
    }
    return new (block) T(static_cast<Args&&>(args)...);
}

template <class T>
void DeleteObject(T* object) {
    if (!object) return;
    object->~T();
    Memory::Free(object);
}

}  // namespace Varn::Kiva::Engine::Vfx::Common
