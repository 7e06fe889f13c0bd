#!/usr/bin/env bash
# The patch maintainer's commands as a maintainer runs them, checked by what they print and
# leave behind: make installer from a folder laid out like the game (spaces in its path, a file
# replaced by an older-dated one, a missing file, too much data), make inspect with VERIFY and
# EXTRACT, make release signed with a throwaway certificate (and without PAYLOAD=, refused), and
# ELEVATE=1. The signed and the elevated installer each pass the product check and one
# end-to-end run; the stub built anew in another folder is the same byte for byte. The kit: make
# kit, its tools on that folder (pack byte for byte as make installer, verify, extract, bad
# inputs), the Windows tool under Wine on a folder named in Czech and dropped onto it, a signed
# stub, and an installer made by pack end to end; output names Windows takes for a setup
# program's, links planted in extract's folder, and a FIFO or a folder given as a file, through
# both tools. verify's proof of the whole file (untouched installers from the plain and the
# elevated stub and a signed one; one byte changed in each part, and after signing), pack's guards
# of what it reads and of what is no installer, extract into a folder in other letter case, and
# the messages a maintainer reads (stream, exit code, words), through both tools. Ends by
# building the sample installers again, as make test leaves them.
# Run inside scripts/wine-session FLAVOUR (the end-to-end runs need it).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
flavour=${OPRAVA_WINE:-win64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
ok() {
  echo "ok    $1"
  passed=$((passed + 1))
}
bad() {
  echo "FAIL  $1"
  [ -f "$work/out" ] && sed 's/^/      /' "$work/out"
  failed=$((failed + 1))
}
# run NAME EXPECTED-STATUS COMMAND...: the command's output is kept in $work/out.
run() {
  local name=$1 want=$2
  shift 2
  "$@" >"$work/out" 2>&1
  local got=$?
  if [ "$got" -ne "$want" ]; then
    bad "$name (exit status $got, expected $want)"
    return 1
  fi
  return 0
}
has() { grep -qF -- "$1" "$work/out"; }
# make as a maintainer types it, also when this runs under make test.
mk() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s --no-print-directory "$@"; }
# check NAME CONDITION: ok when the condition (shell code) holds, else the output seen.
check() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }
no_installers() { [ ! -e build/win32/Oprava.exe ] && [ ! -e build/win64/Oprava.exe ]; }
# The SHA-256 the kit's listing gives for entry N of an installer.
entry_sha() { build/host/tools/kit/oprava-kit list "$1" | awk -v n="$2" '$1 == n {print $4}'; }

# A maintainer's own four files, in a folder whose path has spaces, with a stray file beside; the
# game's executable a real program (the demo game) with bytes of its own after it.
demo32=build/win32/tests/wine/demo_game.exe
demo64=build/win64/tests/wine/demo_game.exe
game="$work/my game files"
mkdir -p "$game/Data"
{ cat "$demo32" && head -c 100000 /dev/urandom; } >"$game/Duskhollow.exe"
head -c 70000 /dev/urandom >"$game/Data/tutorial"
head -c 50000 /dev/urandom >"$game/Data/25"
printf '[Game]\r\nVersion=1.1\r\n' >"$game/Game.ini"
printf 'not part of the patch\r\n' >"$game/readme.txt"
targets=(Duskhollow.exe Data/tutorial Data/25 Game.ini)

if run "installer from a folder with spaces in its path" 0 mk installer PAYLOAD="$game"; then
  check "installer from a folder with spaces in its path names its payload and the product" \
    'has "build/win32/Oprava.exe carries the payload of $game:" &&
     has "The product to ship: build/win32/Oprava.exe"'
fi
file_sha() { sha256sum <"$1" | cut -d' ' -f1; }
same=1
for i in 0 1 2 3; do
  [ "$(entry_sha build/win32/Oprava.exe $i)" = "$(file_sha "$game/${targets[$i]}")" ] || same=0
done
check "inspect: the four SHA-256s are those of the files" '[ $same = 1 ]'
if run "VERIFY against the folder" 0 mk inspect EXE=build/win32/Oprava.exe VERIFY="$game"; then
  check "VERIFY against the folder: all four match" 'has "verify: all four entries match"'
fi
if run "EXTRACT" 0 mk inspect EXE=build/win64/Oprava.exe EXTRACT="$work/extracted"; then
  check "EXTRACT writes the files under their game paths" 'cmp -s "$work/extracted/Data/25" "$game/Data/25"'
fi
if run "inspect" 0 mk inspect EXE="$root/build/win32/Oprava.exe"; then
  check "make inspect prints what oprava-kit list prints" \
    'build/host/tools/kit/oprava-kit list "$root/build/win32/Oprava.exe" | cmp -s - "$work/out"'
fi

# The kit, as a maintainer uses it: make kit, then the tools on the folder above.
made_win32=$work/made-by-make-win32.exe
made_win64=$work/made-by-make-win64.exe
cp build/win32/Oprava.exe "$made_win32"
cp build/win64/Oprava.exe "$made_win64"
kit=build/kit/oprava-kit
only_line() { [ "$(wc -l <"$work/out")" -eq 1 ] && has "$1"; }
if run "make kit" 0 mk kit; then
  check "make kit: both tools, both stubs, README.txt, CTIMNE.txt and SHA256SUMS, which sha256sum -c accepts" \
    '(cd build/kit && sha256sum -c --quiet SHA256SUMS) &&
     [ "$(cd build/kit && find . -type f | LC_ALL=C sort | tr "\n" " ")" = "./CTIMNE.txt ./README.txt ./SHA256SUMS ./oprava-kit ./oprava-kit.exe ./stub-elevated/Oprava.exe ./stub/Oprava.exe " ]'
  cp build/oprava-kit.zip "$work/first.zip"
  run "make kit again" 0 mk kit
  check "build/oprava-kit.zip holds build/kit/ and is the same byte for byte when made again" \
    'cmp -s build/oprava-kit.zip "$work/first.zip" &&
     python3 -c "import sys, zipfile, pathlib
