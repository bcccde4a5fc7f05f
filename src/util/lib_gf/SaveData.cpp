/*
 * Packs registered sections into one save image and hands them back on load. The image holds a
 * header per section, then the section areas in the same order, padding to 16 bytes and a tail.
 * Saving, loading and read-only checking are step machines: the owner calls their update function
 * repeatedly, 0 means still running, and 1 or a negative error ends the run. Hooks such as
 * beginWrite and readData do the transfer, while the serializers see only their own area through
 * data, capacity and two cursors. The section list must not change during a run, since headers and
 * areas are matched to it by position.
 */
#include <util/lib_gf/SaveData.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <plat/os/Process.h>
#include <util/lib_gf/LibGfLocal.h>

namespace Gf {

// A list entry from the static pool, never from the heap. It refers to the serializer without
// owning it: unregistering frees the node only.
struct SaveDataCreator::Node {
    Node* next;
    Node* previous;
    SaveDataSerializer* serializer;
};

namespace {

// Rounds up to whole words: 40 nodes would need (40 + 31) / 32 = 2.
constexpr std::int32_t kPoolWords = (SaveDataCreator::kNodePoolSize + 31) / 32;

// Shared by every creator; used only under the creators' locks.
SaveDataCreator::Node* poolNodes() {
    static SaveDataCreator::Node nodes[SaveDataCreator::kNodePoolSize];
    return nodes;
}
// Bit b of word w is set while node w * 32 + b is in use; gPoolUsed counts the set bits and must
// change with them.
std::uint32_t gPoolBits[kPoolWords];
std::int32_t gPoolUsed = 0;

void putU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::uint32_t getU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::int64_t imageSizeFor(std::int64_t sections, std::int64_t areaBytes) {
    // Headers and areas of 100 bytes together round up to 112 before the tail is added. The 64-bit
    // arithmetic lets callers notice totals too large for an int32.
    return ((SaveDataCreator::kHeaderSize * sections + areaBytes + 15) & ~std::int64_t(15)) +
           SaveDataCreator::kTailSize;
}

std::int32_t estimateOf(SaveDataSerializer* s) {
    std::int32_t size = s->getSizeEstimate();
    // A negative estimate counts as an empty area, so later areas cannot move backwards.
    return size < 0 ? 0 : size;
}

}  // namespace

// Counts registrations of all creators together, because they share the pool.
std::int32_t saveNodesInUse() { return gPoolUsed; }

// ---- SaveDataSerializer ----

void SaveDataSerializer::write(const void* bytes, std::int32_t length) {
    if (length <= 0) return;
    // The sum is formed in 64 bits so it cannot wrap. The test on data matters outside a run:
    // releaseBuffer nulls data but leaves capacity at the section's estimate.
    if (std::int64_t(writePos) + length > capacity || !data)
        plat::os::fatal("[SaveData] a section wrote %d bytes past its reserved size of %d", length, capacity);
    std::memcpy(data + writePos, bytes, std::size_t(length));
    writePos += length;
}

void SaveDataSerializer::read(void* bytes, std::int32_t length) {
    if (length <= 0) return;
    // The limit is the section's current size, not the stored one, so a section that has grown
    // since the save reads zeros past its stored bytes instead of failing.
    if (std::int64_t(readPos) + length > capacity || !data)
        plat::os::fatal("[SaveData] a section read %d bytes past its reserved size of %d", length, capacity);
    std::memcpy(bytes, data + readPos, std::size_t(length));
    readPos += length;
}

void SaveDataSerializer::writeU32(std::uint32_t value) {
    std::uint8_t b[4];
    putU32(b, value);
    write(b, 4);
}

std::uint32_t SaveDataSerializer::readU32() {
    std::uint8_t b[4];
    read(b, 4);
    return getU32(b);
}

void SaveDataSerializer::writeWord4(const Varn::Kiva::Engine::Math::Vector& v) {
    std::uint8_t b[16];
    // Copies bit patterns, so every float value survives unchanged. Relies on four 4-byte
    // components lying one after another from x on.
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &(&v.x)[i], 4);
        putU32(b + 4 * i, bits);
    }
    write(b, 16);
}

void SaveDataSerializer::readWord4(Varn::Kiva::Engine::Math::Vector& out) {
    std::uint8_t b[16];
    read(b, 16);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t bits = getU32(b + 4 * i);
        std::memcpy(&(&out.x)[i], &bits, 4);
    }
}

