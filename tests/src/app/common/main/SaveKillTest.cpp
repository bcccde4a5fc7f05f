// A slot write killed at any moment leaves the previous save or the new one, whole: a child
// process saves one slot in a loop and tells the test each save it finished; the test kills it
// at a random moment after it started, then reads the slot. Bounded by a kill count and by time.
#include <app/common/main/SaveFiles.h>
#include <plat/fs/Testing.h>
#include <util/lib_gf/SaveCipher.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SaveTestFiles.h"

namespace {

using namespace vireo::main;
namespace fst = plat::fs::testing;

constexpr Gf::SaveCipherKey kKey{{0x4B494C4Cu, 0x534C4F54u}};
constexpr std::int32_t kPlain = 96 * 1024;  // large enough that a kill often lands mid-write
constexpr std::int32_t kSlot = 7;

// Save number n: n in the first four bytes, the rest its low byte, enciphered with a CRC.
std::vector<std::uint8_t> imageOf(std::uint32_t n) {
    std::vector<std::uint8_t> image(std::size_t(kPlain) + 8, std::uint8_t(n));
    for (int i = 0; i < 4; ++i) image[std::size_t(i)] = std::uint8_t(n >> (24 - 8 * i));
    Gf::encipherSaveData(kKey, image.data(), image.data(), kPlain);
    return image;
}

// The save number the slot file holds, or -1 when it is not one whole save.
std::int64_t savedNumber(const std::string& path) {
    std::vector<std::uint8_t> file = readAll(path);
    if (file.size() != std::size_t(kSaveHeaderSize) + kPlain + 8 || file[0] != kSaveHeaderFormat) return -1;
    std::vector<std::uint8_t> image(file.begin() + kSaveHeaderSize, file.end());
    if (Gf::decipherSaveData(kKey, image.data(), image.data(), std::int32_t(image.size())) != kPlain) return -1;
    const std::uint32_t n = std::uint32_t(image[0]) << 24 | std::uint32_t(image[1]) << 16 |
                            std::uint32_t(image[2]) << 8 | image[3];
    for (std::int32_t i = 4; i < kPlain; ++i)
        if (image[std::size_t(i)] != std::uint8_t(n)) return -1;
    return n;
}

// Enciphered images by save number, made in the test before each fork so that the child's
// time goes to the writes (enciphering costs many writes' time under the sanitizers).
std::map<std::uint32_t, std::vector<std::uint8_t>> images;

const std::vector<std::uint8_t>& cachedImage(std::uint32_t n) {
    auto found = images.find(n);
    if (found == images.end()) found = images.emplace(n, imageOf(n)).first;
    return found->second;
}

// The save number the slot file holds when it is byte for byte one of the cached images of
// first or first + 1; otherwise as savedNumber reads it.
std::int64_t savedNumberNear(const std::string& path, std::uint32_t first) {
    std::vector<std::uint8_t> file = readAll(path);
    for (std::uint32_t n : {first, first + 1}) {
        const auto found = images.find(n);
        if (found == images.end() || file.size() != std::size_t(kSaveHeaderSize) + found->second.size() ||
            file[0] != kSaveHeaderFormat)
            continue;
        if (std::equal(found->second.begin(), found->second.end(), file.begin() + kSaveHeaderSize)) return n;
    }
    return savedNumber(path);
}

bool writeSave(std::uint32_t n) {
    std::uint8_t header[kSaveHeaderSize];
    buildSaveHeader(header, false);
    const std::vector<std::uint8_t>& image = cachedImage(n);
    return writeSlotFile(kSlot, header, image.data(), std::int32_t(image.size()), nullptr);
}

constexpr std::uint32_t kStarted = 0xFFFFFFFFu;

// The child: tells that it runs, then saves first, first + 1, ... and tells each finished
// number on the pipe.
[[noreturn]] void saveForever(std::uint32_t first, int out) {
    if (write(out, &kStarted, sizeof kStarted) != sizeof kStarted) _exit(4);
    for (std::uint32_t n = first;; ++n) {
        if (!writeSave(n)) _exit(3);
        if (write(out, &n, sizeof n) != sizeof n) _exit(4);
    }
}

TEST(SaveKillTest, AKilledSaveLeavesTheOldSlotOrTheNewOneWhole) {
    fst::TempFolder saves;
    fst::UserFolderOverride user{nullptr, saves.Path()};
    setSaveImageSize(kPlain + 8);
    char folder[256];
    ASSERT_TRUE(makeSaveFolder(folder, sizeof folder));
    char name[32];
    ASSERT_TRUE(makeSlotFileName(kSlot, sizeof name, name));
    const std::string path = std::string(folder) + "/" + name;
    const std::string tempPath = path + ".tmp";
    ASSERT_TRUE(writeSave(0));
    ASSERT_EQ(savedNumber(path), 0);

    // Kills land within a few writes' time of the child's start, however fast this build
    // writes (the sanitizers' builds write many times slower).
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(writeSave(0));
    const auto oneWrite = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - before).count() / 3;
    constexpr std::uint32_t kAhead = 4;  // images made ahead of the child's saves
    std::mt19937 random(20261228u);
    std::uniform_int_distribution<int> delay(0, int(std::max<std::int64_t>(6000, 3 * oneWrite)));
    const auto start = std::chrono::steady_clock::now();
    // A minute of kills, and past it until the 200 the checks below ask for: a loaded machine
    // kills more slowly, and the bound is on the time, not on the machine's speed.
    const auto limit = std::chrono::seconds(60), hardLimit = std::chrono::seconds(200);
    int kills = 0, midWrite = 0, advanced = 0;
    std::int64_t held = 0;  // the save number the slot holds
    auto goOn = [&] {
        const auto spent = std::chrono::steady_clock::now() - start;
        return kills < 1000 && (spent < limit || (kills < 200 && spent < hardLimit));
    };
    while (goOn()) {
        images.erase(images.begin(), images.lower_bound(std::uint32_t(held)));
        for (std::uint32_t n = 1; n <= kAhead; ++n) cachedImage(std::uint32_t(held) + n);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            saveForever(std::uint32_t(held + 1), pipeEnds[1]);
        }
        close(pipeEnds[1]);
        std::uint32_t started = 0;
        ASSERT_EQ(read(pipeEnds[0], &started, sizeof started), ssize_t(sizeof started));
        ASSERT_EQ(started, kStarted);
        usleep(useconds_t(delay(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: status " << status;
        ++kills;
        // The last save the child finished before the kill; the one after it may have been
        // renamed into place without being told.
        std::int64_t told = held;
        std::uint32_t n = 0;
        while (read(pipeEnds[0], &n, sizeof n) == sizeof n) told = n;
        close(pipeEnds[0]);
        if (access(tempPath.c_str(), F_OK) == 0) ++midWrite;
        const std::int64_t now = savedNumberNear(path, std::uint32_t(told));
        ASSERT_TRUE(now == told || now == told + 1)
            << "kill " << kills << ": the slot holds " << now << ", the child had finished " << told;
        if (now != held) ++advanced;
        held = now;
    }
    EXPECT_GE(kills, 200) << "too few kills in the time allowed";
    EXPECT_GT(midWrite, 0) << "no kill landed inside a write";
    EXPECT_GT(advanced, 0);
    // A stale temporary file from the last kill goes with the next write.
    ASSERT_TRUE(writeSave(std::uint32_t(held + 1)));
    EXPECT_EQ(savedNumber(path), held + 1);
    EXPECT_NE(access(tempPath.c_str(), F_OK), 0);
    std::printf("[SaveKill] %d kills, %d inside a write, the slot advanced %d times\n", kills, midWrite, advanced);
}

}  // namespace
