// The party manager's saved section "db_partyman": one field list that both writes and reads
// (PartyManagerSectionFormat.txt beside this file), the lock's substitutions and the
// destination points after the payload.
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

namespace vireo::db {
namespace {
constexpr const char* kSource = "src/app/common/db/DatabasePartyManagerSave";
constexpr std::uint32_t kRoleProgrammer = 22;
// While locked_ is set, transferPayload writes this zone id and the history id below in place of
// the live values.
constexpr std::uint32_t kLockedZoneId = 110;
constexpr const char* kLockedHistoryId = "h_pt_NA0000_a";
// The version is a check value of the layout's size: it changes whenever the estimate does.
constexpr std::uint32_t kVersionOffset = 0x2F1D;
constexpr std::uint32_t kVersionMix = 0x3A5C96E1u;

// Shared by every manager in the process and not owned here: whoever registers it must keep it
// alive or set it back to null. Null means no trailer is written or read.
IPartySectionTrailer* gTrailer = nullptr;

// One cursor over the payload; writing stores the referenced field, reading assigns it. The
// caller has checked that the whole payload fits, so no step here passes the buffer's end.
struct Io {
    // Chooses the direction for every step. Only out is used when writing and only in when
    // reading, so the other pointer may be null.
    bool writing;
    std::uint8_t* out;
    const std::uint8_t* in;
    std::int32_t at = 0;

    // Moves size bytes, highest first: 0x1234 with size 2 is stored as 12 34. Writing hands v
    // back, so the callers' assignment after a write restores the same value as long as the field
    // is no wider than size.
    std::uint32_t be(std::uint32_t v, std::int32_t size) {
        if (writing) {
            for (std::int32_t i = 0; i < size; ++i) out[at + i] = std::uint8_t(v >> (8 * (size - 1 - i)));
            at += size;
            return v;
        }
        std::uint32_t r = 0;
        for (std::int32_t i = 0; i < size; ++i) r = r << 8 | in[at + i];
        at += size;
        return r;
    }
    // The assignment happens in both directions. A signed field wider than the saved width would
    // lose its sign: -1 in a 32-bit field passed through u16 comes back as 65535.
    template <class T>
    void u8(T& v) {
        v = T(be(std::uint8_t(v), 1));
    }
    template <class T>
    void u16(T& v) {
        v = T(be(std::uint16_t(v), 2));
    }
    template <class T>
    void u32(T& v) {
        v = T(be(std::uint32_t(v), 4));
    }
    template <class T>
    void u64(T& v) {
        const std::uint64_t w = std::uint64_t(v);
        // The two halves are moved in separate statements because C++ doesn't fix the order in
        // which the operands of one expression are evaluated. Joined in one line, the low word
        // could be taken from the high word's bytes.
        const std::uint64_t high = be(std::uint32_t(w >> 32), 4);
        const std::uint64_t low = be(std::uint32_t(w), 4);
        v = T(high << 32 | low);
    }
    // The float travels as its bit pattern, so nothing is rounded and the value read back has the
    // same bits.
    void f32(float& v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
        std::memcpy(&v, &bits, 4);
    }
    // The element count comes from the array's declaration, so resizing an array passed here
    // changes the saved layout and kSectionPayloadSize has to follow.
    template <class T, std::size_t N>
    void each16(T (&a)[N]) {
        for (T& v : a) u16(v);
    }
    template <class T, std::size_t N>
    void each32(T (&a)[N]) {
        for (T& v : a) u32(v);
    }
    // Copies without any byte swapping, so it suits tables of single bytes only.
    void bytes(std::uint8_t* p, std::int32_t size) {
        if (writing)
            std::memcpy(out + at, p, std::size_t(size));
        else
            std::memcpy(p, in + at, std::size_t(size));
        at += size;
    }
    void name(FixedName& n) {
        if (writing)
            FixedName::encodeForSave(n, out + at);
        else
            n = FixedName::decodeForSave(in + at);
        at += std::int32_t(FixedName::kSaveSize);
    }
    // A 16-byte name kept as raw bytes.
    void rawName(std::uint8_t* p) {
        // Passing through a FixedName gives these bytes the same saved encoding as the other
        // names. p needs FixedName::kSize bytes that can be read and written, even when saving, as
        // they are copied back at the end.
        FixedName n{};
        std::memcpy(n.chars, p, FixedName::kSize);
        name(n);
        std::memcpy(p, n.chars, FixedName::kSize);
    }
    // Bit n of the set is bit n % 32 of word n / 32.
    template <std::size_t N>
    void bits(std::bitset<N>& set, std::int32_t words) {
        // Bit 37, for example, is bit 5 of word 1. If words * 32 is more than N, the spare bits
        // are written as 0 and ignored when read; if it is less, the bits beyond are neither saved
        // nor changed.
        for (std::int32_t w = 0; w < words; ++w) {
            std::uint32_t word = 0;
            for (std::int32_t b = 0; b < 32; ++b) {
                const std::size_t n = std::size_t(w * 32 + b);
                if (n < N && set.test(n)) word |= 1u << b;
            }
            u32(word);
            for (std::int32_t b = 0; b < 32 && !writing; ++b) {
                const std::size_t n = std::size_t(w * 32 + b);
                if (n < N) set.set(n, (word >> b & 1u) != 0);
            }
        }
    }
};

// The resident sheets whose rows the fixed tables are sized for.
void checkTableSizes() {
    // A check that only reports: saving goes on whatever it finds. A sheet with exactly the limit
    // passes, so 512 rows in sheet 36 are accepted and 513 are reported.
    const struct {
        std::int32_t sheet;
        std::int32_t rows;
    } limits[] = {{36, 512}, {28, 256}, {29, 5}};
    for (const auto& limit : limits) {
        const ds::Datasheet* sheet = getResidentDatasheet(limit.sheet);
        // A sheet that isn't resident or has no body yet can't be counted and is passed over.
        if (sheet == nullptr || !sheet->hasBody() || sheet->getCount(false) <= limit.rows) continue;
        const FixedName sheetName = sheet->getName();
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "<%s> セーブデータサイズの見積もりミス",
                         sheetName.c_str());
    }
}
}  // namespace

