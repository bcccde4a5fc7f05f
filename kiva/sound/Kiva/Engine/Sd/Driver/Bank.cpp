/*
 * Answers sound, track, audio and parameter look-ups from QZB data, either in the image itself or
 * in a tool's editable copy. Setup reads the table header into counts and offsets and links the
 * bank under its number; look-ups then turn an index or a label into a record pointer. In an
 * ActualBank a DataAccess must be open around reads of the image, because it may lock the source
 * and replace image_; the plain record getters open none and rely on their caller. Once
 * CopyHeaders has run, headers, parameters and lengths can be answered without an image.
 */
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/TrackData.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/BankSource.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Driver {

using namespace Qzb;

// ---- Bank

Bank::Bank(BankContainer* owner, std::uint8_t* image, std::size_t bound, std::uint32_t bankId)
    : container_(owner), image_(image), bound_(bound), bankId_(bankId) {
    // Without an image version_ keeps its default of 2 until a later step reads the real one;
    // ToolBank passes null here and sets it in its own constructor.
    if (image) version_ = U32(image + kVersionAt);
}

// Reached on banks that do not override the tool operations. The setters log first and then yield
// false through the comma operator.
void Bank::LogToolMode() {
    SdLog(2, "[SD][Driver] method for -Tool Mode-.");
}

bool Bank::SetSoundRecord(std::int32_t, const void*, std::size_t) {
    return LogToolMode(), false;
}
bool Bank::SetTrackData(std::int32_t, const void*, std::size_t) {
    return LogToolMode(), false;
}
bool Bank::SetAudioEntry(std::int32_t, const void*, std::size_t) {
    return LogToolMode(), false;
}
bool Bank::SetSoundParam(std::int32_t, const void*, std::size_t) {
    return LogToolMode(), false;
}
bool Bank::SetExtraRecord(std::int32_t, const void*, std::size_t) {
    return LogToolMode(), false;
}
void Bank::RemoveSoundRecord(std::int32_t) {
    LogToolMode();
}
void Bank::RemoveTrackData(std::int32_t) {
    LogToolMode();
}
void Bank::RemoveAudioEntry(std::int32_t) {
    LogToolMode();
}
void Bank::RemoveSoundParam(std::int32_t) {
    LogToolMode();
}

// Ok() also holds when there are header copies but no image, so the bus can be answered after
// CopyHeaders has dropped the image.
std::int32_t Bank::GetSoundBus(std::int32_t index) {
    DataAccess access(this);
    const std::uint8_t* record = access.Ok() ? GetSoundRecord(index) : nullptr;
    return record ? U8(record + kBusAt) : -1;
}

// Joins bank and sound number into a label: bank 12 with sound number 34 gives 12034.
// FindSoundIndex takes the last three digits back out.
std::int32_t Bank::GetLabelNumber(std::int32_t index) {
    DataAccess access(this);
    const std::uint8_t* record = access.Ok() ? GetSoundRecord(index) : nullptr;
    return record ? bankNumber_ * 1000 + U16(record + kSoundNumberAt) : -1;
}

// A missing record reads as false, the same answer as a clear flag bit.
bool Bank::GetSoundFlag0(std::int32_t index) {
    DataAccess access(this);
    const std::uint8_t* record = access.Ok() ? GetSoundRecord(index) : nullptr;
    return record && (U16(record + kFlagsAt) & 1);
}

// The kHasSource flag mirrors source_, so both change together here. The bank stores the two
// pointers and does not take them over.
void Bank::SetSource(IBankSource* source, const void* owner) {
    source_ = source;
    owner_ = owner;
    SetFlag(kHasSource, source != nullptr);
}

// Needs source_ to be set. The pointer already in use is returned without another check; after a
// refused lock has cleared image_, the next image goes through all checks again.
std::uint8_t* Bank::TakeSourceImage() {
    auto* image = static_cast<std::uint8_t*>(source_->GetImage());
    if (!image || image == image_) return image;
    // A new image from the source: the same checks as at registration.
    const std::size_t length = source_->GetImageSize();
    // A length of 0 skips both size comparisons; otherwise the file header must fit before its
    // size field is read.
    if (length && length < kFileHeaderSize) return nullptr;
    const std::size_t size = U32(image + kFileSizeAt);
    // The version must equal the current one because the table header's size and the presence of
    // the parameter and attribute tables depend on it. Check returns null for a good image and a
    // fault text otherwise.
    if ((length && size > length) || U32(image) != kTag1 || U32(image + 4) != kTag2 ||
        U32(image + kVersionAt) != version_ || Check(image, size)) {
        SdLog(1,
              "<オーディオプログラマ>[KIVA][SD][DRIVER] QZB bank %d: the source's new image fails its checks",
              bankNumber_);
        return nullptr;
    }
    // The bound becomes the file's own size, so GetImageEnd stops there even when the source
    // reports a longer block.
    bound_ = size;
    return image;
}

// Without copies there is nothing to do, since each DataAccess fetches the image itself. With
// copies DataAccess leaves the source alone, so the image is taken here, and a failure leaves
// image_ as it was.
bool Bank::RefreshSource() {
    if (!headerCopies_) return true;
    if (!source_) return false;
    std::uint8_t* image = TakeSourceImage();
    if (!image) return false;
    image_ = image;
    return true;
}

// The choice is stored for the destructor because Setup and CopyHeaders change headerCopies_ while
// an access is open. Testing the condition again at the end would skip an Unlock after
// CopyHeaders, or add one after Setup.
Bank::DataAccess::DataAccess(Bank* bank) : bank_(bank), locked_(bank->source_ && !bank->headerCopies_) {
    if (!locked_) return;
    bank_->image_ = bank_->source_->Lock() ? bank_->TakeSourceImage() : nullptr;
}

Bank::DataAccess::~DataAccess() {
    if (locked_) bank_->source_->Unlock();
}

// ---- ActualBank

bool ActualBank::Setup() {
    // For a bank that reads through a source this is also what brings image_ in; without an image
    // nothing below is touched.
    DataAccess access(this);
    if (!image_) return false;
    version_ = U32(image_ + kVersionAt);
    const std::uint8_t* th = image_ + U16(image_ + kTableHeaderAt);
    soundCount_ = U16(th + kSoundCountAt);
    trackCount_ = U16(th + kTrackCountAt);
    audioCount_ = U16(th + kAudioCountAt);
    bankNumber_ = U16(th + kBankNumberAt);
    // The sound table has no offset field of its own: it starts right behind the table header,
    // whose size depends on the version.
    soundTable_ = std::uint32_t(U16(image_ + kTableHeaderAt) + TableHeaderSize(version_));
    trackTable_ = U32(th + kTrackTableAt);
    audioTable_ = U32(th + kAudioTableAt);
    // An offset of 0 stands for a table the file does not have. A version 2 bank reads its
    // parameter offset but gets attributeTable_ 0, and FindSoundAttribute then answers null.
    paramTable_ = version_ >= 2 ? U32(th + kParamTableAt) : 0;
    attributeTable_ = version_ >= 3 ? U32(th + kAttributeTableAt) : 0;
    // Copies describe the earlier image, so they are forgotten here; the bank does not free their
    // memory.
    headerCopies_ = nullptr;
    fileSize_ = U32(image_ + kFileSizeAt);
    // Linking comes after bankNumber_ is read, since the container files the bank by that number.
    container_->LinkBankNumber(this);
    // The state byte of each sound starts at 255, written into the image itself, which must
    // therefore be writable. Stream banks leave it untouched.
    if (!(flags_ & kStream))
        for (std::uint16_t i = 0; i < soundCount_; ++i)
            image_[U32(image_ + soundTable_ + 4u * i) + kStateAt] = 255;
    return true;
}

// A table is an array of 32-bit offsets from the image start. With the table at 0x40, index 3
// reads the offset stored at 0x4C and returns the image start plus that offset.
const std::uint8_t* ActualBank::RecordAt(std::uint32_t table, std::uint16_t count, std::int32_t index) const {
    // An empty table has no element 0 to fall back on.
    if (!image_ || count == 0) return nullptr;
    if (index < 0 || index >= count) index = 0;
    return image_ + U32(image_ + table + 4u * std::uint32_t(index));
}

// Copies serve only while no image is present. A copy holds just the header, so once RefreshSource
// has taken an image the full record is returned from there.
const std::uint8_t* ActualBank::GetSoundRecord(std::int32_t index) {
    if (soundCount_ == 0) return nullptr;
    if (index < 0 || index >= soundCount_) index = 0;
    if (headerCopies_ && !image_) return headerCopies_ + kHeaderCopySize * std::uint32_t(index);
    return RecordAt(soundTable_, soundCount_, index);
}

const std::uint8_t* ActualBank::GetTrackData(std::int32_t index) {
    return RecordAt(trackTable_, trackCount_, index);
}

const std::uint8_t* ActualBank::GetAudioEntry(std::int32_t index) {
    // Bit 15 sends the look-up to the shared static bank: 0x8005 becomes entry 5 there. The bit is
    // removed before the call, so the shared bank does not forward it again. If this bank is the
    // shared one, it carries on with its own table.
    if (index & 0x8000) {
        Bank* shared = container_->GetStaticBank();
        if (shared && shared != this) return shared->GetAudioEntry(index & 0x7FFF);
        if (!shared) SdLog(2, "[sd][Driver] StaticActualBank is not found!!");
        if (shared == this) index &= 0x7FFF;
    }
    // Bit 14 is stripped and the rest used as a local index, so 0x4002 reads entry 2. Beyond the
    // table it is logged and becomes 0, while a plain index is clamped by RecordAt without a
    // message.
    if (index & 0x4000) {
        index &= ~0x4000;
        if (index >= audioCount_) {
            SdLog(2, "[sd][Driver] WARNING: Illegal use! (External ActualBank) audio index[%d]", index);
            index = 0;
        }
    }
    return RecordAt(audioTable_, audioCount_, index);
}

// Parameters come from the copies whenever they exist, even if an image is present too, unlike
// GetSoundRecord.
const std::uint8_t* ActualBank::GetSoundParam(std::int32_t index) {
    if (soundCount_ == 0) return nullptr;
    if (index < 0 || index >= soundCount_) index = 0;
    if (headerCopies_) return headerCopies_ + kHeaderCopySize * std::uint32_t(index) + kSoundHeaderSize;
    if (!paramTable_) return nullptr;  // version 1, or no parameter table
    return RecordAt(paramTable_, soundCount_, index);
}

// Needs the image, as the copies hold no attributes. An index out of range answers null here
// instead of falling back to entry 0.
const std::uint8_t* ActualBank::FindSoundAttribute(const std::uint8_t* header, bool quiet) {
    if (!header || !attributeTable_ || !image_) return nullptr;
    const std::uint16_t index = U16(header + kAttributeIndexAt);
    if (index >= soundCount_) {
        if (!quiet)
                SdLog(2, "(サウンドデザイナ)不正なアトリビュートインデックスです!!%d[label:%d]", index,
                  bankNumber_ * 1000 + U16(header + kSoundNumberAt));
        return nullptr;
    }
    return image_ + U32(image_ + attributeTable_ + 4u * index);
}

// Milliseconds from the second word of the length block, or 0 when the layout has no such block;
// CopyHeaders stores this value behind each parameter copy.
std::uint32_t ActualBank::LengthMs(const std::uint8_t* record) const {
    const SoundLayout layout = LayoutOfSound(record);
    return layout.lengthBlock ? U32(record + layout.lengthBlock + 4) : 0;
}

float ActualBank::GetSoundTimeLength(std::int32_t index) {
    if (soundCount_ == 0) return 0.0f;
    if (index < 0 || index >= soundCount_) index = 0;
    // The length was stored in milliseconds by CopyHeaders, so 2500 gives 2.5 seconds. A stored 0
    // is logged and returned as it is.
    if (headerCopies_) {
        const std::uint8_t* copy = headerCopies_ + kHeaderCopySize * std::uint32_t(index);
        const float seconds = float(U32(copy + kSoundHeaderSize + kSoundParamSize)) * 0.001f;
        if (!(seconds > 0.0f))
            SdLog(1, "[sd][driver] ActualBank::GetSoundTimeLength 再生時間が0です[Label:%d][Type:%d]",
                  bankNumber_ * 1000 + U16(copy + kSoundNumberAt), U8(copy + kTypeAt));
        return seconds;
    }
    DataAccess access(this);
    const std::uint8_t* record = access.Ok() ? RecordAt(soundTable_, soundCount_, index) : nullptr;
    if (!record) return 0.0f;
    const SoundLayout layout = LayoutOfSound(record);
    if (layout.lengthBlock) return float(U32(record + layout.lengthBlock + 4)) * 0.001f;
    // Without a length block: the longest of its tracks, each measured by the track scan.
    const std::size_t entrySize = TrackEntrySize(U8(record + kTypeAt));
    float longest = 0.0f;
    // The record's first byte is its track count, and each list entry begins with a 16-bit track
    // index.
    for (std::uint32_t i = 0; i < U8(record); ++i) {
        const std::uint8_t* data = RecordAt(trackTable_, trackCount_, U16(record + layout.trackList + i * entrySize));
        longest = std::max(longest, TrackData::ComputeLength(TrackData::MakeStream(data, GetImageEnd())));
    }
    return longest;
}

// Compares only the label's last three digits: 12034 and 7034 both look for sound number 34, so
// choosing the right bank is up to the caller. The first match wins if numbers repeat.
std::int32_t ActualBank::FindSoundIndex(std::int32_t label) {
    if (label < 0) return -1;
    const std::uint32_t number = std::uint32_t(label) % 1000;
    if (headerCopies_) {
        for (std::int32_t i = 0; i < soundCount_; ++i)
            if (U16(headerCopies_ + kHeaderCopySize * std::uint32_t(i) + kSoundNumberAt) == number) return i;
        return -1;
    }
    DataAccess access(this);
    if (!image_) return -1;
    for (std::int32_t i = 0; i < soundCount_; ++i)
        if (U16(RecordAt(soundTable_, soundCount_, i) + kSoundNumberAt) == number) return i;
    return -1;
}

// The search closes its own access before this one opens, so the source is not locked twice at
// once.
const std::uint8_t* ActualBank::FindSoundRecord(std::int32_t label) {
    const std::int32_t index = FindSoundIndex(label);
    if (index < 0) return nullptr;
    DataAccess access(this);
    return access.Ok() ? GetSoundRecord(index) : nullptr;
}

const std::uint8_t* ActualBank::FindSoundParam(std::int32_t label) {
    const std::int32_t index = FindSoundIndex(label);
    if (index < 0) return nullptr;
    DataAccess access(this);
    return access.Ok() ? GetSoundParam(index) : nullptr;
}

// Everything is checked before the bank changes, so a refused image leaves the old one linked and
// in use. A length of 0 skips the size comparisons.
bool ActualBank::SetImage(std::uint8_t* image, std::size_t length) {
    if (!image || (length && length < kFileHeaderSize)) return false;
    const std::size_t size = U32(image + kFileSizeAt);
    if ((length && size > length) || U32(image) != kTag1 || U32(image + 4) != kTag2) return false;
    const std::uint32_t version = U32(image + kVersionAt);
    if (version < 1 || version > 3) return false;
    if (const char* fault = Check(image, size)) {
        SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] QZB bank %d: new image refused: %s", bankNumber_,
              fault);
        return false;
    }
    // Must come before Setup, which overwrites bankNumber_ with the new image's number.
    container_->UnlinkBankNumber(this);
    image_ = image;
    bound_ = size;
    return Setup();
}

