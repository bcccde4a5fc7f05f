/*
 * Checks a schedule image once from end to end, then answers lookups straight from the caller's
 * bytes, so that buffer must outlive the object. The check goes from the file header through the
 * local resource table and the named resources to the sections of the body, and earlier stages
 * leave offsets and counts in layout_ that later ones use. While it runs the image is reached
 * through in_; data_ is set after the whole check has passed, so lookups that test data_ find
 * nothing before that. ChunkIterator walks the tagged, sized chunks of both the light and the full
 * form. The lookups rely on what was checked and test little beyond their index, so a new record
 * kind needs its check before its accessor.
 */
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace Varn::Kiva::Engine::Cut::Scheduler {

// The bytes FF FF read as -1 here and as 65535 through ReadU16; offsets and counts read this way
// are tested for negative values by their users.
std::int16_t ReadS16(const std::uint8_t* p) { return static_cast<std::int16_t>(ReadU16(p)); }
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t ReadS32(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadU32(p)); }
// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter. Widening before the shift keeps a top byte of 0x80 or more out of a signed int's sign
// bit.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// Copies the bit pattern instead of casting the pointer, which would break the aliasing rules. The
// bytes 00 00 80 3F give 1.0f.
float ReadF32(const std::uint8_t* p) {
    const std::uint32_t bits = ReadU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

namespace {

// A wanted name matches a name field that starts with it, over at most 8 characters.
bool NameMatches(const std::uint8_t* field, const char* wanted) {
    // The limit is the wanted name's own length, so "Light" also matches a field holding "Lights".
    // At most 8 bytes of the field are read, so it needs no terminator.
    std::size_t n = std::strlen(wanted);
    return std::strncmp(reinterpret_cast<const char*>(field), wanted, n < 8 ? n : 8) == 0;
}

// Asks for the schedule to be converted again. Logged when the resource table carries an
// unexpected tag and when the section version is below kSectionVersion.
const char kOldFormat[] =
    "[WARNING] スケジュール(MCC,ACC)バイナリが古い形式です。コンバートし直してください。";
// The counterpart for a section version above kSectionVersion: the program, not the data, has to
// be updated.
const char kNewFormat[] =
    "[WARNING] プログラムより新しい形式のスケジュール(MCC,ACC)バイナリが指定されました。最新のプログラムを取得してください。";


}  // namespace

// ---- chunks ----

ChunkIterator::ChunkIterator(const std::uint8_t* start, int count, const std::uint8_t* end, bool light)
    : current_(start), end_(end), count_(count), light_(light) {
    // The first chunk is judged at once, so a caller may test Broken() before taking a single
    // step.
    Check();
}

// Judges the chunk at current_ before its fields are used. The order matters: a whole header must
// remain before the size field is read, and the size must fit in what remains. A count that has
// run out is a normal end and leaves broken_ alone.
void ChunkIterator::Check() {
    if (count_ <= 0) return;
    if (!current_ || end_ < current_ || static_cast<std::size_t>(end_ - current_) < HeaderSize()) {
        broken_ = true;
        return;
    }
    // The light form stores its size at byte 4 in units of 8 bytes, the full form at byte 6 in
    // units of 16. A full chunk with 3 there is 48 bytes long.
    std::size_t size = light_ ? ReadU16(current_ + 4) * std::size_t{8} : ReadU16(current_ + 6) * std::size_t{16};
    // A size of zero would make Advance stand still on the same chunk.
    if (size == 0 || size > static_cast<std::size_t>(end_ - current_)) broken_ = true;
}

std::size_t ChunkIterator::SizeBytes() const {
    if (!Valid()) return 0;
    return light_ ? ReadU16(current_ + 4) * std::size_t{8} : ReadU16(current_ + 6) * std::size_t{16};
}

// Answers an empty string unless a terminator lies in the first six bytes, so the result can be
// used as a C string. A five-letter tag such as "@CRST" just fits.
const char* ChunkIterator::Tag() const {
    if (!Valid() || !std::memchr(current_, 0, 6)) return "";
    return reinterpret_cast<const char*>(current_);
}

// A light tag is four characters with no terminator.
bool ChunkIterator::TagIs(const char* tag) const {
    if (!Valid()) return false;
    if (light_) return std::strlen(tag) == 4 && std::memcmp(current_, tag, 4) == 0;
    return std::strcmp(Tag(), tag) == 0;
}

// A light header has no version, so 0 here may also mean the light form; callers test the form
// first or leave those sections unversioned.
std::uint8_t ChunkIterator::Version() const { return Valid() && !light_ ? current_[8] : 0; }

// The count is signed and handed on as stored; callers must refuse a negative one.
std::int16_t ChunkIterator::EntryCount() const { return Valid() ? ReadS16(current_ + (light_ ? 6 : 10)) : 0; }

// Stepping past the last chunk ends the walk without marking it broken, so loops over Valid() test
// Broken() afterwards to tell a clean end from a damaged chunk.
void ChunkIterator::Advance() {
    if (!Valid()) return;
    current_ += SizeBytes();
    --count_;
    Check();
}

// ---- check ----

const char* ScheduleCheckName(ScheduleCheck check) {
    switch (check) {
        case ScheduleCheck::None: return "none";
        case ScheduleCheck::Header: return "file header";
        case ScheduleCheck::Revision: return "revision";
        case ScheduleCheck::Endian: return "byte order";
        case ScheduleCheck::LocalResourceTable: return "local resource table";
        case ScheduleCheck::LocalResourceRevision: return "local resource table version";
        case ScheduleCheck::ResourceOffset: return "local resource offset";
        case ScheduleCheck::ChunkSize: return "chunk size";
        case ScheduleCheck::SectionVersion: return "section version";
        case ScheduleCheck::TypeTable: return "type table";
        case ScheduleCheck::StringTable: return "string table";
        case ScheduleCheck::ResourceIdTable: return "resource id table";
        case ScheduleCheck::IndexTable: return "index table";
        case ScheduleCheck::TrackPropertyTable: return "track property table";
        case ScheduleCheck::Block: return "block record";
        case ScheduleCheck::ClipRecord: return "clip record size";
        case ScheduleCheck::ClipType: return "clip type index";
        case ScheduleCheck::Instance: return "block instance";
        case ScheduleCheck::Connection: return "connection";
        case ScheduleCheck::Track: return "track record";
        case ScheduleCheck::ActorRecord: return "actor record size";
        case ScheduleCheck::ActorType: return "actor type index";
        case ScheduleCheck::DataPack: return "data pack";
        case ScheduleCheck::NamedResource: return "named resource";
    }
    // Reached by a value outside the enumerators; without a default in the switch, a compiler can
    // still warn about a new enumerator that has no name.
    return "?";
}

// Returns false so that a check can fail in one statement. Pass said as true when a more exact
// message has already been logged; the reason is stored in failure_ either way.
bool ScheduleBinary::Fail(ScheduleCheck check, bool said) {
    failure_ = check;
    if (!said) ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR]schedule binary broken: %s\n", ScheduleCheckName(check));
    return false;
}

