// Previews of documents and of files, drawing exports and layout files.
#include "VORPdiPreviewServices.h"

#include "VORDocumentServices.h"
#include "VORPixelImage.h"
#include "VORPrintFileReader.h"
#include "VORPrinting.h"
#include "VORPublishSettings.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORVisuCache.h"
#include "VORVisualisation.h"
#include "VORWorkspace.h"

#include <clocale>
#include <memory>
#include <set>

// Gives the tests the drawing export and the sheet file naming directly, without the choice
// between export and host save that CreateDocumentPreview makes first.
class VORPdiPreviewServicesTestPeer {
public:
  static HRESULT Export(const VORDocument* document, const VORUnicodeString& path,
                        const VORUnicodeString& format) {
    return VORPdiPreviewServices::VORPdiDrawingSaveAsGraphicFormat(document, path, format);
  }
  static VORUnicodeString SheetFile(const VORUnicodeString& path, const VORUnicodeString& name) {
    // A marker value: if the call did not write its output, this text would come back. The empty
    // result expected for an empty path therefore proves that the output was set.
    VORUnicodeString out = "left alone";
    VORPdiPreviewServices::GetFileNameForSheet(path, name, out);
    return out;
  }
};

namespace {

using json = nlohmann::json;
using Peer = VORPdiPreviewServicesTestPeer;
// Points per millimetre, from 72 points and 25.4 mm to the inch. An A3 width of 420 mm becomes 420
// * 72 / 25.4, about 1190.55 points.
constexpr double kPt = 72.0 / 25.4;

class PreviewServicesTest : public VORTest {
protected:
  // Made on first use and then shared by the helpers of one test; gtest builds a new fixture
  // object for each test, so nothing carries over.
  VORWorkspace& Ws() {
    if (!_ws) _ws = std::make_unique<VORWorkspace>(Workspace());
    return *_ws;
  }
  // Writes the part without opening it, which the descriptor tests need: they start from a file
  // that is not loaded in the session.
  void WriteBoxPart(const std::string& name) {
    Ws().Part(name,
              {{"geometry",
                {{"color", "#cc6633"}, {"shapes", {{{"shape", "box"}, {"size", {4, 5, 6}}}}}}}});
  }
  VORDocument* BoxPart(const std::string& name) {
    WriteBoxPart(name);
    return Ws().Open(name + ".vorpart");
  }
  // A drawing of sheets given as (name, size) and marked current by index.
  VORDocument* Plan(std::vector<std::pair<std::string, json>> sheets, int current = -1) {
    // The default index of -1 matches no sheet, so none is marked current. A size is passed on as
    // JSON, either a paper name such as "A3" or a pair in millimetres such as {500, 100}.
    std::vector<json> list;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      json sheet = VORWorkspace::Sheet(sheets[i].first);
      sheet["size"] = sheets[i].second;
      if (int(i) == current) sheet["current"] = true;
      list.push_back(sheet);
    }
    Ws().Drawing("x", list);
    return Ws().Open("x.vordrawing");
  }
  // A snapshot of the workspace, subfolders included, taken before and after a call to show what
  // it wrote. The set keeps the paths sorted, so lists built from it have a fixed order.
  std::set<std::string> Files() {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Workspace()))
      files.insert(entry.path().string());
    return files;
  }
  std::vector<std::pair<double, double>> Pages(const std::string& name) {
    std::string bytes;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works in void functions
    // only. After a failed read the page list comes from whatever bytes were read.
    EXPECT_EQ(VORReadFile(Ws().Path(name), bytes), S_OK) << name;
    return VORPdfPageSizes(bytes);
  }
  static VORIFileDescriptor_var Descriptor(const std::string& path) {
    VORxPDMInternalDescriptor* descriptor = nullptr;
    EXPECT_EQ(VORxPDMInternalDescriptor::CreateFileDescriptor(path, descriptor), S_OK);
    VORIFileDescriptor_var held(descriptor);
    // The descriptor arrives with a reference for the caller, and held has taken its own;
    // releasing the first leaves held as the owner that is returned.
    if (descriptor) descriptor->Release();
    return held;
  }
  std::unique_ptr<VORWorkspace> _ws;
};

// The ASSERT below leaves this helper but not the test that called it, so a missing picture is
// reported and the test goes on.
void ExpectPicture(const std::string& path) {
  VORPixelImage* image = nullptr;
  ASSERT_EQ(VORPixelImage::Load(path, image), S_OK) << path;
  // Adopt takes over the reference that Load handed out, so unlike in Descriptor there is no
  // Release to make.
  VORPixelImage_var held = VORPixelImage_var::Adopt(image);
  EXPECT_EQ(image->Width(), 756);
  EXPECT_EQ(image->Height(), 506);
  // The size alone would also fit an empty canvas; a count of more than 20 colours needs something
  // drawn on it.
  EXPECT_GT(image->CountColors(), 20) << path << " looks blank";
}

