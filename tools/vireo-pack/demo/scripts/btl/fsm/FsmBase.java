package btl.fsm;

// The demo's state machine for characters whose spec names none: it starts and takes every
// event without acting (the game's own character scripts are not part of this project).
public class FsmBase {
    public static int procOnInit(int id) {
        return 0;
    }

    public static int procTrg(int id, int state, int event, int value) {
        return 0;
    }
}