// ---- SaveDataCreator: registration ----

SaveDataCreator::~SaveDataCreator() {
    while (head_) unregisterSerializer(head_->serializer);
    // Set only if a run was still under way; releaseBuffer nulls both pointers at the end of each
    // run.
    if (buffer_) freeBuffer(buffer_);
    if (sectionBuffer_) freeBuffer(sectionBuffer_);
}

// Appends the section, so registration order becomes the order in the image. A section already in
// the list keeps its place and counts as success; null or a full pool returns false.
bool SaveDataCreator::registerSerializer(SaveDataSerializer* serializer) {
    if (!serializer) return false;
    lock();
    for (Node* n = head_; n; n = n->next) {
        if (n->serializer == serializer) {
            unlock();
            return true;
        }
    }
    Node* node = nullptr;
    for (std::int32_t w = 0; w < kPoolWords && !node; ++w) {
        if (gPoolBits[w] == 0xFFFFFFFFu) continue;
        for (std::int32_t b = 0; b < 32; ++b) {
            std::int32_t index = w * 32 + b;
            // The last word can have more bits than nodes: with 40 nodes, bit 8 of word 1 would be
            // index 40.
            if (index >= kNodePoolSize) break;
            if (!(gPoolBits[w] & (1u << b))) {
                gPoolBits[w] |= 1u << b;
                node = &poolNodes()[index];
                break;
            }
        }
    }
    if (!node) {
        unlock();
        detail::debugPrint("[SaveData] all %d section nodes are in use: section not registered\n", kNodePoolSize);
        return false;
    }
    ++gPoolUsed;
    node->serializer = serializer;
    node->next = nullptr;
    node->previous = tail_;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    ++count_;
    unlock();
    return true;
}

// Does nothing for a serializer that is not in the list.
void SaveDataCreator::unregisterSerializer(SaveDataSerializer* serializer) {
    lock();
    for (Node* n = head_; n; n = n->next) {
        if (n->serializer != serializer) continue;
        (n->previous ? n->previous->next : head_) = n->next;
        (n->next ? n->next->previous : tail_) = n->previous;
        // The node's place in the pool gives its bit: index 37 is bit 5 of word 1.
        std::int32_t index = std::int32_t(n - poolNodes());
        gPoolBits[index / 32] &= ~(1u << (index % 32));
        --gPoolUsed;
        --count_;
        std::memset(n, 0, sizeof *n);
        // Has to leave the loop here, since the node's next pointer has just been zeroed.
        break;
    }
    unlock();
}

void SaveDataCreator::walk(IWalker* walker) {
    lock();
    // next is read after the visit, so a visitor must not unregister the section it is given: the
    // zeroed node would end the walk.
    for (Node* n = head_; n; n = n->next) walker->visit(n->serializer);
    unlock();
}

std::int32_t SaveDataCreator::getLoadCapacity(std::int32_t totalSize) {
    // A total of 1000 bytes gives 6096. Computed in 64 bits and then capped, so doubling cannot
    // overflow.
    std::int64_t room = std::int64_t(totalSize) * 2 + 4096;
    return room > 0x7FFFFFF0 ? 0x7FFFFFF0 : std::int32_t(room);
}

std::int32_t SaveDataCreator::getTotalSize() {
    // layOutBuffer gets here with the lock already held by the update functions, so lock() has to
    // allow nesting on one thread.
    lock();
    std::int64_t areas = 0;
    for (Node* n = head_; n; n = n->next) areas += estimateOf(n->serializer);
    std::int64_t total = imageSizeFor(count_, areas);
    unlock();
    if (total > 0x7FFFFFF0) plat::os::fatal("[SaveData] the save image would be %lld bytes", (long long)total);
    return std::int32_t(total);
}

// ---- buffers ----

void* SaveDataCreator::allocateBuffer(std::int32_t size) { return ::operator new(std::size_t(size), std::nothrow); }

void SaveDataCreator::freeBuffer(void* pointer) { ::operator delete(pointer); }

void SaveDataCreator::logf(const char* format, ...) {
    // Longer messages are cut to 255 characters.
    char text[256];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log(text);
}

