#!/usr/bin/env python3
"""Writes engine/colour/ColourMapTables.cpp, the static colour tables of Nure's 46 colour maps.

Standard library only. Run from anywhere:

    python3 tools/colourmaps/generate_colourmaps.py            # rewrite the C++ source
    python3 tools/colourmaps/generate_colourmaps.py --check    # exit 1 if the source is stale
    python3 tools/colourmaps/generate_colourmaps.py --preview maps.png   # also draw every map

Where the tables come from:
  * the ten-stop maps (indices 1-8) are copied as they are;
  * "turbo" (index 9) is read from turbo.txt next to this script (Google's published table);
  * "gray" (index 0, 2560 entries) and the makers' maps (indices 10-45, 256 entries) are
    interpolated through fixed anchor entries. Interpolation runs in CIELAB, one monotone cubic
    (Fritsch-Carlson) per component, so no component overshoots between two anchors and
    lightness only rises (or falls) where the anchors do. CIELAB rather than Oklab because its
    lightness has a linear toe: the first steps out of black stay visible instead of rounding
    to a long black run. The result is quantised to 8 bits per channel, choosing for each entry
    the nearby 8-bit colour closest to the curve that keeps the segment's lightness direction.
"""

import argparse
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO_ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUTPUT = os.path.join(REPO_ROOT, "engine", "colour", "ColourMapTables.cpp")
TURBO = os.path.join(HERE, "turbo.txt")

NAMES = [
    "gray", "cubehelix", "viridis", "plasma", "inferno", "magma", "cividis", "rocket", "mako", "turbo",
    "amber", "amethyst", "apple", "arctic", "bubblegum", "chroma", "cosmic", "dusk", "eclipse", "ember",
    "emerald", "fall", "flamingo", "freeze", "gem", "ghostlight", "gothic", "horizon", "jungle", "lavender",
    "lilac", "neon", "nuclear", "ocean", "pepper", "rainforest", "sapphire", "savanna", "sepia", "sunburst",
    "swamp", "torch", "toxic", "tree", "tropical", "voltage",
]

# Indices 1-8: ten colour stops each, used exactly as they are.
TEN_STOP = {
    "cubehelix": "FF000000 FF1A1834 FF15454E FF2B6F39 FF747A32 FFC1796F FFD38FC5 FFC2C1F2 FFCEEBEF FFFFFFFF",
    "viridis": "FF440154 FF472777 FF3E4989 FF30678D FF25828E FF1E9D88 FF35B778 FF6DCE58 FFB5DD2B FFFDE724",
    "plasma": "FF0C0786 FF45039E FF7200A8 FF9B179E FFBC3685 FFD7576B FFEC7853 FFFA9F3A FFFCC926 FFEFF821",
    "inferno": "FF000003 FF1A0B40 FF4A0B6A FF781C6D FFA42C60 FFCF4446 FFED6825 FFFB9B06 FFF7D13C FFFCFEA4",
    "magma": "FF000003 FF170F3C FF430F75 FF711F81 FF9E2E7E FFCD3F70 FFF0605D FFFD9567 FFFEC98D FFFBFCBF",
    "cividis": "FF00224D FF11356F FF3A486B FF575D6D FF6F7073 FF898678 FFA59B73 FFC3B368 FFE1CC54 FFFDE737",
    "rocket": "FF020419 FF291535 FF541D4E FF831E5A FFB31657 FFDC2C45 FFF05F43 FFF5936A FFF6C09F FFFAEADC",
    "mako": "FF0B0305 FF27182E FF3B2E5C FF3F488E FF36699F FF338AA6 FF38A9AC FF55C9AC FFA1DFB9 FFDEF4E4",
}

