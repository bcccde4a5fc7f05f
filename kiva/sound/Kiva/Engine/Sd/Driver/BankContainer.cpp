/*
 * Builds sound banks in place inside fixed-size units and keeps them reachable in three ways: a
 * slot table indexed by unit, a list in order of registration, and hash buckets keyed by bank
 * number. An add takes a unit, composes an id, constructs the bank and enters it in the list and
 * the slot table; RemoveBank undoes those steps. Queries by id pass through Resolve under the bank
 * lock, while label lookups search the buckets under the number lock. The buckets are filled
 * through LinkBankNumber, apart from the add operations. Operations call one another with a lock
 * already held, so both locks must be re-enterable by the thread that owns them.
 */
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/BankSource.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/Driver/StreamBankEx.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

using namespace Qzb;
using Guard = plat::os::ScopedCriticalSection;

// A bank unit holds any of the bank kinds.
constexpr std::size_t kUnitSize = std::max({sizeof(ActualBank), sizeof(ToolBank), sizeof(StreamBankEx)});

// A request for 5000 banks gives 4096, the number of values that fit in the 12 unit bits of an id;
// -3 gives 0.
std::int32_t ClampUnits(std::int32_t maxBanks) {
    if (maxBanks > BankContainer::kMaxUnits) {
        SdLog(2, "[KIVA][SD][DRIVER] MAX_BANK %d exceeds the %d banks a bank id can name; %d used", maxBanks,
              BankContainer::kMaxUnits, BankContainer::kMaxUnits);
        return BankContainer::kMaxUnits;
    }
    return maxBanks > 0 ? maxBanks : 0;
}

// Sized for the typical case and shared by all banks, not split per unit: 10 units give room for
// 80 sound headers, which one large bank may use up alone.
std::size_t ParamHeapSize(std::int32_t units) {
    return std::size_t(units) * BankContainer::kTypicalSoundsPerBank *
           (kHeaderCopySize + BankParamHeap::kHeaderSize);
}

// Bank numbers 70 and 134 both land in bucket 6, so a search must still compare the number itself.
// The argument must not be negative, or the remainder would be a negative index; callers test for
// that first.
std::int32_t BucketOf(std::int32_t bankNumber) {
    return bankNumber % BankContainer::kBucketCount;
}

}  // namespace

// The parameter heap is sized from units_, the count after clamping, which works because units_ is
// declared before paramHeap_ and so is initialised first.
BankContainer::BankContainer(std::int32_t maxBanks)
    : units_(kUnitSize, ClampUnits(maxBanks), kLabelSoundDriver, 16, true),
      banks_(Bank::ListLinkOffset()),
      paramHeap_(ParamHeapSize(units_.GetUnitCount())) {
    for (IntrusiveList& bucket : buckets_) bucket.Init(Bank::BucketLinkOffset());
    if (maxBanks > 0 && !units_.HasBlock())
        SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] SdUnitHeap cannot be allocated (Bank)");
    if (units_.GetUnitCount() > 0) {
        unitBanks_ = static_cast<Bank**>(
            Allocate(sizeof(Bank*) * std::size_t(units_.GetUnitCount()), kLabelSoundDriver));
        // Resolve takes a null slot as a free unit, so the table has to start zeroed.
        if (unitBanks_) std::memset(unitBanks_, 0, sizeof(Bank*) * std::size_t(units_.GetUnitCount()));
    }
}

BankContainer::~BankContainer() {
    Guard guard(bankLock_);
    while (banks_.First()) RemoveBank(static_cast<Bank*>(banks_.First())->GetId());
    // Freed only after the loop, since RemoveBank resolves each id through this table.
    Free(unitBanks_);
}

// Serial 0 is skipped, so a bank in unit 0 can't get the id 0 that means no bank. Until the first
// wrap no serial can repeat and the counter is returned directly. After 0xFFFFF it restarts at 1,
// and from then on serials still held by a registered bank are passed over. The loop ends because
// at most 4096 banks compete for 1048575 serials.
std::uint32_t BankContainer::NextSerial() {
    for (;;) {
        if (++serial_ > kSerialMask) {
            serial_ = 1;
            ++wraps_;
        }
        if (wraps_ == 0) return serial_;
        bool used = false;
        for (auto* b = banks_.FirstOf<Bank>(); b && !used; b = banks_.NextOf(b))
            used = (b->GetId() & kSerialMask) == serial_;
        if (!used) return serial_;
    }
}

