/*
 * Checks a sound bank image before its offsets are followed, and finds the optional blocks of a
 * sound record. Check first proves that headers, tables, sound records and audio entries lie
 * inside the image, testing each range before it reads from it. Only then does it walk the image
 * again, collect the bytes that readers depend on in GuardedSpans, and refuse an image where a
 * sound's state byte or a scrambled Ogg region falls on them. Checks answer null when all is well
 * and otherwise the text of the first fault. LayoutOfSound tests nothing, so a record must have
 * passed its check before it is given one.
 */
#include <Kiva/Engine/Sd/Driver/QzbFormat.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Sd::Driver::Qzb {
namespace {

struct Span {
    std::uint64_t start, end;
};

// The bytes whose values decide where the readers go (headers, offset tables, sound records
// but their state byte, audio heads with their extra part). The driver writes sound state
// bytes and may descramble Ogg data in place: such writes must not land on them, or a
// checked image would change under its readers.
class GuardedSpans {
public:
    // The allocation can fail, so Ok must be asked before the first Add. At least one span is
    // allocated even for a capacity of 0.
    explicit GuardedSpans(std::size_t capacity)
        : spans_(static_cast<Span*>(
              SdMemoryAllocator::Allocate(sizeof(Span) * (capacity ? capacity : 1), kLabelSoundDriver))),
          capacity_(capacity) {}
    ~GuardedSpans() { SdMemoryAllocator::Free(spans_); }
    GuardedSpans(const GuardedSpans&) = delete;
    GuardedSpans& operator=(const GuardedSpans&) = delete;

