# Tallowen: usage text, install mode without a path, and a schema generated
# from sample documents and a property-seed file made here.
build=$1
run() { "$build/wine-run" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
bin="$build/bin"
echo "== Tallowen without arguments: its usage text (exit code 1)"
run "$bin/Tallowen.exe"; echo "exit code: $?"
echo
echo "== Tallowen /i: install mode without a schema path"
run "$bin/Tallowen.exe" /i; echo "exit code: $?"
echo

demo="$build/demo/tallowen"
rm -rf "$demo" && mkdir -p "$demo/out"
run "$build/tests/bin/tallowen_sample_docs.exe" "$(winpath "$demo/documents")" 12 || echo "sample documents: exit code $?"
echo "plain text, not a document" > "$demo/documents/readme.txt"
printf '\xEF\xBB\xBF\\\\ Custom properties of the demo\r\nBegin Define Custom\r\ndefine Material;Text;\r\ndefine Finish Date;Date;\r\ndefine Stock Count;Integer;\r\ndefine Weight;Text;\r\nEnd Define Custom\r\n' > "$demo/propseed.txt"
echo "== Sample documents (compound files) and a property-seed file"
(cd "$demo" && find documents -type f | sort | head -5; echo "... $(find "$demo/documents" -type f | wc -l) files"; echo; cat propseed.txt)
echo
echo "== Tallowen /p:propseed.txt /o:out documents"
run "$bin/Tallowen.exe" "/p:$(winpath "$demo/propseed.txt")" "/o:$(winpath "$demo/out")" "$(winpath "$demo/documents")"
echo "exit code: $?"
echo
echo "== The generated schema out/QZUser.propdesc"
sed -e 's/<propertyDescription /\n  <propertyDescription /g' -e 's/<\/propertyDescriptionList>/\n<\/propertyDescriptionList>/' "$demo/out/QZUser.propdesc"
echo
