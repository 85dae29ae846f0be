"""A mail server for the tests, on 127.0.0.1 (Debian's python3-aiosmtpd).

Arguments: the folder to write to, "plain" or "starttls", user, password, and for STARTTLS
the certificate and key files (made here with openssl, for 127.0.0.1, when they do not exist
yet). Prints the port it listens on and writes it to the file "port" in the folder, then
serves until killed, until a file "stop" appears in the folder, or for ten minutes at most;
on its way out it writes the file "stopped". The files serve a test program that cannot wait
for this one or stop it (a Windows program under Wine starts it and sees it end at once).
Each message accepted is written as it came (message-N.eml) and as Python's own MIME reader
understands it: the subject, the text, and every attachment's name and bytes.
"""
import asyncio
import email
import email.policy
import os
import socket
import ssl
import subprocess
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

folder, mode, user, password = sys.argv[1:5]
count = 0


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        base = os.path.join(folder, "message-%d" % count)
        with open(base + ".eml", "wb") as out:
            out.write(envelope.original_content or envelope.content)
        message = email.message_from_bytes(envelope.original_content or envelope.content,
                                           policy=email.policy.default)
        with open(base + ".subject", "w", encoding="utf-8") as out:
            out.write(str(message["subject"]))
        with open(base + ".rcpt", "w", encoding="utf-8") as out:
            out.write(",".join(envelope.rcpt_tos))
        body = message.get_body(preferencelist=("plain",))
        with open(base + ".body", "w", encoding="utf-8") as out:
            out.write(body.get_content() if body is not None else "")
        for index, part in enumerate(message.iter_attachments()):
            with open("%s.attachment-%d.name" % (base, index), "w", encoding="utf-8") as out:
                out.write(part.get_filename() or "")
            with open("%s.attachment-%d.bin" % (base, index), "wb") as out:
                out.write(part.get_content())
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
            and auth_data.password.decode() == password:
        return AuthResult(success=True)
    return AuthResult(success=False, handled=False)


probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()

options = dict(hostname="127.0.0.1", port=port, authenticator=authenticate,
               auth_require_tls=(mode == "starttls"))
if mode == "starttls" and not os.path.exists(sys.argv[5]):
    # The address as a DNS name too: Windows' Schannel (as curl uses it) matches those only.
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                    "-keyout", sys.argv[6] + ".part", "-out", sys.argv[5] + ".part",
                    "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.replace(sys.argv[6] + ".part", sys.argv[6])
    os.replace(sys.argv[5] + ".part", sys.argv[5])
if mode == "starttls":
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[5], sys.argv[6])
    options.update(tls_context=context, require_starttls=True)
controller = Controller(Handler(), **options)
controller.start()
with open(os.path.join(folder, "port.part"), "w") as out:
    out.write(str(port))
os.replace(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
print(port, flush=True)
try:
    deadline = time.monotonic() + 600
    while time.monotonic() < deadline and not os.path.exists(os.path.join(folder, "stop")):
        time.sleep(0.1)
finally:
    controller.stop()
    open(os.path.join(folder, "stopped"), "w").close()
