#include <writers/TrainPathWriter.h>

#include <cstring>
#include <sstream>

namespace fixtures {
namespace {

void putLe32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}
void putFloat(Bytes& out, std::size_t at, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putLe32(out, at, bits);
}
void put3(Bytes& out, std::size_t at, const std::array<float, 3>& v) {
    for (int c = 0; c < 3; ++c) putFloat(out, at + 4 * c, v[c]);
}

}  // namespace

Bytes writeTrainPathRecord(const TrainPathDesc& path) {
    Bytes out(80 + 96 * path.points.size(), 0);
    const std::uint32_t count = path.countOverride >= 0 ? std::uint32_t(path.countOverride) : path.points.size();
    out[4] = std::uint8_t(count);
    out[5] = std::uint8_t(count >> 8);
    putFloat(out, 8, path.end);
    putFloat(out, 12, path.start);
    putFloat(out, 16, path.easedStart);
    for (std::size_t i = 0; i < 16 && i < path.name.size(); ++i) out[32 + i] = std::uint8_t(path.name[i]);
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        const TrainPathPointDesc& p = path.points[i];
        const std::size_t at = 80 + 96 * i;
        put3(out, at, p.position);
        putFloat(out, at + 12, p.length);
        put3(out, at + 16, p.tangentIn);
        put3(out, at + 32, p.tangentOut);
        put3(out, at + 48, p.rotation);
        put3(out, at + 64, p.rotationIn);
        put3(out, at + 80, p.rotationOut);
    }
    return out;
}

bool parseTrainPathText(const std::string& text, TrainPathDesc* out, std::string* error) {
    *out = TrainPathDesc{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool header = false;
    auto fail = [&](const std::string& what) {
        *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        if (word == "path") {
            if (!(in >> out->name >> out->end >> out->start >> out->easedStart)) return fail("path NAME END START EASEDSTART");
            if (out->name.size() > 15) return fail("a name of at most 15 characters");
            header = true;
        } else if (word == "point") {
            TrainPathPointDesc p;
            if (!(in >> p.position[0] >> p.position[1] >> p.position[2] >> p.length)) return fail("point X Y Z LENGTH");
            std::string key;
            while (in >> key) {
                std::array<float, 3>* v = key == "tin"    ? &p.tangentIn
                                          : key == "tout" ? &p.tangentOut
                                          : key == "rot"  ? &p.rotation
                                          : key == "rin"  ? &p.rotationIn
                                          : key == "rout" ? &p.rotationOut
                                                          : nullptr;
                if (v == nullptr) return fail("unknown key " + key);
                if (!(in >> (*v)[0] >> (*v)[1] >> (*v)[2])) return fail(key + " X Y Z");
            }
            out->points.push_back(p);
        } else {
            return fail("unknown line " + word);
        }
    }
    if (!header) return fail("no path line");
    if (out->points.size() < 2) return fail("at least two points");
    return true;
}

}  // namespace fixtures
