/*
 * Builds QZB bank images in memory and drives the bank registry with them, from registration
 * through lookup to removal. BankContainer takes an image directly or through a source, gives it a
 * unit of a fixed-size heap and answers with an id made of unit and serial; later calls go through
 * that id, a label number or the Bank itself. Builder layouts give the offsets from which the
 * expected record addresses are computed. The fixture captures the log, and many tests compare it
 * whole, so an additional message fails them too. The last test runs the registry from three
 * threads.
 */
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/BankSource.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
using Driver::Bank;
using Driver::BankContainer;
using qzbtest::BankSpec;
using qzbtest::Bytes;
using qzbtest::SoundSpec;

namespace {

// Compared with the whole captured text, so the message has to be the only one since the last
// Clear.
const char kSizeOver[] = "<オーディオプログラマ>[KIVA][SD][DRIVER] SdUnitHeap SIZE OVER!! (Bank)\n";

// The bank most tests start from. A label number is bank number times 1000 plus sound number, so
// the default bank 7 holds 7003 at index 0 and 7004 at index 1. The two sounds differ in bus,
// track list, length and flag, so an answer taken from the wrong index is noticed.
BankSpec TwoSounds(std::uint16_t bankNumber = 7) {
    BankSpec spec;
    spec.bankNumber = bankNumber;
    SoundSpec a;
    a.soundNumber = 3;
    a.bus = 2;
    a.tracks = {0};
    SoundSpec b;
    b.soundNumber = 4;
    b.type = 12;
    b.bus = 3;
    b.tracks = {0, 1};
    b.lengthMs = 1500;
    b.extraFlags = 1;
    spec.sounds = {a, b};
    spec.tracks = {{1, 2, 3}, {4, 5}};
    spec.audio = {qzbtest::PcmAudio({1, -1, 2, -2}, 1, 8000), qzbtest::PcmAudio({5}, 1, 8000),
                  qzbtest::PcmAudio({9, 9}, 2, 8000)};
    return spec;
}

// A bank source over a buffer, counting its calls; it can refuse to lock.
class TestSource : public Driver::IBankSource {
public:
    explicit TestSource(Bytes image) : image_(std::move(image)) {}
    // Refused attempts are counted as well. Comparing locks with unlocks then shows whether the
    // driver pairs each Lock with an Unlock even when the lock was refused.
    bool Lock() override {
        ++locks;
        return available;
    }
    // While the source is unavailable there is no image to hand out, as if its memory had been
    // taken away.
    void* GetImage() override { return available ? image_.data() : nullptr; }
    void Unlock() override { ++unlocks; }
    std::size_t GetImageSize() override { return image_.size(); }
    Bytes image_;
    bool available = true;
    int locks = 0, unlocks = 0;
};

class BankTest : public ::testing::Test {
protected:
    memtest::LogCapture log_;
    // Declared after the log capture and so destroyed before it: what the container logs while it
    // goes down is still captured. Four units are few enough for a test to fill.
    std::unique_ptr<BankContainer> banks_{new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) BankContainer(4)};
};

}  // namespace

// A wrong first tag is refused without a message, a wrong second tag logs at level 1, and a bad
// version logs its number at level 2.
TEST_F(BankTest, AddBankChecksTagsAndVersion) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        bool accepted;
        std::string log;
        int level;
    } cases[] = {
        {"a good bank", [](Bytes&) {}, true, "", 0},
        {"wrong first tag", [](Bytes& b) { b[0] = 'X'; }, false, "", 0},
        {"version 4", [](Bytes& b) { qzbtest::Put32(b, 8, 4); }, false, "qzb version error: version(4)\n", 2},
        {"version 0", [](Bytes& b) { qzbtest::Put32(b, 8, 0); }, false, "qzb version error: version(0)\n", 2},
        {"wrong second tag", [](Bytes& b) { b[5] = 'Y'; }, false,
         "(オーディオプログラマ) ERROR: バンクデータが QZBではありません \n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for every row, because the changes are made in the image itself.
        Bytes image = qzbtest::Build(TwoSounds());
        c.change(image);
        log_.Clear();
        const std::uint32_t id = banks_->AddBank(image.data(), false, image.size());
        EXPECT_EQ(c.accepted, id != 0);
        EXPECT_EQ(c.log, log_.Text());
        if (!c.log.empty()) {
            EXPECT_EQ(c.level, log_.Lines()[0].first);
        }
        EXPECT_EQ(c.accepted ? 1 : 0, banks_->GetBankCount());
        if (id) {
            EXPECT_TRUE(banks_->RemoveBank(id));
            EXPECT_FALSE(banks_->BankExists(id));
        }
    }
    // Refused adds gave their unit back: four banks still fit.
    Bytes image = qzbtest::Build(TwoSounds());
    // Four of the rows above are refused, as many as there are units. Had each kept its unit, no
    // add would succeed here. The same image may be registered several times.
    for (int i = 0; i < 4; ++i) EXPECT_NE(0u, banks_->AddBank(image.data(), false, image.size())) << i;
}

