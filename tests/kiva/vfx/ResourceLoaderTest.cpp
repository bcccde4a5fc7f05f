// Conversion loaders of version-1 and -2 effect files: record tables over the image, in-place
// swapping of big-endian images, the copy flag, old vertex-buffer streams, and damaged images
// refused untouched.
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <gtest/gtest.h>
#include <writers/VfxResourceWriter.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "VfxModelSample.h"

namespace {

namespace L = Varn::Kiva::Engine::Vfx::ResourceLoader;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using Bytes = std::vector<std::uint8_t>;

// Assembles the word byte by byte, so neither the host's byte order nor the alignment of `at`
// matters. The four bytes from `at` must lie inside `b`, as nothing here checks the range.
std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           b[at + 3];
}
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at + 3]) << 24 | std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 1]) << 8 |
           b[at];
}

// The little-endian image with what the loaders leave in the file's order taken from the
// big-endian one: header, table of contents, chunk heads, list counts, and whole the chunks
// of names (their words) and those the loader skips.
Bytes ExpectedAfterSwap(const Bytes& little, const Bytes& big, std::uint32_t table,
                        const std::vector<int>& whole) {
    // Starts from the little-endian image because its records already look as a swapped big-endian
    // record must. This works only if both images come from the same description, so that every
    // offset is the same in the two.
    Bytes expected = little;
    std::memcpy(expected.data(), big.data(), 16 + table);
    // Chunks lie end to end after the table of contents: a type byte at 0, a big-endian body size
    // at 4, the body at 8. The walk ends exactly at the image's end only when the sizes add up,
    // which they do for undamaged writer output.
    for (std::uint32_t at = 16 + table; at < big.size();) {
        const std::uint32_t body = Be32(big, at + 4);
        bool kept = false;
        for (int type : whole) kept = kept || big[at] == type;
        // A record chunk keeps 12 bytes, its 8-byte head and the 4-byte list count, and the rest
        // stays little-endian. With a body of 20 bytes a whole chunk copies 28 bytes, a record
        // chunk 12, leaving 16 bytes of records to be compared as swapped.
        const std::uint32_t keep = kept ? 8 + body : 12;
        std::memcpy(expected.data() + at, big.data() + at, keep);
        at += 8 + body;
    }
    return expected;
}

// Four names in two of the name slots, and values whose bytes differ from each other, so that a
// field left unswapped changes the result: 0x0102 would read as 0x0201. The second record of
// `shorts` has empty lists, which covers counts of zero.
fixtures::VfxInstanceDescription OldInstance() {
    fixtures::VfxInstanceDescription d;
    d.names[0] = {"inst"};
    d.names[4] = {"x", "yy", "zzz"};
    fixtures::VfxInstanceDescription::Transform t;
    // Gives every float its own value, 0.25 to 20.25, so two exchanged or skipped floats cannot
    // pass unnoticed.
    for (int i = 0; i < 21; ++i) t.floats[i] = float(i) + 0.25f;
    t.value = 0x0102;
    d.transforms = {t};
    fixtures::VfxInstanceDescription::Arrays a;
    a.value = 0x0A0B;
    for (auto& integers : a.integers) integers = {7, 0x01020304};
    a.floats = {0.5f, -0.5f};
    d.arrays[2] = {a};
    d.shorts[0] = {{0x0C0D, {}, {1, 2, 3}}, {0x0E0F, {}, {}}};
    return d;
}

// Uses the old key form, two keys of four floats and a number each, and one track. The track ends
// with the values 11 and 12, the first of which the table test looks up by its byte offset.
fixtures::VfxAnimationDescription OldAnimation() {
    fixtures::VfxAnimationDescription d;
    d.names = {"turn", "fade"};
    fixtures::VfxAnimationDescription::Keys k;
    k.word = 5;
    k.oldKeys = {{{1, 2, 3, 4}, 9}, {{-1, -2, -3, -4}, 8}};
    d.keyLists = {k};
    d.tracks = {{6, {1, 2, 3, 4, 5, 0}, {0.5f, 1.5f, 2.5f}, {1, 2, 3, 4}, {11, 12}}};
    return d;
}

