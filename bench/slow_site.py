#!/usr/bin/env python3
"""A stand-in documentation site on 127.0.0.1 that answers each HEAD after a
fixed delay, keeping connections open (HTTP/1.1).

    python3 bench/slow_site.py PORT_FILE [DELAY_MS]

Writes its port to PORT_FILE once it listens. Keys p=N with N divisible by 3
redirect (301) to p=N+100000; the others answer 200.
"""
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DELAY = (float(sys.argv[2]) if len(sys.argv) > 2 else 20.0) / 1000.0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        time.sleep(DELAY)
        key = self.path.rsplit("p=", 1)[-1]
        if key.isdigit() and int(key) % 3 == 0:
            self.send_response(301)
            self.send_header("Location", "/halvane/v11/article?p=%d" % (int(key) + 100000))
        else:
            self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