TEST_F(BankTest, AFullUnitHeapRefusesUntilABankIsRemoved) {
    Bytes image = qzbtest::Build(TwoSounds());
    std::uint32_t ids[4];
    for (std::uint32_t& id : ids) ASSERT_NE(0u, id = banks_->AddBank(image.data(), false));
    log_.Clear();
    EXPECT_EQ(0u, banks_->AddBank(image.data(), false));
    EXPECT_EQ(kSizeOver, log_.Text());
    EXPECT_EQ(1, log_.Lines()[0].first);
    EXPECT_TRUE(banks_->RemoveBank(ids[2]));
    const std::uint32_t again = banks_->AddBank(image.data(), false);
    EXPECT_NE(0u, again);
    // The unit index is in the bits from 20 up and the serial in the 20 bits below. A freed unit
    // is reused, and the new serial is what tells its new bank from the old one.
    EXPECT_EQ(ids[2] >> 20, again >> 20);  // the freed unit
    EXPECT_NE(ids[2], again);              // with a new serial
    // The unit is occupied again, but the old id carries the old serial and therefore finds
    // nothing. Removing by it fails too and leaves the new bank alone.
    EXPECT_FALSE(banks_->BankExists(ids[2]));
    log_.Clear();
    EXPECT_FALSE(banks_->RemoveBank(ids[2]));
    EXPECT_EQ("[KIVA][SD][DRIVER] INVALID BANK (ID: " + std::to_string(ids[2]) + ")\n", log_.Text());
}

TEST_F(BankTest, IdsCarryUnitAndSerialAndSkipSerialsInUseAfterAWrap) {
    Bytes image = qzbtest::Build(TwoSounds());
    const std::uint32_t a = banks_->AddBank(image.data(), false);
    const std::uint32_t b = banks_->AddBank(image.data(), false);
    // Unit 0 with serial 1, then unit 1 with serial 2: the serial counts through the whole
    // container, not per unit.
    EXPECT_EQ(0x00000001u, a);
    EXPECT_EQ(0x00100002u, b);
    // The counter is placed just below the 20-bit limit, so the next add takes 0xFFFFF and the one
    // after it has to wrap.
    Driver::testing::SetSerialCounter(*banks_, 0xFFFFE, 0);
    const std::uint32_t c = banks_->AddBank(image.data(), false);
    EXPECT_EQ(0xFFFFFu, c & 0xFFFFF);
    const std::uint32_t d = banks_->AddBank(image.data(), false);
    EXPECT_EQ(3u, d & 0xFFFFF);  // 1 and 2 are in use
    // AddBank answers 0 for a refusal, so 0 must not name a bank.
    EXPECT_EQ(nullptr, banks_->GetBank(0));
    EXPECT_EQ(nullptr, banks_->GetBank(a | 0xFFF00000u));  // unit index past the heap
    // This is unit 0 with serial 2. That serial exists, but in unit 1, so the lookup has to check
    // the pair.
    EXPECT_EQ(nullptr, banks_->GetBank(a + 1));            // a serial the unit does not hold
}

// Label 12034 means sound 34 of bank 12. One bank 12 lacks that sound, bank 76 has it but shares
// the bucket, and the second bank 12 has it. The search must compare full bank numbers and must go
// on after a matching bank without the sound.
TEST_F(BankTest, LabelNumbersFindBankAndSound) {
    Bytes twelve = qzbtest::Build(TwoSounds(12));
    BankSpec other = TwoSounds(76);  // the same bucket (76 mod 64 = 12)
    other.sounds[0].soundNumber = 34;
    Bytes seventySix = qzbtest::Build(other);
    BankSpec spec = TwoSounds(12);
    spec.sounds[1].soundNumber = 34;
    Bytes twelveWith34 = qzbtest::Build(spec);
    const std::uint32_t plain = banks_->AddBank(twelve.data(), false);
    const std::uint32_t far = banks_->AddBank(seventySix.data(), false);
    const std::uint32_t wanted = banks_->AddBank(twelveWith34.data(), false);
    ASSERT_TRUE(plain && far && wanted);
    std::uint32_t id = 0;
    std::int32_t index = -1;
    EXPECT_TRUE(banks_->FindSoundByLabelNumber(12034, &id, &index));
    EXPECT_EQ(wanted, id);
    EXPECT_EQ(1, index);
    EXPECT_EQ(wanted, banks_->GetBankIdByLabelNumber(12034));
    EXPECT_EQ(far, banks_->GetBankIdByLabelNumber(76034));
    // By number alone the first of the two banks numbered 12 is the answer, although it is not the
    // one that holds sound 34.
    EXPECT_EQ(banks_->GetBank(plain), banks_->FindBankByNumber(12));
    EXPECT_EQ(12034, banks_->GetBank(wanted)->GetLabelNumber(1));
    log_.Clear();
    // Bank 12 exists and sound 99 does not, which is logged in the same way as a label that cannot
    // belong to a bank, such as -5.
    EXPECT_FALSE(banks_->FindSoundByLabelNumber(12099, &id, &index));
    EXPECT_EQ(nullptr, banks_->FindBankByLabelNumberLocked(-5));
    EXPECT_EQ(
        "[KIVA][SD][DRIVER] INVALID BANK LABEL NUMBER (#: 12099)\n"
        "[KIVA][SD][DRIVER] INVALID BANK LABEL NUMBER (#: -5)\n",
        log_.Text());
}

