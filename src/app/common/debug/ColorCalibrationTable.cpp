/*
 * Lists a folder once, keeps the DDS names, and turns one chosen file at a time into a texture.
 * The constructor fills names_ from the debug space; select then reads a file into a pinned block
 * of the managed space, checks its header and creates the texture from it. The block lives only
 * for that load, while the texture stays until the next change of selection or the destructor.
 */
#include <app/common/debug/ColorCalibrationTable.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileStreamListener.h>

namespace vireo::debug {
namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

constexpr const char* kLabel = "Vireo.Debug";
constexpr std::int32_t kFirstListingSize = 4;
constexpr std::uint32_t kFileAlignment = 128;

static_assert(sizeof(ColorCalibrationTable::Entry) == 280);
// The constructor copies listing entries byte for byte into Entry, so the two layouts must stay
// the same size: 276 bytes of name and 4 of file size.
static_assert(sizeof(io::DirectoryEntry) == sizeof(ColorCalibrationTable::Entry));

ColorCalibrationTable* gTable = nullptr;

bool hasDdsExtension(const char* name) {
    // The last dot decides: "lut.DDS" passes, "lut.dds.bak" and a name without a dot do not.
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot + 1, "dds") == 0;
}

std::uint32_t readLe32(const std::uint8_t* p) {
    // Built byte by byte, so neither the alignment of p nor the byte order of the machine matters:
    // 44 44 53 20 gives 0x20534444, the "DDS " mark.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// 32-bit RGB with the red, green and blue masks of A8R8G8B8 / X8R8G8B8.
bool isCalibrationDds(const std::uint8_t* data, std::int32_t size) {
    // The furthest read below ends at byte 104, within the 128 required here. The alpha mask that
    // follows is not tested, which is why both formats pass.
    if (size < std::int32_t(ColorCalibrationTable::kHeaderSize)) return false;
    return readLe32(data) == 0x20534444 && readLe32(data + 4) == 124 && readLe32(data + 88) == 32 &&
           readLe32(data + 92) == 0xFF0000 && readLe32(data + 96) == 0xFF00 && readLe32(data + 100) == 0xFF;
}

// Hands the file read the pinned block, and only when the file still fits in it: the file
// may have grown since the folder was listed.
class BlockAllocator : public io::IFileMemoryAllocator {
public:
    BlockAllocator(void* block, std::uint32_t size) : block_(block), size_(size) {}
    void* allocate(std::size_t size) override { return size <= size_ ? block_ : nullptr; }
    // The block belongs to the handle in select, which frees it there.
    void release(void*) override {}

private:
    void* block_;
    std::uint32_t size_;
};

}  // namespace

ColorCalibrationTable* colorCalibrationTable() { return gTable; }

ColorCalibrationTable::ColorCalibrationTable() {
    // Published before the early returns, so a table that could not list anything is still found,
    // with count 0.
    gTable = this;
    Mem::Space* debugSpace = Mem::GetDebugSpace();
    if (!debugSpace || !io::FileController::instance()) return;

    // List into a buffer that doubles until the listing no longer fills it.
    std::int32_t capacity = kFirstListingSize;
    auto* listing = static_cast<io::DirectoryEntry*>(debugSpace->Allocate(capacity * sizeof(io::DirectoryEntry), kLabel));
    if (!listing) return;
    std::int32_t listed = io::FileController::listDirectory(kFolder, listing, capacity, -1);
    // A full buffer may mean a cut-off listing, so it is listed again with twice the room: 5 files
    // fill 4 places, then fit in 8. Exactly 4 files also take the second pass.
    while (listed == capacity) {
        debugSpace->Free(listing);
        capacity *= 2;
        listing = static_cast<io::DirectoryEntry*>(debugSpace->Allocate(capacity * sizeof(io::DirectoryEntry), kLabel));
        if (!listing) return;
        listed = io::FileController::listDirectory(kFolder, listing, capacity, -1);
    }
    // Sized for the whole listing; count_ then covers just the entries that pass the extension
    // test, packed at the front in listing order.
    if (listed > 0) names_ = static_cast<Entry*>(debugSpace->Allocate(listed * sizeof(Entry), kLabel));
    if (names_) {
        for (std::int32_t i = 0; i < listed; ++i) {
            if (!hasDdsExtension(listing[i].name)) continue;
            std::memcpy(&names_[count_++], &listing[i], sizeof(Entry));
        }
    }
    debugSpace->Free(listing);
}

ColorCalibrationTable::~ColorCalibrationTable() {
    select(-1);
    if (names_) Mem::GetDebugSpace()->Free(names_);
    names_ = nullptr;
    count_ = 0;
    // A table made later has taken over gTable, and destroying this one must not unpublish it.
    if (gTable == this) gTable = nullptr;
}

const ColorCalibrationTable::Entry* ColorCalibrationTable::entry(std::int32_t index) const {
    return index >= 0 && index < count_ ? &names_[index] : nullptr;
}

void ColorCalibrationTable::select(std::int32_t index) {
    if (index == selected_) return;
    // Recorded before loading, so a file that failed is not tried again until another index, such
    // as -1, has been selected in between.
    selected_ = index;
    Mem::Alternative::ISpace* managed = Mem::GetManagedSpace();
    if (texture_) {
        RI::DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (handle_) {
        managed->FreeHandle(handle_);
        handle_ = nullptr;
    }
    const Entry* chosen = entry(index);
    // A file shorter than the header cannot be one of ours; refuse it before reading.
    if (!chosen || !managed || !io::FileController::instance() || chosen->fileSize < kHeaderSize) return;

    handle_ = managed->AllocateHandle(chosen->fileSize, kFileAlignment, kLabel);
    if (!handle_) return;
    // Room for the longest path: 27 characters of folder, a slash, 275 of name and the terminator
    // make 304 of the 340 bytes.
    char path[sizeof(Entry::name) + 64];
    std::snprintf(path, sizeof path, "%s/%s", kFolder, chosen->name);
    // The block can move while unlocked, so this pointer holds only until Unlock; the load, the
    // header test and the texture creation all happen in between.
    auto* block = static_cast<std::uint8_t*>(handle_->Lock());
    BlockAllocator memory(block, chosen->fileSize);
    std::int32_t size = 0;
    const void* data = io::FileController::loadByNameWithAllocator(path, &memory, &size, nullptr, 0, -1);
    // The test uses the size actually loaded, not the listed one, as the file may have shrunk
    // since the listing.
    if (data && isCalibrationDds(block, size)) texture_ = RI::CreateTextureOfKind(2, block, std::uint32_t(size));
    handle_->Unlock();
    managed->FreeHandle(handle_);
    handle_ = nullptr;
}

}  // namespace vireo::debug