z = zipfile.ZipFile(\"build/oprava-kit.zip\")
names = z.namelist()
sys.exit(not names or any(z.read(n) != pathlib.Path(\"build/kit\", n[len(\"oprava-kit/\"):]).read_bytes() for n in names))"'
  check "the Linux tool is static" 'file build/kit/oprava-kit | grep -q "statically linked"'
  run "the Windows tool (i686)" 0 tests/pe/check_tool.py build/kit/oprava-kit.exe &&
    ok "oprava-kit.exe: PE32 i386, console, imports only what Windows XP SP3 has"
  cmake --build --preset win64 --target oprava-kit >"$work/win64-kit.log" 2>&1
  run "the Windows tool's twin" 0 tests/pe/check_tool.py --machine amd64 \
    build/win64/tools/kit/oprava-kit.exe && ok "its x86_64 twin: the same"
  run "the elevated stub" 0 tests/pe/check_product.py --elevated build/kit/stub-elevated/Oprava.exe \
    build/win32/src/shell/tform1-stub.bin && ok "stub-elevated/Oprava.exe passes the product check, elevated"
  for s in stub stub-elevated; do
    if run "list $s" 0 "$kit" list build/kit/$s/Oprava.exe; then
      check "list: $s/Oprava.exe is a stub that carries no patch" 'has "a stub: it carries no patch"'
    fi
    if run "verify $s" 1 "$kit" verify build/kit/$s/Oprava.exe "$game"; then
      check "verify refuses $s/Oprava.exe: one line" 'only_line "carries no patch"'
    fi
    if run "extract $s" 1 "$kit" extract build/kit/$s/Oprava.exe "$work/from stub"; then
      check "extract refuses $s/Oprava.exe: one line, nothing written" \
        'only_line "carries no patch" && [ ! -e "$work/from stub" ]'
    fi
  done
fi

# The same sources give the same bytes in any folder: the stub compiled and linked anew from a
# copy of the tree in another folder, with a build folder of its own.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$elsewhere"
if run "the stub built in another folder" 0 sh -c 'cd "$1" && cmake --preset win32 \
  -DOPRAVA_HOST_TOOLS="$2/build/host/tools" -DOPRAVA_PAYLOAD= -DOPRAVA_ELEVATE=OFF &&
  cmake --build --preset win32 --target oprava_stub' - "$elsewhere" "$root"; then
  check "the stub compiled and linked in another folder is the same byte for byte" \
    'has "Linking CXX executable" && cmp -s "$elsewhere/build/win32/stub/Oprava.exe" build/win32/stub/Oprava.exe'
fi

packed="$work/kit out/Oprava.exe"
mkdir -p "$work/kit out"
if run "pack" 0 "$kit" pack build/kit/stub/Oprava.exe "$game" "$packed"; then
  same=1
  for i in 0 1 2 3; do has "$(file_sha "$game/${targets[$i]}")" || same=0; done
  check "pack prints what the new installer carries: the four files' SHA-256s" \
    '[ $same = 1 ] && has "$packed: PE32 i386, RCDATA TFORM1 4,001,463 bytes" && ! has "was signed"'
  check "pack gives byte for byte what make installer PAYLOAD= gives (i686)" 'cmp -s "$packed" "$made_win32"'
  build/host/tools/mkform/mkform "$work/form.bin" --payload "$game"
  run "product check of a packed installer" 0 tests/pe/check_product.py "$packed" "$work/form.bin" &&
    ok "a packed installer passes the product check"
fi
if run "pack with the x86_64 stub" 0 "$kit" pack build/win64/stub/Oprava.exe "$game" "$work/win64.exe"; then
  check "pack gives byte for byte what make installer PAYLOAD= gives (x86_64)" 'cmp -s "$work/win64.exe" "$made_win64"'
fi
cp -r build/kit "$work/kit elsewhere"
if run "pack elsewhere" 0 "$work/kit elsewhere/oprava-kit" pack "$work/kit elsewhere/stub/Oprava.exe" \
  "$game" "$work/kit elsewhere/Oprava.exe"; then
  check "a copy of the kit in another folder packs the same bytes" 'cmp -s "$work/kit elsewhere/Oprava.exe" "$packed"'
fi
if run "kit verify" 0 "$kit" verify "$packed" "$game"; then
  check "verify: all four entries match the folder" 'has "verify: all four entries match $game"'
fi
if run "kit verify, another folder" 1 "$kit" verify "$packed" build/win32/src/shell/sample; then
  check "verify against another folder names the differences, exit 1" \
    'has "verify: build/win32/src/shell/sample: Game.ini has 2886 bytes, entry 3 has 21"'
fi
if run "kit extract" 0 "$kit" extract "$packed" "$work/kit extracted"; then
  same=1
  for t in "${targets[@]}"; do cmp -s "$work/kit extracted/$t" "$game/$t" || same=0; done
  check "extract writes the four files under their game paths" '[ $same = 1 ]'
fi
if run "kit list" 0 "$kit" list "$packed"; then
  check "list: the listing" 'has "3  Game.ini"'
fi

# Bad inputs: one line naming the file and the reason, exit 1, no output and no temporary file.
printf 'MZ but no more\n' >"$work/notes.exe"
head -c 2000000 build/kit/stub/Oprava.exe >"$work/cut.exe"
short="$work/short folder"
cp -r "$game" "$short"
rm "$short/Data/25"
large="$work/large folder"
mkdir -p "$large/Data"
head -c 3999966 /dev/zero >"$large/Duskhollow.exe"
printf 'a' >"$large/Data/tutorial"
printf 'b' >"$large/Data/25"
printf 'c' >"$large/Game.ini"
stub=build/kit/stub/Oprava.exe
while IFS='|' read -r name from folder into message; do
  if run "pack: $name" 1 "$kit" pack "$from" "$folder" "$into"; then
    check "pack: $name: one line, exit 1, no output left" \
      'only_line "$message" && [ ! -e "$into" ] && [ ! -e "$into.tmp" ]'
  fi
done <<CASES
a stub that is not a PE|$work/notes.exe|$game|$work/bad.exe|$work/notes.exe: not an installer of this project: not a PE file
a PE that is no installer|build/kit/oprava-kit.exe|$game|$work/bad.exe|build/kit/oprava-kit.exe: not an installer of this project: no resource directory
a truncated installer|$work/cut.exe|$game|$work/bad.exe|$work/cut.exe: not an installer of this project: data of section
a missing stub|$work/none.exe|$game|$work/bad.exe|$work/none.exe: cannot be read: No such file or directory
a missing file|$stub|$short|$work/bad.exe|$short: missing Data/25
a payload one byte too large|$stub|$large|$work/bad.exe|$large: the four files take 3,999,969 bytes
an output in a folder that does not exist|$stub|$game|$work/no such folder/Oprava.exe|$work/no such folder/Oprava.exe: cannot be written: the folder $work/no such folder does not exist
CASES

# The Windows tool under Wine, ANSI code page 1252, on a folder named in Czech: the same bytes.
# Paths go to it as Windows paths on Wine's drive Z:, which is /.
winkit=$root/build/kit/oprava-kit.exe
[ "$flavour" = win64 ] && winkit=$root/build/win64/tools/kit/oprava-kit.exe
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
wine_kit() { OPRAVA_LC_ALL=en_US.UTF-8 scripts/wine-run "$@" </dev/null; }
# PATH as the tool named TOOL (linux or wine) is given it.
path_for() { if [ "$1" = wine ]; then windows "$2"; else printf '%s' "$2"; fi; }
czech="$work/drop here/Oprava češtiny"
mkdir -p "$work/drop here"
cp -r "$game" "$czech"
if run "the Windows tool: pack" 0 wine_kit "$winkit" pack "$(windows "$root/$stub")" \
  "$(windows "$czech")" "$(windows "$work/windows.exe")"; then
  check "the Windows tool ($flavour, code page 1252) packs a folder named Oprava češtiny into the same bytes as the Linux tool" \
    'cmp -s "$work/windows.exe" "$packed" && has "Oprava češtiny"'
fi
mkdir -p "$work/kit on windows/stub"
cp "$winkit" "$work/kit on windows/oprava-kit.exe"
cp "$stub" "$work/kit on windows/stub/Oprava.exe"
if run "the Windows tool: a folder dropped onto it" 0 wine_kit "$work/kit on windows/oprava-kit.exe" \
  "$(windows "$czech")"; then
  check "a folder dropped onto the Windows tool gives Oprava.exe beside it" \
    'cmp -s "$work/drop here/Oprava.exe" "$packed"'
fi
# Dropped again after a file changed: the installer made before gives way to one that carries it.
printf '[Game]\r\nVersion=1.2\r\n' >"$czech/Game.ini"
if run "dropped again" 0 wine_kit "$work/kit on windows/oprava-kit.exe" "$(windows "$czech")"; then
  check "dropped again after a change: the installer made before is replaced by one carrying it" \
    '! cmp -s "$work/drop here/Oprava.exe" "$packed" && "$kit" verify "$work/drop here/Oprava.exe" "$czech" >/dev/null'
fi
printf 'my own notes\r\n' >"$work/drop here/Oprava.exe"
if run "dropped onto a foreign Oprava.exe" 1 wine_kit "$work/kit on windows/oprava-kit.exe" \
  "$(windows "$czech")"; then
  check "an Oprava.exe that is no installer is left alone: one line, exit 1" \
    'only_line "is not an installer of this project" && grep -q "my own notes" "$work/drop here/Oprava.exe"'
fi

# The game's executable and the case of the names, through pack on Linux and through the Windows
# tool under Wine, each folder the game folder with one change. Refused: one line naming the file
# and why, exit 1, no output. Packed: the bytes the game folder gives, the x86-64 executable with
# one warning line. Wine finds names whatever their case, as Windows does, and opens the name
# asked for where two differ only in case: there the Windows tool takes Game.ini and packs.
cases=$work/cases
variant() {
  mkdir -p "$cases"
  cp -r "$game" "$cases/$1"
  f=$cases/$1
}
variant empty && : >"$f/Duskhollow.exe"
variant text && printf '[Game]\r\nVersion=1.1\r\nLang=cs\r\nNote=a text saved as the executable\r\n' >"$f/Duskhollow.exe"
variant dll && cp build/win32/tests/wine/planted.dll "$f/Duskhollow.exe"
variant cut && head -c 20000 "$demo32" >"$f/Duskhollow.exe"
variant x86-64 && cp "$demo64" "$f/Duskhollow.exe"
variant upper && mv "$f/Data" "$f/DATA" && mv "$f/DATA/tutorial" "$f/DATA/Tutorial" &&
  mv "$f/Game.ini" "$f/GAME.INI"
variant lower && mv "$f/Data" "$f/data" && mv "$f/Game.ini" "$f/game.ini"
variant two-ini && printf '[Game]\r\nVersion=0.9\r\n' >"$f/game.ini"
variant two-data && mkdir "$f/data" && mv "$f/Data/25" "$f/data/25"
# NAME|LINUX|WINE: what each tool gives: "same" (the game folder's bytes), "warn" (packs with the
# warning), "ini" (packs, taking Game.ini), or the refusal after "FILE: ", FILE the folder's
# Duskhollow.exe, or the folder itself where the refusal starts with "/".
while IFS='|' read -r name linux wine; do
  folder=$cases/$name
  for tool in linux wine; do
    want=${!tool}
    into=$work/case-$name-$tool.exe
    file=$(path_for $tool "$folder/Duskhollow.exe")
    if [ $tool = linux ]; then
      run "pack: $name" "$([ "${want:0:1}" = "!" ] && echo 1 || echo 0)" "$kit" pack "$stub" "$folder" "$into" || continue
    else
      run "the Windows tool: $name" "$([ "${want:0:1}" = "!" ] && echo 1 || echo 0)" \
        wine_kit "$winkit" pack "$(windows "$root/$stub")" "$(windows "$folder")" "$(windows "$into")" ||
        continue
    fi
    case $want in
    same) check "$name ($tool): packs the game folder's bytes" 'cmp -s "$into" "$packed"' ;;
    warn) check "$name ($tool): packs, saying what it is, with one warning line" \
      '[ "$(grep -c warning "$work/out")" -eq 1 ] &&
       has "warning: $file: is PE32+ x86-64 GUI, not PE32 i386" && has "  PE32+ x86-64 GUI"' ;;
    ini) check "$name ($tool): packs, taking Game.ini" \
      '"$kit" verify "$into" "$game" >/dev/null' ;;
    !/*) check "$name ($tool): one line naming the folder, no output" \
      'only_line "$(path_for $tool "$folder"): ${want#!/}" && [ ! -e "$into" ]' ;;
    *) check "$name ($tool): one line naming the file, no output" \
      'only_line "$file: ${want#!}" && [ ! -e "$into" ]' ;;
    esac
  done
done <<CASES
empty|!not a Windows executable: it is empty (0 bytes)|!not a Windows executable: it is empty (0 bytes)
text|!not a Windows executable: not a PE file: no MZ signature|!not a Windows executable: not a PE file: no MZ signature
dll|!not a Windows executable: a DLL (PE32 i386), not a program|!not a Windows executable: a DLL (PE32 i386), not a program
cut|!not a Windows executable: data of section .text at offset|!not a Windows executable: data of section .text at offset
x86-64|warn|warn
upper|same|same
lower|same|same
two-ini|!/Game.ini and game.ini differ only in case, which Windows does not tell apart: keep one of them|ini
two-data|!/Data and data differ only in case, which Windows does not tell apart: keep one of them|!/missing Data/25
CASES
# Names Windows Vista to 11 take for a setup program's (a 32-bit program without a manifest then
# asks for administrator rights at every start), through pack on Linux and the Windows tool under
# Wine: one warning line naming the word, and the bytes of the name without it; no warning for
# other names, or for the elevated stub, whose manifest says what rights it needs.
names=$work/names
# NAME|STUB|WORD: WORD the one the warning names, none when empty.
while IFS='|' read -r name from word; do
  for tool in linux wine; do
    mkdir -p "$names/$tool"
    into=$names/$tool/$name
    if [ $tool = linux ]; then
      run "pack into $name" 0 "$kit" pack "$from" "$game" "$into" || continue
    else
      run "the Windows tool: pack into $name" 0 wine_kit "$winkit" pack "$(windows "$root/$from")" \
        "$(windows "$game")" "$(windows "$into")" || continue
    fi
    if [ -n "$word" ]; then
      check "$name ($tool): one warning line naming \"$word\"; the same bytes as Oprava.exe" \
        '[ "$(grep -c warning "$work/out")" -eq 1 ] &&
         has "oprava-kit: warning: $(path_for $tool "$into"): its name holds \"$word\": Windows Vista to 11 take a 32-bit program without a manifest" &&
         cmp -s "$into" "$packed"'
    else
      check "$name ($tool, $from): no warning" '! has warning && [ -f "$into" ]'
    fi
  done
done <<CASES
Duskhollow-CZ-setup.exe|$stub|setup
INSTALL.exe|$stub|install
update1.exe|$stub|update
duskhollow_patch_cz.exe|$stub|patch
Oprava.exe|$stub|
cestina.exe|$stub|
Duskhollow-CZ-setup-elevated.exe|build/kit/stub-elevated/Oprava.exe|
CASES

# verify proves the whole file, through both tools: the untouched installers made from the plain
# and the elevated stub, and a signed one, pass, each named as such; one byte changed in the
# headers, the code, the stored form outside the entries, an entry, or in a signed one after
# signing (in its code, or in its signature), is refused with the part that differs, exit 1.
# The Windows tool finds the kit's stubs beside it (build/kit/oprava-kit.exe); its x86_64 twin,
# which the win64 flavour runs, is given them with --stubs.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Oprava test signer" \
  -keyout "$work/key.pem" -out "$work/cert.pem" >/dev/null 2>&1
proof=$work/proof
mkdir -p "$proof"
"$kit" pack build/kit/stub-elevated/Oprava.exe "$game" "$proof/elevated.exe" >/dev/null
for f in packed elevated; do
  from=$packed
  [ $f = elevated ] && from=$proof/elevated.exe
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 -n Oprava \
    -in "$from" -out "$proof/$f-signed.exe" >/dev/null
done
change() { tests/tools/change_byte.py "$@" >/dev/null; }
change "$packed" headers "$proof/headers.exe"
change "$packed" code "$proof/code.exe"
change "$packed" form "$proof/form.exe"
change "$packed" entry "$proof/entry.exe" "$game/Data/25"
change "$proof/packed-signed.exe" code "$proof/signed-code.exe"
change "$proof/packed-signed.exe" signature "$proof/signed-signature.exe"
for f in signed-code signed-signature; do
  run "osslsigncode verify: $f" 1 osslsigncode verify -CAfile "$work/cert.pem" -in "$proof/$f.exe" &&
    ok "osslsigncode verify refuses the signed installer changed after signing ($f)"
done
# verify_args TOOL: the command line's start for TOOL.
verify_args() {
  args=(verify)
  if [ "$1" = wine ] && [ "$flavour" = win64 ]; then args+=(--stubs "$(windows "$root/build/kit")"); fi
}
# NAME|FILE|FOLDER|STATUS|WORDS: verify FILE [FOLDER] exits with STATUS and says WORDS; only a
# file that passes is said to be byte for byte what pack makes.
while IFS='|' read -r name file folder status words; do
  for tool in linux wine; do
    verify_args $tool
    args+=("$(path_for $tool "$file")")
    [ -n "$folder" ] && args+=("$(path_for $tool "$folder")")
    if [ $tool = linux ]; then
      run "verify: $name" "$status" "$kit" "${args[@]}" || continue
    else
      run "the Windows tool: verify: $name" "$status" wine_kit "$winkit" "${args[@]}" </dev/null ||
        continue
    fi
    if [ "$status" = 0 ]; then
      check "verify ($tool): $name: passes, saying \"$words\"" 'has "$words" && has "is byte for byte"'
    else
      check "verify ($tool): $name: refused, exit 1, saying \"$words\"" \
        'has "$words" && ! has "is byte for byte" && has "do not ship it; pack it again with this kit"'
    fi
  done
done <<CASES
the plain stub's, untouched|$packed|$game|0|is byte for byte what pack makes from the kit's plain stub (
the elevated stub's, untouched|$proof/elevated.exe||0|is byte for byte what pack makes from the kit's elevated stub (
signed|$proof/packed-signed.exe|$game|0|apart from its Authenticode signature, which verify leaves to its own check: osslsigncode verify (Linux) or signtool verify /pa (Windows)
the elevated stub's, signed|$proof/elevated-signed.exe||0|from the kit's elevated stub (
a byte of the headers|$proof/headers.exe||1|1 byte in the headers, at offset
a byte of the code, the entries as the folder's|$proof/code.exe|$game|1|, but the rest of
a byte of the code|$proof/code.exe||1|1 byte in the program's code (section .text), at offset
the form's class name|$proof/form.exe|$game|1|1 byte in the stored form (RCDATA TFORM1) outside the pixel block
a byte of Data/25, against the folder|$proof/entry.exe|$game|1|Data/25 differs from entry 2 at byte
a byte of Data/25|$proof/entry.exe||1|in the PE checksum, at offset
signed, then a byte of the code|$proof/signed-code.exe||1|1 byte in the program's code (section .text)
signed, then a byte of its signature|$proof/signed-signature.exe||1|it is neither the signed file's nor the one pack wrote
an x86-64 installer|$made_win64||1|it is an installer for x86-64, the stub is for i686
CASES

# pack never writes over what it reads, nor over what is no installer of this project, through
# both tools: an output that is the stub or a file of the folder (the Windows tool given
# GAME.INI for Game.ini, the same file there; a path through a link to the folder), an existing
# file that is no installer, a read-only installer (the same words on both systems) are refused
# in one line with the file as it was; an installer made before is replaced.
guard=$work/guard
ln -s "$game" "$work/patch link"
sums() { (cd "$game" && sha256sum Duskhollow.exe Data/tutorial Data/25 Game.ini) && sha256sum "$stub"; }
sums_before=$(sums)
# NAME|OUT|STATUS|WORDS
while IFS='|' read -r name out status words; do
  for tool in linux wine; do
    rm -rf "$guard"
    mkdir -p "$guard"
    into=$out
    if [ $tool = wine ] && [ "${out##*/}" = Game.ini ]; then into=${out%/Game.ini}/GAME.INI; fi
    case $name in
    *notes*) printf 'my notes\r\n' >"$into" ;;
    *"made before"*) cp "$proof/elevated.exe" "$into" ;;
    *read-only*) cp "$proof/elevated.exe" "$into" && chmod 444 "$into" ;;
    esac
    before=$( [ -f "$into" ] && sha256sum <"$into")
    if [ $tool = linux ]; then
      run "pack into $name" "$status" "$kit" pack "$stub" "$game" "$into" || continue
    else
      run "the Windows tool: pack into $name" "$status" wine_kit "$winkit" pack \
        "$(windows "$root/$stub")" "$(windows "$game")" "$(windows "$into")" || continue
    fi
    if [ "$status" = 0 ]; then
      check "pack ($tool) into $name: replaced by the new installer" \
        'cmp -s "$into" "$packed" && [ "$(sums)" = "$sums_before" ]'
    else
      check "pack ($tool) into $name: one line saying why and what to do, the file as it was, the stub and the folder too" \
        'only_line "oprava-kit: $(path_for $tool "$into"): $words" &&
         [ "$( [ -f "$into" ] && sha256sum <"$into")" = "$before" ] && [ ! -e "$into.tmp" ] &&
         [ "$(sums)" = "$sums_before" ]'
    fi
  done