// A bank registered without the tool flag works directly on the caller's buffer, so the addresses
// it answers are the image start plus a layout offset. The buffer must therefore outlive the
// registration.
TEST_F(BankTest, ActualBankLookupsClampAndAnswerTheirRecords) {
    BankSpec spec = TwoSounds();
    qzbtest::Layout layout;
    Bytes image = qzbtest::Build(spec, &layout);
    const std::uint32_t id = banks_->AddBank(image.data(), false, image.size());
    Bank* bank = banks_->GetBank(id);
    ASSERT_NE(nullptr, bank);
    EXPECT_EQ(Bank::kKindActual, bank->GetKind());
    EXPECT_EQ(image.data() + image.size(), bank->GetImageEnd());
    EXPECT_EQ(image.data() + layout.sounds[1], banks_->GetSoundRecord(id, 1));
    EXPECT_EQ(image.data() + layout.sounds[0], banks_->GetSoundRecord(id, 2));  // at the count: element 0
    EXPECT_EQ(image.data() + layout.tracks[1], bank->GetTrackData(1));
    // An index below zero is handled like one at or past the count: the answer is element 0 and
    // not null.
    EXPECT_EQ(image.data() + layout.tracks[0], bank->GetTrackData(-1));
    EXPECT_EQ(image.data() + layout.params[1], banks_->GetSoundParam(id, 1));
    EXPECT_EQ(255, image[layout.sounds[0] + 15]);  // registration marks every sound
    EXPECT_EQ(2, banks_->GetRecordBus(id, 0));
    // The next serial in the same unit is not registered, so the bus is -1, the answer for no
    // record.
    EXPECT_EQ(-1, banks_->GetRecordBus(id + 1, 0));
    EXPECT_TRUE(banks_->GetRecordFlag0(id, 1));
    EXPECT_FALSE(banks_->GetRecordFlag0(id, 0));
    float value = 0;
    EXPECT_TRUE(banks_->GetSoundParamValue52(id, 0, &value));
    EXPECT_EQ(1.5f, value);
    // Lengths are stored in milliseconds and answered in seconds.
    EXPECT_FLOAT_EQ(1.5f, banks_->GetSoundTimeLength(id, 1));  // a length block of 1,500 ms
    EXPECT_EQ(0.0f, banks_->GetSoundTimeLength(id, 0));        // no length block, a track of no length
    // Audio indices: bit 14 past the count warns and answers entry 0; bit 15 without a
    // static bank warns and clamps.
    log_.Clear();
    // 0x4005 is bit 14 plus index 5, and the bank has three entries. 0x4002 below stays within
    // them and answers entry 2.
    EXPECT_EQ(image.data() + layout.audio[0], bank->GetAudioEntry(0x4005));
    EXPECT_EQ("[sd][Driver] WARNING: Illegal use! (External ActualBank) audio index[5]\n", log_.Text());
    EXPECT_EQ(image.data() + layout.audio[2], bank->GetAudioEntry(0x4002));
    log_.Clear();
    // The low bits name entry 1, which this bank has, but bit 15 asks for the static bank. Without
    // one the answer is entry 0, not entry 1.
    EXPECT_EQ(image.data() + layout.audio[0], bank->GetAudioEntry(0x8001));
    EXPECT_EQ("[sd][Driver] StaticActualBank is not found!!\n", log_.Text());
    // The state byte is the sound's user value.
    bank->SetSoundUserValue(0, 7);
    EXPECT_EQ(7, bank->GetSoundUserValue(0));
    // Tool operations only log.
    log_.Clear();
    const std::uint8_t data[16] = {};
    // Only tool banks can be edited. An actual bank refuses the call and logs the same line for
    // each operation.
    EXPECT_FALSE(bank->SetSoundRecord(0, data, sizeof data));
    bank->RemoveTrackData(0);
    EXPECT_EQ("[SD][Driver] method for -Tool Mode-.\n[SD][Driver] method for -Tool Mode-.\n", log_.Text());
}

TEST_F(BankTest, TheStaticBankAnswersAudioIndicesWithBitFifteen) {
    Bytes shared = qzbtest::Build(TwoSounds(1));
    Bytes plain = qzbtest::Build(TwoSounds(2));
    qzbtest::Layout layout;
    // Built a second time only for its layout; the same specification gives the same offsets, and
    // the image is dropped.
    qzbtest::Build(TwoSounds(1), &layout);
    const std::uint32_t staticId = banks_->AddBank(shared.data(), false, shared.size(), true);
    const std::uint32_t id = banks_->AddBank(plain.data(), false);
    EXPECT_EQ(staticId, banks_->GetStaticBankId());
    // The question goes to bank 2, but 0x8002 leads to entry 2 inside the image of the static
    // bank.
    EXPECT_EQ(shared.data() + layout.audio[2], banks_->GetBank(id)->GetAudioEntry(0x8002));
}

