/*
 * Sizes a ribbon grid, writes its triangle strip into an index buffer and packs single ribbon
 * vertices. setup must succeed before build, because build takes both buffer sizes from the counts
 * setup leaves and refuses when they are 0. The strip runs left to right on even rows and right to
 * left on odd ones, with repeated indices joining the rows, so one draw covers the whole grid.
 */
#include "LocusShape.h"

#include <algorithm>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::Resource {

namespace {
// The product is truncated, not rounded: 0.5 gives 127.
std::uint32_t packByte(float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); }
std::uint32_t pack(float r, float g, float b, float a) {
    return packByte(r) | packByte(g) << 8 | packByte(b) << 16 | packByte(a) << 24;
}
// Bytes go out lowest first whatever the host's byte order, which puts red at the lowest address
// of a packed colour.
void put32(std::uint8_t* at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
}
void putFloat(std::uint8_t* at, float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    put32(at, word);
}
}  // namespace

void encodeRibbonVertex(void* destination, const void* record) {
    const RibbonVertexRecord& r = *static_cast<const RibbonVertexRecord*>(record);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    putFloat(out + 0, r.position->x);
    putFloat(out + 4, r.position->y);
    putFloat(out + 8, r.position->z);
    put32(out + 12, pack(r.colour->x, r.colour->y, r.colour->z, r.colour->w));
    putFloat(out + 16, r.texture->x);
    putFloat(out + 20, r.texture->y);
    const Vector& n = *r.normal;
    // x, y and z map -1..1 onto 0..1 before packing; w gets no bias, so w 1 packs to 127 and a
    // negative w to 0.
    put32(out + 24, pack(n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, n.w * 0.5f));
    putFloat(out + 28, r.texture->w);
}

bool LocusShape::setup(std::int32_t rows, std::int32_t columns, const void* work) {
    vertexCount_ = indicesPerRow_ = indexCount_ = 0;
    rows_ = columns_ = 0;
    // Computed in 64 bits so that oversized inputs cannot wrap past the limit check. 65536
    // vertices are still accepted, since the last index is then 65535.
    const std::int64_t vertices = static_cast<std::int64_t>(columns) * (static_cast<std::int64_t>(rows) + 1);
    if (rows < 1 || columns < 1 || rows > 32767 || columns > 32767 || vertices > 65536) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "locus grid out of range");
        return false;
    }
    rows_ = static_cast<std::int16_t>(rows);
    columns_ = static_cast<std::int16_t>(columns);
    vertexCount_ = static_cast<std::int32_t>(vertices);
    // Three columns take 8 indices a row, so 4 rows take 32.
    indicesPerRow_ = columns == 2 ? 5 : 2 * columns + 2;
    indexCount_ = rows * indicesPerRow_;
    return true;
}

std::int32_t LocusShape::writeIndices(std::uint16_t* out, std::int32_t capacity) const {
    std::int32_t written = 0;
    auto put = [&](std::int32_t v) {
        if (written < capacity) out[written++] = static_cast<std::uint16_t>(v);
    };
    const std::int32_t c = columns_, p = indicesPerRow_;
    for (std::int32_t r = 0; r < rows_; ++r) {
        const std::int32_t base = r * c;
        if (c == 2) {
            // Rows 0 and 1 give 0 2 1 3 3, then 5 3 4 2 4. The repeats make zero-area triangles,
            // which carry the strip into the next row without drawing anything.
            const std::int32_t even[5] = {0, 2, 1, 3, 3}, odd[5] = {3, 1, 2, 0, 2};
            for (std::int32_t v : (r % 2 == 0 ? even : odd)) put(base + v);
            continue;
        }
        // With 3 columns row 0 gives 3 0 4 1 4 2 5 5; t picks the lower or upper edge of the row
        // and f the column. The extra toggle at p - 2 repeats the last lower vertex, from which
        // the next row starts.
        if (r % 2 == 0) {
            std::int32_t t = 1;
            for (std::int32_t i = 0; i < 5; ++i, t ^= 1) put(base + t * c + (i < 2 ? 0 : 1));
            t = 0;
            std::int32_t f = 2;
            for (std::int32_t i = 5; i < p; ++i) {
                put(base + t * c + f);
                t ^= 1;
                if (i == p - 2) t ^= 1;
                else if (i % 2 == 0) ++f;
            }
        } else {
            // Row 1 of 3 columns gives 8 5 7 4 7 3 6 6: n walks back from the last column, and the
            // steps at p - 5 and p - 4 cancel out to revisit one lower vertex.
            std::int32_t n = c - 1, t = 1;
            for (std::int32_t i = 0; i < p; ++i) {
                put(base + t * c + n);
                t ^= 1;
                if (n > 0 && (i % 2 == 1 || i == p - 4)) --n;
                if (i == p - 5) ++n;
                if (i == p - 2) t ^= 1;
            }
        }
    }
    return written;
}

bool LocusShape::build(ParticleRenderer& renderer, const void* work) {
    // Releasing first lets build be repeated without losing track of the earlier buffers.
    releaseBuffers(renderer);
    work_ = work;
    if (indexCount_ <= 0) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    vertexBuffer_ = renderer.createVertexBuffer(static_cast<std::uint32_t>(vertexCount_) * kRibbonVertexStride);
    if (!vertexBuffer_) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    indexBuffer_ = renderer.createIndexBuffer(static_cast<std::uint32_t>(indexCount_) * 2);
    if (!indexBuffer_) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        releaseBuffers(renderer);
        return false;
    }
    IndexBufferWriter writer;
    writer.Setup(indexBuffer_, 2, static_cast<std::uint32_t>(indexCount_) * 2);
    // A strip that could not be written would draw whatever the buffer held.
    if (!writer.Begin()) {
        releaseBuffers(renderer);
        return false;
    }
    writeIndices(static_cast<std::uint16_t*>(writer.LockedAddress()), indexCount_);
    writer.End();
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::Resource
