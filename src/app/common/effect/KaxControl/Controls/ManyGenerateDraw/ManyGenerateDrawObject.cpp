/*
 * Runs particles that carry a randomly chosen group of animated objects, from birth to drawing.
 * construct checks the groups in the effect image, fills one memory block with instances, group
 * table, sort items and counts, then creates the particle array; destruct undoes this. calc passes
 * onNew and onBlock to Slots::runFrame: onNew picks a group and starts its animations, onBlock
 * ages, moves and sorts the particles of one block. draw walks the sort items and counts that
 * onBlock left, so it shows the last calc. Particles of the same group share its instances, while
 * animation states lie inside the particle's own element.
 */
#include "ManyGenerateDrawObject.h"

#include "../Utility.h"
#include "ManyGenerateDrawPoint.h"
#include "ManyGenerateDrawSlots.h"

#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawObject {

namespace {

using Slots = ManyGenerateDrawSlots<ObjectWork, ObjectParameters>;

using Quaternion = Varn::Kiva::Engine::Math::Quaternion;
constexpr std::uint32_t kHeaderBytes = sizeof(ParticleHeader);

// With space 1 an element also holds 16 bytes of scale and 16 of orientation. The element size in
// construct and the accessors below both go through this function, so they agree as long as
// state.space does not change after construct.
std::uint32_t orientationBytes(const ObjectState& state) { return state.space == 1 ? 32u : 0u; }

// Length of the x, y and z parts only; w is ignored.
float rowLength(const Vector& r) { return std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z); }

int compareAscending(const void* a, const void* b) {
    const std::int32_t x = static_cast<const SortItem*>(a)->age, y = static_cast<const SortItem*>(b)->age;
    // Yields -1, 0 or 1 from two comparisons. A plain x - y could overflow for ages far apart.
    return (x > y) - (x < y);
}
// Swapping the arguments reverses the order, so the oldest particle comes first.
int compareDescending(const void* a, const void* b) { return compareAscending(b, a); }

const std::uint8_t* description(const GroupEntry& group, std::int32_t j) {
    return group.descriptions + static_cast<std::size_t>(j) * kObjectDescriptionSize;
}

// Carries the arguments of calc through the void pointer that onNew and onBlock receive. It lives
// on the stack of calc, so its pointers hold only for that one runFrame call.
struct CalcContext {
    ObjectState* state;
    const ObjectParameters* parameters;
    const ManyGenerateInputs* inputs;
    const Matrix44* unitMatrix;
    EffectRandom* random;
    const void* work;
};

