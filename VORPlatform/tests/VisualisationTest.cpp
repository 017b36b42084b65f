// Part shapes in document files, scenes of products, pictures and their
// raster files, visualisation files and their cache.
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORGeometry.h"
#include "VORHostTestFixture.h"
#include "VORPixelImage.h"
#include "VORSystemServices.h"
#include "VORVisuCache.h"
#include "VORVisuFiles.h"
#include "VORVisualisation.h"
#include "VORWorkspace.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

using json = nlohmann::json;

class VisualisationTest : public VORHostTest {
protected:
  // Built on first use, so that the workspace folder of the running test is known by then.
  VORWorkspace& Ws() {
    if (!_ws) _ws = std::make_unique<VORWorkspace>(Workspace());
    return *_ws;
  }
  // A part of one box of that size, coloured.
  void BoxPart(const std::string& name, double x, double y, double z,
               const std::string& color = "#3366cc") {
    // The brace depth matters: lists of name and value pairs become JSON objects, and the extra
    // level around the box makes "shapes" an array with one object in it.
    Ws().Part(name, {{"geometry",
                      {{"color", color}, {"shapes", {{{"shape", "box"}, {"size", {x, y, z}}}}}}}});
  }
  std::unique_ptr<VORWorkspace> _ws;
};

// Each file is well-formed JSON with one fault in its geometry. The open must fail with a message
// that gives the path of the field, down to the index in an array.
TEST_F(VisualisationTest, BadShapesFailTheOpenNamingTheField) {
  struct Case {
    const char* name;
    json content;
    // Null marks the row whose content is too long to write out; the loop below fills in both its
    // shapes and its message.
    const char* error;
  };
  const Case cases[] = {
      {"shape",
       {{"geometry", {{"shapes", {{{"shape", "torus"}}}}}}},
       "geometry.shapes[0].shape: expected \"box\", \"cylinder\", \"cone\" or \"sphere\""},
      {"size",
       {{"geometry", {{"shapes", {{{"shape", "box"}, {"size", {1, -2, 3}}}}}}}},
       "geometry.shapes[0].size[1]: must be positive"},
      {"missing",
       {{"geometry", {{"shapes", {{{"shape", "sphere"}}}}}}},
       "geometry.shapes[0].radius: missing"},
      {"field",
       {{"geometry", {{"shapes", {{{"shape", "sphere"}, {"radius", 2}, {"height", 3}}}}}}},
       "geometry.shapes[0].height: not a field of a sphere"},
      {"axis",
       {{"geometry",
         {{"shapes", {{{"shape", "cylinder"}, {"radius", 2}, {"height", 3}, {"axis", "w"}}}}}}},
       "geometry.shapes[0].axis: expected \"x\", \"y\" or \"z\""},
      {"color", {{"geometry", {{"color", "blue"}}}}, "geometry.color: expected a colour"},
      {"unknown", {{"geometry", {{"material", "steel"}}}}, "geometry.material: unknown field"},
      {"huge",
       {{"geometry", {{"shapes", {{{"shape", "box"}, {"size", {1e300, 1, 1}}}}}}}},
       "geometry.shapes[0].size[0]: must be at most 1e9 mm"},
      {"far",
       {{"geometry", {{"shapes", {{{"shape", "sphere"}, {"radius", 1}, {"at", {0, -1e300, 0}}}}}}}},
       "geometry.shapes[0].at[1]: must be within 1e9 mm of the origin"},
      {"many", {{"geometry", {{"shapes", json::array()}}}}, nullptr},
  };
  for (const Case& c : cases) {
    json content = c.content;
    const char* error = c.error;
    if (!error) { // one shape more than a scene takes
      // The bound is inclusive, so kMaxShapes + 1 spheres are added, the smallest number that has
      // to be refused.
      for (std::size_t k = 0; k <= VORScene::kMaxShapes; ++k)
        content["geometry"]["shapes"].push_back({{"shape", "sphere"}, {"radius", 1}});
      error = "geometry.shapes: more than 20000 shapes";
    }
    Ws().Part(c.name, content);
    VORDocument* document = nullptr;
    EXPECT_EQ(Ws().TryOpen(std::string(c.name) + ".vorpart", document), E_FAIL) << c.name;
    // Searched for rather than compared, so that text around the expected part does not matter.
    EXPECT_NE(VORDocumentServices::GetLastError().str().find(error), std::string::npos)
        << c.name << ": " << VORDocumentServices::GetLastError().str();
  }
  // Even an empty list of shapes is refused in a product, since the field itself does not belong
  // there.
  Ws().Product("top", {}, {{"geometry", {{"shapes", json::array()}}}});
  VORDocument* document = nullptr;
  EXPECT_EQ(Ws().TryOpen("top.vorproduct", document), E_FAIL);
  EXPECT_NE(VORDocumentServices::GetLastError().str().find("geometry: only parts have shapes"),
            std::string::npos);
}

