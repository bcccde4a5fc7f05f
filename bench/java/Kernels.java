// Benchmark kernels within the script machine's subset: no call deeper than its frame limit.
public class Kernels {
    int value;
    int other;
    Kernels link;

    Kernels(int value) { this.value = value; }

    static int add(int a, int b) { return a + b; }

    int bump(int d) { return value + d; }

    public static int calls() {
        int s = 0;
        Kernels k = new Kernels(3);
        for (int i = 0; i < 200000; i++) s = add(s, i) ^ k.bump(i);
        return s;
    }

    public static int arrayLoop() {
        int[] a = new int[256];
        int s = 0;
        for (int r = 0; r < 2000; r++)
            for (int i = 0; i < a.length; i++) {
                a[i] = a[i] + i * r;
                s ^= a[i];
            }
        return s;
    }

    public static int allocation() {
        int s = 0;
        Kernels keep = new Kernels(1);
        for (int i = 0; i < 100000; i++) {
            Kernels k = new Kernels(i);
            k.link = keep;
            s += k.value & 7;
        }
        return s;
    }

    public static int fieldAccess() {
        Kernels k = new Kernels(0);
        k.link = new Kernels(1);
        for (int i = 0; i < 300000; i++) {
            k.value += i;
            k.other = k.value ^ k.link.value;
            k.link.value = k.other & 255;
        }
        return k.value + k.other;
    }
}
