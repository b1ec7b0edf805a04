/*
 * Runs web::parse_command_line on argument lists and checks both what it stores and what it
 * refuses. One test reads accepted values back from the options, the other walks a table of bad
 * arguments and expects the exact message for each, with a few accepted limits among them.
 */
#include <gtest/gtest.h>

#include "web/options.h"

TEST(CommandLine, AcceptsTheOptions) {
  web::Options options;
  std::string message;
  ASSERT_TRUE(web::parse_command_line({"/dbpath:\"/tmp/my db\"", "/port:8010", "/webroot:/srv/web", "/nowin:1",
                                       "/closeevent:/tmp/stop", "/bind:127.0.0.2"},
                                      &options, &message))
      << message;
  // The quotes inside the value are dropped and a slash is added at the end; the last check below
  // shows that a path already ending in one does not get a second.
  EXPECT_EQ(options.dbpath, "/tmp/my db/");
  EXPECT_EQ(options.port, 8010u);
  EXPECT_EQ(options.webroot, "/srv/web");
  EXPECT_EQ(options.closeevent, "/tmp/stop");
  EXPECT_EQ(options.bind, "127.0.0.2");
  // -1 means that no descriptor was given.
  EXPECT_EQ(options.reserved_fd, -1);
  EXPECT_EQ(options.parent_fd, -1);
  ASSERT_TRUE(web::parse_command_line({"/dbpath:/db", "/reserved:3", "/parent:4"}, &options, &message)) << message;
  EXPECT_EQ(options.reserved_fd, 3);
  EXPECT_EQ(options.parent_fd, 4);
  ASSERT_TRUE(web::parse_command_line({"/dbpath:/db/"}, &options, &message));
  EXPECT_EQ(options.dbpath, "/db/");
}

TEST(CommandLine, Errors) {
  // The longest accepted value and the first one refused: 259 characters pass, 260 do not.
  std::string v259(259, 'v'), v260(260, 'v');
  // Option names have a limit as well: 31 letters are looked up and found unknown, while 32, or
  // none before the colon, fail on length. Names are case-sensitive, so "/Port:" is unknown.
  struct Case {
    std::vector<std::string> args;
    const char* message;  // null: accepted
  } cases[] = {
      {{"/dbpath:/db", "/Port:8000"}, "bad command line: unknown option"},
      {{"/dbpath:/db", "file.txt"}, "bad command line: file arguments not supported"},
      {{"/dbpath:/db", "/port8000"}, "bad command line: file arguments not supported"},
      {{"/dbpath:/db", "/" + std::string(31, 'a') + ":1"}, "bad command line: unknown option"},
      {{"/dbpath:/db", "/" + std::string(32, 'a') + ":1"}, "bad command line: option name to long"},
      {{"/dbpath:/db", "/:1"}, "bad command line: option name to long"},
      {{"/dbpath:" + v260}, "bad command line: value to long"},
      {{"/dbpath:" + v259}, nullptr},
      {{"/dbpath:/db", "/port"}, "bad command line: unknown option"},
      {{"/dbpath:/db", "/port:"}, "bad command line: unknown option"},
      {{"/dbpath:/db", "/port:80x"}, "bad command line: bad port"},
      {{"/dbpath:/db", "/port:70000"}, "bad command line: bad port"},
      {{"/port:8000"}, "bad command line: /dbpath: is required"},
      // The desktop's descriptors are numbers above the standard three.
      {{"/dbpath:/db", "/parent:2"}, "bad command line: bad descriptor"},
      {{"/dbpath:/db", "/reserved:x"}, "bad command line: bad descriptor"},
      {{"/dbpath:/db", "/parent:-4"}, "bad command line: bad descriptor"},
      {{"/dbpath:/db", "/parent:+5"}, "bad command line: bad descriptor"},
      {{"/dbpath:/db", "/reserved:3x"}, "bad command line: bad descriptor"},
      {{"/dbpath:/db", "/parent:65536"}, "bad command line: bad descriptor"},
      {{"/dbpath:/db", "/parent:65535"}, nullptr},
  };
  for (const auto& c : cases) {
    web::Options options;
    std::string message;
    bool ok = web::parse_command_line(c.args, &options, &message);
    // The argument under test stands last in its list, so it names the failing case.
    EXPECT_EQ(ok, c.message == nullptr) << c.args.back();
    if (c.message) {
      EXPECT_EQ(message, c.message) << c.args.back();
    }
  }
}
