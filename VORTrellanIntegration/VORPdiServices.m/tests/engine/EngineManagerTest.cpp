// The session's engine manager: selection, reuse of the engine objects, the
// three process-wide handles, and the current engine as the entry points see it.
#include "VORDictionary.h"
#include "VOREPdiEngine.h"
#include "VORPdiEngineManager.h"
#include "VORSession.h"
#include "VORTestFixture.h"

namespace {

// Every test starts with a fresh session, because the manager is reached as an interface of the
// session object.
class EngineManagerTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ASSERT_NE(VORSession::Create_Session("engines"), nullptr);
  }
  // The session is looked up on each call, so after a session is deleted and another created this
  // gives the new session's manager.
  static VORIPdiEngineManager_var Manager() {
    return VORIPdiEngineManager_var(VORSession::GetPtrSession());
  }
  // Reduces a handle to the object behind it, so tests can tell whether two handles, even of
  // different interfaces, mean the same engine.
  static const VORBaseUnknown* Object(const VORIAPdiEngine_var& engine) {
    return engine ? engine->GetImpl() : nullptr;
  }
  static const char* CurrentName() {
    VORIAPdiEngine_var current = Manager()->GetCurrentEngine();
    return current ? current->GetImpl()->IsA() : "";
  }
};

TEST_F(EngineManagerTest, TheSessionOffersTheManager) {
  VORIPdiEngineManager_var manager = Manager();
  ASSERT_TRUE(manager);
  // The manager is not a separate object: its implementation is the session itself.
  EXPECT_EQ(manager->GetImpl(), VORSession::GetPtrSession());
  EXPECT_FALSE(manager->GetCurrentEngine());
  EXPECT_FALSE(VORPdiGetCurrentEngine());
}

TEST_F(EngineManagerTest, SelectingCreatesEachEngineOnceAndSwitchesBetweenThem) {
  VORIPdiEngineManager_var manager = Manager();
  ASSERT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  // Kept to compare with later answers; getting the same address again proves the engine was
  // reused and not made anew.
  const VORBaseUnknown* lum = Object(manager->GetCurrentEngine());
  ASSERT_NE(lum, nullptr);
  EXPECT_STREQ(lum->IsA(), "LUMEngine");
  // Selecting the engine that is already current succeeds and changes nothing, so the live count
  // stays at 1.
  EXPECT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  EXPECT_EQ(Object(manager->GetCurrentEngine()), lum);
  EXPECT_EQ(VORObject::LiveCount("LUMEngine"), 1);

  ASSERT_EQ(manager->SetCurrentEngine("NYXEngine"), S_OK);
  const VORBaseUnknown* nyx = Object(manager->GetCurrentEngine());
  EXPECT_STREQ(CurrentName(), "NYXEngine");
  EXPECT_NE(nyx, lum);

  // Going back and forth must find the objects made earlier, which the unchanged addresses and the
  // live counts of 1 confirm.
  EXPECT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  EXPECT_EQ(Object(manager->GetCurrentEngine()), lum);
  EXPECT_EQ(manager->SetCurrentEngine("NYXEngine"), S_OK);
  EXPECT_EQ(Object(manager->GetCurrentEngine()), nyx);
  EXPECT_EQ(VORObject::LiveCount("LUMEngine"), 1);
  EXPECT_EQ(VORObject::LiveCount("NYXEngine"), 1);

  // The three handles.
  EXPECT_EQ(Object(VORPdiEngineManager::_lumEngine), lum);
  EXPECT_EQ(Object(VORPdiEngineManager::_nyxEngine), nyx);
  // The last selection was NYX, so the current handle and the NYX handle refer to one object.
  EXPECT_EQ(Object(VORPdiEngineManager::_currentEngine), nyx);
}

