#!/usr/bin/env bash
# The installed copy as a user meets it. Installs the build into a temporary prefix, then
#   layout:    every file in place, bin/ holding relative links that the programs work through,
#              a valid menu entry naming the installed program, man pages that follow --help,
#              the examples where --help says they are;
#   read-only: the desktop program, started from bin/ with its folder not writable, keeps
#              Velarix.INI and Sample.struct in the user's configuration folder.
# Usage: install_test.sh layout|read-only BUILD_DIR SOURCE_DIR
set -euo pipefail
mode=$1 build=$2 source=$3

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

png_size() {  # width x height from the PNG header
  local bytes
  read -r -a bytes < <(od -An -v -tu1 -j16 -N8 "$1")
  echo "$(( (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3] ))x$(( (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7] ))"
}

check_layout() {
  local file program
  for file in lib/velarix/velarix lib/velarix/velarix-calc lib/velarix/Velarix.Data lib/velarix/Chantler.Data \
              lib/velarix/Velarix.chm \
              lib/velarix/help/index.html lib/velarix/help/settings_file.html lib/velarix/help/style.css \
              share/applications/velarix.desktop share/icons/hicolor/scalable/apps/velarix.svg \
              share/icons/hicolor/48x48/apps/velarix.png share/icons/hicolor/256x256/apps/velarix.png \
              share/man/man1/velarix-calc.1.gz share/man/man1/velarix.1.gz \
              share/doc/velarix/copyright share/doc/velarix/changelog.gz \
              share/velarix/examples/silicon.struct share/velarix/examples/corundum.cif; do
    [[ -f "$prefix/$file" && -s "$prefix/$file" ]] || fail "$file is not installed"
  done
  for program in velarix velarix-calc; do
    [[ -x "$prefix/lib/velarix/$program" ]] || fail "lib/velarix/$program is not executable"
    [[ -L "$prefix/bin/$program" ]] || fail "bin/$program is not a link"
    [[ $(readlink "$prefix/bin/$program") == "../lib/velarix/$program" ]] || fail "bin/$program is not a relative link"
  done
  # Nothing but the links in bin/: a data file there would hide a program that looks beside the link.
  [[ $(ls "$prefix/bin" | tr '\n' ' ') == "velarix velarix-calc " ]] || fail "bin/ holds more than the two links"
  [[ $(png_size "$prefix/share/icons/hicolor/48x48/apps/velarix.png") == 48x48 ]] || fail "the 48 px icon has another size"
  [[ $(png_size "$prefix/share/icons/hicolor/256x256/apps/velarix.png") == 256x256 ]] || fail "the 256 px icon has another size"

  # Through the link, from another folder: Velarix.Data is found beside the real program.
  local expected actual
  expected=$(cd "$source" && "$build/bin/velarix-calc" reflections examples/silicon.struct --hkl 1 1 1 --hkl 0 0 0)
  actual=$(cd "$work" && "$prefix/bin/velarix-calc" reflections "$source/examples/silicon.struct" --hkl 1 1 1 --hkl 0 0 0)
  [[ "$actual" == "$expected" ]] || fail "bin/velarix-calc reflections gives another table: $actual"
  [[ $(grep -c . <<<"$actual") == 3 ]] || fail "bin/velarix-calc reflections gives no rows: $actual"

  # The Python module, when built: imported from another folder, it finds Velarix.Data in
  # lib/velarix and gives the table's |F(111)|.
  if [[ -d "$build/python/velarix" ]]; then
    local table_f
    table_f=$(cut -f8 <<<"$expected" | sed -n 2p)
    [[ -d "$prefix/lib/python3/dist-packages/velarix" ]] || fail "the Python package is not installed"
    (cd "$work" && env -u VELARIX_DATA PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 -c '
import sys, velarix
f = velarix.read_structure(sys.argv[1]).reflections(hkl=[1, 1, 1])["absF"][0]
sys.exit(0 if abs(f - float(sys.argv[2])) <= 5e-9 else "|F(111)| = %r" % f)' "$source/examples/silicon.struct" "$table_f") \
      || fail "the installed Python module does not give the table's |F(111)| = $table_f"
  fi

  # The crystal library under share/, found by the programs in lib/velarix, its help page among the others.
  [[ -f "$prefix/lib/velarix/help/crystals.html" ]] || fail "the help page of the crystal library is not installed"
  if [[ -d "$source/crystals" ]]; then
    local name
    for file in "$source"/crystals/*; do
      name=$(basename "$file")
      cmp -s "$file" "$prefix/share/velarix/crystals/$name" || fail "share/velarix/crystals/$name is not the library's file"
    done
    expected=$(cd "$source" && VELARIX_CRYSTALS= "$build/bin/velarix-calc" crystals)
    actual=$(cd "$work" && VELARIX_CRYSTALS= "$prefix/bin/velarix-calc" crystals) || fail "bin/velarix-calc crystals fails: $actual"
    [[ "$actual" == "$expected" ]] || fail "bin/velarix-calc crystals lists another library: $actual"
    for name in $(sed -n 's/^_velarix_name[[:space:]]*//p' "$source"/crystals/*.cif | head -3); do
      expected=$(VELARIX_CRYSTALS= "$build/bin/velarix-calc" reflections --crystal "$name" --hkl 1 1 1 --hkl 0 0 0)
      actual=$(cd "$work" && VELARIX_CRYSTALS= "$prefix/bin/velarix-calc" reflections --crystal "$name" --hkl 1 1 1 --hkl 0 0 0) ||
        fail "bin/velarix-calc reflections --crystal $name fails: $actual"
      [[ "$actual" == "$expected" && $(grep -c . <<<"$actual") == 3 ]] || fail "--crystal $name gives another table: $actual"
    done
  fi

  # The menu entry: valid, starting the installed program in its folder (where F1 finds the help).
  local desktop=$prefix/share/applications/velarix.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the menu entry"
  grep -qx "Name=Velarix" "$desktop" || fail "the menu entry is not named Velarix"
  grep -qx "Categories=Science;Physics;Education;" "$desktop" || fail "the menu entry has other categories"
  grep -qx "Icon=velarix" "$desktop" || fail "the menu entry names another icon"
  [[ $(sed -n 's/^Exec=//p' "$desktop") == "$prefix/bin/velarix" ]] || fail "Exec does not name the installed program"
  [[ $(sed -n 's/^Path=//p' "$desktop") == "$prefix/lib/velarix" ]] || fail "Path is not the program folder"

  # The man pages are --help made over: every option of --help is in them.
  local man option
  for program in velarix velarix-calc; do
    man=$(gzip -dc "$prefix/share/man/man1/$program.1.gz") || fail "the man page of $program is no gzip file"
    grep -q "^\.TH ${program^^} \"1\"" <<<"$man" || fail "the man page of $program has no title line"
    for option in $("$build/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
      grep -qF -- "${option//-/\\-}" <<<"$man" || fail "the man page of $program lacks $option"
    done
    # The installed programs know where the examples went, and their version.
    "$prefix/bin/$program" --help | grep -qF "$prefix/share/velarix/examples" ||
      fail "$program --help does not name the installed examples"
    [[ $("$prefix/bin/$program" --version) == "$program "[0-9]* ]] || fail "$program --version gives no version"
  done
  [[ $(ls "$prefix/share/velarix/examples" | wc -l) == $(ls "$source"/examples/*.struct "$source"/examples/*.cif \
        "$source"/examples/*.stack "$source"/examples/*.xrdml "$source"/examples/*.py | wc -l) ]] ||
    fail "not every example is installed"
  # An installed stack names library crystals only, so it runs as it is.
  "$prefix/bin/velarix-calc" dynamical --layers "$prefix/share/velarix/examples/ingaas-on-inp.stack" --hkl 0 0 4 \
    >/dev/null || fail "an installed example stack does not run"
}

check_read_only() {
  local program_dir=$prefix/lib/velarix config=$work/config
  mkdir -p "$work/home"
  local -a start=(env QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_CONFIG_HOME="$config"
                  timeout 60 "$prefix/bin/velarix")
  if [[ $(id -u) -ne 0 ]]; then
    chmod a-w "$program_dir"
  elif mkdir "$work/probe" && unshare --mount sh -c \
         'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1"' sh "$work/probe" 2>/dev/null; then
    # Root writes through any permission: only a read-only mount stops it. The mount lives in
    # a mount namespace of the program's own and goes with it.
    start=(unshare --mount --propagation private sh -c \
           'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && shift && exec "$@"' sh "$program_dir" "${start[@]}")
  else
    echo "SKIP: root without the right to mount cannot make the program folder read-only"
    exit 77
  fi
  "${start[@]}" >"$work/velarix.log" 2>&1 &
  local pid=$! waited=0
  until [[ -s "$config/Velarix/Velarix.INI" && -s "$config/Velarix/Sample.struct" ]]; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/velarix.log" >&2; fail "velarix ended before writing its settings"; }
    ((waited++ < 300)) || { kill "$pid"; fail "no settings in the configuration folder after 30 s"; }
    sleep 0.1
  done
  # The window is up once the settings are read; it stays until it is closed.
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || { cat "$work/velarix.log" >&2; fail "velarix did not keep its window open"; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  [[ ! -e "$program_dir/Velarix.INI" && ! -e "$program_dir/Sample.struct" ]] || fail "files were written into the program folder"
  grep -q "^! INI file of Velarix" "$config/Velarix/Velarix.INI" || fail "the settings file written is not the default one"
}

case "$mode" in
  layout) check_layout ;;
  read-only) check_read_only ;;
  *) fail "unknown mode $mode" ;;
esac
echo "OK: $mode"