# Indices 10-45: entries 0, 64, 128, 192 and 255 of each 256-entry map.
ANCHOR_POSITIONS = [0, 64, 128, 192, 255]
MAKERS = {
    "amber": "FF000000 FF502528 FFA64C27 FFDD9622 FFFBF357",
    "amethyst": "FF000000 FF472665 FF745CE1 FF9AB7D5 FFFFFFFF",
    "apple": "FF000000 FF69051D FF9F5F06 FF8AC46D FFFFFFFF",
    "arctic": "FF000000 FF2F3657 FF3176C6 FF8BBCD0 FFFFFFFF",
    "bubblegum": "FF072238 FF532FA2 FFAE2DC6 FFE86EA4 FFFCBDA6",
    "chroma": "FF000000 FF590274 FFBA441E FF7CC93C FFFFFFFF",
    "cosmic": "FF000000 FF421A6C FF4B56E5 FF17B1D7 FF5FFDD0",
    "dusk": "FF000000 FF113534 FF6C5E27 FFE06C41 FFF1BFCA",
    "eclipse": "FF000000 FF0F3956 FF567269 FFBEA36A FFFEF255",
    "ember": "FF000000 FF501A3E FFBA0D34 FFEC7801 FFF1E13E",
    "emerald": "FF000000 FF23371D FF2E772F FF29B884 FF77F7EE",
    "fall": "FF24051D FF7F1A3B FFB86315 FFC2BD5E FFFFFFFF",
    "flamingo": "FF000000 FF5F1E0F FFCD0C5A FFE397C7 FFFFFFFF",
    "freeze": "FF000000 FF382E69 FF2572E0 FF6FC2D6 FFFFFFFF",
    "gem": "FF410206 FF79136F FF884CE8 FF56A5FC FF44E9EE",
    "ghostlight": "FF000000 FF43265C FF7B6566 FF98B270 FFFEF255",
    "gothic": "FF000000 FF3C2482 FFAD31C5 FFC8A3DC FFFFFFFF",
    "horizon": "FF0D340B FF176668 FF5A8FD1 FFC3B9F4 FFFFFFFF",
    "jungle": "FF000000 FF0D4224 FF2C8706 FFA4BC80 FFFFFFFF",
    "lavender": "FF000000 FF47025F FF3B5C92 FF219F8B FF77DB46",
    "lilac": "FF000000 FF1E2D6C FF82537C FFB2996D FF92FB7A",
    "neon": "FFA70C03 FFC60EBE FF838FFD FF0CD5CA FF8EFE15",
    "nuclear": "FF000000 FF27361F FF36753B FF2FBB43 FF97FC1A",
    "ocean": "FF1C0041 FF254A7E FF388B9C FF90C7B6 FFFFFFFF",
    "pepper": "FF3E0517 FF7F2109 FF966507 FF90A92A FF2DF617",
    "rainforest": "FF000000 FF3A2090 FF0E8474 FFB8B91A FFFFFFFF",
    "sapphire": "FF000000 FF2C304A FF4E62B2 FF76A6C7 FFADEDE8",
    "savanna": "FF000000 FF0B4039 FF6E7821 FFE3A15E FFFFFFFF",
    "sepia": "FF000000 FF442A3F FF905A5B FFBFA180 FFE4F4DA",
    "sunburst": "FF000000 FF601634 FFCB270D FFE0A360 FFFFFFFF",
    "swamp": "FF000000 FF1C3C4E FF178467 FF95C07C FFFFFFFF",
    "torch": "FF000000 FF2C2497 FFA45087 FFFF8F4F FFFFFFFF",
    "toxic": "FF000000 FF202F62 FF197569 FF36BA38 FFD9E691",
    "tree": "FF000000 FF472305 FF5D642F FF3FAC60 FF37F611",
    "tropical": "FF900EA5 FFD2264F FFCF8203 FF7CD160 FF44FCFC",
    "voltage": "FF000000 FF59145C FF8252E5 FF7BBBF7 FFFFFFFF",
}
# Maps that start at black keep entries 0 to BLACK_RUN_END black.
BLACK_RUN_END = 2

# "gray": 2560 entries. Listed entries, plus the three entries that the 256-entry lookup
# (built by a JUCE gradient through all 2560 entries) takes for its entries 64, 128 and 192.
GRAY_SIZE = 2560
GRAY_BLACK_RUN_END = 32
GRAY_ANCHORS = {
    0: 0xFF000000, 160: 0xFF090909, 320: 0xFF1A1919, 480: 0xFF292828, 640: 0xFF373737,
    800: 0xFF454545, 960: 0xFF545353, 1120: 0xFF626262, 1280: 0xFF717171, 1440: 0xFF808080,
    1600: 0xFF909090, 1760: 0xFFA1A0A0, 1920: 0xFFB2B1B1, 2080: 0xFFC3C3C3, 2240: 0xFFD6D6D6,
    2400: 0xFFEAEAEA, 2559: 0xFFFFFFFF,
}
GRAY_LOOKUP_ENTRIES = {0: 0xFF000000, 64: 0xFF383737, 128: 0xFF727271, 192: 0xFFB3B2B2, 255: 0xFFFFFFFF}

