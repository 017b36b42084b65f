// vorpdi: opens CAD document files in a stand-in session and shows what the
// PDM side sees of them.
#include "Commands.h"
#include "Options.h"

#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "vorpdi: " << error << "\n\n" << HelpText(options.command);
    return kExitUsage;
  }
  if (options.command == "version") {
    std::cout << "vorpdi " << VORPDI_VERSION << "\n";
    return kExitOk;
  }
  if (options.help) {
    std::cout << HelpText(options.command);
    return kExitOk;
  }
  return RunCommand(options);
}
