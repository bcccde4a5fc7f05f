// The quest window's pages: the open steps in their order, each step text broken into pages
// that fit the body, style codes carried across the breaks, the counters, the moves between
// pages and steps with the page turn, and the header text.
#include <app/common/gui/product/mainmenu/GuiMainQuestWindow.h>

#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestList.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {

namespace {

using Quest = db::SheetReader<ds::schema::kQuestCtrlFields, 93>;
// Indexed by step bit, not by display slot: buildStepPages passes order.bits[j], so the reordered
// quests still fetch the text that belongs to the flag.
constexpr std::size_t kStepTexts[8] = {
    db::fieldIndex(ds::schema::kQuestCtrlFields, "sText0"), db::fieldIndex(ds::schema::kQuestCtrlFields, "sText1"),
    db::fieldIndex(ds::schema::kQuestCtrlFields, "sText2"), db::fieldIndex(ds::schema::kQuestCtrlFields, "sText3"),
    db::fieldIndex(ds::schema::kQuestCtrlFields, "sText4"), db::fieldIndex(ds::schema::kQuestCtrlFields, "sText5"),
    db::fieldIndex(ds::schema::kQuestCtrlFields, "sText6"), db::fieldIndex(ds::schema::kQuestCtrlFields, "sText7")};

constexpr std::int32_t kSoundPage = 29, kSoundClose = 83;

// The step bit and the step kind of each slot; three quests list some steps last.
struct StepOrder {
    // The slot is the display position; the value is both the quest flag tested and the index into
    // kStepTexts.
    std::int32_t bits[8];
    // Handed to stepCaption through the page. Kind 8 occurs only for the steps moved to the end.
    std::int32_t kinds[8];
};
// For quest 26, slot 6 shows step bit 2 and slot 7 step bit 3, both with kind 8, after bits 4 to
// 7. Both arrays of an entry must stay in step, slot by slot.
const StepOrder& stepOrder(std::int32_t quest) {
    static const StepOrder kPlain{{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}};
    static const StepOrder k26{{0, 1, 4, 5, 6, 7, 2, 3}, {0, 1, 4, 5, 6, 7, 8, 8}};
    static const StepOrder k38{{0, 1, 2, 4, 5, 6, 7, 3}, {0, 1, 2, 4, 5, 6, 7, 8}};
    static const StepOrder k45{{0, 2, 3, 4, 5, 6, 7, 1}, {0, 2, 3, 4, 5, 6, 7, 8}};
    if (quest == 26) return k26;
    if (quest == 38) return k38;
    if (quest == 45) return k45;
    return kPlain;
}

bool bigFont() { return getGuiManager() && getGuiManager()->isLargeFont(); }

// One byte per field: colour in bits 0-7, italic in 8-15, centring in 16-23, raw in 24-31.
// appendPage unpacks only the two lowest bytes.
std::uint32_t packStyle(const TextRunState& s) {
    return std::uint32_t(s.colourCode) | std::uint32_t(s.italic) << 8 | std::uint32_t(s.centring) << 16 |
           std::uint32_t(s.raw) << 24;
}

// end[1] is read only after end[0] proved to be '@', so the test never looks past the terminator.
bool endsAtBreak(const char* end) {
    return end[0] == '\n' || (end[0] == '@' && (end[1] == 'r' || end[1] == 'p'));
}

// "@r" two and three places after the line end, read only before the terminator.
bool doubleBreakAfter(const char* end) { return end[0] != 0 && end[1] != 0 && end[2] == '@' && end[3] == 'r'; }

// Returns a copy because the GuiString holding the resolved text dies with this call. A null or
// empty id, or a null result, gives an empty string.
std::string resolvedText(const char* id) {
    if (id == nullptr || id[0] == 0) return std::string();
    GuiString s;
    s.set(id);
    return s.text() ? std::string(s.text()) : std::string();
}

// Null without a manager, and also when the manager's main menu is of another type.
GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

}  // namespace

