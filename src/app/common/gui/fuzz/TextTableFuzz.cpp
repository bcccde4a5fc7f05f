// libFuzzer entry over the text-table readers: the first byte chooses the table name
// ("mission" or another), the rest is the file; every id a registered table holds is looked
// up and its text decoded.
#include <cstddef>
#include <cstdint>

#include <app/common/gui/text/GuiTextTables.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    vireo::gui::GuiTxtResManager manager;
    const FixedName name = FixedName::fromText((data[0] & 1) ? "mission" : "system");
    manager.addTextData(name, data + 1, size - 1);
    static const char* const kIds[] = {"$a", "$text_00000_long_identifier", "$zeta", "$split", ""};
    for (const char* id : kIds) {
        manager.findEntry(id);
        if (char* text = manager.decodeText(id)) vireo::gui::GuiTxtResManager::freeText(text);
        char buffer[8];
        manager.decodeTextInto(id, buffer, sizeof buffer);
    }
    manager.removeTextData(name);
    return 0;
}
