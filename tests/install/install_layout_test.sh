#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR: the program, its desktop entry, its icons and its
# metainfo, each in its usual place under the one id, and desktop-file-validate and
# `appstreamcli validate --no-net` content with them. The entry opens lorvane: links: where xdg-mime is
# there, it names the entry as their handler once the desktop's cache is made, as the package's
# installation has desktop-file-utils do.
#
#     install_layout_test.sh <build folder> <id> [probe]
#
# With "probe", the build has the play check, which is installed beside the program.
set -euo pipefail
build=$1
id=$2
probe=${3:-}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Exactly these files, no more.
sizes=(16 24 32 48 64 128 256)
expected=(
    bin/lorvane
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
if [ "$probe" = probe ]; then
    expected+=(bin/lorvane-probe)
fi
if ! diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . -type f -printf '%P\n' | sort); then
    fail "the installed files differ from the expected ones (- expected, + installed)"
fi
[ -x "$usr/bin/lorvane" ] || fail "bin/lorvane is not executable"
if [ "$probe" = probe ]; then
    [ -x "$usr/bin/lorvane-probe" ] || fail "bin/lorvane-probe is not executable"
    # Each part alone, as its own package installs it.
    for component in lorvane probe; do
        part=$(mktemp -d)
        DESTDIR="$part" cmake --install "$build" --prefix /usr --component "$component" >/dev/null
        listed=$(cd "$part/usr" && find . -type f -printf '%P\n' | sort)
        rm -rf "$part"
        if [ "$component" = probe ]; then
            [ "$listed" = bin/lorvane-probe ] || fail "the probe's component holds: $listed"
        else
            grep -qx bin/lorvane <<<"$listed" || fail "the program's component lacks bin/lorvane"
            ! grep -qx bin/lorvane-probe <<<"$listed" || fail "the program's component holds the probe"
        fi
    done
fi

# Each PNG is the size its folder says, and not blank: once the filter byte of each row is set aside, a
# fully transparent image inflates to nothing but zero bytes.
for size in "${sizes[@]}"; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$png" ] || continue
    if ! answer=$(python3 - "$png" "$size" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
if data[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("not a PNG")
width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
if (width, height) != (size, size):
    sys.exit(f"{width}x{height}")
if (depth, colour) != (8, 6):
    sys.exit(f"bit depth {depth}, colour type {colour}: not 8-bit RGBA")
pos, idat = 8, b""
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        idat += data[pos + 8:pos + 8 + length]
    pos += 12 + length
pixels = zlib.decompress(idat)
row = 1 + 4 * width
if not any(pixels[i] for i in range(len(pixels)) if i % row != 0):
    sys.exit("blank")
PY
    ); then
        fail "$png: $answer"
    fi
done

desktop=$usr/share/applications/$id.desktop
# Hints are advice and may stay (two main categories, Network and Utility, are what the entry asks
# for); errors and warnings may not.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || grep -qE '(error|warning): ' <<<"$out"; then
    fail "desktop-file-validate: $out"
fi
for line in "Type=Application" "Name=Lorvane" "Name[zh_CN]=Lorvane 链接组合工具" "Exec=lorvane %u" "Icon=$id" \
    "Categories=Network;Utility;" "MimeType=x-scheme-handler/lorvane;"; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
done
grep -qx 'Comment=[ -~]*' "$desktop" || fail "the desktop entry lacks an English comment"
grep -qx 'Comment\[zh_CN\]=.*[^ -~].*' "$desktop" || fail "the desktop entry lacks a Chinese comment"

# dpkg's trigger of desktop-file-utils runs update-desktop-database over the folder when a package puts
# an entry there; the same here, and then xdg-mime asked by a user with nothing of their own set.
if command -v xdg-mime >/dev/null && command -v update-desktop-database >/dev/null; then
    update-desktop-database "$usr/share/applications"
    mkdir "$root/home"
    handler=$(env -i PATH=/usr/bin:/bin HOME="$root/home" XDG_DATA_DIRS="$usr/share" XDG_CONFIG_DIRS="$root/home" \
        xdg-mime query default x-scheme-handler/lorvane)
    [ "$handler" = "$id.desktop" ] || fail "xdg-mime names '$handler' as the handler of lorvane: links"
else
    echo "xdg-mime or update-desktop-database missing: the handler of lorvane: links is not checked"
fi

metainfo=$usr/share/metainfo/$id.metainfo.xml
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "appstreamcli validate: $out"
fi
# The same over the whole tree: the metainfo's launchable finds the desktop entry beside it.
if ! out=$(appstreamcli validate-tree --no-net "$root" 2>&1); then
    fail "appstreamcli validate-tree: $out"
fi
for part in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" "<summary>" "<description>" \
    "<screenshot type=\"default\">" "<image>https://"; do
    grep -qF "$part" "$metainfo" || fail "the metainfo lacks $part"
done

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "installed and validated: ${#expected[@]} files under $id"