TEST_F(PreviewServicesTest, RasterPreviewsArePicturesOfThePreviewSize) {
  VORDocument* part = BoxPart("a");
  ASSERT_TRUE(part);
  // With the document's own picture, then rasterising its representation.
  for (bool stored : {true, false}) {
    VORDocumentPreviewSettings::SetStoredPreviews(stored);
    for (const char* format : {"jpg", "bmp", "tif", "png"}) {
      std::string path = Ws().Path(std::string("a.vorpart.") + format);
      // Without this the second pass could find the file of the first and succeed although nothing
      // new was written.
      std::filesystem::remove(path);
      ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, format), S_OK) << format;
      ExpectPicture(path);
    }
  }
  // A drawing's picture is its current sheet.
  VORDocumentPreviewSettings::SetStoredPreviews(true);
  Ws().Drawing("plan", {VORWorkspace::Sheet("Main", {VORWorkspace::View("Front", {"a.vorpart"})})});
  VORDocument* plan = Ws().Open("plan.vordrawing");
  ASSERT_TRUE(plan);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(plan, "png"), S_OK);
  ExpectPicture(Ws().Path("plan.vordrawing.png"));
}

TEST_F(PreviewServicesTest, NoPictureOrNoFileIsAFailure) {
  // The file is written with no content given, so the document opens but has nothing to show or to
  // rasterise.
  Ws().Write("notes.model");
  VORDocument* model = Ws().Open("notes.model");
  ASSERT_TRUE(model);
  // No picture and no representation.
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(model, "png"), E_FAIL);
  EXPECT_FALSE(VORFileExists(Ws().Path("notes.model.png")));
  // A picture that cannot be written.
  VORDocument* part = BoxPart("a");
  // A folder already stands where the picture should go, so the write fails although the picture
  // itself can be made.
  std::filesystem::create_directory(Ws().Path("a.vorpart.jpg"));
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, "jpg"), E_FAIL);
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(nullptr, "jpg"), E_FAIL);
}

TEST_F(PreviewServicesTest, FormatsThatAreNotANameWriteNothing) {
  VORDocument* part = BoxPart("a");
  ASSERT_TRUE(part);
  // The format becomes the end of the output file name, so one with a separator, dot, space or
  // control character has to be refused before a path is built from it. Both overloads are asked,
  // and the snapshot shows that neither left a file or folder in the workspace.
  const std::set<std::string> before = Files();
  for (const char* format :
       {"", "..", "../png", "sub/png", "a\\b", "p.ng", "png ", "pn\ng", "\x01"}) {
    EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, format), E_FAIL) << format;
    EXPECT_EQ(
        VORPdiPreviewServices::CreateDocumentPreview(Descriptor(Ws().Path("a.vorpart")), format),
        E_FAIL)
        << format;
  }
  EXPECT_EQ(Files(), before);
}

TEST_F(PreviewServicesTest, VisualisationFilesAreWrittenFromTheRootWhileAttached) {
  VORDocument* part = BoxPart("a");
  ASSERT_TRUE(part);
  VORVisManager* manager = VORVisManager::GetVisManager();
  struct Case {
    const char* format;
    const char* start;
  };
  for (const Case& c : {Case{"hcg", "HCG 1\n"}, Case{"hsf", "HSF1"}}) {
    int made = manager->AttachmentsMade();
    ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, c.format), S_OK);
    // One more attachment made and none left open: the root was attached exactly once for the file
    // and detached again before the call returned.
    EXPECT_EQ(manager->AttachmentsMade(), made + 1);
    EXPECT_EQ(manager->AttachmentCount(), 0);
    std::string bytes;
    ASSERT_EQ(VORReadFile(Ws().Path(std::string("a.vorpart.") + c.format), bytes), S_OK);
    // rfind with position 0 can match at the very start only, so this is a prefix test that does
    // not search the rest of the file.
    EXPECT_EQ(bytes.rfind(c.start, 0), 0u) << c.format;
  }
}

