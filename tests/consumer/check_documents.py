"""Checks that every link and path in the installed documents leads to an installed file.

usage: check_documents.py PREFIX DOCDIR SOURCE_DIR [HELP_TEXT]

PREFIX is the installed tree, DOCDIR its documentation directory relative to PREFIX, and
SOURCE_DIR the source tree, whose top-level directories tell which words are paths of the
project. In every Markdown file under DOCDIR:

- each relative link or image target must name a file or directory, from the file's own
  directory;
- each path of the project that a code span or a code block names (a word whose first part
  is a top-level directory of the source tree: docs/rovik.md, examples/session.rovik,
  include/rovikif/sim.h) must name one from the documentation directory, which holds the
  documents as the source tree does, or from PREFIX, which holds include/, bin/ and lib/.

CHANGELOG.md records what changed in the source tree release by release: its links are
checked, not the paths it names. HELP_TEXT, rovik --help's output, must point to an
installed file ("See PATH for"). Each path that leads nowhere is named, and the status is 1.
"""

import os
import re
import sys


def project_directories(source):
    """The source tree's top-level directories, but for the ignored ones (build trees)."""
    ignored = set()
    gitignore = os.path.join(source, ".gitignore")
    if os.path.exists(gitignore):
        with open(gitignore, encoding="utf-8") as lines:
            for line in lines:
                match = re.fullmatch(r"/?([^/*\s]+)/\s*", line)
                if match:
                    ignored.add(match.group(1))
    return {
        name
        for name in os.listdir(source)
        if os.path.isdir(os.path.join(source, name))
        and not name.startswith(".")
        and name not in ignored
    }


def code_texts(text):
    """The text of each code span and code block, fenced or indented."""
    fence = re.compile(r"^(```|~~~)")
    in_fence = False
    prose = []
    for line in text.split("\n"):
        if fence.match(line):
            in_fence = not in_fence
            continue
        if in_fence or line.startswith("    "):
            yield line
        else:
            prose.append(line)
    yield from re.findall(r"`([^`]+)`", "\n".join(prose))


def main():
    prefix, docdir, source = sys.argv[1:4]
    help_text = sys.argv[4] if len(sys.argv) > 4 else None
    top = os.path.join(prefix, docdir)
    directories = project_directories(source)
    path_word = re.compile(r"^([A-Za-z0-9_.-]+)(/[A-Za-z0-9_.<>*-]*)+$")
    failures = []
    documents = 0
    for root, _, files in os.walk(top):
        for name in sorted(files):
            if not name.endswith(".md"):
                continue
            documents += 1
            path = os.path.join(root, name)
            shown = os.path.relpath(path, prefix)
            with open(path, encoding="utf-8") as document:
                text = document.read()
            for target in re.findall(r"\]\(([^)\s]+)", text):
                if re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:", target) or target.startswith("#"):
                    continue
                target = target.split("#")[0]
                if not os.path.exists(os.path.join(root, target)):
                    failures.append(f"{shown}: the link {target} leads to no installed file")
            if name == "CHANGELOG.md":
                continue
            for code in code_texts(text):
                for word in code.split():
                    word = word.strip("'\",;:()")
                    match = path_word.match(word)
                    if not match or match.group(1) not in directories:
                        continue
                    if not any(os.path.exists(os.path.join(base, word)) for base in (top, prefix)):
                        failures.append(f"{shown}: {word} is no installed file")
    if documents == 0:
        failures.append(f"no Markdown document in {docdir}")
    if help_text is not None:
        with open(help_text, encoding="utf-8", errors="replace") as lines:
            pointers = re.findall(r"See (\S+) for", lines.read())
        if not pointers:
            failures.append("rovik --help points to no document")
        for pointer in pointers:
            local = re.sub(r"^[A-Za-z]:", "", pointer).replace("\\", "/")
            if not os.path.isfile(local):
                failures.append(f"rovik --help points to {pointer}, which is no installed file")
    for failure in failures:
        print(failure)
    print(f"{documents} documents checked, {len(failures)} paths that lead nowhere")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
