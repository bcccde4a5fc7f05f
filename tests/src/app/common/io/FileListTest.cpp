/*
 * Packs entries with the archive writer, hands the list bytes to the reader's checker, and looks
 * entries up through the view a passing check fills in. The refusal tests start from a good list,
 * break one property each, and expect the check to fail without touching the caller's view. Other
 * tests parse single entry texts, give the writer input it must reject, and compare sector layout
 * and inflated text with exact values. Lookups and entry reads need a view from a successful
 * check, since that is what fills it.
 */
#include <gtest/gtest.h>

#include <app/common/io/DecompressionStream.h>
#include <app/common/io/FileList.h>

#include "IoFixture.h"

using namespace vireo::io;
using namespace vireo::io::test;
namespace pack = vireo::pack;

namespace {

class FileListTest : public ::testing::Test {
protected:
    // Checking a list inflates its chunks, so the decompression heap is set up before each test
    // body runs.
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        initDecompressionHeap();
    }
};

// Entries spread over several chunks: 600 entries with long paths pass 10,368 bytes.
std::vector<pack::PackEntry> manyEntries() {
    std::vector<pack::PackEntry> entries;
    // Ids step by 3, giving low words 1, 4, 7 up to 1798 under high word 5. The gaps leave absent
    // ids between neighbours for the failing lookups. Each text takes at least 54 bytes with its
    // NUL, so 600 of them need four chunks or more.
    for (std::uint32_t i = 0; i < 600; ++i) {
        std::string path = "data/folder_with_a_rather_long_name/entry_" + std::to_string(i) + ".bin";
        entries.push_back(entry(0x0500000000ull + i * 3 + 1, {std::uint8_t(i)}, false, path));
    }
    return entries;
}

}  // namespace

TEST_F(FileListTest, WriterOutputPassesTheCheckAndFindsEveryEntry) {
    pack::PackImage image = buildOrFail(manyEntries());
    FileListView view;
    ASSERT_TRUE(checkFileList(image.list.data(), image.list.size(), true, &view));
    EXPECT_EQ(600u, view.entryCount);
    EXPECT_GT(view.chunkCount, 1u);
    for (std::uint32_t i = 0; i < 600; ++i) {
        std::uint64_t id = 0x0500000000ull + i * 3 + 1;
        // The entry index equals i because ids rise with i and the list is ordered by key.
        // fileIdKey takes the low word first, then the high word.
        ASSERT_EQ(std::int32_t(i), findFileListEntry(view, fileIdKey(std::uint32_t(id), std::uint32_t(id >> 32))));
    }
    // Below the first key, between keys and above the last.
    EXPECT_EQ(-1, findFileListEntry(view, fileIdKey(0, 5)));
    // Low word 2 falls in the gap between the first two ids, 1 and 4.
    EXPECT_EQ(-1, findFileListEntry(view, fileIdKey(2, 5)));
    EXPECT_EQ(-1, findFileListEntry(view, fileIdKey(0xFFFFFFFFu, 5)));
    // The low word matches entry 0 but the high word is 4 instead of 5, so a lookup comparing low
    // words alone would wrongly hit.
    EXPECT_EQ(-1, findFileListEntry(view, fileIdKey(1, 4)));
}

TEST_F(FileListTest, EmptyListMatchesNothing) {
    pack::PackImage image = buildOrFail({});
    FileListView view;
    ASSERT_TRUE(checkFileList(image.list.data(), image.list.size(), true, &view));
    EXPECT_EQ(0u, view.entryCount);
    EXPECT_EQ(-1, findFileListEntry(view, 1));
}