TEST_F(EngineManagerTest, UnknownNamesFailAndDropTheCurrentEngine) {
  VORIPdiEngineManager_var manager = Manager();
  ASSERT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  const VORBaseUnknown* lum = Object(manager->GetCurrentEngine());
  // Names match exactly: a different case or a trailing space makes an unknown name. The first one
  // drops LUM as the current engine, and the following ones leave none current.
  for (const char* name : {"lumengine", "LUMENGINE", "LUMEngine ", "Other", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(manager->SetCurrentEngine(name), E_FAIL);
    EXPECT_FALSE(manager->GetCurrentEngine());
    EXPECT_FALSE(VORPdiGetCurrentEngine());
    EXPECT_EQ(VORObject::LiveCount(name), 0); // nothing kept of an unknown name
  }
  // The LUM object was kept and comes back.
  EXPECT_EQ(VORObject::LiveCount("LUMEngine"), 1);
  // A failed selection clears only the current handle, so selecting LUM again returns the very
  // object from before.
  ASSERT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);
  EXPECT_EQ(Object(manager->GetCurrentEngine()), lum);
}

TEST_F(EngineManagerTest, AnEngineWithoutAutomationFaceIsNotKeptAndIsTriedAgain) {
  VORIPdiEngineManager_var manager = Manager();
  // The library's registrations gone, the manager already made stays usable.
  VORDictionary::UnregisterFramework("VORTrellanIntegration");
  // An engine object without its automation interface counts as a failure, and it is released at
  // once instead of being stored in the NYX handle.
  EXPECT_EQ(manager->SetCurrentEngine("NYXEngine"), E_FAIL);
  EXPECT_FALSE(VORPdiEngineManager::_nyxEngine);
  EXPECT_EQ(VORObject::LiveCount("NYXEngine"), 0);

  // Unloading and loading restores the registrations. The selection then works, so the failed
  // attempt was not remembered.
  VORPdiServicesUnload();
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(Manager()->SetCurrentEngine("NYXEngine"), S_OK);
  EXPECT_EQ(VORObject::LiveCount("NYXEngine"), 1);
}

TEST_F(EngineManagerTest, TheCurrentEngineIsReachedThroughItsPdmInterface) {
  ASSERT_EQ(Manager()->SetCurrentEngine("NYXEngine"), S_OK);
  VORIPdiEngineInt_var engine = VORPdiGetCurrentEngine();
  ASSERT_TRUE(engine);
  // The PDM interface and the automation interface belong to the same object; the entry point only
  // reaches it through another face.
  EXPECT_EQ(engine->GetImpl(), Object(Manager()->GetCurrentEngine()));
  // Drops what was recorded earlier, so the single call counted below can only be RefreshInfo.
  VORPdiEngineRecorder::ClearCalls();
  engine->RefreshInfo();
  ASSERT_EQ(VORPdiEngineRecorder::Calls().size(), 1u);
  EXPECT_EQ(VORPdiEngineRecorder::Calls()[0].engine, "NYXEngine");

  // Without a session there is no manager, so no engine.
  VORSession::Delete_Session();
  EXPECT_FALSE(VORPdiGetCurrentEngine());
}

