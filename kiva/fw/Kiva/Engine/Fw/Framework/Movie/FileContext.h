// The player's open movie file: the user's file interface, the file id, the open handle and
// the read position. The movie name carries the interface pointer and id to the decoder's
// open, which turns it back into a context. Not thread-safe: the I/O record locks around it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Fw/Framework/Movie/IFile.h>
#include <Kiva/Engine/Fw/Framework/Movie/MemoryObject.h>

namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows {

class FileContext : public MemoryObject {
public:
    FileContext(IFile* file, std::uint64_t fileId) : file_(file), fileId_(fileId) {}
    ~FileContext() override { Close(); }
    FileContext(const FileContext&) = delete;
    FileContext& operator=(const FileContext&) = delete;

    bool Open();   // position 0; false when the interface gives no handle
    void Close();  // position -1
    // -1 on failure (the position stays); otherwise the count read, and the position moves on.
    std::int64_t Read(void* destination, std::uint32_t count, std::uint32_t* countRead);
    // Origin 0 sets the position to the sign-extended offset, 1 adds it; any other origin is
    // fatal. Returns the low 32 bits of the new position.
    std::uint32_t Seek(std::int32_t offset, std::int32_t origin);

    bool IsOpen() const { return handle_ != 0; }
    std::int64_t Position() const { return position_; }

private:
    IFile* file_;
    std::uint64_t fileId_;
    std::uint64_t handle_ = 0;
    std::int64_t position_ = -1;
};

// The name is 16 nibbles of the interface pointer then 16 of the file id, least significant
// first, each as the character 0x40 + nibble, then a terminating 0.
constexpr std::uint32_t kMovieNameSize = 33;
void EncodeMovieName(IFile* file, std::uint64_t fileId, char (&name)[kMovieNameSize]);
// False for anything that is not such a name (wrong length, a character outside 0x40-0x4F).
bool DecodeMovieName(const char* name, IFile** file, std::uint64_t* fileId);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows
