#!/usr/bin/python3
"""Fails if a plug-in's artwork script no longer reproduces its committed
images byte for byte (the script changed without its output, or the output
was edited by hand), or if the committed folder holds an image the script
does not draw.

    check_artwork.py PLUGIN    (Varnok or Tolvane)
"""

import filecmp
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

plugin = sys.argv[1]
script = os.path.join(ROOT, "tools", f"generate_{plugin.lower()}_artwork.py")
committed = os.path.join(ROOT, plugin, "resources", "img")

with tempfile.TemporaryDirectory() as out:
    subprocess.run([sys.executable, script, "--out", out], check=True, stdout=subprocess.DEVNULL)
    drawn = sorted(os.listdir(out))
    kept = sorted(name for name in os.listdir(committed) if name.lower().endswith(".png"))
    missing = [name for name in drawn if name not in kept]
    stale = [name for name in kept if name not in drawn]
    differing = [name for name in drawn if name in kept and
                 not filecmp.cmp(os.path.join(out, name), os.path.join(committed, name), shallow=False)]
problems = []
if differing:
    problems.append("the artwork script draws other images than the committed ones: " + ", ".join(differing))
if missing:
    problems.append("images drawn by the script are not committed: " + ", ".join(missing))
if stale:
    problems.append("committed images the script no longer draws: " + ", ".join(stale))
if problems:
    sys.exit(f"{plugin}: " + "; ".join(problems))
print(f"{plugin}: the artwork script reproduces all {len(drawn)} images")
