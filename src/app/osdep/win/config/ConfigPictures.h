// The configuration screen's two pictures, made by the program itself: sixteen pad pictures
// (PNG, 1024 x 480, 8-bit RGBA; one per language group and confirm-button layout) and one
// keyboard picture (DDS, 1024 x 480, uncompressed 32-bit BGRA, 1,966,208 bytes). Each is
// drawn once on first use and kept until the program ends. Thread-safe.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {
class Handle;
}

namespace vireo {

constexpr std::uint32_t kPictureWidth = 1024;
constexpr std::uint32_t kPictureHeight = 480;
constexpr std::uint32_t kKeyboardPictureSize = 1966208;

enum class PadPictureGroup { Japanese, English, Italian, German, French, Spanish, Korean, TraditionalChinese, kCount };

// The group for a game language value 0-10; false above 10 (no picture).
bool padPictureGroup(std::int32_t language, PadPictureGroup* out);
// The PNG bytes of a group's picture for one confirm-button layout; null when it cannot be made.
const std::uint8_t* padPictureBytes(PadPictureGroup group, bool confirmOpposite, std::uint32_t* size);
// The pad picture for the language and the current confirm-button layout option (null above 10).
const std::uint8_t* padPictureForLanguage(std::int32_t language, std::uint32_t* size);
// The DDS bytes (kKeyboardPictureSize of them).
const std::uint8_t* keyboardPictureBytes();

// The pictures as the configuration screen's picture object takes them over (it deletes the
// handle, which deletes its texture). The pad picture: a handle around a texture made from
// the PNG of the language and the current confirm-button layout (its texture is null when
// the render interface cannot make one); null above language 10 or when the handle cannot
// be had. The keyboard picture: a handle over the DDS bytes, with their texture.
::Varn::Kiva::Engine::Memory::Alternative::Handle* createPadPicture(std::int32_t language);
::Varn::Kiva::Engine::Memory::Alternative::Handle* createKeyboardPicture();

}  // namespace vireo
