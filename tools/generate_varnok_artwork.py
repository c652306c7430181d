#!/usr/bin/python3
"""Draws Varnok's editor images into Varnok/resources/img/.

Run with Debian's Python (python3-cairo, python3-pil, fonts-dejavu-core):
    /usr/bin/python3 tools/generate_varnok_artwork.py [--out DIR] [--preview PATH]

The output is deterministic (fixed seeds, no time or text chunks in the PNG
files), so running the script again reproduces the committed images byte for
byte. --preview also writes the assembled panel with the knobs at their middle
frame and the lights at frame 0, to look at; it is not committed.
"""

import math
import os
import random

import cairo
from PIL import Image, ImageFilter

from artwork_common import (GREEN, PANEL_H, PANEL_W, RED, Lettering, draw_light, draw_push_button, draw_strip,
                            fill_outlined, gradient, image_to_surface, knob_angle, new_surface, noise,
                            paint_textured_area, pointer_direction, rounded_rect, run, surface_to_image)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.join(HERE, "..", "Varnok", "resources", "img")

KNOB_SIZE, KNOB_FRAMES = 62, 151
SWITCH_W, SWITCH_H = 15, 18
LED_W = 16

FONT = "DejaVu Sans Condensed"
LOGO_FONT = "DejaVu Serif"
INK = (0.11, 0.10, 0.09)

# Control places on the panel: left, top of each image (the editor's layout);
# both knob rows share the lefts of KNOB_LEFTS.
KNOB_LEFTS = {"DRIVE": 192, "BASS": 320, "MIDDLE": 373, "TREBLE": 426, "CONTOUR": 479}
KNOB_ROW_UPPER_TOP, KNOB_ROW_LOWER_TOP = 153, 215
INPUT_KNOB = (49, 185)
OUTPUT_KNOB = (632, 185)
CHANNEL_LIGHT = (162, 184)
RHYTHM_LEAD_LIGHT = (268, 169)
CLEAN_CRUNCH_LIGHT = (268, 231)
STEREO_LIGHT = (708, 170)
QUALITY_LIGHT = (708, 231)
VOICE_COLUMNS = {"FOCUS": 547, "BOTTOM": 579, "BRIGHT": 611}
VOICE_LIGHT_UPPER_TOP, VOICE_LIGHT_LOWER_TOP = 168, 245
VOICE_BUTTON_UPPER_TOP, VOICE_BUTTON_LOWER_TOP = 188, 228

# A knob's pointer turns 300 degrees, from seven o'clock to five o'clock.
KNOB_SWEEP = 300.0

lettering = Lettering(FONT, INK)
text = lettering.text


# ---------------------------------------------------------------- background

