// A text entry for game screens (names, marks): create it with a title and a maximum length
// in UTF-16 units, open it, poll update and isDone each frame, then read the result and the
// text and destroy it. Typing comes from the keyboard, the input-method editor or the pad
// (see OskImpl and TextInputWindow). Main thread.
#pragma once
#include <app/common/gui/ports/GuiTextEntry.h>

#include <cstdint>

namespace vireo::io::osk {

class OskImpl;

class TextEntry : public gui::GuiTextEntry {
public:
    TextEntry() = default;
    ~TextEntry() override;  // destroys what is still made
    TextEntry(const TextEntry&) = delete;
    TextEntry& operator=(const TextEntry&) = delete;

    // Copies the title, makes both buffers and subclasses the main window. False (nothing
    // made) for a maximum length below 1 or when already made.
    bool create(const char* title, std::int32_t maxLength) override;
    // Marks text entry active in the GUI, keeps the initial text (cut at the maximum length;
    // it is not shown) and opens the window with an empty text.
    void open(const char* initialText) override;
    // Once the window has closed: records accepted or cancelled and destroys the window.
    void update() override;
    // True once no window is open; text entry is then no longer active in the GUI.
    bool isDone() override;
    // 0 accepted, 1 cancelled.
    std::int32_t getResult() const override;
    // The text typed, in the game's multibyte text: at most capacity - 1 bytes, never half a
    // character, terminated.
    void getText(char* buffer, std::int32_t capacity) const override;
    void destroy();
    // The GUI's screens make their text entries as these from now on.
    static void publish();

    const char16_t* title() const { return title_; }
    const char16_t* initialText() const { return input_; }
    OskImpl* impl() const { return impl_; }

private:
    char16_t* title_ = nullptr;
    char16_t* input_ = nullptr;
    char16_t* result_ = nullptr;
    std::int32_t maxLength_ = 0;
    OskImpl* impl_ = nullptr;
};

}  // namespace vireo::io::osk
