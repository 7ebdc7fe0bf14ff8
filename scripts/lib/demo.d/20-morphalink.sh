# Morphalink: registers the translation server, shows what it wrote, and
# removes it again.
build=$1
run() { "$build/wine-run" "$@"; }
bin="$build/bin"
echo "== Morphalink /RegServer (exit code 0)"
run "$bin/Morphalink.exe" /RegServer; echo "exit code: $?"
echo
echo "== The class keys of Step3D and its ProgID"
wine reg query 'HKCR\Morphalink.Step3D' /s 2>/dev/null | tr -d '\r'
clsid=$(wine reg query 'HKCR\Morphalink.Step3D\CLSID' /ve 2>/dev/null | tr -d '\r' | grep -o '{[^}]*}')
wine reg query "HKCR\\CLSID\\$clsid" /s 2>/dev/null | tr -d '\r'
echo "== Morphalink /UnregServer (exit code 0), then the ProgID is gone"
run "$bin/Morphalink.exe" /UnregServer; echo "exit code: $?"
wine reg query 'HKCR\Morphalink.Step3D' 2>&1 | tr -d '\r'
