// libFuzzer entry over the story texts' routines: the area's special characters, line reading,
// the speaker codes of text ids and the talk log's carried-state line texts. The first two bytes
// choose the language and the area; the rest is the text, fed without a terminator in reach so
// that any read past it shows under AddressSanitizer.
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/util/GuiStoryText.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::gui;
    if (size < 2 || !GuiMemoryAllocator::createHeap()) return 0;
    const std::int32_t language = data[0] % 11;
    const std::int32_t area = data[1] % 7;
    const std::size_t n = size - 2;
    std::unique_ptr<char[]> text(new char[n + 1]);
    std::memcpy(text.get(), data + 2, n);
    text[n] = '\0';

    util::localizeSpecialCodes(text.get(), language, area);
    if (std::strlen(text.get()) > n) __builtin_trap();

    const char* cursor = text.get();
    char line[9];
    for (std::size_t guard = 0; *cursor && guard <= n; ++guard) {
        const char* before = cursor;
        util::readTextLine(line, sizeof line, &cursor);
        if (cursor <= before || cursor > text.get() + n || std::strlen(line) > 8) __builtin_trap();
    }

    const char* speaker = util::speakerTextIdForCode(text.get());
    if (speaker && std::strncmp(speaker, "$pc_0", 5) != 0) __builtin_trap();
    const std::int32_t index = util::speakerIndexForTextId(text.get());
    if (index < -1 || index > 10) __builtin_trap();

    const std::size_t cut = n ? data[2] % (n + 1) : 0;
    char* carried = makeCarriedStateText(text.get(), text.get() + cut, std::uint8_t(data[0]), data[1] & 1, language);
    if (!carried || std::strlen(carried) > cut + 3) __builtin_trap();
    GuiMemoryAllocator::free(carried);
    return 0;
}
