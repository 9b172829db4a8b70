#!/usr/bin/python3
"""The browser build played in headless Chromium at phone sizes with touch:

  run_web_tests.py SITE_DIR [TEST...]

Level 1 from the touches of the desktop's input script to a purchase and a win, a screenshot of
the lit level, progress kept across a reload, a tab killed in the middle of copying a save, a
second tab refused, the autopilot winning levels 1-3, the other phone sizes, and a reload with the
server gone (the service worker's copy). The
page's window.delve (web/pre.js) tells what happened; nothing is read from pixels but the check
that the picture is not blank."""
import base64
import gzip
import hashlib
import hmac
import http.server
import json
import os
import shutil
import sqlite3
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser as b  # noqa: E402

SCRIPT = os.path.join(b.ROOT, "tests/app/e2e/scripts/level1_loop.txt")
# The size the desktop's scripts were written for.
SCRIPT_W, SCRIPT_H = 540, 960
PHONE = (412, 915, 2.625)
SMALL_PHONE = (360, 800, 3.0)
LANDSCAPE = (915, 412, 2.625)
GAME_ROOM = "scenes/game.json"


def load_script(path):
    """The desktop's input script (engine/input/InputScript.h): timed down/move/up lines."""
    events = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[1] not in ("down", "move", "up") or len(words) != 5:
                raise ValueError(f"{path}:{number}: only down/move/up lines are played here")
            events.append((float(words[0]), words[1], int(words[2]), float(words[3]),
                           float(words[4])))
    return events


class ScriptTouches:
    """Turns script pixels (bottom-left origin, a 540 x 960 screen) into CSS pixels of the page. A
    touch goes down at the same share of the screen (buttons sit where the layout put them), and
    moves by the same offset scaled evenly, so a joystick stroke keeps its direction."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.scale = height / SCRIPT_H
        self.downs = {}

    def place(self, action, finger, x, y):
        if action == "down":
            at = (x / SCRIPT_W * self.width, self.height - y / SCRIPT_H * self.height)
            self.downs[finger] = ((x, y), at)
            return at
        (x0, y0), (cx, cy) = self.downs[finger]
        return (cx + (x - x0) * self.scale, cy - (y - y0) * self.scale)


# Counts the touch events the page has received (the test waits for each to arrive).
COUNT_TOUCHES = """(() => {
  delve.touchesSeen = 0;
  for (const kind of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    window.addEventListener(kind, () => delve.touchesSeen++, true);
  return true;
})()"""


def wait_game(page, condition, what, game_seconds):
    """Waits for `condition` as long as the game plays on, for at most `game_seconds` of the game's
    own time: a slow machine only makes it take longer."""
    start = page.eval("delve.time")
    page.wait_for(f"({condition}) || delve.time > {start + game_seconds}", 60, what,
                  progress="delve.frames")
    assert page.eval(condition), f"{what}: not within {game_seconds} s of game time"


def hold_at(t):
    return f"delve.hold = {{scene: '{GAME_ROOM}', time: {t}}}"


def play_script(page, events, width, height):
    """Plays each touch at its time on the game room's clock (the script's own). The page holds
    the game at that moment while the touch goes in, so it lands on the same frame however slowly
    this machine runs. The page was opened holding at the room's start (hold_at(0))."""
    touches = ScriptTouches(width, height)
    held = {}
    page.eval(COUNT_TOUCHES)
    for sent, (t, action, finger, x, y) in enumerate(events, 1):
        page.eval(hold_at(t))
        page.wait_for(f"delve.holding && delve.scene === '{GAME_ROOM}' && delve.sceneTime >= {t}",
                      60, f"game time {t}", poll=0.01, progress="delve.frames")
        held[finger] = touches.place(action, finger, x, y)
        points = [(f, px, py) for f, (px, py) in held.items()]
        kind = {"down": "touchStart", "move": "touchMove", "up": "touchEnd"}[action]
        if kind == "touchEnd":
            points = [(finger, *held.pop(finger))]
        page.touch(kind, points)
        page.wait_for(f"delve.touchesSeen >= {sent}", 30, f"the touch at {t} in the page", poll=0.01)
    page.eval("delve.hold = null")


def event_seen(page, name):
    return page.eval(f"delve.events.some(e => e.name === '{name}')")


