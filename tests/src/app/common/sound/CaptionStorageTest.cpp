/*
 * Runs the caption storage on caption files that are built in memory, added to the sound files
 * under an "@" name and loaded by the resource loader. The tests follow an entry from loading
 * through lookup to release, including full storage, damaged files and a second thread. The last
 * test needs no storage: it calls the check, conversion and search functions directly on the
 * bytes.
 */
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/caption/CaptionStorage.h>
#include <plat/os/Process.h>
#include <writers/CaptionWriter.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SoundFileFixture.h"

using namespace vireo::sound;
using namespace vireo::sound::caption;

namespace {

FixedName N(const std::string& text) { return FixedName::fromText(text.c_str()); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Uses EXPECT because an ASSERT can't be used in a function that returns a value. A failed write
// is reported with its reason, and the bytes are returned as they stand.
std::vector<std::uint8_t> captionFile(std::vector<captionfile::Entry> entries) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    EXPECT_TRUE(captionfile::writeCaption(std::move(entries), &bytes, &why)) << why;
    return bytes;
}

// Caption files in the sound dictionary under "@name", read by the real resource loader.
class CaptionStorageTest : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        loader.reset(new ResourceLoader);
        storage.reset(new CaptionStorage(loader.get()));
    }
    // The storage was given a plain pointer to the loader, so it has to go first.
    void TearDown() override {
        storage.reset();
        loader.reset();
        SoundFiles::TearDown();
    }
    std::unique_ptr<ResourceLoader> loader;
    std::unique_ptr<CaptionStorage> storage;
};

TEST_F(CaptionStorageTest, LookupsFindEqualKeysByHalvingAndAnswerMinusOneOtherwise) {
    // The entries are written out of order on purpose: a search by halving finds them only if they
    // have been sorted by then. The value -7 shows that a negative number other than -1 is an
    // ordinary result.
    addFile("@ev01", captionFile({{"line_c", 30}, {"line_a", 10}, {"line_e", 50}, {"line_b", 20}, {"line_d", -7}}));
    addFile("@empty", captionFile({}));
    ASSERT_TRUE(storage->loadCaptionFile(N("ev01")));
    ASSERT_TRUE(storage->loadCaptionFile(N("empty")));
    struct Case {
        const char* key;
        std::int32_t want;
    };
    // The misses cover different places in the order: "line_" sorts before the first key,
    // "line_bb" between two keys, and "line_f" and "zzzz" after the last.
    const Case cases[] = {{"line_a", 10}, {"line_b", 20}, {"line_c", 30}, {"line_d", -7}, {"line_e", 50},
                          {"line_", -1},  {"line_bb", -1}, {"line_f", -1}, {"", -1},     {"zzzz", -1}};
    for (const Case& c : cases) EXPECT_EQ(storage->findCaptionValue(N("ev01"), N(c.key)), c.want) << c.key;
    EXPECT_EQ(storage->findCaptionValue(N("empty"), N("line_a")), -1);
    EXPECT_EQ(storage->findCaptionValue(N("ev02"), N("line_a")), -1) << "no caption of that name";
}

// Every successful load needs its own release. Two loads and one release leave one copy that still
// answers, and a release beyond the last copy is reported and leaves the count at 0.
TEST_F(CaptionStorageTest, ATwiceLoadedNameKeepsItsSecondCopyAfterOneRelease) {
    addFile("@ev01", captionFile({{"a", 1}}));
    ASSERT_TRUE(storage->loadCaptionFile(N("ev01")));
    ASSERT_TRUE(storage->loadCaptionFile(N("ev01")));
    storage->releaseCaption(N("ev01"));
    EXPECT_EQ(storage->count(), 1);
    EXPECT_EQ(storage->findCaptionValue(N("ev01"), N("a")), 1) << "converted once, not twice";
    storage->releaseCaption(N("ev01"));
    plat::os::testing::DebugOutputCapture capture;
    storage->releaseCaption(N("ev01"));
    EXPECT_TRUE(has(capture.Text(), "vireo::sound::caption::CaptionStorage::releaseCaption():  caption[ev01] "
                                    "が登録されていないのに削除しようとした"))
        << capture.Text();
    EXPECT_EQ(storage->count(), 0);
}

// Loading one name repeatedly is enough to fill the storage, because each load takes a slot of its
// own. The refused seventeenth load leaves the count at 16, and releaseAll() clears repeated names
// as well.
TEST_F(CaptionStorageTest, TheThirteenthWarnsSixteenFitAndTheSeventeenthIsRefused) {
    addFile("@ev", captionFile({{"k", 5}}));
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(storage->loadCaptionFile(N("ev")));
    {
        // The inner block ends this capture before the one for the refused load begins.
        plat::os::testing::DebugOutputCapture capture;
        ASSERT_TRUE(storage->loadCaptionFile(N("ev")));
        EXPECT_TRUE(has(capture.Text(), "The remainder of the container's capacity is a little. (13/16)")) << capture.Text();
    }
    for (int i = 13; i < 16; ++i) ASSERT_TRUE(storage->loadCaptionFile(N("ev")));
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(storage->loadCaptionFile(N("ev")));
    EXPECT_TRUE(has(capture.Text(), "the container is full (16/16)")) << capture.Text();
    EXPECT_EQ(storage->count(), 16);
    storage->releaseAll();
    EXPECT_EQ(storage->count(), 0);
}