// The upper 12 bits select the slot and the whole id must then match. Once a unit is reused, its
// new bank has another serial, so an old id answers null instead of the wrong bank. Callers hold
// the bank lock, because the slot may change without it.
Bank* BankContainer::Resolve(std::uint32_t bankId) const {
    if (bankId == 0 || !unitBanks_) return nullptr;
    const std::int32_t unit = std::int32_t(bankId >> 20);
    if (unit >= units_.GetUnitCount()) return nullptr;
    Bank* bank = unitBanks_[unit];
    return bank && bank->GetId() == bankId ? bank : nullptr;
}

// Reads the bank number only for the log line. It stays -1 when the header or the table header
// does not fit in the bound, as with an image of unknown length, where the bound passed is 0. The
// result is false in every case.
bool BankContainer::Refuse(std::uint8_t* image, std::size_t bound, const char* check) {
    std::int32_t number = -1;
    if (image && bound >= kFileHeaderSize) {
        const std::size_t th = U16(image + kTableHeaderAt);
        if (th + 8 <= bound) number = U16(image + th + kBankNumberAt);
    }
    SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] QZB bank %d refused: %s", number, check);
    return false;
}

std::uint32_t BankContainer::AddBank(void* data, bool tool, std::size_t length, bool asStatic) {
    Guard guard(bankLock_);
    // The unit is taken before the image is looked at, so every refusal below must go through the
    // lambda, which gives it back.
    void* unit = units_.Take();
    if (!unit) {
        SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] SdUnitHeap SIZE OVER!! (Bank)");
        return 0;
    }
    auto* image = static_cast<std::uint8_t*>(data);
    auto refuse = [&](const char* check) {
        if (check) Refuse(image, length, check);
        units_.Give(unit);
        return 0u;
    };
    if (!image) return refuse("no image");
    if (length && length < kFileHeaderSize) return refuse("file header outside the image");
    // A wrong first tag is refused without a log line.
    if (U32(image) != kTag1) return refuse(nullptr);
    const std::uint32_t version = U32(image + kVersionAt);
    if (version < 1 || version > 3) {
        SdLog(2, "qzb version error: version(%d)", std::int32_t(version));
        return refuse(nullptr);
    }
    // Unit 3 with serial 5 gives 3 << 20 | 5 = 3145733. A serial used up by an image refused
    // further down is not handed back.
    const std::uint32_t id = std::uint32_t(units_.IndexOf(unit)) << 20 | NextSerial();
    if (U32(image + 4) != kTag2) {
        SdLog(1, "(オーディオプログラマ) ERROR: バンクデータが QZBではありません ");
        return refuse(nullptr);
    }
    // The size stored in the image becomes the bound for Check. When the caller gave a length, the
    // stored size may be smaller but not larger; with length 0 that comparison is skipped.
    const std::size_t bound = U32(image + kFileSizeAt);
    if (length && bound > length) return refuse("file size field beyond the image");
    if (const char* fault = Check(image, bound)) {
        Refuse(image, bound, fault);
        // Null here because the fault has just been logged with the tighter bound; only the unit
        // is still to be returned.
        return refuse(nullptr);
    }
    Bank* bank = tool ? static_cast<Bank*>(new (unit) ToolBank(this, image, bound, id))
                      : static_cast<Bank*>(new (unit) ActualBank(this, image, bound, id));
    if (asStatic) bank->SetFlag(Bank::kStatic, true);
    // List, slot and count are all updated before Setup runs, so that a failed Setup can be undone
    // by an ordinary RemoveBank, which needs the id to resolve and lowers the count again.
    banks_.PushBack(bank);
    unitBanks_[units_.IndexOf(unit)] = bank;
    ++bankCount_;
    if (!bank->Setup()) {
        SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] bank %d: no memory for its copy",
              bank->GetBankNumber());
        RemoveBank(id);
        return 0;
    }
    return id;
}

