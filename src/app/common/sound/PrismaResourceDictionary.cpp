/*
 * Remembers the latest translation for a name's front part and rebuilds full names from it. The
 * listener cuts a translated source name after its first '_' and records the result under that
 * key; lookup cuts the requested name the same way and puts its suffix behind the stored
 * translation. The entries form a flat array searched from the start, written under the exclusive
 * lock and read under the shared one.
 */
#include <app/common/sound/PrismaResourceDictionary.h>
#include <app/common/sound/SoundName.h>
#include <app/common/sound/SoundReport.h>
#include <util/lib_sys/GameHeapService.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace vireo::sound {
namespace {

std::atomic<PrismaResourceDictionary*> gInstance{nullptr};
std::mutex gInstanceLock;

// The name up to and including its first '_'; false without one.
bool splitKey(const FixedName& name, FixedName* key, FixedName* suffix) {
    char text[FixedName::kSize];
    terminatedName(name, text);
    // "ab_cd_e" gives the key "ab_" and the suffix "cd_e"; a name ending in its first '_' has an
    // empty suffix.
    const char* underscore = std::strchr(text, '_');
    if (!underscore) return false;
    *key = FixedName::fromText(text, std::size_t(underscore + 1 - text));
    if (suffix) *suffix = FixedName::fromText(underscore + 1);
    return true;
}

}  // namespace

void* PrismaResourceDictionary::operator new(std::size_t size) {
    void* block = getGameHeapService()->soundHeap().allocate(std::uint32_t(size));
    if (!block) throw std::bad_alloc();
    return block;
}

void PrismaResourceDictionary::operator delete(void* block, std::size_t size) {
    if (block) getGameHeapService()->soundHeap().free(block, std::uint32_t(size));
}

// The entries are raw heap memory: a slot gets its first value when record appends to it, so reads
// must stay below count_.
PrismaResourceDictionary::PrismaResourceDictionary(PrismaResourceTranslator* translator)
    : translator_(translator),
      entries_(static_cast<Entry*>(getGameHeapService()->soundHeap().allocate(sizeof(Entry) * kCapacity))) {
    // Done once the members are built, since from here on a translation can call record.
    if (translator_) translator_->addListener(&listener_);
}

PrismaResourceDictionary::~PrismaResourceDictionary() {
    // Unregistered before the array goes, because a callback writes into it. The translator must
    // therefore still be alive here.
    if (translator_) translator_->removeListener(&listener_);
    getGameHeapService()->soundHeap().free(entries_, sizeof(Entry) * kCapacity);
}

PrismaResourceDictionary* PrismaResourceDictionary::getInstance() {
    if (PrismaResourceDictionary* d = gInstance.load()) return d;
    std::lock_guard<std::mutex> g(gInstanceLock);
    if (!gInstance.load()) gInstance.store(new PrismaResourceDictionary(nullptr));
    return gInstance.load();
}

void PrismaResourceDictionary::setInstance(PrismaResourceDictionary* dictionary) {
    std::lock_guard<std::mutex> g(gInstanceLock);
    delete gInstance.exchange(dictionary);
}

void PrismaResourceDictionary::record(const FixedName& key, const FixedName& translated) {
    thread::ExclusiveLock g(lock_);
    // The search comes first, so that a stored key always takes its newest name.
    for (std::int32_t i = 0; i < count_; ++i)
        if (entries_[i].key == key) {
            entries_[i].translated = translated;
            return;
        }
    if (count_ >= kCapacity) {
        if (!fullReported_) {
            fullReported_ = true;
            VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  %d mode voices are kept already: [%.16s] is not",
                               __func__, kCapacity, key.chars);
        }
        return;
    }
    entries_[count_++] = Entry{key, translated};
    // Above 80 percent in whole numbers: 12 entries give 120 against 128 and stay quiet, 13 give
    // 130, so each new key from the 13th on prints.
    if (count_ * 10 > kCapacity * 8)
        debugPrintf("[Sound] Prisma dictionary: %d of %d entries used\n", count_, kCapacity);
}

FixedName PrismaResourceDictionary::lookup(const FixedName& name) {
    if (PrismaResourceTranslator::isMbvName(name)) return name;
    FixedName key{}, suffix{};
    if (!splitKey(name, &key, &suffix)) return FixedName{};
    // Splitting needs no shared state, so the lock starts here. It is held to the end because
    // found points into entries_, where record may replace the translation.
    thread::SharedLock g(lock_);
    const Entry* found = nullptr;
    for (std::int32_t i = 0; i < count_ && !found; ++i)
        if (entries_[i].key == key) found = &entries_[i];
    if (!found) return count_ >= kCapacity ? name : FixedName{};
    char out[FixedName::kSize + 1];
    const int written = std::snprintf(out, sizeof out, "%.16s%.16s", found->translated.chars, suffix.chars);
    // snprintf returns the length of the uncut text, so a result too long for out is noticed too:
    // a translation of 10 characters and a suffix of 6 make 16 and are refused.
    if (written < 0 || std::size_t(written) > FixedName::kMaxLength) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner,
                           "サウンド: cutクリップのモードボイスResource名s[%.16s]が不正です(期待されるResource名が15文字を越えている)。",
                           found->translated.chars);
        return FixedName{};
    }
    return FixedName::fromText(out);
}

std::int32_t PrismaResourceDictionary::count() {
    thread::SharedLock g(lock_);
    return count_;
}

void PrismaResourceDictionary::Listener::onTranslated(const FixedName& source, const FixedName& translated) {
    FixedName key{};
    // A source name without '_' has no key and leaves the dictionary as it is.
    if (splitKey(source, &key, nullptr)) owner_->record(key, translated);
}

}  // namespace vireo::sound
