public class Archer extends Actor {
    Archer(int x, int y) {
        super(x, y, 25);
        power = 7;
        shots = 12;
    }
}
