// The social-network login and posting screens in their least form: the network service is not
// in the program, so each closes as soon as it is opened with result code 1 ("not available")
// and the posting screen tells its listener the post failed. Callers then take their own
// failure paths (the configuration menu turns the social features off again).
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

class SnsTwitterListener;

class SnsLogin : public GuiProduct {
public:
    static constexpr std::int32_t kNotAvailable = 1;
    SnsLogin();
    void open(bool immediate, bool withInput) override;
    std::int32_t resultCode() const { return result_; }
    std::int32_t detailCode() const { return detail_; }

private:
    std::int32_t result_ = 0;
    std::int32_t detail_ = 0;
};

class SnsTwitter : public GuiProduct {
public:
    explicit SnsTwitter(SnsTwitterListener* listener);
    void open(bool immediate, bool withInput) override;
    // Cleared by an owner that goes before the screen.
    void setListener(SnsTwitterListener* listener) { listener_ = listener; }
    SnsTwitterListener* listener() const { return listener_; }
    std::int32_t resultCode() const { return result_; }

private:
    SnsTwitterListener* listener_;
    std::int32_t result_ = 0;
};

}  // namespace vireo::gui::tarka::common
