// The vault server over real HTTP, on a vault folder and on a server vault:
// a vault made by checking in the bundled example (and, written straight into the index, items with hostile names),
// the server on a free port of 127.0.0.1, requests from a client and from raw
// sockets for what a client library would not send.
#include "../VaultTestSupport.h"

#include "VORVaultServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The markup payloads are numbered from alert(1) to alert(5) across these constants and
// AddHostileItems: part number, file name, revision comment, instance name and operation detail. A
// fragment found in a page therefore tells which field it came from.
constexpr const char* kHostile = "<script>alert(1)</script>";
// Begins with a quote and a closing bracket, so that it would end an attribute value and its tag
// if written into HTML as it is. The same quote matters again in the Content-Disposition check,
// where it would end the quoted file name.
constexpr const char* kHostileFile = "\"><img src=x onerror=alert(2)>.vorpart";
// Made of letters and hyphens only, so the tests can put it unencoded into a header, a form body,
// a cookie and a query.
constexpr const char* kToken = "correct-horse-battery-staple";

// A server on its own thread, stopped and joined when this goes.
class RunningServer {
public:
  explicit RunningServer(VORVaultServerOptions options) : _server(std::move(options)) {}
  // The order matters: Run holds the thread until Stop is called, so joining first would wait for
  // it. The thread is not joinable when Start was never called or Bind failed; a thread still
  // joinable at its own destruction would end the whole test program.
  ~RunningServer() {
    _server.Stop();
    if (_thread.joinable()) _thread.join();
  }
  // Binds on the caller's thread, so a refusal comes back in error and Port() can be read as soon
  // as this returns. Only Run goes to the thread, which captures this: the object has to stay at
  // its address, and ServeTest::Start keeps it on the heap for that.
  HRESULT Start(std::string& error) {
    HRESULT hr = _server.Bind(error);
    if (SUCCEEDED(hr)) _thread = std::thread([this] { _server.Run(); });
    return hr;
  }
  int Port() const { return _server.Port(); }
  VORVaultServer& Server() { return _server; }

private:
  VORVaultServer _server;
  std::thread _thread;
};

// Sends bytes as they are and answers what came back (empty when the server
// closed without an answer).
std::string Raw(int port, const std::string& request, int timeoutSeconds = 5) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The limit holds for each recv call, not for the whole exchange: an answer that keeps trickling
  // in can take longer than timeoutSeconds.
  timeval tv{timeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "";
  }
  std::size_t sent = 0;
  // send may take only part of a large request, so the rest is sent from where it stopped. A
  // server that refuses early may close while bytes are still going out: MSG_NOSIGNAL turns that
  // into a failed call instead of a SIGPIPE that kills the tests, and the loop ends so that the
  // answer can still be read.
  while (sent < request.size()) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char buffer[4096];
  // The answer is not parsed for its length; reading ends when the server closes, or on an error
  // or the receive timeout. Requests that expect an answer therefore send "Connection: close", as
  // a connection kept alive would cost the whole timeout.
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// The prefix "HTTP/1.1 " is nine characters, so the number starts at offset 9 and atoi stops at
// the blank after it: "HTTP/1.1 414 ..." gives 414. An empty or foreign answer gives 0, which
// equals no status the tests expect.
int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
  return std::atoi(answer.c_str() + 9);
}

class ServeTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    // A skip or a failed ASSERT in the base SetUp returns from that function only, so it has to be
    // asked for here; going on would use a vault and a session that were not set up.
    if (IsSkipped() || HasFatalFailure()) return; // no server for a server vault
    CopyExample();
    OpenVault();
    Open("assembly.vorproduct");
    Open("assembly.vordrawing");
    // Only the product and the drawing are checked in by name, yet the piston and the crankshaft
    // can be checked out right after: checking in the product takes in the files it places.
    ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
    ASSERT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
    // A second revision of the piston and of what places it.
    for (const char* name : {"piston.vorpart", "crankshaft.vorproduct", "assembly.vorproduct"})
      ASSERT_EQ(CheckOut(name), S_OK) << name << ": " << VORLumEngineLastReport().error;
    // No content is edited; marking the piston dirty is what counts as its change. The check-in
    // below then gives the piston, the crankshaft and the assembly the revision 2 that the paths
    // and diffs of the tests ask for.
    LoadedDocument(Ws("piston.vorpart"))->SetDirty();
    ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
    AddHostileItems();
    // The ids are looked up by file name because the index hands them out during check-in. Tests
    // build their paths from these and not from fixed numbers.
    _piston = ItemOf("piston.vorpart").id;
    _crankshaft = ItemOf("crankshaft.vorproduct").id;
    _assembly = ItemOf("assembly.vorproduct").id;
  }

  // A part and a product placing it, named to break a page that forgets to escape.
  void AddHostileItems() {
    VORIVaultIndex& index = Vault().Index();
    // All the rows go in as one transaction, written past the engine, since a check-in takes its
    // names from real files.
    ASSERT_EQ(index.Begin(), S_OK);
    std::string hash;
    ASSERT_EQ(Vault().Store().Put("{\"format\": 1, \"type\": \"VORPart\"}", hash), S_OK);
    VORVaultItem part;
    part.partNumber = kHostile;
    part.fileType = "VORPart";
    // A checked-out state with a holder, so that the item list has a user name to show;
    // HostileNamesAreShownAsText looks for it there in escaped form.
    part.state = VORVaultStateCheckedOut;
    part.checkedOutBy = "<i>mallory</i>";
    // SaveItem fills in part.id, which the revision, the link and the operation below refer to, so
    // the item has to be saved before any of them.
    ASSERT_EQ(index.SaveItem(part), S_OK);
    VORVaultRevision revision;
    revision.itemId = part.id;
    revision.number = 1;
    revision.fileName = kHostileFile;
    revision.hash = hash;
    revision.size = 33;
    revision.author = "<u>eve</u>";
    revision.createdAt = 1700000000;
    revision.comment = "</td><script>alert(3)</script>";
    ASSERT_EQ(index.AddRevision(revision), S_OK);
    VORVaultItem product;
    product.partNumber = "kit&<b>";
    product.fileType = "VORProduct";
    product.state = VORVaultStateCheckedIn;
    ASSERT_EQ(index.SaveItem(product), S_OK);
    // The revision is reused: number 1, the hash, the author and the hostile comment stay as they
    // were, and only the item and the file name change. Both items thus name the same stored file.
    revision.itemId = product.id;
    revision.fileName = "kit.vorproduct";
    ASSERT_EQ(index.AddRevision(revision), S_OK);
    VORVaultLink link;
    // This one link feeds two pages: the tree of the product, which shows the instance name, and
    // the "where used" part of the part's page, which shows the product's number.
    link.parentItemId = product.id;
    link.parentRevision = 1;
    link.childItemId = part.id;
    link.childRevision = 1;
    link.childFile = kHostileFile;
    link.kind = "TDM_VOR_PRODUCT_LNK";
    link.instanceName = "<svg onload=alert(4)>.1";
    ASSERT_EQ(index.AddLink(link), S_OK);
    VORVaultOperation operation;
    operation.time = 1700000001;
    operation.user = "<u>eve</u>";
    operation.operation = "check-in";
    operation.itemId = part.id;
    operation.revision = 1;
    operation.detail = "<script>alert(5)</script>";
    ASSERT_EQ(index.AddOperation(operation), S_OK);
    // The server is given the location of the vault and not this object, so it sees these rows
    // only once they are committed.
    ASSERT_EQ(index.Commit(), S_OK);
    _hostilePart = part.id;
    _hostileProduct = product.id;
  }

  VORVaultServerOptions Options() {
    VORVaultServerOptions options;
    options.vault = VaultLocation();
    // Port 0 lets the system pick a free port, so test runs side by side do not collide; the
    // number is known from Port() after Bind.
    options.port = 0;
    options.threads = 4;
    // The tool's writers are not part of the server: a stand-in that says
    // what it was given.
    options.bomWriter = [](const VORPdmBaseline& bom, const std::string& format,
                           const std::string& name, std::string& bytes, std::string&) {
      // Writes its arguments into the answer so that a test can check them: format "csv" and name
      // "assembly@2" give "csv of assembly@2:", followed by each component's part number after a
      // blank.
      bytes = format + " of " + name + ":";
      for (const VORPdmBaselineComponent& c : bom.components) bytes += " " + c.partNumber;
      return true;
    };
    return options;
  }

  // Uses EXPECT because an ASSERT cannot return from a function with a result. The server is
  // handed back even when it failed to start, which its destructor copes with.
  std::unique_ptr<RunningServer> Start(VORVaultServerOptions options) {
    auto server = std::make_unique<RunningServer>(std::move(options));
    std::string error;
    EXPECT_EQ(server->Start(error), S_OK) << error;
    return server;
  }

  // Hides VaultTest::Item, which takes a file name and answers a database item: inside this class
  // Item means the path of a page. CheckIn and CheckOut belong to the base and still use the other
  // one.
  std::string Item(long long id) { return "/items/" + std::to_string(id); }
  // Rev(7, 2) gives "/items/7/revisions/2". The paths of the JSON interface put "/api" in front of
  // the same form.
  std::string Rev(long long id, int n) { return Item(id) + "/revisions/" + std::to_string(n); }

  long long _piston = 0, _crankshaft = 0, _assembly = 0, _hostilePart = 0, _hostileProduct = 0;
};

