// The demo's tour of the system screens, a developer's look at each screen over the field: the
// resident entry steps it once a frame only with debug option bit 178 (VIREO_TOUR=1). It waits
// for the demo's field (zone 100), gives a new party a potion (its received notice shows), then
// shows one screen after another: the question of ChoiceDemo
// ("#choice" framed and sized to its text, the finger cursor beside the choice) until it is
// answered and its notice is put away, then a choice menu of seven drinks (five rows that
// scroll, under its title) and its notice, then a second window whose choices are pages of a list, then
// the battle result screen, then the main menu's top page for a few seconds, then the live-event sign for three
// seconds, then the main menu's configuration page, then the Westgate shop (buy, sell and
// leave, its wares with prices) until it is left, then an overheard talk in the talk log and the
// mission target's plate, a cutscene subtitle with its speaker, the item-get notice, the mission
// title, a sub-location caption and dramatic text, then a tip with its pictures, then the inn, then the
// main menu's score page, then its world map page, then a crossroads sign (the direction board),
// a gate's code dial, a member joining the party (Aria's notice, then Oren's party change) and
// the bookshelf page, then the now-loading
// indicator and the auto-save icon, then the ability shop until it is left, then the workshop
// until it is left, then the train talk
// until it is closed, the credit roll, then the timetable, the colosseum's board, the
// information page and the quest board, which stays until it is left (half a minute at most,
// not counting while its question, stamp or reward window is up).
// When the smith's quest was accepted there, the heroine finds his ore and the board opens
// again, where she can report it. Later screens add their steps after these. With debug option
// bit 189 (VIREO_FIELD=board) the tour starts at the quest board, with bit 190 (VIREO_FIELD=party)
// at the party change, with bit 191 (VIREO_FIELD=story) at the cutscene subtitle, with bit 179
// (VIREO_FIELD=scores) at the main menu's score page (the program sets bit 178 with each).
public class GuiTour {
    private static int frames = 0;
    private static int step = 0;
    private static int pages = -1;
    // The choice menu: -1 before it opens, its id while it is open, -2 once it has answered.
    private static int drinks = -1;
    private static int mainMenu = -1;
    private static int shop = -1;
    private static boolean shopSeen = false;
    private static int abilityShop = -1;
    private static int customShop = -1;
    private static boolean pageSeen = false;
    // The demo inn opens at 22:00: its hours run to 6:00 of the next morning.
    static final int INN_HOUR = 22;
    private static int inn = -1;
    private static int tips = -1;
    private static int board = -1;
    private static int dial = -1;
    private static boolean partyChanged = false;
    static final int FIELD_BOARD_BIT = 189;
    static final int FIELD_PARTY_BIT = 190;
    static final int FIELD_SCORES_BIT = 179;
    // A live event: an automatic cinema of one talk step.
    static final int LIVE_EVENT = 3;
    // The mission target of the story texts: the wisp's symbol.
    static final String MISSION_TARGET = "bt_demo";
    // Frames a quest board stays up unless the player leaves it before.
    static final int BOARD_FRAMES = 1800;

    // Zone states from the encounter to the way back (with the battle's events and pauses):
    // the tour holds there, so that its screens (its placeholder battle result above all, which
    // the battle's own result would find open and not replace) wait for the field.
    static boolean inBattle() {
        int state = BattleTestMap.getZoneState();
        return (state >= 5 && state <= 8) || (state >= 16 && state <= 18) || state == 22 || state == 24
            || state == 26 || state == 28 || state == 30 || state == 32 || state == 38
            || (state >= 39 && state <= 41) || state == 46 || state == 48;
    }

