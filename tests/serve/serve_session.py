"""One `zarik-host serve` process for a test: started with a free port, its
address read from the one line it prints, driven through its API, watched
through its event stream, and always ended (POST /api/quit, then a kill when
it does not go).

With --serve-windows, the server is the Windows build's zarik-host.exe under
Wine (--windows-host, --wine-run, --wine-prefix), with the module beside it;
the tests talk to it the same way.

Shared by the tests of this folder; plain http.client, no third-party code.
"""

import argparse
import http.client
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

ADDRESS_LINE = re.compile(r"^zarik-host serve: http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})\r?\n$")

# How long one request may take.
REQUEST_TIMEOUT = 25
# Lists a delta appends to, and texts it extends.
APPENDED = ("opened", "problems", "refused", "taken")
EXTENDED = ("trace", "log")


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def arguments(description, extra=None):
    """The command line CMake gives every test of this folder."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--host", required=True, help="the Linux zarik-host")
    parser.add_argument("--module", help="the module to load (default: the one beside the host)")
    parser.add_argument("--out", required=True, help="a folder of the test's own, emptied first")
    parser.add_argument("--windows-host", help="zarik-host.exe of the Windows build, to replay under Wine")
    parser.add_argument("--wine-run", help="scripts/wine-run.sh")
    parser.add_argument("--wine-prefix", help="the Windows build's Wine prefix")
    parser.add_argument("--serve-windows", action="store_true",
                        help="serve with the Windows build's zarik-host.exe under Wine, not the Linux host")
    if extra:
        extra(parser)
    args = parser.parse_args()
    if args.serve_windows and not (args.windows_host and args.wine_run and args.wine_prefix):
        parser.error("--serve-windows needs --windows-host, --wine-run and --wine-prefix")
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    return args


def wait_for(what, predicate, timeout, interval=0.05):
    """Polls predicate() until it answers something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # lower-case names
        self.body = body

    @property
    def text(self):
        return self.body.decode("utf-8", "replace")

    def json(self):
        try:
            return json.loads(self.body)
        except ValueError as error:
            raise Failure(f"answer {self.status} is not JSON ({error}): {self.text[:300]!r}")

    def __repr__(self):
        return f"{self.status} {self.text[:300]!r}"


class Server:
    """zarik-host serve as a subprocess. Use as a context manager: the process
    is always ended, and its standard error kept in OUT/NAME.stderr."""

    def __init__(self, args, name, scenario=None, extra=(), start_timeout=30, env=None):
        self.args = args
        self.env = env  # the process's environment; None: this one's
        self.name = name
        if getattr(args, "serve_windows", False):
            # The module beside zarik-host.exe, the Windows build's.
            self.command = [args.wine_run, args.wine_prefix, args.windows_host, "serve", "--port", "0"]
        else:
            self.command = [args.host, "serve", "--port", "0"]
            if args.module:
                self.command += ["--module", args.module]
        self.command += list(extra)
        if scenario:
            self.command.append(scenario)
        self.stderr_path = os.path.join(args.out, name + ".stderr")
        self.start_timeout = start_timeout
        self.process = None
        self.exit_status = None
        self.events = None
        self.tab = None  # the X-Zarik-Tab header of posts, when set

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, kind, value, traceback):
        self.end()
        if kind is not None:
            sys.stderr.write(f"--- {self.name}: the server's standard error ({self.stderr_path}):\n")
            sys.stderr.write(self.stderr_tail())
        return False

    def start(self):
        self._stderr = open(self.stderr_path, "wb")
        started = time.monotonic()
        self.process = subprocess.Popen(self.command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self._stderr, env=self.env)
        line = self._read_line(self.start_timeout)
        # From the start to the address printed: the server ready, its module loaded and the plan's page made.
        self.ready_seconds = time.monotonic() - started
        match = ADDRESS_LINE.match(line)
        if not match:
            self.end(kill_only=True)
            raise Failure(f"the server's first line is not its address: {line!r}\n{self.stderr_tail()}")
        self.address = line[len("zarik-host serve: "):].strip()
        self.port = int(match.group(1))
        self.token = match.group(2)

    def _read_line(self, timeout):
        """The first line of stdout, read without blocking past the timeout."""
        deadline = time.monotonic() + timeout
        data = b""
        fd = self.process.stdout.fileno()
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                self.end(kill_only=True)
                raise Failure(f"no address line within {timeout} s (so far {data!r})\n{self.stderr_tail()}")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 1)
                if not chunk:
                    status = self.process.wait(5)
                    raise Failure(f"the server ended (exit status {status}) before its address line "
                                  f"(stdout {data!r})\n{self.stderr_tail()}")
                data += chunk
        return data.decode("utf-8", "replace")

    def stderr_tail(self, size=6000):
        try:
            with open(self.stderr_path, "rb") as file:
                text = file.read().decode("utf-8", "replace")
        except OSError:
            return ""
        return text if len(text) <= size else "...\n" + text[-size:]

    def stdout_rest(self):
        """What the server printed on stdout after its address line (nothing is
        allowed); only once it has ended."""
        return self.process.stdout.read() if self.process.stdout else b""

    def end(self, kill_only=False, timeout=20):
        """Ends the process: /api/quit, then SIGTERM, then SIGKILL. Answers its
        exit status."""
        if self.process is None:
            return None
        if self.events:
            self.events.close()
        if self.process.poll() is None and not kill_only:
            try:
                self.request("POST", "/api/quit", timeout=5)
            except Exception:
                pass
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if self.process.poll() is not None:
                break
            self.process.send_signal(sig)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                pass
        self.exit_status = self.process.wait()
        if not self._stderr.closed:
            self._stderr.close()
        return self.exit_status

    def quit_and_check(self, timeout=20):
        """Quits through the API and checks the clean end: exit status 0."""
        answer = self.request("POST", "/api/quit")
        check(answer.status == 202, f"POST /api/quit answered {answer}")
        self.wait_exit(0, timeout)

    def wait_exit(self, expected, timeout=20):
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the server did not exit within {timeout} s of the quit")
        rest = self.stdout_rest()
        check(status == expected, f"the server exited {status}, not {expected}\n{self.stderr_tail()}")
        check(rest == b"", f"the server printed more than its address on stdout: {rest[:500]!r}")
        self.end()

    # --- requests ---

    def request(self, method, path, body=None, headers=None, token=True, timeout=REQUEST_TIMEOUT,
                host_header=None):
        """One request on a new connection. token: True for the session's token in
        the query, a string for that token in the query, False for none."""
        if token is True:
            token = self.token
        if token:
            path += ("&" if "?" in path else "?") + "token=" + urllib.parse.quote(token)
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            connection.putheader("Host", host_header or f"127.0.0.1:{self.port}")
            all_headers = dict(headers or {})
            if body is not None:
                if not isinstance(body, bytes):
                    body = json.dumps(body).encode()
                all_headers.setdefault("Content-Type", "application/json")
                all_headers["Content-Length"] = str(len(body))
            elif method == "POST":
                all_headers["Content-Length"] = "0"
            for name, value in all_headers.items():
                connection.putheader(name, value)
            connection.endheaders(body)
            answer = connection.getresponse()
            return Response(answer.status, {k.lower(): v for k, v in answer.getheaders()}, answer.read())
        finally:
            connection.close()

    def state(self):
        """GET /api/state: the snapshot, at once."""
        answer = self.request("GET", "/api/state")
        check(answer.status == 200, f"GET /api/state answered {answer}")
        return answer.json()

    def stream(self):
        """The server's event stream, opened on first use and kept."""
        if self.events is None:
            self.events = EventStream(self)
        return self.events

    def wait_state(self, what, predicate, timeout=20):
        """Follows the event stream until predicate(state) holds; answers that state."""
        return self.stream().wait(what, predicate, timeout)

    def post(self, path, body=None, expect=None, tab=None):
        tab = tab or self.tab
        answer = self.request("POST", path, body, headers={"X-Zarik-Tab": tab} if tab else None)
        if expect is not None:
            check(answer.status == expect, f"POST {path} {json.dumps(body)} answered {answer}, not {expect}")
        return answer

    def step(self, step, taken=True, timeout=20):
        """Posts a step (202) and waits until its turn has come: taken (the last of
        the state's steps) or refused (a new entry in `refused`). Answers the
        state then."""
        before = self.stream().current()
        self.post("/api/step", step, 202)
        count = len(before["taken"])
        refused_count = len(before["refused"])

        def turn_came(state):
            if len(state["taken"]) > count:
                return "taken"
            if len(state["refused"]) > refused_count and state["refused"][-1]["step"] == step:
                return "refused"
            return None

        state = self.wait_state(f"the turn of step {json.dumps(step)}", turn_came, timeout)
        outcome = turn_came(state)
        if taken and outcome != "taken":
            raise Failure(f"step {json.dumps(step)} was refused: {state['refused'][-1]}")
        if taken:
            check(state["taken"][-1]["step"] == step and len(state["taken"]) == count + 1,
                  f"step {json.dumps(step)} taken as {state['taken'][count:]}")
        else:
            check(outcome == "refused", f"step {json.dumps(step)} was taken, not refused")
        return state

    def save(self):
        """POST /api/save: answers (file name, the saved scenario)."""
        answer = self.post("/api/save", expect=200)
        check(answer.headers.get("content-type", "").startswith("application/json"),
              f"Save's Content-Type is {answer.headers.get('content-type')!r}")
        disposition = answer.headers.get("content-disposition", "")
        name = disposition_name(disposition)
        return name, answer.json()


