// Stream banks over a memory reader double: the head steps and their refusals, damaged stream
// files, the ring's size, loop and positions against the file's bytes, the reader adapter,
// and the bank on the stream read thread (manual clock, bounded waits).
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/StreamBankEx.h>
#include <Kiva/Engine/Sd/Driver/StreamDataTransfer.h>
#include <Kiva/Engine/Sd/Driver/StreamReadThread.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../memory/LogCapture.h"
#include <writers/QzbWriter.h>
#include "support/StreamFiles.h"

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;
using Driver::StreamBankEx;
using qzbtest::Bytes;
using streamtest::MemoryReader;

// Polls against the real clock, since the thread tests put a manual one under the driver. The
// condition is tried before the deadline is looked at, and a wait that fails returns false after
// ten seconds, so callers assert on it instead of hanging the run.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

class StreamBankTest : public ::testing::Test {
protected:
    // Each suite on this fixture, the thread suite included, runs this pair for itself: files_ is
    // made once before its tests and deleted after them. Tests therefore copy an entry of files_
    // before changing it.
    static void SetUpTestSuite() { files_ = new streamtest::Files(); }
    static void TearDownTestSuite() { delete files_; }

    // A bank over file with a buffer of size bytes (filled with 0xEE first).
    StreamBankEx* Add(const Bytes& file, std::uint32_t size) {
        // The reader and the buffer are shared by every bank of a test. A second Add replaces the
        // bytes an earlier bank was working on, so that bank must not be stepped or read
        // afterwards.
        reader_.file = file;
        buffer_.assign(size, 0xEE);
        const std::uint32_t id = banks_.AddStreamBank(&reader_, buffer_.data(), size);
        EXPECT_NE(0u, id);
        return static_cast<StreamBankEx*>(banks_.GetBank(id));
    }
    // Steps until the state is reached or limit steps have run.
    static void StepTo(StreamBankEx* bank, std::int32_t state, int limit = 50) {
        // The limit matters because a refused or starved bank never reaches the state. The helper
        // reports nothing itself, so a test that depends on the state has to check it afterwards.
        for (int i = 0; i < limit && bank->GetState() != state; ++i) bank->OnStreamReadThreadEvent();
    }
    // Offset of the first byte of sound data: the audio entry's 32 fixed bytes, then the extra
    // part whose size stands at offset 24 of the entry. An entry at 512 with 50 extra bytes gives
    // 512 + 32 + 50 = 594.
    static std::uint32_t DataStart(const Bytes& file, const qzbtest::Layout& layout) {
        return layout.audio[0] + 32 + qzbtest::Get32(file, layout.audio[0] + 24);
    }
    bool Logged(const std::string& text) const { return log_.Text().find(text) != std::string::npos; }

    static streamtest::Files* files_;
    Driver::BankContainer banks_{8};
    MemoryReader reader_;
    Bytes buffer_;
    memtest::LogCapture log_;
};
streamtest::Files* StreamBankTest::files_ = nullptr;

