/*
 * Checks how file calls made through FileControllerMethodFileSystem take entries in one shared
 * ContentFileTable and go on either to plat::fs or to the content service that claims the path.
 * The fixture installs the table and writes a ten-byte file, and the tests then compare handles,
 * results and the table's open count to see that entries come back. FakeService plays the service
 * and records what reaches it, while a DownloadContent object makes it the current one for as long
 * as it lives. Directory listings are tested twice, as raw bytes given to the parser and as a
 * claimed folder read through the whole path.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <app/common/io/ContentFileTable.h>
#include <app/common/io/DownloadContent.h>
#include <app/common/io/FileControllerMethod.h>
#include <plat/fs/File.h>
#include <plat/fs/Testing.h>

namespace vireo::io {
namespace {

// Claims every path that contains "dlc:" and serves its listing bytes or a fixed text.
class FakeService : public ContentService {
public:
    bool isContentPath(const char* path) override { return std::strstr(path, "dlc:") != nullptr; }
    // Zero means that the open failed. Other handles count up from 0x5001, far outside the table's
    // own indices, so a mix-up of the two would show. The read position is shared by all handles,
    // so only one file should be read at a time.
    std::uint32_t open(const char* path, std::int32_t mode) override {
        lastMode = mode;
        if (std::strstr(path, "missing")) return 0;
        ++opens;
        position = 0;
        return 0x5000 + opens;
    }
    // Returns the smallest of the request, the bytes left and the chunk limit, and 0 at the end.
    // With "served" and a request of 8 it gives 6.
    std::int32_t read(std::uint32_t handle, void* buffer, std::int32_t length) override {
        const std::int32_t left = std::int32_t(content.size()) - position;
        std::int32_t n = length < left ? length : left;
        if (n > chunk) n = chunk;
        std::memcpy(buffer, content.data() + position, std::size_t(n));
        position += n;
        return n;
    }
    // Only records the whence and returns the offset. The read position does not move.
    std::int64_t seek(std::uint32_t handle, std::int64_t offset, std::int32_t whence) override {
        seeks.push_back(whence);
        return offset;
    }
    void close(std::uint32_t handle) override { closed.push_back(handle); }

    std::string content = "served";
    std::int32_t chunk = 1 << 20;  // bytes per read at most
    std::int32_t position = 0;
    std::int32_t opens = 0;
    std::int32_t lastMode = -1;
    std::vector<std::int32_t> seeks;
    std::vector<std::uint32_t> closed;
};

class ContentFileTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = ContentFileTable::install();
        ASSERT_NE(nullptr, table);
        path = std::string(folder.Path()) + "/plain.bin";
        plat::fs::Handle h = plat::fs::open(path.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate);
        ASSERT_GE(h, 0);
        ASSERT_EQ(10, plat::fs::write(h, "0123456789", 10));
        plat::fs::close(h);
    }
    void TearDown() override { ContentFileTable::uninstall(); }

    plat::fs::testing::TempFolder folder;
    ContentFileTable* table = nullptr;
    // Built before SetUp installs the table, so it cannot be given the table and has to reach it
    // when a call is made.
    FileControllerMethodFileSystem method{nullptr};
    std::string path;
};

TEST_F(ContentFileTableTest, The128thOpenFailsAndAClosedEntryIsTakenNext) {
    EXPECT_EQ(table, ContentFileTable::install());  // one table
    std::vector<std::int32_t> handles;
    // Handles start at 1, so index 0 is never given out and 128 entries hold 127 open files.
    for (int i = 0; i < ContentFileTable::kEntryCount - 1; ++i) {
        std::int32_t h = method.open(path.c_str(), kModeRead, nullptr);
        ASSERT_GE(h, 1) << i;
        ASSERT_LT(h, ContentFileTable::kEntryCount);
        handles.push_back(h);
    }
    EXPECT_EQ(-1, method.open(path.c_str(), kModeRead, nullptr));
    EXPECT_EQ(127, table->openCount());

    method.close(handles[40]);
    // The table was full, so the entry just closed is the only one free and the same handle must
    // come back. That fills the table again, and the next open fails.
    EXPECT_EQ(handles[40], method.open(path.c_str(), kModeRead, nullptr));
    EXPECT_EQ(-1, method.open(path.c_str(), kModeRead, nullptr));
    for (std::int32_t h : handles) EXPECT_TRUE(table->close(h));
    EXPECT_EQ(0, table->openCount());
}

TEST_F(ContentFileTableTest, PlainFilesWorkThroughTheTableAndBadIndicesAnswerMinusOne) {
    const std::int32_t h = method.open(path.c_str(), kModeRead | kModeWrite, nullptr);
    ASSERT_GE(h, 1);
    char buffer[16] = {};
    EXPECT_EQ(4, method.read(h, buffer, 4));
    EXPECT_EQ(std::string("0123"), std::string(buffer, 4));
    EXPECT_EQ(8, method.seek(h, -2, kSeekEnd));
    // The seek to two before the end of ten bytes gives 8, so the write replaces "89" and the file
    // keeps its length. The read of 16 below therefore returns 10.
    EXPECT_EQ(2, method.write(h, "XY", 2));
    EXPECT_EQ(0, method.checkSize(h));
    EXPECT_EQ(0, method.seek(h, 0, kSeekBegin));
    EXPECT_EQ(10, method.read(h, buffer, 16));
    EXPECT_EQ(std::string("01234567XY"), std::string(buffer, 10));
    EXPECT_EQ(1, method.exists(path.c_str(), nullptr));
    EXPECT_EQ(1, table->openCount());  // exists gave its entry back
    method.close(h);

    // A failing open gives its entry back.
    EXPECT_EQ(-1, method.open((path + ".none").c_str(), kModeRead, nullptr));
    EXPECT_EQ(0, method.exists((path + ".none").c_str(), nullptr));
    EXPECT_EQ(0, table->openCount());

    // The list takes in the reserved index 0, the handle just closed, the last valid index, which
    // is not open, and the first one past the end. A closed handle must be refused like one that
    // never existed.
    for (std::int32_t bad : {-1, 0, h, 127, 128, 5000}) {
        EXPECT_EQ(-1, table->read(bad, buffer, 1)) << bad;
        EXPECT_EQ(-1, table->write(bad, "a", 1)) << bad;
        EXPECT_EQ(-1, table->seek(bad, 0, kSeekBegin)) << bad;
        EXPECT_EQ(-1, table->checkSize(bad)) << bad;
        EXPECT_FALSE(table->close(bad)) << bad;
    }
    EXPECT_TRUE(method.remove(path.c_str()));
    EXPECT_FALSE(plat::fs::isFile(path.c_str()));
}

TEST_F(ContentFileTableTest, ClaimedPathsAreServedByTheContentService) {
    FakeService service;
    DownloadContent content(&service);
    ASSERT_EQ(&content, getDownloadContent());

    const std::int32_t h = method.open("dlc:/pack/a.bin", kModeRead, nullptr);
    ASSERT_GE(h, 1);
    EXPECT_EQ(kModeRead, service.lastMode);
    char buffer[8] = {};
    EXPECT_EQ(6, method.read(h, buffer, 8));
    EXPECT_EQ(std::string("served"), std::string(buffer, 6));
    // The service interface has no write, so an entry served by it refuses one.
    EXPECT_EQ(-1, method.write(h, "x", 1));
    EXPECT_EQ(0, method.checkSize(h));
    // Whence values 0 to 2 are passed on as they are, and any other value given here reaches the
    // service as 0.
    const struct {
        std::int32_t given, passed;
    } whences[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& w : whences) {
        EXPECT_EQ(77, method.seek(h, 77, w.given));
        EXPECT_EQ(w.passed, service.seeks.back()) << w.given;
    }
    method.close(h);
    ASSERT_EQ(1u, service.closed.size());
    // The service must get back its own handle from open, not the table's index, and only once.
    EXPECT_EQ(0x5001u, service.closed[0]);

    // A zero handle fails and frees the entry; a claimed path is never deleted.
    EXPECT_EQ(-1, method.open("dlc:/missing", kModeRead, nullptr));
    EXPECT_EQ(0, table->openCount());
    // This is a real file whose name contains the claimed mark, created directly through plat::fs.
    // Removing it reports success, yet the file must still be on the disk.
    const std::string claimedFile = std::string(folder.Path()) + "/dlc:kept";
    plat::fs::Handle f = plat::fs::open(claimedFile.c_str(), plat::fs::kOpenWrite | plat::fs::kOpenCreate);
    ASSERT_GE(f, 0);
    plat::fs::close(f);
    EXPECT_TRUE(method.remove(claimedFile.c_str()));
    EXPECT_TRUE(plat::fs::isFile(claimedFile.c_str()));
}

TEST_F(ContentFileTableTest, ThisPlatformsContentServiceClaimsNothing) {
    {
        DownloadContent content("patch", "dlc", "title", "publisher", "key");
        EXPECT_EQ(&content, getDownloadContent());
        EXPECT_FALSE(content.isContentPath("dlc:/x"));
        EXPECT_EQ(0u, content.open("dlc:/x", kModeRead));
        char b;
        EXPECT_EQ(-1, content.read(1, &b, 1));
        EXPECT_EQ(-1, content.seek(1, 0, 0));
        // As no path is claimed, an ordinary file still opens through the table while this content
        // is current.
        const std::int32_t h = method.open(path.c_str(), kModeRead, nullptr);
        ASSERT_GE(h, 1);
        method.close(h);
    }
    EXPECT_EQ(nullptr, getDownloadContent());
}

// Builds one record as the parser reads it: name, NUL, extension, NUL, then a four-byte value with
// the highest byte first. For "a", "bin" and 0x01020304 that makes 2 + 4 + 4 = 10 bytes.
std::vector<std::uint8_t> record(const std::string& name, const std::string& extension, std::uint32_t value) {
    std::vector<std::uint8_t> out(name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), extension.begin(), extension.end());
    out.push_back(0);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
    return out;
}

TEST(ContentListing, RecordsParseUntilAnEmptyNameOrACutRecord) {
    auto join = [](std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::string longName(300, 'n');
    const std::string longExtension(40, 'e');
    // The last of the four value bytes is missing, so this record must be dropped while the one
    // before it is kept.
    auto cut = record("c", "x", 1);
    cut.pop_back();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::int32_t maxCount;
        std::vector<std::string> names;
    } cases[] = {
        {"two", join({record("a", "bin", 0x01020304), record("b", "", 0xFFFFFFFF)}), 8, {"a", "b"}},
        {"limit", join({record("a", "", 1), record("b", "", 2)}), 1, {"a"}},
        {"empty name ends", join({record("a", "", 1), {0, 0, 0, 0, 0, 0}, record("b", "", 2)}), 8, {"a"}},
        {"cut value", join({record("a", "", 1), cut}), 8, {"a"}},
        {"no terminator", {'a', 'b'}, 8, {}},
        {"no extension", {'a', 0}, 8, {}},
        {"long fields cut", record(longName, longExtension, 9), 8, {std::string(255, 'n')}},
        {"nothing", {}, 8, {}},
    };
    for (const Case& c : cases) {
        DirectoryEntry entries[8];
        // The fill is not zero, so the size of 0 checked below must have been written by the
        // parser.
        std::memset(entries, 0x55, sizeof entries);
        const std::int32_t n = parseContentListing(c.bytes.data(), c.bytes.size(), entries, c.maxCount);
        ASSERT_EQ(std::int32_t(c.names.size()), n) << c.what;
        for (std::int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(c.names[i], entries[i].name) << c.what;
            EXPECT_EQ(0u, entries[i].size) << c.what;
        }
    }
    DirectoryEntry e[2];
    auto bytes = join({record("a", "bin", 0x01020304), record(longName, longExtension, 0xFFFFFFFF)});
    ASSERT_EQ(2, parseContentListing(bytes.data(), bytes.size(), e, 2));
    EXPECT_STREQ("bin", e[0].extension);
    EXPECT_EQ(0x01020304, e[0].reserved);
    // Names are cut to 255 bytes and extensions to 15, but the parser still has to step over the
    // whole field. The value behind it comes out right only if all 40 bytes were skipped.
    // 0xFFFFFFFF reads as -1 because the field is signed.
    EXPECT_EQ(std::string(15, 'e'), e[1].extension);
    EXPECT_EQ(-1, e[1].reserved);
}

TEST_F(ContentFileTableTest, AClaimedFolderIsListedFromAtMost1792BytesOfTheService) {
    FakeService service;
    DownloadContent content(&service);
    std::string listing;
    for (int i = 0; i < 200; ++i) {
        auto r = record("file" + std::to_string(i), "dat", std::uint32_t(i));
        listing.append(r.begin(), r.end());
    }
    // Guards the test itself: the listing has 3090 bytes, and one within the limit would not show
    // any cut.
    ASSERT_GT(listing.size(), 1792u);
    service.content = listing;
    // A single read returns at most 100 bytes, so the caller must go on reading until it has 1792
    // bytes or the service has no more.
    service.chunk = 100;  // the service hands it out in pieces
    std::vector<DirectoryEntry> entries(200);
    const std::int32_t n = method.listDirectory("dlc:/folder", entries.data(), 200, nullptr);
    // Records of "fileN\0dat\0" and 4 value bytes: 10 of 14 bytes, 90 of 15, the rest 16.
    EXPECT_EQ(10 + 90 + (1792 - 10 * 14 - 90 * 15) / 16, n);
    EXPECT_STREQ("file7", entries[7].name);
    EXPECT_EQ(7, entries[7].reserved);
    EXPECT_EQ(1u, service.closed.size());
    EXPECT_EQ(0, table->openCount());

    // A plain folder lists as before.
    EXPECT_EQ(1, method.listDirectory(folder.Path(), entries.data(), 200, nullptr));
    EXPECT_STREQ("plain.bin", entries[0].name);
    // A plain folder gives the real file size and -1 in the field that holds the record's value
    // for claimed folders.
    EXPECT_EQ(-1, entries[0].reserved);
    EXPECT_EQ(10u, entries[0].size);
}

TEST_F(ContentFileTableTest, ThreadsNeverShareAnEntry) {
    // One counter per entry shows how many threads hold it. A thread that finds it above zero
    // right after its open has been given an entry that is still in use.
    std::atomic<int> owners[ContentFileTable::kEntryCount] = {};
    std::atomic<bool> shared{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                std::int32_t h = table->open(path.c_str(), kModeRead);
                if (h < 1) continue;
                if (owners[h].fetch_add(1) != 0) shared = true;
                // The counter must drop before the close. Once closed, the entry may go to another
                // thread at once, and that thread would still see the old count and report sharing
                // that did not happen.
                owners[h].fetch_sub(1);
                table->close(h);
            }
        });
    }
    // All threads must end before the checks, since they use the local counters by reference and
    // the open count is final only then.
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(shared.load());
    EXPECT_EQ(0, table->openCount());
}

}  // namespace
}  // namespace vireo::io
