"""zarik-host serve holds against what hostile local clients do to it, each case
on both builds (with --serve-windows, zarik-host.exe under Wine):

- 120 requests for the snapshot of a large plan that are never read, then 120
  event streams never read: the snapshot is made once and shared, the bytes
  in flight are bounded, the connections past their deadline are reset and
  their memory goes; the server answers on, and ends cleanly (the module
  released);
- 160 clients without the token that keep opening connections and send
  nothing: the connections that have sent nothing make room, oldest first,
  so that each request of the token holder is answered within 2 s;
- 200 steps of 1 MiB of junk: refused at POST when they can be (a menu item
  no menu has), the rest refused at their turn and kept short: the server's
  memory stays as it was;
- the small ones: a second Host header (400), the head's limit over the whole
  head (16384 bytes taken, 16385 not), HEAD and other methods (405 with
  Allow), and SIGTERM, which ends the session as Quit does."""

import json
import os
import select
import signal
import socket
import subprocess
import sys
import time

from serve_session import Server, answer_of, arguments, check, main, wait_for

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_bench import plan  # noqa: E402

HEADER_LIMIT = 16384
REQUEST_DEADLINE = 5
MAX_CONNECTIONS = 128


def server_rss_mib(server):
    """The resident memory of the server's process: zarik-host itself, or under Wine the process of
    zarik-host.exe among the launcher's descendants."""
    root = server.process.pid
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    family, todo = [], [root]
    while todo:
        pid = todo.pop()
        family.append(pid)
        todo += children.get(pid, [])
    best = 0
    for pid in family:
        try:
            with open(f"/proc/{pid}/status") as file:
                for line in file:
                    if line.startswith("VmRSS:"):
                        best = max(best, int(line.split()[1]) / 1024)
        except OSError:
            continue
    return best


def raw(server, text, small=False):
    """A connection that has sent text; small: its receive buffer as small as the system allows, so that an answer
    it does not read stays with the server."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if small:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.settimeout(10)
    sock.connect(("127.0.0.1", server.port))
    sock.sendall(text.encode() if isinstance(text, str) else text)
    return sock


def all_let_go(socks, gone=None):
    """Whether the server has closed or reset every one of the connections: what they were sent is read and
    dropped, without waiting on any one of them. gone: the set of those found let go so far (kept by the
    caller between looks)."""
    gone = set() if gone is None else gone
    open_ones = [sock for sock in socks if sock.fileno() not in gone]
    while open_ones:
        ready, _, _ = select.select(open_ones, [], [], 0.2)
        if not ready:
            break
        for sock in ready:
            try:
                if sock.recv(1 << 20, socket.MSG_DONTWAIT):
                    continue
            except BlockingIOError:
                continue
            except OSError:
                pass
            gone.add(sock.fileno())
            open_ones.remove(sock)
    return not open_ones


def get(server, path):
    return f"GET {path}{'&' if '?' in path else '?'}token={server.token} HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n\r\n"


def check_unread_answers(args):
    """The snapshot of a large plan asked for by 120 connections that never read, then 120 event streams that
    never read. The snapshot is larger than the system's send buffer of a connection (4 MiB at most on Linux),
    so that what a reader does not take stays with the server."""
    count = 60000
    path = os.path.join(args.out, f"plan-{count}.json")
    with open(path, "w") as file:
        json.dump(plan(count), file)
    with Server(args, "unread", scenario=path, start_timeout=120) as server:
        snapshot = len(server.request("GET", "/api/state").body) / (1 << 20)
        before = server_rss_mib(server)
        unread = [raw(server, get(server, "/api/state"), small=True) for _ in range(120)]
        time.sleep(1.5)
        held = server_rss_mib(server) - before
        print(f"120 unread snapshots of {snapshot:.1f} MiB: the server holds {held:.0f} MiB more")
        check(held < 48 + 3 * snapshot, f"120 unread snapshots of {snapshot:.1f} MiB take {held:.0f} MiB")
        gone = set()
        wait_for("the unread answers let go at their deadline", lambda: all_let_go(unread, gone), REQUEST_DEADLINE + 10, 0.2)
        for sock in unread:
            sock.close()
        time.sleep(0.5)
        after = server_rss_mib(server) - before
        print(f"after their deadline: {after:.0f} MiB more than before")
        check(after < 32 + 2 * snapshot, f"the unread answers' memory stayed: {after:.0f} MiB more than before")
        check(server.request("GET", "/api/state").status == 200, "the server does not answer after the unread answers")

        streams = [raw(server, get(server, "/api/events"), small=True) for _ in range(120)]
        time.sleep(1.5)
        held = server_rss_mib(server) - before
        print(f"120 unread event streams: the server holds {held:.0f} MiB more")
        check(held < 48 + 3 * snapshot, f"120 unread event streams take {held:.0f} MiB")
        for sock in streams:
            sock.close()
        wait_for("the server answering after the streams", lambda: server.request("GET", "/api/state").status == 200, 20)
        server.quit_and_check(timeout=60)


# The idle clients, a process of their own (as other programs on the machine are, not threads that would take
# this process's time): 160 connections that send nothing, each opened again as soon as the server lets it go,
# until stdin closes. Prints how many were let go.
FLOOD = r"""
import select, socket, sys
port = int(sys.argv[1])
socks, let_go = [], 0
while True:
    while len(socks) < 160:
        try:
            socks.append(socket.create_connection(("127.0.0.1", port), timeout=2))
        except OSError:
            break
    ready, _, _ = select.select(socks + [sys.stdin], [], [], 0.05)
    if sys.stdin in ready:
        break
    for sock in ready:
        try:
            gone = not sock.recv(1 << 16)
        except OSError:
            gone = True
        if gone:
            socks.remove(sock)
            sock.close()
            let_go += 1