TEST_F(StreamBankTest, LookUpsAnswerIndexZeroOnlyOnceTheHeadIsParsed) {
    qzbtest::Layout layout;
    const Bytes file = qzbtest::BuildStream(files_->ogg, 7, &layout);
    StreamBankEx* bank = Add(file, 300000);
    EXPECT_EQ(Driver::Bank::kKindStream, bank->GetKind());
    EXPECT_TRUE(bank->IsReady());
    EXPECT_FALSE(bank->IsLoaded());
    EXPECT_EQ(nullptr, bank->GetSoundRecord(0));
    EXPECT_EQ(0, reader_.Calls());  // nothing is read before the service starts
    StepTo(bank, StreamBankEx::kStateStream);
    ASSERT_EQ(StreamBankEx::kStateStream, bank->GetState());
    ASSERT_NE(nullptr, bank->GetSoundRecord(0));
    EXPECT_EQ(nullptr, bank->GetSoundRecord(1));
    EXPECT_EQ(nullptr, bank->GetTrackData(1));
    EXPECT_NE(nullptr, bank->GetSoundParam(0));
    EXPECT_NE(nullptr, bank->GetTrackData(0));
    EXPECT_EQ(7, bank->GetBankNumber());
    EXPECT_EQ(bank, banks_.FindBankByLabelNumber(7000));  // re-linked under its number
    // The head copy sits at the buffer's end, 16-aligned from its start, and holds the file's head.
    const std::uint32_t dataStart = DataStart(file, layout);
    const std::uint8_t* head = bank->GetImage();
    // The offset is rounded down to a multiple of 16, which can leave up to 15 spare bytes behind
    // the head. With a head of 1000 bytes, 300000 - 1000 = 299000 becomes 298992. The rounding is
    // relative to the buffer's start, not to the address.
    EXPECT_EQ(std::ptrdiff_t((300000 - dataStart) & ~15u), head - buffer_.data());
    EXPECT_EQ(0, std::memcmp(head, file.data(), dataStart));
    EXPECT_EQ(head + layout.sounds[0], bank->GetSoundRecord(0));
    EXPECT_EQ(head + layout.audio[0], bank->GetAudioEntry(0));
    EXPECT_EQ(1024u, bank->GetUnit());
    EXPECT_EQ(files_->ogg.channels * 2048, bank->GetReadBlockSize());
    // Here the address itself is checked, not the offset: the ring starts on a whole unit in
    // memory, wherever the vector was allocated.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(bank->GetReadPointer()) % 1024);
    std::int32_t buffered = -1, ring = -1;
    // StepTo returns as soon as the streaming state is entered, before a step has run in it, so
    // the ring already has its size but holds no data.
    EXPECT_TRUE(banks_.GetStreamBufferState(bank->GetId(), &buffered, &ring));
    EXPECT_EQ(0, buffered);
    EXPECT_EQ(std::int32_t(bank->GetRingSize()), ring);
    // Ring, work area and head share the buffer.
    EXPECT_LE(bank->GetReadPointer() + bank->GetRingSize() + 3 * bank->GetReadBlockSize(), head);
}

// One way to spoil a stream file and what the bank must show for it. In the table, refusals that
// end in states 0 to 2 leave the bank loaded but not ready, while those that end in state 3 leave
// it ready but not loaded.
struct RefusalCase {
    const char* name;
    std::function<Bytes(const Bytes& file, const qzbtest::Layout& layout)> damage;
    // The value 1 is a marker too: the loop below swaps it for a size that holds the head and the
    // work area exactly, which can only be worked out once the file is built.
    std::uint32_t bufferSize;  // 0: room for all
    const char* message;
    std::int32_t endState;
    bool loaded, ready;
};