namespace questlog {

const char* stepCaption(std::int32_t kind) {
    switch (kind) {
    case 0: return "$f_qdetail_05";
    case 6: return "$f_qdetail_07";
    case 7: return "$f_qdetail_08";
    case 8: return "$f_qdetail_15";
    default: return "$f_qdetail_06";
    }
}

// Lead byte that starts a two-byte colour code; the second byte is colourBase plus the colour
// number.
std::uint8_t colourLead(std::int32_t language) {
    if (language == 8) return 0xAC;
    if (language == 9) return 0xAE;
    return language == 10 ? 0xFE : 0xF9;
}

// The bare base, colour number 0, closes a colour. In language 8, colour 3 is written as 0xAC 0xA4
// and closed with 0xAC 0xA1.
std::uint8_t colourBase(std::int32_t language) { return language == 8 || language == 9 ? 0xA1 : 0x40; }

}  // namespace questlog

// Appends to the page list and counts up openStepCount_ without clearing either, so it expects a
// window that has no pages yet.
void GuiMainQuestWindow::buildStepPages() {
    if (record_ == nullptr) return;
    const std::int32_t quest = questlog::questNumber(record_);
    const StepOrder& order = stepOrder(quest);
    // For the reordered quests the stage passed in is replaced by the open step that comes last in
    // display order. With bits 0, 1, 2 and 4 of quest 26 set, stage_ becomes 2, because bit 2 sits
    // in slot 6, behind bit 4 in slot 2.
    if (quest == 26 || quest == 38 || quest == 45)
        for (std::int32_t j = 0; j < 8; ++j)
            if (db::isQuestFlagSet(quest, order.bits[j])) stage_ = order.bits[j];
    for (std::int32_t j = 0; j < 8; ++j) {
        const std::int32_t bit = order.bits[j];
        // Closed steps are skipped, so ordinals have no gaps: with bits 0 and 3 set, the steps get
        // ordinals 0 and 1.
        if (!db::isQuestFlagSet(quest, bit)) continue;
        const char* stored = Quest::text(record_, kStepTexts[bit]);
        std::string text;
        if (stored == nullptr || stored[0] == 0) {
            reportDebugError(nullptr, "GuiMainQuestWindow", 663, 18, "テキストが用意されていないのに、ステップがオープンされました。");
            // The placeholder keeps the step from ending up with no page. paginateStep answers 0
            // for an empty text, and an opened step would then have nothing for current_ to point
            // at.
            text = "No Description";
        } else {
            text = resolvedText(stored);
            if (text.empty()) {
                reportDebugError(nullptr, "GuiMainQuestWindow", 666, 18, "テキストが空ではないですか？（%s）", stored);
                text = "No Description";
            }
        }
        // Taken before the new pages are linked: the step's first page is then whatever follows
        // the old tail, or first_ if the list was empty, and its index is the old page count. With
        // three pages already made, the step starts at index 3.
        QuestWindowPage* before = last_;
        const std::int32_t made = pageCount_;
        const std::int32_t n = paginateStep(openStepCount_, order.kinds[j], text.c_str());
        if (bit == stage_) {
            pageIndex_ = made;
            current_ = before ? before->next : first_;
        }
        stepPages_[openStepCount_] = n;
        ++openStepCount_;
    }
}

// Supplies font slot 2 and the current language. Without a manager there is no font to measure
// with, so no page is made.
std::int32_t GuiMainQuestWindow::paginateStep(std::int32_t ordinal, std::int32_t kind, const char* text) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return 0;
    return paginateStep(ordinal, kind, text, manager->getFont(2), main::getLanguage());
}

// Makes each page readable alone: styles still open from the page before are written again at its
// start, and those open at its end are closed. For language 0, a page in colour 3 and italic
// starts with F9 43 02 and ends with F9 40 02.
void GuiMainQuestWindow::appendPage(const char* start, const char* end, std::uint32_t startStyle,
                                    std::uint32_t endStyle, std::int32_t pageNumber, std::int32_t ordinal,
                                    std::int32_t kind, std::int32_t language) {
    auto* page = new QuestWindowPage();
    page->pageNumber = pageNumber;
    page->stepOrdinal = ordinal;
    page->stepKind = kind;
    const char lead = char(questlog::colourLead(language));
    const std::uint8_t base = questlog::colourBase(language);
    if ((startStyle & 0xFF) != 0) {
        page->text += lead;
        page->text += char(base + (startStyle & 0xFF));
    }
    // The same byte both opens and closes italic, so a page must carry an even number of them in
    // total.
    if ((startStyle >> 8 & 0xFF) != 0) page->text += '\x02';
    if (end > start) page->text.append(start, std::size_t(end - start));
    if ((endStyle & 0xFF) != 0) {
        page->text += lead;
        page->text += char(base);
    }
    if ((endStyle >> 8 & 0xFF) != 0) page->text += '\x02';
    // All steps share one list. previous and next therefore cross step borders, and code that
    // moves along them has to compare stepOrdinal.
    page->previous = last_;
    if (last_)
        last_->next = page;
    else
        first_ = page;
    last_ = page;
    ++pageCount_;
}

