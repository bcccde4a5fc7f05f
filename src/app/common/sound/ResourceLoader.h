// Turns a sound resource name into a movable block of the separate sound heap: from the
// memory bank's cache when the file was released lately, else read whole by its file id
// (retried under growing trims of the bank). A pack ("XKQ" package) also gives one child
// block per entry, recorded with the entry's name in the caller's item list.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo::sound {

using SoundBlock = Varn::Kiva::Engine::Memory::Alternative::IHandle;

// One sound of a pack: the entry's name and its child block.
struct SoundPackItem {
    FixedName name;
    SoundBlock* child;
};

// The caller's list: capacity records at items, count filled. Records beyond the capacity are
// reported and left out.
struct SoundPackItemList {
    SoundPackItem* items = nullptr;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    // False, with a report, when the list is full.
    bool append(const FixedName& resource, const FixedName& name, SoundBlock* child);
};

class IResourceLoader {
public:
    virtual ~IResourceLoader() = default;
    // The unlocked block of the named file, or null; a pack fills items (when given).
    virtual SoundBlock* load(const FixedName& name, SoundPackItemList* items) = 0;
    // The same through the loader system's streamed read; items must not be null.
    virtual SoundBlock* loadResourceFileToVRam(const FixedName& name, SoundPackItemList* items) = 0;
};

class ResourceLoader final : public IResourceLoader {
public:
    static constexpr std::int32_t kReadAttempts = 8;
    static constexpr std::uint32_t kChildAlignment = 128;

    // From the sound object pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

    SoundBlock* load(const FixedName& name, SoundPackItemList* items) override;
    SoundBlock* loadResourceFileToVRam(const FixedName& name, SoundPackItemList* items) override;

    // The whole file into a new unlocked block (not yet accounted), or null.
    static SoundBlock* loadResourceFile(const FixedName& name);
    // The children of a pack held at address (size bytes) into items; false when a child could
    // not be made. Entries are taken from the relocated table one by one, and only those that
    // lie inside the block past the header and table become children.
    static bool cutChildren(const FixedName& name, SoundBlock* block, std::uint8_t* address, std::uint32_t size,
                            SoundPackItemList* items);
};

}  // namespace vireo::sound
