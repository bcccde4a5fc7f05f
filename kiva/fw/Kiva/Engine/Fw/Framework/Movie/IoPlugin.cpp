/*
 * Serves a decoder's reads of one movie, headers straight from the file and frames through a ring
 * of slots. filePosition_ is where the next file read starts, bufferedPosition_ where the next
 * frame read starts, and the bytes between them are those held in the ring. Idle moves the first
 * forward and ReadFrame the second; a header read or a jump outside the ring empties it and makes
 * the two equal. Open has to come before reading, and SetInfo before Idle can fill anything.
 */
#include <Kiva/Engine/Fw/Framework/Movie/IoPlugin.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows {

void IoRecord::Lock() {
    if (callbacks_.lock) callbacks_.lock(callbacks_.user);
}

void IoRecord::Unlock() {
    if (callbacks_.unlock) callbacks_.unlock(callbacks_.user);
}

// The previous context goes first, so a failed Open leaves the record with none.
bool IoRecord::Open(const void* name, std::uint32_t flags) {
    Close();
    if (!name) return false;
    if (flags & kIoOpenWithHandle) {
        context_ = const_cast<FileContext*>(static_cast<const FileContext*>(name));
        ownsContext_ = false;
        // Offsets count from where the lender's context stands: with it at 1000, offset 24 seeks
        // to 1024. A negative position counts as 0.
        base_ = std::max<std::int64_t>(context_->Position(), 0);
        return true;
    }
    IFile* file = nullptr;
    std::uint64_t id = 0;
    if (!DecodeMovieName(static_cast<const char*>(name), &file, &id) || !file) return false;
    auto* context = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Fw.Framework.Movie.Player")) FileContext(file, id);
    if (!context || !context->Open()) {
        delete context;
        return false;
    }
    context_ = context;
    ownsContext_ = true;
    base_ = 0;
    return true;
}

bool IoRecord::SeekFile(std::uint32_t offset) {
    std::int64_t target = base_ + std::int64_t(offset);
    // The context's seek takes 32 bits; go there from the start in steps that fit.
    context_->Seek(0, 0);
    // Offset 3,000,000,000 with base 0 takes two steps, 2,147,483,647 and then 852,516,353.
    while (target > 0) {
        std::int32_t step = std::int32_t(std::min<std::int64_t>(target, 0x7fffffff));
        context_->Seek(step, 1);
        target -= step;
    }
    return true;
}

std::uint32_t IoRecord::ReadFile(std::uint8_t* destination, std::uint32_t count) {
    std::uint32_t got = 0;
    if (!context_ || context_->Read(destination, count, &got) < 0) got = 0;
    // A short read, even one caused by the end of the file, counts as an error; ReadFrame and Idle
    // return 0 from then on.
    if (got < count) readError_ = true;
    return got;
}

void IoRecord::UpdateDataLeft(bool framePath) {
    std::uint32_t left = fileSize_ > bufferedPosition_ ? fileSize_ - bufferedPosition_ : 0;
    left = std::min(left, ringSize_);
    std::uint32_t buffered = buffered_.load();
    // On the frame path, when less than a whole slot remains beyond what is buffered, only the
    // buffered bytes count. With a 262,144-byte ring holding 200,000 and plenty of file left, the
    // result falls from 262,144 to 200,000.
    if (framePath && std::uint64_t(left) < std::uint64_t(buffered) + kIoSlotSize) left = buffered;
    dataLeft_ = left;
}

std::uint32_t IoRecord::ReadHeader(std::uint32_t offset, void* destination, std::uint32_t size) {
    if (!context_) return 0;
    Lock();
    if (offset != kIoNoOffset && offset != filePosition_) {
        SeekFile(offset);
        filePosition_ = offset;
    }
    std::uint32_t got = ReadFile(static_cast<std::uint8_t*>(destination), size);
    filePosition_ += got;
    bufferedPosition_ = filePosition_;
    // What the ring held no longer follows the buffered position.
    readPointer_ = writePointer_ = ringStart_;
    buffered_ = 0;
    free_ = ringSize_;
    UpdateDataLeft(false);
    Unlock();
    return got;
}

// Rounds up to whole slots and adds 4096 bytes, which SetInfo may lose to alignment; the least is
// two slots plus 4096. A request for 300,000 gives three slots, 393,216 + 4096 = 397,312.
std::uint32_t IoRecord::RingBufferSize(std::uint32_t requested) {
    std::uint64_t r = (std::uint64_t(requested) + kIoSlotSize - 1) / kIoSlotSize * kIoSlotSize;
    return r > 0x3ffff ? std::uint32_t(std::min<std::uint64_t>(r + 4096, 0xffffffffu)) : 0x41000;
}

void IoRecord::SetInfo(void* buffer, std::uint32_t size, std::uint32_t fileSize) {
    Lock();
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer);
    std::uintptr_t aligned = (address + 4095) & ~std::uintptr_t(4095);
    std::uint32_t lost = std::uint32_t(aligned - address);
    // A 266,240-byte buffer that loses 4080 to alignment keeps 262,160, cut to two slots, 262,144.
    // A null or too small buffer leaves no ring, and frame reads then go to the file.
    std::uint32_t usable = buffer && size > lost ? (size - lost) / kIoSlotSize * kIoSlotSize : 0;
    ringStart_ = usable ? reinterpret_cast<std::uint8_t*>(aligned) : nullptr;
    ringSize_ = usable;
    ringEnd_ = ringStart_ ? ringStart_ + usable : nullptr;
    readPointer_ = writePointer_ = ringStart_;
    free_ = usable;
    buffered_ = 0;
    fileSize_ = fileSize;
    Unlock();
}

