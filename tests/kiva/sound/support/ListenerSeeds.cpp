// Writes the seeds of the listener record fuzz target into a folder (scripts/fuzz-corpus runs
// it): a mode byte (bit 0 little-endian), then records, each a little-endian u16 length and
// the record, as the listener manager itself writes them.
#include <Kiva/Engine/Sd/Layout/Listener.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
using Bytes = std::vector<std::uint8_t>;

struct Link : Layout::IToolLink {
    bool little = false;
    std::vector<Bytes> sent;
    bool IsLinkActive() const override { return true; }
    bool IsLinkLittleEndian() const override { return little; }
    void SendLinkMessage(const std::uint8_t* data, std::uint32_t size) override { sent.emplace_back(data, data + size); }
};

void Append(Bytes& out, const Bytes& record) {
    out.push_back(std::uint8_t(record.size()));
    out.push_back(std::uint8_t(record.size() >> 8));
    out.insert(out.end(), record.begin(), record.end());
}

void Write(const std::string& folder, const char* name, const Bytes& bytes) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Point listeners 2 and 3, line listener 4 between them (its received form adds the line body
// after the point body), listener 3 destroyed, and the speaker layouts.
Bytes Session(bool little) {
    Link link;
    link.little = little;
    Layout::ListenerManager manager(6);
    manager.SetToolLink(&link);
    manager.CreateListener(2, 2);
    manager.CreateListener(2, 3);
    manager.CreateListener(3, 4);
    auto* line = static_cast<Layout::LineListener*>(manager.FindListener(4));
    line->SetEndListener(2, 0);
    line->SetEndListener(3, 1);
    line->SetRatio(0.25f);
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m.row[3] = Varn::Kiva::Engine::Math::Vector(1, 2, 3, 1);
    manager.SetMatrix(2, m);
    manager.SetPriority(3, 7);
    Bytes lineRecord(64);
    manager.FindListener(3)->WriteState(lineRecord.data(), little);
    Bytes body(64);
    line->WriteState(body.data(), little);
    lineRecord.insert(lineRecord.end(), body.begin() + 16, body.end());
    lineRecord[16] = 3;  // the received line record: point body with kind 3, then line body
    lineRecord[4 + (little ? 0 : 3)] = 4;
    Bytes destroy(8, 0);
    destroy[little ? 0 : 1] = 6;
    destroy[little ? 2 : 3] = 8;
    destroy[4 + (little ? 0 : 3)] = 3;
    manager.SendSpeakerLayouts();
    Bytes out{std::uint8_t(little ? 1 : 0)};
    for (const Bytes& r : link.sent) Append(out, r);
    Append(out, lineRecord);
    Append(out, destroy);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    Write(argv[1], "session_big_endian", Session(false));
    Write(argv[1], "session_little_endian", Session(true));
    return 0;
}
