#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>

#include <cstring>

#include <Kiva/Engine/Dw/RenderInterface/BuiltinShaderCode.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText {
namespace {

constexpr float kCell = 12.0f, kAdvance = 6.0f;

DebugTextManager* g_manager = nullptr;
FontTextureMaker g_fontMaker = nullptr;

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

bool LeadByte(std::uint8_t b) { return (b > 0x80 && b < 0xA0) || (b >= 0xE0 && b <= 0xEF); }

// Subtractions applied in order to the cell index, each once the index reaches its threshold.
struct Skip {
    std::int32_t threshold, amount;
};
constexpr Skip kSkips[] = {{3854, 43}, {846, 2}, {814, 8}, {783, 1}, {752, 62}, {658, 13}, {612, 15},
                           {564, 38},  {502, 8}, {470, 8}, {376, 11}, {282, 4}, {252, 6},  {220, 7},
                           {203, 15},  {187, 4}, {175, 7}, {153, 11}, {135, 8}, {119, 11}};

void UploadConstant(std::int32_t at, const float value[4]) {
    if (at >= 0 && GetDevice()) GetDevice()->SetVertexShaderConstantF(std::uint32_t(at), value, 1);
}

}  // namespace

bool BuildFontImage(const void* bitmap, std::uint32_t size, std::vector<std::uint8_t>* image) {
    image->clear();
    if (!bitmap || size != kFontBitmapBytes) return false;
    image->assign(kFontImageBytes, 0);
    std::uint8_t* h = image->data();
    std::memcpy(h, "DDS ", 4);
    Put32(h + 4, 124);
    Put32(h + 8, 0x1007);
    Put32(h + 12, 1024);
    Put32(h + 16, 1024);
    Put32(h + 76, 32);
    Put32(h + 80, 0x4);
    std::memcpy(h + 84, "DXT1", 4);
    Put32(h + 108, 0x1000);
    const auto* bits = static_cast<const std::uint8_t*>(bitmap);
    std::uint8_t* block = h + 128;
    for (std::uint32_t n = 0; n < kFontBitmapBytes / 2; ++n, block += 8) {
        const std::uint32_t word = bits[2 * n] | std::uint32_t(bits[2 * n + 1]) << 8;
        // Both colours 0xFFFF: the block's three-colour mode, where index 3 is transparent.
        block[0] = block[1] = block[2] = block[3] = 0xFF;
        std::uint32_t indices = 0;
        for (std::uint32_t t = 0; t < 16; ++t)
            if (word & (1u << t)) indices |= 3u << (2 * t);
        Put32(block + 4, indices);
    }
    return true;
}

std::uint32_t ShiftJisToJis(std::uint32_t pair) {
    if (!((pair >= 0x8140 && pair <= 0x9FFC) || (pair >= 0xE040 && pair <= 0xEFFC))) return pair < 256 ? pair : 0;
    const std::uint32_t s1 = pair >> 8, s2 = pair & 0xFF;
    std::uint32_t j1 = (s1 <= 0x9F ? s1 - 0x81 : s1 - 0xC1) * 2 + 0x21;
    std::uint32_t j2;
    if (s2 >= 0x9F) {
        ++j1;
        j2 = s2 - 0x7E;
    } else {
        j2 = s2 - 0x1F - (s2 > 0x7F ? 1 : 0);
    }
    return j1 << 8 | (j2 & 0xFF);
}

std::uint32_t JisToGlyph(std::uint32_t jis) {
    if (jis < 0x2121) return jis < 256 ? jis : 0;
    std::int32_t code = std::int32_t(jis & 0xFFFF);
    if (code >= 0x3020) code -= 0x200;
    if (code >= 0x2D20) code -= 0x400;
    std::int32_t i = ((code >> 8) - 0x21) * 94 + ((code & 0xFF) - 0x21);
    for (const Skip& s : kSkips)
        if (i >= s.threshold) i -= s.amount;
    const std::int32_t glyph = i + 256;
    return glyph >= 0 && glyph < std::int32_t(kGlyphCount) ? std::uint32_t(glyph) : 0;
}

// ---- DebugTextManager ----

DebugTextManager::DebugTextManager(std::uint32_t storeBytes) {
    capacity_ = storeBytes / sizeof(TextVertex);
    store_.resize(capacity_);
    const VertexElement elements[] = {
        {0, 0, 4, 2, 0, {}},  // x, y: signed 16-bit, POSITION
        {0, 4, 3, 4, 3, {}},  // colour: unsigned normalised bytes, COLOR 0
        {0, 8, 4, 2, 8, {}},  // glyph: signed 16-bit, TEXCOORD 0
        {0, 8, 3, 4, 9, {}},  // glyph and corner bytes: TEXCOORD 1
        {254, 0, 0, 0, 0, {}},
    };
    OwnedPtr<VertexDeclaration> declaration;
    declaration_ = CreateVertexDeclaration(declaration, elements);
    declaration.release();
    OwnedPtr<VertexShader> vertex;
    vertexShader_ = CreateVertexShader(vertex, HandleSource(BuiltinCode::DebugTextVS()));
    vertex.release();
    OwnedPtr<PixelShader> pixel;
    pixelShader_ = CreatePixelShader(pixel, HandleSource(BuiltinCode::DebugTextPS()));
    pixel.release();
    locateRegister_ = ConstantRegister(vertexShader_, "s_locate");
    codeRegister_ = ConstantRegister(vertexShader_, "s_code");
    viewProjection_.setIdentity();
    g_manager = this;
    if (g_fontMaker) fontSource_ = g_fontMaker();
    if (fontSource_) font_ = fontSource_->texture();
}

