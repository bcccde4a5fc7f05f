// Mesh data over MESH chunks written by the fixture writer: stream records converted once to
// native order, buffers as sub-blocks of the data or video memory, stream sets and their
// declarations, envelopes, drawing, and damaged records that must not be read past.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/MeshSubStreamNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <writers/StreamWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Engine = ::Varn::Kiva::Engine;
namespace probe = plat::gpu::testing;
using fixtures::Bytes;
using fixtures::Stream;
using fixtures::StreamElement;

// Shared by the tests because the log callback is a plain function pointer and carries no context.
// SetUp empties it, so a test sees just the messages of its own run.
std::vector<std::string> gLog;
int Capture(const char* text, int) {
    gLog.emplace_back(text);
    return 0;
}

// Packs floats in the byte order of the stored records, not as host floats. A value reads back
// correctly through memcpy only after the record has been converted.
Bytes Floats(std::initializer_list<float> values) {
    Bytes b;
    for (float f : values) fixtures::PutF32(b, f);
    return b;
}

// Three float positions and a colour per vertex.
Stream PositionColour(std::uint32_t vertices) {
    // An element is offset, type, component count, semantic and one further field. Here three
    // floats fill bytes 0 to 11 and four colour bytes 12 to 15, which gives the stride of 16.
    // Tests rely on this when they push an offset past the stride.
    Stream s;
    s.elements = {{0, 1, 3, 0, 0}, {12, 3, 4, 3, 0}};
    s.count = vertices;
    s.stride = 16;
    for (std::uint32_t v = 0; v < vertices; ++v) {
        // Only x changes with the vertex. Vertex 0 has x = 0, which reads the same in either byte
        // order, so tests that check conversion look at vertex 1, where x is 1.
        const Bytes p = Floats({float(v), 1.0f, -2.0f});
        s.data.insert(s.data.end(), p.begin(), p.end());
        for (std::uint8_t c : {1, 2, 3, 4}) s.data.push_back(std::uint8_t(c + v));
    }
    return s;
}

// Fixture with a device on the test GPU and a captured engine log. bytes_ owns the chunk data,
// tree_ is a view over it and container_ holds the meshes built from it, so they have to be
// released in the reverse order.
class Meshes : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The callback is global to the process, so the previous one is kept here and put back in
        // TearDown. Otherwise later tests would go on logging into gLog.
        savedLog_ = Engine::engineLogCallback;
        Engine::engineLogCallback = Capture;
        gLog.clear();
    }
    void TearDown() override {
        // The meshes go first: their buffers belong to the render interface, which must still be
        // up when they are released, and the data they were built from must still exist. Finalize
        // therefore comes after both resets.
        container_.reset();
        tree_.reset();
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        probe::reset();
    }
    // The model data of one part holding the meshes, and its part chunk.
    R::ChunkView Part(const std::vector<fixtures::MeshDescription>& meshes) {
        // The NAME child carries its own terminating zero, since the container's name is compared
        // as a C string.
        fixtures::Chunk part = fixtures::MakeChunk("MDL", {}, {fixtures::MakeChunk("NAME", Bytes{'p', 'a', 'r', 't', 0})});
        for (const auto& m : meshes) part.children.push_back(fixtures::MeshChunk(m));
        bytes_ = fixtures::WriteChunkData("wrb", 34, true, fixtures::MakeChunk("ROOT", {}, {part}));
        // The tree is built over bytes_ without taking it over, so bytes_ must not be resized or
        // reassigned while the tree is in use.
        tree_ = std::make_unique<R::ChunkTree>(bytes_.data(), std::uint32_t(bytes_.size()));
        const R::ChunkView view = tree_->root.FindChild("MDL");
        // The container is only prepared for the given number of meshes. Its meshes list is filled
        // by BuildMesh, which each test calls itself with the handles it wants to try.
        container_.reset(new (Engine::Memory::MakeTag("Test")) R::MeshContainer(view, std::int32_t(meshes.size())));
        return view;
    }
    // The STMS payload of stream s of mesh 0 in the data.
    std::uint8_t* Record(std::uint32_t s) {
        // Record 0 is the index stream and record 1 the first vertex stream, so vertex buffer i
        // comes from Record(i + 1). The pointer leads into bytes_ itself, which lets tests compare
        // addresses and see in-place conversion.
        const R::ChunkView stms = tree_->root.FindChild("MDL").FindChild("MESH").FindChild("STMS", s);
        return const_cast<std::uint8_t*>(stms.Payload(0, stms.PayloadSize()));
    }
    Bytes bytes_;
    std::unique_ptr<R::ChunkTree> tree_;
    std::unique_ptr<R::MeshContainer> container_;
    Engine::EngineLogFunction savedLog_ = nullptr;
};

