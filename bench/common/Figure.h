#pragma once

// One machine-readable line per figure, printed beside a benchmark's own summary, which
// scripts/bench collects, keeps (bench/figures.tsv) and compares with the kept ones:
//   FIGURE <benchmark> <row> <value> <peer> <lower|higher>
// The benchmark is the program's name. The value is a ratio to the peer, or a figure in the
// unit the peer names ("ms", "ns", "percent", "count") where there is no peer; the last word
// says which way is better. Spaces in the row or the peer become underscores.
#include <errno.h>  // program_invocation_short_name

#include <cstdio>
#include <string>

namespace bench {

enum class Better { Lower, Higher };

inline std::string FigureWord(std::string text) {
    for (char& c : text)
        if (c == ' ' || c == '\t' || c == '\n') c = '_';
    return text.empty() ? std::string("-") : text;
}

inline void PrintFigure(const std::string& row, double value, const std::string& peer,
                        Better better = Better::Lower) {
    std::printf("FIGURE %s %s %.4g %s %s\n", program_invocation_short_name, FigureWord(row).c_str(), value,
                FigureWord(peer).c_str(), better == Better::Lower ? "lower" : "higher");
}

}  // namespace bench
