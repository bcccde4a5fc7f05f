// The demo's resident script. The application runs its entry once a frame; the game's own
// resident script is not part of this project. The entry walks the game's road: the debug
// hub starts it (TRIGGER_START); the logo state has the slot files counted, gives the title
// resources, queued as the machine leaves the hub, a few frames to load, shows the title logo
// and ends half a second later; the title opens the title menu once the count is in and polls
// it every frame (a menu left alone past its time-out opens again): New game enters the zone state and
// creates zone 100 with the heroine on its start marker; Continue loads a save (TRIGGER_LOAD_GAME), after which the loaded game's
// zone is created and entered. A game quit from the pause ends back at the hub, which the main
// state machine itself starts again, so the road runs once more from the logo. With the debug option bit 180 set (VIREO_HUB=zone) the hub
// jumps into zone 100 at once instead, as it did before the road existed. The road's field
// runs the GUI tour only with bit 178 set (VIREO_TOUR=1): without it the field is the game, and
// only the player opens its screens. With bit 187 set (VIREO_FIELD=photo) the field runs no
// GUI tour either way: the game opens its photo camera there.
//
// A new game (either way into zone 100) forms the party first: the database's new game makes
// the members of the party sheet but puts none of them in the party, so the heroine "pc_lena"
// joins it, fights in battle slot 0 and leads (the field's player is the leader's character,
// a battle takes its battle members). A loaded game brings its own party.
//
// At the hub's debug choice the entry also keeps the demo screen open: a screen named
// "#demo_screen" made of the frame (parts id 100) of the resident GUI resource 0, "gr103",
// made again and opened in any frame that finds none; its title label (parts id 101) shows
// the "system" text pack's "$demo_title" in the game's language, wiping in from the left as
// the screen opens, its glyph-font label (103)
// the number "12,345"; beside it the main menu's header bar with its title tab "OK 100" and a button
// "Ready" ("gr_mainmenu" parts 907, 1057 and 2050). The road shows none: an open
// screen takes the pad, which the title menu and the GUI tour need.
//
// In a developer's run with the prototype debug menus (VIREO_MENUS=prototype, debug option
// bit 186) the field's first frame (the road's or the hub's jump) shows the kit's timed pop-up, kept until it is closed, and
// its message dialog "#protomsg"; the dialog's OK closes both. In any other run the kit has
// no manager: both answer -1 and nothing shows.
//
// The entry registers the signal "demo_field_start" in its first frame. The zone's main script
// runs awaitFieldStart as a child script (its context may wait), which waits for that signal;
// the field start raises it, after playing the resident sound "system_tutorial", so the zone
// script goes on once the field has started.
public class VireoResident {
    static final int STATE_DEBUG_MENU = 2;
    static final int STATE_SHOW_LOGO = 3;
    static final int STATE_TITLE = 4;
    static final int STATE_ZONE = 5;
    static final int STATE_LOAD_EMPTY = 20;
    static final int TRIGGER_START = 2;
    static final int TRIGGER_LOGO_END = 6;
    static final int TRIGGER_NEW_GAME = 7;
    static final int TRIGGER_LOAD_GAME = 8;
    static final int TRIGGER_ENTER_ZONE = 19;
    static final int TRIGGER_SYSTEM_END = 14;
    static final int TOUR_BIT = 178;
    static final int HUB_JUMP_BIT = 180;
    static final int TITLE_VIEWER_BIT = 182;
    static final int TITLE_CREDITS_BIT = 183;
    static final int TITLE_CONTENT_BIT = 184;
    static final int TITLE_INSTALL_BIT = 185;
    static final int PROTOTYPE_MENUS_BIT = 186;
    static final int FIELD_PHOTO_BIT = 187;
    static final int TITLE_SNS_POST_BIT = 188;
    static final int INSTALL_PAGE = 20;
    static final int DEMO_ZONE = 100;
    static final int VILLAGE_LAYER = 1;

