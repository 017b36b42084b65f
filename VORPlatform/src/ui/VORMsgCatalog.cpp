/*
 * Reads message catalogs, text files of "key = text" lines, and fills numbered placeholders such
 * as "/p1" in their texts. A load checks the name, finds the file, and takes the content from a
 * process-wide cache if the file's time and size are unchanged; otherwise it reads and parses the
 * file. Parsing stops at the first problem and reports source and line. A failed load leaves the
 * catalog's earlier content in place. The static BuildMessage combines load, lookup and filling,
 * and answers with a fallback text if a step yields nothing.
 */
#include "VORMsgCatalog.h"
#include "VORUtf.h"

#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace {

// ---- Parameters ---------------------------------------------------------------

// At pos a placeholder "/pN" starts: its number (0 when too large to be one of
// ours) and its length in bytes. Answers false when pos starts no placeholder.
bool ReadPlaceholder(const std::string& text, std::size_t pos, long& number, std::size_t& length) {
  // Needs at least one character after "/p". Digits are then read greedily, so "/p12" is
  // placeholder 12 with length 4, never placeholder 1 followed by "2".
  if (pos + 2 >= text.size() || text[pos] != '/' || text[pos + 1] != 'p') return false;
  std::size_t end = pos + 2;
  long value = 0;
  bool tooLarge = false;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
    // Stops growth long before a long could overflow, while the remaining digits are still
    // consumed so that the length covers the whole placeholder. For "/p1234567", value reaches
    // 123456, the 7 sets tooLarge, and the number becomes 0 with length 9.
    if (value > 100000)
      tooLarge = true;
    else
      value = value * 10 + (text[end] - '0');
    ++end;
  }
  if (end == pos + 2) return false;
  number = tooLarge ? 0 : value;
  length = end - pos;
  return true;
}

// ---- Parsing ------------------------------------------------------------------

