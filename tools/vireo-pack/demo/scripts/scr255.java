// The demo zone's main script. Zone creation runs its entry once the zone's sheets and map are
// in; the game's own zone scripts are not part of this project. The demo has no opening event,
// so the entry asks for the field's start and reports it done (zone triggers 0 and 1), which
// takes the zone's state machine through its field start to the idle field; then the field
// shows the heroine's HP window. Between the two the entry waits, in a child script, for the
// resident script's signal that the field has started. Every zone's creation turns the voice,
// ambient and footstep buses of the scripts' sound layer down; a zone entered through the
// annals cross gets them back when the cross opens; the demo enters without one, so its entry turns
// them up again as the cross does (to full over 1.25 s) once the field has started.
public class scr255 {
    static final int FIELD_INIT_REQUEST = 0;
    static final int FIELD_INIT_DONE = 1;
    static final float BUS_FADE_SECONDS = 1.25f;

    public static void doMain(int argument) {
        BattleTestMap.sendZoneTrigger(FIELD_INIT_REQUEST);
        BattleTestMap.sendZoneTrigger(FIELD_INIT_DONE);
        String waiter = Game.addDynamicScript("VireoResident", "awaitFieldStart", 0);
        Game.runScriptAndWait(waiter);
        Game.removeDynamicScript(waiter);
        Sound.setScriptBusVolumeFade("voice", 1.0f, BUS_FADE_SECONDS);
        Sound.setScriptBusVolumeFade("env", 1.0f, BUS_FADE_SECONDS);
        Sound.setScriptBusVolumeFade("foot_step", 1.0f, BUS_FADE_SECONDS);
        Window.showFieldHpWindow(true);
    }
}