TEST_F(VisualisationTest, ASaveKeepsTheShapes) {
  Ws().Part("pin", {{"geometry",
                     {{"color", "#112233"},
                      {"shapes",
                       {{{"shape", "cylinder"}, {"radius", 2}, {"height", 9}, {"axis", "x"}},
                        {{"shape", "cone"},
                         {"radius", 3},
                         {"height", 4},
                         {"topRadius", 0},
                         {"at", {1, 2, 3}},
                         {"color", "#ff0000"}}}}}}});
  VORDocument* pin = Ws().Open("pin.vorpart");
  ASSERT_TRUE(pin && pin->GetGeometry());
  // A copy by value, so the comparison uses what was read from the first file, whatever saving
  // does to the document.
  const VORPartGeometry before = *pin->GetGeometry();
  ASSERT_EQ(VORDocumentServices::SaveAs(pin, Ws().Path("copy.vorpart"), "VORPart", 1), S_OK);
  VORDocument* copy = Ws().Open("copy.vorpart");
  ASSERT_TRUE(copy && copy->GetGeometry());
  EXPECT_EQ(copy->GetGeometry()->shapes, before.shapes);
  EXPECT_EQ(copy->GetGeometry()->color, before.color);
  // Axes count 0, 1, 2 for x, y, z. The cone names none, so this also fixes z as the default, and
  // the saved copy must agree.
  EXPECT_EQ(before.shapes[1].axis, 2);
  EXPECT_EQ(before.shapes[1].color.r, 0xff);
}

TEST_F(VisualisationTest, AProductShowsItsPartsAtTheirComposedPlacements) {
  BoxPart("block", 10, 20, 30);
  BoxPart("spare", 1, 1, 1);
  // The block sits at x = 100 inside sub, and sub sits at y = 5 inside top, so the block must end
  // up at (100, 5, 0).
  Ws().Product("sub", {VORWorkspace::Instance("B.1", "block.vorpart",
                                              VORWorkspace::Translation(100, 0, 0))});
  json kept = VORWorkspace::Instance("S.1", "spare.vorpart", VORWorkspace::Translation(0, 0, -50));
  kept["unloaded"] = "path";
  json ghost = VORWorkspace::Instance("G.1", "block.vorpart");
  ghost["active"] = false;
  Ws().Product(
      "top", {VORWorkspace::Instance("Sub.1", "sub.vorproduct", VORWorkspace::Translation(0, 5, 0)),
              kept, ghost});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORScene scene = VORScene::Of(top);
  // The ghost shows nothing; the part kept unloaded is read from its file.
  ASSERT_EQ(scene.Shapes().size(), 2u);
  // The first nine coefficients are the rotation and the last three, 9 to 11, the translation in
  // x, y and z.
  EXPECT_EQ(scene.Shapes()[0].placement.Coefficients()[9], 100);
  EXPECT_EQ(scene.Shapes()[0].placement.Coefficients()[10], 5);
  EXPECT_EQ(scene.Shapes()[1].placement.Coefficients()[11], -50);
  EXPECT_EQ(scene.Shapes()[0].file, Ws().Path("block.vorpart"));
  std::array<double, 3> low{}, high{};
  ASSERT_TRUE(scene.Bounds(low, high));
  // Boxes are centred on their position. The block reaches 100 + 10/2 = 105 in x and 30/2 = 15 in
  // z, and the spare cube at -50 reaches down to -50 - 1/2 = -50.5.
  EXPECT_DOUBLE_EQ(high[0], 105);
  EXPECT_DOUBLE_EQ(low[2], -50.5);
  EXPECT_DOUBLE_EQ(high[2], 15);
  // The same scene from the file alone.
  EXPECT_EQ(VORScene::OfFile(Ws().Path("top.vorproduct")).Shapes().size(), 2u);
}

