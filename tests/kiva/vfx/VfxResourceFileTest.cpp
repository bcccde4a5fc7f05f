// The effect resource container and the model records: the writer's figures, round trips in
// both byte orders against the format note's own writer, the old layouts, the writer's limit
// and damaged images.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFile.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceModelAttribute.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <writers/VfxResourceWriter.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "VfxModelSample.h"

namespace {

namespace F = Varn::Kiva::Engine::Vfx::VfxResourceFormat;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using Bytes = std::vector<std::uint8_t>;
using Model = F::VfxResourceModelAttribute;

// The interface pointer is cast down before Destroy gets it, so a FilePtr may hold just objects
// that really are a VfxResourceFile. An empty unique_ptr skips its deleter, so a refused load,
// which gives null, needs no check here.
struct FileDeleter {
    void operator()(F::IVfxResourceFile* f) const {
        F::VfxResourceFile::Destroy(static_cast<F::VfxResourceFile*>(f));
    }
};
using FilePtr = std::unique_ptr<F::IVfxResourceFile, FileDeleter>;

// The loader lives for this call alone: loadFromMemory hands back a separate object, or null when
// the image is refused. The little-endian code is passed even for big-endian images, which the
// tests load through here as well.
FilePtr Load(const Bytes& image) {
    FilePtr loader(F::VfxResourceFile::Create(nullptr));
    return FilePtr(
        loader->loadFromMemory(image.data(), std::uint32_t(image.size()), nullptr, F::kLittleEndianCode));
}

// The image the engine's writer makes of a loaded file, in the given byte order.
Bytes Written(F::IVfxResourceFile* file, std::uint8_t code) {
    // The block belongs to the caller and goes back through M::Free, or the fixture counts it as a
    // leak. An empty result stands for a refused write.
    std::uint8_t* image = file->CreateMemoryImage(code);
    if (!image) return {};
    Bytes bytes(image, image + file->GetImageSize());
    M::Free(image);
    return bytes;
}

// Shifts build the value from the low byte up, so the host's byte order does not matter: bytes 34
// 12 00 00 give 0x1234.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

// Finds the end of the tables: 16 header bytes plus 18 counts and 18 first indexes of four bytes
// make 160, and each record adds a four-byte offset. Three records give 172. The counts come from
// the image itself, so damage to them moves the result.
std::uint32_t FirstChunk(const Bytes& b) {
    std::uint32_t at = 160;
    for (int t = 0; t < 18; ++t) at += 4 * Le32(b, 16 + 4 * t);
    return at;
}

// The file keeps ownership of the set, so the pointer is good only while the file lives. The cast
// holds for files read with a model attribute set.
Model* Attribute(F::IVfxResourceFile* file) {
    return static_cast<Model*>(file->GetAttribute());
}

// Checks after each test that no block is still alive. The FilePtr locals of a test body are
// destroyed before TearDown runs, so they do not count as leaks.
class VfxResourceFileTest : public ::testing::Test {
protected:
    // The printer is fetched before counting starts, so blocks made by its first use are not
    // charged to the test that happens to run first.
    void SetUp() override {
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
        M::StartStatistics();
    }
    void TearDown() override { EXPECT_EQ(M::StopStatistics().liveBlocks, 0u) << "a record or image leaked"; }
};

TEST_F(VfxResourceFileTest, FreshAttributeSetWritesTheFiguresOfTheFormat) {
    F::VfxResourceFile* file = F::VfxResourceFile::Create(nullptr);
    file->SetAttribute(Varn::Kiva::Engine::Vfx::Common::NewObject<Model>(16, "test", __FILE__, __LINE__));
    FilePtr owner(file);
    const Bytes little = Written(file, 1);
    // Header and tables take 160 bytes, there are no offset entries, and 18 empty chunks of 12
    // bytes (type, size, count) follow: 160 + 216 = 376.
    ASSERT_EQ(little.size(), 376u);
    const Bytes head{0x01, 0, 0, 0, 0x6D, 0x78, 0x66, 0x76, 4, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(little.begin(), little.begin() + 16), head);
    EXPECT_EQ(Bytes(little.begin() + 16, little.begin() + 160), Bytes(144, 0));
    EXPECT_EQ(Bytes(little.begin() + 160, little.begin() + 172), (Bytes{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(little[172], 1);
    // The chunk at 160 + 12 x t must carry type t, so the default list writes types 0 to 17 in
    // rising order, empty ones included.
    for (std::size_t chunk = 160; chunk < 376; chunk += 12) EXPECT_EQ(little[chunk], (chunk - 160) / 12);

    const Bytes big = Written(file, 0);
    // The tag and the version are reversed as four-byte words, while the order code is a single
    // byte and goes from 1 to 0.
    const Bytes bigHead{0x00, 0, 0, 0, 0x76, 0x66, 0x78, 0x6D, 0, 0, 0, 4, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 16), bigHead);
    EXPECT_EQ(Bytes(big.begin() + 160, big.begin() + 168), (Bytes{0, 0, 0, 0, 0, 0, 0, 4}));
}

TEST_F(VfxResourceFileTest, SampleModelRoundTripsInBothByteOrdersAgainstTheFormatWriter) {
    const fixtures::VfxModelDescription d = vfxtest::SampleModel();
    const Bytes little = fixtures::WriteVfxModel(d, 4, 0, false);
    const Bytes big = fixtures::WriteVfxModel(d, 4, 0, true);
    ASSERT_NE(little, big);
    for (const Bytes* source : {&little, &big}) {
        testing::internal::CaptureStdout();
        FilePtr file = Load(*source);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(file);
        EXPECT_EQ(Written(file.get(), 1), little) << "written back little-endian";
        EXPECT_EQ(Written(file.get(), 0), big) << "written back big-endian";
        // The big-endian write just before must leave the records in memory as they were; records
        // left swapped would show up here.
        EXPECT_EQ(Written(file.get(), 1), little) << "a second layout and write";
        Model* a = Attribute(file.get());
        auto* names = static_cast<Model::NameLibrary*>(a->GetLibrary(0));
        ASSERT_EQ(names->GetCount(), 2u);
        EXPECT_STREQ(names->GetName(0)->GetText(), "root");
        EXPECT_STREQ(names->GetName(1)->GetText(), "");
        auto* materials = static_cast<F::MaterialLibrary*>(a->GetLibrary(10));
        Model::Material* m = materials->Get(0);
        ASSERT_EQ(m->parameterCount, 2u);
        float values[4];
        std::memcpy(values, m->values[0], 16);
        EXPECT_EQ(values[3], -2.0f);
        EXPECT_EQ(m->values[1], nullptr);
        // The index array holds the material's four pair values first, then one name index per
        // parameter, so the second parameter's is at 4 + 1.
        EXPECT_EQ(m->indices[5], 1);
        auto* vertices = static_cast<F::VertexBufferLibrary*>(a->GetLibrary(11));
        EXPECT_EQ(Bytes(vertices->Get(0)->data, vertices->Get(0)->data + 60), d.vertexBuffers[0].data);
        auto* models = static_cast<F::ModelBufferLibrary*>(a->GetLibrary(14));
        EXPECT_EQ(models->Get(0)->floats[5], -3.0f);
        EXPECT_EQ(a->chunkInfo.counts[16], 2u);
    }
}

TEST_F(VfxResourceFileTest, WrittenImagesKeepEveryChunkAndRecordOnFourBytesAndAlignBulkData) {
    fixtures::VfxWrittenLayout layout;
    const Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, false, &layout);
    FilePtr file = Load(image);
    ASSERT_TRUE(file);
    Model* a = Attribute(file.get());
    std::uint32_t at = 16 + 144 + 4 * a->chunkInfo.GetTotal();
    // Chunks are found by walking: 8 header bytes plus the stored size lead to the next one.
    // Landing exactly on the image's end shows that the sizes, padding included, leave neither a
    // gap nor a rest.
    while (at < image.size()) {
        EXPECT_EQ(at % 4, 0u);
        at += 8 + Le32(image, at + 4);
    }
    EXPECT_EQ(at, image.size());
    for (std::uint32_t t = 0; t < 18; ++t)
        for (std::uint32_t i = 0; i < a->chunkInfo.counts[t]; ++i) {
            // One offset table serves all types; first[t] is the place where the entries of type t
            // begin in it.
            const std::uint32_t offset = a->chunkInfo.offsets[a->chunkInfo.first[t] + i];
            EXPECT_EQ(offset, layout.records[t][i]) << "type " << t;
            EXPECT_EQ(offset % 4, 0u);
        }
    const std::uint32_t vb = layout.records[11][0];
    const std::uint32_t pad = image[vb + 15];
    // The head takes 28 bytes and three elements take 10 each, so unpadded data would start at vb
    // + 58. With vb on four bytes the pad is 2, 6, 10 or 14: if vb is a multiple of 16, 58 needs 6
    // more to reach 64.
    EXPECT_GE(pad, 2u);
    EXPECT_LE(pad, 16u);
    EXPECT_EQ((vb + 28 + 30 + pad) % 16, 0u);
    const std::uint32_t ib = layout.records[12][0];
    // The 12 head bytes keep the data on four, so the pad is a multiple of 4. It is not 0 even
    // when the data is already on 16; then it is 16.
    EXPECT_TRUE(image[ib + 11] == 4 || image[ib + 11] == 8 || image[ib + 11] == 12 || image[ib + 11] == 16);
    EXPECT_EQ((ib + 12 + image[ib + 11]) % 16, 0u);
    const std::uint32_t mb = layout.records[14][0];
    EXPECT_EQ(layout.records[15][0] - mb, 60u + 12)
        << "a model buffer without pairs, then the next chunk's head";
    EXPECT_EQ(Bytes(image.begin() + mb + 36, image.begin() + mb + 60), Bytes(24, 0));
}

TEST_F(VfxResourceFileTest, VertexDataAlreadyOnSixteenTakesSixteenPadBytes) {
    // Two elements: the data would start at record + 48; a record on 16 then needs a full pad.
    bool found = false;
    // A name and its zero byte are padded to four, so these 16 lengths move the record through the
    // four positions it can have modulo 16, and one of them fits.
    for (int length = 0; length < 16 && !found; ++length) {
        fixtures::VfxModelDescription d;
        d.names[0] = {std::string(std::size_t(length), 'n')};
        d.vertexBuffers = {{1, 1, 8, 0, 0, {{0, 1, 0, 0}, {0, 1, 1, 4}}, vfxtest::FloatBytes({1, 2})}};
        fixtures::VfxWrittenLayout layout;
        const Bytes image = fixtures::WriteVfxModel(d, 4, 0, false, &layout);
        if (layout.records[11][0] % 16 != 0) continue;
        found = true;
        // The head and two elements take 28 + 20 = 48 bytes, already a multiple of 16, yet the
        // data starts at record + 64.
        EXPECT_EQ(image[layout.records[11][0] + 15], 16);
        FilePtr file = Load(image);
        ASSERT_TRUE(file);
        EXPECT_EQ(Written(file.get(), 1), image);
        EXPECT_EQ(static_cast<F::VertexBufferLibrary*>(Attribute(file.get())->GetLibrary(11))
                      ->Get(0)
                      ->GetPadCount(),
                  16u);
    }
    EXPECT_TRUE(found);
}

TEST_F(VfxResourceFileTest, ChunkWithoutListPrintsOnceAndTheNextChunkReads) {
    Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, false);
    // A chunk of type 18 (no list) between the header's table and the first chunk, and a
    // second chunk of type 0 at the end holding one name.
    const std::uint32_t tableEnd = FirstChunk(image);
    const Bytes odd{18, 0, 0, 0, 4, 0, 0, 0, 9, 9, 9, 9};
    // Later chunks move by 12 bytes while the offset table keeps its old figures, and the file
    // must still load: the reader goes from chunk to chunk by size and does not need the table.
    image.insert(image.begin() + tableEnd, odd.begin(), odd.end());
    const Bytes again{0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 'x', 'y', 0, 0};
    image.insert(image.end(), again.begin(), again.end());
    testing::internal::CaptureStdout();
    FilePtr file = Load(image);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "対応していないチャンクデータです\n");
    ASSERT_TRUE(file);
    auto* names = static_cast<Model::NameLibrary*>(Attribute(file.get())->GetLibrary(0));
    ASSERT_EQ(names->GetCount(), 1u) << "the second chunk of a type replaces the first list";
    EXPECT_STREQ(names->GetName(0)->GetText(), "xy");
    EXPECT_EQ(static_cast<Model::NameLibrary*>(Attribute(file.get())->GetLibrary(1))->GetCount(), 1u);
}