// Clamping to element 0 needs an element to clamp to. With empty tables the pointers are null, the
// bus and label number are -1 and the length is 0.
TEST_F(BankTest, TablesWithoutElementsAnswerNull) {
    BankSpec spec;
    spec.version = 1;
    Bytes empty = qzbtest::Build(spec);
    const std::uint32_t id = banks_->AddBank(empty.data(), false, empty.size());
    Bank* bank = banks_->GetBank(id);
    ASSERT_NE(nullptr, bank);
    EXPECT_EQ(nullptr, bank->GetSoundRecord(0));
    EXPECT_EQ(nullptr, bank->GetTrackData(0));
    EXPECT_EQ(nullptr, bank->GetAudioEntry(0));
    EXPECT_EQ(nullptr, bank->GetSoundParam(0));
    EXPECT_EQ(-1, bank->GetSoundBus(0));
    EXPECT_EQ(-1, bank->GetLabelNumber(0));
    EXPECT_EQ(0.0f, bank->GetSoundTimeLength(0));
    // A version 1 bank has no parameter records.
    BankSpec one = TwoSounds();
    one.version = 1;
    Bytes v1 = qzbtest::Build(one);
    const std::uint32_t v1Id = banks_->AddBank(v1.data(), false, v1.size());
    EXPECT_NE(nullptr, banks_->GetSoundRecord(v1Id, 0));
    EXPECT_EQ(nullptr, banks_->GetSoundParam(v1Id, 0));
}

// The source itself is the key: adding it again answers the existing id and takes no second unit.
// The registered bank locks it again for its lookups, so it can lose its image and get it back
// while the id stays valid.
TEST_F(BankTest, SourcesRegisterOnceAndARefusedLockClearsTheImage) {
    TestSource source(qzbtest::Build(TwoSounds()));
    const std::uint32_t id = banks_->AddBankFromSource(&source);
    ASSERT_NE(0u, id);
    EXPECT_EQ(id, banks_->AddBankFromSource(&source));
    EXPECT_EQ(1, banks_->GetBankCount());
    // The lock is held only during a call, so outside the driver the two counts are equal.
    EXPECT_EQ(source.locks, source.unlocks);
    Bank* bank = banks_->GetBank(id);
    EXPECT_EQ(2, bank->GetSoundBus(0));
    source.available = false;
    // A bank that cannot reach its image answers as if the record were absent.
    EXPECT_EQ(-1, bank->GetSoundBus(0));
    EXPECT_EQ(nullptr, banks_->GetSoundRecord(id, 0));
    EXPECT_EQ(nullptr, bank->GetImage());
    EXPECT_EQ(source.locks, source.unlocks);  // unlocked after a refused lock too
    // The source is still registered, but an add needs its lock and answers 0 instead of the
    // existing id.
    EXPECT_EQ(0u, banks_->AddBankFromSource(&source));
    source.available = true;
    EXPECT_EQ(3, bank->GetSoundBus(1));  // the image comes back with the source
}

// This way of adding copies the headers into the parameter heap, so lookups go on without the
// image. If any step fails, the unit, the lock and the registration must all be given back.
TEST_F(BankTest, BanksWithParametersCopyTheirHeadersOrLeaveTheRegistryAsItWas) {
    TestSource source(qzbtest::Build(TwoSounds()));
    // Only the address of this variable matters: source and owner together give the same id when
    // they are added again.
    int owner = 0;
    const std::uint32_t id = banks_->AddBankWithParameters(&source, &owner);
    ASSERT_NE(0u, id);
    EXPECT_EQ(id, banks_->AddBankWithParameters(&source, &owner));
    Bank* bank = banks_->GetBank(id);
    ASSERT_NE(nullptr, bank->GetHeaderCopies());
    EXPECT_EQ(nullptr, bank->GetImage());  // answers from the copies now
    EXPECT_EQ(3, banks_->GetRecordBus(id, 1));
    // The mark that registration puts into byte 15 of a sound record is in the copy too.
    EXPECT_EQ(255, banks_->GetSoundRecord(id, 0)[15]);
    EXPECT_FLOAT_EQ(1.5f, bank->GetSoundTimeLength(1));
    log_.Clear();
    EXPECT_EQ(0.0f, bank->GetSoundTimeLength(0));
    EXPECT_EQ(1, log_.Lines().at(0).first);  // a sound without a length is an error
    EXPECT_EQ(1, bank->FindSoundIndex(7004));
    // Refreshing fetches the image again, so GetImage points into the source's buffer from here
    // on.
    EXPECT_TRUE(banks_->RefreshBankSource(id));
    EXPECT_EQ(source.image_.data(), bank->GetImage());
    // Measured while the copies still exist; removing the bank has to give their memory back to
    // the heap.
    const std::size_t freeBefore = banks_->GetParamHeap().GetFreeBytes();
    EXPECT_TRUE(banks_->RemoveBank(id));
    EXPECT_GT(banks_->GetParamHeap().GetFreeBytes(), freeBefore);

    // A bank whose copies do not fit: both messages, and the registry as before.
    BankSpec many;
    // The headers of 400 sounds are more than the parameter heap can hold, while the image itself
    // is well-formed.
    many.sounds.resize(400);
    TestSource big(qzbtest::Build(many));
    log_.Clear();
    EXPECT_EQ(0u, banks_->AddBankWithParameters(&big, &owner));
    EXPECT_EQ(
        "[SD][DRIVER]Failed AddBank(Failed Alloc)\n"
        "<オーディオプログラマ>[KIVA][SD][DRIVER] BankParamHeap SIZE OVER!! (Bank)\n",
        log_.Text());
    // The failed copy is reported first, at level 2, and the full heap after it, at level 1.
    EXPECT_EQ(2, log_.Lines()[0].first);
    EXPECT_EQ(1, log_.Lines()[1].first);
    EXPECT_EQ(0, banks_->GetBankCount());
    EXPECT_EQ(big.locks, big.unlocks);
    // A source whose image is refused.
    TestSource bad(qzbtest::Build(TwoSounds()));
    // This breaks the first tag. AddBank alone would refuse it silently; adding with parameters
    // logs one line, without the heap message.
    bad.image_[2] = 0;
    log_.Clear();
    EXPECT_EQ(0u, banks_->AddBankWithParameters(&bad, &owner));
    EXPECT_EQ("[SD][DRIVER]Failed AddBank\n", log_.Text());
}