TEST_F(PreviewServicesTest, OtherFormatsAreSavedByTheHost) {
  VORDocument* part = BoxPart("a");
  ASSERT_TRUE(part);
  struct Case {
    const char* format;
    const char* start;
  };
  // Only the first bytes are compared. They tell which kind of file was written without fixing the
  // rest of its content.
  for (const Case& c : {Case{"wrl", "#VRML V2.0 utf8"}, Case{"3dmap", "{"}, Case{"cgr", "{"},
                        Case{"pdf", "%PDF-"}}) {
    ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, c.format), S_OK) << c.format;
    std::string bytes;
    ASSERT_EQ(VORReadFile(Ws().Path(std::string("a.vorpart.") + c.format), bytes), S_OK);
    EXPECT_EQ(bytes.rfind(c.start, 0), 0u) << c.format;
  }
  // A part's PDF is the host's one page, never the drawing export.
  EXPECT_EQ(Pages("a.vorpart.pdf").size(), 1u);
  // What the host cannot save fails with its answer.
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, "VORPSLayout"), E_NOTIMPL);
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, "cgm"), E_NOTIMPL);
}

TEST_F(PreviewServicesTest, CgrIsCopiedFromTheCacheWhenItHoldsACurrentFile) {
  VORDocument* part = BoxPart("a");
  ASSERT_TRUE(part);
  VORCacheSetting::SetCacheFolder(Ws().Path("cache"));
  std::filesystem::create_directories(Ws().Path("cache"));
  // The host's own cgr starts with "{", so this text in the output can only come from the cached
  // file. The bytes thus show which of the two ways was taken.
  ASSERT_EQ(VORWriteFileAtomic(VORCacheSetting::CachePath(part->StorageName(), "cgr"), "cached"),
            S_OK);
  std::string bytes;
  // Cache mode 2 is not 1: the host saves.
  VORCacheSetting::SetActivationMode(2);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, "cgr"), S_OK);
  ASSERT_EQ(VORReadFile(Ws().Path("a.vorpart.cgr"), bytes), S_OK);
  EXPECT_EQ(bytes.rfind("{", 0), 0u);
  // Same document and same cache file as before; the mode is the one thing that changes, so it
  // alone decides for the copy. The copy also replaces the file left by the host's save.
  VORCacheSetting::SetActivationMode(1);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(part, "cgr"), S_OK);
  ASSERT_EQ(VORReadFile(Ws().Path("a.vorpart.cgr"), bytes), S_OK);
  EXPECT_EQ(bytes, "cached");
}

TEST_F(PreviewServicesTest, SheetFileNames) {
  struct Case {
    const char* path;
    const char* sheet;
    const char* file;
  };
  // The sheet goes in front of the extension after an underscore, and each refused character
  // becomes one underscore. "A/B: 1" loses the slash, the colon and the space and gives "A_B__1";
  // "../../etc" loses six characters, which with the joining underscore makes seven. An empty
  // sheet name still adds one underscore of its own. In "/d.pdf/x" the dot belongs to the folder,
  // so there is no extension to keep.
  const Case cases[] = {
      {"/d/x.pdf", "Sheet", "/d/x_Sheet.pdf"},
      {"/d/x.pdf", "Sheet_1", "/d/x_Sheet_1.pdf"},
      {"/d/x.pdf", "A/B: 1", "/d/x_A_B__1.pdf"},
      {"/d/x.pdf", "a.b<c>d\"e\\f|g?h*", "/d/x_a_b_c_d_e_f_g_h_.pdf"},
      {"/d/x.pdf", "", "/d/x__.pdf"},
      {"", "Sheet", ""},
      // Paths that do not end in ".pdf" still give each sheet its own file.
      {"/d/x.png", "Sheet", "/d/x_Sheet.png"},
      {"/d.pdf/x", "Sheet", "/d.pdf/x_Sheet"},
      {"/d/a.pdf.pdf", "Sheet", "/d/a.pdf_Sheet.pdf"},
      // Neither a way out of the folder nor a control character reaches the file name.
      {"/d/x.pdf", "../../etc", "/d/x_______etc.pdf"},
      {"/d/x.pdf",
       "a\nb\x01"
       "c\x7f\td",
       "/d/x_a_b_c__d.pdf"},
  };
  // The control character case is written as two literals because a hex escape takes in each hex
  // digit that follows: "\x01c" would be one character and not two.
  for (const Case& c : cases)
    EXPECT_EQ(Peer::SheetFile(c.path, c.sheet), c.file) << c.path << " " << c.sheet;
}

