// Writer-built screen-environment chunks for the screen-environment fuzz target: a record of
// the version with every block present (plain blocks with item arrays, the three views, the
// six big-endian blocks), the record's offset in the chunk's first word, as the target reads
// its input.
#pragma once
#include <cstdint>
#include <vector>

#include <writers/LybWriter.h>

namespace laytest {

inline std::vector<std::uint8_t> BuildScreenEnvSample(std::uint8_t version) {
    LybWriter w;
    const std::uint32_t record = w.ScreenEnv("Env", version, 2);
    const std::uint32_t sizes[12] = {16, 72, 52, 212, 68, 64, 120, 48, 44, 32, 28, 132};
    std::uint32_t blocks[12];
    for (std::uint32_t i = 0; i < 12; ++i) {
        blocks[i] = w.ScreenEnvBlock(record, 28 + 4 * i, sizes[i]);
        for (std::uint32_t at = 12; at + 4 <= sizes[i]; at += 4) w.F32(blocks[i] + at, float(at) / 4.0f);
    }
    const std::uint32_t bItems = w.Alloc(2 * 48);
    w.Pointer(blocks[1], 72, 44, bItems);
    w.U32(blocks[1] + 48, 2);
    const std::uint32_t hItems = w.Alloc(48);
    w.Pointer(blocks[7], 48, 20, hItems);
    w.U32(blocks[7] + 24, 1);
    const std::uint32_t name = w.Alloc(16);
    w.U8(name, 'l');
    w.Pointer(blocks[11], 132, 44, name);
    w.U8(blocks[3] + 207, 1);
    w.U8(blocks[3] + 108, 1);
    const std::uint32_t view = w.ScreenEnvView(record, 80, 0x5369, 3);
    w.U8(view + 23, 0x0F);
    w.ScreenEnvView(record, 84, 0x4174, 1);
    w.ScreenEnvView(record, 88, 0x4869, 1);
    const std::uint16_t tags[6] = {0x4353, 0x4643, 0x5344, 0x4346, 0x4345, 0x504D};
    for (std::uint32_t i = 0; i < 6; ++i)
        w.ScreenEnvParams(record, 92 + 4 * i, tags[i], std::uint8_t(i + 2), 0x1F, std::vector<float>(56, 0.5f), i % 2);
    LybWriter::Built built = w.Build(0);
    std::vector<std::uint8_t> chunk(built.Chunk(), built.Chunk() + built.ChunkLength());
    for (int i = 0; i < 4; ++i) chunk[std::size_t(i)] = std::uint8_t(record >> (8 * i));
    return chunk;
}

}  // namespace laytest