// Allocates the image buffer and points each section at its own area with both cursors at 0. On
// failure it returns false and leaves the sections as they were.
bool SaveDataCreator::layOutBuffer(bool forLoad) {
    const std::int32_t total = getTotalSize();
    std::int32_t size = total;
    if (forLoad) {
        // An image written when sections were larger must still fit to be read at all.
        std::int32_t room = getLoadCapacity(total);
        // Keeps the buffer at least as large as the current layout, whatever getLoadCapacity
        // returns.
        size = room > total ? room : total;
    }
    void* memory = allocateBuffer(size);
    if (!memory) {
        detail::debugPrint("[SaveData] no memory for a save image of %d bytes\n", size);
        return false;
    }
    // Whatever no section writes, padding and tail included, therefore goes out as zeros.
    std::memset(memory, 0, std::size_t(size));
    buffer_ = static_cast<std::uint8_t*>(memory);
    bufferSize_ = size;
    dataStart_ = buffer_ + kHeaderSize * count_;
    std::uint8_t* at = dataStart_;
    for (Node* n = head_; n; n = n->next) {
        SaveDataSerializer* s = n->serializer;
        s->data = at;
        s->writePos = s->readPos = 0;
        // Asks for the estimate a second time after getTotalSize, so getSizeEstimate must not grow
        // in between or the areas would run past the buffer.
        s->capacity = estimateOf(s);
        at += s->capacity;
    }
    return true;
}

// Also detaches the sections, so a read or write outside a run stops at the null check instead of
// touching freed memory.
void SaveDataCreator::releaseBuffer() {
    if (buffer_) freeBuffer(buffer_);
    if (sectionBuffer_) freeBuffer(sectionBuffer_);
    buffer_ = dataStart_ = sectionBuffer_ = nullptr;
    bufferSize_ = 0;
    for (Node* n = head_; n; n = n->next) {
        SaveDataSerializer* s = n->serializer;
        s->data = nullptr;
        s->writePos = s->readPos = 0;
        s->capacity = estimateOf(s);
    }
}

// ---- save machine ----

std::int32_t SaveDataCreator::updateSave() {
    // The first call builds the image, the second starts the write and later ones poll it. The
    // lock is held within a call, not between calls, and the hooks run under it.
    lock();
    std::int32_t result = 0;
    switch (saveStep_) {
    case 0: {
        saveResult_ = 0;
        onBegin();
        onBeforeSave();
        if (!layOutBuffer(false)) {
            saveResult_ = -1;
            // Step 3 is handled below in this same call, so a failed start still reaches
            // onSaveFinished and onEnd.
            saveStep_ = 3;
            break;
        }
        std::uint8_t* header = buffer_;
        for (Node* n = head_; n; n = n->next, header += kHeaderSize) {
            SaveDataSerializer* s = n->serializer;
            FixedName name;
            FixedName::clear(name);
            s->getName(&name);
            logf("%.16s", name.chars);
            // A skipped section still gets its header and its area, left as zeros, so the layout
            // does not depend on the flag.
            if (!(skipWorldState && s->isWorldState())) s->serialize();
            logf("<%.16s> restsize <%d>\n", name.chars, s->capacity - s->writePos);
            // Headers are stored big-endian whatever the machine's order.
            std::memcpy(header, name.chars, 16);
            putU32(header + 16, s->getVersion());
            putU32(header + 20, s->getRevision());
            putU32(header + 24, 0);
            // Stores the reserved size, not the bytes written: the loader adds these sizes up to
            // find each area.
            putU32(header + 28, std::uint32_t(s->capacity));
        }
        onSerialized(buffer_, bufferSize_);
        saveStep_ = 1;
        break;
    }
    case 1:
        beginWrite(buffer_, bufferSize_);
        saveStep_ = 2;
        break;
    case 2: {
        // 0 means the write is still running; a negative value is an error and a positive one
        // success.
        std::int32_t r = waitWrite(buffer_, bufferSize_);
        if (r != 0) {
            saveResult_ = r;
            saveStep_ = 3;
        }
        break;
    }
    default:
        break;
    }
    if (saveStep_ == 3) {
        releaseBuffer();
        onSaveFinished();
        onEnd();
        saveStep_ = 0;
        // The flag holds for one save only and has to be set again for the next.
        skipWorldState = 0;
        result = saveResult_ < 0 ? saveResult_ : 1;
    }
    unlock();
    return result;
}

// ---- load and read-only machines ----

