#include <Kiva/Engine/Fw/Framework/Movie/FileContext.h>

#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Fw/Assert.h>

namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows {

bool FileContext::Open() {
    handle_ = file_ ? file_->Open(fileId_) : 0;
    position_ = 0;
    return handle_ != 0;
}

void FileContext::Close() {
    if (handle_ != 0) file_->Close(handle_);
    handle_ = 0;
    position_ = -1;
}

std::int64_t FileContext::Read(void* destination, std::uint32_t count, std::uint32_t* countRead) {
    if (handle_ == 0 || position_ < 0) return -1;
    std::int64_t got = file_->Read(handle_, destination, std::uint64_t(position_), count, 0);
    if (got < 0 || got > count) return -1;  // more than asked is as broken as a failure
    if (countRead) *countRead = std::uint32_t(got);
    position_ += got;
    return got;
}

std::uint32_t FileContext::Seek(std::int32_t offset, std::int32_t origin) {
    if (origin == 0) {
        position_ = std::int64_t(offset);
    } else if (origin == 1) {
        position_ += std::int64_t(offset);
    } else {
        char message[64];
        std::snprintf(message, sizeof message, "seek origin %d", int(origin));
        AssertFatalHandler("origin == 0 || origin == 1", message, __FILE__, __LINE__, "Movie");
    }
    return std::uint32_t(std::uint64_t(position_));
}

void EncodeMovieName(IFile* file, std::uint64_t fileId, char (&name)[kMovieNameSize]) {
    std::uint64_t pointer = std::uint64_t(reinterpret_cast<std::uintptr_t>(file));
    for (int i = 0; i < 16; ++i) name[i] = char(0x40 + ((pointer >> (4 * i)) & 0xf));
    for (int i = 0; i < 16; ++i) name[16 + i] = char(0x40 + ((fileId >> (4 * i)) & 0xf));
    name[32] = 0;
}

bool DecodeMovieName(const char* name, IFile** file, std::uint64_t* fileId) {
    if (!name || std::strlen(name) != kMovieNameSize - 1) return false;
    std::uint64_t values[2] = {0, 0};
    for (int i = 0; i < 32; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x40 || c > 0x4f) return false;
        values[i / 16] |= std::uint64_t(c - 0x40) << (4 * (i % 16));
    }
    *file = reinterpret_cast<IFile*>(std::uintptr_t(values[0]));
    *fileId = values[1];
    return true;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows
