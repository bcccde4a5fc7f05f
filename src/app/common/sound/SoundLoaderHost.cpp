/*
 * Forwards the sound layer's loading needs to a table of function pointers installed at run time.
 * Each wrapper copies the table and tests one hook: file size and read fall back to the file
 * controller by id, while the others do nothing or give 0 when the hook is null.
 */
#include <app/common/io/FileController.h>
#include <app/common/sound/SoundLoaderHost.h>

#include <mutex>

namespace vireo::sound {
namespace {

std::mutex gHostLock;
SoundLoaderHost gHost;

// Returns a copy so that the mutex is free before a hook runs: a hook may then install another
// host without blocking on this non-recursive lock.
SoundLoaderHost current() {
    std::lock_guard<std::mutex> g(gHostLock);
    return gHost;
}

}  // namespace

void setSoundLoaderHost(const SoundLoaderHost& host) {
    std::lock_guard<std::mutex> g(gHostLock);
    gHost = host;
}

const SoundLoaderHost& soundLoaderHost() { return gHost; }

void soundAddMainMemory(std::int32_t category, std::int32_t bytes) {
    if (auto hook = current().addMainMemory) hook(category, bytes);
}

void soundRegisterVoiceData(const FixedName& name, Varn::Kiva::Engine::Memory::Alternative::IHandle* block) {
    if (auto hook = current().registerVoiceData) hook(name, block);
}

void soundUnregisterVoiceData(const FixedName& name) {
    if (auto hook = current().unregisterVoiceData) hook(name);
}

std::int64_t soundFileSize(std::uint64_t fileId) {
    if (auto hook = current().fileSize) return hook(fileId);
    return io::FileController::sizeById(fileId);
}

void* soundReadFile(std::uint64_t fileId, std::int32_t* outSize, io::IFileMemoryAllocator* allocator) {
    if (auto hook = current().readFile) return hook(fileId, outSize, allocator);
    return io::FileController::loadById(fileId, outSize, allocator, 0, -1);
}

std::uint32_t soundSceneFlagWord() {
    auto hook = current().sceneFlagWord;
    return hook ? hook() : 0;
}

SoundFileReadLock::SoundFileReadLock() {
    if (auto hook = current().lockFileRead) hook();
}

SoundFileReadLock::~SoundFileReadLock() {
    if (auto hook = current().unlockFileRead) hook();
}

}  // namespace vireo::sound
