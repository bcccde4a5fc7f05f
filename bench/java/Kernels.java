// Benchmark kernels within the script machine's subset: no call deeper than its frame limit,
// no long or double, no library calls. The first four time one kind of operation each; the
// others are small programs of the kinds game scripts are: an actor state machine, table
// lookups, an object graph, text in char arrays, sorting, and float work (matrices, series,
// colour conversion).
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

    // --- Programs ---

    static int seed;

    static int random(int bound) {
        seed = seed * 1103515245 + 12345;
        return ((seed >>> 8) & 0x7FFFFF) % bound;
    }

    // Actors in a list chase, attack, flee and respawn; each tick walks the list.
    public static int stateMachine() {
        seed = 7;
        Actor head = null;
        for (int i = 0; i < 8; i++) {
            Actor a = (i & 1) == 0 ? (Actor) new Brute(random(64), random(64)) : new Archer(random(64), random(64));
            a.next = head;
            head = a;
        }
        Actor hero = new Actor(32, 32, 500);
        int events = 0;
        for (int tick = 0; tick < 6000; tick++) {
            for (Actor a = head; a != null; a = a.next) {
                switch (a.state) {
                    case Actor.IDLE:
                        if (--a.timer <= 0) {
                            a.state = random(4) == 0 ? Actor.WALK : Actor.IDLE;
                            a.timer = 5 + random(10);
                        }
                        if (a.distanceTo(hero) < 20) {
                            a.target = hero;
                            a.state = Actor.CHASE;
                        }
                        break;
                    case Actor.WALK:
                        a.step(random(3) - 1, random(3) - 1);
                        if (--a.timer <= 0) a.state = Actor.IDLE;
                        break;
                    case Actor.CHASE: {
                        Actor t = a.target;
                        a.step(t.x > a.x ? 1 : t.x < a.x ? -1 : 0, t.y > a.y ? 1 : t.y < a.y ? -1 : 0);
                        if (a.distanceTo(t) <= 1) a.state = Actor.ATTACK;
                        else if (a.distanceTo(t) > 30) a.state = Actor.IDLE;
                        break;
                    }
                    case Actor.ATTACK:
                        a.target.hp -= a.attackPower();
                        a.hp -= 1 + random(4);
                        events++;
                        if (a.hp <= 0) a.state = Actor.DEAD;
                        else if (a.hp < 10) a.state = Actor.FLEE;
                        else a.state = Actor.CHASE;
                        break;
                    case Actor.FLEE:
                        a.step(a.x > hero.x ? 1 : -1, a.y > hero.y ? 1 : -1);
                        if (a.distanceTo(hero) > 25) {
                            a.hp += 5;
                            a.state = Actor.IDLE;
                        }
                        break;
                    default:
                        if (random(50) == 0) {
                            a.hp = 30;
                            a.x = random(64);
                            a.y = random(64);
                            a.state = Actor.IDLE;
                        }
                }
            }
            if (hero.hp < 100) hero.hp += 400;
        }
        int s = events;
        for (Actor a = head; a != null; a = a.next) s = s * 31 + a.x * 7 + a.y + a.state;
        return s + hero.hp;
    }

    // Damage by element and armour, experience by level, prices by item id.
    static int[][] damageTable = {
        {100, 50, 150, 100, 100}, {150, 100, 50, 100, 75}, {50, 150, 100, 125, 100},
        {100, 100, 100, 50, 200}, {125, 75, 100, 200, 50},
    };
    static int[] experience = new int[40];
    static {
        for (int i = 1; i < experience.length; i++) experience[i] = experience[i - 1] + i * i * 10 + 50;
    }

    static int price(int id) {
        switch (id) {
            case 101: return 15;
            case 102: return 40;
            case 205: return 120;
            case 206: return 300;
            case 310: return 5;
            case 999: return 10000;
            default: return id & 63;
        }
    }

    static int levelFor(int xp) {
        int low = 0;
        int high = experience.length - 1;
        while (low < high) {
            int mid = (low + high + 1) >>> 1;
            if (experience[mid] <= xp) low = mid; else high = mid - 1;
        }
        return low;
    }

    public static int tableLookup() {
        seed = 11;
        int s = 0;
        for (int i = 0; i < 20000; i++) {
            int element = random(5);
            int armour = random(5);
            int base = 20 + random(80);
            int damage = base * damageTable[element][armour] / 100;
            int level = levelFor(random(60000));
            int[] ids = {101, 102, 205, 206, 310, 999, 7};
            s += damage + level * 3 + price(ids[i % ids.length]);
        }
        return s;
    }

    // A party's bags: lists of items sorted by id, merged, weighed and sold.
    static Item insert(Item head, Item it) {
        if (head == null || it.id < head.id) {
            it.next = head;
            return it;
        }
        Item p = head;
        while (p.next != null && p.next.id <= it.id) p = p.next;
        if (p.id == it.id) {
            p.count += it.count;
            return head;
        }
        it.next = p.next;
        p.next = it;
        return head;
    }

    public static int objectGraph() {
        seed = 5;
        int s = 0;
        for (int round = 0; round < 300; round++) {
            Item[] bags = new Item[4];
            for (int k = 0; k < 24; k++) {
                int b = random(4);
                bags[b] = insert(bags[b], new Item(random(16), 1 + random(9), 10 + random(90)));
            }
            Item all = null;
            for (int b = 0; b < bags.length; b++) {
                for (Item p = bags[b]; p != null;) {
                    Item next = p.next;
                    p.next = null;
                    all = insert(all, p);
                    p = next;
                }
            }
            int weight = 0;
            int best = 0;
            for (Item p = all; p != null; p = p.next) {
                weight += p.weight * p.count;
                if (p.value * p.count > best) best = p.value * p.count;
            }
            s += weight * 7 + best;
        }
        return s;
    }

    // Names and messages in char arrays: joined, upper-cased, hashed, searched, reversed.
    static int indexOf(char[] text, int length, char[] word) {
        for (int i = 0; i + word.length <= length; i++) {
            int k = 0;
            while (k < word.length && text[i + k] == word[k]) k++;
            if (k == word.length) return i;
        }
        return -1;
    }

    public static int textWork() {
        char[] first = {'R', 'o', 'w', 'a', 'n'};
        char[] title = {' ', 't', 'h', 'e', ' ', 'b', 'o', 'l', 'd'};
        char[] word = {'B', 'O', 'L', 'D'};
        char[] buffer = new char[64];
        int s = 0;
        for (int round = 0; round < 3000; round++) {
            int n = 0;
            for (int i = 0; i < first.length; i++) buffer[n++] = first[i];
            for (int i = 0; i < title.length; i++) buffer[n++] = title[i];
            buffer[n++] = (char) ('0' + round % 10);
            for (int i = 0; i < n; i++) {
                char c = buffer[i];
                if (c >= 'a' && c <= 'z') buffer[i] = (char) (c - 32);
            }
            int hash = 0;
            for (int i = 0; i < n; i++) hash = hash * 31 + buffer[i];
            int at = indexOf(buffer, n, word);
            for (int i = 0, j = n - 1; i < j; i++, j--) {
                char t = buffer[i];
                buffer[i] = buffer[j];
                buffer[j] = t;
            }
            int vowels = 0;
            for (int i = 0; i < n; i++) {
                switch (buffer[i]) {
                    case 'A': case 'E': case 'I': case 'O': case 'U': vowels++; break;
                    default: break;
                }
            }
            s = s * 17 + hash + at * 1000 + vowels;
        }
        return s;
    }

    // Scores sorted by insertion and searched by halving.
    public static int sorting() {
        seed = 3;
        int[] a = new int[120];
        int s = 0;
        for (int round = 0; round < 60; round++) {
            for (int i = 0; i < a.length; i++) a[i] = random(10000);
            for (int i = 1; i < a.length; i++) {
                int v = a[i];
                int j = i - 1;
                while (j >= 0 && a[j] > v) {
                    a[j + 1] = a[j];
                    j--;
                }
                a[j + 1] = v;
            }
            for (int q = 0; q < 200; q++) {
                int key = random(10000);
                int low = 0, high = a.length - 1;
                while (low <= high) {
                    int mid = (low + high) >>> 1;
                    if (a[mid] < key) low = mid + 1; else high = mid - 1;
                }
                s += low;
            }
        }
        return s + a[0] + a[a.length - 1];
    }

    // 4x4 matrices: a camera and model transform built and applied to a mesh's vertices.
    static void multiply(float[] a, float[] b, float[] out) {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                out[r * 4 + c] = a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c]
                        + a[r * 4 + 3] * b[12 + c];
    }

    public static int matrix() {
        float[] model = new float[16];
        float[] view = new float[16];
        float[] both = new float[16];
        float[] verts = new float[96];
        for (int i = 0; i < verts.length; i++) verts[i] = (i % 7) * 0.5f - 1.5f;
        float sum = 0f;
        for (int frame = 0; frame < 1500; frame++) {
            float c = 1f - frame * 0.0001f;
            float s = frame * 0.001f;
            for (int i = 0; i < 16; i++) model[i] = view[i] = (i % 5) == 0 ? 1f : 0f;
            model[0] = c; model[2] = s; model[8] = -s; model[10] = c;
            model[12] = frame * 0.01f;
            view[5] = c; view[6] = -s; view[9] = s; view[10] = c;
            view[14] = -5f;
            multiply(view, model, both);
            for (int v = 0; v < verts.length; v += 3) {
                float x = verts[v], y = verts[v + 1], z = verts[v + 2];
                float tx = both[0] * x + both[4] * y + both[8] * z + both[12];
                float ty = both[1] * x + both[5] * y + both[9] * z + both[13];
                float tz = both[2] * x + both[6] * y + both[10] * z + both[14];
                float w = -tz;
                if (w > 0.1f) sum += tx / w + ty / w;
            }
        }
        return (int) (sum * 100f);
    }

    // Series: sine and cosine by their polynomials, a decay curve, and a damped spring
    // stepped as an effect or camera script steps one.
    static float sine(float x) {
        while (x > 3.14159265f) x -= 6.2831853f;
        while (x < -3.14159265f) x += 6.2831853f;
        float x2 = x * x;
        return x * (1f - x2 / 6f * (1f - x2 / 20f * (1f - x2 / 42f * (1f - x2 / 72f))));
    }

    static float cosine(float x) { return sine(x + 1.5707963f); }

    static float decay(float t) {
        float term = 1f, sum = 1f;
        for (int k = 1; k < 10; k++) {
            term = term * -t / k;
            sum += term;
        }
        return sum;
    }

    public static int series() {
        float acc = 0f;
        float pos = 1f, vel = 0f;
        for (int i = 0; i < 20000; i++) {
            float t = i * 0.001f;
            acc += sine(t * 3f) * cosine(t) + decay(t % 2f);
            float force = -40f * pos - 2.5f * vel;
            vel += force * 0.002f;
            pos += vel * 0.002f;
        }
        return (int) (acc * 10f) + (int) (pos * 10000f);
    }

    static float abs(float v) { return v < 0f ? -v : v; }

    // Colours packed in ints converted to hue, saturation and value and back.
    public static int colour() {
        int s = 0;
        for (int i = 0; i < 30000; i++) {
            int rgb = i * 2654435 ^ (i << 7);
            float r = ((rgb >> 16) & 255) / 255f;
            float g = ((rgb >> 8) & 255) / 255f;
            float b = (rgb & 255) / 255f;
            float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
            float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
            float delta = max - min;
            float h = 0f;
            if (delta > 0f) {
                if (max == r) h = (g - b) / delta;
                else if (max == g) h = 2f + (b - r) / delta;
                else h = 4f + (r - g) / delta;
                h *= 60f;
                if (h < 0f) h += 360f;
            }
            float sat = max > 0f ? delta / max : 0f;
            h = (h + 30f) % 360f;
            sat *= 0.8f;
            float c = max * sat;
            float hh = h / 60f;
            float x = c * (1f - abs(hh % 2f - 1f));
            float r1 = 0f, g1 = 0f, b1 = 0f;
            int sector = (int) hh;
            if (sector == 0) { r1 = c; g1 = x; }
            else if (sector == 1) { r1 = x; g1 = c; }
            else if (sector == 2) { g1 = c; b1 = x; }
            else if (sector == 3) { g1 = x; b1 = c; }
            else if (sector == 4) { r1 = x; b1 = c; }
            else { r1 = c; b1 = x; }
            float m = max - c;
            int out = (int) ((r1 + m) * 255f + 0.5f) << 16 | (int) ((g1 + m) * 255f + 0.5f) << 8
                    | (int) ((b1 + m) * 255f + 0.5f);
            s += out ^ (out >>> 5);
        }
        return s;
    }
}
