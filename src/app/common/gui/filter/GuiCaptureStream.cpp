/*
 * Cuts one captured image into chunks and passes them from the main thread to a reader thread
 * through two slots that are reused in turn. Three counters carry the hand-over: a chunk is
 * filled, then published, then consumed, so consumed_ <= published_ <= produced_ holds throughout.
 * The first production reads the picture back into main memory, and every later chunk is cut from
 * that same copy. Two locks are used: gStreams guards which streams exist, and each stream's lock_
 * guards its counters and stop flag. Where both are held, gStreams is taken first.
 */
#include <app/common/gui/filter/GuiCaptureStream.h>

#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <plat/gpu/Gpu.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo::gui::filter {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace gpu = ::plat::gpu;

// The slots must be freed with this same alignment, as the destructor does, because aligned and
// plain operator new and delete do not mix.
constexpr std::align_val_t kSlotAlignment{128};
constexpr std::uint32_t kEngineFormatArgb = 4;  // A8R8G8B8, as CreateTexture2D names it

// The list of streams; the draw and frame tasks walk it under this lock while a reader
// thread may destroy its stream.
std::mutex gStreams;
GuiCaptureStream* gSnapshot = nullptr;
GuiCaptureStream* gTexture = nullptr;

// Sizes and offsets here are computed as width x 4 bytes per row, so block-compressed formats and
// other pixel sizes are turned away before they reach that arithmetic.
bool fourBytesPerPixel(gpu::Format format) {
    return !gpu::formatInfo(format).compressed && gpu::formatInfo(format).bitsPerPixel == 32;
}

gpu::Surface* snapshotSurface() {
    GuiSnapManager* snaps = GuiSnapManager::getInstance();
    RI::Surface* surface = snaps ? snaps->getSnapSurface() : nullptr;
    return surface ? surface->surface : nullptr;
}

bool snapshotReadyIdle() {
    GuiSnapManager* snaps = GuiSnapManager::getInstance();
    return snaps && snaps->isReadyIdle();
}

}  // namespace

GuiCaptureStream* GuiCaptureStream::fromSnapshot() {
    std::lock_guard<std::mutex> hold(gStreams);
    if (gSnapshot) {
        debugPrintf("[guifilter]a snapshot capture stream exists already\n");
        return nullptr;
    }
    gpu::Surface* surface = snapshotSurface();
    if (!surface || !fourBytesPerPixel(surface->GetDesc().format)) {
        debugPrintf("[guifilter]no snapshot surface of 4-byte pixels to capture\n");
        return nullptr;
    }
    auto* stream = new (std::nothrow)
        GuiCaptureStream(Kind::kSnapshot, nullptr, surface->GetDesc().width, surface->GetDesc().height);
    if (!stream || !stream->slots_[0] || !stream->slots_[1] || !stream->chunkCount_) {
        delete stream;
        return nullptr;
    }
    gSnapshot = stream;
    return stream;
}

GuiCaptureStream* GuiCaptureStream::fromTexture(Texture* texture) {
    std::lock_guard<std::mutex> hold(gStreams);
    if (gTexture) {
        debugPrintf("[guifilter]a texture capture stream exists already\n");
        return nullptr;
    }
    if (!texture || !texture->texture || !texture->width || !texture->height) {
        debugPrintf("[guifilter]no texture to capture\n");
        return nullptr;
    }
    auto* stream = new (std::nothrow) GuiCaptureStream(Kind::kTexture, texture, texture->width, texture->height);
    if (!stream || !stream->slots_[0] || !stream->slots_[1]) {
        delete stream;
        return nullptr;
    }
    gTexture = stream;
    return stream;
}

// The lock covers only the reading of the pointer. The stream itself lives until its reader
// deletes it, so the result is not kept alive for the caller.
GuiCaptureStream* GuiCaptureStream::snapshotStream() {
    std::lock_guard<std::mutex> hold(gStreams);
    return gSnapshot;
}

GuiCaptureStream* GuiCaptureStream::textureStream() {
    std::lock_guard<std::mutex> hold(gStreams);
    return gTexture;
}

GuiCaptureStream::GuiCaptureStream(Kind kind, Texture* texture, std::uint32_t width, std::uint32_t height)
    : kind_(kind), texture_(texture), width_(width), height_(height) {
    // An allocation that fails leaves a null slot instead of throwing; the factories look at both
    // slots before they register the stream.
    for (auto& slot : slots_) slot = static_cast<std::uint8_t*>(::operator new(kChunkSize, kSlotAlignment, std::nothrow));
    total_ = std::size_t(width_) * height_ * 4;
    // Rounds up. At 1280 x 720 the total is 3,686,400 bytes, exactly 72 chunks; at 1366 x 768 it
    // is 4,196,352 bytes, so 82 chunks with 49,152 bytes in the last.
    chunkCount_ = std::uint32_t((total_ + kChunkSize - 1) / kChunkSize);
}