// Starts from a clean state, so an object can be opened again with another image. index_ is
// dropped as well, because its offsets belong to the image it was built from.
bool ScheduleBinary::Open(const std::uint8_t* data, std::size_t length, ScheduleKind kind) {
    kind_ = kind;
    data_ = nullptr;
    index_ = nullptr;
    in_ = data;
    length_ = data ? length : 0;
    layout_ = ScheduleLayout{};
    failure_ = ScheduleCheck::None;
    // Offsets are kept in 32 bits; a larger image is not a schedule.
    if (!data || length > 0x7fffffffu) return Fail(ScheduleCheck::Header);
    // The order is fixed: CheckResources fills the table that Resource() reads, CheckNamed uses it
    // to find the strings and track properties, and CheckBody compares its records with those. A
    // failure clears the layout but keeps failure_ for the caller.
    if (!CheckHeader() || !CheckResources() || !CheckNamed() || !CheckBody()) {
        in_ = nullptr;
        length_ = 0;
        layout_ = ScheduleLayout{};
        return false;
    }
    // From here on the lookups that test data_ begin to answer.
    data_ = data;
    in_ = nullptr;
    return true;
}

// The length test comes first because the fields at bytes 8, 12 and 14 are read without further
// tests, the last of them in CheckResources.
bool ScheduleBinary::CheckHeader() {
    if (length_ < kFileHeaderSize) return Fail(ScheduleCheck::Header);
    layout_.revision = ReadU32(in_ + 8);
    // This is a lower bound; a revision above kMinimumRevision passes.
    if (layout_.revision < kMinimumRevision) {
        const char* name = kind_ == ScheduleKind::Motion ? "MCB" : kind_ == ScheduleKind::Action ? "ACB" : "SCB";
        ::Varn::Kiva::Engine::Cut::Common::CutLog(3, "[ERROR]%sバイナリのリビジョンが違います。bin:%d != rev:%d\n", name, static_cast<int>(layout_.revision),
            static_cast<int>(kMinimumRevision));
        return Fail(ScheduleCheck::Revision, true);
    }
    // The readers above assemble little-endian values, so an image marked otherwise is refused
    // instead of being swapped.
    if (in_[12] != 0) {
        EngineLog("Invalid schedule data endian.\n", 3);
        return Fail(ScheduleCheck::Endian, true);
    }
    return true;
}

