// libFuzzer entry over the live events' talk-record reader. Input: u8 application-flag
// choice, 14 step bytes (type and talk record of each step), per name-table column 0-9 a u8
// entry count, then up to 8 talk records "t0".."t7", each a u8 size and that many bytes. The
// name tables hold exactly their counts (entries past them are outside the allocation), and
// their column 8 names the records, so chains run through the records as the bytes say. Every
// input must end in at most 32 requests without reading outside a record or a table.
#include <app/common/cinema/CinemaServices.h>
#include <app/common/cinema/CinemaTalkLines.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vireo::cinema;

constexpr int kRecords = 8;
constexpr int kColumns = 10;

struct FuzzServices : CinemaServices {
    std::vector<std::uint8_t> records[kRecords];
    bool present[kRecords] = {};
    std::unique_ptr<std::string[]> names[kColumns];
    std::uint32_t counts[kColumns] = {};
    std::uint32_t flags = 0;

    const std::uint8_t* findTalkRecord(const FixedName& id, std::uint32_t* size) override {
        const char* text = id.c_str();
        if (text[0] != 't' || text[1] < '0' || text[1] >= '0' + kRecords || text[2] != '\0') return nullptr;
        const int i = text[1] - '0';
        if (!present[i]) return nullptr;
        *size = std::uint32_t(records[i].size());
        // An empty record still answers a pointer the reader must not read through.
        return records[i].empty() ? reinterpret_cast<const std::uint8_t*>(&present[i]) : records[i].data();
    }
    std::uint32_t talkNameCount(std::int32_t column) override {
        return column >= 0 && column < kColumns ? counts[column] : 0;
    }
    const char* talkNameAt(std::int32_t column, std::uint32_t index) override { return names[column][index].c_str(); }
    std::uint32_t applicationFlags() override { return flags; }
    FixedName partyLeader() override { return FixedName::fromText("leader"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::initDebugLog();
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    FuzzServices services;
    const std::uint8_t choice = next();
    services.flags = (choice & 1 ? 1u << 14 : 0) | (choice & 2 ? 1u << 16 : 0);
    LiveEventDescription description;
    description.stepCount = std::int8_t(next());  // also outside 0..14
    for (int i = 0; i < LiveEventDescription::kMaxSteps; ++i) {
        const std::uint8_t b = next();
        description.stepTypes[i] = (b & 3) == 3 ? -1 : (b & 3);  // talk, quiz, talk by answer, none
        const std::string id = "t" + std::to_string((b >> 2) % (kRecords + 1));
        for (int slot = 0; slot < 4; ++slot) {
            description.steps[i].setSlot(slot, FixedName::fromText(b & 0x80 && slot ? "npc_o" : id.c_str()));
        }
    }
    for (int c = 0; c < kColumns; ++c) {
        services.counts[c] = next() % 12;
        services.names[c] = std::make_unique<std::string[]>(services.counts[c] ? services.counts[c] : 1);
        for (std::uint32_t e = 0; e < services.counts[c]; ++e) {
            services.names[c][e] = c == 8 ? "t" + std::to_string(e % (kRecords + 2)) : "n" + std::to_string(c * 16 + e);
        }
    }
    for (int r = 0; r < kRecords && at < size; ++r) {
        const std::size_t length = next() % 72;
        services.present[r] = true;
        for (std::size_t i = 0; i < length && at < size; ++i) services.records[r].push_back(next());
    }
    AutomaticTalkCameraRequest requests[kMaxTalkRequests];
    const std::int32_t count = collectCameraRequests(services, nullptr, description, requests, kMaxTalkRequests);
    if (count < 0 || count > kMaxTalkRequests) std::abort();
    for (std::int32_t i = 0; i < count; ++i) {
        if (requests[i].firstName.isEmpty() || requests[i].talkId.isEmpty()) std::abort();
        if (requests[i].duration > 0xFFFFFFu) std::abort();
    }
    return 0;
}
