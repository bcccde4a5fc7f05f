// The real bank service over the sound system: loaded sound data becomes a driver bank that
// reads the data through its movable block (locked only while the driver uses it), and a bank
// is removed only when the sound layout lets it go. A stream becomes a driver stream bank
// bound to one of six stream readers: 0 and 1 hold the big buffers, 2 to 5 the small ones.
#pragma once
#include <app/common/sound/StreamReader.h>
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Sync.h>

#include <cstddef>

namespace vireo::sound::driver {

class BankService final : public IBankService {
public:
    static constexpr std::int32_t kReaderCount = 6;

    // Makes the six readers with their buffers.
    BankService();
    // Takes every bank it still has from the driver (stopping their sounds, waiting out a
    // running stream step), then frees their block sources and lets every reader go.
    ~BankService() override;
    BankService(const BankService&) = delete;
    BankService& operator=(const BankService&) = delete;

    std::uint32_t addData(std::uint32_t* outId, Varn::Kiva::Engine::Memory::Alternative::IHandle* data) override;
    FixedName removeData(FixedName* outcome, std::uint32_t dataId) override;
    std::uint32_t createStreamBank(std::uint32_t* outId, const FixedName& name, bool bigBuffer) override;
    bool isInUse(std::uint32_t dataId) override;
    StreamReader* findReader(std::uint32_t dataId) override;
    StreamReader& reader(std::int32_t index) { return readers_[index]; }

    // From the sound heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

private:
    class BlockSource;
    plat::os::CriticalSection lock_;
    BlockSource* sources_ = nullptr;  // one per bank added
    StreamReader readers_[kReaderCount];
};

// Every stream plays "music_vireo_e3" from a normal reader: the single-stream mode.
class DummyStreamBankService final : public IBankService {
public:
    DummyStreamBankService();
    ~DummyStreamBankService() override;
    DummyStreamBankService(const DummyStreamBankService&) = delete;
    DummyStreamBankService& operator=(const DummyStreamBankService&) = delete;

    std::uint32_t addData(std::uint32_t* outId, Varn::Kiva::Engine::Memory::Alternative::IHandle* data) override {
        return service_->addData(outId, data);
    }
    FixedName removeData(FixedName* outcome, std::uint32_t dataId) override {
        return service_->removeData(outcome, dataId);
    }
    std::uint32_t createStreamBank(std::uint32_t* outId, const FixedName& name, bool bigBuffer) override;
    bool isInUse(std::uint32_t dataId) override { return service_->isInUse(dataId); }
    StreamReader* findReader(std::uint32_t dataId) override { return service_->findReader(dataId); }

private:
    BankService* service_;
};

}  // namespace vireo::sound::driver
