// Runs inside the game's module before main: the saved progress from the browser's storage, the
// tab lock, the page's hooks for the game (persist, events, frames) and window.delve for tests.
(function () {
  var delve = (window.delve = window.delve || {});
  delve.frames = 0;
  delve.time = 0;
  delve.events = [];
  delve.frameIntervals = [];
  delve.workMs = [];
  // Of each frame's work, the autopilot's planning (?autoplay), which no player's frame pays.
  delve.pilotMs = [];
  delve.stopped = null;
  delve.persisted = 0;
  delve.persistFailing = false;
  delve.startedAt = performance.now();
  delve.firstFrameAt = null;
  delve.firstMineFrameAt = null;
  delve.sizeChangedAt = 0;
  // {scene, time}: the game stops stepping once that scene's clock reaches `time` (a test sets it
  // before the page loads, then moves it on after each touch it sends); null plays on.
  delve.hold = delve.hold || null;
  delve.holding = false;

  Module["preRun"] = Module["preRun"] || [];
  Module["preRun"].push(function () {
    // One tab at a time: the second is told the game is open elsewhere (DataFolderLockWeb.cpp).
    if (navigator.locks && navigator.locks.request) {
      addRunDependency("delve-tab-lock");
      navigator.locks
        .request("delve-data", { ifAvailable: true }, function (lock) {
          Module["delveTabLock"] = lock ? 1 : 0;
          removeRunDependency("delve-tab-lock");
          // Held until the page goes away.
          return lock ? new Promise(function () {}) : null;
        })
        .catch(function () {
          removeRunDependency("delve-tab-lock");
        });
    }
    // The saved progress lives in IndexedDB; the game reads it from /data once it is copied in.
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    addRunDependency("delve-load-saves");
    FS.syncfs(true, function (err) {
      if (err) console.error("delve: cannot read the saved progress: " + err);
      removeRunDependency("delve-load-saves");
    });
  });

  // Copies /data to IndexedDB. One copy at a time; a write during a copy asks for one more, so the
  // stored state is always one the game reached, at most the last moment's writes behind.
  var persisting = false;
  var again = false;
  Module["delvePersist"] = function () {
    if (persisting) {
      again = true;
      return;
    }
    persisting = true;
    FS.syncfs(false, function (err) {
      persisting = false;
      delve.persistFailing = !!err;
      Module["delvePersistFailing"] = !!err;
      if (err) console.error("delve: saving to the browser's storage failed: " + err);
      else delve.persisted++;
      if (again) {
        again = false;
        Module["delvePersist"]();
      }
    });
  };
  Module["delvePersistFailing"] = false;
  // A tab being closed or hidden may never come back: copy what is there.
  window.addEventListener("pagehide", function () {
    Module["delvePersist"]();
  });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") Module["delvePersist"]();
  });

  Module["delveEvent"] = function (name, frame, time) {
    delve.events.push({ name: name, frame: frame, time: time });
  };
  Module["delveHold"] = function (scene, sceneTime) {
    var hold = delve.hold;
    delve.holding = !!hold && scene === hold.scene && sceneTime >= hold.time;
    return delve.holding;
  };
  Module["delveFrame"] = function (frames, time, intervalMs, workMs, pilotMs, width, height, scene,
                                   sceneTime, budget) {
    delve.scene = scene;
    delve.sceneTime = sceneTime;
    delve.budget = budget;
    if (delve.firstMineFrameAt === null && scene === "scenes/game.json")
      delve.firstMineFrameAt = performance.now();
    if (delve.firstFrameAt === null) delve.firstFrameAt = performance.now();
    delve.frames = frames;
    delve.time = time;
    if (width !== delve.width || height !== delve.height)
      delve.sizeChangedAt = delve.frameIntervals.length;  // the drawing size's last change
    delve.width = width;
    delve.height = height;
    if (intervalMs > 0) delve.frameIntervals.push(intervalMs);
    delve.workMs.push(workMs);
    delve.pilotMs.push(pilotMs);
    // A few minutes of frames at most.
    if (delve.frameIntervals.length > 20000) {
      delve.frameIntervals.splice(0, 10000);
      delve.workMs.splice(0, 10000);
      delve.pilotMs.splice(0, 10000);
      delve.sizeChangedAt = Math.max(0, delve.sizeChangedAt - 10000);
    }
  };
  Module["delveStopped"] = function (text, code) {
    delve.stopped = { text: text, code: code };
    var box = document.getElementById("message");
    if (box && code !== 0) {
      box.textContent = text;
      box.style.display = "flex";
    }
  };
  delve.memoryBytes = function () {
    return wasmMemory.buffer.byteLength;
  };
  delve.report = function () {
    return JSON.parse(UTF8ToString(Module["_delve_report"]()));
  };

  // Browsers start sound only from a gesture; Chromium accepts the end of a touch, not its start.
  function unlockAudio() {
    var sdl = Module["SDL2"];
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  ["touchend", "mouseup", "keydown"].forEach(function (type) {
    window.addEventListener(type, unlockAudio, true);
  });
})();
