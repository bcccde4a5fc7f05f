/*
 * Compiles a line-based text description of a GUI resource into its binary block, and checks that
 * a block holds the parts GUI code looks up by number. A check opens a private copy of the bytes
 * with the GUI's own provider, builds the trees it needs and returns an empty string, or one
 * phrase naming the first thing wanting. The compiler fills one resource from top to bottom, lines
 * that extend a component, action or parts set acting on the one added last; it then serialises
 * the resource, runs the general check and writes the output only if that passes.
 */
#include "GuiCommand.h"

#include "TextSource.h"

#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiMainScrollBar.h>
#include <app/common/gui/component/GuiMainShopBg.h>
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/GuiStatusIconQueue.h>
#include <app/common/gui/product/hud/GuiFieldPartyChange.h>
#include <app/common/gui/product/hud/GuiMissionTitle.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/product/tarka/field/BulletinBoardMenu.h>
#include <app/common/gui/product/tarka/field/InformationMenu.h>
#include <app/common/gui/product/tarka/field/TimeTableMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>
#include <writers/GuiResourceWriter.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vireo::pack {
namespace {

namespace gr = guiresource;

// Reads a word as a whole number within low and high, both included. The value goes through a long
// long first because std::int64_t may be a different type of the same size, whose address
// parseWholeWord could not take. On failure out keeps its old value, so a caller's default
// survives.
bool whole(const std::string& word, long long low, long long high, std::int64_t* out) {
    long long v = 0;
    if (!parseWholeWord(word, low, high, &v)) return false;
    *out = v;
    return true;
}
// Reads a colour word with the same contract as whole. The upper bound 0xFFFFFFFF makes the cast
// to 32 bits lossless, so a longer word is refused instead of losing its top digits.
bool colour(const std::string& word, std::uint32_t* out) {
    long long v = 0;
    if (!parseWholeWord(word, 0, 0xFFFFFFFFll, &v, 16)) return false;
    *out = std::uint32_t(v);
    return true;
}

// The provider prepares the block in place: it works on a copy, kept beside it. Its notice
// lines would reach standard error, which carries only the tool's own messages.
struct QuietProvider {
    // Declared before provider on purpose: members are built in order and destroyed in reverse, so
    // the bytes the provider points into exist before it and outlast it. The vector must not be
    // resized once the provider stands, since that could move the bytes.
    std::vector<std::uint8_t> block;
    std::unique_ptr<gui::GuiResourceProvider> provider;
    // The caller's bytes are copied and stay unchanged, so one block can be handed to several
    // checks in turn, each starting from the unprepared data.
    QuietProvider(const std::uint8_t* data, std::size_t size) : block(data, data + size) {
        auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
        // The printer is one shared instance, so its former state is remembered and put back
        // rather than simply switched on: a caller that had already silenced it finds it still
        // silent.
        const bool printing = printer->IsEnabled();
        printer->SetEnabled(false);
        provider = std::make_unique<gui::GuiResourceProvider>(block.data(), block.size(), 0, "check");
        printer->SetEnabled(printing);
    }
    // The constructor reports a refused block only through this. Callers ask it before they read a
    // stamp, count roots or build a tree.
    bool valid() const { return provider->isValid(); }
};

}  // namespace

// The general check, which knows nothing of what a block is for: each root must build a tree and
// each 3-D effect in it must name an effect. A block without roots passes, as the loop then has
// nothing to refuse. guiCommand runs this on its own output before writing it.
std::string checkGuiResource(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    gui::GuiResourceProvider& provider = *quiet.provider;
    for (std::uint32_t root = 0; root < provider.rootCount(); ++root) {
        // The tree is owned here and freed at the end of each round, while the provider it came
        // from is still alive.
        std::unique_ptr<gui::GuiActionObject> tree(provider.createPartsFrom(std::int32_t(root), 0));
        if (!tree) return "root " + std::to_string(root) + " builds nothing";
        // A 3-D primitive plays the effect its part names: a nameless one shows nothing.
        std::vector<gui::GuiActionObject*> open{tree.get()};
        // Walks the tree with an explicit stack instead of recursion, so a deeply nested resource
        // costs heap memory and not call stack. Each object is pushed once, as a child of its
        // parent, and the stack only borrows the pointers.
        while (!open.empty()) {
            gui::GuiActionObject* at = open.back();
            open.pop_back();
            gui::GuiPrimitive* primitive = at->asPrimitive();
            gui::GuiPrimitive3D* effect = primitive ? primitive->asPrimitive3D() : nullptr;
            // Tests the first character for the terminator, which is enough to tell an empty name.
            // Objects that are no primitive, or a primitive of another kind, leave effect null and
            // are passed over.
            if (effect && effect->effectName.c_str()[0] == 0)
                return "a 3-D effect part of root " + std::to_string(root) + " names no effect";
            for (gui::GuiActionObject* c = at->getFirstChild(); c != nullptr; c = c->getNextSibling()) open.push_back(c);
        }
    }
    return "";
}

// Lays each listed text out with a real glyph label and refuses the first one that loses
// characters. The tables need not hold every id: one found in neither form is skipped, so a
// partial set of texts can be checked on its own.
std::string checkGlyphTexts(const gui::GuiTxtResManager& tables) {
    // The ids the game resolves and lays out in glyphs (gui::util::setFontLabelText and the
    // common window's titles); its other glyph-font texts are numbers and marks.
    static const char* const kGlyphTexts[] = {"$f_bltn_fix10", "$f_bltn_fix11", "$f_mtxt_17",    "$f_mtxt_18",
                                              "$f_abi_mtxt_02", "$f_ite_mtxt_06", "$f_sns_mtxt_01", "$f_ite_mtxt_03",
                                              "$f_abi_mtxt_00", "$f_sho_mtxt_10", "$f_mtxt_19",     "$f_mtxt_20",
                                              "$m_atcl_head00", "$m_atcl_mong00", "$m_atcl_mong01", "$m_atcl_mong02",
                                              "$title_easy",    "$title_normal", "$title_hard",   "$f_qmtxt_00",
                                              "$f_qmtxt_01",    "$f_qmtxt_02",   "$f_qmtxt_03",   "$m_atcl_page00",
                                              "$f_qdetail_11", "$talk_log"};
    // Every glyph order holds the same letters and digits: one sheet of 56 like glyphs shows
    // what any sheet lays out.
    gr::Resource resource;
    resource.version = 1003;
    resource.parts = gr::glyphSheetParts(gr::GlyphSheet{});
    const gr::Written written = gr::writeResource(resource);
    // The sheet is made in memory by the same writer guiCommand uses and then read back by the
    // provider, so the label works on a genuine resource without any input file.
    QuietProvider sheet(written.bytes.data(), written.bytes.size());
    if (!sheet.valid()) return "the glyph sheet the check lays out with is refused";
    // One label serves all the ids, since setText replaces what it shows. It holds a pointer to
    // the provider of sheet and is declared after it, so it is destroyed first.
    gui::GuiFontLabel label(sheet.provider.get(), 0, nullptr);
    for (const char* id : kGlyphTexts) {
        // A plain table holds its texts as they are, a packed one gives a decoded copy.
        std::string shown;
        // The plain lookup comes first because its text can be read in place; a null text there
        // counts as an empty one. Only when it finds nothing is the decoded form asked for.
        if (const gui::TextEntry* entry = tables.findEntry(id)) {
            shown = entry->text ? entry->text : "";
        } else if (char* text = tables.decodeText(id)) {
            shown = text;
            // The decoded text belongs to this function and goes back through the manager's own
            // release call. That must come after the assignment to shown, which takes the copy
            // used from here on.
            gui::GuiTxtResManager::freeText(text);
        } else {
            continue;
        }
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: "$abc" is refused, while "A$" goes on to the layout. It stands before
        // setText so that such a text gets this message and not a count of missing glyphs.
        if (shown.rfind("$", 0) == 0) return std::string(id) + " is shown in glyphs but reads as a text id";
        label.setText(shown.c_str());
        // The label itself counts the characters it had no glyph for, so the rule of which
        // characters exist stays in the GUI code and is not repeated here.
        const std::int32_t lost = label.skippedCount();
        if (lost != 0)
            return std::string(id) + " is shown in glyphs, which lack " + std::to_string(lost) + " of its characters (\"" +
                   shown + "\"; the glyphs are capitals, digits and marks)";
    }
    return "";
}

// Demands all four parts, since a window takes its body from one and its border from another. The
// bodies need only build; the borders must also contain the nine-grid they are drawn with.
std::string checkSystemWindowParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // The body and border of the plain windows (65, 63) and of the windows of kind 2 (433,
    // 434: the pause choice and the quit confirmation); without them a window builds empty.
    for (const std::int32_t id : {65, 63, 433, 434}) {
        std::unique_ptr<gui::GuiActionObject> parts(quiet.provider->createParts(id));
        if (!parts)
            return "no system window " + std::string(id == 65 || id == 433 ? "body" : "border") + " parts " +
                   std::to_string(id);
        // A border draws through its nine-grid, which also gives the design size.
        bool grid = false;
        // Only the direct children are searched. A child that is no primitive gives a null
        // pointer, for which dynamic_cast yields null, so labels and plain containers beside the
        // nine-grid do no harm.
        for (gui::GuiActionObject* c = parts->getFirstChild(); c != nullptr; c = c->getNextSibling())
            grid = grid || dynamic_cast<gui::GuiPrimitiveNineGrid*>(c->asPrimitive()) != nullptr;
        if ((id == 63 || id == 434) && !grid) return "the system window border " + std::to_string(id) + " has no nine-grid";
    }
    return "";
}

