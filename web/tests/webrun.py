"""xelo-web started for a test: a private directory, the two-page image
imported from ORDER.json, a clerk, and the server on a free loopback port."""
import atexit
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time

CLERK, PASSWORD = "anna", "correct horse"
NOW = "2024-05-06T07:08:09"


class WebRun:
    def __init__(self, web, img, here, *extra, form="ORDER"):
        web, img = os.path.abspath(web), os.path.abspath(img)
        self.dir = tempfile.mkdtemp(prefix="xelo-web-test-")
        self.form = form
        self.image = os.path.join(self.dir, form + ".IMG")
        subprocess.run([img, "import", "-o", self.image, os.path.join(here, form + ".json")], check=True)
        self.clerks = os.path.join(self.dir, "clerks")
        subprocess.run([web, "--add-clerk", CLERK, self.clerks], input=PASSWORD + "\n",
                       text=True, check=True)
        self.log = open(os.path.join(self.dir, "log"), "w+")
        env = dict(os.environ, XELO_WEB_NOW=NOW)
        self.proc = subprocess.Popen([web, "--listen", "127.0.0.1:0", "--clerks", self.clerks,
                                      *extra, self.image], stderr=self.log, env=env, cwd=self.dir)
        atexit.register(self._end)  # whatever a test does, the server goes with it
        self.port = self._port()
        self.host = "127.0.0.1:%d" % self.port
        self.url = self.scheme + "://" + self.host

    def _port(self):
        for _ in range(100):
            self.log.seek(0)
            m = re.search(r"serving on (https?)://127\.0\.0\.1:(\d+)/", self.log.read())
            if m:
                self.scheme = m.group(1)
                return int(m.group(2))
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        self.log.seek(0)
        raise RuntimeError("xelo-web did not start: " + self.log.read())

    def sheet(self):
        path = os.path.join(self.dir, self.form + ".CSV")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8") as f:
            return f.read()

    def log_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def raw(self, data, timeout=5):
        """data sent whole; what came back until the server closed, reset
        or fell silent. A server that refuses a request before its end may
        close while the rest is still sent."""
        out = b""
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
                try:
                    s.sendall(data)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    out += chunk
                    if b"\r\n\r\n" in out and _complete(out):
                        break
        except (socket.timeout, ConnectionResetError, BrokenPipeError):
            pass
        return out

    def _end(self):
        if self.proc.poll() is None:
            self.proc.kill()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def _complete(resp):
    head, _, body = resp.partition(b"\r\n\r\n")
    m = re.search(rb"(?i)content-length:\s*(\d+)", head)
    return m is not None and len(body) >= int(m.group(1))


def status(resp):
    m = re.match(rb"HTTP/1\.[01] (\d{3})", resp)
    return int(m.group(1)) if m else None
