// Debug text: 12 x 12-pixel glyphs (ASCII bytes and Shift_JIS pairs) from a 1024 x 1024 font
// texture, batched into one draw per full store or per outermost End. The font texture is
// built from a 1-bit bitmap data file (BuildFontImage); the game reads the file and hands the
// texture over. Main thread, inside a scene.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText {

// The font bitmap: 1024 x 1024 texels, one bit each, laid out as DXT1 blocks of 4 x 4
// texels, 256 blocks to a row: block n (column n % 256, row n / 256) is bytes 2n and 2n + 1
// read as a little-endian 16-bit word whose bit 4y + x is texel (x, y) of the block. A 0 bit
// is ink (opaque white), a 1 bit is transparent.
constexpr std::uint32_t kFontBitmapBytes = 131072;
constexpr std::uint32_t kFontImageBytes = 128 + 524288;
constexpr const char* kFontFileName = "sys/debug/DebugFontTextureDDS.bin";
constexpr std::uint32_t kGlyphCells = 85;  // cells per row and per column of the texture
constexpr std::uint32_t kGlyphCount = kGlyphCells * kGlyphCells;

// The DXT1 DDS image of a bitmap; false (image empty) unless size is kFontBitmapBytes.
bool BuildFontImage(const void* bitmap, std::uint32_t size, std::vector<std::uint8_t>* image);

// Shift_JIS pair (lead byte high) to JIS X 0208; pairs outside 0x8140-0x9FFC and
// 0xE040-0xEFFC give the code when below 256, else 0.
std::uint32_t ShiftJisToJis(std::uint32_t pair);
// JIS X 0208 code to glyph number (codes below 0x2121: the code below 256, else 0; a result
// outside the font's cells gives 0).
std::uint32_t JisToGlyph(std::uint32_t jis);

// One text vertex: pixel position, colour bytes (red first), glyph number, corner bytes.
struct TextVertex {
    std::int16_t x, y;
    std::uint8_t color[4];
    std::int16_t glyph;
    std::uint8_t cornerX, cornerY;
};
static_assert(sizeof(TextVertex) == 12);

// Alignment flags of PrintAligned.
constexpr std::uint32_t kTextShadow = 0x1, kTextLeft = 0x2, kTextRight = 0x4, kTextTop = 0x8, kTextBottom = 0x10,
                        kTextCentre = 0x20, kTextMiddle = 0x40;

// The font texture's owner. Only the game reads files, so it installs a maker at start-up;
// the text manager calls the maker when it is made and deletes what it returned with itself.
class FontTextureSource {
public:
    virtual ~FontTextureSource() = default;
    virtual Texture* texture() const = 0;  // null when the font could not be built
};
using FontTextureMaker = FontTextureSource* (*)();
void SetFontTextureMaker(FontTextureMaker maker);  // null: managers start without a font
FontTextureMaker GetFontTextureMaker();

class DebugTextManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // A store of storeBytes / 12 vertices. The font comes from the installed maker; until one
    // is given, text draws with the default texture.
    explicit DebugTextManager(std::uint32_t storeBytes);
    ~DebugTextManager() override;
    static DebugTextManager* Get();  // the one instance, or null

    // Colours are four bytes, red in the low byte.
    void Print(const char* text, float x, float y, std::uint32_t color);
    void PrintAligned(const char* text, float x, float y, std::uint32_t color, std::uint32_t flags);
    // Nothing for a point not in front of the camera (view x projection saved at Begin).
    void DrawText3D(const char* text, const Math::Vector& position, std::uint32_t color, std::uint32_t flags);
    void Begin();
    void End();
    static std::uint32_t TextWidth(const char* text);  // 6 per byte

    // The font texture (borrowed: its owner takes it back with null before destroying it).
    void SetFontTexture(Texture* font) { font_ = font; }
    Texture* FontTexture() const { return font_; }
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t StoredVertices() const { return count_; }

private:
    void AddGlyph(float x, float y, std::uint32_t glyph, std::uint32_t color);
    void Flush();
    Texture* font_ = nullptr;
    FontTextureSource* fontSource_ = nullptr;  // owned
    VertexDeclaration* declaration_ = nullptr;
    VertexShader* vertexShader_ = nullptr;
    PixelShader* pixelShader_ = nullptr;
    std::int32_t locateRegister_ = -1, codeRegister_ = -1;
    std::vector<TextVertex> store_;
    std::uint32_t capacity_ = 0, count_ = 0;
    std::uint32_t nesting_ = 0;
    Viewport viewport_;
    Math::Matrix44 viewProjection_;
};

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText
