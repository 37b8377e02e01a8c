#include "chains/chain_state.h"

#include <simdjson.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "base/ascii.h"
#include "base/json_text.h"
#include "base/lower_case.h"
#include "base/numbers.h"
#include "base/read_file.h"
#include "base/replace_file.h"
#include "base/time_units.h"

namespace chains {
namespace {

constexpr char kWhat[] = "state file";
constexpr char kBadId[] = "an id names no term, article or visitor";
// The term of a visitor's end at an article in a day's `counted`.
constexpr uint32_t kEndMarker = UINT32_MAX;

void append_int(int64_t n, std::string* out) { out->append(std::to_string(n)); }

template <typename T>
void append_optional(const std::optional<T>& n, std::string* out) {
  if (n) {
    append_int(static_cast<int64_t>(*n), out);
  } else {
    out->append("null");
  }
}

template <typename Tuple>
void append_tuple(const Tuple& t, std::string* out) {
  base::append_json_array(
      t, [](auto n, std::string* o) { append_int(n, o); }, out);
}

void append_article(const ArticleState& a, std::string* out) {
  base::JsonObjectWriter o(out);
  o.string("key", a.key);
  o.number("ends", a.ends);
  o.number("first_place", a.first_place);
  o.number("last_place", a.last_place);
  base::append_json_array(
      a.terms,
      [](const PlacedCount& c, std::string* t) {
        append_tuple(std::array<int64_t, 3>{c.term, c.count, c.place}, t);
      },
      o.member("terms"));
  o.close();
}

void append_visitor(const VisitorState& v, std::string* out) {
  base::JsonObjectWriter o(out);
  o.string("ssid", v.ssid);
  append_tuple(v.chain, o.member("chain"));
  append_optional(v.hit, o.member("hit"));
  append_optional(v.last, o.member("last"));
  o.close();
}

void append_day(const DayCounts& d, std::string* out) {
  const auto tuple = [](const auto& t, std::string* o) { append_tuple(t, o); };
  base::JsonObjectWriter o(out);
  o.number("day", d.day);
  base::append_json_array(d.counts, tuple, o.member("counts"));
  base::append_json_array(d.ends, tuple, o.member("ends"));
  base::append_json_array(d.counted, tuple, o.member("counted"));
  o.close();
}

void append_options(const StateOptions& options, std::string* out) {
  base::JsonObjectWriter o(out);
  append_optional(options.session_gap_ms, o.member("session_gap_ms"));
  o.boolean("count_visitors", options.count_visitors);
  o.boolean("count_article_visitors", options.count_article_visitors);
  std::string* half_life = o.member("half_life_days");
  if (options.half_life_days) {
    base::append_shortest(half_life, *options.half_life_days);
  } else {
    half_life->append("null");
  }
  o.number("max_term_bytes", options.max_term_bytes);
  append_optional(options.days, o.member("days"));
  o.close();
}

void append_checkpoint(const std::optional<Checkpoint>& c, std::string* out) {
  if (!c) {
    out->append("null");
    return;
  }
  base::JsonObjectWriter o(out);
  o.number("time", c->time);
  o.string("key_field", c->key_field);
  o.member("key")->append(c->key_json);  // JSON already
  o.close();
}

void append_weight(const Weight& w, std::string* out) {
  out->append("[" + std::to_string(w.article) + ", " + std::to_string(w.term) +
              ", ");
  base::append_shortest(out, w.weight);
  out->push_back(']');
}

// Reads the parts of a state file, each fault named with the file and
// followed by the way to a new state, when the caller names one.
struct Reader {
  const std::string& path;
  std::string_view from_scratch_origin;

