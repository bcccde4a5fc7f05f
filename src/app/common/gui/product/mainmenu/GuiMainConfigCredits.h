// The configuration menu's credit rows and the social-network terms: the open-source credits
// in a rules window (option 20), the credit roll with a text chosen by the option (21, 26),
// and the terms that must be read to the end before the agreement question. Created closed;
// their owners open and destroy them.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigOptionList.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

struct GuiLoadRequest;
class GuiCreditRoll;
class GuiSnsRuleWindow;

// Hosts the open-source credits and closes once they are closed.
class GuiMainConfigOssCredit : public GuiProduct {
public:
    GuiMainConfigOssCredit();
    ~GuiMainConfigOssCredit() override;
    void update(float ms) override;
    bool done() const { return done_ != 0; }
    std::int32_t step() const { return step_; }
    std::int32_t ruleWindowId() const { return ruleId_; }

private:
    GuiLoadRequest* request_ = nullptr;
    std::int32_t ruleId_ = -1;
    std::int32_t done_ = 0;
    std::int32_t step_ = 1;
};

class GuiMainConfigOptionOssCredit : public GuiMainConfigOptionList {
public:
    GuiMainConfigOptionOssCredit();
    ~GuiMainConfigOptionOssCredit() override;
    void open(bool immediate, bool withInput) override;
    void update(float ms) override;
    GuiMainConfigOssCredit* creditScreen() const { return credit_; }

private:
    GuiMainConfigOssCredit* credit_ = nullptr;
};

class GuiMainConfigOptionCreditRoll : public GuiMainConfigOptionList {
public:
    static constexpr std::size_t kTextSize = 8192;
    explicit GuiMainConfigOptionCreditRoll(std::int32_t optionId);
    ~GuiMainConfigOptionCreditRoll() override;
    void open(bool immediate, bool withInput) override;
    void update(float ms) override;
    void handleInput(std::uint32_t pressed, std::uint32_t moves);
    GuiCreditRoll* creditRoll() const { return roll_; }
    // The text the roll shows: the resolved credit text with its line breaks, an owned copy.
    const char* creditText() const { return text_.text(); }
    bool showBackHint() const { return backHint_; }
    GuiTextLabel* backHint() const { return hintLabel_; }

private:
    GuiCreditRoll* roll_ = nullptr;
    GuiString text_;
    GuiString hintText_;
    GuiTextLabel* hintLabel_ = nullptr;
    bool backHint_ = false;
};

// The terms: read to the end and confirmed, then "$sys_sns002" asks; agreed only on its first
// choice.
class GuiMainConfigSnsConfirm : public GuiProduct {
public:
    GuiMainConfigSnsConfirm();
    ~GuiMainConfigSnsConfirm() override;
    void update(float ms) override;
    bool done() const { return done_ != 0; }
    bool agreed() const { return agreed_ != 0; }
    std::int32_t step() const { return step_; }
    std::int32_t ruleWindowId() const { return ruleId_; }
    std::int32_t questionWindowId() const { return questionId_; }

private:
    GuiLoadRequest* request_ = nullptr;
    std::int32_t ruleId_ = -1;
    std::int32_t questionId_ = -1;
    std::int32_t done_ = 0;
    std::int32_t agreed_ = 0;
    std::int32_t step_ = 1;
};

}  // namespace vireo::gui