    public static void step() {
        if (inBattle()) {
            frames = 0;
            return;
        }
        ++frames;
        if (step == 0) {
            // The demo's field is zone 100: the tour starts a second after the zone is current
            // (the field's ready flag is not raised by the demo).
            if (BattleTestMap.getCurrentZoneId() != 100) {
                frames = 0;
                return;
            }
            if (frames < 60) return;
            step = 1;
            frames = 0;
            // A new party's potion: the field shows its received notice (a loaded game's bag
            // stays as it was saved).
            if (VireoResident.potionDue) {
                VireoResident.potionDue = false;
                Party.addItem("it_potion", 1);
            }
            if (Game.isDebugOptionFlagSet(FIELD_BOARD_BIT)) {
                unlockMenus();
                step = 43;
                frames = 60;
            }
            if (Game.isDebugOptionFlagSet(FIELD_PARTY_BIT)) {
                step = 27;
                frames = 60;
            }
            if (Game.isDebugOptionFlagSet(191)) {  // the story texts
                step = 11;
                frames = 0;
            }
            if (Game.isDebugOptionFlagSet(FIELD_SCORES_BIT)) {
                step = 18;
                frames = 180;
            }
        }
        if (step == 1) {
            if (ChoiceDemo.step() == -2) return;
            step = 2;
            frames = 0;
            return;
        }
        if (step == 2) {
            // The answer's notice waits for a decide and holds the pad until then: the choice
            // menu opens a second after the player has put the notice away, so its rows take the
            // pad; its notice in turn put away, the list opens a second later.
            if (Window.getProductIdByName("j_notice") >= 0) frames = 0;
            if (frames < 60) return;
            if (drinks == -1) {
                drinks = Window.openChoiceMenu(520, 280, "What to drink?", "Tea|Coffee|Water|Juice|Milk|Soda|Cocoa",
                                               false);
                if (drinks == -1) drinks = -2;  // no menu can be made: on to the list
                return;
            }
            if (drinks >= 0) {
                // The resident entry cannot wait: the menu is polled once a frame.
                int drink = Window.getChoiceMenuAnswer(drinks);
                if (drink == -2) return;
                Window.destroyProduct(drinks);
                drinks = -2;
                Window.showNotice(drink == -1 ? "Nothing, thanks" : drink == 6 ? "Cocoa it is" : "Coming up");
                frames = 0;
                return;
            }
            String[] choices = {"North", "South", "East", "West", "Up", "Down", "Stay"};
            pages = Window.openSystemChoiceWindow("#tourlist", 0, 0, "Where now? (left, right: pages)", choices, 0,
                                                   false, 0, 0, 3, 0);
            Window.setSystemWindowPlacement("#tourlist", 1, 1);
            step = 3;
            frames = 0;
            return;
        }
        if (step == 3) {
            if (Window.isWaitingDecideOrCancel("#tourlist")) return;
            Window.showNotice(Window.getSelectedItemIndex("#tourlist") == 6 ? "Staying" : "Off we go");
            step = 4;
            frames = 0;
            return;
        }
        if (step == 4) {
            // The battle result of no stored battle (its placeholders) a second after the notice
            // is put away: both pages count up, each decide moves it on.
            if (Window.getProductIdByName("j_notice") >= 0) frames = 0;
            if (frames < 60) return;
            Window.startBattleResultSequence(0, 0, 0);
            step = 5;
            frames = 0;
            return;
        }
        if (step == 5) {
            // The main menu's top page a second after the battle result has gone, put away
            // again four seconds later.
            if (Window.getProductIdByName("#BattleResult") >= 0) frames = 0;
            if (frames < 60) return;
            // The demo's menus are unlocked here (its save keeps no menu progress), and the
            // new game's menu tutorials are taken as done, so that the page shows as it plays.
            unlockMenus();
            mainMenu = Window.openMainMenu(0);
            step = 6;
            frames = 0;
            return;
        }
        if (step == 6) {
            // The page stays up while the quest log opened from it is.
            if (Window.getProductIdByName("#QuestMenu") >= 0) frames = 0;
            if (frames < 240) return;
            Window._hideProductWithHideDestroy(mainMenu);
            step = 7;
            frames = 0;
        }
        if (step == 7) {
            // The live-event sign in the corner a second after the menu, put away three
            // seconds later.
            if (frames == 60) Window.showLiveEventSign(0);
            if (frames < 240) return;
            Window.closeLiveEventSign();
            step = 8;
            frames = 0;
            return;
        }
        if (step == 8) {
            // The main menu's configuration page a second later, put away after ten seconds
            // unless the player has left it (Backspace) before.
            if (frames < 60) return;
            mainMenu = Window.openMainMenu(2);
            step = 9;
            frames = 0;
            return;
        }
        if (step == 9) {
            // The Westgate shop through the main menu's shop page, a second after the
            // configuration page has gone: its entries, and its wares with their prices once buy
            // is chosen. It is put away after twenty seconds unless the player has left it before.
            if (Window.getProductIdByName("#MainMenu") >= 0) {
                if (frames >= 600) Window._hideProductWithHideDestroy(mainMenu);
                return;
            }
            if (frames < 660) return;
            shop = Window.openMainMenuWith(3, "shop_wg", 0, 0);
            step = 10;
            frames = 0;
            return;
        }
        if (step == 10) {
            // The page makes its shop menu after its own loads, some frames after it opened
            // on a loaded machine: the shop counts as left only once it has been seen.
            boolean open = Window.getProductIdByName("#MainShopMenu") >= 0;
            if (open) shopSeen = true;
            if (!shopSeen && frames < 600) return;
            if (open && frames < 1200) return;
            if (Window.getProductIdByName("#MainMenu") >= 0) Window._hideProductWithHideDestroy(shop);
            step = 11;
            frames = 0;
            return;
        }
        if (step == 11) {
            // A second after the shop the villagers at the well are overheard: a live event of
            // their talk chain, whose lines the talk log shows with their faces; the mission's
            // target, the wisp, gets its caption plate while she is near it.
            if (Window.getProductIdByName("#MainMenu") >= 0) frames = 0;
            if (frames < 60) return;
            Game.playCinema(LIVE_EVENT, "$tk_well_01", null, null, null, null, null, null);
            Window.showMissionTargetIcon(MISSION_TARGET);
            step = 50;
            frames = 0;
            return;
        }
        if (step == 50) {
            // Then a cutscene subtitle whose id ends in a speaker code, once the talk is over.
            if (frames < 600) return;
            Window.showCinemaMessage("$ev_0101_hl", 4000);
            step = 12;
            frames = 0;
            return;
        }
        if (step == 12) {
            // Once the subtitle has gone, the notice of two potions found (two seconds, not
            // waited for), then the mission title.
            if (frames == 245) Window.showItemGetMessage("", "it_potion", 2, "", 0, false);
            if (frames < 380) return;
            // Three seconds of the title's own plate; 999 plays no sound.
            Window.showMissionTitle("$tour_mission", 3000, 999);
            step = 13;
            frames = 0;
            return;
        }
        if (step == 13) {
            if (frames < 240) return;
            Window.showSubLocationTitle("$tour_subloc", "$tour_subloc_b", 3000);
            step = 51;
            frames = 0;
            return;
        }
        if (step == 51) {
            // Once the caption has gone, the gate's story lines rise as dramatic text (a live
            // event whose records mark them dramatic); the target's plate goes.
            if (frames < 240) return;
            Window.removeMissionTargetIcon();
            Game.playCinema(LIVE_EVENT, "$tk_gate_dr", null, null, null, null, null, null);
            step = 52;
            frames = 0;
            return;
        }
        if (step == 52) {
            // Each line reveals over two seconds and rises off the top.
            if (frames < 720) return;
            step = 14;
            frames = 0;
            return;
        }
        if (step == 14) {
            // The tip "tips_demo" once the caption has gone: its first page shows the two
            // pictures of tutorial pack 1 (the window waits for the pack), the second none.
            // Left and right turn the pages; Enter on the last page closes it. It is put away
            // after ten seconds unless the player has closed it before.
            if (frames < 240) return;
            tips = Window.openTipsWindow("tips_demo");
            step = 15;
            frames = 0;
            return;
        }
        if (step == 15) {
            if (Window.getProductIdByName("#TipsWin") >= 0 && frames < 600) return;
            if (Window.getProductIdByName("#TipsWin") >= 0) Window._hideProductWithHideDestroy(tips);
            step = 16;
            frames = 0;
            return;
        }
        if (step == 16) {
            // The inn five seconds after the tip: its price, the hour to rest until (up and
            // down) with the money plate; decide or cancel ends it, and the tour shows what was
            // chosen.
            if (frames < 300) return;
            inn = Window.showInnMenuWith(INN_HOUR);
            step = 17;
            frames = 0;
            return;
        }
        if (step == 17) {
            int hour = Window.getInnMenuResult(inn);
            if (hour == -1) return;
            Window._hideProductWithHideDestroy(inn);
            Window.showNotice(hour == -2 ? "No rest tonight" : "Rested until morning");
            step = 18;
            frames = 0;
            return;
        }
        if (step == 18) {
            // The main menu's score page four seconds after the inn: the boss list of the
            // stored results, put away after ten seconds unless the player has left it before.
            if (frames < 240) return;
            mainMenu = Window.openMainMenu(16);
            step = 19;
            frames = 0;
            return;
        }
        if (step == 19) {
            if (Window.getProductIdByName("#MainMenu") >= 0 && frames < 600) return;
            if (Window.getProductIdByName("#MainMenu") >= 0) Window._hideProductWithHideDestroy(mainMenu);
            step = 20;
            frames = 0;
            return;
        }
        if (step == 20) {
            // The main menu's world map page four seconds after the score page, put away after
            // fifteen seconds unless the player has left it before.
            if (frames < 240) return;
            mainMenu = Window.openMainMenu(1);
            step = 21;
            frames = 0;
            return;
        }
        if (step == 21) {
            if (Window.getProductIdByName("#MainMenu") >= 0 && frames < 900) return;
            if (Window.getProductIdByName("#MainMenu") >= 0) Window._hideProductWithHideDestroy(mainMenu);
            step = 22;
        }
        if (step == 22) {
            // A crossroads sign after the world map page: a direction board, put away with decide or
            // cancel (or after fifteen seconds).
            if (frames < 240) return;
            board = Window.showDirectionBoardMenu("$sign_title", "$sign_text", "$sign_bottom", "$sign_left",
                                                  "$sign_right");
            step = 23;
            frames = 0;
            return;
        }
        if (step == 23) {
            if (!Window.isProductClosed(false, board, "") && frames < 900) return;
            Window.destroyProduct(board);
            step = 24;
            frames = 0;
            return;
        }
        if (step == 24) {
            // The gate's lock a second later: a code dial showing three of its four digits
            // (2 ? 7 4); the lock opens on 2 5 7 4.
            if (frames < 60) return;
            dial = Window.showCodeInputMenu(2.0f, -1.0f, 7.0f, "4");
            step = 25;
            frames = 0;
            return;
        }
        if (step == 25) {
            if (Window.getCodeInputResult(dial) == -1 && frames < 1800) return;
            int[] digits = Window.getCodeInputDigits(dial);
            boolean open = Window.getCodeInputResult(dial) == 0 && digits[0] == 2 && digits[1] == 5 && digits[2] == 7
                && digits[3] == 4;
            Window.destroyProduct(dial);
            Window.showNotice(open ? "The lock opens" : "The lock stays shut");
            step = 26;
            frames = 0;
            return;
        }
        if (step == 26) {
            // Aria joins the party a second after the lock's notice is put away; the notice
            // goes by itself.
            if (Window.getProductIdByName("j_notice") >= 0) frames = 0;
            if (frames < 60) return;
            Window.showMemberChangeMenu(0, 0);
            step = 27;
            frames = 0;
            return;
        }
        if (step == 27) {
            // A second after the notice has gone, Oren joins the party: the party is recorded
            // before, and the party change notice then names him. Then the bookshelf page once
            // that notice and any main menu have gone, put away after thirty seconds unless the
            // player has left it before.
            if (Window.getProductIdByName("#MemberChange") >= 0 || Window.getProductIdByName("#MainMenu") >= 0
                || Window.getProductIdByName("#FldPChange") >= 0)
                frames = 0;
            if (frames < 60) return;
            if (!partyChanged) {
                partyChanged = true;
                frames = 0;
                int oren = Party.findPartyMember("pc_oren");
                if (oren >= 0) {
                    Window.snapshotPartyForChangeMessage();
                    Party.joinParty(oren, -1, -1);
                    Window.showPartyChangeMessage(0);
                }
                return;
            }
            mainMenu = Window.openMainMenuWith(10, "", 0, 0);
            step = 28;
            frames = 0;
            return;
        }
        if (step == 28) {
            if (Window.getProductIdByName("#BookMenu") >= 0 && frames < 1800) return;
            if (Window.getProductIdByName("#MainMenu") >= 0) Window._hideProductWithHideDestroy(mainMenu);
            step = 29;
            frames = 0;
        }
        if (step == 29) {
            // A second after the bookshelf page has gone, the zone's now-loading indicator for
            // three seconds, then the auto-save icon in the corner for three more.
            if (Window.getProductIdByName("#MainMenu") >= 0) frames = 0;
            if (frames < 60) return;
            Window.showZoneNowLoading();
            step = 30;
            frames = 0;
            return;
        }
        if (step == 30) {
            if (frames < 180) return;
            Window.hideZoneNowLoading();
            Window.showAutoSaveIcon(true);
            step = 31;
            frames = 0;
            return;
        }
        if (step == 31) {
            if (frames < 180) return;
            Window.hideAutoSaveIcon();
            step = 32;
            frames = 0;
        }
        if (step == 32) {
            // The ability shop, a second after the icon, as its keeper's talk opens it: on the
            // first visit its tutorial gives two copies of one ability to fuse.
            if (frames < 60) return;
            abilityShop = Window.openMainMenuWith(13, "shop_abi", 0, 0);
            step = 33;
            frames = 0;
            return;
        }
        if (step == 33) {
            // The shop counts as left once its page has been seen and is gone; the main menu it
            // closed is then put away.
            if (!leftPage("#AbilityShopMen", abilityShop, Integer.MAX_VALUE, 600)) return;
            step = 48;
            frames = 0;
            return;
        }
        if (step == 48) {
            // A second after the ability shop, the workshop ("shop_cus"). Its upgrades wait for
            // the story's end flag, which the demo sets here; its first visit then runs its
            // tutorial, which gives what one upgrade step of the Ash blade costs.
            if (frames < 60) return;
            Game.setEventFlag("flg_sys_fined", 1);
            customShop = Window.openMainMenuWith(14, "shop_cus", 0, 0);
            step = 49;
            frames = 0;
            return;
        }
        if (step == 49) {
            if (!leftPage("#CustomShopMenu", customShop, Integer.MAX_VALUE, 600)) return;
            step = 34;
            frames = 0;
            return;
        }
        if (step == 34) {
            // A second after the shop, the train talk: the post of row 0 of the post list, read
            // for three seconds before the key guide shows; decide or cancel then closes it (put
            // away after thirty seconds otherwise).
            if (frames < 60) return;
            Window.openTrainTalkMenu(0);
            step = 35;
            frames = 0;
            return;
        }
        if (step == 35) {
            if (frames < 180) return;
            if (!Window.isTrainTalkFinished() && frames < 1980) return;
            Window.closeTrainTalkMenu();
            step = 36;
            frames = 0;
            return;
        }
        if (step == 36) {
            // The road's end: a second after the talk, the credit roll, which closes by itself.
            if (Window.getProductIdByName("#TrainHalcyTalk") >= 0) frames = 0;
            if (frames < 60) return;
            Window.showCreditRoll();
            step = 37;
            frames = 0;
            return;
        }
        if (step == 37) {
            // A second after the credit roll has gone, the quarry carts' timetable (table 2),
            // put away after five seconds unless the player has left it before.
            if (Window.getProductIdByName("#CreditRoll") >= 0) frames = 0;
            if (frames < 60) return;
            mainMenu = Window.openMainMenuWith(11, "", 2, 0);
            step = 38;
            frames = 0;
            return;
        }
        if (step == 38 || step == 40 || step == 42 || step == 44 || step == 47) {
            String page = step == 38 ? "#TimeTableMenu"
                : step == 40 ? "#TsyColosseum" : step == 42 ? "#InformationMenu" : "#BulletinMenu";
            int most = step >= 44 ? BOARD_FRAMES : 300;
            // A board's question, stamp or reward window holds it up until it has gone.
            if (step >= 44 && (Window.getProductIdByName("bulletinYesNo") >= 0
                    || Window.getProductIdByName("#QuestEmblem") >= 0
                    || Window.getProductIdByName("#QuestRwdInfo") >= 0)) frames = 0;
            if (!leftPage(page, mainMenu, most, most)) return;
            if (step >= 44) Game.setGamePause(false);
            step = step + 1;
            frames = 0;
            return;
        }
        if (step == 39 || step == 41 || step == 43) {
            // Then the colosseum's board (colosseum 1, every bout on offer), the information
            // page and the quest board of every board (board 0), each a second after the page
            // before has gone. The quest board holds the game paused, as a script's own menu
            // does (the field's menu buttons then open no menu of the zone's over its questions),
            // until it has gone.
            if (Window.getProductIdByName("#MainMenu") >= 0) frames = 0;
            if (frames < 60) return;
            if (step == 43) Game.setGamePause(true);
            mainMenu = step == 39 ? Window.openMainMenuWith(17, "", 1, -1)
                : step == 41 ? Window.openMainMenuWith(18, "", 0, 0) : Window.openMainMenuWith(15, "", 0, 0);
            step = step + 1;
            frames = 0;
            return;
        }
        if (step == 45) {
            // A second after the board: with the smith's quest accepted she finds his ore.
            if (Window.getProductIdByName("#MainMenu") >= 0) frames = 0;
            if (frames < 60) return;
            if (!DemoQuests.findOre()) {
                step = 48;
                return;
            }
            Window.showNotice("A lump of ore lies by the old mine's gate.");
            step = 46;
            frames = 0;
            return;
        }
        if (step == 46) {
            // The board of every board again a second after the notice is put away.
            if (Window.getProductIdByName("j_notice") >= 0) frames = 0;
            if (frames < 60) return;
            Game.setGamePause(true);
            mainMenu = Window.openMainMenuWith(15, "", 0, 0);
            step = 47;
            frames = 0;
        }
    }

