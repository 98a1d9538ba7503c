"""zarik-host serve holds against anything local: slow or idle connections
cost no one else's time and are let go at the request deadline, the number
of connections is bounded (the oldest idle one let go for a new one), a body is at most 1 MiB whatever its framing
(a chunked one is refused once past the limit), a Content-Encoding other
than identity is refused and never inflated, open event streams cost no
worker, and Save names its file as RFC 6266 has it whatever the scenario's
name holds."""

import json
import os
import select
import socket
import threading
import time

from serve_session import EventStream, Server, answer_of, arguments, check, disposition_name, main, wait_for

# The server's own bounds (HttpServer.h).
REQUEST_DEADLINE = 5
BODY_LIMIT = 1 << 20
MAX_CONNECTIONS = 128


def timed_state(server):
    started = time.monotonic()
    server.state()
    return time.monotonic() - started


def head(server, path, extra=""):
    return (f"POST {path}?token={server.token} HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n{extra}").encode()


def check_slow_senders(server):
    """16 connections each sending a header byte every 2 s: a normal request
    is still answered at once, and the slow ones are let go at the deadline."""
    request = f"GET /api/state?token={server.token} HTTP/1.1\r\nHost: 127.0.0.1:{server.port}\r\n\r\n".encode()
    slow = [socket.create_connection(("127.0.0.1", server.port), timeout=10) for _ in range(16)]
    started = time.monotonic()
    closed_at = {}
    stop = threading.Event()

    def trickle():
        sent = 0
        while not stop.is_set() and len(closed_at) < len(slow):
            for i, sock in enumerate(slow):
                if i in closed_at:
                    continue
                try:
                    sock.sendall(request[sent:sent + 1])
                except OSError:
                    closed_at[i] = time.monotonic() - started
            sent += 1
            stop.wait(2)

    def watch():
        while not stop.is_set() and len(closed_at) < len(slow):
            open_ones = [sock for i, sock in enumerate(slow) if i not in closed_at]
            ready, _, _ = select.select(open_ones, [], [], 0.2)
            for sock in ready:
                i = slow.index(sock)
                try:
                    sock.recv(65536)
                except OSError:
                    pass
                closed_at.setdefault(i, time.monotonic() - started)

    threads = [threading.Thread(target=trickle, daemon=True), threading.Thread(target=watch, daemon=True)]
    for thread in threads:
        thread.start()
    try:
        for _ in range(3):
            took = timed_state(server)
            check(took < 1, f"with 16 slow senders a request took {took:.2f} s")
            time.sleep(1)
        wait_for("the slow senders let go", lambda: len(closed_at) == len(slow), REQUEST_DEADLINE + 5)
        latest = max(closed_at.values())
        print(f"16 slow senders let go after {min(closed_at.values()):.1f} to {latest:.1f} s")
        check(REQUEST_DEADLINE - 0.5 < min(closed_at.values()) and latest < REQUEST_DEADLINE + 3,
              f"the slow senders were let go after {sorted(round(t, 1) for t in closed_at.values())} s, "
              f"not at the {REQUEST_DEADLINE} s deadline")
    finally:
        stop.set()
        for sock in slow:
            sock.close()


def check_connection_bound(server):
    """More idle connections than the bound: as each one past it comes, the
    oldest that has sent nothing is let go, well before the request deadline;
    a request is served at once all the while, and once the deadline has let
    the idle ones go."""
    idle = [socket.create_connection(("127.0.0.1", server.port), timeout=10) for _ in range(MAX_CONNECTIONS + 40)]
    try:
        shut = set()

        def let_go():
            ready, _, _ = select.select([sock for sock in idle if sock.fileno() not in shut], [], [], 0.2)
            shut.update(sock.fileno() for sock in ready if answer_of(sock, 0.2) == b"")
            return len(shut) >= 40
        wait_for("the oldest idle connections let go", let_go, REQUEST_DEADLINE - 2, 0.05)
        first = {sock.fileno() for sock in idle[:60]}
        check(shut <= first, f"of {len(idle)} idle connections, others than the oldest were let go")
        took = timed_state(server)
        check(took < 1, f"with {MAX_CONNECTIONS} idle connections open, a request took {took:.2f} s")
        time.sleep(REQUEST_DEADLINE + 1)
        took = timed_state(server)
        check(took < 1, f"after the idle connections went, a request took {took:.2f} s")
    finally:
        for sock in idle:
            sock.close()


