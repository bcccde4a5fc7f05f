// The capture streams on the stand-in device, a reader on its own thread (time-bounded): the
// chunks of a captured picture reassemble it whatever its size and row pitch, the producer
// stays two chunks ahead of a stalled reader, a stop wakes a waiting reader with null, the
// shutdown flags stop every stream, and a texture stream draws its texture once with the
// device's state put back. And the snapshot manager's screen that resets the stencil states.
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/filter/GuiCaptureStream.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/filter/GuiSnapManagerProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <plat/gpu/Testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace vireo::gui::test {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Res = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace probe = ::plat::gpu::testing;
using filter::GuiCaptureStream;
using filter::GuiSnapManager;
using Clock = std::chrono::steady_clock;

// A picture whose every byte says where it is.
std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height) {
    // Four bytes per pixel with no row padding, so this is also the layout the joined chunks must
    // have.
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 4);
    // Multiplying by a large odd number and keeping bits 13 to 20 makes neighbouring bytes differ:
    // index 0 gives 0, 1 gives 187, 2 gives 119. A dropped, doubled or shifted row then shows up
    // in a plain comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t((i * 2654435761u) >> 13);
    return bytes;
}

// Builds the device, the renderer's resources and the snapshot manager for each test. The fixture
// owns every texture pushed to the list; the streams belong to the test that makes them and are
// deleted there.
class GuiCaptureStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        // The factory set is dropped here as well as in TearDown, so the renderer resources made
        // next do not depend on what ran before in the process.
        Res::DestroyResourceFactorySet();
        resources = new (Mem::MakeTag("Test.Capture.Renderer")) R::RendererResources();
        GuiSnapManager::createInstance();
    }
    void TearDown() override {
        // Teardown runs against the order of SetUp: the snapshot manager goes first, the device
        // last.
        GuiSnapManager::destroyInstance();
        // Special texture 1 points at one of the listed textures, so the slot is emptied before
        // they are destroyed and never holds a dead pointer.
        RI::SetSpecialTexture(1, nullptr);
        for (RI::Texture* t : textures) RI::DestroyTexture(t);
        delete resources;
        Res::DestroyResourceFactorySet();
        RI::Finalize();
        probe::reset();
    }
    // A snapshot texture of the size holding the pattern, captured and ready.
    std::vector<std::uint8_t> makeSnapshot(std::uint32_t width, std::uint32_t height) {
        RI::Texture* snapshot = RI::CreateTexture2D(width, height, 1, RI::kUsageRenderTarget, 4);
        EXPECT_NE(snapshot, nullptr);
        // An ASSERT macro can't be used here because it returns without a value, so a failed
        // creation is reported above and answered with an empty picture.
        if (!snapshot) return {};
        // Listed before the upload, so that TearDown destroys it even when a later step fails.
        textures.push_back(snapshot);
        std::vector<std::uint8_t> bytes = pattern(width, height);
        EXPECT_EQ(plat::gpu::loadSurfaceFromMemory(snapshot->levelSurface->surface, bytes.data(),
                                                   plat::gpu::Format::A8R8G8B8, width * 4, width, height),
                  plat::gpu::Result::Ok);
        // The picture has to stand in special texture 1 before the request, since the update below
        // captures from there.
        RI::SetSpecialTexture(1, snapshot);
        GuiSnapManager* snaps = GuiSnapManager::getInstance();
        snaps->requestSnap(12, 0, 0, -1);
        snaps->update();
        EXPECT_TRUE(snaps->isReadyIdle());
        return bytes;
    }
    // The GUI's draw task and frame task, one frame, until done or the deadline.
    static void frames(const std::future<void>& done, std::chrono::seconds limit) {
        // The deadline ends the loop when a reader never finishes; the caller then asserts on the
        // future.
        const auto deadline = Clock::now() + limit;
        // A wait of zero only polls the future and does not hold up the frame.
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && Clock::now() < deadline) {
            // One pass produces at most one chunk and then publishes it, with 0 meaning that no
            // shutdown flag is set. A picture of 18 chunks therefore needs at least 18 passes.
            GuiCaptureStream::produceAll();
            GuiCaptureStream::publishAll(0);
            // The producer can't get more than two chunks ahead, so the reader's thread must get
            // time for the loop to make progress.
            std::this_thread::yield();
        }
    }
    // Written by the reader's thread without a lock. The test looks at it only after the future is
    // ready, which orders the writes before the reads.
    struct Read {
        std::vector<std::uint8_t> bytes;
        std::vector<std::size_t> lengths;
        // Starts true and becomes false only when advance() reports the last chunk; a reader ended
        // by null leaves it true.
        bool lastAdvance = true;
    };
    // The reader's loop on its own thread.
    static std::future<void> readAll(GuiCaptureStream* stream, Read* out) {
        // The async policy forces a thread of its own; a deferred task would never run while
        // frames() polls. The future's destructor waits for the task, so the stream and the record
        // must outlive the future.
        return std::async(std::launch::async, [stream, out] {
            for (;;) {
                std::size_t length = 0;
                const std::uint8_t* chunk = stream->nextChunk(&length);
                if (!chunk) return;
                // The bytes are copied before advance() gives the chunk back to the stream.
                out->bytes.insert(out->bytes.end(), chunk, chunk + length);
                out->lengths.push_back(length);
                if (!stream->advance()) {
                    out->lastAdvance = false;
                    return;
                }
            }
        });
    }

    R::RendererResources* resources = nullptr;
    // Destroyed one by one in TearDown, so a test must not destroy a texture it has listed.
    std::vector<RI::Texture*> textures;
};