// Sets up a new particle in an element whose layout depends on state.space and motionSize. Age
// starts at 0 and life becomes the longest duration among the group's animations, so the particle
// stays until its last object has finished.
void onNew(void* context, ParticleHeader& particle) {
    auto* c = static_cast<CalcContext*>(context);
    ObjectState& s = *c->state;
    float u = randomUnit(*c->random);
    std::int32_t chosen = -1;
    // Takes weights off the random number until it reaches zero or less. With weights 0.25 and
    // 0.75 and a draw of 0.5, the first step leaves 0.25 and the second -0.5, so group 1 is
    // chosen.
    for (std::int32_t g = 0; g < s.groupCount; ++g) {
        u -= s.groups[g].weight;
        if (u <= 0.0f) {
            chosen = g;
            break;
        }
    }
    // Rounding in the weights can leave u just above zero after the last group. Group 0 is taken
    // then, and also when all weights are zero.
    if (chosen < 0) chosen = 0;
    if (chosen >= s.groupCount) plat::os::fatal("rOpiOutput.cUseParallelIndex is over!\n");
    ParticleObjects& p = particleObjects(&particle, s);
    p = ParticleObjects{};
    p.group = static_cast<std::uint8_t>(chosen);
    // The unit's scale and rotation are copied at birth, so later changes of the unit's matrix do
    // not reach these two values. A null matrix counts as identity and gives scale 1.
    if (s.space == 1) {
        const Matrix44 m = c->unitMatrix ? *c->unitMatrix : ManyGenerateDrawPoint::identity();
        const float sx = rowLength(m.row[0]), sy = rowLength(m.row[1]), sz = rowLength(m.row[2]);
        *particleScale(&particle, s) = Vector(sx, sy, sz, 1.0f);
        Matrix44 rotation = m;
        const float lengths[3] = {sx, sy, sz};
        for (int r = 0; r < 3; ++r) {
            // Dividing by the row length leaves a pure rotation for the quaternion. A row of
            // length zero gets factor 0, which avoids a division by zero.
            const float inverse = lengths[r] > 0.0f ? 1.0f / lengths[r] : 0.0f;
            rotation.row[r] = Vector(m.row[r].x * inverse, m.row[r].y * inverse, m.row[r].z * inverse, 0.0f);
        }
        rotation.row[3] = Vector(0, 0, 0, 1);
        *particleOrientation(&particle, s) = Quaternion::fromMatrix(rotation);
    }
    const GroupEntry& group = s.groups[chosen];
    ObjectAnimationState* states = animationStates(&particle, s);
    float life = 0.0f;
    for (std::int32_t j = 0; j < group.count; ++j) {
        manyDrawObjectOps().start(description(group, j), s.instances[group.firstInstance + j], states[j]);
        life = std::max(life, states[j].duration);
        // Added after start, which receives the state first. Starting from offsets of zero, a step
        // of 0.5 shifts three successive births by 0, 0.5 and 1, because s.offsets grows by one
        // step per birth below.
        for (int k = 0; k < 3; ++k) states[j].offset[k] += s.offsets[k];
    }
    for (int k = 0; k < 3; ++k) s.offsets[k] += c->parameters->spawnOffsetStep[k];
    // 2147483520 is the largest float below 2^31. A longer duration is cut to it, since converting
    // a float of 2^31 or more to int32 is undefined.
    p.life = static_cast<std::int32_t>(std::min(life, 2147483520.0f));
}

// The sort range of block b starts after the capacities of the blocks before it.
SortItem* blockItems(const ObjectState& s, std::int32_t b) {
    // With capacities 64, 64 and 32, block 2 starts at item 128. Capacities are used rather than
    // live counts, so a block's range stays put while its particles come and go.
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < b; ++i) start += s.particles[i].capacity;
    return s.sortItems + start;
}

// Ages and moves the particles of one block, widens the bounds by their objects and rebuilds the
// block's sort list. Only particles that survive this step enter the list, which is what keeps
// draw away from released elements.
void onBlock(ParticleBlockVisit& visit) {
    auto* c = static_cast<CalcContext*>(visit.context);
    ObjectState& s = *c->state;
    LinkArray& block = *visit.block;
    // The block number is the distance from the start of the array, so visit.block has to be an
    // element of s.particles. It selects both the sort range and the count.
    const std::int32_t b = static_cast<std::int32_t>(&block - s.particles);
    SortItem* items = blockItems(s, b);
    // A reference into the shared count table: the increments below are what draw later reads. It
    // restarts at zero because the list is rebuilt on each visit.
    std::int32_t& count = s.sortCounts[b];
    count = 0;
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t i = firstParticle(block); i >= 0;) {
        // Read before the particle can be released, because releasing changes the links the walk
        // depends on.
        const std::int32_t next = nextParticle(block, i);
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        ParticleObjects& p = particleObjects(particle, s);
        if (p.group >= s.groupCount) plat::os::fatal("rOpiOutput._ucUseParallelIndex is over!\n");
        p.age += visit.elapsedTicks;
        // Tested before moving and updating, so a particle that has just reached its life adds
        // nothing to the bounds or the sort list. With life 100, age 90 and 10 elapsed ticks it is
        // released now.
        if (p.age >= p.life) {
            releaseParticle(block, i);
            i = next;
            continue;
        }
        // The motion data starts directly behind the header, before any scale, orientation or
        // object data.
        moveParticle(*c->inputs, *particle, reinterpret_cast<std::uint8_t*>(particle) + kHeaderBytes,
                     visit.elapsedTicks);
        if (count >= block.capacity) plat::os::fatal("id is over!\n");
        // The index counts within this block, not the whole array, so it is only meaningful
        // together with the same block.
        items[count++] = SortItem{p.age, static_cast<std::int16_t>(i), 0};
        const GroupEntry& group = s.groups[p.group];
        ObjectAnimationState* states = animationStates(particle, s);
        for (std::int32_t j = 0; j < group.count; ++j) {
            ObjectInstance& instance = s.instances[group.firstInstance + j];
            // An object whose update returns false is left out of the bounds, but its particle
            // stays alive and listed.
            if (!ops.update(c->work, description(group, j), instance, states[j], p.age, visit.elapsedTicks)) continue;
            ControlBounds box;
            initBounds(box);
            // The box is relative to the particle, so both corners are shifted by its position
            // before they widen the bounds.
            ops.bounds(description(group, j), instance.scale(), box);
            const Vector& at = particle->position;
            widenBounds(*visit.bounds, Vector(at.x + box.minimum.x, at.y + box.minimum.y, at.z + box.minimum.z, 1));
            widenBounds(*visit.bounds, Vector(at.x + box.maximum.x, at.y + box.maximum.y, at.z + box.maximum.z, 1));
        }
        i = next;
    }
    // Mode 1 keeps the order of the walk. For the other modes, particles of equal age come out in
    // no fixed order, because qsort is not stable.
    if (c->parameters->sortMode != 1 && count > 1)
        std::qsort(items, static_cast<std::size_t>(count), sizeof(SortItem),
                   c->parameters->sortMode == 3 ? compareDescending : compareAscending);
}