// Proves the table of local resources and the start and size of the chunks it points to.
// Resource() later follows these offsets with an index test alone.
bool ScheduleBinary::CheckResources() {
    // The 16-bit field at byte 14 is where the resource table chunk starts. An offset equal to the
    // length passes the test below and is then caught by the iterator, which finds no room for a
    // header.
    std::size_t first = ReadU16(in_ + 14);
    const std::uint8_t* end = in_ + length_;
    if (first > length_) return Fail(ScheduleCheck::Header);
    ChunkIterator table(in_ + first, 1, end, IsLight());
    if (table.Broken()) return Fail(ScheduleCheck::ChunkSize);
    if (!table.TagIs(IsLight() ? "@RST" : "@CRST")) {
        EngineLog(kOldFormat, 3);
        EngineLog("error schedule local resource.\n", 3);
        return Fail(ScheduleCheck::LocalResourceTable, true);
    }
    if (!IsLight() && table.Version() != 1) {
        EngineLog("error schedule revision.\n", 3);
        return Fail(ScheduleCheck::LocalResourceRevision, true);
    }
    int count = table.EntryCount();
    // The schedule body is resource 0: a table without it holds no schedule.
    if (count <= 0 || static_cast<std::size_t>(count) * 4 > table.PayloadLength())
        return Fail(ScheduleCheck::LocalResourceTable);
    layout_.resourceCount = static_cast<std::uint32_t>(count);
    layout_.resourceTable = static_cast<std::uint32_t>(table.Payload() - in_);
    // Resource offsets count from the end of the table chunk, not from the start of the file. With
    // the table at 16 and 32 bytes long the base is 48, so an entry of 64 puts that resource at
    // 112.
    layout_.resourceBase = static_cast<std::uint32_t>(first + table.SizeBytes());
    for (int i = 0; i < count; ++i) {
        // The sum is made in 64 bits, because a large 32-bit offset could wrap around and land
        // inside the image again.
        std::uint64_t at = std::uint64_t{layout_.resourceBase} + ReadU32(in_ + layout_.resourceTable + 4 * i);
        if (at + Hdr() > length_) return Fail(ScheduleCheck::ResourceOffset);
        ChunkIterator chunk(in_ + at, 1, end, IsLight());
        if (chunk.Broken()) return Fail(ScheduleCheck::ChunkSize);
        // A named resource carries its 16-byte name after the header.
        if (i > 0 && chunk.PayloadLength() < 16) return Fail(ScheduleCheck::NamedResource);
    }
    return true;
}

// Works during the check through in_ and afterwards through data_. The result points at the chunk
// header, not at the name or the content.
const std::uint8_t* ScheduleBinary::Resource(std::uint32_t index) const {
    const std::uint8_t* base = data_ ? data_ : in_;
    if (!base || index >= layout_.resourceCount) return nullptr;
    return base + layout_.resourceBase + ReadU32(base + layout_.resourceTable + 4 * index);
}

// String k is usable when its offset entry and its terminator lie inside the resource.
static bool StringInside(const std::uint8_t* content, std::size_t length, std::size_t index) {
    // An offset entry takes two bytes, so index 3 needs a content of at least 8. The offset counts
    // from the start of the content, and the search for the terminator stops at the resource's
    // end.
    if (2 * index + 2 > length) return false;
    std::int16_t at = ReadS16(content + 2 * index);
    if (at < 0 || static_cast<std::size_t>(at) >= length) return false;
    return std::memchr(content + at, 0, length - at) != nullptr;
}

// The table has no count: the offsets come first and the texts after them, so the offsets
// end where the nearest text begins.
static std::uint32_t CountStrings(const std::uint8_t* content, std::size_t length) {
    // end shrinks to the lowest text offset seen so far. With offsets 6, 9 and 12 the first entry
    // sets end to 6; entries 1 and 2 still fit below it, entry 3 would need 8 bytes, and the count
    // is 3.
    std::size_t end = length;
    std::uint32_t n = 0;
    while (2 * std::size_t{n} + 2 <= end) {
        std::int16_t at = ReadS16(content + 2 * n);
        // An offset pointing into the entries read so far cannot be a text, so the table ends
        // there.
        if (at < 0 || static_cast<std::size_t>(at) < 2 * std::size_t{n} + 2) break;
        if (static_cast<std::size_t>(at) < end) end = static_cast<std::size_t>(at);
        ++n;
    }
    return n;
}

