// Packages made at run time: a picture streamed into a block of a movable space double (sizes,
// offsets, the budget), then registered with a GUI resource loader's table as a loaded
// package, told to a recording GUI notifier, replaced by a second registration of its name and
// freed again by the unload of that name, every byte charged back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/loader/MemoryPackage.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <util/lib_sys/ThreadUtil.h>

#include "FakeMovableSpace.h"

namespace memory_package_test {

using namespace vireo::loader;
using vireo::loader::test::FakeMovableSpace;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

// One notice to the GUI as the recorder saw it. An unload notice carries nothing but the name, so
// its other fields are null and 0.
struct Told {
    std::string what;
    const void* data;
    std::uint32_t dataSize;
    const void* stream;
};
// Points at the fixture's list from SetUp to TearDown, since the notifier's lambdas capture
// nothing and need another way to reach it.
std::vector<Told>* gTold = nullptr;

class MemoryPackage : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        // The space and the memory checker are in place before the loader is made and are taken
        // away after it is deleted, so they cover its whole life.
        Alt::SetResourceSeparateHeap(&space_);
        setLoaderMemoryChecker(&checker_);
        gTold = &told_;
        setGuiNotifier({[](const GuiLoadNotice& n) {
                            gTold->push_back({std::string("loaded ") + n.name.c_str(), n.data, n.dataSize, n.stream});
                        },
                        [](const FixedName& n) {
                            gTold->push_back({std::string("unloaded ") + n.c_str(), nullptr, 0, nullptr});
                        }});
        loader_ = new GuiResourceLoader(&space_);
    }
    void TearDown() override {
        // The registry may point at loader_, so it is cleared before the loader is deleted. The
        // notifier and gTold follow later, so a notice sent during the delete would still find its
        // list.
        setPackageRegistry(nullptr);
        delete loader_;
        setGuiNotifier({});
        gTold = nullptr;
        // Checked after the loader and the test's streams are gone, so a block that either of them
        // failed to give back shows up here as a charge.
        EXPECT_EQ(0, checker_.getVideoCurrent(kPictureCategory)) << "every block charged back";
        setLoaderMemoryChecker(nullptr);
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // A stream that holds size bytes of the pattern (byte i = i * 7).
    void fill(PictureStream& stream, std::int32_t size) {
        ASSERT_EQ(1, stream.begin(size));
        // Goes through the picture in pieces of at most kMaxBuffer bytes; the last one is as short
        // as what remains.
        for (std::int32_t at = 0; at < size; at += PictureStream::kMaxBuffer) {
            const std::int32_t n = std::min(size - at, PictureStream::kMaxBuffer);
            std::uint8_t* buffer = stream.takeBuffer(n);
            ASSERT_NE(buffer, nullptr);
            // The value follows the position in the whole picture and not in the piece, so a piece
            // written to the wrong offset is noticed. Byte 37 holds 259 cut to 8 bits, which is 3.
            for (std::int32_t i = 0; i < n; ++i) buffer[i] = std::uint8_t((at + i) * 7);
            stream.write(buffer, at, n);
        }
        stream.end();
        stream.complete();
    }

    FakeMovableSpace space_{16 << 20};
    vireo::AppGameMemoryStateChecker checker_;
    std::vector<Told> told_;
    GuiResourceLoader* loader_ = nullptr;
};

