// Motion programs driven in isolation through the doubles of the control and the scene, with
// the random source seeded and reports read from the debug output.
#pragma once
#include <gtest/gtest.h>
#include <util/lib_gf/ProgramRandom.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../db/DbSheetFixture.h"
#include "MagicProgramDoubles.h"

namespace vireo::battle::test {

class MagicProgramTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        setBattleServices(&scene_);
        fresh();
    }
    // Both doubles as at the start of a test, and the random source seeded.
    void fresh() {
        program_.reset();
        scene_ = ProgramScene();
        control_.restore();
        Gf::randomSeed(179);
        scene_.matrices[control_.object] = placedAt(0, 0, 0);
        scene_.matrices[110] = placedAt(0, 0, 0);
        scene_.matrices[120] = placedAt(0, 0, 10);
        control_.aims[20] = Vector(0, 0, 10, 1);
    }
    void TearDown() override {
        program_.reset();
        setBattleServices(nullptr);
        DbSheetTest::TearDown();
    }
    // Makes the program by name through the registry with the parameter block given.
    template <class T>
    T* make(const char* name, std::initializer_list<std::pair<int, std::int32_t>> params = {}) {
        for (const auto& [i, v] : params) control_.p[i] = v;
        const bool own = programRegistry() == nullptr;
        createProgramRegistry();
        program_.reset(createProgram(FixedName::fromText(name)));
        if (own) destroyProgramRegistry();
        T* typed = dynamic_cast<T*>(program_.get());
        EXPECT_NE(typed, nullptr) << name;
        return typed;
    }
    std::int32_t start() { return program_->start(&control_, control_.object); }
    void step(std::int32_t ms, int frames = 1) {
        for (int i = 0; i < frames; ++i) program_->update(&control_, control_.object, ms);
    }
    // Frames of 1/60 s (16, 17, 17 ms) or 1/30 s (33, 33, 34 ms) for a whole number of seconds/10.
    void stepAt(int rate, int frames) {
        static const std::int32_t sixty[3] = {16, 17, 17};
        static const std::int32_t thirty[3] = {33, 33, 34};
        for (int i = 0; i < frames; ++i) step(rate == 60 ? sixty[i % 3] : thirty[i % 3]);
    }
    Vector at() { return scene_.position(control_.object); }

    ProgramScene scene_;
    ControlDouble control_;
    std::unique_ptr<IBattleMagicControl> program_;
};

inline float angleBetweenDegrees(const Vector& a, const Vector& b) {
    const float d = (a.x * b.x + a.y * b.y + a.z * b.z) /
                    (std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z) * std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, d))) * 180.0f / 3.14159265f;
}

inline Vector forwardOf(const Matrix44& m) { return Vector(m.row[2].x, m.row[2].y, m.row[2].z, 0.0f); }

}  // namespace vireo::battle::test
