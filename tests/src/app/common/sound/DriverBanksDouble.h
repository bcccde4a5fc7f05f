// The driver's banks as the storage sees them, for tests: ids handed out in order, ids still
// playing, and a number of adds to refuse.
#pragma once
#include <app/common/sound/driver/IBankService.h>

#include <set>

class DriverBanks final : public vireo::sound::driver::IBankService {
public:
    using SoundBlock = vireo::sound::SoundBlock;
    using StreamReader = vireo::sound::StreamReader;

    std::uint32_t addData(std::uint32_t* outId, SoundBlock* data) override {
        ++adds;
        if (refuseNext > 0) {
            --refuseNext;
            return *outId = 0;
        }
        live.insert(nextId);
        return *outId = nextId++;
    }
    FixedName removeData(FixedName* outcome, std::uint32_t id) override {
        live.erase(id);
        return *outcome = FixedName::fromText("success");
    }
    std::uint32_t createStreamBank(std::uint32_t* outId, const FixedName&, bool) override { return *outId = 0; }
    bool isInUse(std::uint32_t id) override { return playing.count(id) != 0; }
    StreamReader* findReader(std::uint32_t) override { return nullptr; }

    std::uint32_t nextId = 1;
    std::int32_t refuseNext = 0, adds = 0;
    std::set<std::uint32_t> live, playing;
};
