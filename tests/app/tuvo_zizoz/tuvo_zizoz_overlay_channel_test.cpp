/*
 * Checks the overlay channel against the fake host from the shell fixture. Each command goes over
 * the runtime messenger and the host records its method and arguments. An error reply, a
 * not-implemented reply or a missing handler becomes exactly one debug log line, and the returned
 * future still completes. isMouseButtonDown is checked for how each kind of reply maps to a bool.
 */
#include "app/tuvo_zizoz/tuvo_zizoz_overlay_channel.h"

#include <gmock/gmock.h>

#include "engine/core/debug_log.h"
#include "tests/app/tuvo_zizoz/shell_fixture.h"

using namespace engine;
using namespace tuvo;
using ::testing::StartsWith;

namespace {

// Each test gets its own channel and log capture on top of the fixture's runtime and fake host.
class TuvoZizozOverlayChannelTest : public fixtures::ShellFixture {
 protected:
  // Built on the fixture's messenger, so its calls reach the fake host until a test clears the
  // handler for kChannelName.
  TuvoZizozOverlayChannel channel{rt.messenger()};
  DebugLogCapture log;

  // The answer is stored by method name, so a later call for the same method replaces the earlier
  // answer. The table loop below relies on this.
  void answerWith(const std::string& method, fixtures::FakeOverlayHost::Answer answer) {
    host.answers[method] = std::move(answer);
  }
};

// The Rect is read as left, top, right, bottom. Width is 199 − 101 = 98 and height is 300 − 153 =
// 147, and all four go out as doubles.
TEST_F(TuvoZizozOverlayChannelTest, TheRectangleIsSentAsLeftTopWidthAndHeightInDoubles) {
  run(channel.enableClickThrough());
  run(channel.setInteractiveRect(Rect{101, 153, 199, 300}));
  // ASSERT rather than EXPECT, so the test stops before indexing calls[1] if fewer calls arrived.
  ASSERT_EQ(host.methods(), (std::vector<std::string>{"enableClickThrough", "setInteractiveRect"}));
  EXPECT_TRUE(host.calls[0].arguments.isNull());
  const EncodableValue expected =
      EncodableMap{{"left", 101.0}, {"top", 153.0}, {"width", 98.0}, {"height", 147.0}};
  EXPECT_EQ(host.calls[1].arguments, expected);
  std::vector<std::string> keys;
  for (const auto& [key, value] : host.calls[1].arguments.as<EncodableMap>()) keys.push_back(key);
  // The order is not alphabetical, so this checks that the map keeps the order the channel
  // inserted the keys in.
  EXPECT_EQ(keys, (std::vector<std::string>{"left", "top", "width", "height"}));
  EXPECT_TRUE(log.lines().empty());
}

// Both failures let run() return normally. Each log line starts with
// "TuvoZizozOverlayChannel.<method> failed: " and then the exception text. For a PlatformException
// that text is followed by a "#0" stack line.
TEST_F(TuvoZizozOverlayChannelTest, ARejectedOrUnservedCommandIsLoggedOnceAndCompletes) {
  answerWith("setInteractiveRect", [](const MethodCall&, MethodReply& reply) {
    reply.error("bad_args", std::string("setInteractiveRect requires left/top/width/height"));
  });
  answerWith("enableClickThrough",
             [](const MethodCall&, MethodReply& reply) { reply.notImplemented(); });
  run(channel.setInteractiveRect(Rect{0, 0, 1, 1}));
  run(channel.enableClickThrough());
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_THAT(log.lines()[0], StartsWith("TuvoZizozOverlayChannel.setInteractiveRect failed: "
                                         "PlatformException(bad_args, setInteractiveRect requires "
                                         "left/top/width/height, null, null)\n#0 "));
  EXPECT_THAT(log.lines()[1],
              StartsWith("TuvoZizozOverlayChannel.enableClickThrough failed: "
                         "MissingPluginException(No implementation found for method "
                         "enableClickThrough on channel tuvo.zizoz/overlay)\n"));
}

TEST_F(TuvoZizozOverlayChannelTest, ACommandWithNoHostAtAllIsLoggedAndCompletes) {
  // Clearing the handler leaves nobody listening on the channel. This is still reported as a
  // MissingPluginException, the same as a host that answers notImplemented.
  rt.messenger().setMessageHandler(TuvoZizozOverlayChannel::kChannelName, nullptr);
  run(channel.showInactive());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0],
              StartsWith("TuvoZizozOverlayChannel.showInactive failed: MissingPluginException("));
}

// Only success(true) yields true. false and null yield false silently. A non-boolean reply, an
// error or notImplemented also yields false, but each logs one line.
TEST_F(TuvoZizozOverlayChannelTest, MouseButtonIsDownOnlyOnATrueReplyAndAFailureIsLogged) {
  // `logged`: the start of the one log line, or none.
  const struct {
    const char* name;
    fixtures::FakeOverlayHost::Answer answer;
    bool expected;
    const char* logged;
  } cases[] = {
      {"true", [](const MethodCall&, MethodReply& r) { r.success(true); }, true, nullptr},
      {"false", [](const MethodCall&, MethodReply& r) { r.success(false); }, false, nullptr},
      {"null", [](const MethodCall&, MethodReply& r) { r.success(); }, false, nullptr},
      {"a number", [](const MethodCall&, MethodReply& r) { r.success(1); }, false,
       "TuvoZizozOverlayChannel.isMouseButtonDown failed: TypeError: the reply 1 is not a "
       "boolean\n#0 "},
      {"a string", [](const MethodCall&, MethodReply& r) { r.success("true"); }, false,
       "TuvoZizozOverlayChannel.isMouseButtonDown failed: TypeError: the reply "},
      {"an error", [](const MethodCall&, MethodReply& r) { r.error("boom"); }, false,
       "TuvoZizozOverlayChannel.isMouseButtonDown failed: PlatformException(boom, null, null, "
       "null)\n#0 "},
      {"not implemented", [](const MethodCall&, MethodReply& r) { r.notImplemented(); }, false,
       "TuvoZizozOverlayChannel.isMouseButtonDown failed: MissingPluginException(No "
       "implementation found for method isMouseButtonDown on channel tuvo.zizoz/overlay)\n"},
  };
  for (const auto& c : cases) {
    // Cleared per case so each case counts only its own log lines.
    log.clear();
    answerWith("isMouseButtonDown", c.answer);
    EXPECT_EQ(run(channel.isMouseButtonDown()), c.expected) << c.name;
    if (c.logged) {
      ASSERT_EQ(log.lines().size(), 1u) << c.name;
      EXPECT_THAT(log.lines()[0], StartsWith(c.logged)) << c.name;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.name;
    }
  }
  log.clear();
  // With no host at all the query still completes and answers false, and the failure is logged
  // once.
  rt.messenger().setMessageHandler(TuvoZizozOverlayChannel::kChannelName, nullptr);
  EXPECT_FALSE(run(channel.isMouseButtonDown())) << "no host";
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0], StartsWith("TuvoZizozOverlayChannel.isMouseButtonDown failed: "
                                         "MissingPluginException("));
}

}  // namespace
