// Writes schedule binary fixtures from the layout in ScheduleBinaryFormat.txt. Clip and actor
// records are given as bytes (ClipRecord / ActorRecord make the common headers); everything
// else is described by fields. Header-only so the fuzz seed writer can share it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace cuttest {

using Bytes = std::vector<std::uint8_t>;

// Overwrites two bytes in place, low byte first. It does not grow the buffer, so at + 1 must
// already lie inside b; Add16 resizes first and then writes here.
inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Same contract as Put16 over four bytes: 0x01020304 is stored as 04 03 02 01, whatever the host's
// byte order.
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Add16(Bytes& b, std::uint16_t v) {
    b.resize(b.size() + 2);
    Put16(b, b.size() - 2, v);
}
inline void Add32(Bytes& b, std::uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}
// Appends a field of fixed width: shorter text is followed by zeros, longer text is cut. Text that
// fills the field, such as 16 characters in a 16-byte name, has no terminating zero.
inline void AddText(Bytes& b, const std::string& text, std::size_t field) {
    std::size_t at = b.size();
    b.resize(at + field, 0);
    std::memcpy(b.data() + at, text.data(), text.size() < field ? text.size() : field);
}
// Rounds the size up to a multiple of 16 with zeros: 17 becomes 32, while 32 and 0 stay as they
// are.
inline void Pad16(Bytes& b) { b.resize((b.size() + 15) & ~std::size_t{15}, 0); }

// A chunk: 16-byte header then payload padded to 16.
inline Bytes Chunk(const char* tag, const Bytes& payload, std::int16_t count = 0, std::uint8_t version = 1,
                   std::int8_t byte12 = 0) {
    Bytes b;
    // Six bytes hold a five-character tag and its terminating zero. FindTag and the onlySections
    // filter compare that zero too.
    AddText(b, tag, 6);
    b.resize(16, 0);
    b[8] = version;
    Put16(b, 10, static_cast<std::uint16_t>(count));
    b[12] = static_cast<std::uint8_t>(byte12);
    b.insert(b.end(), payload.begin(), payload.end());
    Pad16(b);
    // The size is in units of 16 bytes and includes the header, so it can only be set after
    // padding. A 20-byte payload gives 16 + 20 = 36, padded to 48, stored as 3. The field has 16
    // bits, so a chunk must stay within 65535 units.
    Put16(b, 6, static_cast<std::uint16_t>(b.size() / 16));
    return b;
}

// A clip record: common header, then `extra` bytes of the class's own fields.
inline Bytes ClipRecord(std::uint8_t type, std::uint8_t actor, std::int32_t start, std::int16_t clipIndex,
                        const Bytes& extra = {}, std::int16_t track = 0, std::uint8_t flags = 0) {
    Bytes b(16, 0);
    b[2] = type;
    b[3] = actor;
    Put32(b, 4, static_cast<std::uint32_t>(start));
    Put16(b, 8, static_cast<std::uint16_t>(track));
    b[11] = flags;
    Put16(b, 12, static_cast<std::uint16_t>(clipIndex));
    b.insert(b.end(), extra.begin(), extra.end());
    // Set last so that the size covers the header and extra: 8 extra bytes give 24. Records are
    // not padded here, and WriteSchedule lays a block's clips end to end, so extra has to bring
    // any alignment the next record needs.
    Put16(b, 0, static_cast<std::uint16_t>(b.size()));
    return b;
}

// An actor record: a 28-byte header with the type at 2, flags at 20 and id at 24, then extra. As
// in ClipRecord, the size at 0 covers the whole record and nothing is padded.
inline Bytes ActorRecord(std::uint8_t type, std::uint32_t id, std::uint8_t flags = 0, const Bytes& extra = {}) {
    Bytes b(28, 0);
    b[2] = type;
    b[20] = flags;
    Put32(b, 24, id);
    b.insert(b.end(), extra.begin(), extra.end());
    Put16(b, 0, static_cast<std::uint16_t>(b.size()));
    return b;
}