TEST_F(PreviewServicesTest, EachSheetGoesToAPdfOfItsOwnAtItsSize) {
  VORDocument* plan = Plan({{"Sheet", "A3"}, {"Sheet", "A4"}, {"Detail", {500, 100}}});
  ASSERT_TRUE(plan);
  ASSERT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), S_OK);
  // With several sheets the requested path serves as a pattern for the names and is not written
  // itself.
  EXPECT_FALSE(VORFileExists(Ws().Path("x.pdf")));
  struct Case {
    const char* file;
    double width, height;
  };
  // Two sheets are called "Sheet": the first keeps the plain name and the second gets "_1". The
  // page sizes prove which sheet went where, as A3 is 420 by 297 mm and A4 297 by 210.
  for (const Case& c : {Case{"x_Sheet.pdf", 420, 297}, Case{"x_Sheet_1.pdf", 297, 210},
                        Case{"x_Detail.pdf", 500, 100}}) {
    auto pages = Pages(c.file);
    ASSERT_EQ(pages.size(), 1u) << c.file;
    EXPECT_NEAR(pages[0].first, c.width * kPt, 0.01) << c.file;
    EXPECT_NEAR(pages[0].second, c.height * kPt, 0.01) << c.file;
  }
}

TEST_F(PreviewServicesTest, SheetsWhoseNamesCleanAlikeKeepAFileEach) {
  // Both names clean to "A_B" although they differ as written, so the check for a name already
  // taken has to look at the cleaned name. The different paper sizes show that the second sheet
  // did not overwrite the first.
  VORDocument* plan = Plan({{"A.B", "A3"}, {"A B", "A4"}});
  ASSERT_TRUE(plan);
  ASSERT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), S_OK);
  EXPECT_NEAR(Pages("x_A_B.pdf").at(0).first, 420 * kPt, 0.01);
  EXPECT_NEAR(Pages("x_A_B_1.pdf").at(0).first, 297 * kPt, 0.01);
}

// A sheet that cannot be printed (a side past what a PDF page holds) fails the
// export wherever it stands, and the report names it; the other sheets are
// still written. A drawing without a sheet fails too.
TEST_F(PreviewServicesTest, ASheetLeftOutFailsTheExportAndIsReported) {
  // 6000 mm is about 17008 points, past the usual PDF limit of 14400 for a side. The single-sheet
  // case reports "x.pdf" and not "x_Big.pdf", because a drawing with one sheet is written to the
  // requested path.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, json>> sheets;
    std::vector<std::string> written;
    std::vector<std::string> reported;
  } cases[] = {
      {"the first sheet fails",
       {{"Big", {6000, 100}}, {"Small", {500, 300}}},
       {"x_Small.pdf"},
       {"VORPdiDrawingExport.SheetNotExported Big x_Big.pdf"}},
      {"the last sheet fails",
       {{"Small", {500, 300}}, {"Big", {6000, 100}}},
       {"x_Small.pdf"},
       {"VORPdiDrawingExport.SheetNotExported Big x_Big.pdf"}},
      {"the only sheet fails",
       {{"Big", {6000, 100}}},
       {},
       {"VORPdiDrawingExport.SheetNotExported Big x.pdf"}},
      {"no sheet at all", {}, {}, {"VORPdiDrawingExport.NoSheet"}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder; a "x_Small.pdf" left by the case before would be in
    // the snapshot and so would not count as written.
    std::filesystem::remove_all(Workspace());
    std::filesystem::create_directories(Workspace());
    VORDocument* plan = Plan(c.sheets);
    ASSERT_TRUE(plan) << c.what;
    // Taken after the drawing was written and opened, so that what is new afterwards comes from
    // the export.
    std::set<std::string> before = Files();
    EXPECT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), E_FAIL) << c.what;
    std::vector<std::string> written;
    for (const std::string& file : Files())
      if (!before.count(file)) written.push_back(std::filesystem::path(file).filename().string());
    EXPECT_EQ(written, c.written) << c.what;
    // The session reporter: key, sheet, file name.
    std::vector<std::string> reported;
    VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
    VORListValVORBaseUnknown_var infos;
    ASSERT_TRUE(reporter && SUCCEEDED(reporter->GetInfoList(infos)));
    for (const VORBaseUnknown_var& unknown : infos) {
      VORError* error = VORIReporterInfo_var(unknown)->GetError();
      const auto& parameters = error->GetNLSParameters();
      std::string line = error->GetMessageKey().str();
      // The first parameter is the drawing's own path in both kinds of report. The sheet and the
      // target path follow for a sheet that failed, while the report of a drawing without sheets
      // has no more than two parameters and gives just its key.
      EXPECT_EQ(parameters.at(0).str(), plan->StorageName().str()) << c.what;
      if (parameters.size() > 2)
        line += " " + parameters[1].str() + " " + VORGetFileName(parameters[2]).str();
      reported.push_back(line);
    }
    EXPECT_EQ(reported, c.reported) << c.what;
    // The reporter belongs to the session and outlives the loop, so its entries would add up from
    // case to case.
    reporter->Reset();
    // The next case writes other content to the same "x.vordrawing", so this document has to leave
    // the session before that path is opened again.
    plan->Unload();
  }
}

