// The page around the program: it downloads and compiles the WebAssembly
// once, runs the program (a new instance of it for every run), puts the
// pictures it holds on the canvas at the browser's animation frames, and
// hands it the page's keys and taps. The program decides what a key is
// (page_keys.js); the page only says what to do next.
'use strict';
(function () {
  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  var message = document.getElementById('message');
  var hint = document.getElementById('hint');
  var note = document.getElementById('note');
  var reader = document.getElementById('reader');
  var loading = document.getElementById('loading');
  var loadingText = document.getElementById('loading-text');
  var loadingDone = document.getElementById('loading-done');
  var fullScreenButton = document.getElementById('full-screen');
  var abortButton = document.getElementById('key-n');
  var context = canvas.getContext('2d', { alpha: false });

  var compiled = null;   // the compiled module, kept for later runs
  // The instance that answers what a key is: the running one, or the last one made.
  var keys = null;
  // loading, waiting (for a first key, before a run), running, ended, failed
  var state = 'loading';
  var pending = null;    // the latest picture put up and not yet drawn
  var frameAsked = false;
  var waiting = null;    // the program's wait, while it waits
  var onView = { held: 0, width: 0, height: 0, drawnAt: 0 };
  var textScreen = true; // the picture on view is a text screen
  var atTitle = false;   // the run waits at its title screen
  var pictures = 0;      // pictures put up by all runs
  var runs = 0;
  var touched = false;   // a touch came, or the screen is a touch screen
  var reducedMotion = window.matchMedia &&
      window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  function say(text) {
    message.textContent = text;
    message.hidden = false;
  }

  function fail(text) {
    state = 'failed';
    loading.hidden = true;
    say(text);
    tell();
  }

  // The line of keys: what the keyboard (and a finger) can do now.
  function tell() {
    var tap = touched ? ' or tap' : ' or click';
    var text = '';
    if (state === 'waiting') {
      text = 'Your system asks for reduced motion, so the stars wait for you: press a key' +
             tap + ' to start them.';
    } else if (state === 'ended') {
      text = 'Press a key' + tap + ' to run again.';
    } else if (state === 'running' && atTitle) {
      text = 'Press a key' + tap + ' to start, n to abort.';
    } else if (state === 'running') {
      text = '[ faster · ] slower · s speed · Esc ends · Alt+Enter full screen';
    }
    if (hint.textContent !== text) hint.textContent = text;
    abortButton.hidden = !(state === 'running' && atTitle);
  }

  // The size of the largest 4:3 rectangle that fits: the monitor's letterbox.
  function letterbox(width, height) {
    var w, h;
    if (width * 3 <= height * 4) {
      w = width;
      h = Math.floor(width * 3 / 4);
    } else {
      h = height;
      w = Math.floor(height * 4 / 3);
    }
    return { w: w, h: h };
  }

  // A whole number of device pixels to each picture pixel across and down,
  // so that every star is one size: the largest such picture within a tenth
  // of the monitor's 4:3 shape, or else the one nearest to that shape.
  function wholeScale(width, height, outWidth, outHeight) {
    var best = null;
    for (var sx = 1; sx * width <= outWidth; ++sx) {
      for (var sy = 1; sy * height <= outHeight; ++sy) {
        var w = sx * width, h = sy * height;
        var off = Math.abs(Math.log(w / h / (4 / 3)));
        var near = off <= Math.log(1.1);
        var better = !best || (near && !best.near) ||
            (near && best.near && w * h > best.w * best.h) ||
            (!near && !best.near && (off < best.off - 1e-9 ||
                                     (off < best.off + 1e-9 && w * h > best.w * best.h)));
        if (better) best = { w: w, h: h, off: off, near: near };
      }
    }
    return best;
  }

  // Where the picture goes: a whole number of device pixels to each of its
  // pixels, enlarged by the compositor (composited: the canvas holds the
  // picture at its own size), or else drawn enlarged into a canvas of the
  // letterbox's device pixels, each pixel taking the picture pixel under its
  // centre. The stars' screen is composited wherever it fits; a text screen
  // too where that keeps near the 4:3 shape or where the letterbox would
  // shrink it, and otherwise fills the letterbox, its letters as large as
  // the page allows (it changes seldom: drawing it costs nothing).
  var picture = document.createElement('canvas');  // the picture, when drawn enlarged
  var pictureContext = picture.getContext('2d');
  var composited = true;

  function layout() {
    var ratio = window.devicePixelRatio || 1;
    var rect = stage.getBoundingClientRect();
    var width = Math.floor(rect.width * ratio);
    var height = Math.floor(rect.height * ratio);
    var pw = picture.width, ph = picture.height;
    var box = pw ? wholeScale(pw, ph, width, height) : null;
    var shape = letterbox(width, height);
    var whole = !!box && !(textScreen && !box.near && shape.w >= pw && shape.h >= ph);
    if (!whole) {
      // Drawn enlarged: the canvas in whole CSS pixels, so that the browser
      // shows its pixels one to one on the device's.
      var cssWidth = Math.floor(shape.w / ratio), cssHeight = Math.floor(shape.h / ratio);
      box = { w: Math.round(cssWidth * ratio), h: Math.round(cssHeight * ratio) };
    }
    // The picture on view is kept across the change of canvas size.
    if (composited && canvas.width === pw && canvas.height === ph && pw) {
      pictureContext.drawImage(canvas, 0, 0);
    }
    composited = whole;
    var cw = whole ? pw : box.w, ch = whole ? ph : box.h;
    if (canvas.width !== cw || canvas.height !== ch) {
      canvas.width = cw;
      canvas.height = ch;
      paint();
    } else if (!whole) {
      paint();
    }
    var style = canvas.style;
    // Held upright, the picture sits right above the controls.
    var x = Math.floor((width - box.w) / 2), y = Math.floor((height - box.h) / 2);
    if (height > width && touched) y = height - box.h;
    // A size in CSS pixels that the browser's layout units (1/64 pixel)
    // cannot hold (800 device pixels at a ratio of 3) would be rounded and
    // the blocks uneven: then the canvas keeps its own size in CSS pixels
    // and a transform enlarges it.
    var exact = function (devicePixels) {
      var units = devicePixels / ratio * 64;
      return Math.abs(units - Math.round(units)) < 1e-6;
    };
    // The place on a device pixel at a whole CSS pixel: the compositor puts
    // a layer at a fraction of one (3 device pixels at a ratio of 2) a
    // device pixel off.
    var wholeCss = function (devicePixels) {
      var css = devicePixels / ratio;
      return Math.abs(css - Math.round(css)) < 1e-6;
    };
    while (x > 0 && !wholeCss(x)) --x;
    while (y > 0 && !wholeCss(y)) --y;
    style.left = x / ratio + 'px';
    style.top = y / ratio + 'px';
    if (whole && !(exact(box.w) && exact(box.h))) {
      style.width = pw + 'px';
      style.height = ph + 'px';
      style.transform = 'scale(' + box.w / pw / ratio + ', ' + box.h / ph / ratio + ')';
    } else {
      style.width = box.w / ratio + 'px';
      style.height = box.h / ratio + 'px';
      style.transform = '';
    }
  }
  if (typeof ResizeObserver === 'function') {
    new ResizeObserver(function () { layout(); }).observe(stage);
  }
  // The pixel ratio changes with the zoom and with another screen.
  window.addEventListener('resize', layout);

  // The picture canvas onto the page's canvas, at its size there.
  function paint() {
    if (!picture.width) return;
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }

  function drawFrame() {
    frameAsked = false;
    if (!pending) return;
    var p = pending;
    pending = null;
    var image = new ImageData(new Uint8ClampedArray(p.memory, p.at, p.width * p.height * 4),
                              p.width, p.height);
    var reshaped = textScreen !== p.text || picture.width !== p.width ||
                   picture.height !== p.height;
    textScreen = p.text;
    if (reshaped) {
      picture.width = p.width;
      picture.height = p.height;
      layout();
    }
    if (composited) {
      context.putImageData(image, 0, 0);
    } else {
      pictureContext.putImageData(image, 0, 0);
      paint();
    }
    onView = { held: p.held, width: p.width, height: p.height, drawnAt: performance.now() };
  }

  // What the program asks of the page (page_library.js).
  var page = {
    // A picture the program holds: drawn at the next animation frame. One
    // that a later picture replaces before that frame is never drawn.
    show: function (memory, at, width, height, held, text) {
      pending = { memory: memory, at: at, width: width, height: height, held: held, text: text };
      ++pictures;
      if (held) heldThisRun = true;
      // The title is the text screen a run shows before its first held picture.
      var title = state === 'running' && text && !heldThisRun;
      if (title !== atTitle) {
        atTitle = title;
        tell();
      }
      var hook = window.starfieldTest.onPicture;
      if (hook) hook(new Uint8Array(memory, at, width * height * 4), width, height, held);
      if (!frameAsked) {
        frameAsked = true;
        requestAnimationFrame(drawFrame);
      }
    },
    // A wait of ms milliseconds (ms < 0: until a key, with no timer).
    wait: function (ms, wakeOnKey, wakeUp) {
      var entry = { wakeOnKey: wakeOnKey, timer: 0, timeUp: false };
      entry.wake = function () {
        if (waiting !== entry) return;
        waiting = null;
        clearTimeout(entry.timer);
        wakeUp();
      };
      waiting = entry;
      if (ms < 0) return;
      entry.timer = setTimeout(function () {
        entry.timeUp = true;
        // A hidden page neither runs ahead nor piles up work: the program
        // stays in its wait until the page is seen again.
        if (!document.hidden) entry.wake();
      }, ms);
    },
    text: function (text) {
      if (reader.textContent !== text) reader.textContent = text;
    },
    ended: function () {
      state = 'ended';
      waiting = null;
      atTitle = false;
      tell();
    },
    refuse: function (text) {
      fail(text);
    },
    note: function (text) {
      note.textContent = text;
      note.hidden = false;
    },
    report: function (text) {
      say(message.hidden ? text.trim() : message.textContent + text.replace(/\r/g, ''));
    },
  };
  var heldThisRun = false;  // the run has held a picture: its title is over

  document.addEventListener('visibilitychange', function () {
    if (!document.hidden && waiting && waiting.timeUp) waiting.wake();
  });

  function toggleFullScreen() {
    var root = document.documentElement;
    if (document.fullscreenElement) {
      if (document.exitFullscreen) document.exitFullscreen().catch(function () {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(function () {});
    }
  }

  // The answers of pressKey (the web display's PageKeyResult).
  var MODIFIER = 0, BROWSERS = 1, NOTHING = 2, KEYSTROKE = 3, FULL_SCREEN = 4;

  // A key of the keyboard, or one that a tap or a control stands for.
  function press(event) {
    if (state === 'loading' || state === 'failed' || !keys) return BROWSERS;
    var result = keys.pressKey(event);
    if (result === MODIFIER || result === BROWSERS) return result;
    if (result === FULL_SCREEN) {
      toggleFullScreen();
    } else if (state === 'ended' || state === 'waiting') {
      if (!event.repeat) start();
    } else if (result === KEYSTROKE && waiting && waiting.wakeOnKey) {
      waiting.wake();
    }
    return result;
  }

  document.addEventListener('keydown', function (event) {
    // Enter and Space on a focused button are the button's.
    var target = event.target;
    if (target && target.tagName === 'BUTTON' && (event.key === 'Enter' || event.key === ' ')) {
      return;
    }
    var result = press(event);
    if (result === KEYSTROKE || result === FULL_SCREEN) event.preventDefault();
  });

  // What a tap or a control types: a key as the keyboard would send it.
  function typed(code, key) {
    return { code: code, key: key, shiftKey: false, ctrlKey: false, altKey: false,
             metaKey: false, repeat: false, getModifierState: function () { return false; } };
  }
  var CONTROL_KEYS = {
    '[': typed('BracketLeft', '['), ']': typed('BracketRight', ']'), 's': typed('KeyS', 's'),
    'n': typed('KeyN', 'n'), 'Escape': typed('Escape', 'Escape'),
  };

  // A touch shows the controls; so does a touch screen from the start.
  function touchSeen() {
    if (touched) return;
    touched = true;
    document.body.classList.add('touch');
    tell();
    layout();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) touchSeen();
  document.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') touchSeen();
  }, true);

  // A tap or click on the picture is a key (a blank): it passes the title
  // and starts the next run after the end.
  canvas.addEventListener('click', function () {
    canvas.focus();
    press(typed('Space', ' '));
  });
  // A long press on the picture is a tap too, not the browser's menu.
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  Array.prototype.forEach.call(document.querySelectorAll('#controls button'), function (button) {
    button.addEventListener('click', function () {
      press(CONTROL_KEYS[button.getAttribute('data-key')]);
    });
  });
  fullScreenButton.addEventListener('click', function () {
    toggleFullScreen();
  });

  function queryTail() {
    return location.search.replace(/^\?/, '');
  }

  // Makes an instance of the compiled module; its program has not run yet.
  function instantiate() {
    return createStarfield({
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
    });
  }

  function start() {
    ++runs;
    state = 'running';
    atTitle = false;
    heldThisRun = false;
    message.hidden = true;
    waiting = null;
    tell();
    instantiate().then(function (instance) {
      if (state !== 'running') return;
      keys = instance;
      instance.callMain([queryTail()]);
    }, function (error) {
      fail('The star field could not start: ' + error);
    });
  }

  // With reduced motion asked for, the stars never start by themselves: a
  // run that skips its title (-X) waits for a key or a tap first.
  function skipsTitle() {
    return queryTail().split('&').some(function (item) {
      try {
        return decodeURIComponent(item.replace(/\+/g, ' ')).trim().toUpperCase() === '-X';
      } catch (e) {
        return false;
      }
    });
  }

  function begin() {
    loading.hidden = true;
    if (reducedMotion && skipsTitle()) {
      instantiate().then(function (instance) {
        keys = instance;
        state = 'waiting';
        tell();
      }, function (error) {
        fail('The star field could not start: ' + error);
      });
      return;
    }
    start();
  }

  // For the tests and the benchmark: what is on view, and every picture
  // put up (onPicture, when a test sets it).
  window.starfieldTest = {
    onPicture: null,
    state: function () { return state; },
    pictures: function () { return pictures; },
    runs: function () { return runs; },
    onView: function () { return onView; },
    atTitle: function () { return atTitle; },
    // The picture on view as RGBA bytes, base64.
    viewPixels: function () {
      if (!onView.width) return '';
      var data = (composited ? context : pictureContext)
          .getImageData(0, 0, picture.width, picture.height).data;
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

  var SERVE = 'Serve the page instead: ./run.sh --web in the source folder, or\n' +
              'python3 -m http.server in the page\'s folder, then open http://127.0.0.1:8000/';

  function progress(done, total) {
    if (total) {
      var share = Math.min(100, Math.round(done * 100 / total));
      loadingDone.style.width = share + '%';
      loading.setAttribute('aria-valuenow', share);
      loadingText.textContent = 'Loading the star field… ' + share + ' %';
    } else {
      loadingText.textContent = 'Loading the star field… ' + Math.round(done / 1000) + ' kB';
    }
  }

  // The WebAssembly, compiled as it downloads, its download shown as it goes.
  function download(url) {
    return fetch(url).then(function (response) {
      if (!response.ok) throw new Error(url + ': HTTP ' + response.status + ' ' + response.statusText);
      var packed = response.headers.get('Content-Encoding');
      var total = packed && packed !== 'identity' ? 0 : +response.headers.get('Content-Length');
      var body = response.body;
      if (!body || !body.getReader || typeof ReadableStream !== 'function' ||
          !WebAssembly.compileStreaming) {
        return response.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
      }
      var reader = body.getReader();
      var done = 0;
      var counted = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (part) {
            if (part.done) {
              controller.close();
              return;
            }
            done += part.value.length;
            progress(done, total);
            controller.enqueue(part.value);
          });
        },
      });
      return WebAssembly.compileStreaming(
          new Response(counted, { headers: { 'Content-Type': 'application/wasm' } }));
    }, function (error) {
      if (location.protocol === 'file:') {
        throw new Error('a page opened as a file cannot load its WebAssembly in this ' +
                        'browser.\n' + SERVE);
      }
      throw new Error(url + ': ' + error.message);
    });
  }

  // The indicator shows only when loading takes long enough to notice.
  var loadingShown = setTimeout(function () { if (state === 'loading') loading.hidden = false; },
                                300);
  var script = new Promise(function (resolve, reject) {
    var element = document.createElement('script');
    element.src = 'starfield.js';
    element.onload = resolve;
    element.onerror = function () {
      scriptFailure('starfield.js').then(function (why) { reject(new Error(why)); });
    };
    document.head.appendChild(element);
  });
  var module = download('starfield.wasm');
  Promise.all([module, script]).then(function (done) {
    clearTimeout(loadingShown);
    compiled = done[0];
    if (typeof createStarfield !== 'function') throw new Error('starfield.js is not the program');
    begin();
  }).catch(function (error) {
    clearTimeout(loadingShown);
    fail('The star field could not be loaded (' + error.message + ').');
  });
  tell();
  layout();
})();
