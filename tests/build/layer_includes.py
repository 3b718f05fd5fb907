#!/usr/bin/env python3
"""Each layer of src/ reaches only the layers below it.

For every layer of the build, the include directories that the build gives
one of its source files (for a layer of headers alone, the empty file that
stands in for it) are searched for a header of each other layer, as the
compiler searches them: the layers the table below allows must be found,
every other must not, whether it lies above, beside, or below a layer that
is linked PRIVATE. The web page's build (Emscripten) has fewer layers and a
display and entry of its own; it is told by its compiler.
usage: layer_includes.py BUILD_DIR
"""
import json
import os
import pathlib
import shlex
import sys

# Each layer, with the layers it may include besides itself. A layer sees
# what its headers' layers expose: the program sees the machine and compat
# layers because the screen services' headers (the inline plotPixel) need them.
BELOW = {
    'compat': [],
    'machine': [],
    'host': ['machine'],
    'services': ['host', 'machine', 'compat'],
    'starfield': ['services', 'machine', 'compat'],
    'program': ['starfield', 'services', 'machine', 'compat'],
    'record': ['host', 'machine'],
    'display/headless': ['host', 'machine'],
    'display/shared': ['machine'],
    'display/terminal/render': ['machine'],
    'display/terminal': ['display/terminal/render', 'host', 'machine'],
    'display/window': ['display/shared', 'host', 'machine'],
    'display/web': ['display/shared', 'host', 'machine'],
    'display': ['display/terminal', 'display/terminal/render', 'display/headless', 'host',
                'machine'],
    'app': ['display', 'record', 'program', 'services', 'host', 'machine', 'compat'],
}
# The web page's build: only these layers, and its display layer only chooses.
WEB_BELOW = dict(
    {layer: BELOW[layer] for layer in
     ('compat', 'machine', 'host', 'services', 'starfield', 'program', 'display/shared',
      'display/web')},
    **{'display': [], 'app': ['display', 'host', 'machine']})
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
SRC = pathlib.Path(__file__).resolve().parents[2] / 'src'


def layer_of(path, build):
    """The layer a compiled file belongs to, or None."""
    if path.parent == build / 'layer_probes':
        return path.stem.replace('+', '/')
    if SRC in path.parents:
        return path.relative_to(SRC).parent.as_posix()
    return None


def include_dirs(command):
    args = shlex.split(command['command']) if 'command' in command else command['arguments']
    dirs = []
    for i, arg in enumerate(args):
        for flag in ('-I', '-isystem', '-iquote'):
            if arg == flag and i + 1 < len(args):
                dirs.append(args[i + 1])
            elif arg.startswith(flag) and len(arg) > len(flag):
                dirs.append(arg[len(flag):])
    return [pathlib.Path(command['directory'], d) for d in dirs], args[0]


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    commands = json.loads((build / 'compile_commands.json').read_text())
    sample = {}
    for command in commands:
        layer = layer_of(pathlib.Path(command['directory'], command['file']).resolve(), build)
        # The entries are compiled as part of the executables, which link
        # the layers that the app layer links PRIVATE.
        if command['file'].endswith(('app/main.cpp', 'app/page_main.cpp')):
            continue
        if layer in BELOW and layer not in sample:
            sample[layer] = include_dirs(command)
    web = any('em++' in os.path.basename(compiler) for _, compiler in sample.values())
    table = WEB_BELOW if web else BELOW
    failures = checked = 0
    for layer, below in table.items():
        if layer not in sample:
            if layer == 'display/window':
                continue  # built only with SDL2 and Xlib
            print(f'FAIL: no source file of {layer} in the build')
            failures += 1
            continue
        dirs, _ = sample[layer]
        for other, header in HEADERS.items():
            if other == layer:
                continue
            found = any((d / header).is_file() for d in dirs)
            checked += 1
            if found != (other in below):
                failures += 1
                print(f'FAIL: {layer} {"can" if found else "cannot"} include {header}')
    print(f'{"web page build: " if web else ""}{len(table)} layers, '
          f'{checked - failures} checks passed, {failures} failed')
    sys.exit(1 if failures else 0)


main()