TEST_F(VisualisationTest, PicturesWriteAndReadBackInEveryRasterFormat) {
  BoxPart("block", 10, 20, 30);
  VORDocument* block = Ws().Open("block.vorpart");
  ASSERT_TRUE(block);
  VORPixelImage_var image = VORPixelImage_var::Adopt(nullptr);
  image = VORRenderScene(VORScene::Of(block), 756, 506);
  ASSERT_TRUE(image);
  // A blank picture has hardly any colours, so this makes sure that the format checks below
  // compare real content.
  EXPECT_GT(image->CountColors(), 20);
  struct Case {
    const char* format;
    const char* magic;
    bool lossless;
  };
  // The second value is how a file of that format begins. It is compared before reading back, so a
  // file written in the wrong format fails even if the reader would recognise it.
  for (const Case& c : {Case{"PNG", "\x89PNG", true}, Case{"JPEG", "\xff\xd8\xff", false},
                        Case{"BMP", "BM", true}, Case{"TIFF", "II*", true}}) {
    std::string path = Ws().Path(std::string("block.") + c.format);
    ASSERT_EQ(image->WriteToFile(c.format, VORString(path)), S_OK) << c.format;
    std::string bytes;
    ASSERT_EQ(VORReadFile(path, bytes), S_OK);
    EXPECT_EQ(bytes.compare(0, std::strlen(c.magic), c.magic), 0) << c.format;
    VORPixelImage* read = nullptr;
    ASSERT_EQ(VORPixelImage::Load(path, read), S_OK) << c.format;
    VORPixelImage_var held = VORPixelImage_var::Adopt(read);
    EXPECT_EQ(read->Width(), 756);
    EXPECT_EQ(read->Height(), 506);
    // The lossless formats must return every byte unchanged. JPEG may alter them, so the mean
    // difference per colour byte is limited to less than 4 out of 255.
    if (c.lossless) {
      EXPECT_EQ(read->Pixels(), image->Pixels()) << c.format;
    } else {
      long long difference = 0;
      for (std::size_t i = 0; i < image->Pixels().size(); ++i)
        difference += std::abs(int(image->Pixels()[i]) - int(read->Pixels()[i]));
      EXPECT_LT(double(difference) / double(image->Pixels().size()), 4.0);
    }
  }
  // An unknown format writes nothing; a place that cannot take the file fails.
  EXPECT_EQ(image->WriteToFile("GIF", VORString(Ws().Path("block.gif"))), E_INVALIDARG);
  EXPECT_FALSE(VORFileExists(Ws().Path("block.gif")));
  // A folder with the target's name stands in the way, so the format is fine and the writing
  // itself has to fail.
  std::filesystem::create_directory(Ws().Path("taken.png"));
  EXPECT_EQ(image->WriteToFile("PNG", VORString(Ws().Path("taken.png"))), E_FAIL);
}

TEST_F(VisualisationTest, ThePictureShowsTheShapeInItsColour) {
  BoxPart("red", 10, 10, 10, "#ff0000");
  VORDocument* red = Ws().Open("red.vorpart");
  ASSERT_TRUE(red);
  VORPixelImage_var image = VORRenderScene(VORScene::Of(red), 200, 100);
  ASSERT_TRUE(image);
  // The centre of the picture is the box: red shades, no green or blue.
  const unsigned char* centre = image->Pixels().data() + (50 * 200 + 100) * 3;
  EXPECT_GT(centre[0], 60);
  // Exactly 0, because shading may darken the red but must not mix in another colour.
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[2], 0);
  // A rasterised representation is the same picture.
  VORI3DGeoVisu_var visu(red);
  ASSERT_TRUE(visu);
  VOR3DRep_var rep = visu->GiveRep();
  // The size has to be the same as in the direct rendering above, as the pixels are compared byte
  // for byte.
  VORPrint3DRepImage print(rep.get(), 200, 100);
  VORPixelImage* rasterized = nullptr;
  ASSERT_EQ(print.Rasterize(rasterized), S_OK);
  VORPixelImage_var held = VORPixelImage_var::Adopt(rasterized);
  EXPECT_EQ(rasterized->Pixels(), image->Pixels());
  // A null representation is accepted at construction and simply given back as null.
  EXPECT_EQ(VORPrint3DRepImage(nullptr, 10, 10).GetSupport(), nullptr);
}

