// What the settlement's talks share. A talk runs in a script context of its own that may wait
// (the field plays it when the heroine talks to someone), so a talk can open a menu and wait
// until she has left it.
public class SettlementTalk {
    // Frames a main-menu page may take to come after its main menu opens (its loads first).
    static final int PAGE_FRAMES = 600;

    // Opens the main menu on a page of a shop or board and waits until the page's screen has
    // come and gone again (or never came); the main menu it closed is then put away.
    static void runPage(int page, String name, int a, int b, String screen) {
        int menu = Window.openMainMenuWith(page, name, a, b);
        if (menu < 0) return;
        waitScreen(screen);
        if (Window.getProductIdByName("#MainMenu") >= 0) Window._hideProductWithHideDestroy(menu);
    }

    // Waits until the screen of that name has come and gone (or has not come in PAGE_FRAMES).
    static void waitScreen(String screen) {
        int frames = 0;
        boolean seen = false;
        while (true) {
            boolean open = Window.getProductIdByName(screen) >= 0;
            if (open) seen = true;
            if (seen && !open) return;
            if (!seen && ++frames > PAGE_FRAMES) return;
            Game.yieldOnce();
        }
    }
}