// Returns the state byte, 0 to 255, where 255 is the value Setup wrote. An index out of range
// reads sound 0 through the clamp in GetSoundRecord.
std::int32_t ActualBank::GetSoundUserValue(std::int32_t index) {
    DataAccess access(this);
    const std::uint8_t* record = access.Ok() ? GetSoundRecord(index) : nullptr;
    return record ? record[kStateAt] : 0;
}

// Only the low byte is kept: 256 is stored as 0 and -1 as 255.
void ActualBank::SetSoundUserValue(std::int32_t index, std::int32_t value) {
    DataAccess access(this);
    const std::uint8_t* record = access.Ok() ? GetSoundRecord(index) : nullptr;
    // The record lies in the bank's own writable image or in its writable copies.
    if (record) const_cast<std::uint8_t*>(record)[kStateAt] = std::uint8_t(value);
}

// The destination must have room for one copy per sound and stay valid while the bank uses it.
// Each copy is the header, the parameter block (zeros without a table) and the length in
// milliseconds.
void ActualBank::CopyHeaders(std::uint8_t* destination) {
    if (soundCount_ == 0) {
        headerCopies_ = destination;
        return;
    }
    DataAccess access(this);
    if (!image_) return;
    for (std::int32_t i = 0; i < soundCount_; ++i) {
        std::uint8_t* copy = destination + kHeaderCopySize * std::uint32_t(i);
        const std::uint8_t* record = RecordAt(soundTable_, soundCount_, i);
        std::memcpy(copy, record, kSoundHeaderSize);
        copy[kStateAt] = 255;
        const std::uint8_t* param = paramTable_ ? RecordAt(paramTable_, soundCount_, i) : nullptr;
        if (param)
            std::memcpy(copy + kSoundHeaderSize, param, kSoundParamSize);
        else
            std::memset(copy + kSoundHeaderSize, 0, kSoundParamSize);
        PutU32(copy + kSoundHeaderSize + kSoundParamSize, LengthMs(record));
    }
    headerCopies_ = destination;
    // Dropped last, since the loop reads every record through it; the open access still unlocks
    // the source afterwards.
    image_ = nullptr;
}