TEST_F(VfxResourceFileTest, OldLayoutsReadAndWriteBackAsVersionFour) {
    const fixtures::VfxModelDescription d = vfxtest::SampleModel();
    const Bytes modern = fixtures::WriteVfxModel(d, 4, 0, false);
    struct Case {
        std::uint32_t version, revision;
        bool big;
    };
    // Version 3 (no index B), version 2 padded and with separate streams, in both orders.
    for (const Case c :
         {Case{3, 0, false}, Case{3, 0, true}, Case{2, 1, false}, Case{2, 0, true}, Case{2, 0, false}}) {
        fixtures::VfxModelDescription old = d;
        // The older layouts do not store the second index, so reading them gives -1, and the
        // expected image must be built from that same value.
        if (c.version < 4) old.vertexBuffers[0].indexB = -1;
        Bytes expected = fixtures::WriteVfxModel(old, 4, 0, false);
        FilePtr file = Load(fixtures::WriteVfxModel(old, c.version, c.revision, c.big));
        ASSERT_TRUE(file) << c.version << "." << c.revision;
        EXPECT_EQ(Written(file.get(), 1), expected)
            << c.version << "." << c.revision << (c.big ? " big" : "");
    }
}

TEST_F(VfxResourceFileTest, SeparateStreamsMustFillTheVerticesTheyMake) {
    // No element, 65,535 vertices of 65,535 bytes: nothing in the file to make 4 GB from.
    fixtures::VfxModelDescription d;
    d.vertexBuffers = {{1, 0, 0, 0, -1, {}, {}}};
    fixtures::VfxWrittenLayout layout;
    Bytes image = fixtures::WriteVfxModel(d, 2, 0, false, &layout);
    ASSERT_TRUE(Load(image));
    const std::uint32_t vb = layout.records[11][0];
    // Bytes 2 and 3 hold the vertex count, 4 and 5 the stride. 65,535 x 65,535 is 4,294,836,225,
    // just under 2^32, so the product does not wrap and must be refused for lack of data.
    image[vb + 2] = image[vb + 3] = image[vb + 4] = image[vb + 5] = 0xFF;
    EXPECT_FALSE(Load(image));
    image[vb + 2] = image[vb + 4] = 0x40, image[vb + 3] = image[vb + 5] = 0;  // 64 x 64 bytes: the allowance
    EXPECT_TRUE(Load(image));
}