// Sizes of zero, below zero or above the limit get -1 and reserve nothing. A size of 100 becomes a
// block of 128, while 1280 * 720 * 4 = 3686400 is already a multiple of 128 and stays as it is.
TEST_F(MemoryPackage, TheStreamReservesARoundedChargedBlockForSizesItCanHold) {
    struct Case {
        std::int32_t size;
        std::int32_t answer;
        std::int32_t block;
    };
    const Case cases[] = {
        {0, -1, 0},
        {-5, -1, 0},
        {kPictureMaxBytes + 1, -1, 0},
        {100, 1, 128},
        {1280 * 720 * 4, 1, 1280 * 720 * 4},
    };
    for (const Case& c : cases) {
        // Made anew in each round. Its destructor must return the charge, because the next row
        // expects the checker to show its own block and nothing more.
        PictureStream stream;
        EXPECT_EQ(c.answer, stream.begin(c.size)) << c.size;
        EXPECT_EQ(c.block, stream.handleSize()) << c.size;
        // The charge is the rounded block and not the size asked for.
        EXPECT_EQ(c.block, checker_.getVideoCurrent(kPictureCategory)) << c.size;
        EXPECT_EQ(c.answer > 0, stream.holdsBuffer()) << c.size;
    }
    // A full area is "not yet", not a failure.
    space_.full = true;
    PictureStream waiting;
    EXPECT_EQ(0, waiting.begin(100));
    space_.full = false;
    // The same stream may simply ask again: an answer of 0 leaves it ready for another begin().
    EXPECT_EQ(1, waiting.begin(100));
}

TEST_F(MemoryPackage, WritesLandAtTheirOffsetAndAPartOutsideThePictureIsRefused) {
    PictureStream stream;
    ASSERT_EQ(1, stream.begin(300));
    auto* block = static_cast<std::uint8_t*>(stream.handle()->GetAddress());
    for (int i = 0; i < 384; ++i) ASSERT_EQ(0, block[i]) << "the space's block starts cleared, at " << i;
    // Overwrites the zeros with a value that no write uses, so both untouched bytes and bytes
    // cleared later can be recognised.
    std::memset(block, 0xEE, 384);
    std::uint8_t* a = stream.takeBuffer(100);
    std::memset(a, 0x11, 100);
    // Ends at 200 + 100 = 300, the exact end of the picture, so it is accepted. As the last piece
    // it also clears the rounding from 300 up to 384.
    stream.write(a, 200, 100);
    std::uint8_t* b = stream.takeBuffer(100);
    std::memset(b, 0x22, 100);
    // The part would end at 350. That still fits the 384-byte block, so the limit is the picture's
    // size and not the block's.
    stream.write(b, 250, 100);  // past 300: refused whole
    std::uint8_t* c = stream.takeBuffer(50);
    std::memset(c, 0x33, 50);
    // A negative offset is refused whole as well, without writing the part that would fall inside
    // the picture; block[0] below shows this.
    stream.write(c, -10, 50);
    EXPECT_EQ(0xEE, block[199]);
    EXPECT_EQ(0x11, block[200]);
    EXPECT_EQ(0x11, block[299]);
    EXPECT_EQ(0x00, block[300]) << "the rounding after the last chunk is cleared";
    EXPECT_EQ(0xEE, block[0]);
    // A buffer request must lie between 1 and kMaxBuffer bytes; outside that range the answer is
    // null.
    EXPECT_EQ(nullptr, stream.takeBuffer(PictureStream::kMaxBuffer + 1));
    EXPECT_EQ(nullptr, stream.takeBuffer(0));
}

TEST_F(MemoryPackage, WithoutARegistryNothingIsTakenAndTheRegistrationFails) {
    EXPECT_EQ(nullptr, takePackageHeader());
    EXPECT_EQ(-1, registerMemoryPackage(FixedName::fromText("fb998"), 0, nullptr, nullptr, kPictureCategory));
    EXPECT_TRUE(told_.empty());
}