// A tool bank owns copies of its records, each of which can be replaced or removed on its own. Its
// indices are not clamped: an empty or missing element is null.
TEST_F(BankTest, ToolBanksCopyAndReplaceSingleRecords) {
    qzbtest::Layout layout;
    Bytes image = qzbtest::Build(TwoSounds(), &layout);
    const std::uint32_t id = banks_->AddBank(image.data(), true, image.size());
    Bank* bank = banks_->GetBank(id);
    ASSERT_NE(nullptr, bank);
    EXPECT_EQ(Bank::kKindTool, bank->GetKind());
    // Wiping the caller's buffer would spoil every lookup below if the bank still pointed into it.
    std::memset(image.data(), 0, image.size());  // the bank has its own copy
    EXPECT_EQ(2, bank->GetSoundCount());
    EXPECT_EQ(3, bank->GetSoundBus(1));
    EXPECT_EQ(nullptr, bank->GetSoundRecord(2));                     // outside the array: none
    EXPECT_EQ(bank->GetAudioEntry(0), bank->GetAudioEntry(0x4001));  // bit 14: entry 0
    // Replace sound 1 with a record of its own.
    BankSpec replacement;
    SoundSpec s;
    s.soundNumber = 9;
    s.bus = 5;
    replacement.sounds = {s};
    qzbtest::Layout rl;
    Bytes other = qzbtest::Build(replacement, &rl);
    EXPECT_TRUE(bank->SetSoundRecord(1, other.data() + rl.sounds[0], 16));
    EXPECT_EQ(5, bank->GetSoundBus(1));
    // The label number follows the new record at once: the bank number is still 7 and the sound
    // number is now 9.
    EXPECT_EQ(1, bank->FindSoundIndex(7009));
    // A record needs 16 bytes. A shorter one is refused before anything changes, so the bus stays
    // 5.
    EXPECT_FALSE(bank->SetSoundRecord(1, other.data() + rl.sounds[0], 8));  // too short: refused
    EXPECT_EQ(5, bank->GetSoundBus(1));
    // A record set past the end grows the array with empty entries.
    EXPECT_TRUE(bank->SetSoundRecord(4, other.data() + rl.sounds[0], 16));
    EXPECT_EQ(5, bank->GetSoundCount());
    EXPECT_EQ(nullptr, bank->GetSoundRecord(3));
    // Removal empties the slot: its record becomes null and its bus -1.
    bank->RemoveSoundRecord(1);
    EXPECT_EQ(nullptr, bank->GetSoundRecord(1));
    EXPECT_EQ(-1, bank->GetSoundBus(1));
    bank->RemoveSoundRecord(40);  // beyond the array: nothing
    std::uint8_t param[128] = {};
    param[13] = 4;
    EXPECT_TRUE(bank->SetSoundParam(0, param, sizeof param));
    EXPECT_EQ(4, bank->GetSoundParam(0)[13]);
    // A parameter record has to be given in its full 128 bytes; 100 are refused.
    EXPECT_FALSE(bank->SetSoundParam(0, param, 100));
    bank->RemoveSoundParam(0);
    EXPECT_EQ(nullptr, bank->GetSoundParam(0));
    bank->RemoveAudioEntry(2);
    // Removing one audio entry leaves its neighbour in place, so the indices stored in tracks keep
    // their meaning.
    EXPECT_EQ(nullptr, bank->GetAudioEntry(2));
    EXPECT_NE(nullptr, bank->GetAudioEntry(1));
    EXPECT_TRUE(bank->SetTrackData(0, "\x07", 1));
    EXPECT_EQ(7, bank->GetTrackData(0)[0]);
    // Per-sound values 0..999; others answer 0 and change nothing.
    bank->SetSoundUserValue(999, 12);
    bank->SetSoundUserValue(1000, 13);
    EXPECT_EQ(12, bank->GetSoundUserValue(999));
    EXPECT_EQ(0, bank->GetSoundUserValue(1000));
    log_.Clear();
    EXPECT_EQ(nullptr, bank->FindSoundRecord(7077));
    EXPECT_EQ("[sd][Driver] Sound(7077) is not found.\n", log_.Text());
    EXPECT_TRUE(banks_->RemoveBank(id));
}

