/*
 * Runs a pool of particles in which each one is drawn as the same animated model, posed and placed
 * anew per particle. construct finds the model, allocates the particle array and turns the size
 * parameters into cubic coefficients, all kept in AnmState. calc then stores the frame's
 * orientation and lets the shared driver call onNew for births and onBlock for ageing, and draw
 * walks the same array with drawBlock. draw uses the orientation that the last calc left, so calc
 * has to run first in a frame. describe connects these steps to the effect engine through the slot
 * functions at the end.
 */
#include "ManyGenerateDrawAnmFilter.h"

#include "../Common/ControlCommon.h"
#include "../Utility.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawAnmFilter {

namespace {

using Slots = ManyGenerateDrawSlots<AnmWork, AnmParameters>;

constexpr float kDegrees = 3.14159265f / 180.0f;
// An array element is the header, then motionSize bytes of motion data, then AnmData; this is
// where the motion data starts.
constexpr std::uint32_t kDataOffset = sizeof(ParticleHeader);

// No model of effect data can be posed and drawn here yet: every lookup answers none.
class AbsentModels final : public AnmModelSource {
public:
    // exchange returns the earlier value, so the message is printed once however many controls ask
    // and from whichever thread. The null result makes construct fail.
    AnmModel* find(const void*, const std::uint8_t*) override {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect animation filter: no model source installed\n");
        return nullptr;
    }
};
AbsentModels gAbsent;
// Null until a source is installed, and construct then falls back on gAbsent. Installing another
// one later does not touch states already built, which keep the model they found.
std::atomic<AnmModelSource*> gSource{nullptr};

// A zero vector comes back as zero instead of dividing by zero. facing and orientationMatrix test
// for exactly that result to choose a substitute axis.
Vector normalize3(const Vector& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0.0f ? Vector(v.x / n, v.y / n, v.z / n, 0.0f) : Vector(0, 0, 0, 0);
}
Vector cross(const Vector& a, const Vector& b) {
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
Matrix44 identity() { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// A frame from its facing axis z and an up hint: x = up x z, y = z x x.
Matrix44 facing(const Vector& z, const Vector& upHint) {
    Matrix44 m = identity();
    Vector x = normalize3(cross(upHint, z));
    // A zero cross product means the hint is parallel to z. The x axis stands in so that row 0
    // keeps unit length.
    if (x.x == 0.0f && x.y == 0.0f && x.z == 0.0f) x = Vector(1, 0, 0, 0);
    const Vector y = normalize3(cross(z, x));
    m.row[0] = x;
    m.row[1] = y;
    m.row[2] = Vector(z.x, z.y, z.z, 0.0f);
    return m;
}

// Reaches onNew and onBlock through the driver's untyped context pointer. It lives on the stack of
// calc, so neither may keep a pointer to it past the call.
struct CalcContext {
    AnmState* state;
    const AnmParameters* parameters;
    const ManyGenerateInputs* inputs;
    EffectRandom* random;
    FadeRecord fade;
    float speed;
};

// Rolls a new particle's random traits once; onBlock and drawBlock only read or advance them
// later. The values come from one random sequence, so reordering these lines changes what every
// trait receives for the same sequence.
void onNew(void* context, ParticleHeader& particle) {
    auto* c = static_cast<CalcContext*>(context);
    const AnmParameters& p = *c->parameters;
    EffectRandom& random = *c->random;
    AnmData& d = anmData(&particle, c->state->motionSize);
    // Clearing first puts the age at 0, so a reused element does not inherit the age of the
    // particle that held it before.
    d = AnmData{};
    d.life = particleLifeTicks(random, p.lifeFrames, p.lifeRandomFrames);
    d.fade = 1.0f;
    // Frames become ticks here because onBlock advances the time in ticks. A start of 10 frames
    // with a random range of 4 and a roll of 0.5 begins 12 frames in.
    d.animationTime =
        static_cast<std::int32_t>((randomUnit(random) * p.animStartRandomFrames + p.animStartFrames) * kTicksPerFrame);
    // Kept as a factor that drawBlock multiplies into the scale, where -1 mirrors the model along
    // that axis.
    d.flipY = static_cast<std::int8_t>(randomSign(random, p.flipY));
    d.flipX = static_cast<std::int8_t>(randomSign(random, p.flipX));
    d.angle = randomUnit(random) * p.spinRandom;
    d.angleStep = randomUnit(random) * p.spinSpeedRandom;
    d.sizeOffset = randomUnit(random) * p.sizeRandom;
}

void onBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<CalcContext*>(visit.context);
    AnmState& s = *c->state;
    LinkArray& block = *visit.block;
    for (std::int32_t i = firstParticle(block); i >= 0;) {
        // The successor is read before the particle can be released, since the link of a released
        // element can no longer be relied on.
        const std::int32_t next = nextParticle(block, i);
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        AnmData& d = anmData(particle, s.motionSize);
        d.age += visit.elapsedTicks;
        // Tested before the motion, so a particle that expires in this step is neither moved nor
        // counted in the bounds.
        if (d.age >= d.life) {
            releaseParticle(block, i);
        } else {
            moveParticle(*c->inputs, *particle, reinterpret_cast<std::uint8_t*>(particle) + kDataOffset,
                         visit.elapsedTicks);
            // Adds one step per call whatever the elapsed ticks, as angleStep is in degrees an
            // update.
            d.angle += d.angleStep;
            d.fade = computeFade(c->fade, d.age, d.life);
            // The cast drops the fraction: a speed of 0.5 over 5 ticks adds 2.
            d.animationTime += static_cast<std::int32_t>(c->speed * static_cast<float>(visit.elapsedTicks));
            wrapAnimationTime(&d.animationTime, s.frameCount, s.loopMode);
            widenBounds(*visit.bounds, particle->position);
        }
        i = next;
    }
}

struct DrawContext {
    AnmState* state;
    const AnmParameters* parameters;
    Vector unitColour;
    const Matrix44* view;
};

// Builds a matrix and a colour for each particle of the block and passes them to the one shared
// model. Particle data is only read here, so drawing twice without a calc gives the same picture.
void drawBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<DrawContext*>(visit.context);
    AnmState& s = *c->state;
    const AnmParameters& p = *c->parameters;
    LinkArray& block = *visit.block;
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        AnmData& d = anmData(particle, s.motionSize);
        // The part of the life already spent, which is the curve parameter for sizeAt. A life of 0
        // or less gives 0 instead of a division by zero.
        const float t = d.life > 0 ? static_cast<float>(d.age) / static_cast<float>(d.life) : 0.0f;
        Vector size = sizeAt(s, t);
        // One offset serves the three axes and is added, not multiplied: (1, 2, 1) with 0.5
        // becomes (1.5, 2.5, 1.5).
        size = Vector(size.x + d.sizeOffset, size.y + d.sizeOffset, size.z + d.sizeOffset, 0.0f);
        // Skips only when all three are zero, so a flat card with no depth is still drawn.
        if (size.x == 0.0f && size.y == 0.0f && size.z == 0.0f) continue;
        // Scale, then the spin about z, then the frame's orientation (row vectors).
        const float a = d.angle * kDegrees, cs = std::cos(a), sn = std::sin(a);
        const float sx = d.flipX * size.x, sy = d.flipY * size.y;
        // Row r is where model axis r ends up. A spin of 90 degrees with sizes 2 and 3 and no flip
        // sends x to (0, 2, 0) and y to (-3, 0, 0).
        const Vector rows[3] = {Vector(cs * sx, sn * sx, 0, 0), Vector(-sn * sy, cs * sy, 0, 0), Vector(0, 0, size.z, 0)};
        Matrix44 m = identity();
        for (int r = 0; r < 3; ++r) m.row[r] = transformDirection(rows[r], s.orientation);
        // Without bit 3 the position is in the frame's own space and goes through the whole
        // orientation matrix. With it the position is used as stored, while the scaled and spun
        // rows are oriented in both cases.
        const Vector at = (p.flags & 0x8) ? particle->position
                                          : transformPoint(Vector(particle->position.x, particle->position.y,
                                                                  particle->position.z, 1.0f), s.orientation);
        m.row[3] = Vector(at.x, at.y, at.z, 1.0f);
        // The camera is the origin of view space, so the length of this vector is the distance
        // from it.
        const Vector viewAt = transformPoint(Vector(at.x, at.y, at.z, 1.0f), *c->view);
        const float distance = std::sqrt(viewAt.x * viewAt.x + viewAt.y * viewAt.y + viewAt.z * viewAt.z);
        const float distanceFade = cameraDistanceFade(p, distance);
        const float frames = static_cast<float>(d.age) / static_cast<float>(kTicksPerFrame);
        const float unit[4] = {c->unitColour.x, c->unitColour.y, c->unitColour.z, c->unitColour.w};
        float colour[4];
        // The drift is counted in frames of age: a start of 1 with -0.02 a frame is 0.5 after 25
        // frames, before the unit's colour scales it.
        for (int k = 0; k < 4; ++k) colour[k] = (p.colourStart[k] + p.colourPerFrame[k] * frames) * unit[k];
        // The stronger fade wins and the two are not multiplied: 0.5 by distance and 0.8 by life
        // leaves half the alpha.
        colour[3] *= std::min(distanceFade, d.fade);
        // A copy is wrapped, so the stored time stays as calc left it. The negated comparison
        // below also skips an alpha that is not a number.
        std::int32_t time = d.animationTime;
        if (!(colour[3] > 0.0f) || !wrapAnimationTime(&time, s.frameCount, s.loopMode) || !s.model) continue;
        s.model->draw(static_cast<float>(time) / static_cast<float>(kTicksPerFrame), m, colour,
                      blendModeCode(p.blendMode), p.settings);
    }
}

}  // namespace

