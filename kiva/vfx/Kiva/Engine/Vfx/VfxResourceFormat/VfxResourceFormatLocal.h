// Byte readers and writers of the effect resource records, and their array allocations.
// Only the VfxResourceFormat sources include this.
#pragma once
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat::detail {

constexpr std::uint32_t kCategoryFormat = Common::Memory::kCategoryVfxResourceFormat;
constexpr std::uint32_t kCategoryItems = Common::Memory::kCategoryBridge;  // 72: list items and their arrays

// Reads fields in the file's byte order; a read past end yields 0 and clears ok for good.
class Reader {
public:
    Reader(const std::uint8_t* at, const std::uint8_t* end, bool swap) : at_(at), end_(end), swap_(swap) {
        if (!at_ || at_ > end_) ok_ = false;
    }
    bool Ok() const { return ok_; }
    const std::uint8_t* Here() const { return at_; }
    std::size_t Remaining() const { return ok_ ? std::size_t(end_ - at_) : 0; }
    bool Has(std::size_t n) const { return ok_ && std::size_t(end_ - at_) >= n; }
    bool Fail() { return ok_ = false; }
    void Skip(std::size_t n) {
        if (!Has(n))
            ok_ = false;
        else
            at_ += n;
    }
    bool Copy(void* to, std::size_t n) {
        if (!Has(n)) return ok_ = false;
        if (n) std::memcpy(to, at_, n);
        at_ += n;
        return true;
    }
    std::uint8_t U8() {
        if (!Has(1)) return ok_ = false, 0;
        return *at_++;
    }
    std::uint16_t U16() {
        std::uint16_t v = 0;
        if (!Copy(&v, 2)) return 0;
        return swap_ ? swapBytes16(v) : v;
    }
    std::int16_t S16() { return std::int16_t(U16()); }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        if (!Copy(&v, 4)) return 0;
        return swap_ ? swapBytes32(v) : v;
    }
    float F32() {
        const std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool swap_;
    bool ok_ = true;
};

// Writes fields in the target byte order into a buffer the layout measured.
class Writer {
public:
    Writer(std::uint8_t* at, bool swap) : at_(at), swap_(swap) {}
    std::uint8_t* Here() const { return at_; }
    void U8(std::uint8_t v) { *at_++ = v; }
    void U16(std::uint16_t v) {
        if (swap_) v = swapBytes16(v);
        std::memcpy(at_, &v, 2);
        at_ += 2;
    }
    void S16(std::int16_t v) { U16(std::uint16_t(v)); }
    void U32(std::uint32_t v) {
        if (swap_) v = swapBytes32(v);
        std::memcpy(at_, &v, 4);
        at_ += 4;
    }
    void F32(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Bytes(const void* from, std::size_t n) {
        if (n) std::memcpy(at_, from, n);
        at_ += n;
    }
    void Fill(std::uint8_t v, std::size_t n) {
        std::memset(at_, v, n);
        at_ += n;
    }
    void Skip(std::size_t n) { at_ += n; }

private:
    std::uint8_t* at_;
    bool swap_;
};

// An array of plain values from the effects memory (category 16), zeroed; an orderly stop when
// no memory can be had. Null for count 0.
template <class T>
T* NewValues(std::size_t count, const char* label) {
    if (count == 0) return nullptr;
    void* block = Common::Memory::Malloc(sizeof(T) * count, kCategoryFormat, 16, label, __FILE__, __LINE__);
    if (!block) Common::Io::StopProgram("[VfxResourceFormat] no memory for a record array");
    std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// Default-constructed records held by value (indices, data tables).
template <class T>
T* NewRecords(std::size_t count, const char* label) {
    if (count == 0) return nullptr;
    void* block = Common::Memory::Malloc(sizeof(T) * count, kCategoryFormat, 16, label, __FILE__, __LINE__);
    if (!block) Common::Io::StopProgram("[VfxResourceFormat] no memory for a record array");
    T* records = static_cast<T*>(block);
    for (std::size_t i = 0; i < count; ++i) new (records + i) T();
    return records;
}

template <class T>
void DeleteRecords(T* records, std::size_t count) {
    if (!records) return;
    for (std::size_t i = 0; i < count; ++i) records[i].~T();
    Common::Memory::Free(records);
}

// Element width of a data-table component type: 4, 2, 1, or 0 for an unknown type.
std::uint32_t ComponentWidth(std::uint8_t type);
// Swaps count components of the type at data (4-byte types as 32 bits, 2-byte as 16).
void SwapComponents(std::uint8_t* data, std::uint8_t type, std::uint32_t count);

// A refused input: one line through the effects printer, quiet in fuzz builds.
void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat::detail