// Finds the root a choice menu takes its rows from and demands a label in it that can show the
// entry's text. Both the format of the block and the entry name decide the root, so the same bytes
// may pass under one name and fail under another.
std::string checkChoiceMenuParts(const std::string& entry, const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // An old-format resource gives every row from root 1; a newer one from the root the menu
    // names (1 in "gr_btlpanel01", 0 in "gr_panel").
    const bool oldFormat = quiet.provider->formatWord() < 2;
    // The test groups as (old format or "gr_btlpanel01") ? 1 : 0. A block with format word 1 gives
    // row 1 whatever its name; with format word 2, "gr_btlpanel01" still gives 1 and "gr_panel"
    // gives 0.
    const std::int32_t row = oldFormat || entry == "gr_btlpanel01" ? 1 : 0;
    // A root position past the last builds from the first root: no row either.
    std::unique_ptr<gui::GuiActionObject> tree(
        std::uint32_t(row) < quiet.provider->rootCount() ? quiet.provider->createPartsFrom(row, -1) : nullptr);
    if (!tree) return "no choice menu row (root " + std::to_string(row) + ")";
    // A bare button's own label shows no entry: the menu takes the art's.
    auto* button = dynamic_cast<gui::GuiButton*>(tree.get());
    // Stays null when the row is no button or its flag for an own label is clear. In that case no
    // label is passed over by the search below.
    const gui::GuiLabel* own = button && (button->buttonFlags & gui::GuiButton::kOwnLabel) ? button->label : nullptr;
    std::vector<gui::GuiActionObject*> open{tree.get()};
    while (!open.empty()) {
        gui::GuiActionObject* at = open.back();
        open.pop_back();
        // The first label other than the button's own settles the check, at whatever depth it
        // sits. The root itself is examined too, so a row that is a bare label passes.
        if (at != own && at->asComponent() && dynamic_cast<gui::GuiLabel*>(at->asComponent())) return "";
        for (gui::GuiActionObject* c = at->getFirstChild(); c != nullptr; c = c->getNextSibling()) open.push_back(c);
    }
    return "the choice menu row (root " + std::to_string(row) + ") has no label for its entry";
}

// Handles two unrelated resources by entry name: "gr_btl_bar01" must have the style box, the gauge
// with its pieces and the separator, and returns from its own branch; another name is taken for
// the resource of the battle command body.
std::string checkBattleMenuParts(const std::string& entry, const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    if (entry == "gr_btl_bar01") {
        std::unique_ptr<gui::GuiActionObject> box(quiet.provider->createParts(2065));
        if (!box) return "no battle style box parts 2065";
        // The GP gauge: its ring, cost and gain arcs each hold an arc, its digit group ten digits.
        std::unique_ptr<gui::GuiActionObject> gauge(quiet.provider->createParts(1951));
        if (!gauge) return "no GP gauge parts 1951";
        for (const std::int32_t id : {1969, 2047, 2077, 2282, 2283, 2284, 2285}) {
            gui::GuiActionObject* part = gui::GuiActionObject::findById(gauge.get(), id);
            // An arc counts either as the numbered part itself or as that part's first child. An
            // arc deeper down, or behind another child, is not accepted.
            gui::GuiActionObject* arc = part ? part->getFirstChild() : nullptr;
            if (!part || !(gui::util::asArc(part) || (arc && gui::util::asArc(arc))))
                return "the GP gauge has no arc " + std::to_string(id);
        }
        // A missing group 2172 is reported as a lack of its first digit 2179, because the null
        // test sits inside the loop. Looking in the group and not in the whole gauge refuses a
        // digit part that stands elsewhere.
        gui::GuiActionObject* digits = gui::GuiActionObject::findById(gauge.get(), 2172);
        for (const std::int32_t id : {2179, 2176, 2173, 2177, 2182, 2181, 2175, 2178, 2180, 2174})
            if (!digits || !gui::GuiActionObject::findById(digits, id))
                return "the GP gauge's digit group has no digit " + std::to_string(id);
        std::unique_ptr<gui::GuiActionObject> separator(quiet.provider->createParts(2209));
        return separator ? "" : "no GP gauge separator 2209";
    }
    std::unique_ptr<gui::GuiActionObject> body(quiet.provider->createParts(2160));
    if (!body) return "no battle command body parts 2160";
    // The hold flash and the four slots' anchors sit inside the body.
    for (const std::int32_t id : {2347, 1207, 2190, 2219, 2161})
        if (gui::GuiActionObject::findById(body.get(), id) == nullptr)
            return "the battle command body has no part " + std::to_string(id);
    return "";
}

// Builds a table of needed parts from the entry name and the block's stamp, then runs one loop
// over it. A new requirement normally means a new row in the table; the two extra tests inside the
// loop apply to particular parts that must also hold a certain number of children.
std::string checkHudParts(const std::string& entry, const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    struct Need {
        std::int32_t parts;
        std::vector<std::int32_t> inside;
    };
    // One name selects the notices; another is checked as the cinematic resource. The flag also
    // picks the word used in the message about a missing part.
    const bool banner = entry == "gr_btlparts01";
    std::vector<Need> needs = banner ? std::vector<Need>{{810, {850, 1024}}, {2117, {}}, {1500, {15003}}, {1365, {13652}},
                                                      {2892, {2894}}, {2749, {2750, 2751, 2753}}}
                                     : std::vector<Need>{{193, {194, 195}}, {116, {}}, {117, {}}, {199, {}}, {201, {}},
                                                         {gui::GuiMissionTitle::kBannerParts, {}}};
    // The party change notice's title, rows and entries (caption, name, role, face), which a
    // resource stamped later than 2009061000 must have.
    if (banner && quiet.provider->stamp() > gui::GuiFieldPartyChange::kRowStamp)
        needs.insert(needs.end(), {{1215, {}}, {1213, {}}, {1214, {}}, {1177, {1190, 1191, 1181, 1187}},
                                   {1192, {1204, 1203, 1201, 1199}}});
    for (const Need& need : needs) {
        // Each part is built afresh and released before the next, and the ids of its row are
        // sought only inside it. A piece present in the block but under another part therefore
        // does not count.
        std::unique_ptr<gui::GuiActionObject> part(quiet.provider->createParts(need.parts));
        if (!part) return "no " + std::string(banner ? "notice" : "cinematic") + " parts " + std::to_string(need.parts);
        for (const std::int32_t id : need.inside)
            if (gui::GuiActionObject::findById(part.get(), id) == nullptr)
                return "parts " + std::to_string(need.parts) + " have no part " + std::to_string(id);
        if (need.parts == gui::GuiMissionTitle::kBannerParts) {
            // Five lines of the banner's text; a resource stamped for the sign has it last.
            const bool signed_ = quiet.provider->stamp() > gui::GuiMissionTitle::kBannerSignStamp;
            std::int32_t labels = 0;
            for (gui::GuiActionObject* c = part->getFirstChild(); c != nullptr; c = c->getNextSibling())
                labels += gui::util::asFontLabel(c) ? 1 : 0;
            const std::int32_t wanted = signed_ ? 6 : 4;
            if (labels < wanted)
                return "the performance banner 272 has " + std::to_string(labels) + " glyph labels of " +
                       std::to_string(wanted);
        }
        if (need.parts == 2117) {
            // Counts direct children of whatever kind. Four or more pass, so additional decoration
            // does not make the notice invalid.
            int children = 0;
            for (gui::GuiActionObject* c = part->getFirstChild(); c != nullptr; c = c->getNextSibling()) ++children;
            if (children < 4) return "the count notice 2117 has " + std::to_string(children) + " lines of 4";
        }
    }
    return "";
}

// Checks the help bar's tree 60 and the pieces that are looked up within it.
std::string checkHelpBarParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> bar(quiet.provider->createParts(60));
    if (!bar) return "no help bar parts 60";
    for (const std::int32_t id : {61, 66, 67, 71})
        if (!gui::GuiActionObject::findById(bar.get(), id)) return "the help bar lacks its part " + std::to_string(id);
    // The inner lookup cannot give null here, because the loop above has already returned if part
    // 66 was missing. Label 795 must lie below 66, not merely somewhere in the bar.
    if (!gui::GuiActionObject::findById(gui::GuiActionObject::findById(bar.get(), 66), 795))
        return "the help bar's title holder 66 lacks its label 795";
    return "";
}

// Checks the single label that receives the day. It must be a GuiTextLabel: an object with the
// right number but of another class makes the cast null and is refused like a missing one.
std::string checkMainMenuInfoParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // The main menu's top page writes the world clock's day into the label of this part.
    std::unique_ptr<gui::GuiActionObject> info(quiet.provider->createParts(3144));
    if (!info) return "no main menu information parts 3144";
    if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(info.get(), 3151)))
        return "the main menu information parts 3144 have no label 3151";
    return "";
}

// Checks two independent trees, each against its own list of numbers. Only the presence of the
// parts is tested, not their class.
std::string checkFieldBoardParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // The list member does not own its numbers. Initialising the array with nested braces keeps
    // them alive as long as trees itself, but a list assigned to such a member later would dangle
    // at the end of that statement.
    struct Tree {
        std::int32_t root;
        std::initializer_list<std::int32_t> parts;
    };
    // The code dial's window, size graphic, title and its four places; the direction board's
    // frames, picture box, labels and side marks.
    const Tree trees[] = {
        {2770, {2778, 2798, 2800, 2801, 2802, 2803, 2804, 2805, 2806, 2807, 2808, 2809, 2810, 2811, 2844, 2846,
                2849, 2851, 2854, 2856, 2859, 2861}},
        {2746, {2754, 2755, 2758, 2760, 2766, 2767, 2768, 2769, 2974, 2975, 2976}},
    };
    for (const Tree& t : trees) {
        std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createParts(t.root));
        if (!tree) return "no parts " + std::to_string(t.root);
        for (std::int32_t id : t.parts)
            if (!gui::GuiActionObject::findById(tree.get(), id))
                return "the parts " + std::to_string(t.root) + " lack their part " + std::to_string(id);
    }
    return "";
}

