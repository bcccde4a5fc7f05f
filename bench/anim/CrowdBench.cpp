// One frame of a crowd: 100 characters of 80 joints, each playing two blended layers (a
// motion of curves: Hermite translations, quantised rotations and compressed scales; and a
// packed-stream motion of compressed translations and quantised rotations), through the
// owner's frame: clocks, fades, Resolve, Evaluate, ApplyCapturedRemainder, the finalize step
// and the skeleton's matrix update. Prints the time per frame and per joint-layer; the aim is
// a frame under 4 ms on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Space.h>

#include <writers/MotionWriter.h>
#include <writers/PackedStreamWriter.h>
#include <writers/SkeletonWriter.h>

#include "../common/Figure.h"

namespace {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace RL = ::Varn::Kiva::Engine::Dw::ResourceLoader;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;

// One frame therefore covers 100 * 80 * 2 = 16000 joint-layers, the divisor behind the per
// joint-layer figure. PackedMotion cuts its records at a fixed 120, three per joint, so kJoints
// must stay at 40 or more.
constexpr int kCharacters = 100, kJoints = 80, kLayers = 2;
// Filled by Figures::ReportRuns and read by main once the benchmarks have run; zero means that no
// run reported its counters.
double gFrameNanos = 0, gJointLayerNanos = 0;

// The skeleton, the curve motion's targets and the packed motion's hashed ids all take their names
// from here, so the three agree on which joint is meant.
std::string JointName(int j) { return "joint" + std::to_string(j); }

// A spine of 20 joints with three limbs of 20 hanging from it.
skltest::Skeleton Body() {
    skltest::Skeleton s;
    for (int j = 0; j < kJoints; ++j) {
        skltest::Node n;
        n.name = JointName(j);
        n.type = j == 0 ? "JointRootNode" : "NullNode";
        // Joints 20, 40 and 60 start the limbs and hang from spine joints 5, 10 and 15; the others
        // follow the joint before them. A parent's index is always below its child's.
        n.parent = j == 0 ? -1 : (j % 20 == 0 ? 5 * (j / 20) : j - 1);
        n.translation[0] = 0.1f;
        n.translation[1] = j % 20 == 0 ? 0.3f : 0.0f;
        n.jointId = std::uint32_t(j);
        s.nodes.push_back(n);
    }
    return s;
}

motiontest::CompressedStream Wave(int j, int axis) {
    motiontest::CompressedStream s{true, -0.5f, 1.0f, {}};
    std::vector<std::pair<std::uint8_t, std::uint16_t>> block;
    for (int k = 0; k < 12; ++k) {
        const double v = std::sin(0.3 * k + 0.1 * j + axis);
        // The sign goes in bit 15 and the magnitude in the 15 bits below: -0.5 gives 0x8000 |
        // 16383 = 0xBFFF. A sine never exceeds 1 in size, so the magnitude stops at 0x7FFF and
        // cannot spill into the sign. Key times run from 0 to 110, which fits their eight bits.
        block.emplace_back(std::uint8_t(k * 10), std::uint16_t((v < 0 ? 0x8000 : 0) | std::uint16_t(std::fabs(v) * 32767)));
    }
    s.blocks = {block};
    return s;
}

// A slowly turning rotation, as sampled motion is: four keys per 32-frame block, each a few
// degrees from the one before.
std::vector<std::vector<std::uint64_t>> Turns(int j) {
    std::vector<std::vector<std::uint64_t>> blocks(4);
    for (std::uint32_t b = 0; b < 4; ++b)
        for (std::uint32_t k = 0; k < 4; ++k) {
            // The step counts on across blocks while the key time 8 * k starts again in each, so
            // the turn has no jump at a block's edge. Block 2, key 1 is step 9: its first
            // component is 110000 + 5400 = 115400 and its time is 8.
            const std::uint32_t step = 4 * b + k;
            blocks[b].push_back(motiontest::QuantisedKey(110000 + 600 * step, 1000000 + 2000 * std::uint32_t(j) + 60 * step,
                                                         std::uint32_t(j) & 7, 8 * k));
        }
    return blocks;
}

// Hermite translations (2), quantised rotations (5) and compressed scales (10) on every joint.
std::vector<std::uint8_t> CurveMotion() {
    motiontest::Motion m;
    m.endFrame = 120.0f;
    for (int j = 0; j < kJoints; ++j) {
        motiontest::Target t;
        t.name = JointName(j);
        t.byName = true;
        // Seven bits are set, and the seven channels below are appended in the order of those bits
        // from the lowest up: three translations, three scales, then the rotation. Change the mask
        // and the pushes together.
        t.mask = 0x0177;  // tx ty tz sx sy sz qrot
        for (int axis = 0; axis < 3; ++axis) {
            motiontest::Channel c;
            c.code = 2;
            for (int k = 0; k < 6; ++k)
                c.hermite.push_back({float(24 * k), 0.1f * float(std::sin(k + j + axis)), 0.01f, -0.01f});
            t.channels.push_back(c);
        }
        for (int axis = 0; axis < 3; ++axis) {
            motiontest::Channel c;
            c.code = 10;
            c.streams = {Wave(j, axis)};
            // Replaces the base and range that Wave filled in, so that the scales are centred on
            // 1.
            c.streams[0].base = 1.0f;
            c.streams[0].range = 0.1f;
            t.channels.push_back(c);
        }
        motiontest::Channel r;
        r.code = 5;
        r.quantised = Turns(j);
        t.channels.push_back(r);
        m.targets.push_back(t);
    }
    return motiontest::WriteMotion(m).bytes;
}

// Layout A: one rotation entry and one translation entry over every joint.
std::vector<std::uint8_t> PackedMotion() {
    packtest::Stream s;
    packtest::Entry rotations, translations;
    rotations.rotation = true;
    for (int j = 0; j < kJoints; ++j) {
        // The top bit of the hash is cleared, so an id has 31 bits; the rotation and translation
        // records of a joint share it.
        const std::uint32_t id = SG::HashName(JointName(j).c_str()) & 0x7FFFFFFFu;
        // The offsets j + 7 here and j + 3 below give this layer other curves than CurveMotion
        // gives the same joint.
        rotations.records.push_back(packtest::Quantised(id, Turns(j + 7)));
        for (int axis = 0; axis < 3; ++axis)
            translations.records.push_back(packtest::Compressed(std::uint8_t(4 + axis), id, Wave(j + 3, axis)));
    }
    // An entry holds at most 256 records.
    packtest::Entry first, second;
    // 80 joints with three axes each make 240 records, so the cut at 120 falls after joint 39 and
    // no joint's axes are split between the entries.
    first.records.assign(translations.records.begin(), translations.records.begin() + 120);
    second.records.assign(translations.records.begin() + 120, translations.records.end());
    s.groups = {{rotations, first, second}};
    motiontest::Motion m;
    m.endFrame = 100.0f;
    m.flags = 1u << 4;
    m.spu = true;
    // No targets are added to this motion: its animation is all in the nested stream.
    m.spuStream = packtest::WriteStream(s).bytes;
    return motiontest::WriteMotion(m).bytes;
}

// A motion node over a 128-byte aligned copy on a plain handle.
struct MotionData {
    // aligned_alloc wants a size that is a multiple of the alignment, so 200 bytes become 256,
    // while the handle is given the real size. The comma expression copies the file in before the
    // handle receives the pointer; this relies on bytes being declared ahead of handle.
    explicit MotionData(const std::vector<std::uint8_t>& file)
        : bytes(std::aligned_alloc(128, (file.size() + 127) & ~std::size_t(127))),
          handle((std::memcpy(bytes, file.data(), file.size()), bytes), std::uint32_t(file.size()), 128) {
        node = SG::ReferencePtr<A::AnimationResourceNode>(factory.CreateOnHandle(&A::kTypeMotion, "crowd", &handle, nullptr));
    }
    ~MotionData() {
        // Members are destroyed only after this body, so the node is released by hand while the
        // memory under it still exists.
        node.Reset();
        std::free(bytes);
    }
    void* bytes;
    Alt::Handle handle;
    A::AnimationResourceNodeFactory factory;
    SG::ReferencePtr<A::AnimationResourceNode> node;
};

// Members are destroyed in reverse order, so the controller goes before the skeleton whose joints
// it was built on. The layer pointers come from the controller's AddLayer and are not freed here.
struct Character {
    std::unique_ptr<SG::Skeleton> skeleton;
    std::unique_ptr<A::AnimationController> controller;
    A::MotionLayerStack stack;
    A::MotionControlLayer* layers[kLayers] = {};
};

void CrowdFrame(benchmark::State& state) {
    SG::logCallback = [](const char*, int) {};
    A::AnimationModuleStartup();
    const skltest::Skeleton body = Body();
    std::vector<unsigned char> binary = skltest::Write(body);
    RL::HierarchyDataContainer hierarchy;
    if (!RL::LoadSkeletonBinary(binary.data(), binary.size(), &hierarchy, nullptr)) std::abort();
    {
        // The inner block makes the crowd, then the motions, go away before
        // AnimationModuleShutdown. All characters share these two motion nodes.
        MotionData curves(CurveMotion()), packed(PackedMotion());
        std::vector<Character> crowd(kCharacters);
        for (int c = 0; c < kCharacters; ++c) {
            Character& ch = crowd[c];
            ch.skeleton = std::make_unique<SG::Skeleton>();
            RL::IHierarchyData* list[1] = {&hierarchy};
            if (!ch.skeleton->BuildFromHierarchy(1, list)) std::abort();
            ch.controller.reset(new (Mem::GetGlobalSpace(), A::kAnimationTag)
                                    A::AnimationController(ch.skeleton->GetJoints(), 0));
            ch.controller->CapturePose();
            for (int l = 0; l < kLayers; ++l) {
                ch.layers[l] = ch.controller->AddLayer();
                ch.controller->BindMotion(ch.layers[l], (l == 0 ? curves : packed).node.Get());
                // The weights add up to 0.9 rather than 1, which leaves a tenth uncovered by the
                // layers when the loop reaches ApplyCapturedRemainder.
                ch.layers[l]->SetAllTrackWeights(l == 0 ? 0.6f : 0.3f);
                // Start times are spread over 0 to 49, so only two characters, such as 3 and 53,
                // share a phase.
                ch.layers[l]->SetTime(A::TimeValue{0, float(c % 50)});
                ch.stack.AddLayer(ch.layers[l], std::uint32_t(l), std::uint8_t(l + 1));
            }
        }
        // Stops the run if the second layer did not get a packed-stream workspace, since the
        // timing would then not cover that path.
        if (!crowd[0].layers[1]->GetPackedStreamWorkspace()) std::abort();
        for (auto _ : state) {
            // One benchmark iteration is one frame of the whole crowd, and the counters below
            // depend on that. The matrices come last because they are built from the pose the
            // earlier calls leave in the joints.
            for (Character& ch : crowd) {
                for (A::MotionControlLayer* layer : ch.layers) layer->Advance(A::TimeValue{0, 1.0f});
                ch.stack.UpdateFades();
                ch.stack.Resolve();
                ch.controller->Evaluate(ch.stack);
                ch.controller->ApplyCapturedRemainder(ch.stack);
                ch.controller->FinalizeIfPending();
                ch.skeleton->UpdateAllMatrices();
            }
            // Makes the compiler treat the results as read, so it cannot drop the writes.
            benchmark::ClobberMemory();
        }
        if (!crowd[0].controller->IsBlendMode()) std::abort();
    }
    A::AnimationModuleShutdown();
    // As an inverted rate this is time / (iterations * 1e-6), which is microseconds per frame.
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Unlike the counter above, this one has no scale factor and so holds seconds: a 4 ms frame
    // gives 0.004 / 16000 = 2.5e-7, or 250 ns.
    state.counters["ns_per_joint_layer"] = benchmark::Counter(double(state.iterations()) * kCharacters * kJoints * kLayers,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class Figures : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Microseconds become nanoseconds here, and seconds become nanoseconds below, so both
            // globals end in the same unit.
            if (auto it = run.counters.find("us_per_frame"); it != run.counters.end()) gFrameNanos = it->second.value * 1e3;
            if (auto it = run.counters.find("ns_per_joint_layer"); it != run.counters.end())
                gJointLayerNanos = it->second.value * 1e9;
        }
    }
};

}  // namespace

BENCHMARK(CrowdFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Figures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Stays false when the command line's filter selects no benchmark, so no empty figure is
    // printed.
    if (gFrameNanos > 0) {
        std::printf("crowd of %d x %d joints, %d layers: %.3f ms per frame (aim 4 ms), %.1f ns per joint-layer\n",
                    kCharacters, kJoints, kLayers, gFrameNanos * 1e-6, gJointLayerNanos);
        bench::PrintFigure("crowd_frame", gFrameNanos * 1e-6, "ms");
    }
    return 0;
}
