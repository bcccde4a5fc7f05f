// Writes seed images for the schedule fuzz target into the folder given as argument.
#include <cstdio>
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
    for (const auto& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.first;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seed.second.data(), 1, seed.second.size(), f);
        std::fclose(f);
    }
    return 0;
}
