/*
 * Turns the bytes of a Java class file into one contiguous memory image, and moves such an image
 * from one base address to another. buildImageFromClassFile parses the input once, front to back,
 * and stores every link as an offset from the image's start, with 0 meaning none. relocateImage
 * then checks those links again and rewrites them in place for the address where the image will
 * live; a freshly built image has base 0. Both stop at the first inconsistency, log it through
 * refuse and return false.
 */
#include <cstdio>
#include <cstring>

#include "ClassFileLocal.h"
#include "ClassTable.h"

namespace vireo::lang::java::detail {

namespace {

// Returns false so that a caller can log and leave in one statement. Formats that use fewer than
// two numbers are fine, since printf-style calls ignore surplus arguments.
bool refuse(const char* format, int a = 0, int b = 0) {
    VIREO_CLASS_READER_LOG("[JavaVm] class file refused: ");
    VIREO_CLASS_READER_LOG(format, a, b);
    VIREO_CLASS_READER_LOG("\n");
    return false;
}

// Big-endian reads that never pass the end; once a read fails every later one yields 0.
struct Reader {
    const std::uint8_t* p;
    std::size_t size;
    std::size_t pos = 0;
    bool ok = true;

    // Comparing with size - pos rather than pos + n cannot overflow, because pos never exceeds
    // size. The failure sticks, so a run of reads needs just one check of ok at its end.
    bool need(std::size_t n) {
        if (!ok || size - pos < n) ok = false;
        return ok;
    }
    std::uint8_t u8() { return need(1) ? p[pos++] : 0; }
    std::uint16_t u16() {
        if (!need(2)) return 0;
        std::uint16_t v = static_cast<std::uint16_t>(p[pos] << 8 | p[pos + 1]);
        pos += 2;
        return v;
    }
    std::uint32_t u32() {
        if (!need(4)) return 0;
        std::uint32_t v = std::uint32_t{p[pos]} << 24 | std::uint32_t{p[pos + 1]} << 16 |
                          std::uint32_t{p[pos + 2]} << 8 | p[pos + 3];
        pos += 4;
        return v;
    }
    // Returns a pointer into the input, not a copy. A request for 0 bytes succeeds with a non-null
    // pointer while the reader is ok, so null means truncation and not emptiness.
    const std::uint8_t* bytes(std::size_t n) {
        if (!need(n)) return nullptr;
        const std::uint8_t* r = p + pos;
        pos += n;
        return r;
    }
};

// The image under construction. Pieces are 8-byte aligned; pointers into it go stale when
// it grows, so pieces are reached by offset.
struct ImageBuilder {
    std::vector<std::uint8_t>& b;
    // Appends n zeroed bytes and returns their offset, rounded up to a multiple of 8: with 45
    // bytes in use the next piece starts at 48. The zero fill is relied on, as it terminates texts
    // and leaves unused constant entries with tag 0.
    std::uint32_t take(std::size_t n) {
        std::size_t at = (b.size() + 7) & ~std::size_t{7};
        if (at + n >= 0x7FFFFFF0u) return 0;
        b.resize(at + n, 0);
        return static_cast<std::uint32_t>(at);
    }
    template <typename T>
    T* at(std::uint32_t offset) {
        return reinterpret_cast<T*>(b.data() + offset);
    }
};

const ConstantEntry* entryIn(const std::vector<std::uint8_t>& b, std::uint32_t pool, std::uint32_t count,
                             std::uint32_t index) {
    // Entry 0 of a constant pool is reserved, so index 0 counts as no entry, just like one past
    // the end.
    if (index == 0 || index >= count) return nullptr;
    return reinterpret_cast<const ConstantEntry*>(b.data() + pool) + index;
}

bool isTag(const std::vector<std::uint8_t>& b, std::uint32_t pool, std::uint32_t count, std::uint32_t index,
           std::uint8_t tag) {
    const ConstantEntry* e = entryIn(b, pool, count, index);
    return e && e->tag == tag;
}

}  // namespace

namespace {
// Width in slots of the field type at p (advanced past it); -1 when malformed. A void
// return type is 0 wide.
int typeWidth(const char*& p, bool allowVoid) {
    int dims = 0;
    while (*p == '[') {
        ++p;
        ++dims;
    }
    switch (*p) {
        case 'B':
        case 'C':
        case 'F':
        case 'I':
        case 'S':
        case 'Z':
            ++p;
            return 1;
        case 'J':
        case 'D':
            ++p;
            return dims ? 1 : 2;
        case 'L': {
            const char* end = std::strchr(p, ';');
            // The class name must end in a semicolon and must not be empty, so "L;" is malformed.
            if (!end || end == p + 1) return -1;
            p = end + 1;
            return 1;
        }
        case 'V':
            if (!allowVoid || dims) return -1;
            ++p;
            return 0;
        // The terminating NUL lands here too, which is what stops descriptorArgSlots on a
        // descriptor without a closing parenthesis.
        default:
            return -1;
    }
}
}  // namespace

// Counts the argument slots of a method descriptor without any receiver:
// "(I[JLjava/lang/String;D)V" gives 1 + 1 + 1 + 2 = 5. The answer is -1 for null, for malformed
// text and for more than 255 slots.
int descriptorArgSlots(const char* d) {
    if (!d || *d++ != '(') return -1;
    int slots = 0;
    while (*d != ')') {
        const int width = typeWidth(d, false);
        if (width < 0) return -1;
        slots += width;
    }
    ++d;
    // The return type is parsed only to validate it, and nothing may follow it.
    if (typeWidth(d, true) < 0 || *d) return -1;
    return slots > 255 ? -1 : slots;
}

// Lays out the class record, the constant pool and then the tables, codes and texts as they are
// met. On false the vector keeps a partial image whose record is still zero, so the caller must go
// by the result.
bool buildImageFromClassFile(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& image) {
    image.clear();
    image.reserve(size * 4 + 256);
    ImageBuilder out{image};
    Reader in{data, size};
    // The record's space comes first so that it sits at offset 0, but it is filled in last, when
    // all its offsets are known. This also means that no other piece has offset 0.
    out.take(kImageRecordBytes);

    ClassRecord rec{};
    rec.marker = kMarkerInBlock;
    const std::uint32_t magic = in.u32();
    rec.minorVersion = in.u16();
    rec.majorVersion = in.u16();
    const std::uint16_t count = in.u16();
    if (!in.ok) return refuse("truncated header");
    // The stored count is one more than the highest index, so even a pool without constants has a
    // count of 1.
    if (count == 0) return refuse("empty constant pool");
    rec.constantCount = count;
    const std::uint32_t pool = out.take(std::size_t{count} * sizeof(ConstantEntry));
    rec.constantPool = pool;

    // Starts at 1 and leaves entry 0 zeroed, which relocateImage insists on.
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint8_t tag = in.u8();
        ConstantEntry e{};
        e.tag = tag;
        switch (tag) {
            case kConstUtf8: {
                const std::uint16_t length = in.u16();
                const std::uint8_t* text = in.bytes(length);
                if (!text) return refuse("truncated text constant %d", static_cast<int>(i));
                // The two extra bytes stay zero, so the text can be used as a C string. A text of
                // 5 bytes takes 7, and relocateImage checks both terminators.
                const std::uint32_t copy = out.take(std::size_t{length} + 2);
                if (length) std::memcpy(out.at<std::uint8_t>(copy), text, length);
                e.a.word = length;
                e.b = copy;
                break;
            }
            case kConstInteger:
            case kConstFloat:
                e.a.word = in.u32();
                break;
            case kConstDouble:
                VIREO_CLASS_READER_LOG("can't use double , use float !\n");
                [[fallthrough]];
            case kConstLong:
                // The file has the high word first; it goes to b and the low word to a.word. The
                // value 0x0000000100000002 is thus stored as b = 1 and a.word = 2.
                e.b = in.u32();
                e.a.word = in.u32();
                // An 8-byte constant uses up two indices. With a count of 10 it may start at entry
                // 8 and cover 9, but not start at 9.
                if (i + 1 >= count) return refuse("8-byte constant %d ends the pool", static_cast<int>(i));
                break;
            case kConstClass:
            case kConstString:
                e.a.index.first = in.u16();
                break;
            case kConstFieldref:
            case kConstMethodref:
            case kConstInterfaceMethodref:
            case kConstNameAndType:
                e.a.index.first = in.u16();
                e.a.index.second = in.u16();
                break;
            default:
                // A tag that could not be read comes back as 0 and ends up here, so truncation is
                // ruled out before the tag is called unknown.
                if (!in.ok) return refuse("truncated constant pool");
                return refuse("unknown constant tag %d at entry %d", tag, static_cast<int>(i));
        }
        if (!in.ok) return refuse("truncated constant pool");
        *(out.at<ConstantEntry>(pool) + i) = e;
        // The skipped entry keeps tag 0, so a reference that needs a particular kind of constant
        // cannot match it.
        if (tag == kConstLong || tag == kConstDouble) ++i;
    }

