/*
 * Receives a picture of known size in pieces and keeps it in one movable block. begin has to
 * succeed before write can place anything, and the block ends either with a new owner through
 * detach or freed by the destructor.
 */
#include <app/common/loader/MemoryPackage.h>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>
#include <new>

namespace vireo::loader {

namespace {
constexpr const char* kPictureLabel = "Vireo.Resource.Effect";
}

PictureStream::PictureStream() : TextureStreamReadListener(kPictureCategory, kNoneFileId, nullptr) {
    setLabel(kPictureLabel);
}

PictureStream::~PictureStream() { releaseHandle(); }

std::int32_t PictureStream::begin(std::int32_t totalSize) {
    if (totalSize <= 0 || totalSize > kPictureMaxBytes) return -1;
    // Rounds up to the alignment, which the mask requires to be a power of two. total_ keeps the
    // unrounded size, so writes cannot reach the padding.
    const std::int32_t rounded = std::int32_t((std::uint32_t(totalSize) + kStreamAlignment - 1) & ~(kStreamAlignment - 1));
    const std::int32_t answer = allocateHandle(rounded);
    if (answer > 0) {
        total_ = totalSize;
        // A picture the service ends early shows black where it sent nothing, never what the
        // block held before.
        std::memset(handle_->GetAddress(), 0, std::size_t(rounded));
    }
    return answer;
}

std::uint8_t* PictureStream::takeBuffer(std::int32_t size) {
    if (size <= 0 || size > kMaxBuffer) return nullptr;
    return new (std::nothrow) std::uint8_t[std::size_t(size)];
}

void PictureStream::returnBuffer(std::uint8_t* buffer) { delete[] buffer; }

void PictureStream::write(std::uint8_t* buffer, std::int32_t offset, std::int32_t length) {
    // Subtracting avoids the overflow that offset + length could have. With 100 bytes in total,
    // offset 90 takes at most 10; an offset past the end leaves a negative rest and is refused.
    if (buffer && offset >= 0 && length > 0 && length <= total_ - offset) {
        copyChunk(buffer, offset, length);
    } else if (length > 0) {
        debugPrintf("[Loader] picture chunk at %d (%d bytes) outside its %d bytes\n", offset, length, total_);
    }
    // Runs for refused pieces too, so the caller must not use the buffer again.
    returnBuffer(buffer);
}

StreamHandle* PictureStream::detach() {
    StreamHandle* handle = handle_;
    handle_ = nullptr;
    handleSize_ = 0;
    // With the charge and handle forgotten, the destructor does not free what the new owner holds;
    // the zero total makes later writes fail the range test.
    charged_ = false;
    total_ = 0;
    return handle;
}

}  // namespace vireo::loader
