/*
 * Keeps one heap-allocated score record behind a file-level pointer, and turns it into saved bytes
 * and back. A new score goes through addScore, which edits the table and then sums it again, so
 * the total follows the entries. Saving packs the live entries into a stack buffer. Loading limits
 * the size to what can be read, then checks the stored count against it. The free functions at the
 * end do nothing until createInstance has succeeded.
 */
#include <app/common/db/battle/DatabaseTotalBattleScore.h>
#include <app/common/ds/DsBytes.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <iterator>
#include <new>

namespace vireo::db {
namespace {
constexpr const char* kSource = "src/app/common/db/DatabaseTotalBattleScore";
constexpr std::uint32_t kRoleProgrammer = 22;

DatabaseTotalBattleScore* gTotalScore = nullptr;
}  // namespace

// A second call keeps the existing record. A failed allocation leaves the pointer null, which the
// free functions test for.
void DatabaseTotalBattleScore::createInstance() {
    if (gTotalScore == nullptr) gTotalScore = new (std::nothrow) DatabaseTotalBattleScore();
}
DatabaseTotalBattleScore* DatabaseTotalBattleScore::instance() {
    return gTotalScore;
}
void DatabaseTotalBattleScore::destroyInstance() {
    delete gTotalScore;
    gTotalScore = nullptr;
}

void DatabaseTotalBattleScore::clear() {
    total_ = 0;
    count_ = 0;
    std::fill(std::begin(entries_), std::end(entries_), Entry{0, 0});
}

// Closes the gap by shifting later entries down, which keeps them oldest first, and zeroes the
// freed last slot. total_ stays as it was; addScore sums again after its removals.
void DatabaseTotalBattleScore::removeAt(std::int32_t index) {
    if (count_ <= 0 || index < 0 || index >= count_) return;
    for (std::int32_t i = index; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
    entries_[count_ - 1] = Entry{0, 0};
    --count_;
}

std::int32_t DatabaseTotalBattleScore::addScore(std::int32_t battleId, std::int32_t score) {
    for (std::int32_t i = 0; i < count_; ++i) {
        if (entries_[i].battleId == battleId) {
            removeAt(i);
            break;
        }
    }
    // With battles 1 to 20 stored, adding 5 has already freed a slot, so nothing is dropped here.
    // Adding 21 drops battle 1.
    if (count_ >= kEntries) removeAt(0);
    entries_[count_++] = Entry{battleId, score};
    std::uint32_t sum = 0;  // wraps as the 32-bit sum always has
    for (std::int32_t i = 0; i < count_; ++i) sum += std::uint32_t(entries_[i].score);
    total_ = std::int32_t(sum);
    return total_;
}

std::int32_t DatabaseTotalBattleScore::writeSavedForm(std::uint8_t* out) const {
    ds::writeBe32(out, std::uint32_t(total_));
    ds::writeBe32(out + 4, std::uint32_t(count_));
    std::uint8_t* p = out + 8;
    for (std::int32_t k = 0; k < count_; ++k, p += 8) {
        ds::writeBe32(p, std::uint32_t(entries_[k].battleId));
        ds::writeBe32(p + 4, std::uint32_t(entries_[k].score));
    }
    // Three entries give 8 + 3 * 8 = 32 bytes.
    return std::int32_t(p - out);
}

void DatabaseTotalBattleScore::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    clear();
    // The record is already cleared, so a short section leaves it empty. Size 0 counts as nothing
    // saved and is not reported.
    if (in == nullptr || size < 8) {
        if (size != 0)
            reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_totalbtscore: %d bytes; not read", size);
        return;
    }
    total_ = std::int32_t(ds::readBe32(in));
    const std::int32_t stored = std::int32_t(ds::readBe32(in + 4));
    // Entries past twenty are dropped. A negative count would write before the table and a
    // large one read past the section: take only the entries the bytes hold.
    const std::int32_t held = (size - 8) / 8;
    std::int32_t kept = std::clamp(stored, 0, kEntries);
    // A 24-byte section holds (24 - 8) / 8 = 2 entries: a stored count of 5 is reported and cut to
    // 2. A negative count clamps to 0, so it needs its own test to be reported.
    if (stored < 0 || kept > held) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "db_totalbtscore: count %d, the section holds %d entries", stored, held);
        kept = std::min(kept, held);
    }
    for (std::int32_t k = 0; k < kept; ++k) {
        entries_[k].battleId = std::int32_t(ds::readBe32(in + 8 + 8 * k));
        entries_[k].score = std::int32_t(ds::readBe32(in + 12 + 8 * k));
    }
    count_ = kept;
}

void DatabaseTotalBattleScore::serialize() {
    std::uint8_t bytes[kSectionSize];
    write(bytes, writeSavedForm(bytes));
}

void DatabaseTotalBattleScore::deserialize() {
    std::uint8_t bytes[kSectionSize] = {};
    // The smallest limit wins, and a negative remainder becomes 0, which skips the read.
    const std::int32_t size = std::max(0, std::min({kSectionSize, getLoadedSize(), getCapacity() - getReadPos()}));
    if (size > 0) read(bytes, size);
    readSavedForm(bytes, size);
}

void resetTotalBattleScore() {
    if (gTotalScore != nullptr) gTotalScore->clear();
}

std::int32_t addTotalBattleScore(std::int32_t battleId, std::int32_t score) {
    return gTotalScore != nullptr ? gTotalScore->addScore(battleId, score) : 0;
}

}  // namespace vireo::db