done <<CASES
the stub|$root/$stub|1|is the stub
the folder's Game.ini|$game/Game.ini|1|is the folder's Game.ini (the same file), and pack never writes over what it reads: name another OUT
the folder's Data/25 through a link to the folder|$work/patch link/Data/25|1|is the folder's Data/25 (the same file)
an existing notes.txt|$guard/notes.txt|1|is there and is not an installer of this project, so it is left as it is: move it away, or write the installer elsewhere
a read-only installer|$guard/read-only.exe|1|is read-only, and it is left as it is: make it writable (Windows: clear Read-only in its Properties; Linux: chmod u+w) or write elsewhere
an installer made before|$guard/Oprava.exe|0|
CASES

# extract into a copy of the game folder in other letter case (DATA/, DUSKHOLLOW.EXE, game.ini,
# as a copy from a Windows disk may be), through both tools: the names there are written, each
# "replaced", no other name made; pack and verify take the folder afterwards.
for tool in linux wine; do
  cased=$work/cased-$tool
  cp -r "$game" "$cased"
  mv "$cased/Data" "$cased/DATA" && mv "$cased/DATA/tutorial" "$cased/DATA/Tutorial" &&
    mv "$cased/Game.ini" "$cased/game.ini" && mv "$cased/Duskhollow.exe" "$cased/DUSKHOLLOW.EXE"
  for f in DUSKHOLLOW.EXE DATA/Tutorial DATA/25 game.ini readme.txt; do printf 'old\r\n' >"$cased/$f"; done
  if [ $tool = linux ]; then
    run "extract into a folder in other case" 0 "$kit" extract "$packed" "$cased" || continue
    check "extract (linux) writes into DUSKHOLLOW.EXE, DATA/Tutorial, DATA/25 and game.ini, saying replaced" \
      'has "extract: replaced $cased/DUSKHOLLOW.EXE," && has "extract: replaced $cased/DATA/Tutorial," &&
       has "extract: replaced $cased/DATA/25," && has "extract: replaced $cased/game.ini,"'
  else
    run "the Windows tool: extract into a folder in other case" 0 wine_kit "$winkit" extract \
      "$(windows "$packed")" "$(windows "$cased")" || continue
    check "extract (wine) says replaced for each of the four" '[ "$(grep -c "^extract: replaced " "$work/out")" -eq 4 ]'
  fi
  check "extract ($tool) into a folder in other case: no other name made, the files written" \
    '[ "$(cd "$cased" && find . | LC_ALL=C sort | tr "\n" " ")" = ". ./DATA ./DATA/25 ./DATA/Tutorial ./DUSKHOLLOW.EXE ./game.ini ./readme.txt " ] &&
     cmp -s "$cased/DATA/25" "$game/Data/25" && cmp -s "$cased/game.ini" "$game/Game.ini"'
  if run "pack the folder extract wrote ($tool)" 0 "$kit" pack "$stub" "$cased" "$work/cased-$tool.exe"; then
    check "pack ($tool) takes the folder extract wrote: the same installer" 'cmp -s "$work/cased-$tool.exe" "$packed"'
  fi
  run "verify against the folder extract wrote ($tool)" 0 "$kit" verify "$packed" "$cased" &&
    ok "verify ($tool) takes the folder extract wrote"
