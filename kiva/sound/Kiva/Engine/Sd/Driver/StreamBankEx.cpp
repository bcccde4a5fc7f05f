/*
 * Drives a one-sound stream bank through a state machine, one state per read-thread event. The
 * first states collect the file head in the caller's buffer across possibly short reads, the parse
 * state splits that buffer into ring, work area and head copy, and the stream state then keeps the
 * ring filled. Steps advance write_ and fileOffset_, while the sound's transfer advances read_
 * through Consume and WrapLoop; lock_ guards what the two sides share. A reset is only requested
 * by other callers and carried out by the next step.
 */
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/StreamBankEx.h>
#include <Kiva/Engine/Sd/Driver/StreamDataTransfer.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/os/Thread.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

using namespace Qzb;
using Guard = plat::os::ScopedCriticalSection;

namespace {

constexpr std::uint32_t kTableHeaderOffset = 48;
// Ring granule for Ogg data: the ring's start address, its length and the restart position after a
// loop end are all multiples of it.
constexpr std::uint32_t kOggUnit = 1024;

// Works for units that are not powers of two, as ADPCM block sizes may be: 1000 with unit 140
// gives 1120. The unit must not be 0.
std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
    return (value + unit - 1) / unit * unit;
}

}  // namespace

std::int32_t StreamBankEx::StreamReaderAdapter::Read(const StreamReadRequest& request) {
    // With a ring of 4096 bytes, 2049 buffered bytes answer 0 and 2048 still read. CallReader
    // fills in ringSize for a running stream only, and a size of 0 would be a division by zero
    // here.
    if (request.ringSize > 0 && double(float(request.buffered)) / double(float(request.ringSize)) > 0.5) return 0;
    if (!lower_) return -1;
    const std::uint64_t count = lower_->Read(request.destination, request.offset, request.size);
    if (count == ~std::uint64_t(0)) return -1;
    return std::int32_t(std::uint32_t(count));
}

// A null buffer forces the size to 0, so the first step refuses it instead of reading into it. The
// bank counts as ready before anything is read; a failed or refused head clears that again.
StreamBankEx::StreamBankEx(BankContainer* owner, std::uint32_t bankId, IStreamReaderEx* reader, void* buffer,
                           std::uint32_t size)
    : ActualBank(owner, nullptr, 0, bankId),
      reader_(reader),
      initialStart_(static_cast<std::uint8_t*>(buffer)),
      start_(static_cast<std::uint8_t*>(buffer)),
      size_(buffer ? size : 0) {
    soundCount_ = 1;
    flags_ = kStream | kReady;
}

StreamBankEx::StreamBankEx(BankContainer* owner, std::uint32_t bankId, IStreamLowerReader* lower, void* buffer,
                           std::uint32_t size)
    : StreamBankEx(owner, bankId, static_cast<IStreamReaderEx*>(nullptr), buffer, size) {
    // reader_ points into this object, which holds only because the bank cannot be copied.
    adapter_ = StreamReaderAdapter(lower);
    reader_ = &adapter_;
}

StreamBankEx::~StreamBankEx() {
    Unregister();
    // A step of this bank may still be running on the thread: it must end before the bank goes.
    while (HasPendingRequests(GetId())) {
        // Repeated on each turn because a running step may have tested kRegistered just before
        // Unregister cleared it, and then queue one more request.
        CancelRequests(GetId());
        plat::os::sleepMilliseconds(1);
    }
    // The heap's memory is part of the caller's buffer, so the heap lets go of it before the bank
    // ends.
    poolHeap_.Setup(nullptr, 0);
}

// ---- Look-ups

