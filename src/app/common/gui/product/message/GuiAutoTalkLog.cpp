/*
 * Lays out overheard talk into fixed-width lines, shows them one at a time and retires them by id.
 * addText cuts a text into entries of lines_, oldest first, which share one id; endText, or a
 * fifth active text, stamps them as ended. Every update either lets walkLines take one step or,
 * while scrollTimer_ runs, lets glide move the rows, so the shown lines stay a prefix of lines_.
 * Faces take two steps: showFace asks for the texture, and updatePendingFace brings the icon in
 * once it can be drawn. The destructor passes ids still active to the static endedIds_.
 */
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/util/GuiSpeakerTable.h>
#include <app/common/gui/util/GuiStoryText.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSystemFontSlot = 1;
constexpr std::int32_t kLineSpacing = 2;
constexpr float kHideAfterLastEndMs = 5000.0f;
constexpr float kHideWhileActiveMs = 15000.0f;
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
// Ratio of the two line heights: 24 x 4/3 = 32. build uses it to rescale lines already on screen,
// so it must stay in step with lineHeight_.
constexpr float kEnlarge = 1.3333334f;
constexpr float kTreeX = 250.0f, kTreeY = 512.0f;

// Parts of "gr_btlparts01": normal, enlarged.
struct PanelParts {
    std::int32_t tree, anchor, frame1, frame2, noFace, title, faces;
};
constexpr PanelParts kNormalParts{717, 2193, 1336, 1338, 718, 719, 1342};
constexpr PanelParts kEnlargedParts{1437, 2194, 1438, 2170, 1445, 2176, 1448};

// Speaker index -> face number; the face icon group's children by face number.
constexpr std::int32_t kSpeakerFaces[18] = {1, 2, 5, 3, 6, 4, 14, 15, 33, 34, -1, 16, 17, 18, 32, 35, 36, 37};
// Indexed by child position, holding face numbers, so a lookup searches for the value: speaker 2
// has face 5, found at place 10, the group's eleventh child. The order must match the children of
// the face group in the parts.
constexpr std::int32_t kFaceChildren[14] = {32, 16, 18, 17, 33, 14, 34, 15, 1, 3, 5, 2, 6, 4};

float revealMs() { return util::currentTextLanguage() == 0 ? 500.0f : 750.0f; }

GuiComponent* part(GuiActionObject* tree, std::int32_t id) {
    GuiActionObject* found = GuiActionObject::findById(tree, id);
    return found ? found->asComponent() : nullptr;
}

// Accepts null, because a part may be missing from the tree. With finish the played action is also
// taken to its end, so the object gets the final pose without the animation.
void swapActions(GuiActionObject* object, std::uint32_t stop, std::uint32_t play, bool finish) {
    if (!object) return;
    object->stopAction(stop);
    object->playAction(play);
    if (finish) object->finishAction(play);
}

// The top byte of argb is dropped and the caller's alpha stands in for it: 0x00FF8040 with alpha
// 128 gives 255, 128, 64, 128.
void toRgba(std::uint32_t argb, std::uint8_t alpha, std::uint8_t out[4]) {
    out[0] = std::uint8_t(argb >> 16);
    out[1] = std::uint8_t(argb >> 8);
    out[2] = std::uint8_t(argb);
    out[3] = alpha;
}

void notice(const char* format, const char* text, std::int32_t id) {
    if (auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()) printer->Print(3, format, text, id);
}

void noticeId(const char* format, std::int32_t id) {
    if (auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()) printer->Print(3, format, id);
}

// First byte of a two-byte colour code; colourBase plus the index is the second. Index 3 becomes
// AC A4 in language 8 and F9 43 in a language that takes both defaults.
std::uint8_t colourLead(std::int32_t language) {
    switch (language) {
    case 8: return 0xAC;
    case 9: return 0xAE;
    case 10: return 0xFE;
    default: return 0xF9;
    }
}

