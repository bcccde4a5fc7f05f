// Sound files for the loader and the bank: a sound dictionary of named files, a file reader
// over bytes the test gives (or one that fails), a movable space whose live blocks are
// counted, and the memory state checker's sound category as a running sum. Everything is
// taken down after the test.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/SoundUtil.h>
#include <util/lib_gf/FileIdProbe.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "SoundTestHeaps.h"

class SoundFiles : public SoundHeapsTest, public IFileIdServices {
protected:
    using Bytes = std::vector<std::uint8_t>;
    static inline SoundFiles* current = nullptr;
    static inline std::int32_t liveBlocks = 0;
    static inline std::int64_t checkerSound = 0;
    static inline std::int32_t checkerCalls = 0;
    static inline std::mutex countLock;  // the hooks run on any thread

    void SetUp() override {
        SoundHeapsTest::SetUp();
        current = this;
        liveBlocks = 0;
        checkerSound = 0;
        checkerCalls = 0;
        space = Varn::Kiva::Engine::Memory::Alternative::createSystemHeapSpace("SoundFilesTest");
        space->SetHooks(
            [](std::uint32_t, const char*) {
                std::lock_guard<std::mutex> g(countLock);
                ++liveBlocks;
            },
            [](std::uint32_t, const char*) {
                std::lock_guard<std::mutex> g(countLock);
                --liveBlocks;
            });
        FileIdProbe::initSoundLookupLock();
        FileIdProbe::setServices(this);
        vireo::sound::SoundLoaderHost host;
        host.addMainMemory = [](std::int32_t category, std::int32_t bytes) {
            std::lock_guard<std::mutex> g(countLock);
            ++checkerCalls;
            if (category == 10) checkerSound += bytes;
        };
        host.fileSize = [](std::uint64_t id) -> std::int64_t {
            auto it = current->files.find(id);
            return it == current->files.end() ? -1 : std::int64_t(it->second.size());
        };
        host.readFile = [](std::uint64_t id, std::int32_t* outSize, vireo::io::IFileMemoryAllocator* allocator) -> void* {
            ++current->reads;
            auto it = current->files.find(id);
            if (it == current->files.end()) return nullptr;
            void* memory = allocator->allocate(it->second.size());
            if (!memory) return nullptr;
            if (current->failReads) {
                allocator->release(memory);  // the controller's answer to a failed read
                return nullptr;
            }
            std::memcpy(memory, it->second.data(), it->second.size());
            *outSize = std::int32_t(it->second.size());
            return memory;
        };
        vireo::sound::setSoundLoaderHost(host);
        vireo::sound::MemoryBank::setInstance(new vireo::sound::MemoryBank(space));
    }
    void TearDown() override {
        vireo::sound::MemoryBank::setInstance(nullptr);
        EXPECT_EQ(liveBlocks, 0) << "every block goes back to its space";
        vireo::sound::setSoundLoaderHost({});
        FileIdProbe::clearTables();
        FileIdProbe::setServices(nullptr);
        Varn::Kiva::Engine::Memory::Alternative::destroySystemHeapSpace(
            static_cast<Varn::Kiva::Engine::Memory::Alternative::SystemHeapSpace*>(space));
        current = nullptr;
        SoundHeapsTest::TearDown();
    }

    // A dictionary name (numbered in order) with its file; files added after the first
    // lookup need buildDictionary again.
    void addFile(const std::string& name, Bytes bytes) {
        names.push_back(name);
        FileIdProbe::buildSoundDictionary();
        files[vireo::sound::getSoundFileId(FixedName::fromText(name.c_str()))] = std::move(bytes);
    }
    // A name the dictionary knows whose file is not there.
    void addNameOnly(const std::string& name) {
        names.push_back(name);
        FileIdProbe::buildSoundDictionary();
    }

    // IFileIdServices: the sound dictionary sheet, rows sorted by name.
    std::int32_t sheetRowCount(const char* sheet) override {
        return std::string(sheet) == "r_soundfdic" ? std::int32_t(names.size()) : -1;
    }
    bool sheetRow(const char* sheet, std::int32_t row, FileIdSheetRow* out) override {
        if (std::string(sheet) != "r_soundfdic" || row < 0 || std::size_t(row) >= names.size()) return false;
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        const std::string& name = sorted[std::size_t(row)];
        std::uint32_t number = 1;
        for (const auto& n : names) {
            if (n == name) break;
            ++number;
        }
        *out = {FixedName::fromText(name.c_str()), number, nullptr};
        return true;
    }

    Varn::Kiva::Engine::Memory::Alternative::ISpace* space = nullptr;
    std::vector<std::string> names;
    std::map<std::uint64_t, Bytes> files;
    std::int32_t reads = 0;
    bool failReads = false;
};