// Compares addresses only. Banks without a source are skipped, so a null identity can't match
// them.
Bank* BankContainer::FindBySource(const void* identity, bool byOwner) {
    for (auto* b = banks_.FirstOf<Bank>(); b; b = banks_.NextOf(b)) {
        if (!(b->GetFlags() & Bank::kHasSource)) continue;
        if (byOwner ? b->GetOwner() == identity : static_cast<const void*>(b->GetSource()) == identity)
            return b;
    }
    return nullptr;
}

std::uint32_t BankContainer::AddBankFromSource(IBankSource* source) {
    if (!source) return 0;
    Guard guard(bankLock_);
    std::uint32_t id = 0;
    if (source->Lock()) {
        if (void* image = source->GetImage()) {
            // A repeated source gets the id it already has and no count is kept here, so a single
            // RemoveBank ends the bank for everyone who was given that id.
            if (Bank* known = FindBySource(source, false)) {
                id = known->GetId();
            } else {
                id = AddBank(image, false, source->GetImageSize());
                // Resolve can't answer null here: the bank was added just now and the bank lock is
                // still held.
                if (id) Resolve(id)->SetSource(source, source);
            }
        }
    }
    // Also reached when Lock refused, so a source has to accept an Unlock after a failed Lock.
    source->Unlock();
    return id;
}

std::uint32_t BankContainer::AddBankWithParameters(IBankSource* source, const void* owner) {
    if (!source) return 0;
    Guard guard(bankLock_);
    std::uint32_t id = 0;
    if (source->Lock()) {
        if (void* image = source->GetImage()) {
            // The owner decides, not the source: a second call with the same owner and a different
            // source answers the first bank's id and leaves the new image unregistered.
            if (Bank* known = FindBySource(owner, true)) {
                source->Unlock();
                return known->GetId();
            }
            id = AddBank(image, false, source->GetImageSize());
            if (!id) {
                source->Unlock();
                SdLog(2, "[SD][DRIVER]Failed AddBank");
                return 0;
            }
            Bank* bank = Resolve(id);
            bank->SetSource(source, owner);
            // With 148 bytes per sound, 10 sounds need 1480 bytes. A bank with no sounds allocates
            // nothing, and its null pointer is not treated as a failure.
            const std::size_t bytes = std::size_t(bank->GetSoundCount()) * kHeaderCopySize;
            void* copies = bytes ? paramHeap_.Allocate(bytes, 4, true) : nullptr;
            if (bytes && !copies) {
                SdLog(2, "[SD][DRIVER]Failed AddBank(Failed Alloc)");
                SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] BankParamHeap SIZE OVER!! (Bank)");
                // The bank is already registered at this point, so it has to be removed again;
                // otherwise it would stay in the registry although the caller was told 0.
                RemoveBank(id);
                source->Unlock();
                return 0;
            }
            {
                // The inner scope ends this access before the source is unlocked below.
                Bank::DataAccess access(bank);
                bank->CopyHeaders(static_cast<std::uint8_t*>(copies));
            }
        }
    }
    source->Unlock();
    return id;
}

template <class Reader>
std::uint32_t BankContainer::AddStream(Reader* reader, void* buffer, std::uint32_t size) {
    // Shared by both reader types, which differ only in the StreamBankEx constructor they select.
    // There is no image to check yet, so running out of units is the one reason for a refusal.
    Guard guard(bankLock_);
    void* unit = units_.Take();
    if (!unit) {
        SdLog(1, "<オーディオプログラマ>[KIVA][SD][DRIVER] SdUnitHeap SIZE OVER!! (StreamBank)");
        return 0;
    }
    const std::uint32_t id = std::uint32_t(units_.IndexOf(unit)) << 20 | NextSerial();
    Bank* bank = new (unit) StreamBankEx(this, id, reader, buffer, size);
    banks_.PushBack(bank);
    unitBanks_[units_.IndexOf(unit)] = bank;
    ++bankCount_;
    return id;
}

std::uint32_t BankContainer::AddStreamBank(IStreamReaderEx* reader, void* buffer, std::uint32_t size) {
    return AddStream(reader, buffer, size);
}