std::uint8_t colourBase(std::int32_t language) { return language == 8 || language == 9 ? 0xA1 : 0x40; }

// The field's running time; 0 while the field has not registered its interface.
std::uint32_t runningTimeMs() {
    GuiInterface* frame = getGuiInterface();
    return frame && frame->fieldInterfaceB ? frame->fieldInterfaceB->runningTimeMs() : 0;
}

}  // namespace

std::vector<std::int32_t> GuiAutoTalkLog::endedIds_;
std::int32_t GuiAutoTalkLog::autoHide = 1;
std::int32_t GuiAutoTalkLog::lockWord = 0;

// The buffer comes from GuiMemoryAllocator::allocate in makeCarriedStateText, so it has to go back
// to that allocator and not to delete.
void TalkLogLine::HeapFree::operator()(char* text) const { GuiMemoryAllocator::free(text); }

char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02,
                           std::int32_t language) {
    // A null start, or an end at or before start, counts as an empty range: the result then holds
    // just the prefix bytes and the terminator.
    const std::size_t n = start && end > start ? std::size_t(end - start) : 0;
    // Must count exactly the bytes written below: "abc" with a colour and the 0x02 byte needs 3 +
    // 1 + 2 + 1 = 7.
    auto* out = static_cast<char*>(GuiMemoryAllocator::allocate(n + 1 + (colourIndex ? 2 : 0) + (state02 ? 1 : 0)));
    if (!out) return nullptr;
    char* p = out;
    if (colourIndex) {
        *p++ = char(colourLead(language));
        *p++ = char(std::uint8_t(colourIndex + colourBase(language)));
    }
    if (state02) *p++ = '\x02';
    if (n) std::memcpy(p, start, n);
    p[n] = '\0';
    return out;
}

char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02) {
    return makeCarriedStateText(start, end, colourIndex, state02, util::currentTextLanguage());
}

GuiAutoTalkLog::GuiAutoTalkLog() : GuiProduct("#AutoTalkLog") {
    debugPrintf("[GUI] GuiAutoTalkLog(%s)\n", DebugAddress(this, "").c_str());
    setFlags(kFlagFocusable, false);
    setRoot(new GuiComponent());
    GuiManager* manager = getGuiManager();
    // Has to precede build, which takes the parts from the provider. Without a provider the log
    // still gets its line container, but no frames, title or faces.
    setProvider(manager ? manager->getProvider(kPartsResource) : nullptr);
    build(manager && manager->isLargeFont());
    // open ignores a log that is neither opening nor active unless this flag is set, so a new log
    // starts with it on.
    hiddenByRequest_ = true;
}

GuiAutoTalkLog::~GuiAutoTalkLog() {
    debugPrintf("[GUI] ~GuiAutoTalkLog(%s)\n", DebugAddress(this, "").c_str());
    if (GuiLoadManager* loads = GuiLoadManager::instance())
        for (FaceSlot& slot : slots_)
            if (slot.face != -1) loads->releaseFace(slot.face);
    // Active texts outlive their log in the queue until a script ends them.
    for (std::int32_t id : activeIds_) {
        // The queue is bounded: with eight ids waiting, the oldest goes back to the pool before
        // the next is added, and endOldText then no longer finds it.
        if (endedIds_.size() >= kMaxEndedIds) {
            noticeId("remove leak: id: %d", endedIds_.front());
            releaseProductId(endedIds_.front());
            endedIds_.erase(endedIds_.begin());
        }
        endedIds_.push_back(id);
    }
    getGuiManager()->releaseAutoTalkLog(this);
}

// Indices 0 to 17 go through the table, and larger values count as face numbers themselves.
// Negative results become 0: speaker 8 gives 33, speaker 20 gives 20, speaker 10 gives 0.
std::int32_t GuiAutoTalkLog::faceOfSpeaker(std::int32_t speaker) {
    const std::int32_t face = speaker >= 0 && speaker < 18 ? kSpeakerFaces[speaker] : speaker;
    return face < 0 ? 0 : face;
}