void setAnmModelSource(AnmModelSource* source) { gSource.store(source); }

// One size check covers the fixed offsets indexed below, the last being byte 188 of 189. On false,
// out is left untouched.
bool readParameters(AnmParameters& out, const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kParameterSize) return false;
    out.settings = readDrawSettings(block);
    out.fadeInFrames = readU16(block + 26);
    out.nearFadeEnd = readF32(block + 28);
    // Each vector fills three floats of a 16-byte row. The fourth float of these rows, at 44, 60,
    // 76 and 92, holds a separate scalar read further down.
    for (int i = 0; i < 3; ++i) {
        out.sizeStart[i] = readF32(block + 32 + 4 * i);
        out.sizeEnd[i] = readF32(block + 48 + 4 * i);
        out.sizeSlopeStart[i] = readF32(block + 64 + 4 * i);
        out.sizeSlopeEnd[i] = readF32(block + 80 + 4 * i);
    }
    out.maxCount = readS32(block + 44);
    out.lifeFrames = readS32(block + 60);
    out.lifeRandomFrames = readS32(block + 76);
    out.nearFadeStart = readF32(block + 92);
    readF32x4(out.colourStart, block + 96);
    readF32x4(out.colourPerFrame, block + 112);
    // Points into the block instead of copying, so the parameters must not outlive it.
    out.model = block + 128;
    out.flags = block[148];
    out.billboard = block[157];
    out.fadeOutFrames = readU16(block + 158);
    out.farFadeStart = readF32(block + 160);
    out.farFadeEnd = readF32(block + 164);
    out.sizeRandom = readF32(block + 168);
    out.spinRandom = readF32(block + 172);
    out.spinSpeedRandom = readF32(block + 176);
    out.animStartFrames = readU16(block + 180);
    out.animStartRandomFrames = readU16(block + 182);
    out.flipX = block[185];
    out.flipY = block[186];
    out.blendMode = block[187];
    out.loopMode = block[188];
    return true;
}