// Goes through the resources after the body and notes where the known ones keep their content.
// Names other than these are passed over and stay reachable through FindResource.
bool ScheduleBinary::CheckNamed() {
    struct Wanted {
        const char* name;
        Span* span;
    };
    // These names match by their beginning, as NameMatches does it, so a new entry must not be the
    // start of another resource's name.
    const Wanted wanted[] = {{"String", &layout_.strings},         {"@FCURVE", &layout_.curves},
                             {"Light", &layout_.lights},           {"CTrkPro", &layout_.trackProperties},
                             {"ClipGid", &layout_.clipGids},       {"Element", &layout_.elements},
                             {"Effect", &layout_.effect}};
    for (std::uint32_t i = 1; i < layout_.resourceCount; ++i) {
        const std::uint8_t* chunk = Resource(i);
        std::size_t size = ChunkBytes(chunk);
        const std::size_t head = Hdr() + 16;  // chunk header and name
        std::uint32_t content = static_cast<std::uint32_t>(chunk - in_ + head);
        // Cannot go below zero: CheckResources has refused a resource whose payload is shorter
        // than the 16-byte name.
        std::uint32_t contentLength = static_cast<std::uint32_t>(size - head);
        for (const Wanted& w : wanted) {
            // First match wins; an empty content reads as absent.
            if (!w.span->Present() && NameMatches(chunk + Hdr(), w.name))
                *w.span = Span{content, contentLength};
        }
        // The id table must match in both tag and name. The lengths 6 and 7 include the
        // terminator, which makes these comparisons exact; a light tag has none, so four bytes are
        // compared.
        const bool ids = IsLight() ? std::memcmp(chunk, "@RES", 4) == 0 : std::memcmp(chunk, "@CRES", 6) == 0;
        if (!layout_.resourceIds.Present() && ids && std::memcmp(chunk + Hdr(), "RIDTBL", 7) == 0)
            layout_.resourceIds = Span{content, contentLength};
    }
    // The string table and the id table are required.
    if (!layout_.strings.Present()) return Fail(ScheduleCheck::StringTable);
    // Counted before the body is checked, because CheckTypes may raise this number.
    layout_.stringCount = CountStrings(in_ + layout_.strings.offset, layout_.strings.length);
    if (!layout_.resourceIds.Present()) return Fail(ScheduleCheck::ResourceIdTable);

    // Resource id table: two sub-tables, each with an entry offset (u16 at 6) and count (u32 at 12).
    {
        std::size_t start = layout_.resourceIds.offset, end = start + layout_.resourceIds.length;
        if (layout_.resourceIds.length < 16) return Fail(ScheduleCheck::ResourceIdTable);
        // The first sub-table starts the content and holds the names; its 32-bit field at 8 leads
        // to the second, which holds the type codes. Entry offsets count from the start of their
        // own sub-table.
        std::uint64_t second = start + std::uint64_t{ReadU32(in_ + start + 8)};
        if (second + 16 > end) return Fail(ScheduleCheck::ResourceIdTable);
        std::uint64_t names = start + std::uint64_t{ReadU16(in_ + start + 6)};
        std::uint64_t nameCount = ReadU32(in_ + start + 12);
        std::uint64_t types = second + ReadU16(in_ + second + 6);
        std::uint64_t typeCount = ReadU32(in_ + second + 12);
        // The counts are 32-bit values held in 64 bits, so multiplying them by the entry size
        // cannot wrap and hide an oversized table.
        if (names + 16 * nameCount > end || types + 4 * typeCount > end) return Fail(ScheduleCheck::ResourceIdTable);
        // The smaller count wins, so an id below idCount has both a name and a type. With 5 names
        // and 4 types, id 4 is invalid.
        layout_.idCount = static_cast<std::uint32_t>(nameCount < typeCount ? nameCount : typeCount);
        layout_.idNames = static_cast<std::uint32_t>(names);
        layout_.idTypes = static_cast<std::uint32_t>(types);
    }
    if (!CheckIndexTable(layout_.curves) || !CheckIndexTable(layout_.lights)) return false;
    if (layout_.effect.Present() && layout_.effect.length < 20) return Fail(ScheduleCheck::NamedResource);
    return true;
}

// Checks a table made of a 16-bit count, that many 16-bit indices, and data addressed in units of
// 16 bytes. An absent table passes, since the schedule can do without it.
bool ScheduleBinary::CheckIndexTable(const Span& table) {
    if (!table.Present()) return true;
    if (table.length < 2) return Fail(ScheduleCheck::IndexTable);
    std::size_t n = ReadU16(in_ + table.offset);
    // Rounds the 2 + 2 * n bytes of count and indices up to a multiple of 16: n = 3 and n = 7 both
    // give 16, n = 8 gives 32. With n = 3, an index of 2 means byte 48 of the table.
    std::size_t data = 2 * ((n & ~std::size_t{7}) + 8);
    if (2 + 2 * n > table.length || data > table.length) return Fail(ScheduleCheck::IndexTable);
    // Proves that an entry begins inside the table; its length is not known here.
    for (std::size_t i = 0; i < n; ++i)
        if (data + ReadU16(in_ + table.offset + 2 + 2 * i) * std::size_t{16} >= table.length)
            return Fail(ScheduleCheck::IndexTable);
    return true;
}

// Repeats the arithmetic of CheckIndexTable and relies on its result, so the two must change
// together.
const std::uint8_t* ScheduleBinary::IndexEntry(const Span& table, std::int32_t index) const {
    if (!data_ || !table.Present() || index < 0 || index >= ReadU16(data_ + table.offset)) return nullptr;
    std::size_t n = ReadU16(data_ + table.offset);
    std::size_t data = 2 * ((n & ~std::size_t{7}) + 8);
    return data_ + table.offset + data + ReadU16(data_ + table.offset + 2 + 2 * index) * std::size_t{16};
}

// The first resource whose name matches wins, by the same prefix rule as NameMatches. The result
// points past the header and the 16-byte name, and carries no length.
const std::uint8_t* ScheduleBinary::FindResource(const char* name) const {
    if (!data_ || !name) return nullptr;
    for (std::uint32_t i = 1; i < layout_.resourceCount; ++i) {
        const std::uint8_t* chunk = Resource(i);
        if (NameMatches(chunk + Hdr(), name)) return chunk + Hdr() + 16;
    }
    return nullptr;
}

const char* ScheduleBinary::String(std::int32_t index) const {
    if (!data_ || index < 0 || static_cast<std::uint32_t>(index) >= layout_.stringCount) return nullptr;
    const std::uint8_t* content = data_ + layout_.strings.offset;
    // Still needed after the index test: CountStrings counts offsets without looking for a
    // terminator or for the end of the content.
    if (!StringInside(content, layout_.strings.length, static_cast<std::size_t>(index))) return nullptr;
    return reinterpret_cast<const char*>(content + ReadS16(content + 2 * index));
}

