// "#SnsPlate": a social-post marker that floats above a character's head in the field. It
// fades in while the head is on screen and out when it is not (500 ms each way), its alpha
// scaled by the manager's distance fade. A head behind a wall (the background's collision
// between the camera and the head) counts as unseen.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui::tarka::field {

class SnsPlate : public GuiProduct {
public:
    static constexpr std::int32_t kPlateResource = 19;
    static constexpr std::int32_t kPlateParts = 2500;
    static constexpr std::int32_t kHeadNode = 49;
    static constexpr float kFadeMs = 500.0f;

    SnsPlate();
    ~SnsPlate() override;
    // The plate of the character whose scene object handle is the record's first word:
    // created closed, updated once and registered; its id, -1 when it could not be made.
    static std::int32_t create(const std::int32_t* record);

    void update(float ms) override;
    void draw(std::int32_t pass) override;

    std::int32_t objectHandle() const { return handle_; }
    float fadeTimer() const { return fadeTimer_; }
    // The character's head on screen (pixels) and the distance fade there; false while the
    // character, its head or the camera is missing, the head is behind the camera or too far,
    // or (testSight) the background's collision lies between the camera and the head.
    // pullBack ends the ray 0.25 short of the head (a mission character's own collision).
    static bool projectPlate(std::int32_t handle, Vector* position, float* factor, bool testSight,
                             bool pullBack = false);
    // Nothing of the background's collision (filter 0x40002) between the two points.
    static bool lineOfSight(const Vector& from, const Vector& to);
    static constexpr std::int32_t kSightFilter = 0x40002;
    // The fade timer moves by ms towards 500 when visible, towards 0 otherwise; the alpha is
    // its share of 500 times the factor.
    static float fade(float ms, float* timer, float factor, bool visible);

private:
    std::int32_t handle_ = -1;
    float fadeTimer_ = 0.0f;
};

}  // namespace vireo::gui::tarka::field