// Asks for the member change parts without looking at the block's stamp, unlike checkHudParts,
// which wants them only past a certain stamp. The lists differ as well: the captions 1219 to 1221
// and the second parts 1188 and 1200 are asked for only here.
std::string checkMemberChangeParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    struct Tree {
        std::int32_t root;
        std::initializer_list<std::int32_t> parts;
    };
    // The frame with its captions; each change kind's member part and second part.
    const Tree trees[] = {{1215, {1219, 1220, 1221}}, {1177, {1188, 1190, 1191}}, {1192, {1200, 1203, 1204}},
                          {1213, {}}, {1214, {}}};
    // An empty list, as for 1213 and 1214, means that the part itself must build and nothing more
    // is asked of it.
    for (const Tree& t : trees) {
        std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createParts(t.root));
        if (!tree) return "no parts " + std::to_string(t.root);
        for (std::int32_t id : t.parts)
            if (!gui::GuiActionObject::findById(tree.get(), id))
                return "the parts " + std::to_string(t.root) + " lack their part " + std::to_string(id);
    }
    return "";
}

// Builds the shop backdrop as the GUI class does and then looks in it for the pieces the menu of
// this picture set uses. The set number only selects the lists; a set without a branch of its own
// passes as soon as the backdrop has a child.
std::string checkShopPictureSet(std::int32_t set, const std::uint8_t* data, std::size_t size) {
    namespace tf = gui::tarka::field;
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    gui::GuiMainShopBg backdrop;
    backdrop.build(quiet.provider.get());
    if (!backdrop.getFirstChild()) return "its backdrop builds nothing";
    // True only for an object that exists, is a component and is a label. Each step guards the
    // next one against a null pointer.
    const auto label = [&](std::int32_t id) {
        gui::GuiActionObject* found = gui::GuiActionObject::findById(&backdrop, id);
        gui::GuiComponent* c = found ? found->asComponent() : nullptr;
        return c && c->asLabel();
    };
    // The lists stand for three strengths of demand: parts must be found in the backdrop, labels
    // must also be labels there, and roots must build on their own with createParts because copies
    // are made of them. Lists left empty cost nothing in the loops below.
    std::vector<std::int32_t> parts, labels, roots;
    if (set == tf::TimeTableMenu::kPictureSet) {
        // The menu's own table is used, so a part added there is checked here without another
        // change. The other menus likewise lend their constants where they have them.
        parts.assign(std::begin(tf::TimeTableMenu::kBoardParts), std::end(tf::TimeTableMenu::kBoardParts));
    } else if (set == tf::TsyColosseumMenu::kPictureSet) {
        labels = {tf::TsyColosseumMenu::kTitlePart, tf::TsyColosseumMenu::kKeyGuidePart};
        for (const auto& slot : tf::TsyColosseumMenu::kSlotParts)
            for (std::int32_t p = 0; p < tf::TsyColosseumMenu::kSlotPartCount; ++p) {
                // A slot's frame and its two unmarked pieces need only exist, whereas each other
                // position of the slot must be a label. A new position in a slot is thus taken for
                // a label until it is listed here.
                const bool plain = p == tf::TsyColosseumMenu::kFrame || p == tf::TsyColosseumMenu::kUnmarked1 ||
                                   p == tf::TsyColosseumMenu::kUnmarked2;
                (plain ? parts : labels).push_back(slot[p]);
            }
    } else if (set == tf::InformationMenu::kPictureSet) {
        labels = {tf::InformationMenu::kTitlePart, tf::InformationListImpl::kTextLabel};
        roots = {tf::InformationListImpl::kTitleDecoration, tf::InformationListImpl::kTextPart};
    } else if (set == tf::BulletinBoardMenu::kPictureSet) {
        using B = tf::BulletinBoardMenu;
        parts = {B::kDetailPart,       B::kBoardTitlePart,     B::kSingleTitlePart, B::kMarkerPart,
                 B::kDetailFramePart,  B::kConditionMarkPart,  B::kProgressGroupPart, B::kOwnedNotePart};
        labels = {B::kNamePart,      B::kRankPart,     B::kClientPart, B::kConditionPart, B::kItemConditionPart,
                  B::kProgressPart,  B::kRewardPart,   403,            438,               365,
                  368,               430};
    } else if (set == 31) {
        roots = {0, 1, 2, 3};
    } else if (set == 32) {
        roots = {1679, 1688, 1694, 1683, 1704, 1706, 1699, 1710, 1708, 1697};
        labels = {1685, 1703, 1709, 1698};
    }
    for (const std::int32_t id : parts)
        if (!gui::GuiActionObject::findById(&backdrop, id)) return "no part " + std::to_string(id);
    for (const std::int32_t id : labels)
        if (!label(id)) return "no label " + std::to_string(id);
    for (const std::int32_t id : roots) {
        // The copy is thrown away at once; building it is the whole test. Finding the id inside
        // the backdrop would not be enough, as the part must be one that createParts can build by
        // itself.
        std::unique_ptr<gui::GuiActionObject> copy(quiet.provider->createParts(id));
        if (!copy) return "no top-level part " + std::to_string(id) + " to copy";
    }
    return "";
}

// Checks the one tree of the loading screen: its labels, then a part that may be of any class.
std::string checkNowLoadingParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createParts(155));
    if (!tree) return "no parts 155";
    std::vector<std::int32_t> labels = {230, 231};
    // Adds two rows of eleven labels: i = 0 gives 156 and 201, i = 10 gives 166 and 211. With the
    // first two that makes 24 numbers.
    for (std::int32_t i = 0; i < 11; ++i) labels.insert(labels.end(), {156 + i, 201 + i});
    for (const std::int32_t id : labels)
        if (!dynamic_cast<gui::GuiLabel*>(gui::GuiActionObject::findById(tree.get(), id)))
            return "the parts 155 have no label " + std::to_string(id);
    if (!gui::GuiActionObject::findById(tree.get(), 226)) return "the parts 155 lack their part 226";
    return "";
}

// Looks at position and not at a number: the first root's last child must be the glyph label. A
// piece appended after it in the resource would break this, even with the label still present.
std::string checkPauseBannerParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createPartsFrom(0, -1));
    if (!tree) return "no first tree";
    // A tree without children gives a null pointer here, which the cast passes on, so it is
    // refused with the same message.
    if (!dynamic_cast<gui::GuiFontLabel*>(tree->getLastChild())) return "the first tree's last part is no glyph label";
    return "";
}

// Accepts a block without markers, but not a marker that is only an empty shell, because that one
// would be used and show nothing. Each of the two numbers is judged alone, so having just one is
// allowed.
std::string checkBriefingMarkerParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Without them the briefing box has no markers; a marker shows only with a child.
    for (std::int32_t id : {1006, 1007}) {
        std::unique_ptr<gui::GuiActionObject> marker(quiet.provider->createParts(id));
        if (marker && !marker->getFirstChild()) return "the briefing marker " + std::to_string(id) + " has no child";
    }
    return "";
}

// The panel as a whole is optional, its pieces are not: once 717 builds, all six numbers must be
// found and the face group must be large enough.
std::string checkTalkLogParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Without a panel the log shows its lines alone; a panel must be whole.
    std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createParts(717));
    if (!tree) return "";
    for (std::int32_t id : {2193, 1336, 1338, 718, 719, 1342})
        if (!gui::GuiActionObject::findById(tree.get(), id)) return "the talk log panel lacks its part " + std::to_string(id);
    // Counts the rectangles among the group's direct children; other objects between them are
    // passed over. The lookup of 1342 can be followed without a null test because the loop above
    // has just found it. Fourteen is the least number, so more faces pass.
    std::int32_t faces = 0;
    for (gui::GuiActionObject* face = gui::GuiActionObject::findById(tree.get(), 1342)->getFirstChild(); face;
         face = face->getNextSibling())
        faces += gui::util::asRectangle(face) ? 1 : 0;
    if (faces < 14) return "the talk log's face group holds " + std::to_string(faces) + " face rectangles, not 14";
    return "";
}

// Accepts a block without the plate, but checks the kind of each piece when it is there, since an
// object of the wrong class would be as useless as none.
std::string checkMissionTargetParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Without a plate the target icon draws nothing; present, its caption is a glyph label
    // (the icon writes its text into no other kind) beside the two frames that grow with it.
    std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createParts(1354));
    if (!tree) return "";
    // Searches the plate's direct children only, unlike findById, so a piece nested one level
    // deeper is not accepted. The result may be null and goes straight into asFontLabel and
    // asNineGrid, which are relied on to answer null with null.
    auto child = [&](std::int32_t id) -> gui::GuiActionObject* {
        for (gui::GuiActionObject* at = tree->getFirstChild(); at; at = at->getNextSibling())
            if (at->partsId == id) return at;
        return nullptr;
    };
    if (!gui::util::asFontLabel(child(1357))) return "the mission target plate 1354 has no glyph label 1357";
    for (std::int32_t id : {1355, 1356})
        if (!gui::util::asNineGrid(child(id)))
            return "the mission target plate 1354 has no nine-grid " + std::to_string(id);
    return "";
}

// Each frame is judged for itself: an absent one is skipped, and one that builds must hold a
// nine-grid at some depth.
std::string checkShutterFrameParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Without them the navigation map's shutter label draws its text alone; present, each
    // holds the nine-grid the label copies.
    for (std::int32_t id : {1277, 1294}) {
        std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createParts(id));
        if (!tree) continue;
        bool grid = false;
        // A lambda has no name to call itself by, so it receives itself as self. It tests an
        // object, then its children, then its siblings. The shared flag grid ends the loops at all
        // levels as soon as one nine-grid is found, so a later object cannot reset it to false.
        auto find = [&](auto&& self, gui::GuiActionObject* at) -> void {
            for (; at && !grid; at = at->getNextSibling()) {
                grid = gui::util::asNineGrid(at) != nullptr;
                if (!grid) self(self, at->getFirstChild());
            }
        };
        find(find, tree.get());
        if (!grid) return "the shutter label's frame " + std::to_string(id) + " holds no nine-grid";
    }
    return "";
}

