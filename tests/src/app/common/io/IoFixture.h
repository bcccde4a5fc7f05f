// Shared pieces of the file-access tests: packs made by vireo-pack's writer, hand-made
// lists for texts the writer refuses, a live controller over a temporary data folder, and
// a stream listener that records what it got and gives each buffer back at once.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <app/common/io/FileController.h>
#include <app/common/io/FileList.h>
#include <app/common/io/FileStreamListener.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include "PackWriter.h"

namespace vireo::io::test {

// The bytes follow from size, seed and mode alone, so a test can rebuild the data it expects; the
// unsigned overflow in the seed step just wraps. The compressible form repeats a 17-character text
// and adds the top bit of seed (0 or 1) to a character. The other form takes the top 8 bits, which
// vary more than the low ones.
inline std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed, bool compressible) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = compressible ? std::uint8_t("hollinfall tarka "[i % 17] + (seed >> 31)) : std::uint8_t(seed >> 24);
    }
    return bytes;
}

// Writes little-endian: 0x01020304 becomes the bytes 04 03 02 01. Nothing grows the vector, so at
// + 3 must already lie inside it.
inline void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

// Reads back what put32 writes. The cast comes before the shift because a byte promoted to int
// could run into the sign bit when shifted by 24.
inline std::uint32_t get32(const std::vector<std::uint8_t>& in, std::size_t at) {
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

// A list of exactly these (id, text) rows in this order, all texts in chunk 0: for texts
// and orders that the writer refuses to make.
inline std::vector<std::uint8_t> rawList(const std::vector<std::pair<std::uint64_t, std::string>>& rows) {
    // The list is a 12-byte header, 8 bytes a row, one 12-byte chunk entry and then the compressed
    // text. Two rows thus put the chunk entry at 28 and the text at 40.
    std::string plain;
    std::vector<std::uint32_t> offsets;
    for (const auto& row : rows) {
        // The offset is taken before the text is added, and the zero byte counts too: "ab" then
        // "c" get offsets 0 and 3 in a text of 5 bytes.
        offsets.push_back(std::uint32_t(plain.size()));
        plain += row.second;
        plain.push_back('\0');
    }
    // zlen goes in as the room available and comes back as the bytes written, so the buffer is cut
    // to it before its size is stored.
    uLongf zlen = compressBound(uLong(plain.size()));
    std::vector<std::uint8_t> z(zlen);
    compress2(z.data(), &zlen, reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), 6);
    z.resize(zlen);
    std::size_t table = 12 + rows.size() * 8;
    std::size_t text = table + 12;
    std::vector<std::uint8_t> list(text, 0);
    put32(list, 0, std::uint32_t(table));
    put32(list, 4, std::uint32_t(text));
    put32(list, 8, std::uint32_t(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        put32(list, 12 + i * 8, std::uint32_t(rows[i].first));
        // The second word is shared: 24 bits of text offset, then id bits 32 to 39 on top. Id
        // 0x1200000034 at offset 5 is stored as 0x00000034 and 0x12000005. Offsets must therefore
        // stay below 16 MiB, and id bits from 40 up are dropped.
        put32(list, 16 + i * 8, offsets[i] | std::uint32_t(rows[i].first >> 32) << 24);
    }
    put32(list, table, std::uint32_t(plain.size()));
    put32(list, table + 4, std::uint32_t(z.size()));
    put32(list, table + 8, 0);
    list.insert(list.end(), z.begin(), z.end());
    return list;
}

inline pack::PackEntry entry(std::uint64_t id, std::vector<std::uint8_t> data, bool zlib, std::string path) {
    pack::PackEntry e;
    e.id = id;
    e.data = std::move(data);
    e.storage = zlib ? pack::Storage::Zlib : pack::Storage::Plain;
    e.path = std::move(path);
    return e;
}

inline pack::PackImage buildOrFail(const std::vector<pack::PackEntry>& entries) {
    pack::PackImage image;
    std::string error;
    // EXPECT and not ASSERT, as the fatal form can't be used in a function that returns a value.
    // After a failure the caller still gets the image as buildPack left it.
    EXPECT_TRUE(pack::buildPack(entries, &image, &error)) << error;
    return image;
}

// Incompressible bytes whose zlib stream (as the writer makes it) is exactly `stored` long.
inline std::vector<std::uint8_t> bytesWithStoredSize(std::size_t stored, std::uint32_t seed) {
    // Data that doesn't compress comes out slightly longer than it went in, so the search covers
    // the 64 lengths just below the target: 936 to 999 for a target of 1000. A target under 64
    // wraps the start past the end, so the loop is skipped and the failure below is reported.
    for (std::size_t n = stored - 64; n < stored; ++n) {
        std::vector<std::uint8_t> bytes = patternBytes(n, seed, false);
        if (pack::compressEntry(bytes.data(), bytes.size()).size() == stored) return bytes;
    }
    ADD_FAILURE() << "no size compresses to " << stored;
    return {};
}

// Records a stream; buffers go back to the pools at once. onData may run on "ZDecode".
class RecordingListener : public FileStreamListener {
public:
    std::int32_t onBegin(IFileStreamBufferAllocator* allocator, std::int32_t totalLength) override {
        std::lock_guard<std::mutex> hold(lock_);
        // Kept for onData, which gives its buffers back through it, so a begin must come before
        // the data. With notReadyAnswers at 2 the calls return 0, 0 and then beginAnswer, and
        // begins counts all three.
        allocator_ = allocator;
        ++begins;
        total = totalLength;
        data.clear();
        if (notReadyAnswers > 0) {
            --notReadyAnswers;
            return 0;
        }
        return beginAnswer;
    }
    void onData(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) override {
        std::lock_guard<std::mutex> hold(lock_);
        // Without gaps or repeats, a chunk's offset equals the number of bytes received so far.
        // The copy below must come before the release, after which the pool may hand the buffer
        // out again.
        if (std::size_t(offset) != data.size()) offsetsInOrder = false;
        data.insert(data.end(), buffer, buffer + length);
        chunkLengths.push_back(length);
        allocator_->releaseStreamBuffer(buffer);
    }
    void onEnd() override {
        std::lock_guard<std::mutex> hold(lock_);
        ++ends;
        if (ends > 1 || callsAfterEnd) callsAfterEnd = true;
    }
    void onError(std::int32_t code) override {
        std::lock_guard<std::mutex> hold(lock_);
        errors.push_back(code);
        if (ends) callsAfterEnd = true;
    }

    // The callbacks write these fields under lock_, which tests can't take, so read them once no
    // callback can still be running.
    std::int32_t beginAnswer = 1;
    int notReadyAnswers = 0;
    int begins = 0;
    int ends = 0;
    bool callsAfterEnd = false;
    bool offsetsInOrder = true;
    std::int32_t total = -1;
    std::vector<std::uint8_t> data;
    std::vector<std::int32_t> chunkLengths;
    std::vector<std::int32_t> errors;

private:
    std::mutex lock_;
    IFileStreamBufferAllocator* allocator_ = nullptr;
};

// A controller over a temporary data folder with the game's 3 MiB stream region split as
// the game splits it (1 MiB raw chunks, 2 MiB decompressed output).
class ControllerFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t kStreamRegion = 3 * 1024 * 1024;

    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        streamMemory_.resize(kStreamRegion);
        // The first third, 1 MiB, is pool 0 and the 2 MiB after it are pool 1. The controller gets
        // raw pointers into streamMemory_, so the vector mustn't be resized while the controller
        // lives.
        std::uint32_t pool0 = kStreamRegion / 3;
        controller_ = new FileController(streamMemory_.data(), pool0, streamMemory_.data() + pool0, 2 * pool0);
        controller_->setDataFolders(folder_.Path(), 0);
        // Taken before a stream runs: the level TearDown expects both pools to be back at.
        for (int pool = 0; pool < 2; ++pool) poolFree_[pool] = controller_->streamPoolFreeBytes(pool);
        ASSERT_TRUE(plat::fs::createFolders((std::string(folder_.Path()) + "/sys").c_str()));
        ASSERT_TRUE(plat::fs::createFolders((std::string(folder_.Path()) + "/udp").c_str()));
    }
    void TearDown() override {
        // The lists go first, while the controller exists and lists_ still holds their bytes. The
        // counts are read after that and before the delete.
        for (auto& list : lists_) controller_->removeFileList(list.data());
        EXPECT_EQ(0, controller_->fileObjectsInUse());
        for (int pool = 0; pool < 2; ++pool) {
            EXPECT_EQ(poolFree_[pool], controller_->streamPoolFreeBytes(pool)) << "a stream buffer of pool " << pool
                                                                               << " was not given back";
        }
        delete controller_;
        EXPECT_EQ(nullptr, FileController::instance());
    }

    std::string dataPath(const std::string& name) const { return std::string(folder_.Path()) + "/" + name; }

    void writeData(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        plat::fs::Handle h = plat::fs::open(dataPath(name).c_str(),
                                            plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate);
        // A failed ASSERT leaves just this function, so the test body goes on. Empty input still
        // makes an empty file.
        ASSERT_NE(plat::fs::kInvalidHandle, h);
        if (!bytes.empty()) {
            ASSERT_EQ(std::int64_t(bytes.size()), plat::fs::write(h, bytes.data(), std::int64_t(bytes.size())));
        }
        plat::fs::close(h);
    }

    // Writes the archive as imageName and registers a copy of the list; the add result.
    std::int32_t registerPack(const pack::PackImage& pack, std::int32_t group, const std::string& imageName,
                              std::int32_t retry = 0) {
        writeData(imageName, pack.image);
        return registerList(pack.list, group, imageName.c_str(), retry);
    }
    std::int32_t registerList(const std::vector<std::uint8_t>& list, std::int32_t group, const char* imageName,
                              std::int32_t retry = 0) {
        // The controller is given the address of the copy held here, and TearDown passes that same
        // address to removeFileList. A list whose add fails is dropped again, so TearDown doesn't
        // try to remove it.
        lists_.push_back(list);
        const std::vector<std::uint8_t>& kept = lists_.back();
        std::int32_t result =
            controller_->addFileList(group, kept.data(), std::uint32_t(kept.size()), imageName, 0, retry, 0);
        if (result < 0) lists_.pop_back();
        return result;
    }

    plat::fs::testing::TempFolder folder_;
    std::vector<std::uint8_t> streamMemory_;
    FileController* controller_ = nullptr;
    std::uint32_t poolFree_[2] = {};
    std::vector<std::vector<std::uint8_t>> lists_;  // reserved up front: addresses must not move
public:
    ControllerFixture() { lists_.reserve(64); }
};

}  // namespace vireo::io::test
