// Shared by the sound layout tests: a tool-link double that records what is sent, a
// big-endian float reader for those records, and a listener view matrix.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cstdio>
#include <sstream>
#include <string>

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

// The manager's side of a frame for the kinds: records candidates, and the boxes that hold
// the listener lower the volume by insideVolume.
struct FrameRecorder : Varn::Kiva::Engine::Sd::Layout::ILayoutFrame {
    struct Entry {
        Varn::Kiva::Engine::Sd::Layout::SoundObject* object;
        float volume;
    };
    std::vector<Entry> entries;
    bool accept = true;
    bool insideBox = false;
    float insideVolume = 0.5f;
    float insideFilter = 0.25f;
    bool RegisterCandidate(Varn::Kiva::Engine::Sd::Layout::SoundObject* object, std::uint8_t, std::int32_t,
                           float volume) override {
        entries.push_back({object, volume});
        return accept;
    }
    float GetAbGroupFactor(std::uint16_t) const override { return 1.0f; }
    void PushObstructionCandidate(Varn::Kiva::Engine::Sd::Layout::SoundObject*) override {}
    struct ExtValue {
        std::int32_t objectId;
        std::int32_t funcNo;
        float value;
    };
    std::vector<ExtValue> extValues;
    void SendExtValue(const Varn::Kiva::Engine::Sd::Layout::SoundExtValue& v) override {
        extValues.push_back({v.objectId, v.functionNo, v.value});
    }
    bool InsideObstructionFactors(float& volume, float& filter) override {
        filter = 1.0f;
        if (!insideBox) return false;
        volume *= insideVolume;
        filter *= insideFilter;
        return true;
    }
};

// What an object writes as its layout text block.
inline std::string WriteObjectText(Varn::Kiva::Engine::Sd::Layout::SoundObject& o) {
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    o.WriteText(f);
    std::string out(std::size_t(std::ftell(f)), '\0');
    std::rewind(f);
    const std::size_t got = std::fread(out.data(), 1, out.size(), f);
    out.resize(got);
    std::fclose(f);
    return out;
}

// Feeds an object block's key lines to the object as a page's reader does; false at the
// first key that fails.
inline bool ReadObjectText(Varn::Kiva::Engine::Sd::Layout::SoundObject& o, const std::string& text) {
    namespace LT = Varn::Kiva::Engine::Sd::Layout::LayoutText;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';') continue;
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        const char* key = LT::NextToken(buffer.data());
        if (!key) return false;
        const std::string k = key;
        if (k == "EndOfSoundObject" || k == "ObjectID") continue;
        if (!o.ReadTextKey(key)) return false;
    }
    return true;
}

}  // namespace sdlayouttest
