// The GUI resource loader: screen packs (a data file with a texture image bank streamed
// beside it), screen textures without data (faces, save icons) and navigation-map textures,
// 128 at a time. The GUI is told on the main thread when a resource arrives or goes; the GUI
// sits above the loaders, so it installs its notifier at start-up, and until it does every
// notification logs one line saying the GUI is absent. The resident initialiser loads the
// "system" and "font" packs; the asynchronous commands load the rest on loader threads.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <app/common/loader/TextureStreamReadListener.h>

namespace vireo::loader {

class EffectLoader;

constexpr std::uint64_t kGuiFileHigh = std::uint64_t(0x80) << 32;
constexpr std::int32_t kGuiHeapSize = 0x28000;
constexpr std::int32_t kGuiCategoryResident = 3;
constexpr std::int32_t kGuiCategoryFont = 2;
constexpr std::int32_t kGuiCategoryOther = 4;

struct GuiResourceRequest {
    FixedName name;
    std::uint8_t mapTextures = 0;
    std::int32_t kind = 0;
    std::uint64_t dataFileId = kNoneFileId;
    std::uint64_t imageFileId = 0;  // 0: no image bank
    std::int32_t blockSize = 0;
    std::int32_t textureSize = 0;
    std::uint32_t originX = 0;  // float bits
    std::uint32_t originZ = 0;
    std::uint32_t reserved = 0;
    io::IFileMemoryAllocator* allocator = nullptr;  // null: the loader's own
    std::int32_t category = kGuiCategoryOther;
};

// What the GUI is told of a resource that arrived.
struct GuiLoadNotice {
    FixedName name;
    StreamHandle* stream;
    void* data;
    std::int32_t blockSize;
    std::int32_t textureSize;
    std::uint32_t originX;
    std::uint32_t originZ;
    std::uint8_t mapTextures;
    std::uint32_t dataSize = 0;  // bytes at data (0: not known)
    // The files read, for a line naming one that is damaged (0: not known).
    std::uint64_t dataFileId = 0;
    std::uint64_t imageFileId = 0;
};

// The GUI's side; all run on the main thread. Null hooks: the GUI is absent.
struct GuiNotifier {
    void (*loaded)(const GuiLoadNotice& notice) = nullptr;
    void (*unloaded)(const FixedName& name) = nullptr;
    // The title resources are present (true) or about to go (false).
    void (*title)(bool present) = nullptr;
};
void setGuiNotifier(const GuiNotifier& notifier);
// The database's alternative navigation-map flag (null: clear).
void setNavimapAlternativeProbe(bool (*probe)());

// The rows of the GUI file-id table. n is the row's number: the menu, clip, tutorial,
// background, pack or bank number, the review number, the screen's two-digit number, or
// the language index for the font rows. language is the language index (tutorial only).
enum class GuiFileRow : std::int32_t {
    ShopMenu,
    AutoClipMenu,
    Tutorial,
    AutoClipBackground,
    Pack,
    FaceBank,
    Review,
    NumberedScreen,
    Font,
    FontX,
};
struct GuiFileIds {
    std::uint64_t data;
    std::uint64_t image;
};
GuiFileIds guiFileIds(GuiFileRow row, std::int32_t n, std::int32_t language = 0);

class GuiResourceLoader : public LoaderBase<std::uint8_t*, 128, LoaderFileMemoryAllocatorGuiResource>,
                          public AppGameFrameInterface<GuiResourceLoader> {
public:
    static constexpr std::int32_t kPackNameCount = 12;

    // space: where the loader's own data blocks come from (the resource separate heap).
    explicit GuiResourceLoader(Mem::Alternative::ISpace* space);
    ~GuiResourceLoader() override;

    void onInitialize() override;

    // 0, or -1 when no entry was free (nothing is kept, nothing charged, the GUI not told).
    std::int32_t load(const GuiResourceRequest& params);
    // The pack of a GUI name (file-id kind 7) and its image bank.
    std::int32_t load(const FixedName& name) override;
    // An entry for a texture block made elsewhere (kind 0); the GUI is told, waiting.
    std::int32_t addLoaded(const FixedName& name, StreamHandle* handle, std::int32_t handleSize, void* data,
                           std::int32_t category);
    // Tells the GUI (unless noGuiNotify), then frees the entry under the lock.
    void unload(const FixedName& name, std::int32_t kind) override;
    void unloadNoLock(const FixedName& name, std::int32_t kind) override;

    // Start-up's packs "system" (category 3), "font" and "fontx" (category 2, by language
    // index), then the heap. Null, or why start-up must stop, naming the pack's two files:
    // "system" or "font" is not in the table afterwards (missing files still take an entry;
    // a full table does not). The reason is held by the loader until the next call.
    const char* loadResidentPacks(std::int32_t languageIndex);
    // After loadResidentPacks: why "system" or "font" (of the language) cannot be used, naming
    // its data file: it did not load, or it is no readable package; null when both can. The
    // GUI draws nothing without them, so start-up stops on this (the loader itself keeps
    // an entry without data). The reason is held until the next call; *dataFileId (when
    // given) gets the file it names.
    const char* residentPackProblem(std::int32_t languageIndex, std::uint64_t* dataFileId = nullptr);

    void createHeap();
    void destroyHeap();
    Mem::Alternative::ISpace* guiHeap() const { return guiHeap_; }

    // The asynchronous commands of this loader (the command's words as the requests lay them out).
    void loadNavimap(std::uint32_t mapNumber, std::uint32_t id, std::int32_t blockSize, std::int32_t textureSize,
                     float originX, float originZ, bool otherCategory);
    void unloadNavimap(std::uint32_t id);
    void loadSaveIcon(std::uint64_t imageFileId, std::uint32_t dataIndex);
    void unloadSaveIcon(std::uint32_t dataIndex);
    void loadNumberedScreen(const FixedName& name);
    // The "review" pack (its text pack is the text loader's).
    void loadReview(std::int32_t n);
    void unloadReview();
    // Groups 1-7 of the group command; value is the group's number (group 5 uses faceName).
    void loadGroup(std::int32_t group, std::int32_t value, const char* faceName);
    void unloadGroup(std::int32_t group, std::int32_t value, const char* faceName);

    // The effect loader that the title, obsidia and GUI effect packs go through (null: the
    // effect halves are skipped with a log line).
    void setEffectLoader(EffectLoader* effects) { effects_ = effects; }
    // The title group: the two title packs, then the effect pack "title" (waited for), then
    // the GUI is told; the unload runs the other way round.
    void loadTitle();
    void unloadTitle();
    // The obsidia effect packs: n < 0 the common one, else number n.
    void loadObsidia(std::int32_t n);
    void unloadObsidia(std::int32_t n);
    // An effect pack by its GUI name (file-id kind 7), loaded and waited for.
    void loadEffectPack(const FixedName& name);
    void unloadEffectPack(const FixedName& name);
    bool streamingOff() const { return streamingOff_ != 0; }

    const FixedName& packName(std::int32_t index) const { return packNames_[index]; }
    std::uint64_t titleFileId(std::int32_t index) const { return titleIds_[index]; }
    std::int32_t navimapCount() const { return navimapCount_; }
    void setNoGuiNotify(bool on) { noGuiNotify_ = on ? 1 : 0; }

private:
    // Loads a pack by ids (image = data + 1 unless given) under a name and category.
    std::int32_t loadIds(const FixedName& name, std::uint64_t data, std::uint64_t image, std::int32_t category,
                         std::int32_t kind = 0);

    FixedName packNames_[kPackNameCount];
    std::uint64_t titleIds_[2] = {};
    [[maybe_unused]] std::uint32_t reservedWord_ = 0;
    std::uint32_t noGuiNotify_ = 0;
    std::uint32_t streamingOff_ = 0;
    Mem::Alternative::ISpace* guiHeap_ = nullptr;
    void* guiHeapMemory_ = nullptr;
    std::int32_t navimapCount_ = 0;
    EffectLoader* effects_ = nullptr;
    char stopReason_[640] = {};
};

}  // namespace vireo::loader