TEST_F(FileListTest, DamagedListsAreRefused) {
    const std::vector<std::uint8_t> good = buildOrFail(manyEntries()).list;
    // The list opens with three words: the chunk table's offset, the text data's offset and the
    // entry count. Entries of 8 bytes follow from byte 12.
    const std::uint32_t table = get32(good, 0);
    const std::uint32_t text = get32(good, 4);
    struct Case {
        const char* name;
        // Each damage function gets its own copy of the list, so cases cannot build on each other.
        // The two offsets let it aim at the chunk table or the text data.
        std::vector<std::uint8_t> (*damage)(std::vector<std::uint8_t>, std::uint32_t table, std::uint32_t text);
    };
    const Case cases[] = {
        {"shorter than the header", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             // One byte short of the 12-byte header.
             l.resize(11);
             return l;
         }},
        {"entry count past the end", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             // At 8 bytes an entry this count needs 2^32 bytes, which is 0 in 32-bit arithmetic,
             // so a wrapped size would look as if it fits.
             put32(l, 8, 0x20000000u);
             return l;
         }},
        {"entry table cut", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             // Room for 100 of the 600 entries the header still claims.
             l.resize(12 + 8 * 100);
             return l;
         }},
        {"chunk table past the end", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             // A chunk row has three words: size, stored size and offset. With four bytes left,
             // not even one row fits.
             put32(l, 0, std::uint32_t(l.size()) - 4);
             return l;
         }},
        {"text data past the end", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             put32(l, 4, std::uint32_t(l.size()) + 1);
             return l;
         }},
        {"chunk larger than 10,368 bytes", [](std::vector<std::uint8_t> l, std::uint32_t t, std::uint32_t) {
             put32(l, t, 10369);
             return l;
         }},
        {"chunk of no bytes", [](std::vector<std::uint8_t> l, std::uint32_t t, std::uint32_t) {
             put32(l, t, 0);
             return l;
         }},
        {"chunk bytes past the end", [](std::vector<std::uint8_t> l, std::uint32_t t, std::uint32_t) {
             // Adding a stored size of 16 or more to this offset wraps in 32 bits and would land
             // back inside the list.
             put32(l, t + 8, 0xFFFFFFF0u);
             return l;
         }},
        {"chunk stored size past the end", [](std::vector<std::uint8_t> l, std::uint32_t t, std::uint32_t) {
             put32(l, t + 4, std::uint32_t(l.size()));
             return l;
         }},
        {"chunk size not what it inflates to", [](std::vector<std::uint8_t> l, std::uint32_t t, std::uint32_t) {
             // The row stays within its limits, so the mismatch shows when the chunk is inflated.
             put32(l, t, get32(l, t) - 1);
             return l;
         }},
        {"corrupt chunk stream", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t x) {
             // Skipping two bytes keeps the zlib header whole and puts the damage in the
             // compressed data behind it.
             for (std::size_t i = x + 2; i < x + 40; ++i) l[i] ^= 0x5A;
             return l;
         }},
        {"text data cut", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             l.resize(l.size() - 7);
             return l;
         }},
        {"chunk index beyond the table", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             // The second word of entry 0 keeps the text offset in its low 15 bits and the chunk
             // index in the bits from 15 up. This raises the index to 511.
             put32(l, 16, get32(l, 16) | (0x1FFu << 15));
             return l;
         }},
        {"text offset beyond its chunk", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             // Sets the offset to 32767, past the largest chunk of 10,368 bytes.
             put32(l, 16, get32(l, 16) | 0x7FFFu);
             return l;
         }},
        {"keys out of order", [](std::vector<std::uint8_t> l, std::uint32_t, std::uint32_t) {
             // Entry 0's low id word now exceeds the 4 of entry 1. Lookup relies on ascending
             // keys.
             put32(l, 12, 0xFFFFFFFFu);
             return l;
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> list = c.damage(good, table, text);
        FileListView view;
        // A marker value that shows whether a failed check wrote to the view.
        view.entryCount = 77;
        EXPECT_FALSE(checkFileList(list.data(), list.size(), true, &view)) << c.name;
        EXPECT_EQ(77u, view.entryCount) << c.name << ": the view must stay untouched";
    }
    // Checks that failed halfway through inflating must have given their stream back too.
    EXPECT_EQ(0, vireo::io::testing::decompressionStreamsInUse());
}

TEST_F(FileListTest, EveryTruncationIsRefused) {
    std::vector<pack::PackEntry> entries;
    for (std::uint32_t i = 1; i <= 20; ++i) entries.push_back(entry(i, {1, 2, 3}, false, "f" + std::to_string(i)));
    const std::vector<std::uint8_t> good = buildOrFail(entries).list;
    // Covers each shorter length from 0 up, including cuts inside the header, the tables and the
    // compressed text.
    for (std::size_t size = 0; size < good.size(); ++size) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        FileListView view;
        EXPECT_FALSE(checkFileList(cut.data(), cut.size(), true, &view)) << size;
    }
}

TEST_F(FileListTest, UnterminatedChunkIsRefused) {
    std::vector<std::uint8_t> list = rawList({{1, "0:1:1:a"}});
    // Rebuild chunk 0 without its final NUL.
    const char plain[] = "0:1:1:a";
    uLongf zlen = compressBound(7);
    std::vector<std::uint8_t> z(zlen);
    // zlen goes in as the buffer's capacity and comes back as the compressed length, hence the
    // resize after it.
    compress2(z.data(), &zlen, reinterpret_cast<const Bytef*>(plain), 7, 6);
    z.resize(zlen);
    std::uint32_t table = get32(list, 0), text = get32(list, 4);
    list.resize(text);
    // Size and stored size both match the new stream, so the missing terminator is the reason left
    // for refusing.
    put32(list, table, 7);
    put32(list, table + 4, std::uint32_t(z.size()));
    list.insert(list.end(), z.begin(), z.end());
    FileListView view;
    EXPECT_FALSE(checkFileList(list.data(), list.size(), true, &view));
}

