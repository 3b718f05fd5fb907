#!/usr/bin/env python3
"""Serves the built web page on 127.0.0.1 with Python's http.server and
prints its address; the arguments become the page's query string (its
command line), so `serve_page.py DIR -X --clock=12:00:00.00` gives
http://127.0.0.1:8000/?-X&clock=12:00:00.00.

usage: tools/serve_page.py PAGE-DIR [ARGUMENT]...
The port is the first free one from 8000 (STARFIELD_WEB_PORT to choose).
"""
import functools
import http.server
import os
import sys
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def log_message(self, *args):
        pass


def query(arguments):
    items = []
    for argument in arguments:
        if argument.startswith('--') and '=' in argument:
            argument = argument[2:]
        items.append(urllib.parse.quote(argument, safe='-:=.'))
    return '?' + '&'.join(items) if items else ''


def main():
    directory = sys.argv[1]
    handler = functools.partial(Handler, directory=directory)
    wanted = os.environ.get('STARFIELD_WEB_PORT')
    ports = [int(wanted)] if wanted else range(8000, 8100)
    server = None
    for port in ports:
        try:
            server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
            break
        except OSError as error:
            last = error
    if server is None:
        sys.exit('serve_page: no free port (%s)' % last)
    address = 'http://127.0.0.1:%d/%s' % (server.server_address[1], query(sys.argv[2:]))
    print('the star field is at %s (Ctrl+C stops the server)' % address, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


main()
