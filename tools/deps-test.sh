#!/usr/bin/env bash
# Shows when tools/deps.sh refreshes the package lists: once per machine,
# again after an architecture was added (its packages have no lists yet and
# would look missing), and when a package has no candidate; never when
# nothing is missing. A failed refresh leaves no stamp, so the next run
# tries again. apt-get, apt-cache, dpkg, dpkg-query and id are stand-ins
# on PATH, steered by STUB_* variables, that log their calls.
# Usage: tools/deps-test.sh
set -uo pipefail
deps=$(cd "$(dirname "$0")" && pwd)/deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
calls=$work/calls.log
stamp=$work/stamp
mkdir "$work/bin"

stub() {
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$calls" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
# Installed: the packages in STUB_INSTALLED.
stub dpkg-query '
p=${!#}
[[ " ${STUB_INSTALLED:-} " == *" $p "* ]] && printf "install ok installed"
exit 0'
stub dpkg '
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) [ -z "${STUB_FOREIGN:-}" ] || printf "%s\n" $STUB_FOREIGN ;;
esac'
# No candidate: the packages in STUB_NO_CANDIDATE.
stub apt-cache '
p=${!#}
if [[ " ${STUB_NO_CANDIDATE:-} " == *" $p "* ]]; then echo "  Candidate: (none)"; else echo "  Candidate: 1.0-1"; fi'
stub apt-get '
for a in "$@"; do
  [ "$a" = update ] && { [ "${STUB_UPDATE:-ok}" = ok ] || exit 100; }
  [ "$a" = install ] && { [ "${STUB_INSTALL:-ok}" = ok ] || exit 100; }
done
exit 0'
stub id 'echo "${STUB_UID:-0}"'

# run STAMP-CONTENT|none ENV... -- PACKAGES...: sets status, log, err.
run() {
  local initial=$1
  shift
  rm -f "$stamp"
  [ "$initial" = none ] || printf '%s' "$initial" >"$stamp"
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  : >"$calls"
  env PATH="$work/bin:$PATH" QRVL_APT_STAMP="$stamp" QRVL_APT_LOCK="$work/lock" "${envs[@]}" \
    bash "$deps" "$@" 2>"$work/stderr"
  status=$?
  log=$(grep '^apt-get' "$calls" | sed 's/ -o DPkg::Lock::Timeout=[0-9]*//; s/ -y -qq --no-install-recommends//; s/ -qq//')
}

ok() { passed=$((passed + 1)); }
bad() {
  echo "FAILED: $*"
  echo "    status $status; apt-get calls:"
  sed 's/^/      /' <<<"$log"
  sed 's/^/    stderr: /' "$work/stderr"
  failed=$((failed + 1))
}

# what | stamp before (none: never refreshed) | settings | packages |
#   expected status | apt-get calls (; between) | stamp after (none: absent)
cases=(
  "all installed: nothing to do|none|STUB_INSTALLED=gcc|gcc|0||none"
  "first use on a machine: refresh, install|none||wine64|0|apt-get update;apt-get install wine64|amd64 "
  "lists already fresh: install only|amd64 ||wine64|0|apt-get install wine64|amd64 "
  "i386 added since the refresh: refresh first|amd64 |STUB_FOREIGN=i386|wine32:i386|0|apt-get update;apt-get install wine32:i386|amd64 i386 "
  "i386 there at the refresh: install only|amd64 i386 |STUB_FOREIGN=i386|wine32:i386|0|apt-get install wine32:i386|amd64 i386 "
  "a package without a candidate: refresh first|amd64 |STUB_NO_CANDIDATE=qemu-user|qemu-user|0|apt-get update;apt-get install qemu-user|amd64 "
  "only the missing ones installed|amd64 |STUB_INSTALLED=gcc|gcc gcc-multilib|0|apt-get install gcc-multilib|amd64 "
  "refresh fails (no network): no stamp, install fails|none|STUB_UPDATE=fails STUB_INSTALL=fails|wine64|100|apt-get update;apt-get install wine64|none"
  "install fails (no network): the failure is returned|amd64 |STUB_INSTALL=fails|wine64|100|apt-get install wine64|amd64 "
  "not root: says what to install, installs nothing|none|STUB_UID=1000|wine64 llvm|1||none"
)
for row in "${cases[@]}"; do
  IFS='|' read -r what before settings packages want_status want_calls want_stamp <<<"$row"
  # shellcheck disable=SC2086 # settings and packages are words on purpose
  run "$before" $settings -- $packages
  want_log=$(tr ';' '\n' <<<"$want_calls")
  after=none
  [ -f "$stamp" ] && after=$(cat "$stamp")
  if [ "$status" != "$want_status" ]; then
    bad "$what: exit status $status, expected $want_status"
  elif [ "$log" != "$want_log" ]; then
    bad "$what: apt-get calls should be: $want_calls"
  elif [ "$after" != "$want_stamp" ]; then
    bad "$what: the stamp holds '$after', expected '$want_stamp'"
  else
    ok
  fi
done

# Not root: the message names the command that installs the missing ones.
run none STUB_UID=1000 STUB_INSTALLED=gcc -- gcc wine64 llvm
grep -qx "install them with: sudo apt-get install -y wine64 llvm" "$work/stderr" && ok ||
  bad "not root: no line naming the install command"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
