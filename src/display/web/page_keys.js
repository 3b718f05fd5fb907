// Runs inside each instance of the module: hands a key press of the page to
// the web display as the browser names it (KeyboardEvent.code and .key).
// Returns what the display made of it: 0 nothing, 1 a keystroke, 2 the
// full-screen toggle.
Module['pressKey'] = function (code, key, modifiers) {
  var text = _starfield_page_key_names();
  stringToUTF8(code, text, 32);
  stringToUTF8(key, text + 32, 32);
  return _starfield_page_key(modifiers);
};