const std::uint8_t* StreamBankEx::GetSoundRecord(std::int32_t index) {
    Guard guard(lock_);
    return index == 0 ? sound_ : nullptr;
}
const std::uint8_t* StreamBankEx::GetTrackData(std::int32_t index) {
    Guard guard(lock_);
    return index == 0 ? track_ : nullptr;
}
const std::uint8_t* StreamBankEx::GetAudioEntry(std::int32_t index) {
    Guard guard(lock_);
    return index == 0 ? audio_ : nullptr;
}
const std::uint8_t* StreamBankEx::GetSoundParam(std::int32_t index) {
    Guard guard(lock_);
    return index == 0 ? param_ : nullptr;
}
// One past the head copy, so that a reader of the audio entry can bound its extra data.
const std::uint8_t* StreamBankEx::GetAudioEntryEnd() {
    Guard guard(lock_);
    return headCopy_ ? headCopy_ + headSize_ : nullptr;
}

// A label is the bank number times 1000 plus the sound's number: bank 12 with sound 34 answers to
// 12034. The result is index 0 or -1, as there is one sound.
std::int32_t StreamBankEx::FindSoundIndex(std::int32_t label) {
    Guard guard(lock_);
    if (!sound_ || label < 0) return -1;
    return label == bankNumber_ * 1000 + U16(sound_ + kSoundNumberAt) ? 0 : -1;
}
// The lock is taken twice, once per call. A reset between the two makes the second call return
// null, not a stale record.
const std::uint8_t* StreamBankEx::FindSoundRecord(std::int32_t label) {
    return FindSoundIndex(label) == 0 ? GetSoundRecord(0) : nullptr;
}
const std::uint8_t* StreamBankEx::FindSoundParam(std::int32_t label) {
    return FindSoundIndex(label) == 0 ? GetSoundParam(0) : nullptr;
}
// The header is tested for null but not compared: the bank has one sound, so its attribute answers
// for any header.
const std::uint8_t* StreamBankEx::FindSoundAttribute(const std::uint8_t* header, bool) {
    Guard guard(lock_);
    return header ? attribute_ : nullptr;
}

// ---- Service

void StreamBankEx::StartService() {
    if (GetFlags() & kRegistered) return;
    // Set before queueing, since the event may run at once on the read thread and would not queue
    // its successor if it found the flag clear.
    SetFlag(kRegistered, true);
    if (QueueEvent(GetId(), this) == 0) SetFlag(kRegistered, false);
}

void StreamBankEx::Unregister() {
    if (!(GetFlags() & kRegistered)) return;
    // Cleared before the cancel, so that a step running now does not queue itself again after its
    // request has been removed.
    SetFlag(kRegistered, false);
    CancelRequests(GetId());
}

// The first sound to ask becomes the owner and may ask again; another sound gets false until the
// owner releases the stream.
bool StreamBankEx::AcquireStream(const void* sound) {
    if (!owner_) owner_ = sound;
    if (owner_ != sound) return false;
    // Also when an earlier start found no free request.
    StartService();
    return true;
}

bool StreamBankEx::ReleaseStream(const void* sound) {
    if (owner_ != sound) return false;
    owner_ = nullptr;
    Unregister();
    return true;
}

// Only marks the request. The positions and look-ups stay as they are until StepReset runs on the
// read thread, but GetBufferState answers false from here on.
void StreamBankEx::ResetStream() {
    Guard guard(lock_);
    state_ = kStateReset;
    streamFlags_.fetch_and(std::uint8_t(~kRunning));
}

bool StreamBankEx::GetBufferState(std::int32_t* buffered, std::int32_t* ringSize) {
    if (state_ != kStateStream) return false;
    if (buffered) *buffered = std::int32_t(GetBufferedBytes());
    if (ringSize) *ringSize = std::int32_t(GetRingSize());
    return true;
}

// ---- Ring

const std::uint8_t* StreamBankEx::GetReadPointer() {
    Guard guard(lock_);
    const std::uint32_t ring = ringSize_;
    // read_ and write_ are running counts, not positions; the remainder gives the place in the
    // ring. With a ring of 4096, a count of 5000 is byte 904.
    return ring ? start_ + read_ % ring : nullptr;
}

