// The packed-image read path end to end: 1,024 entries of 64 KiB, zlib-compressed in a
// 64 MiB-output archive, each loaded by id (list lookup, chunked disk reads under the file
// access lock, inflate on "ZDecode"), against inflating the same streams from memory with
// zlib and libdeflate on one thread. Output MB/s; the ratios print at the end.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifdef VIREO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <app/common/io/FileController.h>
#include <plat/fs/File.h>
#include <plat/fs/Folder.h>
#include <plat/fs/Testing.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

#include "PackWriter.h"

#include "RatioReporter.h"

namespace {

using namespace vireo::io;

// Archive writes the pack to a temporary folder once and also keeps every compressed stream in
// memory, so the disk path and the in-memory peers inflate the same entry contents. Each benchmark
// goes through all the entries in one iteration and reuses a single output buffer. PrintRatios
// then sets the read path against each peer that has a result.
constexpr std::uint32_t kEntryCount = 1024;
// With 1,024 entries this makes 67,108,864 bytes, the 64 MiB behind the 64.0 in PrintRatios;
// change them together.
constexpr std::uint32_t kEntrySize = 65536;
constexpr std::uint32_t kStreamRegion = 3 * 1024 * 1024;
// Ids run on from here without gaps, so the last entry is 0x0600000400.
constexpr std::uint64_t kFirstId = 0x0600000001ull;

// Game-like data: runs of structure with noise, about 3:1 under zlib.
std::vector<std::uint8_t> entryBytes(std::uint32_t index) {
    // The content depends on the index alone, so every run packs the same bytes.
    std::vector<std::uint8_t> bytes(kEntrySize);
    std::uint32_t seed = index * 2654435761u + 1;
    for (std::uint32_t i = 0; i < kEntrySize; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // In each group of 16 bytes the first ten repeat a value that changes every 64 bytes, and
        // the other six are noise. For index 0, byte 130 is 130 / 64 = 2, while byte 138 is noise.
        bytes[i] = (i & 15) < 10 ? std::uint8_t(i / 64 + index) : std::uint8_t(seed >> 24);
    }
    return bytes;
}

// Owns all that the controller is handed: the folder on disk, the list bytes and the stream
// memory. It lives as long as the static in archive().
struct Archive {
    plat::fs::testing::TempFolder folder;
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<std::uint8_t> list;
    std::vector<unsigned char> streamMemory;
    FileController* controller = nullptr;

    Archive() {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        std::vector<vireo::pack::PackEntry> entries;
        for (std::uint32_t i = 0; i < kEntryCount; ++i) {
            vireo::pack::PackEntry e;
            e.id = kFirstId + i;
            e.data = entryBytes(i);
            e.storage = vireo::pack::Storage::Zlib;
            e.path = "bench/" + std::to_string(i);
            // Compressed here because the next line moves e, and its data with it, into the entry
            // list.
            streams.push_back(vireo::pack::compressEntry(e.data.data(), e.data.size()));
            entries.push_back(std::move(e));
        }
        vireo::pack::PackImage image;
        std::string error;
        // The pack is written only if it was built. Either failure ends the program, as there
        // would be nothing to measure.
        if (!vireo::pack::buildPack(entries, &image, &error) ||
            !vireo::pack::writePack(folder.Path(), "", "win32", image, &error)) {
            std::fprintf(stderr, "bench_io: %s\n", error.c_str());
            std::abort();
        }
        // Copied into the member because image ends with the constructor, while the controller is
        // given a pointer to the list.
        list = image.list;
        // Sized once before its address is handed out; a later resize could move the memory away
        // from under the controller.
        streamMemory.resize(kStreamRegion);
        const std::uint32_t third = kStreamRegion / 3;
        // Splits the region into neighbouring parts of 1 MiB and 2 MiB.
        controller = new FileController(streamMemory.data(), third, streamMemory.data() + third, 2 * third);
        controller->setDataFolders(folder.Path(), 0);
        controller->setDefaultMethodIndex(kMethodImage);
        if (controller->addFileList(8, list.data(), std::uint32_t(list.size()), "sys/vireo_img.win32.bin", 0, 0, 0) !=
            kAddListOk)
            std::abort();
    }
};

Archive& archive() {
    static Archive a;
    return a;
}

void BM_ReadPathById(benchmark::State& state) {
    // Called only for its effect: the static loadByIdInto below needs the controller and file list
    // that the first call sets up.
    archive();
    std::vector<std::uint8_t> out(kEntrySize);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kEntryCount; ++i) {
            std::int32_t size = 0;
            // The size is checked as well as the result, so a short entry also counts as a
            // failure.
            if (!FileController::loadByIdInto(kFirstId + i, &size, out.data(), 0, -1) || size != std::int32_t(kEntrySize))
                state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    // The cast comes first so that the whole product is 64-bit; in 32 bits it would overflow at 64
    // iterations.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kEntryCount * kEntrySize);
}
BENCHMARK(BM_ReadPathById)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibInflateFromMemory(benchmark::State& state) {
    Archive& a = archive();
    std::vector<std::uint8_t> out(kEntrySize);
    for (auto _ : state) {
        for (const std::vector<std::uint8_t>& stream : a.streams) {
            // uncompress reads this as the buffer's capacity and overwrites it with the output
            // size, so it is set again for every stream.
            uLongf size = kEntrySize;
            if (uncompress(out.data(), &size, stream.data(), uLong(stream.size())) != Z_OK) state.SkipWithError("zlib");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kEntryCount * kEntrySize);
}
BENCHMARK(BM_ZlibInflateFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VIREO_HAVE_LIBDEFLATE
void BM_LibdeflateFromMemory(benchmark::State& state) {
    Archive& a = archive();
    std::vector<std::uint8_t> out(kEntrySize);
    // One decompressor serves all the streams and is allocated outside the timed loop.
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        for (const std::vector<std::uint8_t>& stream : a.streams) {
            std::size_t size = 0;
            if (libdeflate_zlib_decompress(d, stream.data(), stream.size(), out.data(), out.size(), &size) !=
                LIBDEFLATE_SUCCESS)
                state.SkipWithError("libdeflate");
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kEntryCount * kEntrySize);
}
BENCHMARK(BM_LibdeflateFromMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void PrintRatios(const bench::RatioReporter& r) {
    // The times are in milliseconds: 200 ms an iteration gives 64 / 0.2 = 320 MB/s.
    const double path = r.Time("BM_ReadPathById/real_time");
    if (path <= 0) return;
    std::printf("read path by id: %.0f MB/s of output\n", 64.0 / (path / 1e3));  // times are in milliseconds
    // The libdeflate row stays in builds without that library; its ratio is then negative and the
    // loop passes over it.
    const std::pair<const char*, const char*> peers[] = {{"BM_ZlibInflateFromMemory/real_time", "zlib"},
                                                         {"BM_LibdeflateFromMemory/real_time", "libdeflate"}};
    for (const auto& [peer, name] : peers) {
        // The peer's time over the read path's: 100 ms against 125 ms prints 0.80, meaning the
        // path runs at 80 % of the peer's speed.
        const double ratio = r.Ratio(peer, "BM_ReadPathById/real_time");
        if (ratio < 0) continue;
        std::printf("read path / %s: %.2f of its speed\n", peer, ratio);
        bench::PrintFigure("read_by_id", ratio, name, bench::Better::Higher);
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
