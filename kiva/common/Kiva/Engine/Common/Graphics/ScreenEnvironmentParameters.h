// The screen-environment parameter record: what one screen-environment object of a layout
// asks of the screen (shadows, their direction, renderer values, colour and filmic
// correction, the celestial sphere, glare, the colour look-up table). The layout fills it
// from the object (ReadScreenEnvironment); the game blends and applies it. Every group
// starts with its presence flag; a group whose flag is 0 holds nothing of use. Plain data,
// owned by the caller. It is the framework's record, kept here below both the layout that
// fills it and the framework, which links the layout.
//
// The record is a full screen filter group: its thirteen groups are the thirteen filter
// records, each at its kind's place and of its kind's size (17,188 bytes in all), so a
// screen environment goes to the filter mixer as it is. The layout fills the leading fields
// of each; the words after them (and every field of the groups it does not fill) stay 0.
#pragma once
#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

struct ScreenEnvironmentParameters {
    static constexpr std::uint32_t kColorTableSize = 4096;  // 16 x 16 x 16 entries

    // Group D: the shadow settings.
    struct GroupD {
        std::uint8_t present;
        std::int32_t mode;
        float split[2];       // pair C
        float bias;           // D float 148
        float fade;           // 0.99
        float range[2];       // pair E, at least 600
        float distance[2];    // pair D
        std::int32_t size[2];  // 800, 800
        float far[2];         // pair A
        float density;        // D float 188
        float last;           // D float 200
        std::int32_t integers[3];  // 8, 1, 20
    };
    // Group SD: the shadow direction.
    struct GroupSD {
        std::uint8_t present;
        float vector[4];
    };
    // Group PM: two renderer values.
    struct GroupPM {
        std::uint8_t present;
        float values[2];
    };
    // Group CS, the colour settings, with the ranges that the CF and CE blocks may replace.
    struct GroupCS {
        std::uint8_t present;
        std::uint8_t flag1;
        float head[3];        // values 5, 4, 21
        float flag2;          // 1.0 or 0.0
        float values[21];     // 20, 15, 13, 14, 6, 23, 9, 8, 7, 56, 18, 17, 16, 57, 11, 12, 2, 0, 3, 1, 22
        float weightA;        // flag 3, or 1.0 with an enabled CF block
        float rangeA[10];     // values 31 to 40 (CF 0 to 9)
        float constantA;      // 1.0
        float rangeB[3];      // values 41 to 43 (CF 10 to 12)
        float constantB;      // 1.0
        float tail[12];       // 44, 45, 46, 47 (CF 13 to 16), 24, 25, 52, 26, 27, 28, 29, 30
        float weightB;        // flag 4, or 1.0 with an enabled CE block
        float rangeC[6];      // values 48, 49, 50, 51, 53, 54 (CE 0 to 5)
        std::uint8_t unfilled[32];
    };
    // A group the layout does not fill, span bytes long.
    template <std::uint32_t Span>
    struct GroupUnfilled {
        std::uint8_t present;
        std::uint8_t unfilled[Span - 1];
    };
    // Group G: the celestial sphere.
    struct GroupG {
        std::uint8_t present;
        std::uint8_t mode;    // G byte 116
        std::uint32_t word;   // G word 104
        float values[9];      // G floats 76, 44, 60, 64, 68, 72, 80, 84, 88
        float vectors[3][4];  // G vectors 32, 48, 92
        float last;           // G float 112
        std::uint8_t unfilled[16];
    };
    // Group B: glare.
    struct GroupB {
        std::uint8_t present;
        std::uint8_t mode;
        float first;
        float values[5];
    };
    // Group FC: filmic correction.
    struct GroupFC {
        std::uint8_t present;
        float values[2];
        std::int32_t integer;
    };
    // Group LUT: the colour look-up table.
    struct GroupLUT {
        std::uint8_t present;
        float weight;
        std::uint32_t table[kColorTableSize];
    };

    // Every field 0.
    void Reset() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

    GroupD d;
    GroupSD sd;
    GroupPM pm;
    GroupCS cs;
    GroupUnfilled<160> x1;  // a record of 148 bytes and 12 that no kind uses
    GroupG g;
    GroupUnfilled<32> x2;
    GroupUnfilled<24> x3;
    GroupUnfilled<12> x4;
    GroupB b;
    GroupFC fc;
    GroupUnfilled<28> x5;
    GroupLUT lut;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