    // Cross-references, now that every entry is known; Class names become text addresses.
    for (std::uint32_t i = 1; i < count; ++i) {
        ConstantEntry* e = out.at<ConstantEntry>(pool) + i;
        switch (e->tag) {
            case kConstClass:
                if (!isTag(image, pool, count, e->a.index.first, kConstUtf8))
                    return refuse("class constant %d names no text", static_cast<int>(i));
                // The index of the name is replaced by the offset of the text itself, which spares
                // later users a lookup. The checks on member references look only at the tag, so
                // it does not matter whether their class entry has been converted yet.
                e->a.word = entryIn(image, pool, count, e->a.index.first)->b;
                e->b = 0;
                break;
            case kConstString:
                if (!isTag(image, pool, count, e->a.index.first, kConstUtf8))
                    return refuse("string constant %d names no text", static_cast<int>(i));
                break;
            case kConstFieldref:
            case kConstMethodref:
            case kConstInterfaceMethodref:
                if (!isTag(image, pool, count, e->a.index.first, kConstClass) ||
                    !isTag(image, pool, count, e->a.index.second, kConstNameAndType))
                    return refuse("member reference %d is malformed", static_cast<int>(i));
                break;
            case kConstNameAndType:
                if (!isTag(image, pool, count, e->a.index.first, kConstUtf8) ||
                    !isTag(image, pool, count, e->a.index.second, kConstUtf8))
                    return refuse("name and type %d is malformed", static_cast<int>(i));
                break;
            default:
                break;
        }
    }