std::uint32_t IoRecord::CopyFromRing(std::uint8_t* destination, std::uint32_t count) {
    std::uint32_t take = std::min(count, buffered_.load());
    std::uint32_t done = 0;
    while (done < take) {
        // A run stops at the ring's end: 300 bytes wanted with 100 left before the end are copied
        // as 100 and then 200. readPointer_ wraps as soon as it reaches ringEnd_, so a run is
        // never empty.
        std::uint32_t run = std::min<std::uint32_t>(take - done, std::uint32_t(ringEnd_ - readPointer_));
        std::memcpy(destination + done, readPointer_, run);
        readPointer_ += run;
        if (readPointer_ == ringEnd_) readPointer_ = ringStart_;
        done += run;
    }
    buffered_.fetch_sub(take);
    free_.fetch_add(take);
    bufferedPosition_ += take;
    return take;
}

std::uint32_t IoRecord::ReadFrame(std::uint32_t offset, void* destination, std::uint32_t count) {
    if (readError_ || !context_) return 0;
    auto* out = static_cast<std::uint8_t*>(destination);
    // The ring pointers move under the lock: the background step may run on another thread.
    Lock();
    if (offset != kIoNoOffset && offset != bufferedPosition_) {
        // A jump forward inside the buffered bytes keeps the ring: from position 1000 with 5000
        // buffered, offset 4000 drops 3000 and leaves 2000. The skip is at least 1, so ringSize_
        // is not zero in the modulo below.
        if (offset > bufferedPosition_ && offset <= filePosition_ && offset - bufferedPosition_ <= buffered_.load()) {
            std::uint32_t skip = offset - bufferedPosition_;
            std::uint32_t into = std::uint32_t(readPointer_ - ringStart_);
            readPointer_ = ringStart_ + (std::uint64_t(into) + skip) % ringSize_;
            buffered_.fetch_sub(skip);
            free_.fetch_add(skip);
            bufferedPosition_ = offset;
        } else {
            SeekFile(offset);
            filePosition_ = bufferedPosition_ = offset;
            readPointer_ = writePointer_ = ringStart_;
            buffered_ = 0;
            free_ = ringSize_;
        }
    }
    std::uint32_t done = ringStart_ ? CopyFromRing(out, count) : 0;
    if (done < count) {
        // The ring is empty here, so the file position is the buffered position.
        std::uint32_t got = ReadFile(out + done, count - done);
        done += got;
        filePosition_ += got;
        bufferedPosition_ = filePosition_;
        readPointer_ = writePointer_ = ringStart_;
        free_ = ringSize_;
    }
    UpdateDataLeft(true);
    Unlock();
    return done;
}

std::int32_t IoRecord::Idle() {
    if (readError_ || suspended_) return 0;
    // Does not wait for the lock: if it is held elsewhere, or there is no tryLock callback, this
    // step is given up.
    if (!callbacks_.tryLock || !callbacks_.tryLock(callbacks_.user)) {
        if (callbacks_.tryLockFailed) callbacks_.tryLockFailed(callbacks_.user);
        return -1;
    }
    std::uint32_t got = 0;
    if (!context_ || !ringStart_ || free_.load() < kIoSlotSize || filePosition_ >= fileSize_) {
        dataLeft_ = buffered_.load();
    } else {
        std::uint32_t remaining = fileSize_ - filePosition_;
        std::uint32_t block = std::min(remaining, kIoSlotSize);
        // With an empty ring at file position 4096, 126,976 bytes go to the slot's tail, and the
        // next read starts at 131,072, a slot boundary.
        std::uint32_t shift = filePosition_ % kIoSlotSize;
        // Reads keep to slot boundaries of the file; a start inside a slot fills its tail only.
        // That is safe only while the ring is empty, which is the only time it happens.
        if (block < shift || remaining <= kIoSlotSize || buffered_.load() != 0) shift = 0;
        std::uint32_t want = block - shift;
        if (shift + want > kIoSlotSize) want = kIoSlotSize - shift;
        if (shift) readPointer_ = writePointer_ + shift;
        std::uint8_t* slot = writePointer_;
        got = ReadFile(slot + shift, want);
        writePointer_ = slot + kIoSlotSize == ringEnd_ ? ringStart_ : slot + kIoSlotSize;
        filePosition_ += got;
        // The slot is spent whole: what is not filled is not free either.
        free_.fetch_sub(kIoSlotSize - shift);
        buffered_.fetch_add(got);
        highestBuffered_ = std::max(highestBuffered_, buffered_.load());
    }
    if (callbacks_.unlock) callbacks_.unlock(callbacks_.user);
    return std::int32_t(got);
}

std::uint32_t IoRecord::BackgroundControl(std::uint32_t flags) {
    if (flags & kIoSuspend) {
        suspended_ = true;
        // suspended_ is set first, so taking the lock waits out a step in progress and later ones
        // return at once.
        if (flags & kIoWait) {
            Lock();
            Unlock();
        }
    }
    if (flags & kIoResume) {
        suspended_ = false;
        if (flags & kIoWait) Idle();
    }
    return suspended_ ? 1 : 0;
}

void IoRecord::Close() {
    if (!context_) return;
    Lock();
    // A borrowed context stays with its lender; only one made by Open is deleted.
    if (ownsContext_) delete context_;
    context_ = nullptr;
    ownsContext_ = false;
    Unlock();
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows
