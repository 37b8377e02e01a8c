// A real Solr server on 127.0.0.1 for tests, started from the Maven harness
// in tests/solr.

#ifndef TESTS_SUPPORT_SOLR_SERVER_H_
#define TESTS_SUPPORT_SOLR_SERVER_H_

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Starts Solr with the given Solr home (a private copy: Solr writes its
// indexes there) and stops it, by its process id, when destroyed.
class SolrServer {
 public:
  // `harness_dir` holds the built harness (target/solr-harness-1.0.jar and
  // target/classpath.txt). Throws std::runtime_error, with Solr's own output,
  // when Solr does not come up within `timeout_s` seconds.
  SolrServer(const std::filesystem::path& harness_dir,
             const std::filesystem::path& home, int timeout_s = 180);
  // Starts the harness's `main_class` with `args` instead, such as
  // "harness.CloudLauncher", which prints the same ready line; Solr's
  // standard error goes to `log`.
  SolrServer(const std::filesystem::path& harness_dir,
             const std::string& main_class, std::vector<std::string> args,
             std::filesystem::path log, int timeout_s = 180);
  SolrServer(const SolrServer&) = delete;
  SolrServer& operator=(const SolrServer&) = delete;
  ~SolrServer();

  // "http://127.0.0.1:PORT/solr"; a core's URL is this + "/" + name.
  const std::string& base_url() const { return base_url_; }
  // Seconds from launch until every core had loaded.
  double startup_seconds() const { return startup_seconds_; }

  // Posts a JSON array of documents to `core` and commits, as `user` with
  // `password` when `user` is not empty. Throws on failure.
  void index(const std::string& core, const std::string& json_docs,
             const std::string& user = "",
             const std::string& password = "") const;

 private:
  void stop();

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::filesystem::path log_;
  std::string base_url_;
  double startup_seconds_ = 0;
};

}  // namespace testsupport

#endif  // TESTS_SUPPORT_SOLR_SERVER_H_
