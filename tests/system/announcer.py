"""Announces services of the hosts' type on a computer's link as a responder of its own would, and withdraws them, or
asks after them as another computer that browses for them does.

    announcer.py churn SECONDS   a fresh service every 100 ms, each withdrawn with a goodbye as the next comes
    announcer.py lapse SECONDS   the same, but each withdrawn service is merely answered no more, and never said to
                                 leave: the network keeps it until its records run out
    announcer.py crowd COUNT     so many at once, withdrawn together when the program is ended
    announcer.py ask COUNT       asks after the services of the type that many times, 1.5 s apart, over IPv4 and IPv6,
                                 and takes no answer
"""

import os
import signal
import socket
import struct
import sys
import threading
import time
import uuid

TYPE = "_glissark._udp.local"
GROUP = ("224.0.0.251", 5353)
GROUP6 = ("ff02::fb", 5353)


def name(text):
    return b"".join(bytes([len(label)]) + label.encode() for label in text.split(".")) + b"\0"


def record(owner, kind, data, ttl, flush=False):
    return name(owner) + struct.pack("!HHIH", kind, 0x8001 if flush else 1, ttl, len(data)) + data


def instance_name(number):
    return f"passer-{os.getpid()}-{number}.{TYPE}"


def records(number, ttl):
    """Those of one service: its pointer, where it listens and its TXT, with a node and an id of its own."""
    instance = instance_name(number)
    txt = [f"node={uuid.uuid4().hex}{uuid.uuid4().hex}", f"id={uuid.uuid4()}"]
    where = struct.pack("!HHH", 0, 0, 47000 + number % 1000) + name("passer.local")
    return [
        record(TYPE, 12, name(instance), ttl),
        record(instance, 33, where, ttl, flush=True),
        record(instance, 16, b"".join(bytes([len(entry)]) + entry.encode() for entry in txt), ttl, flush=True),
    ]


def send(sender, answers):
    # A few services to a message, each well under the link's frame, and a moment between messages, which the
    # receiving daemons would otherwise drop many of.
    for first in range(0, len(answers), 12):
        some = answers[first : first + 12]
        sender.sendto(struct.pack("!HHHHHH", 0, 0x8400, 0, len(some), 0, 0) + b"".join(some), GROUP)
        time.sleep(0.01)


def open_sender():
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 255)
    interface = struct.pack("4s4si", bytes(4), bytes(4), socket.if_nametoindex("eth0"))
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, interface)
    # Also hears the questions on the link, for a service that answers them.
    sender.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, socket.inet_aton(GROUP[0]) + interface[4:])
    sender.bind(("", 5353))
    return sender


def open_sender6():
    sender = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    sender.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sender.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_MULTICAST_HOPS, 255)
    sender.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_MULTICAST_IF, socket.if_nametoindex("eth0"))
    sender.bind(("", 5353))
    return sender


def read_name(message, at):
    """The name at `at`, followed through the pointers by which a message shortens names, and where it ends."""
    labels, end = [], None
    for _ in range(128):
        length = message[at]
        if length >= 0xC0:
            end = end or at + 2
            at = (length & 0x3F) << 8 | message[at + 1]
        elif length:
            labels.append(message[at + 1 : at + 1 + length].decode(errors="replace"))
            at += 1 + length
        else:
            return ".".join(labels), end or at + 1
    raise ValueError("a loop of pointers")


def questions(message):
    """The names asked after in a message that is a question."""
    if len(message) < 12 or message[2] & 0x80:
        return []
    asked, at = [], 12
    for _ in range(struct.unpack("!H", message[4:6])[0]):
        owner, at = read_name(message, at)
        asked.append(owner.lower())
        at += 4
    return asked


class Answering:
    """Answers the questions on the link after the service that is up, as its responder does, and after no other."""

    def __init__(self, sender):
        self._sender = sender
        self._lock = threading.Lock()
        self._instance, self._records = None, []
        threading.Thread(target=self._answer, daemon=True).start()

    def serve(self, instance=None, answers=()):
        """From now on answers for `instance` alone, with `answers`; with nothing, for none."""
        with self._lock:
            self._instance, self._records = instance and instance.lower(), list(answers)

    def _answer(self):
        while True:
            message, _ = self._sender.recvfrom(9000)
            try:
                asked = questions(message)
            except (IndexError, ValueError):
                continue
            with self._lock:
                answers = self._records if self._instance and {TYPE.lower(), self._instance} & set(asked) else []
            if answers:
                send(self._sender, answers)


def main():
    mode, amount = sys.argv[1], int(sys.argv[2])
    sender = open_sender()
    print("asking" if mode == "ask" else "announcing", flush=True)
    if mode == "ask":
        # No known answers: a network that heard none of them takes each question for one that nobody answered.
        question = struct.pack("!HHHHHH", 0, 0, 1, 0, 0, 0) + name(TYPE) + struct.pack("!HH", 12, 1)
        # Over both: a network keeps what it heard over each apart, and forgets it only for questions heard there.
        sender6 = open_sender6()
        for _ in range(amount):
            sender.sendto(question, GROUP)
            sender6.sendto(question, (*GROUP6, 0, socket.if_nametoindex("eth0")))
            time.sleep(1.5)
        print("done", flush=True)
    elif mode in ("churn", "lapse"):
        answering = Answering(sender)
        previous = None
        end = time.monotonic() + amount
        number = 0
        while (now := time.monotonic()) < end:
            number += 1
            current = records(number, 120)
            answering.serve(instance_name(number), current)
            send(sender, current)
            if previous and mode == "churn":
                # A goodbye is the same record with no time to live.
                send(sender, goodbye(previous))
            previous = current
            time.sleep(max(0, now + 0.1 - time.monotonic()))
        answering.serve()
        if previous and mode == "churn":
            send(sender, goodbye(previous))
        print("done", flush=True)
    else:
        signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTERM, signal.SIGINT])
        crowd = [answer for number in range(amount) for answer in records(number, 4500)]
        send(sender, crowd)
        print("done", flush=True)
        signal.sigwait([signal.SIGTERM, signal.SIGINT])
        send(sender, goodbye(crowd))


def goodbye(answers):
    """The same records with a time to live of 0."""
    withdrawn = []
    for answer in answers:
        at = answer.index(b"\0") + 1 + 4
        withdrawn.append(answer[:at] + struct.pack("!I", 0) + answer[at + 4 :])
    return withdrawn


if __name__ == "__main__":
    main()