// motionSize has to be the value given to construct, which sized the elements with it; another
// value would land in the motion data or past the element.
AnmData& anmData(void* element, std::uint16_t motionSize) {
    return *reinterpret_cast<AnmData*>(static_cast<std::uint8_t*>(element) + kDataOffset + motionSize);
}

// Multiplying by the basis once leaves sizeAt a plain polynomial per particle. The order of points
// (start, start slope, end slope, end) has to match the columns of the basis.
void buildSizeCurve(float out[3][4], const AnmParameters& p) {
    float basis[16];
    hermiteBasis(basis);
    for (int axis = 0; axis < 3; ++axis) {
        const float points[4] = {p.sizeStart[axis], p.sizeSlopeStart[axis], p.sizeSlopeEnd[axis], p.sizeEnd[axis]};
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += basis[4 * r + k] * points[k];
            out[axis][r] = sum;
        }
    }
}

// With start 1, end 3 and flat slopes an axis has the coefficients -4, 6, 0, 1, so t = 0.5 gives
// -0.5 + 1.5 + 1 = 2.
Vector sizeAt(const AnmState& s, float t) {
    const float powers[4] = {t * t * t, t * t, t, 1.0f};
    float v[3];
    for (int axis = 0; axis < 3; ++axis) {
        v[axis] = 0.0f;
        for (int r = 0; r < 4; ++r) v[axis] += s.curve[axis][r] * powers[r];
    }
    return Vector(v[0], v[1], v[2], 0.0f);
}