// The two name labels are found by their place in the tree and not by number, so the order of the
// root's children is part of the format. Inserting a child before them would shift both names.
std::string checkSubLocationParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createPartsFrom(0, -1));
    if (!tree) return "no first part";
    // Name B is the label first in the root's second child, name A the one in its third.
    gui::GuiActionObject* second = tree->getFirstChild() ? tree->getFirstChild()->getNextSibling() : nullptr;
    gui::GuiActionObject* third = second ? second->getNextSibling() : nullptr;
    for (gui::GuiActionObject* holder : {second, third}) {
        gui::GuiComponent* first = holder && holder->getFirstChild() ? holder->getFirstChild()->asComponent() : nullptr;
        if (!first || !first->asLabel())
            return std::string("the caption's ") + (holder == second ? "second" : "first") +
                   " name has no label first in its child " + (holder == second ? "2" : "3");
    }
    return "";
}

// Demands a glyph label somewhere in parts 0, with neither its number nor its place fixed.
std::string checkMissionTitleParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> tree(quiet.provider->createParts(0));
    if (!tree) return "no parts 0";
    struct Finder {
        // Walks a chain of siblings in the loop and goes down by recursion, ending at the first
        // glyph label. A null pointer gives false at once, so a childless object needs no test of
        // its own. A local struct is used because a function cannot be defined inside another.
        static bool glyphLabel(gui::GuiActionObject* object) {
            for (; object; object = object->getNextSibling())
                if (gui::util::asFontLabel(object) || glyphLabel(object->getFirstChild())) return true;
            return false;
        }
    };
    if (!Finder::glyphLabel(tree.get())) return "the parts 0 hold no glyph label for the title";
    return "";
}

// Lays out one string with each character that a number may need and counts the glyphs that have a
// picture. It does not say which character is missing, only how many are there.
std::string checkCharaNumberGlyphs(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    static const char kNumber[] = "-0123456789";
    gui::GuiFontLabel label;
    label.setSheet(quiet.provider.get());
    label.setText(kNumber);
    // A glyph the sheet lacks is laid out without a picture.
    std::int32_t pictured = 0;
    for (std::int32_t i = 0; i < label.glyphCount(); ++i)
        if (label.glyphs()[i].image != nullptr) ++pictured;
    // The size of the array includes the closing zero, so 12 - 1 = 11 characters are expected. A
    // character left out of the layout lowers the count just as a glyph without a picture does.
    if (pictured != std::int32_t(sizeof kNumber - 1))
        return "its glyphs picture " + std::to_string(pictured) + " of the 11 of \"-0123456789\"";
    return "";
}

// Counts the roots without building them; more than ten pass. Whether each root builds is the
// business of checkGuiResource.
std::string checkPadPictureParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    if (quiet.provider->rootCount() < 10)
        return std::to_string(quiet.provider->rootCount()) + " trees of the 10 the controller picture shows";
    return "";
}

// Serves two resources with different rules. In "gr_btlparts01" the whole set is optional and
// hangs on part 2999; under another name each part listed further down is required.
std::string checkAugurParts(const std::string& entry, const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Returns an empty string when the part builds and holds all the numbers given. Callers store
    // the answer in why and test it in the same condition, so the first complaint is passed on
    // unchanged. An empty list asks only that the part builds.
    auto has = [&](std::int32_t id, std::initializer_list<std::int32_t> inside) -> std::string {
        std::unique_ptr<gui::GuiActionObject> part(quiet.provider->createParts(id));
        if (!part) return "no parts " + std::to_string(id);
        for (std::int32_t child : inside)
            if (!gui::GuiActionObject::findById(part.get(), child))
                return "the parts " + std::to_string(id) + " lack their piece " + std::to_string(child);
        return "";
    };
    std::string why;
    if (entry == "gr_btlparts01") {
        // Part 2999 decides whether the set is there at all. Without it the block passes, even if
        // some of the other numbers are missing; with it, the nine others and its own three pieces
        // are needed.
        std::unique_ptr<gui::GuiActionObject> any(quiet.provider->createParts(2999));
        if (!any) return "";
        for (std::int32_t id : {1127, 1155, 1165, 88, 117, 108, 133, 1073, 1090})
            if (!(why = has(id, {})).empty()) return why;
        return has(2999, {3001, 3002, 3003});
    }
    if (!(why = has(15, {59, 62, 97, 98, 99, 57, 56, 7})).empty()) return why;
    if (!(why = has(0, {50})).empty()) return why;
    if (!(why = has(3, {53})).empty()) return why;
    for (std::int32_t id : {38, 43, 151, 22, 123, 1006, 1007})
        if (!(why = has(id, {})).empty()) return why;
    if (!(why = has(48, {4, 18})).empty()) return why;
    std::unique_ptr<gui::GuiActionObject> entries(quiet.provider->createParts(81));
    if (!entries) return "no parts 81";
    std::int32_t count = 0;
    // Each entry needs at least two children, the mark and then the label. The counter is stepped
    // together with the pointer, so it is complete only when the loop ends by running out of
    // entries. The test after it wants exactly ten: eleven entries are refused too.
    for (gui::GuiActionObject* e = entries->getFirstChild(); e; e = e->getNextSibling(), ++count)
        if (!e->getFirstChild() || !e->getFirstChild()->getNextSibling())
            return "a status entry of the parts 81 lacks its mark or its label";
    if (count != 10) return "the parts 81 hold " + std::to_string(count) + " status entries of the 10";
    return "";
}

// Checks three independent parts in turn: the boss row, the difficulty plate and the ability cell.
// The class wanted follows the use of each piece: written names are GuiTextLabel objects, digits
// and the plate's title are glyph labels, and the medal may be anything.
std::string checkArchiveParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> row(quiet.provider->createParts(1855));
    if (!row) return "no boss row 1855";
    if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(row.get(), 1862)))
        return "the boss row has no name label 1862";
    if (!gui::GuiActionObject::findById(row.get(), 1865)) return "the boss row has no medal 1865";
    if (!gui::util::asFontLabel(gui::GuiActionObject::findById(row.get(), 2095)))
        return "the boss row has no digit 2095";
    std::unique_ptr<gui::GuiActionObject> panel(quiet.provider->createParts(2236));
    // A missing plate and a plate without its title share one message. The null test comes first,
    // so the lookup runs only on a plate that exists.
    if (!panel || !gui::util::asFontLabel(gui::GuiActionObject::findById(panel.get(), 2237)))
        return "no difficulty plate 2236 with its title 2237";
    std::unique_ptr<gui::GuiActionObject> cell(quiet.provider->createParts(1520));
    if (!cell) return "no ability cell 1520";
    for (const std::int32_t id : {1839, 1527, 1842})
        if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(cell.get(), id)))
            return "the ability cell has no label " + std::to_string(id);
    return "";
}

// The row and the plate 927 are required, the frame of the tips window is optional. The frame must
// therefore stay the last test, as its absence ends the check with success.
std::string checkMonsterListParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> row(quiet.provider->createParts(878));
    if (!row) return "no parts 878";
    if (!gui::GuiActionObject::findById(row.get(), 898)) return "the parts 878 lack their label 898";
    std::unique_ptr<gui::GuiActionObject> plate(quiet.provider->createParts(927));
    if (!plate) return "no parts 927";
    // The tips window stands in the frame 1264, when there is one, with its title label 1281
    // in the row 1270; without it the window shows its pages unframed.
    std::unique_ptr<gui::GuiActionObject> frame(quiet.provider->createParts(1264));
    if (!frame) return "";
    if (!gui::GuiActionObject::findById(frame.get(), 1270)) return "the tips frame 1264 has no row 1270";
    if (!dynamic_cast<gui::GuiLabel*>(gui::GuiActionObject::findById(frame.get(), 1281)))
        return "the tips frame has no title label 1281";
    return "";
}

// Checks two features that may each be absent but not half present: the option frame and the
// scroll bar.
std::string checkConfigMenuParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Without the frame the editing screens stand on a plain component; with it, its body
    // must be where they stretch it.
    if (std::unique_ptr<gui::GuiActionObject> frame{quiet.provider->createParts(1419)}) {
        // The body is found as the third child, whatever its number, so the order of the frame's
        // first three children matters. The chain stops at null if there are fewer. A rectangle
        // without data is refused as well, since it has no picture part to stretch.
        gui::GuiActionObject* first = frame->getFirstChild();
        gui::GuiActionObject* second = first ? first->getNextSibling() : nullptr;
        gui::GuiActionObject* third = second ? second->getNextSibling() : nullptr;
        const gui::GuiPrimitiveRectangle* body = third ? gui::util::asRectangle(third->asPrimitive()) : nullptr;
        if (!body || !body->data) return "the option frame 1419 lacks its bottom edge and its body rectangle third";
    }
    // The list scroll bar draws its three nine-grids together, or none.
    const std::int32_t bar[3] = {gui::GuiMainScrollBar::kTrackPart, gui::GuiMainScrollBar::kGroovePart,
                                 gui::GuiMainScrollBar::kThumbPart};
    // Counts how many of the three nine-grids the block has. None and three are both complete
    // states; with one or two, the second loop runs over the same ids and names the first that is
    // missing, so two found means exactly one is left to name.
    std::int32_t found = 0;
    for (std::int32_t id : bar) found += quiet.provider->findNineGridPart(id) ? 1 : 0;
    if (found != 0 && found != 3)
        for (std::int32_t id : bar)
            if (!quiet.provider->findNineGridPart(id)) return "the scroll bar lacks its nine-grid " + std::to_string(id);
    return "";
}

// The tests depend on each other in order: no icon part means success at once, and only a block
// that has one is asked for its stamp, its cells and the dispel part.
std::string checkStatusIconParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> icon(quiet.provider->createParts(gui::GuiStatusIconQueue::kIconPart));
    // Without the icon part the battle shows no status icons, as it does for an older block.
    if (!icon) return "";
    // A block stamped exactly kOldestStamp still counts as too old. It is refused and not quietly
    // accepted, because the part would be in the resource and yet not appear.
    if (quiet.provider->stamp() <= gui::GuiStatusIconQueue::kOldestStamp)
        return "the status icon part 988 is in a block stamped " + std::to_string(quiet.provider->stamp()) +
               ", too old for it to be shown";
    gui::GuiActionObject* holder = icon->getFirstChild();
    gui::GuiActionObject* cell = holder ? holder->getFirstChild() : nullptr;
    // The holder is the icon's first child, and it must have two children of its own. One test
    // covers a missing holder, an empty one and one with a single cell.
    if (!cell || !cell->getNextSibling()) return "the status icon's holder lacks its frame and icon cells";
    std::unique_ptr<gui::GuiActionObject> dispel(quiet.provider->createParts(gui::GuiStatusIconQueue::kDispelPart));
    if (!dispel) return "no dispel parts 1004";
    return "";
}

