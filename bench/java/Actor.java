// A small class hierarchy of the kind field scripts drive: actors with a position, health
// and a state, and two kinds that hit differently. Calls bind to the class the call names
// (the machine has no overriding), so the kinds differ by their fields.
public class Actor {
    static final int IDLE = 0, WALK = 1, CHASE = 2, ATTACK = 3, FLEE = 4, DEAD = 5;

    int x;
    int y;
    int hp;
    int state;
    int timer;
    Actor target;
    Actor next;

    Actor(int x, int y, int hp) {
        this.x = x;
        this.y = y;
        this.hp = hp;
    }

    int distanceTo(Actor o) {
        int dx = o.x - x;
        int dy = o.y - y;
        return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    }

    int power = 3;
    int shots = -1;  // unlimited

    int attackPower() {
        if (shots == 0) return 1;
        if (shots > 0) shots--;
        return power;
    }

    void step(int dx, int dy) {
        x += dx;
        y += dy;
    }
}
