#!/bin/sh
# scenes_compare.sh: the engine's scene games (bench/host/scenes) beside LOVE's twins (the
# anchors' love-scenes: the same scenes drawn the same way, each written as its engine's
# reference shows), taken in turn in one run on one machine: 1280 x 720 windows (1920 x 1080
# for the -1080 scenes) under Xvfb, vsync off, one fixed step a frame, each timing the gaps
# between its frames' starts after a warm-up. Prints each scene's median frame times and the
# engine's frame time over LOVE's, the median of the rounds' own ratios with their spread, and
# the update's time beside LOVE's love.update, and the processor time of the whole run (every
# thread's, the driver's rasteriser threads among them). A scene <name>-ref is the same scene
# written from the engine's reference pages alone, as a game developer would (not tuned like
# <name>): it is timed beside the same twin, love-scenes/<name>. Two scenes are measured otherwise: `sound` by
# the processor time a second of play with vsync on (the engine's host paces a window itself,
# LOVE's twin sleeps to 60 Hz; both programs' audio goes to an output that mixes and drops it:
# SDL's dummy driver, OpenAL's null backend), and `startup` by the whole process, from its
# start to its exit after the second frame (wall time, processor time and peak resident
# memory, each the median of 5 runs a round).
#   bench/host/scenes_compare.sh [rounds=5] [frames=600] [warm=120] [build=build-release]
#       [before=<another build>] [scenes=empty,mesh,...] [present=glx|host] [shots=DIR] [quick=1]
# scenes= names the scene games to run (by default every folder of bench/host/scenes).
# build= is the build measured (by default the one users get, `make release`); before= runs a
# second build's host in the same rounds and prints its figures and after/before ratios.
# present=host (the default) leaves the choice of the window's GL ES context to the host, which
# makes it through GLX where the X server offers it, as LOVE's does; present=glx insists on GLX
# (SDL_OPENGL_ES_DRIVER=0), to compare a host that would choose otherwise.
# rounds=0 with shots= only writes the frames. shots=DIR writes each scene's frame 181 from both programs, DIR/<scene>-kova.png and
# DIR/<scene>-love.png, to look at side by side (windows that keep every frame for a
# screenshot are not timed).
# quick=1 runs each engine scene headless for a few frames and fails unless each prints its
# RESULT line (`startup` its FIRST line) (the test suite's check that the scenes still run); it needs neither LOVE nor
# a display.
# Within a round the scenes take turns, and within a scene the programs run back to back, the
# first of them alternating between rounds; a ratio whose rounds lie more than 15 % apart
# ((highest - lowest) / median) is marked as no result. Each round's figures go to standard
# error as it ends.
# Needs: a built kova, love, xvfb-run and the anchors folder (KOVA_ANCHORS, default
# ../shared/anchors beside the project). Runs itself under xvfb-run (a 1920 x 1080 screen)
# when there is no display.
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
ROUNDS=5
FRAMES=600
WARM=120
BUILD=build-release
PRESENT=host
QUICK=0
SCENES=
for arg in "$@"; do
	case "$arg" in
		rounds=*) ROUNDS=${arg#rounds=} ;;
		frames=*) FRAMES=${arg#frames=} ;;
		warm=*) WARM=${arg#warm=} ;;
		build=*) BUILD=${arg#build=} ;;
		before=*) BEFORE=${arg#before=} ;;
		scenes=*) SCENES=${arg#scenes=} ;;
		present=*) PRESENT=${arg#present=} ;;
		shots=*) SHOTS=${arg#shots=} ;;
		quick=*) QUICK=${arg#quick=} ;;
		*) echo "unknown argument $arg" >&2; exit 2 ;;
	esac
