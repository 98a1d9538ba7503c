"""zarik-host serve refuses what does not come from its own page: requests
without the session's token or with a wrong one, a foreign Host (DNS
rebinding) or a foreign Origin (another site's page posting to it); it
listens on the loopback address only, exits 2 with a message when its port
is taken or its command line is wrong, and answers a step it cannot read
with the reader's message, and a step it can know will not fit (a menu item
no menu has, an undo the history cannot hold) at once."""

import os
import socket
import subprocess

from serve_session import Server, arguments, check, main, Failure


SECURITY_HEADERS = {
    "cache-control": "no-store",
    "x-content-type-options": "nosniff",
    "x-frame-options": "DENY",
    "referrer-policy": "no-referrer",
}
PAGE_POLICY = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
               "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'")


def refused_requests(server):
    """(what, method, path, body, request options, the refusal's text) for each
    request that must be refused."""
    port = server.port
    wrong = "0" * 32 if server.token != "0" * 32 else "1" * 32
    step = {"select": ["t1"]}
    cases = []
    for method, path, body in (("GET", "/api/state", None), ("POST", "/api/step", step)):
        cases += [
            (f"{method} {path} without a token", method, path, body, {"token": False},
             "refused: no session token"),
            (f"{method} {path} with a wrong token", method, path, body, {"token": wrong},
             "refused: wrong session token"),
            (f"{method} {path} with a wrong token in the header", method, path, body,
             {"token": False, "headers": {"X-Zarik-Token": wrong}}, "refused: wrong session token"),
            (f"{method} {path} with a foreign Host", method, path, body,
             {"host_header": f"evil.example:{port}"}, f'refused: foreign Host "evil.example:{port}"'),
            (f"{method} {path} with the right host name on another port", method, path, body,
             {"host_header": f"127.0.0.1:{port + 1 if port < 65535 else port - 1}"}, "refused: foreign Host"),
            (f"{method} {path} with a foreign Origin", method, path, body,
             {"headers": {"Origin": "http://evil.example"}}, 'refused: foreign Origin "http://evil.example"'),
            (f"{method} {path} with the server's Origin on another port", method, path, body,
             {"headers": {"Origin": f"http://127.0.0.1:{port + 1 if port < 65535 else port - 1}"}},
             "refused: foreign Origin"),
        ]
    cases += [
        ("the token one digit short", "GET", "/api/state", None, {"token": server.token[:-1]},
         "refused: wrong session token"),
        ("the token and one more digit", "GET", "/api/state", None, {"token": server.token + "0"},
         "refused: wrong session token"),
        ("the token in capitals", "GET", "/api/state", None,
         {"token": server.token.upper() if server.token.upper() != server.token else wrong},
         "refused: wrong session token"),
        ("Origin null (a sandboxed frame, a local file)", "POST", "/api/step", step,
         {"headers": {"Origin": "null"}}, "refused: foreign Origin"),
        ("the page without a token", "GET", "/", None, {"token": False}, "refused: no session token"),
        ("the script with a wrong token", "GET", "/app.js", None, {"token": wrong}, "refused: wrong session token"),
        ("a quit from a foreign Origin", "POST", "/api/quit", None, {"headers": {"Origin": "http://evil.example"}},
         "refused: foreign Origin"),
        ("a save with a foreign Host", "POST", "/api/save", None, {"host_header": "evil.example"},
         "refused: foreign Host"),
    ]
    return cases


def check_refusals(server):
    for what, method, path, body, options, refusal in refused_requests(server):
        answer = server.request(method, path, body, **options)
        check(answer.status == 403, f"{what}: answered {answer}, not 403")
        check(answer.headers.get("content-type", "").startswith("text/plain"),
              f"{what}: Content-Type {answer.headers.get('content-type')!r}, not text/plain")
        check(answer.text.startswith(refusal), f"{what}: the body is {answer.text!r}, not {refusal!r}...")
    state = server.state()
    check(state["taken"] == [] and not state["ended"],
          f"a refused request was taken: steps {state['taken']}, ended {state['ended']}")
    check(state["selection"] == ["t1", "t2", "t3", "l1", "l2"],
          f"a refused step changed the selection: {state['selection']}")


