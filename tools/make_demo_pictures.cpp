// make_demo_pictures: writes the pictures of the demo game (scenes, curtains, loading bar,
// pointers, description box), made from nothing but arithmetic:
//
//   make_demo_pictures [FOLDER]   writes the pictures under FOLDER (default: assets)
//   make_demo_pictures --list     prints each picture's file, size and main colour
//   make_demo_pictures --help
//
// Scene pictures are flat colours, so a play test can tell the scenes apart by one pixel; the
// list printed by --list is what such a test may rely on.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/files/file_index.h"
#include "core/image/image_files.h"
#include "core/text/format.h"

namespace {

const char kUsage[] =
    "Usage: make_demo_pictures [FOLDER]\n"
    "       make_demo_pictures --list\n"
    "\n"
    "Writes the demo game's pictures under FOLDER (default: assets), creating folders as\n"
    "needed: each scene's background, its objects and the inventory item (flat colours with a\n"
    "darker rim), the curtains misc/story/story_hole.png and story_plain.png, the loading bar\n"
    "misc/bar/*, the pointers misc/pointers/*, the description box's background, the main\n"
    "menu's buttons, glow and logo frames (windows/menu/*), the cut-scene's title card and\n"
    "the nine pieces of the resizable frame (windows/frame/*).\n"
    "The output is the same on every run.\n"
    "\n"
    "  --list  print each picture: file, width, height and its main colour (red green blue\n"
    "          alpha), without writing anything\n"
    "  --help  show this text\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

struct Rgba {
    uint8_t r, g, b, a;
};

enum class Shape {
    kFlat,     // one colour all over
    kPanel,    // the colour with a 4-pixel rim at half its brightness
    kHole,     // the colour with a transparent round hole in the middle
    kPointer,  // an arrow in the top-left corner, pointing up-left; the rest transparent
    // A list's scroll arrow, its head on a stem, pointing up or down: the colour with a rim at
    // half its brightness; the rest transparent, so it reads as an arrow, not as a square.
    kArrowUp,
    kArrowDown,
    // The colour with a transparent quarter disc (radius a twelfth of the height) in the
    // bottom-right corner: a quarter of a mask with a round hole, mirrored into the others.
    kQuarterHole,
    // The colour in a disc as wide as the picture; the corners transparent.
    kDisc,
};

struct Picture {
    const char* file;
    int width;
    int height;
    Rgba colour;
    Shape shape;
};

// Scene positions the scene scripts use are in the comments: the middle of each picture.
const Picture kPictures[] = {
    // The hall: background, the door to the garden (820, 380), the lamp that refuses (220, 360).
    {"scenes/hall/hall_bg.png", 1024, 768, {196, 148, 92, 255}, Shape::kFlat},
    {"scenes/hall/door.png", 140, 260, {110, 62, 30, 255}, Shape::kPanel},
    {"scenes/hall/lamp.png", 80, 120, {230, 210, 90, 255}, Shape::kPanel},
    // The garden: background, the hatch down to the cellar (700, 560), the well (260, 420).
    {"scenes/garden/garden_bg.png", 1024, 768, {84, 156, 76, 255}, Shape::kFlat},
    {"scenes/garden/hatch.png", 180, 120, {90, 70, 50, 255}, Shape::kPanel},
    {"scenes/garden/well.png", 150, 150, {150, 150, 160, 255}, Shape::kPanel},
    // The cellar: background, the ladder up to the house (512, 300), the barrel (800, 520).
    {"scenes/cellar/cellar_bg.png", 1024, 768, {72, 84, 140, 255}, Shape::kFlat},
    {"scenes/cellar/ladder.png", 100, 300, {160, 120, 70, 255}, Shape::kPanel},
    {"scenes/cellar/barrel.png", 120, 160, {120, 70, 40, 255}, Shape::kPanel},
    // The inventory's one item.
    {"scenes/items/key.png", 64, 64, {220, 190, 60, 255}, Shape::kPanel},
    // Items and the inventory bar. The items demo: background, the lamp that takes the oil
    // (840, 300) unlit and lit; the three items (picked at 200, 480; 420, 520; 640, 460).
    {"scenes/items_demo/items_demo_bg.png", 1024, 768, {120, 104, 88, 255}, Shape::kFlat},
    {"scenes/items_demo/lamp.png", 90, 140, {140, 140, 150, 255}, Shape::kPanel},
    {"scenes/items_demo/lamp_lit.png", 90, 140, {255, 230, 120, 255}, Shape::kPanel},
    {"scenes/items/lamp_oil.png", 64, 64, {200, 160, 40, 255}, Shape::kPanel},
    {"scenes/items/rope.png", 64, 64, {170, 130, 90, 255}, Shape::kPanel},
    {"scenes/items/amulet.png", 64, 64, {90, 180, 200, 255}, Shape::kPanel},
    // The bar (centre 512, 718), its arrows (32 and 944) and lock (996) in their three states,
    // the lock's knob, and the slot selector with its glow and shadow.
    {"misc/inventory/bar.png", 1024, 100, {52, 40, 32, 230}, Shape::kPanel},
    {"misc/inventory/arrow_left_normal.png", 48, 64, {150, 120, 80, 255}, Shape::kPanel},
    {"misc/inventory/arrow_left_hi.png", 48, 64, {200, 170, 110, 255}, Shape::kPanel},
    {"misc/inventory/arrow_left_press.png", 48, 64, {110, 90, 60, 255}, Shape::kPanel},
    {"misc/inventory/arrow_right_normal.png", 48, 64, {150, 120, 80, 255}, Shape::kPanel},
    {"misc/inventory/arrow_right_hi.png", 48, 64, {200, 170, 110, 255}, Shape::kPanel},
    {"misc/inventory/arrow_right_press.png", 48, 64, {110, 90, 60, 255}, Shape::kPanel},
    {"misc/inventory/lock_normal.png", 32, 48, {130, 130, 140, 255}, Shape::kPanel},
    {"misc/inventory/lock_hi.png", 32, 48, {180, 180, 190, 255}, Shape::kPanel},
    {"misc/inventory/lock_press.png", 32, 48, {90, 90, 100, 255}, Shape::kPanel},
    {"misc/inventory/lock_knob.png", 12, 12, {230, 80, 60, 255}, Shape::kFlat},
    // A charge dot of the hint and skip buttons (misc/powerhelp/layout.lua,
    // misc/skip/layout.lua): a row of them, 16 pixels apart, shows the charge.
    {"misc/powerhelp/charge_dot.png", 12, 12, {255, 215, 90, 255}, Shape::kDisc},
    {"misc/inventory/selector.png", 84, 96, {250, 220, 140, 255}, Shape::kHole},
    {"misc/inventory/selector_glow.png", 84, 96, {90, 70, 30, 255}, Shape::kFlat},
    {"misc/inventory/selector_shadow.png", 84, 96, {0, 0, 0, 120}, Shape::kFlat},
    // Curtains: drawn at 2.5 and 2.0 times their size over the 1024 x 768 screen. The one with
    // the hole is centred on a point anywhere on the screen, so it is twice the screen's size.
    {"misc/story/story_hole.png", 820, 616, {0, 0, 0, 220}, Shape::kHole},
    {"misc/story/story_plain.png", 512, 384, {0, 0, 0, 255}, Shape::kFlat},
    // The loading bar: the holder, the bar cropped to the progress, the screen darkener.
    {"misc/bar/progress_holder.jpg", 420, 36, {60, 60, 60, 255}, Shape::kFlat},
    {"misc/bar/progress_bar.jpg", 400, 24, {230, 150, 40, 255}, Shape::kFlat},
    // Opaque: a jump to another level unloads the old one first, and nothing of the game
    // screen may show the windows below it (the main menu) while the new one loads.
    {"misc/bar/darkener.png", 1024, 768, {0, 0, 0, 255}, Shape::kFlat},
    // Pointers: the system pictures and the game's own (misc/pointers/cursor_conf.lua).
    {"misc/pointers/normal.png", 32, 32, {250, 250, 250, 255}, Shape::kPointer},
    {"misc/pointers/windows.png", 32, 32, {255, 255, 255, 255}, Shape::kPointer},
    {"misc/pointers/arrow.png", 32, 32, {240, 240, 240, 255}, Shape::kPointer},
    {"misc/pointers/hand.png", 32, 32, {250, 200, 120, 255}, Shape::kPointer},
    {"misc/pointers/look.png", 32, 32, {120, 200, 250, 255}, Shape::kPointer},
    {"misc/pointers/walk.png", 32, 32, {140, 240, 140, 255}, Shape::kPointer},
    {"misc/pointers/grab.png", 32, 32, {250, 150, 150, 255}, Shape::kPointer},
    {"misc/pointers/talk.png", 32, 32, {220, 160, 250, 255}, Shape::kPointer},
    // The description box's background.
    {"misc/description/background.png", 640, 90, {20, 20, 32, 200}, Shape::kFlat},
    // Conversations: the bubble pieces (top, one per text line, bottom; 300 wide, 20 high) in
    // their normal and highlighted colours, the portrait frame (drawn under a portrait at the
    // speaker's position), and the parlour: background, the host's chair (820, 420), the
    // portraits of the guest (interlocutor 1) and the host (interlocutor 2).
    {"misc/conversation/talk_top.png", 300, 20, {245, 240, 225, 235}, Shape::kFlat},
    {"misc/conversation/talk_line.png", 300, 20, {245, 240, 225, 235}, Shape::kFlat},
    {"misc/conversation/talk_bottom.png", 300, 20, {245, 240, 225, 235}, Shape::kFlat},
    {"misc/conversation/talk_top_hi.png", 300, 20, {255, 225, 150, 245}, Shape::kFlat},
    {"misc/conversation/talk_line_hi.png", 300, 20, {255, 225, 150, 245}, Shape::kFlat},
    {"misc/conversation/talk_bottom_hi.png", 300, 20, {255, 225, 150, 245}, Shape::kFlat},
    {"misc/conversation/portrait.png", 150, 180, {70, 50, 30, 255}, Shape::kPanel},
    {"scenes/parlour/parlour_bg.png", 1024, 768, {120, 80, 100, 255}, Shape::kFlat},
    {"scenes/parlour/host_chair.png", 120, 200, {150, 40, 50, 255}, Shape::kPanel},
    {"scenes/parlour/guest.png", 130, 160, {90, 120, 170, 255}, Shape::kPanel},
    {"scenes/parlour/host.png", 130, 160, {170, 110, 90, 255}, Shape::kPanel},
    // The library: background, the letter (300, 430) and the diary shelf (760, 400), the
    // letter's photo, the story pages' alternative photo and the highlight's ring and spark.
    {"scenes/library/library_bg.png", 1024, 768, {120, 96, 72, 255}, Shape::kFlat},
    {"scenes/library/letter.png", 90, 60, {240, 232, 200, 255}, Shape::kPanel},
    {"scenes/library/diary.png", 110, 150, {140, 40, 40, 255}, Shape::kPanel},
    {"scenes/library/letter_photo.png", 240, 180, {180, 170, 150, 255}, Shape::kPanel},
    {"misc/story/alt_photo.png", 320, 200, {150, 160, 180, 255}, Shape::kPanel},
    {"misc/story/highlight_ring.png", 200, 200, {255, 230, 150, 200}, Shape::kHole},
    {"misc/story/highlight_spark.png", 24, 24, {255, 250, 220, 255}, Shape::kFlat},
    // The saved-game demo (scenes/saveA1 ... saveB2): the porch with its gate (820, 380) and
    // shed door (220, 380); the shed; the study with its lever (150, 600), lamp (850, 200),
    // banner's two pictures (512, 120), box (650, 600, moved to 860, 600) and flag's two
    // pictures (380, 600); the landing.
    {"scenes/saveA1/saveA1_bg.png", 1024, 768, {150, 120, 170, 255}, Shape::kFlat},
    {"scenes/saveA1/gate.png", 120, 240, {60, 60, 70, 255}, Shape::kPanel},
    {"scenes/saveA1/shed.png", 120, 200, {130, 90, 50, 255}, Shape::kPanel},
    {"scenes/saveA2/saveA2_bg.png", 1024, 768, {110, 140, 90, 255}, Shape::kFlat},
    {"scenes/saveB1/saveB1_bg.png", 1024, 768, {60, 120, 110, 255}, Shape::kFlat},
    {"scenes/saveB1/lever.png", 80, 140, {200, 200, 210, 255}, Shape::kPanel},
    {"scenes/saveB1/lamp.png", 90, 120, {250, 240, 110, 255}, Shape::kPanel},
    {"scenes/saveB1/banner_red.png", 300, 80, {210, 50, 50, 255}, Shape::kPanel},
    {"scenes/saveB1/banner_green.png", 300, 80, {50, 200, 70, 255}, Shape::kPanel},
    {"scenes/saveB1/box.png", 100, 100, {170, 110, 40, 255}, Shape::kPanel},
    {"scenes/saveB1/flag_a.png", 100, 70, {40, 60, 200, 255}, Shape::kPanel},
    {"scenes/saveB1/flag_b.png", 100, 70, {240, 140, 200, 255}, Shape::kPanel},
    {"scenes/saveB2/saveB2_bg.png", 1024, 768, {160, 150, 110, 255}, Shape::kFlat},
    // The glyphex puzzle: the see-through frame (512, 334) and the four parts beside it.
    {"scenes/glyphex/frame.png", 420, 420, {200, 180, 120, 90}, Shape::kPanel},
    {"scenes/glyphex/part_1.png", 120, 120, {200, 70, 60, 255}, Shape::kPanel},
    {"scenes/glyphex/part_2.png", 120, 120, {70, 170, 80, 255}, Shape::kPanel},
    {"scenes/glyphex/part_3.png", 120, 120, {60, 100, 200, 255}, Shape::kPanel},
    {"scenes/glyphex/part_4.png", 120, 120, {160, 80, 190, 255}, Shape::kPanel},
    // The puzzles level (the items demo, then the glyphex puzzle): the items demo's way to the
    // puzzle (950, 110), the puzzle's ground (512, 334) and its frame lit once it is solved.
    {"scenes/items_demo/way_on.png", 100, 160, {90, 60, 40, 255}, Shape::kPanel},
    {"scenes/glyphex/ground.png", 1024, 768, {48, 44, 60, 255}, Shape::kFlat},
    {"scenes/glyphex/frame_solved.png", 420, 420, {120, 230, 120, 90}, Shape::kPanel},
    // The map room: background, the travel map's 3 x 3 JPEG tiles (sea along the left and
    // bottom, land towards the top right; each tile's rim shows the seams) and the markers of
    // its three places, linked to the map.
    {"scenes/maproom/maproom_bg.png", 1024, 768, {40, 36, 44, 255}, Shape::kFlat},
    {"scenes/maproom/map_0000.jpg", 480, 360, {60, 110, 170, 255}, Shape::kPanel},
    {"scenes/maproom/map_0001.jpg", 480, 360, {120, 160, 90, 255}, Shape::kPanel},
    {"scenes/maproom/map_0002.jpg", 480, 360, {150, 140, 100, 255}, Shape::kPanel},
    {"scenes/maproom/map_0100.jpg", 480, 360, {50, 100, 160, 255}, Shape::kPanel},
    {"scenes/maproom/map_0101.jpg", 480, 360, {100, 150, 80, 255}, Shape::kPanel},
    {"scenes/maproom/map_0102.jpg", 480, 360, {130, 150, 90, 255}, Shape::kPanel},
    {"scenes/maproom/map_0200.jpg", 480, 360, {40, 90, 150, 255}, Shape::kPanel},
    {"scenes/maproom/map_0201.jpg", 480, 360, {70, 120, 170, 255}, Shape::kPanel},
    {"scenes/maproom/map_0202.jpg", 480, 360, {110, 140, 80, 255}, Shape::kPanel},
    {"scenes/maproom/marker_harbour.png", 40, 40, {240, 240, 250, 255}, Shape::kPanel},
    {"scenes/maproom/marker_mill.png", 40, 40, {250, 210, 80, 255}, Shape::kPanel},
    {"scenes/maproom/marker_tower.png", 40, 40, {220, 70, 60, 255}, Shape::kPanel},
    // The workshop (frame, switch, particle and group objects): background; the door's frames
    // (700, 380), narrowing as it swings open; the lamp's two pictures (240, 220); the dial
    // (512, 560); the two crates grouped together (300, 560) and (420, 580).
    {"scenes/workshop/workshop_bg.png", 1024, 768, {120, 104, 88, 255}, Shape::kFlat},
    {"scenes/workshop/door0000.png", 140, 260, {110, 62, 30, 255}, Shape::kPanel},
    {"scenes/workshop/door0001.png", 112, 260, {100, 56, 28, 255}, Shape::kPanel},
    {"scenes/workshop/door0002.png", 76, 260, {90, 50, 24, 255}, Shape::kPanel},
    {"scenes/workshop/door0003.png", 36, 260, {80, 44, 20, 255}, Shape::kPanel},
    {"scenes/workshop/lamp_on.png", 80, 120, {250, 230, 120, 255}, Shape::kPanel},
    {"scenes/workshop/lamp_off.png", 80, 120, {120, 110, 70, 255}, Shape::kPanel},
    {"scenes/workshop/dial.png", 120, 40, {180, 180, 190, 255}, Shape::kPanel},
    {"scenes/workshop/crate.png", 100, 90, {150, 110, 60, 255}, Shape::kPanel},
    // The atelier (a jigsaw and an untangle puzzle; the jigsaw's picture, pieces, ghost and
    // board come from tools/cut_jigsaw): background; the tray under the board (300, 560);
    // the untangle puzzle's paper (738, 330), its dots and the two signs of a solved puzzle
    // (300, 30) and (738, 30).
    {"scenes/atelier/atelier_bg.png", 1024, 768, {150, 128, 104, 255}, Shape::kFlat},
    {"scenes/atelier/tray.png", 560, 200, {110, 84, 60, 255}, Shape::kPanel},
    {"scenes/atelier/paper.png", 280, 560, {236, 228, 210, 255}, Shape::kPanel},
    {"scenes/atelier/dot.png", 28, 28, {60, 110, 190, 255}, Shape::kPanel},
    {"scenes/atelier/jigsaw_done.png", 200, 40, {90, 170, 90, 255}, Shape::kPanel},
    {"scenes/atelier/untangle_done.png", 200, 40, {90, 170, 90, 255}, Shape::kPanel},
    // The idle highlight's sparkle (misc/highlight/highlight_conf.lua): four frames that
    // brighten and fade.
    {"misc/highlight/sparkle0000.png", 48, 48, {255, 250, 200, 90}, Shape::kPanel},
    {"misc/highlight/sparkle0001.png", 48, 48, {255, 250, 210, 170}, Shape::kPanel},
    {"misc/highlight/sparkle0002.png", 48, 48, {255, 255, 230, 230}, Shape::kPanel},
    {"misc/highlight/sparkle0003.png", 48, 48, {255, 250, 210, 120}, Shape::kPanel},
    // The annex (interactive objects): background; the sign under the presentation (512, 80)
    // and its spark; the door to the hall (900, 330); the chest that gives the gem (150, 520);
    // the statue that takes it (380, 330), dim and lit; the tray of four slots (640, 560) and
    // the gem shown in a slot; the bell button (120, 220); the lever to drag (250, 140); the
    // gem itself.
    {"scenes/annex/annex_bg.png", 1024, 768, {150, 120, 170, 255}, Shape::kFlat},
    {"scenes/annex/sign.png", 360, 60, {90, 70, 110, 255}, Shape::kPanel},
    {"scenes/annex/spark.png", 24, 24, {255, 240, 200, 255}, Shape::kFlat},
    {"scenes/annex/door.png", 140, 260, {70, 50, 90, 255}, Shape::kPanel},
    {"scenes/annex/chest.png", 140, 100, {130, 90, 50, 255}, Shape::kPanel},
    {"scenes/annex/statue.png", 100, 200, {120, 120, 120, 255}, Shape::kPanel},
    {"scenes/annex/statue_lit.png", 100, 200, {240, 230, 150, 255}, Shape::kPanel},
    {"scenes/annex/tray.png", 400, 100, {60, 50, 40, 255}, Shape::kPanel},
    {"scenes/annex/gem_set.png", 64, 64, {60, 220, 120, 255}, Shape::kFlat},
    {"scenes/annex/bell.png", 80, 80, {210, 170, 60, 255}, Shape::kPanel},
    {"scenes/annex/lever.png", 40, 120, {170, 170, 180, 255}, Shape::kPanel},
    {"scenes/annex/gem.png", 64, 64, {60, 220, 120, 255}, Shape::kPanel},
    // The main menu (windows/menu/menu.lua): the buttons' three looks (normal, down, rollover),
    // the glow drawn additively behind them, the logo's frames and the cut-scene's title card.
    {"windows/menu/button.png", 240, 44, {40, 56, 110, 230}, Shape::kPanel},
    {"windows/menu/button_down.png", 240, 44, {24, 34, 70, 230}, Shape::kPanel},
    {"windows/menu/button_over.png", 240, 44, {70, 96, 180, 230}, Shape::kPanel},
    {"windows/menu/buttons_base.png", 300, 420, {30, 30, 60, 110}, Shape::kPanel},
    {"windows/menu/logo/logo0000.png", 360, 90, {200, 150, 60, 255}, Shape::kPanel},
    {"windows/menu/logo/logo0001.png", 360, 90, {215, 165, 70, 255}, Shape::kPanel},
    {"windows/menu/logo/logo0002.png", 360, 90, {230, 180, 80, 255}, Shape::kPanel},
    {"windows/menu/logo/logo0003.png", 360, 90, {215, 165, 70, 255}, Shape::kPanel},
    {"videos/cutscene_title.png", 400, 80, {250, 230, 200, 220}, Shape::kPanel},
    // The observatory (the puzzle demo): the night sky; the coded message's key, its answer
    // cells (empty, right, wrong) and the light on a selected symbol's cells; the telescope's
    // star, its peephole ring and the quarter of its mask (drawn at 7.6 times its size, the hole
    // then 64 pixels round); the trail's step and emitter; the lightning's step.
    {"scenes/observatory/observatory_bg.png", 1024, 768, {20, 24, 52, 255}, Shape::kFlat},
    {"scenes/observatory/coded_key.png", 40, 40, {90, 90, 120, 255}, Shape::kPanel},
    {"scenes/observatory/coded_blank.png", 24, 30, {60, 60, 80, 255}, Shape::kPanel},
    {"scenes/observatory/coded_good.png", 24, 30, {60, 140, 70, 255}, Shape::kPanel},
    {"scenes/observatory/coded_bad.png", 24, 30, {150, 50, 50, 255}, Shape::kPanel},
    {"scenes/observatory/coded_hi.png", 24, 30, {250, 230, 120, 160}, Shape::kPanel},
    {"scenes/observatory/star.png", 8, 8, {255, 255, 240, 255}, Shape::kFlat},
    // The star a telescope draws when its scene names none ("star.png", found in the common
    // folder from every scene).
    {"scenes/common/star.png", 8, 8, {255, 255, 240, 255}, Shape::kFlat},
    {"scenes/observatory/peephole.png", 128, 128, {40, 40, 40, 255}, Shape::kHole},
    {"scenes/ce_telescope/quarter_hole.png", 140, 101, {4, 4, 12, 235}, Shape::kQuarterHole},
    {"scenes/observatory/trail_step.png", 24, 12, {240, 200, 120, 255}, Shape::kPanel},
    {"scenes/observatory/trail_emitter.png", 16, 16, {255, 240, 200, 255}, Shape::kFlat},
    {"scenes/observatory/bolt_step.png", 16, 6, {190, 220, 255, 255}, Shape::kFlat},
    // The storm glass that flashes the lightning (170, 330), the dome door (900, 300).
    {"scenes/observatory/storm_glass.png", 80, 80, {120, 160, 210, 230}, Shape::kPanel},
    {"scenes/observatory/dome_door.png", 100, 120, {90, 70, 110, 255}, Shape::kPanel},
    // The dialogs (windows/users, requester, options, pause; windows/dialogs for what they
    // share): backgrounds, the players' rows off and on (each with its rollover look), the
    // buttons' three looks, the list's arrows, the requester's text field, the options'
    // switches and slider knob, and the pause screen's panel.
    {"windows/users/users_bg.png", 480, 440, {52, 84, 118, 255}, Shape::kPanel},
    {"windows/users/row_off.png", 300, 34, {86, 104, 140, 255}, Shape::kPanel},
    {"windows/users/row_on.png", 300, 34, {210, 176, 64, 255}, Shape::kPanel},
    {"windows/users/row_off_over.png", 300, 34, {110, 130, 170, 255}, Shape::kPanel},
    {"windows/users/row_on_over.png", 300, 34, {230, 196, 84, 255}, Shape::kPanel},
    {"windows/dialogs/button.png", 150, 40, {44, 64, 96, 255}, Shape::kPanel},
    {"windows/dialogs/button_down.png", 150, 40, {30, 44, 70, 255}, Shape::kPanel},
    {"windows/dialogs/button_over.png", 150, 40, {70, 100, 150, 255}, Shape::kPanel},
    {"windows/dialogs/arrow_up.png", 32, 32, {150, 150, 172, 255}, Shape::kArrowUp},
    {"windows/dialogs/arrow_down.png", 32, 32, {150, 172, 150, 255}, Shape::kArrowDown},
    {"windows/requester/req_bg.png", 440, 220, {72, 60, 104, 255}, Shape::kPanel},
    // The notices' box, large enough for a body that names a folder.
    {"windows/requester/notice_bg.png", 600, 360, {72, 60, 104, 255}, Shape::kPanel},
    {"windows/requester/field.png", 300, 36, {236, 232, 220, 255}, Shape::kPanel},
    {"windows/options/options_bg.png", 520, 440, {60, 92, 72, 255}, Shape::kPanel},
    {"windows/options/switch_off.png", 40, 40, {90, 90, 90, 255}, Shape::kPanel},
    {"windows/options/switch_on.png", 40, 40, {90, 200, 110, 255}, Shape::kPanel},
    {"windows/options/rail.png", 12, 12, {36, 40, 36, 255}, Shape::kFlat},
    {"windows/options/knob.png", 20, 28, {220, 220, 232, 255}, Shape::kPanel},
    {"windows/pause/pause_panel.png", 400, 340, {48, 40, 88, 255}, Shape::kPanel},
    // The game screen's pause button, top right (windows/game/game.lua): normal, down, over.
    {"windows/game/pause.png", 40, 40, {230, 200, 90, 255}, Shape::kPanel},
    {"windows/game/pause_down.png", 40, 40, {170, 140, 60, 255}, Shape::kPanel},
    {"windows/game/pause_over.png", 40, 40, {250, 225, 130, 255}, Shape::kPanel},
    // The diary button in the top-left corner (windows/ipad/diary_button.lua): a book whose
    // four frames brighten as the pointer enters (in misc/: the frames are looked for until one
    // is missing, and that look is logged), and the dot that blinks over it while a message
    // waits.
    {"misc/diary/diary_button0000.png", 120, 44, {92, 60, 40, 255}, Shape::kPanel},
    {"misc/diary/diary_button0001.png", 120, 44, {120, 80, 50, 255}, Shape::kPanel},
    {"misc/diary/diary_button0002.png", 120, 44, {150, 102, 62, 255}, Shape::kPanel},
    {"misc/diary/diary_button0003.png", 120, 44, {180, 126, 76, 255}, Shape::kPanel},
    {"windows/ipad/diary_message_dot.png", 20, 20, {240, 60, 50, 255}, Shape::kPanel},
    // The end screen's summary.
    {"windows/summary/summary_panel.png", 600, 460, {40, 56, 92, 255}, Shape::kPanel},
    // The high scores' panel and the submission dialog's, each the size of its window.
    {"windows/hiscore/hiscore_bg.png", 800, 600, {52, 84, 118, 255}, Shape::kPanel},
    {"windows/server_submit/submit_bg.png", 500, 340, {72, 60, 104, 255}, Shape::kPanel},
};

// The nine pieces of the resizable frame (windows/frame/frame.lua), 32 x 32 each: corners
// with a dark rim, edges in the frame's wood, a pale centre to tile or stretch inside.
const Picture kFramePieces[] = {
    {"windows/frame/frame_tl.png", 32, 32, {120, 84, 48, 255}, Shape::kPanel},
    {"windows/frame/frame_t.png", 32, 32, {150, 108, 64, 255}, Shape::kFlat},
    {"windows/frame/frame_tr.png", 32, 32, {120, 84, 48, 255}, Shape::kPanel},
    {"windows/frame/frame_l.png", 32, 32, {150, 108, 64, 255}, Shape::kFlat},
    {"windows/frame/frame_c.png", 32, 32, {236, 224, 196, 240}, Shape::kFlat},
    {"windows/frame/frame_r.png", 32, 32, {150, 108, 64, 255}, Shape::kFlat},
    {"windows/frame/frame_bl.png", 32, 32, {120, 84, 48, 255}, Shape::kPanel},
    {"windows/frame/frame_b.png", 32, 32, {150, 108, 64, 255}, Shape::kFlat},
    {"windows/frame/frame_br.png", 32, 32, {120, 84, 48, 255}, Shape::kPanel},
};

// The diary's places and progress applications: each place's picture (its own colour) with the
// page's backdrop and the plates under a page's title and text; the progress map, the dot on a
// reached area, the ripple over it and the small picture of each area.
const std::vector<Picture>& DiaryAppPictures() {
    static const std::vector<Picture> pictures = {
        {"windows/ipad/places/house.png", 300, 200, {150, 110, 170, 255}, Shape::kPanel},
        {"windows/ipad/places/harbour.png", 300, 200, {70, 120, 180, 255}, Shape::kPanel},
        {"windows/ipad/places/tower.png", 300, 200, {190, 90, 70, 255}, Shape::kPanel},
        {"windows/ipad/places/page_back.png", 320, 220, {236, 226, 200, 255}, Shape::kPanel},
        {"windows/ipad/places/title_plate.png", 300, 40, {90, 70, 50, 230}, Shape::kPanel},
        {"windows/ipad/places/text_plate.png", 300, 200, {236, 226, 200, 200}, Shape::kPanel},
        // See-through: the application draws the dots and pictures under its windows.
        {"windows/ipad/progress/map.png", 680, 260, {120, 150, 110, 70}, Shape::kPanel},
        {"windows/ipad/progress/line.png", 60, 3, {240, 230, 200, 255}, Shape::kFlat},
        {"windows/ipad/places/arrow_prev.png", 40, 40, {200, 180, 140, 255}, Shape::kPanel},
        {"windows/ipad/places/arrow_next.png", 40, 40, {200, 180, 140, 255}, Shape::kPanel},
        {"windows/ipad/progress/dot.png", 12, 12, {230, 60, 40, 255}, Shape::kFlat},
        {"windows/ipad/progress/ripple.png", 24, 24, {255, 240, 200, 160}, Shape::kPanel},
        {"windows/ipad/progress/house.png", 80, 60, {150, 110, 170, 255}, Shape::kPanel},
        {"windows/ipad/progress/harbour.png", 80, 60, {70, 120, 180, 255}, Shape::kPanel},
        {"windows/ipad/progress/tower.png", 80, 60, {190, 90, 70, 255}, Shape::kPanel},
    };
    return pictures;
}

// Whether the pixel lies in an up arrow filling the picture but for a margin of an eighth of
// its width: a head over the top nine sixteenths, and a stem a third as wide below it.
bool InUpArrow(const Picture& picture, int x, int y) {
    const int w = picture.width;
    const int h = picture.height;
    const int margin = w / 8;
    const int head_bottom = h * 9 / 16;
    if (x < 0 || y < margin || x >= w || y >= h - margin) {
        return false;
    }
    // Measured from the middle, so the arrow is the same on both sides.
    const double off = std::fabs(x + 0.5 - w / 2.0);
    if (y < head_bottom) {
        const double reach = (w / 2.0 - margin) * (y + 1 - margin) / (head_bottom - margin);
        return off < reach;
    }
    return off < w / 6.0;
}

Rgba PixelOf(const Picture& picture, int x, int y) {
    const Rgba c = picture.colour;
    switch (picture.shape) {
        case Shape::kFlat:
            return c;
        case Shape::kPanel: {
            const int rim = 4;
            if (x < rim || y < rim || x >= picture.width - rim || y >= picture.height - rim) {
                return {uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2), c.a};
            }
            return c;
        }
        case Shape::kHole: {
            const double dx = x + 0.5 - picture.width / 2.0;
            const double dy = y + 0.5 - picture.height / 2.0;
            return std::sqrt(dx * dx + dy * dy) < 48.0 ? Rgba{0, 0, 0, 0} : c;
        }
        case Shape::kQuarterHole: {
            const double dx = picture.width - (x + 0.5);
            const double dy = picture.height - (y + 0.5);
            return std::sqrt(dx * dx + dy * dy) < picture.height / 12.0 ? Rgba{0, 0, 0, 0} : c;
        }
        case Shape::kDisc: {
            const double dx = x + 0.5 - picture.width / 2.0;
            const double dy = y + 0.5 - picture.height / 2.0;
            return std::sqrt(dx * dx + dy * dy) <= picture.width / 2.0 ? c : Rgba{0, 0, 0, 0};
        }
        case Shape::kPointer: {
            // A right triangle with its corner on the hot spot, outlined in black.
            const int size = 20;
            if (x + y > size || x > size || y > size) {
                return {0, 0, 0, 0};
            }
            const bool edge = x == 0 || y == 0 || x + y >= size - 1;
            return edge ? Rgba{0, 0, 0, 255} : c;
        }
        case Shape::kArrowUp:
        case Shape::kArrowDown: {
            // A down arrow is the up arrow turned upside down.
            const int row = picture.shape == Shape::kArrowUp ? y : picture.height - 1 - y;
            if (!InUpArrow(picture, x, row)) {
                return {0, 0, 0, 0};
            }
            const int rim = 2;
            const bool inner = InUpArrow(picture, x - rim, row) &&
                               InUpArrow(picture, x + rim, row) &&
                               InUpArrow(picture, x, row - rim) && InUpArrow(picture, x, row + rim);
            return inner ? c : Rgba{uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2), c.a};
        }
    }
    return c;
}

