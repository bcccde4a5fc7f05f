// A development aid for tuning foot sounds: process-wide switches the foot-sound listener
// reads, a print line per played event, and a collector of 3-D markers and lines that the data
// sheet's debug draw shows once a frame with a colour legend. Everything starts off and the
// collector absent; nothing in the game turns them on. Scene-actor and main threads of one
// frame only (the collector is not locked).
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::scene {

class BaseFootSeEventListener;

struct FootSeMarker {
    static constexpr std::uint32_t kBox = 1u << 0, kInteger = 1u << 1, kShowValue = 1u << 2, kOwnSize = 1u << 3;
    static constexpr std::int32_t kSphere = 1, kAxisCross = 2;
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    float value = 0.0f;
    float size = 0.1f;
    std::int32_t shape = -1;  // -1: the collector's default
    std::uint32_t flags = kShowValue;
    void reset() { *this = FootSeMarker{}; }
};

struct FootSeLine {
    float start[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float end[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    void reset() { *this = FootSeLine{}; }
};

class FootSeDebugView {
public:
    // A frame's worth for a handful of characters; a full list refuses further adds.
    static constexpr std::size_t kMarkerCapacity = 256, kLineCapacity = 256;

    float defaultSize = 0.1f;
    std::int32_t defaultShape = FootSeMarker::kSphere;

    bool addMarker(const FootSeMarker& marker);
    bool addLine(const FootSeLine& line);
    std::size_t markerCount() const { return markerCount_; }
    std::size_t lineCount() const { return lineCount_; }
    const FootSeMarker& marker(std::size_t i) const { return markers_[i]; }
    const FootSeLine& line(std::size_t i) const { return lines_[i]; }
    // Draws every marker and line, empties both lists, then the legend when switched on.
    void draw();

private:
    FootSeMarker markers_[kMarkerCapacity];
    FootSeLine lines_[kLineCapacity];
    std::size_t markerCount_ = 0, lineCount_ = 0;
};

struct FootSeDebugSwitches {
    const BaseFootSeEventListener* solo = nullptr;  // set: only this listener analyses
    bool playerAlwaysSounds = false;                // the player's foot events skip the cooldown
    bool eventPrint = false;                        // a line per played event
    bool lowestFootMarker = false;
    bool thresholdMarkers = false;
    FootSeDebugView* collector = nullptr;           // markers are kept only while it exists
    bool legend = true;
};
FootSeDebugSwitches& footSeDebug();

// The legend colour of an analyser event (0..1 each; black for an unknown event).
const float* footSeEventColour(std::int32_t event);
// The event's print name ("FOOT_STEP_WALKS" ... "WING_SE_2"); null for an unknown event.
const char* footSeEventName(std::int32_t event);

// Each adds to the collector and answers true; false and nothing stored when it is absent or full.
bool addFootSeMarker(const FootSeMarker& marker);
bool addFootSeValueMarker(const float position[4], const float colour[4], float value, bool integer,
                          std::int32_t shape);
bool addFootSeContactBox(const float position[4], const float colour[4]);
bool addFootSeLine(const FootSeLine& line);
// One line per colour given (null ends the list), along x, y and z in turn, of the length
// centred on the point.
bool addFootSeAxisCross(const float centre[4], float length, const float* x, const float* y = nullptr,
                        const float* z = nullptr);
// With the print switch on, "<NAME> %f\n" of the event to the engine log at level 2.
void printFootSeEvent(std::int32_t event, float value);
// A played event's print line and value marker (volume for feet, strength for arms and wings).
void noteFootSeEvent(std::int32_t event, const float position[4], float value);
// The data sheet's draw step: the collector's draw when it exists and drawing is not suppressed.
void drawFootSeDebugView(bool suppressed);

}  // namespace vireo::scene
