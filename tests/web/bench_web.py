#!/usr/bin/python3
"""Figures of the browser build in headless Chromium (pinned with taskset), printed, never
asserted: bench_web.py SITE_DIR [SECONDS] [CPUS] [PAGE]

  download    every file the page loads, gzipped
  first frame the first frame of the mine, after navigation
  frame CPU   the game's own work a frame (median, p99; the autopilot's planning taken out and
              shown apart: no player's frame pays it), and the frame intervals (median, p99, max)
              at the drawing size the pixel budget chose, over SECONDS of autopilot play
  long frames the intervals over 50 ms: all of them, those once the drawing size had settled,
              and in how many of those the game's own work took over 50 ms, or over half the
              interval (the rest waited on the browser: compositing and the GPU process,
              SwiftShader's software rendering here)
  memory      the wasm heap at the end

CPUS (taskset's list, default 10-13) should be cores nothing else runs on for the figures to mean
much; the machine's load average is printed with them. PAGE adds the page's own parameters, e.g.
"&instancing=native" (batches drawn instanced even on a software renderer) or "&pixels=100000"
(the drawing size held at that budget)."""
import gzip
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser as b  # noqa: E402

PAGE_FILES = ["index.html", "delve.js", "delve.wasm", "delve.data", "sw.js", "manifest.webmanifest"]


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def process_cpu(root_pid):
    """CPU seconds so far of Chromium's processes by kind (browser, renderer, gpu-process, ...),
    from /proc: where the machine's time per frame goes, whatever else the machine runs."""
    ticks = os.sysconf("SC_CLK_TCK")
    parents, cpu, kinds = {}, {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read()  # Chromium rewrites its own into one string
        except OSError:
            continue
        pid = int(entry)
        parents[pid] = int(fields[1])
        cpu[pid] = (int(fields[11]) + int(fields[12])) / ticks
        kind = re.search(rb"--type=([\w-]+)", args)
        kinds[pid] = kind.group(1).decode() if kind else "browser"
    totals = {}
    for pid in cpu:
        p = pid
        while p in parents and p != root_pid:
            p = parents[p]
        if p == root_pid:
            totals[kinds[pid]] = totals.get(kinds[pid], 0.0) + cpu[pid]
    return totals


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(b.ROOT, "build/web")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    cpus = sys.argv[3] if len(sys.argv) > 3 else "10-13"
    extra = sys.argv[4] if len(sys.argv) > 4 else ""
    total = 0
    for name in PAGE_FILES:
        with open(os.path.join(site, name), "rb") as f:
            size = len(gzip.compress(f.read(), 9))
        total += size
        print(f"download {name:22s} {size / 1048576:6.2f} MB gzipped")
    print(f"download total                 {total / 1048576:6.2f} MB gzipped")

    print(f"machine load average           {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores, "
          f"chromium on cores {cpus}")
    server = b.Server(site)
    browser = b.Browser(cpus=cpus)
    try:
        page = browser.open(server.url + "index.html?autoplay&seed=1&nosw" + extra,
                            browser.new_context(), 412, 915, 2.625)
        page.wait_for("window.delve && delve.scene === 'scenes/game.json' && delve.frames > 0", 60,
                      "the mine")
        # The page's clock starts at navigation (performance.now() is 0 there).
        first = page.eval("delve.firstMineFrameAt")
        print(f"first frame of the mine        {first / 1000:6.2f} s after navigation")
        page.eval("delve.frameIntervals.length = 0; delve.workMs.length = 0; "
                  "delve.pilotMs.length = 0; delve.sizeChangedAt = 0")
        cpu_before = process_cpu(browser.proc.pid)
        time.sleep(seconds)
        cpu_after = process_cpu(browser.proc.pid)
        intervals = page.eval("delve.frameIntervals")
        pilot = page.eval("delve.pilotMs")
        work = [w - p for w, p in zip(page.eval("delve.workMs"), pilot)]
        settled = page.eval("delve.sizeChangedAt") + 2  # the change's own frame, and the next
        w, h = page.eval("delve.width"), page.eval("delve.height")
        print(f"drawing size                   {w}x{h} (pixel budget {page.eval('delve.budget')})")
        print(f"renderer                       {page.eval('delve.renderer')}, small instances "
              f"{'unrolled' if page.eval('delve.unrolled') else 'instanced'}")
        print(f"frames                         {len(intervals)} in {seconds:.0f} s")
        print(f"frame work (game CPU) ms       median {percentile(work, 0.5):.2f}  "
              f"p99 {percentile(work, 0.99):.2f}  max {max(work):.2f}")
        print(f"autopilot's planning ms        median {percentile(pilot, 0.5):.2f}  "
              f"p99 {percentile(pilot, 0.99):.2f}  max {max(pilot):.2f}")
        print(f"frame interval ms              median {percentile(intervals, 0.5):.1f}  "
              f"p99 {percentile(intervals, 0.99):.1f}  max {max(intervals):.1f}  "
              f"over 50 ms: {sum(1 for v in intervals if v > 50)}")
        # intervals[i] runs from the start of the frame whose work is work[i - 1] to the next one's.
        late = [i for i in range(max(settled, 1), len(intervals)) if intervals[i] > 50]
        ours = [i for i in late if work[i - 1] > 50]
        most = [i for i in late if work[i - 1] > intervals[i] / 2]
        print(f"once the size settled          {len(intervals) - min(settled, len(intervals))} frames "
              f"(from frame {settled}), over 50 ms: {len(late)}; the game's own work was over 50 ms "
              f"in {len(ours)} of them, over half the interval in {len(most)}")
        frames = max(1, len(intervals))
        spent = {k: cpu_after[k] - cpu_before.get(k, 0.0) for k in cpu_after}
        print("CPU a frame, by process        " + "  ".join(
            f"{k} {v * 1000 / frames:.1f} ms" for k, v in sorted(spent.items(), key=lambda kv: -kv[1])
            if v > 0))
        print(f"wasm memory                    {page.eval('delve.memoryBytes()') / 1048576:.0f} MB")
    finally:
        browser.close()
        server.stop()


if __name__ == "__main__":
    main()
