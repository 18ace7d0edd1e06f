#!/usr/bin/env python3
"""Checks the texts and the picture of the Windows installer and uninstaller.

Builds the installer as scripts/build-windows.sh does (cmake/windows_package.cmake, with a stand-in
for the program), then has makensis preprocess packaging/windows/installer.nsi (makensis -PPO: every
macro of Modern UI expanded, its language file read) and finds every text the pages show:

  * the language strings the preprocessed script reads ($(NAME)), and those these read in turn;
  * the strings of NSIS's own language file (Japanese.nlf) each kind of page and each
    instruction puts on screen or in the list of details (the tables below).

It fails when one of them is left to NSIS's stock Japanese (a Modern UI text the installer's own
files do not !define, a string of the .nlf the script does not set with LangString or with the
instruction named in NLF_INSTRUCTIONS), when any text shown, the script's own messages included,
holds half-width katakana, when a welcome or finish page shows a picture other than the one
scripts/make-installer-bitmap.sh renders from the program's icon, or when that picture is not a
164 x 314 BMP of 24 bits.

Usage: check_installer_texts.py SOURCE_DIR --cmake CMAKE [--makensis MAKENSIS]
Prints one line per finding and exits 1 when there is any.
"""

import argparse
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile

JAPANESE = "1041"

# What each kind of page shows of the .nlf besides its own Modern UI texts: the window's title,
# the buttons, the page's body (its $_CLICK line included), the sizes and the log's menu.
NLF_PAGES = {
    "directory": ["^DirText", "^DirSubText", "^DirBrowseText", "^BrowseBtn", "^SpaceRequired",
                  "^SpaceAvailable", "^Byte", "^Kilo", "^Mega", "^Giga", "^ClickNext",
                  "^ClickInstall", "^InstallBtn"],
    "instfiles": ["^ShowDetailsBtn", "^Completed", "^CopyDetails", "^CloseBtn"],
    "uninstConfirm": ["^UninstallingText", "^UninstallingSubText", "^ClickUninstall",
                      "^UninstallBtn"],
    "custom": [],
}
NLF_EVERY_PAGE = {False: ["^SetupCaption", "^Branding", "^BackBtn", "^NextBtn", "^CancelBtn"],
                  True: ["^UninstallCaption", "^Branding", "^BackBtn", "^NextBtn", "^CancelBtn"]}
# What an instruction writes to the list of details, or shows in a message when it fails.
NLF_OF_INSTRUCTION = {
    "SetOutPath": ["^OutputFolder", "^CreateFolder", "^ErrorCreating"],
    "CreateDirectory": ["^CreateFolder", "^ErrorCreating"],
    "File": ["^Extract", "^CantWrite", "^FileError", "^FileError_NoIgnore", "^ErrorWriting",
             "^ErrorDecompressing", "^InvalidOpcode"],
    "WriteUninstaller": ["^CreatedUninstaller", "^ErrorCreating"],
    "CreateShortCut": ["^CreateShortcut", "^ErrorCreatingShortcut"],
    "Delete": ["^Delete"],
    "RMDir": ["^RemoveFolder"],
    "plugin": ["^CouldNotLoad", "^SymbolNotFound"],
}
# Instructions that set a string of the .nlf (outside PageEx, where they name the whole program).
NLF_INSTRUCTIONS = {"Name": ["^Name", "^NameDA"], "BrandingText": ["^Branding"]}

HALF_WIDTH_KATAKANA = re.compile("[\uff61-\uff9f]+")
READS = re.compile(r"\$\(([^)\s]+)\)")
DEFINE = re.compile(r"^\s*!define\s+(?:/\S+\s+)*\"?([A-Za-z0-9_.^]+)", re.MULTILINE)


def tokenize(text):
    """The preprocessed script as commands, each a list of words without their quotes."""
    commands, words, word, quote, i = [], [], None, None, 0
    while i < len(text):
        c = text[i]
        if quote:
            if c == "$" and text.startswith('$\\' + quote, i):
                word += text[i:i + 3]
                i += 3
                continue
            if c == quote:
                quote = None
            else:
                word += c
        elif c in "\"'`" and word is None:
            quote, word = c, ""
        elif c in " \t\r\n":
            if word is not None:
                words.append(word)
                word = None
            if c == "\n" and words:
                commands.append(words)
                words = []
        elif c in ";#" and word is None:
            while i < len(text) and text[i] != "\n":
                i += 1
            continue
        else:
            word = (word or "") + c
        i += 1
    if word is not None:
        words.append(word)
    if words:
        commands.append(words)
    return commands


def read_nlf(path):
    """^Name -> text of an NSIS language file."""
    lines = path.read_text(encoding="utf-8-sig").splitlines()
    strings = {}
    for n, line in enumerate(lines[:-1]):
        if line.startswith("# ^"):
            strings[line[2:].strip()] = lines[n + 1]
    return strings


