// The demo's resident script. The application runs its entry once a frame; the game's own
// resident script is not part of this project. The demo's entry keeps the demo screen open:
// a screen named "#demo_screen" made of the frame (parts id 100) of the resident GUI resource
// 0, "gr103", made again and opened in any frame that finds none; its title label (parts id
// 101) shows the "system" text pack's "$demo_title" in the game's language. Its first frame
// asks once to leave the debug hub for the demo's zone 100.
public class VireoResident {
    static boolean zoneAsked;

    public static void VireoMain() {
        GuiTour.step();
        if (!zoneAsked) {
            zoneAsked = true;
            BattleTestMap.jumpToZone(100);
        }
        if (Window.getProductIdByName("#demo_screen") >= 0) return;
        int id = Window.createGeneralProduct("#demo_screen");
        if (id < 0) return;
        Window.addProductParts(id, 0, 100);
        Window.setGeneralProductTexts(id, 101, "$demo_title");
        Window.openProduct(id);
    }

    // Script id "scm_init_para": zone 100's parameters at its creation. The demo has none to set.
    public static void initZoneParameters(String caller) {}

    // Script id "_sys_cb_fld_st": the field start. The demo's field needs nothing more.
    public static void onFieldStart(String caller, int argument) {}
}