std::uint32_t BankContainer::AddStreamBankFromReader(IStreamLowerReader* reader, void* buffer, std::uint32_t size) {
    return AddStream(reader, buffer, size);
}

// Works from the lookups inwards: the bank leaves its bucket, the list and the slot table before
// it is destroyed, and its unit goes back to the heap last, since the memory may be reused from
// then on.
bool BankContainer::RemoveBank(std::uint32_t bankId) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    if (!bank) {
        SdLog(2, "[KIVA][SD][DRIVER] INVALID BANK (ID: %d)", std::int32_t(bankId));
        return false;
    }
    if (bank->GetFlags() & Bank::kStream) {
        // Cleared before the cancel attempt and not set again if that fails. The bank then still
        // resolves and stays in the list, so the same id can be passed again later.
        bank->SetFlag(Bank::kRegistered, false);
        // A step or read of the bank running on the thread cannot be stopped: try again later.
        if (!CancelRequests(bankId)) return false;
    }
    // Waits for the number lock, so a label search in progress finishes with the bank before it is
    // destroyed.
    UnlinkBankNumber(bank);
    banks_.Remove(bank);
    // The copies live in the parameter heap, outside the unit, and their address is read from the
    // bank, so this comes before the destructor.
    if (bank->GetHeaderCopies()) paramHeap_.Free(bank->GetHeaderCopies());
    void* unit = bank;
    unitBanks_[bankId >> 20] = nullptr;
    bank->~Bank();
    units_.Give(unit);
    --bankCount_;
    return true;
}

bool BankContainer::BankExists(std::uint32_t bankId) {
    Guard guard(bankLock_);
    return Resolve(bankId) != nullptr;
}

// The bank lock is released on return. To keep the pointer valid, hold Lock() around both this
// call and the use of the bank; otherwise keep the id and resolve it again.
Bank* BankContainer::GetBank(std::uint32_t bankId) {
    Guard guard(bankLock_);
    return Resolve(bankId);
}

// Walks the whole list instead of a bucket, so banks not linked by number are seen too. If several
// share the number, the one registered first is returned.
Bank* BankContainer::FindBankByNumber(std::int32_t bankNumber) {
    Guard guard(bankLock_);
    for (auto* b = banks_.FirstOf<Bank>(); b; b = banks_.NextOf(b))
        if (b->GetBankNumber() == bankNumber) return b;
    return nullptr;
}

Bank* BankContainer::FindBankByLabelNumber(std::int32_t label) {
    // The buckets change under the number lock alone: a stream bank relinks once its head is
    // read, on the read thread, without the bank lock.
    Guard guard(numberLock_);
    // Label 70005 means bank 70, bucket 6. Negative labels must be kept out: -5 / 1000 is 0 in
    // C++, which would search bank 0. Several banks may carry the same number, so the search goes
    // on until one of them holds the label.
    if (label >= 0) {
        const IntrusiveList& bucket = buckets_[BucketOf(label / 1000)];
        for (auto* b = bucket.FirstOf<Bank>(); b; b = bucket.NextOf(b))
            if (b->GetBankNumber() == label / 1000 && b->FindSoundIndex(label) >= 0) return b;
    }
    SdLog(2, "[KIVA][SD][DRIVER] INVALID BANK LABEL NUMBER (#: %d)", label);
    return nullptr;
}

Bank* BankContainer::FindBankByLabelNumberLocked(std::int32_t label) {
    Guard guard(numberLock_);
    return FindBankByLabelNumber(label);
}

// Answers an id and an index, not a pointer, so the result can be checked again after the lock is
// gone. Either output may be null, and neither is written on a miss.
bool BankContainer::FindSoundByLabelNumber(std::int32_t label, std::uint32_t* bankId, std::int32_t* index) {
    Guard guard(numberLock_);
    if (label >= 0) {
        const IntrusiveList& bucket = buckets_[BucketOf(label / 1000)];
        for (auto* b = bucket.FirstOf<Bank>(); b; b = bucket.NextOf(b)) {
            if (b->GetBankNumber() != label / 1000) continue;
            const std::int32_t i = b->FindSoundIndex(label);
            if (i < 0) continue;
            if (index) *index = i;
            if (bankId) *bankId = b->GetId();
            return true;
        }
    }
    SdLog(2, "[KIVA][SD][DRIVER] INVALID BANK LABEL NUMBER (#: %d)", label);
    return false;
}