MAX_STEP = 12  # largest change of any channel between neighbouring entries


# ---------------------------------------------------------------------------------------------
# Colour spaces

def unpack(argb):
    return ((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)


def pack(rgb):
    r, g, b = rgb
    return 0xFF000000 | (r << 16) | (g << 8) | b


def srgb_to_linear(v):
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def linear_to_srgb(v):
    return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1.0 / 2.4) - 0.055


# CIELAB, D65 white. Its lightness L* has a linear toe near black, so the first steps out of
# black stay small but visible instead of being rounded away.
WHITE = (0.95047, 1.0, 1.08883)
LAB_EPSILON = 216.0 / 24389.0
LAB_KAPPA = 24389.0 / 27.0


def lab_f(t):
    return t ** (1.0 / 3.0) if t > LAB_EPSILON else (LAB_KAPPA * t + 16.0) / 116.0


def lab_f_inv(t):
    return t ** 3 if t ** 3 > LAB_EPSILON else (116.0 * t - 16.0) / LAB_KAPPA


def linear_to_xyz(r, g, b):
    return (0.4124564 * r + 0.3575761 * g + 0.1804375 * b,
            0.2126729 * r + 0.7151522 * g + 0.0721750 * b,
            0.0193339 * r + 0.1191920 * g + 0.9503041 * b)


def rgb8_to_lab(rgb):
    """8-bit sRGB (floats allowed) -> CIELAB."""
    x, y, z = linear_to_xyz(*(srgb_to_linear(c / 255.0) for c in rgb))
    fx, fy, fz = lab_f(x / WHITE[0]), lab_f(y / WHITE[1]), lab_f(z / WHITE[2])
    return (116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz))


def lab_to_linear(lab):
    fy = (lab[0] + 16.0) / 116.0
    fx, fz = fy + lab[1] / 500.0, fy - lab[2] / 200.0
    x, y, z = WHITE[0] * lab_f_inv(fx), WHITE[1] * lab_f_inv(fy), WHITE[2] * lab_f_inv(fz)
    return (3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
            0.0556434 * x - 0.2040259 * y + 1.0572252 * z)


def in_gamut(lin, tolerance=1e-9):
    return all(-tolerance <= c <= 1.0 + tolerance for c in lin)


def lab_to_rgb_float(lab):
    """CIELAB -> sRGB on the 0..255 scale. A colour outside the sRGB gamut loses chroma (same
    lightness and hue) until it fits: clipping channels instead would put kinks into the maps."""
    lin = lab_to_linear(lab)
    if not in_gamut(lin):
        lo, hi = 0.0, 1.0
        for _ in range(40):
            mid = 0.5 * (lo + hi)
            if in_gamut(lab_to_linear((lab[0], lab[1] * mid, lab[2] * mid))):
                lo = mid
            else:
                hi = mid
        lin = lab_to_linear((lab[0], lab[1] * lo, lab[2] * lo))
    return tuple(255.0 * linear_to_srgb(min(1.0, max(0.0, c))) for c in lin)


