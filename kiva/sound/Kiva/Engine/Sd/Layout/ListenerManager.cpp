/*
 * Owns the listeners in an array of fixed capacity and decides which one is current. Setters
 * change a listener found by id; Update then picks the current one and copies its view, position
 * and environment into the manager, where the getters for the current listener read them, so a
 * change shows there only after the next Update. Reverb offers run beside this: they are gathered
 * one by one, and ApplyReverbOffer passes on the strongest and starts a new round. One lock covers
 * this state and must allow re-entry by the same thread, because locked methods call one another.
 */
#include <Kiva/Engine/Sd/Driver/Reverb.h>
#include <Kiva/Engine/Sd/Driver/SoundEnvironment.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/Listener.h>
#include <Kiva/Engine/Sd/Layout/ListenerManager.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/SdLog.h>
#include <plat/os/Process.h>

#include <cmath>

namespace Varn::Kiva::Engine::Sd::Layout {

class ListenerManager::Guard {
public:
    // The const_cast lets const callers lock too.
    explicit Guard(const ListenerManager* m) : lock_(const_cast<ListenerManager*>(m)->lock_) { lock_.Enter(); }
    ~Guard() { lock_.Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    plat::os::CriticalSection& lock_;
};

namespace {

const CurvePoint kHighCutPoints[4] = {{0.0f, 1.0f}, {0.3f, 0.66f}, {0.6f, 0.6f}, {1.0f, 0.5f}};
const CurvePoint kVolumePoints[4] = {{0.0f, 1.0f}, {0.3f, 1.0f}, {0.6f, 1.0f}, {1.0f, 1.0f}};
constexpr std::uint32_t kEnvironmentFade = Driver::DynamicValue::MakeTimeWord(0, 300);
constexpr float kEnvironmentClosed = 0.05f;
// A change of 1.0 takes 1100 ms, so an update of 55 ms moves the parameter by 0.05.
constexpr float kParamMsPerUnit = 1100.0f;

}  // namespace

ListenerManager::ListenerManager(std::int32_t capacity) : capacity_(capacity < 0 ? 0 : capacity) {
    view_.setIdentity();
    inverse_.setIdentity();
    panning_.setIdentity();
    // At least one entry is requested, so that a capacity of 0 does not become a zero-byte
    // allocation whose null result would look like a failure.
    listeners_ = static_cast<Listener**>(
        Allocate(sizeof(Listener*) * std::size_t(capacity_ > 0 ? capacity_ : 1), kLabelSoundLayout));
    if (!listeners_) plat::os::fatal("[sd][layout] the listener array of %d entries cannot be allocated", capacity_);
    for (std::int32_t i = 0; i < capacity_; ++i) listeners_[i] = nullptr;
    for (std::int32_t i = 0; i < kSpeakerLayoutCount; ++i) Layout::ResetSpeakerLayout(layouts_[i], i);
    SelectSpeakerLayout(0);
    SetListenerAngles(15.0f, 60.0f);
    curves_.highCut.SetPoints(kHighCutPoints, 4, 1);
    curves_.volume.SetPoints(kVolumePoints, 4, 1);
    // Made last, once the array exists. This listener is current until another active one takes
    // over, which priority 0 permits to any later entry, as ties go to the later one. With
    // capacity 0 the id comes back as 0 and the three setters find nothing.
    const std::int32_t id = CreateListener(kListenerPoint, -1);
    Matrix44 identity;
    identity.setIdentity();
    SetMatrix(id, identity);
    SetPriority(id, 0);
    SetActive(id, true);
}

ListenerManager::~ListenerManager() {
    // Must come before Free, since it walks the array to delete the listeners.
    DestroyAllListeners();
    Free(listeners_);
    curves_.highCut.Clear();
    curves_.volume.Clear();
}

Listener* ListenerManager::Find(std::int32_t id) const {
    // Id 0 means no listener, which lets a failed CreateListener result be passed on without a
    // test.
    if (id == 0) return nullptr;
    for (std::int32_t i = 0; i < count_; ++i)
        if (listeners_[i]->GetId() == id) return listeners_[i];
    return nullptr;
}

void ListenerManager::RemoveAt(std::int32_t i) {
    Listener* gone = listeners_[i];
    // Closing the gap by shifting keeps the order of the rest, on which Update's tie rule depends.
    for (std::int32_t j = i; j + 1 < count_; ++j) listeners_[j] = listeners_[j + 1];
    listeners_[--count_] = nullptr;
    // Cleared before the delete, or the getters and the next Update would work with a dangling
    // pointer.
    if (current_ == gone) current_ = nullptr;
    delete gone;
}

// Creating an id that exists with the same kind returns it with its state untouched; with another
// kind the old listener is destroyed and the new one goes to the array's end. The returned id does
// not prove that a listener exists: a kind above 3 or a failed allocation also returns it, so look
// it up before use.
std::int32_t ListenerManager::CreateListener(std::uint32_t kind, std::int32_t id) {
    Guard guard(this);
    if (id == -1) id = nextId_++;
    for (std::int32_t i = 0; i < count_; ++i) {
        if (listeners_[i]->GetId() != id) continue;
        if (std::uint32_t(listeners_[i]->GetKind()) == kind) return id;
        // Removal comes before the capacity test, so replacing works in a full array: 4 of 4 drops
        // to 3, then returns to 4.
        RemoveAt(i);
        break;
    }
    if (kind <= 3) {
        if (count_ >= capacity_) {
            SdLog(1, "(サウンドドライバ層) リスナの配列数が足りないのでListenerが生成出来ません ([%d])", count_);
            return 0;
        }
        Listener* made = nullptr;
        if (kind == kListenerPoint)
            made = new (kLabelSoundLayout) PointListener(id, this);
        else if (kind == kListenerLine)
            made = new (kLabelSoundLayout) LineListener(id, this);
        else
            made = new (kLabelSoundLayout) Listener(id, this);
        if (made) listeners_[count_++] = made;
    }
    // The peak is not lowered when listeners are destroyed.
    if (count_ > peak_) peak_ = count_;
    return id;
}

void ListenerManager::DestroyListener(std::int32_t id) {
    Guard guard(this);
    if (id == 0) return;
    for (std::int32_t i = 0; i < count_; ++i)
        if (listeners_[i]->GetId() == id) return RemoveAt(i);
}

void ListenerManager::DestroyAllListeners() {
    Guard guard(this);
    for (std::int32_t i = 0; i < count_; ++i) {
        delete listeners_[i];
        listeners_[i] = nullptr;
    }
    count_ = 0;
    current_ = nullptr;
}

IListener* ListenerManager::FindListener(std::int32_t id) {
    // The lock is released on return, so a caller that goes on using the pointer must hold the
    // manager's lock itself.
    Guard guard(this);
    return Find(id);
}

// This and the next two calls are retired: they log a hint to use SetMatrix and change nothing.
bool ListenerManager::SetPosition(std::uint32_t, std::uint32_t) {
    SdLog(2, "(サウンドListenerSetPosition）この関数は廃止されました。SetMatrixを使用して下さい。");
    return false;
}
bool ListenerManager::MovePosition(std::uint32_t, std::uint32_t) {
    SdLog(2, "(サウンドListenerMovePosition）この関数は廃止されました。SetMatrixを使用して下さい。");
    return false;
}
bool ListenerManager::SetDirection(std::uint32_t, std::uint32_t) {
    SdLog(2, "(サウンドListenerSetDirection）この関数は廃止されました。SetMatrixを使用して下さい。");
    return false;
}

void ListenerManager::SetActive(std::int32_t id, bool active) {
    Guard guard(this);
    if (Listener* l = Find(id)) l->SetActive(active);
}

bool ListenerManager::IsActive(std::int32_t id) {
    Guard guard(this);
    Listener* l = Find(id);
    return l && l->IsActive();
}

bool ListenerManager::GetListenerPosition(Vector& out) {
    Guard guard(this);
    if (!current_) return false;
    // This is the position taken at the last Update, whereas GetPosition asks the listener and
    // sees a new matrix at once.
    out = position_;
    return true;
}

bool ListenerManager::GetPosition(std::int32_t id, Vector& out) {
    Guard guard(this);
    Listener* l = Find(id);
    return l && l->GetPosition(out);
}

bool ListenerManager::GuardedMatrix(std::int32_t id, const Matrix44& view, bool set) {
    Guard guard(this);
    Listener* l = Find(id);
    if (!l) return false;
    // A NaN here would spread into the inverse and the position, so the call is refused before the
    // listener is touched and its old matrix stays. The test covers the translation row alone.
    if (std::isnan(view.row[3].x) || std::isnan(view.row[3].y) || std::isnan(view.row[3].z)) {
        if (set)
            SdLog(1, "(サウンドアプリ層）リスナのSetMatrixで座標にNaNが入ってる異常発生。絶対直して！");
        else
            SdLog(1, "(サウンドアプリ層）リスナのMoveMatrixで座標にNaNが入ってる異常発生。絶対直して！");
        return false;
    }
    return set ? l->SetMatrix(view) : l->MoveMatrix(view);
}

bool ListenerManager::SetMatrix(std::int32_t id, const Matrix44& view) {
    return GuardedMatrix(id, view, true);
}

bool ListenerManager::MoveMatrix(std::int32_t id, const Matrix44& view) {
    return GuardedMatrix(id, view, false);
}

bool ListenerManager::SetPriority(std::int32_t id, std::uint32_t priority) {
    Guard guard(this);
    Listener* l = Find(id);
    return l && l->SetPriority(priority);
}

std::uint32_t ListenerManager::GetPriority(std::int32_t id) {
    Guard guard(this);
    Listener* l = Find(id);
    return l ? l->GetPriority() : 0;
}

void ListenerManager::SetEnvironmentFlag(std::int32_t id, std::uint32_t flag) {
    Guard guard(this);
    if (Listener* l = Find(id)) l->SetEnvironmentFlag(flag);
}

bool ListenerManager::Update(std::int32_t elapsedMs) {
    Guard guard(this);
    Listener* const previous = current_;
    current_ = nullptr;
    // Advanced before the flag is looked at, so a fade started below gets its first time step at
    // the next update.
    environmentValue_.Update(elapsedMs);
    if (count_ >= capacity_) SdLog(1, "(サウンドドライバ層) リスナーの配列数がMAXに到達です([%d])", count_);
    for (std::int32_t i = 0; i < count_; ++i) {
        Listener* l = listeners_[i];
        if (!l->IsActive()) continue;
        // The >= gives ties to the later entry: active priorities 2, 5, 5 select the third.
        if (!current_ || l->GetPriority() >= current_->GetPriority()) current_ = l;
    }
    bool result = false;
    // Without an active listener the view, position and environment keep their last values, and
    // the getters for view and position answer false because current_ is null.
    if (current_ && current_->UpdatePosition()) {
        current_->GetMatrix(view_);
        current_->GetPosition(position_);
        view_.inverseAffine(inverse_);
        const std::uint32_t flag = current_->GetEnvironmentFlag();
        // The fade starts only when the flag changes; starting it on every update would keep
        // restarting it.
        if (flag != environmentFlag_) {
            environmentFlag_ = flag;
            environmentValue_.MoveTo(flag ? kEnvironmentClosed : 1.0f, kEnvironmentFade);
        }
        const float target = current_->GetEnvironmentParam();
        const float step = float(elapsedMs) / kParamMsPerUnit;
        // The clamp stops the step from passing the target: from 0.9 towards 1.0, 220 ms gives a
        // step of 0.2 and the result is 1.0, not 1.1.
        if (environmentParam_ < target)
            environmentParam_ = std::fmin(target, environmentParam_ + step);
        else if (environmentParam_ > target)
            environmentParam_ = std::fmax(target, environmentParam_ - step);
        result = true;
    }
    // No listener current in two updates in a row is no jump.
    if (current_ != previous)
        jump_ = true;
    else
        jump_ = current_ && current_->IsMatrixSet();
    // Cleared after jump_ is worked out, and on every listener, so that a matrix set on one that
    // was not current is not reported by a later update.
    for (std::int32_t i = 0; i < count_; ++i) listeners_[i]->ClearMatrixSet();
    return result;
}

float ListenerManager::GetEnvironmentValue() {
    Guard guard(this);
    return environmentValue_.GetValue();
}

float ListenerManager::GetEnvironmentParam() {
    Guard guard(this);
    // With a parameter of 0.8, a reduction of 0.3 and a lower bound of 0.6, the result is 0.6. The
    // stored parameter is unchanged, so clearing the adjustment takes effect at once.
    return std::fmax(lowerBound_, environmentParam_ - reduction_);
}

void ListenerManager::SetEnvironmentAdjust(float reduction, float lowerBound) {
    Guard guard(this);
    reduction_ = reduction;
    lowerBound_ = lowerBound;
}

void ListenerManager::ClearEnvironmentAdjust() {
    SetEnvironmentAdjust(0.0f, 0.0f);
}

bool ListenerManager::IsListenerJump() {
    Guard guard(this);
    return jump_;
}

bool ListenerManager::GetSecondVector(Vector& out) {
    Guard guard(this);
    if (!current_) return false;
    out = Vector();
    return true;
}

bool ListenerManager::GetListenerMatrix(Matrix44& out) {
    Guard guard(this);
    if (!current_) return false;
    out.copy(view_);
    return true;
}

void ListenerManager::SetPanningMatrix(const Matrix44& m) {
    Guard guard(this);
    panning_.copy(m);
    // Until this is set, GetPanningMatrix answers false and leaves its output alone.
    panningSet_ = true;
}

bool ListenerManager::GetPanningMatrix(Matrix44& out) {
    Guard guard(this);
    if (!panningSet_) return false;
    out.copy(panning_);
    return true;
}

void ListenerManager::ListenerToWorld(Vector& out, const Vector& v) {
    Guard guard(this);
    // With no current listener, inverse_ may be left from an earlier one, so the vector is passed
    // through unchanged.
    if (current_)
        inverse_.transformVector(out, v);
    else
        out = v;
}

void ListenerManager::GetListenerCounts(std::int32_t& count, std::int32_t& peak, std::int32_t& capacity) {
    Guard guard(this);
    count = count_, peak = peak_, capacity = capacity_;
}

void ListenerManager::OfferReverb(float value, float weight) {
    Guard guard(this);
    // The greatest weight wins and ties go to the later offer: (0.5, 0.2), (0.8, 0.6), (0.3, 0.4)
    // leave value 0.8 with weight 0.6. Each round starts at weight 0, so a negative weight is not
    // taken.
    if (weight >= offerWeight_) offerValue_ = value, offerWeight_ = weight;
}

void ListenerManager::GetReverbOffer(float& value, float& weight) {
    Guard guard(this);
    value = offerValue_, weight = offerWeight_;
}

void ListenerManager::ApplyReverbOffer() {
    Guard guard(this);
    // The reverb is called only when the outcome differs from the last one handled. A round
    // without offers compares as 0, 0, which withdraws an earlier override once.
    if (offerValue_ != appliedValue_ || offerWeight_ != appliedWeight_) {
        if (Driver::Reverb* reverb = Driver::SoundEnvironment::GetReverb(0))
            reverb->SetLevelOverride(offerValue_, offerWeight_);
        appliedValue_ = offerValue_;
        appliedWeight_ = offerWeight_;
    }
    offerValue_ = offerWeight_ = 0.0f;
}

void ListenerManager::SetToolLink(IToolLink* link) {
    Guard guard(this);
    // Only the pointer is kept and the manager does not delete it, so the link must stay alive
    // until it is replaced or set to null.
    link_ = link;
}

// ---- received records

bool ListenerManager::ReceiveMessage(const std::uint8_t* data, std::uint32_t size, bool little) {
    Guard guard(this);
    // Every length is tested before the bytes it covers are read; the size field inside the record
    // is not consulted.
    if (!data || size < 4) return false;
    switch (LinkBytes::Get16(data, little)) {
        case 5: {
            if (size < kStateRecordSize) return false;
            const std::uint32_t kind = data[16];
            // Tested before creation, so a short line record neither creates nor replaces a
            // listener.
            if (kind == kListenerLine && size < kLineRecordSize) return false;
            // A listener of this id but another kind is replaced here, so ReadState runs on the
            // kind whose length was just checked; an old line listener would read past the end of
            // a plain record.
            const std::int32_t id = CreateListener(kind, std::int32_t(LinkBytes::Get32(data + 4, little)));
            Listener* l = Find(id);
            // Null when the array was full or the kind is above 3; the message still counts as
            // handled.
            if (l) l->ReadState(data, little);
            return true;
        }
        case 6:
            if (size < kDestroyRecordSize) return false;
            DestroyListener(std::int32_t(LinkBytes::Get32(data + 4, little)));
            return true;
        case 8:
            // The reader is given no size, so the whole length has to be checked here.
            if (size < kSpeakerRecordSize) return false;
            return ReceiveSpeakerLayouts(data, little);
        default:
            return false;
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
