package btl.scene;

// The demo's battle scenes (this one, and the second made from it) decide their loss as the
// game's scene scripts do: once the party has joined (battle native 44 counts the player-side
// characters; filter 4 takes the fallen too) and none of them is left alive (filter 0), the
// battle is lost (native 77 holds everyone and marks the loss). The win needs no script: the
// battle is decided when no enemy is left.
public class btsc00001 {
    public static int OnMain(int self) {
        final int joined = Battle.nativeCall(44, 4, 0, 0, 0, null);
        if (joined > 0 && Battle.nativeCall(44, 0, 0, 0, 0, null) == 0) Battle.nativeCall(77, 0, 0, 0, 0, null);
        return 0;
    }
}
