#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

namespace {

unsigned char* gCursor = nullptr;

int SeparatorWidth(const unsigned char* p) {
    switch (p[0]) {
    case ' ': case '\t': case ',': case '=': case '[': case ']': case '(': case ')':
        return 1;
    default:
        return p[0] == 0x81 && p[1] == 0x40 ? 2 : 0;
    }
}

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

char* NextToken(char* line) {
    unsigned char* p = line ? reinterpret_cast<unsigned char*>(line) : gCursor;
    if (!p) return nullptr;
    while (*p) {
        const int w = SeparatorWidth(p);
        if (w == 0) break;
        p += w;
    }
    if (!*p) {
        gCursor = p;
        return nullptr;
    }
    unsigned char* start = p;
    while (*p) {
        const int w = SeparatorWidth(p);
        if (w != 0) {
            for (int i = 0; i < w; ++i) p[i] = 0;
            gCursor = p + w;
            return reinterpret_cast<char*>(start);
        }
        // The trail byte is not tested, but the line's end still ends the token.
        p += IsLeadByte(*p) && p[1] ? 2 : 1;
    }
    gCursor = p;
    return reinterpret_cast<char*>(start);
}

bool NextInt(int& out) {
    const char* t = NextToken(nullptr);
    if (!t) return false;
    out = std::atoi(t);
    return true;
}

bool NextFloat(float& out) {
    const char* t = NextToken(nullptr);
    if (!t) return false;
    out = float(std::atof(t));
    return true;
}

namespace {

enum class Line { kToken, kSkip, kEnd };

// The next line's first token; comments and empty lines are skipped, a line of separators
// alone has no token (null).
Line NextLine(std::FILE* file, char* buffer, char*& token) {
    if (!std::fgets(buffer, kLineBufferSize, file)) return Line::kEnd;
    std::size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = 0;
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = 0;
    if (n == 0 || buffer[0] == ';') return Line::kSkip;
    token = NextToken(buffer);
    return Line::kToken;
}

class ManagerLock {
public:
    explicit ManagerLock(LayoutManager& m) : m_(m) { m_.Lock(); }
    ~ManagerLock() { m_.Unlock(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    LayoutManager& m_;
};

}  // namespace

bool WriteLayout(LayoutManager& manager, std::FILE* file) {
    std::fprintf(file, "[StartOfSoundLayout]\n");
    std::fprintf(file, "SoundLayoutVersion = %d\n", 0);
    std::fprintf(file, "\n");
    {
        ManagerLock lock(manager);
        for (std::int32_t i = 0; i < manager.GetPageCount(); ++i)
            if (!manager.GetPageAt(i)->WriteText(file)) return false;
    }
    std::fprintf(file, "[EndOfSoundLayout]\n");
    std::fprintf(file, "\n");
    return true;
}

bool ReadLayout(LayoutManager& manager, std::FILE* file) {
    char buffer[kLineBufferSize];
    for (;;) {
        char* token = nullptr;
        const Line line = NextLine(file, buffer, token);
        if (line == Line::kEnd) return true;
        if (line == Line::kSkip) continue;
        if (!token) return false;
        if (std::strcmp(token, "EndOfSoundLayout") == 0) return true;
        if (std::strcmp(token, "PageID") != 0) continue;
        int id = 0;
        if (!NextInt(id)) return false;
        // A full page array answers 0, page 0's id: the text must not land in the driver's page.
        if (manager.CreatePage(id) != id) {
            SdLog(1, "[sd][layout] the layout text's page %d cannot be created; the read stops", id);
            return false;
        }
        SoundPage* page = manager.FindPage(id);
        if (!page || !ReadPage(*page, file)) return false;
    }
}

bool ReadPage(SoundPage& page, std::FILE* file) {
    char buffer[kLineBufferSize];
    SoundObject* current = nullptr;
    int id = 0;
    for (;;) {
        char* token = nullptr;
        const Line line = NextLine(file, buffer, token);
        if (line == Line::kEnd) return true;
        if (line == Line::kSkip) continue;
        if (!token) return false;
        if (std::strcmp(token, "EndOfSoundPage") == 0) return true;
        if (std::strcmp(token, "EndOfSoundObject") == 0) {
            if (current) {
                current->UpdateBounds();
                current->ResolveSoundInfo();
                current->SendToTool();
            }
            current = nullptr;
        } else if (std::strcmp(token, "SoundPageVersion") == 0) {
            int version = 0;
            if (!NextInt(version)) return false;
        } else if (std::strcmp(token, "ObjectID") == 0) {
            if (!NextInt(id)) return false;
        } else if (std::strcmp(token, "Type") == 0) {
            int type = 0;
            if (!NextInt(type)) return false;
            current = page.CreateEmptyObject(type, id);
            if (!current) return false;
        } else if (current && !current->ReadTextKey(token)) {
            return false;
        }
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
