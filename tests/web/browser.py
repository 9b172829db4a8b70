"""Headless Chromium over the DevTools protocol (python3-websocket), and the page server: what the
browser tests and the browser benchmark drive the game through."""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

import websocket

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Server:
    """tools/web/serve.py on 127.0.0.1 and a free port; stop() takes the site off the network."""

    def __init__(self, site):
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tools/web/serve.py"), "--port", "0", site],
            stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("serving"):
            raise RuntimeError("the page server did not start: " + line)
        self.url = line.split(" on ")[1].strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """One headless Chromium with a fresh profile. `cpus` pins it (taskset) for measurements."""

    def __init__(self, cpus=None):
        self.profile = tempfile.mkdtemp(prefix="delve-chromium-")
        exe = find_chromium()
        if exe is None:
            raise RuntimeError("no chromium on PATH")
        args = [exe, "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-quic",
                "--disable-features=Translate,MediaRouter", "--mute-audio",
                "--autoplay-policy=user-gesture-required", "--remote-debugging-port=0",
                "--remote-allow-origins=*", "--user-data-dir=" + self.profile, "about:blank"]
        # Chromium's sandbox cannot start as root; everywhere else it stays on.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        if cpus:
            args = ["taskset", "-c", cpus] + args
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("chromium did not open its DevTools port")
            time.sleep(0.05)
        with open(port_file) as f:
            port = f.readline().strip()
        info = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version"))
        self.ws = websocket.create_connection(info["webSocketDebuggerUrl"], timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []

    def post(self, method, params=None, session=None):
        """Sends a command without waiting for its answer (one that may never come: Page.crash)."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.ws.send(json.dumps(message))

    def wait_event(self, method, session=None, timeout=60):
        """The next event `method` (of `session`'s page, when given), kept or still to come."""
        def matches(event):
            return event.get("method") == method and (session is None or
                                                     event.get("sessionId") == session)
        deadline = time.time() + timeout
        while True:
            for i, event in enumerate(self.events):
                if matches(event):
                    del self.events[i]
                    return event.get("params", {})
            if time.time() > deadline:
                raise TimeoutError(f"no {method} within {timeout} s")
            self.ws.settimeout(max(0.1, deadline - time.time()))
            try:
                message = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                continue
            if "method" in message:
                self.events.append(message)
                del self.events[:-2000]

    # A command's answer is waited for this long: a browser sharing a machine loaded many times
    # over has been seen to answer nothing for over a minute and then go on.
    ANSWER_TIMEOUT = 300

    def send(self, method, params=None, session=None, timeout=ANSWER_TIMEOUT):
        self.post(method, params, session)
        deadline = time.time() + timeout
        while True:
            self.ws.settimeout(max(0.1, deadline - time.time()))
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)
                del self.events[:-2000]
            if time.time() > deadline:
                raise TimeoutError(method)

    def new_context(self):
        """An isolated profile inside the browser: its own storage, service workers and locks."""
        return self.send("Target.createBrowserContext")["browserContextId"]

    def open(self, url, context, width, height, ratio, touch=True, before=None):
        """A page of `context` at a phone's size; `before` runs ahead of the page's own scripts."""
        target = self.send("Target.createTarget", {"url": "about:blank",
                                                    "browserContextId": context})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        page.emulate(width, height, ratio, touch)
        if before:
            page.before = page.send("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": before})["identifier"]
        page.navigate(url)
        return page

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.before = None
        self.send("Page.enable")
        self.send("Runtime.enable")

    def send(self, method, params=None, timeout=Browser.ANSWER_TIMEOUT):
        return self.browser.send(method, params, self.session, timeout)

    def emulate(self, width, height, ratio, touch):
        self.width, self.height = width, height
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": ratio,
                   "mobile": True, "screenOrientation": {
                       "type": "portraitPrimary" if height >= width else "landscapePrimary",
                       "angle": 0 if height >= width else 90}})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def forget_before(self):
        """Later loads of the page run without the script `open` was given."""
        if self.before:
            self.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": self.before})
            self.before = None

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def reload(self, timeout=30):
        """Reloads and returns once the new document is there (the old one's state is gone)."""
        self.eval("window.__delveOldDocument = true")
        self.send("Page.reload", {"ignoreCache": False})
        self.wait_for("window.__delveOldDocument === undefined", timeout, "the reloaded page")

    def eval(self, expression, timeout=Browser.ANSWER_TIMEOUT):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')} "
                               f"{result['exceptionDetails'].get('exception', {}).get('description', '')}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what=None, poll=0.05, progress=None):
        """Polls `expression` until it is true. With `progress` (an expression such as the frame
        count), `timeout` counts from its last change: a slow machine is waited for as long as
        the page moves on."""
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            try:
                value = self.eval(expression)
                if progress is not None:
                    now = self.eval(progress)
                    if now != last:
                        last, deadline = now, time.time() + timeout
            except RuntimeError:
                value = None  # the page is still loading
            if value:
                return value
            time.sleep(poll)
        raise TimeoutError(f"{what or expression} within {timeout} s"
                           f"{' of no progress' if progress else ''}; page says "
                           f"{self.eval('JSON.stringify(window.delve && window.delve.stopped)')}")

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd or touchCancel; points: [(id, x, y)] in CSS px."""
        self.send("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                            for (i, x, y) in points]})

    def screenshot(self):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        return base64.b64decode(data)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})


def png_pixels(data):
    """(width, height, rows of RGB(A) tuples) of an 8-bit RGB or RGBA PNG, without libraries."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "only 8-bit RGB/RGBA"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]
