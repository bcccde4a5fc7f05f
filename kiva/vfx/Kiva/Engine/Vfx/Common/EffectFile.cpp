/*
 * Wraps a platform file handle in a record that is either fully open or reset, and adds the path
 * and resource-id helpers. Open first closes what the record held and fills the fields only after
 * every check has passed; Read and Write then work on the handle until Close.
 */
#include <Kiva/Engine/Vfx/Common/EffectFile.h>

#include <plat/fs/File.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Common::Io {

void EffectFile::Reset() {
    size_ = 0;
    flags_ = 0;
    spare_ = 0;
    handle_ = plat::fs::kInvalidHandle;
}

bool EffectFile::Open(const char* path, const char* mode) {
    Close();
    if (!path || !mode) return false;
    std::uint32_t flags = 0;
    bool append = false;
    switch (mode[0]) {
    case 'r': flags = plat::fs::kOpenRead; break;
    case 'w': flags = plat::fs::kOpenWrite | plat::fs::kOpenCreate | plat::fs::kOpenTruncate; break;
    case 'a': flags = plat::fs::kOpenWrite | plat::fs::kOpenCreate; append = true; break;
    default: return false;
    }
    // A plus anywhere in the mode adds both directions but keeps the rest: "r+" still does not
    // create a file, and "w+" still empties it.
    if (std::strchr(mode, '+')) flags |= plat::fs::kOpenRead | plat::fs::kOpenWrite;
    const plat::fs::Handle handle = plat::fs::open(path, flags);
    if (handle == plat::fs::kInvalidHandle) return false;
    const std::int64_t size = plat::fs::size(handle);
    // Effect files are addressed with 32-bit offsets; a larger file is refused.
    if (size < 0 || size > 0xFFFFFFFFll) {
        plat::fs::close(handle);
        return false;
    }
    if (append) plat::fs::seek(handle, 0, plat::fs::Whence::End);
    handle_ = handle;
    size_ = static_cast<std::uint32_t>(size);
    flags_ |= kOpened;
    return true;
}

std::int32_t EffectFile::Read(void* buffer, std::uint32_t length) {
    // A null buffer is accepted only together with length 0.
    if (!IsOpened() || (!buffer && length)) return -1;
    const std::int64_t n = plat::fs::read(handle_, buffer, length);
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

std::int32_t EffectFile::Write(const void* buffer, std::uint32_t length) {
    if (!IsOpened() || (!buffer && length)) return -1;
    const std::int64_t n = plat::fs::write(handle_, buffer, length);
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

void EffectFile::Close() {
    if (IsOpened()) plat::fs::close(handle_);
    // Runs for a closed record too, so Open starts from clean fields and a second Close does
    // nothing more.
    Reset();
}

}  // namespace Varn::Kiva::Engine::Vfx::Common::Io

namespace Varn::Kiva::Engine::Vfx::Common {

std::uint32_t normalisePath(char* text) {
    if (!text) return 0;
    std::uint32_t n = 0;
    for (; text[n]; ++n)
        if (text[n] == '\\') text[n] = '/';
    return n;
}

// Both pointers must be valid for 16 bytes, and the two ranges must not overlap.
void* CopyResourceId(void* destination, const void* source) {
    std::memcpy(destination, source, kResourceIdSize);
    return destination;
}

}  // namespace Varn::Kiva::Engine::Vfx::Common
