// The viewers over the stand-in device with the render interface's debug utility, and
// readers of what reached the device: the 8-byte batch draws and the printed lines, decoded
// back from the debug text printer's glyphs (Shift_JIS pairs included).
#pragma once
#include <app/common/debug/LoadViewer/ViewerManager.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <plat/gpu/Testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace viewer_test {

namespace lv = ::vireo::debug::LoadViewer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace probe = ::plat::gpu::testing;
namespace DT = ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;

constexpr std::uint32_t kDevicePointList = 1, kDeviceTriangleList = 4;

// The program's spaces once for the whole executable (static memory: blocks of statics may
// be freed at exit after the spaces are gone).
class ProgramSpaces : public ::testing::Environment {
public:
    static constexpr std::size_t kRegion = 4 << 20;
    void SetUp() override {
        if (Mem::GetDefaultSpace()) return;
        Mem::SetDefaultSpaceRegion(sizeof defaultMemory_, defaultMemory_);
        Mem::SetDebugSpaceRegion(kRegion, debugMemory_);
        Mem::SetManagedSpaceRegion(kRegion, managedMemory_);
        Mem::SetFixedPoolSizes(Mem::kBlockRecordSize * 256, Mem::kListenerRecordSize * 256);
        Mem::InitializeSpaces();
    }

private:
    alignas(16) static inline unsigned char defaultMemory_[32 << 20];
    alignas(16) static inline unsigned char debugMemory_[kRegion];
    alignas(16) static inline unsigned char managedMemory_[kRegion];
};

struct Line {
    std::string text;
    int x, y;
    std::uint32_t color;
};

struct Rect {
    int x, y, w, h;
    std::uint32_t color;
};

inline std::uint32_t Rgba(int r, int g, int b, int a) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// Glyph number back to its text: bytes below 256 as they are, the rest as Shift_JIS pairs.
inline const std::map<std::uint32_t, std::string>& GlyphTexts() {
    static const std::map<std::uint32_t, std::string> table = [] {
        std::map<std::uint32_t, std::string> t;
        auto add = [&](std::uint32_t lead0, std::uint32_t lead1) {
            for (std::uint32_t lead = lead0; lead <= lead1; ++lead)
                for (std::uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
                    const std::uint32_t glyph = DT::JisToGlyph(DT::ShiftJisToJis(lead << 8 | trail));
                    if (glyph >= 256 && !t.count(glyph)) t[glyph] = std::string{char(lead), char(trail)};
                }
        };
        add(0x81, 0x9F);
        add(0xE0, 0xEF);
        return t;
    }();
    return table;
}

// A text as the printer shows it: several codes share one glyph of the font, so a text is
// compared in the form its glyphs read back as.
inline std::string Canon(const std::string& text) {
    std::string out;
    for (std::size_t p = 0; p < text.size();) {
        const auto b = std::uint8_t(text[p]);
        const bool lead = (b > 0x80 && b < 0xA0) || (b >= 0xE0 && b <= 0xEF);
        if (lead && p + 1 < text.size()) {
            const std::uint32_t glyph =
                DT::JisToGlyph(DT::ShiftJisToJis(std::uint32_t(b) << 8 | std::uint8_t(text[p + 1])));
            auto it = GlyphTexts().find(glyph);
            out += glyph < 256 ? std::string(1, char(glyph)) : it != GlyphTexts().end() ? it->second : "?";
            p += 2;
        } else {
            out += text[p++];
        }
    }
    return out;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        RI::BeginFrame();
        target_ = RI::CreateTexture2D(1280, 720, 1, RI::kUsageRenderTarget, RI::kFormatA8R8G8B8);
        RI::SetColorTarget(0, target_->levelSurface);
        RI::BeginScene();
        utility_ = new (Mem::MakeTag("Test.Viewer")) RI::Util::Utility();
        lv::testing::setScreenSize(1280, 720);
        probe::clearJournal();
    }
    void TearDown() override {
        lv::testing::setScreenSize(0, 0);
        delete utility_;
        if (RI::InScene()) RI::EndScene();
        RI::SetColorTarget(0, nullptr);
        RI::DestroyTexture(target_);
        RI::Finalize();
        probe::reset();
    }

    // The batch draws that reached the device: 8-byte vertices with their primitive types.
    static std::vector<probe::Entry> BatchDraws() {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == probe::Op::DrawUser && e.stride == 8) out.push_back(e);
        return out;
    }
    // Triangle-list draws read back as rectangles (six vertices each).
    static std::vector<Rect> Rects() {
        std::vector<Rect> out;
        for (const probe::Entry& e : BatchDraws()) {
            if (e.type != kDeviceTriangleList) continue;
            const auto* v = reinterpret_cast<const lv::DebugVertex*>(e.vertices.data());
            for (std::size_t i = 0; i + 6 <= e.vertices.size() / 8; i += 6) {
                std::uint32_t c;
                std::memcpy(&c, v[i].color, 4);
                out.push_back({v[i].x, v[i].y, v[i + 2].x - v[i].x, v[i + 2].y - v[i].y, c});
            }
        }
        return out;
    }
    // Every printed line: one text draw per print (12-byte glyph vertices, six a glyph).
    static std::vector<Line> Lines() {
        std::vector<Line> out;
        for (const probe::Entry& e : probe::journal()) {
            if (e.op != probe::Op::DrawUser || e.stride != sizeof(DT::TextVertex)) continue;
            const auto* v = reinterpret_cast<const DT::TextVertex*>(e.vertices.data());
            const std::size_t glyphs = e.vertices.size() / sizeof(DT::TextVertex) / 6;
            Line line{"", v[0].x, v[0].y, 0};
            std::memcpy(&line.color, v[0].color, 4);
            for (std::size_t g = 0; g < glyphs; ++g) {
                const auto glyph = std::uint32_t(std::uint16_t(v[g * 6].glyph));
                if (glyph < 256) {
                    line.text += char(glyph);
                } else {
                    auto it = GlyphTexts().find(glyph);
                    line.text += it != GlyphTexts().end() ? it->second : std::string("?");
                }
            }
            out.push_back(line);
        }
        return out;
    }

    RI::Texture* target_ = nullptr;
    RI::Util::Utility* utility_ = nullptr;
};

// A viewer manager over the fixture's device.
class ViewerManagerTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        manager_ = new (Mem::MakeTag("Vireo.Debug")) lv::ViewerManager();
        ASSERT_NE(manager_, nullptr);
        probe::clearJournal();
    }
    void TearDown() override {
        delete manager_;
        ViewerTest::TearDown();
    }
    lv::ViewerManager* manager_ = nullptr;
};

}  // namespace viewer_test