TEST_F(CaptionStorageTest, DamagedFilesLongNamesAndMissingFilesAreRefusedAndReported) {
    std::vector<std::uint8_t> two = captionFile({{"a", 1}, {"b", 2}});
    // Bytes 12 to 15 hold the entry count, high byte first. Claiming three entries needs 16 + 3 *
    // 20 = 76 bytes, but the file has 56.
    std::vector<std::uint8_t> pastByOne = two;
    pastByOne[15] = 3;
    std::vector<std::uint8_t> huge = two;
    // The count becomes 0x7FFFFFFF. Multiplied by 20 in 32 bits it would wrap to -20 and seem to
    // fit, so this case fails unless the size check avoids the overflow.
    huge[12] = 0x7F, huge[13] = huge[14] = huge[15] = 0xFF;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* report;
    };
    const Case cases[] = {
        {"short", std::vector<std::uint8_t>(15, 0), "refused: shorter than its 16-byte head"},
        {"pastbyone", pastByOne, "refused: its entries run past its end"},
        {"huge", huge, "refused: its entries run past its end"},
    };
    for (const Case& c : cases) addFile(std::string("@") + c.name, c.bytes);
    for (const Case& c : cases) {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_FALSE(storage->loadCaptionFile(N(c.name))) << c.name;
        EXPECT_TRUE(has(capture.Text(), c.report)) << c.name << capture.Text();
    }
    {
        plat::os::testing::DebugOutputCapture capture;
        // The name has 15 characters, one over the limit. With the "@" in front, the file name
        // would have 16.
        EXPECT_FALSE(storage->loadCaptionFile(N("abcdefghijklmno")));
        EXPECT_TRUE(has(capture.Text(), "caption name [abcdefghijklmno] is longer than 14 characters")) << capture.Text();
    }
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_FALSE(storage->loadCaptionFile(N("none")));
    EXPECT_TRUE(has(capture.Text(), "loadCaptionFile():  File not found or memory not enough error. for load caption "
                                    "file [none]"))
        << capture.Text();
    EXPECT_EQ(storage->count(), 0);
}

// A loader thread loads and releases one caption while the game thread looks up another.
TEST_F(CaptionStorageTest, LookupsDuringLoadsOnAnotherThreadStayConsistent) {
    // Caption "a" stays loaded throughout, so its lookup must give 1 each time. Caption "b" comes
    // and goes, so 2 and -1 are both right, but a value from a half-loaded file is not.
    addFile("@a", captionFile({{"k", 1}}));
    addFile("@b", captionFile({{"k", 2}}));
    ASSERT_TRUE(storage->loadCaptionFile(N("a")));
    std::atomic<bool> stop{false};
    std::thread loaderThread([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            storage->loadCaptionFile(N("b"));
            storage->releaseCaption(N("b"));
        }
    });
    // The deadline keeps a slow machine from running all 2000 rounds for too long.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < 2000 && std::chrono::steady_clock::now() < until; ++i) {
        ASSERT_EQ(storage->findCaptionValue(N("a"), N("k")), 1);
        const std::int32_t b = storage->findCaptionValue(N("b"), N("k"));
        ASSERT_TRUE(b == 2 || b == -1) << b;
    }
    // The thread must have ended before TearDown destroys the storage it uses.
    stop = true;
    loaderThread.join();
}

// Two entries give 16 + 2 * 20 = 56 bytes, so sizes 15 and 55 are each one byte short of a limit.
// A null answer from the check means that the file is accepted.
TEST(CaptionFileTest, TheCheckAndConversionTakeOnlyWhatLiesInsideTheFile) {
    std::vector<std::uint8_t> file = captionFile({{"b", 0x01020304}, {"a", -1}});
    ASSERT_EQ(file.size(), 56u);
    EXPECT_EQ(checkCaptionFile(file.data(), 15), std::string("shorter than its 16-byte head"));
    EXPECT_EQ(checkCaptionFile(file.data(), 55), std::string("its entries run past its end"));
    EXPECT_EQ(checkCaptionFile(file.data(), file.size()), nullptr);
    std::vector<std::uint8_t> copy = file;
    // A refusal must leave the bytes untouched, which also lets the same copy be converted below.
    EXPECT_EQ(convertCaptionFile(copy.data(), 55), -1);
    EXPECT_EQ(copy, file) << "nothing changed in a refused file";
    ASSERT_EQ(convertCaptionFile(copy.data(), copy.size()), 2);
    // A stored -1 can't be told apart from a missing key by the result alone.
    EXPECT_EQ(findCaptionEntry(copy.data(), 2, N("a")), -1) << "a value of -1 reads as itself";
    // Four different bytes make a wrong byte order show up in the value.
    EXPECT_EQ(findCaptionEntry(copy.data(), 2, N("b")), 0x01020304);
    std::string why;
    std::vector<std::uint8_t> out;
    // The writer itself refuses two equal keys and a key of 17 characters.
    EXPECT_FALSE(captionfile::writeCaption({{"a", 1}, {"a", 2}}, &out, &why));
    EXPECT_FALSE(captionfile::writeCaption({{"abcdefghijklmnopq", 1}}, &out, &why));
}

}  // namespace