TEST(StreamConversion, SwapsTwoAndFourByteComponentsOnce) {
    Stream s;
    // float x3, colour bytes, packed three, a two-component and a one-component semantic 255.
    s.elements = {{0, 1, 3, 0, 0}, {12, 3, 4, 3, 0}, {16, 5, 3, 4, 0}, {20, 0, 2, 255, 0}, {22, 0, 1, 255, 0}};
    s.count = 2;
    s.stride = 24;
    for (int v = 0; v < 2; ++v) {
        const Bytes p = Floats({1.0f, 2.0f, 3.0f});
        s.data.insert(s.data.end(), p.begin(), p.end());
        // The last four bytes belong to the two semantic 255 elements. With two components, B1 B2
        // are separate bytes and keep their order; with one component, C1 C2 form a single 16-bit
        // value and are swapped.
        for (std::uint8_t b : {0x10, 0x20, 0x30, 0x40, 0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xC1, 0xC2}) s.data.push_back(b);
    }
    Bytes record = fixtures::WriteStreamRecord(s);
    ASSERT_EQ(R::StreamConversion::kConverted, R::ConvertStreamToNative(record.data(), std::uint32_t(record.size())));
    // The header and each of the five descriptors take 16 bytes, so data starts at 96; another 24
    // skips vertex 0. Checking the second vertex shows that conversion steps by the stride.
    const std::uint8_t* vertex1 = record.data() + 16 * 6 + 24;
    float x;
    std::memcpy(&x, vertex1, 4);
    EXPECT_EQ(1.0f, x);
    const Bytes kept = {0x10, 0x20, 0x30, 0x40, 0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xC2, 0xC1};
    EXPECT_EQ(kept, Bytes(vertex1 + 12, vertex1 + 24));
    // Byte 15 of the header marks a record as native. It lives in the data, so whoever meets the
    // same record later can tell that the swap is done.
    EXPECT_EQ(1, record[15]);

    // A second conversion changes nothing.
    const Bytes once = record;
    // Without the marker a second pass would swap the values back to the stored order.
    EXPECT_EQ(R::StreamConversion::kAlreadyNative, R::ConvertStreamToNative(record.data(), std::uint32_t(record.size())));
    EXPECT_EQ(once, record);
}

