// The quest window's questions about a quest its scripts count (its first clear item is
// "scm_qst_item"): the count so far and the count needed by quest number, and the text id of
// the line by the quest's name. The class pack names the class "#QuestWindow", as the window
// calls it; the answers are the shepherd's, as the board shows them.
public class QuestWindow {
    public static int scm_qst_count(int quest) {
        return DemoQuests.progress("", quest);
    }

    public static int scm_qst_max(int quest) {
        return DemoQuests.progressMax("", quest);
    }

    public static String scm_qst_item(String quest) {
        return DemoQuests.progressText("", quest);
    }
}