// Checks the rim by the kind of its first children, the needle by the number of its children, and
// the remaining pieces only by whether they build.
std::string checkEncounterDialParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // The dial's rim holds its three arcs; the needle its shaft and tip.
    std::unique_ptr<gui::GuiActionObject> rim(quiet.provider->createParts(1499));
    if (!rim) return "no dial rim parts 1499";
    std::int32_t arcs = 0;
    // Counts the arcs that stand at the front without a gap. Another kind of object ends the loop
    // before the counter is stepped: arc, arc, label, arc gives 2 and is refused. What follows the
    // third arc is not looked at.
    for (gui::GuiActionObject* c = rim->getFirstChild(); c && arcs < 3; c = c->getNextSibling(), ++arcs)
        if (!dynamic_cast<gui::GuiPrimitiveArc*>(c)) break;
    if (arcs < 3) return "the dial rim 1499 has " + std::to_string(arcs) + " arcs of 3 first";
    std::unique_ptr<gui::GuiActionObject> needle(quiet.provider->createParts(1500));
    if (!needle || !needle->getFirstChild() || !needle->getFirstChild()->getNextSibling())
        return "no dial needle parts 1500 with a shaft and a tip";
    for (std::int32_t id : {1501, 1507, 1511, 1514, 1596, 1623}) {
        std::unique_ptr<gui::GuiActionObject> piece(quiet.provider->createParts(id));
        if (!piece) return "no dial parts " + std::to_string(id);
    }
    return "";
}

// The entry "gr_act_lock" has a list of its own and returns early; another name is checked as the
// action sign, first its images, then the button group, the plate middles and the single pieces.
std::string checkActionSignParts(const std::string& entryName, const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    if (entryName == "gr_act_lock") {
        // The cursor's reason icons and the refusal notice's pieces.
        for (std::int32_t id : {23, 31, 34, 16, 0, 7, 18, 28})
            if (!std::unique_ptr<gui::GuiActionObject>(quiet.provider->createParts(id)))
                return "no action-lock parts " + std::to_string(id);
        return "";
    }
    // The sign's icons are image entries 10 and 14, which it patches with the button sheets.
    for (std::int32_t entry : {10, 14})
        if (quiet.provider->getImagePartByIndex(std::uint32_t(entry)) == nullptr)
            return "image entry " + std::to_string(entry) + " is not an image";
    std::unique_ptr<gui::GuiActionObject> group(quiet.provider->createParts(39));
    std::int32_t icons = 0;
    // A group that does not build leaves the count at 0 and so shares the message with one that
    // has too few children. The kind of the children is not tested.
    for (gui::GuiActionObject* c = group ? group->getFirstChild() : nullptr; c; c = c->getNextSibling()) ++icons;
    if (icons < 3) return "no button group 39 with its two icons and a third";
    for (std::int32_t middle : {66, 83, 157}) {
        std::unique_ptr<gui::GuiActionObject> piece(quiet.provider->createParts(middle));
        // The label has to be the first child, not just any child. The cast accepts a null
        // pointer, so a piece that is missing or empty ends in the same message.
        gui::GuiActionObject* label = piece ? piece->getFirstChild() : nullptr;
        if (!dynamic_cast<gui::GuiLabel*>(label))
            return "the plate middle " + std::to_string(middle) + " has no label first";
    }
    for (std::int32_t id : {17, 26, 126, 132, 145, 151, 0, 138, 50})
        if (!std::unique_ptr<gui::GuiActionObject>(quiet.provider->createParts(id)))
            return "no action sign parts " + std::to_string(id);
    return "";
}

// Much of this check goes by place: the title's glyph label lies in its last child, and each
// answer's labels lie in the last child of its place. Appending a new last child in the resource
// would therefore hide the labels.
std::string checkLiveEventSelectorParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Walks to the end of the children and gives null for a null parent or one without children,
    // so calls can be chained without tests between them.
    const auto last = [](gui::GuiActionObject* parent) {
        gui::GuiActionObject* out = nullptr;
        for (gui::GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling()) out = c;
        return out;
    };
    // Looks one level down only. For the title it is handed the last child, for the caption 396
    // the piece itself.
    const auto glyphs = [](gui::GuiActionObject* parent) {
        for (gui::GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling())
            if (dynamic_cast<gui::GuiFontLabel*>(c)) return true;
        return false;
    };
    std::unique_ptr<gui::GuiActionObject> title(quiet.provider->createParts(357));
    if (!title) return "no selector title parts 357";
    if (!glyphs(last(title.get()))) return "the selector title 357 has no glyph label in its last child";
    std::unique_ptr<gui::GuiActionObject> panel(quiet.provider->createParts(404));
    if (!panel) return "no answers' panel parts 404";
    std::int32_t places = 0;
    // Only the first four places are examined; further children of the panel are ignored. The
    // places are numbered from 0 in the message, so the last one is reported as place 3.
    for (gui::GuiActionObject* c = panel->getFirstChild(); c && places < 4; c = c->getNextSibling(), ++places) {
        std::int32_t labels = 0;
        // A place without children has no holder, which leaves the count at 0 and ends in the
        // message below.
        gui::GuiActionObject* holder = last(c);
        for (gui::GuiActionObject* l = holder ? holder->getFirstChild() : nullptr; l; l = l->getNextSibling())
            if (l->asComponent() && l->asComponent()->asLabel()) ++labels;
        if (labels < 3)
            return "the answers' place " + std::to_string(places) + " holds " + std::to_string(labels) + " labels of 3";
    }
    if (places < 4) return "the answers' panel 404 has " + std::to_string(places) + " places of 4";
    for (std::int32_t id : {348, 164, 387, 396}) {
        std::unique_ptr<gui::GuiActionObject> piece(quiet.provider->createParts(id));
        if (!piece) return "no selector parts " + std::to_string(id);
        if (id == 396 && !glyphs(piece.get())) return "the selector caption 396 has no glyph label";
    }
    return "";
}

// First gathers the numbers the entry needs and tests that each one builds. For "gr_navimap" it
// then looks inside two of the parts; another name is treated as the resource of the icons.
std::string checkNaviMapParts(const std::string& entryName, const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::vector<std::int32_t> needed;
    if (entryName == "gr_navimap") {
        // The plate, the icon ring, the target frame, the compass ring, the layer banner, the
        // view needle and the two target markers.
        needed = {0, 1, 22, 24, 46, 138, 267, 270};
    } else {
        // The player arrow and every icon type's parts, the footprint and the banner overlay.
        needed = {92, 101};
        // Asks the map class itself which part it would use for each type in both styles, so the
        // two cannot drift apart. A negative answer means no part and is left out. Several types
        // may share a number; that only repeats a build. The bound 31 has to follow the number of
        // types.
        for (std::int32_t type = 0; type < 31; ++type)
            for (const std::int32_t style : {0, -1}) {
                const std::int32_t parts = gui::GuiNaviMap::iconParts(type, style, nullptr);
                if (parts >= 0) needed.push_back(parts);
            }
    }
    for (const std::int32_t id : needed) {
        std::unique_ptr<gui::GuiActionObject> part(quiet.provider->createParts(id));
        if (!part) return "no navigation map parts " + std::to_string(id);
    }
    if (entryName == "gr_navimap") {
        // Part 24 is in the list above and has just been built once, so the tree is used here
        // without another test for null.
        std::unique_ptr<gui::GuiActionObject> compass(quiet.provider->createParts(24));
        if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(compass.get(), 149)))
            return "the compass ring 24 has no label 149";
        // The field clock: its hands, labels, effect point and chrono ring with its marks.
        std::unique_ptr<gui::GuiActionObject> clock(quiet.provider->createParts(177));
        if (!clock) return "no field clock parts 177";
        for (const std::int32_t id : {181, 198, 199, 232, 233, 262})
            if (!gui::GuiActionObject::findById(clock.get(), id))
                return "the field clock 177 has no part " + std::to_string(id);
        // These two must also be labels, because text is written to them; for the numbers before
        // them being there is enough.
        for (const std::int32_t id : {179, 184})
            if (!dynamic_cast<gui::GuiLabel*>(gui::GuiActionObject::findById(clock.get(), id)))
                return "the field clock 177 has no label " + std::to_string(id);
    }
    return "";
}

// Each decoration only has to build; nothing is asked about what is inside.
std::string checkMainMenuBars(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // The main menu hangs these decorations into its top and bottom bars.
    for (const std::int32_t id : {1429, 1435}) {
        std::unique_ptr<gui::GuiActionObject> bar(quiet.provider->createParts(id));
        if (!bar) return "no main menu bar decoration " + std::to_string(id);
    }
    return "";
}

// A table pairs each part with the labels wanted in it; an empty list asks only that the part
// builds. Each inner number must be a GuiTextLabel, so a glyph label or a picture under the same
// number does not pass.
std::string checkItemScreenParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // The menu lists, the sort menu, the item list and the shops build their rows from these
    // parts (the shops' quantity frame is the option frame 1419, checked with the settings);
    // the item menu writes its category title on 755's label 1263 and its organise notice on
    // 2540's label 2541.
    struct Need {
        std::int32_t parts;
        std::vector<std::int32_t> inside;
    };
    const std::vector<Need> needs = {{948, {}}, {956, {}}, {1308, {1324}}, {2403, {2404}},
                                     {1188, {1843, 1204, 1844, 2160}}, {755, {1263}}, {2540, {2541}}};
    for (const Need& need : needs) {
        std::unique_ptr<gui::GuiActionObject> part(quiet.provider->createParts(need.parts));
        if (!part) return "no item screen parts " + std::to_string(need.parts);
        for (const std::int32_t id : need.inside)
            if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(part.get(), id)))
                return "parts " + std::to_string(need.parts) + " have no label " + std::to_string(id);
    }
    return "";
}