TEST_F(PreviewServicesTest, OneSheetWritesTheRequestedPath) {
  // "A4P" is A4 upright, 210 mm wide, where plain "A4" in the other tests is 297 wide. A single
  // sheet needs no suffix, so the requested name is used as it is.
  VORDocument* plan = Plan({{"Only", "A4P"}});
  ASSERT_TRUE(plan);
  ASSERT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), S_OK);
  auto pages = Pages("x.pdf");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].first, 210 * kPt, 0.01);
}

TEST_F(PreviewServicesTest, ImageModeGathersTheSheetsCurrentFirst) {
  // Index 2 marks "Three" as current, and the three different widths make the page order readable
  // from the sizes.
  VORDocument* plan = Plan({{"One", "A3"}, {"Two", "A4"}, {"Three", {500, 100}}}, 2);
  ASSERT_TRUE(plan);
  VORPublishSettings::SetImageMode(1);
  VORPublishSettings::SetCurrentSheetFirst(1);
  ASSERT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), S_OK);
  auto pages = Pages("x.pdf");
  ASSERT_EQ(pages.size(), 3u);
  // The current sheet moves to the front and the others keep their order: Three, One, Two, or 500,
  // 420 and 297 mm.
  EXPECT_NEAR(pages[0].first, 500 * kPt, 0.01);
  EXPECT_NEAR(pages[1].first, 420 * kPt, 0.01);
  EXPECT_NEAR(pages[2].first, 297 * kPt, 0.01);
  VORPublishSettings::SetCurrentSheetFirst(0);
  ASSERT_EQ(Peer::Export(plan, Ws().Path("y.pdf"), "pdf"), S_OK);
  // With the option off the drawing's own order holds, so the A3 sheet comes first although
  // "Three" is still current.
  EXPECT_NEAR(Pages("y.pdf").at(0).first, 420 * kPt, 0.01);
}

TEST_F(PreviewServicesTest, DrawingPreviewsExportUnlessWhiteVectorsAreBlack) {
  VORDocument* plan = Plan({{"Sheet", "A3"}, {"Detail", "A4"}});
  ASSERT_TRUE(plan);
  // By default the host saves: one PDF of every sheet, a CGM of the current one.
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(plan, "pdf"), S_OK);
  EXPECT_EQ(Pages("x.vordrawing.pdf").size(), 2u);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(plan, "cgm"), S_OK);
  EXPECT_TRUE(VORFileExists(Ws().Path("x.vordrawing.cgm")));
  // Removed so that the read further down cannot pick up the host's file in place of the export's.
  std::filesystem::remove(Ws().Path("x.vordrawing.cgm"));
  // With the option off, the export: a PDF per sheet, and the CGM options.
  VORPdiServicesUnload();
  VORSetEnv("BRASK_FENWICK_CGM_WVAB", "NO");
  VORSetEnv("CGMV1", "1");
  // The variables are set between unload and load, so that the services start up with the new
  // values.
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(plan, "pdf"), S_OK);
  EXPECT_EQ(Pages("x.vordrawing_Sheet.pdf").size(), 1u);
  EXPECT_EQ(Pages("x.vordrawing_Detail.pdf").size(), 1u);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(plan, "cgm"), S_OK);
  std::string bytes;
  std::vector<VORCgmElement> elements;
  ASSERT_EQ(VORReadFile(Ws().Path("x.vordrawing.cgm"), bytes), S_OK);
  ASSERT_TRUE(VORReadCgm(bytes, elements));
  ASSERT_GE(elements.size(), 2u);
  // Built from a list of two bytes because a plain C string would end at the leading zero.
  EXPECT_EQ(elements[1].params, std::string({0, 4})); // "BRASK V4"
}

