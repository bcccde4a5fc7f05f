/*
 * Assembles track text, one command per line, into little-endian bytes. The command table supplies
 * each command's id and operand shapes, and the list of names comes from it too. Assemble feeds
 * all lines twice through one Assembler: the first pass collects label offsets, the second
 * resolves the references to them. Malformed text ends in an exception, not in partial output.
 */
#include <writers/TrackAssembler.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tracktest {
namespace {

// Operand shapes: u8, u16, i16, u32, i32, f32, wait (u32, or f32 with a point), pad<n>,
// pos (an absolute position), dist (a distance from after the operands), ref (a bank
// reference), curve (a curve record), curves (a curve set), skip (a counted u16 list),
// option (kind, count, then by kind).
struct Command {
    const char* name;
    std::uint16_t id;
    // Sets the order of the bytes; the order of the operands in the text doesn't matter.
    const char* operands;  // "name:shape ..."
};

// Ids are explicit and not row positions: 11 is absent, so NoteEnd in the twelfth row has id 12. A
// command made of existing shapes needs just a new row here.
const Command kCommands[] = {
    {"End", 0, ""},
    {"Volume", 1, "value:f32 time:u32"},
    {"Pitch", 2, "value:f32 time:u32"},
    {"Wait", 3, "ms:wait"},
    {"Modulator", 4, "index:u8 waveform:u8 _:pad2 depth:f32 period:u32"},
    {"ReleaseTime", 5, "ms:u32"},
    {"PanX", 6, "value:f32 time:u32"},
    {"KeyOn", 7, ""},
    {"VolumeRandom", 8, "first:f32 second:f32"},
    {"PitchRandom", 9, "first:f32 second:f32"},
    {"PanRandom", 10, "first:f32 second:f32"},
    {"NoteEnd", 12, ""},
    {"LoopBegin", 13, "min:u32 max:u32"},
    {"LoopEnd", 14, ""},
    {"ExternalAudio", 15, "ref:ref"},
    {"Halt", 16, ""},
    {"WaitPerLoop", 17, "ms:wait"},
    {"VolumeScaleRandomA", 18, "first:f32 second:f32"},
    {"VolumeScaleB", 19, "value:f32"},
    {"VolumeRandomSet", 20, "first:f32 second:f32"},
    {"VolumeAdd", 21, "delta:f32"},
    {"PanXRandomSet", 22, "first:f32 second:f32"},
    {"PanXAdd", 23, "delta:f32"},
    {"ModulatorType", 24, "index:u32 waveform:u32"},
    {"ModulatorDepth", 25, "index:u32 depth:f32"},
    {"ModulatorDepthAdd", 26, "index:u32 delta:f32"},
    {"ModulatorPeriod", 27, "index:u32 ms:u32"},
    {"ModulatorPeriodAdd", 28, "index:u32 delta:i32"},
    {"ModulatorReset", 29, "index:u32"},
    {"PitchFactorRandomA", 30, "first:f32 second:f32"},
    {"PitchFactorRandomB", 31, "first:f32 second:f32"},
    {"PitchFactorMultiplyB", 32, "value:f32"},
    {"PanY", 33, "value:f32 time:u32"},
    {"WaitRandom", 34, "min:u32 max:u32"},
    {"EnvelopeLevel", 35, "value:f32 time:u32"},
    {"KeyOff", 36, ""},
    {"SkipIf", 37, "condition:u8 _:pad3 distance:dist"},
    {"Nop", 38, ""},
    {"PitchBend", 39, "value:f32 time:u32"},
    {"NoteOn", 40, ""},
    {"TieBegin", 41, ""},
    {"TieEnd", 42, ""},
    {"Envelope", 43, "attack:u32 decay:u32 sustain:f32 release:u32"},
    {"SelectAudio", 44, "ref:ref"},
    {"ApplySpeakerMode", 45, ""},
    {"Reset", 46, ""},
    {"Version", 47, "version:u16"},
    {"ReverbSend", 48, "dry:f32"},
    {"ReverbSendOff", 49, ""},
    {"NoteOnWith", 50, "scale:f32 pitch:f32"},
    {"Glide", 51, "ms:u32 pitch:f32"},
    {"GlideOff", 52, ""},
    {"KeyOffEnd", 53, ""},
    {"EnvelopeReset", 54, ""},
    {"ModulatorDepthFade", 55, "index:u32 depth:f32 time:u32"},
    {"ModulatorPeriodFade", 56, "index:u32 period:u32 time:u32"},
    {"Skip", 57, "values:skip"},
    {"Option", 58, "kind:option"},
    {"Reserved59", 59, "a:u32 b:f32 c:f32 d:f32"},
    {"PlaySound", 60, "bank:u16 index:i16"},
    {"VolumeCurve", 61, "points:curve"},
    {"Retrigger", 62, "target:pos"},
    {"SpeakerCurves", 63, "curve:curves"},
};

using Bytes = std::vector<std::uint8_t>;

// Emits the low n bytes and drops the rest without a check. Negative numbers arrive as two's
// complement, so -2 in two bytes gives FE FF, and 70000 is cut to 4464.
void Put(Bytes& out, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void PutF(Bytes& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put(out, v, 4);
}

// Empty text gives no parts. An empty part between separators is kept but one at the end is not:
// "1,,2" gives three parts, "1,2," two.
std::vector<std::string> Split(const std::string& s, char c) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, c)) parts.push_back(part);
    return parts;
}

