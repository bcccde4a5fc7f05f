// Times each kernel named on the command line on this JVM after one warm-up run:
// "<name> <best nanoseconds of 3>". A name is a method of Kernels, or Class.method.
public class TimeKernels {
    public static void main(String[] args) throws Exception {
        for (String name : args) {
            int dot = name.indexOf('.');
            Class<?> owner = dot < 0 ? Kernels.class : Class.forName(name.substring(0, dot));
            java.lang.reflect.Method m = owner.getDeclaredMethod(name.substring(dot + 1));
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