TEST_F(PreviewServicesTest, TheOlderCgmExportStartsThePrinters) {
  VORPdiServicesUnload();
  // As with the other CGM options, the switch is set while the services are unloaded and counts
  // from the next load.
  VORSetEnv("BRASK_FENWICK_CGMOLD", "1");
  VORSetEnv("VORPrintersPath", "/opt/printers");
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  VORDocument* plan = Plan({{"Sheet", "A2"}});
  ASSERT_TRUE(plan);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(plan, "cgm"), S_OK);
  EXPECT_TRUE(VORPrinterManager::IsStarted());
  EXPECT_EQ(VORPrinterManager::PrintersFolder(), "/opt/printers");
  std::string bytes;
  std::vector<VORCgmElement> elements;
  ASSERT_EQ(VORReadFile(Ws().Path("x.vordrawing.cgm"), bytes), S_OK);
  ASSERT_TRUE(VORReadCgm(bytes, elements));
  int extents = 0;
  for (const VORCgmElement& e : elements) {
    // Class 2, element 6 of a CGM is the VDC extent, the corners of the drawing area. Other
    // elements are passed over, and the counter makes sure that exactly one was found, since a
    // loop without a match would check nothing.
    if (e.cls != 2 || e.id != 6) continue;
    ++extents; // the A2 paper
    // Two corners of two 16-bit numbers each, high byte first: (0, 0) and (5940, 4200). That is A2
    // lying flat, 594 by 420 mm, in tenths of a millimetre. 5940 splits into the bytes 23 and 52,
    // as 23 * 256 + 52 = 5940.
    EXPECT_EQ(e.params, std::string({0, 0, 0, 0, char(5940 >> 8), char(5940 & 0xff),
                                     char(4200 >> 8), char(4200 & 0xff)}));
  }
  EXPECT_EQ(extents, 1);
}

TEST_F(PreviewServicesTest, ARefusedPublishingRightWritesNothing) {
  VORDocument* plan = Plan({{"Sheet", "A3"}, {"Detail", "A4"}});
  ASSERT_TRUE(plan);
  VOROmbDRMAccessServices::SetActive(true);
  // Compared once after the three refused calls, so a file left by one of them shows up there.
  const std::set<std::string> before = Files();
  VOROmbDRMAccessServices::SetRightGranted(false);
  EXPECT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), E_FAIL);
  // The preview falls back to the host's save, which refuses too.
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(plan, "pdf"), E_ACCESSDENIED);
  // The right is given back first, so that only the check that fails can stop the next export. A
  // check without an answer counts as a refusal.
  VOROmbDRMAccessServices::SetRightGranted(true);
  VOROmbDRMAccessServices::SetCheckFails(true);
  EXPECT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), E_FAIL);
  EXPECT_EQ(Files(), before);
  // Granted: the export is authorised while it prints, and no longer after.
  VOROmbDRMAccessServices::SetCheckFails(false);
  ASSERT_EQ(Peer::Export(plan, Ws().Path("x.pdf"), "pdf"), S_OK);
  EXPECT_TRUE(VORFileExists(Ws().Path("x_Detail.pdf")));
  // The authorisation covers the one export: were it still on here, later printing would pass
  // without a check of its own.
  EXPECT_FALSE(VORPrintDRMStatusManager::IsPublishingAuthorized());
  // Without publishing settings there is no export.
  VORPublishSettings::SetAvailable(false);
  EXPECT_EQ(Peer::Export(plan, Ws().Path("z.pdf"), "pdf"), E_FAIL);
  EXPECT_EQ(Peer::Export(plan, Ws().Path("z.svg"), "svg"), E_FAIL);
}

TEST_F(PreviewServicesTest, ADescriptorGivesAPictureOrFails) {
  WriteBoxPart("a");
  const std::string part = Ws().Path("a.vorpart");
  // The part was written but not opened, so the picture is obtained from the file through its
  // descriptor.
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(Descriptor(part), "jpg"), S_OK);
  ExpectPicture(part + ".jpg");
  // No picture is a failure, and nothing is written.
  VORDocumentPreviewSettings::SetStoredPreviews(false);
  // The picture of the first call has to go, or the test for a missing file below would find it.
  std::filesystem::remove(part + ".jpg");
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(Descriptor(part), "jpg"), E_FAIL);
  EXPECT_FALSE(VORFileExists(part + ".jpg"));
}

