// The contract of subclassing, window properties and the input-method editor: any window
// backend must pass these.
#include <gtest/gtest.h>
#include <plat/window/Subclass.h>
#include <plat/window/Testing.h>
#include <plat/window/TextInput.h>
#include <plat/window/TextInputTesting.h>
#include <plat/window/Window.h>

#include <string>
#include <vector>

namespace {

namespace pw = plat::window;
namespace rig = plat::window::testing;

// Drives text input through a real window and checks what its procedure receives. Test helpers
// type, tap, compose or commit, Pump moves queued messages into the window's procedures, and these
// log them in gSeen for the assertions to read back. A test therefore has to pump before it looks
// at posted messages, and clears gSeen where it wants to judge one stage alone. The log and the
// two saved procedures are globals because a window procedure is a plain function with no object
// behind it. The subclassing test stacks B and C over A, while the others run with A alone.
struct Seen {
    char proc;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};
std::vector<Seen> gSeen;
// The procedure that B replaced, as returned by setWindowProc. It has to be filled in before a
// message reaches B, which passes messages down through it; gBelowC does the same for C.
pw::WindowProc gBelowB = nullptr;
pw::WindowProc gBelowC = nullptr;

// The bottom of the chain. Its 100 for kUser is a base to which the layers above add their own
// amounts, so a result shows which procedures ran.
std::int64_t ProcA(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    gSeen.push_back({'A', m, wp, lp});
    return m == pw::msg::kUser ? 100 : pw::defWindowProc(w, m, wp, lp);
}
// B answers kUser + 1 itself and passes everything else down.
std::int64_t ProcB(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    gSeen.push_back({'B', m, wp, lp});
    if (m == pw::msg::kUser + 1) return 200;
    return pw::callWindowProc(gBelowB, w, m, wp, lp) + 1;
}
// Adds 10 where B adds 1, which keeps the layers apart in a result: 111 means C, B and A all took
// part.
std::int64_t ProcC(pw::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    gSeen.push_back({'C', m, wp, lp});
    return pw::callWindowProc(gBelowC, w, m, wp, lp) + 10;
}

// Gives each test a fresh window of a class whose procedure is ProcA. Resetting on both sides
// keeps windows, editor state and layout from leaking into the next test.
class TextInputContract : public ::testing::Test {
protected:
    void SetUp() override {
        rig::reset();
        gSeen.clear();
        ASSERT_TRUE(pw::registerClass("Test.Text", &ProcA));
        // Creation comes after the log is cleared, yet tests compare the log exactly, so creating
        // this window must not deliver messages to ProcA.
        window = pw::createWindow("Test.Text", "", pw::style::kPopup, 0, 0, 640, 480, 0);
        ASSERT_NE(0, window);
    }
    void TearDown() override { rig::reset(); }

    void Pump() {
        pw::Message m;
        while (pw::peekMessage(&m, true)) pw::dispatchMessage(&m);
    }
    // Joins the wParam of the matching messages into a string, one UTF-16 unit per message, in
    // order of arrival.
    std::u16string Chars(char proc, std::uint32_t message) const {
        std::u16string out;
        for (const Seen& s : gSeen)
            if (s.proc == proc && s.message == message) out += char16_t(s.wParam);
        return out;
    }
    std::vector<std::uint32_t> Messages(char proc) const {
        std::vector<std::uint32_t> out;
        for (const Seen& s : gSeen)
            if (s.proc == proc) out.push_back(s.message);
        return out;
    }

