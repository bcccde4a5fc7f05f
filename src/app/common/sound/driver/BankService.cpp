#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Sd/Driver/BankSource.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/SoundUtil.h>
#include <app/common/sound/driver/BankService.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/GameHeapService.h>

#include <chrono>
#include <new>

namespace vireo::sound::driver {

namespace SoundSystem = Varn::Kiva::Engine::Sd::SoundSystem;
using Block = Varn::Kiva::Engine::Memory::Alternative::IHandle;

// The bank's view of a movable block: pinned only between the driver's Lock and Unlock.
class BankService::BlockSource final : public Varn::Kiva::Engine::Sd::Driver::IBankSource {
public:
    explicit BlockSource(Block* block) : block_(block) {}
    bool Lock() override {
        address_ = block_->Lock();
        return address_ != nullptr;
    }
    void* GetImage() override { return address_; }
    void Unlock() override {
        block_->Unlock();
        address_ = nullptr;
    }
    std::size_t GetImageSize() override { return block_->GetSize(); }

    static void* operator new(std::size_t size) { return allocateSoundPoolObject(size); }
    static void operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

    BlockSource* next = nullptr;
    std::uint32_t bankId = 0;

private:
    Block* block_;
    void* address_ = nullptr;
};

void* BankService::operator new(std::size_t size) {
    GameHeapService* service = getGameHeapService();
    void* block = service ? service->soundHeap().allocate(static_cast<std::uint32_t>(size)) : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
}

void BankService::operator delete(void* block, std::size_t size) {
    if (GameHeapService* service = getGameHeapService()) service->soundHeap().free(block, static_cast<std::uint32_t>(size));
}

BankService::BankService() {
    for (std::int32_t i = 0; i < kReaderCount; ++i) readers_[i].createBuffer(i < 2 ? 2 : 1);
}

namespace {

// A step of a stream bank running on the stream read thread keeps the driver from removing
// the bank until it ends, a stopped sound until a frame update has finished it: each takes
// milliseconds, never seconds.
constexpr std::chrono::seconds kRemoveWait{5};

// The bank out of the driver, its sounds stopped at once (the service's own data goes next);
// true once the driver no longer has it, or there is no driver. While it waits it gives the
// driver a tick and a frame update (elapsed 0) itself: the millisecond timer may be stopped
// already, and the thread that gives the frame updates may be this one.
bool removeBankForGood(std::uint32_t id) {
    if (id == 0) return true;
    Varn::Kiva::Engine::Sd::Driver::BankController bank;
    SoundSystem::GetBankController(bank, id).StopAllSoundsAtOnce();
    const auto deadline = std::chrono::steady_clock::now() + kRemoveWait;
    while (!SoundSystem::RemoveBank(id, true)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        plat::os::sleepMilliseconds(1);
        SoundSystem::UpdateMSEC();
        SoundSystem::UpdateVSYNC(0);
    }
    return true;
}

}  // namespace

BankService::~BankService() {
    // A stream bank reads into its reader's buffer and calls its reader on the stream read
    // thread, a data bank locks its block source: each bank leaves the driver before what it
    // reads is freed. One the driver cannot let go would read freed memory: stop instead.
    for (StreamReader& reader : readers_) {
        if (!reader.isActive()) continue;
        if (!removeBankForGood(reader.getBank()))
            plat::os::fatal("vireo::sound::driver::BankService: stream bank %u stays in the driver as its reader goes",
                            reader.getBank());
        reader.deactivate();
    }
    while (BlockSource* source = sources_) {
        if (!removeBankForGood(source->bankId))
            plat::os::fatal("vireo::sound::driver::BankService: bank %u stays in the driver as its data goes",
                            source->bankId);
        sources_ = source->next;
        delete source;
    }
}

std::uint32_t BankService::addData(std::uint32_t* outId, Block* data) {
    std::uint32_t id = 0;
    if (data) {
        auto* source = new BlockSource(data);
        id = SoundSystem::AddBankFromSource(source);
        if (id != 0) {
            plat::os::ScopedCriticalSection g(lock_);
            source->bankId = id;
            source->next = sources_;
            sources_ = source;
        } else {
            delete source;
        }
    }
    if (outId) *outId = id;
    return id;
}

FixedName BankService::removeData(FixedName* outcome, std::uint32_t dataId) {
    // Without force: the sound layout keeps a bank its placed sounds still use.
    const bool removed = SoundSystem::RemoveBank(dataId, false);
    if (removed) {
        BlockSource* gone = nullptr;
        {
            plat::os::ScopedCriticalSection g(lock_);
            for (BlockSource** at = &sources_; *at; at = &(*at)->next) {
                if ((*at)->bankId != dataId) continue;
                gone = *at;
                *at = gone->next;
                break;
            }
        }
        delete gone;
        if (StreamReader* reader = findReader(dataId)) reader->deactivate();
    }
    const FixedName answer = FixedName::fromText(removed ? "success" : "fail");
    if (outcome) *outcome = answer;
    return answer;
}

std::uint32_t BankService::createStreamBank(std::uint32_t* outId, const FixedName& name, bool bigBuffer) {
    if (outId) *outId = 0;
    StreamReader* reader = nullptr;
    std::int32_t index = bigBuffer ? 0 : 2;
    for (; index < kReaderCount && !reader; ++index)
        if (!readers_[index].isActive()) reader = &readers_[index];
    if (!reader) {
        VIREO_SOUND_REPORT(kRoleSoundPlanner | kRoleSecondColour,
                           "サウンド: ストリームを最大本数(%d)以上再生しようとしたため[%.16s]は再生されません。"
                           "ストリームを減らして下さい",
                           int(kReaderCount), name.chars);
        return 0;
    }
    if (bigBuffer && index - 1 >= 2)
        VIREO_SOUND_REPORT(kRoleSoundProgrammer | kRoleSecondColour,
                           "サウンド: ビッグストリームバッファーを確保できませんでした[%.16s]", name.chars);
    const std::uint32_t id = SoundSystem::AddStreamBank(reader, reader->bufferAddress(), reader->bufferSize());
    if (id == 0) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  AddStreamData was failed. id = [%.16s] ",
                           "vireo::sound::driver::BankService::createStreamBank", name.chars);
        return 0;
    }
    if (!reader->activate(name, id)) {
        if (!SoundSystem::RemoveBank(id, true))
            plat::os::fatal("vireo::sound::driver::BankService: stream bank %u of [%.16s] cannot be removed", id,
                            name.chars);
        return 0;
    }
    Varn::Kiva::Engine::Sd::Driver::BankController bank;
    SoundSystem::GetBankController(bank, id);
    if (isMusicName(name)) bank.SetMusicOption(1);
    bank.StartStream();
    if (outId) *outId = id;
    return id;
}

bool BankService::isInUse(std::uint32_t dataId) {
    Varn::Kiva::Engine::Sd::Driver::BankController controller;
    if (SoundSystem::GetBankController(controller, dataId).IsEmpty()) return false;
    // Both the driver and the sound layout must have let it go.
    return !SoundSystem::IsBankRemovable(dataId);
}

StreamReader* BankService::findReader(std::uint32_t dataId) {
    for (StreamReader& reader : readers_)
        if (reader.isActive() && reader.getBank() == dataId) return &reader;
    return nullptr;
}

DummyStreamBankService::DummyStreamBankService() : service_(new BankService) {}

DummyStreamBankService::~DummyStreamBankService() { delete service_; }

std::uint32_t DummyStreamBankService::createStreamBank(std::uint32_t* outId, const FixedName&, bool) {
    return service_->createStreamBank(outId, FixedName::fromText("music_vireo_e3"), false);
}

}  // namespace vireo::sound::driver