void transformBlock(LinkArray& block, const Matrix44& matrix, void*) {
    for (std::int32_t i = firstParticle(block); i >= 0; i = nextParticle(block, i)) {
        auto* particle = static_cast<ParticleHeader*>(block.item(i));
        // The transform needs w = 1 for the translation to apply, so the particle's own w is put
        // aside and restored afterwards.
        const float w = particle->position.w;
        particle->position = transformPoint(Vector(particle->position.x, particle->position.y, particle->position.z, 1), matrix);
        particle->position.w = w;
        particle->velocity = transformDirection(particle->velocity, matrix);
    }
}

// Gives back the instances of the first groupCount groups. construct raises groupCount only once a
// group is completely set up, so after a partial failure this stays within finished groups. It
// does nothing before the block has been laid out.
void releaseAll(ObjectState& s, const void* work) {
    if (!s.instances || !s.groups) return;
    for (std::int32_t g = 0; g < s.groupCount; ++g)
        for (std::int32_t j = 0; j < s.groups[g].count; ++j)
            manyDrawObjectOps().release(work, description(s.groups[g], j), s.instances[s.groups[g].firstInstance + j]);
}

}  // namespace

// Reads the fields at fixed byte offsets. The size is checked before the first read, and on
// failure out is left unchanged.
bool readParameters(ObjectParameters& out, const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < kParameterSize) return false;
    for (int i = 0; i < 3; ++i) out.spawnOffsetStep[i] = readF32(block + 4 * i);
    out.maxCount = readS32(block + 12);
    out.groupsOffset = static_cast<std::uint32_t>(readS32(block + 16));
    out.groupCount = readS32(block + 20);
    out.space = block[24];
    out.sortMode = block[25];
    return true;
}

// The element holds header, motion data, optional scale and orientation, ParticleObjects, then the
// animation states. With motionSize 16 and space 1, ParticleObjects lies 48 bytes behind the
// header; with another space, 16 bytes.
ParticleObjects& particleObjects(void* element, const ObjectState& state) {
    return *reinterpret_cast<ParticleObjects*>(static_cast<std::uint8_t*>(element) + kHeaderBytes + state.motionSize +
                                               orientationBytes(state));
}

ObjectAnimationState* animationStates(void* element, const ObjectState& state) {
    return reinterpret_cast<ObjectAnimationState*>(static_cast<std::uint8_t*>(element) + kHeaderBytes +
                                                   state.motionSize + orientationBytes(state) + sizeof(ParticleObjects));
}

