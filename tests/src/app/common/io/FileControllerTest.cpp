/*
 * Runs the file controller against archives and loose files written into a data folder, and
 * compares what comes back with the bytes that went in. A test registers a list with its archive
 * under a group number; an id is then resolved to a name and a place in the archive, and the entry
 * is loaded whole, read in parts or streamed to a listener. Handles, file objects, stream buffers
 * and registered lists belong to one shared controller, so tests give them back or remove them
 * before reusing an id. Injected failures and a manual clock make errors and waits repeatable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <iterator>

#include <app/common/io/ContentFileTable.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileControllerMethodImage.h>
#include <app/common/io/FileObject.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>

#include "IoFixture.h"

using namespace vireo::io;
using namespace vireo::io::test;
namespace pack = vireo::pack;

namespace {

using Clock = std::chrono::steady_clock;

// Makes the image method the default, so calls that pass -1 as the method read from registered
// archives. Tests on loose files name kMethodFileSystem or change the default themselves.
class FileControllerTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        controller_->setDefaultMethodIndex(kMethodImage);
    }

    // Reads with a plain ifstream and not through the controller, so a wrong result there cannot
    // hide itself here. An absent file gives an empty string.
    std::string readHostFile(const std::string& name) {
        std::ifstream in(dataPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Loads by id; the bytes, or an empty vector with loaded false.
    std::vector<std::uint8_t> load(std::uint64_t id, bool* loaded, std::int32_t offset = 0) {
        std::int32_t size = -7;
        auto* bytes = static_cast<std::uint8_t*>(
            FileController::loadById(id, &size, FileMemoryAllocatorDefault::instance(), offset, -1));
        *loaded = bytes != nullptr;
        // Null covers both a failed load and an entry with nothing left to read. A test that must
        // tell them apart calls loadById itself and looks at the size.
        if (!bytes) return {};
        std::vector<std::uint8_t> out(bytes, bytes + size);
        // Goes back to the allocator that was passed to loadById, after the bytes are copied out.
        FileMemoryAllocatorDefault::instance()->release(bytes);
        return out;
    }
};

// One archive entry: data holds the unpacked bytes expected back, and zlib says whether the
// archive stores them compressed.
struct EntryCase {
    const char* name;
    std::uint64_t id;
    std::vector<std::uint8_t> data;
    bool zlib;
};

// The sizes lie on and around 64 KiB of stored data, 128 KiB of output and 1 MiB. The ids have a 1
// above their low 32 bits, so a call that dropped the high word would look for another id.
std::vector<EntryCase> entryCases() {
    return {
        {"small plain", 0x0100000001ull, patternBytes(100, 1, true), false},
        {"small zlib", 0x0100000002ull, patternBytes(5000, 2, true), true},
        {"zlib of exactly 65,536 stored bytes", 0x0100000003ull, bytesWithStoredSize(65536, 3), true},
        {"zlib of 65,537 stored bytes", 0x0100000004ull, bytesWithStoredSize(65537, 4), true},
        {"zlib over 1 MiB", 0x0100000005ull, patternBytes(1100000, 5, true), true},
        {"zlib of exactly 131,072 output bytes", 0x0100000006ull, patternBytes(131072, 6, true), true},
        {"plain over 1 MiB", 0x0100000007ull, patternBytes(1200000, 7, false), false},
        {"incompressible zlib over 1 MiB", 0x0100000008ull, patternBytes(1050000, 8, false), true},
    };
}

pack::PackImage packOf(const std::vector<EntryCase>& cases) {
    std::vector<pack::PackEntry> entries;
    // The name gets the prefix e/, which the log test below expects to see in the line for an
    // opened entry.
    for (const EntryCase& c : cases) entries.push_back(entry(c.id, c.data, c.zlib, std::string("e/") + c.name));
    return buildOrFail(entries);
}

}  // namespace

TEST_F(FileControllerTest, WholeFileLoadByIdReadsEveryEntryByteExact) {
    std::vector<EntryCase> cases = entryCases();
    ASSERT_EQ(kAddListOk, registerPack(packOf(cases), 8, "sys/vireo_img.win32.bin"));
    for (const EntryCase& c : cases) {
        bool loaded = false;
        // A load starting at offset 0 must return the unpacked bytes, whichever way the entry is
        // stored.
        std::vector<std::uint8_t> bytes = load(c.id, &loaded);
        EXPECT_TRUE(loaded) << c.name;
        EXPECT_TRUE(bytes == c.data) << c.name;
        // The size is that of the unpacked data, also for compressed entries.
        EXPECT_EQ(std::int64_t(c.data.size()), FileController::sizeById(c.id)) << c.name;
        EXPECT_EQ(1, FileController::existsById(c.id, -1)) << c.name;
    }
    EXPECT_FALSE(FileControllerMethodImage::instance()->readError());
}

TEST_F(FileControllerTest, StreamDeliversEveryEntryIn64KiBBuffers) {
    std::vector<EntryCase> cases = entryCases();
    ASSERT_EQ(kAddListOk, registerPack(packOf(cases), 8, "sys/vireo_img.win32.bin"));
    for (const EntryCase& c : cases) {
        RecordingListener listener;
        // The id goes in as low word then high word: 0x0100000003 becomes 3 and 1.
        std::int32_t result = FileController::readStreamById(std::uint32_t(c.id), std::uint32_t(c.id >> 32), &listener, -1);
        EXPECT_EQ(std::int32_t(c.data.size()), result) << c.name;
        EXPECT_TRUE(listener.data == c.data) << c.name;
        EXPECT_TRUE(listener.errors.empty()) << c.name;
        EXPECT_EQ(1, listener.ends) << c.name;
        EXPECT_FALSE(listener.callsAfterEnd) << c.name;
        EXPECT_TRUE(listener.offsetsInOrder) << c.name;
        EXPECT_EQ(std::int32_t(c.data.size()), listener.total) << c.name;
        // An entry of 131,072 bytes must arrive as two buffers of 65,536 with no empty third one;
        // 1,100,000 bytes make 16 full buffers and one of 51,424.
        for (std::size_t i = 0; i < listener.chunkLengths.size(); ++i) {
            // Every buffer but the last is full; none is empty.
            if (i + 1 < listener.chunkLengths.size()) {
                EXPECT_EQ(65536, listener.chunkLengths[i]) << c.name;
            }
            EXPECT_GT(listener.chunkLengths[i], 0) << c.name;
        }
    }
}

TEST_F(FileControllerTest, LoadsAndStreamsWorkThroughTheContentFileTable) {
    // Installed before the archive is registered, so that the archive itself is opened through the
    // table and counted there.
    ContentFileTable* table = ContentFileTable::install();
    ASSERT_NE(nullptr, table);
    std::vector<EntryCase> cases = entryCases();
    ASSERT_EQ(kAddListOk, registerPack(packOf(cases), 8, "sys/vireo_img.win32.bin"));
    for (const EntryCase& c : cases) {
        bool loaded = false;
        EXPECT_TRUE(load(c.id, &loaded) == c.data) << c.name;
        RecordingListener listener;
        EXPECT_EQ(std::int32_t(c.data.size()),
                  FileController::readStreamById(std::uint32_t(c.id), std::uint32_t(c.id >> 32), &listener, -1))
            << c.name;
        EXPECT_TRUE(listener.data == c.data) << c.name;
    }
    EXPECT_FALSE(FileControllerMethodImage::instance()->readError());
    EXPECT_EQ(1, table->openCount());  // the archive is held open through the table
    // The controller knows a list by the address of its bytes, so the lists are removed before
    // lists_ is cleared.
    for (auto& list : lists_) controller_->removeFileList(list.data());
    lists_.clear();
    EXPECT_EQ(0, table->openCount());  // every file opened through it was closed again
    // Uninstalled last, when nothing opened through the table is still open.
    ContentFileTable::uninstall();
}

TEST_F(FileControllerTest, EmptyEntryLoadsAsNullAndStreamsNothing) {
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x11, {}, false, "empty"), entry(0x12, {}, true, "emptyz")}),
                                       8, "sys/img.bin"));
    // The second entry is compressed and so has stored bytes, but it unpacks to nothing and must
    // behave like the first.
    for (std::uint64_t id : {0x11ull, 0x12ull}) {
        // A count the loader would not write, so finding it again shows that the variable was left
        // alone.
        std::int32_t size = -7;
        EXPECT_EQ(nullptr, FileController::loadById(id, &size, nullptr, 0, -1)) << id;
        EXPECT_EQ(-7, size) << "the count stays untouched when nothing is left";
        EXPECT_EQ(0, FileController::sizeById(id));
    }
}

TEST_F(FileControllerTest, OffsetsAndCountsReadOnlyWhatIsLeft) {
    std::vector<std::uint8_t> plain = patternBytes(10000, 9, true);
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x21, plain, false, "p"), entry(0x22, plain, true, "z")}), 8,
                                       "sys/img.bin"));
    for (std::uint64_t id : {0x21ull, 0x22ull}) {
        bool loaded = false;
        // The offset counts unpacked bytes for both entries: 9000 of 10000 leaves 1000, even
        // though the compressed one has no such position in its stored data.
        std::vector<std::uint8_t> tail = load(id, &loaded, 9000);
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(tail == std::vector<std::uint8_t>(plain.begin() + 9000, plain.end())) << id;
        std::int32_t size = -7;
        // An offset equal to the size leaves nothing, which gives null and an untouched count, as
        // for an empty entry.
        EXPECT_EQ(nullptr, FileController::loadById(id, &size, nullptr, 10000, -1));
        EXPECT_EQ(-7, size);

        // A file object reads in parts: a count larger than what is left reads to the end.
        FileObject* object = controller_->createFileObjectById(std::uint32_t(id), 0, -1, 0);
        ASSERT_NE(nullptr, object);
        ASSERT_EQ(0, object->open(0));
        std::vector<std::uint8_t> buffer(20000);
        // The first call takes 4000 of 10000 bytes. The second asks for 50000 at offset 4000 and
        // gets the remaining 6000, so the result, not the request, tells how much of the buffer is
        // valid.
        EXPECT_EQ(4000, object->readAt(buffer.data(), 0, 4000));
        EXPECT_EQ(6000, object->readAt(buffer.data() + 4000, 4000, 50000));
        buffer.resize(10000);
        EXPECT_TRUE(buffer == plain) << id;
        controller_->releaseFileObject(object);
    }
}

TEST_F(FileControllerTest, PlainEntryReadInTwoHalvesContinuesAtTheSavedPosition) {
    std::vector<std::uint8_t> plain = patternBytes(5000, 10, false);
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x31, plain, false, "p")}), 8, "sys/img.bin"));
    char name[256];
    // Filled by resolveId with the entry's place in its archive. The image method needs it at
    // open, since the name alone does not lead to the bytes.
    FileImageInfo info;
    ASSERT_EQ(kResolveFound, controller_->resolveId(0x31, 0, name, sizeof name, &info));
    FileControllerMethod* image = controller_->getMethod(kMethodImage);
    std::int32_t handle = image->open(name, kModeRead, &info);
    ASSERT_GE(handle, 0);
    // Seeking to the end returns the size of the entry, not that of the archive around it.
    EXPECT_EQ(5000, image->seek(handle, 0, kSeekEnd));
    // The position is still at the end after the size was asked, so without this the first read
    // would return 0.
    ASSERT_EQ(0, image->seek(handle, 0, kSeekBegin));
    std::vector<std::uint8_t> out(5000);
    EXPECT_EQ(2500, image->read(handle, out.data(), 2500));
    // Asks for 9999 bytes where 2500 are left. The read has to stop at the end of the entry, or it
    // would run past the vector and into whatever follows in the archive.
    EXPECT_EQ(2500, image->read(handle, out.data() + 2500, 9999));
    // At the end a read returns 0 and not an error.
    EXPECT_EQ(0, image->read(handle, out.data(), 10));
    EXPECT_TRUE(out == plain);
    image->close(handle);
}

TEST_F(FileControllerTest, GroupsAreSearchedInOrderNotByRegistration) {
    // Base group 8 first, then a patch in group 0 that replaces id 0x41.
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x41, {'b'}, false, "base41"), entry(0x42, {'b'}, false, "base42")}),
                                       8, "sys/base.bin"));
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x41, {'p'}, false, "patch41")}), 0, "udp/patch.bin"));
    // Groups 15 and -1 are accepted at registration but not searched, so id 0x43 stays unknown
    // although two lists contain it.
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x43, {'x'}, false, "never")}), 15, "sys/never.bin"));
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x43, {'y'}, false, "never")}), -1, "sys/neg.bin"));
    // Two lists of one group: the lower slot wins.
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x44, {'1'}, false, "first")}), 9, "sys/a9.bin"));
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x44, {'2'}, false, "second")}), 9, "sys/b9.bin"));

    char name[256];
    struct Case {
        std::uint64_t id;
        std::int32_t result;
        const char* name;
    };
    // Id 0x41 is in groups 0 and 8, and group 0 is searched first although it was registered
    // later. The last id has the low word of 0x41 but a 1 in the high word, and must not match it.
    const Case cases[] = {
        {0x41, kResolveFound, "patch41"}, {0x42, kResolveFound, "base42"}, {0x43, kResolveNotFound, ""},
        {0x44, kResolveFound, "first"},   {0x100000041ull, kResolveNotFound, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, controller_->resolveId(std::uint32_t(c.id), std::uint32_t(c.id >> 32), name, sizeof name,
                                                   nullptr))
            << std::hex << c.id;
        if (c.result == kResolveFound) {
            EXPECT_STREQ(c.name, name);
        }
    }
    bool loaded = false;
    EXPECT_EQ(std::vector<std::uint8_t>{'p'}, load(0x41, &loaded));

    // Switching the patch group off uncovers the base entry under the same id, for resolving and
    // loading alike. The list stays registered, so switching the group on again brings the patch
    // back.
    controller_->setGroupEnabled(0, 0);
    ASSERT_EQ(kResolveFound, controller_->resolveId(0x41, 0, name, sizeof name, nullptr));
    EXPECT_STREQ("base41", name);
    EXPECT_EQ(std::vector<std::uint8_t>{'b'}, load(0x41, &loaded));
    controller_->setGroupEnabled(0, 1);
    ASSERT_EQ(kResolveFound, controller_->resolveId(0x41, 0, name, sizeof name, nullptr));
    EXPECT_STREQ("patch41", name);

    // lists_ follows the order of registration, so index 1 is the patch. Its removal has the same
    // effect on the lookup as switching off its group.
    controller_->removeFileList(lists_[1].data());
    ASSERT_EQ(kResolveFound, controller_->resolveId(0x41, 0, name, sizeof name, nullptr));
    EXPECT_STREQ("base41", name);
}

TEST_F(FileControllerTest, IdsBeyondFortyBitsAreNeverFound) {
    // The highest id word that can match is 0xFF, as an id has 40 bits.
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0xFF00000001ull, {1}, false, "top")}), 8, "sys/img.bin"));
    char name[256];
    EXPECT_EQ(kResolveFound, controller_->resolveId(1, 0xFF, name, sizeof name, nullptr));
    // Cut to eight bits, 0x1FF and 0xFFFFFFFF would both turn into 0xFF and find this entry. The
    // bits above the fortieth have to be compared or refused, not masked away.
    EXPECT_EQ(kResolveNotFound, controller_->resolveId(1, 0x1FF, name, sizeof name, nullptr));
    EXPECT_EQ(kResolveNotFound, controller_->resolveId(1, 0xFFFFFFFFu, name, sizeof name, nullptr));
    EXPECT_EQ(kResolveBadBuffer, controller_->resolveId(1, 0xFF, nullptr, 10, nullptr));
    EXPECT_EQ(kResolveBadBuffer, controller_->resolveId(1, 0xFF, name, 0, nullptr));
    // A short buffer still counts as found, and the name is cut with its terminator kept: capacity
    // 1 leaves an empty string, capacity 3 leaves "to" of "top". A caller that needs the full name
    // must bring enough room.
    EXPECT_EQ(kResolveFound, controller_->resolveId(1, 0xFF, name, 1, nullptr));
    EXPECT_STREQ("", name);
    EXPECT_EQ(kResolveFound, controller_->resolveId(1, 0xFF, name, 3, nullptr));
    EXPECT_STREQ("to", name);
}

TEST_F(FileControllerTest, NamesOnlyListResolvesOnlyWithoutInfo) {
    // With colons in the text, the name is the part behind them; without one, the text as a whole
    // is the name.
    std::vector<std::uint8_t> names = rawList({{0x51, "ignored:text/name.txt"}, {0x52, "plain/path"}});
    ASSERT_EQ(kAddListOk, registerList(names, 12, nullptr));
    char name[256];
    EXPECT_EQ(kResolveFound, controller_->resolveId(0x51, 0, name, sizeof name, nullptr));
    EXPECT_STREQ("text/name.txt", name);
    EXPECT_EQ(kResolveFound, controller_->resolveId(0x52, 0, name, sizeof name, nullptr));
    EXPECT_STREQ("plain/path", name);
    FileImageInfo info;
    // Asking for the info means asking for a place in an archive. This list was registered without
    // one, so the id counts as not found and the slot stays at -1.
    EXPECT_EQ(kResolveNotFound, controller_->resolveId(0x51, 0, name, sizeof name, &info));
    EXPECT_EQ(-1, info.slot);
}

TEST_F(FileControllerTest, PathsThatCouldLeaveTheDataFolderAreRefused) {
    std::vector<std::uint8_t> list = rawList({{0x61, "0:1:1:../outside"},
                                              {0x62, "0:1:1:/etc/passwd"},
                                              {0x63, "0:1:1:a\\..\\..\\b"},
                                              {0x64, "0:1:1:a/../../b"},
                                              {0x65, "0:1:1:fine/name"}});
    // The archive is real and large enough for these entries of one byte, so the refusals below
    // come from the names and not from the sizes.
    writeData("sys/img.bin", std::vector<std::uint8_t>(2048, 'a'));
    ASSERT_EQ(kAddListOk, registerList(list, 8, "sys/img.bin"));
    char name[256];
    // The bad names climb out with "..", start at the root or use backslashes. Both ways to an
    // entry must refuse them: resolving the id and creating an object from it.
    for (std::uint32_t id = 0x61; id <= 0x64; ++id) {
        FileImageInfo info;
        EXPECT_EQ(kResolveNotFound, controller_->resolveId(id, 0, name, sizeof name, &info)) << id;
        EXPECT_EQ(-1, info.slot);
        EXPECT_EQ(nullptr, controller_->createFileObjectById(id, 0, -1, 0)) << id;
    }
    EXPECT_EQ(kResolveFound, controller_->resolveId(0x65, 0, name, sizeof name, nullptr));
    // Names given directly pass the same kind of check, which also covers a drive letter.
    EXPECT_EQ(nullptr, controller_->createFileObjectByName("../x", kMethodFileSystem, 0));
    EXPECT_EQ(nullptr, controller_->createFileObjectByName("C:/x", kMethodFileSystem, 0));
    // A joined path that does not fit is refused, not cut to another name.
    std::string longName(255 - std::strlen(folder_.Path()), 'n');
    // Folder, separator and name make 256 characters here, one more than the path can hold.
    EXPECT_EQ(nullptr, controller_->createFileObjectByName(longName.c_str(), kMethodFileSystem, 0));
    longName.pop_back();
    // One character less gives a path of exactly 255, the longest that fits beside its terminator.
    FileObject* fits = controller_->createFileObjectByName(longName.c_str(), kMethodFileSystem, 0);
    ASSERT_NE(nullptr, fits);
    EXPECT_EQ(255u, std::strlen(fits->path));
    controller_->releaseFileObject(fits);
    std::int32_t size = 0;
    EXPECT_EQ(nullptr, FileController::loadByName("/etc/passwd", &size, nullptr, 0, kMethodFileSystem));
    // Image names are data names too.
    EXPECT_EQ(kAddListImageNotOpened, registerList(rawList({{1, "a"}}), 9, "../img.bin"));
}

TEST_F(FileControllerTest, DamagedListIsRefusedAndAMissingImageIsReported) {
    std::vector<std::uint8_t> list = buildOrFail({entry(0x71, {1}, false, "a")}).list;
    std::vector<std::uint8_t> damaged = list;
    // The first word of a list is the offset of its chunk table, and the word found there is the
    // size claimed for chunk 0.
    put32(damaged, get32(damaged, 0), 20000);  // chunk 0 claims 20,000 bytes
    EXPECT_EQ(kAddListRefused, registerList(damaged, 8, "sys/img.bin"));
    std::vector<std::uint8_t> cut(list.begin(), list.end() - 3);
    EXPECT_EQ(kAddListRefused, registerList(cut, 8, "sys/img.bin"));
    std::vector<std::uint8_t> enciphered(64, 0);
    // Stored low byte first, these four bytes at offset 20 are the marker 0x1DE03478.
    enciphered[20] = 0x78, enciphered[21] = 0x34, enciphered[22] = 0xE0, enciphered[23] = 0x1D;
    EXPECT_EQ(kAddListRefused, registerList(enciphered, 8, "sys/img.bin"));
    char name[256];
    // A refused list must leave nothing behind: two of the three lists tried above contained this
    // id.
    EXPECT_EQ(kResolveNotFound, controller_->resolveId(0x71, 0, name, sizeof name, nullptr));

    // A list whose archive is missing still resolves, but its entries cannot be read.
    EXPECT_EQ(kAddListImageNotOpened, registerList(list, 8, "sys/missing.bin"));
    EXPECT_EQ(kResolveFound, controller_->resolveId(0x71, 0, name, sizeof name, nullptr));
    // Starts as true, so the expectation holds just when load itself has cleared it.
    bool loaded = true;
    load(0x71, &loaded);
    EXPECT_FALSE(loaded);
}

// The checker and registration must agree on a list with the enciphered marker in bytes
// 20-23, whatever its first words say: once the checker passed a 24-byte list of zero counts
// that registration refused.
TEST_F(FileControllerTest, ListsWithTheEncipheredMarkerAreRefusedByCheckAndRegistration) {
    // Twelve zero bytes and the twelve appended ones make the 24-byte list, with the marker as its
    // last four bytes.
    std::vector<std::uint8_t> zeroCounts(12, 0);
    for (std::uint8_t b : {0x78, 0x34, 0xE0, 0x1D, 0x00, 0x8A, 0x8A, 0x8A, 0x78, 0x34, 0xE0, 0x1D})
        zeroCounts.push_back(b);
    std::vector<std::uint8_t> zeros(64, 0);
    put32(zeros, 20, 0x1DE03478u);
    // A well-formed plain list whose second id reads as the marker (the writer refuses it).
    const std::vector<std::uint8_t> secondId = rawList({{1, "a"}, {0x1DE03478u, "b"}});
    const std::vector<std::uint8_t>* lists[] = {&zeroCounts, &zeros, &secondId};
    for (const std::vector<std::uint8_t>* list : lists) {
        // Confirms that the three samples carry the marker where the check looks for it, so that a
        // refusal below is not for some other flaw in the setup.
        ASSERT_TRUE(isEncipheredFileList(list->data(), list->size()));
        FileListView view;
        // Tried with both values of the flag, since the marker must be refused whichever way the
        // checker is called.
        EXPECT_FALSE(checkFileList(list->data(), list->size(), true, &view)) << list->size() << " bytes";
        EXPECT_FALSE(checkFileList(list->data(), list->size(), false, &view)) << list->size() << " bytes";
        EXPECT_EQ(kAddListRefused, registerList(*list, 8, "sys/img.bin")) << list->size() << " bytes";
        EXPECT_EQ(kAddListRefused, registerList(*list, 12, nullptr)) << list->size() << " bytes";
    }
    // Without the marker the same well-formed layout registers and resolves.
    std::vector<std::uint8_t> plain = rawList({{1, "a"}, {0x1DE03479u, "b"}});
    ASSERT_EQ(kAddListOk, registerList(plain, 12, nullptr));
    char name[256];
    EXPECT_EQ(kResolveFound, controller_->resolveId(0x1DE03479u, 0, name, sizeof name, nullptr));
    EXPECT_STREQ("b", name);
}

TEST_F(FileControllerTest, CorruptEntriesAndFailingReadsFailWithinATimeBound) {
    // Bytes that hardly compress keep the stored stream near 300,000 bytes, so it is read in
    // several chunks and a failure can be placed after the first.
    std::vector<std::uint8_t> data = patternBytes(300000, 11, false);
    pack::PackImage good = buildOrFail({entry(0x81, data, true, "z")});
    char name[256];
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        int readsBeforeFailure;  // -1: reads do not fail
    };
    std::vector<Case> cases;
    {
        std::vector<std::uint8_t> image = good.image;
        // Damages 100 bytes behind the header, so the stream starts well and the error appears
        // while inflating.
        for (std::size_t i = 1000; i < 1100; ++i) image[i] ^= 0xA5;
        cases.push_back({"corrupt stream", image, -1});
    }
    {
        std::vector<std::uint8_t> image = good.image;
        image[1] ^= 0xFF;  // the zlib header check fails
        cases.push_back({"bad header", image, -1});
    }
    {
        // A stream that ends early: a complete zlib stream of fewer bytes in its place.
        std::vector<std::uint8_t> shorter(data.begin(), data.begin() + 1000);
        std::vector<std::uint8_t> stream = pack::compressEntry(shorter.data(), shorter.size());
        std::vector<std::uint8_t> image = good.image;
        // Written over the start of the good stream. Inflate meets a proper end after 1000 bytes
        // while the list still promises 300,000, so a valid stream must be refused for its length.
        std::copy(stream.begin(), stream.end(), image.begin());
        cases.push_back({"stream that ends early", image, -1});
    }
    cases.push_back({"read fails in the first chunk", good.image, 0});
    cases.push_back({"read fails in the second chunk", good.image, 1});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string imageName = "sys/bad" + std::to_string(i) + ".bin";
        ASSERT_EQ(kAddListOk, registerPack({good.list, c.image}, 8, imageName));
        ASSERT_EQ(kResolveFound, controller_->resolveId(0x81, 0, name, sizeof name, nullptr));
        auto start = Clock::now();
        // Taken anew for each archive because the method's counter goes on from case to case.
        std::uint32_t restarts = FileControllerMethodImage::instance()->restartCount();
        bool loaded = true;
        RecordingListener listener;
        {
            // Load and stream get an injection of their own, each in its own scope. The failure
            // planned for one is gone before the other starts, and the count of good reads begins
            // again from zero.
            plat::fs::testing::FailureInjection failures;
            if (c.readsBeforeFailure >= 0) failures.Fail(plat::fs::testing::Operation::Read, -1, c.readsBeforeFailure);
            load(0x81, &loaded);
        }
        {
            plat::fs::testing::FailureInjection failures;
            if (c.readsBeforeFailure >= 0) failures.Fail(plat::fs::testing::Operation::Read, -1, c.readsBeforeFailure);
            EXPECT_EQ(-1, FileController::readStreamById(0x81, 0, &listener, -1)) << c.name;
        }
        EXPECT_FALSE(loaded) << c.name;
        // A failed stream still ends in order: one error, then one end, and no call after that.
        EXPECT_EQ(1u, listener.errors.size()) << c.name;
        EXPECT_EQ(1, listener.ends) << c.name;
        EXPECT_FALSE(listener.callsAfterEnd) << c.name;
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << c.name;
        // The load and the stream each use up their passes. The first pass is not a restart, so a
        // limit of 3, for example, would give 2 restarts each and add 4 to the counter.
        if (c.readsBeforeFailure < 0) {
            // Data errors are read again from the start, a bounded number of times.
            EXPECT_EQ(restarts + 2u * std::uint32_t(FileControllerMethodImage::kMaxStoredPasses - 1),
                      FileControllerMethodImage::instance()->restartCount())
                << c.name;
            // The guard keeps a failed size check above from turning into an access to an empty
            // vector.
            EXPECT_EQ(kStreamErrorDecode, listener.errors.empty() ? 0 : listener.errors[0]) << c.name;
        } else {
            EXPECT_EQ(kStreamErrorRead, listener.errors.empty() ? 0 : listener.errors[0]) << c.name;
            EXPECT_TRUE(FileControllerMethodImage::instance()->readError()) << c.name;
        }
        // The next case registers the same id in the same group, where the list in the lower slot
        // wins. Left in place, this one would be read again.
        controller_->removeFileList(lists_.back().data());
    }
    // The method is still usable: the good archive reads and clears the read-error flag.
    ASSERT_EQ(kAddListOk, registerPack(good, 8, "sys/good.bin"));
    bool loaded = false;
    EXPECT_TRUE(load(0x81, &loaded) == data);
    // The flag was set by the failed reads above; a good read clears it.
    EXPECT_FALSE(FileControllerMethodImage::instance()->readError());
}

TEST_F(FileControllerTest, EntriesThatDoNotFitTheirArchiveAreNotOpened) {
    std::vector<std::uint8_t> data = patternBytes(300000, 17, false);
    pack::PackImage good = buildOrFail({entry(0x85, data, true, "z")});
    // The list describes the whole stream but the archive stops at 70,000 bytes, so the entry
    // begins inside the archive and ends outside.
    std::vector<std::uint8_t> cut(good.image.begin(), good.image.begin() + 70000);
    writeData("sys/img.bin", std::vector<std::uint8_t>(4096, 0x78));
    // The fields are hexadecimal: sector, unpacked size, stored size, name. 801 is 2,049 bytes,
    // one more than half of this archive. 7ffffff0 from 256 stored bytes would be over eight
    // million to one, while deflate reaches about a thousand to one. The sector ffffffff gives a
    // byte offset that no longer fits in 32 bits.
    const std::pair<const char*, std::vector<std::uint8_t>> lists[] = {
        {"past the archive's end", rawList({{0x86, "1:801:801:a"}})},
        {"more output than zlib makes", rawList({{0x86, "0:7ffffff0:100:a"}})},
        {"sector far past the end", rawList({{0x86, "ffffffff:10:10:a"}})},
    };
    for (const auto& [what, list] : lists) {
        ASSERT_EQ(kAddListOk, registerList(list, 8, "sys/img.bin"));
        bool loaded = true;
        load(0x86, &loaded);
        EXPECT_FALSE(loaded) << what;
        RecordingListener listener;
        EXPECT_EQ(-1, FileController::readStreamById(0x86, 0, &listener, -1)) << what;
        // A listener that was told of no beginning must not be told of an end; the caller learns
        // of the failure from the result alone.
        EXPECT_EQ(0, listener.begins + listener.ends) << what << ": no listener calls for an entry never opened";
        controller_->removeFileList(lists_.back().data());
    }
    ASSERT_EQ(kAddListOk, registerPack({good.list, cut}, 8, "sys/cut.bin"));
    bool loaded = true;
    load(0x85, &loaded);
    EXPECT_FALSE(loaded);
    // The failed open has to give its handle back, or a few such entries would use up the method's
    // fixed number of handles.
    EXPECT_EQ(0, static_cast<FileControllerMethodImage*>(controller_->getMethod(kMethodImage))->openHandleCount());
}

// The words a stop or a notice names an entry with: its path, its id and its archive, and
// why a load did not get it (missing, past the end of a short archive, damaged).
TEST_F(FileControllerTest, EntriesAreNamedWithTheirIdAndArchive) {
    const std::vector<std::uint8_t> big = patternBytes(9000, 21, false);
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x81, patternBytes(100, 1, true), false, "sys/voice.lst"),
                                                    entry(0x82, patternBytes(5000, 2, true), true, "db/zone/z0100.kvq")}),
                                       8, "sys/img.bin"));
    pack::PackImage cut = buildOrFail({entry(0x4000000083ull, big, false, "gui/system.dat")});
    // Cuts the archive to 4096 bytes inside a plain entry of 9000; the description names both
    // numbers.
    cut.image.resize(4096);
    ASSERT_EQ(kAddListOk, registerPack(cut, 9, "sys/cut.bin"));
    ASSERT_EQ(kAddListOk, registerList(rawList({{0x90, "text/loose.txt"}}), 10, nullptr));
    const std::string img = dataPath("sys/img.bin");
    // The expected texts of describeEntry and describeUnusableEntry, where an empty second text
    // means it is not asked. Entries 0x81 and 0x82 are intact here: the call is meant for a load
    // that has failed, so an entry that is neither missing nor cut short is put down as damaged.
    // Ids are printed with ten digits, enough for 40 bits.
    const struct {
        std::uint64_t id;
        bool withPath;
        std::string place;
        std::string unusable;
    } cases[] = {
        {0x81, true, "sys/voice.lst (file 0x0000000081) in " + img, "sys/voice.lst in " + img + " is damaged"},
        {0x81, false, "file 0x0000000081 in " + img, ""},
        {0x82, true, "db/zone/z0100.kvq (file 0x0000000082) in " + img, "db/zone/z0100.kvq in " + img + " is damaged"},
        {0x4000000083ull, true, "gui/system.dat (file 0x4000000083) in " + dataPath("sys/cut.bin"),
         "gui/system.dat lies past the end of " + dataPath("sys/cut.bin") + ", which is short (4096 of 9000 bytes)"},
        {0x90, true, "text/loose.txt (file 0x0000000090)", "(file 0x0000000090) is missing from the archives"},
        {0x99, true, "(file 0x0000000099)", "(file 0x0000000099) is missing from the archives"},
        {0x99, false, "file 0x0000000099", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        // Starts with a text of its own, so a call that wrote nothing would be noticed.
        char out[600] = "x";
        controller_->describeEntry(c.id, out, sizeof out, c.withPath);
        EXPECT_EQ(std::string(out), c.place);
        if (c.unusable.empty()) continue;
        controller_->describeUnusableEntry(c.id, out, sizeof out);
        EXPECT_EQ(std::string(out), c.unusable);
    }
    char small[12] = {};
    // Twelve bytes hold eleven characters and the terminator, which is just "db/zone/z01".
    controller_->describeUnusableEntry(0x82, small, sizeof small);
    EXPECT_EQ(std::string(small), "db/zone/z01") << "cut at the capacity, terminated";
}

TEST_F(FileControllerTest, RetriedReadsGiveUpAfterTheirBudget) {
    // A list registered with the retry argument repeats failing reads 100 ms apart; with the
    // manual clock the sleeps cost nothing.
    plat::os::testing::ManualClock clock;
    std::vector<std::uint8_t> data = patternBytes(100000, 12, false);
    // The last argument, 1, registers the list with retries; the other tests leave it out.
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0x91, data, false, "p")}), 0, "udp/patch.bin", 1));
    std::uint64_t before = clock.Microseconds();
    bool loaded = true;
    {
        plat::fs::testing::FailureInjection failures;
        // -1 makes reads fail for as long as the injection lives, so just the retry limit can end
        // the load.
        failures.Fail(plat::fs::testing::Operation::Read, -1);
        load(0x91, &loaded);
    }
    EXPECT_FALSE(loaded);
    // The manual clock moves by the sleeps asked for, so the time passed counts them:
    // kReadRetryLimit sleeps of 100,000 microseconds.
    EXPECT_EQ(std::uint64_t(FileControllerMethodImage::kReadRetryLimit) * 100000u, clock.Microseconds() - before);
    EXPECT_TRUE(FileControllerMethodImage::instance()->readError());
    // A few failures within the budget are overcome.
    {
        plat::fs::testing::FailureInjection failures;
        // Five reads fail and the sixth succeeds, after which the load must deliver the full data
        // as if nothing had happened.
        failures.Fail(plat::fs::testing::Operation::Read, 5);
        EXPECT_TRUE(load(0x91, &loaded) == data);
    }
}

TEST_F(FileControllerTest, ListenerThatIsNotReadyIsAskedAgainAndARefusalEndsTheStream) {
    plat::os::testing::ManualClock clock;
    std::vector<std::uint8_t> data = patternBytes(70000, 13, true);
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0xA1, data, false, "p"), entry(0xA2, data, true, "z")}), 8,
                                       "sys/img.bin"));
    for (std::uint32_t id : {0xA1u, 0xA2u}) {
        RecordingListener late;
        // Three answers of not ready cost three sleeps of 100 ms, the 300,000 microseconds
        // expected below. The stream then runs in full.
        late.notReadyAnswers = 3;
        std::uint64_t before = clock.Microseconds();
        EXPECT_EQ(70000, FileController::readStreamById(id, 0, &late, -1));
        EXPECT_EQ(300000u, clock.Microseconds() - before);
        EXPECT_TRUE(late.data == data);

        RecordingListener refusing;
        refusing.beginAnswer = -1;
        EXPECT_EQ(-1, FileController::readStreamById(id, 0, &refusing, -1));
        ASSERT_EQ(1u, refusing.errors.size());
        // The error code tells which path was refused: 0xA1 is plain and 0xA2 compressed. Either
        // way the listener gets the error, one end and no data.
        EXPECT_EQ(id == 0xA1u ? kStreamErrorBeginPlain : kStreamErrorBeginStored, refusing.errors[0]);
        EXPECT_EQ(1, refusing.ends);
        EXPECT_TRUE(refusing.data.empty());
    }
}

TEST_F(FileControllerTest, ThirteenthImageOpenIsRefused) {
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0xB1, {1, 2}, false, "p")}), 8, "sys/img.bin"));
    char name[256];
    FileImageInfo info;
    ASSERT_EQ(kResolveFound, controller_->resolveId(0xB1, 0, name, sizeof name, &info));
    FileControllerMethod* image = controller_->getMethod(kMethodImage);
    std::vector<std::int32_t> handles;
    // An open takes the lowest free handle, so twelve in a row are numbered 0 to 11.
    for (int i = 0; i < 12; ++i) handles.push_back(image->open(name, kModeRead, &info));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(i, handles[i]);
    EXPECT_EQ(-1, image->open(name, kModeRead, &info));
    image->close(handles[5]);
    // Handle 5 is the one free place, so the next open must return that number. The stored value
    // in handles is valid again, and the loop below closes it with the others.
    EXPECT_EQ(5, image->open(name, kModeRead, &info));
    for (std::int32_t h : handles) image->close(h);
    image->close(-1);
    image->close(7);  // not open: ignored
    EXPECT_EQ(0, static_cast<FileControllerMethodImage*>(image)->openHandleCount());
    // Without a resolved place in an archive there is nothing to open, however valid the name is.
    FileImageInfo none;
    EXPECT_EQ(-1, image->open(name, kModeRead, &none));
}

TEST_F(FileControllerTest, ThirtyThirdFileObjectIsRefused) {
    controller_->setDefaultMethodIndex(kMethodFileSystem);
    std::vector<FileObject*> objects;
    for (int i = 0; i < kFileObjectCount; ++i) {
        // Creating an object does not open its file: this test does not write x, yet the creation
        // succeeds.
        objects.push_back(controller_->createFileObjectByName("x", -1, 0));
        ASSERT_NE(nullptr, objects.back());
    }
    EXPECT_EQ(nullptr, controller_->createFileObjectByName("x", -1, 0));
    // These calls take a file object for themselves, so with none free they fail at once.
    // sizeByName gives 0 here, unlike the -1 for an absent file.
    EXPECT_EQ(0, FileController::sizeByName("x"));
    EXPECT_EQ(0, FileController::existsByName("x", -1));
    EXPECT_EQ(-1, FileController::writeFile("x", "a", 1, 0, -1));
    controller_->releaseFileObject(objects[7]);
    objects[7] = controller_->createFileObjectByName("x", -1, 0);
    EXPECT_NE(nullptr, objects[7]);
    for (FileObject* object : objects) controller_->releaseFileObject(object);
    // An address outside the controller's own objects must be left alone and not be marked as
    // free.
    int outside = 0;
    controller_->releaseFileObject(reinterpret_cast<FileObject*>(&outside));  // ignored
}

TEST_F(FileControllerTest, WriteFileAppendsOrReplacesAndReportsRealResults) {
    controller_->setDefaultMethodIndex(kMethodFileSystem);
    // Position 0 replaces the file and -1 appends. The result counts the bytes of this call, 5 and
    // then 6, not the length of the file.
    EXPECT_EQ(5, FileController::writeFile("w.txt", "hello", 5, 0, -1));
    EXPECT_EQ(6, FileController::writeFile("w.txt", " world", 6, -1, -1));
    EXPECT_EQ(std::string("hello world"), readHostFile("w.txt"));
    EXPECT_EQ(2, FileController::writeFile("w.txt", "HE", 2, 0, -1));
    // Replacing drops the old content, so two bytes over "hello world" leave "HE" and not "HEllo
    // world".
    EXPECT_EQ(std::string("HE"), readHostFile("w.txt"));
    EXPECT_EQ(2, FileController::sizeByName("w.txt"));  // a fresh object asks the file
    EXPECT_EQ(-1, FileController::sizeByName("absent.txt"));
    EXPECT_EQ(1, FileController::existsByName("w.txt", -1));
    EXPECT_EQ(0, FileController::existsByName("absent.txt", -1));

    {
        plat::fs::testing::FailureInjection failures;
        failures.Fail(plat::fs::testing::Operation::Open);
        // A file that could not be opened gives -1. One that opened but took no bytes gives 0, as
        // the next block shows.
        EXPECT_EQ(-1, FileController::writeFile("w.txt", "abc", 3, -1, -1));
    }
    {
        plat::fs::testing::FailureInjection failures;
        failures.Fail(plat::fs::testing::Operation::Write, -1);
        EXPECT_EQ(0, FileController::writeFile("w2.txt", "abc", 3, 0, -1));
    }
    {
        plat::os::testing::ManualClock clock;
        plat::fs::testing::FailureInjection failures;
        // Three writes fail and a later one succeeds, so the retrying call must report the full
        // three bytes. The manual clock lets its sleeps pass at once.
        failures.Fail(plat::fs::testing::Operation::Write, 3);
        EXPECT_EQ(3, FileController::writeFileRetrying("w3.txt", "abc", 3, 0, -1));
        EXPECT_EQ(std::string("abc"), readHostFile("w3.txt"));
    }
    {
        plat::os::testing::ManualClock clock;
        plat::fs::testing::FailureInjection failures;
        failures.Fail(plat::fs::testing::Operation::Write, -1);
        std::uint64_t before = clock.Microseconds();
        EXPECT_EQ(0, FileController::writeFileRetrying("w4.txt", "abc", 3, 0, -1));
        // The time passed shows that the call slept kWriteRetryLimit times and then gave up; the
        // factor 1000 turns milliseconds into microseconds.
        EXPECT_EQ(std::uint64_t(kWriteRetryLimit) * kWriteRetrySleepMs * 1000u, clock.Microseconds() - before);
    }
}

// The log names a file by its place in the data folder, never by the machine's folders: loose
// files and archive entries alike; a path in no data folder stays as it is.
TEST_F(FileControllerTest, TheLogNamesFilesByTheirPlaceInTheDataFolder) {
    const std::string root = folder_.Path();
    struct Case {
        std::string path;
        std::string shown;
    };
    // The folder's path is removed just when a separator follows it. A comparison of the leading
    // characters alone would also shorten the sibling folder in the third case.
    const Case cases[] = {{root + "/sys/a.bin", "sys/a.bin"},
                          {root + "/a.bin", "a.bin"},
                          {root + "x/a.bin", root + "x/a.bin"},  // a sibling folder of the same start
                          {"/elsewhere/a.bin", "/elsewhere/a.bin"},
                          {"sys/a.bin", "sys/a.bin"}};
    for (const Case& c : cases) EXPECT_EQ(c.shown, controller_->pathInDataFolder(c.path.c_str())) << c.path;
    EXPECT_STREQ("", controller_->pathInDataFolder(nullptr));

    writeData("loose.bin", patternBytes(10, 1, false));
    const std::vector<EntryCase> one = {entryCases()[0]};
    ASSERT_EQ(kAddListOk, registerPack(packOf(one), 8, "sys/vireo_img.win32.bin"));
    plat::os::testing::DebugOutputCapture capture;
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    std::int32_t size = 0;
    void* loose = FileController::loadByName("loose.bin", &size, nullptr, 0, kMethodFileSystem);
    bool loaded = false;
    load(one[0].id, &loaded);
    // Switched off before the assertions, so that one that leaves the test early does not leave
    // the log on for the tests after it.
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    ASSERT_NE(nullptr, loose);
    FileMemoryAllocatorDefault::instance()->release(loose);
    EXPECT_TRUE(loaded);
    const std::string log = capture.Text();
    EXPECT_NE(log.find("> opened [loose.bin]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("> opened by img [e/small plain]\n"), std::string::npos) << log;
    // Searches the whole capture, so a line other than the two expected ones may not show the
    // folder either.
    EXPECT_EQ(log.find(root), std::string::npos) << log;
}

TEST_F(FileControllerTest, LoadByNameReadsLooseFilesAndFreesOnAFailedRead) {
    std::vector<std::uint8_t> bytes = patternBytes(3000, 14, false);
    writeData("loose.bin", bytes);
    std::int32_t size = 0;
    auto* loaded = static_cast<std::uint8_t*>(
        FileController::loadByName("loose.bin", &size, nullptr, 0, kMethodFileSystem));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(3000, size);
    EXPECT_TRUE(std::vector<std::uint8_t>(loaded, loaded + size) == bytes);
    FileMemoryAllocatorDefault::instance()->release(loaded);

    std::vector<std::uint8_t> into(3000);
    // With a buffer from the caller, the same pointer comes back and no allocator is needed.
    // Offset 1000 of 3000 bytes leaves 2000, and the size reports those.
    EXPECT_EQ(into.data(), FileController::loadByName("loose.bin", &size, into.data(), 1000, kMethodFileSystem));
    EXPECT_EQ(2000, size);

    // Counts buffers handed out and not yet released, so live is back at 0 when the failed load
    // has freed its own.
    struct CountingAllocator : IFileMemoryAllocator {
        void* allocate(std::size_t size) override {
            ++live;
            return ::operator new(size);
        }
        void release(void* p) override {
            --live;
            ::operator delete(p);
        }
        int live = 0;
    } counting;
    plat::fs::testing::FailureInjection failures;
    failures.Fail(plat::fs::testing::Operation::Read, -1);
    size = 0;
    EXPECT_EQ(nullptr, FileController::loadByNameWithAllocator("loose.bin", &counting, &size, nullptr, 0,
                                                               kMethodFileSystem));
    // A failed read sets the size to -1, whereas a load with nothing left does not touch it.
    EXPECT_EQ(-1, size);
    EXPECT_EQ(0, counting.live);
}

TEST_F(FileControllerTest, FileSystemStreamReportsTheBytesThatArrived) {
    std::vector<std::uint8_t> bytes = patternBytes(150000, 15, false);
    writeData("s.bin", bytes);
    FileObject* object = controller_->createFileObjectByName("s.bin", kMethodFileSystem, 0);
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(0, object->open(0));
    RecordingListener listener;
    EXPECT_EQ(150000, object->readStream(&listener));
    EXPECT_TRUE(listener.data == bytes);
    // 150,000 bytes make two full chunks and a rest of 18,928.
    EXPECT_EQ((std::vector<std::int32_t>{65536, 65536, 150000 - 131072}), listener.chunkLengths);
    controller_->releaseFileObject(object);

    // The second chunk's read fails: onError(-100), then onEnd, and a negative result.
    object = controller_->createFileObjectByName("s.bin", kMethodFileSystem, 0);
    ASSERT_EQ(0, object->open(0));
    RecordingListener failing;
    {
        plat::fs::testing::FailureInjection failures;
        // One read passes, then one fails, so the first chunk has already reached the listener
        // when the error comes. Those bytes are not taken back, and the listener has to cope with
        // part of a file.
        failures.Fail(plat::fs::testing::Operation::Read, 1, 1);
        EXPECT_EQ(-1, object->readStream(&failing));
    }
    EXPECT_EQ(std::vector<std::int32_t>{kStreamErrorRead}, failing.errors);
    EXPECT_EQ(std::vector<std::int32_t>{65536}, failing.chunkLengths);
    EXPECT_EQ(1, failing.ends);
    EXPECT_FALSE(failing.callsAfterEnd);
    controller_->releaseFileObject(object);
}

TEST_F(FileControllerTest, AsyncOpenAndCloseRunOnFileRead) {
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0xC1, {1, 2, 3}, false, "p")}), 8, "sys/img.bin"));
    // A deferred object keeps the id without looking it up. That is why creating one for the
    // unknown 0xC2 below succeeds too, and the failure appears in its status after the open.
    FileObject* object = controller_->createDeferredFileObject(0xC1, 0, -1, 0);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(kAsyncIdle, object->asyncStatus.load());
    controller_->openAsync(object, 1);
    // The open runs on another thread, so status and size are read after that thread has run out
    // of work.
    controller_->waitFileReadIdle();
    EXPECT_EQ(kAsyncOpened, object->asyncStatus.load());
    EXPECT_EQ(3, object->size);
    // The close is queued as well; the test does not touch the object after this call.
    controller_->closeAsync(object);
    controller_->waitFileReadIdle();

    FileObject* missing = controller_->createDeferredFileObject(0xC2, 0, -1, 0);
    ASSERT_NE(nullptr, missing);
    controller_->openAsync(missing, 1);
    controller_->waitFileReadIdle();
    EXPECT_EQ(kAsyncUnresolved, missing->asyncStatus.load());
    controller_->closeAsync(missing);
    controller_->waitFileReadIdle();
}

TEST_F(FileControllerTest, PreloadedObjectReadsFromTheFileCache) {
    std::vector<std::uint8_t> data = patternBytes(20000, 16, true);
    ASSERT_EQ(kAddListOk, registerPack(buildOrFail({entry(0xD1, data, true, "z")}), 8, "sys/img.bin"));
    // The cache has to exist before the object is made, because the last argument of the creation,
    // 1, asks for a preload into it.
    controller_->createFileCache();
    FileObject* object = controller_->createFileObjectById(0xD1, 0, -1, 1);
    ASSERT_NE(nullptr, object);
    ASSERT_EQ(0, object->open(0));
    EXPECT_EQ(kPreloadHeld, object->preloadState);
    std::vector<std::uint8_t> out(5000);
    // A count of 0 reads to the end: from 15000 of 20000 that is 5000 bytes.
    EXPECT_EQ(5000, object->readAt(out.data(), 15000, 0));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 15000));
    // The object goes before the cache, since it still holds its preloaded data there.
    controller_->releaseFileObject(object);
    controller_->destroyFileCache();
}

TEST_F(FileControllerTest, StreamPoolWaitersWakeWhenABufferIsFreed) {
    // Pool 0 holds 1 MiB: two buffers leave less than 200 KiB, so readers of 300 KiB wait.
    void* big = controller_->allocateStreamBuffer(0, 600 * 1024);
    void* second = controller_->allocateStreamBuffer(0, 300 * 1024);
    std::atomic<int> served{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 6; ++i) {  // four sleep on tickets, the others retry at once
        readers.emplace_back([&] {
            void* buffer = controller_->allocateStreamBuffer(0, 300 * 1024);
            served.fetch_add(1);
            controller_->releaseStreamBuffer(buffer);
        });
    }
    // The two buffers take 900 KiB of 1024, so the 124 KiB left cannot serve any reader, however
    // far the threads have come.
    EXPECT_EQ(0, served.load());
    // Makes room for some readers but not for six at a time, so the others depend on being woken
    // when a served reader gives its buffer back.
    controller_->releaseStreamBuffer(big);
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (served.load() < 6 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(6, served.load());
    controller_->releaseStreamBuffer(second);
    if (served.load() < 6) std::abort();  // a reader still sleeps; joining would hang
    for (std::thread& t : readers) t.join();
}

TEST_F(FileControllerTest, WarningLinesAreAppendedToWarningTxt) {
    // Written through the debug file-system method, whose folder is the data folder here.
    writeData("warning.txt", {'o', 'l', 'd', '\n'});
    vireo::queueWarningLine("first warning");
    vireo::queueWarningLine("second warning");
    vireo::flushWarningFile();
    // The flush both writes the queued lines and empties the queue; the old line of the file stays
    // in front.
    EXPECT_EQ(0u, vireo::testing::queuedWarningLines());
    EXPECT_EQ("old\nfirst warning\nsecond warning\n", readHostFile("warning.txt"));

    // Without a controller the lines are dropped, not written elsewhere.
    delete controller_;
    vireo::queueWarningLine("lost");
    vireo::flushWarningFile();
    EXPECT_EQ(0u, vireo::testing::queuedWarningLines());
    // Builds a controller again over the same memory, a third for pool 0 and the rest for the
    // other, so that the fixture's pointer is valid again. The data folder belongs to the
    // controller and must be set anew.
    std::uint32_t pool0 = kStreamRegion / 3;
    controller_ = new FileController(streamMemory_.data(), pool0, streamMemory_.data() + pool0, 2 * pool0);
    controller_->setDataFolders(folder_.Path(), 0);
    // Read after the new controller is in place, so the lost line was not kept back and written
    // later either.
    EXPECT_EQ("old\nfirst warning\nsecond warning\n", readHostFile("warning.txt"));
}
