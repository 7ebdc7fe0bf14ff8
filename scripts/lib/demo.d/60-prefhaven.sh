# Prefhaven: sample settings of two groups saved silently to an archive named
# here, the archive's contents, a value changed and one group applied back
# silently; the product's per-user key and settings folder are removed again
# (or put back as they were, when they were there before).
build=$1
run() { "$build/wine-run" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
demo="$build/demo/prefhaven"
rm -rf "$demo" && mkdir -p "$demo"
key='HKCU\Software\Brindlow\Quarlin\Version 221'
appdata=$(run cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
folder="$(run winepath -u "$appdata" 2>/dev/null)/Brindlow/Quarlin/Version 221"
archive="$demo/sample.qzpref"

# What was there before the demo is kept aside and put back at the end.
had_key=0; had_folder=0; had_maker=0
run reg query 'HKCU\Software\Brindlow' >/dev/null 2>&1 && had_maker=1
if run reg query "$key" >/dev/null 2>&1; then
  had_key=1
  run reg export "$key" "$(winpath "$demo/key-before.reg")" >/dev/null 2>&1
fi
if [ -d "$folder" ]; then
  had_folder=1
  cp -a "$folder" "$demo/folder-before"
fi
units() { run reg query "$key\\General" /v Units 2>/dev/null | tr -d '\r' | grep Units; }

echo "== Sample settings: General (Units = 2) and Templates (a value and a template file)"
run reg add "$key\\General" /v Units /t REG_DWORD /d 2 /f >/dev/null
run reg add "$key\\Templates" /v DefaultPart /t REG_SZ /d "part.qzt" /f >/dev/null
mkdir -p "$folder/Templates"
printf 'a sample part template\n' > "$folder/Templates/part.qzt"
units
echo
echo "== Prefhaven.exe /s /r /t $(winpath "$archive")  (save groups 1 and 3, silently)"
run "$build/bin/Prefhaven.exe" /s /r /t "$(winpath "$archive")"; echo "exit code: $?"
echo
echo "== The archive: its entries and its manifest QZSettings.txt"
python3 - "$archive" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        print(f"  {info.file_size:6d}  {info.filename}")
    print()
    print(z.read("QZSettings.txt").decode(), end="")
EOF
echo
echo "== Units changed to 5"
run reg add "$key\\General" /v Units /t REG_DWORD /d 5 /f >/dev/null
units
echo
echo "== Prefhaven.exe /c /r $(winpath "$archive")  (apply group 1 alone, silently)"
run "$build/bin/Prefhaven.exe" /c /r "$(winpath "$archive")"; echo "exit code: $?"
units
echo

echo "== The product's per-user key and settings folder removed again"
run reg delete "$key" /f >/dev/null 2>&1
rm -rf "$folder"
if [ $had_key = 1 ]; then run reg import "$(winpath "$demo/key-before.reg")" >/dev/null 2>&1; fi
if [ $had_folder = 1 ]; then cp -a "$demo/folder-before" "$folder"; fi
# The parents the demo made.
[ $had_maker = 1 ] || run reg delete 'HKCU\Software\Brindlow' /f >/dev/null 2>&1
rmdir "$(dirname "$folder")" "$(dirname "$(dirname "$folder")")" 2>/dev/null
state() { if [ "$1" = 1 ]; then echo "as it was before the demo"; else echo "gone"; fi; }
echo "per-user key: $(run reg query "$key" >/dev/null 2>&1 && state $had_key || echo gone)"
echo "settings folder: $([ -d "$folder" ] && state $had_folder || echo gone)"
