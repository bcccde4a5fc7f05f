/*
 * Opens a text label when the clip starts and closes it when the clip ends, with the label's
 * handle as the link between the two. A negative handle means nothing is open, so each early
 * return on enter leaves the exit with nothing to close.
 */
#include <app/common/cinema/cutclip/CutClipVireoTextLabel.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

CinemaServices* services() {
    CinemaController* cinema = controller();
    return cinema ? &cinema->services() : nullptr;
}

}  // namespace

void VireoTextLabelClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    label_ = -1;
    const std::uint32_t languages = Sched::ReadU32(record_ + MESSAGE_CLIP_DATA::kLanguages);
    auto* holder = GetListenerHolder();
    auto* resources = holder ? holder->GetResourceListener() : nullptr;
    // The language check needs data version 2, a non-zero mask and a resource listener; if one is
    // missing, the label is not filtered by language.
    if (type_.Version() >= 2 && languages != 0 && resources) {
        std::uint32_t word = 0;
        const ::FixedName none{};
        if (!resources->IsResourceReady(this, parameter.GetActor(GetActorIndex()), none, &word, languages)) {
            SetForceEnd(true);
            return;
        }
    }
    if (endOption(parameter)) return;
    // The text field is not terminated when it is full.
    char text[MESSAGE_CLIP_DATA::kTextLength + 1] = {};
    // The buffer is one byte longer than the field and zeroed, so a full 32-byte text still ends
    // in a terminator.
    std::memcpy(text, record_ + MESSAGE_CLIP_DATA::kText, MESSAGE_CLIP_DATA::kTextLength);
    if (CinemaServices* out = services()) label_ = out->openTextLabel(text);
}

void VireoTextLabelClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    if (label_ < 0) return;
    // The close call is told whether the end option is set at that moment.
    if (CinemaServices* out = services()) out->closeTextLabel(label_, endOption(parameter));
    label_ = -1;
}

}  // namespace vireo::cinema::cutclip
