// The demo's quest scripts, called by the field's quests through their script ids (each with the
// quest's name first). The smith's board quest "bbd_cmn_001" is on the board until it has been
// reported; its condition is met once the heroine has found the ore the tour puts in her way
// after she accepted it. The watch's potion quest "bbd_cmn_002" (board 3) asks for two potions
// from the bag and stays until reported. The shepherd's "bbd_cmn_003" is counted by its own
// scripts: the battles won since it was accepted, three needed, shown on the board's notice as
// "Wisps driven off: n of 3". The story's quests are started by the story, never offered on a
// board.
public class DemoQuests {
    static final String SMITH = "bbd_cmn_001";
    static final String WATCH = "bbd_cmn_002";
    static final String SHEPHERD = "bbd_cmn_003";
    static final int SHEPHERD_NUMBER = 1003;
    static final int WISPS_NEEDED = 3;
    static boolean smithAccepted;
    static boolean oreFound;
    static boolean smithReported;
    static boolean watchReported;
    static boolean shepherdAccepted;
    static boolean shepherdReported;
    static int wispsDriven;

    // Script id "isActive": whether the quest is on offer.
    public static int isActive(String quest, int value) {
        if (is(quest, SMITH)) return smithReported ? 0 : 1;
        if (is(quest, WATCH)) return watchReported ? 0 : 1;
        if (is(quest, SHEPHERD)) return shepherdReported ? 0 : 1;
        return 0;
    }

    // Script id "canClear": the smith's and the shepherd's conditions (the watch's counts its items).
    public static int canClear(String quest, int value) {
        if (is(quest, SHEPHERD)) return wispsDriven >= WISPS_NEEDED ? 1 : 0;
        return is(quest, SMITH) && oreFound ? 1 : 0;
    }

    // Script id "onBoard": a quest accepted at the board.
    public static int onBoard(String quest, int value) {
        if (is(quest, SMITH)) smithAccepted = true;
        if (is(quest, SHEPHERD)) shepherdAccepted = true;
        return 0;
    }

    // Script id "onStart": nothing to set up in the demo.
    public static int onStart(String quest, int value) {
        return 0;
    }

    // Script id "onEnd": value 1 when the quest was cleared (reported), 0 when it just ended.
    public static int onEnd(String quest, int value) {
        if (value == 1 && is(quest, SMITH)) smithReported = true;
        if (value == 1 && is(quest, WATCH)) watchReported = true;
        if (value == 1 && is(quest, SHEPHERD)) shepherdReported = true;
        return 0;
    }

    // Script id "scm_qst_count": the board's progress of a quest counted by script, by number.
    public static int progress(String board, int quest) {
        if (quest != SHEPHERD_NUMBER) return 0;
        return wispsDriven < WISPS_NEEDED ? wispsDriven : WISPS_NEEDED;
    }

    // Script id "scm_qst_max": what that progress needs.
    public static int progressMax(String board, int quest) {
        return quest == SHEPHERD_NUMBER ? WISPS_NEEDED : 0;
    }

    // Script id "scm_qst_item": the text id of the progress line, by the quest's name.
    public static String progressText(String board, String quest) {
        return is(quest, SHEPHERD) ? "$bbd_cmn_003_p" : "";
    }

    // Script id "_sys_cb_btl_win": a battle won drives a wisp off once the shepherd asked.
    public static int onBattleWon(String caller) {
        if (shepherdAccepted && !shepherdReported) ++wispsDriven;
        return 0;
    }

    // The tour's find: the ore, once the smith's quest is accepted; true when it was found now.
    static boolean findOre() {
        if (!smithAccepted || oreFound) return false;
        oreFound = true;
        return true;
    }

    // The machine's strings have no methods of their own: the game compares them.
    static boolean is(String quest, String name) {
        return Game.compareStrings(quest, name) == 0;
    }
}