// Lays the text out line by line until a page is full, then may step back to a nicer break and lay
// the surplus lines out again on the next page. Style is carried along with the read position, so
// both always have to be moved together.
std::int32_t GuiMainQuestWindow::paginateStep(std::int32_t ordinal, std::int32_t kind, const char* text,
                                              const GuiFont& font, std::int32_t language) {
    if (text == nullptr || text[0] == 0) return 0;
    const bool big = bigFont();
    const std::int32_t columns = big ? 20 : 27;
    const std::int32_t linesPerPage = (big ? 7 : 10) + (kind_ == 0 ? 1 : 0);
    const std::int32_t unit = language != 0 ? 2 : 1;
    // Should agree with the body's boxWidth set in showPage, or the drawn lines would break
    // elsewhere than the counted ones. With a cell of 18, language 0 and the normal font this is
    // 27 * 19 = 513.
    const std::int32_t wrap = columns * (std::int32_t(font.cell) + unit);
    // A place where the page could end: end closes its text, resume starts the next page behind
    // the break, and style is the one in force there.
    struct Candidate {
        const char* end = nullptr;
        const char* resume = nullptr;
        TextRunState style;
    };
    TextRunState style;
    std::int32_t pageNo = 0;
    const char* p = text;
    do {
        // Breaks at the head of a page are dropped so that it does not open with empty lines. In
        // raw state '@' is not read as a code and stays.
        if (!style.raw)
            while (p[0] == '@' && (p[1] == 'r' || p[1] == 'p')) p += 2;
        // Only breaks were left, so no empty last page is made. The first page is exempt: a text
        // of nothing but breaks still yields one page.
        if (p[0] == 0 && pageNo > 0) break;
        const char* start = p;
        const TextRunState startStyle = style;
        Candidate blank, hard;
        bool haveBlank = false, haveHard = false;
        const char* previousEnd = start;
        const char* pageEnd = nullptr;
        TextRunState endStyle = style;
        for (std::int32_t lines = 0; lines < linesPerPage;) {
            // A written page break ends the page early, at the end of the line before it, and is
            // itself consumed.
            if (!style.raw && p[0] == '@' && p[1] == 'p') {
                p += 2;
                pageEnd = previousEnd;
                endStyle = style;
                break;
            }
            TextRunState after = style;
            const LineLayout line = GuiFont::layoutText(font, false, p, wrap, unit, after, language);
            // The page would stop before the empty line and resume after it, hence the style from
            // before this line. A later blank line overwrites an earlier one, which keeps the page
            // as full as possible.
            if (line.start == line.end) {
                blank = {previousEnd, line.next, style};
                haveBlank = true;
            }
            // Only a line ended by a written break counts here, not one merely wrapped at the
            // width.
            if (!line.state.raw && endsAtBreak(line.end)) {
                TextRunState cleared = line.state;
                cleared.raw = 0;
                hard = {line.end, line.next, cleared};
                haveHard = true;
            }
            // A line followed by "@r@r" costs two lines, so the count can pass linesPerPage by
            // one; the loop tests with < for that reason.
            lines += doubleBreakAfter(line.end) ? 2 : 1;
            style = line.state;
            previousEnd = line.end;
            p = line.next;
            // The text ran out before the page did: the rest is taken whole, and the break
            // candidates are ignored.
            if (p[0] == 0) {
                pageEnd = line.end;
                endStyle = style;
                break;
            }
        }
        if (pageEnd == nullptr) {
            // Full with text left: a blank line, else a hard break, else the last line's end.
            if (haveBlank) {
                // Moves p back. If the blank line was the eighth of ten, the page keeps seven
                // lines, and the ninth and tenth are laid out again at the top of the next page.
                pageEnd = blank.end, p = blank.resume, endStyle = blank.style;
            } else if (haveHard) {
                pageEnd = hard.end, p = hard.resume, endStyle = hard.style;
            } else {
                // p already stands at the start of the next line, so only the end and the style
                // need setting.
                pageEnd = previousEnd, endStyle = style;
            }
        }
        appendPage(start, pageEnd, packStyle(startStyle), packStyle(endStyle), pageNo++, ordinal, kind, language);
        // Needed after stepping back: style ran on to the last line laid out, while the next page
        // starts at the chosen break.
        style = endStyle;
    } while (p[0] != 0);
    return pageNo;
}

