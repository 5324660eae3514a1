"""A clerk in headless Chromium, with JavaScript and without: log in, fill
in the two-page image, see a refused value with the terminal's words
beside its field, store, and find the row in the sheet."""
import sys

try:
    from selenium import webdriver
    from selenium.common.exceptions import (NoSuchElementException, StaleElementReferenceException,
                                            WebDriverException)
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("selenium is missing: skipped")
    sys.exit(77)
import shutil

sys.path.insert(0, sys.argv[3])
import webrun  # noqa: E402

DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
ROW = "Bob Smith,5,CD,2024-12-24,2024-05-06\n"
HEAD = "NAME,QTY,CODE,DELIVER,ENTERED\n"


def browser(script):
    o = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-proxy-server", "--user-data-dir=" + run.dir + "/chrome-" + str(script)):
        o.add_argument(a)
    if not script:
        o.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    return webdriver.Chrome(service=Service(DRIVER), options=o)


def wait(d, until):
    # A post loads a new page: what was found on the old one goes stale.
    WebDriverWait(d, 20, ignored_exceptions=[StaleElementReferenceException,
                                             NoSuchElementException]).until(until)


def field(d, i):
    return d.find_element(By.ID, "v%d" % i)


def error_of(d, i):
    return d.find_element(By.ID, "e%d" % i).text


def clerk_fills(d, script, failures):
    d.get(run.url + "/f/ORDER")
    d.find_element(By.NAME, "name").send_keys(webrun.CLERK)
    d.find_element(By.NAME, "password").send_keys(webrun.PASSWORD + Keys.ENTER)
    wait(d, lambda d: "Forms" in d.title)
    d.find_element(By.LINK_TEXT, "ORDER").click()
    # A busy machine may still be loading the form when the click returns.
    wait(d, lambda d: "page 1 of 2" in d.title and field(d, 0).is_displayed())
    field(d, 0).send_keys("Bob Smith")
    field(d, 1).send_keys("500")
    want = "Bounds: QTY must be at most 99"
    if script:
        field(d, 0).click()  # the cursor leaves QTY: the server checks it
        wait(d, lambda d: error_of(d, 1) == want)
    else:
        field(d, 1).send_keys(Keys.ENTER)  # Enter submits through Next
        wait(d, lambda d: error_of(d, 1) != "")
    if error_of(d, 1) != want:
        failures.append("%s: beside QTY %r, not %r" % (mode, error_of(d, 1), want))
    if "page 1 of 2" not in d.title:
        failures.append("%s: a refused value left page 1: %s" % (mode, d.title))
    field(d, 1).clear()
    field(d, 1).send_keys("5" + Keys.ENTER)
    wait(d, lambda d: "page 2 of 2" in d.title)
    field(d, 2).send_keys("CD")
    field(d, 3).send_keys("12/24/2024")
    d.find_element(By.CSS_SELECTOR, "button[value=store]").click()
    wait(d, lambda d: "stored in ORDER.CSV" in d.find_element(By.ID, "msg").text)


run = webrun.WebRun(sys.argv[1], sys.argv[2], sys.argv[3])
failures = []
rows = HEAD
try:
    for script in (True, False):
        mode = "with JavaScript" if script else "without JavaScript"
        try:
            d = browser(script)
        except WebDriverException as e:
            print("Chromium cannot be driven here: skipped (%s)" % e.msg)
            run.stop()
            sys.exit(77)
        try:
            clerk_fills(d, script, failures)
            logs = [e for e in d.get_log("browser") if e["level"] == "SEVERE" and "favicon" not in e["message"]]
            if logs:
                failures.append("%s: the console says %s" % (mode, logs))
        except Exception as e:  # noqa: BLE001
            failures.append("%s: %s at %s (%s): %s" % (mode, type(e).__name__, d.current_url, d.title, d.find_element(By.TAG_NAME, "body").text[:300]))
        finally:
            d.quit()
        rows += ROW
        if run.sheet() != rows:
            failures.append("%s: the sheet holds %r" % (mode, run.sheet()))
finally:
    log = run.log_text()
    run.stop()
if webrun.PASSWORD in log or "Bob" in log:
    failures.append("a value or password in the log")
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
