// Code-page conversion of 4 MB texts: code page 949 through the game's table (written from
// iconv) and code page 932 through the platform's converter, each to UTF-16 and back,
// against glibc's iconv converting the same bytes. The ratios print at the end.
#include <app/common/gui/util/GuiCodePage.h>
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <plat/text/Cp932.h>
#include <writers/CodePageWriter.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RatioReporter.h"

namespace {

// For each code page, makeText builds a text from codes known to decode, and the same text object
// goes to both the "Ours" benchmark and iconvRoundTrip, so the two times are comparable. The texts
// are built on first use, ahead of the timed loops. Each iteration converts to UTF-16 and back
// into buffers allocated beforehand, and PrintRatios pairs the results by name.
constexpr std::size_t kTextBytes = 4 * 1024 * 1024;

// A text of ASCII runs and two-byte codes that convert (about two thirds two-byte).
std::string makeText(const std::vector<std::uint16_t>& codes) {
    // The code list must not be empty, because its size is used as a divisor below.
    std::string text;
    // The fixed seed gives the same text on every run for the same code list.
    std::uint32_t seed = 12345;
    // Leaves room for a whole two-byte code, so the text ends at 4,194,302 or 4,194,303 bytes and
    // never with half a code.
    while (text.size() + 2 < kTextBytes) {
        seed = seed * 1103515245u + 12345u;
        // The choice uses the upper bits because the low bits of such a generator repeat with
        // short periods. One character in three is a letter, which makes about four fifths of the
        // bytes part of two-byte codes.
        if ((seed >> 16) % 3 == 0) {
            text.push_back(char('a' + (seed >> 20) % 26));
        } else {
            const std::uint16_t code = codes[(seed >> 8) % codes.size()];
            // The lead byte goes first, so code 0x8861 is stored as 0x88, 0x61; the decoders rely
            // on this order.
            text.push_back(char(code >> 8));
            text.push_back(char(code & 0xFF));
        }
    }
    return text;
}

// The item bytes are a member declared before the table loaded from them, so they are destroyed
// after it.
struct Cp949 {
    std::vector<std::uint8_t> item;
    vireo::gui::util::CodePageTable table;
    std::string text;
    Cp949() {
        std::string error;
        vireo::writers::buildCodePageTable(0, &item, &error);
        table.load(vireo::gui::util::CodePageTable::kCp949, item.data(), std::uint32_t(item.size()));
        std::vector<std::uint16_t> codes;
        // A result of 0 counts as "no character". Dropping those codes keeps the replacement
        // character out of the timed decode.
        for (std::uint16_t code : vireo::writers::codePageTableCodes(0))
            if (table.decode(code) != 0) codes.push_back(code);
        text = makeText(codes);
    }
};

const Cp949& cp949() {
    static const Cp949 data;
    return data;
}

const std::string& cp932Text() {
    static const std::string text = [] {
        std::vector<std::uint16_t> codes;
        // Goes through 24 lead bytes with 188 trail bytes each, 4,512 candidates, and keeps those
        // that convert.
        for (std::uint32_t lead = 0x88; lead <= 0x9F; ++lead)
            for (std::uint32_t trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F && plat::text::cp932ToUtf16(std::uint16_t(lead << 8 | trail)) != 0)
                    codes.push_back(std::uint16_t(lead << 8 | trail));
        return makeText(codes);
    }();
    return text;
}

void BM_Cp949Ours(benchmark::State& state) {
    const Cp949& d = cp949();
    // One unit for each byte is the most the decode can produce, when the text is all ASCII.
    std::vector<char16_t> units(d.text.size());
    std::string back(d.text.size(), 0);
    for (auto _ : state) {
        std::size_t n = 0;
        // The step is left out of the loop header because a character takes one or two bytes.
        for (std::size_t i = 0; i < d.text.size();) {
            const std::uint8_t b = std::uint8_t(d.text[i]);
            if (b < 0x80) {
                units[n++] = b;
                ++i;
            } else {
                // Reading i + 1 relies on makeText writing two-byte codes whole, so a lead byte is
                // always followed by its trail byte.
                const std::uint16_t u = d.table.decode(std::uint32_t(b) << 8 | std::uint8_t(d.text[i + 1]));
                units[n++] = u ? u : 0x25A1;
                i += 2;
            }
        }
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Unlike the decode, which copies ASCII directly, this sends every unit through the
            // table. A result below 0x100 is written as one byte, a larger one as two with the
            // high byte first.
            const std::uint32_t c = d.table.encode(units[i]);
            if (c < 0x100) {
                back[m++] = char(c);
            } else {
                back[m++] = char(c >> 8);
                back[m++] = char(c);
            }
        }
        benchmark::DoNotOptimize(back.data());
        // Compares lengths only; a wrong character of the same width would pass.
        if (m != d.text.size()) state.SkipWithError("the round trip changed the length");
    }
}
BENCHMARK(BM_Cp949Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Cp932Ours(benchmark::State& state) {
    const std::string& text = cp932Text();
    std::vector<char16_t> units(text.size());
    std::string back(text.size(), 0);
    for (auto _ : state) {
        const std::size_t n =
            plat::text::decodeCp932(text.data(), text.size(), units.data(), units.size(), u'\u25A1');
        // The replacement '?' is one byte, so a two-byte character that failed to encode would
        // shorten the text and trip the length check.
        const std::size_t m = plat::text::encodeCp932(units.data(), n, back.data(), back.size(), '?');
        benchmark::DoNotOptimize(back.data());
        if (m != text.size()) state.SkipWithError("the round trip changed the length");
    }
}
BENCHMARK(BM_Cp932Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void iconvRoundTrip(benchmark::State& state, const char* page, const std::string& text) {
    // The target page is the first argument. Naming the byte order in "UTF-16LE" keeps iconv from
    // writing a byte order mark. Both converters are opened outside the timed loop.
    iconv_t to = iconv_open("UTF-16LE", page), from = iconv_open(page, "UTF-16LE");
    std::vector<char> units(text.size() * 2 + 16);
    std::string back(text.size() + 16, 0);
    for (auto _ : state) {
        // iconv advances the pointers and lowers the counts it is given, so they are set anew in
        // each iteration.
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size(), outLeft = units.size();
        char* out = units.data();
        iconv(to, &in, &inLeft, &out, &outLeft);
        char* in2 = units.data();
        // The capacity less what was left over is the number of UTF-16 bytes the first conversion
        // wrote.
        std::size_t in2Left = units.size() - outLeft, out2Left = back.size();
        char* out2 = back.data();
        iconv(from, &in2, &in2Left, &out2, &out2Left);
        benchmark::DoNotOptimize(back.data());
    }
    iconv_close(to);
    iconv_close(from);
}

void BM_Cp949Iconv(benchmark::State& state) {
    iconvRoundTrip(state, "CP949", cp949().text);
}
BENCHMARK(BM_Cp949Iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Cp932Iconv(benchmark::State& state) {
    iconvRoundTrip(state, "CP932", cp932Text());
}
BENCHMARK(BM_Cp932Iconv)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    for (const char* page : {"Cp949", "Cp932"}) {
        const std::string ours = std::string("BM_") + page + "Ours/real_time";
        const std::string peer = std::string("BM_") + page + "Iconv/real_time";
        // The peer's time is divided by ours: 30 ms against 10 ms gives 3.00. A negative ratio
        // means one of the two has no result, and the page is skipped.
        const double ratio = r.Ratio(peer, ours);
        if (ratio < 0) continue;
        std::printf("%s round trip: iconv's time / ours = %.2f (above 1: ours is faster)\n", page, ratio);
        bench::PrintFigure(page, ratio, "iconv", bench::Better::Higher);
    }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, &PrintRatios); }
