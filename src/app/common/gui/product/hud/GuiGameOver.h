// The game-over title "#GameOver": the text "$gameover" spelled one character per cell of a
// letter group of "gr_gameover" (the Spanish group or the other), animated in by the
// resource's own actions. The GUI manager's game-over sequence opens it and waits for its
// ready word: set once the opening has ended, or earlier when decide is pressed (the opening
// still plays out). One byte a cell: a double-byte text would be split, and the title's text
// is Latin. GUI thread, under the GUI lock.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>
#include <deque>

namespace vireo::gui {

class GuiGameOver : public GuiProduct {
public:
    class HidListener final : public GuiProduct::HidListener {
    public:
        void onInput(std::uint32_t hidId, GuiProduct* product) override;
    };

    GuiGameOver();
    ~GuiGameOver() override = default;

    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessGameOver ? this : nullptr; }
    // Builds the tree and its letters from the resource set before (an empty frame without
    // one), rests closed and queues itself with the manager.
    void setup();
    void updateOpening(float ms) override;
    // Decide reaches the screen while it opens, too.
    void dispatchInput() override;

    // The ready flag: non-zero once the opening has ended or decide was pressed.
    std::int32_t finishedWord() const { return finished_; }
    void setFinishedWord(std::int32_t word) { finished_ = word; }
    std::int32_t resultWord() const { return result_; }
    void setResultWord(std::int32_t word) { result_ = word; }
    // The two letter groups (null without them): the Spanish one and the other.
    GuiActionObject* spanishGroup() const { return spanish_; }
    GuiActionObject* otherGroup() const { return other_; }

    static HidListener& hidListener();

private:
    void fillLetters(GuiActionObject* group, const char* text);

    std::int32_t finished_ = 0;
    std::int32_t result_ = -1;
    GuiActionObject* spanish_ = nullptr;
    GuiActionObject* other_ = nullptr;
    std::deque<GuiString> letters_;
};

}  // namespace vireo::gui