TEST_P(ServeTest, EveryPageAndApiAnswerWithItsTypeAndSafetyHeaders) {
  auto server = Start(Options());
  httplib::Client client("127.0.0.1", server->Port());
  struct Case {
    std::string path;
    const char* type;
    const char* contains;
  };
  const std::vector<Case> cases = {
      {"/items", "text/html", "piston"},
      {"/items?q=pist&sort=time&dir=desc", "text/html", "piston"},
      {Item(_piston), "text/html", "Where used"},
      {Rev(_crankshaft, 2) + "/tree", "text/html", "Piston.1"},
      {Rev(_assembly, 2) + "/bom", "text/html", "Crankshaft"},
      {Item(_piston) + "/diff?from=1&to=2", "text/html", "revision 1 against 2"},
      {"/log", "text/html", "check-in"},
      {"/login", "text/html", "Sign in"},
      {"/static/app.js", "text/javascript", "textContent"},
      {"/static/app.css", "text/css", "body"},
      {"/api/items", "application/json", "\"total\""},
      {"/api/items/" + std::to_string(_piston), "application/json", "\"revisions\""},
      {"/api/items/" + std::to_string(_piston) + "/where-used", "application/json", "crankshaft"},
      {"/api/items/" + std::to_string(_crankshaft) + "/revisions/2/children", "application/json",
       "Piston.2"},
      {"/api/items/" + std::to_string(_assembly) + "/revisions/2/bom", "application/json", "Bolt-M8"},
      {"/api/items/" + std::to_string(_assembly) + "/revisions/2/bom?format=csv", "text/csv",
       "csv of assembly@2: Engine Housing Crankshaft"},
      {"/api/items/" + std::to_string(_assembly) + "/revisions/2/bom?format=cyclonedx",
       "application/vnd.cyclonedx+json", "cyclonedx of assembly@2"},
      {"/api/items/" + std::to_string(_piston) + "/diff?from=1&to=2", "application/json", "\"from\""},
      {"/api/log", "application/json", "\"entries\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = client.Get(c.path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    // Compares only the start of the header, so a charset after the type is accepted.
    EXPECT_EQ(res->get_header_value("Content-Type").rfind(c.type, 0), 0u)
        << res->get_header_value("Content-Type");
    EXPECT_NE(res->body.find(c.contains), std::string::npos) << res->body.substr(0, 2000);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    std::string policy = res->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
  }
  // The download is named "assembly-rev2.csv", while the writer was given "assembly@2": the two
  // names are made separately.
  auto csv = client.Get(("/api/items/" + std::to_string(_assembly) + "/revisions/2/bom?format=csv").c_str());
  EXPECT_EQ(csv->get_header_value("Content-Disposition").rfind("attachment; filename=\"assembly-rev2.csv\"", 0), 0u);
  // The JSON answers parse and say what the pages show.
  Json items = Json::parse(client.Get("/api/items?q=piston")->body);
  ASSERT_EQ(items["total"], 1);
  EXPECT_EQ(items["items"][0]["partNumber"], "piston");
  EXPECT_EQ(items["items"][0]["latestRevision"], 2);
  Json paged = Json::parse(client.Get("/api/items?pageSize=3&page=2&sort=id")->body);
  EXPECT_EQ(paged["items"].size(), 3u);
  // Pages are the total divided by three, rounded up: 7 items give (7 + 2) / 3 = 3 pages, 6 give
  // 2. The line above also needs at least 6 items, or page 2 would not be full.
  EXPECT_EQ(paged["pages"], (paged["total"].get<int>() + 2) / 3);
  Json piston = Json::parse(client.Get(("/api/items/" + std::to_string(_piston)).c_str())->body);
  ASSERT_EQ(piston["revisions"].size(), 2u);
  EXPECT_EQ(piston["revisions"][0]["number"], 2); // newest first
}

TEST_P(ServeTest, StoredFilesComeWithTheirTypeAndOnlyWhenTheIndexNamesThem) {
  auto server = Start(Options());
  httplib::Client client("127.0.0.1", server->Port());
  Json piston = Json::parse(client.Get(("/api/items/" + std::to_string(_piston)).c_str())->body);
  const Json& latest = piston["revisions"][0];
  std::string png;
  for (const Json& p : latest["previews"])
    if (p["format"] == "png") png = p["url"];
  ASSERT_FALSE(png.empty());
  auto picture = client.Get(png.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  // A PNG file starts with the byte 0x89 and then the letters "PNG", hence the offset of 1.
  EXPECT_EQ(picture->body.substr(1, 3), "PNG");
  EXPECT_EQ(picture->get_header_value("Content-Disposition").rfind("inline;", 0), 0u);
  EXPECT_NE(picture->get_header_value("Content-Security-Policy").find("sandbox"), std::string::npos);
  auto document = client.Get(latest["url"].get<std::string>().c_str());
  ASSERT_TRUE(document);
  EXPECT_EQ(document->status, 200);
  EXPECT_EQ(document->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(document->get_header_value("Content-Disposition").rfind("attachment; filename=\"piston.vorpart\"", 0), 0u);

  // A hash the store has, asked through a revision that does not name it;
  // a hash of nothing; a hash that is not one.
  std::string bolt = Json::parse(client.Get(("/api/items/" + std::to_string(ItemOf("bolt.vorpart").id)).c_str())->body)["revisions"][0]["hash"];
  for (const std::string& path :
       {Rev(_piston, 2) + "/files/" + bolt, Rev(_piston, 2) + "/files/" + std::string(64, 'a'),
        Rev(_piston, 2) + "/files/" + bolt.substr(0, 63) + "G", Rev(_piston, 9) + "/files/" + bolt}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(res->body.find("PNG"), std::string::npos);
  }

  // A stored file damaged on disk: an error page, never its bytes.
  if (Kind() != VaultKind::Folder) return;
  // The last segment of the preview's address is its hash, and the store keeps a file in a folder
  // named after the first two characters of it.
  std::string hash = png.substr(png.rfind('/') + 1);
  fs::path stored = Root() / "vault" / "store" / hash.substr(0, 2) / hash;
  fs::permissions(stored, fs::perms::owner_write, fs::perm_options::add);
  { std::ofstream(stored, std::ios::binary | std::ios::trunc) << "DAMAGED-BYTES"; }
  // The same address answered 200 above, so this also shows that the server reads and checks the
  // stored file again for each request instead of repeating an earlier answer.
  auto damaged = client.Get(png.c_str());
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->status, 500);
  EXPECT_EQ(damaged->get_header_value("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_EQ(damaged->body.find("DAMAGED-BYTES"), std::string::npos);
  EXPECT_NE(damaged->body.find("piston.vorpart.png"), std::string::npos) << damaged->body;
}

TEST_P(ServeTest, StatusCodesOfUnknownItemsBadRevisionsAndBadParameters) {
  auto server = Start(Options());
  httplib::Client client("127.0.0.1", server->Port());
  const std::string p = std::to_string(_piston);
  // The codes follow one pattern: an item id that is malformed or unknown is 404, a revision that
  // is not a positive whole number is 400, and a well-formed revision the item does not have is
  // 404. So "x", "0" and "1.5" give 400 where 99 gives 404. Bad query values are 400.
  const std::vector<std::pair<std::string, int>> cases = {
      {"/items/999999", 404},
      {"/items/abc", 404},
      {"/items/0", 404},
      {"/api/items/999999", 404},
      {"/api/items/-1/where-used", 404},
      {"/items/" + p + "/revisions/x/tree", 400},
      {"/items/" + p + "/revisions/0/bom", 400},
      {"/items/" + p + "/revisions/99/tree", 404},
      {"/api/items/" + p + "/revisions/1.5/children", 400},
      {"/api/items/" + p + "/diff?from=a&to=2", 400},
      {"/api/items/" + p + "/diff?from=1", 400},
      {"/api/items/" + p + "/diff?from=1&to=7", 404},
      {"/api/items/" + p + "/revisions/1/bom?format=xml", 400},
      {"/api/items?sort=owner", 400},
      {"/api/items?dir=up", 400},
      {"/api/items?page=0", 400},
      {"/api/items?pageSize=100000", 400},
      {"/api/items?state=7", 400},
      {"/api/log?page=x", 400},
      {"/nothing/here", 404},
      {"/api/nothing", 404},
      {"/items/" + p + "/extra/segments", 404},
  };
  for (const auto& [path, status] : cases) {
    SCOPED_TRACE(path);
    auto res = client.Get(path.c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, status) << res->body;
    // Errors keep the form of their side: JSON with a non-empty "error" under /api/, even for an
    // unknown path there, and an HTML page elsewhere.
    bool api = path.rfind("/api/", 0) == 0;
    if (api)
      EXPECT_FALSE(Json::parse(res->body).value("error", "").empty()) << res->body;
    else
      EXPECT_NE(res->body.find("<!DOCTYPE html>"), std::string::npos) << res->body;
  }
}

TEST_P(ServeTest, HostileNamesAreShownAsText) {
  auto server = Start(Options());
  httplib::Client client("127.0.0.1", server->Port());
  const std::vector<std::string> pages = {"/items", "/items?q=%3Cscript", Item(_hostilePart),
                                          Item(_hostileProduct), Rev(_hostileProduct, 1) + "/tree",
                                          "/log"};
  for (const std::string& path : pages) {
    SCOPED_TRACE(path);
    auto res = client.Get(path.c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    for (const char* raw : {"<script>alert", "<img src=x", "<svg", "<i>mallory", "<u>eve", "<b>"})
      EXPECT_EQ(res->body.find(raw), std::string::npos) << raw;
  }
  // The absence of raw markup would also hold for a page that left the names out, so the escaped
  // forms are looked for as well.
  std::string list = client.Get("/items")->body;
  EXPECT_NE(list.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(list.find("&lt;i&gt;mallory&lt;/i&gt;"), std::string::npos);
  std::string part = client.Get(Item(_hostilePart).c_str())->body;
  EXPECT_NE(part.find("&quot;&gt;&lt;img src=x onerror=alert(2)&gt;.vorpart"), std::string::npos);
  // From "kit&<b>". The ampersand has to be escaped before the brackets, or "&lt;" would itself
  // become "&amp;lt;".
  EXPECT_NE(part.find("kit&amp;&lt;b&gt;"), std::string::npos); // where used
  std::string tree = client.Get((Rev(_hostileProduct, 1) + "/tree").c_str())->body;
  EXPECT_NE(tree.find("&lt;svg onload=alert(4)&gt;.1"), std::string::npos);
  EXPECT_NE(client.Get("/log")->body.find("&lt;script&gt;alert(5)&lt;/script&gt;"),
            std::string::npos);
  // The JSON carries the names as they are; a download names its file in a
  // header that cannot be broken out of.
  Json item = Json::parse(client.Get(("/api/items/" + std::to_string(_hostilePart)).c_str())->body);
  EXPECT_EQ(item["partNumber"], kHostile);
  // (Read raw: the client library decodes %XX in header values.)
  std::string file = Raw(server->Port(), "GET " + item["revisions"][0]["url"].get<std::string>() +
                                             " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::size_t at = file.find("Content-Disposition: ");
  ASSERT_NE(at, std::string::npos) << file.substr(0, 500);
  std::string disposition = file.substr(at, file.find("\r\n", at) - at);
  // The plain name only has its quote replaced by an underscore, as that character would end the
  // quoted string. The second form carries the exact name percent-encoded: the quote becomes %22,
  // the blank %20 and the brackets %3C and %3E.
  EXPECT_EQ(disposition, "Content-Disposition: attachment; filename=\"_><img src=x onerror=alert(2)>.vorpart\"; "
                         "filename*=UTF-8''%22%3E%3Cimg%20src%3Dx%20onerror%3Dalert%282%29%3E.vorpart");
}

TEST_F(ServeTest, WithATokenEveryRequestNeedsItAndTheBrowserHoldsASessionCookie) {
  VORVaultServerOptions options = Options();
  options.token = kToken;
  auto server = Start(options);
  httplib::Client client("127.0.0.1", server->Port());
  for (const char* path : {"/items", "/log", "/static/app.js", "/api/items", "/api/log"}) {
    SCOPED_TRACE(path);
    auto res = client.Get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_EQ(res->body.find("piston"), std::string::npos);
  }
  httplib::Headers wrong = {{"Authorization", "Bearer not-the-token"}};
  EXPECT_EQ(client.Get("/api/items", wrong)->status, 401);
  httplib::Headers bearer = {{"Authorization", std::string("Bearer ") + kToken}};
  EXPECT_EQ(client.Get("/api/items", bearer)->status, 200);
  EXPECT_EQ(client.Post("/login", "token=wrong", "application/x-www-form-urlencoded")->status, 401);
  auto login = client.Post("/login", std::string("token=") + kToken, "application/x-www-form-urlencoded");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 303);
  std::string cookie = login->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
  EXPECT_EQ(cookie.find(kToken), std::string::npos) << "the cookie holds a session, not the token";
  std::string session = cookie.substr(0, cookie.find(';'));
  // Another cookie stands first, so the server has to find its own among several.
  httplib::Headers withCookie = {{"Cookie", "other=1; " + session}};
  EXPECT_EQ(client.Get("/items", withCookie)->status, 200);
  EXPECT_EQ(client.Get("/api/items", withCookie)->status, 200);
  std::string forged = session;
  // Changes the last character to one that surely differs, '0' to '1' and anything else to '0', so
  // the forged value keeps its length and form.
  forged.back() = forged.back() == '0' ? '1' : '0';
  EXPECT_EQ(client.Get("/items", httplib::Headers{{"Cookie", forged}})->status, 401);
  EXPECT_EQ(client.Get("/items", httplib::Headers{{"Cookie", std::string("vorpdi_session=") + kToken}})->status, 401);
  // A token passed as a query is no sign-in.
  EXPECT_EQ(client.Get((std::string("/api/items?token=") + kToken).c_str())->status, 401);
}

TEST_F(ServeTest, ListeningBeyondLoopbackNeedsATokenAndAVaultMustExist) {
  struct Case {
    std::string host, vault, token;
    bool binds;
  };
  const std::string vault = (Root() / "vault").string();
  // The refused hosts come with a real vault and the refused vaults with a loopback host, so each
  // row can fail for one reason only. The "ws" folder exists but holds no vault; the last row
  // shows that the same options bind when neither reason applies.
  const std::vector<Case> cases = {
      {"0.0.0.0", vault, "", false},        {"::", vault, "", false},
      {"192.0.2.1", vault, "", false},      {"127.0.0.1", (Root() / "ws").string(), "", false},
      {"127.0.0.1", (Root() / "none").string(), "", false},
      {"127.0.0.1", vault, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " " + c.vault);
    VORVaultServerOptions options = Options();
    options.host = c.host;
    options.vault = c.vault;
    options.token = c.token;
    VORVaultServer server(options);
    std::string error;
    EXPECT_EQ(SUCCEEDED(server.Bind(error)), c.binds) << error;
    if (!c.binds) {
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_FALSE(fs::exists(Root() / "none")) << "a refused vault is not made";
  for (const char* host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
    EXPECT_TRUE(VORIsLoopbackAddress(host)) << host;
  for (const char* host : {"0.0.0.0", "::", "10.0.0.1", "128.0.0.1", "example.org", ""})
    EXPECT_FALSE(VORIsLoopbackAddress(host)) << host;
}

TEST_F(ServeTest, PathTricksOverlongRequestsAndSlowClientsAreRefused) {
  VORVaultServerOptions options = Options();
  options.readTimeoutSeconds = 1;
  auto server = Start(options);
  const int port = server->Port();
  const std::string p = std::to_string(_piston);
  std::string hash = Json::parse(httplib::Client("127.0.0.1", port)
                                     .Get(("/api/items/" + p).c_str())
                                     ->body)["revisions"][0]["hash"];
  struct Case {
    std::string target;
    int status;
  };
  const std::vector<Case> cases = {
      {"/items/1/revisions/1/files/..%2f..%2findex.sqlite", 404},
      {"/items/" + p + "/revisions/2/files/..%2f" + hash, 404},
      {"/items/" + p + "/revisions/2/files/%2e%2e%2f%2e%2e%2findex.sqlite", 404},
      {"/items/..%2f..%2f/revisions/1/tree", 404},
      {"/static/..%2f..%2fetc%2fpasswd", 404},
      {"/static/app.js%00.png", 404},
      {"/items/" + p + "%00", 404},
      {"/items/" + p + "/revisions/2%00/tree", 400},
      {"/items/" + p + "/revisions/2/files/" + hash + "%00", 404},
      {"/" + std::string(10000, 'a'), 414},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.substr(0, 80));
    // Sent raw, so that the encoded slashes, dots and null bytes reach the server exactly as
    // written.
    std::string answer = Raw(port, "GET " + c.target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 300);
    // The text "CREATE TABLE" stands in an SQLite file's own schema and "root:" in a passwd file,
    // so either would show that the content of such a file came back.
    EXPECT_EQ(answer.find("CREATE TABLE"), std::string::npos);
    EXPECT_EQ(answer.find("root:"), std::string::npos);
  }
  // Too many headers, too large a body: refused without being served.
  std::string headers = "GET /items HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
  // Each line is 114 to 116 bytes long, so the 200 of them add about 23 KB of headers.
  for (int i = 0; i < 200; ++i) headers += "X-Filler-" + std::to_string(i) + ": " + std::string(100, 'x') + "\r\n";
  EXPECT_EQ(StatusOf(Raw(port, headers + "\r\n")), 431);
  std::string body(64 * 1024, 'a');
  EXPECT_EQ(StatusOf(Raw(port, "POST /login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body)),
            413);
  // A client that starts a request and stops is dropped after the read timeout.
  auto start = std::chrono::steady_clock::now();
  // The blank line that ends the headers is missing, so the server keeps waiting for more. Its own
  // limit is 1 second and this client waits up to 10: a server that never let go would bring the
  // time to about 10 seconds, past the bound of 8.
  std::string slow = Raw(port, "GET /items HTTP/1.1\r\nHost: x\r\n", 10);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(8)) << "the slow client was held for the whole wait";
  EXPECT_NE(StatusOf(slow), 200);
  // And the server still answers.
  EXPECT_EQ(httplib::Client("127.0.0.1", port).Get("/items")->status, 200);
}

// The pages, files and errors on both kinds of vault; the server's own
// defences (token, limits, addresses) on a folder.
INSTANTIATE_TEST_SUITE_P(Indexes, ServeTest, VaultKinds(), VaultKindName);

} // namespace
