/*
 * Turns a line-based description into a little-endian block in which most references are distances
 * from the field that holds them. WriteIKData first collects the lines into plain records, then
 * reserves and fills the tables through one Out, starting with the header. Names are only noted
 * along the way and appended by Finish, so it must run once, after the last table. The block's at
 * map gives the offsets of chosen records and strings by label, such as layer.0 or constraint.2.
 */
#include <writers/IKDataWriter.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace iktest {

// at() throws when a byte lies past the end, so the field must have been reserved before it is
// written.
void IKBlock::PutS32(std::uint32_t position, std::int32_t value) {
    const auto v = std::uint32_t(value);
    for (int i = 0; i < 4; ++i) bytes.at(position + i) = std::uint8_t(v >> (8 * i));
}

std::int32_t IKBlock::GetS32(std::uint32_t position) const {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes.at(position + i)) << (8 * i);
    return std::int32_t(v);
}

namespace {

// Serves both probe forms: a footprobe line gives five values and leaves the sixth at zero.
struct Probe {
    std::string joint;
    float values[6];  // in the record's order after the name
};
struct Entry {
    std::string feet[2];
    float values[5];  // anchor x, y, z, lead threshold, tilt factor
};
struct Follower {
    std::uint32_t flags;
    std::string joint, reference;
    float values[4];
};
// Holds the fields of all kinds side by side; the kind in bits 24 to 26 of flags decides which of
// them reach the block.
struct Constraint {
    std::uint32_t flags;
    std::string joint;
    std::string reference;
    std::vector<Probe> probes;
    std::uint32_t rootVersion = 3;
    float speed = 1.0f;
    std::vector<Entry> entries;
    std::int16_t degrees[8] = {};
    std::uint8_t times[3] = {};
    std::vector<Follower> followers;
};

// Each size must cover the fixed offsets written for that kind. Kind 6 has two 32-byte probe slots
// after the 16 common bytes, 80 in all; kind 7 ends with the second probe's last float, at 16 + 32
// + 4 + 24 = 76.
std::uint32_t DescriptorSize(std::uint32_t kind) {
    switch (kind) {
    case 3: return 20;
    case 4: return 28;
    case 5: return 60;
    case 6: return 80;
    case 7: return 76;
    default: return 16;
    }
}
struct Solver {
    int type;
    std::string main;
    std::vector<std::string> chain;
    std::vector<Constraint> constraints;
    int twist = 0;
};
struct JointValue {
    std::string joint;
    float x, y, z;
};
struct Preset {
    std::string name;
    std::int32_t first, count;
};
struct AngleSet {
    std::string name;
    std::int16_t degrees[4];
};
struct Point {
    std::string name, joint;
    float x, y, z;
};

// Appends space to the block and fills fields by offset. Offsets stay valid when Reserve grows the
// buffer, while a pointer into it might not.
class Out {
public:
    explicit Out(IKBlock& block) : b_(block) {}
    // New space is zeroed, so a field nobody writes reads as 0. Reserving nothing still returns
    // the current end.
    std::uint32_t Reserve(std::uint32_t n) {
        const auto at = std::uint32_t(b_.bytes.size());
        b_.bytes.resize(at + n, 0);
        return at;
    }
    void S32(std::uint32_t at, std::int32_t v) { b_.PutS32(at, v); }
    void F32(std::uint32_t at, float v) {
        std::int32_t bits;
        std::memcpy(&bits, &v, 4);
        b_.PutS32(at, bits);
    }
    // The distance counts from the field itself: the header field at 8, pointing to a layer table
    // at 84, holds 76.
    void Rel(std::uint32_t field, std::uint32_t target) { S32(field, std::int32_t(target) - std::int32_t(field)); }
    // A name of "-" leaves the field at zero and stores no string.
    void Name(std::uint32_t field, const std::string& name) {
        if (name != "-") names_.push_back({field, name});
    }
    // Strings go in the order Name was called, and that order also numbers their labels. A name
    // used by two fields is stored twice, as nothing looks for repeats.
    void Finish() {
        int index = 0;
        for (const auto& [field, name] : names_) {
            // The extra byte stays zero and ends the string.
            const std::uint32_t at = Reserve(std::uint32_t(name.size() + 1));
            std::memcpy(b_.bytes.data() + at, name.data(), name.size());
            Rel(field, at);
            b_.at["name." + std::to_string(index++)] = at;
        }
    }
    IKBlock& b_;

private:
    std::vector<std::pair<std::uint32_t, std::string>> names_;
};

// Fills a pair of fields, the distance at field and the count at field + 4. An empty list still
// gets a distance, to wherever the next reservation will begin, so the count has to be read first.
std::uint32_t NameTable(Out& out, std::uint32_t field, const std::vector<std::string>& names) {
    out.S32(field + 4, std::int32_t(names.size()));
    const std::uint32_t at = out.Reserve(std::uint32_t(4 * names.size()));
    out.Rel(field, at);
    for (std::size_t i = 0; i < names.size(); ++i) out.Name(at + std::uint32_t(4 * i), names[i]);
    return at;
}

// Uses the same pair of fields as NameTable, but the 16-byte records lie in the table itself and
// only their joint names are references.
void JointValues(Out& out, std::uint32_t field, const std::vector<JointValue>& values) {
    out.S32(field + 4, std::int32_t(values.size()));
    const std::uint32_t at = out.Reserve(std::uint32_t(16 * values.size()));
    out.Rel(field, at);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t r = at + std::uint32_t(16 * i);
        out.Name(r, values[i].joint);
        out.F32(r + 4, values[i].x);
        out.F32(r + 8, values[i].y);
        out.F32(r + 12, values[i].z);
    }
}

