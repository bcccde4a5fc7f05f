// Stream test material: a tone made by sox as MS ADPCM (sox) and Ogg Vorbis (oggenc) with
// oggdec's decode, and a memory reader double of the game's stream reader that can answer 0,
// fail or read short on cue, and hold a read until it is let go (bounded waits).
#pragma once
#include <Kiva/Engine/Sd/Driver/IStreamReaderEx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <writers/QzbWriter.h>

namespace streamtest {

inline qzbtest::Bytes ReadWholeFile(const std::string& path) {
    qzbtest::Bytes b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(std::uint8_t(c));
        std::fclose(f);
    }
    return b;
}

struct Files {
    qzbtest::AudioSpec adpcm, ogg;
    std::vector<std::int16_t> oggDecoded;  // oggdec's samples, interleaved
    Files() {
        char folder[] = "/tmp/streamfilesXXXXXX";
        if (!mkdtemp(folder)) {
            ADD_FAILURE() << "no temporary folder";
            return;
        }
        const std::string dir = folder;
        const auto run = [](const std::string& command) {
            EXPECT_EQ(0, std::system(command.c_str())) << command;
        };
        run("sox -n -r 48000 -c 2 -b 16 " + dir + "/tone.wav synth 6 sine 500 pinknoise vol 0.5");
        run("sox " + dir + "/tone.wav -e ms-adpcm " + dir + "/adpcm.wav");
        run("oggenc -Q -o " + dir + "/tone.ogg " + dir + "/tone.wav");
        run("oggdec -Q -R -o " + dir + "/decoded.raw " + dir + "/tone.ogg");
        adpcm = qzbtest::WaveAudio(dir + "/adpcm.wav");
        ogg = qzbtest::OggAudio(dir + "/tone.ogg");
        const qzbtest::Bytes raw = ReadWholeFile(dir + "/decoded.raw");
        oggDecoded.resize(raw.size() / 2);
        if (!raw.empty()) std::memcpy(oggDecoded.data(), raw.data(), oggDecoded.size() * 2);
        std::system(("rm -rf " + dir).c_str());
        EXPECT_EQ(12, adpcm.format);
        EXPECT_EQ(6, ogg.format);
    }
    std::uint32_t BlockAlign() const { return std::uint32_t(adpcm.formatHeader[12] | adpcm.formatHeader[13] << 8); }
    std::uint32_t SamplesPerBlock() const { return std::uint32_t(adpcm.formatHeader[18] | adpcm.formatHeader[19] << 8); }
};

// Reads a file held in memory. A scripted answer is used once per call: 0 (not now), -1
// (failure) or a byte count cap; without one the read is cut at cap.
class MemoryReader : public Varn::Kiva::Engine::Sd::Driver::IStreamReaderEx {
public:
    std::int32_t Read(const Varn::Kiva::Engine::Sd::Driver::StreamReadRequest& r) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++calls_;
        last_ = r;
        if (hold_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !hold_; });
        }
        std::int64_t answer = -2;
        if (!script_.empty()) {
            answer = script_.front();
            script_.pop_front();
        }
        if (answer == 0 || answer == -1) return std::int32_t(answer);
        std::uint64_t n = std::min<std::uint64_t>(r.size, cap);
        if (answer > 0) n = std::min<std::uint64_t>(n, std::uint64_t(answer));
        n = r.offset < file.size() ? std::min<std::uint64_t>(n, file.size() - r.offset) : 0;
        if (n) std::memcpy(r.destination, file.data() + r.offset, n);
        return std::int32_t(n);
    }
    void OnReleased() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++released_;
    }
    void Script(std::deque<std::int64_t> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_ = std::move(answers);
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    int Released() {
        std::lock_guard<std::mutex> lock(mutex_);
        return released_;
    }
    Varn::Kiva::Engine::Sd::Driver::StreamReadRequest Last() {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }
    // The next read waits inside the reader until Open.
    void Hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = true, held_ = false;
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }

    qzbtest::Bytes file;
    std::uint32_t cap = 0xFFFFFFFFu;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::int64_t> script_;
    int calls_ = 0, released_ = 0;
    bool hold_ = false, held_ = false;
    Varn::Kiva::Engine::Sd::Driver::StreamReadRequest last_;
};

}  // namespace streamtest
