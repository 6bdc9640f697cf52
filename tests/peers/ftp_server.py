#!/usr/bin/python3
"""A loopback FTP server for the picture-upload tests.

usage: ftp_server.py PORT ROOT USER PASSWORD
One user with full rights in ROOT; a second user "readonly" (same password) may log in
but not store, so the tests can see a refused upload. Passive ports come from the
loopback range the kernel hands out.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port, root, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmw")
    authorizer.add_user("readonly", password, root, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", port), handler)
    server.max_cons = 16
    server.serve_forever()


if __name__ == "__main__":
    main()
