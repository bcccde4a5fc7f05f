// Runs the party-section fuzz entry over fixed inputs in every build: written manager and
// member sections, their prefixes and single-byte corruptions, and a member with a learned
// count of 500.
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <gtest/gtest.h>

#include <vector>

// The declaration is local to this test, so the fuzz entry has to be linked into the test binary.
// Its return value is ignored and there are no expectations, so a bad input shows up as a crash or
// a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(PartySectionFuzzSmoke, WrittenSectionsPrefixesAndCorruptions) {
    using namespace vireo::db;
    std::vector<std::vector<std::uint8_t>> inputs;
    {
        DatabasePartyMember member(1);
        member.name = FixedName::fromText("p_hy");
        member.handle = 1;
        member.memberFlags = DatabasePartyMember::kInUse;
        member.learnAbility(FixedName::fromText("rk_a"));
        std::vector<std::uint8_t> section(DatabasePartyMember::kSectionSize);
        member.writeSavedForm(section.data(), std::int32_t(section.size()));
        // One leading byte goes ahead of the section, so section offset n sits at input[1 + n].
        // The member input leads with 3, the manager input with 0.
        std::vector<std::uint8_t> input{3};
        input.insert(input.end(), section.begin(), section.end());
        inputs.push_back(input);
        // The count is stored high byte first: 0x01 * 256 + 0xF4 = 500.
        input[1 + 75] = 0x01;  // a learned count of 500
        input[1 + 76] = 0xF4;
        inputs.push_back(input);
    }
    {
        std::vector<std::uint8_t> input(1 + DatabasePartyManager::kSectionPayloadSize, 0);
        DatabasePartyManager::createInstance();
        DatabasePartyManager::instance()->writeSavedForm(input.data() + 1, DatabasePartyManager::kSectionPayloadSize);
        inputs.push_back(input);
        input[1 + 4057] = 9;  // a member count of 9
        inputs.push_back(input);
    }
    for (const std::vector<std::uint8_t>& input : inputs) {
        LLVMFuzzerTestOneInput(input.data(), input.size());
        // The cut at 1 leaves just the leading byte. The cut at 77 keeps indexes 0 to 76, so in
        // the member input it falls between the two bytes of the learned count.
        for (std::size_t cut : {std::size_t(1), std::size_t(77), input.size() / 2, input.size() - 1})
            LLVMFuzzerTestOneInput(input.data(), cut);
        std::vector<std::uint8_t> corrupt = input;
        // Starting at 1 keeps the leading byte intact. Flips are not undone, so the second call
        // sees bytes 1 and 98 inverted.
        for (std::size_t at = 1; at < corrupt.size(); at += 97) {
            corrupt[at] ^= 0xFF;
            LLVMFuzzerTestOneInput(corrupt.data(), corrupt.size());
        }
    }
    DatabasePartyManager::destroyInstance();
}
