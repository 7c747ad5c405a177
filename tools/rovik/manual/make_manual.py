#!/usr/bin/env python3
"""Makes rovik's manual page, rovik.1, from its template and the texts it shares with rovik
and docs/rovik.md, so that none of them is written twice:

  @OPTIONS@, @RUN_OPTIONS@, @CHECK_OPTIONS@, @VERIFY_OPTIONS@, @TIMELINE_OPTIONS@
      the options and arguments of "rovik --help" and of each command's --help, as the built
      rovik prints them;
  @EXIT_STATUS@
      the table of docs/rovik.md's "Exit status";
  @VERSION@, @MODULE_DIR@
      the project version; the directory where an installed rovik finds its default module.

usage: make_manual.py ROVIK TEMPLATE DOCUMENT VERSION MODULE_DIR OUTPUT
"""
import re
import subprocess
import sys


def roff(text):
    """Text for a roff line: backslashes and minus signs escaped, `code` in bold."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    text = re.sub(r"`([^`]*)`", r"\\fB\1\\fR", text)
    return text


def line(text):
    """A line that roff takes as text, whatever it starts with."""
    return "\\&" + text if text[:1] in (".", "'") else text


def help_sections(rovik, command):
    """The sections of a --help text ("Options", "Positionals") as lists of (term, text)."""
    arguments = [rovik] + ([command] if command else []) + ["--help"]
    output = subprocess.run(arguments, check=True, capture_output=True, text=True).stdout
    sections = {}
    current = None
    for raw in output.splitlines():
        heading = re.match(r"^(\w[\w ]*):$", raw)
        if heading:
            current = sections.setdefault(heading.group(1), [])
            continue
        if not raw.strip() or current is None or not raw.startswith("  "):
            current = None if not raw.startswith("  ") else current
            continue
        entry = re.match(r"^  (\S.*?)(?:\s{2,}(.*))?$", raw)
        if raw.startswith("    ") and current:
            term, text = current[-1]
            current[-1] = (term, (text + " " + raw.strip()).strip())
        elif entry:
            current.append((entry.group(1), entry.group(2) or ""))
    return sections


def term_roff(term):
    """"--trace INT:INT in [1 - 6]": the names in bold, the value in italics."""
    names, _, value = term.partition(" ")
    bold = ", ".join("\\fB" + roff(name) + "\\fR" for name in names.split(","))
    return bold + (" \\fI" + roff(value) + "\\fR" if value else "")


def options_roff(rovik, command):
    sections = help_sections(rovik, command)
    out = []
    for section in ("Positionals", "Options"):
        for term, text in sections.get(section, []):
            out += [".TP", term_roff(term), line(roff(text))]
    if not out:
        raise SystemExit(f"make_manual.py: rovik {command} --help lists no options")
    return "\n".join(out)


def exit_status_roff(document):
    """docs/rovik.md's exit status table: a paragraph per command, a line per status."""
    text = open(document, encoding="utf-8").read()
    section = re.search(r"^## Exit status\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not section:
        raise SystemExit("make_manual.py: docs/rovik.md has no \"Exit status\"")
    rows = [r for r in section.group(1).splitlines() if r.startswith("|")]
    cells = lambda row: [c.strip().replace("\\|", "|")
                         for c in re.split(r"(?<!\\)\|", row.strip()[1:-1])]
    header = cells(rows[0])
    out = []
    for row in rows[2:]:
        values = cells(row)
        if len(values) != len(header):
            raise SystemExit(f"make_manual.py: a row of the exit status table: {row}")
        out += [".TP", line(roff(values[0]))]
        for status, meaning in zip(header[1:], values[1:]):
            if meaning:
                out += [".RS", ".TP 5", status, line(roff(meaning)), ".RE"]
    after = section.group(1).split(rows[-1], 1)[1].strip()
    for paragraph in after.split("\n\n"):
        out += [".PP", line(roff(" ".join(paragraph.split())))]
    return "\n".join(out)


def main():
    if len(sys.argv) != 7:
        raise SystemExit(__doc__)
    rovik, template, document, version, module_dir, output = sys.argv[1:]
    page = open(template, encoding="utf-8").read()
    fills = {
        "@OPTIONS@": lambda: options_roff(rovik, None),
        "@RUN_OPTIONS@": lambda: options_roff(rovik, "run"),
        "@CHECK_OPTIONS@": lambda: options_roff(rovik, "check"),
        "@VERIFY_OPTIONS@": lambda: options_roff(rovik, "verify"),
        "@TIMELINE_OPTIONS@": lambda: options_roff(rovik, "timeline"),
        "@EXIT_STATUS@": lambda: exit_status_roff(document),
        "@VERSION@": lambda: version,
        "@MODULE_DIR@": lambda: roff(module_dir),
    }
    for key, fill in fills.items():
        if key not in page:
            raise SystemExit(f"make_manual.py: the template has no {key}")
        page = page.replace(key, fill())
    with open(output, "w", encoding="utf-8") as out:
        out.write(page)


main()