// Every error ends the service with its line; the program goes on and nothing outside the
// buffer is touched (AddressSanitizer watches the reads and the XOR).
TEST_F(StreamBankTest, HeadsThatCannotStreamAreRefusedWithTheirLine) {
    const auto same = [](const Bytes& f, const qzbtest::Layout&) { return f; };
    // Writes at a fixed file offset, whereas entry below writes relative to the audio entry, whose
    // place is known only from the layout. Both capture by value because the returned lambda
    // outlives the call.
    const auto put = [](std::size_t at, std::uint32_t v) {
        return [at, v](const Bytes& f, const qzbtest::Layout&) {
            Bytes b = f;
            qzbtest::Put32(b, at, v);
            return b;
        };
    };
    const auto entry = [](std::size_t field, std::uint32_t v) {
        return [field, v](const Bytes& f, const qzbtest::Layout& l) {
            Bytes b = f;
            qzbtest::Put32(b, l.audio[0] + field, v);
            return b;
        };
    };
    const char* fit = "[sd][driver][streaming] stream head does not fit the read buffer !!!!!";
    const char* format12 = "[sd][driver][streaming] this platform can't use format [12] !!!!!!!!!!!!!!!1";
    const RefusalCase cases[] = {
        {"79-byte buffer", same, 79, "[sd][driver][streaming] too small stream read buffer !!!!!", 0, true, false},
        {"wrong tag", put(4, 0x12345678), 0, "[sd][driver][streaming] error streaming data is not qzb!!!", 0, true, false},
        {"two audio entries", [](const Bytes& f, const qzbtest::Layout&) { Bytes b = f; qzbtest::Put16(b, 52, 2); return b; }, 0,
         "[sd][driver][streaming] this qzb can't streaming!!!", 0, true, false},
        {"empty entry", entry(12, 0xFFFFFFFF), 0, "[sd][driver][streaming] Empty Audio Streaming !!!!!!!!!!!!!!!!!!", 3, false, true},
        {"PCM entry", entry(12, 1), 0, "[sd][driver][streaming] this platform can't use format [1] !!!!!!!!!!!!!!!1", 3, false, true},
        {"audio table beyond the buffer", put(60, 0x7FFFFFF0), 0, fit, 1, true, false},
        {"entry beyond the buffer", [](const Bytes& f, const qzbtest::Layout& l) { Bytes b = f; qzbtest::Put32(b, l.audioTable, 0xFFFFFFF0); return b; },
         0, fit, 2, true, false},
        {"extra part larger than the buffer", entry(24, 0x10000000), 0, fit, 2, true, false},
        {"block align 0", [](const Bytes& f, const qzbtest::Layout& l) { Bytes b = f; qzbtest::Put16(b, l.audio[0] + 32 + 12, 0); return b; },
         0, format12, 3, false, true},
        {"samples per block 0", [](const Bytes& f, const qzbtest::Layout& l) { Bytes b = f; qzbtest::Put16(b, l.audio[0] + 32 + 18, 0); return b; },
         0, format12, 3, false, true},
        {"no room for a ring", same, 1, "[sd][driver][streaming] stream read buffer leaves no ring after its head and work area !!!!!", 3,
         false, true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        qzbtest::Layout layout;
        // The case's name picks the file: names containing "block" or "ring" get the ADPCM file,
        // the others the Ogg one. Take care when renaming or adding a case, because an accidental
        // match changes what is tested.
        const bool adpcm = std::string(c.name).find("block") != std::string::npos ||
                           std::string(c.name).find("ring") != std::string::npos;
        const Bytes file = qzbtest::BuildStream(adpcm ? files_->adpcm : files_->ogg, 7, &layout);
        std::uint32_t size = c.bufferSize ? c.bufferSize : 400000;
        // With two channels this is the head plus 3 * 4096 = 12288 bytes, which leaves nothing for
        // the ring.
        if (c.bufferSize == 1) size = DataStart(file, layout) + 3 * files_->adpcm.channels * 2048;  // head and work, no ring
        StreamBankEx* bank = Add(c.damage(file, layout), size);
        // Several cases expect the same line, so without this a message logged by an earlier case
        // would satisfy a later one.
        log_.Clear();
        // More steps than a head needs to reach its refusal, so the checks also show that further
        // steps leave the refused bank where it stopped.
        for (int i = 0; i < 20; ++i) bank->OnStreamReadThreadEvent();
        EXPECT_TRUE(Logged(c.message)) << log_.Text();
        EXPECT_EQ(c.endState, bank->GetState());
        EXPECT_EQ(c.loaded, bank->IsLoaded());
        EXPECT_EQ(c.ready, bank->IsReady());
        EXPECT_EQ(nullptr, bank->GetSoundRecord(0));
        // The bank has to go before the next case's Add replaces the file and buffer it points to.
        EXPECT_TRUE(banks_.RemoveBank(bank->GetId()));
    }
}

// A scrambled region said to be longer than the head is restored only as far as it was read.
TEST_F(StreamBankTest, ScrambledHeaderPagesAreRestoredWithinWhatWasRead) {
    qzbtest::AudioSpec ogg = files_->ogg;
    // The start of an Ogg page with each byte XORed with 0x5A, the form in which it lies in the
    // file. 'O' is 0x4F and is stored as 0x15; the bank has to turn it back.
    const std::uint8_t pages[] = {'O' ^ 0x5A, 'g' ^ 0x5A, 'g' ^ 0x5A, 'S' ^ 0x5A, 1 ^ 0x5A, 2 ^ 0x5A};
    ogg.formatHeader.insert(ogg.formatHeader.end(), pages, pages + sizeof pages);
    // Claims a scrambled region of almost 16 MB although only six bytes follow, so the restoring
    // loop has to stop at the end of what was read.
    qzbtest::Put32(ogg.formatHeader, 20, 0x00FFFFFF);
    qzbtest::Layout layout;
    const Bytes file = qzbtest::BuildStream(ogg, 7, &layout);
    StreamBankEx* bank = Add(file, 400000);
    StepTo(bank, StreamBankEx::kStateStream);
    ASSERT_EQ(StreamBankEx::kStateStream, bank->GetState());
    const std::uint8_t* restored = bank->GetAudioEntry(0) + 32 + 28;
    EXPECT_EQ(0, std::memcmp(restored, "OggS\x01\x02", 6));
    // Past the head nothing changed: the ring has not been written yet.
    const std::uint32_t dataStart = DataStart(file, layout);
    // An XOR that ran on would show here, as it would turn the 0xEE filling into 0xB4.
    EXPECT_TRUE(std::all_of(buffer_.begin() + dataStart, buffer_.begin() + dataStart + 4096,
                            [](std::uint8_t b) { return b == 0xEE; }));
}

TEST_F(StreamBankTest, ALoopShorterThanTheRingSizesTheRingToItsLengthInUnits) {
    qzbtest::AudioSpec ogg = files_->ogg;
    // The loop is 5000 bytes long and the unit is 1024, so four whole units fit and the ring gets
    // 4 * 1024 = 4096 bytes.
    ogg.loopStart = 3000, ogg.loopEnd = 3000 + 5000;
    StreamBankEx* bank = Add(qzbtest::BuildStream(ogg), 400000);
    StepTo(bank, StreamBankEx::kStateStream);
    EXPECT_EQ(4096u, bank->GetRingSize());
    EXPECT_TRUE(bank->IsLooping());

    qzbtest::Layout layout;
    qzbtest::AudioSpec adpcm = files_->adpcm;
    const std::uint32_t align = files_->BlockAlign(), perBlock = files_->SamplesPerBlock();
    // ADPCM loop points are counted in samples and land inside blocks on purpose: the bank must
    // drop the remainder. With 128 samples per block, 261 falls in block 2 and 5247 in block 40,
    // which leaves a loop of 38 blocks.
    adpcm.loopStart = 2 * perBlock + 5, adpcm.loopEnd = 40 * perBlock + perBlock - 1;
    const Bytes file = qzbtest::BuildStream(adpcm, 7, &layout);
    bank = Add(file, 400000);
    StepTo(bank, StreamBankEx::kStateStream);
    const std::uint32_t dataStart = DataStart(file, layout);
    EXPECT_EQ(align, bank->GetUnit());
    EXPECT_EQ(dataStart + 2 * align, bank->GetLoopStartOffset());
    EXPECT_EQ(dataStart + 40 * align, bank->GetEndOffset());
    EXPECT_EQ(38 * align, bank->GetRingSize());
    // The 2048 bytes per channel are rounded down to whole blocks. Two channels with a block of
    // 140 bytes give 4096 / 140 = 29 blocks, or 4060 bytes.
    EXPECT_EQ((files_->adpcm.channels * 2048) / align * align, bank->GetReadBlockSize());
}

// A consumer that reads what the ring offers sees the file's data in order, the loop again
// and again, while the counts stay below twice the ring.
TEST_F(StreamBankTest, TheRingCarriesTheDataInOrderAcrossWrapsAndLoops) {
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping);
        qzbtest::AudioSpec adpcm = files_->adpcm;
        const std::uint32_t align = files_->BlockAlign(), perBlock = files_->SamplesPerBlock();
        if (looping) adpcm.loopStart = 3 * perBlock, adpcm.loopEnd = 60 * perBlock;
        qzbtest::Layout layout;
        const Bytes file = qzbtest::BuildStream(adpcm, 7, &layout);
        const std::uint32_t dataStart = DataStart(file, layout);
        // Room for the head, the work area and about 20 blocks of ring. That is far less than the
        // 57 blocks of the loop, so the ring has to wrap many times in either pass.
        StreamBankEx* bank = Add(file, dataStart + 3 * adpcm.channels * 2048 + 512 + 20 * align + 64);
        reader_.cap = 3 * align + 100;  // short reads, not cut at blocks
        StepTo(bank, StreamBankEx::kStateStream);
        ASSERT_EQ(StreamBankEx::kStateStream, bank->GetState());
        ASSERT_LT(bank->GetRingSize(), 57 * align);
        Bytes expected;
        const Bytes& data = adpcm.data;
        if (looping) {
            expected.assign(data.begin(), data.begin() + 60 * align);
            // The first pass plays blocks 0 to 59, then blocks 3 to 59 come three more times: 60 +
            // 3 * 57 = 231 blocks.
            for (int i = 0; i < 3; ++i) expected.insert(expected.end(), data.begin() + 3 * align, data.begin() + 60 * align);
        } else {
            expected = data;
        }
        Bytes seen;
        bool dropped = false;
        // The count of rounds is bounded so that a ring that stops delivering fails the size check
        // below rather than looping forever.
        for (int i = 0; i < 100000 && seen.size() < expected.size(); ++i) {
            bank->OnStreamReadThreadEvent();
            std::uint32_t n = bank->GetReadableBytes();
            // An odd amount, so that the reading side also stops in the middle of blocks and meets
            // the ring's end at changing places.
            n = std::min<std::uint32_t>(n, 2 * align + 7);
            seen.insert(seen.end(), bank->GetReadPointer(), bank->GetReadPointer() + n);
            bank->Consume(n);
            // The jump back to the loop start is the consumer's task, and it comes after Consume,
            // once the last bytes before the loop end have been taken.
            if (bank->IsAtLoopEnd()) bank->WrapLoop();
            ASSERT_LT(bank->GetWriteCount(), 2 * bank->GetRingSize());
            // With more than a whole ring of bytes seen, a write count below the ring size is
            // possible only if the counts have been lowered. Unread data must be present at that
            // moment, so the lowering is seen with a ring in use.
            dropped |= bank->GetReadCount() < bank->GetWriteCount() && bank->GetWriteCount() < bank->GetRingSize() &&
                       seen.size() > bank->GetRingSize();
        }
        // The sizes match exactly only if no chunk runs past the data end or the loop end, because
        // the consumer takes whatever it is offered up to its limit.
        ASSERT_EQ(expected.size(), seen.size());
        EXPECT_TRUE(seen == expected);
        EXPECT_TRUE(dropped);  // both counts came down by the ring size
        if (!looping) {
            EXPECT_TRUE(bank->IsAtDataEnd());
            EXPECT_TRUE(bank->IsAllDataRead());
            // Having read and consumed everything is not enough: the bank reports itself loaded
            // only after one more step has noticed it.
            bank->OnStreamReadThreadEvent();
            EXPECT_TRUE(bank->IsLoaded());
        }
    }
}

