#include <writers/IkTargetLimitWriter.h>

namespace fixtures {

namespace {
void put16(Bytes& out, std::int16_t v) {
    out.push_back(std::uint8_t(std::uint16_t(v) & 0xFF));
    out.push_back(std::uint8_t(std::uint16_t(v) >> 8));
}
void count(Bytes& out, int given, std::size_t actual) {
    out.push_back(std::uint8_t(given == -1000 ? int(actual) : given));
}
}  // namespace

Bytes WriteIkTargetLimits(const IkLimitDesc& desc) {
    Bytes out(4, 0);
    count(out, desc.groupCount, desc.groups.size());
    out.insert(out.end(), 3, 0);
    for (const IkLimitGroupDesc& g : desc.groups) {
        out.push_back(std::uint8_t(g.id));
        count(out, g.setCount, g.sets.size());
        out.insert(out.end(), 2, 0);
        for (const IkLimitSetDesc& s : g.sets) {
            count(out, s.itemCount, s.items.size());
            out.insert(out.end(), 3, 0);
            for (const IkLimitItemDesc& item : s.items) {
                for (std::int16_t h : item.header) put16(out, h);
                count(out, item.limitCount, item.limits.size());
                out.insert(out.end(), 3, 0);
                for (const auto& limit : item.limits)
                    for (std::int16_t v : limit) put16(out, v);
            }
        }
    }
    return out;
}

}  // namespace fixtures
