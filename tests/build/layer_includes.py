#!/usr/bin/env python3
"""Each layer of src/ reaches only the layers below it.

For one source file of every layer, with the exact flags the build gives it,
a file including a header of each other layer is compiled: those below must
be found, those above or beside must not.
usage: layer_includes.py BUILD_DIR
"""
import json, pathlib, shlex, subprocess, sys

# Each layer, with the layers it may include (its own included).
BELOW = {
    'machine': [],
    'host': ['machine'],
    'services': ['host', 'machine', 'compat'],
    'starfield': ['services', 'host', 'machine', 'compat'],
    'program': ['starfield', 'services', 'host', 'machine', 'compat'],
    'record': ['host', 'machine'],
    'display/shared': ['machine'],
    'display/terminal/render': ['machine'],
    'display/terminal': ['display/terminal/render', 'display/headless', 'host', 'machine'],
    'display/window': ['display/shared', 'host', 'machine'],
    'display/web': ['display/shared', 'host', 'machine'],
}
HEADERS = {
    'compat': 'compat/cxx20.h',
    'machine': 'machine/display_state.h',
    'host': 'host/console.h',
    'services': 'services/screen.h',
    'starfield': 'starfield/star_field.h',
    'program': 'program/program.h',
    'record': 'record/recorders.h',
    'display/terminal/render': 'display/terminal/render/picture_renderer.h',
    'display/terminal': 'display/terminal/terminal_display.h',
    'display/headless': 'display/headless/headless_display.h',
    'display/shared': 'display/shared/monitor_picture.h',
    'display/window': 'display/window/window_screen.h',
    'display/web': 'display/web/browser_keys.h',
    'display': 'display/open_display.h',
    'app': 'app/options.h',
}

def layer_of(path):
    rel = pathlib.Path(path).resolve().relative_to(SRC).parent.as_posix()
    return rel

build = pathlib.Path(sys.argv[1])
SRC = (pathlib.Path(__file__).resolve().parents[2] / 'src')
commands = json.loads((build / 'compile_commands.json').read_text())
sample = {}
for c in commands:
    f = pathlib.Path(c['file']).resolve()
    if SRC in f.parents and layer_of(f) in BELOW and layer_of(f) not in sample:
        sample[layer_of(f)] = c
failures = 0
checked = 0
for layer, below in BELOW.items():
    if layer not in sample:
        if layer == 'display/window':
            continue  # built only with SDL2
        print(f'FAIL: no source file of {layer} in the build')
        failures += 1
        continue
    c = sample[layer]
    args = shlex.split(c['command']) if 'command' in c else c['arguments']
    flags = [a for a in args if a.startswith(('-I', '-isystem', '-D', '-std'))]
    for other, header in HEADERS.items():
        if other == layer:
            continue
        allowed = other in below
        probe = subprocess.run([args[0], '-fsyntax-only', '-x', 'c++', *flags, '-'],
                               input=f'#include "{header}"\n', text=True,
                               capture_output=True, cwd=c['directory'])
        found = probe.returncode == 0 or 'No such file' not in probe.stderr
        checked += 1
        if found != allowed:
            failures += 1
            print(f'FAIL: {layer} {"cannot" if allowed else "can"} include {header}')
print(f'{checked - failures} passed, {failures} failed')
sys.exit(1 if failures else 0)