def answer_of(sock, timeout=10):
    """All the server sends on sock until it closes (or timeout)."""
    sock.settimeout(timeout)
    data = b""
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return data


def disposition_name(disposition):
    """The file name of an attachment's Content-Disposition, checked to be as
    RFC 6266 has it: a plain ASCII fallback, then the UTF-8 name."""
    match = re.fullmatch(r'attachment; filename="([\x20-\x7e]+)"; filename\*=UTF-8\'\'([A-Za-z0-9!#$&+.^_`|~%-]+)',
                         disposition)
    check(match, f"Save's Content-Disposition is {disposition!r}")
    check(not set(match.group(1)) & set('"\\/%;'), f"the fallback name {match.group(1)!r} has unsafe characters")
    return urllib.parse.unquote(match.group(2), errors="strict")


class EventStream:
    """GET /api/events followed on a thread of its own: the snapshot, then
    each delta applied as the page applies it. wait() answers the state once
    a predicate holds."""

    def __init__(self, server, tab=None, after=None, last_event_id=None, timeout=REQUEST_TIMEOUT, apply=True):
        self.server = server
        self.apply = apply  # False: the messages are only kept
        self.messages = []  # (event, id, data) as they came
        self.arrivals = []  # when each message's last byte came (time.monotonic)
        self.state = None
        self.failure = None
        self.closed = False
        self.condition = threading.Condition()
        path = f"/api/events?token={server.token}" + (f"&tab={tab}" if tab else "") + \
            (f"&after={after}" if after is not None else "")
        self.sock = socket.create_connection(("127.0.0.1", server.port), timeout=timeout)
        headers = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n"
        if last_event_id is not None:
            headers += f"Last-Event-ID: {last_event_id}\r\n"
        self.sock.sendall((headers + "\r\n").encode())
        self.sock.settimeout(None)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def close(self):
        self.closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()

    def _read(self):
        data = b""
        try:
            while b"\r\n\r\n" not in data:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise Failure(f"the event stream closed before its header: {data!r}")
                data += chunk
            head, data = data.split(b"\r\n\r\n", 1)
            lines = head.decode("latin-1").split("\r\n")
            check(lines[0].startswith("HTTP/1.1 200"), f"GET /api/events answered {lines[0]!r}")
            self.headers = {line.split(":", 1)[0].lower(): line.split(":", 1)[1].strip() for line in lines[1:]}
            while True:
                while b"\n\n" in data:
                    arrived = time.monotonic()
                    block, data = data.split(b"\n\n", 1)
                    self._message(block.decode("utf-8"), arrived)
                chunk = self.sock.recv(1 << 20)
                if not chunk:
                    break
                data += chunk
        except Exception as error:  # noqa: BLE001 - kept for the waiting thread
            if not self.closed:
                self.failure = error
        with self.condition:
            self.closed = True
            self.condition.notify_all()

    def _message(self, block, arrived):
        fields = {}
        for line in block.split("\n"):
            if line.startswith(":"):
                fields.setdefault("comment", line)
                continue
            name, _, value = line.partition(": ")
            fields[name] = value
        if "event" not in fields:
            with self.condition:
                self.messages.append(("comment", None, fields.get("comment")))
                self.arrivals.append(arrived)
            return
        event, version, data = fields["event"], int(fields["id"]), json.loads(fields["data"])
        check(data["version"] == version, f"a message's id {version} is not its version {data['version']}")
        with self.condition:
            if not self.apply:
                pass
            elif event == "snapshot":
                self.state = data
            else:
                check(event == "delta", f"an event {event!r}")
                check(self.state is not None, "a delta before any snapshot")
                check(version == self.state["version"] + 1,
                      f"delta {version} follows version {self.state['version']}")
                apply_delta(self.state, data)
            self.messages.append((event, version, data))
            self.arrivals.append(arrived)
            self.condition.notify_all()

    def current(self, timeout=20):
        """The state as the stream has it (after its snapshot came)."""
        return self.wait("the stream's snapshot", lambda state: True, timeout)

    def wait(self, what, predicate, timeout=20):
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                if self.failure:
                    raise Failure(f"the event stream failed: {self.failure}")
                if self.state is not None and predicate(self.state):
                    return json.loads(json.dumps(self.state))
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    shown = json.dumps(brief_state(self.state), indent=1) if self.state else "none"
                    raise Failure(f"{'timed out after ' + str(timeout) + ' s' if left <= 0 else 'the stream closed'} "
                                  f"waiting for {what}; the state: {shown}")
                self.condition.wait(left)


