/*
 * Keeps the records of several sources apart and settles, kind by kind, which one reaches the
 * renderer. blendSources copies four groups and raises a pending mark; the next update runs
 * blendStep, which mixes A with B and C with D, then those two results into O. update then walks
 * the candidates, points applied_ at the winners and calls setter_ for the changed kinds. Setters
 * raise the change masks and update clears them at its end; applied_ holds pointers into the other
 * sets, not copies.
 */
#include <app/common/effect/ScreenFilterParamMixer.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterParams.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

namespace vireo::effect {

namespace {

namespace G = Varn::Kiva::Engine::Fw::Framework::Graphics;
using Varn::Kiva::Engine::Math::Vector;

ScreenFilterMixer* gMixer = nullptr;

constexpr std::int32_t kTableKind = 12;
constexpr std::int32_t kOnesKind = 11;  // off when words 1..6 are all 1.0
constexpr std::int32_t kFocusKind = 7;

// The words that carry a kind's strength: a merge zeroes them, and a blend whose result has
// them all zero is off. Ranges of words, inclusive.
struct WordRange {
    std::uint8_t first, last;
};
// Only the first count ranges are read. Kind 3 has four single words, while kind 4 has words 14,
// 18 and 21 to 36.
struct StrengthWords {
    std::uint8_t count;
    WordRange ranges[4];
};
constexpr StrengthWords kStrength[kScreenFilterKinds] = {
    {1, {{16, 16}}},  {1, {{4, 4}}},   {1, {{1, 1}}},
    {4, {{4, 4}, {31, 31}, {56, 56}, {61, 61}}},
    {3, {{14, 14}, {18, 18}, {21, 36}}},
    {1, {{24, 24}}},  {1, {{6, 7}}},   {1, {{2, 2}}},
    {1, {{2, 2}}},    {1, {{2, 2}}},   {1, {{3, 3}}},
    {1, {{1, 6}}},    {1, {{1, 1}}},
};

// Sizes are in bytes, so word w starts at byte 4w. Word 0 is no float: its first byte is the
// on/off switch, so blending starts at word 1.
std::uint32_t wordCount(std::int32_t kind) { return G::kScreenFilterRecordSize[kind] / 4; }

float readFloat(const std::uint8_t* r, std::uint32_t word) {
    float f;
    std::memcpy(&f, r + word * 4, 4);
    return f;
}
void writeFloat(std::uint8_t* r, std::uint32_t word, float f) { std::memcpy(r + word * 4, &f, 4); }
bool enabled(const std::uint8_t* r) { return r[0] != 0; }

template <class F>
void forStrengthWords(std::int32_t kind, F&& visit) {
    const StrengthWords& s = kStrength[kind];
    for (std::uint8_t i = 0; i < s.count; ++i)
        for (std::uint32_t w = s.ranges[i].first; w <= s.ranges[i].last; ++w) visit(w);
}

// One strength word away from neutral keeps the filter on. Neutral is 0.0, or 1.0 for kind 11, and
// the comparison is exact, so a tiny remainder still counts as on.
bool isOff(std::int32_t kind, const std::uint8_t* r) {
    bool off = true;
    forStrengthWords(kind, [&](std::uint32_t w) {
        const float v = readFloat(r, w);
        if (kind == kOnesKind ? v != 1.0f : v != 0.0f) off = false;
    });
    return off;
}

// When exactly one side is on, the other becomes a copy of it at no strength, so a filter
// only one side uses fades in or out.
void merge(std::int32_t kind, std::uint8_t* x, std::uint8_t* y) {
    // Two sides that agree need no copy. Example for kind 2, whose strength is word 1: with x on
    // at 0.8 and y off, y becomes x's record with word 1 at 0.0 and the switch on, so a half-way
    // blend gives 0.4.
    if (!x || !y || enabled(x) == enabled(y)) return;
    const std::uint8_t* on = enabled(x) ? x : y;
    std::uint8_t* copy = enabled(x) ? y : x;
    std::memcpy(copy, on, G::kScreenFilterRecordSize[kind]);
    forStrengthWords(kind, [&](std::uint32_t w) { writeFloat(copy, w, kind == kOnesKind ? 1.0f : 0.0f); });
}

// Interpolating two unit directions shortens them: half-way between (1, 0, 0) and (0, 1, 0) is
// (0.5, 0.5, 0), about 0.71 long. The fourth word is not written back, which matters for kind 1,
// whose word 4 is its strength.
void normaliseWords(std::uint8_t* r, std::uint32_t first) {
    Vector v{readFloat(r, first), readFloat(r, first + 1), readFloat(r, first + 2), readFloat(r, first + 3)};
    Vector n;
    v.normalize3(n);
    writeFloat(r, first, n.x);
    writeFloat(r, first + 1, n.y);
    writeFloat(r, first + 2, n.z);
}

void blend(std::int32_t kind, const std::uint8_t* from, const std::uint8_t* to, float t, std::uint8_t* out) {
    if (!from || !to || !out) return;
    const std::uint32_t size = G::kScreenFilterRecordSize[kind];
    // After merge both sides agree, so in blendStep this means both are off: the result keeps
    // from's values with the switch cleared.
    if (!enabled(from) || !enabled(to)) {
        std::memcpy(out, from, size);
        out[0] = 0;
        return;
    }
    if (t == 1.0f) {
        std::memcpy(out, to, size);
    } else {
        std::memcpy(out, from, 4);
        out[0] = 1;
        const std::uint32_t floats = kind == kTableKind ? 2 : wordCount(kind);
        for (std::uint32_t w = 1; w < floats; ++w)
            writeFloat(out, w, readFloat(from, w) * (1.0f - t) + readFloat(to, w) * t);
        if (kind == kTableKind) {
            // The table is blended byte by byte and the fraction is dropped: 10 and 20 at t 0.25
            // give 12.5, stored as 12.
            for (std::uint32_t b = 8; b < size; ++b)
                out[b] = static_cast<std::uint8_t>(static_cast<float>(from[b]) * (1.0f - t) + static_cast<float>(to[b]) * t);
        }
        // Plain interpolation does not suit these fields: kinds 0, 3, 5 and 9 take theirs whole
        // from to, even at a small t, and kinds 1 and 4 need a direction brought back to unit
        // length.
        switch (kind) {
        case 0:
            for (std::uint32_t w : {1u, 16u, 17u}) std::memcpy(out + w * 4, to + w * 4, 4);
            break;
        case 1:
            normaliseWords(out, 1);
            break;
        case 3:
        case 9:
            out[1] = to[1];
            break;
        case 4:
            normaliseWords(out, 5);
            break;
        case 5:
            std::memcpy(out + 4, to + 4, 4);
            break;
        default:
            break;
        }
    }
    if (isOff(kind, out)) out[0] = 0;
}

// Eases a weight between 0 and 1: 0.25 becomes 0.15625, 0.5 stays 0.5, and 1 stays exactly 1,
// which blend tests for. Nothing is clamped.
float smooth(float w) { return (3.0f - 2.0f * w) * w * w; }

void rendererSetter(std::int32_t kind, const void* record) { G::SetScreenFilterParams(kind, record); }

}  // namespace

// ---- One source's set ----

void ScreenFilterParamSet::setKind(std::int32_t kind, const void* record) {
    if (kind < 0 || kind >= kScreenFilterKinds) return;
    // Marked before the record is looked at, so clearing a kind counts as a change too.
    changedMask |= 1u << kind;
    if (referenceMode_) {
        records_[kind] = record;
        return;
    }
    if (!record) {
        delete[] reinterpret_cast<std::uint32_t*>(blocks_[kind]);
        blocks_[kind] = nullptr;
        records_[kind] = nullptr;
        return;
    }
    if (!blocks_[kind])
        blocks_[kind] = reinterpret_cast<std::uint8_t*>(new (std::nothrow) std::uint32_t[wordCount(kind)]);
    // An existing block is reused, so its address stays the same when its contents change; update
    // cannot tell that from the pointer and needs the change mask.
    if (blocks_[kind] && blocks_[kind] != record) std::memcpy(blocks_[kind], record, G::kScreenFilterRecordSize[kind]);
    records_[kind] = blocks_[kind];
}

void ScreenFilterParamSet::setAll(const void* group) {
    const auto* bytes = static_cast<const std::uint8_t*>(group);
    for (std::int32_t k = 0; k < kScreenFilterKinds; ++k)
        setKind(k, bytes ? bytes + G::kScreenFilterGroupWord[k] * 4 : nullptr);
}

void ScreenFilterParamSet::clearAll() {
    for (std::int32_t k = 0; k < kScreenFilterKinds; ++k) setKind(k, nullptr);
}

std::uint32_t ScreenFilterParamSet::presenceMask() const {
    std::uint32_t mask = 0;
    for (std::int32_t k = 0; k < kScreenFilterKinds; ++k)
        if (records_[k]) mask |= 1u << k;
    return mask;
}

// ---- The mixer ----

ScreenFilterMixer::ScreenFilterMixer() : setter_(&rendererSetter) {
    defaults_.setAll(G::GetDefaultScreenFilterGroup());
}

ScreenFilterMixer* ScreenFilterMixer::create() {
    if (gMixer) {
        reportDebugError(nullptr, "src/app/common/effect/ScreenFilterParamMixer", __LINE__, 11,
                         "ScreenFilterMixer: created twice");
        std::abort();
    }
    gMixer = new ScreenFilterMixer;
    return gMixer;
}

void ScreenFilterMixer::destroy() {
    ScreenFilterMixer* m = gMixer;
    gMixer = nullptr;
    delete m;
}

ScreenFilterMixer* getScreenFilterMixer() { return gMixer; }

void ScreenFilterMixer::blendSources(const void* a, const void* b, const void* c, const void* d, float wAB, float wCD,
                                     float wO) {
    if (!a || !b || !c || !d) {
        for (ScreenFilterParamSet& s : blend_) s.clearAll();
        weights_[0] = weights_[1] = weights_[2] = 0.0f;
        pending_ = false;
        return;
    }
    // blend skips a null target, so the three result sets need blocks before the first step.
    // blendStep overwrites the values copied here.
    if (!blend_[kO].isComplete()) blend_[kO].setAll(d);
    if (!blend_[kAB].isComplete()) blend_[kAB].setAll(b);
    if (!blend_[kCD].isComplete()) blend_[kCD].setAll(d);
    blend_[kA].setAll(a);
    blend_[kB].setAll(b);
    blend_[kC].setAll(c);
    blend_[kD].setAll(d);
    weights_[0] = wAB;
    weights_[1] = wCD;
    weights_[2] = wO;
    pending_ = true;
}

void ScreenFilterMixer::setCamera(const float position[4], const float focus[4], float viewAngle) {
    std::memcpy(camera_, position, sizeof camera_);
    std::memcpy(focus_, focus, sizeof focus_);
    viewAngle_ = viewAngle;
}

void ScreenFilterMixer::blendStep() {
    for (std::int32_t k = 0; k < kScreenFilterKinds; ++k) {
        // merge may write into A, B, C and D, which are the mixer's own copies, so the caller's
        // groups stay untouched. It must precede each blend, which would otherwise switch off a
        // filter that only one side has.
        merge(k, blend_[kB].block(k), blend_[kA].block(k));
        merge(k, blend_[kD].block(k), blend_[kC].block(k));
        blend(k, blend_[kA].block(k), blend_[kB].block(k), smooth(weights_[0]), blend_[kAB].block(k));
        blend(k, blend_[kC].block(k), blend_[kD].block(k), smooth(weights_[1]), blend_[kCD].block(k));
        merge(k, blend_[kCD].block(k), blend_[kAB].block(k));
        blend(k, blend_[kAB].block(k), blend_[kCD].block(k), smooth(weights_[2]), blend_[kO].block(k));
    }
    blend_[kO].changedMask |= kScreenFilterAllKinds;
    pending_ = false;
}

void ScreenFilterMixer::update(float) {
    if (pending_) blendStep();
    ScreenFilterParamSet* candidates[kSourceCount + 2];
    for (std::int32_t i = 0; i < kSourceCount; ++i) candidates[i] = &sources_[i];
    candidates[kSourceCount] = &blend_[kO];
    candidates[kSourceCount + 1] = &defaults_;

    std::uint32_t changed = 0;
    for (std::int32_t k = 0; k < kScreenFilterKinds; ++k) {
        for (ScreenFilterParamSet* c : candidates) {
            const void* record = c->get(k);
            if (!record) continue;
            // Catches a change of winner. When a higher source clears a kind, the next candidate's
            // pointer differs from the applied one, so its record is handed over even if its own
            // change mark was cleared frames ago.
            if (record != applied_.get(k)) applied_.setKind(k, record);
            if (c->changedMask & (1u << k)) changed |= 1u << k;
            break;
        }
    }
    changed |= applied_.changedMask | 1u << kFocusKind;

    for (std::int32_t k = 0; k < kScreenFilterKinds; ++k) {
        if (!(changed & (1u << k))) continue;
        if (k != kFocusKind) {
            setter_(k, applied_.get(k));
            continue;
        }
        // Depth of field: the chosen record's switch and word 2 with the camera's own focus.
        const auto* chosen = static_cast<const std::uint8_t*>(applied_.get(k));
        // The distance uses x, y and z only: an offset of (0, 3, 4) gives 5.
        const double dx = focus_[0] - camera_[0], dy = focus_[1] - camera_[1], dz = focus_[2] - camera_[2];
        const float record[6] = {0.0f,
                                 static_cast<float>(std::atan2(0.5 * std::sqrt(0.0004235271189827472),
                                                               0.007001509889960289 / std::tan(viewAngle_ * 0.5))),
                                 chosen ? readFloat(chosen, 2) : 0.0f,
                                 static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)),
                                 0.024892f,
                                 0.01400302f};
        std::uint8_t bytes[sizeof record];
        std::memcpy(bytes, record, sizeof record);
        bytes[0] = chosen ? chosen[0] : 0;
        setter_(k, bytes);
    }
    applied_.changedMask = 0;
    for (ScreenFilterParamSet* c : candidates) c->changedMask = 0;
}

}  // namespace vireo::effect