// Counts the blocks alive between SetUp and TearDown, so each test must give what a loader
// returned to M::Free before it ends. A refused load has to leave nothing behind either, since the
// test gets no pointer to free.
class ResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The printer is fetched before counting starts, so whatever its first use allocates stays
        // out of the count that TearDown compares with zero.
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
        M::StartStatistics();
    }
    void TearDown() override { EXPECT_EQ(M::StopStatistics().liveBlocks, 0u) << "a block was not freed"; }
};

// The writer reports in `layout` where it put each record, which gives the loader's pointer tables
// something independent to be checked against. The loaded tables point into `image`, so the vector
// must neither grow nor go away while `loaded` is in use.
TEST_F(ResourceLoaderTest, LittleEndianModelIsNotModifiedAndEveryEntryPointsIntoIt) {
    fixtures::VfxWrittenLayout layout;
    const fixtures::VfxModelDescription d = vfxtest::SampleModel();
    Bytes image = fixtures::WriteVfxModel(d, 2, 1, false, &layout);
    const Bytes before = image;
    L::Model::LoadedModelImage* loaded =
        L::Model::ModelLoader::LoadFromMemory(image.data(), std::uint32_t(image.size()), 0);
    ASSERT_NE(loaded, nullptr);
    // The structure and its tables share a single allocation, which is why one M::Free at the end
    // is enough.
    EXPECT_EQ(M::GetStatistics().liveBlocks, 1u) << "one block";
    EXPECT_EQ(image, before);
    EXPECT_EQ(loaded->image, image.data());
    EXPECT_EQ(loaded->native, 1u);
    EXPECT_EQ(loaded->version, 2u);
    EXPECT_EQ(loaded->revision, 1u);
    ASSERT_EQ(loaded->nameTotal, 5u);
    EXPECT_STREQ(loaded->names[0], "root");
    // `names` is one flat list for all name types, and nameFirst gives the place where a slot's
    // names begin. The second name of slot 4 is therefore names[nameFirst[4] + 1], within the two
    // that nameCount[4] allows.
    EXPECT_STREQ(loaded->names[loaded->nameFirst[1]], "spark_mesh");  // type 1
    EXPECT_EQ(loaded->nameCount[4], 2u);  // type 6, the parameter names, is the fifth slot
    EXPECT_STREQ(loaded->names[loaded->nameFirst[4] + 1], "DiffuseMap");
    // The six bytes are held as a 32-bit and a 16-bit field. Copying both back as memory shows
    // that they kept the file's byte order, 0xA0 first and 0xA5 last.
    std::uint8_t id0[6];
    std::memcpy(id0, &loaded->resourceWord, 4);
    std::memcpy(id0 + 4, &loaded->resourceShort, 2);
    EXPECT_EQ(id0[0], 0xA0);
    EXPECT_EQ(id0[5], 0xA5);
    struct Table {
        std::uint32_t count;
        std::uint8_t** entries;
        std::uint32_t type;
    };
    for (const Table t :
         {Table{loaded->shaderCount, loaded->shaders, 9}, Table{loaded->materialCount, loaded->materials, 10},
          Table{loaded->vertexBufferCount, loaded->vertexBuffers, 11},
          Table{loaded->indexBufferCount, loaded->indexBuffers, 12},
          Table{loaded->spriteBufferCount, loaded->spriteBuffers, 13},
          Table{loaded->modelBufferCount, loaded->modelBuffers, 14},
          Table{loaded->nodeValueCount, loaded->nodeValues, 15},
          Table{loaded->nodeCount, loaded->nodes, 16}}) {
        // Has to be an ASSERT: the loop below indexes the writer's offsets with the loader's count
        // and would run past them if the two differed.
        ASSERT_EQ(t.count, layout.records[t.type].size()) << t.type;
        for (std::uint32_t i = 0; i < t.count; ++i)
            EXPECT_EQ(t.entries[i], image.data() + layout.records[t.type][i]);
    }
    const std::uint8_t* vb = loaded->vertexBuffers[0];
    // vertexDataOffsets counts bytes from the start of the image, not from the vertex buffer
    // record. The 60 bytes are three vertices of 20.
    EXPECT_EQ(Bytes(image.begin() + loaded->vertexDataOffsets[0],
                    image.begin() + loaded->vertexDataOffsets[0] + 60),
              d.vertexBuffers[0].data);
    // Revision 1 has 9 leading bytes, 27 bytes for three elements, one more byte at 36, and then
    // the data. The value of that byte is added to the size too, so it is read from the record and
    // not written here as a constant.
    EXPECT_EQ(L::Model::ModelLoader::GetVertexBufferSize(vb, 2, 1), 10u + 27 + vb[9 + 27] + 60);
    EXPECT_EQ(image[loaded->indexOffsets[0] + 2], 1);
    M::Free(loaded);
}