done
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
case "$BEFORE" in /*|"") ;; *) BEFORE="$ROOT/$BEFORE" ;; esac
case "$SHOTS" in /*|"") ;; *) SHOTS="$(pwd)/$SHOTS" ;; esac
case "$PRESENT" in glx|host) ;; *) echo "present= is glx or host" >&2; exit 2 ;; esac
for build in "$BUILD" ${BEFORE:+"$BEFORE"}; do
	[ -x "$build/bin/kova" ] || { echo "$build/bin/kova is not built (make release builds build-release)" >&2; exit 2; }
done
export ROOT BUILD BEFORE ROUNDS FRAMES WARM SCENES PRESENT SHOTS QUICK
if [ "$QUICK" = 0 ]; then
	if [ -z "$KOVA_COMPARE_INNER" ]; then
		export KOVA_COMPARE_INNER=1
		exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
	fi
	ANCHORS=${KOVA_ANCHORS:-$ROOT/../shared/anchors}
	[ -d "$ANCHORS" ] || ANCHORS=$ROOT/../../shared/anchors
	[ -d "$ANCHORS/love-scenes" ] || { echo "anchors not found (set KOVA_ANCHORS)" >&2; exit 2; }
	ANCHORS=$(cd "$ANCHORS" && pwd)
	command -v love >/dev/null || { echo "love is not installed (apt-get install -y love)" >&2; exit 2; }
	export ANCHORS
fi
exec python3 - <<'PYEOF'
import os, re, resource, statistics, subprocess, sys, time

ROOT, BUILD, BEFORE = os.environ["ROOT"], os.environ["BUILD"], os.environ.get("BEFORE") or ""
ROUNDS, FRAMES, WARM = int(os.environ["ROUNDS"]), int(os.environ["FRAMES"]), int(os.environ["WARM"])
GAMES = os.path.join(ROOT, "bench", "host", "scenes")
SCENES = [s for s in os.environ["SCENES"].split(",") if s] or \
    sorted(d for d in os.listdir(GAMES) if os.path.isfile(os.path.join(GAMES, d, "main.lua")))
ENGINES = [("kova", BUILD)] + ([("before", BEFORE)] if BEFORE else [])
SHOTS = os.environ.get("SHOTS") or ""
STARTS = 5  # whole-process runs of `startup` a round
# The null outputs that mix and drop the sound scene's audio.
SILENT = {"SDL_AUDIODRIVER": "dummy", "ALSOFT_DRIVERS": "null"}

def fail(cmd, code, out, err):
    sys.exit("no RESULT line from %s (exit status %d):\n%s%s" % (" ".join(cmd), code, out[-2000:], err[-2000:]))

def result_line(cmd, env, timeout=900):
    """The RESULT line's figures as a dict of strings (with the CPU line's, prefixed cpu_, where
    there is one, and proc=, the whole process's processor time in seconds, every thread's, the
    driver's rasteriser threads among them); an error names the program's output."""
    children = lambda: sum(getattr(resource.getrusage(resource.RUSAGE_CHILDREN), k) for k in ("ru_utime", "ru_stime"))
    before = children()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
    # communicate() has reaped the program (the one child at a time): its own processor time is
    # what the children's grew by.
    cpu = children() - before
    result = None
    for line in out.splitlines():
        if line.startswith("RESULT") and proc.returncode == 0:
            result = dict(re.findall(r"(\w+)=(\S+)", line))
    if result is None:
        fail(cmd, proc.returncode, out, err)
    for line in out.splitlines():
        if line.startswith("CPU"):
            result.update(("cpu_" + k, v) for k, v in re.findall(r"(\w+)=(\S+)", line))
    result["proc"] = str(cpu)
    return result

def whole_process(cmd, env):
    """One run of a program that prints FIRST and exits: its wall time (s), processor time (s)
    and peak resident memory (MB), from its own rusage."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    out, err = proc.stdout.read(), proc.stderr.read()
    if proc.returncode != 0 or "FIRST" not in out:
        fail(cmd, proc.returncode, out, err)
    return {"wall": wall, "cpu": usage.ru_utime + usage.ru_stime, "rss": usage.ru_maxrss / 1024.0}

def engine_cmd(build, scene, warm, frames, headless, shot=None):
    cmd = [os.path.join(build, "bin", "kova")]
    if scene != "startup":
        # Two frames more than the harness times: the first host frame runs a step of length
        # 0 ahead of its own.
        cmd += ["--frames", str(warm + frames + 2)]
    cmd += ["--headless"] if headless else ["--vsync", "on" if scene == "sound" else "off"]
    if shot:
        cmd += ["--screenshot", shot]
    return cmd + [os.path.join(GAMES, scene)]

def engine(build, scene, warm=WARM, frames=FRAMES, headless=False, shot=None):
    env = dict(os.environ, PB_WARM=str(warm), PB_FRAMES=str(frames), **SILENT)
    if os.environ["PRESENT"] == "glx":
        env["SDL_OPENGL_ES_DRIVER"] = "0"
    cmd = engine_cmd(build, scene, warm, frames, headless, shot)
    if scene == "startup":
        return whole_process(cmd, env)
    return result_line(cmd, env)

def twin(scene):
    """LOVE's twin of a scene: a game written from the reference pages alone (<scene>-ref) draws
    the same scene as the project's own version, and has the same twin."""
    return scene[:-len("-ref")] if scene.endswith("-ref") else scene

def love(scene, warm=WARM, frames=FRAMES, shot=None):
    env = dict(os.environ, PB_WARM=str(warm), PB_FRAMES=str(frames), **SILENT)
    if scene == "sound":
        env.update(PB_VSYNC="1", PB_PITCH="0")
    if shot:
        env["PB_SHOT"] = shot
    cmd = ["love", os.path.join(os.environ["ANCHORS"], "love-scenes", twin(scene))]
    if scene == "startup":
        return whole_process(cmd, env)
    return result_line(cmd, env)

def startup(run):
    """The medians of STARTS whole-process runs."""
    runs = [run() for _ in range(STARTS)]
    return {k: statistics.median(r[k] for r in runs) for k in runs[0]}

if os.environ["QUICK"] not in ("", "0"):
    # Each scene loads and runs its frames, headless, and reports.
    for scene in SCENES:
        r = engine(BUILD, scene, warm=2, frames=3, headless=True)
        print("%-22s ok%s" % (scene, "" if scene == "startup" else " (draws %s)" % r.get("draws", "?")))
    sys.exit(0)

# What each kind of scene is measured by: (key, the figure's name, its unit, the RESULT key).
MEASURES = {
    "startup": [("wall", "whole process", "s"), ("cpu", "processor time", "s"), ("rss", "peak memory", "MB")],
    "sound": [("cpu_cpu_per_s", "processor time a second of play", "s"), ("ms", "frame", "ms")],
}
FRAME = [("ms", "frame", "ms"), ("upd", "update", "ms"), ("proc", "processor time, whole run", "s")]
def measures(scene):
    return MEASURES.get(scene, FRAME)

rows = {}
def add(key, value):
    rows.setdefault(key, []).append(value)

for round_ in range(ROUNDS):
    print("round %d/%d, load %.1f" % (round_ + 1, ROUNDS, os.getloadavg()[0]), file=sys.stderr, flush=True)
    add("load", os.getloadavg()[0])
    for scene in SCENES:
        if scene == "startup":
            programs = [(name, lambda b=build: startup(lambda: engine(b, scene))) for name, build in ENGINES] + \
                [("love", lambda: startup(lambda: love(scene)))]
        else:
            programs = [(name, lambda b=build: engine(b, scene)) for name, build in ENGINES] + [("love", lambda: love(scene))]
        # The program that goes first changes from round to round.
        shift = round_ % len(programs)
        for name, run in programs[shift:] + programs[:shift]:
            r = run()
            r.setdefault("ms", r.get("median"))
            for key, _, _ in measures(scene):
                add((scene, name, key), float(r[key]))
            if "draws" in r:
                add((scene, name, "draws"), float(r["draws"]))
        print("  %-22s %s" % (scene, ", ".join("%s %s" % (name, " ".join("%s %.3f %s" % (label, rows[(scene, name, key)][-1], unit)
                                                                      for key, label, unit in measures(scene)))
                                             for name, _ in programs)), file=sys.stderr, flush=True)

def ratio(num, den):
    """The median of the rounds' own ratios, their spread (lowest-highest), and whether the
    rounds lie more than 15 % apart."""
    r = [a / b for a, b in zip(rows[num], rows[den]) if b > 0]
    if not r:
        return "-"
    m = statistics.median(r)
    apart = 100.0 * (max(r) - min(r)) / m if m else float("inf")
    verdict = "" if apart <= 15.0 else " NO RESULT (rounds %.0f %% apart)" % apart
    return "%.2f (%.2f-%.2f)%s" % (m, min(r), max(r), verdict)

med = lambda key: statistics.median(rows[key])
if ROUNDS > 0:
    print("\n%d rounds, %d frames timed after %d; one-minute load average at the rounds' starts %s, at the end %.1f"
          % (ROUNDS, FRAMES, WARM, ", ".join("%.1f" % x for x in rows["load"]), os.getloadavg()[0]))
    print("engine present: %s" % ("GLX (SDL_OPENGL_ES_DRIVER=0)" if os.environ["PRESENT"] == "glx" else "the host's choice"))
    print("each figure the median of the rounds' medians; kova/love the median of the rounds' ratios (lowest-highest)")
    for scene in SCENES:
        for key, label, unit in measures(scene):
            print("  %-22s %-32s kova %9.3f  love %9.3f %-2s kova/love %s"
                  % (scene, label, med((scene, "kova", key)), med((scene, "love", key)), unit,
                     ratio((scene, "kova", key), (scene, "love", key))))
            if BEFORE:
                print("  %-22s %-32s before %.3f %s, after/before %s" % ("", label, med((scene, "before", key)), unit,
                                                                        ratio((scene, "kova", key), (scene, "before", key))))
        if (scene, "kova", "draws") in rows:
            print("  %-22s draws a frame kova %d, love %d" % ("", med((scene, "kova", "draws")), med((scene, "love", "draws"))))

if SHOTS:
    os.makedirs(SHOTS, exist_ok=True)
    for scene in SCENES:
        if scene in ("startup", "sound"):
            continue
        engine(BUILD, scene, warm=120, frames=60, shot=os.path.join(SHOTS, scene + "-kova.png"))
        love(scene, warm=120, frames=60, shot=os.path.join(SHOTS, scene + "-love.png"))
    print("frames written to %s" % SHOTS)
PYEOF
