#!/usr/bin/env bash
# Builds the Debian package from this build, unpacks it into a temporary root and runs it from there as a user
# would, with the home and XDG folders in a temporary folder: the user's data appears there, nothing is written
# under the unpacked usr/, and the package, its menu entry and its AppStream data pass Debian's checks.
#   package_check.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/qsnkdd_*_amd64.deb)
[[ -f "${debs[0]}" && ${#debs[@]} -eq 1 ]] || { echo "FAIL: no single qsnkdd_*_amd64.deb made" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

root=$work/root
dpkg-deb -x "$deb" "$root"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6core6* && "$depends" == *libsqlite3* ]] || fail "Depends lacks the linked libraries: $depends"
for program in qsnkdd qsnkdd-cli; do
    target=$(readlink "$root/usr/bin/$program")
    [[ "$target" == "../lib/qsnkdd/$program" ]] || fail "usr/bin/$program links to '$target'"
done
for f in usr/lib/qsnkdd/qsnkdd usr/lib/qsnkdd/qsnkdd-cli usr/lib/qsnkdd/qsnkdd-xlsread usr/lib/qsnkdd/qsnkdd-web.so \
         usr/lib/qsnkdd/qsnkdd-cli-print.so usr/lib/qsnkdd/qsnkdd-formats.so usr/share/qsnkdd/data/epdata.ini usr/share/qsnkdd/Image/dhd_default.jpg \
         usr/share/man/man1/qsnkdd-cli.1.gz usr/share/doc/qsnkdd/copyright usr/share/doc/qsnkdd/changelog.Debian.gz \
         usr/share/icons/hicolor/scalable/apps/qsnkdd.svg usr/share/mime/packages/qsnkdd.xml; do
    [[ -e "$root/$f" ]] || fail "$f missing from the package"
done
snapshot() { (cd "$root" && find usr -printf '%p %s %m %T@\n' | sort); }
snapshot >"$work/usr.before"

# run NAME ENV… -- ARGS…: runs the unpacked qsnkdd-cli with only the given environment; stdout in $work/NAME.out.
run() {
    local name=$1; shift
    local envs=()
    while [[ $1 != -- ]]; do envs+=("$1"); shift; done
    shift
    env -i PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "${envs[@]}" \
        "$root/usr/bin/qsnkdd-cli" "$@" >"$work/$name.out" 2>"$work/$name.err"
    local rc=$?
    [[ $rc -eq 0 ]] || fail "qsnkdd-cli $* exited $rc: $(cat "$work/$name.err")"
    [[ ! -s "$work/$name.err" ]] || fail "qsnkdd-cli $* wrote to stderr: $(cat "$work/$name.err")"
}

xdg=(HOME="$work/home" XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config")
mkdir -p "$work/home"
run version "${xdg[@]}" -- version
grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' "$work/version.out" || fail "version printed '$(cat "$work/version.out")'"

printf '{"zdSKR": "浙江省义乌市福田商贸城", "EDTWEIGHT": "26.5kg"}' >"$work/values.json"
run print "${xdg[@]}" -- print --type 通用标准快递单 --values "$work/values.json" --pdf "$work/out.pdf"
[[ -s "$work/out.pdf" ]] || fail "print --pdf wrote no PDF"
if command -v pdftotext >/dev/null; then
    pdftotext "$work/out.pdf" - | grep -q 浙江省义乌市福田商贸城 || fail "the PDF lacks the address printed"
fi
[[ -f "$work/xdg-data/qsnkdd/data/epdata.ini" ]] || fail "no database in XDG_DATA_HOME/qsnkdd"
[[ -f "$work/xdg-data/qsnkdd/Image/dhd_default.jpg" ]] || fail "no pictures in XDG_DATA_HOME/qsnkdd"
[[ -w "$work/xdg-data/qsnkdd/data/epdata.ini" ]] || fail "the user's database is not writable"
[[ -d "$work/xdg-config/qsnkdd" ]] || fail "no settings folder in XDG_CONFIG_HOME/qsnkdd"
[[ ! -e "$work/home/.local/share/qsnkdd" ]] || fail "data written under HOME though XDG_DATA_HOME is set"

# The history exported as a workbook: the spreadsheet libraries come from their module beside the program.
run xlsx "${xdg[@]}" -- history --xlsx "$work/history.xlsx"
[[ -s "$work/history.xlsx" ]] || fail "history --xlsx wrote no workbook"

# Without XDG variables the data goes under the home folder.
mkdir -p "$work/home2"
run dbcheck HOME="$work/home2" -- db-check
[[ -f "$work/home2/.local/share/qsnkdd/data/epdata.ini" ]] || fail "no database in ~/.local/share/qsnkdd"
[[ -d "$work/home2/.config/qsnkdd" ]] || fail "no settings folder in ~/.config/qsnkdd"

# --home still names a program folder of its own.
mkdir -p "$work/folder/data"
cp "$root/usr/share/qsnkdd/data/epdata.ini" "$work/folder/data/epdata.ini"
chmod u+w "$work/folder/data/epdata.ini"
run folder HOME="$work/home3" -- db-check --home "$work/folder"
[[ ! -e "$work/home3/.local/share/qsnkdd" ]] || fail "--home still filled the user's data folder"

snapshot >"$work/usr.after"
diff "$work/usr.before" "$work/usr.after" >&2 || fail "something was written under the unpacked usr/"

# Removing says nothing; purging says that the users' data stays and where it is.
dpkg-deb -e "$deb" "$work/control"
[[ -z "$(sh "$work/control/postrm" remove)" ]] || fail "postrm remove printed something"
sh "$work/control/postrm" purge >"$work/purge.out" || fail "postrm purge failed"
grep -q '~/.local/share/qsnkdd' "$work/purge.out" && grep -q '没有删除' "$work/purge.out" ||
    fail "purging does not say that the user's data stays: $(cat "$work/purge.out")"

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
grep -E '^(W|I):' "$work/lintian.log" || true
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml || fail "appstreamcli validate"

if ((failures)); then echo "$failures failed" >&2; exit 1; fi
echo "package checks passed"