TEST_F(ResourceLoaderTest, BigEndianImagesHaveNativeRecordsWhileTheirHeaderStaysBigEndian) {
    // `table` is the byte size of the table of contents, and it also selects the loader below: 36
    // for models, 32 for instances, 12 for animations. A new kind of file with one of these sizes
    // would need another way to choose.
    struct Case {
        const char* name;
        Bytes little, big;
        std::uint32_t table;
        std::vector<int> whole;
    };
    // Chunk types expected to stay as the file had them, byte for byte. For models the types 9 to
    // 16 are absent from the list, because those hold the records that the loader swaps.
    const std::vector<int> modelWhole{0, 1, 3, 4, 5, 6, 7, 8, 17}, instanceWhole{1, 2, 3, 4, 5, 6, 7},
        animationWhole{1};
    const fixtures::VfxModelDescription d = vfxtest::SampleModel();
    Case cases[] = {
        {"model 2.1", fixtures::WriteVfxModel(d, 2, 1, false), fixtures::WriteVfxModel(d, 2, 1, true), 36,
         modelWhole},
        {"model 2.0", fixtures::WriteVfxModel(d, 2, 0, false), fixtures::WriteVfxModel(d, 2, 0, true), 36,
         modelWhole},
        {"model 1.0", fixtures::WriteVfxModel(d, 1, 0, false), fixtures::WriteVfxModel(d, 1, 0, true), 36,
         modelWhole},
        {"instance", fixtures::WriteVfxInstance(OldInstance(), 2, false),
         fixtures::WriteVfxInstance(OldInstance(), 2, true), 32, instanceWhole},
        {"animation", fixtures::WriteVfxAnimation(OldAnimation(), 2, false),
         fixtures::WriteVfxAnimation(OldAnimation(), 2, true), 12, animationWhole},
    };
    for (Case& c : cases) {
        const Bytes expected = ExpectedAfterSwap(c.little, c.big, c.table, c.whole);
        // The three loaders return different structures, but each is released by the same M::Free,
        // so a plain pointer will do.
        void* block = nullptr;
        const std::uint32_t size = std::uint32_t(c.big.size());
        if (c.table == 36)
            block = L::Model::ModelLoader::LoadFromMemory(c.big.data(), size, 0);
        else if (c.table == 32)
            block = L::Instance::InstanceLoader::LoadFromMemory(c.big.data(), size, 0);
        else
            block = L::Animation::AnimationLoader::LoadFromMemory(c.big.data(), size, 0);
        ASSERT_NE(block, nullptr) << c.name;
        EXPECT_EQ(c.big[0], 0) << c.name;
        // The low byte of a big-endian word is its last, at 8 + 3 = 11, while in the little-endian
        // image it is the first, at 8.
        EXPECT_EQ(c.big[11], c.little[8]) << c.name << ": the version word stays big-endian";
        // Comparing the whole image finds both kinds of mistake, a field that was not swapped and
        // one that was swapped though it should have been left.
        EXPECT_EQ(c.big, expected) << c.name;
        M::Free(block);
    }
}

