// Ondine, who keeps the settlement's inn (the NPC of entry 3). Her talk "$tk_ondine_1": her
// greeting, then the inn's rest: the hour to rest until from the inn's evening on, which the
// rest (the night's price paid) moves the clock on to, healing the party; or nothing.
public class en_npc_1004 {
    // The inn's evening, from which its hours run (the hit points' preview counts from it too).
    static final int INN_HOUR = 22;

    public static void $tk_ondine_1() {
        Window.showTalkLines("$tk_ondine_1");
        int inn = Window.showInnMenuWith(INN_HOUR);
        if (inn < 0) return;
        int hour = Window.getInnMenuResult(inn);
        while (hour == -1 && Window.getProductIdByName("#InnMenu") >= 0) {
            Game.yieldOnce();
            hour = Window.getInnMenuResult(inn);
        }
        if (Window.getProductIdByName("#InnMenu") >= 0) Window._hideProductWithHideDestroy(inn);
        if (hour < 0) {
            Window.showTalkLines("$tk_ondine_4");
        } else if (Party.restAtInn(hour)) {
            Window.showTalkLines("$tk_ondine_2");
        } else {
            Window.showTalkLines("$tk_ondine_3");
        }
    }
}
