#!/usr/bin/python3
"""Draws Tolvane's editor images into Tolvane/resources/img/.

Run with Debian's Python (python3-cairo, python3-pil, fonts-dejavu-core):
    /usr/bin/python3 tools/generate_tolvane_artwork.py [--out DIR] [--preview PATH]

The output is deterministic (fixed seeds, no time or text chunks in the PNG
files), so running the script again reproduces the committed images byte for
byte. --preview also writes the assembled panel with every control at its
default frame, to look at; it is not committed.
"""

import math
import os
import random

import cairo
from PIL import Image, ImageFilter

from artwork_common import (PANEL_H, PANEL_W, RED, Lettering, draw_light, draw_push_button, draw_strip,
                            fill_outlined, gradient, image_to_surface, knob_angle, new_surface, noise,
                            paint_textured_area, pointer_direction, rounded_rect, run, surface_to_image)

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.join(HERE, "..", "Tolvane", "resources", "img")

KNOB_SIZE, KNOB_FRAMES = 41, 151
SWITCH_W, SWITCH_H = 28, 42
BOOST_W, BOOST_H = 17, 30

FONT = "DejaVu Sans Condensed"
LOGO_FONT = "DejaVu Sans"
# Off-white silk-screen print on the black faceplate.
INK = (0.93, 0.91, 0.86)

# Control places on the panel: left, top of each image (the editor's layout).
KNOB_TOP = 229
KNOB_LEFTS = {"Input": 124, "Drive": 207, "MixSLP": 272, "Contour": 337, "Low": 392, "Mid": 447,
              "High": 502, "Master": 567, "Output": 622}
CHANNEL_SWITCH = (89, 234)
QUALITY_SWITCH = (675, 234)
ROUTING_SWITCH = (715, 234)
BOOST_BUTTON = (177, 229)

# Every caption of a control stands on one line above the controls; the
# equalisation caption above the four tone-stack captions.
CAPTION_BASELINE = 213
GROUP_BASELINE = 199
CAPTIONS = {"Input": "INPUT", "Drive": "DRIVE", "MixSLP": "VOICING", "Contour": "CONTOUR", "Low": "BASS",
            "Mid": "MIDDLE", "High": "TREBLE", "Master": "POWER", "Output": "VOLUME"}

# A knob's pointer turns 300 degrees, from seven o'clock to five o'clock.
KNOB_SWEEP = 300.0
SCALE_INNER, SCALE_OUTER, SCALE_MAJOR = 21.0, 23.0, 24.0
# Numbers stand further out at the ends of the scale, clear of the end ticks.
SCALE_NUMBERS = {0: 30.5, 5: 28.0, 10: 30.5}

lettering = Lettering(FONT, INK)
text = lettering.text


def knob_centre(left):
    return left + KNOB_SIZE / 2, KNOB_TOP + KNOB_SIZE / 2


# ---------------------------------------------------------------- textures