std::uint32_t BankContainer::GetBankIdByLabelNumber(std::int32_t label) {
    std::uint32_t id = 0;
    return FindSoundByLabelNumber(label, &id, nullptr) ? id : 0;
}

Bank* BankContainer::GetStaticBank() {
    Guard guard(bankLock_);
    for (auto* b = banks_.FirstOf<Bank>(); b; b = banks_.NextOf(b))
        if (b->GetFlags() & Bank::kStatic) return b;
    return nullptr;
}

std::uint32_t BankContainer::GetStaticBankId() {
    Bank* bank = GetStaticBank();
    return bank ? bank->GetId() : 0;
}

std::uint8_t* BankContainer::LockBankData(std::uint32_t bankId) {
    // Entered by hand because the lock must outlast this call. UnlockBankData has to run on the
    // same thread, whatever this returns.
    bankLock_.Enter();
    Bank* bank = Resolve(bankId);
    if (!bank || bank->GetHeaderCopies() || !bank->GetSource()) return nullptr;
    return bank->GetSource()->Lock() ? bank->TakeSourceImage() : nullptr;
}

void BankContainer::UnlockBankData(std::uint32_t bankId) {
    Bank* bank = Resolve(bankId);
    // Repeats the conditions of LockBankData, so a bank that answers from copies or has no source
    // gets no Unlock for a Lock that was never attempted.
    if (bank && !bank->GetHeaderCopies() && bank->GetSource()) bank->GetSource()->Unlock();
    bankLock_.Leave();
}

// Unlike LockBankData, this also reaches the source image of a bank that has header copies.
std::uint8_t* BankContainer::LockBankSource(std::uint32_t bankId) {
    bankLock_.Enter();
    Bank* bank = Resolve(bankId);
    if (!bank || !bank->GetSource()) return nullptr;
    return bank->GetSource()->Lock() ? bank->TakeSourceImage() : nullptr;
}

void BankContainer::UnlockBankSource(std::uint32_t bankId) {
    Bank* bank = Resolve(bankId);
    if (bank && bank->GetSource()) bank->GetSource()->Unlock();
    bankLock_.Leave();
}

bool BankContainer::RefreshBankSource(std::uint32_t bankId) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    return bank && bank->RefreshSource();
}

std::int32_t BankContainer::GetSoundCount(std::uint32_t bankId) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    return bank ? bank->GetSoundCount() : 0;
}

const std::uint8_t* BankContainer::GetSoundRecord(std::uint32_t bankId, std::int32_t index) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    if (!bank) return nullptr;
    // Keeps the bank's data accessible while the record is looked up; if access is refused the
    // answer is null, the same as for an unknown id.
    Bank::DataAccess access(bank);
    return access.Ok() ? bank->GetSoundRecord(index) : nullptr;
}

const std::uint8_t* BankContainer::GetSoundParam(std::uint32_t bankId, std::int32_t index) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    if (!bank) return nullptr;
    Bank::DataAccess access(bank);
    return access.Ok() ? bank->GetSoundParam(index) : nullptr;
}

const std::uint8_t* BankContainer::GetSoundParamByLabel(std::int32_t label) {
    // Taken before the number lock, following the lock order, and held across both steps so the
    // bank found can't be removed before its parameters are looked up.
    Guard guard(bankLock_);
    Bank* bank = FindBankByLabelNumberLocked(label);
    return bank ? bank->FindSoundParam(label) : nullptr;
}

std::int32_t BankContainer::GetRecordBus(std::uint32_t bankId, std::int32_t index) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    // An unknown bank gives -1, because 0 is a possible bus value.
    return bank ? bank->GetSoundBus(index) : -1;
}

bool BankContainer::GetRecordFlag0(std::uint32_t bankId, std::int32_t index) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    return bank && bank->GetSoundFlag0(index);
}

