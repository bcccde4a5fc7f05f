// libFuzzer entry over the many-draw controls that read arrays out of effect data: the object
// draw's groups, the footstep lists and the ribbons' polygon description. Input: the first
// byte picks the control, the rest is
// the effect image with the parameter block at its start. Construct must refuse what does
// not fit; what it accepts is stepped, drawn and torn down without leaving the image.
#include <app/common/effect/KaxControl/Controls/Common/ManyDrawObject.h>
#include <app/common/effect/KaxControl/Controls/Common/ManyGenerate.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawObject.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawSimpleContinualPolygon.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace Object = ManyGenerateDrawObject;
namespace Foot = ManyGenerateDrawFootStep;
namespace Poly = ManyGenerateDrawSimpleContinualPolygon;

// Memory for whichever control the input picks. Blocks come from aligned_alloc and go back through
// free, and a request above 64 MiB gets null, so a size taken from damaged data reaches the
// control as a failed allocation.
class Heap final : public ControlMemory {
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so sizes are rounded up to
    // 16: 17 becomes 32. The limit is tested first, which also keeps the added 15 from wrapping.
    void* allocate(std::size_t size) override { return size > (64u << 20) ? nullptr : std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void release(void* block) override { std::free(block); }
    const void* work() const override { return nullptr; }
};

// Reads every byte of a description it is handed, so a description outside the image shows.
class TouchingOps final : public ManyDrawObjectOps {
public:
    std::uint32_t sum = 0;
    // The caller must hand over kObjectDescriptionSize readable bytes. The callbacks that call
    // this repeat the full read, so a pointer that goes bad between setup and release shows at the
    // callback that gets it.
    void touch(const std::uint8_t* d) {
        for (std::uint32_t i = 0; i < kObjectDescriptionSize; ++i) sum += d[i];
    }
    bool check(const void*, const std::uint8_t* d) override {
        touch(d);
        return false;
    }
    // Clears the instance so that later callbacks are never handed uninitialised bytes.
    bool setup(const void*, const std::uint8_t* d, ObjectInstance& instance) override {
        touch(d);
        std::memset(instance.bytes, 0, sizeof instance.bytes);
        return true;
    }
    void release(const void*, const std::uint8_t* d, ObjectInstance&) override { touch(d); }
    void start(const std::uint8_t* d, const ObjectInstance&, ObjectAnimationState& state) override {
        std::memset(&state, 0, sizeof state);
        // Byte 40 sets the duration, from 5000 for 0 to 1280000 for 255; the added 1 keeps it
        // above zero.
        state.duration = static_cast<float>(d[40] + 1) * 5000.0f;
    }
    bool update(const void*, const std::uint8_t* d, ObjectInstance&, ObjectAnimationState&, std::int32_t,
                std::int32_t) override {
        touch(d);
        return true;
    }
    void bounds(const std::uint8_t*, float, ControlBounds& out) override { initBounds(out); }
    void prepare(const void*, const std::uint8_t* d, const ObjectInstance&) override { touch(d); }
    void draw(const ObjectDrawRecord& r) override { touch(r.description); }
    void scatter(const void*, const std::uint8_t* s, std::uint8_t, Vector& offset, Vector& velocity) override {
        // Touches both ends of an eight-byte span, so one that is cut short shows as well.
        sum += s[0] + s[7];
        offset = velocity = Vector(0, 0, 0, 0);
    }
    void startMotion(const std::uint8_t*, Vector&, std::uint8_t state[60]) override { std::memset(state, 0, 60); }
    void updateMotion(const void*, const std::uint8_t*, Vector&, Vector&, std::uint8_t[60], std::int32_t) override {}
};

class Emitter final : public ParticleEmitter {
public:
    // Emits at most 8 particles and never more than the room given: room 3 gives 3, room 100 gives
    // 8.
    std::int32_t emitCount(const ManyGenerateInputs&, std::int32_t, std::int32_t room) override { return room < 8 ? room : 8; }
    void emitOne(const ManyGenerateInputs&, ParticleHeader& p, bool) override { p.position = Vector(1, 2, 3, 1); }
    void move(const ManyGenerateInputs&, ParticleHeader&, void*, std::int32_t) override {}
};

const Matrix44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

}  // namespace

// Refused and accepted inputs both return 0. Nothing here compares results, so a fault shows only
// as a crash or a memory checker's report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    // Without a first byte there is no control to pick. One byte is enough and gives an empty
    // image.
    if (size < 1) return 0;
    // The image in its own block, so a read past it is caught.
    std::vector<std::uint8_t> image(data + 1, data + size);
    // The span only points into the image, which therefore has to outlive the state built over it.
    const ImageSpan span{image.data(), static_cast<std::uint32_t>(image.size())};
    TouchingOps ops;
    Emitter emitter;
    setManyDrawObjectOps(&ops);
    setParticleEmitter(&emitter);
    Heap memory;
    // The fixed seed makes a failing input repeat the same run.
    EffectRandom random(7);
    const std::uint8_t generator[8] = {};
    // The remainder picks the control: 2 the ribbons, 1 the footsteps, 0 the object draw, so a
    // first byte of 5 runs the ribbons.
    if (data[0] % 3 == 2) {
        Poly::PolygonParameters parameters;
        Poly::PolygonState state{};
        // The order of the tests matters: construct sees only parameters that were read and are
        // within the limit, and destruct runs only after construct succeeded.
        if (Poly::readParameters(parameters, span.base, span.size) && parameters.maxCount <= 4096 &&
            Poly::construct(state, parameters, span, 0, memory)) {
            for (int f = 0; f < 3; ++f)
                Poly::calc(state, parameters, 5000, ManyGenerateInputs{generator, nullptr, nullptr}, random, nullptr);
            Poly::destruct(state, memory);
        }
    } else if (data[0] % 3 == 1) {
        Foot::FootStepData footData;
        Foot::FootStepState state{};
        if (Foot::readParameters(footData, span.base, span.size) && Foot::construct(state, footData, span, memory)) {
            // Nine footsteps with materials 0, 3, up to 24. Their marks run 0, 3, 6, 1, 4, 7, 2,
            // 5, 0, so all eight values occur.
            for (std::int32_t m = 0; m < 27; m += 3) {
                Foot::FootStepRequest r;
                r.materialIndex = m;
                r.footMark = m % 8;
                Foot::footStep(state, footData, r, random, nullptr);
            }
            Foot::calc(state, footData, 5000, random, nullptr);
            Foot::draw(state, Vector(1, 1, 1, 1), kIdentity, nullptr);
            Foot::destruct(state, memory);
        }
    } else {
        Object::ObjectParameters parameters;
        Object::ObjectState state{};
        // Keep the array small: capacity is data too.
        if (Object::readParameters(parameters, span.base, span.size) && parameters.maxCount <= 4096 &&
            Object::construct(state, parameters, span, 0, memory)) {
            // Three steps make 15000 in total, so durations from byte 40 values 0 to 2 fit within
            // the run and larger ones outlast it.
            for (int f = 0; f < 3; ++f)
                Object::calc(state, parameters, span.base, 5000, ManyGenerateInputs{generator, nullptr, nullptr},
                             &kIdentity, random, nullptr);
            Object::draw(state, parameters, Vector(1, 1, 1, 1), kIdentity, &kIdentity, nullptr);
            Object::destruct(state, memory);
        }
    }
    // Both registered objects are locals of this call, so they are unregistered before they go out
    // of scope.
    setParticleEmitter(nullptr);
    setManyDrawObjectOps(nullptr);
    return 0;
}