bool IsKeyChar(unsigned char c) {
  // Also decides which catalog names are valid. Slashes, blanks and bytes outside ASCII are
  // refused, so a name that passes cannot contain a path separator.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}


// Parses one text in one run. It keeps a view of the text and references to the source name, the
// content and the error, so these must outlive the parser.
class Parser {
public:
  Parser(std::string_view text, const VORUnicodeString& source, VORMsgCatalogContent& content,
         VORUnicodeString& error)
      : _text(text), _source(source), _content(content), _error(error) {}

  bool Run() {
    // A leading UTF-8 byte order mark would otherwise be taken as the start of the first key and
    // refused.
    if (_text.substr(0, 3) == "\xEF\xBB\xBF") _text.remove_prefix(3);
    if (!CheckBytes()) return false;
    std::size_t start = 0;
    while (start < _text.size()) {
      ++_line;
      // The last line may lack a line break; the end of the text then closes it. A '\r' before the
      // break is dropped, so both styles of line ending give the same values.
      std::size_t end = _text.find('\n', start);
      if (end == std::string_view::npos) end = _text.size();
      std::string_view line = _text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!ParseLine(line)) return false;
      start = end + 1;
    }
    return true;
  }

private:
  bool Fail(const std::string& problem) {
    _error = _source + ":" + VORUnicodeString::FromInt(_line) + ": " + problem;
    return false;
  }

  // Whole-file checks first: a NUL byte or a byte that is not UTF-8 names its line.
  bool CheckBytes() {
    // Counts in a local variable, because Run starts its own count from _line afterwards. The
    // member is set just on failure, for the message.
    int line = 1;
    for (std::size_t pos = 0; pos < _text.size();) {
      if (_text[pos] == '\0') {
        _line = line;
        return Fail("NUL byte in the file");
      }
      std::size_t length = VORUtf8SequenceLength(_text, pos);
      if (length == 0) {
        _line = line;
        return Fail("the text is not UTF-8");
      }
      if (_text[pos] == '\n') ++line;
      pos += length;
    }
    return true;
  }

  // Blank lines and lines starting with '#' are skipped. For a line "a.b = Hi /p1" followed by two
  // blanks, the key is "a.b" and the value "Hi /p1". In unquoted text a later '#' belongs to the
  // value; a comment after the value needs a quoted value.
  bool ParseLine(std::string_view line) {
    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos]))
      ++pos;
    if (pos == line.size() || line[pos] == '#') return true;

    std::size_t keyStart = pos;
    while (pos < line.size() && IsKeyChar(static_cast<unsigned char>(line[pos])))
      ++pos;
    std::string key(line.substr(keyStart, pos - keyStart));
    while (pos < line.size() && IsBlank(line[pos]))
      ++pos;
    if (pos == line.size() || line[pos] != '=') {
      if (key.empty()) return Fail("expected a key (letters, digits, '.', '_', '-')");
      return Fail("expected '=' after the key " + key);
    }
    if (key.empty()) return Fail("missing key before '='");
    ++pos;
    while (pos < line.size() && IsBlank(line[pos]))
      ++pos;

    std::string value;
    if (pos < line.size() && line[pos] == '"') {
      if (!ReadQuoted(line, pos + 1, key, value)) return false;
    } else {
      std::string_view raw = line.substr(pos);
      // Trimmed before the escapes are resolved, so a tab written as an escape at the end survives
      // while typed blanks do not. Quoting is the way to keep leading or trailing spaces.
      while (!raw.empty() && IsBlank(raw.back()))
        raw.remove_suffix(1);
      if (!Unescape(raw, key, value)) return false;
    }

    // A repeated key is an error instead of an override. The line of the first definition is kept
    // for the message, and nothing of the second reaches the content.
    auto first = _firstLine.find(key);
    if (first != _firstLine.end())
      return Fail("key " + key + " defined twice (first on line " + std::to_string(first->second) +
                  ")");
    _firstLine.emplace(key, _line);
    // The vector keeps the order of the file, which the map of messages does not promise.
    _content.keys.push_back(key);
    _content.messages.emplace(key, VORUnicodeString(std::move(value)));
    return true;
  }

  bool ReadQuoted(std::string_view line, std::size_t pos, const std::string& key,
                  std::string& value) {
    std::size_t end = pos;
    // A backslash and the character after it are stepped over together, so an escaped quote does
    // not end the text. A backslash as the last character moves end past the line's size, which is
    // why the check below uses >= and not ==.
    while (end < line.size() && line[end] != '"')
      end += line[end] == '\\' ? 2 : 1;
    if (end >= line.size()) return Fail("unterminated quoted text of the key " + key);
    if (!Unescape(line.substr(pos, end - pos), key, value)) return false;
    std::size_t rest = end + 1;
    while (rest < line.size() && IsBlank(line[rest]))
      ++rest;
    if (rest < line.size() && line[rest] != '#')
      return Fail("unexpected text after the closing quote of the key " + key);
    return true;
  }

  bool Unescape(std::string_view raw, const std::string& key, std::string& value) {
    value.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      // Quoted text arrives here already cut at its closing quote, so this catches unquoted values
      // such as a"b.
      if (c == '"') return Fail("unescaped '\"' in the text of the key " + key);
      if (c != '\\') {
        value += c;
        continue;
      }
      // Moves on to the escaped character, which the loop must not read a second time.
      if (++i == raw.size()) return Fail("'\\' at the end of the text of the key " + key);
      switch (raw[i]) {
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'r':
        value += '\r';
        break;
      case '"':
        value += '"';
        break;
      case '\\':
        value += '\\';
        break;
      case '#':
        value += '#';
        break;
      default:
        return Fail(std::string("unknown escape '\\") + raw[i] + "' in the text of the key " + key);
      }
    }
    return true;
  }

  std::string_view _text;
  const VORUnicodeString& _source;
  VORMsgCatalogContent& _content;
  VORUnicodeString& _error;
  int _line = 0;
  std::map<std::string, int> _firstLine;
};

// ---- Cache of read catalogs ---------------------------------------------------

struct CachedCatalog {
  // Time and size together decide whether the entry still matches the file. The content is const
  // because catalogs that loaded the same file share it.
  std::filesystem::file_time_type modified;
  std::uintmax_t size = 0;
  std::shared_ptr<const VORMsgCatalogContent> content;
};

std::map<std::string, CachedCatalog>& Cache() {
  static std::map<std::string, CachedCatalog> cache;
  return cache;
}

void Unload() {
  Cache().clear();
}
VORPlatformHook hook(60, "message catalogs", nullptr, &Unload);

} // namespace

// ---- VORMsg -------------------------------------------------------------------

int VORMsg::GetParameterCount() const {
  // Finds the highest placeholder number, not how many there are: "/p3 and /p1" gives 3, and a
  // text without placeholders gives 0.
  const std::string& text = _text.str();
  long highest = 0;
  for (std::size_t pos = text.find("/p"); pos != std::string::npos;
       pos = text.find("/p", pos + 1)) {
    long number;
    std::size_t length;
    if (ReadPlaceholder(text, pos, number, length) && number > highest) highest = number;
  }
  return static_cast<int>(highest);
}

// Placeholders without a matching parameter stay in the text as written: "/p1 of /p2" with the
// single parameter "3" gives "3 of /p2". Inserted values are not scanned again, so a parameter
// containing "/p1" is not expanded. The result is assigned last, so out may be one of the
// parameters.
void VORMsg::BuildMessage(VORUnicodeString& out, const VORUnicodeString* parameters,
                          int count) const {
  const std::string& text = _text.str();
  if (!parameters) count = 0;
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    long number;
    std::size_t length;
    if (text[pos] == '/' && ReadPlaceholder(text, pos, number, length)) {
      if (number >= 1 && number <= count)
        result += parameters[number - 1].str();
      else
        result.append(text, pos, length);
      pos += length;
      continue;
    }
    result += text[pos++];
  }
  out = VORUnicodeString(std::move(result));
}

