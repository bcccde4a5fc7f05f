/*
 * Keeps the recent positions of one moving object, decides from them and the listener's position
 * when a sound should start, and steers that sound while it lasts. Claim assigns the id and the
 * sound; Record then shifts positions from a_ (newest) to b_ and c_ and derives the speed.
 * ShouldStart needs two accepted reports since the claim, and Start and Refresh both end up in
 * RefreshLocked, which sets direction and pitch. That one expects lock_ to be held already; the
 * other methods take it themselves.
 */
#include <Kiva/Engine/Sd/Zibbet/ZibbetObject.h>

#include <Kiva/Engine/Sd/Driver/ISoundDriver.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/SoundObject.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Zibbet {

namespace {

bool HasNaN(const Vector& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z) || std::isnan(v.w); }

// Pi as a float, as the angles are scaled.
constexpr float kPi = 3.1415927410125732f;
constexpr double kPitchBase = 34.0 / 3.0;

}  // namespace

// controller_ is left as it is, and Start refuses to begin another sound while it is still valid.
void ZibbetObject::Reset() {
    plat::os::ScopedCriticalSection held(lock_);
    id_ = -1;
    historyCount_ = sampleCount_ = 0;
    playing_ = 0;
    range_ = reach_ = 0.0f;
    bankId_ = 0xFFFFFFFFu;
    soundIndex_ = -1;
    value3d_ = 1.0f;
    pitchWeight_ = 0.0f;
    globalPitch_ = 1.0f;
}

void ZibbetObject::Claim(std::int32_t id, float range, float reach, std::uint32_t bankId, std::int32_t soundIndex) {
    plat::os::ScopedCriticalSection held(lock_);
    id_ = id;
    range_ = range;
    reach_ = reach;
    bankId_ = bankId;
    soundIndex_ = soundIndex;
    historyCount_ = sampleCount_ = 0;
    playing_ = 0;
    value3d_ = 0.0f;
}

bool ZibbetObject::Record(const Vector& position, std::uint32_t nowMs, float globalPitch,
                          Driver::SoundController& sound) {
    plat::os::ScopedCriticalSection held(lock_);
    if (HasNaN(position)) {
        SdLog(2, "[sd][Zibbet] input NaN.");
        return false;
    }
    // A repeated time would give a zero interval for the speed. After a claim sampleCount_ is 0,
    // so a leftover lastReportMs_ cannot block the first report.
    if (sampleCount_ > 0 && nowMs == lastReportMs_) return false;
    const Vector old = a_;
    a_ = position;
    sound = controller_;
    globalPitch_ = globalPitch;
    // The first report after a claim puts a position from before it into b_; the second replaces
    // that with the first real one, so speed is computed only from then on.
    if (historyCount_ < 2) {
        b_ = old;
        ++historyCount_;
    } else {
        c_ = b_;
        b_ = old;
    }
    if (sampleCount_ == 0) {
        lastReportMs_ = nowMs;
        sampleCount_ = 1;
        return !sound.IsEmpty();
    }
    previousReportMs_ = lastReportMs_;
    lastReportMs_ = nowMs;
    sampleCount_ = 2;
    const std::uint32_t dt = lastReportMs_ > previousReportMs_ ? lastReportMs_ - previousReportMs_
                                                                : previousReportMs_ - lastReportMs_;
    // Units per second: 2 units in 16 ms give 125.
    if (dt != 0) speed_ = a_.distance3(b_) / float(dt) * 1000.0f;
    return !sound.IsEmpty();
}