// Gives the bytes readable in one piece, stopping at the end mark and at the ring's physical end.
// With ring 4096, read 4000, write 4500 and mark 4400, 500 are buffered, 400 lie before the mark
// and 96 before the ring's end, so the answer is 96.
std::uint32_t StreamBankEx::GetReadableBytes() {
    Guard guard(lock_);
    const std::uint32_t ring = ringSize_;
    if (!ring) return 0;
    const std::uint32_t r = read_;
    std::uint32_t n = write_ - r;
    const std::uint32_t mark = endMark_;
    if (mark != kNoMark) n = std::min(n, mark > r ? mark - r : 0);
    return std::min(n, ring - r % ring);
}

// Callers must not pass more than GetReadableBytes gave: a read count beyond the write count would
// make the unsigned difference huge.
void StreamBankEx::Consume(std::uint32_t bytes) {
    Guard guard(lock_);
    read_ += bytes;
}

bool StreamBankEx::IsAtLoopEnd() {
    Guard guard(lock_);
    return IsLooping() && endMark_ != kNoMark && read_ >= endMark_;
}

bool StreamBankEx::IsAtDataEnd() {
    Guard guard(lock_);
    return !IsLooping() && endMark_ != kNoMark && read_ >= endMark_;
}

// Skips the padding that StepStream left after the loop end. With unit 1024 and a mark at 5000,
// writing went on at 5120, and reading moves there too. Clearing the mark also lets StepStream
// record the next end.
void StreamBankEx::WrapLoop() {
    Guard guard(lock_);
    if (!IsLooping() || endMark_ == kNoMark || read_ < endMark_) return;
    endMark_ = kNoMark;
    read_ = std::uint32_t(RoundUp(read_, unit_));
}

// Speaks of the file side only: the ring may still hold bytes that have not been played, which
// IsAtDataEnd tells.
bool StreamBankEx::IsAllDataRead() {
    Guard guard(lock_);
    return !IsLooping() && fileOffset_ >= endOffset_;
}

// ---- State machine

void StreamBankEx::OnStreamReadThreadEvent() {
    // The flag is tested after the step, so an Unregister made while the step ran still stops the
    // chain of events.
    if (!Step() || !(GetFlags() & kRegistered)) return;
    // Without a request the bank stays unregistered, so StartService can try again.
    if (QueueEvent(GetId(), this) == 0) SetFlag(kRegistered, false);
}

bool StreamBankEx::Step() {
    switch (state_.load()) {
        case kStateHead:
            return StepHead();
        case kStateTables:
            return StepTables();
        case kStateAudioHead:
            return StepAudioHead();
        case kStateParse:
            return StepParse();
        case kStateStream:
            return StepStream();
        case kStateReset:
            StepReset();
            return true;
        default:
            return false;
    }
}

// Returns the bytes read, 0 when the reader gave none for now, or -1 for any failure.
std::int32_t StreamBankEx::CallReader(void* destination, std::uint32_t size, std::uint32_t offset, bool streaming) {
    // Our own arithmetic keeps every request inside the buffer.
    const auto* to = static_cast<std::uint8_t*>(destination);
    if (to < initialStart_ || to + size > initialStart_ + size_) {
        SdLog(2, "[sd][driver][stram] [st:%p][end:%p]", static_cast<void*>(initialStart_),
              static_cast<void*>(initialStart_ + size_));
        SdLog(2, "[sd][driver][stram] [dest:%p][reqBytes:%d]", destination, std::int32_t(size));
        assert(!"a stream bank read outside its buffer: its positions are broken");
        return -1;
    }
    StreamReadRequest request;
    request.destination = destination;
    request.size = size;
    request.offset = offset;
    // Fill levels are passed for a running stream only, so head reads are not held back by a
    // reader that waits for room.
    if (streaming) {
        request.buffered = std::int32_t(GetBufferedBytes());
        request.ringSize = std::int32_t(GetRingSize());
    }
    if (!reader_) return -1;
    std::int32_t n = reader_->Read(request);
    if (n > std::int32_t(size)) n = std::int32_t(size);  // never count bytes that were not asked for
    return n < -1 ? -1 : n;
}