// A record is checked as a whole before anything is swapped. A refused record must stay the same
// byte for byte, with no half-converted vertices and no marker set.
TEST(StreamConversion, RecordsThatDoNotFitAreLeftAlone) {
    const Stream good = PositionColour(2);
    struct Case {
        const char* what;
        void (*damage)(Stream&);
        // Bytes removed from the end of the finished record.
        std::int32_t cut;
    };
    // The undamaged record is 16 + 2 * 16 + 2 * 16 = 80 bytes. Three vertices would need 96, and a
    // colour at 13 would end at 17, past the stride of 16. The huge count times 16 is 0 in 32
    // bits, so a size check done in 32 bits would accept it. Cutting 60 bytes leaves 20: the
    // header and a piece of the first descriptor.
    const Case cases[] = {
        {"descriptors past the record", [](Stream& s) { s.elementCount = 40; }, 0},
        {"vertices past the record", [](Stream& s) { s.count = 3; }, 0},
        {"huge vertex count", [](Stream& s) { s.count = 0x80000000u; }, 0},
        {"element past the stride", [](Stream& s) { s.elements[1].offset = 13; }, 0},
        {"huge element offset", [](Stream& s) { s.elements[0].offset = 0xFFFFFFF0u; }, 0},
        {"cut data", [](Stream&) {}, 1},
        {"cut header", [](Stream&) {}, 60},
    };
    for (const Case& c : cases) {
        Stream s = good;
        c.damage(s);
        Bytes record = fixtures::WriteStreamRecord(s);
        record.resize(record.size() - std::size_t(c.cut));
        const Bytes before = record;
        EXPECT_FALSE(R::StreamRecord(record.data(), std::uint32_t(record.size())).IsValid()) << c.what;
        EXPECT_EQ(R::StreamConversion::kDamaged, R::ConvertStreamToNative(record.data(), std::uint32_t(record.size())))
            << c.what;
        EXPECT_EQ(before, record) << c.what;
    }
    // Not inline: the descriptors are all there is; the data is in video memory.
    Stream vram = good;
    // This is an outcome of its own, not damage: there are no vertices in the record to swap, so
    // the marker stays 0.
    vram.inlineData = false;
    Bytes record = fixtures::WriteStreamRecord(vram);
    EXPECT_EQ(R::StreamConversion::kInVideoMemory, R::ConvertStreamToNative(record.data(), std::uint32_t(record.size())));
    EXPECT_EQ(0, record[15]);
}

TEST(StreamLocation, OffsetsPastAPositive32BitNumberAreNone) {
    // A location counts units of 128 bytes: 2 gives 256, and 0x00FFFFFF gives 0x7FFFFF80, the
    // largest multiple of 128 that fits a positive 32-bit number. One more would be 0x80000000,
    // which is refused. 0xFFFFFFFF is what an unplaced stream holds.
    const struct {
        std::uint32_t location;
        bool some;
        std::uint32_t offset;
    } cases[] = {{0xFFFFFFFFu, false, 0}, {0x01000000u, false, 0}, {0x00FFFFFFu, true, 0x7FFFFF80u}, {2, true, 256}};
    for (const auto& c : cases) {
        Stream s = PositionColour(1);
        s.inlineData = false;
        s.location = c.location;
        Bytes record = fixtures::WriteStreamRecord(s);
        const R::StreamRecord view(record.data(), std::uint32_t(record.size()));
        std::uint32_t offset = 0;
        EXPECT_EQ(c.some, view.GetLocationOffset(&offset)) << std::hex << c.location;
        // The offset has a meaning only when the call succeeds.
        if (c.some) {
            EXPECT_EQ(c.offset, offset);
        }
    }
}

TEST_F(Meshes, BuffersAreSubBlocksOfTheData) {
    fixtures::MeshDescription m;
    m.vertexCount = 3;
    m.streams = {fixtures::IndexStream({0, 1, 2, 2, 1, 0}), PositionColour(3)};
    m.streams[1].tag = 7;
    const R::ChunkView part = Part({m});
    EXPECT_STREQ("part", container_->name);
    // The handle covers the same bytes the tree was parsed from, so buffers can refer to the data
    // in place instead of copying it.
    Alt::Handle handle(bytes_.data(), std::uint32_t(bytes_.size()));
    ASSERT_TRUE(R::BuildMesh(*container_, part, 0, &handle, nullptr));
    ASSERT_EQ(1u, container_->meshes.size());
    const R::Mesh& mesh = *container_->meshes[0];
    EXPECT_EQ("mesh", mesh.name);
    EXPECT_EQ(3.0f, mesh.box.max.z);
    ASSERT_NE(nullptr, mesh.indexBuffer);
    ASSERT_NE(nullptr, mesh.indexBuffer->source);
    // One descriptor follows the index record's header, so the indices start at 16 + 16 = 32. Six
    // of them at two bytes each make the 12 bytes below.
    EXPECT_EQ(Record(0) + 32, mesh.indexBuffer->source->GetData());
    EXPECT_EQ(12u, mesh.indexBuffer->desc.size);
    ASSERT_EQ(1u, mesh.vertexBuffers.size());
    ASSERT_NE(nullptr, mesh.vertexBuffers[0]->source);
    // The vertex record has two descriptors, so its data starts at 16 + 2 * 16 = 48. The size of
    // 48 is three vertices of 16 bytes.
    EXPECT_EQ(Record(1) + 48, mesh.vertexBuffers[0]->source->GetData());
    EXPECT_EQ(48u, mesh.vertexBuffers[0]->desc.size);
    // Converted in place: the first position is native now.
    float x;
    // The extra 16 steps to vertex 1, the first whose x is not zero.
    std::memcpy(&x, Record(1) + 48 + 16, 4);
    EXPECT_EQ(1.0f, x);
    ASSERT_EQ(1u, mesh.streams.entries.size());
    EXPECT_EQ(7u, mesh.streams.entries[0].list->tag);
    EXPECT_EQ(R::DataStreamSetContainer::kHasPosition, mesh.streams.entries[0].flags);
    // Counts vertex streams only; the index stream has no place in the numbering.
    EXPECT_EQ(0, mesh.streams.positionIndex);
    EXPECT_NE(nullptr, mesh.streams.declaration);
    EXPECT_EQ(0, mesh.compressedPosition);
    // This is the type field of the position element: 1 for the floats here, 4 for 16-bit
    // positions, which also set the compressed flag.
    EXPECT_EQ(1, mesh.positionTypeClass);
    EXPECT_TRUE(mesh.envelopes.empty());
    container_.reset();  // sub-blocks go before the data's handle
}