struct Assembler {
    // Kept from the first pass to the second, which is what lets a line refer to a label further
    // down.
    std::map<std::string, std::uint32_t> labels;
    bool resolve = false;  // second pass: labels known
    std::string line;

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::invalid_argument("track text: " + what + " in \"" + line + "\"");
    }
    // Reads a number or an @label. In the first pass an unknown label counts as 0, since it may be
    // defined later. Offsets still agree between the passes because an operand's width doesn't
    // depend on a label's value, as long as the kind of an option is not given as a label.
    std::int64_t Int(const std::string& v) {
        if (!v.empty() && v[0] == '@') {
            auto it = labels.find(v.substr(1));
            if (it != labels.end()) return it->second;
            if (resolve) Fail("unknown label " + v);
            return 0;
        }
        try {
            // Base 0 accepts a 0x prefix for hex and reads a leading 0 as octal, so 010 is 8.
            return std::stoll(v, nullptr, 0);
        } catch (const std::exception&) {
            Fail("bad number " + v);
        }
    }
    float Float(const std::string& v) {
        try {
            return std::stof(v);
        } catch (const std::exception&) {
            Fail("bad number " + v);
        }
    }
    // Three 16-bit words, the last being the point count, then two 16-bit numbers per point:
    // "10:20,30:40" takes 6 + 8 = 14 bytes.
    void Curve(Bytes& out, const std::string& points) {
        const auto list = Split(points, ',');
        Put(out, 0, 2), Put(out, 6, 2), Put(out, list.size(), 2);
        for (const std::string& p : list) {
            const auto xy = Split(p, ':');
            if (xy.size() != 2) Fail("bad point " + p);
            Put(out, std::uint64_t(Int(xy[0])), 2), Put(out, std::uint64_t(Int(xy[1])), 2);
        }
    }

    // Appends the bytes of one line to out. Blank lines, comments and labels add nothing, so
    // out.size() is the position of the next command.
    void Line(Bytes& out, const std::string& text) {
        // Kept so that Fail can quote the line.
        line = text;
        std::istringstream in(text);
        std::string name;
        if (!(in >> name) || name[0] == '#') return;
        if (name.back() == ':') {
            // The second pass stores the same offset again, since both passes emit the same number
            // of bytes.
            labels[name.substr(0, name.size() - 1)] = std::uint32_t(out.size());
            return;
        }
        // A multimap, because SpeakerCurves takes the curve operand several times.
        std::multimap<std::string, std::string> args;
        for (std::string a; in >> a;) {
            const auto eq = a.find('=');
            if (eq == std::string::npos) Fail("operand without =: " + a);
            args.emplace(a.substr(0, eq), a.substr(eq + 1));
        }
        // An operand left out reads as "0", so a command can be written with just the operands
        // that matter.
        auto arg = [&](const std::string& key) {
            auto it = args.find(key);
            return it == args.end() ? std::string("0") : it->second;
        };
        // Writes a bare 16-bit number without a command id. Like Raw, it returns before the check
        // for unknown operands.
        if (name == "Id") {
            Put(out, std::uint64_t(Int(arg("id"))), 2);
            return;
        }
        if (name == "Raw") {
            // The bytes are hex, with or without 0x. The empty fallback matters here, as the "0"
            // from arg would add a byte.
            for (const std::string& b : Split(args.count("bytes") ? arg("bytes") : "", ','))
                out.push_back(std::uint8_t(std::stoul(b, nullptr, 16)));
            return;
        }
        const Command* c = nullptr;
        for (const Command& k : kCommands)
            if (name == k.name) c = &k;
        if (!c) Fail("unknown command " + name);
        std::istringstream shapes(c->operands);
        std::vector<std::string> known;
        Put(out, c->id, 2);
        for (std::string op; shapes >> op;) {
            const std::string key = op.substr(0, op.find(':')), shape = op.substr(op.find(':') + 1);
            // Collects the accepted names for the check at the end. Some shapes read further
            // operands and add those names themselves.
            known.push_back(key);
            const std::string v = arg(key);
            if (shape == "u8") Put(out, std::uint64_t(Int(v)), 1);
            else if (shape == "u16" || shape == "i16") Put(out, std::uint64_t(Int(v)), 2);
            else if (shape == "u32" || shape == "i32" || shape == "pos") Put(out, std::uint64_t(Int(v)), 4);
            else if (shape == "f32") PutF(out, Float(v));
            else if (shape == "wait") {
                // A point, an e or an n marks a float, which covers 1.5, 1e3, inf and nan; 500 is
                // written as an integer. Both forms take 4 bytes.
                if (v.find_first_of(".en") != std::string::npos) PutF(out, Float(v));
                else Put(out, std::uint64_t(Int(v)), 4);
            } else if (shape.rfind("pad", 0) == 0) Put(out, 0, std::stoi(shape.substr(3)));
            else if (shape == "dist") {
                // A label distance counts from after these 4 bytes.
                const std::int64_t target = Int(v);
                // out.size() is read before the 4 bytes are appended, hence the + 4. In a SkipIf
                // at offset 0 this field starts at 6, so a label at 20 gives 20 - 10 = 10. A plain
                // number is written unchanged.
                Put(out, std::uint64_t(v[0] == '@' ? target - std::int64_t(out.size() + 4) : target), 4);
            } else if (shape == "ref") {
                known.insert(known.end(), {"bank", "index", "table"});
                Put(out, std::uint64_t(Int(arg("bank"))), 2);
                if (args.count("table")) {
                    const auto table = Split(arg("table"), ',');
                    // The negated entry count takes the place of the index: three entries give FD
                    // FF, followed by the entries.
                    Put(out, std::uint64_t(-std::int64_t(table.size())), 2);
                    for (const std::string& t : table) Put(out, std::uint64_t(Int(t)), 2);
                } else {
                    Put(out, std::uint64_t(Int(arg("index"))), 2);
                }
            } else if (shape == "curve") {
                Curve(out, arg("points"));
            } else if (shape == "curves") {
                // The count covers the curve operands on the line, and the curves follow in the
                // order they were written there.
                Put(out, 0, 2), Put(out, 6, 2), Put(out, args.count("curve"), 2);
                auto range = args.equal_range("curve");
                for (auto it = range.first; it != range.second; ++it) Curve(out, it->second);
            } else if (shape == "skip") {
                // A missing operand must give an empty list; the "0" from arg would count as one
                // entry.
                const auto list = args.count("values") ? Split(arg("values"), ',') : std::vector<std::string>{};
                Put(out, list.size(), 2);
                for (const std::string& x : list) Put(out, std::uint64_t(Int(x)), 2);
            } else if (shape == "option") {
                known.insert(known.end(), {"value", "values"});
                const std::int64_t kind = Int(arg("kind"));
                const auto list = args.count("values") ? Split(arg("values"), ',') : std::vector<std::string>{};
                Put(out, std::uint64_t(kind), 2), Put(out, list.size(), 2);
                // Kind 1 writes value and kind 0 nothing more. The other kinds write the list,
                // though its count precedes all of them.
                if (kind == 1) Put(out, std::uint64_t(Int(arg("value"))), 2);
                else if (kind != 0)
                    for (const std::string& x : list) Put(out, std::uint64_t(Int(x)), 2);
            }
        }
        // Catches misspelt operands, which would otherwise go unnoticed and leave the real one at
        // 0.
        for (const auto& a : args) {
            bool ok = false;
            for (const std::string& k : known) ok = ok || k == a.first;
            if (!ok) Fail("unknown operand " + a.first);
        }
    }
};

}  // namespace

// Throws when a line can't be assembled. Labels count from the start of the text's output,
// including the bytes of Id and Raw lines.
std::vector<std::uint8_t> Assemble(const std::string& text) {
    Assembler a;
    Bytes out;
    for (int pass = 0; pass < 2; ++pass) {
        // Both passes must start from an empty buffer, or the second would record labels at
        // shifted offsets.
        out.clear();
        a.resolve = pass == 1;
        for (const std::string& l : Split(text, '\n')) a.Line(out, l);
    }
    return out;
}

// Lists the commands in table order. Id and Raw are handled apart from the table and don't appear.
std::vector<CommandName> CommandNames() {
    std::vector<CommandName> names;
    for (const Command& c : kCommands) names.push_back({c.name, c.id});
    return names;
}

}  // namespace tracktest
