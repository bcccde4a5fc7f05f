#include "ScheduleCommand.h"
#include "TextSource.h"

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

// Clip type index of the schedule's type table.
constexpr std::uint8_t kPushPopClip = 0;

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
    spec.strings = {"ProxyActor", "PushPopClip"};
    spec.actorTypes = {{0, 1}};
    spec.clipTypes = {{1, 1}};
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
            if (w.size() != 3) return refuseText(textPath, number, "a block takes a name and a length in frames (" + given + ")");
            if (haveBlock) return refuseText(textPath, number, "the schedule has one block");
            if (w[1].size() > kBlockNameMax) return refuseText(textPath, number, "block name longer than 15");
            if (!parseWholeWord(w[2], 1, kLongestBlock, &frames))
                return refuseText(textPath, number, "the block's length must be 1 to 100000 frames");
            spec.blocks[0].name = w[1];
            spec.blocks[0].length = std::int32_t(frames * kTicksPerFrame);
            spec.blocks[0].flags = 1;  // the ending block
            haveBlock = true;
            continue;
        }
        if (w[0] != "keep") return refuseText(textPath, number, "unknown item \"" + w[0] + "\"");
        if (!haveBlock) return refuseText(textPath, number, "a clip before the block");
        if (w.size() != 3) return refuseText(textPath, number, "keep takes a first and a last frame (" + given + ")");
        long long from = 0, to = 0;
        if (!parseWholeWord(w[1], 0, frames, &from) || !parseWholeWord(w[2], 0, frames, &to))
            return refuseText(textPath, number, "a frame lies outside the block");
        if (from >= to) return refuseText(textPath, number, "the span ends before it starts");
        // The record: its end time at 16; byte 20 clear, so the clip never holds the block.
        cuttest::Bytes extra(8, 0);
        cuttest::Put32(extra, 0, std::uint32_t(to * kTicksPerFrame));
        const auto index = std::int16_t(spec.blocks[0].clips.size());
        spec.blocks[0].clips.push_back(
            cuttest::ClipRecord(kPushPopClip, 0, std::int32_t(from * kTicksPerFrame), index, extra));
        spec.clipGids.push_back(1000u + std::uint32_t(index));
    }
    if (!haveBlock) return refuseText(textPath, 0, "no block");
    if (spec.blocks[0].clips.empty()) return refuseText(textPath, 0, "no clip");
    const cuttest::Bytes bytes = cuttest::WriteSchedule(spec);
    const std::string why = checkSchedule(bytes.data(), std::uint32_t(bytes.size()));
    if (!why.empty()) return refuseText(textPath, 0, why);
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
