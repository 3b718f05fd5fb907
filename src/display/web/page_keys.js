// Runs inside each instance of the module: hands a key event of the page to
// the web display as the browser reports it (KeyboardEvent.code, .key and
// the modifiers held). The program decides what the key is; the answer is
// the web display's PageKeyResult: 0 a modifier, 1 the browser's own key,
// 2 a key that gives nothing, 3 a keystroke, 4 the full-screen toggle.
Module['pressKey'] = function (event) {
  var text = _starfield_page_key_names();
  stringToUTF8(event.code || '', text, 32);
  stringToUTF8(event.key || '', text + 32, 32);
  var held = function (name) { return !!(event.getModifierState && event.getModifierState(name)); };
  return _starfield_page_key(event.shiftKey, event.ctrlKey, event.altKey, event.metaKey,
                             held('AltGraph'), held('NumLock'), event.repeat);
};
