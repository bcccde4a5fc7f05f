// libFuzzer entry over the leaf controls' record readers: the input is cut into a parent and
// a child record of each leaf control, which are read, constructed and merged, and the leaves
// stepped a few frames over a neutral effect.
#include <app/common/effect/KaxControl/Controls/ColorRGBALeafEx/ColorRGBALeafEx.h>
#include <app/common/effect/KaxControl/Controls/LeafLifeEx/LeafLifeEx.h>
#include <app/common/effect/KaxControl/Controls/LeafMatrix/LeafMatrixFull.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace C = vireo::effect::KaxControl::Controls;

// A clock the caller moves by setting now. The stop request is derived from that clock, so
// clearToldToStop cannot lower it: once now passes 200000 it stays up until the time is set back.
class Effect final : public C::LeafLifeEx::LifeEffect {
public:
    std::int32_t now = 0;
    std::int32_t elapsed() const override { return now; }
    std::int32_t endTime() const override { return 300000; }
    bool hasContinuation() const override { return false; }
    bool toldToStop() const override { return now > 200000; }
    void clearToldToStop() override {}
    void endRun() override {}
    void addFrameTime(std::int32_t) override {}
    void addStartDelay(std::int32_t) override {}
};

// Neutral surroundings: every joint and the actor itself are the identity, the scale is 1, no
// ground is found, and scaleFactor hands back its third argument unchanged.
class World final : public C::LeafMatrix::LeafMatrixWorld {
public:
    std::int32_t now = 0;
    std::int32_t elapsed() const override { return now; }
    bool jointMatrix(std::int32_t, C::Matrix44& out) const override {
        out = actorMatrix();
        return true;
    }
    C::Matrix44 actorMatrix() const override { return C::Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
    bool actorScale(C::Vector& out) const override {
        out = C::Vector(1, 1, 1, 1);
        return true;
    }
    float scaleFactor(const C::Vector&, std::uint8_t, float a, float) const override { return a; }
    bool groundBelow(const C::Vector&, float& height) const override {
        height = 0;
        return false;
    }
    float stageHeight() const override { return 0; }
    bool managerModeSet() const override { return false; }
};

// Exactly size bytes from the input (zeros past its end), in a buffer of that size.
std::vector<std::uint8_t> take(const std::uint8_t*& data, std::size_t& left, std::size_t size) {
    std::vector<std::uint8_t> out(size, 0);
    // A short input still yields a full record. With 10 bytes left and a size of 16, 10 are
    // copied, 6 stay zero and left becomes 0; every later call then returns only zeros.
    const std::size_t n = left < size ? left : size;
    // memcpy must not be given a null pointer even for zero bytes, and an empty input may come
    // with one.
    if (n) std::memcpy(out.data(), data, n);
    // Both cursor values are the caller's own, passed by reference, so successive calls cut
    // successive records.
    data += n;
    left -= n;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The initialiser of a local static runs once per process, so the printer is switched off on
    // the first input, before any reader can log.
    static const bool quiet = [] {
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->SetEnabled(false);
        return true;
    }();
    (void)quiet;
    // Built anew with the same argument each time, so no generator state leaks from one input into
    // the next and a failing input can be replayed alone.
    C::EffectRandom random(1);
    {
        // The order of the take calls fixes which bytes feed which record. Adding or moving one
        // shifts all records after it and changes what saved inputs mean.
        const auto parent = take(data, size, C::LeafLifeEx::kRecordSize);
        const auto child = take(data, size, C::LeafLifeEx::kRecordSize);
        Effect effect;
        C::LeafLifeEx::LeafLifeExWork work{};
        C::LeafLifeEx::leafConstruct(work, child.data(), &effect, random);
        // Eight steps, 0 to 350000. The stop request is first seen at 250000, since 200000 is not
        // yet above the limit; 300000 lands exactly on the end time and 350000 lies past it.
        for (std::int32_t t = 0; t < 400000; t += 50000) {
            effect.now = t;
            C::LeafLifeEx::calc(work, &effect);
        }
        C::LeafLifeEx::LeafRecord out;
        // Both records are read again from the raw bytes, so the stepping above has no influence
        // on the merge.
        C::LeafLifeEx::mergeRecords(out, C::LeafLifeEx::readRecord(parent.data()), C::LeafLifeEx::readRecord(child.data()));
    }
    {
        const auto parent = take(data, size, C::ColorRGBALeafEx::kRecordSize);
        const auto child = take(data, size, C::ColorRGBALeafEx::kRecordSize);
        C::ColorRGBALeafEx::ColorLeafExWork work{};
        C::ColorRGBALeafEx::leafConstruct(work, child.data());
        C::ColorRGBALeafEx::ColourFrame frame;
        // Leaf, view and effect share one matrix: no rotation, and a translation of -5 along z in
        // the last row.
        frame.leaf = frame.view = frame.effect = C::Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}};
        C::ColorRGBALeafEx::computeColour(work, frame, nullptr);
        C::ColorRGBALeafEx::LeafRecord out;
        C::ColorRGBALeafEx::mergeRecords(out, C::ColorRGBALeafEx::readRecord(parent.data()),
                                         C::ColorRGBALeafEx::readRecord(child.data()));
    }
    {
        const auto parent = take(data, size, C::LeafMatrix::kRandRecordSize);
        const auto child = take(data, size, C::LeafMatrix::kRandRecordSize);
        // The flag true goes with records cut at kRandRecordSize, here and in mergeRecords below;
        // change size and flag together.
        const C::LeafMatrix::MatrixRecord p = C::LeafMatrix::readRecord(parent.data(), true);
        const C::LeafMatrix::MatrixRecord c = C::LeafMatrix::readRecord(child.data(), true);
        World world;
        C::LeafMatrix::LeafMatrixWork work{};
        // The & binds tighter than the ?:, so the low bit of elementName decides: 3 passes 0 and 4
        // passes -1, which lets the input reach both values.
        C::LeafMatrix::leafConstruct(work, c, c.elementName & 1 ? 0 : -1, world, &random);
        // Construction ran at time 0; moving the clock first gives update a gap of 60000 to work
        // with.
        world.now = 60000;
        C::LeafMatrix::update(work, world);
        C::LeafMatrix::MatrixRecord out;
        C::LeafMatrix::mergeRecords(out, p, c, true);
    }
    return 0;
}
