#include "game/model/dragging_smart.h"

void dragging_smart::reset() {
    dragging_base::reset();
    press.reset();
    click.reset();
}

void dragging_smart::detect() {
    cancelled = false;
    press.detect();
    click.detect();
    if (in_drag) {
        const dragging_base& leader = follows_press ? static_cast<const dragging_base&>(press)
                                                    : static_cast<const dragging_base&>(click);
        dx = leader.dx;
        dy = leader.dy;
        in_drag = leader.in_drag;
        ended = leader.ended;
        cancelled = leader.cancelled;
        return;
    }
    if (click.in_drag) {
        follows_press = false;
        in_drag = true;
        start_x = click.start_x;
        start_y = click.start_y;
    } else if (press.in_drag) {
        follows_press = true;
        in_drag = true;
        start_x = press.start_x;
        start_y = press.start_y;
        // The press that began a held drag is not a pick-up click as well: left to itself the
        // click detector would start a second drag at the release, so a refused held drop
        // would put the entity back on the pointer instead of ending the drag.
        click.reset();
    }
}
