#!/usr/bin/env bash
# Installs the Debian packages a step needs, when any is missing.
# Usage: tools/deps.sh PACKAGE...   (as root it runs apt-get; otherwise it
# says what to install and fails). A package of another architecture is
# named with it, e.g. wine32:i386.
# QRVL_APT_STAMP and QRVL_APT_LOCK name the files below (tests point them
# elsewhere).
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Several builds may install at once: take turns, and wait for any other
# apt or dpkg run to let go of its lock instead of failing at once.
exec 9>"${QRVL_APT_LOCK:-/tmp/.qrvl-apt.lock}"
flock 9
apt_wait=(-o DPkg::Lock::Timeout=900)
# The package lists are refreshed once per machine, and again whenever the
# set of architectures changed since (a newly added architecture has no
# lists yet, so its packages would look missing) or a package has no
# candidate in the lists at hand.
stamp=${QRVL_APT_STAMP:-/tmp/.qrvl-apt-updated}
architectures="$(dpkg --print-architecture) $(dpkg --print-foreign-architectures | sort | tr '\n' ' ')"
no_candidate=no
for p in "${missing[@]}"; do
  apt-cache policy "$p" 2>/dev/null | grep -q 'Candidate: [^(]' || no_candidate=yes
done
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$architectures" ] || [ $no_candidate = yes ]; then
  apt-get "${apt_wait[@]}" update -qq >&2 && printf '%s' "$architectures" >"$stamp"
fi
apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2