    bool Ok() const { return spans_ != nullptr; }
    void Add(std::uint64_t start, std::uint64_t end) {
        // Empty ranges are dropped, and so is a span beyond the capacity, without a sign. The
        // capacity given by the caller must therefore cover each Add it makes.
        if (start < end && count_ < capacity_) spans_[count_++] = Span{start, end};
    }
    // Sorts by start and keeps in each span's end the largest end so far.
    void Seal() {
        std::sort(spans_, spans_ + count_, [](const Span& a, const Span& b) { return a.start < b.start; });
        // With the running maximum, one look at the last candidate is enough for Touches. Spans
        // 0-100, 10-20 and 50-60 all end at 100 afterwards.
        for (std::size_t i = 1; i < count_; ++i) spans_[i].end = std::max(spans_[i].end, spans_[i - 1].end);
    }
    // Needs Seal first. The search finds the spans that start before end; the last of them holds
    // the largest end of them all, and there is an overlap when that lies past start. In the
    // example above 70-71 touches, though the nearest span was 50-60, while 100-101 does not, as
    // ends are exclusive.
    bool Touches(std::uint64_t start, std::uint64_t end) const {
        const Span* past = std::lower_bound(spans_, spans_ + count_, end,
                                            [](const Span& s, std::uint64_t at) { return s.start < at; });
        return past != spans_ && (past - 1)->end > start;
    }

private:
    Span* spans_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};

// [at, at + size) inside [0, bound), without overflow.
bool Inside(std::uint64_t at, std::uint64_t size, std::uint64_t bound) {
    // Adding at and size could wrap around, so the size is compared with the room left; the first
    // test keeps that subtraction from going below zero. A range of size 0 exactly at bound
    // passes.
    return at <= bound && size <= bound - at;
}

// The optional blocks of a sound record at rec (offset at in the image); false when one does
// not fit or is smaller than what its readers read.
const char* CheckSound(const std::uint8_t* image, std::uint64_t at, std::uint64_t bound) {
    if (!Inside(at, kSoundHeaderSize, bound)) return "sound header outside the image";
    const std::uint8_t* record = image + at;
    const std::uint16_t flags = U16(record + kFlagsAt);
    // p moves over the blocks present in the order parameter, ducking, level, length.
    // LayoutOfSound makes the same walk, so a change of order or of a size field has to be made in
    // both.
    std::uint64_t p = at + kSoundHeaderSize;
    if (flags & kFlagParameterBlock) {
        // The size and the entry count are read from these 8 bytes, so they must be inside before
        // the block's own size can be judged. 3 entries need a size of at least 16 + 16 * 3 = 64.
        if (!Inside(p, 8, bound)) return "parameter block outside the image";
        const std::uint64_t size = U32(image + p), entries = U32(image + p + 4);
        if (size < 16 + 16 * entries || !Inside(p, size, bound)) return "parameter block size";
        p += size;
    }
    if (flags & kFlagDuckingBlock) {
        if (!Inside(p, 1, bound)) return "ducking block outside the image";
        const std::uint64_t size = U8(image + p);
        // The size is a single byte, so the block spans 12 to 255 bytes.
        if (size < 12 || !Inside(p, size, bound)) return "ducking block size";
        p += size;
    }
    if (flags & kFlagLevelBlock) {
        if (!Inside(p, 3, bound)) return "level block outside the image";
        const std::uint64_t size = U8(image + p + 1), levels = U8(image + p + 2);
        if (size < 16 + 16 * levels || !Inside(p, size, bound)) return "level block size";
        p += size;
    }
    if (flags & kFlagLengthBlock) {
        if (!Inside(p, 4, bound)) return "length block outside the image";
        const std::uint64_t size = U16(image + p + 2);
        if (size < 8 || !Inside(p, size, bound)) return "length block size";
        p += size;
    }
    // The track list has no size field: its length is the entry count times an entry size that
    // depends on the sound's type.
    const std::uint64_t list =
        std::uint64_t(U8(record + kTrackEntriesAt)) * TrackEntrySize(U8(record + kTypeAt));
    if (!Inside(p, list, bound)) return "track list outside the image";
    return nullptr;
}

const char* CheckAudio(const std::uint8_t* image, std::uint64_t at, std::uint64_t bound) {
    if (!Inside(at, kAudioHeadSize, bound)) return "audio head outside the image";
    const std::uint8_t* head = image + at;
    const std::uint64_t extra = U32(head + kExtraSizeAt), data = U32(head + kDataSizeAt);
    const std::uint64_t extraAt = at + kAudioHeadSize;
    if (!Inside(extraAt, extra, bound)) return "audio extra part outside the image";
    if (!Inside(extraAt + extra, data, bound)) return "audio data outside the image";
    std::uint64_t aux = 0;
    if (U32(head + kAudioFlagsAt) & 1) {
        // The chunk's size at head + 0x24 is read from the extra part, 4 bytes behind the 32-byte
        // head, so the extra part must hold at least 8 bytes first.
        if (extra < 8) return "aux chunk outside the extra part";
        aux = U32(head + 0x24);
        if (aux < 8 || aux > extra) return "aux chunk size";
    }
    // The format header follows the aux chunk and has what is left of the extra part. An extra
    // part of 60 bytes with an aux chunk of 20 leaves 40, just enough for xWMA.
    const std::uint64_t format = extraAt + aux, formatRoom = extra - aux;
    switch (std::int32_t(U32(head + kFormatAt))) {
        case kFormatAdpcm:
            // The tests run in this order so that the count at offset 16 is read only when it lies
            // in the extra part. It adds to a base of 18 bytes: the largest count allowed, 32,
            // needs 50.
            if (formatRoom < 22 || U16(image + format + 16) > 32 ||
                formatRoom < 18u + U16(image + format + 16))
                return "ADPCM format header";
            break;
        case kFormatXwma:
            if (formatRoom < 40) return "xWMA format header";
            break;
        case kFormatOgg: {
            if (formatRoom < 24) return "Ogg sub-header";
            // Only this kind has a region to locate. Its start is the sub-header's offset plus the
            // byte at 1 and the u32 at 16: 1000 + 24 + 200 = 1224, and a size of 500 then needs an
            // image of at least 1724 bytes.
            if (U8(image + format) == 2) {
                const std::uint64_t pages = format + U8(image + format + 1) + U32(image + format + 16);
                if (!Inside(pages, U32(image + format + 20), bound))
                    return "Ogg scrambled region outside the image";
            }
            break;
        }
        default:
            break;
    }
    return nullptr;
}

// A table of count u32 offsets at table, each naming a record of recordSize bytes.
const char* CheckTable(const std::uint8_t* image, std::uint64_t table, std::uint64_t count,
                       std::uint64_t recordSize, std::uint64_t bound, const char* tableFault,
                       const char* recordFault) {
    // The table itself must be inside before its offsets are read in the loop.
    if (!Inside(table, 4 * count, bound)) return tableFault;
    for (std::uint64_t i = 0; i < count; ++i)
        if (!Inside(U32(image + table + 4 * i), recordSize, bound)) return recordFault;
    return nullptr;
}

}  // namespace

