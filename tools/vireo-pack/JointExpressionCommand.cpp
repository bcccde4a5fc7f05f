/*
 * Turns a line-based text description into the bytes of a joint expression resource. Lines are
 * read in order into one jointexpr::Resource, so a record can use only the channels and joints
 * named above it. The finished resource is serialized, read back through
 * animation::readJointExpression, and written to the output path only if that reader accepts it. A
 * line that doesn't parse ends the run through refuseText, before anything is written.
 */
#include "JointExpressionCommand.h"

#include "TextSource.h"

#include <app/common/animation/JointExpressionResource.h>
#include <writers/JointExpressionWriter.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace vireo::pack {

// The reader returns null on success and a reason otherwise, so an empty string here means
// accepted. The parsed data is dropped; only the verdict matters.
std::string checkJointExpressionFile(const std::uint8_t* data, std::size_t size) {
    animation::JointExpressionData read;
    const char* why = animation::readJointExpression(data, size, read);
    return why ? std::string("the joint expression reader refuses it: ") + why : std::string();
}

namespace {
// The first match wins, so a name listed twice always resolves to its earlier index. -1 means the
// name is absent.
std::int32_t indexOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return std::int32_t(i);
    return -1;
}
// The word count must match exactly: floats(w, 1, 4, f) needs five words, so surplus values fail
// as well as missing ones. On failure, out may already be partly filled.
bool floats(const std::vector<std::string>& words, std::size_t from, std::size_t count, float* out) {
    if (words.size() != from + count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!parseFloatWord(words[from + i], &out[i])) return false;
    return true;
}
}  // namespace

int jointExpressionCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    if (lines.empty()) return refuseEmptyText(textPath, "joint expression");
    jointexpr::Resource r;
    std::size_t weightRows = 0;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        // Read without a size check, so it relies on readTextLines giving every line at least one
        // word.
        const std::string& kind = w[0];
        long long n = 0;
        // The word count is part of the match, so a known keyword with the wrong number of values
        // usually falls through to the final else and is refused as an unknown line. Repeated
        // version, movement and tuning lines overwrite the earlier values, while the list kinds
        // append.
        if (kind == "version" && w.size() == 2) {
            if (!parseWholeWord(w[1], 3, 8, &n)) return refuseText(textPath, &line, "the version is 3 to 8");
            r.version = std::int32_t(n);
        } else if ((kind == "channel" || kind == "joint") && w.size() == 2) {
            (kind == "channel" ? r.channelNames : r.jointNames).push_back(w[1]);
        } else if (kind == "constant" && w.size() == 2) {
            float f = 0.0f;
            if (!parseFloatWord(w[1], &f)) return refuseText(textPath, &line, "a constant is a finite float");
            r.constants.push_back(f);
        } else if (kind == "record" && w.size() >= 5) {
            jointexpr::Record rec;
            // Records store positions in the name lists, not names, so the order of channel and
            // joint lines decides these numbers.
            rec.channel = indexOf(r.channelNames, w[1]);
            rec.joint = indexOf(r.jointNames, w[2]);
            if (rec.channel < 0 || rec.joint < 0)
                return refuseText(textPath, &line, "a record names a channel and a joint given before it");
            if (!parseWholeWord(w[3], 4, 9, &n)) return refuseText(textPath, &line, "a target component is 4 to 9");
            rec.target = std::int32_t(n);
            // Everything after the target is a token, and the size test ensures at least one:
            // "record c j 4 7 -1" gives target 4 and tokens 7, -1.
            for (std::size_t i = 4; i < w.size(); ++i) {
                if (!parseWholeWord(w[i], INT_MIN, INT_MAX, &n)) return refuseText(textPath, &line, "a token is a whole number");
                rec.tokens.push_back(std::int32_t(n));
            }
            r.records.push_back(rec);
        } else if (kind == "movement" && w.size() == 5) {
            r.movement = true;
            for (int i = 0; i < 3; ++i) r.movementNames[i] = w[std::size_t(i) + 1];
            if (!parseFloatWord(w[4], &r.movementHundredths)) return refuseText(textPath, &line, "a finite float");
        } else if (kind == "tuning" && w.size() == 5) {
            float f[4];
            if (!floats(w, 1, 4, f)) return refuseText(textPath, &line, "tuning takes four finite floats");
            r.groundFitWeight = f[0], r.tuningAngle = f[1], r.tuningA = f[2], r.tuningB = f[3];
        } else if (kind == "curve" && w.size() == 13) {
            jointexpr::Curve c;
            long long steps = 0;
            if (!parseWholeWord(w[1], 0, INT_MAX, &n) || !parseWholeWord(w[2], 0, INT_MAX, &steps))
                return refuseText(textPath, &line, "a curve's mode and steps are whole numbers");
            c.mode = std::int32_t(n);
            c.steps = std::int32_t(steps);
            float f[10];
            if (!floats(w, 3, 10, f)) return refuseText(textPath, &line, "a curve takes ten finite floats");
            c.minimumBase = f[0], c.minimumJitter = f[1], c.maximumBase = f[2], c.maximumJitter = f[3];
            c.speedLow = f[4], c.speedHigh = f[5], c.waitLow = f[6], c.waitHigh = f[7];
            c.speedChangeTime = f[8], c.quantum = f[9];
            r.curves.push_back(c);
        } else if (kind == "binding" && w.size() == 6) {
            // The 0, 0.0f and 1.0f are placeholders: the parse below replaces all three or the
            // line is refused.
            jointexpr::Binding b{w[1], w[2], 0, 0.0f, 1.0f};
            if (!parseWholeWord(w[3], 0, INT_MAX, &n) || !parseFloatWord(w[4], &b.low) || !parseFloatWord(w[5], &b.high))
                return refuseText(textPath, &line, "a binding takes a curve number and two finite floats");
            b.curve = std::int32_t(n);
            r.bindings.push_back(b);
        } else if (kind == "weights" && w.size() == 2) {
            if (!parseWholeWord(w[1], 4, 6, &n) || n == 5) return refuseText(textPath, &line, "4 or 6 columns");
            r.weightColumns = std::int32_t(n);
        } else if (kind == "weight" && r.weightColumns > 0) {
            // Six is the largest column count a weights line accepts, so a row always fits.
            float f[6];
            if (!floats(w, 1, std::size_t(r.weightColumns), f))
                return refuseText(textPath, &line, "a weight row has one finite float per column");
            // Rows are stored flat, one after another: with 4 columns the third row starts at
            // index 8.
            r.weights.insert(r.weights.end(), f, f + r.weightColumns);
            ++weightRows;
        } else {
            return refuseText(textPath, &line, "unknown line (see vireo-pack's jointexpr form)");
        }
    }
    // Checked after the loop because weight rows and records may come in any order. Three records
    // need three rows; without a weights line there is no table and the check is skipped.
    if (r.weightColumns > 0 && weightRows != r.records.size())
        return refuseText(textPath, "the weight table needs one row per record");
    const std::vector<std::uint8_t> bytes = jointexpr::WriteJointExpression(r).bytes;
    const std::string why = checkJointExpressionFile(bytes.data(), bytes.size());
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
