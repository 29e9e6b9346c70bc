#!/usr/bin/env python3
"""stagebot: finds key inputs that clear a stage, by searching over real headless runs.

Usage:
  tools/stagebot/stagebot.py --game build/plombira --data build/data --project STAGE02.PRJ \\
      --stage 1 --out tests/e2e/inputs/stage1.keys [--jobs 4] [--max-seconds 600] \\
      [--start-keys FILE]
  tools/stagebot/stagebot.py --game build/plombira --data build/data --full-run \\
      --out tests/e2e/inputs/playthrough.keys [--inputs tests/e2e/inputs] [--jobs 4] \\
      [--max-seconds 600] [--resume FILE]

A stage run plays the project with `--project P --stage N` from the program's start; a full
run starts at the title menu, presses Enter on "start" and plays every stage of the table to
the ending, then leaves the ending and picks "exit" on the title so the program ends there.
In a full run each stage first tries its own key file (INPUTS/stageN.keys, made by a stage
run) shifted to the stage's start, and searches only where it fails: the power level, weapon
and lives carry over from stage to stage, and the random generator runs on from the stages
before, so a stage can play differently than in its preview. Where the hint loses a life it
is mended in three ways, in this order:
  - cut 30 to 480 passes before the death, wait in place a while (up to 2 s: a moving slab
    or an enemy comes round again) and go on with the hint's keys as they were;
  - the same cut, then go on with the hint's keys from the moment its own courier (the hint
    replayed in its preview) was at this courier's place, after a wait of up to 5 s;
  - on the boss stage, the hint's fight pattern (its keys from the moment its warden came into
    view, one to three rounds of it) from the moment this run's warden comes into view;
  - where it stalls without dying, the hint's keys from the moment its preview's courier stood
    nearest to this one in x and y (a climb that turns back is no place in x alone);
and only when none lives on does the beam search take over, 90 passes before the death. Once
the search's best line is past the place where the hint died, it goes back to the hint's keys
(from where the hint's courier was at the same place) and the mending goes on from there.
A stage counts as cleared only when the tape shows it started once (a life gained and one lost
leave the lives as they were). `--max-seconds` holds for each stage on its own in a full run. `--resume FILE` keeps the stages
of an earlier run that still clear (from the same first pass, with the same lives left) up to
the first that does not, and writes FILE and --out again after every cleared stage, so a run
that stops loses nothing and a change to stage 3 redoes only stages 3 to 7.

The game is deterministic for the same data and input, so every candidate is judged by
replaying the whole key file from the start up to the end of its segment (`--passes`) and
reading the state dump. The search is a small beam over segments of SEGMENT passes: for each
kept line of play it tries every key combination (Right / Left / none, a short or long jump
or none, with or without attack, now and then the special attack), keeps the lines that got
furthest without losing a life and with the least energy lost, and backs up a segment when
every candidate of every kept line dies.

`--start-keys FILE` is tried first: when its events clear the stage they are written out as
they are; otherwise the search runs as without it.

Output: a key file in the `--input` format with one header comment line, and on stdout the
figures: passes and seconds of play from the hand-over of control to the goal, lives and
energy left. Exit code 0 when the goal was reached, 1 when the search gave up.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SEGMENT = 15  # passes per segment: 250 ms at the usual 60 passes a second
JUMP_SHORT = 4  # passes the jump key is held for a short hop
JUMP_LONG = 13  # ... and for a full jump
TAP = 2  # passes an attack key is held
BEAM = 3  # lines of play kept per segment
ENERGY_WEIGHT = 12.0  # pixels of progress one point of energy is worth
HEIGHT_WEIGHT = 0.5  # pixels of progress one pixel of height is worth
CELL = 24  # lines that end in the same CELL x CELL square count as one
WIDE_BEAM = 8  # lines kept while the best line makes no headway
FIGHT_SEGMENT = 4 * SEGMENT  # a boss fight gains slowly: its segments are longer
FIGHT_BEAM = 2  # lines kept while a boss is in view
STUCK = 6  # segments without headway before the beam widens
SPECIAL_EVERY = 4  # the special attack is among the candidates on every 4th segment
NEAR_GOAL = 320  # within this many pixels (x plus y) of the goal, height earns nothing
CLIMBERS = 3  # while stuck, the highest lines are kept too: a way up may first lead back

DIRS = ("RIGHT", None, "LEFT")
JUMPS = (0, JUMP_SHORT, JUMP_LONG)


class Game:
    """Runs the real binary headless; one scratch config directory per call."""

    def __init__(self, game, data, project=None, stage=None, keep_args=()):
        self.game = os.path.abspath(game)
        self.data = os.path.abspath(data)
        self.project = project
        self.stage = stage
        self.keep_args = list(keep_args)
        self.root = tempfile.mkdtemp(prefix="stagebot-")
        self.calls = 0

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def _args(self, work, keys_text, passes):
        keys = os.path.join(work, "keys.txt")
        with open(keys, "w") as f:
            f.write(keys_text)
        args = [self.game, "--headless", "--data", self.data, "--config-dir",
                os.path.join(work, "cfg"), "--input", keys, "--passes", str(passes)]
        if self.project:
            args += ["--project", self.project]
            if self.stage:
                args += ["--stage", str(self.stage)]
        return args + self.keep_args

    def state(self, keys_text, passes):
        """The state dump after `passes` passes (or at the program's end, if it ends first)."""
        work = tempfile.mkdtemp(dir=self.root)
        try:
            out = os.path.join(work, "state.json")
            args = self._args(work, keys_text, passes) + ["--state-json", out]
            r = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, timeout=600)
            if r.returncode not in (0, 1):
                raise RuntimeError("game failed (%d): %s" % (r.returncode, r.stderr.decode()))
            with open(out) as f:
                state = json.load(f)
            state["exitCode"] = r.returncode
            return state
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def _tape_info(self, keys_text, passes):
        """`replay info` of a tape recorded over the run up to the end of pass `passes`."""
        work = tempfile.mkdtemp(dir=self.root)
        try:
            tape = os.path.join(work, "run.tape")
            args = self._args(work, keys_text, passes) + ["--record", tape]
            subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, timeout=600, check=False)
            tool = os.path.join(os.path.dirname(self.game), "plombira-tool")
            r = subprocess.run([tool, "replay", "info", tape, "--json"], capture_output=True,
                               check=True)
            return json.loads(r.stdout)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def starts(self, keys_text, passes):
        """The stages started in order up to `passes`, a restart after a lost life counted
        again (a life gained and one lost leave the count of lives as it was)."""
        return self._tape_info(keys_text, passes)["stages"]

    def end_ms(self, keys_text, passes):
        """The virtual time in ms at the end of pass `passes`, read from a tape of the run."""
        return self._tape_info(keys_text, passes)["durationMs"]


