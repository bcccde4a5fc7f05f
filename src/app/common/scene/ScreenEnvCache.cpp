/*
 * Keeps flattened screen-environment parameters in a fixed set of entries keyed by source object
 * and layer, so that a request for four pairs computes only those it cannot find. The acquire call
 * looks up hits first and then fills unused entries, using the installed evaluator or, when none
 * is set, the flatten fallback. The pointers it returns aim into the entries themselves, so they
 * show new contents once a later fill reuses the entry. The remaining functions are independent
 * helpers for vectors, matrices and packed row fields.
 */
#include <app/common/scene/ScreenEnvCache.h>

#include <Kiva/Engine/Lay/Default/Misc/ScreenEnv/LayToolScreenEnvironment.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::scene {
namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
void flatten(ScreenEnvParameters* out, ScreenEnvObject* source, std::int32_t) {
    // The initializer of a function-local static runs once, so the message is printed on the first
    // call only.
    static const bool said = [] {
        debugPrintf("[SceneDataSheet] per-layer forms of screen environments are not built yet: the current form is used\n");
        return true;
    }();
    (void)said;
    ::Varn::Kiva::Engine::Lay::Default::Misc::ReadScreenEnvironment(out, source);
}

std::atomic<ScreenEnvEvaluator> gEvaluator{nullptr};
}  // namespace

void setScreenEnvEvaluator(ScreenEnvEvaluator evaluator) {
    gEvaluator.store(evaluator);
}

void ScreenEnvChache::fill(ScreenEnvObject* object, std::int32_t hourLayer) {
    // A single load makes the null test and the call use the same pointer, even if another thread
    // swaps the evaluator in between.
    ScreenEnvEvaluator evaluate = gEvaluator.load();
    (evaluate != nullptr ? evaluate : &flatten)(&parameters, object, hourLayer);
    source = object;
    layer = hourLayer;
}

void ScreenEnvCacheContainer::clear() {
    for (ScreenEnvChache& e : entries) e.clear();
}

ScreenEnvChache* ScreenEnvCacheContainer::find(const ScreenEnvObject* source, std::int32_t layer) {
    for (ScreenEnvChache& e : entries)
        if (e.source == source && e.layer == layer) return &e;
    return nullptr;
}

void ScreenEnvCacheContainer::acquire(const ScreenEnvParameters* out[4], ScreenEnvObject* const sources[4],
                                      const std::int32_t layers[4]) {
    // Marks the entries this request already uses. All hits are marked before any miss is filled;
    // otherwise a miss in slot 0 could overwrite the entry that slot 1 is about to find.
    bool taken[kEntryCount] = {};
    for (std::int32_t i = 0; i < 4; ++i) out[i] = nullptr;
    for (std::int32_t i = 0; i < 4; ++i) {
        ScreenEnvChache* hit = find(sources[i], layers[i]);
        if (hit == nullptr) continue;
        taken[hit - entries] = true;
        out[i] = &hit->parameters;
    }
    // Each miss takes the first unmarked entry, and its slot stays null if none is left. Misses
    // are not looked up again, so the same missing pair in two slots fills two entries.
    for (std::int32_t i = 0; i < 4; ++i) {
        if (out[i] != nullptr) continue;
        for (std::int32_t k = 0; k < kEntryCount; ++k) {
            if (taken[k]) continue;
            taken[k] = true;
            entries[k].fill(sources[i], layers[i]);
            out[i] = &entries[k].parameters;
            break;
        }
    }
}

// Scales x, y and z to unit length and passes w through. One Newton step refines the reciprocal
// root: for (3, 0, 4), s is 25 and r about 0.2, giving (0.6, 0, 0.8). The length must not be zero,
// since the result is then NaN.
Math::Vector normalizeVector3(const Math::Vector& v) {
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    const float r = 1.0f / std::sqrt(s);
    const float refined = (1.0f - s * r * r) * (0.5f * r) + r;
    return Math::Vector(v.x * refined, v.y * refined, v.z * refined, v.w);
}

Math::Matrix44 invertMatrix4(const Math::Matrix44& m) {
    Math::Matrix44 out;
    if (!m.inverseGeneral(out)) {
        // When the inversion reports failure every component becomes NaN, so later arithmetic
        // shows it instead of using a plausible matrix.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (Math::Vector& row : out.row) row = Math::Vector(nan, nan, nan, nan);
    }
    return out;
}

namespace {
// Reads one of two 8-bit fields of a word: bits 0 to 7, or bits 20 to 27 when High is set. For
// 0x0AB000CD these are 0xCD and 0xAB. The memcpy allows a row of any alignment.
template <std::uint32_t Word, bool High>
std::uint32_t searchItemField(const std::uint8_t* row) {
    std::uint32_t w;
    std::memcpy(&w, row + Word * 4, sizeof w);
    return High ? (w >> 20) & 0xFFu : w & 0xFFu;
}
}  // namespace

// The order is the index contract: getter n reads word n / 2, the low field for even n and the
// high one for odd n. Getter 5 reads the high field of word 2.
const RowFieldGetter kSearchItemGetters[kSearchItemGetterCount] = {
    &searchItemField<0, false>, &searchItemField<0, true>, &searchItemField<1, false>, &searchItemField<1, true>,
    &searchItemField<2, false>, &searchItemField<2, true>, &searchItemField<3, false>, &searchItemField<3, true>,
    &searchItemField<4, false>, &searchItemField<4, true>, &searchItemField<5, false>, &searchItemField<5, true>,
    &searchItemField<6, false>, &searchItemField<6, true>, &searchItemField<7, false>, &searchItemField<7, true>,
};

std::uint32_t countWordLow24(const std::uint8_t* row) {
    std::uint32_t w;
    std::memcpy(&w, row, sizeof w);
    return w & 0xFFFFFFu;
}

// Reads the four bytes at offset 52, so the object must span at least 56 bytes.
std::uint32_t returnFourteenthWord(const void* object) {
    std::uint32_t word;
    std::memcpy(&word, static_cast<const std::uint8_t*>(object) + 13 * 4, sizeof word);
    return word;
}

}  // namespace vireo::scene
