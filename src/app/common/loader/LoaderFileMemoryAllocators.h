// The memory sources of whole-file loads (FileController::loadById asks one for exactly the
// file's size and hands the block back through release when the read fails). Each typed
// loader uses one: the global heap, none at all, a labelled block of the main space, the
// talk space, or a movable block of a separate heap. A failed read's block always goes back
// (never a preset buffer); a request that the space can never hold fails at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include <app/common/io/FileStreamListener.h>
#include <util/lib_sys/ThreadUtil.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
namespace Alternative {
class IHandle;
class ISpace;
}  // namespace Alternative
}  // namespace Varn::Kiva::Engine::Memory

namespace vireo::loader {

namespace Mem = Varn::Kiva::Engine::Memory;

// Global operator new and delete ("Vireo.Global").
using LoaderFileMemoryAllocatorDefault = io::FileMemoryAllocatorDefault;

// The loader reads nothing into memory of its own: allocate is always null.
class LoaderFileMemoryAllocatorNoneResource : public io::IFileMemoryAllocator {
public:
    void* allocate(std::size_t size) override;
    void release(void* pointer) override;
};

// A block of the main space under one label; the new owner frees it with global delete.
class LabelledFileMemoryAllocator : public io::IFileMemoryAllocator {
public:
    explicit LabelledFileMemoryAllocator(const char* label) : label_(label) {}
    void* allocate(std::size_t size) override;
    // A failed read's block.
    void release(void* pointer) override;
    const char* label() const { return label_; }

private:
    const char* label_;
};

// Data sheets ("Vireo.Kvq").
class DatasheetAllocator : public LabelledFileMemoryAllocator {
public:
    DatasheetAllocator() : LabelledFileMemoryAllocator("Vireo.Kvq") {}
};

// Text packs ("Vireo.Text").
class TextResourceAllocator : public LabelledFileMemoryAllocator {
public:
    TextResourceAllocator() : LabelledFileMemoryAllocator("Vireo.Text") {}
};

// Quest and talk data ("Vireo.Quest"): a preset buffer when one is given (a larger file is
// reported and refused), else in mode 0 a block of VolatileSpace, in mode 1 (below 0x40000
// bytes) a block of the talk space, and the main space when neither gave one.
class AiDataAllocator : public io::IFileMemoryAllocator {
public:
    static constexpr std::uint32_t kTalkLimit = 0x40000;

    void* allocate(std::size_t size) override;
    // Frees a failed read's block; the preset buffer stays.
    void release(void* pointer) override;

    void setPreset(void* buffer, std::uint32_t size) {
        preset_ = buffer;
        presetSize_ = size;
    }
    void setMode(std::uint32_t mode) { mode_ = mode; }
    // The spaces of modes 0 and 1 (null: that step finds nothing).
    void setSpaces(Mem::Space* volatileSpace, Mem::Space* talkSpace) {
        volatileSpace_ = volatileSpace;
        talkSpace_ = talkSpace;
    }
    // Asked to free one quest pack while the talk space is full; true when it did.
    void setQuestPackFreer(bool (*freer)(std::int32_t request)) { freeQuestPack_ = freer; }
    void* block() const { return block_; }

private:
    void* block_ = nullptr;
    std::uint32_t mode_ = 0;
    void* preset_ = nullptr;
    std::uint32_t presetSize_ = 0;
    Mem::Space* volatileSpace_ = nullptr;
    Mem::Space* talkSpace_ = nullptr;
    bool (*freeQuestPack_)(std::int32_t) = nullptr;
};

// A movable block of a separate heap (128-byte aligned, with the label), locked in place;
// its address is the answer. Off the main thread, unless noWait or once is set, a shortage
// is waited out in 100 ms steps, reported on every step from 2,000 ms on (the count restarts
// while the application is paused). A size the space can never hold fails at once.
class LoaderFileMemoryAllocatorResource : public io::IFileMemoryAllocator {
public:
    static constexpr std::uint32_t kAlignment = 128;
    static constexpr std::uint32_t kRetryMs = 100;
    static constexpr std::uint32_t kReportAfterMs = 2000;

    LoaderFileMemoryAllocatorResource(Mem::Alternative::ISpace* space, const char* label)
        : space_(space), label_(label) {}
    void* allocate(std::size_t size) override;
    // A failed read's block: unlocked and freed.
    void release(void* pointer) override;

    Mem::Alternative::IHandle* handle() const { return handle_; }
    // The block now belongs to the caller (who unlocks and frees it).
    Mem::Alternative::IHandle* takeHandle();
    void setNoWait(bool on) { noWait_ = on; }
    void setOnce(bool on) { once_ = on; }

    // True while the application is paused or its configuration reports a suspended state;
    // the application installs it (null: never paused).
    static void setPauseProbe(bool (*probe)());

private:
    Mem::Alternative::ISpace* space_;
    Mem::Alternative::IHandle* handle_ = nullptr;
    const char* label_;
    bool noWait_ = false;
    bool once_ = false;
};

// GUI resources: movable blocks (128-byte aligned, "Vireo.Resource.GUI") listed with their
// locked addresses under a lock; release finds the block of an address and frees it.
class LoaderFileMemoryAllocatorGuiResource : public io::IFileMemoryAllocator {
public:
    static constexpr std::uint32_t kAlignment = 128;
    static constexpr std::int32_t kListSize = 128;

    explicit LoaderFileMemoryAllocatorGuiResource(Mem::Alternative::ISpace* space);
    ~LoaderFileMemoryAllocatorGuiResource() override;
    void* allocate(std::size_t size) override;
    void release(void* pointer) override;
    // The listed block of an address, or null.
    Mem::Alternative::IHandle* findHandle(const void* address);
    std::int32_t listedCount();

private:
    struct Listed {
        Mem::Alternative::IHandle* handle;
        void* address;
    };
    Mem::Alternative::ISpace* space_;
    ThreadUtil::MutexEx lock_;
    Listed listed_[kListSize] = {};
};

}  // namespace vireo::loader
