// The demo zone's main script. Zone creation runs its entry once the zone's sheets and map are
// in; the game's own zone scripts are not part of this project. The demo has no opening event,
// so the entry asks for the field's start and reports it done (zone triggers 0 and 1), which
// takes the zone's state machine through its field start to the idle field; then the field
// shows the heroine's HP window.
public class scr255 {
    static final int FIELD_INIT_REQUEST = 0;
    static final int FIELD_INIT_DONE = 1;

    public static void doMain(int argument) {
        BattleTestMap.sendZoneTrigger(FIELD_INIT_REQUEST);
        BattleTestMap.sendZoneTrigger(FIELD_INIT_DONE);
        Window.showFieldHpWindow(true);
    }
}
