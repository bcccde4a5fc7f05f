// Doubles of the particle draw tests: a counting heap, renderer buffers kept in memory behind
// the render interface, a renderer that records draws and a scripted emitter.
#pragma once
#include <app/common/effect/KaxControl/Controls/Common/ManyDrawObject.h>
#include <app/common/effect/KaxControl/Controls/Common/ManyGenerate.h>

#include "PrinterHistory.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace particle_test {

using namespace vireo::effect::KaxControl::Controls;
namespace VRI = Varn::Kiva::Engine::Vfx::RenderInterface;

// Heap whose live counter shows whether the code under test gives back what it takes: each
// allocate adds one and each release of a real block takes one away, so a balanced construct and
// destruct bring the counter back to its earlier value.
class HeapMemory final : public ControlMemory {
public:
    std::int32_t live = 0;
    void* allocate(std::size_t size) override {
        ++live;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up to the next 16: 20 becomes 32, and 32 stays 32.
        return std::aligned_alloc(16, (size + 15) / 16 * 16);
    }
    void release(void* block) override {
        // A null block was never counted, so it returns before the decrement; otherwise releasing
        // null would hide a leak elsewhere.
        if (!block) return;
        --live;
        std::free(block);
    }
    const void* work() const override { return nullptr; }
};

using effect_test::countLines;

// Fixed-size storage that starts as zeros, so bytes the code under test never wrote read back as
// zero.
struct Buffer {
    explicit Buffer(std::size_t size) : bytes(size, 0) {}
    std::vector<std::uint8_t> bytes;
};

// Implements the calls the vertex and index interfaces share. The engine handle is the address of
// a Buffer, the same pointer RecordingRenderer::make hands out, so a handle from another source
// must not reach these methods.
template <class Base>
struct MemoryBuffers : Base {
    static Buffer& of(VRI::EngineObject b) { return *static_cast<Buffer*>(b); }
    void* GetNativeBuffer(VRI::EngineObject b) override { return b; }
    // Nothing is freed here because RecordingRenderer owns the buffers; deleting one here would
    // free it twice.
    void Destroy(VRI::EngineObject) override {}
    bool IsLost(VRI::EngineObject) override { return false; }
    std::uint32_t GetSize(VRI::EngineObject b) override { return static_cast<std::uint32_t>(of(b).bytes.size()); }
    // Both numbers are ignored and the start of the storage is returned, so a caller that locks a
    // later range still writes from byte 0.
    void* Lock(VRI::EngineObject b, std::uint32_t, std::uint32_t) override { return of(b).bytes.data(); }
    void Unlock(VRI::EngineObject) override {}
    // Stores nothing and reports failure, so contents reach a buffer through the pointer from
    // Lock.
    bool Write(VRI::EngineObject, std::uint32_t, std::uint32_t, const void*) override { return false; }
};
struct VertexBuffers : MemoryBuffers<VRI::IVertexBuffer> {
    void GetDesc(VRI::EngineObject, VRI::VertexBufferDesc*) override {}
};
struct IndexBuffers : MemoryBuffers<VRI::IIndexBuffer> {
    void GetDesc(VRI::EngineObject, VRI::IndexBufferDesc*) override {}
    void GetFormat(VRI::EngineObject, std::uint32_t* out) override { *out = 0; }
    // Two bytes an index matches the uint16 lists RecordingRenderer copies out; a 12-byte buffer
    // therefore counts as 6 indices.
    std::uint32_t GetBytesPerIndex(VRI::EngineObject) override { return 2; }
    std::uint32_t GetIndexCount(VRI::EngineObject b) override { return GetSize(b) / 2; }
};

// One vertex as the buffer holds it.
struct StoredVertex {
    // Twelve bytes of position and four of colour make 16 without padding. RecordingRenderer::draw
    // copies whole arrays by sizeof, so a changed field would shift every vertex after the first.
    float x, y, z;
    std::uint8_t rgba[4];
};

