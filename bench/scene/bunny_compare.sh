#!/bin/sh
# bunny_compare.sh: the engine's bunnymark beside the two reference programs (the LOVE
# bunnymark and the raw GLES2 batch program), interleaved in one run on one machine, median
# of the rounds; prints each side's figures and the ratios the performance targets are set in,
# each ratio with its spread (the lowest and highest of the rounds' own ratios).
#   bench/scene/bunny_compare.sh [rounds=5] [frames=600] [build=build-release] [before=<another build>] [callgrind=1]
# build= is the build measured: by default the one users get (`make release`: -O3 with
# link-time optimisation); build=build-pgo measures the profile-guided one (`make deb-pgo`),
# build=build the developer's.
# frames= is how many frames each program times per figure (after a tenth as many warm-up
# frames; the static 5,000-sprite figures, each frame of them tens of milliseconds long, take a
# fifth as many); the 60-fps count is read from two sprite counts' median frames, and the spread
# line says whether this run's rounds agreed within 15 %. Each round's figures are printed to
# standard error as it ends.
# callgrind=1 adds the engine alone's instructions and first-level data-cache misses per sprite
# and frame (update and render, both motions, 20,000 sprites, 1 x 1 scissor), counted by
# valgrind's callgrind and its cache simulation (D1 fixed at 32 KB, 8-way, 64-byte lines)
# between the entry and return of AKUUpdate and AKURender (which no build inlines): figures
# that do not move with the machine's load (several minutes more). A build whose count is zero stops the script.
# before= runs a second build of the engine (an older tree, say) in the same rounds and prints
# its figures beside this one's.
# The scrolling motions (motion 3 across the window's edges, 4 the same loop within the window)
# run in the engine and in bench/scene/love-scroll (LOVE, the reference bunnymark's sprite and
# window), with the 1 x 1 scissor (engine 20,000 sprites) and in full (5,000); and, at 20,000,
# with crossing and inside frames taking turns inside one process, on both sides
# (KOVA_BUNNY_TURNS; love-scroll's motion=turns), so that their ratio does not move with the load.
# Within a round each kind of figure is measured for every program back to back.
# The driver's share of a frame is measured inside one engine process: frames with and
# without their draw calls, taking turns (KOVA_BUNNY_DROP), the median of each kind.
# Every ratio is the median of the rounds' own ratios with their spread; a ratio whose rounds
# lie more than 15 % apart ((highest - lowest) / median) is marked as such: not a result.
# Needs: a built kova_bench_bunnymark, love, xvfb-run, and the anchors folder (KOVA_ANCHORS,
# default ../shared/anchors beside the project); the raw program is built into
# <build>/anchors on first use. Runs itself under xvfb-run when there is no display.
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "$KOVA_COMPARE_INNER" ]; then
	export KOVA_COMPARE_INNER=1
	exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
ROUNDS=5
FRAMES=600
CALLGRIND=0
BUILD=build-release
for arg in "$@"; do
	case "$arg" in
		rounds=*) ROUNDS=${arg#rounds=} ;;
		frames=*) FRAMES=${arg#frames=} ;;
		callgrind=*) CALLGRIND=${arg#callgrind=} ;;
		build=*) BUILD=${arg#build=} ;;
		before=*) BEFORE=${arg#before=} ;;
		*) echo "unknown argument $arg" >&2; exit 2 ;;
	esac
