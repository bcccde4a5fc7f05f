#include <Kiva/Engine/Fw/Storage/StorageManager.h>

#include <Kiva/Engine/Fw/FwLocal.h>

namespace Varn::Kiva::Engine::Fw::Framework::Storage {
namespace {

StorageManager* gManager = nullptr;
std::atomic<bool> gNoted{false};

void NoteNoStorage() {
    Detail::LogAbsentOnce(gNoted, "[StorageManager] no storage back-end in this build: requests fail\n");
}

}  // namespace

StorageManager* GetStorageManager() { return gManager; }
void SetStorageManager(StorageManager* manager) { gManager = manager; }

std::int32_t StorageManager::getSize(const char*) {
    NoteNoStorage();
    return -1;
}

bool StorageManager::write(const char*, const void*, std::uint32_t) {
    NoteNoStorage();
    return false;
}

bool StorageManager::read(const char*, void*, std::uint32_t) {
    NoteNoStorage();
    return false;
}

void StorageManager::Finalize() {}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Storage
