/*
 * Builds a lip-sync stream from text and writes it only after the stream reader has accepted it.
 * lipSyncCommand turns the lines into record specs, refuses bad values with their line, has the
 * writers library check and encode the records, and then runs checkLipSyncStream on the bytes.
 * That check plays the whole stream through the animation reader and returns an empty text when
 * nothing is damaged, along with the number of records read.
 */
#include "LipSyncCommand.h"

#include "TextSource.h"

#include <app/common/animation/LipSyncStream.h>
#include <writers/LipSyncStreamWriter.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace vireo::pack {

std::string checkLipSyncStream(const std::uint8_t* data, std::size_t size, std::size_t* records) {
    // Set before the first return, so the caller gets a defined count even for refused data.
    if (records) *records = 0;
    // The reader takes a 32-bit size, and the cast below would cut a larger one short.
    if (size > UINT32_MAX) return "larger than a resource can be";
    animation::LipSyncStream stream;
    stream.start(data, std::uint32_t(size), 0);
    animation::LipSyncRecord record;
    std::size_t n = 0;
    while (stream.nextDue(INT_MAX, record)) ++n;
    if (records) *records = n;
    if (!stream.damaged()) return "";
    // Damage at byte 0 is reported as a header problem, since no record can start there.
    if (stream.damagedAt() == 0) return "shorter than its " + std::to_string(animation::LipSyncStream::kHeaderSize) + "-byte header";
    return "the record at byte " + std::to_string(stream.damagedAt()) + " does not fit the " + std::to_string(size) +
           " bytes (the stream ends after " + std::to_string(n) + " records)";
}

int lipSyncCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    std::vector<lipsync::RecordSpec> records;
    std::uint8_t mouthFlag = 0;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        long long n = 0;
        if (w[0] == "mouthflag" && w.size() == 2) {
            if (!parseWholeWord(w[1], 0, 255, &n)) return refuseText(textPath, &line, "the mouth flag is 0 to 255");
            mouthFlag = std::uint8_t(n);
        } else if (w[0] == "record" && w.size() >= 2) {
            lipsync::RecordSpec r;
            if (!parseWholeWord(w[1], 0, 65535, &n)) return refuseText(textPath, &line, "a time is 0 to 65535 (10 ms units)");
            r.time = std::uint16_t(n);
            // Equal times pass; only a step backwards is refused.
            if (!records.empty() && r.time < records.back().time)
                return refuseText(textPath, &line, "a record's time comes before the record ahead of it");
            // Events come in groups of three words. "record 100 mouth 3 20 gesture 5 0" has eight
            // words and reads groups at 2 and 5; without the final 0, 5 + 2 >= 7 refuses the line
            // before a missing word is touched.
            for (std::size_t i = 2; i < w.size(); i += 3) {
                long long a = 0, b = 0;
                const bool isMouth = w[i] == "mouth";
                if ((!isMouth && w[i] != "gesture") || i + 2 >= w.size())
                    return refuseText(textPath, &line, "an event is \"mouth SHAPE DURATION\" or \"gesture CODE PARAMETER\"");
                if (!parseWholeWord(w[i + 1], 0, 127, &a) || !parseWholeWord(w[i + 2], 0, 255, &b))
                    return refuseText(textPath, &line,
                                      isMouth ? "a mouth shape is 0 to 127, its duration 0 to 255 (10 ms units)"
                                              : "a gesture code is 0 to 127, its parameter 0 to 255");
                r.events.push_back(isMouth ? lipsync::mouth(std::uint8_t(a), std::uint8_t(b))
                                           : lipsync::gesture(std::uint8_t(a), std::uint8_t(b)));
            }
            if (r.events.size() > lipsync::kMaxEvents)
                return refuseText(textPath, &line, "a record holds at most " + std::to_string(lipsync::kMaxEvents) + " events");
            records.push_back(r);
        } else {
            return refuseText(textPath, &line, "unknown line (see vireo-pack's lipsync form)");
        }
    }
    if (records.empty()) return refuseText(textPath, "a stream holds at least one record");
    const std::string order = lipsync::CheckLipSyncRecords(records);
    if (!order.empty()) return refuseText(textPath, order);
    const std::vector<std::uint8_t> bytes = lipsync::WriteLipSyncStream(records, mouthFlag);
    std::size_t read = 0;
    const std::string why = checkLipSyncStream(bytes.data(), bytes.size(), &read);
    // The count is compared too, because a reader that stopped early without reporting damage
    // would otherwise pass.
    if (!why.empty() || read != records.size())
        return refuseText(textPath, "the stream reader refuses the written stream: " + (why.empty() ? "records lost" : why));
    return writeOutputFile(outPath, bytes);
}

}  // namespace vireo::pack