// While the head is collected, file offset and buffer offset are the same, so a short read resumes
// where it stopped: at offset 30 with target 80 it asks for 50 bytes at start_ + 30. Callers check
// target against size_ first, and look at fileOffset_ afterwards because fewer bytes may have
// arrived.
std::int32_t StreamBankEx::ReadHeadUpTo(std::uint64_t target) {
    if (fileOffset_ >= target) return 0;
    const std::uint32_t want = std::uint32_t(target - fileOffset_);
    const std::int32_t n = CallReader(start_ + fileOffset_, want, fileOffset_, false);
    if (n > 0) {
        Guard guard(lock_);
        write_ += std::uint32_t(n);
        fileOffset_ += std::uint32_t(n);
    }
    return n;
}

// The false result travels through Step and ends the chain of events.
bool StreamBankEx::RefuseHead(const char* message) {
    SdLog(2, "%s", message);
    SetFlag(kLoaded, true);
    ClearReady();
    return false;
}

bool StreamBankEx::RefuseFormat(std::int32_t format) {
    SdLog(2, "[sd][driver][streaming] this platform can't use format [%d] !!!!!!!!!!!!!!!1", format);
    return false;
}

bool StreamBankEx::StepHead() {
    if (size_ < kHeadBytes) return RefuseHead("[sd][driver][streaming] too small stream read buffer !!!!!");
    if (fileOffset_ < kHeadBytes) {
        if (ReadHeadUpTo(kHeadBytes) < 0) {
            // The step still returns true, so the next event tries the same read again. StepParse
            // sets the ready flag once more on success.
            ClearReady();
            return true;
        }
        if (fileOffset_ < kHeadBytes) return true;
    }
    if (U32(start_) != kTag1 || U32(start_ + 4) != kTag2)
        return RefuseHead("[sd][driver][streaming] error streaming data is not qzb!!!");
    version_ = U32(start_ + kVersionAt);
    fileSize_ = U32(start_ + kFileSizeAt);
    const std::uint8_t* th = start_ + kTableHeaderOffset;
    // Every look-up answers index 0 only, so a file with more than one sound, track or audio entry
    // cannot be served.
    if (U16(th + kAudioCountAt) != 1 || U16(th + kSoundCountAt) != 1 || U16(th + kTrackCountAt) != 1)
        return RefuseHead("[sd][driver][streaming] this qzb can't streaming!!!");
    bankNumber_ = U16(th + kBankNumberAt);
    state_ = kStateTables;
    return true;
}

bool StreamBankEx::StepTables() {
    const std::uint8_t* th = start_ + kTableHeaderOffset;
    // Computed in 64 bits so that a large table offset cannot wrap past the size check. The count
    // is 1 here, so a table at 112 needs the file up to 128.
    const std::uint64_t target = std::uint64_t(U32(th + kAudioTableAt)) + RoundUp(4u * U16(th + kAudioCountAt), 16);
    if (target > size_) return RefuseHead("[sd][driver][streaming] stream head does not fit the read buffer !!!!!");
    if (ReadHeadUpTo(target) < 0) return true;
    if (fileOffset_ >= target) state_ = kStateAudioHead;
    return true;
}

// Needs two reads: the fixed part of the audio entry must be in the buffer before the extra size
// stored in it can be used. When either falls short, the next event runs the step from the top and
// continues at fileOffset_.
bool StreamBankEx::StepAudioHead() {
    const std::uint32_t table = U32(start_ + kTableHeaderOffset + kAudioTableAt);
    entryOffset_ = U32(start_ + table);  // inside what state 1 read
    const std::uint64_t head = std::uint64_t(entryOffset_) + kAudioHeadSize;
    if (head > size_) return RefuseHead("[sd][driver][streaming] stream head does not fit the read buffer !!!!!");
    if (fileOffset_ < head) {
        if (ReadHeadUpTo(head) < 0 || fileOffset_ < head) return true;
    }
    const std::uint64_t extraEnd = head + U32(start_ + entryOffset_ + kExtraSizeAt);
    if (extraEnd > size_) return RefuseHead("[sd][driver][streaming] stream head does not fit the read buffer !!!!!");
    if (ReadHeadUpTo(extraEnd) < 0) return true;
    if (fileOffset_ >= extraEnd) state_ = kStateParse;
    return true;
}

