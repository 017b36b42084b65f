/*
 * Drives engine operations for the vault commands and reports them as text or JSON. For each path
 * the item is resolved, the caller's operation runs on it, and the engine's last report is turned
 * into printed lines, a JSON entry and counts per action. The first failure ends the loop, and the
 * counts become a closing summary only when every operation succeeded. StartPdmSession has to
 * succeed first, since the operations need the vault it checks for.
 */
#include "Pdm.h"
#include "Output.h"
#include "Progress.h"

#include "VORLumEngine.h"
#include "VORVault.h"
#include "VORProgressTaskUI.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <map>

std::string ShownPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path relative =
      std::filesystem::proximate(path, std::filesystem::current_path(ec), ec);
  // The first component is compared whole: ../a lies outside the current folder and is shown in
  // full, while a file named ..a inside it is still shortened.
  if (ec || relative.empty() || relative.begin()->string() == "..") return path;
  return relative.string();
}

nlohmann::ordered_json VaultItemJson(const VORVaultItem& item) {
  nlohmann::ordered_json json;
  json["partNumber"] = item.partNumber;
  json["uuid"] = item.uuid;
  json["fileType"] = item.fileType;
  json["state"] = item.state;
  json["stateName"] = VORVaultStateName(item.state);
  json["checkedOutBy"] = item.checkedOutBy;
  return json;
}

bool StartPdmSession(ToolSession& session, const Options& options) {
  if (!session.Start(options)) return false;
  if (session.HasVault()) return true;
  session.Fail("needs a vault folder: give it with --vault DIR");
  return false;
}

int RunPdmOperation(ToolSession& session, const Options& options, const PdmCall& call) {
  return RunPdmOperation(session, options, call, session.Paths());
}

int RunPdmOperation(ToolSession& session, const Options& options, const PdmCall& call,
                    const std::vector<std::string>& paths) {
  bool json = options.format == OutputFormat::Json;
  ProgressLine progress(options);
  nlohmann::ordered_json out = JsonEnvelope();
  out["command"] = options.command;
  out["operations"] = nlohmann::ordered_json::array();
  // Sorted by action name, so the summary lists actions in the same order whatever order the files
  // came in.
  std::map<std::string, int> counts;
  bool ok = true;
  for (const std::string& path : paths) {
    VORIDBItemInt_var item;
    std::string error;
    if (!ResolveItem(path, item, error)) {
      session.Fail(error);
      return kExitFailed;
    }
    HRESULT hr = call(item, progress.Task());
    // The bar is erased before anything is printed, or the first report line would land on what is
    // left of it.
    progress.Clear();
    const VORLumEngineReport& report = VORLumEngineLastReport();
    nlohmann::ordered_json operation;
    operation["file"] = ShownPath(path);
    operation["path"] = path;
    operation["operation"] = report.operation;
    operation["ok"] = SUCCEEDED(hr);
    // Lines of an operation whose change was undone say what it did before.
    const bool undone = FAILED(hr) && report.rolledBack;
    if (undone) operation["rolledBack"] = true;
    operation["lines"] = nlohmann::ordered_json::array();
    for (const VORLumEngineLine& line : report.lines) {
      ++counts[line.action];
      // Left out, not refused: the user hears of it even with --quiet or JSON.
      if (line.action == "no preview")
        std::cerr << "vorpdi " << options.command
                  << ": warning: " << EscapeControl(ShownPath(line.path)) << ": no "
                  << EscapeControl(line.detail) << "; checked in without it\n";
      operation["lines"].push_back(
          {{"action", line.action},
           {"file", ShownPath(line.path)},
           {"path", line.path},
           {"detail", line.detail}});
      // Actions are padded to a column of 13: one of 8 letters gets 5 spaces, and one of 13 or
      // more gets a single space so that it never touches the file name.
      if (!json && !options.quiet)
        std::cout << "  " << line.action
                  << std::string(line.action.size() < 13 ? 13 - line.action.size() : 1, ' ')
                  << EscapeControl(ShownPath(line.path))
                  << (line.detail.empty() ? "" : "  " + EscapeControl(line.detail))
                  << (undone ? "  (rolled back)" : "") << "\n";
    }
    if (FAILED(hr)) {
      std::string why = report.error.empty() ? "the engine failed" : report.error;
      operation["error"] = why;
      // The failed operation is added before the loop ends; both the count of finished files below
      // and the JSON error message at the end read it as the last entry.
      out["operations"].push_back(std::move(operation));
      if (!json) {
        session.Fail(why);
        // File by file, what the vault holds now.
        if (paths.size() > 1 && !options.quiet) {
          // With three files and a failure on the second, two operations are recorded and this is
          // 1: file 0 is done, file 1 failed and file 2 was not attempted.
          std::size_t done = out["operations"].size() - 1;
          for (std::size_t i = 0; i < paths.size(); ++i)
            std::cout << EscapeControl(ShownPath(paths[i])) << ": " << report.operation
                      << (i < done ? " done"
                          : i == done
                              ? (undone ? " failed, rolled back: nothing of it is kept" : " failed")
                              : " not attempted")
                      << "\n";
        }
      }
      ok = false;
      break;
    }
    out["operations"].push_back(std::move(operation));
  }
  if (json) {
    out["ok"] = ok;
    WriteJson(std::cout, out);
    if (!ok)
      std::cerr << "vorpdi " << options.command << ": "
                << out["operations"].back()["error"].get<std::string>() << "\n";
  } else if (ok) {
    // Counts of 2 for a and 1 for b give "2 a, 1 b"; with no report lines at all the text is
    // "nothing to do".
    std::string summary;
    for (const auto& [action, count] : counts)
      summary += (summary.empty() ? "" : ", ") + std::to_string(count) + " " + action;
    std::cout << options.command << ": " << (summary.empty() ? "nothing to do" : summary) << "\n";
  }
  // The session is finished after a failed operation too, and its own failure turns an otherwise
  // good run into a failed exit.
  if (!session.Finish()) return kExitFailed;
  return ok ? kExitOk : kExitFailed;
}