TEST_F(VfxResourceFileTest, BaseRecordsFollowTheirHeader) {
    using Base = F::VfxResourceBaseAttribute;
    const F::FileInfo v2(1, F::kKindModel, 2, 0), v3(1, F::kKindModel, 3, 0), inst(1, F::kKindInstance, 1, 5);
    // The contexts point at the headers, which must outlive them. A record can be loaded under one
    // header and saved under another, as the blocks below do.
    const F::FileContext c2{&v2}, c3{&v3}, ci{&inst};
    {
        // A version-2 name's word is ignored: the text runs to its zero byte.
        const Bytes bytes{99, 0, 0, 0, 'a', 'b', 0};
        Base::Name name;
        ASSERT_TRUE(name.Load(bytes.data(), bytes.data() + bytes.size(), false, c2));
        EXPECT_STREQ(name.GetText(), "ab");
        Base::Name empty;
        // Version 3 stores the text and its zero byte; version 2 puts a four-byte word in front,
        // hence 1 against 5.
        EXPECT_EQ(empty.GetSize(0, c3), 1u);
        EXPECT_EQ(empty.GetSize(0, c2), 5u);
    }
    {
        const Bytes bytes{0x34, 0x12, 0x78, 0x56};
        Base::Index index;
        ASSERT_TRUE(index.Load(bytes.data(), bytes.data() + 4, false, ci));
        EXPECT_EQ(index.GetSize(0, ci), 4u);
        EXPECT_EQ(index.value, 0x1234);
        // The instance header made the index four bytes long, but a version 3 model stores two, so
        // Save has to stay inside this two-byte buffer.
        Bytes out(2);
        index.Save(0, out.data(), false, c3);
        EXPECT_EQ(out, (Bytes{0x34, 0x12}));
        EXPECT_EQ(index.GetSize(0, c3), 2u);
        index.SwapBytes(c3);
        EXPECT_EQ(index.value, 0x3412);
    }
    {
        const Bytes bytes{3, 0, 7, 0x10, 0, 0, 0};
        Base::DataTable table;
        ASSERT_TRUE(table.Load(bytes.data(), bytes.data() + 7, false, c2));
        EXPECT_EQ(table.GetSize(0, c2), 7u);
        EXPECT_EQ(table.GetSize(0, c3), 8u);
        // The 0xEE filling shows whether Save really writes the extra byte of version 3: position
        // 3 must turn 0, with the size moved from byte 3 to byte 4.
        Bytes out(8, 0xEE);
        table.Save(0, out.data(), false, c3);
        EXPECT_EQ(out, (Bytes{3, 0, 7, 0, 0x10, 0, 0, 0}));
        table.SwapBytes(c3);
        // The size is swapped as four bytes, 0x10 to 0x10000000, while the component count is a
        // single byte and stays 3.
        EXPECT_EQ(table.size, 0x10000000u);
        EXPECT_EQ(table.componentCount, 3);
    }
}