    pw::Window window = 0;
};

TEST_F(TextInputContract, SubclassesChainAndUnwindInOrder) {
    EXPECT_EQ(&ProcA, pw::getWindowProc(window));
    // setWindowProc returns the procedure it replaced, and that is the link the new one needs to
    // pass messages on.
    gBelowB = pw::setWindowProc(window, &ProcB);
    EXPECT_EQ(&ProcA, gBelowB);
    gBelowC = pw::setWindowProc(window, &ProcC);
    EXPECT_EQ(&ProcB, gBelowC);

    // A gives 100, B adds 1 and C adds 10.
    EXPECT_EQ(111, pw::sendMessage(window, pw::msg::kUser, 0, 0));  // C -> B -> A
    // B returns 200 without calling down, so C makes it 210 and A sees nothing.
    EXPECT_EQ(210, pw::sendMessage(window, pw::msg::kUser + 1, 0, 0));  // B stops it
    std::string order;
    for (const Seen& s : gSeen) order += s.proc;
    // The first send logs C, B, A and the second C, B.
    EXPECT_EQ("CBACB", order);

    // Posted messages reach the newest procedure too.
    gSeen.clear();
    pw::postMessage(window, pw::msg::kUser, 7, 0);
    Pump();
    ASSERT_EQ(3u, gSeen.size());
    EXPECT_EQ('C', gSeen[0].proc);

    // Unwinding restores each layer; a null procedure or an unknown window changes nothing.
    EXPECT_EQ(nullptr, pw::setWindowProc(window, nullptr));
    EXPECT_EQ(nullptr, pw::setWindowProc(window + 1000, &ProcB));
    // Layers come off newest first. The call returns ProcC, which also shows that the two refused
    // calls above left the chain alone. Restoring gBelowB first would have dropped C and B
    // together.
    EXPECT_EQ(&ProcC, pw::setWindowProc(window, gBelowC));
    EXPECT_EQ(&ProcB, pw::setWindowProc(window, gBelowB));
    EXPECT_EQ(100, pw::sendMessage(window, pw::msg::kUser, 0, 0));
    EXPECT_EQ(0, pw::callWindowProc(nullptr, window, pw::msg::kUser, 0, 0));
    EXPECT_EQ(nullptr, pw::getWindowProc(window + 1000));
}

TEST_F(TextInputContract, PropertiesAreKeptPerWindowByExactNameAndGoWithTheWindow) {
    int a = 0, b = 0;
    EXPECT_EQ(nullptr, pw::getProperty(window, "Owner"));
    EXPECT_TRUE(pw::setProperty(window, "Owner", &a));
    EXPECT_TRUE(pw::setProperty(window, "Other", &b));
    EXPECT_EQ(&a, pw::getProperty(window, "Owner"));
    // Names are compared with case, so "owner" is a different property.
    EXPECT_EQ(nullptr, pw::getProperty(window, "owner"));
    EXPECT_TRUE(pw::setProperty(window, "Owner", &b));  // replaced
    EXPECT_EQ(&b, pw::getProperty(window, "Owner"));
    // Removal hands back the stored pointer, so the caller can release what it points to. Null
    // means that nothing was stored, as the second removal shows.
    EXPECT_EQ(&b, pw::removeProperty(window, "Owner"));
    EXPECT_EQ(nullptr, pw::removeProperty(window, "Owner"));
    EXPECT_EQ(nullptr, pw::getProperty(window, "Owner"));
    EXPECT_EQ(&b, pw::getProperty(window, "Other"));

    EXPECT_FALSE(pw::setProperty(window, "", &a));
    EXPECT_FALSE(pw::setProperty(window, nullptr, &a));
    EXPECT_FALSE(pw::setProperty(window + 1000, "Owner", &a));
    EXPECT_EQ(nullptr, pw::getProperty(window, nullptr));

    pw::Window second = pw::createWindow("Test.Text", "", 0, 0, 0, 1, 1, 0);
    // The second window shares the class but not the properties.
    EXPECT_EQ(nullptr, pw::getProperty(second, "Other"));
    ASSERT_TRUE(pw::destroyWindow(window));
    // The old handle still works as an argument after destruction: reads give null and writes are
    // refused.
    EXPECT_EQ(nullptr, pw::getProperty(window, "Other"));
    EXPECT_FALSE(pw::setProperty(window, "Other", &a));
}

TEST_F(TextInputContract, TheEditorOpensOnlyOnAnImeLayout) {
    EXPECT_FALSE(pw::isImeKeyboardLayout());
    // Without an input-method layout the request to open is refused outright and not remembered,
    // and composing fails as well.
    EXPECT_FALSE(pw::setImeOpen(window, true));
    EXPECT_FALSE(pw::isImeOpen(window));
    EXPECT_FALSE(rig::composeText(window, u"a"));

    rig::setImeKeyboardLayout(true);
    EXPECT_TRUE(pw::isImeKeyboardLayout());
    EXPECT_FALSE(pw::setImeOpen(window + 1000, true));
    EXPECT_TRUE(pw::setImeOpen(window, true));
    EXPECT_TRUE(pw::isImeOpen(window));
    EXPECT_TRUE(pw::setCompositionWindow(window, pw::Point{328, 128}));
    rig::ImeState ime;
    ASSERT_TRUE(rig::imeState(window, &ime));
    EXPECT_TRUE(ime.open);
    EXPECT_TRUE(ime.hasCompositionWindow);
    // The position comes back exactly as it was set.
    EXPECT_EQ((pw::Point{328, 128}), ime.compositionWindow);
}

// Follows one composition from its first text to its commit, checking the message order and which
// of the two strings can be read at each stage.
TEST_F(TextInputContract, ACommittedCompositionBecomesImeCharsAndCharsByDefault) {
    rig::setImeKeyboardLayout(true);
    ASSERT_TRUE(pw::setImeOpen(window, true));
    ASSERT_TRUE(rig::composeText(window, u"か"));
    ASSERT_TRUE(rig::composeText(window, u"かな"));
    Pump();
    // The start message comes once. The second composeText replaces the text and adds just another
    // kImeComposition.
    EXPECT_EQ((std::vector<std::uint32_t>{pw::msg::kImeStartComposition, pw::msg::kImeComposition,
                                          pw::msg::kImeComposition}),
              Messages('A'));
    EXPECT_EQ(pw::gcs::kCompositionString, std::uint32_t(gSeen.back().lParam));
    char16_t buffer[8] = {};
    // Lengths count UTF-16 units, not bytes: two characters give 2. The result string stays empty
    // until the commit.
    EXPECT_EQ(2, pw::getCompositionString(window, pw::gcs::kCompositionString, buffer, 8));
    EXPECT_EQ(u"かな", std::u16string(buffer, 2));
    EXPECT_EQ(0, pw::getCompositionString(window, pw::gcs::kResultString, nullptr, 0));

    gSeen.clear();
    ASSERT_TRUE(rig::commitComposition(window));
    Pump();
    EXPECT_EQ(u"かな", Chars('A', pw::msg::kImeChar));
    // ProcA passes kImeChar on to defWindowProc, and each character must also show up as kChar. A
    // procedure that handles both messages would take the text twice.
    EXPECT_EQ(u"かな", Chars('A', pw::msg::kChar));
    // The end message follows the last character, while the first message of the commit announces
    // the result string.
    EXPECT_EQ(pw::msg::kImeEndComposition, gSeen.back().message);
    EXPECT_EQ(pw::gcs::kResultString, std::uint32_t(gSeen.front().lParam));
    // The finished string is read whole, cut, or measured.
    EXPECT_EQ(2, pw::getCompositionString(window, pw::gcs::kResultString, nullptr, 0));
    // With room for one unit the call copies one and returns 1, the number copied, not the full
    // length of 2.
    EXPECT_EQ(1, pw::getCompositionString(window, pw::gcs::kResultString, buffer, 1));
    EXPECT_EQ(u'か', buffer[0]);
    EXPECT_EQ(0, pw::getCompositionString(window, pw::gcs::kCompositionString, nullptr, 0));
    // -1 marks an unknown string kind or window, which keeps an error apart from an empty string's
    // 0.
    EXPECT_EQ(-1, pw::getCompositionString(window, 0x1234, buffer, 8));
    EXPECT_EQ(-1, pw::getCompositionString(window + 1000, pw::gcs::kResultString, buffer, 8));
    EXPECT_FALSE(rig::commitComposition(window));  // nothing in progress
    EXPECT_FALSE(rig::cancelComposition(window));
}

TEST_F(TextInputContract, CancellingOrClosingDropsTheCompositionWithoutCharacters) {
    rig::setImeKeyboardLayout(true);
    ASSERT_TRUE(pw::setImeOpen(window, true));
    // The cancelling pass must run first: it leaves the editor open for the second composeText,
    // whereas closing would make that call fail.
    for (int closeInstead = 0; closeInstead < 2; ++closeInstead) {
        gSeen.clear();
        ASSERT_TRUE(rig::composeText(window, u"漢"));
        if (closeInstead) {
            ASSERT_TRUE(pw::setImeOpen(window, false));
        } else {
            ASSERT_TRUE(rig::cancelComposition(window));
        }
        Pump();
        EXPECT_EQ((std::vector<std::uint32_t>{pw::msg::kImeStartComposition, pw::msg::kImeComposition,
                                              pw::msg::kImeComposition, pw::msg::kImeEndComposition}),
                  Messages('A'))
            << closeInstead;
        // The third message is a kImeComposition with no string flag set, which tells the window
        // that the composition is now empty before the end message arrives.
        EXPECT_EQ(0, gSeen[2].lParam);
        EXPECT_EQ(u"", Chars('A', pw::msg::kChar));
        EXPECT_EQ(0, pw::getCompositionString(window, pw::gcs::kCompositionString, nullptr, 0));
    }
    EXPECT_FALSE(pw::isImeOpen(window));
    // The layout is still an input-method one here; the closed editor alone is enough to refuse
    // text.
    EXPECT_FALSE(rig::composeText(window, u"x"));
}

TEST_F(TextInputContract, TypedCharactersAndTappedKeysArePosted) {
    ASSERT_TRUE(rig::typeCharacter(window, u'Q'));
    ASSERT_TRUE(rig::tapKey(window, pw::vk::kBack));
    EXPECT_FALSE(rig::typeCharacter(window + 1000, u'Q'));
    Pump();
    // One kChar for the letter, then a key-down and a key-up for the tapped key. The refused call
    // for the unknown window adds nothing, and Backspace brings no kChar in this path.
    ASSERT_EQ(3u, gSeen.size());
    EXPECT_EQ(pw::msg::kChar, gSeen[0].message);
    EXPECT_EQ(u'Q', gSeen[0].wParam);
    EXPECT_EQ(pw::msg::kKeyDown, gSeen[1].message);
    EXPECT_EQ(pw::vk::kBack, gSeen[1].wParam);
    EXPECT_EQ(pw::msg::kKeyUp, gSeen[2].message);
}

}  // namespace