def check_lit(page, what):
    """The canvas shows the level: many colours and a spread of brightness, not one flat fill."""
    ratio = page.eval("window.devicePixelRatio")
    shot = page.send("Page.captureScreenshot", {"format": "png", "clip": {
        "x": 0, "y": 0, "width": page.width, "height": page.height, "scale": 0.25 / ratio}})
    import base64
    width, height, channels, rows = b.png_pixels(base64.b64decode(shot["data"]))
    colours, lum = set(), []
    for row in rows:
        for i in range(0, len(row), channels):
            r, g, bl = row[i], row[i + 1], row[i + 2]
            colours.add((r >> 3, g >> 3, bl >> 3))
            lum.append(0.299 * r + 0.587 * g + 0.114 * bl)
    mean = sum(lum) / len(lum)
    spread = (sum((v - mean) ** 2 for v in lum) / len(lum)) ** 0.5
    assert len(colours) >= 40 and spread >= 12 and 15 <= mean <= 240, (
        f"{what}: the picture looks blank ({len(colours)} colours, brightness {mean:.0f} "
        f"+- {spread:.0f}, {width}x{height})")


def wait_lit(page, what, timeout=30):
    """check_lit once the picture has had `timeout` seconds to come up (a fade from black)."""
    deadline = time.time() + timeout
    while True:
        try:
            return check_lit(page, what)
        except AssertionError:
            if time.time() > deadline:
                raise
            frames = page.eval("delve.frames")
            page.wait_for(f"delve.frames > {frames + 15}", 10, "frames while the level fades in")


def check_budget(page, width, height, ratio):
    w, h = page.eval("delve.width"), page.eval("delve.height")
    assert w * h <= 600000 * 1.01, f"drawing {w}x{h} is over the pixel budget"
    assert w < width * ratio and h < height * ratio, f"drawing {w}x{h} is the full device size"
    assert abs(w / h - width / height) < 0.02, f"drawing {w}x{h} does not fit a {width}x{height} screen"


class Collector:
    """A progression collector on another port: answers init and events (with the CORS answers a
    page needs), and keeps what it was sent. With `endless`, it answers events with a body that
    never ends (and no length), as a hostile collector would; with `hang`, it holds every request
    unanswered until stopped."""

    def __init__(self, endless=False, hang=False):
        self.posts = []
        collector = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def cors(self):
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.send_header("Access-Control-Allow-Methods", "POST")

            def do_OPTIONS(self):
                self.send_response(204)
                self.cors()
                self.end_headers()

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                collector.posts.append((self.path, dict(self.headers), body))
                if hang:
                    collector.released.wait(60)
                    return
                answer = json.dumps({"enabled": True, "server_ts": int(time.time())}).encode() \
                    if self.path.endswith("/init") else b"{}"
                if endless and self.path.endswith("/events"):
                    self.send_response(200)
                    self.cors()
                    self.send_header("Content-Type", "application/json")
                    self.end_headers()
                    chunk = b" " * 65536
                    try:
                        for _ in range(16384):  # 1 GiB, unless the page hangs up first
                            self.wfile.write(chunk)
                    except OSError:
                        pass
                    self.close_connection = True
                    return
                self.send_response(200)
                self.cors()
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

        self.released = threading.Event()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.released.set()
        self.server.shutdown()


# Writes a file into the page's saved folder (IndexedDB, as the page's file system keeps it).
PUT_SAVED_FILE = """new Promise((done, fail) => {
  const open = indexedDB.open('/data');
  open.onerror = () => fail(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
    tx.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 33188,
                                     contents: new TextEncoder().encode(%s)}, %s);
    tx.oncomplete = () => done(true);
    tx.onerror = () => fail(tx.error);
  };
})"""


# Keeps every state the game commits (its preferences at each copy it asks for) and, for the
# copies that finished, the newest state each one holds at least.
RECORD_SAVES = """(() => {
  const prefs = () => delve.report().preferences;
  delve.states = [prefs()];
  delve.safe = 0;
  const persist = Module.delvePersist;
  Module.delvePersist = function () { delve.states.push(prefs()); persist(); };
  const syncfs = FS.syncfs;
  FS.syncfs = function (populate, callback) {
    const reached = delve.states.length - 1;
    return syncfs.call(FS, populate, function (err) {
      if (populate === false && !err) delve.safe = Math.max(delve.safe, reached);
      callback(err);
    });
  };
  return true;
})()"""