// Makes buffers of the asked size (none when refuse is set) and records each draw with a
// copy of the vertices and indices it covers.
class RecordingRenderer final : public ParticleRenderer {
public:
    bool refuse = false;
    // Each Buffer sits behind its own pointer, so handles already given out stay valid when this
    // vector grows. Buffers live until the renderer goes, even after a delete call.
    std::vector<std::unique_ptr<Buffer>> buffers;
    // Sizes in the order of the requests, vertex and index buffers mixed; a refused request is
    // listed too.
    std::vector<std::uint32_t> asked;
    std::vector<ParticleDrawCall> calls;
    std::vector<std::vector<StoredVertex>> vertices;
    // Gets an entry only for draws with an index buffer, so its positions can fall behind those of
    // calls and vertices when indexed and unindexed draws are mixed.
    std::vector<std::vector<std::uint16_t>> indices;
    // Counts delete calls of both kinds and frees nothing, so recorded handles can still be read
    // afterwards.
    std::int32_t deleted = 0;

    void* make(std::uint32_t bytes) {
        asked.push_back(bytes);
        if (refuse) return nullptr;
        buffers.push_back(std::make_unique<Buffer>(bytes));
        return buffers.back().get();
    }
    void* createVertexBuffer(std::uint32_t bytes) override { return make(bytes); }
    void* createIndexBuffer(std::uint32_t bytes) override { return make(bytes); }
    void deleteVertexBuffer(void*) override { ++deleted; }
    void deleteIndexBuffer(void*) override { ++deleted; }
    // Copies the contents at the time of the draw, because the same buffer may be refilled for a
    // later frame. Both copies start at byte 0 and trust the counts in the call, so the buffers
    // must be at least that long.
    void draw(const ParticleDrawCall& call) override {
        calls.push_back(call);
        const Buffer& vb = *static_cast<Buffer*>(call.vertexBuffer);
        std::uint32_t count = call.vertexCount;
        if (call.indexBuffer) {
            const Buffer& ib = *static_cast<Buffer*>(call.indexBuffer);
            std::vector<std::uint16_t> list(call.indexCount);
            std::memcpy(list.data(), ib.bytes.data(), 2 * list.size());
            indices.push_back(list);
        }
        std::vector<StoredVertex> list(count);
        std::memcpy(list.data(), vb.bytes.data(), sizeof(StoredVertex) * count);
        vertices.push_back(list);
    }
};

// Emits a scripted number of particles a frame at x = 1, 2, 3 ... moving +1 in y a frame.
class ScriptedEmitter final : public ParticleEmitter {
public:
    std::int32_t perFrame = 0;
    // Running total over the emitter's life. It also supplies x, so particles from different
    // frames can be told apart.
    std::int32_t emitted = 0;
    // Counts the questions, including those answered with zero.
    std::int32_t asked = 0;
    bool moves = true;
    std::int32_t emitCount(const ManyGenerateInputs&, std::int32_t, std::int32_t room) override {
        ++asked;
        // Never answers more than the free room: with perFrame 5 and room 3 it gives 3.
        return perFrame < room ? perFrame : room;
    }
    void emitOne(const ManyGenerateInputs&, ParticleHeader& particle, bool) override {
        ++emitted;
        particle.position = Vector(static_cast<float>(emitted), 0, 0, 1);
        particle.velocity = Vector(0, 1, 0, 0);
    }
    void move(const ManyGenerateInputs&, ParticleHeader& particle, void*, std::int32_t elapsed) override {
        if (!moves) return;
        // A frame is 5000 ticks, so an elapsed time of 10000 moves the particle by 2 in y.
        const float frames = static_cast<float>(elapsed) / 5000.0f;
        particle.position.y += particle.velocity.y * frames;
    }
};

// Installs the memory buffers and the emitter for one test.
class ParticleDrawFixture : public ::testing::Test {
protected:
    // Copies the published interface table and swaps two entries, so the other interfaces keep
    // working. The table and the emitter setting are shared by the whole process and now point
    // into this fixture, hence the restore in TearDown.
    void SetUp() override {
        saved_ = VRI::GetInterfaces();
        VRI::Interfaces with = saved_;
        with.vertexBuffer = &vertexBuffers_;
        with.indexBuffer = &indexBuffers_;
        VRI::PublishInterfaces(&with);
        setParticleEmitter(&emitter);
    }
    void TearDown() override {
        setParticleEmitter(nullptr);
        VRI::PublishInterfaces(&saved_);
    }
    // Any record will do as the generator: the emitter decides.
    ManyGenerateInputs inputs() const { return ManyGenerateInputs{&generatorRecord_, nullptr, nullptr}; }

