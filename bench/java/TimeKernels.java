// Times each kernel named on the command line on this JVM after one warm-up run:
// "<name> <best nanoseconds of 3>".
public class TimeKernels {
    public static void main(String[] args) throws Exception {
        for (String name : args) {
            java.lang.reflect.Method m = Kernels.class.getDeclaredMethod(name);
            m.invoke(null);
            long best = Long.MAX_VALUE;
            for (int i = 0; i < 3; i++) {
                long t = System.nanoTime();
                m.invoke(null);
                best = Math.min(best, System.nanoTime() - t);
            }
            System.out.println(name + " " + best);
        }
    }
}