// Blue, green, red, alpha per pixel, rows top to bottom: what the image savers take.
std::vector<uint8_t> Render(const Picture& picture) {
    std::vector<uint8_t> pixels(size_t(picture.width) * size_t(picture.height) * 4);
    size_t at = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba p = PixelOf(picture, x, y);
            pixels[at++] = p.b;
            pixels[at++] = p.g;
            pixels[at++] = p.r;
            pixels[at++] = p.a;
        }
    }
    return pixels;
}

bool EndsWith(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool Write(const Picture& picture) {
    const std::vector<uint8_t> pixels = Render(picture);
    const KS50::TString name = KS50::Format("user:%s", picture.file);
    const int rowBytes = picture.width * 4;
    const bool written =
        EndsWith(picture.file, ".jpg")
            ? KS50::SaveJpegImage(name, 0.95f, picture.width, picture.height, rowBytes,
                                  pixels.data())
            : KS50::SavePngImage(name, picture.width, picture.height, rowBytes, pixels.data());
    if (!written) {
        std::fprintf(stderr, "make_demo_pictures: cannot write %s\n", picture.file);
    }
    return written;
}

// The diary device (windows/ipad/ipad.lua): the device's body, the glass drawn over its screen
// (a faint sheen, so the applications show through) and the tint under the screen's contents;
// the message icon; the application buttons' looks; the glyphex parts, each its own colour,
// and the two looks of a part's light.
const std::vector<Picture>& DiaryPictures() {
    static const std::vector<Picture> pictures = {
        {"windows/ipad/ipad.png", 800, 600, {44, 44, 54, 255}, Shape::kPanel},
        {"windows/ipad/screen_normal_alpha.png", 776, 574, {255, 255, 255, 24}, Shape::kFlat},
        {"windows/ipad/effect.png", 776, 574, {60, 90, 120, 255}, Shape::kFlat},
        {"windows/ipad/sms_icon_alpha.png", 40, 40, {250, 200, 60, 255}, Shape::kPanel},
        {"windows/ipad/button_progress.png", 200, 50, {60, 110, 150, 255}, Shape::kPanel},
        {"windows/ipad/button_places.png", 200, 50, {70, 140, 90, 255}, Shape::kPanel},
        {"windows/ipad/button_glyphex.png", 200, 50, {150, 90, 150, 255}, Shape::kPanel},
        {"windows/ipad/button_down.png", 200, 50, {40, 40, 60, 255}, Shape::kPanel},
        {"windows/ipad/button_over.png", 200, 50, {110, 130, 180, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_1.png", 100, 100, {200, 70, 60, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_2.png", 100, 100, {70, 170, 80, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_3.png", 100, 100, {60, 100, 200, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_4.png", 100, 100, {160, 80, 190, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_5.png", 100, 100, {210, 160, 50, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_6.png", 100, 100, {60, 170, 170, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_7.png", 100, 100, {190, 110, 70, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_part_8.png", 100, 100, {220, 220, 230, 255}, Shape::kPanel},
        {"windows/ipad/glyphex_led_off.png", 16, 16, {60, 30, 30, 255}, Shape::kFlat},
        {"windows/ipad/glyphex_led_on.png", 16, 16, {255, 80, 60, 255}, Shape::kFlat},
    };
    return pictures;
}

// The demo's user-interface button ("windows/ui/button_<state>.png", one picture per state, the
// missing-free set a "button" entity loads) and the animated window button's ten frames
// ("windows/ui/anim_button/frame0000.png" to "frame0009.png"), brightening from the first to
// the last so that a hover plays visibly towards the light and back.
std::vector<Picture> UiButtonPictures() {
    static const char* const kStateFiles[] = {
        "windows/ui/button_normal.png", "windows/ui/button_hi.png", "windows/ui/button_press.png",
        "windows/ui/button_press_normal.png"};
    static const Rgba kStateColours[] = {
        {70, 90, 150, 255}, {110, 140, 220, 255}, {40, 50, 100, 255}, {60, 75, 125, 255}};
    static std::vector<std::string> frame_files;
    std::vector<Picture> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back({kStateFiles[i], 160, 48, kStateColours[i], Shape::kPanel});
    }
    const int kFrames = 10;
    if (frame_files.empty()) {
        for (int n = 0; n < kFrames; ++n) {
            frame_files.push_back(KS50::Format("windows/ui/anim_button/frame%04d.png", n).CStr());
        }
    }
    for (int n = 0; n < kFrames; ++n) {
        const uint8_t level = uint8_t(90 + n * 15);
        pictures.push_back({frame_files[n].c_str(),
                            96,
                            96,
                            {level, uint8_t(level * 3 / 4), 40, 255},
                            Shape::kPanel});
    }
    return pictures;
}

}  // namespace

// Every picture the demo has, in the order --list prints them.
std::vector<Picture> AllPictures() {
    std::vector<Picture> all(std::begin(kPictures), std::end(kPictures));
    all.insert(all.end(), std::begin(kFramePieces), std::end(kFramePieces));
    for (const std::vector<Picture>& more :
         {DiaryPictures(), DiaryAppPictures(), UiButtonPictures()}) {
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && std::strcmp(argv[1], "--help") != 0 &&
                     std::strcmp(argv[1], "--list") != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Picture& p : AllPictures()) {
            std::printf("%s %d %d %d %d %d %d\n", p.file, p.width, p.height, p.colour.r, p.colour.g,
                        p.colour.b, p.colour.a);
        }
        return 0;
    }
    // The pictures are written as the player's files would be: "user:" names under FOLDER.
    KS50::TFileSystemRoots roots;
    roots.user = argc == 2 ? argv[1] : "assets";
    KS50::SetFileSystemRoots(roots);
    bool ok = true;
    for (const Picture& picture : AllPictures()) {
        ok = Write(picture) && ok;
    }
    return ok ? 0 : 1;
}