// ---- ToolBank

ToolBank::ToolBank(BankContainer* owner, std::uint8_t* image, std::size_t bound, std::uint32_t bankId)
    : Bank(owner, nullptr, bound, bankId) {
    // The base received a null image, so the version is read here. A failed allocation is not
    // reported until Setup finds copy_ or userValues_ null.
    flags_ |= kTool;
    version_ = U32(image + kVersionAt);
    userValues_ =
        static_cast<std::int32_t*>(Allocate(sizeof(std::int32_t) * kUserValueCount, kLabelSoundDriver));
    copy_ = static_cast<std::uint8_t*>(Allocate(bound, kLabelSoundDriver));
    if (userValues_) std::memset(userValues_, 0, sizeof(std::int32_t) * kUserValueCount);
    if (copy_) std::memcpy(copy_, image, bound);
    image_ = copy_;
}

ToolBank::~ToolBank() {
    ReleaseAll();
    Free(userValues_);
}

// Frees only blocks the tool set; other entries point into copy_, which goes after them. Resetting
// the records lets Put start from empty arrays. userValues_ stays, so the values survive SetImage.
void ToolBank::ReleaseAll() {
    for (Records& r : arrays_) {
        for (std::int32_t i = 0; i < r.count; ++i)
            if (r.items[i].owned) Free(r.items[i].data);
        Free(r.items);
        r = Records{};
    }
    Free(copy_);
    copy_ = nullptr;
    image_ = nullptr;
}

