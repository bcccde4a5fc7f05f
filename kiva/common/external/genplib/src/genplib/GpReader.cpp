/*
 * Decodes a big-endian, tag-prefixed byte stream into a tree of GpVar values. Control runs in two
 * layers: next turns the bytes at cur_ into one flat Token, and build turns a token into an
 * object, calling next and itself for the contents of a container. parse repeats this for the
 * top-level values and collects them in a list. The first failure sets error_, after which next
 * yields nothing more, so the calls unwind and no partial tree is returned.
 */
#include <genplib/GpReader.h>

#include <cmath>
#include <cstring>

#include <genplib/GenpLocal.h>
#include <genplib/GpUtil.h>

namespace {

// List and dictionary tags are decoded by their distance from GPC_LIST8 and GPC_DICT8, so each of
// those groups of three must stay consecutive and in order of width.
enum : std::uint8_t {
    GPC_NIL = 0x80,
    GPC_TRUE = 0x81,
    GPC_FALSE = 0x82,
    GPC_PAD = 0x83,
    GPC_KEY = 0x84,
    GPC_END = 0x85,
    GPC_REPEAT = 0x86,
    GPC_KEYID = 0x87,
    GPC_INT8 = 0x88,
    GPC_UINT8 = 0x89,
    GPC_INT16 = 0x8A,
    GPC_UINT16 = 0x8B,
    GPC_INT32 = 0x8C,
    GPC_UINT32 = 0x8D,
    GPC_UNORM8 = 0x8E,
    GPC_HALF = 0x8F,
    GPC_FLOAT32 = 0x90,
    GPC_CSTR = 0xA6,
    GPC_LIST8 = 0xA7,
    GPC_LIST16 = 0xA8,
    GPC_LIST32 = 0xA9,
    GPC_BLOB8 = 0xAA,
    GPC_BLOB16 = 0xAB,
    GPC_BLOB32 = 0xAC,
    GPC_DICT8 = 0xAD,
    GPC_DICT16 = 0xAE,
    GPC_DICT32 = 0xAF,
};

std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Rebiases the exponent from 15 to 127 and widens the mantissa from 10 to 23 bits. 0x3C00 has
// exponent 15, which becomes 127, giving 1.0.
float halfToFloat(std::uint32_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1F;
    std::uint32_t mantissa = h & 0x3FF;
    std::uint32_t bits;
    if (exponent == 31) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: shift the mantissa up until its leading one is the implicit bit.
            exponent = 127 - 15 + 1;
            // For h = 0x0001 this shifts ten times, the exponent falls from 113 to 103, and the
            // result is 2^-24.
            while ((mantissa & 0x400) == 0) {
                mantissa <<= 1;
                --exponent;
            }
            bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
        }
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

// A negative length marks unbounded input by a null end_. Such data must close with a GPC_END byte
// at the top level, since running out of bytes is not noticed.
GpReader::GpReader(const void* data, std::ptrdiff_t length)
    : begin_(static_cast<const std::uint8_t*>(data)), cur_(begin_), end_(length < 0 ? nullptr : cur_ + length) {
    if (cur_ == nullptr) {
        // No data reads as an empty document; end_ must not be null, which means unbounded.
        static const std::uint8_t kNothing = 0;
        begin_ = cur_ = end_ = &kNothing;
        return;
    }
    // Unbounded data is taken to hold at least a full header. Without the GENP magic, values are
    // read from the first byte; with it, a short header or another version byte is an error.
    const std::size_t have = length < 0 ? GpUtil::kHeaderSize : static_cast<std::size_t>(length);
    if (have >= 4 && std::memcmp(cur_, "GENP", 4) == 0) {
        if (have < GpUtil::kHeaderSize || cur_[4] != GpUtil::filever()) {
            fail("_c->s[4] == GpUtil::filever()");
            return;
        }
        cur_ += GpUtil::kHeaderSize;
    }
}

// SIZE_MAX stands for unbounded, so the size checks in take and next pass without a special case.
std::size_t GpReader::remaining() const {
    return end_ == nullptr ? SIZE_MAX : static_cast<std::size_t>(end_ - cur_);
}

// Reports only the first failure, so callers may call it again while unwinding. The offset is
// where cur_ stands: an unassigned tag at byte 10 is reported as byte 11.
bool GpReader::fail(const char* what) {
    if (!reported_) genp_detail::report("[genp] malformed data at byte %td: %s\n", cur_ - begin_, what);
    reported_ = true;
    error_ = true;
    return false;
}

bool GpReader::take(std::size_t n, const std::uint8_t** at) {
    if (remaining() < n) return fail("data ends inside a value");
    *at = cur_;
    cur_ += n;
    return true;
}

bool GpReader::next(Token& token) {
    token = Token{};
    // An end byte closes the whole document: bounded input jumps to end_ and later bytes are
    // ignored. This returns false without setting error_, so a caller that still expects an
    // element must fail itself, as build does.
    if (error_ || remaining() == 0 || *cur_ == GPC_END) {
        if (!error_ && remaining() != 0) cur_ = end_ != nullptr ? end_ : cur_;  // stays at the end byte when unbounded
        return false;
    }
    std::uint8_t tag = *cur_++;
    while (tag == GPC_PAD) {
        if (remaining() == 0) return fail("padding at the end of the data");
        tag = *cur_++;
    }
    const std::uint8_t* p = nullptr;
    token.kind = Token::kValue;
    // Small integers are the tag itself: 0x05 is 5, and 0xE0 to 0xFF are -32 to -1, so 0xFE gives
    // 254 - 256 = -2.
    if (tag <= 0x7F) {
        token.type = GP_INT, token.value.i = tag;
    } else if (tag >= 0xE0) {
        token.type = GP_INT, token.value.i = static_cast<std::int32_t>(tag) - 256;
    } else if (tag >= 0xB0 && tag <= 0xBF) {
        token.type = GP_BLOB, token.size = tag - 0xB0u;
        if (!take(token.size, &token.bytes)) return false;
    } else if (tag >= 0xC0 && tag <= 0xCF) {
        token.kind = Token::kList, token.type = GP_LIST, token.size = tag - 0xC0u;
    } else if (tag >= 0xD0 && tag <= 0xDF) {
        token.kind = Token::kDict, token.type = GP_DICT, token.size = tag - 0xD0u;
    } else {
        switch (tag) {
        case GPC_NIL: token.type = GP_NIL; break;
        case GPC_TRUE: token.type = GP_BOOL, token.value.u = 1; break;
        case GPC_FALSE: token.type = GP_BOOL, token.value.u = 0; break;
        case GPC_END:
            // Unreachable: an end byte stops the read before the tag is taken, even after padding.
            cur_ = end_ != nullptr ? end_ : cur_ - 1;
            return false;
        // Copies the last token, pointer included, so a repeated text or blob is built as a new
        // object from the same bytes. With no earlier token the result is nil.
        case GPC_REPEAT:
            if (previous_.kind != Token::kValue && previous_.kind != Token::kNone)
                return fail("GPC_REPEATは単項データに対してのみ有効");
            token = previous_;
            if (token.kind == Token::kNone) token.kind = Token::kValue, token.type = GP_NIL;
            break;
        case GPC_KEY: {
            token.kind = Token::kKeyName;
            const std::size_t left = remaining();
            // Unbounded data still gets a search limit. The name is not copied here; its zero byte
            // lets build pass the pointer on as a C string.
            const void* nul = std::memchr(cur_, 0, left == SIZE_MAX ? GpObj::kMaxSize : left);
            if (nul == nullptr) return fail("key name without terminator");
            token.bytes = cur_;
            cur_ = static_cast<const std::uint8_t*>(nul) + 1;
            break;
        }
        case GPC_KEYID:
            token.kind = Token::kKeyNumber;
            if (!take(4, &p)) return false;
            token.value.u = be32(p);
            break;
        case GPC_INT8:
            if (!take(1, &p)) return false;
            token.type = GP_INT, token.value.i = static_cast<std::int8_t>(p[0]);
            break;
        case GPC_UINT8:
            if (!take(1, &p)) return false;
            token.type = GP_UINT, token.value.u = p[0];
            break;
        case GPC_INT16:
            if (!take(2, &p)) return false;
            token.type = GP_INT, token.value.i = static_cast<std::int16_t>(be16(p));
            break;
        case GPC_UINT16:
            if (!take(2, &p)) return false;
            token.type = GP_UINT, token.value.u = be16(p);
            break;
        case GPC_INT32:
            if (!take(4, &p)) return false;
            token.type = GP_INT, token.value.i = static_cast<std::int32_t>(be32(p));
            break;
        case GPC_UINT32:
            if (!take(4, &p)) return false;
            token.type = GP_UINT, token.value.u = be32(p);
            break;
        case GPC_UNORM8:
            if (!take(1, &p)) return false;
            token.type = GP_FLOAT, token.value.f = static_cast<float>(p[0]) / 255.0f;
            break;
        case GPC_HALF:
            if (!take(2, &p)) return false;
            token.type = GP_FLOAT, token.value.f = halfToFloat(be16(p));
            break;
        case GPC_FLOAT32: {
            if (!take(4, &p)) return false;
            const std::uint32_t bits = be32(p);
            token.type = GP_FLOAT;
            std::memcpy(&token.value.f, &bits, sizeof bits);
            break;
        }
        case GPC_CSTR: {
            const std::size_t left = remaining();
            const void* nul = std::memchr(cur_, 0, left == SIZE_MAX ? GpObj::kMaxSize : left);
            if (nul == nullptr) return fail("text without terminator");
            token.type = GP_STRING, token.bytes = cur_;
            cur_ = static_cast<const std::uint8_t*>(nul) + 1;
            break;
        }
        case GPC_LIST8:
        case GPC_LIST16:
        case GPC_LIST32:
        case GPC_DICT8:
        case GPC_DICT16:
        case GPC_DICT32: {
            const bool isList = tag <= GPC_LIST32;
            // Distances 0, 1 and 2 give 1, 2 and 4 bytes: GPC_DICT16 is 0xAE - 0xAD = 1, so its
            // count takes two bytes.
            const std::size_t width = std::size_t(1) << ((tag - (isList ? GPC_LIST8 : GPC_DICT8)) & 3);
            if (!take(width, &p)) return false;
            token.size = width == 1 ? p[0] : width == 2 ? be16(p) : (be32(p) & GpObj::kMaxSize);
            token.kind = isList ? Token::kList : Token::kDict;
            token.type = isList ? GP_LIST : GP_DICT;
            break;
        }
        case GPC_BLOB8:
            if (!take(1, &p)) return false;
            token.type = GP_BLOB, token.size = p[0];
            if (!take(token.size, &token.bytes)) return false;
            break;
        case GPC_BLOB16: {
            if (!take(2, &p)) return false;
            const std::uint32_t word = be16(p);
            token.type = GP_BLOB, token.size = word & 0x7FFF, token.flags = word >> 15;
            if (!take(token.size, &token.bytes)) return false;
            break;
        }
        case GPC_BLOB32: {
            if (!take(4, &p)) return false;
            const std::uint32_t word = be32(p);
            // Flags are the top two bits and the size the low 24; bits 24 to 29 are ignored.
            // 0x40000010 gives flags 1 and 16 bytes.
            token.type = GP_BLOB, token.size = word & GpObj::kMaxSize, token.flags = word >> 30;
            if (!take(token.size, &token.bytes)) return false;
            break;
        }
        default:
            return fail("case書き忘れ？ (unassigned tag byte)");
        }
    }
    // Every value needs at least one byte: a count beyond what is left cannot be honest.
    if ((token.kind == Token::kList && token.size > remaining()) ||
        (token.kind == Token::kDict && token.size > remaining() / 2))
        return fail("count larger than the data");
    previous_ = token;
    return true;
}

// Makes a value from a token already taken from the stream. A container's contents are read here
// too, so on success cur_ stands just after its last element.
GpVar GpReader::build(const Token& token, int depth) {
    switch (token.kind) {
    case Token::kKeyName:
    case Token::kKeyNumber:
        fail("key where a value belongs");
        return GpVar();
    case Token::kValue: {
        GpVar v;
        switch (token.type) {
        case GP_NIL: v = GpVar::makeNil(); break;
        case GP_BOOL: v = GpVar::makeBool(token.value.u != 0); break;
        case GP_INT: v = GpVar::makeInt(token.value.i); break;
        case GP_UINT: v = GpVar::makeUint(token.value.u); break;
        case GP_FLOAT: v = GpVar::makeFloat(token.value.f, 0); break;
        case GP_STRING: v = GpVar::makeString(reinterpret_cast<const char*>(token.bytes)); break;
        case GP_BLOB: v = GpVar::makeBlob(token.bytes, token.size, token.flags); break;
        default: break;
        }
        if (!v.isok()) fail("value too large or no memory for it");
        return v;
    }
    case Token::kList:
    case Token::kDict:
        break;
    case Token::kNone:
        return GpVar();
    }
    // Tested before any contents are read, which bounds the recursion. parse starts at depth 1, so
    // at most kMaxDepth - 1 containers nest; scalars are still accepted one level deeper.
    if (depth >= kMaxDepth) {
        fail("nesting too deep");
        return GpVar();
    }
    GpVar container = token.kind == Token::kList ? GpVar::makeList() : GpVar::makeDict();
    if (!container.isok()) {
        fail("no memory for a container");
        return GpVar();
    }
    GpObj* tail = nullptr;
    for (std::uint32_t i = 0; i < token.size; ++i) {
        Token t;
        if (token.kind == Token::kDict) {
            if (!next(t) || (t.kind != Token::kKeyName && t.kind != Token::kKeyNumber)) {
                fail("dictionary entry without a key");
                return GpVar();
            }
            Token valueToken;
            if (!next(valueToken)) {
                fail("dictionary entry without a value");
                return GpVar();
            }
            GpVar value = build(valueToken, depth + 1);
            if (!value.isok()) return GpVar();
            // set hashes names, so a name and a number with the same 32-bit key share one entry,
            // and a later duplicate replaces the value without raising the count.
            const bool ok = t.kind == Token::kKeyName ? container.set(reinterpret_cast<const char*>(t.bytes), value)
                                                      : container.set(t.value.u, value);
            if (!ok) {
                fail("no memory for a dictionary entry");
                return GpVar();
            }
        } else {
            if (!next(t)) {
                fail("v.isok() (list ends early)");
                return GpVar();
            }
            GpVar value = build(t, depth + 1);
            if (!value.isok()) return GpVar();
            // Built values are fresh and unlinked: chain them with a tail pointer, as appending
            // through the handle walks the whole list each time.
            GpObj* item = value.obj();
            // This reference is the container's. The one held by value is dropped at the end of
            // the pass, leaving a count of 1 beside the linked bit.
            GpObj::addRef(item);
            item->_refs |= GpObj::kLinked;
            (tail != nullptr ? tail->_next : container.obj()->_v.child) = item;
            tail = item;
            container.obj()->_tag += 1;
        }
    }
    return container;
}

GpVar GpReader::parse() {
    GpVar root = GpVar::makeList();
    if (!root.isok()) {
        fail("no memory for the document");
        return GpVar();
    }
    GpObj* tail = nullptr;
    Token t;
    while (next(t)) {
        // Top-level values have no declared count, so the limit is tested here; one more would
        // carry into the flag bits of the tag word.
        if (root.obj()->size() >= GpObj::kMaxSize) {
            fail("too many top-level values");
            break;
        }
        GpVar value = build(t, 1);
        if (!value.isok()) break;
        GpObj* item = value.obj();
        GpObj::addRef(item);
        item->_refs |= GpObj::kLinked;
        (tail != nullptr ? tail->_next : root.obj()->_v.child) = item;
        tail = item;
        root.obj()->_tag += 1;
    }
    // next returns false both at the end and on failure, and error_ tells them apart. Empty input
    // therefore gives a valid list with no elements, malformed input an empty handle.
    if (error_) return GpVar();
    return root;
}

// The tree goes into the heap current on the calling thread. Texts, blobs and key names are
// copied, so the input may be freed once this returns.
GpVar gpParse(const void* data, std::ptrdiff_t length) { return GpReader(data, length).parse(); }