// Only valid with state.space 1. Otherwise the element has no scale and this address belongs to
// ParticleObjects; the same holds for particleOrientation.
Vector* particleScale(void* element, const ObjectState& state) {
    return reinterpret_cast<Vector*>(static_cast<std::uint8_t*>(element) + kHeaderBytes + state.motionSize);
}

Quaternion* particleOrientation(void* element, const ObjectState& state) {
    return reinterpret_cast<Quaternion*>(static_cast<std::uint8_t*>(element) + kHeaderBytes + state.motionSize + 16);
}

// Validates everything before allocating, so the early failures can return without cleanup. Later
// failures release the instances already set up and the memory, and leave an empty state.
bool construct(ObjectState& state, const ObjectParameters& parameters, const ImageSpan& image,
               std::uint16_t motionSize, ControlMemory& memory) {
    const void* work = memory.work();
    state = ObjectState{};
    initBounds(state.bounds);
    state.motionSize = motionSize;
    state.space = parameters.space;
    const std::uint8_t* groups = resolveImageArray(image, parameters.groupsOffset, parameters.groupCount, kGroupRecordSize);
    if (!groups || parameters.groupCount <= 0) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "resource error!");
        return false;
    }
    // Every group and description must lie in the image before anything is read from them.
    std::int64_t total = 0;
    std::int32_t largest = 0;
    for (std::int32_t g = 0; g < parameters.groupCount; ++g) {
        const std::uint8_t* record = groups + g * kGroupRecordSize;
        const std::int32_t count = readS32(record + 4);
        if (!resolveImageArray(image, static_cast<std::uint32_t>(readS32(record)), count, kObjectDescriptionSize)) {
            VIREO_CONTROL_REPORT(work, kReportWarning, "resource error!");
            return false;
        }
        // Summed in 64 bits, so large counts from the image cannot overflow before the limit is
        // tested.
        total += count;
        largest = std::max(largest, count);
    }
    // A group's first instance is kept in a byte: more descriptions would point later draws at
    // the wrong instance or past the instance block.
    if (total > kMaxDescriptions) {
        VIREO_CONTROL_REPORT(work, kReportNotice, "resource error!");
        return false;
    }
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t g = 0; g < parameters.groupCount; ++g) {
        const std::uint8_t* record = groups + g * kGroupRecordSize;
        const std::uint8_t* descriptions = image.base + static_cast<std::uint32_t>(readS32(record));
        for (std::int32_t j = 0; j < readS32(record + 4); ++j) {
            // A nonzero result refuses the description. All descriptions pass this check before
            // the first instance is set up.
            if (ops.check(work, descriptions + static_cast<std::size_t>(j) * kObjectDescriptionSize)) {
                VIREO_CONTROL_REPORT(work, kReportWarning, "resource error!");
                return false;
            }
        }
    }
    if (parameters.maxCount < 0) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    const std::size_t instanceBytes = kObjectInstanceSize * static_cast<std::size_t>(total);
    // Rounded up to a multiple of 16, so a group table of 72 bytes takes 80 and the sort items
    // behind it start on a 16-byte step.
    const std::size_t groupBytes = (sizeof(GroupEntry) * parameters.groupCount + 15) / 16 * 16;
    const std::size_t sortBytes = sizeof(SortItem) * static_cast<std::size_t>(parameters.maxCount);
    const std::size_t countBytes = sizeof(std::int32_t) * 256;
    state.block = memory.allocate(instanceBytes + groupBytes + sortBytes + countBytes);
    if (!state.block) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        return false;
    }
    auto* bytes = static_cast<std::uint8_t*>(state.block);
    // Zeroing also clears the per-block counts, so a draw before the first calc finds no items.
    std::memset(bytes, 0, instanceBytes + groupBytes + sortBytes + countBytes);
    state.instances = reinterpret_cast<ObjectInstance*>(bytes);
    state.groups = reinterpret_cast<GroupEntry*>(bytes + instanceBytes);
    state.sortItems = reinterpret_cast<SortItem*>(bytes + instanceBytes + groupBytes);
    state.sortCounts = reinterpret_cast<std::int32_t*>(bytes + instanceBytes + groupBytes + sortBytes);
    state.instanceCount = static_cast<std::int32_t>(total);
    state.largestGroup = largest;
    std::int32_t first = 0;
    float sum = 0.0f;
    for (std::int32_t g = 0; g < parameters.groupCount; ++g) {
        const std::uint8_t* record = groups + g * kGroupRecordSize;
        GroupEntry& entry = state.groups[g];
        // Points into the image rather than at a copy, so the image has to stay in place for as
        // long as this state is used.
        entry.descriptions = image.base + static_cast<std::uint32_t>(readS32(record));
        entry.count = readS32(record + 4);
        entry.weight = readF32(record + 8);
        entry.firstInstance = static_cast<std::uint8_t>(first);
        sum += entry.weight;
        for (std::int32_t j = 0; j < entry.count; ++j) {
            if (!ops.setup(work, description(entry, j), state.instances[first + j])) {
                VIREO_CONTROL_REPORT(work, kReportWarning, "resource error!");
                // If instance 3 of group 2 fails, the loop releases instances 0 to 2 of that group
                // and releaseAll handles groups 0 and 1. The failed instance itself is not
                // released.
                state.groupCount = g;  // release what was set up
                for (std::int32_t k = 0; k < j; ++k) ops.release(work, description(entry, k), state.instances[first + k]);
                releaseAll(state, work);
                memory.release(state.block);
                state = ObjectState{};
                return false;
            }
        }
        first += entry.count;
        state.groupCount = g + 1;
    }
    // Weights 1 and 3 become 0.25 and 0.75, the form onNew expects. A sum of zero leaves them as
    // they are, which avoids a division by zero.
    if (sum != 0.0f)
        for (std::int32_t g = 0; g < parameters.groupCount; ++g) state.groups[g].weight /= sum;
    // Sized for the largest group, because an element can receive any group when it is reused.
    const std::uint32_t element = kHeaderBytes + motionSize + orientationBytes(state) + sizeof(ParticleObjects) +
                                  sizeof(ObjectAnimationState) * static_cast<std::uint32_t>(largest);
    state.particles = createLinkArray(memory, static_cast<std::uint32_t>(parameters.maxCount), element);
    if (!state.particles) {
        VIREO_CONTROL_REPORT(work, kReportWarning, "null ptr");
        // All groups are set up by now, so destruct releases their instances along with the block.
        destruct(state, memory);
        return false;
    }
    return true;
}

