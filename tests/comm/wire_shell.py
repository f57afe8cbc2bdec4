"""A shell that reads the program's requests with Python's own decoders.

    wire_shell.py SOCKET RECORD

Listens on SOCKET, prints "listening", and serves one connection: it checks the bytes of every
request, writes the request to RECORD as one line of JSON, and answers in UTF-8, cut where a
reader that is not careful goes wrong. Ends when the program hangs up.
"""
import codecs
import json
import re
import socket
import sys
import time

path, record_path = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_UNIX)
server.bind(path)
server.listen(1)
print("listening", flush=True)
connection, _ = server.accept()
record = open(record_path, "w", encoding="utf-8")


def requests():
    """Each request once its bytes are complete; fails on anything that is not bare UTF-16LE."""
    pending = b""
    while data := connection.recv(65536):
        pending += data
        if len(pending) % 2:
            continue
        try:
            text = pending.decode("utf-16-le")
            request = json.loads(text)
        except (UnicodeDecodeError, json.JSONDecodeError):
            continue
        assert not pending.startswith(codecs.BOM_UTF16_LE), "a byte-order mark"
        assert text.lstrip().startswith("[") and isinstance(request, list) and len(request) == 1
        request = request[0]
        assert list(request)[:2] == ["command", "commandID"], list(request)
        assert re.fullmatch("ID_[1-9][0-9]*", request["commandID"]), request["commandID"]
        pending = b""
        yield request


def array(members):
    return json.dumps([members], ensure_ascii=False).encode("utf-8")


def send_bytewise(data):
    for byte in data:
        connection.send(bytes([byte]))
        time.sleep(0.001)


def send_split_inside(data, character):
    """Two writes, the first ending after the first byte of `character`."""
    cut = data.index(character.encode("utf-8")) + 1
    connection.send(data[:cut])
    time.sleep(0.2)
    connection.send(data[cut:])


later = array({"command": "hasNewerSaveOnServer", "owner": "Bo", "saveDate": "2026-12-01"})
for request in requests():
    print(json.dumps(request, ensure_ascii=False), file=record, flush=True)
    command, answer = request["command"], {"commandID": request["commandID"], "status": "OK"}
    if command == "ready":
        answer["parameters"] = {"userID": "42", "userDescription": 'Dr.  Jörg ]}[ "🦷" \\'}
        send_bytewise(array(answer))
    elif command == "getUserName":
        newer = {"command": "hasNewerSaveOnServer", "commandID": "S1", "owner": "Ann ]"}
        answer["name"] = "Björk  [x]"
        connection.send(array(newer) + b"\n" + array(answer) + b" " + later[:20])
    elif command == "createCase":
        answer["parameters"] = {"caseID": "100001", "filePath": "/Cases/42/ö]"}
        send_split_inside(later[20:] + array(answer), "ö")
    else:
        answer["status"] = "ERROR"
        connection.send(array(answer))
