// vireo-debugfont <output.bin> [<ascii font.pcf.gz> <JIS X 0208 font.pcf.gz>]
// Writes the debug text's font bitmap (131,072 bytes: 1024 x 1024 texels, one bit each, in
// the block layout DebugText.h describes; 0 bits are ink). Cell g of 12 x 12 texels (column
// g % 85, row g / 85) holds glyph g: bytes 0x21-0x7E from the ASCII font, JIS X 0208
// characters from the second font at the glyph numbers the debug text gives them. The fonts
// are X11 PCF files (Debian's xfonts-shinonome by default); other cells stay empty.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <zlib.h>

namespace DT = Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;

namespace {

// 85 cells of 12 texels take 1020 of the sheet's 1024 columns, so the last four columns stay
// blank.
constexpr int kCell = 12;

// Appends the unpacked file to out in chunks of up to 64 KB. A file that unpacks to nothing counts
// as a failure.
bool ReadGzip(const char* path, std::vector<std::uint8_t>* out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    std::uint8_t buffer[65536];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) out->insert(out->end(), buffer, buffer + n);
    // gzread returns 0 at the end of the data and a negative number on an error, so only 0 means
    // the whole file was read.
    const bool ok = n == 0;
    gzclose(f);
    return ok && !out->empty();
}

// A PCF bitmap font: metrics, bitmaps and the encoding table.
class PcfFont {
public:
    // The box is measured from the glyph's origin on the baseline: it is right - left texels wide
    // and ascent + descent high. The offset stays 0 until Join fills it in.
    struct Glyph {
        int left = 0, right = 0, ascent = 0, descent = 0;
        std::uint32_t offset = 0;
    };
    // Walks the table directory, whose 16-byte entries start at byte 8, and parses the metrics,
    // bitmaps and encodings in whatever order they come. The parsers append to the vectors, so
    // load each object only once, then call Join before drawing.
    bool Load(const char* path) {
        if (!ReadGzip(path, &data_) || data_.size() < 8 || std::memcmp(data_.data(), "\1fcp", 4) != 0) return false;
        const std::uint32_t tables = Le32(4);
        for (std::uint32_t t = 0; t < tables; ++t) {
            const std::size_t at = 8 + std::size_t(t) * 16;
            if (at + 16 > data_.size()) return false;
            const std::uint32_t type = Le32(at), offset = Le32(at + 12);
            // Each table opens with a four-byte format word, which the parsers read through Le32
            // without a check of their own.
            if (offset + 4 > data_.size()) return false;
            if (type == 1u << 2 && !Metrics(offset)) return false;
            if (type == 1u << 3 && !Bitmaps(offset)) return false;
            if (type == 1u << 5 && !Encodings(offset)) return false;
        }
        return !glyphs_.empty() && !offsets_.empty() && !index_.empty();
    }
    // Glyph of a code (byte1 << 8 | byte2); null when the font has none.
    const Glyph* Find(std::uint32_t code) const {
        const int b1 = int(code >> 8), b2 = int(code & 0xFF);
        if (b1 < min1_ || b1 > max1_ || b2 < min2_ || b2 > max2_) return nullptr;
        // The table is stored row by row, one row for each first byte. With second bytes 0x21 to
        // 0x7E and first bytes from 0x21, code 0x2422 is entry 3 * 94 + 1 = 283.
        const std::uint16_t i = index_[std::size_t((b1 - min1_) * (max2_ - min2_ + 1) + (b2 - min2_))];
        // PCF marks a code without a glyph as 0xFFFF, which fails the test against the glyph
        // count.
        return i < glyphs_.size() && i < offsets_.size() ? &glyphs_[i] : nullptr;
    }
    int MaxDescent() const {
        int d = 0;
        for (const Glyph& g : glyphs_) d = std::max(d, g.descent);
        return d;
    }
    // Ink at (x, y) of the glyph's box.
    bool Ink(const Glyph& g, int x, int y) const {
        const int width = g.right - g.left;
        const int pad = 1 << (bitmapFormat_ & 3);
        // Rows are padded to a multiple of 1, 2, 4 or 8 bytes, as the low two format bits say. A
        // 12-texel row needs 2 bytes and takes 4 when the padding is 4.
        const int rowBytes = ((width + 7) / 8 + pad - 1) / pad * pad;
        const std::size_t at = bitmaps_ + g.offset + std::size_t(y) * rowBytes + std::size_t(x / 8);
        if (at >= data_.size()) return false;
        const bool msbBits = bitmapFormat_ & (1u << 3);
        // For x = 10 this reads the row's second byte, shifted by 5 when the leftmost texel is the
        // highest bit and by 2 otherwise.
        return data_[at] >> (msbBits ? 7 - x % 8 : x % 8) & 1;
    }
    std::size_t Count() const { return glyphs_.size(); }

private:
    // Does no bounds check: the caller must know that four bytes exist at this offset. U32 checks
    // first and gives 0 past the end.
    std::uint32_t Le32(std::size_t at) const {
        return data_[at] | data_[at + 1] << 8 | data_[at + 2] << 16 | std::uint32_t(data_[at + 3]) << 24;
    }
    std::uint32_t U32(std::size_t at, bool big) const {
        if (at + 4 > data_.size()) return 0;
        return big ? std::uint32_t(data_[at]) << 24 | data_[at + 1] << 16 | data_[at + 2] << 8 | data_[at + 3]
                   : Le32(at);
    }
    int U16(std::size_t at, bool big) const {
        if (at + 2 > data_.size()) return 0;
        return big ? data_[at] << 8 | data_[at + 1] : data_[at] | data_[at + 1] << 8;
    }
    // The cast restores the sign, so a stored 0xFFFF becomes -1, as for a glyph that starts left
    // of its origin.
    int S16(std::size_t at, bool big) const { return std::int16_t(U16(at, big)); }
    // The format word itself is little-endian in every table; this bit gives the byte order of the
    // fields after it.
    static bool Big(std::uint32_t format) { return format & (1u << 2); }