def check_bodies(server):
    """The body limit for every framing; encodings other than identity."""
    step = json.dumps({"select": ["t1"]}).encode()
    cases = [
        ("a Content-Length above the limit", head(server, "/api/step", f"Content-Length: {200 << 20}\r\n\r\n"),
         b"x" * 65536, 413),
        ("a gzip body", head(server, "/api/step", f"Content-Encoding: gzip\r\nContent-Length: {len(step)}\r\n\r\n"),
         step, 415),
        ("a deflate body", head(server, "/api/step",
                                f"Content-Encoding: deflate\r\nContent-Length: {len(step)}\r\n\r\n"), step, 415),
        ("a gzip transfer coding", head(server, "/api/step", "Transfer-Encoding: gzip, chunked\r\n\r\n"),
         b"5\r\nhello\r\n0\r\n\r\n", 415),
        ("an identity body", head(server, "/api/step", f"Content-Encoding: identity\r\nContent-Length: {len(step)}"
                                                       "\r\nConnection: close\r\n\r\n"), step, 202),
    ]
    for what, header, body, status in cases:
        with socket.create_connection(("127.0.0.1", server.port), timeout=10) as sock:
            sock.sendall(header)
            try:
                sock.sendall(body)
            except OSError:
                pass
            answer = answer_of(sock)
        check(answer.startswith(f"HTTP/1.1 {status}".encode()), f"{what}: answered {answer[:200]!r}, not {status}")

    # A client that waits to be asked for its body is asked.
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as sock:
        sock.sendall(head(server, "/api/step", f"Expect: 100-continue\r\nContent-Length: {len(step)}\r\n"
                                               "Connection: close\r\n\r\n"))
        asked = sock.recv(100)
        check(asked.startswith(b"HTTP/1.1 100"), f"Expect: 100-continue answered {asked!r}")
        sock.sendall(step)
        answer = answer_of(sock)
    check(answer.startswith(b"HTTP/1.1 202"), f"the step after 100 Continue answered {answer[:200]!r}")

    # 200 MB chunked: refused once past the limit, long before the end.
    chunk = b"%x\r\n%s\r\n" % (65536, b"y" * 65536)
    total = 200 << 20
    sent = 0
    with socket.create_connection(("127.0.0.1", server.port), timeout=10) as sock:
        sock.sendall(head(server, "/api/step", "Transfer-Encoding: chunked\r\n\r\n"))
        sock.setblocking(False)
        answered = False
        deadline = time.monotonic() + 30
        while sent < total and time.monotonic() < deadline:
            readable, writable, _ = select.select([sock], [sock], [], 1)
            if readable:
                answered = True
                break
            if writable:
                try:
                    sent += sock.send(chunk)
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    break
        sock.setblocking(True)
        answer = answer_of(sock)
    check(answer.startswith(b"HTTP/1.1 413"), f"a 200 MB chunked body answered {answer[:200]!r}")
    check(answered and sent < 32 << 20, f"the server read on to {sent >> 20} MiB of a chunked body before refusing")
    print(f"a 200 MB chunked body: refused with 413 after {sent / (1 << 20):.1f} MiB were sent")
    # The server is still there, and took none of it.
    check(timed_state(server) < 1, "the server is slow after the bodies")


def check_streams(server):
    """16 open event streams cost no worker: a request is answered at once."""
    streams = [EventStream(server) for _ in range(16)]
    try:
        for stream in streams:
            stream.current()
        took = timed_state(server)
        check(took < 1, f"with 16 event streams open a request took {took:.2f} s")
        server.step({"select": ["t2"]})
        for stream in streams:
            stream.wait("the selection on every stream", lambda s: s["selection"] == ["t2"], 10)
    finally:
        for stream in streams:
            stream.close()


def check_save_names(args):
    """The file name Save offers, whatever the scenario is called."""
    folder = os.path.join(args.out, "names")
    os.makedirs(folder)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "session-plan.json")) as file:
        plan = file.read()
    # Names beyond ASCII on both targets: the Windows host takes its command
    # line in UTF-16, as the system gives it.
    names = ["x" * 240, "semi;colon%25 & more", "Küche & Bad", "Ω" * 120]
    # Names a Windows file cannot have.
    if not args.serve_windows:
        names += ['say "hi"', "back\\slash", "two\r\nlines"]
    for stem in names:
        path = os.path.join(folder, stem + ".json")
        with open(path, "w") as file:
            file.write(plan)
        with Server(args, "save-name", scenario=path) as server:
            answer = server.post("/api/save", expect=200)
            disposition = answer.headers.get("content-disposition", "")
            name = disposition_name(disposition)
            full = stem + "-session.json"
            print(f"Save of {stem[:30]!r}: {disposition[:110]}...")
            # Cut to 200 bytes when longer, the extension kept.
            fits = name == full or (len(full.encode()) > 200 and name.endswith(".json") and
                                    full.startswith(name[:-len(".json")]) and 190 < len(name.encode()) <= 200)
            check(fits, f"scenario {stem!r}: Save offers {name!r}")
            check("\r" not in disposition and "\n" not in disposition and len(disposition) < 1000,
                  f"scenario {stem!r}: Content-Disposition {disposition!r}")
            server.quit_and_check()


def test():
    args = arguments(__doc__)
    with Server(args, "hardening") as server:
        check_slow_senders(server)
        check_streams(server)
        check_bodies(server)
        check_connection_bound(server)
        server.quit_and_check()
    check_save_names(args)


if __name__ == "__main__":
    main(test)
