/*
 * Serves the sound driver's refill requests by copying stream data into the ring memory the driver
 * names. A reader gets its buffer from createBuffer, is tied to one bank by activate, answers Read
 * while active, and must be deactivated before it is destroyed. Behind it a file reader takes the
 * data either from an asynchronously opened file or from the resident image, a choice made in open
 * and kept until close. The resident image is shared by the readers under its own lock, while each
 * reader guards its state with a critical section.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileObject.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/StreamReader.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>

#include <cstring>
#include <mutex>

namespace vireo::sound {

namespace {

// While this bit is set in the scene flag word, large rings skip their level check; small rings
// ignore it.
constexpr std::uint32_t kSceneFlagRefill = 1u << 5;
constexpr float kSmallRefillFill = 0.7f;

// Guards the four values below, which must agree with one another; memory-mode reads hold it while
// they copy.
std::mutex gResidentLock;
FixedName gResidentName{};
SoundBlock* gResidentBlock = nullptr;
const std::uint8_t* gResidentBytes = nullptr;
std::uint64_t gResidentSize = 0;

}  // namespace

void setResidentStreamName(const FixedName& name) {
    std::lock_guard<std::mutex> g(gResidentLock);
    gResidentName = name;
}

const FixedName& residentStreamName() { return gResidentName; }

// Gives false when no name is set or an image is already held. The block stays locked until
// releaseResidentStream, which keeps gResidentBytes valid between reads.
bool loadResidentStream() {
    std::lock_guard<std::mutex> g(gResidentLock);
    if (gResidentName.isEmpty() || gResidentBlock) return false;
    SoundBlock* block = ResourceLoader::loadResourceFile(gResidentName);
    if (!block) plat::os::fatal("vireo::sound: the resident stream [%.16s] cannot be loaded", gResidentName.chars);
    gResidentBlock = block;
    gResidentBytes = static_cast<const std::uint8_t*>(block->Lock());
    gResidentSize = block->GetSize();
    return true;
}

// Does nothing when no image is held. Taking the lock first lets a copy in progress finish before
// the memory goes.
void releaseResidentStream() {
    std::lock_guard<std::mutex> g(gResidentLock);
    if (!gResidentBlock) return;
    gResidentBlock->Unlock();
    releaseSoundMemory(gResidentBlock, FixedName{});
    gResidentBlock = nullptr;
    gResidentBytes = nullptr;
    gResidentSize = 0;
}

// Takes ownership of the file reader passed in; null selects the default one.
StreamReader::StreamReader(IStreamFileReader* fileReader)
    : fileReader_(fileReader ? fileReader : new DefaultStreamFileReader) {}

StreamReader::~StreamReader() {
    if (isActive()) plat::os::fatal("vireo::sound::StreamReader: destroyed while serving bank %u", bank_);
    delete fileReader_;
    if (buffer_) {
        buffer_->Unlock();
        releaseSoundMemory(buffer_, FixedName{});
    }
}

// Type 1 gives 82687 bytes and type 2 gives 330750; other values, such as 0 or 3, give 165375.
std::uint32_t StreamReader::bufferSizeOf(std::int32_t type) {
    return type == 1 ? kSmallBufferSize : type == 2 ? kBigBufferSize : kDefaultBufferSize;
}

// Call once per reader: a second call would overwrite buffer_ and lose the first block. The lock
// is held until the destructor so that bufferAddress_ stays valid.
void StreamReader::createBuffer(std::int32_t type) {
    const std::uint32_t size = bufferSizeOf(type);
    MemoryBank* bank = MemoryBank::getInstance();
    SoundBlock* block = bank->allocate(std::int32_t(size));
    if (!block) plat::os::fatal("vireo::sound::StreamReader: no sound memory for a %u-byte stream buffer", size);
    bank->account(block, true);
    buffer_ = block;
    bufferAddress_ = block->Lock();
    bufferSize_ = size;
}

// The dictionary check comes first, so even the resident stream needs a known id. After a false
// return the reader is still inactive and can be activated again.
bool StreamReader::activate(const FixedName& name, std::uint32_t bankId) {
    plat::os::ScopedCriticalSection hold(lock_);
    if (isActive()) plat::os::fatal("vireo::sound::StreamReader: [%.16s] activated while active", name.chars);
    // A Prisma name is translated on the way.
    const std::uint64_t fileId = getStreamFileId(name);
    if (fileId == kNoFileId) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "%s():  サウンド: 辞書に存在しないストリームファイル[%.16s]を再生しようとした",
                           "vireo::sound::StreamReader::activate", name.chars);
        return false;
    }
    // The file is opened and the bank stored before the flag is raised, because Read lets requests
    // through as soon as it sees active_ set. The name goes on as requested; the id picks the
    // file.
    if (!fileReader_->open(name, fileId)) return false;
    bank_ = bankId;
    active_.exchange(1);
    return true;
}

// Lowering the flag turns new reads away early. A read already running holds the lock, so the file
// is closed only after it ends.
void StreamReader::deactivate() {
    plat::os::ScopedCriticalSection hold(lock_);
    if (!isActive()) plat::os::fatal("vireo::sound::StreamReader: deactivated while inactive");
    active_.exchange(0);
    bank_ = 0;
    fileReader_->close();
}

std::int32_t StreamReader::Read(const Varn::Kiva::Engine::Sd::Driver::StreamReadRequest& request) {
    if (request.size == 0) return 0;
    // Small rings go by fill ratio: with a ring of 80000, 60000 buffered (0.75) is skipped and
    // 40000 (0.5) is read. A ring size of 0 avoids the division and goes on to the read.
    if (std::uint32_t(request.ringSize) <= kSmallBufferSize) {
        if (request.ringSize > 0 && float(request.buffered) / float(request.ringSize) >= kSmallRefillFill) return 0;
    } else if (request.buffered > kBigRefillLevel && !(soundSceneFlagWord() & kSceneFlagRefill)) {
        return 0;
    }
    std::int32_t expected = 0;
    // Swapping 0 for 0 changes nothing; it only tests the flag, so an inactive reader answers
    // without taking the lock.
    if (active_.compare_exchange_strong(expected, 0)) return 0;  // inactive
    plat::os::ScopedCriticalSection hold(lock_);
    if (!isActive()) plat::os::fatal("vireo::sound::StreamReader: read while inactive");
    return std::int32_t(fileReader_->read(request.destination, request.offset, request.size));
}

bool StreamReader::DefaultStreamFileReader::open(const FixedName& name, std::uint64_t fileId) {
    {
        std::lock_guard<std::mutex> g(gResidentLock);
        // A matching name is not enough: the image must be loaded, otherwise the stream is read
        // from its file.
        if (!gResidentName.isEmpty() && name == gResidentName && gResidentBlock) {
            memoryMode_ = true;
            name_ = name;
            lastError_ = 0;
            return true;
        }
    }
    // The 64-bit id is passed as its low and then its high half: 0x0000000200000001 becomes 1 and
    // 2.
    io::FileController* controller = io::FileController::instance();
    io::FileObject* file =
        controller ? controller->createFileObjectById(std::uint32_t(fileId), std::uint32_t(fileId >> 32), -1, 0) : nullptr;
    if (!file) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "%s():  サウンド: ストリームファイル[%.16s]が存在しないか、メモリが足りない",
                           "vireo::sound::StreamReader::DefaultStreamFileReader::open", name.chars);
        return false;
    }
    // The open is only started here. Success does not mean the data is ready; read polls the
    // file's status for that.
    controller->openAsync(file, 1);
    file_ = file;
    name_ = name;
    lastError_ = 0;
    return true;
}

// Clearing memoryMode_ matters for reuse, since open sets it for the resident stream but does not
// reset it on the file path.
void StreamReader::DefaultStreamFileReader::close() {
    if (memoryMode_ && file_) plat::os::fatal("vireo::sound::StreamReader: a memory-mode stream holds a file");
    if (file_) {
        if (io::FileController* controller = io::FileController::instance()) controller->closeAsync(file_);
    }
    name_ = FixedName{};
    file_ = nullptr;
    lastError_ = 0;
    memoryMode_ = false;
}

std::int64_t StreamReader::DefaultStreamFileReader::read(void* destination, std::uint64_t offset, std::uint64_t size) {
    if (memoryMode_) {
        std::lock_guard<std::mutex> g(gResidentLock);
        if (offset + size > gResidentSize) {
            VIREO_SOUND_REPORT(kRoleSoundProgrammer,
                               "サウンド: ストリームファイル[%.16s] の読み込みエラー。ファイル長を越えての読み込み or "
                               "ゼロバイト読み込みの要求があった :offset %ld  :readSize %ld  :fileSize %ld",
                               name_.chars, long(offset), long(size), long(gResidentSize));
            // Past the end nothing is left to copy.
            if (offset >= gResidentSize) return 0;
            // The request is cut to what is left: with 1000 bytes held, offset 900 and size 200
            // copy 100, and offset 1000 has already returned 0.
            size = gResidentSize - offset;
        }
        std::memcpy(destination, gResidentBytes + offset, size);
        return std::int64_t(size);
    }
    if (!file_) plat::os::fatal("vireo::sound::StreamReader: [%.16s] read without a file", name_.chars);
    const std::int32_t state = file_->asyncStatus.load();
    // A positive status means the file can be read. A failed read gives 0 rather than -1, and its
    // code is kept in lastError_ so that the same error on the next tries is reported once.
    if (state > 0) {
        const std::int64_t n = file_->readAt(destination, offset, size);
        if (n >= 0) {
            lastError_ = 0;
            return n;
        }
        if (n != lastError_)
            VIREO_SOUND_REPORT(kRoleSoundProgrammer,
                               "サウンド: ストリームファイル[%.16s] の読み込みエラー. errorNum = %d, :offset %ld :readSize %ld",
                               name_.chars, int(n), long(offset), long(size));
        lastError_ = std::int32_t(n);
        return 0;
    }
    // Idle is plain waiting; another status here is an access error, reported when it differs from
    // the last one.
    if (state != io::kAsyncIdle && state != lastError_) {
        VIREO_SOUND_REPORT(kRoleSoundEditor,
                           "サウンド: ストリームファイル[%.16s] のアクセスエラー。指定ファイルが存在しないか、ファイルが破損している. "
                           "errCode %d",
                           name_.chars, int(state));
        lastError_ = state;
    }
    // An earlier error keeps this at -1 until a read succeeds or the reader is reopened.
    return lastError_ != 0 ? -1 : 0;
}

}  // namespace vireo::sound
