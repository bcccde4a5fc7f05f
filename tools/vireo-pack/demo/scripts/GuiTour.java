// The demo's tour of the system screens, stepped once a frame by the resident entry. It waits
// for the demo's field (zone 100), then shows one screen after another: the question of ChoiceDemo
// ("#choice" framed and sized to its text, the finger cursor beside the choice) until it is
// answered and its notice is put away, then a second window whose choices are pages of a list, then
// the battle result screen. Later screens add their steps after these.
public class GuiTour {
    private static int frames = 0;
    private static int step = 0;
    private static int pages = -1;

    public static void step() {
        ++frames;
        if (step == 0) {
            // The demo's field is zone 100: the tour starts a second after the zone is current
            // (the field's ready flag is not raised by the demo).
            if (BattleTestMap.getCurrentZoneId() != 100) {
                frames = 0;
                return;
            }
            if (frames < 60) return;
            step = 1;
            frames = 0;
        }
        if (step == 1) {
            if (ChoiceDemo.step() == -2) return;
            step = 2;
            frames = 0;
            return;
        }
        if (step == 2) {
            // The answer's notice waits for a decide and holds the pad until then: the list
            // opens a second after the player has put the notice away, so its pages take the pad.
            if (Window.getProductIdByName("j_notice") >= 0) frames = 0;
            if (frames < 60) return;
            String[] choices = {"North", "South", "East", "West", "Up", "Down", "Stay"};
            pages = Window.openSystemChoiceWindow("#tourlist", 0, 0, "Where now? (left, right: pages)", choices, 0,
                                                   false, 0, 0, 3, 0);
            Window.setSystemWindowPlacement("#tourlist", 1, 1);
            step = 3;
            frames = 0;
            return;
        }
        if (step == 3) {
            if (Window.isWaitingDecideOrCancel("#tourlist")) return;
            Window.showNotice(Window.getSelectedItemIndex("#tourlist") == 6 ? "Staying" : "Off we go");
            step = 4;
            frames = 0;
            return;
        }
        if (step == 4) {
            // The battle result of no stored battle (its placeholders) a second after the notice
            // is put away: both pages count up, each decide moves it on.
            if (Window.getProductIdByName("j_notice") >= 0) frames = 0;
            if (frames < 60) return;
            Window.startBattleResultSequence(0, 0, 0);
            step = 5;
        }
    }
}
