#!/usr/bin/env bash
# Checks the Debian package of bike that cpack wrote into FOLDER:
#   - its declared dependencies and its contents (files in place, nothing from the build or the tests);
#   - the desktop entry, by desktop-file-validate;
#   - the package unpacked with dpkg -x into a temporary root, the program started from there under
#     Xvfb with a fresh HOME and nothing else of the environment: it must show its main window, create its
#     data in that HOME, and write nothing into the unpacked program.
# usage: check-package.sh FOLDER [SCREENSHOT.png]
# Exits 77 (skipped) when FOLDER holds no package.
set -euo pipefail

folder=${1:-}
screenshot=${2:-}
shopt -s nullglob
debs=()
[ -n "$folder" ] && debs=("$folder"/bike_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "no single bike_*.deb in '${folder}': skipped"
    exit 77
fi
deb=${debs[0]}
echo "checking $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# --- Dependencies: the libraries found by dpkg-shlibdeps, and what the program needs without linking it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6widgets6 libqt6printsupport6 libsqlite3-0 liblhasa0 qt6-qpa-plugins \
    qt6-translations-l10n mecab-ipadic-utf8 skkdic-extra fonts-ipafont-gothic fonts-ipafont-mincho; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
if grep -Eq 'libasan|libubsan' <<<"$depends"; then fail "the package was built with the sanitizers"; fi

# --- Contents.
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$work/contents"
expected=(
    ./usr/lib/bike/bike ./usr/lib/bike/bike-prepare
    ./usr/lib/bike/libVistrel.so ./usr/lib/bike/libQuillet.so ./usr/lib/bike/libVivoDi.so
    ./usr/lib/bike/libTramel.so ./usr/lib/bike/libDexcol.so ./usr/lib/bike/libunlha32.so
    ./usr/lib/bike/libbike_platform.so
    "./usr/bin/bike -> ../lib/bike/bike"
    ./usr/share/bike/Vova.INI ./usr/share/bike/KokyakuSQL.ini ./usr/share/bike/DoduRUR.INI
    ./usr/share/bike/help/index.html
    ./usr/share/applications/bike.desktop ./usr/share/icons/hicolor/scalable/apps/bike.svg
)
for entry in "${expected[@]}"; do
    grep -qxF "$entry" "$work/contents" || fail "the package lacks $entry"
done
if grep -vE '^\./(usr/((bin|lib/bike|share/(bike|applications|icons|doc))/.*|lib/|share/)?)?$' "$work/contents"; then
    fail "files outside the package's folders (above)"
fi
if grep -E 'test_|TestModule|/dist/|/desktop/' "$work/contents"; then fail "test or build files in the package (above)"; fi

# --- Unpacked: the desktop entry, and the program's library path.
root=$work/root
dpkg -x "$deb" "$root"
entry=$root/usr/share/applications/bike.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
for line in "Name=バイク顧客管理" "Exec=bike" "Icon=bike" "Type=Application"; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks $line"
done
grep -Eq '^Categories=(.*;)?Office;' "$entry" || fail "the desktop entry is not in the category Office"
runpath=$(readelf -d "$root/usr/lib/bike/bike" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN' ] || fail "the program's RUNPATH is '$runpath', not \$ORIGIN"

# --- The program started from the unpacked package, with a fresh HOME.
home=$work/home
mkdir -p "$home"
mkdir -m 700 "$work/run"
(cd "$root" && find . | sort) >"$work/before"
data=$home/.local/share/bike
cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
# Runs inside the Xvfb session: starts the program, waits for its main window, takes the screenshot.
set -u
root=$1 screenshot=$2
"$root/usr/bin/bike" >"$TMPDIR/bike.log" 2>&1 &
bike=$!
window=$(timeout 180 xdotool search --sync --onlyvisible --name '^バイク顧客管理システム$' | head -n 1)
status=0
if [ -z "$window" ]; then
    echo "the main window did not appear; the program said:"
    cat "$TMPDIR/bike.log"
    status=1
elif [ -n "$screenshot" ] && command -v import >/dev/null; then
    sleep 2
    import -window root "$screenshot"
fi
kill "$bike" 2>/dev/null
wait "$bike"
exit $status
EOF
chmod +x "$work/session.sh"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" LANG=C.UTF-8 \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$work/session.sh" "$root" "$screenshot" ||
    fail "the program from the package did not show its main window"

for file in Vova.INI KokyakuSQL.ini DoduRUR.INI Data/Vova/bike.sqlite Data/Zip/bike.sqlite Data/DadaVira/bike.sqlite; do
    [ -s "$data/$file" ] || fail "the first start did not create $data/$file"
done
(cd "$root" && find . | sort) >"$work/after"
diff "$work/before" "$work/after" || fail "the program wrote into its own folder (above)"
echo "package checked: $(grep -c . "$work/contents") entries"
