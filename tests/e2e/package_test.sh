#!/usr/bin/env bash
# Builds the Debian package from the build tree as `cpack -G DEB` does and
# checks it: the desktop entry and the metainfo pass the desktop's own
# validators (where installed), the package holds what a desktop needs, its
# dependencies come from dpkg-shlibdeps, and the program unpacked from it
# answers --version and opens its window on the resource files it brought.
# The licence is MIT throughout: LICENSE, the metainfo and the package's
# machine-readable copyright file say the same.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR CPACK
set -euo pipefail

build="$1"
source="$2"
cpack="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

metainfo=("$build"/packaging/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no metainfo file in $build/packaging"
metainfo_name="$(basename "${metainfo[0]}")"
man_page="$build/packaging/sentrel.1"

# The validators of the freedesktop tools, when the machine has them.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$source/packaging/sentrel.desktop" || fail "desktop-file-validate"
else
  echo "skipped: desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate"
else
  echo "skipped: appstreamcli is not installed"
fi
if command -v man >/dev/null; then
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "the man page has warnings: $warnings"
fi

# The package, built as a user builds it (in parallel: CPack first brings the
# build up to date, which here has nothing to do).
if ! MAKEFLAGS=-j4 "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
  >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB"
fi
debs=("$scratch"/out/sentrel_*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || fail "cpack made no sentrel_*.deb"

version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
# Qt Multimedia comes in through the sound module.
for library in libc6 libqt6core6 libqt6widgets6 libqt6network6 libqt6multimedia6 libsqlite3-0 \
  libsodium libqt6keychain; do
  grep -Eq "(^|, )$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

listing="$(dpkg-deb -c "$deb")"
contents="$(awk '{ print $NF }' <<<"$listing")"
for file in usr/bin/sentrel usr/share/applications/sentrel.desktop \
  usr/share/icons/hicolor/256x256/apps/sentrel.png "usr/share/metainfo/$metainfo_name" \
  usr/share/man/man1/sentrel.1.gz usr/share/sentrel/email.txt usr/share/sentrel/images/start.bmp \
  usr/lib/sentrel/sentrel-sound.so usr/share/doc/sentrel/copyright \
  usr/lib/systemd/user/sentrel.service; do
  grep -qx "\./$file" <<<"$contents" || fail "the package lacks /$file"
done
grep -q '<launchable type="desktop-id">sentrel.desktop</launchable>' "${metainfo[0]}" \
  || fail "the metainfo does not launch sentrel.desktop"
grep -q "<release version=\"$version\"" "${metainfo[0]}" \
  || fail "the metainfo has no release $version"

# The licence: LICENSE is the MIT licence of the Sentrel developers, and the
# metainfo names it. https checks and mail verification need the system's
# certificate store.
license="$source/LICENSE"
[ -f "$license" ] || fail "the source has no LICENSE"
[ "$(head -1 "$license")" = "MIT License" ] || fail "LICENSE is not the MIT licence"
grep -Eqx 'Copyright \(c\) [0-9-]+ The Sentrel developers' "$license" \
  || fail "LICENSE does not name The Sentrel developers"
grep -qF 'Permission is hereby granted, free of charge, to any person obtaining a copy' "$license" \
  || fail "LICENSE lacks the MIT permission notice"
grep -q '<project_license>MIT</project_license>' "${metainfo[0]}" \
  || fail "the metainfo does not name the licence MIT"
recommends="$(dpkg-deb -f "$deb" Recommends)"
grep -Eq '(^|, )ca-certificates($|[ ,(])' <<<"$recommends" \
  || fail "Recommends lacks ca-certificates: $recommends"

# Installed into a scratch root: the copyright file is in Debian's
# machine-readable format, its copyright and licence text those of LICENSE ...
root="$scratch/root"
dpkg -x "$deb" "$root"
grep -Eq '^-rw-r--r-- .* \./usr/share/doc/sentrel/copyright$' <<<"$listing" \
  || fail "/usr/share/doc/sentrel/copyright is not a file everyone reads"
copyright="$root/usr/share/doc/sentrel/copyright"
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] \
  || fail "the copyright file does not start with the machine-readable Format line"
paragraph() { awk -v RS= -v start="$1" 'index($0, start "\n") == 1' "$copyright"; }
words() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }
files="$(paragraph 'Files: *')"
[ -n "$files" ] || fail "the copyright file has no Files: * paragraph"
grep -qx 'License: MIT' <<<"$files" || fail "the Files: * paragraph is not under License: MIT"
[ "$(sed -n 's/^Copyright: //p' <<<"$files")" = "$(sed -n 's/^Copyright (c) //p' "$license")" ] \
  || fail "the copyright file's Copyright is not that of LICENSE"
text="$(paragraph 'License: MIT' | tail -n +2 | sed 's/^ //; /^\.$/d' | words)"
[ -n "$text" ] && [ "$text" = "$(sed '1,/^Copyright/d' "$license" | words)" ] \
  || fail "the copyright file's License: MIT text is not that of LICENSE"

# ... the systemd user unit starts the installed program's service ...
unit="$root/usr/lib/systemd/user/sentrel.service"
grep -qx 'ExecStart=/usr/bin/sentrel --serve' "$unit" || fail "the unit does not start /usr/bin/sentrel --serve"
grep -qx 'Restart=on-failure' "$unit" || fail "the unit does not restart on failure"
if command -v systemd-analyze >/dev/null; then
  # Checked as it names the program unpacked here.
  sed "s|^ExecStart=/usr/bin/sentrel |ExecStart=$root/usr/bin/sentrel |" "$unit" >"$scratch/sentrel.service"
  systemd-analyze verify --man=no "$scratch/sentrel.service" || fail "systemd-analyze verify"
else
  echo "skipped: systemd-analyze is not installed"
fi

# ... the program answers --version ...
program="$root/usr/bin/sentrel"
# Read whole before it is searched (a grep -q under pipefail could break ldd's pipe).
program_libraries="$(ldd "$program")"
if grep -q 'libQt6Multimedia\.so' <<<"$program_libraries"; then
  fail "/usr/bin/sentrel links Qt Multimedia, which only the sound module may load"
fi
answer="$("$program" --version)" || fail "--version exited with code $?"
[ "$answer" = "Sentrel $version" ] || fail "--version said: $answer"

# ... its man page covers every option of its command line ...
page="$(zcat "$root/usr/share/man/man1/sentrel.1.gz")"
grep -q "Sentrel $version" <<<"$page" || fail "the man page is not of version $version"
for option in $("$program" --help | grep -Eo -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "the man page does not cover $option"
done

# ... and opens its window on a new data directory, seeded from the resource
# files the package installed.
home="$scratch/home"
mkdir -p "$home" && mkdir -m 700 "$home/runtime"
status=0
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
  QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: SENTREL_QUIT_AFTER_START=1 \
  timeout 120 "$program" --data-dir "$scratch/data" || status=$?
[ "$status" -eq 0 ] || fail "the installed program exited with code $status"
[ -f "$scratch/data/sentrel.db" ] || fail "the installed program made no sentrel.db"
cmp -s "$root/usr/share/sentrel/email.txt" "$scratch/data/email.txt" \
  || fail "the data directory was not seeded from the package's resource files"

echo "package check passed: $(basename "$deb") ($depends)"