// Expects an index of 0 or more. On failure the array is unchanged and the data still belongs to
// the caller, which is why Set frees its block.
bool ToolBank::Put(Array array, std::int32_t index, std::uint8_t* data, std::size_t size, bool owned) {
    Records& r = arrays_[array];
    if (index >= r.capacity) {
        // Grows by half, or straight to the index if that is further: from capacity 8, index 8
        // gives 12 and index 20 gives 21.
        std::int32_t capacity = r.capacity + r.capacity / 2;
        if (capacity < index + 1) capacity = index + 1;
        auto* items = static_cast<Entry*>(Allocate(sizeof(Entry) * std::size_t(capacity), kLabelAllocator));
        if (!items) return false;
        if (r.count) std::memcpy(items, r.items, sizeof(Entry) * std::size_t(r.count));
        Free(r.items);
        r.items = items;
        r.capacity = capacity;
    }
    // Slots skipped by a distant index become empty entries, so Get answers null for them.
    for (; r.count <= index; ++r.count) r.items[r.count] = Entry{nullptr, 0, false};
    Entry& e = r.items[index];
    if (e.owned) Free(e.data);
    e = Entry{data, size, owned};
    return true;
}

bool ToolBank::Setup() {
    if (!copy_ || !userValues_) return false;
    const std::uint8_t* th = copy_ + U16(copy_ + kTableHeaderAt);
    const std::uint32_t sounds = U16(th + kSoundCountAt), tracks = U16(th + kTrackCountAt),
                        audios = U16(th + kAudioCountAt);
    const std::uint32_t soundTable = std::uint32_t(U16(copy_ + kTableHeaderAt) + TableHeaderSize(version_));
    // Each record's size is what remains of the copy: reads of a record stay inside it.
    auto fill = [&](Array array, std::uint32_t table, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t at = U32(copy_ + table + 4 * i);
            if (!Put(array, std::int32_t(i), copy_ + at, bound_ - at, false)) return false;
        }
        return true;
    };
    if (!fill(kSounds, soundTable, sounds) || !fill(kTracks, U32(th + kTrackTableAt), tracks) ||
        !fill(kAudio, U32(th + kAudioTableAt), audios))
        return false;
    // There is one parameter per sound, hence the sound count. An offset of 0 leaves the array
    // empty.
    if (version_ >= 2 && U32(th + kParamTableAt) && !fill(kParams, U32(th + kParamTableAt), sounds))
        return false;
    bankNumber_ = U16(th + kBankNumberAt);
    fileSize_ = U32(copy_ + kFileSizeAt);
    container_->LinkBankNumber(this);
    for (std::uint32_t i = 0; i < sounds; ++i) copy_[U32(copy_ + soundTable + 4 * i) + kStateAt] = 255;
    return true;
}

