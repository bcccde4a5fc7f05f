// libFuzzer entry over the party manager's section "db_partyman" (byte 0 even) and a member's
// section "db_ptmem%04d" (byte 0 odd, slot byte 0 >> 1 mod 3); the rest is read as that
// section's payload (any length), the member used and both written back. Counts and names
// come from the input unchecked: every access must stay inside the records.
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::db;
    static DatabasePartyManager* manager = [] {
        vireo::initDebugLog();
        DatabasePartyManager::createInstance();
        return DatabasePartyManager::instance();
    }();
    if (size < 1 || manager == nullptr) return 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    std::uint32_t sum = 0;
    if ((data[0] & 1) == 0) {
        if (manager->readSavedForm(bytes.data(), std::int32_t(bytes.size()))) {
            sum += std::uint32_t(manager->getMemberCount()) + std::uint32_t(manager->getCurrentZoneId());
            sum += std::uint32_t(manager->addMember(FixedName::fromText("p_fuzz")));
            std::vector<std::uint8_t> out(DatabasePartyManager::kSectionPayloadSize);
            sum += std::uint32_t(manager->writeSavedForm(out.data(), std::int32_t(out.size())));
            manager->releasePartyData();
        }
        return sum == 1 ? 1 : 0;
    }
    DatabasePartyMember* member = manager->memberSection((data[0] >> 1) % kPartyMemberSlots);
    if (member->readSavedForm(bytes.data(), std::int32_t(bytes.size()))) {
        FixedName names[DatabasePartyMember::kLearnedMax];
        sum += std::uint32_t(member->getLearnedAbilities(names, DatabasePartyMember::kLearnedMax));
        member->sortAbilities();
        member->forgetAbility(names[0]);
        member->learnAbility(FixedName::fromText("rk_fuzz"));
        sum += std::uint32_t(member->getEquipment(7)) + std::uint32_t(member->getParam(69));
        member->recalculate();
        std::vector<std::uint8_t> out(DatabasePartyMember::kSectionSize);
        sum += std::uint32_t(member->writeSavedForm(out.data(), std::int32_t(out.size())));
    }
    member->reset();
    member->handle = -1;
    return sum == 1 ? 1 : 0;
}
