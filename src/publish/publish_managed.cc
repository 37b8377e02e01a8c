#include "publish/publish_managed.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "base/thousands.h"
#include "base/visible_text.h"
#include "base/zookeeper_limit.h"
#include "http/client.h"
#include "http/http.h"
#include "search/json_answer.h"
#include "search/server_requests.h"

namespace publish {
namespace {

using Clock = std::chrono::steady_clock;

// How long a reloaded core may take to answer again.
constexpr auto kReloadWait = std::chrono::seconds(120);

// A managed key as one path segment. Solr decodes the key once more after
// the servlet has decoded the path ("%25" reaches it as a bare '%', and a
// '+' would become a space), so it is encoded twice.
std::string path_segment(const std::string& key) {
  return http::encode_component(http::encode_component(key));
}

using simdjson::dom::element;

// The texts of `values`, an array of them as Solr sends it, or one alone.
void add_texts(element values, std::vector<std::string>* to) {
  std::string_view text;
  if (values.get(text) == simdjson::SUCCESS) {
    to->emplace_back(text);
    return;
  }
  simdjson::dom::array array;
  if (values.get(array) != simdjson::SUCCESS) return;
  for (const element value : array) {
    if (value.get(text) == simdjson::SUCCESS) to->emplace_back(text);
  }
}

// The "managedMap" of a resource's answer. Of a key given twice the last
// stands.
ManagedMap read_map(const search::JsonAnswer& answer, const std::string& url) {
  simdjson::dom::object map;
  if (answer.root()["synonymMappings"]["managedMap"].get(map) !=
      simdjson::SUCCESS) {
    throw std::runtime_error(http::mask_password(url) +
                             " is no managed synonym resource: its answer "
                             "holds no synonymMappings.managedMap");
  }
  ManagedMap out;
  for (const simdjson::dom::key_value_pair member : map) {
    std::vector<std::string>& to = out[std::string(member.key)];
    to.clear();
    add_texts(member.value, &to);
  }
  return out;
}

std::string undeclared(const std::string& url, const std::string& name) {
  return http::mask_password(url) +
         ": no field type of the schema declares the managed resource '" +
         name + "' (add a filter with managed=\"" + name + "\")";
}

// Whether the server at `base` runs in SolrCloud mode.
bool is_cloud(search::ServerRequests* solr, const std::string& base) {
  const std::string url = base + "/admin/info/system?wt=json";
  std::string_view mode;
  return solr->get(url)->root()["mode"].get(mode) == simdjson::SUCCESS &&
         mode == "solrcloud";
}

// What the option that sets `replace` is called, as a sentence's subject.
std::string replace_name(const PublishOptions& options) {
  return options.replace_origin.empty() ? "replacing" : options.replace_origin;
}

// The keys of `map` that `marker` names and that `wanted` lacks or holds
// with other values.
std::vector<std::string> stale_keys(const ManagedMap& current,
                                    const ManagedMap& marker,
                                    const ManagedMap& wanted) {
  std::vector<std::string> stale;
  for (const auto& [key, values] : current) {
    if (!marker.count(key)) continue;
    const auto it = wanted.find(key);
    if (it == wanted.end() || it->second != values) stale.push_back(key);
  }
  return stale;
}

void refuse_if_too_large(const ManagedMap& result, const std::string& url,
                         const std::string& fewer_rules_option) {
  const size_t compact = compact_json(result).size();
  const size_t stored = stored_size_estimate(compact);
  if (stored <= base::kZooKeeperNodeLimit) return;
  throw std::runtime_error(
      http::mask_password(url) + ": the managed map would hold " +
      base::group_thousands(compact) + " bytes of JSON, stored as about " +
      base::group_thousands(stored) + ", more than the " +
      base::group_thousands(base::kZooKeeperNodeLimit) +
      " bytes ZooKeeper keeps in one node: SolrCloud would drop it without "
      "an error. Nothing was sent; publish fewer rules" +
      (fewer_rules_option.empty() ? "" : " (" + fewer_rules_option + ")") +
      " or deliver it as files in the configuration");
}

// Reloads the core, or its collection in SolrCloud, and waits until the
// core answers a query again.
double reload(search::ServerRequests* solr, const ResourceUrl& target,
              bool cloud) {
  const Clock::time_point start = Clock::now();
  solr->get(cloud ? target.base + "/admin/collections?action=RELOAD&name=" +
                        http::encode_component(target.core) + "&wt=json"
                  : target.base + "/admin/cores?action=RELOAD&core=" +
                        http::encode_component(target.core) + "&wt=json");
  const std::string ping = target.core_url() + "/select?q=*:*&rows=0&wt=json";
  while (!solr->get(ping, {404, 503})) {
    if (Clock::now() - start > kReloadWait) {
      throw std::runtime_error(http::mask_password(target.core_url()) +
                               " did not answer within 120 s of its reload");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// After a reload the map is what Solr really stored: a SolrCloud node
// shows a dropped map in memory only until then.
void verify(const ManagedMap& sent, const std::vector<std::string>& removed,
            const ManagedMap& stored, const std::string& url) {
  size_t missing = 0;
  std::string first;
  for (const auto& [key, values] : sent) {
    const auto it = stored.find(key);
    bool held = it != stored.end();
    if (held) {
      const std::unordered_set<std::string_view> kept(it->second.begin(),
                                                      it->second.end());
      for (const std::string& value : values) held = held && kept.count(value);
    }
    if (!held && missing++ == 0) first = key;
  }
  for (const std::string& key : removed) {
    if (stored.count(key) && !sent.count(key) && missing++ == 0) first = key;
  }
  if (missing == 0) return;
  throw std::runtime_error(
      http::mask_password(url) + ": after the reload " +
      base::group_thousands(missing) + " of the keys published are not as " +
      "sent (first: '" + base::visible_text(first, 200) +
      "'): Solr did not keep the map (in SolrCloud a map over ZooKeeper's "
      "node limit is dropped without an error); see the server's log");
}

// The changes, in an order that keeps the marker a superset of what the
// resource holds from this tool, whichever request fails.
void send_changes(search::ServerRequests* solr, const ResourceUrl& target,
                  const ManagedMap& map, bool has_marker,
                  const std::vector<std::string>& stale,
                  const ManagedMap& marker, bool replace,
                  const std::function<void(const std::string&)>& say) {
  if (has_marker) {
    ManagedMap keys;
    for (const auto& entry : map) keys[entry.first] = {entry.first};
    solr->put(target.marker_url(), compact_json(keys));
  }
  if (!stale.empty()) {
    say("removing " + base::group_thousands(stale.size()) +
        " keys the list no longer holds, one request each");
  }
  for (const std::string& key : stale) {
    solr->remove(target.url + "/" + path_segment(key));
  }
  say("sending " + base::group_thousands(map.size()) + " keys to " +
      http::mask_password(target.url));
  solr->put(target.url, compact_json(map));
  if (!replace) return;
  for (const auto& entry : marker) {
    if (!map.count(entry.first)) {
      solr->remove(target.marker_url() + "/" + path_segment(entry.first));
    }
  }
}

}  // namespace

PublishReport publish_managed(
    const ResourceUrl& target, const ManagedMap& map,
    const PublishOptions& options, const http::Options& network,
    const std::function<void(const std::string&)>& say) {
  if (options.replace && map.empty()) {
    throw std::runtime_error(
        "the list holds no rule, and " + replace_name(options) +
        " would remove every rule earlier runs published to " +
        http::mask_password(target.url) +
        "; nothing was sent (is the corpus empty? remove them by hand if "
        "that is meant)");
  }
  http::Client client(network);
  search::ServerRequests solr(client);
  solr.after_failure = "nothing further was sent";
  PublishReport report;
  report.cloud = is_cloud(&solr, target.base);
  const std::optional<search::JsonAnswer> current_answer =
      solr.get(target.url + "?wt=json", {400});
  if (!current_answer)
    throw std::runtime_error(undeclared(target.url, target.name));
  ManagedMap current = read_map(*current_answer, target.url);
  const std::optional<search::JsonAnswer> marker_answer =
      solr.get(target.marker_url() + "?wt=json", {400});
  if (options.replace && !marker_answer) {
    throw std::runtime_error(
        undeclared(target.marker_url(), target.name + "-published") + "; " +
        replace_name(options) + " keeps there what earlier runs published");
  }
  const ManagedMap marker = marker_answer
                                ? read_map(*marker_answer, target.marker_url())
                                : ManagedMap();
  const std::vector<std::string> stale = options.replace
                                             ? stale_keys(current, marker, map)
                                             : std::vector<std::string>();
  for (const std::string& key : stale) current.erase(key);
  merge_into(map, &current);
  if (report.cloud) {
    refuse_if_too_large(current, target.url, options.fewer_rules_option);
  }
  send_changes(&solr, target, map, marker_answer.has_value(), stale, marker,
               options.replace, say);
  report.keys_sent = map.size();
  report.keys_removed = stale.size();
  if (!options.reload) return report;
  report.reload_seconds = reload(&solr, target, report.cloud);
  report.reloaded = true;
  verify(map, stale, read_map(*solr.get(target.url + "?wt=json"), target.url),
         target.url);
  return report;
}

}  // namespace publish
