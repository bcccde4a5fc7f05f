/*
 * Writes a little-endian list of names with float heights, and reads the text form of such a list.
 * ParseFootSeText fills the description that WriteFootSe turns into bytes. The description can
 * also ask for a count or an ending that does not match its entries.
 */
#include <writers/FootSeWriter.h>
#include <writers/TextWords.h>

#include <cstring>

namespace fixtures {

namespace {
void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
}  // namespace

Bytes WriteFootSe(const FootSeDesc& desc) {
    Bytes out;
    put32(out, desc.version);
    // Only version 2 has this extra word: one entry named "a" takes 4 + 4 + 4 + 1 + 1 + 4 = 18
    // bytes there and 14 otherwise.
    if (desc.version == 2) put32(out, desc.unread);
    put32(out, desc.count < 0 ? std::uint32_t(desc.entries.size()) : std::uint32_t(desc.count));
    for (std::size_t i = 0; i < desc.entries.size(); ++i) {
        const FootSeEntryDesc& e = desc.entries[i];
        out.insert(out.end(), e.name.begin(), e.name.end());
        // Stops after the bare name, without the last entry's zero byte and height.
        if (desc.unterminatedLast && i + 1 == desc.entries.size()) break;
        out.push_back(0);
        std::uint32_t bits;
        std::memcpy(&bits, &e.height, 4);
        put32(out, bits);
    }
    return out;
}

// The result is reset first and filled line by line, so after an error it holds what was read up
// to then.
bool ParseFootSeText(const std::string& text, FootSeDesc* out, std::string* error) {
    *out = FootSeDesc{};
    for (const TextWords& line : SplitTextWords(text)) {
        const std::vector<std::string>& w = line.words;
        const std::string at = line.at();
        try {
            std::size_t used = 0;
            if ((w[0] == "version" || w[0] == "unread") && w.size() == 2) {
                const unsigned long v = std::stoul(w[1], &used, 0);
                // stoul stops quietly at the first character it cannot use, so used shows whether
                // the whole word was a number.
                if (used != w[1].size() || v > 0xFFFFFFFFul)
                    return *error = at + "not a 32-bit number", false;
                (w[0] == "version" ? out->version : out->unread) = std::uint32_t(v);
            } else if (w[0] == "entry" && w.size() == 3) {
                const float h = std::stof(w[2], &used);
                if (used != w[2].size()) return *error = at + "\"" + w[2] + "\" is no float", false;
                out->entries.push_back({w[1] == "-" ? std::string() : w[1], h});
            } else {
                return *error = at + "expected \"version N\", \"unread V\" or \"entry NAME HEIGHT\"", false;
            }
        } catch (const std::exception&) {
            return *error = at + "a value is not a number", false;
        }
    }
    return true;
}

}  // namespace fixtures