// Root version 1 has 16-byte entries holding just the two names, so the five values are not
// written. Its distance also counts from d + 24 instead of the field at d + 20: for a descriptor
// at 200 the entries start at 228, which is stored as 4 in that form and as 8 in the other.
void Payload4(Out& out, std::uint32_t d, const Constraint& c, const std::string& index) {
    out.S32(d, std::int32_t(c.rootVersion));
    out.F32(d + 16, c.speed);
    out.S32(d + 24, std::int32_t(c.entries.size()));
    const bool old = c.rootVersion == 1;
    const std::uint32_t size = old ? 16 : 32;
    const std::uint32_t at = out.Reserve(std::uint32_t(size * c.entries.size()));
    out.S32(d + 20, std::int32_t(at) - std::int32_t(old ? d + 24 : d + 20));
    out.b_.at["entries." + index] = at;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        const std::uint32_t e = at + std::uint32_t(size * i);
        out.Name(e, c.entries[i].feet[0]);
        out.Name(e + 4, c.entries[i].feet[1]);
        if (!old)
            for (std::uint32_t v = 0; v < 5; ++v) out.F32(e + 8 + 4 * v, c.entries[i].values[v]);
    }
}

// The followers lie directly behind the 60-byte descriptor at 48 bytes each, so with two of them
// the next constraint of the solver starts 60 + 96 = 156 bytes on.
void Payload5(Out& out, std::uint32_t d, const Constraint& c, const std::string& index) {
    for (std::uint32_t k = 0; k < 8; ++k) {
        out.b_.bytes[d + 40 + 2 * k] = std::uint8_t(std::uint16_t(c.degrees[k]));
        out.b_.bytes[d + 41 + 2 * k] = std::uint8_t(std::uint16_t(c.degrees[k]) >> 8);
    }
    for (std::uint32_t k = 0; k < 3; ++k) out.b_.bytes[d + 56 + k] = c.times[k];
    out.S32(d + 36, std::int32_t(c.followers.size()));
    const std::uint32_t at = out.Reserve(std::uint32_t(48 * c.followers.size()));
    out.Rel(d + 32, at);
    out.b_.at["followers." + index] = at;
    for (std::size_t i = 0; i < c.followers.size(); ++i) {
        const std::uint32_t f = at + std::uint32_t(48 * i);
        const Follower& fl = c.followers[i];
        // Kind 5 goes into the same bits as in a constraint's flags.
        out.S32(f + 4, std::int32_t(fl.flags | 5u << 24));
        out.Name(f + 12, fl.joint);
        out.Name(f + 16, fl.reference);
        for (std::uint32_t v = 0; v < 4; ++v) out.F32(f + 32 + 4 * v, fl.values[v]);
    }
}

}  // namespace

