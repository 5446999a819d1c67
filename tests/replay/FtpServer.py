# An FTP server on 127.0.0.1 for the upload tests: prints its port, then serves ROOT to USER with PASSWORD.
# --stop-after N: the process ends (as a crashed server would) once N bytes of an upload have arrived.
# --mute: accepts connections and never answers.
import argparse
import os
import socket
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--user", default="u")
parser.add_argument("--password", default="p")
parser.add_argument("--stop-after", type=int, default=0)
parser.add_argument("--mute", action="store_true")
args = parser.parse_args()

if args.mute:
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(5)
    print(s.getsockname()[1], flush=True)
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


class StoppingDTPHandler(DTPHandler):
    received = 0

    def handle_read(self):
        DTPHandler.handle_read(self)
        StoppingDTPHandler.received = self.tot_bytes_received
        if args.stop_after and self.tot_bytes_received >= args.stop_after:
            os._exit(3)

    # The loop calls the event name, which the base class binds to its own reader.
    handle_read_event = handle_read


authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")
handler = FTPHandler
handler.authorizer = authorizer
handler.dtp_handler = StoppingDTPHandler
handler.permit_foreign_addresses = False
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