// Checks a table of 4-byte entries that begin with a string index. An absent table passes and
// counts as no types, so a clip or actor that names one fails later.
bool ScheduleBinary::CheckTypes(const Span& chunk) {
    if (!chunk.Present()) return true;
    std::int16_t count = CountOf(in_ + chunk.offset);
    if (count < 0 || static_cast<std::size_t>(count) * 4 > chunk.length - Hdr())
        return Fail(ScheduleCheck::TypeTable);
    for (int i = 0; i < count; ++i) {
        std::size_t k = ReadU16(in_ + chunk.offset + Hdr() + 4 * i);
        if (!StringInside(in_ + layout_.strings.offset, layout_.strings.length, k))
            return Fail(ScheduleCheck::StringTable);
        // A type may name a string past the point where CountStrings stopped. If 3 were counted
        // and a type uses string 5, the count becomes 6 and String(5) answers.
        if (k + 1 > layout_.stringCount) layout_.stringCount = static_cast<std::uint32_t>(k + 1);
    }
    return true;
}

// Finds the sections of resource 0 and then checks their records. Sections with unknown tags are
// stepped over, and of two with the same tag the first is kept.
bool ScheduleBinary::CheckBody() {
    const std::uint8_t* end = in_ + length_;
    ChunkIterator header(Resource(0), 1, end, IsLight());
    if (header.Broken()) return Fail(ScheduleCheck::ChunkSize);
    // The header record's byte 12 counts the sections that follow.
    if (header.SizeBytes() < Hdr() + 13) return Fail(ScheduleCheck::ChunkSize);
    // The count is a signed byte: 128 and above turn negative, and the iterator then has no
    // sections to give.
    int sections = static_cast<std::int8_t>(header.Start()[Hdr() + 12]);
    struct Section {
        const char* tag;
        Span* span;
        bool versioned;
    };
    const Section known[] = {{"@CATT", &layout_.actorTypes, true}, {"@CCPT", &layout_.clipTypes, true},
                             {"@CBKT", &layout_.blocks, true},     {"@CCNT", &layout_.graph, true},
                             {"@CTRK", &layout_.tracks, true},     {"@CDPT", &layout_.dataPacks, false},
                             {"@CACT", &layout_.actors, true}};
    // The light form has no connections and no section versions.
    const Section light[] = {{"@ATT", &layout_.actorTypes, false}, {"@CPT", &layout_.clipTypes, false},
                             {"@BKT", &layout_.blocks, false},     {"@TRK", &layout_.tracks, false},
                             {"@DPT", &layout_.dataPacks, false},  {"@ACT", &layout_.actors, false}};
    // The sections follow the header chunk directly and are bounded by the end of the image.
    ChunkIterator it(header.Start() + header.SizeBytes(), sections, end, IsLight());
    bool first = true;
    std::uint8_t firstVersion = kSectionVersion;
    for (; it.Valid(); it.Advance()) {
        // Taken from the first section even if its tag is unknown or its row is not versioned, as
        // the test below judges by this one value.
        if (first) firstVersion = it.Version();
        first = false;
        const Section* table = IsLight() ? light : known;
        const std::size_t tableSize = IsLight() ? std::size(light) : std::size(known);
        for (std::size_t n = 0; n < tableSize; ++n) {
            const Section& s = table[n];
            if (!s.span->Present() && it.TagIs(s.tag)) {
                // Sizing any checked section tests the first section's version.
                if (s.versioned && firstVersion != kSectionVersion) {
                    EngineLog(firstVersion < kSectionVersion ? kOldFormat : kNewFormat, 3);
                    return Fail(ScheduleCheck::SectionVersion, true);
                }
                *s.span = Span{static_cast<std::uint32_t>(it.Start() - in_), static_cast<std::uint32_t>(it.SizeBytes())};
            }
        }
    }
    if (it.Broken()) return Fail(ScheduleCheck::ChunkSize);
    // The type tables come first, because blocks and actors are compared with their counts.
    // CheckBlocks must precede CheckGraph, which tests block indices against blockCount.
    return CheckTypes(layout_.actorTypes) && CheckTypes(layout_.clipTypes) && CheckBlocks() && CheckGraph() &&
           CheckTracks() && CheckActors() && CheckDataPacks();
}

// Also used while the check runs, hence the choice of base. The cast relies on CheckTypes having
// refused a negative count.
std::uint32_t ScheduleBinary::ActorTypeCount() const {
    const std::uint8_t* base = data_ ? data_ : in_;
    return layout_.actorTypes.Present() ? static_cast<std::uint32_t>(CountOf(base + layout_.actorTypes.offset)) : 0;
}

std::uint32_t ScheduleBinary::ClipTypeCount() const {
    const std::uint8_t* base = data_ ? data_ : in_;
    return layout_.clipTypes.Present() ? static_cast<std::uint32_t>(CountOf(base + layout_.clipTypes.offset)) : 0;
}