// A face that is not in kFaceChildren, such as 35, ends up at place 0 and borrows the first child.
// showFace then puts the right texture name on it. The result is null without a face group or when
// the child list is too short.
GuiPrimitiveRectangle* GuiAutoTalkLog::faceIcon(std::int32_t face) const {
    std::int32_t place = 0;
    for (std::int32_t i = 0; i < 14; ++i)
        if (kFaceChildren[i] == face) place = i;
    GuiActionObject* child = faceGroup_ ? faceGroup_->getFirstChild() : nullptr;
    for (std::int32_t i = 0; child && i < place; ++i) child = child->getNextSibling();
    return util::asRectangle(child);
}

// Throws away the old panel and makes one for the new size, then puts the parts into the pose that
// fits the current state. It runs from the constructor and again on a display change, so it must
// cope with a log in any state.
void GuiAutoTalkLog::build(bool enlarged) {
    enlarged_ = enlarged;
    lineHeight_ = enlarged ? 32.0f : 24.0f;
    GuiComponent* root = getRoot();
    // Taken out before the loop below deletes the root's children; otherwise the container would
    // go with them, and the primitive pointers in lines_ would dangle.
    if (container_) container_->detach();
    while (GuiActionObject* child = root->getFirstChild()) {
        child->detach();
        delete child;
    }
    // These pointed into the tree just deleted. They stay null if the provider or a part is
    // missing, which swapActions and faceIcon tolerate.
    frame1_ = frame2_ = noFace_ = title_ = faceGroup_ = nullptr;
    const PanelParts& ids = enlarged ? kEnlargedParts : kNormalParts;
    if (GuiResourceProvider* provider = getProvider()) {
        if (GuiActionObject* tree = provider->createParts(ids.tree)) {
            tree->position = Vector(kTreeX, kTreeY, 0.0f, 1.0f);
            tree->flags |= kObjectDirty;
            root->appendChild(tree);
            if (GuiActionObject* anchor = GuiActionObject::findById(tree, ids.anchor)) {
                anchor_ = anchor->position;
                GuiManager* manager = getGuiManager();
                if (manager && manager->isLargeFont()) anchor_.x += 32.0f;
                anchor_.w = 0.0f;
            }
            frame1_ = part(tree, ids.frame1);
            frame2_ = part(tree, ids.frame2);
            noFace_ = part(tree, ids.noFace);
            title_ = part(tree, ids.title);
            faceGroup_ = part(tree, ids.faces);
            if (title_) util::setFontLabelText(util::asFontLabel(title_->getFirstChild()), "$talk_log");
            if (faceGroup_) {
                // Each face needs actions of its own, as showFace and hideFace play them on single
                // icons and not on the group.
                for (GuiActionObject* face = faceGroup_->getFirstChild(); face; face = face->getNextSibling())
                    GuiActionObject::copyActions(face, faceGroup_);
                // The group's own definitions go (removing reaches the children: they step
                // out meanwhile); its faces keep their copies.
                std::vector<GuiActionObject*> faces;
                // The faces are gathered first, so that detaching them does not disturb the walk
                // over siblings. They are appended again in the same order, which keeps the places
                // in kFaceChildren valid.
                for (GuiActionObject* face = faceGroup_->getFirstChild(); face; face = face->getNextSibling())
                    faces.push_back(face);
                for (GuiActionObject* face : faces) face->detach();
                for (std::uint32_t id : {kActionIn, 2u, kActionOut}) GuiActionObject::removeActions(faceGroup_, id);
                for (GuiActionObject* face : faces) faceGroup_->appendChild(face);
            }
            restFaces();
        }
    }
    // On a rebuild the shown lines are kept and rescaled. Going from normal to enlarged, a line on
    // the bottom row moves from y 96 to 128, which is four rows of 32.
    if (container_) {
        for (TalkLogLine& line : lines_) {
            if (!line.primitive) continue;
            GuiPrimitiveText* text = line.primitive;
            if (enlarged) {
                text->position.y *= kEnlarge;
                text->textFlags |= GuiPrimitiveText::kDrawSwitch;
                text->scaleX = text->scaleY = kEnlarge;
            } else {
                text->position.y /= kEnlarge;
                text->textFlags = std::uint16_t(text->textFlags & ~GuiPrimitiveText::kDrawSwitch);
                text->scaleX = text->scaleY = 1.0f;
            }
            text->flags |= kObjectDirty;
        }
    } else {
        container_ = new GuiComponent();
        static const GuiKey kOut[2] = {GuiKey{0, 1.0f}, GuiKey{30, 0.0f}};
        container_->addAction(util::makeKeyAction(kActionOut, 12, kOut, 2, 0));
    }
    // anchor_ is relative to the parts tree, but the container hangs from the root, so the tree's
    // own offset is added. With an anchor y of 0 the container stands at 512 - 98 = 414, or at 374
    // when enlarged.
    container_->position = Vector(anchor_.x + kTreeX, anchor_.y + kTreeY - 98.0f - (enlarged ? 40.0f : 0.0f),
                                  anchor_.z, 1.0f);
    container_->flags |= kObjectDirty;
    root->appendChild(container_);
    container_->update(0.0f);
    swapActions(root, kActionIn, kActionOut, true);
    // The new parts know nothing of the log's state. They are set to the out pose for a closing or
    // closed log and to the in pose for an opening or active one, finished at once so that a
    // rebuild does not replay the opening.
    const std::uint8_t state = stateByte();
    if (state == kClosing || state == kClosed) {
        playParts(kActionIn, kActionOut, true);
        hideFace(face_, true);
        root->finishAction(kActionOut);
    } else if (state == kOpening || state == kActive) {
        playParts(kActionOut, kActionIn, true);
        if (face_ != kNoSpeaker) {
            // showFace returns early for the speaker it already holds, so face_ is cleared first
            // to make it set up the new icon.
            const std::int32_t former = face_;
            face_ = kNoSpeaker;
            showFace(former);
        }
        root->finishAction(kActionIn);
    }
}