TEST_F(GuiCaptureStreamTest, TheChunksReassembleThePictureWhateverItsSizeAndPitch) {
    // The chunk count is width * height * 4 divided by 51200, rounded up. For 1000 x 100 that is
    // 400000 bytes: seven full chunks make 358400 and the eighth holds the remaining 41600.
    const struct {
        std::uint32_t width, height, padding;
        std::uint32_t chunks;
        std::size_t last;
    } cases[] = {
        {1280, 720, 0, 72, 51200},  // an exact multiple: the 72nd chunk is full
        {640, 360, 0, 18, 51200},   // a smaller window: no read past its rows
        {1000, 100, 64, 8, 400000 - 7 * 51200},
        {100, 50, 16, 1, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Set before the textures are made, so that their rows can be longer than width * 4. The
        // padding must not appear in the stream, whose total size is still that of the packed
        // picture.
        probe::setPitchPadding(c.padding);
        const std::vector<std::uint8_t> picture = makeSnapshot(c.width, c.height);
        GuiCaptureStream* stream = GuiCaptureStream::fromSnapshot();
        ASSERT_NE(stream, nullptr);
        // The first stream holds the only place for snapshot streams, so a second request gets
        // null until the first is deleted.
        EXPECT_EQ(GuiCaptureStream::fromSnapshot(), nullptr) << "one of each kind";
        EXPECT_EQ(stream->totalSize(), picture.size());
        EXPECT_EQ(stream->chunkCount(), c.chunks);
        Read read;
        std::future<void> done = readAll(stream, &read);
        frames(done, std::chrono::seconds(20));
        ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        ASSERT_EQ(read.lengths.size(), c.chunks);
        // Written as i + 1 < size so that an empty list does not wrap around; the last chunk is
        // checked on its own below.
        for (std::size_t i = 0; i + 1 < read.lengths.size(); ++i) EXPECT_EQ(read.lengths[i], GuiCaptureStream::kChunkSize);
        EXPECT_EQ(read.lengths.back(), c.last);
        EXPECT_FALSE(read.lastAdvance);
        // Comparing the joined bytes catches both a padding byte left in and a row read at the
        // wrong pitch, as either would shift what follows.
        EXPECT_TRUE(read.bytes == picture);
        // Deleting the stream frees its place, which the next case needs for its own
        // fromSnapshot().
        delete stream;
        EXPECT_EQ(GuiCaptureStream::snapshotStream(), nullptr);
        probe::setPitchPadding(0);
    }
}

TEST_F(GuiCaptureStreamTest, AStalledReaderKeepsTheProducerTwoChunksAheadAndAStopWakesItWithNull) {
    // This picture has 18 chunks, so production stops below because of the reader and not because
    // the picture has ended.
    makeSnapshot(640, 360);
    GuiCaptureStream* stream = GuiCaptureStream::fromSnapshot();
    ASSERT_NE(stream, nullptr);
    // A chunk is published one frame after it is produced; then the next may be produced.
    GuiCaptureStream::produceAll();
    EXPECT_EQ(stream->produced(), 1u);
    GuiCaptureStream::produceAll();
    EXPECT_EQ(stream->produced(), 1u) << "the last chunk is not published yet";
    // The first pass publishes chunk 1 and produces chunk 2, the second publishes chunk 2. The
    // other eight change nothing, because two published chunks are still unread.
    for (int frame = 0; frame < 10; ++frame) {
        GuiCaptureStream::publishAll(0);
        GuiCaptureStream::produceAll();
    }
    EXPECT_EQ(stream->produced(), 2u);
    EXPECT_EQ(stream->published(), 2u);
    std::size_t length = 0;
    // Chunk 1 is already published, so this call on the test's own thread returns without waiting.
    ASSERT_NE(stream->nextChunk(&length), nullptr);
    EXPECT_TRUE(stream->advance());
    // Giving back one chunk makes room for exactly one more.
    GuiCaptureStream::produceAll();
    EXPECT_EQ(stream->produced(), 3u);

    // A reader waiting for a chunk that is not published is woken by the stop, with null.
    ASSERT_NE(stream->nextChunk(&length), nullptr);
    EXPECT_TRUE(stream->advance());
    std::future<const std::uint8_t*> waiting =
        std::async(std::launch::async, [stream] { std::size_t n = 0; return stream->nextChunk(&n); });
    // Only this thread could publish or stop, so a timeout here shows that the reader really is
    // waiting.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    // The reader must have left nextChunk() before the stream is deleted, which is why the test
    // waits for the future first.
    stream->stop();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), nullptr);
    // Chunk 3 is still unpublished, yet a stopped stream refuses to publish it.
    EXPECT_FALSE(stream->publish());
    delete stream;
}