    bool Metrics(std::size_t at) {
        const std::uint32_t format = Le32(at);
        const bool big = Big(format);
        // Compressed metrics have a 16-bit count and five bytes a glyph, each biased by 0x80, so
        // 0x86 means 6. The third byte, the advance width, is skipped. The other form has a 32-bit
        // count and 12 bytes a glyph.
        if (format & 0x100) {
            const int count = U16(at + 4, big);
            for (int i = 0; i < count; ++i) {
                const std::size_t m = at + 6 + std::size_t(i) * 5;
                if (m + 5 > data_.size()) return false;
                glyphs_.push_back({data_[m] - 0x80, data_[m + 1] - 0x80, data_[m + 3] - 0x80, data_[m + 4] - 0x80, 0});
            }
        } else {
            const std::uint32_t count = U32(at + 4, big);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::size_t m = at + 8 + std::size_t(i) * 12;
                if (m + 12 > data_.size()) return false;
                glyphs_.push_back({S16(m, big), S16(m + 2, big), S16(m + 6, big), S16(m + 8, big), 0});
            }
        }
        return true;
    }
    bool Bitmaps(std::size_t at) {
        bitmapFormat_ = Le32(at);
        const bool big = Big(bitmapFormat_);
        const std::uint32_t count = U32(at + 4, big);
        for (std::uint32_t i = 0; i < count; ++i) offsets_.push_back(U32(at + 8 + std::size_t(i) * 4, big));
        // Four 32-bit totals, one for each possible row padding, lie between the offsets and the
        // bitmap data.
        bitmaps_ = at + 8 + std::size_t(count) * 4 + 16;
        return bitmaps_ <= data_.size();
    }
    bool Encodings(std::size_t at) {
        const std::uint32_t format = Le32(at);
        const bool big = Big(format);
        min2_ = S16(at + 4, big);
        max2_ = S16(at + 6, big);
        min1_ = S16(at + 8, big);
        max1_ = S16(at + 10, big);
        // An inverted range would make the entry count below meaningless.
        if (max2_ < min2_ || max1_ < min1_) return false;
        const std::size_t n = std::size_t(max2_ - min2_ + 1) * std::size_t(max1_ - min1_ + 1);
        // Entries start at byte 14, after the format word, the four limits and the default
        // character, which is not used.
        for (std::size_t i = 0; i < n; ++i) index_.push_back(std::uint16_t(U16(at + 14 + i * 2, big)));
        return true;
    }
public:
    // Offsets come with the bitmaps table, metrics with theirs: join them once both are read.
    void Join() {
        // Without this step Ink would read every glyph from the start of the bitmap data.
        for (std::size_t i = 0; i < glyphs_.size() && i < offsets_.size(); ++i) glyphs_[i].offset = offsets_[i];
    }

