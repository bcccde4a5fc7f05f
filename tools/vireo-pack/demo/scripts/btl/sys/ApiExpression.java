package btl.sys;

// The demo's battle damage expression: a hit takes its damage source's power plus the
// attacker's attack (the demo rows keep both small; a wisp falls to the heroine's second
// strike).
public class ApiExpression {
    public static int apiCalcDamage(int row, int attacker, int target, int attack, int magic, int power, int unused) {
        return power + attack;
    }
}