TEST_F(VisualisationTest, VisualisationFilesHoldEveryShape) {
  Ws().Part("pin", {{"geometry",
                     {{"shapes",
                       {{{"shape", "box"}, {"size", {1, 2, 3}}},
                        {{"shape", "sphere"}, {"radius", 4}, {"at", {0, 0, 10}}}}}}}});
  VORDocument* pin = Ws().Open("pin.vorpart");
  ASSERT_TRUE(pin);
  VORScene scene = VORScene::Of(pin);
  // Counts occurrences by searching again from one character past each hit.
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  std::string bytes;
  ASSERT_EQ(VOREncodeVisualisation(scene, "pin", "wrl", bytes), S_OK);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(bytes.rfind("#VRML V2.0 utf8\n", 0), 0u);
  EXPECT_EQ(count(bytes, "Shape {"), 2);
  ASSERT_EQ(VOREncodeVisualisation(scene, "pin", "hcg", bytes), S_OK);
  // The whole first record is pinned: kind, the colour used when the part names none, the nine
  // numbers of an unrotated placement, six zeros because nothing is moved, the sizes 1 2 3 and the
  // default axis z. A change to the order or number format of the fields shows here.
  EXPECT_EQ(
      bytes.rfind(
          "HCG 1\nsource pin\nshapes 2\nbox #a0a8b4 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 1 2 3 z\n", 0),
      0u);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "end\n");
  ASSERT_EQ(VOREncodeVisualisation(scene, "pin", "hsf", bytes), S_OK);
  // Stops the test before the copy below, which reads bytes 8 to 11.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 4), "HSF1");
  std::uint32_t faces = 0;
  std::memcpy(&faces, bytes.data() + 8, 4);
  // The count in the header must equal a tessellation with 32 segments, so this number has to
  // follow if the encoder's fineness is changed.
  EXPECT_EQ(faces, scene.Tessellate(32).size());
  ASSERT_EQ(VOREncodeVisualisation(scene, "pin", "cgr", bytes), S_OK);
  EXPECT_EQ(json::parse(bytes)["shapes"].size(), 2u);
  ASSERT_EQ(VOREncodeVisualisation(scene, "pin", "3dmap", bytes), S_OK);
  // The box reaches from -1.5 to 1.5 in z, and the sphere of radius 4 at z = 10 from 6 to 14. In x
  // and y the sphere is the wider one, which gives -4 and 4.
  EXPECT_EQ(json::parse(bytes)["bounds"], json::parse("[[-4,-4,-1.5],[4,4,14]]"));
  EXPECT_EQ(VOREncodeVisualisation(scene, "pin", "step", bytes), E_NOTIMPL);
}

TEST_F(VisualisationTest, TheCacheAnswersCurrentFilesWhileActive) {
  BoxPart("block", 1, 2, 3);
  const std::string part = Ws().Path("block.vorpart");
  VORCacheSetting::SetCacheFolder(Ws().Path("cache"));
  // The path is asked for after the folder is set, because it lies in that folder. The file is
  // then put there by hand, so the test needs no conversion.
  const VORUnicodeString cached = VORCacheSetting::CachePath(part, "cgr");
  ASSERT_FALSE(cached.IsEmpty());
  std::filesystem::create_directories(Ws().Path("cache"));
  ASSERT_EQ(VORWriteFileAtomic(cached, "cached"), S_OK);
  VORUnicodeString file;
  long long size = 0;
  EXPECT_EQ(OpenToReadInCache(part, "cgr", file, size), E_FAIL); // inactive
  VORCacheSetting::SetActivationMode(1);
  ASSERT_EQ(OpenToReadInCache(part, "cgr", file, size), S_OK);
  EXPECT_EQ(file, cached);
  // The length of the text "cached" written above.
  EXPECT_EQ(size, 6);
  // The format is part of the lookup: a stored cgr file is no answer to a request for hsf.
  EXPECT_EQ(OpenToReadInCache(part, "hsf", file, size), E_FAIL);
  // Through the document's identifier.
  VORDocument* block = Ws().Open("block.vorpart");
  ASSERT_TRUE(block);
  EXPECT_EQ(VORPrdRepServices::SeekInCache(block->GetDocId(), "cgr", file), S_OK);
  EXPECT_EQ(file, cached);
  // A file older than its document is no longer current.
  VORSetFileTime(cached, std::time(nullptr) - 100);
  VORSetFileTime(part, std::time(nullptr));
  EXPECT_EQ(OpenToReadInCache(part, "cgr", file, size), E_FAIL);
  // The variable still held the path from the successful lookup, so an empty value shows that a
  // failed one clears it.
  EXPECT_TRUE(file.IsEmpty());
}