    // Gives the image offset of a class entry, or 0 when the index names something else. The two
    // cannot be confused, as the record occupies offset 0.
    auto classEntry = [&](std::uint16_t index) -> std::uint32_t {
        return isTag(image, pool, count, index, kConstClass)
                   ? pool + index * std::uint32_t{sizeof(ConstantEntry)}
                   : 0;
    };
    // The pointer leads into the image and holds only until the next take, so callers compare the
    // text or test it for null before they add anything.
    auto utf8 = [&](std::uint16_t index) -> const char* {
        const ConstantEntry* e = entryIn(image, pool, count, index);
        return e && e->tag == kConstUtf8 ? reinterpret_cast<const char*>(image.data() + e->b) : nullptr;
    };

    rec.access = in.u16();
    const std::uint16_t thisIndex = in.u16();
    const std::uint16_t superIndex = in.u16();
    if (!in.ok) return refuse("truncated class header");
    rec.thisClass = classEntry(thisIndex);
    if (!rec.thisClass) return refuse("this_class is not a class constant");
    // The pass above has already turned the class entry's a.word into the offset of its name.
    rec.name = out.at<ConstantEntry>(rec.thisClass)->a.word;
    // Checked once the name is known, so the refusal says which class it was.
    if (magic != kClassFileMagic) {
        VIREO_CLASS_READER_LOG("[JavaVm] class file refused: %s does not begin with 0xCAFEBABE (reads 0x%08X)\n",
                               reinterpret_cast<const char*>(image.data() + rec.name), magic);
        return false;
    }
    // Index 0 means no superclass, as for java/lang/Object, and leaves rec.superClass at 0.
    if (superIndex) {
        rec.superClass = classEntry(superIndex);
        if (!rec.superClass) return refuse("super_class is not a class constant");
    }
    // A count that cannot be read is 0, so the loop is skipped and the check after it reports the
    // truncation. A read that fails inside the loop gives index 0, which is refused as no class
    // constant.
    rec.interfaceCount = in.u16();
    if (rec.interfaceCount) {
        rec.interfaces = out.take(std::size_t{rec.interfaceCount} * 4);
        for (std::uint32_t i = 0; i < rec.interfaceCount; ++i) {
            const std::uint32_t e = classEntry(in.u16());
            if (!e) return refuse("interface %d is not a class constant", static_cast<int>(i));
            out.at<std::uint32_t>(rec.interfaces)[i] = e;
        }
    }
    if (!in.ok) return refuse("truncated interfaces");

