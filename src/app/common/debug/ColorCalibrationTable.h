// The debug table of colour-calibration look-up textures: the constructor lists the ".dds"
// files (any letter case) of "sys/debug/color_calibration" through the file controller;
// select loads one of them through a movable block of "ManagedSpace" and makes it the
// current texture when it is a 32-bit RGB DDS file. One instance is published while it
// exists. Main (render) thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}
namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace vireo::debug {

class ColorCalibrationTable {
public:
    static constexpr const char* kFolder = "sys/debug/color_calibration";
    static constexpr std::uint32_t kHeaderSize = 128;  // "DDS " and the 124-byte header

    // A listing entry as the file controller gives it: the name, then the file's size.
    struct Entry {
        char name[276];
        std::uint32_t fileSize;
    };

    // Without a file controller or "DebugSpace" the table stays empty.
    ColorCalibrationTable();
    ~ColorCalibrationTable();
    ColorCalibrationTable(const ColorCalibrationTable&) = delete;
    ColorCalibrationTable& operator=(const ColorCalibrationTable&) = delete;

    // Nothing happens when index is the selected one (even when its texture failed).
    // Otherwise drops the current texture; an index outside the table (-1 included) then
    // leaves none. A file that fails the header test leaves no texture, silently.
    void select(std::int32_t index);

    std::int32_t count() const { return count_; }
    const Entry* entry(std::int32_t index) const;  // null outside the table
    std::int32_t selected() const { return selected_; }
    // Borrowed; valid until the next select or the destructor. Null when none.
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture() const { return texture_; }

private:
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle_ = nullptr;
    ::Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture_ = nullptr;
    Entry* names_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t selected_ = -1;
};

// The live table, null when none.
ColorCalibrationTable* colorCalibrationTable();

}  // namespace vireo::debug
