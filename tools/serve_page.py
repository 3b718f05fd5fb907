#!/usr/bin/env python3
"""Serves the built web page with Python's http.server and prints its
address; the arguments become the page's query string (its command line),
so `serve_page.py DIR -X --clock=12:00:00.00` gives
http://127.0.0.1:8000/?-X&clock=12:00:00.00.

usage: tools/serve_page.py [--lan] PAGE-DIR [ARGUMENT]...
The page is served on 127.0.0.1 only, unless --lan serves it on every
network of the machine, for a phone or another computer on the same
network: the address to open there is printed.
The port is the first free one from 8000 (STARFIELD_WEB_PORT to choose).
"""
import functools
import http.server
import os
import socket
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


def network_addresses():
    """The machine's IPv4 addresses other than its loopback ones."""
    found = []
    try:
        # A datagram socket "connected" nowhere in particular names the
        # address of the way out; no packet is sent.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.connect(('10.254.254.254', 1))
            found.append(probe.getsockname()[0])
    except OSError:
        pass
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.append(info[4][0])
    except OSError:
        pass
    return [a for i, a in enumerate(found) if not a.startswith('127.') and a not in found[:i]]


def main():
    arguments = sys.argv[1:]
    lan = bool(arguments) and arguments[0] == '--lan'
    if lan:
        arguments = arguments[1:]
    if not arguments:
        sys.exit('usage: serve_page.py [--lan] PAGE-DIR [ARGUMENT]...')
    directory = arguments[0]
    handler = functools.partial(Handler, directory=directory)
    wanted = os.environ.get('STARFIELD_WEB_PORT')
    ports = [int(wanted)] if wanted else range(8000, 8100)
    server = None
    for port in ports:
        try:
            server = http.server.ThreadingHTTPServer(('' if lan else '127.0.0.1', port),
                                                     handler)
            break
        except OSError as error:
            last = error
    if server is None:
        sys.exit('serve_page: no free port (%s)' % last)
    port = server.server_address[1]
    tail = query(arguments[1:])
    print('the star field is at http://127.0.0.1:%d/%s (Ctrl+C stops the server)' % (port, tail),
          flush=True)
    if lan:
        addresses = network_addresses()
        for address in addresses:
            print('on the local network open http://%s:%d/%s' % (address, port, tail), flush=True)
        if not addresses:
            print('serving on every network, but this machine has no address on one',
                  flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


main()
