// Host services the diagnostics stand on: system information and callbacks.
#include "VOREventSubscriber.h"
#include "VORSystemInfo.h"
#include "VORTestFixture.h"

#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <vector>

namespace {

using SystemInfoTest = VORTest;

// Checks the host answers (level, system data, login name) and the callback mechanism through the
// library's free functions. The system tests read real values first, then fixed and hidden ones;
// such a setting stays in force until it is reset or the platform is unloaded. The callback tests
// subscribe Listener objects to local integers, which act as publishers purely by address, and
// then compare the returned counts with what the listeners recorded.
TEST_F(SystemInfoTest, RealAnswersComeFromTheSystem) {
  VORLevelInfo level;
  ASSERT_EQ(VORGetBRASKLevelInfo(level), S_OK);
  EXPECT_GT(level.version, 0);
  EXPECT_GT(std::strlen(level.buildLevel), 0u);

  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  VORSystemInfoData info;
  ASSERT_EQ(VORGetSystemInfo(info), S_OK);
  EXPECT_STREQ(info.hostName, names.nodename);
  EXPECT_STREQ(info.osName, names.sysname);
  EXPECT_STREQ(info.osVersion, names.release);

  char login[128] = {};
  // A host may have no login name to give, so a failure is accepted here; a success must still
  // deliver a non-empty name.
  if (SUCCEEDED(VORGetLoginName(login, sizeof(login)))) {
    EXPECT_GT(std::strlen(login), 0u);
  }
}

TEST_F(SystemInfoTest, FixedHiddenAndResetAnswers) {
  VORFixLoginName("operator");
  char login[128] = {};
  ASSERT_EQ(VORGetLoginName(login, sizeof(login)), S_OK);
  EXPECT_STREQ(login, "operator");
  // "operator" takes 9 bytes with its terminator, one more than this buffer holds, and the call
  // fails rather than cutting the name short.
  char small[8] = "keep";
  EXPECT_EQ(VORGetLoginName(small, sizeof(small)), E_FAIL); // does not fit
  EXPECT_EQ(VORGetLoginName(nullptr, 10), E_FAIL);

  VORHideLevelInfo();
  VORHideSystemInfo();
  // Hiding wins over the name fixed above: the call that answered "operator" must now fail.
  VORHideLoginName();
  VORLevelInfo level;
  VORSystemInfoData info;
  EXPECT_EQ(VORGetBRASKLevelInfo(level), E_FAIL);
  EXPECT_EQ(VORGetSystemInfo(info), E_FAIL);
  EXPECT_EQ(VORGetLoginName(login, sizeof(login)), E_FAIL);

  VORResetSystemInfo();
  EXPECT_EQ(VORGetBRASKLevelInfo(level), S_OK);
  EXPECT_EQ(VORGetSystemInfo(info), S_OK);

  // Platform unload forgets what a test fixed.
  VORHideSystemInfo();
  // The services go down before the platform and come back after it, the reverse of the unload
  // order.
  VORPdiServicesUnload();
  VORPlatformUnload();
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(VORGetSystemInfo(info), S_OK);
}

// Records each call as text, so that a test can compare order and arguments in one step, and can
// drop its own subscription from inside the handler.
class Listener : public VOREventSubscriber {
public:
  void OnEvent(VORCallbackEvent event, void* publisher, VORNotification* notification,
               VORSubscriberData data, VORCallback callback) {
    // With session as publisher, a notification and no data, "Created" is logged as
    // "Created@other+n".
    calls.push_back(std::string(event) + "@" + (publisher == &_self ? "self" : "other") +
                    (notification ? "+n" : "") + (data ? "+d" : ""));
    last = callback;
    // Runs while the dispatch is still in progress, so the dispatcher has to cope with its
    // subscriptions changing under it.
    if (removeSelf) RemoveSubscriberCallbacks(callback);
  }
  std::vector<std::string> calls;
  VORCallback last = 0;
  bool removeSelf = false;
  int _self = 0;
};

using CallbackTest = VORTest;

TEST_F(CallbackTest, DispatchReachesSubscribersOfThatPublisherAndEvent) {
  int session = 0;
  int other = 0;
  int data = 0;
  Listener a;
  Listener b;
  VORCallback created = AddCallback(&a, &session, "Created", &Listener::OnEvent, nullptr);
  AddCallback(&a, &session, "Removed", &Listener::OnEvent, &data);
  AddCallback(&b, &other, "Created", &Listener::OnEvent, nullptr);
  EXPECT_NE(created, 0);
  EXPECT_EQ(VORCountCallbacks(&a), 2);

  // The listener tests this pointer for null and does not read through it, so the address of an
  // int will do.
  auto* note = reinterpret_cast<VORNotification*>(&data);
  EXPECT_EQ(VORDispatchCallbacks(&session, "Created", note), 1);
  EXPECT_EQ(VORDispatchCallbacks(&session, "Removed", nullptr), 1);
  EXPECT_EQ(VORDispatchCallbacks(&session, "Other", nullptr), 0);
  EXPECT_EQ(a.calls, (std::vector<std::string>{"Created@other+n", "Removed@other+d"}));
  EXPECT_EQ(b.calls.size(), 0u);

  // Removal matches publisher, event and data.
  EXPECT_EQ(RemoveCallbacksOn(&a, &session, "Removed", nullptr), 0);
  // The same call with null data removed nothing, so null is compared like other data and is no
  // wildcard.
  EXPECT_EQ(RemoveCallbacksOn(&a, &session, "Removed", &data), 1);
  EXPECT_EQ(RemoveCallbacksOn(&a, &session, "Created", nullptr), 1);
  EXPECT_EQ(VORDispatchCallbacks(&session, "Created", nullptr), 0);
  EXPECT_EQ(VORCountCallbacks(&a), 0);
}

TEST_F(CallbackTest, BadSubscriptionsAreRefused) {
  int session = 0;
  Listener a;
  EXPECT_EQ(AddCallback(&a, nullptr, "E", &Listener::OnEvent, nullptr), 0);
  EXPECT_EQ(AddCallback(&a, &session, "", &Listener::OnEvent, nullptr), 0);
  EXPECT_EQ(AddCallback(&a, &session, nullptr, &Listener::OnEvent, nullptr), 0);
  // The type is spelled out because a bare nullptr gives the compiler nothing to deduce it from.
  EXPECT_EQ(AddCallback<Listener>(nullptr, &session, "E", &Listener::OnEvent, nullptr), 0);
  EXPECT_EQ(VORCountCallbacks(&a), 0);
}

TEST_F(CallbackTest, HandlersMayUnsubscribeAndDeadSubscribersAreNotCalled) {
  int session = 0;
  Listener self;
  self.removeSelf = true;
  AddCallback(&self, &session, "E", &Listener::OnEvent, nullptr);
  {
    Listener gone;
    AddCallback(&gone, &session, "E", &Listener::OnEvent, nullptr);
  }
  // Counts self alone: gone was destroyed at the end of its block, and its subscription went with
  // it.
  EXPECT_EQ(VORDispatchCallbacks(&session, "E", nullptr), 1);
  EXPECT_EQ(VORDispatchCallbacks(&session, "E", nullptr), 0);
  EXPECT_EQ(self.calls.size(), 1u);

  Listener kept;
  AddCallback(&kept, &session, "E", &Listener::OnEvent, nullptr);
  VORRemoveCallbacksOfPublisher(&session);
  EXPECT_EQ(VORDispatchCallbacks(&session, "E", nullptr), 0);
}

} // namespace