// Taking the stream off the list comes first and under gStreams. A draw or frame task in the
// middle of its walk holds that lock, so destruction waits for it to finish, and later walks no
// longer find the stream.
GuiCaptureStream::~GuiCaptureStream() {
    {
        std::lock_guard<std::mutex> hold(gStreams);
        if (gSnapshot == this) gSnapshot = nullptr;
        if (gTexture == this) gTexture = nullptr;
    }
    // Nothing walks this stream any more: its surfaces and slots can go.
    if (copy_) copy_->Release();
    if (target_) RI::DestroyTexture(target_);
    for (auto& slot : slots_) ::operator delete(slot, kSlotAlignment, std::nothrow);
}

std::uint32_t GuiCaptureStream::produced() const {
    std::lock_guard<std::mutex> hold(lock_);
    return produced_;
}

std::uint32_t GuiCaptureStream::published() const {
    std::lock_guard<std::mutex> hold(lock_);
    return published_;
}

std::uint32_t GuiCaptureStream::consumed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return consumed_;
}

// Call with lock_ held. Waking the reader without new data does no harm, since its wait checks the
// condition again.
void GuiCaptureStream::signalLocked() { changed_.notify_all(); }

// Gives a texture a surface that can be read back, by drawing it over a render target of equal
// size. A target created before a later step fails stays in target_ and is freed by the
// destructor.
bool GuiCaptureStream::drawTextureIntoTarget() {
    target_ = RI::CreateTexture2D(width_, height_, 1, RI::kUsageRenderTarget, kEngineFormatArgb);
    if (!target_ || !target_->levelSurface) return false;
    util::ScreenQuad quad;
    if (!GuiSnapManager::screenPrograms(&quad.vertexShader, &quad.pixelShader)) return false;
    quad.texture = texture_;
    // With blending off the quad's pixels replace the target's content, so nothing undefined in
    // the new target mixes into the capture.
    quad.alphaBlend = 0;
    quad.sourceBlend = 1;
    quad.destinationBlend = 0;
    if (GuiManager* manager = getGuiManager()) manager->getRenderContext().flush();
    // Everything the draw changes is put back as it was.
    RI::Surface* colour = RI::GetColorTarget(0);
    RI::Surface* depth = RI::GetDepthTarget();
    RI::VertexShader* vertex = RI::GetCurrentVertexShader();
    RI::PixelShader* pixel = RI::GetCurrentPixelShader();
    gpu::Device* device = RI::GetDevice();
    gpu::Texture* stage0 = device ? device->GetTexture(0) : nullptr;
    // The extra reference keeps the bound texture alive while the quad's draw takes over stage 0;
    // it is dropped once the texture is bound again.
    if (stage0) stage0->AddRef();
    const bool inScene = RI::InScene();
    // The targets are switched outside any scene, and a scene the caller had open is reopened
    // after its own targets are back.
    if (inScene) RI::EndScene();
    RI::SetColorTarget(0, target_->levelSurface);
    RI::SetDepthTarget(nullptr);
    RI::BeginScene();
    util::drawScreenQuad(quad);
    RI::EndScene();
    RI::SetColorTarget(0, colour);
    RI::SetDepthTarget(depth);
    if (inScene) RI::BeginScene();
    RI::renderSetVertexShader(vertex);
    RI::renderSetPixelShader(pixel);
    if (device) device->SetTexture(0, stage0);
    if (stage0) stage0->Release();
    // The draw and the restoring calls went past the GUI's render context, so whatever draw states
    // it remembers may no longer match the device.
    if (GuiManager* manager = getGuiManager()) manager->getRenderContext().forgetDrawStates();
    return true;
}

// Tried once per stream: after a failure copyTried_ makes later calls return false at once,
// without drawing or allocating again each frame. After a success the copy is reused, so all
// chunks show the same picture even if the snapshot is taken anew.
bool GuiCaptureStream::makeCopy() {
    if (copy_) return true;
    if (copyTried_) return false;
    copyTried_ = true;
    gpu::Device* device = RI::GetDevice();
    if (!device || !chunkCount_) return false;
    if (kind_ == Kind::kTexture && !drawTextureIntoTarget()) {
        debugPrintf("[guifilter]the texture could not be drawn for its capture: no chunk is produced\n");
        return false;
    }
    gpu::Surface* source = kind_ == Kind::kTexture ? target_->levelSurface->surface : snapshotSurface();
    // total_ and chunkCount_ were fixed in the constructor, while the snapshot surface is looked
    // up again here. A surface that changed size since then would make the chunk offsets wrong, so
    // it is refused.
    const bool fits = source && source->GetDesc().width == width_ && source->GetDesc().height == height_ &&
                      fourBytesPerPixel(source->GetDesc().format);
    if (!fits || device->CreateOffscreenPlainSurface(width_, height_, source->GetDesc().format, gpu::Pool::SystemMem,
                                                     &copy_) != gpu::Result::Ok ||
        !copy_) {
        debugPrintf("[guifilter]no main-memory copy of the capture: no chunk is produced\n");
        copy_ = nullptr;
        return false;
    }
    if (device->GetRenderTargetData(source, copy_) != gpu::Result::Ok) {
        debugPrintf("[guifilter]the capture could not be read back: no chunk is produced\n");
        copy_->Release();
        copy_ = nullptr;
        return false;
    }
    return true;
}

