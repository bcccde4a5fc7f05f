/*
 * Implements both writers over two shared templates, so the vertex and index versions differ in
 * the renderer interface they pass and the message for a null buffer. Setup has to come before
 * Begin, which treats a null buffer as fatal, and a conversion function must be set before
 * elements are stored. A null locked address is the common sign that nothing may be written.
 */
#include "BufferWriter.h"

#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::effect::KaxControl::Controls {

namespace VRI = Varn::Kiva::Engine::Vfx::RenderInterface;

namespace {
// A null buffer is a caller's error and fatal, while a missing interface or failed lock is
// reported and returned. The address is nulled before either can fail, so one from an earlier
// frame cannot survive.
template <class Interface>
bool lockWhole(Interface* buffers, VRI::EngineObject buffer, void** locked, const char* missing) {
    if (!buffer) plat::os::fatal("%s", missing);
    *locked = nullptr;
    if (!buffers) {
        debugPrintf("buffer writer: no renderer buffer interface\n");
        return false;
    }
    *locked = buffers->Lock(buffer, 0, 0);
    if (!*locked) {
        // Writing through a failed lock would store at null plus an offset.
        debugPrintf("buffer writer: the buffer could not be locked\n");
        return false;
    }
    return true;
}

template <class Interface>
void unlock(Interface* buffers, VRI::EngineObject buffer, void** locked, const char* missing) {
    if (!buffer) plat::os::fatal("%s", missing);
    // After a failed Begin there is no lock to give back, so End skips the renderer call.
    if (*locked && buffers) buffers->Unlock(buffer);
    *locked = nullptr;
}

constexpr const char* kNoVertexBuffer = "頂点バッファのポインタがnullです(ppu)";
constexpr const char* kNoIndexBuffer = "インデックスバッファのポインタがnullです(ppu)";
}  // namespace

std::uint32_t VertexBufferWriter::Setup(EngineObject buffer, std::uint16_t stride, std::uint32_t size) {
    if (!buffer) plat::os::fatal("バッファのポインタがNULLです");
    if (stride == 0) plat::os::fatal("ストライドの値が不正です");
    if (size == 0) plat::os::fatal("ワークサイズが不正です");
    buffer_ = buffer;
    stride_ = stride;
    size_ = size;
    // Rounds down: 100 bytes at stride 12 hold 8 elements and leave 4 bytes unused. The stride
    // check above keeps this from dividing by zero.
    capacity_ = size / stride;
    return capacity_;
}

std::uint32_t VertexBufferWriter::SetupVertex(EngineObject buffer, std::uint16_t stride) {
    if (!buffer) plat::os::fatal("バッファのポインタがNULLです");
    VRI::IVertexBuffer* buffers = VRI::GetInterfaces().vertexBuffer;
    if (!buffers) {
        debugPrintf("buffer writer: no renderer buffer interface\n");
        return 0;
    }
    // A reported size of 0 ends in Setup's fatal check, unlike the missing interface, which
    // returns 0.
    return Setup(buffer, stride, buffers->GetSize(buffer));
}

std::uint32_t IndexBufferWriter::SetupIndex(EngineObject buffer) {
    if (!buffer) plat::os::fatal("バッファのポインタがNULLです");
    VRI::IIndexBuffer* buffers = VRI::GetInterfaces().indexBuffer;
    if (!buffers) {
        debugPrintf("buffer writer: no renderer buffer interface\n");
        return 0;
    }
    return Setup(buffer, 2, buffers->GetSize(buffer));
}

bool VertexBufferWriter::Begin() {
    bytesWritten_ = 0;
    elementsWritten_ = 0;
    return lockWhole(VRI::GetInterfaces().vertexBuffer, buffer_, &locked_, kNoVertexBuffer);
}

void VertexBufferWriter::End() { unlock(VRI::GetInterfaces().vertexBuffer, buffer_, &locked_, kNoVertexBuffer); }

bool IndexBufferWriter::Begin() {
    bytesWritten_ = 0;
    elementsWritten_ = 0;
    return lockWhole(VRI::GetInterfaces().indexBuffer, buffer_, &locked_, kNoIndexBuffer);
}

void IndexBufferWriter::End() { unlock(VRI::GetInterfaces().indexBuffer, buffer_, &locked_, kNoIndexBuffer); }

// Checks no bounds; Write and WriteAt do that first. The counts move only when an element was
// really stored.
void VertexBufferWriter::store(const void* element, std::uint32_t offset) {
    if (!locked_ || !write_) return;
    write_(static_cast<std::uint8_t*>(locked_) + offset, element);
    bytesWritten_ += stride_;
    ++elementsWritten_;
}

void VertexBufferWriter::Write(const void* element) {
    // Summed in 64 bits so that the test cannot wrap. With size 100 and stride 12, the ninth
    // element would need 96 + 12 = 108 bytes and is refused.
    if (static_cast<std::uint64_t>(bytesWritten_) + stride_ > size_) return;
    store(element, bytesWritten_);
}

void VertexBufferWriter::WriteAt(const void* element, std::uint32_t index) {
    if (stride_ == 0) plat::os::fatal("stride is zero!");
    // The drawing controls derive the index from counts in effect data.
    if (index >= capacity_) return;
    // An index below the capacity keeps the product within size_. The store also advances
    // bytesWritten_, where Write appends, so after WriteAt at index 5 in a fresh frame a following
    // Write lands at element 1.
    store(element, index * stride_);
}

}  // namespace vireo::effect::KaxControl::Controls
