// An inventory entry: items hang in a list per bag, as menu and shop scripts keep them.
public class Item {
    int id;
    int weight;
    int value;
    int count;
    Item next;

    Item(int id, int weight, int value) {
        this.id = id;
        this.weight = weight;
        this.value = value;
        this.count = 1;
    }
}
