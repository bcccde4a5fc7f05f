// The demo heroine's state machine. Her "r_charaspec" row names it; the "pc" in its name also
// gives her the player-like native machine, which turns her movement requests into the
// locomotion states. This class starts each state's action on the state's enter (event 1):
// her walk while she moves, her idle when she stands: the two actions of her action pack
// ("z_walk1_1", the unarmed stance's forward walk, and "z_idle1"). The character pack's own
// "c001_walk" is a cutscene's, found only while that cutscene's data is loaded. The start
// and the end of a move lead straight on (to the move, back to the idle), since the demo has
// no starting or stopping action.
public class fsm_pc_walk {
    static final int ENTER = 1;
    static final int IDLE = 0, MOVE_START = 1, MOVE = 2, MOVE_END = 3, MOVE_TURN = 11;

    // She starts standing.
    public static int procOnInit(int id) {
        Fsm.requestState(id, IDLE, 0);
        return 0;
    }

    public static int procTrg(int id, int state, int event, int value) {
        if (event != ENTER) return 0;
        switch (state) {
            case IDLE:
                Fsm.playAction(id, "z_idle1", true);
                break;
            case MOVE_START:
                Fsm.requestState(id, MOVE, 0);
                break;
            case MOVE:
            case MOVE_TURN:
                Fsm.playAction(id, "z_walk1_1", true);
                break;
            case MOVE_END:
                Fsm.requestState(id, IDLE, 0);
                break;
            default:
                break;
        }
        return 0;
    }
}
