// Key assignment (option 23): a keyboard key for each of the 24 pad inputs of the keyboard
// table, taken from the held keys while a prompt is open, with a swap question when another
// entry holds the key and a reset to the built-in keys; the table is saved after each change.
// The pad image (options 24 and 27): a full-screen controls picture until decide or cancel.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigOptionList.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

// The assignable DirectInput scan codes and the display order of the entries.
struct KeyAssignTable {
    static constexpr std::int32_t kEntries = 24;
    static bool isAssignable(std::uint32_t code);
    static std::int32_t assignableCount();
    // Entries 12 and 13 (confirm and cancel) are exchanged under the opposite layout.
    static std::int32_t tableIndex(std::int32_t displayIndex, bool opposite);
    static std::int32_t displayIndex(std::int32_t index, bool opposite) { return tableIndex(index, opposite); }
    // The button-glyph offset of a display entry.
    static std::int32_t glyphOffset(std::int32_t displayIndex);
};

class GuiMainConfigOptionListConfigKeyAssign : public GuiMainConfigOptionList {
public:
    enum Mode : std::int32_t { kIdle = 0, kWaitingKey = 1, kSwapQuestion = 2, kResetQuestion = 3 };
    static constexpr std::uint32_t kNoticeMs = 3000;

    explicit GuiMainConfigOptionListConfigKeyAssign(std::int32_t optionId);
    ~GuiMainConfigOptionListConfigKeyAssign() override;
    void update(float ms) override;
    void activate() override;
    void getCursorRect(Vector* out) override;
    std::int32_t forwardToRoot(std::int32_t kind) override;
    std::int32_t getResult() override { return result_; }
    void handleInput(std::uint32_t pressed, std::uint32_t moves);

    std::int32_t cursor() const { return cursor_; }
    std::int32_t mode() const { return mode_; }
    std::int32_t messageWindowId() const { return messageId_; }
    std::int32_t invalidNoticeId() const { return noticeId_; }
    std::int32_t conflictIndex() const { return conflict_; }
    std::int32_t savedGlyphFlag() const { return savedGlyph_; }
    GuiTextLabel* entryLabel(std::int32_t i) const { return i >= 0 && i < 24 ? labels_[i] : nullptr; }
    // How often the label of a display entry resolved its text.
    std::int32_t labelResolves(std::int32_t i) const { return i >= 0 && i < 24 ? resolves_[i] : 0; }

private:
    void decide();
    void cancel();
    void openResetQuestion();
    void resolveLabel(std::int32_t display);
    void updateWaiting();
    std::int32_t openWindow(const char* text, std::int32_t mode, bool selection);
    bool opposite() const;
    std::uint32_t now() const;

    std::uint8_t frameImage_[64] = {};
    GuiTextLabel* labels_[24] = {};
    GuiString texts_[24];
    std::int32_t resolves_[24] = {};
    GuiString title_;
    std::int32_t cursor_ = 0;
    std::int32_t result_ = -1;
    bool keysReleased_ = false;
    std::int32_t messageId_ = -1;
    std::int32_t mode_ = kIdle;
    std::int32_t noticeId_ = -1;
    std::uint32_t noticeTime_ = 0;
    std::int32_t savedGlyph_ = 0;
    std::int32_t conflict_ = -1;
};

class GuiMainConfigOptionListConfigPadImage : public GuiMainConfigOptionList {
public:
    class SimpleTextureActionObject : public GuiActionObject {
    public:
        SimpleTextureActionObject(std::int32_t kind, void* texture) : kind(kind), texture(texture) {}
        ~SimpleTextureActionObject() override;
        void drawBeforeChildren(int layer) override;
        std::int32_t kind;
        void* texture;
    };
    explicit GuiMainConfigOptionListConfigPadImage(std::int32_t optionId);
    void update(float ms) override;
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    SimpleTextureActionObject* picture() const { return picture_; }

private:
    SimpleTextureActionObject* picture_ = nullptr;
};

}  // namespace vireo::gui
