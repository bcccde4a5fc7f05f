// Reading the records of a checked PHB image in place (layout in PhbFormat.txt): fields by
// offset, self-relative references (0 = none) and lists {s32 offset to the first element,
// u32 count}. Only for images CheckPhbHeader accepted: nothing here checks bounds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Kinet::Controller::Phb {

template <typename T>
inline T Read(const unsigned char* base, std::size_t at) {
    T v;
    std::memcpy(&v, base + at, sizeof v);
    return v;
}
inline float F(const unsigned char* s, std::size_t at) { return Read<float>(s, at); }
// The record a reference field leads to, or null for 0.
inline const unsigned char* Follow(const unsigned char* field) {
    const std::int32_t v = Read<std::int32_t>(field, 0);
    return v ? field + v : nullptr;
}
inline const char* NameAt(const unsigned char* field) { return reinterpret_cast<const char*>(Follow(field)); }
inline Math::Vector Point3(const unsigned char* s, std::size_t at) {
    return Math::Vector(F(s, at), F(s, at + 4), F(s, at + 8), 1.0f);
}
inline std::uint32_t ListCount(const unsigned char* list) { return Read<std::uint32_t>(list, 4); }
// Element i of a record list of elements of the given size.
inline const unsigned char* ListRecord(const unsigned char* list, std::size_t size, std::uint32_t i) {
    return list + Read<std::int32_t>(list, 0) + size * i;
}
// The record reference i of a reference list leads to (null for 0).
inline const unsigned char* ListRef(const unsigned char* list, std::uint32_t i) {
    return Follow(ListRecord(list, 4, i));
}
// The image's object table.
inline const unsigned char* ObjectTable(const void* image) { return static_cast<const unsigned char*>(image) + 60; }

}  // namespace Varn::Kiva::Engine::Kinet::Controller::Phb
