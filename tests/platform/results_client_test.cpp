// The results client against a server of the test on 127.0.0.1: the call
// order, what the server receives, refusals, and the connection released on
// every path.
#include "platform/results/results_client.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/http_test_server.h"

namespace {

// Each test takes the client's one shared connection through connect, initialise, send and close,
// with 1 returned for success and 0 for failure. Sending needs a successful ResultsInitialize
// first. A test that connects must also close, even after a failed step, because a connection left
// open would make the next ResultsConnect return 0.
const int32_t Block[4] = {1, 0, 0, 0};
const int32_t Flag = 1;

TEST(ResultsClient, SendsOneRecordAsThePostOfTheConnection) {
  HttpTestServer server;
  ASSERT_EQ(ResultsConnect(server.Address("/scores/kiosk").c_str()), 1);
  EXPECT_EQ(ResultsConnect(server.Address().c_str()), 0) << "one connection at a time";
  EXPECT_EQ(ResultsSend(0, "x", 1), 0) << "not initialised yet";
  ASSERT_EQ(ResultsInitialize(Block, &Flag, 4, 60), 1);
  const std::string record = "\"Baddog\",\n12,07,2026,\n";
  ASSERT_EQ(ResultsSend(0, record.data(), record.size()), 1);
  EXPECT_EQ(ResultsClose(), 1);
  EXPECT_EQ(ResultsConnectionOpen(), 0);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/scores/kiosk");
  EXPECT_EQ(requests[0].contentType, "text/plain");
  EXPECT_EQ(requests[0].body, record);
}

// The server is given 503 as its answer. ResultsClose then returns 0 although it does release the
// connection, so its result can't be used to tell whether one is still open.
TEST(ResultsClient, ARefusalIsAFailureAndCloseStillReleasesTheConnection) {
  HttpTestServer server({503});
  ASSERT_EQ(ResultsConnect(server.Address().c_str()), 1);
  ASSERT_EQ(ResultsInitialize(Block, &Flag, 4, 60), 1);
  EXPECT_EQ(ResultsSend(0, "r", 1), 0);
  EXPECT_EQ(server.Requests().size(), 1u) << "an answer is not asked again";
  EXPECT_EQ(ResultsClose(), 0);
  EXPECT_EQ(ResultsConnectionOpen(), 0);
  EXPECT_EQ(ResultsClose(), 0) << "nothing open";
}

TEST(ResultsClient, OnlyHttpAddressesAndTheAgreedParametersAreTaken) {
  for (const char* address : {"", "127.0.0.1:80", "ftp://host/", "http://", "http:///x", "http://host name/",
                              "http://host\n", "file:///etc/passwd"}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(ResultsConnect(address), 0);
    EXPECT_EQ(ResultsConnectionOpen(), 0);
  }
  EXPECT_EQ(ResultsConnect(nullptr), 0);
  // Names under .invalid are reserved never to resolve, so a 1 here shows that connecting doesn't
  // depend on finding the host.
  ASSERT_EQ(ResultsConnect("https://results.invalid/x"), 1);
  const int32_t zero = 0;
  // Each of the three calls changes one argument of the accepted set (1, 4, 60) to 0.
  EXPECT_EQ(ResultsInitialize(Block, &zero, 4, 60), 0);
  EXPECT_EQ(ResultsInitialize(Block, &Flag, 0, 60), 0);
  EXPECT_EQ(ResultsInitialize(Block, &Flag, 4, 0), 0);
  EXPECT_EQ(ResultsSend(1, "x", 1), 0);
  EXPECT_EQ(ResultsClose(), 0);
  EXPECT_EQ(ResultsConnectionOpen(), 0);
}

}  // namespace
