// The script class of the characters' state machines. A state-machine class is called with
// its actor's script id first; these natives act on that actor, through the scene's
// commands, so what they ask takes effect when the scene next runs its commands.
public final class Fsm {
    private Fsm() {}

    // Plays the named action on the actor's main part, looping or once; false when the actor
    // is gone or holds no action of the name.
    public static native boolean playAction(int id, String action, boolean loop);
    // Asks for the actor's change to state (with its argument); false when the actor is gone.
    public static native boolean requestState(int id, int state, int argument);
}
