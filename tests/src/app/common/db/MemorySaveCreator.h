// A save image kept in memory, without cipher, for the database's saved sections.
#pragma once
#include <util/lib_gf/SaveData.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vireo::db::test {

class MemoryCreator : public Gf::SaveDataCreator {
public:
    std::vector<std::uint8_t> disk;

    // Runs a save (or a load) to its end; its last result (1 done).
    std::int32_t save() {
        std::int32_t result = 0;
        for (int i = 0; i < 100 && result == 0; ++i) result = updateSave();
        return result;
    }
    std::int32_t load() {
        std::int32_t result = 0;
        for (int i = 0; i < 100 && result == 0; ++i) result = updateLoad();
        return result;
    }

protected:
    std::int32_t waitWrite(std::uint8_t* buffer, std::int32_t size) override {
        disk.assign(buffer, buffer + size);
        return 1;
    }
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override {
        if (std::int32_t(disk.size()) > size) return -2;
        std::memcpy(buffer, disk.data(), disk.size());
        return std::int32_t(disk.size());
    }
};

}  // namespace vireo::db::test