    VRI::Interfaces saved_{};
    VertexBuffers vertexBuffers_;
    IndexBuffers indexBuffers_;
    ScriptedEmitter emitter;
    HeapMemory memory;
    RecordingRenderer renderer;
    // The fixed seed makes each run draw the same numbers.
    EffectRandom random{1234};
    // Its address serves as the generator; ScriptedEmitter never reads the contents.
    std::uint8_t generatorRecord_[8] = {};
};


// Descriptions carry a test id at byte 0, a duration in ticks (float at 40), "refuse the
// check" at byte 1 and "no instance" at byte 2.
class RecordingOps final : public ManyDrawObjectOps {
public:
    // Holds values copied out of the draw record, so a test can look at them after the record and
    // the state it points to have changed.
    struct Draw {
        std::uint8_t id;
        std::int32_t age;
        Matrix44 matrix;
        float offset0;
    };
    std::vector<Draw> draws;
    std::vector<std::uint8_t> prepared;
    std::int32_t setups = 0, releases = 0, starts = 0, updates = 0;
    bool alive = true;
    // True means refused here, the opposite sense to setup, where true means an instance was made.
    bool check(const void*, const std::uint8_t* d) override { return d[1] != 0; }
    bool setup(const void*, const std::uint8_t* d, ObjectInstance& instance) override {
        // Leaves before the counter, so setups counts made instances and can be compared with
        // releases.
        if (d[2]) return false;
        ++setups;
        const float scale = 2.0f;
        std::memcpy(instance.bytes + 96, &scale, 4);
        instance.bytes[0] = d[0];
        return true;
    }
    void release(const void*, const std::uint8_t*, ObjectInstance&) override { ++releases; }
    void start(const std::uint8_t* d, const ObjectInstance&, ObjectAnimationState& state) override {
        // The state is cleared before the duration goes in; the other order would wipe it. The
        // float is copied bytewise because a description is a plain byte array.
        std::memset(&state, 0, sizeof state);
        std::memcpy(&state.duration, d + 40, 4);
        ++starts;
    }
    bool update(const void*, const std::uint8_t*, ObjectInstance&, ObjectAnimationState&, std::int32_t,
                std::int32_t) override {
        ++updates;
        return alive;
    }
    void bounds(const std::uint8_t*, float scale, ControlBounds& out) override {
        // A cube centred on the origin whose side equals the scale: scale 2 gives -1 to 1 on each
        // axis.
        out.minimum = Vector(-0.5f * scale, -0.5f * scale, -0.5f * scale, 1);
        out.maximum = Vector(0.5f * scale, 0.5f * scale, 0.5f * scale, 1);
    }
    void prepare(const void*, const std::uint8_t* d, const ObjectInstance&) override { prepared.push_back(d[0]); }
    void draw(const ObjectDrawRecord& r) override {
        draws.push_back(Draw{r.description[0], r.age, r.matrix, r.state->offset[0]});
    }
    void scatter(const void*, const std::uint8_t*, std::uint8_t, Vector& offset, Vector& velocity) override {
        // No spread and no speed, so scattering adds nothing to the positions a test expects.
        offset = velocity = Vector(0, 0, 0, 0);
    }
    void startMotion(const std::uint8_t*, Vector&, std::uint8_t[60]) override {}
    void updateMotion(const void*, const std::uint8_t*, Vector&, Vector&, std::uint8_t[60], std::int32_t) override {}
};

// Visits every live element of an array.
template <class F>
void forEachLive(LinkArray* array, F f) {
    // Follows each block's own chain until a negative index ends it. The next index is read after
    // f returns, so f must not unlink the element it is given.
    for (std::int32_t b = 0; b < array->blockCount; ++b)
        for (std::int32_t i = firstParticle(array[b]); i >= 0; i = nextParticle(array[b], i)) f(array[b].item(i));
}

}  // namespace particle_test