def player(state):
    objs = state.get("objects", [])
    i = state.get("playerIndex", -1)
    return objs[i] if 0 <= i < len(objs) else None


def events_text(events, header=None):
    lines = [] if header is None else ["# " + header]
    lines += ["%d %s %s" % e for e in events]
    return "\n".join(lines) + "\n"


class Stage:
    """One stage being searched: its time base, its goal and how a state is judged."""

    def __init__(self, game, number, base_events, first_pass, lives, pool):
        self.game = game
        self.number = number
        self.base = list(base_events)  # events before this stage's own (title, earlier stages)
        self.first_pass = first_pass  # the pass count at which this stage's first pass ends
        self.lives = lives
        self.pool = pool
        self.period = None
        self.first_end_ms = None
        self.ground_y = 0

    def calibrate(self, state):
        rate = max(1, state["script"]["frameRate"])
        # The frame clock counts in 4 us units: one step is 250000 / rate of them.
        self.period = (250000 // rate) * 4 / 1000.0
        self.first_end_ms = self.game.end_ms(events_text(self.base), self.first_pass)
        me = player(state)
        self.ground_y = me["y"] if me else 0

    def ms_for_pass(self, q):
        """A time at which an event is seen from pass q on: half a step before it samples."""
        return int(round(self.first_end_ms + (q - 1 - self.first_pass) * self.period -
                         self.period / 2))

    def pass_after(self, ms):
        """A pass count by which an event at `ms` has long been seen."""
        return self.first_pass + int((ms - self.first_end_ms) / self.period) + 2

    def cleared(self, state):
        p = state["progress"]
        return p["stageCleared"] == 1 or p["stage"] > self.number or p["gameComplete"] == 1

    def lost(self, state):
        """A life lost: unlike a missing courier, it stays true once true."""
        p = state["progress"]
        return p["lives"] < self.lives or p["gameOver"] == 1

    def dead(self, state):
        if self.lost(state):
            return True
        me = player(state)
        return me is None or me["energy"] <= 0

    def fitness(self, state):
        """Higher is better; None for a line that lost a life."""
        if self.cleared(state):
            return 1e9
        if self.dead(state):
            return None
        me = player(state)
        x = me["x"]
        objs = state.get("objects", [])
        goals = [o for o in objs if o["kind"] == 250 and o["removeFlag"] == 0]
        bosses = [o for o in objs if o["kind"] == 110 and o["removeFlag"] == 0]
        if goals:
            # The goal is touched, not passed: height away from it counts against a line, or
            # a line standing on a ledge above the goal would look as good as one beside it.
            near = min(abs(g["x"] - x) + abs(g["y"] - me["y"]) for g in goals)
            if near < NEAR_GOAL:
                return -near + ENERGY_WEIGHT * me["energy"]
            progress = -min(abs(g["x"] - x) for g in goals)
        elif bosses:
            b = bosses[0]
            # Near the boss (without standing in it) and its energy down.
            progress = -abs(abs(b["x"] - x) - 150) - 400 * b["energy"]
        else:
            progress = x
        # Height counts a little: springs, lifts and ledges lead up before they lead on.
        return progress + HEIGHT_WEIGHT * (self.ground_y - me["y"]) + ENERGY_WEIGHT * me["energy"]


def candidates(segment_index, fighting=False):
    out = []
    for special in ((False, True) if segment_index % SPECIAL_EVERY == 0 else (False,)):
        for d in DIRS:
            for jump in JUMPS:
                # In a boss fight every segment fires: a shot costs nothing there.
                for attack in (True,) if fighting else (False, True):
                    out.append((d, jump, attack, special))
    return out


def boss_in_view(state):
    objs = state.get("objects", [])
    return any(o["kind"] == 110 and o["removeFlag"] == 0 and o["y"] > 0 for o in objs)


def plan_events(stage, plan, held_until=None):
    """Key events for a plan (a list of (start pass, choice)), only those that are needed."""
    events = []
    held = None
    for start, (d, jump, attack, special), length in plan:
        t = stage.ms_for_pass(start)
        if d != held:
            if held:
                events.append((t, held, "up"))
            if d:
                events.append((t, d, "down"))
            held = d
        if jump:
            events.append((t, "CONTROL", "down"))
        if attack:
            events.append((t, "MENU", "down"))
        elif special:
            events.append((t, "SPACE", "down"))
        if attack:
            events.append((stage.ms_for_pass(start + TAP), "MENU", "up"))
            # A long (fight) segment fires on every SEGMENT passes of it.
            for tap in range(start + SEGMENT, start + length, SEGMENT):
                events.append((stage.ms_for_pass(tap), "MENU", "down"))
                events.append((stage.ms_for_pass(tap + TAP), "MENU", "up"))
        elif special:
            events.append((stage.ms_for_pass(start + TAP), "SPACE", "up"))
        if jump:
            events.append((stage.ms_for_pass(start + jump), "CONTROL", "up"))
    if held and held_until is not None:
        events.append((stage.ms_for_pass(held_until), held, "up"))
    # Stable: the same time keeps the order of the key presses above.
    events.sort(key=lambda e: e[0])
    return events


def plan_end(plan):
    return plan[-1][0] + plan[-1][2]


def judge(stage, plan):
    end = plan_end(plan)
    events = stage.base + plan_events(stage, plan)
    state = stage.game.state(events_text(events), end)
    return stage.fitness(state), state


def search(stage, start_pass, deadline, log, resync=None):
    """Beam search from start_pass; returns (plan, clear state) or (best plan, None), or
    (None, events) when `resync` (called with the best line as it gains ground) hands back
    the stage's events going on with the hint."""
    beams = [[(0.0, [], None)]]  # beams[k]: ranked lines of play after k segments
    best_plan, best_fit, best_at = [], None, 0
    while time.monotonic() < deadline:
        k = len(beams) - 1
        if not beams[k]:
            # Every line kept at this depth was given up: back up one segment further.
            beams.pop()
            if not beams:
                break
            beams[-1].pop(0)
            continue
        jobs = []
        for _, plan, state in beams[k]:
            fight = state is not None and boss_in_view(state)
            at = plan_end(plan) if plan else start_pass
            # While the script holds the courier no key matters: one candidate will do.
            held = state is not None and state["script"]["manualMode"] == 0
            for c in [(None, 0, False, False)] if held else candidates(k, fight):
                jobs.append(plan + [(at, c, FIGHT_SEGMENT if fight else SEGMENT)])
        results = list(stage.pool.map(lambda p: judge(stage, p), jobs))
        scored = []
        for i, (plan, (fit, state)) in enumerate(zip(jobs, results)):
            if fit is None:
                continue
            if stage.cleared(state):
                if not once(stage, events_text(stage.base + plan_events(stage, plan)),
                            plan_end(plan)):
                    continue  # a life gained and one lost on the way
                log("stage %d: cleared after %d segments" % (stage.number, k + 1))
                return plan, state
            scored.append((-fit, i, plan))
        scored.sort(key=lambda s: (s[0], s[1]))
        nxt = []
        seen = set()
        # A boss fight gains slowly (one hit now and then): widening would only slow it.
        fighting = any(boss_in_view(st) for _, _, st in beams[k] if st is not None)
        width = FIGHT_BEAM if fighting else WIDE_BEAM if k - best_at >= STUCK else BEAM
        for negfit, i, plan in scored:
            me = player(results[i][1])
            cell = (int(me["x"]) // CELL, int(me["y"]) // CELL)
            if cell in seen:  # lines that end in the same place are one line
                continue
            seen.add(cell)
            nxt.append((-negfit, plan, results[i][1]))
            if len(nxt) == width:
                break
        if not fighting and k - best_at >= STUCK:
            # A climb that starts by stepping back (a ledge behind, then the wall ahead) costs
            # more progress than its height earns: keep the highest lines whatever their place.
            climbers = sorted(scored, key=lambda s: (player(results[s[1]][1])["y"], s[0]))
            for negfit, i, plan in climbers[:CLIMBERS * 4]:
                me = player(results[i][1])
                cell = (int(me["x"]) // CELL, int(me["y"]) // CELL)
                if cell in seen or me["y"] >= stage.ground_y:
                    continue
                seen.add(cell)
                nxt.append((-negfit, plan, results[i][1]))
                if len(nxt) >= width + CLIMBERS:
                    break
        if nxt and (best_fit is None or nxt[0][0] > best_fit + 1):
            best_fit, best_plan, best_at = nxt[0][0], nxt[0][1], k
            if resync is not None:
                back = resync(nxt[0][1], nxt[0][2])
                if back is not None:
                    return None, back
        if k % 8 == 0 and nxt:
            me = player(nxt[0][2])
            log("stage %d: segment %d, pass %d, x %d, y %d, energy %g, fitness %.0f" %
                (stage.number, k, plan_end(nxt[0][1]), me["x"], me["y"], me["energy"], nxt[0][0]))
        elif not nxt:
            log("stage %d: segment %d, every line dies: backing up" % (stage.number, k))
        if nxt:
            beams.append(nxt)
        else:
            # Every line at this depth dies in the next segment: back up one more.
            beams.pop()
            if beams:
                beams[-1].pop(0)
    return best_plan, None


def first_true(low, high, test):
    """The least pass count in (low, high] for which test holds (assumed monotone)."""
    while high - low > 1:
        mid = (low + high) // 2
        if test(mid):
            high = mid
        else:
            low = mid
    return high


def first_pass_where(game, keys_text, low, high, pred):
    """The least pass count in (low, high] whose state satisfies pred (assumed monotone)."""
    return first_true(low, high, lambda q: pred(game.state(keys_text, q)))


def handover_pass(game, keys_text, start, pool):
    """The first pass from `start` on at which the script has handed the courier over."""
    probes = list(range(start + 5, start + 3000, 5))
    for chunk in range(0, len(probes), 40):
        part = probes[chunk:chunk + 40]
        states = list(pool.map(lambda p: game.state(keys_text, p), part))
        for p, s in zip(part, states):
            if s["script"]["manualMode"] == 1 and s["passes"] >= p:
                return first_pass_where(game, keys_text, p - 5, p,
                                        lambda st: st["script"]["manualMode"] == 1)
    raise RuntimeError("the script never hands the courier over")


def shift_events(events, delta):
    return [(t + delta, k, a) for t, k, a in events]


def read_keys(path):
    events = []
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if len(line) == 3:
                events.append((int(line[0]), line[1].upper(), line[2].lower()))
    return events


def play_stage(game, number, base, first_pass, lives, pool, deadline, log, hint=None,
               reference=None):
    """Finds this stage's events after `base`. Returns (events, clear state, handover) or
    raises when the search gives up."""
    stage = Stage(game, number, base, first_pass, lives, pool)
    first = game.state(events_text(base), first_pass)
    stage.calibrate(first)
    handover = handover_pass(game, events_text(base), first_pass, pool)
    log("stage %d: first pass %d, control from pass %d" % (number, first_pass, handover))
    if not hint:
        plan, state = search(stage, handover, deadline, log)
        if state is None:
            raise RuntimeError("stage %d: no clear found in time" % number)
        return plan_events(stage, plan, held_until=plan_end(plan) + 60), state, handover, stage
    original = hint
    while time.monotonic() < deadline:
        fixed, hint = repair_hint(stage, hint, handover, deadline, log, reference, original)
        if fixed is not None:
            events, state = fixed
            return events, state, handover, stage
        prefix, start = hint_prefix(stage, hint, handover)
        log("stage %d: the hint does not clear it; searching from pass %d" % (number, start))
        stage.base = base + prefix
        trouble = player(game.state(events_text(stage.base), start + BACK_OFF))
        resync = None
        if reference is not None and prefix:
            resync = Resync(stage, prefix, original, reference, trouble["x"] if trouble else 0)
        plan, state = search(stage, start, deadline, log, resync)
        stage.base = base
        if plan is None:
            log("stage %d: past the trouble, back on the hint's keys" % number)
            hint = state  # mend what follows, if need be
            continue
        if state is None:
            break
        # The direction is let go a second after the line's last pass: a release timed for
        # that pass itself is seen by it, and a line that reaches the goal on its very last
        # step would stop one step short.
        events = prefix + plan_events(stage, plan, held_until=plan_end(plan) + 60)
        return events, state, handover, stage
    raise RuntimeError("stage %d: no clear found in time" % number)


PAST_TROUBLE = 96  # pixels past the place a hint died before the search goes back to it
RESYNC_SLACK = (0, 4, 8, 16, 24, 32, 48)  # passes of waiting tried before going on with it


class Resync:
    """Called by the search: once its best line is past the trouble, go on with the hint's
    events from the moment the hint's courier was at the same place."""

    def __init__(self, stage, prefix, hint, reference, trouble_x):
        self.stage = stage
        self.prefix = prefix
        self.hint = hint
        self.reference = reference
        self.next_x = trouble_x + PAST_TROUBLE
        self.hint_end = stage.pass_after(hint[-1][0])

    def __call__(self, plan, state):
        me = player(state)
        if me is None or me["x"] < self.next_x:
            return None
        self.next_x = me["x"] + 2 * PAST_TROUBLE  # not again before the line gains more
        stage = self.stage
        h = self.reference.pass_at_x(me["x"], self.hint_end)
        if h is None:
            return None
        at = plan_end(plan)
        own = self.prefix + plan_events(stage, plan, held_until=at)
        trials = []
        for delay in RESYNC_SLACK:
            t = stage.ms_for_pass(at + delay)
            from_ms = stage.ms_for_pass(h)
            ev = own + [(t, key, "down") for key in held_keys(self.hint, from_ms)]
            ev += [(e[0] - from_ms + t, e[1], e[2]) for e in self.hint if e[0] >= from_ms]
            ev.sort(key=lambda e: e[0])
            trials.append((ev, at + delay + 10 * SEGMENT))
        stage_base = stage.base
        base = stage_base[:len(stage_base) - len(self.prefix)]

        def alive(trial):
            st = stage.game.state(events_text(base + trial[0]), trial[1])
            return not stage.dead(st)

        for trial, ok in zip(trials, stage.pool.map(alive, trials)):
            if ok:
                return trial[0]
        return None


def held_keys(events, before_ms):
    held = {}
    for t, key, action in events:
        if t < before_ms:
            held[key] = action == "down"
    return sorted(k for k in held if held[k])


def cut_events(events, cut_ms):
    """The events before cut_ms, with the keys they hold there let go at cut_ms."""
    kept = [e for e in events if e[0] < cut_ms]
    return kept + [(cut_ms, key, "up") for key in held_keys(events, cut_ms)]


def splice(stage, events, cut, resume_pass, delay, source=None):
    """`events` up to pass `cut`, then the courier waits `delay` passes in place, then the
    events from `resume_pass` on follow, shifted so they start at cut + delay (with the keys
    they hold at resume_pass pressed again); from `source` instead when given (the hint as
    its preview played it, whose passes a Reference knows)."""
    source = events if source is None else source
    cut_ms = stage.ms_for_pass(cut)
    from_ms = stage.ms_for_pass(resume_pass)
    to_ms = stage.ms_for_pass(cut + delay)
    out = cut_events(events, cut_ms)
    out += [(to_ms, key, "down") for key in held_keys(source, from_ms)]
    out += [(t - from_ms + to_ms, k, a) for t, k, a in source if t >= from_ms]
    out.sort(key=lambda e: e[0])
    return out


def stage_end(stage, events):
    return stage.pass_after(events[-1][0]) + 60 if events else stage.first_pass + 60


def outcome(stage, events):
    """(cleared without a lost life, state at the end of the events)."""
    text = events_text(stage.base + events)
    state = stage.game.state(text, stage_end(stage, events))
    ok = stage.cleared(state) and not stage.dead(state)
    return ok and once(stage, text, stage_end(stage, events)), state


def once(stage, text, passes):
    """Whether the stage was started only once up to `passes`: no life lost on the way."""
    return stage.game.starts(text, passes).count(stage.number) <= 1


def death_pass(stage, events, low):
    text = events_text(stage.base + events)
    return first_pass_where(stage.game, text, low, stage_end(stage, events), stage.lost)


CUTS = (2 * SEGMENT, 6 * SEGMENT, 12 * SEGMENT, 20 * SEGMENT, 32 * SEGMENT)  # passes before a death
DELAYS = tuple(range(4, 124, 4))  # passes of waiting in place tried at a cut: a slab moves on
PAST = 300  # passes a repair must live beyond the old death to count as one
RESYNC_DELAYS = tuple(range(0, 304, 4))  # a cave slab comes round in about 240 passes

PREVIEWS = {1: "STAGE02.PRJ", 2: "STAGE05.PRJ", 3: "STAGE06.PRJ", 4: "STAGE04.PRJ",
            5: "STAGE01.PRJ", 6: "STAGE03.PRJ", 7: "STAGE07.PRJ"}


class Reference:
    """The hint played in its own preview: where its courier was when, in the run's passes."""

    def __init__(self, game, data, number, hint_file, offset):
        self.game = Game(game, data, project=PREVIEWS[number], stage=number)
        self.text = events_text(read_keys(hint_file))
        self.offset = offset  # run pass = preview pass + offset
        self.cache = {}

    def close(self):
        self.game.close()

    def state(self, run_pass):
        return self.game.state(self.text, max(1, run_pass - self.offset))

    def x(self, run_pass):
        p = run_pass - self.offset
        if p not in self.cache:
            me = player(self.game.state(self.text, max(1, p)))
            self.cache[p] = me["x"] if me else -1e9
        return self.cache[p]

    def track(self, pool, end):
        """(run pass, x, y) of the hint's courier every TRACK_STEP passes up to `end`."""
        probes = list(range(self.offset + TRACK_STEP, end, TRACK_STEP))
        states = pool.map(self.state, probes)
        out = []
        for q, st in zip(probes, states):
            me = player(st)
            if me is not None:
                out.append((q, me["x"], me["y"]))
        return out

    def pass_at_x(self, x, before):
        """The first run pass (up to `before`) at which the hint's courier is at x or on."""
        low, high = self.offset + 1, before
        if self.x(high) < x:
            return None
        while high - low > 1:
            mid = (low + high) // 2
            if self.x(mid) >= x:
                high = mid
            else:
                low = mid
        return high


def has_boss(state):
    return any(o["kind"] == 110 for o in state.get("objects", []))


FIGHT_WAITS = tuple(range(0, 128, 8))  # passes after the warden shows that the pattern starts
FIGHT_REPEATS = (1, 2, 3)  # the pattern again and again, for a weaker shot than the preview's
FIGHT_GAP = 30  # passes between two rounds of the pattern


def fight_pattern(stage, events, original, reference, handover, log, end=None):
    """The hint's fight, as it was played from the moment its warden came into view, played
    from the moment this run's warden does: a fixed pattern beats it where a search gains
    too slowly (the warden's energy falls only at the end of each recoil)."""
    game = stage.game
    text = events_text(stage.base + events)
    end = end or stage_end(stage, events)
    if not boss_in_view(game.state(text, end)):
        return None
    start = first_pass_where(game, text, handover, end, boss_in_view)
    hint_end = stage.pass_after(original[-1][0])
    if not boss_in_view(reference.state(hint_end)):
        return None
    low, high = reference.offset + 1, hint_end
    while high - low > 1:
        mid = (low + high) // 2
        (low, high) = (low, mid) if boss_in_view(reference.state(mid)) else (mid, high)
    from_ms = stage.ms_for_pass(high)
    fight = [e for e in original if e[0] >= from_ms]
    if not fight:
        return None
    length = stage.pass_after(fight[-1][0]) - high + FIGHT_GAP
    log("stage %d: the warden shows at pass %d (the hint's at %d); trying its fight pattern" %
        (stage.number, start, high))
    trials = []
    for repeats in FIGHT_REPEATS:
        for wait in FIGHT_WAITS:
            at = start + wait
            ev = cut_events(events, stage.ms_for_pass(at))
            for r in range(repeats):
                t = stage.ms_for_pass(at + r * length)
                ev += [(t, key, "down") for key in held_keys(original, from_ms)]
                part = [(e[0] - from_ms + t, e[1], e[2]) for e in fight]
                ev += part
                ev += [(part[-1][0] + 1, key, "up") for key in held_keys(part, part[-1][0] + 1)]
            ev.sort(key=lambda e: e[0])
            trials.append(ev)
    for ev, (ok, _) in zip(trials, stage.pool.map(lambda ev: outcome(stage, ev), trials)):
        if ok:
            return ev
    return None


def repair_hint(stage, hint, handover, deadline, log, reference=None, original=None):
    """Plays the hint and mends it where it loses a life: cut a little before the death,
    wait in place a while (moving slabs and enemies come round again) and go on with the
    hint's own keys. Returns ((events, clear state) or None, the hint as far as mended)."""
    events = list(hint)
    low = handover
    stalls = []  # where the hint stalled and was mended: not again at the same place
    while time.monotonic() < deadline:
        ok, state = outcome(stage, events)
        if ok:
            log("stage %d: the hint clears it" % stage.number)
            return (events, state), events
        if not stage.dead(state):
            if reference is not None and has_boss(state):
                fought = fight_pattern(stage, events, original, reference, handover, log)
                if fought is not None:
                    events = fought
                    continue
            if reference is not None:
                unstuck = unstall(stage, events, original, reference, handover, log, stalls)
                if unstuck is not None:
                    events = unstuck
                    continue
            return None, events  # it stalls without dying: the search takes over
        death = death_pass(stage, events, low)
        log("stage %d: the hint loses a life at pass %d; trying waits before it" %
            (stage.number, death))

        def alive_at(trial):
            st = stage.game.state(events_text(stage.base + trial[0]), trial[1])
            return not stage.dead(st)

        mended = None
        for back in CUTS:
            cut = death - back
            if cut <= handover:
                continue
            trials = [(splice(stage, events, cut, cut, delay), death + delay + PAST)
                      for delay in DELAYS]
            if reference is not None:
                # Re-synchronised: go on with the hint from where its own courier was at this
                # courier's place, after a wait that brings a moving slab round to the same
                # phase.
                x = player(stage.game.state(events_text(stage.base + events), cut))["x"]
                h = reference.pass_at_x(x, cut)
                for delay in RESYNC_DELAYS if h is not None else ():
                    if cut + delay - h > 0:
                        trials.append((splice(stage, events, cut, h, delay, original),
                                       death + cut + delay - h + PAST))
            # The first that lives on (least cut back, least wait) keeps most of the hint.
            alive = list(stage.pool.map(alive_at, trials))
            mended = next((t[0] for t, a in zip(trials, alive) if a), None)
            if mended is not None:
                break
        if not mended:
            log("stage %d: no wait mends it" % stage.number)
            if reference is not None and has_boss(
                    stage.game.state(events_text(stage.base + events), death - 1)):
                fought = fight_pattern(stage, events, original, reference, handover, log,
                                       death - 1)
                if fought is not None:
                    events = fought
                    continue
            return None, events
        events = mended
        low = death
    return None, events


BACK_OFF = 6 * SEGMENT  # passes of a failing hint given up before the life it loses
STALL_STEP = 30  # passes between the looks at a stalled hint's courier
TRACK_STEP = 10  # passes between the looks at the hint's courier in its preview
STALL_WAITS = (0, 8, 16, 32)  # passes waited before going on with the hint at a stall
STALL_HORIZON = 40 * SEGMENT  # passes after the stall by which a mended line is past it


def unstall(stage, events, original, reference, handover, log, tried):
    """A hint that stalls (a climb that turns back, where a place in x alone is no place):
    from each look at this courier before the stall, go on with the hint's keys from the
    moment its own courier stood nearest to the same spot in x and y."""
    text = events_text(stage.base + events)
    end = stage_end(stage, events)
    probes = list(range(handover + STALL_STEP, end, STALL_STEP))
    mine = [(q, player(st)) for q, st in zip(probes, stage.pool.map(
        lambda q: stage.game.state(text, q), probes))]
    mine = [(q, me["x"], me["y"]) for q, me in mine if me is not None]
    if not mine:
        return None
    top = max(x for _, x, _ in mine)
    if any(top <= t + CELL for t in tried):
        return None  # stalled here before: the search takes it from here
    tried.append(top)
    stop = next(q for q, x, _ in mine if x >= top - CELL)
    track = reference.track(stage.pool, stage.pass_after(original[-1][0]) + 60)
    trials = []
    # Latest first: the least of the hint's keys given up.
    for q, x, y in sorted([m for m in mine if stop - 40 * STALL_STEP <= m[0] <= stop],
                          reverse=True):
        h = min(track, key=lambda t: (abs(t[1] - x) + abs(t[2] - y), t[0]))[0]
        for wait in STALL_WAITS:
            trials.append(splice(stage, events, q, h, wait, original))
    log("stage %d: the hint stalls near x %d; trying %d re-synchronised lines" %
        (stage.number, top, len(trials)))
    def past(ev):
        # Past the stall and alive a while on: what follows is mended as any other hint.
        st = stage.game.state(events_text(stage.base + ev), stop + STALL_HORIZON)
        me = player(st)
        return stage.cleared(st) or (not stage.dead(st) and me["x"] > top + 4 * CELL)

    for chunk in range(0, len(trials), 16):
        part = trials[chunk:chunk + 16]
        for ev, ok in zip(part, stage.pool.map(past, part)):
            if ok:
                return ev
    return None


def hint_prefix(stage, hint, handover):
    """The part of a hint that is kept: everything up to a little before it loses a life,
    with the keys it holds there let go. Nothing when it loses no life (it only stalls)."""
    text = events_text(stage.base + hint)
    end = stage.pass_after(hint[-1][0]) + 60
    restart = restart_pass(stage, text, handover, end)
    if restart is not None:
        # A life gained and one lost on the way leave the count of lives as it was, and every
        # line searched from after that death would be refused: keep only what comes before it.
        return cut_before_death(stage, hint, handover,
                                first_pass_where(stage.game, text, handover, restart, stage.dead))
    if not stage.dead(stage.game.state(text, end)):
        # It stalls (stuck at a wall, or its keys run out): search from where it stopped
        # gaining ground.
        probes = list(range(handover + STALL_STEP, end, STALL_STEP))
        xs = [(player(st) or {"x": -1e9})["x"]
              for st in stage.pool.map(lambda q: stage.game.state(text, q), probes)]
        top = max(xs) if xs else -1e9
        stop = next((q for q, x in zip(probes, xs) if x >= top - CELL), handover)
        cut = stop - 2 * SEGMENT
        if cut <= handover:
            return [], handover
        return cut_events(hint, stage.ms_for_pass(cut)), cut
    return cut_before_death(stage, hint, handover,
                            first_pass_where(stage.game, text, handover, end, stage.lost))


def restart_pass(stage, text, low, high):
    """The first pass in (low, high] by which the stage had started again, or None."""
    if once(stage, text, high):
        return None
    return first_true(low, high, lambda q: not once(stage, text, q))


def cut_before_death(stage, hint, handover, death):
    """The hint up to a little before the pass `death`, with the keys it holds there let go."""
    cut = death - BACK_OFF
    if cut <= handover:
        return [], handover
    cut_ms = stage.ms_for_pass(cut)
    kept = [e for e in hint if e[0] < cut_ms]
    held = {}
    for _, key, action in kept:
        held[key] = action == "down"
    kept += [(cut_ms, key, "up") for key in sorted(held) if held[key]]
    return kept, cut


def goal_pass(game, keys_text, stage, low, high):
    return first_pass_where(game, keys_text, low, high, stage.cleared)


def run_project(args, pool, log):
    game = Game(args.game, args.data, project=args.project, stage=args.stage)
    try:
        deadline = time.monotonic() + args.max_seconds
        hint = read_keys(args.start_keys) if args.start_keys else None
        events, state, handover, stage = play_stage(game, args.stage, [], 1, 3, pool, deadline,
                                                    log, hint)
        text = events_text(events)
        goal = goal_pass(game, text, stage, handover, stage.pass_after(events[-1][0]) + 60)
        end = game.state(text, goal + 1000)
        at_goal = game.state(text, goal)
        header = ("stagebot: %s as stage %d, cleared %d passes after the hand-over" %
                  (args.project, args.stage, goal - handover))
        with open(args.out, "w") as f:
            f.write(events_text(events, header))
        me = player(at_goal)
        print("passes from hand-over to goal: %d" % (goal - handover))
        print("seconds of play: %.2f" % ((goal - handover) * stage.period / 1000.0))
        print("lives left: %d" % end["progress"]["lives"])
        print("energy left: %g" % (me["energy"] if me else 0))
        return 0
    finally:
        game.close()


TITLE_KEYS = [(1700, "RETURN", "down"), (1800, "RETURN", "up")]


def load_progress(path):
    if not path or not os.path.exists(path):
        return []
    with open(path) as f:
        return json.load(f).get("stages", [])


def save_progress(path, done):
    if not path:
        return
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump({"stages": done}, f, indent=1)
        f.write("\n")
    os.replace(tmp, path)


def run_full(args, pool, log):
    game = Game(args.game, args.data)
    try:
        events = list(TITLE_KEYS)
        lives = 3
        # The time of a preview's first pass: hints are shifted from it to the stage's own.
        preview = Game(args.game, args.data, project="STAGE02.PRJ")
        preview_first_ms = preview.end_ms("", 1)
        preview.close()
        first_pass = 1
        total_play = 0
        period = None
        earlier = load_progress(args.resume)
        done = []
        for number in range(1, 8):
            text = events_text(events)
            kept = None
            if len(earlier) >= number:
                rec = earlier[number - 1]
                # A stage's part is kept only while everything before it was kept too and it
                # still clears from the same first pass with the same lives left.
                if rec["firstPass"] == first_pass:
                    ev = [tuple(e) for e in rec["events"]]
                    st = game.state(events_text(events + ev), rec["goal"])
                    starts = game.starts(events_text(events + ev), rec["goal"])
                    if (st["progress"]["lives"] == rec["lives"] and
                            starts.count(number) == 1 and
                            (st["progress"]["stageCleared"] == 1 or
                             st["progress"]["stage"] > number or
                             st["progress"]["gameComplete"] == 1)):
                        kept = rec
            if kept is not None:
                log("stage %d: kept from %s" % (number, args.resume))
                events = events + [tuple(e) for e in kept["events"]]
                goal, handover, period = kept["goal"], kept["handover"], kept["period"]
                text = events_text(events)
            else:
                earlier = earlier[:number - 1]  # the later parts start from other states now
                stage_first_ms = game.end_ms(text, first_pass)
                hint_path = os.path.join(args.inputs, "stage%d.keys" % number)
                hint = None
                if os.path.exists(hint_path):
                    delta = stage_first_ms - preview_first_ms
                    hint = shift_events(read_keys(hint_path), delta)
                deadline = time.monotonic() + args.max_seconds
                reference = (Reference(args.game, args.data, number, hint_path, first_pass - 1)
                             if hint else None)
                try:
                    stage_events, state, handover, stage = play_stage(
                        game, number, events, first_pass, lives, pool, deadline, log, hint,
                        reference)
                finally:
                    if reference:
                        reference.close()
                period = stage.period
                events = events + stage_events
                text = events_text(events)
                goal = first_pass_where(game, text, handover,
                                        stage.pass_after(events[-1][0]) + 60, stage.cleared)
            total_play += goal - handover
            log("stage %d cleared at pass %d (%d after the hand-over)" %
                (number, goal, goal - handover))
            lives = game.state(text, goal)["progress"]["lives"]
            own = events[len(events) - (len(kept["events"]) if kept else len(stage_events)):]
            done.append({"number": number, "firstPass": first_pass, "handover": handover,
                         "goal": goal, "lives": lives, "period": period,
                         "events": [list(e) for e in own]})
            save_progress(args.resume, done)
            with open(args.out, "w") as f:
                f.write(events_text(events, "stagebot: from the title through stage %d" % number))
            if number < 7:
                first_pass = first_pass_where(game, text, goal, goal + 2000,
                                              lambda s, n=number: s["progress"]["stage"] > n)
            else:
                last = goal
        # The ending reads keys once its wipe is in; Enter leaves it, then the title's cursor
        # goes down to "exit" and Enter ends the program, so the run stops at the ending.
        clear_ms = int(round(game.end_ms(events_text(events), last)))
        # The title opens after the ending's closing pause and wipe (over 3 s); presses made
        # before it opens do not count, so the cursor keys wait for it.
        tails = []
        for wait in range(4000, 20000, 250):
            for gap in (3000, 4500, 6000):
                t = clear_ms + wait
                keys = [(t, "RETURN", "down"), (t + 100, "RETURN", "up")]
                t2 = t + gap
                for i in range(3):
                    keys += [(t2 + 200 * i, "DOWN", "down"), (t2 + 200 * i + 100, "DOWN", "up")]
                keys += [(t2 + 800, "RETURN", "down"), (t2 + 900, "RETURN", "up")]
                tails.append(keys)

        def ends(keys):
            # A key lost in a wipe lets the title start a new run: the pass limit stops it.
            s = game.state(events_text(events + keys), last + 3000)
            return s["exitCode"] == 1 and s["progress"]["gameComplete"] == 1

        tail = None
        for chunk in range(0, len(tails), max(1, args.jobs)):
            part = tails[chunk:chunk + max(1, args.jobs)]
            tail = next((k for k, ok in zip(part, pool.map(ends, part)) if ok), None)
            if tail is not None:
                break
        if tail is None:
            raise RuntimeError("the ending and the title did not take the keys")
        events += tail
        with open(args.out, "w") as f:
            f.write(events_text(events, "stagebot: the whole game from the title to the ending"))
        end = game.state(events_text(events), last + 3000)
        print("passes of play from the hand-overs to the goals: %d" % total_play)
        print("seconds of play: %.2f" % (total_play * period / 1000.0))
        print("lives left: %d" % end["progress"]["lives"])
        return 0
    finally:
        game.close()


def main():
    ap = argparse.ArgumentParser(description="Finds key inputs that clear a stage.")
    ap.add_argument("--game", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--project")
    ap.add_argument("--stage", type=int, choices=range(1, 8))
    ap.add_argument("--out", required=True)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--max-seconds", type=float, default=600)
    ap.add_argument("--start-keys")
    ap.add_argument("--full-run", action="store_true")
    ap.add_argument("--inputs", default="tests/e2e/inputs",
                    help="where --full-run finds the stages' key files")
    ap.add_argument("--resume", help="--full-run: progress file kept and written per stage")
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args()
    if args.full_run == bool(args.project):
        ap.error("give either --project (with --stage) or --full-run")
    if args.project and not args.stage:
        ap.error("--project needs --stage")

    def log(msg):
        if not args.quiet:
            print(msg, file=sys.stderr, flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        try:
            return run_full(args, pool, log) if args.full_run else run_project(args, pool, log)
        except RuntimeError as e:
            print("stagebot: %s" % e, file=sys.stderr)
            return 1


if __name__ == "__main__":
    sys.exit(main())
