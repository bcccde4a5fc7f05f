// libFuzzer target over the debug options' reading: the input becomes a configuration tree
// (lines "key=values", the first line naming the section) whose texts reach getBool, the
// number option and the option table; the words and settings take whatever results.
#include <app/common/debug/DebugOptionReader.h>
#include <app/common/io/ExeConfig.h>
#include <util/lib_gf/Config.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = text.find('\n');
    const std::string sectionName = text.substr(0, at);
    Gf::ConfigRoot tree;
    auto* section = new Gf::ConfigElement(sectionName.c_str());
    while (at != std::string::npos && at < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        const std::size_t equals = line.find('=');
        std::string key = line.substr(0, equals);
        // Names past 63 characters are the tree's callers' error; the tree's own reader cuts them.
        if (key.size() > Gf::ConfigDetail::kMaxName) key.resize(Gf::ConfigDetail::kMaxName);
        const std::string values = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        section->addDetail(new Gf::ConfigDetail(key.c_str(), equals == std::string::npos ? nullptr : values.c_str()));
    }
    tree.addElement(section);
    const vireo::io::ExeConfig config(&tree);
    vireo::debug::readDebugOptions(config);
    std::int32_t count = 0;
    const vireo::debug::DebugOptionEntry* table = vireo::debug::debugOptionTable(&count);
    for (std::int32_t i = 0; i < count; ++i) config.getBool(table[i].name, i & 1);
    return 0;
}