// With no handle there is nothing to cut sub-blocks from, so the buffers have no source. Their
// sizes still follow from the records: 3 * 2 bytes of indices and 3 * 16 of vertices.
TEST_F(Meshes, WithoutAHandleBuffersAreNewAndFilled) {
    fixtures::MeshDescription m;
    m.vertexCount = 3;
    m.streams = {fixtures::IndexStream({0, 1, 2}), PositionColour(3)};
    const R::ChunkView part = Part({m});
    ASSERT_TRUE(R::BuildMesh(*container_, part, 0, nullptr, nullptr));
    const R::Mesh& mesh = *container_->meshes[0];
    ASSERT_NE(nullptr, mesh.indexBuffer);
    EXPECT_EQ(nullptr, mesh.indexBuffer->source);
    EXPECT_EQ(6u, mesh.indexBuffer->desc.size);
    EXPECT_EQ(2u, mesh.indexBuffer->desc.second);
    EXPECT_EQ(48u, mesh.vertexBuffers[0]->desc.size);
}

// Covers the ways a vertex stream can lack inline data that is usable. Each stream still gets a
// buffer, so buffer numbers stay in step with stream numbers whatever happens to a single stream.
TEST_F(Meshes, StreamsOutsideTheDataGetTheDummyOrVideoMemory) {
    fixtures::MeshDescription m;
    m.vertexCount = 3;
    Stream none = PositionColour(3), placed = PositionColour(3), damaged = PositionColour(3);
    none.inlineData = false;                        // 0xFFFF:0xFFFF
    placed.inlineData = false;
    placed.location = 2;                           // byte 256
    placed.elements = {{0, 2, 4, 8, 0}};           // half texture coordinates
    damaged.elements[1].offset = 14;               // colour past the stride
    m.streams = {fixtures::IndexStream({0, 1, 2}), none, placed, damaged};
    const R::ChunkView part = Part({m});
    Bytes videoMemory(1024, 0);
    Alt::Handle vram(videoMemory.data(), std::uint32_t(videoMemory.size()));
    // Both handles are locals and die before TearDown runs, which is why the container is reset by
    // hand at the end of the test.
    Alt::Handle handle(bytes_.data(), std::uint32_t(bytes_.size()));
    ASSERT_TRUE(R::BuildMesh(*container_, part, 0, &handle, &vram));
    const R::Mesh& mesh = *container_->meshes[0];
    ASSERT_EQ(3u, mesh.vertexBuffers.size());
    EXPECT_EQ(R::kDummyVertexBufferBytes, mesh.vertexBuffers[0]->desc.size);
    EXPECT_EQ(nullptr, mesh.vertexBuffers[0]->source);
    ASSERT_NE(nullptr, mesh.vertexBuffers[1]->source);
    // Location 2 times 128 is byte 256 of the video memory handle.
    EXPECT_EQ(videoMemory.data() + 256, mesh.vertexBuffers[1]->source->GetData());
    EXPECT_EQ(R::kDummyVertexBufferBytes, mesh.vertexBuffers[2]->desc.size);
    // The unplaced stream still adds its elements; the damaged one adds none and is reported.
    ASSERT_EQ(2u, mesh.streams.entries.size());
    EXPECT_EQ(0, mesh.streams.entries[0].list->elements[0].stream);
    EXPECT_EQ(1, mesh.streams.entries[1].list->elements[0].stream);
    EXPECT_EQ(R::DataStreamSetContainer::kNoPosition, mesh.streams.entries[1].flags);
    EXPECT_EQ(0, mesh.streams.positionIndex);
    // Record 3 is the third vertex stream, the one whose colour would end at 14 + 4 = 18.
    EXPECT_EQ(0, Record(3)[15]) << "a damaged stream is not converted";
    EXPECT_FALSE(gLog.empty());
    container_.reset();
}

