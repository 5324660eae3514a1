"""Bad requests, raw over a socket, each with its status, while a
well-behaved clerk keeps being served."""
import re
import socket
import sys
import threading
import time

sys.path.insert(0, sys.argv[3])
import webrun  # noqa: E402

IDLE = 2
run = webrun.WebRun(sys.argv[1], sys.argv[2], sys.argv[3], "--idle-timeout", str(IDLE),
                    "--max-per-address", "6")
failures = []


def request(method, path, body=b"", headers=None, cookie=None, host=None):
    h = {"Host": host or run.host, "Connection": "close"}
    if cookie:
        h["Cookie"] = cookie
    if method == "POST":
        h["Content-Type"] = "application/x-www-form-urlencoded"
        h["Content-Length"] = str(len(body))
        h["Origin"] = run.url
    h.update(headers or {})
    head = "%s %s HTTP/1.1\r\n" % (method, path) + "".join("%s: %s\r\n" % kv for kv in h.items())
    return head.encode() + b"\r\n" + body


def log_in():
    body = ("name=%s&password=%s" % (webrun.CLERK, webrun.PASSWORD.replace(" ", "+"))).encode()
    r = run.raw(request("POST", "/login", body))
    cookie = re.search(rb"Set-Cookie: (xelo_session=[0-9a-f]+)", r).group(1).decode()
    page = run.raw(request("GET", "/f/ORDER", cookie=cookie))
    token = re.search(rb'name="t" value="([0-9a-f]{64})"', page).group(1).decode()
    return cookie, token


cookie, token = log_in()
good = "t=%s&p=1&do=next&v0=Bob&v1=5" % token

cases = [
    # what, the request, the status
    ("a request line too long", b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\nHost: " + run.host.encode() + b"\r\n\r\n", 414),
    ("headers too large", request("GET", "/", headers={"X-%d" % i: "v" * 100 for i in range(200)}, cookie=cookie), 431),
    ("a body too large", request("POST", "/f/ORDER", b"t=" + token.encode() + b"&v0=" + b"a" * 5000, cookie=cookie), 413),
    ("a body larger than it says", request("POST", "/f/ORDER", b"x" * 3000, cookie=cookie,
                                          headers={"Content-Length": "10"}), 400),
    ("no token", request("POST", "/f/ORDER", b"p=1&do=next&v0=Bob&v1=5", cookie=cookie), 403),
    ("a wrong token", request("POST", "/f/ORDER", ("t=%s&p=1&do=next" % ("0" * 64)).encode(), cookie=cookie), 403),
    ("another origin", request("POST", "/f/ORDER", good.encode(), cookie=cookie,
                               headers={"Origin": "http://evil.example"}), 403),
    ("another Host", request("GET", "/", cookie=cookie, host="evil.example"), 400),
    ("a bad cookie", request("GET", "/f/ORDER", cookie="xelo_session"), 400),
    ("an unknown session", request("GET", "/f/ORDER", cookie="xelo_session=" + "f" * 64), 303),
    ("a path outside the forms", request("GET", "/f/../../etc/passwd", cookie=cookie), 404),
    ("a form not served", request("GET", "/f/OTHER", cookie=cookie), 404),
    ("malformed form encoding", request("POST", "/f/ORDER", (good + "&novalue").encode(), cookie=cookie), 400),
    ("a bad percent escape", request("POST", "/f/ORDER", (good + "&v0=%4").encode(), cookie=cookie), 400),
    ("an escaped control byte", request("POST", "/f/ORDER", (good + "&v9=%00").encode(), cookie=cookie), 400),
    ("a login without its form type", request("POST", "/login", b"name=a", headers={"Content-Type": "text/plain"}), 415),
    ("a well-behaved step", request("POST", "/f/ORDER", good.encode(), cookie=cookie), 200),
]

# A well-behaved clerk asks for the form all along.
served = []
stop = threading.Event()


def clerk():
    while not stop.is_set():
        r = run.raw(request("GET", "/f/ORDER", cookie=cookie))
        served.append(webrun.status(r))
        time.sleep(0.05)


t = threading.Thread(target=clerk, daemon=True)
t.start()

for what, data, want in cases:
    got = webrun.status(run.raw(data))
    if got != want:
        failures.append("%s: status %s, not %s" % (what, got, want))

# A slow client: half a request, then silence; it is dropped.
slow = socket.create_connection(("127.0.0.1", run.port), timeout=IDLE * 4)
slow.sendall(b"GET / HTTP/1.1\r\nHost: " + run.host.encode() + b"\r\nX-Slow: ")
start = time.monotonic()
try:
    left = slow.recv(100)
except (socket.timeout, ConnectionResetError):
    left = b"timeout"
waited = time.monotonic() - start
slow.close()
if left not in (b"",) and webrun.status(left) != 408:
    failures.append("a slow client: not dropped (%r)" % left)
elif waited > IDLE * 3:
    failures.append("a slow client: dropped only after %.1f s" % waited)

stop.set()
t.join()
# The clerk's last connections closed and let go of by the server.
time.sleep(1.0)
if not served or any(s != 200 for s in served):
    failures.append("the well-behaved clerk was not served each time: %s" % served)

# The clerk's own address is the one held here, so this comes after.
# More connections from one address than allowed: the one too many is told.
held = [socket.create_connection(("127.0.0.1", run.port)) for _ in range(7)]
# A busy machine may take a while to count each connection in.
time.sleep(1.0)
extra = held[-1]
extra.sendall(request("GET", "/login"))
extra.settimeout(5)
got = webrun.status(extra.recv(4096))
for s in held:
    s.close()
if got != 429:
    failures.append("one connection too many: status %s, not 429" % got)

if webrun.status(run.raw(request("GET", "/f/ORDER", cookie=cookie))) != 200:
    failures.append("the clerk not served once the connections closed")

log = run.log_text()
if webrun.PASSWORD in log or "Bob" in log:
    failures.append("a value or password in the log")
run.stop()
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
