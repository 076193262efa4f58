#!/usr/bin/env bash
# NCAPI_LoadFile end to end under wine: a host loads the DLL and asks the
# stand-in browser (dde_server.exe) to open a file; the server's log of what
# it received and the host's stdout (the trace lines) are compared with what
# they must be. Also the call with no browser running. A 64-bit build runs
# under wine64; a 32-bit one under wine32 in a 32-bit prefix (the machine
# must run 32-bit code: tools/machine-32bit.sh windows).
# Usage: tests/wine/run_dde_test.sh BUILD_DIR [DLL]
#   BUILD_DIR  a MinGW build with the tests (tests/wine/dde_server.exe and
#              dde_host.exe), and its qrvl0032.dll unless DLL names another
#              of the same width (such as the shipped build/win32 one)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
dll=$(realpath "${2:-$build/qrvl0032.dll}")
for f in "$dll" "$build/tests/wine/dde_server.exe" "$build/tests/wine/dde_host.exe"; do
  [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
done
format() { objdump -f "$1" 2>/dev/null | sed -n 's/.*file format //p'; }
bits=64
[ "$(format "$dll")" = pei-i386 ] && bits=32
if [ "$(format "$build/tests/wine/dde_host.exe")" != "$(format "$dll")" ]; then
  echo "dde_host.exe and $dll are not of the same width" >&2
  exit 1
fi

work=$(mktemp -d /tmp/qrvl-dde-wine.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ $bits = 32 ]; then
  wine=/usr/lib/wine/wine prefix_bits=(--32)
  export WINEARCH=win32
else
  wine=/usr/lib/wine/wine64 prefix_bits=()
fi
echo "== the $bits-bit DLL $dll"
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/tools/wine-prefix.sh" "${prefix_bits[@]}" "$WINEPREFIX" >/dev/null
cp "$dll" "$work/qrvl0032.dll"
cp "$build/tests/wine/dde_server.exe" "$build/tests/wine/dde_host.exe" "$work/"
cd "$work"

failures=0
check() { # name expected actual
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"; echo "--- expected"; printf '%s\n' "$2"; echo "--- got"; printf '%s\n' "$3"
    failures=$((failures + 1))
  fi
}

# Starts the server (REPLY_BYTES) and waits until its service is registered.
start_server() {
  rm -f server.log
  timeout 60 $wine dde_server.exe server.log "$1" &
  server_pid=$!
  for _ in $(seq 1 300); do
    grep -q '^ready' server.log 2>/dev/null && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the DDE server did not start"; cat server.log 2>/dev/null || true
  exit 1
}

stop_server() {
  wait "$server_pid" || true
  server_pid=
}

# Runs the host on PATH; stdout without the CRs of the text stream.
run_host() {
  timeout 30 $wine dde_host.exe qrvl0032.dll "$1" >host.out 2>host.err || echo "host exit status $?" >>host.out
  tr -d '\r' <host.out
}

show() { # what file
  echo "$1:"; tr -d '\r' <"$2" | sed 's/^/    | /'
}

# One call with the server up; URL is field 1 as the server must receive it.
with_server() { # REPLY_BYTES PATH URL
  start_server "$1"
  local out
  out=$(run_host "$2")
  stop_server
  show "server log" server.log
  show "host stdout" host.out
  check "items received" "ready
connect WWW_OpenURL
request WWW_OpenURL \"$3\",,4294967295,3,,,
connect WWW_Activate
request WWW_Activate 4294967295,0
done" "$(tr -d '\r' <server.log)"
  check "two empty trace lines, result 1" $'\n\nresult 1' "$out"
}

echo "== a browser that answers"
with_server 4 'C:\docs\report.htm' 'file:///C|/docs/report.htm'

echo "== no browser running"
out=$(run_host 'C:\docs\report.htm')
show "host stdout" host.out
cat host.err
check "one trace line, result 1" $'NO_CONV_ESTABLISHED\nresult 1' "$out"

echo "== a reply of 2 bytes, and a null path"
with_server 2 -null 'file:///(null)'

echo "== a double quote in the path"
with_server 4 'C:\say "hi".htm' 'file:///C|/say \"hi\".htm'

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all DDE checks passed"
