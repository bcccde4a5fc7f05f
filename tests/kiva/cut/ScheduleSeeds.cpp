// Writes seed images for the schedule fuzz target into the folder given as argument.
#include <cstdio>
#include <cstring>
#include <string>

#include <writers/ClipCurvesWriter.h>
#include <writers/CameraWriter.h>
#include <writers/ScheduleWriter.h>

// Builds a set of named schedule images in memory, then writes each one to its own file in the
// folder given by the argument. Each section fills a spec with strings, type tables, records and
// blocks, turns it into bytes with WriteSchedule or WriteLightSchedule, and adds the result to the
// seeds list that the closing loop saves. The parts of a spec refer to each other by position, so
// reordering a string, type, actor or clip changes what other records mean. Nothing reaches the
// disk until all images are built. The exit code is 2 for a wrong argument count, 1 when an output
// file cannot be opened and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    using namespace cuttest;
    // The first member becomes the file name, so names must differ or a later seed would overwrite
    // an earlier one. The bytes are made when the entry is added, so a spec changed afterwards
    // leaves its seed as it was.
    std::vector<std::pair<std::string, Bytes>> seeds;
    ScheduleSpec empty;
    empty.withSectionHeaderOnly = true;
    seeds.emplace_back("empty", WriteSchedule(empty));
    ScheduleSpec s;
    s.strings = {"CommonActor", "IfClip", "ProxyActor"};
    // A type entry is a string index followed by a version. {2, 1} is therefore version 1 of
    // strings[2], "ProxyActor", and the second actor record below picks it with type index 1.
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
    // One id per clip: the two clips of b0 carry the indices 0 and 1, and the second block adds
    // none.
    s.clipGids = {100, 101};
    // The image is 50 bytes long and zero except for bytes 0 and 2.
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
    // The patched offsets lie in the 16-byte header that comes before a clip's body, so they count
    // from the start of the record and not from the four zero bytes passed as the body.
    auto clip = [](std::int16_t index, std::int32_t start, std::uint8_t wait, std::uint8_t span, std::uint8_t flags) {
        Bytes c = ClipRecord(0, 0, start, index, Bytes(4, 0), 0, flags);
        c[10] = wait;
        c[14] = span;
        c[15] = 3;
        return c;
    };
    Bytes branch = {0, 0, 1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes ifExtra = {0, 0, 1, 0};
    // The body ends up 16 bytes long, the 4-byte head followed by the single 12-byte branch.
    // Another branch would have to be appended here too.
    ifExtra.insert(ifExtra.end(), branch.begin(), branch.end());
    Bytes zone = {6, 18, 2, 0, 1, 0, 2, 0};
    BlockSpec first;
    first.length = 40000;
    first.preroll = 20020;
    // Clip indices run on across blocks: 0 to 3 here, then 4 and 5 in the second block, matching
    // the six entries of clipGids. The type index leads to the class through two tables, so type 1
    // is clipTypes[1] = {1, 1}, which is strings[1], "IfClip".
    first.clips = {clip(0, 0, 1, 2, 0), ClipRecord(1, 0, 0, 1, ifExtra), clip(2, 10010, 2, 8, 16),
                   clip(3, 10010, 4, 1, 1)};
    BlockSpec second;
    second.length = 30000;
    second.flags = 3;
    second.clips = {ClipRecord(2, 0, 0, 4, zone), clip(5, 5000, 0, 0, 8)};
    p.blocks = {first, second};
    // Instance 0 leads to 1 without a condition, and 1 leads back to 0 under one condition, which
    // closes the loop.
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
    // The two layer records use type entries 1 and 2, which name the same string but carry
    // versions 0 and 2. The record layout has to agree with the version in the entry, so the first
    // arguments cannot be swapped freely.
    m.actors = {MotionRecord(0, 0, 2, 0x80), LayerRecord(1, 0, 0x43, 0, {{2, 0x85, 1}, {5, 0, 2}, {1, 9, 3}}),
                LayerRecord(2, 2, 0x01, 0x80, {{1, 1, 1}}, 0.5f)};
    Bytes waits = ClipRecord(0, 0, 0, 0, Bytes(4, 0));
    waits[10] = 1;
    waits[14] = 2;
    // No block is added here; indexing blocks[0] relies on LightSpec starting out with at least
    // one.
    m.blocks[0].length = 30000;
    m.blocks[0].clips = {waits};
    seeds.emplace_back("motion", WriteLightSchedule(m));
    // The copy is taken after the block of m is complete, so this seed keeps the same strings,
    // types and waiting clip and replaces only the actors. Bytes 2 and 3 of the new record hold 3,
    // the type entry for "ActionActor".
    LightSpec a = m;
    a.actors = {Bytes{8, 0, 3, 0, 0x40, 0, 0, 0}};
    seeds.emplace_back("action", WriteLightSchedule(a));
    LightSpec mc = m;  // the motion command clip drives the layer
    // Only string 3 differs from m. The inherited clip type {3, 1} points at that slot, so it now
    // means "MotionCommandClip" without any change to clipTypes. The new name must stay in fourth
    // place.
    mc.strings = {"MotionCommand", "LayerActor", "ActionActor", "MotionCommandClip"};
    mc.blocks[0].clips = {ClipRecord(0, 0, 0, 0), ClipRecord(0, 0, 10010, 1)};
    seeds.emplace_back("motioncommand", WriteLightSchedule(mc));
    // The schedule control clips: syncs over clips that exist and one that does not, a frame
    // sync, a random choice, a kill list, number and text forms, a message and a label.
    ScheduleSpec k;
    k.strings = {"CommonActor", "ClipSyncClip", "FrameSyncClip", "RandomClip", "KillClip",
                 "GetNumberClip", "GetStringClip", "SendMessageClip", "MotionLabelClip"};
    k.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    k.actors = {ActorRecord(0, 1)};
    Bytes syncAll = {3, 0x80, 0, 0, 5, 0, 6, 0, 9, 0, 0, 0};
    Bytes syncAny = {2, 0, 0, 0, 7, 0, 5, 0};
    // Multi-byte values are stored low byte first: 00 94 35 77 reads as 0x77359400. The other byte
    // lists written out by hand follow the same order.
    Bytes frame = {0x00, 0x94, 0x35, 0x77, 3, 0, 0, 0};  // frame 2,000,000,000
    // A 4-byte head holding 2 is followed by two 8-byte entries, 20 bytes in all. Each entry ends
    // in a float, 0.5 (0x3f000000) and then 1.0 (0x3f800000). The pair 0xf6, 0xff is -10 as a
    // signed 16-bit value.
    Bytes random = {2, 0, 0, 0, 1, 0, 9, 0, 0, 0, 0, 0x3f, 0xf6, 0xff, 20, 0, 0, 0, 0x80, 0x3f};
    // The list holds two clip indices. Clip 4 is in the block, while 40 lies beyond its ten clips.
    Bytes kill = {2, 0, 0, 0, 4, 0, 40, 0};
    // Read low byte first, bytes 4 to 7 are -12 as a signed 32-bit value, and bytes 12 and 13 are
    // 0x271a, which is 10010.
    Bytes number(16, 0);
    number[4] = 0xf4;
    number[5] = number[6] = number[7] = 0xff;
    number[12] = 0x1a;
    number[13] = 0x27;
    Bytes text(72, 0);
    text[0] = 1;
    // Four characters are copied without a terminator; the zero fill of the buffer ends the
    // string.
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
    // Has to run after the clips are set, because it takes their count. Entry i belongs to the
    // clip whose index argument is i, so the list above must stay numbered from 0 without gaps.
    for (std::uint32_t i = 0; i < kb.clips.size(); ++i) k.clipGids.push_back(200 + i);
    seeds.emplace_back("control", WriteSchedule(k));
    // The post-effect clips in their constant forms, with resets, holds and the cut mode.
    ScheduleSpec e;
    e.strings = {"CommonActor", "DepthOfFieldClip", "GlareClip", "ShadowClip", "VolumetricLightClip",
                 "IndividualShadowClip", "PostEffectCutModeClip", "ColorLookUpTableClip", "FadeScreenClip",
                 "CameraVibrationDisableClip", "LUTColorCorrectionClip"};
    // String 0 is the actor class, so clip type n names string n + 1: type 2 is "ShadowClip", here
    // in version 5. A name inserted before the end would shift every later type.
    e.clipTypes = {{1, 1}, {2, 1}, {3, 5}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
    e.actors = {ActorRecord(0, 1)};
    // The length is that of the whole record, so the 16 header bytes are taken off: 52 gives a
    // 36-byte body. The 0x3f fill makes untouched 4-byte words read as 0x3f3f3f3f, a finite float
    // of about 0.747, instead of zero.
    auto body = [](std::size_t length, std::uint32_t end, std::uint32_t flags) {
        Bytes b(length - 16, 0x3f);
        Put32(b, 0, end);
        Put32(b, 4, flags);
        return b;
    };
    // The body is 24 bytes long, so the writes at 16 and 20 fill its last two words. The first two
    // words were zeroed by body(), and setting byte 0 then turns the first into 1.
    Bytes individual = body(40, 0, 0);
    individual[0] = 1;
    Put32(individual, 16, 0);
    Put32(individual, 20, 30030);
    // Four leading bytes and 16384 bytes of data. Only the first byte is cleared; the other three
    // leading bytes keep the fill value.
    Bytes lut(16388, 0x11);
    lut[0] = 0;
    BlockSpec eb;
    eb.length = 200000;
    // The two GlareClip records overlap: the second starts at 10010, while the end stored in the
    // first is 50050.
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
    // The proxy has to come first. That puts the common actor at index 1, the value stored in byte
    // 3 of the proxy record.
    pl.actors = {proxy, ActorRecord(0, 2)};
    Bytes setPos(52, 0x3f);
    setPos[48] = 1;
    BlockSpec pb;
    pb.length = 200000;
    // The first three clips give the same 52-byte body to versions 1, 2 and 3 through type entries
    // 0 to 2. The fourth repeats version 1 with 1 as its second argument. The last body is 40
    // bytes long, so it ends before offset 48, where setPos keeps its flag byte.
    pb.clips = {ClipRecord(0, 0, 0, 0, setPos), ClipRecord(1, 0, 10010, 1, setPos),
                ClipRecord(2, 0, 20020, 2, setPos), ClipRecord(0, 1, 30030, 3, setPos),
                ClipRecord(0, 0, 40040, 4, Bytes(40, 0))};
    pl.blocks = {pb};
    for (std::uint32_t i = 0; i < pb.clips.size(); ++i) pl.clipGids.push_back(400 + i);
    seeds.emplace_back("placement", WriteSchedule(pl));
    // Sound clips: sound effects of every record version (inline and indexed elements, an
    // element index past the table), a music stop listing sound clips and others, a bound
    // sound stop with a full name field, volume fades over them.
    ScheduleSpec so;
    so.strings = {"ProxyActor", "SEClip", "BGMStopClip", "StopBindSeClip", "SEVolumeClip", "BGMVolumeClip"};
    so.actorTypes = {{0, 1}};
    so.actors = {ActorRecord(0, 1, 0, Bytes(16, 0))};
    so.clipTypes = {{1, 6}, {1, 5}, {1, 4}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    so.resourceIds = {{"se_a", 0x687871}};
    Bytes elements(16, 0);
    Put16(elements, 0, 1);
    // The table grows from a 16-byte head to 36 bytes, which makes room for one 20-byte entry. The
    // joint name starts 4 bytes into that entry, at offset 20.
    elements.resize(36, 0);
    std::memcpy(elements.data() + 20, "joint_a", 7);
    so.extraResources = {{"Element", elements}};
    // The table has a single element, so 0 finds it and 3 lies past its end. The value -1 is
    // stored as 0xffff by the cast. The body is 44 bytes long; the last clip of the block passes
    // only 40 to the same record version.
    auto se = [](std::int16_t element, std::uint8_t flags) {
        Bytes b(44, 0);
        Put32(b, 0, 90090);  // end
        Put32(b, 12, 80);    // volume
        b[21] = 1;           // bind
        b[22] = 1;           // exit fade
        b[23] = flags;
        Put32(b, 24, 30);
        Put32(b, 28, 40);
        Put16(b, 32, 0);
        Put16(b, 34, static_cast<std::uint16_t>(element));
        Put32(b, 36, 1);
        return b;
    };
    Bytes list(20, 0);
    Put32(list, 0, 5);
    Put16(list, 8, 4);
    // Four 16-bit indices from offset 12 fill the 20-byte body exactly, and the 4 written at
    // offset 8 is their count. Indices 0 to 2 are the sound effect clips, and 3 is the stop clip
    // that carries this list. A longer list needs a larger buffer and a new count.
    for (int i = 0; i < 4; ++i) Put16(list, 12 + 2 * i, static_cast<std::uint16_t>(i));
    Bytes vol(16, 0);
    Put32(vol, 0, 60060);
    Put32(vol, 4, 50);
    Put16(vol, 8, 3);
    Put16(vol, 12, 1);
    Put16(vol, 14, 2);
    // No byte of the field is zero, so the name has no terminator and only the field's size ends
    // it.
    Bytes bind(20, 0x41);
    Bytes bgm(12, 0);
    Put32(bgm, 0, 40040);
    bgm[5] = 150;
    bgm[8] = 1;
    bgm[9] = 30;
    BlockSpec sb;
    sb.length = 200000;
    sb.clips = {ClipRecord(0, 0, 0, 0, se(0, 1 | 2 | 4)), ClipRecord(1, 0, 0, 1, se(3, 8)),
                ClipRecord(2, 0, 10010, 2, se(-1, 1)),   ClipRecord(3, 0, 10010, 3, list),
                ClipRecord(5, 0, 10010, 4, vol),          ClipRecord(4, 0, 20020, 5, bind),
                ClipRecord(6, 0, 20020, 6, bgm),          ClipRecord(0, 0, 30030, 7, Bytes(40, 0))};
    so.blocks = {sb};
    for (std::uint32_t i = 0; i < sb.clips.size(); ++i) so.clipGids.push_back(500 + i);
    seeds.emplace_back("sound", WriteSchedule(so));
    // Loading and model clips: both forms, a known and an unknown pack id, full name fields.
    ScheduleSpec ld;
    ld.strings = {"CommonActor", "LoadClip", "UnloadClip", "CreateModelClip", "DeleteModelClip"};
    ld.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
    ld.actors = {ActorRecord(0, 1)};
    ld.withPacks = true;
    ld.packs = {{"pack_a", 2}};
    // The name from byte 4 to the end is 32 characters without a terminator. The pack table holds
    // only id 2, so load(2, 0) names a known pack, load(7, 0) an unknown one, and load(0, 1) sets
    // the direct flag. Both the load and the unload clips get all three.
    auto load = [](std::uint16_t pack, std::uint8_t direct) {
        Bytes b(36, 0x61);
        Put16(b, 0, pack);
        b[2] = direct;
        b[3] = 0;
        return b;
    };
    BlockSpec lb;
    lb.length = 200000;
    lb.clips = {ClipRecord(0, 0, 0, 0, load(2, 0)),    ClipRecord(0, 0, 0, 1, load(0, 1)),
                ClipRecord(0, 0, 10010, 2, load(7, 0)), ClipRecord(1, 0, 10010, 3, load(2, 0)),
                ClipRecord(1, 0, 20020, 4, load(7, 0)), ClipRecord(1, 0, 20020, 5, load(0, 1)),
                ClipRecord(2, 0, 30030, 6),             ClipRecord(3, 0, 30030, 7)};
    ld.blocks = {lb};
    for (std::uint32_t i = 0; i < lb.clips.size(); ++i) ld.clipGids.push_back(600 + i);
    seeds.emplace_back("load", WriteSchedule(ld));
    // Model actors of both kinds, the thin kinds, model and motion clips over them.
    ScheduleSpec md;
    md.strings = {"CharacterActor", "MapActor", "SoundActor", "LayoutActor", "MotionClip_", "CreateModelClip",
                  "DeleteModelClip"};
    md.actorTypes = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
    md.clipTypes = {{4, 1}, {5, 1}, {6, 1}};
    Bytes hero = ActorRecord(0, 1, 0, Bytes(8, 0));
    // The text is exactly 16 characters long and is copied without its terminator, so it fills
    // bytes 4 to 19 of the record completely.
    std::memcpy(hero.data() + 4, "hero_with_a_long", 16);
    Bytes rock = ActorRecord(1, 2, 0, Bytes(8, 0xff));
    md.actors = {hero, rock, ActorRecord(2, 3), ActorRecord(3, 4)};
    Bytes motion(8, 0);
    Put32(motion, 0, 90090);
    BlockSpec mb;
    mb.length = 200000;
    // The two DeleteModelClip records, at 30030 and 40040, have the same second argument, so the
    // later one repeats the earlier deletion.
    mb.clips = {ClipRecord(1, 0, 0, 0),        ClipRecord(1, 1, 0, 1),   ClipRecord(0, 0, 10010, 2, motion),
                ClipRecord(2, 0, 30030, 3),    ClipRecord(2, 0, 40040, 4), ClipRecord(1, 2, 40040, 5),
                ClipRecord(0, 3, 50050, 6, motion)};
    md.blocks = {mb};
    for (std::uint32_t i = 0; i < mb.clips.size(); ++i) md.clipGids.push_back(700 + i);
    seeds.emplace_back("model", WriteSchedule(md));
    // Actor control clips on a bound proxy: joint names of odd lengths, physics entries.
    ScheduleSpec ac;
    ac.strings = {"ProxyActor", "ConstrainClip", "UnconstrainClip", "PushPopClip", "ShadowOnOffClip",
                  "PhysicsEnableDrawClip", "PhysicsPauseClip", "WindClip", "RootMoveClip", "BGActionClip",
                  "SetGlobalPosClip", "IKTargetLimitClip"};
    ac.actorTypes = {{0, 1}};
    ac.actors = {ActorRecord(0, 1, 0, Bytes(16, 0)), ActorRecord(0, 2, 0, Bytes(16, 0))};
    ac.clipTypes = {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 2}, {10, 1}, {11, 1}};
    Bytes constrain(48, 0);
    Put32(constrain, 0, 1);
    constrain[40] = 1;
    constrain[41] = 1;
    // This length must match the five characters appended next. They end at offset 53, so the
    // second length starts there, off any 4-byte boundary, and its three characters bring the body
    // to 60 bytes.
    Put32(constrain, 44, 5);
    constrain.insert(constrain.end(), {'h', 'a', 'n', 'd', 's'});
    Add32(constrain, 3);
    constrain.insert(constrain.end(), {'a', 'r', 'm'});
    Bytes unconstrain(8, 0);
    Put32(unconstrain, 4, 1);
    Bytes hold(8, 0);
    Put32(hold, 0, 50050);
    hold[4] = 1;
    Bytes physics(4, 0);
    // The entry count has to equal the number of names in the loop below.
    physics[0] = 2;
    // An entry is a 32-bit value, three single bytes, the first being the name length, and the
    // name without a terminator. "cloth" takes 7 + 5 = 12 bytes and "hair" takes 11, so the second
    // entry starts at offset 16 and the body is 27 bytes long.
    for (const char* name : {"cloth", "hair"}) {
        Add32(physics, 300);
        physics.push_back(static_cast<std::uint8_t>(std::strlen(name)));
        physics.push_back(0x0f);
        physics.push_back(1);
        physics.insert(physics.end(), name, name + std::strlen(name));
    }
    Bytes action(12, 0);
    Put32(action, 0, 5);
    std::memcpy(action.data() + 8, "door", 4);
    // The size is 36 leading bytes plus two entries of 100, so the entries start at 36 and 136.
    Bytes ikLimits(236, 0x40);  // two limit entries
    ikLimits[0] = 1;
    ikLimits[1] = 2;
    Put16(ikLimits, 4, 1);
    Put16(ikLimits, 6, 2);
    Put16(ikLimits, 36, 3);
    Put16(ikLimits, 136, 0x7fff);
    BlockSpec ab;
    ab.length = 200000;
    ab.clips = {ClipRecord(0, 0, 0, 0, constrain),   ClipRecord(1, 0, 0, 1, unconstrain),
                ClipRecord(2, 0, 0, 2, hold),        ClipRecord(3, 0, 10010, 3, Bytes(8, 1)),
                ClipRecord(4, 0, 10010, 4, physics), ClipRecord(5, 0, 10010, 5, physics),
                ClipRecord(6, 0, 20020, 6, hold),    ClipRecord(7, 0, 20020, 7, Bytes{4, 0, 0, 0}),
                ClipRecord(8, 0, 20020, 8, action),  ClipRecord(9, 0, 30030, 9, Bytes(56, 0x3f)),
                ClipRecord(10, 0, 30030, 10, Bytes{0, 1, 1, 1, 3, 0, 'g', 'r', 'o', 'u', 'p', 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0}),
                ClipRecord(12, 0, 30030, 11, ikLimits)};
    ac.blocks = {ab};
    for (std::uint32_t i = 0; i < ab.clips.size(); ++i) ac.clipGids.push_back(800 + i);
    seeds.emplace_back("actorcontrol", WriteSchedule(ac));
    // IK controller clips of revisions 2 to 5 on a bound proxy: joint and link entries on the
    // fuzz actor's joints, presets, switches by kind and a release distance.
    ScheduleSpec ik;
    ik.strings = {"ProxyActor", "IKControllClip", "a", "bb", "ccc", "dddd"};
    ik.actorTypes = {{0, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};  // the names are read through type entries
    ik.actors = {ActorRecord(0, 1, 0, Bytes(16, 0))};
    ik.clipTypes = {{1, 5}, {1, 4}, {1, 3}, {1, 2}};
    auto ikClip = [](std::uint8_t revision, std::uint8_t modes, std::uint16_t release) {
        // The head is 16 bytes longer from revision 5 on. With four 16-byte entries behind it, the
        // body is 112 bytes for revision 5 and 96 for the older ones.
        const std::size_t at = revision >= 5 ? 48 : 32;
        Bytes b(at + 16 * 4, 0);
        Put32(b, 0, 60060);
        Put32(b, 4, 0x3f000000);  // weight 0.5
        b[8] = modes;
        b[10] = static_cast<std::uint8_t>(modes % 5);
        b[11] = 1;
        Put16(b, 12, release);
        b[14] = 2;
        b[15] = 2;
        b[16] = 1;
        b[17] = 2;
        Put16(b, 18, 3);
        Put16(b, 26, 4);
        b[28] = 30;
        b[29] = 15;
        // In the older revisions offset 32 is already the start of the first entry, so this field
        // may be written only when the longer head is present.
        if (revision >= 5) Put16(b, 32, 5);
        const std::int16_t names[4][2] = {{2, -1}, {3, -1}, {2, 4}, {3, 5}};
        for (int e = 0; e < 4; ++e) {
            Put16(b, at + 16 * e, static_cast<std::uint16_t>(names[e][0]));
            Put16(b, at + 16 * e + 2, static_cast<std::uint16_t>(names[e][1]));
            b[at + 16 * e + 3] = 9;
            b[at + 16 * e + 4] = static_cast<std::uint8_t>(e + 1);
            b[at + 16 * e + 6] = 1;
        }
        return b;
    };
    BlockSpec ikb;
    ikb.length = 200000;
    // The revision given to ikClip must agree with the version in the chosen type entry. The
    // entries run from 5 down to 2, so type 0 goes with revision 5 and type 3 with revision 2.
    ikb.clips = {ClipRecord(0, 0, 0, 0, ikClip(5, 3, 500)), ClipRecord(1, 0, 10010, 1, ikClip(4, 4, 0)),
                 ClipRecord(2, 0, 20020, 2, ikClip(3, 1, 2000)), ClipRecord(3, 0, 30030, 3, ikClip(2, 0, 1))};
    ik.blocks = {ikb};
    for (std::uint32_t i = 0; i < ikb.clips.size(); ++i) ik.clipGids.push_back(850 + i);
    seeds.emplace_back("ik", WriteSchedule(ik));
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
    // After the words at 0 and 36 are written, 32 characters remain between them, with no
    // terminator.
    Bytes label(40, 'L');
    Put32(label, 0, 30030);
    Put32(label, 36, 3);
    BlockSpec rb;
    rb.length = 200000;
    // Transfers name their target by clip index. SetNumberRegisterClip points at clip 3, a
    // NumberClip holding 0x00011170 = 70000, which does not fit in 16 bits. GetNumberRegisterClip
    // points at clip 4, which is a StringClip, and target 99 matches none of the twelve clips.
    // Renumbering the list would change these pairings.
    rb.clips = {ClipRecord(0, 0, 0, 0, calc(0, 3, 0)),           ClipRecord(0, 0, 0, 1, calc(1, 4, 0)),
                ClipRecord(0, 0, 0, 2, calc(2, 9, 0x80000000u)),  ClipRecord(5, 0, 0, 3, Bytes{0x70, 0x11, 1, 0}),
                ClipRecord(6, 0, 0, 4, Bytes(32, 'S')),           ClipRecord(2, 0, 10010, 5, transfer(3, 2)),
                ClipRecord(4, 0, 10010, 6, transfer(4, 4)),       ClipRecord(1, 0, 20020, 7, transfer(4, 2)),
                ClipRecord(3, 0, 20020, 8, transfer(99, 9)),      ClipRecord(7, 0, 0, 9, label),
                ClipRecord(8, 0, 30030, 10),                      ClipRecord(9, 0, 0, 11, Bytes{2, 0, 0, 0})};
    rg.blocks = {rb};
    for (std::uint32_t i = 0; i < rb.clips.size(); ++i) rg.clipGids.push_back(500 + i);
    seeds.emplace_back("registers", WriteSchedule(rg));
    // Curve-driven clips over an "@FCURVE" table: animated post effects and the movers.
    ScheduleSpec cv;
    cv.strings = {"CommonActor",   "ProxyActor",   "DepthOfFieldClip", "FadeScreenClip", "VolumetricLightClip",
                  "TransformClip", "AutoMoveClip", "MovePosClip",      "EffectClip",     "EffectElapsedClip",
                  "EffectTurnOffClip", "PhysicsEnableClip", "PhysicsResetClip", "LightAddClip"};
    cv.actorTypes = {{0, 1}, {1, 1}};
    cv.clipTypes = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 2}, {12, 0}, {13, 1}};
    Bytes mover = ActorRecord(1, 1, 0, Bytes(16, 0));
    mover[3] = 9;
    cv.actors = {mover};
    using cuttest::CurveGroup;
    const Bytes post = cuttest::WriteClipCurves(
        {CurveGroup{"DOFFocus", {{"tx", {1, 0.5f}}, {"ty", {2, 0}}}}, CurveGroup{"Color", {{"tx", {0, 0.1f}}}},
         CurveGroup{"Alpha", {{"tx", {1, 0}}}}, CurveGroup{"VolumetricLight", {{"tx", {1, 0}}, {"ry", {2, 0}}}},
         CurveGroup{"SunColor", {{"rz", {1, 0}}}}});
    const Bytes path = cuttest::WriteClipCurves(
        {CurveGroup{"TransForm", {{"tx", {0, 1}}, {"tz", {0, 0.5f}}, {"ry", {0, 3}}, {"sx", {1, 0}}}},
         CurveGroup{"MoveRatio", {{"tx", {0, 0.1f}}}}, CurveGroup{"TracePoint", {{"tx", {0, 2}}, {"tz", {0, 1}}}}});
    Bytes effectName(20, 0);
    std::memcpy(effectName.data(), "effects", 7);
    Put32(effectName, 16, 0x6b6178);
    // The order of the list sets the curve numbers: in "@FCURVE" post is 0 and path is 1. In the
    // "Light" table path is also entry 1, behind 48 filler bytes.
    cv.extraResources = {{"@FCURVE", cuttest::CurveTable({post, path})},
                         {"Effect", effectName},
                         {"Light", cuttest::CurveTable({Bytes(48, 7), path})}};
    // Offsets in words count from the start of the record, so {20, 3} lands at body offset 4,
    // right after the end. An offset must lie between 16 and length - 4, since a smaller one would
    // wrap around in the unsigned subtraction. The words are written after the end, so an entry at
    // 16 replaces it, as the clips that pass an end of 0 with such an entry do.
    auto record = [](std::size_t length, std::int32_t end, std::vector<std::pair<std::size_t, std::uint32_t>> words) {
        Bytes b(length - 16, 0);
        Put32(b, 0, std::uint32_t(end));
        for (const auto& [at, value] : words) Put32(b, at - 16, value);
        return b;
    };
    BlockSpec cb;
    cb.length = 300000;
    // The physics entries are packed into words, low byte first. 0x61040305 gives the bytes 5, 3,
    // 4 and 'a', and 0x00006d72 gives 'r', 'm' and two zeros. The first name is thus five bytes,
    // "arm" plus padding, at offsets 27 to 31, and the next entry starts at 32. Changing a name
    // length means repacking all words after it.
    cb.clips = {ClipRecord(0, 0, 0, 0, record(52, 100100, {{20, 3}, {24, 0}})),
                ClipRecord(1, 0, 0, 1, record(24, 100100, {{20, 0}})),
                ClipRecord(2, 0, 10010, 2, record(104, 100100, {{20, 3}, {40, 0}})),
                ClipRecord(3, 0, 0, 3, record(32, 100100, {{20, 1}, {24, 0x00010098u}, {28, 0x41200000u}})),
                ClipRecord(4, 0, 20020, 4, record(36, 0, {{20, 3}, {24, 0x3f800000u}, {28, 0x3f800000u}, {32, 0x00010000u}})),
                ClipRecord(5, 0, 30030, 5, record(76, 130130, {{20, 1}, {24, 0x41200000u}, {60, 0x01010101u}, {68, 0x01000000u}})),
                ClipRecord(6, 0, 0, 6, record(48, 100100, {{20, 7}, {24, 10}, {28, 0x00000001u}, {32, 1}})),
                ClipRecord(7, 0, 20020, 7, record(28, 0, {{16, 0x3f000000u}, {20, 2}, {24, 0x00010006u}})),
                ClipRecord(8, 0, 30030, 8, record(24, 0, {{16, 0x00010002u}, {20, 0x00070006u}})),
                // Two entries whose name parts are 5 and 6 bytes long.
                ClipRecord(9, 0, 40040, 9, record(48, 0, {{16, 2}, {20, 300}, {24, 0x6104'0305u}, {28, 0x00006d72u},
                                                          {32, 600}, {36, 0x74000006u}, {40, 0x00326c69u}})),
                ClipRecord(10, 0, 50050, 10, record(48, 0, {{16, 2}, {20, 300}, {24, 0x6104'0305u}, {28, 0x00006d72u},
                                                            {32, 600}, {36, 0x74000006u}, {40, 0x00326c69u}})),
                ClipRecord(11, 0, 10010, 11, record(28, 120120, {{20, 1}, {24, 0x00020000u}}))};
    cv.blocks = {cb};
    for (std::uint32_t i = 0; i < cb.clips.size(); ++i) cv.clipGids.push_back(500 + i);
    seeds.emplace_back("curves", WriteSchedule(cv));

    // Camera clips: a graph camera (resource id 0), a local camera over resource 4 bound to
    // actor 1's joint "head" and a local one naming the schedule body.
    ScheduleSpec cam;
    cam.strings = {"CommonActor", "head", "CameraClip", "LocalCameraClip"};
    cam.actors = {ActorRecord(0, 5), ActorRecord(0, 6)};
    cam.clipTypes = {{2, 4}, {3, 4}};
    cam.resourceIds = {{"cam_a", 0x636362}};
    {
        // The surrounding braces give this camera a scope of its own, because main already has a
        // Connection called c.
        cameratest::Camera c;
        c.curves = cameratest::WriteCurves({cameratest::Track{{"tx", {0, 0}}}, cameratest::Track{{"tx", {0, 1}}}});
        cameratest::CameraRecord r;
        r.eye = {1};
        c.cameras = {r};
        cam.extraResources = {{"cam_local", cameratest::WriteCamera(c).bytes}};
    }
    Bytes graph(48, 0);
    Put32(graph, 0, 60060);
    Put16(graph, 8, 11);
    Put16(graph, 10, 22);
    Bytes local(48, 0);
    Put32(local, 0, 60060);
    Put16(local, 4, 4);
    local[10] = 5;        // bound, forced active
    Put16(local, 16, 1);  // bind actor
    Put16(local, 18, 1);  // joint name "head"
    local[16 + 29] = 1;   // fixed at the first frame
    // Copied after the binding fields are set, so this clip keeps the same actor, joint and flags
    // and changes only the resource number, from 4 to 0.
    Bytes onBody = local;
    Put16(onBody, 4, 0);
    BlockSpec camBlock;
    camBlock.length = 100100;
    camBlock.clips = {ClipRecord(0, 0, 0, 0, graph), ClipRecord(1, 0, 0, 1, local), ClipRecord(1, 0, 10010, 2, onBody)};
    cam.blocks = {camBlock};
    cam.clipGids = {700, 701, 702};
    seeds.emplace_back("camera", WriteSchedule(cam));
    // Motion and action clips on a bound proxy over the harness's own motion and action
    // schedules: loops, bounded and unbounded passes, random extra passes, no hold, alias
    // look-ups, a zero pass length and a missing resource.
    ScheduleSpec mo;
    mo.strings = {"ProxyActor", "MotionClip", "ActionClip", "MotionEndBlendClip"};
    mo.actorTypes = {{0, 1}};
    mo.clipTypes = {{1, 2}, {2, 1}, {3, 1}};
    mo.actors = {ActorRecord(0, 1, 2, Bytes(8, 0))};
    mo.resourceIds = {{"motion", 0x6d6362}, {"action", 0x616362}};
    // Type 1 is the ActionClip entry, whose body has one more word than that of a MotionClip, 28
    // bytes against 24; the write at offset 24 is valid only for it. The end is worked out from
    // the start: 20020 gives 220220, still inside the block length of 300300. Negative passes and
    // resources keep their bit pattern, so -1 passes is stored as 0xff.
    auto moving = [](std::uint8_t type, std::int16_t index, std::int32_t start, std::int32_t resource,
                     std::uint8_t flags, std::int8_t passes, std::int8_t extra, std::int32_t length,
                     std::uint16_t speed) {
        Bytes b(type == 1 ? 28 : 24, 0);
        Put32(b, 0, static_cast<std::uint32_t>(resource));
        b[4] = flags;
        b[5] = static_cast<std::uint8_t>(passes);
        b[6] = static_cast<std::uint8_t>(extra);
        Put32(b, 8, static_cast<std::uint32_t>(start + 200200));
        Put32(b, 16, static_cast<std::uint32_t>(length));
        Put16(b, 20, speed);
        if (type == 1) Put32(b, 24, 1);  // readiness asked
        return ClipRecord(type, 0, start, index, b);
    };
    BlockSpec moBlock;
    moBlock.length = 300300;
    // The resource table has two entries, 0 for motion and 1 for action, so the 5 and the -1 find
    // neither.
    moBlock.clips = {moving(0, 0, 0, 0, 0x80, 2, 1, 30030, 100), moving(1, 1, 0, 1, 0x80, 1, 0, 40040, 150),
                     moving(0, 2, 10010, 0, 0x48, -1, 0, 0, 50),   moving(1, 3, 10010, 1, 0xC8, 3, 2, 0, 0),
                     moving(0, 4, 20020, 5, 0x24, 1, 0, 20020, 100), moving(1, 5, 20020, -1, 0, 1, 0, 10010, 100),
                     ClipRecord(2, 0, 30030, 6, Bytes{0, 0, 0, 0}), ClipRecord(2, 0, 30030, 7, Bytes{1, 0, 0, 0}),
                     ClipRecord(2, 0, 40040, 8, Bytes{0x63, 0, 0, 0})};
    mo.blocks = {moBlock};
    for (std::uint32_t i = 0; i < moBlock.clips.size(); ++i) mo.clipGids.push_back(800 + i);
    seeds.emplace_back("motionclips", WriteSchedule(mo));
    for (const auto& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.first;
        // Binary mode keeps the bytes unchanged on platforms that translate line ends, and an
        // existing file of the same name is emptied first. The folder must already exist, since
        // fopen does not create it. If opening fails, the files written before it stay in place.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seed.second.data(), 1, seed.second.size(), f);
        std::fclose(f);
    }
    return 0;
}
