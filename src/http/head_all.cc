#include "http/head_all.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "base/numbers.h"
#include "http/transfer.h"

namespace http {
namespace {

using Clock = std::chrono::steady_clock;

// One URI to ask about, with what its earlier answers cost.
struct Job {
  size_t index = 0;
  int retries = 0;
  int64_t waited_s = 0;
  Clock::time_point not_before{};
};

// The seconds of a "Retry-After" of whole seconds; none for a date or
// anything else.
std::optional<int64_t> retry_after_s(const Response& answer) {
  const std::string* value = answer.header("Retry-After");
  const std::optional<int64_t> s =
      value ? base::parse_int64(*value) : std::nullopt;
  if (!s || *s < 0) return std::nullopt;
  return s;
}

// Drives the requests through one multi handle: its connection cache keeps
// the connections of finished requests for the next ones.
class HeadRun {
 public:
  HeadRun(const std::vector<std::string>& uris, int jobs,
          const Options& options, const AnswerProgress& on_answer,
          const RetryAfter& retry)
      : uris_(uris),
        on_answer_(on_answer),
        retry_(retry),
        deadline_(options.deadline),
        multi_(curl_multi_init(), curl_multi_cleanup),
        answers_(uris.size()) {
    const size_t slots = std::min(uris.size(), static_cast<size_t>(jobs));
    for (size_t i = 0; i < slots; ++i) {
      slots_.push_back({std::make_unique<Transfer>(options), std::nullopt});
    }
  }

  HeadRun(const HeadRun&) = delete;
  HeadRun& operator=(const HeadRun&) = delete;

  // libcurl wants every handle out of the multi handle before either goes.
  ~HeadRun() {
    for (const Slot& slot : slots_) {
      if (slot.job) {
        curl_multi_remove_handle(multi_.get(), slot.transfer->handle());
      }
    }
  }

  std::vector<Response> run() {
    const bool ready =
        multi_ && std::all_of(slots_.begin(), slots_.end(),
                              [](const Slot& s) { return s.transfer->ok(); });
    if (!ready) return fail_all("cannot start an HTTP request");
    while (answered_ < uris_.size()) {
      start_ready();
      int running = 0;
      if (const CURLMcode rc = curl_multi_perform(multi_.get(), &running);
          rc != CURLM_OK) {
        return fail_all(curl_multi_strerror(rc));
      }
      collect_finished();
      if (answered_ < uris_.size()) {
        curl_multi_poll(multi_.get(), nullptr, 0, wait_ms(), nullptr);
      }
    }
    return std::move(answers_);
  }

 private:
  struct Slot {
    std::unique_ptr<Transfer> transfer;
    std::optional<Job> job;
  };

  // Every answer not yet in fails with `why`.
  std::vector<Response> fail_all(const std::string& why) {
    for (Response& r : answers_) {
      if (r.status == 0 && r.error.empty()) r.error = why;
    }
    return std::move(answers_);
  }

  // Every URI not asked yet gets `why` as its answer.
  void give_up(const Response& why) {
    const size_t before = answered_;
    for (; next_fresh_ < uris_.size(); ++next_fresh_) {
      answers_[next_fresh_] = why;
      ++answered_;
    }
    for (const Job& job : delayed_) {
      answers_[job.index] = why;
      ++answered_;
    }
    delayed_.clear();
    if (on_answer_ && answered_ != before) on_answer_(answered_);
  }

  // Why no further request may start; none while they may.
  std::optional<Response> stop_asking() const {
    if (deadline_ && ms_left(*deadline_) <= 0) {
      return slots_.front().transfer->too_late();
    }
    if (failures_in_a_row_ < kFailuresInARowLeast) return std::nullopt;
    Response why;
    why.error = "not asked: " + std::to_string(kFailuresInARowLeast) +
                " requests in a row got no answer";
    why.unsent = true;
    return why;
  }

  // Puts the jobs that may start now on idle handles.
  void start_ready() {
    if (const std::optional<Response> why = stop_asking()) give_up(*why);
    for (Slot& slot : slots_) {
      if (slot.job) continue;
      std::optional<Job> job = next_job();
      if (!job) return;
      slot.transfer->prepare(uris_[job->index], Transfer::Method::kHead);
      const CURLMcode added =
          curl_multi_add_handle(multi_.get(), slot.transfer->handle());
      if (added != CURLM_OK) {  // never started: it would be waited for ever
        answers_[job->index].error = curl_multi_strerror(added);
        ++answered_;
        continue;
      }
      slot.job = job;
    }
  }

  // A job asked again whose wait is over, else the next one not asked yet.
  std::optional<Job> next_job() {
    const auto now = Clock::now();
    const auto due = std::min_element(
        delayed_.begin(), delayed_.end(),
        [](const Job& a, const Job& b) { return a.not_before < b.not_before; });
    if (due != delayed_.end() && due->not_before <= now) {
      const Job job = *due;
      delayed_.erase(due);
      return job;
    }
    if (next_fresh_ == uris_.size()) return std::nullopt;
    return Job{.index = next_fresh_++};
  }

  void collect_finished() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // The message does not outlive the removal of its handle in finish().
      const CURL* easy = msg->easy_handle;
      const CURLcode rc = msg->data.result;
      for (Slot& slot : slots_) {
        if (slot.transfer->handle() == easy) {
          finish(slot, rc);
          break;
        }
      }
    }
  }

  void finish(Slot& slot, CURLcode rc) {
    curl_multi_remove_handle(multi_.get(), slot.transfer->handle());
    Job job = *slot.job;
    slot.job.reset();
    Response answer = slot.transfer->finish(rc);
    failures_in_a_row_ = answer.error.empty() ? 0 : failures_in_a_row_ + 1;
    if (const std::optional<int64_t> wait = retry_wait(answer, job)) {
      ++job.retries;
      job.waited_s += *wait;
      job.not_before = Clock::now() + std::chrono::seconds(*wait);
      delayed_.push_back(job);
      return;
    }
    answers_[job.index] = std::move(answer);
    ++answered_;
    if (on_answer_) on_answer_(answered_);
  }

  std::optional<int64_t> retry_wait(const Response& answer,
                                    const Job& job) const {
    if (!answer.error.empty() ||
        (answer.status != 429 && answer.status != 503)) {
      return std::nullopt;
    }
    const std::optional<int64_t> wait = retry_after_s(answer);
    if (!wait || job.retries >= retry_.max_retries ||
        *wait > retry_.max_wait_s - job.waited_s) {
      return std::nullopt;
    }
    // An answer that may be asked for again only after the deadline is
    // final.
    if (deadline_ && *wait * 1000 >= ms_left(*deadline_)) return std::nullopt;
    return wait;
  }

  // How long to wait for network activity: not past the moment a job may
  // start, and at most a second (a delayed job is given up at the deadline
  // within that).
  int wait_ms() const {
    const bool idle = std::any_of(slots_.begin(), slots_.end(),
                                  [](const Slot& s) { return !s.job; });
    if (!idle) return 1000;
    if (next_fresh_ < uris_.size()) return 0;
    auto wake = Clock::now() + std::chrono::seconds(1);
    for (const Job& job : delayed_) wake = std::min(wake, job.not_before);
    const auto ms =
        std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, ms.count()));
  }

  const std::vector<std::string>& uris_;
  const AnswerProgress& on_answer_;
  const RetryAfter& retry_;
  std::optional<Deadline> deadline_;
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi_;
  std::vector<Slot> slots_;
  std::vector<Job> delayed_;
  std::vector<Response> answers_;
  size_t next_fresh_ = 0;
  size_t answered_ = 0;
  // Requests that got no HTTP answer since the last one that did.
  size_t failures_in_a_row_ = 0;
};

}  // namespace

std::vector<Response> head_all(const std::vector<std::string>& uris, int jobs,
                               const Options& options,
                               const AnswerProgress& on_answer,
                               const RetryAfter& retry) {
  if (uris.empty()) return {};
  return HeadRun(uris, std::max(jobs, 1), options, on_answer, retry).run();
}

}  // namespace http