void DatabasePartyManager::setSectionTrailer(IPartySectionTrailer* trailer) {
    gTrailer = trailer;
}

IPartySectionTrailer* DatabasePartyManager::getSectionTrailer() {
    return gTrailer;
}

// The mask and a mix constant with a clear top bit keep the result below 0x80000000. An estimate
// of 0 would give 0x2F1D ^ 0x3A5C96E1 = 0x3A5CB9FC.
std::uint32_t DatabasePartyManager::getVersion() {
    return ((std::uint32_t(getSizeEstimate()) + kVersionOffset) & 0x7FFFFFFFu) ^ kVersionMix;
}

// The order and width of these calls are the saved format. Moving, adding or resizing one shifts
// every field after it, so older payloads would be read into the wrong members.
template <class Io>
void DatabasePartyManager::transferPayload(Io& io) {
    using S = StoredName;
    FixedName* named = named_;
    auto nm = [&](S which) -> FixedName& { return named[std::int32_t(which)]; };
    io.name(historyName_);
    io.name(storedName_);
    io.name(nm(S::kC));
    io.bytes(byteFlags_, sizeof byteFlags_);
    io.each16(table288_);
    io.bits(eventFlags_, 144);
    io.bytes(&searchItems_[0][0], sizeof searchItems_);
    io.bits(noticePointFlags_, 64);
    // The script words are split around the zone id: four go before it, and those from
    // kScriptModeWordFirst on come after it.
    for (std::int32_t i = 0; i < 4; ++i) io.u32(scriptWords_[i]);
    // The substitute sits in a local, so currentZoneId_ keeps its live value. Both branches move
    // four bytes and reading takes the second one, so a save made under the lock loads with zone
    // 110.
    if (io.writing && locked_) {
        std::uint32_t zone = kLockedZoneId;
        io.u32(zone);
    } else {
        io.u32(currentZoneId_);
    }
    for (std::int32_t i = kScriptModeWordFirst; i < kScriptWordCount; ++i) io.u32(scriptWords_[i]);
    for (std::uint64_t& mask : zoneMasks_) io.u64(mask);
    io.each32(partyCounters_);
    // The second half of each slot is stored before the first.
    for (auto& slot : keyed_) {
        io.u16(slot[1]);
        io.u16(slot[0]);
    }
    io.u32(contentMask_);
    io.u32(money_);
    io.u32(moneySpent_);
    io.name(zoneAreaName_);
    io.name(areaDefault_[0]);
    io.name(areaDefault_[1]);
    io.name(scriptAreaName_);
    io.name(areaOverride_[0]);
    io.name(areaOverride_[1]);
    io.u32(currentPartyIndex_);
    io.u32(memberCount_);
    io.u64(playTicks_);
    io.u32(steps_);
    io.u32(moneyRecord_);
    io.u64(worldTime_);
    io.u64(elapsedMs_);
    io.u64(timeValue2_);
    io.u64(timeValue3_);
    io.u32(gp_);
    io.u32(maxGp_);
    io.u32(gpAux_);
    io.u32(gpWordB_);
    io.u32(qvtLossWord_);
    for (auto& pair : recordBNames_) {
        io.name(pair[0]);
        io.name(pair[1]);
    }
    io.rawName(recordBTail_);
    io.rawName(recordBTail_ + 16);
    io.bytes(&naviMap_[0][0], sizeof naviMap_);
    io.bytes(&naviMapRevealed_[0][0], sizeof naviMapRevealed_);
    io.name(nm(S::kD));
    io.name(nm(S::kE));
    io.name(nm(S::kZoneCharaSet));
    io.name(nm(S::kCharaSet));
    io.name(nm(S::kHistory1));
    io.name(nm(S::kHistory2));
    for (FixedName& n : auxNames_) io.name(n);
    for (std::int32_t set = 0; set < 2; ++set) {
        for (std::int32_t i = 0; i < 3; ++i) {
            io.name(auxPairNames_[set][i]);
            io.u32(auxPairValues_[set][i]);
        }
    }
    io.each32(newMarks_);
    io.each32(reservedBits_);
    // The five tables are interleaved: 20 bytes for word k across all of them, then the next k.
    // Five each32 calls would give the same size but another layout.
    for (std::int32_t k = 0; k < kHistoryWords; ++k) {
        io.u32(historyBits_[k]);
        io.u32(historyValuesA_[0][k]);
        io.u32(historyValues_[0][k]);
        io.u32(historyValuesA_[1][k]);
        io.u32(historyValues_[1][k]);
    }
    io.each32(gateFlags_);
    io.u32(historyBitWord_);
    // The same substitution as for the zone id, again through a local so the stored name isn't
    // overwritten.
    if (io.writing && locked_) {
        FixedName id = FixedName::fromText(kLockedHistoryId);
        io.name(id);
    } else {
        io.name(nm(S::kLastHistoryId));
    }
    io.name(nm(S::kLastChaosHistoryId));
    io.u32(fieldWordE_);
    for (Varn::Kiva::Engine::Math::Vector* v : {&savedDirection_, &savedPosition_}) {
        io.f32(v->x);
        io.f32(v->y);
        io.f32(v->z);
        io.f32(v->w);
    }
    // These bytes are loaded and written back like ordinary data, unlike the three reserved words
    // further down, which are dropped on reading.
    io.bytes(reservedBlockA_, sizeof reservedBlockA_);
    io.f32(life_.m);
    io.f32(life_.s);
    io.u32(life_.word);
    io.f32(life_.a);
    io.f32(life_.d);
    io.f32(life_.ml);
    io.f32(life_.sl);
    for (std::int32_t i = 0; i < 3; ++i) {
        std::uint32_t reserved = 0;  // written as 0, dropped when read
        io.u32(reserved);
    }
    // Moves no bytes. Writing notes the play time this save was taken at; reading sets -1, as no
    // save has been made from the loaded state.
    playTimeAtSave_ = io.writing ? playTicks_ : -1;
    io.name(nm(S::kPairFirst));
    io.name(nm(S::kPairSecond));
    io.each32(partyWords_);
    io.u32(pairWordC_);
    io.u32(pairWordD_);
    io.bytes(rawValueA_, 16);
    io.bytes(rawValueB_, 16);
    io.bytes(rawName_, 16);
    // The quest record: values entry-major, kinds 0..14, 16, then 15 (cleared), then started.
    for (auto& entry : table150_) io.each16(entry);
    // Five words hold 160 bits, so each set takes 20 bytes. Kind 16 comes before 15 in the
    // payload, which is why the loop stops at 14.
    for (std::int32_t k = 0; k < 15; ++k) io.bits(kind150_[k], 5);
    io.bits(kind150_[16], 5);
    io.bits(kind150_[15], 5);
    io.bits(progress150_, 5);
    for (auto& entry : table512_) io.each16(entry);
    // The same kind order as above, with 16 words, or 512 bits, for each set.
    for (std::int32_t k = 0; k < 15; ++k) io.bits(kind512_[k], 16);
    io.bits(kind512_[16], 16);
    io.bits(kind512_[15], 16);
    io.bits(bits512_, 16);
    io.each32(firstSetTime_);
    io.each32(firstSetPlay_);
    io.bytes(questClearCounts_, sizeof questClearCounts_);
    io.each32(itemUse_);
    io.each32(itemGetCounts_);
    io.each32(itemCategoryCounters_);
    io.each32(itemKindCounters_);
    // Stored from the highest index down, as are the two 128-entry tables below; each32 would
    // reverse them.
    for (std::int32_t i = kGpSpentKinds - 1; i >= 0; --i) io.u32(gpSpent_[i]);
    io.each32(extinctRealTimes_);
    io.each32(extinctGameTimes_);
    for (std::int32_t i = 127; i >= 0; --i) io.u8(extinctCounts_[i]);
    for (std::int32_t i = 127; i >= 0; --i) io.u16(defeatedCounts_[i]);
    // All three tables of one b are stored together before the next b begins.
    for (std::int32_t b = 0; b < 3; ++b) {
        io.each16(bossTryCounts_[b]);
        io.each16(bossDefeatedCounts_[b]);
        io.each32(bossGameTimes_[b]);
    }
    io.each32(trophyRealTimes_);
    io.each32(trophyGameTimes_);
    io.each32(dailyBitsA_);
    io.each32(dlcRealTimes_);
    io.each32(dlcGameTimes_);
    io.each32(dailyBitsB_);
    // The lengths written as numbers here don't follow the arrays' declarations, unlike the sizeof
    // calls.
    io.bytes(weaponCounters_, 128);
    io.bytes(weaponSellCounts_, 128);
    io.each16(weaponModCounts_);
    io.bytes(shieldCounters_, 128);
    io.bytes(shieldSellCounts_, 128);
    io.each16(shieldModCounts_);
    io.bytes(accessoryCounters_, 256);
    io.each32(costumeGetFlags_);
    io.each32(costumeColorFlags_);
    io.each32(decorationGetFlags_);
    io.bytes(abilityGetCounts_, sizeof abilityGetCounts_);
    io.bytes(abilityModCounts_, sizeof abilityModCounts_);
    io.each16(itemCounters16_);
    io.each16(materialUseCounts_);
    io.each16(materialSellCounts_);
    io.u32(moneyEarned_);
    io.u32(startTime_);
    io.u32(playCount_);
    io.u32(postItemBuyCount_);
    io.u32(dropItemGetCount_);
    io.u32(treasureBoxCount_);
    io.u32(treasureBoxGpCount_);
    io.bytes(reservedBlockB_, sizeof reservedBlockB_);
    io.bytes(byteTable_, sizeof byteTable_);
    for (auto& block : fieldQuestBlocks_) io.each32(block);
    io.u8(keyItemCountA_);
    io.u8(keyItemCountB_);
    io.u32(progressValue_);
}