TEST_F(Meshes, PositionStreamsAndTheCompressedFlag) {
    fixtures::MeshDescription m;
    Stream a = PositionColour(2), b;
    // Three 16-bit components take 6 bytes, padded to a stride of 8, so two vertices fill the 16
    // bytes of data.
    b.elements = {{0, 4, 3, 0, 0}};  // 16-bit positions
    b.count = 2;
    b.stride = 8;
    b.data.assign(16, 0);
    m.streams = {fixtures::IndexStream({0, 1, 0}), a, b};
    const R::ChunkView part = Part({m});
    ASSERT_TRUE(R::BuildMesh(*container_, part, 0, nullptr, nullptr));
    const R::Mesh& mesh = *container_->meshes[0];
    // Both streams carry semantic 0. The position index, the compressed flag and the type class
    // must agree on the same one, here stream 1 with type 4.
    EXPECT_EQ(1, mesh.streams.positionIndex) << "the second stream carrying the position";
    EXPECT_EQ(1, mesh.compressedPosition);
    EXPECT_EQ(4, mesh.positionTypeClass);
}

TEST_F(Meshes, DrawsAStripOrAListOverTheVertexRange) {
    for (bool strip : {false, true}) {
        fixtures::MeshDescription m;
        m.strip = strip;
        m.vertexCount = 4;
        m.streams = {fixtures::IndexStream({0, 1, 2, 3, 2, 1}), PositionColour(4)};
        const R::ChunkView part = Part({m});
        ASSERT_TRUE(R::BuildMesh(*container_, part, 0, nullptr, nullptr));
        // Building may leave entries of its own, so the journal is emptied first and what is found
        // below comes from the scene and the draw.
        probe::clearJournal();
        RI::BeginScene();
        ASSERT_TRUE(container_->meshes[0]->Draw());
        RI::EndScene();
        const auto journal = probe::journal();
        const auto draw = std::find_if(journal.begin(), journal.end(),
                                       [](const probe::Entry& e) { return e.op == probe::Op::DrawIndexed; });
        ASSERT_NE(journal.end(), draw);
        // The same six indices give 6 - 2 = 4 triangles as a strip and 6 / 3 = 2 as a list.
        EXPECT_EQ(strip ? 4u : 2u, draw->value) << "primitives";
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const probe::Entry& e) {
            return e.op == probe::Op::SetStreamSource && e.index == 0 && e.object && e.stride == 16;
        }));
    }
}