void GuiAutoTalkLog::restFaces() {
    // The fourteen faces stand in one place: one left showing would cover the speaker's.
    std::vector<GuiActionObject*> icons;
    if (faceGroup_)
        for (GuiActionObject* face = faceGroup_->getFirstChild(); face; face = face->getNextSibling())
            icons.push_back(face);
    if (noFace_) icons.push_back(noFace_);
    for (GuiActionObject* icon : icons) {
        swapActions(icon, kActionIn, kActionOut, true);
        // An update of zero length applies the finished pose now, without waiting for the next
        // frame.
        icon->update(0.0f);
    }
}

void GuiAutoTalkLog::playParts(std::uint32_t stop, std::uint32_t play, bool finish) {
    for (GuiActionObject* object : {static_cast<GuiActionObject*>(frame1_), static_cast<GuiActionObject*>(frame2_),
                                    static_cast<GuiActionObject*>(container_), static_cast<GuiActionObject*>(title_)})
        swapActions(object, stop, play, finish);
}

void GuiAutoTalkLog::onManagerNotify(std::int32_t a, std::int32_t b, std::int32_t) {
    if (a == 0) build(b != 0);
}

// Hides the former face, then brings in the icon of the new one, or leaves it pending until its
// texture is loaded. A speaker whose icon cannot be found gets the no-face icon.
void GuiAutoTalkLog::showFace(std::int32_t speaker) {
    if (speaker == face_) return;
    hideFace(face_, stateByte() == kOpening);
    if (speaker == kNoFace) {
        swapActions(noFace_, kActionOut, kActionIn, false);
        face_ = speaker;
        return;
    }
    const std::int32_t face = faceOfSpeaker(speaker);
    // The two slots alternate, so the face being hidden keeps its image record and its load while
    // the new one is set up. slot_ starts at 1, which sends the first face to slot 0.
    slot_ ^= 1;
    GuiPrimitiveRectangle* icon = faceIcon(face);
    if (!icon) {
        swapActions(noFace_, kActionOut, kActionIn, false);
        face_ = kNoFace;
        return;
    }
    FaceSlot& slot = slots_[slot_];
    GuiLoadManager* loads = GuiLoadManager::instance();
    // A slot holds one request at a time: its former face is released before the new one is
    // stored, and the destructor releases what the slots still hold.
    if (loads && slot.face != -1) loads->releaseFace(slot.face);
    if (loads) loads->requestFace(face);
    slot.face = face;
    // The icon's own record is the template; just its leading name field is replaced. Face 5 gives
    // the name "face005", and the field is zeroed first so that no tail of the old name remains.
    if (icon->data) std::memcpy(slot.image, icon->data, sizeof slot.image);
    char name[32];
    std::snprintf(name, sizeof name, "face%03d", face);
    std::memset(slot.image, 0, GuiTextureManager::kNameLength);
    std::memcpy(slot.image, name, std::min<std::size_t>(std::strlen(name), GuiTextureManager::kNameLength));
    icon->setImage(slot.image);
    if (loads && loads->isFaceLoaded(face)) {
        swapActions(icon, kActionOut, kActionIn, false);
    } else {
        // Held in the out pose until the texture is there; updatePendingFace plays the in action
        // later.
        swapActions(icon, kActionIn, kActionOut, true);
        icon->update(0.0f);
        pendingFace_ = face;
    }
    face_ = speaker;
}

// face takes the values of face_, not a face number: -2 does nothing, -1 hides the no-face icon,
// and anything else is a speaker index that is mapped here.
void GuiAutoTalkLog::hideFace(std::int32_t face, bool immediate) {
    if (face == kNoSpeaker) return;
    if (face == kNoFace) {
        swapActions(noFace_, kActionIn, kActionOut, immediate);
        return;
    }
    if (pendingFace_ != -1) {
        pendingFace_ = -1;  // its icon is hidden already
        return;
    }
    swapActions(faceIcon(faceOfSpeaker(face)), kActionIn, kActionOut, immediate);
}

// Called on every update. It gives up for this frame while the face is loading or its texture
// cannot be drawn, and pendingFace_ stays set so that the next frame tries again.
void GuiAutoTalkLog::updatePendingFace() {
    if (pendingFace_ == -1) return;
    GuiLoadManager* loads = GuiLoadManager::instance();
    if (!loads || !loads->isFaceLoaded(pendingFace_)) return;
    GuiPrimitiveRectangle* icon = faceIcon(pendingFace_);
    if (!icon) {
        pendingFace_ = -1;
        return;
    }
    icon->setImage(slots_[slot_].image);
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    // One byte longer than the name field and zeroed, as a name that fills the field has no
    // terminator of its own.
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, slots_[slot_].image, GuiTextureManager::kNameLength);
    GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(name) : nullptr;
    if (!info || !info->drawTexture()) return;
    swapActions(icon, kActionOut, kActionIn, false);
    pendingFace_ = -1;
}

// Tries three sources in order of preference: the object's name, the family in the character spec
// when work is given, and last the text id. The first index that is not negative wins.
std::int32_t GuiAutoTalkLog::speakerIndex(const FixedName& speaker, const char* text, const FixedName& work) const {
    const std::int32_t byName = util::speakerIndexForObjectName(speaker.chars);
    if (byName >= 0) return byName;
    // The family of the speaker's character spec (the actor's data name).
    if (!work.isEmpty()) {
        const FixedName family = scene::SceneDataSheet::getCharaSpecRowText(
            scene::SceneDataSheet::findCharaSpecRow(work), "s12FamilyResName");
        const std::int32_t byFamily = util::speakerIndexForFamilyName(family.chars);
        if (byFamily >= 0) return byFamily;
    }
    return util::speakerIndexForTextId(text);
}

std::int32_t GuiAutoTalkLog::addText(const FixedName& speaker, const char* text, const FixedName& work) {
    if (lockWord) {
        debugPrintf("[GUI] ignore talk %s\n", text ? text : "");
        return -1;
    }
    // A new text brings a hidden log back. hiddenByRequest_ lets it past the check in open, and
    // reopen_ keeps open from refusing an empty log, since the lines are added further down.
    if (stateByte() == kClosing || stateByte() == kClosed) {
        hiddenByRequest_ = true;
        reopen_ = true;
        open(false, false);
    }
    const std::int32_t speakerAt = speakerIndex(speaker, text, work);
    lastSpeaker_ = speakerAt;
    showFace(speakerAt);

    const std::int32_t id = allocateProductId();
    GuiString localised;
    localised.set(text ? text : "", true);
    const char* p = localised.text();
    if (p && *p) {
        const GuiFont& font = getGuiManager()->getFont(kSystemFontSlot);
        const std::int32_t language = util::currentTextLanguage();
        TextRunState state;
        while (*p) {
            // layoutText moves state on to the end of the line, so the state at its start is saved
            // first. It becomes the prefix that lets the line be drawn on its own in the right
            // colour.
            const TextRunState atStart = state;
            const LineLayout line = GuiFont::layoutText(font, false, p, kLineWidth, kLineSpacing, state, language);
            TalkLogLine entry;
            entry.text.reset(makeCarriedStateText(p, line.end, atStart.colourCode, atStart.italic != 0, language));
            entry.speaker = speakerAt != -1;
            entry.colourIndex = atStart.colourCode;
            entry.textId = id;
            lines_.push_back(std::move(entry));
            // layoutText keeps at least one character on a line; a stuck cursor still ends.
            if (!line.next || line.next <= p) break;
            p = line.next;
        }
    }
    // Zero means the timer is not running. A new text therefore cancels a countdown under way, and
    // walkLines starts it again once the last line is revealed.
    hideTimer_ = 0.0f;
    // The oldest text is stamped like an ended one, so its lines can be purged later. Its id
    // leaves the list, and a later endText for it returns false.
    if (activeIds_.size() >= kMaxActiveIds) {
        stamp(activeIds_.front());
        releaseProductId(activeIds_.front());
        activeIds_.erase(activeIds_.begin());
    }
    activeIds_.push_back(id);
    notice("addText: %s id: %d", text ? text : "", id);
    return id;
}

void GuiAutoTalkLog::stamp(std::int32_t id) {
    // -1 is also the mark of lines already ended: stamping it would renew their end time and put
    // off their purge.
    if (id == -1) return;
    // 0 marks an active line: a text ended before the field's clock runs is stamped 1.
    const std::uint32_t now = std::max<std::uint32_t>(runningTimeMs(), 1);
    for (TalkLogLine& line : lines_) {
        if (line.textId != id) continue;
        line.textId = -1;
        line.endStamp = now;
    }
}

bool GuiAutoTalkLog::endText(std::int32_t id) {
    auto it = std::find(activeIds_.begin(), activeIds_.end(), id);
    if (it == activeIds_.end()) return false;
    noticeId("endText: id: %d", id);
    releaseProductId(id);
    activeIds_.erase(it);
    // Restarts a running countdown at 5000 ms: 12000 ms left drops to 5000, and 1000 ms left rises
    // to it. A timer at 0 is left alone, as walkLines picks the duration itself when the last line
    // is out.
    if (activeIds_.empty() && stateByte() != kClosing && stateByte() != kClosed && hideTimer_ != 0.0f)
        hideTimer_ = kHideAfterLastEndMs;
    stamp(id);
    return true;
}

bool GuiAutoTalkLog::endOldText(std::int32_t id) {
    auto it = std::find(endedIds_.begin(), endedIds_.end(), id);
    if (it == endedIds_.end()) return false;
    noticeId("endOldText: id: %d", id);
    releaseProductId(id);
    endedIds_.erase(it);
    return true;
}

