/*
 * Keeps four evaluated parameter blocks and gives a frame pointers to the ones it asks for. A
 * request round first looks up all four pairs and only then fills the misses, through the
 * installed evaluator or, when there is none, through the layout engine's reader. The rest of the
 * code keeps no state: vector, matrix and bit helpers, and two tables of getters that each pull
 * one column out of a raw row. The getters read words with memcpy, so a row needs no alignment,
 * and they return 32 bits whose meaning depends on the column.
 */
#include <app/common/scene/datasheet/ScreenEnvCache.h>

#include <Kiva/Engine/Lay/Default/Misc/ScreenEnv/LayToolScreenEnvironment.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::scene {
namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
// The source is the hour's own form already (the frame's selection picks it by the layer).
void flatten(ScreenEnvParameters* out, ScreenEnvObject* source, std::int32_t) {
    ::Varn::Kiva::Engine::Lay::Default::Misc::ReadScreenEnvironment(out, source);
}

// Null stands for flatten, so the cache works before an evaluator is installed.
std::atomic<ScreenEnvEvaluator> gEvaluator{nullptr};
}  // namespace

// Entries already filled keep the block the earlier evaluator made, and find still returns them.
// Clear the container to have them evaluated again.
void setScreenEnvEvaluator(ScreenEnvEvaluator evaluator) {
    gEvaluator.store(evaluator);
}

void ScreenEnvChache::fill(ScreenEnvObject* object, std::int32_t hourLayer) {
    // Loaded once, so that the null test and the call use the same pointer even if another thread
    // stores a new one in between.
    ScreenEnvEvaluator evaluate = gEvaluator.load();
    (evaluate != nullptr ? evaluate : &flatten)(&parameters, object, hourLayer);
    source = object;
    layer = hourLayer;
}

void ScreenEnvCacheContainer::clear() {
    // This resets only the keys. The parameter blocks keep their old contents until the next fill.
    for (ScreenEnvChache& e : entries) e.clear();
}

ScreenEnvChache* ScreenEnvCacheContainer::find(const ScreenEnvObject* source, std::int32_t layer) {
    for (ScreenEnvChache& e : entries)
        if (e.source == source && e.layer == layer) return &e;
    return nullptr;
}

void ScreenEnvCacheContainer::acquire(const ScreenEnvParameters* out[4], ScreenEnvObject* const sources[4],
                                      const std::int32_t layers[4]) {
    // Marks the entries that already answer a request of this call, so that a miss never
    // overwrites a block out points at.
    bool taken[kEntryCount] = {};
    for (std::int32_t i = 0; i < 4; ++i) out[i] = nullptr;
    // All four look-ups come before the first fill. With A, B, C, D cached and E, A, B, C
    // requested, filling E at once would take entry 0 and destroy A before request 1 could find
    // it.
    for (std::int32_t i = 0; i < 4; ++i) {
        ScreenEnvChache* hit = find(sources[i], layers[i]);
        if (hit == nullptr) continue;
        taken[hit - entries] = true;
        out[i] = &hit->parameters;
    }
    // Each request takes at most one entry, so four entries always suffice. A missing pair
    // requested twice is evaluated twice, into two entries, because the misses are not looked up
    // again.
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

Math::Vector normalizeVector3(const Math::Vector& v) {
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    const float r = 1.0f / std::sqrt(s);
    // One Newton step: the error 1 - s * r * r, scaled by r / 2, corrects r. For (3, 0, 4) s is 25
    // and r about 0.2, giving (0.6, 0, 0.8).
    const float refined = (1.0f - s * r * r) * (0.5f * r) + r;
    return Math::Vector(v.x * refined, v.y * refined, v.z * refined, v.w);
}

Math::Matrix44 invertMatrix4(const Math::Matrix44& m) {
    Math::Matrix44 out;
    m.inverseGeneral(out);  // a singular matrix leaves NaN in all sixteen elements
    return out;
}

namespace {
// Word and half are template arguments, so each column becomes a plain function pointer without
// state. For the word 0x0AB000CD the low getter returns 0xCD and the high one 0xAB.
template <std::uint32_t Word, bool High>
std::uint32_t searchItemField(const std::uint8_t* row) {
    std::uint32_t w;
    std::memcpy(&w, row + Word * 4, sizeof w);
    return High ? (w >> 20) & 0xFFu : w & 0xFFu;
}
}  // namespace

const RowFieldGetter kSearchItemGetters[kSearchItemGetterCount] = {
    &searchItemField<0, false>, &searchItemField<0, true>, &searchItemField<1, false>, &searchItemField<1, true>,
    &searchItemField<2, false>, &searchItemField<2, true>, &searchItemField<3, false>, &searchItemField<3, true>,
    &searchItemField<4, false>, &searchItemField<4, true>, &searchItemField<5, false>, &searchItemField<5, true>,
    &searchItemField<6, false>, &searchItemField<6, true>, &searchItemField<7, false>, &searchItemField<7, true>,
};

namespace {
constexpr std::uint32_t kPackedFieldAt = 116, kWeightsAt = 104, kValuesAt = 48;

std::uint32_t rowWord(const std::uint8_t* row, std::uint32_t byteOffset) {
    std::uint32_t w;
    std::memcpy(&w, row + byteOffset, sizeof w);
    return w;
}
// width bits at bit of the 96-bit packed field; fields never cross its words.
std::uint32_t packedBits(const std::uint8_t* row, std::uint32_t bit, std::uint32_t width) {
    // Bit 60 lies in the second word (byte 120) at shift 28. The mask needs a width below 32,
    // since shifting a 32-bit one by 32 is undefined.
    return (rowWord(row, kPackedFieldAt + bit / 32 * 4) >> (bit % 32)) & ((1u << width) - 1u);
}

template <std::int32_t Column>
std::uint32_t battleSceneField(const std::uint8_t* row) {
    // The column splits into group and slot: column 40 is group 3, slot 4, and reads the word at
    // byte 64; column 62 is group 5, slot 2, and reads bits 20-23 of the packed field.
    constexpr std::uint32_t slot = Column % 12;
    switch (Column / 12) {
        case 0:
            return packedBits(row, slot, 1);
        case 1: {
            // The int8 cast carries the sign through all 32 bits. Column 18 is slot 6: the word at
            // byte 108, shifted by 16; a byte of 0xFE comes back as 0xFFFFFFFE, which is -2 when
            // read as signed.
            const std::uint32_t word = rowWord(row, kWeightsAt + slot / 4 * 4);
            return std::uint32_t(std::int32_t(std::int8_t(std::uint8_t(word >> (slot % 4 * 8)))));
        }
        case 2:
            return rowWord(row, slot * 4);
        case 3:
            return rowWord(row, kValuesAt + slot * 4);
        case 4:
            return packedBits(row, 60 + slot, 1);
        default:
            return packedBits(row, 12 + 4 * slot, 4);
    }
}

}  // namespace

// Six groups of twelve slots, in column order.
const RowFieldGetter kBattleSceneGetters[kBattleSceneGetterCount] = {
    &battleSceneField<0>, &battleSceneField<1>, &battleSceneField<2>, &battleSceneField<3>, &battleSceneField<4>, &battleSceneField<5>,
    &battleSceneField<6>, &battleSceneField<7>, &battleSceneField<8>, &battleSceneField<9>, &battleSceneField<10>, &battleSceneField<11>,
    &battleSceneField<12>, &battleSceneField<13>, &battleSceneField<14>, &battleSceneField<15>, &battleSceneField<16>, &battleSceneField<17>,
    &battleSceneField<18>, &battleSceneField<19>, &battleSceneField<20>, &battleSceneField<21>, &battleSceneField<22>, &battleSceneField<23>,
    &battleSceneField<24>, &battleSceneField<25>, &battleSceneField<26>, &battleSceneField<27>, &battleSceneField<28>, &battleSceneField<29>,
    &battleSceneField<30>, &battleSceneField<31>, &battleSceneField<32>, &battleSceneField<33>, &battleSceneField<34>, &battleSceneField<35>,
    &battleSceneField<36>, &battleSceneField<37>, &battleSceneField<38>, &battleSceneField<39>, &battleSceneField<40>, &battleSceneField<41>,
    &battleSceneField<42>, &battleSceneField<43>, &battleSceneField<44>, &battleSceneField<45>, &battleSceneField<46>, &battleSceneField<47>,
    &battleSceneField<48>, &battleSceneField<49>, &battleSceneField<50>, &battleSceneField<51>, &battleSceneField<52>, &battleSceneField<53>,
    &battleSceneField<54>, &battleSceneField<55>, &battleSceneField<56>, &battleSceneField<57>, &battleSceneField<58>, &battleSceneField<59>,
    &battleSceneField<60>, &battleSceneField<61>, &battleSceneField<62>, &battleSceneField<63>, &battleSceneField<64>, &battleSceneField<65>,
    &battleSceneField<66>, &battleSceneField<67>, &battleSceneField<68>, &battleSceneField<69>, &battleSceneField<70>, &battleSceneField<71>,
};

std::uint32_t countWordLow24(const std::uint8_t* row) {
    std::uint32_t w;
    std::memcpy(&w, row, sizeof w);
    return w & 0xFFFFFFu;
}

// Reads bytes 52 to 55, so object must span at least 56 bytes.
std::uint32_t returnFourteenthWord(const void* object) {
    std::uint32_t word;
    std::memcpy(&word, static_cast<const std::uint8_t*>(object) + 13 * 4, sizeof word);
    return word;
}

Varn::Kiva::Engine::Math::Vector divideComponents(const Varn::Kiva::Engine::Math::Vector& a,
                                                  const Varn::Kiva::Engine::Math::Vector& b) {
    // Divisors are not tested: a zero gives an infinite lane, or NaN for 0 / 0, and that includes
    // w.
    return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w};
}

Varn::Kiva::Engine::Math::Vector selectBySign(const Varn::Kiva::Engine::Math::Vector& selector,
                                              const Varn::Kiva::Engine::Math::Vector& ifNegative,
                                              const Varn::Kiva::Engine::Math::Vector& ifNotNegative) {
    Varn::Kiva::Engine::Math::Vector out;
    // Negative zero counts as not negative. A NaN selector fails the comparison and picks
    // ifNegative.
    for (int i = 0; i < 4; ++i) out[i] = selector[i] >= 0.0f ? ifNotNegative[i] : ifNegative[i];
    return out;
}

float floorFloat(float x) {
    // Rounds towards minus infinity, unlike an integer cast: -1.25 gives -2.
    return std::floor(x);
}

FourWords copyFourWords(const void* source) {
    FourWords out;
    std::memcpy(out.words, source, sizeof out.words);
    return out;
}

bool testBitInWords(const std::uint32_t* words, std::uint32_t bit) {
    // Bit 37 is bit 5 of words[1].
    return ((words[bit / 32] >> (bit % 32)) & 1u) != 0;
}

}  // namespace vireo::scene