TEST_F(FileListTest, ImageEntryTextsParse) {
    struct Case {
        const char* text;
        EntryTextForm form;
        std::uint32_t sector, size, stored;
        const char* path;
    };
    // The three numbers are hexadecimal and the path ends at a fourth colon. In "1G" the G adds a
    // zero digit, giving 0x10. Text without a colon is all path, while one or two colons are
    // malformed. A third colon with nothing behind it is a valid empty path.
    const Case cases[] = {
        {"1a:ff:80:sys/a.bin", EntryTextForm::Image, 0x1a, 0xff, 0x80, "sys/a.bin"},
        {"0:0:0:empty", EntryTextForm::Image, 0, 0, 0, "empty"},
        {"10:20:20:path:ignored", EntryTextForm::Image, 0x10, 0x20, 0x20, "path"},
        {"1G:2:2:x", EntryTextForm::Image, 0x10, 2, 2, "x"},  // other characters count as 0
        {"just/a/path", EntryTextForm::PathOnly, 0, 0, 0, "just/a/path"},
        {"1:2", EntryTextForm::Malformed, 0, 0, 0, ""},
        {"1:2:3", EntryTextForm::Malformed, 0, 0, 0, ""},
        {"1:2:3:", EntryTextForm::Image, 1, 2, 3, ""},
    };
    for (const Case& c : cases) {
        FileImageInfo info;
        const char* path = nullptr;
        std::uint32_t length = 0;
        EXPECT_EQ(c.form, parseImageEntryText(c.text, &info, &path, &length)) << c.text;
        if (c.form == EntryTextForm::Malformed) continue;
        // The length is needed because a path followed by another colon is not NUL-terminated
        // where it ends.
        EXPECT_EQ(std::string(c.path), std::string(path, length)) << c.text;
        if (c.form == EntryTextForm::Image) {
            EXPECT_EQ(c.sector, info.sector) << c.text;
            EXPECT_EQ(c.size, info.size) << c.text;
            EXPECT_EQ(c.stored, info.storedSize) << c.text;
        }
    }
    EXPECT_STREQ("name", namesOnlyEntryPath("a:b:name"));
    EXPECT_STREQ("whole", namesOnlyEntryPath("whole"));
}

TEST_F(FileListTest, WriterRefusesWhatReadersCannotTake) {
    struct Case {
        const char* name;
        std::vector<pack::PackEntry> entries;
    };
    // Ids must be nonzero, unique and below 2^40, as an entry has 32 low and 8 high bits for them.
    // A colon in a path would be read as a field separator.
    const Case cases[] = {
        {"id 0", {entry(0, {1}, false, "a")}},
        {"id of 2^40", {entry(1ull << 40, {1}, false, "a")}},
        {"repeated id", {entry(5, {1}, false, "a"), entry(5, {2}, false, "b")}},
        {"parent folder", {entry(5, {1}, false, "../a")}},
        {"absolute path", {entry(5, {1}, false, "/etc/a")}},
        {"drive prefix", {entry(5, {1}, false, "C:/a")}},
        {"colon in path", {entry(5, {1}, false, "a:b")}},
        {"path of 256 characters", {entry(5, {1}, false, std::string(256, 'a'))}},
    };
    for (const Case& c : cases) {
        pack::PackImage image;
        std::string error;
        EXPECT_FALSE(pack::buildPack(c.entries, &image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST_F(FileListTest, WriterLaysEntriesOnSectorsWithLowerCaseHex) {
    std::vector<std::uint8_t> first(3000, 0xAB);
    // Entries go in with the higher id first, yet both the list and the image come out in id
    // order.
    pack::PackImage image = buildOrFail({entry(0xAB00000002ull, {9, 9}, false, "second"),
                                         entry(0xAB00000001ull, first, false, "first")});
    EXPECT_EQ(3u * 2048u, image.image.size());  // 3000 bytes take two sectors, then one
    EXPECT_EQ(0xAB, image.image[2999]);
    EXPECT_EQ(0, image.image[3000]);
    // The second file starts at sector 2, byte 4096, after the 1096 zero bytes that pad the first.
    EXPECT_EQ(9, image.image[4096]);
    FileListView view;
    ASSERT_TRUE(checkFileList(image.list.data(), image.list.size(), true, &view));
    FileListEntry e = fileListEntry(view, 0);
    EXPECT_EQ(0xABu, e.idHigh);
    EXPECT_EQ(1u, e.idLow);
    FileListChunk chunk = fileListChunk(view, 0);
    std::vector<char> text(chunk.size);
    DecompressionStream stream;
    stream.acquire();
    ASSERT_EQ(kInflateOk, stream.inflateWhole(fileListChunkBytes(view, chunk), chunk.storedSize, text.data(),
                                              chunk.size));
    // 3000 is bb8 in hex. Both sizes agree because the entry is stored uncompressed.
    EXPECT_STREQ("0:bb8:bb8:first", text.data());
    EXPECT_STREQ("2:2:2:second", text.data() + fileListEntry(view, 1).textOffset);
}
