// The header check a streamed block's light set gets before its data goes to the renderer's
// light-probe store: bytes 0-15 of the light-probe data ("BLPO", little-endian). Bad or old
// headers are reported and the data is still handed on; data too short to hold the header is
// reported as bad and not handed on. Any thread (no state).
#pragma once
#include <cstdint>

namespace vireo::field {

struct LightSetHeaderCheck {
    bool handOn = false;  // the data goes to the light-probe store
    bool bad = false;     // reported "不正"
    bool old = false;     // reported "古い"
    float value8 = 0.0f;  // the header's floats at bytes 8 and 12 (0 and 1 before version 4)
    float value12 = 1.0f;
};

LightSetHeaderCheck checkLightSetHeader(const std::uint8_t* data, std::int64_t size, std::int32_t location,
                                        std::int32_t block, std::int32_t lightSet);

}  // namespace vireo::field