def check_bitmap(path):
    data = path.read_bytes() if path.is_file() else b""
    if len(data) < 30 or data[:2] != b"BM":
        return [f"{path}: no BMP"]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if (width, abs(height), bits) != (164, 314, 24):
        return [f"{path}: {width} x {abs(height)}, {bits} bits, not 164 x 314, 24 bits"]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source_dir", type=pathlib.Path)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--makensis", default="makensis")
    args = parser.parse_args()
    root = args.source_dir.resolve()
    nsi = root / "packaging/windows/installer.nsi"
    icon = root / "src/resources/icon.ico"
    if not shutil.which(args.makensis):
        print(f"{args.makensis} not found (scripts/install-deps.sh installs nsis)")
        return 1

    findings = []
    with tempfile.TemporaryDirectory(prefix="kiv-installer-texts.") as tmp_name:
        tmp = pathlib.Path(tmp_name)
        program = tmp / "program.exe"
        program.write_bytes(b"MZ stand-in for the program")
        build = subprocess.run(
            [args.cmake, f"-DEXE={program}", f"-DBUILD_DIR={tmp / 'build'}",
             f"-DDIST={tmp / 'dist'}", f"-DSOURCE_DIR={root}", "-DVERSION=1.2.3",
             f"-DMAKENSIS={shutil.which(args.makensis)}", "-P",
             str(root / "cmake/windows_package.cmake")],
            capture_output=True, text=True)
        if build.returncode != 0:
            print(f"the installer does not build:\n{build.stdout}{build.stderr}")
            return 1
        bitmap = tmp / "build/windows-package/wizard.bmp"
        findings += check_bitmap(bitmap)

        pre = subprocess.run(
            [args.makensis, "-INPUTCHARSET", "UTF8", "-DVERSION=1.2.3", f"-DPROGRAM_EXE={program}",
             f"-DICON_FILE={icon}", f"-DOUT_FILE={tmp / 'setup.exe'}",
             f"-DWIZARD_BITMAP={bitmap}", "-PPO", str(nsi)],
            capture_output=True)
        text = pre.stdout.decode("utf-8", errors="replace")
        if pre.returncode != 0:
            print(f"makensis -PPO failed:\n{text}{pre.stderr.decode(errors='replace')}")
            return 1
        header = subprocess.run([args.makensis, "-HDRINFO"], capture_output=True, text=True)
        nsisdir = re.search(r"\bNSISDIR=([^,\s]+)", header.stdout + header.stderr)
        language_dir = pathlib.Path(nsisdir.group(1) if nsisdir else "/usr/share/nsis")
        stock_nlf = read_nlf(language_dir / "Contrib/Language files/Japanese.nlf")

    commands = tokenize(text)
    langstrings = {}  # name -> text, of Japanese
    set_nlf = set()
    shown_nlf = set()
    pictures = []
    uninstaller = False
    in_page = False
    pages = 0
    for words in commands:
        head = words[0]
        if head in ("Function", "Section"):
            name = " ".join(words[1:]).lstrip("-")
            uninstaller = name.startswith("un.") or name.startswith("/o un.") or (
                head == "Section" and name == "Uninstall")
        elif head == "PageEx":
            in_page = True
            pages += 1
            kind = words[-1]
            is_un = kind.startswith("un.")
            shown_nlf.update(NLF_PAGES.get(kind.removeprefix("un."), []))
            shown_nlf.update(NLF_EVERY_PAGE[is_un])
        elif head == "PageExEnd":
            in_page = False
        elif head == "LangString" and len(words) == 4 and words[2] in (JAPANESE,
                                                                     "${LANG_Japanese}"):
            langstrings[words[1]] = words[3]
            if words[1].startswith("^"):
                set_nlf.add(words[1])
        elif head in NLF_INSTRUCTIONS and not in_page:
            set_nlf.update(NLF_INSTRUCTIONS[head])
        elif head in NLF_OF_INSTRUCTION:
            shown_nlf.update(NLF_OF_INSTRUCTION[head])
        elif "::" in head and not head.startswith("!"):
            shown_nlf.update(NLF_OF_INSTRUCTION["plugin"])
        if head == "File" and any(w.endswith("modern-wizard.bmp") for w in words):
            pictures.append((uninstaller, words[-1]))
    if pages == 0:
        findings.append("no pages in the preprocessed installer")

    # The strings read, and what they read in turn.
    shown = set(shown_nlf)
    pending = [m for words in commands if words[0] != "LangString" for w in words
               for m in READS.findall(w)]
    pending += [m for s in shown_nlf for m in READS.findall(stock_nlf.get(s, ""))]
    while pending:
        name = pending.pop()
        if name in shown:
            continue
        shown.add(name)
        value = langstrings.get(name, stock_nlf.get(name, ""))
        pending += READS.findall(value)

    own_files = [nsi] + sorted(nsi.parent.glob("*.nsh"))
    own_defines = {m for f in own_files for m in DEFINE.findall(f.read_text(encoding="utf-8-sig"))}
    for name in sorted(shown):
        if name.startswith("^"):
            if name not in set_nlf and name in stock_nlf:
                findings.append(f"{name} left to NSIS's {stock_nlf[name]!r}")
        elif name.startswith("MUI_") and name not in own_defines:
            findings.append(f"{name} left to NSIS's {langstrings.get(name, '')!r}")

    effective = {n: langstrings.get(n, stock_nlf.get(n, "")) for n in shown}
    for name, value in sorted(effective.items()):
        for found in HALF_WIDTH_KATAKANA.findall(value):
            findings.append(f"{name} shows half-width katakana {found!r}: {value!r}")
    for words in commands:
        if words[0] != "LangString":
            for w in words:
                for found in HALF_WIDTH_KATAKANA.findall(w):
                    findings.append(f"{words[0]} shows half-width katakana {found!r}: {w!r}")

    for side in (False, True):
        name = "uninstaller" if side else "installer"
        used = [path for un, path in pictures if un == side]
        if not used:
            findings.append(f"the {name} has no welcome or finish page with a picture")
        for path in used:
            if pathlib.Path(path) != bitmap:
                findings.append(f"the {name}'s welcome or finish page shows {path}, not {bitmap}")

    for line in findings:
        print(line)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
