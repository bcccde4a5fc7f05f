// The game-over screen: until its own screen logic comes it keeps only the words the GUI
// manager's game-over sequence reads and writes (finished, result).
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/component/GuiComponent.h>

#include <cstdint>

namespace vireo::gui {

class GuiGameOver : public GuiProduct {
public:
    // An empty frame for a root, so that opening and closing run their states.
    GuiGameOver() : GuiProduct("#GameOver") { setRoot(new GuiFrame()); }
    ~GuiGameOver() override = default;

    // Without a presentation of its own yet, it has ended as soon as the screen is open.
    void updateActive(float) override { finished_ = 1; }
    // Non-zero once the game-over presentation has ended.
    std::int32_t finishedWord() const { return finished_; }
    void setFinishedWord(std::int32_t word) { finished_ = word; }
    std::int32_t resultWord() const { return result_; }
    void setResultWord(std::int32_t word) { result_ = word; }

private:
    std::int32_t finished_ = 0;
    std::int32_t result_ = -1;
};

}  // namespace vireo::gui
