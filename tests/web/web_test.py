#!/usr/bin/env python3
"""The web build in a real browser.  Serves the page on 127.0.0.1, opens it in headless
chromium and checks

  identity   the page's deterministic headless mode plays the title and stage 1 with a key
             script exactly as the desktop's headless binary does: the two tapes hold the same
             records (every key, clock and message read, and a hash of every 60th frame), and
             the last frames are the same pixels;
  realtime   the page played in real time reaches the title, starts a stage on Enter and shows
             it: the frame's colours are the stage's, and the player stands where the desktop
             shows him.

Both are built from the tree's content (the native data set is built here), so the test never
pins frames of one version of a stage.  Without chromium it says so and exits 77 (skipped).

usage: web_test.py SITE_DIR NATIVE_BUILD_DIR CONTENT_DIR identity|realtime
"""

import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

SKIPPED = 77

def stage_keys():
    """Enter at the title's menu, then through stage 1: run right with a jump every 1.3 s and
    an attack between, stop, walk back a little, run on."""
    events = [(1700, "RETURN", "down"), (1800, "RETURN", "up"), (4000, "RIGHT", "down")]
    for t in range(5000, 30000, 1300):
        events += [(t, "CONTROL", "down"), (t + 250, "CONTROL", "up"),
                   (t + 650, "MENU", "down"), (t + 700, "MENU", "up")]
    events += [(14000, "RIGHT", "up"), (14100, "LEFT", "down"), (15000, "LEFT", "up"),
               (15100, "RIGHT", "down"), (30000, "RIGHT", "up")]
    events.sort()
    return "".join(f"{t} {key} {what}\n" for t, key, what in events)


KEYS = stage_keys()
# Runs of these many stage passes: the first frame of the stage, a few seconds in, half a minute.
PASS_COUNTS = (1, 240, 1800)


def png_pixels(data):
    """(width, height, RGB bytes) of an 8-bit RGB PNG, any filter."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 2), "not 8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    out = bytearray(stride * height)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = row[x - 3] if x >= 3 else 0
            b = previous[x]
            c = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                row[x] = (row[x] + a) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + b) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out[y * stride:(y + 1) * stride] = row
        previous = row
    return width, height, bytes(out)


def rgba_to_rgb(rgba):
    return bytes(b for i, b in enumerate(rgba) if i % 4 != 3)


def tape_records(tape):
    """The tape after its header: the records, which hold nothing of the run's file paths."""
    def varint(at):
        value, shift = 0, 0
        while True:
            byte = tape[at]
            at += 1
            value |= (byte & 0x7F) << shift
            shift += 7
            if not byte & 0x80:
                return value, at

    def text(at):
        length, at = varint(at)
        return at + length

    assert tape[:8] == b"PLOMTAPE", "not a tape"
    at = text(20)  # the version
    count, at = varint(at)
    for _ in range(count):
        at = text(at)
    return tape[text(at):]  # after the settings