// Walks from the first child, so the cost grows with the index. length may be null, and is left
// untouched when there is no such child.
const std::uint8_t* ScheduleBinary::ChildPayload(const Span& chunk, std::uint32_t index, std::size_t* length) const {
    const std::uint8_t* base = data_ ? data_ : in_;
    if (!base || !chunk.Present()) return nullptr;
    std::int16_t count = CountOf(base + chunk.offset);
    if (count < 0 || index >= static_cast<std::uint32_t>(count)) return nullptr;
    ChunkIterator child(base + chunk.offset + Hdr(), count, base + chunk.offset + chunk.length, IsLight());
    for (std::uint32_t i = 0; i < index && child.Valid(); ++i) child.Advance();
    if (!child.Valid()) return nullptr;
    if (length) *length = child.PayloadLength();
    return child.Payload();
}

// Walks the clips of the blocks and counts both. Clips lie back to back, with their size in the
// first two bytes and their type index in byte 2.
bool ScheduleBinary::CheckBlocks() {
    if (!layout_.blocks.Present()) return true;
    std::int16_t count = CountOf(in_ + layout_.blocks.offset);
    if (count < 0) return Fail(ScheduleCheck::Block);
    ChunkIterator child(in_ + layout_.blocks.offset + Hdr(), count,
                        in_ + layout_.blocks.offset + layout_.blocks.length, IsLight());
    std::uint32_t types = ClipTypeCount();
    for (; child.Valid(); child.Advance()) {
        if (child.PayloadLength() < (IsLight() ? kLightBlockHeader : kBlockRecordHeader))
            return Fail(ScheduleCheck::Block);
        const std::uint8_t* block = child.Payload();
        const std::uint8_t* end = block + child.PayloadLength();
        const std::uint8_t* clip = BlockClips(block);
        for (int n = BlockClipCount(block); n > 0; --n) {
            // The header must fit before the size is read from it.
            if (end - clip < static_cast<std::ptrdiff_t>(kClipHeaderSize)) return Fail(ScheduleCheck::ClipRecord);
            std::int16_t size = ReadS16(clip);
            // The size is also the step to the next clip: one shorter than the header would put
            // that clip inside this one, and one of 40 with 32 bytes left would run past the
            // block.
            if (size < static_cast<std::int16_t>(kClipHeaderSize) || size > end - clip)
                return Fail(ScheduleCheck::ClipRecord);
            if (clip[2] >= types) return Fail(ScheduleCheck::ClipType);
            clip += size;
            ++layout_.clipCount;
        }
        ++layout_.blockCount;
    }
    if (child.Broken()) return Fail(ScheduleCheck::ChunkSize);
    return true;
}

// Byte 1 selects the length, so the caller must have proved two bytes before asking.
static std::size_t ConditionLength(const std::uint8_t* condition) { return condition[1] == 1 ? 20 : 8; }

// The fixed offsets 10 and 16 are those of the full header; the light form has no such section and
// leaves at the first line. An instance holds its block index in byte 0 and its connection count
// in byte 1, with the connections starting at byte 16.
bool ScheduleBinary::CheckGraph() {
    if (!layout_.graph.Present()) return true;
    std::int16_t count = ReadS16(in_ + layout_.graph.offset + 10);
    if (count < 0) return Fail(ScheduleCheck::Instance);
    ChunkIterator child(in_ + layout_.graph.offset + 16, count, in_ + layout_.graph.offset + layout_.graph.length);
    for (; child.Valid(); child.Advance()) {
        if (child.PayloadLength() < 16) return Fail(ScheduleCheck::Instance);
        const std::uint8_t* instance = child.Payload();
        const std::uint8_t* end = instance + child.PayloadLength();
        // Without blocks blockCount is 0, so an instance fails here.
        if (instance[0] >= layout_.blockCount) return Fail(ScheduleCheck::Instance);
        const std::uint8_t* connection = instance + 16;
        for (int c = instance[1]; c > 0; --c) {
            if (end - connection < 4) return Fail(ScheduleCheck::Connection);
            const std::uint8_t* condition = connection + 4;
            for (int k = connection[1]; k > 0; --k) {
                if (end - condition < 2 ||
                    end - condition < static_cast<std::ptrdiff_t>(ConditionLength(condition)))
                    return Fail(ScheduleCheck::Connection);
                condition += ConditionLength(condition);
            }
            // A connection stores no size of its own; the next one starts where the conditions
            // end. One with a long and a short condition takes 4 + 20 + 8 = 32 bytes.
            connection = condition;
        }
        ++layout_.instanceCount;
    }
    if (child.Broken()) return Fail(ScheduleCheck::ChunkSize);
    // Target instance indices are checked where they are followed.
    return true;
}

// Four bytes of header and two for each entry, rounded up to a multiple of 4: 3 entries make 10
// and give 12, 2 entries give 8. The count is the low five bits of byte 3.
static std::size_t TrackLength(const std::uint8_t* track) { return (4 + 2 * std::size_t{track[3] & 31u} + 3) & ~std::size_t{3}; }

