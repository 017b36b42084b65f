// The printing framework: sheets printed to PDF and CGM files, multi-page
// prints, and rights management.
#include "VORDrawing.h"
#include "VORPrintFileReader.h"
#include "VORPrinting.h"
#include "VORPublishSettings.h"
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <cmath>
#include <memory>

namespace {

// Points per millimetre, from 72 points and 25.4 mm to the inch: 420 mm is about 1190.55 points.
constexpr double kPt = 72.0 / 25.4;

class PrintingTest : public VORHostTest {
protected:
  // Prepares one drawing for every test: _sheets[0] is "Main", an A3 sheet with a view of a box,
  // and _sheets[1] is "Wide", an empty sheet of 500 by 100 mm.
  void SetUp() override {
    VORHostTest::SetUp();
    _ws = std::make_unique<VORWorkspace>(Workspace());
    _ws->Part("block", {{"geometry", {{"shapes", {{{"shape", "box"}, {"size", {10, 20, 30}}}}}}}});
    nlohmann::json a3 =
        VORWorkspace::Sheet("Main", {VORWorkspace::View("Front", {"block.vorpart"})});
    a3["size"] = "A3";
    nlohmann::json custom = VORWorkspace::Sheet("Wide");
    custom["size"] = {500, 100};
    _ws->Drawing("plan", {a3, custom});
    VORDocument* plan = _ws->Open("plan.vordrawing");
    ASSERT_TRUE(plan);
    _sheets = plan->GetDrawing()->Sheets();
  }
  std::string Read(const std::string& name) {
    std::string bytes;
    // A fatal assertion cannot be used in a function that returns a value, so a failed read is
    // reported here and the caller goes on with an empty string.
    EXPECT_EQ(VORReadFile(_ws->Path(name), bytes), S_OK) << name;
    return bytes;
  }
  std::unique_ptr<VORWorkspace> _ws;
  std::vector<VORDrwSheet*> _sheets;
};

TEST_F(PrintingTest, ASheetPrintsToAPdfPageOfTheFormsSize) {
  VORPrintFileDevice device(_ws->Path("one.pdf"), "PDF");
  VORPrintParameters parameters;
  parameters.GetCurrentForm().SetSize(420, 297);
  ASSERT_EQ(device.Print(_sheets[0], parameters), 1) << device.LastError().str();
  auto pages = VORPdfPageSizes(Read("one.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].first, 420 * kPt, 0.01);
  EXPECT_NEAR(pages[0].second, 297 * kPt, 0.01);
}

TEST_F(PrintingTest, AMultiPageImageGivesOnePagePerSheetAtItsOwnSize) {
  VORPrintFileDevice device(_ws->Path("all.pdf"), "PDF");
  VORPrintParameters parameters;
  // With this set each page takes the size of its own sheet instead of the form's; the form is
  // left untouched here.
  parameters.SetImageFormatUse(1);
  VORVar<VORPrintMultiPageImage> pages(new VORPrintMultiPageImage);
  // The sheets are added in reverse so that the page order is seen to follow the adding order, not
  // the order in the drawing.
  pages->AddImage(_sheets[1], parameters);
  pages->AddImage(_sheets[0], parameters);
  ASSERT_EQ(device.Print(pages.get(), parameters), 1) << device.LastError().str();
  auto sizes = VORPdfPageSizes(Read("all.pdf"));
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_NEAR(sizes[0].first, 500 * kPt, 0.01);
  EXPECT_NEAR(sizes[0].second, 100 * kPt, 0.01);
  EXPECT_NEAR(sizes[1].first, 420 * kPt, 0.01);
}

TEST_F(PrintingTest, ACgmHoldsOneMetafileOfOnePicture) {
  struct Case {
    const char* options;
    int version;
  };
  // The second case shows that the version is found even when another word comes before it in the
  // options.
  for (const Case& c : {Case{"V3", 3}, Case{"BRASK V4", 4}}) {
    VORPrintFileDevice device;
    device.SetFile(VORPrintStream(_ws->Path("main.cgm"), "CGM", c.options));
    VORPrintParameters parameters;
    parameters.GetCurrentForm().SetSize(420, 297);
    ASSERT_EQ(device.Print(_sheets[0], parameters), 1) << device.LastError().str();
    std::vector<VORCgmElement> elements;
    ASSERT_TRUE(VORReadCgm(Read("main.cgm"), elements));
    // Checked before front() and back(), which are undefined on an empty vector.
    ASSERT_GE(elements.size(), 6u);
    EXPECT_EQ(elements.front().cls, 0);
    EXPECT_EQ(elements.front().id, 1); // BEGIN METAFILE
    EXPECT_EQ(elements.back().cls, 0);
    EXPECT_EQ(elements.back().id, 2); // END METAFILE
    int pictures = 0, polylines = 0, texts = 0;
    for (const VORCgmElement& e : elements) {
      // Each comparison adds 1 or 0 to its counter. Class 0 element 3 begins a picture; in class
      // 4, element 1 is a polyline and element 4 a text.
      pictures += e.cls == 0 && e.id == 3;
      polylines += e.cls == 4 && e.id == 1;
      if (e.cls == 4 && e.id == 4) {
        ++texts;
        // Adding 100 packs two checks into one number: the 102 expected below means two texts,
        // exactly one of which contains "Main".
        if (e.params.find("Main") != std::string::npos) texts += 100;
      }
      if (e.cls == 1 && e.id == 1) {
        // Integers are stored in two bytes with the high byte first, so version 3 is the bytes 0
        // and 3.
        EXPECT_EQ(e.params, std::string({0, char(c.version)}));
      }
      if (e.cls == 2 && e.id == 6) { // VDC EXTENT: the paper in tenths of millimetres
        // Two corners of two coordinates each: 0, 0 and then 4200, 2970. 4200 is split into the
        // bytes 16 and 104, 2970 into 11 and 154.
        EXPECT_EQ(e.params, std::string({0, 0, 0, 0, char(4200 >> 8), char(4200 & 0xff),
                                         char(2970 >> 8), char(2970 & 0xff)}));
      }
    }
    EXPECT_EQ(pictures, 1);
    // Frame, title block and the view's outline; the sheet's and the view's names.
    EXPECT_GE(polylines, 3);
    EXPECT_EQ(texts, 102);
  }
}

TEST_F(PrintingTest, NothingIsWrittenWithoutAStreamOrAuthorisation) {
  VORPrintParameters parameters;
  VORPrintFileDevice none;
  EXPECT_EQ(none.Print(_sheets[0], parameters), 0);
  VORPrintFileDevice unknown(_ws->Path("x.svg"), "SVG");
  EXPECT_EQ(unknown.Print(_sheets[0], parameters), 0);
  VORPrintFileDevice device(_ws->Path("x.pdf"), "PDF");
  EXPECT_EQ(device.Print(nullptr, parameters), 0);
  VOROmbDRMAccessServices::SetActive(true);
  EXPECT_EQ(device.Print(_sheets[0], parameters), 0);
  EXPECT_EQ(device.LastError(), "publishing is not authorised");
  // This has to be checked before the authorisation, because the print after it writes that very
  // file.
  EXPECT_FALSE(VORFileExists(_ws->Path("x.pdf")));
  VORPrintDRMStatusManager::AuthorizePublishing();
  // The same device now succeeds, so an earlier refusal does not stick to it.
  EXPECT_EQ(device.Print(_sheets[0], parameters), 1);
  EXPECT_FALSE(VORFileExists(_ws->Path("x.svg")));
}

TEST_F(PrintingTest, PapersNoReaderTakesAreRefused) {
  // PDF pages take 3 to 14400 points a side, CGM pictures 1 to 3000 mm.
  struct Case {
    double width, height;
    bool pdf, cgm;
  };
  // At 72 points to 25.4 mm, 6000 mm is about 17008 points and too long for a PDF, while 5000 mm
  // is about 14173 and fits, though it is beyond the CGM limit. 1.1 mm is about 3.1 points, just
  // above the lower PDF limit. NaN fails every comparison, so a test for "too small or too large"
  // alone would let it through.
  const Case cases[] = {
      {1e300, 1e300, false, false},      {1e-300, 1e-300, false, false}, {0.5, 100, false, false},
      {6000, 100, false, false},         {5000, 100, true, false},       {1.1, 1.1, true, true},
      {std::nan(""), 100, false, false},
  };
  for (const Case& c : cases) {
    for (const char* format : {"PDF", "CGM"}) {
      const std::string file = std::string("odd.") + format;
      // The cases share one file name per format; a file left by an accepted size would make a
      // later refusal look like a print.
      std::filesystem::remove(_ws->Path(file));
      VORPrintFileDevice device(_ws->Path(file), format);
      VORPrintParameters parameters;
      parameters.GetCurrentForm().SetSize(c.width, c.height);
      const bool wanted = std::string(format) == "PDF" ? c.pdf : c.cgm;
      EXPECT_EQ(device.Print(_sheets[0], parameters), wanted ? 1 : 0)
          << format << " " << c.width << " x " << c.height;
      EXPECT_EQ(VORFileExists(_ws->Path(file)), wanted) << format << " " << c.width;
      if (!wanted) {
        EXPECT_NE(device.LastError().str().find("cannot be made"), std::string::npos);
      }
    }
  }
}

TEST_F(PrintingTest, ASheetShowingMoreShapesThanAScenePrintsNothing) {
  // 2^13 boxes a view: two views are within a scene's limit, three are not.
  const std::string below = _ws->Nested("level", 13, 2, "block.vorpart");
  std::vector<nlohmann::json> views;
  for (const char* name : {"One", "Two", "Three"})
    views.push_back(VORWorkspace::View(name, {below}));
  // Made while the list holds all three views; the last is dropped afterwards for the smaller
  // sheet.
  nlohmann::json three = VORWorkspace::Sheet("Three", views);
  views.pop_back();
  nlohmann::json two = VORWorkspace::Sheet("Two", views);
  // The smaller sheet goes first, so sheets[0] is expected to print and sheets[1] to be refused.
  _ws->Drawing("busy", {two, three});
  VORDocument* busy = _ws->Open("busy.vordrawing");
  ASSERT_TRUE(busy);
  const auto& sheets = busy->GetDrawing()->Sheets();
  for (const char* format : {"PDF", "CGM"}) {
    VORPrintParameters parameters;
    parameters.SetImageFormatUse(1);
    VORPrintFileDevice fits(_ws->Path(std::string("two.") + format), format);
    EXPECT_EQ(fits.Print(sheets[0], parameters), 1) << format << fits.LastError().str();
    VORPrintFileDevice over(_ws->Path(std::string("three.") + format), format);
    EXPECT_EQ(over.Print(sheets[1], parameters), 0) << format;
    EXPECT_FALSE(VORFileExists(_ws->Path(std::string("three.") + format))) << format;
  }
}

} // namespace