private:
    std::vector<std::uint8_t> data_;
    std::vector<Glyph> glyphs_;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint16_t> index_;
    std::uint32_t bitmapFormat_ = 0;
    std::size_t bitmaps_ = 0;
    // The ranges start out empty, so Find returns null until an encodings table is read.
    int min1_ = 0, max1_ = -1, min2_ = 0, max2_ = -1;
};

void SetInk(std::vector<std::uint8_t>& bitmap, int tx, int ty) {
    if (tx < 0 || ty < 0 || tx >= 1024 || ty >= 1024) return;
    // A block is 4 x 4 texels in two bytes, 256 blocks to a row. Texel (13, 6) lies in block 259
    // at bit 9, which is bit 1 of byte 519.
    const std::uint32_t block = std::uint32_t(ty / 4) * 256 + std::uint32_t(tx / 4);
    const std::uint32_t bit = std::uint32_t(ty % 4) * 4 + std::uint32_t(tx % 4);
    bitmap[2 * block + bit / 8] &= std::uint8_t(~(1u << (bit % 8)));
}

// Draws the glyph into cell g, its baseline at 12 - the font's deepest descent.
void Place(std::vector<std::uint8_t>& bitmap, const PcfFont& font, const PcfFont::Glyph& g, std::uint32_t cell) {
    const int cx = int(cell % DT::kGlyphCells) * kCell, cy = int(cell / DT::kGlyphCells) * kCell;
    // All glyphs of a font share this baseline, so the deepest descender ends on the cell's last
    // row. With a deepest descent of 2, a glyph of ascent 10 starts at row 0.
    const int baseline = kCell - font.MaxDescent();
    const int width = g.right - g.left, height = g.ascent + g.descent;
    for (int y = 0; y < height; ++y) {
        const int ty = baseline - g.ascent + y;
        // Rows and columns outside the cell are dropped, since they would ink the neighbouring
        // glyphs.
        if (ty < 0 || ty >= kCell) continue;
        for (int x = 0; x < width; ++x) {
            const int tx = g.left + x;
            if (tx < 0 || tx >= kCell) continue;
            if (font.Ink(g, x, y)) SetInk(bitmap, cx + tx, cy + ty);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: vireo-debugfont <output.bin> [<ascii.pcf.gz> <jisx0208.pcf.gz>]\n");
        return 2;
    }
    const char* asciiPath = argc == 4 ? argv[2] : "/usr/share/fonts/X11/misc/shnm6x12a.pcf.gz";
    const char* kanjiPath = argc == 4 ? argv[3] : "/usr/share/fonts/X11/misc/shnmk12.pcf.gz";
    PcfFont ascii, kanji;
    if (!ascii.Load(asciiPath)) {
        std::fprintf(stderr, "vireo-debugfont: cannot read the font %s\n", asciiPath);
        return 1;
    }
    if (!kanji.Load(kanjiPath)) {
        std::fprintf(stderr, "vireo-debugfont: cannot read the font %s\n", kanjiPath);
        return 1;
    }
    ascii.Join();
    kanji.Join();
    // A set bit is blank, so the sheet starts empty and Place only clears bits.
    std::vector<std::uint8_t> bitmap(DT::kFontBitmapBytes, 0xFF);
    std::vector<bool> filled(DT::kGlyphCount, false);
    std::uint32_t placed = 0;
    for (std::uint32_t c = 0x21; c <= 0x7E; ++c) {
        if (const PcfFont::Glyph* g = ascii.Find(c)) {
            // For ASCII the character code is itself the cell number.
            Place(bitmap, ascii, *g, c);
            filled[c] = true;
            ++placed;
        }
    }
    for (std::uint32_t j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (std::uint32_t j2 = 0x21; j2 <= 0x7E; ++j2) {
            const std::uint32_t glyph = DT::JisToGlyph(j1 << 8 | j2);
            // Cells below 256 are left to single-byte characters. When two JIS codes lead to one
            // glyph number, the first one found in the font keeps the cell, and placed counts it
            // once.
            if (glyph < 256 || filled[glyph]) continue;
            if (const PcfFont::Glyph* g = kanji.Find(j1 << 8 | j2)) {
                Place(bitmap, kanji, *g, glyph);
                filled[glyph] = true;
                ++placed;
            }
        }
    }
    FILE* out = std::fopen(argv[1], "wb");
    // fclose is part of the test because buffered data may reach the disk only then, and a full
    // disk would show up there.
    if (!out || std::fwrite(bitmap.data(), 1, bitmap.size(), out) != bitmap.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "vireo-debugfont: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("vireo-debugfont: %u glyphs in %s\n", placed, argv[1]);
    return 0;
}
