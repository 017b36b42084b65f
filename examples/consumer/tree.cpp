// Prints the PDM structure of a document file with the installed library.
#include "VORDocumentServices.h"
#include "VORIDBChildrenInt.h"
#include "VORLoadHooks.h"
#include "VORPdiItemResolution.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"
#include <iostream>

// Prints the item before its children, depth first, two spaces per level. When the children cannot
// be obtained the item is shown as a leaf, and a child that fails is skipped while its siblings
// continue.
void Print(const VORIDBItemInt_var& item, int level) {
  std::cout << std::string(2 * level, ' ') << item->GetFileType().str() << "  "
            << item->GetRealFullName().str() << "\n";
  VORIDBChildrenInt_var children;
  if (SUCCEEDED(item->GetChildren(children)) && children)
    for (int i = 1; i <= children->Size(); ++i)
      if (VORIDBItemInt_var child; SUCCEEDED(children->GetChild(i, child)) && child)
        Print(child, level + 1);
}

int main(int argc, char** argv) {
  VORDocument* document = nullptr;
  VORIDBItemInt_var root;
  // Evaluation stops at the first failure, so each step runs only after those before it succeeded:
  // platform, services, session, document, root item.
  if (argc != 2 || FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad()) ||
      !VORSession::Create_Session("consumer") ||
      FAILED(VORDocumentServices::Open(argv[1], document)) ||
      FAILED(VORPdiDBItemFromFullPath(argv[1], root, 1)) || !root)
    return 1;
  Print(root, 0);
  // Unloads in the reverse order of loading.
  VORPdiServicesUnload();
  VORPlatformUnload();
  return 0;
}