// ---- VORMsgCatalog ------------------------------------------------------------

bool VORMsgCatalog::IsValidCatalogName(const VORString& catalogName) {
  const std::string& name = catalogName.str();
  // The leading dot is refused separately, since a dot counts as a key character; this rules out
  // "." and "..".
  if (name.empty() || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!IsKeyChar(c)) return false;
  return true;
}

HRESULT VORMsgCatalog::Parse(std::string_view text, const VORUnicodeString& sourceName,
                             VORMsgCatalogContent& content, VORUnicodeString& error) {
  content = VORMsgCatalogContent{};
  Parser parser(text, sourceName, content, error);
  if (parser.Run()) return S_OK;
  // Drops the messages read before the problem, so a failed parse leaves empty content and not
  // half a catalog.
  content = VORMsgCatalogContent{};
  return E_FAIL;
}

HRESULT VORMsgCatalog::LoadFromText(std::string_view text, const VORUnicodeString& sourceName) {
  auto content = std::make_shared<VORMsgCatalogContent>();
  _error.Clear();
  if (FAILED(Parse(text, sourceName, *content, _error))) return E_FAIL;
  _content = std::move(content);
  _path = sourceName;
  return S_OK;
}

HRESULT VORMsgCatalog::LoadMsgCatalog(const VORString& catalogName) {
  _error.Clear();
  if (!IsValidCatalogName(catalogName)) {
    _error = VORUnicodeString("invalid catalog name \"") + catalogName.ToUnicode() + "\"";
    return E_INVALIDARG;
  }
  VORUnicodeString relative =
      VORUnicodeString("msgcatalog/") + catalogName.ToUnicode() + ".catalog";
  VORUnicodeString path;
  if (FAILED(VORGetFilePathFromOfficialVariable("VORReffilesPath", relative, path))) {
    _error = VORUnicodeString("catalog ") + catalogName.ToUnicode() + " not found (" + relative +
             " in VORReffilesPath)";
    return E_FAIL;
  }

  // The error-code overloads do not throw for file system errors. If time or size cannot be had,
  // the cache is skipped both here and after parsing, but reading is still tried.
  std::error_code ec;
  std::filesystem::path file(path.str());
  auto modified = std::filesystem::last_write_time(file, ec);
  std::uintmax_t size = ec ? 0 : std::filesystem::file_size(file, ec);
  if (!ec) {
    auto cached = Cache().find(path.str());
    if (cached != Cache().end() && cached->second.modified == modified &&
        cached->second.size == size) {
      _content = cached->second.content;
      _path = path;
      return S_OK;
    }
  }

  std::string text;
  std::string problem;
  if (FAILED(VORReadFile(path, text, problem))) {
    _error = path + ": cannot be read: " + VORFileProblem(path, problem);
    return E_FAIL;
  }
  auto content = std::make_shared<VORMsgCatalogContent>();
  if (FAILED(Parse(text, path, *content, _error))) return E_FAIL;
  // Time and size were taken before the read. If the file changes in between, the entry carries
  // the older stamp and the next load normally notices the difference and reads again.
  if (!ec) Cache()[path.str()] = CachedCatalog{modified, size, content};
  _content = std::move(content);
  _path = path;
  return S_OK;
}

VORMsg VORMsgCatalog::GetCatalogMsg(const VORString& key) const {
  // Without loaded content, or for an unknown key, the answer is a default VORMsg; no error is
  // set.
  if (!_content) return VORMsg();
  auto found = _content->messages.find(key.str());
  if (found == _content->messages.end()) return VORMsg();
  return VORMsg(found->second);
}

std::vector<std::string> VORMsgCatalog::GetKeys() const {
  return _content ? _content->keys : std::vector<std::string>{};
}

VORUnicodeString VORMsgCatalog::BuildMessage(const VORString& catalog, const VORString& key,
                                             const VORUnicodeString* parameters, int count,
                                             const VORUnicodeString& fallback) {
  VORMsgCatalog reader;
  if (FAILED(reader.LoadMsgCatalog(catalog))) return fallback;
  VORMsg message = reader.GetCatalogMsg(key);
  // An empty message counts as missing, so a key defined with no text also gives the fallback. The
  // fallback is returned as it is, without replacing placeholders in it.
  if (message.IsEmpty()) return fallback;
  VORUnicodeString text;
  message.BuildMessage(text, parameters, count);
  return text;
}