TEST_F(StreamBankTest, AReaderAnsweringZeroOrFailingKeepsTheStep) {
    StreamBankEx* bank = Add(qzbtest::BuildStream(files_->ogg), 400000);
    // Answers for the next four calls. Once they are used up the reader delivers the file's bytes
    // again, which lets the repeated head step succeed.
    reader_.Script({0, 0, 0, -1});
    for (int i = 0; i < 3; ++i) bank->OnStreamReadThreadEvent();
    EXPECT_EQ(StreamBankEx::kStateHead, bank->GetState());
    EXPECT_TRUE(bank->IsReady());
    bank->OnStreamReadThreadEvent();  // -1 during the head
    EXPECT_EQ(StreamBankEx::kStateHead, bank->GetState());
    EXPECT_FALSE(bank->IsReady());
    EXPECT_FALSE(bank->IsLoaded());
    bank->OnStreamReadThreadEvent();  // repeated, now read
    EXPECT_EQ(StreamBankEx::kStateTables, bank->GetState());
    StepTo(bank, StreamBankEx::kStateStream);
    EXPECT_TRUE(bank->IsReady());
    // In state 4 the request tells the reader what the ring holds.
    reader_.cap = 1000;
    bank->OnStreamReadThreadEvent();
    EXPECT_EQ(std::int32_t(bank->GetRingSize()), reader_.Last().ringSize);
    EXPECT_EQ(0, reader_.Last().buffered);
    bank->OnStreamReadThreadEvent();
    // The request carries the fill before its own read: 0 for the first, 1000 for the second. Only
    // after the second read does the bank itself count 2000.
    EXPECT_EQ(1000, reader_.Last().buffered);
    EXPECT_EQ(2000u, bank->GetBufferedBytes());
    // A reset starts over at the head at the next step.
    bank->ResetStream();
    EXPECT_FALSE(bank->IsRunning());
    bank->OnStreamReadThreadEvent();
    EXPECT_EQ(StreamBankEx::kStateHead, bank->GetState());
    EXPECT_EQ(nullptr, bank->GetSoundRecord(0));
    EXPECT_FALSE(bank->IsLoaded());
    StepTo(bank, StreamBankEx::kStateStream);
    EXPECT_NE(nullptr, bank->GetSoundRecord(0));
}