    // A failed read gives 0 fields here. The method count then fails as well, and the check behind
    // it reports a truncated field table.
    rec.fieldCount = in.u16();
    if (rec.fieldCount) rec.fields = out.take(std::size_t{rec.fieldCount} * sizeof(FieldRecord));
    for (std::uint32_t i = 0; i < rec.fieldCount; ++i) {
        // The record is built in a local and copied into its table at the end of the round,
        // because taking space for its attributes can move the image.
        FieldRecord f{};
        f.access = in.u16();
        f.nameIndex = in.u16();
        f.descIndex = in.u16();
        f.attrCount = in.u16();
        if (!in.ok) return refuse("truncated field %d", static_cast<int>(i));
        if (!utf8(f.nameIndex) || !utf8(f.descIndex))
            return refuse("field %d names no text", static_cast<int>(i));
        if (f.attrCount) f.attributes = out.take(std::size_t{f.attrCount} * sizeof(FieldAttribute));
        for (std::uint32_t a = 0; a < f.attrCount; ++a) {
            const std::uint16_t nameIndex = in.u16();
            const std::uint32_t length = in.u32();
            // The outer reader is already past the whole attribute, so whatever body leaves unread
            // is skipped. Its ok starts out true even if bytes returned null, hence in.ok must be
            // tested before body is used.
            Reader body{in.bytes(length), length};
            if (!in.ok) return refuse("truncated attribute of field %d", static_cast<int>(i));
            const char* name = utf8(nameIndex);
            if (!name) return refuse("attribute of field %d names no text", static_cast<int>(i));
            // Every attribute keeps its name entry, but only a ConstantValue gets a value; the
            // others keep 0 there.
            FieldAttribute attr{pool + nameIndex * std::uint32_t{sizeof(ConstantEntry)}, 0};
            if (length == 2 && std::strcmp(name, "ConstantValue") == 0) {
                const std::uint16_t value = body.u16();
                if (!entryIn(image, pool, count, value)) return refuse("field %d: bad constant value", i);
                attr.value = pool + value * std::uint32_t{sizeof(ConstantEntry)};
            }
            out.at<FieldAttribute>(f.attributes)[a] = attr;
        }
        out.at<FieldRecord>(rec.fields)[i] = f;
    }