done

# The messages a maintainer reads, through both tools: the stream each goes to, the exit code
# and the words; each refusal says why and what to do. "alone" is a copy of the tool without the
# kit's stubs beside it.
mkdir -p "$work/alone"
cp "$kit" "$work/alone/oprava-kit"
cp "$winkit" "$work/alone/oprava-kit.exe"
cp -r "$game" "$work/empty ini"
: >"$work/empty ini/Game.ini"
# streams TOOL WHICH STATUS ARG...: the tool (WHICH: kit, or alone) with its standard output in
# $work/stdout and its standard error in $work/stderr; false when its exit code is not STATUS.
streams() {
  local tool=$1 which=$2 want=$3
  shift 3
  local program=$kit
  [ "$which" = alone ] && program=$work/alone/oprava-kit
  if [ "$tool" = wine ]; then
    program=$winkit
    [ "$which" = alone ] && program=$work/alone/oprava-kit.exe
    OPRAVA_LC_ALL=en_US.UTF-8 scripts/wine-run "$program" "$@" </dev/null >"$work/stdout" 2>"$work/stderr"
  else
    "$program" "$@" >"$work/stdout" 2>"$work/stderr"
  fi
  local got=$?
  cat "$work/stdout" "$work/stderr" >"$work/out"
  [ "$got" -eq "$want" ] || { bad "$name ($tool): exit status $got, expected $want"; return 1; }
}
# NAME|WHICH|STREAM|STATUS|WORDS|ARG...: STREAM (out or err) holds WORDS; on a refusal (STATUS
# not 0) nothing is on the standard output, and a listing leaves the standard error empty.
while IFS='|' read -r name which stream status words a1 a2 a3 a4; do
  for tool in linux wine; do
    args=()
    for a in "$a1" "$a2" "$a3" "$a4"; do
      [ -n "$a" ] || continue
      case $a in /*) args+=("$(path_for $tool "$a")") ;; *) args+=("$a") ;; esac
    done
    streams $tool "$which" "$status" "${args[@]}" || continue
    check "$name ($tool): std$stream, exit $status: \"$words\"" \
      'grep -qF -- "$words" "$work/std$stream" &&
       { [ "$status" = 0 ] || [ ! -s "$work/stdout" ]; } &&
       { [ "$stream" = err ] || [ ! -s "$work/stderr" ]; } && [ ! -e "$work/never.exe" ]'
  done
done <<CASES
--help|kit|out|0|usage: oprava-kit pack STUB FOLDER OUT|--help
no arguments|kit|err|2|usage: oprava-kit pack STUB FOLDER OUT
a missing folder|kit|err|1|no such folder: drop a folder laid out like the game (Duskhollow.exe, Data/tutorial, Data/25, Game.ini) onto the tool, or give a command (oprava-kit --help)|$work/no such folder
a file given alone|kit|err|1|is not a folder: drop a folder laid out like the game|$game/Game.ini
a folder, no stub beside the tool|alone|err|1|missing: a folder given alone is packed with the kit's stub beside the tool; run the oprava-kit of the kit's folder, beside stub/, or name a stub: oprava-kit pack STUB FOLDER OUT|$game
verify, no stub beside the tool|alone|err|1|with the kit's plain stub, and looked for it beside the tool: run the oprava-kit of the kit's folder, beside stub/ and stub-elevated/, or name that folder: oprava-kit verify --stubs KIT EXE [FOLDER]|verify|$packed
list, not an installer|kit|err|1|: not an installer of this project: not a PE file: |list|$game/Game.ini
list, not an installer: what is one|kit|err|1|(oprava-kit pack makes one from the kit's stub/Oprava.exe)|list|$game/Game.ini
pack, a stub that is not an installer|kit|err|1|(take the kit's stub/Oprava.exe as STUB)|pack|$game/Game.ini|$game|$work/never.exe
pack, a missing folder|kit|err|1|no such folder: name the folder laid out like the game (Duskhollow.exe, Data/tutorial, Data/25, Game.ini)|pack|$root/$stub|$work/no such folder|$work/never.exe
verify a stub|kit|err|1|carries no patch: it is a stub: pack it with a folder (oprava-kit pack STUB FOLDER OUT)|verify|$root/$stub
extract a stub|kit|err|1|carries no patch: it is a stub: pack it with a folder (oprava-kit pack STUB FOLDER OUT)|extract|$root/$stub|$work/never
list a stub|kit|out|0|a stub: it carries no patch; pack it with a folder (oprava-kit pack STUB FOLDER OUT)|list|$root/$stub
list an installer|kit|out|0|plain stub (asks for administrator rights only where the game's folder needs them), not signed, i686 (Windows XP SP3 to 11, 32-bit and 64-bit)|list|$packed
list a signed installer of the elevated stub|kit|out|0|elevated stub (asks for administrator rights at every start), signed (Authenticode; check it with osslsigncode verify or signtool verify /pa), i686|list|$proof/elevated-signed.exe
list an x86-64 installer|kit|out|0|, x86-64 (not for 32-bit Windows)|list|$made_win64
pack, an empty Game.ini|kit|err|0|Game.ini: is empty (0 bytes): every player's Game.ini becomes an empty file; packed all the same|pack|$root/$stub|$work/empty ini|$work/empty-ini.exe
pack, an x86-64 stub|kit|err|0|: is a stub for x86-64 (PE32+ x86-64), not for i686: what it packs does not run on 32-bit Windows, and the installer for players is the i686 one (the kit's stub/Oprava.exe); packed all the same|pack|$root/build/win64/stub/Oprava.exe|$game|$work/x64.exe
CASES
[ -e "$work/never" ] && bad "extract of a stub made its folder"

# No write goes through a link: extract into a folder where Game.ini.tmp is a link to a file
# elsewhere, or where Data is a link to another folder: one line naming it, exit 1, nothing
# written, the files linked to as they were. Wine shows a Unix link as a reparse point.
outside=$work/outside
mkdir -p "$outside"
printf 'mine\r\n' >"$outside/Game.ini"
printf 'mine too' >"$outside/tutorial"
outside_sums=$(cd "$outside" && sha256sum *)
while IFS='|' read -r name link leads_to message; do
  for tool in linux wine; do
    into=$work/links/$tool-$name
    rm -rf "$into"
    mkdir -p "$(dirname "$into/$link")"
    ln -s "$leads_to" "$into/$link"
    if [ $tool = linux ]; then
      run "extract: $name" 1 "$kit" extract "$packed" "$into" || continue
    else
      run "the Windows tool: extract: $name" 1 wine_kit "$winkit" extract "$(windows "$packed")" \
        "$(windows "$into")" || continue
    fi
    check "extract ($tool): $name: one line naming it, nothing written, the files linked to as they were" \
      'only_line "oprava-kit: $(path_for $tool "$into/$link"): $message" &&
       [ "$(cd "$into" && find . -type f | wc -l)" -eq 0 ] &&
       [ "$(cd "$outside" && sha256sum *)" = "$outside_sums" ]'
  done
done <<CASES
Game.ini.tmp a link to a file|Game.ini.tmp|$outside/Game.ini|is in the way
Data a link to another folder|Data|$outside|is a link, and nothing is written through a link
CASES

# What is no regular file is refused at once: a FIFO given to list, verify, pack and extract as
# the installer or the stub, and a folder; one line within a second, exit 1. Under Wine a Unix
# FIFO is a pipe.
fifo=$work/fifo
mkfifo "$fifo"
# quick NAME TOOL ARG...: the tool run as `run` runs it, with its time in ms in $took.
quick() {
  local name=$1 tool=$2
  shift 2
  local start
  start=$(date +%s%N)
  if [ "$tool" = linux ]; then
    run "$name" 1 timeout 20 "$kit" "$@"
  else
    run "$name" 1 timeout 20 env OPRAVA_LC_ALL=en_US.UTF-8 scripts/wine-run "$winkit" "$@"
  fi
  local rc=$?
  took=$((($(date +%s%N) - start) / 1000000))
  return $rc
}
while IFS='|' read -r name input what; do
  for tool in linux wine; do
    bad_input=$(path_for $tool "$input")
    case $name in
    list*) args=(list "$bad_input") ;;
    verify*) args=(verify "$bad_input" "$(path_for $tool "$game")") ;;
    pack*) args=(pack "$bad_input" "$(path_for $tool "$game")" "$(path_for $tool "$work/from-odd.exe")") ;;
    extract*) args=(extract "$bad_input" "$(path_for $tool "$work/from-odd")") ;;
    esac
    quick "$name ($tool)" $tool "${args[@]}" </dev/null || continue
    [ $tool = wine ] && want=${what/a FIFO/a pipe} || want=$what
    check "$name ($tool): one line within a second ($took ms), nothing written" \
      'only_line "oprava-kit: $bad_input: cannot be read: $want" && [ "$took" -lt 1000 ] &&
       [ ! -e "$work/from-odd.exe" ] && [ ! -e "$work/from-odd" ]'
  done
done <<CASES
list a FIFO|$fifo|is a FIFO, not a regular file
verify a FIFO|$fifo|is a FIFO, not a regular file
pack a FIFO as the stub|$fifo|is a FIFO, not a regular file
extract a FIFO|$fifo|is a FIFO, not a regular file
list a folder|$game|is a directory
pack a folder as the stub|$game|is a directory
CASES

if run "make installer with an x86-64 Duskhollow.exe" 0 mk installer PAYLOAD="$cases/x86-64"; then
  check "make installer with an x86-64 Duskhollow.exe: the warning once; the listings say what it is" \
    '[ "$(grep -cF "oprava-kit: warning: $cases/x86-64/Duskhollow.exe: is PE32+ x86-64 GUI" "$work/out")" -eq 1 ] &&
     [ "$(grep -c "  PE32+ x86-64 GUI$" "$work/out")" -eq 2 ]'
fi

# An installer made by pack, end to end: the sample payload with a data file changed, its demo
# game as entry 0, so that Yes shows the game started.
e2e="$work/e2e payload"
cp -r "build/$flavour/src/shell/sample" "$e2e"
printf '[Game]\r\nVersion=1.1\r\nPacked=yes\r\n' >"$e2e/Game.ini"
if run "pack for the end-to-end run" 0 "$kit" pack "build/$flavour/stub/Oprava.exe" "$e2e" "$work/e2e.exe"; then
  run "end-to-end run of a packed installer" 0 tests/wine/scenarios.py --build "build/$flavour" \
    --exe "$work/e2e.exe" --payload "$e2e" "patch applied over missing targets, answer Yes" &&
    ok "a packed installer end to end ($flavour): the four files written, the game started"
fi

# A file replaced by an older-dated one, as cp -p or unpacking an archive gives.
head -c 60000 /dev/urandom >"$work/older"
touch -d '2001-01-01' "$work/older"
cp -p "$work/older" "$game/Data/25"
if run "rebuild after an older-dated file" 0 mk installer PAYLOAD="$game"; then
  check "rebuild after replacing Data/25 by an older-dated file carries the new file" \
    '[ "$(entry_sha build/win32/Oprava.exe 2)" = "$(file_sha "$work/older")" ]'
fi
if run "VERIFY finds a difference" 2 mk inspect EXE=build/win32/Oprava.exe VERIFY="$work/extracted"; then
  check "VERIFY against another folder names the difference; inspect exits 1, make 2" 'has "Data/25"'
fi

# Failures: one message naming the folder and the problem, besides make's own line on a failed
# recipe (make exits 2); no installer left behind.
one_message() { [ "$(grep -Evc '^make(\[[0-9]+\])?: \*\*\*' "$work/out")" -eq 1 ]; }
mv "$game/Data/tutorial" "$work/tutorial"
if run "missing file" 2 mk installer PAYLOAD="$game"; then
  check "a missing file: one message naming it and the folder, no installer left" 'has "$game: missing Data/tutorial" && one_message && no_installers'
fi
mv "$work/tutorial" "$game/Data/tutorial"
if run "missing folder" 2 mk installer PAYLOAD="$work/no such folder"; then
  check "a missing folder: one message naming it, no installer left" 'has "no such folder" && one_message && no_installers'
fi
cp "$game/Duskhollow.exe" "$work/game.exe"
truncate -s 3900000 "$game/Duskhollow.exe"
if run "too large" 2 mk installer PAYLOAD="$game"; then
  check "too much data: one message with the sizes against the capacity, no installer left" 'has "3,999,968" && one_message && no_installers'
fi
: >"$game/Duskhollow.exe"
if run "an empty Duskhollow.exe" 2 mk installer PAYLOAD="$game"; then
  check "an empty Duskhollow.exe: pack's one line, no installer left" \
    'has "oprava-kit: $game/Duskhollow.exe: not a Windows executable: it is empty (0 bytes)" &&
     one_message && no_installers'
fi
cp "$work/game.exe" "$game/Duskhollow.exe"

# The release, signed with the certificate made above; then the elevated build. Both with the
# sample payload, which the end-to-end scenarios check the files against: the release names its
# folder, as a release of the sample must. Without PAYLOAD= nothing is released, and the
# installer the maintainer built and checked last stays as it was.
run "the maintainer's installer before the release" 0 mk installer PAYLOAD="$game"
cp build/win32/Oprava.exe "$work/checked.exe"
rm -rf build/release
no_release() {
  has "release: no payload named, nothing released: make release PAYLOAD=my-patch" && one_message &&
    cmp -s build/win32/Oprava.exe "$work/checked.exe"
}
if run "release without PAYLOAD=" 2 mk release SIGN_CERT="$work/cert.pem" SIGN_KEY="$work/key.pem"; then
  check "release without PAYLOAD=: one line, nothing in build/release/, build/win32/Oprava.exe byte for byte as it was" \
    'no_release && [ ! -e build/release ]'
fi
sample=build/win32/src/shell/sample
if run "release" 0 mk release PAYLOAD="$sample" SIGN_CERT="$work/cert.pem" SIGN_KEY="$work/key.pem"; then
  check "release: signed build/release/Oprava.exe and SHA256SUMS, naming the payload" \
    'has "Signed with" && has "carrying the payload of $root/$sample"'
  cp build/win32/Oprava.exe "$work/checked.exe"
  cp -r build/release "$work/release"
  if run "release without PAYLOAD= after a release" 2 mk release; then
    check "release without PAYLOAD= after a release: one line, the release and the installer as they were" \
      'no_release && diff -r build/release "$work/release" >/dev/null'
  fi
  if run "osslsigncode verify" 0 osslsigncode verify -CAfile "$work/cert.pem" \
    -in build/release/Oprava.exe; then
    check "osslsigncode verify accepts the signature" 'has "Signature verification: ok"'
  fi
  if run "sha256sum -c" 0 env LC_ALL=C sh -c 'cd build/release && sha256sum -c SHA256SUMS'; then
    check "sha256sum -c accepts SHA256SUMS" 'has "Oprava.exe: OK"'
  fi
  run "product check of the signed file" 0 tests/pe/check_product.py build/release/Oprava.exe \
    build/win32/src/shell/tform1.bin && ok "the signed file passes the product check"
  if run "inspect the signed file" 0 mk inspect EXE=build/release/Oprava.exe; then
    check "inspect reads the signed file" 'has "Game.ini"'
  fi
  if run "pack from the signed release" 0 "$kit" pack build/release/Oprava.exe "$game" \
    "$work/from signed.exe"; then
    "$kit" pack build/kit/stub/Oprava.exe "$game" "$work/from unsigned.exe" >/dev/null
    check "pack from a signed stub: the signature left out, said so; the bytes the unsigned stub gives" \
      'has "was signed" && has "sign $work/from signed.exe again" &&
       cmp -s "$work/from signed.exe" "$work/from unsigned.exe"'
  fi
  # The flavour's own installer, signed the same way, in one end-to-end run.
  signed=build/release/Oprava.exe
  if [ "$flavour" = win64 ]; then
    signed=$work/Oprava-win64-signed.exe
    osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -h sha256 \
      -in build/win64/Oprava.exe -out "$signed" >/dev/null
  fi
  run "end-to-end run of the signed installer" 0 tests/wine/scenarios.py --build "build/$flavour" \
    --exe "$signed" --payload "$sample" "patch applied, answer No" &&
    ok "one end-to-end run of the signed installer ($flavour)"
fi
if run "ELEVATE=1" 0 mk installer ELEVATE=1; then
  check "ELEVATE=1 says so" 'has "administrator rights"'
  if run "product check, elevated" 0 tests/pe/check_product.py --elevated build/win32/Oprava.exe \
    build/win32/src/shell/tform1.bin; then
    check "ELEVATE=1: one manifest, asking for administrator rights and nothing more" \
      'has "asking for administrator rights and nothing more"'
  fi
  run "end-to-end run of the elevated installer" 0 tests/wine/scenarios.py --build "build/$flavour" \
    "patch applied, answer No" && ok "one end-to-end run of the elevated installer ($flavour)"
fi
if run "the sample installers again" 0 mk installer; then
  if run "no manifest in the default build" 0 tests/pe/check_product.py build/win32/Oprava.exe \
    build/win32/src/shell/tform1.bin; then
    check "the default build again: sample payload, no manifest" 'has "no manifest"'
  fi
  if run "the kit packs the sample payload" 0 "$kit" pack build/kit/stub/Oprava.exe \
    build/win32/src/shell/sample "$work/sample.exe"; then
    check "the kit packing the sample payload into its stub gives the build's Oprava.exe byte for byte" \
      'cmp -s "$work/sample.exe" build/win32/Oprava.exe'
  fi
fi

echo "maintainer tools: $passed passed, $failed failed"
[ $failed -eq 0 ]