std::int32_t DatabasePartyManager::writeSavedForm(std::uint8_t* out, std::int32_t capacity) {
    // The only bounds check for the whole transfer, as the cursor makes none of its own.
    if (out == nullptr || capacity < kSectionPayloadSize) return -1;
    Io io{true, out, nullptr};
    transferPayload(io);
    out[io.at++] = 1;  // the presence marker
    // Catches a field list that no longer agrees with the constant: one u32 added without raising
    // kSectionPayloadSize by 4 stops here on the first save.
    if (io.at != kSectionPayloadSize)
        plat::os::fatal("[DB] db_partyman wrote %d bytes, its layout has %d", io.at, kSectionPayloadSize);
    return io.at;
}

bool DatabasePartyManager::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    // Tested before any field is assigned, so a short payload leaves the manager as it was. The
    // presence marker isn't looked at here; deserialize does that.
    if (in == nullptr || size < kSectionPayloadSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_partyman: %d bytes, %d expected; not read",
                         size, kSectionPayloadSize);
        return false;
    }
    Io io{false, nullptr, in};
    transferPayload(io);
    // addMember's limit counts on at most three members.
    if (memberCount_ < 0 || memberCount_ > kPartyMemberSlots) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_partyman: member count %d outside 0..%d",
                         memberCount_, kPartyMemberSlots);
        // A count of -1 becomes 0 and one of 7 becomes kPartyMemberSlots. The rest of the payload
        // is kept and the load still succeeds.
        memberCount_ = std::clamp(memberCount_, 0, kPartyMemberSlots);
    }
    return true;
}