void GuiMainQuestWindow::showPage() {
    if (current_ == nullptr) {
        // A record with no open step: empty body and counters.
        pageCounter_[0] = stepCounter_[0] = 0;
        if (body_) body_->textId = nullptr;
        return;
    }
    // The mask keeps the index inside the eight entries of stepPages_.
    const std::int32_t count = stepPages_[current_->stepOrdinal & 7];
    const std::string page = resolvedText("$m_atcl_page00");
    // Padded to two digits once the total has two: page 3 of 12 reads "03/12", page 3 of 5 reads
    // "3/5". The buffer holds 16 bytes, so an overlong word cuts the numbers off.
    std::snprintf(pageCounter_, sizeof pageCounter_, count >= 10 ? "%s %02d/%d" : "%s %d/%d", page.c_str(),
                  current_->pageNumber + 1, count);
    const std::string step = resolvedText("$f_qmtxt_03");
    std::snprintf(stepCounter_, sizeof stepCounter_, openStepCount_ >= 10 ? "%s %02d/%d" : "%s %d/%d", step.c_str(),
                  current_->stepOrdinal + 1, openStepCount_);
    for (GuiLabel* label : {pageCounterLabel_, stepCounterLabel_}) {
        if (label == nullptr) continue;
        const char* text = label == pageCounterLabel_ ? pageCounter_ : stepCounter_;
        if (GuiFontLabel* glyphs = label->asFontLabel())
            glyphs->setText(text);
        else
            label->textId = text;
        label->flags |= kObjectDirty;
    }
    const bool big = bigFont();
    const float x = picture_ ? 638.0f : (big ? 235.0f : 354.0f);
    if (body_) {
        body_->boxWidth = (main::getLanguage() != 0 ? 20 : 19) * (big ? 20 : 27);
        // Points into the page itself, so the page must outlive its stay in the body label.
        body_->textId = current_->text.c_str();
        body_->position = Vector(x, kind_ == 0 ? 71.0f : 95.0f, 0.0f, 1.0f);
        body_->flags |= kObjectDirty;
        body_->update(0.0f);
    }
    if (caption_) {
        caption_->position.x = x;
        // Kept in a member because the label is given only a pointer to the characters.
        captionText_ = resolvedText(questlog::stepCaption(current_->stepKind));
        caption_->textId = captionText_.c_str();
        caption_->flags |= kObjectDirty;
        caption_->update(0.0f);
    }
}

// Works as "next" until the last page is reached, and only there closes the window.
void GuiMainQuestWindow::decidePage() {
    if (first_ == nullptr) return;
    if (pageCount_ > 1 && current_ != last_) {
        nextPage();
        return;
    }
    close(false);
    playMenuSE(kSoundClose);
}

void GuiMainQuestWindow::previousPage() {
    if (pageCount_ < 2 || pageIndex_ == 0 || current_ == nullptr) return;
    QuestWindowPage* previous = current_->previous;
    // Inside a step the text is swapped at once; crossing into another step goes through
    // previousStep and its page turn. Passing false lands on that step's last page, so paging back
    // reads continuously.
    if (previous != nullptr && previous->stepOrdinal == current_->stepOrdinal) {
        current_ = previous;
        --pageIndex_;
        showPage();
        onRefreshKeyGuide();
        playMenuSE(kSoundPage);
        return;
    }
    previousStep(false);
}