  std::runtime_error fault(const std::string& why) const {
    return std::runtime_error(std::string(kWhat) + " '" + path + "': " + why +
                              remedy("; give "));
  }
  // `lead`, the option that starts a new state and what it does; nothing
  // when no option was named.
  std::string remedy(std::string_view lead) const {
    if (from_scratch_origin.empty()) return "";
    return std::string(lead) + std::string(from_scratch_origin) +
           " to start a new one";
  }
  simdjson::dom::element field(simdjson::dom::object o,
                               const char* name) const {
    simdjson::dom::element e;
    if (o[name].get(e) != simdjson::SUCCESS) {
      throw fault(std::string("no \"") + name + "\"");
    }
    return e;
  }
  template <typename T>
  T get(simdjson::dom::element e, const char* name) const {
    T value;
    if (e.get(value) != simdjson::SUCCESS) {
      throw fault(std::string("\"") + name + "\" is not of its kind");
    }
    return value;
  }
  template <typename T>
  T get(simdjson::dom::object o, const char* name) const {
    return get<T>(field(o, name), name);
  }
  // A whole number; an id (uint32_t) out of its range is refused before it
  // is cut to one that may name an entry.
  template <typename T>
  T whole(simdjson::dom::element e, const char* name) const {
    const int64_t n = get<int64_t>(e, name);
    if constexpr (std::is_same_v<T, uint32_t>) {
      if (n < 0 || n > int64_t{UINT32_MAX}) throw fault(kBadId);
    }
    return static_cast<T>(n);
  }
  template <typename T>
  std::optional<T> optional(simdjson::dom::object o, const char* name) const {
    const simdjson::dom::element e = field(o, name);
    if (e.is_null()) return std::nullopt;
    return whole<T>(e, name);
  }
  // A list of lists of N whole numbers.
  template <typename T, size_t N>
  std::vector<std::array<T, N>> tuples(simdjson::dom::object o,
                                       const char* name) const {
    std::vector<std::array<T, N>> list;
    for (const simdjson::dom::element e : get<simdjson::dom::array>(o, name)) {
      const auto items = get<simdjson::dom::array>(e, name);
      if (items.size() != N) throw fault(std::string("\"") + name + "\"");
      std::array<T, N> t{};
      size_t i = 0;
      for (const simdjson::dom::element n : items) {
        t[i++] = whole<T>(n, name);
      }
      list.push_back(t);
    }
    return list;
  }
  std::vector<std::string> texts(simdjson::dom::object o,
                                 const char* name) const {
    std::vector<std::string> list;
    for (const simdjson::dom::element e : get<simdjson::dom::array>(o, name)) {
      list.emplace_back(get<std::string_view>(e, name));
    }
    return list;
  }
};

ArticleState read_article(const Reader& r, simdjson::dom::element e) {
  const auto o = r.get<simdjson::dom::object>(e, "counts");
  ArticleState a;
  a.key = r.get<std::string_view>(o, "key");
  a.ends = r.get<int64_t>(o, "ends");
  a.first_place = r.get<int64_t>(o, "first_place");
  a.last_place = r.get<int64_t>(o, "last_place");
  for (const simdjson::dom::element t :
       r.get<simdjson::dom::array>(o, "terms")) {
    const auto items = r.get<simdjson::dom::array>(t, "terms");
    if (items.size() != 3) throw r.fault("\"terms\"");
    a.terms.push_back({r.whole<uint32_t>(items.at(0).value(), "terms"),
                       r.get<int64_t>(items.at(1).value(), "terms"),
                       r.get<int64_t>(items.at(2).value(), "terms")});
  }
  return a;
}

VisitorState read_visitor(const Reader& r, simdjson::dom::element e) {
  const auto o = r.get<simdjson::dom::object>(e, "visitors");
  VisitorState v;
  v.ssid = r.get<std::string_view>(o, "ssid");
  for (const simdjson::dom::element t :
       r.get<simdjson::dom::array>(o, "chain")) {
    v.chain.push_back(r.whole<uint32_t>(t, "chain"));
  }
  v.hit = r.optional<uint32_t>(o, "hit");
  v.last = r.optional<int64_t>(o, "last");
  return v;
}

DayCounts read_day(const Reader& r, simdjson::dom::element e) {
  const auto o = r.get<simdjson::dom::object>(e, "days");
  DayCounts d;
  d.day = r.get<int64_t>(o, "day");
  d.counts = r.tuples<int64_t, 3>(o, "counts");
  d.ends = r.tuples<int64_t, 2>(o, "ends");
  d.counted = r.tuples<uint32_t, 3>(o, "counted");
  return d;
}

void read_head(const Reader& r, simdjson::dom::object o, ChainState* s) {
  if (r.get<std::string_view>(o, "format") != kStateFormat) {
    throw r.fault("not a state file of search-vocab");
  }
  const int64_t version = r.get<int64_t>(o, "version");
  if (version < kStateVersion) {
    throw std::runtime_error(
        std::string(kWhat) + " '" + r.path + "': version " +
        std::to_string(version) +
        ", made by an older search-vocab, holds less than this one needs" +
        r.remedy("; run once with "));
  }
  if (version != kStateVersion) {
    throw r.fault("version " + std::to_string(version) + ", not " +
                  std::to_string(kStateVersion));
  }
  s->core = r.get<std::string_view>(o, "core");
  const auto opts = r.get<simdjson::dom::object>(o, "options");
  s->options.session_gap_ms = r.optional<int64_t>(opts, "session_gap_ms");
  s->options.count_visitors = r.get<bool>(opts, "count_visitors");
  s->options.count_article_visitors =
      r.get<bool>(opts, "count_article_visitors");
  const simdjson::dom::element half = r.field(opts, "half_life_days");
  if (!half.is_null()) {
    s->options.half_life_days = r.get<double>(half, "half_life_days");
  }
  s->options.max_term_bytes = r.get<int64_t>(opts, "max_term_bytes");
  s->options.days = r.optional<int64_t>(opts, "days");
  const simdjson::dom::element cp = r.field(o, "checkpoint");
  if (cp.is_null()) return;
  const auto c = r.get<simdjson::dom::object>(cp, "checkpoint");
  s->checkpoint =
      Checkpoint{r.get<int64_t>(c, "time"),
                 std::string(r.get<std::string_view>(c, "key_field")),
                 simdjson::minify(r.field(c, "key"))};
}

// Every id must name an entry of its list: a state edited by hand, or cut
// short, would otherwise send the pass past the end of one.
void check_ids(const Reader& r, const ChainState& s) {
  const auto in = [](int64_t id, size_t n) {
    return id >= 0 && static_cast<uint64_t>(id) < n;
  };
  bool ok = true;
  for (const ArticleState& a : s.counts) {
    for (const PlacedCount& c : a.terms) ok &= in(c.term, s.terms.size());
  }
  for (const VisitorState& v : s.visitors) {
    for (const uint32_t t : v.chain) ok &= in(t, s.terms.size());
    if (v.hit) ok &= in(*v.hit, s.terms.size());
  }
  for (const DayCounts& d : s.days) {
    for (const auto& c : d.counts) {
      ok &= in(c[0], s.articles.size()) && in(c[1], s.terms.size());
    }
    for (const auto& e : d.ends) ok &= in(e[0], s.articles.size());
    for (const auto& c : d.counted) {
      ok &= in(c[0], s.visitors.size()) && in(c[1], s.articles.size()) &&
            (c[2] == kEndMarker || in(c[2], s.terms.size()));
    }
  }
  for (const Weight& w : s.weights) {
    ok &= in(w.article, s.articles.size()) && in(w.term, s.terms.size());
  }
  if (!ok) throw r.fault(kBadId);
}

// The file's JSON object; a file that is empty, cut short or a mapping
// file is named as such, as each asks for its own remedy.
simdjson::dom::object state_root(const Reader& r, const std::string& text,
                                 simdjson::dom::parser* parser) {
  const std::string_view trimmed = base::trim_ascii_space(text);
  if (trimmed.empty()) throw r.fault("the file is empty");
  simdjson::dom::object root;
  if (parser->parse(text).get(root) != simdjson::SUCCESS) {
    throw r.fault(trimmed.starts_with('{') && !trimmed.ends_with('}')
                      ? "the file is cut short"
                      : "not a JSON object");
  }
  simdjson::dom::element format;
  if (root["format"].get(format) == simdjson::SUCCESS) return root;
  // The bands of a mapping file ("conceptTerms", "conceptTermsLowFreq", ...).
  for (const auto field : root) {
    if (field.key.starts_with("conceptTerms")) {
      throw r.fault("a mapping file, no state file");
    }
  }
  return root;
}

}  // namespace

StateOptions state_options(const PassOptions& pass,
                           std::optional<int64_t> days) {
  return {pass.session_gap_ms,
          pass.count_visitors,
          pass.count_visitors && pass.count_article_visitors,
          pass.half_life_days,
          pass.max_term_bytes,
          days};
}

std::string state_core(std::string_view url) {
  std::string core;
  size_t host = url.find("://");
  if (host == std::string_view::npos) {
    host = 0;
  } else {
    host += 3;
    core = base::to_lower(url.substr(0, host));
  }
  const size_t path = std::min(url.find_first_of("/?#", host), url.size());
  std::string_view authority = url.substr(host, path - host);
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  core += base::to_lower(authority);
  std::string_view rest = url.substr(path);
  while (rest.ends_with('/')) rest.remove_suffix(1);
  return core.append(rest);
}

std::string chain_state_json(const ChainState& s) {
  std::string out;
  base::JsonObjectWriter o(&out);
  o.string("format", kStateFormat);
  o.number("version", kStateVersion);
  o.string("core", s.core);
  append_options(s.options, o.member("options"));
  append_checkpoint(s.checkpoint, o.member("checkpoint"));
  base::append_json_string_array(s.terms, o.member("terms"));
  base::append_json_string_array(s.articles, o.member("articles"));
  base::append_json_array(s.counts, append_article, o.member("counts"));
  base::append_json_array(s.visitors, append_visitor, o.member("visitors"));
  base::append_json_array(s.days, append_day, o.member("days"));
  o.number("weight_time", s.weight_time);
  base::append_json_array(s.weights, append_weight, o.member("weights"));
  o.close();
  out.push_back('\n');
  return out;
}

void write_chain_state(const std::string& path, const ChainState& state) {
  base::replace_file(path, chain_state_json(state), kWhat);
}

std::optional<ChainState> read_chain_state(
    const std::string& path, std::string_view from_scratch_origin) {
  const std::optional<std::string> text =
      base::read_file_if_exists(path, kWhat);
  if (!text) return std::nullopt;
  const Reader r{path, from_scratch_origin};
  simdjson::dom::parser parser;
  const simdjson::dom::object root = state_root(r, *text, &parser);
  ChainState s;
  read_head(r, root, &s);
  s.terms = r.texts(root, "terms");
  s.articles = r.texts(root, "articles");
  for (const auto e : r.get<simdjson::dom::array>(root, "counts")) {
    s.counts.push_back(read_article(r, e));
  }
  for (const auto e : r.get<simdjson::dom::array>(root, "visitors")) {
    s.visitors.push_back(read_visitor(r, e));
  }
  for (const auto e : r.get<simdjson::dom::array>(root, "days")) {
    s.days.push_back(read_day(r, e));
  }
  s.weight_time = r.get<int64_t>(root, "weight_time");
  for (const auto e : r.get<simdjson::dom::array>(root, "weights")) {
    const auto items = r.get<simdjson::dom::array>(e, "weights");
    if (items.size() != 3) throw r.fault("\"weights\"");
    s.weights.push_back({r.get<int64_t>(items.at(0).value(), "weights"),
                         r.get<int64_t>(items.at(1).value(), "weights"),
                         r.get<double>(items.at(2).value(), "weights")});
  }
  check_ids(r, s);
  return s;
}

std::string_view state_field_key(StateField field) {
  switch (field) {
    case StateField::kCore:
      return "core";
    case StateField::kSessionGap:
      return "session_gap_ms";
    case StateField::kCountVisitors:
      return "count_visitors";
    case StateField::kHalfLife:
      return "half_life_days";
    case StateField::kMaxTermBytes:
      return "max_term_bytes";
    case StateField::kDays:
      return "days";
    case StateField::kScore:
      return "count_article_visitors";
  }
  return "";
}

namespace {

// An option that shapes the counts: whether a state and a run agree on it,
// and its value as a user gives it (see `StateMismatch`).
struct ShapingOption {
  StateField field;
  bool (*same)(const StateOptions& was, const StateOptions& now);
  std::optional<std::string> (*given)(const StateOptions& options);
};

template <auto Member>
bool same(const StateOptions& was, const StateOptions& now) {
  return was.*Member == now.*Member;
}

std::optional<std::string> whole(const std::optional<int64_t>& n) {
  if (!n) return std::nullopt;
  return std::to_string(*n);
}

std::optional<std::string> switch_on(bool on) {
  return on ? std::optional<std::string>("") : std::nullopt;
}

// In the order a refusal names them: the first that differs.
constexpr ShapingOption kShapingOptions[] = {
    {StateField::kSessionGap, same<&StateOptions::session_gap_ms>,
     [](const StateOptions& o) -> std::optional<std::string> {
       if (!o.session_gap_ms) return std::nullopt;
       return std::to_string(*o.session_gap_ms / base::kMinuteMs);
     }},
    {StateField::kCountVisitors, same<&StateOptions::count_visitors>,
     [](const StateOptions& o) { return switch_on(o.count_visitors); }},
    {StateField::kHalfLife, same<&StateOptions::half_life_days>,
     [](const StateOptions& o) -> std::optional<std::string> {
       if (!o.half_life_days) return std::nullopt;
       std::string text;
       base::append_shortest(&text, *o.half_life_days);
       return text;
     }},
    {StateField::kMaxTermBytes, same<&StateOptions::max_term_bytes>,
     [](const StateOptions& o) { return whole(o.max_term_bytes); }},
    {StateField::kDays, same<&StateOptions::days>,
     [](const StateOptions& o) { return whole(o.days); }},
    {StateField::kScore, same<&StateOptions::count_article_visitors>,
     [](const StateOptions& o) { return switch_on(o.count_article_visitors); }},
};

}  // namespace

std::optional<StateMismatch> state_mismatch(const ChainState& state,
                                            const std::string& core,
                                            const StateOptions& options) {
  const std::string named = state_core(core);
  if (state.core != named) {
    return StateMismatch{StateField::kCore, state.core, named};
  }
  for (const ShapingOption& o : kShapingOptions) {
    if (!o.same(state.options, options)) {
      return StateMismatch{o.field, o.given(state.options), o.given(options)};
    }
  }
  return std::nullopt;
}

}  // namespace chains
