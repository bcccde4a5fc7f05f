// libFuzzer entry over the readers of effect-control parameter data: the input's first byte
// picks a reader, the rest is the data it reads (with its true size), and what they accept
// is run one step so counts and offsets from the data are exercised too.
#include <app/common/effect/KaxControl/Controls/ColorRGBABlink/ColorRGBABlink.h>
#include <app/common/effect/KaxControl/Controls/Common/Base/BoundBase.h>
#include <app/common/effect/KaxControl/Controls/FilterRadialBlurCircle/FilterRadialBlurCircle.h>
#include <app/common/effect/KaxControl/Controls/MatrixCameraMoveVec/MatrixCameraMoveVec.h>
#include <app/common/effect/KaxControl/Controls/Thunder/Thunder.h>
#include <app/common/effect/KaxControl/Controls/WeaponLocus/WeaponLocus.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace C = vireo::effect::KaxControl::Controls;

// Four bytes that do not fit at the offset read as 0 instead of failing: with size 6 and at 4, 8
// exceeds 6, so the result is 0. Callers rely on that, because a count of 0 makes them skip the
// data.
std::int32_t readS32(const std::uint8_t* data, std::size_t size, std::size_t at) {
    std::int32_t v = 0;
    if (at + 4 <= size) std::memcpy(&v, data + at, 4);
    return v;
}

// The host that updateBound calls back into. Every ground cast hits at height 0, wherever the
// position is, and unit ends and child spawns are dropped, so the steps change nothing outside the
// state, the position and this generator.
class NoGround final : public C::BoundHost {
public:
    C::EffectRandom rng;
    bool castGround(const C::Vector&, float& height) override {
        height = 0.0f;
        return true;
    }
    void endUnit() override {}
    void generateChild(const std::uint8_t*, const C::Vector&) override {}
    C::EffectRandom& random() override { return rng; }
    const void* work() const override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // This byte serves twice: its remainder by 6 picks the reader, and in the bound case its top
    // bit picks the kind. For example 0 gives case 0 with kind 1, while 132 also gives case 0 (132
    // = 22 * 6) but with kind 2.
    const std::uint8_t pick = data[0];
    std::vector<std::uint8_t> bytes(data + 1, data + size);  // exactly the data's size
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // A one-byte input leaves the vector empty, so n is 0 and b may be null; the readers must
    // check n before they touch b.
    const std::uint8_t* b = bytes.data();
    switch (pick % 6) {
        case 0: {
            C::BoundSettings s{};
            if (!C::readBoundSettings(b, n, s)) break;
            NoGround host;
            C::BoundState state{};
            const std::uint8_t kind = static_cast<std::uint8_t>(1 + (pick >> 7));
            if (!C::initBoundState(s, kind, &state, host.rng)) break;
            float position[4] = {0, 0, 0, 1};
            // State and position carry over between the four steps, so the later ones start from
            // values that the input has already shaped.
            for (int i = 0; i < 4; ++i) C::updateBound(host, s, kind, &state, 5000, position, nullptr);
            break;
        }
        case 1: {
            namespace BL = C::ColorRGBABlink;
            BL::BlinkParameters p{};
            if (!BL::readBlinkParameters(b, n, p)) break;
            C::EffectRandom random;
            BL::BlinkState state;
            BL::construct(state, p, random);
            for (int i = 0; i < 4; ++i) BL::step(state, p, random, 5000, nullptr);
            break;
        }
        case 2: {
            namespace WL = C::WeaponLocus;
            const std::int32_t count = readS32(b, n, 0);
            // The count has to fit the fixed array below. The test on n keeps the unsigned n - 4
            // from wrapping: 3 - 4 would be passed on as 4294967295 bytes.
            if (count < 1 || count > WL::kMaxPoints || n < 4) break;
            WL::WeaponPoint points[WL::kMaxPoints];
            WL::readWeaponPoints(b + 4, n - 4, count, points);
            break;
        }
        case 3: {
            namespace TH = C::Thunder;
            const std::int32_t count = readS32(b, n, 0);
            // An out-of-range count leaves order empty, yet the raw count is still passed on, so
            // sortListIndices itself has to refuse it before writing any index.
            std::vector<std::int32_t> order(count > 0 && count <= TH::kMaxListItems ? count : 0);
            if (n >= 4)
                TH::sortListIndices(nullptr, b + 4, n - 4, count, TH::kColourEntrySize, TH::kColourKeyOffset,
                                    TH::kColourTooMany, order.data());
            // The bound keeps a large count from turning into a huge allocation: 4095 is still
            // read, while 4096 leaves the vector empty and skips the reader.
            std::vector<TH::NormalPoint> points(count > 0 && count < 4096 ? count : 0);
            if (n >= 4 && !points.empty()) TH::readNormalPoints(b + 4, n - 4, count, points.data());
            break;
        }
        case 4: {
            namespace RB = C::FilterRadialBlurCircle;
            const std::int32_t rings = readS32(b, n, 0), points = readS32(b, n, 4);
            std::uint16_t indices[RB::kIndexLimit];
            // The index buffer is written only for a ring and point count that acceptsCircle lets
            // through; its capacity goes along as the write limit.
            if (RB::acceptsCircle(nullptr, rings, points)) RB::writeCircleIndices(rings, points, indices, RB::kIndexLimit);
            break;
        }
        default: {
            namespace CM = C::MatrixCameraMoveVec;
            // Left without an initialiser, so p may be used only after the reader has returned
            // true.
            CM::CameraMoveParameters p;
            if (!CM::readCameraMoveParameters(b, n, p)) break;
            CM::CameraMoveState state;
            const C::Matrix44 view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
            for (int i = 0; i < 3; ++i) CM::step(state, p, view, 5000);
            break;
        }
    }
    return 0;
}
