/*
 * Turns the bytes of a cut's sound plan into a Plan, or says why it cannot. readPlan() checks the
 * mark and version, then walks the data once with a Reader: the header, the block records, each
 * followed by its resource records, and last one link record per block. All blocks are known by
 * the time the links are read, so a link to an unknown block is refused on the spot.
 */
#include <app/common/sound/cut/CutSoundPlan.h>

#include <algorithm>
#include <cstring>

namespace vireo::sound::cut {

namespace {

// Reads big-endian words and 16-byte names: the bytes 00 00 01 2C give 300. A read that does not
// fit returns false and moves nothing.
class Reader {
public:
    Reader(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}
    std::uint32_t remaining() const { return size_ - at_; }
    bool word(std::uint32_t* out) {
        if (remaining() < 4) return false;
        const std::uint8_t* p = data_ + at_;
        *out = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        at_ += 4;
        return true;
    }
    bool name(FixedName* out) {
        if (remaining() < 16) return false;
        const char* text = reinterpret_cast<const char*>(data_ + at_);
        *out = FixedName::fromText(text, strnlen(text, FixedName::kMaxLength));
        at_ += 16;
        return true;
    }
    // The position must not exceed the size, as remaining() is an unsigned difference and would
    // wrap.
    void seek(std::uint32_t at) { at_ = at; }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    std::uint32_t at_ = 0;
};

bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Takes one digit followed by two zero bytes, or three digits: "3" gives 3 and "012" gives 12,
// while two digits and a zero byte give -1. Three bytes must be readable.
std::int32_t planVersion(const std::uint8_t* bytes) {
    if (!isDigit(bytes[0])) return -1;
    if (bytes[1] == 0 && bytes[2] == 0) return bytes[0] - '0';
    if (!isDigit(bytes[1]) || !isDigit(bytes[2])) return -1;
    return (bytes[0] - '0') * 100 + (bytes[1] - '0') * 10 + (bytes[2] - '0');
}

// Use out only on kOk: a refusal midway leaves the blocks read so far in it.
PlanResult readPlan(const std::uint8_t* data, std::uint32_t size, Plan* out, std::string* error) {
    auto damaged = [&](const char* why) {
        if (error != nullptr) *error = why;
        return PlanResult::kDamaged;
    };
    *out = Plan{};
    if (data == nullptr || size < 24) return damaged("the header is cut short");
    if (std::memcmp(data, "SRB", 3) != 0) return damaged("no \"SRB\" mark");
    out->version = planVersion(data + 8);
    if (out->version == 1) return PlanResult::kVersion1;
    if (out->version == 2) return PlanResult::kVersion2;
    if (out->version < 3) return damaged("no version");
    // Language, name and four more words make 4 + 16 + 16 = 36 bytes; versions above 3 add the
    // preload word.
    const std::uint32_t recordSize = out->version == 3 ? 36 : 40;
    Reader r(data, size);
    r.seek(16);
    std::uint32_t holdAll = 0, n = 0;
    r.word(&holdAll);
    r.word(&n);
    out->holdAll = holdAll != 0;
    // Dividing what remains, not multiplying n, keeps a huge count from wrapping: 200000000 blocks
    // of 40 bytes would not fit in 32 bits.
    if (n > r.remaining() / 40) return damaged("the block count runs past the entry");
    out->blocks.resize(n);
    for (PlanBlock& block : out->blocks) {
        std::uint32_t id = 0, start = 0, end = 0, a = 0, b = 0, m = 0;
        // Tested again for each block, because the resource records in between use up bytes the
        // first check counted for blocks.
        if (r.remaining() < 40) return damaged("a block record runs past the entry");
        r.name(&block.name);
        r.word(&id);
        r.word(&start);
        r.word(&end);
        r.word(&a);
        r.word(&b);
        r.word(&m);
        block.id = std::int32_t(id);
        block.start = start;
        block.end = end;
        block.flagA = a != 0;
        block.flagB = b != 0;
        if (end < start) return damaged("a block ends before it starts");
        if (m > r.remaining() / recordSize) return damaged("a resource count runs past the entry");
        block.resources.resize(m);
        for (PlanResource& res : block.resources) {
            std::uint32_t language = 0, time = 0, value = 0, resident = 0, flag25 = 0, preload = 0;
            // These reads need no test of their own: the check on m has covered all m records.
            r.word(&language);
            r.name(&res.name);
            r.word(&time);
            r.word(&value);
            r.word(&resident);
            r.word(&flag25);
            if (recordSize == 40) r.word(&preload);
            res.language = std::int32_t(language);
            res.time = time;
            res.value = std::int32_t(value);
            res.resident = resident != 0;
            res.flag25 = flag25 != 0;
            res.preload = preload != 0;
        }
    }
    auto blockOf = [&](std::uint32_t id) {
        return std::find_if(out->blocks.begin(), out->blocks.end(),
                            [&](const PlanBlock& b) { return b.id == std::int32_t(id); });
    };
    // Records are matched to blocks by id, so they may stand in another order than the blocks.
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t id = 0, k = 0;
        if (!r.word(&id) || !r.word(&k)) return damaged("a link record runs past the entry");
        auto block = blockOf(id);
        if (block == out->blocks.end()) return damaged("a link record names an unknown block");
        if (k > r.remaining() / 4) return damaged("a link count runs past the entry");
        for (std::uint32_t j = 0; j < k; ++j) {
            std::uint32_t target = 0;
            r.word(&target);
            if (blockOf(target) == out->blocks.end()) return damaged("a link names an unknown block");
            block->links.push_back(std::int32_t(target));
        }
    }
    return PlanResult::kOk;
}

}  // namespace vireo::sound::cut
