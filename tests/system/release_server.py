"""Serves the current folder on loopback, and prints its address.

While a file named "hold" lies there, the feed keeps its reader waiting, with white space so that it does not give up.
"""

import http.server
import pathlib
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/feed.json":
            return super().do_GET()
        self.send_response(200)
        self.end_headers()
        while pathlib.Path("hold").exists():
            self.wfile.write(b" ")
            time.sleep(0.1)
        self.wfile.write(pathlib.Path("feed.json").read_bytes())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(f"http://127.0.0.1:{server.server_port}/", flush=True)
server.serve_forever()