// No clamping here: an index outside the array and a removed entry both answer null.
const std::uint8_t* ToolBank::Get(Array array, std::int32_t index) const {
    const Records& r = arrays_[array];
    return index >= 0 && index < r.count ? r.items[index].data : nullptr;
}

const std::uint8_t* ToolBank::GetSoundRecord(std::int32_t index) {
    return Get(kSounds, index);
}
const std::uint8_t* ToolBank::GetTrackData(std::int32_t index) {
    return Get(kTracks, index);
}
const std::uint8_t* ToolBank::GetSoundParam(std::int32_t index) {
    return Get(kParams, index);
}

const std::uint8_t* ToolBank::GetAudioEntry(std::int32_t index) {
    if (index & 0x8000) {
        Bank* shared = container_->GetStaticBank();
        if (shared && shared != this) return shared->GetAudioEntry(index & 0x7FFF);
        if (!shared) {
            SdLog(2, "[sd][Driver] StaticBank is not found!!");
            return nullptr;  // bit 15 still set: outside every array
        }
        index &= 0x7FFF;
    }
    // Bit 14 selects entry 0 here, whatever the lower bits say.
    if (index & 0x4000) index = 0;
    return Get(kAudio, index);
}

std::int32_t ToolBank::FindSoundIndex(std::int32_t label) {
    if (label < 0) return -1;
    const std::uint32_t number = std::uint32_t(label) % 1000;
    const Records& r = arrays_[kSounds];
    // Removed slots hold null data and are passed over; the index returned is the slot's position.
    for (std::int32_t i = 0; i < r.count; ++i)
        if (r.items[i].data && U16(r.items[i].data + kSoundNumberAt) == number) return i;
    return -1;
}

