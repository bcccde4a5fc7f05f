// A captured image read back to main memory in chunks of 51,200 bytes for a reader on another
// thread (the photo posting), two chunks at a time: the GUI's draw task produces a chunk into
// a slot, the GUI's frame task publishes it a frame later, the reader takes it (nextChunk) and
// lets it go (advance). The producer never gets more than two chunks ahead, so it never writes
// the slot the reader holds.
//
// The image's width, height and row pitch come from its source surface (the window menu
// offers other sizes than 1280 x 720): total = width x height x 4 bytes, chunks = total /
// 51,200 rounded up, the last one shorter; rows are read tightly packed (width x 4 bytes).
//
// At most one stream of each kind exists; the reader thread destroys its stream when done.
// Each stream has its own lock and condition; the list of streams has a lock of its own that
// the draw and frame tasks hold while they walk it.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace plat::gpu {
class Surface;
}
namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
class Surface;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace vireo::gui::filter {

class GuiCaptureStream {
public:
    using Texture = ::Varn::Kiva::Engine::Dw::RenderInterface::Texture;
    static constexpr std::size_t kChunkSize = 51200;
    // The application's option bits that say it is shutting down.
    static constexpr std::uint32_t kShutdownFlags = 0x800 | 0x400;

    // A stream over the snapshot texture's surface, read through a main-memory copy of it;
    // null (one line) while one exists or without a snapshot surface.
    static GuiCaptureStream* fromSnapshot();
    // A stream over a texture, drawn once into a render target of its size and format and
    // read through a main-memory copy; null (one line) while one exists or without a texture.
    static GuiCaptureStream* fromTexture(Texture* texture);
    // The existing streams of each kind (null when none); for tests and tools.
    static GuiCaptureStream* snapshotStream();
    static GuiCaptureStream* textureStream();

    ~GuiCaptureStream();
    GuiCaptureStream(const GuiCaptureStream&) = delete;
    GuiCaptureStream& operator=(const GuiCaptureStream&) = delete;

    // Main thread, draw task: one chunk into the free slot when the snapshot is ready with no
    // request pending, the reader is less than two chunks behind and the last chunk was
    // published. True when a chunk was produced.
    bool produce();
    // Main thread, frame task: hands the produced chunk to the reader. True when it did.
    bool publish();
    void stop();
    // Reader: waits for the next published chunk; null once stopped. *length its bytes.
    const std::uint8_t* nextChunk(std::size_t* length);
    // Reader: lets the chunk go; false after the last one.
    bool advance();

    // Draw task: produce for every stream.
    static void produceAll();
    // Frame task: every stream is stopped while optionFlags holds a shutdown bit, else
    // published.
    static void publishAll(std::uint32_t optionFlags);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t totalSize() const { return total_; }
    std::uint32_t chunkCount() const { return chunkCount_; }
    std::uint32_t produced() const;
    std::uint32_t published() const;
    std::uint32_t consumed() const;

private:
    enum class Kind { kSnapshot, kTexture };
    GuiCaptureStream(Kind kind, Texture* texture, std::uint32_t width, std::uint32_t height);
    // The main-memory copy, made (and filled) at the first produce; false without one.
    bool makeCopy();
    bool drawTextureIntoTarget();
    void signalLocked();
    void copyChunk(std::uint8_t* out, std::size_t offset, std::size_t length);

    Kind kind_;
    Texture* texture_ = nullptr;  // the texture of a texture stream
    std::uint8_t* slots_[2] = {};
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::uint32_t produced_ = 0, published_ = 0, consumed_ = 0;
    bool stopped_ = false;
    bool copyTried_ = false;
    Texture* target_ = nullptr;               // a texture stream's render target
    ::plat::gpu::Surface* copy_ = nullptr;    // system memory, lockable
    std::uint32_t width_ = 0, height_ = 0;
    std::size_t total_ = 0;
    std::uint32_t chunkCount_ = 0;
};

}  // namespace vireo::gui::filter