    rec.methodCount = in.u16();
    if (!in.ok) return refuse("truncated field table");
    if (rec.methodCount) rec.methods = out.take(std::size_t{rec.methodCount} * sizeof(MethodRecord));
    for (std::uint32_t i = 0; i < rec.methodCount; ++i) {
        MethodRecord m{};
        m.access = in.u16();
        m.nameIndex = in.u16();
        m.descIndex = in.u16();
        // This is the number of attributes in the file. The record's own attrCount counts the code
        // records kept, which is 0 or 1.
        const std::uint16_t attrCount = in.u16();
        if (!in.ok) return refuse("truncated method %d", static_cast<int>(i));
        if (!utf8(m.nameIndex) || !utf8(m.descIndex)) return refuse("method %d names no text", i);
        // The slot count is worked out once here and stored with the method.
        const int slots = descriptorArgSlots(utf8(m.descIndex));
        if (slots < 0) return refuse("method %d has a malformed descriptor", static_cast<int>(i));
        m.argSlots = static_cast<std::uint16_t>(slots);
        for (std::uint32_t a = 0; a < attrCount; ++a) {
            const std::uint16_t nameIndex = in.u16();
            const std::uint32_t length = in.u32();
            Reader body{in.bytes(length), length};
            if (!in.ok) return refuse("truncated attribute of method %d", static_cast<int>(i));
            const char* name = utf8(nameIndex);
            if (!name) return refuse("attribute of method %d names no text", static_cast<int>(i));
            // Exceptions, Signature, annotations and the like are skipped by their length.
            if (std::strcmp(name, "Code") != 0) continue;
            // attrCount is set only after a Code attribute has been stored, so it also serves as
            // the mark that one was seen.
            if (m.attrCount) return refuse("method %d has two Code attributes", static_cast<int>(i));
            CodeRecord code{};
            code.attrNameIndex = nameIndex;
            code.maxStack = body.u16();
            code.maxLocals = body.u16();
            code.codeLength = body.u32();
            // The length is limited before the bytes are requested, and a failed length read
            // leaves body.ok false. The pointer leads into the input, so it survives the image
            // growing below.
            const std::uint8_t* bytes =
                body.ok && code.codeLength < 65536 ? body.bytes(code.codeLength) : nullptr;
            if (!bytes || code.codeLength == 0)
                return refuse("method %d: bad code length", static_cast<int>(i));
            code.exceptionCount = body.u16();
            // Each exception entry is four 16-bit numbers, 8 bytes in all. The pointer may be null
            // on truncation; the check of body.ok after the loop catches that before the table is
            // read.
            const std::uint8_t* table = body.bytes(std::size_t{code.exceptionCount} * 8);
            // The Code attribute's own attributes: the line-number tables are kept (the script
            // debugger sets breakpoints by line), the others skipped by their length.
            std::vector<std::uint16_t> lines;  // start pc, line
            const std::uint16_t subCount = body.u16();
            // A failed read ends the loop quietly, and the check behind it refuses the method.
            for (std::uint32_t k = 0; k < subCount && body.ok; ++k) {
                const std::uint16_t subName = body.u16();
                const std::uint32_t subLength = body.u32();
                Reader sub{body.bytes(subLength), subLength};
                if (!body.ok) break;
                const char* subText = utf8(subName);
                if (!subText || std::strcmp(subText, "LineNumberTable") != 0) continue;
                const std::uint16_t entries = sub.u16();
                for (std::uint32_t e = 0; e < entries && sub.ok; ++e) {
                    const std::uint16_t startPc = sub.u16();
                    const std::uint16_t line = sub.u16();
                    // Rows that start at or beyond the end of the code are dropped here, because
                    // relocateImage would refuse the whole image over one of them.
                    if (sub.ok && startPc < code.codeLength) lines.insert(lines.end(), {startPc, line});
                }
                if (!sub.ok) return refuse("method %d: truncated line-number table", static_cast<int>(i));
            }
            if (!body.ok) return refuse("method %d: truncated Code attribute", static_cast<int>(i));
            // One table holds at most 65535 rows, but several tables of a method are joined in
            // lines and can exceed that together. relocateImage enforces the same limit.
            if (lines.size() / 2 > 0xFFFF) return refuse("method %d: too many line numbers", static_cast<int>(i));
            code.code = out.take(code.codeLength + kCodePadBytes);
            // This pointer is used up before the next take, which could make it stale.
            std::uint8_t* codeOut = out.at<std::uint8_t>(code.code);
            std::memcpy(codeOut, bytes, code.codeLength);
            // Running past the end meets an opcode without a handler and stops there.
            std::memset(codeOut + code.codeLength, 0xFF, kCodePadBytes);
            if (code.exceptionCount) {
                code.exceptionTable = out.take(std::size_t{code.exceptionCount} * 8);
                // The table is stored as native 16-bit numbers, so later readers need no byte
                // swapping: the bytes 01 2C become 300.
                auto* t = out.at<std::uint16_t>(code.exceptionTable);
                for (std::uint32_t k = 0; k < code.exceptionCount * 4u; ++k)
                    t[k] = static_cast<std::uint16_t>(table[2 * k] << 8 | table[2 * k + 1]);
            }
            if (!lines.empty()) {
                // The table is a 32-bit row count followed by pairs of start pc and line. Three
                // rows give six numbers and take 4 + 12 = 16 bytes.
                code.lineTable = out.take(4 + lines.size() * 2);
                *out.at<std::uint32_t>(code.lineTable) = static_cast<std::uint32_t>(lines.size() / 2);
                std::memcpy(out.at<std::uint8_t>(code.lineTable) + 4, lines.data(), lines.size() * 2);
            }
            // The code record is placed after its pieces, when all the offsets it holds are final.
            m.code = out.take(sizeof(CodeRecord));
            *out.at<CodeRecord>(m.code) = code;
            m.attrCount = 1;
        }
        out.at<MethodRecord>(rec.methods)[i] = m;
    }

