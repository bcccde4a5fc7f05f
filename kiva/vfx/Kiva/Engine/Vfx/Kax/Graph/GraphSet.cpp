/*
 * Turns graph set records into running keyframe graphs in two stages. A layout checks the record
 * and its key lists against the loaded block and works out the size of each state. An instance
 * then lays those states out in a block its unit provides. Step moves each graph through its keys
 * by time and calls the functions of the set's type row on the state's work area. The states keep
 * pointers into the loaded data and to their instance, so the layout, the data and the instance
 * must stay in place while stepping goes on, or be followed with Relocate.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

// Rounds up with a mask, so alignment must be a power of two: AlignUp(20, 16) is 35 with the low
// four bits cleared, 32.
constexpr std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace

// Both header sizes are multiples of 16, so a state placed on 16 bytes has its work area on 16
// bytes too. Flag bit 0 must be set before the first call, as it moves the work area past the
// random binding.
void* GraphState::GetWork() {
    return reinterpret_cast<char*>(this) + ((flags & 1) ? kExtendedStateHeaderSize : kStateHeaderSize);
}

std::int32_t GraphState::KeyTime(std::int32_t index) const { return Data::ReadS32(times + 4 * std::int64_t(index)); }

// Gives the room behind the header, padding included, which can exceed the row's work size: a work
// of 12 bytes reports 16.
std::uint32_t GraphSetLayout::GetWorkSize(std::uint32_t graph) const {
    const std::uint32_t header = extended_ ? kExtendedStateHeaderSize : kStateHeaderSize;
    return static_cast<std::uint32_t>(stateSizes_[graph]) - header;
}

// Graphs without keys hold null here and must stay null. States copy these pointers when they are
// built, so a live instance needs its own Relocate call with the same delta.
void GraphSetLayout::Relocate(std::intptr_t delta) {
    for (std::uint32_t g = 0; g < graphCount_; ++g) {
        if (times_[g]) times_[g] += delta;
        if (values_[g]) values_[g] += delta;
    }
}

// Fills the members while it checks, so a refused layout is left partly filled and is usable only
// after true.
bool GraphSetLayout::Build(const Data::RecordBlock& block, std::uint32_t setOffset, bool random) {
    const std::uint8_t* set = block.Range(setOffset, 1, kGraphSetRecordSize);
    if (!set) return Out()->Print(1, "[GraphSet] set outside the data (offset %u)", setOffset), false;
    const std::uint8_t code = set[0];
    const std::uint16_t count = Data::ReadU16(set + 8);
    // The graph index of a state is a byte.
    if (count > kMaxGraphsPerSet)
        return Out()->Print(1, "GraphSet 内の graph 数が unsigned char 領域を越えました。やばいです"), false;
    // Random rows sit 64 above the Standard row of the same code: code 0x12, linear Float32X2, is
    // row 18, or 82 when random.
    type_ = GetGraphType((random ? kRandomRows : 0) + (code & 0x3F));
    if (!type_ || !type_->IsFilled()) return Out()->Print(1, "[GraphSet] unknown graph type %u", code), false;
    extended_ = random;
    overflowId_ = set[2];
    // Wrap_Static stops the program on an id it does not know, so a bad id from the data is
    // replaced here and the set is still accepted.
    if (overflowId_ > kOverflowTwoPi) {
        Out()->Print(2, "graph overflow id error.");
        overflowId_ = kOverflowMillion;
    }
    // Two-component graphs wrap at 1,024 whatever id the record gives.
    if (type_->Kind() == kFloat32X2) overflowId_ = kOverflow1024;
    graphCount_ = count;
    const std::uint8_t* graphs = count ? block.Range(Data::ReadU32(set + 4), count, kGraphRecordSize) : nullptr;
    if (count && !graphs) return Out()->Print(1, "[GraphSet] graphs outside the data"), false;

    const std::uint32_t header = extended_ ? kExtendedStateHeaderSize : kStateHeaderSize;
    const bool polynomial = type_->Interp() == kPolynomial;
    // The block opens with one state pointer per graph, padded so that the first state starts on
    // 16 bytes. Three 8-byte pointers take 24 bytes, so the first state is at 32.
    std::uint32_t at = AlignUp(std::uint32_t(sizeof(void*)) * count, 16);
    firstOffset_ = at;
    for (std::uint32_t g = 0; g < count; ++g) {
        const std::uint8_t* graph = graphs + g * kGraphRecordSize;
        const std::uint16_t keys = Data::ReadU16(graph + 12);
        std::uint32_t stride = type_->keySize;
        std::uint32_t work = type_->workSize;
        const std::uint8_t* values = nullptr;
        // A polynomial key states its own shape, so its four header bytes are range-checked and
        // read before the stride, and thus the extent of the list, can be known.
        if (polynomial && keys) {
            const std::uint8_t* first = block.Range(Data::ReadU32(graph), 1, 4);
            if (!first) return Out()->Print(1, "[GraphSet] keys outside the data"), false;
            const std::uint32_t degree = first[0], components = first[1];
            // Degree 2 with 3 components gives 4 + 4 x 3 x 3 = 40 bytes. A stride of 0 marks a
            // shape that is not supported and is refused below.
            stride = PolynomialKeySize(degree, components);
            // Every key is read with the first key's stride: a key of another shape would be
            // read past its end.
            if (!stride || components > (ValueWidth(type_->Kind()) ? ValueWidth(type_->Kind()) : 1u))
                return Out()->Print(1, "[GraphSet] polynomial degree %u with %u components", degree, components),
                       false;
            values = block.Range(Data::ReadU32(graph), keys, stride);
            if (!values) return Out()->Print(1, "[GraphSet] keys outside the data"), false;
            for (std::uint32_t k = 1; k < keys; ++k) {
                const std::uint8_t* key = values + k * stride;
                if (key[0] != degree || key[1] != components)
                    return Out()->Print(1, "[GraphSet] polynomial key %u differs from the first key", k), false;
            }
            work = PolynomialWorkSize(type_->Kind(), components);
        } else if (polynomial) {
            // Without keys there is no shape to read, so the work is sized for one component and
            // raised below if the kind needs more.
            work = PolynomialWorkSize(type_->Kind(), 1);
        } else if (keys) {
            values = block.Range(Data::ReadU32(graph), keys, stride);
            if (!values) return Out()->Print(1, "[GraphSet] keys outside the data"), false;
        }
        if (polynomial) {
            // The formula's sizes are those of 4-byte pointers: a genesis work holds one.
            const std::uint32_t width = ValueWidth(type_->Kind());
            const std::uint32_t need = (type_->flags & kFlagGenesis) ? std::uint32_t(sizeof(GenesisWork))
                                                                      : OffsetOffset(type_->Kind()) + 4 * width;
            // With 8-byte pointers a GenesisWork takes 24 bytes. For a one-component SureGenesis
            // graph the formula gives 27 with the low bits cleared, 16, so the work is raised to
            // 32.
            if (work < need) work = AlignUp(need, 16);
        }
        const std::uint8_t* times = keys ? block.Range(Data::ReadU32(graph + 4), keys, 4) : nullptr;
        if (keys && !times) return Out()->Print(1, "[GraphSet] key times outside the data"), false;
        strides_[g] = static_cast<std::int16_t>(stride);
        times_[g] = times;
        values_[g] = values;
        keyCounts_[g] = keys;
        // Each state starts on 16 bytes; the gap goes to the state before it.
        const std::uint32_t size = AlignUp(header + work, 16);
        stateSizes_[g] = static_cast<std::int16_t>(size);
        at += size;
    }
    byteSize_ = AlignUp(at, 16);
    return true;
}

// Runs the full Build on a temporary layout, so the size and the verdict cannot differ from a real
// build. An accepted set without graphs also measures 0.
std::uint32_t GraphSetLayout::GetByteSize(const Data::RecordBlock& block, std::uint32_t setOffset, bool random) {
    GraphSetLayout layout;
    return layout.Build(block, setOffset, random) ? layout.byteSize_ : 0;
}

// The instance keeps the layout pointer and puts its own address in each state, so neither may
// move afterwards. The genesis manager in the context is left as it was, so it may be set before
// or after this call.
void GraphSetInstance::Build(void* unit, const GraphSetLayout* layout, void* base) {
    unit_ = unit;
    layout_ = layout;
    count_ = layout->GetGraphCount();
    context_.overflowId = layout->GetOverflowId();
    context_.bufferIndex = (layout->GetType()->flags & kFlagSure) ? 1 : 0;
    states_ = static_cast<GraphState**>(base);
    char* at = static_cast<char*>(base) + layout->GetFirstOffset();
    for (std::uint32_t g = 0; g < count_; ++g) {
        auto* state = reinterpret_cast<GraphState*>(at);
        // Zeroing also clears the loop offsets in the work area and the random binding. An
        // extended state thus has a null module and is passed over by Step until it is bound.
        std::memset(state, 0, static_cast<std::size_t>(layout->GetStateSize(g)));
        state->instance = this;
        state->times = layout->GraphTimes(g);
        state->values = layout->GraphValues(g);
        state->stride = layout->GetStride(g);
        state->currentKey = -1;
        state->keyCount = static_cast<std::int16_t>(layout->GraphKeyCount(g));
        state->graphIndex = static_cast<std::uint8_t>(g);
        state->flags = layout->IsExtended() ? 1 : 0;
        states_[g] = state;
        at += layout->GetStateSize(g);
    }
}

// Genesis sets emit per segment: the current key up to each key entered, then the rest of the
// frame, so births keep their exact times across keys.
void GraphSetInstance::StepGenesis_(GraphState* state, std::int32_t frameDelta, std::int32_t currentTime) {
    const GraphType* type = layout_->GetType();
    void* work = state->GetWork();
    const double frameStart = double(currentTime) - frameDelta;
    // The segment fields are set on a copy, which keeps the shared context free of values that
    // belong to one graph and one call.
    GraphContext context = context_;
    context.linked = state->link != nullptr;
    context.frameDelta = float(double(frameDelta) / kTicksPerSixtieth);
    // Converts ticks to sixtieths from the start of the frame, with earlier times clamped to 0. In
    // a frame from 10000 to 15000, a key at 12500 gives 0.5.
    auto sinceFrame = [&](double ticks) {
        const double t = (ticks - frameStart) / kTicksPerSixtieth;
        return float(t > 0 ? t : 0);
    };
    context.segmentStart = 0.0f;
    if (state->currentKey < 0) {
        if (state->keyCount <= 0) return;
        state->currentKey = 0;
        context.segmentStart = context.segmentEnd = sinceFrame(state->KeyTime(0));
        type->enterKey(work, state->KeyValue(0), state->KeyValue(0), 0.0f, &context);
    } else {
        state->currentKey = static_cast<std::int16_t>(state->currentKey + state->keysPassed);
        state->keysPassed = 0;
    }
    std::int32_t key = state->currentKey;
    std::uint16_t passed = 0;
    // The key being left is evaluated up to its end before the next is entered, so the segments
    // join without gap or overlap. With keys at 0 and 4000 and a first step of 10000 ticks, key 0
    // covers 0 to 0.8 and key 1 covers 0.8 to 2.0.
    while (key + 1 < state->keyCount && state->KeyTime(key + 1) <= currentTime) {
        const double next = state->KeyTime(key + 1);
        context.segmentEnd = sinceFrame(next);
        type->evaluate(work, state->KeyValue(key), float((next - state->KeyTime(key)) / kTicksPerSixtieth), &context);
        context.segmentStart = context.segmentEnd;
        type->enterKey(work, state->KeyValue(key + 1), state->KeyValue(key),
                       float((next - state->KeyTime(key)) / kTicksPerSixtieth), &context);
        ++key;
        ++passed;
    }
    state->keysPassed = passed;
    context.segmentEnd = context.frameDelta;
    state->timeInKey = float((double(currentTime) - state->KeyTime(key)) / kTicksPerSixtieth);
    type->evaluate(work, state->KeyValue(key), state->timeInKey, &context);
}

// Walks forward through the keys and never back, so time may only return to an earlier point by
// way of JoinLoop.
void GraphSetInstance::Step(std::int32_t frameDelta, std::int32_t currentTime) {
    (void)frameDelta;
    const GraphType* type = layout_->GetType();
    for (std::uint32_t g = 0; g < count_; ++g) {
        GraphState* state = states_[g];
        if (state->Random() && !state->Random()->module) continue;
        if (!type->enterKey) continue;  // rows whose functions come with their families
        if (type->flags & kFlagGenesis) {
            StepGenesis_(state, frameDelta, currentTime);
            continue;
        }
        void* work = state->GetWork();
        if (state->currentKey < 0) {
            if (state->keyCount <= 0) continue;
            state->currentKey = 0;
            // The first key has no predecessor, so it is passed as its own previous key with a
            // duration of 0.
            type->enterKey(work, state->KeyValue(0), state->KeyValue(0), 0.0f, &context_);
        } else {
            // Keys passed in the last step are added only now. Between steps currentKey is
            // therefore where that step began, and currentKey + keysPassed is the key it ended in.
            state->currentKey = static_cast<std::int16_t>(state->currentKey + state->keysPassed);
            state->keysPassed = 0;
        }
        std::int32_t key = state->currentKey;
        std::uint16_t passed = 0;
        // Skipped keys are entered in order, but only the last is evaluated. From key 0, with keys
        // at 0, 5000 and 10000, a step to 12000 enters keys 1 and 2, leaves keysPassed at 2 and
        // evaluates key 2 at 0.4.
        while (key + 1 < state->keyCount && state->KeyTime(key + 1) <= currentTime) {
            // The subtraction is done in double because a float cannot hold every tick count above
            // 16,777,216.
            const float duration = float(double(state->KeyTime(key + 1)) - state->KeyTime(key)) / kTicksPerSixtieth;
            type->enterKey(work, state->KeyValue(key + 1), state->KeyValue(key), duration, &context_);
            ++key;
            ++passed;
        }
        state->keysPassed = passed;
        state->timeInKey = float(double(currentTime) - state->KeyTime(key)) / kTicksPerSixtieth;
        type->evaluate(work, state->KeyValue(key), state->timeInKey, &context_);
    }
}

void GraphSetInstance::JoinLoop(std::int32_t loopStart, std::int32_t loopLength) {
    const GraphType* type = layout_->GetType();
    for (std::uint32_t g = 0; g < count_; ++g) {
        GraphState* state = states_[g];
        if (state->Random() && !state->Random()->module) continue;
        if (!type->joinLoop || state->currentKey < 0) continue;
        const std::int32_t k = LastKeyAtOrBefore(g, loopStart);
        if (k < 0) continue;
        // The key the last step ended in, since keysPassed has not been added to currentKey yet.
        const std::int32_t c = state->currentKey + state->keysPassed;
        // Time of the loop end inside the key being left. With loopStart 5000, loopLength 20000
        // and that key at 15000, it is 10000 ticks, or 2 sixtieths.
        const float timeInFrom = float(double(loopStart) + loopLength - state->KeyTime(c)) / kTicksPerSixtieth;
        const float timeInTo = float(double(loopStart) - state->KeyTime(k)) / kTicksPerSixtieth;
        type->joinLoop(state->GetWork(), state->KeyValue(c), state->KeyValue(k), timeInFrom, timeInTo, &context_);
        state->currentKey = static_cast<std::int16_t>(k - 1);
    }
}

// Keeps the copies made by Build in step with the moved data. The random module moves by the same
// delta, and a null one stays null because that is the mark for a graph that is not stepped.
void GraphSetInstance::Relocate(std::intptr_t delta) {
    for (std::uint32_t g = 0; g < count_; ++g) {
        GraphState* state = states_[g];
        if (state->times) state->times += delta;
        if (state->values) state->values += delta;
        if (GraphState::RandomBinding* random = state->Random(); random && random->module)
            random->module = static_cast<const char*>(random->module) + delta;
    }
}

void GraphSetInstance::SampleRate(std::uint32_t graph, float* out) {
    GraphState* state = GetState(graph);
    const GraphType* type = layout_->GetType();
    // Nothing is written to out for an unknown graph, a row without a rate function or a graph
    // that has not started, so the caller must preset it.
    if (!state || !type->getRate || state->currentKey < 0) return;
    type->getRate(state->GetWork(), state->KeyValue(state->currentKey + state->keysPassed), state->timeInKey, out);
}

std::int32_t GraphSetInstance::KeyCount(std::uint32_t graph) const {
    return graph < count_ ? states_[graph]->keyCount : 0;
}

std::int32_t GraphSetInstance::KeyTime(std::uint32_t graph, std::int32_t index) const {
    if (graph >= count_ || index < 0 || index >= states_[graph]->keyCount) return -1;
    return states_[graph]->KeyTime(index);
}

const void* GraphSetInstance::KeyValue(std::uint32_t graph, std::int32_t index) const {
    if (graph >= count_ || index < 0 || index >= states_[graph]->keyCount) return nullptr;
    return states_[graph]->KeyValue(index);
}

// The scan stops at the first later key and so relies on ascending times. Of keys with equal times
// the last is chosen: 0, 5000, 5000, 10000 at time 6000 gives index 2.
std::int32_t GraphSetInstance::LastKeyAtOrBefore(std::uint32_t graph, std::int32_t time) const {
    if (graph >= count_) return -1;
    const GraphState* state = states_[graph];
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < state->keyCount && state->KeyTime(i) <= time; ++i) last = i;
    return last;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
