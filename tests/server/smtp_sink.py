#!/usr/bin/python3
"""A local SMTP sink for the service's mail test.

smtp_sink.py CERT KEY OUT_DIR USER PASSWORD
Listens on a free loopback port with STARTTLS required and AUTH checked, prints
"port N" once ready, then "message N" for each message, which it writes to
OUT_DIR/N.eml as "MAIL FROM:", "RCPT TO:" lines, a blank line and the data.
A recipient whose local part starts with "refuse" is refused for good (550); one
starting with "busy" is put off (451) the first time it is offered.
"""
import asyncio
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

cert, key, out, user, password = sys.argv[1:6]


class Sink:
    count = 0
    put_off = set()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        local = address.split("@")[0].lower()
        if local.startswith("refuse"):
            return "550 5.1.1 No such mailbox"
        if local.startswith("busy") and address not in Sink.put_off:
            Sink.put_off.add(address)
            return "451 4.3.0 Try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Sink.count += 1
        with open(os.path.join(out, f"{Sink.count}.eml"), "wb") as f:
            f.write(b"MAIL FROM: " + envelope.mail_from.encode() + b"\n")
            for r in envelope.rcpt_tos:
                f.write(b"RCPT TO: " + r.encode() + b"\n")
            f.write(b"\n" + envelope.original_content)
        print(f"message {Sink.count}", flush=True)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
          and auth_data.password == password.encode())
    return AuthResult(success=ok)


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
s = socket.socket()
s.bind(("127.0.0.1", 0))
port = s.getsockname()[1]
s.close()
controller = Controller(Sink(), hostname="127.0.0.1", port=port, tls_context=context,
                        require_starttls=True, authenticator=authenticate, auth_required=True,
                        server_hostname="127.0.0.1")
controller.start()
print(f"port {port}", flush=True)
try:
    sys.stdin.read()   # runs until the test closes stdin or ends the process
finally:
    controller.stop()