void GuiMainQuestWindow::nextPage() {
    if (pageCount_ < 2 || current_ == nullptr || current_ == last_) return;
    QuestWindowPage* next = current_->next;
    if (next != nullptr && next->stepOrdinal == current_->stepOrdinal) {
        current_ = next;
        ++pageIndex_;
        showPage();
        onRefreshKeyGuide();
        playMenuSE(kSoundPage);
        return;
    }
    nextStep();
}

// Walks back to the step before, counting index along. With three pages in step 0 and two in step
// 1, index 4 goes to 2, or on to 0 when toFirstPage is set.
void GuiMainQuestWindow::previousStep(bool toFirstPage) {
    if (openStepCount_ < 2 || pageIndex_ == 0 || current_ == nullptr) return;
    QuestWindowPage* p = current_;
    std::int32_t index = pageIndex_;
    while (p != nullptr && p->stepOrdinal == current_->stepOrdinal) p = p->previous, --index;
    // Already in the first step: nothing has been committed yet, so page and index stay as they
    // were.
    if (p == nullptr) return;
    if (toFirstPage)
        while (p->previous != nullptr && p->previous->stepOrdinal == p->stepOrdinal) p = p->previous, --index;
    current_ = p;
    pageIndex_ = index;
    playMenuSE(kSoundPage);
    // current_ is the new page from here on, but the labels keep the old text until pageTurn calls
    // showPage after action -2 has run out.
    turning_ = true;
    if (caption_) caption_->playAction(std::uint32_t(-2));
    if (body_) body_->playAction(std::uint32_t(-2));
}

// Lands on the first page of the following step; from the last step the walk runs off the list and
// changes nothing.
void GuiMainQuestWindow::nextStep() {
    if (openStepCount_ < 2 || current_ == nullptr || current_ == last_) return;
    QuestWindowPage* p = current_;
    std::int32_t index = pageIndex_;
    while (p != nullptr && p->stepOrdinal == current_->stepOrdinal) p = p->next, ++index;
    if (p == nullptr) return;
    current_ = p;
    pageIndex_ = index;
    playMenuSE(kSoundPage);
    turning_ = true;
    if (caption_) caption_->playAction(std::uint32_t(-2));
    if (body_) body_->playAction(std::uint32_t(-2));
}

// Carries a step change through its two halves, one call at a time: wait for action -2, swap the
// text and start -1, then wait for -1 and clear turning_.
void GuiMainQuestWindow::pageTurn() {
    if (!turning_ || body_ == nullptr) {
        turning_ = false;
        return;
    }
    if (body_->isActionPlaying(std::uint32_t(-2))) {
        if (body_->isAnyActionPlaying(0)) return;
        showPage();
        onRefreshKeyGuide();
        for (GuiActionObject* o : {static_cast<GuiActionObject*>(caption_), static_cast<GuiActionObject*>(body_)}) {
            if (o == nullptr) continue;
            // Stopping -2 is what sends the next call past this branch; left registered, it would
            // be taken again.
            o->stopAction(std::uint32_t(-2));
            o->playAction(std::uint32_t(-1));
        }
        return;
    }
    if (body_->isAnyActionPlaying(0)) return;
    if (caption_) caption_->stopAction(std::uint32_t(-1));
    body_->stopAction(std::uint32_t(-1));
    turning_ = false;
}

// Rebuilds the header from the position, so it has to run after each change of current_.
void GuiMainQuestWindow::onRefreshKeyGuide() {
    header_.clear();
    if (first_ != nullptr && current_ != nullptr) {
        GuiTextBuffer buffer;
        if (pageCount_ > 1) {
            if (openStepCount_ > 1) buffer.append("$f_quest_but_01");
            if (stepPages_[current_->stepOrdinal & 7] > 1)
                buffer.append(db::hasDatabaseConfig() && db::getConfigFlag(26) ? "$m_fltu_btn_03" : "$m_fltu_btn_02");
        }
        // Matches decidePage: one hint while deciding turns the page, another on the last page,
        // where it closes the window.
        buffer.append(current_ != last_ ? "$m_fltu_btn_00" : "$m_fltu_btn_01");
        header_ = buffer.text();
    }
    // Also sent when empty, which clears a header left from before.
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText(header_.c_str());
}

}  // namespace vireo::gui
