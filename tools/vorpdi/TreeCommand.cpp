// vorpdi tree: the PDM structure of document files, walked the way the PDM
// side walks it, written as text, JSON or a Graphviz graph.
#include "TreeCommand.h"

#include "Progress.h"
#include "Queries.h"
#include "Session.h"
#include "Tree.h"
#include "Walk.h"

#include "VOREDBItemIntAdapter.h"
#include "VORPdiItemResolution.h"

#include <iostream>
#include <memory>

namespace {

// Opens one children-load scope for its lifetime.
class ChildrenLoadScope {
public:
  ChildrenLoadScope() { VOREDBItemIntAdapter::SetChildrenLoadMode(1); }
  ~ChildrenLoadScope() { VOREDBItemIntAdapter::SetChildrenLoadMode(0); }
};

} // namespace

int RunTree(const Options& options) {
  // tree --vault DIR ITEM@REV: the structure of a stored revision.
  if (NamesStoredRevision(options)) return RunStoredTree(options);
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;

  ProgressLine progress(options);
  WalkOptions walkOptions;
  walkOptions.depth = options.depth;
  walkOptions.maxItems = options.maxItems;
  // A graph draws each item once: a subtree reached again is not walked again.
  walkOptions.shared = options.shared || options.format == OutputFormat::Dot;
  if (progress.Shown())
    walkOptions.progress = [&progress](long long items) {
      progress.Count("walking", items, "items");
    };
  StructureWalker walker(walkOptions);
  RenderOptions render;
  render.positions = options.positions;
  std::unique_ptr<TreeSink> sink;
  switch (options.format) {
  default:
    sink = std::make_unique<TextTreeSink>(render, std::cout);
    break;
  case OutputFormat::Json:
    sink = std::make_unique<JsonTreeSink>(render, std::cout);
    break;
  case OutputFormat::Dot:
    sink = std::make_unique<DotTreeSink>(render, std::cout);
    break;
  }
  bool complete = true;
  {
    ChildrenLoadScope scope;
    for (const std::string& path : session.Paths()) {
      VORIDBItemInt_var item;
      std::string error;
      if (!ResolveItem(path, item, error)) {
        sink->Finish(false);
        session.Fail(error);
        return kExitFailed;
      }
      if (!walker.Walk(item, *sink)) {
        complete = false;
        break;
      }
    }
  }
  sink->Finish(complete);
  progress.Clear();
  if (!complete) {
    session.Fail("the walk reached the budget of " + std::to_string(options.maxItems) +
                 " items and stopped: narrow it with --depth N or --shared, or raise the budget "
                 "with --max-items N");
    return kExitFailed;
  }
  return session.Finish() ? kExitOk : kExitFailed;
}
