// Small recursive trees of objects: balanced search trees built from sorted keys, searched
// and folded recursively, and arithmetic expression trees evaluated by recursion.
public class Trees {
    Trees left, right;
    int key;
    int op;  // 0: a leaf holding key; 1 add, 2 subtract, 3 multiply

    Trees(int key, int op, Trees left, Trees right) {
        this.key = key;
        this.op = op;
        this.left = left;
        this.right = right;
    }

    static Trees balanced(int low, int high) {
        if (low > high) return null;
        int mid = (low + high) >>> 1;
        return new Trees(mid * 3, 0, balanced(low, mid - 1), balanced(mid + 1, high));
    }

    static boolean contains(Trees t, int key) {
        if (t == null) return false;
        if (key == t.key) return true;
        return contains(key < t.key ? t.left : t.right, key);
    }

    static int sum(Trees t) { return t == null ? 0 : t.key + sum(t.left) + sum(t.right); }

    static int height(Trees t) {
        if (t == null) return 0;
        int a = height(t.left), b = height(t.right);
        return 1 + (a > b ? a : b);
    }

    public static int search() {
        int total = 0;
        for (int round = 0; round < 90; round++) {
            Trees root = balanced(0, 14 + round % 8);
            int found = 0;
            for (int k = 0; k < 70; k++)
                if (contains(root, k)) found++;
            total = total * 7 + found * 100 + sum(root) + height(root);
        }
        return total;
    }

    static Trees expression(int depth, int seed) {
        if (depth == 0) return new Trees(seed % 10, 0, null, null);
        return new Trees(0, 1 + seed % 3, expression(depth - 1, seed * 7 + 1), expression(depth - 1, seed * 5 + 3));
    }

    int eval() {
        if (op == 0) return key;
        int a = left.eval(), b = right.eval();
        return op == 1 ? a + b : op == 2 ? a - b : a * b;
    }

    int count() { return op == 0 ? 1 : 1 + left.count() + right.count(); }

    public static int expressions() {
        int total = 0;
        for (int round = 0; round < 600; round++) {
            Trees e = expression(3, round);
            for (int k = 0; k < 4; k++) total = total * 3 + e.eval() + e.count();
        }
        return total;
    }
}