void destruct(ObjectState& state, ControlMemory& memory) {
    // Has to come before the block is released, since the instances and the group table it walks
    // lie in that block.
    releaseAll(state, memory.work());
    destroyLinkArray(memory, state.particles);
    memory.release(state.block);
    state = ObjectState{};
}

void calc(ObjectState& state, const ObjectParameters& parameters, const std::uint8_t* block,
          std::int32_t elapsedTicks, const ManyGenerateInputs& inputs, const Matrix44* unitMatrix,
          EffectRandom& random, const void* work) {
    // Needs a state that construct has completed; anything else stops the program.
    if (!state.groups || !state.sortItems) plat::os::fatal("pOpiInput and pSortInfos is NULL!\n");
    CalcContext context{&state, &parameters, &inputs, unitMatrix, &random, work};
    Slots::runFrame(state, &context, onNew, onBlock, block, elapsedTicks, parameters.space != 0, inputs, work);
}

void retransform(ObjectState& state, const ObjectParameters& parameters, const Matrix44& matrix) {
    retransformParticles(state.particles, parameters.space != 0, matrix, transformBlock, nullptr);
}

void draw(ObjectState& state, const ObjectParameters& parameters, const Vector& unitColour, const Matrix44& matrix,
          const Matrix44* unitMatrix, const void* work) {
    // Written as a negated comparison so that an alpha that is not a number also skips the draw.
    if (!(unitColour.w > 0.0f) || !state.particles || !state.groups) return;
    ManyDrawObjectOps& ops = manyDrawObjectOps();
    for (std::int32_t g = 0; g < state.groupCount; ++g) {
        const GroupEntry& group = state.groups[g];
        // Only groups with a single drawable description are prepared, once per draw rather than
        // once per particle.
        if (group.count == 1 && objectDrawable(group.descriptions))
            ops.prepare(work, group.descriptions, state.instances[group.firstInstance]);
    }
    float unitScale = 1.0f;
    // The longest of the three axis rows: lengths 1, 2 and 0.5 give 2. Without a unit matrix the
    // scale stays 1.
    if (unitMatrix)
        unitScale = std::max({rowLength(unitMatrix->row[0]), rowLength(unitMatrix->row[1]), rowLength(unitMatrix->row[2])});
    for (std::int32_t b = 0; b < state.particles->blockCount; ++b) {
        LinkArray& block = state.particles[b];
        const std::int32_t count = state.sortCounts[b];
        if (count > block.capacity) plat::os::fatal("count is over!\n");
        // Same range as onBlock filled, so the indices in it refer to this block.
        const SortItem* items = blockItems(state, b);
        for (std::int32_t n = 0; n < count; ++n) {
            void* element = block.item(items[n].index);
            const ParticleObjects& p = particleObjects(element, state);
            const GroupEntry& group = state.groups[p.group];
            const ObjectAnimationState* states = animationStates(element, state);
            // Goes from last to first, so the group's first description is drawn on top of the
            // submission order, as the last one.
            for (std::int32_t j = group.count - 1; j >= 0; --j) {
                ObjectDrawRecord record;
                record.work = work;
                record.description = description(group, j);
                record.instance = &state.instances[group.firstInstance + j];
                record.state = &states[j];
                record.age = p.age;
                record.unitScale = unitScale;
                record.matrix = matrix;
                // With space 1 the object gets its own matrix from the scale and orientation
                // stored at birth. Objects that face the camera, and the other spaces, keep the
                // matrix passed in.
                if (state.space == 1 && !objectFacesCamera(record.description)) {
                    Matrix44 own;
                    own.makeRotationQuaternion(*particleOrientation(element, state));
                    const Vector& s = *particleScale(element, state);
                    const float scales[3] = {s.x, s.y, s.z};
                    // Reverses the split made in onNew: a row of length 2 was stored as a unit row
                    // with scale 2 and regains its length here. Translation goes into row 3, taken
                    // from the particle's current position.
                    for (int r = 0; r < 3; ++r)
                        own.row[r] = Vector(own.row[r].x * scales[r], own.row[r].y * scales[r], own.row[r].z * scales[r], 0);
                    const Vector& at = static_cast<const ParticleHeader*>(element)->position;
                    own.row[3] = Vector(at.x, at.y, at.z, 1);
                    record.matrix = own;
                }
                ops.draw(record);
            }
        }
    }
}

