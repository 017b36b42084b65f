// Prints the PDM structure of a document file with the installed library.
#include "VORDocumentServices.h"
#include "VORIDBChildrenInt.h"
#include "VORLoadHooks.h"
#include "VORPdiItemResolution.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"
#include <iostream>
#include <set>

// Links can lead back to a document above (a part designed in the product
// that places it): an item already on the branch is printed, marked, and not
// entered again.
void Print(const VORIDBItemInt_var& item, int level, std::set<const VORBaseUnknown*>& branch) {
  std::cout << std::string(2 * level, ' ') << item->GetFileType().str() << "  "
            << item->GetRealFullName().str();
  if (!branch.insert(item.Identity()).second) {
    std::cout << "  (cycle)\n";
    return;
  }
  std::cout << "\n";
  VORIDBChildrenInt_var children;
  if (SUCCEEDED(item->GetChildren(children)) && children)
    for (int i = 1; i <= children->Size(); ++i)
      if (VORIDBItemInt_var child; SUCCEEDED(children->GetChild(i, child)) && child)
        Print(child, level + 1, branch);
  branch.erase(item.Identity());
}

int main(int argc, char** argv) {
  VORDocument* document = nullptr;
  VORIDBItemInt_var root;
  if (argc != 2 || FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad()) ||
      !VORSession::Create_Session("consumer") ||
      FAILED(VORDocumentServices::Open(argv[1], document)) ||
      FAILED(VORPdiDBItemFromFullPath(argv[1], root, 1)) || !root)
    return 1;
  std::set<const VORBaseUnknown*> branch;
  Print(root, 0, branch);
  VORPdiServicesUnload();
  VORPlatformUnload();
  return 0;
}