void DatabasePartyManager::serialize() {
    checkTableSizes();
    std::vector<std::uint8_t> bytes(kSectionPayloadSize);
    write(bytes.data(), writeSavedForm(bytes.data(), kSectionPayloadSize));
    // Has to follow the payload directly, because deserialize calls readTrailer with the read
    // position just behind it.
    if (gTrailer != nullptr) gTrailer->writeTrailer(this);
}

void DatabasePartyManager::deserialize() {
    std::vector<std::uint8_t> bytes(kSectionPayloadSize);
    // Asks for no more than the section still holds; a position at or past the end gives 0 and
    // nothing is read.
    const std::int32_t size = std::max(0, std::min(kSectionPayloadSize, getCapacity() - getReadPos()));
    if (size > 0) read(bytes.data(), size);
    // After a short payload the trailer isn't called at all, not even to be told that its data is
    // missing.
    if (!readSavedForm(bytes.data(), size)) return;
    // The payload's last byte, which writeSavedForm sets to 1.
    const bool present = bytes[kSectionPayloadSize - 1] != 0;
    if (gTrailer == nullptr) return;
    // The trailer learns whether data is missing before it reads, and it is called even when the
    // marker is 0.
    gTrailer->setMissingData(!present);
    gTrailer->readTrailer(this, present);
}

}  // namespace vireo::db