# The next copy stops in the debugger once the progress's log is handed to IndexedDB: the page is
# then frozen in the middle of the copy, its transaction open, when the test kills it.
PAUSE_MID_COPY = """(() => {
  const store = IDBFS.storeRemoteEntry;
  IDBFS.storeRemoteEntry = function (objectStore, path) {
    const result = store.apply(this, arguments);
    if (path === '/data/prefs.sqlite-wal') debugger;
    return result;
  };
  return true;
})()"""

# Every file of the page's saved folder, base64, as IndexedDB holds it now.
READ_SAVED_FILES = """new Promise((done, fail) => {
  const open = indexedDB.open('/data');
  open.onerror = () => fail(open.error);
  open.onsuccess = () => {
    const files = {};
    const cursor = open.result.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA')
        .openCursor();
    cursor.onerror = () => fail(cursor.error);
    cursor.onsuccess = () => {
      const at = cursor.result;
      if (!at) return done(files);
      if (at.value.contents) {
        let text = '';
        for (let i = 0; i < at.value.contents.length; i += 8192)
          text += String.fromCharCode.apply(null, at.value.contents.subarray(i, i + 8192));
        files[at.key] = btoa(text);
      }
      at.continue();
    };
  };
})"""


def stored_preferences(files):
    """The saved progress in the page's stored prefs.sqlite and its log, opened as SQLite opens
    them after a crash: the pair must be whole, and its records are returned."""
    assert "/data/prefs.sqlite" in files, f"no saved progress among {sorted(files)}"
    folder = tempfile.mkdtemp(prefix="delve-web-saved-")
    try:
        for name in ("prefs.sqlite", "prefs.sqlite-wal"):
            if "/data/" + name in files:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(base64.b64decode(files["/data/" + name]))
        db = sqlite3.connect(os.path.join(folder, "prefs.sqlite"))
        try:
            check = db.execute("PRAGMA integrity_check").fetchone()[0]
            assert check == "ok", f"the stored progress is damaged: {check}"
            return dict(db.execute("SELECT key, value FROM prefs"))
        except sqlite3.DatabaseError as e:
            raise AssertionError(f"the stored progress cannot be read: {e}") from e
        finally:
            db.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def wait_playing(page, frames=30, timeout=60):
    page.wait_for(f"window.delve && delve.scene === '{GAME_ROOM}' && delve.frames >= {frames}",
                  timeout, "the game room playing")


