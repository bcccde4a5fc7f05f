// Writes the seed banks of the bank fuzz target into a folder (scripts/fuzz-corpus runs it):
// a mode byte (bit 0 tool bank, bit 1 length given) followed by a bank from the fixture writer.
#include <cstdio>
#include <string>

#include "QzbWriter.h"

namespace {

void Write(const std::string& folder, const char* name, std::uint8_t mode, const qzbtest::Bytes& bank) {
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputc(mode, f);
    std::fwrite(bank.data(), 1, bank.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzb-fuzz-seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    qzbtest::BankSpec spec;
    spec.bankNumber = 3;
    qzbtest::SoundSpec a;
    a.soundNumber = 1;
    a.tracks = {0};
    a.lengthMs = 1200;
    a.ducking = true;
    qzbtest::SoundSpec b;
    b.type = 12;
    b.tracks = {0, 1};
    b.parameterEntries = 2;
    b.levels = 1;
    spec.sounds = {a, b};
    spec.tracks = {{1, 2, 3, 4}, {5, 6}};
    spec.audio = {qzbtest::PcmAudio({1, 2, 3, 4}, 2, 8000)};
    qzbtest::AudioSpec adpcm;
    adpcm.format = 12;
    adpcm.formatHeader.assign(50, 0);
    adpcm.formatHeader[16] = 32;
    adpcm.aux.assign(8, 0);
    adpcm.data.assign(64, 7);
    spec.audio.push_back(adpcm);
    qzbtest::AudioSpec ogg;
    ogg.format = 6;
    ogg.formatHeader.assign(24, 0);
    ogg.formatHeader[0] = 2;
    ogg.formatHeader[1] = 24;
    ogg.formatHeader[20] = 4;
    ogg.data = {'O', 'g', 'g', 'S', 0, 0};
    spec.audio.push_back(ogg);
    Write(folder, "v3_actual", 2, qzbtest::Build(spec));
    Write(folder, "v3_tool", 3, qzbtest::Build(spec));
    Write(folder, "v3_no_length", 0, qzbtest::Build(spec));
    spec.version = 1;
    Write(folder, "v1_actual", 2, qzbtest::Build(spec));
    qzbtest::BankSpec empty;
    empty.version = 2;
    Write(folder, "v2_empty", 2, qzbtest::Build(empty));
    return 0;
}
