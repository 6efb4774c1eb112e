#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks what is there, then
# starts the installed program once as a user who cannot write into the
# installation: it must keep its data in the per-user data directory, seeded
# from the installed resource files, and leave the installation untouched.
# Last, started without any display, it must say so and exit with code 1.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build="$1"
source="$2"
scratch="$(mktemp -d)"
trap 'chmod -R u+w "$scratch" 2>/dev/null || true; rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
home="$scratch/home"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

# What the installation holds.
[ -x "$prefix/bin/sentrel" ] || fail "bin/sentrel was not installed as a program"
for file in share/sentrel/email.txt share/applications/sentrel.desktop \
  share/icons/hicolor/256x256/apps/sentrel.png; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done
# The sound module, the one file that links Qt Multimedia, where the program
# looks for it: lib/sentrel beside its bin directory.
module="$prefix/lib/sentrel/sentrel-sound.so"
[ -f "$module" ] || fail "the sound module lib/sentrel/sentrel-sound.so was not installed"
# Each listing is read whole before it is searched: with pipefail, a grep -q
# that stops at its first match would make ldd die of a broken pipe.
module_libraries="$(ldd "$module")"
program_libraries="$(ldd "$prefix/bin/sentrel")"
grep -q 'libQt6Multimedia\.so' <<<"$module_libraries" || fail "the sound module does not link Qt Multimedia"
if grep -q 'not found' <<<"$module_libraries"; then
  fail "the sound module lacks libraries: $(grep 'not found' <<<"$module_libraries")"
fi
if grep -q 'libQt6Multimedia\.so' <<<"$program_libraries"; then
  fail "bin/sentrel links Qt Multimedia, which only the sound module may load"
fi
compgen -G "$prefix/share/sentrel/images/*.bmp" >/dev/null || fail "no button pictures installed"
if [ -f "$source/resources/coding/sentrel/docs.htm" ]; then
  [ -f "$prefix/share/sentrel/coding/sentrel/docs.htm" ] || fail "the help site was not installed"
fi
resources=()
while IFS= read -r -d '' file; do
  resources+=("${file#"$source/resources/"}")
done < <(find "$source/resources" -type f -print0)
for file in "${resources[@]}"; do
  cmp -s "$source/resources/$file" "$prefix/share/sentrel/$file" \
    || fail "share/sentrel/$file differs from resources/$file or is missing"
done

# The user who starts it. Root writes into any directory, so as root the
# program runs as nobody; anyone else gets an installation made read-only.
mkdir -p "$home" && mkdir -m 700 "$home/runtime"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$scratch"
  chown -R "$(id -u nobody):$(id -g nobody)" "$home"
  run_as=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
else
  chmod -R a-w "$prefix"
fi
if "${run_as[@]}" test -w "$prefix/bin"; then
  fail "the program's user can write into $prefix/bin"
fi

# Started from the scratch directory, which is not the program's either.
cd "$scratch"
status=0
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
  QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: SENTREL_QUIT_AFTER_START=1 \
  timeout 120 "${run_as[@]}" "$prefix/bin/sentrel" || status=$?
[ "$status" -eq 0 ] || fail "the installed program exited with code $status"

data="$home/.local/share/Sentrel/Sentrel"
[ -f "$data/sentrel.db" ] || fail "no sentrel.db in the per-user data directory $data"
for file in "${resources[@]}"; do
  cmp -s "$prefix/share/sentrel/$file" "$data/$file" || fail "$file was not seeded into $data"
done
if [ -n "$(find "$prefix" -name 'sentrel.db*')" ]; then
  fail "the program wrote a database into the installation"
fi

# Without a display: a plain message, code 1.
status=0
message="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home" \
  timeout 60 "${run_as[@]}" "$prefix/bin/sentrel" 2>&1 >/dev/null)" || status=$?
[ "$status" -eq 1 ] || fail "without a display the program exited with code $status"
grep -q "needs a graphical display" <<<"$message" \
  || fail "without a display the program said: $message"

echo "install check passed: $prefix"
