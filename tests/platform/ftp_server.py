#!/usr/bin/python3
"""A small FTP server for the update-server tests.

Serves ROOT read-only on 127.0.0.1 to one user, prints the port it listens
on as the first line of its output and stops by itself: after --lifetime
seconds, or as soon as the process that started it is gone.

    ftp_server.py --root DIR --user NAME --password TEXT
                  [--login-log FILE] [--stall-after BYTES] [--lifetime SECONDS]

--login-log appends one line per successful log-in, so that a test can
count the connections a client opened. --stall-after makes every download
stop sending after that many bytes (the data connection stays open and
silent), to show what a client does with a stalled transfer.
"""

import argparse
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--login-log")
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()

    logging.basicConfig(level=logging.ERROR)
    deadline = time.monotonic() + args.lifetime
    parent = os.getppid()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class Handler(FTPHandler):
        def on_login(self, username):
            if args.login_log:
                with open(args.login_log, "a", encoding="utf-8") as log:
                    log.write("login\n")

    Handler.authorizer = authorizer
    Handler.banner = "test server ready"

    if args.stall_after is not None:
        class StallingDTP(DTPHandler):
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