TEST_F(VfxResourceFileTest, VersionOneHeaderIsRefusedWithNothingLeftBehind) {
    Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, false);
    image[8] = 1;
    EXPECT_FALSE(Load(image));
    image[8] = 0;
    EXPECT_FALSE(Load(image));
}

TEST_F(VfxResourceFileTest, MaterialWhoseIndexArrayCannotBeAddressedIsNotWritten) {
    fixtures::VfxModelDescription d;
    FilePtr file = Load(fixtures::WriteVfxModel(d, 4, 0, false));
    ASSERT_TRUE(file);
    auto* materials = static_cast<F::MaterialLibrary*>(Attribute(file.get())->GetLibrary(10));
    auto* m = Varn::Kiva::Engine::Vfx::Common::NewObject<Model::Material>(72, "test", __FILE__, __LINE__);
    m->SetCounts(0, 5000);
    const float one = 1.0f;
    for (std::uint32_t p = 0; p < 5000; ++p) m->SetFloatParameter(p, &one, 1);
    // The library takes the material over and frees it with the file; m remains usable for the
    // second half of the test.
    materials->Append(m);
    // With 36 head bytes, 8 descriptor bytes and 4 value bytes per parameter the offset is 36 + 12
    // x 5000 = 60,036, more than a signed 16-bit field holds. Measuring, writing and saving must
    // each refuse it.
    EXPECT_GT(m->GetIndexArrayOffset(), 32767u);
    EXPECT_EQ(file->ComputeLayout(nullptr), 0u);
    EXPECT_EQ(file->CreateMemoryImage(1), nullptr);
    Bytes out(1 << 20);
    EXPECT_FALSE(file->WriteImage(out.data(), 1, nullptr));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vfx_limit_test_" + std::to_string(::getpid()) + ".vfxm"))
            .string();
    // A file left by an earlier run would make the exists check below fail for the wrong reason.
    std::filesystem::remove(path);
    EXPECT_FALSE(file->SaveVfxResourceFile(path.c_str(), 1, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path)) << "no empty file is left";
    // One parameter fewer of a size that keeps the array below 32,768 is written.
    m->SetCounts(0, 2700);
    for (std::uint32_t p = 0; p < 2700; ++p) m->SetFloatParameter(p, &one, 1);
    // Now 36 + 12 x 2700 = 32,436 fits. It is the same file and material as before, so a refusal
    // must not stick to the object.
    EXPECT_LE(m->GetIndexArrayOffset(), 32767u);
    EXPECT_GT(file->ComputeLayout(nullptr), 0u);
}