// With the last argument 1 the loader works on a copy of its own, so a big-endian image can be
// swapped while the caller's bytes stay as they were. `native` is 0 here since the source was not
// in the host's order.
TEST_F(ResourceLoaderTest, CopyFlagLeavesTheCallersImageAlone) {
    Bytes big = fixtures::WriteVfxModel(vfxtest::SampleModel(), 2, 1, true);
    const Bytes before = big;
    L::Model::LoadedModelImage* loaded =
        L::Model::ModelLoader::LoadFromMemory(big.data(), std::uint32_t(big.size()), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(big, before);
    ASSERT_NE(loaded->image, big.data());
    EXPECT_EQ(loaded->native, 0u);
    // Pointers into the caller's buffer would still lead to readable memory, but to unswapped
    // records. Hence each node is checked to lie inside the copy.
    for (std::uint32_t i = 0; i < loaded->nodeCount; ++i) {
        EXPECT_GE(loaded->nodes[i], loaded->image);
        EXPECT_LT(loaded->nodes[i], loaded->image + loaded->imageSize);
    }
    std::uint32_t word;
    // Read in the host's order. A record left big-endian would give 0x44332211 instead.
    std::memcpy(&word, loaded->shaders[0], 4);
    EXPECT_EQ(word, 0x11223344u) << "the copy's records are native";
    M::Free(loaded);
}

// Version 2 revision 0 stores one stream per element instead of interleaved vertices. With three
// elements the first stream starts 9 + 27 = 36 bytes into the record, without the extra byte that
// revision 1 has there.
TEST_F(ResourceLoaderTest, SeparateStreamsAreFoundAfterTheElementTables) {
    const fixtures::VfxModelDescription d = vfxtest::SampleModel();
    Bytes image = fixtures::WriteVfxModel(d, 2, 0, true);
    L::Model::LoadedModelImage* loaded =
        L::Model::ModelLoader::LoadFromMemory(image.data(), std::uint32_t(image.size()), 0);
    ASSERT_NE(loaded, nullptr);
    const std::uint8_t* vb = loaded->vertexBuffers[0];
    const std::uint32_t E = 3;
    EXPECT_EQ(loaded->vertexDataOffsets[0], std::uint32_t(vb - image.data()) + 9 + 9 * E)
        << "the first stream";
    // Stream sizes for three vertices with strides of 12, 4 and 4 bytes. The streams start at 36,
    // 72 and 84 and end at 96, the size expected from GetVertexBufferSize further down.
    const std::uint32_t sizes[3] = {36, 12, 12};
    std::uint32_t before = 0;
    for (std::uint32_t j = 0; j < E; ++j) {
        EXPECT_EQ(L::Model::ModelLoader::GetStream(vb, j), vb + 9 + 9 * E + before) << j;
        before += sizes[j];
    }
    // Vertex 2's position and colour, read from their streams, native after the swap.
    float x;
    std::memcpy(&x, L::Model::ModelLoader::GetStream(vb, 0) + 2 * 12, 4);
    EXPECT_EQ(x, 2.0f);
    // The colour consists of single bytes, so swapping must leave it alone: byte 1 of vertex 2 is
    // at 2 * 4 + 1 = 9 in its stream.
    EXPECT_EQ(L::Model::ModelLoader::GetStream(vb, 1)[2 * 4 + 1], 0x21);
    std::uint16_t s;
    std::memcpy(&s, L::Model::ModelLoader::GetStream(vb, 2) + 2 * 4, 2);
    // A 16-bit value, so it has to be swapped as a pair of bytes. Unswapped it would read 0x0280,
    // and swapped as part of a 32-bit word it would change places with its neighbour.
    EXPECT_EQ(s, 0x8002);
    EXPECT_EQ(L::Model::ModelLoader::GetVertexBufferSize(vb, 2, 0), 9u + 27 + 60);
    std::uint16_t index;
    std::memcpy(&index, image.data() + loaded->indexOffsets[0] + 2, 2);
    EXPECT_EQ(index, 1);
    M::Free(loaded);
}

TEST_F(ResourceLoaderTest, InstanceAndAnimationTablesFollowTheirChunks) {
    Bytes instance = fixtures::WriteVfxInstance(OldInstance(), 2, false);
    L::Instance::LoadedInstanceImage* inst =
        L::Instance::InstanceLoader::LoadFromMemory(instance.data(), std::uint32_t(instance.size()), 0);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->nameTotal, Le32(instance, 16)) << "as many names as the table's first word";
    // One name in slot 0 and three in slot 4 of OldInstance.
    EXPECT_EQ(inst->nameTotal, 4u);
    EXPECT_STREQ(inst->names[inst->nameFirst[4]], "x");
    EXPECT_STREQ(inst->names[inst->nameFirst[4] + 2], "zzz");
    EXPECT_EQ(inst->transformCount, 1u);
    EXPECT_EQ(inst->arrayCount[2], 1u);
    // The record's first four bytes hold 2, the length of the lists in OldInstance. They are
    // copied into a small vector only because Le32 takes one.
    EXPECT_EQ(Le32(Bytes(inst->arrays[2][0], inst->arrays[2][0] + 4), 0), 2u);
    EXPECT_EQ(inst->shortCount[0], 2u);
    M::Free(inst);
    Bytes animation = fixtures::WriteVfxAnimation(OldAnimation(), 1, false);
    L::Animation::LoadedAnimationImage* anim =
        L::Animation::AnimationLoader::LoadFromMemory(animation.data(), std::uint32_t(animation.size()), 0);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->nameTotal, 2u);
    EXPECT_STREQ(anim->names[anim->nameFirst + 1], "fade");
    EXPECT_EQ(anim->keyListCount, 1u);
    EXPECT_EQ(anim->trackCount, 1u);
    // The image is little-endian, so the low byte of the value 11 comes first and can be compared
    // as a single byte.
    EXPECT_EQ(anim->tracks[0][33], 11) << "the track's first value";
    M::Free(anim);
}

