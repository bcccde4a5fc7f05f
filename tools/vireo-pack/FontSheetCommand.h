// vireo-pack fontsheet [-l LANGUAGE] FONT SHEET CELL:ITEM [CELL:ITEM ...]: a GUI glyph sheet
// ("txbh" texture data of an A8R8G8B8 DDS image) and one font metrics item per CELL:ITEM (the
// layout of src/app/common/gui/text/GuiFontDataFormat.txt, in the two-byte map layout of the
// language: 0, the default, and 1-7 share the Japanese and Western one; 8 Korean, 9 Simplified
// and 10 Traditional Chinese have their own), drawn from a font file by FreeType. Every font
// of the list puts its glyphs in a band of the one sheet below the band of the font before it
// (the fourth GUI font draws from the third one's sheet with metrics of its own). Each band
// holds on the cell grid the two-byte glyphs of the language's set that the font has (glyph
// 256 always; Japanese and Western: the Shift-JIS leads 0x81-0x84, signs with the hollow
// square, full-width letters, kana, Greek, Cyrillic; Korean and Simplified Chinese: rows
// 0xA1-0xA3 and 0xB0-0xB1 of code pages 949 and 936; Traditional Chinese: rows 0xA1-0xA4 of
// code page 950), then the single-byte glyphs 0x20-0xFF (0x80-0xFF as the Latin row reads
// them) by position. Coverage goes to every channel (text draws with the green one).
// Refused in one line, with nothing written: a language outside 0..10, an unreadable font, a
// cell outside 4..128, an item name missing, or a sheet that would not fit 4096 texels high.
//
// vireo-pack fontext FONT SHEET CELL ITEM CHARS: an extension sheet ("txbh" texture data as
// above) and its extension item (big-endian count, columns, glyph codes - 256) for a font of
// that cell: every two-byte character of the UTF-8 file CHARS, in first-seen order, drawn on the
// cell grid of the font's margin, row by row. Refused in one line, with nothing written: an
// unreadable font or list, a cell outside 4..128, a list without two-byte characters, a
// character the font has no glyph for, or a sheet over 4096 texels high.
//
// vireo-pack buttonsheet FONT PLAIN PUBLISHING: the two button sheets ("button_set01" and, for
// the publishing mode, "button_set01_"), 256 x 256 "txbh" texture data each, with every
// rectangle the GUI font's 33 button pictures, their overlays and marks draw from: a dark disc or
// bar per picture with its label drawn by FreeType, white overlays and marks, transparent
// elsewhere. Refused in one line, with nothing written, for a font FreeType does not read.
//
// vireo-pack keysheet FONT OUT: the keyboard's key-cap sheet (the "button_En" family the key
// glyphs draw from), 512 x 512 "txbh" texture data: a dark rounded key cap with its short
// label in the cell of every key code the key-name table names, transparent elsewhere.
// Refused in one line, with nothing written, for a font FreeType does not read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::pack {

int fontSheetCommand(const char* fontPath, const char* sheetPath, const std::vector<std::string>& items,
                     std::int32_t language = 0);
int buttonSheetCommand(const char* fontPath, const char* plainPath, const char* publishingPath);
int keySheetCommand(const char* fontPath, const char* outPath);
int fontExtensionCommand(const char* fontPath, const char* sheetPath, const char* cellText, const char* itemPath,
                         const char* charsPath);

}  // namespace vireo::pack
