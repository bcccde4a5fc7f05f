// A 60-second stereo Ogg Vorbis entry (sox and oggenc make it at start) decoded whole through
// the in-memory transfer the voices use (four buffers of 2 x 2,048 bytes), against
// libvorbisfile's ov_read over the same bytes. Prints the ratio; the aim is within 1.1 times
// the peer.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <Kiva/Engine/Sd/Driver/DataTransfer.h>

#include "RatioReporter.h"

namespace {

namespace Driver = ::Varn::Kiva::Engine::Sd::Driver;
using Bytes = std::vector<std::uint8_t>;

// The file is made on the first call and kept in a static, so both benchmarks decode the same
// bytes and the tools run once. A failed step gives an empty vector.
const Bytes& Minute() {
    static const Bytes ogg = [] {
        char folder[] = "/tmp/oggbenchXXXXXX";
        Bytes b;
        // mkdtemp writes the real name over the X's, so folder has to be a writable array and is
        // copied into dir only afterwards.
        if (!mkdtemp(folder)) return b;
        const std::string dir = folder;
        const std::string make = "sox -n -r 44100 -c 2 -b 16 " + dir +
                                 "/minute.wav synth 60 sine 220-880 pinknoise vol 0.4 && oggenc -Q -o " + dir +
                                 "/minute.ogg " + dir + "/minute.wav";
        if (std::system(make.c_str()) == 0) {
            if (FILE* f = std::fopen((dir + "/minute.ogg").c_str(), "rb")) {
                // c is an int so that the byte 0xFF stays distinct from EOF.
                for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(std::uint8_t(c));
                std::fclose(f);
            }
        }
        // The folder goes whether or not the tools succeeded; by now the bytes are in memory.
        std::system(("rm -rf " + dir).c_str());
        if (b.empty()) std::fprintf(stderr, "bench_sound: sox and oggenc made no Ogg file\n");
        return b;
    }();
    return ogg;
}

void BM_InMemoryTransfer(benchmark::State& state) {
    const Bytes& ogg = Minute();
    std::uint8_t subHeader[28] = {};  // no header packets of its own: the data starts with them
    subHeader[1] = 28;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new transfer for each iteration starts again at the first byte and puts the setup into
        // the measured time, as the peer's open is.
        Driver::OggVorbisDataTransfer t(ogg.data(), std::uint32_t(ogg.size()), 2 * 2048, 4, 0, subHeader);
        bytes = 0;
        while (t.FillNextBuffer() == 0) bytes += t.GetLastFillSize();
        benchmark::DoNotOptimize(bytes);
    }
    // One pass must give at least 60 s x 44,100 frames x 4 bytes (two 16-bit channels) =
    // 10,584,000 bytes; bytes is reset per iteration, so it holds the last pass alone.
    if (bytes < 60 * 44100 * 4) state.SkipWithError("short decode");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_InMemoryTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Memory {
    const Bytes* bytes;
    std::size_t at = 0;
};
// Follows fread's contract: it returns whole items, and 0 once at reaches the end, which
// libvorbisfile takes as the end of the stream. The test of size avoids a division by zero.
std::size_t Read(void* out, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    const std::size_t n = std::min(size * count, m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

void BM_Vorbisfile(benchmark::State& state) {
    const Bytes& ogg = Minute();
    std::vector<char> buffer(2 * 2048);
    std::size_t bytes = 0;
    for (auto _ : state) {
        Memory m{&ogg};
        OggVorbis_File vf;
        // Without a seek callback libvorbisfile treats the source as a plain stream and does not
        // scan to its end on opening; without a close callback the bytes stay ours.
        const ov_callbacks callbacks{&Read, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("ov_open");
            break;
        }
        bytes = 0;
        int section = 0;
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. A call may return
        // less than the buffer holds, so the returned counts are summed.
        for (long n; (n = ov_read(&vf, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) > 0;) bytes += std::size_t(n);
        ov_clear(&vf);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_Vorbisfile)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    // With repetitions the medians, else the single runs.
    for (const char* suffix : {"/real_time_median", "/real_time"}) {
        // UseRealTime adds "/real_time" to the names. A negative ratio moves on to the next
        // suffix, and the first usable one ends the search, so one line is printed.
        const double ratio = r.Ratio(std::string("BM_InMemoryTransfer") + suffix, std::string("BM_Vorbisfile") + suffix);
        if (ratio < 0) continue;
        std::printf("Ogg in-memory transfer / ov_read: %.3f of its time (aim: at most 1.1)\n", ratio);
        bench::PrintFigure("decode", ratio, "ov_read");
        return;
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
