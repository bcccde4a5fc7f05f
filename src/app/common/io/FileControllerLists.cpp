/*
 * Keeps the table of registered file lists and turns file ids into paths and archive places.
 * Adding or removing a list rebuilds searchOrder_, the row of slot indexes that resolveId walks
 * until a list holds the id. The entry found there points into a text chunk, which chunkText
 * inflates into one of two cached buffers and resolveId copies from before it releases listLock_.
 * rebuildSearchOrder and chunkText take no lock themselves and run under their caller's. The
 * describe functions build on resolveId to word messages about an entry.
 */
#include <cstdio>
#include <cstring>

#include <app/common/io/DecompressionStream.h>
#include <app/common/io/FileController.h>
#include <app/common/io/FileControllerMethod.h>
#include <app/common/io/FileObject.h>
#include <app/common/io/IoLocal.h>
#include <plat/fs/File.h>
#include <plat/fs/Path.h>
#include <plat/os/Process.h>

namespace vireo::io {

using ThreadUtil::MutexEx;

std::int32_t FileController::addFileList(std::int32_t group, const void* list, std::uint32_t listSize,
                                         const char* imagePath, std::int32_t shared, std::int32_t retryArgument,
                                         std::int32_t useDebugFolder) {
    // The list is checked before the lock: inflating every chunk must not hold up lookups.
    FileListView view;
    // The third argument tells the check whether the list comes with an archive; the same
    // distinction, kept as kSlotNoImage, later decides how resolveId reads the entry texts.
    if (!checkFileList(list, listSize, imagePath != nullptr, &view)) {
        VIREO_IO_REPORT("[FileList] damaged list of %u bytes refused (group %d)\n", listSize, group);
        return kAddListRefused;
    }

    MutexEx::lock(&listLock_);
    ListSlot* slot = nullptr;
    // A null list pointer is what marks a slot as free, so the lowest free slot is reused, and
    // that index also sets the list's place among others of its group.
    for (ListSlot& s : slots_) {
        if (!s.list) {
            slot = &s;
            break;
        }
    }
    if (!slot) {
        MutexEx::unlock(&listLock_);
        plat::os::fatal("FileController: all %d file-list slots are taken (lists never removed?)", kFileListSlotCount);
    }
    slot->group = group;
    slot->list = view.base;
    slot->view = view;
    slot->enabled = 1;
    std::int32_t result = kAddListOk;
    if (imagePath) {
        const char* folder = useDebugFolder ? dataFolder(1) : dataFolder(0);
        // A refused name or a failed open leaves the handle at -1 but keeps the slot registered:
        // ids still resolve to this list, and only the result code tells the caller that the
        // archive is not there.
        if (!plat::fs::joinDataPath(slot->imagePath, sizeof slot->imagePath, folder, imagePath)) {
            VIREO_IO_REPORT("[FileList] image name <%s> refused\n", imagePath);
            slot->imageHandle = -1;
        } else {
            FileControllerMethod* method = getMethod(useDebugFolder ? kMethodDebug : kMethodFileSystem);
            slot->imageHandle = method->open(slot->imagePath, shared ? (kModeRead | kModeShared) : kModeRead, nullptr);
        }
        slot->alternateHandle = -1;
        if (slot->imageHandle < 0) result = kAddListImageNotOpened;
        // Lists registered with the retry argument also get their reads retried; nothing
        // else ever sets the retry flag.
        slot->flags = (shared ? std::uint32_t(kSlotShared) : 0u) |
                      (retryArgument ? std::uint32_t(kSlotRetryArgument | kSlotRetry) : 0u);
    } else {
        slot->imageHandle = -1;
        slot->alternateHandle = -1;
        slot->flags = kSlotNoImage;
        slot->imagePath[0] = '\0';
    }
    // Until this runs the new slot is in no search order, so it has to happen before the lock is
    // released for lookups to find the list.
    rebuildSearchOrder();
    MutexEx::unlock(&listLock_);
    return result;
}

const char* FileController::imagePathOfSlot(std::int32_t slot) const {
    if (slot < 0 || slot >= kFileListSlotCount) return "";
    return slots_[slot].imagePath;
}

void FileController::noteUnreadableEntry(const FileObject& object, const char* how) const {
    if (!damageNotices_) return;
    // An archive that never opened is missing, not damaged.
    if (object.info.slot >= 0 && object.info.slot < kFileListSlotCount && slots_[object.info.slot].imageHandle < 0)
        how = "cannot be read: the archive did not open";
    std::fprintf(stderr, "archive entry %s (file 0x%02x%08x) in %s %s\n", object.path, unsigned(object.idHigh & 0xFF),
                 unsigned(object.idLow), imagePathOfSlot(object.info.slot), how);
    std::fflush(stderr);
}

// Only kResolveFound counts as found, since a probed path comes from the path builder and not from
// a list. The id is printed as two plus eight hex digits: 0x4000000801 splits into high 0x40 and
// low 0x801 and comes out as 0x4000000801. An id of 0 must not be passed, because resolveId stops
// the program on it.
void FileController::describeEntry(std::uint64_t id, char* out, std::size_t capacity, bool withPath) {
    if (!out || capacity == 0) return;
    char path[256];
    FileImageInfo info;
    const unsigned high = unsigned(id >> 32) & 0xFF;
    const unsigned low = unsigned(id);
    // A list without archive answers only a lookup that asks for no archive place.
    bool found = resolveId(low, high, path, sizeof path, &info) == kResolveFound;
    if (!found && resolveId(low, high, path, sizeof path, nullptr) == kResolveFound) {
        found = true;
        // Slot -1 stands for "no archive" and selects the wordings below that leave out the image
        // path.
        info.slot = -1;
    }
    if (!withPath) {
        if (found && info.slot >= 0)
            std::snprintf(out, capacity, "file 0x%02x%08x in %s", high, low, imagePathOfSlot(info.slot));
        else
            std::snprintf(out, capacity, "file 0x%02x%08x", high, low);
    } else if (!found) {
        std::snprintf(out, capacity, "(file 0x%02x%08x)", high, low);
    } else if (info.slot < 0) {
        std::snprintf(out, capacity, "%s (file 0x%02x%08x)", path, high, low);
    } else {
        std::snprintf(out, capacity, "%s (file 0x%02x%08x) in %s", path, high, low, imagePathOfSlot(info.slot));
    }
}

void FileController::describeUnusableEntry(std::uint64_t id, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return;
    char path[256];
    FileImageInfo info;
    const unsigned high = unsigned(id >> 32) & 0xFF;
    const unsigned low = unsigned(id);
    // Passing info makes resolveId skip lists without an archive, so an id known only to such a
    // list is reported as missing here.
    if (resolveId(low, high, path, sizeof path, &info) != kResolveFound || info.slot < 0) {
        std::snprintf(out, capacity, "(file 0x%02x%08x) is missing from the archives", high, low);
        return;
    }
    const char* image = imagePathOfSlot(info.slot);
    const std::int64_t imageSize = plat::fs::fileSize(image);
    // Widened to 64 bits before multiplying, so a place far into a large archive does not wrap.
    // With an end of 9000, an archive of 4096 bytes is called short, while one of exactly 9000
    // holds the entry and gets the "damaged" wording, as does an archive whose size comes back
    // negative.
    const std::uint64_t end = std::uint64_t(info.sector) * kImageSectorSize + info.storedSize;
    if (imageSize >= 0 && end > std::uint64_t(imageSize))
        std::snprintf(out, capacity, "%s lies past the end of %s, which is short (%lld of %llu bytes)", path, image,
                      static_cast<long long>(imageSize), static_cast<unsigned long long>(end));
    else
        std::snprintf(out, capacity, "%s in %s is damaged", path, image);
}

void FileController::removeFileList(const void* list) {
    MutexEx::lock(&listLock_);
    for (ListSlot& slot : slots_) {
        // The first test keeps a null argument from matching a free slot. Only one slot is cleared
        // per call, so a list registered twice has to be removed twice.
        if (slot.list && slot.list == list) {
            slot.list = nullptr;
            slot.view = FileListView{};
            for (std::int32_t* handle : {&slot.alternateHandle, &slot.imageHandle}) {
                if (*handle >= 0) getMethod(kMethodFileSystem)->close(*handle);
                *handle = -1;
            }
            // The same memory may come back holding another list.
            for (int i = 0; i < 2; ++i) {
                if (chunkCache_[i].list == list) chunkCache_[i].list = nullptr;
            }
            // Has to follow the clearing of slot.list, since the rebuild picks up each slot whose
            // list pointer is set.
            rebuildSearchOrder();
            break;
        }
    }
    MutexEx::unlock(&listLock_);
}

// Touches only lists registered at this moment; one added to the group later starts enabled. The
// search order stays as it is, because resolveId tests the flag while walking.
void FileController::setGroupEnabled(std::int32_t group, std::int32_t enabled) {
    MutexEx::lock(&listLock_);
    for (ListSlot& slot : slots_) {
        if (slot.list && slot.group == group) slot.enabled = enabled;
    }
    MutexEx::unlock(&listLock_);
}

std::int32_t FileController::getImageHandle(std::int32_t slotIndex, std::int32_t* retry) {
    MutexEx::lock(&listLock_);
    std::int32_t handle = -1;
    std::int32_t retryFlag = 0;
    if (slotIndex >= 0 && slotIndex < kFileListSlotCount && slots_[slotIndex].list) {
        const ListSlot& slot = slots_[slotIndex];
        retryFlag = (slot.flags & kSlotRetry) ? 1 : 0;
        // An alternate handle wins unless the slot asks for retries, in which case reads stay on
        // the main archive. The slot keeps ownership of either handle, and removeFileList closes
        // it.
        handle = (slot.alternateHandle >= 0 && !retryFlag) ? slot.alternateHandle : slot.imageHandle;
    }
    MutexEx::unlock(&listLock_);
    if (retry) *retry = retryFlag;
    return handle;
}

// Orders slots by group first and by slot index within a group, so a lower group wins when two
// lists hold the same id. With group 2 in slot 1 and group 0 in slot 5 the result is 5, 1, -1, and
// the first -1 ends the walk in resolveId. Lists in groups outside 0-14 are never entered.
void FileController::rebuildSearchOrder() {
    for (std::int32_t& entry : searchOrder_) entry = -1;
    int next = 0;
    for (int group = 0; group < kFileListGroupCount; ++group) {
        for (int i = 0; i < kFileListSlotCount; ++i) {
            if (slots_[i].list && slots_[i].group == group) searchOrder_[next++] = i;
        }
    }
}

// The decompressed chunk, from one of the two cache buffers; null (reported) when it does
// not inflate as the checked list promised, i.e. the list memory changed.
const char* FileController::chunkText(const ListSlot& slot, std::uint32_t chunkIndex) {
    ++chunkUseCounter_;
    for (int i = 0; i < 2; ++i) {
        if (chunkCache_[i].list == slot.list && chunkCache_[i].chunk == chunkIndex) {
            chunkCache_[i].stamp = chunkUseCounter_;
            return chunkCache_[i].text;
        }
    }
    // Replaces the buffer used longest ago: stamps of 7 and 5 pick buffer 1, and equal stamps pick
    // buffer 0. Text returned earlier may be overwritten here, so a caller must finish with it
    // before the next call.
    ChunkCacheBuffer& buffer = chunkCache_[chunkCache_[1].stamp < chunkCache_[0].stamp ? 1 : 0];
    // The tag is dropped before inflating and set again only on success; otherwise a failed
    // attempt would leave half-written text that still matches its old list and chunk.
    buffer.list = nullptr;
    FileListChunk chunk = fileListChunk(slot.view, chunkIndex);
    DecompressionStream stream;
    stream.acquire();
    // The size is tested first so that inflating cannot run past the buffer. The last byte must be
    // a terminator because resolveId uses strlen on names from lists without an archive.
    if (chunk.size == 0 || chunk.size > kFileListMaxChunkSize ||
        stream.inflateWhole(fileListChunkBytes(slot.view, chunk), chunk.storedSize, buffer.text, chunk.size) !=
            kInflateOk ||
        buffer.text[chunk.size - 1] != '\0') {
        VIREO_IO_REPORT("[FileList] chunk %u of a registered list no longer inflates\n", chunkIndex);
        return nullptr;
    }
    buffer.list = slot.list;
    buffer.chunk = chunkIndex;
    buffer.stamp = chunkUseCounter_;
    return buffer.text;
}

std::int32_t FileController::resolveId(std::uint32_t idLow, std::uint32_t idHigh, char* name, std::int32_t capacity,
                                       FileImageInfo* info) {
    if (!name || capacity < 1) return kResolveBadBuffer;
    if (idLow == 0 && idHigh == 0) plat::os::fatal("FileController::resolveId: file id 0 (an unset id?)");
    if (info) *info = FileImageInfo{};
    name[0] = '\0';
    // Ids above 40 bits are never listed; their low 40 bits must not match.
    const bool listable = idHigh <= 0xFF;
    const std::uint64_t key = fileIdKey(idLow, idHigh);
    // Asked once, before the lock is taken, so the application's callback does not run while
    // listLock_ is held and the answer stays the same for the whole walk.
    const bool voiceGroup = voiceCheck_ && voiceCheck_();

    MutexEx::lock(&listLock_);
    std::int32_t found = -1;
    std::int32_t entryIndex = -1;
    for (int i = 0; listable && i < kFileListSlotCount && searchOrder_[i] >= 0; ++i) {
        const ListSlot& slot = slots_[searchOrder_[i]];
        // A caller that wants an archive place cannot be served by a list without one, so the walk
        // goes on to later lists that may hold the same id.
        if (info && (slot.flags & kSlotNoImage)) continue;
        if (!slot.list) continue;
        if (slot.group == 2 && !voiceGroup) continue;
        if (slot.enabled == 0) continue;
        entryIndex = findFileListEntry(slot.view, key);
        if (entryIndex >= 0) {
            found = searchOrder_[i];
            break;
        }
    }
    if (found < 0) {
        MutexEx::unlock(&listLock_);
        // The builder is a fallback only for callers that pass info and only while the default
        // method is not the image one; a plain name lookup of an unlisted id ends as not found.
        if (!info || defaultMethod_ == kMethodImage || !pathBuilder_) return kResolveNotFound;
        return pathBuilder_(idLow, idHigh, name, capacity) ? kResolveProbed : kResolveNotFound;
    }

    const ListSlot& slot = slots_[found];
    FileListEntry entry = fileListEntry(slot.view, std::uint32_t(entryIndex));
    const char* text = chunkText(slot, entry.chunk);
    if (!text) {
        MutexEx::unlock(&listLock_);
        return kResolveNotFound;
    }
    text += entry.textOffset;
    const char* path;
    std::uint32_t pathLength;
    if (slot.flags & kSlotNoImage) {
        path = namesOnlyEntryPath(text);
        pathLength = std::uint32_t(std::strlen(path));
    } else {
        FileImageInfo place;
        EntryTextForm form = parseImageEntryText(text, &place, &path, &pathLength);
        if (form == EntryTextForm::Malformed) {  // the checked list promised otherwise
            MutexEx::unlock(&listLock_);
            VIREO_IO_REPORT("[FileList] entry of id 0x%02x%08x is malformed\n", idHigh, idLow);
            return kResolveNotFound;
        }
        if (form == EntryTextForm::Image && info) {
            place.slot = std::int16_t(found);
            *info = place;
        }
    }
    // A long path is cut, not refused: with a capacity of 256, a path of 300 characters keeps its
    // first 255. The copy must be made under the lock, since path may point into a chunk buffer
    // that another lookup could refill.
    std::uint32_t copy = pathLength < std::uint32_t(capacity - 1) ? pathLength : std::uint32_t(capacity - 1);
    std::memcpy(name, path, copy);
    name[copy] = '\0';
    MutexEx::unlock(&listLock_);

    // A name starting with a space means the list knows the id but has no usable path for it. The
    // builder is asked here whatever the default method is and even without info, unlike for an
    // unlisted id.
    if (name[0] == ' ') {
        if (pathBuilder_ && pathBuilder_(idLow, idHigh, name, capacity)) return kResolveProbed;
        if (info) *info = FileImageInfo{};
        return kResolveNotFound;
    }
    // Tests the name as copied, after any cut, because that is what the caller will join to a data
    // folder. An empty name skips the test and is returned as found.
    if (copy > 0 && !plat::fs::isSafeDataName(name)) {
        VIREO_IO_REPORT("[FileList] id 0x%02x%08x names <%s>, which could leave the data folder\n", idHigh, idLow, name);
        if (info) *info = FileImageInfo{};
        name[0] = '\0';
        return kResolveNotFound;
    }
    return kResolveFound;
}

}  // namespace vireo::io