DebugTextManager::~DebugTextManager() {
    if (g_manager == this) g_manager = nullptr;
    if (GetCurrentVertexShader() == vertexShader_) renderSetVertexShader(nullptr);
    if (GetCurrentPixelShader() == pixelShader_) renderSetPixelShader(nullptr);
    if (GetCachedTexture(0) == font_ && font_) renderSetTexture(0, nullptr);
    font_ = nullptr;
    delete fontSource_;
    delete vertexShader_;
    delete pixelShader_;
    delete declaration_;
}

DebugTextManager* DebugTextManager::Get() { return g_manager; }

void SetFontTextureMaker(FontTextureMaker maker) { g_fontMaker = maker; }
FontTextureMaker GetFontTextureMaker() { return g_fontMaker; }

std::uint32_t DebugTextManager::TextWidth(const char* text) {
    return text ? std::uint32_t(std::strlen(text)) * 6 : 0;
}

void DebugTextManager::Begin() {
    if (nesting_++ != 0) return;
    viewport_ = CurrentViewport();
    GetTransform(2).multiply(viewProjection_, GetTransform(1));  // view x projection
    renderSetTexture(0, font_);
    SetCullMode(0);
    SetAlphaBlendEnable(true);
    SetAlphaTestEnable(false);
    SetDepthEnable(false);
    const SamplerRecord& stage = SamplerCache()[0];
    setSamplerLimits(0, 0, stage.second, 1);
    setSamplerAddress(0, 2, 2, 2, stage.extra);
    setSamplerFilterCached(0, 1, 1, 1, 0);
    const float locate[4] = {1.0f / float(viewport_.width ? viewport_.width : 1),
                             1.0f / float(viewport_.height ? viewport_.height : 1), kCell, kCell};
    const float code[4] = {kCell / 1024.0f, kCell / 1024.0f, float(kGlyphCells), float(kGlyphCells)};
    UploadConstant(locateRegister_, locate);
    UploadConstant(codeRegister_, code);
    renderSetVertexShader(vertexShader_);
    renderSetPixelShader(pixelShader_);
}

void DebugTextManager::End() {
    if (nesting_ == 0) return;
    if (--nesting_ == 0) Flush();
}

void DebugTextManager::Flush() {
    if (count_ == 0) return;
    DrawPrimitiveUP(kPrimitiveTriangles, count_, declaration_, sizeof(TextVertex), store_.data());
    count_ = 0;
}

void DebugTextManager::AddGlyph(float x, float y, std::uint32_t glyph, std::uint32_t color) {
    if (capacity_ < 6) return;
    if (capacity_ - count_ < 6) Flush();
    static constexpr std::uint8_t kCorners[6][2] = {{0, 0}, {0, 255}, {255, 255}, {255, 255}, {255, 0}, {0, 0}};
    for (const auto& corner : kCorners) {
        TextVertex& v = store_[count_++];
        v.x = std::int16_t(x);
        v.y = std::int16_t(y);
        for (int i = 0; i < 4; ++i) v.color[i] = std::uint8_t(color >> (8 * i));
        v.glyph = std::int16_t(glyph);
        v.cornerX = corner[0];
        v.cornerY = corner[1];
    }
}

void DebugTextManager::Print(const char* text, float x, float y, std::uint32_t color) {
    if (!text || !*text) return;
    Begin();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    for (std::uint32_t p = 0; bytes[p];) {
        const float at = x + kAdvance * float(p);
        if (LeadByte(bytes[p])) {
            // A lead byte at the very end has no pair: it is dropped.
            if (!bytes[p + 1]) break;
            AddGlyph(at, y, JisToGlyph(ShiftJisToJis(std::uint32_t(bytes[p]) << 8 | bytes[p + 1])), color);
            p += 2;
        } else {
            AddGlyph(at, y, bytes[p], color);
            p += 1;
        }
    }
    End();
}

void DebugTextManager::PrintAligned(const char* text, float x, float y, std::uint32_t color, std::uint32_t flags) {
    if (!text || !*text) return;
    if (!(flags & (kTextLeft | kTextRight | kTextCentre))) flags |= kTextLeft;
    if (!(flags & (kTextTop | kTextBottom | kTextMiddle))) flags |= kTextTop;
    const float width = float(TextWidth(text));
    if (flags & kTextRight) x -= width;
    if (flags & kTextCentre) x -= width / 2.0f;
    if (flags & kTextBottom) y -= kCell;
    if (flags & kTextMiddle) y -= kCell / 2.0f;
    if (flags & kTextShadow) Print(text, x + 1.0f, y + 1.0f, color & 0xFF000000u);
    Print(text, x, y, color);
}

void DebugTextManager::DrawText3D(const char* text, const Math::Vector& position, std::uint32_t color,
                                  std::uint32_t flags) {
    if (!text || !*text) return;
    Begin();
    Math::Vector clip;
    viewProjection_.transformPoint(clip, position);
    if (clip.w > 0.0f) {
        const float sx = (clip.x / clip.w + 1.0f) / 2.0f * float(viewport_.width);
        const float sy = (1.0f - clip.y / clip.w) / 2.0f * float(viewport_.height);
        PrintAligned(text, sx, sy, color, flags);
    }
    End();
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText
