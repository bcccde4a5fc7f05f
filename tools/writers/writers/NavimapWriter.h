// Writes the scene pack's "navimap" entry (src/app/common/scene/datasheet/NavimapFormat.txt):
// a GENP document with the header and one dictionary of the map number, the sizes, the
// pictures and the tiles. Keys are written by name, integers in their shortest form, floats as
// single precision; every value is written as given, so tests can also build refused
// documents. Header-only: vireo-pack and the tests share it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::writers {

struct NavimapPicture {
    std::uint32_t id = 0;  // (group << 16) | layer
    float x = 0.0f, z = 0.0f;
};

struct NavimapTile {
    std::int32_t group = 0, layer = 0;
    float x = 0.0f, z = 0.0f, w = 0.0f, d = 0.0f, ry = 0.0f;
    std::int32_t value = 0;
    std::int32_t u = 0, v = 0, uw = 0, vh = 0;  // all 0: not written (the whole picture)
    std::string box;                            // empty: not written
};

struct NavimapDocument {
    std::int32_t map = 0, blockSize = 0, textureSize = 0;
    std::vector<NavimapPicture> pictures;
    std::vector<NavimapTile> tiles;
};

class NavimapWriter {
public:
    static std::vector<std::uint8_t> write(const NavimapDocument& doc) {
        NavimapWriter w;
        w.raw("GENP", 4);
        w.byte(1);
        w.dict(5);
        w.key("map").integer(doc.map);
        w.key("blockSize").integer(doc.blockSize);
        w.key("textureSize").integer(doc.textureSize);
        w.key("pictures").list(std::uint32_t(doc.pictures.size()));
        for (const NavimapPicture& p : doc.pictures) {
            w.dict(3);
            w.key("id").integer(std::int64_t(p.id));
            w.key("x").real(p.x);
            w.key("z").real(p.z);
        }
        w.key("tiles").list(std::uint32_t(doc.tiles.size()));
        for (const NavimapTile& t : doc.tiles) {
            const bool region = t.u || t.v || t.uw || t.vh;
            w.dict(8 + (region ? 4u : 0u) + (t.box.empty() ? 0u : 1u));
            w.key("group").integer(t.group);
            w.key("layer").integer(t.layer);
            w.key("x").real(t.x);
            w.key("z").real(t.z);
            w.key("w").real(t.w);
            w.key("d").real(t.d);
            w.key("ry").real(t.ry);
            w.key("value").integer(t.value);
            if (region) {
                w.key("u").integer(t.u);
                w.key("v").integer(t.v);
                w.key("uw").integer(t.uw);
                w.key("vh").integer(t.vh);
            }
            if (!t.box.empty()) w.key("box").text(t.box);
        }
        return w.bytes_;
    }

private:
    std::vector<std::uint8_t> bytes_;

    NavimapWriter& byte(std::uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    NavimapWriter& raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    NavimapWriter& be32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) byte(std::uint8_t(v >> s));
        return *this;
    }
    NavimapWriter& key(const char* name) {
        byte(0x84);
        return raw(name, std::strlen(name) + 1);
    }
    NavimapWriter& integer(std::int64_t v) {
        if (v >= 0 && v <= 127) return byte(std::uint8_t(v));
        if (v >= -32 && v < 0) return byte(std::uint8_t(256 + v));
        if (v >= 0 && v <= 0xffffffffLL && v > 0x7fffffffLL) return byte(0x8D).be32(std::uint32_t(v));
        return byte(0x8C).be32(std::uint32_t(std::int32_t(v)));
    }
    NavimapWriter& real(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return byte(0x90).be32(bits);
    }
    NavimapWriter& text(const std::string& s) {
        byte(0xA6);
        return raw(s.c_str(), s.size() + 1);
    }
    NavimapWriter& list(std::uint32_t count) { return count < 16 ? byte(std::uint8_t(0xC0 + count)) : byte(0xA9).be32(count); }
    NavimapWriter& dict(std::uint32_t count) { return count < 16 ? byte(std::uint8_t(0xD0 + count)) : byte(0xAF).be32(count); }
};

}  // namespace vireo::writers
