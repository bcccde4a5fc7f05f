/*
 * Implements the quick, debug and automatic save creators. The quick creator enciphers and checks
 * its image in place, holds a decoded copy of a loaded image, and can later copy the world-state
 * sections of that copy into a new image. The debug creator passes its steps to stepJob, whose
 * automatic jobs end in the static functions here that write, read and look for a slot file. The
 * keep flag and the quick key are shared by the whole process, the flag as an atomic and the key
 * under a mutex.
 */
#include <app/common/main/SaveDataCreators.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/main/SaveWorkLocal.h>
#include <util/lib_gf/Md5.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GlobalNew.h>

namespace vireo::main {
namespace {

std::atomic<bool> gKeepWorldState{false};
std::mutex gKeyLock;
Gf::SaveCipherKey gQuickKey = QuickSaveDataCreator::kDefaultKey;

std::uint32_t getBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Flattens the section walk into an array, so that restoreWorldState can match section i with
// header i. The pointers are borrowed and the list lives only for one call.
struct SectionList : Gf::SaveDataCreator::IWalker {
    std::vector<Gf::SaveDataSerializer*> sections;
    void visit(Gf::SaveDataSerializer* s) override { sections.push_back(s); }
};

}  // namespace

QuickSaveDataCreator::~QuickSaveDataCreator() { dropHeldImage(); }

// The digest covers all kSize bytes of the name, so bytes after the terminator count too and names
// must be cleared before they are filled. With d[1] = 0x0A, d[3] = 0xFF, d[5] = 0x03 and letter
// 'x' the result is "Q0AFF03x.DAT", which needs 13 bytes with its terminator; a smaller buffer
// gets a cut name.
void QuickSaveDataCreator::makeQuickName(char letter, char* buffer, std::int32_t size, const FixedName& name) {
    if (!buffer || size <= 0) return;
    std::uint8_t d[16];
    Gf::Md5 md5;
    md5.update(name.chars, FixedName::kSize);
    md5.final(d);
    std::snprintf(buffer, std::size_t(size), "Q%02X%02X%02X%c.DAT", d[1], d[3], d[5], letter);
}

void QuickSaveDataCreator::setKeepWorldState(bool keep) { gKeepWorldState.store(keep); }
bool QuickSaveDataCreator::getKeepWorldState() { return gKeepWorldState.load(); }

// The key is copied whole under the lock, so getKey never returns half of an old key and half of a
// new one.
void QuickSaveDataCreator::setKey(const Gf::SaveCipherKey& key) {
    std::lock_guard<std::mutex> hold(gKeyLock);
    gQuickKey = key;
}

Gf::SaveCipherKey QuickSaveDataCreator::getKey() {
    std::lock_guard<std::mutex> hold(gKeyLock);
    return gQuickKey;
}

// Enciphers in place; the last 8 of the size bytes are not part of the length passed on.
void QuickSaveDataCreator::beginWrite(std::uint8_t* buffer, std::int32_t size) {
    Gf::encipherSaveData(cipherKey(), buffer, buffer, size - 8);
}

std::int32_t QuickSaveDataCreator::verifyData(std::uint8_t* buffer, std::int32_t length) {
    return Gf::decipherSaveData(cipherKey(), buffer, buffer, length);
}

void QuickSaveDataCreator::onBegin() { work_.allocate("Vireo.QuickSaveDataCreator"); }
void QuickSaveDataCreator::onEnd() { work_.release(); }
void* QuickSaveDataCreator::allocateBuffer(std::int32_t size) { return work_.allocate(size); }
void QuickSaveDataCreator::freeBuffer(void* pointer) { work_.free(pointer); }

// Only a decoded image is held (never the bytes before decoding, never a rejected image),
// and every load replaces the copy, so the world state restored later is the last one loaded.
void QuickSaveDataCreator::onVerified(std::uint8_t* buffer, std::int32_t length) {
    // For this party record name the earlier copy is dropped as well, so a later restoreWorldState
    // does nothing instead of bringing back the world of an older load.
    if (std::memcmp(db::getPartyRecordName().chars, FixedName::fromText("h_wd_NA0000_a").chars, FixedName::kSize) == 0) {
        dropHeldImage();
        return;
    }
    holdImage(buffer, length);
}

// The old copy goes first, so an empty image or a failed allocation leaves nothing held. For the
// same reason the image must not point into the held copy.
void QuickSaveDataCreator::holdImage(const std::uint8_t* image, std::int32_t length) {
    dropHeldImage();
    if (!image || length <= 0) return;
    held_ = static_cast<std::uint8_t*>(allocateTagged(std::size_t(length), "Vireo.QuickSaveDataCreator"));
    if (!held_) return;
    std::memcpy(held_, image, std::size_t(length));
    // Set only after the copy is complete: held_ and heldSize_ describe the same block or are both
    // empty.
    heldSize_ = length;
}

void QuickSaveDataCreator::dropHeldImage() {
    if (held_) ::operator delete(held_);
    held_ = nullptr;
    heldSize_ = 0;
}

// Copies each world-state section's area of the held image over the same section's area of
// the new image, finding both through their section headers, so areas of other sizes or
// places are never mixed up. The rest of a larger new area is zeroed.
void QuickSaveDataCreator::restoreWorldState(std::uint8_t* image, std::int32_t size) {
    if (!getKeepWorldState() || !held_ || !image) return;
    SectionList list;
    walk(&list);
    const std::int64_t count = std::int64_t(list.sections.size());
    const std::int64_t headers = count * kHeaderSize;
    // Both images must at least hold one header per section, or the header reads below would run
    // past their end.
    if (headers > size || headers > heldSize_) return;
    // The section areas lie back to back after all the headers, so each offset is the header block
    // plus the lengths passed so far. The two offsets drift apart once a section's length differs.
    std::int64_t newAt = headers, heldAt = headers;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* newHeader = image + i * kHeaderSize;
        const std::uint8_t* heldHeader = held_ + i * kHeaderSize;
        const std::int64_t newLength = getBe32(newHeader + 28);
        const std::int64_t heldLength = getBe32(heldHeader + 28);
        FixedName name;
        FixedName::clear(name);
        list.sections[std::size_t(i)]->getName(&name);
        // The new header must carry the registered section's name, the held header must match it,
        // and both areas must end inside their images. Sections restored before a mismatch stay
        // restored.
        if (std::memcmp(newHeader, name.chars, FixedName::kSize) != 0 ||
            std::memcmp(newHeader, heldHeader, FixedName::kSize) != 0 || newAt + newLength > size ||
            heldAt + heldLength > heldSize_) {
            log("the held image's sections differ: world state not restored past here");
            return;
        }
        if (list.sections[std::size_t(i)]->isWorldState()) {
            // A new area of 100 bytes and a held one of 80 gives 80 copied and 20 zeroed; with 120
            // held, 100 are copied and the rest is left out.
            const std::int64_t n = newLength < heldLength ? newLength : heldLength;
            std::memcpy(image + newAt, held_ + heldAt, std::size_t(n));
            std::memset(image + newAt + n, 0, std::size_t(newLength - n));
        }
        // Sections that are not world state are stepped over too, otherwise the next area would be
        // read from the wrong place.
        newAt += newLength;
        heldAt += heldLength;
    }
}

