// The text resource loader: reads text packs (file-id kind 13) and registers them with the
// GUI's text tables, 16 at a time. The GUI sits above the loaders, so its text registry is
// installed at start-up; without it every load fails. The resident initialiser loads
// "system" and "mission"; commands 39 and 40 load and unload by name on loader threads.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>

namespace vireo::loader {

// Packs shorter than this hold no table and fail.
constexpr std::size_t kMinTextPackSize = 20;

// The GUI's text system: add answers 0 when registered, negative when refused.
struct TextRegistry {
    std::int32_t (*add)(const FixedName& name, const std::uint8_t* data, std::size_t size) = nullptr;
    void (*remove)(const FixedName& name) = nullptr;
};
void setTextRegistry(const TextRegistry& registry);
const TextRegistry& textRegistry();

class TextResourceLoader : public LoaderBase<std::uint8_t*, 16, LoaderFileMemoryAllocatorDefault>,
                           public AppGameFrameInterface<TextResourceLoader> {
public:
    // 0 when loaded and registered, -1 otherwise (missing or short file, refused by the
    // text system, or 16 packs already loaded). The "mission" pack is kept by the text
    // system as its own copy, so the loader keeps no entry for it.
    std::int32_t load(const FixedName& name) override;
    // The file id load reads for the pack's name (in the current language).
    static std::uint64_t fileIdOf(const FixedName& name);
    // Unregisters the texts of a loaded pack and frees it.
    void unload(const FixedName& name);
    using LoaderBase::unload;
    void unloadNoLock(const FixedName& name, std::int32_t kind) override;

private:
    TextResourceAllocator allocator_;
};

}  // namespace vireo::loader