TEST_F(VfxResourceFileTest, SaveAndLoadFileRoundTrip) {
    const Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, true);
    FilePtr loaded = Load(image);
    ASSERT_TRUE(loaded);
    // The process id keeps test processes that run at the same time from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vfx_save_test_" + std::to_string(::getpid()) + ".vfxm"))
            .string();
    ASSERT_TRUE(loaded->SaveVfxResourceFile(path.c_str(), 0, nullptr));
    FilePtr reader(F::VfxResourceFile::Create(nullptr));
    FilePtr again(reader->loadFile(path.c_str(), nullptr, 1));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->GetImageSize(), image.size());
    EXPECT_EQ(Bytes(again->GetImage(), again->GetImage() + image.size()), image);
    EXPECT_EQ(Bytes(reader->GetImage(), reader->GetImage() + image.size()), image);
    // A file the reader refuses: null, and the copy made for the new object is freed (the
    // leak check of the fixture).
    Bytes refused = image;
    // The image is big-endian, so the low byte of the version word at 8 is byte 11, and the
    // version becomes 1.
    refused[11] = 1;
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(refused.data(), 1, refused.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(reader->loadFile(path.c_str(), nullptr, 1), nullptr);
    EXPECT_EQ(reader->loadFile("/nonexistent/folder/x.vfxm", nullptr, 1), nullptr);
    std::filesystem::remove(path);
}