bool BankContainer::GetRecordPriority(std::uint32_t bankId, std::int32_t index, std::uint8_t* out) {
    const std::uint8_t* record = GetSoundRecord(bankId, index);
    if (!record) return false;
    // With a null out the call only tells whether the record exists.
    if (out) *out = U8(record + kPriorityAt);
    return true;
}

bool BankContainer::GetSoundParamValue52(std::uint32_t bankId, std::int32_t index, float* out) {
    const std::uint8_t* param = GetSoundParam(bankId, index);
    if (!param) return false;
    if (out) *out = F32(param + 52);
    return true;
}

float BankContainer::GetSoundTimeLength(std::uint32_t bankId, std::int32_t index) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    return bank ? bank->GetSoundTimeLength(index) : 0.0f;
}

bool BankContainer::IsBankLoaded(std::uint32_t bankId) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    return bank && bank->IsLoaded();
}

bool BankContainer::IsStreamBank(std::uint32_t bankId) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    return bank && (bank->GetFlags() & Bank::kStream);
}

void BankContainer::ClearBankReady(std::uint32_t bankId) {
    Guard guard(bankLock_);
    if (Bank* bank = Resolve(bankId)) bank->ClearReady();
}

void BankContainer::SetBankHold(std::uint32_t bankId, bool hold) {
    Guard guard(bankLock_);
    if (Bank* bank = Resolve(bankId)) bank->SetFlag(Bank::kHold, hold);
}

void BankContainer::SetStreamBanksHold(bool hold) {
    Guard guard(bankLock_);
    for (auto* b = banks_.FirstOf<Bank>(); b; b = banks_.NextOf(b))
        if (b->GetFlags() & Bank::kStream) b->SetFlag(Bank::kHold, hold);
}

void BankContainer::StartStreamBank(std::uint32_t bankId) {
    Guard guard(bankLock_);
    if (Bank* bank = Resolve(bankId)) bank->StartService();
}

void BankContainer::SetStreamMusicOption(std::uint32_t bankId, std::int32_t value) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    // The kind is tested before the cast because units hold different classes; for other banks the
    // call does nothing.
    if (bank && bank->GetKind() == Bank::kKindStream) static_cast<StreamBankEx*>(bank)->SetMusicOption(value);
}

std::int32_t BankContainer::GetStreamMusicOption(std::uint32_t bankId) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    // A result of 0 may be the option's value or mean that the id is not a stream bank.
    return bank && bank->GetKind() == Bank::kKindStream ? static_cast<StreamBankEx*>(bank)->GetMusicOption() : 0;
}

bool BankContainer::GetStreamBufferState(std::uint32_t bankId, std::int32_t* buffered, std::int32_t* ringSize) {
    Guard guard(bankLock_);
    Bank* bank = Resolve(bankId);
    if (!bank || bank->GetKind() != Bank::kKindStream) return false;
    return static_cast<StreamBankEx*>(bank)->GetBufferState(buffered, ringSize);
}

// The result counts every registered bank, not the labels written: with 5 banks, 2 of them
// streams, bus 0 and capacity 10, three labels are written and 5 is returned. A null out or a
// capacity of 0 still gives the count.
std::int32_t BankContainer::GetBankLabels(std::int32_t* out, std::int32_t capacity, std::int32_t bus) {
    Guard guard(bankLock_);
    std::int32_t written = 0;
    for (auto* b = banks_.FirstOf<Bank>(); b && written < capacity; b = banks_.NextOf(b)) {
        if (b->GetFlags() & Bank::kStream) continue;
        if (bus != 0 && b->GetSoundBus(0) != bus) continue;
        if (out) out[written] = b->GetLabelNumber(0);
        ++written;
    }
    return bankCount_;
}

void BankContainer::BeginBankIteration(BankIterator* iterator) {
    Guard guard(bankLock_);
    *iterator = BankIterator{};
    iterator->bankCount = bankCount_;
}

