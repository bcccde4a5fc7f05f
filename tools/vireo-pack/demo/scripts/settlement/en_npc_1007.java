// Sable, who hands out the settlement's rewards (the NPC of entry 6). Her talk "$tk_sable_1": her
// greeting, then the reward shop (the goods of the installed packages and the rewards earned),
// the game held paused while it is up; her goodbye once it is left.
public class en_npc_1007 {
    public static void $tk_sable_1() {
        Window.showTalkLines("$tk_sable_1");
        Game.setGamePause(true);
        if (Window.openRewardShop() >= 0) SettlementTalk.waitScreen("#RewardShopMenu");
        Game.setGamePause(false);
        Window.showTalkLines("$tk_sable_2");
    }
}