// A table offset of 0 means there is no such table. headCopy_ and headSize_ must be set before the
// call, and the 64-bit sums keep offsets from the file from wrapping.
const std::uint8_t* StreamBankEx::HeadRecord(std::uint32_t table, std::uint32_t size) const {
    if (table == 0 || std::uint64_t(table) + 4 > headSize_) return nullptr;
    const std::uint32_t at = U32(headCopy_ + table);
    if (std::uint64_t(at) + size > headSize_) return nullptr;
    return headCopy_ + at;
}

bool StreamBankEx::StepParse() {
    const std::uint8_t* e = start_ + entryOffset_;
    const std::uint32_t loopStart = U32(e + 0x10), loopEnd = U32(e + 0x14);
    // Equal loop points mean no loop.
    const bool looping = loopEnd > loopStart;
    const std::uint32_t extra = U32(e + kExtraSizeAt);
    const std::uint32_t dataStart = entryOffset_ + kAudioHeadSize + extra;  // within size_ (state 2)
    const std::uint64_t end = std::uint64_t(dataStart) + U32(e + kDataSizeAt);
    const std::int32_t format = std::int32_t(U32(e + kFormatAt));
    const std::uint32_t channels = U32(e + 4);
    const std::uint32_t aux = (U32(e + kAudioFlagsAt) & 1) && extra >= 8 ? U32(e + 0x24) : 0;
    const std::uint8_t* formatHeader = e + kAudioHeadSize + aux;
    // An aux size larger than the extra data gives no room, so the format checks below refuse the
    // file before formatHeader is read.
    const std::uint64_t formatRoom = aux <= extra ? extra - aux : 0;
    std::uint32_t unit = 1, block = 0;
    std::uint64_t work = 0, loopFrom = 0, loopTo = end;
    if (format == kFormatEmpty) {
        SdLog(2, "[sd][driver][streaming] Empty Audio Streaming !!!!!!!!!!!!!!!!!!");
        return false;
    }
    if (end > 0xFFFFFFFFu) return RefuseFormat(format);
    if (format == kFormatOgg) {
        if (formatRoom < 24 || channels == 0 || channels > 8) return RefuseFormat(format);
        unit = kOggUnit;
        // Scrambled Vorbis header pages are restored once, in the buffer; the XOR stops at
        // the end of what was read.
        std::uint8_t* sub = start_ + entryOffset_ + kAudioHeadSize + aux;
        if (sub[0] == 2) {
            const std::uint64_t pages = std::uint64_t(sub - start_) + sub[1] + U32(sub + 16);
            const std::uint32_t length = U32(sub + 20);
            // Pages that already start with the Ogg capture pattern are left alone, because a
            // second XOR would scramble them again.
            if (length && pages + 4 <= fileOffset_ && std::memcmp(start_ + pages, "OggS", 4) != 0) {
                const std::uint64_t n = std::min<std::uint64_t>(length, fileOffset_ - pages);
                for (std::uint64_t i = 0; i < n; ++i) start_[pages + i] ^= sub[2];
            }
        }
        block = channels * 2048;
        // The work area backs poolHeap_, from which the transfer takes both its block buffers and
        // its own object.
        work = 3ull * block + kOggStreamWorkExtra;
        // Ogg loop points are byte offsets from the start of the audio data, unlike the ADPCM ones
        // below.
        if (looping) loopFrom = std::uint64_t(dataStart) + loopStart, loopTo = std::uint64_t(dataStart) + loopEnd;
    } else if (format == kFormatAdpcm) {
        if (formatRoom < 20 || channels == 0 || channels > 8) return RefuseFormat(format);
        const std::uint32_t align = U16(formatHeader + 12), perBlock = U16(formatHeader + 18);
        // Either 0 would make a ring of no unit and divide the loop offsets by zero.
        if (align == 0 || perBlock == 0) return RefuseFormat(format);
        unit = align;
        // The largest whole number of ADPCM blocks in 2048 bytes per channel: 2 channels with
        // align 140 give 29 blocks, 4060 bytes. An align above that size gives 0 and is refused.
        block = channels * 2048 / align * align;
        if (block == 0) return RefuseFormat(format);
        work = 3ull * block + kAdpcmStreamWorkExtra;
        if (looping) {
            // Loop points are converted to whole blocks, dropping any remainder. With perBlock 128
            // and align 140, a loop start of 1280 is block 10, 1400 bytes after the data start.
            loopFrom = std::uint64_t(dataStart) + std::uint64_t(loopStart / perBlock) * align;
            loopTo = std::uint64_t(dataStart) + std::uint64_t(loopEnd / perBlock) * align;
        }
    } else {
        return RefuseFormat(format);
    }
    if (!looping) loopFrom = 0, loopTo = end;
    if (loopTo > 0xFFFFFFFFu || loopFrom > loopTo) return RefuseFormat(format);

    // The head goes to the buffer's end; the ring takes what is left below it and its work area.
    std::uint8_t* head = initialStart_ + ((size_ - dataStart) & ~15u);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(initialStart_);
    // Bytes to skip so that the ring starts at an address that is a multiple of unit: base 1000
    // with unit 1024 skips 24.
    const std::uint64_t aligned = RoundUp(base, unit) - base;
    const std::uint64_t below = std::uint64_t(head - initialStart_);
    // Guarantees room for at least one unit and keeps the unsigned subtraction for the ring size
    // from wrapping.
    if (below < aligned + work + unit) {
        SdLog(2, "[sd][driver][streaming] stream read buffer leaves no ring after its head and work area !!!!!");
        return false;
    }
    std::uint64_t ring = (below - aligned - work) / unit * unit;
    // A loop shorter than the ring shrinks the ring to its whole units: 10000 bytes with unit 1024
    // leave 9216. A loop below one unit leaves 0 and is refused next.
    if (looping && loopTo - loopFrom < ring) ring = (loopTo - loopFrom) / unit * unit;
    if (ring == 0 || ring > 0x7FFFFFFFu) {
        SdLog(2, "[sd][driver][streaming] stream read buffer leaves no ring after its head and work area !!!!!");
        return false;
    }
    // Source and target may overlap when the head fills much of the buffer, hence memmove.
    // Pointers into the old head, such as e, must not be used after this; the code below reads
    // through head.
    std::memmove(head, initialStart_, dataStart);
    {
        Guard guard(lock_);
        // Set first because HeadRecord reads both.
        headCopy_ = head;
        headSize_ = dataStart;
        image_ = head;
        bound_ = dataStart;
        const std::uint32_t th = kTableHeaderOffset;
        const std::uint32_t soundTable = th + std::uint32_t(TableHeaderSize(version_));
        sound_ = HeadRecord(soundTable, kSoundHeaderSize);
        if (sound_ && CheckSoundRecord(sound_, std::size_t(head + dataStart - sound_))) sound_ = nullptr;
        track_ = HeadRecord(U32(head + th + kTrackTableAt), 1);
        audio_ = head + entryOffset_;
        param_ = version_ >= 2 ? HeadRecord(U32(head + th + kParamTableAt), kSoundParamSize) : nullptr;
        attribute_ = version_ >= 3 ? HeadRecord(U32(head + th + kAttributeTableAt), kSoundAttributeSize) : nullptr;
        // Sound and track are required; param and attribute may stay null. If a required one is
        // missing, all look-ups are cleared together so that no half-parsed head can be seen.
        if (!sound_ || !track_) {
            headCopy_ = nullptr, sound_ = track_ = audio_ = param_ = attribute_ = nullptr;
            image_ = nullptr, bound_ = 0;
        }
    }
    if (!sound_) return RefuseHead("[sd][driver][streaming] stream head records lie outside the head !!!!!");

    // The number changes only while the bank is unlinked, so the container does not hold it under
    // an outdated number.
    container_->UnlinkBankNumber(this);
    bankNumber_ = U16(head + kTableHeaderOffset + kBankNumberAt);
    container_->LinkBankNumber(this);

    if (work) poolHeap_.Setup(head - work, std::size_t(work));
    {
        // Published under one lock: once ringSize_ is not 0 the transfer can read the ring, and it
        // must then find matching start, unit and positions.
        Guard guard(lock_);
        start_ = initialStart_ + aligned;
        unit_ = unit;
        blockSize_ = block;
        ringSize_ = std::uint32_t(ring);
        endOffset_ = std::uint32_t(loopTo);
        loopStart_ = std::uint32_t(loopFrom);
        write_ = 0, read_ = 0;
        fileOffset_ = dataStart;
        endMark_ = kNoMark;
        streamFlags_ = std::uint8_t((looping ? kLooping : 0) | kRunning);
        state_ = kStateStream;
    }
    SetFlag(kReady, true);
    return true;
}

