// The host's message catalogs: named sets of keyed messages with parameters,
// each kept in the file msgcatalog/<Name>.catalog of the reffiles folders
// (official path variable "VORReffilesPath"). The file format is described in
// docs/message-catalogs.md. A parameter is written /p1, /p2, ... in a message.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One message of a catalog, with its parameters still unresolved.
class VOR_EXPORT VORMsg {
public:
  VORMsg() = default;
  explicit VORMsg(const VORUnicodeString& text) : _text(text) {}

  bool IsEmpty() const { return _text.IsEmpty(); }
  const VORUnicodeString& GetText() const { return _text; }
  // The highest parameter number the message uses (0 for none).
  int GetParameterCount() const;
  // Replaces each /pN by parameters[N-1]. A placeholder whose parameter was not
  // given (N > count, or no parameters) stays as written, so the gap shows.
  void BuildMessage(VORUnicodeString& out, const VORUnicodeString* parameters = nullptr,
                    int count = 0) const;

private:
  VORUnicodeString _text;
};

// The messages of one catalog file, parsed.
struct VOR_EXPORT VORMsgCatalogContent {
  std::unordered_map<std::string, VORUnicodeString> messages;
  std::vector<std::string> keys; // in file order
};

// Message catalogs: message texts by catalog and key, with /pN parameters.
class VOR_EXPORT VORMsgCatalog {
public:
  VORMsgCatalog() = default;
  VORMsgCatalog(const VORMsgCatalog&) = delete;
  VORMsgCatalog& operator=(const VORMsgCatalog&) = delete;
  ~VORMsgCatalog() = default;

  // Finds and reads the catalog of that name. 0; E_INVALIDARG for a name that
  // is empty or could leave the catalog folder (separators, leading "."); E_FAIL
  // when no file is found or the file is malformed (GetLastError says why).
  // A catalog read once is kept until its file changes.
  HRESULT LoadMsgCatalog(const VORString& catalogName);
  // Reads a catalog from text (sourceName names it in errors).
  HRESULT LoadFromText(std::string_view text, const VORUnicodeString& sourceName);

  bool IsLoaded() const { return _content != nullptr; }
  // The message of a key; empty when the key is missing or nothing is loaded.
  VORMsg GetCatalogMsg(const VORString& key) const;
  // Keys in file order.
  std::vector<std::string> GetKeys() const;
  const VORUnicodeString& GetPath() const { return _path; }
  // Why the last load failed: file, line and problem.
  const VORUnicodeString& GetLastError() const { return _error; }

  // The message key of catalog with the parameters, or fallback when the
  // catalog or the key is missing (fallback is used as given).
  static VORUnicodeString BuildMessage(const VORString& catalog, const VORString& key,
                                       const VORUnicodeString* parameters, int count,
                                       const VORUnicodeString& fallback);

  // Parses catalog text. 0, or E_FAIL with error naming sourceName, the line
  // and the problem.
  static HRESULT Parse(std::string_view text, const VORUnicodeString& sourceName,
                       VORMsgCatalogContent& content, VORUnicodeString& error);
  // True for names LoadMsgCatalog accepts.
  static bool IsValidCatalogName(const VORString& catalogName);

private:
  std::shared_ptr<const VORMsgCatalogContent> _content;
  VORUnicodeString _path;
  VORUnicodeString _error;
};
