/*
 * Checks the decoding and splitting of request targets by calling the functions of httpkit/query.h
 * directly, with no server running. Each function reports through an out-parameter, and those that
 * decode also return false to refuse input, as they do for an encoded NUL.
 */
#include <gtest/gtest.h>

#include "httpkit/query.h"

using httpkit::Variables;

TEST(UrlDecode, EscapesBlanksAndRefusedNul) {
  struct Case {
    const char* in;
    bool plus;
    // The expected return value; `out` is compared only when this is true, so what a refused call
    // leaves behind is not laid down.
    bool ok;
    const char* out;
  } cases[] = {
      {"a%41b", true, true, "aAb"},       {"a+b", true, true, "a b"},   {"a+b", false, true, "a+b"},
      {"%zz%4", true, true, "%zz%4"},     {"%", true, true, "%"},       {"%2e%2E", false, true, ".."},
      {"x%00y", true, false, ""},         {"%ff", true, true, "\xff"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(httpkit::url_decode(c.in, c.plus, &out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(NormalisePath, CollapsesSlashesAndRefusesNul) {
  std::string out;
  ASSERT_TRUE(httpkit::normalise_path("//acd//groups//view.html", &out));
  EXPECT_EQ(out, "/acd/groups/view.html");
  ASSERT_TRUE(httpkit::normalise_path("/css/%2e%2e/x", &out));
  EXPECT_EQ(out, "/css/../x");  // decoded; the file handler refuses the component
  EXPECT_FALSE(httpkit::normalise_path("/a%00.css", &out));
  // A path must begin with a slash, so a relative one and the empty one are both refused.
  EXPECT_FALSE(httpkit::normalise_path("relative", &out));
  EXPECT_FALSE(httpkit::normalise_path("", &out));
}

TEST(QueryVariables, SplittingRules) {
  Variables vars;
  ASSERT_TRUE(httpkit::add_query_variables("a=1&a=2&b&=skipped&&c=x%3Dy+z&d=e=f", &vars));
  EXPECT_EQ(*vars.find("a"), "1 2");       // the same name twice: joined with one blank
  EXPECT_EQ(*vars.find("b"), "");          // no '=': empty value
  EXPECT_EQ(*vars.find("c"), "x=y z");
  EXPECT_EQ(*vars.find("d"), "e=f");       // split at the first '='
  EXPECT_EQ(vars.find(""), nullptr);       // an empty name is skipped
  // The names are a, b, c and d: the repeated a counts once, and neither "=skipped" nor the empty
  // piece between "&&" adds an entry.
  EXPECT_EQ(vars.all().size(), 4u);
}

TEST(QueryVariables, NulIsRefused) {
  Variables vars;
  EXPECT_FALSE(httpkit::add_query_variables("a=1&b=x%00y", &vars));
  EXPECT_EQ(vars.find("b"), nullptr);
  // A NUL in the name is refused just as one in the value is.
  EXPECT_FALSE(httpkit::add_query_variables("n%00=1", &vars));
}

TEST(SplitTarget, PathAndQuery) {
  std::string path, query;
  httpkit::split_target("/a/b?x=1?y", &path, &query);
  EXPECT_EQ(path, "/a/b");
  EXPECT_EQ(query, "x=1?y");
  // `query` still holds "x=1?y" here, so a target without '?' must clear it, not leave it alone.
  httpkit::split_target("/a", &path, &query);
  EXPECT_EQ(path, "/a");
  EXPECT_EQ(query, "");
}