TEST_F(PreviewServicesTest, ADescriptorOfAPartIsConvertedByTheCacheManager) {
  WriteBoxPart("a");
  Ws().Product("top", {VORWorkspace::Instance("A.1", "a.vorpart")});
  const std::string part = Ws().Path("a.vorpart");
  // "png" makes no picture unless every preview is asked for; the conversion
  // handles parts only, and the part it loaded is unloaded again.
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(Descriptor(part), "png"), S_OK);
  ExpectPicture(part + ".png");
  VORDocument* loaded = nullptr;
  // E_FAIL means that the session does not hold the part: the conversion loaded it for itself and
  // left no trace of it.
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(part, loaded), E_FAIL);
  EXPECT_EQ(
      VORPdiPreviewServices::CreateDocumentPreview(Descriptor(Ws().Path("top.vorproduct")), "png"),
      E_FAIL);
  EXPECT_FALSE(VORFileExists(Ws().Path("top.vorproduct.png")));
  // A current file in the cache is copied.
  VORCacheSetting::SetCacheFolder(Ws().Path("cache"));
  VORCacheSetting::SetActivationMode(1);
  std::filesystem::create_directories(Ws().Path("cache"));
  // The cache entry is found by the path of the part, so a descriptor is enough and no document
  // has to be open. As in the cgr test above, the odd content proves a copy.
  ASSERT_EQ(VORWriteFileAtomic(VORCacheSetting::CachePath(part, "cgr"), "cached"), S_OK);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(Descriptor(part), "cgr"), S_OK);
  std::string bytes;
  ASSERT_EQ(VORReadFile(part + ".cgr", bytes), S_OK);
  EXPECT_EQ(bytes, "cached");
}

// Parts, a sub-assembly in another file, an internal component, and a part
// kept unloaded.
TEST_F(PreviewServicesTest, TheLayoutOfAProductListsItsStructure) {
  Ws().Part("bolt", {{"product", {{"name", "Bolt"}}}});
  Ws().Part("plate", {{"product", {{"name", "Plate"}}}});
  Ws().Product("sub",
               {VORWorkspace::Instance("B.1", "bolt.vorpart", VORWorkspace::Translation(1, 2, 3))},
               {{"product", {{"name", "Sub"}}}});
  // Marked as unloaded, this instance of the plate cannot give its product name. The layout lists
  // it as "K.1", the instance name, where P.1 appears as "Plate", but it still names the plate's
  // file.
  json kept = VORWorkspace::Instance("K.1", "plate.vorpart");
  kept["unloaded"] = "path";
  Ws().Write(
      "top.vorproduct",
      {{"product",
        {{"name", "Top"},
         {"instances",
          {VORWorkspace::Instance("P.1", "plate.vorpart"),
           VORWorkspace::Instance("S.1", "sub.vorproduct",
                                  {0, -1, 0, 1, 0, 0, 0, 0, 1, 10, 0, -0.5}),
           VORWorkspace::ComponentInstance("C.1", "Kit"), kept}},
         {"components",
          {{{"name", "Kit"}, {"instances", {VORWorkspace::Instance("B.2", "bolt.vorpart")}}}}}}}});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  // The layout writer leaves the process's numeric locale as it found it.
  std::string locale = std::setlocale(LC_NUMERIC, "C.UTF-8") ? "C.UTF-8" : "C";
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(top, "VORPSLayout"), S_OK);
  // With a null name setlocale only reports the current locale. The line below then sets "C" again
  // for the tests that follow.
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), locale);
  std::setlocale(LC_NUMERIC, "C");
  const std::string w = Workspace().string();
  const std::string identity = "1.000000\n0.000000\n0.000000\n0.000000\n1.000000\n0.000000\n"
                               "0.000000\n0.000000\n1.000000\n0.000000\n0.000000\n0.000000\n";
  // Records come depth first and name the parent by its product, "Sub" and not "S.1". A
  // sub-assembly closes its own record with "**endassembly", then its children follow, and
  // "**ENDASM" with its name ends the group; the root has only the latter. Matrices hold nine
  // rotation values and then the translation, relative to the parent: Bolt keeps 1, 2, 3 although
  // Sub itself is turned and moved by 10, 0, -0.5. Parts point to their ".cgr" file, while
  // assemblies below the root have "None".
  const std::string expected =
      "Version 1\nBeginProductStructure\n"
      "Assembly\n**Name\nTop\n**Parent\nNone\n**Filename\n" +
      w +
      "/top.vorproduct\n"
      "**XforMatrix\n" +
      identity +
      "**attribs\n**endattribs\n"
      "Part\n**Name\nPlate\n**Parent\nTop\n**Filename\n" +
      w +
      "/plate.vorpart.cgr\n"
      "**XforMatrix\n" +
      identity +
      "**endpart\n"
      "Assembly\n**Name\nSub\n**Parent\nTop\n**Filename\nNone\n**XforMatrix\n"
      "0.000000\n-1.000000\n0.000000\n1.000000\n0.000000\n0.000000\n0.000000\n0.000000\n"
      "1.000000\n10.000000\n0.000000\n-0.500000\n"
      "**attribs\n**endattribs\n**endassembly\n"
      "Part\n**Name\nBolt\n**Parent\nSub\n**Filename\n" +
      w +
      "/bolt.vorpart.cgr\n"
      "**XforMatrix\n1.000000\n0.000000\n0.000000\n0.000000\n1.000000\n0.000000\n0.000000\n"
      "0.000000\n1.000000\n1.000000\n2.000000\n3.000000\n**endpart\n"
      "**ENDASM\nSub\n"
      "Assembly\n**Name\nKit\n**Parent\nTop\n**Filename\nNone\n**XforMatrix\n" +
      identity +
      "**attribs\n**endattribs\n**endassembly\n"
      "Part\n**Name\nBolt\n**Parent\nKit\n**Filename\n" +
      w +
      "/bolt.vorpart.cgr\n"
      "**XforMatrix\n" +
      identity +
      "**endpart\n"
      "**ENDASM\nKit\n"
      "Part\n**Name\nK.1\n**Parent\nTop\n**Filename\n" +
      w +
      "/plate.vorpart.cgr\n"
      "**XforMatrix\n" +
      identity +
      "**endpart\n"
      "**ENDASM\nTop\nEndOfProductStructure\n";
  std::string bytes;
  ASSERT_EQ(VORReadFile(Ws().Path("top.vorproduct.VORPSLayout"), bytes), S_OK);
  EXPECT_EQ(bytes, expected);
}

