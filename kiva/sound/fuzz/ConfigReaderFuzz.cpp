// libFuzzer entry over the driver configuration reader: the input is a configuration text
// (made terminated). Whatever it holds, the read ends with a bus table of at most 32 entries.
#include <Kiva/Engine/Sd/Driver/ConfigReader.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Varn::Kiva::Engine::Sd::Driver::ConfigReader;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ConfigReader reader(text.c_str());
    if (reader.busCount < 0 || reader.busCount > ConfigReader::kMaxBusEntries) std::abort();
    return 0;
}
