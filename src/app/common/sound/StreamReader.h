// The game's stream reader: a stream bank of the driver plays from a ring buffer and asks its
// reader to refill it from the stream file. The bank service owns six readers, each with its
// own buffer, binds one to a stream bank when a stream starts and frees it when the bank goes.
// Refills are throttled (small buffers below 70 % fill, big ones at 81,920 bytes left or
// less, or always while scene flag 5 is set) so that file reads stay large and few.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Sd/Driver/IStreamReaderEx.h>
#include <plat/os/Sync.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo::io {
class FileObject;
}

namespace vireo::sound {

using SoundBlock = Varn::Kiva::Engine::Memory::Alternative::IHandle;

class IStreamFileReader {
public:
    virtual ~IStreamFileReader() = default;
    virtual bool open(const FixedName& name, std::uint64_t fileId) = 0;
    virtual void close() = 0;
    // Bytes read, 0 while not ready, -1 while not ready after an error.
    virtual std::int64_t read(void* destination, std::uint64_t offset, std::uint64_t size) = 0;
};

class StreamReader final : public Varn::Kiva::Engine::Sd::Driver::IStreamReaderEx {
public:
    static constexpr std::uint32_t kSmallBufferSize = 82687;    // buffer type 1
    static constexpr std::uint32_t kBigBufferSize = 330750;     // buffer type 2
    static constexpr std::uint32_t kDefaultBufferSize = 165375;  // any other type
    static constexpr std::int32_t kBigRefillLevel = 81920;

    // Reads through the file controller; a test may give its own file reader (taken).
    explicit StreamReader(IStreamFileReader* fileReader = nullptr);
    // Must be inactive.
    ~StreamReader() override;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    static std::uint32_t bufferSizeOf(std::int32_t type);
    // Allocates, accounts and locks the buffer once; no block stops the program.
    void createBuffer(std::int32_t type);
    // Binds the reader to the bank when the dictionary knows the stream and its file opens.
    bool activate(const FixedName& name, std::uint32_t bankId);
    void deactivate();
    bool isActive() const { return active_.load() != 0; }
    std::uint32_t getBank() const { return bank_; }
    SoundBlock* buffer() const { return buffer_; }
    void* bufferAddress() const { return bufferAddress_; }
    std::uint32_t bufferSize() const { return bufferSize_; }

    // The driver's refill call, on its stream read thread.
    std::int32_t Read(const Varn::Kiva::Engine::Sd::Driver::StreamReadRequest& request) override;

    class DefaultStreamFileReader;

private:
    plat::os::CriticalSection lock_;
    SoundBlock* buffer_ = nullptr;
    void* bufferAddress_ = nullptr;
    std::uint32_t bufferSize_ = 0;
    std::atomic<std::int32_t> active_{0};
    std::uint32_t bank_ = 0;
    IStreamFileReader* fileReader_;
};

class StreamReader::DefaultStreamFileReader final : public IStreamFileReader {
public:
    bool open(const FixedName& name, std::uint64_t fileId) override;
    void close() override;
    std::int64_t read(void* destination, std::uint64_t offset, std::uint64_t size) override;

    bool inMemoryMode() const { return memoryMode_; }

private:
    FixedName name_{};
    io::FileObject* file_ = nullptr;
    std::int32_t lastError_ = 0;
    bool memoryMode_ = false;
};

// The resident stream image: a stream kept whole in memory, read instead of its file. Nothing
// names one by default, so it is never loaded and the readers always read files.
void setResidentStreamName(const FixedName& name);
const FixedName& residentStreamName();
bool loadResidentStream();
void releaseResidentStream();

}  // namespace vireo::sound