    // Frames the logo state waits for the title group to load before it shows the title logo
    // (the group is a few small files: it is in within a frame or two, and every frame more is
    // black), and frames the logo stands before the title.
    static final int LOGO_WAIT_FRAMES = 10;
    static final int LOGO_SHOW_FRAMES = 30;
    static final int TITLE_LOGO_TYPE = 2;

    static boolean hubLeft;
    static boolean hubJumped;
    static boolean quitToTitle;
    static int logoFrames;
    static int titleLogo = -1;
    static int titleMenu = -1;
    static boolean slotCheckAsked;
    static int movieViewer = -1;
    static boolean movieViewerShown;
    static boolean loadedZoneAsked;
    static final String FIELD_SIGNAL = "demo_field_start";
    static boolean fieldSignalRegistered;
    static int prototypeStep;

    public static void VireoMain() {
        if (!fieldSignalRegistered) {
            Game.registerSignal(FIELD_SIGNAL);
            fieldSignalRegistered = true;
        }
        int state = Game.getMainState();
        // The GUI tour belongs to the road's field when asked for (bit 178, VIREO_TOUR=1), not to
        // the hub's debug jump; the field's photo option (bit 187, VIREO_FIELD=photo) has the game
        // open the photo camera instead.
        if (state == STATE_ZONE) {
            if (Game.isDebugOptionFlagSet(TOUR_BIT) && !Game.isDebugOptionFlagSet(FIELD_PHOTO_BIT)) GuiTour.step();
            runPrototypeMenus();
        }
        if (state == STATE_DEBUG_MENU) {
            leaveHub();
            if (hubJumped) {
                keepDemoScreen();
                runPrototypeMenus();
            }
        } else if (state == STATE_SHOW_LOGO) {
            showLogo();
            return;
        }
        // A game quit to the title comes back through the hub and the logo: its wait starts over.
        logoFrames = 0;
        if (state == STATE_TITLE) {
            runTitle();
        } else if (state == STATE_LOAD_EMPTY) {
            enterLoadedZone();
        }
    }

    // The pop-up is the kit's first window, "#pop0"; the dialog's answer closes it too.
    static void runPrototypeMenus() {
        if (prototypeStep == 0) {
            prototypeStep = 2;
            if (!Game.isDebugOptionFlagSet(PROTOTYPE_MENUS_BIT)) return;
            if (Window.showPrototypePopup(40, 40, "Prototype menus: a pop-up until the dialog is answered", null) < 0)
                return;
            Window.openMessageDialog("#protomsg", "Prototype menus: OK closes this dialog and the pop-up");
            prototypeStep = 1;
        } else if (prototypeStep == 1 && Window.pollPrototypeDialog("#protomsg") != -3) {
            Window.closePrototypeDialog("#protomsg");
            Window.closePrototypeDialog("#pop0");
            prototypeStep = 2;
        }
    }

    static void leaveHub() {
        if (quitToTitle) {
            // A game the player quit comes back through the hub: on to the logo and the title.
            quitToTitle = false;
            Game.sendMainTrigger(TRIGGER_START, 0, "");
            return;
        }
        if (hubLeft) return;
        hubLeft = true;
        if (Game.isDebugOptionFlagSet(HUB_JUMP_BIT)) {
            hubJumped = true;
            formParty();
            startDemoQuests();
            // The jump skips the story's start: its menu tutorials are taken as done, as the
            // tour takes them, so that the main menu's pages can be opened at once.
            for (int flag = 6; flag <= 8; ++flag) Game.setMenuFlag(flag, 0);
            BattleTestMap.jumpToZone(DEMO_ZONE);
        } else {
            Game.sendMainTrigger(TRIGGER_START, 0, "");
        }
    }

    static void showLogo() {
        ++logoFrames;
        // The slot files are counted while the logo stands, so that the title opens its menu at
        // once instead of waiting for the count after it.
        if (!slotCheckAsked) {
            slotCheckAsked = true;
            Game.startSaveDataCreator();
        }
        if (logoFrames == LOGO_WAIT_FRAMES) titleLogo = Window.openTitleLogo(TITLE_LOGO_TYPE);
        if (logoFrames == LOGO_WAIT_FRAMES + LOGO_SHOW_FRAMES) Game.sendMainTrigger(TRIGGER_LOGO_END, 0, "");
    }

