// libFuzzer entry over the saved section "Menu": the first byte picks the version (10 or 11)
// and revision (0..15), the rest is the section (any length). After reading, every user text
// and name is measured and the section is written back: texts and names from the input
// must stay terminated within their fields.
#include <app/common/db/menu/DatabaseMenu.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::db;
    static const bool ready = [] {
        vireo::initDebugLog();
        DatabaseMenu::createInstance();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    DatabaseMenu* menu = DatabaseMenu::instance();
    menu->reset();
    const std::uint32_t version = (data[0] & 0x80) != 0 ? 10 : 11;
    const std::uint32_t revision = data[0] & 0x0F;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    menu->readSavedForm(bytes.data(), std::int32_t(bytes.size()), version, revision);
    const MenuData& m = menu->data();
    std::size_t sum = std::strlen(m.longText) + std::strlen(m.shortText) + std::strlen(m.targetName.c_str());
    for (const auto& nickname : m.nicknames) sum += std::strlen(nickname);
    for (const FixedName& n : m.markedNames) sum += std::strlen(n.c_str());
    char text[kLongTextSize];
    getLongText(text);
    getNickname(text);
    sum += std::strlen(text);
    std::vector<std::uint8_t> out(kMenuSectionSize);
    menu->writeSavedForm(out.data(), std::int32_t(out.size()));
    return sum == 0xFFFFFFFFu && out[0] == 1 ? 1 : 0;
}
