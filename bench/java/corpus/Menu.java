// Counting corpus: a menu's cursor, scrolling list and number formatting into char arrays.
public class Menu {
    int cursor;
    int top;
    int count;
    int visible = 6;
    int[] values;
    char[] line = new char[32];
    int length;
    Menu parent;

    Menu(int count) {
        this.count = count;
        values = new int[count];
        for (int i = 0; i < count; i++) values[i] = i * 37 % 101;
    }

    void move(int delta) {
        cursor += delta;
        if (cursor < 0) cursor = count - 1;
        if (cursor >= count) cursor = 0;
        if (cursor < top) top = cursor;
        if (cursor >= top + visible) top = cursor - visible + 1;
    }

    void clear() { length = 0; }

    void put(char c) {
        if (length < line.length) line[length++] = c;
    }

    void putText(char[] text) {
        for (int i = 0; i < text.length; i++) put(text[i]);
    }

    void putNumber(int n) {
        if (n < 0) {
            put('-');
            n = -n;
        }
        int start = length;
        do {
            put((char) ('0' + n % 10));
            n /= 10;
        } while (n > 0);
        for (int i = start, j = length - 1; i < j; i++, j--) {
            char t = line[i];
            line[i] = line[j];
            line[j] = t;
        }
    }

    int checksum() {
        int h = 17;
        for (int i = 0; i < length; i++) h = h * 31 + line[i];
        return h;
    }

    public static int run() {
        Menu main = new Menu(9);
        Menu sub = new Menu(24);
        sub.parent = main;
        char[] label = {'I', 't', 'e', 'm', ' '};
        char[] price = {' ', 'G'};
        int s = 0;
        for (int step = 0; step < 500; step++) {
            Menu m = step % 7 < 3 ? main : sub;
            m.move(step % 5 == 0 ? -1 : 1);
            for (int row = m.top; row < m.top + m.visible && row < m.count; row++) {
                m.clear();
                m.putText(label);
                m.putNumber(row + 1);
                m.putText(price);
                m.putNumber(m.values[row] * (row == m.cursor ? 2 : 1));
                s ^= m.checksum() + row;
            }
            if (m.parent != null && m.cursor == 0) s += m.parent.cursor;
        }
        return s;
    }
}