// Takes the numbers from the list cell class that fills the row, so a change there is followed
// here. Each of the three must be a label, the mark included.
std::string checkQuestBoardParts(const std::uint8_t* data, std::size_t size) {
    namespace tf = gui::tarka::field;
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> row(quiet.provider->createParts(tf::QuestListCell::kCellPart));
    if (!row) return "no quest board row " + std::to_string(tf::QuestListCell::kCellPart);
    for (const std::int32_t id : {tf::QuestListCell::kNamePart, tf::QuestListCell::kRankPart, tf::QuestListCell::kMarkPart})
        if (!dynamic_cast<gui::GuiLabel*>(gui::GuiActionObject::findById(row.get(), id)))
            return "the quest board row has no label " + std::to_string(id);
    return "";
}

// Checks four parts: the row, the region tabs, the window page and the plate. Labels are tested by
// class, the remaining pieces of the page by presence alone.
std::string checkQuestLogParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    // Joins lookup and cast in one answer. A number that is not found gives a null pointer, which
    // the cast keeps null, so the result is simply false.
    const auto labelIn = [](gui::GuiActionObject* tree, std::int32_t id) {
        return dynamic_cast<gui::GuiLabel*>(gui::GuiActionObject::findById(tree, id)) != nullptr;
    };
    std::unique_ptr<gui::GuiActionObject> row(quiet.provider->createParts(2145));
    if (!row) return "no quest log row 2145";
    // Stops on the last child, or on null for a row without children. The row's text label is
    // expected there, so nothing may be appended behind it in the resource.
    gui::GuiActionObject* last = row->getFirstChild();
    while (last != nullptr && last->getNextSibling() != nullptr) last = last->getNextSibling();
    if (last == nullptr || !dynamic_cast<gui::GuiLabel*>(last)) return "the quest log row 2145 ends in no label";
    std::unique_ptr<gui::GuiActionObject> tabs(quiet.provider->createParts(1910));
    if (!tabs) return "no quest region tabs 1910";
    for (const std::int32_t id : {1911, 1912, 1913, 1914, 1915, 1916})
        if (!labelIn(tabs.get(), id)) return "the quest region tabs have no label " + std::to_string(id);
    std::unique_ptr<gui::GuiActionObject> page(quiet.provider->createParts(1875));
    if (!page) return "no quest window page 1875";
    for (const std::int32_t id : {1883, 2066, 2067, 2068, 2069, 2070, 2071, 2072, 2075, 2076, 2077, 2079, 2454, 2456})
        if (!labelIn(page.get(), id)) return "the quest window page has no label " + std::to_string(id);
    for (const std::int32_t id : {2081, 2084, 2429, 2430, 2453, 2455}) {
        const gui::GuiActionObject* part = gui::GuiActionObject::findById(page.get(), id);
        // A find that is the page itself does not count, as the piece has to lie below it.
        if (part == nullptr || part == page.get()) return "the quest window page has no part " + std::to_string(id);
    }
    if (std::unique_ptr<gui::GuiActionObject> plate(quiet.provider->createParts(2517)); !plate)
        return "no quest window plate 2517";
    return "";
}

// Has an unusual rule beside the usual ones: the seven tabs 1831 to 1837 must hold no label, while
// the two buttons and the two captions of the strip must be labels of the right class.
std::string checkTabStripParts(const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    std::unique_ptr<gui::GuiActionObject> strip(quiet.provider->createParts(1829));
    if (!strip) return "no tab strip 1829";
    for (std::int32_t id = 1831; id <= 1837; ++id) {
        const gui::GuiActionObject* tab = gui::GuiActionObject::findById(strip.get(), id);
        // The strip itself does not count as one of its tabs, so a strip numbered like a tab does
        // not hide a missing one.
        if (!tab || tab == strip.get()) return "the tab strip has no tab " + std::to_string(id);
        // The tab page gives its tabs' labels no text: a caption is the plate's picture.
        std::vector<gui::GuiActionObject*> open{gui::GuiActionObject::findById(strip.get(), id)};
        // Searches the whole subtree of the tab, the tab itself included. A label at any depth is
        // refused, because it would stay without text on the screen.
        while (!open.empty()) {
            gui::GuiActionObject* at = open.back();
            open.pop_back();
            if (at->asComponent() && dynamic_cast<gui::GuiLabel*>(at->asComponent()))
                return "the tab " + std::to_string(id) + " holds a label, which nothing fills (its caption is a picture)";
            for (gui::GuiActionObject* c = at->getFirstChild(); c != nullptr; c = c->getNextSibling())
                open.push_back(c);
        }
    }
    for (const std::int32_t id : {1830, 1838})
        if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(strip.get(), id)))
            return "the tab strip has no button label " + std::to_string(id);
    for (const std::int32_t id : {1846, 1847})
        if (!gui::util::asFontLabel(gui::GuiActionObject::findById(strip.get(), id)))
            return "the tab strip has no caption " + std::to_string(id);
    return "";
}

// Covers the shared widgets in three resources, each with its own branch. The last part of the
// function is reached only for "gr_mainmenu", since the other two names return before it.
std::string checkWidgetParts(const std::string& entryName, const std::uint8_t* data, std::size_t size) {
    // Any other entry passes before the block is opened, so success here says nothing about
    // whether the provider accepts that block.
    if (entryName != "gr_mainmenu" && entryName != "gr_btl_bar01" && entryName != "gr_cursor001") return "";
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    if (entryName == "gr_cursor001") {
        // The cursor is taken from the first root by position, so its number does not matter.
        std::unique_ptr<gui::GuiActionObject> cursor(quiet.provider->createPartsFrom(0, -1));
        return cursor ? "" : "no cursor parts in the first root";
    }
    if (entryName == "gr_btl_bar01") {
        std::unique_ptr<gui::GuiActionObject> tick(quiet.provider->createParts(gui::GuiGauge::kTickPart));
        return tick ? "" : "no tick mark 2147";
    }
    for (const std::int32_t id : {740, 755}) {
        std::unique_ptr<gui::GuiActionObject> bar(quiet.provider->createParts(id));
        // The text label must be the last child of each bar. The conditions are tested from left
        // to right, so a part that fails to build and one without children end in the same
        // message.
        gui::GuiActionObject* last = bar ? bar->getLastChild() : nullptr;
        if (!last || !last->asComponent() || !dynamic_cast<gui::GuiLabel*>(last->asComponent()))
            return "parts " + std::to_string(id) + " do not end in their text label";
    }
    std::unique_ptr<gui::GuiActionObject> frame(quiet.provider->createParts(907));
    if (!frame) return "no common frame 907";
    std::unique_ptr<gui::GuiActionObject> window(quiet.provider->createParts(1057));
    if (!window) return "no common window 1057";
    for (const std::int32_t id : {1058, 1828})
        if (!gui::util::asFontLabel(gui::GuiActionObject::findById(window.get(), id)))
            return "the common window has no title " + std::to_string(id);
    std::unique_ptr<gui::GuiActionObject> button(quiet.provider->createParts(2050));
    if (!button || !dynamic_cast<gui::GuiButton*>(button.get())) return "no button 2050";
    button->update(0.0f);  // the art comes first once its own label is put last
    // This must stay after the update: before it the first child may be the button's own label,
    // and the highlight would be sought in the wrong object.
    gui::GuiActionObject* art = button->getFirstChild();
    // Besides being found, the highlight must be a direct child of the art; one nested deeper is
    // refused. The second lookup runs only if the first has found something.
    if (!art || !gui::GuiActionObject::findById(art, 2058) || gui::GuiActionObject::findById(art, 2058)->getParent() != art)
        return "the button's art holds no highlight 2058";
    // The battle item list's cells of styles 3-5: icon and name labels and the row's number.
    struct Cell {
        std::int32_t root, icon, name, number;
    };
    // The three numbers of a cell are looked up only within its own row, so a label of one style
    // cannot stand in for that of another.
    for (const Cell& cell : {Cell{2431, 2452, 2451, 2435}, Cell{2457, 2467, 2466, 2469}, Cell{2470, 2481, 2480, 2478}}) {
        std::unique_ptr<gui::GuiActionObject> row(quiet.provider->createParts(cell.root));
        if (!row) return "no battle item cell " + std::to_string(cell.root);
        for (const std::int32_t id : {cell.icon, cell.name, cell.number})
            if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(row.get(), id)))
                return "the battle item cell " + std::to_string(cell.root) + " has no label " + std::to_string(id);
    }
    return "";
}

// Works from a table chosen by entry name: "gr_mainmenu" needs parts with labels in some of them,
// another name needs four parts that only have to build.
std::string checkStatusFrameParts(const std::string& entryName, const std::uint8_t* data, std::size_t size) {
    QuietProvider quiet(data, size);
    if (!quiet.valid()) return "the GUI resource provider refuses it";
    struct Need {
        std::int32_t parts;
        std::vector<std::int32_t> labels;
    };
    std::vector<Need> needs;
    if (entryName == "gr_mainmenu")
        needs = {{1918, {1919, 1920, 1921, 1922, 1923}},
                 {1924, {1925, 1926, 1927, 1928, 1929}},
                 {740, {}},
                 {755, {}},
                 {1930, {1939, 1942, 1945}},
                 {2181, {}},
                 {2519, {}}};
    else
        needs = {{1394, {}}, {1399, {}}, {2710, {}}, {2704, {}}};
    for (const Need& need : needs) {
        std::unique_ptr<gui::GuiActionObject> part(quiet.provider->createParts(need.parts));
        if (!part) return "no status frame parts " + std::to_string(need.parts);
        // The inner numbers must be GuiTextLabel objects; a list left empty skips this loop.
        for (const std::int32_t id : need.labels)
            if (!dynamic_cast<gui::GuiTextLabel*>(gui::GuiActionObject::findById(part.get(), id)))
                return "status frame parts " + std::to_string(need.parts) + " have no label " + std::to_string(id);
    }
    return "";
}

