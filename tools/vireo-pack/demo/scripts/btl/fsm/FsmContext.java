package btl.fsm;

// The demo characters' state work: a new state keeps no script-side work, so its set-up succeeds.
public class FsmContext {
    public static int apiInitStateWork(int id) {
        return 0;
    }
}
