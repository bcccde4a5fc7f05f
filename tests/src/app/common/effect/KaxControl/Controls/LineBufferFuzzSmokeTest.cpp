// Runs the line-buffer fuzz entry in every build: random programs of buffer operations over
// random line lists, and composed ones that fill the buffer, grow, fade and draw real lines,
// and hand it handles far outside it. The entry aborts on any broken rule, so answering is
// passing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Input {
    std::vector<std::uint8_t> bytes;
    void byte(std::uint8_t b) { bytes.push_back(b); }
    void word(std::uint32_t w) {
        for (int b = 0; b < 4; ++b) byte(std::uint8_t(w >> (8 * b)));
    }
    void real(float f) {
        std::uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        word(w);
    }
    void vector(float x, float y, float z, float w) {
        real(x);
        real(y);
        real(z);
        real(w);
    }
    int run() const { return LLVMFuzzerTestOneInput(bytes.data(), bytes.size()); }
};

TEST(LineBufferFuzzSmoke, RandomProgramsOverRandomLineLists) {
    std::mt19937 random(141);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> input(random() % 900);
        for (std::uint8_t& b : input) b = std::uint8_t(random());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
    const std::uint8_t tooShort[2] = {0, 0};
    EXPECT_EQ(LLVMFuzzerTestOneInput(tooShort, 2), 0);
}

// A three-line buffer given a list of eleven points (ten lines, seven refused), then grown,
// faded, moved and drawn with every vertex capacity edge, and handed handles past its end.
TEST(LineBufferFuzzSmoke, AFullBufferOfRealLinesGrowsFadesAndDraws) {
    for (std::uint8_t sizeByte : {2, 0, 255}) {
        Input in;
        in.byte(sizeByte);
        in.byte(0);
        in.byte(2);  // two entries
        in.vector(1, 0.5f, 0.25f, 1);
        in.byte(11);
        for (int k = 0; k < 11; ++k) in.vector(float(k), float(k % 3), 0, 1);
        in.byte(10);  // all eleven points
        in.vector(0, 1, 0, 1);
        in.byte(0);    // no points
        in.byte(200);  // a count of 72 without any
        // Timing: by time, growTime 20,000, subdivision 4, delay 5,000, fade 10,000.
        in.byte(4);
        in.byte(0);
        in.byte(0);
        in.word(120000);
        in.real(0.5f);
        in.real(4.0f);
        in.word(105000);
        in.word(110000);
        for (std::uint32_t capacity : {0u, 8u, 9u, 16u, 1024u}) {
            in.byte(6);
            in.word(capacity);
            in.real(0.25f);
        }
        for (int frame = 0; frame < 8; ++frame) {
            in.byte(5);
            in.word(5000);
            in.byte(6);
            in.word(1024);
            in.real(0.25f);
        }
        // Fading updates, new lines, third points, bad handles.
        for (std::uint8_t h = 0; h < 8; ++h) {
            in.byte(3);
            in.byte(h);
            in.byte(0);
            in.real(1.0f);
            in.word(100000);
            in.word(110000);
            in.byte(1);
            in.word(6000);
            in.byte(1);
            in.byte(h);
            in.vector(3, 3, 3, 1);
            in.byte(0);
        }
        in.byte(3);
        in.byte(0xFF);
        in.word(0x80000000u);
        in.byte(2);
        in.byte(0xFF);
        in.word(70000);
        for (std::uint32_t capacity : {0u, 23u, 24u, 3072u}) {
            in.byte(7);
            in.word(capacity);
        }
        in.byte(8);
        in.byte(0);
        EXPECT_EQ(in.run(), 0);
    }
}

}  // namespace