class Site:
    """The built page on a local static server, as a player's server would serve it."""

    def __init__(self, root):
        handler = functools.partial(Quiet, directory=root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def close(self):
        self.server.shutdown()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def native_run(build, data, scratch, name, args):
    out = os.path.join(scratch, name)
    os.makedirs(out + "-config", exist_ok=True)
    subprocess.run([os.path.join(build, "plombira"), "--headless", "--data", data,
                    "--config-dir", out + "-config", "--record", out + ".tape",
                    "--screenshot", out + ".png", "--state-json", out + ".json"] + args,
                   check=True, stdout=subprocess.DEVNULL)
    with open(out + ".tape", "rb") as f:
        tape = f.read()
    with open(out + ".png", "rb") as f:
        png = f.read()
    return tape, png, out + ".json"


def check_identity(browser, site, build, tool, data, scratch):
    keys_file = os.path.join(scratch, "keys.txt")
    with open(keys_file, "w") as f:
        f.write(KEYS)
    hashed = records = 0
    for passes in PASS_COUNTS:
        name = f"native-{passes}"
        native_tape, native_png, _ = native_run(build, data, scratch, name,
                                                ["--input", keys_file, "--passes", str(passes)])
        # `run` tells this page from the one before it, whose result may still be up.
        query = urllib.parse.urlencode({"input": KEYS, "passes": passes, "run": passes})
        browser.open(f"{site.url}?headless&{query}")
        result = browser.wait_for(f"new URLSearchParams(location.search).get('run') === "
                                  f"'{passes}' && window.plombira && window.plombira.result",
                                  timeout=240)
        if not result:
            log = browser.evaluate("window.plombira ? window.plombira.log.join('\\n') : ''")
            raise AssertionError(f"the page's headless run of {passes} passes did not end; its "
                                 f"log:\n{log}")
        assert result["code"] == 0, f"the page's run of {passes} passes exited with {result['code']}"
        web_records = tape_records(base64.b64decode(result["tape"]))
        native_records = tape_records(native_tape)
        assert web_records == native_records, (
            f"{passes} passes: the tapes differ ({len(web_records)} bytes of records in the page, "
            f"{len(native_records)} on the desktop): the page read other keys, clocks or "
            "messages, or presented other frames")
        web_frame = png_pixels(base64.b64decode(result["screenshot"]))
        assert web_frame == png_pixels(native_png), f"{passes} passes: the last frames differ"
        info = json.loads(subprocess.run(
            [tool, "replay", "info", os.path.join(scratch, name + ".tape"), "--json"],
            check=True, capture_output=True, text=True).stdout)
        hashed += info["frames"] // 60
        records += info["records"]
    print(f"identity: {len(PASS_COUNTS)} runs ({', '.join(map(str, PASS_COUNTS))} stage passes "
          f"after the title): {records} tape records alike, among them the hashes of {hashed} "
          f"frames (every 60th present), and the {len(PASS_COUNTS)} last frames alike pixel for "
          "pixel")


def fraction_equal(a, b, width, box):
    x0, y0, x1, y1 = box
    same = total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = (y * width + x) * 3
            total += 1
            same += a[i:i + 3] == b[i:i + 3]
    return same / total


def colours(pixels):
    return {pixels[i:i + 3] for i in range(0, len(pixels), 3)}


def canvas_frame(browser):
    frame = browser.evaluate("window.plombira.frame()")
    return frame["width"], frame["height"], rgba_to_rgb(base64.b64decode(frame["rgba"]))


def check_realtime(browser, site, build, tool, data, content, scratch):
    title_png = os.path.join(scratch, "title.png")
    subprocess.run([tool, "image", "decode", os.path.join(data, "DATA", "TITLE.HDR"), title_png],
                   check=True, stdout=subprocess.DEVNULL)
    with open(title_png, "rb") as f:
        _, _, title = png_pixels(f.read())
    keys_file = os.path.join(scratch, "enter.txt")
    with open(keys_file, "w") as f:
        f.write("1700 RETURN down\n1800 RETURN up\n")
    _, stage_png, state_file = native_run(build, data, scratch, "stage",
                                          ["--input", keys_file, "--passes", "300"])
    _, _, stage = png_pixels(stage_png)

    opened = time.monotonic()
    browser.open(site.url)
    # The title's picture is up once its wipe is over: the menu's sprites cover a little of it.
    reached = None
    deadline = opened + 60
    while reached is None and time.monotonic() < deadline:
        if browser.evaluate("window.plombira && window.plombira.presents > 0"):
            w, h, frame = canvas_frame(browser)
            if (w, h) == (640, 480) and fraction_equal(frame, title, w, (0, 0, 640, 480)) > 0.9:
                reached = time.monotonic() - opened
                break
        time.sleep(0.1)
    assert reached is not None, "the page never showed the title"
    first = browser.evaluate("window.plombira.firstPresentAt")
    print(f"realtime: first frame {first / 1000:.2f} s and the title {reached:.2f} s after "
          "opening the page")
    # The title's music is the recording of its piece, found by the piece's bytes and decoded
    # by the browser (the test's browser may play sound without a click).
    music = browser.wait_for("Module.plombiraRecordings && Module.plombiraRecordings.list"
                             ".filter(e => e.buffer).length", timeout=10)
    assert music, "the title's music was not decoded from its recording"
    assert browser.evaluate("Module.plombiraAudio.context.state") == "running"
    saved_at_start = browser.evaluate("FS.analyzePath('/config/vemto.cfg').exists")

    browser.key("Enter", "Enter", 13, True)
    time.sleep(0.1)
    browser.key("Enter", "Enter", 13, False)
    # The confirm's wipe, the pause after it and the stage's start take about 2 s; the stage
    # then plays on its own, the player standing where he starts, as on the desktop after 300
    # passes.
    with open(state_file) as f:
        state = json.load(f)
    player = state["objects"][state["playerIndex"]]
    x, y = player["x"] - state["camera"]["x"], player["y"] - state["camera"]["y"]
    box = (max(0, x - 16), max(0, y - 48), min(640, x + 16), min(480, y))
    palette = colours(stage)
    # The player's own colours: those of his box that the desktop's frame shows nowhere else.
    outside = colours(bytes(b for i, b in enumerate(stage) if not in_box(i // 3, box)))
    own = colours(bytes(box_pixels(stage, box))) - outside
    wanted = count_in(box_pixels(stage, box), own)
    inside = shown = 0
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        _, _, frame = canvas_frame(browser)
        inside = count_in(frame, palette) / (640 * 480)
        # He idles, so only about half of his pixels need to be in their places.
        shown = (count_in(box_pixels(frame, box), own) / wanted if wanted
                 else fraction_equal(frame, stage, 640, box))
        if inside > 0.97 and shown > 0.5:
            break
        time.sleep(0.2)
    assert inside > 0.97, f"only {inside:.1%} of the frame has stage 1's colours"
    assert shown > 0.5, f"the player is not where the desktop shows him ({shown:.0%})"
    print(f"realtime: the stage is shown ({inside:.1%} of its pixels in the stage's colours, "
          f"{shown:.0%} of the player's own pixels where the desktop shows them)")

    # Starting the stage saved it as the best one; a reload finds the file in IndexedDB.
    settings = "Array.from(FS.readFile('/config/vemto.cfg'))"
    saved = browser.evaluate(settings)
    assert not saved_at_start and saved, "starting a stage did not save the best stage"
    time.sleep(2)  # the page hands its files to IndexedDB every second
    browser.open(site.url)
    reloaded = browser.wait_for(f"window.plombira && window.plombira.presents > 0 && {settings}",
                                timeout=30)
    assert reloaded == saved, f"after a reload the settings file holds {reloaded}, not {saved}"
    print("realtime: the best stage is there again after a reload")


def in_box(index, box):
    x, y = index % 640, index // 640
    return box[0] <= x < box[2] and box[1] <= y < box[3]


def box_pixels(pixels, box):
    out = bytearray()
    for y in range(box[1], box[3]):
        out += pixels[(y * 640 + box[0]) * 3:(y * 640 + box[2]) * 3]
    return bytes(out)


def count_in(pixels, wanted):
    return sum(pixels[i:i + 3] in wanted for i in range(0, len(pixels), 3))


def main():
    if len(sys.argv) != 5 or sys.argv[4] not in ("identity", "realtime"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    site_dir, build, content, which = sys.argv[1:]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("web test skipped: chromium is not installed (./test installs it with the other "
              "packages; apt-get install chromium)")
        return SKIPPED
    tool = os.path.join(build, "plombira-tool")
    with tempfile.TemporaryDirectory(prefix="plombira-web-test-") as scratch:
        data = os.path.join(scratch, "data")
        subprocess.run([tool, "build", content, data], check=True, stdout=subprocess.DEVNULL)
        site = Site(site_dir)
        browser = devtools.Browser(chromium)
        try:
            if which == "identity":
                check_identity(browser, site, build, tool, data, scratch)
            else:
                check_realtime(browser, site, build, tool, data, content, scratch)
        finally:
            browser.close()
            site.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