TEST_F(EngineManagerTest, HandlesOutliveTheManagerButNotTheLibrary) {
  ASSERT_EQ(Manager()->SetCurrentEngine("LUMEngine"), S_OK);
  ASSERT_EQ(Manager()->SetCurrentEngine("NYXEngine"), S_OK);
  // The manager dies with the session: no engine is current, both stay.
  VORSession::Delete_Session();
  // Losing the manager clears only the current handle; the engine objects live on in the other
  // two, which belong to the process.
  EXPECT_FALSE(VORPdiEngineManager::_currentEngine);
  EXPECT_TRUE(VORPdiEngineManager::_lumEngine);
  EXPECT_TRUE(VORPdiEngineManager::_nyxEngine);

  // A new session's manager finds the same engines.
  ASSERT_NE(VORSession::Create_Session("again"), nullptr);
  // Read from the static handle before anything is selected, so the comparison shows that the new
  // manager took over the existing engine.
  const VORBaseUnknown* lum = Object(VORPdiEngineManager::_lumEngine);
  ASSERT_EQ(Manager()->SetCurrentEngine("LUMEngine"), S_OK);
  EXPECT_EQ(Object(Manager()->GetCurrentEngine()), lum);

  // Unloading the library releases all three handles, and the live counts of 0 show that nothing
  // else still holds the engines.
  VORPdiServicesUnload();
  EXPECT_FALSE(VORPdiEngineManager::_currentEngine);
  EXPECT_FALSE(VORPdiEngineManager::_lumEngine);
  EXPECT_FALSE(VORPdiEngineManager::_nyxEngine);
  EXPECT_EQ(VORObject::LiveCount("LUMEngine"), 0);
  EXPECT_EQ(VORObject::LiveCount("NYXEngine"), 0);
  // Registrations are shared by the process, so the library is loaded again for whatever runs
  // after this test.
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
}

TEST_F(EngineManagerTest, TheAutomationEngineStartsAndDrivesItsOwnEngine) {
  VORIPdiEngineManager_var manager = Manager();
  ASSERT_EQ(manager->SetCurrentEngine("NYXEngine"), S_OK);
  // This handle keeps NYX reachable after LUM becomes current, so the calls below can address an
  // engine that is not the current one.
  VORIAPdiEngine_var nyx = manager->GetCurrentEngine();
  ASSERT_EQ(manager->SetCurrentEngine("LUMEngine"), S_OK);

  // Starting NYX while LUM is current makes NYX current.
  VORPdiEngineRecorder::SetResult("Initialize", S_FALSE);
  // The engine's S_FALSE comes back unchanged, and the recorded call shows that NYX received it
  // together with both texts.
  EXPECT_EQ(nyx->Initialize(VORAutoBSTR("user"), VORAutoBSTR("project")), S_FALSE);
  EXPECT_STREQ(CurrentName(), "NYXEngine");
  auto init = VORPdiEngineRecorder::CallsOf("Initialize");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].engine, "NYXEngine");
  EXPECT_EQ(init[0].text1, "user");
  EXPECT_EQ(init[0].text2, "project");

  // put_UseUI answers 0 whatever the engine says, and passes 1 or 0.
  VORPdiEngineRecorder::SetResult("SetUI", E_FAIL);
  EXPECT_EQ(nyx->put_UseUI(0), S_OK);
  // Any value other than 0 is passed on as 1, so 7 arrives at the engine as 1.
  EXPECT_EQ(nyx->put_UseUI(7), S_OK);
  auto setUI = VORPdiEngineRecorder::CallsOf("SetUI");
  ASSERT_EQ(setUI.size(), 2u);
  EXPECT_EQ(setUI[0].number1, 0);
  EXPECT_EQ(setUI[1].number1, 1);

  // Starts at a value the getters do not give, so a flag left unwritten would be noticed. The
  // engine's 5 is read back as 1.
  unsigned char flag = 9;
  VORPdiEngineRecorder::SetUseUI(5);
  EXPECT_EQ(nyx->get_UseUI(flag), S_OK);
  EXPECT_EQ(flag, 1);
  VORPdiEngineRecorder::SetInitialized(0);
  EXPECT_EQ(nyx->get_IsInitialized(flag), S_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(nyx->Reserved(), E_NOTIMPL);

  VORIVBExtension_var extension(nyx.get());
  ASSERT_TRUE(extension);
  // The object is handed out through a raw pointer with a reference of its own, which the test has
  // to give back with Release at the end.
  VORIAPdiEngine* automation = nullptr;
  EXPECT_EQ(extension->GetAutomationObject(automation), S_OK);
  ASSERT_NE(automation, nullptr);
  EXPECT_EQ(automation->GetImpl(), nyx->GetImpl());
  automation->Release();
}

} // namespace