// A mesh whose index record can't be used still builds, just without an index buffer. Draw must
// then return false before it touches the device, so not even a stream source is set.
TEST_F(Meshes, WithoutAnIndexBufferNothingIsDrawn) {
    fixtures::MeshDescription m;
    m.vertexCount = 3;
    Stream index = fixtures::IndexStream({0, 1, 2});
    index.elements.push_back(index.elements[0]);  // two descriptors
    // The data is emptied together with the count, so the record still describes exactly the bytes
    // it has.
    index.data.resize(0);
    index.count = 0;
    m.streams = {index, PositionColour(3)};
    const R::ChunkView part = Part({m});
    ASSERT_TRUE(R::BuildMesh(*container_, part, 0, nullptr, nullptr));
    EXPECT_EQ(nullptr, container_->meshes[0]->indexBuffer);
    probe::clearJournal();
    EXPECT_FALSE(container_->meshes[0]->Draw());
    EXPECT_TRUE(probe::journal().empty());
}

TEST_F(Meshes, EnvelopesKeepTheirJointsAndRefuseDamage) {
    fixtures::MeshDescription m;
    m.streams = {fixtures::IndexStream({0, 1, 2}), PositionColour(3)};
    Bytes damaged = fixtures::WriteEnvelope({"spine", {1, 2}, 0});
    damaged[3] = 200;  // member count past the payload
    Bytes unterminated = fixtures::WriteEnvelope({"arm", {}, 0});
    // With no members the name comes last in the envelope, so this removes its terminating zero.
    // Reading it as a C string would run into whatever follows.
    unterminated.pop_back();
    m.envelopes = {fixtures::WriteEnvelope({"hip", {3, 0x1234}, 9}), damaged, unterminated};
    m.envelopeCount = 4;  // one more than there are
    const R::ChunkView part = Part({m});
    ASSERT_TRUE(R::BuildMesh(*container_, part, 0, nullptr, nullptr));
    const R::Mesh& mesh = *container_->meshes[0];
    // The list has the announced number of slots, not the number of chunks found. A refused or
    // absent envelope leaves an empty slot, so the others keep their indices.
    ASSERT_EQ(4u, mesh.envelopes.size());
    EXPECT_STREQ("hip", mesh.envelopes[0].jointName);
    EXPECT_EQ(2, mesh.envelopes[0].memberCount);
    // The two bytes of 0x1234 differ, so a member returned in the wrong byte order would show up
    // as 0x3412.
    EXPECT_EQ(0x1234, mesh.envelopes[0].GetMember(1));
    EXPECT_EQ(9, mesh.envelopes[0].value);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(nullptr, mesh.envelopes[i].jointName) << i;
        EXPECT_EQ(0, mesh.envelopes[i].memberCount) << i;
    }
    // At least one message for each of the three empty slots.
    EXPECT_GE(gLog.size(), 3u);
}

TEST_F(Meshes, MissingMeshesAndCutHeadersBuildNothing) {
    fixtures::MeshDescription m;
    m.streams = {fixtures::IndexStream({0, 1, 2})};
    m.streamCount = 3;  // two streams missing: dummies, nothing read past
    const R::ChunkView part = Part({m});
    // Only mesh 0 exists. The failed call must add nothing to the container, as the size check
    // after the second call confirms.
    EXPECT_FALSE(R::BuildMesh(*container_, part, 1, nullptr, nullptr));
    ASSERT_TRUE(R::BuildMesh(*container_, part, 0, nullptr, nullptr));
    ASSERT_EQ(1u, container_->meshes.size());
    // Three announced streams less the index stream leave two vertex buffers. No record backs
    // them, so they bring no elements and the stream set stays empty.
    EXPECT_EQ(2u, container_->meshes[0]->vertexBuffers.size());
    EXPECT_TRUE(container_->meshes[0]->streams.entries.empty());
}

}  // namespace