    // The demo's menus unlocked (its save keeps no menu progress), the new game's menu
    // tutorials taken as done, so that the pages show as they play, and the demo's quests.
    static void unlockMenus() {
        int[] entries = {20, 17, 16, 21, 6, 7, 8, 15, 9};
        for (int i = 0; i < entries.length; ++i) Game.setMenuUnlocked(entries[i], 1);
        for (int flag = 6; flag <= 8; ++flag) Game.setMenuFlag(flag, 0);
        VireoResident.startDemoQuests();
    }

    // A main-menu page opened with its main menu: true once the page has been seen and has
    // gone, or has stood openFrames, or was never seen in unseenFrames; the main menu is then
    // put away (it closes with the page but stays until destroyed). The page is made after its
    // main menu's loads, on a loaded machine some frames after the menu opened: it counts as
    // gone only once it has been seen.
    static boolean leftPage(String page, int menu, int openFrames, int unseenFrames) {
        boolean open = Window.getProductIdByName(page) >= 0;
        if (open) pageSeen = true;
        if (open ? frames < openFrames : !pageSeen && frames < unseenFrames) return false;
        if (Window.getProductIdByName("#MainMenu") >= 0) Window._hideProductWithHideDestroy(menu);
        pageSeen = false;
        return true;
    }
}
