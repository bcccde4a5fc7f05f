// The program tests' own reader of a slot file the game wrote: the key comes from the save
// digest as the game builds it (the sections its log names, in order, then the resident data
// sheet package's bytes), the image is deciphered and cut into its sections by their headers.
// Every offset and size is checked against the file before use.
#pragma once
#include <util/lib_gf/Md5.h>
#include <util/lib_gf/SaveCipher.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace slotreader {

struct Signature {
    std::string name;
    std::uint32_t version = 0;
    std::uint32_t size = 0;
};

// The sections of the first digest the log shows ("[SaveData] digest section <name> version V
// revision R size S", one line each, in the game's order).
inline std::vector<Signature> digestSections(const std::string& log) {
    std::vector<Signature> out;
    const std::string mark = "[SaveData] digest section <";
    std::size_t at = log.find(mark);
    while (at != std::string::npos) {
        const std::size_t nameEnd = log.find('>', at + mark.size());
        if (nameEnd == std::string::npos) break;
        Signature s;
        s.name = log.substr(at + mark.size(), nameEnd - at - mark.size());
        unsigned version = 0, revision = 0;
        int size = 0;
        if (std::sscanf(log.c_str() + nameEnd, "> version %u revision %u size %d", &version, &revision, &size) != 3 ||
            size < 0)
            break;
        s.version = version;
        s.size = std::uint32_t(size);
        // A second digest starts over with the first name: only the first is taken.
        if (!out.empty() && s.name == out.front().name) break;
        out.push_back(s);
        at = log.find(mark, nameEnd);
    }
    return out;
}

inline std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
inline std::uint64_t be64(const std::uint8_t* p) { return std::uint64_t(be32(p)) << 32 | be32(p + 4); }
inline float beFloat(const std::uint8_t* p) {
    const std::uint32_t bits = be32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The slot's sections by name; false with why when the file is not a whole slot of this key.
inline bool readSlot(const std::string& file, const std::vector<Signature>& sections, const std::string& resident,
                     std::map<std::string, std::vector<std::uint8_t>>* out, std::string* why) {
    constexpr std::size_t kHeader = 528, kSectionHeader = 32;
    if (sections.empty()) return *why = "no digest sections in the log", false;
    if (file.size() < kHeader + 64 || (file.size() - kHeader) % 8 != 0)
        return *why = "not a slot of whole blocks (" + std::to_string(file.size()) + " bytes)", false;
    Gf::Md5 md5;
    for (const Signature& s : sections) {
        md5.update(s.name.data(), s.name.size());
        std::uint8_t word[4] = {std::uint8_t(s.version >> 24), std::uint8_t(s.version >> 16),
                                std::uint8_t(s.version >> 8), std::uint8_t(s.version)};
        md5.update(word, 4);
        const std::uint8_t size[4] = {std::uint8_t(s.size >> 24), std::uint8_t(s.size >> 16), std::uint8_t(s.size >> 8),
                                      std::uint8_t(s.size)};
        md5.update(size, 4);
    }
    if (!resident.empty()) md5.update(resident.data(), resident.size());
    std::uint8_t digest[16];
    md5.final(digest);
    std::uint64_t seed = 0;
    for (int i = 0; i < 8; ++i) seed = seed << 8 | digest[i];
    const Gf::SaveCipherKey key{{std::uint32_t(seed >> 32), std::uint32_t(seed)}};
    std::vector<std::uint8_t> image(file.begin() + kHeader, file.end());
    const std::int32_t payload = Gf::decipherSaveData(key, image.data(), image.data(), std::int32_t(image.size()));
    if (payload < 0) return *why = "its digest does not hold under this build's key", false;
    const std::size_t length = std::min(std::size_t(payload), image.size());
    if (kSectionHeader * sections.size() > length) return *why = "its section table is cut short", false;
    std::size_t at = kSectionHeader * sections.size();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::uint8_t* h = image.data() + kSectionHeader * i;
        const std::string name(reinterpret_cast<const char*>(h), strnlen(reinterpret_cast<const char*>(h), 16));
        const std::uint32_t size = be32(h + 28);
        if (size > length - at) return *why = "section " + name + " runs past the image", false;
        (*out)[name].assign(image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(at + size));
        at += size;
    }
    return true;
}

// The party manager section's fields the tests compare (the slot writer's layout).
struct Party {
    std::uint32_t zone = 0, money = 0;
    std::uint64_t playTicks = 0, worldTime = 0;
    float position[3] = {0, 0, 0};
};
inline bool partyOf(const std::map<std::string, std::vector<std::uint8_t>>& sections, Party* party) {
    const auto found = sections.find("db_partyman");
    if (found == sections.end() || found->second.size() < 13724 + 16) return false;
    const std::uint8_t* p = found->second.data();
    party->zone = be32(p + 3530);
    party->money = be32(p + 3958);
    party->playTicks = be64(p + 4058);
    party->worldTime = be64(p + 4074);
    for (int i = 0; i < 3; ++i) party->position[i] = beFloat(p + 13724 + 4 * i);
    return true;
}

}  // namespace slotreader
