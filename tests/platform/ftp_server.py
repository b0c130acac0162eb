#!/usr/bin/python3
"""A small FTP server for the update-server tests.

Serves ROOT read-only on 127.0.0.1 to one user, prints the port it listens
on as the first line of its output and stops by itself: after --lifetime
seconds, or as soon as the process that started it is gone.

    ftp_server.py --root DIR --user NAME --password TEXT
                  [--tls-cert FILE --tls-key FILE] [--login-log FILE]
                  [--command-log FILE] [--stall-after BYTES] [--never-send]
                  [--lifetime SECONDS]

--tls-cert and --tls-key make it an FTP over TLS server (explicit, AUTH TLS)
that refuses the log-in and every transfer without TLS. --login-log appends
one line per successful log-in, so that a test can count the connections a
client opened. --command-log appends the name of every command received
("USER", "PASS", ...) with "tls" or "plain" after it. --stall-after makes
every download stop sending after that many bytes (the data connection stays
open and silent), to show what a client does with a stalled transfer.
--never-send logs the client in and then never answers a download (RETR),
as behind a firewall that drops the data connections: the client waits for
an answer that does not come, while the server goes on serving others.
"""

import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--login-log")
    parser.add_argument("--command-log")
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--never-send", action="store_true")
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()

    logging.basicConfig(level=logging.ERROR)
    deadline = time.monotonic() + args.lifetime
    parent = os.getppid()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    tls = args.tls_cert is not None
    handler_base = TLS_FTPHandler if tls else FTPHandler
    dtp_base = DTPHandler
    if tls:
        class TlsDTP(TLS_DTPHandler):
            # libcurl starts the data connection's TLS handshake before it
            # asks for the transfer; pyftpdlib would take those early bytes
            # for a connection the client closed.
            def readable(self):
                if self._ssl_accepting:
                    return True
                return super().readable()

        dtp_base = TlsDTP

    class Handler(handler_base):
        def on_login(self, username):
            if args.login_log:
                with open(args.login_log, "a", encoding="utf-8") as log:
                    log.write("login\n")

        def pre_process_command(self, line, cmd, arg):
            if args.command_log:
                secure = tls and getattr(self, "_ssl_established", False)
                with open(args.command_log, "a", encoding="utf-8") as log:
                    log.write("%s %s\n" % (cmd, "tls" if secure else "plain"))
            return super().pre_process_command(line, cmd, arg)

        if args.never_send:
            def ftp_RETR(self, file):
                # No reply and no data: the request is left unanswered.
                return None

    if tls:
        Handler.certfile = args.tls_cert
        Handler.keyfile = args.tls_key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
        Handler.dtp_handler = TlsDTP

    Handler.authorizer = authorizer
    Handler.banner = "test server ready"

    if args.stall_after is not None:
        class StallingDTP(dtp_base):
            sent = 0

            def use_sendfile(self):
                return False

            def send(self, data):
                if self.sent >= args.stall_after:
                    # Hold everything: the client sees a connection that
                    # moves no more bytes. The server is stopped from
                    # outside, or ends as the main loop would.
                    while time.monotonic() < deadline and os.getppid() == parent:
                        time.sleep(0.2)
                    sys.exit(0)
                count = super().send(data[: args.stall_after - self.sent])
                self.sent += count
                return count

        Handler.dtp_handler = StallingDTP

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)

    try:
        while time.monotonic() < deadline and os.getppid() == parent:
            server.serve_forever(timeout=0.2, blocking=False, handle_exit=False)
            time.sleep(0.01)
    finally:
        server.close_all()


if __name__ == "__main__":
    main()
