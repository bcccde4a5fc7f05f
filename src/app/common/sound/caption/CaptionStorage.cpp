/*
 * Keeps caption files in memory and answers key lookups in them by binary search. A load fetches
 * the block, checks it, converts it in place and only then adds it to the array, so lookups meet
 * converted entries alone. The array, its count and the captions are shared under one mutex, which
 * the public methods take and the private helpers expect to be held. Each caption's block is freed
 * with its array slot.
 */
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/caption/CaptionStorage.h>
#include <plat/os/Process.h>
#include <util/lib_sys/SyncHeap.h>

#include <cstring>

namespace vireo::sound::caption {

namespace {

constexpr std::uint32_t kRoleSystem = 0;
constexpr char kLoadName[] = "vireo::sound::caption::CaptionStorage::loadCaptionFile";
constexpr std::size_t kMaxNameLength = 14;

// Builds the value byte by byte, so it works at any alignment and on any machine order.
std::uint32_t readBig(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The key as the converted entries hold it: four words, compared in order.
struct Key {
    std::uint32_t words[4];
};
// Reading the 16 name bytes as big-endian words makes comparing numbers give the same order as
// comparing bytes, which the binary search needs.
Key keyOf(const FixedName& name) {
    Key key;
    for (int i = 0; i < 4; ++i) key.words[i] = readBig(reinterpret_cast<const std::uint8_t*>(name.chars) + 4 * i);
    return key;
}
bool less(const std::uint32_t* entry, const Key& key) {
    for (int i = 0; i < 4; ++i)
        if (entry[i] != key.words[i]) return entry[i] < key.words[i];
    return false;
}

SyncHeap* workHeap() { return soundWorkHeap("vireo::sound::caption"); }

}  // namespace

const char* checkCaptionFile(const std::uint8_t* data, std::size_t size) {
    if (!data || size < kCaptionHeadSize) return "shorter than its 16-byte head";
    // The count sits in bytes 12 to 15. It is widened to 64 bits so the product cannot wrap: 56
    // bytes hold 2 entries (16 + 2 * 20), while a count of 3 needs 76 and is refused.
    const std::uint64_t count = readBig(data + 12);
    if (kCaptionHeadSize + kCaptionEntrySize * count > size) return "its entries run past its end";
    return nullptr;
}

// Run it once per file, as a second pass on a little-endian machine would swap the words back. The
// head stays unconverted, so callers must keep the returned count.
std::int64_t convertCaptionFile(std::uint8_t* data, std::size_t size) {
    if (checkCaptionFile(data, size)) return -1;
    const std::uint32_t count = readBig(data + 12);
    auto* words = reinterpret_cast<std::uint32_t*>(data + kCaptionHeadSize);
    for (std::size_t i = 0; i < std::size_t(count) * (kCaptionEntrySize / 4); ++i)
        words[i] = readBig(reinterpret_cast<const std::uint8_t*>(words + i));
    return count;
}

std::int32_t findCaptionEntry(const std::uint8_t* data, std::uint32_t count, const FixedName& key) {
    const auto* entries = reinterpret_cast<const std::uint32_t*>(data + kCaptionHeadSize);
    const Key wanted = keyOf(key);
    // Finds the first entry not less than the key, so the first of equal keys wins. With keys A,
    // B, C and B wanted, middle 1 sets high to 1, middle 0 sets low to 1, and entry 1 matches.
    std::uint32_t low = 0, high = count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (less(entries + 5 * std::size_t(middle), wanted)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // A key greater than the last entry ends at count, where there is no entry to compare.
    if (low == count) return -1;
    const std::uint32_t* entry = entries + 5 * std::size_t(low);
    // The fifth word is the value. A stored value of -1 looks the same as a missing key.
    return std::memcmp(entry, wanted.words, sizeof wanted.words) == 0 ? std::int32_t(entry[4]) : -1;
}

// One array slot's data; releaseAt frees the block before deleting this, as there is no destructor
// to do it.
struct CaptionStorage::Caption {
    FixedName name;
    SoundBlock* block;
    std::uint32_t count;

    static void* operator new(std::size_t size) { return allocateSoundPoolObject(size); }
    static void operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }
};

void* CaptionStorage::operator new(std::size_t size) { return allocateSoundHeapBlock(size, "vireo::sound::caption::CaptionStorage"); }
void CaptionStorage::operator delete(void* block, std::size_t size) { freeSoundHeapBlock(block, size); }

CaptionStorage::CaptionStorage(IResourceLoader* loader) : loader_(loader) {
    captions_ = static_cast<Caption**>(workHeap()->allocate(sizeof(Caption*) * kCapacity));
    if (!captions_) plat::os::fatal("vireo::sound::caption::CaptionStorage: no work heap room for the array");
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

// The mutex is closed last because releaseAll still locks it.
CaptionStorage::~CaptionStorage() {
    releaseAll();
    workHeap()->free(captions_, sizeof(Caption*) * kCapacity);
    ThreadUtil::MutexEx::close(&lock_);
}

bool CaptionStorage::loadCaptionFile(const FixedName& name) {
    // Fourteen characters plus the "@" fill 15 of the key's 16 bytes, which leaves the last one
    // zero.
    if (strnlen(name.chars, sizeof name.chars) > kMaxNameLength) {
        VIREO_SOUND_REPORT(kRolePlanner, "%s():  caption name [%.16s] is longer than %d characters", kLoadName,
                           name.chars, int(kMaxNameLength));
        return false;
    }
    FixedName key{};
    key.chars[0] = '@';
    std::memcpy(key.chars + 1, name.chars, kMaxNameLength);
    // Loading and converting happen before the mutex is taken, so lookups do not wait for the
    // file.
    SoundBlock* block = loader_ ? loader_->load(key, nullptr) : nullptr;
    if (!block) {
        VIREO_SOUND_REPORT(kRoleSystem, "%s():  File not found or memory not enough error. for load caption file [%.16s]",
                           kLoadName, name.chars);
        return false;
    }
    auto* bytes = static_cast<std::uint8_t*>(block->Lock());
    const char* bad = checkCaptionFile(bytes, block->GetSize());
    const std::int64_t count = bad ? -1 : convertCaptionFile(bytes, block->GetSize());
    block->Unlock();
    if (bad) {
        VIREO_SOUND_REPORT(kRolePlanner, "%s():  caption file [%.16s] refused: %s", kLoadName, name.chars, bad);
        releaseSoundMemory(block, FixedName{});
        return false;
    }
    ThreadUtil::MutexExLock g(&lock_);
    // The room check has to be made under the mutex, after the load, so a refused block must be
    // released here.
    if (count_ >= kCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  caption [%.16s] refused: the container is full (%d/%d)",
                           kLoadName, name.chars, int(count_), int(kCapacity));
        releaseSoundMemory(block, FixedName{});
        return false;
    }
    captions_[count_++] = new Caption{name, block, std::uint32_t(count)};
    // The warning starts with the 13th caption, since kWarnCount is 16 * 8 / 10 = 12; a 17th is
    // refused above.
    if (count_ > kWarnCount)
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  The remainder of the container's capacity is a little. (%d/%d)",
                           kLoadName, int(count_), int(kCapacity));
    return true;
}

// The caller must hold the mutex. The array is in load order, so the oldest of several equal names
// is found.
std::int32_t CaptionStorage::findIndex(const FixedName& name) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (FixedName::compare(captions_[i]->name, name) == 0) return i;
    return -1;
}