// Three banks whose first sounds are on bus 2, 3 and 25. Sizes and labels are sorted by the bus of
// a bank's first sound, while the iteration visits every sound.
TEST_F(BankTest, StatisticsLabelsAndIteration) {
    Bytes a = qzbtest::Build(TwoSounds(5));
    BankSpec oneSound = TwoSounds(6);
    oneSound.sounds.resize(1);
    oneSound.sounds[0].bus = 3;
    Bytes b = qzbtest::Build(oneSound);
    BankSpec high = TwoSounds(8);
    high.sounds[0].bus = 25;
    Bytes c = qzbtest::Build(high);
    banks_->AddBank(a.data(), false);
    banks_->AddBank(b.data(), false);
    banks_->AddBank(c.data(), false);
    log_.Clear();
    banks_->UpdateBankStatistics(false);
    EXPECT_EQ(a.size(), banks_->GetBankMemorySize(2));
    // The second sound of bank 5 is on bus 3 as well, yet only bank 6 counts here: the whole image
    // goes to the bus of its first sound. Slot 0 holds the total.
    EXPECT_EQ(b.size(), banks_->GetBankMemorySize(3));
    EXPECT_EQ(a.size() + b.size(), banks_->GetBankMemorySize(0));  // bus 25 is not counted
    EXPECT_EQ(0u, banks_->GetBankMemorySize(25));
    EXPECT_EQ(0u, banks_->GetBankMemoryUsage(0));
    EXPECT_EQ(1u, log_.Lines().size());
    std::int32_t labels[4] = {};
    // Bus 0 selects every bank, and each bank gives one label, that of its first sound.
    EXPECT_EQ(3, banks_->GetBankLabels(labels, 4, 0));
    EXPECT_EQ(5003, labels[0]);
    EXPECT_EQ(6003, labels[1]);
    EXPECT_EQ(8003, labels[2]);
    std::int32_t onBus3[4] = {};
    banks_->GetBankLabels(onBus3, 4, 3);
    // Only bank 6 starts on bus 3. The rest of the array keeps its zeros.
    EXPECT_EQ(6003, onBus3[0]);
    EXPECT_EQ(0, onBus3[1]);
    Driver::BankIterator it;
    banks_->BeginBankIteration(&it);
    std::vector<std::int32_t> walked;
    while (banks_->NextBank(&it)) walked.push_back(it.label);
    // Banks come in the order they were added and sounds by index within them. Bank 6 was cut to
    // one sound and so appears once.
    EXPECT_EQ((std::vector<std::int32_t>{5003, 5004, 6003, 8003, 8004}), walked);
    EXPECT_EQ(-1, it.label);
    // A finished iterator stays finished, and its label of -1 marks the end.
    EXPECT_FALSE(banks_->NextBank(&it));
}

TEST_F(BankTest, UnitCountIsClampedToWhatABankIdCanName) {
    log_.Clear();
    // An id has 12 bits for the unit, which is 4096 values, so 5000 units could not all be named.
    // The excess is cut off with one message instead of failing.
    BankContainer big(5000);
    EXPECT_EQ(BankContainer::kMaxUnits, big.GetMaxBanks());
    EXPECT_EQ(1u, log_.Lines().size());
    // A container without units is valid; it refuses its first bank with the ordinary message of a
    // full heap.
    BankContainer none(0);
    Bytes image = qzbtest::Build(TwoSounds());
    log_.Clear();
    EXPECT_EQ(0u, none.AddBank(image.data(), false));
    EXPECT_EQ(kSizeOver, log_.Text());
}

