// libFuzzer entry over the pop-ups' text routines: the message wrap, the choice measure and
// the choice cutter, on arbitrary bytes (two-byte characters cut short at the end included).
// Every line and choice must be a piece of the input, in order, within their limits.
#include <app/common/prototype/Popups.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::PrototypeMenu;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool cut = false;
    std::string joined;
    for (const std::string& line : popup::wrapMessage(text, &cut)) {
        if (line.empty() || line.size() > std::size_t(popup::kColumns) + 1) std::abort();
        joined += line;
    }
    if (joined.size() > text.size() || text.compare(0, joined.size(), joined) != 0) std::abort();
    if (!cut && joined != text) std::abort();
    std::size_t choices = 0;
    for (const std::string& choice : popup::cutChoices(text)) {
        if (choice.size() > popup::kMaxChoiceBytes) std::abort();
        ++choices;
    }
    if (choices == 0 || popup::measureChoices("", text) > text.size() + 1) std::abort();
    return 0;
}
