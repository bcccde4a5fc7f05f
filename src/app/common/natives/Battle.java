// The script class of the battle's services. A battle script calls the battle by number
// with four integers (fractions in thousandths, angles in thousandths of a degree) and a
// name, and gets the call's integer answer (0 when the call gives none).
public final class Battle {
    private Battle() {}

    public static native int nativeCall(int id, int a0, int a1, int a2, int a3, String name);
}
