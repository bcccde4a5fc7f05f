// Brannock, who works the settlement's forge (the NPC of entry 2). His talk "$tk_brannock_1": his
// greeting, then the workshop ("shop_cus") or nothing.
public class en_npc_1003 {
    public static void $tk_brannock_1() {
        Window.showTalkLines("$tk_brannock_1");
        int choice = Window.askChoiceMenu(900, 440, "$tk_brannock_menu", false);
        if (choice == 0) SettlementTalk.runPage(14, "shop_cus", 0, 0, "#CustomShopMenu");
        Window.showTalkLines("$tk_brannock_3");
    }
}