def tolex(width, height):
    """Black vinyl covering: fine grain with soft lumps."""
    grain = noise(width, height, 11, 0, 255).filter(ImageFilter.GaussianBlur(0.7))
    lumps = noise(width // 4, height // 4, 12).resize((width, height), Image.BICUBIC)
    shade = Image.blend(grain, lumps, 0.5).point(lambda v: 18 + (v - 128) * 12 // 128)
    return Image.merge("RGB", (shade, shade, shade.point(lambda v: v + 2)))


def grille_cloth(width, height):
    """Woven cloth: threads three pixels apart, alternating over and under."""
    cloth = Image.new("RGB", (width, height))
    pixels = cloth.load()
    jitter = random.Random(21)
    for y in range(height):
        for x in range(width):
            cell_x, cell_y = x // 3, y // 3
            horizontal = (cell_x + cell_y) % 2 == 0
            along = (y % 3) if horizontal else (x % 3)
            thread = (0.55, 1.0, 0.7)[along]
            speck = jitter.randint(-10, 10)
            pixels[x, y] = (int(58 * thread) + speck, int(47 * thread) + speck, int(33 * thread) + speck)
    return cloth


def brushed_metal(width, height):
    """Brushed aluminium: long horizontal streaks over a faint grain."""
    streaks = noise(max(1, width // 14), height, 31).resize((width, height), Image.BICUBIC)
    grain = noise(width, height, 32)
    mixed = Image.blend(streaks, grain, 0.25)
    r = mixed.point(lambda v: 196 + (v - 128) * 14 // 128)
    g = mixed.point(lambda v: 192 + (v - 128) * 14 // 128)
    b = mixed.point(lambda v: 182 + (v - 128) * 14 // 128)
    return Image.merge("RGB", (r, g, b))


def draw_screw(cr, x, y):
    head = gradient(cairo.RadialGradient(x - 1.5, y - 1.5, 0.5, x, y, 4.5), [
        (0, (0.95, 0.95, 0.93)),
        (1, (0.45, 0.45, 0.43))])
    cr.arc(x, y, 4.2, 0, 2 * math.pi)
    fill_outlined(cr, head, (0, 0, 0, 0.5), 0.8)
    cr.set_line_width(1.1)
    cr.set_source_rgba(0.15, 0.15, 0.15, 0.85)
    cr.move_to(x - 2.8, y - 1.2)
    cr.line_to(x + 2.8, y + 1.2)
    cr.stroke()


def draw_knob_scale(cr, cx, cy, numbers):
    """Ticks around a knob from its minimum to its maximum; 0, 5 and 10 beside
    them where the panel has room."""
    cr.set_source_rgb(*INK)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for step in range(11):
        dx, dy = pointer_direction(knob_angle(step, 11, KNOB_SWEEP))
        major = step in (0, 5, 10)
        inner, outer = 21.5, (26.0 if major else 24.5)
        cr.set_line_width(1.4 if major else 1.0)
        cr.move_to(cx + dx * inner, cy + dy * inner)
        cr.line_to(cx + dx * outer, cy + dy * outer)
        cr.stroke()
        if numbers and step % 5 == 0:
            text(cr, str(step), cx + dx * 31.5, cy + dy * 31.5, 7, middle=True, caption=False)


def knob_centre(left, top):
    return left + KNOB_SIZE / 2, top + KNOB_SIZE / 2


def light_centres(left, top, height):
    """Centres of the lights of an indicator image at left, top."""
    if height == 16:
        return [(left + 8, top + 8)]
    if height == 32:
        return [(left + 8, top + 8), (left + 8, top + 24)]
    return [(left + 8, top + 8), (left + 8, top + height - 8)]


def draw_background():
    surface, cr = new_surface(PANEL_W, PANEL_H)
    cr.set_source_surface(image_to_surface(tolex(PANEL_W, PANEL_H)), 0, 0)
    cr.paint()

    # Grille cloth with its piping, and the logo.
    gx, gy, gw, gh = 14, 12, PANEL_W - 28, 106
    paint_textured_area(cr, gx, gy, gw, gh, 7, grille_cloth,
                        [(0, (0, 0, 0, 0.35)), (0.25, (0, 0, 0, 0.0)), (1, (0, 0, 0, 0.3))])
    rounded_rect(cr, gx - 1.5, gy - 1.5, gw + 3, gh + 3, 8.5)
    cr.set_line_width(2.2)
    cr.set_source_rgb(0.80, 0.76, 0.66)
    cr.stroke()

    # Logo plate: raised cream script with a shadow.
    cr.select_font_face(LOGO_FONT, cairo.FONT_SLANT_ITALIC, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(46)
    extents = cr.text_extents("Varnok")
    lx = PANEL_W / 2 - extents.x_advance / 2
    ly = gy + gh / 2 + 15
    cr.move_to(lx + 2, ly + 2.5)
    cr.set_source_rgba(0, 0, 0, 0.6)
    cr.show_text("Varnok")
    cr.move_to(lx, ly)
    cr.text_path("Varnok")
    cream = gradient(cairo.LinearGradient(0, ly - 36, 0, ly + 4), [
        (0, (0.98, 0.95, 0.86)),
        (1, (0.80, 0.73, 0.58))])
    fill_outlined(cr, cream, (0.25, 0.2, 0.12, 0.8), 0.7)

    # Faceplate.
    fx, fy, fw, fh = 14, 128, PANEL_W - 28, 174
    paint_textured_area(cr, fx, fy, fw, fh, 4, brushed_metal,
                        [(0, (1, 1, 1, 0.18)), (0.5, (1, 1, 1, 0.0)), (1, (0, 0, 0, 0.10))])
    rounded_rect(cr, fx + 0.5, fy + 0.5, fw - 1, fh - 1, 4)
    cr.set_line_width(1)
    cr.set_source_rgba(0, 0, 0, 0.55)
    cr.stroke()
    cr.move_to(fx + 4, fy + 1.5)
    cr.line_to(fx + fw - 4, fy + 1.5)
    cr.set_source_rgba(1, 1, 1, 0.6)
    cr.stroke()
    # A printed line framing the controls.
    rounded_rect(cr, fx + 6.5, fy + 5.5, fw - 13, fh - 11, 3)
    cr.set_line_width(0.8)
    cr.set_source_rgba(*INK, 0.55)
    cr.stroke()
    for sx, sy in ((26, 140), (PANEL_W - 26, 140), (26, 290), (PANEL_W - 26, 290)):
        draw_screw(cr, sx, sy)

    # Input and output: numbered scales, caption above.
    for (left, top), caption in ((INPUT_KNOB, "INPUT"), (OUTPUT_KNOB, "OUTPUT")):
        cx, cy = knob_centre(left, top)
        draw_knob_scale(cr, cx, cy, numbers=True)
        text(cr, caption, cx, top - 8, 8.5)

    # The two channel rows: captions above the upper row and below the lower row.
    for caption, left in KNOB_LEFTS.items():
        for top in (KNOB_ROW_UPPER_TOP, KNOB_ROW_LOWER_TOP):
            cx, cy = knob_centre(left, top)
            draw_knob_scale(cr, cx, cy, numbers=False)
        cx = left + KNOB_SIZE / 2
        text(cr, caption, cx, KNOB_ROW_UPPER_TOP - 4, 8.5)
        text(cr, caption, cx, KNOB_ROW_LOWER_TOP + KNOB_SIZE + 10, 8.5)

    # Channel selector: light B (upper row) at the top, A (lower row) at the bottom.
    left, top = CHANNEL_LIGHT
    text(cr, "CHANNEL", left + 8, top - 6, 7)
    upper, lower = light_centres(left, top, 62)
    text(cr, "B", upper[0] - 11, upper[1], 7.5, middle=True)
    text(cr, "A", lower[0] - 11, lower[1], 7.5, middle=True)

    # Gain modes: lead above rhythm at the upper row, crunch above clean at the lower.
    for (left, top), (high, low) in ((RHYTHM_LEAD_LIGHT, ("LEAD", "RHYTHM")),
                                     (CLEAN_CRUNCH_LIGHT, ("CRUNCH", "CLEAN"))):
        upper, lower = light_centres(left, top, 32)
        text(cr, high, left + 19, upper[1], 7, align="left", middle=True)
        text(cr, low, left + 19, lower[1], 7, align="left", middle=True)

    # Focus, bottom and bright: one caption for both rows, between their buttons.
    for caption, left in VOICE_COLUMNS.items():
        cx = left + SWITCH_W / 2
        text(cr, caption, cx, (VOICE_BUTTON_UPPER_TOP + SWITCH_H + VOICE_BUTTON_LOWER_TOP) / 2, 7,
             middle=True)
    centre = VOICE_COLUMNS["BOTTOM"] + 8
    text(cr, "VOICE", centre, KNOB_ROW_UPPER_TOP - 4, 8.5)
    text(cr, "VOICE", centre, KNOB_ROW_LOWER_TOP + KNOB_SIZE + 10, 8.5)

    # Stereo above mono; quality with high above low.
    for (left, top), (high, low) in ((STEREO_LIGHT, ("STEREO", "MONO")), (QUALITY_LIGHT, ("HIGH", "LOW"))):
        upper, lower = light_centres(left, top, 32)
        text(cr, high, left + 19, upper[1], 7, align="left", middle=True)
        text(cr, low, left + 19, lower[1], 7, align="left", middle=True)
    text(cr, "QUALITY", QUALITY_LIGHT[0] + 14, QUALITY_LIGHT[1] - 6, 7)

    text(cr, "OSTREL PLUGINS", PANEL_W - 40, 292, 6.5, align="right", colour=(0.3, 0.28, 0.25))
    return surface_to_image(surface)


# ---------------------------------------------------------------- knob

def draw_knob_frame(cr, oy, angle):
    cx, cy = KNOB_SIZE / 2, oy + KNOB_SIZE / 2
    # Soft shadow below and to the right.
    for radius, alpha in ((21.5, 0.10), (20.5, 0.16), (19.5, 0.22)):
        cr.arc(cx + 1.2, cy + 2.2, radius, 0, 2 * math.pi)
        cr.set_source_rgba(0, 0, 0, alpha)
        cr.fill()
    # Skirt with knurled edge; the teeth turn with the knob.
    teeth = 36
    cr.new_path()
    for i in range(teeth * 2):
        radius = 19.0 if i % 2 == 0 else 18.0
        dx, dy = pointer_direction(angle + 360.0 * i / (teeth * 2))
        cr.line_to(cx + dx * radius, cy + dy * radius)
    cr.close_path()
    skirt = gradient(cairo.RadialGradient(cx - 5, cy - 7, 2, cx, cy, 19), [
        (0, (0.30, 0.30, 0.30)),
        (0.75, (0.12, 0.12, 0.12)),
        (1, (0.05, 0.05, 0.05))])
    cr.set_source(skirt)
    cr.fill()
    # Domed cap, lit from the upper left whatever the knob's position.
    cr.arc(cx, cy, 14.0, 0, 2 * math.pi)
    cap = gradient(cairo.RadialGradient(cx - 4.5, cy - 5.5, 1, cx, cy, 14.5), [
        (0, (0.42, 0.42, 0.42)),
        (0.6, (0.15, 0.15, 0.15)),
        (1, (0.07, 0.07, 0.07))])
    fill_outlined(cr, cap, (0, 0, 0, 0.7), 0.8)
    # Pointer line from near the centre across the skirt.
    dx, dy = pointer_direction(angle)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_width(2.4)
    cr.set_source_rgb(0.97, 0.95, 0.90)
    cr.move_to(cx + dx * 5.0, cy + dy * 5.0)
    cr.line_to(cx + dx * 17.5, cy + dy * 17.5)
    cr.stroke()


def draw_knob():
    return draw_strip(KNOB_SIZE, KNOB_SIZE, KNOB_FRAMES,
                      lambda cr, frame, top: draw_knob_frame(cr, top, knob_angle(frame, KNOB_FRAMES, KNOB_SWEEP)))


# ---------------------------------------------------------------- push-button

def draw_switch():
    surface, cr = new_surface(SWITCH_W, SWITCH_H * 2)
    for frame, pressed in ((0, False), (1, True)):
        draw_push_button(cr, SWITCH_W / 2, frame * SWITCH_H + 8.0, pressed)
    return surface_to_image(surface)


# ---------------------------------------------------------------- lights

def draw_lights(height, lights):
    """lights: per frame, a list of (centre y within the frame, colour, lit)."""
    surface, cr = new_surface(LED_W, height * len(lights))
    for frame, frame_lights in enumerate(lights):
        for cy, colour, lit in frame_lights:
            draw_light(cr, LED_W / 2, frame * height + cy, colour, lit)
    return surface_to_image(surface)


def draw_all():
    return {
        "background.png": draw_background(),
        "knob.png": draw_knob(),
        "switch.png": draw_switch(),
        # Red near the top, green near the bottom, room for the push-button between.
        "channelled.png": draw_lights(62, [[(8, RED, False), (54, GREEN, True)],
                                           [(8, RED, True), (54, GREEN, False)]]),
        "modeled.png": draw_lights(32, [[(8, RED, False), (24, RED, True)],
                                        [(8, RED, True), (24, RED, False)]]),
        "redled.png": draw_lights(16, [[(8, RED, False)], [(8, RED, True)]]),
        "greenredled.png": draw_lights(32, [[(8, GREEN, False), (24, RED, True)],
                                            [(8, GREEN, True), (24, RED, False)]]),
    }


# ---------------------------------------------------------------- layout

# Image, left, top, frame count, frame shown in the preview: the editor's
# controls in drawing order.
def panel_controls():
    controls = []
    knob_places = [INPUT_KNOB]
    knob_places += [(left, KNOB_ROW_LOWER_TOP) for left in KNOB_LEFTS.values()]
    knob_places += [(left, KNOB_ROW_UPPER_TOP) for left in KNOB_LEFTS.values()]
    knob_places += [OUTPUT_KNOB]
    controls += [("knob.png", x, y, KNOB_FRAMES, 75) for x, y in knob_places]
    controls += [("channelled.png", *CHANNEL_LIGHT, 2, 0)]
    controls += [("modeled.png", *CLEAN_CRUNCH_LIGHT, 2, 0), ("modeled.png", *RHYTHM_LEAD_LIGHT, 2, 0)]
    for top in (VOICE_LIGHT_LOWER_TOP, VOICE_LIGHT_UPPER_TOP):
        controls += [("redled.png", left, top, 2, 0) for left in VOICE_COLUMNS.values()]
    switches = [(162, 208), (253, 238)]
    switches += [(left, VOICE_BUTTON_LOWER_TOP) for left in VOICE_COLUMNS.values()]
    switches += [(253, 176)]
    switches += [(left, VOICE_BUTTON_UPPER_TOP) for left in VOICE_COLUMNS.values()]
    switches += [(693, 238), (693, 176)]
    controls += [("switch.png", x, y, 2, 0) for x, y in switches]
    controls += [("greenredled.png", *QUALITY_LIGHT, 2, 0), ("greenredled.png", *STEREO_LIGHT, 2, 0)]
    return controls


def main():
    run(__doc__.splitlines()[0], "Varnok", OUT_DIR, draw_all, panel_controls(), lettering.caption_boxes)


if __name__ == "__main__":
    main()
