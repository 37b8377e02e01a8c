#!/usr/bin/env bash
# A local Solr 9 for tests and demos, on a free loopback port, with the cores
# of tests/solr/solrhome ("analytics" for search events, "synonyms", "chksyn"
# for check-list), or a SolrCloud of two nodes holding the collection
# "analytics" in two shards. It runs from the Maven harness in tests/solr;
# Maven fetches Solr the first time.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
usage: scripts/solr.sh ACTION
  build        build the Solr harness in tests/solr with Maven
  start DIR    build the harness, start Solr with its files in DIR and print
               its base URL; the PID is in DIR/solr.pid
  cloud DIR    build the harness, start a SolrCloud (embedded ZooKeeper, two
               nodes, collection "analytics" in two shards) with its files
               in DIR and print the first node's base URL; the PID is in
               DIR/solr.pid
  stop DIR     stop the Solr or SolrCloud started with DIR
USAGE
}

fail_usage() {
  usage >&2
  exit 2
}

# Debian's Maven prints colour resets (ESC[0m) even in batch mode with
# colours off, so its output is filtered; pipefail keeps its exit status.
build() {
  mvn -q -B -Dstyle.color=never -f tests/solr/pom.xml package -DskipTests 2>&1 |
    sed 's/\x1b\[[0-9;]*m//g' >&2
}

start() {
  local dir=$1
  build
  mkdir -p "$dir"
  rm -rf "$dir/home" "$dir/ready"
  cp -r tests/solr/solrhome "$dir/home"
  launch "$dir" SolrLauncher 0 "$dir/home"
}

# launch DIR CLASS ARGS...: runs a launcher of the harness in the background
# and waits for its ready file, DIR/ready.
launch() {
  local dir=$1 class=$2
  shift 2
  env -u ZK_HOST java -Xmx1g -Dharness.watchStdin=false \
    -cp "tests/solr/target/solr-harness-1.0.jar:$(cat tests/solr/target/classpath.txt)" \
    "harness.$class" "$@" "$dir/ready" >"$dir/solr.out" 2>"$dir/solr.log" &
  echo $! >"$dir/solr.pid"
  for _ in $(seq 360); do
    [ -f "$dir/ready" ] && break
    kill -0 "$(cat "$dir/solr.pid")" 2>/dev/null || break
    sleep 0.5
  done
  if [ ! -f "$dir/ready" ]; then
    echo "Solr did not start; its log is $dir/solr.log" >&2
    exit 1
  fi
  awk '{print $2}' "$dir/ready"
}

cloud() {
  local dir=$1
  build
  mkdir -p "$dir"
  rm -rf "$dir/cloud" "$dir/ready"
  launch "$dir" CloudLauncher tests/solr/cloud/analytics/conf "$dir/cloud"
}

stop() {
  local dir=$1
  [ -f "$dir/solr.pid" ] || return 0
  local pid
  pid=$(cat "$dir/solr.pid")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  rm -f "$dir/solr.pid"
}

action=${1:-}
case "$action" in
  build) [ $# -eq 1 ] || fail_usage; build ;;
  start | cloud | stop) [ $# -eq 2 ] && [ -n "$2" ] || fail_usage; "$action" "$2" ;;
  help | -h | --help) usage ;;
  *) fail_usage ;;
esac
