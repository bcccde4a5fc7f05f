// What a GUI screen asks of the on-screen text entry: made, opened with a starting text,
// polled once a frame until done, then read. The entry itself lives with the platform's game
// code above the GUI library, which publishes its factory here; without one no entry can be
// made. GUI thread.
#pragma once
#include <cstdint>

namespace vireo::gui {

class GuiTextEntry {
public:
    using Factory = GuiTextEntry* (*)();
    virtual ~GuiTextEntry() = default;

    // Title and the maximum length in UTF-16 units; false when nothing was made.
    virtual bool create(const char* title, std::int32_t maxLength) = 0;
    virtual void open(const char* initialText) = 0;
    virtual void update() = 0;
    virtual bool isDone() = 0;
    // 0 accepted, 1 cancelled.
    virtual std::int32_t getResult() const = 0;
    // At most capacity - 1 bytes, never half a character, terminated.
    virtual void getText(char* buffer, std::int32_t capacity) const = 0;

    static void setFactory(Factory factory);
    static Factory getFactory();
    // A new entry (the caller's), null without a factory.
    static GuiTextEntry* make();
};

}  // namespace vireo::gui
