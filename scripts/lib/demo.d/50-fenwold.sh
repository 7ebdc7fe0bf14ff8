# Fenwold: registers the parts database server and a client asks it about
# the sample database's pipes, fittings, fasteners and profiles.
build=$1
run() { "$build/wine-run" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
echo "== Fenwold answers a client's queries about the sample parts database"
run "$build/bin/Fenwold.exe" /RegServer; echo "Fenwold.exe /RegServer: exit code $?"
run "$build/tests/bin/fenwold_demo_client.exe" "$(winpath "$build/bin")"; echo "exit code: $?"
run "$build/bin/Fenwold.exe" /UnregServer; echo "Fenwold.exe /UnregServer: exit code $?"
