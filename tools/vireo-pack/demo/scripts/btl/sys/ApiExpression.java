package btl.sys;

// The demo's battle damage expression: a hit takes its damage source's power plus the
// attacker's attack (the demo rows keep both small; a wisp falls to the heroine's second
// strike). A status a hit adds lasts its row's time (whole seconds) as it stands.
public class ApiExpression {
    public static int apiCalcDamage(int row, int attacker, int target, int attack, int magic, int power, int unused) {
        return power + attack;
    }

    public static int apiCalcEnchantTime(int attacker, int seconds, int coefficient, int unused, int target) {
        return seconds * 1000;
    }
}
