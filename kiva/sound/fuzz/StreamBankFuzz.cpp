// libFuzzer entry over stream bank files: byte 0 chooses the read buffer (bits 0-3: 0 for 79
// bytes, else n x 8 KiB + 37), the reader's piece size (bits 4-5: whole, 1, 700 or 4,096
// bytes) and whether the consumer wraps loops (bit 6); the rest is the file, read through a
// memory reader. The state machine runs for a bounded number of steps while a consumer
// drains the ring; nothing may read or write outside the buffer or the file.
#include <Kiva/Engine/Sd/Driver/BankContainer.h>
#include <Kiva/Engine/Sd/Driver/StreamBankEx.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace Driver = Varn::Kiva::Engine::Sd::Driver;

class Reader : public Driver::IStreamReaderEx {
public:
    Reader(const std::uint8_t* data, std::size_t size, std::uint32_t piece) : data_(data), size_(size), piece_(piece) {}
    std::int32_t Read(const Driver::StreamReadRequest& r) override {
        if (r.offset >= size_) return 0;
        const std::size_t n = std::min<std::size_t>({r.size, piece_, size_ - r.offset});
        std::memcpy(r.destination, data_ + r.offset, n);
        return std::int32_t(n);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint32_t piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::uint32_t pieces[] = {0xFFFFFFFFu, 1, 700, 4096};
    const std::uint32_t bufferSize = (mode & 15) ? (mode & 15) * 8192u + 37 : 79;
    std::vector<std::uint8_t> file(data + 1, data + size);  // its own block: reads past it are caught
    std::vector<std::uint8_t> buffer(bufferSize);
    Reader reader(file.data(), file.size(), pieces[(mode >> 4) & 3]);
    Driver::BankContainer banks(2);
    const std::uint32_t id = banks.AddStreamBank(&reader, buffer.data(), bufferSize);
    auto* bank = static_cast<Driver::StreamBankEx*>(banks.GetBank(id));
    if (!bank) return 0;
    for (int i = 0; i < 300; ++i) {
        bank->OnStreamReadThreadEvent();
        if (bank->GetState() != Driver::StreamBankEx::kStateStream) continue;
        const std::uint8_t* p = bank->GetReadPointer();
        const std::uint32_t n = bank->GetReadableBytes();
        volatile std::uint32_t sum = 0;
        for (std::uint32_t j = 0; p && j < n; j += 97) sum = sum + p[j];
        if (n) sum = sum + p[n - 1];
        bank->Consume(n);
        if ((mode & 64) && bank->IsAtLoopEnd()) bank->WrapLoop();
        if (const std::uint8_t* record = bank->GetSoundRecord(0)) sum = sum + record[0];
        if (const std::uint8_t* entry = bank->GetAudioEntry(0)) sum = sum + entry[31];
    }
    banks.RemoveBank(id);
    return 0;
}