    // Class attributes are checked for length; the source file's name is kept (the script
    // debugger names it), the others skipped.
    const std::uint16_t classAttributes = in.u16();
    for (std::uint32_t a = 0; a < classAttributes && in.ok; ++a) {
        const char* name = utf8(in.u16());
        const std::uint32_t length = in.u32();
        Reader body{in.bytes(length), length};
        // The test of in.ok comes first for the sake of body, which would otherwise read through a
        // null pointer after a truncated attribute.
        if (!in.ok || !name || std::strcmp(name, "SourceFile") != 0) continue;
        const std::uint16_t index = body.u16();
        // An unusable name index does not refuse the class; it just leaves sourceFile at 0, which
        // relocateImage accepts as no name.
        if (body.ok && utf8(index)) rec.sourceFile = out.at<ConstantEntry>(pool)[index].b;
    }
    if (!in.ok) return refuse("truncated class attributes");
    if (image.size() >= 0x7FFFFFF0u) return refuse("class file too large");
    // Until this copy the start of the image is zero. It uses the current data pointer, as earlier
    // ones may have gone stale.
    std::memcpy(image.data(), &rec, sizeof rec);
    return true;
}

namespace {

// Converts stored addresses between bases: from is the base they were written for, to the one they
// shall have. Checks and memory access use the offset relative to image.
struct Walker {
    std::uint8_t* image;
    std::size_t size;
    std::uint32_t from;
    std::uint32_t to;

    // The image offset of a stored address, checked to hold bytes bytes; 0 for 0 or a bad one.
    std::uint32_t place(const std::uint32_t& stored, std::size_t bytes) const {
        if (!stored || stored < from) return 0;
        const std::uint64_t rel = std::uint64_t{stored} - from;
        // Nothing may point into the record at the front. Comparing size - rel with bytes avoids
        // overflow: with a size of 0x500 and rel 0x400, a piece of 0x100 bytes fits and one of
        // 0x101 does not.
        if (rel < kImageRecordBytes || rel > size || size - rel < bytes) return 0;
        return static_cast<std::uint32_t>(rel);
    }
    bool fix(std::uint32_t& stored, std::size_t bytes) const {
        // An absent address stays 0 instead of becoming the new base, which is how a method
        // without an exception table gets through.
        if (!stored) return true;
        const std::uint32_t rel = place(stored, bytes);
        if (!rel) return false;
        stored = rel + to;
        return true;
    }
    // A NUL-terminated text inside the image.
    bool fixText(std::uint32_t& stored) const {
        // Unlike fix, this refuses 0. The search for the NUL stops at the image's end, so a text
        // accepted here can be read as a C string.
        const std::uint32_t rel = place(stored, 1);
        if (!rel || !std::memchr(image + rel, 0, size - rel)) return false;
        stored = rel + to;
        return true;
    }
    template <typename T>
    T* at(std::uint32_t rel) const {
        return reinterpret_cast<T*>(image + rel);
    }
};

}  // namespace

// Puts a member reference back into the state the builder gives it, with b and pad zero, so
// nothing stored there under the old base is carried along.
void clearMemberCache(ConstantEntry& e) {
    e.b = 0;
    std::memset(e.pad, 0, sizeof e.pad);
}