namespace {

// Parses the parameters again on each call instead of keeping them in the work, and reports
// failure when they cannot be read.
bool calcSlot(void* work, std::int32_t elapsed) {
    auto* w = static_cast<ObjectWork*>(work);
    ObjectParameters p;
    const ImageSpan image = Slots::image(work);
    if (!readParameters(p, image.base, image.size)) return false;
    calc(w->state, p, image.base, elapsed, Slots::inputs(*w), w->matrix,
         Slots::random(), work);
    return true;
}
void drawSlot(void* work, void*) {
    auto* w = static_cast<ObjectWork*>(work);
    ObjectParameters p;
    if (!Slots::parameters(work, p, readParameters)) return;
    draw(w->state, p, Slots::unitColour(*w), Slots::drawMatrix(work, p), w->matrix, work);
}

}  // namespace

// The construct, event and bounds slots receive the same readParameters that calcSlot and drawSlot
// use, so all of them read one parameter layout.
void describe(ControlModule& module) {
    Slots::describeLayout(module, 6, 0x80233, 0x8, kParameterSize);
    module.handlers.construct = Slots::imageConstructSlot<readParameters>;
    module.handlers.destruct = Slots::destructSlot;
    module.handlers.calc = calcSlot;
    module.handlers.draw = drawSlot;
    module.handlers.event = Slots::eventSlot<readParameters>;
    module.handlers.bounds = Slots::boundsSlot<readParameters>;
    module.handlers.debugPrint = Slots::debugPrintSlot;
}

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawObject
