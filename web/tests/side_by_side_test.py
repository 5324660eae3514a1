"""Side by side: two web clerks and one xelo-entry clerk in tmux store N
records each into one sheet at once, then each tries one value of the
unique field. The sheet holds every record once, each clerk's in its
order; the value tried by all is stored once and the other clerks are
told in the unique check's words.

The first web clerk logs in and stores its first records in headless
Chromium, then posts the rest over HTTP in that same session; the second
posts all of its records over HTTP. Terminal clerks pace the run, so the
web clerks post as fast as the server answers.
With PG-CLUSTER (pg_cluster_run) the sheet is one table of a private
cluster, read back with psql.
Usage: side_by_side_test.py XELO-WEB XELO-IMG HERE XELO-ENTRY [PG-CLUSTER]"""
import os
import sys

if len(sys.argv) > 5 and "XELO_PG_URI" not in os.environ:  # a cluster of its own first
    os.execv(sys.argv[5], [sys.argv[5], sys.executable] + sys.argv)
import http.client  # noqa: E402
import re  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import threading  # noqa: E402
import time  # noqa: E402
import urllib.parse  # noqa: E402

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("selenium is missing: skipped")
    sys.exit(77)
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
if not shutil.which("tmux") or not os.access(DRIVER, os.X_OK):
    print("tmux or chromedriver is missing: skipped")
    sys.exit(77)

sys.path.insert(0, sys.argv[3])
import webrun  # noqa: E402

N = 100  # records per clerk
IN_BROWSER = 5  # the first web clerk's records stored through Chromium
SHARED = "999999"
ENTRY = os.path.abspath(sys.argv[4])
SHEET = ["--sheet", os.environ["XELO_PG_URI"]] if len(sys.argv) > 5 else []
run = webrun.WebRun(sys.argv[1], sys.argv[2], sys.argv[3], *SHEET, form="CLERKS")
failures = []


def record(clerk, i):
    return "clerk %d, record %03d" % (clerk, i), str(clerk * 1000 + i)


def shared_try(clerk):
    return "clerk %d tries the shared id" % clerk, SHARED


class HttpClerk:
    """A web clerk's session over one kept-alive connection."""

    def __init__(self, cookie=None, token=None):
        self.conn = http.client.HTTPConnection("127.0.0.1", run.port, timeout=20)
        self.cookie, self.token = cookie, token
        if not cookie:
            body = urllib.parse.urlencode({"name": webrun.CLERK, "password": webrun.PASSWORD})
            _, head, _ = self.post("/login", body)
            self.cookie = re.search(r"(xelo_session=[0-9a-f]+)", head.get("Set-Cookie", "")).group(1)
        if not token:
            self.token = re.search(r'name="t" value="([0-9a-f]{64})"', self.get("/f/CLERKS")).group(1)

    def get(self, path):
        self.conn.request("GET", path, headers={"Cookie": self.cookie})
        return self.conn.getresponse().read().decode()

    def post(self, path, body):
        h = {"Content-Type": "application/x-www-form-urlencoded", "Origin": run.url}
        if self.cookie:
            h["Cookie"] = self.cookie
        self.conn.request("POST", path, body=body, headers=h)
        r = self.conn.getresponse()
        return r.status, r.headers, r.read().decode()

    def store(self, name, value):
        body = urllib.parse.urlencode({"t": self.token, "p": "1", "do": "store", "v0": name, "v1": value})
        status, _, page = self.post("/f/CLERKS", body)
        return status, page


def http_clerk(clerk, session, first, told):
    for i in range(first, N + 1):
        status, page = session.store(*record(clerk, i))
        if status != 200 or not re.search(r"Row \d+ stored", page):
            failures.append("web clerk %d, record %d: not stored (%d)" % (clerk, i, status))
            return
    _, page = session.store(*shared_try(clerk))
    if "Unique: " + SHARED in page:
        told.append(clerk)


def browser():
    o = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-proxy-server", "--user-data-dir=" + run.dir + "/chrome"):
        o.add_argument(a)
    return webdriver.Chrome(service=Service(DRIVER), options=o)


def wait(d, until):
    # A store loads a new page: the old one's elements go stale, or Chromium
    # finds them no longer in the document, while it does.
    WebDriverWait(d, 20, ignored_exceptions=[WebDriverException]).until(until)


def stored(d):
    """The new page after a store: its message, the name field emptied."""
    text = d.execute_script("var v = document.getElementById('v0');"
                            "return v && v.value === '' ? document.body.innerText : '';")
    return re.search(r"Row \d+ stored", text or "")


def browser_clerk(d, told):
    """Clerk 1: its first records typed in Chromium, the rest posted in its session."""
    try:
        typed_in_browser(d, told)
    except WebDriverException as e:
        failures.append("the clerk in Chromium: %s" % e.msg)


def typed_in_browser(d, told):
    d.get(run.url + "/f/CLERKS")
    d.find_element(By.NAME, "name").send_keys(webrun.CLERK)
    d.find_element(By.NAME, "password").send_keys(webrun.PASSWORD + Keys.ENTER)
    wait(d, lambda d: "Forms" in d.title)
    d.get(run.url + "/f/CLERKS")
    for i in range(1, IN_BROWSER + 1):
        wait(d, lambda d: d.find_element(By.ID, "v0").is_displayed())
        name, value = record(1, i)
        d.find_element(By.ID, "v0").send_keys(name)
        d.find_element(By.ID, "v1").send_keys(value)
        d.find_element(By.CSS_SELECTOR, "button.store").click()
        wait(d, stored)
    cookie = "xelo_session=" + d.get_cookie("xelo_session")["value"]
    token = re.search(r'name="t" value="([0-9a-f]{64})"', d.page_source).group(1)
    http_clerk(1, HttpClerk(cookie, token), IN_BROWSER + 1, told)


# The terminal clerk: xelo-entry in a tmux server of its own.
conf = os.path.join(run.dir, "tmux.conf")
with open(conf, "w") as f:
    f.write("set -g remain-on-exit on\nset -g history-limit 0\nset -sg escape-time 10\n")
SOCK = "xelo-side-%d" % os.getpid()
STATUS = os.path.join(run.dir, "entry.status")


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCK, "-f", conf, *args], capture_output=True, text=True).stdout


def pane():
    return tmux("capture-pane", "-p", "-t", "c3")


def wait_pane(pattern, tries=400):
    for _ in range(tries):
        if re.search(pattern, pane(), re.M):
            return True
        time.sleep(0.05)
    failures.append("the terminal clerk: no /%s/ on\n%s" % (pattern, pane()))
    return False


def type_record(name, value):
    tmux("send-keys", "-t", "c3", "-l", name, ";", "send-keys", "-t", "c3", "Tab", ";",
         "send-keys", "-t", "c3", "-l", value, ";", "send-keys", "-t", "c3", "F10")


def terminal_clerk():
    for i in range(1, N + 1):
        type_record(*record(3, i))
    type_record(*shared_try(3))


def rows():
    if not SHEET:
        return run.sheet().splitlines()[1:]
    out = subprocess.run(["psql", "-X", "-q", "-At", "-h", os.environ["XELO_PG_HOST"], "-U", "xelo",
                          "-d", "xelo", "-c", "COPY (SELECT name, id FROM clerks ORDER BY "
                          "xelo_row_number) TO STDOUT (FORMAT csv)"], capture_output=True, text=True)
    return out.stdout.splitlines()


try:
    tmux("new-session", "-d", "-s", "c3", "-x", "80", "-y", "25", "-c", run.dir, "sh", "-c",
         '"$@"; echo $? >"$0.tmp" && mv "$0.tmp" "$0"', STATUS, ENTRY, *SHEET, "CLERKS.IMG")
    try:
        d = browser()
    except WebDriverException as e:
        print("Chromium cannot be driven here: skipped (%s)" % e.msg)
        sys.exit(77)
    HttpClerk().get("/")  # the server answers before the clock starts
    if wait_pane(r"^NAME: text"):
        told = []
        start = time.monotonic()
        clerks = [threading.Thread(target=browser_clerk, args=(d, told)),
                  threading.Thread(target=http_clerk, args=(2, HttpClerk(), 1, told)),
                  threading.Thread(target=terminal_clerk)]
        for t in clerks:
            t.start()
        for t in clerks:
            t.join()
        for _ in range(600):  # xelo-entry works through the keys typed ahead
            if len(rows()) >= 3 * N + 1:
                break
            time.sleep(0.1)
        for _ in range(40):
            if re.search(r"^Unique: " + SHARED, pane(), re.M) or len(told) == 2:
                break
            time.sleep(0.1)
        if re.search(r"^Unique: " + SHARED, pane(), re.M):
            told.append(3)
        took = time.monotonic() - start
        tmux("send-keys", "-t", "c3", "Escape")
        if 3 in told and wait_pane(r"^Leave without storing this record"):
            tmux("send-keys", "-t", "c3", "y")
        for _ in range(100):
            if os.path.exists(STATUS):
                break
            time.sleep(0.05)
        if not os.path.exists(STATUS) or open(STATUS).read().strip() != "0":
            failures.append("the terminal clerk did not end with status 0:\n" + pane())

        got = rows()
        if len(got) != 3 * N + 1:
            failures.append("%d rows, not %d" % (len(got), 3 * N + 1))
        for c in (1, 2, 3):
            want = ['"%s",%s' % record(c, i) for i in range(1, N + 1)]
            mine = [r for r in got if r.startswith('"clerk %d, record' % c)]
            if mine != want:
                failures.append("clerk %d's rows are not its %d records in order once" % (c, N))
        shared = [r for r in got if r.endswith("," + SHARED)]
        if len(shared) != 1:
            failures.append("the shared id is stored %d times" % len(shared))
        if len(told) != 2:
            failures.append("clerks told the shared id was taken: %s, not two" % sorted(told))
        elif shared and shared[0] != "%s,%s" % shared_try(({1, 2, 3} - set(told)).pop()):
            failures.append("the shared id is not the untold clerk's: " + shared[0])
        print("%d rows in %.1f s; clerks %s told" % (len(got), took, sorted(told)))
    d.quit()
finally:
    tmux("kill-server")

if failures:
    print("FAIL:\n" + "\n".join(failures[:20]))
    print(run.log_text())
    sys.exit(1)
run.stop()
print("ok")