def pebbled_vinyl(width, height):
    """Ox-blood vinyl covering with a pebbled grain, lit from the upper left."""
    pebbles = noise(width // 3 + 1, height // 3 + 1, 41).resize((width, height), Image.BICUBIC)
    relief = pebbles.filter(ImageFilter.EMBOSS)
    grain = noise(width, height, 42)
    shade = Image.blend(relief, grain, 0.18)
    r = shade.point(lambda v: max(0, 74 + (v - 128) * 36 // 128))
    g = shade.point(lambda v: max(0, 16 + (v - 128) * 10 // 128))
    b = shade.point(lambda v: max(0, 18 + (v - 128) * 10 // 128))
    return Image.merge("RGB", (r, g, b))


def perforated_grille(width, height):
    """Black steel grille perforated with round holes in staggered rows; the
    light from the upper left catches the lower right wall of every hole."""
    surface, cr = new_surface(width, height)
    sheen = gradient(cairo.LinearGradient(0, 0, width * 0.3, height), [
        (0, (0.23, 0.23, 0.24)),
        (1, (0.14, 0.14, 0.15))])
    cr.set_source(sheen)
    cr.paint()
    pitch, row_step, radius = 5.0, 4.33, 1.65
    row = 0
    y = 2.0
    while y < height + radius:
        x = 2.0 + (pitch / 2 if row % 2 else 0.0)
        while x < width + radius:
            cr.arc(x, y, radius, 0, 2 * math.pi)
            cr.set_source_rgb(0.02, 0.02, 0.02)
            cr.fill()
            cr.arc(x, y, radius - 0.35, math.radians(-10), math.radians(100))
            cr.set_source_rgba(0.55, 0.55, 0.58, 0.55)
            cr.set_line_width(0.6)
            cr.stroke()
            x += pitch
        y += row_step
        row += 1
    return surface_to_image(surface)


def crinkle_paint(width, height):
    """Black crinkle finish: a fine, irregular relief of wrinkles."""
    wrinkles = noise(width // 2 + 1, height // 2 + 1, 61).resize((width, height), Image.BICUBIC)
    relief = wrinkles.filter(ImageFilter.GaussianBlur(0.6)).filter(ImageFilter.EMBOSS)
    shade = relief.point(lambda v: max(0, 24 + (v - 128) * 20 // 128))
    return Image.merge("RGB", (shade, shade, shade.point(lambda v: v + 1)))


def spun_aluminium(size, seed):
    """Top face of a machined knob: concentric turning marks with the bright
    bow-tie streak that a light from the upper left draws on spun metal."""
    rings = random.Random(seed)
    ring_shades = [rings.uniform(-0.035, 0.035) for _ in range(size * 4)]
    image = Image.new("RGB", (size, size))
    pixels = image.load()
    centre = size / 2
    light = math.radians(-45.0)
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - centre, y + 0.5 - centre
            radius = math.hypot(dx, dy)
            streak = math.cos(2 * (math.atan2(dy, dx) - light))
            level = 0.60 + 0.30 * max(0.0, streak) ** 3 - 0.10 * max(0.0, -streak)
            level += ring_shades[min(len(ring_shades) - 1, int(radius * 4))]
            value = max(0, min(255, int(level * 255)))
            pixels[x, y] = (value, value, min(255, value + 6))
    return image


# ---------------------------------------------------------------- background

def draw_hex_screw(cr, x, y):
    head = gradient(cairo.RadialGradient(x - 1.5, y - 1.5, 0.5, x, y, 4.8), [
        (0, (0.95, 0.95, 0.96)),
        (1, (0.40, 0.40, 0.42))])
    cr.arc(x, y, 4.4, 0, 2 * math.pi)
    fill_outlined(cr, head, (0, 0, 0, 0.6), 0.8)
    cr.new_path()
    for corner in range(6):
        dx, dy = pointer_direction(30 + 60 * corner)
        cr.line_to(x + dx * 1.9, y + dy * 1.9)
    cr.close_path()
    cr.set_source_rgb(0.08, 0.08, 0.09)
    cr.fill()


def draw_knob_shadow(cr, cx, cy):
    """The soft shadow a knob throws on the faceplate, below and to the right."""
    for radius, alpha in ((21.0, 0.10), (20.0, 0.16), (19.0, 0.24), (18.0, 0.30)):
        cr.arc(cx + 1.6, cy + 2.6, radius, 0, 2 * math.pi)
        cr.set_source_rgba(0, 0, 0, alpha)
        cr.fill()


def draw_knob_ticks(cr, cx, cy, majors):
    cr.set_source_rgb(*INK)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for step in range(11):
        dx, dy = pointer_direction(knob_angle(step, 11, KNOB_SWEEP))
        major = step in majors
        outer = SCALE_MAJOR if major else SCALE_OUTER
        cr.set_line_width(1.3 if major else 0.9)
        cr.move_to(cx + dx * SCALE_INNER, cy + dy * SCALE_INNER)
        cr.line_to(cx + dx * outer, cy + dy * outer)
        cr.stroke()


def draw_number_scale(cr, cx, cy):
    """Scale from 0 to 10: a tick at every step, numbers at 0, 5 and 10."""
    draw_knob_ticks(cr, cx, cy, (0, 5, 10))
    for step in (0, 5, 10):
        dx, dy = pointer_direction(knob_angle(step, 11, KNOB_SWEEP))
        radius = SCALE_NUMBERS[step]
        text(cr, str(step), cx + dx * radius, cy + dy * radius, 6.5, middle=True)


def draw_voicing_scale(cr, cx, cy):
    """The voicing blend: normal voicing at the minimum, bright at the
    maximum, a mark at the even blend in the middle."""
    draw_knob_ticks(cr, cx, cy, (0, 10))
    # A small triangle above the knob, pointing down at it.
    cr.move_to(cx, cy - (SCALE_INNER - 0.5))
    cr.line_to(cx - 2.2, cy - (SCALE_MAJOR + 2.0))
    cr.line_to(cx + 2.2, cy - (SCALE_MAJOR + 2.0))
    cr.close_path()
    cr.fill()
    for step, label in ((0, "NORMAL"), (10, "BRIGHT")):
        dx, dy = pointer_direction(knob_angle(step, 11, KNOB_SWEEP))
        text(cr, label, cx + dx * 32.0, cy + dy * SCALE_NUMBERS[step] + 1.0, 5.5, middle=True)


def draw_switch_labels(cr, left, top, upper, lower, caption=None):
    """Names of a toggle switch's two lever positions above and below it."""
    cx = left + SWITCH_W / 2
    text(cr, upper, cx, top - 4, 6.5)
    text(cr, lower, cx, top + SWITCH_H + 9, 6.5)
    if caption:
        text(cr, caption, cx, CAPTION_BASELINE, 8)


def draw_logo(cr, cx, baseline):
    """Raised chrome lettering: light above a dark horizon, as polished metal
    mirrors the sky and the floor."""
    cr.select_font_face(LOGO_FONT, cairo.FONT_SLANT_OBLIQUE, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(50)
    extents = cr.text_extents("Tolvane")
    left = cx - extents.x_advance / 2
    top = baseline + extents.y_bearing
    cr.move_to(left + 2.5, baseline + 3)
    cr.set_source_rgba(0, 0, 0, 0.75)
    cr.show_text("Tolvane")
    cr.move_to(left, baseline)
    cr.text_path("Tolvane")
    chrome = gradient(cairo.LinearGradient(0, top, 0, baseline), [
        (0.0, (0.98, 0.98, 1.0)),
        (0.45, (0.72, 0.74, 0.78)),
        (0.52, (0.28, 0.29, 0.32)),
        (0.75, (0.62, 0.63, 0.66)),
        (1.0, (0.92, 0.92, 0.94))])
    fill_outlined(cr, chrome, (0.1, 0.1, 0.12, 0.9), 0.9)
    return baseline + extents.y_bearing + extents.height


def draw_background():
    surface, cr = new_surface(PANEL_W, PANEL_H)
    cr.set_source_surface(image_to_surface(pebbled_vinyl(PANEL_W, PANEL_H)), 0, 0)
    cr.paint()

    # Grille behind a chrome trim, the logo on it.
    gx, gy, gw, gh = 16, 14, PANEL_W - 32, 160
    paint_textured_area(cr, gx, gy, gw, gh, 3, perforated_grille,
                        [(0, (0, 0, 0, 0.45)), (0.2, (0, 0, 0, 0.05)), (0.8, (0, 0, 0, 0.05)),
                         (1, (0, 0, 0, 0.45))])
    rounded_rect(cr, gx - 1.5, gy - 1.5, gw + 3, gh + 3, 4.5)
    cr.set_line_width(2.4)
    trim = gradient(cairo.LinearGradient(0, gy, 0, gy + gh), [
        (0, (0.92, 0.92, 0.94)),
        (0.5, (0.50, 0.50, 0.53)),
        (1, (0.85, 0.85, 0.88))])
    cr.set_source(trim)
    cr.stroke()
    logo_bottom = draw_logo(cr, PANEL_W / 2, gy + gh / 2 + 14)
    text(cr, "OSTREL PLUGINS", PANEL_W / 2, logo_bottom + 14, 7, colour=(0.80, 0.80, 0.82))

    # Faceplate: black crinkle paint in a chrome edge.
    fx, fy, fw, fh = 12, 186, PANEL_W - 24, 116
    paint_textured_area(cr, fx, fy, fw, fh, 3, crinkle_paint,
                        [(0, (1, 1, 1, 0.10)), (0.3, (1, 1, 1, 0.0)), (1, (0, 0, 0, 0.25))])
    rounded_rect(cr, fx + 0.75, fy + 0.75, fw - 1.5, fh - 1.5, 3)
    cr.set_line_width(1.5)
    edge = gradient(cairo.LinearGradient(0, fy, 0, fy + fh), [
        (0, (0.90, 0.90, 0.92)),
        (1, (0.35, 0.35, 0.37))])
    cr.set_source(edge)
    cr.stroke()
    for sx, sy in ((24, 198), (PANEL_W - 24, 198), (24, 290), (PANEL_W - 24, 290)):
        draw_hex_screw(cr, sx, sy)

    # Knob shadows and scales; one caption line above.
    for name, left in KNOB_LEFTS.items():
        cx, cy = knob_centre(left)
        draw_knob_shadow(cr, cx, cy)
        if name == "MixSLP":
            draw_voicing_scale(cr, cx, cy)
        else:
            draw_number_scale(cr, cx, cy)
        text(cr, CAPTIONS[name], cx, CAPTION_BASELINE, 8)

    # The four tone-stack knobs under one caption, with a bracket over them.
    eq_left = knob_centre(KNOB_LEFTS["Contour"])[0] - 14
    eq_right = knob_centre(KNOB_LEFTS["High"])[0] + 14
    eq_centre = (eq_left + eq_right) / 2
    text(cr, "EQUALIZER", eq_centre, GROUP_BASELINE, 7.5)
    half = lettering.caption_boxes[-1][3] - eq_centre + 5
    cr.set_source_rgb(*INK)
    cr.set_line_width(0.9)
    for start, end in ((eq_left, eq_centre - half), (eq_right, eq_centre + half)):
        cr.move_to(start, GROUP_BASELINE + 4)
        cr.line_to(start, GROUP_BASELINE - 2.5)
        cr.line_to(end, GROUP_BASELINE - 2.5)
        cr.stroke()

    # Boost: caption on the caption line.
    text(cr, "BOOST", BOOST_BUTTON[0] + BOOST_W / 2, CAPTION_BASELINE, 8)

    # Channel 0 at the lever's upper position, channel 1 at its lower;
    # quality with high above low; stereo above mono.
    draw_switch_labels(cr, *CHANNEL_SWITCH, "CLASSIC", "HI-GAIN", "CHANNEL")
    draw_switch_labels(cr, *QUALITY_SWITCH, "HIGH", "LOW", "QUALITY")
    draw_switch_labels(cr, *ROUTING_SWITCH, "STEREO", "MONO")
    return surface_to_image(surface)


# ---------------------------------------------------------------- knob

CAP_RADIUS, BODY_RADIUS = 14.5, 18.5


def draw_knob_frame(cr, top, angle, cap):
    cx, cy = KNOB_SIZE / 2, top + KNOB_SIZE / 2
    # Turned side of the knob, lit from above.
    side = gradient(cairo.LinearGradient(0, cy - BODY_RADIUS, 0, cy + BODY_RADIUS), [
        (0, (0.88, 0.88, 0.90)),
        (0.5, (0.55, 0.55, 0.58)),
        (1, (0.25, 0.25, 0.27))])
    cr.arc(cx, cy, BODY_RADIUS, 0, 2 * math.pi)
    fill_outlined(cr, side, (0, 0, 0, 0.75), 0.8)
    # Fine knurling on the side; the grooves turn with the knob.
    cr.set_line_width(0.6)
    cr.set_source_rgba(0, 0, 0, 0.22)
    for groove in range(48):
        dx, dy = pointer_direction(angle + 7.5 * groove)
        cr.move_to(cx + dx * (CAP_RADIUS + 1.2), cy + dy * (CAP_RADIUS + 1.2))
        cr.line_to(cx + dx * (BODY_RADIUS - 0.6), cy + dy * (BODY_RADIUS - 0.6))
        cr.stroke()
    # Spun aluminium top face with a polished chamfer.
    cr.arc(cx, cy, CAP_RADIUS + 1.0, 0, 2 * math.pi)
    chamfer = gradient(cairo.LinearGradient(0, cy - CAP_RADIUS, 0, cy + CAP_RADIUS), [
        (0, (0.35, 0.35, 0.37)),
        (1, (0.95, 0.95, 0.97))])
    cr.set_source(chamfer)
    cr.fill()
    cr.save()
    cr.arc(cx, cy, CAP_RADIUS, 0, 2 * math.pi)
    cr.clip()
    cr.set_source_surface(cap, cx - KNOB_SIZE / 2, cy - KNOB_SIZE / 2)
    cr.paint()
    cr.restore()
    # Engraved pointer line from near the centre to the chamfer, with a white
    # mark on the side to carry it to the edge.
    dx, dy = pointer_direction(angle)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_line_width(2.4)
    cr.set_source_rgb(0.06, 0.06, 0.07)
    cr.move_to(cx + dx * 3.5, cy + dy * 3.5)
    cr.line_to(cx + dx * (CAP_RADIUS - 0.8), cy + dy * (CAP_RADIUS - 0.8))
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_BUTT)
    cr.set_line_width(1.8)
    cr.set_source_rgb(0.97, 0.96, 0.92)
    cr.move_to(cx + dx * (CAP_RADIUS + 1.4), cy + dy * (CAP_RADIUS + 1.4))
    cr.line_to(cx + dx * (BODY_RADIUS - 0.5), cy + dy * (BODY_RADIUS - 0.5))
    cr.stroke()


def draw_knob():
    cap = image_to_surface(spun_aluminium(KNOB_SIZE, 71))
    return draw_strip(KNOB_SIZE, KNOB_SIZE, KNOB_FRAMES,
                      lambda cr, frame, top: draw_knob_frame(cr, top, knob_angle(frame, KNOB_FRAMES, KNOB_SWEEP),
                                                             cap))


# ---------------------------------------------------------------- toggle switch

def draw_switch_frame(cr, top, lever_down):
    cx, cy = SWITCH_W / 2, top + SWITCH_H / 2
    # Hexagonal chrome nut around the bushing, with its shadow.
    for offset, colour in ((1.6, None), (0.0, True)):
        cr.new_path()
        for corner in range(6):
            dx, dy = pointer_direction(60 * corner)
            cr.line_to(cx + offset * 0.6 + dx * 8.5, cy + offset + dy * 8.5)
        cr.close_path()
        if colour is None:
            cr.set_source_rgba(0, 0, 0, 0.45)
            cr.fill()
        else:
            nut = gradient(cairo.LinearGradient(cx - 8, cy - 8, cx + 8, cy + 8), [
                (0, (0.96, 0.96, 0.98)),
                (0.5, (0.60, 0.60, 0.63)),
                (1, (0.30, 0.30, 0.32))])
            fill_outlined(cr, nut, (0, 0, 0, 0.7), 0.7)
    # Bushing.
    bushing = gradient(cairo.RadialGradient(cx - 1.5, cy - 1.5, 0.5, cx, cy, 5.0), [
        (0, (0.80, 0.80, 0.82)),
        (1, (0.20, 0.20, 0.22))])
    cr.arc(cx, cy, 4.8, 0, 2 * math.pi)
    cr.set_source(bushing)
    cr.fill()
    # Bat lever: widening from the pivot to a rounded tip, up or down.
    direction = 1 if lever_down else -1
    tip_y = cy + direction * 16.5
    # Its shadow falls on the faceplate below and to the right.
    cr.set_source_rgba(0, 0, 0, 0.35)
    cr.move_to(cx + 1.2 - 1.8, cy + 2.0)
    cr.line_to(cx + 1.2 - 3.0, tip_y + 2.0)
    cr.line_to(cx + 1.2 + 3.0, tip_y + 2.0)
    cr.line_to(cx + 1.2 + 1.8, cy + 2.0)
    cr.close_path()
    cr.fill()
    cr.arc(cx + 1.2, tip_y + 2.0, 3.4, 0, 2 * math.pi)
    cr.fill()
    lever = gradient(cairo.LinearGradient(cx - 3.5, 0, cx + 3.5, 0), [
        (0, (0.35, 0.35, 0.37)),
        (0.35, (0.98, 0.98, 1.0)),
        (0.6, (0.70, 0.70, 0.73)),
        (1, (0.30, 0.30, 0.32))])
    cr.move_to(cx - 1.8, cy)
    cr.line_to(cx - 3.0, tip_y)
    cr.line_to(cx + 3.0, tip_y)
    cr.line_to(cx + 1.8, cy)
    cr.close_path()
    cr.set_source(lever)
    cr.fill()
    cr.arc(cx, tip_y, 3.4, 0, 2 * math.pi)
    tip = gradient(cairo.RadialGradient(cx - 1.2, tip_y - 1.2, 0.3, cx, tip_y, 3.6), [
        (0, (1.0, 1.0, 1.0)),
        (1, (0.40, 0.40, 0.43))])
    fill_outlined(cr, tip, (0, 0, 0, 0.55), 0.6)


def draw_switch():
    return draw_strip(SWITCH_W, SWITCH_H, 2, lambda cr, frame, top: draw_switch_frame(cr, top, frame == 1))


# ---------------------------------------------------------------- boost push-button

def draw_boost_frame(cr, top, lit):
    """The boost switch's red light above its push-button; latched in, the
    button sits lower."""
    draw_light(cr, BOOST_W / 2, top + 8.0, RED, lit)
    draw_push_button(cr, BOOST_W / 2, top + 21.0, lit)


def draw_boost():
    return draw_strip(BOOST_W, BOOST_H, 2, lambda cr, frame, top: draw_boost_frame(cr, top, frame == 1))


def draw_all():
    return {
        "background.png": draw_background(),
        "knob.png": draw_knob(),
        "switch.png": draw_switch(),
        "boost.png": draw_boost(),
    }


# ---------------------------------------------------------------- layout

# Image, left, top, frame count, frame shown in the preview (the default
# value's): the editor's controls in drawing order.
def panel_controls():
    controls = [("switch.png", *CHANNEL_SWITCH, 2, 0),
                ("switch.png", *ROUTING_SWITCH, 2, 1),
                ("switch.png", *QUALITY_SWITCH, 2, 1)]
    for name in ("Input", "Drive", "Low", "Mid", "High", "Contour", "Master", "MixSLP", "Output"):
        controls.append(("knob.png", KNOB_LEFTS[name], KNOB_TOP, KNOB_FRAMES, 75))
    controls.append(("boost.png", *BOOST_BUTTON, 2, 0))
    return controls


def main():
    run(__doc__.splitlines()[0], "Tolvane", OUT_DIR, draw_all, panel_controls(), lettering.caption_boxes)


if __name__ == "__main__":
    main()
