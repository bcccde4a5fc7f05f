// vireo-logo <output.cpp> <namespace> {<symbol> dds <file.dds> | <symbol> luminance <width> <height> <file>}...
// Writes, in the namespace, for each picture
//   const vireo::gui::CompanyLogoPicture& <symbol>();
// over a 128-byte DDS header and the picture's pixels deflated by zlib (the header of a
// luminance picture is made here: one 8-bit channel, no levels). A DDS file must hold a plain
// header and one level right behind it. Exits non-zero naming what it could not read.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The four magic bytes plus the 124-byte header behind them. The pixels of a DDS file start here,
// and luminanceHeader builds a block of the same length, so both picture kinds reach the deflating
// step alike.
constexpr std::size_t kHeaderSize = 128;

// False means the file could not be opened. An empty file gives true and an empty vector, so
// callers test the size themselves.
bool readFile(const char* path, std::vector<std::uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Lowest byte first whatever the host's byte order: 0x1000 is stored as 00 10 00 00.
void put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

// The bytes are widened before shifting because a byte of 0x80 or more, promoted to a signed int,
// would not fit after a shift by 24.
std::uint32_t get32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// Offsets count from the magic. Fields not set here stay zero from the vector's fill.
std::vector<std::uint8_t> luminanceHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> h(kHeaderSize, 0);
    std::memcpy(h.data(), "DDS ", 4);
    put32(&h[4], 124);
    put32(&h[8], 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    put32(&h[12], height);
    put32(&h[16], width);
    // One byte a sample makes the row pitch equal to the width.
    put32(&h[20], width);
    put32(&h[76], 32);
    put32(&h[80], 0x20000);  // luminance
    put32(&h[88], 8);
    put32(&h[92], 0xFF);
    put32(&h[108], 0x1000);  // a texture
    return h;
}

// The cast to unsigned prints numbers, since a uint8_t would go out as a character. The trailing
// comma is legal in an initialiser list.
void writeBytes(std::ostringstream& out, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        if (b % 20 == 0) out << "\n   ";
        out << ' ' << unsigned(bytes[b]) << ',';
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: vireo-logo <output.cpp> <namespace> {<symbol> dds <file> | <symbol> luminance "
                             "<width> <height> <file>}...\n");
        return 2;
    }
    // The text is collected in memory, so a refused picture leaves an existing output file
    // untouched.
    std::ostringstream out;
    out << "// Written by vireo-logo from the boot logo's pictures; not edited by hand.\n"
        << "#include <app/common/gui/product/title/CompanyLogo.h>\n\nnamespace " << argv[2] << " {\n";
    // No step here: the branch that recognises the picture moves i on by 3 or 5 arguments.
    for (int i = 3; i < argc;) {
        const std::string symbol = argv[i];
        const std::string kind = i + 1 < argc ? argv[i + 1] : "";
        std::vector<std::uint8_t> header, pixels, file;
        const char* path = nullptr;
        if (kind == "dds" && i + 2 < argc) {
            path = argv[i + 2];
            i += 3;
            // The size test comes first so that the reads at offsets 4, 80 and 84 stay inside the
            // file. "DX10" announces a second header, which would put the pixels past offset 128.
            if (!readFile(path, &file) || file.size() <= kHeaderSize || std::memcmp(file.data(), "DDS ", 4) != 0 ||
                get32(&file[4]) != 124 || ((get32(&file[80]) & 0x4) && std::memcmp(&file[84], "DX10", 4) == 0)) {
                std::fprintf(stderr, "vireo-logo: %s is no DDS file with a plain header\n", path);
                return 1;
            }
            header.assign(file.begin(), file.begin() + kHeaderSize);
            pixels.assign(file.begin() + kHeaderSize, file.end());
        } else if (kind == "luminance" && i + 4 < argc) {
            const long width = std::strtol(argv[i + 2], nullptr, 10), height = std::strtol(argv[i + 3], nullptr, 10);
            path = argv[i + 4];
            i += 5;
            // Text without a number has become 0 and fails here. The file must hold one byte a
            // sample: 256 by 64 needs 16384 bytes.
            if (width <= 0 || height <= 0 || !readFile(path, &pixels) ||
                pixels.size() != std::size_t(width) * std::size_t(height)) {
                std::fprintf(stderr, "vireo-logo: %s is no %ldx%ld picture of 8-bit samples\n", path, width, height);
                return 1;
            }
            header = luminanceHeader(std::uint32_t(width), std::uint32_t(height));
        } else {
            std::fprintf(stderr, "vireo-logo: picture %s: unknown kind \"%s\" or arguments missing\n", symbol.c_str(),
                         kind.c_str());
            return 2;
        }
        // compress2 takes deflatedSize as the room available and replaces it with the length
        // written, hence the worst-case allocation before and the resize after.
        uLongf deflatedSize = compressBound(uLong(pixels.size()));
        std::vector<std::uint8_t> deflated(deflatedSize);
        if (compress2(deflated.data(), &deflatedSize, pixels.data(), uLong(pixels.size()), Z_BEST_COMPRESSION) != Z_OK) {
            std::fprintf(stderr, "vireo-logo: %s could not be deflated\n", path);
            return 1;
        }
        deflated.resize(deflatedSize);
        out << "\n// " << path << "\nnamespace {\nalignas(16) const std::uint8_t k" << symbol << "Header[] = {";
        writeBytes(out, header);
        out << "\n};\nconst std::uint8_t k" << symbol << "Pixels[] = {";
        writeBytes(out, deflated);
        out << "\n};\n}  // namespace\nconst ::vireo::gui::CompanyLogoPicture& " << symbol
            << "() {\n    static const ::vireo::gui::CompanyLogoPicture picture{k" << symbol << "Header, k" << symbol
            << "Pixels, " << deflated.size() << "u, " << pixels.size() << "u};\n    return picture;\n}\n";
    }
    out << "\n}  // namespace " << argv[2] << "\n";
    const std::string text = out.str();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    // A stream that failed to open or to write stays failed, so testing the flush covers all three
    // steps.
    if (!file.flush()) {
        std::fprintf(stderr, "vireo-logo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