def lightness(rgb):
    """Relative luminance Y of an 8-bit sRGB colour: L* rises exactly when Y does, so this orders
    colours by lightness. The unit tests compare lightness through the same quantity."""
    r, g, b = (srgb_to_linear(c / 255.0) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


# ---------------------------------------------------------------------------------------------
# Monotone cubic interpolation (Fritsch-Carlson)

def monotone_slopes(xs, ys):
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    d = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    if n == 2:
        return [d[0], d[0]]
    m = [0.0] * n
    for i in range(1, n - 1):
        if d[i - 1] * d[i] > 0.0:
            m[i] = (h[i] * d[i - 1] + h[i - 1] * d[i]) / (h[i - 1] + h[i])  # three-point estimate
    # At the ends the slope of the end segment itself: a one-sided three-point estimate would
    # extrapolate the curvature and make the last entries of some maps change abruptly.
    m[0], m[-1] = d[0], d[-1]
    # Fritsch-Carlson limiter: keeps every segment monotone.
    for i in range(n - 1):
        if d[i] == 0.0:
            m[i] = m[i + 1] = 0.0
            continue
        alpha, beta = m[i] / d[i], m[i + 1] / d[i]
        if alpha < 0.0:
            m[i], alpha = 0.0, 0.0
        if beta < 0.0:
            m[i + 1], beta = 0.0, 0.0
        norm = alpha * alpha + beta * beta
        if norm > 9.0:
            tau = 3.0 / math.sqrt(norm)
            m[i] = tau * alpha * d[i]
            m[i + 1] = tau * beta * d[i]
    return m


def monotone_cubic(xs, ys):
    m = monotone_slopes(xs, ys)

    def f(x):
        i = 0
        while i < len(xs) - 2 and x > xs[i + 1]:
            i += 1
        h = xs[i + 1] - xs[i]
        t = (x - xs[i]) / h
        t2, t3 = t * t, t * t * t
        return ((2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * h * m[i]
                + (-2 * t3 + 3 * t2) * ys[i + 1] + (t3 - t2) * h * m[i + 1])

    return f


# ---------------------------------------------------------------------------------------------
# Quantisation

def round_half_up(x):
    return int(math.floor(x + 0.5))


def lab_distance(p, q):
    return sum((u - v) ** 2 for u, v in zip(p, q))


def quantise_segment(targets, prev, end, direction):
    """Turns float sRGB targets (entries strictly between two anchors) into 8-bit colours.

    prev and end are the anchors' exact colours. With direction > 0 (< 0) the lightness of the
    chosen colours never falls (rises) from one entry to the next nor passes the end anchor;
    each entry takes the 8-bit colour near its target that is closest in the perceptual space.
    """
    result = []
    end_l = lightness(end)
    for index, target in enumerate(targets):
        remaining = len(targets) - index  # steps left to the end anchor
        target_lab = rgb8_to_lab(target)  # works on floats as well
        prev_l = lightness(prev)
        best, best_d = None, None
        for spread in (0, 1, 2):
            base = [math.floor(c) for c in target]
            ranges = [range(max(0, b - spread), min(255, b + 1 + spread) + 1) for b in base]
            for r in ranges[0]:
                for g in ranges[1]:
                    for b in ranges[2]:
                        cand = (r, g, b)
                        if any(abs(c - p) > MAX_STEP for c, p in zip(cand, prev)):
                            continue
                        if any(abs(c - e) > MAX_STEP * remaining for c, e in zip(cand, end)):
                            continue
                        cand_l = lightness(cand)
                        if direction > 0 and not (prev_l <= cand_l <= end_l):
                            continue
                        if direction < 0 and not (end_l <= cand_l <= prev_l):
                            continue
                        dist = lab_distance(rgb8_to_lab(cand), target_lab)
                        if best_d is None or dist < best_d:
                            best, best_d = cand, dist
            if best is not None:
                break
        if best is None:
            best = prev  # repeating the previous colour always keeps the lightness order
        result.append(best)
        prev = best
    return result


def interpolate_map(size, anchors, black_run_end):
    """anchors: {index: argb}. Entries 0..black_run_end are black when black_run_end >= 0."""
    knots = sorted(anchors)
    if black_run_end >= 0:
        knots = [k for k in knots if k > black_run_end]
        anchors = dict(anchors)
        anchors[black_run_end] = 0xFF000000
        knots = [black_run_end] + knots
    rgbs = [unpack(anchors[k]) for k in knots]
    labs = [rgb8_to_lab(c) for c in rgbs]
    curves = [monotone_cubic(knots, [lab[j] for lab in labs]) for j in range(3)]

    table = [(0, 0, 0)] * size
    for k, c in zip(knots, rgbs):
        table[k] = c
    for seg in range(len(knots) - 1):
        k0, k1 = knots[seg], knots[seg + 1]
        l0, l1 = lightness(rgbs[seg]), lightness(rgbs[seg + 1])
        direction = 1 if l1 > l0 else (-1 if l1 < l0 else 0)
        targets = [lab_to_rgb_float([curve(x) for curve in curves]) for x in range(k0 + 1, k1)]
        table[k0 + 1:k1] = quantise_segment(targets, rgbs[seg], rgbs[seg + 1], direction)
    return [pack(c) for c in table]


# ---------------------------------------------------------------------------------------------
# "gray"

def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def juce_round(x):
    # juce::roundToInt: nearest integer, halves to the even neighbour.
    return int(round(x))


def gray_entries_behind_lookup():
    """For each entry of the 256-entry lookup, the index of the gray entry it copies.

    Mirrors ColourMap: stop i sits at float(1/2559) * i, and juce::ColourGradient::createLookupTable
    fills lookup entry k with the last stop whose position rounds to k (there are about ten stops
    per entry, so no entry is blended between two stops).
    """
    step = f32(1.0 / (GRAY_SIZE - 1))
    last = {}
    for i in range(GRAY_SIZE):
        pos = min(1.0, f32(step * i))
        last[juce_round(pos * 255)] = i
    return last


def generate_gray():
    anchors = dict(GRAY_ANCHORS)
    behind = gray_entries_behind_lookup()
    for entry, argb in GRAY_LOOKUP_ENTRIES.items():
        index = behind[entry]
        if index in anchors and anchors[index] != argb:
            raise SystemExit("gray: lookup entry %d needs a different entry %d" % (entry, index))
        anchors[index] = argb
    for i in range(GRAY_BLACK_RUN_END + 1):
        anchors[i] = 0xFF000000

    # One neutral lightness curve through the anchors' mean values; the anchors' small per-channel
    # offsets from that mean are blended linearly, so neighbouring channels never part by more than 1.
    knots = sorted(k for k in anchors if k >= GRAY_BLACK_RUN_END)
    means = [sum(unpack(anchors[k])) / 3.0 for k in knots]
    lights = [rgb8_to_lab((m, m, m))[0] for m in means]
    curve = monotone_cubic(knots, lights)
    table = []
    seg = 0
    for i in range(GRAY_SIZE):
        if i <= GRAY_BLACK_RUN_END:
            table.append(0xFF000000)
            continue
        while knots[seg + 1] < i:
            seg += 1
        k0, k1 = knots[seg], knots[seg + 1]
        t = (i - k0) / (k1 - k0)
        grey = lab_to_rgb_float((curve(i), 0.0, 0.0))[1]
        o0 = [c - means[seg] for c in unpack(anchors[k0])]
        o1 = [c - means[seg + 1] for c in unpack(anchors[k1])]
        # Only the black run is black: past it every entry is at least the faintest grey.
        rgb = tuple(min(255, max(1, round_half_up(grey + (1 - t) * a + t * b))) for a, b in zip(o0, o1))
        table.append(pack(rgb))
    for k, argb in anchors.items():
        if table[k] != argb:
            raise SystemExit("gray: entry %d is %08X, not %08X" % (k, table[k], argb))
    return table


# ---------------------------------------------------------------------------------------------
# Checks (the unit tests check the same things on the compiled tables)

def check_table(name, table, anchors, black_run_end):
    for k, argb in anchors.items():
        assert table[k] == argb, "%s: entry %d" % (name, k)
    for i in range(black_run_end + 1):
        assert table[i] == 0xFF000000, "%s: entry %d not black" % (name, i)
    for i in range(1, len(table)):
        p, c = unpack(table[i - 1]), unpack(table[i])
        assert max(abs(a - b) for a, b in zip(p, c)) <= MAX_STEP, "%s: step at %d" % (name, i)
    knots = sorted(anchors)
    for k0, k1 in zip(knots, knots[1:]):
        if lightness(unpack(anchors[k1])) > lightness(unpack(anchors[k0])):
            for i in range(k0, k1):
                assert lightness(unpack(table[i + 1])) >= lightness(unpack(table[i])), \
                    "%s: lightness falls at %d" % (name, i + 1)


def build_tables():
    tables = {}
    gray = generate_gray()
    check_table("gray", gray, GRAY_ANCHORS, GRAY_BLACK_RUN_END)
    for i, c in enumerate(gray):
        r, g, b = unpack(c)
        assert max(r, g, b) - min(r, g, b) <= 1
        assert (c == 0xFF000000) == (i <= GRAY_BLACK_RUN_END), "gray: entry %d" % i
    tables["gray"] = gray
    for name, stops in TEN_STOP.items():
        tables[name] = [int(s, 16) for s in stops.split()]
    with open(TURBO) as f:
        turbo = [int(line, 16) for line in f.read().split()]
    assert len(turbo) == 256 and turbo[0] == 0xFF30123B and turbo[255] == 0xFF7A0403
    tables["turbo"] = turbo
    for name, entries in MAKERS.items():
        anchors = dict(zip(ANCHOR_POSITIONS, (int(s, 16) for s in entries.split())))
        black = BLACK_RUN_END if anchors[0] == 0xFF000000 else -1
        table = interpolate_map(256, anchors, black)
        check_table(name, table, anchors, black)
        tables[name] = table
    assert sorted(tables) == sorted(NAMES)
    return tables


# ---------------------------------------------------------------------------------------------
# Output

def cpp_identifier(name):
    return name + "Table"


def write_cpp(tables):
    out = []
    w = out.append
    w("// Generated by tools/colourmaps/generate_colourmaps.py; do not edit by hand.")
    w("// To change a table, edit the script and run")
    w("//     python3 tools/colourmaps/generate_colourmaps.py")
    w("// from the repository root (standard Python 3, no extra packages); see tools/colourmaps/README.md.")
    w("//")
    w("// Entries are opaque 32-bit ARGB colours, first entry for level 0, last entry for level 1.")
    w("// \"turbo\": Turbo colour map, Google LLC, Apache-2.0 (see resources/THIRD_PARTY.md).")
    w("")
    w('#include "engine/colour/ColourMapTables.h"')
    w("")
    w("#include <array>")
    w("")
    w("namespace vk::nure")
    w("{")
    w("namespace")
    w("{")
    for name in NAMES:
        table = tables[name]
        w("constexpr juce::uint32 %s[%d] = {" % (cpp_identifier(name), len(table)))
        for i in range(0, len(table), 8):
            w("    " + ", ".join("0x%08x" % v for v in table[i:i + 8]) + ",")
        w("};")
        w("")
    w("constexpr std::array<std::span<const juce::uint32>, ColourMapTables::numMaps> allTables {")
    for name in NAMES:
        w("    std::span<const juce::uint32> (%s)," % cpp_identifier(name))
    w("};")
    w("} // namespace")
    w("")
    w("std::span<const juce::uint32> ColourMapTables::getTable (int mapIndex) noexcept")
    w("{")
    w("    if (! juce::isPositiveAndBelow (mapIndex, numMaps))")
    w("        return {};")
    w("")
    w("    return allTables[(size_t) mapIndex];")
    w("}")
    w("")
    w("} // namespace vk::nure")
    return "\n".join(out) + "\n"


def write_png(path, tables, row_height=12, width=512):
    rows = []
    for name in NAMES:
        table = tables[name]
        line = bytearray([0])
        for x in range(width):
            # Same sampling as the spectrogram: 256 entries, short tables blended as by a gradient.
            level = x / (width - 1)
            pos = level * (len(table) - 1)
            i = min(int(pos), len(table) - 2)
            t = pos - i
            a, b = unpack(table[i]), unpack(table[i + 1])
            line += bytes(round_half_up(u + (v - u) * t) for u, v in zip(a, b))
        rows.extend([bytes(line)] * row_height)
    raw = b"".join(rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--output", default=OUTPUT, help="C++ file to write (default: %(default)s)")
    parser.add_argument("--check", action="store_true", help="only compare with the existing file")
    parser.add_argument("--preview", metavar="PNG", help="also draw every map into a PNG file")
    args = parser.parse_args()

    tables = build_tables()
    text = write_cpp(tables)
    if args.preview:
        write_png(args.preview, tables)
    if args.check:
        with open(args.output) as f:
            if f.read() != text:
                print("%s is out of date" % args.output, file=sys.stderr)
                return 1
        return 0
    with open(args.output, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