// Stands in for the lower reader: it gives the answer set by the case and counts its calls, so a
// deferred read can be told from one that was passed on and returned 0.
struct LowerReader : Driver::IStreamLowerReader {
    std::uint64_t answer = 0;
    int calls = 0;
    std::uint64_t Read(void*, std::uint64_t, std::uint64_t) override { return ++calls, answer; }
};

TEST_F(StreamBankTest, TheAdapterDefersAboveHalfARingAndPassesFailures) {
    LowerReader lower;
    Driver::StreamBankEx::StreamReaderAdapter adapter(&lower);
    std::uint8_t b[8];
    struct Case {
        std::int32_t buffered, ring;
        std::uint64_t answer;
        std::int32_t result;
        int calls;
    } cases[] = {
        {0, 0, 8, 8, 1},         {501, 1000, 8, 0, 0}, {500, 1000, 8, 8, 1},
        {0, 1000, ~0ull, -1, 1}, {0, 1000, 0, 0, 1},   {0, 1000, 0x100000005ull, 5, 1},
    };
    for (const Case& c : cases) {
        lower.calls = 0, lower.answer = c.answer;
        Driver::StreamReadRequest r;
        r.destination = b, r.size = 8, r.buffered = c.buffered, r.ringSize = c.ring;
        EXPECT_EQ(c.result, adapter.Read(r)) << c.buffered << "/" << c.ring;
        EXPECT_EQ(c.calls, lower.calls);
    }
}

