// The shared maths against Eigen's fixed-size single-precision 4x4 forms: a million calls each
// of the row-vector transform, the product, the general inverse and the quaternion rotation
// maker, over arrays of random inputs (the same inputs for both), printed as ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#ifdef VIREO_HAVE_EIGEN
#include <Eigen/Dense>
#include <Eigen/Geometry>
#endif

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include "Lcg.h"
#include "RatioReporter.h"

namespace {

namespace M = Varn::Kiva::Engine::Math;

constexpr int kCount = 1000;       // inputs per pass
// PrintRatios spells this number out in the run names it looks up ("/iterations:1000"). Changed
// only here, every lookup would come back negative and no ratio or time would be printed.
constexpr int kPasses = 1000;      // passes: 10^6 calls in all

// Filled once from a fixed seed and then only read, so every benchmark, Eigen's included, works on
// the same numbers from run to run.
struct Inputs {
    std::vector<M::Matrix44> matrices;
    std::vector<M::Vector> vectors;
    std::vector<M::Quaternion> quaternions;
    Inputs() {
        bench::Lcg rng{12345};
        // Maps a random word to [-1, 1). The shift drops the 8 low bits, the weakest of such a
        // generator, and leaves 24, which a float holds exactly: 0x80000000 becomes 8388608,
        // divided by 2^24 is 0.5, and the result is 0.0.
        const auto next = [&] { return float(rng() >> 8) / float(1 << 24) * 2.0f - 1.0f; };
        matrices.resize(kCount);
        vectors.resize(kCount);
        quaternions.resize(kCount);
        for (int i = 0; i < kCount; ++i) {
            for (auto& r : matrices[i].row) r = M::Vector(next(), next(), next(), next());
            matrices[i].row[i % 4][i % 4] += 3.0f;  // keeps them well away from singular
            // With w at 1 the last matrix row takes part in the transform as well.
            vectors[i] = M::Vector(next(), next(), next(), 1.0f);
            M::Vector q(next(), next(), next(), next());
            // Normalized in place, since a rotation matrix made from a quaternion by the usual
            // formula, Eigen's among them, is a rotation only for unit length.
            q.normalize4(q);
            quaternions[i] = M::Quaternion(q.x, q.y, q.z, q.w);
        }
    }
};

// Built on the first call. Each benchmark calls this before its timed loop, so the filling never
// counts in a figure.
const Inputs& inputs() {
    static const Inputs in;
    return in;
}

// One iteration is a whole pass of kCount calls, so the reported time is per pass, not per call.
// The output array is allocated ahead of the loop to keep the allocation out of the timing.
void BM_TransformVector(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<M::Vector> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) in.matrices[i].transformVector(out[i], in.vectors[i]);
        // Handing out the pointer and then clobbering memory makes the compiler treat the results
        // as read; otherwise it could drop the stores, and the work with them.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TransformVector)->Iterations(kPasses);

void BM_Multiply(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<M::Matrix44> out(kCount);
    for (auto _ : state) {
        // Each matrix is paired with its neighbour, and the modulo wraps the last one: for i = 999
        // the partner is matrix 0.
        for (int i = 0; i < kCount; ++i) in.matrices[i].multiply(out[i], in.matrices[(i + 1) % kCount]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Multiply)->Iterations(kPasses);

void BM_InverseGeneral(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<M::Matrix44> out(kCount);
    for (auto _ : state) {
        // The return value is consumed too, so working it out stays in the timing.
        // BM_EigenInverseGeneral does the same with its invertible flag.
        for (int i = 0; i < kCount; ++i) benchmark::DoNotOptimize(in.matrices[i].inverseGeneral(out[i]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InverseGeneral)->Iterations(kPasses);

void BM_MakeRotationQuaternion(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<M::Matrix44> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) M::Matrix44::makeRotationQuaternion(out[i], in.quaternions[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MakeRotationQuaternion)->Iterations(kPasses);

#ifdef VIREO_HAVE_EIGEN
// Eigen's row-major copies of the same inputs, so both sides read the same layout.
using EMatrix = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
using ERow = Eigen::RowVector4f;

// The aligned allocators are there because Eigen's fixed-size vectorizable types may be accessed
// with aligned SIMD instructions, which need their storage aligned to match.
struct EigenInputs {
    std::vector<EMatrix, Eigen::aligned_allocator<EMatrix>> matrices;
    std::vector<ERow, Eigen::aligned_allocator<ERow>> vectors;
    std::vector<Eigen::Quaternionf, Eigen::aligned_allocator<Eigen::Quaternionf>> quaternions;
    EigenInputs() {
        const Inputs& in = inputs();
        for (int i = 0; i < kCount; ++i) {
            EMatrix m;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m(r, c) = in.matrices[i].row[r][c];
            matrices.push_back(m);
            const M::Vector& v = in.vectors[i];
            vectors.push_back(ERow(v.x, v.y, v.z, v.w));
            const M::Quaternion& q = in.quaternions[i];
            // Eigen's four-number constructor takes w first, although the source holds x, y, z, w.
            quaternions.emplace_back(q.w, q.x, q.y, q.z);
        }
    }
};

const EigenInputs& eigenInputs() {
    static const EigenInputs in;
    return in;
}

void BM_EigenTransformVector(benchmark::State& state) {
    const EigenInputs& in = eigenInputs();
    std::vector<ERow, Eigen::aligned_allocator<ERow>> out(kCount);
    for (auto _ : state) {
        // The vector stands on the left, as a row. noalias() spares Eigen the temporary it would
        // otherwise use for a product, and is valid because out never overlaps the inputs.
        for (int i = 0; i < kCount; ++i) out[i].noalias() = in.vectors[i] * in.matrices[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EigenTransformVector)->Iterations(kPasses);

void BM_EigenMultiply(benchmark::State& state) {
    const EigenInputs& in = eigenInputs();
    std::vector<EMatrix, Eigen::aligned_allocator<EMatrix>> out(kCount);
    for (auto _ : state) {
        // The operands are the pair BM_Multiply uses for the same i, with that call's argument
        // matrix on the left.
        for (int i = 0; i < kCount; ++i) out[i].noalias() = in.matrices[(i + 1) % kCount] * in.matrices[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EigenMultiply)->Iterations(kPasses);

void BM_EigenInverseGeneral(benchmark::State& state) {
    const EigenInputs& in = eigenInputs();
    std::vector<EMatrix, Eigen::aligned_allocator<EMatrix>> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            bool invertible = false;
            in.matrices[i].computeInverseWithCheck(out[i], invertible);
            benchmark::DoNotOptimize(invertible);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EigenInverseGeneral)->Iterations(kPasses);

void BM_EigenMakeRotationQuaternion(benchmark::State& state) {
    const EigenInputs& in = eigenInputs();
    std::vector<EMatrix, Eigen::aligned_allocator<EMatrix>> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            // The quaternion gives only a 3x3 matrix, so the identity supplies the last row and
            // column of the 4x4 result.
            out[i].setIdentity();
            out[i].topLeftCorner<3, 3>() = in.quaternions[i].toRotationMatrix();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EigenMakeRotationQuaternion)->Iterations(kPasses);
#endif

// Passes of 4000 ns against Eigen's 5000 ns print as 0.80x, with a figure line. When Eigen's run
// has no time the ratio is negative and only our own time is printed, without a figure line; a
// benchmark that did not run prints nothing.
void PrintRatios(const bench::RatioReporter& r) {
    const char* names[] = {"TransformVector", "Multiply", "InverseGeneral", "MakeRotationQuaternion"};
    for (const char* name : names) {
        const std::string ours = std::string("BM_") + name + "/iterations:1000";
        const std::string eigen = std::string("BM_Eigen") + name + "/iterations:1000";
        const double ratio = r.Ratio(ours, eigen);
        if (ratio >= 0) {
            std::printf("maths %s / Eigen: %.2fx (aim: 1.00x or less)\n", name, ratio);
            bench::PrintFigure(name, ratio, "Eigen");
        } else if (r.Time(ours) >= 0) {
            // Divided by kCount because the time is for a pass: 4000 ns becomes 4.0 ns a call.
            std::printf("maths %s: %.1f ns a call (Eigen not built in)\n", name, r.Time(ours) / kCount);
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
