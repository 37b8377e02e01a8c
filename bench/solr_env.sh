# Sourced by the benchmarks that run the test harness's Solr 9 (after
# `bash scripts/solr.sh build`), from the top of the checkout:
#
#   . bench/solr_env.sh
#   trap 'solr_stop; rm -rf "$work"' EXIT
#   cp -r tests/solr/solrhome "$work/home"
#   solr_start "$work" 2g
#   core=$(solr_url "$work")/analytics
#   solr_stop
#
# One Solr at a time; its process id is in $solr_pid while it runs.

solr_pid=

# solr_start DIR HEAP [SECONDS]: starts Solr on a free port of 127.0.0.1
# over the Solr home DIR/home, with HEAP of heap (as java's -Xmx takes it),
# its output in DIR/solr.out and DIR/solr.err, and returns once it answers.
# Ends the script with Solr's last errors should Solr end first or not be
# ready within SECONDS (300; 0 waits as long as it runs).
solr_start() {
  local dir=$1 heap=$2 limit=${3:-300}
  rm -f "$dir/ready"
  env -u ZK_HOST java -Xmx"$heap" -Dharness.watchStdin=false \
    -cp "tests/solr/target/solr-harness-1.0.jar:$(cat tests/solr/target/classpath.txt)" \
    harness.SolrLauncher 0 "$dir/home" "$dir/ready" >"$dir/solr.out" 2>"$dir/solr.err" &
  solr_pid=$!
  local tenths=0
  while [ ! -f "$dir/ready" ]; do
    if ! kill -0 "$solr_pid" 2>/dev/null ||
      { [ "$limit" -gt 0 ] && [ "$tenths" -ge $((limit * 10)) ]; }; then
      tail -n 40 "$dir/solr.err" >&2
      exit 1
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
}

# solr_url DIR: the base URL of the Solr started over DIR
# (http://127.0.0.1:PORT/solr).
solr_url() {
  awk '{print $2}' "$1/ready"
}

# solr_stop: ends the Solr started, if one runs; its status on the signal
# is no failure.
solr_stop() {
  if [ -n "$solr_pid" ]; then
    kill "$solr_pid" 2>/dev/null || true
    wait "$solr_pid" 2>/dev/null || true
    solr_pid=
  fi
}