float cameraDistanceFade(const AnmParameters& p, float d) {
    // Runs first, which also keeps the ramps from dividing by zero: where a ramp's two ends are
    // equal, no distance reaches it. With a near ramp from 1 to 3, distance 2 gives 0.5. A
    // farFadeEnd of 0 hides everything.
    if (d <= p.nearFadeStart || d >= p.farFadeEnd) return 0.0f;
    if (d < p.nearFadeEnd) return (d - p.nearFadeStart) / (p.nearFadeEnd - p.nearFadeStart);
    if (d > p.farFadeStart) return 1.0f - (d - p.farFadeStart) / (p.farFadeEnd - p.farFadeStart);
    return 1.0f;
}

Matrix44 orientationMatrix(std::uint8_t billboard, const Matrix44& view, const Matrix44& unit) {
    if (billboard == 0) return unit;
    Matrix44 inverse;
    // A view that cannot be inverted is treated as a camera at the origin without rotation.
    if (!view.inverseGeneral(inverse)) inverse = identity();
    const Vector camera = inverse.row[3];
    const Vector up(0, 1, 0, 0);
    Matrix44 m = identity();
    switch (billboard) {
    case 1:  // the camera's rotation: the card faces the screen
        for (int r = 0; r < 3; ++r) m.row[r] = Vector(inverse.row[r].x, inverse.row[r].y, inverse.row[r].z, 0.0f);
        return m;
    case 2: {  // upright, turned about y like the camera's facing
        Vector z = normalize3(Vector(inverse.row[2].x, 0.0f, inverse.row[2].z, 0.0f));
        // A camera looking straight up or down has no heading once y is dropped, so a fixed one is
        // used.
        if (z.x == 0.0f && z.z == 0.0f) z = Vector(0, 0, 1, 0);
        return facing(z, up);
    }
    case 3: {  // toward the camera from the unit's position
        Vector z = normalize3(Vector(camera.x - unit.row[3].x, camera.y - unit.row[3].y, camera.z - unit.row[3].z, 0));
        if (z.x == 0.0f && z.y == 0.0f && z.z == 0.0f) z = Vector(0, 0, 1, 0);
        // Near the vertical the usual up hint is almost parallel to z and the cross product would
        // be close to zero, so the z axis serves as the hint there.
        return facing(z, std::fabs(z.y) > 0.999f ? Vector(0, 0, 1, 0) : up);
    }
    case 4: {  // upright toward the camera from the unit's position
        Vector z = normalize3(Vector(camera.x - unit.row[3].x, 0.0f, camera.z - unit.row[3].z, 0));
        if (z.x == 0.0f && z.z == 0.0f) z = Vector(0, 0, 1, 0);
        return facing(z, up);
    }
    // A mode above 4 behaves like mode 0.
    default:
        return unit;
    }
}

