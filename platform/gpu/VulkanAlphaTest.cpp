// Direct3D 9's alpha test on a device that has none: the pixel program's module is given a
// discard after the store of its colour output. Alpha is compared as Direct3D compares it, in
// 8 bits: a = floor(clamp(alpha) x 255 + 0.5) against the reference 0..255. With t the
// rounded-up value before the floor, clamped to 0.5 .. 255.5, every function reads as float
// comparisons of t with the reference r and r + 1 (floor(t) < r is t < r, floor(t) > r is
// t >= r + 1, and so on), so the module needs no integer type. r and r + 1 are the
// specialization constants 0 and 1, so one module serves every reference.
#include <cstring>
#include <string>
#include <vector>

#include "GpuLocal.h"

namespace plat::gpu::detail {

namespace {

constexpr std::uint32_t kOpEntryPoint = 15, kOpTypeBool = 20, kOpTypeFloat = 22, kOpConstantFalse = 42,
                        kOpConstant = 43, kOpSpecConstant = 50, kOpFunction = 54, kOpFunctionEnd = 56,
                        kOpStore = 62, kOpDecorate = 71, kOpCompositeExtract = 81, kOpFAdd = 129, kOpFMul = 133,
                        kOpLogicalOr = 166, kOpLogicalAnd = 167, kOpSelect = 169, kOpFOrdLessThan = 184,
                        kOpFOrdGreaterThan = 186, kOpFOrdGreaterThanEqual = 190, kOpSelectionMerge = 247,
                        kOpLabel = 248, kOpBranchConditional = 250, kOpKill = 252;
constexpr std::uint32_t kDecorationSpecId = 1;

std::uint32_t instruction(std::uint32_t op, std::uint32_t words) { return (words << 16) | op; }

std::uint32_t bitsOf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

}  // namespace

bool alphaTestModule(const std::vector<std::uint32_t>& words, std::uint32_t colourOutput, std::uint32_t function,
                     std::vector<std::uint32_t>* out, std::string* why) {
    if (words.size() < 5) return *why = "the module is too short", false;
    std::uint32_t bound = words[3];
    std::uint32_t entry = 0, floatType = 0, boolType = 0;
    std::size_t firstType = 0, firstFunction = 0, storeEnd = 0;
    std::uint32_t storedValue = 0;
    bool inEntry = false;
    for (std::size_t at = 5; at < words.size();) {
        const std::uint32_t op = words[at] & 0xFFFF, count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) return *why = "an instruction runs past the module's end", false;
        if (op == kOpEntryPoint && count >= 3 && !entry) entry = words[at + 2];
        if (op >= 19 && op <= 39 && !firstType) firstType = at;  // the first type declaration
        if (op == kOpTypeFloat && count == 3 && words[at + 2] == 32) floatType = words[at + 1];
        if (op == kOpTypeBool && count == 2) boolType = words[at + 1];
        if (op == kOpFunction && count == 5) {
            if (!firstFunction) firstFunction = at;
            inEntry = words[at + 2] == entry;
        }
        if (op == kOpFunctionEnd) inEntry = false;
        // The wrapper that the HLSL front end makes stores the colour once, at its end.
        if (inEntry && op == kOpStore && count >= 3 && words[at + 1] == colourOutput) {
            storeEnd = at + count;
            storedValue = words[at + 2];
        }
        at += count;
    }
    if (!entry || !floatType || !firstType || !firstFunction)
        return *why = "the module lacks an entry point or a float type", false;
    if (!storeEnd) return *why = "the program's colour is not stored by its entry point", false;
    const std::uint32_t refSpec = bound++, refNextSpec = bound++;
    std::vector<std::uint32_t> decorations = {instruction(kOpDecorate, 4), refSpec, kDecorationSpecId, 0,
                                              instruction(kOpDecorate, 4), refNextSpec, kDecorationSpecId, 1};
    std::vector<std::uint32_t> declarations;
    if (!boolType) {
        boolType = bound++;
        declarations.insert(declarations.end(), {instruction(kOpTypeBool, 2), boolType});
    }
    auto constant = [&](float value) {
        const std::uint32_t id = bound++;
        declarations.insert(declarations.end(), {instruction(kOpConstant, 4), floatType, id, bitsOf(value)});
        return id;
    };
    const std::uint32_t c255 = constant(255.0f), cHalf = constant(0.5f), cTop = constant(255.5f);
    declarations.insert(declarations.end(), {instruction(kOpSpecConstant, 4), floatType, refSpec, bitsOf(0.0f)});
    declarations.insert(declarations.end(), {instruction(kOpSpecConstant, 4), floatType, refNextSpec, bitsOf(1.0f)});
    std::uint32_t never = 0;
    if (function == 1) {
        never = bound++;
        declarations.insert(declarations.end(), {instruction(kOpConstantFalse, 3), boolType, never});
    }
    std::vector<std::uint32_t> test;
    auto emit = [&](std::uint32_t op, std::uint32_t type, std::uint32_t a, std::uint32_t b) {
        const std::uint32_t id = bound++;
        test.insert(test.end(), {instruction(op, 5), type, id, a, b});
        return id;
    };
    const std::uint32_t alpha = bound++;
    test.insert(test.end(), {instruction(kOpCompositeExtract, 5), floatType, alpha, storedValue, 3});
    const std::uint32_t scaled = emit(kOpFAdd, floatType, emit(kOpFMul, floatType, alpha, c255), cHalf);
    const std::uint32_t low = emit(kOpFOrdLessThan, boolType, scaled, cHalf);
    std::uint32_t t = bound++;
    test.insert(test.end(), {instruction(kOpSelect, 6), floatType, t, low, cHalf, scaled});
    const std::uint32_t high = emit(kOpFOrdGreaterThan, boolType, t, cTop);
    const std::uint32_t clamped = bound++;
    test.insert(test.end(), {instruction(kOpSelect, 6), floatType, clamped, high, cTop, t});
    t = clamped;
    std::uint32_t pass = 0;
    switch (function) {
        case 1: pass = never; break;
        case 2: pass = emit(kOpFOrdLessThan, boolType, t, refSpec); break;
        case 3:
            pass = emit(kOpLogicalAnd, boolType, emit(kOpFOrdGreaterThanEqual, boolType, t, refSpec),
                        emit(kOpFOrdLessThan, boolType, t, refNextSpec));
            break;
        case 4: pass = emit(kOpFOrdLessThan, boolType, t, refNextSpec); break;
        case 5: pass = emit(kOpFOrdGreaterThanEqual, boolType, t, refNextSpec); break;
        case 6:
            pass = emit(kOpLogicalOr, boolType, emit(kOpFOrdLessThan, boolType, t, refSpec),
                        emit(kOpFOrdGreaterThanEqual, boolType, t, refNextSpec));
            break;
        case 7: pass = emit(kOpFOrdGreaterThanEqual, boolType, t, refSpec); break;
        default: return *why = "alpha function " + std::to_string(function) + " needs no test", false;
    }
    const std::uint32_t kill = bound++, rest = bound++;
    test.insert(test.end(), {instruction(kOpSelectionMerge, 3), rest, 0, instruction(kOpBranchConditional, 4), pass,
                             rest, kill, instruction(kOpLabel, 2), kill, instruction(kOpKill, 1),
                             instruction(kOpLabel, 2), rest});
    // Declarations go in front of the first function, decorations in front of the first
    // type (after the module's own annotations), the test right after the colour's store.
    out->clear();
    out->reserve(words.size() + decorations.size() + declarations.size() + test.size());
    out->insert(out->end(), words.begin(), words.begin() + std::ptrdiff_t(firstType));
    out->insert(out->end(), decorations.begin(), decorations.end());
    out->insert(out->end(), words.begin() + std::ptrdiff_t(firstType), words.begin() + std::ptrdiff_t(firstFunction));
    out->insert(out->end(), declarations.begin(), declarations.end());
    out->insert(out->end(), words.begin() + std::ptrdiff_t(firstFunction), words.begin() + std::ptrdiff_t(storeEnd));
    out->insert(out->end(), test.begin(), test.end());
    out->insert(out->end(), words.begin() + std::ptrdiff_t(storeEnd), words.end());
    (*out)[3] = bound;
    return true;
}

}  // namespace plat::gpu::detail
