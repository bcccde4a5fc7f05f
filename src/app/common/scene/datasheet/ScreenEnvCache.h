// The screen-environment cache of the scene data sheet: the last four screen-environment
// blocks evaluated, by (layout object, hour layer), so that a frame evaluates only the pairs
// it did not have. Main thread, no lock. Also the module's small vector and matrix helpers.
#pragma once
#include <Kiva/Engine/Common/Graphics/ScreenEnvironmentParameters.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {
class IScreenEnvBaseObject;
}

namespace vireo::scene {

using ScreenEnvObject = ::Varn::Kiva::Engine::Lay::Calyra::Layout::IScreenEnvBaseObject;
using ScreenEnvParameters = ::Varn::Kiva::Engine::Fw::Framework::Graphics::ScreenEnvironmentParameters;

// Evaluates source for layer into out. The default flattens the object with the layout
// engine; the per-layer forms are not selected in this build (said once).
using ScreenEnvEvaluator = void (*)(ScreenEnvParameters* out, ScreenEnvObject* source, std::int32_t layer);
void setScreenEnvEvaluator(ScreenEnvEvaluator evaluator);  // null: the default

class ScreenEnvChache {
public:
    virtual ~ScreenEnvChache() = default;
    void clear() {
        source = nullptr;
        layer = -1;
    }
    void fill(ScreenEnvObject* object, std::int32_t hourLayer);

    ScreenEnvObject* source = nullptr;  // null: empty
    std::int32_t layer = -1;
    ScreenEnvParameters parameters{};
};

class ScreenEnvCacheContainer {
public:
    static constexpr std::int32_t kEntryCount = 4;
    virtual ~ScreenEnvCacheContainer() = default;
    void clear();
    // The first entry holding (source, layer); null when none.
    ScreenEnvChache* find(const ScreenEnvObject* source, std::int32_t layer);
    // Makes the four pairs present (found ones kept, the others filled into the entries no
    // request found, lowest first) and points out[i] at pair i's block; valid until the next
    // acquire or clear.
    void acquire(const ScreenEnvParameters* out[4], ScreenEnvObject* const sources[4], const std::int32_t layers[4]);

    ScreenEnvChache entries[kEntryCount];
};

// (x, y, z) scaled to unit length by a refined reciprocal square root; w kept. A zero vector
// gives non-finite components: callers pass non-zero directions.
Varn::Kiva::Engine::Math::Vector normalizeVector3(const Varn::Kiva::Engine::Math::Vector& v);
// The full 4x4 inverse; a singular matrix gives non-finite entries.
Varn::Kiva::Engine::Math::Matrix44 invertMatrix4(const Varn::Kiva::Engine::Math::Matrix44& m);
// The fourteenth 32-bit word of object (a shared virtual body of the cut-clip classes).
std::uint32_t returnFourteenthWord(const void* object);
// (a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w).
Varn::Kiva::Engine::Math::Vector divideComponents(const Varn::Kiva::Engine::Math::Vector& a,
                                                  const Varn::Kiva::Engine::Math::Vector& b);
// Per lane: ifNotNegative where selector >= 0, else ifNegative.
Varn::Kiva::Engine::Math::Vector selectBySign(const Varn::Kiva::Engine::Math::Vector& selector,
                                              const Varn::Kiva::Engine::Math::Vector& ifNegative,
                                              const Varn::Kiva::Engine::Math::Vector& ifNotNegative);
// The largest whole number not above x.
float floorFloat(float x);
// A copy of the 16 bytes at source.
struct FourWords {
    std::uint32_t words[4];
};
FourWords copyFourWords(const void* source);
// Bit (0 = bit 0 of words[0]) of a word array; the caller keeps bit inside the array.
bool testBitInWords(const std::uint32_t* words, std::uint32_t bit);

// Row-field getters of the search-item sheet by column: entry 2k reads the low byte of
// record word k, entry 2k + 1 its bits 20-27 (k = 0..7). Rows hold at least eight words.
using RowFieldGetter = std::uint32_t (*)(const std::uint8_t* row);
constexpr std::int32_t kSearchItemGetterCount = 16;
extern const RowFieldGetter kSearchItemGetters[kSearchItemGetterCount];
// Row-field getters of the battle-scene table ("r_btstab") by column, six groups of twelve
// slots: 0-11 the slot flags (bits 0-11 of the packed field at byte 116), 12-23 the signed
// weights (bytes 104-115, sign-extended), 24-35 the battle-scene ids (s32 at bytes 0-47),
// 36-47 the slot values (f32 at bytes 48-95, as their bit patterns), 48-59 the 1-bit values
// (bits 60-71 of the packed field), 60-71 the 4-bit values (bits 12-59). Rows hold at least
// 128 bytes.
constexpr std::int32_t kBattleSceneGetterCount = 72;
extern const RowFieldGetter kBattleSceneGetters[kBattleSceneGetterCount];
// The low 24 bits of a count word.
std::uint32_t countWordLow24(const std::uint8_t* row);

}  // namespace vireo::scene