// Starts from a cleared state and sets it up in steps; draw tests the model and the array, so a
// state left by a failure draws nothing.
bool construct(AnmState& state, const AnmParameters& parameters, std::uint16_t motionSize, ControlMemory& memory) {
    const void* work = memory.work();
    state = AnmState{};
    initBounds(state.bounds);
    state.motionSize = motionSize;
    state.orientation = identity();
    AnmModelSource* source = gSource.load();
    state.model = (source ? source : &gAbsent)->find(work, parameters.model);
    if (!state.model) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    state.frameCount = state.model->frameCount();
    state.loopMode = parameters.loopMode;
    // Has to precede the cast to unsigned below, where -1 would ask for over four billion
    // elements.
    if (parameters.maxCount < 0) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        state = AnmState{};
        return false;
    }
    state.particles = createLinkArray(memory, static_cast<std::uint32_t>(parameters.maxCount),
                                      kDataOffset + motionSize + sizeof(AnmData));
    if (!state.particles) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        state = AnmState{};
        return false;
    }
    buildSizeCurve(state.curve, parameters);
    return true;
}

// Frees only the array. The model was obtained from its source and is not released here.
void destruct(AnmState& state, ControlMemory& memory) {
    destroyLinkArray(memory, state.particles);
    state.particles = nullptr;
}

void calc(AnmState& state, const AnmParameters& parameters, std::int32_t elapsedTicks, float animationSpeed,
          const ManyGenerateInputs& inputs, const Matrix44& view, const Matrix44& unit, EffectRandom& random,
          const void* work) {
    // Kept in the state because draw is not given the unit's matrix.
    state.orientation = orientationMatrix(parameters.billboard, view, unit);
    CalcContext context{&state, &parameters, &inputs, &random,
                        makeFadeRecord(parameters.fadeInFrames, parameters.fadeOutFrames), animationSpeed};
    Slots::runFrame(state, &context, onNew, onBlock, nullptr, elapsedTicks, true, inputs, work);
}

void draw(AnmState& state, const AnmParameters& parameters, const Vector& unitColour, const Matrix44& view) {
    if (!state.particles || !state.model) return;
    DrawContext context{&state, &parameters, unitColour, &view};
    ParticleBlockVisit visit;
    visit.context = &context;
    forEachParticleBlock(visit, state.particles, drawBlock);
}

namespace {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

bool calcSlot(void* work, std::int32_t elapsed) {
    auto* w = static_cast<AnmWork*>(work);
    AnmParameters p;
    if (!Slots::parameters(work, p, readParameters)) return false;
    Matrix44 view;
    S::GetViewMatrix_Static(work, view);
    // Links may be absent: without them the speed is 1 and the unit's matrix is the identity.
    calc(w->state, p, elapsed, w->speed ? w->speed->x : 1.0f, Slots::inputs(*w),
         view, w->matrix ? *w->matrix : identity(), Slots::random(), work);
    return true;
}
void drawSlot(void* work, void*) {
    auto* w = static_cast<AnmWork*>(work);
    AnmParameters p;
    if (!Slots::parameters(work, p, readParameters)) return;
    Matrix44 view;
    S::GetViewMatrix_Static(work, view);
    draw(w->state, p, Slots::unitColour(*w), view);
}
// Reports a box over the whole float range in place of the gathered bounds, so no test against it
// can place the control outside.
bool boundsSlot(void*, void* report) {
    const float big = std::numeric_limits<float>::max();
    ControlBounds everywhere{Vector(-big, -big, -big, 1), Vector(big, big, big, 1)};
    return Slots::reportBounds(report, identity(), everywhere);
}

}  // namespace

void describe(ControlModule& module) {
    Slots::describeLayout(module, 7, 0x80233, 0, kParameterSize);
    // The one parameter, the animation speed, stands before the links.
    module.parameterTableOffset = offsetof(AnmWork, speed);
    module.parameterCount = 1;
    module.handlers.construct = Slots::constructSlot<readParameters>;
    module.handlers.destruct = Slots::destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.draw = drawSlot;
    module.handlers.bounds = boundsSlot;
    module.handlers.debugPrint = Slots::debugPrintSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawAnmFilter
