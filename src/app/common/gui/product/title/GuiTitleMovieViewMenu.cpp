/*
 * Shows a list of chapters and, for the chosen one, plays music, a voice, a digest cutscene and a
 * text. build() makes the closed tree, open() starts the effects, the camera and the help window,
 * and the listener calls the cursor, decide and cancel methods. Much of what these ask for is left
 * as a request or step that update() carries out, advancing the archive load, the digest and the
 * voice. playing_ separates the list from the narration, and narrationUnderWay_ has to be set
 * before cancel() can end a narration. The load job lives inside the viewer, so destruction waits
 * for it.
 */
#include <app/common/gui/product/title/GuiTitleMovieViewMenu.h>

#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/product/hud/GuiHelpWindow.h>
#include <app/common/gui/product/tips/GuiBriefingWindow.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;
constexpr std::int32_t kMainMenuResource = 26;  // "gr_mainmenu"
constexpr std::int32_t kHelpResource = 19;      // "gr_btlparts01"
constexpr std::int32_t kTitleResource = 38, kGuideResource = 27;
constexpr std::int32_t kCaptionPart = 740, kTitlePart = 717, kGuidePart = 48, kLinePart = 956, kRowPart = 948;
constexpr std::int32_t kEffectGroup = 6;
constexpr std::int32_t kNarrationStart = 9, kNarrationEnd = 8;
constexpr float kBusFade = 0.25f, kEffectFadeMs = 1000.0f, kLocationFadeMs = 500.0f, kCloseFadeMs = 1000.0f;
constexpr std::int32_t kMusicBus = 3, kMusicLayer = 1;
constexpr float kStickScroll = 0.5f;

GuiTitleMovieViewMenu::Services gServices;

// Indexed by chapter and sized by kChapterCount. Raising the count without adding a name would
// leave a null entry, and decide() reads the first character of what it gets.
constexpr const char* kMusic[GuiTitleMovieViewMenu::kChapterCount] = {
    "music_84qorl_f",   "music_vireo_e3",  "music_handkorrim", "music_18zuv_uta", "music_32oskr_f",
    "music_36durma_f",  "music_42kelt_f",  "music_54korrim_2", "music_62brum_f",  "music_70daisuri",
    "music_161bo_fi",   "music_92velm_f",  "music_106pemb2_b", "music_105titarr",
};

// The chapters' text ids; labels keep the id they were given, so these live for the run.
struct ChapterTexts {
    char row[GuiTitleMovieViewMenu::kChapterCount][16];
    char title[GuiTitleMovieViewMenu::kChapterCount][16];
    char body[GuiTitleMovieViewMenu::kChapterCount][16];
    // Chapter 3 gets "$nov_menu_03", "$nov_tit_03" and "$nov_body_03". The longest of these is 12
    // characters plus the terminator, within the 16 of each entry.
    ChapterTexts() {
        for (std::int32_t i = 0; i < GuiTitleMovieViewMenu::kChapterCount; ++i) {
            formatString(row[i], 16, "$nov_menu_%02d", i);
            formatString(title[i], 16, "$nov_tit_%02d", i);
            formatString(body[i], 16, "$nov_body_%02d", i);
        }
    }
};

const ChapterTexts& texts() {
    static const ChapterTexts table;
    return table;
}

// These values index both gSaid and kAbsentText, so the texts have to keep this order and
// kAbsentCount has to stay last.
enum Absent : std::int32_t { kNoArchive, kNoLoader, kNoCutscene, kNoMovie, kAbsentCount };
Varn::Kiva::Engine::SaidOnce gSaid[kAbsentCount];
constexpr const char* kAbsentText[kAbsentCount] = {
    "no zone archive: the viewer reads without it", "no loader: the viewer's work runs at once",
    "no cutscene slot: no digest plays", "no movie player: the narration counts as under way"};

void absent(Absent what) {
    if (gSaid[what].First()) debugPrintf("[GuiTitleMovieViewMenu] %s\n", kAbsentText[what]);
}

TitleMovieViewMenuHidListener& hidListener() {
    static TitleMovieViewMenuHidListener listener;
    return listener;
}

void place(GuiActionObject* object, float x, float y) {
    object->position = GuiActionObject::Vector(x, y, 0.0f, 1.0f);
    object->flags |= kObjectDirty;
}

// Gives null for a null parent or an index past the last child. Indices count from 0.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* child = parent ? parent->getFirstChild() : nullptr;
    for (std::int32_t i = 0; child && i < index; ++i) child = child->getNextSibling();
    return child;
}

// A plain label shows the text it is given as it stands: the id is resolved first into the
// string, which the viewer keeps as long as the label.
void setLastLabel(GuiActionObject* parts, GuiString& string, const char* id) {
    string.set(id);
    GuiActionObject* last = parts ? parts->getLastChild() : nullptr;
    GuiComponent* component = last ? last->asComponent() : nullptr;
    if (GuiLabel* label = component ? component->asLabel() : nullptr) label->setTextFromString(string);
}

// Gives null when the manager, the resource's provider or the part is missing. build() then leaves
// the part out, except for a row, which it replaces by an empty frame.
GuiActionObject* parts(std::int32_t resource, std::int32_t id, float x, float y) {
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(resource) : nullptr;
    GuiActionObject* object = provider ? provider->createParts(id) : nullptr;
    if (object) place(object, x, y);
    return object;
}

effect::Matrix44 identity() {
    effect::Matrix44 m;
    m.setIdentity();
    return m;
}

IGuiFieldInterface* fieldInterface() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

}  // namespace

void GuiTitleMovieViewMenu::setServices(const Services& services) { gServices = services; }
const GuiTitleMovieViewMenu::Services& GuiTitleMovieViewMenu::services() { return gServices; }

// Called through the loader's job or, without a loader, directly from update(). ran_ is set last
// and on both paths: hasRun() is what the viewer waits for, and archive_ has to be settled by
// then, even if it stays empty.
void GuiTitleMovieViewMenu::AddFileListLoader::run() {
    if (gServices.openArchive)
        archive_ = gServices.openArchive(kArchiveZone, 0, false);
    else
        absent(kNoArchive);
    ran_.store(true);
}

// As a member of the viewer this is destroyed after the viewer's destructor body, where
// waitForLoader() has already taken back the job or seen it end.
GuiTitleMovieViewMenu::AddFileListLoader::~AddFileListLoader() {
    if (archive_ && gServices.closeArchive) gServices.closeArchive(archive_);
}

const char* GuiTitleMovieViewMenu::chapterMusic(std::int32_t chapter) {
    return chapter >= 0 && chapter < kChapterCount ? kMusic[chapter] : "";
}

// Chapter 0 gives "01comn00062hca0". With a two-digit number the name has 15 characters and fills
// the buffer exactly with its terminator. A chapter out of range gives an empty string.
void GuiTitleMovieViewMenu::voiceName(std::int32_t chapter, char (&out)[16]) {
    out[0] = '\0';
    if (chapter >= 0 && chapter < kChapterCount) std::snprintf(out, sizeof out, "01comn000%dhca0", chapter + 62);
}

// Chapter 0 is the exception with "hm_dgst_005"; from chapter 1 on the number is ten times the
// chapter, so chapter 3 gives "hm_dgst_030".
void GuiTitleMovieViewMenu::digestName(std::int32_t chapter, char (&out)[16]) {
    out[0] = '\0';
    if (chapter >= 0 && chapter < kChapterCount)
        std::snprintf(out, sizeof out, "hm_dgst_%03d", chapter == 0 ? 5 : 10 * chapter);
}

void TitleMovieViewMenuHidListener::onInput(std::uint32_t, GuiProduct* product) {
    auto* viewer = dynamic_cast<GuiTitleMovieViewMenu*>(product);
    if (!viewer || !viewer->takesInput()) return;
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (!pad || !manager) return;
    const std::uint32_t pressed = manager->maskInput(pad->pressed);
    const std::uint32_t moves = manager->maskInput(pad->repeated);
    // One action is taken per call, confirm before cancel and cancel before movement. The results
    // are not used, because the viewer plays its own sounds.
    if (pressed & io::confirmButtonMask)
        viewer->decide();
    else if (pressed & io::cancelButtonMask)
        viewer->cancel();
    else if (moves & io::pad::kLeftButtonUp)
        viewer->cursorUp();
    else if (moves & io::pad::kLeftButtonDown)
        viewer->cursorDown();
}

GuiTitleMovieViewMenu::GuiTitleMovieViewMenu() : GuiProduct(kName) {
    debugPrintf("GuiTitleMovieViewMenu()%s\n", DebugAddress(this).c_str());
    // A handle of -1 marks a free slot, which switchEffect() and stopEffect() pass over.
    for (std::int32_t& handle : effects_) handle = -1;
    if (IGuiFieldInterface* field = fieldInterface()) field->setTitleViewer(true);
}

GuiTitleMovieViewMenu::~GuiTitleMovieViewMenu() {
    debugPrintf("[GuiTitleMovieViewMenu] ~GuiTitleMovieViewMenu\n");
    // Has to come first: a job still running would write into loader_ while the viewer is being
    // taken apart.
    waitForLoader();
    // Effects that cancel() is already fading out have given up their slots and fade on. The ones
    // still held are destroyed at once.
    for (std::int32_t slot = 0; slot < kFxCount; ++slot) stopEffect(slot, 0.0f);
    if (helpWindow_) {
        helpWindow_->setFlags(kFlagAutoDestroy, true);
        helpWindow_->close(true);
    }
    if (voiceStep_ == kVoicePlaying || voiceStep_ == kVoiceLoading) sound::stopSe2d(FixedName::fromText(kVoiceGroup), FixedName::fromText(voice_), 0.0f);
    if (IGuiFieldInterface* field = fieldInterface()) field->setTitleViewer(false);
    scene::api::PostCommand(1, 174, "GuiTitleMovieViewMenu::~GuiTitleMovieViewMenu", 1);
    scene::api::PostCommand(-1, 13, "GuiTitleMovieViewMenu::~GuiTitleMovieViewMenu", 0);
    if (camera_ >= 0) scene::api::DeleteObject(camera_);
}

// The job lives in the viewer: a job still queued is taken back, one running is waited for.
void GuiTitleMovieViewMenu::waitForLoader() {
    // Zero means there is nothing to wait for: no job was queued, the work ran directly in
    // update(), or its end was already seen there.
    if (loadTask_ == 0) return;
    // The job is taken back from the loader it was queued on, which is why queuedOn_ is kept. If
    // that fails, the calling thread sleeps in steps of 1 ms until the job is over.
    if (queuedOn_ && queuedOn_->cancel(loadTask_)) {
        loadTask_ = 0;
        return;
    }
    while (main::ScriptTaskIdServer::isValidId(loadTask_) && !loader_.hasRun())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loader releases the id just after the run returns.
    while (main::ScriptTaskIdServer::isValidId(loadTask_)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loadTask_ = 0;
}

void GuiTitleMovieViewMenu::build() {
    GuiManager* manager = getGuiManager();
    auto* root = new GuiFrame();
    setRoot(root);
    if (GuiActionObject* caption = parts(kMainMenuResource, kCaptionPart, 420.0f, 88.0f)) {
        setLastLabel(caption, captionText_, "$nov_cap_00");
        root->appendChild(caption);
    }
    if (GuiActionObject* title = parts(kTitleResource, kTitlePart, 880.0f, 500.0f)) {
        GuiActionObject* sixth = childAt(title, 5);
        GuiComponent* component = sixth ? sixth->asComponent() : nullptr;
        GuiLabel* label = component ? component->asLabel() : nullptr;
        // The chapter title needs a label that holds its own text.
        titleLabel_ = dynamic_cast<GuiTextLabel*>(label);
        root->appendChild(title);
    }
    if (GuiActionObject* guide = parts(kGuideResource, kGuidePart, 750.0f, 630.0f)) {
        setLastLabel(guide, guideText_, "$m_res_fl_wmb06");
        root->appendChild(guide);
    }
    bodyWindow_ = new GuiBriefingWindow(460, 272);
    // In language 10 the window sits 8 units further right. It stays hidden until updateVoice()
    // gives it the chapter's text.
    place(bodyWindow_, main::isRegionSettingsReady() && main::getLanguage() == 10 ? 720.0f : 712.0f, 140.0f);
    root->appendChild(bodyWindow_);
    bodyWindow_->setVisible(false);

    // The holder lets decide() and cancel() hide and show the lines and the list with one call.
    // The rows have a frame of their own because row() counts children: a line among them would
    // shift the chapters.
    auto* holder = new GuiFrame();
    root->appendChild(holder);
    listHolder_ = holder;
    auto* inner = new GuiFrame();
    holder->appendChild(inner);
    if (GuiActionObject* line = parts(kMainMenuResource, kLinePart, 0.0f, 113.0f)) inner->appendChild(line);
    if (GuiActionObject* line = parts(kMainMenuResource, kLinePart, 0.0f, 523.0f)) inner->appendChild(line);
    auto* list = new GuiFrame();
    inner->appendChild(list);
    listFrame_ = list;
    for (std::int32_t i = 0; i < kChapterCount; ++i) {
        GuiActionObject* row = parts(kMainMenuResource, kRowPart, 0.0f, kRowTop + kRowPitch * float(i));
        // A missing row part is replaced, not skipped, so that the row index stays equal to the
        // chapter.
        if (!row) {
            row = new GuiFrame();
            place(row, 0.0f, kRowTop + kRowPitch * float(i));
        }
        util::addFadeActions(row);
        auto* label = new GuiTextLabel();
        place(label, 116.0f, 0.0f);
        label->fontSlot = 0;
        label->boxWidth = std::int32_t(kRowLabelWidth);
        label->boxHeight = std::int32_t(kRowLabelHeight);
        label->setText(texts().row[i]);
        for (auto& colour : label->colors) colour[0] = colour[1] = colour[2] = colour[3] = 0xff;
        row->appendChild(label);
        list->appendChild(row);
    }
    (void)manager;
    setState(kCreatedClosed);
    close(true);
    GuiProduct::update(0.0f);
    if (manager) manager->addProduct(this);
}

GuiActionObject* GuiTitleMovieViewMenu::row(std::int32_t index) const { return childAt(listFrame_, index); }

// Overwrites the handle in the slot, so an effect held there has to be stopped first. An effect
// that is wanted off is started all the same and then switched off, ready for switchEffect().
void GuiTitleMovieViewMenu::playEffect(std::int32_t slot, const char* name, bool on) {
    effects_[slot] = effect::playEffectAtPosition(FixedName::fromText(name), identity(), kEffectGroup, nullptr, 0, 0);
    if (!on) switchEffect(slot, false);
}

void GuiTitleMovieViewMenu::switchEffect(std::int32_t slot, bool on) {
    if (effects_[slot] >= 0) effect::setEffectActive(effects_[slot], on ? 1 : 0, 0, 1);
}

void GuiTitleMovieViewMenu::stopEffect(std::int32_t slot, float fadeMs) {
    if (effects_[slot] < 0) return;
    if (fadeMs > 0.0f)
        effect::fadeOutEffect(effects_[slot], fadeMs);
    else
        effect::destroyEffect(effects_[slot]);
    // The slot is freed even while the effect is still fading, so it can be used again at once and
    // a second stop does nothing.
    effects_[slot] = -1;
}

void GuiTitleMovieViewMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    playEffect(kFxBackground, "m_rehc_bg00", true);
    // The backgrounds of all chapters are started switched off. selectChapter(0) further down
    // switches the first one on, so it has to come after this loop.
    for (std::int32_t i = 0; i < kChapterCount; ++i) {
        char name[16];
        formatString(name, sizeof name, "%s%02d", "m_reyk_bg", i);
        playEffect(kFxChapter0 + i, name, false);
    }
    playEffect(kFxFrame, "m_rehc_frm01", true);
    playEffect(kFxWorldTime, "m_reyk_wtime", true);
    playEffect(kFxTime, "m_rehc_time01", false);
    playEffect(kFxGear, "m_rehc_gear01", true);
    playEffect(kFxHand, "m_rehc_hand01", true);
    playEffect(kFxWorldFont, "m_reyk_wfont", true);
    playEffect(kFxLight, "m_rehc_light", true);
    playEffect(kFxLocation, "m_reyk_wloc", true);
    playEffect(kFxLogo, "m_reyk_wlogo", true);
    playEffect(kFxLocationBright, "m_rehc_loc_br", false);
    if (camera_ < 0) {
        camera_ = scene::api::CreateCamera();
        scene::api::SetObjectName(camera_, FixedName::fromText("novice_cam_n"));
        scene::api::PostCommand(camera_, 12, "GuiTitleMovieViewMenu::open", 0);
    }
    GuiManager* manager = getGuiManager();
    // cancel() lets go of the help window when it closes the viewer, so a later open() makes a new
    // one. The camera above is kept and made only once.
    if (!helpWindow_ && manager) {
        helpWindow_ = new GuiHelpWindow(manager->getProvider(kHelpResource));
        manager->addProduct(helpWindow_);
        helpWindow_->setText("$nov_help_00");
        helpWindow_->open(false, true);
    }
    selectChapter(0);
    loadStep_ = kLoadRequest;
}

void GuiTitleMovieViewMenu::selectChapter(std::int32_t index) {
    // Stored before updateFingerCursor() is called, because getCursorRect() takes the row from
    // chapter_.
    chapter_ = index;
    for (std::int32_t i = 0; i < kChapterCount; ++i) switchEffect(kFxChapter0 + i, i == index);
    if (titleLabel_ && index >= 0 && index < kChapterCount) titleLabel_->setText(texts().title[index]);
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void GuiTitleMovieViewMenu::getCursorRect(Vector* out) {
    GuiActionObject* r = row(chapter_);
    if (playing_ || !r) {
        *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // The row in screen terms (the list sits at the root's origin), as wide and high as its
    // label: a rectangle of no size hides the finger cursor.
    *out = Vector(r->position.x + 90.0f, r->position.y + 12.0f, kRowLabelWidth, kRowLabelHeight);
}

bool GuiTitleMovieViewMenu::cursorUp() {
    // The chapter cannot change during a narration. cancel() depends on this when it looks up the
    // music that decide() started.
    if (playing_) return false;
    selectChapter(chapter_ == 0 ? kChapterCount - 1 : chapter_ - 1);
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCursor);
    return true;
}

bool GuiTitleMovieViewMenu::cursorDown() {
    if (playing_) return false;
    selectChapter(chapter_ == kChapterCount - 1 ? 0 : chapter_ + 1);
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCursor);
    return true;
}

void GuiTitleMovieViewMenu::narrate(std::int32_t value) {
    // Nothing names a narrator yet; the commands go only to one that is set.
    if (narrator_ >= 0) scene::api::PostCommand(narrator_, 24, "GuiTitleMovieViewMenu::narrate", value);
}

bool GuiTitleMovieViewMenu::decide() {
    if (playing_) return false;
    GuiManager* manager = getGuiManager();
    inputDelay_ = kInputDelayMs;
    if (manager) manager->playSE(kSoundDecide);
    if (helpWindow_) helpWindow_->setText("");
    narrate(kNarrationStart);
    digestRequest_ = true;
    // The name has to be in voice_ before the next update, where the load step reads it.
    voiceName(chapter_, voice_);
    voiceStep_ = kVoiceLoad;
    const char* music = chapterMusic(chapter_);
    sound::BgmManager* bgm = sound::BgmManager::getInstance();
    if (music[0] != '\0' && bgm) {
        // Paused, not stopped, so that cancel() can resume the title music.
        bgm->pause(FixedName::fromText(kTitleMusic), 0.0f);
        bgm->play(FixedName::fromText(music), 0.0f, 0.0f, 0);
    }
    // The music bus goes down to 0.8, or 0.75 for chapter 1, and cancel() brings it back to 1.0.
    sound::setBusVolume(kMusicLayer, kMusicBus, chapter_ == 1 ? 0.75f : 0.8f, kBusFade);
    if (listHolder_) listHolder_->setHidden(true);
    // Set before updateFingerCursor(), since getCursorRect() gives an empty rectangle only while
    // playing_ is true.
    playing_ = true;
    if (manager) manager->updateFingerCursor();
    return true;
}

// Does two different things: from the list it fades everything out and closes the viewer, from a
// narration it undoes what decide() and update() changed and returns to the list.
bool GuiTitleMovieViewMenu::cancel() {
    GuiManager* manager = getGuiManager();
    if (!playing_) {
        if (manager) manager->playSE(kSoundCancel);
        // The help window is a product of its own in the manager, so it is told to destroy itself
        // once closed. The pointer is dropped so that the destructor does not use it again.
        if (helpWindow_) {
            helpWindow_->setFlags(kFlagAutoDestroy, true);
            helpWindow_->close(false);
            helpWindow_ = nullptr;
        }
        for (std::int32_t slot = 0; slot < kFxCount; ++slot) stopEffect(slot, kEffectFadeMs);
        if (manager) manager->startScreenFade(false, 0, 0, 0, kCloseFadeMs);
        close(false);
        return true;
    }
    // Before the narration is under way (its location effects gone) cancel waits.
    if (!narrationUnderWay_) return false;
    narrationUnderWay_ = false;
    if (manager) manager->playSE(kSoundCancel);
    if (helpWindow_) helpWindow_->setText("$nov_help_00");
    narrate(kNarrationEnd);
    // update() stopped these two and freed their slots, so they are started anew. The next three
    // were only switched and are switched back.
    playEffect(kFxLocation, "m_reyk_wloc", true);
    playEffect(kFxLogo, "m_reyk_wlogo", true);
    switchEffect(kFxWorldTime, true);
    switchEffect(kFxLocationBright, false);
    switchEffect(kFxTime, false);
    // Withdraws a digest that has not been started yet. One that already runs is left alone.
    digestRequest_ = false;
    sound::setBusVolume(kMusicLayer, kMusicBus, 1.0f, kBusFade);
    if (sound::BgmManager* bgm = sound::BgmManager::getInstance()) {
        const char* music = chapterMusic(chapter_);
        if (music[0] != '\0') bgm->stop(FixedName::fromText(music), 0.0f);
        bgm->resume(FixedName::fromText(kTitleMusic), 0.0f);
    }
    voiceStep_ = kVoiceUnload;
    if (bodyWindow_) bodyWindow_->setVisible(false);
    if (listHolder_) listHolder_->setHidden(false);
    playing_ = false;
    if (manager) manager->updateFingerCursor();
    return true;
}

void GuiTitleMovieViewMenu::updateDigest() {
    if (cutscene_ != 0 && !main::ScriptTaskIdServer::isValidId(cutscene_)) cutscene_ = 0;
    // A held digest that has stopped runs again: it loops behind the list and the narration.
    if (cutscene_ != 0 && gServices.isCutsceneRunning && !gServices.isCutsceneRunning(cutscene_) &&
        gServices.rerunCutscene)
        gServices.rerunCutscene(cutscene_);
    // A request stays pending as long as the id in cutscene_ is valid, since only one digest is
    // held at a time.
    if (digestRequest_ && cutscene_ == 0) {
        // Cleared before the lookup, so a chapter without a record, or a missing cutscene service,
        // is not tried again on every update.
        digestRequest_ = false;
        char record[16];
        digestName(chapter_, record);
        const ds::Datasheet* sheet = db::getResidentDatasheet(kDigestSheet);
        const std::uint8_t* row = sheet && sheet->hasBody() ? sheet->findRecord(FixedName::fromText(record), false) : nullptr;
        const char* name = row ? sheet->text(ds::readRecordWord(row, 1)) : nullptr;
        if (!name || !*name) return;
        if (!gServices.runCutscene) {
            absent(kNoCutscene);
            return;
        }
        cutscene_ = gServices.runCutscene(name, "suc_default");
    }
}

// Takes at most one step per call: load, loading, playing, and after cancel() unload and idle.
// Playing and idle have no work here and wait for decide() or cancel() to set the next step.
void GuiTitleMovieViewMenu::updateVoice() {
    loader::AsyncLoader* loader = gServices.loader ? gServices.loader() : nullptr;
    const FixedName group = FixedName::fromText(kVoiceGroup);
    const FixedName voice = FixedName::fromText(voice_);
    switch (voiceStep_) {
    case kVoiceLoad:
        debugPrintf("[GuiTitleMovieViewMenu] VOICESTEP_LOAD_REQ %s\n", voice_);
        voiceRequest_ = loader ? loader->requestSoundBank(group, voice, 1, 0, 0) : 0;
        if (!loader) absent(kNoLoader);
        voiceStep_ = kVoiceLoading;
        break;
    case kVoiceLoading:
        // A valid id means the sound bank is still loading. With an id of 0, as without a loader,
        // the step goes on at once, so the text appears either way.
        if (voiceRequest_ != 0 && main::ScriptTaskIdServer::isValidId(voiceRequest_)) break;
        debugPrintf("[GuiTitleMovieViewMenu] VOICESTEP_LOAD_WAIT %s\n", voice_);
        sound::playSe2d(group, voice, 0.0f);
        if (bodyWindow_) {
            bodyWindow_->setText(texts().body[chapter_]);
            bodyWindow_->setVisible(true);
        }
        voiceStep_ = kVoicePlaying;
        break;
    case kVoiceUnload:
        debugPrintf("[GuiTitleMovieViewMenu] VOICESTEP_UNLOAD_REQ %s\n", voice_);
        // The voice is stopped before its bank is given back; the third argument is 1 to load the
        // bank and 0 to release it.
        sound::stopSe2d(group, voice, 0.0f);
        if (loader) loader->requestSoundBank(group, voice, 0, 0, 0);
        voice_[0] = '\0';
        voiceStep_ = kVoiceIdle;
        break;
    default:
        break;
    }
}

void GuiTitleMovieViewMenu::update(float ms) {
    // Counts down and stops at 0: with 10 ms left, a step of 16 ms gives 0, not -6.
    inputDelay_ = inputDelay_ - ms > 0.0f ? inputDelay_ - ms : 0.0f;
    switch (loadStep_) {
    case kLoadRequest:
        queuedOn_ = gServices.loader ? gServices.loader() : nullptr;
        if (queuedOn_) {
            loadTask_ = queuedOn_->requestJob(&loader_);
        } else {
            absent(kNoLoader);
            // Without a loader the work is done right here. loadTask_ stays 0, so the next update
            // finds the load finished.
            loader_.run();
        }
        loadStep_ = kLoadWaiting;
        break;
    case kLoadWaiting:
        // Both tests are needed. The run sets its flag before the loader releases the id, and a
        // released id alone does not show that the job ran.
        if (loader_.hasRun() && (loadTask_ == 0 || !main::ScriptTaskIdServer::isValidId(loadTask_))) {
            loadTask_ = 0;
            loadStep_ = kLoadReady;
            debugPrintf("[GuiTitleMovieViewMenu] archive %s\n", loader_.archive() ? "open" : "absent");
        }
        break;
    case kLoadReady:
        if (bodyWindow_ && bodyWindow_->visible()) {
            io::Hid* hid = io::getHid();
            const io::PadState* pad = hid ? hid->pads[0] : nullptr;
            const float stick = pad ? pad->leftStick.y : 0.0f;
            // The stick finishes the typing, then scrolls the typed text.
            if (stick > kStickScroll || stick < -kStickScroll) {
                if (!bodyWindow_->inReview())
                    bodyWindow_->finishTyping();
                else if (stick > kStickScroll)
                    bodyWindow_->scrollUp();
                else
                    bodyWindow_->scrollDown();
            }
        }
        break;
    default:
        break;
    }
    // Comes before the check of the movie, so a digest asked for since the last update can be
    // started before isMovieReady() is called.
    updateDigest();
    if (playing_ && !narrationUnderWay_) {
        bool ready = true;
        if (gServices.isMovieReady)
            ready = gServices.isMovieReady();
        else
            absent(kNoMovie);
        // From here on cancel() is accepted. Until then it refuses, because the effects it would
        // start again are still in their slots. Without the movie service this point is reached on
        // the first update after decide().
        if (ready) {
            narrationUnderWay_ = true;
            stopEffect(kFxLocation, kLocationFadeMs);
            stopEffect(kFxLogo, kLocationFadeMs);
            switchEffect(kFxWorldTime, false);
            switchEffect(kFxLocationBright, true);
            switchEffect(kFxTime, true);
        }
    }
    updateVoice();
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &hidListener());
    seenState_ = stateByte();
}

}  // namespace vireo::gui