namespace {

TEST_F(Meshes, SubStreamNodesPlaceTheirStreams) {
    // The table is read in either byte order. Data is written anew in each round because creating
    // the node converts the records in place.
    for (bool bigEndian : {true, false}) {
        fixtures::SubStreamData d;
        d.bigEndian = bigEndian;
        Stream inlineStream = PositionColour(2), placed = PositionColour(2), unplaced = PositionColour(2);
        inlineStream.tag = 3;
        placed.inlineData = false;
        placed.location = 1;
        placed.tag = 4;
        unplaced.inlineData = false;
        d.streams = {inlineStream, placed, unplaced};
        Bytes bytes = fixtures::WriteSubStreamData(d);
        Bytes videoMemory(512, 0);
        Alt::Handle data(bytes.data(), std::uint32_t(bytes.size())), vram(videoMemory.data(), 512);
        const std::uint32_t msst = R::kTypeMeshSubStream, other = R::kTypeMeshSubStream + 1;
        // The type is checked first; a node is not made for a type other than its own.
        EXPECT_EQ(nullptr, R::MeshSubStreamNode::Create(&other, "s", &data, &vram));
        // Declared after the handles, so the node and the sub-blocks in its buffers are destroyed
        // before them.
        std::unique_ptr<R::MeshSubStreamNode> node(R::MeshSubStreamNode::Create(&msst, "streams", &data, &vram));
        ASSERT_NE(nullptr, node);
        ASSERT_EQ(3, node->GetStreamCount());
        EXPECT_EQ(3, node->GetTag(0));
        EXPECT_EQ(4, node->GetTag(1));
        ASSERT_NE(nullptr, node->GetBuffer(0)->source);
        // The first record follows the table's three entries; its data its two descriptors.
        EXPECT_EQ(bytes.data() + 16 + 32 + 96 + 48, node->GetBuffer(0)->source->GetData());
        EXPECT_EQ(1, bytes[16 + 32 + 96 + 15]) << "converted";
        // Location 1 times 128 bytes.
        EXPECT_EQ(videoMemory.data() + 128, node->GetBuffer(1)->source->GetData());
        // No location in video memory: the dummy, not offset -1 of the handle.
        EXPECT_EQ(nullptr, node->GetBuffer(2)->source);
        EXPECT_EQ(R::kDummyVertexBufferBytes, node->GetBuffer(2)->desc.size);
    }
}

// There are two levels of damage. If the table itself can't be trusted, the node has no streams;
// if only a record is bad, its slot stays and gets the dummy buffer. The node is created in both
// cases.
TEST_F(Meshes, DamagedSubStreamTablesReadNothingPast) {
    const Stream good = PositionColour(2);
    struct Case {
        const char* what;
        void (*damage)(fixtures::SubStreamData&);
        // The stream count expected after the damage.
        std::int32_t streams;
        std::size_t keep = 0;  // bytes kept; 0 all
    };
    // Undamaged, the data is 48 bytes before the table, one entry of 32 and a record of 80: 160 in
    // all. Keeping 40 ends before the first entry, and keeping 159 takes the last vertex byte. The
    // huge count times 32 is 0x100000000, which is 0 in 32 bits, so the size has to be checked
    // without wrapping.
    const Case cases[] = {
        {"count past the data", [](fixtures::SubStreamData& d) { d.streamCount = 1000; }, 0},
        {"huge count", [](fixtures::SubStreamData& d) { d.streamCount = 0x08000000u; }, 0},
        {"table cut by the end", [](fixtures::SubStreamData&) {}, 0, 40},
        {"record past the data", [](fixtures::SubStreamData& d) { d.recordOffsets = {0xFFFFFFF0u}; }, 1},
        {"record cut by the end", [](fixtures::SubStreamData&) {}, 1, 159},
    };
    for (const Case& c : cases) {
        fixtures::SubStreamData d;
        d.streams = {good};
        c.damage(d);
        Bytes bytes = fixtures::WriteSubStreamData(d);
        if (c.keep) bytes.resize(c.keep);
        Alt::Handle data(bytes.data(), std::uint32_t(bytes.size()));
        const std::uint32_t msst = R::kTypeMeshSubStream;
        std::unique_ptr<R::MeshSubStreamNode> node(R::MeshSubStreamNode::Create(&msst, "broken", &data, nullptr));
        ASSERT_NE(nullptr, node) << c.what;
        EXPECT_EQ(c.streams, node->GetStreamCount()) << c.what;
        for (std::int32_t i = 0; i < node->GetStreamCount(); ++i)
            EXPECT_EQ(R::kDummyVertexBufferBytes, node->GetBuffer(i)->desc.size) << c.what;
    }
}

}  // namespace
