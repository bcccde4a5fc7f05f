// Quill, who keeps the settlement's quest board (the NPC of entry 4). His talk "$tk_quill_1": his
// greeting, then the board of every board with the demo's quests; the game is held paused while
// it is up, as a script's own menu holds it (the field's menu buttons then open no menu over its
// questions).
public class en_npc_1005 {
    public static void $tk_quill_1() {
        Window.showTalkLines("$tk_quill_1");
        Game.setGamePause(true);
        SettlementTalk.runPage(15, "", 0, 0, "#BulletinMenu");
        Game.setGamePause(false);
        Window.showTalkLines("$tk_quill_2");
    }
}
