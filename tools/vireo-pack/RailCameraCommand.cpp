/*
 * Turns a text list of control points into a rail-camera blob and refuses one that the game's own
 * check does not read. The command gathers the points into five lists, one per curve, builds the
 * curves from them, writes the blob to memory and runs checkRailCameraFile on it. writeOutputFile
 * comes last, so a refused text or blob does not reach the output path.
 */
#include "RailCameraCommand.h"

#include "TextSource.h"

#include <app/common/field/FieldPlayerRailCamera.h>
#include <writers/RailCameraWriter.h>

#include <cstdio>
#include <vector>

namespace vireo::pack {

std::string checkRailCameraFile(const std::uint8_t* data, std::size_t size) {
    // The blob check takes a 32-bit size, so a larger one is stopped before the cast: 0x100000010
    // bytes would pass as 16.
    if (size > 0xFFFFFFFFu) return "the rail-camera check refuses it: larger than 4 GB";
    field::RailBlobLayout layout;
    // Starts as an empty string so that the message can be joined even if the check sets no
    // reason.
    const char* why = "";
    return field::checkRailCameraBlob(data, std::uint32_t(size), &layout, &why)
               ? std::string()
               : std::string("the rail-camera check refuses it: ") + why;
}

int railCameraCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    static const char* const kCurves[5] = {"eye", "aim", "direction", "guide", "fov"};
    std::vector<railcam::Point> points[5];
    // The order is used only after the last line, so it may stand before or after the points, and
    // a later order line replaces an earlier one.
    long long order = 3;
    float clip[2] = {0.0f, 0.0f};
    bool clipSeen = false, big = false;
    for (const TextLine& line : lines) {
        const std::string& kind = line.words[0];
        if (kind == "order" && line.words.size() == 2) {
            if (!parseWholeWord(line.words[1], 2, 8, &order)) return refuseText(textPath, &line, "the order is 2 to 8");
            continue;
        }
        // A second clip line fails this test because of clipSeen and falls through to the refusal
        // at the loop's end, as does a known word with the wrong number of values.
        if (kind == "clip" && line.words.size() == 3 && !clipSeen) {
            if (!parseFloatWord(line.words[1], &clip[0]) || !parseFloatWord(line.words[2], &clip[1]))
                return refuseText(textPath, &line, "the clip distances are finite floats");
            clipSeen = true;
            continue;
        }
        if (kind == "big" && line.words.size() == 1) {
            big = true;
            continue;
        }
        int curve = -1;
        for (int c = 0; c < 5; ++c)
            if (kind == kCurves[c]) curve = c;
        if (curve >= 0 && line.words.size() == 4) {
            railcam::Point p;
            if (!parseFloatWord(line.words[1], &p.x) || !parseFloatWord(line.words[2], &p.y) ||
                !parseFloatWord(line.words[3], &p.z))
                return refuseText(textPath, &line, "a point is three finite floats");
            points[curve].push_back(p);
            continue;
        }
        return refuseText(textPath, &line,
                          "a line is \"order N\", \"clip NEAR FAR\" (once), \"big\" or \"<eye|aim|direction|guide|fov> X Y Z\"");
    }
    if (!clipSeen) return refuseText(textPath, "no clip line");
    railcam::Curve curves[5];
    for (int c = 0; c < 5; ++c) {
        if (points[c].size() < 2) return refuseText(textPath, std::string("the ") + kCurves[c] + " curve needs two points");
        curves[c] = railcam::clampedCurve(points[c], std::int32_t(order));
    }
    const std::vector<std::uint8_t> bytes = railcam::writeRailCamera(curves, clip[0], clip[1], big);
    const std::string why = checkRailCameraFile(bytes.data(), bytes.size());
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
