// The real bank service over the sound system: loaded sound data becomes a driver bank that
// reads the data through its movable block (locked only while the driver uses it), and a bank
// is removed only when the sound layout lets it go. The stream readers and their stream banks
// are not here yet: createStreamBank answers 0 with one log line and findReader null.
#pragma once
#include <app/common/sound/driver/IBankService.h>
#include <plat/os/Sync.h>

#include <cstddef>

namespace vireo::sound::driver {

class BankService final : public IBankService {
public:
    BankService() = default;
    // Frees the block sources of the banks still registered.
    ~BankService() override;
    BankService(const BankService&) = delete;
    BankService& operator=(const BankService&) = delete;

    std::uint32_t addData(std::uint32_t* outId, Varn::Kiva::Engine::Memory::Alternative::IHandle* data) override;
    FixedName removeData(FixedName* outcome, std::uint32_t dataId) override;
    std::uint32_t createStreamBank(std::uint32_t* outId, const FixedName& name, bool bigBuffer) override;
    bool isInUse(std::uint32_t dataId) override;
    StreamReader* findReader(std::uint32_t dataId) override;

    // From the sound heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);

private:
    class BlockSource;
    plat::os::CriticalSection lock_;
    BlockSource* sources_ = nullptr;  // one per bank added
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
