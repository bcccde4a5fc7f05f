// The loaded caption files: each maps 16-byte keys to values for the caption display. Files
// come through the resource loader under "@" and their name, are checked and converted to
// the machine's order once, and stay in movable blocks that each lookup locks. One lock over
// the array serialises loads on a loader thread with lookups and releases on the game thread.
// File layout: CaptionFormat.txt beside this file.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo::sound {
class IResourceLoader;
}

namespace vireo::sound::caption {

constexpr std::size_t kCaptionHeadSize = 16;
constexpr std::size_t kCaptionEntrySize = 20;

// Null when size bytes hold a caption file whose entries all lie inside it, else why not.
const char* checkCaptionFile(const std::uint8_t* data, std::size_t size);
// Checks the file and turns its entries to the machine's order in place; the entry count, or
// -1 (nothing changed) when the check refuses it.
std::int64_t convertCaptionFile(std::uint8_t* data, std::size_t size);
// The value of key among count converted entries (sorted), or -1.
std::int32_t findCaptionEntry(const std::uint8_t* data, std::uint32_t count, const FixedName& key);

class CaptionStorage {
public:
    static constexpr std::int32_t kCapacity = 16;
    static constexpr std::int32_t kWarnCount = kCapacity * 8 / 10;

    explicit CaptionStorage(IResourceLoader* loader);
    ~CaptionStorage();
    CaptionStorage(const CaptionStorage&) = delete;
    CaptionStorage& operator=(const CaptionStorage&) = delete;

    // From the sound heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    // Loads the caption file of name (at most 14 characters); false, reported, when the name is
    // too long, the file is missing or damaged, or the array is full. A name loaded twice is
    // held twice; lookups and releases take the first.
    bool loadCaptionFile(const FixedName& name);
    void releaseCaption(const FixedName& name);
    // The value of key in the first caption of name; -1 when either is missing.
    std::int32_t findCaptionValue(const FixedName& name, const FixedName& key);
    void releaseAll();
    std::int32_t count();

private:
    struct Caption;
    void releaseAt(std::int32_t index);
    std::int32_t findIndex(const FixedName& name) const;

    Caption** captions_ = nullptr;
    std::int32_t count_ = 0;
    IResourceLoader* loader_;
    ThreadUtil::MutexEx lock_;
};

}  // namespace vireo::sound::caption