bool ZibbetObject::ShouldStart(const Vector& l) {
    plat::os::ScopedCriticalSection held(lock_);
    if (sampleCount_ < 2 || playing_) return false;
    const float dA = l.distance3(a_);
    const float fast = globalPitch_ * 5.0f;
    // Near the listener, mark_ allows one trigger per stay. A slow object leaves it clear and can
    // still trigger on speeding up.
    if (dA < range_ + 30.0f) {
        if (mark_ || !(speed_ > fast)) return false;
        mark_ = 1;
        return true;
    }
    if (mark_) {
        mark_ = 0;
        return false;
    }
    // Catches an object that jumps past the near zone between reports. With range_ 10, reach_ 200,
    // the listener at 0 and x going from -150 to 50, the distances 150 and 50 differ by 100, both
    // are under 260, and the path's line misses by 0, within 40.
    const float dB = l.distance3(b_);
    Vector u(b_.x - a_.x, b_.y - a_.y, b_.z - a_.z, 0.0f);
    u.normalize3(u);
    const Vector t(l.x - a_.x, l.y - a_.y, l.z - a_.z, 0.0f);
    const float ut = u.x * t.x + u.y * t.y + u.z * t.z;
    const float tt = t.x * t.x + t.y * t.y + t.z * t.z;
    // Pythagoras gives the listener's distance from the line through a_ and b_; fabs keeps
    // rounding from handing sqrt a negative value.
    const float line = std::sqrt(std::fabs(ut * ut - tt));
    const bool passes = std::fabs(dB - dA) > 60.0f && dA < reach_ + 60.0f && dB < reach_ + 60.0f &&
                        line - range_ - 30.0f <= 0.0f && speed_ > fast;
    mark_ = 0;
    return passes;
}

void ZibbetObject::Start(Driver::ISoundDriver& driver, Layout::IListenerManager* listeners) {
    plat::os::ScopedCriticalSection held(lock_);
    if (playing_ || controller_.IsValid()) return;
    const float p[4] = {a_.x, a_.y, a_.z, a_.w};
    driver.PlaySound(controller_, bankId_, soundIndex_, p, 0, 0, 0, 1);
    float range[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    controller_.GetRange(&range[0], &range[1], &range[2], &range[3]);
    value3d_ = range[2];
    pitchWeight_ = range[3];
    controller_.SetFullVolume(true);
    // Must precede RefreshLocked, which does nothing unless playing_ is set; direction and pitch
    // are thus in place before the sound starts.
    playing_ = 1;
    RefreshLocked(listeners);
    controller_.Start(0, 0);
}

void ZibbetObject::Refresh(Layout::IListenerManager* listeners) {
    plat::os::ScopedCriticalSection held(lock_);
    RefreshLocked(listeners);
}

void ZibbetObject::RefreshLocked(Layout::IListenerManager* listeners) {
    if (!playing_) return;
    if (!controller_.IsValid()) {
        playing_ = 0;
        return;
    }
    Vector l(0.0f, 0.0f, 0.0f, 1.0f);
    if (!listeners || !listeners->GetListenerPosition(l)) {
        SdLog(2, "[sd][layout] ListenerManager::GetPosition Failed!!");
        return;
    }
    if (HasNaN(l)) {
        SdLog(2, "[sd][Zibbet] input NaN.");
        SdLog(2, "[sd][layout] ListenerManager::MoveMatrix input nan !!");
        return;
    }
    const float dx = a_.x - l.x, dy = a_.y - l.y, dz = a_.z - l.z;
    // Scaled below so that a right angle is 1: an object at dx 3, dz 0 gets azimuth 1, and one
    // towards -z gets 0.
    float azimuth = (dx == 0.0f && dz == 0.0f) ? 0.0f : std::atan2(dx, -dz);
    const float h = std::sqrt(dx * dx + dz * dz);
    float elevation = (dy == 0.0f && h == 0.0f) ? 0.0f : std::atan2(dy, h);
    azimuth *= 2.0f / kPi;
    elevation *= 2.0f / kPi;
    // The driver keeps the page as its placed-sound host; the object itself is the layout's.
    if (auto* page = dynamic_cast<Layout::SoundPage*>(controller_.page)) {
        if (Layout::SoundObject* placed = page->FindObject(controller_.id)) {
            std::uint32_t record[4] = {0, 0, 0, 0};
            std::memcpy(&record[0], &value3d_, sizeof value3d_);
            placed->GetController().Set3DParameters(azimuth, elevation, record);
        }
    }
    const double dB = b_.distance3(l), dC = c_.distance3(l);
    const double f = ((dB - dC) / 5.0 + kPitchBase) / kPitchBase;
    // pitchWeight_ blends between no change and f: weight 0.5 with f 0.8 gives 0.9, weight 0 gives
    // 1.
    double pitch = f * pitchWeight_ + (1.0 - pitchWeight_);
    if (pitch < 0.0) pitch = 0.0;
    controller_.SetPitch(float(pitch), 0);
}

}  // namespace Varn::Kiva::Engine::Sd::Zibbet