// Damaged model images of version 2 revision 1: null and the image untouched.
struct Damage {
    const char* name;
    // A plain function pointer, so the lambdas in the table may not capture. Whatever they need
    // has to come from the image or from the writer's layout.
    void (*apply)(Bytes& image, const fixtures::VfxWrittenLayout& layout);
};

// Writes the high byte first: 0x7FFFFFF0 becomes 7F FF FF F0. The damaged images are big-endian,
// so a count or size put in another order would not mean what the case says.
void PutBe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

// The offsets follow from the layout: a 16-byte header, the table of contents from 16 to 51, the
// first chunk at 52. A record chunk's count stands 4 bytes before its first record and its head 12
// bytes before. The sample has five names and two old records, so 4 names, 1 record and 3 records
// are each off by one.
const Damage kDamages[] = {
    {"header only", [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.resize(16); }},
    {"table of contents past the end", [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.resize(40); }},
    {"a chunk size past the end",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { PutBe32(b, 52 + 4, 0x7FFFFFF0); }},
    {"sizes stop 3 bytes short of the end",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { b.insert(b.end(), 3, 0); }},
    {"a list count of 0x7FFFFFFF",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { PutBe32(b, l.records[16][0] - 4, 0x7FFFFFFF); }},
    {"a name without a zero byte",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         // The first name chunk's last name: its zero byte becomes text.
         b[l.records[1][0] - 12 - 1] = 'z';
     }},
    {"more old records than counted", [](Bytes& b, const fixtures::VfxWrittenLayout&) { PutBe32(b, 20, 1); }},
    {"fewer old records than counted",
     [](Bytes& b, const fixtures::VfxWrittenLayout&) { PutBe32(b, 20, 3); }},
    {"more names than counted", [](Bytes& b, const fixtures::VfxWrittenLayout&) { PutBe32(b, 16, 4); }},
    {"a vertex element past its stride",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         const std::uint32_t vb = l.records[11][0];
         // The offset is big-endian, so its low byte is the second one. A vertex is 20 bytes and
         // this element takes 4, so from offset 19 it would end at 23.
         b[vb + 9 + 21 + 4 + 1] = 19;  // the third element's offset, low byte
     }},
    {"material values past the record",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) {
         const std::uint32_t m = l.records[10][0];
         PutBe32(b, m + 21 + 8 + 4 + 3, 0x00100000);  // the first descriptor's size
     }},
    {"node children past the image",
     [](Bytes& b, const fixtures::VfxWrittenLayout& l) { PutBe32(b, l.records[16][1] + 5, 0x40000000); }},
};

