public class Brute extends Actor {
    Brute(int x, int y) {
        super(x, y, 40);
        power = 5;
    }
}