TEST_F(PreviewServicesTest, TheLayoutOfAnEmptyProductIsItsRootRecord) {
  // Without instances the root is still opened and closed by "**ENDASM", and its matrix is the
  // identity.
  Ws().Product("empty");
  VORDocument* empty = Ws().Open("empty.vorproduct");
  ASSERT_TRUE(empty);
  ASSERT_EQ(VORPdiPreviewServices::CreateDocumentPreview(empty, "VORPSLayout"), S_OK);
  std::string bytes;
  ASSERT_EQ(VORReadFile(Ws().Path("empty.vorproduct.VORPSLayout"), bytes), S_OK);
  EXPECT_EQ(bytes, "Version 1\nBeginProductStructure\nAssembly\n**Name\nempty\n**Parent\nNone\n"
                   "**Filename\n" +
                       Ws().Path("empty.vorproduct") +
                       "\n**XforMatrix\n1.000000\n0.000000\n0.000000\n0.000000\n1.000000\n"
                       "0.000000\n0.000000\n0.000000\n1.000000\n0.000000\n0.000000\n0.000000\n"
                       "**attribs\n**endattribs\n**ENDASM\nempty\nEndOfProductStructure\n");
}

TEST_F(PreviewServicesTest, ALayoutPastItsLimitIsRefused) {
  // Seventeen levels each placing the next twice: 2^17 parts to list.
  WriteBoxPart("leaf");
  // The files stay few, one product per level, but the layout writes out each placement, so the
  // parts double from level to level up to 131072. The limit therefore has to hold for what is
  // listed, not for the number of documents.
  const std::string below = Ws().Nested("level", 17, 2, "leaf.vorpart");
  VORDocument* top = Ws().Open(below);
  ASSERT_TRUE(top);
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(top, "VORPSLayout"), E_FAIL);
  // A refused layout leaves no file behind, not even the part listed before the limit was reached.
  EXPECT_FALSE(VORFileExists(Ws().Path(below + ".VORPSLayout")));
  // A level below the limit is written.
  VORDocument* smaller = Ws().Open("level10.vorproduct");
  ASSERT_TRUE(smaller);
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(smaller, "VORPSLayout"), S_OK);
}

TEST_F(PreviewServicesTest, ALayoutNestedTooDeepIsRefused) {
  // 300 levels each placing the next once; 256 are listed at most.
  WriteBoxPart("leaf");
  // With one placement per level there is a single part to list, so the limit on the amount cannot
  // be what refuses this product; only its depth is.
  const std::string below = Ws().Nested("deep", 300, 1, "leaf.vorpart");
  VORDocument* top = Ws().Open(below);
  ASSERT_TRUE(top);
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(top, "VORPSLayout"), E_FAIL);
  EXPECT_FALSE(VORFileExists(Ws().Path(below + ".VORPSLayout")));
  // A product further down the same chain, within the 256 levels, is still written, so the refusal
  // concerns the depth below the document asked for.
  VORDocument* shallower = Ws().Open("deep200.vorproduct");
  ASSERT_TRUE(shallower);
  EXPECT_EQ(VORPdiPreviewServices::CreateDocumentPreview(shallower, "VORPSLayout"), S_OK);
}

} // namespace
