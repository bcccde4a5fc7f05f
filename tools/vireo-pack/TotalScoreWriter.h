// The total battle score's saved section ("db_totalbtscore", the bytes of its area in a save
// image) from a plain text, for the demo data, the tests and "vireo-pack totalscore". One
// item a line ('#' starts a comment, blank lines are skipped):
//   battle <id> <score>   an entry, oldest first (20 at most, one per id)
//   total <value>         the stored total (the entries' sum unless given)
// The section: total, count, then (id, score) pairs, each a 32-bit big-endian value.
// Refused with the line in the message: an unknown item, a missing or extra column, a value
// outside 32 bits, an id given twice, a twenty-first entry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

bool buildTotalScoreSection(const std::string& text, std::vector<std::uint8_t>* out, std::string* error);
// Null when the bytes are a well-formed section (8 + 8 n bytes, n = count, at most 20).
const char* checkTotalScoreSection(const std::uint8_t* bytes, std::size_t size);

}  // namespace vireo::pack
