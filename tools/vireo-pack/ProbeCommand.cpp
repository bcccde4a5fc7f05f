/*
 * Turns a text of light probes and tetrahedra into one binary file, written only if two separate
 * readers accept the finished bytes. probesCommand gathers the lines into one ProbeData, then
 * tests it as a whole, builds the cells where the kind needs them, serializes and calls
 * checkLightSetData. Order matters within the text for tetrahedra, which may name only probes
 * already read, while kind, id and set may stand on any line.
 */
#include "ProbeCommand.h"

#include "TextSource.h"

#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <app/common/field/FieldStreamLightSet.h>
#include <writers/ProbeDataWriter.h>

#include <cmath>

namespace vireo::pack {

int probesCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", readFailure(textPath).c_str()), 1;
    fixtures::ProbeData data;
    // The kind when the text gives none. A repeated kind, id or set line replaces the earlier
    // value, and the kind is acted on only after the last line.
    data.kind = 0;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        long long value = 0;
        if (w[0] == "kind" && w.size() == 2) {
            if (!parseWholeWord(w[1], 0, 2, &value)) return refuseText(textPath, &line, "a kind is 0, 1 or 2");
            data.kind = std::uint8_t(value);
        } else if (w[0] == "id" && w.size() == 2) {
            if (!parseWholeWord(w[1], 1, 65535, &value)) return refuseText(textPath, &line, "an id is 1 to 65535");
            data.id = std::uint16_t(value);
        } else if (w[0] == "set" && w.size() == 2) {
            if (!parseWholeWord(w[1], 0, 0xFFFFFFFFll, &value)) return refuseText(textPath, &line, "a set id is 32-bit");
            data.setId = std::uint32_t(value);
        } else if (w[0] == "probe" && (w.size() == 4 || w.size() == 5 || w.size() == 4 + 28)) {
            // x y z, then one coefficient for all 28 or the seven vectors of the probe's light
            // (linear terms and constant of red, green, blue; quadratic terms of each; the last
            // quadratic term of the three), x y z w each.
            static const char kTakes[] = "a probe takes x y z and one coefficient or 28";
            fixtures::Probe p;
            for (int i = 0; i < 3; ++i)
                if (!parseFloatWord(w[std::size_t(1 + i)], &p.position[std::size_t(i)]))
                    return refuseText(textPath, &line, kTakes);
            // Stays 0 when the line gives only a position, so "probe 1 2 3" has 28 zero
            // coefficients and "probe 1 2 3 0.5" has 28 of 0.5.
            float c = 0.0f;
            if (w.size() == 5 && !parseFloatWord(w[4], &c)) return refuseText(textPath, &line, kTakes);
            p.coefficients.fill(c);
            // The 32-word form replaces every filled value: w[4] goes to coefficient 0 and w[31]
            // to coefficient 27.
            if (w.size() == 4 + 28)
                for (std::size_t k = 0; k < 28; ++k)
                    if (!parseFloatWord(w[4 + k], &p.coefficients[k])) return refuseText(textPath, &line, kTakes);
            data.probes.push_back(p);
        } else if (w[0] == "tetra" && w.size() == 5) {
            fixtures::Tetrahedron t;
            for (int i = 0; i < 4; ++i) {
                // Corners are zero-based in the order of the probe lines: after four probes, 3 is
                // accepted and 4 refused. The cap of 32767 keeps the value within the 16-bit
                // corner field.
                if (!parseWholeWord(w[std::size_t(1 + i)], 0, 32767, &value) || value >= (long long)data.probes.size())
                    return refuseText(textPath, &line, "a tetrahedron names four probes given before it");
                t.corners[std::size_t(i)] = std::int16_t(value);
            }
            data.tetrahedra.push_back(t);
        } else {
            // A known word with the wrong number of values also ends here, such as "kind" alone or
            // a probe with six words.
            return refuseText(textPath, &line, "expected kind, id, set, probe or tetra");
        }
    }
    if (data.probes.empty()) return refuseText(textPath, "holds no probe");
    if (data.kind != 2 && data.tetrahedra.empty()) return refuseText(textPath, "holds no tetrahedron");
    // Runs after the loop, once all probes and corners are in. Kind 2 skips it and may have no
    // tetrahedra at all.
    if (data.kind != 2) fixtures::BuildCells(data);
    // Must follow BuildCells, since parsing sets only the corners and never the rows. The number
    // in the message counts tetra lines from 0.
    for (std::size_t t = 0; t < data.tetrahedra.size(); ++t)
        for (const auto& row : data.tetrahedra[t].rows)
            for (float f : row)
                if (!std::isfinite(f)) return refuseText(textPath, "tetrahedron " + std::to_string(t) + " is flat");
    const fixtures::Bytes bytes = fixtures::WriteProbeData(data);
    const std::string why = checkLightSetData(bytes.data(), bytes.size());
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, bytes);
}

std::string checkLightSetData(const std::uint8_t* data, std::size_t size) {
    namespace Rnd = ::Varn::Kiva::Engine::Dw::Renderer;
    // The size test short-circuits ahead of the cast to 32 bits, which would otherwise cut a
    // length of 4 GiB + 16 down to 16.
    if (size > 0x7FFFFFFF || !Rnd::LightProbeSet(data, std::uint32_t(size)).IsValid())
        return "the renderer's probe reader refuses it";
    // Acceptance needs handOn set with both bad and old clear, so a header that is handed on but
    // marked old is still refused.
    const field::LightSetHeaderCheck check = field::checkLightSetHeader(data, std::int64_t(size), 0, 0, 0);
    if (!check.handOn || check.bad || check.old) return "the field's light-set check refuses its header";
    return std::string();
}

}  // namespace vireo::pack
