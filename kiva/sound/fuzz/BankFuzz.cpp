// libFuzzer entry over bank registration: byte 0 chooses a tool bank (bit 0) and whether the
// length is given (bit 1); the rest is a QZB image in a block of exactly its size. A bank
// that registers has every look-up walked, touching each record over the bytes its readers
// read; nothing may read outside the image.
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using namespace Varn::Kiva::Engine::Sd::Driver;

volatile std::uint32_t gSink;

void Touch(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += p[i];
    gSink = gSink + sum;
}

void Walk(BankContainer& banks, std::uint32_t id) {
    Bank* bank = banks.GetBank(id);
    const std::int32_t sounds = bank->GetSoundCount();
    for (std::int32_t i = -1; i <= sounds; ++i) {
        if (const std::uint8_t* record = banks.GetSoundRecord(id, i)) {
            const Qzb::SoundLayout layout = Qzb::LayoutOfSound(record);
            const std::size_t entry = Qzb::TrackEntrySize(record[Qzb::kTypeAt]);
            Touch(record, layout.trackList + entry * record[Qzb::kTrackEntriesAt]);
        }
        if (const std::uint8_t* param = banks.GetSoundParam(id, i)) Touch(param, Qzb::kSoundParamSize);
        gSink = gSink + std::uint32_t(banks.GetSoundTimeLength(id, i)) + std::uint32_t(bank->GetSoundBus(i)) +
                std::uint32_t(bank->GetLabelNumber(i)) + bank->GetSoundFlag0(i);
        bank->FindSoundIndex(bank->GetBankNumber() * 1000 + i);
    }
    for (std::int32_t i : {-1, 0, 1, 2, 0x4001, 0x8001, 0x7FFF}) {
        if (const std::uint8_t* track = bank->GetTrackData(i)) Touch(track, 1);
        if (const std::uint8_t* head = bank->GetAudioEntry(i)) {
            const std::size_t extra = Qzb::U32(head + Qzb::kExtraSizeAt);
            const std::size_t data = Qzb::U32(head + Qzb::kDataSizeAt);
            Touch(head, Qzb::kAudioHeadSize + extra);
            if (data) Touch(head + Qzb::kAudioHeadSize + extra + data - 1, 1);
        }
    }
    BankIterator it;
    banks.BeginBankIteration(&it);
    for (int n = 0; n < 70000 && banks.NextBank(&it); ++n) {
    }
    banks.UpdateBankStatistics(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool tool = data[0] & 1, withLength = data[0] & 2;
    const std::size_t length = size - 1;
    std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[length ? length : 1]);
    if (length) std::memcpy(image.get(), data + 1, length);
    // Without a length the header's size is trusted: only a size that fits is honest input.
    if (withLength && length == 0) return 0;  // 0 means "unknown" to AddBank
    if (!withLength && (length < Qzb::kFileHeaderSize || Qzb::U32(image.get() + Qzb::kFileSizeAt) > length))
        return 0;
    BankContainer banks(4);
    const std::uint32_t id = banks.AddBank(image.get(), tool, withLength ? length : 0);
    if (id) Walk(banks, id);
    return 0;
}
