// The page around the game: checks for WebGL 2, fetches the asset library
// with a progress bar, mounts the saved-progress folder on IndexedDB, turns
// URL parameters into launch options, and starts the program.
//
// URL parameters (for testing, like the desktop's command line):
//   seed=N          --random-seed N
//   virtual-time=1  --virtual-time
//   frames=N        --frames N
//   input=FILE      --input with a script fetched from the site
//   debug=1         the game's developer console
(function () {
  "use strict";
  const params = new URLSearchParams(location.search);
  const loading = document.getElementById("loading");
  const progress = document.getElementById("progress");
  const loadingText = document.getElementById("loading-text");
  const log = [];

  function showFailure(title, text) {
    loading.hidden = true;
    document.getElementById("canvas").hidden = true;
    document.getElementById("failure-title").textContent = title;
    document.getElementById("failure-text").textContent = text;
    document.getElementById("failure").hidden = false;
  }

  function hasWebGL2() {
    try {
      const gl = document.createElement("canvas").getContext("webgl2");
      if (!gl) return false;
      const lose = gl.getExtension("WEBGL_lose_context");
      if (lose) lose.loseContext();  // the probe's context is not kept
      return true;
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL2()) {
    showFailure("Gulpo cannot start here",
                "This browser cannot draw the game: it needs WebGL 2, which this browser or device does not " +
                "offer (or has switched off). Try an up-to-date Chrome, Firefox, Edge or Safari, or turn on " +
                "hardware acceleration in the browser's settings.");
    return;
  }

  const args = [];
  if (params.has("seed")) args.push("--random-seed", params.get("seed"));
  if (params.get("virtual-time") === "1") args.push("--virtual-time");
  if (params.has("frames")) args.push("--frames", params.get("frames"));
  if (params.has("input")) args.push("--input", "/input-script.txt");

  // Fetches a file of the site with progress; resolves to its bytes.
  async function fetchWithProgress(url, onProgress) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    const total = Number(response.headers.get("Content-Length")) || 0;
    if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const bytes = new Uint8Array(total);
    let got = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (got + value.length > bytes.length) throw new Error(url + ": longer than announced");
      bytes.set(value, got);
      got += value.length;
      onProgress(got / total);
    }
    return got === total ? bytes : bytes.subarray(0, got);
  }

  // Saved progress lives in memory and is copied to IndexedDB after each
  // save, one copy at a time (IDBFS writes a copy in one transaction).
  const STORE = "/persistent";
  let storeRefused = false;
  let persisting = false;
  let persistAgain = false;
  function persistStore() {
    if (storeRefused) return;
    if (persisting) {
      persistAgain = true;
      return;
    }
    persisting = true;
    FS.syncfs(false, function (error) {
      persisting = false;
      if (error) refuseStore(error);
      if (persistAgain) {
        persistAgain = false;
        persistStore();
      }
    });
  }
  function refuseStore(error) {
    if (storeRefused) return;
    storeRefused = true;
    const line = "Saving is off: this browser refused its storage (" + (error && error.message || error) +
                 "); the game plays without keeping progress";
    log.push(line);
    console.warn(line);
  }

  window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: args,
    gulpoLog: log,
    gulpoPersistStore: persistStore,
    gulpoStartFailed: function (reason) { showFailure("Gulpo cannot start here", "The game cannot start: " + reason + "."); },
    print: function (text) { log.push(text); console.log(text); },
    printErr: function (text) { log.push(text); console.warn(text); },
    preRun: [function () {
      ENV.XDG_DATA_HOME = STORE;
      FS.mkdir(STORE);
      try {
        FS.mount(IDBFS, {}, STORE);
      } catch (e) {
        refuseStore(e);
      }
      Module.addRunDependency("store");
      try {
        FS.syncfs(true, function (error) {
          if (error) refuseStore(error);
          Module.removeRunDependency("store");
        });
      } catch (e) {
        refuseStore(e);
        Module.removeRunDependency("store");
      }
      Module.addRunDependency("library");
      const library = fetchWithProgress("GulpoAssets.swg", function (f) { progress.value = f; });
      const script = params.has("input") ? fetch(params.get("input")).then((r) => r.text()) : Promise.resolve(null);
      Promise.all([library, script]).then(function ([bytes, text]) {
        FS.writeFile("/GulpoAssets.swg", bytes);
        if (text !== null) FS.writeFile("/input-script.txt", text);
        // The desktop's localParams.cfg beside the program, which start-up reads.
        if (params.get("debug") === "1") FS.writeFile("/localParams.cfg", "debug=1");
        progress.value = 1;
        Module.removeRunDependency("library");
      }, function (error) {
        showFailure("Gulpo could not load", "The game's pictures and sounds could not be fetched (" + error.message +
                    "). Check the connection and reload the page.");
      });
    }],
    onRuntimeInitialized: function () {
      loading.hidden = true;
      document.getElementById("canvas").focus();
    },
  };

  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(function (e) { console.log("No offline copy: " + e); });
  }
  loadingText.textContent = "Loading the game…";
  const program = document.createElement("script");
  program.src = "gulpo.js";
  program.onerror = function () {
    showFailure("Gulpo could not load", "The game's program could not be fetched. Check the connection and reload the page.");
  };
  document.body.appendChild(program);
})();
