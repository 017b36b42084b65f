// The application's idle notification: every subscriber runs once per idle
// time, whatever the callbacks do to the subscriptions or to the idle state.
#include "VORApplication.h"
#include "VORCommandSelector.h"
#include "VORHostTestFixture.h"

namespace {

class ApplicationIdleTest : public VORHostTest {};

TEST_F(ApplicationIdleTest, CallbacksThatChangeTheSubscriptionsOrIdleAgain) {
  enum Action { RemoveItselfAndTheLast, SubscribeAnother, IdleAgain };
  struct Case {
    const char* what;
    Action action;
    int ran;       // callbacks the idle time answers
    int lastCalls; // calls of the last subscriber
  } cases[] = {
      {"the first removes itself and the last", RemoveItselfAndTheLast, 1, 0},
      {"a subscription made while idle waits for the next idle time", SubscribeAnother, 2, 1},
      {"an idle time asked for while idle runs nobody twice", IdleAgain, 2, 1},
  };
  VORApplication* application = VORApplication::MainApplication();
  for (const Case& c : cases) {
    VORVar<VORCommand> first(new VORCommand("First")), last(new VORCommand("Last")),
        late(new VORCommand("Late"));
    int lastCalls = 0, lateCalls = 0, nested = -1;
    ASSERT_EQ(application->Subscribe(
                  first.get(), VORApplication::IdleNotification,
                  [&](VORBaseUnknown*, void*) {
                    switch (c.action) {
                    case RemoveItselfAndTheLast:
                      application->RemoveSubscribe(first.get(), VORApplication::IdleNotification);
                      application->RemoveSubscribe(last.get(), VORApplication::IdleNotification);
                      break;
                    case SubscribeAnother:
                      application->Subscribe(late.get(), VORApplication::IdleNotification,
                                             [&](VORBaseUnknown*, void*) { ++lateCalls; });
                      break;
                    case IdleAgain:
                      nested = application->BecomeIdle();
                      break;
                    }
                  }),
              S_OK);
    application->Subscribe(last.get(), VORApplication::IdleNotification,
                           [&](VORBaseUnknown*, void*) { ++lastCalls; });
    EXPECT_EQ(application->BecomeIdle(), c.ran) << c.what;
    EXPECT_EQ(lastCalls, c.lastCalls) << c.what;
    EXPECT_EQ(lateCalls, 0) << c.what;
    if (c.action == IdleAgain) {
      EXPECT_EQ(nested, 0) << c.what;
    }
    for (VORCommand* owner : {first.get(), last.get(), late.get()})
      application->RemoveSubscribe(owner, VORApplication::IdleNotification);
  }
}

} // namespace