// On the thread: the service queues its steps until it stops, a reader answering 0 keeps it
// queueing, and the bank cannot be removed while its step runs.
class StreamBankThreadTest : public StreamBankTest {
protected:
    void SetUp() override {
        clock_.SetSleepAdvances(true);
        Varn::Kiva::Engine::Common::ThreadParameters p;
        p.name = "KivaSd StreamHandler";
        ASSERT_TRUE(Driver::CreateStreamReadThread(p));
    }
    void TearDown() override {
        // The order matters. A test that fails while the reader is held would leave the thread
        // blocked in Read, so the reader is opened first, then the requests are cancelled and the
        // thread ended, all before the reader and buffer are destroyed.
        reader_.Open();
        Driver::CancelAllRequests(true);
        Driver::ShutdownStreamReadThread();
    }
    plat::os::testing::ManualClock clock_;
};

TEST_F(StreamBankThreadTest, TheServiceRunsOnTheThreadUntilItStops) {
    StreamBankEx* bank = Add(qzbtest::BuildStream(files_->ogg), 400000);
    // Far more zeros than the forty calls waited for, so the bank cannot get past its head before
    // the reader is held.
    reader_.Script(std::deque<std::int64_t>(100000, 0));
    banks_.StartStreamBank(bank->GetId());
    EXPECT_TRUE(bank->GetFlags() & Driver::Bank::kRegistered);
    ASSERT_TRUE(WaitUntil([&] { return reader_.Calls() >= 40; }));
    // With the thread stopped inside a read, the state can be checked and the script replaced
    // without a step running at the same time.
    reader_.Hold();
    ASSERT_TRUE(reader_.WaitHeld());
    EXPECT_EQ(StreamBankEx::kStateHead, bank->GetState());
    reader_.Script({});
    reader_.Open();
    ASSERT_TRUE(WaitUntil([&] { return bank->IsLoaded(); }));  // the whole file fits the ring
    EXPECT_EQ(StreamBankEx::kStateStream, bank->GetState());
    EXPECT_TRUE(Driver::HasPendingRequests(bank->GetId()) || bank->GetFlags() & Driver::Bank::kRegistered);

    // A step held inside the reader keeps the bank; once it ends the removal succeeds.
    bank->ResetStream();
    reader_.Hold();
    ASSERT_TRUE(reader_.WaitHeld());
    const std::uint32_t id = bank->GetId();
    EXPECT_FALSE(banks_.RemoveBank(id));
    EXPECT_TRUE(banks_.BankExists(id));
    reader_.Open();
    // Opening the reader only lets the held step go on. Without this wait the second removal could
    // come while that step is still running and be refused again.
    ASSERT_TRUE(WaitUntil([&] { return !Driver::HasPendingRequests(id); }));
    EXPECT_TRUE(banks_.RemoveBank(id));
    EXPECT_FALSE(banks_.BankExists(id));
}