def check_accepted(server):
    """The same requests done right are served, with the headers that keep the
    page and its answers out of caches, frames and other sites' reach."""
    port = server.port
    for what, method, path, options in (
            ("the page", "GET", "/", {}),
            ("the script", "GET", "/app.js", {}),
            ("the style sheet", "GET", "/app.css", {}),
            ("the state, token in the header", "GET", "/api/state", {"token": False,
                                                                     "headers": {"X-Zarik-Token": server.token}}),
            ("the state by the name localhost", "GET", "/api/state", {"host_header": f"localhost:{port}"}),
            ("the state from the page's Origin", "GET", "/api/state",
             {"headers": {"Origin": f"http://127.0.0.1:{port}"}}),
            ("the state from the page's Origin by name", "GET", "/api/state",
             {"headers": {"Origin": f"http://localhost:{port}"}})):
        answer = server.request(method, path, **options)
        check(answer.status == 200, f"{what}: answered {answer}")
        for name, value in SECURITY_HEADERS.items():
            check(answer.headers.get(name) == value,
                  f"{what}: header {name} is {answer.headers.get(name)!r}, not {value!r}")

    page = server.request("GET", "/")
    check(page.headers.get("content-security-policy") == PAGE_POLICY,
          f"the page's Content-Security-Policy is {page.headers.get('content-security-policy')!r}")
    check("{{TOKEN}}" not in page.text and server.token in page.text,
          "the page's {{TOKEN}} places were not all replaced by the token")
    check(server.request("GET", "/no-such-page").status == 404, "an unknown path is not 404")

    state = server.step({"select": ["t1", "l2"]})
    check(state["selection"] == ["t1", "l2"], f"the selection is {state['selection']}")
    state = server.step({"select": []})
    check(state["selection"] == [], f"the selection is {state['selection']}")


def check_queued_counts(server):
    """202 counts the page's actions queued so far."""
    counts = []
    for selection in (["l1"], ["t2"]):
        answer = server.post("/api/step", {"select": selection}, 202)
        counts.append(answer.json().get("queued"))
    server.wait_state("the two selections taken", lambda s: s["selection"] == ["t2"])
    check(all(isinstance(n, int) and not isinstance(n, bool) and n >= 1 for n in counts),
          f'two steps queued answered {{"queued": n}} with {counts}, not with counts')


def check_bad_steps(server):
    """Steps the reader refuses: 400 with its message, nothing queued."""
    before = server.state()
    for what, body, part in (
            ("not JSON", b'{"menu": "To Uppercase"', "JSON"),
            ("not an object", [{"menu": "To Uppercase"}], ""),
            ("an unknown kind", {"dance": True}, "dance"),
            ("two kinds in one step", {"menu": "To Uppercase", "cancel": True}, ""),
            ("an expectation", {"expect": {"texts": {"t1": "ROOM"}}}, "expect"),
            ("a picture", {"picture": "busy"}, "picture"),
            ("an unknown element id", {"select": ["t1", "nobody"]}, '/select/1: no element "nobody"'),
            ("an element listed twice", {"select": ["t1", "t1"]}, "/select/1"),
            ("a click with no target", {"click": {"dialog": "Align"}}, "/click"),
            ("a point that is not one", {"point": [1]}, "/point"),
            ("a number out of range", b'{"point": [1e999, 1]}', "too large"),
            ("a key given twice", b'{"select": ["t1"], "select": ["t2"]}', 'duplicate key "select"'),
            ("a menu item no menu has", {"menu": "To Titlecase"}, 'no menu has an item "To Titlecase" to pick'),
            ("an undo the history cannot hold", {"undo": 1000}, "/undo: the history cannot hold 1000"),
            ("a redo the history cannot hold", {"redo": 2}, "/redo: the history cannot hold 2"),
            ("a select of all misspelt", {"select": "everything"}, '"all"'),
            ("a window upside down", {"selectWindow": {"box": [10, 0, 0, 10]}}, "/selectWindow/box"),
            ("an empty body", b"", "empty")):
        answer = server.post("/api/step", body)
        check(answer.status == 400, f"a step that is {what}: answered {answer}, not 400")
        error = answer.json().get("error")
        check(isinstance(error, str) and error.strip(), f"a step that is {what}: no error text: {answer}")
        check(part in error, f"a step that is {what}: the error {error!r} does not name {part!r}")
    after = server.state()
    check(after["taken"] == before["taken"] and after["refused"] == before["refused"],
          f"a bad step was queued: steps {after['taken']}, refused {after['refused']}")
    # No body and no Content-Length at all: an empty body.
    answer = raw_request(server, f"POST /api/step?token={server.token} HTTP/1.1\r\n"
                                 f"Host: 127.0.0.1:{server.port}\r\nConnection: close\r\n\r\n")
    check(answer.startswith(b"HTTP/1.1 400") and b"empty" in answer,
          f"a step with no body and no Content-Length answered {answer[:300]!r}")


