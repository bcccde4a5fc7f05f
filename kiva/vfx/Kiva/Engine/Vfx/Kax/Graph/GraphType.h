// The process-wide table of graph types: 128 rows indexed by (random ? 64 : 0) + type code,
// where the type code holds the value kind in bits 0-3 and the interpolation in bits 4-5.
// A row gives key and work sizes and the seven functions that initialise, enter, evaluate,
// join and rate a graph's work. Unfilled rows are named "...none" and have null functions.
// Every filled row has its functions: the Standard value kinds, the genesis kinds (which
// record births instead of producing a value) and the Random family (key values scaled by a
// random source and added to a bound base graph). Genesis works hold a pointer, so their
// sizes are those of this build. Read-only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

enum ValueKind : std::uint8_t {
    kObjectRef = 0,
    kFloat32 = 1,
    kFloat32X2 = 2,
    kFloat32X3 = 3,
    kFloat32X4 = 4,
    kGenesis = 5,
    kSureGenesis = 6,
};
enum Interpolation : std::uint8_t { kImmediate = 0, kLinear = 1, kParabolical = 2, kPolynomial = 3 };

enum OverflowId : std::uint8_t { kOverflowMillion = 0, kOverflowTwoPi = 1, kOverflow1024 = 2 };

class GenesisManager;

// What type functions need of their set. The genesis fields describe the segment of the
// current call, in sixtieths of a second from the start of the frame.
struct GraphContext {
    std::uint8_t overflowId = kOverflowMillion;
    std::uint8_t bufferIndex = 0;  // genesis: 0 ring, 1 sure
    bool linked = false;           // genesis: a random graph emits in this graph's place
    float segmentStart = 0.0f;
    float segmentEnd = 0.0f;
    float frameDelta = 0.0f;
    GenesisManager* genesis = nullptr;  // where births go (null: through the owner's context)
};

// Genesis work on this build: value, context word, owner control node, births so far.
struct GenesisWork {
    float value;
    std::uint32_t contextWord;
    void* owner;
    float emitted;
};

struct GraphType {
    using SetContextWordFn = void (*)(void* work, std::uint32_t word);
    using GetContextWordFn = std::uint32_t (*)(const void* work);
    using InitializeFromKeyFn = void (*)(void* work, const void* key);
    using EvaluateFn = void (*)(void* work, const void* key, float timeInKey, const GraphContext* context);
    using EnterKeyFn = void (*)(void* work, const void* key, const void* previous, float previousDuration,
                                const GraphContext* context);
    using JoinLoopFn = void (*)(void* work, const void* from, const void* to, float timeInFrom, float timeInTo,
                                const GraphContext* context);
    using GetRateFn = void (*)(const void* work, const void* key, float timeInKey, float* out);

    std::uint8_t code = 0;
    std::uint8_t flags = 0;  // bit 0/1 key and work size from the key, bits 2-3 genesis, bit 4 sure
    std::uint16_t workAlignment = 4;
    std::uint16_t workSizeDeclared = 0;
    std::uint16_t workSize = 0;
    std::uint16_t keyAlignment = 4;
    std::uint16_t nominalKeySize = 0;
    std::uint16_t keySize = 0;
    const char* name = "...none";
    SetContextWordFn setContextWord = nullptr;
    GetContextWordFn getContextWord = nullptr;
    InitializeFromKeyFn initializeFromKey = nullptr;
    EvaluateFn evaluate = nullptr;
    EnterKeyFn enterKey = nullptr;
    JoinLoopFn joinLoop = nullptr;
    GetRateFn getRate = nullptr;

    ValueKind Kind() const { return static_cast<ValueKind>(code & 0x0F); }
    Interpolation Interp() const { return static_cast<Interpolation>((code >> 4) & 3); }
    bool IsFilled() const { return name[0] != '.'; }
};

inline constexpr std::uint32_t kTypeRows = 128;
inline constexpr std::uint32_t kRandomRows = 64;
inline constexpr std::uint8_t kFlagKeySizeFromKey = 1u << 0;
inline constexpr std::uint8_t kFlagWorkSizeFromKey = 1u << 1;
inline constexpr std::uint8_t kFlagGenesis = 0x0C;
inline constexpr std::uint8_t kFlagSure = 1u << 4;

// Row (random ? 64 : 0) + code; rows past the table answer null.
const GraphType* GetGraphType(std::uint32_t row);
// Filled rows (49).
std::uint32_t CountFilledGraphTypes();

// Number of floats of a value kind (0 for ObjectRef and the genesis kinds).
std::uint32_t ValueWidth(ValueKind kind);
// Byte offsets inside a Standard value work: value at 0, then these.
std::uint32_t ContextWordOffset(ValueKind kind);
std::uint32_t OffsetOffset(ValueKind kind);

// Polynomial keys: {degree, components, 2 bytes} then components x (degree + 1) floats.
// 4 + 4 x components x (degree + 1) for degree 0-2 and 1-4 components, else 0.
std::uint32_t PolynomialKeySize(std::uint32_t degree, std::uint32_t components);
// (s + 8 x components + 19) with the low four bits cleared, s by kind.
std::uint32_t PolynomialWorkSize(ValueKind kind, std::uint32_t components);

// x beyond +-L (1,000,000, 2 pi or 1,024 by overflow id) becomes fmod(x, L). An overflow id
// above 2 stops the program.
float Wrap_Static(float x, std::uint8_t overflowId);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