// One test inside a connection. Its written length depends on kind: four leading bytes, then 16
// bytes of text for kind 1 (20 in all) or the 32-bit value for any other kind (8 in all). The
// member not chosen is ignored.
struct Condition {
    std::uint8_t comparison = 0;
    std::uint8_t kind = 0;  // 1: text
    std::int16_t clip = 0;
    std::int32_t value = 0;
    std::string text;
};
// Written as target, condition count, combination and a zero byte, followed by the conditions. The
// count is one byte, so at most 255 conditions can be described.
struct Connection {
    std::uint8_t target = 0;
    std::uint8_t combination = 0;
    std::vector<Condition> conditions;
};
// Becomes one "@CBIN" chunk. The block is stored as given and not checked against the blocks of
// the spec, so a test can name one that does not exist.
struct Instance {
    std::uint8_t block = 0;
    std::vector<Connection> connections;
};
// Becomes one "@CBLK" chunk. The clips are finished records, normally from ClipRecord, and are
// copied unchanged.
struct BlockSpec {
    std::string name = "block";
    std::int32_t preroll = 0;
    std::int32_t length = 0;
    std::uint8_t flags = 0;
    std::vector<Bytes> clips;
};
// A parent of -1 is stored as 0xFFFF. The property numbers are written as 16-bit words behind a
// one-byte count.
struct TrackSpec {
    std::int16_t parent = -1;
    std::vector<std::uint16_t> properties;
};
struct PackSpec {
    std::string name;
    std::uint16_t id = 0;
};

// Input of WriteSchedule. The defaults give a small schedule with one empty block, one instance of
// it and one track. In them the first number of a type entry is a position in strings: 0 for
// "CommonActor", 1 for "IfClip". A test that reorders strings has to adjust both type lists.
struct ScheduleSpec {
    std::uint32_t revision = 2;
    // Only stored in byte 12 of the file header; the fields are written little-endian whatever it
    // says.
    std::uint8_t endian = 0;
    // Goes into the header of the "@CATT" chunk alone; the other chunks keep version 1.
    std::uint8_t sectionVersion = 1;
    std::vector<std::string> strings = {"CommonActor", "IfClip"};
    std::vector<std::pair<std::uint16_t, std::uint8_t>> actorTypes = {{0, 1}};
    std::vector<std::pair<std::uint16_t, std::uint8_t>> clipTypes = {{1, 1}};
    std::vector<Bytes> actors;
    std::vector<BlockSpec> blocks = {BlockSpec{}};
    std::vector<Instance> instances = {Instance{}};
    // When false the "@CTRK" section is left out entirely, which differs from an empty tracks
    // list: that still writes a section with count 0.
    bool withTracks = true;
    std::vector<TrackSpec> tracks = {TrackSpec{}};
    std::vector<Bytes> trackProperties;  // each property's bytes (first s16 its kind)
    bool withPacks = false;
    std::vector<PackSpec> packs;
    std::vector<std::uint32_t> clipGids;
    std::vector<std::pair<std::string, std::uint32_t>> resourceIds = {{"model_a", 0x6d6f64}};
    std::vector<std::pair<std::string, Bytes>> extraResources;  // further named resources
    // Inserted as they are, without a name or padding, so each should come from Chunk or Named to
    // keep later chunks on 16-byte boundaries.
    std::vector<Bytes> resourcesBeforeIds;                       // whole chunks before the id table
    bool withSectionHeaderOnly = false;                          // a body of no sections
    // Full tags such as "@CBKT". Empty means no filter, so an empty body needs
    // withSectionHeaderOnly instead.
    std::vector<std::string> onlySections;                       // when set, the sections kept
};

inline Bytes Named(const std::string& name, const Bytes& content, const char* tag = "@CNAM") {
    Bytes payload;
    AddText(payload, name, 16);
    payload.insert(payload.end(), content.begin(), content.end());
    return Chunk(tag, payload);
}

// 16-bit offsets from the start of the table, then the items without gaps. The strings
// "CommonActor" and "IfClip" with their zeros take 12 and 7 bytes: the offsets are 4 and 16 and
// the table is 23 bytes long. Since offsets are cut to 16 bits, the last item must start below
// 65536.
inline Bytes OffsetTable(const std::vector<Bytes>& items) {
    Bytes b;
    std::size_t at = 2 * items.size();
    for (const Bytes& item : items) {
        Add16(b, static_cast<std::uint16_t>(at));
        at += item.size();
    }
    for (const Bytes& item : items) b.insert(b.end(), item.begin(), item.end());
    return b;
}

