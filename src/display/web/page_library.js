// What the web display asks of the page (see web_page.h). Each run is one
// instance of the module; the page's side of it, Module.page, comes from
// page.js, which makes the instance.
mergeInto(LibraryManager.library, {
  starfield_page_show: function (pixels, width, height, held, textScreen) {
    Module.page.show(HEAPU8.buffer, pixels, width, height, held, !!textScreen);
  },

  // Suspends the program (Asyncify) until the time is up, or until a key
  // comes when wakeOnKey says so. A hidden page wakes only once it is seen.
  // The program goes on inside callUserCallback, which takes the end of the
  // run (exit throws) as the end, not as an error.
  starfield_page_wait__deps: ['$Asyncify', '$callUserCallback'],
  starfield_page_wait: function (ms, wakeOnKey) {
    Asyncify.handleSleep(function (wakeUp) {
      Module.page.wait(ms, !!wakeOnKey, function () { callUserCallback(wakeUp); });
    });
  },

  starfield_page_text: function (text, length) {
    var characters = [];
    for (var i = 0; i < length; ++i) characters.push(HEAPU32[(text >> 2) + i]);
    Module.page.text(String.fromCodePoint.apply(null, characters));
  },

  starfield_page_ended: function () {
    Module.page.ended();
  },

  starfield_page_refuse: function (text) {
    Module.page.refuse(UTF8ToString(text));
  },

  starfield_page_note: function (text) {
    Module.page.note(UTF8ToString(text));
  },

  starfield_page_report: function (text, length) {
    Module.page.report(UTF8ToString(text, length));
  },
});