const char* CheckSoundRecord(const std::uint8_t* record, std::size_t size) {
    // The record stands alone at offset 0, with size as its bound. The overlap test of Check is
    // not made here.
    return CheckSound(record, 0, size);
}
const char* CheckAudioEntry(const std::uint8_t* entry, std::size_t size) {
    return CheckAudio(entry, 0, size);
}

SoundLayout LayoutOfSound(const std::uint8_t* record) {
    // Offsets count from the start of the record. With a parameter block of 48 bytes and a length
    // block of 8, the length block begins 48 bytes behind the sound header and the track list 56.
    SoundLayout layout;
    const std::uint16_t flags = U16(record + kFlagsAt);
    std::uint32_t p = kSoundHeaderSize;
    if (flags & kFlagParameterBlock) {
        layout.parameterBlock = p;
        p += U32(record + p);
    }
    if (flags & kFlagDuckingBlock) {
        layout.duckingBlock = p;
        p += U8(record + p);
    }
    if (flags & kFlagLevelBlock) {
        layout.levelBlock = p;
        p += U8(record + p + 1);
    }
    if (flags & kFlagLengthBlock) {
        layout.lengthBlock = p;
        p += U16(record + p + 2);
    }
    layout.trackList = p;
    return layout;
}

const char* Check(const std::uint8_t* image, std::size_t bound) {
    if (bound < kFileHeaderSize) return "file header outside the image";
    const std::uint32_t version = U32(image + kVersionAt);
    const std::uint64_t tableHeader = U16(image + kTableHeaderAt);
    // The table header's size depends on the version, so the version is read first, from the file
    // header already known to be inside.
    if (!Inside(tableHeader, TableHeaderSize(version), bound)) return "table header outside the image";
    const std::uint8_t* th = image + tableHeader;
    const std::uint64_t sounds = U16(th + kSoundCountAt), tracks = U16(th + kTrackCountAt),
                        audios = U16(th + kAudioCountAt);
    const std::uint64_t soundTable = tableHeader + TableHeaderSize(version);
    if (!Inside(soundTable, 4 * sounds, bound)) return "sound table outside the image";
    for (std::uint64_t i = 0; i < sounds; ++i)
        if (const char* fault = CheckSound(image, U32(image + soundTable + 4 * i), bound)) return fault;
    // Track data runs towards the end of the image: its start must lie inside.
    if (const char* fault = CheckTable(image, U32(th + kTrackTableAt), tracks, 1, bound,
                                       "track table outside the image", "track data outside the image"))
        return fault;
    if (!Inside(U32(th + kAudioTableAt), 4 * audios, bound)) return "audio table outside the image";
    for (std::uint64_t i = 0; i < audios; ++i)
        if (const char* fault = CheckAudio(image, U32(image + U32(th + kAudioTableAt) + 4 * i), bound))
            return fault;
    // An offset of 0 means the image has no such table, and the field is looked at only from
    // version 2 on. The attribute table below follows the same rule from version 3.
    if (version >= 2 && U32(th + kParamTableAt) != 0)
        if (const char* fault =
                CheckTable(image, U32(th + kParamTableAt), sounds, kSoundParamSize, bound,
                           "parameter table outside the image", "SoundParam outside the image"))
            return fault;
    if (version >= 3 && U32(th + kAttributeTableAt) != 0)
        if (const char* fault =
                CheckTable(image, U32(th + kAttributeTableAt), sounds, kSoundAttributeSize, bound,
                           "attribute table outside the image", "SoundAttribute outside the image"))
            return fault;

    // Everything lies inside; now the bytes the driver writes must miss what the readers use.
    GuardedSpans guarded(7 + 2 * sounds + audios);
    // Without memory the overlap test cannot be made, and the image is refused as if it had a
    // fault.
    if (!guarded.Ok()) return "no memory for the check";
    guarded.Add(0, kFileHeaderSize);
    guarded.Add(tableHeader, tableHeader + TableHeaderSize(version));
    guarded.Add(soundTable, soundTable + 4 * sounds);
    guarded.Add(U32(th + kTrackTableAt), U32(th + kTrackTableAt) + 4 * tracks);
    guarded.Add(U32(th + kAudioTableAt), U32(th + kAudioTableAt) + 4 * audios);
    if (version >= 2 && U32(th + kParamTableAt))
        guarded.Add(U32(th + kParamTableAt), U32(th + kParamTableAt) + 4 * sounds);
    if (version >= 3 && U32(th + kAttributeTableAt))
        guarded.Add(U32(th + kAttributeTableAt), U32(th + kAttributeTableAt) + 4 * sounds);
    for (std::uint64_t i = 0; i < sounds; ++i) {
        const std::uint64_t at = U32(image + soundTable + 4 * i);
        const std::uint8_t* record = image + at;
        // The loop above passed each record, which LayoutOfSound relies on.
        const SoundLayout layout = LayoutOfSound(record);
        const std::uint64_t end =
            at + layout.trackList +
            std::uint64_t(U8(record + kTrackEntriesAt)) * TrackEntrySize(U8(record + kTypeAt));
        // The record is guarded in two parts, leaving out its state byte, which the driver may
        // write.
        guarded.Add(at, at + kStateAt);
        guarded.Add(at + kStateAt + 1, end);
    }
    for (std::uint64_t i = 0; i < audios; ++i) {
        const std::uint64_t at = U32(image + U32(th + kAudioTableAt) + 4 * i);
        // The audio data behind the extra part stays unguarded, as an Ogg region may be
        // descrambled there.
        guarded.Add(at, at + kAudioHeadSize + U32(image + at + kExtraSizeAt));
    }
    guarded.Seal();
    for (std::uint64_t i = 0; i < sounds; ++i) {
        const std::uint64_t state = U32(image + soundTable + 4 * i) + kStateAt;
        // A record leaves out its own state byte, so a hit comes from some other structure lying
        // over it. Two table entries that name the same record do not hit each other, since both
        // leave out the same byte.
        if (guarded.Touches(state, state + 1)) return "a sound state byte lies on a header, table or record";
    }
    for (std::uint64_t i = 0; i < audios; ++i) {
        const std::uint64_t at = U32(image + U32(th + kAudioTableAt) + 4 * i);
        const std::uint8_t* head = image + at;
        if (std::int32_t(U32(head + kFormatAt)) != kFormatOgg) continue;
        std::uint64_t format = at + kAudioHeadSize;
        // The same steps to the format header and the region as in CheckAudio; both must find the
        // same place.
        if (U32(head + kAudioFlagsAt) & 1) format += U32(head + 0x24);
        if (U8(image + format) != 2) continue;
        const std::uint64_t pages = format + U8(image + format + 1) + U32(image + format + 16);
        // The entry's own head and extra part are guarded too. A region whose two start values are
        // 0 would begin on its own sub-header and is refused here.
        if (guarded.Touches(pages, pages + U32(image + format + 20)))
            return "the Ogg scrambled region lies on a header, table or record";
    }
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::Qzb
