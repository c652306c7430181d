#!/usr/bin/python3
"""Fails if tools/generate_varnok_artwork.py no longer reproduces the committed
images of Varnok byte for byte (the script changed without its output, or the
output was edited by hand)."""

import filecmp
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
COMMITTED = os.path.join(ROOT, "Varnok", "resources", "img")
NAMES = ["background.png", "knob.png", "switch.png", "channelled.png", "modeled.png", "redled.png",
         "greenredled.png"]

with tempfile.TemporaryDirectory() as out:
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "generate_varnok_artwork.py"), "--out", out],
                   check=True, stdout=subprocess.DEVNULL)
    differing = [name for name in NAMES
                 if not filecmp.cmp(os.path.join(out, name), os.path.join(COMMITTED, name), shallow=False)]
if differing:
    sys.exit("the artwork script draws other images than the committed ones: " + ", ".join(differing))
print("the artwork script reproduces all seven images")