void CaptionStorage::releaseAt(std::int32_t index) {
    Caption* caption = captions_[index];
    releaseSoundMemory(caption->block, FixedName{});
    delete caption;
    // Closing the gap by shifting keeps the load order, on which the choice between equal names
    // depends.
    for (std::int32_t i = index; i + 1 < count_; ++i) captions_[i] = captions_[i + 1];
    --count_;
}

void CaptionStorage::releaseCaption(const FixedName& name) {
    ThreadUtil::MutexExLock g(&lock_);
    const std::int32_t index = findIndex(name);
    if (index < 0) {
        VIREO_SOUND_REPORT(kRolePlanner, "%s():  caption[%.16s] が登録されていないのに削除しようとした",
                           "vireo::sound::caption::CaptionStorage::releaseCaption", name.chars);
        return;
    }
    releaseAt(index);
}

// The mutex is held throughout so that no release can free the block during the search. The block
// itself is locked only for the search and may move afterwards, so its address must not be kept.
std::int32_t CaptionStorage::findCaptionValue(const FixedName& name, const FixedName& key) {
    ThreadUtil::MutexExLock g(&lock_);
    const std::int32_t index = findIndex(name);
    if (index < 0) return -1;
    const Caption* caption = captions_[index];
    const auto* bytes = static_cast<const std::uint8_t*>(caption->block->Lock());
    const std::int32_t value = findCaptionEntry(bytes, caption->count, key);
    caption->block->Unlock();
    return value;
}

// Goes from the end so that releaseAt has nothing to shift.
void CaptionStorage::releaseAll() {
    ThreadUtil::MutexExLock g(&lock_);
    while (count_ > 0) releaseAt(count_ - 1);
}

std::int32_t CaptionStorage::count() {
    ThreadUtil::MutexExLock g(&lock_);
    return count_;
}

}  // namespace vireo::sound::caption
