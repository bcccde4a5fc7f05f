#include "ScheduleCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <writers/ScheduleWriter.h>

#include "PackWriter.h"

namespace vireo::pack {
namespace {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;

constexpr std::int32_t kTicksPerFrame = 10010;
constexpr long long kLongestBlock = 100000;  // frames
constexpr std::size_t kBlockNameMax = 15;    // 16-byte name field, terminated

// Clip type indices of the schedule's type table.
enum : std::uint8_t { kShadowClip = 0, kClippingClip = 1 };

bool parseWhole(const std::string& text, long long low, long long high, long long* out) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || end == nullptr || *end != 0 || value < low || value > high) return false;
    *out = value;
    return true;
}

bool parseSwitch(const std::string& text, std::uint8_t* out) {
    if (text != "on" && text != "off") return false;
    *out = text == "on" ? 1 : 0;
    return true;
}

int refuse(const char* textPath, int line, const std::string& why) {
    if (line > 0)
        std::fprintf(stderr, "vireo-pack: %s: line %d: %s\n", textPath, line, why.c_str());
    else
        std::fprintf(stderr, "vireo-pack: %s: %s\n", textPath, why.c_str());
    return 1;
}

}  // namespace

std::string checkSchedule(const std::uint8_t* data, std::uint32_t size) {
    S::ScheduleBinary binary;
    if (binary.Open(data, size, S::ScheduleKind::Full)) return "";
    return std::string("the schedule reader refuses it: ") + S::ScheduleCheckName(binary.Failure());
}

int scheduleCommand(const char* textPath, const char* outPath) {
    std::vector<std::uint8_t> text;
    if (!readFileBytes(textPath, &text)) return std::fprintf(stderr, "vireo-pack: cannot read %s\n", textPath), 1;
    std::istringstream in(std::string(text.begin(), text.end()));
    cuttest::ScheduleSpec spec;
    spec.strings = {"ProxyActor", "ShadowOnOffClip", "ClippingClip"};
    spec.actorTypes = {{0, 1}};
    spec.clipTypes = {{1, 1}, {2, 1}};
    spec.actors = {cuttest::ActorRecord(0, 1, 0, cuttest::Bytes(16, 0))};
    spec.resourceIds = {};
    bool haveBlock = false;
    long long frames = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string given = std::to_string(w.size() - 1) + " values given";
        if (w[0] == "block") {
            if (w.size() != 3) return refuse(textPath, number, "a block takes a name and a length in frames (" + given + ")");
            if (haveBlock) return refuse(textPath, number, "the schedule has one block");
            if (w[1].size() > kBlockNameMax) return refuse(textPath, number, "block name longer than 15");
            if (!parseWhole(w[2], 1, kLongestBlock, &frames))
                return refuse(textPath, number, "the block's length must be 1 to 100000 frames");
            spec.blocks[0].name = w[1];
            spec.blocks[0].length = std::int32_t(frames * kTicksPerFrame);
            spec.blocks[0].flags = 1;  // the ending block
            haveBlock = true;
            continue;
        }
        if (w[0] != "shadow" && w[0] != "draw") return refuse(textPath, number, "unknown item \"" + w[0] + "\"");
        if (!haveBlock) return refuse(textPath, number, "a clip before the block");
        const bool shadow = w[0] == "shadow";
        if (w.size() != (shadow ? 4u : 3u))
            return refuse(textPath, number, std::string("a ") + w[0] + " clip takes a frame and " +
                                                (shadow ? "two switches" : "one switch") + " (" + given + ")");
        long long frame = 0;
        if (!parseWhole(w[1], 0, frames - 1, &frame)) return refuse(textPath, number, "the frame lies outside the block");
        cuttest::Bytes extra(shadow ? 8 : 4, 0);
        std::uint8_t* switches = extra.data() + (shadow ? 2 : 0);  // record bytes 18 and 19, or 16
        for (std::size_t k = 2; k < w.size(); ++k)
            if (!parseSwitch(w[k], &switches[k - 2])) return refuse(textPath, number, "a switch is on or off");
        const auto index = std::int16_t(spec.blocks[0].clips.size());
        spec.blocks[0].clips.push_back(cuttest::ClipRecord(shadow ? kShadowClip : kClippingClip, 0,
                                                           std::int32_t(frame * kTicksPerFrame), index, extra));
        spec.clipGids.push_back(1000u + std::uint32_t(index));
    }
    if (!haveBlock) return refuse(textPath, 0, "no block");
    if (spec.blocks[0].clips.empty()) return refuse(textPath, 0, "no clip");
    const cuttest::Bytes bytes = cuttest::WriteSchedule(spec);
    const std::string why = checkSchedule(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuse(textPath, 0, why);
    FILE* out = std::fopen(outPath, "wb");
    if (!out) return std::fprintf(stderr, "vireo-pack: cannot write %s\n", outPath), 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(outPath);  // only the file this call made
        return std::fprintf(stderr, "vireo-pack: cannot write %s\n", outPath), 1;
    }
    return 0;
}

}  // namespace vireo::pack