// Returns 1 when the text cannot be read; otherwise the result comes from the refusal or from
// writing the output. The first bad line ends the work, so there is one message for one run. Items
// are appended to the resource as they come, and the order of the lines is the order in the block.
int guiCommand(const char* textPath, const char* outPath) {
    std::vector<TextLine> lines;
    // The comma expression prints the message and then yields 1, so both fit in the single return.
    if (!readTextLines(textPath, &lines)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    gr::Resource resource;
    // Guards the order of the text: until a resource line has been read, each other line is
    // refused. A second resource line is accepted and sets the version and text mode anew, keeping
    // what has been collected; the stamp changes only if it is given again.
    bool haveResource = false;
    // The pieces of the parts set last begun (a component of type 4).
    std::uint32_t setBlend = 0;
    std::vector<gr::PartsSetEntry> setPieces;
    for (const TextLine& line : lines) {
        const std::vector<std::string>& w = line.words;
        // Fresh for each line, so a value parsed from one line cannot leak into the next. The
        // first word is read without a test, which relies on readTextLines giving no line without
        // words.
        std::int64_t a = 0, b = 0, c = 0, d = 0;
        std::uint32_t argb = 0;
        float x = 0, y = 0;
        if (w[0] == "resource") {
            if ((w.size() != 3 && w.size() != 4) || !whole(w[1], 0, 0xFFFFFFFFll, &a) || !whole(w[2], 0, 1, &b) ||
                (w.size() == 4 && !whole(w[3], 0, 0x7FFFFFFF, &c)))
                return refuseText(textPath, &line,
                                  "resource takes a version, a text mode 0 or 1 and optionally a date stamp");
            resource.version = std::uint32_t(a);
            resource.textMode = std::uint32_t(b);
            if (w.size() == 4) resource.stamp = std::int32_t(c);
            haveResource = true;
            continue;
        }
        if (!haveResource) return refuseText(textPath, &line, "the resource line comes first");
        if (w[0] == "component") {
            if (w.size() != 6 || !whole(w[1], 0, 6, &a) || !whole(w[2], -1, 0x7FFFFFFF, &b) ||
                !whole(w[3], -1, 0x7FFFFFFF, &c) || !parseFloatWord(w[4], &x) || !parseFloatWord(w[5], &y))
                return refuseText(textPath, &line, "component takes a type 0-6, an id, a parent id and x y");
            gr::Component comp;
            comp.type = std::uint32_t(a);
            comp.id = std::int32_t(b);
            comp.parentId = std::int32_t(c);
            comp.position[0] = x;
            comp.position[1] = y;
            // A parts set needs a valid tail even if no piece line follows, so it starts with one
            // that counts zero pieces.
            if (comp.type == 4) comp.tail = gr::partsSetTail(0, {});  // no pieces until told
            // Both are cleared for each new component. Otherwise a second parts set would begin
            // with the pieces and the blend mode of the first.
            setBlend = 0;
            setPieces.clear();
            resource.components.push_back(comp);
        } else if (w[0] == "scale") {
            if (resource.components.empty()) return refuseText(textPath, &line, "a scale needs a component");
            if (w.size() != 3 || !parseFloatWord(w[1], &x) || !parseFloatWord(w[2], &y) || !std::isfinite(x) ||
                !std::isfinite(y))
                return refuseText(textPath, &line, "scale takes x y");
            // Changes the component added last, so a scale line belongs directly to the component
            // above it. A second one simply replaces the first.
            resource.components.back().scale[0] = x;
            resource.components.back().scale[1] = y;
        } else if (w[0] == "pieces" || w[0] == "piece") {
            // "pieces BLEND" gives the parts set its blend mode; each "piece IMAGE FLAGS X Y"
            // adds a piece: its image part, flags (1 upward, 2 leftward) and anchor.
            if (resource.components.empty() || resource.components.back().type != 4)
                return refuseText(textPath, &line, "pieces belong to a component of type 4");
            if (w[0] == "pieces") {
                if (w.size() != 2 || !whole(w[1], 0, 0xFFFF, &a))
                    return refuseText(textPath, &line, "pieces takes a blend mode 0-65535");
                setBlend = std::uint32_t(a);
            } else {
                if (w.size() != 5 || !whole(w[1], -1, 0x7FFFFFFF, &a) || !whole(w[2], 0, 3, &b) ||
                    !parseFloatWord(w[3], &x) || !parseFloatWord(w[4], &y))
                    return refuseText(textPath, &line, "piece takes an image part id, flags 0-3 and x y");
                // Tested before the piece is added: the 65535th is still accepted, the next one is
                // refused.
                if (setPieces.size() >= 0xFFFF) return refuseText(textPath, &line, "a parts set holds 65535 pieces");
                setPieces.push_back({std::int32_t(a), std::uint32_t(b), x, y});
            }
            // The tail is rebuilt from all that is known after each of these lines, so the blend
            // line may stand before or after the pieces. Two piece lines followed by "pieces 2"
            // give a tail of two pieces with blend 2.
            resource.components.back().tail = gr::partsSetTail(setBlend, setPieces);
        } else if (w[0] == "action") {
            if (resource.components.empty()) return refuseText(textPath, &line, "an action needs a component");
            if (w.size() != 4 || w[1].size() > 16 || !whole(w[2], 0, 7, &a) || !whole(w[3], 0, 1000000, &b))
                return refuseText(textPath, &line, "action takes a name of 16 bytes at most, flags 0-7, an end frame");
            gr::Action act;
            act.name = w[1];
            act.flags = std::uint32_t(a);
            act.endFrame = std::uint32_t(b);
            // Tracks that follow go to this action, because the track branch takes the last action
            // of the last component. A new component therefore cuts off the actions before it.
            resource.components.back().actions.push_back(act);
        } else if (w[0] == "track") {
            if (resource.components.empty() || resource.components.back().actions.empty())
                return refuseText(textPath, &line, "a track needs an action");
            if (w.size() < 3 || !whole(w[1], 0, 14, &a) || !whole(w[2], 0, 1, &b))
                return refuseText(textPath, &line, "track takes a key type 0-14, flags 0-1 and frame=value keys");
            gr::Track track;
            track.keyType = std::uint32_t(a);
            track.flags = std::uint32_t(b);
            // Keys start at the fourth word and may be absent, which gives an empty track. They
            // are stored in the order written; nothing sorts them or refuses two keys for one
            // frame.
            for (std::size_t i = 3; i < w.size(); ++i) {
                // Splits at the first equals sign: "10=0.5" gives frame 10 and value 0.5. The test
                // for a missing sign comes first in the condition, so the word is never cut at a
                // position that does not exist.
                std::size_t eq = w[i].find('=');
                gr::Key key;
                if (eq == std::string::npos || !whole(w[i].substr(0, eq), 0, 1000000, &c) ||
                    !parseFloatWord(w[i].substr(eq + 1), &key.value))
                    return refuseText(textPath, &line, "a key is frame=value");
                key.frame = std::int32_t(c);
                track.keys.push_back(key);
            }
            resource.components.back().actions.back().tracks.push_back(track);
        } else if (w[0] == "primitive") {
            if (resource.components.empty()) return refuseText(textPath, &line, "a tail needs a component");
            // The draw mode stays 0 when its word is left out.
            b = 0;
            if ((w.size() != 2 && w.size() != 3) || !whole(w[1], -1, 0x7FFFFFFF, &a) ||
                (w.size() == 3 && !whole(w[2], 0, 10, &b)))
                return refuseText(textPath, &line, "primitive takes a part id and a draw mode 0-10");
            // Each component has one tail, and lines that set it overwrite each other. The last
            // primitive, label or fontlabel line after a component is the one that counts.
            resource.components.back().tail = gr::primitiveTail(std::int32_t(a), std::int32_t(b));
        } else if (w[0] == "label" || w[0] == "text") {
            // The two kinds share their fields, but a text has its id in front, which moves them
            // by one word. In "text 7 200 30 0 FFFFFFFF Hi" the width 200 is word 2; in "label 200
            // 30 0 FFFFFFFF Hi" it is word 1.
            const std::size_t first = w[0] == "text" ? 2 : 1;
            if (w[0] == "label" && resource.components.empty()) return refuseText(textPath, &line, "a tail needs a component");
            // A label may end with its alignment in the box (5 centres the text).
            std::int64_t align = 0;
            // Only a label may have the extra word, so it has six or seven words in all. A text
            // always has seven, and an eighth is refused.
            const bool aligned = first == 1 && w.size() == first + 6;
            if ((w.size() != first + 5 && !aligned) || (first == 2 && !whole(w[1], -1, 0x7FFFFFFF, &d)) ||
                !whole(w[first], 0, 100000, &a) || !whole(w[first + 1], 0, 100000, &b) ||
                !whole(w[first + 2], 0, 100, &c) || !colour(w[first + 3], &argb) || w[first + 4].size() > 16 ||
                (aligned && !whole(w[first + 5], 0, 10, &align)))
                return refuseText(textPath, &line,
                                  w[0] + " takes a box width and height, a font, an ARGB colour, a text and for a "
                                         "label optionally an alignment 0-10");
            gr::TextStyle style;
            style.alignment = std::uint32_t(align);
            style.boxWidth = std::int32_t(a);
            style.boxHeight = std::int32_t(b);
            style.fontSelector = std::int32_t(c);
            style.textColor = argb;
            style.text = w[first + 4];
            // A label's style becomes the tail of the component above it. A text becomes a part of
            // its own with an id, which is why it needs no component before it.
            if (first == 1)
                resource.components.back().tail = gr::textStyle(style);
            else
                resource.parts.push_back({2, std::int32_t(d), gr::textStyle(style)});
        } else if (w[0] == "ninegrid" || w[0] == "scroll") {
            // A nine-grid (borders of 8) or scrolling image part of a texture and a size, and
            // optionally the nine-grid's texture region (x, y, width, height; else the display
            // size) or the scroll's texel scales and drift speeds (u, v).
            if ((w.size() != 6 && w.size() != 10) || !whole(w[1], -1, 0x7FFFFFFF, &a) || w[2].size() > 16 ||
                !whole(w[3], 0, 100000, &b) || !whole(w[4], 0, 100000, &c) || !colour(w[5], &argb))
                return refuseText(textPath, &line,
                                  w[0] + " takes an id, a texture, a width, a height, an ARGB colour and optionally "
                                         "four more: a nine-grid's texture region x, y, width and height, a scroll's "
                                         "texel scales and speeds");
            gr::Image image;
            image.texture = w[2];
            image.width = std::int32_t(b);
            image.height = std::int32_t(c);
            // The default region is as large as the display size, so the texture is drawn
            // unscaled. The loop below replaces it only for a nine-grid given with ten words:
            // region 0 0 64 64 on a size of 200 by 40 fits a 64 by 64 piece of the texture to that
            // size.
            image.source[2] = image.width;
            image.source[3] = image.height;
            for (std::size_t k = 0; w[0] == "ninegrid" && w.size() == 10 && k < 4; ++k) {
                std::int64_t region = 0;
                if (!whole(w[6 + k], 0, 100000, &region))
                    return refuseText(textPath, &line, w[0] + "'s texture region takes four whole numbers");
                image.source[k] = std::int32_t(region);
            }
            for (std::uint32_t& corner : image.corners) corner = argb;
            const std::int32_t borders[4] = {8, 8, 8, 8};
            if (w[0] == "ninegrid") {
                resource.parts.push_back({5, std::int32_t(a), gr::nineGridPart(image, borders)});
            } else {
                // A scroll's four optional words are its texel scales and its drift speeds.
                float words[4] = {1.0f, 1.0f, 0.0f, 0.0f};
                // The defaults above, scale 1 and speed 0, stay in force when the line has only
                // six words. Infinite values and values that are not numbers are refused.
                for (std::size_t k = 0; w.size() == 10 && k < 4; ++k)
                    if (!parseFloatWord(w[6 + k], &words[k]) || !std::isfinite(words[k]))
                        return refuseText(textPath, &line, "scroll's texel scales and speeds take four numbers");
                resource.parts.push_back({3, std::int32_t(a),
                                          gr::scrollPart(w[2], image.width, image.height, image.corners, words[0],
                                                         words[1], words[2], words[3])});
            }
        } else if (w[0] == "arc") {
            // An arc part: a texture, a size, the two ARGB colours and the sweep in turns.
            std::uint32_t outer = 0;
            float turns = 0.0f;
            // The sweep is tested as not within 0 and 1, rather than as below 0 or above 1, so a
            // value that is not a number is refused too: each comparison with it is false.
            if (w.size() != 8 || !whole(w[1], -1, 0x7FFFFFFF, &a) || w[2].size() > 16 || !whole(w[3], 0, 100000, &b) ||
                !whole(w[4], 0, 100000, &c) || !colour(w[5], &argb) || !colour(w[6], &outer) ||
                !parseFloatWord(w[7], &turns) || !(turns >= 0.0f && turns <= 1.0f))
                return refuseText(textPath, &line,
                                  "arc takes an id, a texture, a width, a height, two ARGB colours and a sweep of 0-1 "
                                  "turns");
            resource.parts.push_back({7, std::int32_t(a),
                                      gr::arcPart(w[2], std::int32_t(b), std::int32_t(c), argb, outer, turns)});
        } else if (w[0] == "effect") {
            // A 3-D effect part: the effect resource a primitive of it plays in its screen.
            if (w.size() != 3 || !whole(w[1], -1, 0x7FFFFFFF, &a) || w[2].empty() || w[2].size() > 15)
                return refuseText(textPath, &line, "effect takes an id and an effect name of 1-15 characters");
            // An empty name has been refused by now, as checkGuiResource would reject the whole
            // resource for it later, with a message that gives only the root and not the line.
            resource.parts.push_back({1, std::int32_t(a), gr::effectPart(w[2])});
        } else if (w[0] == "fontlabel") {
            // A glyph-font label's tail: the width its alignment refers to, the letter spacing,
            // the sheet number (0-6), the alignment (4 right, 5 centre) and optionally the top
            // and bottom colours (half colours, 0x80 full).
            std::uint32_t bottom = 0;
            std::int64_t spacing = 0;
            if (resource.components.empty()) return refuseText(textPath, &line, "a tail needs a component");
            // Stays 0, as does bottom, when the two colour words are left out. They come as a
            // pair: six words are refused.
            argb = 0;
            if ((w.size() != 5 && w.size() != 7) || !whole(w[1], 0, 100000, &a) || !whole(w[2], -100, 100, &spacing) ||
                !whole(w[3], 0, 6, &b) || !whole(w[4], 0, 10, &c) ||
                (w.size() == 7 && (!colour(w[5], &argb) || !colour(w[6], &bottom))))
                return refuseText(textPath, &line,
                                  "fontlabel takes an alignment width, a spacing, a sheet 0-6, an alignment and "
                                  "optionally the top and bottom ARGB colours");
            // A glyph label uses the same record as a text label but reads some fields
            // differently. The letter spacing goes into boxHeight and the sheet number into
            // fontSelector, so the names here do not describe the values.
            gr::TextStyle style;
            style.boxWidth = std::int32_t(a);
            style.boxHeight = std::int32_t(spacing);
            style.fontSelector = std::int32_t(b);
            style.alignment = std::uint32_t(c);
            style.textColor = argb;
            style.secondColor = bottom;
            resource.components.back().tail = gr::textStyle(style);
        } else if (w[0] == "glyphsheet") {
            // A glyph-font sheet: 56 image parts from a first id, cells of a size in columns
            // of a texture, and optionally the shown widths of glyphs 0, 1, ... in order.
            gr::GlyphSheet sheet;
            std::int64_t cw = 0, ch = 0, cols = 0;
            // The limit on the first id leaves room for the whole sheet: 0x7FFFFF00 + 55 is
            // 0x7FFFFF37, still within a signed 32-bit number. The limit on the words is 6 + 56 =
            // 62, one width for each glyph at most.
            if (w.size() < 6 || !whole(w[1], 0, 0x7FFFFF00, &a) || w[2].size() > 16 || !whole(w[3], 1, 4096, &cw) ||
                !whole(w[4], 1, 4096, &ch) || !whole(w[5], 1, 256, &cols) || w.size() > 6 + 56)
                return refuseText(textPath, &line,
                                  "glyphsheet takes a first id, a texture, a cell width and height, a column count "
                                  "and at most 56 glyph widths");
            sheet.firstId = std::int32_t(a);
            sheet.texture = w[2];
            sheet.cellWidth = std::int32_t(cw);
            sheet.cellHeight = std::int32_t(ch);
            sheet.columns = std::int32_t(cols);
            // Widths are given from glyph 0 on without gaps, so to set the one of glyph 5 the five
            // before it must be written as well. The list may end early.
            for (std::size_t i = 6; i < w.size(); ++i) {
                std::int64_t width = 0;
                if (!whole(w[i], 0, 4096, &width)) return refuseText(textPath, &line, "a glyph width is a whole number");
                sheet.widths.push_back(std::int32_t(width));
            }
            // The sheet is spread out into ordinary parts at once, so the rest of the compiler and
            // the writer need no knowledge of sheets.
            for (gr::Part& part : gr::glyphSheetParts(sheet)) resource.parts.push_back(part);
        } else if (w[0] == "image") {
            if ((w.size() != 6 && w.size() != 10) || !whole(w[1], -1, 0x7FFFFFFF, &a) || w[2].size() > 16 ||
                !whole(w[3], 0, 100000, &b) || !whole(w[4], 0, 100000, &c) || !colour(w[5], &argb))
                return refuseText(textPath, &line,
                                  "image takes an id, a texture, a width, a height, an ARGB colour and optionally "
                                  "the texture region's x, y, width and height");
            gr::Image image;
            image.texture = w[2];
            image.width = std::int32_t(b);
            image.height = std::int32_t(c);
            // Without a region the picture's texels map one to one onto its shown size.
            image.source[2] = image.width;
            image.source[3] = image.height;
            // With a region the shown size and the part of the texture become independent: size
            // 100 by 50 with region 0 0 50 25 shows that piece at twice its size.
            if (w.size() == 10) {
                for (std::size_t i = 0; i < 4; ++i) {
                    std::int64_t v = 0;
                    if (!whole(w[6 + i], 0, 100000, &v))
                        return refuseText(textPath, &line, "an image region takes four whole numbers from 0");
                    image.source[i] = std::int32_t(v);
                }
            }
            // The one colour of the line goes to all four corners, which gives an even tint.
            for (std::uint32_t& corner : image.corners) corner = argb;
            resource.parts.push_back({0, std::int32_t(a), gr::imagePart(image)});
        } else {
            // Refusing an unknown word, and not skipping it, keeps a misspelt item from vanishing
            // silently from the resource.
            return refuseText(textPath, &line, "unknown item " + w[0]);
        }
    }
    // Reached without a resource line only if the text had no lines at all, since another first
    // line is refused in the loop. There is no line to point to, so the message names the file
    // alone.
    if (!haveResource) return refuseText(textPath, std::string("no resource line"));
    const gr::Written written = gr::writeResource(resource);
    // The finished bytes are read back by the GUI's own provider before anything reaches the disk.
    // A resource that passes line by line but does not build, such as one with a root that gives
    // no tree, is refused here, and a file already at outPath stays as it was.
    const std::string why = checkGuiResource(written.bytes.data(), written.bytes.size());
    if (!why.empty()) return refuseText(textPath, why);
    return writeOutputFile(outPath, written.bytes);
}

}  // namespace vireo::pack
