#!/usr/bin/env python3
"""Office printing under Wine: telvarix-cli.exe render --print sends a shipped template's page
through Qt's Windows printing (GDI, Wine's PostScript driver) to a CUPS raw queue made here (a
unique name, removed afterwards) whose socket device is a listener that keeps what it is sent.
One PostScript page must arrive; a printer that does not exist must fail the command. Not checked
here: the page's text (Wine's driver writes its fonts without their Unicode mapping; the PDF
path's text is checked by scripts/windows/e2e.sh) and its paper: under Wine 8 the page asks the
queue's default paper (A0 without a PPD, Letter with the generic PostScript one), not the
template's A4 -- on the real-Windows checklist.
    gdiqueue.py EMULATOR telvarix-cli.exe TEMPLATES_DIR"""
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading

emulator, cli, templates = sys.argv[1], sys.argv[2], sys.argv[3]
MODEL = os.environ.get("GDI_MODEL", "raw")
repo = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Wine learns CUPS queues when its server starts: a prefix of its own, as raw-queue.sh.
os.environ["WINEPREFIX"] = os.path.join(repo, "build", "windows-wine-spool")
if os.path.isdir(os.environ["WINEPREFIX"]):
    subprocess.run(["/usr/lib/wine/wineserver", "-w"], check=False)


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(60)
port = listener.getsockname()[1]
received = bytearray()


def take():
    try:
        conn, _ = listener.accept()
    except OSError:
        return
    while True:
        data = conn.recv(65536)
        if not data:
            break
        received.extend(data)


reader = threading.Thread(target=take)
reader.start()
queue = "tarnvel-wgdi-%d-%d" % (os.getpid(), port)
subprocess.run(["lpadmin", "-p", queue, "-E", "-v", "socket://127.0.0.1:%d" % port, "-m", MODEL],
               check=True, capture_output=True)
failures = []
try:
    with tempfile.TemporaryDirectory() as folder:
        tables = os.path.join(folder, "tables.json")
        with open(tables, "w", encoding="utf-8") as f:
            json.dump({"A": {"fields": [{"name": "单据号", "kind": "text", "width": 20}],
                             "records": [{"单据号": "PF20270105"}]}}, f, ensure_ascii=False)
        template = winpath(os.path.join(templates, "prt_1302.fr5"))
        done = subprocess.run([emulator, cli, "render", template, "--data", winpath(tables), "--print", queue],
                              capture_output=True, timeout=120)
        if done.returncode != 0:
            failures.append("render --print exit %d: %s" % (done.returncode, done.stdout.decode("utf-8", "replace")))
        reader.join(60)
        text = received.decode("latin-1")
        sizes = re.findall(r"/PageSize\s*\[\s*(\d+)\s+(\d+)\s*\]", text)
        print("paper asked (points):", sizes)
        if not text.startswith("%!PS-Adobe"):
            failures.append("no PostScript reached the queue's device (%d bytes)" % len(received))
        elif not re.search(r"%%Pages: 1\b", text) or text.count("%%Page: ") != 1:
            failures.append("not one page")
        missing = subprocess.run([emulator, cli, "render", template, "--data", winpath(tables), "--print",
                                  "no-such-printer-%d" % os.getpid()], capture_output=True, timeout=120)
        if missing.returncode != 1:
            failures.append("a missing printer exited %d" % missing.returncode)
finally:
    subprocess.run(["lpadmin", "-x", queue], check=False, capture_output=True)
    listener.close()
for f in failures:
    print("FAIL", f)
print("ok: %d bytes of PostScript, one page" % len(received) if not failures else "")
sys.exit(1 if failures else 0)