TEST_F(GuiCaptureStreamTest, NothingIsProducedUntilTheSnapshotIsReadyWithNoRequestPending) {
    makeSnapshot(100, 50);
    GuiCaptureStream* stream = GuiCaptureStream::fromSnapshot();
    ASSERT_NE(stream, nullptr);
    GuiSnapManager::getInstance()->requestSnap(7, 0, 0, -1);  // a new capture is on its way
    GuiCaptureStream::produceAll();
    EXPECT_EQ(stream->produced(), 0u);
    // The request for 7 is given two updates before production is expected to go on.
    GuiSnapManager::getInstance()->update();
    GuiSnapManager::getInstance()->update();
    GuiCaptureStream::produceAll();
    EXPECT_EQ(stream->produced(), 1u);
    delete stream;
}

TEST_F(GuiCaptureStreamTest, TheShutdownFlagsStopEveryStream) {
    makeSnapshot(100, 50);
    RI::Texture* picture = RI::CreateTexture2D(16, 8, 1, 0, 4);
    ASSERT_NE(picture, nullptr);
    textures.push_back(picture);
    // The two kinds have separate places, so a snapshot stream and a texture stream can exist
    // together.
    GuiCaptureStream* snapshot = GuiCaptureStream::fromSnapshot();
    GuiCaptureStream* texture = GuiCaptureStream::fromTexture(picture);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(GuiCaptureStream::fromTexture(picture), nullptr) << "one of each kind";
    for (std::uint32_t flag : {0x800u, 0x400u}) {
        SCOPED_TRACE(flag);
        GuiCaptureStream::produceAll();
        // With a shutdown flag the chunk just produced is not published: the streams are stopped
        // instead and the published count stays 0.
        GuiCaptureStream::publishAll(flag);
        // nextChunk() is called on the test's own thread, so a stream that still waited would hang
        // the test here.
        for (GuiCaptureStream* stream : {snapshot, texture}) {
            std::size_t length = 1;
            EXPECT_EQ(stream->nextChunk(&length), nullptr);  // no wait: stopped
            EXPECT_EQ(stream->published(), 0u);
        }
    }
    delete snapshot;
    delete texture;
    EXPECT_EQ(GuiCaptureStream::textureStream(), nullptr);
}