// Checks every header of the image against the registered sections before anything is
// read, then gives each section an area of its current size holding min(stored, current)
// bytes of its stored area and zeros after them. Returns 0, or -1 with nothing touched.
std::int32_t SaveDataCreator::checkAndPlaceSections(std::int32_t imageLength) {
    const std::int64_t headerBytes = std::int64_t(kHeaderSize) * count_;
    // Must come before the loop, which reads one header per registered section from the buffer.
    if (imageLength < headerBytes + kTailSize) {
        logf("[SaveData] image of %d bytes cannot hold %d section headers\n", imageLength, count_);
        return -1;
    }
    std::int64_t storedAreas = 0, currentAreas = 0;
    const std::uint8_t* header = buffer_;
    for (Node* n = head_; n; n = n->next, header += kHeaderSize) {
        FixedName name;
        // The comparison covers all 16 bytes, so those after a short name must be cleared as they
        // were when saving.
        FixedName::clear(name);
        n->serializer->getName(&name);
        // Compares by position, so a section added, removed or reordered since the save makes the
        // whole image fail.
        if (std::memcmp(header, name.chars, 16) != 0) {
            logf("[SaveData] section <%.16s> expected, the image has <%.16s>\n", name.chars,
                 reinterpret_cast<const char*>(header));
            return -1;
        }
        std::uint32_t stored = getU32(header + 28);
        // Also rejects sizes above the int32 range, which the cast in the copy loop below would
        // turn negative.
        if (stored > std::uint32_t(imageLength)) {
            logf("[SaveData] section <%.16s> claims %u bytes\n", name.chars, stored);
            return -1;
        }
        storedAreas += stored;
        currentAreas += estimateOf(n->serializer);
    }
    // With the sum matching the image length, the copy loop cannot read past the image.
    if (imageSizeFor(count_, storedAreas) != imageLength) {
        logf("[SaveData] image of %d bytes does not match its %d section headers\n", imageLength, count_);
        return -1;
    }
    sectionBuffer_ = static_cast<std::uint8_t*>(allocateBuffer(std::int32_t(currentAreas > 0 ? currentAreas : 1)));
    if (!sectionBuffer_) {
        logf("[SaveData] no memory for %lld bytes of sections\n", (long long)currentAreas);
        return -1;
    }
    std::memset(sectionBuffer_, 0, std::size_t(currentAreas > 0 ? currentAreas : 1));
    const std::uint8_t* from = buffer_ + headerBytes;
    std::uint8_t* to = sectionBuffer_;
    header = buffer_;
    for (Node* n = head_; n; n = n->next, header += kHeaderSize) {
        SaveDataSerializer* s = n->serializer;
        std::int32_t stored = std::int32_t(getU32(header + 28));
        std::int32_t current = estimateOf(s);
        // Stored 100 and current 160 copies 100 and leaves 60 zeros; stored 160 and current 100
        // drops the last 60. from still advances by the stored size, to by the current one.
        std::memcpy(to, from, std::size_t(stored < current ? stored : current));
        s->data = to;
        s->readPos = s->writePos = 0;
        s->capacity = current;
        from += stored;
        to += current;
    }
    return 0;
}