bool ScheduleBinary::CheckTracks() {
    if (!layout_.tracks.Present()) return true;
    std::size_t payload = layout_.tracks.length - Hdr();
    const std::uint8_t* start = in_ + layout_.tracks.offset + Hdr();
    if (payload < 4) return Fail(ScheduleCheck::Track);
    std::int32_t count = ReadS32(start);
    if (count < 0) return Fail(ScheduleCheck::Track);
    const std::uint8_t* track = start + 4;
    const std::uint8_t* end = start + payload;
    for (std::int32_t t = 0; t < count; ++t) {
        // Four bytes are proved first because TrackLength reads byte 3.
        if (end - track < 4 || end - track < static_cast<std::ptrdiff_t>(TrackLength(track)))
            return Fail(ScheduleCheck::Track);
        // Track 0 can therefore carry no parent but -1, and track 3 may name -1, 0, 1 or 2.
        std::int16_t parent = ReadS16(track);
        // Parents come earlier, which also keeps every walk up the tree finite.
        if (parent < -1 || parent >= t) return Fail(ScheduleCheck::Track);
        for (int e = 0; e < (track[3] & 31); ++e) {
            // An entry is an index into the offsets of the track property table, so that table is
            // required as soon as a track has one. TrackProperty repeats these tests at lookup.
            std::size_t k = ReadU16(track + 4 + 2 * e);
            const Span& props = layout_.trackProperties;
            if (!props.Present() || 2 * k + 2 > props.length) return Fail(ScheduleCheck::TrackPropertyTable);
            std::int16_t at = ReadS16(in_ + props.offset + 2 * k);
            if (at < 0 || static_cast<std::size_t>(at) + 2 > props.length) return Fail(ScheduleCheck::TrackPropertyTable);
        }
        track += TrackLength(track);
    }
    layout_.trackCount = static_cast<std::uint32_t>(count);
    return true;
}

// Checks records laid end to end, with their size in the first two bytes. Actor() later steps by
// these sizes without testing them again, so it relies on this walk.
bool ScheduleBinary::CheckActors() {
    if (!layout_.actors.Present()) return true;
    std::int16_t count = CountOf(in_ + layout_.actors.offset);
    if (count < 0) return Fail(ScheduleCheck::ActorRecord);
    const std::uint8_t* record = in_ + layout_.actors.offset + Hdr();
    const std::uint8_t* end = in_ + layout_.actors.offset + layout_.actors.length;
    std::uint32_t types = ActorTypeCount();
    // Light records share only the first four header bytes; their classes bound the rest.
    const std::ptrdiff_t least = static_cast<std::ptrdiff_t>(IsLight() ? kLightActorHeaderSize : kActorHeaderSize);
    for (int k = 0; k < count; ++k) {
        if (end - record < least) return Fail(ScheduleCheck::ActorRecord);
        std::int16_t size = ReadS16(record);
        if (size < least || size > end - record)
            return Fail(ScheduleCheck::ActorRecord);
        // With no actor type table the count is 0, so a record fails here.
        if (record[2] >= types) return Fail(ScheduleCheck::ActorType);
        record += size;
    }
    layout_.actorCount = static_cast<std::uint32_t>(count);
    return true;
}

// The payload gives the offset of the first record at byte 6 and their number at byte 12. A record
// starts with the step to the next one, then its name offset and the size of its name area, both
// counted from the record itself.
bool ScheduleBinary::CheckDataPacks() {
    if (!layout_.dataPacks.Present()) return true;
    const std::uint8_t* payload = in_ + layout_.dataPacks.offset + Hdr();
    std::size_t length = layout_.dataPacks.length - Hdr();
    if (length < 14) return Fail(ScheduleCheck::DataPack);
    std::size_t at = ReadU16(payload + 6);
    int count = ReadU16(payload + 12);
    for (int i = 0; i < count; ++i) {
        if (at + 12 > length) return Fail(ScheduleCheck::DataPack);
        const std::uint8_t* record = payload + at;
        std::size_t name = ReadU16(record + 4);
        std::size_t area = name + ReadU16(record + 6);
        // The name's start is tested first, as the length given to memchr would otherwise wrap
        // below zero.
        if (at + name >= length || !std::memchr(record + name, 0, length - at - name) || at + area > length)
            return Fail(ScheduleCheck::DataPack);
        // The last record's step leads nowhere and is not read. For the others, a step of at least
        // 12 keeps the walk moving forward past the fixed part of the record: from 14, a step of
        // 40 leads to 54.
        if (i + 1 < count) {
            std::int32_t next = ReadS32(record);
            if (next < 12) return Fail(ScheduleCheck::DataPack);
            at += static_cast<std::size_t>(next);
        }
    }
    layout_.packCount = static_cast<std::uint32_t>(count);
    return true;
}

// The entry holds a string index, not text, so the name comes from the string table. Null for an
// index past the table.
const char* ScheduleBinary::TypeName(const Span& chunk, std::uint32_t index) const {
    if (!data_ || !chunk.Present() || index >= static_cast<std::uint32_t>(CountOf(data_ + chunk.offset)))
        return nullptr;
    return String(ReadU16(data_ + chunk.offset + Hdr() + 4 * index));
}

const char* ScheduleBinary::ActorTypeName(std::uint32_t index) const { return TypeName(layout_.actorTypes, index); }
const char* ScheduleBinary::ClipTypeName(std::uint32_t index) const { return TypeName(layout_.clipTypes, index); }