TEST_F(VisualisationTest, TheCacheManagerConvertsAndKeepsACopy) {
  BoxPart("block", 1, 2, 3);
  const std::string part = Ws().Path("block.vorpart");
  VORCacheSetting::SetCacheFolder(Ws().Path("cache"));
  VORCacheSetting::SetActivationMode(1);
  VORIDocEnvironment_var file = VORDocEnvManager::GetEnvironment("File");
  VORICacheManager_var manager(file.get());
  ASSERT_TRUE(manager);
  // The type given must fit the file: a part announced as a product is refused before any
  // conversion.
  EXPECT_EQ(manager->ConvertToFormat("wrl", "VORProduct", part, Ws().Path("x.wrl")), E_INVALIDARG);
  ASSERT_EQ(manager->ConvertToFormat("wrl", "VORPart", part, Ws().Path("x.wrl")), S_OK);
  std::string written, kept;
  ASSERT_EQ(VORReadFile(Ws().Path("x.wrl"), written), S_OK);
  // The cache is active, so the conversion leaves a copy under the cache path besides the
  // requested file, and the two must have the same content.
  ASSERT_EQ(VORReadFile(VORCacheSetting::CachePath(part, "wrl"), kept), S_OK);
  EXPECT_EQ(written, kept);
  // The conversion opened the document.
  VORDocument* document = nullptr;
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(part, document), S_OK);
}

// Products that would place more than a scene takes, or place a shape out of
// reach, give no scene but a reason, and every output made from it fails.
TEST_F(VisualisationTest, ScenesPastTheirLimitsCannotBeShown) {
  BoxPart("block", 1, 1, 1);
  Ws().Part("empty");
  // Each level places the one below twice: 2^15 boxes, and 2^20 instances
  // that show nothing.
  Ws().Nested("block", 15, 2, "block.vorpart");
  // The part has no shapes, so the limit on shapes cannot stop this product and the one on
  // instances has to.
  Ws().Nested("empty", 20, 2, "empty.vorpart");
  // Seventy levels placing one box at the bottom.
  Ws().Nested("deep", 70, 1, "block.vorpart");
  Ws().Product("far", {VORWorkspace::Instance("F.1", "block.vorpart",
                                              VORWorkspace::Translation(0, 0, 1e300))});
  struct Case {
    const char* file;
    const char* problem;
  };
  // Each product breaks one limit: 32768 boxes against 20000, 1048576 instances against 1000000,
  // 70 levels against 64, and a shift of 1e300 mm against 1e12. The file names are the name given
  // to Nested followed by the depth.
  const Case cases[] = {
      {"block15.vorproduct", "more than 20000 shapes to show"},
      {"empty20.vorproduct", "more than 1000000 placed instances to show"},
      {"deep70.vorproduct", "products nest more than 64 levels deep"},
      {"far.vorproduct", "a shape of block is placed farther than 1e12 mm from the origin"},
  };
  for (const Case& c : cases) {
    // Opening succeeds, because the limits belong to the scene and not to the document.
    VORDocument* document = Ws().Open(c.file);
    ASSERT_TRUE(document) << c.file;
    VORScene scene = VORScene::Of(document);
    EXPECT_NE(scene.Problem().find(c.problem), std::string::npos)
        << c.file << ": " << scene.Problem();
    // A scene with a problem is empty rather than cut off at the limit, so nobody can mistake a
    // partial scene for the full one.
    EXPECT_TRUE(scene.IsEmpty()) << c.file;
    // Building from the file alone must come to the same reason as building from the open
    // document.
    EXPECT_EQ(VORScene::OfFile(Ws().Path(c.file)).Problem(), scene.Problem()) << c.file;
    VORPixelImage_var image = VORRenderScene(scene, 64, 64);
    EXPECT_FALSE(image) << c.file;
    std::string bytes;
    EXPECT_EQ(VOREncodeVisualisation(scene, "x", "wrl", bytes), E_FAIL) << c.file;
    for (const char* format : {"wrl", "png", "pdf"}) {
      EXPECT_EQ(
          VORDocumentServices::SaveAs(document, Ws().Path("out." + std::string(format)), format, 1),
          E_FAIL)
          << c.file << " " << format;
      // The scene's own reason has to reach the user's error text, not just a general failure to
      // save.
      EXPECT_NE(VORDocumentServices::GetLastError().str().find(c.problem), std::string::npos)
          << VORDocumentServices::GetLastError().str();
    }
  }
}

