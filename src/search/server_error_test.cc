#include "search/server_error.h"

#include <gtest/gtest.h>

#include <string>

namespace search {
namespace {

TEST(ServerError, TellsTheServersOwnWordsSafely) {
  const struct {
    const char* name;
    long status;
    std::string body;
    std::string described;
  } cases[] = {
      {"Solr's JSON error", 400,
       R"({"responseHeader":{"status":400},"error":{"metadata":[],)"
       R"("msg":"sort param field can't be found: _time","code":400}})",
       "search server answered 400: sort param field can't be found: _time"},
      {"a message over lines", 500,
       R"({"error":{"msg":"boom\n\u001b[31mred","code":500}})",
       "search server answered 500: boom\\n\\x1b[31mred"},
      {"JSON without a message", 500, R"({"error":{"code":500}})",
       R"(search server answered 500: {"error":{"code":500}})"},
      {"an HTML page", 404,
       "<html>\n<title>Error 404 Not Found</title>\x1b[2J" +
           std::string(300, 'x'),
       "search server answered 404: <html>\\n<title>Error 404 Not "
       "Found</title>\\x1b[2J" +
           std::string(200 - 45, 'x') + "..."},
      {"an empty body", 404, "", "search server answered 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.described, read_server_error(c.status, c.body).describe());
  }
}

// A 404 that Solr itself sent names what the core lacks; one without
// Solr's words comes from the web server in front of the cores.
TEST(ServerError, SaysWhatToDoWhereTheAnswerAloneTells) {
  const struct {
    long status;
    std::string body;
    std::string remedy;
  } cases[] = {
      {401, "", "check the user and password, in the URL or netrc"},
      {403, "{}", "check the user and password, in the URL or netrc"},
      {301, "", "a redirect: give the URL it leads to"},
      {404, "<html>Not Found</html>", "check the core's name in the URL"},
      {404, "", "check the core's name in the URL"},
      {404, R"({"error":{"msg":"No such field type [t]","code":404}})", ""},
      {400, "<html>Bad Request</html>", ""},
      {500, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    EXPECT_EQ(c.remedy, read_server_error(c.status, c.body).remedy());
  }
}

TEST(ServerError, IsWorthAskingAgainOnlyWhenTheRequestMayPass) {
  for (long status : {400L, 401L, 403L, 404L, 405L, 410L, 499L}) {
    EXPECT_FALSE(ServerError{.status = status}.may_pass()) << status;
  }
  for (long status : {408L, 429L, 500L, 502L, 503L, 504L}) {
    EXPECT_TRUE(ServerError{.status = status}.may_pass()) << status;
  }
}

}  // namespace
}  // namespace search
