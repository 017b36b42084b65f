// vorpdi: opens CAD document files in a stand-in session and shows what the
// PDM side sees of them.
#include "Commands.h"
#include "Options.h"
#include "Output.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

int Run(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    PrintUsageError(options, error);
    return kExitUsage;
  }
  if (options.command == "version") {
    std::cout << "vorpdi " << VORPDI_VERSION << "\n";
    return kExitOk;
  }
  if (options.help && options.format == OutputFormat::Json) {
    WriteJson(std::cout, CommandTableJson());
    return kExitOk;
  }
  if (options.help) {
    std::cout << HelpText(options.command, options.subcommand);
    return kExitOk;
  }
  return RunCommand(options);
}

} // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write fails with EFBIG: the writer says so and
  // removes its temporary file, where the signal would kill the process
  // midway.
  std::signal(SIGXFSZ, SIG_IGN);
  // Whatever goes wrong unexpectedly is reported, never an abort.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "vorpdi: unexpected error: " << EscapeControl(e.what()) << "\n";
  } catch (...) {
    std::cout.flush();
    std::cerr << "vorpdi: unexpected error\n";
  }
  return kExitFailed;
}