// Works in place and moves each address as soon as it has been checked. A refusal can therefore
// leave old and new addresses mixed, and the image must not be used after false.
bool relocateImage(std::uint8_t* image, std::size_t size, std::uint32_t from, std::uint32_t to) {
    // The size is checked before the record is touched. Nothing grows from here on, so pointers
    // and references into the image stay valid throughout.
    if (size < kImageRecordBytes || size >= 0x7FFFFFF0u) return refuse("image too small");
    Walker w{image, size, from, to};
    ClassRecord& rec = *w.at<ClassRecord>(0);
    const std::uint32_t count = rec.constantCount;
    if (count == 0) return refuse("image without constants");
    const std::uint32_t pool = w.place(rec.constantPool, std::size_t{count} * sizeof(ConstantEntry));
    // The entries are accessed directly through a typed pointer, so the pool has to be aligned as
    // the builder left it.
    if (!pool || pool % 8) return refuse("bad constant pool address");
    auto* entries = w.at<ConstantEntry>(pool);
    if (entries[0].tag != 0) return refuse("constant 0 is not empty");
    // An index of 0 or out of range gives -1, which matches no tag, so one comparison checks both
    // the range and the kind.
    auto tagAt = [&](std::uint32_t index) -> int { return index && index < count ? entries[index].tag : -1; };
    // An entry address of the pool in stored form: its index, or 0 when it is no entry.
    auto entryIndex = [&](std::uint32_t stored) -> std::uint32_t {
        const std::uint32_t rel = w.place(stored, sizeof(ConstantEntry));
        // The remainder test turns away addresses that point into the middle of an entry. The
        // address pool + 3 * sizeof(ConstantEntry) gives index 3.
        if (!rel || rel < pool || (rel - pool) % sizeof(ConstantEntry)) return 0;
        const std::uint32_t index = (rel - pool) / sizeof(ConstantEntry);
        return index < count ? index : 0;
    };

    for (std::uint32_t i = 1; i < count; ++i) {
        ConstantEntry& e = entries[i];
        switch (e.tag) {
            case 0:
                break;  // the second slot of an 8-byte constant
            case kConstUtf8: {
                // The order of the tests matters: the terminators are read only after place has
                // confirmed that the text and both of them lie inside the image.
                const std::uint32_t rel = w.place(e.b, std::size_t{e.a.word} + 2);
                if (!rel || e.a.word > 0xFFFF || image[rel + e.a.word] || image[rel + e.a.word + 1])
                    return refuse("bad text of constant %d", static_cast<int>(i));
                e.b = rel + to;
                break;
            }
            case kConstClass:
                if (!w.fixText(e.a.word)) return refuse("bad class name of constant %d", static_cast<int>(i));
                e.b = 0;
                break;
            // Plain numbers hold no addresses and are left alone; for an 8-byte constant b is the
            // high word, so it must not be cleared.
            case kConstInteger:
            case kConstFloat:
            case kConstLong:
            case kConstDouble:
                break;
            case kConstString:
                // A string refers to its text by index, which does not depend on the base, so a
                // check is enough.
                if (tagAt(e.a.index.first) != kConstUtf8) return refuse("bad string constant %d", i);
                break;
            case kConstFieldref:
            case kConstMethodref:
            case kConstInterfaceMethodref:
                if (tagAt(e.a.index.first) != kConstClass || tagAt(e.a.index.second) != kConstNameAndType)
                    return refuse("bad member reference %d", static_cast<int>(i));
                clearMemberCache(e);
                break;
            case kConstNameAndType:
                if (tagAt(e.a.index.first) != kConstUtf8 || tagAt(e.a.index.second) != kConstUtf8)
                    return refuse("bad name and type %d", static_cast<int>(i));
                break;
            default:
                return refuse("unknown constant tag %d at entry %d", e.tag, static_cast<int>(i));
        }
    }
    // The lambdas go on using the local pool offset, so links still in the old base can be
    // resolved after this change.
    rec.constantPool = pool + to;

    auto fixClassEntry = [&](std::uint32_t& stored, bool optional) -> bool {
        // Only the superclass may be absent; this_class and the interfaces must name an entry.
        if (!stored) return optional;
        const std::uint32_t index = entryIndex(stored);
        if (tagAt(index) != kConstClass) return false;
        stored = pool + index * std::uint32_t{sizeof(ConstantEntry)} + to;
        return true;
    };
    if (!fixClassEntry(rec.thisClass, false)) return refuse("bad this_class");
    if (!fixClassEntry(rec.superClass, true)) return refuse("bad super_class");
    // The record holds its own copy of the name's address, so moving the one in the class entry
    // does not cover it.
    if (!w.fixText(rec.name)) return refuse("bad class name");
    if (rec.interfaceCount) {
        const std::uint32_t rel = w.place(rec.interfaces, std::size_t{rec.interfaceCount} * 4);
        if (!rel || rel % 4) return refuse("bad interfaces");
        for (std::uint32_t i = 0; i < rec.interfaceCount; ++i)
            if (!fixClassEntry(w.at<std::uint32_t>(rel)[i], false)) return refuse("bad interface %d", i);
        rec.interfaces = rel + to;
    } else {
        // With a count of 0 the stored address is ignored and cleared, so an old one cannot
        // survive. Fields and methods are handled likewise.
        rec.interfaces = 0;
    }

    if (rec.fieldCount) {
        const std::uint32_t rel = w.place(rec.fields, std::size_t{rec.fieldCount} * sizeof(FieldRecord));
        if (!rel || rel % 8) return refuse("bad field table");
        for (std::uint32_t i = 0; i < rec.fieldCount; ++i) {
            FieldRecord& f = w.at<FieldRecord>(rel)[i];
            if (tagAt(f.nameIndex) != kConstUtf8 || tagAt(f.descIndex) != kConstUtf8)
                return refuse("field %d names no text", static_cast<int>(i));
            if (f.attrCount) {
                const std::uint32_t arel =
                    w.place(f.attributes, std::size_t{f.attrCount} * sizeof(FieldAttribute));
                if (!arel || arel % 4) return refuse("bad attributes of field %d", static_cast<int>(i));
                for (std::uint32_t a = 0; a < f.attrCount; ++a) {
                    FieldAttribute& attr = w.at<FieldAttribute>(arel)[a];
                    // Both links of an attribute lead to pool entries and are moved alike. A value
                    // of 0 is normal for anything but a ConstantValue.
                    for (std::uint32_t* stored : {&attr.name, &attr.value}) {
                        if (!*stored) continue;
                        const std::uint32_t index = entryIndex(*stored);
                        if (!index) return refuse("bad attribute of field %d", static_cast<int>(i));
                        *stored = pool + index * std::uint32_t{sizeof(ConstantEntry)} + to;
                    }
                }
                f.attributes = arel + to;
            } else {
                f.attributes = 0;
            }
            // Static values start out blank in the moved image, whatever the field held before.
            f.staticValue = VmSlot{};
        }
        rec.fields = rel + to;
    } else {
        rec.fields = 0;
    }

    if (rec.methodCount) {
        const std::uint32_t rel = w.place(rec.methods, std::size_t{rec.methodCount} * sizeof(MethodRecord));
        if (!rel || rel % 8) return refuse("bad method table");
        for (std::uint32_t i = 0; i < rec.methodCount; ++i) {
            MethodRecord& m = w.at<MethodRecord>(rel)[i];
            if (tagAt(m.nameIndex) != kConstUtf8 || tagAt(m.descIndex) != kConstUtf8)
                return refuse("method %d names no text", static_cast<int>(i));
            // A method without a Code attribute has no code record, as is usual for abstract and
            // native ones, and its address is cleared.
            if (!m.attrCount) {
                m.code = 0;
                continue;
            }
            // The space for all records is checked at once, and the loop handles any number of
            // them, although the builder writes just one.
            const std::uint32_t crel = w.place(m.code, std::size_t{m.attrCount} * sizeof(CodeRecord));
            if (!crel || crel % 8) return refuse("bad code of method %d", static_cast<int>(i));
            for (std::uint32_t a = 0; a < m.attrCount; ++a) {
                CodeRecord& code = w.at<CodeRecord>(crel)[a];
                if (code.codeLength == 0 || code.codeLength >= 65536 ||
                    !w.fix(code.code, std::size_t{code.codeLength} + kCodePadBytes) ||
                    !w.fix(code.exceptionTable, std::size_t{code.exceptionCount} * 8) ||
                    (code.exceptionCount && !code.exceptionTable))
                    return refuse("bad code of method %d", static_cast<int>(i));
                if (code.lineTable) {
                    // The row count has to be readable before the table's full size is known, so
                    // its 4 bytes are checked first. A count of 0 is refused, since the builder
                    // then stores no table at all.
                    const std::uint32_t lrel = w.place(code.lineTable, 4);
                    const std::uint32_t lines = lrel && lrel % 4 == 0 ? *w.at<std::uint32_t>(lrel) : 0;
                    if (!lines || lines > 0xFFFF || !w.fix(code.lineTable, 4 + std::size_t{lines} * 4))
                        return refuse("bad line table of method %d", static_cast<int>(i));
                    // lineTable already has the new base here, so the rows are reached through the
                    // offset worked out before. Every start pc must lie inside the code.
                    const auto* row = reinterpret_cast<const std::uint16_t*>(image + lrel + 4);
                    for (std::uint32_t k = 0; k < lines; ++k)
                        if (row[2 * k] >= code.codeLength)
                            return refuse("bad line table of method %d", static_cast<int>(i));
                }
            }
            m.code = crel + to;
        }
        rec.methods = rel + to;
    } else {
        rec.methods = 0;
    }
    // The source file name is optional, so 0 is let through before fixText, which would refuse it.
    if (rec.sourceFile && !w.fixText(rec.sourceFile)) return refuse("bad source file name");
    return true;
}

}  // namespace vireo::lang::java::detail
