// A script that never ends, and one that does.
public class Forever {
    static int ticks;

    public static int spin() {
        for (;;) ticks++;
    }

    public static int quick() {
        int s = 0;
        for (int i = 0; i < 100; i++) s += i;
        return s;
    }
}