// Later lines move down one index, so references into lines_ and saved indices are void
// afterwards. The primitive is deleted before the erase frees the text buffer it was given.
void GuiAutoTalkLog::removeLine(std::size_t index) {
    if (index >= lines_.size()) return;
    if (GuiPrimitiveText* text = lines_[index].primitive) {
        text->detach();
        delete text;
    }
    lines_.erase(lines_.begin() + std::ptrdiff_t(index));
}

void GuiAutoTalkLog::purgeEndedLines() {
    const std::uint32_t now = runningTimeMs();
    // Stops at the first line that is active or too recent, even if older stamps follow. A line
    // stamped 1000 goes at 4000 but stays at 3999; the unsigned difference also holds when the
    // clock wraps.
    while (!lines_.empty() && lines_.front().endStamp != 0 && now - lines_.front().endStamp >= kEndedLineMs)
        removeLine(0);
}

void GuiAutoTalkLog::open(bool immediate, bool takeInput) {
    if (lockWord) {
        debugPrintf("[GUI] ignore talk show\n");
        return;
    }
    // Only a closed log is purged. If that takes the last line there is nothing to show and the
    // call is dropped; a log that was empty to begin with still opens.
    if (stateByte() == kClosed && !lines_.empty()) {
        purgeEndedLines();
        if (!reopen_ && lines_.empty()) {
            debugPrintf("[GUI] ignore empty talk show\n");
            return;
        }
    }
    if (stateByte() == kOpening) {
        GuiProduct::open(immediate, takeInput);
    } else if (stateByte() != kActive) {
        // After an automatic hide the flag is off, so a plain open does nothing; addText sets the
        // flag itself.
        if (!hiddenByRequest_) return;
        GuiProduct::open(immediate, takeInput);
        restFaces();  // the root's in reaches every face: the speaker's is shown again below
        playParts(kActionOut, kActionIn, immediate);
        if (face_ != kNoSpeaker) {
            const std::int32_t former = face_;
            face_ = kNoSpeaker;
            showFace(former);
        }
    }
    hiddenByRequest_ = false;
    reopen_ = false;
}

void GuiAutoTalkLog::close(bool immediate) {
    // Guarded by the state, so a second close does not start the out actions again. It must be
    // tested before the base class changes the state.
    if (stateByte() == kOpening || stateByte() == kActive) {
        hiddenByRequest_ = true;
        playParts(kActionIn, kActionOut, immediate);
        hideFace(face_, immediate);
    }
    GuiProduct::close(immediate);
}

void GuiAutoTalkLog::colourLine(TalkLogLine& line, std::uint8_t alpha) {
    if (!line.primitive) return;
    // The line's carried colour comes first, then colour 7 for a line with a known speaker. What
    // is left is index 0, which bypasses the colour table and gives white.
    const std::uint8_t index = line.colourIndex ? line.colourIndex : line.speaker ? 7 : 0;
    std::uint8_t top[4], bottom[4];
    toRgba(index ? GuiFont::colourCodeFill(index) : 0xFFFFFFFFu, alpha, top);
    toRgba(index ? GuiFont::colourCodeEdge(index) : 0xFFFFFFFFu, alpha, bottom);
    line.primitive->setColors(top, bottom);
}

void GuiAutoTalkLog::showLine(TalkLogLine& line) {
    auto* text = new GuiPrimitiveText();
    text->setFont(&getGuiManager()->getFont(kSystemFontSlot));
    line.primitive = text;
    colourLine(line, 255);
    text->setText(line.text.get(), false);
    // A new line enters on the bottom row, at 4 x 24 = 96 or, enlarged, at 4 x 32 = 128, in line
    // with the default slot of 4.
    text->position = Vector(0.0f, float(kRows) * lineHeight_, 0.0f, 1.0f);
    text->startCharacterReveal(0.0f, revealMs());
    if (enlarged_) {
        text->textFlags |= GuiPrimitiveText::kDrawSwitch;
        text->scaleX = text->scaleY = kEnlarge;
    }
    text->flags |= kObjectDirty;
    if (container_) container_->appendChild(text);
}