TEST_F(VfxResourceFileTest, OtherChunkListCountsOnlyTheChunksWritten) {
    FilePtr file = Load(fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, false));
    ASSERT_TRUE(file);
    // 255 ends the list. Chunks are written in list order, so the nodes come before the names and
    // take the first entries of the offset table.
    const std::uint32_t list[] = {16, 0, 255};
    const std::uint32_t size = file->ComputeLayout(list);
    ASSERT_GT(size, 0u);
    Bytes out(size);
    ASSERT_TRUE(file->WriteImage(out.data(), 1, list));
    // The default list does not fit the buffer the shorter list measured.
    EXPECT_FALSE(file->WriteImage(out.data(), 1, nullptr));
    // The refused write must not spoil the object: the short list measures the same size and can
    // be written again.
    ASSERT_EQ(file->ComputeLayout(list), size);
    ASSERT_TRUE(file->WriteImage(out.data(), 1, list));
    FilePtr back = Load(out);
    ASSERT_TRUE(back);
    const F::ModelChunkInfo& toc = Attribute(back.get())->chunkInfo;
    EXPECT_EQ(toc.counts[16], 2u);
    EXPECT_EQ(toc.counts[0], 2u);
    EXPECT_EQ(toc.counts[10], 0u);
    EXPECT_EQ(toc.first[16], 0u);
    EXPECT_EQ(toc.first[0], 2u);
    EXPECT_EQ(toc.offsets[0], 16u + 144 + 16 + 12) << "the first node after its chunk header and count";
}

// Damaged images: the object reader answers -1 (null) and leaves nothing behind.
struct Damage {
    // Serves as failure message and, with other characters turned into underscores, as test name,
    // so it must be unique among the cases.
    const char* name;
    // The layout gives record positions in the undamaged image; once an entry has inserted bytes,
    // later positions no longer match.
    void (*apply)(Bytes& image, const fixtures::VfxWrittenLayout& layout);
};

