// The item property: the mapping-dirty flag on root items, forwarded by the
// others, and the first-mapping-dirty event on the document's callback manager.
#include "VORCallbackManager.h"
#include "VORDocumentNotification.h"
#include "VOREPdiDBProperty.h"
#include "VORIDBItemInt.h"
#include "VORProduct.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <vector>

namespace {

// Each delivery appends to both vectors, so the same index in fed and senders describes one event.
// The callback captures this, so a recorder must stay at its address once Listen has run.
struct EventRecorder : VOREventSubscriber {
  std::vector<VORDocument*> fed;
  std::vector<void*> senders;
  void Listen(VORDocument* document) {
    VORIDBProperty_var property(document);
    GetDefaultCallbackManager(document)->AddCallback(
        this, property->GetFirstMappingDirtyEventName(),
        [this](VORCallbackEvent, void* sender, VORNotification* notification, VORSubscriberData,
               VORCallback) {
          // A notification of another type is recorded as null rather than skipped: the count
          // still rises, and the later comparison with the expected document fails.
          auto* first = dynamic_cast<VORFirstModificationNotification*>(notification);
          fed.push_back(first ? first->GetDocument() : nullptr);
          senders.push_back(sender);
        });
  }
};

class ItemPropertyTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bracket");
    // SubA is defined inside top.vorproduct itself, not in a file of its own, which is why the
    // component's document is top.
    ws->Product("top",
                {VORWorkspace::Instance("B.1", "bracket.vorpart"),
                 VORWorkspace::ComponentInstance("S.1", "SubA")},
                {{"product", {{"components", {{{"name", "SubA"}}}}}}});
    top = ws->Open("top.vorproduct");
    ASSERT_TRUE(top);
    bracket = ws->Open("bracket.vorpart");
  }
  std::unique_ptr<VORWorkspace> ws;
  VORDocument* top = nullptr;
  VORDocument* bracket = nullptr;
};

TEST_F(ItemPropertyTest, TheEventIsRaisedOncePerChangeFromCleanToDirty) {
  EventRecorder recorder;
  recorder.Listen(top);
  VORIDBProperty_var property(top);
  ASSERT_TRUE(property);
  EXPECT_STREQ(property->GetFirstMappingDirtyEventName(),
               "VOREPdiDBPropertyPDI_FirstMappingDirtyEvt");
  EXPECT_EQ(property->GetMappingDirty(), 0);

  // The second call finds the flag already set, so two calls leave one entry in the recorder.
  property->SetMappingDirty();
  property->SetMappingDirty();
  EXPECT_EQ(property->GetMappingDirty(), 1);
  ASSERT_EQ(recorder.fed.size(), 1u);
  EXPECT_EQ(recorder.fed[0], top);
  EXPECT_EQ(recorder.senders[0], static_cast<void*>(top));

  property->ResetMappingDirty();
  EXPECT_EQ(property->GetMappingDirty(), 0);
  EXPECT_EQ(recorder.fed.size(), 1u) << "clearing raises nothing";
  // The reset above took the flag back to 0, so this call is a new change from clean to dirty and
  // the count goes from 1 to 2.
  property->SetMappingDirty();
  EXPECT_EQ(recorder.fed.size(), 2u);

  // Each document keeps its own flag.
  EXPECT_EQ(VORIDBProperty_var(bracket)->GetMappingDirty(), 0);
}

TEST_F(ItemPropertyTest, AComponentForwardsToItsDocument) {
  EventRecorder recorder;
  recorder.Listen(top);
  VORPrdObject* component = top->FindComponent("SubA");
  ASSERT_TRUE(component);
  // Were the component a root item, it would carry its own flag and the checks below would not
  // exercise forwarding.
  ASSERT_EQ(VORIDBItemInt_var(component)->IsRoot(), 0);
  VORIDBProperty_var property(component);
  ASSERT_TRUE(property);

  property->SetMappingDirty();
  EXPECT_EQ(VORIDBProperty_var(top)->GetMappingDirty(), 1);
  EXPECT_EQ(property->GetMappingDirty(), 1);
  // Comparing the whole vector checks both that one event arrived and that it names the document,
  // not the component.
  EXPECT_EQ(recorder.fed, (std::vector<VORDocument*>{top}));

  property->ResetMappingDirty();
  EXPECT_EQ(VORIDBProperty_var(top)->GetMappingDirty(), 0);
}

} // namespace