class Suite:
    def __init__(self, site):
        self.server = b.Server(site)
        self.browser = b.Browser()
        self.results = []

    def run(self, name, fn, part=False):
        """Runs one test (or, with `part`, its first part: only a failure is reported)."""
        start = time.time()
        try:
            fn()
            if not part:
                self.results.append((name, None))
                print(f"PASS {name} ({time.time() - start:.0f} s)", flush=True)
            return True
        except Exception as e:  # one failure does not hide the others
            self.results.append((name, e))
            print(f"FAIL {name} ({time.time() - start:.0f} s): {e}", flush=True)
            traceback.print_exc()
            return False

    # Level 1 through touches, then the same profile: reload, a second tab, offline.
    def phone_level1(self):
        width, height, ratio = PHONE
        self.context = self.browser.new_context()
        # A fixed 1/60 s a frame, as the script was written for, held at the game room's start
        # until the script's first touch: the same play at any frame rate and machine load. Four
        # steps a browser frame, the last drawn: software drawing costs most of a frame here.
        page = self.browser.open(self.server.url + "index.html?dev&seed=1&fixedstep&steps=4",
                                 self.context, width, height, ratio,
                                 before=f"window.delve = {{}}; {hold_at(0)};")
        self.phone = page
        page.wait_for(f"window.delve && delve.holding && delve.scene === '{GAME_ROOM}'", 60,
                      "the game room")
        page.forget_before()
        check_budget(page, width, height, ratio)
        # SwiftShader runs each instance of an instanced draw as a draw of its own: the page
        # must recognise it and draw batches of small instances unrolled.
        renderer = page.eval("delve.renderer")
        assert "SwiftShader" in renderer and page.eval("delve.unrolled"), (
            f"small instances are not unrolled under the renderer {renderer!r}")
        play_script(page, load_script(SCRIPT), width, height)
        wait_game(page, "delve.events.some(e => e.name === 'LevelWon')", "LevelWon", 60)
        assert event_seen(page, "UpgradeBought"), "no purchase"
        # The browser lets sound start only from a gesture: the first touch's end unlocked it.
        audio = page.eval("Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state")
        assert audio == "running", f"the audio context is {audio} after the touches"
        saved = page.eval("delve.report().preferences")
        assert saved.get("Pickaxe_Durability") == 1, saved
        # The script taps NEXT LEVEL after the win: the next level is saved.
        wait_game(page, "delve.report().preferences.current_level_index === 1", "level 2 saved", 30)
        self.saved = page.eval("delve.report().preferences")
        # Level 2 is loaded and faded in on its own time: a slow machine takes seconds for it.
        wait_game(page, "delve.events.filter(e => e.name === 'OnLevelStarted').length >= 2",
                  "level 2 started", 60)
        wait_lit(page, "level 2 on the phone")

    def reload_keeps_progress(self):
        page = self.phone
        page.wait_for("delve.persisted > 0 && !delve.persistFailing", 10, "a save copied out")
        page.reload()
        wait_playing(page)
        kept = page.eval("delve.report().preferences")
        for key in ("current_level_index", "player_gems_collected", "Pickaxe_Durability"):
            assert kept.get(key) == self.saved.get(key), f"{key}: {kept.get(key)} after the reload, " \
                                                         f"{self.saved.get(key)} before"

    def second_tab_refused(self):
        width, height, ratio = PHONE
        other = self.browser.open(self.server.url + "index.html", self.context, width, height, ratio)
        try:
            stopped = other.wait_for("window.delve && delve.stopped", 30, "the second tab's answer")
            assert "open elsewhere" in stopped["text"], stopped
            assert other.eval("delve.frames") == 0, "the second tab played"
            shown = other.eval("document.getElementById('message').textContent")
            assert "open elsewhere" in shown, f"the page shows '{shown}'"
        finally:
            other.close()
        # The first tab plays on.
        frames = self.phone.eval("delve.frames")
        self.phone.wait_for(f"delve.frames > {frames + 10}", 10, "the first tab still playing")

    def offline_reload(self):
        page = self.phone
        page.wait_for("navigator.serviceWorker.controller !== null", 30, "the service worker in charge")
        self.server.stop()
        page.reload()
        wait_playing(page)
        assert page.eval("navigator.serviceWorker.controller !== null"), "not served by the worker"
        assert page.eval("delve.report().preferences.current_level_index") == 1

    # The autopilot plays its three levels in a page of its own while the other tests run.
    def autopilot_start(self):
        width, height, ratio = SMALL_PHONE
        page = self.browser.open(self.server.url + "index.html?autoplay&levels=3&seed=1&nosw",
                                 self.browser.new_context(), width, height, ratio)
        try:
            wait_playing(page, frames=5)
            check_budget(page, width, height, ratio)
            check_lit(page, "level 1 at 360x800")
        except Exception:
            page.close()
            raise
        self.autopilot = page

    def autopilot_levels_1_to_3(self):
        page = self.autopilot
        try:
            wait_game(page, "delve.report().autopilot.levelsWon >= 3", "three levels won", 900)
            levels = page.eval("delve.report().autopilot.levels")
            assert [l["level"] for l in levels[:3]] == [1, 2, 3] and all(l["won"] for l in levels[:3]), levels
        finally:
            page.close()

    def analytics_through_fetch(self):
        collector = Collector()
        width, height, ratio = PHONE
        page = self.browser.open(self.server.url + "index.html?nosw", self.browser.new_context(),
                                 width, height, ratio)
        try:
            wait_playing(page, frames=5)
            secret = "web-test-secret"
            settings = json.dumps({"analytics": {"collector_url": collector.url,
                                                 "game_key": "webkey", "secret_key": secret}})
            page.eval(PUT_SAVED_FILE % (json.dumps(settings), json.dumps("/data/settings.json")))
            page.reload()
            wait_playing(page, frames=5)
            deadline = time.time() + 30
            while time.time() < deadline and not any(
                    p.endswith("/events") for p, _, _ in collector.posts):
                time.sleep(0.1)
            paths = [p for p, _, _ in collector.posts]
            assert "/v2/webkey/init" in paths and "/v2/webkey/events" in paths, paths
            for path, headers, body in collector.posts:
                want = base64.b64encode(hmac.new(secret.encode(), body, hashlib.sha256).digest())
                assert headers.get("Authorization") == want.decode(), f"{path}: bad signature"
            assert page.eval("delve.frames") > 0 and page.eval("delve.stopped") is None
        finally:
            page.close()
            collector.stop()

    def analytics_endless_answer(self):
        """A collector answering events without end: the page refuses the answer, keeps the batch
        and sends the same events again later, and plays on."""
        collector = Collector(endless=True)
        width, height, ratio = PHONE
        page = self.browser.open(self.server.url + "index.html?nosw", self.browser.new_context(),
                                 width, height, ratio)
        try:
            wait_playing(page, frames=5)
            settings = json.dumps({"analytics": {"collector_url": collector.url,
                                                 "game_key": "webkey", "secret_key": "s"}})
            page.eval(PUT_SAVED_FILE % (json.dumps(settings), json.dumps("/data/settings.json")))
            page.reload()
            wait_playing(page, frames=5)

            def batches():
                return [json.loads(gzip.decompress(body)) for p, _, body in list(collector.posts)
                        if p.endswith("/events")]
            deadline = time.time() + 30
            while time.time() < deadline and len(batches()) < 2:
                time.sleep(0.1)
            sent = batches()
            assert len(sent) >= 2, f"{len(sent)} event posts: the refused batch was not sent again"
            assert sent[1] == sent[0], "the retry is not the refused batch"
            frames = page.eval("delve.frames")
            wait_playing(page, frames=frames + 5)
            assert page.eval("delve.stopped") is None
        finally:
            page.close()
            collector.stop()

    def analytics_services_apart(self):
        """A progression collector that never answers holds back nothing of the app events."""
        hanging, app_events = Collector(hang=True), Collector()
        width, height, ratio = PHONE
        page = self.browser.open(self.server.url + "index.html?nosw", self.browser.new_context(),
                                 width, height, ratio)
        try:
            wait_playing(page, frames=5)
            settings = json.dumps({"analytics": {
                "collector_url": hanging.url, "game_key": "webkey", "secret_key": "s",
                "app_events_url": app_events.url, "app_id": "77", "client_token": "t"}})
            page.eval(PUT_SAVED_FILE % (json.dumps(settings), json.dumps("/data/settings.json")))
            page.reload()
            wait_playing(page, frames=5)
            deadline = time.time() + 10  # well inside the hanging request's 15 s timeout
            while time.time() < deadline and not any(
                    p.endswith("/activities") for p, _, _ in app_events.posts):
                time.sleep(0.1)
            assert any(p.endswith("/init") for p, _, _ in hanging.posts), hanging.posts
            assert any(p.endswith("/77/activities") for p, _, _ in app_events.posts), \
                "no app events while the progression collector hangs"
        finally:
            page.close()
            hanging.stop()
            app_events.stop()

    def killed_mid_save(self):
        """A tab killed while a save is being copied to IndexedDB: the copy in storage is still one
        whole state the game reached, at most that last save behind."""
        width, height, ratio = PHONE
        context = self.browser.new_context()
        page = self.browser.open(self.server.url + "index.html?dev&seed=1&nosw", context, width,
                                 height, ratio)
        wait_playing(page, frames=5)
        page.eval(RECORD_SAVES)

        def tap_developer_gems(wait=True):
            # The top bar's left end, under ?dev: a tap adds gems, and each addition is saved.
            saves = page.eval("delve.states.length")
            page.touch("touchStart", [(0, 20, 20)])
            page.touch("touchEnd", [(0, 20, 20)])
            if wait:
                page.wait_for(f"delve.states.length > {saves}", 30, "the gems saved",
                              progress="delve.frames")

        for _ in range(2):
            tap_developer_gems()
            page.wait_for("delve.safe === delve.states.length - 1", 30, "the save copied out",
                          progress="delve.frames")
        copied = page.eval("delve.states[delve.safe]")
        assert copied.get("player_gems_collected", 0) > 0, copied

        page.send("Debugger.enable")
        page.send("Inspector.enable")
        page.eval(PAUSE_MID_COPY)
        # Nothing more is asked of the page: stopped in the debugger, it answers no evaluation.
        tap_developer_gems(wait=False)
        paused = self.browser.wait_event("Debugger.paused", page.session, 30)
        seen = page.send("Debugger.evaluateOnCallFrame", {
            "callFrameId": paused["callFrames"][0]["callFrameId"],
            "expression": "JSON.stringify({states: delve.states, safe: delve.safe})",
            "returnByValue": True})["result"]["value"]
        seen = json.loads(seen)
        page.browser.post("Page.crash", None, page.session)
        self.browser.wait_event("Inspector.targetCrashed", page.session, 30)
        page.close()

        # Same profile, a page of the site that is not the game: what storage holds.
        reader = self.browser.open(self.server.url + "manifest.webmanifest", context, width, height,
                                   ratio)
        try:
            reader.wait_for("document.readyState === 'complete'", 30, "the reader page")
            kept = stored_preferences(reader.eval(READ_SAVED_FILES))
            reached = seen["states"][seen["safe"]:]
            assert kept in reached, (f"storage holds {kept}, not a state reached since the last "
                                     f"finished copy: {reached}")
            # And the game starts from it.
            reader.navigate(self.server.url + "index.html?nosw")
            wait_playing(reader, frames=5)
            gems = reader.eval("delve.report().preferences.player_gems_collected")
            assert gems == kept["player_gems_collected"], f"{gems} gems after the reload, {kept}"
        finally:
            reader.close()

    def landscape(self):
        width, height, ratio = LANDSCAPE
        page = self.browser.open(self.server.url + "index.html?nosw", self.browser.new_context(),
                                 width, height, ratio)
        try:
            wait_playing(page)
            check_budget(page, width, height, ratio)
            check_lit(page, "landscape")
            # Turned to portrait, the drawing follows and the game plays on.
            page.emulate(height, width, ratio, True)
            page.wait_for("delve.height > delve.width", 10, "the drawing turned to portrait")
            frames = page.eval("delve.frames")
            page.wait_for(f"delve.frames > {frames + 10}", 10, "frames after turning")
        finally:
            page.close()

    def close(self):
        self.browser.close()
        self.server.stop()


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(b.ROOT, "build/web")
    only = set(sys.argv[2:])
    if b.find_chromium() is None:
        print("test-web: SKIPPED: no chromium could be installed on this machine")
        return 0
    suite = Suite(site)
    try:
        autopilot = not only or "autopilot_levels_1_to_3" in only
        autopilot = autopilot and suite.run("autopilot_levels_1_to_3", suite.autopilot_start, part=True)
        tests = [("landscape", suite.landscape),
                 ("analytics_through_fetch", suite.analytics_through_fetch),
                 ("analytics_endless_answer", suite.analytics_endless_answer),
                 ("analytics_services_apart", suite.analytics_services_apart),
                 ("killed_mid_save", suite.killed_mid_save),
                 ("phone_level1", suite.phone_level1)]
        # These go on from the phone's profile; offline last, as it takes the server away.
        after = [("reload_keeps_progress", suite.reload_keeps_progress),
                 ("second_tab_refused", suite.second_tab_refused),
                 ("offline_reload", suite.offline_reload)]
        for name, fn in tests:
            if not only or name in only or (name == "phone_level1" and only & {n for n, _ in after}):
                suite.run(name, fn)
        phone_ok = any(n == "phone_level1" and e is None for n, e in suite.results)
        for name, fn in after:
            if only and name not in only:
                continue
            if phone_ok:
                suite.run(name, fn)
            else:
                suite.results.append((name, "phone_level1 failed"))
                print(f"FAIL {name}: needs phone_level1", flush=True)
        if autopilot:
            suite.run("autopilot_levels_1_to_3", suite.autopilot_levels_1_to_3)
    finally:
        suite.close()
    failed = [n for n, e in suite.results if e is not None]
    print(f"test-web: {len(suite.results) - len(failed)} passed, {len(failed)} failed"
          + (f" ({', '.join(failed)})" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
