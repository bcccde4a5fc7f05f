// Runs the attribute table fuzz entry in every build over a host table and a record with
// random bytes changed: every query must answer without a fault (the sanitizer builds check
// the reads).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Be32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (24 - 8 * i)));
}
void Le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Mode byte 0, then two columns over eight rows of four bytes.
std::vector<std::uint8_t> HostInput() {
    std::vector<std::uint8_t> b{0};
    Be32(b, 2), Be32(b, 8), b.insert(b.end(), {4, 0, 0, 0});
    for (int c = 0; c < 2; ++c) Be32(b, 0x1000u + std::uint32_t(c)), Be32(b, 0), b.insert(b.end(), {1, 4, 12, 0});
    for (int i = 0; i < 32; ++i) b.push_back(std::uint8_t(i * 7));
    return b;
}

// Mode byte 1, then a chunk whose record at 4 has two columns, rows and a named value.
std::vector<std::uint8_t> RecordInput() {
    std::vector<std::uint8_t> c(200, 0);
    const std::uint32_t r = 4;
    Le32(c, r + 28, 80);   // row counts
    Le32(c, 80 + 12, 2), Le32(c, 104 + 12, 2);
    Le32(c, r + 36, 128);  // named values
    Le32(c, r + 40, 1);
    Le32(c, 128, 160), Le32(c, 140, 5);
    c[r + 49] = 4;
    Le32(c, r + 52, 144);  // columns
    Le32(c, r + 56, 2);
    Le32(c, 144, 160), c[152] = 1, c[153] = 4, c[154] = 12;
    c[165] = 0, c[166] = 1, c[167] = 9;
    Le32(c, r + 64, 168);  // rows
    for (int i = 0; i < 8; ++i) c[168 + std::size_t(i)] = std::uint8_t(0xA0 + i);
    c[160] = 'S', c[161] = 'h', c[162] = 0;
    std::vector<std::uint8_t> b{1};
    b.insert(b.end(), c.begin(), c.end());
    return b;
}

TEST(AttributeFuzzSmoke, DamagedTablesAnswerWithoutFault) {
    std::mt19937 random(50);
    for (const std::vector<std::uint8_t>& good : {HostInput(), RecordInput()}) {
        LLVMFuzzerTestOneInput(good.data(), good.size());
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> input = good;
            const int changes = 1 + int(random() % 4);
            for (int k = 0; k < changes; ++k) {
                const std::size_t at = 1 + random() % (input.size() - 1);
                input[at] = random() % 3 == 0 ? 0xFF : std::uint8_t(random());
            }
            if (random() % 5 == 0) input.resize(1 + random() % (input.size() - 1));
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
    }
}

}  // namespace