TEST_F(StreamBankThreadTest, AStepThatCannotBeQueuedLeavesTheBankUnregistered) {
    // Takes away the thread made by SetUp, so StartService has nowhere to queue its step. A new
    // thread is made further down, before the stream is acquired.
    Driver::ShutdownStreamReadThread();
    StreamBankEx* bank = Add(qzbtest::BuildStream(files_->ogg), 400000);
    bank->StartService();
    EXPECT_FALSE(bank->GetFlags() & Driver::Bank::kRegistered);
    Varn::Kiva::Engine::Common::ThreadParameters p;
    ASSERT_TRUE(Driver::CreateStreamReadThread(p));
    // Any address can serve as owner; here the test and the parameter block stand for two of them.
    // Acquiring also starts the service, and a second owner is turned away while the first holds
    // the stream.
    EXPECT_TRUE(bank->AcquireStream(this));
    EXPECT_FALSE(bank->AcquireStream(&p));
    EXPECT_TRUE(bank->GetFlags() & Driver::Bank::kRegistered);
    ASSERT_TRUE(WaitUntil([&] { return bank->GetState() == StreamBankEx::kStateStream; }));
    // A release by anyone but the owner changes nothing. The owner's release clears both the owner
    // and the registration.
    EXPECT_FALSE(bank->ReleaseStream(&p));
    EXPECT_TRUE(bank->ReleaseStream(this));
    EXPECT_FALSE(bank->GetFlags() & Driver::Bank::kRegistered);
    EXPECT_EQ(nullptr, bank->GetStreamOwner());
}

}  // namespace
