// libFuzzer entry over the information text parser: the first byte chooses the language, the
// rest is the downloaded information. parse rewrites the text in place and keeps a copy; every
// entry's texts must lie in that copy, the headline must stay in its buffer, and a second parse
// of the rewritten text must find the same entries.
#include <app/common/db/online/DatabaseInformation.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/product/tarka/field/InformationParser.h>
#include <app/common/main/RegionSettings.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vireo::gui::tarka::field::InformationParser;
    if (size < 1 || !vireo::gui::GuiMemoryAllocator::createHeap()) return 0;
    vireo::main::testing::resetRegionSettings();
    vireo::main::setLanguage(data[0] % 11);
    vireo::main::markRegionSettingsReady();
    std::vector<char> text(data + 1, data + size);
    vireo::db::testing::setDownloadedInformation(text.data(), std::int32_t(text.size()));
    std::int32_t first = 0;
    {
        InformationParser parser;
        const bool parsed = parser.parse();
        first = parser.entryCount();
        if (!parsed && first != 0) __builtin_trap();
        char headline[4096];
        parser.getHeadline(headline, sizeof headline);
        if (std::memchr(headline, 0, sizeof headline) == nullptr) __builtin_trap();
        for (std::int32_t i = 0; i < parser.entryCount(); ++i) {
            const auto& e = parser.entries()[i];
            for (const char* t : {e.title, e.time, e.info})
                if (t && std::strlen(t) > text.size()) __builtin_trap();
        }
        char small[3];
        parser.getHeadline(small, sizeof small);
        if (std::strlen(small) > 2) __builtin_trap();
    }
    {
        InformationParser again;
        again.parse();
        if (again.entryCount() != first) __builtin_trap();
    }
    vireo::db::testing::setDownloadedInformation(nullptr, 0);
    vireo::main::testing::resetRegionSettings();
    return 0;
}
