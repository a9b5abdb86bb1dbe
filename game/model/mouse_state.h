// The process-wide pointer record: the last pointer position in game space, written by the
// game windows' mouse handlers, and per button where it was pressed last, whether that press is
// still untaken (fresh) and whether the button is down.
#pragma once

class mouse_state {
public:
    enum button { kLeft = 0, kRight = 1, kButtons = 2 };

    static mouse_state& get();

    void move(float px, float py);
    void left_press(int px, int py);
    void left_release();
    void right_button(int px, int py, bool pressed);
    // The press position of the button (written only when both outs are given) and whether
    // that press is fresh; a fresh press is reported once, so one press clicks one thing.
    bool press_pos_get(int which, float* px, float* py);
    void button_set(int which, bool down);
    // True when the button is down and the record holds real input.
    bool button_down(int which) const;
    // Back to no input: position (-1, -1), both buttons up, not valid.
    void reset();

    float x = -1;
    float y = -1;
    struct button_record {
        float press_x = -1;
        float press_y = -1;
        bool fresh = false;
        bool down = false;
    } buttons[kButtons];
    bool valid = false;

private:
    void press(int which, float px, float py);
};
