// libFuzzer entry over the texts a save slot's description and an outside UTF-8 string reach
// the GUI with: the play-time and slot-number extractors and the UTF-8 copy into the game's
// text. The input is held in a buffer of exactly its size plus the terminator, so a read past
// the end is caught by AddressSanitizer.
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/osdep/win/gui/SaveSlotTexts.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    if (size) std::memcpy(text.get(), data, size);
    text[size] = 0;
    char time[vireo::gui::kPlayTimeTextSize];
    vireo::gui::extractPlayTime(text.get(), time);
    if (std::strlen(time) > 9 || time[std::strlen(time) + 1] != 0) __builtin_trap();
    char number[vireo::gui::kSlotNumberTextSize];
    vireo::gui::extractSlotNumber(text.get(), number);
    if (std::strlen(number) > 2) __builtin_trap();
    char* copy = vireo::gui::util::copyFromUtf8(text.get());
    if (copy && std::strlen(copy) != std::size_t(vireo::gui::util::utf8ToText(nullptr, text.get()))) __builtin_trap();
    vireo::gui::util::freeOwnedText(&copy);
    if (copy) __builtin_trap();
    return 0;
}