const std::uint8_t* ToolBank::FindSoundRecord(std::int32_t label) {
    const std::int32_t index = FindSoundIndex(label);
    if (index < 0) {
        SdLog(2, "[sd][Driver] Sound(%d) is not found.", label);
        return nullptr;
    }
    return Get(kSounds, index);
}

const std::uint8_t* ToolBank::FindSoundParam(std::int32_t label) {
    const std::int32_t index = FindSoundIndex(label);
    return index < 0 ? nullptr : Get(kParams, index);
}

bool ToolBank::SetImage(std::uint8_t* image, std::size_t length) {
    if (!image || (length && length < kFileHeaderSize)) return false;
    const std::size_t size = U32(image + kFileSizeAt);
    const std::uint32_t version = U32(image + kVersionAt);
    if ((length && size > length) || U32(image) != kTag1 || U32(image + 4) != kTag2 || version < 1 ||
        version > 3)
        return false;
    if (const char* fault = Check(image, size)) {
        SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] QZB bank %d: new image refused: %s", bankNumber_,
              fault);
        return false;
    }
    // The new copy is made before anything is released, so a failed allocation leaves the old
    // contents in place.
    auto* copy = static_cast<std::uint8_t*>(Allocate(size, kLabelSoundDriver));
    if (!copy) return false;
    std::memcpy(copy, image, size);
    container_->UnlinkBankNumber(this);
    // Also discards every record the tool had set, including the extra ones, which Setup does not
    // refill.
    ReleaseAll();
    copy_ = image_ = copy;
    bound_ = size;
    // ToolBank's Setup does not read the version itself but uses this to find the tables.
    version_ = version;
    return Setup();
}