print(let_go)
"""


def check_idle_flood(args):
    """160 clients keep the slots filled with connections that send nothing; the token holder's requests are
    answered within 2 s all the same."""
    with Server(args, "idle-flood") as server:
        flood = subprocess.Popen([sys.executable, "-c", FLOOD, str(server.port)], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE)
        try:
            time.sleep(1)
            times = []
            for _ in range(12):
                started = time.monotonic()
                try:
                    status = server.request("GET", "/api/state", timeout=5).status
                except OSError as error:
                    status = f"no answer ({error})"
                times.append(time.monotonic() - started)
                check(status == 200, f"with the slots flooded, a request of the token holder got {status}")
                time.sleep(0.5)
        finally:
            let_go = flood.communicate(b"", timeout=30)[0].decode().strip()
        print(f"with 160 idle clients ({let_go} of their connections let go): the token holder's requests "
              f"answered in {min(times):.2f} to {max(times):.2f} s")
        check(max(times) < 2, f"with the slots flooded, a request took {max(times):.2f} s")
        server.quit_and_check()


def check_junk(args):
    """200 steps of nearly 1 MiB of junk: the server's memory stays, its snapshot stays small."""
    junk = "a" * ((1 << 20) - 100)
    # Under AddressSanitizer (make check-sanitizers) a freed block waits in its quarantine, hundreds of
    # megabytes, before it is used again: without one the server's memory is its own, as in the plain build.
    env = None
    if "ASAN_OPTIONS" in os.environ:
        env = dict(os.environ, ASAN_OPTIONS=os.environ["ASAN_OPTIONS"] + ":quarantine_size_mb=0")
    with Server(args, "junk", env=env) as server:
        before = server_rss_mib(server)
        for i in range(100):
            answer = server.post("/api/step", {"menu": junk})
            check(answer.status == 400 and "no menu has an item" in answer.json().get("error", ""),
                  f"a menu pick of 1 MiB of junk answered {answer}")
        refused = len(server.state()["refused"])
        busy = 0
        for i in range(100):
            while True:
                answer = server.post("/api/step", {"click": {"dialog": junk, "item": 1}})
                if answer.status != 503:
                    break
                busy += 1
                time.sleep(0.05)
            check(answer.status == 202, f"a click of 1 MiB of junk answered {answer}")
        state = server.wait_state("the junk clicks refused at their turn",
                                  lambda s: len(s["refused"]) >= refused + 100, 120)
        grown = server_rss_mib(server) - before
        size = len(server.request("GET", "/api/state").body)
        print(f"200 steps of 1 MiB of junk ({busy} times told the module is busy): the server grew by {grown:.0f} MiB, "
              f"its snapshot is {size / 1024:.0f} KiB")
        check(grown < 64, f"200 steps of 1 MiB of junk grew the server by {grown:.0f} MiB")
        check(size < 1 << 20, f"after the junk the snapshot is {size} bytes")
        check(all(len(json.dumps(entry)) < 4096 for entry in state["refused"]), "a refused step is kept whole")
        server.quit_and_check()


