"""Drawing helpers shared by the plug-ins' artwork scripts (generate_*_artwork.py).

Everything here is deterministic: noise comes from seeded generators, text is
drawn without hinting, and PNG files carry no time or text chunks, so a script
built on it reproduces its images byte for byte.
"""

import argparse
import math
import os
import random

import cairo
from PIL import Image

PANEL_W, PANEL_H = 800, 312


def new_surface(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    context = cairo.Context(surface)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    context.set_font_options(options)
    return surface, context


def surface_to_image(surface):
    surface.flush()
    return Image.frombuffer("RGBA", (surface.get_width(), surface.get_height()),
                            bytes(surface.get_data()), "raw", "BGRa", surface.get_stride(), 1)


def image_to_surface(image):
    """An opaque PIL image as a cairo surface."""
    r, g, b = image.convert("RGB").split()
    bgra = Image.merge("RGBA", (b, g, r, Image.new("L", image.size, 255)))
    data = bytearray(bgra.tobytes())
    stride = cairo.ImageSurface.format_stride_for_width(cairo.FORMAT_ARGB32, image.width)
    assert stride == image.width * 4
    return cairo.ImageSurface.create_for_data(data, cairo.FORMAT_ARGB32, image.width, image.height, stride)


def noise(width, height, seed, low=0, high=255):
    generator = random.Random(seed)
    return Image.frombytes("L", (width, height),
                           bytes(generator.randint(low, high) for _ in range(width * height)))


def save_png(image, directory, name):
    path = os.path.join(directory, name)
    # No time, text or physical-size chunks: the file depends on the pixels only.
    image.save(path, "PNG", optimize=False, compress_level=9)
    return path


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def gradient(pattern, stops):
    """A cairo gradient with its colour stops, given as (offset, rgb or rgba)."""
    for offset, colour in stops:
        if len(colour) == 4:
            pattern.add_color_stop_rgba(offset, *colour)
        else:
            pattern.add_color_stop_rgb(offset, *colour)
    return pattern


def fill_outlined(cr, source, outline, width):
    """Fills the current path with source and strokes its outline in the rgba
    colour outline."""
    cr.set_source(source)
    cr.fill_preserve()
    cr.set_source_rgba(*outline)
    cr.set_line_width(width)
    cr.stroke()


def pointer_direction(degrees):
    """Unit vector for an angle measured clockwise from straight up."""
    radians = math.radians(degrees)
    return math.sin(radians), -math.cos(radians)


def knob_angle(frame, frames, sweep):
    """Pointer angle of a film-strip frame: the sweep centred on straight up."""
    return -sweep / 2 + sweep * frame / (frames - 1)


class Lettering:
    """Draws the panel's texts in one face and ink, and records the ink box
    (string, left, top, right, bottom) of every caption, so that a script can
    check that none ends up under a control."""

    def __init__(self, face, ink):
        self.face = face
        self.ink = ink
        self.caption_boxes = []

    def text(self, cr, string, x, y, size, align="centre", colour=None, weight=cairo.FONT_WEIGHT_BOLD,
             face=None, slant=cairo.FONT_SLANT_NORMAL, middle=False, caption=True):
        """Draws a text; x is its centre, left or right edge; y its baseline, or the
        middle of its capitals when middle is set. Captions are recorded; scale
        numbers are part of a knob's scale and are not."""
        cr.select_font_face(face or self.face, slant, weight)
        cr.set_font_size(size)
        extents = cr.text_extents(string)
        if align == "centre":
            left = x - extents.x_advance / 2
        elif align == "left":
            left = x
        else:
            left = x - extents.x_advance
        baseline = y + size * 0.36 if middle else y
        cr.set_source_rgb(*(colour or self.ink))
        cr.move_to(left, baseline)
        cr.show_text(string)
        if caption:
            box_left = left + extents.x_bearing
            box_top = baseline + extents.y_bearing
            self.caption_boxes.append((string, box_left, box_top,
                                       box_left + extents.width, box_top + extents.height))


def draw_strip(width, height, frames, draw_frame):
    """A film strip of frames stacked from the top; draw_frame(cr, frame, top)
    draws one frame, clipped to its own cell."""
    surface, cr = new_surface(width, height * frames)
    for frame in range(frames):
        cr.save()
        cr.rectangle(0, frame * height, width, height)
        cr.clip()
        draw_frame(cr, frame, frame * height)
        cr.restore()
    return surface_to_image(surface)


def paint_textured_area(cr, x, y, w, h, radius, texture, shading):
    """Fills a rounded rectangle with a texture and a vertical light gradient
    given as (offset, rgba) stops."""
    cr.save()
    rounded_rect(cr, x, y, w, h, radius)
    cr.clip()
    cr.set_source_surface(image_to_surface(texture(w, h)), x, y)
    cr.paint()
    gradient = cairo.LinearGradient(0, y, 0, y + h)
    for offset, rgba in shading:
        gradient.add_color_stop_rgba(offset, *rgba)
    cr.set_source(gradient)
    cr.paint()
    cr.restore()


# ---------------------------------------------------------------- push-buttons and lights

def chrome_bezel(cr, cx, cy, radius, top, bottom):
    """A chrome ring's disc, lit from above: colour top at its top edge,
    bottom at its bottom edge."""
    bezel = gradient(cairo.LinearGradient(0, cy - radius, 0, cy + radius), [(0, top), (1, bottom)])
    cr.arc(cx, cy, radius, 0, 2 * math.pi)
    cr.set_source(bezel)
    cr.fill()


def draw_push_button(cr, cx, cy, pressed):
    """Round push-button centred at cx, cy: a dark cap in a chrome bezel."""
    # Shadow of the raised cap; a pressed cap sits lower and casts less.
    cr.arc(cx + 0.4, cy + (1.2 if pressed else 2.4), 6.6, 0, 2 * math.pi)
    cr.set_source_rgba(0, 0, 0, 0.25 if pressed else 0.4)
    cr.fill()
    chrome_bezel(cr, cx, cy, 7.0, (0.95, 0.95, 0.93), (0.42, 0.42, 0.40))
    # Cap.
    shift = 0.8 if pressed else 0.0
    top, bottom = ((0.28, 0.28, 0.28), (0.05, 0.05, 0.05)) if pressed else \
                  ((0.62, 0.62, 0.62), (0.14, 0.14, 0.14))
    cap = gradient(cairo.RadialGradient(cx - 1.8, cy - 2.2 + shift, 0.5, cx, cy + shift, 5.4), [
        (0, top),
        (1, bottom)])
    cr.arc(cx, cy + shift, 5.2, 0, 2 * math.pi)
    fill_outlined(cr, cap, (0, 0, 0, 0.6), 0.6)


RED = {"lit": (1.0, 0.22, 0.12), "core": (1.0, 0.85, 0.75), "dark": (0.30, 0.05, 0.04)}
GREEN = {"lit": (0.25, 1.0, 0.30), "core": (0.85, 1.0, 0.85), "dark": (0.04, 0.22, 0.06)}


def draw_light(cr, cx, cy, colour, lit):
    """Indicator light centred at cx, cy: a lens of colour (RED, GREEN) in a
    chrome bezel, glowing when lit."""
    chrome_bezel(cr, cx, cy, 6.0, (0.92, 0.92, 0.90), (0.38, 0.38, 0.36))
    if lit:
        glow = gradient(cairo.RadialGradient(cx, cy, 3.0, cx, cy, 8.0), [
            (0, (*colour["lit"], 0.55)),
            (1, (*colour["lit"], 0.0))])
        cr.arc(cx, cy, 8.0, 0, 2 * math.pi)
        cr.set_source(glow)
        cr.fill()
        lens = gradient(cairo.RadialGradient(cx - 0.8, cy - 0.8, 0.3, cx, cy, 4.4), [
            (0, colour["core"]),
            (0.45, colour["lit"]),
            (1, [c * 0.7 for c in colour["lit"]])])
    else:
        lens = gradient(cairo.RadialGradient(cx - 1.2, cy - 1.2, 0.3, cx, cy, 4.4), [
            (0, [min(1.0, c * 1.8) for c in colour["dark"]]),
            (1, [c * 0.6 for c in colour["dark"]])])
    cr.arc(cx, cy, 4.3, 0, 2 * math.pi)
    cr.set_source(lens)
    cr.fill()
    # Reflection on the lens.
    cr.arc(cx - 1.4, cy - 1.6, 1.2, 0, 2 * math.pi)
    cr.set_source_rgba(1, 1, 1, 0.55 if lit else 0.35)
    cr.fill()


# ---------------------------------------------------------------- layout check and preview
#
# A panel's controls are given as (image name, left, top, frame count, frame
# shown in the preview), in drawing order.

def control_rect(images, name, left, top, frames):
    strip = images[name]
    return left, top, left + strip.width, top + strip.height // frames


def check_captions(images, controls, caption_boxes):
    """Fails if a caption lies under a control or outside the panel."""
    for name, left, top, frames, _ in controls:
        _, _, right, bottom = control_rect(images, name, left, top, frames)
        for string, x0, y0, x1, y1 in caption_boxes:
            if x0 < right and x1 > left and y0 < bottom and y1 > top:
                raise SystemExit(f"caption {string!r} lies under the control {name} at {left}, {top}")
    for string, x0, y0, x1, y1 in caption_boxes:
        if x0 < 0 or y0 < 0 or x1 > PANEL_W or y1 > PANEL_H:
            raise SystemExit(f"caption {string!r} leaves the panel")


def compose_preview(images, controls):
    panel = images["background.png"].copy()
    for name, left, top, frames, frame in controls:
        strip = images[name]
        height = strip.height // frames
        tile = strip.crop((0, frame * height, strip.width, (frame + 1) * height))
        panel.alpha_composite(tile, (left, top))
    return panel


def run(description, plugin, out_dir, draw_all, controls, caption_boxes):
    """Command line of an artwork script: draws, checks, writes the images and,
    with --preview, the assembled panel."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--out", default=out_dir, help=f"folder for the images (default: {plugin}'s)")
    parser.add_argument("--preview", help="also write the assembled panel to this file")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    images = draw_all()
    check_captions(images, controls, caption_boxes)
    for name, image in images.items():
        print(save_png(image, args.out, name))
    if args.preview:
        compose_preview(images, controls).save(args.preview)
        print(args.preview)
