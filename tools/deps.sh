#!/usr/bin/env bash
# Installs the Debian packages a step needs, when any is missing.
# Usage: tools/deps.sh PACKAGE...   (as root it runs apt-get; otherwise it
# says what to install and fails)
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
exec 9>/tmp/.qrvl-apt.lock
flock 9
apt_wait=(-o DPkg::Lock::Timeout=900)
if [ ! -f /tmp/.qrvl-apt-updated ]; then
  apt-get "${apt_wait[@]}" update -qq >&2 && touch /tmp/.qrvl-apt-updated
fi
apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2
