"""xelo-web over HTTPS with a throwaway self-signed certificate: the login
page fetched with the certificate verified, the session cookie Secure, a
key open to others refused, and plain HTTP to the port answered with
nothing a browser would take."""
import http.client
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile

sys.path.insert(0, sys.argv[3])
import webrun  # noqa: E402

openssl = shutil.which("openssl")
if not openssl:
    print("no openssl to make a certificate: the TLS test is skipped")
    sys.exit(77)

keys = tempfile.mkdtemp(prefix="xelo-web-tls-")
cert, key = os.path.join(keys, "cert.pem"), os.path.join(keys, "key.pem")
subprocess.run([openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                "-keyout", key, "-out", cert], check=True, capture_output=True)
failures = []


def check(what, ok):
    if not ok:
        failures.append(what)


run = webrun.WebRun(sys.argv[1], sys.argv[2], sys.argv[3], "--tls-cert", cert, "--tls-key", key)
web = os.path.abspath(sys.argv[1])


def refusal(key_file):
    r = subprocess.run([web, "--listen", "127.0.0.1:0", "--clerks", run.clerks, "--tls-cert", cert,
                        "--tls-key", key_file, run.image], capture_output=True, text=True,
                       timeout=10)
    return r.stderr if r.returncode == 1 else "exit %d" % r.returncode


# Beside it: a key that others may read is refused before anything
# listens, and so is a key of another certificate, in words that name it.
os.chmod(key, 0o640)
why = refusal(key)
check("a key of mode 0640 is refused: " + why, "it must be 0600 or stricter" in why)
os.chmod(key, 0o600)
other = os.path.join(keys, "other.pem")
subprocess.run([openssl, "genrsa", "-out", other, "2048"], check=True, capture_output=True)
os.chmod(other, 0o600)
why = refusal(other)
check("another certificate's key is refused: " + why, "refuses the certificate or its key" in why)

check("the server says https", run.scheme == "https")
context = ssl.create_default_context(cafile=cert)


def https(method, path, body=None, headers=None):
    c = http.client.HTTPSConnection("127.0.0.1", run.port, context=context, timeout=10)
    try:
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        return r.status, r.getheaders(), r.read()
    finally:
        c.close()


status, _, page = https("GET", "/login")
check("the login page over verified TLS", status == 200 and b"password" in page)
login = ("name=%s&password=%s" % (webrun.CLERK, webrun.PASSWORD.replace(" ", "+"))).encode()
form = {"Content-Type": "application/x-www-form-urlencoded"}
status, head, _ = https("POST", "/login", login, dict(form, Origin="https://" + run.host))
cookie = dict((k.lower(), v) for k, v in head).get("set-cookie", "")
check("a login sets a Secure cookie: %d %s" % (status, cookie),
      status == 303 and re.search(r"; Secure\b", cookie) is not None)
status, _, _ = https("POST", "/login", login, dict(form, Origin="http://" + run.host))
check("a post from the plain-HTTP origin is refused under TLS", status == 403)

plain = run.raw(("GET /login HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
                 % run.host).encode())
check("plain HTTP to the TLS port gets no HTTP answer: %r" % plain[:40],
      webrun.status(plain) is None)
status, _, _ = https("GET", "/login")
check("the server serves on after the plain request", status == 200)

run.stop()
shutil.rmtree(keys, ignore_errors=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