// Each call yields one label. Bank A with 2 sounds, a stream bank, then bank B with 1 sound give
// A's two labels, B's one, then false. The iterator keeps a plain Bank pointer between calls, so
// the caller must hold Lock() for the whole walk or otherwise prevent removals.
bool BankContainer::NextBank(BankIterator* it) {
    Guard guard(bankLock_);
    // Once finished it stays finished, even if banks are added later; BeginBankIteration starts a
    // new walk.
    if (it->done) {
        it->label = -1;
        return false;
    }
    if (!it->bank || it->index >= it->bank->GetSoundCount()) {
        Bank* next = it->bank ? banks_.NextOf(it->bank) : banks_.FirstOf<Bank>();
        while (next && (next->GetFlags() & Bank::kStream)) next = banks_.NextOf(next);
        it->bank = next;
        it->index = 0;
    }
    // A bank with no sounds ends here like the end of the list.
    if (it->bank && it->index < it->bank->GetSoundCount()) {
        it->label = it->bank->GetLabelNumber(it->index);
        ++it->index;
    } else {
        it->label = -1;
        it->done = true;
    }
    return !it->done;
}

void BankContainer::UpdateBankStatistics(bool countInUse) {
    Guard guard(bankLock_);
    // The figures are rebuilt from zero on each call, not accumulated. The memory getters return
    // what the latest call stored, so banks added or removed since then don't show.
    std::memset(statistics_, 0, sizeof statistics_);
    for (auto* b = banks_.FirstOf<Bank>(); b; b = banks_.NextOf(b)) {
        if (b->GetFlags() & Bank::kStream) continue;
        const std::int32_t bus = b->GetSoundBus(0);
        if (bus < 0 || bus >= kStatisticsBuses) {
            SdLog(2, "[SD][DRIVER] bank %d: bus %d of sound 0 is outside the statistics; not counted",
                  b->GetBankNumber(), bus);
            continue;
        }
        // The whole file is charged to the bus of sound 0, even if its other sounds use different
        // buses.
        statistics_[bus].registered += b->GetFileSize();
        // In-use bytes count banks with a playing sound (the sound container tells).
        (void)countInUse;
    }
}

std::uint32_t BankContainer::GetBankMemorySize(std::int32_t bus) {
    Guard guard(bankLock_);
    // Bus 0 asks for the total, which includes banks whose sound 0 is on bus 0, so that bus has no
    // figure of its own. Buses below 0 or from 20 up give 0.
    if (bus == 0) {
        std::uint32_t sum = 0;
        for (const Statistics& s : statistics_) sum += s.registered;
        return sum;
    }
    return bus > 0 && bus < kStatisticsBuses ? statistics_[bus].registered : 0;
}

std::uint32_t BankContainer::GetBankMemoryUsage(std::int32_t bus) {
    Guard guard(bankLock_);
    if (bus == 0) {
        std::uint32_t sum = 0;
        for (const Statistics& s : statistics_) sum += s.inUse;
        return sum;
    }
    return bus > 0 && bus < kStatisticsBuses ? statistics_[bus].inUse : 0;
}

void BankContainer::LinkBankNumber(Bank* bank) {
    Guard guard(numberLock_);
    // A negative number has no bucket, and a bank whose link already has an owner is left where it
    // is, so repeated calls don't insert it twice.
    if (bank->GetBankNumber() < 0 || bank->bucketLink.owner) return;
    buckets_[BucketOf(bank->GetBankNumber())].PushBack(bank);
}

void BankContainer::UnlinkBankNumber(Bank* bank) {
    Guard guard(numberLock_);
    // The bucket comes from the link itself, not from the bank number, so this does nothing for a
    // bank that was never linked.
    if (IntrusiveList* owner = bank->bucketLink.owner) owner->Remove(bank);
}

std::int32_t BankContainer::GetBankCount() {
    Guard guard(bankLock_);
    return bankCount_;
}

namespace testing {
// Makes the wrap reachable without a million adds: with serial 0xFFFFF and wraps 0, the next
// serial taken is 1 and the wrap count becomes 1, which turns on the search for serials in use.
void SetSerialCounter(BankContainer& container, std::uint32_t serial, std::uint32_t wraps) {
    container.serial_ = serial;
    container.wraps_ = wraps;
}
}  // namespace testing

}  // namespace Varn::Kiva::Engine::Sd::Driver
