#!/usr/bin/env bash
# Starts or stops a local Solr 9 on a free loopback port, with the cores of
# tests/solr/solrhome ("analytics" for search events, "synonyms").
#
#   bash scripts/solr.sh start DIR    # prints the base URL; the PID is in DIR/solr.pid
#   bash scripts/solr.sh stop DIR
set -euo pipefail
cd "$(dirname "$0")/.."
action=$1
dir=$2
case "$action" in
  start)
    mvn -q -B -Dstyle.color=never -f tests/solr/pom.xml package -DskipTests >&2
    mkdir -p "$dir"
    rm -rf "$dir/home" "$dir/ready"
    cp -r tests/solr/solrhome "$dir/home"
    env -u ZK_HOST java -Xmx1g -Dharness.watchStdin=false \
      -cp "tests/solr/target/solr-harness-1.0.jar:$(cat tests/solr/target/classpath.txt)" \
      harness.SolrLauncher 0 "$dir/home" "$dir/ready" >"$dir/solr.out" 2>"$dir/solr.log" &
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
    ;;
  stop)
    if [ -f "$dir/solr.pid" ]; then
      pid=$(cat "$dir/solr.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
      rm -f "$dir/solr.pid"
    fi
    ;;
  *)
    echo "usage: scripts/solr.sh start|stop DIR" >&2
    exit 2
    ;;
esac
