# Tallowen: usage text and install mode without a path.
build=$1
run() { "$build/wine-run" "$@"; }
bin="$build/bin"
echo "== Tallowen without arguments: its usage text (exit code 1)"
run "$bin/Tallowen.exe"; echo "exit code: $?"
echo
echo "== Tallowen /i: install mode without a schema path"
run "$bin/Tallowen.exe" /i; echo "exit code: $?"
