// A demo of a question in a system window. Run its step once a frame, as the application runs
// the resident entry: it opens "#choice" with two choices in mode 0, centred, waits frame by
// frame until the player decides (the window then closes itself) or cancels (the first cancel
// moves to the last choice, the second answers -2) with the pad, shows the chosen index in a
// notice ("Chosen: 1", or "Cancelled"), and from then on answers the index (-2 while it waits).
public class ChoiceDemo {
    private static int window = -1;
    private static boolean answered = false;
    private static int chosen = -2;

    public static int step() {
        if (answered) return chosen;
        if (window < 0) {
            window = Window.openSystemWindow("#choice", 0, 0, 20, 3, "Which way?|Left|Right", 0, false, 0, 0, 0);
            Window.setSystemWindowPlacement("#choice", 1, 1);
            return -2;
        }
        if (Window.isWaitingDecideOrCancel("#choice")) return -2;
        chosen = Window.getSelectedItemIndex("#choice");
        answered = true;
        // Scripts build no strings: one notice text per answer.
        Window.showNotice(chosen == 0 ? "Chosen: 0" : chosen == 1 ? "Chosen: 1" : "Cancelled");
        Window._hideProductWithHideDestroy(window);
        return chosen;
    }
}