// ---- debug and automatic creators: the automatic-save slot ----

std::int32_t DebugSaveDataCreator::waitWrite(std::uint8_t* buffer, std::int32_t size) {
    return stepJob(job_, kJobAutoWrite, buffer, size, this);
}

std::int32_t DebugSaveDataCreator::readData(std::uint8_t* buffer, std::int32_t size) {
    return stepJob(job_, kJobAutoRead, buffer, size, this);
}

std::int32_t DebugSaveDataCreator::pollRequest() {
    const std::int32_t r = stepJob(job_, kJobAutoCheck, nullptr, 0, this);
    // The count changes only when the job has ended; 0 means it is still running, and a failure
    // counts as no files.
    if (r != 0) checkCount_ = r > 0 ? r : 0;
    return r;
}

void DebugSaveDataCreator::log(const char* text) { debugPrintf("DebugSaveDataCreator: <%s>\n", text); }

void AutoSaveDataCreator::log(const char* text) { debugPrintf("AutoSaveDataCreator: <%s>\n", text); }

void AutoSaveDataCreator::makeFileName(char* buffer, std::int32_t size, const FixedName&, bool) {
    if (buffer && size > 0) std::snprintf(buffer, std::size_t(size), "APP.DAT");
}

std::int32_t AutoSaveDataCreator::writeAutomatic(std::uint8_t* image, std::int32_t size) {
    showAutoSaveIcon();
    std::int32_t slot = kAutoSaveSlot;
    // With flag 23 set and a current slot chosen, the save overwrites that slot; otherwise it goes
    // to the automatic slot.
    if (db::hasDatabaseConfig() && db::getConfigFlag(23) && db::getCurrentSaveSlot() >= 0)
        slot = db::getCurrentSaveSlot();
    std::uint8_t header[kSaveHeaderSize];
    buildSaveHeader(header, true);
    const bool ok = writeSlotFile(slot, header, image, size, nullptr);
    if (ok) {
        // Keeps the icon up for about a second of unpaused time. This blocks the calling thread,
        // which is why the write is run as a job.
        waitUnpaused(1000);
        // A failed write leaves the current slot as it was: it still names a whole file.
        db::setCurrentSaveSlot(slot);
    }
    hideAutoSaveIcon();
    // Told as the slot saves are: the player would otherwise take it for saved.
    if (!ok) noticeFailedSave();
    return ok ? 1 : -1;
}

std::int32_t AutoSaveDataCreator::readAutomatic(std::uint8_t* image, std::int32_t capacity) {
    // Reads the current slot, not a fixed automatic one, so it follows the slot writeAutomatic
    // last stored there.
    const std::int32_t slot = db::getCurrentSaveSlot();
    if (slot < 0 || slot >= kSaveSlotCount) return -1;
    return readSlotImage(slot, image, capacity);
}

std::int32_t AutoSaveDataCreator::checkAutomatic() {
    const std::int32_t slot = db::getCurrentSaveSlot();
    return slot >= 0 && slot < kSaveSlotCount && slotFileExists(slot) ? 1 : -1;
}

}  // namespace vireo::main
