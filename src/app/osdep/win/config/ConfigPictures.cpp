/*
 * Draws the configuration screen's pad and keyboard pictures in code and wraps them in picture
 * handles. For a pad, a language value picks a group, whose picture is painted on a canvas,
 * encoded as PNG and kept in a shared store; a texture is then made from those bytes. The keyboard
 * is written straight as a DDS image into the same store. One mutex guards the filling, and filled
 * entries are not changed again, so returned pointers stay good after the lock is released.
 */
#include <app/osdep/win/config/ConfigPictures.h>

#include <cstring>
#include <mutex>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/PictureHandle.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/main/GameFlags.h>
#include <zlib.h>

namespace vireo {
namespace {

constexpr std::uint32_t W = kPictureWidth;
constexpr std::uint32_t H = kPictureHeight;

struct Canvas {
    std::vector<std::uint32_t> rgba;  // 0xAABBGGRR read as bytes R, G, B, A
    Canvas() : rgba(std::size_t(W) * H, 0) {}
    // The rectangle is half open: x1 and y1 are not painted, so 300 to 360 covers 60 pixels. Parts
    // outside the canvas are clipped, and an empty or reversed range paints nothing.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t colour) {
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < int(H); ++y)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < int(W); ++x) rgba[std::size_t(y) * W + std::size_t(x)] = colour;
    }
};

// Red goes in the lowest byte, so rgba(200, 200, 210) gives 0xFFD2C8C8; encodePng takes the bytes
// out in the same order.
std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

void put32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t length) {
    put32be(out, std::uint32_t(length));
    // The CRC covers the type and the data but not the length, so it starts here. An offset is
    // kept rather than a pointer because the inserts may move the vector's storage.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    put32be(out, std::uint32_t(::crc32(0, out.data() + start, uInt(out.size() - start))));
}

std::vector<std::uint8_t> encodePng(const Canvas& c) {
    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t(W * 4 + 1) * H);
    for (std::uint32_t y = 0; y < H; ++y) {
        raw.push_back(0);  // no filter
        const auto* row = reinterpret_cast<const std::uint8_t*>(&c.rgba[std::size_t(y) * W]);
        for (std::uint32_t x = 0; x < W; ++x) {
            const std::uint32_t p = c.rgba[std::size_t(y) * W + x];
            raw.push_back(std::uint8_t(p));
            raw.push_back(std::uint8_t(p >> 8));
            raw.push_back(std::uint8_t(p >> 16));
            raw.push_back(std::uint8_t(p >> 24));
        }
        (void)row;
    }
    // compress2 takes the room available in packedSize and replaces it with the bytes written. The
    // vector keeps its larger bound size, so the IDAT chunk must use packedSize.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    // An empty result means failure; padPictureBytes then returns null and tries again on the next
    // call.
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t header[13];
    const std::uint32_t words[2] = {W, H};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) header[i * 4 + b] = std::uint8_t(words[i] >> (24 - 8 * b));
    header[8] = 8;   // bit depth
    header[9] = 6;   // RGBA
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filters
    header[12] = 0;  // no interlace
    chunk(png, "IHDR", header, 13);
    chunk(png, "IDAT", packed.data(), packedSize);
    chunk(png, "IEND", nullptr, 0);
    return png;
}

// The pad: a body, two sticks, a d-pad and four face buttons; the confirm button is the one
// the layout makes confirm (drawn brighter), each language group has its own background.
Canvas drawPad(PadPictureGroup group, bool opposite) {
    Canvas c;
    const int g = int(group);
    c.fill(0, 0, int(W), int(H), rgba(std::uint8_t(20 + 25 * g), 30, std::uint8_t(60 + 10 * g), 255));
    c.fill(212, 120, 812, 380, rgba(200, 200, 210));
    c.fill(300, 200, 360, 260, rgba(60, 60, 60));   // d-pad
    c.fill(420, 280, 480, 340, rgba(40, 40, 40));   // left stick
    c.fill(544, 280, 604, 340, rgba(40, 40, 40));   // right stick
    // The default layout confirms with the bottom button, the opposite one with the right button;
    // the other two keep their colour.
    const std::uint32_t confirm = rgba(250, 240, 80), other = rgba(90, 90, 120);
    c.fill(680, 160, 710, 190, other);                       // up
    c.fill(710, 200, 740, 230, opposite ? confirm : other);  // right
    c.fill(680, 240, 710, 270, opposite ? other : confirm);  // down
    c.fill(650, 200, 680, 230, other);                       // left
    // A label strip per control, one bar per language group to tell them apart.
    for (int i = 0; i <= g; ++i) c.fill(40 + i * 24, 420, 58 + i * 24, 450, rgba(255, 255, 255));
    return c;
}

// An empty vector means not made yet. The second index of pads is 1 for the opposite confirm
// layout.
struct Store {
    std::mutex mutex;
    std::vector<std::uint8_t> pads[int(PadPictureGroup::kCount)][2];
    std::vector<std::uint8_t> keyboard;
};

