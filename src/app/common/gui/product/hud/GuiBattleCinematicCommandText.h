// The cinematic battle mode's button prompt (a caption and the command to press) and, after
// the player's input, its result text, on parts of "gr_cinematic". The prompt plays in, one
// loop and out by itself unless its owner cuts it short; a result shows for a second and then
// plays out. The GUI manager names the screens "#BtCnmCmdTxt00".."15" in turn.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;

// Where and what a prompt shows, as the cinematic battle mode fills it: the first byte's high
// nibble picks the prompt's text set; x and y place the root; flags bits 0..7 the command
// kind, bits 8..10 the horizontal mode (2 mirrors the prompt about x = 640), bit 11 the
// alternate text of kind 7.
struct CinematicCommandPlacement {
    std::uint8_t first = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint32_t flags = 0;
};

class GuiBattleCinematicCommandText : public GuiProduct {
public:
    static constexpr std::int32_t kAccessor = 61;
    static constexpr std::int32_t kResourceSlot = 43;  // "gr_cinematic"
    static constexpr std::int32_t kPromptParts = 193;
    static constexpr std::int32_t kResultMs = 1000;

    GuiBattleCinematicCommandText(const char* name, GuiResourceProvider* resource);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessor ? this : nullptr; }

    // The command text of a placement (caption "$abcb_com_h04" aside).
    static const char* commandTextOf(const CinematicCommandPlacement& placement);
    static std::int32_t resultPartsOf(std::int32_t type);
    static const char* resultTextOf(std::int32_t type);

    // Root placed, the prompt or the result built, registered closed.
    void createPrompt(const CinematicCommandPlacement& placement);
    void createResult(const CinematicCommandPlacement& placement, std::int32_t type);
    void buildPrompt(const CinematicCommandPlacement& placement);
    void buildResult(std::int32_t type);
    void closePrompt();
    void showResult(std::int32_t type);
    void closeResult();
    void update(float ms) override;
    void close(bool immediate) override;

    GuiActionObject* prompt() const { return prompt_; }
    GuiActionObject* result() const { return result_; }
    std::int32_t resultTime() const { return resultTime_; }
    // The flags word and result type it was last given (the least form's command and value).
    std::int32_t command() const { return command_; }
    std::int32_t getValue() const { return value_; }

private:
    void placeRoot(const CinematicCommandPlacement& placement);

    GuiActionObject* prompt_ = nullptr;  // the tree's
    GuiActionObject* result_ = nullptr;  // the tree's
    std::int32_t resultTime_ = 0;
    std::int32_t command_ = 0;
    std::int32_t value_ = 0;
    GuiString commandText_;
    GuiString caption_;
    GuiString resultText_;
};

}  // namespace vireo::gui
