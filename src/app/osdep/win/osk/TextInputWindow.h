// The text entry screen "#TextInputWin" (draw layer 2): the text the player types, a cursor
// in it and the caret's position. The keys arrive through OskImpl's window procedure, the
// pad through the screen's input listener. While the screen is open the keyboard does not
// stand in for either pad. Main thread.
#pragma once
#include <cstdint>
#include <string>

#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiTextConvert.h>

namespace vireo::io::osk {

class TextInputWindow : public gui::GuiProduct {
public:
    static constexpr std::int32_t kDrawLayer = 2;

    TextInputWindow();
    ~TextInputWindow() override;

    // Opens active at once (no animation) with an empty text; the pads' keyboard emulation
    // is saved and cleared.
    void open(bool immediate, bool withInput) override;
    // Reaches the closed state at once; the pads' keyboard emulation is put back.
    void close(bool immediate) override;

    // Inserts the units at the cursor (a unit the language's encoding has no code for becomes
    // its hollow square) and moves the cursor past them.
    void insert(const char16_t* units, std::int32_t count);
    // Removes the character before the cursor.
    void backspace();
    void moveLeft();
    void moveRight();
    void accept();
    void cancel();
    // The caret goes to the width of the text before the cursor.
    void updateCaret();

    // The pad: confirm accepts, cancel cancels, d-pad left and right move the cursor.
    void onInput(const gui::GuiInputEvent& event);
    HidListener* getHidListener() { return &listener_; }

    const char* text() const { return text_.c_str(); }
    // The text in UTF-16 units.
    std::int32_t length() const;
    std::int32_t cursor() const { return cursor_; }
    std::int32_t caretX() const { return caretX_; }
    bool cancelled() const { return cancelled_ != 0; }
    // The language whose encoding the text is in (the current one when the screen was made).
    std::int32_t language() const { return language_; }

private:
    class Listener : public HidListener {
    public:
        explicit Listener(TextInputWindow* owner) : owner_(owner) {}
        void onInput(std::uint32_t hidId, gui::GuiProduct* product) override;

    private:
        TextInputWindow* owner_;
    };

    std::int32_t previousCharacter() const;

    Listener listener_{this};
    std::int32_t cancelled_ = 0;
    std::uint8_t savedEmulation_[2] = {};
    bool emulationSaved_ = false;
    std::string text_;  // the game's multibyte text
    std::int32_t cursor_ = 0;  // byte offset, always at a character start
    std::int32_t caretX_ = 0;  // pixels
    std::int32_t language_;
};

}  // namespace vireo::io::osk