// Bytes [offset, offset + length) of the tightly packed image, row by row through the copy's
// pitch.
void GuiCaptureStream::copyChunk(std::uint8_t* out, std::size_t offset, std::size_t length) {
    gpu::LockedRect locked{};
    // A failed lock yields a chunk of zeros, which still counts as produced, so the sequence and
    // the image's total length stay intact.
    if (copy_->LockRect(&locked, nullptr, gpu::kLockReadOnly) != gpu::Result::Ok || !locked.bits) {
        std::memset(out, 0, length);
        return;
    }
    const std::size_t rowBytes = std::size_t(width_) * 4;
    const auto* bits = static_cast<const std::uint8_t*>(locked.bits);
    while (length > 0) {
        // A chunk may begin and end inside a row. With width 1366 a row is 5,464 bytes, so chunk 1
        // at offset 51,200 starts in row 9 at column 2,024 and first copies the 3,440 bytes left
        // there. The pitch is used only to find a row, so padding never enters the output.
        const std::size_t row = offset / rowBytes, column = offset % rowBytes;
        const std::size_t n = std::min(length, rowBytes - column);
        std::memcpy(out, bits + row * std::size_t(locked.pitch) + column, n);
        out += n;
        offset += n;
        length -= n;
    }
    copy_->UnlockRect();
}

// Fills a slot without holding lock_, so the reader is not blocked during the read-back and copy.
// That works because produced_ rises only afterwards: until then publish() cannot offer the slot.
bool GuiCaptureStream::produce() {
    if (!snapshotReadyIdle()) return false;
    std::uint32_t chunk = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopped_) {
            signalLocked();
            return false;
        }
        // Three reasons to wait: both slots are still in use, the last chunk is not yet published,
        // or the image is complete. With two chunks published and none consumed, chunk 2 must
        // wait; after one advance() the reader is on chunk 1 in slot 1, and chunk 2 may overwrite
        // slot 0.
        if (produced_ >= consumed_ + 2 || produced_ != published_ || produced_ >= chunkCount_) return false;
        chunk = produced_;
    }
    if (!makeCopy()) return false;
    // The reader holds at most the other slot (it is at most one chunk behind this one).
    const std::size_t offset = std::size_t(chunk) * kChunkSize;
    copyChunk(slots_[chunk & 1], offset, std::min(kChunkSize, total_ - offset));
    std::lock_guard<std::mutex> hold(lock_);
    ++produced_;
    signalLocked();
    return true;
}

bool GuiCaptureStream::publish() {
    std::lock_guard<std::mutex> hold(lock_);
    if (published_ >= produced_) return false;
    if (stopped_) {
        signalLocked();
        return false;
    }
    ++published_;
    signalLocked();
    return true;
}

// Final for the stream, as nothing clears stopped_. The signal releases a reader that is blocked
// in nextChunk().
void GuiCaptureStream::stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    signalLocked();
}

// The returned slot belongs to the reader until advance(); calling again before that gives the
// same chunk. The pointer is used after lock_ is released, which the limit in produce() allows.
const std::uint8_t* GuiCaptureStream::nextChunk(std::size_t* length) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return stopped_ || consumed_ < published_; });
    if (stopped_ || consumed_ >= chunkCount_) {
        if (length) *length = 0;
        return nullptr;
    }
    if (length) *length = std::min(total_ - std::size_t(consumed_) * kChunkSize, kChunkSize);
    return slots_[consumed_ & 1];
}

// The slot may be refilled from here on, so the reader must be done with its bytes. It should
// leave its loop on false: no further chunk will be published, and another nextChunk() would wait
// until stop().
bool GuiCaptureStream::advance() {
    std::lock_guard<std::mutex> hold(lock_);
    if (consumed_ < chunkCount_) ++consumed_;
    signalLocked();
    return consumed_ < chunkCount_;
}

// gStreams stays held through the copying, which keeps a reader from destroying a stream while its
// slot is being written.
void GuiCaptureStream::produceAll() {
    std::lock_guard<std::mutex> hold(gStreams);
    for (GuiCaptureStream* stream : {gSnapshot, gTexture})
        if (stream) stream->produce();
}

void GuiCaptureStream::publishAll(std::uint32_t optionFlags) {
    std::lock_guard<std::mutex> hold(gStreams);
    for (GuiCaptureStream* stream : {gSnapshot, gTexture}) {
        if (!stream) continue;
        if (optionFlags & kShutdownFlags)
            stream->stop();
        else
            stream->publish();
    }
}

}  // namespace vireo::gui::filter
