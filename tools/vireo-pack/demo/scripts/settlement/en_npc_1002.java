// Tarrow, who keeps the settlement's stall (the NPC of entry 1: its class is named after the
// entry's field object). His talk "$tk_tarrow_1" (named, as every talk, by
// its first line): his greeting, then a choice between his wares
// (the Westgate shop's), his abilities (the ability shop) and nothing.
public class en_npc_1002 {
    public static void $tk_tarrow_1() {
        Window.showTalkLines("$tk_tarrow_1");
        int choice = Window.askChoiceMenu(900, 440, "$tk_tarrow_menu", false);
        if (choice == 0) {
            SettlementTalk.runPage(3, "shop_wg", 0, 0, "#MainShopMenu");
        } else if (choice == 1) {
            SettlementTalk.runPage(13, "shop_abi", 0, 0, "#AbilityShopMen");
        }
        Window.showTalkLines("$tk_tarrow_3");
    }
}