// The resource id table's content: sub-table one (16-byte names), then sub-table two (types).
inline Bytes IdTable(const std::vector<std::pair<std::string, std::uint32_t>>& ids) {
    Bytes table(16, 0);  // sub-table one header
    Put16(table, 6, 16);
    Put32(table, 12, static_cast<std::uint32_t>(ids.size()));
    for (const auto& id : ids) AddText(table, id.first, 16);
    std::size_t second = table.size();
    // The offset of sub-table two is known only once the names are in, so it is filled in
    // afterwards. One id gives 16 + 16 = 32.
    Put32(table, 8, static_cast<std::uint32_t>(second));
    table.resize(second + 16, 0);
    Put16(table, second + 6, 16);
    Put32(table, second + 12, static_cast<std::uint32_t>(ids.size()));
    // Types follow in the same order as the names; the position is all that ties a name to its
    // type.
    for (const auto& id : ids) Add32(table, id.second);
    return table;
}

// Works from the inside out: sections are collected and filtered, then put behind the "@CSCH"
// header to form the first resource; the named resources follow, and the offset table and file
// header are made last, when the sizes are known.
inline Bytes WriteSchedule(const ScheduleSpec& s) {
    std::vector<Bytes> sections;
    auto types = [](const std::vector<std::pair<std::uint16_t, std::uint8_t>>& list, const char* tag,
                    std::uint8_t version) {
        Bytes p;
        for (const auto& t : list) {
            Add16(p, t.first);
            p.push_back(t.second);
            p.push_back(0);
        }
        return Chunk(tag, p, static_cast<std::int16_t>(list.size()), version);
    };
    sections.push_back(types(s.actorTypes, "@CATT", s.sectionVersion));
    sections.push_back(types(s.clipTypes, "@CCPT", 1));
    {
        Bytes p;
        for (const BlockSpec& block : s.blocks) {
            Bytes r;
            AddText(r, block.name, 16);
            Add32(r, static_cast<std::uint32_t>(block.preroll));
            Add32(r, static_cast<std::uint32_t>(block.length));
            Add16(r, static_cast<std::uint16_t>(block.clips.size()));
            r.push_back(block.flags);
            // The fields so far take 16 + 4 + 4 + 2 + 1 = 27 bytes. Zeros fill up to 48, so the
            // clips start at 48 in the payload, or 64 from the start of the chunk.
            r.resize(48, 0);
            for (const Bytes& clip : block.clips) r.insert(r.end(), clip.begin(), clip.end());
            Bytes child = Chunk("@CBLK", r);
            p.insert(p.end(), child.begin(), child.end());
        }
        sections.push_back(Chunk("@CBKT", p, static_cast<std::int16_t>(s.blocks.size())));
    }
    {
        Bytes p;
        for (const Instance& instance : s.instances) {
            Bytes r(16, 0);
            r[0] = instance.block;
            r[1] = static_cast<std::uint8_t>(instance.connections.size());
            for (const Connection& c : instance.connections) {
                r.push_back(c.target);
                r.push_back(static_cast<std::uint8_t>(c.conditions.size()));
                r.push_back(c.combination);
                r.push_back(0);
                for (const Condition& k : c.conditions) {
                    r.push_back(k.comparison);
                    r.push_back(k.kind);
                    Add16(r, static_cast<std::uint16_t>(k.clip));
                    if (k.kind == 1)
                        AddText(r, k.text, 16);
                    else
                        Add32(r, static_cast<std::uint32_t>(k.value));
                }
            }
            Bytes child = Chunk("@CBIN", r);
            p.insert(p.end(), child.begin(), child.end());
        }
        sections.push_back(Chunk("@CCNT", p, static_cast<std::int16_t>(s.instances.size())));
    }
    if (s.withTracks) {
        Bytes p;
        // The track count stands in the payload; the count in the chunk header stays 0 here,
        // unlike in the block and instance sections.
        Add32(p, static_cast<std::uint32_t>(s.tracks.size()));
        for (const TrackSpec& t : s.tracks) {
            Add16(p, static_cast<std::uint16_t>(t.parent));
            p.push_back(0);
            p.push_back(static_cast<std::uint8_t>(t.properties.size()));
            for (std::uint16_t k : t.properties) Add16(p, k);
            // Brings each track to a multiple of four. One property makes 4 + 2 = 6 bytes, padded
            // to 8. This works on the whole payload because the leading count is four bytes
            // itself.
            p.resize((p.size() + 3) & ~std::size_t{3}, 0);
        }
        sections.push_back(Chunk("@CTRK", p));
    }
    if (s.withPacks) {
        Bytes p(16, 0);
        Put16(p, 6, 16);
        Put16(p, 12, static_cast<std::uint16_t>(s.packs.size()));
        for (const PackSpec& pack : s.packs) {
            Bytes r(12, 0);
            Put16(r, 4, 12);
            Put16(r, 6, static_cast<std::uint16_t>(pack.name.size() + 1));
            Put16(r, 10, pack.id);
            r.insert(r.end(), pack.name.begin(), pack.name.end());
            r.push_back(0);
            r.resize((r.size() + 3) & ~std::size_t{3}, 0);
            // The record size includes the name, its zero and the padding, so it comes last: a
            // four-character name gives 12 + 5 = 17, stored as 20. The length at 6 counts the name
            // and its zero only.
            Put32(r, 0, static_cast<std::uint32_t>(r.size()));
            p.insert(p.end(), r.begin(), r.end());
        }
        sections.push_back(Chunk("@CDPT", p));
    }
    {
        Bytes p;
        for (const Bytes& a : s.actors) p.insert(p.end(), a.begin(), a.end());
        sections.push_back(Chunk("@CACT", p, static_cast<std::int16_t>(s.actors.size())));
    }
    if (s.withSectionHeaderOnly) sections.clear();
    if (!s.onlySections.empty())
        std::erase_if(sections, [&](const Bytes& section) {
            // Comparing the terminating zero as well makes this a match of the whole tag, not of a
            // prefix.
            for (const std::string& tag : s.onlySections)
                if (std::memcmp(section.data(), tag.c_str(), tag.size() + 1) == 0) return false;
            return true;
        });

    Bytes body = Chunk("@CSCH", Bytes(16, 0));
    // Byte 28 is byte 12 of the payload, behind the 16-byte chunk header. The count must be taken
    // after the filtering above. The sections are appended outside the chunk, so the size in the
    // "@CSCH" header stays 2 units and does not cover them.
    body[28] = static_cast<std::uint8_t>(sections.size());
    for (const Bytes& section : sections) body.insert(body.end(), section.begin(), section.end());

    // The body must stay first: its offset in the resource table is then 0.
    std::vector<Bytes> resources = {body};
    {
        std::vector<Bytes> strings;
        for (const std::string& text : s.strings) {
            strings.emplace_back(text.begin(), text.end());
            strings.back().push_back(0);
        }
        resources.push_back(Named("String", OffsetTable(strings)));
    }
    resources.insert(resources.end(), s.resourcesBeforeIds.begin(), s.resourcesBeforeIds.end());
    resources.push_back(Named("RIDTBL", IdTable(s.resourceIds), "@CRES"));
    if (!s.trackProperties.empty()) resources.push_back(Named("CTrkPro", OffsetTable(s.trackProperties)));
    if (!s.clipGids.empty()) {
        Bytes ids;
        for (std::uint32_t id : s.clipGids) Add32(ids, id);
        resources.push_back(Named("ClipGid", ids));
    }
    for (const auto& extra : s.extraResources) resources.push_back(Named(extra.first, extra.second));

    Bytes table;
    std::uint32_t at = 0;
    for (const Bytes& r : resources) {
        // Offsets count from the first byte after the "@CRST" chunk, not from the start of the
        // file, so the length of the table itself does not affect them.
        Add32(table, at);
        at += static_cast<std::uint32_t>(r.size());
    }
    Bytes out(16, 0);
    std::memcpy(out.data(), "VIREOSCB", 8);
    Put32(out, 8, s.revision);
    out[12] = s.endian;
    Put16(out, 14, 16);
    Bytes crst = Chunk("@CRST", table, static_cast<std::int16_t>(resources.size()));
    out.insert(out.end(), crst.begin(), crst.end());
    for (const Bytes& r : resources) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// Offset of the first chunk tagged `tag` at a 16-byte boundary, or npos.
inline std::size_t FindTag(const Bytes& b, const char* tag) {
    // Includes the terminating zero, which fits the six-byte tags of Chunk. In a LightChunk the
    // byte after the tag belongs to the size. The search compares bytes at every boundary and does
    // not walk the chunks, so it also finds nested ones such as "@CBLK".
    std::size_t n = std::strlen(tag) + 1;
    for (std::size_t at = 0; at + n <= b.size(); at += 16)
        if (std::memcmp(b.data() + at, tag, n) == 0) return at;
    return std::string::npos;
}

// ---- motion and action schedules (8-byte chunk headers) ----

inline void Pad8(Bytes& b) { b.resize((b.size() + 7) & ~std::size_t{7}, 0); }

// A light chunk: tag of four characters, size in 8-byte units at 4, count at 6.
inline Bytes LightChunk(const char* tag, const Bytes& payload, std::uint16_t count = 0) {
    Bytes b(8, 0);
    // Exactly four bytes without a terminating zero, so tag must have at least four characters.
    std::memcpy(b.data(), tag, 4);
    Put16(b, 6, count);
    b.insert(b.end(), payload.begin(), payload.end());
    Pad8(b);
    // Counts the header and the padding: a 20-byte payload gives 28, padded to 32, stored as 4.
    Put16(b, 4, static_cast<std::uint16_t>(b.size() / 8));
    return b;
}

// The light form of a block, without a name or flags: word0, length and clip count are padded to
// 16 bytes and the clips follow.
struct LightBlockSpec {
    std::int32_t word0 = 0;
    std::int32_t length = 0;
    std::vector<Bytes> clips;
};

// MOTION_ACTOR_DATA: local resource id, layer count, flags at 12; 20 bytes.
inline Bytes MotionRecord(std::uint8_t type, std::uint32_t motionId, std::uint8_t layers, std::uint8_t flags = 0) {
    Bytes b(20, 0);
    b[2] = type;
    Put32(b, 4, motionId);
    b[8] = layers;
    b[12] = flags;
    Put16(b, 0, static_cast<std::uint16_t>(b.size()));
    return b;
}

// One entry of a LayerRecord, four bytes when written.
struct Command {
    std::uint8_t mode = 0;
    std::uint8_t blend = 0;
    std::int16_t id = 0;
};

// LAYER_ACTOR_DATA of a data version: count bytes at 6 and 7 (enable bits included), the
// weight at 8 from version 1, the entries at 8 (version 0) or 12.
inline Bytes LayerRecord(std::uint8_t type, std::uint8_t version, std::uint8_t byte6, std::uint8_t byte7,
                         const std::vector<Command>& entries, float weight = 1.0f) {
    // byte6 and byte7 are stored as passed and not derived from entries, so the caller has to make
    // them agree, or deliberately not. Two entries give 8 + 8 = 16 bytes in version 0 and 12 + 8 =
    // 20 in later versions.
    Bytes b(version == 0 ? 8 : 12, 0);
    b[2] = type;
    b[6] = byte6;
    b[7] = byte7;
    if (version != 0) {
        std::uint32_t bits;
        std::memcpy(&bits, &weight, 4);
        Put32(b, 8, bits);
    }
    for (const Command& c : entries) {
        b.push_back(c.mode);
        b.push_back(c.blend);
        Add16(b, static_cast<std::uint16_t>(c.id));
    }
    Put16(b, 0, static_cast<std::uint16_t>(b.size()));
    return b;
}

// Input of WriteLightSchedule. As in ScheduleSpec, the first number of each default type entry is
// a position in strings, here 0 to 2 for the actors and 3 for "IfClip".
struct LightSpec {
    std::uint32_t revision = 2;
    std::vector<std::string> strings = {"MotionCommand", "LayerActor", "ActionActor", "IfClip"};
    std::vector<std::pair<std::uint16_t, std::uint8_t>> actorTypes = {{0, 0}, {1, 0}, {2, 0}};
    std::vector<std::pair<std::uint16_t, std::uint8_t>> clipTypes = {{3, 1}};
    std::vector<Bytes> actors;
    std::vector<LightBlockSpec> blocks = {LightBlockSpec{}};
    std::size_t tracks = 1;
    std::vector<std::pair<std::string, std::uint32_t>> resourceIds = {{"walk", 0x6d7462}};
    bool noSections = false;  // a header chunk declaring no sections
};

inline Bytes WriteLightSchedule(const LightSpec& s) {
    std::vector<Bytes> sections;
    auto types = [](const std::vector<std::pair<std::uint16_t, std::uint8_t>>& list, const char* tag) {
        Bytes p;
        for (const auto& t : list) {
            Add16(p, t.first);
            p.push_back(t.second);
            p.push_back(0);
        }
        return LightChunk(tag, p, static_cast<std::uint16_t>(list.size()));
    };
    sections.push_back(types(s.actorTypes, "@ATT"));
    sections.push_back(types(s.clipTypes, "@CPT"));
    {
        Bytes p;
        for (const LightBlockSpec& block : s.blocks) {
            Bytes r;
            Add32(r, static_cast<std::uint32_t>(block.word0));
            Add32(r, static_cast<std::uint32_t>(block.length));
            Add16(r, static_cast<std::uint16_t>(block.clips.size()));
            r.resize(16, 0);
            for (const Bytes& clip : block.clips) r.insert(r.end(), clip.begin(), clip.end());
            Bytes child = LightChunk("@BLK", r);
            p.insert(p.end(), child.begin(), child.end());
        }
        sections.push_back(LightChunk("@BKT", p, static_cast<std::uint16_t>(s.blocks.size())));
    }
    {
        Bytes p;
        Add32(p, static_cast<std::uint32_t>(s.tracks));
        // The bytes FF FF 00 00 have the layout WriteSchedule uses for a track: parent -1, a zero
        // byte and a property count of 0.
        for (std::size_t t = 0; t < s.tracks; ++t) Add32(p, 0xFFFF);  // no parent, no entries
        sections.push_back(LightChunk("@TRK", p));
    }
    {
        Bytes p;
        for (const Bytes& a : s.actors) p.insert(p.end(), a.begin(), a.end());
        sections.push_back(LightChunk("@ACT", p, static_cast<std::uint16_t>(s.actors.size())));
    }
    if (s.noSections) sections.clear();
    Bytes body = LightChunk("@SCH", Bytes(16, 0));
    // Byte 12 of the payload behind the 8-byte header. As with "@CSCH", the sections follow
    // outside the chunk and are not part of its size.
    body[8 + 12] = static_cast<std::uint8_t>(sections.size());
    for (const Bytes& section : sections) body.insert(body.end(), section.begin(), section.end());

    auto named = [](const std::string& name, const Bytes& content, const char* tag) {
        Bytes payload;
        AddText(payload, name, 16);
        payload.insert(payload.end(), content.begin(), content.end());
        return LightChunk(tag, payload);
    };
    std::vector<Bytes> resources = {body};
    {
        std::vector<Bytes> strings;
        for (const std::string& text : s.strings) {
            strings.emplace_back(text.begin(), text.end());
            strings.back().push_back(0);
        }
        resources.push_back(named("String", OffsetTable(strings), "@NAM"));
    }
    {
        // The same bytes as IdTable produces, so a change to that layout has to be made in both
        // places.
        Bytes table(16, 0);
        Put16(table, 6, 16);
        Put32(table, 12, static_cast<std::uint32_t>(s.resourceIds.size()));
        for (const auto& id : s.resourceIds) AddText(table, id.first, 16);
        std::size_t second = table.size();
        Put32(table, 8, static_cast<std::uint32_t>(second));
        table.resize(second + 16, 0);
        Put16(table, second + 6, 16);
        Put32(table, second + 12, static_cast<std::uint32_t>(s.resourceIds.size()));
        for (const auto& id : s.resourceIds) Add32(table, id.second);
        resources.push_back(named("RIDTBL", table, "@RES"));
    }
    Bytes table;
    std::uint32_t at = 0;
    for (const Bytes& r : resources) {
        // Relative to the end of the "@RST" chunk, with the body at 0.
        Add32(table, at);
        at += static_cast<std::uint32_t>(r.size());
    }
    Bytes out(16, 0);
    std::memcpy(out.data(), "VIREOMCB", 8);
    Put32(out, 8, s.revision);
    Put16(out, 14, 16);
    Bytes rst = LightChunk("@RST", table, static_cast<std::uint16_t>(resources.size()));
    out.insert(out.end(), rst.begin(), rst.end());
    // The 16-byte file header and chunks padded to 8 keep every resource on an 8-byte boundary,
    // but not necessarily on the 16-byte steps that FindTag takes.
    for (const Bytes& r : resources) out.insert(out.end(), r.begin(), r.end());
    return out;
}

}  // namespace cuttest