// Pictures of one scene are drawn and encoded once and shared; a picture of
// another scene, or one whose pixels were changed after drawing, is never
// given the bytes of another.
TEST_F(VisualisationTest, PicturesOfOneSceneAreSharedAndNoOtherPictureIs) {
  // Builds a scene of one cube from the three things that the cases below vary: colour, side and
  // position along x.
  auto sceneOf = [](VORColor color, double side, double shift) {
    VORShape box;
    box.size = {side, side, side};
    box.at = {shift, 0, 0};
    VORScene scene;
    scene.Add({box, VORMathTransformation(), color, "p", "a.vorpart"});
    return scene;
  };
  auto png = [](const VORPixelImage_var& image) {
    std::string bytes;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that gives one back.
    EXPECT_EQ(image->Encode("PNG", bytes), S_OK);
    return bytes;
  };
  const VORColor red{0xff, 0, 0}, blue{0, 0, 0xff};
  VORPixelImage_var first = VORRenderScene(sceneOf(red, 10, 0), 120, 80);
  ASSERT_TRUE(first);
  const std::string firstBytes = png(first);
  // The same shapes from another file or part: the same picture.
  VORScene same = sceneOf(red, 10, 0);
  VORPixelImage_var again = VORRenderScene(same, 120, 80);
  EXPECT_EQ(again->Pixels(), first->Pixels());
  EXPECT_EQ(png(again), firstBytes);
  // Each row changes one thing against the first picture. The one with swapped sides, 80 x 120 for
  // 120 x 80, has the same number of pixels and bytes, so comparing the amount of data alone could
  // not tell them apart.
  struct Case {
    const char* name;
    VORScene scene;
    int width, height;
  } cases[] = {
      {"another colour", sceneOf(blue, 10, 0), 120, 80},
      {"another size", sceneOf(red, 12, 0), 120, 80},
      {"another place", sceneOf(red, 10, 3), 120, 80},
      {"another picture size", sceneOf(red, 10, 0), 80, 120},
      {"no shape", VORScene(), 120, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VORPixelImage_var image = VORRenderScene(c.scene, c.width, c.height);
    ASSERT_TRUE(image);
    EXPECT_NE(png(image), firstBytes);
    VORPixelImage* decoded = nullptr;
    // Differing from the first picture is not enough: decoding shows that the bytes belong to this
    // very image.
    ASSERT_EQ(VORPixelImage::Decode(png(image), decoded), S_OK);
    VORPixelImage_var held = VORPixelImage_var::Adopt(decoded);
    EXPECT_EQ(decoded->Pixels(), image->Pixels());
  }
  // Pixels changed after drawing: encoded as they are now.
  VORPixelImage_var changed = VORRenderScene(sceneOf(red, 10, 0), 120, 80);
  // Flipping all eight bits guarantees a different value, whatever the pixel held.
  changed->Data()[0] ^= 0xff;
  VORPixelImage* decoded = nullptr;
  ASSERT_EQ(VORPixelImage::Decode(png(changed), decoded), S_OK);
  VORPixelImage_var held = VORPixelImage_var::Adopt(decoded);
  EXPECT_EQ(decoded->Pixels(), changed->Pixels());
  // The change must stay in that one image. A fresh drawing of the scene still gives the first
  // bytes, so no shared copy was altered.
  EXPECT_EQ(png(VORRenderScene(sceneOf(red, 10, 0), 120, 80)), firstBytes);
}

TEST_F(VisualisationTest, ManyCurvedShapesGetFewerFacets) {
  VORShape sphere;
  sphere.kind = VORShape::Kind::Sphere;
  // A sphere uses the first size as its radius and leaves the other two at 0.
  sphere.size = {1, 0, 0};
  VORScene one, many;
  one.Add({sphere, VORMathTransformation(), VORColor(), "p", "f"});
  for (int k = 0; k < 1000; ++k)
    many.Add({sphere, VORMathTransformation(), VORColor(), "p", "f"});
  EXPECT_EQ(one.Segments(36), 36);
  // 36 segments around and half as many from pole to pole give 648 faces for one sphere.
  EXPECT_EQ(one.Tessellate(36).size(), 36u * 18u);
  // A thousand spheres at full fineness would need 648000 faces. The segments go down instead of
  // shapes being dropped, but not below 6, and the total must keep to kMaxFaces.
  EXPECT_LT(many.Segments(36), 36);
  EXPECT_GE(many.Segments(36), 6);
  EXPECT_LE(many.Tessellate(36).size(), VORScene::kMaxFaces);
}

// Puts something other than a plain file of allowed size at the exact path where the cached file
// is expected. The lookup must refuse each kind and give back no path.
TEST_F(VisualisationTest, TheCacheAnswersOnlyRegularFilesOfItsOwn) {
  BoxPart("block", 1, 2, 3);
  const std::string part = Ws().Path("block.vorpart");
  VORCacheSetting::SetCacheFolder(Ws().Path("cache"));
  VORCacheSetting::SetActivationMode(1);
  const std::string cached = VORCacheSetting::CachePath(part, "cgr").str();
  std::filesystem::create_directories(Ws().Path("cache"));
  // The target of the link is an ordinary readable file, so a refusal can only be due to the link
  // itself.
  Ws().WriteText("elsewhere", "not a cached file");
  // The order matters: the last entry sets a size limit in the environment, which stays in force
  // until it is reset after the loop. A fifo is included because opening one to read normally
  // waits for a writer, so a lookup that just opened it would hang.
  const std::pair<const char*, std::function<void()>> kinds[] = {
      {"fifo", [&] { ASSERT_EQ(::mkfifo(cached.c_str(), 0600), 0); }},
      {"folder", [&] { std::filesystem::create_directory(cached); }},
      {"link", [&] { std::filesystem::create_symlink(Ws().Path("elsewhere"), cached); }},
      {"large",
       [&] {
         // Ten bytes against a limit of nine, the smallest excess there can be.
         ASSERT_EQ(VORWriteFileAtomic(cached, "0123456789"), S_OK);
         VORSetEnv("VOR_MAX_FILE_SIZE", "9");
       }},
  };
  for (const auto& [kind, make] : kinds) {
    // Removes whatever the previous round left, be it a file or a folder. A link is removed
    // itself, not its target.
    std::filesystem::remove_all(cached);
    make();
    VORUnicodeString file;
    long long size = 0;
    EXPECT_EQ(OpenToReadInCache(part, "cgr", file, size), E_FAIL) << kind;
    EXPECT_TRUE(file.IsEmpty()) << kind;
  }
  // Ends the limit of 9 bytes before the conversion below, which has to read a larger part file.
  VORSetEnv("VOR_MAX_FILE_SIZE", "");
  // A cache folder that is a file: conversions still work, nothing is kept.
  std::filesystem::remove_all(Ws().Path("cache"));
  // With a plain file in its place the cache folder cannot be created. The copy is lost, but the
  // caller's own output must still be written.
  Ws().WriteText("cache", "a file");
  VORIDocEnvironment_var file = VORDocEnvManager::GetEnvironment("File");
  VORICacheManager_var manager(file.get());
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->ConvertToFormat("wrl", "VORPart", part, Ws().Path("out.wrl")), S_OK);
  EXPECT_TRUE(VORFileExists(Ws().Path("out.wrl")));
}

