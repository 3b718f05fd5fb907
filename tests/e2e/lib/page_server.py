"""Serves a built web page on 127.0.0.1, for the page's tests and benchmark."""
import functools
import http.server
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}
    extra_headers = {}

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(directory, types=None, headers=None):
    """Serves the directory on 127.0.0.1 on a free port; returns the server
    and its address. types maps file extensions to the Content-Type sent
    for them, headers are sent with every answer (a misconfigured server)."""
    handler = type('Handler', (QuietHandler,), {
        'extensions_map': {**QuietHandler.extensions_map, **(types or {})},
        'extra_headers': headers or {}})
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(handler, directory=directory))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, 'http://127.0.0.1:%d/' % server.server_address[1]
