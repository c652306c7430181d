#!/usr/bin/python3
"""Generates Tolvane/dsp/power_amp_curve_table.cpp, the power amplifier's
stored transfer curve.

The curve is given at a few points (ROWS below). Every other entry
of the 4000-entry table comes from the monotone piecewise-cubic Hermite
interpolation (PCHIP) through those points, rounded to nine decimals; the
given points are written exactly as they stand. The script refuses to write
a table that breaks the curve's shape where the lookup reads it (check_shape).

Usage:
  generate_power_amp_curve.py [OUTPUT]   write the table (default: the committed file)
  generate_power_amp_curve.py --check [FILE]
                                         exit 1 if FILE differs from what this script writes

Standard library only; run with /usr/bin/python3.
"""

import os
import sys

SCRIPT = "tools/generate_power_amp_curve.py"
DEFAULT_OUTPUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                               "Tolvane", "dsp", "power_amp_curve_table.cpp"))

ENTRIES = 4000
CENTRE = 1999          # entry j holds x = (j - CENTRE) / 10
FIRST_READ = 198       # x = -180.1: the lowest entry the lookup interpolates with
LAST_READ = 3800       # x = 180.1: the highest

# The given points: entry index (x = (index - 1999) / 10) and output, as text so
# that they reach the table digit for digit.
ROWS = [
    (0, "0.41458735"),        # -199.9
    (198, "0.413936239"),     # -180.1
    (199, "0.413936235"),     # -180.0
    (999, "0.413932976"),     # -100.0
    (1799, "0.413929715"),    # -20.0
    (1949, "0.413925389"),    # -5.0
    (1969, "0.413267031"),    # -3.0
    (1979, "0.4095088"),      # -2.0
    (1989, "0.385604632"),    # -1.0
    (1994, "0.254750908"),    # -0.5
    (1996, "0.135846425"),    # -0.3
    (1997, "0.083727749"),    # -0.2
    (1998, "0.03998617"),     # -0.1
    (1999, "0.001348233"),    # 0.0
    (2000, "-0.038798192"),   # 0.1
    (2001, "-0.087562953"),   # 0.2
    (2002, "-0.148712373"),   # 0.3
    (2004, "-0.287433471"),   # 0.5
    (2009, "-0.397022777"),   # 1.0
    (2019, "-0.407345927"),   # 2.0
    (2049, "-0.408655918"),   # 5.0
    (2199, "-0.411159393"),   # 20.0
    (2999, "-0.414829698"),   # 100.0
    (3799, "-0.415087796"),   # 180.0
    (3800, "-0.4150878"),     # 180.1
    (3999, "-0.415087843"),   # 200.0
]


def monotone_tangents(xs, ys):
    """Tangents of the monotone piecewise-cubic Hermite interpolant (PCHIP) at
    the knots xs of strictly monotone data ys.

    At an inner knot the tangent is the weighted harmonic mean of the two
    neighbouring secants (Fritsch and Butland, in Brodlie's weighting for an
    uneven grid); it lies between 0 and 3 times either secant, which is
    Fritsch and Carlson's sufficient condition for a segment not to overshoot.
    Leaning towards the smaller secant, it also keeps the saturating sides
    free of wiggles and the long, nearly flat spans falling by at least a
    couple of units of the ninth decimal per entry. The two end knots take
    their one-sided secant.
    """
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    delta = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    d = [0.0] * n
    d[0] = delta[0]
    d[-1] = delta[-1]
    for k in range(1, n - 1):
        if delta[k - 1] * delta[k] <= 0.0:
            d[k] = 0.0
        else:
            w1 = 2.0 * h[k] + h[k - 1]
            w2 = h[k] + 2.0 * h[k - 1]
            d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k])
    return d


def hermite(x0, x1, y0, y1, d0, d1, x):
    h = x1 - x0
    t = (x - x0) / h
    t2 = t * t
    t3 = t2 * t
    return ((2.0 * t3 - 3.0 * t2 + 1.0) * y0 + (t3 - 2.0 * t2 + t) * h * d0
            + (-2.0 * t3 + 3.0 * t2) * y1 + (t3 - t2) * h * d1)


def table_outputs():
    """The 4000 outputs as nine-decimal text."""
    knots = [j for j, _ in ROWS]
    xs = [float(j) for j in knots]          # in table steps: the grid is even
    ys = [float(text) for _, text in ROWS]
    d = monotone_tangents(xs, ys)
    listed = dict(ROWS)
    out = []
    segment = 0
    for j in range(ENTRIES):
        if j in listed:
            out.append(listed[j])
            continue
        while knots[segment + 1] < j:
            segment += 1
        y = hermite(xs[segment], xs[segment + 1], ys[segment], ys[segment + 1],
                    d[segment], d[segment + 1], float(j))
        text = "%.9f" % y
        if text.startswith("-") and float(text) == 0.0:
            text = text[1:]
        out.append(text)
    return out


def check_shape(outputs):
    """Refuses a table that breaks the curve's described shape."""
    def require(condition, message):
        if not condition:
            raise SystemExit("refusing to write the table: " + message)

    y = [float(text) for text in outputs]
    for j in range(FIRST_READ, LAST_READ):
        require(y[j + 1] < y[j], "not strictly decreasing at entry %d" % j)
    for j in range(FIRST_READ + 1, 1969 + 1):   # x = -180 .. -3
        require(abs(y[j] - 0.41393) <= 0.0007, "negative side not flat at entry %d" % j)
    require(y[1999] > 0.0 > y[2000], "zero crossing not between 0 and 0.1")
    steps = [y[j] - y[j + 1] for j in range(FIRST_READ, LAST_READ)]
    steepest = FIRST_READ + max(range(len(steps)), key=lambda k: steps[k])
    require(steepest == 2002, "steepest step at entry %d, not between 0.3 and 0.4" % steepest)


def render(outputs):
    lines = [
        "// Generated by %s; do not edit by hand." % SCRIPT,
        "// The power amplifier's transfer curve: the given points, and monotone cubic",
        "// interpolation between them rounded to nine decimals.",
        "#include \"Tolvane/dsp/power_amp_curve.h\"",
        "",
        "namespace tolvane {",
        "",
        "const double PowerAmpCurveTable[PowerAmpCurveTableSize][2] = {",
    ]
    for j, text in enumerate(outputs):
        x = repr((j - CENTRE) / 10)     # correctly rounded: the double nearest the decimal
        lines.append("    {%s, %s}," % (x, text))
    lines += ["};", "", "}  // namespace tolvane", ""]
    return "\n".join(lines)


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    path = paths[0] if paths else DEFAULT_OUTPUT
    outputs = table_outputs()
    check_shape(outputs)
    text = render(outputs)
    if check:
        with open(path, "r", encoding="ascii", newline="") as f:
            if f.read() != text:
                print("%s differs from what %s generates" % (path, SCRIPT))
                return 1
        print("%s is up to date" % path)
        return 0
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
