// The 16-byte value the scene passes around: a command argument slot and the two values of
// a callback request. Holds a 32-bit word in its first word (the other words 0), a name in
// sort-key form, four floats, or a caller-owned pointer in its first 8 bytes.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <cstring>

namespace vireo::scene {

struct SceneValue16 {
    std::uint32_t words[4] = {0, 0, 0, 0};

    static SceneValue16 ofInt(std::int32_t v) {
        SceneValue16 s;
        s.words[0] = static_cast<std::uint32_t>(v);
        return s;
    }
    static SceneValue16 ofFloat(float v) {
        SceneValue16 s;
        std::memcpy(&s.words[0], &v, sizeof v);
        return s;
    }
    // The name as two big-endian 64-bit halves (each half byte-reversed in memory).
    static SceneValue16 ofName(const FixedName& name) {
        const FixedName::SortKey key = FixedName::toSortKey(name);
        SceneValue16 s;
        std::memcpy(&s.words[0], &key.high, 8);
        std::memcpy(&s.words[2], &key.low, 8);
        return s;
    }
    static SceneValue16 ofVector(const Varn::Kiva::Engine::Math::Vector& v) {
        SceneValue16 s;
        const float f[4] = {v.x, v.y, v.z, v.w};
        std::memcpy(s.words, f, sizeof f);
        return s;
    }
    // The pointer fills the first 8 bytes whole (a 64-bit host keeps every bit).
    static SceneValue16 ofPointer(const void* p) {
        SceneValue16 s;
        const std::uintptr_t bits = reinterpret_cast<std::uintptr_t>(p);
        static_assert(sizeof bits <= 8, "a pointer must fit the first 8 bytes of a slot");
        std::memcpy(s.words, &bits, sizeof bits);
        return s;
    }

    std::int32_t asInt() const { return static_cast<std::int32_t>(words[0]); }
    float asFloat() const {
        float f;
        std::memcpy(&f, &words[0], sizeof f);
        return f;
    }
    FixedName asName() const {
        FixedName::SortKey key;
        std::memcpy(&key.high, &words[0], 8);
        std::memcpy(&key.low, &words[2], 8);
        FixedName name;
        for (int i = 0; i < 8; ++i) {
            name.chars[i] = static_cast<char>(key.high >> (56 - 8 * i));
            name.chars[8 + i] = static_cast<char>(key.low >> (56 - 8 * i));
        }
        return name;
    }
    Varn::Kiva::Engine::Math::Vector asVector() const {
        float f[4];
        std::memcpy(f, words, sizeof f);
        return {f[0], f[1], f[2], f[3]};
    }
    void* asPointer() const {
        std::uintptr_t bits = 0;
        std::memcpy(&bits, words, sizeof bits);
        return reinterpret_cast<void*>(bits);
    }
};

inline bool operator==(const SceneValue16& a, const SceneValue16& b) {
    return std::memcmp(a.words, b.words, sizeof a.words) == 0;
}

}  // namespace vireo::scene