Store& store() {
    static Store s;
    return s;
}

void put32le(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::vector<std::uint8_t> makeKeyboard() {
    // 4 bytes of magic, 124 of header and 1024 * 480 * 4 of pixels make 128 + 1,966,080 =
    // 1,966,208. The buffer starts zeroed, so header fields not set below are 0.
    std::vector<std::uint8_t> dds(kKeyboardPictureSize, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    std::uint8_t* h = dds.data() + 4;
    put32le(h + 0, 124);      // header size
    put32le(h + 4, 0x100F);   // caps, height, width, pitch, pixel format
    put32le(h + 8, H);
    put32le(h + 12, W);
    put32le(h + 16, W * 4);   // pitch
    put32le(h + 24, 1);       // one level
    std::uint8_t* pf = h + 72;
    put32le(pf + 0, 32);      // pixel format size
    put32le(pf + 4, 0x41);    // RGB with alpha
    put32le(pf + 12, 32);     // bits per pixel
    put32le(pf + 16, 0x00FF0000u);
    put32le(pf + 20, 0x0000FF00u);
    put32le(pf + 24, 0x000000FFu);
    put32le(pf + 28, 0xFF000000u);
    put32le(h + 104, 0x1000); // texture
    // Keys: rows of grey caps on a dark board; pixels are little-endian B, G, R, A words.
    std::uint8_t* pixels = dds.data() + 128;
    for (std::uint32_t y = 0; y < H; ++y) {
        for (std::uint32_t x = 0; x < W; ++x) {
            // Rows repeat every 80 lines with a 64-line cap, columns every 64 pixels with a
            // 56-pixel cap: 5 rows of 16 keys. At x = 70, y = 50 the remainders are 6 and 10, a
            // key; at y = 110 the row remainder is 70, a gap. y >= 40 comes first because the
            // unsigned y - 40 would wrap below it.
            const bool key = (y >= 40 && y < 440) && ((y - 40) % 80) < 64 && (x % 64) >= 4 && (x % 64) < 60;
            put32le(pixels + (std::size_t(y) * W + x) * 4, key ? 0xFFC8C8C8u : 0xFF202028u);
        }
    }
    return dds;
}

}  // namespace

bool padPictureGroup(std::int32_t language, PadPictureGroup* out) {
    // Indexed by the language value: 1, 2 and 7 share English, 9 and 10 share TraditionalChinese.
    static const PadPictureGroup kByLanguage[11] = {
        PadPictureGroup::Japanese, PadPictureGroup::English, PadPictureGroup::English, PadPictureGroup::Italian,
        PadPictureGroup::German,   PadPictureGroup::French,  PadPictureGroup::Spanish, PadPictureGroup::English,
        PadPictureGroup::Korean,   PadPictureGroup::TraditionalChinese, PadPictureGroup::TraditionalChinese,
    };
    if (language < 0 || language > 10) return false;
    if (out) *out = kByLanguage[language];
    return true;
}

const std::uint8_t* padPictureBytes(PadPictureGroup group, bool confirmOpposite, std::uint32_t* size) {
    if (int(group) < 0 || group >= PadPictureGroup::kCount) return nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::uint8_t>& png = s.pads[int(group)][confirmOpposite ? 1 : 0];
    // Drawn and compressed with the lock held, so a second thread waits and cannot refill a vector
    // whose pointer has already been handed out.
    if (png.empty()) png = encodePng(drawPad(group, confirmOpposite));
    if (png.empty()) return nullptr;
    if (size) *size = std::uint32_t(png.size());
    return png.data();
}

const std::uint8_t* padPictureForLanguage(std::int32_t language, std::uint32_t* size) {
    PadPictureGroup group;
    if (!padPictureGroup(language, &group)) return nullptr;
    // The layout flag is read at the call, so a picture fetched earlier keeps its old layout after
    // the option changes.
    return padPictureBytes(group, confirmLayoutOppositeFlag, size);
}

const std::uint8_t* keyboardPictureBytes() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.keyboard.empty()) s.keyboard = makeKeyboard();
    return s.keyboard.data();
}

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

Alt::Handle* createPadPicture(std::int32_t language) {
    std::uint32_t size = 0;
    const std::uint8_t* png = padPictureForLanguage(language, &size);
    if (!png) return nullptr;
    RI::Texture* texture = RI::CreateTextureFromMemory(png, size, 0);
    auto* handle = new (::Varn::Kiva::Engine::Memory::MakeTag(nullptr)) Alt::PictureHandle(texture);
    // No handle exists to delete the texture later, so it is destroyed here.
    if (!handle) RI::DestroyTexture(texture);
    return handle;
}

Alt::Handle* createKeyboardPicture() {
    // The handle only borrows the bytes: they stay in the picture store.
    auto* bytes = const_cast<std::uint8_t*>(keyboardPictureBytes());
    return new (::Varn::Kiva::Engine::Memory::MakeTag(nullptr)) Alt::PictureHandle(bytes, kKeyboardPictureSize);
}

}  // namespace vireo