// Byte 2 of the 4-byte entry. A result of 0 can be a stored version as well as an index past the
// table.
std::uint8_t ScheduleBinary::ActorTypeVersion(std::uint32_t index) const {
    return index < ActorTypeCount() ? data_[layout_.actorTypes.offset + Hdr() + 4 * index + 2] : 0;
}

std::uint8_t ScheduleBinary::ClipTypeVersion(std::uint32_t index) const {
    return index < ClipTypeCount() ? data_[layout_.clipTypes.offset + Hdr() + 4 * index + 2] : 0;
}

// The result has at least two readable bytes; a caller that wants more must ask TrackPropertyRoom
// how far it may go.
const std::uint8_t* ScheduleBinary::TrackProperty(std::int32_t index) const {
    const Span& props = layout_.trackProperties;
    if (!data_ || !props.Present() || index < 0 || 2 * static_cast<std::size_t>(index) + 2 > props.length)
        return nullptr;
    std::int16_t at = ReadS16(data_ + props.offset + 2 * index);
    if (at < 0 || static_cast<std::size_t>(at) + 2 > props.length) return nullptr;
    return data_ + props.offset + at;
}

// Counts the bytes from a property to the end of the whole table, not to the next property: at
// offset 60 in a table of 64 it answers 4. A pointer from outside the table gets 0.
std::size_t ScheduleBinary::TrackPropertyRoom(const std::uint8_t* property) const {
    const Span& props = layout_.trackProperties;
    if (!data_ || !property || !props.Present()) return 0;
    const std::uint8_t* begin = data_ + props.offset;
    const std::uint8_t* end = begin + props.length;
    return property >= begin && property < end ? static_cast<std::size_t>(end - property) : 0;
}

// Index 3 needs a table of at least 16 bytes. A missing table, an index out of range and a stored
// zero give the same 0.
std::uint32_t ScheduleBinary::ClipGid(std::int32_t clipIndex) const {
    const Span& ids = layout_.clipGids;
    if (!data_ || !ids.Present() || clipIndex < 0 || 4 * static_cast<std::size_t>(clipIndex) + 4 > ids.length) return 0;
    return ReadU32(data_ + ids.offset + 4 * clipIndex);
}

// Points at 16 bytes inside the image; no terminator has been checked, so read it by length.
const std::uint8_t* ScheduleBinary::ResourceIdName(std::int32_t id) const {
    if (!data_ || id < 0 || static_cast<std::uint32_t>(id) >= layout_.idCount) return nullptr;
    return data_ + layout_.idNames + 16 * static_cast<std::size_t>(id);
}

// Reads the second sub-table under the same id as the name; idCount covers both.
std::uint32_t ScheduleBinary::ResourceIdType(std::int32_t id) const {
    if (!data_ || id < 0 || static_cast<std::uint32_t>(id) >= layout_.idCount) return 0;
    return ReadU32(data_ + layout_.idTypes + 4 * static_cast<std::size_t>(id));
}

// With index_ present, finds the record directly through pairs of offset and length: block 3 uses
// entries 6 and 7. Without it, walks the chunks to the same payload. length stays unwritten when
// the answer is null.
const std::uint8_t* ScheduleBinary::Block(std::uint32_t index, std::size_t* length) const {
    if (!data_) return nullptr;
    if (!index_) return ChildPayload(layout_.blocks, index, length);
    if (index >= layout_.blockCount) return nullptr;
    if (length) *length = index_->blocks[2 * index + 1];
    return data_ + index_->blocks[2 * index];
}

// The light form has no instance records, so there an instance number is the block number itself.
// -1 means no such instance.
std::int32_t ScheduleBinary::InstanceBlock(std::uint32_t index) const {
    if (IsLight()) return data_ && index < layout_.blockCount ? static_cast<std::int32_t>(index) : -1;
    const std::uint8_t* record = Instance(index);
    return record ? record[0] : -1;
}

// Uses index_ in the same way as Block does, with the walk over the graph section as the fallback.
const std::uint8_t* ScheduleBinary::Instance(std::uint32_t index, std::size_t* length) const {
    if (!data_) return nullptr;
    if (!index_) return ChildPayload(layout_.graph, index, length);
    if (index >= layout_.instanceCount) return nullptr;
    if (length) *length = index_->instances[2 * index + 1];
    return data_ + index_->instances[2 * index];
}

const std::uint8_t* ScheduleBinary::Actor(std::uint32_t index) const {
    if (!data_ || index >= layout_.actorCount) return nullptr;
    if (index_) return data_ + index_->actors[index];
    const std::uint8_t* record = data_ + layout_.actors.offset + Hdr();
    // The steps were proved by CheckActors to be at least a header long and to stay inside the
    // section.
    for (std::uint32_t k = 0; k < index; ++k) record += ReadS16(record);
    return record;
}

const std::uint8_t* ScheduleBinary::Track(std::uint32_t index) const {
    if (!data_ || index >= layout_.trackCount) return nullptr;
    if (index_) return data_ + index_->tracks[index];
    // The 4 extra bytes step over the track count that precedes the first record.
    const std::uint8_t* track = data_ + layout_.tracks.offset + Hdr() + 4;
    for (std::uint32_t t = 0; t < index; ++t) track += TrackLength(track);
    return track;
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