// Takes a snapshot under the lock, reads without it so that a slow reader does not block the
// transfer, then locks again to publish. Meanwhile the transfer can only free space, so the chosen
// range stays unused.
bool StreamBankEx::StepStream() {
    std::uint32_t pos = 0, size = 0, offset = 0;
    {
        Guard guard(lock_);
        const std::uint32_t ring = ringSize_, buffered = write_ - read_;
        if (buffered >= ring || (!IsLooping() && fileOffset_ >= endOffset_)) {
            SetFlag(kLoaded, true);
            // Returning true keeps the events coming, so the ring is refilled once the transfer
            // has consumed some of it.
            return true;
        }
        pos = write_ % ring;
        // One read must not cross the ring's end. With ring 4096, write 3500 and read 1000, 1596
        // bytes are free but only 596 are asked for; the next step goes on at the ring's start.
        const std::uint32_t free = std::min(ring - buffered, ring - pos);
        size = fileOffset_ < endOffset_ ? std::min(free, endOffset_ - fileOffset_) : 0;
        offset = fileOffset_;
    }
    const std::int32_t n = size ? CallReader(start_ + pos, size, offset, IsRunning()) : 0;
    Guard guard(lock_);
    if (n > 0) {
        write_ += std::uint32_t(n);
        fileOffset_ += std::uint32_t(n);
    }
    // A loop whose previous end the transfer has not passed yet keeps its mark: the next
    // end is marked once it has wrapped.
    if (fileOffset_ >= endOffset_ && endMark_ == kNoMark) {
        // The mark keeps the exact end of the audio, while writing goes on at the next unit. With
        // unit 1024, an end at 5000 is marked there and the loop start is written from 5120.
        endMark_ = write_.load();
        if (IsLooping()) {
            write_ = std::uint32_t(RoundUp(write_, unit_));
            fileOffset_ = loopStart_;
        }
    }
    const std::uint32_t ring = ringSize_;
    // Lowering both counts by one ring leaves positions and fill level unchanged and keeps the
    // 32-bit counts from growing without limit: with ring 4096, 5000 and 4500 become 904 and 404.
    // The mark is a count of the same kind and has to move along.
    if (write_ >= ring && read_ >= ring) {
        write_ -= ring;
        read_ -= ring;
        if (endMark_ != kNoMark) endMark_ -= ring;
    }
    return true;
}

void StreamBankEx::StepReset() {
    Guard guard(lock_);
    // StepParse moved start_ up to align the ring, but head reads need file offset 0 at the
    // buffer's first byte.
    start_ = initialStart_;
    SetFlag(kLoaded, false);
    write_ = 0, read_ = 0;
    fileOffset_ = 0, endOffset_ = 0, loopStart_ = 0;
    endMark_ = kNoMark;
    headCopy_ = nullptr, headSize_ = 0;
    image_ = nullptr, bound_ = 0;
    sound_ = track_ = audio_ = param_ = attribute_ = nullptr;
    // With a size of 0, GetReadPointer gives null and GetReadableBytes 0, so the transfer finds no
    // input until the head is parsed again.
    ringSize_ = 0;
    blockSize_ = 0;
    streamFlags_ = 0;
    unit_ = 1;
    state_ = kStateHead;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