// Image files whose headers claim 20000 x 20000 pixels are refused before any
// pixel memory is taken.
TEST_F(VisualisationTest, ImagesClaimingHugeSidesAreRefused) {
  // A small valid picture is encoded and then only its size fields are overwritten, so nothing but
  // the claimed size can be the reason for the refusal.
  VORPixelImage_var small(new VORPixelImage(8, 4));
  // Writes the lowest size bytes of the value in the wanted byte order. 20000 is 0x4E20, so two
  // bytes become 4E 20 with big set and 20 4E without.
  auto put = [](std::string& bytes, std::size_t at, std::uint32_t value, int size, bool big) {
    for (int k = 0; k < size; ++k)
      bytes[at + std::size_t(k)] = char(value >> (8 * (big ? size - 1 - k : k)) & 0xff);
  };
  // The checksum that PNG chunks carry, worked out bit by bit. It is needed because a patched
  // header with its old checksum would be refused for that and the size would never be looked at.
  auto crc = [](const std::string& bytes, std::size_t at, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = at; i < at + n; ++i) {
      c ^= static_cast<unsigned char>(bytes[i]);
      for (int k = 0; k < 8; ++k)
        c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  const std::uint32_t huge = 20000;
  const std::pair<const char*, std::function<void(std::string&)>> cases[] = {
      {"PNG",
       [&](std::string& b) {
         // Width and height lie at bytes 16 and 20. The checksum at 29 covers 17 bytes from byte
         // 12: the four of the chunk's type and the 13 of its data.
         put(b, 16, huge, 4, true);
         put(b, 20, huge, 4, true);
         put(b, 29, crc(b, 12, 17), 4, true); // the header chunk stays valid
       }},
      {"JPEG",
       [&](std::string& b) {
         // The frame header: after the two marker bytes come a length of two bytes and one byte of
         // precision, so the height is at +5 and the width at +7, each two bytes long.
         std::size_t sof = b.find("\xff\xc0");
         ASSERT_NE(sof, std::string::npos);
         put(b, sof + 5, huge, 2, true);
         put(b, sof + 7, huge, 2, true);
       }},
      {"BMP",
       [&](std::string& b) {
         // Width and height as four bytes each, lowest byte first.
         put(b, 18, huge, 4, false);
         put(b, 22, huge, 4, false);
       }},
      {"TIFF",
       [&](std::string& b) {
         // Bytes 4 to 7 tell where the directory starts. It begins with a count of two bytes,
         // followed by entries of 12 bytes each.
         std::uint32_t ifd = 0;
         std::memcpy(&ifd, b.data() + 4, 4);
         std::uint16_t entries = 0;
         std::memcpy(&entries, b.data() + ifd, 2);
         for (std::uint16_t e = 0; e < entries; ++e) {
           std::size_t entry = ifd + 2 + 12u * e;
           std::uint16_t tag = 0, type = 0;
           std::memcpy(&tag, b.data() + entry, 2);
           std::memcpy(&type, b.data() + entry + 2, 2);
           // Tags 256 and 257 are width and height, with the value at byte 8 of the entry. Type 3
           // is a 16-bit number, so just two bytes are written then.
           if (tag == 256 || tag == 257) put(b, entry + 8, huge, type == 3 ? 2 : 4, false);
         }
       }},
  };
  for (const auto& [format, patch] : cases) {
    std::string bytes;
    ASSERT_EQ(small->Encode(format, bytes), S_OK) << format;
    VORPixelImage* read = nullptr;
    // The untouched file must decode first, otherwise the refusal after the patch would prove
    // nothing.
    ASSERT_EQ(VORPixelImage::Decode(bytes, read), S_OK) << format;
    // Released by hand, since no smart pointer holds it. The variable keeps the old address, so
    // the null expected below shows that a failing Decode resets its output.
    read->Release();
    patch(bytes);
    EXPECT_EQ(VORPixelImage::Decode(bytes, read), E_FAIL) << format;
    EXPECT_EQ(read, nullptr) << format;
  }
}

} // namespace
