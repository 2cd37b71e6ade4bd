#!/usr/bin/env bash
# Makes the Traditional Chinese basic dictionary from the Simplified one, once, by hand; the
# build only copies the result. Needs OpenCC (Debian: apt-get install opencc) and iconv.
#
#   data/QX_Basic.utf8.txt              the Simplified dictionary, UTF-8
#   data/QX_Basic.zh-TW.overrides.txt   reviewed Taiwan terms the conversion does not give
#   -> data/QX_Basic_zh-TW.utf8.txt     the result, UTF-8, LF
#   -> data/QX_Basic_zh-TW.QXD          the result, Big5 (code page 950), CRLF
#
# The translations (after the first "=") get the overrides, then OpenCC's s2twp conversion
# (Traditional characters with Taiwan phrases); the English originals are kept byte for byte.
# A line the code page 950 cannot hold is dropped and reported.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data="$root/data"
command -v opencc >/dev/null || { echo "opencc is not installed (apt-get install opencc)" >&2; exit 1; }

python3 - "$data" <<'PY'
import pathlib, subprocess, sys

data = pathlib.Path(sys.argv[1])
source = (data / "QX_Basic.utf8.txt").read_text(encoding="utf-8").splitlines()
overrides = []
for n, line in enumerate((data / "QX_Basic.zh-TW.overrides.txt").read_text(encoding="utf-8").splitlines(), 1):
    if not line.strip() or line.startswith("#"):
        continue
    simplified, sep, traditional = line.partition("=")
    if not sep or not simplified or not traditional:
        sys.exit(f"overrides line {n}: expected 简体=繁體: {line!r}")
    overrides.append((simplified, traditional))
overrides.sort(key=lambda o: -len(o[0]))

# Each override becomes a marker OpenCC leaves alone; the markers get the Taiwan words after.
def marker(i):
    return f"\x01{i}\x02"

originals, translations, used = [], [], set()
for line in source:
    original, sep, translation = line.partition("=")
    if sep:
        for i, (simplified, _) in enumerate(overrides):
            if simplified in translation:
                used.add(simplified)
                translation = translation.replace(simplified, marker(i))
    originals.append((original, sep))
    translations.append(translation)

converted = subprocess.run(["opencc", "-c", "s2twp.json"], input="\n".join(translations) + "\n",
                           capture_output=True, text=True, check=True).stdout.split("\n")[: len(translations)]
if len(converted) != len(translations):
    sys.exit("opencc returned a different number of lines")

lines, dropped = [], []
for (original, sep), translation, n in zip(originals, converted, range(1, len(source) + 1)):
    for i, (_, traditional) in enumerate(overrides):
        translation = translation.replace(marker(i), traditional)
    line = original + sep + translation
    try:
        subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP950"], input=line.encode("utf-8"),
                       capture_output=True, check=True)
    except subprocess.CalledProcessError:
        dropped.append((n, line))
        continue
    lines.append(line)

for simplified, _ in overrides:
    if simplified not in used:
        print(f"note: override {simplified} matches no translation", file=sys.stderr)
for n, line in dropped:
    print(f"dropped line {n}, not representable in code page 950: {line}", file=sys.stderr)

text = "\n".join(lines) + "\n"
(data / "QX_Basic_zh-TW.utf8.txt").write_text(text, encoding="utf-8")
big5 = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP950"], input=text.replace("\n", "\r\n").encode("utf-8"),
                      capture_output=True, check=True).stdout
(data / "QX_Basic_zh-TW.QXD").write_bytes(big5)
print(f"{len(lines)} lines written, {len(dropped)} dropped", file=sys.stderr)
PY
