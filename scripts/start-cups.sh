#!/usr/bin/env bash
# Starts a CUPS server if none answers and sets up the PDF printer "TarnvelPDF" that printing
# tests spool to (cups-pdf writes each job as a PDF file). Idempotent; quiet unless it fails.
set -euo pipefail

if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    if [ "$(id -u)" -eq 0 ]; then sudo_cmd=(); else sudo_cmd=(sudo -n); fi
    "${sudo_cmd[@]}" mkdir -p /run/cups
    "${sudo_cmd[@]}" cupsd >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
    lpstat -r 2>/dev/null | grep -q "is running" || { echo "start-cups: cupsd does not answer" >&2; exit 1; }
fi

if ! lpstat -p TarnvelPDF >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then sudo_cmd=(); else sudo_cmd=(sudo -n); fi
    ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')
    "${sudo_cmd[@]}" lpadmin -p TarnvelPDF -E -v cups-pdf:/ ${ppd:+-m "$ppd"} >/dev/null
    "${sudo_cmd[@]}" cupsenable TarnvelPDF >/dev/null 2>&1 || true
    "${sudo_cmd[@]}" cupsaccept TarnvelPDF >/dev/null 2>&1 || true
    lpstat -d 2>/dev/null | grep -q "system default destination:" || "${sudo_cmd[@]}" lpadmin -d TarnvelPDF >/dev/null
fi

# Tests read printed jobs back with pdftotext: the pdftocairo renderer keeps the text of the
# spooled PDF searchable (the other PostScript renderers drop the fonts' Unicode mapping).
# Also make the queue the default destination, for templates that name the printer "Default".
if [ "$(id -u)" -eq 0 ]; then sudo_cmd=(); else sudo_cmd=(sudo -n); fi
"${sudo_cmd[@]}" lpadmin -p TarnvelPDF -o pdftops-renderer-default=pdftocairo >/dev/null
lpstat -d 2>/dev/null | grep -q "system default destination:" || "${sudo_cmd[@]}" lpadmin -d TarnvelPDF >/dev/null
