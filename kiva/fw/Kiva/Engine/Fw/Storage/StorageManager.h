// Moves whole small files between memory and storage for the game. Its back-ends (local disk
// and the store platform's cloud files) and its command thread arrive with the store layer;
// until then every request fails (-1 or false) with one log line the first time.
// The framework creates one during its construction and publishes it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework::Storage {

class StorageManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ~StorageManager() override = default;

    std::int32_t getSize(const char* name);  // bytes, or -1
    bool write(const char* name, const void* data, std::uint32_t length);
    bool read(const char* name, void* buffer, std::uint32_t length);
    void Finalize();
};

// The published storage manager, or null.
StorageManager* GetStorageManager();
void SetStorageManager(StorageManager* manager);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Storage