// Takes at most one step per call: wait for a running reveal, start a scroll, or show the next
// line. The hide timer starts here once the last line is fully revealed on an active log, with the
// longer time while a text is still active.
void GuiAutoTalkLog::walkLines() {
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        TalkLogLine& line = lines_[k];
        if (line.primitive) {
            if (line.primitive->isRevealRunning()) return;
            if (k + 1 == lines_.size() && stateByte() == kActive && hideTimer_ == 0.0f) {
                colourLine(line, 255);
                hideTimer_ = activeIds_.empty() ? kHideAfterLastEndMs : kHideWhileActiveMs;
            }
            continue;
        }
        if (k > 0 && lines_[k - 1].slot == kRows) {
            // The shown lines move up a row before the next one comes in.
            for (TalkLogLine& shown : lines_) {
                if (!shown.primitive) break;
                --shown.slot;
            }
            // Once glide has run this down to 0, the previous line is in slot 3, so the next walk
            // goes past this branch and shows the new line.
            scrollTimer_ = kScrollMs;
            return;
        }
        showLine(line);
        // When the fifth line is shown, the first has moved from slot 4 to slot 0 and faded to
        // alpha 0, so taking it away is not visible. line is invalid after this call, hence the
        // return.
        if (k + 1 > std::size_t(kRows)) removeLine(0);
        return;
    }
}

void GuiAutoTalkLog::glide(float timeStep) {
    // The clamp makes the timer land on exactly 0, which the comparison in update relies on to go
    // back to walkLines.
    scrollTimer_ = std::max(scrollTimer_ - timeStep, 0.0f);
    const float f = scrollTimer_ / kScrollMs;
    for (TalkLogLine& line : lines_) {
        if (!line.primitive) break;
        // The slot is already the new row, and f falls from 1 to 0. At height 24 a line going to
        // slot 3 starts at y 96, passes 84 halfway and rests at 72.
        line.primitive->position = Vector(0.0f, lineHeight_ * f + lineHeight_ * float(line.slot), 0.0f, 1.0f);
        line.primitive->flags |= kObjectDirty;
        // A quarter of full alpha per row: slot 3 at rest gets 191 and slot 0 gets 0. The leftover
        // f makes the fade follow the movement.
        const float alpha = (float(line.slot) * 0.25f + f * 0.25f) * 255.0f;
        colourLine(line, std::uint8_t(std::clamp(std::int32_t(alpha), 0, 255)));
    }
}

void GuiAutoTalkLog::update(float timeStep) {
    // Behind the paused screen everything stands still.
    if (api::isPauseFilterStarted() && api::isSnapshotReady()) timeStep = 0.0f;
    updatePendingFace();
    // The countdown stands still while the log is hidden by request or autoHide is 0.
    if (autoHide && !hiddenByRequest_ && hideTimer_ != 0.0f) {
        hideTimer_ -= timeStep;
        if (hideTimer_ <= 0.0f) {
            hideTimer_ = 0.0f;
            getGuiManager()->releaseAutoTalkLog(this);
            setFlags(kFlagAutoDestroy, true);
            close(false);
            // close has just set this flag. It is cleared again so that a plain open does not
            // bring back a log marked for destruction.
            hiddenByRequest_ = false;
        }
    }
    if (scrollTimer_ == 0.0f)
        walkLines();
    else
        glide(timeStep);
    GuiProduct::update(timeStep);
    // Hidden by the configuration, the log still takes and times its texts.
    if (getRoot()) getRoot()->setHidden(db::hasDatabaseConfig() && db::getConfigFlag(10));
}

}  // namespace vireo::gui
