// The page around Hillvane Drive: its loading bar for the download, the tip, the
// message when the browser cannot run the game, and the Module object the game's
// script reads when it loads.
(function () {
  "use strict";

  // The part of the bar that stands for the download; the game's own loading
  // screen fills the rest while it builds the world.
  var WEB_SHARE = 0.6;
  var GAME_UP_LATEST_MS = 5000;

  // The game's own tips, word for word: the game shows the page's choice.
  var TIPS = [
    "Hold Shift for turbo on the straights.",
    "Press F to get out and walk. F again by the car to get back in.",
    "Press R to return to the road if you get stuck.",
    "Mouse wheel zooms the camera in and out.",
    "Naini Lake has boats for hire at the docks.",
    "Stop at a taxi stand to earn coins as a driver.",
    "The whole climb is 33.9 km of real road.",
    "Tap the corner map to open the big map."
  ];
  var KEY_TIPS = 4; // the first four name keys: not for touch screens

  var canvas = document.getElementById("canvas");
  var boot = document.getElementById("boot");
  var fill = document.getElementById("bar-fill");
  var car = document.getElementById("car");
  var percent = document.getElementById("percent");
  var label = document.getElementById("label");
  var tipLine = document.getElementById("tip");

  var touch = ("ontouchstart" in window) || (navigator.maxTouchPoints || 0) > 0;
  var first = touch ? KEY_TIPS : 0;
  window.hvTip = TIPS[first + Math.floor(Math.random() * (TIPS.length - first))];
  tipLine.textContent = "Tip:  " + window.hvTip;

  (function makeStars() {
    var box = document.getElementById("stars");
    var seed = 1943;
    function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647; }
    for (var i = 0; i < 70; i++) {
      var s = document.createElement("div");
      var z = rnd();
      var size = (0.8 + 1.1 * z) * 2;
      s.className = "star";
      s.style.left = (rnd() * 100) + "%";
      s.style.top = (rnd() * 100) + "%";
      s.style.width = s.style.height = size + "px";
      s.style.animationDuration = (1.5 + 3 * (1 - z)) + "s";
      s.style.animationDelay = (-rnd() * 4) + "s";
      box.appendChild(s);
    }
  })();

  var shown = 0;
  function setBar(fraction) {
    fraction = Math.max(0, Math.min(1, fraction));
    if (fraction < shown) return; // the bar never goes back
    shown = fraction;
    var p = WEB_SHARE * fraction;
    fill.style.width = (p * 100) + "%";
    car.style.left = (p * 100) + "%";
    percent.textContent = Math.floor(p * 100 + 0.0001) + "%";
  }

  function showProblem(text) {
    document.getElementById("problem-text").textContent = text;
    document.getElementById("problem").hidden = false;
    boot.classList.add("gone");
  }

  // The game calls this once, when its own loading screen is up.
  var up = false;
  window.hvGameUp = function () {
    if (up) return;
    up = true;
    setBar(1);
    boot.classList.add("gone");
    setTimeout(function () { boot.style.display = "none"; }, 600);
    try { canvas.focus(); } catch (e) {}
  };

  function webgl2() {
    try {
      var c = document.createElement("canvas");
      return !!(window.WebGL2RenderingContext && c.getContext("webgl2"));
    } catch (e) {
      return false;
    }
  }

  var totalDeps = 0;
  window.Module = {
    canvas: canvas,
    print: function () {
      console.log(Array.prototype.slice.call(arguments).join(" "));
    },
    // The game writes every log line to stderr, tagged by its level.
    printErr: function () {
      var line = Array.prototype.slice.call(arguments).join(" ");
      if (/^WARNING: /.test(line)) console.warn(line);
      else if (/^(ERROR: |Aborted|RuntimeError|exception)/.test(line)) console.error(line);
      else console.log(line);
    },
    // "Downloading data... (loaded/total)" while the package comes in.
    setStatus: function (text) {
      if (!text) return;
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
      if (m && Number(m[2]) > 0) {
        setBar(Number(m[1]) / Number(m[2]));
        label.textContent = "Downloading the hills";
      } else if (/^Running/.test(text)) {
        setBar(1);
        label.textContent = "Starting the engine";
      }
    },
    monitorRunDependencies: function (left) {
      totalDeps = Math.max(totalDeps, left);
      if (totalDeps > 0) setBar((totalDeps - left) / totalDeps);
    },
    // The game says when its own loading screen is up (hvGameUp); should that word
    // never come, the page still steps aside soon after the game has started.
    onRuntimeInitialized: function () {
      setTimeout(window.hvGameUp, GAME_UP_LATEST_MS);
    },
    onAbort: function (what) {
      showProblem("The game stopped while starting (" + String(what || "unknown reason") +
                  "). Reloading the page may help; a current browser with hardware acceleration is best.");
    }
  };

  canvas.addEventListener("pointerdown", function () { try { canvas.focus(); } catch (e) {} });
  canvas.addEventListener("webglcontextlost", function (e) {
    e.preventDefault();
    showProblem("The browser took the game's graphics away (WebGL context lost). Reload the page to drive on.");
  }, false);

  if (!webgl2()) {
    showProblem("Hillvane Drive needs WebGL 2, which this browser does not offer or has switched off. " +
                "Try a current Chrome, Edge, Firefox or Safari, and make sure hardware acceleration is on.");
    return;
  }

  label.textContent = "Downloading the hills";
  var script = document.createElement("script");
  script.src = "hillvane.js";
  script.async = true;
  script.onerror = function () {
    showProblem("The game's files could not be downloaded. Check the connection and reload the page.");
  };
  document.body.appendChild(script);
})();
