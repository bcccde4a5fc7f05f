// The main menu "#MainMenu" as far as the GUI manager, the facade and the shops drive it: the
// page it was opened on (mode, data text, page and extra word), its option word, the shop
// mode the current shop puts it in and the help text it takes while open. It opens and
// closes through the screen base; its pages, background and drawing are not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiMainMenu : public GuiProduct {
public:
    static constexpr std::uint32_t kOptionBit8 = 0x8;
    enum ShopMode : std::int32_t { kNoShop = 0, kOrdinaryShop = 1, kSpecialShop = 2 };

    GuiMainMenu(std::int32_t mode, const char* data, std::int32_t page, std::int32_t extra);
    // Re-targets the menu; the data text stays.
    void setPage(std::int32_t mode, std::int32_t page, std::int32_t extra) {
        mode_ = mode;
        page_ = page;
        extra_ = extra;
    }
    std::int32_t mode() const { return mode_; }
    std::int32_t page() const { return page_; }
    std::int32_t extra() const { return extra_; }
    const char* data() const { return data_; }
    void setOption(std::uint32_t bits, bool on) { option_ = on ? option_ | bits : option_ & ~bits; }
    std::uint32_t option() const { return option_; }
    void setSpecialShopMode() { shopMode_ = kSpecialShop; }
    void setOrdinaryShopMode() { shopMode_ = kOrdinaryShop; }
    ShopMode shopMode() const { return shopMode_; }
    // The help text (at most 255 bytes kept).
    void setHelpText(const char* text);
    const char* helpText() const { return helpText_; }
    // The button guide of the screen inside the menu, in the header line (at most 255 bytes
    // kept); the header line's drawing comes with the menu's own parts.
    void setHeaderText(const char* text);
    const char* headerText() const { return headerText_; }

private:
    std::int32_t mode_;
    std::int32_t page_;
    std::int32_t extra_;
    char data_[64] = {};
    std::uint32_t option_ = 0;
    ShopMode shopMode_ = kNoShop;
    char helpText_[256] = {};
    char headerText_[256] = {};
};

}  // namespace vireo::gui