done
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
case "$BEFORE" in /*|"") ;; *) BEFORE="$ROOT/$BEFORE" ;; esac
ANCHORS=${KOVA_ANCHORS:-$ROOT/../shared/anchors}
[ -d "$ANCHORS" ] || ANCHORS=$ROOT/../../shared/anchors
[ -d "$ANCHORS" ] || { echo "anchors not found (set KOVA_ANCHORS)" >&2; exit 2; }
ANCHORS=$(cd "$ANCHORS" && pwd)
for bench in "$BUILD" ${BEFORE:+"$BEFORE"}; do
	[ -x "$bench/bin/kova_bench_bunnymark" ] || { echo "$bench/bin/kova_bench_bunnymark is not built (make release builds build-release)" >&2; exit 2; }
done
[ -x "$BUILD/anchors/raw_gles2" ] || make -s -C "$ANCHORS/raw-gles2" O="$BUILD/anchors" >&2
export ROOT BUILD ANCHORS ROUNDS FRAMES CALLGRIND BEFORE
exec python3 - <<'EOF'
import json, os, re, statistics, struct, subprocess, sys, tempfile, zlib

BUILD, ANCHORS, ROUNDS = os.environ["BUILD"], os.environ["ANCHORS"], int(os.environ["ROUNDS"])
FRAMES, WARM = int(os.environ["FRAMES"]), max(1, int(os.environ["FRAMES"]) // 10)
FRAMES_STATIC = max(20, FRAMES // 5)   # the full-render 5,000-sprite figures
CALLGRIND = os.environ.get("CALLGRIND", "0") not in ("", "0")
BENCH = os.path.join(BUILD, "bin", "kova_bench_bunnymark")
BEFORE = os.environ.get("BEFORE") or ""
ENGINES = [("kova", BENCH)] + ([("before", os.path.join(BEFORE, "bin", "kova_bench_bunnymark"))] if BEFORE else [])
RAW = os.path.join(BUILD, "anchors", "raw_gles2")
FRAME_60 = 1000.0 / 60.0
# Full-render sprite counts the 60-fps count is read between. Every program's count lies
# between them on these machines (LOVE about 5,000, the raw program about 6,000, the engine
# 7,000 to 10,000), so the count is interpolated: read off a line through 3,000 and 6,000
# instead, an engine count near 10,000 was an extrapolation that carried each round's noise in
# the slope threefold, and a flat slope made no figure at all.
N_SWEEP = (4000, 11000)

LOVE_SCROLL = os.path.join(os.environ["ROOT"], "bench", "scene", "love-scroll")

def engine(runs, target, frames=FRAMES, bench=BENCH, drop=False, turns=None):
    """runs: [(n, motion, clip)] -> list of counter dicts, in order (motion 0 setLoc, 1 ease, 2 static).
    turns=M: each run's frames take turns with a second scene moved by motion M (turns_ms)."""
    # The first run in a benchmark process draws up to twice as slowly as the same run after it
    # (setLoc at 4,000 sprites in a window, four processes on a loaded machine: 33 ms first,
    # 17-26 ms second and third; ease 21 against 15), all through its frames, not just in its
    # warm-up. The first run of the sweep
    # is the low sprite count, so its frame time rose towards the high count's: the line
    # through the two flattened, and in one round of three, on a quiet machine, sloped the wrong
    # way (no 60-fps count for setLoc). A copy of the first run goes ahead and is thrown away.
    runs = [runs[0]] + list(runs)
    env = dict(os.environ, KOVA_BUNNY_TARGET=target, KOVA_BUNNY_FRAMES=str(frames),
               KOVA_BUNNY_ARGS=";".join("%d,%d,320,240,%d" % r for r in runs), KOVA_BUNNY_DROP="1" if drop else "0",
               KOVA_BUNNY_TURNS="" if turns is None else str(turns))
    out = subprocess.run([bench, "--benchmark_format=json"],
                         env=env, capture_output=True, text=True, check=True).stdout
    return json.loads(out)["benchmarks"][1:]

def result_line(cmd):
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=600).stdout
    for line in out.splitlines():
        if line.startswith("RESULT"):
            return {k: v for k, v in re.findall(r"(\w+)=(\S+)", line)}
    raise RuntimeError("no RESULT line from %s" % " ".join(cmd))

def raw(n, clip=0, target="sdl", idx=32, frames=FRAMES):
    r = result_line([RAW, "mode=batch", "target=" + target, "n=%d" % n, "clip=%d" % clip, "frames=%d" % frames,
                     "warm=%d" % max(1, frames // 10),
                     "idx=%d" % idx])
    return float(r["median"])

def covered_pixels(png, clear=(51, 77, 102)):
    """Pixels of an RGBA8 PNG (as the raw program writes them) that differ from the clear colour."""
    data, pos, idat, width, height = open(png, "rb").read(), 8, b"", 0, 0
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    raw, stride, count = zlib.decompress(idat), 1 + 4 * width, 0
    for y in range(height):
        row = raw[y * stride + 1:(y + 1) * stride]
        for x in range(width):
            if any(abs(row[4 * x + c] - clear[c]) > 1 for c in range(3)):
                count += 1
    return count

def raw_pixels(n):
    with tempfile.TemporaryDirectory() as folder:
        shot = os.path.join(folder, "raw.png")
        result_line([RAW, "mode=batch", "target=sdl", "n=%d" % n, "frames=2", "warm=1", "shot=" + shot])
        return covered_pixels(shot)

def love(n, mode="batch", clip=0):
    r = result_line(["love", os.path.join(ANCHORS, "love-bunnymark"), "mode=" + mode, "n=%d" % n,
                     "w=320", "h=240", "clip=%d" % clip, "frames=%d" % FRAMES, "warm=%d" % WARM])
    return float(r["median"])

def love_scroll(n, motion, clip=0, frames=FRAMES):
    """The RESULT line's figures as numbers: median (ms); for motion="turns" (crossing and
    inside frames in turn, one process) also inside."""
    r = result_line(["love", LOVE_SCROLL, "motion=" + motion, "mode=draw", "n=%d" % n, "w=320", "h=240",
                     "clip=%d" % clip, "frames=%d" % frames, "warm=%d" % max(1, frames // 10)])
    return {k: float(v) for k, v in r.items() if k in ("median", "inside")}

def n_at_60(points):
    """Sprites at one 60 Hz frame, on the line through two (n, ms) points."""
    (n0, t0), (n1, t1) = points
    slope = (t1 - t0) / (n1 - n0)
    return n0 + (FRAME_60 - t0) / slope if slope > 0 else float("nan")

def at_60(name, measure, tries=3):
    """measure() -> [60-fps counts]; measured again (at most tries times in all) while one of
    them has no figure because the load changed between its two sprite counts, so that every
    round has its figure; the retries are reported."""
    for attempt in range(tries):
        counts = measure()
        if all(c == c for c in counts):
            break
        print("  %s: a 60-fps count sloped the wrong way (%s); measured again" % (name, counts), file=sys.stderr)
    return counts

rows = {}
def add(key, value):
    rows.setdefault(key, []).append(value)

for round_ in range(ROUNDS):
    print("round %d/%d" % (round_ + 1, ROUNDS), file=sys.stderr)
    add("load", os.getloadavg()[0])
    # The two builds take turns going first, so that neither is always timed at the same place
    # in a round (in one five-round run the first build's engine-alone time came out 28 % above
    # the second's every round, while the two, timed back to back in turn, were within 5 %).
    # Each kind of figure is measured for every program back to back before the next kind, so
    # that the two sides of a ratio lie seconds apart, not minutes: the load on a shared
    # machine drifts by up to 2x within minutes.
    engines = ENGINES if round_ % 2 == 0 else ENGINES[::-1]
    # 1. The 1 x 1 figures at 20,000 sprites: the 1 x 1 viewport (ours), the 1 x 1 scissor
    # (the references' technique; the engine's per-prop scissor path). The better of the two
    # is compared. Then the engine alone (GPU-less backend): update and render per sprite.
    for name, bench in engines:
        e = engine([(20000, 1, 2), (20000, 0, 2), (20000, 2, 2), (20000, 1, 1), (20000, 0, 1)], "egl", bench=bench)
        add(name + " ease scissor ms", e[0]["median_ms"])
        add(name + " setLoc scissor ms", e[1]["median_ms"])
        add(name + " static clip ms", e[2]["median_ms"])
        add(name + " ease viewport ms", e[3]["median_ms"])
        add(name + " setLoc viewport ms", e[4]["median_ms"])
        add(name + " ease clip ms", min(e[0]["median_ms"], e[3]["median_ms"]))
        add(name + " setLoc clip ms", min(e[1]["median_ms"], e[4]["median_ms"]))
        e = engine([(20000, 1, 2), (20000, 0, 2)], "null", bench=bench)
        for m, motion in ((e[0], "ease"), (e[1], "setLoc")):
            add(name + " %s alone update ns" % motion, m["update_ms"] * 50)
            add(name + " %s alone render ns" % motion, m["render_ms"] * 50)
            add(name + " %s alone frame ns" % motion, m["median_ms"] * 50)
    add("love batch clip ms", love(20000, "batch", 1))
    add("love draw clip ms", love(20000, "draw", 1))
    add("love draw ns", rows["love draw clip ms"][-1] * 50)
    add("raw clip ms", raw(20000, 1, "egl"))
    # 2. The scrolling motions at 20,000 sprites, 1 x 1 scissor: each alone, and crossing and
    # inside frames in turn inside one process (the engine's and LOVE's alike).
    for name, bench in engines:
        e = engine([(20000, 3, 2), (20000, 4, 2)], "egl", bench=bench)
        add(name + " cross scissor ms", e[0]["median_ms"])
        add(name + " inside scissor ms", e[1]["median_ms"])
        e = engine([(20000, 3, 2)], "egl", bench=bench, turns=4)
        add(name + " cross turns ms", e[0]["median_ms"])
        add(name + " inside turns ms", e[0]["turns_ms"])
    add("love cross clip ms", love_scroll(20000, "cross", 1)["median"])
    add("love inside clip ms", love_scroll(20000, "inside", 1)["median"])
    r = love_scroll(20000, "turns", 1)
    add("love cross turns ms", r["median"])
    add("love inside turns ms", r["inside"])
    # 3. The driver's share of a frame, inside one process: frames with and without their
    # draws in turn (20,000 sprites, 1 x 1 scissor), per sprite.
    for name, bench in engines:
        e = engine([(20000, 1, 2), (20000, 0, 2), (20000, 3, 2), (20000, 4, 2)], "egl", bench=bench, drop=True)
        for m, motion in zip(e, ("ease", "setLoc", "cross", "inside")):
            add(name + " %s driver ns" % motion, (m["drawn_ms"] - m["dropped_ms"]) * 50)
            add(name + " %s drawn ms" % motion, m["drawn_ms"])
            add(name + " %s dropped ms" % motion, m["dropped_ms"])
    # 4. Full render in a 320 x 240 window under Xvfb: the 60-fps counts, then 5,000 sprites
    # static and scrolling.
    for name, bench in engines:
        def sweep():
            e = engine([(N_SWEEP[0], 0, 0), (N_SWEEP[1], 0, 0), (N_SWEEP[0], 1, 0), (N_SWEEP[1], 1, 0)], "sdl", bench=bench)
            return [n_at_60([(N_SWEEP[0], e[0]["median_ms"]), (N_SWEEP[1], e[1]["median_ms"])]),
                    n_at_60([(N_SWEEP[0], e[2]["median_ms"]), (N_SWEEP[1], e[3]["median_ms"])])]
        set_loc_n, ease_n = at_60(name, sweep)
        add(name + " setLoc 60fps n", set_loc_n)
        add(name + " ease 60fps n", ease_n)
    add("raw 60fps n", at_60("raw", lambda: [n_at_60([(n, raw(n)) for n in N_SWEEP])])[0])
    add("love 60fps n", at_60("love", lambda: [n_at_60([(n, love(n)) for n in N_SWEEP])])[0])
    for name, bench in engines:
        add(name + " static 5000 ms", engine([(5000, 2, 0)], "sdl", FRAMES_STATIC, bench=bench)[0]["median_ms"])
    add("raw 5000 ms", raw(5000, frames=FRAMES_STATIC))
    # The raw program's single draw of 32-bit indices costs the driver more to set up than
    # draws of 16-bit indices (the engine's batches): the raw figure with those, beside it.
    add("raw 5000 idx16 ms", raw(5000, idx=16, frames=FRAMES_STATIC))
    for name, bench in engines:
        e = engine([(5000, 3, 0), (5000, 4, 0)], "sdl", FRAMES_STATIC, bench=bench)
        add(name + " cross 5000 ms", e[0]["median_ms"])
        add(name + " inside 5000 ms", e[1]["median_ms"])
    add("love cross 5000 ms", love_scroll(5000, "cross", 0, FRAMES_STATIC)["median"])
    add("love inside 5000 ms", love_scroll(5000, "inside", 0, FRAMES_STATIC)["median"])
    print("  " + ", ".join("%s %.3f" % (k, v[-1]) for k, v in sorted(rows.items())), file=sys.stderr, flush=True)

# Every sprite drawn: the pixels a frame covers, the engine's read back beside the raw program's
# (few sprites, so that overlaps stay rare: each covers about 800 pixels of its 32 x 32 quad).
pixels = [(n, engine([(n, 2, 0)], "sdl", 3)[0]["sprite_pixels"], raw_pixels(n)) for n in (1, 10)]

# Memory: the engine alone (GPU-less backend), steady state.
mem = engine([(20000, 1, 2), (20000, 0, 2)], "null", 100)

def instructions(motion, bench=BENCH, n=20000, frames=(2, 6)):
    """The engine alone's instructions and first-level data-cache misses (reads and writes) per
    sprite and frame, {"update": (instructions, misses), "render": (...)}, under callgrind with
    its cache simulation (a fixed D1 of 32 KB, 8 ways, 64-byte lines, so that the figure does
    not depend on the machine): two runs of different lengths, so that set-up and warm-up
    frames cancel (the counts barely vary between runs, so a few frames do)."""
    counts = []
    for count in frames:
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "callgrind.out")
            env = dict(os.environ, KOVA_BUNNY_TARGET="null", KOVA_BUNNY_FRAMES=str(count),
                       KOVA_BUNNY_ARGS="%d,%d,320,240,2" % (n, motion))
            subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--collect-atstart=no",
                            "--cache-sim=yes", "--D1=32768,8,64",
                            "--toggle-collect=AKUUpdate()", "--toggle-collect=AKURender()", bench], env=env,
                           capture_output=True, check=True)
            text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--auto=no", "--threshold=100",
                                   "--show=Ir,D1mr,D1mw", "--show-percs=no", out],
                                  capture_output=True, text=True, check=True).stdout
            found = {}
            for line in text.splitlines():
                m = re.match(r"\s*([\d,]+)\s+([\d,.]+)\s+([\d,.]+)\s.*\b(AKUUpdate|AKURender)\b", line)
                if m and m.group(4) not in found:
                    figures = [int(x.replace(",", "")) if x != "." else 0 for x in m.group(1, 2, 3)]
                    found[m.group(4)] = (figures[0], figures[1] + figures[2])
            # Both entry points are kept out of line (AKU.h) so that every build counts the
            # same work between their entry and return; a build that inlined them anyway
            # collects nothing, which is a broken measurement, not a figure.
            missing = [f for f in ("AKUUpdate", "AKURender") if not found.get(f, (0, 0))[0]]
            if missing:
                sys.exit("callgrind counted no instructions in %s of %s (inlined into the benchmark's loop?)"
                         % (" or ".join(missing), bench))
            counts.append(found)
    span = float(frames[1] - frames[0]) * n
    per = {f: tuple((b - a) / span for a, b in zip(counts[0][f], counts[1][f])) for f in ("AKUUpdate", "AKURender")}
    if min(per["AKUUpdate"][0], per["AKURender"][0]) <= 0:
        sys.exit("callgrind: %s counted no work per frame (update %.0f, render %.0f)"
                 % (bench, per["AKUUpdate"][0], per["AKURender"][0]))
    return {"update": per["AKUUpdate"], "render": per["AKURender"]}

# A round whose two sprite counts still timed the wrong way round after three tries (the load
# changed between them each time) has no 60-fps count (NaN): it is left out of the medians,
# ratios and spreads.
known = lambda values: [x for x in values if x == x] or [float("nan")]
med = {k: statistics.median(known(v)) for k, v in rows.items()}
print("\nmedian of %d interleaved rounds (ms are median frame times)" % ROUNDS)
for k in sorted(med):
    print("  %-24s %10.3f   (%s)" % (k, med[k], ", ".join("%.3f" % x for x in rows[k])))

def ratio(num, den):
    """The median of the rounds' own ratios (each round's sides ran back to back), their spread
    (lowest to highest) and each round's."""
    r = known([a / b for a, b in zip(rows[num], rows[den])])
    m = statistics.median(r)
    apart = 100.0 * (max(r) - min(r)) / m if m else float("nan")
    verdict = "" if apart <= 15.0 else "; ROUNDS %.0f %% APART: NOT A RESULT" % apart
    return "%.3f (spread %.3f-%.3f; rounds %s%s)" % (m, min(r), max(r), ", ".join("%.3f" % x for x in r), verdict)

def spread(key):
    """How far a figure's rounds lie apart: (highest - lowest) / median, in per cent."""
    v = known(rows[key])
    return 100.0 * (max(v) - min(v)) / statistics.median(v)

per = lambda ms: ms * 1e6 / 20000
print("\n%d rounds of %d frames a figure; one-minute load average at the rounds' starts %s, at the end %s"
      % (ROUNDS, FRAMES, ", ".join("%.1f" % x for x in rows["load"]), " ".join("%.1f" % x for x in os.getloadavg())))
print("targets (ratios: median of the per-round ratios, spread over the rounds)")
print("  ease motion, engine cost per sprite at 20000: kova %.0f ns, love batch %.0f ns, love draw %.0f ns, raw %.0f ns"
      % (per(med["kova ease clip ms"]), per(med["love batch clip ms"]), per(med["love draw clip ms"]), per(med["raw clip ms"])))
print("    kova/love batch %s, target <= 1.0" % ratio("kova ease clip ms", "love batch clip ms"))
print("    kova/love draw  %s" % ratio("kova ease clip ms", "love draw clip ms"))
print("  setLoc motion, per sprite: kova %.0f ns" % per(med["kova setLoc clip ms"]))
print("    kova/love batch %s, target <= 1.0" % ratio("kova setLoc clip ms", "love batch clip ms"))
print("    kova/love draw  %s" % ratio("kova setLoc clip ms", "love draw clip ms"))
print("  60 fps sprites, full render 320 x 240 under Xvfb: kova setLoc %.0f, kova ease %.0f, raw %.0f, love %.0f"
      % (med["kova setLoc 60fps n"], med["kova ease 60fps n"], med["raw 60fps n"], med["love 60fps n"]))
print("    kova setLoc/raw %s, target >= 0.93" % ratio("kova setLoc 60fps n", "raw 60fps n"))
print("    kova ease/raw   %s" % ratio("kova ease 60fps n", "raw 60fps n"))
print("    love/raw        %s" % ratio("love 60fps n", "raw 60fps n"))
print("    rounds' spread (highest - lowest) / median, target <= 15 %%: kova setLoc %.1f %%, kova ease %.1f %%, raw %.1f %%,"
      " love %.1f %%" % (spread("kova setLoc 60fps n"), spread("kova ease 60fps n"), spread("raw 60fps n"), spread("love 60fps n")))
print("  static sprites at 5000, frame time: kova %.2f ms, raw %.2f ms" % (med["kova static 5000 ms"], med["raw 5000 ms"]))
print("    kova/raw %s, target <= 1.3" % ratio("kova static 5000 ms", "raw 5000 ms"))
print("    kova/raw with 16-bit indices %s" % ratio("kova static 5000 ms", "raw 5000 idx16 ms"))
for n, kova_px, raw_px in pixels:
    print("  pixels covered by %d sprite(s), one frame read back: kova %d, raw %d" % (n, kova_px, raw_px))
for name, m in (("ease", mem[0]), ("setLoc", mem[1])):
    print("  memory, %s at 20000: %.2f allocations per frame (target 0), %.0f heap + %.0f Lua bytes per prop"
          % (name, m["allocs_per_frame"], m["heap_bytes_per_prop"], m["lua_bytes_per_prop"]))
for motion in ("ease", "setLoc"):
    print("  engine alone (GPU-less backend), %s at 20000: %.0f ns per sprite (update %.0f, render %.0f)"
          % (motion, med["kova %s alone frame ns" % motion], med["kova %s alone update ns" % motion],
             med["kova %s alone render ns" % motion]))
    print("    engine alone / love draw whole frame %s, target <= 0.9" % ratio("kova %s alone frame ns" % motion, "love draw ns"))
    print("    1 x 1 scissor whole frame / love draw %s, target <= 1.3" % ratio("kova %s scissor ms" % motion, "love draw clip ms"))
    print("    1 x 1 scissor whole frame / love batch %s" % ratio("kova %s scissor ms" % motion, "love batch clip ms"))
print("  scrolling sprites, across the window's edges (cross) and the same loop within it (inside):")
print("    1 x 1 scissor at 20000, whole frame: kova cross %.0f ns, inside %.0f ns; love cross %.0f ns, inside %.0f ns"
      % (per(med["kova cross scissor ms"]), per(med["kova inside scissor ms"]), per(med["love cross clip ms"]),
         per(med["love inside clip ms"])))
print("      kova cross/inside %s, target <= 1.1" % ratio("kova cross scissor ms", "kova inside scissor ms"))
print("      kova cross/love cross %s, target <= 1.3" % ratio("kova cross scissor ms", "love cross clip ms"))
print("      love cross/inside %s" % ratio("love cross clip ms", "love inside clip ms"))
print("    the same, crossing and inside frames in turn inside one process: kova cross %.0f ns, inside %.0f ns;"
      " love cross %.0f ns, inside %.0f ns" % (per(med["kova cross turns ms"]), per(med["kova inside turns ms"]),
                                              per(med["love cross turns ms"]), per(med["love inside turns ms"])))
print("      kova cross/inside %s, target <= 1.1" % ratio("kova cross turns ms", "kova inside turns ms"))
print("      kova cross/love cross %s, target <= 1.3" % ratio("kova cross turns ms", "love cross turns ms"))
print("      love cross/inside %s" % ratio("love cross turns ms", "love inside turns ms"))
print("    full render at 5000, frame time: kova cross %.2f ms, inside %.2f ms; love cross %.2f ms, inside %.2f ms"
      % (med["kova cross 5000 ms"], med["kova inside 5000 ms"], med["love cross 5000 ms"], med["love inside 5000 ms"]))
print("      kova cross/inside %s" % ratio("kova cross 5000 ms", "kova inside 5000 ms"))
print("      kova cross/love cross %s" % ratio("kova cross 5000 ms", "love cross 5000 ms"))
print("  the driver's share at 20000, 1 x 1 scissor, inside one process (drawn - dropped frames, per sprite):")
for motion in ("ease", "setLoc", "cross", "inside"):
    print("    %-6s %.0f ns (rounds %s); drawn %.3f ms, dropped %.3f ms; dropped/drawn %s"
          % (motion, med["kova %s driver ns" % motion], ", ".join("%.0f" % x for x in rows["kova %s driver ns" % motion]),
             med["kova %s drawn ms" % motion], med["kova %s dropped ms" % motion],
             ratio("kova %s dropped ms" % motion, "kova %s drawn ms" % motion)))
if CALLGRIND:
    print("  engine alone under callgrind, per sprite and frame at 20000, 1 x 1 scissor: instructions (target"
          " <= 1500 ease, <= 1700 setLoc) and D1 misses, reads and writes (32 KB, 8-way, 64-byte lines; target <= 15):")
    for motion, code in (("ease", 1), ("setLoc", 0)):
        for name, bench in ENGINES:
            c = instructions(code, bench)
            (iu, mu), (ir, mr) = c["update"], c["render"]
            print("    %-6s %-6s instructions update %.0f, render %.0f, together %.0f; D1 misses update %.1f, render %.1f,"
                  " together %.1f" % (name, motion, iu, ir, iu + ir, mu, mr, mu + mr))

if BEFORE:
    print("\nbefore (%s) and after (this build), same rounds: median, and after/before" % BEFORE)
    for key in sorted(k[len("kova "):] for k in med if k.startswith("kova ")):
        a, b = med["kova " + key], med["before " + key]
        print("  %-24s before %10.3f   after %10.3f   %s" % (key, b, a, ratio("kova " + key, "before " + key)))
EOF