// Follows one picture from the stream into the table and out again. After the registration the
// table owns the block and the header, and the unload by name has to release both the entry and
// the charge.
TEST_F(MemoryPackage, ARegisteredPictureIsALoadedPackageTheGuiHearsOfAndItsUnloadFreesIt) {
    setPackageRegistry(loader_);
    PictureStream stream;
    fill(stream, 1000);
    std::uint8_t* header = takePackageHeader();
    ASSERT_NE(header, nullptr);
    for (std::size_t i = 0; i < kMemoryPackageHeaderSize; ++i) ASSERT_EQ(0, header[i]) << i;
    header[0] = 'X';
    // Shared with the registration, which sets it to true once the GUI has been told.
    auto registered = std::make_shared<std::atomic<bool>>(false);
    // Fetched while the stream still holds the block, since the checks after detach() need it.
    StreamHandle* block = stream.handle();
    ASSERT_EQ(0, registerMemoryPackage(FixedName::fromText("fb998"), stream.handleSize(), block, header,
                                       kPictureCategory, registered));
    // Comes after the successful registration. The stream lets go of the block without freeing it;
    // otherwise its destructor would release memory that the table now uses.
    stream.detach();
    EXPECT_FALSE(stream.holdsBuffer());
    EXPECT_TRUE(registered->load()) << "told at once without a main queue";
    ASSERT_EQ(1u, told_.size());
    EXPECT_EQ("loaded fb998", told_[0].what);
    EXPECT_EQ(header, told_[0].data);
    EXPECT_EQ(256u, told_[0].dataSize);
    EXPECT_EQ(block, told_[0].stream);
    LoaderEntry* entry = loader_->findEntry(FixedName::fromText("fb998"), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->parts[kVideoPart], block);
    // The 1000-byte picture sits in a block of 1024, and that amount stays charged although the
    // stream no longer holds it.
    EXPECT_EQ(1024, checker_.getVideoCurrent(kPictureCategory)) << "the charge went with the block";
    const auto* pixels = static_cast<const std::uint8_t*>(block->GetAddress());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(std::uint8_t(i * 7), pixels[i]) << i;

    // The GUI's picture request going unloads the package by its name.
    loader_->unloadGroup(7, 998, nullptr);
    EXPECT_EQ(nullptr, loader_->findEntry(FixedName::fromText("fb998"), 0));
    EXPECT_EQ("unloaded fb998", told_.back().what);
    EXPECT_EQ(0, checker_.getVideoCurrent(kPictureCategory));
    EXPECT_EQ(0u, loader_->inUseCount());
}

TEST_F(MemoryPackage, ASecondRegistrationOfTheNameReplacesTheFirst) {
    setPackageRegistry(loader_);
    for (int round = 0; round < 2; ++round) {
        PictureStream stream;
        fill(stream, 256);
        ASSERT_EQ(0, registerMemoryPackage(FixedName::fromText("fb998"), stream.handleSize(), stream.handle(),
                                           takePackageHeader(), kPictureCategory));
        stream.detach();
    }
    std::vector<std::string> what;
    for (const Told& t : told_) what.push_back(t.what);
    // The old package is reported as unloaded before the new one is reported as loaded, so the GUI
    // never knows two packages under one name.
    EXPECT_EQ(what, (std::vector<std::string>{"loaded fb998", "unloaded fb998", "loaded fb998"}));
    EXPECT_EQ(1u, loader_->inUseCount());
    // One block of 256 and not two, so the charge for the replaced picture has been returned.
    EXPECT_EQ(256, checker_.getVideoCurrent(kPictureCategory));
    loader_->unload(FixedName::fromText("fb998"), 0);
}

TEST_F(MemoryPackage, AFullTableRefusesAndLeavesHeaderAndBlockToTheCaller) {
    setPackageRegistry(loader_);
    // Takes up every entry of the table. The names made0, made1 and so on differ, so none of them
    // replaces another.
    for (std::uint32_t i = 0; i < GuiResourceLoader::kEntryCount; ++i)
        ASSERT_EQ(0, loader_->addLoaded(FixedName::fromText(("made" + std::to_string(i)).c_str()), nullptr, 0,
                                        nullptr, 3));
    // Drops the notices from filling the table, so the check below sees only what the refused
    // registration would add.
    told_.clear();
    PictureStream stream;
    fill(stream, 128);
    std::uint8_t* header = takePackageHeader();
    EXPECT_EQ(-1, registerMemoryPackage(FixedName::fromText("fb998"), stream.handleSize(), stream.handle(), header,
                                        kPictureCategory));
    EXPECT_TRUE(told_.empty());
    EXPECT_TRUE(stream.holdsBuffer());
    // After a refusal the header still belongs to the caller and has to be given back by hand. The
    // block stays with the stream, whose destructor releases it.
    givePackageHeader(header);
    loader_->unloadAll();
}

}  // namespace memory_package_test