// Each row breaks one size or offset in an otherwise good image. Registration has to find it
// before any lookup follows it, log exactly one line at level 1 and keep nothing.
TEST_F(BankTest, DamagedBanksAreRefusedWithAReport) {
    qzbtest::Layout l;
    const Bytes good = qzbtest::Build(TwoSounds(), &l);
    struct Case {
        const char* name;
        // The length is passed by reference because the truncated row shortens it together with
        // the image; the others leave it alone.
        std::function<void(Bytes&, std::size_t&)> damage;
        bool tool = false;
    } cases[] = {
        {"truncated header",
         [](Bytes& b, std::size_t& length) {
             b.resize(40);
             length = 40;
         }},
        {"table header past the end", [](Bytes& b, std::size_t&) { qzbtest::Put16(b, 14, 0xFFF0); }},
        {"track table past the end", [](Bytes& b, std::size_t&) { qzbtest::Put32(b, 56, 0x7FFFFFF0); }},
        {"sound offset past the end",
         [&](Bytes& b, std::size_t&) { qzbtest::Put32(b, l.soundTable + 4, std::uint32_t(b.size() - 4)); }},
        {"parameter block larger than its sound",
         [&](Bytes& b, std::size_t&) {
             const std::size_t r = l.sounds[0];
             b[r + 5] |= 1;  // flag bit 8
             // Added in 32 bits to an offset of 256 or more, this size wraps round to a small
             // number. A bounds check has to compare with the bytes that remain, or add in a wider
             // type.
             qzbtest::Put32(b, r + 16, 0xFFFFFF00u);
         }},
        {"track list past the end",
         [&](Bytes& b, std::size_t&) {
             qzbtest::Put32(b, l.soundTable, std::uint32_t(b.size() - 16));
             // The record was moved to the last 16 bytes of the image, so a list of 800 bytes
             // cannot fit behind it.
             b[b.size() - 16] = 200;  // 200 entries of 4 bytes
         }},
        {"audio data past the end", [&](Bytes& b, std::size_t&) { qzbtest::Put32(b, l.audio[1], 0x100000); }},
        {"audio extra part past the end",
         [&](Bytes& b, std::size_t&) { qzbtest::Put32(b, l.audio[1] + 24, 0xFFFFFFF0u); }},
        {"aux chunk larger than the extra part",
         [&](Bytes& b, std::size_t&) {
             qzbtest::Put32(b, l.audio[0] + 28, 1);
             // The aux chunk claims one byte while the extra part has none, the smallest excess
             // there can be.
             qzbtest::Put32(b, l.audio[0] + 24, 0);
         }},
        {"SoundParam past the end",
         [&](Bytes& b, std::size_t&) { qzbtest::Put32(b, l.paramTable, std::uint32_t(b.size() - 64)); }},
        {"SoundAttribute past the end",
         [&](Bytes& b, std::size_t&) {
             // 100 bytes remain behind this offset, fewer than an attribute record needs, so its
             // start is inside the image and its end is not.
             qzbtest::Put32(b, l.attributeTable + 4, std::uint32_t(b.size() - 100));
         }},
        {"a state byte on another sound's record",
         [&](Bytes& b, std::size_t&) { qzbtest::Put32(b, l.soundTable + 4, l.sounds[0] + 4); }},
        {"size field beyond the given length",
         [](Bytes& b, std::size_t&) { qzbtest::Put32(b, 16, std::uint32_t(b.size() + 1)); }},
        {"tool bank whose size field exceeds the buffer",
         [](Bytes& b, std::size_t&) { qzbtest::Put32(b, 16, std::uint32_t(b.size() * 4)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row damages its own copy, so the errors do not add up.
        Bytes image = good;
        std::size_t length = image.size();
        c.damage(image, length);
        // The image sits at the end of its own block: a read past it is a fault under ASan.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[length]);
        std::memcpy(exact.get(), image.data(), length);
        log_.Clear();
        EXPECT_EQ(0u, banks_->AddBank(exact.get(), c.tool, length));
        // One line only: the check stops at its first finding, and a full unit heap would show up
        // here as a different text.
        ASSERT_EQ(1u, log_.Lines().size()) << log_.Text();
        EXPECT_EQ(1, log_.Lines()[0].first);
        EXPECT_NE(std::string::npos, log_.Text().find("QZB bank")) << log_.Text();
        EXPECT_EQ(0, banks_->GetBankCount());
    }
    // Every unit came back.
    Bytes image = good;
    // Needs all four units, so a single one kept by a refused image makes the last add fail.
    for (int i = 0; i < 4; ++i) EXPECT_NE(0u, banks_->AddBank(image.data(), false, image.size()));
}

// Some bytes of an image are changed in place by the driver, so the regions it writes must not
// overlap data that is read later. Descrambling Ogg data is such a write.
TEST_F(BankTest, WritesTheDriverMakesMustMissWhatTheReadersUse) {
    // An Ogg entry whose descrambling, done in place, would run over the next audio head.
    BankSpec spec = TwoSounds();
    qzbtest::AudioSpec ogg;
    ogg.format = 6;
    ogg.formatHeader.assign(24, 0);
    ogg.formatHeader[0] = 2;
    ogg.formatHeader[1] = 24;
    ogg.data.assign(64, 0x33);
    spec.audio = {ogg, qzbtest::PcmAudio({1, 2}, 1, 8000)};
    qzbtest::Layout l;
    Bytes image = qzbtest::Build(spec, &l);
    // The audio data starts behind a head of 32 bytes and a sub-header of 24.
    const std::uint32_t data = l.audio[0] + 32 + 24;
    // The first length is the true one, 64 bytes. The second ends 8 bytes inside the next entry's
    // head, so it is within the image and only an overlap check can refuse it.
    for (std::uint32_t length : {64u, l.audio[1] + 8 - data}) {
        qzbtest::Put32(image, l.audio[0] + 32 + 20, length);
        log_.Clear();
        const std::uint32_t id = banks_->AddBank(image.data(), false, image.size());
        EXPECT_EQ(length == 64, id != 0) << length;
        if (id) {
            banks_->RemoveBank(id);
        } else {
            EXPECT_NE(std::string::npos, log_.Text().find("Ogg scrambled region lies on")) << log_.Text();
        }
    }
}

// Runs real encoder output through the builder and the registry. It needs sox and oggenc on the
// path and fails without them.
TEST_F(BankTest, AudioMadeBySoxAndOggencPassesThrough) {
    // A writable array and not a literal, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/qzbtestXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string dir = folder;
    // 0.05 seconds at 8000 samples per second give 400 samples.
    ASSERT_EQ(0, std::system(("sox -n -r 8000 -c 1 -b 16 " + dir + "/tone.wav synth 0.05 sine 440").c_str()));
    ASSERT_EQ(0, std::system(("oggenc -Q -o " + dir + "/tone.ogg " + dir + "/tone.wav").c_str()));
    BankSpec spec = TwoSounds();
    spec.audio = {qzbtest::WaveAudio(dir + "/tone.wav"), qzbtest::OggAudio(dir + "/tone.ogg")};
    // The folder can go already: both files have been read into the specification.
    std::system(("rm -rf " + dir).c_str());
    ASSERT_EQ(1, spec.audio[0].format);
    EXPECT_EQ(800u, spec.audio[0].data.size());  // 400 samples of 2 bytes
    qzbtest::Layout layout;
    Bytes image = qzbtest::Build(spec, &layout);
    const std::uint32_t id = banks_->AddBank(image.data(), false, image.size());
    ASSERT_NE(0u, id);
    const std::uint8_t* ogg = banks_->GetBank(id)->GetAudioEntry(1);
    ASSERT_NE(nullptr, ogg);
    EXPECT_EQ(6u, ogg[12]);
    // An Ogg page begins with these four letters. They are found behind the head of 32 bytes and
    // the 28 bytes of sub-header, so registration left the start of the stream readable.
    EXPECT_EQ(0, std::memcmp(ogg + 32 + 28, "OggS", 4));  // the pages follow the sub-header
    EXPECT_EQ(8000u, qzbtest::Get32(image, layout.audio[0] + 8));
}

// Two threads add and remove banks while a third looks them up by label and counts them: the
// bank and number locks keep the list, the units and the buckets whole.
TEST(BankRegistryConcurrencyTest, AddsAndRemovesWhileAnotherThreadLooksUp) {
    // Lookups of absent labels log from every thread: a counting sink, not the capture.
    static std::atomic<int> logged{0};
    // Restores the previous callback when the test ends. It is declared before the container and
    // so destroyed after it, which keeps the counting callback in place until the container is
    // gone. The callback has no captures and can use the counter only because that is static.
    struct QuietLog {
        Varn::Kiva::Engine::EngineLogFunction previous = Varn::Kiva::Engine::engineLogCallback;
        QuietLog() {
            Varn::Kiva::Engine::engineLogCallback = [](const char*, int) {
                logged.fetch_add(1);
                return 0;
            };
        }
        ~QuietLog() { Varn::Kiva::Engine::engineLogCallback = previous; }
    } quiet;
    std::unique_ptr<BankContainer> banks{new (Varn::Kiva::Engine::Sd::kLabelSoundDriver) BankContainer(6)};
    // Each adder owns banks 20 + 2w and 21 + 2w; at most four are registered at once.
    std::vector<Bytes> images[2];
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < 2; ++k) images[w].push_back(qzbtest::Build(TwoSounds(std::uint16_t(20 + 2 * w + k))));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // Counts the adders still running, and the lookup loop goes on until it reaches 0. The reader
    // thus overlaps with the changes for their whole duration.
    std::atomic<int> adders{2};
    std::atomic<int> added{0};
    auto adder = [&](int w) {
        // The deadline is checked only between rounds, so an adder that has started a round also
        // removes its banks. The final count of 0 depends on this.
        for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
            std::uint32_t ids[2] = {};
            for (int k = 0; k < 2; ++k) {
                // Registration writes into the image, so each thread works on buffers of its own
                // and only the registry is shared.
                ids[k] = banks->AddBank(images[w][std::size_t(k)].data(), false, images[w][std::size_t(k)].size());
                if (ids[k]) added.fetch_add(1);
            }
            // Even rounds remove bank 0 and then 1, odd rounds 1 and then 0, because the index 2
            // masks to 0. Both orders of unlinking are exercised.
            for (int k = (i & 1); k < 2 + (i & 1); ++k)
                if (ids[k & 1]) banks->RemoveBank(ids[k & 1]);
        }
        adders.fetch_sub(1);
    };
    std::thread a(adder, 0), b(adder, 1);
    int reads = 0;
    bool sane = true;
    while (adders.load() > 0) {
        // Walks through eight labels, four banks with two sounds each. A read count of 5 gives
        // bank 21 and sound 4, that is 21004.
        const std::int32_t label = (20 + reads % 4) * 1000 + 3 + (reads / 4) % 2;
        std::uint32_t id = 0;
        std::int32_t index = -1;
        // Not finding the label is fine, as the bank may be gone at that moment. A hit must be
        // complete: a nonzero id, one of the six units and one of the two sound indices.
        if (banks->FindSoundByLabelNumber(label, &id, &index))
            sane = sane && id != 0 && (id >> 20) < 6u && (index == 0 || index == 1);
        (void)banks->FindBankByLabelNumber(label);
        const std::int32_t count = banks->GetBankCount();
        // More than four would mean that a removal was lost or an entry counted twice.
        sane = sane && count >= 0 && count <= 4;
        ++reads;
    }
    // Both threads must have ended before the totals are read, since the checks below expect a
    // registry at rest.
    a.join();
    b.join();
    EXPECT_TRUE(sane);
    // Without a successful add or a single read the test would pass without having tested
    // anything.
    EXPECT_GT(added.load(), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(0, banks->GetBankCount());
    // The count may be right while a number bucket still holds a removed bank, so each number is
    // looked up as well.
    for (int n = 20; n < 24; ++n) EXPECT_EQ(nullptr, banks->FindBankByNumber(n)) << n;
}