bool ToolBank::Set(Array array, std::int32_t index, const void* data, std::size_t size) {
    if (index < 0 || !data) return false;
    // Copying before Put frees the old block lets the data come from the very record being
    // replaced. An empty record still gets one byte, so its pointer differs from a removed slot's
    // null.
    auto* block = static_cast<std::uint8_t*>(Allocate(size ? size : 1, kLabelAllocator));
    if (!block) return false;
    std::memcpy(block, data, size);
    if (!Put(array, index, block, size, true)) {
        Free(block);
        return false;
    }
    return true;
}

bool ToolBank::SetSoundRecord(std::int32_t index, const void* data, std::size_t size) {
    // A nonzero result means a fault. The check matters because later reads, such as the number
    // compare in FindSoundIndex, do not look at the stored size.
    if (!data || CheckSoundRecord(static_cast<const std::uint8_t*>(data), size)) {
        SdLog(2, "[SD][Driver] SetSoundRecord: the record does not hold its header, blocks and track list");
        return false;
    }
    return Set(kSounds, index, data, size);
}

bool ToolBank::SetTrackData(std::int32_t index, const void* data, std::size_t size) {
    return Set(kTracks, index, data, size);
}

bool ToolBank::SetAudioEntry(std::int32_t index, const void* data, std::size_t size) {
    if (!data || CheckAudioEntry(static_cast<const std::uint8_t*>(data), size)) {
        SdLog(2, "[SD][Driver] SetAudioEntry: the entry does not hold its head, extra part and data");
        return false;
    }
    return Set(kAudio, index, data, size);
}

bool ToolBank::SetSoundParam(std::int32_t index, const void* data, std::size_t size) {
    if (size < kSoundParamSize) {
        SdLog(2, "[SD][Driver] SetSoundParam: a SoundParam is %d bytes", int(kSoundParamSize));
        return false;
    }
    return Set(kParams, index, data, size);
}

bool ToolBank::SetExtraRecord(std::int32_t index, const void* data, std::size_t size) {
    return Set(kExtra, index, data, size);
}

// The count stays as it is so that later records keep their indices: removing 2 of 5 leaves a
// count of 5 with slot 2 empty.
void ToolBank::Remove(Array array, std::int32_t index) {
    Records& r = arrays_[array];
    if (index < 0 || index >= r.count) return;  // beyond the array: nothing
    Entry& e = r.items[index];
    if (e.owned) Free(e.data);
    e = Entry{nullptr, 0, false};
}

// Values belong to the index, not to the record, so they remain when a sound is removed or
// replaced.
std::int32_t ToolBank::GetSoundUserValue(std::int32_t index) {
    return index >= 0 && index < kUserValueCount && userValues_ ? userValues_[index] : 0;
}

void ToolBank::SetSoundUserValue(std::int32_t index, std::int32_t value) {
    if (index >= 0 && index < kUserValueCount && userValues_) userValues_[index] = value;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
