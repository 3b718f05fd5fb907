// The page around the program: it downloads and compiles the WebAssembly
// once, runs the program (a new instance of it for every run), draws the
// pictures it holds on the canvas at the browser's animation frames, and
// hands it the page's keys.
'use strict';
(function () {
  var canvas = document.getElementById('screen');
  var message = document.getElementById('message');
  var fullScreenButton = document.getElementById('full-screen');
  var context = canvas.getContext('2d', { alpha: false });
  // The picture on view at its own size; the canvas shows it scaled.
  var picture = document.createElement('canvas');
  var pictureContext = picture.getContext('2d');

  var compiled = null;   // the compiled module, kept for later runs
  var run = null;        // the running instance
  var state = 'loading'; // loading, running, ended, failed
  var pending = null;    // the latest picture put up and not yet drawn
  var frameAsked = false;
  var waiting = null;    // the program's wait, while it waits
  var onView = { held: 0, width: 0, height: 0, drawnAt: 0 };
  var pictures = 0;      // pictures put up by all runs
  var runs = 0;

  function say(text) {
    message.textContent = text;
    message.hidden = false;
  }

  function fail(text) {
    state = 'failed';
    run = null;
    say(text);
  }

  // The largest 4:3 rectangle that fits, centred: the window's letterbox.
  function letterbox(width, height) {
    var w, h;
    if (width * 3 <= height * 4) {
      w = width;
      h = Math.floor(width * 3 / 4);
    } else {
      h = height;
      w = Math.floor(height * 4 / 3);
    }
    return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w: w, h: h };
  }

  function paint() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (!picture.width) return;
    var r = letterbox(canvas.width, canvas.height);
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, r.x, r.y, r.w, r.h);
  }

  function drawFrame() {
    frameAsked = false;
    if (!pending) return;
    var p = pending;
    pending = null;
    if (picture.width !== p.width || picture.height !== p.height) {
      picture.width = p.width;
      picture.height = p.height;
    }
    var pixels = new Uint8ClampedArray(p.memory, p.at, p.width * p.height * 4);
    pictureContext.putImageData(new ImageData(pixels, p.width, p.height), 0, 0);
    onView = { held: p.held, width: p.width, height: p.height, drawnAt: performance.now() };
    paint();
  }

  // The canvas in device pixels, so that every picture pixel is a whole
  // block of them wherever it can be.
  function fitCanvas(width, height) {
    if (canvas.width === width && canvas.height === height) return;
    canvas.width = width;
    canvas.height = height;
    paint();
  }
  if (typeof ResizeObserver === 'function') {
    var observer = new ResizeObserver(function (entries) {
      var entry = entries[entries.length - 1];
      var ratio = window.devicePixelRatio || 1;
      var width = Math.round(entry.contentRect.width * ratio);
      var height = Math.round(entry.contentRect.height * ratio);
      // The exact device pixels where the browser knows them (an emulated
      // pixel ratio leaves them out: then the rounded size holds).
      var box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box && Math.abs(box.inlineSize - width) <= 1 && Math.abs(box.blockSize - height) <= 1) {
        width = box.inlineSize;
        height = box.blockSize;
      }
      fitCanvas(width, height);
    });
    // Device pixels change with the pixel ratio (zoom, another screen) too.
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (e) {
      observer.observe(canvas);
    }
  } else {
    var resized = function () {
      var ratio = window.devicePixelRatio || 1;
      fitCanvas(Math.round(canvas.clientWidth * ratio), Math.round(canvas.clientHeight * ratio));
    };
    window.addEventListener('resize', resized);
    resized();
  }

  // What the program asks of the page (page_library.js).
  var page = {
    // A picture the program holds: drawn at the next animation frame. One
    // that a later picture replaces before that frame is never drawn.
    show: function (memory, at, width, height, held) {
      pending = { memory: memory, at: at, width: width, height: height, held: held };
      ++pictures;
      var hook = window.starfieldTest.onPicture;
      if (hook) hook(new Uint8Array(memory, at, width * height * 4), width, height, held);
      if (!frameAsked) {
        frameAsked = true;
        requestAnimationFrame(drawFrame);
      }
    },
    wait: function (ms, wakeOnKey, wakeUp) {
      var entry = { wakeOnKey: wakeOnKey, timer: 0, timeUp: false };
      entry.wake = function () {
        if (waiting !== entry) return;
        waiting = null;
        clearTimeout(entry.timer);
        wakeUp();
      };
      waiting = entry;
      entry.timer = setTimeout(function () {
        entry.timeUp = true;
        // A hidden page neither runs ahead nor piles up work: the program
        // stays in its wait until the page is seen again.
        if (!document.hidden) entry.wake();
      }, ms);
    },
    ended: function () {
      state = 'ended';
      run = null;
      waiting = null;
    },
    refuse: function (text) {
      fail(text);
    },
    report: function (text) {
      say(message.hidden ? text.trim() : message.textContent + text.replace(/\r/g, ''));
    },
  };

  document.addEventListener('visibilitychange', function () {
    if (!document.hidden && waiting && waiting.timeUp) waiting.wake();
  });

  function isModifier(key) {
    return key === 'Shift' || key === 'Control' || key === 'Alt' || key === 'Meta' ||
           key === 'AltGraph' || key === 'CapsLock' || key === 'NumLock' || key === 'OS';
  }

  function toggleFullScreen() {
    var root = document.documentElement;
    if (document.fullscreenElement) {
      if (document.exitFullscreen) document.exitFullscreen().catch(function () {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(function () {});
    }
  }

  document.addEventListener('keydown', function (event) {
    if (state === 'ended') {
      if (!event.repeat && !isModifier(event.key)) {
        event.preventDefault();
        start();
      }
      return;
    }
    if (!run) return;
    // AltGr (reported as Ctrl and Alt on some systems) only types.
    var held = function (name) { return event.getModifierState && event.getModifierState(name); };
    var altGraph = held('AltGraph');
    var modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGraph ? 2 : 0) |
                    (event.altKey && !altGraph ? 4 : 0) | (held('NumLock') ? 8 : 0) |
                    (event.repeat ? 16 : 0);
    var result = run.pressKey(event.code || '', event.key || '', modifiers);
    if (result === 0) return;
    // The browser's own keys stay its own: reload, full screen, developer tools.
    var browsers = event.key === 'F5' || event.key === 'F11' || event.key === 'F12';
    if (!browsers) event.preventDefault();
    if (result === 2) {
      toggleFullScreen();
    } else if (waiting && waiting.wakeOnKey) {
      waiting.wake();
    }
  });

  canvas.addEventListener('click', function () {
    canvas.focus();
    if (state === 'ended') start();
  });
  fullScreenButton.addEventListener('click', function () {
    toggleFullScreen();
    canvas.focus();
  });
  // The button is on view while the pointer moves, and leaves the picture
  // alone a few seconds after it stops.
  var buttonTimer = 0;
  function showButton() {
    fullScreenButton.hidden = false;
    clearTimeout(buttonTimer);
    buttonTimer = setTimeout(function () { fullScreenButton.hidden = true; }, 3000);
  }
  document.addEventListener('pointermove', showButton);
  showButton();

  function queryTail() {
    return location.search.replace(/^\?/, '');
  }

  function start() {
    ++runs;
    state = 'running';
    message.hidden = true;
    waiting = null;
    createStarfield({
      arguments: [queryTail()],
      page: page,
      instantiateWasm: function (imports, done) {
        WebAssembly.instantiate(compiled, imports).then(function (instance) {
          done(instance, compiled);
        }, function (error) {
          fail('The star field could not start: ' + error);
        });
        return {};
      },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.warn(text); },
      onAbort: function (what) { fail('The star field stopped: ' + what); },
    }).then(function (instance) {
      if (state === 'running') run = instance;
    }, function (error) {
      fail('The star field could not start: ' + error);
    });
  }

  // For the tests and the benchmark: what is on view, and every picture
  // put up (onPicture, when a test sets it).
  window.starfieldTest = {
    onPicture: null,
    state: function () { return state; },
    pictures: function () { return pictures; },
    runs: function () { return runs; },
    onView: function () { return onView; },
    // The picture on view as RGBA bytes, base64.
    viewPixels: function () {
      if (!picture.width) return '';
      var data = pictureContext.getImageData(0, 0, picture.width, picture.height).data;
      var text = '';
      for (var i = 0; i < data.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      }
      return btoa(text);
    },
  };

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This page needs WebAssembly, which this browser does not have or has switched off.');
    return;
  }

  function download(url) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': HTTP ' + response.status + ' ' + response.statusText);
      return response;
    }, function (error) {
      throw new Error(url + ': ' + error.message);
    });
  }

  function compile(response) {
    var type = response.headers.get('Content-Type') || '';
    if (WebAssembly.compileStreaming && type.split(';')[0] === 'application/wasm') {
      return WebAssembly.compileStreaming(response);
    }
    return response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
  }

  var script = new Promise(function (resolve, reject) {
    var element = document.createElement('script');
    element.src = 'starfield.js';
    element.onload = resolve;
    element.onerror = function () { reject(new Error('starfield.js could not be loaded')); };
    document.head.appendChild(element);
  });
  var module = download('starfield.wasm').then(compile);
  Promise.all([module, script]).then(function (done) {
    compiled = done[0];
    if (typeof createStarfield !== 'function') throw new Error('starfield.js is not the program');
    start();
  }).catch(function (error) {
    fail('The star field could not be loaded (' + error.message + ').');
  });
})();