    // The menu opens once the slot check has counted the slot files, so that it offers
    // Continue (and puts the cursor on it) when there are any. A title entered again (after
    // a load that failed) checks and opens the menu again.
    static void runTitle() {
        if (!runTitleExtras()) {
            // An extra may change the slot files (the install page copies them): they are
            // counted again once it is over.
            slotCheckAsked = false;
            // The extras are screens of their own: the title logo would stand in their way.
            if (titleLogo >= 0) {
                Window.destroyProduct(titleLogo);
                titleLogo = -1;
                titleLogoPutAway = true;
            }
            return;
        }
        if (titleLogoPutAway) {
            titleLogo = Window.openTitleLogo(TITLE_LOGO_TYPE);
            titleLogoPutAway = false;
        }
        if (titleMenu < 0) {
            if (!slotCheckAsked) {
                slotCheckAsked = true;
                Game.startSaveDataCreator();
                return;
            }
            if (Game.isSaveDataCreatorIdle() == 0) return;
            titleMenu = Window.openTitleMenu();
            return;
        }
        int chosen = Window.pollTitleMenu(titleMenu);
        if (chosen == 0) return;
        titleMenu = -1;
        // A menu left alone times out (-1) and opens again under the same logo: only the
        // player starts or continues a game.
        if (chosen < 0) return;
        slotCheckAsked = false;
        if (titleLogo >= 0) Window.destroyProduct(titleLogo);
        titleLogo = -1;
        if (chosen == 2) {
            loadedZoneAsked = false;
            Game.sendMainTrigger(TRIGGER_LOAD_GAME, 0, "");
        } else {
            Game.sendMainTrigger(TRIGGER_NEW_GAME, 0, "");
            formParty();
            startDemoQuests();
            // The jump skips the story's start: its menu tutorials are taken as done, as the
            // tour takes them, so that the main menu's pages can be opened at once.
            for (int flag = 6; flag <= 8; ++flag) Game.setMenuFlag(flag, 0);
            BattleTestMap.jumpToZone(DEMO_ZONE);
        }
    }

    // The title's extras the run harness asks for, one after the other; true once all are over.
    static boolean titleLogoPutAway;
    static boolean runTitleExtras() {
        return runMovieViewer() && runCreditRoll() && runContentList() && runInstallPage() && runSnsPostPreview();
    }

    // With VIREO_TITLE=viewer (debug option bit 182) the title first opens the chapter viewer,
    // once a run, and goes on to its menu when the viewer has closed (fading back in from the
    // black it leaves); true once it has.
    static boolean runMovieViewer() {
        if (movieViewerShown || !Game.isDebugOptionFlagSet(TITLE_VIEWER_BIT)) return true;
        if (movieViewer < 0) {
            movieViewer = Window.openMovieViewMenu();
            if (movieViewer < 0) {
                movieViewerShown = true;
                return true;
            }
            Window.openProduct(movieViewer);
            return false;
        }
        if (!Window.isProductClosed(false, movieViewer, "")) return false;
        Window.destroyProduct(movieViewer);
        movieViewer = -1;
        // The viewer leaves the screen faded to black: the title comes back from it.
        Window.fadeScreen(0, 500.0f);
        movieViewerShown = true;
        return true;
    }

    // With VIREO_TITLE=credits (bit 183) the title first rolls the credits, once a run, and goes
    // on to its menu when the roll has gone; true once it has.
    static boolean creditRollShown;
    static boolean creditRollAsked;
    static boolean runCreditRoll() {
        if (creditRollShown || !Game.isDebugOptionFlagSet(TITLE_CREDITS_BIT)) return true;
        if (!creditRollAsked) {
            creditRollAsked = true;
            Window.showCreditRoll();
            return false;
        }
        if (Window.isCreditRollPresent()) return false;
        creditRollShown = true;
        return true;
    }

