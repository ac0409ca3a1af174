#!/usr/bin/env bash
# Builds the Debian package (preset default, `cpack -G DEB`) and checks it: its files, its
# dependencies, lintian's verdict (no error), that the manual page and the shell completion
# name every command the program has, and that apt can install it here; then that corvane
# runs from it without the build tree. Unpacked into a temporary root (dpkg -x), and installed by `cmake --install` into a
# temporary prefix, corvane prints its version, registers the add-in beside it, trains and
# scans a small Maildir, each with its settings in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package-test: $*" >&2
  exit 1
}

(cd build && cpack -G DEB -B "$work/deb" >/dev/null)
debs=("$work"/deb/corvane_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no package"
deb="${debs[0]}"
version="$(dpkg-deb -f "$deb" Version)"
echo "package-test: $(basename "$deb")" >&2

# The files: the launcher corvane; the client, the filter entry and every library of the build
# in the private library folder (the fake add-ins of the tests are not product libraries: their
# names do not begin libcorvane-); the unit, the desktop entry, the icon, the manual page, the
# shell completion and the copyright and changelog; nothing else.
triplet="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)"
private="usr/lib/$triplet/corvane"
expected="$work/expected.txt"
{
  printf '%s\n' ./usr/bin/corvane "./$private/libpindrel.so" "./$private/libstorewick.so" \
    "./$private/libquastor.so" "./$private/libquastor.so.1" "./$private/libquastor.so.$version" \
    ./usr/lib/systemd/user/corvane-watch.service ./usr/share/applications/corvane.desktop \
    ./usr/share/icons/hicolor/scalable/apps/corvane.svg ./usr/share/man/man1/corvane.1.gz \
    ./usr/share/bash-completion/completions/corvane ./usr/share/zsh/vendor-completions/_corvane \
    ./usr/share/fish/vendor_completions.d/corvane.fish ./usr/share/doc/corvane/copyright \
    ./usr/share/doc/corvane/changelog.gz "./$private/corvane-client" "./$private/corvane-filter"
  for library in build/lib/libcorvane-*.so; do
    echo "./$private/$(basename "$library")"
  done
} | sort >"$expected"
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort >"$work/files.txt"
diff -u "$expected" "$work/files.txt" || fail "the package's files differ from the list above"

# lintian: no error. Its warnings are printed; none is expected.
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || {
  cat "$work/lintian.txt" >&2
  fail "lintian found errors"
}
grep -E '^[EW]:' "$work/lintian.txt" >&2 || true

# The dependencies: what dpkg-shlibdeps found (libsecret for the keyring among them), the Qt
# widgets runtime and libxml2, which the HTML reader opens by its soname.
depends="$(dpkg-deb -f "$deb" Depends)"
names="$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')"
for package in libc6 libstdc++6 libgmime-3.0-0 libxml2 libsqlite3-0 libsecret-1-0 libqt6widgets6; do
  grep -qxF "$package" <<<"$names" || fail "no $package in Depends: $depends"
done
[ -z "$(dpkg-deb -f "$deb" Recommends)" ] ||
  fail "the package recommends $(dpkg-deb -f "$deb" Recommends): a window needs none of it"
apt-get install --simulate --quiet --quiet "$deb" >"$work/apt.txt" 2>&1 ||
  fail "apt cannot install the package: $(cat "$work/apt.txt")"

# A few messages of each kind, for a training and a scan.
message() {  # FILE SUBJECT WORDS
  printf 'From: sender@example.org\nTo: user@example.org\nSubject: %s\nDate: Mon, 7 Dec 2026 10:00:00 +0000\n\n%s\n' \
    "$2" "$3" >"$1"
}
spam_words="winner lottery casino prize claim cash bonus free offer"
ham_words="meeting agenda minutes project review schedule notes draft"

# Runs the installed corvane in PREFIX on a Maildir and settings of its own in DIR, with an
# environment of its own (no LD_LIBRARY_PATH, no display), and checks what it does.
check_installed() {  # PREFIX DIR
  local prefix="$1" dir="$2"
  local program="$prefix/bin/corvane" maildir="$dir/Maildir"
  local -a environment=(env -i PATH=/usr/bin:/bin "HOME=$dir/home" "XDG_CONFIG_HOME=$dir/config"
    "XDG_DATA_HOME=$dir/data" "XDG_DOCUMENTS_DIR=$dir/documents"
    "CORVANE_REGISTRY=$dir/registry.db" "MAILDIR=$maildir")
  mkdir -p "$dir/home" "$dir/documents"
  for folder in "" .Ham .Spam; do mkdir -p "$maildir/$folder"/{cur,new,tmp}; done
  for i in 1 2 3 4 5 6; do
    message "$maildir/.Ham/cur/100$i.ham$i.host:2,S" "Minutes $i" "$ham_words $i"
    message "$maildir/.Spam/cur/200$i.spam$i.host:2,S" "WIN $i" "$spam_words $i"
  done
  message "$maildir/new/3001.inbox-ham.host" "Agenda" "$ham_words"
  message "$maildir/new/3002.inbox-spam.host" "Claim your prize" "$spam_words"
  scripts/settings-reg.sh "$dir/training.dat" >"$dir/settings.reg"

  local out
  out="$("${environment[@]}" "$program" --version)" || fail "$program --version failed"
  [ "$out" = "corvane $version" ] || fail "$program --version printed '$out', not 'corvane $version'"
  "${environment[@]}" "$program" profile add Test "$maildir" 2>/dev/null || fail "profile add failed"
  "${environment[@]}" "$program" reg import "$dir/settings.reg" 2>/dev/null || fail "reg import failed"
  out="$("${environment[@]}" "$program" register 2>&1)" || fail "register failed: $out"
  [[ "$out" == *" from $prefix/lib/$triplet/corvane/libpindrel.so" ]] ||
    fail "register took another add-in: $out"
  out="$("${environment[@]}" "$program" --quiet train 2>&1)" || fail "train failed: $out"
  out="$("${environment[@]}" "$program" --quiet scan 2>&1)" || fail "scan failed: $out"
  [ -f "$maildir/.Spam/new/3002.inbox-spam.host" ] && [ -f "$maildir/new/3001.inbox-ham.host" ] ||
    fail "the scan did not move the spam and only the spam: $out"

  # Nothing it runs points into the build tree.
  local file
  while IFS= read -r file; do
    if readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -Ev "\[\\\$ORIGIN(/\.\./lib/$triplet/corvane)?\]\$"; then
      fail "$file looks for libraries outside the installed folders"
    fi
  done < <(find "$prefix/bin" "$prefix/lib" -type f)
}

dpkg -x "$deb" "$work/root"
check_installed "$work/root/usr" "$work/package-run"

# The commands the program has: those its help lists, and those that the help of each of them
# lists ("profile add"), from the packaged program.
commands_of() {  # HELP
  awk '/^Subcommands:/ { listing = 1; next } listing && /^  [a-z]/ { print $1; next } listing && !/^ / { listing = 0 }' <<<"$1"
}
program=(env -i PATH=/usr/bin:/bin "HOME=$work/nohome" "$work/root/usr/bin/corvane")
mapfile -t commands < <(commands_of "$("${program[@]}" --help)")
[ ${#commands[@]} -ge 10 ] || fail "corvane --help lists only ${#commands[@]} commands"
all=()
for command in "${commands[@]}"; do
  all+=("$command")
  while IFS= read -r sub; do all+=("$command $sub"); done < <(commands_of "$("${program[@]}" "$command" --help)")
done

# The manual page: man reads it without a warning, and it has a part for every command.
page="$work/root/usr/share/man/man1/corvane.1.gz"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man warns about corvane(1): $warnings"
for command in "${all[@]}"; do
  zcat "$page" | grep -qxF ".SS \"corvane $command\"" || fail "corvane(1) has no part for corvane $command"
done

# The completion: every command and every command below one is offered by each shell's file;
# bash's is run, where bash-completion is installed, for the first word and below profile and reg.
completions=("$work/root/usr/share/bash-completion/completions/corvane"
  "$work/root/usr/share/zsh/vendor-completions/_corvane"
  "$work/root/usr/share/fish/vendor_completions.d/corvane.fish")
for file in "${completions[@]}"; do
  for command in "${all[@]}"; do
    grep -qw -- "${command##* }" "$file" || fail "$(basename "$file") does not offer corvane $command"
  done
done
bash -n "${completions[0]}" || fail "the bash completion does not parse"
if command -v zsh >/dev/null; then zsh -n "${completions[1]}" || fail "the zsh completion does not parse"; fi
if command -v fish >/dev/null; then fish -n "${completions[2]}" || fail "the fish completion does not parse"; fi
if [ -f /usr/share/bash-completion/bash_completion ]; then
  offered() {  # WORDS...: what bash offers for the last, empty word after WORDS
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$0"
      COMP_WORDS=(corvane "$@" ""); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
      _corvane corvane "" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"' "${completions[0]}" "$@" | grep -v '^-' | sort
  }
  diff <(printf '%s\n' "${commands[@]}" | sort) <(offered) ||
    fail "bash offers other commands than corvane --help lists"
  for command in profile reg; do
    diff <(commands_of "$("${program[@]}" "$command" --help)" | sort) <(offered "$command") ||
      fail "bash offers other commands below $command than its help lists"
  done
fi

# /usr/share/doc/corvane: the copyright file in Debian's machine-readable form, and the
# changelog, whose newest entry is this version.
doc="$work/root/usr/share/doc/corvane"
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's form"
zcat "$doc/changelog.gz" | head -1 | grep -qF "corvane ($version) " ||
  fail "the changelog's newest entry is not $version"
grep -qx 'ExecStart=/usr/bin/corvane watch' "$work/root/usr/lib/systemd/user/corvane-watch.service" ||
  fail "the unit does not start /usr/bin/corvane"
grep -qx 'Exec=/usr/bin/corvane' "$work/root/usr/share/applications/corvane.desktop" ||
  fail "the desktop entry does not start /usr/bin/corvane"
desktop-file-validate "$work/root/usr/share/applications/corvane.desktop"

cmake --install build --prefix "$work/prefix" >/dev/null
check_installed "$work/prefix" "$work/install-run"
unit="$work/prefix/lib/systemd/user/corvane-watch.service"
grep -qx "ExecStart=$work/prefix/bin/corvane watch" "$unit" ||
  fail "the unit does not start the program installed in $work/prefix"
# systemd's own reading of the unit, where systemd is installed: its keys, and that the program
# it starts is there.
if command -v systemd-analyze >/dev/null; then
  verified="$(systemd-analyze verify "$unit" 2>&1)" && [ -z "$verified" ] ||
    fail "systemd-analyze verify: $verified"
fi

echo "package-test: $(basename "$deb") and cmake --install passed" >&2
