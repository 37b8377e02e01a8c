// The query client for one core of a Solr server.

#ifndef SRC_SEARCH_CORE_H_
#define SRC_SEARCH_CORE_H_

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "http/client.h"
#include "http/options.h"
#include "search/query_params.h"
#include "search/server_error.h"

namespace search {

class JsonAnswer;
struct JsonParser;

// A select request sent by `Core::start_query` whose answer is still to be
// collected. Destroying it waits for the request to end.
struct PendingQuery {
  std::string uri;
  std::future<http::Response> response;
};

// A client for the core at `url`: an ordered parameter set for its select
// handler, operations that edit the set, and the select request itself.
// Requests go out one after the other over one kept connection, each bound
// by the time-outs and the size bound of the client's `http::Options`.
//
// The editing operations never fail: an argument of the wrong kind is turned
// away with one fixed line on `*out` and nothing changes. `executeQuery`
// catches every failure, prints what happened, and gives no result.
class Core {
 public:
  // Messages go to `out`, which must outlive the client.
  Core(std::string url, std::ostream& out, const http::Options& network = {});

  // The multi-valued parameters, in order: q, fq, sort, facet.query,
  // facet.field, facet.range, facet.interval, facet.pivot.
  static const std::vector<std::string> multiples;

  // A fresh parameter set: q = ["*:*"], json.facet = {}, then every other
  // name of `multiples` with an empty list.
  static QueryParams newQueryParams();

  // Replaces the parameter set by a fresh one.
  void clearQuery();

  // Removes or empties parameters. Each entry is a name, or a name, ":" and
  // an index into the name's list (negative counts from the end). `q` falls
  // back to ["*:*"] when emptied; fq and sort are emptied in place; other
  // names are removed. Prints one line per problem ("Parameter %s not stored
  // as a list", "Parameter %s not found", "Use unfacet to remove non json
  // facet parameters", "Invalid index %s") and goes on with the next entry.
  void clearParams(const std::vector<std::string>& params);

  // Stores every entry of `params`, in order, without any test.
  void addParams(const QueryParams& params);

  // Appends a query to `q`, dropping a leading "*:*". This and the two
  // below print "Must supply a string" for an argument that holds no text.
  // Should `addParams` have stored something other than a list under the
  // name, the list is started anew with the argument.
  void queryBy(const QueryParamValue& q);
  // Appends a sort clause to `sort`.
  void sortBy(const QueryParamValue& s);
  // Appends a filter query to `fq`.
  void filterBy(const QueryParamValue& f);
  // Sets `df`.
  void defaultField(const QueryParamValue& d);

  // Sets `start` and `rows` (whole numbers) and `fl` (a list of field names,
  // joined by ","; an empty list leaves `fl` alone). A wrong kind of value
  // prints "Start must be an int", "Rows must be an int" or "Fields must be
  // a list" and stores nothing.
  void limit(const std::optional<QueryParamValue>& start,
             const std::optional<QueryParamValue>& rows = std::nullopt,
             const std::optional<QueryParamValue>& fields = std::nullopt);

  // The query string of the set, with spaces sent as "%20" and "+" as "%2B".
  std::string query_string() const;

  // The URI of the select request: `url` + "/select?wt=json&" + the query
  // string + `extraParamString`, with one "/" before "select" however many
  // `url` ends with.
  std::string request_uri(const std::string& extraParamString = "") const;

  // Sends the select request and gives the parsed answer. On an HTTP status
  // of 400 or above prints "HTTP error, URI: %s"; when the request or the
  // parsing fails prints the failure's description, then "URI: %s"; either
  // way gives no result. URIs are printed with any password masked. Never
  // changes the parameter set. Sets `last_error`.
  std::optional<JsonAnswer> executeQuery(
      const std::string& extraParamString = "");

  // The same for the request `uri`, one that `request_uri` built earlier:
  // sent again as it was, whatever the parameter set holds now.
  std::optional<JsonAnswer> execute_uri(const std::string& uri);

  // The same request in two steps, so that the caller can work while it
  // travels: `start_query` sends it from a thread of its own and returns at
  // once; `collect_query` waits for it and gives the answer, printing what
  // `executeQuery` would. Between the two the client sends nothing else;
  // the parameter set may change, as the request's URI is already fixed.
  PendingQuery start_query(const std::string& extraParamString = "");
  std::optional<JsonAnswer> collect_query(PendingQuery pending);

  // Applies each (find, replacement) pair in order to every occurrence in
  // the whole text as the pairs before it left it.
  static std::string replaceAll(
      std::string text,
      const std::vector<std::pair<std::string, std::string>>& pairs);

  // The name of the core's unique key field (see schema.h), asked over this
  // client's connection with its options; no result when it cannot be had.
  std::optional<std::string> unique_key();

  std::string url;
  QueryParams queryParams;
  // Where messages go.
  std::ostream* out;
  // The status and the server's words when the latest select request was
  // answered with a status of 400 or above; empty after any other outcome.
  std::optional<ServerError> last_error;
  // Why the latest request got no answer when the run's deadline ended it
  // (see `http::Options::deadline`); empty after any other outcome.
  std::string deadline_passed;
  // Why the latest request failed when asking again would fail the same way
  // (a redirect refused); empty after any other outcome.
  std::string final_error;

  // `pause` cut to the time left before the run's deadline, so that a wait
  // before asking again never outlasts the run.
  std::chrono::milliseconds within_deadline(
      std::chrono::milliseconds pause) const;

 private:
  void append_text(const char* name, const QueryParamValue& value);
  // The answer in `response` to the request for `uri`, or the message why
  // there is none.
  std::optional<JsonAnswer> answer(const std::string& uri,
                                   http::Response response);

  http::Client http_;
  std::optional<http::Deadline> deadline_;

  // Reused from page to page while no answer holds it: a parser keeps the
  // memory it grew for earlier documents.
  std::shared_ptr<JsonParser> parser_;
  // The body of the latest parsed answer, whose memory the next request
  // reads into: a page is up to tens of megabytes.
  std::string spare_body_;
};

}  // namespace search

#endif  // SRC_SEARCH_CORE_H_
