// libFuzzer entry over the motion programs of damage sources: the first byte picks a program,
// the next 32 give its sixteen parameters, and every later pair of bytes is one frame: its
// step in milliseconds (0 included) and what happens to the target that frame (it moves,
// dies, leaves or comes back; the source is hit or its object moved). A few hundred frames
// at most; any matrix handed to the scene that is not finite stops the run.
#include <app/common/battle/damage/BattleMagicControl.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../../../../../src/app/common/battle/MagicProgramDoubles.h"

namespace {

using namespace vireo;
using namespace vireo::battle;
using namespace vireo::battle::test;

const char* const kPrograms[] = {"Sample", "Homing", "HomingSP1", "Laser", "HitManage", "Charge", "Bullet", "RandGen", "TurnBack", "McrsSP1", "Rain", "Thunder",
                                 "Whirl",  "WhirlY", "Drive",  "MineSP1", "Direct"};
constexpr std::size_t kProgramCount = sizeof kPrograms / sizeof kPrograms[0];
constexpr std::size_t kHeader = 1 + 32;
constexpr std::size_t kMaxFrames = 400;

void checkRequests(const ProgramScene& scene, std::size_t from) {
    for (std::size_t i = from; i < scene.requests.size(); ++i)
        for (int r = 0; r < 4; ++r)
            if (!scene.requests[i].matrix.row[r].isSane()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        initDebugLog();
        createProgramRegistry();
        ready = true;
    }
    if (size < kHeader) return 0;
    ProgramScene scene;
    setBattleServices(&scene);
    ControlDouble control;
    control.restore();
    control.effects[5] = "shadow";
    control.sizeX = 0.5f;
    control.facings[20] = Vector(0, 0, 1, 0);
    for (int i = 0; i < 16; ++i)
        control.p[i] = std::int16_t(std::uint16_t(data[1 + 2 * i] | data[2 + 2 * i] << 8));
    // A volley re-aims every later shot at each shot it re-aims, as it is meant to: tens of
    // thousands of shots only measure that square (minutes an input), so counts stay below 256.
    if (data[0] % kProgramCount == 4) control.p[1] = std::int16_t(control.p[1] % 256);
    Gf::randomSeed(std::uint32_t(data[1]) | std::uint32_t(data[2]) << 8);
    scene.matrices[control.object] = placedAt(0, 0, 0);
    scene.matrices[110] = placedAt(0, 0, 0);
    scene.matrices[120] = placedAt(0, 0, 10);
    control.aims[20] = Vector(0, 1, 10, 1);
    scene.wallZ = 8.0f;
    scene.wallObject = 120;
    std::unique_ptr<IBattleMagicControl> program(createProgram(FixedName::fromText(kPrograms[data[0] % kProgramCount])));
    if (program == nullptr) std::abort();
    program->start(&control, control.object);
    checkRequests(scene, 0);
    for (std::size_t at = kHeader, frame = 0; at + 1 < size && frame < kMaxFrames; at += 2, ++frame) {
        const std::uint8_t step = data[at] % 60;
        const std::uint8_t event = data[at + 1];
        Vector& aim = control.aims[20];
        aim = Vector(aim.x + float(std::int8_t(event) >> 5) * 0.5f, aim.y, aim.z - float(event & 3) * 0.25f, 1.0f);
        if ((event & 0x1c) == 0x04) control.dead.insert(20);
        if ((event & 0x1c) == 0x08) control.live.erase(20);
        if ((event & 0x1c) == 0x0c) control.live.insert(20), control.dead.clear();
        if ((event & 0x1c) == 0x10) control.inactive.insert(20);
        const std::size_t before = scene.requests.size();
        program->update(&control, control.object, step);
        if ((event & 0x1c) == 0x14) program->onHit(&control, 20);
        if ((event & 0x1c) == 0x18) program->onMoved(placedAt(0.5f, 0, 0, 0.1f), 0);
        checkRequests(scene, before);
    }
    program->finish(&control);
    program.reset();
    setBattleServices(nullptr);
    return 0;
}