// Bad input throws instead of returning an error: a missing word through at(), a malformed number
// through the std::sto functions, an unknown first word as runtime_error. Line order matters where
// things nest, since a solver joins the latest layer, a constraint the latest solver, and a probe,
// entry or follower the latest constraint. A repeated version, joints or elements line replaces
// the earlier one.
IKBlock WriteIKData(const std::string& description) {
    std::uint32_t version = 2;
    std::vector<std::string> joints, elements;
    std::vector<std::vector<Solver>> layers;
    std::vector<JointValue> items, fats;
    std::vector<Preset> presets;
    std::vector<AngleSet> angleSets;
    std::vector<Point> points;

    std::istringstream lines(description);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        std::vector<std::string> rest;
        for (std::string w; in >> w;) rest.push_back(w);
        if (word == "version") version = std::uint32_t(std::stoul(rest.at(0)));
        else if (word == "joints") joints = rest;
        else if (word == "elements") elements = rest;
        else if (word == "layer") layers.emplace_back();
        else if (word == "solver") {
            // A braced list is evaluated left to right, so rest.at(1) throws on a short line
            // before rest.begin() + 2 is formed.
            Solver s{std::stoi(rest.at(0)), rest.at(1), {rest.begin() + 2, rest.end()}, {}, 0};
            // Without a layer, size() - 1 wraps to a huge index and at() throws.
            layers.at(layers.size() - 1).push_back(s);
        } else if (word == "twist") {
            layers.at(layers.size() - 1).at(layers.back().size() - 1).twist = std::stoi(rest.at(0));
        } else if (word == "constraint") {
            // The kind is read as decimal and the flags as hexadecimal, so "constraint 5 10" gives
            // 0x05000010.
            const std::uint32_t flags = std::uint32_t(std::stoul(rest.at(1), nullptr, 16)) |
                                        (std::uint32_t(std::stoul(rest.at(0))) & 7u) << 24;
            layers.at(layers.size() - 1).at(layers.back().size() - 1).constraints.push_back(
                {flags, rest.at(2), rest.size() > 3 ? rest.at(3) : "-"});
        } else if (word == "probe" || word == "footprobe" || word == "rootadjust" || word == "entry" ||
                   word == "lookat" || word == "follower") {
            Constraint& c = layers.at(layers.size() - 1).at(layers.back().size() - 1).constraints.at(
                layers.back().back().constraints.size() - 1);
            const auto f = [&rest](std::size_t i) { return std::stof(rest.at(i)); };
            if (word == "probe" || word == "footprobe") {
                Probe probe{rest.at(0), {}};
                for (std::size_t k = 0; k < (word == "probe" ? 6u : 5u); ++k) probe.values[k] = f(1 + k);
                c.probes.push_back(probe);
            } else if (word == "rootadjust") {
                c.rootVersion = std::uint32_t(std::stoul(rest.at(0)));
                c.speed = f(1);
            } else if (word == "entry") {
                Entry e{{rest.at(0), rest.at(1)}, {}};
                // The two feet are required, but values left off the end of the line become 0.
                for (std::size_t k = 0; k < 5; ++k) e.values[k] = rest.size() > 2 + k ? f(2 + k) : 0.0f;
                c.entries.push_back(e);
            } else if (word == "lookat") {
                for (std::size_t k = 0; k < 8; ++k) c.degrees[k] = std::int16_t(std::stoi(rest.at(k)));
                for (std::size_t k = 0; k < 3; ++k) c.times[k] = std::uint8_t(std::stoi(rest.at(8 + k)));
            } else {
                Follower fl{std::uint32_t(std::stoul(rest.at(0), nullptr, 16)), rest.at(1), rest.at(2), {}};
                for (std::size_t k = 0; k < 4; ++k) fl.values[k] = f(3 + k);
                c.followers.push_back(fl);
            }
        } else if (word == "item" || word == "fat") {
            JointValue v{rest.at(0), std::stof(rest.at(1)), std::stof(rest.at(2)), std::stof(rest.at(3))};
            (word == "item" ? items : fats).push_back(v);
        } else if (word == "preset") presets.push_back({rest.at(0), std::stoi(rest.at(1)), std::stoi(rest.at(2))});
        else if (word == "angles") {
            AngleSet a{rest.at(0), {}};
            for (int k = 0; k < 4; ++k) a.degrees[k] = std::int16_t(std::stoi(rest.at(1 + k)));
            angleSets.push_back(a);
        } else if (word == "point")
            points.push_back({rest.at(0), rest.at(1), std::stof(rest.at(2)), std::stof(rest.at(3)), std::stof(rest.at(4))});
        else throw std::runtime_error("unknown IK description line: " + line);
    }

    IKBlock block;
    Out out(block);
    // Version 3 puts the point table's distance and count at 32 and 36, which moves the 36-byte
    // preset block from 32 to 48.
    const std::uint32_t presetBlock = version >= 3 ? 48 : 32;
    out.Reserve(presetBlock + 36);
    out.S32(4, std::int32_t(version));

    out.S32(12, std::int32_t(layers.size()));
    const std::uint32_t layerTable = out.Reserve(std::uint32_t(16 * layers.size()));
    out.Rel(8, layerTable);
    // Runs through the whole block and does not restart for each solver, so every constraint label
    // is different.
    int constraintIndex = 0;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        const std::uint32_t layer = layerTable + std::uint32_t(16 * l);
        block.at["layer." + std::to_string(l)] = layer;
        out.S32(layer + 12, std::int32_t(layers[l].size()));
        const std::uint32_t solvers = out.Reserve(std::uint32_t(32 * layers[l].size()));
        out.Rel(layer + 8, solvers);
        for (std::size_t s = 0; s < layers[l].size(); ++s) {
            const Solver& solver = layers[l][s];
            const std::uint32_t entry = solvers + std::uint32_t(32 * s);
            block.bytes[entry + 6] = std::uint8_t(solver.twist);
            block.bytes[entry + 7] = std::uint8_t(solver.type);
            out.Name(entry + 12, solver.main);
            NameTable(out, entry + 16, solver.chain);
            out.S32(entry + 28, std::int32_t(solver.constraints.size()));
            // Zero can mean that there is no constraint before, because the header already
            // occupies offset 0.
            std::uint32_t previous = 0;
            for (const Constraint& c : solver.constraints) {
                const std::uint32_t kind = c.flags >> 24 & 7u;
                const std::uint32_t d = out.Reserve(DescriptorSize(kind));
                // The link counts from the start of the previous descriptor, not from its field at
                // + 8 as Rel would. It spans any payload in between, and the last constraint keeps
                // 0.
                if (previous) out.S32(previous + 8, std::int32_t(d - previous));
                else out.Rel(entry + 24, d);
                out.S32(d + 4, std::int32_t(c.flags));
                out.Name(d + 12, c.joint);
                // Only these two kinds store a reference; one given for another kind is read but
                // not written.
                if (kind == 3 || kind == 5) out.Name(d + 16, c.reference);
                const std::string index = std::to_string(constraintIndex++);
                block.at["constraint." + index] = d;
                if (kind == 4) Payload4(out, d, c, index);
                if (kind == 5) Payload5(out, d, c, index);
                if (kind == 6 || kind == 7) {
                    // The descriptor has room for two probes, so later ones are left out.
                    for (std::size_t k = 0; k < c.probes.size() && k < 2; ++k) {
                        const std::uint32_t r = d + 16 + std::uint32_t(32 * k);
                        const Probe& probe = c.probes[k];
                        // In kind 6 the name sits 8 bytes into the 32-byte slot with five values
                        // after it; in kind 7 it opens the slot and six values follow.
                        out.Name(kind == 6 ? r + 8 : r, probe.joint);
                        for (std::uint32_t v = 0; v < (kind == 6 ? 5u : 6u); ++v)
                            out.F32((kind == 6 ? r + 12 : r + 4) + 4 * v, probe.values[v]);
                    }
                }
                previous = d;
            }
        }
    }
    NameTable(out, 16, joints);
    NameTable(out, 24, elements);
    // In earlier versions the bytes from 32 on belong to the preset block, so point lines are read
    // but not written.
    if (version >= 3) {
        out.S32(36, std::int32_t(points.size()));
        const std::uint32_t at = out.Reserve(std::uint32_t(32 * points.size()));
        out.Rel(32, at);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::uint32_t p = at + std::uint32_t(32 * i);
            out.F32(p + 4, points[i].x);
            out.F32(p + 8, points[i].y);
            out.F32(p + 12, points[i].z);
            out.Name(p + 16, points[i].name);
            out.Name(p + 20, points[i].joint);
        }
    }
    // The preset block holds four pairs of distance and count: items at 4, presets at 12, angle
    // sets at 20 and fats at 28. The last pair ends at 36, the size reserved for it.
    JointValues(out, presetBlock + 4, items);
    JointValues(out, presetBlock + 28, fats);
    out.S32(presetBlock + 16, std::int32_t(presets.size()));
    const std::uint32_t presetTable = out.Reserve(std::uint32_t(16 * presets.size()));
    out.Rel(presetBlock + 12, presetTable);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::uint32_t p = presetTable + std::uint32_t(16 * i);
        out.Name(p + 4, presets[i].name);
        out.S32(p + 8, presets[i].first);
        out.S32(p + 12, presets[i].count);
        block.at["preset." + std::to_string(i)] = p;
    }
    out.S32(presetBlock + 24, std::int32_t(angleSets.size()));
    const std::uint32_t angleTable = out.Reserve(std::uint32_t(16 * angleSets.size()));
    out.Rel(presetBlock + 20, angleTable);
    for (std::size_t i = 0; i < angleSets.size(); ++i) {
        const std::uint32_t a = angleTable + std::uint32_t(16 * i);
        out.Name(a + 4, angleSets[i].name);
        for (int k = 0; k < 4; ++k) {
            // Stored low byte first, going through uint16_t so that a negative angle keeps its
            // two's complement bits: -2 becomes FE FF.
            block.bytes[a + 8 + 2 * k] = std::uint8_t(std::uint16_t(angleSets[i].degrees[k]));
            block.bytes[a + 9 + 2 * k] = std::uint8_t(std::uint16_t(angleSets[i].degrees[k]) >> 8);
        }
    }
    out.Finish();
    return block;
}

}  // namespace iktest
