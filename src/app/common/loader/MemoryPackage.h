// Packages made at run time rather than read from a file: a picture's pixels are streamed into
// a movable block of the resource area (PictureStream), wrapped by a small package header made
// elsewhere (a one-entry XKQ directory whose "txbh" entry names the texture and leaves its
// pixels apart), and registered with the GUI resource loader's table as if loaded. The GUI is
// told on the main thread, where its texture manager makes the texture from the header with
// the block as its pixel source; unloading the package by name (the GUI's picture request
// going) frees header and block and charges them back.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/TextureStreamReadListener.h>

namespace vireo::loader {

class GuiResourceLoader;

constexpr std::size_t kMemoryPackageHeaderSize = 256;
constexpr std::int32_t kPictureCategory = 4;
// The most a picture may take: 2,048 x 2,048 pixels of 4 bytes.
constexpr std::int32_t kPictureMaxBytes = 2048 * 2048 * 4;

// The stream a picture's pixels arrive through, on a worker thread. begin reserves the block
// (category 4, "Vireo.Resource.Effect"), pinned until complete; write copies a read buffer
// into it at an offset and gives the buffer back. A block still held when the stream goes is
// freed and charged back.
class PictureStream : public TextureStreamReadListener {
public:
    PictureStream();
    ~PictureStream() override;
    PictureStream(const PictureStream&) = delete;
    PictureStream& operator=(const PictureStream&) = delete;

    // Negative: no space, or a size of 0 or more than kPictureMaxBytes; 0: the area is full
    // for now (ask again later); positive: the block is reserved, cleared.
    std::int32_t begin(std::int32_t totalSize);
    // A read buffer of size bytes (at most the chunk the readers use); null for another size.
    std::uint8_t* takeBuffer(std::int32_t size);
    void returnBuffer(std::uint8_t* buffer);
    // Copies length bytes of the buffer to offset (a part outside the block is refused with a
    // report) and gives the buffer back.
    void write(std::uint8_t* buffer, std::int32_t offset, std::int32_t length);
    void end() {}
    void abort(std::int32_t code) { error_ = code; }
    // The block may move again.
    void complete() { unlockHandle(); }
    bool holdsBuffer() const { return handle_ != nullptr; }
    void releaseBuffer() { releaseHandle(); }
    // The block and its charge go to a new owner (the package registry); the stream forgets it.
    StreamHandle* detach();
    std::int32_t totalSize() const { return total_; }
    std::int32_t abortCode() const { return error_; }

    static constexpr std::int32_t kMaxBuffer = 81920;

private:
    std::int32_t total_ = 0;
};

// The registry the free functions below use (the game's GUI resource loader; null: none).
void setPackageRegistry(GuiResourceLoader* loader);
GuiResourceLoader* packageRegistry();

// A zeroed header of kMemoryPackageHeaderSize bytes from the registry's allocator; null without
// a registry or memory.
std::uint8_t* takePackageHeader();
void givePackageHeader(std::uint8_t* header);

// Registers the package under name: header (256 bytes, the registry's, owned by the package
// from here on) and the pixel block data, whose length bytes are charged to category's video
// budget (owned from here on; null makes a package without pixels). A package already registered under that name
// is unloaded first. The GUI is told on the main thread without waiting for it; registered,
// when given, becomes true once it has been. 0, or -1 without a registry or a free record
// (then header and block stay the caller's).
std::int32_t registerMemoryPackage(const FixedName& name, std::int32_t length, StreamHandle* data,
                                   std::uint8_t* header, std::int32_t category,
                                   std::shared_ptr<std::atomic<bool>> registered = nullptr);

}  // namespace vireo::loader
