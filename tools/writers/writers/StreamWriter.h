// Writes stream records and MESH chunks of model data from the plain-text description beside
// the reader (Renderer/Formats/stream.txt); counts can be overridden so tests can damage them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <writers/ChunkWriter.h>

namespace fixtures {

struct StreamElement {
    std::uint32_t offset = 0;
    std::uint32_t typeClass = 1;
    std::uint32_t count = 3;
    std::uint16_t semantic = 0;
    std::uint16_t extra = 0;
};

struct Stream {
    std::vector<StreamElement> elements;
    std::uint32_t count = 0;  // vertices or indices
    std::uint16_t stride = 0;
    std::uint16_t tag = 0;
    std::uint32_t location = 0xFFFFFFFFu;
    bool inlineData = true;
    std::uint8_t state = 0;
    Bytes data;  // inline bytes, as stored
    std::optional<std::int16_t> elementCount;  // written instead of the real count
};

Bytes WriteStreamRecord(const Stream& stream);
// A 16-bit index stream of the given indices, big-endian.
Stream IndexStream(const std::vector<std::uint16_t>& indices);
void PutU16(Bytes& b, std::uint16_t v);  // big-endian

// Sub-stream data: a 16-byte header (byte 12 the order flag, +14 the table offset), the
// table (+4 stream count, entries of 32 bytes from +32 whose first word is the record's
// offset from the table), then the records. Counts can be overridden.
struct SubStreamData {
    std::vector<Stream> streams;
    bool bigEndian = true;
    std::uint16_t tableOffset = 16;
    std::optional<std::uint32_t> streamCount;
    std::vector<std::uint32_t> recordOffsets;  // written instead of the real ones when given
};
Bytes WriteSubStreamData(const SubStreamData& data);

struct Envelope {
    std::string joint;
    std::vector<std::uint16_t> members;
    std::uint16_t value = 0;
};
// Header, the name, then the member table (big-endian); the further tables point at its end.
Bytes WriteEnvelope(const Envelope& envelope);

struct MeshDescription {
    std::string name = "mesh";
    bool strip = false;
    std::uint16_t vertexCount = 0;
    std::vector<Stream> streams;  // the index stream first
    std::vector<Bytes> envelopes;
    std::optional<std::uint8_t> streamCount, envelopeCount;  // written instead of the real ones
    // The mesh's box (min x y z, max x y z); without one a fixed box that holds no mesh in
    // particular.
    std::optional<std::array<float, 6>> box;
};
Chunk MeshChunk(const MeshDescription& mesh);

}  // namespace fixtures
