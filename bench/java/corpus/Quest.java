// Counting corpus: quest and dialogue logic as field scripts write it (flags in int
// arrays, steps in switches, rewards from tables).
public class Quest {
    static final int NOT_STARTED = 0, ACTIVE = 1, READY = 2, DONE = 3;
    static int[] flags = new int[64];
    static int[] state = new int[16];
    static int[] progress = new int[16];
    static int[] goal = {3, 5, 1, 10, 2, 4, 6, 1, 8, 2, 2, 3, 7, 1, 9, 5};
    static int[][] rewards = {{100, 2}, {250, 0}, {50, 5}, {400, 1}, {75, 3}, {120, 0}, {300, 4}, {60, 1}};
    static int gold;
    static int reputation;

    static boolean flag(int n) { return (flags[n >> 5] >> (n & 31) & 1) != 0; }

    static void setFlag(int n) { flags[n >> 5] |= 1 << (n & 31); }

    static int talk(int npc, int choice) {
        int q = npc & 15;
        switch (state[q]) {
            case NOT_STARTED:
                if (choice == 1 && reputation >= q * 5) {
                    state[q] = ACTIVE;
                    progress[q] = 0;
                    setFlag(q * 2);
                    return 10;
                }
                return choice == 0 ? 11 : 12;
            case ACTIVE:
                return progress[q] >= goal[q] ? 20 : 21;
            case READY: {
                int[] r = rewards[q & 7];
                gold += r[0];
                reputation += r[1] + 1;
                state[q] = DONE;
                setFlag(q * 2 + 1);
                return 30;
            }
            default:
                return flag(q * 2 + 1) ? 40 : 41;
        }
    }

    static void report(int q, int amount) {
        if (state[q] != ACTIVE) return;
        progress[q] += amount;
        if (progress[q] >= goal[q]) state[q] = READY;
    }

    public static int run() {
        int s = 0;
        for (int day = 0; day < 200; day++) {
            for (int npc = 0; npc < 16; npc++) s += talk(npc + day, (day + npc) % 3);
            report(day % 16, 1 + day % 3);
            if (day % 50 == 49) for (int q = 0; q < 16; q++) if (state[q] == DONE) state[q] = NOT_STARTED;
        }
        return s + gold + reputation;
    }
}
