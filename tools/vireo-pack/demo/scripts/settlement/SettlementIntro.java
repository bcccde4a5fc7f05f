// The settlement's welcome (script id "ev_settle_in"), which the event box ev_settle at its
// entrance runs, as a script cinema, when the heroine walks in: the first time, the welcome
// cutscene ev_wgat_000 (zone wgat's first) plays. Its flag, kept in the save, keeps the welcome
// from running again, in this game and in one loaded from a save. The flag is set only once
// the cutscene has been asked to play: a welcome that could not start runs again the next time
// she walks in. While it plays the box starts nothing more: the flag is already set.
public class SettlementIntro {
    static final String FLAG = "flg_ev_settle";
    static final String CUTSCENE = "ev_wgat_000";
    // The zone's event on the field wraps it: the field's camera is handed back at its end.
    static final String SUCCESSION = "suc_ev_field";

    public static int play(String caller) {
        if (Game.getEventFlag(FLAG)) return 0;
        // Played without its data the cutscene would wait for it for ever: without a schedule
        // to load it is left out (the loader's answer says so in one line).
        if (Game.loadCutscene(CUTSCENE) == 0) return 0;
        if (Game.playCinema(1, CUTSCENE, SUCCESSION, null, null, null, null, null) != 0) Game.setEventFlag(FLAG, 1);
        // The data goes once the cutscene has played: the loader holds the release until then.
        Game.unloadCutscene(CUTSCENE);
        return 0;
    }
}
