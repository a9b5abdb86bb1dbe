#!/usr/bin/env bash
# scripts/deps when the Debian mirror fails it: a copy of the script runs in a scratch tree
# (its build/deps empty, the real one untouched) and must stop at the fetch, naming the mirror
# and how to name another, instead of going on to a message about the machine's sources.list.
#
#   tests/deps/mirror_test.sh REPOSITORY
#
# Nothing goes beyond the loopback address: apt reads none of the machine's configuration (no
# proxy, no other source), and an apt-get or sudo that would install a missing package or use
# the machine's sources fails the case instead.
set -euo pipefail
repository=$1
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
real_apt_get=$(command -v apt-get)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/apt.conf.d" "$scratch/bin"
cat >"$scratch/apt.conf" <<CONF
Dir::Etc::main "/dev/null";
Dir::Etc::parts "$scratch/apt.conf.d";
Acquire::http::Proxy "DIRECT";
CONF
cat >"$scratch/bin/sudo" <<'STUB'
#!/bin/sh
echo "mirror_test: sudo $* would change the machine" >&2
exit 1
STUB

# apt-get as each case has it: the real one, allowed only with the script's own sources list,
# or a stand-in mirror that serves another release of Lua.
real_mirror() {
  cat <<STUB
#!/bin/sh
case "\$*" in *Dir::Etc::SourceList=$1/*) exec "$real_apt_get" "\$@" ;; esac
echo "mirror_test: apt-get \$* would use the machine's sources" >&2
exit 1
STUB
}
other_release() {
  cat <<'STUB'
#!/bin/sh
lists=$(printf '%s\n' "$@" | sed -n 's/^Dir::State::Lists=//p')
case "$*" in
  *" update"*) touch "$lists/mirror_dists_bookworm_main_source_Sources" ;;
  *" source lua5.1"*) mkdir -p lua5.1-5.2.4/src
    printf '#define LUA_RELEASE\t"Lua 5.2.4"\n' >lua5.1-5.2.4/src/lua.h ;;
  *) echo "mirror_test: unexpected apt-get $*" >&2; exit 1 ;;
esac
STUB
}

# Each case: a name, the stand-in for apt-get, and text the failure must say.
failed=0
run_case() {
  local name=$1 apt_get=$2 expected=$3
  local tree=$scratch/$name
  mkdir -p "$tree/scripts"
  cp "$repository/scripts/deps" "$tree/scripts/deps"
  "$apt_get" "$tree" >"$scratch/bin/apt-get"
  chmod +x "$scratch/bin/apt-get" "$scratch/bin/sudo"
  local status=0
  env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u all_proxy -u ALL_PROXY \
    PATH="$scratch/bin:$PATH" APT_CONFIG="$scratch/apt.conf" \
    KS50_DEBIAN_MIRROR=http://127.0.0.1:9 \
    bash "$tree/scripts/deps" >"$scratch/$name.out" 2>&1 </dev/null || status=$?
  local problems=()
  [ "$status" -ne 0 ] || problems+=("it succeeded")
  grep -qF "$expected" "$scratch/$name.out" || problems+=("no line says \"$expected\"")
  grep -qF "KS50_DEBIAN_MIRROR=" "$scratch/$name.out" ||
    problems+=("no line says how to name another mirror")
  ! grep -q "deb-src" "$scratch/$name.out" || problems+=("it sends the reader to deb-src lines")
  [ ! -e "$tree/build/deps/lua5.1" ] || problems+=("it left a Lua source behind")
  if [ ${#problems[@]} -gt 0 ]; then
    echo "FAILED $name: $(IFS=';'; echo "${problems[*]}"); its output:"
    sed 's/^/  /' "$scratch/$name.out"
    failed=$((failed + 1))
  else
    echo "ok $name"
  fi
}
run_case closed_port real_mirror \
  "could not fetch the index of source packages ($codename main) from the Debian mirror http://127.0.0.1:9"
run_case other_release other_release \
  "the source package lua5.1 from the Debian mirror http://127.0.0.1:9 holds Lua 5.2.4, not Lua 5.1.5"
echo "$((2 - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
