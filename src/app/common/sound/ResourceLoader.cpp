/*
 * Fetches a named sound file into a movable block and, when the data is an XKQ pack, cuts one
 * child block per entry out of it. Both load and loadResourceFileToVRam ask the MemoryBank for a
 * kept copy first and turn to the file when it has none. load reads the file whole and cuts the
 * children itself, while the streamed path leaves both to a host function that calls back through
 * LoadListener. In both, a pack that loses some entries is still returned; it is given up when
 * entries failed and the item list is empty.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileStreamListener.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/SoundLoaderHost.h>
#include <app/common/sound/SoundPackageStream.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GameHeapService.h>

#include <algorithm>
#include <cstring>

namespace vireo::sound {
namespace {

constexpr const char kNoHandle[] = "サウンド: 音素材 [%.16s] を読み込むためのハンドルが取得出来ない";
constexpr const char kNoChild[] = "サウンド: 音素材 [%.16s] を読み込むためのチャイルドハンドル[%.16s]が取得出来ない";
constexpr const char kNoChildAtAll[] =
    "サウンド: 音素材 [%.16s] を読み込むための全てのチャイルドハンドルが取得出来ないため、読み込みを破棄します";

// The size test comes first so that a file of fewer than three bytes is not read past its end.
bool isPackage(const std::uint8_t* data, std::uint32_t size) { return size >= 3 && std::memcmp(data, "XKQ", 3) == 0; }

// The sound file allocator of a whole-file read. A read that fails after the block was made
// gives the block back through release: it was never accounted, so it is freed here.
class FileMemoryAllocator final : public io::IFileMemoryAllocator {
public:
    // Covers the failed attempts: a block still held when the allocator goes out of scope is
    // freed, while takeBlock has cleared handle_ after a success.
    ~FileMemoryAllocator() override { drop(); }
    void* allocate(std::size_t size) override {
        // One block at a time: a second request would overwrite handle_ and lose the first block.
        // The upper limit is the largest int32 value, so the cast below cannot turn negative.
        if (handle_ || size == 0 || size > 0x7FFFFFFF) return nullptr;
        handle_ = allocateSoundMemory(static_cast<std::int32_t>(size));
        return handle_ ? handle_->Lock() : nullptr;
    }
    void release(void*) override { drop(); }
    // The block of a read that succeeded, unlocked; the allocator forgets it.
    SoundBlock* takeBlock() {
        // Undoes the Lock made in allocate and clears handle_, which hands the block to the
        // caller. Without the clear, the destructor would free a block that is in use.
        SoundBlock* handle = handle_;
        if (handle) handle->Unlock();
        handle_ = nullptr;
        return handle;
    }

private:
    void drop() {
        if (!handle_) return;
        handle_->Unlock();
        if (auto* space = handle_->GetSpace()) space->FreeHandle(handle_);
        handle_ = nullptr;
    }
    SoundBlock* handle_ = nullptr;
};

// Records the entries the streamed read cuts, and reports what goes wrong.
class LoadListener final : public loader::ILoadVideoMemoryListener {
public:
    LoadListener(const FixedName& name, SoundPackItemList* items) : name_(name), items_(items) {}
    void onEntryLoaded(const FixedName& entry, loader::StreamHandle* child) override {
        // A full list marks the load as failed but cannot stop the read; loadResourceFileToVRam
        // weighs the flag against the item count afterwards.
        if (!items_->append(name_, entry, child)) failed = true;
    }
    void onNoFile() override {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音素材 [%.16s] のファイルが存在しない(File not found)",
                           name_.chars);
    }
    void onNoMemory() override {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音素材 [%.16s] を読み込むためのメモリが足りない", name_.chars);
    }
    void onNoHandle() override {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, kNoHandle, name_.chars);
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "サウンド: このメッセージが出力されて制御がストールするのは、Loader.cppが永久ループになっているためです");
    }
    void onEntryFailed(const FixedName& entry) override {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, kNoChild, name_.chars, entry.chars);
        failed = true;
    }
    bool failed = false;

private:
    FixedName name_;
    SoundPackItemList* items_;
};

}  // namespace

// A refused child stays with the caller and count is unchanged: with capacity 2, a third append
// returns false and leaves the two records as they were.
bool SoundPackItemList::append(const FixedName& resource, const FixedName& name, SoundBlock* child) {
    if (!items || count >= capacity) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  [%.16s] の項目 [%.16s] が一覧 (%d) に入らない", __func__,
                           resource.chars, name.chars, capacity);
        return false;
    }
    items[count++] = {name, child};
    return true;
}

// A missing heap service and a failed allocation both end in bad_alloc, since this form of
// operator new must not return null.
void* ResourceLoader::operator new(std::size_t size) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->allocateSoundObject(static_cast<std::uint32_t>(size)) : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
}

// The pool takes the size back with the block. The virtual destructor of IResourceLoader makes a
// delete through the interface arrive here with the size of ResourceLoader.
void ResourceLoader::operator delete(void* block, std::size_t size) {
    if (GameHeapService* service = getGameHeapService()) service->freeSoundObject(block, static_cast<std::uint32_t>(size));
}

SoundBlock* ResourceLoader::loadResourceFile(const FixedName& name) {
    const std::uint64_t id = getSoundFileId(name);
    if (id == kNoFileId) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音素材 [%.16s] のファイルが見つからない", name.chars);
        return nullptr;
    }
    // A negative size becomes 0, so that the unsigned cast below cannot turn it into a huge trim
    // request.
    const std::int64_t size = std::max<std::int64_t>(soundFileSize(id), 0);
    MemoryBank* bank = MemoryBank::getInstance();
    for (std::int32_t attempt = 1; attempt <= kReadAttempts; ++attempt) {
        // The request grows by one file size per attempt: a 10 MB file passes 10 MB first, then 20
        // MB, up to 80 MB on the eighth. The product is 64-bit and capped before the cast, which
        // would otherwise wrap a large value to a small one.
        bank->trim(static_cast<std::uint32_t>(std::min<std::int64_t>(attempt * size, 0xFFFFFFFF)));
        // Made anew for each attempt, so a block left by a failed read is freed before the next
        // trim.
        FileMemoryAllocator allocator;
        std::int32_t read = 0;
        void* data = nullptr;
        {
            // Held for the read alone; the inner scope ends it before the block is taken over or
            // freed.
            SoundFileReadLock g;
            data = soundReadFile(id, &read, &allocator);
        }
        if (data) return allocator.takeBlock();
    }
    VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音ファイル [%.16s] が見つからない", name.chars);
    VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音ファイル[%.16s] が見つからないか、メモリ不足か、読み込み失敗",
                       name.chars);
    return nullptr;
}

bool ResourceLoader::cutChildren(const FixedName& name, SoundBlock* block, std::uint8_t* address, std::uint32_t size,
                                 SoundPackItemList* items) {
    // A package that does not fit its block is refused untouched: none of its entries is made.
    if (!ds::XkqPackage::relocate(address, size)) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音素材 [%.16s] のパッケージが壊れている", name.chars);
        reportDamagedSoundFile(name, nullptr, "its package table does not fit it");
        return false;
    }
    const std::uint32_t count = ds::XkqPackage::entryCount(address, size);
    // The first byte after the entry table, computed in 64 bits so that a large count cannot wrap
    // it to a small value. An entry starting below it would overlap the header or the table and is
    // refused.
    const std::uint64_t tableEnd = ds::kXkqHeaderSize + std::uint64_t(count) * ds::kXkqEntrySize;
    bool failed = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        FixedName entry{};
        std::uint32_t offset = 0, length = 0;
        // Copied before the entry is checked, so that a refused entry can still be named in the
        // report.
        std::memcpy(entry.chars, address + ds::kXkqHeaderSize + i * ds::kXkqEntrySize, FixedName::kMaxLength);
        const bool inside = ds::XkqPackage::entryAt(address, size, i, nullptr, &offset, &length) && offset >= tableEnd;
        SoundBlock* child = inside ? createChildBlock(block, offset, length) : nullptr;
        if (!child) {
            VIREO_SOUND_REPORT(kRoleSoundPlanner, kNoChild, name.chars, entry.chars);
            failed = true;
            // A bad entry costs only itself: if the third of five lies outside the block, the
            // other four can still be appended, and the result is false.
            continue;
        }
        if (!items->append(name, entry, child)) {
            // No record points to this child, so it goes back to its parent here; later code would
            // have no way to find it.
            block->ReleaseSubHandle(child);
            failed = true;
        }
    }
    return !failed;
}

SoundBlock* ResourceLoader::load(const FixedName& name, SoundPackItemList* items) {
    MemoryBank* bank = MemoryBank::getInstance();
    SoundBlock* block = bank->take(name);
    if (!block) {
        block = loadResourceFile(name);
        if (!block) {
            VIREO_SOUND_REPORT(kRoleSoundPlanner, kNoHandle, name.chars);
            return nullptr;
        }
        // A cached block is still counted; only a block just read is new to the budget.
        bank->account(block, true);
    }
    auto* address = static_cast<std::uint8_t*>(block->Lock());
    const std::uint32_t size = block->GetSize();
    bool failed = false;
    // Without an item list a pack is returned as one plain block, and its table is left
    // unrelocated.
    if (items && address && isPackage(address, size)) failed = !cutChildren(name, block, address, size, items);
    // Entries stay offsets from the package start, so the block may move as soon as it is unlocked.
    block->Unlock();
    // An intact pack with no entries passes, because failed stays false. The count includes
    // records that were in the list on entry, so the test means "no entry of this pack" just for a
    // list that came in empty.
    if (failed && items->count == 0) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, kNoChildAtAll, name.chars);
        bank->release(block, FixedName{});
        return nullptr;
    }
    return block;
}

SoundBlock* ResourceLoader::loadResourceFileToVRam(const FixedName& name, SoundPackItemList* items) {
    if (!items) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  項目一覧が 0", __func__);
        return nullptr;
    }
    auto read = soundLoaderHost().streamedRead;
    if (!read) {
        debugPrintf("[Sound] no streamed read installed: [%.16s] not loaded\n", name.chars);
        return nullptr;
    }
    MemoryBank* bank = MemoryBank::getInstance();
    // The listener lives on this stack frame, so the streamed read has to make its callbacks
    // before it returns.
    LoadListener listener(name, items);
    SoundBlock* block = bank->take(name);
    if (block) {
        // The data is already in memory, so no file id is given; the call is made for the
        // callbacks that fill items.
        read(loader::kNoneFileId, &listener, block);
    } else {
        const std::uint64_t id = getSoundFileId(name);
        if (id == kNoFileId) {
            VIREO_SOUND_REPORT(kRoleSoundPlanner, "サウンド: 音素材 [%.16s] のファイルが見つからない(辞書に未登録)",
                               name.chars);
            return nullptr;
        }
        block = read(id, &listener, nullptr);
    }
    if (!block) return nullptr;
    if (listener.failed && items->count == 0) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner, kNoChildAtAll, name.chars);
        bank->release(block, FixedName{});
        return nullptr;
    }
    return block;
}

}  // namespace vireo::sound
