// The application's progress state: the value the party manager reports when a game starts or
// a saved game has been restored. installGameScene installs it as the party manager's progress
// display.
#pragma once
#include <cstdint>

namespace vireo {

class AppProgressState {
public:
    static AppProgressState& instance();
    // Kind 0 stores the value as the current progress, kind 1 the value minus 1 (0 for 0 or
    // less); other kinds are reported once and change nothing.
    void apply(std::int32_t kind, std::int32_t value);
    std::int32_t currentValue() const { return value_; }
    void reset() { value_ = 0; }

private:
    std::int32_t value_ = 0;
};

// The party manager's progress hook over the application's state.
void applyAppProgressState(std::int32_t kind, std::int32_t value);

}  // namespace vireo
