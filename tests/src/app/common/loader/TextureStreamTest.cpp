/*
 * Streams files into blocks of a fake movable space and checks what the listeners store, charge
 * and give back. The bytes come either from feed, which plays the file controller's part chunk by
 * chunk, or through the controller from a pack that the test registers. The fixture installs a
 * memory checker, a fake interval wait and the debug log switch, all of them global, and takes
 * them out again in teardown. The sound tests also set a global sound space, which they clear
 * before their local space goes out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>

#include "../io/IoFixture.h"
#include "FakeMovableSpace.h"
#include "KvqWriter.h"

using namespace vireo::loader;
using vireo::loader::test::FakeMovableSpace;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search moves on by one character, so overlapping matches count as well.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Stream buffers that end where their data ends, freed when given back.
class ExactBuffers : public vireo::io::IFileStreamBufferAllocator {
public:
    // The copy has exactly the chunk's size, so a read past its end leaves the allocation and can
    // be seen by a memory checking tool. The receiver owns the buffer until it hands it to
    // releaseStreamBuffer; out is the number not yet returned.
    std::uint8_t* make(const std::uint8_t* data, std::size_t size) {
        auto* b = new std::uint8_t[size];
        std::memcpy(b, data, size);
        ++out;
        return b;
    }
    void releaseStreamBuffer(void* buffer) override {
        delete[] static_cast<std::uint8_t*>(buffer);
        --out;
    }
    int out = 0;
};

// Feeds bytes to a listener as a stream of chunks of at most chunk bytes.
void feed(vireo::io::FileStreamListener& l, ExactBuffers& buffers, const std::vector<std::uint8_t>& bytes,
          std::size_t chunk) {
    // A listener accepts a stream by returning a positive value. On failure ASSERT leaves just
    // this function, and the calling test goes on.
    ASSERT_GT(l.onBegin(&buffers, std::int32_t(bytes.size())), 0);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        // The last chunk is cut to what is left: 1000003 bytes in chunks of 65536 give 15 full
        // ones and a last one of 16963.
        const std::size_t n = std::min(chunk, bytes.size() - at);
        l.onData(buffers.make(bytes.data() + at, n), std::int32_t(at), std::int32_t(n));
    }
    l.onEnd();
}

class OnSpace : public TextureStreamReadListener {
public:
    // The 3 is the category whose video memory the tests read back with getVideoCurrent(3).
    OnSpace(Alt::ISpace* space, std::uint64_t id) : TextureStreamReadListener(3, id, nullptr), space_(space) {}
    Alt::ISpace* memorySpace() override { return space_; }

private:
    Alt::ISpace* space_;
};

// Keeps each callback as text, with the sub-block's size after the name: a 300-byte se_a becomes
// "se_a:300".
class Recorder : public ILoadVideoMemoryListener {
public:
    void onEntryLoaded(const FixedName& name, StreamHandle* sub) override {
        loaded.push_back(std::string(name.c_str()) + ":" + std::to_string(sub->GetSize()));
    }
    void onNoFile() override { events.push_back("no file"); }
    void onNoMemory() override { events.push_back("no memory"); }
    void onNoHandle() override { events.push_back("no handle"); }
    void onEntryFailed(const FixedName& name) override { failed.push_back(name.c_str()); }
    std::vector<std::string> loaded, failed, events;
};

// Three entries chosen by size: a small one, one of 70000 bytes that can't fit in a single
// 65536-byte chunk, and an empty one.
std::vector<std::uint8_t> soundPackage() {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(vireo::pack::buildTypedXkq({{"se_a", "", std::vector<std::uint8_t>(300, 1), ""},
                                             {"se_b", "", std::vector<std::uint8_t>(70000, 2), ""},
                                             {"se_empty", "", {}, ""}},
                                            &out, &error))
        << error;
    return out;
}

// The interval wait is a lambda without captures, so its counter and the space it opens have to be
// globals.
int gIntervals = 0;
FakeMovableSpace* gSpaceToFree = nullptr;

class TextureStreams : public vireo::io::test::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
        controller_->setDefaultMethodIndex(vireo::io::kMethodImage);
        setLoaderMemoryChecker(&checker_);
        gIntervals = 0;
        // Returns at once instead of sleeping. The third call makes the chosen space accept
        // allocations again, so a loop waiting for room comes to an end.
        setIntervalWait([](std::int32_t) {
            if (++gIntervals == 3 && gSpaceToFree) gSpaceToFree->full = false;
        });
    }
    void TearDown() override {
        setIntervalWait(nullptr);
        // The checker is a member of this fixture, so the loader must let go of its pointer before
        // the fixture is destroyed.
        setLoaderMemoryChecker(nullptr);
        gSpaceToFree = nullptr;
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        ControllerFixture::TearDown();
    }
    void pack(const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& files) {
        std::vector<vireo::pack::PackEntry> entries;
        for (const auto& [id, bytes] : files)
            entries.push_back(vireo::io::test::entry(id, bytes, false, "f/" + std::to_string(id)));
        ASSERT_EQ(vireo::io::kAddListOk, registerPack(vireo::io::test::buildOrFail(entries), 0, "sys/stream_img.bin"));
    }
    // Copies the bytes out, so the result stays valid after the block is released.
    std::vector<std::uint8_t> handleBytes(StreamHandle* h) {
        auto* p = static_cast<std::uint8_t*>(h->GetAddress());
        return std::vector<std::uint8_t>(p, p + h->GetSize());
    }

    vireo::AppGameMemoryStateChecker checker_;
};

}  // namespace

TEST_F(TextureStreams, AnOddSizedFileFillsARoundedBlockAndZerosAfterIt) {
    const std::vector<std::uint8_t> file = vireo::io::test::patternBytes(1000003, 5, false);
    FakeMovableSpace space(4 << 20);
    OnSpace listener(&space, 0x0200000031);
    ExactBuffers buffers;
    feed(listener, buffers, file, 65536);
    // By the end of the stream the listener has to have handed back each chunk buffer.
    EXPECT_EQ(0, buffers.out);
    ASSERT_NE(nullptr, listener.handle());
    // The size is rounded up to a multiple of 128: 7813 x 128 = 1000064, which leaves 61 bytes to
    // be zeroed after the file's 1000003.
    EXPECT_EQ(1000064, listener.handleSize());
    EXPECT_EQ(128u, space.lastAlignment);
    const std::vector<std::uint8_t> held = handleBytes(listener.handle());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), held.begin()));
    EXPECT_TRUE(std::all_of(held.begin() + 1000003, held.end(), [](std::uint8_t b) { return b == 0; }));
    // The charge is the rounded size of the block, not the size of the file.
    EXPECT_EQ(1000064, checker_.getVideoCurrent(3));
    listener.releaseHandle();
    EXPECT_EQ(0, checker_.getVideoCurrent(3));
    EXPECT_EQ(0u, space.liveCount());
}

TEST_F(TextureStreams, ThroughTheFileController) {
    const std::vector<std::uint8_t> file = vireo::io::test::patternBytes(200001, 9, false);
    pack({{0x0200000041, file}});
    FakeMovableSpace space(4 << 20);
    OnSpace listener(&space, 0x0200000041);
    EXPECT_EQ(200001, listener.fileSize());
    // The block is reserved from the file's size before any data arrives, and read then fills it.
    // 200001 rounds up to 1563 x 128 = 200064.
    ASSERT_EQ(1, listener.preAllocHandle());
    EXPECT_EQ(200064, listener.handleSize());
    listener.read();
    const std::vector<std::uint8_t> held = handleBytes(listener.handle());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), held.begin()));
    EXPECT_TRUE(std::all_of(held.begin() + 200001, held.end(), [](std::uint8_t b) { return b == 0; }));
    listener.releaseHandle();
    EXPECT_EQ(0, checker_.getVideoCurrent(3));
}

// Releasing gives back exactly the charge the listener took; a block attached from its
// owner was never charged here and is not uncharged either.
TEST_F(TextureStreams, ReleasingReturnsTheChargeOfAReservedBlockOnly) {
    FakeMovableSpace space(1 << 20);
    OnSpace reserved(&space, kNoneFileId);
    ASSERT_EQ(1, reserved.allocateHandle(4096));
    EXPECT_EQ(4096, checker_.getVideoCurrent(3));
    reserved.releaseHandle();
    EXPECT_EQ(0, checker_.getVideoCurrent(3));
    // Releasing lowers the current count but leaves the peak.
    EXPECT_EQ(4096, checker_.getVideoPeak(3));
    reserved.releaseHandle();  // nothing left to give back
    EXPECT_EQ(0, checker_.getVideoCurrent(3));

    OnSpace owner(&space, kNoneFileId);
    ASSERT_EQ(1, owner.allocateHandle(2048));
    OnSpace borrower(&space, kNoneFileId);
    borrower.attachHandle(owner.handle());
    EXPECT_EQ(2048, borrower.handleSize());
    // This frees the shared block, as the live count of 0 below shows, but the 2048 bytes charged
    // through the owner stay on the books. The test takes them off by hand and doesn't release the
    // owner, whose block is already gone.
    borrower.releaseHandle();
    EXPECT_EQ(2048, checker_.getVideoCurrent(3));
    checker_.addVideoMemory(3, -2048);
    EXPECT_EQ(0u, space.liveCount());
}

TEST_F(TextureStreams, AFullAreaIsWaitedOutOrRefused) {
    pack({{0x0200000051, std::vector<std::uint8_t>(1000, 3)}});
    FakeMovableSpace space(4096);
    space.full = true;
    {
        OnSpace noWait(&space, 0x0200000051);
        noWait.setNoWait(true);
        plat::os::testing::DebugOutputCapture capture;
        // Without waiting, a full area gives 0 at once, with no message and no interval.
        EXPECT_EQ(0, noWait.preAllocHandle());
        EXPECT_EQ(0u, count(capture.Text(), "Resourceエリア"));
        EXPECT_EQ(0, gIntervals);
    }
    {
        gSpaceToFree = &space;
        OnSpace waiting(&space, 0x0200000051);
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(1, waiting.preAllocHandle());
        // Three attempts fail, each followed by a message and an interval. The third interval
        // opens the space, so the fourth attempt succeeds.
        EXPECT_EQ(3, gIntervals);
        EXPECT_EQ(3u, count(capture.Text(), "Resourceエリアが満杯で"));
        waiting.releaseHandle();
    }
    {
        FakeMovableSpace tiny(512);
        OnSpace tooBig(&tiny, 0x0200000051);
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(0, tooBig.preAllocHandle());
        // 1000 bytes can never fit in a space of 512, so the request is refused with one message
        // and without trying to allocate; waiting would not help.
        EXPECT_EQ(0, tiny.attempts);
        EXPECT_EQ(1u, count(capture.Text(), "Resourceエリアが満杯で"));
    }
    OnSpace none(&space, kNoneFileId);
    // -1 means there is no file to load, either because the id is the none id or because no pack
    // holds it, while 0 above means there was no room.
    EXPECT_EQ(-1, none.preAllocHandle());
    OnSpace missing(&space, 0x0200000052);
    EXPECT_EQ(-1, missing.preAllocHandle());
    EXPECT_EQ(0u, space.liveCount());
}

TEST_F(TextureStreams, SoundPackageEntriesBecomeSubBlocks) {
    const std::vector<std::uint8_t> package = soundPackage();
    FakeMovableSpace sound(1 << 20);
    // The sound space is a global pointer to a local object, so it has to be reset to null before
    // the object goes out of scope.
    setSoundStreamSpace(&sound);
    // 65536 delivers the header and table in one piece. Chunks of 20 bytes are smaller than a
    // 32-byte table entry, so the header (16 bytes) and the entries are split: the first chunk
    // ends 4 bytes into entry 0.
    for (std::size_t chunk : {std::size_t(65536), std::size_t(20)}) {
        SCOPED_TRACE(chunk);
        Recorder client;
        VideoMemoryLoadListener listener(0x0200000061, &client);
        ExactBuffers buffers;
        feed(listener, buffers, package, chunk);
        // se_empty is in neither list: an entry without data is not announced and is not a
        // failure.
        EXPECT_EQ((std::vector<std::string>{"se_a:300", "se_b:70000"}), client.loaded);
        EXPECT_TRUE(client.failed.empty());
        // The block's copy relocates again to the same entries.
        std::vector<std::uint8_t> copy = handleBytes(listener.handle());
        // The block is rounded up in size, so the padding is cut off before the comparison.
        copy.resize(package.size());
        ASSERT_TRUE(vireo::ds::XkqPackage::relocate(copy.data(), std::uint32_t(copy.size())));
        std::vector<std::uint8_t> original = package;
        // An untouched package goes through the same relocation, so both sides are compared in the
        // same form.
        ASSERT_TRUE(vireo::ds::XkqPackage::relocate(original.data(), std::uint32_t(original.size())));
        EXPECT_EQ(original, copy);
        listener.releaseHandle();
    }
    setSoundStreamSpace(nullptr);
    EXPECT_EQ(0u, sound.liveCount());
}

TEST_F(TextureStreams, AnEntryPastTheBlockFails) {
    // The size word is big-endian and sits 20 bytes into a table entry. Behind the 16-byte header
    // and entry 0 that is byte 68, and the bytes 00 01 86 a0 written there make 100,000.
    std::vector<std::uint8_t> package = soundPackage();
    // se_b (entry 1) claims 100,000 bytes: past the end of the file.
    const std::size_t sizeAt = 16 + 32 + 20;
    package[sizeAt] = 0, package[sizeAt + 1] = 0x01, package[sizeAt + 2] = 0x86, package[sizeAt + 3] = 0xa0;
    FakeMovableSpace sound(1 << 20);
    setSoundStreamSpace(&sound);
    Recorder client;
    VideoMemoryLoadListener listener(0x0200000061, &client);
    ExactBuffers buffers;
    feed(listener, buffers, package, 65536);
    EXPECT_EQ(std::vector<std::string>{"se_a:300"}, client.loaded);
    // The bad entry is reported by name, and se_a, which lies before it, still loads.
    EXPECT_EQ(std::vector<std::string>{"se_b"}, client.failed);
    listener.releaseHandle();
    setSoundStreamSpace(nullptr);
}

// se_b (entry 1) moved over the header or the three-entry table (16 + 3 x 32 bytes): refused,
// and the other entries still load.
TEST_F(TextureStreams, AnEntryInTheHeaderOrTableFails) {
    // The header covers bytes 0 to 15 and the table bytes 16 to 111, so 8 falls in the first and
    // 100 in the second.
    const struct {
        const char* name;
        std::uint32_t offset;  // se_b's big-endian offset word
    } rows[] = {{"in the header", 8}, {"in the table", 100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> package = soundPackage();
        // The offset word sits 16 bytes into an entry, so entry 1 has it at byte 64.
        const std::size_t offsetAt = 16 + 32 + 16;
        // Writes the highest byte first: 100 becomes 00 00 00 64 in hex.
        for (int b = 0; b < 4; ++b) package[offsetAt + b] = std::uint8_t(row.offset >> (24 - 8 * b));
        FakeMovableSpace sound(1 << 20);
        setSoundStreamSpace(&sound);
        Recorder client;
        VideoMemoryLoadListener listener(0x0200000061, &client);
        ExactBuffers buffers;
        feed(listener, buffers, package, 65536);
        EXPECT_EQ(std::vector<std::string>{"se_a:300"}, client.loaded);
        EXPECT_EQ(std::vector<std::string>{"se_b"}, client.failed);
        listener.releaseHandle();
        setSoundStreamSpace(nullptr);
    }
}

TEST_F(TextureStreams, LoadSoundResourceHoldsTheRegistrationLockAndHandsTheBlockOver) {
    pack({{0x0200000071, soundPackage()}});
    vireo::main::initScriptTaskIds(0);
    {
        // The inner scope destroys the manager before the script task ids are reset below.
        AsyncLoaderManager manager;
        FakeMovableSpace sound(1 << 20);
        setSoundStreamSpace(&sound);
        Recorder client;
        // On success the caller gets the block and has to free it and return its charge, as the
        // end of this scope does.
        StreamHandle* block = LoadSoundResource2VideoMemory(&manager, 0x0200000071, &client, nullptr);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(2u, client.loaded.size());
        // The registration lock must be given back by the time the call returns.
        EXPECT_EQ(0, manager.registrationLock()->lockCount);
        // Announcing a block it already has.
        Recorder again;
        // With a block passed in, no file is needed, so the id can be the none id. The entries are
        // announced from that block, and the result is null because no new block was made.
        EXPECT_EQ(nullptr, LoadSoundResource2VideoMemory(&manager, kNoneFileId, &again, block));
        EXPECT_EQ(client.loaded, again.loaded);
        Recorder none;
        EXPECT_EQ(nullptr, LoadSoundResource2VideoMemory(&manager, 0x0200000072, &none, nullptr));
        EXPECT_EQ(std::vector<std::string>{"no file"}, none.events);
        // Freeing a block directly in the space doesn't touch the checker, so the charge is taken
        // off by hand, and before the free, while the size can still be read.
        checker_.addVideoMemory(kSoundCategory, -std::int32_t(block->GetSize()));
        sound.FreeHandle(block);
        setSoundStreamSpace(nullptr);
    }
    vireo::main::testing::resetScriptTaskIds();
}
