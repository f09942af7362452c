#!/usr/bin/python3
"""A local SMTP server that receives the application's error reports.

It offers STARTTLS and refuses everything but EHLO, STARTTLS, NOOP and QUIT
before it, requires AUTH (LOGIN or PLAIN, checked against one account), and
stores each accepted message as a .eml file with a .json summary beside it in
the mail folder. Its certificate is self-signed, made with the openssl command
at start in the certificate folder; clients trust that cert.pem as their CA.

The account comes from --user/--password or MAIL_SINK_USER/MAIL_SINK_PASSWORD
(the environment keeps the password out of the process list).
"""

import argparse
import asyncio
import base64
import email
import email.policy
import hmac
import ipaddress
import json
import logging
import os
import signal
import subprocess
import sys
import time
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1", help="listen address (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=2525, help="listen port, 0 picks a free one (default 2525)")
    parser.add_argument("--mail-dir", required=True, help="folder the accepted messages are stored in")
    parser.add_argument("--cert-dir", required=True, help="folder for the self-signed certificate and its key")
    parser.add_argument("--user", default=os.environ.get("MAIL_SINK_USER", ""), help="account name")
    parser.add_argument("--password", default=None, help="account password (better: MAIL_SINK_PASSWORD)")
    parser.add_argument("--cert-names", default="localhost,127.0.0.1",
                        help="comma-separated host names and addresses the certificate is for")
    parser.add_argument("--no-starttls", action="store_true",
                        help="offer no STARTTLS and take AUTH in the clear (to test that clients refuse)")
    parser.add_argument("--verbose", action="store_true", help="also print the SMTP library's own log")
    parser.add_argument("--exclude-auth", action="append", default=[], metavar="MECHANISM",
                        help="do not offer this AUTH mechanism (LOGIN or PLAIN); may be repeated")
    args = parser.parse_args()
    if args.password is None:
        args.password = os.environ.get("MAIL_SINK_PASSWORD", "")
    if not args.user or not args.password:
        parser.error("an account is required: --user and MAIL_SINK_PASSWORD (or --password)")
    return args


def make_certificate(cert_dir, names):
    os.makedirs(cert_dir, mode=0o700, exist_ok=True)
    cert = os.path.join(cert_dir, "cert.pem")
    key = os.path.join(cert_dir, "key.pem")
    alt = []
    for name in names:
        try:
            ipaddress.ip_address(name)
            alt.append("IP:" + name)
        except ValueError:
            alt.append("DNS:" + name)
    old_umask = os.umask(0o077)
    try:
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key, "-out", cert, "-days", "30", "-subj", "/CN=" + names[0],
             "-addext", "subjectAltName=" + ",".join(alt)],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    finally:
        os.umask(old_umask)
    os.chmod(cert, 0o644)
    return cert, key


def write_atomically(path, data):
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def summary_of(raw):
    message = email.message_from_bytes(raw, policy=email.policy.default)
    sender = message.get("From")
    summary = {
        "from": str(sender or ""),
        "from_name": sender.addresses[0].display_name if sender is not None and sender.addresses else "",
        "from_address": sender.addresses[0].addr_spec if sender is not None and sender.addresses else "",
        "to": str(message.get("To", "")),
        "subject": str(message.get("Subject", "")),
        "body": "",
        "attachments": [],
    }
    body = message.get_body(preferencelist=("plain",))
    if body is not None:
        summary["body"] = body.get_content()
    for part in message.iter_attachments():
        summary["attachments"].append({
            "filename": part.get_filename() or "",
            "content_type": part.get_content_type(),
            "data": base64.b64encode(part.get_payload(decode=True) or b"").decode("ascii"),
        })
    return summary


class Handler:
    def __init__(self, mail_dir):
        self.mail_dir = mail_dir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.mail_dir, "%d-%04d" % (int(time.time()), self.count))
        raw = envelope.original_content or envelope.content
        write_atomically(stem + ".eml", raw)
        summary = summary_of(raw)
        summary["envelope_from"] = envelope.mail_from
        summary["envelope_to"] = list(envelope.rcpt_tos)
        login = session.auth_data.login if isinstance(session.auth_data, LoginPassword) else b""
        summary["auth_user"] = login.decode("utf-8", "replace")
        write_atomically(stem + ".json", json.dumps(summary, indent=1).encode("utf-8"))
        print("stored %s.eml" % stem, flush=True)
        return "250 Message accepted for delivery as %s" % os.path.basename(stem)


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode("utf-8")
        self.password = password.encode("utf-8")

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        # Both compared in full, whatever the first one says.
        user_ok = hmac.compare_digest(auth_data.login, self.user)
        password_ok = hmac.compare_digest(auth_data.password, self.password)
        accepted = user_ok and password_ok
        print("auth %s %s: %s" % (mechanism, auth_data.login.decode("utf-8", "replace"),
                                  "accepted" if accepted else "refused"), flush=True)
        return AuthResult(success=accepted, handled=False, auth_data=auth_data)


async def serve(args):
    os.makedirs(args.mail_dir, exist_ok=True)
    names = [n.strip() for n in args.cert_names.split(",") if n.strip()]
    tls_context = None
    cert = None
    if not args.no_starttls:
        import ssl
        cert, key = make_certificate(args.cert_dir, names)
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(cert, key)
    handler = Handler(args.mail_dir)
    authenticator = Authenticator(args.user, args.password)

    def factory():
        return SMTP(handler, hostname="mail-sink.localhost", tls_context=tls_context,
                    require_starttls=tls_context is not None, auth_required=True,
                    auth_require_tls=tls_context is not None, authenticator=authenticator,
                    auth_exclude_mechanism=[m.upper() for m in args.exclude_auth], timeout=60)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, host=args.host, port=args.port)
    port = server.sockets[0].getsockname()[1]
    mode = "STARTTLS required" if tls_context else "no STARTTLS"
    print("listening on smtp://%s:%d (%s, account %s)" % (args.host, port, mode, args.user), flush=True)
    if cert:
        print("certificate (trust it as the CA file): %s" % cert, flush=True)
    print("mails land in %s" % os.path.abspath(args.mail_dir), flush=True)
    stop = asyncio.Event()
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    server.close()
    await server.wait_closed()


def main():
    args = parse_args()
    # A failed handshake or a dropped client is the client's business; we print our own lines.
    logging.getLogger("mail.log").setLevel(logging.DEBUG if args.verbose else logging.CRITICAL)
    logging.basicConfig()
    warnings.filterwarnings("ignore", message="Session.login_data")
    try:
        asyncio.run(serve(args))
    except subprocess.CalledProcessError as error:
        sys.stderr.write("cannot make the certificate: %s\n" % error.stderr.decode("utf-8", "replace"))
        return 1
    except OSError as error:
        sys.stderr.write("cannot start: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