    // With VIREO_TITLE=dlc (bit 184) the title first shows the downloaded-content list, once a
    // run, and goes on to its menu when the player has closed it; true once it has. This script
    // may not pause: the row opens the list and returns, and the list is polled by its name.
    static boolean contentListShown;
    static boolean contentListAsked;
    static boolean runContentList() {
        if (contentListShown || !Game.isDebugOptionFlagSet(TITLE_CONTENT_BIT)) return true;
        if (!contentListAsked) {
            contentListAsked = true;
            Window.showDownloadContentListAndWait(0);
            return false;
        }
        int list = Window.getProductIdByName("#DownContList");
        if (list >= 0 && !Window.isProductClosed(false, list, "")) return false;
        if (list >= 0) Window.destroyProduct(list);
        contentListShown = true;
        return true;
    }

    // With VIREO_TITLE=install (bit 185) the title first opens the main menu on its install
    // page, once a run, and goes on to its menu when the main menu has closed; true once it has.
    static boolean installPageShown;
    static int installMenu = -1;
    static boolean runInstallPage() {
        if (installPageShown || !Game.isDebugOptionFlagSet(TITLE_INSTALL_BIT)) return true;
        if (installMenu < 0) {
            installMenu = Window.openMainMenu(INSTALL_PAGE);
            if (installMenu < 0) installPageShown = true;
            return installPageShown;
        }
        // Closed by its page, the main menu stays until it is destroyed (the field's zone does
        // that there; the title does it here).
        if (Window.getProductIdByName("#MainMenu") >= 0 && !Window.isProductClosed(false, installMenu, "")) return false;
        if (Window.getProductIdByName("#MainMenu") >= 0) Window.destroyProduct(installMenu);
        installMenu = -1;
        installPageShown = true;
        return true;
    }

    // With VIREO_TITLE=snspost (bit 188) the GUI shows the demo's received post at the title,
    // once a run; the menu waits until the player has closed it (it goes once closed).
    static boolean snsPostSeen;
    static boolean snsPostShown;
    static boolean runSnsPostPreview() {
        if (snsPostShown || !Game.isDebugOptionFlagSet(TITLE_SNS_POST_BIT)) return true;
        int preview = Window.getProductIdByName("#SnsPostPreview");
        if (preview >= 0) {
            snsPostSeen = true;
            return false;
        }
        if (!snsPostSeen) return false;
        snsPostShown = true;
        return true;
    }

    // The quests a new game of the demo starts with, so that the quest log has rows in each of
    // its categories: one step opened, one quest finished, news on the first of each kind; the
    // quest log's entry of the main menu is unlocked with them, and the styles' entry, so that
    // the demo's three battle styles can be looked at from the start; and the clock.
    static void startDemoQuests() {
        int[] quests = {1, 2, 3, 1001, 2001, 2002};
        for (int i = 0; i < quests.length; ++i) Game.startQuest(quests[i]);
        Game.setQuestStep(1, 0);
        Game.setQuestStep(2001, 0);
        Game.markQuestBit6(2);
        Game.markQuestNew(1);
        Game.markQuestNew(1001);
        Game.markQuestNew(2001);
        Game.setMenuUnlocked(21, 1);
        Game.setMenuUnlocked(16, 1);
        // The field clock beside the map, and in the menus.
        Game.setMenuUnlocked(18, 1);
        // The teleport list's first two points of zone 100 (the third waits).
        Game.setTeleportUnlocked(2, 1);
        Game.setTeleportUnlocked(3, 1);
    }

    // Joining again would first take her out of the party (and so out of the battle list): a
    // party she already leads stays as it is.
    // Set when a new party is formed: the tour gives it a potion once the field stands.
    static boolean potionDue;