TEST_F(GuiCaptureStreamTest, ATextureStreamDrawsItsTextureOnceAndPutsTheDeviceBack) {
    makeSnapshot(64, 32);  // the streams wait for a ready snapshot
    constexpr std::uint32_t kWidth = 32, kHeight = 16;
    RI::Texture* picture = RI::CreateTexture2D(kWidth, kHeight, 1, 0, 4);
    ASSERT_NE(picture, nullptr);
    textures.push_back(picture);
    const std::vector<std::uint8_t> bytes = pattern(kWidth, kHeight);
    plat::gpu::Surface* level = picture->texture->GetSurfaceLevel(0);  // one more reference
    ASSERT_NE(level, nullptr);
    // The result is kept and checked after the Release, so a failed load does not return early
    // with the extra reference held.
    const plat::gpu::Result loaded =
        plat::gpu::loadSurfaceFromMemory(level, bytes.data(), plat::gpu::Format::A8R8G8B8, kWidth * 4, kWidth, kHeight);
    level->Release();
    ASSERT_EQ(loaded, plat::gpu::Result::Ok);
    // The screen and the stage 0 texture are the device state the stream must put back after its
    // own draw.
    RI::Texture* screen = RI::CreateTexture2D(64, 32, 1, RI::kUsageRenderTarget, 4);
    RI::Texture* stage0 = RI::CreateTexture2D(4, 4, 1, 0, 4);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(stage0, nullptr);
    textures.push_back(screen);
    textures.push_back(stage0);
    GuiCaptureStream* stream = GuiCaptureStream::fromTexture(picture);
    ASSERT_NE(stream, nullptr);
    // 32 x 16 pixels make 2048 bytes, well within one chunk.
    EXPECT_EQ(stream->chunkCount(), 1u);

    // The stream is run in the middle of an open scene with a known target, no depth target and a
    // known texture.
    RI::SetColorTarget(0, screen->levelSurface);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    RI::renderSetTexture(0, stage0);
    // Cleared after the setup calls, so that the journal holds only what the stream does to the
    // device.
    probe::clearJournal();
    GuiCaptureStream::produceAll();
    GuiCaptureStream::publishAll(0);
    GuiCaptureStream::produceAll();  // the image is whole: nothing more is drawn
    GuiCaptureStream::publishAll(0);
    const std::vector<probe::Entry> journal = probe::journal();
    EXPECT_TRUE(RI::InScene());
    EXPECT_EQ(RI::GetColorTarget(0), screen->levelSurface);
    EXPECT_EQ(RI::GetDepthTarget(), nullptr);
    RI::EndScene();
    std::size_t draws = 0;
    const void* drawnInto = nullptr;
    const void* target = nullptr;
    // Replays the journal to know which target was bound at the draw; after the loop, target holds
    // the last one bound.
    for (const auto& e : journal) {
        if (e.op == probe::Op::SetRenderTarget && e.index == 0) target = e.object;
        if (e.op == probe::Op::DrawUser) ++draws, drawnInto = target;
    }
    EXPECT_EQ(draws, 1u);
    EXPECT_NE(drawnInto, screen->levelSurface->surface);
    EXPECT_EQ(target, screen->levelSurface->surface) << "the frame's target is back";
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), stage0->texture) << "stage 0 is back";

    std::size_t length = 0;
    const std::uint8_t* chunk = stream->nextChunk(&length);
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(length, bytes.size());
    EXPECT_TRUE(std::vector<std::uint8_t>(chunk, chunk + length) == bytes);
    EXPECT_FALSE(stream->advance());
    delete stream;
}

// The snapshot manager's screen over the GUI layers.
TEST_F(GuiCaptureStreamTest, TheSnapshotScreenTurnsStencilOffOnLayersThreeToTwelve) {
    GuiManager manager;
    setGuiManager(&manager);
    ASSERT_TRUE(createProductIds());
    // Undone by a destructor because an ASSERT returns from the middle of the test. Being declared
    // after the manager, it runs while the manager still exists.
    struct Undo {
        ~Undo() {
            destroyProductIds();
            setGuiManager(nullptr);
            DebugOptionFlags[kDebugGuiKeepStencilWord] &= ~kDebugGuiKeepStencilSwitch;
        }
    } undo;
    filter::GuiSnapManagerProduct screen;
    EXPECT_EQ(screen.getName(), FixedName::fromText("#GuiSnapManager"));
    EXPECT_TRUE(screen.flags() & GuiProduct::kFlagKeepsRunning);
    EXPECT_EQ(screen.getDrawLayer(), 12u);
    EXPECT_EQ(screen.holderCount(), 10u);  // its own item and one for each of layers 3 to 11

    // True only when one draw of the item writes 0 to both states, 52 and 185.
    auto stencilStatesOff = [&](std::int32_t item) {
        probe::clearJournal();
        screen.draw(item);
        bool stencil = false, twoSided = false;
        for (const auto& e : probe::journal()) {
            if (e.op == probe::Op::SetRenderState && e.index == 52 && e.value == 0) stencil = true;
            if (e.op == probe::Op::SetRenderState && e.index == 185 && e.value == 0) twoSided = true;
        }
        return stencil && twoSided;
    };
    for (std::int32_t item : {0, 4, 8, 12}) EXPECT_TRUE(stencilStatesOff(item)) << item;
    DebugOptionFlags[kDebugGuiKeepStencilWord] |= kDebugGuiKeepStencilSwitch;
    // With the debug switch on, the same item no longer clears both states.
    EXPECT_FALSE(stencilStatesOff(4));
    DebugOptionFlags[kDebugGuiKeepStencilWord] &= ~kDebugGuiKeepStencilSwitch;

    // The second stencil word is cleared only after a reset that found a render target.
    GuiRenderContext& context = manager.getRenderContext();
    RI::Texture* target = RI::CreateTexture2D(8, 8, 1, RI::kUsageRenderTarget, 4);
    ASSERT_NE(target, nullptr);
    textures.push_back(target);
    // A value other than 0, so that the clearing can be seen.
    context.setSecondStencilMode(5);
    RI::SetColorTarget(0, target->levelSurface);
    RI::BeginScene();
    // The order matters: the target is bound and the scene open before the reset, and only then
    // does the draw clear the word.
    ASSERT_TRUE(context.resetState());
    screen.draw(0);
    RI::EndScene();
    EXPECT_EQ(context.getSecondStencilMode(), 0);
}

}  // namespace
}  // namespace vireo::gui::test
