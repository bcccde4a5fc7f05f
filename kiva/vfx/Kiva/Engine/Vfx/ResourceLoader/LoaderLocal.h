// The pieces the three conversion loaders share: field reads and in-place swaps, the chunk and
// list walks with their bounds, and the one block each loader allocates. Loader sources only.
#pragma once
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceBaseAttribute.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Varn::Kiva::Engine::Vfx::ResourceLoader::detail {

inline std::uint32_t R32(const std::uint8_t* p, bool swap) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24) : v;
}
inline std::uint16_t R16(const std::uint8_t* p, bool swap) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? std::uint16_t((v >> 8) | (v << 8)) : v;
}
inline void S32(std::uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}
inline void S16(std::uint8_t* p) {
    std::swap(p[0], p[1]);
}
inline void S32n(std::uint8_t* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) S32(p + 4 * i);
}
inline void S16n(std::uint8_t* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) S16(p + 2 * i);
}
inline std::uint32_t Width(std::uint8_t type) { return VfxResourceFormat::GetComponentWidth(type); }
// count components of the type at p in the other order.
inline void SwapComponents(std::uint8_t* p, std::uint8_t type, std::uint64_t count) {
    const std::uint32_t w = Width(type);
    if (w == 4)
        S32n(p, count);
    else if (w == 2)
        S16n(p, count);
}

// A refused image: one line through the effects printer, quiet in fuzz builds.
void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Calls chunk(type, body, size) for every chunk from start; false when a chunk runs past the
// image, the chunks do not end at its end, or chunk answers false.
template <class F>
bool WalkChunks(std::uint8_t* image, std::uint32_t size, std::uint64_t start, bool swap, F&& chunk) {
    std::uint64_t at = start;
    while (at != size) {
        if (at > size || size - at < 8)
            return Refuse("[ResourceLoader] chunk head at %llu runs past the image", (unsigned long long)at),
                   false;
        const std::uint32_t body = R32(image + at + 4, swap);
        if (body > size - at - 8)
            return Refuse("[ResourceLoader] chunk at %llu runs past the image", (unsigned long long)at),
                   false;
        if (!chunk(image[at], image + at + 8, body)) return false;
        at += 8 + std::uint64_t(body);
    }
    return true;
}

// The records of one list body: record(rec, available) answers the record's size (0: it does
// not fit) and does its work; false on damage. count: the list's count.
template <class F>
bool WalkRecords(std::uint8_t* body, std::uint32_t size, bool swap, std::uint32_t* count, F&& record) {
    if (size < 4) return Refuse("[ResourceLoader] list without its count"), false;
    *count = R32(body, swap);
    std::uint64_t at = 4;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::uint64_t step = at < size ? record(body + at, size - at) : 0;
        if (step == 0)
            return Refuse("[ResourceLoader] record %u of %u does not fit its chunk", i, *count), false;
        at += step;
    }
    return true;
}

// The names of one list body (a word, the text, a zero each): name(text) per name.
template <class F>
bool WalkNames(std::uint8_t* body, std::uint32_t size, bool swap, std::uint32_t* count, F&& name) {
    return WalkRecords(body, size, swap, count,
                       [&](std::uint8_t* rec, std::uint64_t available) -> std::uint64_t {
                           if (available < 5) return 0;
                           const void* zero = std::memchr(rec + 4, 0, std::size_t(available - 4));
                           if (!zero) return 0;
                           if (!name(reinterpret_cast<const char*>(rec + 4))) return 0;
                           return std::uint64_t(static_cast<const std::uint8_t*>(zero) - rec) + 1;
                       });
}

// One block of the effects memory for a loaded image: its descriptor, its tables and, when
// asked, the image copy, each on 16 bytes.
class Block {
public:
    std::size_t Add(std::size_t bytes) {
        size_ = (size_ + 15) & ~std::size_t(15);
        const std::size_t at = size_;
        size_ += bytes;
        return at;
    }
    std::uint8_t* Allocate(const char* label) {
        base_ = static_cast<std::uint8_t*>(Common::Memory::Malloc(
            size_, Common::Memory::kCategoryResourceLoader, 16, label, __FILE__, __LINE__));
        if (base_) std::memset(base_, 0, size_);
        return base_;
    }
    template <class T>
    T* At(std::size_t offset) const {
        return reinterpret_cast<T*>(base_ + offset);
    }

private:
    std::size_t size_ = 0;
    std::uint8_t* base_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Vfx::ResourceLoader::detail
