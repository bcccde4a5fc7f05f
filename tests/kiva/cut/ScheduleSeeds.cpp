// Writes seed images for the schedule fuzz target into the folder given as argument.
#include <cstdio>
#include <cstring>
#include <string>

#include "ScheduleWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using namespace cuttest;
    std::vector<std::pair<std::string, Bytes>> seeds;
    ScheduleSpec empty;
    empty.withSectionHeaderOnly = true;
    seeds.emplace_back("empty", WriteSchedule(empty));
    ScheduleSpec s;
    s.strings = {"CommonActor", "IfClip", "ProxyActor"};
    s.actorTypes = {{0, 1}, {2, 1}};
    s.actors = {ActorRecord(0, 1), ActorRecord(1, 2, 2, Bytes(8, 0))};
    BlockSpec b0;
    b0.clips = {ClipRecord(0, 0, 0, 0), ClipRecord(0, 1, 10010, 1, Bytes(8, 0))};
    s.blocks = {b0, BlockSpec{}};
    Connection c;
    c.target = 1;
    c.conditions = {{0, 0, 0, 1, ""}, {0, 1, 1, 0, "abc"}};
    s.instances = {{0, {c}}, {1, {}}};
    s.tracks = {{-1, {0}}, {0, {1}}};
    s.trackProperties = {Bytes{1, 0}, Bytes{2, 0, 5, 5}};
    s.withPacks = true;
    s.packs = {{"pack", 3}};
    s.clipGids = {100, 101};
    Bytes curves(2 + 16 + 32, 0);
    curves[0] = 1;
    curves[2] = 1;
    s.extraResources = {{"@FCURVE", curves}};
    seeds.emplace_back("full", WriteSchedule(s));
    // A schedule that plays: clips that last (byte 14) and wait (byte 10), an hour-restricted
    // clip with its TimeZoneClip, an IfClip with one branch, a preroll and a graph with a loop.
    ScheduleSpec p;
    p.strings = {"CommonActor", "IfClip", "Clip", "TimeZoneClip"};
    p.clipTypes = {{2, 1}, {1, 1}, {3, 1}};
    auto clip = [](std::int16_t index, std::int32_t start, std::uint8_t wait, std::uint8_t span, std::uint8_t flags) {
        Bytes c = ClipRecord(0, 0, start, index, Bytes(4, 0), 0, flags);
        c[10] = wait;
        c[14] = span;
        c[15] = 3;
        return c;
    };
    Bytes branch = {0, 0, 1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes ifExtra = {0, 0, 1, 0};
    ifExtra.insert(ifExtra.end(), branch.begin(), branch.end());
    Bytes zone = {6, 18, 2, 0, 1, 0, 2, 0};
    BlockSpec first;
    first.length = 40000;
    first.preroll = 20020;
    first.clips = {clip(0, 0, 1, 2, 0), ClipRecord(1, 0, 0, 1, ifExtra), clip(2, 10010, 2, 8, 16),
                   clip(3, 10010, 4, 1, 1)};
    BlockSpec second;
    second.length = 30000;
    second.flags = 3;
    second.clips = {ClipRecord(2, 0, 0, 4, zone), clip(5, 5000, 0, 0, 8)};
    p.blocks = {first, second};
    p.instances = {{0, {Connection{1, 0, {}}}}, {1, {Connection{0, 1, {{3, 0, 0, 1, ""}}}}}};
    p.tracks = {{-1, {}}, {0, {}}};
    p.clipGids = {1, 2, 3, 4, 5, 6};
    seeds.emplace_back("play", WriteSchedule(p));
    // A motion schedule: its command record, layers of data versions 0 and 2, a clip that
    // waits; and an action schedule.
    LightSpec m;
    m.strings = {"MotionCommand", "LayerActor", "ActionActor", "Clip"};
    m.actorTypes = {{0, 0}, {1, 0}, {1, 2}, {2, 0}};
    m.clipTypes = {{3, 1}};
    m.actors = {MotionRecord(0, 0, 2, 0x80), LayerRecord(1, 0, 0x43, 0, {{2, 0x85, 1}, {5, 0, 2}, {1, 9, 3}}),
                LayerRecord(2, 2, 0x01, 0x80, {{1, 1, 1}}, 0.5f)};
    Bytes waits = ClipRecord(0, 0, 0, 0, Bytes(4, 0));
    waits[10] = 1;
    waits[14] = 2;
    m.blocks[0].length = 30000;
    m.blocks[0].clips = {waits};
    seeds.emplace_back("motion", WriteLightSchedule(m));
    LightSpec a = m;
    a.actors = {Bytes{8, 0, 3, 0, 0x40, 0, 0, 0}};
    seeds.emplace_back("action", WriteLightSchedule(a));
    // The schedule control clips: syncs over clips that exist and one that does not, a frame
    // sync, a random choice, a kill list, number and text forms, a message and a label.
    ScheduleSpec k;
    k.strings = {"CommonActor", "ClipSyncClip", "FrameSyncClip", "RandomClip", "KillClip",
                 "GetNumberClip", "GetStringClip", "SendMessageClip", "MotionLabelClip"};
    k.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    k.actors = {ActorRecord(0, 1)};
    Bytes syncAll = {3, 0x80, 0, 0, 5, 0, 6, 0, 9, 0, 0, 0};
    Bytes syncAny = {2, 0, 0, 0, 7, 0, 5, 0};
    Bytes frame = {0x00, 0x94, 0x35, 0x77, 3, 0, 0, 0};  // frame 2,000,000,000
    Bytes random = {2, 0, 0, 0, 1, 0, 9, 0, 0, 0, 0, 0x3f, 0xf6, 0xff, 20, 0, 0, 0, 0x80, 0x3f};
    Bytes kill = {2, 0, 0, 0, 4, 0, 40, 0};
    Bytes number(16, 0);
    number[4] = 0xf4;
    number[5] = number[6] = number[7] = 0xff;
    number[12] = 0x1a;
    number[13] = 0x27;
    Bytes text(72, 0);
    text[0] = 1;
    std::memcpy(text.data() + 4, "Name", 4);
    Bytes open = text;
    open[0] = 3;
    BlockSpec kb;
    kb.length = 200000;
    kb.clips = {ClipRecord(3, 0, 0, 0, number), ClipRecord(4, 0, 0, 1, text),  ClipRecord(6, 0, 0, 2, open),
                ClipRecord(2, 0, 0, 3, random), ClipRecord(1, 0, 0, 4, frame), ClipRecord(0, 0, 10010, 5, syncAny),
                ClipRecord(0, 0, 20020, 6, syncAll), ClipRecord(7, 0, 0, 7, Bytes(24, 0)),
                ClipRecord(5, 0, 30030, 8, number), ClipRecord(3, 0, 40040, 9, kill)};
    k.blocks = {kb};
    for (std::uint32_t i = 0; i < kb.clips.size(); ++i) k.clipGids.push_back(200 + i);
    seeds.emplace_back("control", WriteSchedule(k));
    // The post-effect clips in their constant forms, with resets, holds and the cut mode.
    ScheduleSpec e;
    e.strings = {"CommonActor", "DepthOfFieldClip", "GlareClip", "ShadowClip", "VolumetricLightClip",
                 "IndividualShadowClip", "PostEffectCutModeClip", "ColorLookUpTableClip", "FadeScreenClip",
                 "CameraVibrationDisableClip", "LUTColorCorrectionClip"};
    e.clipTypes = {{1, 1}, {2, 1}, {3, 5}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
    e.actors = {ActorRecord(0, 1)};
    auto body = [](std::size_t length, std::uint32_t end, std::uint32_t flags) {
        Bytes b(length - 16, 0x3f);
        Put32(b, 0, end);
        Put32(b, 4, flags);
        return b;
    };
    Bytes individual = body(40, 0, 0);
    individual[0] = 1;
    Put32(individual, 16, 0);
    Put32(individual, 20, 30030);
    Bytes lut(16388, 0x11);
    lut[0] = 0;
    BlockSpec eb;
    eb.length = 200000;
    eb.clips = {ClipRecord(0, 0, 0, 0, body(52, 50050, 1)),     ClipRecord(1, 0, 0, 1, body(44, 50050, 5)),
                ClipRecord(1, 0, 10010, 2, body(44, 50050, 2)), ClipRecord(2, 0, 0, 3, body(92, 50050, 1)),
                ClipRecord(3, 0, 0, 4, body(104, 50050, 1)),    ClipRecord(4, 0, 0, 5, individual),
                ClipRecord(5, 0, 0, 6, body(20, 0, 0)),         ClipRecord(6, 0, 0, 7, lut),
                ClipRecord(7, 0, 0, 8, body(24, 20020, 0)),     ClipRecord(8, 0, 0, 9, Bytes{1, 0, 0, 0}),
                ClipRecord(9, 0, 0, 10, body(808, 40040, 0))};
    e.blocks = {eb};
    for (std::uint32_t i = 0; i < eb.clips.size(); ++i) e.clipGids.push_back(300 + i);
    seeds.emplace_back("posteffect", WriteSchedule(e));
    // Placement clips on a proxy the fuzz target binds: every version rule, one short record.
    ScheduleSpec pl;
    pl.strings = {"CommonActor", "SetPosClip", "ProxyActor"};
    pl.actorTypes = {{0, 1}, {2, 1}};
    pl.clipTypes = {{1, 1}, {1, 2}, {1, 3}};
    Bytes proxy = ActorRecord(1, 1, 0, Bytes(16, 0));
    proxy[3] = 1;  // its origin test names the common actor
    pl.actors = {proxy, ActorRecord(0, 2)};
    Bytes setPos(52, 0x3f);
    setPos[48] = 1;
    BlockSpec pb;
    pb.length = 200000;
    pb.clips = {ClipRecord(0, 0, 0, 0, setPos), ClipRecord(1, 0, 10010, 1, setPos),
                ClipRecord(2, 0, 20020, 2, setPos), ClipRecord(0, 1, 30030, 3, setPos),
                ClipRecord(0, 0, 40040, 4, Bytes(40, 0))};
    pl.blocks = {pb};
    for (std::uint32_t i = 0; i < pb.clips.size(); ++i) pl.clipGids.push_back(400 + i);
    seeds.emplace_back("placement", WriteSchedule(pl));
    // Register and value clips, labels and the skip clips: every operation code, a zero
    // divisor, transfers to clips that exist and do not, a full label field.
    ScheduleSpec rg;
    rg.strings = {"CommonActor", "CalculateRegisterClip", "GetNumberRegisterClip", "SetNumberRegisterClip",
                  "GetStringRegisterClip", "SetStringRegisterClip", "NumberClip", "StringClip",
                  "TextLabelClip", "StopSkipClip", "SelectSkipClip"};
    rg.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}, {9, 1}, {10, 1}};
    rg.actors = {ActorRecord(0, 1)};
    auto calc = [](std::uint8_t mode, std::uint8_t op, std::uint32_t literal) {
        Bytes b(12, 0);
        b[0] = 2;
        b[1] = mode;
        b[2] = op;
        b[3] = 1;
        b[4] = 7;
        Put32(b, 8, literal);
        return b;
    };
    auto transfer = [](std::uint16_t target, std::uint16_t reg) {
        Bytes b(4, 0);
        Put16(b, 0, target);
        Put16(b, 2, reg);
        return b;
    };
    Bytes label(40, 'L');
    Put32(label, 0, 30030);
    Put32(label, 36, 3);
    BlockSpec rb;
    rb.length = 200000;
    rb.clips = {ClipRecord(0, 0, 0, 0, calc(0, 3, 0)),           ClipRecord(0, 0, 0, 1, calc(1, 4, 0)),
                ClipRecord(0, 0, 0, 2, calc(2, 9, 0x80000000u)),  ClipRecord(5, 0, 0, 3, Bytes{0x70, 0x11, 1, 0}),
                ClipRecord(6, 0, 0, 4, Bytes(32, 'S')),           ClipRecord(2, 0, 10010, 5, transfer(3, 2)),
                ClipRecord(4, 0, 10010, 6, transfer(4, 4)),       ClipRecord(1, 0, 20020, 7, transfer(4, 2)),
                ClipRecord(3, 0, 20020, 8, transfer(99, 9)),      ClipRecord(7, 0, 0, 9, label),
                ClipRecord(8, 0, 30030, 10),                      ClipRecord(9, 0, 0, 11, Bytes{2, 0, 0, 0})};
    rg.blocks = {rb};
    for (std::uint32_t i = 0; i < rb.clips.size(); ++i) rg.clipGids.push_back(500 + i);
    seeds.emplace_back("registers", WriteSchedule(rg));
    for (const auto& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.first;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seed.second.data(), 1, seed.second.size(), f);
        std::fclose(f);
    }
    return 0;
}
