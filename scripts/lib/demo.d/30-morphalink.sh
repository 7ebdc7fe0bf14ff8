# Morphalink: a sample STEP file to the intermediate file and back through
# the running translation server, with every message its client received.
build=$1
run() { "$build/wine-run" "$@"; }
echo "== Morphalink converts a STEP file to the intermediate file and back"
run "$build/bin/Morphalink.exe" /RegServer
run "$build/tests/bin/step_demo_client.exe" 'C:\windows\temp\morphalink-demo'; echo "exit code: $?"
run "$build/bin/Morphalink.exe" /UnregServer