def raw_request(server, text, timeout=10):
    """Sends text as it is on a new connection; answers all that comes back."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=timeout) as sock:
        sock.sendall(text.encode() if isinstance(text, str) else text)
        data = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return data
            data += chunk


def listening_sockets(pid):
    """(address, port) of every listening TCP socket of the process, from its
    file descriptors' socket inodes in /proc/net/tcp and tcp6."""
    inodes = set()
    fd_folder = f"/proc/{pid}/fd"
    for fd in os.listdir(fd_folder):
        try:
            target = os.readlink(os.path.join(fd_folder, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    found = []
    for table, size in (("/proc/net/tcp", 4), ("/proc/net/tcp6", 16)):
        with open(table) as file:
            for line in file.readlines()[1:]:
                fields = line.split()
                local, state, inode = fields[1], fields[3], fields[9]
                if inode not in inodes or state != "0A":  # 0A: LISTEN
                    continue
                address_hex, port_hex = local.split(":")
                raw = bytes.fromhex(address_hex)
                # The kernel prints the address as 32-bit words in host order.
                raw = b"".join(raw[i:i + 4][::-1] for i in range(0, len(raw), 4))
                if size == 4:
                    address = socket.inet_ntop(socket.AF_INET, raw)
                else:
                    address = socket.inet_ntop(socket.AF_INET6, raw)
                found.append((address, int(port_hex, 16)))
    return found


def check_loopback_only(server):
    sockets = listening_sockets(server.process.pid)
    check(sockets == [("127.0.0.1", server.port)],
          f"the server listens on {sockets}, not on 127.0.0.1:{server.port} alone")


def check_bad_command_lines(args):
    """A port already taken, a broken scenario, a bad port: exit status 2, a
    message saying what, nothing on stdout."""
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    broken = os.path.join(args.out, "broken.json")
    with open(broken, "w") as file:
        file.write('{"plan": [], "steps": [}')
    try:
        holder.bind(("127.0.0.1", 0))
        holder.listen(1)
        port = holder.getsockname()[1]
        module = ["--module", args.module] if args.module else []
        for what, extra, part in (
                (f"--port {port}, a port already taken", ["--port", str(port)], str(port)),
                ("a scenario that is not JSON", ["--port", "0", broken], "broken.json"),
                ("a port that is not a number", ["--port", "eighty"], "eighty"),
                ("a port out of range", ["--port", "65536"], "65536")):
            try:
                run = subprocess.run([args.host, "serve"] + module + extra, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=30)
            except subprocess.TimeoutExpired:
                raise Failure(f"serve with {what} did not end within 30 s")
            message = run.stderr.decode("utf-8", "replace")
            check(run.returncode == 2, f"serve with {what} exited {run.returncode}, not 2: {message}")
            check(run.stdout == b"", f"serve with {what} printed {run.stdout!r} on stdout")
            check(part in message, f"serve with {what}: the message does not name {part!r}: {message!r}")
    finally:
        holder.close()


def test():
    args = arguments(__doc__)
    # Under Wine the server is a process of Wine's, its sockets not in /proc
    # of the process started here; its command line is the Linux host's.
    native = not args.serve_windows
    if native:
        check_bad_command_lines(args)
    with Server(args, "refusals") as server:
        check_refusals(server)
        if native:
            check_loopback_only(server)
        check_bad_steps(server)
        check_accepted(server)
        if native:
            check_loopback_only(server)
        check_queued_counts(server)
        server.quit_and_check()


if __name__ == "__main__":
    main(test)