def check_small_ones(args):
    with Server(args, "small") as server:
        # Each connection closed after its answer, which is read to its end.
        host = f"Host: 127.0.0.1:{server.port}\r\nConnection: close\r\n"
        line = f"GET /api/state?token={server.token} HTTP/1.1\r\n"

        def padded(total):
            """A request whose head is total bytes long."""
            rest = total - len(line) - len(host) - len("X-Pad: \r\n\r\n")
            return line + host + "X-Pad: " + "p" * rest + "\r\n\r\n"

        cases = [
            ("two Host headers", line + host + "Host: evil.example\r\n\r\n", 400, None),
            ("no Host header", line + "Connection: close\r\n\r\n", 400, None),
            ("two tokens", line + host + f"X-Zarik-Token: {server.token}\r\nX-Zarik-Token: x\r\n\r\n", 400, None),
            (f"a head of {HEADER_LIMIT} bytes", padded(HEADER_LIMIT), 200, None),
            (f"a head of {HEADER_LIMIT + 1} bytes", padded(HEADER_LIMIT + 1), 431, None),
            ("HEAD of the page", f"HEAD /?token={server.token} HTTP/1.1\r\n{host}\r\n", 405, "GET"),
            ("PUT of a step", f"PUT /api/step?token={server.token} HTTP/1.1\r\n{host}Content-Length: 2\r\n\r\n{{}}", 405, "POST"),
            ("GET of the step path", f"GET /api/step?token={server.token} HTTP/1.1\r\n{host}\r\n", 405, "POST"),
            ("DELETE of the state", f"DELETE /api/state?token={server.token} HTTP/1.1\r\n{host}\r\n", 405, "GET"),
            ("OPTIONS of no path", f"OPTIONS /nowhere?token={server.token} HTTP/1.1\r\n{host}\r\n", 405, "GET, POST"),
            ("GET of no path", f"GET /nowhere?token={server.token} HTTP/1.1\r\n{host}\r\n", 404, None),
        ]
        for what, text, status, allow in cases:
            answer = answer_of(raw(server, text))
            head, _, body = answer.partition(b"\r\n\r\n")
            check(head.startswith(f"HTTP/1.1 {status} ".encode()), f"{what}: answered {answer[:200]!r}, not {status}")
            if allow:
                check(f"\r\nAllow: {allow}\r\n".encode() in head + b"\r\n", f"{what}: no Allow: {allow} in {head!r}")
            if what.startswith("HEAD"):
                check(body == b"", f"{what}: a body came with the answer: {body[:100]!r}")
        print(f"{len(cases)} small cases answered as they should")
        server.quit_and_check()

    # SIGTERM ends the session as Quit does: the module released, exit 0.
    with Server(args, "sigterm") as server:
        server.state()
        server.process.send_signal(signal.SIGTERM)
        try:
            status = server.process.wait(30)
        except Exception:
            status = None
        log = server.stderr_tail()
        check(status == 0 and "ReleaseAddOn NoError, module unloaded" in log,
              f"SIGTERM: exit status {status}, the log ends {log[-400:]!r}")
        print("SIGTERM: the session ended, the module released")


def test():
    args = arguments(__doc__)
    for name, case in (("unread answers", check_unread_answers), ("an idle flood", check_idle_flood),
                       ("junk steps", check_junk), ("the small ones", check_small_ones)):
        started = time.monotonic()
        case(args)
        print(f"{name}: {time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main(test)