// Inherits the block count of ResourceLoaderTest, so a refused load that keeps a block fails in
// TearDown.
class ResourceLoaderDamage : public ResourceLoaderTest, public ::testing::WithParamInterface<Damage> {};

// The image is big-endian on purpose. In-place loading would have to swap it, so a loader that
// began swapping before it had checked everything would leave changed bytes behind when it
// refuses.
TEST_P(ResourceLoaderDamage, ModelLoaderRefusesAndChangesNothing) {
    fixtures::VfxWrittenLayout layout;
    Bytes image = fixtures::WriteVfxModel(vfxtest::SampleModel(), 2, 1, true, &layout);
    GetParam().apply(image, layout);
    // Taken after the damage is applied, as the loader must preserve the image it was given and
    // not the sound one.
    const Bytes before = image;
    for (std::uint32_t copy : {0u, 1u}) {
        EXPECT_EQ(L::Model::ModelLoader::LoadFromMemory(image.data(), std::uint32_t(image.size()), copy),
                  nullptr)
            << GetParam().name;
        EXPECT_EQ(image, before) << GetParam().name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceLoaderDamage, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ: "header only" becomes header_only. The
                             // cast keeps isalnum defined for characters with a negative value.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(ResourceLoaderTest, DamagedInstanceAndAnimationImagesAreRefused) {
    Bytes instance = fixtures::WriteVfxInstance(OldInstance(), 2, true);
    // Word 4 of the table of contents, which starts at 16.
    PutBe32(instance, 16 + 4 * 4, 0);  // chunk 11 counted 0 but holding one record
    EXPECT_EQ(L::Instance::InstanceLoader::LoadFromMemory(instance.data(), std::uint32_t(instance.size()), 0),
              nullptr);
    Bytes names = fixtures::WriteVfxInstance(OldInstance(), 2, true);
    PutBe32(names, 16, 3);  // one name fewer than the chunks hold
    EXPECT_EQ(L::Instance::InstanceLoader::LoadFromMemory(names.data(), std::uint32_t(names.size()), 0),
              nullptr);
    fixtures::VfxWrittenLayout layout;
    Bytes animation = fixtures::WriteVfxAnimation(OldAnimation(), 2, true, &layout);
    // The record's key count becomes 1000 where it held 2, so the keys would run far beyond the
    // end of the image.
    PutBe32(animation, layout.records[1][0] + 4, 1000);  // keys past the image
    const Bytes before = animation;
    EXPECT_EQ(
        L::Animation::AnimationLoader::LoadFromMemory(animation.data(), std::uint32_t(animation.size()), 0),
        nullptr);
    EXPECT_EQ(animation, before);
}

}  // namespace