    static void formParty() {
        int heroine = Party.findPartyMember("pc_lena");
        if (heroine < 0 || Party.getPartyLeader() == heroine) return;
        potionDue = true;
        Party.joinParty(heroine, -1, -1);
        Party.addBattleMember(heroine);
        Party.setPartyLeader(heroine);
        // The command abilities of her styles: a battle character uses only what it knows.
        Party.learnMemberAbility(heroine, "ab_attack");
        Party.learnMemberAbility(heroine, "ab_guard");
        Party.learnMemberAbility(heroine, "ab_fire");
        Party.learnMemberAbility(heroine, "ab_cure");
        // The field ability menu's warp to the teleport points.
        Party.learnMemberAbility(heroine, "ti810_00");
        // The battle pause menu's slow time.
        Party.learnMemberAbility(heroine, "ti900_00");
    }

    // The loaded game's zone: the database's current zone, which the save brought (zone 100
    // when it names none).
    static void enterLoadedZone() {
        if (loadedZoneAsked) return;
        loadedZoneAsked = true;
        int zone = BattleTestMap.getCurrentZoneId();
        Game.sendMainTrigger(TRIGGER_ENTER_ZONE, 0, "");
        BattleTestMap.jumpToZone(zone > 0 ? zone : DEMO_ZONE);
    }

    static void keepDemoScreen() {
        if (Window.getProductIdByName("#demo_screen") >= 0) return;
        int id = Window.createGeneralProduct("#demo_screen");
        if (id < 0) return;
        Window.addProductParts(id, 0, 100);
        Window.setGeneralProductTexts(id, 101, "$demo_title");
        Window.setGeneralProductTexts(id, 103, "12,345");
        // The main menu's title tab over its header bar, and a button below it.
        Window.addProductParts(id, 26, 907);
        Window.addProductParts(id, 26, 1057);
        Window.setGeneralProductTexts(id, 1058, "OK 100");
        Window.addProductParts(id, 26, 2050);
        Window.setGeneralProductTexts(id, 2051, "Ready");
        Window.openProduct(id);
        // The title wipes in from the left once the frame has slid in.
        Window.startProductTextFade(id, 101, true, 200, 750);
    }

    // Script id "scm_init_para": zone 100's parameters at its creation. The demo has none to set.
    // Methods run by script id answer an int, as the machine calls them.
    public static int initZoneParameters(String caller) {
        return 0;
    }

    // Script id "scm_inn_hp": the hit points resting until the hour restores, 250 for every hour
    // from the demo inn's 22:00.
    public static int innHitPoints(String caller, int hour) {
        return ((hour + 24 - GuiTour.INN_HOUR) % 24) * 250;
    }

    // Script id "_sys_cb_fld_st": the field start plays the tutorial sound and the light shafts,
    // puts the heroine's layer (the village, 1) on the navigation map with its places, puts the
    // well and the old quarry (rows 0 and 1 of "r_destpoint") on the map as the mission
    // destinations, shows the field menu and lets the zone script's waiting child go on.
    public static int onFieldStart(String caller, int argument) {
        Sound.playSe("resident", "system_tutorial", null, 0.0f);
        // Light shafts stream over the field from the upper left of the screen.
        Game.playScreenEffect("fx_shine");
        Window.setNaviMapLayer(VILLAGE_LAYER);
        Window.addDestinationPoint(0);
        Window.addDestinationPoint(1);
        // The field menu shows its clock beside the map (once the clock is unlocked).
        Window.setFieldMenuShown(true);
        Game.raiseSignal(FIELD_SIGNAL);
        return 0;
    }

    // Script ids "_sys_esc_call" and "_sys_esc_call2": a battle left from its pause (the first
    // time and every time after). The demo's pause asks "Quit to the title?": the field that came
    // back under the restart's now-loading plate ends, and once the game is disposed of the hub
    // leaves for the logo and the title. A game the hub jumped into has no title to go back
    // to (the main state stays the hub's): there the field goes on.
    public static int onEscape(String caller) {
        Window.hideZoneNowLoading();
        if (Game.getMainState() != STATE_ZONE) return 0;
        quitToTitle = true;
        Game.sendMainTrigger(TRIGGER_SYSTEM_END, 0, "");
        return 0;
    }

    // Run by the zone's main script as a child script: ends once the field has started.
    public static int awaitFieldStart(int argument) {
        Game.waitSignal(FIELD_SIGNAL);
        return 0;
    }
}