// The entries patch a little-endian image. Some counts are chosen to upset 32-bit sums: 0x20000000
// parameters of 8 descriptor bytes are 2^32, which wraps to 0, so a check on the wrapped product
// would let them pass.
const Damage kDamages[] = {
    {"header only", [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.resize(16); }},
    {"shorter than a header", [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.resize(9); }},
    {"table of contents past the end",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { Put32(b, 16, 0x10000000); }},
    {"chunk size past the end",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { Put32(b, FirstChunk(b) + 4, 0x7FFFFFF0); }},
    {"sizes stop 3 bytes short of the end",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.insert(b.end(), 3, 0); }},
    {"list count of 0x7FFFFFFF",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { Put32(b, FirstChunk(b) + 8, 0x7FFFFFFF); }},
    {"name without a zero byte",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         // The second name of chunk 0 is empty; its chunk ends right after: fill the rest.
         const std::uint32_t at = l.records[0][0];
         // The first record of chunk 1 follows 8 header bytes and a 4-byte count, so this bound is
         // the end of chunk 0.
         for (std::uint32_t i = at; i < l.records[1][0] - 8 - 4; ++i) b[i] = 'z';
     }},
    {"name of 600 characters",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         const std::uint32_t at = l.records[0][0];
         Bytes name(600, 'q');
         name.push_back(0);
         name.push_back(0), name.push_back(0), name.push_back(0);
         b.insert(b.begin() + at, name.begin(), name.end());
         // The 600 characters, the zero byte and 3 padding bytes make 604, a multiple of 4; adding
         // them to the size keeps the walk over the chunks intact.
         Put32(b, FirstChunk(b) + 4, Le32(b, FirstChunk(b) + 4) + 604);
     }},
    {"vertex element past its stride",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         const std::uint32_t vb = l.records[11][0];
         b[vb + 28 + 8 * 3 + 2 * 2] = 19;  // third element's offset: 19 + 2 x 2 bytes > 20
     }},
    {"vertex data past its record",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         const std::uint32_t vb = l.records[11][0];
         b[vb + 2] = 200;
     }},
    {"material index-array offset past its record",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         // Stores 0x7FF0, 32,752, which is still positive as a signed 16-bit offset, so a test for
         // negative values would not catch it.
         b[l.records[10][0] + 18] = 0xF0, b[l.records[10][0] + 19] = 0x7F;
     }},
    {"material parameter count beyond its chunk",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { Put32(b, l.records[10][0] + 8, 0x20000000); }},
    {"shader index count beyond its chunk",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { Put32(b, l.records[9][0] + 4, 0xFFFFFFFF); }},
    {"cut inside the last chunk",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.resize(b.size() - 1); }},
};

// Deriving from the fixture puts each damage case under the leak check too, so a load that stops
// half way must free what it had built.
class VfxResourceFileDamageTest : public VfxResourceFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(VfxResourceFileDamageTest, DamagedImageIsRefused) {
    fixtures::VfxWrittenLayout layout;
    Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 4, 0, false, &layout);
    // The undamaged image must load, or the refusals below would prove nothing.
    ASSERT_TRUE(Load(image));
    GetParam().apply(image, layout);
    EXPECT_FALSE(Load(image)) << GetParam().name;
    FilePtr parser(F::VfxResourceFile::Create(nullptr));
    // ParseImage fills an attribute set that is already there, so one is installed first. This
    // path reports failure as -1, where Load gives null.
    parser->SetAttribute(Varn::Kiva::Engine::Vfx::Common::NewObject<Model>(16, "test", __FILE__, __LINE__));
    EXPECT_EQ(parser->ParseImage(std::uint32_t(image.size()), image.data(), 1), -1) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, VfxResourceFileDamageTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             // Test names may hold only letters, digits and underscores. The cast
                             // is needed because isalnum is undefined for negative char values.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

}  // namespace

namespace {

// The header travels with each read, so two files read on two threads keep their own layouts
// (a version-2 file beside a version-4 one in the other byte order).
TEST(VfxResourceFileThreads, TwoFilesReadAtOnceKeepTheirOwnHeaders) {
    const fixtures::VfxModelDescription d = vfxtest::SampleModel();
    fixtures::VfxModelDescription old = d;
    old.vertexBuffers[0].indexB = -1;
    const Bytes inputs[2] = {fixtures::WriteVfxModel(old, 2, 1, true),
                             fixtures::WriteVfxModel(d, 4, 0, false)};
    const Bytes expected[2] = {fixtures::WriteVfxModel(old, 4, 0, false), inputs[1]};
    // Each thread writes its own element and the main thread reads both after the joins, so no
    // lock is needed.
    bool same[2] = {true, true};
    auto work = [&](int k) {
        for (int round = 0; round < 200 && same[k]; ++round) {
            FilePtr file = Load(inputs[k]);
            same[k] = file && Written(file.get(), 1) == expected[k];
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
}

}  // namespace