// Step 0 allocates, step 1 polls the read and checks the image, and step 2 restores one section
// per call. The last section also finishes the run in its own call.
std::int32_t SaveDataCreator::updateLoad() {
    lock();
    std::int32_t result = 0;
    switch (loadStep_) {
    case 0:
        saveResult_ = 0;
        loadResult_ = 0;
        onBegin();
        onBeforeLoad();
        if (!layOutBuffer(true)) {
            loadResult_ = -1;
            loadStep_ = 3;
            break;
        }
        loadStep_ = 1;
        break;
    case 1: {
        std::int32_t r = readData(buffer_, bufferSize_);
        // 0 means the data is not there yet, so the next call polls again; a positive value is the
        // number of bytes read.
        if (r == 0) break;
        loadResult_ = r;
        if (r < 0 || r > bufferSize_) {
            if (r > 0) loadResult_ = -1;
            loadStep_ = 3;
            break;
        }
        onDataRead(buffer_, bufferSize_);
        std::int32_t v = verifyData(buffer_, r);
        if (v < 0) {
            loadResult_ = -1;
            loadStep_ = 3;
            break;
        }
        onVerified(buffer_, r);
        // A positive verify result is the plain image without its 8-byte cipher trailer.
        const std::int64_t imageLength = v > 0 ? std::int64_t(v) + 8 : r;
        // The expected size includes the tail, hence the 8 added back: a verify result of 1016
        // stands for an image of 1024. A result claiming more than the r bytes read is refused.
        if (imageLength > r || checkAndPlaceSections(std::int32_t(imageLength)) < 0) {
            loadResult_ = -1;
            loadStep_ = 3;
            break;
        }
        loadNode_ = head_;
        loadStep_ = loadNode_ ? 2 : 3;
        break;
    }
    case 2: {
        SaveDataSerializer* s = loadNode_->serializer;
        std::int32_t index = 0;
        // Counts the nodes before this one to find its header, which holds only while the list is
        // unchanged since step 1.
        for (Node* n = head_; n != loadNode_; n = n->next) ++index;
        const std::uint8_t* header = buffer_ + kHeaderSize * index;
        FixedName name;
        FixedName::clear(name);
        s->getName(&name);
        logf("%.16s", name.chars);
        // Set before deserialize, so that a section can adapt its reading to the stored version
        // and size.
        s->loadedVersion = getU32(header + 16);
        s->loadedRevision = getU32(header + 20);
        s->loadedSize = std::int32_t(getU32(header + 28));
        bool world = s->isWorldState() != 0;
        // worldStateOnly takes precedence: with both flags set, world sections are still read.
        // Other sections are then passed over without any call.
        bool wanted = worldStateOnly ? world : !(skipWorldState && world);
        if (wanted)
            s->deserialize();
        else if (world && skipWorldState)
            s->keepSkippedWorldState();
        loadNode_ = loadNode_->next;
        if (!loadNode_) loadStep_ = 3;
        break;
    }
    default:
        break;
    }
    if (loadStep_ == 3) {
        result = finishLoad();
        loadNode_ = nullptr;
        // Both flags apply to a single load.
        skipWorldState = worldStateOnly = 0;
    }
    unlock();
    return result;
}

// The common end of both load machines: the buffer goes back, the owner hears of it, and
// the result is the error or 1.
std::int32_t SaveDataCreator::finishLoad() {
    // The buffers are freed first, so onLoadFinished and onEnd can no longer look at the image or
    // at section data.
    releaseBuffer();
    onLoadFinished();
    onEnd();
    loadStep_ = 0;
    return loadResult_ < 0 ? loadResult_ : 1;
}

// Shares loadStep_, loadResult_ and the buffers with updateLoad, so only one of the two may be
// under way at a time.
std::int32_t SaveDataCreator::updateReadOnly() {
    lock();
    std::int32_t result = 0;
    switch (loadStep_) {
    case 0:
        saveResult_ = 0;
        loadResult_ = 0;
        onBegin();
        onBeforeLoad();
        loadStep_ = layOutBuffer(true) ? 1 : 3;
        if (loadStep_ == 3) loadResult_ = -1;
        break;
    case 1: {
        std::int32_t r = readData(buffer_, bufferSize_);
        if (r == 0) break;
        loadResult_ = r;
        // Set before the checks, so every way out of this step ends the run in this call.
        loadStep_ = 3;
        if (r < 0) break;
        if (r > bufferSize_ || verifyData(buffer_, r) < 0) {
            loadResult_ = -1;
            break;
        }
        // The owner looks at the verified (deciphered) image; no section is touched.
        onVerified(buffer_, r);
        // Comes after verification here, whereas updateLoad calls onDataRead before verifying.
        onDataRead(buffer_, bufferSize_);
        break;
    }
    default:
        break;
    }
    if (loadStep_ == 3) result = finishLoad();
    unlock();
    return result;
}

// ---- request machine ----

std::int32_t SaveDataCreator::request() {
    // Set before acceptRequest runs, so the hook already sees the request as pending; a result of
    // 0 withdraws it.
    requestPending = 1;
    std::int32_t accepted = acceptRequest();
    if (accepted == 0) requestPending = 0;
    return accepted;
}

// Takes at least three calls: onBegin, a poll that returns non-zero, then onEnd with the single
// return of 1.
std::int32_t SaveDataCreator::updateRequest() {
    switch (requestStep_) {
    case 0:
        if (requestPending) {
            onBegin();
            requestStep_ = 1;
        }
        return 0;
    case 1:
        if (pollRequest() != 0) requestStep_ = 2;
        return 0;
    case 2:
        onEnd();
        requestStep_ = 0;
        // Also drops a request made during the run, so requests do not queue up.
        requestPending = 0;
        return 1;
    default:
        return 0;
    }
}

}  // namespace Gf
