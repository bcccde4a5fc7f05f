// Shared by the sound layout tests: a tool-link double that records what is sent, a
// big-endian float reader for those records, and a listener view matrix.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace sdlayouttest {

// Records what the listeners and objects send.
struct LinkDouble : Varn::Kiva::Engine::Sd::Layout::IToolLink {
    bool active = true;
    bool little = false;
    std::vector<std::vector<std::uint8_t>> sent;
    bool IsLinkActive() const override { return active; }
    bool IsLinkLittleEndian() const override { return little; }
    void SendLinkMessage(const std::uint8_t* data, std::uint32_t size) override { sent.emplace_back(data, data + size); }
};

inline float BeF32(const std::uint8_t* p) {
    const std::uint32_t v = std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// A view matrix for a listener standing at (x, y, z), looking down its own axes.
inline Varn::Kiva::Engine::Math::Matrix44 ViewAt(float x, float y, float z) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m.row[3] = Varn::Kiva::Engine::Math::Vector(-x, -y, -z, 1.0f);
    return m;
}

}  // namespace sdlayouttest