def apply_delta(state, delta):
    """A delta applied to a state as the page does it."""
    for key, value in delta.items():
        if key == "elements":
            where = {element["id"]: i for i, element in enumerate(state["elements"])}
            for element in value:
                if element["id"] not in where:
                    where[element["id"]] = len(state["elements"])
                    state["elements"].append(element)
                    continue
                # A known element comes with what changed of it only.
                old = state["elements"][where[element["id"]]]
                # The page marks the box an element had before its first
                # move since the user's last command.
                if "box" in element and old["box"] != element["box"] and element["id"] not in state["marked"]:
                    state["marked"][element["id"]] = old["box"]
                state["elements"][where[element["id"]]] = {**old, **element}
        elif key in APPENDED:
            state[key] = state[key] + value
        elif key in EXTENDED:
            state[key] = state[key] + value
        elif key == "command":
            state["marked"] = {}
        else:
            state[key] = value


def brief_state(state):
    """The state without its bulky parts, for failure messages."""
    shown = {key: value for key, value in state.items() if key not in ("elements", "trace", "log", "dialogs")}
    shown["dialogs"] = [{"id": d.get("id"), "title": d.get("title"), "busy": d.get("busy")}
                        for d in state.get("dialogs", [])]
    shown["boxes"] = {e["id"]: e["box"] for e in state.get("elements", [])[:50]}
    shown["trace tail"] = state.get("trace", "")[-600:]
    return shown


def elements(state):
    return {element["id"]: element for element in state["elements"]}


def dialog(state, title):
    found = [d for d in state["dialogs"] if d["title"] == title]
    check(found, f"no dialog {title!r} open: {[d['title'] for d in state['dialogs']]}")
    return found[-1]


def replay(args, saved, label):
    """Replays a saved session with `zarik-host run` on Linux, and on Windows
    under Wine when the Windows build is known: each must exit 0."""
    runs = [("linux", [args.host, "run", saved, "--out", os.path.join(args.out, label + "-linux")])]
    if args.windows_host:
        runs.append(("windows", [args.wine_run, args.wine_prefix, args.windows_host, "run", saved,
                                 "--out", os.path.join(args.out, label + "-windows")]))
    for side, command in runs:
        try:
            run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=180)
        except subprocess.TimeoutExpired:
            raise Failure(f"the {side} replay of {saved} took more than 180 s")
        summary = run.stderr.decode("utf-8", "replace")
        check(run.returncode == 0,
              f"the {side} replay of {saved} exited {run.returncode}:\n{summary[-6000:]}")
        print(f"{label}: replayed green on {side}: {summary.strip().splitlines()[-1] if summary.strip() else ''}")


def main(test):
    """Runs test(); a failure is one message and exit status 1."""
    started = time.monotonic()
    try:
        test()
    except Failure as failure:
        sys.stderr.write(f"FAILED: {failure}\n")
        sys.exit(1)
    print(f"passed in {time.monotonic() - started:.1f} s")
