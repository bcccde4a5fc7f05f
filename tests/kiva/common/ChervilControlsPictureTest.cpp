// The debug UI toolkit's scrolling list, menu, tree view and up-down drawn together on the
// stand-in device, read back through a PNG as a developer looks at them (ImageMagick).
#include "ChervilFixture.h"

#include <kiva/util/chervil/Menu.h>
#include <kiva/util/chervil/NumericUpDown.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/TreeView.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace chervil_test {
namespace {

std::string Answer(const std::string& command) {
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) answer += buffer;
        EXPECT_EQ(0, pclose(pipe)) << answer;
    }
    return answer;
}

TEST_F(ChervilTest, TheControlsAreDrawnIntoTheTargetsPixels) {
    ch::ScrollTextListBox* list = new ch::ScrollTextListBox();
    list->x = list->y = 20;
    for (int i = 0; i < 10; ++i) list->AddItem("entry", i);
    list->list.SelectById(1);
    list->list.SetSize(90, list->list.height);  // the bars follow, out beside the texts
    ch::desktop->AddOwned(list);

    ch::Menu* menu = new ch::Menu();
    menu->x = 200;
    menu->y = 20;
    ch::desktop->AddOwned(menu);
    ch::SubMenu* file = menu->AddItem("File", 1, true);
    ASSERT_NE(nullptr, file);
    file->AddEntry("Open", 10, true, false);
    file->AddEntry(nullptr, -2, false, false);
    file->AddEntry("Quit", 11, false, false);
    file->SetTicked(0, true);
    menu->AddItem("Edit", 2, false);
    menu->OnClick(menu->GetItem(0));  // tracking: File's sub-menu opens below
    ch::focus = menu->GetItem(0);

    ch::TreeView* tree = new ch::TreeView();
    tree->x = 300;
    tree->y = 100;
    tree->SetSize(150, 60);
    ch::desktop->AddOwned(tree);
    ch::TreeNode* root = new ch::TreeNode("root");
    ASSERT_TRUE(tree->roots.Append(root));
    for (const char* label : {"one", "two", "three", "four"})
        ASSERT_TRUE(root->children.Append(new ch::TreeNode(label)));
    root->Expand();
    tree->Select(root->children.At(1));

    ch::NumericFloatUpDown* updown = new ch::NumericFloatUpDown();
    updown->x = 20;
    updown->y = 200;
    updown->SetValue(-12.5f);
    ch::desktop->AddOwned(updown);

    Step();
    ASSERT_TRUE(file->IsOpen());
    ch::desktop->Draw(0, 0, 0, 0, 1024, 768);
    ch::SetDrawMode(ch::kDrawNone);
    EXPECT_EQ(0u, probe::skippedDraws()) << probe::lastSkippedDraw();

    char folder[] = "/tmp/chervil_png_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string path = std::string(folder) + "/controls.png";
    ASSERT_TRUE(probe::writeSurfacePng(target_->levelSurface->surface, path.c_str()));
    // The list's selection bar beside entry 1; the list box's vertical bar; the open
    // sub-menu's body; the tree's background and its expander box; nothing between them.
    const std::string answer =
        Answer("convert " + path +
               " -format '%[pixel:p{80,43}] %[pixel:p{113,60}] %[pixel:p{240,55}] %[pixel:p{420,150}] "
               "%[pixel:p{310,110}] %[pixel:p{600,600}]' info: 2>&1");
    if (const char* keep = std::getenv("CHERVIL_KEEP_PNG")) std::rename(path.c_str(), keep);
    std::remove(path.c_str());
    rmdir(folder);
    char got[6][32];
    ASSERT_EQ(6, std::sscanf(answer.c_str(), "%31s %31s %31s %31s %31s %31s", got[0], got[1], got[2], got[3], got[4],
                             got[5]))
        << answer;
    struct Expect {
        const char* what;
        bool blue;  // blue, or an opaque-ish grey
    } expect[] = {{"list selection", true}, {"list bar", false}, {"sub-menu body", false},
                  {"tree background", false}, {"expander box", false}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expect[i].what);
        int r = 0, g = 0, b = 0;
        ASSERT_EQ(3, std::sscanf(got[i], "srgba(%d,%d,%d", &r, &g, &b)) << got[i];
        if (expect[i].blue)
            EXPECT_TRUE(b > 100 && r < 40 && g < 40) << got[i];
        else
            EXPECT_TRUE(r == g && g == b && r > 0) << got[i];
    }
    EXPECT_STREQ("srgba(0,0,0,0)", got[5]);
    ch::capture = nullptr;
}

}  // namespace
}  // namespace chervil_test
