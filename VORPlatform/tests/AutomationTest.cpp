// The host's automation layer: automation strings, variant conversions, the
// base operations and the automation face of documents.
#include "VORApplicationFrame.h"
#include "VORBaseObject.h"
#include "VORIADocument.h"
#include "VORHostTestFixture.h"
#include "VORVariant.h"
#include "VORWorkspace.h"

#include <climits>
#include <stdexcept>
#include <string>

namespace {

class AutomationTest : public VORHostTest {};

std::string Text(VORBSTR text) {
  VORUnicodeString string;
  string.BuildFromBSTR(text);
  VORSysFreeString(text);
  return string.str();
}

TEST_F(AutomationTest, StringsRoundTripAndBelongToTheCaller) {
  long before = VORBSTRLiveCount();
  for (const char* text : {"", "plain", "Kolben – Ø 80", "\xF0\x9F\x94\xA9 bolt"}) {
    VORBSTR converted = nullptr;
    ASSERT_EQ(VORUnicodeString(text).ConvertToBSTR(&converted), S_OK);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(VORBSTRLiveCount(), before + 1);
    EXPECT_EQ(Text(converted), text);
  }
  // The length counts UTF-16 units (a character outside the basic plane takes two).
  VORAutoBSTR bolt("\xF0\x9F\x94\xA9");
  EXPECT_EQ(VORSysStringLen(bolt), 2u);
  EXPECT_EQ(VORSysStringLen(nullptr), 0u);
  // A null string reads as empty; malformed UTF-8 becomes a replacement character.
  VORUnicodeString fromNull("x");
  fromNull.BuildFromBSTR(nullptr);
  EXPECT_TRUE(fromNull.IsEmpty());
  VORAutoBSTR broken("a\xC3");
  EXPECT_EQ(VORSysStringLen(broken), 2u);
  EXPECT_EQ(VORUnicodeString("x").ConvertToBSTR(nullptr), E_INVALIDARG);
  EXPECT_EQ(VORBSTRLiveCount(), before + 2);
}

TEST_F(AutomationTest, VariantsConvertOrAreRefused) {
  struct Case {
    VORVariant value;
    bool converts;
    int integer;
  };
  const Case cases[] = {
      {VORVariant(3), true, 3},
      {VORVariant(-7L), true, -7},
      {VORVariant(2.0), true, 2},
      {VORVariant(" 12 "), true, 12},
      {VORVariant("+4"), true, 4},
      {VORVariant(2.5), false, 0},
      {VORVariant(static_cast<long>(INT_MAX) + 1), false, 0},
      {VORVariant(1e12), false, 0},
      {VORVariant("12a"), false, 0},
      {VORVariant("+-5"), false, 0},
      {VORVariant("++5"), false, 0},
      {VORVariant("-2147483648"), true, INT_MIN},
      {VORVariant("2147483648"), false, 0},
      {VORVariant(static_cast<double>(INT_MIN)), true, INT_MIN},
      {VORVariant(""), false, 0},
      {VORVariant(), false, 0},
  };
  for (const Case& c : cases) {
    int out = -99;
    HRESULT hr = ConvertVariant(c.value, out);
    EXPECT_EQ(hr, c.converts ? S_OK : E_INVALIDARG) << c.integer;
    EXPECT_EQ(out, c.converts ? c.integer : -99);
  }
  VORUnicodeString text;
  EXPECT_EQ(ConvertVariant(VORVariant(42), text), S_OK);
  EXPECT_EQ(text, "42");
  EXPECT_EQ(ConvertVariant(VORVariant("name"), text), S_OK);
  EXPECT_EQ(text, "name");
  EXPECT_EQ(ConvertVariant(VORVariant(), text), E_INVALIDARG);
  EXPECT_EQ(text, "name");
}

TEST_F(AutomationTest, DocumentsOfferTheirAutomationFace) {
  VORWorkspace ws(Workspace());
  ws.Part("bracket");
  VORDocument* document = ws.Open("bracket.vorpart");
  VORIADocument_var automation(document);
  ASSERT_TRUE(automation);
  VORBSTR text = nullptr;
  ASSERT_EQ(automation->get_FullName(text), S_OK);
  EXPECT_EQ(Text(text), ws.Path("bracket.vorpart"));
  ASSERT_EQ(automation->get_Path(text), S_OK);
  EXPECT_EQ(Text(text), Workspace().string());
  unsigned char flag = 9;
  EXPECT_EQ(automation->get_Saved(flag), S_OK);
  EXPECT_EQ(flag, 1);
  document->SetDirty();
  EXPECT_EQ(automation->get_Saved(flag), S_OK);
  EXPECT_EQ(flag, 0);

  // The base operations: the name is the file name until one is given.
  ASSERT_EQ(automation->get_Name(text), S_OK);
  EXPECT_EQ(Text(text), "bracket.vorpart");
  EXPECT_EQ(automation->put_Name(VORAutoBSTR("")), E_INVALIDARG);
  EXPECT_EQ(automation->put_Name(VORAutoBSTR("Bracket")), S_OK);
  ASSERT_EQ(automation->get_Name(text), S_OK);
  EXPECT_EQ(Text(text), "Bracket");
  VORBaseUnknown* item = nullptr;
  ASSERT_EQ(automation->GetItem(VORAutoBSTR("VORIADocument"), item), S_OK);
  VORBaseUnknown_var held = VORBaseUnknown_var::Adopt(item);
  EXPECT_EQ(VORIADocument_var(held.get()), automation);
  EXPECT_EQ(automation->GetItem(VORAutoBSTR("VORINothing"), item), E_FAIL);
  EXPECT_EQ(item, nullptr);

  // The application and the parent exist only with the user interface.
  VORIAApplication* application = nullptr;
  EXPECT_EQ(automation->get_Application(application), E_FAIL);
  VORApplicationFrame::CreateFrame();
  ASSERT_EQ(automation->get_Application(application), S_OK);
  VORIAApplication_var app = VORIAApplication_var::Adopt(application);
  EXPECT_EQ(app.get(), static_cast<VORIAApplication*>(VORApplicationFrame::GetFrame()));
  VORBaseUnknown* parent = nullptr;
  ASSERT_EQ(automation->get_Parent(parent), S_OK);
  held = VORBaseUnknown_var::Adopt(parent);
  EXPECT_EQ(VORIAApplication_var(held.get()), app);
}

TEST_F(AutomationTest, ExitHooksSeeEachCallAndItsResult) {
  std::vector<std::string> seen;
  VORSetAutomationExit([&](const VORAutomationCall& call) {
    seen.push_back((call.after ? "after " : "before ") + call.operation);
  });
  HRESULT hr = VORAutomationForward(nullptr, "VORIATest", "Run", [&] {
    seen.push_back("call");
    return E_ACCESSDENIED;
  });
  EXPECT_EQ(hr, E_ACCESSDENIED);
  EXPECT_EQ(seen, (std::vector<std::string>{"before Run", "call", "after Run"}));
  ASSERT_EQ(VORAutomationCalls().size(), 2u);
  EXPECT_EQ(VORAutomationCalls()[1].result, E_ACCESSDENIED);
  EXPECT_EQ(VORAutomationCalls()[1].interfaceName, "VORIATest");
  // Platform unload forgets the plugged function and the calls.
  VORPlatformUnload();
  ASSERT_EQ(VORPlatformLoad(), S_OK);
  EXPECT_TRUE(VORAutomationCalls().empty());
  ExitBeforeCall(nullptr, "VORIATest", "Again");
  EXPECT_EQ(seen.size(), 3u);
}

// Malformed UTF-8 never decodes to a character that the bytes only pretend
// to hold (an overlong "/" or NUL); embedded NULs survive both ways.
TEST_F(AutomationTest, StringsRefuseOverlongFormsAndKeepNuls) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong "/"
      {"\xC0\x80", u"\uFFFD\uFFFD"},           // overlong NUL
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"}, // overlong "/" in three bytes
      {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
      {"\xC2\xA0", u"\u00A0"},                 // the shortest two-byte form
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    VORAutoBSTR text(c.utf8);
    EXPECT_EQ(std::u16string(text, VORSysStringLen(text)), c.wide) << c.utf8;
  }
  // A lone surrogate comes back as a replacement character, a NUL as a NUL.
  const char16_t lone[] = {u'x', 0xD800, 0, u'y'};
  VORBSTR wide = VORSysAllocStringLen(lone, 4);
  EXPECT_EQ(Text(wide), std::string("x\xEF\xBF\xBD\0y", 6));
  EXPECT_EQ(VORSysAllocStringLen(nullptr, std::size_t(1) << 40), nullptr);
}

// A plugged exit that throws does not stop the call nor leave the automation
// layer; a host that never reads the calls does not keep them without end.
TEST_F(AutomationTest, ExitHooksThatThrowOrRunLongAreContained) {
  VORSetAutomationExit([](const VORAutomationCall& call) {
    if (call.after) throw std::runtime_error("exit failed");
    throw 7;
  });
  int calls = 0;
  HRESULT hr = E_FAIL;
  EXPECT_NO_THROW(hr = VORAutomationForward(nullptr, "VORIATest", "Run", [&] {
                    ++calls;
                    return S_FALSE;
                  }));
  EXPECT_EQ(hr, S_FALSE);
  EXPECT_EQ(calls, 1);
  VORSetAutomationExit(nullptr);
  VORClearAutomationCalls();
  for (int i = 0; i < 200000; ++i)
    ExitBeforeCall(nullptr, "VORIATest", "Many");
  EXPECT_LE(VORAutomationCalls().size(), 100000u);
  EXPECT_GE(VORAutomationCalls().size(), 1000u);
  ExitAfterCall(nullptr, "VORIATest", "Last", E_ACCESSDENIED);
  EXPECT_EQ(VORAutomationCalls().back().operation, "Last");
}

} // namespace
