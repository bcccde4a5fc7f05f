// Build-time generator of the code page 932 tables: asks the C library's iconv about
// every single byte, every double-byte code and every UTF-16 unit, and writes the
// answers as a C++ source. Usage: plat_text_cp932_gen OUTPUT.cpp
#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTrailCount = 188;  // 0x40-0xFC without 0x7F

// Converts inBytes with cd; returns the output length, or -1 when iconv refuses or
// leaves input unconsumed.
int convert(iconv_t cd, const unsigned char* in, std::size_t inLength, unsigned char* out, std::size_t outCapacity) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* dst = reinterpret_cast<char*>(out);
    std::size_t srcLeft = inLength, dstLeft = outCapacity;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == std::size_t(-1)) return -1;
    std::size_t flushLeft = dstLeft;
    if (iconv(cd, nullptr, nullptr, &dst, &flushLeft) == std::size_t(-1)) return -1;
    if (srcLeft != 0) return -1;
    return int(outCapacity - flushLeft);
}

// One UTF-16 unit from a CP932 byte sequence; -1 when unmapped or not exactly one unit.
int decode(iconv_t cd, const unsigned char* in, std::size_t length) {
    unsigned char out[16];
    int n = convert(cd, in, length, out, sizeof out);
    if (n != 2) return -1;
    return out[0] | (out[1] << 8);
}

int trailByte(int column) { return column < 0x3F ? 0x40 + column : 0x41 + column; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    iconv_t toUnicode = iconv_open("UTF-16LE", "CP932");
    iconv_t fromUnicode = iconv_open("CP932", "UTF-16LE");
    if (toUnicode == iconv_t(-1) || fromUnicode == iconv_t(-1)) {
        std::fprintf(stderr, "iconv has no CP932 converter\n");
        return 1;
    }

    static std::uint16_t single[256];
    static bool lead[256];
    for (int b = 0; b < 256; ++b) {
        unsigned char byte = static_cast<unsigned char>(b);
        iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
        char* src = reinterpret_cast<char*>(&byte);
        unsigned char out[16];
        char* dst = reinterpret_cast<char*>(out);
        std::size_t srcLeft = 1, dstLeft = sizeof out;
        std::size_t r = iconv(toUnicode, &src, &srcLeft, &dst, &dstLeft);
        if (r == std::size_t(-1) && errno == EINVAL) {
            lead[b] = true;  // the byte starts a double-byte code
        } else if (r != std::size_t(-1) && sizeof out - dstLeft == 2) {
            single[b] = std::uint16_t(out[0] | (out[1] << 8));
        }
    }

    static int rowOfLead[256];
    int rows = 0;
    for (int b = 0; b < 256; ++b) rowOfLead[b] = lead[b] ? ++rows : 0;
    static std::uint16_t table[256][kTrailCount];
    for (int b = 0; b < 256; ++b) {
        if (!lead[b]) continue;
        for (int c = 0; c < kTrailCount; ++c) {
            unsigned char code[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(trailByte(c))};
            int unit = decode(toUnicode, code, 2);
            table[rowOfLead[b] - 1][c] = unit < 0 ? 0 : std::uint16_t(unit);
        }
    }

    // The reverse direction is iconv's own choice, so duplicates (NEC and IBM rows)
    // encode the way iconv encodes them.
    static std::uint16_t reverse[65536];
    for (int u = 1; u < 65536; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        unsigned char in[2] = {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)};
        unsigned char out[8];
        int n = convert(fromUnicode, in, 2, out, sizeof out);
        if (n == 1) reverse[u] = out[0];
        if (n == 2) reverse[u] = std::uint16_t(out[0] << 8 | out[1]);
    }
    static int pageOf[256];
    int pages = 0;
    for (int hi = 0; hi < 256; ++hi) {
        for (int lo = 0; lo < 256; ++lo) {
            if (reverse[hi << 8 | lo]) {
                pageOf[hi] = ++pages;
                break;
            }
        }
    }

    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated at build time from iconv's CP932 converter. Do not edit.\n");
    std::fprintf(f, "#include \"Cp932Tables.h\"\n\nnamespace plat::text::detail {\n\n");
    std::fprintf(f, "const std::uint16_t kCp932Single[256] = {");
    for (int b = 0; b < 256; ++b) std::fprintf(f, "%s0x%04X,", b % 12 ? " " : "\n    ", single[b]);
    std::fprintf(f, "\n};\n\nconst std::uint8_t kCp932LeadRow[256] = {");
    for (int b = 0; b < 256; ++b) std::fprintf(f, "%s%d,", b % 16 ? " " : "\n    ", rowOfLead[b]);
    std::fprintf(f, "\n};\n\nconst int kCp932RowCount = %d;\n\n", rows);
    std::fprintf(f, "const std::uint16_t kCp932Double[][kCp932TrailCount] = {\n");
    for (int r = 0; r < rows; ++r) {
        std::fprintf(f, "    {");
        for (int c = 0; c < kTrailCount; ++c) std::fprintf(f, "%s0x%04X,", c % 12 ? " " : "\n        ", table[r][c]);
        std::fprintf(f, "\n    },\n");
    }
    std::fprintf(f, "};\n\nconst std::uint8_t kUtf16Page[256] = {");
    for (int hi = 0; hi < 256; ++hi) std::fprintf(f, "%s%d,", hi % 16 ? " " : "\n    ", pageOf[hi]);
    std::fprintf(f, "\n};\n\nconst std::uint16_t kUtf16ToCp932[][256] = {\n");
    for (int hi = 0; hi < 256; ++hi) {
        if (!pageOf[hi]) continue;
        std::fprintf(f, "    {");
        for (int lo = 0; lo < 256; ++lo) std::fprintf(f, "%s0x%04X,", lo % 12 ? " " : "\n        ", reverse[hi << 8 | lo]);
        std::fprintf(f, "\n    },\n");
    }
    std::fprintf(f, "};\n\n}  // namespace plat::text::detail\n");
    if (std::fclose(f) != 0) return 1;
    iconv_close(toUnicode);
    iconv_close(fromUnicode);
    return 0;
}
